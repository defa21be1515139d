/*
 * Puts process-wide state such as the platform, the quit flag, the game manager, the save record
 * and the ad service into a known condition before a test, and resets part of it afterwards, so
 * that tests sharing a process do not affect each other. Tests drive the game through the world
 * member and use the helpers to load a real scene or ask what is playing.
 */
#pragma once
// A test world with the game's types registered, its own data dir, empty preferences, a fresh
// GameManager and no live record.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "TestWorld.h"
#include "app/TypeRegistration.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/VirtualInput.h"
#include "platform/services/AdService.h"
#include "platform/services/Analytics.h"
#include "platform/services/Application.h"
#include "platform/services/Browser.h"
#include "platform/services/Settings.h"
#include "platform/services/DataDir.h"
#include "platform/services/Prefs.h"

struct GameFixture {
    // Members are destroyed in reverse order, so the folder outlasts the world and its log.
    TempDir dir;
    engine::AnalyticsCapture analytics;
    engine::VirtualInput input;
    TestWorld w;

    explicit GameFixture(bool withAds = true) {
        app::RegisterAllTypes();
        engine::DataDir::Set(dir.Path());
        engine::Prefs::Reload();
        engine::Application::ResetQuit();
        engine::Application::SetPlatform(engine::Application::Platform::Desktop);
        GameManager::Instance() = GameManager{};
        SaveData::Instance.reset();
        engine::AudioSource::SetPausedAll(false); // a level's outcome pauses all sound
        // Tests of the missing-service path pass false and run with none installed.
        if (withAds) engine::AdService::Install(std::make_unique<engine::AdService>());
        else engine::AdService::Uninstall();
        w.world.AddSystem(&input);
    }
    ~GameFixture() {
        // The world was given a pointer to the input member, so it is taken out here, while both
        // still exist.
        w.world.RemoveSystem(&input);
        engine::AdService::Uninstall();
        engine::Application::SetPlatform(engine::Application::Platform::Desktop);
        engine::AudioSource::SetPausedAll(false);
    }

    // Whether a clip sounds on some channel now.
    bool Sounding(std::string_view clip) {
        // An unknown clip name gives null here and counts as not sounding.
        const engine::AudioClip* c = engine::AudioClips::Get(clip);
        const engine::AudioBackend& backend = w.world.System<engine::AudioSystem>().backend();
        for (int channel = 0; channel < engine::AudioSystem::kChannels; ++channel)
            if (c && backend.State(channel).playing && backend.State(channel).clipId == c->id) return true;
        return false;
    }

    // The game's own build list and scenes.
    bool StartAt(std::string_view scene) {
        const bool ok = w.world.scenes().LoadBuildList() && w.world.scenes().LoadNow(scene);
        // Turns each captured log line into a test failure, so the output shows why loading
        // failed.
        if (!ok)
            for (const auto& line : w.log.Lines()) ADD_FAILURE() << line.text;
        return ok;
    }
};
