#pragma once
// The roster's looks, one entry per character in roster order, read once from
// assets/characters.json. The showcase in the menu and the robot in a level both paint from it,
// so a character looks the same in both.
#include <string>
#include <vector>

#include "platform/math/Math.h"

struct CharacterLook {
    std::string name;
    engine::Color body{0.62f, 0.66f, 0.72f, 1};
    engine::Color accent{0.9f, 0.3f, 0.2f, 1};
    engine::Color joint{0.2f, 0.22f, 0.26f, 1};
    std::string texture; // resource path of the body plates' skin; empty: plain colour
};

namespace CharacterLooks {
inline constexpr const char* kFile = "characters.json";
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;
// Every look, read on first use (and again under another resource root); a missing or broken
// file logs one warning and gives none.
const std::vector<CharacterLook>& All();
// The look at `index`, or null (out of range, or no file).
const CharacterLook* At(int index);
// Reads the file again on next use (tests that write their own).
void Forget();
} // namespace CharacterLooks
