/*
 * Plays an animator controller on the bones below an object. Each frame Evaluate enters default
 * states, advances the layers and takes their transitions, samples the clips into local poses,
 * sends the clips' events, then applies root motion and IK. Build makes the tables one controller
 * needs and Bind finds its bones; both replace data that evaluation reads, so SetController and
 * Rebind wait while busy_ is above zero. User code can run between most steps, so a caller notes
 * epoch_ first and stops when Alive or Running says its tables or its object are gone.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/anim/AnimIK.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

// A frame that jumps over more passes than this (a tiny clip at a huge speed) counts only the
// last ones; each of them still fires its events and adds its root motion.
constexpr long long kMaxPassesPerFrame = 1000;

// Passed to Callback to choose which hook of a state's behaviours runs.
enum Which { kEnter, kUpdate, kExit };

// Turns NaN and infinity into 0. std::clamp alone would let a NaN through, and it would then
// spread into the weights.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Rounds down rather than toward zero, so -0.25 gives 0.75.
double Frac(double t) { return t - std::floor(t); }

// Normalised state time -> seconds into the clip.
float ClipTime(const AnimationClip& clip, double t) {
    // For a 2 second clip, t = 2.25 gives 0.5 s when it loops and 2 s, its held end, when it does
    // not. A loop at exactly 1.0 is back at its start.
    const double n = clip.loop ? Frac(t) : std::clamp(t, 0.0, 1.0);
    return static_cast<float>(n * clip.length);
}

// One looping child makes the whole blend count as looping, which decides the exit time rule
// EvaluateLayer uses.
bool Loops(const AnimatorController& c, const AnimMotion& m) {
    switch (m.kind) {
    case AnimMotion::Kind::None: return false;
    case AnimMotion::Kind::Clip: return c.clips[static_cast<std::size_t>(m.clip)]->loop;
    default:
        for (const AnimBlendChild& child : m.children)
            if (c.clips[static_cast<std::size_t>(child.clip)]->loop) return true;
        return false;
    }
}

// A Clip motion keeps its clip in the motion itself, not among the children. None is not told
// apart here, so callers rule it out first.
std::size_t MotionClipCount(const AnimMotion& m) {
    return m.kind == AnimMotion::Kind::Clip ? 1 : m.children.size();
}

// Gives an index into the controller's clips; i matters only for blends.
int MotionClip(const AnimMotion& m, std::size_t i) {
    return m.kind == AnimMotion::Kind::Clip ? m.clip : m.children[i].clip;
}

// Bit for bit the same: cheaper than comparing the floats one by one, and a value that is the
// same bits needs no write (a NaN held as it is included).
template <class T>
bool SameBits(const T& a, const T& b) {
    // Different bits can still be equal values, such as +0 and -0, which is why SamplePose also
    // compares with != before it writes.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Both hints are directions in the animated object's own frame; RunIK turns them by its rotation
// before the solve.
const Vec3 kElbowHint = glm::normalize(Vec3(0, -1, -1)); // elbows go back and down
constexpr Vec3 kKneeHint{0, 0, 1};                        // knees go forward

} // namespace

// Each is a transform path below the animator, which Bind looks up.
void AnimatorIKChain::Describe(TypeBuilder<AnimatorIKChain>& t) {
    t.Field("upper", &AnimatorIKChain::upper).Field("middle", &AnimatorIKChain::middle).Field("end", &AnimatorIKChain::end);
}

// A part may stay empty: Bind then leaves its bone null, and RunIK skips the limb or the turn that
// needs it.
void AnimatorRig::Describe(TypeBuilder<AnimatorRig>& t) {
    t.Field("leftHand", &AnimatorRig::leftHand)
        .Field("rightHand", &AnimatorRig::rightHand)
        .Field("leftFoot", &AnimatorRig::leftFoot)
        .Field("rightFoot", &AnimatorRig::rightFoot)
        .Field("spine", &AnimatorRig::spine)
        .Field("head", &AnimatorRig::head);
}

Animator::Animator() = default;

// The system lists animators by raw pointer, so one that still holds a slot must leave the list
// before its memory goes.
Animator::~Animator() {
    if (system_ && systemSlot_ >= 0) system_->Remove(*this);
}

// SetTrigger and ResetTrigger also take a NameId; the casts pick the overloads that take text.
void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("speed", &Animator::speed)
        .Field("rig", &Animator::rig)
        .Method("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger))
        .Method("ResetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::ResetTrigger));
}

// ---- lifecycle and building ------------------------------------------------------------------

void Animator::Awake() {
    // Until this is set, OnEnable and OnDisable do nothing and PrepareAhead may still build.
    system_ = &gameObject().world().System<AnimationSystem>();
    // Tables built ahead are kept only if they came from the controller set now; after a change
    // they are built again.
    if (!builtAhead_ || ctrl_ != controller.asset) Build();
    builtAhead_ = false;
}

// Moves the cost of building to before Awake. The behaviours' OnCreated runs inside Build, so it
// can come before this component is awake.
void Animator::PrepareAhead() {
    if (builtAhead_ || system_) return; // awake already: its tables are built
    Build();
    builtAhead_ = true;
}

void Animator::OnEnable() {
    if (system_) system_->Add(*this);
}

// Only leaves the frame's evaluation: nothing here resets layers, parameters or the pose.
void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
}

// Builds again even for the same controller, so parameters go back to their defaults and layers to
// their default states. A null controller leaves no layers.
void Animator::SetController(AnimatorControllerRef ref) {
    if (busy_ > 0) {
        // A behaviour or event handler of this animator is running: its tables must outlive it.
        pendingController_ = std::move(ref);
        // A flag of its own marks the wait, since a null controller is a valid request too. A
        // second call made while busy replaces the first.
        hasPendingController_ = true;
        return;
    }
    controller = std::move(ref);
    Build();
}

// Looks the bones up again after the hierarchy changed, keeping states and parameters. The values
// the bones hold at that moment become their rest pose.
void Animator::Rebind() {
    if (busy_ > 0) {
        pendingRebind_ = true;
        return;
    }
    Bind();
}

// Closes one ++busy_; only the outermost call does the waiting work. A Play from an event handler
// takes busy_ from 1 to 2 and back to 1, so nothing is replaced until Evaluate reaches its own
// EndBusy. Callers must not use the tables after it.
void Animator::EndBusy() {
    if (--busy_ > 0) return;
    if (hasPendingController_) {
        // Cleared first, because the Build below raises busy_ and comes back through here.
        hasPendingController_ = false;
        SetController(std::exchange(pendingController_, {}));
    } else if (pendingRebind_) {
        pendingRebind_ = false;
        Bind();
    }
}

void Animator::Build() {
    // From here on Alive is false for whoever noted the old number, so they stop before reading
    // tables that were replaced.
    ++epoch_;
    // Evaluation reads ctrl_, not controller.asset, so the indices in the tables keep matching the
    // controller they were made from until the next Build.
    ctrl_ = controller.asset;
    warned_.clear();
    behaviours_.clear();
    behaviourStart_.clear();
    params_.clear();
    layers_.clear();
    deltaPosition_ = Vec3(0);
    deltaRotation_ = QuatIdentity();
    // Deltas still waiting refer to clips of the old controller, so they must not be worked out
    // after this.
    deltasPending_ = false;
    // With no controller there are no layers and Evaluate returns at once, but the rig's bones are
    // still looked up.
    if (!ctrl_) {
        Bind();
        return;
    }
    const AnimatorController& c = *ctrl_;
    params_.resize(c.parameters.size());
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        // Filled in whatever the parameter's type; ParamIndex later lets a caller reach only the
        // value that fits it. Triggers share b with the bools.
        params_[i].f = c.parameters[i].defaultFloat;
        params_[i].i = c.parameters[i].defaultInt;
        params_[i].b = c.parameters[i].defaultBool;
    }
    layers_.resize(c.layers.size());
    stateWeightsBase_.assign(static_cast<std::size_t>(c.stateCount), 0);
    stateWeightsStamp_.assign(static_cast<std::size_t>(c.stateCount), 0);
    std::size_t weightCount = 0;
    behaviourStart_.reserve(static_cast<std::size_t>(c.stateCount) + 1);
    behaviours_.reserve(static_cast<std::size_t>(c.behaviourCount));
    for (std::size_t l = 0; l < c.layers.size(); ++l) {
        for (const AnimState& s : c.layers[l].states) {
            // State i owns the behaviours from entry i up to entry i + 1: states with 2, 0 and 1
            // behaviours give 0, 2, 2, 3. Entries are pushed in visiting order but read by
            // s.index, so the controller must number its states layer by layer in this order.
            behaviourStart_.push_back(static_cast<int>(behaviours_.size()));
            stateWeightsBase_[static_cast<std::size_t>(s.index)] = static_cast<std::uint32_t>(weightCount);
            // At least one slot, since BlendWeights writes w[0] for a single clip and for an empty
            // state too. A clip, a blend of three and an empty state start at 0, 1 and 4, five
            // slots in all.
            weightCount += std::max<std::size_t>(1, s.motion.children.size());
            for (const AnimBehaviourSpec& spec : s.behaviours) {
                std::string why;
                auto b = CreateBehaviour(*spec.type, spec.fields, &why);
                // A behaviour that fails to be made is logged and left out. The ranges stay right
                // because they count what was really added, not the specs.
                if (b) behaviours_.push_back(std::move(b));
                else Log::Error(c.file + ": " + s.name + ": " + why);
            }
        }
        Playback& p = layers_[l].current;
        p.state = c.layers[l].defaultState;
        p.time = p.previous = 0;
        // Makes the first Advance also take events that lie exactly at the start time.
        p.fresh = true;
    }
    // One entry past the last state, so that Callback can read an end for it as well.
    behaviourStart_.push_back(static_cast<int>(behaviours_.size()));
    stateWeights_.assign(weightCount, 0.0f);
    events_.clear();
    events_.reserve(32);
    Bind();
    // The default states are entered on the first evaluation, when the whole scene is awake.
    const unsigned epoch = epoch_;
    // Held so that a SetController from OnCreated waits instead of clearing behaviours_ under this
    // loop.
    ++busy_;
    for (auto& b : behaviours_) {
        b->OnCreated(*this);
        if (!Alive(epoch)) break;
    }
    EndBusy();
}

// Fills bones_ in a fixed order: one slot for each of the controller's paths, then the rig's bones
// not yet among them. A curve's path index is therefore also its index in bones_, pose_ and
// accum_.
void Animator::Bind() {
    bones_.clear();
    const std::size_t clipPaths = ctrl_ ? ctrl_->paths.size() : 0;
    bones_.reserve(clipPaths + 12); // the curves' bones and the rig's: one block, not a doubling series
    Transform& root = transform();
    for (std::size_t i = 0; i < clipPaths; ++i) {
        // A shared graph may animate bones this body lacks (a zebra has no arms): those curves do nothing.
        Transform* t = root.Find(ctrl_->paths[i]);
        // A missing bone still takes a slot, as a null, or the indices after it would shift.
        bones_.emplace_back(t ? &t->gameObject() : nullptr);
    }
    static constexpr std::string_view kNames[4] = {"leftHand", "rightHand", "leftFoot", "rightFoot"};
    // The field's name is put together only for the error: a form change binds in play.
    auto rigBone = [&](const std::string& path, std::string_view group, std::string_view part) -> Ref<SceneObject> {
        // An empty path means the part is not used and is no error; a path that is set but not
        // found is logged.
        if (path.empty()) return nullptr;
        Transform* t = root.Find(path);
        if (!t) {
            Log::Error("Animator on \"" + gameObject().Path() + "\": rig." + std::string(group) + std::string(part) +
                       ": no transform \"" + path + "\" below it");
            return nullptr;
        }
        // IK bones are reset to their animated (or rest) pose every frame, so the solve never
        // builds on the last frame's result.
        Ref<SceneObject> ref(&t->gameObject());
        // A bone a clip already animates keeps its one slot. A second slot would hold only the
        // rest pose and, written later by SamplePose, undo the animation.
        if (std::find(bones_.begin(), bones_.end(), ref) == bones_.end()) bones_.push_back(ref);
        return ref;
    };
    const AnimatorIKChain* chains[4] = {&rig.leftHand, &rig.rightHand, &rig.leftFoot, &rig.rightFoot};
    for (int g = 0; g < 4; ++g) {
        chains_[g].upper = rigBone(chains[g]->upper, kNames[g], ".upper");
        chains_[g].middle = rigBone(chains[g]->middle, kNames[g], ".middle");
        chains_[g].end = rigBone(chains[g]->end, kNames[g], ".end");
    }
    spine_ = rigBone(rig.spine, "spine", "");
    head_ = rigBone(rig.head, "head", "");

    // The rest pose is read from the transforms as they stand now; SamplePose starts from it each
    // frame.
    bindPose_.resize(bones_.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        if (SceneObject* o = bones_[i].Get()) {
            const Transform& t = o->transform();
            bindPose_[i] = {t.localPosition(), t.localRotation(), t.localScale()};
        }
    }
    pose_ = bindPose_;
    // Sized for the clips' paths only: bones that only the rig names come after them and have no
    // curves to sum.
    accum_.assign(clipPaths, Accum{});
    touched_.assign(clipPaths, 0);
    touchedCount_ = 0;
    boneTransforms_.assign(bones_.size(), nullptr);
    // No hierarchy root compares equal to null, so the next RefreshBoneTransforms has to fill the
    // pointers again.
    boneRoot_ = nullptr;
    cursorBase_.clear();
    std::size_t channels = 0;
    if (ctrl_)
        for (const auto& clip : ctrl_->clips) {
            // Each curve has three cursors, for position, rotation and scale: clips with 4 and 2
            // curves start at 0 and 12, 18 in all. A null clip takes none but still gets an entry,
            // so that slots match clip indices.
            cursorBase_.push_back(static_cast<std::uint32_t>(channels));
            channels += 3 * (clip ? clip->curves.size() : 0);
        }
    cursors_.assign(channels, 0);
}

// To be asked after a call into user code and before layers_ or ctrl_ is touched again: the tables
// may have been rebuilt, or the component or its object destroyed.
bool Animator::Alive(unsigned epoch) const { return epoch == epoch_ && !IsDestroyed() && !gameObject().IsDestroyed(); }

// Stricter than Alive: it also wants a slot in the system, so the rest of a frame is dropped once
// the animator no longer has one.
bool Animator::Running(unsigned epoch) const { return Alive(epoch) && systemSlot_ >= 0; }

// Does no range check. The layer and state must already have been checked or come from the
// controller's own tables.
const AnimState& Animator::StateOf(int layer, int state) const {
    return ctrl_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
}

// ---- parameters ------------------------------------------------------------------------------

void Animator::Warn(NameId name, std::string_view what) const {
    // Keyed by the name alone: a name warned about as a float stays silent when asked for as a
    // bool, until the next Build clears the list.
    if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
    warned_.push_back(name);
    Log::Warning("Animator on \"" + gameObject().Path() + "\": " +
                 (ctrl_ ? std::string(what) + " \"" + std::string(NameOf(name)) + "\" in " + ctrl_->file
                        : "no controller (asked for \"" + std::string(NameOf(name)) + "\")"));
}

// Returns -1 when there is no controller, no such name, or a parameter of another type. Setters
// then do nothing and getters give 0 or false.
int Animator::ParamIndex(NameId name, AnimParamType type) const {
    const int i = ctrl_ ? ctrl_->Parameter(name) : -1;
    if (i >= 0 && ctrl_->parameters[static_cast<std::size_t>(i)].type == type) return i;
    static constexpr std::string_view kWhat[] = {"no float parameter", "no int parameter", "no bool parameter",
                                                 "no trigger"};
    // kWhat is indexed by the enum's value, so its texts must keep the order of AnimParamType.
    Warn(name, kWhat[static_cast<int>(type)]);
    return -1;
}

void Animator::SetFloat(NameId name, float value) {
    const int i = ParamIndex(name, AnimParamType::Float);
    if (i < 0) return;
    params_[static_cast<std::size_t>(i)].f = value;
    // A direct write also stops any damped movement, so the next damped call starts from rest.
    params_[static_cast<std::size_t>(i)].velocity = 0;
    // Makes the blend weights that StateWeights has cached out of date.
    ++floatWrites_;
}

// Moves the value toward the target by one step, so it is meant to be called each frame. The speed
// reached is kept in the parameter between calls, which lets the target change without a jerk.
void Animator::SetFloat(NameId name, float value, float dampTime, float deltaTime) {
    const int i = ParamIndex(name, AnimParamType::Float);
    if (i < 0) return;
    ParamValue& p = params_[static_cast<std::size_t>(i)];
    ++floatWrites_;
    // Written as a negated test so that a NaN also lands here, with zero and negative times: the
    // value jumps to its target.
    if (!(dampTime > 0)) {
        p.f = value;
        p.velocity = 0;
        return;
    }
    // No time has passed, so value and velocity stay as they are.
    if (!(deltaTime > 0)) return;
    // The exact step of x'' = -2w x' - w^2 (x - value): no overshoot from rest, and the same
    // path at any frame rate.
    const float w = 2.0f / dampTime;
    // From 0 at rest toward 1 with dampTime and deltaTime both 0.1: w is 20, offset -1, drive -2
    // and decay about 0.135, so the value becomes 1 - 3 * 0.135, about 0.59, with a velocity of
    // about 5.4.
    const float offset = p.f - value;
    const float drive = (p.velocity + w * offset) * deltaTime;
    const float decay = std::exp(-w * deltaTime);
    p.f = value + (offset + drive) * decay;
    p.velocity = (p.velocity - w * drive) * decay;
}

// Gives the value as damped so far, not the target it is moving to.
float Animator::GetFloat(NameId name) const {
    const int i = ParamIndex(name, AnimParamType::Float);
    return i < 0 ? 0.0f : params_[static_cast<std::size_t>(i)].f;
}

// Leaves floatWrites_ alone, as do the int and trigger setters: blend weights depend on float
// parameters only.
void Animator::SetBool(NameId name, bool value) {
    const int i = ParamIndex(name, AnimParamType::Bool);
    if (i >= 0) params_[static_cast<std::size_t>(i)].b = value;
}

bool Animator::GetBool(NameId name) const {
    const int i = ParamIndex(name, AnimParamType::Bool);
    return i >= 0 && params_[static_cast<std::size_t>(i)].b;
}

void Animator::SetInteger(NameId name, int value) {
    const int i = ParamIndex(name, AnimParamType::Int);
    if (i >= 0) params_[static_cast<std::size_t>(i)].i = value;
}

int Animator::GetInteger(NameId name) const {
    const int i = ParamIndex(name, AnimParamType::Int);
    return i < 0 ? 0 : params_[static_cast<std::size_t>(i)].i;
}

// Stays set until a transition that names it is taken or ResetTrigger clears it. Set during a fade
// it waits, since that layer looks at no transitions until the fade ends.
void Animator::SetTrigger(NameId name) {
    const int i = ParamIndex(name, AnimParamType::Trigger);
    if (i >= 0) params_[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(NameId name) {
    const int i = ParamIndex(name, AnimParamType::Trigger);
    if (i >= 0) params_[static_cast<std::size_t>(i)].b = false;
}

// ---- states ----------------------------------------------------------------------------------

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

// normalizedTime is not wrapped: 2.25 means a quarter into the third pass. The length is the one
// last worked out by EnterState or Advance, so it does not yet follow a parameter set since.
AnimatorStateInfo Animator::Info(int layer, const Playback& p) const {
    const AnimState& s = StateOf(layer, p.state);
    AnimatorStateInfo info;
    info.name = s.id;
    info.normalizedTime = static_cast<float>(p.time);
    info.length = p.length;
    info.loop = Loops(*ctrl_, s.motion);
    return info;
}

// During a fade this is the state being faded into, as EnterState makes the new state current at
// once. A layer out of range gives a default info.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return Info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].inTransition;
}

void Animator::Callback(int layer, const Playback& p, int which) {
    const AnimState& s = StateOf(layer, p.state);
    const int begin = behaviourStart_[static_cast<std::size_t>(s.index)];
    const int end = behaviourStart_[static_cast<std::size_t>(s.index) + 1];
    if (begin == end) return;
    // Copied once before the loop, so the state's behaviours all get the same numbers even if one
    // of them plays another state and changes p.
    const AnimatorStateInfo info = Info(layer, p);
    const unsigned epoch = epoch_;
    // Keeps behaviours_ in place while one of its own elements is running.
    ++busy_;
    for (int i = begin; i < end; ++i) {
        StateMachineBehaviour& b = *behaviours_[static_cast<std::size_t>(i)];
        if (which == kEnter) b.OnStateEnter(*this, info, layer);
        else if (which == kUpdate) b.OnStateUpdate(*this, info, layer);
        else b.OnStateExit(*this, info, layer);
        // Playing another state does not change the epoch, so the remaining behaviours of this
        // state are still called.
        if (!Alive(epoch)) break;
    }
    EndBusy();
}

// Ends the current state and starts another, with a fade if duration is above 0. Callers hold
// busy_, so a controller set by a behaviour waits and the reference L stays valid across the
// callbacks.
void Animator::EnterState(int layer, int state, double normalizedTime, float duration) {
    LayerRun& L = layers_[static_cast<std::size_t>(layer)];
    const unsigned epoch = epoch_;
    // Tells a nested change from this one: if this call counts 5 and an exit handler calls Play,
    // that call counts 6, and this one then gives up so the handler's state stands.
    const unsigned changes = ++L.changes;
    // Each state hears one exit for its one enter: a state faded out of already had its exit,
    // and a default state played over before the first frame never had its enter.
    if (L.entered) Callback(layer, L.current, kExit);
    if (!Alive(epoch) || L.changes != changes) return; // a behaviour moved the layer on itself
    // A fade starts only with a positive duration, so EvaluateLayer and SamplePose can divide by
    // fadeDuration.
    if (duration > 0) {
        // Copied whole, so the old state keeps playing from its own time while it fades out.
        L.source = L.current;
        L.inTransition = true;
        L.fadeElapsed = 0;
        L.fadeDuration = duration;
    } else {
        L.inTransition = false;
    }
    Playback& p = L.current;
    p.state = state;
    // Negative and non-finite start times become 0. Times above 1 are kept: 1.5 starts a loop in
    // the middle of its second pass.
    p.time = p.previous = std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0) : 0.0;
    p.fresh = true;
    p.freshWindow = false;
    const AnimState& s = StateOf(layer, state);
    // Worked out already here, because OnStateEnter below is given the length before any Advance
    // has run.
    p.length = MotionLength(s.motion, StateWeights(s));
    // Set before the callback, so that if the enter handler plays another state, this one still
    // gets its exit.
    L.entered = true;
    Callback(layer, L.current, kEnter);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) { Play(InternName(state), layer, normalizedTime); }

// Cuts to the state without a fade and starts it again even if it is already current. A state that
// is not found only warns.
void Animator::Play(NameId state, int layer, float normalizedTime) {
    const int s = ctrl_ ? ctrl_->State(layer, state) : -1;
    if (s < 0) return Warn(state, "layer " + std::to_string(layer) + " has no state");
    ++busy_;
    EnterState(layer, s, normalizedTime, 0);
    EndBusy();
}

void Animator::CrossFade(std::string_view state, float duration, int layer) { CrossFade(InternName(state), duration, layer); }

// The fade runs in the animator's own step, frame time multiplied by speed: 0.5 at speed 2 is over
// after 0.25 seconds of frame time.
void Animator::CrossFade(NameId state, float duration, int layer) {
    const int s = ctrl_ ? ctrl_->State(layer, state) : -1;
    if (s < 0) return Warn(state, "layer " + std::to_string(layer) + " has no state");
    ++busy_;
    // A fade under way is cut: its source already exited, and the state faded into becomes the source.
    layers_[static_cast<std::size_t>(layer)].inTransition = false;
    // A negative or non-finite duration becomes 0, an immediate cut.
    EnterState(layer, s, 0, std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f);
    EndBusy();
}

// ---- evaluation ------------------------------------------------------------------------------

float Animator::StateSpeed(const AnimState& s) const {
    // The parameter scales the state's own speed: 1.5 with the parameter at 2 gives 3. It is read
    // at each Advance, so a change acts from the next step.
    float v = s.speed;
    if (s.speedParameter >= 0) v *= params_[static_cast<std::size_t>(s.speedParameter)].f;
    // Playing backwards is not supported: a negative multiplier holds the state still.
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

// Writes one weight for each child, adding up to 1, into the state's slots. Blends must have at
// least one child.
void Animator::BlendWeights(const AnimMotion& m, float* w) const {
    const std::size_t n = m.children.size();
    if (m.kind == AnimMotion::Kind::Blend1D) {
        const float x = Finite(params_[static_cast<std::size_t>(m.parameterX)].f);
        for (std::size_t i = 0; i < n; ++i) w[i] = 0;
        // Children must be sorted by threshold. Outside their range the end child takes the full
        // weight; nothing is extrapolated.
        if (x <= m.children.front().threshold) {
            w[0] = 1;
            return;
        }
        if (x >= m.children.back().threshold) {
            w[n - 1] = 1;
            return;
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const float a = m.children[i].threshold, b = m.children[i + 1].threshold;
            if (x >= a && x <= b) {
                // With thresholds 0, 2 and 6 and x = 3, f is (3 - 2) / (6 - 2) = 0.25, so the
                // weights are 0, 0.75 and 0.25. Equal neighbours cause no division by zero: the
                // pair before them or the end tests catch that x first.
                const float f = (x - a) / (b - a);
                w[i] = 1 - f;
                w[i + 1] = f;
                return;
            }
        }
    } else if (m.kind == AnimMotion::Kind::Blend2D) {
        // Gradient bands: each child weighs by how far the point lies toward it against every
        // other child, so the weights are 1 on a child and fall off linearly between them.
        const Vec2 p(Finite(params_[static_cast<std::size_t>(m.parameterX)].f),
                     Finite(params_[static_cast<std::size_t>(m.parameterY)].f));
        float sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 pi = m.children[i].position;
            float wi = 1;
            for (std::size_t j = 0; j < n && wi > 0; ++j) {
                if (j == i) continue;
                const Vec2 e = m.children[j].position - pi;
                // With children at (0,0), (1,0) and (0,1) and the point at (0.25,0), the first
                // gets min(0.75, 1) = 0.75, the second min(0.25, 0.625) = 0.25, and the third 0.
                wi = std::min(wi, 1.0f - glm::dot(p - pi, e) / glm::dot(e, e));
            }
            w[i] = std::max(wi, 0.0f);
            sum += w[i];
        }
        // Guards the division. Without a usable sum the nearest child takes all the weight, the
        // first listed on a tie.
        if (sum > 1e-6f) {
            for (std::size_t i = 0; i < n; ++i) w[i] /= sum;
        } else {
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < n; ++i)
                if (glm::length(m.children[i].position - p) < glm::length(m.children[nearest].position - p)) nearest = i;
            for (std::size_t i = 0; i < n; ++i) w[i] = i == nearest ? 1.0f : 0.0f;
        }
    } else {
        // A single clip and an empty state use only their first slot, so readers can treat w the
        // same way for each kind.
        w[0] = 1;
    }
}

// Keeps each state's weights until a float parameter is written, so asking again while advancing
// and sampling costs only a comparison. The pointer leads into stateWeights_ and is good until the
// next Build.
const float* Animator::StateWeights(const AnimState& s) {
    const auto index = static_cast<std::size_t>(s.index);
    float* w = stateWeights_.data() + stateWeightsBase_[index];
    if (stateWeightsStamp_[index] != floatWrites_) {
        BlendWeights(s.motion, w);
        stateWeightsStamp_[index] = floatWrites_;
    }
    return w;
}

float Animator::MotionLength(const AnimMotion& m, const float* w) const {
    switch (m.kind) {
    case AnimMotion::Kind::None: return 1; // an empty state counts time in seconds
    case AnimMotion::Kind::Clip: return ctrl_->clips[static_cast<std::size_t>(m.clip)]->length;
    default: {
        // Children keep in step: one pass of the blend lasts the weighted length.
        float len = 0;
        // A 1 s walk at 0.75 and a 0.6 s run at 0.25 give a pass of 0.75 + 0.15 = 0.9 s.
        for (std::size_t i = 0; i < m.children.size(); ++i)
            len += w[i] * ctrl_->clips[static_cast<std::size_t>(m.children[i].clip)]->length;
        // Advance divides by this length, so a blend must not give 0.
        return std::max(len, 1e-3f);
    }
    }
}

void Animator::CollectEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
    // Events are only gathered here, as pointers into the clip. Evaluate sends them after the pose
    // is written and holds the controller until then.
    if (clip.events.empty() || to < from) return;
    const double len = clip.length;
    // The window leaves out its start and takes in its end, so an event on the border of two
    // frames fires once. Only the first window after a state starts includes its start, or an
    // event at time 0 would be lost.
    auto inWindow = [&](double n) { return (n > from || (includeFrom && n >= from)) && n <= to; };
    if (!clip.loop) {
        // A clip that does not loop passes each event once and then holds its end.
        for (const AnimEvent& e : clip.events)
            if (inWindow(e.time / len)) events_.push_back({&e});
        return;
    }
    // Each pass the window touches is tried. From 0.9 to 1.1 those are 0 and 1: an event at 0.95
    // of the clip is found in pass 0, and one at 0.05 in pass 1, as 1.05.
    long long first = static_cast<long long>(std::floor(from));
    const long long last = static_cast<long long>(std::floor(to));
    first = std::max(first, last - kMaxPassesPerFrame);
    for (long long k = first; k <= last; ++k)
        for (const AnimEvent& e : clip.events)
            if (inWindow(static_cast<double>(k) + e.time / len)) events_.push_back({&e});
}

RootDelta Animator::ClipRootMotion(const AnimationClip& clip, double from, double to) const {
    // A window that does not go forward gives no movement.
    if (clip.root.empty() || to <= from) return {};
    const float len = clip.length;
    // Both ends are clamped, so once the clip is past its end the window is empty and the object
    // stops.
    if (!clip.loop)
        return clip.RootMotion(static_cast<float>(std::clamp(from, 0.0, 1.0) * len),
                               static_cast<float>(std::clamp(to, 0.0, 1.0) * len));
    const double a = std::floor(from), b = std::floor(to);
    if (a == b) return clip.RootMotion(static_cast<float>(Frac(from) * len), static_cast<float>(Frac(to) * len));
    // Wrapped: the rest of this pass, whole passes, then the start of the last.
    RootDelta d = clip.RootMotion(static_cast<float>(Frac(from) * len), len);
    const RootDelta whole = clip.RootMotion(0, len);
    // From 0.75 to 3.25 there are 3 - 0 - 1 = 2 whole passes, between the last quarter of the
    // first and the first quarter of the last.
    const long long passes = std::min(static_cast<long long>(b - a) - 1, kMaxPassesPerFrame);
    for (long long i = 0; i < passes; ++i) d = Compose(d, whole);
    return Compose(d, clip.RootMotion(0, static_cast<float>(Frac(to) * len)));
}

// Moves one playback on by dt and gathers what lies in the time it covered: events and, if
// collectRoot is set, root motion. weight is the state's share in a fade.
void Animator::Advance(int layer, Playback& p, float dt, bool collectRoot, float weight) {
    const AnimState& s = StateOf(layer, p.state);
    const float* w = StateWeights(s);
    p.length = MotionLength(s.motion, w);
    const double from = p.time;
    // A step of 0.1 s at speed 1 through a 2 s motion adds 0.05. The sum is kept in double because
    // it is never wrapped, and small steps would be lost to a growing float.
    const double to = from + static_cast<double>(dt) * StateSpeed(s) / p.length;
    p.previous = from;
    p.time = to;
    // Turns the fresh mark into one that holds for this window only; the exit time tests in
    // EvaluateLayer read it afterwards.
    p.freshWindow = p.fresh;
    p.fresh = false;
    // An empty state has no clips to gather from, but its time has moved on, so exit times still
    // work for it.
    if (s.motion.kind == AnimMotion::Kind::None) return;

    // Events come from the heaviest clip only: a walk/run blend steps once, not twice.
    const std::size_t n = MotionClipCount(s.motion);
    // On equal weights the first listed clip wins.
    std::size_t loudest = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (w[i] > w[loudest]) loudest = i;
    for (std::size_t i = 0; i < n; ++i) {
        const AnimationClip& clip = *ctrl_->clips[static_cast<std::size_t>(MotionClip(s.motion, i))];
        // Unlike events, root motion is taken from each clip that has weight, in proportion to it.
        if (collectRoot && weight * w[i] > 0) AddRootWindow(clip, from, to, weight * w[i]);
        if (i == loudest && weight > 0) CollectEvents(clip, from, to, p.freshWindow);
    }
}

// The conditions must all hold. With none the answer is true, so a transition can depend on its
// exit time alone.
bool Animator::ConditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        const ParamValue& v = params_[static_cast<std::size_t>(c.parameter)];
        // Greater and Less read the int or the float value according to the parameter's type.
        const bool isInt = ctrl_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimParamType::Int;
        bool ok = false;
        switch (c.mode) {
        case AnimConditionMode::If: ok = v.b; break;
        case AnimConditionMode::IfNot: ok = !v.b; break;
        case AnimConditionMode::Greater: ok = isInt ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold; break;
        case AnimConditionMode::Less: ok = isInt ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold; break;
        // Equality is tested on ints only, with a threshold of its own, so nothing is rounded
        // through a float.
        case AnimConditionMode::Equals: ok = v.i == c.intThreshold; break;
        case AnimConditionMode::NotEqual: ok = v.i != c.intThreshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimTransition& t) {
    // Clears only the triggers named by the transition taken. Parameters are shared and lower
    // layers run first, so a trigger used up here is gone for the layers above in the same frame.
    for (const AnimCondition& c : t.conditions)
        if (ctrl_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimParamType::Trigger)
            params_[static_cast<std::size_t>(c.parameter)].b = false;
}

// Advances the layer, looks for a transition if no fade is running, and ends with the update
// callback. Evaluate holds busy_ around it, which keeps L and def valid.
void Animator::EvaluateLayer(int layer, float dt) {
    LayerRun& L = layers_[static_cast<std::size_t>(layer)];
    const AnimLayer& def = ctrl_->layers[static_cast<std::size_t>(layer)];
    const bool base = layer == 0; // root motion comes from the base layer
    const unsigned epoch = epoch_;
    if (L.inTransition) {
        // Events and root motion are weighed by the fade as it stood before this step, while
        // SamplePose uses the time added below.
        const float f = std::clamp(L.fadeElapsed / L.fadeDuration, 0.0f, 1.0f);
        Advance(layer, L.source, dt, base, 1 - f);
        Advance(layer, L.current, dt, base, f);
        L.fadeElapsed += dt;
        // Ending the fade here lets the test below look for the next transition in this same step.
        if (L.fadeElapsed >= L.fadeDuration) L.inTransition = false;
    } else {
        Advance(layer, L.current, dt, base, 1);
    }

    // A running fade is not interrupted by transitions; only Play and CrossFade cut it.
    if (!L.inTransition) {
        const AnimTransition* take = nullptr;
        // These come before the state's own transitions, and the first that fits wins. One leading
        // to the current state is passed over, or it would restart the state for as long as its
        // conditions held. Exit times are not looked at here.
        for (const AnimTransition& t : def.anyState)
            if (t.to != L.current.state && ConditionsHold(t)) {
                take = &t;
                break;
            }
        if (!take) {
            const AnimState& s = def.states[static_cast<std::size_t>(L.current.state)];
            const bool loops = Loops(*ctrl_, s.motion);
            for (const AnimTransition& t : s.transitions) {
                if (!ConditionsHold(t)) continue;
                if (t.hasExitTime) {
                    const Playback& p = L.current;
                    const double e = t.exitTime;
                    bool ready;
                    if (loops && e < 1) {
                        // Looping: ready as the time passes exitTime in any pass.
                        const double k = std::floor(p.time - e);
                        // The last point at or before now where exitTime falls. With 0.8 and a
                        // step from 1.7 to 1.9, k is 1 and at is 1.8, inside the step, so it is
                        // ready. From 1.9 to 2.1 at is still 1.8, now behind the step, so it is
                        // not.
                        const double at = k + e;
                        ready = k >= 0 && (at > p.previous || (p.freshWindow && at >= p.previous));
                    } else if (loops) {
                        // From 1 upward the exit time counts from the state's start and is passed
                        // once: 2.5 is ready only in the step that crosses 2.5.
                        ready = p.time >= e && (p.previous < e || (p.freshWindow && p.previous <= e));
                    } else {
                        // Held at its end, a finished clip stays ready: the condition may come later.
                        ready = p.time >= e;
                    }
                    if (!ready) continue;
                }
                take = &t;
                break;
            }
        }
        if (take) {
            // Done before the callbacks of EnterState, so a trigger that a behaviour sets there is
            // kept for the next transition.
            ConsumeTriggers(*take);
            EnterState(layer, take->to, 0, take->duration);
            if (!Running(epoch)) return;
        }
    }
    // After a transition L.current is the new state, so it gets its first update in the same frame
    // as its enter.
    Callback(layer, L.current, kUpdate);
}

// A state playing one clip at full weight, on a layer of full weight: its samples are the pose,
// written without the sums. The numbers are the blend's at weight 1: the sample times 1 added to
// zero (which turns -0 into +0), divided by a weight of 1, the rotation normalised. False, with
// when the state is not such a one.
bool Animator::PoseFromSoloClip(int layer, const Playback& p) {
    const AnimState& s = StateOf(layer, p.state);
    if (s.motion.kind == AnimMotion::Kind::None) return false;
    const float* w = StateWeights(s);
    const std::size_t n = MotionClipCount(s.motion);
    std::size_t solo = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (w[i] <= 0) continue;
        // Exactly one clip may have weight, and it must be 1; a second clip with weight means the
        // sums are needed.
        if (w[i] != 1 || solo != n) return false;
        solo = i;
    }
    if (solo == n) return false;
    const auto slot = static_cast<std::size_t>(MotionClip(s.motion, solo));
    const AnimationClip& clip = *ctrl_->clips[slot];
    // Poses are written directly here, so a second curve for the same bone would overwrite the
    // first instead of being blended with it; such clips take the longer way.
    if (!ctrl_->distinctPaths[slot]) return false;
    const float t = ClipTime(clip, p.time);
    std::uint32_t scratch[3] = {0, 0, 0};
    std::uint32_t* cursors = ClipCursors(slot, clip);
    const AnimCurve* curves = clip.curves.data();
    const std::size_t curveCount = clip.curves.size();
    const int* bones = ctrl_->curvePaths[slot].data();
    Pose* pose = pose_.data();
    const Vec3 zero(0.0f);
    for (std::size_t c = 0; c < curveCount; ++c) {
        const AnimCurve& curve = curves[c];
        Pose& out = pose[bones[c]];
        std::uint32_t* cursor = cursors ? cursors + 3 * c : scratch;
        if (!curve.position.empty()) out.position = AnimationClip::Sample(curve.position, t, cursor[0]) + zero;
        if (!curve.rotation.empty()) {
            Quat q(0, 0, 0, 0);
            q += AnimationClip::SampleRotation(curve, t, cursor[1]);
            const float len = glm::length(q);
            // A rotation too short to normalise leaves the one already in the pose.
            if (len > 1e-6f) out.rotation = q / len;
        }
        if (!curve.scale.empty()) out.scale = AnimationClip::Sample(curve.scale, t, cursor[2]) + zero;
    }
    return true;
}

// Cursors are only hints, but their slots must exist: a clip that does not match the table
// (never expected) gets none and samples with a scratch cursor.
std::uint32_t* Animator::ClipCursors(std::size_t slot, const AnimationClip& clip) {
    return slot < cursorBase_.size() && cursorBase_[slot] + 3 * clip.curves.size() <= cursors_.size()
               ? cursors_.data() + cursorBase_[slot]
               : nullptr;
}

void Animator::AccumulateState(int layer, const Playback& p, float weight) {
    if (weight <= 0) return;
    const AnimState& s = StateOf(layer, p.state);
    if (s.motion.kind == AnimMotion::Kind::None) return;
    const float* w = StateWeights(s);
    const std::size_t n = MotionClipCount(s.motion);
    for (std::size_t i = 0; i < n; ++i) {
        // The state's share in the fade times the clip's share in the state: 0.4 and 0.75 give
        // 0.3.
        const float cw = weight * w[i];
        if (cw <= 0) continue;
        const auto slot = static_cast<std::size_t>(MotionClip(s.motion, i));
        const AnimationClip& clip = *ctrl_->clips[slot];
        // Clips of a blend are sampled at the same normalised time, each scaled to its own length,
        // which keeps their steps together.
        const float t = ClipTime(clip, p.time);
        const std::vector<int>& paths = ctrl_->curvePaths[slot];
        std::uint32_t scratch[3] = {0, 0, 0};
        std::uint32_t* cursors = ClipCursors(slot, clip);
        // Locals, not members: the samples are calls the compiler would otherwise reload them after.
        const AnimCurve* curves = clip.curves.data();
        const std::size_t curveCount = clip.curves.size();
        const int* bones = paths.data();
        Accum* accum = accum_.data();
        std::uint32_t* touched = touched_.data();
        std::size_t touchedCount = touchedCount_;
        for (std::size_t c = 0; c < curveCount; ++c) {
            const AnimCurve& curve = curves[c];
            const auto bone = static_cast<std::uint32_t>(bones[c]);
            Accum& a = accum[bone];
            // Lists each bone once, so SamplePose visits and clears only the bones this layer
            // wrote.
            if (!a.touched) {
                a.touched = true;
                touched[touchedCount++] = bone;
            }
            std::uint32_t* cursor = cursors ? cursors + 3 * c : scratch;
            if (!curve.position.empty()) {
                a.position += AnimationClip::Sample(curve.position, t, cursor[0]) * cw;
                // Each channel adds up its own weight, since a curve may have a rotation but no
                // position.
                a.wPosition += cw;
            }
            if (!curve.rotation.empty()) {
                Quat q = AnimationClip::SampleRotation(curve, t, cursor[1]);
                // q and -q are the same turn; sum them on one side or they cancel out.
                if (a.wRotation > 0 && glm::dot(q, a.rotation) < 0) q = -q;
                a.rotation += q * cw;
                a.wRotation += cw;
            }
            if (!curve.scale.empty()) {
                a.scale += AnimationClip::Sample(curve.scale, t, cursor[2]) * cw;
                a.wScale += cw;
            }
        }
        touchedCount_ = touchedCount;
    }
}

// Keeps plain Transform pointers for the pose writes, so the bone references are resolved again
// only after the hierarchy changed.
void Animator::RefreshBoneTransforms() {
    const Transform* top = &transform();
    while (top->parent()) top = top->parent();
    const SceneObject& root = top->gameObject();
    // A bone moved out of the hierarchy (still bound until Rebind) can be destroyed without the
    // root hearing of it: then any change in the world counts. Both stamps come from one counter.
    const World& world = gameObject().world();
    auto stamp = [&] { return bonesOutside_ ? world.StructureVersion() : root.TreeStamp(); };
    // The root is compared too: under another root the bones must be looked up again whatever the
    // stamp says.
    if (&root == boneRoot_ && stamp() == boneStamp_) return;
    boneRoot_ = &root;
    bonesOutside_ = false;
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        SceneObject* o = bones_[b].Get();
        boneTransforms_[b] = o ? &o->transform() : nullptr;
        if (o && !bonesOutside_) bonesOutside_ = o->transform().root() != top;
    }
    // Taken after the loop, because bonesOutside_, just worked out, decides which stamp is used.
    boneStamp_ = stamp();
}

void Animator::SamplePose() {
    // Starting from the rest pose each frame brings back bones that the current states do not
    // animate, rather than leaving them where an earlier state put them.
    std::copy(bindPose_.begin(), bindPose_.end(), pose_.begin());
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const LayerRun& L = layers_[l];
        touchedCount_ = 0;
        // Over the layers below, by the layer's weight; where only some of its clips animate a
        // channel, the rest of the weight leaves the pose below showing.
        const float lw = l == 0 ? 1.0f : ctrl_->layers[l].weight;
        // Needs full layer weight and no fade, because it replaces the pose below outright.
        if (!L.inTransition && lw >= 1 && PoseFromSoloClip(static_cast<int>(l), L.current)) continue;
        const float f = L.inTransition ? std::clamp(L.fadeElapsed / L.fadeDuration, 0.0f, 1.0f) : 1.0f;
        AccumulateState(static_cast<int>(l), L.current, f);
        if (L.inTransition) AccumulateState(static_cast<int>(l), L.source, 1 - f);
        for (std::size_t k = 0; k < touchedCount_; ++k) {
            const std::uint32_t b = touched_[k];
            Accum& a = accum_[b];
            Pose& p = pose_[b];
            // Mostly a layer covers a bone fully: then its pose simply replaces the one below.
            if (a.wPosition > 0) {
                const Vec3 v = a.position / a.wPosition;
                // With a layer weight of 0.5 and clips of total weight 0.6 on this channel, f is
                // 0.3: the clips' average is mixed 30 percent over the pose below.
                const float f = lw * a.wPosition;
                p.position = f >= 1 ? v : glm::mix(p.position, v, f);
            }
            if (a.wRotation > 0) {
                // Rotations that nearly cancel out have no usable direction, so the pose below is
                // kept.
                const float len = glm::length(a.rotation);
                const float f = lw * a.wRotation;
                if (len > 1e-6f) p.rotation = f >= 1 ? a.rotation / len : glm::slerp(p.rotation, a.rotation / len, f);
            }
            if (a.wScale > 0) {
                const Vec3 v = a.scale / a.wScale;
                const float f = lw * a.wScale;
                p.scale = f >= 1 ? v : glm::mix(p.scale, v, f);
            }
            // Also clears the touched mark, so the next layer and the next frame start with empty
            // sums.
            a = Accum{};
        }
    }
    RefreshBoneTransforms();
    // Unchanged channels are left alone: every write dirties the subtree's world poses. The
    // tables are read once: the writes are calls the compiler would otherwise reload them after.
    Transform* const* transforms = boneTransforms_.data();
    const Pose* poses = pose_.data();
    const std::size_t count = bones_.size();
    for (std::size_t b = 0; b < count; ++b) {
        Transform* t = transforms[b];
        if (!t) continue;
        const Pose& p = poses[b];
        if (!SameBits(t->localPosition(), p.position) && t->localPosition() != p.position) t->SetLocalPosition(p.position);
        if (!SameBits(t->localRotation(), p.rotation) && t->localRotation() != p.rotation) t->SetLocalRotation(p.rotation);
        if (!SameBits(t->localScale(), p.scale) && t->localScale() != p.scale) t->SetLocalScale(p.scale);
    }
}

void Animator::AddRootWindow(const AnimationClip& clip, double from, double to, float weight) {
    if (rootWindowCount_ == kRootWindows) {
        // More than are kept: sum those so far, in the same order.
        for (std::size_t i = 0; i < rootWindowCount_; ++i) {
            const RootWindow& r = rootWindows_[i];
            const RootDelta d = ClipRootMotion(*r.clip, r.from, r.to);
            rootAccum_.position += d.position * r.weight;
            rootAccum_.yaw += d.yaw * r.weight;
        }
        rootWindowCount_ = 0;
    }
    // Only noted down here: the curves are read when the deltas are worked out, so a frame that
    // does not need them saves that cost.
    rootWindows_[rootWindowCount_++] = {&clip, from, to, weight};
}

// The sums and products the deltas always were, on the windows and rotation of their frame.
void Animator::WorkOutDeltas() const {
    deltasPending_ = false;
    RootDelta local = deltaBase_;
    for (std::size_t i = 0; i < deltaWindowCount_; ++i) {
        const RootWindow& r = deltaWindows_[i];
        const RootDelta d = ClipRootMotion(*r.clip, r.from, r.to);
        local.position += d.position * r.weight;
        local.yaw += d.yaw * r.weight;
    }
    deltaLocal_ = local;
    // The clips move in the object's own frame; this turns the movement by the rotation the object
    // had when the frame was recorded.
    deltaPosition_ = deltaFrame_ * local.position;
    // No turn (the yaw exactly +0, as most frames have): the quaternion AngleAxis gives, without its sincos.
    const Quat turn = std::bit_cast<std::uint32_t>(local.yaw) == 0 ? Quat(1, 0, 0, 0) : AngleAxis(local.yaw, kUp);
    // Turns the yaw about the object's own up into a rotation to apply from the left:
    // deltaRotation_ * deltaFrame_ equals deltaFrame_ * turn, which is how ApplyRootMotion uses
    // it.
    deltaRotation_ = glm::normalize(deltaFrame_ * turn * glm::inverse(deltaFrame_));
}

void Animator::ApplyRootMotion() {
    Transform& t = transform();
    const Quat rotation = t.rotation();
    // This frame's movement, as seen from the rotation the object has now.
    deltaFrame_ = rotation;
    // Copied because the next Evaluate reuses rootAccum_ and rootWindows_, while the deltas may be
    // worked out later.
    deltaBase_ = rootAccum_;
    std::copy(rootWindows_.begin(), rootWindows_.begin() + static_cast<std::ptrdiff_t>(rootWindowCount_),
              deltaWindows_.begin());
    deltaWindowCount_ = rootWindowCount_;
    deltasPending_ = true;
    // The deltas are ready to be worked out even when the object is not moved by them.
    if (!applyRootMotion) return;
    const unsigned epoch = epoch_;
    bool handled = false;
    SceneObject& o = gameObject();
    // Goes by index and asks the size each time, since a handler may add or remove components.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        if (c->IsDestroyed() || !c->enabled() || !c->Type().Has(kCbOnAnimatorMove)) continue;
        // One handler is enough to take over the movement: the object is then not moved below.
        handled = true;
        c->OnAnimatorMove();
        if (!Running(epoch)) return;
    }
    if (handled) return;
    if (deltasPending_) WorkOutDeltas();
    const RootDelta& local = deltaLocal_;
    // A frame without movement writes nothing, so the world poses below the object are not dirtied
    // for no reason.
    if (local.position == Vec3(0) && local.yaw == 0) return;
    t.SetPositionAndRotation(t.position() + deltaPosition_, glm::normalize(deltaRotation_ * rotation));
}

// Most objects have no IK handler: their components are looked through again only after the
// object's stamp moved (a component added, removed, enabled or disabled stamps it).
bool Animator::HasIKHandler() {
    const SceneObject& o = gameObject();
    if (ikKnown_ && ikStamp_ == o.TreeStamp()) return ikHandler_;
    ikHandler_ = std::any_of(o.components().begin(), o.components().end(), [](const auto& c) {
        return !c->IsDestroyed() && c->enabled() && c->Type().Has(kCbOnAnimatorIK);
    });
    ikStamp_ = o.TreeStamp();
    ikKnown_ = true;
    return ikHandler_;
}

void Animator::RunIK() {
    const unsigned epoch = epoch_;
    SceneObject& o = gameObject();
    auto wantsIK = [](const Component& c) { return !c.IsDestroyed() && c.enabled() && c.Type().Has(kCbOnAnimatorIK); };
    if (HasIKHandler())
        for (int l = 0; l < layerCount(); ++l)
            for (std::size_t i = 0; i < o.components().size(); ++i) {
                Component* c = o.components()[i].get();
                // Asked again before each call, because an earlier handler may have disabled or
                // destroyed this component.
                if (!wantsIK(*c)) continue;
                c->OnAnimatorIK(l);
                if (!Running(epoch)) return;
            }
    // The spine carries the shoulders: turn it before the arms reach.
    if (lookWeight_ > 0) {
        if (SceneObject* s = spine_.Get()) TurnToward(s->transform(), lookAt_, lookWeight_ * lookBody_);
        // Comes after the spine, which carries the head. The two weights multiply: 0.8 overall and
        // 0.5 for the head turn it by 0.4.
        if (SceneObject* h = head_.Get()) TurnToward(h->transform(), lookAt_, lookWeight_ * lookHead_);
    }
    Quat facing;
    bool faced = false;
    for (int g = 0; g < 4; ++g) {
        const IKGoal& goal = goals_[g];
        // Goals and weights stay from frame to frame; a limb is let go by setting its weights to
        // 0.
        if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) continue;
        if (!faced) {
            facing = transform().rotation();
            faced = true;
        }
        SceneObject* upper = chains_[g].upper.Get();
        SceneObject* middle = chains_[g].middle.Get();
        SceneObject* end = chains_[g].end.Get();
        // A limb is solved only when its three bones are all bound and still exist.
        if (!upper || !middle || !end) continue;
        // Goals 0 and 1 are the hands, 2 and 3 the feet, the order in which Bind fills chains_;
        // AvatarIKGoal must number them the same way.
        const Vec3 hint = facing * (g < 2 ? kElbowHint : kKneeHint);
        SolveTwoBoneIK(upper->transform(), middle->transform(), end->transform(), goal.position, goal.positionWeight, hint);
        if (goal.rotationWeight > 0) {
            Transform& e = end->transform();
            // Set after the solve, which turns the bones above this one and would carry the
            // rotation away.
            e.SetRotation(glm::normalize(glm::slerp(e.rotation(), goal.rotation, std::min(goal.rotationWeight, 1.0f))));
        }
    }
}

void Animator::SetIKPosition(AvatarIKGoal goal, Vec3 position) { goals_[static_cast<int>(goal)].position = position; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<int>(goal)].positionWeight = std::clamp(Finite(weight), 0.0f, 1.0f);
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quat rotation) {
    // Stored at unit length. A zero or non-finite quaternion is ignored and the earlier goal
    // stays.
    const float len = glm::length(rotation);
    if (len > 1e-6f && std::isfinite(len)) goals_[static_cast<int>(goal)].rotation = rotation / len;
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<int>(goal)].rotationWeight = std::clamp(Finite(weight), 0.0f, 1.0f);
}
void Animator::SetLookAtPosition(Vec3 position) { lookAt_ = position; }
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight) {
    // The three weights stay until set again. RunIK multiplies this one with the body or head
    // weight, so 0 here switches both turns off.
    lookWeight_ = std::clamp(Finite(weight), 0.0f, 1.0f);
    lookBody_ = std::clamp(Finite(bodyWeight), 0.0f, 1.0f);
    lookHead_ = std::clamp(Finite(headWeight), 0.0f, 1.0f);
}

void Animator::Evaluate(float dt) {
    if (!ctrl_) return;
    const std::shared_ptr<const AnimatorController> hold = ctrl_; // event arguments point into its clips
    const unsigned epoch = epoch_;
    // Held for the whole frame: a controller or rebind asked for by a handler is applied by the
    // EndBusy at the end.
    ++busy_;
    events_.clear();
    rootAccum_ = {};
    rootWindowCount_ = 0;
    float step = dt * speed;
    // A negative or non-finite speed holds the animator still.
    if (!std::isfinite(step) || step < 0) step = 0;

    bool alive = true;
    for (int l = 0; l < layerCount() && alive; ++l) {
        LayerRun& L = layers_[static_cast<std::size_t>(l)];
        if (L.entered) continue;
        // Set before the callback, so a Play from the enter handler sends this state its exit. A
        // layer already entered through Play is skipped by the test above.
        L.entered = true;
        Callback(l, L.current, kEnter);
        alive = Running(epoch);
    }
    // Frozen (time scale or speed 0): nothing moves on; the pose still shows a state just played.
    if (step > 0)
        for (int l = 0; l < layerCount() && alive; ++l) {
            EvaluateLayer(l, step);
            alive = Running(epoch);
        }
    // Comes before the events, so their handlers find the bones in this frame's pose.
    if (alive) SamplePose();
    // Events of all layers go out in the order gathered; the rest are dropped once a handler stops
    // the animator.
    for (std::size_t i = 0; i < events_.size() && alive; ++i) {
        const AnimEvent& e = *events_[i].event;
        gameObject().SendMessage(e.message, e.arg.View());
        alive = Running(epoch);
    }
    if (alive) ApplyRootMotion();
    // Runs after the root motion, so that hands and feet reach for their goals from where the
    // object ends up. An OnAnimatorMove handler may have stopped the animator, hence the new test.
    if (alive && Running(epoch)) RunIK();
    // Has to come last: it may rebuild the tables that everything above was reading.
    EndBusy();
}

} // namespace engine
