/*
 * Holds the quit flag and the current platform in atomics, so that threads can set and read them
 * without a lock. Quit only raises the flag; stopping is up to whoever polls it.
 */
#include "platform/services/Application.h"

#include <atomic>

namespace engine::Application {
namespace {

std::atomic<bool> quitRequested{false};

#ifdef __ANDROID__
std::atomic<Platform> platform{Platform::Android};
#else
std::atomic<Platform> platform{Platform::Desktop};
#endif

} // namespace

void Quit() { quitRequested = true; }
bool QuitRequested() { return quitRequested; }
void ResetQuit() { quitRequested = false; }

Platform GetPlatform() { return platform; }
void SetPlatform(Platform p) { platform = p; }

} // namespace engine::Application
