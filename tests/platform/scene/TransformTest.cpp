#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

namespace {

// The world pose the plain way: every matrix product spelled out, nothing cached.
Mat4 PlainWorld(const Transform& t) {
    const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1.0f), t.localScale());
    return t.parent() ? PlainWorld(*t.parent()) * local : local;
}

Quat PlainRotation(const Transform& t) {
    return t.parent() ? glm::normalize(PlainRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}

} // namespace

// Cached world poses and their inverses against a plain recompute after every step of a long
// mixed sequence: local and world writes, reparenting both ways, reads of any transform in
// between (so caches are filled, then must go stale). The numbers must be the same, not close,
// and a transform whose world pose changed must show a new version.
TEST(Transform, CachedWorldPosesEqualAPlainRecomputeAfterAnyWritesAndReparenting) {
    TestWorld w;
    std::vector<Transform*> t;
    for (int i = 0; i < 7; ++i)
        t.push_back(&w.world.CreateObject("T" + std::to_string(i), i > 0 && i % 3 ? t[static_cast<std::size_t>(i - 1)] : nullptr)
                         ->transform());
    std::vector<Mat4> seenPose(t.size(), Mat4(1.0f));
    std::vector<unsigned long long> seenVersion(t.size(), ~0ull);

    unsigned rng = 12345;
    auto next = [&rng](unsigned n) {
        rng = rng * 1664525u + 1013904223u;
        return (rng >> 8) % n;
    };
    auto number = [&](float scale) { return (static_cast<float>(next(2001)) / 1000.0f - 1.0f) * scale; };
    auto vec = [&](float scale) { return Vec3(number(scale), number(scale), number(scale)); };
    auto turn = [&] { return glm::normalize(Quat(number(1), number(1), number(1), number(1)) + Quat(0.01f, 0, 0, 0)); };

    int reparents = 0, worldWrites = 0;
    for (int step = 0; step < 3000; ++step) {
        Transform& a = *t[next(static_cast<unsigned>(t.size()))];
        switch (next(10)) {
        case 0: a.SetLocalPosition(vec(5)); break;
        case 1: a.SetLocalRotation(turn()); break;
        case 2: a.SetLocalScale(Vec3(0.5f) + glm::abs(vec(1.5f))); break;
        case 3: a.SetPosition(vec(10)), ++worldWrites; break;
        case 4: a.SetRotation(turn()), ++worldWrites; break;
        case 5: a.SetPositionAndRotation(vec(10), turn()), ++worldWrites; break;
        case 6: {
            // Any other transform or none; a cycle is refused and changes nothing.
            const unsigned to = next(static_cast<unsigned>(t.size()) + 1);
            a.SetParent(to == t.size() ? nullptr : t[to], next(2) == 0);
            ++reparents;
            break;
        }
        case 7: a.SetLocalPosition(a.localPosition()); break; // the same value: no change
        case 8: a.Translate(vec(1), next(2) ? Space::Self : Space::World); break;
        default: a.Rotate(vec(30), next(2) ? Space::Self : Space::World); break;
        }
        // Read some transforms now and then, so some caches are warm when the next write lands.
        if (next(3) == 0) {
            Transform& r = *t[next(static_cast<unsigned>(t.size()))];
            (void)(next(2) ? r.position() : r.InverseTransformPoint(Vec3(1, 2, 3)));
        }
        if (next(4) != 0) continue;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Mat4 plain = PlainWorld(*t[i]);
            ASSERT_EQ(t[i]->localToWorldMatrix(), plain) << "T" << i << " after step " << step;
            ASSERT_EQ(t[i]->worldToLocalMatrix(), glm::inverse(plain)) << "T" << i << " after step " << step;
            ASSERT_EQ(t[i]->rotation(), PlainRotation(*t[i])) << "T" << i << " after step " << step;
            ASSERT_EQ(t[i]->position(), Vec3(plain[3])) << "T" << i << " after step " << step;
            if (plain != seenPose[i]) {
                EXPECT_NE(t[i]->version(), seenVersion[i]) << "T" << i << " after step " << step;
            }
            seenPose[i] = plain;
            seenVersion[i] = t[i]->version();
        }
    }
    EXPECT_GT(reparents, 200);
    EXPECT_GT(worldWrites, 600);
}
