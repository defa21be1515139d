// Headless: particles, trails, weapon ribbons, lines and the scene environment, no GL needed.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/PlatformTypes.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/render/Renderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/WeaponTrail.h"
#include "platform/scene/Transform.h"

using namespace engine;

namespace {

// Remembers every particle strike it hears of, with the emitter's events against the other side.
class StrikeRecorder : public Component {
    TRIFORM_COMPONENT(StrikeRecorder, Component)
public:
    // Lists grow with each call and are never cleared, so a strike reported twice would show up as
    // two entries.
    std::vector<std::string> others;
    std::vector<ParticleCollisionEvent> events;
    void OnParticleCollision(SceneObject& other) override {
        others.push_back(other.name());
        // The recorder also sits on struck objects, which have no particle system; there only the
        // name is kept.
        if (auto* ps = gameObject().GetComponent<ParticleSystem>()) {
            std::vector<ParticleCollisionEvent> mine;
            // Fetched into a list of its own and then appended, so events of earlier strikes are
            // kept whatever the call does with the list it is given.
            ps->GetCollisionEvents(other, mine);
            events.insert(events.end(), mine.begin(), mine.end());
        }
    }
};

// Takes the strike as a message by name instead of overriding the callback.
class StrikeMessageTaker : public Component {
    TRIFORM_COMPONENT(StrikeMessageTaker, Component)
public:
    int hits = 0;
    void Hit() { ++hits; }
    static void Describe(TypeBuilder<StrikeMessageTaker>& t) {
        // The method is bound under the callback's name and takes no argument, so the message must
        // also reach a handler that does not ask for the other object.
        t.Method("OnParticleCollision", &StrikeMessageTaker::Hit);
    }
};

// A single object at namespace scope runs this constructor before the tests start, so the types
// are known by the time a scene names them.
struct Registered {
    Registered() {
        RegisterPlatformTypes();
        TypeRegistry::Register<StrikeRecorder>();
        TypeRegistry::Register<StrikeMessageTaker>();
    }
} registered;

class RenderEffects : public ::testing::Test {
protected:
    // Wraps the text in a scene, so a test passes just its objects, separated by commas if there
    // are several.
    bool Load(const std::string& objects) { return w.Load(R"({"scene": "E", "objects": [)" + objects + "]}"); }
    // A path that is not found gives null, so a test can check for it before use.
    template <class T> T* Get(const char* path) {
        SceneObject* o = w.world.Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    TestWorld w;
};

} // namespace

TEST_F(RenderEffects, ParticlesFallWithGravityAndDieAtTheEndOfTheirLife) {
    ASSERT_TRUE(
        Load(R"({"name": "Fx", "position": [0, 10, 0], "components": [{"type": "ParticleSystem", "rateOverTime": 0,
        "startSpeed": 0, "startLifetime": 1.5, "radius": 0, "gravityModifier": 1, "randomSeed": 3, "looping": false,
        "duration": 1, "bursts": [{"time": 0, "count": 5}]}]})"));
    auto* ps = Get<ParticleSystem>("Fx");
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->isPlaying()); // play on awake
    w.Step(60);                   // one second
    // The particles live 1.5 s, so after one second all five must still be there.
    ASSERT_EQ(ps->particleCount(), 5);
    for (const auto& p : ps->particles()) {
        // About 5.1 m up. The tolerance leaves room for moving in steps of 1/60 s, which does not
        // land exactly on the formula.
        EXPECT_NEAR(p.position.y, 10 - 0.5f * 9.81f, 0.25f); // the world's gravity, d = g t^2 / 2
        EXPECT_NEAR(p.velocity.y, -9.81f, 0.05f);
    }
    // At 1.1 s the cycle of one second has ended, but the particles have 0.4 s left.
    w.Step(6);
    EXPECT_FALSE(ps->isEmitting()); // its one cycle is over
    EXPECT_TRUE(ps->isPlaying());   // while its particles live
    ps->Play();                     // a one-shot plays again from the start, with its burst
    // The burst at time 0 is born within Play itself, and the five old particles are kept: 5 + 5.
    EXPECT_EQ(ps->particleCount(), 10);
    w.Step(6);
    EXPECT_TRUE(ps->isEmitting()); // a whole new cycle
    // 106 steps after the replay, about 1.77 s, which outlasts both the cycle of 1 s and the life
    // of 1.5 s.
    w.Step(100);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying()); // the cycle and its particles are gone
}

TEST_F(RenderEffects, OneParticleStrikesThePlaneAndBothSidesHearWhere) {
    // The emitter is pitched 90 degrees to point straight down. With no angle and no radius the
    // single particle stays on the line x = 1, z = 2, so the place of the strike is known exactly.
    ASSERT_TRUE(Load(R"(
        {"name": "Ground", "components": [{"type": "PlaneCollider"}, {"type": "StrikeRecorder"}, {"type": "StrikeMessageTaker"}]},
        {"name": "Fx", "position": [1, 3, 2], "rotation": [90, 0, 0], "components": [{"type": "ParticleSystem",
            "rateOverTime": 0, "startSpeed": 6, "angle": 0, "radius": 0, "startLifetime": 4, "collision": true,
            "bounce": 0.5, "bursts": [{"time": 0, "count": 1}]}, {"type": "StrikeRecorder"}]})"));
    w.Step(2); // the plane is in the physics world after the first step
    auto* ps = Get<ParticleSystem>("Fx");
    auto* mine = Get<StrikeRecorder>("Fx");
    auto* ground = Get<StrikeRecorder>("Ground");
    // At 6 m/s the 3 m take half a second, about 30 steps. The remaining steps give a second,
    // false report time to show up.
    w.Step(40);
    ASSERT_EQ(mine->others.size(), 1u) << "one strike, one report";
    EXPECT_EQ(mine->others[0], "Ground");
    ASSERT_EQ(mine->events.size(), 1u);
    EXPECT_NEAR(mine->events[0].intersection.x, 1, 1e-3f);
    EXPECT_NEAR(mine->events[0].intersection.y, 0, 1e-3f);
    EXPECT_NEAR(mine->events[0].intersection.z, 2, 1e-3f);
    // The event holds the speed on arrival, close to 6 m/s downwards, not the halved speed after
    // the bounce.
    EXPECT_LT(mine->events[0].velocity.y, -5.9f);
    EXPECT_NEAR(mine->events[0].normal.y, 1, 1e-3f);
    ASSERT_EQ(ground->others.size(), 1u);
    EXPECT_EQ(ground->others[0], "Fx"); // the struck side hears the emitter's name
    EXPECT_EQ(Get<StrikeMessageTaker>("Ground")->hits, 1);
    // It bounced up at half speed and stays above the ground.
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_GT(ps->particles()[0].position.y, 0);
}

TEST_F(RenderEffects, ParticlesThatLoseTheirWholeLifeOnAStrikeDieThere) {
    // At 20 m/s a particle moves 0.33 m a step, more than the wall's thickness of 0.2. Testing
    // only where it ends up could miss the wall, so this checks the path between steps. The wall
    // is wide enough that a spread of 10 degrees cannot go round it.
    ASSERT_TRUE(Load(R"(
        {"name": "Wall", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "size": [10, 10, 0.2]}]},
        {"name": "Fx", "components": [{"type": "ParticleSystem", "rateOverTime": 200, "startSpeed": 20, "angle": 10,
            "radius": 0.1, "startLifetime": 2, "collision": true, "lifetimeLoss": 1}]})"));
    w.Step(30);
    auto* ps = Get<ParticleSystem>("Fx");
    // Without living particles the loop below would check nothing.
    EXPECT_GT(ps->particleCount(), 0);
    // The near face of the wall is at 3 - 0.1 = 2.9.
    for (const auto& p : ps->particles()) EXPECT_LT(p.position.z, 2.9f) << "no particle passes the wall";
}

TEST_F(RenderEffects, EmissionRateBurstsCapStopAndSeeds) {
    ASSERT_TRUE(
        Load(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "rateOverTime": 30, "startLifetime": 10,
        "randomSeed": 9, "duration": 1, "bursts": [{"time": 0.5, "count": 7}]}]})"));
    auto* ps = Get<ParticleSystem>("Fx");
    w.Step(60);
    // One second at 30 a second plus the burst of 7. Nobody dies, as the particles live 10 s; the
    // tolerance allows for a birth on the edge of a step.
    EXPECT_NEAR(ps->particleCount(), 30 + 7, 1);
    const std::size_t capacity = ps->particles().capacity();

    ps->Stop(); // no more births; the living live on
    w.Step(30);
    // After Stop the system no longer counts as playing although its particles live on, unlike a
    // one-shot that has run out its cycle.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_NEAR(ps->particleCount(), 37, 1);
    EXPECT_EQ(ps->particles().capacity(), capacity); // no growth while running

    // Emptied first, so the count below comes only from births under the new cap.
    ps->Clear();
    ps->maxParticles = 20;
    ps->Play();
    // The first second alone offers 37 births, well over the cap of 20.
    w.Step(120);
    EXPECT_EQ(ps->particleCount(), 20); // capped

    // The same seed gives the same particles.
    TestWorld other;
    ASSERT_TRUE(other.Load(R"({"scene": "E", "objects": [{"name": "Fx", "components": [{"type": "ParticleSystem",
        "rateOverTime": 30, "startLifetime": 10, "randomSeed": 9}]}]})"));
    TestWorld again;
    ASSERT_TRUE(again.Load(R"({"scene": "E", "objects": [{"name": "Fx", "components": [{"type": "ParticleSystem",
        "rateOverTime": 30, "startLifetime": 10, "randomSeed": 9}]}]})"));
    // Two separate worlds take the same number of steps, so the seed is what makes them agree. The
    // positions are compared exactly, without a tolerance.
    other.Step(20);
    again.Step(20);
    const auto& a = other.world.Find("Fx")->GetComponent<ParticleSystem>()->particles();
    const auto& b = again.world.Find("Fx")->GetComponent<ParticleSystem>()->particles();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

TEST_F(RenderEffects, StartRangesGiveEachParticleItsOwnValue) {
    ASSERT_TRUE(Load(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "rateOverTime": 0, "playOnAwake": false,
        "startSpeed": 2, "startSpeedMax": 4, "startSize": 0.5, "startSizeMax": 1.5, "startLifetime": 1, "startLifetimeMax": 3}]})"));
    auto* ps = Get<ParticleSystem>("Fx");
    // Emitted directly and read without a step, so each velocity still has its starting length.
    ps->Emit(200);
    float lo = 1e9f, hi = 0;
    for (const auto& p : ps->particles()) {
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 2 - 1e-4f);
        EXPECT_LE(speed, 4 + 1e-4f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 1.5f);
        EXPECT_GE(p.lifetime, 1);
        EXPECT_LE(p.lifetime, 3);
        lo = std::min(lo, speed), hi = std::max(hi, speed);
    }
    // The range is 2 to 4. Among 200 particles some should fall within 0.2 of either end.
    EXPECT_LT(lo, 2.2f); // spread over the range, not one value
    EXPECT_GT(hi, 3.8f);
}

TEST_F(RenderEffects, ColourOverLifeBlendsBetweenKeysTimesTheStartColour) {
    // The keys are given with the later one first, on purpose. The start colour halves the alpha.
    ASSERT_TRUE(Load(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "rateOverTime": 0, "startSpeed": 0,
        "startLifetime": 1, "startColor": [1, 1, 1, 0.5], "playOnAwake": false,
        "colorOverLifetime": [{"time": 1, "color": [0, 0, 1, 1]}, {"time": 0, "color": [1, 0, 0, 1]}]}]})"));
    auto* ps = Get<ParticleSystem>("Fx");
    ps->Emit(1);
    std::vector<ParticleInstance> quads;
    ps->AppendParticles(quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].color, (Color{1, 0, 0, 0.5f})); // keys are read in time order
    // Three quarters through a life of 1 s the blend is 0.25 red and 0.75 blue. Alpha is 1 in both
    // keys, times 0.5 from the start colour.
    ps->Simulate(0.75f);
    // AppendParticles adds to the list, so the earlier quad has to go before the count is checked
    // again.
    quads.clear();
    ps->AppendParticles(quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].color.r, 0.25f, 1e-4f);
    EXPECT_NEAR(quads[0].color.b, 0.75f, 1e-4f);
    EXPECT_NEAR(quads[0].color.a, 0.5f, 1e-4f);
}

TEST_F(RenderEffects, BadParticleNumbersAreClampedNotFatal) {
    // Fx has values below their useful range, Flood has values far above it. Both must load and
    // run.
    ASSERT_TRUE(
        Load(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "rateOverTime": -5, "startLifetime": -1,
        "maxParticles": 100000000, "angle": 400, "duration": 0, "bursts": [{"time": 0, "count": 3}]}]},
        {"name": "Flood", "components": [{"type": "ParticleSystem", "rateOverTime": 1e30, "maxParticles": 50,
            "startSize": 1e30, "bursts": [{"time": 0, "count": 2147483647}]}]})"));
    w.Step(10);
    auto* ps = Get<ParticleSystem>("Fx");
    EXPECT_EQ(ps->particleCount(), 0); // no life, nothing born
    auto* flood = Get<ParticleSystem>("Flood");
    EXPECT_EQ(flood->particleCount(), 50); // the cap holds against any rate or burst
    // A start size of 1e30 is cut down to a limit.
    for (const auto& p : flood->particles()) EXPECT_LE(p.size, 1e4f);
    // Said once, not on each of the ten steps, and not for Flood, whose cap of 50 is fine.
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "maxParticles 100000000 is over"), 1);
}

TEST_F(RenderEffects, TrailKeepsItsTimeAndFadesTowardsTheOldEnd) {
    ASSERT_TRUE(
        Load(R"({"name": "Mover", "components": [{"type": "TrailRenderer", "time": 0.5, "minVertexDistance": 0.05,
        "startColor": [1, 0, 0, 1], "endColor": [1, 0, 0, 0]}]})"));
    auto* trail = Get<TrailRenderer>("Mover");
    Transform& t = w.world.Find("Mover")->transform();
    // Each step moves 0.1 m, more than the minimum distance of 0.05, so every frame leaves a
    // point. The last one is at x = 5.9.
    for (int i = 0; i < 60; ++i) {
        t.SetPosition({i * 0.1f, 0, 0});
        w.Step();
    }
    // 0.5 s at 60 frames a second: about 30 points, the older ones dropped.
    EXPECT_NEAR(trail->positionCount(), 31, 2);
    std::vector<EffectVertex> tris;
    // The first argument is the place of the eye, which the ribbon is turned towards.
    trail->AppendTriangles({3, 0, -10}, tris);
    ASSERT_FALSE(tris.empty());
    EXPECT_EQ(tris.size() % 3, 0u);
    float oldestAlpha = 1, newestAlpha = 0;
    for (const auto& v : tris) {
        // Thirty points of 0.1 m put the old end near x = 2.9, so these two limits pick out only
        // the last few points at each end.
        if (v.position.x < 3.2f) oldestAlpha = std::min(oldestAlpha, v.color.a);
        if (v.position.x > 5.8f) newestAlpha = std::max(newestAlpha, v.color.a);
    }
    EXPECT_LT(oldestAlpha, 0.15f);
    EXPECT_GT(newestAlpha, 0.9f);
    // 40 steps are 0.67 s, longer than the 0.5 s a point is kept.
    w.Step(40); // standing still: the trail runs out
    EXPECT_LE(trail->positionCount(), 1);
}

TEST_F(RenderEffects, WeaponRibbonRecordsOnlyWhileEmittingThenFades) {
    ASSERT_TRUE(Load(R"({"name": "Sword", "components": [{"type": "WeaponTrail", "lifetime": 0.2}],
        "children": [{"name": "Base"}, {"name": "Tip", "position": [0, 1, 0]}]})"));
    auto* trail = Get<WeaponTrail>("Sword");
    // The ribbon is spanned between these two children, which turn with the sword.
    trail->base = w.world.Find("Sword/Base");
    trail->tip = w.world.Find("Sword/Tip");
    Transform& sword = w.world.Find("Sword")->transform();
    // Turns the blade 6 degrees before each step, so every recorded edge differs from the one
    // before.
    auto swing = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            sword.SetRotation(sword.rotation() * AngleAxis(6, kForward));
            w.Step();
        }
    };
    swing(5);
    EXPECT_EQ(trail->sampleCount(), 0); // off until the attack turns it on
    trail->SetEmit(true);
    swing(6);
    EXPECT_EQ(trail->sampleCount(), 6);
    std::vector<EffectVertex> tris;
    trail->AppendTriangles({0, 0, -5}, tris);
    // Six edges leave five gaps, each filled by two triangles of three vertices.
    EXPECT_EQ(tris.size(), 5u * 6u);                                             // a band between each pair of edges
    for (const auto& v : tris) EXPECT_LE(glm::length(v.position), 1.0f + 1e-4f); // between the blade's base and tip
    trail->SetEmit(false);
    // Twenty steps take 0.33 s, longer than the ribbon's lifetime of 0.2 s, and with emission off
    // no new edges replace the old ones.
    swing(20);
    EXPECT_EQ(trail->sampleCount(), 0);
}

TEST_F(RenderEffects, LineRunsItsColourAndWidthAlongItsLength) {
    ASSERT_TRUE(
        Load(R"({"name": "L", "components": [{"type": "LineRenderer", "positions": [[0, 0, 0], [1, 0, 0], [4, 0, 0]],
        "startWidth": 0.2, "endWidth": 1, "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 1]}]})"));
    std::vector<EffectVertex> tris;
    Get<LineRenderer>("L")->AppendTriangles({2, 0, -10}, tris);
    // Three points make two segments of two triangles each.
    ASSERT_EQ(tris.size(), 2u * 6u);
    // The middle point is a quarter of the way along: a quarter of the way in colour and width.
    float yMid = 0;
    // Picks the vertices at the middle point, x = 1 of 4 in length. It is the second of three
    // points, so a blend by index would give a half instead of a quarter.
    for (const auto& v : tris)
        if (std::abs(v.position.x - 1) < 1e-4f) {
            EXPECT_NEAR(v.color.r, 0.75f, 1e-4f);
            EXPECT_NEAR(v.color.b, 0.25f, 1e-4f);
            // The line has an edge on either side of y = 0; the larger y is half the width.
            yMid = std::max(yMid, v.position.y);
        }
    // The width there is 0.2 + 0.8 * 0.25 = 0.4, so the edge lies at 0.2.
    EXPECT_NEAR(yMid, (0.2f + 0.8f * 0.25f) / 2, 1e-4f); // turned to the eye: the width lies along y
    tris.clear();
    // An oversized count is cut to the limit instead of being allocated.
    Get<LineRenderer>("L")->SetPositionCount(1 << 30);
    EXPECT_EQ(Get<LineRenderer>("L")->positionCount(), LineRenderer::kMaxPositions);
    // A single point has no length, so there is nothing to draw.
    Get<LineRenderer>("L")->SetPositionCount(1);
    Get<LineRenderer>("L")->AppendTriangles({2, 0, -10}, tris);
    EXPECT_TRUE(tris.empty());
}

TEST_F(RenderEffects, EnvironmentOverridesTheRendererWhileEnabledAndChecksItsNumbers) {
    NullRenderer renderer(w.world);
    w.world.AddSystem(&renderer);
    // A copy, not a reference, taken before the environment exists, so it still holds the
    // renderer's own values at the end.
    const RenderSettings base = renderer.activeSettings();
    ASSERT_TRUE(Load(R"({"name": "Env", "components": [{"type": "RenderEnvironment", "skyTop": [1, 0, 0], "fog": false,
        "fogStart": 30, "fogEnd": 10, "shadowStrength": 3, "shadowDistance": -4}]})"));
    w.Step();
    const RenderSettings& s = renderer.activeSettings();
    // The scene gives three numbers; the missing alpha becomes 1.
    EXPECT_EQ(s.skyTop, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(s.fog);
    EXPECT_GT(s.fogEnd, s.fogStart); // an inverted range cannot divide by zero or less
    // A strength of 3 is cut to 1, and a distance of -4 is raised to 0.
    EXPECT_EQ(s.shadowStrength, 1);
    EXPECT_EQ(s.shadowDistance, 0);
    w.world.Find("Env")->SetActive(false);
    // The override ends as soon as the object is inactive, without another step. Fog is checked as
    // well, because the environment had turned it off.
    EXPECT_EQ(renderer.activeSettings().skyTop, base.skyTop);
    EXPECT_TRUE(renderer.activeSettings().fog);
}
