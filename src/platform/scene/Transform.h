#pragma once
#include <atomic>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale of one scene object, relative to its parent. A write only stores
// the local value and marks the subtree stale; the world pose is rebuilt when it is read and
// cached until this transform or an ancestor changes, and so is its inverse, built only when a
// caller needs it (world writes below a parent, InverseTransform*, worldToLocalMatrix).
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& gameObject() const { return owner_; }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& r);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& r);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& r);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);
    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);

    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return inverseRotation() * d; }
    const Mat4& localToWorldMatrix() const;
    const Mat4& worldToLocalMatrix() const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless worldPositionStays is false. Refuses cycles.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_[static_cast<std::size_t>(index)]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Descendant by "Child/Grandchild" path, or null.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

    // Changes whenever this transform's world pose may have changed since the pose was last read
    // (reading it is what re-arms the bump for moves of ancestors). Renderers and bodies sync on it:
    // read the pose, then remember the version.
    unsigned long long version() const { return version_; }
    // Grows whenever any transform's local scale changes (in any world): a lossy scale worked out
    // under a chain of uniform scales stays right, whatever turns or moves, while this stands.
    static unsigned long long ScaleVersion() { return scaleVersion_.load(std::memory_order_relaxed); }

private:
    friend class SceneObject;
    friend class World;
    void MarkDirty();
    void UpdateWorld() const;
    const Quat& inverseRotation() const;
    // The local position and rotation that put this transform at a world pose.
    Vec3 LocalPositionFor(const Vec3& worldPosition) const;
    Quat LocalRotationFor(const Quat& worldRotation) const;
    std::vector<Transform*>& SiblingList() const;

    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};

    enum : unsigned char { kInverseMatrix = 1, kInverseRotation = 2 };
    mutable bool dirty_ = true;
    mutable unsigned char inverses_ = 0; // which inverses are cached for the current world pose
    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Mat4 inverseWorld_{1.0f};
    mutable Quat inverseWorldRotation_{1, 0, 0, 0};
    unsigned long long version_ = 0;
    static std::atomic<unsigned long long> scaleVersion_;
};

} // namespace engine
