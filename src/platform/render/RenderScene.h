#pragma once
// What there is to draw: the enabled renderers, cameras and lights of one world, kept as the
// components enable and disable, so a frame walks lists instead of searching the world.
#include <vector>

#include "platform/scene/World.h"

namespace engine {

class Camera;
class BaseRenderer;
class DirectionalLight;
class PointLight;
class ParticleSystem;
class EffectRenderer;
class RenderEnvironment;

inline constexpr int kMaxPointLights = 4;

class RenderScene : public WorldSystem {
public:
    explicit RenderScene(World&) {}

    void Add(BaseRenderer& r);
    void Remove(BaseRenderer& r);
    template <class T>
    void Add(T& c, std::vector<T*>& list) {
        for (T* t : list)
            if (t == &c) return;
        list.push_back(&c);
    }
    template <class T>
    void Remove(T& c, std::vector<T*>& list) {
        std::erase(list, &c);
    }

    const std::vector<BaseRenderer*>& renderers() const { return renderers_; }
    std::vector<Camera*> cameras;
    std::vector<DirectionalLight*> directionalLights;
    std::vector<PointLight*> pointLights;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<EffectRenderer*> effects; // lines, trails, ribbons
    std::vector<RenderEnvironment*> environments; // in the order enabled; the last one wins

private:
    std::vector<BaseRenderer*> renderers_;
};

} // namespace engine
