#pragma once
#include <unordered_map>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/scene/Template.h"

// The weapon kit's pool. With one in the scene, every copy the kit makes is taken from it and
// handed back instead of being destroyed; a copy handed out again is re-enabled, so its
// components start over from their OnEnable. Without one, copies are made fresh and destroyed.
// Game code goes through Spawn and End and never needs to know which way it runs.
class ObjectPoolManager : public engine::Component {
    TRIFORM_COMPONENT(ObjectPoolManager, engine::Component)
public:
    // The scene's pool manager, or null.
    static ObjectPoolManager* Pool();
    // A copy of `tmpl` at the pose (world), under `parent` when given; lifeTime > 0 ends it then.
    static engine::SceneObject* Spawn(const engine::TemplateRef& tmpl, const engine::Vec3& position,
                                      const engine::Quat& rotation, engine::Transform* parent = nullptr,
                                      float lifeTime = 0);
    // Ends a copy: back to the pool when it came from one, else destroyed.
    static void End(engine::SceneObject& copy);
    // With a pool in the scene: builds copies of `tmpl` now until `atLeast` wait unused (in the
    // pool or prepared), and as many of each template its components spawn in turn (a round's
    // impact effect, which outlives the round), so the first shots in play build nothing.
    // Without a pool, nothing.
    static void Prepare(const engine::TemplateRef& tmpl, int atLeast);

    int IdleCount() const;
    ~ObjectPoolManager() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    int MadeCount() const { return made_; }

private:
    engine::SceneObject* Take(const engine::TemplateRef& tmpl, const engine::Vec3& position,
                              const engine::Quat& rotation, engine::Transform* parent);
    void Give(engine::SceneObject& copy);
    int Waiting(const engine::TemplateRef& tmpl);
    void PrepareForLaunchers();

    std::unordered_map<const engine::Json*, std::vector<engine::Ref<engine::SceneObject>>> idle_;
    int made_ = 0;
};
