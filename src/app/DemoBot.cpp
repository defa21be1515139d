#include "app/DemoBot.h"

#include <cmath>
#include <cstdio>

#include "combat/EnemyMelee.h"
#include "combat/HealthManager.h"
#include "combat/ThirdPersonUserControl.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "level/EnemyHealthManager.h"
#include "level/VLK_GameController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"
#include "platform/ui/BoundAction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Display.h"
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

DemoBot::DemoBot(engine::World& world, engine::VirtualInput& input, int levels)
    : world_(world),
      input_(input),
      source_(engine::VirtualInput::RegisterSource("demo")),
      horizontal_(engine::InternName("Horizontal")),
      vertical_(engine::InternName("Vertical")),
      fire_(engine::InternName("FireBullets")),
      jump_(engine::InternName("Jump")),
      wanted_(levels) {
    // A scene that starts again (a retry reloads the same scene) is a new attempt to watch.
    listener_ = world_.scenes().AddActivatedListener([this](const engine::Scene&) {
        countedLevel_ = 0;
        sceneSince_ = GameTime(world_);
        lastMoved_ = sceneSince_;
        clickStep_ = 0;
        cooldown_ = kCooldownFrames;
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
        if (won_ >= wanted_) {
            done_ = true;
            ReleaseControls();
            return;
        }
        next = FindButton("VLK_MainMenu.PlayBtn");
    } else if (scene == "LevelSelection") {
        if (game.FreeMode) {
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
        if (lost && lost_ > kMaxRetries * wanted_) {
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
    if (ResultPanel()) return;
    engine::SceneObject* player = nullptr;
    for (engine::SceneObject* o : world_.FindGameObjectsWithTag("Player"))
        if (o->activeInHierarchy()) {
            player = o;
            break;
        }
    if (!player) {
        ReleaseControls();
        return;
    }
    Steer(*player);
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
            target_ = finish;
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
    if (!striking) direction = AvoidWater(at, direction);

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
    // In reach a gentle push keeps facing the enemy without walking through it.
    if (striking) speed = 0.15f;
    // Fists and feet reach past the body, and a special's blast further: no fighting at the edge.
    // Pinned there, it takes the fight back to dry ground.
    if (striking && NearWater(at, kFistsFromWater)) {
        striking = false;
        speed = 1.0f;
        direction = DryWay(at, direction);
    }
    input_.SetAxis(source_, horizontal_, glm::dot(direction, right) * speed);
    input_.SetAxis(source_, vertical_, glm::dot(direction, forward) * speed);
    input_.SetButton(source_, fire_, striking);

    if (targetIsEnemy_ && targetDistance_ < kSpecialReach && cooldown_ == 0 && !clearing &&
        !NearWater(at, kSpecialFromWater))
        if (engine::Button* special = FindButton("PlayerController.SpecialAttack")) ClickButton(*special);
}

DemoBot::Summary DemoBot::summary() const {
    Summary s;
    s.levelsWanted = wanted_;
    s.levelsWon = won_;
    s.levelsLost = lost_;
    if (SaveData::Instance) s.coins = SaveData::Instance->Coins;
    s.frames = world_.clock().frameCount;
    s.gameSeconds = world_.clock().realtime;
    return s;
}

std::string DemoBot::SummaryLine(double wallSeconds) const {
    const Summary s = summary();
    char line[256];
    std::snprintf(line, sizeof line, "demo: won %d of %d career level%s (%d lost), %d coins, %lld frames, %.1f s played, %.1f s wall",
                  s.levelsWon, s.levelsWanted, s.levelsWanted == 1 ? "" : "s", s.levelsLost, s.coins, s.frames,
                  s.gameSeconds, wallSeconds);
    return line;
}

} // namespace app
