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
//
// A batch in a loaded scene has its vertices merged ahead, on a worker thread from the end of
// the load (Prepare); Start takes that result when what it would merge is still what was read
// then, and merges again itself when anything changed (an object moved, switched off, a
// material edited).
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

namespace engine {

class MeshRenderer;
struct Mesh;

class StaticBatch : public Component {
    TRIFORM_COMPONENT(StaticBatch, Component)
public:
    std::vector<std::string> skip;   // names of direct children left out
    float colorVariation = 0.08f;    // each object's brightness is varied by up to this share

    void Start() override;
    // Merges now (Start does it once); later calls do nothing.
    void Build();
    // Reads what the batch would merge, as if its object were switched on, and merges it on a
    // worker thread for Build to take (the scene loader calls it once a load has finished).
    void Prepare();
    // Whether the last Build took the merge made ahead (false: it merged itself).
    bool tookPrepared() const { return tookPrepared_; }
    int mergedRenderers() const { return merged_; }
    int batchCount() const { return batches_; }
    static void Describe(TypeBuilder<StaticBatch>& t);

    // One renderer's part of the batch: everything the merge reads from it.
    struct Slot {
        std::string texture;
        Color color;
        float tiling = 0;
        bool operator==(const Slot&) const = default;
    };
    struct Part {
        MeshRenderer* renderer = nullptr;
        std::shared_ptr<const Mesh> mesh;
        Mat4 world{1.0f};
        float shade = 1;
        bool cast = true, receive = true;
        std::vector<Slot> slots; // one a submesh
        bool operator==(const Part&) const = default;
    };
    struct Inputs {
        Mat4 toRoot{1.0f};
        std::vector<Part> parts;
        bool operator==(const Inputs&) const = default;
    };
    struct Merged;

private:
    Inputs Gather();
    void Apply(Merged& merged, const Inputs& inputs);

    std::shared_ptr<const Inputs> preparedInputs_;
    std::shared_future<std::shared_ptr<Merged>> prepared_;
    bool tookPrepared_ = false;
    bool built_ = false;
    int merged_ = 0;
    int batches_ = 0;
};

} // namespace engine
