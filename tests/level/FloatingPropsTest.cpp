// Nothing in a level hangs in the air: every static prop stands on the ground or on another prop
// that does, unless it is marked as hanging (tag "Hanging").
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace engine;

namespace {

constexpr float kFloatTolerance = 0.2f; // metres a prop may stand clear of what is below it

// Left out: what moves, what is picked up, and markers that float on purpose.
bool Skipped(const std::string& name) {
    for (const char* prefix : {"Enemies", "Objectives", "Coins", "Pickups", "PackSpots", "SpawnPoint", "CarPath"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

struct Part {
    std::string path;
    Vec3 lo{std::numeric_limits<float>::max()}, hi{std::numeric_limits<float>::lowest()};
    bool grounded = false;
};

// The parts of one level's static props: a world box per mesh, shown or not in the level.
void CollectParts(const Transform& t, const std::string& path, bool hanging, std::vector<Part>& out) {
    const SceneObject& o = t.gameObject();
    if (!o.activeSelf() || o.GetComponent<Rigidbody>()) return; // hidden, or physics settles it
    hanging = hanging || o.tag() == "Hanging";
    const auto* filter = o.GetComponent<MeshFilter>();
    if (!hanging && filter && filter->mesh.mesh && o.GetComponent<MeshRenderer>()) {
        Part p{path};
        const Mat4& m = t.localToWorldMatrix();
        for (const Vec3& v : filter->mesh.mesh->positions) {
            const Vec3 w = Vec3(m * Vec4(v, 1.0f));
            p.lo = glm::min(p.lo, w);
            p.hi = glm::max(p.hi, w);
        }
        if (!filter->mesh.mesh->positions.empty()) out.push_back(p);
    }
    for (const Transform* child : t.children()) CollectParts(*child, path + "/" + child->gameObject().name(), hanging, out);
}

// A part stands on another when the other lies under one of its bottom's sample points, reaching
// up to within the tolerance of its bottom (resting on it, or fixed to its side), and starts lower.
bool StandsOn(const Part& p, const Part& q) {
    if (!(q.lo.y < p.lo.y - 1e-4f)) return false;
    if (q.hi.y < p.lo.y - kFloatTolerance) return false;
    const float inset = 0.05f;
    for (float fx : {inset, 0.5f, 1 - inset})
        for (float fz : {inset, 0.5f, 1 - inset}) {
            const float x = p.lo.x + (p.hi.x - p.lo.x) * fx, z = p.lo.z + (p.hi.z - p.lo.z) * fz;
            if (x >= q.lo.x && x <= q.hi.x && z >= q.lo.z && z <= q.hi.z) return true;
        }
    return false;
}

// Paths of the parts under `root` that nothing holds up: grounded are the parts reaching down to
// the top of the root's "Ground", then whatever stands on a grounded part.
std::vector<std::string> FloatingParts(const SceneObject& root) {
    std::vector<Part> parts;
    float groundTop = std::numeric_limits<float>::lowest();
    for (const Transform* child : root.transform().children()) {
        const SceneObject& o = child->gameObject();
        if (Skipped(o.name())) continue;
        const std::size_t first = parts.size();
        CollectParts(*child, root.name() + "/" + o.name(), false, parts);
        if (o.name() == "Ground")
            for (std::size_t i = first; i < parts.size(); ++i) groundTop = std::max(groundTop, parts[i].hi.y);
    }
    for (Part& p : parts) p.grounded = p.lo.y <= groundTop + kFloatTolerance;
    for (bool changed = true; changed;) {
        changed = false;
        for (Part& p : parts) {
            if (p.grounded) continue;
            for (const Part& q : parts)
                if (q.grounded && StandsOn(p, q)) {
                    p.grounded = changed = true;
                    break;
                }
        }
    }
    std::vector<std::string> floating;
    for (const Part& p : parts)
        if (!p.grounded) floating.push_back(p.path + " (bottom " + std::to_string(p.lo.y) + " m)");
    return floating;
}

SceneObject* Root(World& world, std::string_view name) {
    for (SceneObject* root : world.activeScene().rootObjects())
        if (root->name() == name) return root;
    return nullptr;
}

} // namespace

TEST(FloatingProps, TheCheckFindsWhatHangsInTheAirAndPassesWhatStands) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "S", "objects": [{"name": "Site", "active": false, "children": [
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [40, 1, 40],
         "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "OnCrate", "position": [0, 1.6, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "Pillar", "position": [4, 1.5, 0], "scale": [1, 3, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "Slab", "position": [7.5, 3.5, 0], "scale": [8, 1, 1], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]},
        {"name": "Floater", "position": [-6, 0.8, 0], "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}],
         "children": [{"name": "Cap", "position": [0, 0.75, 0], "scale": [0.5, 0.5, 0.5],
                       "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
        {"name": "Sign", "tag": "Hanging", "position": [-9, 4, 0], "children": [{"name": "Board",
         "components": [{"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer"}]}]},
        {"name": "Coins", "position": [0, 1, 5], "components": [{"type": "MeshFilter", "mesh": "Sphere"}, {"type": "MeshRenderer"}]}
    ]}]})"));
    const std::vector<std::string> floating = FloatingParts(*Root(f.w.world, "Site"));
    // The floater and its cap on it, nothing else: the crate, what stands on it, the slab held at
    // one end by its pillar, the hanging sign and the pickups pass.
    ASSERT_EQ(floating.size(), 2u);
    EXPECT_EQ(floating[0].rfind("Site/Floater (", 0), 0u) << floating[0];
    EXPECT_EQ(floating[1].rfind("Site/Floater/Cap (", 0), 0u) << floating[1];
}

TEST(FloatingProps, NoStaticPropOfAnyLevelFloats) {
    GameFixture f;
    ASSERT_TRUE(f.StartAt("GamePlay"));
    int sites = 0;
    for (const char* name : {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level9",
                             "Level10", "Level11", "Level12", "Level13", "Level14", "FreeModeMap"}) {
        SceneObject* site = Root(f.w.world, name);
        ASSERT_NE(site, nullptr) << name;
        ++sites;
        for (const std::string& path : FloatingParts(*site)) ADD_FAILURE() << path << " floats";
    }
    EXPECT_EQ(sites, 15);
}
