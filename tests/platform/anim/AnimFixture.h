/*
 * Puts a character on stage from text. A test writes its clip and controller files under the
 * temporary folder, which SetUp makes the resource root, then LoadRobot assembles scene JSON
 * around them and loads it into the test world. The accessors then look the robot up afresh on
 * each call. Files must be written before LoadRobot, and AnimAssets is cleared before and after
 * each test because tests reuse the same relative paths with different contents.
 */
#pragma once
// Animation tests: a temporary assets folder for clips and controllers written by each case, a
// test world, and scene text for a character with an Animator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "TempDir.h"
#include "TestWorld.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/services/Files.h"
#include "platform/services/Resources.h"

class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterAnimTypes();
        engine::Resources::SetRoot(dir_.Path());
        engine::AnimAssets::Clear();
    }
    void TearDown() override {
        engine::AnimAssets::Clear();
        engine::Resources::SetRoot({});
    }

    void Write(std::string_view relative, std::string_view text) {
        const std::filesystem::path path = dir_ / std::string(relative);
        std::filesystem::create_directories(path.parent_path());
        // A fatal assertion returns from Write only, so the calling test runs on, already marked
        // failed.
        ASSERT_TRUE(engine::WriteFileAtomic(path, text));
    }

    // A clip holding one constant local position on "Bone" (and any extra members).
    void WriteConstClip(std::string_view file, std::string_view name, engine::Vec3 p, float length = 1,
                        bool loop = true, std::string_view extra = "") {
        // `extra` lands beside "curves" at the top level and gets its comma here, so pass it
        // without one. The name is pasted unescaped.
        Write(file, "{\"name\": \"" + std::string(name) + "\", \"length\": " + std::to_string(length) +
                        ", \"loop\": " + (loop ? "true" : "false") + ", \"curves\": {\"Bone\": {\"position\": [[0, " +
                        std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]]}}" +
                        (extra.empty() ? "" : ", ") + std::string(extra) + "}");
    }

    // "Robot" with an Animator (plus `animatorFields`, `components` after it) and a child "Bone".
    bool LoadRobot(std::string_view controller, std::string_view animatorFields = "", std::string_view components = "",
                   std::string_view children = "") {
        // Each optional piece is bare JSON without a leading comma: fields go inside the Animator,
        // components after it, children after "Bone".
        std::string scene = R"({"scene": "test", "objects": [{"name": "Robot", "components": [{"type": "Animator", "controller": ")";
        scene += controller;
        scene += "\"";
        if (!animatorFields.empty()) scene += ", " + std::string(animatorFields);
        scene += "}";
        if (!components.empty()) scene += ", " + std::string(components);
        scene += R"(], "children": [{"name": "Bone"})";
        if (!children.empty()) scene += ", " + std::string(children);
        scene += "]}]}";
        return w.Load(scene);
    }

    // Dereferenced unchecked, so assert that LoadRobot succeeded first.
    engine::SceneObject& Robot() { return *w.world.Find("Robot"); }
    engine::Animator& Anim() { return *Robot().GetComponent<engine::Animator>(); }
    engine::Vec3 BonePosition() { return w.world.Find("Robot/Bone")->transform().localPosition(); }
    bool InState(std::string_view state, int layer = 0) { return Anim().GetCurrentAnimatorStateInfo(layer).IsName(state); }

    TempDir dir_;
    TestWorld w;
};
