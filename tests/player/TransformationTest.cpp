// Form changes: departure and arrival of all six, the formula cars, real-time transit, health.
#include "player/Transformation.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "combat/HealthManager.h"
#include "platform/addons/Minimap.h"
#include "platform/addons/VehicleCamera.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Smooth.h"
#include "platform/physics/Rigidbody.h"
#include "player/TransitOrbit.h"

using namespace engine;
using Form = Transformation::Form;

namespace {

// Builds the JSON for one form. The flag is the name of the HealthManager field to switch on,
// spliced in as a key. Every form starts with 1000 health and draws on the same slider, so only
// the maximum tells their bars apart: 1000 fills a robot's bar but half of a car's 2000.
std::string FormObject(const char* name, const char* flag, int maxHealth, bool active) {
    return std::string(R"({"name": ")") + name + R"(", "tag": "Player", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": "HealthManager", ")" + flag + R"(": true, "playerHealth": 1000, "MaxHealth": )" +
           std::to_string(maxHealth) + R"(, "playerHealthSlider": "@Canvas/Health"}]})";
}

// Change models start hidden, each with an animator and its own audio source, so a test can count
// the sounds of one model apart from the others.
std::string Model(const char* name) {
    return std::string(R"({"name": ")") + name +
           R"(", "active": false, "components": [{"type": "Animator", "controller": "anim/test/transit.controller.json"},
            {"type": "AudioSource"}]})";
}

// The designer's starting state: the robot, its controls and its camera shown, the rest hidden.
std::string Scene() {
    // Joined from raw strings and the two helpers above, so commas between the parts have to be
    // kept by hand. The fields RobotToFormulaCar and ZebraToFormulaCar point at objects named the
    // other way round, FormulaToRobot and FormulaToZebra. The buttons begin with start1.png and
    // start2.png, sprites that no change uses, so a forgotten icon update shows.
    return std::string(R"({"scene": "GamePlay", "objects": [
  {"name": "GameController", "tag": "GameController", "components": [{"type": "Transformation",
    "PlayerCamera": "@PlayerCamera", "CarCamera": "@CarCamera", "ZebraCamera": "@ZebraCamera",
    "Player": "@Player", "Car": "@Car", "Zebra": "@Zebra", "FormulaCar": "@FormulaCar",
    "PlayerControl": "@Canvas/PlayerControl", "CarControl": "@Canvas/CarControl", "ZebraControl": "@Canvas/ZebraControl",
    "Joystick": "@Canvas/Joystick", "TransformBtn1": "@Canvas/Btn1", "TransformBtn2": "@Canvas/Btn2",
    "RobotToCar": "@RobotToCar", "CarToZebra": "@CarToZebra", "RobotToZebra": "@RobotToZebra",
    "RobotToFormulaCar": "@FormulaToRobot", "ZebraToFormulaCar": "@FormulaToZebra",
    "CarTrnsfrm": "car.png", "RobotTrnsfrm": "robot.png", "ZebraTrnsfrm": "zebra.png",
    "map": "@Canvas/Map", "Sound": ["gen:coin", "gen:heal", "gen:hit"]}]},
  {"name": "PlayerCamera"},
  {"name": "ZebraCamera", "active": false},
  {"name": "CarCamera", "active": false, "components": [{"type": "VehicleCamera", "target": "@Car"}]},
  )") + FormObject("Player", "robot", 1000, true) + ",\n" + FormObject("Zebra", "Zebra", 1000, false) + ",\n" +
           FormObject("Car", "Car", 2000, false) + ",\n" + FormObject("FormulaCar", "Car", 4000, false) + ",\n" +
           Model("RobotToCar") + ",\n" + Model("CarToZebra") + ",\n" + Model("RobotToZebra") + ",\n" +
           Model("FormulaToRobot") + ",\n" + Model("FormulaToZebra") + R"(,
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Health", "components": [{"type": "RectTransform"}, {"type": "Image", "fillMethod": "Horizontal"}]},
    {"name": "PlayerControl", "components": [{"type": "RectTransform"}]},
    {"name": "CarControl", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "ZebraControl", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "Joystick", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"}]},
    {"name": "Btn1", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "start1.png"}]},
    {"name": "Btn2", "components": [{"type": "RectTransform"}, {"type": "Image", "sprite": "start2.png"}]},
    {"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"},
                                   {"type": "Minimap", "target": "@Player"}]}]}]})";
}

// These three tables are indexed by the numeric value of Form, so their order has to follow the
// enum: robot, zebra, car. Reordering one alone would pair a body with another form's camera or
// controls.
const char* kBodies[] = {"Player", "Zebra", "Car"};
const char* kCameras[] = {"PlayerCamera", "ZebraCamera", "CarCamera"};
const char* kControls[] = {"Canvas/PlayerControl", "Canvas/ZebraControl", "Canvas/CarControl"};

// A loaded scene plus short ways to reach its parts. Objects are looked up anew on each call,
// hidden ones included, since most of what these tests ask about is hidden at some time.
struct FormsFixture {
    GameFixture f;
    // The formula flag is set before the scene loads, and the single step lets the components
    // start before a test presses anything.
    explicit FormsFixture(bool formula = false) {
        GameManager::Instance().formulaPlayer = formula;
        EXPECT_TRUE(f.w.Load(Scene()));
        f.w.Step();
    }
    Transformation& T() { return *Get("GameController").GetComponent<Transformation>(); }
    // Finds hidden objects too, through the component's references and the camera list.
    SceneObject& Get(std::string_view name) {
        // The result is a reference, so the name has to exist. GameController itself is not in the
        // list below, which is why T() can call Get without going round in circles: the name drops
        // through to the world lookup.
        Transformation* t = nullptr;
        if (SceneObject* gc = f.w.world.Find("GameController")) t = gc->GetComponent<Transformation>();
        if (t) {
            // Names here are those of the scene objects, with the Canvas path where there is one,
            // so they match the strings in the tables and not always the field names.
            const std::pair<std::string_view, SceneObject*> refs[] = {
                {"PlayerCamera", t->PlayerCamera.Get()}, {"ZebraCamera", t->ZebraCamera.Get()},
                {"CarCamera", t->CarCamera.Get()}, {"Player", t->Player.Get()}, {"Zebra", t->Zebra.Get()},
                {"Car", t->Car.Get()}, {"FormulaCar", t->FormulaCar.Get()}, {"RobotToCar", t->RobotToCar.Get()},
                {"CarToZebra", t->CarToZebra.Get()}, {"RobotToZebra", t->RobotToZebra.Get()},
                {"FormulaToRobot", t->RobotToFormulaCar.Get()}, {"FormulaToZebra", t->ZebraToFormulaCar.Get()},
                {"Canvas/PlayerControl", t->PlayerControl.Get()}, {"Canvas/CarControl", t->CarControl.Get()},
                {"Canvas/ZebraControl", t->ZebraControl.Get()}, {"Canvas/Map", t->map.Get()}};
            // A reference that is null does not end the search; the name is then tried in the
            // world as well.
            for (const auto& [n, o] : refs)
                if (n == name && o) return *o;
        }
        SceneObject* o = f.w.world.Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool Shown(std::string_view name) { return Get(name).activeSelf(); }
    HealthManager& Health(std::string_view name) { return *Get(name).GetComponent<HealthManager>(); }
    Image& Btn(int i) { return i == 1 ? *T().TransformBtn1 : *T().TransformBtn2; }
    bool BtnShown(int i) { return Btn(i).gameObject().activeSelf(); }
    float JoystickAlpha() { return T().Joystick->alpha; }

    // Puts the scene in a stable form, as an earlier change would have left it.
    void PutIn(Form form) {
        // Exactly one flag ends up true. The bodies, cameras and controls are set to match,
        // because a change hides and shows them from this state.
        Transformation& t = T();
        t.RobotPlayer = form == Form::Robot;
        t.ZebraPlayer = form == Form::Zebra;
        t.CarPlayer = form == Form::Car;
        for (int i = 0; i < 3; ++i) {
            const bool on = static_cast<int>(form) == i;
            // For a formula character in car form the regular Car stays hidden, and FormulaCar is
            // shown after the loop in its place.
            Get(kBodies[i]).SetActive(on && !(form == Form::Car && GameManager::Instance().formulaPlayer));
            Get(kCameras[i]).SetActive(on);
            Get(kControls[i]).SetActive(on);
        }
        if (form == Form::Car && GameManager::Instance().formulaPlayer) Get("FormulaCar").SetActive(true);
        // Only the alpha is set here; whether the joystick takes input is left as it was, and the
        // tests check that after the arrival.
        t.Joystick->alpha = form == Form::Car ? 0.0f : 1.0f;
    }
    // Calls the component directly and not through the button, so an option can be pressed even
    // while its button is hidden.
    void Press(int option) { option == 1 ? T().TransformOptionOne() : T().TransformOptionTwo(); }
};

// One row of the table below. With poseFromModel the arriving form stands where the model is at
// the end of the transit, otherwise where the departing form stood. With lifted it is raised by
// 1.5 on top of that.
struct Change {
    const char* name;
    int option;
    Form from, to;
    const char* model, *trigger;
    bool poseFromModel, lifted;
    const char *icon1, *icon2;
};

// The six changes: which model, which trigger, where the arrival stands, the icons it leaves.
const Change kChanges[] = {
    {"robot to car", 1, Form::Robot, Form::Car, "RobotToCar", "ToCar", true, true, "zebra.png", "robot.png"},
    {"car to zebra", 1, Form::Car, Form::Zebra, "CarToZebra", "ToZebra", false, false, "robot.png", "car.png"},
    {"zebra to robot", 1, Form::Zebra, Form::Robot, "RobotToZebra", "ToRobot", false, false, "car.png", "zebra.png"},
    {"robot to zebra", 2, Form::Robot, Form::Zebra, "RobotToZebra", "ToZebra", true, false, "robot.png", "car.png"},
    {"car to robot", 2, Form::Car, Form::Robot, "RobotToCar", "ToRobot", true, false, "car.png", "zebra.png"},
    {"zebra to car", 2, Form::Zebra, Form::Car, "CarToZebra", "ToCar", true, true, "zebra.png", "robot.png"},
};

// The two counts bracket 1.3 s. Frame 78 would fall on 78/60 = 1.3 exactly, where rounding could
// decide either way, so the tests look at frame 77 and then at frame 79 and never between.
constexpr int kFramesBefore = 77; // 1.283 s of 1/60 s frames: still in transit
constexpr int kFramesAfter = 2;   // then 1.317 s: arrived

// The state that has to hold from the press until the arrival. It is checked twice, right after
// the press and on the last frame before the arrival, so it must not depend on a step having run.
void ExpectTransit(FormsFixture& s, const Change& c) {
    Transformation& t = s.T();
    // The flags name the coming form as soon as the button is pressed, although no body is visible
    // yet.
    EXPECT_EQ(t.RobotPlayer, c.to == Form::Robot);
    EXPECT_EQ(t.ZebraPlayer, c.to == Form::Zebra);
    EXPECT_EQ(t.CarPlayer, c.to == Form::Car);
    EXPECT_TRUE(s.Shown(c.model));
    for (const char* m : {"RobotToCar", "CarToZebra", "RobotToZebra", "FormulaToRobot", "FormulaToZebra"})
        if (std::string_view(m) != c.model) { EXPECT_FALSE(s.Shown(m)) << m; }
    for (int i = 0; i < 3; ++i) {
        // Both the departing and the arriving body are hidden: during the transit the model stands
        // in for them.
        EXPECT_FALSE(s.Shown(kBodies[i])) << kBodies[i];
        EXPECT_FALSE(s.Shown(kCameras[i])) << kCameras[i];
        EXPECT_FALSE(s.Shown(kControls[i])) << kControls[i];
    }
    EXPECT_FALSE(s.BtnShown(1));
    EXPECT_FALSE(s.BtnShown(2));
    // Alpha 0 only makes the joystick invisible; the two flags below are what keep it from taking
    // touches.
    EXPECT_EQ(s.JoystickAlpha(), 0.0f);
    EXPECT_FALSE(t.Joystick->interactable);
    EXPECT_FALSE(t.Joystick->blocksRaycasts);
}

} // namespace

TEST(Transformation, EveryChangeDepartsThroughItsModelAndArrivesAfterOnePointThreeSecondsOfRealTime) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        FormsFixture s;
        // Every row gets a fresh scene, so nothing is carried over from the change before it.
        s.PutIn(c.from);
        const int from = static_cast<int>(c.from), to = static_cast<int>(c.to);
        SceneObject& departing = s.Get(kBodies[from]);
        departing.transform().SetPositionAndRotation({4, 0.5f, -7}, QuatFromEuler({0, 35, 0}));
        // 500 differs from the 1000 each form starts with, so finding it on the arriving form
        // proves that it was handed over.
        s.Health(kBodies[from]).playerHealth = 500;

        s.Press(c.option);
        SceneObject& model = s.Get(c.model);
        // Checked before any step: the model takes the departing form's position and heading
        // within the press itself.
        EXPECT_NEAR(glm::distance(model.transform().position(), Vec3(4, 0.5f, -7)), 0, 1e-5f);
        EXPECT_NEAR(model.transform().eulerAngles().y, 35, 1e-3f);
        EXPECT_EQ(model.GetComponent<AudioSource>()->playCount(), 1);
        ExpectTransit(s, c);

        // A clip that carries its model away moves the arrival only where the model is the pose source.
        model.transform().SetPositionAndRotation({10, 0.5f, -7}, QuatFromEuler({0, 80, 0}));
        // The animator needs a step to enter the state named after the trigger. This step is the
        // first of the 77, hence the minus one below.
        s.f.w.Step();
        EXPECT_TRUE(model.GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName(c.trigger));
        s.f.w.Step(kFramesBefore - 1);
        ExpectTransit(s, c);
        EXPECT_TRUE(s.T().InTransit());

        // Now 79 frames have passed since the press, which is beyond 1.3 s.
        s.f.w.Step(kFramesAfter);
        EXPECT_FALSE(s.T().InTransit());
        SceneObject& arriving = s.Get(kBodies[to]);
        EXPECT_TRUE(arriving.activeSelf());
        EXPECT_FALSE(model.activeSelf());
        EXPECT_FALSE(departing.activeSelf());
        // The model was moved from x 4 to x 10 during the transit, which separates the two pose
        // sources. Robot to car ends at (10, 2, -7) facing 80 degrees, from the model and the
        // lift; car to zebra ends at (4, 0.5, -7) facing 35, as if the model had not moved.
        const Vec3 base = c.poseFromModel ? Vec3(10, 0.5f, -7) : Vec3(4, 0.5f, -7);
        const Vec3 expected = base + Vec3(0, c.lifted ? 1.5f : 0.0f, 0);
        EXPECT_NEAR(glm::distance(arriving.transform().position(), expected), 0, 1e-4f);
        EXPECT_NEAR(arriving.transform().eulerAngles().y, c.poseFromModel ? 80 : 35, 1e-3f);
        // The component keeps the lifted position in temp, so it is compared only for the two
        // changes that arrive as a car.
        if (c.lifted) { EXPECT_NEAR(glm::distance(s.T().temp, expected), 0, 1e-4f); }
        for (int i = 0; i < 3; ++i) {
            // Exactly one camera and one set of controls may be on, the arriving form's.
            EXPECT_EQ(s.Shown(kCameras[i]), i == to) << kCameras[i];
            EXPECT_EQ(s.Shown(kControls[i]), i == to) << kControls[i];
        }
        EXPECT_FLOAT_EQ(s.Health(kBodies[to]).playerHealth, 500);
        // The car has no use for the joystick, so it stays invisible and dead there and comes back
        // in full for the other two forms.
        EXPECT_FLOAT_EQ(s.T().Joystick->gameObject().GetComponent<CanvasGroup>()->alpha, c.to == Form::Car ? 0 : 1);
        EXPECT_EQ(s.T().Joystick->interactable, c.to != Form::Car);
        EXPECT_EQ(s.T().Joystick->blocksRaycasts, c.to != Form::Car);
        EXPECT_TRUE(s.BtnShown(1));
        EXPECT_TRUE(s.BtnShown(2));
        EXPECT_EQ(s.Btn(1).sprite, c.icon1);
        EXPECT_EQ(s.Btn(2).sprite, c.icon2);
        // The map follows whichever body is current; left on the departing one, it would track a
        // hidden object.
        EXPECT_EQ(s.Get("Canvas/Map").GetComponent<Minimap>()->GetTarget(), &arriving);
        if (c.to == Form::Car) { EXPECT_EQ(s.Get("CarCamera").GetComponent<VehicleCamera>()->target.Get(), &arriving); }
    }
}

TEST(Transformation, HealthTravelsAndTheBarIsDrawnAgainstTheArrivingFormsMaximum) {
    // The amount of health is carried over unscaled, and only the bar changes its measure: 500 is
    // half of a robot's 1000 but 0.25 of a car's 2000, and 600 of a car's 2000 becomes 0.6 of a
    // robot's 1000.
    struct Case { const char* name; int option; Form from; float health; float bar; } cases[] = {
        {"250 of 1000 robot becomes a zebra of 1000", 2, Form::Robot, 250, 0.25f},
        {"500 of 1000 robot becomes a car of 2000", 1, Form::Robot, 500, 0.25f},
        {"600 of 2000 car becomes a robot of 1000", 2, Form::Car, 600, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormsFixture s;
        s.PutIn(c.from);
        // The field is written without redrawing the bar, so the fill checked at the end has to
        // come from the change.
        s.Health(kBodies[static_cast<int>(c.from)]).playerHealth = c.health;
        s.Press(c.option);
        s.f.w.Step(kFramesBefore + kFramesAfter);
        const Form to = s.T().ActiveForm();
        EXPECT_FLOAT_EQ(s.Health(kBodies[static_cast<int>(to)]).playerHealth, c.health);
        EXPECT_FLOAT_EQ(s.f.w.world.Find("Canvas/Health")->GetComponent<Image>()->fillAmount(), c.bar);
    }
}

TEST(Transformation, FormulaCharacterUsesTheFormulaCarAndItsModelsOnly) {
    // The four rows with a car at one end. Rows 2 and 3 run between zebra and robot and have no
    // formula version.
    const Change* carChanges[] = {&kChanges[0], &kChanges[1], &kChanges[4], &kChanges[5]};
    // Runs parallel to carChanges: entry k is the model that replaces the regular one of the same
    // change.
    const char* formulaModel[] = {"FormulaToRobot", "FormulaToZebra", "FormulaToRobot", "FormulaToZebra"};
    for (int k = 0; k < 4; ++k) {
        const Change& c = *carChanges[k];
        SCOPED_TRACE(c.name);
        FormsFixture s(true);
        s.PutIn(c.from);
        // The tables only know the regular Car, so the formula car has to be swapped in wherever
        // the car form is meant.
        SceneObject& departing = c.from == Form::Car ? s.Get("FormulaCar") : s.Get(kBodies[static_cast<int>(c.from)]);
        departing.transform().SetPosition({2, 0, 3});
        s.Health(c.from == Form::Car ? "FormulaCar" : kBodies[static_cast<int>(c.from)]).playerHealth = 700;
        s.Press(c.option);
        EXPECT_TRUE(s.Shown(formulaModel[k]));
        EXPECT_FALSE(departing.activeSelf());
        // Looks before every single step, so a regular car that flashes up for one frame is
        // caught; the loop below covers the state after the last step.
        for (int frame = 0; frame < kFramesBefore + kFramesAfter; ++frame) {
            for (const char* regular : {"Car", "RobotToCar", "CarToZebra"}) ASSERT_FALSE(s.Shown(regular)) << regular;
            s.f.w.Step();
        }
        for (const char* regular : {"Car", "RobotToCar", "CarToZebra"}) { EXPECT_FALSE(s.Shown(regular)) << regular; }
        EXPECT_FALSE(s.Shown(formulaModel[k]));
        SceneObject& arriving = c.to == Form::Car ? s.Get("FormulaCar") : s.Get(kBodies[static_cast<int>(c.to)]);
        EXPECT_TRUE(arriving.activeSelf());
        EXPECT_FLOAT_EQ(arriving.GetComponent<HealthManager>()->playerHealth, 700);
        if (c.to == Form::Car) {
            // The departure was at height 0, so the whole 1.5 is the lift.
            EXPECT_NEAR(arriving.transform().position().y, 1.5f, 1e-5f);
            EXPECT_EQ(s.Get("CarCamera").GetComponent<VehicleCamera>()->target.Get(), &arriving);
            // Measured against the formula car's own maximum: 700 of 4000 is 0.175, where the
            // regular car's 2000 would give 0.35.
            EXPECT_FLOAT_EQ(s.f.w.world.Find("Canvas/Health")->GetComponent<Image>()->fillAmount(), 700.0f / 4000);
        }
    }
}

TEST(Transformation, AChangeStartedWhilePausedStillArrivesOnRealTime) {
    FormsFixture s;
    // Game time stands still while frames go on passing, so a transit counted in scaled time would
    // never end. The scale is global and is put back to 1 at the end.
    Time::SetTimeScale(0);
    s.Press(1);
    // The same two frame counts as in the unpaused test, since the pause must not change the
    // duration.
    s.f.w.Step(kFramesBefore);
    EXPECT_TRUE(s.T().InTransit());
    EXPECT_FALSE(s.Shown("Car"));
    s.f.w.Step(kFramesAfter);
    EXPECT_FALSE(s.T().InTransit());
    EXPECT_TRUE(s.Shown("Car"));
    EXPECT_TRUE(s.T().CarPlayer);
    Time::SetTimeScale(1);
}

TEST(Transformation, PressesInTransitAndWithNoFormSetDoNothing) {
    FormsFixture s;
    s.Press(1);
    s.Press(2); // a key still bound to the hidden button
    s.Press(1);
    // The flags already say car after the first press, so without the transit check the second
    // press would count as car to robot and the third as car to zebra.
    EXPECT_TRUE(s.T().CarPlayer);
    EXPECT_FALSE(s.Shown("RobotToZebra"));
    // Car to robot would use this same model, so its being visible proves nothing; a second sound
    // would give the extra change away.
    EXPECT_EQ(s.Get("RobotToCar").GetComponent<AudioSource>()->playCount(), 1);
    s.f.w.Step(kFramesBefore + kFramesAfter);
    EXPECT_TRUE(s.Shown("Car"));
    EXPECT_FALSE(s.Shown("Zebra"));
    EXPECT_FALSE(s.Shown("Player"));

    // With the robot's flag cleared no form is set, and a press has to leave body, buttons and
    // models alone.
    FormsFixture none;
    none.T().RobotPlayer = false;
    none.Press(1);
    none.Press(2);
    EXPECT_TRUE(none.Shown("Player"));
    EXPECT_TRUE(none.BtnShown(1));
    EXPECT_FALSE(none.T().InTransit());
    for (const char* m : {"RobotToCar", "CarToZebra", "RobotToZebra"}) { EXPECT_FALSE(none.Shown(m)) << m; }
}

TEST(Transformation, OptionsTestTheFlagsRobotThenCarThenZebra) {
    // Each row sets two flags that lead to different models, so the one shown tells which was
    // tested first. Car and zebra with option 1 give CarToZebra, the car's change; had the zebra
    // been tested first, it would be RobotToZebra.
    struct Case { bool robot, car, zebra; int option; const char* model; } cases[] = {
        {true, true, false, 1, "RobotToCar"},   {true, false, true, 1, "RobotToCar"},
        {false, true, true, 1, "CarToZebra"},   {true, true, false, 2, "RobotToZebra"},
        {true, false, true, 2, "RobotToZebra"}, {false, true, true, 2, "RobotToCar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " option " + std::to_string(c.option));
        FormsFixture s;
        // The flags are written without touching the bodies, because only the choice of the model
        // is looked at, and that happens within the press.
        s.T().RobotPlayer = c.robot;
        s.T().CarPlayer = c.car;
        s.T().ZebraPlayer = c.zebra;
        s.Press(c.option);
        EXPECT_TRUE(s.Shown(c.model));
    }
}

TEST(Transformation, TheTransitViewCirclesTheModelFromBehindOnRealTime) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(R"({"scene": "test", "objects": [{"name": "Model", "position": [2, 0, 3], "rotation": [0, 90, 0],
      "children": [{"name": "Cam", "active": false, "components": [{"type": "TransitOrbit", "radius": 6, "height": 2,
                    "lookHeight": 1, "startAngle": 180, "degreesPerSecond": 45}]}]}]})"));
    // The camera is hidden at first, so it is found through the model's transform and not by its
    // name in the world.
    SceneObject& cam = f.w.world.Find("Model")->transform().Find("Cam")->gameObject();
    // Switching it on has to place it at once: the position is checked with no step between, so no
    // frame is drawn from elsewhere.
    cam.SetActive(true);
    // Model faces +x, so behind it is -x.
    EXPECT_NEAR(glm::distance(cam.transform().position(), Vec3(-4, 2, 3)), 0, 1e-4f);
    // From (-4, 2, 3) the view goes to the point 1 above the model, (2, 1, 3), which makes the
    // direction (6, -1, 0).
    EXPECT_NEAR(glm::distance(cam.transform().forward(), glm::normalize(Vec3(6, -1, 0))), 0, 1e-4f);
    Time::SetTimeScale(0);
    // Sixty frames are one second, 45 degrees further from 180, although the game is paused.
    f.w.Step(60);
    Time::SetTimeScale(1);
    EXPECT_NEAR(cam.GetComponent<TransitOrbit>()->angle(), 225, 0.01f);
    // Subtracting the camera's own height leaves the level distance to the model's axis, so 6
    // holds only if height and radius both stayed as configured.
    EXPECT_NEAR(glm::distance(cam.transform().position() - Vec3(2, 2, 3), Vec3(0)), 6, 1e-4f);
}

TEST(Transformation, TheArrivingFormWakesAtRestWhateverSpeedItHadWhenItLeft) {
    FormsFixture s;
    SceneObject& zebra = s.Get("Zebra");
    auto* body = zebra.AddComponent<Rigidbody>();
    // Without gravity a body at rest keeps a velocity of exactly zero after it wakes, so the
    // checks at the end can compare exactly.
    body->useGravity = false;
    // The zebra is shown just long enough to pick up speed and is hidden again before the press,
    // as if it had been left in motion.
    zebra.SetActive(true);
    body->SetVelocity({4, 0, 3});
    body->SetAngularVelocity({0, 2, 0});
    s.f.w.Step();
    zebra.SetActive(false);
    s.Press(2); // robot to zebra
    s.f.w.Step(kFramesBefore + kFramesAfter);
    ASSERT_TRUE(zebra.activeSelf());
    EXPECT_EQ(body->velocity(), Vec3(0));
    EXPECT_EQ(body->angularVelocity(), Vec3(0));
}

TEST(Transformation, ATiltedCarGivesWayToAnUprightModelAndForm) {
    FormsFixture s;
    s.PutIn(Form::Car);
    // Pitch 12 and roll -25 are to be dropped and the heading of 70 kept.
    s.Get("Car").transform().SetRotation(QuatFromEuler({12, 70, -25})); // nose up, leaning
    s.Press(2); // car to robot
    s.f.w.Step();
    const Transform& model = s.Get("RobotToCar").transform();
    // The turned up vector has height 1 only when there is neither pitch nor roll left, whatever
    // the heading.
    EXPECT_NEAR((model.rotation() * kUp).y, 1, 1e-4f);
    // DeltaAngle compares across the 360 degree wrap, so 430 would count as 70.
    EXPECT_NEAR(DeltaAngle(model.eulerAngles().y, 70), 0, 0.5f);
    // One step has already run, so this ends on frame 80, still past the arrival.
    s.f.w.Step(kFramesBefore + kFramesAfter);
    const Transform& robot = s.Get("Player").transform();
    ASSERT_TRUE(s.Shown("Player"));
    EXPECT_NEAR((robot.rotation() * kUp).y, 1, 1e-4f);
    EXPECT_NEAR(DeltaAngle(robot.eulerAngles().y, 70), 0, 0.5f);
}

TEST(Transformation, EachChangeDrawsItsSoundFromTheWholeList) {
    FormsFixture s;
    s.T().Sound = {"gen:first-of-two", "gen:second-of-two"}; // unknown clips: each is named in a warning
    // Twelve draws make a missing clip unlikely: if both were equally likely each time, one of
    // them would stay out in about 1 of 2048 runs.
    for (int change = 0; change < 12; ++change) {
        s.Press(change % 2 == 0 ? 1 : 2); // robot to car, car to robot
        s.f.w.Step(kFramesBefore + kFramesAfter);
    }
    // The clips do not exist, so the warnings show which entries were drawn; a choice stuck on one
    // entry would leave the other unnamed.
    EXPECT_TRUE(s.f.w.log.Contains(LogLevel::Warning, "gen:first-of-two"));
    EXPECT_TRUE(s.f.w.log.Contains(LogLevel::Warning, "gen:second-of-two"));
    // Both directions use this model, so all twelve sounds are counted on its one source.
    EXPECT_EQ(s.Get("RobotToCar").GetComponent<AudioSource>()->playCount(), 12);
}
