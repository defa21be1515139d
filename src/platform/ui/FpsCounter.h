#pragma once
// The frames-per-second counter (a player option): the frames shown over the last half second of
// real time, drawn in the screen's top left corner by the UiPainter over everything. Lives outside
// the scenes, like the screen note, so showing it never changes what the game does.
#include <string_view>

namespace engine::FpsCounter {
void SetShown(bool shown);
bool Shown();
// Once a frame, with the real seconds the frame took.
void Tick(double realSeconds);
// "60 FPS" (updated twice a second), empty while hidden or before the first half second.
std::string_view Text();
void Reset();
} // namespace engine::FpsCounter
