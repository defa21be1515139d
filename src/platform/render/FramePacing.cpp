/*
 * Holds the game's and the player's pacing wishes as separate globals and combines them only when
 * read, so either can change without losing the other. LoadSettings fills in the game's pair from
 * a JSON file through the same setters.
 */
#include "platform/render/FramePacing.h"

#include <algorithm>
#include <string>

#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine::FramePacing {

namespace {
constexpr std::size_t kMaxSettingsBytes = 64u << 10;
int gTarget = kDefaultTargetFrameRate;
int gVSync = 0;
int gPlayerCap = 0;
bool gPlayerVSync = false;
} // namespace

void SetTargetFrameRate(int framesPerSecond) { gTarget = std::min(framesPerSecond, kMaxTargetFrameRate); }
int TargetFrameRate() { return gTarget; }
void SetVSyncCount(int count) { gVSync = std::clamp(count, 0, 4); }
int VSyncCount() { return gPlayerVSync ? std::max(gVSync, 1) : gVSync; }
void SetPlayerFrameRateCap(int framesPerSecond) { gPlayerCap = std::clamp(framesPerSecond, 0, kMaxTargetFrameRate); }
int PlayerFrameRateCap() { return gPlayerCap; }
void SetPlayerVSync(bool on) { gPlayerVSync = on; }
double FramePeriod() {
    int rate = gTarget;
    // The cap also applies to an unpaced game: target 300 with cap 120 gives 1/120, and target -1
    // with cap 60 gives 1/60.
    if (gPlayerCap > 0 && (rate <= 0 || rate > gPlayerCap)) rate = gPlayerCap;
    return rate > 0 ? 1.0 / rate : 0.0;
}

void Reset() {
    gTarget = kDefaultTargetFrameRate;
    gVSync = 0;
}

void LoadSettings() {
    // First, so each early return below leaves the defaults in place.
    Reset();
    std::string why;
    const auto text = Resources::Read("settings.json", kMaxSettingsBytes, &why);
    if (!text) return; // the settings service reports a missing file
    const auto json = ParseJson(*text, &why);
    if (!json || !json->is_object()) return;
    auto take = [&](const char* key, int lo, int hi, void (*set)(int)) {
        const auto it = json->find(key);
        if (it == json->end()) return;
        // Checked as a long long before the cast, so 5000000000 is refused instead of being cut
        // down to an int.
        if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi) {
            Log::Warning(std::string("settings.json: ") + key + ": expected a whole number " + std::to_string(lo) +
                         ".." + std::to_string(hi) + "; keeping the default");
            return;
        }
        set(static_cast<int>(it->get<long long>()));
    };
    take("targetFrameRate", -1, kMaxTargetFrameRate, SetTargetFrameRate);
    take("vSyncCount", 0, 4, SetVSyncCount);
}

} // namespace engine::FramePacing
