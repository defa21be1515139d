/*
 * Drives a car's sound volumes from the VehicleController that Start looks up on the same object.
 * Each Update passes speed and throttle through EngineMix into mix_, copies the result to the
 * engine sources, then fades the squeal by how much the wheels slide. Hits arrive apart from that
 * in OnCollisionEnter, which shares the sinceImpact_ timer with Update. With no controller the
 * engine idles and the squeal is silent.
 */
#include "platform/addons/VehicleAudio.h"

#include <algorithm>
#include <cmath>

#include "platform/addons/VehicleController.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

namespace engine {

namespace {
constexpr float kSkidFrom = 0.25f;     // slide below this is the tyres working, not squealing
constexpr float kSkidSpeed = 2.0f;     // m/s: slower than this nothing squeals
constexpr float kImpactGap = 0.25f;    // s between two crunches
constexpr float kImpactFullAt = 12.0f; // m/s over impactSpeed for a crunch at full volume
constexpr float kIdle = 0.55f;         // engine volume with no throttle, of full
} // namespace

void VehicleAudio::Describe(TypeBuilder<VehicleAudio>& t) {
    t.Field("engineSources", &VehicleAudio::engineSources)
        .Field("skidSource", &VehicleAudio::skidSource)
        .Field("impactSource", &VehicleAudio::impactSource)
        .Field("impactClip", &VehicleAudio::impactClip)
        .Field("engineVolume", &VehicleAudio::engineVolume)
        .Field("skidVolume", &VehicleAudio::skidVolume)
        .Field("impactSpeed", &VehicleAudio::impactSpeed);
}

void VehicleAudio::EngineMix(float speedRatio, float throttle, float volume, std::vector<float>& out) {
    const std::size_t n = out.size();
    if (n == 0) return;
    const float r = std::clamp(std::isfinite(speedRatio) ? speedRatio : 0.0f, 0.0f, 1.0f);
    // The throttle's size counts, not its sign, so reversing revs the engine too; no throttle
    // leaves 0.55 of the volume.
    const float level = volume * (kIdle + (1 - kIdle) * std::min(1.0f, std::abs(throttle)));
    if (n == 1) {
        out[0] = level;
        return;
    }
    // Each note peaks at its share of the speed range and fades out by the next one's peak.
    const float at = r * static_cast<float>(n - 1);
    // With three notes and a ratio of 0.75, at is 1.5: the second and third notes play at half
    // level and the first is silent. The weights of two neighbours add up to 1, so the total stays
    // level.
    for (std::size_t i = 0; i < n; ++i) out[i] = level * std::max(0.0f, 1.0f - std::abs(at - static_cast<float>(i)));
}

void VehicleAudio::Start() {
    vehicle_ = gameObject().GetComponent<VehicleController>();
    mix_.assign(engineSources.size(), 0.0f);
}

void VehicleAudio::Update() {
    sinceImpact_ += gameObject().world().clock().deltaTime;
    const VehicleController* v = vehicle_.Get();
    const float speed = v ? v->Speed() : 0.0f;
    // The fallback of 1 keeps the division below away from zero.
    const float top = v && v->maxSpeed > 0 ? v->maxSpeed : 1.0f;
    EngineMix(speed / top, v ? v->ThrottleInput() : 0.0f, engineVolume, mix_);
    for (std::size_t i = 0; i < engineSources.size() && i < mix_.size(); ++i) {
        AudioSource* s = engineSources[i].Get();
        if (!s) continue;
        s->volume = mix_[i];
        // A note at zero volume is not stopped, so it fades back in without a restart.
        if (!s->isPlaying()) s->Play();
    }
    if (AudioSource* s = skidSource.Get()) {
        // Rescales what lies above the threshold to 0..1: a skid of 0.625 gives 0.375 / 0.75 =
        // 0.5.
        const float slide = v && speed > kSkidSpeed ? std::clamp((v->Skid() - kSkidFrom) / (1 - kSkidFrom), 0.0f, 1.0f) : 0.0f;
        s->volume = skidVolume * slide;
        if (slide > 0 && !s->isPlaying()) s->Play();
        else if (slide <= 0 && s->isPlaying()) s->Stop();
    }
}

void VehicleAudio::OnCollisionEnter(const Collision& c) {
    const float closing = glm::length(c.relativeVelocity);
    if (!(closing > impactSpeed) || sinceImpact_ < kImpactGap) return;
    AudioSource* s = impactSource.Get();
    if (!s) return;
    // Restarted only for a hit that gets a sound, so soft touches do not hold back a hard hit that
    // follows.
    sinceImpact_ = 0;
    // With impactSpeed at 3, closing at 9 m/s gives 6 / 12 = 0.5; hits just over the threshold
    // still get 0.2.
    s->PlayOneShot(impactClip, std::clamp((closing - impactSpeed) / kImpactFullAt, 0.2f, 1.0f));
}

} // namespace engine
