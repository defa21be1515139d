#include "level/EnemyHealthManager.h"

#include <algorithm>

#include "combat/AILook.h"
#include "combat/TargetPalette.h"
#include "core/GameManager.h"
#include "platform/addons/MinimapMarker.h"
#include "platform/addons/PathMover.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/FadeAway.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "player/GamePlayManager.h"

namespace {

// A dropped pickup stands as the level's placed ones do: a health pack's 0.6 m box on the
// ground, a coin upright at the height of the coins along the paths.
constexpr float kHealthPackRest = 0.3f;
constexpr float kCoinRest = 1.0f;
constexpr float kDropProbeUp = 1.5f;   // starts the ground probe above the enemy's feet
constexpr float kDropProbeDepth = 30;  // how far down the probe looks for ground
constexpr double kRemoveDelay = 1.0; // real seconds, so a paused game still clears its dead

// A template keeps the rotation written on its root.
engine::Quat TemplateRotation(const engine::TemplateRef& tmpl) {
    engine::Quat rotation = engine::QuatIdentity();
    if (!tmpl.tree || !tmpl.tree->contains("rotation")) return rotation;
    engine::ReadContext ctx;
    if (!engine::CodecFor<engine::Quat>().Read(&rotation, (*tmpl.tree)["rotation"], ctx)) return engine::QuatIdentity();
    return rotation;
}

bool IsPartOf(const engine::Transform* t, const engine::SceneObject& root) {
    for (; t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// The canvas the bar's fill sits on (the enemy's world-space bar), if any.
engine::SceneObject* BarCanvasOf(engine::Image& fill) {
    for (engine::Transform* t = &fill.transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<engine::Canvas>()) return &t->gameObject();
    return nullptr;
}

} // namespace

void EnemyHealthManager::Start() {
    UpdateBar();
    PaintTargetColours();
    PrepareReward();
}

void EnemyHealthManager::PaintTargetColours() {
    auto* mark = gameObject().GetComponent<engine::MinimapMarker>();
    if (!coloursKept_) {
        coloursKept_ = true;
        if (HB) barColour_ = HB->color;
        if (mark) markColour_ = mark->color;
    }
    if (HB) HB->color = TargetPalette::Hostile(barColour_);
    if (mark) mark->color = TargetPalette::Hostile(markColour_);
}

void EnemyHealthManager::PrepareReward() {
    // The pickups this enemy may drop are built now, so its death in play only places one.
    const auto* gp = gameObject().world().FindObjectOfType<GamePlayManager>();
    if (!gp) return;
    if (!EnemyCar || RandReward == 0) engine::PrepareCopies(gp->healthPack, 1);
    if (!EnemyCar || RandReward == 1) engine::PrepareCopies(gp->coinPack, 1);
    // And what its death switches on below it (smoke, fire) makes its buffers now.
    engine::PrepareObjectsAhead(gameObject());
}

void EnemyHealthManager::UpdateBar() {
    if (HB) HB->SetFillAmount(TotalHealth != 0 ? Health / TotalHealth : 0.0f);
}

void EnemyHealthManager::ReceiveDamage(float Damage) {
    if (dead) return;
    Health -= Damage * (1.0f - std::clamp(Guard, 0.0f, 1.0f));
    UpdateBar();
    if (Health > 0) return;
    dead = true;
    // A dead enemy shows no bar while it lies there.
    if (HB)
        if (engine::SceneObject* bar = BarCanvasOf(*HB)) bar->SetActive(false);

    engine::SceneObject& self = gameObject();
    if (EnemyCar) {
        if (auto* mover = self.GetComponent<engine::PathMover>()) mover->Stop();
        // A wreck's guns go quiet (their aiming has no health check of its own).
        for (AILook* gunner : self.GetComponentsInChildren<AILook>()) gunner->SetEnabled(false);
        GameManager::Instance().TaskComplete();
        engine::MinimapMarker::RemoveMarkerOf(self, true);
        if (explosion) explosion->SetActive(true);
    } else {
        if (auto* animator = self.GetComponent<engine::Animator>()) animator->SetBool("Dead", true);
        GameManager::Instance().TaskComplete();
        engine::MinimapMarker::RemoveMarkerOf(self, true);
        RandReward = self.world().random().Range(0, 2);
    }
    if (auto* fade = self.GetComponent<engine::FadeAway>()) fade->Begin();
    DropReward();
    StartSequence(DestroyEnemy());
}

void EnemyHealthManager::DropReward() {
    if (RandReward != 0 && RandReward != 1) return;
    GP = gameObject().world().FindObjectOfType<GamePlayManager>();
    if (!GP) {
        engine::Log::Warning("EnemyHealthManager: no GamePlayManager in the scene, " + gameObject().Path() +
                             " drops nothing");
        return;
    }
    const engine::TemplateRef& pickup = RandReward == 0 ? GP->healthPack : GP->coinPack;
    if (!pickup) return;
    temp = DropPoint(RandReward == 0 ? kHealthPackRest : kCoinRest);
    reward = engine::Instantiate(pickup, temp, TemplateRotation(pickup));
}

engine::Vec3 EnemyHealthManager::DropPoint(float rest) const {
    // On the ground under the enemy, not on the enemy: a wreck removed later leaves nothing in the air.
    const engine::Vec3 feet = transform().position();
    const engine::Vec3 from = feet + engine::Vec3(0, kDropProbeUp, 0);
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(from, {0, -1, 0}, kDropProbeDepth, engine::kAllLayers,
                                                                      engine::QueryTriggerInteraction::Ignore)) {
        if (!hit.collider || IsPartOf(&hit.collider->transform(), gameObject())) continue;
        return hit.point + engine::Vec3(0, rest, 0);
    }
    return feet + engine::Vec3(0, rest, 0);
}

engine::Sequence EnemyHealthManager::DestroyEnemy() {
    // A body that fades out stays until it has gone.
    double wait = kRemoveDelay;
    if (const auto* fade = gameObject().GetComponent<engine::FadeAway>()) wait = std::max(wait, static_cast<double>(fade->total()));
    co_await engine::WaitRealSeconds(wait);
    gameObject().world().Destroy(&gameObject());
}

void EnemyHealthManager::Describe(engine::TypeBuilder<EnemyHealthManager>& t) {
    t.Field("dead", &EnemyHealthManager::dead)
        .Field("Health", &EnemyHealthManager::Health)
        .Field("TotalHealth", &EnemyHealthManager::TotalHealth)
        .Field("HB", &EnemyHealthManager::HB)
        .Field("EnemyCar", &EnemyHealthManager::EnemyCar)
        .Field("explosion", &EnemyHealthManager::explosion)
        .Field("RandReward", &EnemyHealthManager::RandReward)
        .Field("GP", &EnemyHealthManager::GP)
        .Field("reward", &EnemyHealthManager::reward)
        .Field("temp", &EnemyHealthManager::temp)
        .Field("Guard", &EnemyHealthManager::Guard)
        .Method("ReceiveDamage", &EnemyHealthManager::ReceiveDamage);
}
