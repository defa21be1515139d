/*
 * Checks how scene and template files become objects, and how scenes replace one another. The
 * fixture gives each test a temporary assets folder; the tests write JSON there or pass it inline,
 * load it through a TestWorld, and then inspect the resulting objects, the log and the active
 * scene. Failed requests matter as much as good ones: they must log a predictable line and leave
 * the world as it was. Background loads move on only as Step() runs frames, so those tests step in
 * bounded loops and watch the returned operation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "platform/scene/Template.h"
#include "platform/services/Resources.h"

using namespace engine;

namespace {

// The enumerator values must match the numbers paired with the names in the TRIFORM_ENUM line
// below, because files give the name and the field holds the value.
enum class Mood { Calm = 0, Angry = 1 };

// A plain struct, not a component: its own Describe lets it be read as an element of a list field.
// A fault inside it is reported under the outer field, as in "Holder.windows: MinTime".
struct Window {
    int MinTime = 0;
    int MaxTime = 0;
    static void Describe(TypeBuilder<Window>& t) { t.Field("MinTime", &Window::MinTime).Field("MaxTime", &Window::MaxTime); }
};

} // namespace

// The macro stands at global scope, so the unnamed namespace is closed before it and opened again
// after it.
TRIFORM_ENUM(Mood, {"Calm", 0}, {"Angry", 1})

namespace {

// Has one field for each kind of value these tests load: numbers, text, an enum, a vector, a
// colour, references to an object and to a component, lists, and a template.
class Holder : public Component {
    TRIFORM_COMPONENT(Holder, Component)
public:
    int count = 0;
    float speed = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Vec3 offset{0, 0, 0};
    Color tint;
    Ref<SceneObject> other;
    Ref<Holder> peer;
    std::vector<Window> windows;
    std::vector<bool> flags;
    TemplateRef drop;
    // The strings are the keys a scene file may use for this component. A key that isn't described
    // stops the load, as the "cont" case below shows, so a new field needs an entry here before a
    // file can set it.
    static void Describe(TypeBuilder<Holder>& t) {
        t.Field("count", &Holder::count)
            .Field("speed", &Holder::speed)
            .Field("label", &Holder::label)
            .Field("mood", &Holder::mood)
            .Field("offset", &Holder::offset)
            .Field("tint", &Holder::tint)
            .Field("other", &Holder::other)
            .Field("peer", &Holder::peer)
            .Field("windows", &Holder::windows)
            .Field("flags", &Holder::flags)
            .Field("drop", &Holder::drop);
    }
};

// A base that only its subclasses make real.
class AbstractPart : public Component {
    TRIFORM_COMPONENT(AbstractPart, Component)
public:
    // Being pure virtual, this makes the type impossible to create. It is registered all the same,
    // so that naming it in a file gives the "abstract type" error and not "unknown component".
    virtual void Act() = 0;
};

struct Registered {
    Registered() {
        TypeRegistry::Register<Holder>();
        TypeRegistry::Register<AbstractPart>();
    }
} registered;

// Templates for these tests live in a temporary assets folder.
class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        root_ = std::filesystem::temp_directory_path() / ("triform-scenefile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "templates" / "ui");
        // The stream is a temporary, so it is flushed and closed when the statement ends, and the
        // file is complete before anything reads it. The two Holders refer to each other: the root
        // to "@Label", the label to "@", which is the template's own root.
        std::ofstream(root_ / "templates" / "ui" / "button.json") << R"({
            "name": "Button", "components": [{"type": "Holder", "label": "template", "peer": "@Label"}],
            "children": [{"name": "Label", "components": [{"type": "Holder", "label": "text", "other": "@"}]}]})";
        Resources::SetRoot(root_);
        // Cleared after the root changes, and again in TearDown, so that templates read under one
        // test's folder don't carry over into the next.
        TemplateLibrary::Clear();
    }
    void TearDown() override {
        Resources::SetRoot({});
        TemplateLibrary::Clear();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

} // namespace

TEST_F(SceneFile, FieldsReferencesTemplatesAndOverrides) {
    TestWorld w;
    // Menu refers to "@Canvas/Play/Label", which comes later in the file and is switched off by an
    // override. References therefore have to be resolved after the objects are built, and must
    // reach inactive ones. "#menu" finds an object by its id, here the one that holds the
    // reference.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [
        {"name": "Menu", "id": "menu", "tag": "GameController", "layer": 10, "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Holder", "count": 3, "speed": 1.5, "mood": "Angry", "offset": [1, 0, 0], "tint": "#ff000080",
                         "other": "@Canvas/Play/Label", "peer": "#menu", "windows": [{"MinTime": 0, "MaxTime": 100}],
                         "flags": [true, false], "drop": "ui/button"}]},
        {"name": "Canvas", "children": [
            {"template": "ui/button", "name": "Play", "overrides": {"Label/Holder.label": "PLAY", "Label.active": false},
             "components": [{"type": "Holder", "count": 7}]}]}]})"))
        << (w.log.Lines().empty() ? "" : w.log.Lines().back().text);
    SceneObject* menu = w.world.Find("Menu");
    ASSERT_NE(menu, nullptr);
    auto* h = menu->GetComponent<Holder>();
    EXPECT_EQ(menu->layer(), 10);
    EXPECT_NEAR(menu->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->mood, Mood::Angry);
    // The last two hex digits of the colour are alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(h->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(h->peer.Get(), h);
    ASSERT_TRUE(h->other);
    EXPECT_EQ(h->other->Path(), "Canvas/Play/Label");
    EXPECT_EQ(h->windows.at(0).MaxTime, 100);
    EXPECT_EQ(h->flags, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h->drop);

    SceneObject* play = w.world.Find("Canvas/Play");
    ASSERT_NE(play, nullptr);
    auto* ph = play->GetComponent<Holder>();
    EXPECT_EQ(ph->label, "template"); // instance components merge into the template's
    // The count comes from the instance and the label from the template, so merging changes only
    // the fields the instance names.
    EXPECT_EQ(ph->count, 7);
    EXPECT_EQ(ph->peer->gameObject().name(), "Label"); // "@" paths inside a template start at its root
    // Reached through the parent's transform because the override made Label inactive, and the
    // world's Find sees only active objects.
    Transform* label = play->transform().Find("Label");
    EXPECT_FALSE(label->gameObject().activeSelf());
    EXPECT_EQ(label->gameObject().GetComponent<Holder>()->label, "PLAY");
    // The template's "@" now means this instance, Play, even though the instance has a different
    // name from the template's root.
    EXPECT_EQ(label->gameObject().GetComponent<Holder>()->other.Get(), play);

    // A runtime copy of the template and a copy of a live object with an outside reference.
    SceneObject* copy = Instantiate(h->drop, {5, 0, 0}, QuatIdentity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position().x, 5.0f);
    SceneObject* clone = Instantiate(*menu, {0, 0, 0}, QuatIdentity());
    ASSERT_NE(clone, nullptr) << w.log.Lines().back().text;
    auto* ch = clone->GetComponent<Holder>();
    EXPECT_EQ(ch->peer.Get(), ch);              // a reference into the copy points into the copy
    EXPECT_EQ(ch->other.Get(), h->other.Get()); // one outside it keeps its target
}

TEST_F(SceneFile, FaultsStopTheLoadWithOneErrorNamingTheSpot) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Each expected text starts with the path of the object, then the component and field where
    // there is one. Values are not bent to fit: "3" is not taken as a number, 1.5 is not rounded,
    // and 3000000000 is refused because a 32-bit int ends at 2147483647.
    const Case cases[] = {
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A: Nope: unknown component"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "AbstractPart"}]}]})",
         "A: AbstractPart: an abstract type, name one of its concrete kinds"},
        {R"({"scene": "S", "objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "cont": 1}]}]}]})",
         "A/B: Holder.cont: unknown field"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Holder", "count": "3"}]}]})",
         "A: Holder.count: expected an integer"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Holder", "count": 3000000000}]}]})",
         "A: Holder.count: integer out of 32-bit range"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Holder", "mood": "Sad"}]}]})",
         "A: Holder.mood: unknown enum value"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Holder", "other": "@Missing"}]}]})",
         "A: Holder.other: dangling reference \"@Missing\""},
        {R"({"scene": "S", "objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Holder", "peer": "@A"}]}]})",
         "B: Holder.peer: \"A\" has no Holder"},
        {R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Holder", "windows": [{"MinTime": 1.5}]}]}]})",
         "A: Holder.windows: MinTime: expected an integer"},
        {R"({"scene": "S", "objects": [{"template": "ui/none", "name": "X"}]})", "missing template \"ui/none\""},
        {R"({"scene": "S", "objects": [{"template": "../secret", "name": "X"}]})", "missing template"},
        {R"({"scene": "S", "objects": [{"template": "ui/button", "overrides": {"Nothing/Holder.label": "x"}}]})",
         "no object \"Nothing\" in the template"},
        {R"({"scene": "S", "objects": [{"name": "A", "colour": 1}]})", "A: colour: unknown key"},
        {R"({"scene": "S", "objects": [{"components": []}]})", "name: an object needs a name"},
        {R"({"objects": []})", "missing scene name"},
        {R"([1, 2)", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps the log to that case's lines, so exactly one line can be
        // demanded.
        TestWorld w;
        EXPECT_FALSE(w.Load(c.json, "bad.json")) << c.json;
        // Has to be an ASSERT, since the checks after it index the first line.
        ASSERT_EQ(w.log.Lines().size(), 1u) << c.json;
        EXPECT_EQ(w.log.Lines()[0].level, LogLevel::Error);
        EXPECT_NE(w.log.Lines()[0].text.find(c.expected), std::string::npos) << w.log.Lines()[0].text;
        EXPECT_NE(w.log.Lines()[0].text.find("bad.json"), std::string::npos) << w.log.Lines()[0].text;
        EXPECT_EQ(w.world.ObjectCount(), 0u) << "a failed load leaves nothing behind: " << c.json;
    }
}

TEST_F(SceneFile, BackgroundLoadReportsProgressThenActivates) {
    // Writes objects O0 to O999, enough that building them takes several frames. The comma is put
    // before every entry but the first, which keeps the list valid JSON.
    std::ofstream(root_ / "big.json") << [] {
        std::string s = R"({"scene": "Big", "objects": [)";
        for (int i = 0; i < 1000; ++i) s += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + "\"}";
        return s + "]}";
    }();
    std::ofstream(root_ / "start.json") << R"({"scene": "Start", "objects": [{"name": "Keep"}]})";
    TestWorld w;
    w.world.scenes().SetBuildList({{"Start", "start.json"}, {"Big", "big.json"}});
    ASSERT_TRUE(w.world.scenes().LoadNow("Start"));
    SceneObject* kept = w.world.CreateObject("Music");
    // Music is marked to outlive the switch while Keep, which belongs to Start, is not. The checks
    // after the load tell the two apart.
    w.world.DontDestroyOnLoad(kept);
    auto op = w.world.scenes().LoadSceneAsync("Big");
    std::vector<float> progress;
    // The limit of 100 frames makes a load that never finishes fail at the ASSERT below instead of
    // hanging the run.
    while (!op->isDone && progress.size() < 100) {
        w.Step();
        progress.push_back(op->progress);
        // The old scene stays active for as long as the operation is unfinished; the switch and
        // isDone are seen in the same frame.
        if (!op->isDone) {
            EXPECT_EQ(w.world.activeScene().name(), "Start");
        }
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_GT(progress.size(), 3u); // spread over several frames
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    // Building the objects fills the range up to 0.9. The load is seen resting there for the frame
    // before activation, which then takes it to 1.
    EXPECT_FLOAT_EQ(progress[progress.size() - 2], 0.9f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(w.world.activeScene().name(), "Big");
    EXPECT_EQ(w.world.activeScene().buildIndex(), 1);
    EXPECT_EQ(w.world.Find("Keep"), nullptr);
    EXPECT_EQ(w.world.Find("Music"), kept); // kept across the load
    // The last object in the file, so finding it shows that the building ran to the end.
    EXPECT_NE(w.world.Find("O999"), nullptr);

    // Reload by build index switches at the end of the frame.
    w.world.scenes().LoadScene(0);
    // LoadScene only records the request, so the old scene is still active until the frame has
    // run.
    EXPECT_EQ(w.world.activeScene().name(), "Big");
    w.Step();
    EXPECT_EQ(w.world.activeScene().name(), "Start");
}

// A second request while a background load is staged replaces it: the staged objects go, the
// first operation reads failed, and a warning names both scenes.
TEST_F(SceneFile, ASecondLoadWhileOneIsStagedCancelsTheFirst) {
    std::ofstream(root_ / "big.json") << [] {
        std::string s = R"({"scene": "Big", "objects": [)";
        for (int i = 0; i < 1000; ++i) s += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + "\"}";
        return s + "]}";
    }();
    std::ofstream(root_ / "small.json") << [] {
        std::string s = R"({"scene": "Small", "objects": [)";
        for (int i = 0; i < 10; ++i) s += std::string(i ? "," : "") + R"({"name": "S)" + std::to_string(i) + "\"}";
        return s + "]}";
    }();
    // Both ways of asking for the second scene must cancel the first load, so the same checks run
    // for each in a new world.
    for (bool secondIsAsync : {true, false}) {
        TestWorld w;
        w.world.scenes().SetBuildList({{"Big", "big.json"}, {"Small", "small.json"}});
        auto first = w.world.scenes().LoadSceneAsync("Big");
        w.Step(2); // two frames of building: 400 objects staged
        ASSERT_FALSE(first->isDone);
        // 200 objects are built in a frame, so two frames give 400. They already count as objects
        // of the world although their scene isn't active yet.
        ASSERT_EQ(w.world.ObjectCount(), 400u);
        // A request that cannot start leaves the staged load alone.
        EXPECT_TRUE(w.world.scenes().LoadSceneAsync("Nope")->failed);
        EXPECT_FALSE(w.world.scenes().LoadNow("Nope"));
        EXPECT_FALSE(first->isDone);
        EXPECT_EQ(w.world.ObjectCount(), 400u);
        std::shared_ptr<AsyncOperation> second;
        // Only the async call returns an operation. For the other form the pointer stays null, and
        // the loop below watches the active scene's name instead.
        if (secondIsAsync) second = w.world.scenes().LoadSceneAsync("Small");
        else w.world.scenes().LoadScene("Small");
        for (int frame = 0; frame < 10 && !(second ? second->isDone : w.world.activeScene().name() == "Small"); ++frame)
            w.Step();
        EXPECT_TRUE(first->isDone && first->failed);
        // Building counts for 0.9 of the progress and 400 of 1000 objects were done, so it stays
        // at 0.9 * 0.4 = 0.36.
        EXPECT_FLOAT_EQ(first->progress, 0.9f * 0.4f); // where it stopped
        if (second) {
            EXPECT_TRUE(second->isDone && !second->failed);
        }
        EXPECT_EQ(w.world.activeScene().name(), "Small");
        EXPECT_EQ(w.world.ObjectCount(), 10u) << "nothing of the cancelled load stays";
        EXPECT_EQ(w.log.Count(LogLevel::Warning, "Background load of scene 'Big' cancelled: scene 'Small'"), 1);
        // The 600 objects that were left would need three more frames at 200 a frame, so a load
        // that was still running would have time to show itself here.
        w.Step(3);
        EXPECT_EQ(w.world.activeScene().name(), "Small"); // the cancelled load never comes back
    }
}

// A background load's file is parsed off the frame; a file that is not JSON fails its operation
// at the next end of frame with one error line, and one replaced while it parses leaves nothing.
TEST_F(SceneFile, ABackgroundLoadOfABrokenFileFailsAtTheNextFrameAndChangesNothing) {
    std::ofstream(root_ / "start.json") << R"({"scene": "Start", "objects": [{"name": "Keep"}]})";
    // The list and the object are never closed, so the text ends too early to be JSON.
    std::ofstream(root_ / "broken.json") << R"({"scene": "Broken", "objects": [)";
    std::ofstream(root_ / "small.json") << R"({"scene": "Small", "objects": [{"name": "S"}]})";
    TestWorld w;
    w.world.scenes().SetBuildList({{"Start", "start.json"}, {"Broken", "broken.json"}, {"Small", "small.json"}});
    ASSERT_TRUE(w.world.scenes().LoadNow("Start"));
    auto broken = w.world.scenes().LoadSceneAsync("Broken");
    // The fault isn't reported by the call itself; the operation reads as unfinished until the
    // next Step takes the result of the parse.
    EXPECT_FALSE(broken->isDone);
    w.Step();
    EXPECT_TRUE(broken->isDone && broken->failed);
    EXPECT_EQ(w.log.Count(LogLevel::Error, "broken.json: not valid JSON"), 1);
    EXPECT_EQ(w.world.activeScene().name(), "Start");
    EXPECT_NE(w.world.Find("Keep"), nullptr);

    auto first = w.world.scenes().LoadSceneAsync("Broken"); // replaced before its parse is taken
    auto second = w.world.scenes().LoadSceneAsync("Small");
    // Checked before any Step: the second request marks the first as failed at once, without
    // waiting for the frame's end.
    EXPECT_TRUE(first->isDone && first->failed);
    EXPECT_EQ(w.log.Count(LogLevel::Warning, "Background load of scene 'Broken' cancelled: scene 'Small'"), 1);
    for (int frame = 0; frame < 5 && !second->isDone; ++frame) w.Step();
    EXPECT_TRUE(second->isDone && !second->failed);
    EXPECT_EQ(w.world.activeScene().name(), "Small");
    // The one line counted is from the first attempt above. The replaced load read the same broken
    // file, and a second line would mean its result had been used.
    EXPECT_EQ(w.log.Count(LogLevel::Error, "not valid JSON"), 1) << "the replaced load was never built";
}

// The build list and the requests that cannot start: each is refused with one error line and
// changes nothing; activation listeners hear every switch until removed.
TEST_F(SceneFile, BuildListFaultsAndUnknownScenesAreRefusedWithOneLine) {
    // Covers an empty list, a wrong key, a value that isn't a list, an entry that isn't text, and
    // a wrong file ending. The expected text is only a part of the line, enough to tell the two
    // kinds of refusal apart.
    const struct { const char* list; const char* line; } badLists[] = {
        {R"([])", "build.json: expected {\"scenes\""},
        {R"({"levels": []})", "build.json: expected {\"scenes\""},
        {R"({"scenes": "scenes/A.json"})", "build.json: expected {\"scenes\""},
        {R"({"scenes": ["scenes/A.json", 3]})", "every entry is a scene file path ending in .json"},
        {R"({"scenes": ["scenes/A.txt"]})", "every entry is a scene file path ending in .json"},
    };
    for (const auto& c : badLists) {
        std::ofstream(root_ / "build.json") << c.list;
        TestWorld w;
        // Set before the faulty file is read, so that the index check below can show that a
        // refused list doesn't replace or empty the one in use.
        w.world.scenes().SetBuildList({{"Keep", "keep.json"}});
        EXPECT_FALSE(w.world.scenes().LoadBuildList()) << c.list;
        EXPECT_EQ(w.log.Count(LogLevel::Error, c.line), 1) << c.list;
        EXPECT_EQ(w.world.scenes().BuildIndexOf("Keep"), 0) << "the old list stays: " << c.list;
    }

    std::ofstream(root_ / "build.json") << R"({"scenes": ["A.json", "B.json"]})";
    std::ofstream(root_ / "A.json") << R"({"scene": "A", "objects": [{"name": "InA"}]})";
    std::ofstream(root_ / "B.json") << R"({"scene": "B", "objects": [{"name": "InB"}]})";
    TestWorld w;
    ASSERT_TRUE(w.world.scenes().LoadBuildList());
    // The index is the position in the list, counted from zero: A is 0, B is 1, and an unknown
    // name gives -1.
    EXPECT_EQ(w.world.scenes().BuildIndexOf("B"), 1);
    EXPECT_EQ(w.world.scenes().BuildIndexOf("Nope"), -1);
    std::vector<std::string> heard;
    // The returned number is the handle for removing this listener later. The prefixes "1:" and
    // "2:" show which listener heard a switch, and in what order.
    const int first = w.world.scenes().AddActivatedListener([&](const Scene& s) { heard.push_back("1:" + s.name()); });
    w.world.scenes().AddActivatedListener([&](const Scene& s) { heard.push_back("2:" + s.name()); });
    ASSERT_TRUE(w.world.scenes().LoadNow("A"));
    EXPECT_FALSE(w.world.scenes().LoadNow("Nope"));
    EXPECT_EQ(w.log.Count(LogLevel::Error, "Scene 'Nope' couldn't be loaded because it has not been added to the build list"), 1);
    // A name ending in .json is tried as a file although it isn't in the build list, so the error
    // is about the file and not about the list.
    EXPECT_FALSE(w.world.scenes().LoadNow("missing.json"));
    EXPECT_EQ(w.log.Count(LogLevel::Error, "Cannot load scene file missing.json"), 1);
    auto failed = w.world.scenes().LoadSceneAsync("Nope");
    EXPECT_TRUE(failed->isDone && failed->failed);
    // This call has no operation to read the failure from, so the log is the only sign of it.
    w.world.scenes().LoadScene(7);
    EXPECT_EQ(w.log.Count(LogLevel::Error, "Scene with build index 7 is not in the build list"), 1);
    // Runs a frame to show that none of the refused requests was kept for the frame's end, where a
    // pending switch would take place.
    w.Step();
    EXPECT_EQ(w.world.activeScene().name(), "A");
    EXPECT_NE(w.world.Find("InA"), nullptr);
    w.world.scenes().RemoveActivatedListener(first);
    w.world.scenes().LoadScene(1);
    w.Step();
    EXPECT_EQ(w.world.activeScene().name(), "B");
    // A is heard by both in the order they were added, B only by the listener that was left. The
    // refused requests add nothing, since no scene was activated.
    EXPECT_EQ(heard, (std::vector<std::string>{"1:A", "2:A", "2:B"}));
}

namespace {
// Holds a list of references, whose entries can be filled in only once the objects they name
// exist.
class RefList : public Component {
    TRIFORM_COMPONENT(RefList, Component)
public:
    std::vector<Ref<SceneObject>> targets;
    static void Describe(TypeBuilder<RefList>& t) { t.Field("targets", &RefList::targets); }
};
struct RegisteredRefList {
    RegisteredRefList() { TypeRegistry::Register<RefList>(); }
} registeredRefList;
} // namespace

TEST_F(SceneFile, AnInstanceListReplacesTheTemplatesListWithItsReferences) {
    // The template's one-entry list is waiting for a reference when the instance's longer list
    // replaces it; only the instance's references may land.
    std::ofstream(root_ / "templates" / "holder.json")
        << R"({"name": "H", "components": [{"type": "RefList", "targets": ["@"]}]})";
    TestWorld w;
    // X replaces the list through an override and Y through a merged component, with three and
    // four entries against the template's one. If the template's waiting "@" still landed, the
    // first entry would be X or Y itself and not A or B.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "A"}, {"name": "B"},
        {"template": "holder", "name": "X", "overrides": {"RefList.targets": ["@A", "@B", "@A"]}},
        {"template": "holder", "name": "Y", "components": [{"type": "RefList", "targets": ["@B", "@B", "@B", "@A"]}]}]})"));
    // Turns the references into names in list order, with "null" for one that was never filled, so
    // a wrong length, order or target shows up in one comparison.
    auto names = [&](const char* path) {
        std::vector<std::string> out;
        for (const auto& r : w.world.Find(path)->GetComponent<RefList>()->targets) out.push_back(r ? r->name() : "null");
        return out;
    };
    EXPECT_EQ(names("X"), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(names("Y"), (std::vector<std::string>{"B", "B", "B", "A"}));
}
