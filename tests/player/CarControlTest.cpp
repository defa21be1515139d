// The car's driver: every control (keys and sticks through the axes, triggers, on-screen buttons)
// reaches the vehicle, and a car put away lets go of its pedals.
#include "player/CarControl.h"

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "platform/addons/VehicleController.h"

using namespace engine;

namespace {

// Both components sit on one object with no fields set, so the tests run on their defaults and
// look the car up by the name "Car".
constexpr const char* kScene = R"({"scene": "S", "objects": [
  {"name": "Car", "components": [{"type": "VehicleController"}, {"type": "CarControl"}]}]})";

// One row: the inputs held during a single frame and what the driver must make of them. Inputs a
// row leaves out stay at rest.
struct Controls {
    const char* what;
    std::vector<std::pair<const char*, float>> axes;
    std::vector<const char*> buttons;
    // Signed: braking and steering left are negative. Opposing inputs subtract, so accelerate 1
    // with brake 0.25 gives 0.75, while stick 1 plus pedal 1 stays at 1.
    float throttle, steer;
    bool handbrake, fire;
};

} // namespace

TEST(CarControl, HandsEveryControlToTheVehicle) {
    const Controls cases[] = {
        {"nothing", {}, {}, 0, 0, false, false},
        {"W / stick up", {{"Vertical", 1}}, {}, 1, 0, false, false},
        {"S / stick down", {{"Vertical", -1}}, {}, -1, 0, false, false},
        {"right trigger half", {{"Accelerate", 0.5f}}, {}, 0.5f, 0, false, false},
        {"left trigger", {{"Brake", 1}}, {}, -1, 0, false, false},
        {"both triggers", {{"Accelerate", 1}, {"Brake", 0.25f}}, {}, 0.75f, 0, false, false},
        {"on-screen pedals", {}, {"CarAccelerate"}, 1, 0, false, false},
        {"on-screen brake", {}, {"CarBrake"}, -1, 0, false, false},
        {"stick up and pedal: no more than full", {{"Vertical", 1}}, {"CarAccelerate"}, 1, 0, false, false},
        {"D / stick right", {{"Horizontal", 0.6f}}, {}, 0, 0.6f, false, false},
        {"on-screen left", {}, {"SteerLeft"}, 0, -1, false, false},
        {"on-screen right", {}, {"SteerRight"}, 0, 1, false, false},
        {"handbrake", {}, {"Handbrake"}, 0, 0, true, false},
        {"fire", {}, {"CarFire"}, 0, 0, false, true},
    };
    for (const Controls& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world and input for each row, so nothing held in one row carries over into the
        // next.
        GameFixture f;
        ASSERT_TRUE(f.w.Load(kScene));
        for (const auto& [name, value] : c.axes) f.input.SetAxis(name, value);
        for (const char* name : c.buttons) f.input.SetButton(name, true);
        // Inputs are set before the step because the driver reads them during the frame.
        f.w.Step();
        const auto* control = f.w.world.Find("Car")->GetComponent<CarControl>();
        const auto* vehicle = f.w.world.Find("Car")->GetComponent<VehicleController>();
        EXPECT_FLOAT_EQ(control->throttle, c.throttle);
        EXPECT_FLOAT_EQ(control->steer, c.steer);
        EXPECT_EQ(control->handbrake, c.handbrake);
        EXPECT_EQ(control->fire, c.fire);
        // Read back from the vehicle too, which shows the throttle was handed on and not only
        // worked out.
        EXPECT_FLOAT_EQ(vehicle->ThrottleInput(), c.throttle);
    }
}

TEST(CarControl, ACarPutAwayLetsGoOfItsPedals) {
    GameFixture f;
    ASSERT_TRUE(f.w.Load(kScene));
    f.input.SetAxis("Vertical", 1);
    f.input.SetButton("Handbrake", true);
    f.input.SetButton("CarFire", true);
    f.w.Step();
    SceneObject* car = f.w.world.Find("Car");
    // Without a throttle to begin with, the zero below would prove nothing.
    ASSERT_FLOAT_EQ(car->GetComponent<VehicleController>()->ThrottleInput(), 1);
    car->SetActive(false);
    // Checked before any further step: the pedal must be released by the deactivation itself, not
    // by a later frame.
    EXPECT_FLOAT_EQ(car->GetComponent<VehicleController>()->ThrottleInput(), 0);
    // The axis and both buttons are still held here, so the cleared values below also show they
    // are not picked up again.
    f.w.Step(); // hidden: it reads nothing
    const auto* control = car->GetComponent<CarControl>();
    EXPECT_FLOAT_EQ(control->throttle, 0);
    EXPECT_FALSE(control->handbrake);
    EXPECT_FALSE(control->fire);
}
