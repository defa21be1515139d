#include "frontend/UIAdjuster.h"

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Display.h"

void UIAdjuster::Start() {
    // The window is the screen: full screen on a phone, and what the player sees on a desktop.
    const engine::Vec2 screen = engine::Display::WindowSize();
    if (screen.y < 1080) return;
    for (const auto& canvas : canvases) {
        if (!canvas) continue;
        if (auto* scaler = canvas->gameObject().GetComponent<engine::CanvasScaler>()) scaler->referenceResolution = screen;
    }
}

void UIAdjuster::Describe(engine::TypeBuilder<UIAdjuster>& t) { t.Field("canvases", &UIAdjuster::canvases); }
