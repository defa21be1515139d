#pragma once
#include <vector>

#include "platform/render/ParticleSystem.h"
#include "platform/scene/Reflect.h"

// On the robot's bullet emitter: puts the hit effect where a bullet strikes. The bullets deal no
// damage; the shot's damage is sent once by PlayerController.ShootBullet.
class BulletScript : public engine::Component {
    TRIFORM_COMPONENT(BulletScript, engine::Component)
public:
    engine::Ref<engine::SceneObject> hitEffect; // a particle effect; may be empty
    engine::Ref<engine::ParticleSystem> part;
    std::vector<engine::ParticleCollisionEvent> collisionEvents; // reused for every strike

    void Awake() override;
    void OnParticleCollision(engine::SceneObject& other) override;

    static void Describe(engine::TypeBuilder<BulletScript>& t);
};
