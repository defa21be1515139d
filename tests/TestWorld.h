#pragma once
// A world for one test: fixed frame time, captured log, its own data directory.
#include <string_view>

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

struct TestWorld {
    engine::LogCapture log;
    engine::World world;

    explicit TestWorld(float frameTime = 1.0f / 60.0f) : frameTime_(frameTime) {}

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(frameTime_);
    }
    // Builds a scene from a JSON string and makes it active; false with the error in the log.
    bool Load(std::string_view json, std::string_view name = "test.json");

private:
    float frameTime_;
};
