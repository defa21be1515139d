/*
 * Keeps one shared colour-blind switch and answers colour requests from it, so painters see a
 * change only when they ask again.
 */
#include "combat/TargetPalette.h"

namespace TargetPalette {

namespace {
bool colourBlind = false;
unsigned serial = 0;

engine::Color WithAlpha(engine::Color c, float alpha) {
    c.a = alpha;
    return c;
}
} // namespace

void SetColourBlind(bool on) {
    // Setting the same value leaves the serial alone, sparing a needless repaint.
    if (on == colourBlind) return;
    colourBlind = on;
    ++serial;
}

bool ColourBlind() { return colourBlind; }

unsigned Serial() { return serial; }

engine::Color Hostile(const engine::Color& designed) { return colourBlind ? WithAlpha(kHostile, designed.a) : designed; }

engine::Color Clear(const engine::Color& designed) { return colourBlind ? WithAlpha(kClear, designed.a) : designed; }

} // namespace TargetPalette
