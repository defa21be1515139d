#pragma once
// The colours that tell an enemy from everything else: the crosshair on a live enemy or off it,
// the lock-on frame, the enemies' minimap marks and the bars over them. The scenes paint these
// red and green; with the colour-blind palette (a player option) hostile things turn orange and
// the crosshair's clear state blue, a pair that keeps its hues apart under protanopia,
// deuteranopia and tritanopia alike.
#include "platform/math/Math.h"

namespace TargetPalette {

inline constexpr engine::Color kHostile{1.0f, 0.45f, 0.0f, 1};
inline constexpr engine::Color kClear{0.1f, 0.5f, 1.0f, 1};

void SetColourBlind(bool on);
bool ColourBlind();
// Counts the switches, so a component that painted once can tell it must paint again.
unsigned Serial();

// What to paint: the scene's own colour, or the palette's hue at the scene's alpha.
engine::Color Hostile(const engine::Color& designed);
engine::Color Clear(const engine::Color& designed);

} // namespace TargetPalette
