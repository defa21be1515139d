#pragma once
// Clips made in code at start-up: tones, noise bursts and envelopes, the same samples every run.
#include <optional>
#include <span>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace engine {

inline constexpr std::string_view kGeneratedPrefix = "gen:";
inline constexpr int kGeneratedRate = 22050;

// Names without the prefix: "click", "coin", "hit", "explosion", "engine", "menu_loop", "win",
// "fail", "countdown".
std::span<const std::string_view> GeneratedClipNames();
// Mono 16-bit at kGeneratedRate; nullopt for a name not in the list.
std::optional<AudioClip> GenerateClip(std::string_view name);

} // namespace engine
