#include <gtest/gtest.h>
#include <string>

#include "GameFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/time/Clock.h"

using namespace engine;

TEST(SceneEntry, EveryMenuSceneRestartsTimeAndSound) {
    // A level may leave the game frozen and silent; the next scene must not stay that way.
    for (const char* scene : {"SplashScreen", "MainMenu", "LevelSelection", "PlayerSelection"}) {
        SCOPED_TRACE(scene);
        GameFixture f;
        Time::SetTimeScale(0);
        AudioSource::SetPausedAll(true);
        ASSERT_TRUE(f.StartAt(scene));
        f.w.Step();
        EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
        EXPECT_FALSE(AudioSource::PausedAll());
    }
}

TEST(SceneEntry, TheBackKeyActsOnAPressOfThisSceneNotOnOneCarriedIn) {
    // The press that loaded the scene (a back press in the one before) does not act again here;
    // a press that begins in the scene does, while it is held.
    struct Case {
        const char* scene;
        const char* effect;
        bool (*happened)(GameFixture&);
    };
    const Case cases[] = {
        {"MainMenu", "the exit dialogue opens",
         [](GameFixture& f) { return f.w.world.Find("Canvas/ExitDialogue") != nullptr; }},
        {"LevelSelection", "back to the main menu",
         [](GameFixture& f) { return f.w.world.scenes().active().name() == "MainMenu"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        GameFixture f;
        Application::SetPlatform(Application::Platform::Android);
        f.input.SetKey("Escape", true);
        f.w.Step(2);
        ASSERT_TRUE(f.StartAt(c.scene));
        f.w.Step(3);
        EXPECT_FALSE(c.happened(f)) << "carried in: " << c.effect;
        f.input.SetKey("Escape", false);
        f.w.Step();
        f.input.SetKey("Escape", true);
        f.w.Step(3);
        EXPECT_TRUE(c.happened(f)) << c.effect;
    }
}
