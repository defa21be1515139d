#pragma once
// The devices: SDL2's keyboard (by scancode: physical position), mouse, touch and game
// controllers, fed into the current VirtualInput through the bindings. This is the one place
// SDL events are drained (SDL_PollEvent, in BeginFrame); other code that needs them (the window,
// the UI) listens through AddEventListener.
//
// Works without a window: it initialises only SDL's events and game controllers. If SDL cannot
// start, one [warning] and the game runs on without devices.
//
// Its phase comes before the VirtualInput it feeds, so the events of a frame settle in that
// frame's VirtualInput::BeginFrame, not the next one's.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/InputBindings.h"
#include "platform/input/PlayerBindings.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/World.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class SdlInput : public WorldSystem {
public:
    // Reads assets/input/bindings.json (the built-in bindings if it is missing or bad).
    explicit SdlInput(World& world);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    bool Available() const { return available_; }
    const InputBindings& bindings() const { return bindings_; }

    // Called for every event drained, after the input layer took it, in the order added.
    // Listeners may add or remove listeners; those take effect from the next event.
    int AddEventListener(std::function<void(const SDL_Event&)> listener);
    void RemoveEventListener(int id);

    std::size_t GamepadCount() const { return pads_.size(); }

    // The player's look speeds (settings), process-wide: mouse motion times `mouse` on top of
    // mouseSensitivity, and the sticks times `stick` on the look axes (those bound to mouse motion).
    static void SetLookScales(float mouse, float stick);
    static float MouseLookScale();
    static float StickLookScale();

    // The player's keys and pad buttons (settings), process-wide: a physical key or button the
    // player chose reads as the default one the game knows, so the virtual input, and a
    // recording of it, stays the shipped layout's. Every SdlInput takes a change in its next
    // BeginFrame, before that frame's events; inputs held across it are let go and taken anew.
    static void SetPlayerBindings(const PlayerBindings& bindings);

    // The key name of an SDL scancode, and back; kNoKey / -1 where there is none.
    static constexpr NameId kNoKey = ~NameId(0);
    static NameId KeyOfScancode(int scancode);
    static int ScancodeOfKey(NameId key);
    // The pad button of an SDL_GameControllerButton (none for those not bindable).
    static std::optional<GamepadButton> GamepadButtonOf(int sdlButton);

    // Drains SDL's queue, then sets this frame's mouse motion axes.
    SystemPhase phase() const override { return SystemPhase::Devices; }
    void BeginFrame() override;

private:
    struct Pad {
        std::int32_t instance = -1;
        _SDL_GameController* controller = nullptr;
        std::array<float, std::size_t(GamepadAxis::Count)> raw{};  // -1..1, y up; triggers 0..1
        std::array<float, std::size_t(GamepadAxis::Count)> axes{}; // after the dead zone
        std::array<bool, std::size_t(GamepadButton::Count)> buttons{};
    };
    struct Listener {
        int id; // 0 once removed
        std::function<void(const SDL_Event&)> fn;
    };

    void HandleEvent(const SDL_Event& event);
    void Dispatch(const SDL_Event& event);
    Pad* FindPad(std::int32_t instance);
    void OpenPad(int deviceIndex);
    void ClosePad(std::int32_t instance);
    void OnKey(int scancode, bool down);
    void OnMouseButton(int sdlButton, bool down);
    void OnPadAxis(Pad& pad, int sdlAxis, std::int16_t value);
    void OnPadButton(Pad& pad, int sdlButton, bool down);
    void ApplyDeadZone(Pad& pad);
    // Recomputes each source's contribution from the device state now held.
    bool KeyHeld(NameId key) const; // by any physical key that reads as it
    void TakeRemap(); // the player's bindings as set now
    std::array<bool, std::size_t(GamepadButton::Count)> GameButtons(const Pad& pad) const;
    float GameAxis(const Pad& pad, GamepadAxis axis) const;
    void UpdateKeyboard(VirtualInput& in);
    void UpdateMouseButtons(VirtualInput& in);
    void UpdateGamepads(VirtualInput& in);

    InputSourceId keyboard_;
    InputSourceId mouse_;
    InputSourceId gamepad_;
    bool available_ = false;
    InputBindings bindings_;
    std::array<bool, 512> keyHeld_{}; // by SDL scancode
    std::array<NameId, 512> gameKey_{}; // by SDL scancode: the key it reads as (kNoKey: none)
    std::vector<std::uint8_t> gameKeyHeld_; // by key NameId: physical keys holding it
    // By physical pad button: the button it reads as (Count: none).
    std::array<GamepadButton, std::size_t(GamepadButton::Count)> gamePad_{};
    unsigned remapVersion_ = ~0u;
    std::array<bool, std::size_t(MouseButton::Count)> mouseHeld_{};
    Vec2 mouseMotion_{0.0f}; // pixels this frame, y down
    std::vector<Pad> pads_;
    std::vector<Listener> listeners_;
    std::vector<Listener> addedListeners_; // added while dispatching
    int nextListenerId_ = 1;
    bool dispatching_ = false;
};

} // namespace engine
