/*
 * Caches the emitter's particle system on waking, then answers each collision message by moving
 * one shared effect object there and replaying it.
 */
#include "combat/BulletScript.h"

using namespace engine;

void BulletScript::Awake() {
    part = gameObject().GetComponent<ParticleSystem>();
    collisionEvents.reserve(16);
}

void BulletScript::OnParticleCollision(SceneObject& other) {
    if (!part) return;
    if (part->GetCollisionEvents(other, collisionEvents) == 0 || !hitEffect) return;
    // Several contacts in one batch still show one effect, at the first.
    hitEffect->transform().SetPosition(collisionEvents.front().intersection);
    if (auto* effect = hitEffect->GetComponent<ParticleSystem>()) effect->Play();
}

void BulletScript::Describe(TypeBuilder<BulletScript>& t) {
    t.Field("hitEffect", &BulletScript::hitEffect).Field("part", &BulletScript::part);
}
