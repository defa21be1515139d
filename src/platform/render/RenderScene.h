#pragma once
// What there is to draw: the enabled renderers, cameras and lights of one world, kept as the
// components enable and disable, so a frame walks lists instead of searching the world.
#include <vector>

#include "platform/scene/World.h"

namespace engine {

class Camera;
class MeshRenderer;
class DirectionalLight;
class PointLight;

inline constexpr int kMaxPointLights = 4;

class RenderScene : public WorldSystem {
public:
    explicit RenderScene(World&) {}

    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);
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

    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    std::vector<Camera*> cameras;
    std::vector<DirectionalLight*> directionalLights;
    std::vector<PointLight*> pointLights;

private:
    std::vector<MeshRenderer*> renderers_;
};

} // namespace engine
