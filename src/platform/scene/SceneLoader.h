#pragma once
// Builds object trees from scene-file JSON into staged objects (no callbacks yet). The caller
// attaches them to the world once the whole load has succeeded. See docs/content.md.
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace engine {

class World;

class SceneLoader {
public:
    SceneLoader(World& world, std::string file, Scene* scene);
    ~SceneLoader();

    // A scene document: {"scene": name, "objects": [...]}. Roots are built by BuildSome.
    bool BeginScene(const Json& document);
    // Builds roots until `budget` objects were made in this call; true while no fault.
    bool BuildSome(int budget);
    bool AllBuilt() const { return nextRoot_ >= rootNodes_.size(); }
    float BuildFraction() const;

    // One tree under `parent` (templates, copies). `cloneScope` makes "@" paths relative to it.
    SceneObject* BuildTree(const Json& node, Transform* parent);

    // Overrides, then references. On failure every staged object is discarded.
    bool Finish();
    void Discard();

    // Called for every component of `type` (or a type derived from it) a loader stages: lets a
    // type make ahead, in a background load's building frames, what its OnEnable would otherwise
    // make in the frame that activates the scene (the physics world, for the first collider).
    static void OnStaged(const TypeInfo& type, void (*prepare)(World&));
    // Called, once a load has finished (every override and reference applied), for every staged
    // component of `type` it built: work a component's Start would do can begin ahead, off the
    // frame that starts it (a static batch merges its meshes on a worker thread).
    static void OnLoaded(const TypeInfo& type, void (*prepare)(Component&));
    // Runs those calls; the scene manager does it as it activates the scene.
    void PrepareLoaded();

    const std::string& error() const { return error_; }
    const std::string& sceneName() const { return sceneName_; }
    const std::vector<SceneObject*>& roots() const { return roots_; }

private:
    struct Scope {
        SceneObject* root = nullptr; // null: the scene itself
        std::unordered_map<std::string, SceneObject*> ids;
    };
    struct PendingRef {
        const void* field; // the field read; reading it again drops these
        Scope* scope;
        std::string ref;
        std::function<bool(SceneObject*, std::string&)> assign;
        std::string where;
    };
    struct PendingOverride {
        SceneObject* instance;
        Scope* scope;
        std::string key;
        const Json* value;
        std::string where;
    };

    SceneObject* BuildObject(const Json& node, Transform* parent, Scope& scope);
    bool ApplyObjectKeys(SceneObject& o, const Json& node, Scope& scope, bool instance);
    bool ApplyComponents(SceneObject& o, const Json& list, Scope& scope, bool mergeWithTemplate);
    bool ReadField(SceneObject& o, void* owner, const FieldInfo& f, const std::string& typeName, const Json& value,
                   Scope& scope);
    bool ApplyOverride(const PendingOverride& ov);
    SceneObject* Resolve(const Scope& scope, const std::string& ref) const;
    bool Fail(const SceneObject* o, std::string_view component, std::string_view field, std::string_view message);

    World& world_;
    std::string file_;
    Scene* scene_;
    std::string sceneName_;
    std::string error_;
    const Json* document_ = nullptr;
    std::vector<const Json*> rootNodes_;
    std::size_t nextRoot_ = 0;
    std::vector<SceneObject*> roots_;
    std::deque<Scope> scopes_;
    std::vector<PendingRef> refs_;
    std::vector<PendingOverride> overrides_;
    std::vector<std::shared_ptr<const Json>> heldTemplates_; // keep override values alive
    int built_ = 0;
    Transform* buildParent_ = nullptr;
    std::vector<std::pair<Component*, void (*)(Component&)>> loaded_; // OnLoaded calls due
};

} // namespace engine
