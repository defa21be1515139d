#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

struct Rect;

// The root of a UI tree: sets the space its RectTransforms lay out in and their draw order.
class Canvas : public Component {
    TRIFORM_COMPONENT(Canvas, Component)
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    int sortingOrder = 0;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // World space only: turn to the camera (a bar over a head reads from any side), and move up on
    // screen out of the way of one drawn before it, so bars of a crowd stack instead of overlapping.
    bool faceCamera = false;

    // The renderer tells a screen-space canvas the screen size in pixels each frame; until then
    // the canvas is as big as its scaler's reference resolution.
    void SetScreenSize(Vec2 pixels);
    Vec2 screenSize() const;
    // Pixels per canvas unit (the CanvasScaler on this object, or 1).
    float scaleFactor() const;
    // Canvas units: screen size over the scale factor; a world-space canvas takes the size of its
    // own RectTransform.
    Vec2 size() const;
    Rect rect() const;

    // Brings in the UiSystem (first canvas) and lists this canvas with it while enabled.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Canvas>& t);

private:
    Vec2 screenSize_{0, 0}; // 0: not told yet
};

} // namespace engine

TRIFORM_ENUM(engine::Canvas::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2})
