#pragma once
#include "platform/scene/Reflect.h"

namespace engine {
class Collider;
}

// One free-mode checkpoint on the open map. The first player body that enters it takes its
// minimap marker away and asks the GamePlayManager on GP for a level; it never fires again.
class SpawnerFreeMode : public engine::Component {
    TRIFORM_COMPONENT(SpawnerFreeMode, engine::Component)
public:
    engine::Ref<engine::SceneObject> GP;
    bool trigd = false;

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<SpawnerFreeMode>& t);
};
