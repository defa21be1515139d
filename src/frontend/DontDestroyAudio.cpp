#include "frontend/DontDestroyAudio.h"

#include "platform/scene/World.h"

void DontDestroyAudio::Awake() {
    // Awake runs before any Start of the scene, so a menu holding a reference to this copy reads
    // null and leaves the surviving music alone.
    engine::SceneObject& self = gameObject();
    for (engine::SceneObject* survivor : self.world().persistentScene().rootObjects())
        if (survivor != &self && survivor->name() == self.name() && survivor->GetComponent<DontDestroyAudio>()) {
            self.world().Destroy(&self);
            return;
        }
}

void DontDestroyAudio::Start() { gameObject().world().DontDestroyOnLoad(&gameObject()); }
