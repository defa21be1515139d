// Copies of a template built ahead of play: taken by Instantiate, they must behave as copies
// built at that moment (callbacks then, not before; the same objects and fields), and the ones
// never taken must leave with their scene without a callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Template.h"
#include "platform/ui/Canvas.h"

using namespace engine;

namespace {

std::vector<std::string> gCalls;

class CopyProbe : public Component {
    TRIFORM_COMPONENT(CopyProbe, Component)
public:
    std::string label = "p";
    Ref<SceneObject> part; // into the copy
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    static void Describe(TypeBuilder<CopyProbe>& t) { t.Field("label", &CopyProbe::label).Field("part", &CopyProbe::part); }

private:
    void Log(const char* what) { gCalls.push_back(label + "." + what); }
};

struct Registered {
    Registered() { TypeRegistry::Register<CopyProbe>(); }
} registered;

TemplateRef ProbeTemplate() {
    return {"probe", std::make_shared<const Json>(Json::parse(R"({"name": "Pickup", "tag": "Coin",
      "position": [1, 2, 3], "scale": [2, 2, 2],
      "components": [{"type": "CopyProbe", "label": "root", "part": "@Body"}],
      "children": [{"name": "Body", "position": [0, 1, 0], "components": [{"type": "CopyProbe", "label": "body"}]},
                   {"name": "Off", "active": false, "components": [{"type": "CopyProbe", "label": "off"}]}]})"))};
}

struct PreparedWorld {
    TestWorld w;
    TemplateRef tmpl = ProbeTemplate();
    PreparedWorld() {
        EXPECT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "Holder"}]})"));
        gCalls.clear();
    }
};

std::string Dump(const SceneObject& o) {
    WriteContext ctx;
    ctx.cloneRoot = &o;
    return ObjectToJson(o, ctx).dump();
}

} // namespace

TEST(PreparedCopy, TakenCopyWakesWhenPlacedAndMatchesAFreshOne) {
    PreparedWorld p;
    Scene& scene = p.w.world.activeScene();
    const std::size_t roots = scene.rootObjects().size();
    ASSERT_TRUE(PrepareCopies(p.tmpl, 2)) << (p.w.log.Lines().empty() ? "" : p.w.log.Lines().back().text);
    EXPECT_EQ(PreparedCopies(p.tmpl), 2);
    // Built but not in play: no callback, not found, not among the scene's roots.
    p.w.Step(2);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(p.w.world.Find("Pickup"), nullptr);
    EXPECT_EQ(p.w.world.FindWithTag("Coin"), nullptr);
    EXPECT_EQ(p.w.world.FindObjectOfType<CopyProbe>(true), nullptr);
    EXPECT_EQ(scene.rootObjects().size(), roots);

    SceneObject* taken = Instantiate(p.tmpl, {5, 0, 0}, QuatIdentity());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(PreparedCopies(p.tmpl), 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.Awake", "root.OnEnable", "body.Awake", "body.OnEnable"}));
    EXPECT_EQ(taken->scene(), &scene);
    EXPECT_EQ(taken->transform().GetChild(0)->gameObject().scene(), &scene);
    EXPECT_EQ(scene.rootObjects().back(), taken);
    EXPECT_EQ(p.w.world.Find("Pickup"), taken);
    EXPECT_EQ(p.w.world.FindWithTag("Coin"), taken);
    EXPECT_EQ(taken->GetComponent<CopyProbe>()->part.Get(), &taken->transform().GetChild(0)->gameObject());
    const Vec3 body = taken->transform().GetChild(0)->position();
    EXPECT_FLOAT_EQ(body.x, 5.0f);
    EXPECT_FLOAT_EQ(body.y, 2.0f); // the child keeps its local place under the scaled root
    gCalls.clear();
    p.w.Step();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.Start", "body.Start"}));

    // The same objects, fields and pose as a copy built now (the fallback once none are left).
    SceneObject* second = Instantiate(p.tmpl, {5, 0, 0}, QuatIdentity());
    EXPECT_EQ(PreparedCopies(p.tmpl), 0);
    SceneObject* fresh = Instantiate(p.tmpl, {5, 0, 0}, QuatIdentity());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Dump(*taken), Dump(*fresh));
    EXPECT_EQ(Dump(*second), Dump(*fresh));
}

TEST(PreparedCopy, UnderAParentAndInTheParentsScene) {
    PreparedWorld p;
    ASSERT_TRUE(PrepareCopies(p.tmpl, 1));
    SceneObject* holder = p.w.world.Find("Holder");
    holder->transform().SetPosition({0, 10, 0});
    SceneObject* taken = Instantiate(p.tmpl, {1, 10, 0}, QuatIdentity(), &holder->transform());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(PreparedCopies(p.tmpl), 0);
    EXPECT_EQ(taken->transform().parent(), &holder->transform());
    EXPECT_EQ(taken->scene(), holder->scene());
    EXPECT_FLOAT_EQ(taken->transform().localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(taken->transform().localPosition().y, 0.0f);
    EXPECT_EQ(p.w.world.Find("Holder/Pickup/Body"), &taken->transform().GetChild(0)->gameObject());
    EXPECT_EQ(gCalls.size(), 4u);
}

TEST(PreparedCopy, CopiesNeverTakenLeaveWithTheirSceneWithoutCallbacks) {
    PreparedWorld p;
    const std::size_t before = p.w.world.ObjectCount();
    ASSERT_TRUE(PrepareCopies(p.tmpl, 3));
    EXPECT_EQ(p.w.world.ObjectCount(), before + 9);
    SceneObject* taken = Instantiate(p.tmpl, {0, 0, 0}, QuatIdentity());
    ASSERT_NE(taken, nullptr);
    gCalls.clear();
    // Another scene unloading leaves them alone.
    p.w.world.UnloadScene(p.w.world.persistentScene());
    EXPECT_EQ(PreparedCopies(p.tmpl), 2);
    // The next scene: the taken copy goes as any object does; the two left go silently.
    ASSERT_TRUE(p.w.Load(R"({"scene": "T", "objects": []})", "t.json"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.OnDisable", "body.OnDisable", "root.OnDestroy", "body.OnDestroy"}));
    EXPECT_EQ(PreparedCopies(p.tmpl), 0);
    EXPECT_EQ(p.w.world.ObjectCount(), 0u);
    // Copies prepared for the old scene are not handed to the new one.
    EXPECT_NE(Instantiate(p.tmpl, {0, 0, 0}, QuatIdentity()), nullptr);
    EXPECT_EQ(p.w.world.ObjectCount(), 3u);
}

TEST(PreparedCopy, AFaultyTemplatePreparesNothing) {
    PreparedWorld p;
    const TemplateRef broken{"broken", std::make_shared<const Json>(Json::parse(
                                           R"({"name": "X", "components": [{"type": "CopyProbe", "part": "@Nope"}]})"))};
    const std::size_t before = p.w.world.ObjectCount();
    EXPECT_FALSE(PrepareCopies(broken, 2));
    EXPECT_EQ(PreparedCopies(broken), 0);
    EXPECT_EQ(p.w.world.ObjectCount(), before);
    EXPECT_FALSE(PrepareCopies(TemplateRef{}, 1));
    EXPECT_EQ(PreparedCopies(TemplateRef{}), 0);
}

TEST(PreparedCopy, ACanvasInATakenCopyIsSizedOnTheNextFrame) {
    // Taking a prepared copy adds no object, so lists of what is in the world (the canvases the
    // renderer and the UI painter size and draw) must notice the copy joining, not the count.
    PreparedWorld p;
    NullRenderer renderer(p.w.world);
    p.w.world.AddSystem(&renderer);
    const TemplateRef hud{"hud", std::make_shared<const Json>(Json::parse(R"({"name": "Popup", "components": [{"type": "Canvas"}]})"))};
    ASSERT_TRUE(PrepareCopies(hud, 1));
    p.w.Step(); // the renderer searches now, before the copy is in the world
    SceneObject* taken = Instantiate(hud, {0, 0, 0}, QuatIdentity());
    ASSERT_NE(taken, nullptr);
    p.w.Step();
    EXPECT_EQ(taken->GetComponent<Canvas>()->screenSize(), renderer.screenSize());
}
