/*
 * Stores the owner, target and tag lists of launchers and projectiles, and turns the target tag
 * names into interned ids on demand.
 */
#include "combat/WeaponBase.h"

#include "combat/DamageBase.h"

using namespace engine;

void WeaponBase::Describe(TypeBuilder<WeaponBase>& t) {
    t.Field("Owner", &WeaponBase::Owner)
        .Field("Target", &WeaponBase::Target)
        .Field("TargetTag", &WeaponBase::TargetTag)
        .Field("IgnoreTag", &WeaponBase::IgnoreTag)
        .Field("RigidbodyProjectile", &WeaponBase::RigidbodyProjectile)
        .Field("TorqueSpeedAxis", &WeaponBase::TorqueSpeedAxis)
        .Field("TorqueObject", &WeaponBase::TorqueObject);
}

bool WeaponBase::MayDamage(const SceneObject& object) const { return !DamageBase::TagListed(IgnoreTag, object); }

void WeaponBase::SetTargetTag(const std::vector<std::string>& tags) {
    // Passing in TargetTag itself skips the copy but still marks the ids stale. An edit that keeps
    // the number of tags must come through here, because TargetTagIds otherwise notices only a
    // changed count.
    if (&tags != &TargetTag) TargetTag = tags;
    tagIdsFresh_ = false;
}

const std::vector<NameId>& WeaponBase::TargetTagIds() {
    // Scene data may set TargetTag directly; the ids are taken once on first use after a change.
    if (!tagIdsFresh_ || targetTagIds_.size() != TargetTag.size()) {
        targetTagIds_.clear();
        for (const std::string& tag : TargetTag) targetTagIds_.push_back(InternName(tag));
        tagIdsFresh_ = true;
    }
    return targetTagIds_;
}
