// What clips do to the character: root motion, events, blend trees, override sets, damping.
#include <cmath>
#include <string>
#include <vector>

#include "AnimFixture.h"

using namespace engine;

namespace {

class EventListener : public Component {
    TRIFORM_COMPONENT(EventListener, Component)
public:
    int begins = 0;
    std::vector<int> steps;
    std::vector<float> weighs;
    std::vector<std::string> shouts;
    void Begin() { ++begins; }
    void Step(int v) { steps.push_back(v); }
    void Weigh(float v) { weighs.push_back(v); }
    void Shout(std::string v) { shouts.push_back(std::move(v)); }
    static void Describe(TypeBuilder<EventListener>& t) {
        t.Method("Begin", &EventListener::Begin)
            .Method("Step", &EventListener::Step)
            .Method("Weigh", &EventListener::Weigh)
            .Method("Shout", &EventListener::Shout);
    }
};

// Sums root motion after the animation pass each frame.
class DeltaSum : public Component {
    TRIFORM_COMPONENT(DeltaSum, Component)
public:
    Vec3 sum{0, 0, 0};
    void LateUpdate() override { sum += gameObject().GetComponent<Animator>()->deltaPosition(); }
};

class MoveReceiver : public Component {
    TRIFORM_COMPONENT(MoveReceiver, Component)
public:
    Vec3 sum{0, 0, 0};
    int calls = 0;
    void OnAnimatorMove() override {
        sum += gameObject().GetComponent<Animator>()->deltaPosition();
        ++calls;
    }
};

// Turns the object a quarter after the animation pass, then reads the root motion, which must
// still be as seen from the rotation the object had when the animator moved it.
class TurnThenRead : public Component {
    TRIFORM_COMPONENT(TurnThenRead, Component)
public:
    std::vector<Vec3> seen, expected;
    Vec3 perFrame{0, 0, 0}; // the clip's root movement a frame, in the animator's own frame
    void LateUpdate() override {
        const Quat before = transform().rotation();
        transform().SetRotation(QuatFromEuler({0, 90, 0}) * before);
        seen.push_back(gameObject().GetComponent<Animator>()->deltaPosition());
        expected.push_back(before * perFrame);
    }
};

struct Registered {
    Registered() {
        TypeRegistry::Register<EventListener>();
        TypeRegistry::Register<DeltaSum>();
        TypeRegistry::Register<MoveReceiver>();
        TypeRegistry::Register<TurnThenRead>();
    }
} registered;

constexpr float kFrame = 1.0f / 60; // the test world's frame

constexpr std::string_view kOneState = R"({"layers": [{"name": "Base", "states": [{"name": "S", "clip": "anim/s.clip.json"}]}]})";

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_LT(glm::distance(a, b), tol) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                        << ", " << b.z << ")";
}

class AnimClip : public AnimFixture {
protected:
    // Some cases run frames of seconds on purpose: the animation itself must cope with them when
    // a game allows such frames.
    AnimClip() { w.world.clock().maximumDeltaTime = 10; }
};

} // namespace

TEST_F(AnimClip, RootMotionOverWholePassesEqualsTheTrack) {
    // Forward with a turn and a bend in the path; 0.7 s so frames do not land on pass ends.
    Write("anim/s.clip.json", R"({"name": "Walk", "length": 0.7, "loop": true,
        "rootMotion": [[0, 0, 0, 0, 0], [0.35, 0.2, 0, 0.5, 45], [0.7, 0, 0, 1.0, 90]]})");
    Write("anim/c.controller.json", kOneState);
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": true)"));
    const Vec3 start(1, 0, 2);
    Robot().transform().SetPositionAndRotation(start, QuatFromEuler({0, 30, 0}));
    w.Step(84); // two passes

    auto clip = AnimAssets::Clip("anim/s.clip.json", nullptr);
    const RootDelta whole = clip->RootMotion(0, 0.7f);
    const RootDelta two = Compose(whole, whole);
    ExpectNear(Robot().transform().position(), start + QuatFromEuler({0, 30, 0}) * two.position, 2e-3f);
    EXPECT_NEAR(Robot().transform().eulerAngles().y, std::fmod(30 + two.yaw, 360.0f), 0.05f);

    // The same two passes in one long frame.
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": true)"));
    Robot().transform().SetPositionAndRotation(start, QuatFromEuler({0, 30, 0}));
    w.world.Step(1.4f);
    ExpectNear(Robot().transform().position(), start + QuatFromEuler({0, 30, 0}) * two.position, 2e-3f);
    EXPECT_NEAR(Robot().transform().eulerAngles().y, std::fmod(30 + two.yaw, 360.0f), 0.05f);
    // The track itself: forward 1 and a quarter turn per pass.
    ExpectNear(whole.position, {0, 0, 1}, 1e-5f);
    EXPECT_FLOAT_EQ(whole.yaw, 90);
}

TEST_F(AnimClip, RootMotionIsReportedInWorldSpaceAppliedOrHandedOver) {
    Write("anim/s.clip.json", R"({"name": "Walk", "length": 0.7, "loop": true,
        "rootMotion": [[0, 0, 0, 0, 0], [0.2, 0.1, 0, 0.9, 0], [0.7, 0.3, 0, 1.2, 0]]})");
    Write("anim/c.controller.json", kOneState);
    const Quat facing = QuatFromEuler({0, 90, 0});
    const Vec3 expected = facing * Vec3(0.6f, 0, 2.4f);

    // Not applied: the delta is there, the robot stays.
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": false)", R"({"type": "DeltaSum"})"));
    Robot().transform().SetRotation(facing);
    w.Step(84);
    ExpectNear(Robot().GetComponent<DeltaSum>()->sum, expected, 2e-3f);
    ExpectNear(Robot().transform().position(), {0, 0, 0}, 1e-6f);

    // Applied, with a receiver: it gets the deltas and the transform is its business.
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": true)", R"({"type": "MoveReceiver"})"));
    Robot().transform().SetRotation(facing);
    w.Step(84);
    EXPECT_EQ(Robot().GetComponent<MoveReceiver>()->calls, 84);
    ExpectNear(Robot().GetComponent<MoveReceiver>()->sum, expected, 2e-3f);
    ExpectNear(Robot().transform().position(), {0, 0, 0}, 1e-6f);

    // Applied, no receiver: the robot walks the track.
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": true)"));
    Robot().transform().SetRotation(facing);
    w.Step(84);
    ExpectNear(Robot().transform().position(), expected, 2e-3f);
}

// The deltas are worked out when read, from the movement and the rotation of the frame that
// evaluated: an object turned since, or an animator switched off since, reads the same.
TEST_F(AnimClip, RootMotionReadLaterIsThatOfTheFrameThatMadeIt) {
    Write("anim/s.clip.json", R"({"name": "Walk", "length": 1, "loop": true,
        "rootMotion": [[0, 0, 0, 0, 0], [1, 0, 0, 2, 0]]})");
    Write("anim/c.controller.json", kOneState);
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": false)", R"({"type": "TurnThenRead"})"));
    TurnThenRead& reader = *Robot().GetComponent<TurnThenRead>();
    reader.perFrame = {0, 0, 2 * kFrame};
    w.Step(6);
    ASSERT_EQ(reader.seen.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) ExpectNear(reader.seen[i], reader.expected[i], 1e-5f);
    EXPECT_NEAR(reader.seen[5].x, 2 * kFrame, 1e-5f); // five quarter turns in: facing +x
    // Switched off: the last evaluation's movement stays, bit for bit.
    const Vec3 last = reader.seen.back();
    Anim().SetEnabled(false);
    w.Step(2);
    EXPECT_EQ(reader.seen.back(), last);
}

// A blend of nine clips at equal weights: more clips move the root than the animator keeps apart,
// and every one still counts.
TEST_F(AnimClip, RootMotionSumsEveryClipOfABlendOfMany) {
    std::string children;
    Vec3 mean(0);
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 2 * glm::pi<float>() / 9;
        const Vec3 v(static_cast<float>(i) * 0.25f, 0, 1 + static_cast<float>(i % 3));
        mean += v / 9.0f;
        Write("anim/c" + std::to_string(i) + ".clip.json",
              "{\"name\": \"C" + std::to_string(i) + "\", \"length\": 1, \"loop\": true, \"rootMotion\": [[0, 0, 0, 0, 0], [1, " +
                  std::to_string(v.x) + ", 0, " + std::to_string(v.z) + ", 0]]}");
        children += (i ? ", " : "") + std::string("{\"clip\": \"anim/c") + std::to_string(i) +
                    ".clip.json\", \"position\": [" + std::to_string(std::cos(a)) + ", " + std::to_string(std::sin(a)) + "]}";
    }
    Write("anim/c.controller.json", R"({"parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Many", "blendTree": {"type": "2D", "parameters": ["X", "Y"], "children": [)" + children + R"(]}}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": false)", R"({"type": "DeltaSum"})"));
    w.Step(30);
    ExpectNear(Robot().GetComponent<DeltaSum>()->sum, mean * (30 * kFrame), 1e-4f);
}

TEST_F(AnimClip, EventsFireOncePerPassWhateverTheFrameLength) {
    Write("anim/s.clip.json", R"({"name": "Cycle", "length": 1, "loop": true, "events": [
        {"time": 0.9, "message": "Shout", "string": "hey"}, {"time": 0, "message": "Begin"},
        {"time": 0.5, "message": "Step", "int": 7}, {"time": 0.25, "message": "Weigh", "float": 2.5}]})");
    Write("anim/c.controller.json", kOneState);
    struct Case {
        float frame;
        int frames;
        int begins, weighs, steps, shouts;
    };
    const Case cases[] = {
        {1 / 60.0f, 144, 3, 3, 2, 2}, // 2.4 s a frame at a time
        {0.6f, 4, 3, 3, 2, 2},        // frames that jump over events and wraps
        {0.3f, 8, 3, 3, 2, 2},
        {2.4f, 1, 3, 3, 2, 2},        // one frame over two wraps
        {0.25f, 10, 3, 3, 3, 2},      // frames ending right on events and on wraps: 2.5 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", R"({"type": "EventListener"})"));
        for (int i = 0; i < c.frames; ++i) w.world.Step(c.frame);
        const EventListener& l = *Robot().GetComponent<EventListener>();
        EXPECT_EQ(l.begins, c.begins);
        EXPECT_EQ(l.weighs, std::vector<float>(static_cast<std::size_t>(c.weighs), 2.5f));
        EXPECT_EQ(l.steps, std::vector<int>(static_cast<std::size_t>(c.steps), 7));
        EXPECT_EQ(l.shouts, std::vector<std::string>(static_cast<std::size_t>(c.shouts), "hey"));
    }
}

TEST_F(AnimClip, BlendTreeFiresTheEventsOfItsHeaviestClipOnly) {
    Write("anim/walk.clip.json", R"({"name": "Walk", "length": 1, "loop": true, "events": [{"time": 0.5, "message": "Step", "int": 1}]})");
    Write("anim/run.clip.json", R"({"name": "Run", "length": 1, "loop": true, "events": [{"time": 0.5, "message": "Step", "int": 2}]})");
    Write("anim/c.controller.json", R"({"parameters": [{"name": "Forward", "type": "float", "default": 0.6}],
      "layers": [{"name": "Base", "states": [{"name": "Move", "blendTree": {"type": "1D", "parameter": "Forward", "children": [
        {"clip": "anim/walk.clip.json", "threshold": 0}, {"clip": "anim/run.clip.json", "threshold": 1}]}}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", R"({"type": "EventListener"})"));
    w.Step(140);
    EXPECT_EQ(Robot().GetComponent<EventListener>()->steps, (std::vector<int>{2, 2}));
}

TEST_F(AnimClip, ClipThatDoesNotLoopFiresEachEventOnce) {
    Write("anim/s.clip.json", R"({"name": "Swing", "length": 0.5, "events": [
        {"time": 0.2, "message": "Step", "int": 1}, {"time": 0.5, "message": "Step", "int": 2}]})");
    Write("anim/c.controller.json", kOneState);
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", R"({"type": "EventListener"})"));
    w.world.Step(0.35f);
    w.world.Step(3.0f);
    w.Step(30);
    EXPECT_EQ(Robot().GetComponent<EventListener>()->steps, (std::vector<int>{1, 2}));
}

TEST_F(AnimClip, BlendTreeWeightsAtTheEndsAndBetween) {
    // Each child puts its weight into its own axis of the bone's position.
    WriteConstClip("anim/idle.clip.json", "Idle", {1, 0, 0}, 1);
    WriteConstClip("anim/walk.clip.json", "Walk", {0, 1, 0}, 2);
    WriteConstClip("anim/run.clip.json", "Run", {0, 0, 1}, 0.5f);
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Line", "blendTree": {"type": "1D", "parameter": "Forward", "children": [
            {"clip": "anim/run.clip.json", "threshold": 1}, {"clip": "anim/idle.clip.json", "threshold": 0},
            {"clip": "anim/walk.clip.json", "threshold": 0.5}]}},
        {"name": "Plane", "blendTree": {"type": "2D", "parameters": ["Turn", "Forward"], "children": [
            {"clip": "anim/idle.clip.json", "position": [0, 0]}, {"clip": "anim/walk.clip.json", "position": [0, 1]},
            {"clip": "anim/run.clip.json", "position": [1, 0]}]}}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    struct Case {
        float forward;
        Vec3 weights;
        float length;
    };
    const Case line[] = {
        {-1, {1, 0, 0}, 1},       {0, {1, 0, 0}, 1},       {0.25f, {0.5f, 0.5f, 0}, 1.5f}, {0.5f, {0, 1, 0}, 2},
        {0.75f, {0, 0.5f, 0.5f}, 1.25f}, {1, {0, 0, 1}, 0.5f}, {3, {0, 0, 1}, 0.5f},
    };
    for (const Case& c : line) {
        SCOPED_TRACE("Forward " + std::to_string(c.forward));
        Anim().SetFloat("Forward", c.forward);
        w.Step();
        ExpectNear(BonePosition(), c.weights, 1e-5f);
        EXPECT_NEAR(Anim().GetCurrentAnimatorStateInfo(0).length, c.length, 1e-5f);
    }

    Anim().Play("Plane");
    struct Case2 {
        Vec2 p; // Turn, Forward
        Vec3 weights;
    };
    const Case2 plane[] = {
        {{0, 0}, {1, 0, 0}}, {{0, 1}, {0, 1, 0}}, {{1, 0}, {0, 0, 1}}, {{0.5f, 0}, {0.5f, 0, 0.5f}},
        {{0, 0.5f}, {0.5f, 0.5f, 0}}, {{0, 5}, {0, 1, 0}},
    };
    for (const Case2& c : plane) {
        SCOPED_TRACE("Turn " + std::to_string(c.p.x) + " Forward " + std::to_string(c.p.y));
        Anim().SetFloat("Turn", c.p.x);
        Anim().SetFloat("Forward", c.p.y);
        w.Step();
        ExpectNear(BonePosition(), c.weights, 1e-5f);
    }
    // Anywhere inside, the weights make a whole.
    Anim().SetFloat("Turn", 0.3f);
    Anim().SetFloat("Forward", 0.4f);
    w.Step();
    const Vec3 p = BonePosition();
    EXPECT_NEAR(p.x + p.y + p.z, 1, 1e-5f);
    EXPECT_GT(std::min({p.x, p.y, p.z}), 0);
}

TEST_F(AnimClip, RotationsBlendTheShortWayRound) {
    Write("anim/l.clip.json", R"({"name": "L", "length": 1, "curves": {"Bone": {"rotation": [[0, 0, 170, 0]]}}})");
    Write("anim/r.clip.json", R"({"name": "R", "length": 1, "curves": {"Bone": {"rotation": [[0, 0, -170, 0]]}}})");
    Write("anim/c.controller.json", R"({"parameters": [{"name": "X", "type": "float", "default": 0.5}],
      "layers": [{"name": "Base", "states": [{"name": "S", "blendTree": {"type": "1D", "parameter": "X", "children": [
        {"clip": "anim/l.clip.json", "threshold": 0}, {"clip": "anim/r.clip.json", "threshold": 1}]}}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    w.Step();
    // Between 170 and 190 lies 180, not the long way round through 0.
    EXPECT_NEAR(w.world.Find("Robot/Bone")->transform().localEulerAngles().y, 180, 0.01f);
}

TEST_F(AnimClip, OverrideSetReplacesClipsByName) {
    WriteConstClip("anim/walk.clip.json", "Walk", {1, 0, 0});
    WriteConstClip("anim/idle.clip.json", "Idle", {0, 0, 3});
    WriteConstClip("anim/zebra/walk.clip.json", "ZebraWalk", {0, 5, 0});
    Write("anim/robot.controller.json", R"({"parameters": [{"name": "Moving", "type": "bool", "default": true}],
      "layers": [{"name": "Base", "defaultState": "Move", "states": [
        {"name": "Move", "clip": "anim/walk.clip.json"}, {"name": "Idle", "clip": "anim/idle.clip.json"}],
        "transitions": [{"from": "Move", "to": "Idle", "conditions": [{"parameter": "Moving", "mode": "IfNot"}]}]}]})");
    Write("anim/zebra.override.json", R"({"controller": "anim/robot.controller.json",
        "clips": {"Walk": "anim/zebra/walk.clip.json"}})");

    ASSERT_TRUE(LoadRobot("anim/zebra.override.json"));
    w.Step();
    ExpectNear(BonePosition(), {0, 5, 0}, 1e-5f);
    // The graph is the base's; clips not named keep playing as they were.
    Anim().SetBool("Moving", false);
    w.Step();
    EXPECT_TRUE(InState("Idle"));
    ExpectNear(BonePosition(), {0, 0, 3}, 1e-5f);

    ASSERT_TRUE(LoadRobot("anim/robot.controller.json"));
    w.Step();
    ExpectNear(BonePosition(), {1, 0, 0}, 1e-5f);
}

TEST_F(AnimClip, LayersOverrideTheOnesBelowByWeight) {
    WriteConstClip("anim/base.clip.json", "Base", {1, 0, 0});
    WriteConstClip("anim/wave.clip.json", "Wave", {0, 4, 0});
    Write("anim/arm.clip.json", R"({"name": "Arm", "length": 1, "curves": {"Arm": {"position": [[0, 0, 0, 9]]}}})");
    Write("anim/c.controller.json", R"({"layers": [
        {"name": "Base", "weight": 0, "states": [{"name": "Stand", "clip": "anim/base.clip.json"}]},
        {"name": "Upper", "weight": 0.5, "states": [{"name": "Wave", "clip": "anim/wave.clip.json"}]},
        {"name": "Arm", "weight": 1, "states": [{"name": "Raise", "clip": "anim/arm.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", "", R"({"name": "Arm"})"));
    w.Step();
    // The base counts fully whatever its weight; a layer leaves alone what it does not animate.
    ExpectNear(BonePosition(), {0.5f, 2, 0}, 1e-5f);
    ExpectNear(w.world.Find("Robot/Arm")->transform().localPosition(), {0, 0, 9}, 1e-5f);
    EXPECT_TRUE(InState("Wave", 1));
    EXPECT_TRUE(InState("Raise", 2));
}

TEST_F(AnimClip, KeyframesInterpolateLinearlyAndSpherically) {
    Write("anim/s.clip.json", R"({"name": "Swing", "length": 1, "loop": true, "curves": {"Bone": {
        "position": [[0, 0, 0, 0], [1, 2, 0, 0]],
        "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]],
        "scale": [[0, 1, 1, 1], [0.5, 3, 1, 1]]},
      "Arm": {"rotation": [[0, 0, 170, 0], [0.5, 0, -170, 0], [1, 0, 170, 0]]}}})");
    Write("anim/c.controller.json", kOneState);
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", "", R"({"name": "Arm"})"));
    w.Step(15); // 0.25 s
    const Transform& bone = w.world.Find("Robot/Bone")->transform();
    ExpectNear(bone.localPosition(), {0.5f, 0, 0}, 1e-4f);
    EXPECT_NEAR(bone.localEulerAngles().y, 22.5f, 0.01f);
    ExpectNear(bone.localScale(), {2, 1, 1}, 1e-4f);
    // Keys given as Euler angles past half a turn still take the short way: halfway from 170 to -170 is 180.
    EXPECT_NEAR(w.world.Find("Robot/Arm")->transform().localEulerAngles().y, 180, 0.01f);
}

TEST_F(AnimClip, DampedFloatApproachesWithoutOvershootAtAnyFrameRate) {
    Write("anim/s.clip.json", R"({"name": "S", "length": 1})");
    Write("anim/c.controller.json", R"({"parameters": [{"name": "Forward", "type": "float"}],
        "layers": [{"name": "Base", "states": [{"name": "S", "clip": "anim/s.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    Animator& a = Anim();
    auto run = [&](float dt, int frames) {
        a.SetFloat("Forward", 0);
        std::vector<float> v;
        for (int i = 0; i < frames; ++i) {
            a.SetFloat("Forward", 1, 0.2f, dt);
            v.push_back(a.GetFloat("Forward"));
        }
        return v;
    };
    const std::vector<float> v = run(1 / 60.0f, 90);
    for (std::size_t i = 1; i < v.size(); ++i) {
        EXPECT_GE(v[i], v[i - 1]);
        EXPECT_LE(v[i], 1.0f);
    }
    EXPECT_GT(v[11], 0.4f); // a fifth of a second in: well under way, not there
    EXPECT_LT(v[11], 0.8f);
    EXPECT_GT(v.back(), 0.999f);
    // Half a second at 30, 60 and 120 frames a second lands in the same place.
    const float at30 = run(1 / 30.0f, 15).back();
    EXPECT_NEAR(run(1 / 60.0f, 30).back(), at30, 1e-4f);
    EXPECT_NEAR(run(1 / 120.0f, 60).back(), at30, 1e-4f);
    // A plain set ends the glide: nothing carries over.
    a.SetFloat("Forward", 0.5f);
    a.SetFloat("Forward", 0.5f, 0.2f, 1 / 60.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Forward"), 0.5f);
}

// Sampling from the key found last time gives exactly what a fresh search gives, however the
// time moves: small steps, a loop back to the start, jumps either way, before the first key and
// after the last, keys at equal times.
TEST(AnimClipCursor, SamplingFromTheLastKeyEqualsASearch) {
    using engine::AnimKey;
    using engine::AnimationClip;
    using engine::Vec3;
    const std::vector<std::vector<AnimKey<Vec3>>> tracks = {
        {{0.0f, Vec3(0)}},
        {{0.2f, Vec3(1, 0, 0)}, {0.5f, Vec3(0, 2, 0)}},
        {{0.0f, Vec3(0)}, {0.1f, Vec3(1)}, {0.1f, Vec3(5)}, {0.4f, Vec3(2)}, {0.7f, Vec3(-1)}, {1.0f, Vec3(3)}},
    };
    std::vector<float> times;
    for (float t = -0.1f; t < 1.2f; t += 1.0f / 60.0f) times.push_back(t); // frame by frame
    for (float t : {0.1f, 0.0f, 0.95f, 0.1f, 0.4f, 0.4f, 2.0f, -1.0f, 0.7f, 0.69f, 0.1f}) times.push_back(t);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        std::uint32_t cursor = 0;
        for (const float t : times) {
            const Vec3 searched = AnimationClip::Sample(tracks[k], t);
            const Vec3 cursored = AnimationClip::Sample(tracks[k], t, cursor);
            ASSERT_EQ(searched, cursored) << "track " << k << " at " << t;
            ASSERT_LT(cursor, tracks[k].size());
        }
        cursor = 1000; // a stale cursor from another clip is only a hint
        EXPECT_EQ(AnimationClip::Sample(tracks[k], 0.3f, cursor), AnimationClip::Sample(tracks[k], 0.3f));
    }
}

// A disabled OnAnimatorMove receiver is passed over: it gets nothing and the delta is applied.
TEST_F(AnimClip, DisabledMoveReceiverIsPassedOver) {
    Write("anim/s.clip.json", R"({"name": "Walk", "length": 1, "loop": true, "rootMotion": [[0, 0, 0, 0, 0], [1, 0, 0, 1, 0]]})");
    Write("anim/c.controller.json", kOneState);
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", R"("applyRootMotion": true)", R"({"type": "MoveReceiver"})"));
    Robot().GetComponent<MoveReceiver>()->SetEnabled(false);
    w.Step(30);
    EXPECT_EQ(Robot().GetComponent<MoveReceiver>()->calls, 0);
    ExpectNear(Robot().transform().position(), {0, 0, 0.5f}, 1e-3f);
}
