#pragma once
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Template.h"

// What impact damage and ray shots share: the impact effect, who fired, how much a hit deals and
// the target and ignore tags handed over by the launcher.
class DamageBase : public engine::Component {
    TRIFORM_COMPONENT(DamageBase, engine::Component)
public:
    engine::TemplateRef Effect;
    engine::Ref<engine::SceneObject> Owner;
    int Damage = 0;
    std::vector<std::string> TargetTag;
    std::vector<std::string> IgnoreTag;

    // The ignore rule: anything whose tag is not in IgnoreTag may be hurt (TargetTag does not
    // narrow it).
    bool MayDamage(const engine::SceneObject& object) const { return !TagListed(IgnoreTag, object); }
    // The shot passes through everything under the owner's root: a gun never hits its carrier.
    void IgnoreSelf(engine::SceneObject* owner);

    // The first solid collider along the segment that is not the owner's (rays do not heed
    // IgnoreSelf, so the owner's colliders are stepped past); triggers are passed through.
    bool Sweep(const engine::Vec3& from, const engine::Vec3& direction, float distance, engine::RaycastHit& hit) const;

    static bool TagListed(const std::vector<std::string>& tags, const engine::SceneObject& object);
    static void Describe(engine::TypeBuilder<DamageBase>& t);

private:
    // The root whose colliders this copy ignores now: a pooled copy fired by another owner
    // forgets the last one's, so the ignore list stays one owner per copy.
    engine::Ref<engine::SceneObject> ignoring_;
};
