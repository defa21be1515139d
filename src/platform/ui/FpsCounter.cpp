/*
 * Counts frames over about half a second of real time and keeps the reading as text in a fixed
 * buffer. Tick does the counting while shown; Text returns a view into that buffer, which the next
 * reading overwrites.
 */
#include "platform/ui/FpsCounter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace engine::FpsCounter {

namespace {
constexpr double kWindow = 0.5; // seconds a reading covers

bool gShown = false;
double gElapsed = 0;
int gFrames = 0;
char gText[24] = {};
std::size_t gLength = 0;
} // namespace

void SetShown(bool shown) {
    if (shown != gShown) Reset();
    gShown = shown;
}

bool Shown() { return gShown; }

void Tick(double realSeconds) {
    if (!gShown || !(realSeconds > 0) || !std::isfinite(realSeconds)) return;
    gElapsed += realSeconds;
    ++gFrames;
    if (gElapsed < kWindow - 1e-9) return; // 30 frames of 1/60 s sum to a hair under 0.5
    // For example, 31 frames in 0.51 s round to 61.
    const long fps = std::lround(gFrames / gElapsed);
    // Holds back 5 of the 24 bytes, so the 4 of the suffix fit after the digits; gLength marks the
    // end, not a terminator.
    const auto [end, ec] = std::to_chars(gText, gText + sizeof gText - 5, fps);
    std::memcpy(end, " FPS", 4);
    gLength = ec == std::errc{} ? static_cast<std::size_t>(end + 4 - gText) : 0;
    gElapsed = 0;
    gFrames = 0;
}

std::string_view Text() { return gShown ? std::string_view(gText, gLength) : std::string_view(); }

void Reset() {
    gElapsed = 0;
    gFrames = 0;
    gLength = 0;
}

} // namespace engine::FpsCounter
