// Our physics layer beside raw Bullet on the same scene: 500 boxes on a ground slab (half resting,
// half falling and put back up every 2 s) and 500 downward rays a step, stepped at 0.02 s.
// Both run the same Bullet settings, so the difference is what the layer adds: syncing
// transforms, reading poses back, contact bookkeeping and query filtering. Both count the heap
// allocations of their steps after the first reset cycle (once the pair caches have grown): ours
// through operator new, Bullet's through its own allocator hook.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "RawBulletWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"

#include "AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kBoxes = 500;
constexpr int kRays = 500;
constexpr int kResetEvery = 100; // steps: the falling half lands in under 2 s
constexpr float kStep = 0.02f;
constexpr int kSteps = 1000;

// Bullet allocates through malloc, not operator new: count its calls too.
std::atomic<long long> gBulletAllocations{0};
void* CountedBulletAlloc(std::size_t size) {
    ++gBulletAllocations;
    return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }

// Allocations per step, counted from the step after the first reset cycle.
class StepAllocations {
public:
    StepAllocations() { btAlignedAllocSetCustom(CountedBulletAlloc, BulletFree); }
    ~StepAllocations() { btAlignedAllocSetCustom(nullptr, nullptr); }
    void AfterStep(int step) {
        if (step == kResetEvery) {
            ours_ = gAllocations.load();
            bullet_ = gBulletAllocations.load();
        }
    }
    void Report(benchmark::State& state, int steps) const {
        const double counted = std::max(steps - kResetEvery, 1);
        state.counters["allocs/step"] = steps > kResetEvery ? static_cast<double>(gAllocations.load() - ours_) / counted : 0;
        state.counters["bullet allocs/step"] =
            steps > kResetEvery ? static_cast<double>(gBulletAllocations.load() - bullet_) / counted : 0;
    }

private:
    long long ours_ = 0, bullet_ = 0;
};

struct Layout {
    std::vector<Vec3> starts; // first half resting, second half falling
    std::vector<Vec3> rays;   // ray origins, cast straight down
};

const Layout& TheLayout() {
    static const Layout layout = [] {
        Layout l;
        for (int i = 0; i < kBoxes; ++i) {
            const int half = i % (kBoxes / 2);
            const float x = static_cast<float>(half % 16) * 2.0f - 15.0f;
            const float z = static_cast<float>(half / 16) * 2.0f - 15.0f;
            l.starts.push_back(i < kBoxes / 2 ? Vec3(x, 0.5f, z) : Vec3(x + 0.5f, 10.0f + static_cast<float>(half % 7) * 3.0f, z));
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-17.0f, 17.0f);
        for (int i = 0; i < kRays; ++i) l.rays.push_back({d(rng), 50.0f, d(rng)});
        return l;
    }();
    return layout;
}

void OurLayer(benchmark::State& state) {
    StepAllocations allocations;
    RegisterPhysicsTypes();
    const Layout& l = TheLayout();
    World world;
    SceneObject* ground = world.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    std::vector<Rigidbody*> bodies;
    for (const Vec3& p : l.starts) {
        SceneObject* o = world.CreateObject("Box");
        o->transform().SetPosition(p);
        bodies.push_back(o->AddComponent<Rigidbody>());
        o->AddComponent<BoxCollider>();
    }
    int step = 0;
    std::size_t hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        if (++step % kResetEvery == 0)
            for (int i = kBoxes / 2; i < kBoxes; ++i) {
                bodies[i]->transform().SetPositionAndRotation(l.starts[i], Quat(1, 0, 0, 0));
                bodies[i]->SetVelocity({0, 0, 0});
                bodies[i]->SetAngularVelocity({0, 0, 0});
            }
        for (const Vec3& o : l.rays) hits += Physics::Raycast(o, {0, -1, 0}, hit, 100) ? 1 : 0;
        world.Step(kStep);
        allocations.AfterStep(step);
    }
    allocations.Report(state, step);
    benchmark::DoNotOptimize(hits);
    state.counters["hits/step"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(OurLayer)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

void RawBullet(benchmark::State& state) {
    StepAllocations allocations;
    const Layout& l = TheLayout();
    RawBulletWorld raw(-9.81f);
    btDiscreteDynamicsWorld& world = raw.world;

    btBoxShape groundShape({100, 0.5f, 100});
    btRigidBody groundBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    groundBody.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    world.addRigidBody(&groundBody);

    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Vec3& p : l.starts) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        btVector3 inertia;
        shapes.back()->calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z});
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setSleepingThresholds(0.1f, 0.1f);
        bodies.back()->setDamping(0, 1 - std::exp(-0.05f));
        world.addRigidBody(bodies.back().get());
    }
    // What a game does with the results: keep every box's pose for drawing.
    std::vector<btTransform> poses(bodies.size());

    int step = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        if (++step % kResetEvery == 0)
            for (int i = kBoxes / 2; i < kBoxes; ++i) {
                btRigidBody& b = *bodies[i];
                const btTransform t(btQuaternion::getIdentity(), {l.starts[i].x, l.starts[i].y, l.starts[i].z});
                b.setWorldTransform(t);
                b.setInterpolationWorldTransform(t);
                b.setLinearVelocity({0, 0, 0});
                b.setAngularVelocity({0, 0, 0});
                b.activate();
            }
        for (const Vec3& o : l.rays) {
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100, o.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            world.rayTest(from, to, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
        world.stepSimulation(kStep, 0, kStep);
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i]->isActive()) poses[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(poses.data());
        allocations.AfterStep(step);
    }
    allocations.Report(state, step);
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&groundBody);
    benchmark::DoNotOptimize(hits);
    state.counters["hits/step"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(RawBullet)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
