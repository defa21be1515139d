#pragma once
// The robot's attack vocabulary: attack types, the clip slots of base and special attacks, the
// limbs that carry hit boxes, and the designer tables that tie a slot to a limb, a clip and damage.
#include <memory>

#include "platform/anim/AnimationClip.h"
#include "platform/scene/Reflect.h"

enum class AttackType { Melee = 0, Shoot = 1, Sword = 2 };

// Also the names of the base attack states and of their clip slots.
enum class AnimationNameAttack { Melee1 = 0, Melee2 = 1, MeleeSpecial = 2, Sword1 = 3, Sword2 = 4, SwordSpecial = 5 };

// Special attack clip slots: SpecialN is N - 1.
enum class AnimationName {
    Special1 = 0,
    Special2,
    Special3,
    Special4,
    Special5,
    Special6,
    Special7,
    Special8,
    Special9,
    Special10
};

enum class ColliderType { RightHand = 0, LeftHand = 1, RightKick = 2, LeftKick = 3, Sword = 4, Base = 5 };

TRIFORM_ENUM(AttackType, {"Melee", 0}, {"Shoot", 1}, {"Sword", 2})
TRIFORM_ENUM(AnimationNameAttack, {"Melee1", 0}, {"Melee2", 1}, {"MeleeSpecial", 2}, {"Sword1", 3}, {"Sword2", 4},
             {"SwordSpecial", 5})
TRIFORM_ENUM(AnimationName, {"Special1", 0}, {"Special2", 1}, {"Special3", 2}, {"Special4", 3}, {"Special5", 4},
             {"Special6", 5}, {"Special7", 6}, {"Special8", 7}, {"Special9", 8}, {"Special10", 9})
TRIFORM_ENUM(ColliderType, {"RightHand", 0}, {"LeftHand", 1}, {"RightKick", 2}, {"LeftKick", 3}, {"Sword", 4},
             {"Base", 5})

// A clip named by its asset path in scene files ("anim/robot/melee1.clip.json"); null stays null.
using AnimationClipRef = std::shared_ptr<const engine::AnimationClip>;

template <> struct engine::CodecOf<AnimationClipRef> { static const Codec& Get(); };

// One base attack: which slot, which hit box it arms, the clip this robot plays and its damage.
struct AnimationOverrideBaseAttack {
    AnimationNameAttack ClipName = AnimationNameAttack::Melee1;
    ColliderType Type = ColliderType::RightHand;
    AnimationClipRef Clip;
    float Damage = 0;
    static void Describe(engine::TypeBuilder<AnimationOverrideBaseAttack>& t);
};

// One special attack; its Damage is kept for the designer, the hit box's own amount is dealt.
struct AnimationOverride {
    AnimationName ClipName = AnimationName::Special1;
    ColliderType Type = ColliderType::RightHand;
    AnimationClipRef Clip;
    float Damage = 0;
    static void Describe(engine::TypeBuilder<AnimationOverride>& t);
};
