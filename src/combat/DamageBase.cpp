/*
 * Holds the targeting rules shared by shots. IgnoreSelf switches off physics contacts between the
 * shot's colliders and its owner's whole hierarchy, and Sweep applies the same exemption to rays
 * by stepping past those colliders. Tag matching is exact, and an empty list matches nothing.
 */
#include "combat/DamageBase.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using namespace engine;

void DamageBase::Describe(TypeBuilder<DamageBase>& t) {
    t.Field("Effect", &DamageBase::Effect)
        .Field("Owner", &DamageBase::Owner)
        .Field("Damage", &DamageBase::Damage)
        .Field("TargetTag", &DamageBase::TargetTag)
        .Field("IgnoreTag", &DamageBase::IgnoreTag);
}

bool DamageBase::TagListed(const std::vector<std::string>& tags, const SceneObject& object) {
    const std::string_view tag = object.tag();
    for (const std::string& t : tags)
        if (t == tag) return true;
    return false;
}

namespace {
// Covers the object's own colliders, then recurses through its children.
void IgnoreUnder(Collider& mine, Transform& t, bool ignore) {
    for (const auto& c : t.gameObject().components())
        if (auto* other = dynamic_cast<Collider*>(c.get()); other && other != &mine && !other->IsDestroyed())
            Physics::IgnoreCollision(mine, *other, ignore);
    for (Transform* child : t.children()) IgnoreUnder(mine, *child, ignore);
}
} // namespace

void DamageBase::IgnoreSelf(SceneObject* owner) {
    if (!owner) return;
    Transform* root = owner->transform().root();
    SceneObject* before = ignoring_.Get();
    if (before == &root->gameObject()) return; // its colliders are ignored already
    for (const auto& c : gameObject().components()) {
        auto* mine = dynamic_cast<Collider*>(c.get());
        if (!mine || mine->IsDestroyed()) continue;
        // The old pairs are released first: if the old root now hangs under the new one, the
        // reverse order would undo ignores just set.
        if (before) IgnoreUnder(*mine, before->transform(), false);
        IgnoreUnder(*mine, *root, true);
    }
    ignoring_ = &root->gameObject();
}

// Direction must be of unit length, since distances along the ray are multiplied by it.
bool DamageBase::Sweep(const Vec3& from, const Vec3& direction, float distance, RaycastHit& hit) const {
    const Transform* ownerRoot = Owner ? Owner->transform().root() : nullptr;
    Vec3 start = from;
    float left = distance;
    // A handful of the owner's colliders at most lie on the way out of the muzzle.
    for (int tries = 0; tries < 8 && left > 0; ++tries) {
        if (!Physics::Raycast(start, direction, hit, left, kAllLayers, QueryTriggerInteraction::Ignore)) return false;
        const Transform& struck = hit.collider->transform();
        const bool own = (ownerRoot && struck.IsChildOf(*ownerRoot)) || struck.IsChildOf(transform());
        if (!own) return true;
        // The extra 0.01 starts the next ray beyond the surface just met: an own collider at 0.3
        // of 4 leaves 3.69 to search.
        const float step = hit.distance + 0.01f;
        start += direction * step;
        left -= step;
    }
    // Eight own colliders in a row also count as a miss, and hit may then still hold one of them.
    return false;
}
