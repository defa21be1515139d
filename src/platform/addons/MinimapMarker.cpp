/*
 * Ties a marker's enabled state to its place in the world's registry: enabling enters it at full
 * opacity, disabling takes it out, and a fade counts down in Update until it disables the
 * component.
 */
#include "platform/addons/MinimapMarker.h"

#include <cmath>

#include "platform/addons/MinimapRegistry.h"

namespace engine {

void MinimapMarker::Describe(TypeBuilder<MinimapMarker>& t) {
    t.Field("icon", &MinimapMarker::icon)
        .Field("color", &MinimapMarker::color)
        .Field("size", &MinimapMarker::size)
        .Field("fadeTime", &MinimapMarker::fadeTime)
        .Method("RemoveMarker", &MinimapMarker::RemoveMarker);
}

void MinimapMarker::OnEnable() {
    fading_ = false;
    opacity_ = 1;
    gameObject().world().System<MinimapRegistry>().AddMarker(*this);
}

void MinimapMarker::OnDisable() {
    fading_ = false;
    if (MinimapRegistry* r = MinimapRegistry::Find(gameObject().world())) r->RemoveMarker(*this);
}

void MinimapMarker::RemoveMarker(bool immediate) {
    if (!enabled()) return;
    // A zero, negative or NaN fadeTime fails the > 0 test; an infinite one would never lower the
    // opacity.
    if (immediate || !(fadeTime > 0) || !std::isfinite(fadeTime) || !gameObject().activeInHierarchy()) {
        SetEnabled(false);
        return;
    }
    // Stays registered while Update lowers the opacity: with fadeTime 0.5, a 0.1 s frame takes off
    // 0.2. A repeated call doesn't restart the fade.
    fading_ = true;
}

bool MinimapMarker::RemoveMarkerOf(SceneObject& object, bool immediate) {
    auto* marker = object.GetComponent<MinimapMarker>();
    if (!marker) return false;
    marker->RemoveMarker(immediate);
    return true;
}

void MinimapMarker::Update() {
    if (!fading_) return;
    // Real time: a mark taken off while the game is frozen still goes.
    opacity_ -= gameObject().world().clock().unscaledDeltaTime / fadeTime;
    if (opacity_ <= 0) {
        opacity_ = 0;
        SetEnabled(false);
    }
}

} // namespace engine
