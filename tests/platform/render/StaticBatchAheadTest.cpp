// A static batch in a loaded scene merges its meshes on a worker thread while the scene
// switches on; what it draws must be what merging at Start draws, also when the scene changed
// in between.
#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/StaticBatch.h"

using namespace engine;

namespace {

// A yard whose root is off, as a level's is until the game switches it on; `batch` puts the
// StaticBatch in the scene file (merged ahead) or leaves it to be added in code (merged at Start).
std::string Yard(bool batch) {
    // Red and Blue can share a batch, Blue with a mirroring scale. Wall has its own texture and
    // casts no shadow, so it needs a second batch. Glass is see-through, Crate has a Rigidbody and
    // Moving is on the skip list, so these three go on drawing themselves. Shed starts switched
    // off.
    return std::string(R"({"scene": "Y", "objects": [{"name": "Yard", "active": false, "position": [3, 0, -2],
      "rotation": [0, 30, 0], "components": [)") +
           (batch ? R"({"type": "StaticBatch", "skip": ["Moving"], "colorVariation": 0.1})" : "") + R"(], "children": [
        {"name": "Red", "position": [2, 0, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0, 1]}]}]},
        {"name": "Blue", "position": [-2, 1, 0], "scale": [1, 2, -1], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [0, 0, 1, 1]}]}]},
        {"name": "Wall", "position": [0, 0, 8], "scale": [10, 4, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "castShadows": false, "materials": [{"color": [1, 1, 1, 1], "_MainTex": "gen:tiles", "_Tiling": 2}]}]},
        {"name": "Glass", "components": [{"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"color": [1, 1, 1, 0.5]}]}]},
        {"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}], "children": [
            {"name": "Mesh", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
        {"name": "Moving", "children": [
            {"name": "Mesh", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
        {"name": "Shed", "active": false, "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}
      ]}]})";
}

// Returns null when the active scene has no yard. YardPart and Play use the result without
// stopping on null, so the yard must be loaded first.
SceneObject* YardRoot(World& w) {
    for (SceneObject* r : w.activeScene().rootObjects())
        if (r->name() == "Yard") return r;
    return nullptr;
}

// The path starts below the yard, as in "Red", and must name an existing child because the result
// of Find is used unchecked. Going through the root also reaches parts of a yard that is still
// off.
MeshRenderer* YardPart(World& w, const char* path) {
    return YardRoot(w)->transform().Find(path)->gameObject().GetComponent<MeshRenderer>();
}

// What one world draws, in a form that can be compared with another world. Entry i of batches and
// of meshes belong to the same batch; batches holds the texture and shadow flags, and the mesh
// carries its own name. The meshes are copies, so they stay valid whatever the world does next.
struct Drawn {
    std::vector<std::string> batches; // name, texture, shadow flags
    std::vector<Mesh> meshes;
    std::vector<std::string> stillDrawing;
    bool tookPrepared = false;
};

// Switches the yard on (after `change`, when given), runs its Start, and reads what it draws.
template <class Change>
Drawn Play(TestWorld& w, bool inScene, Change change) {
    SceneObject* yard = YardRoot(w.world); // off: Find does not see it
    EXPECT_NE(yard, nullptr);
    // Gives the batch added in code the same settings as the one in the scene text; with others
    // the two results could not be equal.
    if (!inScene) {
        auto* b = yard->AddComponent<StaticBatch>();
        b->skip = {"Moving"};
        b->colorVariation = 0.1f;
    }
    // The yard is still off during this step, so the batch has not started. The change then edits
    // a loaded scene whose merge may already be prepared.
    w.Step();
    change();
    yard->SetActive(true);
    w.Step();
    Drawn d;
    auto* batch = yard->GetComponent<StaticBatch>();
    d.tookPrepared = batch->tookPrepared();
    // Batches are child objects numbered from 1, so the first is "Yard/Batch1".
    for (int i = 1; i <= batch->batchCount(); ++i) {
        SceneObject* o = w.world.Find("Yard/Batch" + std::to_string(i));
        EXPECT_NE(o, nullptr);
        if (!o) continue;
        const auto* r = o->GetComponent<MeshRenderer>();
        // A batch textured with gen:tiles that receives shadows but casts none reads "gen:tiles
        // receive".
        d.batches.push_back(r->sharedMaterial()->mainTexture + (r->castShadows ? " cast" : "") +
                            (r->receiveShadows ? " receive" : ""));
        d.meshes.push_back(*o->GetComponent<MeshFilter>()->mesh.mesh);
    }
    // Lists the parts whose own renderer is still on, meaning that no batch took them over. A part
    // that is switched off is not found and so is left out, as Blue is in the case that turns it
    // off.
    for (const char* path : {"Yard/Red", "Yard/Blue", "Yard/Wall", "Yard/Glass", "Yard/Crate/Mesh", "Yard/Moving/Mesh"})
        if (SceneObject* o = w.world.Find(path); o && o->GetComponent<MeshRenderer>()->enabled())
            d.stillDrawing.push_back(path);
    return d;
}

// Compares exactly, with no tolerance: both ways of merging must give the same vertices in the
// same order. The sizes are asserted first because the loop indexes both lists.
void ExpectSame(const Drawn& ahead, const Drawn& atStart) {
    EXPECT_EQ(ahead.batches, atStart.batches);
    EXPECT_EQ(ahead.stillDrawing, atStart.stillDrawing);
    ASSERT_EQ(ahead.meshes.size(), atStart.meshes.size());
    for (std::size_t i = 0; i < ahead.meshes.size(); ++i) {
        const Mesh& a = ahead.meshes[i];
        const Mesh& b = atStart.meshes[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.positions, b.positions) << "batch " << i;
        EXPECT_EQ(a.normals, b.normals) << "batch " << i;
        EXPECT_EQ(a.uvs, b.uvs) << "batch " << i;
        EXPECT_EQ(a.colors, b.colors) << "batch " << i;
        EXPECT_EQ(a.indices, b.indices) << "batch " << i;
        EXPECT_EQ(a.boundsCenter, b.boundsCenter) << "batch " << i;
        EXPECT_EQ(a.boundsRadius, b.boundsRadius) << "batch " << i;
    }
}

class StaticBatchAhead : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene text names components from both sets, so they must be registered before a test
        // loads it.
        RegisterRenderTypes();
        RegisterPhysicsTypes();
    }
};

} // namespace

// Loads the same yard into two worlds, one with the batch in the scene text and one with it added
// afterwards, and expects equal drawings. The tookPrepared checks make sure that the two really
// went different ways.
TEST_F(StaticBatchAhead, AMergeMadeAheadDrawsWhatAMergeAtStartDraws) {
    const auto nothing = [] {};
    TestWorld ahead, atStart;
    ASSERT_TRUE(ahead.Load(Yard(true)));
    ASSERT_TRUE(atStart.Load(Yard(false)));
    const Drawn a = Play(ahead, true, nothing);
    const Drawn b = Play(atStart, false, nothing);
    EXPECT_TRUE(a.tookPrepared) << "the load merged it ahead";
    EXPECT_FALSE(b.tookPrepared);
    ASSERT_EQ(a.meshes.size(), 2u); // plain, and tiles without shadows
    EXPECT_EQ(a.stillDrawing, (std::vector<std::string>{"Yard/Glass", "Yard/Crate/Mesh", "Yard/Moving/Mesh"}));
    ExpectSame(a, b);
}

TEST_F(StaticBatchAhead, ABackgroundLoadMergesAheadToo) {
    TestWorld ahead, atStart;
    ASSERT_TRUE(atStart.Load(Yard(false)));
    // A small scene is running first, so the yard comes in as a switch from a live scene while
    // frames go on.
    ASSERT_TRUE(ahead.world.scenes().LoadNowFromText(R"({"scene": "Menu", "objects": []})", "menu.json"));
    // The yard's text through the background path: parsed on the worker, built over frames.
    const std::string file = ::testing::TempDir() + "yard-ahead.json";
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        const std::string text = Yard(true);
        std::fwrite(text.data(), 1, text.size(), f);
        // Closed before the load starts, so that the whole text is on disk when it is read.
        std::fclose(f);
    }
    auto op = ahead.world.scenes().LoadSceneAsync(file);
    // The load advances as frames are stepped. The limit of ten turns a load that does not finish
    // into a failed assertion instead of an endless loop.
    for (int f = 0; f < 10 && !op->isDone; ++f) ahead.Step();
    ASSERT_TRUE(op->isDone && !op->failed);
    // The file is deleted once the load is done, as the load reads it by its path.
    std::remove(file.c_str());
    const Drawn a = Play(ahead, true, [] {});
    EXPECT_TRUE(a.tookPrepared);
    ExpectSame(a, Play(atStart, false, [] {}));
}

// Whatever changed between the load and the batch's Start is merged as it is then.
TEST_F(StaticBatchAhead, ChangesAfterTheLoadAreMergedAsTheyAreAtStart) {
    struct Case {
        const char* what;
        // A plain function that takes the world, so that the same edit can be made in both worlds
        // of a case.
        void (*change)(World&);
    };
    const Case cases[] = {
        {"an object moved", [](World& w) { YardPart(w, "Red")->transform().SetLocalPosition({5, 1, 0}); }},
        {"an object switched off", [](World& w) { YardPart(w, "Blue")->gameObject().SetActive(false); }},
        {"an object switched on", [](World& w) { YardPart(w, "Shed")->gameObject().SetActive(true); }},
        {"a renderer switched off", [](World& w) { YardPart(w, "Wall")->SetEnabled(false); }},
        {"a material's colour", [](World& w) { YardPart(w, "Red")->sharedMaterial()->color = {0, 1, 0, 1}; }},
        {"a material's texture", [](World& w) { YardPart(w, "Blue")->sharedMaterial()->mainTexture = "gen:planks"; }},
        {"a material's tiling", [](World& w) { YardPart(w, "Wall")->sharedMaterial()->tiling = 3; }},
        {"a material made see-through", [](World& w) { YardPart(w, "Red")->sharedMaterial()->color.a = 0.5f; }},
        {"shadows", [](World& w) { YardPart(w, "Red")->castShadows = false; }},
        {"the yard moved", [](World& w) { YardPart(w, "Red")->transform().parent()->SetLocalPosition({0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        // New worlds for each case keep one edit from carrying over into the next.
        TestWorld ahead, atStart;
        ASSERT_TRUE(ahead.Load(Yard(true)));
        ASSERT_TRUE(atStart.Load(Yard(false)));
        const Drawn a = Play(ahead, true, [&] { c.change(ahead.world); });
        const Drawn b = Play(atStart, false, [&] { c.change(atStart.world); });
        // The merge prepared at load no longer fits the scene, so it must be dropped and done
        // again at Start. The comparison below then shows that the new merge took in the edit.
        EXPECT_FALSE(a.tookPrepared) << c.what;
        SCOPED_TRACE(c.what);
        ExpectSame(a, b);
    }
}

// Submeshes past a renderer's last material take that material, as the renderer draws them.
TEST_F(StaticBatchAhead, SubmeshesPastTheLastMaterialTakeIt) {
    const Mesh cube = Primitives::Box();
    // Two unit boxes, one at the origin and one moved 3 along x, become a mesh with a submesh for
    // each.
    const MeshPart parts[] = {{&cube, Mat4(1.0f)}, {&cube, glm::translate(Mat4(1.0f), Vec3(3, 0, 0))}};
    const auto twoParts = std::make_shared<const Mesh>(MergeMeshes(parts));
    ASSERT_EQ(twoParts->SubMeshCount(), 2u);
    // With one material the second box has none of its own and must come out red too. With two it
    // must be blue.
    for (const bool twoMaterials : {false, true}) {
        TestWorld w;
        ASSERT_TRUE(w.Load(std::string(R"({"scene": "P", "objects": [{"name": "Yard", "active": false,
          "components": [{"type": "StaticBatch", "colorVariation": 0}], "children": [
            {"name": "Pair", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer",
              "materials": [{"color": [1, 0, 0, 1]})") + (twoMaterials ? R"(, {"color": [0, 0, 1, 1]})" : "") +
                           "]}]}]}]}"));
        // The yard is still off, so the mesh can be swapped before the batch reads it at Start. A
        // scene file could name just the plain cube here.
        YardRoot(w.world)->transform().Find("Pair")->gameObject().GetComponent<MeshFilter>()->mesh = {"", twoParts};
        YardRoot(w.world)->SetActive(true);
        w.Step();
        const Mesh& merged = *w.world.Find("Yard/Batch1")->GetComponent<MeshFilter>()->mesh.mesh;
        ASSERT_EQ(merged.positions.size(), twoParts->positions.size());
        for (std::size_t i = 0; i < merged.positions.size(); ++i) {
            // The boxes span x -0.5 to 0.5 and 2.5 to 3.5, so 1.5 lies midway and tells which one
            // a vertex came from.
            const bool second = merged.positions[i].x > 1.5f;
            // The exact colour comparison holds because the scene sets colorVariation to 0.
            EXPECT_EQ(merged.colors[i], second && twoMaterials ? Vec4(0, 0, 1, 1) : Vec4(1, 0, 0, 1)) << i;
        }
    }
}

// Only the materials that paint a submesh count: a see-through one past them draws nothing.
TEST_F(StaticBatchAhead, AMaterialPastTheSubmeshesDoesNotKeepARendererOut) {
    // The cube has one submesh, so the material at index 1 paints nothing. In the yard, Glass is
    // kept out by the same alpha of 0.5, but there it belongs to the first material.
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "P", "objects": [{"name": "Yard", "components": [{"type": "StaticBatch"}], "children": [
        {"name": "Box", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer",
          "materials": [{"color": [1, 0, 0, 1]}, {"color": [1, 1, 1, 0.5]}]}]}]}]})"));
    w.Step();
    EXPECT_EQ(w.world.Find("Yard")->GetComponent<StaticBatch>()->mergedRenderers(), 1);
    // A merged renderer is switched off, or the box would be drawn twice.
    EXPECT_FALSE(w.world.Find("Yard/Box")->GetComponent<MeshRenderer>()->enabled());
}
