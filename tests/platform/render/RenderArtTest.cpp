// Level art pieces without a GPU: static batching, generated surfaces, vertex colours in mesh
// assets, the water and tiling keys of materials, and bodies that fade away.
#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/FadeAway.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/StaticBatch.h"
#include "platform/render/Texture.h"
#include "platform/services/Json.h"

using namespace engine;

namespace {

// Each child stands for one case. Red, Blue and Wall can be merged. Glass is see-through,
// Crate/Mesh sits under a Rigidbody, Moving is named in the skip list, Off has its renderer
// disabled and Hidden is inactive. colorVariation is 0 so that merged colours can be compared
// exactly.
constexpr const char* kYard = R"({"scene": "Y", "objects": [
  {"name": "Yard", "components": [{"type": "StaticBatch", "skip": ["Moving"], "colorVariation": 0}], "children": [
    {"name": "Red", "position": [2, 0, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"color": [1, 0, 0, 1]}]}]},
    {"name": "Blue", "position": [-2, 0, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"color": [0, 0, 1, 1]}]}]},
    {"name": "Wall", "position": [0, 0, 8], "scale": [10, 4, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"color": [1, 1, 1, 1], "_MainTex": "gen:tiles", "_Tiling": 2}]}]},
    {"name": "Glass", "components": [{"type": "MeshFilter", "mesh": "Cube"},
        {"type": "MeshRenderer", "materials": [{"color": [1, 1, 1, 0.5]}]}]},
    {"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}], "children": [
        {"name": "Mesh", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
    {"name": "Moving", "children": [
        {"name": "Mesh", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
    {"name": "Off", "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "enabled": false}]},
    {"name": "Hidden", "active": false, "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}
  ]}]})";

// Types are registered before a test loads anything, because the scene texts name their components
// by type.
class RenderArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        RegisterPhysicsTypes();
    }
    // The path must name an object in the loaded scene, since the result of Find is used without a
    // null check.
    MeshRenderer* Renderer(const char* path) { return w.world.Find(path)->GetComponent<MeshRenderer>(); }
    TestWorld w;
};

TEST_F(RenderArtTest, StaticBatchMergesStillOpaqueMeshesByTextureAndLeavesTheRestDrawing) {
    ASSERT_TRUE(w.Load(kYard));
    // The merge is done within the first step, so the counts and the BatchN children can be read
    // right after it.
    w.Step();
    auto* batch = w.world.Find("Yard")->GetComponent<StaticBatch>();
    EXPECT_EQ(batch->mergedRenderers(), 3); // red, blue, wall
    EXPECT_EQ(batch->batchCount(), 2);      // plain, and tiles
    for (const char* merged : {"Yard/Red", "Yard/Blue", "Yard/Wall"}) EXPECT_FALSE(Renderer(merged)->enabled()) << merged;
    for (const char* kept : {"Yard/Glass", "Yard/Crate/Mesh", "Yard/Moving/Mesh"}) EXPECT_TRUE(Renderer(kept)->enabled()) << kept;
    // This renderer was off before the merge. It adds nothing to the count of three, and the
    // batcher must not switch it on.
    EXPECT_FALSE(Renderer("Yard/Off")->enabled());

    // The merged meshes hang under the yard as Batch1 and Batch2, here the untextured one first
    // and the tiled one second.
    const Mesh& plain = *w.world.Find("Yard/Batch1")->GetComponent<MeshFilter>()->mesh.mesh;
    const Mesh& tiles = *w.world.Find("Yard/Batch2")->GetComponent<MeshFilter>()->mesh.mesh;
    EXPECT_EQ(Renderer("Yard/Batch2")->sharedMaterial()->mainTexture, "gen:tiles");
    // An assert, because a wrong count would make the checks below meaningless. For the radius,
    // the farthest corner of either cube is at x = 2 + 0.5, y = 0.5, z = 0.5 from the middle, so
    // it is sqrt(6.75), about 2.6.
    ASSERT_EQ(plain.positions.size(), 48u); // two cubes of 24 corners
    // Culled by its bounds like any mesh: they must hold both cubes.
    EXPECT_NEAR(plain.boundsRadius, std::sqrt(2.5f * 2.5f + 0.5f * 0.5f + 0.5f * 0.5f), 1e-3f);
    // Must hold before the loop, which reads colours with the index of the positions.
    ASSERT_EQ(plain.colors.size(), plain.positions.size());
    // Each cube keeps its own colour, and stands where it stood.
    for (std::size_t i = 0; i < plain.positions.size(); ++i) {
        // Red covers x from 1.5 to 2.5 and Blue from -2.5 to -1.5, so the sign of x alone tells
        // which cube a corner came from.
        const bool right = plain.positions[i].x > 0;
        EXPECT_NEAR(std::abs(plain.positions[i].x), right ? 2.0f : 2.0f, 0.51f);
        // The material colour has moved into the vertices, which is how two differently coloured
        // cubes can share one batch.
        EXPECT_EQ(plain.colors[i], right ? Vec4(1, 0, 0, 1) : Vec4(0, 0, 1, 1)) << i;
    }
    // A tiled texture is laid on in world metres: the 10 m wall's front spans 5 repeats.
    float lo = 1e9f, hi = -1e9f;
    // Only corners whose normal points to -z are measured, as the other faces have their own
    // layout. lo and hi start beyond any real value, so the first match sets both; with no match
    // the difference would be hugely negative and the check below would fail.
    for (std::size_t i = 0; i < tiles.positions.size(); ++i)
        if (tiles.normals[i].z < -0.9f) lo = std::min(lo, tiles.uvs[i].x), hi = std::max(hi, tiles.uvs[i].x);
    // _Tiling is the size of one repeat in metres: a width of 10 divided by 2 gives 5.
    EXPECT_NEAR(hi - lo, 5.0f, 1e-4f);
}

TEST_F(RenderArtTest, StaticBatchVariesEachObjectsShadeWithinItsLimit) {
    ASSERT_TRUE(w.Load(R"({"scene": "Y", "objects": [{"name": "Row", "components": [{"type": "StaticBatch", "colorVariation": 0.1}],
        "children": [)" + [] {
                               // Builds twelve grey cubes three metres apart, with a comma before
                               // each one but the first so that the array stays valid JSON.
                               std::string kids;
                               for (int i = 0; i < 12; ++i)
                                   kids += std::string(i ? "," : "") + R"({"name": "C", "position": [)" + std::to_string(i * 3) +
                                           R"(, 0, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "materials": [{"color": [0.5, 0.5, 0.5, 1]}]}]})";
                               return kids;
                           }() + "]}]}"));
    w.Step();
    // All twelve are untextured, so they land in a single batch.
    const Mesh& m = *w.world.Find("Row/Batch1")->GetComponent<MeshFilter>()->mesh.mesh;
    float lo = 1, hi = 0;
    // The cubes are grey, so the red channel stands in for the shade.
    for (const Vec4& c : m.colors) lo = std::min(lo, c.x), hi = std::max(hi, c.x);
    // A variation of 0.1 is a share of the colour: 0.5 * 0.9 = 0.45 at the darkest and 0.5 * 1.1 =
    // 0.55 at the brightest.
    EXPECT_GE(lo, 0.45f - 1e-5f);
    EXPECT_LE(hi, 0.55f + 1e-5f);
    EXPECT_GT(hi - lo, 0.02f); // not one flat tone
}

TEST(RenderSurfaceTextures, EachIsOpaqueRepeatableAndSeeded) {
    for (const char* name : {"noise", "grass", "tiles", "planks", "asphalt", "windows"}) {
        // The reference carries the kind of surface, two colours and the size, for example
        // gen:grass?a=#c08040&b=#203040&size=64. It is loaded twice to show that the same text
        // gives the same pixels.
        const std::string ref = std::string("gen:") + name + "?a=#c08040&b=#203040&size=64";
        TextureImage a, b, other;
        std::string why;
        ASSERT_TRUE(Textures::Load(ref, a, &why)) << name << ": " << why;
        ASSERT_TRUE(Textures::Load(ref, b, &why));
        ASSERT_TRUE(Textures::Load(ref + "&seed=9", other, &why));
        EXPECT_EQ(a.width, 64);
        EXPECT_EQ(a.height, 64);
        EXPECT_EQ(a.rgba, b.rgba) << name;
        EXPECT_NE(a.rgba, other.rgba) << name;
        int distinct = 0;
        // Four bytes a pixel, with alpha last.
        for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
            EXPECT_EQ(a.rgba[i + 3], 255);
            // Counts pixels whose red byte differs from that of the first pixel; more than 64 of
            // the 4096 must differ.
            distinct += a.rgba[i] != a.rgba[0];
        }
        EXPECT_GT(distinct, 64) << name << " is flat";
    }
    TextureImage img;
    std::string why;
    EXPECT_FALSE(Textures::Load("gen:planks?size=8", img, &why));
    // An unknown key is refused rather than ignored, and the message has to name it.
    EXPECT_FALSE(Textures::Load("gen:tiles?shine=1", img, &why));
    EXPECT_NE(why.find("shine"), std::string::npos);
}

TEST(RenderMeshColors, MeshAssetsCarryOneColourAVertex) {
    std::string why;
    // The third colour has an alpha of 0.5, to show that the fourth number is read too.
    auto m = MeshLibrary::Parse(R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "colors": [[1,0,0,1],[0,1,0,1],[0,0,1,0.5]], "indices": [0,2,1]})",
                                "tri.json", &why);
    ASSERT_TRUE(m) << why;
    EXPECT_EQ(m->colors[2], Vec4(0, 0, 1, 0.5f));
    // One colour for three positions is refused as a whole; the message gives both counts.
    EXPECT_FALSE(MeshLibrary::Parse(R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "colors": [[1,0,0,1]], "indices": [0,2,1]})", "bad.json", &why));
    EXPECT_NE(why.find("colors: 1 entries for 3 positions"), std::string::npos) << why;
    // Merged with an uncoloured part, that part is white.
    const Mesh box = Primitives::Box();
    // The parts hold plain pointers to the meshes, so the triangle and the box must both live
    // until the merge is done.
    const MeshPart parts[] = {{m.get(), Mat4(1.0f)}, {&box, Mat4(1.0f)}};
    const Mesh merged = MergeMeshes(parts);
    ASSERT_EQ(merged.colors.size(), merged.positions.size());
    // Parts are joined in the order given: the first vertex is from the triangle, the last from
    // the box.
    EXPECT_EQ(merged.colors[0], Vec4(1, 0, 0, 1));
    EXPECT_EQ(merged.colors.back(), Vec4(1.0f));
}

TEST(RenderMaterialKeys, TilingAndWavesReadRefuseAndRoundTrip) {
    std::string why;
    auto m = MaterialLibrary::Parse(*ParseJson(R"({"_Tiling": 2.5, "_Waves": 0.04})", &why), &why);
    ASSERT_TRUE(m) << why;
    EXPECT_FLOAT_EQ(m->tiling, 2.5f);
    EXPECT_FLOAT_EQ(m->waves, 0.04f);
    // Below the range, not a number, and above the range: all three get the same message.
    for (const char* bad : {R"({"_Tiling": -1})", R"({"_Waves": "high"})", R"({"_Waves": 5000})"}) {
        EXPECT_FALSE(MaterialLibrary::Parse(*ParseJson(bad, &why), &why)) << bad;
        EXPECT_NE(why.find("expected a number from 0 to 1000"), std::string::npos) << why;
    }
    // The codec works through a pointer to a std::shared_ptr<Material>, so the material is put in
    // a variable of exactly that type.
    const std::shared_ptr<Material> slot = m;
    const Json written = CodecFor<std::shared_ptr<Material>>().Write(&slot, WriteContext{});
    EXPECT_FLOAT_EQ(written["_Tiling"].get<float>(), 2.5f);
    EXPECT_FLOAT_EQ(written["_Waves"].get<float>(), 0.04f);
}

TEST_F(RenderArtTest, FadeAwayCharsAtOnceThenFadesAfterItsDelayAndStopsDrawing) {
    ASSERT_TRUE(w.Load(R"({"scene": "F", "objects": [
        {"name": "Body", "components": [{"type": "FadeAway", "darken": 0.5, "delay": 0.5, "duration": 0.5, "show": "@Smoke"}],
         "children": [{"name": "Part", "components": [{"type": "MeshFilter", "mesh": "Cube"},
                                                      {"type": "MeshRenderer", "materials": [{"color": [0.8, 0.6, 0.4, 1]}]}]}]},
        {"name": "Smoke", "active": false}]})"));
    w.Step();
    auto* fade = w.world.Find("Body")->GetComponent<FadeAway>();
    MeshRenderer* part = Renderer("Body/Part");
    // Delay plus duration: 0.5 + 0.5.
    EXPECT_FLOAT_EQ(fade->total(), 1.0f);
    // Not attached to any object, since only the sum of its times is asked for.
    FadeAway broken;
    broken.delay = std::nanf("");
    broken.duration = -3;
    EXPECT_FLOAT_EQ(broken.total(), 0.0f); // nonsense times mean at once
    // Changed after loading, so 0.2 * 0.5 = 0.1 is expected below. Had the colour been remembered
    // at load, it would be 0.6 * 0.5 = 0.3.
    part->sharedMaterial()->color.g = 0.2f; // the paint as it is at the end counts, not at the start
    const std::string sharedName = part->sharedMaterial()->name;
    // Begin works at once, without a step: it activates the object named in "show" and darkens a
    // copy of the material, from 0.8 to 0.4 in red.
    fade->Begin();
    EXPECT_TRUE(w.world.Find("Smoke")->activeInHierarchy());
    EXPECT_FLOAT_EQ(part->drawMaterial()->color.r, 0.4f);
    EXPECT_FLOAT_EQ(part->drawMaterial()->color.g, 0.1f);
    EXPECT_EQ(part->drawMaterial()->name, sharedName + " (Instance)");
    EXPECT_TRUE(part->drawMaterial()->assetPath.empty());
    EXPECT_FLOAT_EQ(part->sharedMaterial()->color.r, 0.8f); // the shared paint stays
    w.Step(24); // 0.4 s: still whole
    EXPECT_FLOAT_EQ(part->drawMaterial()->color.a, 1.0f);
    // 45 steps in all, so 0.25 s into a fade of 0.5 s. The tolerance covers one frame, which
    // changes alpha by about 0.033.
    w.Step(21); // 0.75 s: half gone
    EXPECT_NEAR(part->drawMaterial()->color.a, 0.5f, 0.05f);
    EXPECT_TRUE(part->enabled());
    // 63 steps make 1.05 s, just past the total.
    w.Step(18); // past 1 s
    EXPECT_FALSE(part->enabled());
}

TEST_F(RenderArtTest, SomethingFallingIntoWaterSplashesWhereItBrokeTheSurface) {
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Pool", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 1, 10]},
            {"type": "WaterSplash", "splash": "@Pool/Splash", "count": 30, "surface": 0.5}],
         "children": [{"name": "Splash", "components": [{"type": "ParticleSystem", "looping": false, "playOnAwake": false,
                                                         "rateOverTime": 0, "maxParticles": 100, "startLifetime": 2}]}]},
        {"name": "Stone", "position": [3, 4, -2], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3}]}]})"));
    // The system emits nothing by itself (no rate, no play on awake), so every particle counted
    // comes from the splash.
    auto* splash = w.world.Find("Pool/Splash")->GetComponent<ParticleSystem>();
    // In 20 steps the stone falls only about half a metre, while its underside starts 3.2 m above
    // the water.
    w.Step(20);
    EXPECT_EQ(splash->particleCount(), 0); // still falling
    // The stone meets the surface after about 0.8 s, near step 48. At step 80 the particles, which
    // live 2 s, are all still there, and a count of 30 rather than 60 shows a single splash.
    w.Step(60);
    EXPECT_EQ(splash->particleCount(), 30);
    // The splash object itself has been moved to the place of entry, so its x and z match the
    // stone's.
    const Vec3 at = splash->transform().position();
    EXPECT_NEAR(at.x, 3, 0.05f);
    EXPECT_NEAR(at.z, -2, 0.05f);
    EXPECT_NEAR(at.y, 0.5f, 1e-4f); // on the surface, not where the stone is now
}

} // namespace
