/*
 * Builds triangle meshes from three sources, generated shapes, JSON text and merged parts, and
 * shares the named ones through a locked cache. Round shapes are made by Revolve from a side
 * profile, with Cap closing flat ends. The routes keep the same rules: triangles wind outward,
 * generated and parsed meshes have a normal and uv for each position, and the bounds are
 * recalculated once the positions are final. MeshRefCodec connects scene data to the cache, which
 * calls Primitives or Parse on a miss. A mesh from the cache is const, since its users share it.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Indices wind so that cross(b - a, c - a) points out of the surface.
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // The corners must run counter-clockwise seen from outside; the quad is split along a-c, and
    // both halves keep that winding.
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

std::uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// A surface of revolution around y from a profile of (radius, y, normal) points, bottom to top.
struct ProfilePoint {
    float radius, y;
    Vec2 normal; // (outward, up)
};
// Sweeps the profile around y and joins neighbouring rings with quads. The profile needs at least
// two points, since v divides by its size less one, and segments must be above zero. Each ring has
// one vertex more than it has segments: the first and last share a position but carry u = 0 and u
// = 1, so a texture closes without running backwards across the last segment.
void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const auto ring = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t r = 0; r < profile.size(); ++r) {
        const auto& p = profile[r];
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float cx = std::sin(a), cz = std::cos(a);
            AddVertex(m, {p.radius * cx, p.y, p.radius * cz}, glm::normalize(Vec3(p.normal.x * cx, p.normal.y, p.normal.x * cz)),
                      {static_cast<float>(s) / static_cast<float>(segments),
                       static_cast<float>(r) / static_cast<float>(profile.size() - 1)});
        }
    }
    for (std::uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a and b lie on the lower ring, d and c above them. With base 0 and 24 segments a
            // ring has 25 vertices, so r = 1, s = 0 gives 25, 26, 51, 50.
            const std::uint32_t a = base + r * ring + s, b = a + 1, c = a + ring + 1, d = a + ring;
            AddQuad(m, a, b, c, d);
        }
}

// A flat disc as a fan around its centre. It has its own rim vertices because their normals point
// along y; sharing the side's rim would smooth away the hard edge. The angle runs the same way for
// both caps, so the lower one swaps two corners to face down.
void Cap(Mesh& m, float radius, float y, bool up, int segments) {
    const Vec3 n = up ? kUp : -kUp;
    const std::uint32_t centre = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        AddVertex(m, {radius * std::sin(a), y, radius * std::cos(a)}, n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        if (up) m.indices.insert(m.indices.end(), {centre, first + s, first + s + 1});
        else m.indices.insert(m.indices.end(), {centre, first + s + 1, first + s});
    }
}

Mesh Named(Mesh m, std::string name) {
    m.name = std::move(name);
    // The shapes above only append vertices, so their bounds are still zero until this call.
    m.RecalculateBounds();
    return m;
}

} // namespace

std::uint64_t Mesh::NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough, since callers need distinct numbers and nothing else is published
    // through the counter. Counting starts at 1, and moving a mesh keeps its number.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        boundsCenter = Vec3(0.0f);
        boundsRadius = 0;
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The centre is the middle of the bounding box and the radius reaches the farthest vertex, so
    // the sphere holds every point but need not be the smallest one. For the unit cube the corners
    // are 0.75 away squared, giving a radius of about 0.866.
    boundsCenter = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const Vec3& p : positions) r2 = std::max(r2, glm::dot(p - boundsCenter, p - boundsCenter));
    boundsRadius = std::sqrt(r2);
}

namespace Primitives {

Mesh Box(Vec3 size) {
    Mesh m;
    const Vec3 h = size * 0.5f;
    // Each face: normal, and two in-plane axes u, v with cross(u, v) = normal.
    const Vec3 faces[6][3] = {{kRight, kUp, kForward},  {-kRight, kForward, kUp}, {kUp, kForward, kRight},
                              {-kUp, kRight, kForward}, {kForward, kRight, kUp},  {-kForward, kUp, kRight}};
    // Each face gets four vertices of its own, 24 in all, because a corner shared by three faces
    // could hold only one normal.
    for (const auto& f : faces) {
        const Vec3 n = f[0], u = f[1], v = f[2];
        // The product goes component by component, so each axis takes its own half size: for size
        // (2, 1, 1) the kRight face is centred at kRight times 1 and reaches 0.5 along its two
        // in-plane axes.
        const Vec3 c = n * h;
        const Vec3 du = u * h, dv = v * h;
        const auto a = AddVertex(m, c - du - dv, n, {0, 0});
        const auto b = AddVertex(m, c + du - dv, n, {1, 0});
        const auto cc = AddVertex(m, c + du + dv, n, {1, 1});
        const auto d = AddVertex(m, c - du + dv, n, {0, 1});
        AddQuad(m, a, b, cc, d);
    }
    return Named(std::move(m), "Cube");
}

Mesh Sphere(float radius, int segments, int rings) {
    Mesh m;
    std::vector<ProfilePoint> profile;
    // The angle climbs from -90 to 90 degrees, giving rings + 1 profile points; rings must be
    // above zero. The defaults make 17 rings of 25 vertices, 425 in all. At the poles a whole ring
    // shrinks to almost a point, so one triangle of each quad there has next to no area.
    for (int r = 0; r <= rings; ++r) {
        const float t = -kPi / 2 + kPi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), radius * std::sin(t), {std::cos(t), std::sin(t)}});
    }
    Revolve(m, profile, segments);
    return Named(std::move(m), "Sphere");
}

Mesh Capsule(float radius, float height, int segments, int rings) {
    Mesh m;
    // Half the length of the straight part. The default height 2 and radius 0.5 give 0.5, so the
    // hemispheres are centred at y = -0.5 and 0.5. A height below twice the radius is held at 0
    // and the result is a sphere, taller than asked.
    const float half = std::max(0.0f, height * 0.5f - radius);
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) { // bottom hemisphere
        const float t = -kPi / 2 + (kPi / 2) * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), -half + radius * std::sin(t), {std::cos(t), std::sin(t)}});
    }
    // The equator is added a second time, at +half. Revolve joins it to the last ring of the lower
    // hemisphere, and that band is the straight wall; both rings have horizontal normals, so the
    // shading runs on smoothly.
    for (int r = 0; r <= rings; ++r) { // top hemisphere
        const float t = (kPi / 2) * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(t), half + radius * std::sin(t), {std::cos(t), std::sin(t)}});
    }
    Revolve(m, profile, segments);
    return Named(std::move(m), "Capsule");
}

Mesh Cylinder(float radius, float height, int segments) {
    Mesh m;
    // Two rings with level normals make the side. The caps bring their own rims, which keeps the
    // edges sharp.
    Revolve(m, {{radius, -height / 2, {1, 0}}, {radius, height / 2, {1, 0}}}, segments);
    Cap(m, radius, height / 2, true, segments);
    Cap(m, radius, -height / 2, false, segments);
    return Named(std::move(m), "Cylinder");
}

Mesh Cone(float radius, float height, int segments) {
    Mesh m;
    // The side runs along (-radius, height) in the profile, and (height, radius) is at right
    // angles to it, pointing outward. For the default cone that is (1, 0.5), about (0.894, 0.447)
    // once normalised.
    const Vec2 n = glm::normalize(Vec2(height, radius));
    // The apex as a ring of tiny radius keeps one normal per segment without a seam.
    Revolve(m, {{radius, -height / 2, n}, {radius * 1e-4f, height / 2, n}}, segments);
    Cap(m, radius, -height / 2, false, segments);
    return Named(std::move(m), "Cone");
}

Mesh Plane(float size, int cells) {
    Mesh m;
    // Keeps the divisions below away from zero. A plane of n cells has (n + 1) squared vertices,
    // 121 for the default 10, and its uvs run from 0 to 1 once over the whole plane, not per cell.
    cells = std::max(1, cells);
    const auto row = static_cast<std::uint32_t>(cells + 1);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(cells), v = static_cast<float>(z) / static_cast<float>(cells);
            AddVertex(m, {(u - 0.5f) * size, 0, (v - 0.5f) * size}, kUp, {u, v});
        }
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells); ++z)
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells); ++x) {
            const std::uint32_t a = z * row + x;
            // Stepping along z before x makes the quad face up. With 10 cells the first one is 0,
            // 11, 12, 1.
            AddQuad(m, a, a + row, a + row + 1, a + 1);
        }
    return Named(std::move(m), "Plane");
}

} // namespace Primitives

Mesh MergeMeshes(std::span<const MeshPart> parts) {
    Mesh out;
    out.name = "Merged";
    bool coloured = false;
    // One coloured part is enough to give the merged mesh colours. Every vertex then needs an
    // entry, so parts without colours are filled with white, which leaves their material
    // unchanged.
    for (const MeshPart& part : parts) coloured = coloured || (part.mesh && !part.mesh->colors.empty());
    for (const MeshPart& part : parts) {
        // A null mesh adds no vertices and no submesh, so the parts after it move down one
        // material slot.
        if (!part.mesh) continue;
        const Mesh& m = *part.mesh;
        // Taken before the part is added: its indices count from 0 and must be shifted past the
        // vertices already merged.
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        const auto firstIndex = static_cast<std::uint32_t>(out.indices.size());
        // Under uneven scale the plain matrix would tilt normals off their surface. The inverse
        // transpose keeps them square to it but not of unit length, hence the normalising below.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
        // A mirroring transform turns the winding inside out; swap two corners to keep it outward.
        const bool mirrored = glm::determinant(glm::mat3(part.transform)) < 0;
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            out.positions.push_back(Vec3(part.transform * Vec4(m.positions[i], 1.0f)));
            const Vec3 n = i < m.normals.size() ? normalMatrix * m.normals[i] : kUp;
            out.normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : kUp);
            out.uvs.push_back(i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f));
            if (coloured) out.colors.push_back(i < m.colors.size() ? m.colors[i] : Vec4(1.0f));
        }
        // Indices left over after the last whole triangle are dropped.
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const std::uint32_t a = base + m.indices[i], b = base + m.indices[i + 1], c = base + m.indices[i + 2];
            if (mirrored) out.indices.insert(out.indices.end(), {a, c, b});
            else out.indices.insert(out.indices.end(), {a, b, c});
        }
        // The run covers all the indices of the part, so submeshes the part had itself are folded
        // into one.
        out.submeshes.push_back({firstIndex, static_cast<std::uint32_t>(out.indices.size()) - firstIndex});
    }
    out.RecalculateBounds();
    return out;
}

namespace MeshLibrary {

namespace {
std::mutex gMutex;
std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> gMeshes;

// Reads an array of N-number arrays into out. A missing key succeeds and leaves out empty, so the
// caller decides what is optional. On failure the comma expression stores the reason and yields
// false; error must not be null, and out may be left half filled.
template <int N>
bool ReadVectors(const Json& j, std::string_view key, std::vector<glm::vec<N, float>>& out, std::string* error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array()) return *error = std::string(key) + ": expected an array", false;
    // Checked before reserve, so a huge array is refused before memory is set aside for its
    // vectors.
    if (it->size() > kMaxMeshVertices) return *error = std::string(key) + ": more than " + std::to_string(kMaxMeshVertices) + " entries", false;
    out.reserve(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& e = (*it)[i];
        if (!e.is_array() || e.size() != N)
            return *error = std::string(key) + "[" + std::to_string(i) + "]: expected " + std::to_string(N) + " numbers", false;
        glm::vec<N, float> v;
        for (int k = 0; k < N; ++k) {
            if (!e[static_cast<std::size_t>(k)].is_number())
                return *error = std::string(key) + "[" + std::to_string(i) + "]: expected numbers", false;
            v[k] = e[static_cast<std::size_t>(k)].template get<float>();
            // Tested after the conversion to float, so a number that is finite as a double but too
            // large for a float, such as 1e39, is refused as well.
            if (!std::isfinite(v[k])) return *error = std::string(key) + "[" + std::to_string(i) + "]: not a finite number", false;
        }
        out.push_back(v);
    }
    return true;
}
} // namespace

std::shared_ptr<const Mesh> Parse(std::string_view text, std::string_view fileName, std::string* error) {
    std::string why;
    auto fail = [&](std::string reason) -> std::shared_ptr<const Mesh> {
        if (error) *error = std::string(fileName) + ": " + reason;
        return nullptr;
    };
    // The size is tested first, so oversized text never reaches the JSON parser.
    if (text.size() > kMaxMeshFileBytes) return fail("larger than " + std::to_string(kMaxMeshFileBytes) + " bytes");
    auto json = ParseJson(text, &why);
    if (!json) return fail(why);
    if (!json->is_object()) return fail("expected an object");
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::string(fileName);
    if (!json->contains("positions")) return fail("positions: missing");
    // The reads stop at the first failure, so why holds the reason for that one.
    if (!ReadVectors<3>(*json, "positions", mesh->positions, &why) || !ReadVectors<3>(*json, "normals", mesh->normals, &why) ||
        !ReadVectors<2>(*json, "uvs", mesh->uvs, &why) || !ReadVectors<4>(*json, "colors", mesh->colors, &why))
        return fail(why);
    const std::size_t count = mesh->positions.size();
    // An empty array counts as missing here and in the next two checks. Otherwise the lengths must
    // match, because one index picks the entry from each array.
    if (!mesh->normals.empty() && mesh->normals.size() != count) return fail("normals: " + std::to_string(mesh->normals.size()) + " entries for " + std::to_string(count) + " positions");
    if (!mesh->uvs.empty() && mesh->uvs.size() != count) return fail("uvs: " + std::to_string(mesh->uvs.size()) + " entries for " + std::to_string(count) + " positions");
    if (!mesh->colors.empty() && mesh->colors.size() != count) return fail("colors: " + std::to_string(mesh->colors.size()) + " entries for " + std::to_string(count) + " positions");
    auto idx = json->find("indices");
    if (idx == json->end() || !idx->is_array()) return fail("indices: expected an array");
    if (idx->size() % 3 != 0) return fail("indices: " + std::to_string(idx->size()) + " is not a whole number of triangles");
    if (idx->size() > 3 * kMaxMeshVertices) return fail("indices: too many");
    mesh->indices.reserve(idx->size());
    for (std::size_t i = 0; i < idx->size(); ++i) {
        const Json& e = (*idx)[i];
        // Negative and fractional numbers fail the unsigned test. With 4 positions index 3 passes
        // and 4 does not; with none, only an empty index list does. The normals loop below relies
        // on this to index positions unchecked.
        if (!e.is_number_unsigned() || e.get<unsigned long long>() >= count)
            return fail("indices[" + std::to_string(i) + "]: expected a position index below " + std::to_string(count));
        mesh->indices.push_back(static_cast<std::uint32_t>(e.get<unsigned long long>()));
    }
    if (auto sub = json->find("submeshes"); sub != json->end()) {
        if (!sub->is_array()) return fail("submeshes: expected an array of [firstIndex, indexCount]");
        if (sub->size() > 4096) return fail("submeshes: more than 4096");
        for (std::size_t i = 0; i < sub->size(); ++i) {
            const Json& e = (*sub)[i];
            const std::string at = "submeshes[" + std::to_string(i) + "]: ";
            if (!e.is_array() || e.size() != 2 || !e[0].is_number_unsigned() || !e[1].is_number_unsigned())
                return fail(at + "expected [firstIndex, indexCount]");
            const auto first = e[0].get<unsigned long long>(), n = e[1].get<unsigned long long>();
            if (first % 3 != 0 || n % 3 != 0) return fail(at + "expected whole triangles");
            // Subtracting instead of adding first and n means huge values cannot wrap round and
            // pass. With 9 indices, first 3 and count 9 give 9 > 6 and are refused. Runs may
            // overlap or leave triangles out.
            if (first > mesh->indices.size() || n > mesh->indices.size() - first)
                return fail(at + "runs past the " + std::to_string(mesh->indices.size()) + " indices");
            mesh->submeshes.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(n)});
        }
    }
    if (mesh->uvs.empty()) mesh->uvs.assign(count, Vec2(0.0f));
    if (mesh->normals.empty()) { // flat-ish: each vertex takes the sum of its triangles' normals
        mesh->normals.assign(count, Vec3(0.0f));
        for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
            const auto a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            // Left unnormalised on purpose: its length is twice the triangle's area, so large
            // triangles weigh more in the sum. Legs of 2 and 3 at a right angle add a vector of
            // length 6.
            const Vec3 n = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            mesh->normals[a] += n, mesh->normals[b] += n, mesh->normals[c] += n;
        }
        // A vertex in no triangle, or one whose normals cancel out, has no direction to normalise
        // and takes kUp.
        for (Vec3& n : mesh->normals) n = glm::length(n) > 0 ? glm::normalize(n) : kUp;
    }
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<const Mesh> Get(std::string_view source, std::string* error) {
    // Held while the mesh is built or read, so each source is loaded once even when threads ask
    // together. Parse and the Primitives must therefore never call back into Get or Clear, which
    // would lock the mutex again.
    std::lock_guard lock(gMutex);
    if (auto it = gMeshes.find(source); it != gMeshes.end()) return it->second;
    std::shared_ptr<const Mesh> mesh;
    // Names match exactly, case included; "cube" falls through to the unknown mesh error.
    if (source == "Cube") mesh = std::make_shared<Mesh>(Primitives::Box());
    else if (source == "Sphere") mesh = std::make_shared<Mesh>(Primitives::Sphere());
    else if (source == "Capsule") mesh = std::make_shared<Mesh>(Primitives::Capsule());
    else if (source == "Cylinder") mesh = std::make_shared<Mesh>(Primitives::Cylinder());
    else if (source == "Plane") mesh = std::make_shared<Mesh>(Primitives::Plane());
    else if (source == "Cone") mesh = std::make_shared<Mesh>(Primitives::Cone());
    else if (source.ends_with(".json")) {
        // Read quietly: the caller reports the failure once, with the scene and field it came from.
        std::string why;
        auto text = Resources::Read(source, kMaxMeshFileBytes, &why);
        if (!text) {
            // The source is put in front here because Parse adds the file name to its own errors,
            // while this reason comes from the read.
            if (error) *error = std::string(source) + ": " + why;
            return nullptr;
        }
        mesh = Parse(*text, source, error);
        if (!mesh) return nullptr;
    } else {
        if (error) *error = "unknown mesh '" + std::string(source) + "' (a primitive name or a meshes/*.json path)";
        return nullptr;
    }
    // Reached only on success. A failed source is not remembered, so a later call tries it again.
    gMeshes.emplace(std::string(source), mesh);
    return mesh;
}

void Clear() {
    std::lock_guard lock(gMutex);
    // Meshes still held elsewhere live on through their shared pointers; the next Get makes a new
    // object with a new serial.
    gMeshes.clear();
}

} // namespace MeshLibrary

namespace {
struct MeshRefCodec final : Codec {
    bool Read(void* value, const Json& j, ReadContext& ctx) const override {
        auto& ref = *static_cast<MeshRef*>(value);
        if (j.is_null()) {
            ref = {};
            return true;
        }
        if (!j.is_string()) return ctx.Fail(std::string("expected a mesh name or path, got ") + j.type_name());
        std::string why;
        auto mesh = MeshLibrary::Get(j.get<std::string>(), &why);
        if (!mesh) return ctx.Fail(why);
        // Assigned only once the mesh is loaded, so a failed read leaves the earlier source and
        // mesh as they were.
        ref = {j.get<std::string>(), std::move(mesh)};
        return true;
    }
    Json Write(const void* value, const WriteContext&) const override {
        const auto& ref = *static_cast<const MeshRef*>(value);
        // Without a mesh the slot is written as null, even if source still holds text.
        return ref.mesh ? Json(ref.source) : Json(nullptr);
    }
};
} // namespace

const Codec& CodecOf<MeshRef>::Get() {
    static const MeshRefCodec codec;
    return codec;
}

} // namespace engine
