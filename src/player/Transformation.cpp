/*
 * Carries a form change from button press to arrival. The two option methods pick the pair of
 * forms from the flags; Depart flips the flags, hides the old body and starts the transition
 * model; a timed sequence then ends in Arrive, which places the new body, hands over the health
 * and switches camera, controls, minimap and icons. Small lookups map a form to its objects, and a
 * formula character gets its own car body and car models there. inTransit_ is true from Depart to
 * Arrive and turns away presses in between.
 */
#include "player/Transformation.h"

#include "combat/HealthManager.h"
#include "core/GameManager.h"
#include "platform/addons/Minimap.h"
#include "platform/addons/VehicleCamera.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

using namespace engine;

namespace {

const NameId kToCar = InternName("ToCar");
const NameId kToRobot = InternName("ToRobot");
const NameId kToZebra = InternName("ToZebra");

void SetActive(SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

// The trigger is named after the destination alone, so one model can serve both directions between
// its two forms. Car leaves the switch and takes the final return, as in the other lookups below.
NameId TriggerOf(Transformation::Form to) {
    switch (to) {
    case Transformation::Form::Robot: return kToRobot;
    case Transformation::Form::Zebra: return kToZebra;
    case Transformation::Form::Car: break;
    }
    return kToCar;
}
} // namespace

bool Transformation::FormulaCharacter() const { return GameManager::Instance().formulaPlayer; }

// May return null when a scene reference is not set; Depart and Arrive check for that before they
// use the body.
SceneObject* Transformation::BodyOf(Form form) const {
    switch (form) {
    case Form::Robot: return Player.Get();
    case Form::Zebra: return Zebra.Get();
    case Form::Car: break;
    }
    return FormulaCharacter() ? FormulaCar.Get() : Car.Get();
}

SceneObject* Transformation::RobotCarModel() const {
    return FormulaCharacter() ? RobotToFormulaCar.Get() : RobotToCar.Get();
}

SceneObject* Transformation::ZebraCarModel() const {
    return FormulaCharacter() ? ZebraToFormulaCar.Get() : CarToZebra.Get();
}

SceneObject* Transformation::CameraOf(Form form) const {
    switch (form) {
    case Form::Robot: return PlayerCamera.Get();
    case Form::Zebra: return ZebraCamera.Get();
    case Form::Car: break;
    }
    return CarCamera.Get();
}

SceneObject* Transformation::ControlsOf(Form form) const {
    switch (form) {
    case Form::Robot: return PlayerControl.Get();
    case Form::Zebra: return ZebraControl.Get();
    case Form::Car: break;
    }
    return CarControl.Get();
}

const std::string& Transformation::IconOf(Form form) const {
    switch (form) {
    case Form::Robot: return RobotTrnsfrm;
    case Form::Zebra: return ZebraTrnsfrm;
    case Form::Car: break;
    }
    return CarTrnsfrm;
}

// Zebra is the fallback: it is returned when neither of the other flags is set, even if
// ZebraPlayer is false too.
Transformation::Form Transformation::ActiveForm() const {
    if (RobotPlayer) return Form::Robot;
    if (CarPlayer) return Form::Car;
    return Form::Zebra;
}

void Transformation::Awake() {
    for (const Ref<SceneObject>* o : {&Player, &Car, &Zebra, &FormulaCar, &PlayerControl, &CarControl, &ZebraControl,
                                      &PlayerCamera, &CarCamera, &ZebraCamera, &RobotToCar, &CarToZebra, &RobotToZebra,
                                      &RobotToFormulaCar, &ZebraToFormulaCar})
        if (SceneObject* form = o->Get()) PrepareObjectsAhead(*form);
}

void Transformation::SetFlags(Form form) {
    RobotPlayer = form == Form::Robot;
    ZebraPlayer = form == Form::Zebra;
    CarPlayer = form == Form::Car;
}

void Transformation::ShowButtons(bool shown) {
    if (TransformBtn1) TransformBtn1->gameObject().SetActive(shown);
    if (TransformBtn2) TransformBtn2->gameObject().SetActive(shown);
}

// Works through the canvas group and leaves the object active: alpha hides the stick, and the
// other two settings stop an invisible stick from taking touches.
void Transformation::ShowJoystick(bool shown) {
    if (!Joystick) return;
    Joystick->alpha = shown ? 1.0f : 0.0f;
    Joystick->interactable = shown;
    Joystick->blocksRaycasts = shown;
}

void Transformation::PlayTransitSound(SceneObject& model) {
    // An empty list would index past its end; the change goes on silently.
    if (Sound.empty()) return;
    const int pick = World::Current().random().Range(0, static_cast<int>(Sound.size()));
    if (auto* source = model.GetComponent<AudioSource>()) source->PlayOneShot(Sound[static_cast<std::size_t>(pick)]);
}

void Transformation::FollowCarWithVehicleCamera(SceneObject& car) {
    if (!CarCamera) return;
    if (auto* chase = CarCamera->GetComponent<VehicleCamera>()) chase->Follow(Ref<SceneObject>(&car));
}

// The order of the two forms does not matter. Zebra and Car give the zebra-car model either way
// round, Robot and Car the robot-car model, and a pair without a car the robot-zebra model.
SceneObject* Transformation::ModelBetween(Form a, Form b) const {
    if (a != Form::Car && b != Form::Car) return RobotToZebra.Get();
    return a == Form::Zebra || b == Form::Zebra ? ZebraCarModel() : RobotCarModel();
}

void Transformation::TransformOptionOne() {
    // The buttons are hidden in transit, but their keys and scripted presses are not.
    if (inTransit_) return;
    // Exactly one branch may run, because Depart changes the flags being tested here. From the
    // robot, Depart sets CarPlayer; without the else, the next test would see it and depart again
    // at once.
    if (RobotPlayer) Depart(Form::Robot, Form::Car);
    else if (CarPlayer) Depart(Form::Car, Form::Zebra);
    else if (ZebraPlayer) Depart(Form::Zebra, Form::Robot);
    else return;
    // Has to come after Depart, since DoTransformOptionOne works out the pair from the flags that
    // Depart has just set.
    StartSequence(DoTransformOptionOne());
}

void Transformation::TransformOptionTwo() {
    if (inTransit_) return;
    if (RobotPlayer) Depart(Form::Robot, Form::Zebra);
    else if (CarPlayer) Depart(Form::Car, Form::Robot);
    else if (ZebraPlayer) Depart(Form::Zebra, Form::Car);
    else return;
    StartSequence(DoTransformOptionTwo());
}

// First half of a change. The departing body is hidden but its transform and health are left
// alone, because Arrive still reads them when the wait is over.
void Transformation::Depart(Form from, Form to) {
    SetFlags(to);
    inTransit_ = true;
    ShowButtons(false);
    ShowJoystick(false);
    SceneObject* model = ModelBetween(from, to);
    SceneObject* body = BodyOf(from);
    // A car pitches and rolls on its springs, and may lie on its side: the model that comes out of
    // it stands upright, facing the way it faced, and so does the arriving form.
    if (model && body) model->transform().SetPositionAndRotation(body->transform().position(), Upright(body->transform().rotation()));
    SetActive(ControlsOf(from), false);
    SetActive(body, false);
    SetActive(CameraOf(from), false);
    // Without a model the change still goes on, only with nothing to see or hear: the caller
    // starts the wait all the same and Arrive brings the new form in.
    if (!model) return;
    // The model is switched on before its animator gets the trigger and its audio source the clip,
    // so both are asked to play on an active object.
    model->SetActive(true);
    if (auto* animator = model->GetComponent<Animator>()) animator->SetTrigger(TriggerOf(to));
    PlayTransitSound(*model);
}

// The flags already name the arriving form; each option knows where that one came from.
Sequence Transformation::DoTransformOptionOne() {
    // Not a coroutine itself: the flags are read at the moment of the call and the pair goes to
    // Finish by value, so nothing that happens during the wait can alter it. For example, robot
    // with option one has CarPlayer set by now, which gives Robot to Car.
    if (CarPlayer) return Finish(Form::Robot, Form::Car);
    if (ZebraPlayer) return Finish(Form::Car, Form::Zebra);
    if (RobotPlayer) return Finish(Form::Zebra, Form::Robot);
    return {};
}

Sequence Transformation::DoTransformOptionTwo() {
    if (ZebraPlayer) return Finish(Form::Robot, Form::Zebra);
    if (RobotPlayer) return Finish(Form::Car, Form::Robot);
    if (CarPlayer) return Finish(Form::Zebra, Form::Car);
    return {};
}

Sequence Transformation::Finish(Form from, Form to) {
    co_await WaitRealSeconds(kTransitSeconds);
    Arrive(from, to);
}

// Second half of a change. Pose, speed and health are set while the arriving body is still hidden,
// so it appears complete; a missing model, body or component only skips its own step.
void Transformation::Arrive(Form from, Form to) {
    inTransit_ = false;
    SceneObject* model = ModelBetween(from, to);
    SceneObject* body = BodyOf(to);
    SceneObject* departed = BodyOf(from);
    if (body) {
        // A car coming out of a walker's model, and a walker coming out of the robot–car or robot–zebra
        // model, stand where the model ended up; the other two stand where the departed form stood.
        const bool fromModel = to == Form::Car || (to == Form::Robot && from == Form::Car) ||
                               (to == Form::Zebra && from == Form::Robot);
        // The other two are zebra to robot and car to zebra; they read the transform of the
        // departed body, hidden since Depart. With no source at all, the arriving body keeps the
        // pose it was parked in.
        const Transform* source = fromModel ? (model ? &model->transform() : nullptr)
                                            : (departed ? &departed->transform() : nullptr);
        Transform& t = body->transform();
        if (source) t.SetPositionAndRotation(source->position(), Upright(source->rotation()));
        // Cars are set down from above the source point: a source at height 0.2 puts the car at
        // 1.7. The lift is applied even when no source was found, on top of the car's parked
        // height.
        if (to == Form::Car) {
            temp = t.position();
            temp.y += kCarLift;
            t.SetPosition(temp);
        }
        // The form was parked while hidden; it must not wake with the speed it had when it left.
        if (auto* rb = body->GetComponent<Rigidbody>()) {
            rb->SetVelocity({0, 0, 0});
            rb->SetAngularVelocity({0, 0, 0});
        }
    }

    auto* arriving = body ? body->GetComponent<HealthManager>() : nullptr;
    const auto* leaving = departed ? departed->GetComponent<HealthManager>() : nullptr;
    // Each body keeps its own health count, so the value has to be handed over at every change. If
    // either body lacks the component, the arriving one keeps whatever it had before.
    if (arriving && leaving) {
        arriving->playerHealth = leaving->playerHealth;
        arriving->UpdateSlider();
    }

    SetActive(model, false);
    SetActive(body, true);
    SetActive(CameraOf(to), true);
    SetActive(ControlsOf(to), true);
    // Both car bodies share one camera, so it is pointed at the car in use on each arrival.
    if (to == Form::Car && body) FollowCarWithVehicleCamera(*body);
    if (map && body)
        if (auto* minimap = map->GetComponent<Minimap>()) minimap->SetTarget(body);

    // Each button shows the form it leads to next, so these two lines must agree with the cycles
    // in the option methods. After arriving as the robot, the first shows the car and the second
    // the zebra.
    if (TransformBtn1) TransformBtn1->sprite = IconOf(to == Form::Robot ? Form::Car : to == Form::Zebra ? Form::Robot : Form::Zebra);
    if (TransformBtn2) TransformBtn2->sprite = IconOf(to == Form::Robot ? Form::Zebra : to == Form::Zebra ? Form::Car : Form::Robot);
    ShowButtons(true);
    // Depart hid the joystick whatever the form, so leaving it out here is what keeps it hidden
    // while driving.
    if (to != Form::Car) ShowJoystick(true);
}

// inTransit_ is not listed among the fields, and of the methods only the two button entry points
// are exposed by name.
void Transformation::Describe(TypeBuilder<Transformation>& t) {
    t.Field("RobotPlayer", &Transformation::RobotPlayer)
        .Field("ZebraPlayer", &Transformation::ZebraPlayer)
        .Field("CarPlayer", &Transformation::CarPlayer)
        .Field("PlayerCamera", &Transformation::PlayerCamera)
        .Field("CarCamera", &Transformation::CarCamera)
        .Field("ZebraCamera", &Transformation::ZebraCamera)
        .Field("Player", &Transformation::Player)
        .Field("Car", &Transformation::Car)
        .Field("Zebra", &Transformation::Zebra)
        .Field("FormulaCar", &Transformation::FormulaCar)
        .Field("PlayerControl", &Transformation::PlayerControl)
        .Field("CarControl", &Transformation::CarControl)
        .Field("ZebraControl", &Transformation::ZebraControl)
        .Field("Joystick", &Transformation::Joystick)
        .Field("TransformBtn1", &Transformation::TransformBtn1)
        .Field("TransformBtn2", &Transformation::TransformBtn2)
        .Field("RobotToCar", &Transformation::RobotToCar)
        .Field("CarToZebra", &Transformation::CarToZebra)
        .Field("RobotToZebra", &Transformation::RobotToZebra)
        .Field("RobotToFormulaCar", &Transformation::RobotToFormulaCar)
        .Field("ZebraToFormulaCar", &Transformation::ZebraToFormulaCar)
        .Field("CarTrnsfrm", &Transformation::CarTrnsfrm)
        .Field("RobotTrnsfrm", &Transformation::RobotTrnsfrm)
        .Field("ZebraTrnsfrm", &Transformation::ZebraTrnsfrm)
        .Field("map", &Transformation::map)
        .Field("Sound", &Transformation::Sound)
        .Field("temp", &Transformation::temp)
        .Method("TransformOptionOne", &Transformation::TransformOptionOne)
        .Method("TransformOptionTwo", &Transformation::TransformOptionTwo);
}
