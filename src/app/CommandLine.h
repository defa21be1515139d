#pragma once
// The flags of the `triform` executable. Parsing never exits: the caller prints the error and
// the usage text and ends with kExitUsage.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the game could not start
inline constexpr int kExitUsage = 2;   // bad command line or unusable input file

struct CommandLine {
    bool headless = false;
    std::optional<long long> frames;
    std::string scene;   // build-list name or scene file; empty: build index 0
    std::string dataDir; // empty: the default data dir
    std::optional<unsigned> seed;
    std::string input; // timeline file
    std::string record; // timeline file to record into
    std::string trace;
    std::string dump;
    long long dumpEvery = 0; // 0: no periodic dumps
    std::vector<std::string> watch;
    std::string logFile;
    std::string screenshotDir;     // empty: F12 shots go to <data dir>/screenshots
    long long screenshotEvery = 0; // 0: no periodic screenshots
    bool noAds = false;
    bool demo = false;   // the self-playing demo plays the career
    int demoLevels = 1;  // career levels it wins before it stops
    int demoFree = 0;    // free-mode rounds it wins after the career levels
    bool help = false;
    // --size WxH: the window, or the offscreen frame, in pixels; 0 x 0: the default 1920 x 1080.
    int width = 0, height = 0;
};

struct ParsedCommandLine {
    std::optional<CommandLine> options; // empty on error
    std::string error;
};

// Arguments without the program name. Flags take their value as the next argument or after '='.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args);
ParsedCommandLine ParseCommandLine(int argc, char** argv);
std::string Usage();

} // namespace app
