#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace engine {

class Scene;
class World;

// An object placed in a scene: name, tag, physics layer, active flag, transform, components.
class SceneObject : public Object {
public:
    explicit SceneObject(World& world, std::string name);
    ~SceneObject() override;

    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    std::string_view tag() const { return NameOf(tag_); }
    NameId tagId() const { return tag_; }
    void SetTag(std::string_view tag);
    bool CompareTag(std::string_view tag) const { return NameOf(tag_) == tag; }
    bool CompareTag(NameId tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent() { return static_cast<T*>(AddComponent(TypeOf<T>())); }

    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    T* GetComponent() const { return static_cast<T*>(GetComponent(TypeOf<T>())); }
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The same, appended to `out` (a kept list allocates nothing once it has the room); U is T or
    // a base of it.
    template <class T, class U>
    void AppendComponentsInChildren(std::vector<U*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the handler of that name on every component of this object; no handler, no effect.
    void SendMessage(const Message& message, const Arg& arg = {});
    void SendMessage(std::string_view message, const Arg& arg = {});
    void SendMessage(NameId message, const Arg& arg);

    // The world's structure version when this object's subtree last changed (World.h); on a
    // root, the whole hierarchy's.
    std::uint64_t TreeStamp() const { return treeStamp_; }

    // "Root/Child/Name", the path scene files and the scenario runner use.
    std::string Path() const;

private:
    friend class World;
    friend class SceneLoader;
    friend class Component;
    friend class Transform;

    World& world_;
    Scene* scene_ = nullptr;
    std::string name_;
    NameId nameId_ = 0;
    NameId tag_ = 0;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool attached_ = false; // indexed and taking part in the frame (false while a load is staged)
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int worldSlot_ = -1;
    int tagSlot_ = -1;
    int nameSlot_ = -1;
    std::uint64_t treeStamp_ = 0;
};

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    const TypeInfo& t = TypeOf<T>();
    for (const auto& c : components_)
        if (!c->IsDestroyed() && c->Type().IsA(t)) out.push_back(static_cast<T*>(c.get()));
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (Transform* child : transform_.children())
        if (T* c = child->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
        for (T* c : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
    return out;
}

template <class T, class U>
void SceneObject::AppendComponentsInChildren(std::vector<U*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    const TypeInfo& t = TypeOf<T>();
    for (const auto& c : components_)
        if (!c->IsDestroyed() && c->Type().IsA(t)) out.push_back(static_cast<T*>(c.get()));
    for (Transform* child : transform_.children()) child->gameObject().AppendComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

} // namespace engine
