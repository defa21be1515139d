// The executable's flags: what each accepts, and every way a command line is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

using app::CommandLine;
using app::ParseCommandLine;

namespace {

// Feeds command lines to the parser as lists of words and checks the outcome. Parse hands the
// words to ParseCommandLine, whose result carries either the parsed options or an error text. Each
// of the two tests is a table walked by one loop: the first runs a small check on the options of
// an accepted line, the second looks for a piece of the expected message in the error. A new flag
// needs rows in both tables, and a limit is best pinned by a value on each side of it.
app::ParsedCommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

} // namespace

TEST(CommandLine, AcceptedForms) {
    struct Case {
        std::vector<std::string_view> args;
        std::function<void(const CommandLine&)> check;
    };
    const std::vector<Case> cases = {
        {{}, [](const CommandLine& c) {
             EXPECT_FALSE(c.headless);
             // Read as a truth value, so an option that was never given passes. A run with no
             // frame count goes on until the game quits, which is not what --frames=0 asks for
             // further down.
             EXPECT_FALSE(c.frames);
             EXPECT_FALSE(c.seed);
             EXPECT_TRUE(c.scene.empty());
             // 0 is what remains when --dump-every is absent. A typed 0 is refused in the second
             // table, so the two cannot be confused.
             EXPECT_EQ(c.dumpEvery, 0);
         }},
        {{"--headless", "--frames", "600", "--no-ads"}, [](const CommandLine& c) {
             EXPECT_TRUE(c.headless);
             EXPECT_EQ(c.frames, 600);
             EXPECT_TRUE(c.noAds);
         }},
        {{"--frames=0"}, [](const CommandLine& c) { EXPECT_EQ(c.frames, 0); }},
        {{"--seed", "4294967295"}, [](const CommandLine& c) { EXPECT_EQ(c.seed, 4294967295u); }},
        {{"--scene", "MainMenu", "--data-dir", "/tmp/d", "--input", "t.json", "--log-file", "l.txt"},
         [](const CommandLine& c) {
             EXPECT_EQ(c.scene, "MainMenu");
             EXPECT_EQ(c.dataDir, "/tmp/d");
             EXPECT_EQ(c.input, "t.json");
             EXPECT_EQ(c.logFile, "l.txt");
         }},
        {{"--trace", "/dev/stdout", "--dump-every", "30", "--dump", "d.json"}, [](const CommandLine& c) {
             EXPECT_EQ(c.trace, "/dev/stdout");
             EXPECT_EQ(c.dumpEvery, 30);
             EXPECT_EQ(c.dump, "d.json");
         }},
        {{"--watch", "A/B", "--watch=C"}, [](const CommandLine& c) {
             // A repeated --watch adds to the list in the order given, in either spelling. A
             // repeated --frames is refused instead.
             EXPECT_EQ(c.watch, (std::vector<std::string>{"A/B", "C"}));
         }},
        {{"--help"}, [](const CommandLine& c) { EXPECT_TRUE(c.help); }},
        {{"--demo"}, [](const CommandLine& c) {
             EXPECT_TRUE(c.demo);
             // --demo alone means one career level and no free-mode rounds.
             EXPECT_EQ(c.demoLevels, 1);
             EXPECT_EQ(c.demoFree, 0);
         }},
        {{"--demo", "--demo-levels=6"}, [](const CommandLine& c) { EXPECT_EQ(c.demoLevels, 6); }},
        {{"--demo", "--demo-levels", "0", "--demo-free", "3"}, [](const CommandLine& c) {
             // Zero career levels pass here because --demo-free supplies three rounds; without
             // them the same line is refused as having nothing to play.
             EXPECT_EQ(c.demoLevels, 0);
             EXPECT_EQ(c.demoFree, 3);
         }},
        {{"--demo", "--demo-free=25"}, [](const CommandLine& c) { EXPECT_EQ(c.demoFree, 25); }},
        {{"--size", "1280x720"}, [](const CommandLine& c) {
             EXPECT_EQ(c.width, 1280);
             EXPECT_EQ(c.height, 720);
         }},
        {{"--size=16x8192"}, [](const CommandLine& c) {
             // Both limits are themselves allowed: 16 and 8192 pass, while 15 and 8193 are refused
             // below.
             EXPECT_EQ(c.width, 16);
             EXPECT_EQ(c.height, 8192);
         }},
        {{"--headless"}, [](const CommandLine& c) { EXPECT_EQ(c.width, 0) << "no size given: the default"; }},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        // This has to stop the test on failure, since the next line dereferences the options. The
        // first row has no words, hence the guard before args[0] is read.
        ASSERT_TRUE(parsed.options) << (c.args.empty() ? "(none)" : c.args[0]) << ": " << parsed.error;
        c.check(*parsed.options);
    }
}

TEST(CommandLine, RefusedWithAReason) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error; // substring
    };
    // Rows differ in small ways on purpose. In "--frames --headless" the next word is an option,
    // so the value is missing; in "--frames= --headless" the value is there but empty, so it fails
    // as a number. "-1" is taken as a value and then refused. The seed 4294967296 is one past the
    // largest accepted above, and --dump-every 0 comes with --trace so that the zero is its one
    // mistake.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "--headless"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames", "+5"}, "--frames needs a whole number"},
        {{"--frames", "12abc"}, "--frames needs a whole number"},
        {{"--frames", "1.5"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number"},
        {{"--frames=", "--headless"}, "--frames needs a whole number"},
        {{"--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--dump-every", "0", "--trace", "t"}, "--dump-every needs a whole number of frames >= 1"},
        {{"--dump-every", "10"}, "needs --trace"},
        {{"--scene="}, "--scene needs a non-empty value"},
        {{"--watch", ""}, "--watch needs a non-empty value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--frames", "1", "--frames", "2"}, "--frames given more than once"},
        {{"--demo-levels", "2"}, "--demo-levels needs --demo"},
        {{"--demo", "--demo-levels", "0"}, "--demo-levels 0 plays no career level: give --demo-free N"},
        {{"--demo", "--demo-levels", "0", "--demo-free", "0"}, "--demo-levels 0 plays no career level"},
        {{"--demo", "--demo-levels", "26"}, "--demo-levels needs a whole number of levels from 0 to 25"},
        {{"--demo", "--demo-levels", "-1"}, "--demo-levels needs a whole number of levels from 0 to 25"},
        {{"--demo-free", "2"}, "--demo-free needs --demo"},
        {{"--demo", "--demo-free", "26"}, "--demo-free needs a whole number of free-mode rounds from 0 to 25"},
        {{"--demo", "--input", "t.json"}, "--demo and --input both drive the game"},
        {{"--size", "1280"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "1280x"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "x720"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "15x720"}, "each from 16 to 8192"},
        {{"--size", "1280x8193"}, "each from 16 to 8192"},
        {{"--size", "1280X720"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "-1x720"}, "--size needs WIDTHxHEIGHT"},
        {{"--size", "1280x720x3"}, "--size needs WIDTHxHEIGHT"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        // Nothing below reads the options, so a wrong row is reported and the loop goes on. Each
        // row must hold at least one word, because args[0] is read unguarded.
        EXPECT_FALSE(parsed.options) << c.args[0];
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.args[0] << ": got '" << parsed.error << "'";
    }
}
