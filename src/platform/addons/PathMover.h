#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

class Rigidbody;

// Drives an object (an enemy vehicle) along waypoints at a steady speed, turning to face where it
// goes. Waypoints are `waypoints` in order, or else the children of `path`. With a Rigidbody on the
// object it moves the body (MovePosition / MoveRotation, meant for a kinematic body) at each physics
// step; without one it moves the transform every frame.
class PathMover : public Component {
    TRIFORM_COMPONENT(PathMover, Component)
public:
    std::vector<Ref<SceneObject>> waypoints;
    Ref<SceneObject> path; // used when `waypoints` is empty: its children, in order
    float speed = 8;       // world units per second
    bool loop = true;      // after the last waypoint head for the first; false: stop there
    bool faceTravelDirection = true;
    float turnSpeed = 0; // degrees per second; 0 or less turns at once
    bool playOnStart = true;
    int currentWaypoint = 0; // index of the waypoint it heads for

    // Halts where it stands; Resume goes on toward the same waypoint.
    void Stop() { moving_ = false; }
    void Resume();
    bool moving() const { return moving_; }
    // True once a non-looping path has reached its last waypoint.
    bool finished() const { return finished_; }
    int WaypointCount() const;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    static void Describe(TypeBuilder<PathMover>& t);

private:
    Transform* WaypointAt(int index) const;
    void Advance(float dt);
    void Face(const Vec3& direction, float dt, Quat& rotation) const;

    Ref<Rigidbody> body_;
    bool moving_ = false;
    bool finished_ = false;
};

} // namespace engine
