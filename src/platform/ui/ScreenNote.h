#pragma once
// One line of text shown over everything for a few seconds of real time (the window's F9
// recording note). It lives outside the scenes, so showing it never changes what the game does.
#include <string>
#include <string_view>

namespace engine::ScreenNote {
void Show(std::string text, double seconds = 3.0);
// The note to show now; empty once its time is up.
std::string_view Current();
void Clear();
} // namespace engine::ScreenNote
