#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/PlayerBindings.h"

namespace engine {

enum class CameraDistance { Near, Normal, Far };

// The on-screen controls' size and opacity ranges, in percent: the settings screen offers them and
// the HUD clamps to them. Larger controls than this meet the minimap.
inline constexpr int kControlsSizeMin = 50, kControlsSizeMax = 115;
inline constexpr int kControlsOpacityMin = 20, kControlsOpacityMax = 100;

// What the player chose on the settings screen. The defaults leave the game as its scenes and
// assets/settings.json make it: every scale is 100 %, no cap of the player's own.
struct PlayerOptions {
    // sound
    int musicVolume = 100;   // percent, 0..100
    int effectsVolume = 100; // percent, 0..100
    bool muteOnFocusLoss = true;
    // camera
    int mouseSensitivity = 100; // percent of the scene's look speed, 25..300
    int touchSensitivity = 100;
    int stickSensitivity = 100;
    bool invertY = false;
    CameraDistance cameraDistance = CameraDistance::Normal;
    // controls
    int controlsSize = 100;    // on-screen controls, percent kControlsSizeMin..kControlsSizeMax
    int controlsOpacity = 100; // percent kControlsOpacityMin..kControlsOpacityMax
    // display
    bool fullscreen = false;
    bool vsync = false;
    int frameRateCap = 0; // 30, 60, 120 or 0 (unlimited: the game's own pacing)
    int renderScale = 100; // percent, 50..100
    bool shadows = true;
    bool showFps = false;
    bool pauseOnFocusLoss = true;
    // accessibility
    bool longerInstructions = false;
    bool colourBlindPalette = false;
    bool reducedShake = false;
    bool noFlash = false;
    // keys and pad buttons (the "bindings" member: only the actions the player changed)
    PlayerBindings bindings;

    bool operator==(const PlayerOptions&) const = default;
};

// The file's members, in the settings screen's order: "section": {"name": value}.
enum class OptionKind { Percent, Flag, FrameCap, Distance };
struct OptionField {
    const char* section;
    const char* name; // unique over all sections
    OptionKind kind;
    int lo = 0, hi = 0; // Percent
    int PlayerOptions::*number = nullptr; // Percent, FrameCap
    bool PlayerOptions::*flag = nullptr;  // Flag
};
std::span<const OptionField> OptionFields();
const OptionField* FindOptionField(std::string_view name); // by name alone; null when unknown
std::span<const int> FrameRateCaps(); // 0 (unlimited), 30, 60, 120

// Reads an options document. Whatever cannot be used (a member nobody knows, a value of the
// wrong type or out of range, a document that is not an object) falls back to its default and
// adds one line to `warnings` naming the key ("sound.music: ..."). Never fails.
PlayerOptions ParseOptions(std::string_view text, std::vector<std::string>* warnings);
// The document ParseOptions reads back to the same options.
std::string OptionsToJson(const PlayerOptions& options);
const char* CameraDistanceName(CameraDistance distance); // "near", "normal", "far"

namespace Options {
inline constexpr std::size_t kMaxFileBytes = 64u << 10;
inline constexpr const char* kFileName = "options.json";

// Stored in <data dir>/options.json; read on first use and again when the data dir changed.
// Each faulty value gives one [warning] naming the file and the key.
const PlayerOptions& Get();
// Takes the new options at once (listeners are told when anything changed) and writes them
// through atomically. A failed write logs one [error], keeps the old file and returns false;
// the options stay in force for this run. While another game holds the data dir nothing is
// written (DataDir::Writable).
bool Set(const PlayerOptions& options);
bool ResetToDefaults();
void Reload(); // from the file again, telling the listeners

using Listener = std::function<void(const PlayerOptions&)>;
// Called after every change, and once at once with the options now, so a listener never misses
// the state it starts in. Returns an id for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int id);
} // namespace Options

} // namespace engine
