#pragma once

// The once-per-run start of progress that every scene controller runs before its first frame:
// if GameManager.Initialized is false, a fresh default record becomes the live one, the save file
// is loaded into it, and Initialized is set. Later scenes find it set and skip it.
void InitializeProgressOnce();

// Every scene controller sets the clock running and the sound on when it begins, since a level
// may have left the game frozen.
void ResumeTimeAndAudio();
