#pragma once
// Evaluates every enabled Animator on an active object once a frame, after sequences and
// before LateUpdate: states advance in scaled time, so a time scale of 0 freezes them.
#include <vector>

#include "platform/scene/World.h"

namespace engine {

class Animator;

class AnimationSystem : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}
    ~AnimationSystem() override;

    void Animate(float dt) override;

    void Add(Animator& animator);
    void Remove(Animator& animator);

private:
    World& world_;
    std::vector<Animator*> animators_; // null where one left during a pass
    std::size_t holes_ = 0;
    bool running_ = false;
};

} // namespace engine
