#pragma once
// The input the game reads: named virtual buttons, axes in -1..1, keys by name, and the pointers
// (mouse and touches) for the UI. Several sources feed it at once (keyboard, gamepads, the mouse,
// on-screen controls, the scripted timeline, a bot); each sets its own contribution:
//   - a button or key is held while any source holds it; it reads as pressed when the first
//     source takes it, and stays held when one of two sources lets go;
//   - an axis reads the contribution of largest magnitude; on a tie the one changed last wins.
// What was pressed this frame is settled once per world frame in BeginFrame, so every reader in
// a frame agrees.
//
// Names are interned: hot paths keep a NameId (`static const NameId kJump = InternName("Jump");`)
// and look it up by index.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Message.h"
#include "platform/scene/World.h"

namespace engine {

// Ids are process-wide: the same name gives the same id on every VirtualInput.
enum class InputSourceId : std::uint8_t {};
inline constexpr InputSourceId kDefaultInputSource{0}; // "default": the calls without a source
inline constexpr std::size_t kMaxInputSources = 32;

// In window pixels. Settled at the frame boundary: every field holds still for a whole frame.
struct PointerState {
    Vec2 position{0.0f};
    bool down = false;
    bool pressedThisFrame = false;  // went down since the frame before (also when up again already)
    bool releasedThisFrame = false; // went up since the frame before
};

struct TouchState : PointerState {
    std::int64_t id = 0; // the device's finger id; a finger keeps it from down to up
};
inline constexpr std::size_t kMaxTouches = 10;

// Told what a chosen set of sources changes, and when a frame's input is about to settle (the
// session recorder). Calls come after the change took effect.
class InputObserver {
public:
    enum class Channel : std::uint8_t { Button, Key, Axis };
    virtual ~InputObserver() = default;
    virtual void OnInputChanged(Channel channel, NameId name) = 0;
    // At the start of BeginFrame: everything set since the last poll is still pending.
    virtual void OnPoll() = 0;
};

class VirtualInput : public WorldSystem {
public:
    // The newest live instance is current (like World); when it goes, the newest remaining one is.
    VirtualInput();
    ~VirtualInput() override;
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;
    static VirtualInput* Current();

    // Registering a name again gives its id again. Registration is for start-up, not per frame.
    // Past kMaxInputSources names: an [error] and the default source.
    static InputSourceId RegisterSource(std::string_view name);
    static std::string_view SourceName(InputSourceId source);

    // Sources.
    void SetButton(InputSourceId source, NameId name, bool held);
    void SetButton(InputSourceId source, std::string_view name, bool held) { SetButton(source, InternName(name), held); }
    void SetAxis(InputSourceId source, NameId name, float value); // clamped to -1..1; NaN reads as 0
    void SetAxis(InputSourceId source, std::string_view name, float value) { SetAxis(source, InternName(name), value); }
    // False (and no change) for a name that is not a known key.
    bool SetKey(InputSourceId source, NameId name, bool held);
    bool SetKey(InputSourceId source, std::string_view name, bool held) { return SetKey(source, InternName(name), held); }
    // Every button, key and axis of one source released and centred (its device went away).
    void ReleaseSource(InputSourceId source);

    // The same on the default source.
    void SetButton(NameId name, bool held) { SetButton(kDefaultInputSource, name, held); }
    void SetButton(std::string_view name, bool held) { SetButton(InternName(name), held); }
    void SetAxis(NameId name, float value) { SetAxis(kDefaultInputSource, name, value); }
    void SetAxis(std::string_view name, float value) { SetAxis(InternName(name), value); }
    bool SetKey(NameId name, bool held) { return SetKey(kDefaultInputSource, name, held); }
    bool SetKey(std::string_view name, bool held) { return SetKey(InternName(name), held); }
    // Everything of every source released and centred, pointers up (focus lost, scene reset).
    void ReleaseAll();

    // Pointers, in window pixels. One mouse (its primary button); touches by the device's id.
    void SetMousePosition(Vec2 position);
    void SetMouseButton(bool down);
    // False when kMaxTouches other fingers are down already: that finger is not tracked.
    bool SetTouch(std::int64_t id, Vec2 position, bool down);

    // Readers.
    bool GetButton(NameId name) const { return Held(buttons_, name); }
    bool GetButton(std::string_view name) const { return GetButton(InternName(name)); }
    bool GetButtonDown(NameId name) const { return Down(buttons_, name); }
    bool GetButtonDown(std::string_view name) const { return GetButtonDown(InternName(name)); }
    float GetAxis(NameId name) const;
    float GetAxis(std::string_view name) const { return GetAxis(InternName(name)); }
    bool GetKey(NameId name) const { return Held(keys_, name); }
    bool GetKey(std::string_view name) const { return GetKey(InternName(name)); }
    bool GetKeyDown(NameId name) const { return Down(keys_, name); }
    bool GetKeyDown(std::string_view name) const { return GetKeyDown(InternName(name)); }
    const PointerState& Mouse() const { return mouse_; }
    // Fingers down, and fingers lifted since the frame before (for that one frame), in the order
    // they touched.
    std::span<const TouchState> Touches() const { return {touches_.data(), touchCount_}; }

    // One observer at a time (null: none); `sources` is a mask of source bits (SourceBit).
    void SetObserver(InputObserver* observer, std::uint32_t sources);
    static std::uint32_t SourceBit(InputSourceId source) { return 1u << static_cast<unsigned>(source); }
    // What the sources in the mask alone make of an input, by the same rules as the readers.
    bool HeldBy(InputObserver::Channel channel, NameId name, std::uint32_t sources) const;
    float AxisBy(NameId name, std::uint32_t sources) const;
    // The pointers as set since the last poll, before BeginFrame settles them (the observer's
    // OnPoll). Touches: the fingers tracked now, in slot order; returns how many were written.
    PointerState PendingMouse() const;
    std::size_t PendingTouches(std::span<TouchState> out) const;

    // Key names by physical position (see docs/input.md): "Escape", "Return", "Space", "Tab",
    // "Backspace", arrows "Up"/"Down"/"Left"/"Right", "A".."Z", "0".."9", "F1".."F12", and a few
    // more. Case matters.
    static bool IsKeyName(std::string_view name);
    static bool IsKeyName(NameId name);
    static const std::vector<std::string>& KeyNames();

    // Poll: a press seen since the last frame boundary reads as down for exactly this frame.
    SystemPhase phase() const override { return SystemPhase::Input; }
    void BeginFrame() override;

private:
    struct Digital {
        std::uint32_t heldBy = 0;      // one bit per source
        bool pressedSincePoll = false; // a press shorter than a frame still counts once
        bool down = false;
    };
    struct Analog {
        float value = 0;               // the winning contribution
        std::uint32_t setBy = 0;       // sources with a non-zero contribution
        std::array<float, kMaxInputSources> contribution{};
        std::array<std::uint64_t, kMaxInputSources> changedAt{};
    };
    struct LivePointer {
        std::int64_t id = 0;
        Vec2 position{0.0f};
        bool tracked = false; // touch slots only
        bool down = false;
        bool pressedSincePoll = false;
        bool releasedSincePoll = false;
    };
    void Set(std::vector<Digital>& states, InputSourceId source, NameId name, bool held);
    void Notify(InputSourceId source, InputObserver::Channel channel, NameId name) {
        if (observer_ && (observed_ & (1u << static_cast<unsigned>(source))))
            observer_->OnInputChanged(channel, name);
    }
    static bool Held(const std::vector<Digital>& s, NameId n) { return n < s.size() && s[n].heldBy != 0; }
    static bool Down(const std::vector<Digital>& s, NameId n) { return n < s.size() && s[n].down; }
    static void SetPointer(LivePointer& p, bool down);
    static PointerState Settle(LivePointer& p);

    std::vector<Digital> buttons_; // by NameId
    std::vector<Digital> keys_;    // by NameId
    std::vector<std::uint16_t> axisSlot_; // by NameId, into axes_; kNoSlot when never set
    std::vector<Analog> axes_;
    std::uint64_t changes_ = 0;

    InputObserver* observer_ = nullptr;
    std::uint32_t observed_ = 0;

    LivePointer liveMouse_;
    PointerState mouse_;
    std::array<LivePointer, kMaxTouches> liveTouches_{};
    std::array<TouchState, kMaxTouches> touches_{};
    std::size_t touchCount_ = 0;
};

// Shorthands for game code: the current VirtualInput, or nothing held when none is installed.
namespace Input {
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
float GetAxis(std::string_view name);
bool GetKey(std::string_view name);
bool GetKeyDown(std::string_view name);
} // namespace Input

// The pointers of the current VirtualInput; up and empty when none is installed.
namespace Pointer {
const PointerState& Mouse();
std::span<const TouchState> Touches();
} // namespace Pointer

} // namespace engine
