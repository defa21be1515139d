/*
 * SetUp registers the types and the input before a test loads its scene through Load and reaches
 * into it with Obj and Get, so a derived fixture that overrides SetUp must call this one first.
 */
#pragma once
// A world with the engine's types, an input the test drives and a 1920 x 1080 window.
#include <gtest/gtest.h>
#include <string>

#include "TestWorld.h"
#include "platform/PlatformTypes.h"
#include "platform/input/VirtualInput.h"
#include "platform/ui/Display.h"

namespace addontest {

class AddonFixture : public ::testing::Test {
protected:
    explicit AddonFixture(float frameTime = 1.0f / 60.0f) : w(frameTime) {}
    void SetUp() override {
        engine::RegisterPlatformTypes();
        engine::Display::Reset();
        w.world.AddSystem(&input);
    }
    void TearDown() override { w.world.RemoveSystem(&input); }

    // Takes the bare, comma-separated JSON objects, without the array's brackets. A failed load
    // reports the log's lines but doesn't end the test, so callers assert on the result.
    bool Load(const std::string& objects) {
        const bool ok = w.Load(R"({"scene": "S", "objects": [)" + objects + "]}");
        if (!ok)
            for (const auto& line : w.log.Lines()) ADD_FAILURE() << line.text;
        return ok;
    }
    engine::SceneObject* Obj(std::string_view path) { return w.world.Find(path); }
    template <class T> T* Get(std::string_view path) {
        engine::SceneObject* o = w.world.Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Declared before w, so it outlives the world that was given its address.
    engine::VirtualInput input;
    TestWorld w;
};

} // namespace addontest
