#pragma once
#include <array>
#include <string>

#include "platform/input/PlayerBindings.h"
#include "platform/scene/Reflect.h"

union SDL_Event;

namespace engine {
class Button;
class Image;
class SdlInput;
class Text;
} // namespace engine

// The settings screen's key list: a row per action (engine::RebindableActions) under "Rows",
// named by the action, with its "Caption", its "Key" and "Pad" cells (buttons with a "Label").
// Clicking a cell waits for the next key (or pad button) on the devices themselves (SdlInput's
// events, before the player's bindings turn them into the game's keys) and shows "Capture" over
// the page: Escape or its "Box/Cancel" button cancels. While it waits it takes every key, and the panel's
// BACK and DEFAULTS take none, so the key chosen clicks nothing and Escape closes nothing; it
// stays until the key chosen is let go. A key another action had is swapped onto that action,
// whose row flashes; "Note" says what happened. "DefaultKeys" puts the keys back.
class BindingsPage : public engine::Component {
    TRIFORM_COMPONENT(BindingsPage, engine::Component)
public:
    static constexpr float kFlashSeconds = 1.5f; // real time: the game is paused behind the panel

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Waits for a key (`pad` false) or pad button for the action at `action`.
    void Listen(int action, bool pad);
    void Cancel();
    bool listening() const { return listening_ >= 0; }
    bool capturing() const; // the overlay is up: listening, or the chosen key still held
    void DefaultKeys();
    // What the device layer reports, by name (the physical key's, docs/input.md).
    void OnKey(std::string_view key);
    void OnPad(engine::GamepadButton pad);

    static void Describe(engine::TypeBuilder<BindingsPage>& t);

private:
    struct Row {
        engine::Text* caption = nullptr;
        std::array<engine::Button*, 2> cell{};
        std::array<engine::Image*, 2> image{};
        std::array<engine::Text*, 2> text{};
        float flash = 0; // seconds of flash left
    };
    void Show(const engine::PlayerBindings& bindings);
    void Take(const engine::PlayerBindings& next, int swapped, const std::string& done);
    void Finish(); // the capture ends: the overlay goes once the chosen input is let go
    void CloseOverlay();
    void SetPanelButtons(bool usable);
    void OnEvent(const SDL_Event& e);
    engine::SdlInput* Devices() const;

    std::array<Row, engine::kRebindableActionCount> rows_{};
    engine::SceneObject* capture_ = nullptr;
    engine::Text* captureText_ = nullptr;
    engine::Text* note_ = nullptr;
    engine::Button* back_ = nullptr;
    engine::Button* defaults_ = nullptr;
    std::string help_; // the note's own text
    float noteFor_ = 0; // seconds the note says what happened
    int listening_ = -1; // action
    bool listeningPad_ = false;
    int heldScancode_ = -1; // the chosen key, still down: the overlay stays
    int heldPadButton_ = -1; // SDL's button, or 100 + SDL's trigger axis
    int listener_ = 0; // engine::Options
    int eventListener_ = 0; // SdlInput
};
