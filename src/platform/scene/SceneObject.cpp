/*
 * Keeps an object's identity, flags and component list, and tells the world about changes that
 * affect its indexes. Names and tags are interned to ids, so the world is handed the old ids when
 * one changes. Components are owned here, and lookups and messages walk them in the order they
 * were added.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/scene/World.h"

namespace engine {

static const NameId kUntagged = InternName("Untagged");

// nameId_ reads the member name_, not the moved-from parameter, which works because name_ is
// declared first.
SceneObject::SceneObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), nameId_(InternName(name_)), tag_(kUntagged), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) {
    const NameId old = nameId_;
    name_ = std::move(name);
    nameId_ = InternName(name_);
    // Reindex takes the previous name and tag ids, so the unchanged one is passed as it stands.
    // Staged objects are not indexed yet and skip this.
    if (attached_ && !IsDestroyed()) world_.Reindex(*this, old, tag_);
}

void SceneObject::SetTag(std::string_view tag) {
    const NameId old = tag_;
    tag_ = InternName(tag.empty() ? std::string_view("Untagged") : tag);
    if (attached_ && !IsDestroyed()) world_.Reindex(*this, nameId_, old);
}

void SceneObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void SceneObject::SetActive(bool active) {
    if (IsDestroyed() || active == activeSelf_) return;
    // The world changes the flag itself; activeSelf_ is not written here.
    world_.SetObjectActive(*this, active);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Component> c = type.create();
    if (!c) return nullptr;
    // Owner and type must be set before OnComponentAdded, since lookups and messages read type_.
    c->owner_ = this;
    c->type_ = &type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_.OnComponentAdded(*raw);
    return raw;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    // IsA's walk up the bases, inline: the HUD and the game look components up every frame.
    for (const auto& c : components_) {
        if (c->IsDestroyed()) continue;
        for (const TypeInfo* t = c->type_; t; t = t->parent)
            if (t == &type) return c.get();
    }
    return nullptr;
}

// The size is read again on each pass, so a component added by a handler also receives this
// message.
void SceneObject::SendMessage(NameId message, const Arg& arg) {
    // Index loop: a handler may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (const MethodInfo* m = c->type_->Handler(message); m && !c->IsDestroyed()) m->call(*c, arg);
    }
}

void SceneObject::SendMessage(const Message& message, const Arg& arg) { SendMessage(message.Id(), arg); }

void SceneObject::SendMessage(std::string_view message, const Arg& arg) { SendMessage(InternName(message), arg); }

std::string SceneObject::Path() const {
    std::string path = name_;
    // Prepends each ancestor: "C" becomes "B/C", then "A/B/C".
    for (const Transform* t = transform_.parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
    return path;
}

} // namespace engine
