// The sampled pose against a plain reference: every clip's curves accumulated for every bone the
// controller knows, blended over the rest pose, layer over layer, with no list of touched bones,
// no cached transforms and no key cursors. The Animator's pose must be the same numbers, not
// close ones, over a clip, a blend tree, a cross-fade out of the blend and a weighted layer.
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AnimFixture.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 64; // binary fractions: the reference's clip times are exact

struct Contribution {
    const AnimationClip* clip;
    float time; // seconds into the clip
    float weight;
};

struct Accum {
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 0};
    Vec3 scale{0, 0, 0};
    float wPosition = 0, wRotation = 0, wScale = 0;
};

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// One layer's contributions over `pose` (the layers below, the rest pose for the base).
void ReferenceLayer(std::map<std::string, Pose>& pose, const std::vector<Contribution>& layer, float layerWeight) {
    std::map<std::string, Accum> accum;
    for (const Contribution& c : layer) {
        if (c.weight <= 0) continue;
        for (const AnimCurve& curve : c.clip->curves) {
            Accum& a = accum[curve.path];
            if (!curve.position.empty()) {
                a.position += AnimationClip::Sample(curve.position, c.time) * c.weight;
                a.wPosition += c.weight;
            }
            if (!curve.rotation.empty()) {
                Quat q = AnimationClip::SampleRotation(curve, c.time);
                if (a.wRotation > 0 && glm::dot(q, a.rotation) < 0) q = -q;
                a.rotation += q * c.weight;
                a.wRotation += c.weight;
            }
            if (!curve.scale.empty()) {
                a.scale += AnimationClip::Sample(curve.scale, c.time) * c.weight;
                a.wScale += c.weight;
            }
        }
    }
    for (auto& [path, p] : pose) {
        const auto it = accum.find(path);
        if (it == accum.end()) continue;
        const Accum& a = it->second;
        if (a.wPosition > 0) {
            const Vec3 v = a.position / a.wPosition;
            const float f = layerWeight * a.wPosition;
            p.position = f >= 1 ? v : glm::mix(p.position, v, f);
        }
        if (a.wRotation > 0) {
            const float len = glm::length(a.rotation);
            const float f = layerWeight * a.wRotation;
            if (len > 1e-6f) p.rotation = f >= 1 ? a.rotation / len : glm::slerp(p.rotation, a.rotation / len, f);
        }
        if (a.wScale > 0) {
            const Vec3 v = a.scale / a.wScale;
            const float f = layerWeight * a.wScale;
            p.scale = f >= 1 ? v : glm::mix(p.scale, v, f);
        }
    }
}

// The same numbers down to the sign of a zero: == calls -0 and +0 equal.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class AnimPoseReference : public AnimFixture {
protected:
    const AnimationClip& Clip(const char* path) {
        std::string why;
        clips_.push_back(AnimAssets::Clip(path, &why));
        EXPECT_TRUE(clips_.back()) << why;
        return *clips_.back();
    }

    // The bones' local poses against the reference built from `base` and `upper` (weight 0.5).
    void ExpectPose(const std::vector<Contribution>& base, const std::vector<Contribution>& upper, int frame) {
        std::map<std::string, Pose> pose = rest_;
        ReferenceLayer(pose, base, 1);
        ReferenceLayer(pose, upper, 0.5f);
        for (const auto& [path, p] : pose) {
            const Transform& t = w.world.Find("Robot/" + path)->transform();
            EXPECT_TRUE(SameBits(t.localPosition(), p.position)) << path << " at frame " << frame;
            EXPECT_TRUE(SameBits(t.localScale(), p.scale)) << path << " at frame " << frame;
            // A written rotation is normalised once more; one left alone was already that value.
            EXPECT_TRUE(SameBits(t.localRotation(), p.rotation) || SameBits(t.localRotation(), glm::normalize(p.rotation)))
                << path << " at frame " << frame;
        }
    }

    std::map<std::string, Pose> rest_;
    std::vector<std::shared_ptr<const AnimationClip>> clips_;
};

} // namespace

TEST_F(AnimPoseReference, SampledPosesEqualThePlainReferenceOverAClipABlendAFadeAndALayer) {
    // "One" and "Two" animate different channels of different bones, and turn A the opposite
    // ways round (their quaternions sum with a flipped sign); "Three" holds its end. Keys of -0
    // come out of the blend as +0.
    Write("anim/one.clip.json", R"({"name": "One", "length": 1, "loop": true, "curves": {
        "A": {"position": [[0, 0, 1, 0], [0.5, 0.25, 1.5, 0], [1, 0, 1, 0]],
              "rotation": [[0, 0, 170, 0], [0.5, 20, 150, 5], [1, 0, 170, 0]]},
        "A/B": {"rotation": [[0, 10, 0, 0], [1, 70, 0, 30]]},
        "C": {"scale": [[0, 1, 1, 1], [0.75, 2, 1, 0.5]]},
        "D": {"rotation": [[0, -0.0, 0, 0, 1]], "scale": [[0, -0.0, 1, 2]]}}})");
    Write("anim/two.clip.json", R"({"name": "Two", "length": 1, "loop": true, "curves": {
        "A": {"rotation": [[0, 0, -170, 0], [0.25, 0, -120, 10], [0.75, 5, -175, 0], [1, 0, -170, 0]]},
        "A/B": {"position": [[0, 0, 0.5, 0], [1, 0, 0.75, 0.25]]},
        "C": {"rotation": [[0, 0, 0, 0, 1]]},
        "D": {"position": [[0, -0.0, 0, 1]]}}})");
    Write("anim/three.clip.json", R"({"name": "Three", "length": 1, "curves": {
        "A": {"position": [[0, 1, 1, 1], [0.5, 2, 1, 1]]},
        "D": {"rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}}})");
    Write("anim/four.clip.json", R"({"name": "Four", "length": 1, "loop": true, "curves": {
        "C": {"rotation": [[0, 0, 0, 0], [0.5, 40, 0, 0], [1, 0, 0, 0]]},
        "A": {"position": [[0, 0, 3, 0], [1, 0, 2, 0]]}}})");
    Write("anim/c.controller.json", R"({"parameters": [{"name": "X", "type": "float", "default": 0.25}],
      "layers": [
        {"name": "Base", "states": [
          {"name": "Clip", "clip": "anim/one.clip.json"},
          {"name": "Blend", "blendTree": {"type": "1D", "parameter": "X", "children": [
            {"clip": "anim/one.clip.json", "threshold": 0}, {"clip": "anim/two.clip.json", "threshold": 1}]}},
          {"name": "Other", "clip": "anim/three.clip.json"}]},
        {"name": "Upper", "weight": 0.5, "states": [{"name": "Wave", "clip": "anim/four.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", "",
                          R"({"name": "A", "position": [0, 0.5, 0], "rotation": [0, 30, 0],
                              "children": [{"name": "B", "position": [0, 0.25, 0], "scale": [1, 2, 1]}]},
                            {"name": "C", "rotation": [10, 0, 0]}, {"name": "D", "position": [1, 0, 0]})"));
    for (const char* path : {"A", "A/B", "C", "D"}) {
        const Transform& t = w.world.Find(std::string("Robot/") + path)->transform();
        rest_[path] = {t.localPosition(), t.localRotation(), t.localScale()};
    }
    const AnimationClip& one = Clip("anim/one.clip.json");
    const AnimationClip& two = Clip("anim/two.clip.json");
    const AnimationClip& three = Clip("anim/three.clip.json");
    const AnimationClip& four = Clip("anim/four.clip.json");
    auto loop = [](int frames) { return static_cast<float>(frames % 64) * kDt; };
    auto step = [&] { w.world.Step(kDt); };

    int frame = 0, inState = 0;
    auto expectTime = [&](int frames) {
        EXPECT_EQ(Anim().GetCurrentAnimatorStateInfo(0).normalizedTime, static_cast<float>(frames) * kDt) << frame;
    };
    // A clip, past the end of its first pass.
    for (; frame < 80; ++frame) {
        step();
        ++inState;
        expectTime(inState);
        ExpectPose({{&one, loop(inState), 1}}, {{&four, loop(frame + 1), 1}}, frame);
    }
    // A blend of both at 3 : 1 (one pass of the blend lasts one second).
    Anim().Play("Blend");
    inState = 0;
    for (; frame < 120; ++frame) {
        step();
        ++inState;
        expectTime(inState);
        ExpectPose({{&one, loop(inState), 0.75f}, {&two, loop(inState), 0.25f}}, {{&four, loop(frame + 1), 1}}, frame);
    }
    // A quarter-second fade from the blend into a clip that holds its end after half a second.
    Anim().CrossFade("Other", 0.25f);
    const int blendFrames = inState;
    inState = 0;
    for (; frame < 180; ++frame) {
        step();
        ++inState;
        expectTime(inState);
        const float f = std::min(static_cast<float>(inState) * kDt / 0.25f, 1.0f);
        const float held = std::min(static_cast<float>(inState) * kDt, 1.0f);
        std::vector<Contribution> base = {{&three, held, f}};
        if (f < 1) {
            const float t = loop(blendFrames + inState);
            base.push_back({&one, t, (1 - f) * 0.75f});
            base.push_back({&two, t, (1 - f) * 0.25f});
        }
        ExpectPose(base, {{&four, loop(frame + 1), 1}}, frame);
    }
    EXPECT_FALSE(Anim().IsInTransition(0));
    // The blend at either end plays one clip at full weight; its weights follow either setter.
    for (const float x : {1.0f, 0.0f}) {
        if (x > 0) Anim().SetFloat("X", x);
        else Anim().SetFloat("X", x, 0.0f, kDt);
        Anim().Play("Blend");
        inState = 0;
        for (const int end = frame + 40; frame < end; ++frame) {
            step();
            ++inState;
            ExpectPose({{&one, loop(inState), 1 - x}, {&two, loop(inState), x}}, {{&four, loop(frame + 1), 1}}, frame);
        }
    }
}

// Two curves of one path in a clip (only a clip made in code can have them) are averaged, also
// when the clip plays alone.
TEST_F(AnimPoseReference, TwoCurvesOfOnePathAreAveragedAtFullWeight) {
    Write("anim/s.clip.json", R"({"name": "S", "length": 1, "loop": true, "curves": {"Bone": {"position": [[0, 9, 9, 9]]}}})");
    Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [{"name": "S", "clip": "anim/s.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    auto twice = std::make_shared<AnimationClip>();
    twice->name = "S";
    twice->nameId = InternName("S");
    for (const float x : {1.0f, 2.0f}) {
        AnimCurve& c = twice->curves.emplace_back();
        c.path = "Bone";
        c.position.push_back({0, Vec3(x, 0, 4 * x)});
    }
    const AnimatorControllerRef& ref = Anim().controller;
    Anim().SetController({ref.path, ref.asset->WithClips({{twice->nameId, twice}})});
    w.world.Step(kDt);
    EXPECT_EQ(BonePosition(), Vec3(1.5f, 0, 6));
}

// The animator keeps its bones' transforms between frames; a bone destroyed while it plays is let
// go at once (objects made afterwards, perhaps where its memory was, are never posed), also one
// moved out of the hierarchy first (it stays bound until Rebind, as before).
TEST_F(AnimPoseReference, BonesDestroyedOrMovedAwayWhilePlayingAreLetGo) {
    Write("anim/s.clip.json", R"({"name": "S", "length": 1, "loop": true, "curves": {
        "A": {"position": [[0, 0, 0, 0], [1, 1, 0, 0]]}, "A/B": {"position": [[0, 0, 0, 0], [1, 0, 1, 0]]},
        "C": {"position": [[0, 0, 0, 0], [1, 0, 0, 1]]}}})");
    Write("anim/c.controller.json", R"({"layers": [{"name": "Base", "states": [{"name": "S", "clip": "anim/s.clip.json"}]}]})");
    ASSERT_TRUE(LoadRobot("anim/c.controller.json", "", "",
                          R"({"name": "A", "children": [{"name": "B"}]}, {"name": "C"})"));
    w.world.Step(kDt);
    EXPECT_EQ(w.world.Find("Robot/C")->transform().localPosition(), Vec3(0, 0, kDt));

    w.world.Destroy(w.world.Find("Robot/C"));
    w.world.Step(kDt); // freed at the end of this frame
    std::vector<SceneObject*> fresh;
    for (int i = 0; i < 8; ++i) {
        fresh.push_back(w.world.CreateObject("Fresh"));
        fresh.back()->transform().SetLocalPosition({5, 5, 5});
    }
    for (int i = 0; i < 3; ++i) w.world.Step(kDt);
    for (SceneObject* o : fresh) EXPECT_EQ(o->transform().localPosition(), Vec3(5, 5, 5));
    EXPECT_EQ(w.world.Find("Robot/A")->transform().localPosition(), Vec3(5 * kDt, 0, 0));

    Transform& b = w.world.Find("Robot/A/B")->transform();
    b.SetParent(nullptr, false);
    w.world.Step(kDt);
    EXPECT_EQ(b.localPosition(), Vec3(0, 6 * kDt, 0)); // still bound by the path it had
    // Destroyed out there, it is let go as well.
    w.world.Destroy(&b.gameObject());
    w.world.Step(kDt);
    for (SceneObject* o : fresh) w.world.Destroy(o);
    w.world.Step(kDt);
    fresh.clear();
    for (int i = 0; i < 8; ++i) {
        fresh.push_back(w.world.CreateObject("Fresh"));
        fresh.back()->transform().SetLocalPosition({5, 5, 5});
    }
    w.world.Step(kDt);
    for (SceneObject* o : fresh) EXPECT_EQ(o->transform().localPosition(), Vec3(5, 5, 5));
    EXPECT_EQ(w.world.Find("Robot/A")->transform().localPosition(), Vec3(9 * kDt, 0, 0));

    Anim().Rebind();
    w.world.Step(kDt);
    EXPECT_EQ(w.world.Find("Robot/A")->transform().localPosition(), Vec3(10 * kDt, 0, 0));
}
