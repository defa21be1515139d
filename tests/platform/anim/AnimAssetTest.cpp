// Broken animation assets fail the scene load with one line naming the file and the place.
#include <string>

#include "AnimFixture.h"
#include "platform/scene/Template.h"

using namespace engine;

namespace {

// Counts OnCreated calls over all Strict instances. It is a global because the controller, not the
// test, makes the instances. Nothing resets it by itself, so a test must zero it just before the
// call it measures.
int gCreated = 0;

// The one behaviour type these tests register, with a single int field. It serves both the failing
// case that gives the field a string and the good controller whose instances are counted.
class Strict : public StateMachineBehaviour {
    TRIFORM_BEHAVIOUR(Strict)
public:
    int hits = 0;
    void OnCreated(Animator&) override { ++gCreated; }
    // Ties the JSON key "hits" to the int member. The case with "hits": "many" relies on this,
    // since its error line must mention the field.
    static void Describe(TypeBuilder<Strict>& t) { t.Field("hits", &Strict::hits); }
};

struct Registered {
    // Runs during static initialisation, before a test body starts, so controllers can name
    // "Strict" as a type. "Nope" is left unregistered on purpose.
    Registered() { BehaviourRegistry::Register<Strict>(); }
} registered;

class AnimAsset : public AnimFixture {
protected:
    // Overriding SetUp replaces the fixture's version, so the base must be called explicitly, and
    // first.
    void SetUp() override {
        AnimFixture::SetUp();
        // The "A" here is the clip's own name, which override sets use as their key. The constant
        // (1, 0, 0) is the Bone position later tests expect after a step.
        WriteConstClip("anim/a.clip.json", "A", {1, 0, 0});
    }
};

// A one-layer controller around `states` and `transitions`.
std::string Controller(std::string_view states, std::string_view transitions = "[]", std::string_view params = "[]") {
    // The arguments are spliced in as raw JSON without checks, so each must be a complete array.
    // With a single layer, the places named in errors start with layers[0]. Each string_view is
    // turned into a string first because + needs one.
    return R"({"parameters": )" + std::string(params) + R"(, "layers": [{"name": "Base", "states": )" +
           std::string(states) + R"(, "transitions": )" + std::string(transitions) + "}]}";
}

} // namespace

TEST_F(AnimAsset, BrokenFilesFailTheLoadWithOneErrorNamingFileAndPlace) {
    const std::string okState = R"([{"name": "A", "clip": "anim/a.clip.json"}])";
    struct Case {
        const char* name;
        // An empty string means no file is written, which is how the "missing file" case is made.
        std::string controller;                  // written to anim/bad.controller.json unless empty
        const char* clipFile = nullptr;          // an extra clip the controller names
        std::string clip;
        // Each entry is searched for separately, so their order within the line does not matter.
        std::vector<std::string> mentions;       // all on the one error line
    };
    // Each row holds one fault, and the indices in its mentions point at the culprit. In the clip
    // with keys out of order, the second key is at 0.2 after one at 0.5, so the place is
    // position[1]. The late event sits at 1.5 in a clip of length 1. The oversized controller is
    // the limit plus one byte, all spaces.
    const Case cases[] = {
        {"not JSON", R"({"layers": [)", nullptr, "", {"anim/bad.controller.json", "parse error"}},
        {"unknown target state",
         Controller(okState, R"([{"from": "A", "to": "Jmp", "conditions": [{"parameter": "P", "mode": "If"}]}])",
                    R"([{"name": "P", "type": "bool"}])"),
         nullptr, "", {"anim/bad.controller.json", "layers[0].transitions[0].to", "unknown state \"Jmp\""}},
        {"unknown parameter",
         Controller(okState, R"([{"from": "A", "to": "A", "conditions": [{"parameter": "Q", "mode": "If"}]}])"),
         nullptr, "", {"anim/bad.controller.json", "layers[0].transitions[0].conditions[0].parameter", "\"Q\""}},
        {"mode that does not fit the type",
         Controller(okState, R"([{"from": "A", "to": "A", "conditions": [{"parameter": "P", "mode": "Greater", "threshold": 1}]}])",
                    R"([{"name": "P", "type": "bool"}])"),
         nullptr, "", {"anim/bad.controller.json", "conditions[0].mode"}},
        {"transition that would always fire", Controller(okState, R"([{"from": "A", "to": "A"}])"), nullptr, "",
         {"anim/bad.controller.json", "layers[0].transitions[0]", "conditions or an exit time"}},
        {"missing clip", Controller(R"([{"name": "A", "clip": "anim/gone.clip.json"}])"), nullptr, "",
         {"anim/bad.controller.json", "layers[0].states[0].clip", "anim/gone.clip.json"}},
        {"clip with keys out of order", Controller(R"([{"name": "A", "clip": "anim/b.clip.json"}])"), "anim/b.clip.json",
         R"({"name": "B", "length": 1, "curves": {"Bone": {"position": [[0.5, 0, 0, 0], [0.2, 1, 0, 0]]}}})",
         {"anim/bad.controller.json", "anim/b.clip.json", "curves[\"Bone\"].position[1]", "increase"}},
        {"clip event past its end", Controller(R"([{"name": "A", "clip": "anim/b.clip.json"}])"), "anim/b.clip.json",
         R"({"name": "B", "length": 1, "events": [{"time": 1.5, "message": "M"}]})",
         {"anim/b.clip.json", "events[0].time"}},
        {"zero-length clip", Controller(R"([{"name": "A", "clip": "anim/b.clip.json"}])"), "anim/b.clip.json",
         R"({"name": "B", "length": 0})", {"anim/b.clip.json", "length"}},
        {"unknown behaviour",
         Controller(R"([{"name": "A", "behaviours": [{"type": "Nope"}]}])"), nullptr, "",
         {"anim/bad.controller.json", "layers[0].states[0].behaviours[0].type", "\"Nope\""}},
        {"behaviour field of the wrong type",
         Controller(R"([{"name": "A", "behaviours": [{"type": "Strict", "hits": "many"}]}])"), nullptr, "",
         {"anim/bad.controller.json", "layers[0].states[0].behaviours[0]", "hits"}},
        {"blend tree on a bool",
         Controller(R"([{"name": "A", "blendTree": {"type": "1D", "parameter": "P", "children": [{"clip": "anim/a.clip.json", "threshold": 0}]}}])",
                    "[]", R"([{"name": "P", "type": "bool"}])"),
         nullptr, "", {"anim/bad.controller.json", "blendTree.parameter", "not a float"}},
        {"unknown key", Controller(R"([{"name": "A", "clip": "anim/a.clip.json", "sped": 2}])"), nullptr, "",
         {"anim/bad.controller.json", "layers[0].states[0].sped", "unknown key"}},
        {"too large", std::string(AnimAssets::kMaxControllerBytes + 1, ' '), nullptr, "", {"anim/bad.controller.json"}},
        {"missing file", "", nullptr, "", {"anim/bad.controller.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assets are shared by path and the cases reuse the same paths, so what is loaded must be
        // dropped before the files change.
        AnimAssets::Clear();
        // Without this the "missing file" case would find the oversized file of the case before it
        // and fail the load for the wrong reason. Removing a file that is not there, as in the
        // first round, is harmless.
        std::filesystem::remove(dir_ / "anim/bad.controller.json");
        if (!c.controller.empty()) Write("anim/bad.controller.json", c.controller);
        if (c.clipFile) Write(c.clipFile, c.clip);
        w.log.Clear();
        EXPECT_FALSE(LoadRobot("anim/bad.controller.json"));
        // Must be fatal, because the next line indexes the first entry. It also ends the remaining
        // cases.
        ASSERT_EQ(w.log.Lines().size(), 1u);
        const LogLine& line = w.log.Lines()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        // The scene file and the field that named the asset come first.
        EXPECT_NE(line.text.find("test.json: Robot: Animator.controller"), std::string::npos) << line.text;
        for (const std::string& m : c.mentions) EXPECT_NE(line.text.find(m), std::string::npos) << m << " in " << line.text;
    }
}

TEST_F(AnimAsset, OverrideSetFaultsNameTheOverrideFile) {
    // The base and one.override.json are both valid and written once, so each case below fails
    // only through the fault in bad.override.json.
    Write("anim/base.controller.json", Controller(R"([{"name": "A", "clip": "anim/a.clip.json"}])"));
    Write("anim/one.override.json", R"({"controller": "anim/base.controller.json", "clips": {"A": "anim/a.clip.json"}})");
    struct Case {
        const char* name;
        const char* text;
        const char* mentions;
    };
    // The last row names the very path it is written to, so loading it leads back to itself. That
    // has to end in a single error, not in endless loading.
    const Case cases[] = {
        {"clip name the base never plays", R"({"controller": "anim/base.controller.json", "clips": {"Wlak": "anim/a.clip.json"}})",
         "clips[\"Wlak\"]"},
        {"missing replacement", R"({"controller": "anim/base.controller.json", "clips": {"A": "anim/none.clip.json"}})",
         "anim/none.clip.json"},
        {"base that is an override set", R"({"controller": "anim/one.override.json", "clips": {}})", "must be a controller"},
        {"itself as its base", R"({"controller": "anim/bad.override.json", "clips": {}})", "controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimAssets::Clear();
        Write("anim/bad.override.json", c.text);
        w.log.Clear();
        EXPECT_FALSE(LoadRobot("anim/bad.override.json"));
        ASSERT_EQ(w.log.Lines().size(), 1u);
        EXPECT_NE(w.log.Lines()[0].text.find("anim/bad.override.json"), std::string::npos) << w.log.Lines()[0].text;
        EXPECT_NE(w.log.Lines()[0].text.find(c.mentions), std::string::npos) << w.log.Lines()[0].text;
    }
}

TEST_F(AnimAsset, AssetsAreSharedByPathAndCopiesKeepTheirController) {
    Write("anim/c.controller.json", Controller(R"([{"name": "A", "clip": "anim/a.clip.json"}])"));
    ASSERT_TRUE(LoadRobot("anim/c.controller.json"));
    // Asks again by the same path after the robot has loaded, so the comparison shows that the
    // animator holds the same asset, not an equal one.
    auto first = AnimAssets::Controller("anim/c.controller.json", nullptr);
    EXPECT_EQ(Anim().controller.asset, first);
    // A copy of the robot (as Instantiate makes) writes the path and reads the same asset back.
    SceneObject* copy = Instantiate(Robot(), {0, 0, 0}, QuatIdentity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Animator>()->controller.asset, first);
    // The copy's bone is only checked after a frame, since it is the animation pass that poses it.
    w.Step();
    EXPECT_EQ(copy->transform().Find("Bone")->localPosition(), Vec3(1, 0, 0));
}

TEST_F(AnimAsset, AnimatorAddedInCodeTakesItsControllerLater) {
    Write("anim/c.controller.json", Controller(R"([{"name": "A", "clip": "anim/a.clip.json"}])"));
    SceneObject* o = w.world.CreateObject("Walker");
    // The bone has to be a child with exactly this name, because the clip's curve and the Find
    // below both look it up by name.
    w.world.CreateObject("Bone", &o->transform());
    auto* a = o->AddComponent<Animator>();
    w.Step(); // no controller yet: nothing happens, nothing breaks
    a->SetController(AnimAssets::LoadController("anim/c.controller.json"));
    w.Step();
    EXPECT_EQ(o->transform().Find("Bone")->localPosition(), Vec3(1, 0, 0));
    // A failed load from code gives back an empty result and logs one error naming the path.
    EXPECT_FALSE(AnimAssets::LoadController("anim/none.controller.json"));
    EXPECT_EQ(w.log.Count(LogLevel::Error, "anim/none.controller.json"), 1);

    // Disabled, it still makes every behaviour of the new controller.
    Write("anim/b.controller.json", Controller(R"([{"name": "A", "behaviours": [{"type": "Strict"}, {"type": "Strict"}]}])"));
    a->SetEnabled(false);
    // Zeroed right before the call. Two entries of the same type must give two instances, and no
    // Step follows, so both exist by the time SetController returns.
    gCreated = 0;
    a->SetController(AnimAssets::LoadController("anim/b.controller.json"));
    EXPECT_EQ(gCreated, 2);
}

// Uses no fixture, so it points the global resource root at the source tree's assets itself and
// has to put it back at the end.
TEST(AnimFixtureAssets, ShippedTestAssetsLoad) {
    engine::Resources::SetRoot(std::filesystem::path(TRIFORM_SOURCE_DIR) / "assets");
    AnimAssets::Clear();
    std::string why;
    for (const char* path : {"anim/test/humanoid.controller.json", "anim/test/zebra.override.json"}) {
        SCOPED_TRACE(path);
        auto c = AnimAssets::Controller(path, &why);
        // Not fatal on purpose: an ASSERT would leave the test at once and skip the resets below,
        // as well as the second path.
        EXPECT_TRUE(c) << why;
    }
    // The cache and the root outlive this test, so both are reset to keep these assets out of
    // later ones.
    AnimAssets::Clear();
    engine::Resources::SetRoot({});
}
