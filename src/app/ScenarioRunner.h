#pragma once
// Plays a timeline into a running world. The caller calls BeforeFrame() right before each
// World::Step and forwards scene activations; everything else follows from the steps.
#include <string>
#include <vector>

#include "app/Timeline.h"
#include "platform/scene/Message.h"

namespace engine {
class Scene;
class SceneObject;
class VirtualInput;
class World;
} // namespace engine

namespace app {

// The object at "Root/Child/Name" in the active scene or among the kept objects, active or not.
engine::SceneObject* FindObjectByPath(engine::World& world, std::string_view path);

class ScenarioRunner {
public:
    // The scene active now counts as activated at frame `frame`.
    ScenarioRunner(engine::World& world, engine::VirtualInput& input, Timeline timeline, long long frame = 0);

    void OnSceneActivated(const engine::Scene& scene, long long frame);
    // `frame`: frames stepped so far in this run. Ends inputs whose frames ran out, then runs
    // every step that is due, in list order.
    void BeforeFrame(long long frame);

    std::size_t StepsRun() const { return next_; }
    // The frame step the timeline asks for from now on ("time" steps); 0: the caller's own.
    float frameTime() const { return frameTime_; }
    // An "end" step ran: the run stops before this frame's step.
    bool ended() const { return ended_; }

private:
    enum class Channel { Button, Axis, Key };
    struct Timed {
        Channel channel;
        engine::NameId name;
        long long until; // released before this frame
    };

    bool Due(const TimelineStep& step, long long frame) const;
    void Run(const TimelineStep& step, long long frame);
    void Click(const TimelineStep& step);
    void Call(const TimelineStep& step);
    void Press(Channel channel, const TimelineStep& step, long long frame);
    void Release(const Timed& t);
    void LetGo(Channel channel, const TimelineStep& step);
    void Point(const TimelineStep& step);

    engine::World& world_;
    engine::VirtualInput& input_;
    Timeline timeline_;
    std::size_t next_ = 0;
    std::string activeScene_;
    long long activatedAt_ = 0;
    std::vector<Timed> timed_;
    float frameTime_ = 0;
    bool ended_ = false;
};

} // namespace app
