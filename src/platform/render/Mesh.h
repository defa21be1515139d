#pragma once
// Triangle meshes: generated primitives, JSON mesh assets and meshes merged from parts.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

namespace engine {

// A run of triangles drawn with one material slot.
struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals; // one per position
    std::vector<Vec2> uvs;     // one per position
    std::vector<Vec4> colors;  // rgba, one per position, times the material; empty draws white
    std::vector<std::uint32_t> indices; // counter-clockwise triangles seen from outside
    // Bounding sphere in mesh space, kept by RecalculateBounds; culling reads it.
    Vec3 boundsCenter{0.0f};
    float boundsRadius = 0;
    // Material slot i draws submeshes[i]; empty means one submesh over every index.
    std::vector<SubMesh> submeshes;
    // Told apart from an earlier mesh at the same address, so a GPU copy is never reused for it.
    std::uint64_t serial = NextSerial();

    static std::uint64_t NextSerial();

    void RecalculateBounds();
    std::size_t SubMeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    SubMesh GetSubMesh(std::size_t i) const {
        return submeshes.empty() ? SubMesh{0, static_cast<std::uint32_t>(indices.size())} : submeshes[i];
    }
};

// Generated shapes, centred on the origin, one unit across like the colliders' defaults:
// box 1x1x1, sphere diameter 1, capsule height 2 and diameter 1, cylinder height 2 and diameter 1,
// cone height 1 (apex up) and base diameter 1, plane 10x10 facing up.
namespace Primitives {
Mesh Box(Vec3 size = Vec3(1.0f));
Mesh Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
Mesh Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
Mesh Plane(float size = 10.0f, int cells = 10);
} // namespace Primitives

struct MeshPart {
    const Mesh* mesh = nullptr;
    Mat4 transform{1.0f};
};
// One mesh from several, each placed by its transform (normals follow the inverse transpose).
// Each part becomes one submesh, so material slot i paints part i.
Mesh MergeMeshes(std::span<const MeshPart> parts);

// Limits for mesh assets; bigger files are refused.
inline constexpr std::size_t kMaxMeshFileBytes = 16u << 20;
inline constexpr std::size_t kMaxMeshVertices = 1u << 20;

namespace MeshLibrary {
// "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Cone", or an asset path ("meshes/rock.json").
// Loaded once and shared. Null with the reason in *error when unknown or malformed.
std::shared_ptr<const Mesh> Get(std::string_view source, std::string* error = nullptr);
// Mesh asset text: {"positions": [[x,y,z],...], "normals": [...], "uvs": [[u,v],...],
// "indices": [...], "submeshes": [[firstIndex, indexCount], ...]}. normals, uvs and submeshes are
// optional (flat normals, zero uvs, one submesh when missing). Text over kMaxMeshFileBytes is refused.
std::shared_ptr<const Mesh> Parse(std::string_view text, std::string_view fileName, std::string* error);
void Clear();
} // namespace MeshLibrary

// A MeshFilter's mesh field: the source text as written, and the mesh it names.
struct MeshRef {
    std::string source;
    std::shared_ptr<const Mesh> mesh;
};

template <>
struct CodecOf<MeshRef> {
    static const Codec& Get();
};

} // namespace engine
