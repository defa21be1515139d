#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace engine {

void Transform::MarkDirty() {
    // Invariant: a dirty transform has only dirty descendants, so the walk stops early.
    ++version_;
    if (dirty_) return;
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

// Setting the value a transform already has is no change: nothing below it needs a new pose.
void Transform::SetLocalPosition(const Vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& r) {
    const Quat n = glm::normalize(r);
    if (n == localRotation_) return;
    localRotation_ = n;
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

Vec3 Transform::position() const {
    UpdateWorld();
    return Vec3(world_[3]);
}

Quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    const Mat4& m = localToWorldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? Vec3(glm::inverse(parent_->localToWorldMatrix()) * Vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const Quat& r) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& r) {
    SetPosition(p);
    SetRotation(r);
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

void Transform::Translate(const Vec3& delta, Space space) {
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    const Quat q = QuatFromEuler(eulerDegrees);
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1.0f));
}

std::vector<Transform*>& Transform::SiblingList() const {
    // Roots have no parent transform; their order lives in the scene's root list, which holds
    // objects, so callers handle roots separately.
    return parent_->children_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Transform* t = newParent; t; t = t->parent_)
        if (t == this) return; // would make a cycle
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    SceneObject& self = owner_;
    self.world_.NoteTreeChanged(self); // the hierarchy it leaves; OnReparented stamps the one it joins
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else if (self.scene_) {
        auto& roots = self.scene_->roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), &self), roots.end());
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        // The whole subtree moves to the new parent's scene: a child left on the old scene would
        // point at it after that scene is unloaded.
        if (Scene* scene = parent_->owner_.scene_; scene != self.scene_) {
            auto rehome = [scene](auto&& again, Transform& t) -> void {
                t.owner_.scene_ = scene;
                for (Transform* c : t.children_) again(again, *c);
            };
            rehome(rehome, *this);
        }
    } else if (self.scene_) {
        self.scene_->roots_.push_back(&self);
    }
    dirty_ = false;
    MarkDirty();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-6f)));
    }
    self.world_.OnReparented(self);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (!c->owner_.IsDestroyed() && c->owner_.name() == part) { next = c; break; }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& sib = parent_->children_;
        return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    if (!owner_.scene_) return 0;
    const auto& roots = owner_.scene_->roots_;
    return static_cast<int>(std::find(roots.begin(), roots.end(), &owner_) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    if (parent_) move(parent_->children_, this);
    else if (owner_.scene_) move(owner_.scene_->roots_, &owner_);
    owner_.world_.NoteTreeChanged(owner_);
}

} // namespace engine
