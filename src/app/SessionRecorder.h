#pragma once
// Records what a person (or the demo) does as an input timeline that `--input` replays: every
// button, key and axis the device and demo sources set, the mouse and the fingers, on the frame
// they took effect, with the frame times and the window size, so that a windowed session replays
// headless to the same state. docs/interfaces.md describes the format.
//
// Everything is kept in memory from the run's first frame, because a replay starts the game from
// the start; Open streams it into a file and goes on writing each frame's steps there. After
// every frame's write the file is a whole timeline, so a run that is killed keeps what it had.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/VirtualInput.h"

namespace app {

class SessionRecorder final : public engine::InputObserver {
public:
    // The sources recorded: the devices and the demo; the UI's own presses follow from the
    // recorded pointers, and a timeline being played is not a person.
    static std::uint32_t RecordedSources();

    SessionRecorder(engine::VirtualInput& input, unsigned seed, std::string scene);
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Starts writing into `file` (made atomically, then appended to). False with a reason.
    bool Open(const std::filesystem::path& file, std::string* why);
    // Ends the file with an "end" step at `frame` (the frames stepped so far) and closes it.
    void Close(long long frame);
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& file() const { return file_; }
    // Past the size a timeline may have, recording stops (one [warning]).
    bool Full() const { return full_; }

    // Around each World::Step: its number and the step it takes, then the write.
    void BeginFrame(long long frame, float dt);
    void EndFrame();

    void OnInputChanged(Channel channel, engine::NameId name) override;
    void OnPoll() override;

private:
    struct Digital {
        bool written = false; // what the recording says now
        bool live = false;    // what the recorded sources hold now
        bool rose = false;    // went from free to held since the last poll
        bool dirty = false;
    };
    struct Point {
        std::int64_t id = 0;
        engine::Vec2 position{0.0f};
        bool down = false;
        bool used = false;
    };

    Digital& DigitalOf(Channel channel, engine::NameId name);
    void WriteDigital(Channel channel, engine::NameId name, Digital& d);
    void WritePointer(const engine::PointerState& now, bool touch, std::int64_t id, Point& written);
    void BeginStep();
    void Append(std::string_view text) { pending_.append(text); }
    void AppendNumber(double value);
    void AppendName(engine::NameId name);
    void Flush();

    engine::VirtualInput& input_;
    std::string all_;     // every step so far, each ending ",\n" but the last
    std::string pending_; // this frame's steps
    std::size_t steps_ = 0;
    long long frame_ = 0;
    float dt_;
    engine::Vec2 screen_{-1.0f};
    std::vector<Digital> buttons_, keys_;
    std::vector<float> axes_;
    std::vector<char> axisDirty_;
    struct Dirty {
        Channel channel;
        engine::NameId name;
    };
    std::vector<Dirty> dirty_;
    Point mouse_;
    std::vector<Point> touches_;
    std::vector<std::string> names_; // JSON-quoted, by NameId
    std::string head_;
    int fd_ = -1;
    long long tail_ = 0; // where the closing "]}" starts in the file
    std::filesystem::path file_;
    bool full_ = false;
};

} // namespace app
