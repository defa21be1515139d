#pragma once
// Offscreen GL drawing for pixel tests. A machine with no usable GL skips them; Mesa's llvmpipe
// is enough.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Display.h"

class RenderGLTest : public ::testing::Test {
protected:
    virtual bool UseGles() const { return false; }
    void SetUp() override {
        engine::RegisterRenderTypes();
        engine::WindowOptions options;
        options.gles = UseGles();
        options.width = 160;
        options.height = 120;
        options.offscreen = true;
        gl = std::make_unique<engine::GLRenderer>(w.world, options);
        if (!gl->ok()) GTEST_SKIP() << "no OpenGL context on this machine: " << gl->why();
        w.world.AddSystem(gl.get());
    }
    void TearDown() override {
        gl.reset();
        engine::Display::Reset(); // the window size is process-wide; leave the default to later tests
    }

    // Camera at the origin looking along +z, a sun shining forward and down.
    void LoadView(const char* extraObjects = "") {
        const std::string scene = std::string(R"({"scene": "G", "objects": [
            {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}]},
            {"name": "Sun", "rotation": [45, 0, 0], "components": [{"type": "DirectionalLight", "intensity": 1.2}]})") +
                                  extraObjects + "]}";
        ASSERT_TRUE(w.Load(scene));
        cam = w.world.Find("Cam")->GetComponent<engine::Camera>();
    }
    std::array<int, 3> Pixel(engine::Vec2 p) {
        std::vector<unsigned char> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(gl->ReadPixels(rgba, width, height));
        const std::size_t at = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(p.x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    static std::string ToString(const std::array<int, 3>& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    }

    TestWorld w;
    std::unique_ptr<engine::GLRenderer> gl;
    engine::Camera* cam = nullptr;
};
