/*
 * Joins the settings controls to the player's options in both directions. Awake() finds the tabs,
 * pages and rows by name and hooks up their listeners; a changed control goes through Change(),
 * which writes one field into a copy of the options with Store() and hands the copy to
 * Options::Set(). The other way, the listener taken in OnEnable() calls Show(), which turns each
 * row's field into a control value with ValueOf(). ValueOf() and Store() must stay inverses of
 * each other, and showing_ keeps displayed values from coming back as changes.
 */
#include "frontend/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// What is on (the chosen tab, an option switched on) is lit like the game's main buttons.
constexpr Color kLit{0.949f, 0.647f, 0.086f, 1}; // #f2a516
constexpr Color kDark{0.086f, 0.094f, 0.114f, 1};
constexpr Color kUnlit{0.180f, 0.231f, 0.361f, 1}; // #2e3b5c
constexpr Color kLight{0.957f, 0.965f, 0.984f, 1};

// Either pointer may be null, so a tab or toggle lacking its image or label lights whatever part
// it has.
void Light(Image* image, Text* text, bool on) {
    if (image) image->color = on ? kLit : kUnlit;
    if (text) text->color = on ? kDark : kLight;
}

// The position here is the dropdown's value: 0 Near, 1 Normal, 2 Far. The labels in Awake(), the
// loop in ValueOf() and the clamp in Store() rely on this order and length.
constexpr CameraDistance kDistances[] = {CameraDistance::Near, CameraDistance::Normal, CameraDistance::Far};

template <class T> T* Part(Transform& row, std::string_view path) {
    Transform* t = row.Find(path);
    return t ? t->gameObject().GetComponent<T>() : nullptr;
}

// Gives the whole number a control holds: 0 or 1 for a flag, a list position for distance and
// frame cap, the stored number itself otherwise.
int ValueOf(const OptionField& f, const PlayerOptions& o) {
    switch (f.kind) {
    case OptionKind::Flag: return o.*f.flag ? 1 : 0;
    case OptionKind::Distance:
        for (int i = 0; i < 3; ++i)
            if (kDistances[i] == o.cameraDistance) return i;
        return 1;
    case OptionKind::FrameCap: {
        const auto caps = FrameRateCaps();
        for (std::size_t i = 0; i < caps.size(); ++i)
            if (caps[i] == o.*f.number) return static_cast<int>(i);
        // A cap that is not in the list shows as the first entry; the option itself is not changed
        // by this.
        return 0;
    }
    default: return o.*f.number;
    }
}

// Forces the value into range before writing it: distance 5 becomes 2 (Far), and with lo 0 and hi
// 100 a value of 130 is stored as 100.
void Store(const OptionField& f, PlayerOptions& o, int value) {
    switch (f.kind) {
    case OptionKind::Flag: o.*f.flag = value != 0; break;
    case OptionKind::Distance: o.cameraDistance = kDistances[std::clamp(value, 0, 2)]; break;
    case OptionKind::FrameCap: {
        const auto caps = FrameRateCaps();
        o.*f.number = caps[static_cast<std::size_t>(std::clamp(value, 0, static_cast<int>(caps.size()) - 1))];
        break;
    }
    default: o.*f.number = std::clamp(value, f.lo, f.hi); break;
    }
}

} // namespace

void SettingsPanel::Awake() {
    Transform& self = transform();
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const std::string name = kTabs[i];
        if (Transform* page = self.Find("Pages/" + name)) pages_[i] = &page->gameObject();
        if (auto* tabButton = Part<Button>(self, "Tabs/" + name))
            tabButton->AddListener([this, i] { ShowTab(static_cast<int>(i)); });
        tabImages_[i] = Part<Image>(self, "Tabs/" + name);
        tabTexts_[i] = Part<Text>(self, "Tabs/" + name + "/Label");
    }
    if (auto* b = Part<Button>(self, "Defaults")) b->AddListener([this] { Defaults(); });
    if (auto* b = Part<Button>(self, "Back")) b->AddListener([this] { Close(); });

    rows_.clear();
    for (SceneObject* page : pages_) {
        // The null test comes first, so a missing key list page does not make the other pages
        // match pages_.back().
        if (!page || page == pages_.back()) continue; // the key list runs itself
        for (Transform* child : page->transform().children()) {
            Row row;
            row.field = FindOptionField(child->gameObject().name());
            if (!row.field) {
                Log::Warning(child->gameObject().Path() + ": SettingsPanel: no option of that name; row ignored");
                continue;
            }
            row.slider = Part<Slider>(*child, "Slider");
            row.value = Part<Text>(*child, "Value");
            row.toggle = Part<Button>(*child, "Toggle");
            row.toggleText = Part<Text>(*child, "Toggle/Label");
            row.toggleImage = Part<Image>(*child, "Toggle");
            row.dropdown = Part<Dropdown>(*child, "Dropdown");
            rows_.push_back(row);
        }
    }
    // Runs after rows_ is complete. The listeners keep an index and look the row up when called,
    // since a pointer into the vector would not survive its growth.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (row.slider) {
            row.slider->minValue = static_cast<float>(row.field->lo);
            row.slider->maxValue = static_cast<float>(row.field->hi);
            row.slider->wholeNumbers = true;
            row.slider->AddListener([this, i](float v) { Change(rows_[i], static_cast<int>(v)); });
        }
        if (row.toggle)
            row.toggle->AddListener([this, i] { Change(rows_[i], 1 - ValueOf(*rows_[i].field, Options::Get())); });
        if (row.dropdown) {
            row.dropdown->options.clear();
            // A dropdown on a row of another kind than Distance lists the frame caps: 60 reads "60
            // FPS", 0 reads "Unlimited".
            if (row.field->kind == OptionKind::Distance)
                row.dropdown->options = {"Near", "Normal", "Far"};
            else
                for (int cap : FrameRateCaps()) row.dropdown->options.push_back(cap ? std::to_string(cap) + " FPS" : "Unlimited");
            row.dropdown->AddListener([this, i](int v) { Change(rows_[i], v); });
        }
    }
}

void SettingsPanel::OnEnable() {
    ShowTab(tab_);
    listener_ = Options::AddListener([this](const PlayerOptions& o) { Show(o); });
}

// A closed panel no longer follows the options; OnEnable() registers it again.
void SettingsPanel::OnDisable() {
    Options::RemoveListener(listener_);
    listener_ = 0;
    for (const Row& row : rows_)
        if (row.dropdown) row.dropdown->Hide();
}

void SettingsPanel::ShowTab(int index) {
    // An index out of range opens the nearest tab: -1 gives 0, 9 gives 5. tab_ outlives a close,
    // so the panel reopens on the same tab.
    tab_ = std::clamp(index, 0, static_cast<int>(kTabs.size()) - 1);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i]) pages_[i]->SetActive(static_cast<int>(i) == tab_);
        Light(tabImages_[i], tabTexts_[i], static_cast<int>(i) == tab_);
    }
}

void SettingsPanel::Defaults() { Options::ResetToDefaults(); }

void SettingsPanel::Close() { gameObject().SetActive(false); }

void SettingsPanel::Show(const PlayerOptions& options) {
    // Must be set before the first control is touched and cleared after the last, because Change()
    // ignores whatever arrives in between.
    showing_ = true;
    for (const Row& row : rows_) {
        const int v = ValueOf(*row.field, options);
        if (row.slider) row.slider->SetValueWithoutNotify(static_cast<float>(v));
        if (row.value) row.value->SetText(std::to_string(v) + " %");
        if (row.toggleText) row.toggleText->SetText(v ? "ON" : "OFF");
        Light(row.toggleImage, row.toggleText, v != 0);
        if (row.dropdown) {
            row.dropdown->SetValueWithoutNotify(v);
            row.dropdown->RefreshShownValue();
        }
    }
    showing_ = false;
}

void SettingsPanel::Change(const Row& row, int value) {
    if (showing_) return;
    // Starts from the current options so that the fields of other rows keep their values when the
    // whole record is set.
    PlayerOptions o = Options::Get();
    Store(*row.field, o, value);
    Options::Set(o);
}

void SettingsPanel::Describe(TypeBuilder<SettingsPanel>& t) {
    t.Method("ShowTab", &SettingsPanel::ShowTab).Method("Defaults", &SettingsPanel::Defaults).Method("Close", &SettingsPanel::Close);
}
