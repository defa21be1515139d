#pragma once
// Plays a controller's state machine on the child transforms of its object: parameters drive
// transitions and blend trees, clips pose the bones, events arrive as messages, the root track
// becomes root motion, and IK goals bend the limbs last. The AnimationSystem evaluates every
// enabled Animator once a frame (see docs/animation.md).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/scene/Reflect.h"

namespace engine {

class AnimationSystem;

enum class AvatarIKGoal { LeftHand, RightHand, LeftFoot, RightFoot };

// Three transforms from the shoulder (or hip) down, as paths below the animator's object.
struct AnimatorIKChain {
    std::string upper;
    std::string middle;
    std::string end;
    static void Describe(TypeBuilder<AnimatorIKChain>& t);
};

// The bones IK works on. Chains left empty are not solved.
struct AnimatorRig {
    AnimatorIKChain leftHand;
    AnimatorIKChain rightHand;
    AnimatorIKChain leftFoot;
    AnimatorIKChain rightFoot;
    std::string spine; // turned by the look-at body weight
    std::string head;  // turned by the look-at head weight
    static void Describe(TypeBuilder<AnimatorRig>& t);
};

class Animator : public Component {
    TRIFORM_COMPONENT(Animator, Component)
public:
    Animator();
    ~Animator() override;

    AnimatorControllerRef controller;
    bool applyRootMotion = false;
    float speed = 1;
    AnimatorRig rig;

    // Replaces the controller and starts its default states (a component added in code woke
    // before it had one).
    void SetController(AnimatorControllerRef ref);
    // Binds the bones again after the hierarchy below the object changed.
    void Rebind();

    // Parameters. Lookup by NameId is a table index; the string forms intern the name first.
    void SetFloat(NameId name, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(InternName(name), value); }
    // Moves toward `value` like a critically damped spring that mostly arrives in `dampTime`.
    void SetFloat(NameId name, float value, float dampTime, float deltaTime);
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
        SetFloat(InternName(name), value, dampTime, deltaTime);
    }
    float GetFloat(NameId name) const;
    float GetFloat(std::string_view name) const { return GetFloat(InternName(name)); }
    void SetBool(NameId name, bool value);
    void SetBool(std::string_view name, bool value) { SetBool(InternName(name), value); }
    bool GetBool(NameId name) const;
    bool GetBool(std::string_view name) const { return GetBool(InternName(name)); }
    void SetInteger(NameId name, int value);
    void SetInteger(std::string_view name, int value) { SetInteger(InternName(name), value); }
    int GetInteger(NameId name) const;
    int GetInteger(std::string_view name) const { return GetInteger(InternName(name)); }
    // Stays set until a transition that tests it is taken (which clears it) or ResetTrigger.
    void SetTrigger(NameId name);
    void SetTrigger(std::string_view name) { SetTrigger(InternName(name)); }
    void ResetTrigger(NameId name);
    void ResetTrigger(std::string_view name) { ResetTrigger(InternName(name)); }

    // From the moment a transition starts, the current state is the one it goes to.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    int layerCount() const;

    // Root motion of the last evaluation, in world space.
    Vec3 deltaPosition() const {
        if (deltasPending_) WorkOutDeltas();
        return deltaPosition_;
    }
    Quat deltaRotation() const {
        if (deltasPending_) WorkOutDeltas();
        return deltaRotation_;
    }

    // Jumps to a state at once (no cross-fade).
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    void Play(NameId state, int layer = 0, float normalizedTime = 0);
    // Fades from the current pose into a state over `duration` seconds.
    void CrossFade(std::string_view state, float duration, int layer = 0);
    void CrossFade(NameId state, float duration, int layer = 0);

    // IK goals, in world space; kept until changed. Solved after OnAnimatorIK every frame.
    void SetIKPosition(AvatarIKGoal goal, Vec3 position);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotation(AvatarIKGoal goal, Quat rotation);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetLookAtPosition(Vec3 position);
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1);

    void Awake() override;
    // Builds the controller's tables and binds the bones now, so the first Awake (a form
    // switched on in play) has nothing left to build.
    void PrepareAhead() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Animator>& t);

private:
    friend class AnimationSystem;

    struct Playback {
        int state = -1;
        double time = 0;          // normalised, whole passes included
        double previous = 0;      // before the last advance
        bool fresh = false;       // not advanced since entering: the next window includes its start
        bool freshWindow = false; // the last advance was the first
        float length = 1;         // seconds of one pass, blend trees weighted
    };
    struct LayerRun {
        Playback current;
        Playback source; // the state faded out of while in transition
        bool inTransition = false;
        float fadeElapsed = 0;
        float fadeDuration = 0;
        unsigned changes = 0; // state changes, to notice one made by a behaviour mid-change
        bool entered = false; // the current state heard its enter (the default's waits for the first frame)
    };
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0; // damped SetFloat
    };
    struct Pose {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    struct Accum {
        Vec3 position{0, 0, 0};
        Quat rotation{0, 0, 0, 0};
        Vec3 scale{0, 0, 0};
        float wPosition = 0, wRotation = 0, wScale = 0;
        bool touched = false; // listed in touched_ for the layer being sampled
    };
    struct IKGoal {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    struct BoundChain {
        Ref<SceneObject> upper, middle, end;
    };
    struct PendingEvent {
        const AnimEvent* event;
    };
    // A clip's root track from one normalised time to another, weighted: summed when read.
    struct RootWindow {
        const AnimationClip* clip = nullptr;
        double from = 0, to = 0;
        float weight = 0;
    };
    static constexpr std::size_t kRootWindows = 8;

    void Build();
    void Bind();
    void EndBusy();
    void Evaluate(float dt);
    void EvaluateLayer(int layer, float dt);
    bool Alive(unsigned epoch) const;   // same controller, not destroyed
    bool Running(unsigned epoch) const; // and still evaluated (enabled, on an active object)
    void Advance(int layer, Playback& p, float dt, bool collectRoot, float weight);
    void EnterState(int layer, int state, double normalizedTime, float duration);
    void Callback(int layer, const Playback& p, int which);
    bool ConditionsHold(const AnimTransition& t) const;
    void ConsumeTriggers(const AnimTransition& t);
    void BlendWeights(const AnimMotion& m, float* weights) const;
    const float* StateWeights(const AnimState& s); // BlendWeights, kept until a float parameter is set
    float MotionLength(const AnimMotion& m, const float* weights) const;
    float StateSpeed(const AnimState& s) const;
    AnimatorStateInfo Info(int layer, const Playback& p) const;
    void CollectEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
    RootDelta ClipRootMotion(const AnimationClip& clip, double from, double to) const;
    void SamplePose();
    void RefreshBoneTransforms();
    void AccumulateState(int layer, const Playback& p, float weight);
    bool PoseFromSoloClip(int layer, const Playback& p);
    std::uint32_t* ClipCursors(std::size_t slot, const AnimationClip& clip);
    void AddRootWindow(const AnimationClip& clip, double from, double to, float weight);
    void ApplyRootMotion();
    void WorkOutDeltas() const;
    bool HasIKHandler();
    void RunIK();
    int ParamIndex(NameId name, AnimParamType type) const;
    void Warn(NameId name, std::string_view what) const;
    const AnimState& StateOf(int layer, int state) const;

    AnimationSystem* system_ = nullptr;
    int systemSlot_ = -1;
    unsigned epoch_ = 0; // bumped whenever the controller is replaced
    int busy_ = 0;       // evaluating or inside a behaviour: rebuilding waits until it is over
    bool pendingRebind_ = false;
    bool hasPendingController_ = false;
    AnimatorControllerRef pendingController_;
    std::shared_ptr<const AnimatorController> ctrl_; // the one the runtime tables below are for
    bool builtAhead_ = false; // by PrepareAhead, before the first Awake

    std::vector<ParamValue> params_;
    std::vector<LayerRun> layers_;
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
    std::vector<int> behaviourStart_; // by state index; behaviours of state s are [start[s], start[s+1])

    std::vector<Ref<SceneObject>> bones_; // by controller path index, then rig-only bones
    std::vector<Pose> bindPose_;
    std::vector<Pose> pose_;
    // Between samples every entry is zero; a layer lists the bones it touches, so blending and
    // clearing skip the bones its clips do not animate.
    std::vector<Accum> accum_;
    std::vector<std::uint32_t> touched_;
    std::size_t touchedCount_ = 0;
    // The bones' transforms, looked up again only when the hierarchy the animator is in changed
    // (its root's stamp moves whenever an object in it is destroyed or reparented).
    std::vector<Transform*> boneTransforms_;
    const SceneObject* boneRoot_ = nullptr;
    std::uint64_t boneStamp_ = 0;
    bool bonesOutside_ = false; // a bound bone lives in another hierarchy now
    // The key each curve channel was last sampled at: three a curve (position, rotation, scale),
    // the clip slots' curves one after another from cursorBase_[slot].
    std::vector<std::uint32_t> cursors_, cursorBase_;
    // Each state's blend weights (from stateWeightsBase_[state index]) and the count of float
    // parameter writes they were worked out at: a frame's advance and sample share them.
    std::vector<float> stateWeights_;
    std::vector<std::uint32_t> stateWeightsBase_;
    std::vector<std::uint64_t> stateWeightsStamp_;
    std::uint64_t floatWrites_ = 1;
    std::vector<PendingEvent> events_;
    // This frame's root movement: the windows summed so far, and those still to sum.
    RootDelta rootAccum_;
    std::array<RootWindow, kRootWindows> rootWindows_{};
    std::size_t rootWindowCount_ = 0;

    // The last evaluation's root movement, worked out when first read: most animators move no
    // root by it, and nothing asks them.
    mutable Vec3 deltaPosition_{0, 0, 0};
    mutable Quat deltaRotation_{1, 0, 0, 0};
    mutable RootDelta deltaLocal_;
    mutable bool deltasPending_ = false;
    RootDelta deltaBase_;
    std::array<RootWindow, kRootWindows> deltaWindows_{};
    std::size_t deltaWindowCount_ = 0;
    Quat deltaFrame_{1, 0, 0, 0}; // the object's rotation the movement is seen from

    // Whether a component of the object handles OnAnimatorIK, as of the object's stamp.
    std::uint64_t ikStamp_ = 0;
    bool ikKnown_ = false, ikHandler_ = false;

    IKGoal goals_[4];
    BoundChain chains_[4];
    Ref<SceneObject> spine_, head_;
    Vec3 lookAt_{0, 0, 0};
    float lookWeight_ = 0, lookBody_ = 0, lookHead_ = 1;

    mutable std::vector<NameId> warned_; // names already reported as missing
};

} // namespace engine
