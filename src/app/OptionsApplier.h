#pragma once
#include <functional>

#include "platform/services/Options.h"

namespace engine {
class World;
}

namespace app {

// Puts the player's options into the game and keeps them there: at once when made, and again
// on every change (the settings screen writes them through engine::Options). In a window it also
// hears focus: losing it mutes (option) and pauses a level as its pause button does, showing
// the pause panel (option).
class OptionsApplier {
public:
    // `setFullscreen` (the window's, none headless) is called when the fullscreen option changes,
    // and at once when it differs from the window: F11 may toggle the window in between.
    explicit OptionsApplier(engine::World& world, std::function<void(bool)> setFullscreen = {});
    ~OptionsApplier();
    OptionsApplier(const OptionsApplier&) = delete;
    OptionsApplier& operator=(const OptionsApplier&) = delete;

    // The window's focus; the runner calls this from SDL's window events.
    void SetFocused(bool focused);
    bool focused() const { return focused_; }

    // Everything an option drives, from `options` (also what the listener calls).
    static void Apply(const engine::PlayerOptions& options, bool focused);

private:
    void PauseLevel();

    engine::World& world_;
    std::function<void(bool)> setFullscreen_;
    int fullscreen_ = -1; // the option last seen; -1 before the first
    int listener_ = 0;
    bool focused_ = true;
};

} // namespace app
