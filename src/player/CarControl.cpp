/*
 * Once per Update, sums the input sources into throttle, steer, handbrake and fire, passes the
 * first three to the vehicle and fires while the fourth is held. Start looks up the vehicle, the
 * gameplay manager and the weapons beforehand, and each is tested before use.
 */
#include "player/CarControl.h"

#include <algorithm>

#include "combat/WeaponController.h"
#include "platform/addons/VehicleController.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "player/GamePlayManager.h"

using namespace engine;

namespace {
const NameId kVertical = InternName("Vertical");
const NameId kHorizontal = InternName("Horizontal");
const NameId kAccelerate = InternName("Accelerate");
const NameId kBrake = InternName("Brake");
const NameId kCarAccelerate = InternName("CarAccelerate");
const NameId kCarBrake = InternName("CarBrake");
const NameId kSteerLeft = InternName("SteerLeft");
const NameId kSteerRight = InternName("SteerRight");
const NameId kHandbrake = InternName("Handbrake");
const NameId kCarFire = InternName("CarFire");

// A button as 0 or 1, so that it can be added to the analogue axes.
float Held(const VirtualInput& in, NameId button) { return in.GetButton(button) ? 1.0f : 0.0f; }
} // namespace

void CarControl::Describe(TypeBuilder<CarControl>& t) {
    t.Field("throttle", &CarControl::throttle)
        .Field("steer", &CarControl::steer)
        .Field("handbrake", &CarControl::handbrake)
        .Field("fire", &CarControl::fire);
}

void CarControl::Start() {
    vehicle_ = gameObject().GetComponent<VehicleController>();
    if (!vehicle_) Log::Warning(gameObject().Path() + ": CarControl has no VehicleController to drive");
    gameplay_ = TheWorld().FindObjectOfType<GamePlayManager>();
    weapons_ = gameObject().GetComponent<WeaponController>();
}

void CarControl::Update() {
    const VirtualInput* in = VirtualInput::Current();
    if (!in) return;
    // Opposite inputs cancel and doubled ones are capped: Vertical 1 plus Accelerate 1 makes 2,
    // clamped to 1.
    throttle = std::clamp(in->GetAxis(kVertical) + in->GetAxis(kAccelerate) - in->GetAxis(kBrake) +
                              Held(*in, kCarAccelerate) - Held(*in, kCarBrake),
                          -1.0f, 1.0f);
    steer = std::clamp(in->GetAxis(kHorizontal) + Held(*in, kSteerRight) - Held(*in, kSteerLeft), -1.0f, 1.0f);
    handbrake = in->GetButton(kHandbrake);
    fire = in->GetButton(kCarFire);
    if (vehicle_) vehicle_->SetInput(throttle, steer, handbrake);
    // The car's own weapons are used only when there is no GamePlayManager; a CarShoot that finds
    // nothing to fire does not fall back to them.
    if (fire) {
        if (GamePlayManager* gameplay = gameplay_.Get()) gameplay->CarShoot();
        else if (WeaponController* weapons = weapons_.Get()) weapons->LaunchWeapon();
    }
}

void CarControl::OnDisable() {
    // A car left for another form lets go of its pedals: it rolls to a stop, it does not drive on.
    throttle = steer = 0;
    handbrake = fire = false;
    // Told directly, since a disabled component gets no Update to pass the zeros on.
    if (vehicle_) vehicle_->SetInput(0, 0, false);
}
