#pragma once
// Clips made in code: tones, filtered noise, plucked strings, bells, drums and whole music loops,
// the same samples every run. A clip is rendered only when something has to hear it.
#include <optional>
#include <span>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace engine {

inline constexpr std::string_view kGeneratedPrefix = "gen:";
// The device's rate: the mixer plays the clips as they are, with no resampling to blur or alias them.
inline constexpr int kGeneratedRate = 44100;

// Names without the prefix ("click", "hit", "menu_loop", ...; docs/audio.md has the list).
std::span<const std::string_view> GeneratedClipNames();
// Takes from one of several takes (a hit, a step, a shot): each is a little different in pitch
// and grain, so repeats do not sound alike. 1 for a clip with a single take.
int GeneratedVariantCount(std::string_view name);
// Length in seconds and bus of a generated clip, known without rendering it; nullopt for a name
// not in the list.
std::optional<double> GeneratedClipSeconds(std::string_view name);
AudioBus GeneratedClipBus(std::string_view name);
// Mono 16-bit at kGeneratedRate; nullopt for a name not in the list or a take out of range.
std::optional<AudioClip> GenerateClip(std::string_view name, int variant = 0);

} // namespace engine
