/*
 * Turns the argument list into a CommandLine, or into an error text with no options. A static
 * table pairs each flag name with a kind, which decides how its value is found, and a function
 * that checks the value and stores it. The parser walks the arguments left to right, looks each up
 * in the table and stops at the first error. Rules that span several flags run after the walk, so
 * flag order does not matter to them. Values are checked as text and numbers only; no file is
 * opened here.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <functional>
#include <limits>
#include <set>

namespace app {
namespace {

// Empty options mark the failure, so a half-filled CommandLine does not leave the parser.
ParsedCommandLine Error(std::string message) { return {std::nullopt, std::move(message)}; }

// Whole text a decimal integer in [min, max]; no sign for non-negative ranges, no spaces.
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max) {
    long long value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() == '+') return std::nullopt;
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Overflow shows up in ec and trailing text in ptr: "12a" stops at the 'a', short of end, and
    // is rejected rather than read as 12.
    if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// Switch takes no value and Value takes one, each at most once per command line; Repeatable takes
// one every time it appears.
enum class Kind { Switch, Value, Repeatable };

// What a GL drawable may be here; the renderer would clamp to the same.
constexpr long long kMinSize = 16, kMaxSize = 8192;

struct Flag {
    std::string_view name;
    Kind kind;
    // Returns an error text, or empty when the value is taken.
    std::function<std::string(CommandLine&, std::string_view)> apply;
};

// Shared by the flags that hold text. An inline value can be empty, as in "--trace=", and is
// refused here because an empty string in CommandLine means the flag was not given.
std::string TakeText(std::string& into, std::string_view value, std::string_view what) {
    if (value.empty()) return std::string(what) + " needs a non-empty value";
    into = std::string(value);
    return {};
}

// The table is built on the first call and lives until the program ends, so the Flag pointers and
// name views the parser takes from it stay valid. A new row needs its line in Usage() too.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"--headless", Kind::Switch, [](CommandLine& c, std::string_view) { c.headless = true; return std::string(); }},
        {"--no-ads", Kind::Switch, [](CommandLine& c, std::string_view) { c.noAds = true; return std::string(); }},
        {"--help", Kind::Switch, [](CommandLine& c, std::string_view) { c.help = true; return std::string(); }},
        {"--demo", Kind::Switch, [](CommandLine& c, std::string_view) { c.demo = true; return std::string(); }},
        {"--demo-levels", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             auto n = ParseInteger(v, 0, 25);
             if (!n) return "--demo-levels needs a whole number of levels from 0 to 25, got '" + std::string(v) + "'";
             c.demoLevels = static_cast<int>(*n);
             return std::string();
         }},
        {"--demo-free", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             auto n = ParseInteger(v, 0, 25);
             if (!n) return "--demo-free needs a whole number of free-mode rounds from 0 to 25, got '" + std::string(v) + "'";
             c.demoFree = static_cast<int>(*n);
             return std::string();
         }},
        {"--frames", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             // A bad number leaves c.frames empty, the same as not given, so the next line has to
             // turn that into an error.
             c.frames = ParseInteger(v, 0, std::numeric_limits<int>::max());
             return c.frames ? std::string() : "--frames needs a whole number of frames >= 0, got '" + std::string(v) + "'";
         }},
        {"--seed", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             // Parsed as long long, which holds the whole range of unsigned, so the cast below
             // loses nothing.
             auto s = ParseInteger(v, 0, std::numeric_limits<unsigned>::max());
             if (!s) return "--seed needs a whole number from 0 to 4294967295, got '" + std::string(v) + "'";
             c.seed = static_cast<unsigned>(*s);
             return std::string();
         }},
        {"--dump-every", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             auto n = ParseInteger(v, 1, std::numeric_limits<int>::max());
             if (!n) return "--dump-every needs a whole number of frames >= 1, got '" + std::string(v) + "'";
             c.dumpEvery = *n;
             return std::string();
         }},
        {"--scene", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.scene, v, "--scene"); }},
        {"--data-dir", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.dataDir, v, "--data-dir"); }},
        {"--input", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.input, v, "--input"); }},
        {"--record", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.record, v, "--record"); }},
        {"--trace", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.trace, v, "--trace"); }},
        {"--dump", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.dump, v, "--dump"); }},
        {"--screenshot-dir", Kind::Value,
         [](CommandLine& c, std::string_view v) { return TakeText(c.screenshotDir, v, "--screenshot-dir"); }},
        {"--screenshot-every", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             auto n = ParseInteger(v, 1, std::numeric_limits<int>::max());
             if (!n) return "--screenshot-every needs a whole number of frames >= 1, got '" + std::string(v) + "'";
             c.screenshotEvery = *n;
             return std::string();
         }},
        {"--size", Kind::Value,
         [](CommandLine& c, std::string_view v) {
             // Splits at the first 'x': "1280x720" gives 1280 and 720, while "800x600x2" leaves
             // "600x2" for the height and fails. Without the npos tests "800" would be read whole
             // on both sides and pass as 800x800, since npos + 1 wraps to 0.
             const auto x = v.find('x');
             const auto w = x == std::string_view::npos ? std::nullopt : ParseInteger(v.substr(0, x), kMinSize, kMaxSize);
             const auto h = x == std::string_view::npos ? std::nullopt : ParseInteger(v.substr(x + 1), kMinSize, kMaxSize);
             if (!w || !h)
                 return "--size needs WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinSize) + " to " +
                        std::to_string(kMaxSize) + ", got '" + std::string(v) + "'";
             c.width = static_cast<int>(*w);
             c.height = static_cast<int>(*h);
             return std::string();
         }},
        {"--log-file", Kind::Value, [](CommandLine& c, std::string_view v) { return TakeText(c.logFile, v, "--log-file"); }},
        {"--watch", Kind::Repeatable,
         [](CommandLine& c, std::string_view v) {
             // TakeText overwrites its target, so each path goes through a local and is then
             // appended; the list keeps command-line order and any duplicates.
             std::string path;
             if (auto e = TakeText(path, v, "--watch"); !e.empty()) return e;
             c.watch.push_back(std::move(path));
             return std::string();
         }},
    };
    return flags;
}

} // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args) {
    CommandLine c;
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            // Only the first '=' splits, so "--input=a=b" gives the value "a=b".
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const Flag* flag = nullptr;
        // Names must match in full: "--frame" is unknown, not short for --frames.
        for (const Flag& f : Flags())
            if (f.name == arg) flag = &f;
        if (!flag) {
            if (!arg.starts_with("-")) return Error("unexpected argument '" + std::string(args[i]) + "'");
            return Error("unknown option '" + std::string(arg) + "'");
        }
        // insert() returns false in second for a name already in the set. Repeatable flags fail
        // the first test and so are not entered.
        if (flag->kind != Kind::Repeatable && !seen.insert(flag->name).second)
            return Error(std::string(flag->name) + " given more than once");
        std::string_view value;
        if (flag->kind == Kind::Switch) {
            if (inlineValue) return Error(std::string(flag->name) + " takes no value");
        } else if (inlineValue) {
            value = *inlineValue;
        } else {
            // "--trace --headless" is a forgotten value, not a file named "--headless".
            if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
                return Error(std::string(flag->name) + " needs a value");
            // Steps past the value so that the loop does not read it as a flag. A value with a
            // single dash is taken: in "--frames -1" the -1 gets this far and then fails on its
            // range.
            value = args[++i];
        }
        if (std::string e = flag->apply(c, value); !e.empty()) return Error(std::move(e));
    }
    if (c.dumpEvery > 0 && c.trace.empty()) return Error("--dump-every writes into the trace: it needs --trace FILE");
    // demoLevels is 1 by default, so its value cannot show whether the flag was given; the set of
    // seen names can.
    if (seen.contains("--demo-levels") && !c.demo) return Error("--demo-levels needs --demo");
    if (seen.contains("--demo-free") && !c.demo) return Error("--demo-free needs --demo");
    // Both counts at 0 would leave the demo nothing to play. As demoLevels defaults to 1, only an
    // explicit 0 gets here, and "--demo --demo-levels 0 --demo-free 3" passes.
    if (c.demo && c.demoLevels == 0 && c.demoFree == 0)
        return Error("--demo-levels 0 plays no career level: give --demo-free N to play free mode instead");
    if (c.demo && !c.input.empty()) return Error("--demo and --input both drive the game: give one");
    if (!c.record.empty() && !c.input.empty())
        return Error("--record and --input: a replay is the recording already; give one");
    if (c.screenshotEvery > 0 && c.screenshotDir.empty())
        return Error("--screenshot-every needs --screenshot-dir DIR to write into");
    return {std::move(c), {}};
}

// Starts at 1 to skip the program name. The views point into argv, but the parser copies the text
// it keeps into strings, so the result does not depend on argv afterwards.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args);
}

// The ranges and defaults in this text are typed by hand: a change to kMinSize, kMaxSize, the 0 to
// 25 limits or the defaults in CommandLine must be made here as well. The raw string keeps line
// breaks and indentation exactly as written.
std::string Usage() {
    return R"(usage: triform [options]

  --headless            run without a window or drawing, as fast as possible
  --frames N            stop after N frames (default: run until the game quits)
  --scene NAME|FILE     start in this build-list scene or scene file (default: build index 0)
  --data-dir DIR        keep the player's data (save, prefs, analytics) in DIR
  --seed S              seed the world's random numbers (0..4294967295)
  --input FILE          play the JSON timeline FILE (see docs/interfaces.md); a recording
                        replays the session it holds
  --record FILE         record every input as a timeline FILE that --input replays
                        (in a window, F9 also starts and stops one into the data dir)
  --trace FILE          write JSON lines: every scene switch, and periodic dumps
  --dump FILE           write the game state as JSON to FILE at exit
  --dump-every N        also write the game state into the trace every N frames
  --watch PATH          add this object to the dumps (repeatable)
  --screenshot-dir DIR  draw (also with --headless, offscreen) and save PNG screenshots in DIR
  --screenshot-every N  save frame-NNNNNN.png every N frames (needs --screenshot-dir)
  --size WxH            the window's size, or the offscreen frame's with --headless, in pixels
                        (16..8192 each, default 1920x1080)
  --log-file FILE       also append every log line to FILE
  --no-ads              install no ad service
  --demo                the game plays itself: through the menus, then wins career levels
                        1..N, goes back to the main menu, prints a summary and quits
  --demo-levels N       how many career levels the demo wins (0..25, default 1)
  --demo-free N         then the demo plays N free-mode rounds from the level selection, leaves
                        for the main menu and reports the levels won and coins paid (0..25, default 0)
  --help                show this text

A value may also follow the flag after '=' (--frames=600).
Exit codes: 0 normal end, 1 the game could not start, 2 bad command line or input file.
)";
}

} // namespace app
