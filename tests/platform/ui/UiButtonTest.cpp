// Buttons: bound actions from scene files, code listeners, when a click is refused, load errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "UiProbe.h"
#include "platform/scene/Template.h"
#include "platform/services/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;
using uitest::TakeCalls;
using Calls = std::vector<std::string>;

namespace {

// UiProbe components add their calls to the shared list uitest::gCalls, and TakeCalls returns that
// list and empties it, so an expectation sees just the calls since the last TakeCalls. The world
// is new for every test, as gtest builds a new fixture each time, but gCalls lives outside it.
class UiButton : public ::testing::Test {
protected:
    void SetUp() override { uitest::RegisterForTests(); }

    // Gives null both for a missing object and for one without a Button. World::Find skips
    // inactive objects, so a hidden button also comes back as null.
    Button* ButtonAt(std::string_view path) {
        SceneObject* o = w.world.Find(path);
        return o ? o->GetComponent<Button>() : nullptr;
    }

    TestWorld w;
};

// "@" starts a path and "#" an id: "#menu" is the object Canvas/Other, which has that id, and not
// the object named Menu. Play stands before Other and still refers to it, so references can point
// forward in the file. Menu lies outside Canvas, which the copying test relies on.
constexpr const char* kMenu = R"({"scene": "Menu", "objects": [
    {"name": "Menu", "components": [{"type": "UiProbe", "label": "menu"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "Button", "onClick": [
            {"target": "@Menu", "call": "UiProbe.Ping"},
            {"target": "@Menu", "call": "UiProbe.TakeInt", "arg": 3},
            {"target": "@Canvas/Other", "call": "UiProbe.TakeFloat", "arg": 0.5},
            {"target": "#menu", "call": "UiProbe.Say", "arg": "hi"}]}]},
        {"name": "Other", "id": "menu", "components": [{"type": "UiProbe", "label": "other"}]}]}]})";

} // namespace

TEST_F(UiButton, ClickRunsBoundActionsInOrderThenCodeListeners) {
    ASSERT_TRUE(w.Load(kMenu));
    Button* play = ButtonAt("Canvas/Play");
    ASSERT_NE(play, nullptr);
    play->AddListener([] { uitest::gCalls.push_back("code 1"); });
    play->AddListener([] { uitest::gCalls.push_back("code 2"); });

    EXPECT_TRUE(play->Click());
    EXPECT_EQ(TakeCalls(), (Calls{"menu.Ping", "menu.Int 3", "other.Float 0.5", "other.Say hi", "code 1", "code 2"}));

    // Only the code listeners go; the bound ones stay.
    play->RemoveAllListeners();
    EXPECT_TRUE(play->Click());
    EXPECT_EQ(TakeCalls(), (Calls{"menu.Ping", "menu.Int 3", "other.Float 0.5", "other.Say hi"}));
}

TEST_F(UiButton, ActionOnAGoneTargetIsSkippedAndTheRestStillRun) {
    ASSERT_TRUE(w.Load(kMenu));
    Button* play = ButtonAt("Canvas/Play");
    ASSERT_NE(play, nullptr);
    // The first two actions point at Menu, so they drop out; the click still counts as taken when
    // some of its actions are skipped.
    w.world.Destroy(w.world.Find("Menu"));
    EXPECT_TRUE(play->Click());
    EXPECT_EQ(TakeCalls(), (Calls{"other.Float 0.5", "other.Say hi"}));

    // The object stays but its component went: skipped with a warning.
    w.world.Destroy(w.world.Find("Canvas/Other")->GetComponent<uitest::UiProbe>());
    // Both remaining actions need the removed UiProbe, so nothing runs, yet the button took the
    // click and returns true.
    EXPECT_TRUE(play->Click());
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_TRUE(w.log.Contains(LogLevel::Warning, "UiProbe.TakeFloat"));
}

TEST_F(UiButton, ClickIsRefusedUnlessTheButtonTakesInput) {
    // Builds a button that pings the probe. The text in extra is pasted in behind the type, so it
    // must bring its own leading comma.
    auto button = [](const char* name, const char* extra = "") {
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Button")" + extra +
               R"(, "onClick": [{"target": "@Probe", "call": "UiProbe.Ping"}]}]})";
    };
    const std::string scene = std::string(R"({"scene": "S", "objects": [
        {"name": "Probe", "components": [{"type": "UiProbe"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)") +
        button("Open") + "," +
        button("Disabled", R"(, "enabled": false)") + "," +
        button("NotInteractable", R"(, "interactable": false)") + "," +
        R"({"name": "Hidden", "active": false, "children": [)" + button("Button") + "]}," +
        R"({"name": "Locked", "components": [{"type": "CanvasGroup", "interactable": false}], "children": [
            {"name": "Unlocked", "components": [{"type": "CanvasGroup", "interactable": true}], "children": [)" +
        button("Button") + "]}]}," +
        R"({"name": "OffGroup", "components": [{"type": "CanvasGroup", "interactable": false, "enabled": false}],
            "children": [)" + button("Button") + "]}," +
        R"({"name": "Faded", "components": [{"type": "CanvasGroup", "alpha": 0.2}], "children": [)" +
        button("Button") + "]}" + "]}]}";
    ASSERT_TRUE(w.Load(scene)) << scene;

    struct Case {
        const char* path;
        bool clicks;
    };
    const Case cases[] = {
        {"Canvas/Open", true},
        {"Canvas/Disabled", false},
        {"Canvas/NotInteractable", false},
        {"Canvas/Hidden/Button", false},              // a parent is inactive
        {"Canvas/Locked/Unlocked/Button", false},     // the inner group cannot undo the outer one
        {"Canvas/OffGroup/Button", true},             // a disabled group has no say
        {"Canvas/Faded/Button", true},                // alpha alone does not lock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Searches through the transform because World::Find would skip the button under the
        // inactive parent. substr(7) cuts off "Canvas/", so "Canvas/Hidden/Button" becomes
        // "Hidden/Button".
        Transform* t = w.world.Find("Canvas")->transform().Find(std::string_view(c.path).substr(7));
        ASSERT_NE(t, nullptr);
        Button* b = t->gameObject().GetComponent<Button>();
        ASSERT_NE(b, nullptr);
        bool listened = false;
        b->AddListener([&] { listened = true; });
        // A refused click must run neither the code listener nor the bound action, so the return
        // value, the flag and the number of calls are all held against the same expectation.
        EXPECT_EQ(b->Click(), c.clicks);
        EXPECT_EQ(listened, c.clicks);
        EXPECT_EQ(TakeCalls().size(), c.clicks ? 1u : 0u);
        b->RemoveAllListeners(); // `listened` ends with this case
    }

    // Switching the lock at run time takes effect at once.
    w.world.Find("Canvas/Locked")->GetComponent<CanvasGroup>()->interactable = true;
    EXPECT_TRUE(w.world.Find("Canvas/Locked/Unlocked/Button")->GetComponent<Button>()->Click());
}

TEST_F(UiButton, BadBindingFailsTheLoadWithOneErrorLine) {
    struct Case {
        const char* name;
        const char* action;
        const char* reason;
    };
    // The scene below puts each of these actions second, after a valid one, so a reason that gives
    // a position says [1], counting from 0.
    const Case cases[] = {
        {"unknown type", R"({"target": "@Menu", "call": "NoSuchType.Ping"})", "[1]: unknown type \"NoSuchType\""},
        {"unknown method", R"({"target": "@Menu", "call": "UiProbe.Fly"})", "[1]: UiProbe has no method \"Fly\""},
        {"unknown object method", R"({"target": "@Menu", "call": "SceneObject.Fly"})",
         "[1]: SceneObject has no method \"Fly\""},
        {"target lacks the component", R"({"target": "@Canvas", "call": "UiProbe.Ping"})",
         "[1]: \"Canvas\" has no UiProbe"},
        {"dangling target", R"({"target": "@Nowhere", "call": "UiProbe.Ping"})", "dangling reference \"@Nowhere\""},
        {"call without a method", R"({"target": "@Menu", "call": "UiProbe"})", "[1]: \"call\" is \"Type.Method\""},
        {"arg of another kind", R"({"target": "@Menu", "call": "UiProbe.TakeInt", "arg": true})", "[1]: \"arg\" must be"},
        {"no target", R"({"call": "UiProbe.Ping"})", "[1]: missing \"target\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        const std::string scene = std::string(R"({"scene": "S", "objects": [
            {"name": "Menu", "components": [{"type": "UiProbe"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Play", "components": [{"type": "Button", "onClick": [
                    {"target": "@Menu", "call": "UiProbe.Ping"}, )") + c.action + "]}]}]}]}";
        EXPECT_FALSE(tw.Load(scene, "bad_binding.json"));
        ASSERT_EQ(tw.log.Count(LogLevel::Error, ""), 1);
        const std::string& line = tw.log.Lines().back().text;
        EXPECT_NE(line.find("bad_binding.json: Canvas/Play: Button.onClick: "), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(tw.world.Find("Canvas"), nullptr); // nothing of a failed load stays
    }
}

TEST_F(UiButton, BindingCanShowAndHideItsTargetObject) {
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "Canvas", "children": [
        {"name": "Help", "active": false, "children": [
            {"name": "Close", "components": [{"type": "Button", "onClick": [
                {"target": "@Canvas/Help", "call": "SceneObject.SetActive", "arg": 0}]}]}]},
        {"name": "Open", "components": [{"type": "Button", "onClick": [
            {"target": "@Canvas/Help", "call": "SceneObject.SetActive", "arg": 1}]}]}]}]})"));
    // Find returns null for an inactive object, so these lookups also test whether Help is shown.
    ASSERT_EQ(w.world.Find("Canvas/Help"), nullptr);
    ASSERT_TRUE(ButtonAt("Canvas/Open")->Click());
    ASSERT_NE(w.world.Find("Canvas/Help"), nullptr);
    // Close lies inside Help, so this action deactivates the parent of the button whose click is
    // still running.
    ASSERT_TRUE(ButtonAt("Canvas/Help/Close")->Click());
    EXPECT_EQ(w.world.Find("Canvas/Help"), nullptr);
    // The reference is written back as a plain path without the "@", and it is written even though
    // Help is inactive again at this point.
    EXPECT_EQ(ObjectToJson(*w.world.Find("Canvas/Open"), WriteContext{})["components"][0]["onClick"],
              Json::parse(R"([{"target": "Canvas/Help", "call": "SceneObject.SetActive", "arg": 1}])"));
}

// A float argument given to an int method: out-of-range values saturate instead of overflowing.
TEST_F(UiButton, FloatArgBeyondIntRangeSaturates) {
    // A plain cast of 1e30 to int is undefined in C++, so the argument has to be clamped first.
    // Within the range the fraction is cut off toward zero: -2.75 gives -2, not -3.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "Probe", "components": [{"type": "UiProbe"},
        {"type": "Button", "onClick": [{"target": "@Probe", "call": "UiProbe.TakeInt", "arg": 1e30},
                                       {"target": "@Probe", "call": "UiProbe.TakeInt", "arg": -1e30},
                                       {"target": "@Probe", "call": "UiProbe.TakeInt", "arg": -2.75}]}]}]})"));
    ASSERT_TRUE(ButtonAt("Probe")->Click());
    EXPECT_EQ(TakeCalls(), (Calls{"probe.Int 2147483647", "probe.Int -2147483648", "probe.Int -2"}));
}

TEST_F(UiButton, EmptyKeyNamesAreDroppedWithAnError) {
    // Unlike a bad binding, an empty key name does not fail the load: that entry is left out and
    // the others keep their order.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "Canvas", "children": [
        {"name": "Play", "components": [{"type": "Button", "keys": ["Return", "", "gamepad:A"]}]}]}]})"));
    EXPECT_EQ(ButtonAt("Canvas/Play")->keys, (std::vector<std::string>{"Return", "gamepad:A"}));
    EXPECT_EQ(w.log.Count(LogLevel::Error, "Canvas/Play: Button.keys"), 1);
}

TEST_F(UiButton, BindingsSurviveWritingAndCopying) {
    ASSERT_TRUE(w.Load(kMenu));
    const SceneObject& play = *w.world.Find("Canvas/Play");
    const Json dumped = ObjectToJson(play, WriteContext{})["components"][0]["onClick"];
    // Both reference forms come back as paths: "#menu" is written as "Canvas/Other". Ping was
    // bound without an argument, so its entry has no "arg".
    EXPECT_EQ(dumped, Json::parse(R"([
        {"target": "Menu", "call": "UiProbe.Ping"},
        {"target": "Menu", "call": "UiProbe.TakeInt", "arg": 3},
        {"target": "Canvas/Other", "call": "UiProbe.TakeFloat", "arg": 0.5},
        {"target": "Canvas/Other", "call": "UiProbe.Say", "arg": "hi"}])"));

    // A copy of the canvas: references inside it move to the copy, the one outside stays.
    SceneObject* copy = Instantiate(*w.world.Find("Canvas"), {}, QuatIdentity());
    ASSERT_NE(copy, nullptr);
    // Gives the copied probe a label of its own, so the calls show whether they reached the copy
    // or the original, which still says "other".
    copy->transform().Find("Other")->gameObject().GetComponent<uitest::UiProbe>()->label = "copy";
    ASSERT_TRUE(copy->transform().Find("Play")->gameObject().GetComponent<Button>()->Click());
    EXPECT_EQ(TakeCalls(), (Calls{"menu.Ping", "menu.Int 3", "copy.Float 0.5", "copy.Say hi"}));
}

// An instance replacing its template's list must not leave the template's pending references
// writing into the replaced entries.
TEST_F(UiButton, InstanceReplacesTheTemplateList) {
    // An assets folder of its own, put back even when an assertion ends the test early.
    struct Assets {
        // The process id keeps test processes running at the same time out of each other's folder.
        std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("triform-uibutton-" + std::to_string(::getpid()));
        Assets() {
            std::filesystem::create_directories(root / "templates" / "ui");
            std::ofstream(root / "templates" / "ui" / "probe_button.json") << R"({"name": "Button",
                "components": [{"type": "UiProbe", "label": "self"}, {"type": "Button", "onClick": [
                    {"target": "@", "call": "UiProbe.Ping"}, {"target": "@", "call": "UiProbe.TakeInt", "arg": 1}]}]})";
            Resources::SetRoot(root);
            // Templates loaded under an earlier root may still be held in the library, so it is
            // emptied once the root has changed.
            TemplateLibrary::Clear();
        }
        ~Assets() {
            // Root and library are reset before the folder is deleted, so neither goes on using
            // files that are gone. The worlds of the loop below are destroyed before this runs.
            Resources::SetRoot({});
            TemplateLibrary::Clear();
            std::filesystem::remove_all(root);
        }
    } assets;

    // Two ways for an instance to set a component's field: a dotted key in "overrides", or an
    // entry in "components" with the same type. The first leaves one brace open and the second a
    // brace and a bracket, which is why the end of the scene text depends on way.
    const char* ways[] = {
        R"("overrides": {"Button.onClick": )",
        R"("components": [{"type": "Button", "onClick": )",
    };
    // Longer than the template's list (its storage moves), with an entry whose target is gone.
    const std::string list = R"([{"target": "@Menu", "call": "UiProbe.TakeInt", "arg": 7},
        {"target": null, "call": "UiProbe.Ping"}, {"target": "@Menu", "call": "UiProbe.Say", "arg": "x"}])";
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        TestWorld tw;
        ASSERT_TRUE(tw.Load(std::string(R"({"scene": "S", "objects": [
            {"name": "Menu", "components": [{"type": "UiProbe", "label": "menu"}]},
            {"template": "ui/probe_button", "name": "Play", )") + way + list +
                            (way == ways[0] ? "}" : "}]") + "}]}"));
        Button* b = tw.world.Find("Play")->GetComponent<Button>();
        // Three and not five: the instance's list takes the place of the template's two entries.
        // The entry with the null target stays in the list but does nothing on a click, so three
        // entries give two calls, and none of them carries the template's label "self".
        ASSERT_EQ(b->onClick.size(), 3u);
        EXPECT_TRUE(b->Click());
        EXPECT_EQ(TakeCalls(), (Calls{"menu.Int 7", "menu.Say x"}));
    }

}
