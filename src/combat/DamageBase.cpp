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
void IgnoreUnder(Collider& mine, Transform& t) {
    for (const auto& c : t.gameObject().components())
        if (auto* other = dynamic_cast<Collider*>(c.get()); other && other != &mine && !other->IsDestroyed())
            Physics::IgnoreCollision(mine, *other, true);
    for (Transform* child : t.children()) IgnoreUnder(mine, *child);
}
} // namespace

void DamageBase::IgnoreSelf(SceneObject* owner) {
    if (!owner) return;
    Transform* root = owner->transform().root();
    for (const auto& c : gameObject().components())
        if (auto* mine = dynamic_cast<Collider*>(c.get()); mine && !mine->IsDestroyed()) IgnoreUnder(*mine, *root);
}
