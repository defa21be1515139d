#pragma once
// How a body leaves the scene once it is finished (an enemy beaten, a car wrecked): Begin() chars
// its paint by `darken`, shows `show` (smoke and fire), and after `delay` seconds fades every
// renderer below it to nothing over `duration`. Real seconds, like the removal that follows.
#include <vector>

#include "platform/render/BaseRenderer.h"
#include "platform/scene/Reflect.h"

namespace engine {

class FadeAway : public Component {
    TRIFORM_COMPONENT(FadeAway, Component)
public:
    float darken = 0;     // 0 keeps the colours, 1 turns them black
    float delay = 1;      // seconds before the fade starts
    float duration = 1;   // seconds the fade takes
    Ref<SceneObject> show; // shown when it begins

    void Begin();
    bool begun() const { return begun_; }
    // Seconds from Begin until nothing shows.
    float total() const;
    void Start() override;
    void Update() override;
    static void Describe(TypeBuilder<FadeAway>& t);

private:
    struct Slot {
        Ref<BaseRenderer> renderer;
        std::size_t slot;
        float alpha;
    };
    struct Spare {
        BaseRenderer* renderer;
        std::size_t slot;
        std::shared_ptr<Material> copy;
    };
    // Every renderer below, meshes first, into renderers_ (kept, so a repeat walk allocates nothing).
    void CollectRenderers();
    std::vector<Slot> slots_;
    // Made at Start: each slot's own copy, filled in by Begin, so a death in play allocates nothing.
    std::vector<Spare> spares_;
    std::vector<BaseRenderer*> renderers_;
    bool begun_ = false;
    bool gone_ = false;
    double start_ = 0;
};

} // namespace engine
