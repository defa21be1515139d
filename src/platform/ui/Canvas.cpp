/*
 * Works out how big a canvas is in its own units and keeps it listed with the world's UiSystem
 * while enabled. The pixel size goes through screenSize and the scaler's factor to size and rect,
 * while a world-space canvas takes its RectTransform's size instead.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace engine {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("renderMode", &Canvas::renderMode)
        .Field("faceCamera", &Canvas::faceCamera);
}

void Canvas::Awake() { gameObject().world().System<UiSystem>(); }

void Canvas::OnEnable() { gameObject().world().System<UiSystem>().AddCanvas(*this); }

// Find, not System: while the world goes down its systems may be gone already.
void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Find(gameObject().world())) ui->RemoveCanvas(*this);
}

void Canvas::SetScreenSize(Vec2 pixels) {
    // A bad size leaves the last good one in place, so an x above 0 means a size was told.
    if (!(pixels.x > 0 && pixels.y > 0 && std::isfinite(pixels.x) && std::isfinite(pixels.y))) return;
    screenSize_ = pixels;
}

Vec2 Canvas::screenSize() const {
    if (screenSize_.x > 0) return screenSize_;
    if (const auto* scaler = gameObject().GetComponent<CanvasScaler>()) return scaler->referenceResolution;
    return CanvasScaler::kDefaultReferenceResolution;
}

float Canvas::scaleFactor() const {
    const auto* scaler = gameObject().GetComponent<CanvasScaler>();
    return scaler ? scaler->ScaleFactor(screenSize()) : 1.0f;
}

Vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace)
        if (const auto* rt = gameObject().GetComponent<RectTransform>()) return rt->sizeDelta;
    // With a 2560x1440 screen and a 1920x1080 reference the factor is 1.333, which gives 1920x1080
    // units.
    return screenSize() / scaleFactor();
}

Rect Canvas::rect() const {
    const Vec2 s = size();
    return {0, 0, s.x, s.y};
}

} // namespace engine
