// Scene queries: rays against layers and triggers, sphere casts, overlaps, shapes changed at run
// time, and bad mesh data.
#include <gtest/gtest.h>

#include "PhysicsProbe.h"

using namespace engine;
using namespace physics_test;

namespace {

// Registers the component types before main runs, ahead of any scene loaded here.
struct Registered {
    Registered() { RegisterOnce(); }
} registered;

// Along +z from the origin: a trigger (layer 0), a solid on layer 8, a solid on layer 0.
const char* kRow = R"(
    {"name": "Trigger", "position": [0, 0, 2], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Eight", "layer": 8, "position": [0, 0, 4], "components": [{"type": "BoxCollider"}]},
    {"name": "Zero", "position": [0, 0, 6], "components": [{"type": "BoxCollider"}]})";

} // namespace

// Each box is 1 m deep, so its near face lies half a metre before its position: 1.5 for Trigger,
// 3.5 for Eight and 5.5 for Zero. The distance alone therefore shows which boxes the filters
// passed over.
TEST(PhysicsQuery, RayRespectsMaskAndTriggerFlag) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(kRow)));
    w.Step();
    using Q = QueryTriggerInteraction;
    struct Case {
        LayerMask mask;
        Q q;
        // Should count only with UseGlobal. The rows with Ignore and Collide set it the opposite
        // way, to show that the query's own choice wins.
        bool globalHitsTriggers;
        const char* expected; // null: no hit
        float distance;
    };
    // Every layer bit except bit 8, so that Eight is skipped and the ray can go on to Zero.
    const LayerMask noEight = kAllLayers & ~(1u << 8);
    const Case cases[] = {
        {kAllLayers, Q::UseGlobal, true, "Trigger", 1.5f},
        {kAllLayers, Q::UseGlobal, false, "Eight", 3.5f},
        {kAllLayers, Q::Ignore, true, "Eight", 3.5f},
        {kAllLayers, Q::Collide, false, "Trigger", 1.5f},
        {noEight, Q::Ignore, true, "Zero", 5.5f},
        {LayerMask::Of(8), Q::Collide, true, "Eight", 3.5f},
        {LayerMask::Of(3), Q::Collide, true, nullptr, 0},
        {LayerMask(0), Q::Collide, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask.value << " q " << static_cast<int>(c.q) << " global "
                                        << c.globalHitsTriggers);
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        // The direction is 3 long, yet distances are expected in metres: the first hit must be at
        // 1.5, not at 0.5. This holds the query to normalizing what it is given.
        const bool got = Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit, INFINITY, c.mask, c.q);
        // The overload without a result must take the same filters and give the same answer.
        EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 3}, INFINITY, c.mask, c.q), got);
        if (!c.expected) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
        EXPECT_EQ(hit.transform, &hit.collider->transform());
        // None of these boxes has a Rigidbody, on itself or on a parent.
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    // The setting is shared by all queries, and the last row's value need not be the one later
    // code expects. The RaycastAll below also counts on triggers being hit.
    Physics::SetQueriesHitTriggers(true);

    // Every hit, nearest first; the distance limit counts.
    const auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->gameObject().name(), "Trigger");
    EXPECT_EQ(all[1].collider->gameObject().name(), "Eight");
    EXPECT_EQ(all[2].collider->gameObject().name(), "Zero");
    EXPECT_NEAR(all[2].distance, 5.5f, 1e-3f);
    // Of the three, Trigger is ignored and Zero at 5.5 is past the limit of 4, which leaves Eight
    // at 3.5.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 4.0f, kAllLayers, Q::Ignore).size(), 1u);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 1.4f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 10)) << "no direction";
}

// Filtering by the body as a whole would either drop both parts or keep both. The four kinds of
// query are each checked, since each has to apply the part's layer for itself.
TEST(PhysicsQuery, EachPartOfACompoundBodyIsJudgedByItsOwnLayer) {
    // One body, two parts along +z: the nearer on layer 8, the farther on layer 0.
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"(
    {"name": "Body", "components": [{"type": "Rigidbody", "isKinematic": true}], "children": [
        {"name": "Near", "layer": 8, "position": [0, 0, 2], "components": [{"type": "BoxCollider"}]},
        {"name": "Far", "position": [0, 0, 4], "components": [{"type": "BoxCollider"}]}]})")));
    w.Step();
    const LayerMask noEight = kAllLayers & ~(1u << 8);
    RaycastHit hit;
    // The excluded part is in front, so the query must pass over it and go on to the other part of
    // the same body, not give up on the body at its first part.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, INFINITY, noEight));
    EXPECT_EQ(hit.collider->gameObject().name(), "Far");
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, INFINITY));
    EXPECT_EQ(hit.collider->gameObject().name(), "Near");
    const auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, INFINITY, noEight);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider->gameObject().name(), "Far");
    ASSERT_TRUE(Physics::SphereCast({0, 0, -2}, 0.2f, {0, 0, 1}, hit, INFINITY, noEight));
    EXPECT_EQ(hit.collider->gameObject().name(), "Far");
    // The sphere sits at the centre of Near and reaches z = 2.3, well short of Far's face at 3.5,
    // so leaving out layer 8 leaves nothing.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 2}, 0.3f, noEight).empty());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 2}, 0.3f).size(), 1u);
}

TEST(PhysicsQuery, SphereCastHitsWallAndOverlapFindsWhatTouches) {
    TestWorld w;
    ASSERT_TRUE(w.Load(SceneText(R"(
        {"name": "Wall", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]},
        {"name": "Pole", "position": [0.8, 0, 2], "components": [{"type": "BoxCollider", "size": [0.2, 4, 0.2]}]},
        {"name": "Other", "layer": 4, "position": [0, 0, -2], "components": [{"type": "SphereCollider"}]})")));
    w.Step();
    RaycastHit hit;
    // The pole covers x from 0.7 to 0.9, so a sphere of radius 0.5 along the z axis passes beside
    // it and goes on to the wall.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit.distance, 4.0f, 0.01f) << "the sphere's centre stops half a metre short of the face";
    EXPECT_NEAR(hit.point.z, 4.5f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);

    // A thin pole beside the path: the ray misses it, a fat sphere does not.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 1.0f, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Pole");
    // A sphere of radius 1 meets the pole's edge, 0.7 to the side at z = 1.9, when its centre is
    // at 1.9 - sqrt(1 - 0.49), about 1.19. A cast of 0.5 ends before that.
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 1.0f, {0, 0, 1}, hit, 0.5f)) << "short of the pole";
    // The only thing behind the start is Other on layer 4, which this mask leaves out.
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, -1}, hit, 20, LayerMask::Of(0)));
    ASSERT_TRUE(Physics::SphereCast({0, 0, 5}, 0.5f, {0, 0, -1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Other") << "the wall it starts inside is passed over";

    // Sorted so that the checks do not depend on the order in which overlaps are reported.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4}, 0.6f)), std::vector<std::string>{"Wall"});
    // Other's centre is about 2.06 away and the pole is nearer than 2, both in reach. The wall's
    // face at z = 4.5 is beyond the radius of 2.6.
    EXPECT_EQ(names(Physics::OverlapSphere({0.5f, 0, 0}, 2.6f)), (std::vector<std::string>{"Other", "Pole"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0.5f, 0, 0}, 2.6f, ~LayerMask::Of(4))), std::vector<std::string>{"Pole"});
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 3.8f}, 0.2f).empty()) << "a gap of 0.5";

    // Likewise a capsule: a headroom check from inside a character's own capsule sees the beam above.
    ASSERT_TRUE(w.Load(SceneText(R"({"name": "Robot", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]},
        {"name": "Beam", "position": [0, 2.5, 0], "components": [{"type": "BoxCollider", "size": [4, 0.2, 4]}]})")));
    // The sphere starts within the lower end of the robot's capsule, which must not count as a
    // hit. Its centre can rise from 0.15 to 2.4 - 0.15 = 2.25 below the beam, a distance of 2.1.
    ASSERT_TRUE(Physics::SphereCast({0, 0.15f, 0}, 0.15f, {0, 1, 0}, hit, 3));
    EXPECT_EQ(hit.collider->gameObject().name(), "Beam");
    EXPECT_NEAR(hit.distance, 2.4f - 0.3f, 0.01f);
}

TEST(PhysicsShape, CapsuleHeightChangedAtRunTimeChangesWhatRaysHit) {
    struct Case {
        const char* name;
        // Pasted straight before the capsule in the component list, so a non-empty value has to
        // end with a comma.
        std::string holder; // components before the capsule
        // Setters must show in the very next query, with no step between. Plain field writes get
        // two steps in which to be noticed.
        bool useSetters;
    };
    const std::vector<Case> cases = {
        {"static, setters", "", true},
        {"static, field writes", "", false},
        {"kinematic body, setters", R"({"type": "Rigidbody", "isKinematic": true},)", true},
        {"dynamic body, field writes", R"({"type": "Rigidbody", "useGravity": false},)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.Load(SceneText(R"({"name": "Robot", "components": [)" + c.holder +
                                 R"({"type": "CapsuleCollider", "radius": 0.4, "height": 2, "center": [0, 1, 0]}]})")));
        w.Step();
        // The capsule first spans y from 0 to 2 and later from 0 to 1. The ray at 1.8 therefore
        // hits only the tall one, while the ray at 0.5 hits both.
        auto headHit = [] { return Physics::Raycast({-3, 1.8f, 0}, {1, 0, 0}, 10); };
        auto kneeHit = [] { return Physics::Raycast({-3, 0.5f, 0}, {1, 0, 0}, 10); };
        RaycastHit top;
        ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, top, 10));
        EXPECT_NEAR(top.point.y, 2.0f, 1e-3f);
        EXPECT_TRUE(headHit());

        auto* capsule = Get<CapsuleCollider>(w, "Robot");
        if (c.useSetters) {
            capsule->SetHeight(1);
            capsule->SetCenter({0, 0.5f, 0});
        } else {
            capsule->height = 1;
            capsule->center = {0, 0.5f, 0};
            w.Step(2);
        }
        EXPECT_FALSE(headHit()) << "crouched under the ray";
        EXPECT_TRUE(kneeHit());
        ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, top, 10));
        EXPECT_NEAR(top.point.y, 1.0f, 1e-3f);

        if (c.useSetters) {
            capsule->SetRadius(0.1f);
        } else {
            capsule->radius = 0.1f;
            w.Step(2);
        }
        // This ray is 0.2 off the axis: inside the old radius of 0.4, outside the new one of 0.1.
        EXPECT_FALSE(Physics::Raycast({-0.2f, 5, 0}, {0, -1, 0}, 10)) << "thinner";
        // Changing the shape must not move the object, not even with the dynamic body, which has
        // gravity turned off so that it stays put.
        EXPECT_NEAR(w.world.Find("Robot")->transform().position().y, 0, 1e-4f);
    }
}

TEST(PhysicsShape, BadMeshDataLeavesTheColliderOutWithOneError) {
    struct Case {
        const char* name;
        const char* mesh;
        // The part of the message after the component's name. It also decides the rest of the
        // case: with an error, the collider must be missing from rays and from the simulation.
        const char* error; // null: a good mesh
    };
    const Case cases[] = {
        {"good", R"("vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "indices": [0, 2, 1])", nullptr},
        {"index out of range", R"("vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "indices": [0, 2, 3])",
         "indices[2] = 3 is out of range for 3 vertices"},
        {"negative index", R"("vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "indices": [0, -1, 1])",
         "indices[1] = -1 is out of range"},
        {"count not a multiple of three", R"("vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "indices": [0, 2, 1, 0])",
         "index count 4 is not a multiple of 3"},
        {"only degenerate triangles", R"("vertices": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "indices": [0, 0, 1])",
         "no triangles with area"},
        {"empty", R"("vertices": [], "indices": [])", "no triangles with area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        // The floor is nested under Level so that the message has a full path to show, and the
        // file name given to Load must appear at its front.
        ASSERT_TRUE(w.Load(SceneText(std::string(R"({"name": "Level", "children": [{"name": "Floor", "components": [{"type": "MeshCollider", )") +
                                 c.mesh + "}]}]}"),
                           "scenes/Mesh.json"));
        // Several steps, so that an error repeated on each step would break the count of exactly
        // one below.
        w.Step(3);
        auto* mesh = Get<MeshCollider>(w, "Level/Floor");
        // The good triangle lies flat around the origin, so a ray straight down from y = 1 hits it
        // only if the collider took part.
        EXPECT_EQ(Physics::Raycast({0, 1, 0}, {0, -1, 0}, 2), c.error == nullptr);
        EXPECT_EQ(mesh->inSimulation(), c.error == nullptr);
        if (!c.error) {
            EXPECT_EQ(w.log.Count(LogLevel::Error, ""), 0);
            continue;
        }
        EXPECT_EQ(w.log.Count(LogLevel::Error, ""), 1);
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, std::string("scenes/Mesh.json: Level/Floor: MeshCollider: ") + c.error));

        // Fixed at run time, it joins.
        mesh->SetMesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 2, 1});
        EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, 2));
    }
}
