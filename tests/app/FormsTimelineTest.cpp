// The form changes end to end: the shipped timeline takes level 1's robot to the car, the zebra
// (which gallops off) and back to the robot, and the state dumps show after each arrival which
// form is active, where it stands and the health it carried.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "RunTriform.h"
#include "TempDir.h"
#include "platform/services/Json.h"

using engine::Json;

namespace {

struct Pose {
    bool active;
    float x, y, z, yaw, health;
};

Pose At(const Json& dump, const char* form) {
    const Json& o = dump["objects"][form];
    return {o["active"].get<bool>(), o["position"][0].get<float>(), o["position"][1].get<float>(),
            o["position"][2].get<float>(), o["rotation"][1].get<float>(),
            o["components"]["HealthManager"]["playerHealth"].get<float>()};
}

// Which flag of Transformation is set, by name.
std::string Flag(const Json& dump) {
    const Json& t = dump["objects"]["GameController"]["components"]["Transformation"];
    std::string set;
    for (const char* f : {"RobotPlayer", "ZebraPlayer", "CarPlayer"})
        if (t[f].get<bool>()) set += set.empty() ? f : std::string("+") + f;
    return set;
}

float Flat(const Pose& a, const Pose& b) { return std::hypot(a.x - b.x, a.z - b.z); }

} // namespace

TEST(FormsTimeline, RobotToCarToZebraToRobotCarriesPoseAndHealth) {
    TempDir dir;
    const auto trace = dir / "trace.jsonl";
    const auto r = apptest::RunTriform(
        {"--headless", "--no-ads", "--scene", "GamePlay", "--data-dir", (dir / "data").string(), "--frames", "520",
         "--input", std::string(TRIFORM_SOURCE_DIR) + "/assets/timelines/forms.json", "--trace", trace.string(),
         "--dump-every", "10", "--watch", "GameController", "--watch", "Player", "--watch", "Zebra", "--watch", "Car",
         "--watch", "CarCamera"},
        dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<int, Json> dumps;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        if (j.contains("dump")) dumps[j["frame"].get<int>()] = std::move(j["dump"]);
    }
    ASSERT_TRUE(dumps.count(60) && dumps.count(140) && dumps.count(290) && dumps.count(420) && dumps.count(510));

    // Frame 60: the robot, hit for 250, about to change (the click comes before this frame's step).
    const Pose robot = At(dumps[60], "Player");
    EXPECT_EQ(Flag(dumps[60]), "RobotPlayer");
    EXPECT_TRUE(robot.active);
    EXPECT_FLOAT_EQ(robot.health, 750);

    // In transit the flags already name the car and no form is shown.
    EXPECT_EQ(Flag(dumps[100]), "CarPlayer");
    for (const char* f : {"Player", "Zebra", "Car"}) { EXPECT_FALSE(At(dumps[100], f).active) << f; }

    // Frame 140, just after the arrival at 1.3 s: the car where the robot stood, lifted 1.5, with
    // the robot's health, followed by the car camera.
    const Pose car = At(dumps[140], "Car");
    EXPECT_EQ(Flag(dumps[140]), "CarPlayer");
    EXPECT_TRUE(car.active);
    EXPECT_FALSE(At(dumps[140], "Player").active);
    EXPECT_LT(Flat(car, robot), 0.05f);
    EXPECT_NEAR(car.y, robot.y + 1.5f, 0.1f);
    EXPECT_FLOAT_EQ(car.health, 750);
    EXPECT_EQ(dumps[140]["objects"]["CarCamera"]["components"]["VehicleCamera"]["target"], "Car");

    // Frame 290: the zebra where the car stood at its departure (frame 200), the same health.
    const Pose parked = At(dumps[200], "Car");
    const Pose zebra = At(dumps[290], "Zebra");
    EXPECT_EQ(Flag(dumps[290]), "ZebraPlayer");
    EXPECT_TRUE(zebra.active);
    EXPECT_FALSE(At(dumps[290], "Car").active);
    EXPECT_LT(Flat(zebra, parked), 0.05f);
    EXPECT_NEAR(std::remainder(zebra.yaw - parked.yaw, 360.0f), 0, 0.5f);
    EXPECT_FLOAT_EQ(zebra.health, parked.health);

    // Galloping for 1.5 s carries the zebra well away.
    const Pose ran = At(dumps[420], "Zebra");
    EXPECT_GT(Flat(ran, zebra), 6.0f);

    // Frame 510: the robot where the zebra stood at its departure, with the zebra's health then.
    const Pose back = At(dumps[510], "Player");
    EXPECT_EQ(Flag(dumps[510]), "RobotPlayer");
    EXPECT_TRUE(back.active);
    EXPECT_FALSE(At(dumps[510], "Zebra").active);
    EXPECT_LT(Flat(back, ran), 0.3f);
    EXPECT_FLOAT_EQ(back.health, ran.health);
}
