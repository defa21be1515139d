#pragma once
// How fast a played run goes: the frame rate the game loop aims for and whether a shown frame
// waits for the display's refresh. Game code may change both at any time (a gameplay scene asks
// for 300 frames a second with vertical sync off); the runner reads them every frame. Headless
// runs step fixed frames and ignore both.
namespace engine::FramePacing {

inline constexpr int kDefaultTargetFrameRate = 60;
inline constexpr int kMaxTargetFrameRate = 1000;

// Frames a second to aim for; 0 or less runs as fast as the loop goes. Above 1000 is 1000.
void SetTargetFrameRate(int framesPerSecond);
int TargetFrameRate();
// 0: show frames at once; 1 or more: wait for the refresh (the display paces the loop then).
// VSyncCount is at least 1 while the player forces vertical sync.
void SetVSyncCount(int count);
int VSyncCount();
// The player's own limits (the settings screen), over whatever the game asks: a frame-rate cap
// (0: none) and vertical sync forced on. Reset leaves them alone.
void SetPlayerFrameRateCap(int framesPerSecond);
int PlayerFrameRateCap();
void SetPlayerVSync(bool on);
// Seconds a frame should last (the game's rate, held under the player's cap); 0 when unpaced.
double FramePeriod();

// From assets/settings.json: "targetFrameRate" (integer) and "vSyncCount" (0 or more). Missing
// keys keep the defaults (60, 0); a bad value logs one warning and keeps its default.
void LoadSettings();
void Reset(); // the defaults (tests)

} // namespace engine::FramePacing
