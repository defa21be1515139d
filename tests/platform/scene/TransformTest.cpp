#include <gtest/gtest.h>

#include <algorithm>

#include "TestWorld.h"

using namespace engine;

namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(Transform, EulerConventions) {
    // Positive pitch looks down, positive yaw turns right, angles come back in [0, 360).
    ExpectVec(QuatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});
    ExpectVec(QuatFromEuler({0, 90, 0}) * kForward, {1, 0, 0});
    const struct { Vec3 in, out; } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, 370, 0}, {0, 10, 0}},
        {{45, 135, 0}, {45, 135, 0}},
    };
    for (const auto& c : cases) ExpectVec(EulerFromQuat(QuatFromEuler(c.in)), c.out, 1e-3f);
}

TEST(Transform, WorldPoseFollowsParentAndCacheInvalidates) {
    TestWorld w;
    SceneObject* parent = w.world.CreateObject("Parent");
    SceneObject* child = w.world.CreateObject("Child", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    parent->transform().SetPosition({5, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    ExpectVec(child->transform().position(), {6, 0, 0});
    ExpectVec(child->transform().forward(), {1, 0, 0});

    parent->transform().SetLocalScale({2, 2, 2});
    ExpectVec(child->transform().position(), {7, 0, 0});

    // Reparenting keeps the world pose.
    child->transform().SetParent(nullptr);
    ExpectVec(child->transform().position(), {7, 0, 0});
    ExpectVec(child->transform().lossyScale(), {2, 2, 2});

    // Or keeps the local pose: the moved object and everything below it follow the new parent.
    SceneObject* grandchild = w.world.CreateObject("Grandchild", &child->transform());
    grandchild->transform().SetLocalPosition({0, 1, 0});
    ExpectVec(grandchild->transform().position(), {7, 2, 0}); // the child is scaled by 2; cached from here on
    child->transform().SetParent(&parent->transform(), false);
    ExpectVec(child->transform().localPosition(), {7, 0, 0});
    ExpectVec(grandchild->transform().position(), child->transform().TransformPoint({0, 1, 0}));
    EXPECT_GT(glm::length(grandchild->transform().position() - Vec3(7, 2, 0)), 1.0f);
}

TEST(Transform, LookAtAndCycleRefused) {
    TestWorld w;
    SceneObject* a = w.world.CreateObject("A");
    SceneObject* b = w.world.CreateObject("B", &a->transform());
    a->transform().SetPosition({0, 0, 0});
    a->transform().LookAt({0, -10, 10});
    EXPECT_NEAR(a->transform().eulerAngles().x, 45.0f, 1e-3f); // looking down
    a->transform().SetParent(&b->transform());                 // would be a cycle
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}

// A subtree moved under an object of another scene belongs to that scene from then on, down to
// the last grandchild: it survives the unload of its old scene and can be re-rooted afterwards.
TEST(Transform, ReparentingMovesTheWholeSubtreeToTheNewParentsScene) {
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "A", "objects": [{"name": "Moved", "children": [{"name": "Child",
                          "children": [{"name": "Grandchild"}]}]}]})", "a.json"));
    SceneObject* keeper = w.world.CreateObject("Keeper");
    w.world.DontDestroyOnLoad(keeper);
    SceneObject* moved = w.world.Find("Moved");
    SceneObject* grandchild = w.world.Find("Moved/Child/Grandchild");
    ASSERT_TRUE(moved && grandchild);
    moved->transform().SetParent(&keeper->transform());
    for (const char* path : {"Keeper/Moved", "Keeper/Moved/Child", "Keeper/Moved/Child/Grandchild"})
        EXPECT_EQ(w.world.Find(path)->scene(), &w.world.persistentScene()) << path;

    ASSERT_TRUE(w.Load(R"({"scene": "B", "objects": [{"name": "Other"}]})", "b.json"));
    ASSERT_EQ(w.world.Find("Keeper/Moved/Child/Grandchild"), grandchild);
    grandchild->transform().SetParent(nullptr); // a root of the scene it lives in now
    const auto& roots = w.world.persistentScene().rootObjects();
    EXPECT_NE(std::find(roots.begin(), roots.end(), grandchild), roots.end());
    EXPECT_EQ(w.world.activeScene().rootObjects().size(), 1u);

    // Back under an object of the active scene: the subtree goes with the next unload.
    moved->transform().SetParent(&w.world.Find("Other")->transform());
    EXPECT_EQ(w.world.Find("Other/Moved/Child")->scene(), &w.world.activeScene());
    ASSERT_TRUE(w.Load(R"({"scene": "C", "objects": []})", "c.json"));
    EXPECT_EQ(w.world.Find("Other/Moved/Child"), nullptr);
    EXPECT_EQ(w.world.ObjectCount(), 2u); // the keeper and the re-rooted grandchild
}

// Sibling order under a parent and among a scene's roots: moved, clamped at both ends, and read back.
TEST(Transform, SiblingOrderMovesClampsAndReadsBack) {
    TestWorld w;
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "P", "children": [{"name": "A"}, {"name": "B"},
                          {"name": "C"}]}, {"name": "R1"}, {"name": "R2"}]})"));
    Transform& p = w.world.Find("P")->transform();
    auto order = [](const std::vector<Transform*>& list) {
        std::string s;
        for (const Transform* t : list) s += t->gameObject().name();
        return s;
    };
    const struct { const char* child; int index; const char* expected; int readBack; } cases[] = {
        {"C", 0, "CAB", 0}, {"C", 1, "ACB", 1}, {"A", 99, "BCA", 2}, {"C", -5, "CAB", 0}, {"B", 2, "ACB", 2},
    };
    for (const auto& c : cases) {
        // Back to A, B, C first.
        for (const char* n : {"A", "B", "C"}) p.Find(n)->SetAsLastSibling();
        Transform* t = p.Find(c.child);
        t->SetSiblingIndex(c.index);
        EXPECT_EQ(order(p.children()), c.expected) << c.child << " to " << c.index;
        EXPECT_EQ(t->GetSiblingIndex(), c.readBack) << c.child << " to " << c.index;
    }
    Transform& r2 = w.world.Find("R2")->transform();
    EXPECT_EQ(r2.GetSiblingIndex(), 2);
    r2.SetSiblingIndex(0);
    EXPECT_EQ(r2.GetSiblingIndex(), 0);
    EXPECT_EQ(w.world.activeScene().rootObjects().front(), &r2.gameObject());
    EXPECT_EQ(w.world.activeScene().rootObjects().size(), 3u);
}
