#include "platform/render/StaticBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"

namespace engine {

namespace {

// The tiling is baked into the uvs, so parts tiled differently still share a batch.
struct Look {
    std::string texture;
    bool cast, receive;
    bool operator<(const Look& o) const {
        return std::tie(texture, cast, receive) < std::tie(o.texture, o.cast, o.receive);
    }
};

// 0..1 from an object's place, so its shade does not change between runs or loads.
float PlaceHash(const Vec3& p) {
    const auto q = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 10.0f))); };
    std::uint32_t h = q(p.x) * 73856093u ^ q(p.y) * 19349663u ^ q(p.z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Box projection: the two world axes across the face's main direction.
Vec2 WorldUv(const Vec3& p, const Vec3& n, float tiling) {
    const Vec3 a = glm::abs(n);
    Vec2 uv;
    if (a.y >= a.x && a.y >= a.z) uv = {p.x, p.z};
    else if (a.x >= a.z) uv = {p.z, p.y};
    else uv = {p.x, p.y};
    return uv / tiling;
}

bool Blended(const Material& m) { return m.color.a < 0.999f || m.waves > 0; }

} // namespace

void StaticBatch::Start() { Build(); }

void StaticBatch::Build() {
    if (built_) return;
    built_ = true;
    SceneObject& root = gameObject();
    const Mat4 toRoot = transform().worldToLocalMatrix();
    std::map<Look, Mesh> meshes;
    std::vector<MeshRenderer*> done;

    std::function<void(Transform&, bool)> walk = [&](Transform& t, bool top) {
        SceneObject& o = t.gameObject();
        if (!o.activeInHierarchy() || o.GetComponent<Rigidbody>()) return;
        if (!top && t.parent() == &transform() &&
            std::find(skip.begin(), skip.end(), o.name()) != skip.end())
            return;
        auto* renderer = o.GetComponent<MeshRenderer>();
        auto* filter = o.GetComponent<MeshFilter>();
        if (renderer && renderer->enabled() && filter && filter->mesh.mesh) {
            const Mesh& mesh = *filter->mesh.mesh;
            const Mat4 world = t.localToWorldMatrix();
            const glm::mat3 normalWorld = glm::transpose(glm::inverse(glm::mat3(world)));
            const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
            const float shade = 1.0f + (PlaceHash(t.position()) * 2.0f - 1.0f) * colorVariation;
            const std::size_t slots = renderer->materialCount();
            const Material plain;
            auto slotMaterial = [&](std::size_t i) {
                const std::size_t slot = slots > 0 && i >= slots ? slots - 1 : i;
                const Material* m = renderer->drawMaterial(slot);
                return m ? m : &plain;
            };
            // One see-through slot keeps the whole renderer drawing by itself.
            bool opaque = true;
            for (std::size_t i = 0; i < mesh.SubMeshCount(); ++i) opaque = opaque && !Blended(*slotMaterial(i));
            for (std::size_t i = 0; opaque && i < mesh.SubMeshCount(); ++i) {
                const Material* m = slotMaterial(i);
                Mesh& out = meshes[{m->mainTexture, renderer->castShadows, renderer->receiveShadows}];
                const SubMesh sub = mesh.GetSubMesh(i);
                const Vec4 tint(m->color.r * shade, m->color.g * shade, m->color.b * shade, 1.0f);
                // Vertices are copied per submesh run, so each run keeps its own tint.
                std::uint32_t lo = ~0u, hi = 0;
                for (std::uint32_t k = sub.firstIndex; k < sub.firstIndex + sub.indexCount; ++k)
                    lo = std::min(lo, mesh.indices[k]), hi = std::max(hi, mesh.indices[k]);
                if (lo > hi) continue;
                const auto base = static_cast<std::uint32_t>(out.positions.size());
                for (std::uint32_t v = lo; v <= hi; ++v) {
                    const Vec3 p = Vec3(world * Vec4(mesh.positions[v], 1.0f));
                    Vec3 n = v < mesh.normals.size() ? normalWorld * mesh.normals[v] : kUp;
                    n = glm::length(n) > 0 ? glm::normalize(n) : kUp;
                    out.positions.push_back(Vec3(toRoot * Vec4(p, 1.0f)));
                    out.normals.push_back(glm::normalize(glm::mat3(toRoot) * n));
                    out.uvs.push_back(m->tiling > 0 ? WorldUv(p, n, m->tiling)
                                                    : (v < mesh.uvs.size() ? mesh.uvs[v] : Vec2(0.0f)));
                    out.colors.push_back(tint * (v < mesh.colors.size() ? mesh.colors[v] : Vec4(1.0f)));
                }
                for (std::uint32_t k = sub.firstIndex; k + 2 < sub.firstIndex + sub.indexCount; k += 3) {
                    const std::uint32_t a = base + mesh.indices[k] - lo, b = base + mesh.indices[k + 1] - lo,
                                        c = base + mesh.indices[k + 2] - lo;
                    if (mirrored) out.indices.insert(out.indices.end(), {a, c, b});
                    else out.indices.insert(out.indices.end(), {a, b, c});
                }
            }
            if (opaque) done.push_back(renderer);
        }
        for (Transform* child : t.children()) walk(*child, false);
    };
    walk(transform(), true);

    for (auto& [look, mesh] : meshes) {
        if (mesh.indices.empty()) continue;
        mesh.name = root.name() + " batch";
        mesh.RecalculateBounds();
        SceneObject* o = root.world().CreateObject("Batch" + std::to_string(batches_ + 1), &transform());
        o->transform().SetLocalPosition(Vec3(0.0f));
        o->transform().SetLocalRotation(QuatIdentity());
        o->transform().SetLocalScale(Vec3(1.0f));
        auto* filter = o->AddComponent<MeshFilter>();
        filter->mesh = {std::string(), std::make_shared<const Mesh>(std::move(mesh))};
        auto material = std::make_shared<Material>();
        material->name = "Batched " + (look.texture.empty() ? std::string("plain") : look.texture);
        material->mainTexture = look.texture;
        auto* renderer = o->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(std::move(material));
        renderer->castShadows = look.cast;
        renderer->receiveShadows = look.receive;
        ++batches_;
    }
    for (MeshRenderer* r : done) r->SetEnabled(false);
    merged_ = static_cast<int>(done.size());
}

void StaticBatch::Describe(TypeBuilder<StaticBatch>& t) {
    t.Field("skip", &StaticBatch::skip).Field("colorVariation", &StaticBatch::colorVariation);
}

} // namespace engine
