#pragma once
#include "platform/scene/Reflect.h"
#include "platform/ui/Display.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0, 0, 1}; // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A view into the world. The drawing backend renders through it; gameplay reads and sets its
// lens and uses its projections even headless.
//
// Camera space follows OpenGL: x right, y up, looking down -z (the object's forward +z maps to
// -z), so projectionMatrix is an ordinary GL perspective. Screen points are pixels from the
// bottom-left corner of the screen, like the UI; their z is the distance in front of the camera
// in world units (negative behind it).
class Camera : public Component {
    TRIFORM_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;            // cameras draw in increasing depth
    Vec4 viewport{0, 0, 1, 1};  // x, y, width, height as fractions of the screen

    // The renderer tells every camera the screen size each frame; until then it is the Display's
    // default window size.
    void SetScreenSize(Vec2 pixels);
    Vec2 screenSize() const { return screenSize_; }
    Vec4 pixelRect() const; // x, y, width, height in pixels
    float aspect() const;

    // Built from the lens with the field clamped to usable values (fov 1..179 degrees,
    // near > 0, far > near), so a bad lens never gives NaN.
    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // screen.z is the distance in front of the camera of the point wanted.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // From the near plane through the pixel.
    Ray ScreenPointToRay(const Vec3& screen) const;

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<Camera>& t);

private:
    struct Lens {
        float fov, nearClip, farClip;
    };
    Lens UsableLens() const;
    Vec2 screenSize_ = Display::kDefaultWindowSize;
};

} // namespace engine
