#pragma once

namespace engine::Application {

// The main loop checks this once a frame and ends the game cleanly.
void Quit();
bool QuitRequested();
void ResetQuit();

enum class Platform { Desktop, Android };
Platform GetPlatform();
void SetPlatform(Platform platform); // tests act as another platform

} // namespace engine::Application
