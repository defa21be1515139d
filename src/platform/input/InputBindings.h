#pragma once
// Which device inputs feed which virtual buttons and axes. Read from assets/input/bindings.json
// (format in docs/input.md); device-neutral, so the file and its checks need no SDL.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Message.h"

namespace engine {

// Gamepad layout by position (the bottom face button is A, as on most pads).
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton : std::uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    LeftTrigger, RightTrigger, // held past half travel
    Count
};
enum class MouseAxis : std::uint8_t { X, Y, Count };
enum class MouseButton : std::uint8_t { Left, Middle, Right, Count };

std::string_view NameOf(GamepadAxis axis);
std::string_view NameOf(GamepadButton button);
std::string_view NameOf(MouseAxis axis);
std::string_view NameOf(MouseButton button);

struct AxisBinding {
    NameId name = 0;
    std::vector<NameId> negativeKeys; // key names; with positiveKeys: -1, 0 (none or both), +1
    std::vector<NameId> positiveKeys;
    std::optional<GamepadAxis> gamepadAxis;
    std::optional<MouseAxis> mouseAxis; // motion this frame times mouseSensitivity
    bool operator==(const AxisBinding&) const = default;
};

struct ButtonBinding {
    NameId name = 0;
    std::vector<NameId> keys;
    std::vector<GamepadButton> gamepadButtons;
    std::vector<MouseButton> mouseButtons;
    bool operator==(const ButtonBinding&) const = default;
};

struct InputBindings {
    static constexpr std::size_t kMaxFileBytes = 64 << 10;

    float deadZone = 0.2f;          // radial, of the stick's travel; 0..0.9
    float mouseSensitivity = 0.05f; // axis units per pixel of motion in a frame
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    bool operator==(const InputBindings&) const = default;

    // A third-person action game's layout: Horizontal, Vertical, Mouse X, Mouse Y, Jump,
    // FireBullets (gamepad only).
    static InputBindings Defaults();
    // nullopt with "entry: reason" in `error` for text that is not a valid bindings file (or is
    // larger than kMaxFileBytes).
    static std::optional<InputBindings> Parse(std::string_view text, std::string* error);
    // The file, or the defaults after one [error] naming `shownName` and the faulty entry.
    static InputBindings Load(const std::filesystem::path& file, std::string_view shownName);
    // assets/input/bindings.json.
    static InputBindings LoadAsset();
};

} // namespace engine
