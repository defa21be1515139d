#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

class AudioSource;
class VehicleController;

// A car's sound: looping engine notes crossfaded by speed (lowest first; the mixer cannot bend a
// playing clip's pitch, so the notes are separate clips), a tyre squeal while the wheels slide,
// and a crunch when the car hits something hard. Sits beside the VehicleController.
class VehicleAudio : public Component {
    TRIFORM_COMPONENT(VehicleAudio, Component)
public:
    std::vector<Ref<AudioSource>> engineSources; // each loops one engine note
    Ref<AudioSource> skidSource;                 // loops the squeal
    Ref<AudioSource> impactSource;               // plays the crunch once per hit
    std::string impactClip = "gen:impact";
    float engineVolume = 0.6f;
    float skidVolume = 0.5f;
    float impactSpeed = 3; // m/s of closing speed below which a touch makes no sound

    // The engine notes' volumes for this speed (0..1 of the top speed) and throttle, into `out`.
    static void EngineMix(float speedRatio, float throttle, float volume, std::vector<float>& out);

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    static void Describe(TypeBuilder<VehicleAudio>& t);

private:
    Ref<VehicleController> vehicle_;
    std::vector<float> mix_; // reused every frame
    float sinceImpact_ = 1;  // s; one crunch per hit, not one per contact point
};

} // namespace engine
