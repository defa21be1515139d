/*
 * Checks how player options are read from options.json, saved to it and announced to listeners.
 * Options keeps its state for the whole process and finds its file through DataDir, so the fixture
 * points DataDir at a temporary folder, reloads, and undoes both afterwards. Most tests write a
 * file, reload, and compare the result and the number of warnings. Calling Reload after Set acts
 * as a restart, since it shows what reached the disk and not what memory still holds.
 */
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Options.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder must be set before Reload, which reads from it. TearDown keeps the same
        // order, so no options of this test remain for the next.
        DataDir::Set(dir_.Path());
        Options::Reload();
    }
    void TearDown() override {
        DataDir::Set(saved_);
        Options::Reload();
    }
    fs::path File() const { return dir_ / "options.json"; }
    void LoadFrom(std::string_view text) {
        // A failed ASSERT leaves just this helper, not the calling test, and needs a function that
        // returns void.
        ASSERT_TRUE(WriteFileAtomic(File(), text));
        Options::Reload();
    }
    // Counts warnings alone; a failed write is logged as an error and does not show here.
    int Warnings() const {
        int n = 0;
        for (const LogLine& line : log_.Lines()) n += line.level == LogLevel::Warning;
        return n;
    }

    fs::path saved_ = DataDir::Get();
    TempDir dir_;
    // Built before SetUp runs, so it also hears the first Reload. That is how the first test can
    // show that a missing file is silent.
    LogCapture log_;
};

// A field left at its default could not prove that it was saved. Some values sit on the edge of
// their range, such as 300 for stickSensitivity, 20 for controlsOpacity and 50 for renderScale, so
// the limits are also shown to survive a save and a reload.
PlayerOptions Changed() {
    PlayerOptions o;
    o.musicVolume = 35;
    o.effectsVolume = 0;
    o.muteOnFocusLoss = false;
    o.mouseSensitivity = 250;
    o.touchSensitivity = 25;
    o.stickSensitivity = 300;
    o.invertY = true;
    o.cameraDistance = CameraDistance::Far;
    o.controlsSize = 115;
    o.controlsOpacity = 20;
    o.fullscreen = true;
    o.vsync = true;
    o.frameRateCap = 30;
    o.renderScale = 50;
    o.shadows = false;
    o.showFps = true;
    o.pauseOnFocusLoss = false;
    o.longerInstructions = true;
    o.colourBlindPalette = true;
    o.reducedShake = true;
    o.noFlash = true;
    return o;
}

} // namespace

TEST_F(OptionsTest, AMissingFileIsTheDefaultsSilentlyAndAChoiceSurvivesARestart) {
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(log_.Lines().empty());

    ASSERT_TRUE(Options::Set(Changed()));
    // Without this, Get could answer from memory and the test would pass even if nothing had been
    // written.
    Options::Reload(); // as the next run reads it
    EXPECT_EQ(Options::Get(), Changed());
    EXPECT_EQ(Warnings(), 0);

    ASSERT_TRUE(Options::ResetToDefaults());
    Options::Reload();
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    // The player's progress and prefs are other files.
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
    EXPECT_FALSE(fs::exists(dir_ / "SavedGame.json"));
}

TEST_F(OptionsTest, EachUnusableValueFallsBackAloneWithOneWarningNamingItsKey) {
    struct Case {
        const char* text;
        const char* key; // in the one warning
    };
    // Each text has one fault: wrong type, out of range, unknown key or broken document. The
    // number 18446744073709551615 is 2^64 - 1, which turns into -1 if forced into a signed
    // integer, so it must be refused before any narrowing. A value is not clamped either: effects
    // at -1 gives the default 100, not 0. frameRateCap takes set values and not a range, so 90
    // fails although 30 and 120 are good.
    const Case cases[] = {
        {R"({"sound":{"music":"loud"}})", "sound.music"},
        {R"({"sound":{"music":101}})", "sound.music"},
        {R"({"sound":{"effects":-1}})", "sound.effects"},
        {R"({"sound":{"music":50.5}})", "sound.music"},
        {R"({"sound":{"music":18446744073709551615}})", "sound.music"},
        {R"({"sound":{"muteOnFocusLoss":1}})", "sound.muteOnFocusLoss"},
        {R"({"camera":{"mouseSensitivity":24}})", "camera.mouseSensitivity"},
        {R"({"camera":{"mouseSensitivity":301}})", "camera.mouseSensitivity"},
        {R"({"camera":{"stickSensitivity":301}})", "camera.stickSensitivity"},
        {R"({"camera":{"distance":"Far"}})", "camera.distance"},
        {R"({"camera":{"distance":2}})", "camera.distance"},
        {R"({"controls":{"size":49}})", "controls.size"},
        {R"({"controls":{"opacity":19}})", "controls.opacity"},
        {R"({"display":{"frameRateCap":90}})", "display.frameRateCap"},
        {R"({"display":{"frameRateCap":-30}})", "display.frameRateCap"},
        {R"({"display":{"renderScale":49}})", "display.renderScale"},
        {R"({"display":{"shadows":null}})", "display.shadows"},
        {R"({"display":{"turbo":true}})", "display.turbo"},
        {R"({"cheats":{"god":true}})", "cheats"},
        {R"({"sound":[100,100]})", "sound"},
        {R"([1,2])", "not a JSON object"},
        {R"({"sound":{"music":)", "invalid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the lines of the case before, so the count of one belongs to this text alone.
        log_.Clear();
        LoadFrom(c.text);
        EXPECT_EQ(Options::Get(), PlayerOptions{});
        // An unknown group such as cheats gets one warning for the group and none for the keys
        // inside it.
        ASSERT_EQ(Warnings(), 1);
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.key));
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, "options.json"));
    }

    // A bad value costs only itself: its neighbours are kept.
    log_.Clear();
    // music 40 and frameRateCap 120 are kept. effects 200 and vsync "yes" fall back to 100 and
    // false, with one warning each, so two in all.
    LoadFrom(R"({"sound":{"music":40,"effects":200},"display":{"frameRateCap":120,"vsync":"yes"}})");
    EXPECT_EQ(Options::Get().musicVolume, 40);
    EXPECT_EQ(Options::Get().effectsVolume, 100);
    EXPECT_EQ(Options::Get().frameRateCap, 120);
    EXPECT_FALSE(Options::Get().vsync);
    EXPECT_EQ(Warnings(), 2);
    // The limits themselves are good values.
    log_.Clear();
    LoadFrom(R"({"sound":{"music":0,"effects":100},"camera":{"mouseSensitivity":25,"touchSensitivity":300},)"
             R"("display":{"frameRateCap":0,"renderScale":50}})");
    EXPECT_EQ(Warnings(), 0);
    EXPECT_EQ(Options::Get().musicVolume, 0);
    EXPECT_EQ(Options::Get().mouseSensitivity, 25);
    EXPECT_EQ(Options::Get().touchSensitivity, 300);
    EXPECT_EQ(Options::Get().renderScale, 50);
}

TEST_F(OptionsTest, AnOversizedOrUnreadableFileIsRefusedWholeAndLeftInPlace) {
    std::string big = R"({"sound":{"music":10}})";
    // Spaces after the object are still valid JSON, so the size is the only reason to refuse this
    // file. Had it been read, music would be 10.
    big.append(Options::kMaxFileBytes, ' ');
    LoadFrom(big);
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(fs::exists(File()));

    log_.Clear();
    fs::remove(File());
    // A folder under the file's name makes reading fail even for root, whom permissions would not
    // stop.
    fs::create_directory(File());
    Options::Reload();
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(OptionsTest, AFailedWriteKeepsTheOldFileAndTheChoiceForThisRun) {
    PlayerOptions first;
    first.musicVolume = 10;
    ASSERT_TRUE(Options::Set(first));
    // Kept as exact bytes, to show later that the failed write did not touch the file.
    const std::string before = ReadFileLimited(File(), Options::kMaxFileBytes).value_or("");

    PlayerOptions second = first;
    second.musicVolume = 90;
    {
        // The block ends the cap before the checks, which read and log as usual again.
        ScopedFileSizeLimit full(16); // as a full disk
        EXPECT_FALSE(Options::Set(second));
    }
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "options.json"));
    // Set returned false, yet the new value applies until the end of the run. The Reload below
    // goes back to the 10 on disk.
    EXPECT_EQ(Options::Get().musicVolume, 90);
    EXPECT_EQ(ReadFileLimited(File(), Options::kMaxFileBytes).value_or(""), before);
    Options::Reload();
    EXPECT_EQ(Options::Get().musicVolume, 10);
}

TEST_F(OptionsTest, ListenersHearTheStateAtOnceThenEveryChangeOnly) {
    std::vector<int> heard;
    // The listener is called inside AddListener with the current state, hence the 100 before any
    // change. It holds heard by reference, so it has to be removed before heard goes out of scope.
    const int id = Options::AddListener([&](const PlayerOptions& o) { heard.push_back(o.musicVolume); });
    EXPECT_EQ(heard, std::vector<int>{100});
    PlayerOptions o;
    o.musicVolume = 20;
    Options::Set(o);
    Options::Set(o); // no change, no call
    o.musicVolume = 30;
    Options::Set(o);
    EXPECT_EQ(heard, (std::vector<int>{100, 20, 30}));

    // A file read again is a change too.
    LoadFrom(R"({"sound":{"music":55}})");
    // Reload notifies too when the values it reads differ from those in memory, here 55 after 30.
    EXPECT_EQ(heard.back(), 55);

    Options::RemoveListener(id);
    // This changes music from 55 back to 100, but the removed listener must not hear it: the four
    // entries stay 100, 20, 30 and 55.
    Options::ResetToDefaults();
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(OptionsTest, TheDataDirIsFollowed) {
    PlayerOptions o;
    o.invertY = true;
    Options::Set(o);
    TempDir other;
    DataDir::Set(other.Path());
    // No Reload is called here; Get itself has to notice the new folder. That folder has no
    // options.json, so the defaults apply, and going back finds invertY in the first folder's
    // file.
    EXPECT_EQ(Options::Get(), PlayerOptions{});
    DataDir::Set(dir_.Path());
    EXPECT_TRUE(Options::Get().invertY);
}
