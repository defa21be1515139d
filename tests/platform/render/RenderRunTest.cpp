/*
 * Checks the screenshot options from the command line down to the PNG files that a run leaves
 * behind. The parser is called directly with good and bad flags, while the run tests start the
 * program through RunWithShots, which writes a one-box scene into a temporary folder and asks for
 * a shot every third frame of six. The outcome is read back from the exit code, the error output
 * and the shots folder, with PngSize giving a picture's dimensions. Tests that need a picture skip
 * where OpenGL cannot start, and one brings that case about on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/RunTriform.h"
#include "TempDir.h"
#include "app/CommandLine.h"
#include "platform/services/EnvVar.h"

namespace {

TEST(RenderCommandLine, ScreenshotFlags) {
    auto parse = [](std::vector<std::string_view> args) { return app::ParseCommandLine(args); };
    auto ok = parse({"--screenshot-dir", "shots", "--screenshot-every=60"});
    ASSERT_TRUE(ok.options) << ok.error;
    EXPECT_EQ(ok.options->screenshotDir, "shots");
    EXPECT_EQ(ok.options->screenshotEvery, 60);

    struct Bad {
        std::vector<std::string_view> args;
        const char* error;
    } bad[] = {
        {{"--screenshot-every", "10"}, "--screenshot-every needs --screenshot-dir"},
        {{"--screenshot-dir", "d", "--screenshot-every", "0"}, "--screenshot-every needs a whole number of frames >= 1"},
        {{"--screenshot-dir", "d", "--screenshot-every", "-4"}, "--screenshot-every needs a whole number"},
        {{"--screenshot-dir="}, "--screenshot-dir needs a non-empty value"},
    };
    for (const Bad& b : bad) {
        auto r = parse(b.args);
        EXPECT_FALSE(r.options) << b.error;
        // The expected text is matched as a part of the message, so a case may give just its
        // beginning.
        EXPECT_NE(r.error.find(b.error), std::string::npos) << r.error;
    }
}

apptest::ProcessResult RunWithShots(const TempDir& dir, std::vector<std::string> extra = {}) {
    const auto scene = dir / "view.json";
    // The stream is a temporary, closed at the end of this statement, so the scene is fully
    // written before the program starts.
    std::ofstream(scene) << R"({"scene": "view", "objects": [
        {"name": "Cam", "components": [{"type": "Camera"}]},
        {"name": "Box", "position": [0, 0, 5], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}]}]}]})";
    std::vector<std::string> args = {"--headless", "--no-ads", "--frames", "6", "--scene", scene.string(), "--data-dir",
                                     (dir / "data").string(), "--screenshot-dir", (dir / "shots").string(),
                                     "--screenshot-every", "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    return apptest::RunTriform(args, dir.Path());
}

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& png) {
    std::ifstream in(png, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto be = [&](int at) {
        // Each byte is made unsigned before the shift, as a byte of 128 or more moved up 24 bits
        // would not fit an int. The bytes 0, 0, 7, 128 give 7 * 256 + 128 = 1920.
        return (unsigned{header[at]} << 24) | (unsigned{header[at + 1]} << 16) | (unsigned{header[at + 2]} << 8) |
               unsigned{header[at + 3]};
    };
    // The 8-byte signature and the first chunk's length and type take 16 bytes, then width and
    // height follow. A file that cannot be read leaves the zeroed buffer and gives 0 by 0, which
    // matches no expected size.
    return {be(16), be(20)};
}

// The whole program, headless, drawing offscreen for its screenshots.
TEST(RenderRun, HeadlessRunWritesNumberedFrames) {
    TempDir dir;
    const auto run = RunWithShots(dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (run.err.find("cannot start drawing") != std::string::npos) GTEST_SKIP() << "no OpenGL here: " << run.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "shots")) names.push_back(e.path().filename().string());
    // A directory is listed in no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000003.png", "frame-000006.png"}));
    EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
}

TEST(RenderRun, TheSizeOptionSizesTheOffscreenFrame) {
    // An empty size leaves the option out and checks the default. The wide and the tall case
    // together would show width and height being swapped.
    for (const auto& [size, expected] : {std::pair<std::string, std::pair<unsigned, unsigned>>{"", {1920, 1080}},
                                         {"320x200", {320, 200}}, {"200x320", {200, 320}}}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const auto run = RunWithShots(dir, size.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--size", size});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (run.err.find("cannot start drawing") != std::string::npos) GTEST_SKIP() << "no OpenGL here: " << run.err;
        EXPECT_EQ(PngSize(dir / "shots" / "frame-000003.png"), expected);
    }
}

// A video driver without GL: one warning, and the run goes on without a picture.
TEST(RenderRun, NoGlFallsBackToNothingDrawn) {
    TempDir dir;
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    const auto run = RunWithShots(dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::size_t warnings = 0;
    // Moving one character past each hit keeps the search from finding the same warning again.
    for (std::size_t at = 0; (at = run.err.find("[warning] cannot start drawing", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, 1u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "frame-000003.png"));
}

} // namespace
