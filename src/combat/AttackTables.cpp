/*
 * Lets attack table rows be read from and written to JSON, with an animation clip stored as its
 * file path. ClipCodec converts the clip, and CodecOf supplies it for fields of that type, such as
 * Clip in both row types described below.
 */
#include "combat/AttackTables.h"

#include <string>

#include "platform/anim/AnimatorController.h"

using namespace engine;

namespace {
struct ClipCodec final : Codec {
    bool Read(void* value, const Json& j, ReadContext& ctx) const override {
        auto& clip = *static_cast<AnimationClipRef*>(value);
        // Null is valid and clears the clip, which matches what Write produces for an empty one.
        if (j.is_null()) {
            clip.reset();
            return true;
        }
        if (!j.is_string()) return ctx.Fail(std::string("expected a clip path or null, got ") + j.type_name());
        std::string why;
        // The old clip is overwritten before the check, so a failed load leaves the reference
        // empty and passes on the loader's reason.
        clip = AnimAssets::Clip(j.get<std::string>(), &why);
        if (!clip) return ctx.Fail(why);
        return true;
    }
    Json Write(const void* value, const WriteContext&) const override {
        const auto& clip = *static_cast<const AnimationClipRef*>(value);
        return clip ? Json(clip->file) : Json(nullptr);
    }
};
} // namespace

const Codec& engine::CodecOf<AnimationClipRef>::Get() {
    // Built on the first call, so it is ready even if another file's static initialisation asks
    // for it.
    static const ClipCodec c;
    return c;
}

void AnimationOverrideBaseAttack::Describe(TypeBuilder<AnimationOverrideBaseAttack>& t) {
    t.Field("ClipName", &AnimationOverrideBaseAttack::ClipName)
        .Field("Type", &AnimationOverrideBaseAttack::Type)
        .Field("Clip", &AnimationOverrideBaseAttack::Clip)
        .Field("Damage", &AnimationOverrideBaseAttack::Damage);
}

void AnimationOverride::Describe(TypeBuilder<AnimationOverride>& t) {
    t.Field("ClipName", &AnimationOverride::ClipName)
        .Field("Type", &AnimationOverride::Type)
        .Field("Clip", &AnimationOverride::Clip)
        .Field("Damage", &AnimationOverride::Damage);
}
