#pragma once
#include "platform/scene/Reflect.h"

namespace engine {
class VehicleController;
}
class GamePlayManager;
class WeaponController;

// The driver of a car form: pedals, steering, handbrake and the fire button, from the keyboard,
// a gamepad or the car's on-screen controls, handed to the VehicleController on the same object.
// Only the shown form runs, so only the car on screen listens.
//   throttle: "Vertical" (W/S, arrows, left stick) + "Accelerate" (right trigger) - "Brake" (left
//             trigger) + on-screen "CarAccelerate" - "CarBrake"
//   steering: "Horizontal" (A/D, arrows, left stick) + on-screen "SteerRight" - "SteerLeft"
//   handbrake: "Handbrake" (Space, gamepad B); fire: "CarFire" (the on-screen fire button, J,
//             gamepad X), held: the gun fires as fast as its fire rate allows, through
//             GamePlayManager.CarShoot in the gameplay scene, else the car's own weapons
class CarControl : public engine::Component {
    TRIFORM_COMPONENT(CarControl, engine::Component)
public:
    float throttle = 0; // what was handed over this frame, -1..1
    float steer = 0;
    bool handbrake = false;
    bool fire = false; // held

    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Describe(engine::TypeBuilder<CarControl>& t);

private:
    engine::Ref<engine::VehicleController> vehicle_;
    engine::Ref<GamePlayManager> gameplay_;
    engine::Ref<WeaponController> weapons_;
};
