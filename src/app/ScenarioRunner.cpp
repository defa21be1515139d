/*
 * Plays a parsed timeline against a live world, one frame at a time. BeforeFrame first ends the
 * inputs whose frames ran out, then runs due steps in list order; a step that is not due yet holds
 * back those listed after it. Buttons, axes and keys go to VirtualInput under one source id, and
 * timed_ remembers which of them end on their own. Steps that name a scene count frames from the
 * last activation, so the caller has to forward activations. A step without a usable target logs a
 * warning and the run goes on.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>

#include "platform/input/VirtualInput.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Display.h"

namespace app {

using engine::Log::Info;
using engine::Log::Warning;

namespace {
// The timeline is a source of its own: a device letting go of a button does not end a scripted
// hold, and the timeline's release does not end a player's.
engine::InputSourceId TimelineSource() {
    // Registered at the first use and then kept, so a release carries the same id as the press it
    // ends.
    static const engine::InputSourceId id = engine::VirtualInput::RegisterSource("timeline");
    return id;
}
} // namespace

engine::SceneObject* FindObjectByPath(engine::World& world, std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    // An empty path, or one made only of slashes, names no root.
    if (path.empty()) return nullptr;
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    // "Root/Child/Name" splits into "Root" and "Child/Name". Without a slash, or with nothing
    // after it, rest stays empty and the root itself is meant.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // The active scene is searched first, so its object wins over a kept one at the same path.
    // When a root has the right name but lacks the child, the search goes on to the next root of
    // that name.
    for (engine::Scene* scene : {&world.activeScene(), &world.persistentScene()})
        for (engine::SceneObject* root : scene->rootObjects()) {
            if (root->IsDestroyed() || root->name() != rootName) continue;
            engine::Transform* t = rest.empty() ? &root->transform() : root->transform().Find(rest);
            if (t) return &t->gameObject();
        }
    return nullptr;
}

ScenarioRunner::ScenarioRunner(engine::World& world, engine::VirtualInput& input, Timeline timeline, long long frame)
    : world_(world), input_(input), timeline_(std::move(timeline)), activeScene_(world.activeScene().name()),
      activatedAt_(frame) {}

// Loading the same scene again also lands here and restarts its frame count.
void ScenarioRunner::OnSceneActivated(const engine::Scene& scene, long long frame) {
    activeScene_ = scene.name();
    activatedAt_ = frame;
}

bool ScenarioRunner::Due(const TimelineStep& step, long long frame) const {
    // The test is "at or after", not "exactly at": a step held back by an earlier one still runs,
    // only later.
    if (step.scene.empty()) return frame >= step.frame;
    // With the scene activated at frame 200, a step for it with frame 10 is due from frame 210.
    // While another scene is active it waits, however many frames pass.
    return activeScene_ == step.scene && frame - activatedAt_ >= step.frame;
}

void ScenarioRunner::BeforeFrame(long long frame) {
    // Ended inputs go first, so a step at the same frame can press the same button anew.
    std::erase_if(timed_, [&](const Timed& t) {
        // An input pressed at frame 10 for 5 frames has until 15: it is down for frames 10 to 14
        // and let go before frame 15.
        if (t.until > frame) return false;
        Release(t);
        return true;
    });
    // Due is asked anew for each step, because the step before it may have changed the active
    // scene. An "end" step stops the loop even when more steps are due at this frame.
    while (!ended_ && next_ < timeline_.steps.size() && Due(timeline_.steps[next_], frame)) {
        // Advance first: a called operation may load a scene, which lands in OnSceneActivated.
        const TimelineStep& step = timeline_.steps[next_++];
        Run(step, frame);
    }
}

void ScenarioRunner::Run(const TimelineStep& step, long long frame) {
    Info("timeline: frame " + std::to_string(frame) + ": steps[" + std::to_string(step.index) + "] " +
         std::string(ActionName(step.action)) + " " + step.target);
    switch (step.action) {
    case StepAction::Click: Click(step); break;
    case StepAction::Call: Call(step); break;
    case StepAction::Hold: step.release ? LetGo(Channel::Button, step) : Press(Channel::Button, step, frame); break;
    case StepAction::Axis: Press(Channel::Axis, step, frame); break;
    case StepAction::Key: step.release ? LetGo(Channel::Key, step) : Press(Channel::Key, step, frame); break;
    case StepAction::Pointer: Point(step); break;
    // Only stored here; the caller reads it through frameTime() and steps the world with it.
    case StepAction::Time: frameTime_ = step.value; break;
    case StepAction::Screen:
        engine::Display::SetWindowSize(static_cast<float>(step.width), static_cast<float>(step.height));
        break;
    case StepAction::End: ended_ = true; break;
    }
}

void ScenarioRunner::Point(const TimelineStep& step) {
    const engine::Vec2 at{step.x, step.y};
    if (!step.touch) {
        // The position goes in before the button, so a press is made with the mouse already at its
        // new place.
        input_.SetMousePosition(at);
        input_.SetMouseButton(step.down);
    } else if (!input_.SetTouch(step.touchId, at, step.down)) {
        Warning("timeline steps[" + std::to_string(step.index) + "]: pointer touch " + std::to_string(step.touchId) +
                ": " + std::to_string(engine::kMaxTouches) + " other fingers are down; this one is not tracked");
    }
}

// Clicks the Button component directly, without a pointer. The checks run from the object inward,
// so the warning names the first thing that stands in the way.
void ScenarioRunner::Click(const TimelineStep& step) {
    const std::string at = "timeline steps[" + std::to_string(step.index) + "]: click " + step.target + ": ";
    engine::SceneObject* o = FindObjectByPath(world_, step.target);
    if (!o) return Warning(at + "no such object in the active scene or the kept objects");
    if (!o->activeInHierarchy()) return Warning(at + "the object is inactive");
    auto* button = o->GetComponent<engine::Button>();
    if (!button) return Warning(at + "the object has no Button");
    if (!button->enabled()) return Warning(at + "the Button is disabled");
    if (!button->interactable) return Warning(at + "the Button is not interactable");
    if (!button->Click()) Warning(at + "the Button takes no clicks now (a CanvasGroup above it blocks them)");
}

void ScenarioRunner::Call(const TimelineStep& step) {
    const std::string at = "timeline steps[" + std::to_string(step.index) + "]: call " + step.target + ": ";
    const engine::TypeInfo* type = engine::TypeRegistry::Find(step.type);
    if (!type) return Warning(at + "no component type " + step.type);
    const engine::MethodInfo* method = type->FindMethod(step.operation);
    if (!method) return Warning(at + step.type + " has no operation " + step.operation);
    engine::Component* target = nullptr;
    // Takes the first usable component in the order the world lists them; further ones of that
    // type are not called.
    for (engine::Component* c : world_.FindObjectsOfType(*type))
        if (c->isActiveAndEnabled()) {
            target = c;
            break;
        }
    if (!target) return Warning(at + "no active and enabled " + step.type + " in the loaded objects");
    method->call(*target, step.arg.View());
}

// Sets the input at once, then books its end if it has one. There is one entry at most for a
// channel and name, so the end of an earlier press cannot cut a newer one short.
void ScenarioRunner::Press(Channel channel, const TimelineStep& step, long long frame) {
    const engine::NameId name = engine::InternName(step.target);
    switch (channel) {
    case Channel::Button: input_.SetButton(TimelineSource(), name, true); break;
    case Channel::Axis: input_.SetAxis(TimelineSource(), name, step.value); break;
    case Channel::Key: input_.SetKey(TimelineSource(), name, true); break;
    }
    // A later step on the same input replaces the earlier one, end frame included.
    std::erase_if(timed_, [&](const Timed& t) { return t.channel == channel && t.name == name; });
    // An open-ended input gets no entry and stays until a later step on the same channel and name.
    // Otherwise, 30 frames from frame 100 book the end at frame 130.
    if (step.frames != kUntilReplaced) timed_.push_back({channel, name, frame + step.frames});
}

// Drops the booked end along with the input, so BeforeFrame does not release it a second time.
void ScenarioRunner::LetGo(Channel channel, const TimelineStep& step) {
    const engine::NameId name = engine::InternName(step.target);
    std::erase_if(timed_, [&](const Timed& t) { return t.channel == channel && t.name == name; });
    // Release does not read until, so 0 is only a filler.
    Release({channel, name, 0});
}

void ScenarioRunner::Release(const Timed& t) {
    switch (t.channel) {
    case Channel::Button: input_.SetButton(TimelineSource(), t.name, false); break;
    // An axis has no "up" state; ending it means going back to the middle.
    case Channel::Axis: input_.SetAxis(TimelineSource(), t.name, 0.0f); break;
    case Channel::Key: input_.SetKey(TimelineSource(), t.name, false); break;
    }
}

} // namespace app
