#pragma once
// Runs the game: the process set-up behind the command line (RunGame), and the per-frame
// driving that tests use on their own world (GameSession).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/ScenarioRunner.h"
#include "app/Timeline.h"
#include "platform/input/VirtualInput.h"
#include "platform/services/Json.h"

namespace engine {
class Scene;
class World;
} // namespace engine

namespace app {

class SessionRecorder;
class Trace;

inline constexpr float kFrameTime = 1.0f / 60.0f;

// One run in a world: owns the input system and the timeline player, and writes the trace.
// Frame numbers are frames stepped since the session began: the timeline's frame F runs right
// before the (F+1)-th World::Step, and a scene activated during a step counts from the next one.
class GameSession {
public:
    struct Options {
        std::optional<Timeline> timeline;
        Trace* trace = nullptr;   // not owned; may be null
        long long dumpEvery = 0;  // trace dumps every N frames; 0: none
        std::vector<std::string> watch;
    };

    GameSession(engine::World& world, Options options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Loads and activates the first scene now (build-list name or scene file).
    bool Start(std::string_view scene);
    // Due timeline steps, then one World::Step(dt), then the periodic dump. A timeline's "time"
    // steps set dt; after its "end" step no frame is stepped (ended()).
    void Frame(float dt = kFrameTime);
    bool ended() const;
    // Records every frame from now on (not owned; null: none).
    void SetRecorder(SessionRecorder* recorder) { recorder_ = recorder; }

    long long frame() const;
    engine::VirtualInput& input() { return input_; }
    const ScenarioRunner* scenario() const { return scenario_.get(); }
    engine::Json Dump() const;

private:
    void OnSceneActivated(const engine::Scene& scene);

    engine::World& world_;
    Options options_;
    engine::VirtualInput input_;
    std::unique_ptr<ScenarioRunner> scenario_;
    long long baseFrame_;
    int listenerId_ = 0;
    SessionRecorder* recorder_ = nullptr;
};

// The whole process run for a parsed command line; returns the exit code.
int RunGame(const CommandLine& options);

} // namespace app
