#pragma once
// A world with an input the test drives, scenes of UI elements placed by their lower-left corner,
// and a record of which buttons were clicked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/input/VirtualInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Display.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"

namespace uiroute {

// An element at (x, y) of the canvas (lower-left corner, canvas units) of size w x h.
inline std::string El(const std::string& name, float x, float y, float w, float h, const std::string& components = "",
                      const std::string& children = "") {
    auto n = [](float v) { return std::to_string(v); };
    std::string s = R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0], )" +
                    R"("anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" + n(x) + ", " + n(y) +
                    R"(], "sizeDelta": [)" + n(w) + ", " + n(h) + "]}";
    if (!components.empty()) s += ", " + components;
    s += "]";
    if (!children.empty()) s += R"(, "children": [)" + children + "]";
    return s + "}";
}

inline std::string CanvasObj(const std::string& name, const std::string& children, const std::string& canvasFields = "",
                             const std::string& extra = "") {
    std::string s = R"({"name": ")" + name + R"(", "components": [{"type": "Canvas")" + canvasFields +
                    R"(}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080]})";
    if (!extra.empty()) s += ", " + extra;
    return s + R"(], "children": [)" + children + "]}";
}

inline std::string SceneOf(const std::string& objects) { return R"({"scene": "Ui", "objects": [)" + objects + "]}"; }

inline const char* kImage = R"({"type": "Image"})";
inline const char* kButton = R"({"type": "Image"}, {"type": "Button"})";

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterUiTypes();
        engine::Display::Reset();
        w.world.AddSystem(&input);
    }
    void TearDown() override { engine::Display::Reset(); }

    bool Load(const std::string& objects) {
        if (!w.Load(SceneOf(objects))) return false;
        for (engine::Button* b : w.world.FindObjectsOfType<engine::Button>(true)) {
            const std::string name = b->gameObject().name();
            b->AddListener([this, name] { clicks.push_back(name); });
        }
        return true;
    }
    std::vector<std::string> TakeClicks() { return std::exchange(clicks, {}); }

    // Window pixels of a canvas point, on a 1920 x 1080 window with a 1920 x 1080 canvas.
    static engine::Vec2 Px(float x, float y) { return {x, 1080.0f - y}; }

    void MouseTo(engine::Vec2 px) { input.SetMousePosition(px); }
    void MouseDown(engine::Vec2 px) {
        input.SetMousePosition(px);
        input.SetMouseButton(true);
        w.Step();
    }
    void MouseUp(engine::Vec2 px) {
        input.SetMousePosition(px);
        input.SetMouseButton(false);
        w.Step();
    }
    void MouseClick(engine::Vec2 px) {
        MouseDown(px);
        MouseUp(px);
    }
    engine::Button* ButtonAt(std::string_view path) {
        engine::SceneObject* o = w.world.Find(path);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    engine::UiSystem& Ui() { return *engine::UiSystem::Find(w.world); }

    engine::VirtualInput input; // outlives the world, which holds it among its systems
    TestWorld w;
    std::vector<std::string> clicks;
};

using Clicks = std::vector<std::string>;

} // namespace uiroute
