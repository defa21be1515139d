#pragma once
#include <string>
#include <string_view>

#include "platform/scene/Reflect.h"

namespace engine {
class Text;
}

// The objective's instruction line as a subtitle. With the longer-instructions option (a player
// option) every line stays on screen at least twice the time a reader needs for it, so a quick
// kill neither replaces it nor clears it before the player could read it: what comes meanwhile
// waits, and the newest line shows once the time is up. Without the option a line changes at
// once. Added by Write to the label's object; the time is real time, so a frozen result screen
// still clears the last line.
class InstructionLine : public engine::Component {
    TRIFORM_COMPONENT(InstructionLine, engine::Component)
public:
    // What a reader needs for a line: a second, and a fifteenth of one for each character.
    static constexpr double kReadBase = 1.0;
    static constexpr double kReadPerCharacter = 1.0 / 15.0;
    static constexpr double kLongerFactor = 2.0;

    static void SetLonger(bool on);
    static bool Longer();
    // How long `line` is held with the option on.
    static double HoldSeconds(std::string_view line);

    // Puts `line` on `label` now, or once the line it shows has been up long enough.
    static void Write(engine::Text& label, std::string line);

    bool waiting() const { return waiting_; }

    void Update() override;

    static void Describe(engine::TypeBuilder<InstructionLine>& t);

private:
    void Show(engine::Text& label, std::string line);

    std::string next_;
    bool waiting_ = false;
    double shownFor_ = 0; // real seconds the current line has been up
    double hold_ = 0;     // how long it must stay
};
