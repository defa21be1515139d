// Animation clips on arbitrary bytes, read the way the asset cache reads a file: an accepted
// clip keeps its keys inside its length and in order, and samples without faults.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/anim/AnimatorController.h"
#include "platform/services/Json.h"

namespace {

// Parses the input as JSON and then as a clip, trapping when a stage refuses without a reason or
// an accepted clip breaks a rule. Clips that pass are sampled at five times and asked for root
// motion, with the results thrown away, because only a crash or sanitizer report matters there.
template <class K>
bool Ordered(const std::vector<K>& keys, float length) {
    // The tests are negated so a NaN time fails too. Equal times are refused: 0, 0.5, 0.5 fails at
    // the third key. An empty track passes.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!(keys[i].time >= 0 && keys[i].time <= length) || (i > 0 && !(keys[i].time > keys[i - 1].time))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > engine::AnimAssets::kMaxClipBytes) return 0; // the cache refuses larger files unread
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto json = engine::ParseJson(text, &why);
    if (!json) return why.empty() ? (__builtin_trap(), 0) : 0;
    const auto clip = engine::ParseClip(*json, "anim/fuzz.clip.json", &why);
    if (!clip) return why.empty() ? (__builtin_trap(), 0) : 0;

    if (!(clip->length >= 1e-3f) || !Ordered(clip->root, clip->length)) __builtin_trap();
    // Unlike keys, events may share a time.
    for (std::size_t i = 1; i < clip->events.size(); ++i)
        if (clip->events[i].time < clip->events[i - 1].time) __builtin_trap();
    // The start, a point inside, the exact end, past the end and before the start.
    const float times[] = {0.0f, clip->length * 0.37f, clip->length, clip->length * 2.0f, -1.0f};
    for (const engine::AnimCurve& c : clip->curves) {
        if (c.path.empty() || !Ordered(c.position, clip->length) || !Ordered(c.rotation, clip->length) ||
            !Ordered(c.scale, clip->length))
            __builtin_trap();
        // One arc per pair of neighbouring rotation keys: 4 keys need 3 arcs, 1 key needs none.
        // Zero keys are handled apart because the unsigned size() - 1 would wrap.
        if (c.arcs.size() != (c.rotation.empty() ? 0 : c.rotation.size() - 1)) __builtin_trap();
        for (const float t : times) {
            if (!c.position.empty()) (void)engine::AnimationClip::Sample(c.position, t);
            if (!c.scale.empty()) (void)engine::AnimationClip::Sample(c.scale, t);
            if (!c.rotation.empty()) (void)engine::AnimationClip::SampleRotation(c, t);
        }
    }
    for (const float t : times) (void)clip->RootMotion(0.0f, t);
    return 0;
}
