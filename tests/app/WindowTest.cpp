// The game in a real window on a virtual X server: keys typed into the window reach the game
// and what it draws changes. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stb/stb_image.h>

#include "../TempDir.h"
#include "RunTriform.h"

namespace fs = std::filesystem;

namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    // For a PATH of /bin:/usr/bin the passes cover 0 to 4 and 5 to 13. The last entry ends at the
    // string's size, 13, so start becomes 14 and the loop stops.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        // Empty entries, as between two colons, are skipped and not taken as the current
        // directory.
        if (end > start && fs::exists(fs::path(dirs.substr(start, end - start)) / program)) return true;
        start = end + 1;
    }
    return false;
}

// Runs one program to its end with DISPLAY set; its stdout.
std::string RunTool(const std::vector<std::string>& args, const std::string& display, const fs::path& scratch,
                int limitSeconds = 10) {
    apptest::ProcessResult result;
    const pid_t pid = apptest::Spawn(args, scratch / "tool.out", scratch / "tool.err", {"DISPLAY=" + display});
    if (pid < 0) return {};
    apptest::WaitFor(pid, result, limitSeconds);
    return apptest::ReadAll(scratch / "tool.out");
}

// A virtual X server on a display number of its own choosing, gone with this object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& scratch) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = apptest::Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "2560x1440x24",
                               "-nolisten", "tcp", "-noreset"},
                              scratch / "xvfb.out", scratch / "xvfb.err");
        // The parent's copy of the write end must go: while it stays open, read would not see end
        // of file if Xvfb exits without writing a number.
        close(fds[1]);
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Each byte gets up to 10 s. A newline, end of file or timeout ends the loop, so 99 and a
        // newline become :99, and a server that did not start leaves name_ empty.
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        // A negative pid would make kill signal a whole group of processes, -1 nearly every one it
        // may reach, so a failed start must not get past here.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            apptest::ProcessResult r;
            apptest::WaitFor(pid_, r, 5);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A folder that does not exist yet counts as no shots. Directory order is unspecified, so the
// paths are sorted; the test counts on names that sort in the order taken.
std::vector<fs::path> Shots(const fs::path& dir) {
    std::vector<fs::path> shots;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    return shots;
}

template <class Pred>
bool WaitUntil(Pred pred, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return pred();
}

std::vector<unsigned char> Pixels(const fs::path& png) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives four bytes a pixel whatever the PNG holds, which makes the
    // buffer w * h * 4 bytes. An unreadable file gives an empty vector.
    stbi_uc* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (!data) return {};
    std::vector<unsigned char> pixels(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return pixels;
}

} // namespace

TEST(Window, TheMouseAndKeysWorkTheMenusInARealWindow) {
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs both): window test skipped";
    TempDir dir;
    VirtualDisplay display(dir.Path());
    ASSERT_FALSE(display.name().empty()) << apptest::ReadAll(dir.Path() / "xvfb.err");

    const fs::path shots = dir.Path() / "shots";
    const fs::path trace = dir.Path() / "trace.jsonl";
    const fs::path recording = dir.Path() / "session.json";
    const pid_t game = apptest::Spawn({TRIFORM_BINARY, "--data-dir", (dir.Path() / "data").string(), "--no-ads",
                                       "--screenshot-dir", shots.string(), "--trace", trace.string(), "--record",
                                       recording.string(), "--dump", (dir.Path() / "window.json").string()},
                                      dir.Path() / "game.out", dir.Path() / "game.err",
                                      {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"});
    ASSERT_GT(game, 0);
    // A failed ASSERT returns from the test, so the game is then ended by this destructor. Locals
    // go in reverse order: the game first, then the X server, then the TempDir both write to.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            apptest::ProcessResult r;
            apptest::WaitFor(pid, r, 10);
        }
    } reap{game};
    const auto log = [&] { return apptest::ReadAll(dir.Path() / "game.err"); };
    // Searches the whole trace so far, so a scene already passed also counts. The quotes keep the
    // name from matching inside a longer one.
    const auto reached = [&](const char* scene) {
        const std::string quoted = std::string("\"") + scene + "\"";
        return WaitUntil([&] { return apptest::ReadAll(trace).find(quoted) != std::string::npos; }, 15);
    };

    const std::string window = RunTool({"xdotool", "search", "--sync", "--name", "^Triform$"}, display.name(), dir.Path());
    ASSERT_FALSE(window.empty()) << "no game window appeared\n" << log();
    const std::string id = window.substr(0, window.find('\n'));
    RunTool({"xdotool", "windowfocus", "--sync", id}, display.name(), dir.Path());
    auto press = [&](const char* key) { RunTool({"xdotool", "key", "--window", id, key}, display.name(), dir.Path()); };
    std::size_t taken = 0;
    auto shoot = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // let a few frames draw
        press("F12");
        ++taken;
        return WaitUntil([&] { return Shots(shots).size() == taken; }, 10);
    };

    // A first-time player sees the consent screen and clicks Accept (the middle of the window,
    // 200 units below the centre of a 1920x1080 layout).
    ASSERT_TRUE(reached("Consent")) << log();
    ASSERT_TRUE(shoot()) << log();
    RunTool({"xdotool", "mousemove", "--window", id, "960", "740", "click", "1"}, display.name(), dir.Path());
    ASSERT_TRUE(reached("SplashScreen")) << "the click did not accept\n" << log();
    ASSERT_TRUE(reached("MainMenu")) << log();
    ASSERT_TRUE(shoot());
    press("h"); // the help panel's key
    ASSERT_TRUE(shoot());

    const auto all = Shots(shots);
    const auto consent = Pixels(all[0]), menu = Pixels(all[1]), help = Pixels(all[2]);
    ASSERT_FALSE(consent.empty());
    // Equal sizes are needed for the comparisons below to speak of content and not of window size.
    ASSERT_EQ(consent.size(), menu.size());
    EXPECT_TRUE(consent != menu) << "the main menu looks exactly like the consent screen";
    EXPECT_TRUE(menu != help) << "the help key changed nothing on screen";

    // The session, stepped by real time in a window, replays headless to the same end state.
    kill(game, SIGTERM);
    apptest::ProcessResult ended;
    apptest::WaitFor(game, ended, 20);
    // SIGTERM is 15, so 143 is expected. The dump and the recording are read after this point,
    // once the game has ended.
    ASSERT_EQ(ended.exitCode, 128 + SIGTERM) << log();
    // The replay gets a data folder of its own, so it too starts as a first-time player and meets
    // the consent screen that the recorded click answers.
    const auto replay = apptest::RunTriform({"--headless", "--no-ads", "--input", recording.string(), "--data-dir",
                                             (dir.Path() / "replay").string(), "--dump",
                                             (dir.Path() / "replay.json").string()},
                                            dir.Path(), 60);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::string windowDump = apptest::ReadAll(dir.Path() / "window.json");
    // Without this, two empty dumps would pass as equal.
    EXPECT_NE(windowDump.find("\"MainMenu\""), std::string::npos);
    EXPECT_EQ(apptest::ReadAll(dir.Path() / "replay.json"), windowDump);
}
