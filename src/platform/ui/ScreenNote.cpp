/*
 * Holds one process-wide note and its steady-clock deadline: Show replaces both, and Current
 * checks the deadline on each read, so no update call is needed.
 */
#include "platform/ui/ScreenNote.h"

#include <chrono>

namespace engine::ScreenNote {
namespace {

using Clock = std::chrono::steady_clock;

struct Note {
    std::string text;
    Clock::time_point until{};
};

Note& Shown() {
    static Note note;
    return note;
}

} // namespace

void Show(std::string text, double seconds) {
    Shown().text = std::move(text);
    Shown().until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string_view Current() {
    const Note& n = Shown();
    // The view points into the stored string, so it must not be kept across a later Show or Clear.
    return Clock::now() < n.until ? std::string_view(n.text) : std::string_view();
}

void Clear() { Shown() = Note{}; }

} // namespace engine::ScreenNote
