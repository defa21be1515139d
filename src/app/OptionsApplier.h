#pragma once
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
    explicit OptionsApplier(engine::World& world);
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
    int listener_ = 0;
    bool focused_ = true;
};

} // namespace app
