#include "level/InstructionLine.h"

#include <utility>

#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/Text.h"

namespace {
bool longer = false;

// Characters as a reader counts them: UTF-8 continuation bytes are part of the one before.
std::size_t Characters(std::string_view line) {
    std::size_t n = 0;
    for (const char c : line)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
} // namespace

void InstructionLine::SetLonger(bool on) { longer = on; }

bool InstructionLine::Longer() { return longer; }

double InstructionLine::HoldSeconds(std::string_view line) {
    if (line.empty()) return 0; // nothing to read
    return kLongerFactor * (kReadBase + kReadPerCharacter * static_cast<double>(Characters(line)));
}

void InstructionLine::Write(engine::Text& label, std::string line) {
    auto* self = label.gameObject().GetComponent<InstructionLine>();
    if (!self) self = label.gameObject().AddComponent<InstructionLine>();
    if (longer && self->shownFor_ < self->hold_) {
        self->next_ = std::move(line); // only the newest waits: an older one is out of date
        self->waiting_ = true;
        return;
    }
    self->Show(label, std::move(line));
}

void InstructionLine::Show(engine::Text& label, std::string line) {
    waiting_ = false;
    next_.clear();
    shownFor_ = 0;
    hold_ = HoldSeconds(line);
    label.SetText(std::move(line));
}

void InstructionLine::Update() {
    shownFor_ += engine::Time::UnscaledDeltaTime();
    if (!waiting_ || (longer && shownFor_ < hold_)) return; // the option going off lets it through at once
    if (auto* label = gameObject().GetComponent<engine::Text>()) Show(*label, std::move(next_));
}

void InstructionLine::Describe(engine::TypeBuilder<InstructionLine>&) {}
