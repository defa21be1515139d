#include "combat/CollisionCheck.h"

#include "level/EnemyHealthManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {
const Message kReceiveDamage{"ReceiveDamage"};
}

void CollisionCheck::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.gameObject();
    const int layer = o.layer();
    if (layer == 10 || layer == 11) {
        if (o.GetComponent<EnemyHealthManager>()) o.SendMessage(kReceiveDamage, Arg::Float(kBlastDamage));
    } else if (layer == 8) {
        // A prop without a body of its own may hang under one (a child collider).
        if (Rigidbody* body = other.attachedRigidbody())
            // Once per entry, so a blow: the same figure as a force for one step would barely stir a
            // crate. Lifted a little, so what stands on the ground is thrown, not slid.
            body->AddExplosionForce(kPropForce, transform().position(), kPropRadius, kPropLift, ForceMode::Impulse);
    }
}
