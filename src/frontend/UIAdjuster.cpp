#include "frontend/UIAdjuster.h"

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Display.h"

void UIAdjuster::Start() {
    // A tall window lays out at the display's resolution (the same on a phone, where the window
    // fills the screen; on a desktop the screen is usually larger than the window).
    if (engine::Display::WindowSize().y < 1080) return;
    const engine::Vec2 resolution = engine::Display::Resolution();
    for (const auto& canvas : canvases) {
        if (!canvas) continue;
        if (auto* scaler = canvas->gameObject().GetComponent<engine::CanvasScaler>())
            scaler->referenceResolution = resolution;
    }
}

void UIAdjuster::Describe(engine::TypeBuilder<UIAdjuster>& t) { t.Field("canvases", &UIAdjuster::canvases); }
