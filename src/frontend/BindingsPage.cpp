/*
 * Turns raw SDL key, button and trigger events into changes of the player's bindings and keeps the
 * rows in step with them. A cell click goes to Listen, which opens the overlay; OnEvent then names
 * the input and hands it to OnKey or OnPad, which edit a copy of the bindings and pass it to Take.
 * Take stores the copy through Options::Set, and the listener added in OnEnable redraws the rows.
 * Listening and the overlay end separately: listening_ is cleared at once, while the overlay waits
 * for the release of the input in heldScancode_ or heldPadButton_.
 */
#include "frontend/BindingsPage.h"

#include <SDL.h>

#include "platform/input/SdlInput.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/services/Options.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

constexpr Color kCell{0.180f, 0.231f, 0.361f, 1};  // #2e3b5c, the panel's unlit buttons
constexpr Color kFixed{0.106f, 0.137f, 0.212f, 1}; // a cell that cannot change
constexpr Color kFlash{0.949f, 0.647f, 0.086f, 1}; // #f2a516
constexpr Color kLight{0.957f, 0.965f, 0.984f, 1};
constexpr Color kGrey{0.60f, 0.64f, 0.72f, 1};
constexpr Color kDark{0.086f, 0.094f, 0.114f, 1};
constexpr float kNoteSeconds = 4.0f;
constexpr Sint16 kTriggerDown = 16384; // half travel, as SdlInput reads a trigger as a button
// Lower than kTriggerDown, so a trigger hovering around half travel does not flicker between
// pressed and released.
constexpr Sint16 kTriggerUp = 8192;
// SDL's trigger axes 4 and 5 become 104 and 105, clear of the button numbers kept in the same
// field.
constexpr int kTriggerBase = 100; // heldPadButton_ for a trigger: this + SDL's axis

// Null when the path or the component is missing, so callers test the result before using it.
template <class T> T* Part(const Transform& root, std::string_view path) {
    Transform* t = root.Find(path);
    return t ? t->gameObject().GetComponent<T>() : nullptr;
}

std::string Upper(std::string s) {
    // Without the cast to unsigned char, a negative char would be undefined behaviour in
    // std::toupper.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void BindingsPage::Awake() {
    const Transform& self = transform();
    const auto actions = RebindableActions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const std::string row = std::string("Rows/") + actions[i].name;
        Row& r = rows_[i];
        r.caption = Part<Text>(self, row + "/Caption");
        if (r.caption) r.caption->SetText(actions[i].label);
        // Column 0 is the key cell and column 1 the pad cell; Show relies on the same order.
        for (int c = 0; c < 2; ++c) {
            const std::string cell = row + (c ? "/Pad" : "/Key");
            r.cell[c] = Part<Button>(self, cell);
            r.image[c] = Part<Image>(self, cell);
            r.text[c] = Part<Text>(self, cell + "/Label");
            if (r.cell[c]) r.cell[c]->AddListener([this, i, c] { Listen(static_cast<int>(i), c == 1); });
        }
    }
    if (Transform* t = self.Find("Capture")) capture_ = &t->gameObject();
    captureText_ = Part<Text>(self, "Capture/Box/Text");
    note_ = Part<Text>(self, "Note");
    // Kept so that Update can put the help text back once a message has run out.
    if (note_) help_ = note_->text;
    if (auto* b = Part<Button>(self, "DefaultKeys")) b->AddListener([this] { DefaultKeys(); });
    if (auto* b = Part<Button>(self, "Capture")) {
        // Every key and pad button, so none reaches a control below while a key is chosen.
        std::vector<std::string> keys = VirtualInput::KeyNames();
        for (std::size_t p = 0; p < std::size_t(GamepadButton::Count); ++p)
            keys.push_back("gamepad:" + std::string(NameOf(GamepadButton(p))));
        b->SetKeys(std::move(keys));
    }
    if (auto* b = Part<Button>(self, "Capture/Box/Cancel")) b->AddListener([this] { Cancel(); });
    // The settings panel's own buttons, two levels up (SettingsPanel/Pages/<this page>).
    if (const Transform* pages = transform().parent())
        if (const Transform* panel = pages->parent()) {
            back_ = Part<Button>(*panel, "Back");
            defaults_ = Part<Button>(*panel, "Defaults");
        }
    if (capture_) capture_->SetActive(false);
}

void BindingsPage::OnEnable() {
    listener_ = Options::AddListener([this](const PlayerOptions& o) { Show(o.bindings); });
    if (SdlInput* devices = Devices())
        eventListener_ = devices->AddEventListener([this](const SDL_Event& e) { OnEvent(e); });
}

void BindingsPage::OnDisable() {
    Options::RemoveListener(listener_);
    listener_ = 0;
    // An id of 0 means there is nothing to remove, as when OnEnable found no device system.
    if (SdlInput* devices = Devices(); devices && eventListener_) devices->RemoveEventListener(eventListener_);
    eventListener_ = 0;
    // A page hidden in the middle of a capture must come back idle, with the panel's buttons
    // usable again.
    listening_ = -1;
    heldScancode_ = heldPadButton_ = -1;
    CloseOverlay();
}

// Searches the world's systems by dynamic type on each call; null when none of them is an
// SdlInput.
SdlInput* BindingsPage::Devices() const {
    for (WorldSystem* s : gameObject().world().systems())
        if (auto* devices = dynamic_cast<SdlInput*>(s)) return devices;
    return nullptr;
}

bool BindingsPage::capturing() const { return capture_ && capture_->activeSelf(); }

void BindingsPage::Listen(int action, bool pad) {
    const PlayerBindings& b = Options::Get().bindings;
    // The range is tested first, so Rebindable is asked only about a valid index; a fixed binding
    // never starts a capture.
    if (action < 0 || action >= static_cast<int>(rows_.size()) ||
        !b.Rebindable(static_cast<std::size_t>(action), pad ? BindingDevice::Pad : BindingDevice::Key))
        return;
    listening_ = action;
    listeningPad_ = pad;
    // A leftover held input would make Finish keep the overlay up for a release that has nothing
    // to do with this capture.
    heldScancode_ = heldPadButton_ = -1;
    if (captureText_)
        captureText_->SetText((pad ? "PRESS A PAD BUTTON FOR " : "PRESS A KEY FOR ") +
                              Upper(RebindableActions()[static_cast<std::size_t>(action)].label) + "\nEsc cancels");
    if (capture_) capture_->SetActive(true);
    SetPanelButtons(false);
}

// Through Escape, heldScancode_ is already set and the overlay stays until the key is released;
// through the button nothing is held and it closes at once.
void BindingsPage::Cancel() {
    if (!listening()) return;
    if (note_) note_->SetText("Unchanged.");
    noteFor_ = kNoteSeconds;
    Finish();
}

void BindingsPage::Finish() {
    // Cleared even while the overlay stays up, so a second press before the release is ignored.
    listening_ = -1;
    if (heldScancode_ < 0 && heldPadButton_ < 0) CloseOverlay();
}

void BindingsPage::CloseOverlay() {
    heldScancode_ = heldPadButton_ = -1;
    if (capture_) capture_->SetActive(false);
    SetPanelButtons(true);
}

void BindingsPage::SetPanelButtons(bool usable) {
    for (Button* b : {back_, defaults_})
        if (b) b->interactable = usable;
}

void BindingsPage::DefaultKeys() {
    if (note_) note_->SetText("Every key and pad button is back to its default.");
    noteFor_ = kNoteSeconds;
    // The empty text makes Take leave the note written above alone, and -1 means no row flashes.
    Take(PlayerBindings{}, -1, {});
}

void BindingsPage::OnKey(std::string_view key) {
    if (!listening()) return;
    if (key == "Escape") {
        Cancel();
        return;
    }
    if (listeningPad_) return; // waiting for a pad button: only Escape counts
    const auto action = static_cast<std::size_t>(listening_);
    // Edits a copy, so a refused key leaves the stored bindings as they were.
    PlayerBindings next = Options::Get().bindings;
    int swapped = -1;
    if (!next.RebindKey(action, key, &swapped)) {
        if (note_) note_->SetText("Esc stays the pause key; choose another.");
        noteFor_ = kNoteSeconds;
        // A refused key ends the capture too; the cell has to be clicked again for another try.
        Finish();
        return;
    }
    Take(next, swapped, RebindableActions()[action].label + std::string(": ") + KeyDisplayName(key));
}

void BindingsPage::OnPad(GamepadButton pad) {
    if (!listening() || !listeningPad_) return;
    const auto action = static_cast<std::size_t>(listening_);
    PlayerBindings next = Options::Get().bindings;
    int swapped = -1;
    if (!next.RebindPad(action, pad, &swapped)) {
        if (note_) note_->SetText("That button belongs to the system; choose another.");
        noteFor_ = kNoteSeconds;
        Finish();
        return;
    }
    Take(next, swapped, RebindableActions()[action].label + std::string(": ") + PadDisplayName(pad));
}

void BindingsPage::Take(const PlayerBindings& next, int swapped, const std::string& done) {
    // Set before Options::Set below, because the redraw it causes picks the row's colour from
    // flash.
    if (swapped >= 0) rows_[static_cast<std::size_t>(swapped)].flash = kFlashSeconds;
    if (note_ && !done.empty()) {
        std::string line = done;
        if (swapped >= 0) {
            const auto s = static_cast<std::size_t>(swapped);
            // Read from next, since Options still holds the old bindings at this point.
            line += ".  Swapped: " + std::string(RebindableActions()[s].label) + " now " +
                    (listeningPad_ ? next.PadText(s) : next.KeyText(s));
        }
        note_->SetText(line);
        noteFor_ = kNoteSeconds;
    }
    // DefaultKeys can arrive here with no capture running.
    if (listening()) Finish();
    // Copies all the options and replaces only the bindings, so the other settings are kept.
    PlayerOptions o = Options::Get();
    o.bindings = next;
    Options::Set(o); // tells the applier (SdlInput's remap) and Show
}

void BindingsPage::OnEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: {
        // Repeats are skipped, or a key already held when the capture opened would count as the
        // choice.
        if (e.key.repeat || !listening()) break;
        const NameId key = SdlInput::KeyOfScancode(e.key.keysym.scancode);
        if (key == SdlInput::kNoKey) break;
        // Recorded before OnKey, because Finish, reached from there, reads it to decide whether
        // the overlay must wait for the release.
        heldScancode_ = e.key.keysym.scancode;
        OnKey(NameOf(key));
        if (listening()) heldScancode_ = -1; // a key this wait ignores (one waiting for a pad)
        break;
    }
    case SDL_KEYUP:
        if (heldScancode_ == e.key.keysym.scancode && !listening()) CloseOverlay();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (!listening() || !listeningPad_) break;
        if (const auto pad = SdlInput::GamepadButtonOf(e.cbutton.button)) {
            // Needs no reset afterwards as the key case does: from here OnPad ends the wait
            // whether the button is taken or refused.
            heldPadButton_ = e.cbutton.button;
            OnPad(*pad);
        }
        break;
    case SDL_CONTROLLERBUTTONUP:
        if (heldPadButton_ == e.cbutton.button && !listening()) CloseOverlay();
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        if (!left && e.caxis.axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) break;
        // For the right trigger the id is 105: a value of 20000 chooses it, 12000 on the way back
        // does nothing, and 8000 closes the overlay.
        const int id = kTriggerBase + e.caxis.axis;
        if (e.caxis.value >= kTriggerDown && listening() && listeningPad_) {
            heldPadButton_ = id;
            OnPad(left ? GamepadButton::LeftTrigger : GamepadButton::RightTrigger);
        } else if (e.caxis.value <= kTriggerUp && heldPadButton_ == id && !listening()) {
            CloseOverlay();
        }
        break;
    }
    default: break;
    }
}

void BindingsPage::Show(const PlayerBindings& bindings) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        for (int c = 0; c < 2; ++c) {
            const bool pad = c == 1;
            const bool fixed = !bindings.Rebindable(i, pad ? BindingDevice::Pad : BindingDevice::Key);
            if (r.text[c]) r.text[c]->SetText(pad ? bindings.PadText(i) : bindings.KeyText(i));
            if (r.cell[c]) r.cell[c]->interactable = !fixed;
            // Fixed wins over the flash, so a swapped row lights only the cells that can change.
            const bool lit = !fixed && r.flash > 0;
            if (r.image[c]) r.image[c]->color = fixed ? kFixed : lit ? kFlash : kCell;
            if (r.text[c]) r.text[c]->color = fixed ? kGrey : lit ? kDark : kLight;
        }
    }
}

void BindingsPage::Update() {
    const float dt = Time::UnscaledDeltaTime();
    bool ended = false;
    for (Row& r : rows_)
        if (r.flash > 0) {
            r.flash -= dt;
            // The redraw comes once, on the frame a flash runs out: 0.010 s left minus a 0.016 s
            // frame gives -0.006, and the row is skipped from then on.
            ended = ended || r.flash <= 0;
        }
    if (ended) Show(Options::Get().bindings);
    // The subtraction runs only while noteFor_ is positive, so the help text is restored once and
    // not on every frame.
    if (noteFor_ > 0 && (noteFor_ -= dt) <= 0 && note_) note_->SetText(help_);
}

void BindingsPage::Describe(TypeBuilder<BindingsPage>& t) {
    t.Method("DefaultKeys", &BindingsPage::DefaultKeys).Method("Cancel", &BindingsPage::Cancel);
}
