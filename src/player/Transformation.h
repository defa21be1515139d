#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

// Which of the player's three forms is active, and the form changes between them. A change hides
// the departing form, shows an animated transition model in its place for 1.3 s of real time, then
// shows the arriving form where the model stood with the departing form's health. Exactly one of
// the three flags is true; during a change they already name the arriving form.
class Transformation : public engine::Component {
    TRIFORM_COMPONENT(Transformation, engine::Component)
public:
    enum class Form { Robot, Zebra, Car };

    bool RobotPlayer = true;
    bool ZebraPlayer = false;
    bool CarPlayer = false;
    engine::Ref<engine::SceneObject> PlayerCamera;
    engine::Ref<engine::SceneObject> CarCamera;
    engine::Ref<engine::SceneObject> ZebraCamera;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<engine::SceneObject> Car;
    engine::Ref<engine::SceneObject> Zebra;
    engine::Ref<engine::SceneObject> FormulaCar;
    engine::Ref<engine::SceneObject> PlayerControl;
    engine::Ref<engine::SceneObject> CarControl;
    engine::Ref<engine::SceneObject> ZebraControl;
    engine::Ref<engine::CanvasGroup> Joystick;
    engine::Ref<engine::Image> TransformBtn1;
    engine::Ref<engine::Image> TransformBtn2;
    engine::Ref<engine::SceneObject> RobotToCar;
    engine::Ref<engine::SceneObject> CarToZebra;
    engine::Ref<engine::SceneObject> RobotToZebra;
    engine::Ref<engine::SceneObject> RobotToFormulaCar;
    engine::Ref<engine::SceneObject> ZebraToFormulaCar;
    std::string CarTrnsfrm; // button icons (sprite paths)
    std::string RobotTrnsfrm;
    std::string ZebraTrnsfrm;
    engine::Ref<engine::SceneObject> map;
    std::vector<std::string> Sound; // audio clips, one picked per change
    engine::Vec3 temp{0, 0, 0};

    static constexpr double kTransitSeconds = 1.3; // real time: a change started while paused arrives
    static constexpr float kCarLift = 1.5f;

    // Robot → car, car → zebra, zebra → robot.
    void TransformOptionOne();
    // Robot → zebra, car → robot, zebra → car.
    void TransformOptionTwo();
    engine::Sequence DoTransformOptionOne();
    engine::Sequence DoTransformOptionTwo();

    // A change is between its departure and its arrival.
    bool InTransit() const { return inTransit_; }
    // The active form by the flags (the destination during a change).
    Form ActiveForm() const;
    // The scene object of a form; the car is the formula car for a formula character.
    engine::SceneObject* BodyOf(Form form) const;

    // The forms, their controls, cameras and transition models make their tables and buffers at
    // load, switched off as they are, so the first change to each allocates nothing.
    void Awake() override;
    static void Describe(engine::TypeBuilder<Transformation>& t);

private:
    void Depart(Form from, Form to);
    engine::Sequence Finish(Form from, Form to);
    void Arrive(Form from, Form to);
    // The transition model between two forms (the formula ones for a formula character).
    engine::SceneObject* ModelBetween(Form a, Form b) const;
    void SetFlags(Form form);
    bool FormulaCharacter() const;
    engine::SceneObject* RobotCarModel() const;
    engine::SceneObject* ZebraCarModel() const;
    engine::SceneObject* CameraOf(Form form) const;
    engine::SceneObject* ControlsOf(Form form) const;
    const std::string& IconOf(Form form) const;
    void ShowButtons(bool shown);
    void ShowJoystick(bool shown);
    void PlayTransitSound(engine::SceneObject& model);
    // The chase camera of the car forms; kept in one place so it can move to the vehicle camera.
    void FollowCarWithVehicleCamera(engine::SceneObject& car);

    bool inTransit_ = false;
};
