/*
 * Merges what several sources set into one state per name and publishes it to readers. Setters
 * change held bits and axis values at once, while presses and pointer changes collect until
 * BeginFrame moves them into the per-frame fields and clears them. Buttons and keys sit in tables
 * indexed by NameId, axes behind a slot table, and each of these inputs keeps a bit mask of its
 * sources, so one source can let go without disturbing another. An observer hears changes from its
 * chosen sources as they happen.
 */
#include "platform/input/VirtualInput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/services/Log.h"

namespace engine {
namespace {

// Marks a name that has no axis, so real slot numbers have to stay below 65535.
constexpr std::uint16_t kNoSlot = std::numeric_limits<std::uint16_t>::max();

// Kept in construction order, so the back is the newest.
std::vector<VirtualInput*>& LiveInputs() {
    static std::vector<VirtualInput*> live;
    return live;
}

// The index is the id, so "default" must stay first to match kDefaultInputSource.
std::vector<std::string>& SourceNames() {
    static std::vector<std::string> names = {"default"};
    return names;
}

std::uint32_t Bit(InputSourceId source) { return 1u << static_cast<unsigned>(source); }

// Key names as the input layer spells them; keyboard backends map their own codes onto these.
std::vector<std::string> MakeKeyNames() {
    std::vector<std::string> names = {
        "Escape", "Return", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
        "PageDown", "Up", "Down", "Left", "Right", "LeftShift", "RightShift", "LeftControl",
        "RightControl", "LeftAlt", "RightAlt",
    };
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
    return names;
}

// Indexed by NameId; names interned after it was built lie beyond its end and are no keys.
const std::vector<bool>& KeyTable() {
    static const std::vector<bool> table = [] {
        std::vector<bool> t;
        for (const std::string& name : VirtualInput::KeyNames()) {
            const NameId id = InternName(name);
            // Ids need not arrive in rising order, so the table grows only for an id past its end;
            // gaps stay false.
            if (id >= t.size()) t.resize(id + 1, false);
            t[id] = true;
        }
        return t;
    }();
    return table;
}

} // namespace

VirtualInput::VirtualInput() { LiveInputs().push_back(this); }

VirtualInput::~VirtualInput() { std::erase(LiveInputs(), this); }

VirtualInput* VirtualInput::Current() { return LiveInputs().empty() ? nullptr : LiveInputs().back(); }

InputSourceId VirtualInput::RegisterSource(std::string_view name) {
    auto& names = SourceNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return InputSourceId(i);
    if (names.size() >= kMaxInputSources) {
        Log::Error("input: no room for source '" + std::string(name) + "' (" + std::to_string(kMaxInputSources) +
                   " at most); it feeds the default source");
        return kDefaultInputSource;
    }
    names.emplace_back(name);
    return InputSourceId(names.size() - 1);
}

std::string_view VirtualInput::SourceName(InputSourceId source) {
    const auto& names = SourceNames();
    const auto i = static_cast<std::size_t>(source);
    // The view points into the stored string, so it should not be kept across a registration that
    // adds a name. An unknown id gives an empty view.
    return i < names.size() ? std::string_view(names[i]) : std::string_view();
}

void VirtualInput::Set(std::vector<Digital>& states, InputSourceId source, NameId name, bool held) {
    if (static_cast<std::size_t>(source) >= kMaxInputSources) return;
    if (name >= states.size()) {
        if (!held) return; // never seen reads as released already
        states.resize(name + 1);
    }
    Digital& s = states[name];
    // Only the step from nobody to somebody counts as a press, so this is tested before the bit is
    // set. With source 0 holding, heldBy goes from 1 to 3 when source 1 joins, with no new press,
    // then to 2 when source 0 lets go, still held.
    if (held && s.heldBy == 0) s.pressedSincePoll = true;
    const std::uint32_t before = s.heldBy;
    if (held) s.heldBy |= Bit(source);
    else s.heldBy &= ~Bit(source);
    // A repeated call with the same state leaves the mask as it was and is not reported.
    if (s.heldBy != before)
        Notify(source, &states == &keys_ ? InputObserver::Channel::Key : InputObserver::Channel::Button, name);
}

void VirtualInput::SetButton(InputSourceId source, NameId name, bool held) { Set(buttons_, source, name, held); }

bool VirtualInput::SetKey(InputSourceId source, NameId name, bool held) {
    if (!IsKeyName(name)) return false;
    Set(keys_, source, name, held);
    return true;
}

void VirtualInput::SetObserver(InputObserver* observer, std::uint32_t sources) {
    observer_ = observer;
    observed_ = observer ? sources : 0;
}

bool VirtualInput::HeldBy(InputObserver::Channel channel, NameId name, std::uint32_t sources) const {
    const auto& states = channel == InputObserver::Channel::Key ? keys_ : buttons_;
    return name < states.size() && (states[name].heldBy & sources) != 0;
}

// The cached value may come from a source outside the mask, so the winner is picked again among
// the chosen sources alone.
float VirtualInput::AxisBy(NameId name, std::uint32_t sources) const {
    if (name >= axisSlot_.size() || axisSlot_[name] == kNoSlot) return 0.0f;
    const Analog& a = axes_[axisSlot_[name]];
    float best = 0.0f;
    std::uint64_t bestAt = 0;
    // Clearing the lowest set bit each time visits only sources with a non-zero value: 0b1010
    // gives 1, then 3.
    for (std::uint32_t bits = a.setBy & sources; bits; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const float v = a.contribution[i];
        if (std::fabs(v) > std::fabs(best) || (std::fabs(v) == std::fabs(best) && a.changedAt[i] > bestAt)) {
            best = v;
            bestAt = a.changedAt[i];
        }
    }
    return best;
}

// Unlike Settle, this leaves the pressed and released flags set, so BeginFrame still finds them.
PointerState VirtualInput::PendingMouse() const {
    return {liveMouse_.position, liveMouse_.down, liveMouse_.pressedSincePoll, liveMouse_.releasedSincePoll};
}

std::size_t VirtualInput::PendingTouches(std::span<TouchState> out) const {
    std::size_t n = 0;
    for (const LivePointer& t : liveTouches_) {
        if (!t.tracked || n >= out.size()) continue;
        TouchState& s = out[n++];
        static_cast<PointerState&>(s) = {t.position, t.down, t.pressedSincePoll, t.releasedSincePoll};
        s.id = t.id;
    }
    return n;
}

void VirtualInput::SetAxis(InputSourceId source, NameId name, float value) {
    const auto s = static_cast<std::size_t>(source);
    if (s >= kMaxInputSources) return;
    // NaN is replaced first: clamp would let it through, and since it never equals itself the
    // no-change test below would always fail.
    value = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
    if (name >= axisSlot_.size()) {
        if (value == 0.0f) return; // never set reads as centred already
        axisSlot_.resize(name + 1, kNoSlot);
    }
    if (axisSlot_[name] == kNoSlot) {
        if (value == 0.0f) return;
        axisSlot_[name] = static_cast<std::uint16_t>(axes_.size());
        axes_.emplace_back();
    }
    Analog& a = axes_[axisSlot_[name]];
    if (a.contribution[s] == value) return; // no change: it does not become the newest
    a.contribution[s] = value;
    a.changedAt[s] = ++changes_;
    if (value != 0.0f) a.setBy |= Bit(source);
    else a.setBy &= ~Bit(source);

    // The change may have lowered the winner, so all contributions are weighed afresh. With source
    // 0 at 0.5 and source 1 at -0.8 the value is -0.8; when source 1 returns to 0 it falls back to
    // 0.5.
    float best = 0.0f;
    std::uint64_t bestAt = 0;
    for (std::uint32_t bits = a.setBy; bits; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const float v = a.contribution[i];
        const float m = std::fabs(v);
        const float bm = std::fabs(best);
        if (m > bm || (m == bm && a.changedAt[i] > bestAt)) {
            best = v;
            bestAt = a.changedAt[i];
        }
    }
    a.value = best;
    Notify(source, InputObserver::Channel::Axis, name);
}

float VirtualInput::GetAxis(NameId name) const {
    if (name >= axisSlot_.size() || axisSlot_[name] == kNoSlot) return 0.0f;
    return axes_[axisSlot_[name]].value;
}

// Leaves pressedSincePoll alone, so a press made just before the release still reads as down in
// the next frame.
void VirtualInput::ReleaseSource(InputSourceId source) {
    const std::uint32_t bit = Bit(source);
    for (auto* states : {&buttons_, &keys_})
        for (NameId name = 0; name < states->size(); ++name) {
            Digital& s = (*states)[name];
            if (!(s.heldBy & bit)) continue;
            s.heldBy &= ~bit;
            Notify(source, states == &keys_ ? InputObserver::Channel::Key : InputObserver::Channel::Button, name);
        }
    // Going through SetAxis lets the other sources' values win again and tells the observer.
    for (std::size_t name = 0; name < axisSlot_.size(); ++name)
        if (axisSlot_[name] != kNoSlot && (axes_[axisSlot_[name]].setBy & bit))
            SetAxis(source, static_cast<NameId>(name), 0.0f);
}

void VirtualInput::ReleaseAll() {
    const bool watched = observer_ != nullptr;
    for (auto* states : {&buttons_, &keys_})
        for (NameId name = 0; name < states->size(); ++name) {
            Digital& s = (*states)[name];
            // Read before the mask is cleared, or the observer would never hear of the release.
            const bool seen = (s.heldBy & observed_) != 0;
            s.heldBy = 0;
            if (watched && seen)
                observer_->OnInputChanged(states == &keys_ ? InputObserver::Channel::Key : InputObserver::Channel::Button, name);
        }
    for (NameId name = 0; name < axisSlot_.size(); ++name) {
        if (axisSlot_[name] == kNoSlot) continue;
        Analog& a = axes_[axisSlot_[name]];
        const bool seen = (a.setBy & observed_) != 0;
        a = Analog{};
        if (watched && seen) observer_->OnInputChanged(InputObserver::Channel::Axis, name);
    }
    // Pointers lift through SetPointer so that the release is still reported; touches keep their
    // slots until BeginFrame.
    SetPointer(liveMouse_, false);
    for (LivePointer& t : liveTouches_)
        if (t.tracked) SetPointer(t, false);
}

void VirtualInput::SetPointer(LivePointer& p, bool down) {
    // Both flags can be set at once: a tap that goes down and up between two polls ends with down
    // false and both changes recorded.
    if (down && !p.down) p.pressedSincePoll = true;
    if (!down && p.down) p.releasedSincePoll = true;
    p.down = down;
}

void VirtualInput::SetMousePosition(Vec2 position) { liveMouse_.position = position; }

void VirtualInput::SetMouseButton(bool down) { SetPointer(liveMouse_, down); }

bool VirtualInput::SetTouch(std::int64_t id, Vec2 position, bool down) {
    LivePointer* slot = nullptr;
    for (LivePointer& t : liveTouches_)
        if (t.tracked && t.id == id) {
            slot = &t;
            break;
        }
    if (!slot) {
        if (!down) return true; // a finger never seen (or not tracked) lifts: nothing to do
        // BeginFrame packs tracked fingers to the front and slots are freed only there, so the
        // first free one follows all the others and slot order stays touch order. A lifted finger
        // counts against the limit until then.
        for (LivePointer& t : liveTouches_)
            if (!t.tracked) {
                slot = &t;
                break;
            }
        if (!slot) return false;
        *slot = LivePointer{};
        slot->id = id;
        slot->tracked = true;
    }
    slot->position = position;
    SetPointer(*slot, down);
    return true;
}

PointerState VirtualInput::Settle(LivePointer& p) {
    PointerState s{p.position, p.down, p.pressedSincePoll, p.releasedSincePoll};
    p.pressedSincePoll = false;
    p.releasedSincePoll = false;
    return s;
}

bool VirtualInput::IsKeyName(NameId name) {
    const auto& table = KeyTable();
    return name < table.size() && table[name];
}

bool VirtualInput::IsKeyName(std::string_view name) { return IsKeyName(InternName(name)); }

const std::vector<std::string>& VirtualInput::KeyNames() {
    static const std::vector<std::string> names = MakeKeyNames();
    return names;
}

void VirtualInput::BeginFrame() {
    // Comes first, while the changes are still pending; after the steps below the observer would
    // find them cleared.
    if (observer_) observer_->OnPoll();
    for (auto* states : {&buttons_, &keys_})
        for (Digital& s : *states) {
            // Carries the press, not the hold: a button held throughout three frames reads as down
            // in the first only.
            s.down = s.pressedSincePoll;
            s.pressedSincePoll = false;
        }

    mouse_ = Settle(liveMouse_);
    // A lifted finger is reported for one frame, then its slot goes; the rest keep their order.
    touchCount_ = 0;
    // Never runs ahead of the slot being read, so packing in place overwrites no unread finger.
    // With fingers A, B, C and B lifted, three touches are reported and the slots become A, C,
    // empty.
    std::size_t kept = 0;
    for (LivePointer& t : liveTouches_) {
        if (!t.tracked) continue;
        TouchState& out = touches_[touchCount_++];
        static_cast<PointerState&>(out) = Settle(t);
        out.id = t.id;
        if (t.down) liveTouches_[kept++] = t;
    }
    // Also clears the old copy of a finger that moved forward, which would otherwise be tracked
    // twice.
    for (std::size_t i = kept; i < liveTouches_.size(); ++i) liveTouches_[i] = LivePointer{};
}

namespace Input {
bool GetButton(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetButton(name);
}
bool GetButtonDown(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetButtonDown(name);
}
float GetAxis(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in ? in->GetAxis(name) : 0.0f;
}
bool GetKey(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetKey(name);
}
bool GetKeyDown(std::string_view name) {
    const VirtualInput* in = VirtualInput::Current();
    return in && in->GetKeyDown(name);
}
} // namespace Input

namespace Pointer {
const PointerState& Mouse() {
    // Static because a reference to it is returned and has to outlive the call.
    static const PointerState kUp;
    const VirtualInput* in = VirtualInput::Current();
    return in ? in->Mouse() : kUp;
}
std::span<const TouchState> Touches() {
    const VirtualInput* in = VirtualInput::Current();
    return in ? in->Touches() : std::span<const TouchState>();
}
} // namespace Pointer

} // namespace engine
