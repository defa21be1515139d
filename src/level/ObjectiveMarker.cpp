/*
 * Moves a marker over an enemy in the ground plane. OnEnable and LateUpdate both run Follow, which
 * keeps Target while Alive accepts it and otherwise stores NearestLive's choice there, so no new
 * search is made until that enemy falls too.
 */
#include "level/ObjectiveMarker.h"

#include "level/EnemyHealthManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

bool ObjectiveMarker::Alive(const engine::SceneObject* enemy) {
    if (!enemy || !enemy->activeInHierarchy()) return false;
    const auto* health = enemy->GetComponent<EnemyHealthManager>();
    // An object without an EnemyHealthManager has no death to report, so being active is enough.
    return !health || !health->dead;
}

engine::SceneObject* ObjectiveMarker::NearestLive() const {
    if (!Enemies) return nullptr;
    const engine::Vec3 at = transform().position();
    engine::SceneObject* best = nullptr;
    float bestDistance = 0;
    for (const engine::Transform* child : Enemies->transform().children()) {
        engine::SceneObject* enemy = &child->gameObject();
        if (!Alive(enemy)) continue;
        engine::Vec3 d = enemy->transform().position() - at;
        // Height is left out, so an enemy on a ledge ranks by its ground distance; the squared
        // length orders the same as the length.
        d.y = 0;
        const float distance = glm::dot(d, d);
        if (!best || distance < bestDistance) {
            best = enemy;
            bestDistance = distance;
        }
    }
    return best;
}

void ObjectiveMarker::Follow() {
    if (!Alive(Target.Get()))
        if (engine::SceneObject* next = NearestLive()) Target = next;
    if (!Alive(Target.Get())) return;
    const engine::Vec3 enemy = Target->transform().position();
    const engine::Vec3 at = transform().position();
    // The marker's own y is kept.
    transform().SetPosition({enemy.x, at.y, enemy.z});
}

// At once when shown, so a marker never flashes at the spawn point for a frame.
void ObjectiveMarker::OnEnable() { Follow(); }

// After the frame's movement and physics, where the enemy is drawn.
void ObjectiveMarker::LateUpdate() { Follow(); }

void ObjectiveMarker::Describe(engine::TypeBuilder<ObjectiveMarker>& t) {
    t.Field("Target", &ObjectiveMarker::Target).Field("Enemies", &ObjectiveMarker::Enemies);
}
