#pragma once
// The self-playing demo: an input source that plays like a new player, through the same virtual
// buttons, axes and pointer a person uses. In the menus it clicks what a newcomer would (accept,
// play, career, the next level, play); in a level it walks to the nearest live enemy or the
// current finish point, holds "FireBullets" in range, hits an enemy winding up in front of it and
// steps clear of one winding up elsewhere, fires the special when its button is ready, picks up
// coins on the way (health packs when hurt) and keeps off water; against armed enemies it closes
// in on a gunner weaving and runs sideways out of a missile's path. Once in every level it tries
// the other forms, through the on-screen change button: the car (first a gun run at an enemy
// vehicle in reach, FIRE held while it is ahead) down a long dry stretch, then the
// zebra running back the way it came, then the robot again. On a result panel it presses next,
// retry or main menu. After winning career levels 1..N it goes back to the main menu; with free
// rounds wanted it then plays free mode from the level selection (walk into the open checkpoint,
// close the mission dialog, win the drawn level, carry on after the reload), leaves through the
// pause menu for the main menu, which pays the rounds, and stops.
#include <optional>
#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Handle.h"
#include "platform/input/VirtualInput.h"

namespace engine {
class Button;
class SceneObject;
class World;
} // namespace engine

namespace app {

class DemoBot {
public:
    struct Summary {
        int levelsWanted = 0;
        int levelsWon = 0;
        int levelsLost = 0;
        int coins = 0; // the saved balance at the end
        int formChanges = 0; // every change of form it saw, in all levels
        int freeWanted = 0;
        int freeWon = 0;     // free-mode levels won
        int freePaid = 0;    // coins the return from free mode to the menu paid
        long long frames = 0;
        double gameSeconds = 0;
    };

    DemoBot(engine::World& world, engine::VirtualInput& input, int levels, int freeRounds = 0);
    ~DemoBot();
    DemoBot(const DemoBot&) = delete;
    DemoBot& operator=(const DemoBot&) = delete;

    // Looks at the scene and sets this frame's input; call before each World::Step.
    void BeforeFrame();
    // Won every wanted level and is back in the main menu, or gave up (stuck too long).
    bool finished() const { return done_ || gaveUp_; }
    bool gaveUp() const { return gaveUp_; }
    const std::string& whyGaveUp() const { return why_; }
    Summary summary() const;
    // One line for people: levels won, coins, frames, seconds, form changes (and free mode).
    std::string SummaryLine(double wallSeconds) const;

    // A scene stuck without progress this long (game seconds) ends the demo; so does one frozen
    // (time scale 0) for twice as long in real seconds, where game time stands still.
    static constexpr double kPatienceSeconds = 240;

private:
    // The form tour of a level, in order; straight to Done when there is no dry stretch to drive.
    enum class Tour { Pending, Face, ToCar, Drive, ToZebra, Run, ToRobot, Done };

    void Menus(const std::string& scene);
    // Free mode: the menu button that leads there (or nothing), and this frame in the open map;
    // false when the drawn level is to be played like any other.
    engine::Button* FreeModeMenuButton(const std::string& scene);
    bool FreeModeTurn();
    bool FreeRoundsLeft() const { return freeWanted_ > 0 && !freeLeft_; }
    engine::SceneObject* OpenCheckpoint(); // the free-mode checkpoint to walk into, if one is open
    void Level();
    bool ResultPanel();
    void Steer(const engine::SceneObject& player);
    void CountFormChanges();
    // The robot's stick toward a world direction, read against the camera like a thumb's.
    void PushStick(const engine::SceneObject& player, engine::Vec3 direction, float speed);
    // Plays this frame's part of the form tour; false when the robot should play instead.
    bool PlayTour(const engine::SceneObject* player); // null: between forms
    // The robot's gun against an enemy at range: the AIM button, the look axes, FIRE. True
    // while it has the frame.
    bool Gunfight(const engine::SceneObject& player);
    double gunSince_ = 0, gunRestUntil_ = 0;
    // Presses the change button until `want` has arrived; true once it has.
    bool ChangeTo(int want);
    void Drive(const engine::SceneObject& car);
    void Run(const engine::SceneObject& zebra);
    void NextTourStep(Tour step);
    // The longest dry, open straight run from `from` across the ground, or nothing.
    std::optional<engine::Vec3> LongStretch(engine::Vec3 from);
    // Stick or steering wheel toward a point: -1..1, positive to the body's right.
    static float TurnToward(const engine::SceneObject& body, engine::Vec3 direction);
    engine::SceneObject* NearestEnemy(engine::Vec3 from, float* distance);
    engine::SceneObject* CurrentFinishPoint();
    engine::SceneObject* NearestThreat(engine::Vec3 from); // an enemy winding up a blow near by
    // Armed enemies: a missile closing on `player`, a live enemy vehicle within `reach`.
    const engine::SceneObject* IncomingMissile(const engine::SceneObject& player);
    engine::SceneObject* NearestEnemyVehicle(engine::Vec3 from, float reach);
    // The car's gun run: drives at an enemy vehicle in reach and holds FIRE while it is ahead;
    // false when there is none (or the run is over).
    bool GunRun(const engine::SceneObject& car);
    engine::SceneObject* NearbyPickup(engine::Vec3 from, float reach, std::string_view tag);
    engine::Vec3 AvoidWater(engine::Vec3 from, engine::Vec3 direction);
    // A water volume across the straight line to `goal`: the nearer way round it, through the
    // corner of the volume that makes the shorter walk. Nothing when the line is dry.
    std::optional<engine::Vec3> RoundWater(engine::Vec3 from, engine::Vec3 goal);
    // A wall or prop straight ahead on the way toward `goal`: round the nearer end of a box, else
    // along it, keeping to one side until round it.
    engine::Vec3 AroundObstacles(engine::Vec3 from, engine::Vec3 goal, engine::Vec3 direction);
    bool NearWater(engine::Vec3 point, float margin);
    engine::Vec3 DryWay(engine::Vec3 from, engine::Vec3 preferred); // within `margin` of a water volume (seen from above)
    // Moves the pointer onto the button and clicks it over the next frames; false when it is
    // not under the pointer there (covered, off screen).
    bool ClickButton(engine::Button& button);
    engine::Button* FindButton(std::string_view callName);
    void ReleaseControls();
    void GiveUp(std::string why);

    engine::World& world_;
    engine::VirtualInput& input_;
    int listener_ = 0;
    engine::InputSourceId source_;
    engine::NameId horizontal_, vertical_, fire_, jump_;
    int wanted_;
    int won_ = 0;
    int lost_ = 0;
    int countedLevel_ = 0; // the level whose outcome was counted, so a panel counts once
    bool done_ = false;
    bool gaveUp_ = false;
    std::string why_;

    // The click in progress: 0 none; 1 pointer moved; 2 pressed; then released and cooling down.
    int clickStep_ = 0;
    engine::Vec2 clickAt_{0.0f};
    int cooldown_ = 20; // a first look at the screen before the first tap

    // Progress watch: scene and position a while ago, to notice being stuck.
    std::string sceneName_;
    double sceneSince_ = 0;
    double sceneSinceReal_ = 0;
    engine::Vec3 lastPosition_{0.0f};
    double lastMoved_ = 0;
    int sidestep_ = 0; // frames left of a sidestep after getting stuck
    float sidestepSign_ = 1;
    float detourSign_ = 1; // the side it goes round obstacles by, kept while it keeps meeting them
    int decideIn_ = 0;
    engine::Ref<engine::SceneObject> target_;
    bool targetIsEnemy_ = false;
    float targetDistance_ = 0;
    engine::Ref<engine::SceneObject> punish_; // winding up near by: the next target once it has swung

    Tour tour_ = Tour::Pending;
    double tourStepSince_ = 0;
    engine::Vec3 driveGoal_{0.0f};
    engine::Vec3 tourFrom_{0.0f}; // where the robot stood: the zebra runs back there
    engine::Vec3 stepFrom_{0.0f}; // where the form stood when its step began
    bool braking_ = false;
    float drove_ = 0; // metres, for the log
    bool gunRunOver_ = false; // this level's car has had its go at an enemy vehicle
    double gunRunSince_ = -1;
    bool ranPressed_ = false;
    double slowSince_ = 0;
    int formChanges_ = 0;
    int lastForm_ = -1; // the Transformation form seen last frame; -1: none yet in this scene

    int freeWanted_ = 0;
    int freeWon_ = 0;
    bool freeLeft_ = false;        // left free mode for the menu with every round won
    int freeStartCoins_ = -1;      // the balance on the way into free mode
    int freePaid_ = 0;
};

} // namespace app
