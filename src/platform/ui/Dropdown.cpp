/*
 * Keeps a chosen index into a list of options and builds the open list out of ordinary UI objects.
 * Show puts a catcher under the root canvas, holding a panel with a row Button per option; a row's
 * click goes to Choose, which hides the list and then sets the value. SetValue updates the
 * caption, runs the bound actions, then the code listeners. Everything in the list hangs off the
 * catcher, so list_ is all that Hide needs to remove it.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void Dropdown::Describe(TypeBuilder<Dropdown>& t) {
    t.Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value_)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("captionText", &Dropdown::captionText)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Field("listSprite", &Dropdown::listSprite)
        .Field("listColor", &Dropdown::listColor)
        .Field("itemColor", &Dropdown::itemColor)
        .Field("selectedColor", &Dropdown::selectedColor)
        .Field("itemTextColor", &Dropdown::itemTextColor)
        .Field("selectedTextColor", &Dropdown::selectedTextColor)
        .Field("itemFontSize", &Dropdown::itemFontSize)
        .Method("SetValue", &Dropdown::SetValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Method("Toggle", &Dropdown::Toggle);
}

int Dropdown::Fit(int index) const {
    // Checked first, since with no options the upper bound would be -1, below the lower one, which
    // clamp does not allow.
    if (options.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValueWithoutNotify(int index) {
    value_ = Fit(index);
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    // The fitted value, not the raw field: with 3 options and value_ at 7 this is 2, so
    // SetValue(5) also fits to 2 and notifies nobody.
    const int before = value();
    value_ = Fit(index);
    if (value_ == before) return;
    RefreshShownValue();
    // A copy, so every call gets the index of this change even if an earlier one sets the value
    // again.
    const int now = value_;
    const Arg arg = Arg::Int(now);
    InvokeAll(onValueChanged, &arg);
    const auto listeners = listeners_; // a listener may add or remove listeners
    for (const auto& fn : listeners) fn(now);
}

void Dropdown::AddListener(std::function<void(int)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void Dropdown::RefreshShownValue() {
    Text* caption = captionText.Get();
    // Uses value() rather than value_, so options cut short since the last change cannot put the
    // index past the end.
    if (caption) caption->text = options.empty() ? std::string() : options[static_cast<std::size_t>(value())];
}

void Dropdown::Start() {
    RefreshShownValue();
    if (Button* b = gameObject().GetComponent<Button>()) {
        const Ref<Dropdown> self(this); // the button may outlive this component
        b->AddListener([self] {
            if (Dropdown* d = self.Get()) d->Toggle();
        });
    }
}

// The list sits under the root canvas, not under this object, so it has to be closed explicitly.
void Dropdown::OnDisable() { Hide(); }

void Dropdown::Choose(int index) {
    // Closed before the value changes, so a handler that calls Show gets a new list that stays
    // open.
    Hide();
    SetValue(index);
}

namespace {

SceneObject* MakeBox(World& world, const char* name, Transform& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size) {
    SceneObject* o = world.CreateObject(name, &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

} // namespace

void Dropdown::Show() {
    expanded_ = true;
    if (list_.Get() || !isActiveAndEnabled()) return;
    Canvas* root = nullptr;
    // The walk does not stop at the first canvas: with nested ones the topmost wins.
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    const auto* rt = gameObject().GetComponent<RectTransform>();
    if (!root || !rt) return; // nothing to lay a list out in; the flag alone is kept
    World& world = gameObject().world();
    const Rect at = rt->WorldRect();
    const Rect canvas = root->rect();
    const float rowHeight = itemHeight > 0 ? itemHeight : std::max(at.height, 1.0f);
    // The 16 is 8 units of padding above and below the rows: 5 rows of 40 make 216.
    const float height = rowHeight * static_cast<float>(options.size()) + 16;
    // Below the dropdown, or above it when it would run off the bottom of the canvas.
    const bool above = at.y - height < canvas.y && at.yMax() + height <= canvas.yMax();
    const Text* caption = captionText.Get();
    const int fontSize = itemFontSize > 0 ? itemFontSize : caption ? caption->fontSize : 36;
    const Ref<Dropdown> self(this);

    SceneObject* catcher =
        MakeBox(world, "Dropdown List", root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    catcher->AddComponent<Image>()->color = {0, 0, 0, 0}; // invisible, but takes the pointer
    auto* close = catcher->AddComponent<Button>();
    // One colour for all four states, so hovering or pressing the catcher changes nothing on
    // screen.
    close->normalColor = close->highlightedColor = close->pressedColor = close->disabledColor = {1, 1, 1, 1};
    // Goes through SetKeys because filling the keys field alone would not resolve the names to
    // ids.
    close->SetKeys({"Escape", "gamepad:B"});
    close->AddListener([self] {
        if (Dropdown* d = self.Get()) d->Hide();
    });
    // Pivot y 0 stands the panel on the dropdown's top edge; pivot y 1 hangs it from the bottom
    // edge.
    SceneObject* panel = MakeBox(world, "List", catcher->transform(), {0, 0}, {0, 0}, {0, above ? 0.0f : 1.0f},
                                 {at.x, above ? at.yMax() : at.y}, {at.width, height});
    auto* back = panel->AddComponent<Image>();
    back->sprite = listSprite;
    back->color = listColor;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Counted down from the panel's top edge, past the padding: with rows of 40, the row at
        // index 2 starts at -88.
        const float top = -8 - rowHeight * static_cast<float>(i);
        SceneObject* row =
            MakeBox(world, "Item", panel->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, top}, {-16, rowHeight});
        auto* bg = row->AddComponent<Image>();
        bg->sprite = listSprite;
        bg->color = static_cast<int>(i) == value() ? selectedColor : itemColor;
        auto* pick = row->AddComponent<Button>();
        pick->highlightedColor = {1, 1, 1, 1};
        // Rows are see-through until hovered or pressed: the state colour lights them up.
        if (static_cast<int>(i) != value()) {
            // White on the image leaves the row's look to the button's state colours; a
            // see-through itemColor here would hide the hover colour too.
            bg->color = {1, 1, 1, 1};
            pick->normalColor = itemColor;
            pick->highlightedColor = {1, 1, 1, 0.12f};
            pick->pressedColor = {1, 1, 1, 0.22f};
        }
        const int index = static_cast<int>(i);
        // This runs inside the row's own Click while Choose has the row destroyed. Click calls
        // from its own copy of the listeners, so the closure stays alive until it returns.
        pick->AddListener([self, index] {
            if (Dropdown* d = self.Get()) d->Choose(index);
        });
        SceneObject* label = MakeBox(world, "Label", row->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-32, 0});
        auto* text = label->AddComponent<Text>();
        text->text = options[i];
        text->fontSize = fontSize;
        text->color = index == value() ? selectedTextColor : itemTextColor;
        text->alignment = TextAnchor::MiddleLeft;
        text->wrap = false;
    }
    list_ = catcher;
}

void Dropdown::Hide() {
    expanded_ = false;
    if (SceneObject* list = list_.Get()) gameObject().world().Destroy(list);
    // Cleared at once, so a Show right after this builds a new list instead of finding the old
    // one.
    list_ = nullptr;
}

} // namespace engine
