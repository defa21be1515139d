/*
 * Drains SDL's event queue once per frame and turns it into named axes, buttons, keys and touches
 * on the current VirtualInput. Each event updates stored device state first; the Update methods
 * then recompute a whole source from that state, so a lost device or a changed binding lets go by
 * itself. Physical keys and pad buttons pass through gameKey_ and gamePad_ before any binding sees
 * them. The player's remap is shared by the process and versioned, and an instance copies it at
 * construction or at the start of a frame. Listeners get each event after the input state has
 * taken it.
 */
#include "platform/input/SdlInput.h"

#include "platform/input/Cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/services/Application.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
constexpr float kTriggerHeld = 0.5f; // a trigger read as a button is held past half travel

// The player's bindings as SdlInput applies them; every instance compares the version.
struct Remaps {
    // Both sides are interned names, not scancodes, so one entry covers each scancode that carries
    // the physical name.
    std::vector<std::pair<NameId, NameId>> keys; // physical key -> the key it reads as (kNoKey: none)
    std::vector<PlayerBindings::PadRemap> pads;
    // Goes up with each real change. An instance's remapVersion_ starts at ~0u, so it differs from
    // the 0 here until TakeRemap has run once.
    unsigned version = 0;
};
// Built on first use, so bindings can be set before any SdlInput exists; the constructor picks
// them up through TakeRemap.
Remaps& PlayerRemaps() {
    static Remaps remaps;
    return remaps;
}

float gMouseLookScale = 1;
float gStickLookScale = 1;

std::size_t Index(GamepadAxis a) { return static_cast<std::size_t>(a); }
std::size_t Index(GamepadButton b) { return static_cast<std::size_t>(b); }

// Physical positions (US layout names), so WASD stays a square on any keyboard layout.
struct ScancodeName {
    SDL_Scancode code;
    const char* name;
};
constexpr ScancodeName kNamedScancodes[] = {
    {SDL_SCANCODE_ESCAPE, "Escape"}, {SDL_SCANCODE_RETURN, "Return"}, {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_INSERT, "Insert"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PageUp"}, {SDL_SCANCODE_PAGEDOWN, "PageDown"}, {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"}, {SDL_SCANCODE_LEFT, "Left"}, {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_LSHIFT, "LeftShift"}, {SDL_SCANCODE_RSHIFT, "RightShift"}, {SDL_SCANCODE_LCTRL, "LeftControl"},
    {SDL_SCANCODE_RCTRL, "RightControl"}, {SDL_SCANCODE_LALT, "LeftAlt"}, {SDL_SCANCODE_RALT, "RightAlt"},
};

// Further keys that read as a named one: Android's back key is the game's Escape.
constexpr ScancodeName kAliasScancodes[] = {{SDL_SCANCODE_AC_BACK, "Escape"}};

// Two-way lookup between scancodes and interned key names. The two directions need not mirror each
// other: several scancodes may share a name, but a name leads back to one scancode.
struct KeyTables {
    std::array<NameId, SDL_NUM_SCANCODES> byScancode;
    std::vector<int> byName; // NameId -> scancode, -1 for none
};

// Builds the tables once and hands out the same constant object after that. TakeRemap sizes
// gameKeyHeld_ from byName, so the tables must not grow later.
const KeyTables& Keys() {
    static const KeyTables tables = [] {
        KeyTables t;
        t.byScancode.fill(SdlInput::kNoKey);
        auto add = [&](int code, std::string_view name) {
            const NameId id = InternName(name);
            t.byScancode[code] = id;
            // Name ids are used directly as indexes, and ids that belong to no key may lie between
            // those of keys. The gaps are filled with -1, which TakeRemap and ScancodeOfKey read
            // as "not a key".
            if (id >= t.byName.size()) t.byName.resize(id + 1, -1);
            t.byName[id] = code;
        };
        for (const ScancodeName& k : kNamedScancodes) add(k.code, k.name);
        // Relies on SDL numbering the letters consecutively: 'C' is SDL_SCANCODE_A + 2. The F1 to
        // F12 loop below leans on the same kind of run.
        for (char c = 'A'; c <= 'Z'; ++c) add(SDL_SCANCODE_A + (c - 'A'), std::string(1, c));
        // SDL orders the digit row 1..9, then 0.
        for (char c = '1'; c <= '9'; ++c) add(SDL_SCANCODE_1 + (c - '1'), std::string(1, c));
        add(SDL_SCANCODE_0, "0");
        for (int f = 1; f <= 12; ++f) add(SDL_SCANCODE_F1 + (f - 1), "F" + std::to_string(f));
        // The name keeps its own key as its physical position (ScancodeOfKey).
        for (const ScancodeName& k : kAliasScancodes) t.byScancode[k.code] = InternName(k.name);
        return t;
    }();
    return tables;
}

// The triggers have no case here because SDL reports them as axes; OnPadAxis derives their button
// state from travel.
std::optional<GamepadButton> PadButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    default: return std::nullopt; // paddles, touchpad, misc: not bindable yet
    }
}

std::optional<GamepadAxis> PadAxis(int sdlAxis) {
    switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
    default: return std::nullopt;
    }
}

std::optional<MouseButton> MouseButtonOf(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    default: return std::nullopt;
    }
}

// Touch comes in 0..1 of the window; without a window (or before it has a size) it stays so.
Vec2 TouchPixels(const SDL_TouchFingerEvent& f) {
    int w = 0, h = 0;
    // Looking up a window needs SDL's video subsystem, which this class does not start itself.
    // With a 1280 x 720 window a touch at 0.5, 0.5 becomes 640, 360.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        if (SDL_Window* window = SDL_GetWindowFromID(f.windowID)) SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) w = h = 1;
    return {f.x * static_cast<float>(w), f.y * static_cast<float>(h)};
}

} // namespace

NameId SdlInput::KeyOfScancode(int scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? Keys().byScancode[scancode] : kNoKey;
}

std::optional<GamepadButton> SdlInput::GamepadButtonOf(int sdlButton) { return PadButton(sdlButton); }

// The bounds check also covers kNoKey: as the largest NameId it falls past the end of the table
// and yields -1. For "Escape" the answer is the Escape key, not its alias.
int SdlInput::ScancodeOfKey(NameId key) {
    const auto& byName = Keys().byName;
    return key < byName.size() ? byName[key] : -1;
}

SdlInput::SdlInput(World& /*world*/)
    : keyboard_(VirtualInput::RegisterSource("keyboard")), mouse_(VirtualInput::RegisterSource("mouse")),
      gamepad_(VirtualInput::RegisterSource("gamepad")), bindings_(InputBindings::LoadAsset()) {
    // The header writes the array size as a plain 512 because it does not include SDL. OnKey
    // checks scancodes against SDL_NUM_SCANCODES only, so a smaller array would be written past
    // its end.
    static_assert(std::tuple_size_v<decltype(keyHeld_)> >= SDL_NUM_SCANCODES);
    Keys(); // build the tables now, not on the first key press
    // The game handles SIGINT / SIGTERM itself (the run ends like a quit, the dump is written).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The signal hint has to be set before this call, since SDL installs its handlers while
    // starting events. On failure available_ stays false, which makes BeginFrame return at once
    // and the destructor skip the SDL shutdown.
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        Log::Warning(std::string("input: SDL could not start (") + SDL_GetError() +
                     "); running without keyboard, mouse or gamepads");
        return;
    }
    available_ = true;
    TakeRemap();
    // Pads plugged in already arrive as SDL_CONTROLLERDEVICEADDED events on the first poll.
}

SdlInput::~SdlInput() {
    // The sources were registered even if SDL did not start, so they are released before the
    // available_ check. Otherwise a key held at this moment would stay held in a VirtualInput that
    // outlives this object.
    if (VirtualInput* in = VirtualInput::Current())
        for (InputSourceId s : {keyboard_, mouse_, gamepad_}) in->ReleaseSource(s);
    if (!available_) return;
    // Controllers are closed while their subsystem is still running. SDL counts subsystem starts,
    // so the quit below only gives back this object's own share.
    for (Pad& pad : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    SDL_QuitSubSystem(kSubsystems);
}

// During a dispatch the listener goes to a side list, because growing listeners_ could move the
// very function being called. Ids start at 1, which leaves 0 free as the mark for a removed
// listener.
int SdlInput::AddEventListener(std::function<void(const SDL_Event&)> listener) {
    const int id = nextListenerId_++;
    (dispatching_ ? addedListeners_ : listeners_).push_back({id, std::move(listener)});
    return id;
}

// During a dispatch the entry is only marked, as erasing would shift the list under the loop and
// could destroy the running function. Dispatch skips marked entries, so a listener removed by an
// earlier one no longer gets the current event. An unknown id changes nothing.
void SdlInput::RemoveEventListener(int id) {
    for (auto* list : {&listeners_, &addedListeners_})
        for (Listener& l : *list)
            if (l.id == id) l.id = 0; // erased after the dispatch running now, if any
    if (!dispatching_) std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
}

// Only stores the remap; instances apply it in their next BeginFrame. An empty game name becomes
// kNoKey, so that physical key is silent.
void SdlInput::SetPlayerBindings(const PlayerBindings& bindings) {
    Remaps next;
    for (const PlayerBindings::KeyRemap& k : bindings.KeyRemaps())
        next.keys.emplace_back(InternName(k.physical), k.game.empty() ? kNoKey : InternName(k.game));
    next.pads = bindings.PadRemaps();
    Remaps& now = PlayerRemaps();
    const bool samePads = std::equal(next.pads.begin(), next.pads.end(), now.pads.begin(), now.pads.end(),
                                     [](const auto& a, const auto& b) { return a.physical == b.physical && a.game == b.game; });
    // Leaving the version alone when nothing differs spares every instance a rebuild of its tables
    // and held state.
    if (next.keys == now.keys && samePads) return;
    next.version = now.version + 1;
    now = std::move(next);
}

// Rebuilds the physical-to-game tables from scratch, then recounts held inputs under the new
// layout. The recount is needed because OnKey later subtracts a release from whichever name the
// key has now; a press counted under the old name would leave the counts wrong.
void SdlInput::TakeRemap() {
    const Remaps& remaps = PlayerRemaps();
    remapVersion_ = remaps.version;
    // Starts with every key as itself. The loop below matches entries against this physical name
    // rather than gameKey_, so entries cannot chain: with J to K and K to J, the J key ends as K
    // and is not turned back to J.
    for (std::size_t code = 0; code < gameKey_.size(); ++code) gameKey_[code] = KeyOfScancode(static_cast<int>(code));
    for (const auto& [physical, game] : remaps.keys)
        for (std::size_t code = 0; code < gameKey_.size(); ++code)
            if (KeyOfScancode(static_cast<int>(code)) == physical) gameKey_[code] = game; // its alias too
    for (std::size_t b = 0; b < gamePad_.size(); ++b) gamePad_[b] = GamepadButton(b);
    // Count stands for "reads as nothing" and is no valid index, so GameButtons tests for it
    // before using the entry.
    for (const PlayerBindings::PadRemap& r : remaps.pads) gamePad_[Index(r.physical)] = r.game.value_or(GamepadButton::Count);
    gameKeyHeld_.assign(Keys().byName.size(), 0);
    for (std::size_t code = 0; code < gameKey_.size(); ++code)
        if (keyHeld_[code] && gameKey_[code] != kNoKey) ++gameKeyHeld_[gameKey_[code]];
    VirtualInput* in = VirtualInput::Current();
    if (!in) return;
    // Sends every known key name, held or not, so names that lost their physical key are released
    // and newly gained ones are pressed. Ids without a scancode belong to other names and are
    // skipped.
    for (std::size_t id = 0; id < Keys().byName.size(); ++id)
        if (Keys().byName[id] >= 0) in->SetKey(keyboard_, static_cast<NameId>(id), KeyHeld(static_cast<NameId>(id)));
    UpdateKeyboard(*in);
    UpdateGamepads(*in);
}

void SdlInput::BeginFrame() {
    if (!available_) return;
    // Must come before polling, so that the frame's events are read with the new layout
    // throughout.
    if (remapVersion_ != PlayerRemaps().version) TakeRemap();
    // Motion is summed over all events of one frame and starts again from zero, so a still mouse
    // gives 0 instead of repeating its last movement.
    mouseMotion_ = Vec2(0.0f);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleEvent(event);
        Dispatch(event);
    }
    VirtualInput* in = VirtualInput::Current();
    if (!in) return;
    const float s = bindings_.mouseSensitivity * gMouseLookScale;
    // Runs every frame, also for axes without a mouse binding, which get 0. With s at 0.1, moving
    // 5 pixels down gives -0.5 on a Y axis.
    for (const AxisBinding& a : bindings_.axes) {
        // Screen y grows downwards; the axis reads +1 for up, like the sticks.
        float v = 0.0f;
        if (a.mouseAxis) v = *a.mouseAxis == MouseAxis::X ? mouseMotion_.x * s : -mouseMotion_.y * s;
        in->SetAxis(mouse_, a.name, v);
    }
}

void SdlInput::SetLookScales(float mouse, float stick) {
    // Finiteness is tested first because clamp would pass NaN through. So 12 becomes 10 and -1
    // becomes 0, but infinity becomes 1, not 10.
    gMouseLookScale = std::isfinite(mouse) ? std::clamp(mouse, 0.0f, 10.0f) : 1.0f;
    gStickLookScale = std::isfinite(stick) ? std::clamp(stick, 0.0f, 10.0f) : 1.0f;
}

float SdlInput::MouseLookScale() { return gMouseLookScale; }
float SdlInput::StickLookScale() { return gStickLookScale; }

void SdlInput::Dispatch(const SDL_Event& event) {
    if (listeners_.empty() && addedListeners_.empty()) return;
    dispatching_ = true;
    // Indexed, with the id checked at each step, since a listener may mark itself or a later one
    // as removed. Erasing and merging wait until the loop is over; an added listener that was
    // removed again in the same dispatch is dropped.
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].id != 0) listeners_[i].fn(event);
    dispatching_ = false;
    std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
    for (Listener& l : addedListeners_)
        if (l.id != 0) listeners_.push_back(std::move(l));
    addedListeners_.clear();
}

void SdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: Application::Quit(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat sends further key-down events for a key already held; only real changes
        // count.
        if (!e.key.repeat) OnKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break; // touch is reported as touch only
        mouseMotion_ += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
        if (VirtualInput* in = VirtualInput::Current())
            in->SetMousePosition({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (VirtualInput* in = VirtualInput::Current())
            in->SetMousePosition({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        OnMouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (VirtualInput* in = VirtualInput::Current())
            in->SetTouch(e.tfinger.fingerId, TouchPixels(e.tfinger), e.type != SDL_FINGERUP);
        break;
    // SDL puts different numbers in the same field: a device index when a pad is added, an
    // instance id when it is removed. Only the instance id stays with the pad, so the other pad
    // events look it up by that.
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION:
        if (Pad* pad = FindPad(e.caxis.which)) OnPadAxis(*pad, e.caxis.axis, e.caxis.value);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Pad* pad = FindPad(e.cbutton.which)) OnPadButton(*pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    default: break;
    }
}

void SdlInput::OnKey(int scancode, bool down) {
    // Dropping events that change nothing keeps gameKeyHeld_ balanced: each counted press is
    // matched by one release, so the count cannot fall below zero.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES || keyHeld_[scancode] == down) return;
    // Recorded even if the key reads as nothing, so TakeRemap knows it is down when a later layout
    // gives it a meaning.
    keyHeld_[scancode] = down;
    const NameId key = gameKey_[static_cast<std::size_t>(scancode)];
    if (key != kNoKey) gameKeyHeld_[key] = static_cast<std::uint8_t>(gameKeyHeld_[key] + (down ? 1 : -1));
    VirtualInput* in = VirtualInput::Current();
    if (!in) return;
    // Letting go of one of two keys of a name (Escape and back) leaves the name held by the other.
    if (key != kNoKey) in->SetKey(keyboard_, key, KeyHeld(key));
    UpdateKeyboard(*in);
}

void SdlInput::OnMouseButton(int sdlButton, bool down) {
    const std::optional<MouseButton> b = MouseButtonOf(sdlButton);
    // The state changes even without a current VirtualInput, so a later update starts from the
    // true one.
    if (!b || mouseHeld_[static_cast<std::size_t>(*b)] == down) return;
    mouseHeld_[static_cast<std::size_t>(*b)] = down;
    VirtualInput* in = VirtualInput::Current();
    if (!in) return;
    // A locked pointer looks around: its left button reaches the bindings only, never the
    // on-screen control the hidden pointer happens to rest on.
    if (*b == MouseButton::Left) in->SetMouseButton(down && Cursor::lockState() != CursorLockMode::Locked);
    UpdateMouseButtons(*in);
}

// The pointer leads into pads_ and holds only until a pad is added or removed.
SdlInput::Pad* SdlInput::FindPad(std::int32_t instance) {
    for (Pad& p : pads_)
        if (p.instance == instance) return &p;
    return nullptr;
}

void SdlInput::OpenPad(int deviceIndex) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The instance check keeps a pad that is announced twice from being listed twice.
    if (instance < 0 || FindPad(instance)) return; // gone again, or open already
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::Warning(std::string("input: cannot open gamepad ") + std::to_string(deviceIndex) + ": " + SDL_GetError());
        return;
    }
    // The pad joins pads_ before its state is read, because OnPadAxis and OnPadButton end in
    // UpdateGamepads, which looks only at listed pads.
    Pad& pad = pads_.emplace_back();
    pad.instance = instance;
    pad.controller = controller;
    // SDL reports changes only: a stick or button held while plugging in counts from now.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        OnPadAxis(pad, a, SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a)));
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b))) OnPadButton(pad, b, true);
    const char* name = SDL_GameControllerName(controller);
    Log::Info(std::string("input: gamepad connected: ") + (name ? name : "unnamed"));
}

void SdlInput::ClosePad(std::int32_t instance) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == instance; });
    if (it == pads_.end()) return;
    if (it->controller) SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    Log::Info("input: gamepad disconnected");
    // Recomputed after the erase, so whatever this pad alone held is released while inputs held on
    // another pad stay.
    if (VirtualInput* in = VirtualInput::Current()) UpdateGamepads(*in);
}

// Stores the raw value, then derives the dead-zoned axes and the trigger buttons in that order, as
// the buttons are read from the finished axes. A trigger at 16384 gives about 0.50002 and counts
// as held; 16383 gives about 0.49998 and does not.
void SdlInput::OnPadAxis(Pad& pad, int sdlAxis, std::int16_t value) {
    const std::optional<GamepadAxis> axis = PadAxis(sdlAxis);
    if (!axis) return;
    // SDL's range is -32768..32767; its sticks read + for down, the game's for up.
    float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    if (*axis == GamepadAxis::LeftY || *axis == GamepadAxis::RightY) v = -v;
    if (*axis == GamepadAxis::LeftTrigger || *axis == GamepadAxis::RightTrigger) v = std::max(v, 0.0f);
    pad.raw[Index(*axis)] = v;
    ApplyDeadZone(pad);
    pad.buttons[Index(GamepadButton::LeftTrigger)] = pad.axes[Index(GamepadAxis::LeftTrigger)] > kTriggerHeld;
    pad.buttons[Index(GamepadButton::RightTrigger)] = pad.axes[Index(GamepadAxis::RightTrigger)] > kTriggerHeld;
    if (VirtualInput* in = VirtualInput::Current()) UpdateGamepads(*in);
}

void SdlInput::OnPadButton(Pad& pad, int sdlButton, bool down) {
    const std::optional<GamepadButton> b = PadButton(sdlButton);
    if (!b) return;
    pad.buttons[Index(*b)] = down;
    if (VirtualInput* in = VirtualInput::Current()) UpdateGamepads(*in);
}

// Works from raw, because SDL reports one axis at a time and the stick's length needs both. With a
// zone of 0.2, a push of (0.36, 0.48) has length 0.6, which rescales to 0.4 / 0.8 = 0.5, giving
// (0.3, 0.4). The cap at 1 matters for corners, where the raw length can exceed 1. Triggers pass
// through without a dead zone.
void SdlInput::ApplyDeadZone(Pad& pad) {
    // Radial, so a diagonal push is not cut to an axis; rescaled so just past the zone reads
    // near 0 and full travel reads 1.
    const float dz = bindings_.deadZone;
    auto stick = [&](GamepadAxis xa, GamepadAxis ya) {
        const Vec2 v{pad.raw[Index(xa)], pad.raw[Index(ya)]};
        const float m = glm::length(v);
        Vec2 out(0.0f);
        if (m > dz) out = v * (std::min((m - dz) / (1.0f - dz), 1.0f) / m);
        pad.axes[Index(xa)] = out.x;
        pad.axes[Index(ya)] = out.y;
    };
    stick(GamepadAxis::LeftX, GamepadAxis::LeftY);
    stick(GamepadAxis::RightX, GamepadAxis::RightY);
    pad.axes[Index(GamepadAxis::LeftTrigger)] = pad.raw[Index(GamepadAxis::LeftTrigger)];
    pad.axes[Index(GamepadAxis::RightTrigger)] = pad.raw[Index(GamepadAxis::RightTrigger)];
}

bool SdlInput::KeyHeld(NameId key) const { return key < gameKeyHeld_.size() && gameKeyHeld_[key] > 0; }

// Moves one pad's physical buttons to their game meaning. Results are only ever set to true, so if
// two physical buttons read as the same one, either holds it.
std::array<bool, std::size_t(GamepadButton::Count)> SdlInput::GameButtons(const Pad& pad) const {
    std::array<bool, std::size_t(GamepadButton::Count)> out{};
    for (std::size_t b = 0; b < out.size(); ++b)
        if (gamePad_[b] != GamepadButton::Count && pad.buttons[b]) out[Index(gamePad_[b])] = true;
    return out;
}

float SdlInput::GameAxis(const Pad& pad, GamepadAxis axis) const {
    // A trigger read as a pedal follows its button's binding: a trigger there gives its travel,
    // a button full or nothing.
    const bool left = axis == GamepadAxis::LeftTrigger;
    if (!left && axis != GamepadAxis::RightTrigger) return pad.axes[Index(axis)];
    const GamepadButton wanted = left ? GamepadButton::LeftTrigger : GamepadButton::RightTrigger;
    float v = 0.0f;
    // Searches physical buttons for those that read as the wanted trigger and keeps the largest
    // value. If the right shoulder reads as RightTrigger, pressing it gives 1; if the left trigger
    // does, 0.4 of travel gives 0.4, although its button is not yet held.
    for (std::size_t b = 0; b < gamePad_.size(); ++b) {
        if (gamePad_[b] != wanted) continue;
        if (GamepadButton(b) == GamepadButton::LeftTrigger) v = std::max(v, pad.axes[Index(GamepadAxis::LeftTrigger)]);
        else if (GamepadButton(b) == GamepadButton::RightTrigger) v = std::max(v, pad.axes[Index(GamepadAxis::RightTrigger)]);
        else if (pad.buttons[b]) v = 1.0f;
    }
    return v;
}

void SdlInput::UpdateKeyboard(VirtualInput& in) {
    auto anyHeld = [&](const std::vector<NameId>& keys) {
        for (NameId k : keys)
            if (KeyHeld(k)) return true;
        return false;
    };
    // Every binding, bound to keys or not: a binding changed to none lets go here.
    for (const AxisBinding& a : bindings_.axes) {
        // Both directions held cancel out.
        const float v = (anyHeld(a.positiveKeys) ? 1.0f : 0.0f) - (anyHeld(a.negativeKeys) ? 1.0f : 0.0f);
        in.SetAxis(keyboard_, a.name, v);
    }
    for (const ButtonBinding& b : bindings_.buttons) in.SetButton(keyboard_, b.name, anyHeld(b.keys));
}

// Takes no remap, since the player's bindings cover keys and pad buttons only; TakeRemap therefore
// leaves this source alone.
void SdlInput::UpdateMouseButtons(VirtualInput& in) {
    for (const ButtonBinding& b : bindings_.buttons) {
        bool held = false;
        for (MouseButton m : b.mouseButtons) held = held || mouseHeld_[static_cast<std::size_t>(m)];
        in.SetButton(mouse_, b.name, held);
    }
}

// Recomputes the whole gamepad source from all open pads. With no pad left every value comes out
// as 0 or released, which is what ClosePad relies on.
void SdlInput::UpdateGamepads(VirtualInput& in) {
    // Every pad button is also the virtual button "gamepad:<name>", whatever the bindings say, so
    // UI controls can bind to pad buttons directly ("gamepad:A").
    static const auto kPadButtonNames = [] {
        std::array<NameId, std::size_t(GamepadButton::Count)> ids{};
        for (std::size_t b = 0; b < ids.size(); ++b)
            ids[b] = InternName("gamepad:" + std::string(NameOf(GamepadButton(b))));
        return ids;
    }();
    std::array<bool, std::size_t(GamepadButton::Count)> held{};
    for (const Pad& p : pads_) {
        const auto game = GameButtons(p);
        for (std::size_t b = 0; b < held.size(); ++b) held[b] = held[b] || game[b];
    }
    for (std::size_t b = 0; b < kPadButtonNames.size(); ++b) in.SetButton(gamepad_, kPadButtonNames[b], held[b]);
    // Several pads: a button is held by any, an axis reads the pad pushed furthest.
    for (const AxisBinding& a : bindings_.axes) {
        float v = 0.0f;
        if (a.gamepadAxis)
            for (const Pad& p : pads_) {
                const float pv = GameAxis(p, *a.gamepadAxis);
                // Compares size without sign: 0.3 on one pad and -0.8 on another give -0.8. On a
                // tie the pad listed first wins.
                if (std::fabs(pv) > std::fabs(v)) v = pv;
            }
        // Applied after the strongest pad is chosen, and not clamped: full travel at a scale of 2
        // sends 2.
        if (a.mouseAxis) v *= gStickLookScale; // a look axis
        in.SetAxis(gamepad_, a.name, v);
    }
    for (const ButtonBinding& b : bindings_.buttons) {
        bool on = false;
        // Reads the merged, already remapped buttons, so a binding names the game's button and not
        // the one the player physically presses.
        for (GamepadButton g : b.gamepadButtons) on = on || held[Index(g)];
        in.SetButton(gamepad_, b.name, on);
    }
}

} // namespace engine
