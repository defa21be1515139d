#pragma once
// Collider shapes. A solid box, sphere or capsule under a Rigidbody (on its object or a child
// without its own body) becomes part of that body's shape; without a body it is static.
// Triggers, planes and meshes never join a body's shape: under a body they follow its pose as
// kinematic copies. Shape fields may be written at any time (the next physics step re-shapes);
// the setters re-shape at once, so a query right after sees the new shape.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

class btCollisionShape;
class btRigidBody;

namespace engine {

class PhysicsSystem;

class Collider : public Component {
    TRIFORM_COMPONENT(Collider, Component)
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{0.0f}; // in the object's local space (scaled with it)

    // The body this collider moves with: its own object's or the nearest ancestor's; null = static.
    Rigidbody* attachedRigidbody() const;
    // True while the collider takes part in collisions and queries.
    bool inSimulation() const;

    void SetCenter(Vec3 c);
    void SetTrigger(bool trigger);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Collider>& t);

protected:
    // What the shape is made from; a change makes the shape anew.
    struct ShapeParams {
        float v[3] = {0, 0, 0};
        std::size_t count0 = 0, count1 = 0;
        const void* data0 = nullptr;
        const void* data1 = nullptr;
        bool operator==(const ShapeParams&) const = default;
    };
    virtual ShapeParams Params() const = 0;
    // Params() differs from what the shape was made from. Checked for every collider every step:
    // the primitives name their fields instead (WatchFields), compared without a call.
    virtual bool ParamsDiffer() const { return !(Params() == params_); }
    // The fields that are Params().v, in order; the collider's own members.
    void WatchFields(const float* a, const float* b = nullptr, const float* c = nullptr) {
        watched_[0] = a;
        watched_[1] = b;
        watched_[2] = c;
        watchedCount_ = c ? 3 : b ? 2 : 1;
    }
    // The shape at this lossy scale; null when the data make no shape (the reason is logged).
    virtual std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const = 0;
    // Only convex shapes can be part of a moving body's compound shape.
    virtual bool JoinsBodyShape() const { return true; }
    virtual float Volume(const Vec3& scale) const = 0;
    // Where the shape's own origin sits below the collider centre, in world units along local axes.
    virtual Vec3 ShapeOffset(const Vec3& /*scale*/) const { return Vec3(0.0f); }
    // Re-shapes at once when the collider is in the simulation and its shape data changed
    // (setters called every step with the same values cost nothing); Rebuild always re-shapes.
    void Refresh();
    void Rebuild();
    // Trigger flag, centre or shape data differ from what the Bullet side was built from.
    // Anything the step must look at: shape data, a pose not seen yet, the layer.
    bool NeedsSync() const {
        return gameObject().transform().version() != seenVersion_ || gameObject().layer() != appliedLayer_ ||
               ShapeDataChanged();
    }
    bool ShapeDataChanged() const {
        if (isTrigger != appliedTrigger_ || center != appliedCenter_) return true;
        if (watchedCount_ == 0) return ParamsDiffer();
        for (int i = 0; i < watchedCount_; ++i)
            if (*watched_[i] != params_.v[i]) return true;
        return false;
    }
    std::string Where() const; // "file: Object/Path: Type" for error lines

private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    enum class Place : std::uint8_t { None, Standalone, Solid, Follower };

    PhysicsSystem* system_ = nullptr; // set while registered (enabled on an active object)
    Rigidbody* body_ = nullptr;       // the body holding it (Solid or Follower)
    Place place_ = Place::None;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btRigidBody> object_; // Standalone and Follower: its own Bullet object
    Vec3 relPosition_{0.0f};              // pose relative to the holding body's object
    Quat relRotation_{1, 0, 0, 0};

    // What the Bullet side was last built from.
    ShapeParams params_;
    Vec3 appliedCenter_{0.0f};
    Vec3 appliedScale_{1.0f};
    bool appliedTrigger_ = false;
    int appliedLayer_ = 0;
    unsigned long long seenVersion_ = ~0ull;
    // A move re-checks the holding body only after the hierarchy changed, and the scale only
    // after the hierarchy or some scale changed, or when a scale above it is not uniform (turns
    // then change the lossy scale).
    std::uint64_t seenStructure_ = ~0ull;
    unsigned long long seenScales_ = ~0ull;
    bool uniformAbove_ = false;
    bool movedByCode_ = false; // a static collider that moved: kinematic from then on

    const float* watched_[3] = {};
    int watchedCount_ = 0;

    std::uint32_t id_ = 0; // per registration: a re-enabled collider enters its contacts anew
    int slot_ = -1;
    int ignoreCount_ = 0;  // IgnoreCollision pairs naming this collider
};

class BoxCollider : public Collider {
    TRIFORM_COMPONENT(BoxCollider, Collider)
public:
    BoxCollider() { WatchFields(&size.x, &size.y, &size.z); }
    Vec3 size{1.0f};
    void SetSize(Vec3 s);
    static void Describe(TypeBuilder<BoxCollider>& t);

protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
};

class SphereCollider : public Collider {
    TRIFORM_COMPONENT(SphereCollider, Collider)
public:
    SphereCollider() { WatchFields(&radius); }
    float radius = 0.5f; // scaled by the largest axis of the object's scale
    void SetRadius(float r);
    static void Describe(TypeBuilder<SphereCollider>& t);

protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
};

// Along the local y axis; height is the full length, caps included (at least 2 * radius).
class CapsuleCollider : public Collider {
    TRIFORM_COMPONENT(CapsuleCollider, Collider)
public:
    CapsuleCollider() { WatchFields(&radius, &height); }
    float radius = 0.5f; // scaled by the larger of the x and z scale
    float height = 2.0f; // scaled by the y scale
    void SetRadius(float r);
    void SetHeight(float h);
    static void Describe(TypeBuilder<CapsuleCollider>& t);

protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
};

// A ground plane through the centre, facing the object's up. Size (0, 0) is infinite; otherwise a
// size.x by size.y rectangle (scaled by x and z) that is solid kDepth below its surface.
class PlaneCollider : public Collider {
    TRIFORM_COMPONENT(PlaneCollider, Collider)
public:
    PlaneCollider() { WatchFields(&size.x, &size.y); }
    static constexpr float kDepth = 0.5f;
    Vec2 size{0.0f};
    static void Describe(TypeBuilder<PlaneCollider>& t);

protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const override;
    bool JoinsBodyShape() const override { return false; }
    float Volume(const Vec3& scale) const override;
    Vec3 ShapeOffset(const Vec3& scale) const override;
};

// A static triangle mesh: three indices a triangle into vertices (local space). Bad data (an index
// out of range, a count not a multiple of three, a non-finite vertex, too many) leaves the collider
// out of the simulation with one error line. Change the data at run time with SetMesh.
class MeshCollider : public Collider {
    TRIFORM_COMPONENT(MeshCollider, Collider)
public:
    static constexpr std::size_t kMaxVertices = 1u << 20;
    static constexpr std::size_t kMaxIndices = 3u << 20;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    void SetMesh(std::vector<Vec3> v, std::vector<int> i);
    static void Describe(TypeBuilder<MeshCollider>& t);

protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> MakeShape(const Vec3& scale) const override;
    bool JoinsBodyShape() const override { return false; }
    float Volume(const Vec3& scale) const override;

private:
    mutable std::optional<ShapeParams> reported_; // the data last logged as bad, so it is logged once
};

} // namespace engine
