/*
 * Turns pointer drags and SetValue calls into a fitted value, moves the fill and handle to it and
 * reports the change. Each frame Update offers the mouse, then the touches, to DragWith, which
 * claims a press that lands on the slider and feeds that pointer's place to SetValue. SetValue
 * goes on to the visuals, the bound actions and the listeners only if Store saw a change.
 * dragging_ and dragPointer_ tie a drag to one pointer, so a second finger cannot take it over.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/input/VirtualInput.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

namespace engine {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("interactable", &Slider::interactable)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("value", &Slider::value_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue);
}

float Slider::Fit(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (!wholeNumbers) return v;
    // Rounding can leave the range again, hence the second fitting. With 0.5 to 2.6, 2.6 rounds to
    // 3 and falls back to 2; with 0.2 to 0.8, 0.8 goes to 1, 0 and 1 again, so 0.8 itself is
    // returned.
    float whole = std::round(v);
    if (whole > hi) whole = std::floor(hi);
    if (whole < lo) whole = std::ceil(lo);
    return whole >= lo && whole <= hi ? whole : v; // no whole number in range: keep the clamped one
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // Reversed bounds work because both differences change sign: from 10 to 0, a value of 8 gives
    // -2 / -10 = 0.2. An empty range gives 0 instead of dividing by zero.
    return span == 0 ? 0.0f : (value() - minValue) / span;
}

bool Slider::Store(float v) {
    if (std::isnan(v)) return false;
    // The comparison uses the fitted old value, so a stored 5 in a range of 0 to 1 counts as 1,
    // and storing 1 is no change.
    const float before = value();
    value_ = Fit(v);
    return value_ != before;
}

void Slider::SetValueWithoutNotify(float v) {
    Store(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    if (!Store(v)) return;
    UpdateVisuals();
    // Copied before the callbacks run, so one that sets the value again does not alter what the
    // remaining ones receive.
    const float now = value_;
    const Arg arg = Arg::Float(now);
    InvokeAll(onValueChanged, &arg);
    const auto listeners = listeners_; // a listener may add or remove listeners
    for (const auto& fn : listeners) fn(now);
}

void Slider::UpdateVisuals() {
    const float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = t;
    }
    if (RectTransform* handle = handleRect.Get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

void Slider::Start() { UpdateVisuals(); }

void Slider::OnDisable() { dragging_ = false; }

bool Slider::Over(Vec2 px) const {
    UiSystem* ui = UiSystem::Find(gameObject().world());
    const SceneObject* hit = ui ? ui->Raycast(px) : nullptr;
    // The hit may be the handle, the fill or another descendant, so its ancestors are searched for
    // the slider.
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &gameObject()) return true;
    return false;
}

bool Slider::DragWith(const PointerState& p, bool pressed, std::int64_t id) {
    if (!dragging_ && pressed && Over(p.position)) {
        dragging_ = true;
        dragPointer_ = id;
    }
    if (!dragging_ || dragPointer_ != id) return false;
    if (!p.down) dragging_ = false; // a tap still sets the value where it landed
    const Canvas* canvas = nullptr;
    // The last canvas found is the topmost one, the same that WorldRect lays out from, so the
    // pointer and the rect share one space.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const auto* c = t->gameObject().GetComponent<Canvas>()) canvas = c;
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    if (!canvas || !rt) return true;
    const Rect r = rt->WorldRect();
    const Vec2 at = UiSystem::ToCanvas(*canvas, p.position);
    // With a rect at x 100, 200 wide, and a range of 0 to 10, a pointer at 150 gives 0.25 and so
    // 2.5. Past either end the value stays at that bound.
    if (r.width > 0) SetValue(minValue + (maxValue - minValue) * std::clamp((at.x - r.x) / r.width, 0.0f, 1.0f));
    return true;
}

void Slider::Update() {
    const VirtualInput* input = VirtualInput::Current();
    // Losing interactability ends the drag, and a pointer still held down must be pressed again to
    // start a new one.
    if (!input || !interactable || !CanvasGroup::InteractableInHierarchy(gameObject())) {
        dragging_ = false;
        return;
    }
    const PointerState& mouse = input->Mouse();
    if (DragWith(mouse, mouse.pressedThisFrame, -1)) return;
    for (const TouchState& touch : input->Touches())
        if (DragWith(touch, touch.pressedThisFrame, touch.id)) return;
    if (dragging_ && dragPointer_ != -1) dragging_ = false; // its finger is gone
}

void Slider::AddListener(std::function<void(float)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

} // namespace engine
