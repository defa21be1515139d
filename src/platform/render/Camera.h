#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

// A view into the world. The drawing backend renders through it; gameplay reads and sets its
// lens even headless.
class Camera : public Component {
    TRIFORM_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;            // cameras draw in increasing depth
    Vec4 viewport{0, 0, 1, 1};  // x, y, width, height as fractions of the screen

    static void Describe(TypeBuilder<Camera>& t);
};

} // namespace engine
