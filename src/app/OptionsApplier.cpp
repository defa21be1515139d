/*
 * Pushes the player's options into the static settings of audio, input, camera, rendering and HUD
 * code. A change of options reaches Apply through the listener registered in the constructor, a
 * change of window focus through SetFocused, and both use the same remembered focus state.
 * Fullscreen and the repainting of enemies already present are handled in the listener alone,
 * since Apply writes only process-wide values. Because those values outlive the object, the
 * destructor puts defaults back.
 */
#include "app/OptionsApplier.h"

#include <utility>

#include "app/ScenarioRunner.h"
#include "combat/HealthManager.h"
#include "combat/TargetPalette.h"
#include "level/EnemyHealthManager.h"
#include "level/InstructionLine.h"
#include "platform/addons/CameraShake.h"
#include "platform/addons/TouchLook.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/SdlInput.h"
#include "platform/render/FramePacing.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/FpsCounter.h"
#include "platform/ui/OnScreenControls.h"
#include "player/FollowCamera.h"

namespace app {

namespace {
// The HUD's pause button: clicking it pauses the level and shows the pause panel.
constexpr const char* kPauseButton = "Canvas/HUD/Pause";
constexpr float kReducedShake = 0.25f;

// Options hold whole percentages while the setters take factors: 80 becomes 0.8, 100 leaves a
// value unscaled.
float Percent(int value) { return static_cast<float>(value) / 100.0f; }

float DistanceScale(engine::CameraDistance d) {
    switch (d) {
    case engine::CameraDistance::Near: return FollowCamera::kNearScale;
    case engine::CameraDistance::Far: return FollowCamera::kFarScale;
    default: return 1.0f;
    }
}
} // namespace

OptionsApplier::OptionsApplier(engine::World& world, std::function<void(bool)> setFullscreen)
    : world_(world), setFullscreen_(std::move(setFullscreen)) {
    listener_ = engine::Options::AddListener([this](const engine::PlayerOptions& o) {
        // Read before Apply, which may switch the palette; comparing serials afterwards limits the
        // search through enemies to real palette changes.
        const unsigned palette = TargetPalette::Serial();
        Apply(o, focused_);
        // The enemies paint their bars and marks when they start; those already up, now.
        if (TargetPalette::Serial() != palette)
            for (EnemyHealthManager* enemy : world_.FindObjectsOfType<EnemyHealthManager>(true)) enemy->PaintTargetColours();
        // Remembers the last value passed on, so changing a volume, say, does not touch the window
        // mode. An empty callback skips this.
        if (setFullscreen_ && fullscreen_ != static_cast<int>(o.fullscreen)) {
            fullscreen_ = o.fullscreen;
            setFullscreen_(o.fullscreen);
        }
    });
}

OptionsApplier::~OptionsApplier() {
    // The listener captures this object, so it must go before the object does.
    engine::Options::RemoveListener(listener_);
    Apply(engine::PlayerOptions{}, true); // the process-wide state goes back to the game's own
}

void OptionsApplier::Apply(const engine::PlayerOptions& o, bool focused) {
    // Muting sets both buses to zero without altering the stored volumes, so the next Apply with
    // focus brings them back.
    const bool muted = !focused && o.muteOnFocusLoss;
    engine::AudioSystem::SetBusVolume(engine::AudioBus::Music, muted ? 0.0f : Percent(o.musicVolume));
    engine::AudioSystem::SetBusVolume(engine::AudioBus::Effects, muted ? 0.0f : Percent(o.effectsVolume));
    engine::SdlInput::SetLookScales(Percent(o.mouseSensitivity), Percent(o.stickSensitivity));
    engine::SdlInput::SetPlayerBindings(o.bindings);
    engine::TouchLook::SetPlayerLook(Percent(o.touchSensitivity), o.invertY);
    FollowCamera::SetDistanceScale(DistanceScale(o.cameraDistance));
    engine::CameraShake::SetPowerScale(o.reducedShake ? kReducedShake : 1.0f);
    HealthManager::SetHitFlash(!o.noFlash);
    engine::FpsCounter::SetShown(o.showFps);
    engine::FramePacing::SetPlayerFrameRateCap(o.frameRateCap);
    engine::FramePacing::SetPlayerVSync(o.vsync);
    engine::Renderer::SetPlayerRenderScale(Percent(o.renderScale));
    engine::Renderer::SetPlayerShadows(o.shadows);
    engine::OnScreenControls::SetPlayerLook(Percent(o.controlsSize), Percent(o.controlsOpacity));
    TargetPalette::SetColourBlind(o.colourBlindPalette);
    InstructionLine::SetLonger(o.longerInstructions);
}

void OptionsApplier::SetFocused(bool focused) {
    // A repeated focus event stops here, so one loss of focus presses pause at most once.
    if (focused == focused_) return;
    focused_ = focused;
    const engine::PlayerOptions& o = engine::Options::Get();
    Apply(o, focused_);
    // Only losing focus pauses; regaining it restores the sound but leaves the level paused.
    if (!focused_ && o.pauseOnFocusLoss) PauseLevel();
}

void OptionsApplier::PauseLevel() {
    if (engine::Time::TimeScale() == 0) return; // paused already, or a result panel froze it
    engine::SceneObject* pause = FindObjectByPath(world_, kPauseButton);
    if (!pause || !pause->activeInHierarchy()) return;
    // Goes through the button so the level pauses just as it does for a player's click.
    if (auto* button = pause->GetComponent<engine::Button>()) button->Click();
}

} // namespace app
