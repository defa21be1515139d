#include "frontend/DontDestroyAudio.h"

#include "platform/scene/World.h"

void DontDestroyAudio::Start() { gameObject().world().DontDestroyOnLoad(&gameObject()); }
