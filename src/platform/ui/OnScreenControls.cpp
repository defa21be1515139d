/*
 * Resizes and fades on-screen controls from a baseline recorded at wake. SetPlayerLook stores the
 * process-wide look and raises lookSerial. Awake has Keep record the original sizes, places, font
 * sizes, radii and alphas below each control, then calls Apply. Update compares the serial last
 * applied with the current one, so a frame without a change costs a single comparison.
 */
#include "platform/ui/OnScreenControls.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Options.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualJoystick.h"

namespace engine {

namespace {
float playerSize = 1;
float playerOpacity = 1;
unsigned lookSerial = 0;
} // namespace

void OnScreenControls::SetPlayerLook(float size, float opacity) {
    constexpr float kPercent = 100.0f;
    // A NaN would pass straight through std::clamp, so a size or opacity that is not finite
    // becomes 1 before it can reach any layout.
    size = std::isfinite(size) ? std::clamp(size, kControlsSizeMin / kPercent, kControlsSizeMax / kPercent) : 1.0f;
    opacity = std::isfinite(opacity) ? std::clamp(opacity, kControlsOpacityMin / kPercent, kControlsOpacityMax / kPercent)
                                     : 1.0f;
    // An unchanged look keeps the serial, so no HUD goes through its controls again.
    if (size == playerSize && opacity == playerOpacity) return;
    playerSize = size;
    playerOpacity = opacity;
    ++lookSerial;
}

float OnScreenControls::PlayerSize() { return playerSize; }

float OnScreenControls::PlayerOpacity() { return playerOpacity; }

void OnScreenControls::Describe(TypeBuilder<OnScreenControls>& t) { t.Field("controls", &OnScreenControls::controls); }

void OnScreenControls::Awake() {
    placed_.clear();
    labels_.clear();
    sticks_.clear();
    fades_.clear();
    for (const Ref<SceneObject>& ref : controls)
        if (SceneObject* control = ref.Get()) Keep(*control);
    applied_ = ~0u;
    Apply();
}

void OnScreenControls::Keep(SceneObject& control) {
    auto* group = control.GetComponent<CanvasGroup>();
    if (!group) group = control.AddComponent<CanvasGroup>();
    // The alpha is recorded before Apply multiplies it. A control listed twice records the same
    // originals twice, as Awake applies nothing until every control is kept.
    fades_.push_back({group, group->alpha});
    // The control first: its place counts from its anchor; below it everything is the control's own.
    std::vector<Transform*> todo{&control.transform()};
    while (!todo.empty()) {
        Transform* t = todo.back();
        todo.pop_back();
        SceneObject& o = t->gameObject();
        if (auto* rect = o.GetComponent<RectTransform>()) placed_.push_back({rect, rect->sizeDelta, rect->anchoredPosition});
        if (auto* text = o.GetComponent<Text>()) labels_.push_back({text, text->fontSize});
        if (auto* stick = o.GetComponent<VirtualJoystick>()) sticks_.push_back({stick, stick->radius});
        for (Transform* child : t->children()) todo.push_back(child);
    }
}

void OnScreenControls::Update() {
    if (applied_ != lookSerial) Apply();
}

void OnScreenControls::Apply() {
    applied_ = lookSerial;
    const float s = playerSize;
    // Each value is computed from the recorded original, not the current one, so changes never
    // compound: a width of 100 becomes 150 at 1.5 and exactly 100 again at 1.
    for (const Placed& p : placed_)
        if (RectTransform* rect = p.rect.Get()) {
            rect->sizeDelta = p.size * s;
            rect->anchoredPosition = p.position * s;
        }
    // Font sizes are whole and at least 1: 15 at a factor of 1.5 gives 22.5, which rounds to 23.
    for (const Label& l : labels_)
        if (Text* text = l.text.Get()) text->fontSize = std::max(1, static_cast<int>(std::lround(l.fontSize * s)));
    for (const Stick& k : sticks_)
        if (VirtualJoystick* stick = k.stick.Get()) stick->radius = k.radius * s;
    for (const Fade& f : fades_)
        if (CanvasGroup* group = f.group.Get()) group->alpha = f.alpha * playerOpacity;
}

} // namespace engine
