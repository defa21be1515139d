/*
 * Turns the command line into an exit code: a parse error prints usage to stderr, a help request
 * prints it to stdout, and anything else runs the game.
 */
#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
#include "platform/services/Log.h"

int main(int argc, char** argv) {
    const app::ParsedCommandLine parsed = app::ParseCommandLine(argc, argv);
    if (!parsed.options) {
        engine::Log::Error(parsed.error);
        std::fputs(("\n" + app::Usage()).c_str(), stderr);
        return app::kExitUsage;
    }
    if (parsed.options->help) {
        std::fputs(app::Usage().c_str(), stdout);
        return app::kExitOk;
    }
    return app::RunGame(*parsed.options);
}
