#include "platform/render/StaticBatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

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

// The merged meshes, one a look, in look order; made from the inputs alone, so on any thread.
struct StaticBatch::Merged {
    std::map<Look, Mesh> meshes;
};

namespace {

std::shared_ptr<StaticBatch::Merged> MergeParts(const StaticBatch::Inputs& in) {
    auto merged = std::make_shared<StaticBatch::Merged>();
    const Mat4& toRoot = in.toRoot;
    const glm::mat3 toRootNormal(toRoot);
    for (const StaticBatch::Part& part : in.parts) {
        const Mesh& mesh = *part.mesh;
        const Mat4& world = part.world;
        const glm::mat3 normalWorld = glm::transpose(glm::inverse(glm::mat3(world)));
        const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
        for (std::size_t i = 0; i < mesh.SubMeshCount(); ++i) {
            const StaticBatch::Slot& m = part.slots[i];
            Mesh& out = merged->meshes[{m.texture, part.cast, part.receive}];
            const SubMesh sub = mesh.GetSubMesh(i);
            const Vec4 tint(m.color.r * part.shade, m.color.g * part.shade, m.color.b * part.shade, 1.0f);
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
                out.normals.push_back(glm::normalize(toRootNormal * n));
                out.uvs.push_back(m.tiling > 0 ? WorldUv(p, n, m.tiling)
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
    }
    for (auto& [look, mesh] : merged->meshes)
        if (!mesh.indices.empty()) mesh.RecalculateBounds();
    return merged;
}

// The merge threads, joined when they are done and at the end of the program, so no worker is
// still running (or still exiting) while the process tears down: the leak checker stops every
// thread at exit and trips over one on its way out.
class MergeThreads {
public:
    // Runs `work` on a thread of its own; false when no thread can be had.
    template <class Work>
    bool Start(Work work) {
        std::lock_guard lock(mutex_);
        Reap();
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            threads_.push_back({std::thread([work = std::move(work), done]() mutable {
                                    work();
                                    done->store(true);
                                }),
                                done});
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    ~MergeThreads() {
        std::lock_guard lock(mutex_);
        for (Running& r : threads_) r.thread.join();
    }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Reap() {
        std::erase_if(threads_, [](Running& r) {
            if (!r.done->load()) return false;
            r.thread.join();
            return true;
        });
    }
    std::mutex mutex_;
    std::vector<Running> threads_;
};

MergeThreads& Merges() {
    static MergeThreads merges;
    return merges;
}

} // namespace

void StaticBatch::Start() { Build(); }

StaticBatch::Inputs StaticBatch::Gather() {
    Inputs in;
    in.toRoot = transform().worldToLocalMatrix();
    // Activity from the objects' own switches: a staged tree has no hierarchy flags yet, and
    // the batch's own object counts as on (it merges when it starts).
    const auto walk = [&](auto&& self, Transform& t, bool top) -> void {
        SceneObject& o = t.gameObject();
        if ((!top && !o.activeSelf()) || o.IsDestroyed() || o.GetComponent<Rigidbody>()) return;
        if (!top && t.parent() == &transform() && std::find(skip.begin(), skip.end(), o.name()) != skip.end())
            return;
        auto* renderer = o.GetComponent<MeshRenderer>();
        auto* filter = o.GetComponent<MeshFilter>();
        if (renderer && renderer->enabled() && filter && filter->mesh.mesh) {
            const Mesh& mesh = *filter->mesh.mesh;
            const std::size_t slots = renderer->materialCount();
            const Material plain;
            Part part;
            part.renderer = renderer;
            part.mesh = filter->mesh.mesh;
            part.world = t.localToWorldMatrix();
            part.shade = 1.0f + (PlaceHash(t.position()) * 2.0f - 1.0f) * colorVariation;
            part.cast = renderer->castShadows;
            part.receive = renderer->receiveShadows;
            // One see-through slot keeps the whole renderer drawing by itself.
            bool opaque = true;
            for (std::size_t i = 0; opaque && i < mesh.SubMeshCount(); ++i) {
                const std::size_t slot = slots > 0 && i >= slots ? slots - 1 : i;
                const Material* m = renderer->drawMaterial(slot);
                if (!m) m = &plain;
                opaque = !Blended(*m);
                part.slots.push_back({m->mainTexture, m->color, m->tiling});
            }
            if (opaque) in.parts.push_back(std::move(part));
        }
        for (Transform* child : t.children()) self(self, *child, false);
    };
    walk(walk, transform(), true);
    return in;
}

void StaticBatch::Prepare() {
    if (built_ || prepared_.valid()) return;
    auto inputs = std::make_shared<const Inputs>(Gather());
    std::promise<std::shared_ptr<Merged>> promise;
    prepared_ = promise.get_future().share();
    preparedInputs_ = inputs;
    // A batch removed before its merge ends does not wait for it.
    if (!Merges().Start([inputs, promise = std::move(promise)]() mutable { promise.set_value(MergeParts(*inputs)); })) {
        prepared_ = {}; // no thread to be had: Start merges
        preparedInputs_.reset();
    }
}

void StaticBatch::Build() {
    if (built_) return;
    built_ = true;
    Inputs inputs = Gather();
    std::shared_ptr<Merged> merged;
    tookPrepared_ = prepared_.valid() && *preparedInputs_ == inputs;
    if (tookPrepared_) merged = prepared_.get();
    else merged = MergeParts(inputs);
    prepared_ = {};
    preparedInputs_.reset();
    Apply(*merged, inputs);
}

void StaticBatch::Apply(Merged& merged, const Inputs& inputs) {
    SceneObject& root = gameObject();
    for (auto& [look, mesh] : merged.meshes) {
        if (mesh.indices.empty()) continue;
        mesh.name = root.name() + " batch";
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
    for (const Part& part : inputs.parts) part.renderer->SetEnabled(false);
    merged_ = static_cast<int>(inputs.parts.size());
}

void StaticBatch::Describe(TypeBuilder<StaticBatch>& t) {
    t.Field("skip", &StaticBatch::skip).Field("colorVariation", &StaticBatch::colorVariation);
}

} // namespace engine
