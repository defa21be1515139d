// Two-bone IK on an arm and the look-at turn, driven from OnAnimatorIK as gameplay does.
#include <string>

#include "AnimFixture.h"

using namespace engine;

namespace {

class Reacher : public Component {
    TRIFORM_COMPONENT(Reacher, Component)
public:
    Vec3 target{0, 0, 0};
    float weight = 1;
    Vec3 look{0, 0, 0};
    float lookWeight = 0;
    float bodyWeight = 0;
    int calls = 0;
    void OnAnimatorIK(int layer) override {
        EXPECT_EQ(layer, 0);
        ++calls;
        Animator& a = *gameObject().GetComponent<Animator>();
        a.SetIKPosition(AvatarIKGoal::RightHand, target);
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a.SetLookAtPosition(look);
        a.SetLookAtWeight(lookWeight, bodyWeight, 1);
    }
};

struct Registered {
    Registered() { TypeRegistry::Register<Reacher>(); }
} registered;

// A right arm held straight out along +x from a shoulder at (0, 1.5, 0): two bones of 0.5.
class AnimIK : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [{"name": "Still"}]}]})");
        ASSERT_TRUE(w.Load(R"({"scene": "test", "objects": [{"name": "Robot", "components": [
            {"type": "Animator", "controller": "anim/c.controller.json", "rig": {
              "rightHand": {"upper": "Chest/Shoulder", "middle": "Chest/Shoulder/Elbow", "end": "Chest/Shoulder/Elbow/Hand"},
              "spine": "Chest", "head": "Chest/Head"}},
            {"type": "Reacher"}],
          "children": [{"name": "Chest", "position": [0, 1.2, 0], "children": [
            {"name": "Head", "position": [0, 0.5, 0]},
            {"name": "Shoulder", "position": [0, 0.3, 0], "children": [
              {"name": "Elbow", "position": [0.5, 0, 0], "children": [{"name": "Hand", "position": [0.5, 0, 0]}]}]}]}]}]})"));
    }
    Reacher& Driver() { return *Robot().GetComponent<Reacher>(); }
    Vec3 At(const char* path) { return w.world.Find(path)->transform().position(); }
};

} // namespace

TEST_F(AnimIK, HandReachesTargetsWithinReach) {
    const Vec3 shoulder(0, 1.5f, 0);
    // Starting straight, the chain has no bend plane of its own: every target exercises that.
    for (const Vec3 target : {Vec3(0.6f, 1.5f, 0.4f), Vec3(0.2f, 1.0f, 0.3f), Vec3(0, 1.5f, 0.3f), Vec3(0.7f, 1.5f, 0),
                              shoulder /* folded flat */}) {
        SCOPED_TRACE(std::to_string(target.x) + ", " + std::to_string(target.y) + ", " + std::to_string(target.z));
        Driver().target = target;
        w.Step();
        EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), target), 1e-3f);
        // Bones keep their lengths.
        EXPECT_NEAR(glm::distance(At("Robot/Chest/Shoulder"), At("Robot/Chest/Shoulder/Elbow")), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(At("Robot/Chest/Shoulder/Elbow"), At("Robot/Chest/Shoulder/Elbow/Hand")), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(At("Robot/Chest/Shoulder"), shoulder), 0, 1e-6f);
        // A straight arm has no bend of its own: the elbow goes back and down, never forward or up.
        if (target == shoulder) continue;
        const Vec3 line = glm::normalize(target - shoulder);
        const Vec3 elbow = At("Robot/Chest/Shoulder/Elbow") - shoulder;
        const Vec3 out = elbow - line * glm::dot(elbow, line);
        EXPECT_LE(out.z, 1e-4f);
        EXPECT_LE(out.y, 1e-4f);
    }
}

TEST_F(AnimIK, ArmStraightensTowardTargetOutOfReach) {
    const Vec3 shoulder(0, 1.5f, 0);
    const Vec3 target(2, 2.5f, 1.5f);
    Driver().target = target;
    w.Step();
    const Vec3 dir = glm::normalize(target - shoulder);
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), shoulder + dir * 1.0f), 1e-3f);
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow"), shoulder + dir * 0.5f), 1e-3f);
}

TEST_F(AnimIK, SolveStartsFromTheAnimatedPoseEveryFrame) {
    const Vec3 rest(1, 1.5f, 0);
    Driver().target = {0.3f, 1.2f, 0.4f};
    Driver().weight = 0.5f;
    w.Step();
    const Vec3 once = At("Robot/Chest/Shoulder/Elbow/Hand");
    EXPECT_LT(glm::distance(once, glm::mix(rest, Driver().target, 0.5f)), 1e-3f);
    w.Step(5);
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), once), 1e-5f);
    Driver().weight = 0;
    w.Step();
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), rest), 1e-5f);
    EXPECT_EQ(Driver().calls, 7);
}

TEST_F(AnimIK, LookAtTurnsHeadAndSpineByTheirWeights) {
    const Vec3 head(0, 1.7f, 0);
    Driver().weight = 0;
    Driver().look = head + Vec3(300, 0, 300); // 45 degrees to the right, far enough that height does not count
    struct Case {
        float weight, body;
        float headYaw, spineYaw;
    };
    for (const Case c : {Case{1, 0, 45, 0}, Case{0.5f, 0, 22.5f, 0}, Case{1, 0.5f, 45, 22.5f}, Case{0, 1, 0, 0}}) {
        SCOPED_TRACE("weight " + std::to_string(c.weight) + " body " + std::to_string(c.body));
        Driver().lookWeight = c.weight;
        Driver().bodyWeight = c.body;
        w.Step();
        const Vec3 hf = w.world.Find("Robot/Chest/Head")->transform().forward();
        const Vec3 sf = w.world.Find("Robot/Chest")->transform().forward();
        EXPECT_NEAR(glm::degrees(std::atan2(hf.x, hf.z)), c.headYaw, 0.5f);
        EXPECT_NEAR(glm::degrees(std::atan2(sf.x, sf.z)), c.spineYaw, 0.5f);
    }
}

// Only enabled handlers take part: a disabled one is neither called nor bends the arm.
TEST_F(AnimIK, DisabledHandlerIsNotCalled) {
    Driver().target = Vec3(0.2f, 1.0f, 0.3f);
    Driver().SetEnabled(false);
    w.Step(3);
    EXPECT_EQ(Driver().calls, 0);
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), Vec3(1, 1.5f, 0)), 1e-5f);
    Driver().SetEnabled(true);
    w.Step(3);
    EXPECT_EQ(Driver().calls, 3);
    EXPECT_LT(glm::distance(At("Robot/Chest/Shoulder/Elbow/Hand"), Driver().target), 1e-3f);
}

// The animator remembers that its object has no IK handler until a component is switched on,
// added or removed: each of those is heard from the next frame.
TEST_F(AnimIK, HandlersSwitchedOnAddedOrRemovedInPlayAreHeard) {
    Driver().SetEnabled(false);
    w.Step(3);
    EXPECT_EQ(Driver().calls, 0);
    Driver().SetEnabled(true);
    w.Step(2);
    EXPECT_EQ(Driver().calls, 2);
    w.world.Destroy(&Driver());
    w.Step(2); // gone at the end of the first
    Reacher* added = Robot().AddComponent<Reacher>();
    ASSERT_TRUE(added);
    w.Step(3);
    EXPECT_EQ(added->calls, 3);
}
