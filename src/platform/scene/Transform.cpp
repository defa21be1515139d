#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace engine {

std::atomic<unsigned long long> Transform::scaleVersion_{0};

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
    scaleVersion_.fetch_add(1, std::memory_order_relaxed);
    dirty_ = false;
    MarkDirty();
}

namespace {

// translate(p) * mat4_cast(r) * scale(s) without the two matrix products: every entry is the
// number the products give (a zero entry may come out with the other sign), and p + 0 turns -0
// into +0 as translate() does.
Mat4 LocalMatrix(const Vec3& p, const Quat& r, const Vec3& s) {
    const glm::mat3 m = glm::mat3_cast(r);
    Mat4 local;
    local[0] = Vec4(m[0] * s.x, 0.0f);
    local[1] = Vec4(m[1] * s.y, 0.0f);
    local[2] = Vec4(m[2] * s.z, 0.0f);
    local[3] = Vec4(p + 0.0f, 1.0f);
    return local;
}

// a * b for matrices whose bottom row is 0 0 0 1 (every world matrix here): glm's sums in glm's
// order, less the terms that multiply one of those zeros.
Mat4 AffineProduct(const Mat4& a, const Mat4& b) {
    const Vec3 a0(a[0]), a1(a[1]), a2(a[2]);
    Mat4 r;
    r[0] = Vec4(a0 * b[0].x + a1 * b[0].y + a2 * b[0].z, 0.0f);
    r[1] = Vec4(a0 * b[1].x + a1 * b[1].y + a2 * b[1].z, 0.0f);
    r[2] = Vec4(a0 * b[2].x + a1 * b[2].y + a2 * b[2].z, 0.0f);
    r[3] = Vec4(a0 * b[3].x + a1 * b[3].y + a2 * b[3].z + Vec3(a[3]), 1.0f);
    return r;
}

} // namespace

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    const Mat4 local = LocalMatrix(localPosition_, localRotation_, localScale_);
    if (parent_) {
        world_ = AffineProduct(parent_->localToWorldMatrix(), local);
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    inverses_ = 0;
    dirty_ = false;
}

const Mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

const Mat4& Transform::worldToLocalMatrix() const {
    UpdateWorld();
    if (!(inverses_ & kInverseMatrix)) {
        inverseWorld_ = glm::inverse(world_);
        inverses_ |= kInverseMatrix;
    }
    return inverseWorld_;
}

const Quat& Transform::inverseRotation() const {
    UpdateWorld();
    if (!(inverses_ & kInverseRotation)) {
        inverseWorldRotation_ = glm::inverse(worldRotation_);
        inverses_ |= kInverseRotation;
    }
    return inverseWorldRotation_;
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

Vec3 Transform::LocalPositionFor(const Vec3& p) const {
    return parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f)) : p;
}

Quat Transform::LocalRotationFor(const Quat& r) const { return parent_ ? parent_->inverseRotation() * r : r; }

void Transform::SetPosition(const Vec3& p) { SetLocalPosition(LocalPositionFor(p)); }

void Transform::SetRotation(const Quat& r) { SetLocalRotation(LocalRotationFor(r)); }

// Both values first, then one walk down the subtree (the parent's pose does not depend on them).
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& r) {
    const Vec3 position = LocalPositionFor(p);
    const Quat rotation = glm::normalize(LocalRotationFor(r));
    if (position == localPosition_ && rotation == localRotation_) return;
    localPosition_ = position;
    localRotation_ = rotation;
    dirty_ = false;
    MarkDirty();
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

Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }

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
