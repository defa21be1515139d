/*
 * Finds the live enemy the active weapon is locked on and moves a UI marker over it each frame.
 * Locked picks both the target and the camera to project it with, from the robot's gun stance
 * first and the car's current launcher otherwise. LateUpdate projects a point above the target and
 * converts it to canvas units, or hides the marker when there is nothing to show.
 */
#include "combat/LockOnMarker.h"

#include "combat/PlayerController.h"
#include "combat/TargetPalette.h"
#include "combat/WeaponController.h"
#include "combat/WeaponLauncher.h"
#include "core/GameManager.h"
#include "level/EnemyHealthManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/GamePlayManager.h"

using namespace engine;

namespace {
// An object without an EnemyHealthManager does not count as an enemy, and a dead one loses the
// marker even while its body is still active.
bool LiveEnemy(const SceneObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* health = o->GetComponent<EnemyHealthManager>();
    return health && !health->dead;
}
} // namespace

void LockOnMarker::Describe(TypeBuilder<LockOnMarker>& t) {
    t.Field("player", &LockOnMarker::player)
        .Field("weapons", &LockOnMarker::weapons)
        .Field("robotCamera", &LockOnMarker::robotCamera)
        .Field("carCamera", &LockOnMarker::carCamera)
        .Field("marker", &LockOnMarker::marker)
        .Field("height", &LockOnMarker::height);
}

// `camera` may stay null on the early returns. The gun stance decides alone: with no live enemy it
// returns null rather than trying the car.
SceneObject* LockOnMarker::Locked(Camera*& camera) {
    if (PlayerController* pc = player.Get(); pc && pc->shootingMode && pc->gameObject().activeInHierarchy()) {
        camera = robotCamera.Get();
        return LiveEnemy(pc->Target.Get()) ? pc->Target.Get() : nullptr;
    }
    SceneObject* armed = weapons.Get();
    if (!armed)
        if (GamePlayManager* gameplay = gameplay_.Get())
            armed = GameManager::Instance().formulaPlayer ? gameplay->FormulaCar.Get() : gameplay->Car.Get();
    if (!armed || !armed->activeInHierarchy()) return nullptr;
    auto* controller = armed->GetComponent<WeaponController>();
    if (!controller) return nullptr;
    const int index = controller->CurrentWeapon;
    // CurrentWeapon may lie outside the list, an empty one included; that counts as no lock.
    if (index < 0 || index >= static_cast<int>(controller->WeaponLists.size())) return nullptr;
    const WeaponLauncher* launcher = controller->WeaponLists[static_cast<std::size_t>(index)].Get();
    camera = carCamera.Get();
    return launcher && LiveEnemy(launcher->target.Get()) ? launcher->target.Get() : nullptr;
}

void LockOnMarker::Start() {
    gameplay_ = gameObject().world().FindObjectOfType<GamePlayManager>();
    if (SceneObject* shown = marker.Get()) markerImage_ = shown->GetComponent<Image>();
    // Taken once, before any repaint, so Hostile is given the designed colour each frame and not
    // its own earlier result.
    if (Image* image = markerImage_.Get()) designedColor_ = image->color;
}

void LockOnMarker::LateUpdate() {
    SceneObject* shown = marker.Get();
    if (!shown) return;
    Camera* camera = nullptr;
    SceneObject* target = Locked(camera);
    // A depth of -1 stands for "nothing to show", so a missing target, a missing or inactive
    // camera and a point behind the camera all end in the same hiding branch.
    Vec3 screen{0, 0, -1};
    if (target && camera && camera->gameObject().activeInHierarchy())
        screen = camera->WorldToScreenPoint(target->transform().position() + Vec3(0, height, 0));
    if (screen.z <= 0) {
        shown_ = nullptr;
        if (shown->activeSelf()) shown->SetActive(false);
        return;
    }
    shown_ = target;
    if (!shown->activeSelf()) shown->SetActive(true);
    if (Image* image = markerImage_.Get()) image->color = TargetPalette::Hostile(designedColor_);
    auto* rect = shown->GetComponent<RectTransform>();
    if (!rect) return;
    float scale = 1;
    // The walk goes on to the root without stopping, so the outermost canvas above the marker sets
    // the scale.
    for (Transform* t = shown->transform().parent(); t; t = t->parent())
        if (auto* canvas = t->gameObject().GetComponent<Canvas>()) scale = canvas->scaleFactor();
    if (scale <= 0) scale = 1;
    const Vec4 px = camera->pixelRect();
    // Offset from the centre of the camera's rectangle, in canvas units. With a rectangle 1920
    // wide starting at 0, screen x 1200 and scale 2, this gives (1200 - 960) / 2 = 120.
    rect->anchoredPosition = {(screen.x - (px.x + px.z * 0.5f)) / scale, (screen.y - (px.y + px.w * 0.5f)) / scale};
}
