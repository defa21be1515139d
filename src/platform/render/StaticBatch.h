#pragma once
// Merges the still meshes below its object into one mesh per look when it starts, so a level
// dressed with a hundred props draws in a handful of calls. A look is a texture and the shadow
// flags; each part's material colour (varied a little per object, so a row of crates
// is not one flat tone) goes into the vertex colours. Textures with a tiling are projected onto
// the world in metres, so a long wall and a small crate share one grain.
//
// Left alone: children named in `skip`, anything with a Rigidbody (it moves) and what lies
// below it, inactive objects, disabled renderers, and see-through or water materials (they draw
// blended). The merged renderers are switched off; their objects, colliders and all, stay.
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

class StaticBatch : public Component {
    TRIFORM_COMPONENT(StaticBatch, Component)
public:
    std::vector<std::string> skip;   // names of direct children left out
    float colorVariation = 0.08f;    // each object's brightness is varied by up to this share

    void Start() override;
    // Merges now (Start does it once); later calls do nothing.
    void Build();
    int mergedRenderers() const { return merged_; }
    int batchCount() const { return batches_; }
    static void Describe(TypeBuilder<StaticBatch>& t);

private:
    bool built_ = false;
    int merged_ = 0;
    int batches_ = 0;
};

} // namespace engine
