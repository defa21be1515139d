#include "app/DemoBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "combat/EnemyMelee.h"
#include "combat/AILook.h"
#include "combat/HealthManager.h"
#include "combat/MoverMissile.h"
#include "combat/PlayerController.h"
#include "combat/ThirdPersonUserControl.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "level/EnemyHealthManager.h"
#include "level/VLK_GameController.h"
#include "platform/addons/VehicleController.h"
#include "player/GamePlayManager.h"
#include "player/SpawnerFreeMode.h"
#include "player/Transformation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"
#include "platform/ui/BoundAction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Display.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace app {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr int kCooldownFrames = 20;  // after a click, let the scene answer before the next
constexpr int kDecideEvery = 10;     // frames between target choices
constexpr float kStrikeReach = 1.7f; // close enough to hit with fists and sword
constexpr float kSpecialReach = 3.0f;
constexpr float kCoinDetour = 6.0f;  // a coin this near is worth a detour
constexpr float kPackDetour = 12.0f; // and a health pack this near, when hurt enough for it to heal
constexpr float kHealBelow = 450;    // a pack heals only at this health or less
constexpr int kMaxRetries = 3;       // losses of one level before giving up
constexpr float kThreatReach = 2.6f; // a wind-up this near is a blow coming
constexpr float kWaterMargin = 0.9f;    // the body's half width and a step to spare
constexpr float kFistsFromWater = 1.3f;
constexpr float kSpecialFromWater = 2.5f;
constexpr float kLeap = 10.0f;   // how far a jump may carry the robot
constexpr float kDryStep = 2.5f; // off the edge: a way that is dry this far on
constexpr float kClearOf = 2.4f;
constexpr float kFacingThreat = 0.7f; // cos of the widest angle at which a wind-up is hit, not dodged     // stepped this far from a wind-up, the blow cannot reach

// The form tour.
constexpr double kTourAfter = 0.5;      // seconds into a level before the first change
constexpr float kTourClearOf = 4.0f;    // no change with an enemy this near
constexpr double kTourAnyway = 30.0;    // unless the level has gone on this long
constexpr double kChangePatience = 8.0; // to get a change done (the button may be covered a while)
constexpr float kStretchMin = 12.0f;    // shorter than this is no drive
constexpr float kStretchMax = 30.0f;
constexpr float kGroundMargin = 6.0f;   // the drive ends this far inside the ground's edge
constexpr float kRoadFromWater = 3.5f;  // the car's line keeps this far from water
constexpr float kCruise = 11.0f;        // m/s: fast, but it can still stop in time
constexpr float kBraking = 4.0f;        // m/s², what it counts on when planning the stop
constexpr double kDriveFor = 14.0;      // seconds at most
constexpr float kRunFor = 14.0f;        // metres the zebra runs
constexpr double kRunTime = 9.0;
constexpr float kZebraLook = 2.5f;
constexpr float kFacedWithin = 0.97f; // cos: the robot faces the stretch
constexpr double kFaceFor = 2.0;
constexpr float kFacePush = 0.35f;      // a turn on the spot, barely a step

// Armed enemies.
constexpr float kMissileWatch = 12.0f;  // a missile this near and closing is dodged
constexpr float kWeaveFrom = 4.0f;      // closing on a gunner from farther than this: weave
constexpr double kWeavePeriod = 1.4;    // seconds for a weave left and back
constexpr float kWeave = 0.6f;          // how far off the straight line (tan of the angle)
constexpr float kGunRunReach = 32.0f;   // an enemy vehicle this near is worth a gun run
constexpr float kGunRunStandOff = 11.0f;
constexpr float kGunRunAim = 0.96f;     // cos: ahead enough to fire at
constexpr double kGunRunFor = 7.0;

double GameTime(engine::World& world) { return world.clock().time; }

bool Usable(const engine::Button& b) {
    return b.isActiveAndEnabled() && b.interactable && b.gameObject().activeInHierarchy();
}

bool Calls(const engine::Button& b, std::string_view callName) {
    for (const engine::BoundAction& a : b.onClick)
        if (a.IsBound() && a.CallName() == callName) return true;
    return false;
}

// The centre of a UI element in window pixels (y down), through its root canvas.
std::optional<Vec2> WindowPointOf(const engine::SceneObject& o) {
    const auto* rect = o.GetComponent<engine::RectTransform>();
    if (!rect) return std::nullopt;
    const engine::Canvas* canvas = nullptr;
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (const auto* c = t->gameObject().GetComponent<engine::Canvas>()) canvas = c;
    if (!canvas) return std::nullopt;
    const Vec2 size = canvas->size();
    if (size.x <= 0 || size.y <= 0) return std::nullopt;
    const Vec2 f = rect->WorldRect().center() / size;
    const Vec2 window = engine::Display::WindowSize();
    return Vec2{f.x * window.x, (1.0f - f.y) * window.y};
}

bool IsOrUnder(const engine::SceneObject* hit, const engine::SceneObject& object) {
    for (const engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &object) return true;
    return false;
}

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

} // namespace

DemoBot::DemoBot(engine::World& world, engine::VirtualInput& input, int levels, int freeRounds)
    : world_(world),
      input_(input),
      source_(engine::VirtualInput::RegisterSource("demo")),
      horizontal_(engine::InternName("Horizontal")),
      vertical_(engine::InternName("Vertical")),
      fire_(engine::InternName("FireBullets")),
      jump_(engine::InternName("Jump")),
      wanted_(levels),
      freeWanted_(freeRounds) {
    sceneSince_ = GameTime(world_); // the scene it starts in counts from now
    sceneSinceReal_ = world_.clock().realtime;
    // A scene that starts again (a retry reloads the same scene) is a new attempt to watch.
    listener_ = world_.scenes().AddActivatedListener([this](const engine::Scene&) {
        countedLevel_ = 0;
        sceneSince_ = GameTime(world_);
        sceneSinceReal_ = world_.clock().realtime;
        lastMoved_ = sceneSince_;
        clickStep_ = 0;
        cooldown_ = kCooldownFrames;
        tour_ = Tour::Pending;
        lastForm_ = -1;
        ReleaseControls();
    });
}

DemoBot::~DemoBot() {
    world_.scenes().RemoveActivatedListener(listener_);
    input_.ReleaseSource(source_);
}

void DemoBot::GiveUp(std::string why) {
    ReleaseControls();
    gaveUp_ = true;
    why_ = std::move(why);
    engine::Log::Error("demo: " + why_);
}

void DemoBot::ReleaseControls() {
    input_.ReleaseSource(source_);
    input_.SetButton(source_, engine::InternName("CarFire"), false);
    target_ = {};
}

void DemoBot::BeforeFrame() {
    if (finished()) return;
    const std::string& scene = world_.activeScene().name();
    const double now = GameTime(world_);
    sceneName_ = scene;
    if (now - sceneSince_ > kPatienceSeconds && world_.clock().timeScale > 0) {
        return GiveUp("no progress in scene \"" + scene + "\" for " + std::to_string(int(kPatienceSeconds)) + " s");
    }
    // Frozen with nothing the bot can press, game time stands still: real time ends it.
    if (world_.clock().realtime - sceneSinceReal_ > 2 * kPatienceSeconds)
        return GiveUp("scene \"" + scene + "\" frozen for " + std::to_string(int(2 * kPatienceSeconds)) + " s");

    // A click in progress finishes first: pointer there, press, release.
    if (clickStep_ == 1) {
        input_.SetMousePosition(clickAt_);
        input_.SetMouseButton(true);
        clickStep_ = 2;
        return;
    }
    if (clickStep_ == 2) {
        input_.SetMouseButton(false);
        clickStep_ = 0;
        cooldown_ = kCooldownFrames;
        return;
    }
    if (cooldown_ > 0) {
        --cooldown_;
        if (scene != "GamePlay") return;
    }

    if (scene == "GamePlay")
        Level();
    else
        Menus(scene);
}

bool DemoBot::ClickButton(engine::Button& button) {
    const auto at = WindowPointOf(button.gameObject());
    if (!at) return false;
    if (const engine::UiSystem* ui = engine::UiSystem::Find(world_))
        if (!IsOrUnder(ui->Raycast(*at), button.gameObject())) return false; // covered or off screen
    ReleaseControls(); // a person lets go of the stick to tap a button
    input_.SetMousePosition(*at);
    input_.SetMouseButton(false);
    clickAt_ = *at;
    clickStep_ = 1;
    return true;
}

engine::Button* DemoBot::FindButton(std::string_view callName) {
    for (engine::Button* b : world_.FindObjectsOfType<engine::Button>())
        if (Usable(*b) && Calls(*b, callName)) return b;
    return nullptr;
}

void DemoBot::Menus(const std::string& scene) {
    if (cooldown_ > 0) return;
    GameManager& game = GameManager::Instance();
    engine::Button* next = nullptr;
    if (scene == "Consent") {
        next = FindButton("ConscentScene.Accept");
    } else if (scene == "MainMenu") {
        if (won_ >= wanted_ && FreeRoundsLeft()) {
            next = FreeModeMenuButton(scene);
        } else if (won_ >= wanted_) {
            if (freeStartCoins_ >= 0 && SaveData::Instance) freePaid_ = SaveData::Instance->Coins - freeStartCoins_;
            done_ = true;
            ReleaseControls();
            return;
        } else {
            next = FindButton("VLK_MainMenu.PlayBtn");
        }
    } else if (scene == "LevelSelection") {
        if (won_ >= wanted_ && FreeRoundsLeft()) {
            next = FreeModeMenuButton(scene);
        } else if (game.FreeMode) {
            next = FindButton("VLK_LevelSelection.CareerMode");
        } else {
            // Level buttons are named by their number and wired in code.
            const std::string name = std::to_string(won_ + 1);
            for (engine::Button* b : world_.FindObjectsOfType<engine::Button>())
                if (Usable(*b) && b->gameObject().name() == name) {
                    next = b;
                    break;
                }
        }
    } else if (scene == "PlayerSelection") {
        next = FindButton("VLK_PlayerSelection.PlayLevel");
    }
    if (next) ClickButton(*next);
}

bool DemoBot::ResultPanel() {
    engine::Button* retry = FindButton("VLK_GameController.RetryLevel");
    engine::Button* onward = FindButton("VLK_GameController.NextLevel");
    engine::Button* menu = FindButton("VLK_GameController.MainMenu");
    if (!retry && !onward && !menu) return false;
    if (cooldown_ > 0) return true;
    GameManager& game = GameManager::Instance();
    const bool lost = game.GameStatus && *game.GameStatus == "Loose";
    if (countedLevel_ != game.CurrentLevel) {
        countedLevel_ = game.CurrentLevel;
        lost ? ++lost_ : ++won_;
        float health = 0;
        for (engine::SceneObject* o : world_.FindGameObjectsWithTag("Player"))
            if (const auto* h = o->GetComponent<HealthManager>(); h && o->activeInHierarchy()) health = h->playerHealth;
        char line[128];
        std::snprintf(line, sizeof line, "demo: level %d %s with %.0f health after %.1f s", game.CurrentLevel,
                      lost ? "lost" : "won", health, GameTime(world_) - sceneSince_);
        engine::Log::Info(line);
        if (lost && lost_ > kMaxRetries * std::max(1, wanted_ + freeWanted_)) {
            GiveUp("lost level " + std::to_string(game.CurrentLevel) + " too often");
            return true;
        }
    }
    engine::Button* press = nullptr;
    if (lost)
        press = retry ? retry : menu;
    else if (won_ < wanted_ && onward)
        press = onward;
    else
        press = menu;
    if (press) ClickButton(*press);
    return true;
}

void DemoBot::Level() {
    if (FreeModeTurn()) return;
    if (ResultPanel()) return;
    engine::SceneObject* player = nullptr;
    for (engine::SceneObject* o : world_.FindGameObjectsWithTag("Player"))
        if (o->activeInHierarchy()) {
            player = o;
            break;
        }
    CountFormChanges();
    if (!player) { // between forms
        ReleaseControls();
        PlayTour(nullptr);
        return;
    }
    if (PlayTour(player)) return;
    if (Gunfight(*player)) return;
    Steer(*player);
}

void DemoBot::CountFormChanges() {
    const Transformation* forms = world_.FindObjectOfType<Transformation>();
    if (!forms) return;
    const int form = static_cast<int>(forms->ActiveForm()); // names the arriving form from the departure on
    if (lastForm_ >= 0 && form != lastForm_) ++formChanges_;
    lastForm_ = form;
}

void DemoBot::NextTourStep(Tour step) {
    tour_ = step;
    tourStepSince_ = GameTime(world_);
    braking_ = false;
    ranPressed_ = false;
    slowSince_ = tourStepSince_;
    lastMoved_ = tourStepSince_; // the robot's stuck watch starts afresh after the tour
    input_.SetAxis(source_, horizontal_, 0);
    input_.SetAxis(source_, vertical_, 0);
    input_.SetButton(source_, fire_, false);
    input_.SetButton(source_, jump_, false);
}

bool DemoBot::ChangeTo(int want) {
    Transformation* forms = world_.FindObjectOfType<Transformation>();
    if (!forms) return true;
    input_.SetAxis(source_, horizontal_, 0);
    input_.SetAxis(source_, vertical_, 0);
    input_.SetButton(source_, fire_, false);
    if (forms->InTransit()) return false; // 1.3 s of real time; the button is away meanwhile
    if (static_cast<int>(forms->ActiveForm()) == want) return true;
    // Robot → car → zebra → robot: the first button goes round all three.
    if (cooldown_ == 0 && clickStep_ == 0)
        if (engine::Button* change = FindButton("Transformation.TransformOptionOne")) ClickButton(*change);
    return false;
}

bool DemoBot::PlayTour(const engine::SceneObject* player) {
    const double now = GameTime(world_);
    const double inStep = now - tourStepSince_;
    const Transformation* forms = world_.FindObjectOfType<Transformation>();
    if (!forms || tour_ == Tour::Done) return false;
    if (!player && tour_ != Tour::ToCar && tour_ != Tour::ToZebra && tour_ != Tour::ToRobot) return false;
    const Vec3 at = player ? player->transform().position() : Vec3(0.0f);
    switch (tour_) {
    case Tour::Pending: {
        if (now - sceneSince_ < kTourAfter || forms->InTransit()) return false;
        // Not with an enemy on it: a change takes its time.
        float enemyDistance = 1e30f;
        NearestEnemy(at, &enemyDistance);
        if ((enemyDistance < kTourClearOf || NearestThreat(at)) && now - sceneSince_ < kTourAnyway) return false;
        if (forms->ActiveForm() != Transformation::Form::Robot) return false;
        const auto goal = LongStretch(at);
        if (!goal) {
            NextTourStep(Tour::Done);
            return false;
        }
        driveGoal_ = *goal;
        tourFrom_ = at;
        gunRunOver_ = false;
        gunRunSince_ = -1;
        NextTourStep(Tour::Face);
        return true;
    }
    case Tour::Face: {
        // The car comes out facing the way the robot faced: turn to the stretch first.
        if (!player) return false;
        const Vec3 to = Flat(driveGoal_ - at);
        const Vec3 facing = Flat(player->transform().forward());
        const float len = glm::length(to);
        if (len < 1e-3f || glm::length(facing) < 1e-3f ||
            glm::dot(glm::normalize(facing), to / len) > kFacedWithin || inStep > kFaceFor) {
            NextTourStep(Tour::ToCar);
            return true;
        }
        PushStick(*player, len > 1e-3f ? to / len : facing, kFacePush);
        return true;
    }
    case Tour::ToCar:
        if (ChangeTo(static_cast<int>(Transformation::Form::Car)) && player) {
            NextTourStep(Tour::Drive);
            stepFrom_ = at;
        } else if (inStep > kChangePatience) {
            NextTourStep(Tour::ToRobot); // could not change: back to the robot whatever it is now
        }
        return true;
    case Tour::Drive:
        if (forms->ActiveForm() != Transformation::Form::Car || forms->InTransit()) {
            NextTourStep(Tour::ToRobot);
            return true;
        }
        Drive(*player);
        return true;
    case Tour::ToZebra:
        if (ChangeTo(static_cast<int>(Transformation::Form::Zebra)) && player) {
            NextTourStep(Tour::Run);
            stepFrom_ = at;
        } else if (inStep > kChangePatience) {
            NextTourStep(Tour::ToRobot);
        }
        return true;
    case Tour::Run:
        if (forms->ActiveForm() != Transformation::Form::Zebra || forms->InTransit()) {
            NextTourStep(Tour::ToRobot);
            return true;
        }
        Run(*player);
        return true;
    case Tour::ToRobot:
        if (ChangeTo(static_cast<int>(Transformation::Form::Robot)) || inStep > 3 * kChangePatience) {
            NextTourStep(Tour::Done);
            return false;
        }
        return true;
    case Tour::Done: break;
    }
    return false;
}

float DemoBot::TurnToward(const engine::SceneObject& body, Vec3 direction) {
    const Vec3 f = Flat(body.transform().forward()), r = Flat(body.transform().right());
    if (glm::length(f) < 1e-3f || glm::length(direction) < 1e-3f) return 0;
    const float angle = std::atan2(glm::dot(direction, glm::normalize(r)), glm::dot(direction, glm::normalize(f)));
    return std::clamp(angle / glm::radians(35.0f), -1.0f, 1.0f);
}

std::optional<Vec3> DemoBot::LongStretch(Vec3 from) {
    // The ground of the level in play: the widest solid box under the robot.
    Vec3 low{-1e30f}, high{1e30f};
    float widest = 0;
    for (engine::BoxCollider* box : world_.FindObjectsOfType<engine::BoxCollider>()) {
        if (box->isTrigger || !box->isActiveAndEnabled() || box->gameObject().name() != "Ground") continue;
        const Vec3 a = box->transform().TransformPoint(box->center - box->size * 0.5f);
        const Vec3 b = box->transform().TransformPoint(box->center + box->size * 0.5f);
        const Vec3 lo = glm::min(a, b), hi = glm::max(a, b);
        if (from.x < lo.x || from.x > hi.x || from.z < lo.z || from.z > hi.z) continue;
        if ((hi.x - lo.x) * (hi.z - lo.z) > widest) {
            widest = (hi.x - lo.x) * (hi.z - lo.z);
            low = lo + Vec3(kGroundMargin);
            high = hi - Vec3(kGroundMargin);
        }
    }
    if (widest <= 0) return std::nullopt;
    // Away from the enemies first: the car is for getting somewhere, the fight comes after.
    float enemyDistance = 0;
    const engine::SceneObject* enemy = NearestEnemy(from, &enemyDistance);
    const Vec3 away = enemy && enemyDistance > 1e-3f ? -Flat(enemy->transform().position() - from) / enemyDistance : Vec3(0, 0, -1);
    std::optional<Vec3> best;
    float bestScore = 0;
    for (int i = 0; i < 16; ++i) {
        const float a = glm::radians(22.5f * static_cast<float>(i));
        const Vec3 dir{std::sin(a), 0, std::cos(a)};
        // As far as the line stays on the ground, dry and open.
        float length = 0;
        for (float d = 1; d <= kStretchMax; d += 1) {
            const Vec3 p = from + dir * d;
            if (p.x < low.x || p.x > high.x || p.z < low.z || p.z > high.z || NearWater(p, kRoadFromWater)) break;
            length = d;
        }
        // Props in the way (the car's own body and the enemies do not count).
        engine::RaycastHit hit;
        constexpr engine::LayerMask kProps = ~((1u << 10) | (1u << 11) | (1u << 8)); // props on 8 are light enough to shove
        const Vec3 eye = from + Vec3(0, 0.7f, 0) + dir * 1.0f;
        if (length > 0 && engine::Physics::Raycast(eye, dir, hit, length + 3, kProps, engine::QueryTriggerInteraction::Ignore))
            length = std::min(length, hit.distance - 3.0f);
        if (length < kStretchMin) continue;
        const float score = length * (1.5f + glm::dot(dir, away));
        if (score > bestScore) {
            bestScore = score;
            best = from + dir * length;
        }
    }
    return best;
}

engine::SceneObject* DemoBot::NearestEnemyVehicle(Vec3 from, float reach) {
    engine::SceneObject* best = nullptr;
    for (EnemyHealthManager* e : world_.FindObjectsOfType<EnemyHealthManager>()) {
        if (!e->EnemyCar || e->dead || !e->isActiveAndEnabled()) continue;
        const float d = glm::length(Flat(e->transform().position() - from));
        if (d < reach) {
            reach = d;
            best = &e->gameObject();
        }
    }
    return best;
}

bool DemoBot::GunRun(const engine::SceneObject& car) {
    static const engine::NameId kCarFire = engine::InternName("CarFire");
    const double now = GameTime(world_);
    const Vec3 at = car.transform().position();
    engine::SceneObject* prey = gunRunOver_ ? nullptr : NearestEnemyVehicle(at, kGunRunReach);
    if (gunRunSince_ < 0) gunRunSince_ = now;
    const auto* vehicle = car.GetComponent<engine::VehicleController>();
    const float speed = vehicle ? vehicle->ForwardSpeed() : 0.0f;
    const Vec3 heading = Flat(car.transform().forward());
    const bool wetAhead = glm::length(heading) > 1e-3f &&
                          NearWater(at + glm::normalize(heading) * (speed * speed / (2 * kBraking) + 3.5f), kWaterMargin);
    if (prey && (now - gunRunSince_ > kGunRunFor || wetAhead)) prey = nullptr;
    if (!prey) {
        input_.SetButton(source_, kCarFire, false);
        if (!gunRunOver_ && now - gunRunSince_ > 0.1)
            engine::Log::Info("demo: the car's gun run took " + std::to_string(static_cast<int>(now - gunRunSince_)) + " s");
        if (!gunRunOver_ && gunRunSince_ >= 0 && now - gunRunSince_ > 0.1) tourStepSince_ = now; // the drive's clock starts now
        gunRunOver_ = true;
        return false;
    }
    const Vec3 to = Flat(prey->transform().position() - at);
    const float d = glm::length(to);
    const Vec3 dir = d > 1e-3f ? to / d : heading;
    input_.SetAxis(source_, horizontal_, TurnToward(car, dir));
    // In to the stand-off, then held there (braking against the roll) while the gun works.
    float pedal = d > kGunRunStandOff ? 0.6f : (speed > 0.5f ? -1.0f : 0.0f);
    if (d > kGunRunStandOff && speed > kCruise * 0.6f) pedal = 0;
    input_.SetAxis(source_, vertical_, pedal);
    const bool ahead = glm::length(heading) > 1e-3f && glm::dot(glm::normalize(heading), dir) > kGunRunAim;
    input_.SetButton(source_, kCarFire, ahead);
    return true;
}

void DemoBot::Drive(const engine::SceneObject& car) {
    if (GunRun(car)) return;
    const double now = GameTime(world_);
    const auto* vehicle = car.GetComponent<engine::VehicleController>();
    const Vec3 at = car.transform().position();
    const float speed = vehicle ? vehicle->ForwardSpeed() : 0.0f;
    const Vec3 to = Flat(driveGoal_ - at);
    const float left = glm::length(to);
    const Vec3 heading = Flat(car.transform().forward());
    // Water within stopping distance ahead, the goal close, or out of time: stop here.
    const float stopping = speed * speed / (2 * kBraking) + 2.0f;
    const bool wetAhead = glm::length(heading) > 1e-3f &&
                          NearWater(at + glm::normalize(heading) * (stopping + 1.5f), kWaterMargin);
    if (left < stopping || wetAhead || now - tourStepSince_ > kDriveFor) braking_ = true;
    if (std::abs(speed) > 1.5f) slowSince_ = now;
    const bool stuck = now - slowSince_ > 2.5 && now - tourStepSince_ > 2.5; // against something
    if (braking_ || stuck) {
        input_.SetAxis(source_, horizontal_, 0);
        // Against the roll: the pedal that brakes is the one opposite the way it moves.
        input_.SetAxis(source_, vertical_, speed > 0.5f ? -1.0f : speed < -0.5f ? 1.0f : 0.0f);
        if (std::abs(speed) < 1.0f) {
            drove_ = glm::length(Flat(at - stepFrom_));
            NextTourStep(Tour::ToZebra);
        }
        return;
    }
    const float steer = left > 1e-3f ? TurnToward(car, to / left) : 0.0f;
    float throttle = speed < kCruise ? 1.0f : 0.0f;
    if (std::abs(steer) >= 1.0f) throttle = std::min(throttle, 0.5f); // a tight turn: slowly
    input_.SetAxis(source_, horizontal_, steer);
    input_.SetAxis(source_, vertical_, throttle);
}

void DemoBot::Run(const engine::SceneObject& zebra) {
    const double now = GameTime(world_);
    const Vec3 at = zebra.transform().position();
    if (!ranPressed_) {
        // The RUN button, as a thumb would: the zebra breaks into its run.
        if (cooldown_ == 0 && clickStep_ == 0)
            if (engine::Button* run = FindButton("ZebraController.Run")) {
                ranPressed_ = ClickButton(*run);
                if (ranPressed_) return;
            }
        if (now - tourStepSince_ > 2.0) ranPressed_ = true; // no button to be had: walk then
    }
    // Back down the stretch the car came (dry and open: it was checked for the car).
    const float ran = glm::length(Flat(at - stepFrom_));
    const Vec3 to = Flat(tourFrom_ - at);
    if (ran >= kRunFor || glm::length(to) < 2.0f || now - tourStepSince_ > kRunTime) {
        char line[96];
        std::snprintf(line, sizeof line, "demo: drove the car %.0f m, ran the zebra %.0f m", drove_, ran);
        engine::Log::Info(line);
        NextTourStep(Tour::ToRobot);
        return;
    }
    const Vec3 direction = glm::length(to) > 1e-3f ? to / glm::length(to) : Flat(zebra.transform().forward());
    const bool wet = NearWater(at + Flat(zebra.transform().forward()) * kZebraLook, kWaterMargin);
    const float turn = TurnToward(zebra, direction);
    input_.SetAxis(source_, horizontal_, turn * 0.5f);
    // Turned far off the way, or water straight ahead: turn on the spot before running on.
    input_.SetAxis(source_, vertical_, wet || std::abs(turn) >= 1.0f ? 0.0f : 1.0f);
}

engine::SceneObject* DemoBot::NearestEnemy(Vec3 from, float* distance) {
    engine::SceneObject* best = nullptr;
    float bestDistance = 1e30f;
    for (EnemyHealthManager* e : world_.FindObjectsOfType<EnemyHealthManager>()) {
        if (e->dead || !e->isActiveAndEnabled()) continue;
        const float d = glm::length(Flat(e->transform().position() - from));
        if (d < bestDistance) {
            bestDistance = d;
            best = &e->gameObject();
        }
    }
    if (distance) *distance = bestDistance;
    return best;
}

engine::SceneObject* DemoBot::NearestThreat(Vec3 from) {
    engine::SceneObject* best = nullptr;
    float bestDistance = kThreatReach;
    for (EnemyMelee* e : world_.FindObjectsOfType<EnemyMelee>()) {
        if (e->dead || !e->isActiveAndEnabled() || !e->Threatening()) continue;
        const float d = glm::length(Flat(e->transform().position() - from));
        if (d < bestDistance) {
            bestDistance = d;
            best = &e->gameObject();
        }
    }
    return best;
}

const engine::SceneObject* DemoBot::IncomingMissile(const engine::SceneObject& player) {
    const Vec3 at = player.transform().position();
    const engine::SceneObject* best = nullptr;
    float bestDistance = kMissileWatch;
    for (MoverMissile* m : world_.FindObjectsOfType<MoverMissile>()) {
        const engine::SceneObject* owner = m->Owner.Get();
        if (!owner || owner->CompareTag("Player")) continue; // its own
        const Vec3 to = Flat(at - m->transform().position());
        const float d = glm::length(to);
        const Vec3 nose = Flat(m->transform().forward());
        if (d < 1e-3f || d >= bestDistance || glm::length(nose) < 1e-3f) continue;
        if (m->Target.Get() != &player && glm::dot(glm::normalize(nose), to / d) < 0.8f) continue;
        bestDistance = d;
        best = &m->gameObject();
    }
    return best;
}

engine::SceneObject* DemoBot::CurrentFinishPoint() {
    auto* controller = world_.FindObjectOfType<VLK_GameController>();
    if (!controller || controller->currentLevel < 1 ||
        controller->currentLevel > static_cast<int>(controller->Levels.size()))
        return nullptr;
    for (const Objectives_Info& o : controller->Levels[controller->currentLevel - 1].Objectives)
        if (engine::SceneObject* f = o.FinishPoint.Get(); f && f->activeInHierarchy()) return f;
    return nullptr;
}

engine::SceneObject* DemoBot::NearbyPickup(Vec3 from, float reach, std::string_view tag) {
    engine::SceneObject* best = nullptr;
    float bestDistance = reach;
    for (engine::SceneObject* c : world_.FindGameObjectsWithTag(tag)) {
        const float d = glm::length(Flat(c->transform().position() - from));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

Vec3 DemoBot::DryWay(Vec3 from, Vec3 preferred) {
    // The direction nearest the preferred one that leads off the edge.
    for (float degrees : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f}) {
        const float a = glm::radians(degrees);
        const Vec3 turned{preferred.x * std::cos(a) - preferred.z * std::sin(a), 0,
                          preferred.x * std::sin(a) + preferred.z * std::cos(a)};
        if (!NearWater(from + turned * kDryStep, kFistsFromWater)) return turned;
    }
    return preferred;
}

bool DemoBot::NearWater(Vec3 point, float margin) {
    for (engine::SceneObject* w : world_.FindGameObjectsWithTag("Water"))
        for (engine::BoxCollider* box : w->GetComponents<engine::BoxCollider>()) {
            const Vec3 local = w->transform().InverseTransformPoint(point) - box->center;
            const Vec3 half = box->size * 0.5f + Vec3(margin);
            if (std::abs(local.x) < half.x && std::abs(local.z) < half.z) return true;
        }
    return false;
}

namespace {

// Whether the segment a-b passes through the box |x| < half.x, |y| < half.y (slab test).
bool Crosses(engine::Vec2 a, engine::Vec2 b, engine::Vec2 half) {
    float t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const float d = b[axis] - a[axis];
        if (std::abs(d) < 1e-6f) {
            if (std::abs(a[axis]) >= half[axis]) return false;
            continue;
        }
        float lo = (-half[axis] - a[axis]) / d, hi = (half[axis] - a[axis]) / d;
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    return true;
}

// The way from `from` to `goal` round a box seen from above, widened by `margin`: the direction
// to the corner (2 m out) that makes the shorter walk, or nothing when the straight line is clear.
std::optional<Vec3> RoundBox(Vec3 from, Vec3 goal, const engine::BoxCollider& box, float margin) {
    constexpr float kCornerOut = 2.0f;
    const engine::Transform& t = box.transform();
    const Vec3 a3 = t.InverseTransformPoint(from) - box.center, b3 = t.InverseTransformPoint(goal) - box.center;
    const engine::Vec2 a{a3.x, a3.z}, b{b3.x, b3.z};
    const engine::Vec2 half = engine::Vec2(box.size.x, box.size.z) * 0.5f;
    // A goal at the very edge (an enemy on the bank) is still reached round the box, not given up on.
    const bool atEdge = std::abs(b.x) < half.x + margin && std::abs(b.y) < half.y + margin;
    const engine::Vec2 inner = atEdge ? half : half + engine::Vec2(margin);
    if (!Crosses(a, b, inner)) return std::nullopt;
    const engine::Vec2 out = half + engine::Vec2(kCornerOut);
    const engine::Vec2 corners[4] = {{out.x, out.y}, {-out.x, out.y}, {-out.x, -out.y}, {out.x, -out.y}};
    // On from a corner: straight to the goal if that is clear, else along a side to the next corner.
    const auto onward = [&](int i) {
        if (!Crosses(corners[i], b, inner)) return glm::length(b - corners[i]);
        float shortest = 1e30f;
        for (int j : {(i + 1) % 4, (i + 3) % 4})
            if (!Crosses(corners[j], b, inner))
                shortest = std::min(shortest, glm::length(corners[j] - corners[i]) + glm::length(b - corners[j]));
        return shortest;
    };
    std::optional<Vec3> best;
    float bestLength = 1e30f;
    for (int i = 0; i < 4; ++i) {
        if (glm::length(corners[i] - a) < 1.0f) continue; // there already: on to the next
        if (Crosses(a, corners[i], inner)) continue;
        const float length = glm::length(corners[i] - a) + onward(i);
        if (length < bestLength) {
            bestLength = length;
            const Vec3 way = Flat(t.TransformPoint(Vec3(corners[i].x, 0, corners[i].y) + box.center) - from);
            if (glm::length(way) > 1e-3f) best = way / glm::length(way);
        }
    }
    return best;
}

} // namespace

std::optional<Vec3> DemoBot::RoundWater(Vec3 from, Vec3 goal) {
    constexpr float kCrossing = 0.5f; // a line this near the water counts as crossing it
    for (engine::SceneObject* w : world_.FindGameObjectsWithTag("Water"))
        for (engine::BoxCollider* box : w->GetComponents<engine::BoxCollider>())
            if (const auto way = RoundBox(from, goal, *box, kCrossing)) return way;
    return std::nullopt;
}

Vec3 DemoBot::AroundObstacles(Vec3 from, Vec3 goal, Vec3 direction) {
    // Solid props at chest height; enemies, the player's own bodies and light props (8) do not count.
    constexpr engine::LayerMask kSolid = ~((1u << 8) | (1u << 9) | (1u << 10) | (1u << 11));
    constexpr float kProbe = 2.5f;
    constexpr float kBody = 0.7f; // the robot's half width and a little
    const Vec3 eye = from + Vec3(0, 0.8f, 0);
    const auto clear = [&](Vec3 d) {
        engine::RaycastHit hit;
        return !engine::Physics::Raycast(eye, d, hit, kProbe, kSolid, engine::QueryTriggerInteraction::Ignore);
    };
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(eye, direction, hit, kProbe, kSolid, engine::QueryTriggerInteraction::Ignore))
        return direction;
    // A box (walls, stands, barriers, containers): round its nearer corner toward the goal.
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(hit.collider))
        if (const auto way = RoundBox(from, goal, *box, kBody); way && clear(*way)) return *way;
    // Every angle on the side taken last first: swapping sides at each step walks into the corner.
    for (float sign : {detourSign_, -detourSign_})
        for (float degrees : {30.0f, 60.0f, 90.0f, 120.0f, 150.0f}) {
            const float a = glm::radians(degrees * sign);
            const Vec3 turned{direction.x * std::cos(a) - direction.z * std::sin(a), 0,
                              direction.x * std::sin(a) + direction.z * std::cos(a)};
            if (clear(turned)) {
                detourSign_ = sign;
                return turned;
            }
        }
    return direction;
}

Vec3 DemoBot::AvoidWater(Vec3 from, Vec3 direction) {
    const auto wet = [&](Vec3 point) { return NearWater(point, kWaterMargin); };
    constexpr float kLookAhead = 2.0f;
    if (!wet(from + direction * kLookAhead)) return direction;
    // Try turning away, a little more each time, to the side of the last sidestep first.
    for (float degrees : {35.0f, 70.0f, 110.0f, 150.0f})
        for (float sign : {sidestepSign_, -sidestepSign_}) {
            const float a = glm::radians(degrees * sign);
            const Vec3 turned{direction.x * std::cos(a) - direction.z * std::sin(a), 0,
                              direction.x * std::sin(a) + direction.z * std::cos(a)};
            if (!wet(from + turned * kLookAhead)) {
                sidestepSign_ = sign;
                return turned;
            }
        }
    return -direction;
}

void DemoBot::PushStick(const engine::SceneObject& player, Vec3 direction, float speed) {
    // The controls move relative to the camera, like a person's thumb on the stick.
    Vec3 forward{0, 0, 1}, right{1, 0, 0};
    const engine::Camera* view = nullptr;
    for (engine::Camera* c : world_.FindObjectsOfType<engine::Camera>())
        if (c->isActiveAndEnabled() && (!view || c->depth > view->depth)) view = c;
    if (view) {
        forward = Flat(view->transform().forward());
        right = Flat(view->transform().right());
        if (glm::length(forward) < 1e-3f) forward = Flat(view->transform().up());
        forward = glm::normalize(forward);
        right = glm::normalize(right);
    }
    // The robot reads a held stick against the camera heading it took when the stick left the
    // centre; a thumb keeps pushing the way it meant in that frame.
    if (const auto* control = player.GetComponent<ThirdPersonUserControl>();
        control && control->enabled() && control->takeHorizontalInput && control->m_StickHeld) {
        const Vec3 f = Flat(control->m_CamForward), r = Flat(control->m_CamRight);
        if (glm::length(f) > 1e-3f && glm::length(r) > 1e-3f) {
            forward = glm::normalize(f);
            right = glm::normalize(r);
        }
    }
    input_.SetAxis(source_, horizontal_, glm::dot(direction, right) * speed);
    input_.SetAxis(source_, vertical_, glm::dot(direction, forward) * speed);
}

void DemoBot::Steer(const engine::SceneObject& player) {
    const Vec3 at = player.transform().position();
    const double now = GameTime(world_);

    if (--decideIn_ <= 0) {
        decideIn_ = kDecideEvery;
        float enemyDistance = 0;
        engine::SceneObject* enemy = NearestEnemy(at, &enemyDistance);
        engine::SceneObject* finish = CurrentFinishPoint();
        engine::SceneObject* coin = NearbyPickup(at, kCoinDetour, "Coin");
        const auto* health = player.GetComponent<HealthManager>();
        // Hurt, a health pack near by is worth more than the fight.
        engine::SceneObject* pack =
            health && health->playerHealth <= kHealBelow ? NearbyPickup(at, kPackDetour, "HealthPack") : nullptr;
        targetIsEnemy_ = false;
        if (pack) {
            target_ = pack;
        } else if (coin && (!enemy || enemyDistance > kSpecialReach)) {
            target_ = coin;
        } else if (enemy) {
            target_ = enemy;
            targetIsEnemy_ = true;
        } else {
            target_ = finish ? finish : OpenCheckpoint(); // free mode's roaming has no finish point
        }
    }
    engine::SceneObject* target = target_.Get();
    if (!target || !target->activeInHierarchy()) {
        decideIn_ = 0;
        input_.SetAxis(source_, horizontal_, 0);
        input_.SetAxis(source_, vertical_, 0);
        input_.SetButton(source_, fire_, false);
        return;
    }

    Vec3 to = Flat(target->transform().position() - at);
    targetDistance_ = glm::length(to);
    Vec3 direction = targetDistance_ > 1e-3f ? to / targetDistance_ : Flat(player.transform().forward());
    if (const auto corner = targetDistance_ > kStrikeReach ? RoundWater(at, target->transform().position()) : std::nullopt)
        direction = *corner;
    bool striking = targetIsEnemy_ && targetDistance_ < kStrikeReach;

    // A wound-up enemy is a blow on its way, read from its pose as a person would. One in front
    // and in reach is hit first (a blow flinches it out of its swing); any other is stepped
    // clear of, and punished once its swing has gone by.
    bool clearing = false;
    float speed = 1.0f;
    if (engine::SceneObject* threat = NearestThreat(at)) {
        const Vec3 toThreat = Flat(threat->transform().position() - at);
        const float d = glm::length(toThreat);
        const Vec3 facing = Flat(player.transform().forward());
        const bool inFront = d > 1e-3f && glm::length(facing) > 1e-3f &&
                             glm::dot(glm::normalize(facing), toThreat / d) > kFacingThreat && d < kStrikeReach;
        if (inFront) {
            direction = toThreat / d;
            striking = true;
        } else if (d > 1e-3f) {
            // Out and round rather than straight back, toward the middle of the level (every
            // level is laid out round the origin), so a long fight does not drift off the map.
            Vec3 side{toThreat.z / d, 0, -toThreat.x / d};
            if (glm::dot(side, -Flat(at)) < 0) side = -side;
            direction = glm::normalize(-toThreat / d * 0.6f + side * 0.8f);
            striking = false;
            clearing = true;
            if (d > kClearOf) speed = 0; // far enough: wait for the swing to pass
        }
        punish_ = threat;
    } else if (engine::SceneObject* whiffed = punish_.Get()) {
        punish_ = {};
        if (whiffed->activeInHierarchy()) {
            target_ = whiffed;
            targetIsEnemy_ = true;
            decideIn_ = kDecideEvery;
        }
    }

    // Armed enemies: a missile closing in is outrun sideways (it turns slowly, and one that
    // falls out of its cone loses the lock); a gunner is closed on weaving, not in a line.
    if (!striking && !clearing) {
        if (const engine::SceneObject* missile = IncomingMissile(player)) {
            const Vec3 nose = glm::normalize(Flat(missile->transform().forward()));
            Vec3 side{nose.z, 0, -nose.x};
            if (glm::dot(side, direction) < 0) side = -side; // the side that still heads on
            direction = glm::normalize(side * 1.0f + direction * 0.25f);
        } else if (targetIsEnemy_ && targetDistance_ > kWeaveFrom) {
            const auto* gunner = target->GetComponent<AILook>();
            if (gunner && gunner->enabled()) {
                const float phase = static_cast<float>(std::sin(now * 2 * 3.14159265 / kWeavePeriod));
                direction = glm::normalize(direction + Vec3(direction.z, 0, -direction.x) * (kWeave * phase));
            }
        }
    }

    // Stuck against something: a jump and a short sidestep.
    if (glm::length(Flat(at - lastPosition_)) > 0.6f || striking) {
        lastPosition_ = at;
        lastMoved_ = now;
    } else if (now - lastMoved_ > 2.0 && sidestep_ == 0) {
        sidestep_ = 45;
        sidestepSign_ = -sidestepSign_;
        lastMoved_ = now;
        // A jump is a long leap: never with water in leaping distance.
        if (!NearWater(at, kLeap)) input_.SetButton(source_, jump_, true);
    }
    if (sidestep_ > 0 && !clearing) {
        --sidestep_;
        if (sidestep_ < 40) input_.SetButton(source_, jump_, false);
        direction = glm::normalize(direction + Vec3(direction.z, 0, -direction.x) * (2.0f * sidestepSign_));
    }
    // Facing an enemy in reach is a nudge, not a walk: the water check ahead would turn it away
    // from an enemy standing by the edge (the edge itself is kept below).
    if (!striking) direction = AvoidWater(at, AroundObstacles(at, at + direction * targetDistance_, direction));

    // In reach a gentle push keeps facing the enemy without walking through it.
    if (striking) speed = 0.15f;
    // Fists and feet reach past the body, and a special's blast further: no fighting at the edge.
    // Pinned there, it takes the fight back to dry ground.
    if (striking && NearWater(at, kFistsFromWater)) {
        striking = false;
        speed = 1.0f;
        direction = DryWay(at, direction);
    }
    PushStick(player, direction, speed);
    input_.SetButton(source_, fire_, striking);

    if (targetIsEnemy_ && targetDistance_ < kSpecialReach && cooldown_ == 0 && !clearing &&
        !NearWater(at, kSpecialFromWater))
        if (engine::Button* special = FindButton("PlayerController.SpecialAttack")) ClickButton(*special);
}

bool DemoBot::Gunfight(const engine::SceneObject& player) {
    // Between these the gun beats walking up; nearer, the fists; a stance with no clear shot for
    // a while gives way to walking for a few seconds.
    constexpr float kGunFrom = 5.0f, kGunTo = 16.0f;
    constexpr double kNoShotFor = 4.0, kRest = 6.0;
    static const engine::NameId kLookX = engine::InternName("Mouse X"), kLookY = engine::InternName("Mouse Y");
    auto* pc = player.GetComponent<PlayerController>();
    if (!pc || !pc->enabled() || tour_ != Tour::Done) return false;
    const double now = GameTime(world_);
    const Vec3 at = player.transform().position();
    float distance = 0;
    engine::SceneObject* enemy = NearestEnemy(at, &distance);
    const float slack = pc->shootingMode ? 2.0f : 0.0f; // no flicking in and out at the edges
    const bool wanted = enemy && distance >= kGunFrom - slack && distance <= kGunTo + slack && !NearestThreat(at) &&
                        now >= gunRestUntil_ && !NearWater(at, kFistsFromWater);
    input_.SetAxis(source_, kLookX, 0);
    input_.SetAxis(source_, kLookY, 0);
    if (pc->shootingMode != wanted) {
        input_.SetButton(source_, fire_, false);
        if (cooldown_ == 0 && clickStep_ == 0)
            if (engine::Button* aim = FindButton("PlayerController.GroundShootingMode")) {
                ClickButton(*aim);
                gunSince_ = now;
            }
        return pc->shootingMode; // standing still until the stance is off
    }
    if (!wanted) return false;
    input_.SetAxis(source_, horizontal_, 0);
    input_.SetAxis(source_, vertical_, 0);
    // The look axes turn the view about 4 degrees a frame at full tilt, as a thumb on the stick.
    const engine::Transform& view = pc->mainCam->transform();
    const Vec3 to = enemy->transform().position() + Vec3(0, 1.0f, 0) - view.position();
    const float yaw = glm::degrees(std::atan2(to.x, to.z));
    const float pitch = -glm::degrees(std::atan2(to.y, std::hypot(to.x, to.z)));
    const Vec3 e = view.eulerAngles();
    const float dYaw = std::remainder(yaw - e.y, 360.0f), dPitch = std::remainder(pitch - e.x, 360.0f);
    input_.SetAxis(source_, kLookX, std::clamp(dYaw / 4, -1.0f, 1.0f));
    input_.SetAxis(source_, kLookY, std::clamp(-dPitch / 4, -1.0f, 1.0f));
    const auto* crosshair = pc->crossHair ? pc->crossHair->GetComponent<engine::Image>() : nullptr;
    const bool onEnemy = crosshair && crosshair->color == pc->Red;
    input_.SetButton(source_, fire_, onEnemy);
    if (onEnemy) gunSince_ = now;
    if (now - gunSince_ > kNoShotFor) gunRestUntil_ = now + kRest; // no clear shot: the stance goes next frame
    return true;
}

// ---- free mode ---------------------------------------------------------------------------------

engine::Button* DemoBot::FreeModeMenuButton(const std::string& scene) {
    if (scene == "MainMenu") {
        // What the career paid is in; from here on the balance grows by what free mode pays.
        if (freeStartCoins_ < 0 && SaveData::Instance) freeStartCoins_ = SaveData::Instance->Coins;
        return FindButton("VLK_MainMenu.PlayBtn");
    }
    if (scene == "LevelSelection") return FindButton("VLK_LevelSelection.FreeMode");
    return nullptr;
}

engine::SceneObject* DemoBot::OpenCheckpoint() {
    for (SpawnerFreeMode* c : world_.FindObjectsOfType<SpawnerFreeMode>())
        if (!c->trigd && c->gameObject().activeInHierarchy()) return &c->gameObject();
    return nullptr;
}

bool DemoBot::FreeModeTurn() {
    GameManager& gm = GameManager::Instance();
    if (!gm.FreeMode) return false;
    tour_ = Tour::Done; // the open map and its drawn levels are played as the robot
    if (gm.levelPlayed > freeWon_) {
        freeWon_ = gm.levelPlayed;
        char line[96];
        std::snprintf(line, sizeof line, "demo: free-mode level %d won (%d of %d) after %.1f s", gm.CurrentLevel, freeWon_,
                      freeWanted_, GameTime(world_) - sceneSince_);
        engine::Log::Info(line);
    }
    const auto* controller = world_.FindObjectOfType<VLK_GameController>();
    const auto* manager = world_.FindObjectOfType<GamePlayManager>();
    if (!controller || !manager) return false;
    if (gm.GameStatus && *gm.GameStatus == "Loose") return false; // the failure panel, as in the career
    if (freeLeft_) { // on the way out
        ReleaseControls();
        return true;
    }
    // The fader covers the hand-over and the reload: nothing to do but wait.
    if (manager->Fader && manager->Fader->activeInHierarchy()) {
        ReleaseControls();
        return true;
    }
    // The drawn level's mission dialog: read, then GO.
    if (controller->dialogBox && controller->dialogBox->activeInHierarchy()) {
        ReleaseControls();
        if (cooldown_ == 0)
            for (engine::Button* b : controller->dialogBox->GetComponentsInChildren<engine::Button>())
                if (Usable(*b)) {
                    ClickButton(*b);
                    break;
                }
        return true;
    }
    const bool roaming = manager->FreeModeSpawner && manager->FreeModeSpawner->activeInHierarchy();
    if (!roaming || freeWon_ < freeWanted_) return false; // walk to the checkpoint, or play the level
    // Every round won: pause, MAIN MENU, LEAVE, the way a person leaves the open map.
    ReleaseControls();
    if (cooldown_ > 0) return true;
    engine::Button* press = FindButton("VLK_GameController.MainMenu");
    const bool leaving = press != nullptr;
    if (!press)
        for (engine::Button* b : world_.FindObjectsOfType<engine::Button>())
            if (Usable(*b) && b->gameObject().name() == "Leave") press = b;
    if (!press) press = FindButton("VLK_GameController.PauseGame");
    if (press && ClickButton(*press) && leaving) freeLeft_ = true;
    return true;
}

DemoBot::Summary DemoBot::summary() const {
    Summary s;
    s.levelsWanted = wanted_;
    s.levelsWon = won_;
    s.levelsLost = lost_;
    if (SaveData::Instance) s.coins = SaveData::Instance->Coins;
    s.formChanges = formChanges_;
    s.freeWanted = freeWanted_;
    s.freeWon = freeWon_;
    s.freePaid = freePaid_;
    s.frames = world_.clock().frameCount;
    s.gameSeconds = world_.clock().realtime;
    return s;
}

std::string DemoBot::SummaryLine(double wallSeconds) const {
    const Summary s = summary();
    char line[256];
    std::snprintf(line, sizeof line, "demo: won %d of %d career level%s (%d lost), %d coins, %lld frames, %.1f s played, %.1f s wall, %d form change%s",
                  s.levelsWon, s.levelsWanted, s.levelsWanted == 1 ? "" : "s", s.levelsLost, s.coins, s.frames,
                  s.gameSeconds, wallSeconds, s.formChanges, s.formChanges == 1 ? "" : "s");
    if (s.freeWanted == 0) return line;
    char free[128];
    std::snprintf(free, sizeof free, "; free mode: won %d of %d level%s, %d coins paid", s.freeWon, s.freeWanted,
                  s.freeWanted == 1 ? "" : "s", s.freePaid);
    return line + std::string(free);
}

} // namespace app
