/*
 * Turns the collider components' fields into Bullet collision shapes and tells the physics system
 * when a collider comes, goes or changes. Enabling registers a collider with the world's
 * PhysicsSystem; from then on system_ links the two, and disabling or destruction goes back
 * through it. The setters write the field first and then call Refresh or Rebuild, which hand over
 * to the system only while that link is set. The concrete classes supply the data to compare
 * (Params), the shape at a given scale (MakeShape) and a volume, with sizes floored so that no
 * primitive is built with a zero extent.
 */
#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"

namespace engine {
using bt::ToBt;

namespace {

// Bullet misbehaves with zero-sized shapes; anything smaller is taken as this.
constexpr float kMinExtent = 1e-4f;

// The sign is dropped, so a mirrored scale gives the same size: -2 becomes 2, 0 becomes 1e-4. NaN
// and infinity also become 1e-4.
float Extent(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent; }
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// A triangle mesh shape that owns its triangles (the component's arrays may change or go). The
// holder base is built first, so the mesh is filled before the shape builds its tree from it.
struct MeshHolder {
    std::unique_ptr<btTriangleMesh> mesh;
};
struct OwnedMeshShape final : MeshHolder, btBvhTriangleMeshShape {
    // The second base reads the member mesh, not m, which is already empty after the move.
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

} // namespace

// ---- Collider ------------------------------------------------------------------------------

Collider::Collider() = default;

Collider::~Collider() {
    if (system_) system_->RemoveCollider(*this);
}

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}

void Collider::OnEnable() { gameObject().world().System<PhysicsSystem>().AddCollider(*this); }

void Collider::OnDisable() {
    if (system_) system_->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    // Ignore pairs can exist while the collider is not registered and system_ is null, so the
    // system is found through the world.
    if (ignoreCount_ > 0) gameObject().world().System<PhysicsSystem>().ForgetIgnores(*this);
}

// While registered, the answer is what the system recorded in body_. Otherwise the hierarchy is
// searched from the collider's own object upwards, and the nearest enabled Rigidbody not marked
// destroyed wins.
Rigidbody* Collider::attachedRigidbody() const {
    if (body_) return body_;
    if (system_) return nullptr; // in the simulation without a body: static
    const TypeInfo& bodyType = TypeOf<Rigidbody>();
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (!c->IsDestroyed() && c->enabled() && c->Type().IsA(bodyType)) return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

// Being registered is not enough: system_ may be set while place_ is still None.
bool Collider::inSimulation() const { return place_ != Place::None; }

// Outside the simulation this does nothing; inside, a setter called with the value already applied
// stops at the comparison.
void Collider::Refresh() {
    if (system_ && ShapeDataChanged()) Rebuild();
}


void Collider::Rebuild() {
    if (system_) system_->RefreshCollider(*this);
}

void Collider::SetCenter(Vec3 c) {
    center = c;
    Refresh();
}

void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    Refresh();
}

// Gives for example "level.scene: Root/Crate: BoxCollider". A scene with no file is named by its
// name, and an object with no scene gets no prefix.
std::string Collider::Where() const {
    const Scene* s = gameObject().scene();
    std::string out;
    if (s) out = (s->file().empty() ? s->name() : s->file()) + ": ";
    return out + gameObject().Path() + ": " + Type().name;
}

// ---- BoxCollider ---------------------------------------------------------------------------

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size); }

void BoxCollider::SetSize(Vec3 s) {
    size = s;
    Refresh();
}

// The order must match the WatchFields call in the constructor, since ShapeDataChanged compares
// watched field i with v[i].
Collider::ShapeParams BoxCollider::Params() const { return {{size.x, size.y, size.z}}; }

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const Vec3& scale) const {
    // Bullet's box takes half extents. The floor applies to the full edge before halving: size 2
    // at scale -3 gives 6, so a half extent of 3.
    const btVector3 half(Extent(size.x * scale.x) * 0.5f, Extent(size.y * scale.y) * 0.5f,
                         Extent(size.z * scale.z) * 0.5f);
    return std::make_unique<btBoxShape>(half);
}

float BoxCollider::Volume(const Vec3& scale) const {
    return Extent(size.x * scale.x) * Extent(size.y * scale.y) * Extent(size.z * scale.z);
}

// ---- SphereCollider ------------------------------------------------------------------------

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius); }

void SphereCollider::SetRadius(float r) {
    radius = r;
    Refresh();
}

Collider::ShapeParams SphereCollider::Params() const { return {{radius, 0, 0}}; }

// A sphere cannot stretch, so the largest absolute axis scales it: radius 0.5 at scale (1, -3, 2)
// gives 1.5.
static float SphereRadius(float radius, const Vec3& scale) {
    return Extent(radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z)));
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const Vec3& scale) const {
    return std::make_unique<btSphereShape>(SphereRadius(radius, scale));
}

float SphereCollider::Volume(const Vec3& scale) const {
    const float r = SphereRadius(radius, scale);
    return 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
}

// ---- CapsuleCollider -----------------------------------------------------------------------

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}

void CapsuleCollider::SetRadius(float r) {
    radius = r;
    Refresh();
}

void CapsuleCollider::SetHeight(float h) {
    height = h;
    Refresh();
}

Collider::ShapeParams CapsuleCollider::Params() const { return {{radius, height, 0}}; }

namespace {
struct CapsuleSize {
    float radius, cylinder;
};
// Splits the full height into two caps and the cylinder between them. Radius 0.5 and height 2 at
// scale 1 leave a cylinder of 1; at x scale 2 the radius is 1 and the cylinder 0, a plain sphere.
// A height too short for the caps, or not finite, also ends as a sphere.
CapsuleSize CapsuleOf(float radius, float height, const Vec3& scale) {
    const float r = Extent(radius * MaxAbs(scale.x, scale.z));
    const float h = std::isfinite(height) ? std::fabs(height * scale.y) : 0.0f;
    return {r, std::max(h - 2 * r, 0.0f)};
}
} // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(const Vec3& scale) const {
    const CapsuleSize c = CapsuleOf(radius, height, scale);
    // Bullet's capsule height is the distance between the cap centres, not the full length.
    return std::make_unique<btCapsuleShape>(c.radius, c.cylinder);
}

float CapsuleCollider::Volume(const Vec3& scale) const {
    const CapsuleSize c = CapsuleOf(radius, height, scale);
    const float pi = std::numbers::pi_v<float>;
    return pi * c.radius * c.radius * c.cylinder + 4.0f / 3.0f * pi * c.radius * c.radius * c.radius;
}

// ---- PlaneCollider -------------------------------------------------------------------------

void PlaneCollider::Describe(TypeBuilder<PlaneCollider>& t) { t.Field("size", &PlaneCollider::size); }

Collider::ShapeParams PlaneCollider::Params() const { return {{size.x, size.y, 0}}; }

std::unique_ptr<btCollisionShape> PlaneCollider::MakeShape(const Vec3& scale) const {
    // Only both sizes at zero mean infinite, and scale is then ignored. Size (0, 5) makes a strip
    // 1e-4 wide.
    if (size.x == 0 && size.y == 0) return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
    // The rectangle lies in the local xz plane, so size.y goes with scale.z. The depth is not
    // scaled.
    const btVector3 half(Extent(size.x * scale.x) * 0.5f, kDepth * 0.5f, Extent(size.y * scale.z) * 0.5f);
    return std::make_unique<btBoxShape>(half);
}

float PlaneCollider::Volume(const Vec3&) const { return 0; }

Vec3 PlaneCollider::ShapeOffset(const Vec3&) const {
    // This test must match the one in MakeShape: the infinite plane already has its surface at the
    // origin, while the box is centred on it and must drop by half its depth, 0.25.
    if (size.x == 0 && size.y == 0) return Vec3(0.0f);
    return Vec3(0.0f, -kDepth * 0.5f, 0.0f); // the slab's top face is the plane
}

// ---- MeshCollider --------------------------------------------------------------------------

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.Field("vertices", &MeshCollider::vertices).Field("indices", &MeshCollider::indices);
}

void MeshCollider::SetMesh(std::vector<Vec3> v, std::vector<int> i) {
    vertices = std::move(v);
    indices = std::move(i);
    Rebuild(); // new data may sit where the old did
}

// Holds counts and addresses, not contents, so writing vertices[3] in place leaves it equal and
// goes unnoticed.
Collider::ShapeParams MeshCollider::Params() const {
    ShapeParams p;
    p.count0 = vertices.size();
    p.count1 = indices.size();
    p.data0 = vertices.data();
    p.data1 = indices.data();
    return p;
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(const Vec3& scale) const {
    std::string fault;
    if (vertices.size() > kMaxVertices) {
        fault = std::to_string(vertices.size()) + " vertices, at most " + std::to_string(kMaxVertices);
    } else if (indices.size() > kMaxIndices) {
        fault = std::to_string(indices.size()) + " indices, at most " + std::to_string(kMaxIndices);
    } else if (indices.size() % 3 != 0) {
        fault = "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    } else {
        for (std::size_t i = 0; i < vertices.size() && fault.empty(); ++i)
            if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
                fault = "vertex " + std::to_string(i) + " is not a finite point";
        // The triangle loop below indexes vertices unchecked and relies on this. The negative test
        // comes first because the cast would turn -1 into a huge number.
        for (std::size_t i = 0; i < indices.size() && fault.empty(); ++i)
            if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
                fault = "indices[" + std::to_string(i) + "] = " + std::to_string(indices[i]) + " is out of range for " +
                        std::to_string(vertices.size()) + " vertices";
    }
    // 32-bit indices, as kMaxVertices is beyond what 16 bits can number; three-component vertices.
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    if (fault.empty()) {
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            const Vec3 a = vertices[static_cast<std::size_t>(indices[i])] * scale;
            const Vec3 b = vertices[static_cast<std::size_t>(indices[i + 1])] * scale;
            const Vec3 c = vertices[static_cast<std::size_t>(indices[i + 2])] * scale;
            const Vec3 n = glm::cross(b - a, c - a);
            // The length of n is twice the triangle's area, so areas up to about 5e-7 after
            // scaling are dropped. The negated comparison rejects NaN as well.
            if (!(glm::dot(n, n) > 1e-12f)) continue; // degenerate: no face to hit
            mesh->addTriangle(ToBt(a), ToBt(b), ToBt(c));
        }
        // An empty index list passes the earlier checks and is caught here.
        if (mesh->getNumTriangles() == 0) fault = "no triangles with area";
    }
    if (!fault.empty()) {
        // An unset reported_ differs from any Params, so the first fault is logged; later attempts
        // with the same arrays stay silent.
        if (reported_ != Params()) {
            reported_ = Params();
            Log::Error(Where() + ": " + fault + "; the collider is left out of physics");
        }
        return nullptr;
    }
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

float MeshCollider::Volume(const Vec3&) const { return 0; }

} // namespace engine
