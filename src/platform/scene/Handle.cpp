/*
 * Gives an Object a slot in one shared table and takes it back on release, so a handle's index and
 * generation can be checked against the slot's present occupant.
 */
#include "platform/scene/Handle.h"

namespace engine {
namespace {

using handles::Slot;

// Slot 0 is never handed out, so a zeroed handle is null.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> freeSlots;
    return freeSlots;
}

} // namespace

Object::Object() {
    auto& slots = Slots();
    auto& freeSlots = FreeSlots();
    if (!freeSlots.empty()) {
        handleIndex_ = freeSlots.back();
        freeSlots.pop_back();
    } else {
        handleIndex_ = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
        handles::table = {slots.data(), static_cast<std::uint32_t>(slots.size())};
    }
    slots[handleIndex_].object = this;
    handleGeneration_ = slots[handleIndex_].generation;
}

Object::~Object() { ReleaseHandle(); }

void Object::ReleaseHandle() {
    // The destructor calls this again after an early release; a second push would hand one slot to
    // two objects.
    if (released_) return;
    released_ = true;
    Slot& s = Slots()[handleIndex_];
    s.object = nullptr;
    // A handle taken at generation 1 no longer matches once this reads 2, even after the slot is
    // reused.
    ++s.generation;
    FreeSlots().push_back(handleIndex_);
}

} // namespace engine
