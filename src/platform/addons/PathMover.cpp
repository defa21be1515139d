/*
 * Walks an object along its waypoints by spending a travel budget of speed times dt on each tick.
 * Update and FixedUpdate both lead to Advance, but whether Start found a Rigidbody decides which
 * of the two gets through, so the two never both move it. Advance works on a local copy of the
 * pose, turns it through Face, and writes it back once after the last leg. The moving_ flag gates
 * all of this, and finished_, set when a one-way path runs out, keeps Resume from starting it
 * again.
 */
#include "platform/addons/PathMover.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

namespace engine {

namespace {
constexpr float kArrived = 1e-4f; // closer than this counts as standing on the waypoint
}

void PathMover::Describe(TypeBuilder<PathMover>& t) {
    t.Field("waypoints", &PathMover::waypoints)
        .Field("path", &PathMover::path)
        .Field("speed", &PathMover::speed)
        .Field("loop", &PathMover::loop)
        .Field("faceTravelDirection", &PathMover::faceTravelDirection)
        .Field("turnSpeed", &PathMover::turnSpeed)
        .Field("playOnStart", &PathMover::playOnStart)
        .Field("currentWaypoint", &PathMover::currentWaypoint)
        .Method("Stop", &PathMover::Stop)
        .Method("Resume", &PathMover::Resume);
}

int PathMover::WaypointCount() const {
    if (!waypoints.empty()) return static_cast<int>(waypoints.size());
    const SceneObject* p = path.Get();
    return p ? p->transform().childCount() : 0;
}

// The range check also covers the last line: with an empty list an index passes only if path is
// alive and has that many children. A list entry whose object is gone gives null, which Advance
// steps over.
Transform* PathMover::WaypointAt(int index) const {
    if (index < 0 || index >= WaypointCount()) return nullptr;
    if (!waypoints.empty()) {
        SceneObject* o = waypoints[static_cast<std::size_t>(index)].Get();
        return o ? &o->transform() : nullptr;
    }
    return path->transform().GetChild(index);
}

void PathMover::Start() {
    body_ = gameObject().GetComponent<Rigidbody>();
    // NaN fails every comparison, so the negated test catches it along with negative speeds;
    // infinity needs the second test.
    if (!(speed >= 0) || !std::isfinite(speed)) {
        Log::Warning(gameObject().Path() + ": PathMover.speed " + std::to_string(speed) +
                     " is not a speed; standing still");
        speed = 0;
    }
    if (WaypointCount() == 0) Log::Warning(gameObject().Path() + ": PathMover has no waypoints; standing still");
    if (currentWaypoint < 0 || currentWaypoint >= WaypointCount()) currentWaypoint = 0;
    if (playOnStart) moving_ = true;
}

void PathMover::Resume() {
    if (finished_) return; // a finished one-way path stays at its end
    moving_ = true;
}

void PathMover::Update() {
    if (!body_) Advance(gameObject().world().clock().deltaTime);
}

void PathMover::FixedUpdate() {
    if (body_) Advance(gameObject().world().clock().deltaTime);
}

void PathMover::Face(const Vec3& direction, float dt, Quat& rotation) const {
    // Straight up or down gives no heading; keep the one it has.
    if (!faceTravelDirection || direction.x * direction.x + direction.z * direction.z < 1e-8f) return;
    const Quat goal = LookRotation(direction);
    if (!(turnSpeed > 0)) {
        rotation = goal;
        return;
    }
    const float angle = glm::degrees(glm::angle(glm::inverse(rotation) * goal));
    const float step = turnSpeed * dt;
    // The share of the arc is the step over the whole angle: at 90 degrees per second and a dt of
    // 0.02 the step is 1.8 degrees, so 45 degrees off gives a slerp factor of 0.04. Testing
    // !(angle > 0) keeps a zero or NaN angle out of the division.
    rotation = angle <= step || !(angle > 0) ? goal : glm::slerp(rotation, goal, step / angle);
}

void PathMover::Advance(float dt) {
    const int count = WaypointCount();
    if (!moving_ || count == 0 || !(dt > 0)) return;
    if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0; // set from outside, or the path shrank
    Transform& self = transform();
    Vec3 pos = body_ ? body_->position() : self.position();
    Quat rot = body_ ? body_->rotation() : self.rotation();
    // At speed 8 and a dt of 0.02 this is 0.16 units; with a waypoint 0.1 away, the loop lands on
    // it and spends the other 0.06 toward the next.
    float left = speed * dt;
    // Several waypoints may be passed in one step; a gone waypoint is skipped, and a lap of gone
    // (or coincident) waypoints ends the step so it cannot spin forever.
    for (int visited = 0; visited <= count && moving_; ++visited) {
        const Transform* wp = WaypointAt(currentWaypoint);
        if (wp) {
            const Vec3 to = wp->position() - pos;
            const float dist = glm::length(to);
            if (dist > kArrived) {
                const Vec3 dir = to / dist;
                Face(dir, dt, rot);
                if (left < dist) {
                    pos += dir * left;
                    left = 0;
                    break;
                }
                pos = wp->position();
                left -= dist;
            }
        }
        if (currentWaypoint + 1 < count)
            ++currentWaypoint;
        else if (loop)
            currentWaypoint = 0;
        else {
            // The index stays on the last waypoint, and clearing moving_ is also what ends the
            // loop.
            moving_ = false;
            finished_ = true;
        }
        if (left <= 0) break;
    }
    if (body_) {
        body_->MovePosition(pos);
        body_->MoveRotation(rot);
    } else {
        self.SetPositionAndRotation(pos, rot);
    }
}

} // namespace engine
