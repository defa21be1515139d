/*
 * Walks the scenes ahead of the main menu, counting frames and checking which scene is active.
 * Consent waits for Accept unless "LinkTrue" is already stored, then hands over to the splash,
 * which prepares time scale, save and ads and moves on after its wait. Preferences, time scale and
 * browser launcher are static, so a test sets those it depends on before StartAt.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GameFixture.h"
#include "platform/ui/Button.h"

using namespace engine;

namespace {

// False for a missing object, a missing button or a refused click. It does not step the world, so
// callers can check what the click did by itself.
bool Click(TestWorld& w, std::string_view path) {
    SceneObject* o = w.world.Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    return b && b->Click();
}

} // namespace

TEST(Consent, FirstRunWaitsForAcceptThenRemembers) {
    GameFixture f;
    ASSERT_TRUE(f.StartAt("Consent"));
    f.w.Step(120);
    EXPECT_EQ(f.w.world.activeScene().name(), "Consent");
    ASSERT_NE(f.w.world.Find("ConsentCanvas/Content"), nullptr); // shown
    ASSERT_TRUE(Click(f.w, "ConsentCanvas/Content/Accept"));
    // The fallback -1 tells "not stored" from a stored 0. Read before the Step, so the click
    // itself must store it.
    EXPECT_EQ(Prefs::GetInt("LinkTrue", -1), 1);
    f.w.Step();
    EXPECT_EQ(f.w.world.activeScene().name(), "SplashScreen");
}

TEST(Consent, AnyStoredValueCountsAsConsent) {
    GameFixture f;
    Prefs::SetInt("LinkTrue", 0);
    ASSERT_TRUE(f.StartAt("Consent"));
    EXPECT_EQ(f.w.world.Find("ConsentCanvas/Content"), nullptr); // nothing shown
    f.w.Step();
    EXPECT_EQ(f.w.world.activeScene().name(), "SplashScreen");
}

TEST(Consent, PrivacyLinkOpensTheBrowserAndStays) {
    GameFixture f;
    std::vector<std::string> opened;
    Browser::SetLauncherForTests([&](const std::string& url) { opened.push_back(url); return true; });
    ASSERT_TRUE(f.StartAt("Consent"));
    f.w.Step(); // the consent content shows on the first frame
    ASSERT_TRUE(Click(f.w, "ConsentCanvas/Content/PrivacyPolicy"));
    // The launcher holds a reference to the local list, so it is removed before the list goes out
    // of scope.
    Browser::SetLauncherForTests({});
    f.w.Step();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Settings::Get().privacyPolicyUrl);
    EXPECT_EQ(f.w.world.activeScene().name(), "Consent");
}

TEST(Splash, LoadsProgressOnceStartsAdsAndMovesOnAfterItsWait) {
    GameFixture f;
    Time::SetTimeScale(0); // a level may have left the game frozen
    ASSERT_TRUE(f.StartAt("SplashScreen"));
    f.w.Step();
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(GameManager::Instance().Initialized);
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_TRUE(std::filesystem::exists(f.dir / "SavedGame.json"));
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Info, "New Game Creation Successful --> "));
    ASSERT_FALSE(AdService::Instance()->Requests().empty());
    EXPECT_EQ(AdService::Instance()->Requests().front(), "initialise (consent true)");

    // 2.5 s at 60 frames a second: still here just before, in the menu just after.
    f.w.Step(146);
    EXPECT_EQ(f.w.world.activeScene().name(), "SplashScreen");
    // So far 1 + 146 = 147 frames have run; 2.5 s are 150, and these five reach 152.
    f.w.Step(5);
    EXPECT_EQ(f.w.world.activeScene().name(), "MainMenu");
    // The shorter text also matches the creation line above, so that line is the one counted.
    EXPECT_EQ(f.w.log.Count(LogLevel::Info, "Successful --> "), 1); // the menu did not load again
}

TEST(Splash, RunsOnWithoutAnAdService) {
    GameFixture f(false);
    ASSERT_TRUE(f.StartAt("SplashScreen"));
    f.w.Step(160);
    EXPECT_EQ(f.w.world.activeScene().name(), "MainMenu");
}
