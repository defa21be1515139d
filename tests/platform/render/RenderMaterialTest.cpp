/*
 * Checks how renderers get their materials and what happens when a material or mesh reference is
 * wrong, without drawing anything. Each test loads a small scene against a temporary assets folder
 * and then compares the shared material of a slot with the one the renderer would draw. Asking for
 * a slot's own material makes a copy that takes precedence over the shared one until a shared
 * material is set again. Bad material files fall back to white, while bad values in the scene
 * itself stop the load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "TestWorld.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/Resources.h"

using namespace engine;

namespace {

class RenderMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        std::filesystem::create_directories(dir_ / "materials");
        Write("materials/red.json", R"({"name": "Red", "color": [1, 0, 0]})");
        // The key is misspelt on purpose: the loader knows "color" and has to refuse this file.
        Write("materials/broken.json", R"({"name": "Broken", "colour": [1, 0, 0]})");
        Resources::SetRoot(dir_.Path());
        // The library hands out one material per file, so an entry kept from an earlier test could
        // answer for the same path in this test's new folder.
        MaterialLibrary::Clear();
    }
    void TearDown() override {
        MaterialLibrary::Clear();
        Resources::SetRoot({});
    }
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns.
    void Write(const char* path, const char* text) { std::ofstream(dir_ / path) << text; }
    // Uses the result of Find unchecked, so the path must name an object in the scene just loaded.
    MeshRenderer* Renderer(const char* path) { return w.world.Find(path)->GetComponent<MeshRenderer>(); }

    // Declared before the world, so it is destroyed after it and the folder outlives the scene
    // that uses it.
    TempDir dir_;
    TestWorld w;
};

constexpr const char* kScene = R"({"scene": "M", "objects": [
    {"name": "A", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "materials": ["materials/red.json"]}]},
    {"name": "B", "components": [{"type": "MeshFilter", "mesh": "Sphere"}, {"type": "MeshRenderer", "materials": ["materials/red.json"]}]},
    {"name": "C", "components": [{"type": "MeshRenderer", "materials": [{"color": "#00ff00", "_MainTex": "textures/grass.png"}]}]}
]})";

TEST_F(RenderMaterialTest, InstanceChangesOneRendererOnly) {
    ASSERT_TRUE(w.Load(kScene));
    MeshRenderer* a = Renderer("A");
    MeshRenderer* b = Renderer("B");
    ASSERT_EQ(a->sharedMaterial(), b->sharedMaterial()); // one asset, loaded once

    // The first call copies the shared red into an instance for A alone. drawMaterial then returns
    // the copy, while sharedMaterial still returns the red that B draws with.
    a->material().color = {0, 0, 1, 1};
    EXPECT_EQ(a->drawMaterial()->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(b->drawMaterial()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(a->sharedMaterial()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(&a->material(), a->drawMaterial()); // the same instance on later calls

    // Editing the shared one reaches every renderer still drawing with it.
    b->sharedMaterial()->color = {1, 1, 0, 1};
    EXPECT_EQ(b->drawMaterial()->color, (Color{1, 1, 0, 1}));
    EXPECT_EQ(a->drawMaterial()->color, (Color{0, 0, 1, 1}));

    const Material* inlineMat = Renderer("C")->drawMaterial();
    EXPECT_EQ(inlineMat->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(inlineMat->mainTexture, "textures/grass.png");
}

// Each slot has its own shared material and its own instance; a renderer with no material that
// asks for an instance gets a copy of white, never the one fallback every bare renderer draws with.
TEST_F(RenderMaterialTest, SlotsHaveTheirOwnInstancesAndTheFallbackStaysShared) {
    ASSERT_TRUE(w.Load(R"({"scene": "M", "objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "materials": ["materials/red.json", {"name": "Zebra_armour"}]}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "materials": ["materials/red.json"]}]},
        {"name": "Bare", "components": [{"type": "MeshRenderer"}]}]})"));
    MeshRenderer* a = Renderer("A");
    ASSERT_EQ(a->materialCount(), 2u);
    // Only slot 1 gets an instance here, named after its source with " (Instance)" added. The
    // source keeps its empty texture.
    a->material(1).mainTexture = "gen:stripes";
    EXPECT_EQ(a->material(1).name, "Zebra_armour (Instance)");
    EXPECT_FALSE(a->HasOwnMaterial(0)); // slot 0 still shared
    EXPECT_EQ(a->drawMaterial(0), Renderer("B")->drawMaterial(0));
    EXPECT_EQ(a->sharedMaterial(1)->mainTexture, "");
    a->material(0).color = {0, 1, 0, 1};
    EXPECT_EQ(Renderer("B")->drawMaterial(0)->color, (Color{1, 0, 0, 1}));
    // materials[0] is still the shared red, not the green instance in slot 0, so slot 1 goes back
    // to a shared material while slot 0 keeps its copy.
    a->SetSharedMaterial(1, a->materials[0]); // back to shared: the instance goes
    EXPECT_FALSE(a->HasOwnMaterial(1));
    EXPECT_TRUE(a->HasOwnMaterial(0));

    Material& own = Renderer("Bare")->material();
    own.color = {0, 0, 1, 1};
    EXPECT_EQ(MaterialLibrary::Fallback()->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(MaterialLibrary::Fallback()->name.find("Instance"), std::string::npos);
    EXPECT_NE(&own, MaterialLibrary::Fallback().get());
}

TEST_F(RenderMaterialTest, BadMaterialFilesFallBackWithOneError) {
    ASSERT_TRUE(w.Load(R"({"scene": "M", "objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "materials": ["materials/broken.json", "materials/missing.json"]}]}]})"));
    // The load succeeded and both slots are filled, so code that draws them meets no gaps in the
    // list.
    const auto& mats = Renderer("A")->materials;
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0]->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(mats[1]->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(w.log.Count(LogLevel::Error, "materials/broken.json: unknown key \"colour\""), 1);
    EXPECT_EQ(w.log.Count(LogLevel::Error, "materials/missing.json"), 1);
}

TEST_F(RenderMaterialTest, BadSceneValuesStopTheLoad) {
    struct Case {
        const char* component;
        const char* expect;
    } cases[] = {
        {R"({"type": "MeshRenderer", "materials": [{"color": "red"}]})", "color"},
        {R"({"type": "MeshRenderer", "materials": [{"shine": 1}]})", "unknown key \"shine\""},
        {R"({"type": "MeshFilter", "mesh": "Teapot"})", "unknown mesh 'Teapot'"},
        {R"({"type": "MeshFilter", "mesh": 3})", "expected a mesh name"},
        {R"({"type": "MeshFilter", "mesh": "meshes/none.json"})", "MeshFilter.mesh: meshes/none.json: "},
        {R"({"type": "MeshFilter", "mesh": "../meshes/up.json"})", "inside the assets folder"},
    };
    // Each case has its own world, so errors logged by an earlier case cannot add to the counts.
    for (const Case& c : cases) {
        TestWorld t;
        const std::string scene = std::string(R"({"scene": "M", "objects": [{"name": "A", "components": [)") + c.component + "]}]}";
        EXPECT_FALSE(t.Load(scene)) << c.component;
        EXPECT_EQ(t.log.Count(LogLevel::Error, c.expect), 1) << c.component;
        EXPECT_EQ(t.log.Count(LogLevel::Error, ""), 1) << c.component; // one line, not one per layer
    }
}

} // namespace
