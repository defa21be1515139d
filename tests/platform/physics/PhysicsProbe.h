#pragma once
// Shared by the physics tests: a component that records the contacts it hears about, and
// shorthands for building scenes from text.
#include <string>
#include <vector>

#include "TestWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace physics_test {

class ContactProbe : public engine::Component {
    TRIFORM_COMPONENT(ContactProbe, engine::Component)
public:
    void OnTriggerEnter(engine::Collider& other) override { triggers.push_back(other.gameObject().name()); }
    void OnCollisionEnter(const engine::Collision& c) override {
        collisions.push_back(c.collider->gameObject().name());
        last = c;
    }
    std::vector<std::string> triggers;   // the other collider's object, one entry per enter
    std::vector<std::string> collisions; // likewise
    engine::Collision last;
};

inline void RegisterOnce() {
    static const bool done = [] {
        engine::RegisterPhysicsTypes();
        engine::TypeRegistry::Register<ContactProbe>();
        return true;
    }();
    (void)done;
}

// {"scene": "Physics", "objects": [<objects>]}
inline std::string SceneText(const std::string& objects) {
    return R"({"scene": "Physics", "objects": [)" + objects + "]}";
}

// A 20 x 1 x 20 static box whose top face is y = 0.
inline const char* kGround =
    R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "ContactProbe"}]})";

template <class T>
T* Get(TestWorld& w, const char* path) {
    engine::SceneObject* o = w.world.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

inline engine::PhysicsSystem& Sys(TestWorld& w) { return w.world.System<engine::PhysicsSystem>(); }

} // namespace physics_test
