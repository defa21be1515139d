// Transitions, exit times, Any State, triggers and state behaviours.
#include <functional>
#include <string>
#include <vector>

#include "AnimFixture.h"

using namespace engine;

namespace {

// Shared by all Recorders, since the animator creates them from controller JSON and a test holds
// no pointer to them. It outlives a test, so SetUp empties it.
std::vector<std::string> gCalls;

class Recorder : public StateMachineBehaviour {
    TRIFORM_BEHAVIOUR(Recorder)
public:
    std::string label;
    // Heard while the scene loads, before any step. The label must already have been read from the
    // JSON by then, or the entry would lack its state name.
    void OnCreated(Animator&) override { gCalls.push_back(label + ".created"); }
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override { Add("enter", s, layer); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int layer) override { Add("update", s, layer); }
    void OnStateExit(Animator&, const AnimatorStateInfo& s, int layer) override { Add("exit", s, layer); }
    static void Describe(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }

private:
    // Every Recorder in a controller must carry its state's name as label, or each callback fails
    // the check below.
    void Add(const char* what, const AnimatorStateInfo& s, int layer) {
        // The info handed over is the behaviour's own state.
        EXPECT_EQ(NameOf(s.name), label);
        // Layer 0 gets no suffix: "Idle.enter" on the base layer, "Idle.enter@1" on layer 1.
        gCalls.push_back(label + "." + what + (layer ? "@" + std::to_string(layer) : ""));
    }
};

// Plays a state from Start, before the animator's first frame.
class Starter : public Component {
    TRIFORM_COMPONENT(Starter, Component)
public:
    std::string state;
    // Needs an Animator on the same object, which LoadRobot provides ahead of the extra
    // components.
    void Start() override { gameObject().GetComponent<Animator>()->Play(state); }
    static void Describe(TypeBuilder<Starter>& t) { t.Field("state", &Starter::state); }
};

// The constructor of the static object below runs before the tests do, so both type names are
// known when the first scene or controller mentions them.
struct Registered {
    Registered() {
        BehaviourRegistry::Register<Recorder>();
        TypeRegistry::Register<Starter>();
    }
} registered;

// Keeps the order of what remains. Only the very end is compared: ".update" drops "Idle.update"
// but would keep "Idle.update@1".
std::vector<std::string> Without(const std::vector<std::string>& calls, std::string_view suffix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (!c.ends_with(suffix)) out.push_back(c);
    return out;
}

class AnimStateMachine : public AnimFixture {
protected:
    void SetUp() override {
        // The base goes first: it clears the animation assets and sets the root before this
        // fixture writes its clips.
        AnimFixture::SetUp();
        gCalls.clear();
        // Both clips last one second and the tests step at 60 frames a second, so N steps in a
        // state read as N/60 of a pass. "A" loops, "Once" does not.
        WriteConstClip("anim/a.clip.json", "A", {1, 0, 0});
        WriteConstClip("anim/once.clip.json", "Once", {2, 0, 0}, 1.0f, false);
    }
};

} // namespace

TEST_F(AnimStateMachine, ParametersDriveTransitionsByMode) {
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Speed", "type": "float"}, {"name": "Crouch", "type": "bool"},
                     {"name": "Mode", "type": "int", "default": 1}],
      "layers": [{"name": "Base", "states": [
          {"name": "Idle", "clip": "anim/a.clip.json"}, {"name": "Run", "clip": "anim/a.clip.json"},
          {"name": "Crouch", "clip": "anim/a.clip.json"}, {"name": "Mode2", "clip": "anim/a.clip.json"}],
        "transitions": [
          {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.5}]},
          {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.1}]},
          {"from": "Idle", "to": "Crouch", "conditions": [{"parameter": "Crouch", "mode": "If"}]},
          {"from": "Crouch", "to": "Idle", "conditions": [{"parameter": "Crouch", "mode": "IfNot"}]},
          {"from": "Idle", "to": "Mode2", "conditions": [{"parameter": "Mode", "mode": "Equals", "threshold": 2}]},
          {"from": "Mode2", "to": "Idle", "conditions": [{"parameter": "Mode", "mode": "NotEqual", "threshold": 2}]}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    struct Step {
        std::function<void(Animator&)> set;
        const char* expected;
    };
    // The rows are one sequence, not separate cases: each starts from the state and parameters the
    // row before left. Speed 0.6 enters Run, 0.1 stays there and 0.05 returns to Idle, which the
    // Crouch rows then need as their start. No transition has a duration or exit time, so one step
    // settles each row.
    const Step steps[] = {
        {[](Animator&) {}, "Idle"},
        {[](Animator& a) { a.SetFloat("Speed", 0.5f); }, "Idle"}, // Greater is strict
        {[](Animator& a) { a.SetFloat("Speed", 0.6f); }, "Run"},
        {[](Animator& a) { a.SetFloat("Speed", 0.1f); }, "Run"}, // Less is strict
        {[](Animator& a) { a.SetFloat("Speed", 0.05f); }, "Idle"},
        {[](Animator& a) { a.SetBool("Crouch", true); }, "Crouch"},
        {[](Animator& a) { a.SetBool("Crouch", false); }, "Idle"},
        {[](Animator& a) { a.SetInteger("Mode", 3); }, "Idle"},
        {[](Animator& a) { a.SetInteger("Mode", 2); }, "Mode2"},
        {[](Animator& a) { a.SetInteger("Mode", 4); }, "Idle"},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++) + " expects " + s.expected);
        s.set(Anim());
        w.Step();
        EXPECT_TRUE(InState(s.expected)) << NameOf(Anim().GetCurrentAnimatorStateInfo(0).name);
    }
    // Every setter above used a declared name with its declared type, so nothing may be logged.
    EXPECT_EQ(w.log.Lines().size(), 0u);
}

TEST_F(AnimStateMachine, ExitTimeWaitsForItsPointInThePass) {
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"name": "Base", "defaultState": "Loop", "states": [
          {"name": "Loop", "clip": "anim/a.clip.json"}, {"name": "Attack", "clip": "anim/once.clip.json"},
          {"name": "Idle", "clip": "anim/a.clip.json"}],
        "transitions": [
          {"from": "Attack", "to": "Idle", "hasExitTime": true, "exitTime": 0.75},
          {"from": "Loop", "to": "Idle", "hasExitTime": true, "exitTime": 0.5,
           "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));

    // Looping: the condition comes true after this pass's exit point, so the next pass's counts.
    w.Step(36); // 0.6 of the first pass
    Anim().SetBool("Go", true);
    // 36 + 53 = 89 steps, or 1.483 passes: Go has been true all along, yet the exit point of the
    // second pass is still ahead.
    w.Step(53); // 1.48
    EXPECT_TRUE(InState("Loop"));
    // Two steps rather than one: step 90 falls exactly on 1.5, where rounding could decide either
    // way, while 91 steps give 1.517.
    w.Step(2); // past 1.5
    EXPECT_TRUE(InState("Idle"));

    // Not looping: leaves at 0.75 of its length.
    Anim().Play("Attack");
    // 44 steps are 0.733 of the clip and 46 are 0.767, on either side of the 0.75 exit. The time
    // check also shows that the first step after Play already advances the state.
    w.Step(44);
    EXPECT_TRUE(InState("Attack"));
    EXPECT_NEAR(Anim().GetCurrentAnimatorStateInfo(0).normalizedTime, 44 / 60.0f, 1e-4f);
    w.Step(2);
    EXPECT_TRUE(InState("Idle"));
}

TEST_F(AnimStateMachine, FinishedClipLeavesWhenItsConditionComesLate) {
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Landed", "type": "bool"}],
      "layers": [{"name": "Base", "states": [
          {"name": "Fall", "clip": "anim/once.clip.json"}, {"name": "Idle", "clip": "anim/a.clip.json"}],
        "transitions": [{"from": "Fall", "to": "Idle", "hasExitTime": true, "exitTime": 0.5,
                         "conditions": [{"parameter": "Landed", "mode": "If"}]}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    // Two seconds in a one-second clip. The exit point at 0.5 was passed with Landed still false,
    // and without looping no later pass will reach it again.
    w.Step(120);
    EXPECT_TRUE(InState("Fall"));
    Anim().SetBool("Landed", true);
    // One step is enough: unlike a looping state, a finished clip counts as past its exit point
    // for good.
    w.Step();
    EXPECT_TRUE(InState("Idle"));
}

TEST_F(AnimStateMachine, AnyStateTriggerIsConsumedExactlyOnce) {
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Hit", "type": "trigger"}, {"name": "Run", "type": "bool"}],
      "layers": [{"name": "Base", "states": [
          {"name": "Idle", "clip": "anim/a.clip.json"}, {"name": "Run", "clip": "anim/a.clip.json"},
          {"name": "Flinch", "clip": "anim/once.clip.json"}],
        "transitions": [
          {"from": "Any State", "to": "Flinch", "conditions": [{"parameter": "Hit", "mode": "If"}]},
          {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Run", "mode": "If"}]},
          {"from": "Flinch", "to": "Idle", "hasExitTime": true, "exitTime": 1}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    // Run has no transition of its own, so leaving it for Flinch can only come from Any State.
    Anim().SetBool("Run", true);
    w.Step();
    ASSERT_TRUE(InState("Run"));
    // Otherwise the robot would go on from Idle to Run after the flinch, and the Idle check below
    // would fail.
    Anim().SetBool("Run", false);

    // Set twice in one frame: still one flinch, from whichever state the robot is in.
    Anim().SetTrigger("Hit");
    Anim().SetTrigger("Hit");
    w.Step();
    EXPECT_TRUE(InState("Flinch"));
    int flinchFrames = 0;
    for (int i = 0; i < 240; ++i) {
        w.Step();
        flinchFrames += InState("Flinch");
    }
    EXPECT_TRUE(InState("Idle"));
    // One pass of the one-second clip is about 60 steps, with one spare for rounding. A second
    // flinch would bring the count near 120.
    EXPECT_LE(flinchFrames, 61);

    // Set while flinching: Any State does not re-enter the state it is in, so the trigger waits
    // for the flinch to end, then fires once.
    Anim().SetTrigger("Hit");
    w.Step(30);
    EXPECT_TRUE(InState("Flinch"));
    Anim().SetTrigger("Hit");
    int entries = 0;
    // Starts true because the robot is already flinching, so the flinch in progress is not counted
    // as an entry.
    bool was = true;
    for (int i = 0; i < 300; ++i) {
        w.Step();
        const bool now = InState("Flinch");
        // Counts changes from outside to inside. The flinch that ends must therefore be followed
        // by at least one step in Idle before the waiting trigger fires, or the new entry would go
        // unseen.
        entries += now && !was;
        was = now;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(InState("Idle"));

    // ResetTrigger withdraws one that no transition took yet.
    Anim().SetTrigger("Hit");
    Anim().ResetTrigger("Hit");
    w.Step();
    EXPECT_TRUE(InState("Idle"));
}

TEST_F(AnimStateMachine, BehavioursHearExitOfTheOldStateBeforeEnterOfTheNew) {
    Write("anim/c.controller.json", R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [
          {"name": "Idle", "clip": "anim/a.clip.json", "behaviours": [{"type": "Recorder", "label": "Idle"}]},
          {"name": "Attack", "clip": "anim/once.clip.json", "behaviours": [{"type": "Recorder", "label": "Attack"}]}],
        "transitions": [
          {"from": "Idle", "to": "Attack", "duration": 0.25, "conditions": [{"parameter": "Go", "mode": "If"}]},
          {"from": "Attack", "to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    // Behaviours of all states are created at load, in the controller's order, not when their
    // state is first entered.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Idle.created", "Attack.created"}));
    gCalls.clear();
    w.Step(3);
    Anim().SetTrigger("Go");
    w.Step();
    EXPECT_TRUE(Anim().IsInTransition(0));
    // The current state is the fade's target from its first frame, so exit and enter are both
    // heard when the fade starts, not when it ends.
    EXPECT_TRUE(InState("Attack"));
    // 1.67 seconds: enough for the one-second attack and the 0.1-second fade back. Go was
    // consumed, so Idle then stays.
    w.Step(100);
    EXPECT_EQ(Without(gCalls, ".update"),
              (std::vector<std::string>{"Idle.enter", "Idle.exit", "Attack.enter", "Attack.exit", "Idle.enter"}));
    // Updates only ever go to the state between its enter and its exit.
    std::string current;
    // Replays the log, with `current` naming the state entered and not yet exited. An update from
    // the state fading out would come after its exit and be reported as stray.
    for (const std::string& c : gCalls) {
        const std::string state = c.substr(0, c.find('.'));
        if (c.ends_with(".enter")) current = state;
        if (c.ends_with(".exit")) current.clear();
        if (c.ends_with(".update")) {
            EXPECT_EQ(state, current) << "stray " << c;
        }
    }
}

TEST_F(AnimStateMachine, StatePlayedBeforeTheFirstFrameReplacesTheDefault) {
    Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [
          {"name": "Idle", "behaviours": [{"type": "Recorder", "label": "Idle"}]},
          {"name": "Attack", "behaviours": [{"type": "Recorder", "label": "Attack"}]}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", R"({"type": "Starter", "state": "Attack"})"));
    w.Step(2);
    // The default never started, so it has nothing to exit.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Idle.created", "Attack.created", "Attack.enter", "Attack.update",
                                                "Attack.update"}));
}

TEST_F(AnimStateMachine, EveryAnimatorHasItsOwnBehaviours) {
    Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [
          {"name": "Idle", "behaviours": [{"type": "Recorder", "label": "Idle"}]}]}]})");
    const std::string robot = R"({"name": "R", "components": [{"type": "Animator", "controller": "anim/c.controller.json"}]})";
    ASSERT_TRUE(w.Load(R"({"scene": "test", "objects": [)" + robot + ", " + robot + "]}"));
    w.Step();
    // Two creations from one controller file show that instances are not shared. Each animator
    // finishes its enter and update before the next one begins.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Idle.created", "Idle.created", "Idle.enter", "Idle.update",
                                                "Idle.enter", "Idle.update"}));
}

TEST_F(AnimStateMachine, CrossFadeBlendsThePoseAndTimeScaleZeroFreezesIt) {
    // Far from A's (1, 0, 0), so the fade's weight can be read from the position: halfway is (0.5,
    // 2, 0).
    WriteConstClip("anim/b.clip.json", "B", {0, 4, 0});
    Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [
          {"name": "A", "clip": "anim/a.clip.json"}, {"name": "B", "clip": "anim/b.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    w.Step();
    EXPECT_NEAR(glm::distance(BonePosition(), Vec3(1, 0, 0)), 0, 1e-5f);
    Anim().CrossFade("B", 0.5f);
    w.Step(15); // a quarter-second into the half-second fade
    EXPECT_TRUE(Anim().IsInTransition(0));
    // One step moves the bone about 0.14 here (1/30 of the distance of 4.12 between the clips), so
    // the tolerance still catches a fade that is a single step off.
    EXPECT_NEAR(glm::distance(BonePosition(), Vec3(0.5f, 2, 0)), 0, 0.05f);
    w.world.clock().timeScale = 0;
    // Thirty steps would finish the fade twice over if time ran; the remaining half needs 15.
    w.Step(30);
    EXPECT_TRUE(Anim().IsInTransition(0));
    EXPECT_NEAR(glm::distance(BonePosition(), Vec3(0.5f, 2, 0)), 0, 0.05f);
    w.world.clock().timeScale = 1;
    w.Step(20);
    EXPECT_FALSE(Anim().IsInTransition(0));
    EXPECT_NEAR(glm::distance(BonePosition(), Vec3(0, 4, 0)), 0, 1e-5f);
}

TEST_F(AnimStateMachine, UnknownNamesWarnOncePerName) {
    Write("anim/c.controller.json", R"({"parameters": [{"name": "Speed", "type": "float"}],
        "layers": [{"name": "Base", "states": [{"name": "A", "clip": "anim/a.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    for (int i = 0; i < 3; ++i) {
        Anim().SetFloat("Sped", 1);
        Anim().SetBool("Speed", true); // the right name with the wrong type
        Anim().Play("Nowhere");
    }
    // "Sped" does not occur inside "Speed", so the two counts cannot mix.
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "Sped"), 1);
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "no bool parameter \"Speed\""), 1);
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "Nowhere"), 1);
    // The mistyped SetBool must leave the float at its default, not store 1.
    EXPECT_FLOAT_EQ(Anim().GetFloat("Speed"), 0);
    // No step has run: the default state is reported before the first frame, and the failed Play
    // did not displace it.
    EXPECT_TRUE(InState("A"));
}
