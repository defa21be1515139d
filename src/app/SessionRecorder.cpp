/*
 * Turns live input into timeline text. As the observer of VirtualInput it only marks changed
 * buttons, keys and axes in OnInputChanged; OnPoll then compares them, the mouse and the fingers
 * with what was last written and adds steps to pending_. BeginFrame has to come before the poll,
 * since it sets the frame number the steps carry, and EndFrame moves pending_ into all_ and the
 * open file. The file's closing brackets start at tail_, and each write goes over them and puts
 * them back behind the new steps.
 */
#include "app/SessionRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "app/GameRunner.h"
#include "app/Timeline.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/ui/Display.h"

namespace app {
namespace {

// Ends the steps array and the outer object. It follows the last step directly, so that step must
// not leave a comma behind.
constexpr std::string_view kClosing = "\n]}\n";

// Dumping through Json adds the quotes and escapes what needs it, so a name with a quote or
// backslash cannot break the file.
std::string Quoted(std::string_view text) { return engine::Json(std::string(text)).dump(); }

} // namespace

std::uint32_t SessionRecorder::RecordedSources() {
    using engine::VirtualInput;
    // Built again for each change and poll, so it relies on RegisterSource giving one name the
    // same id each time.
    std::uint32_t mask = 0;
    for (const char* name : {"keyboard", "mouse", "gamepad", "demo"})
        mask |= VirtualInput::SourceBit(VirtualInput::RegisterSource(name));
    return mask;
}

// A replay is assumed to start with kFrameTime, so the first "time" step appears only when a frame
// differs from it. screen_ starts at -1, which makes the first BeginFrame write the window size.
SessionRecorder::SessionRecorder(engine::VirtualInput& input, unsigned seed, std::string scene)
    : input_(input), dt_(kFrameTime) {
    head_ = "{\"comment\": \"recorded by triform; play it with --input\",\n \"seed\": " + std::to_string(seed) +
            ",\n \"scene\": " + Quoted(scene) + ",\n \"steps\": [\n";
    pending_.reserve(4096);
    all_.reserve(1 << 16);
    dirty_.reserve(64);
    touches_.resize(engine::kMaxTouches);
    input_.SetObserver(this, RecordedSources());
}

// Detaches first, so the input keeps no pointer to a dead recorder. The file gets no "end" step
// here; it is still complete, because each write includes the closing.
SessionRecorder::~SessionRecorder() {
    input_.SetObserver(nullptr, 0);
    if (fd_ >= 0) ::close(fd_);
}

bool SessionRecorder::Open(const std::filesystem::path& file, std::string* why) {
    // A recording that is still open gets its "end" step at the last frame begun. If opening the
    // new file then fails, no file is open, but the steps go on collecting in memory.
    if (fd_ >= 0) Close(frame_);
    // Steps still in pending_ are left out on purpose: EndFrame writes them at tail_.
    std::string text = head_ + all_ + std::string(kClosing);
    if (!engine::WriteFileAtomic(file, text, why)) return false;
    // Opened after the atomic write, so the descriptor belongs to the finished file, and without
    // truncating, as its text must stay.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    // The closing is 4 bytes long, so after a text of 500 bytes the next write starts at 496.
    tail_ = static_cast<long long>(text.size() - kClosing.size());
    file_ = file;
    return true;
}

void SessionRecorder::Close(long long frame) {
    if (fd_ < 0) return;
    // The "end" step goes over the old closing and brings its own. It is not added to all_ or
    // steps_, so a later Open carries on from the real steps.
    std::string end = std::string(steps_ > 0 ? ",\n" : "") + "  {\"frame\": " + std::to_string(frame) + ", \"end\": true}";
    end += kClosing;
    if (::pwrite(fd_, end.data(), end.size(), tail_) != static_cast<ssize_t>(end.size()))
        engine::Log::Error("recording " + file_.string() + ": cannot write its end: " + std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
}

void SessionRecorder::BeginFrame(long long frame, float dt) {
    frame_ = frame;
    const engine::Vec2 screen = engine::Display::WindowSize();
    // Written only on a change. BeginStep leaves the step's object open, so each caller adds the
    // final brace itself.
    if (screen != screen_) {
        screen_ = screen;
        BeginStep();
        Append("\"screen\": [");
        Append(std::to_string(std::lround(screen.x)));
        Append(", ");
        Append(std::to_string(std::lround(screen.y)));
        Append("]}");
    }
    if (dt != dt_) {
        dt_ = dt;
        BeginStep();
        Append("\"time\": ");
        AppendNumber(dt);
        Append("}");
    }
}

void SessionRecorder::EndFrame() {
    if (pending_.empty()) return;
    // The spare 64 bytes cover what Close may still add: 32 bytes of fixed text, closing included,
    // plus the digits of the frame number.
    if (!full_ && all_.size() + pending_.size() + head_.size() + 64 > kMaxTimelineBytes) {
        full_ = true;
        engine::Log::Warning("recording: the session is longer than a timeline may be (" +
                             std::to_string(kMaxTimelineBytes) + " bytes); recording stops at frame " +
                             std::to_string(frame_));
    }
    if (!full_) {
        all_ += pending_;
        Flush();
    }
    // Cleared even when recording has stopped, or the steps of later frames would pile up.
    pending_.clear();
}

void SessionRecorder::Flush() {
    if (fd_ < 0) return;
    // One write: the frame's steps over the old closing, and the closing after them.
    pending_.append(kClosing);
    // With tail_ at 496 and 40 bytes of steps, 44 bytes go out at 496 and tail_ moves to 536,
    // where the new closing begins.
    const auto n = ::pwrite(fd_, pending_.data(), pending_.size(), tail_);
    pending_.resize(pending_.size() - kClosing.size());
    // A short write counts as a failure too. Only the file is given up: all_ already has the
    // steps, so another Open can write the whole session.
    if (n != static_cast<ssize_t>(pending_.size() + kClosing.size())) {
        engine::Log::Error("recording " + file_.string() + ": cannot write (" + std::strerror(errno) +
                           "); the recording stops here");
        ::close(fd_);
        fd_ = -1;
        return;
    }
    tail_ += static_cast<long long>(pending_.size());
}

void SessionRecorder::BeginStep() {
    // The comma goes before a step, not after it, so the text can be closed after any step. steps_
    // counts over the whole session, which joins a frame's first step to the frame before.
    if (steps_++ > 0) Append(",\n");
    Append("  {\"frame\": ");
    Append(std::to_string(frame_));
    Append(", ");
}

void SessionRecorder::AppendNumber(double value) {
    // Shortest text that reads back as the same float, so a replay gets the very same value.
    std::array<char, 32> buf{};
    // The cast matters: as a double, 0.1f would print as 0.10000000149011612, as a float it prints
    // as 0.1.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(value));
    pending_.append(buf.data(), r.ptr);
}

void SessionRecorder::AppendName(engine::NameId name) {
    if (name >= names_.size()) names_.resize(name + 1);
    // Quoted text has at least its two quote marks, so an empty entry means the name was not asked
    // for yet.
    if (names_[name].empty()) names_[name] = Quoted(engine::NameOf(name));
    Append(names_[name]);
}

// The reference holds only until a later call grows the same vector; use it before asking for
// another name.
SessionRecorder::Digital& SessionRecorder::DigitalOf(Channel channel, engine::NameId name) {
    auto& states = channel == Channel::Key ? keys_ : buttons_;
    if (name >= states.size()) states.resize(name + 1);
    return states[name];
}

void SessionRecorder::OnInputChanged(Channel channel, engine::NameId name) {
    if (channel == Channel::Axis) {
        if (name >= axisDirty_.size()) {
            axisDirty_.resize(name + 1, 0);
            axes_.resize(name + 1, 0.0f);
        }
        // Listed once however often it moves; OnPoll reads the final value, so several moves
        // between polls give one step at most.
        if (!axisDirty_[name]) dirty_.push_back({channel, name});
        axisDirty_[name] = 1;
        return;
    }
    Digital& d = DigitalOf(channel, name);
    const bool held = input_.HeldBy(channel, name, RecordedSources());
    // A press let go before the poll leaves rose true and live false, which is how WriteDigital
    // still learns of it. A second device pressing a key that is already held is no rise.
    if (held && !d.live) d.rose = true;
    d.live = held;
    if (!d.dirty) dirty_.push_back({channel, name});
    d.dirty = true;
}

void SessionRecorder::WriteDigital(Channel channel, engine::NameId name, Digital& d) {
    const char* action = channel == Channel::Key ? "\"key\": " : "\"hold\": ";
    auto write = [&](bool held) {
        BeginStep();
        Append(action);
        AppendName(name);
        // ParseTimeline turns "frames": 0 into "until replaced", so the hold lasts until the
        // release step written later.
        Append(held ? ", \"frames\": 0}" : ", \"release\": true}");
        d.written = held;
    };
    // A press the frame saw reads as a press in the replay too, even when it was let go again
    // (or was already held and taken anew) before the poll.
    if (d.rose) {
        // Held, let go and taken anew between polls gives a release and then a hold, since a
        // second hold alone would show no new press.
        if (d.written) write(false);
        write(true);
    }
    if (d.written != d.live) write(d.live);
    d.rose = false;
    d.dirty = false;
}

void SessionRecorder::WritePointer(const engine::PointerState& now, bool touch, std::int64_t id, Point& written) {
    auto write = [&](bool down) {
        BeginStep();
        Append(touch ? "\"pointer\": \"touch\", \"id\": " : "\"pointer\": \"mouse\"");
        if (touch) Append(std::to_string(id));
        Append(", \"x\": ");
        AppendNumber(now.position.x);
        Append(", \"y\": ");
        AppendNumber(now.position.y);
        Append(down ? ", \"down\": true}" : ", \"down\": false}");
        written.position = now.position;
        written.down = down;
    };
    // Replay the edges the frame saw (a tap quicker than a frame is a press and a release).
    bool needPress = now.pressedThisFrame, needRelease = now.releasedThisFrame;
    // Each pass flips the written state and ticks off that edge. A quick tap starts up with both
    // edges set: it writes down, then up, and ends. A finger or button lifted and pressed again
    // while recorded as down writes up, then down.
    while (needPress || needRelease || written.down != now.down) {
        const bool down = !written.down;
        write(down);
        (down ? needPress : needRelease) = false;
    }
    // A move without an edge still needs a step, which repeats the current button state.
    if (written.position != now.position) write(written.down);
}

void SessionRecorder::OnPoll() {
    const std::uint32_t sources = RecordedSources();
    for (const Dirty& e : dirty_) {
        if (e.channel == Channel::Axis) {
            axisDirty_[e.name] = 0;
            const float v = input_.AxisBy(e.name, sources);
            // A change that came back to the recorded value needs no step.
            if (v == axes_[e.name]) continue;
            axes_[e.name] = v;
            BeginStep();
            Append("\"axis\": ");
            AppendName(e.name);
            Append(", \"value\": ");
            AppendNumber(v);
            Append(", \"frames\": 0}");
            continue;
        }
        WriteDigital(e.channel, e.name, DigitalOf(e.channel, e.name));
    }
    dirty_.clear();

    // Pointers are compared at each poll instead of being marked, as OnInputChanged handles only
    // named inputs.
    WritePointer(input_.PendingMouse(), false, 0, mouse_);

    std::array<engine::TouchState, engine::kMaxTouches> fingers{};
    const std::size_t n = input_.PendingTouches(fingers);
    for (std::size_t i = 0; i < n; ++i) {
        const engine::TouchState& f = fingers[i];
        Point* slot = nullptr;
        for (Point& p : touches_)
            if (p.used && p.id == f.id) slot = &p;
        if (!slot)
            for (Point& p : touches_)
                if (!p.used) {
                    // A new finger starts as up at its present place, so WritePointer sees the
                    // difference and writes the press.
                    p = Point{f.id, f.position, false, true};
                    slot = &p;
                    break;
                }
        if (!slot) continue;
        WritePointer(f, true, f.id, *slot);
        // Freed only after the release is written; the same id may then return as a new finger.
        if (!f.down) slot->used = false;
    }
}

} // namespace app
