#pragma once
// The Android back key (Escape) as a menu scene reads it: held, but only a press that began in
// this scene. A press that loaded this scene (the previous scene's back button) must not act a
// second time here, and then again in the scene after.
class BackKey {
public:
    // Call once a frame; true while a press that began in this scene is held.
    bool Held();

private:
    bool armed_ = false; // the key was up at least once since the scene began
};
