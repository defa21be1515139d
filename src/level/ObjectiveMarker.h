#pragma once
#include "platform/scene/Reflect.h"

// Keeps an objective's finish point on the enemy it marks, on the ground where the marker was
// placed. An enemy that is dead or gone hands the marker to the live enemy of `Enemies` nearest
// to it, since objectives count kills in order, not which enemy fell: the current marker then
// still points at someone to defeat. Without a live one the marker stays where it is.
class ObjectiveMarker : public engine::Component {
    TRIFORM_COMPONENT(ObjectiveMarker, engine::Component)
public:
    engine::Ref<engine::SceneObject> Target;  // the enemy this objective is about
    engine::Ref<engine::SceneObject> Enemies; // the level's enemies, to hand over to

    void OnEnable() override;
    void LateUpdate() override;

    static void Describe(engine::TypeBuilder<ObjectiveMarker>& t);

private:
    static bool Alive(const engine::SceneObject* enemy);
    engine::SceneObject* NearestLive() const;
    void Follow();
};
