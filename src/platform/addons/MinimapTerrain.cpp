#include "platform/addons/MinimapTerrain.h"

#include <algorithm>
#include <cmath>

#include "platform/addons/Minimap.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderScene.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

constexpr float kJump = 15;                   // metres in a frame that count as a move to another site
constexpr std::size_t kMaxCachedCells = 40000; // past this the cache starts afresh
constexpr long long kFirstFrame = 3;           // the level's colliders are in the physics world by then

std::uint64_t CellKey(int x, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

} // namespace

void MinimapTerrain::Describe(TypeBuilder<MinimapTerrain>& t) {
    t.Field("cell", &MinimapTerrain::cell)
        .Field("wallHeight", &MinimapTerrain::wallHeight)
        .Field("probeHeight", &MinimapTerrain::probeHeight)
        .Field("groundColor", &MinimapTerrain::groundColor)
        .Field("wallColor", &MinimapTerrain::wallColor)
        .Field("waterColor", &MinimapTerrain::waterColor)
        .Field("roadColor", &MinimapTerrain::roadColor)
        .Field("roadMaterials", &MinimapTerrain::roadMaterials)
        .Method("Refresh", &MinimapTerrain::Refresh);
}

void MinimapTerrain::OnEnable() {
    map_ = gameObject().GetComponent<Minimap>();
    if (!map_)
        if (const Transform* p = transform().parent()) map_ = p->gameObject().GetComponent<Minimap>();
    if (!(cell > 0.1f) || !std::isfinite(cell)) cell = 2.5f;
}

void MinimapTerrain::Refresh() {
    kinds_.clear();
    roads_.clear();
    roadsFound_ = false;
    haveOrigin_ = false;
    laidHalf_ = -1;
}

const Color& MinimapTerrain::ColorOf(Kind kind) const {
    switch (kind) {
    case Kind::Wall: return wallColor;
    case Kind::Water: return waterColor;
    case Kind::Road: return roadColor;
    default: return groundColor;
    }
}

void MinimapTerrain::FindRoads() {
    roadsFound_ = true;
    roads_.clear();
    for (BaseRenderer* r : gameObject().world().System<RenderScene>().renderers()) {
        const auto* mr = dynamic_cast<MeshRenderer*>(r);
        const Material* m = mr ? mr->sharedMaterial() : nullptr;
        const auto* filter = mr ? mr->gameObject().GetComponent<MeshFilter>() : nullptr;
        if (!m || !filter || !filter->mesh.mesh || filter->mesh.mesh->positions.empty()) continue;
        const bool road = std::any_of(roadMaterials.begin(), roadMaterials.end(),
                                      [&](const std::string& name) { return !name.empty() && m->name.rfind(name, 0) == 0; });
        if (!road) continue;
        Road entry{glm::inverse(mr->transform().localToWorldMatrix()), Vec3(INFINITY), Vec3(-INFINITY)};
        for (const Vec3& v : filter->mesh.mesh->positions) {
            entry.lo = glm::min(entry.lo, v);
            entry.hi = glm::max(entry.hi, v);
        }
        roads_.push_back(entry);
    }
}

bool MinimapTerrain::OnRoad(const Vec3& world) const {
    for (const Road& r : roads_) {
        const Vec3 p = Vec3(r.toLocal * Vec4(world, 1.0f));
        // Across and along only: the paint lies a hair over the ground the probe hit.
        if (p.x >= r.lo.x && p.x <= r.hi.x && p.z >= r.lo.z && p.z <= r.hi.z) return true;
    }
    return false;
}

MinimapTerrain::Kind MinimapTerrain::Probe(const Vec3& world) const {
    static const NameId kWater = InternName("Water");
    const Vec3 from(world.x, lastOrigin_.y + probeHeight, world.z);
    // Into a kept buffer: a probe runs for every new cell the map scrolls over.
    PhysicsSystem::Current().RaycastAll(from, {0, -1, 0}, probeHeight + 50, kAllLayers, QueryTriggerInteraction::Collide,
                                        probeHits_);
    for (const RaycastHit& hit : probeHits_) {
        const Collider* c = hit.collider;
        if (!c) continue;
        if (c->isTrigger) {
            if (c->gameObject().CompareTag(kWater)) return Kind::Water;
            continue; // pickups, checkpoints, zones
        }
        if (hit.rigidbody && !hit.rigidbody->isKinematic) continue; // the player, enemies, loose crates
        if (hit.point.y > lastOrigin_.y + wallHeight) return Kind::Wall;
        return OnRoad(hit.point) ? Kind::Road : Kind::Ground;
    }
    return Kind::Nothing;
}

MinimapTerrain::Kind MinimapTerrain::KindAt(const Vec3& world) {
    const int x = static_cast<int>(std::floor(world.x / cell)), z = static_cast<int>(std::floor(world.z / cell));
    const std::uint64_t key = CellKey(x, z);
    if (auto it = kinds_.find(key); it != kinds_.end()) return it->second;
    if (!roadsFound_) FindRoads();
    if (kinds_.size() >= kMaxCachedCells) kinds_.clear();
    const Kind kind = Probe({(static_cast<float>(x) + 0.5f) * cell, world.y, (static_cast<float>(z) + 0.5f) * cell});
    kinds_.emplace(key, kind);
    return kind;
}

MinimapTerrain::Tile& MinimapTerrain::TileAt(std::size_t index) {
    if (index < tiles_.size() && tiles_[index].object) return tiles_[index];
    if (index >= tiles_.size()) tiles_.resize(index + 1);
    Tile& t = tiles_[index];
    SceneObject* o = gameObject().world().CreateObject("Tile", &transform());
    t.object = o;
    t.rect = o->AddComponent<RectTransform>();
    t.rect->anchorMin = t.rect->anchorMax = t.rect->pivot = Vec2(0.5f);
    t.image = o->AddComponent<Image>();
    t.image->raycastTarget = false;
    return t;
}

void MinimapTerrain::LateUpdate() {
    std::size_t used = 0;
    const auto* rt = gameObject().GetComponent<RectTransform>();
    Vec3 origin{0.0f};
    Quat toMap = QuatIdentity();
    const Rect rect = rt ? rt->WorldRect() : Rect{};
    const float half = std::min(rect.width, rect.height) * 0.5f;
    const bool ready = map_ && map_->enabled() && half > 0 && Time::FrameCount() >= kFirstFrame &&
                       map_->MapFrame(origin, toMap);
    if (ready) {
        if (haveOrigin_ && glm::length(origin - lastOrigin_) > kJump) Refresh();
        // Still where it was laid out last: the tiles are right as they are.
        if (half == laidHalf_ && glm::length(origin - laidOrigin_) < 0.02f && std::abs(glm::dot(toMap, laidTurn_)) > 0.99999f)
            return;
        laidHalf_ = half;
        laidOrigin_ = origin;
        laidTurn_ = toMap;
        if (!haveOrigin_) {
            lastOrigin_ = origin; // the floor the walls stand on
            haveOrigin_ = true;
        }
        lastOrigin_.x = origin.x;
        lastOrigin_.z = origin.z;
        const float range = map_->range > 0 && std::isfinite(map_->range) ? map_->range : 1.0f;
        const float scale = half / range;
        // Turned with the player, squares need the diagonal to leave no gaps between them.
        const float size = cell * scale * (map_->rotateWithTarget ? 1.42f : 1.04f);
        const int reach = static_cast<int>(std::ceil(range / cell)) + 1;
        const int cx = static_cast<int>(std::floor(origin.x / cell)), cz = static_cast<int>(std::floor(origin.z / cell));
        // Every tile the square round the player could need, made at once: a tile made later
        // would change the HUD's hierarchy as the map scrolls.
        const std::size_t most = static_cast<std::size_t>(2 * reach + 1) * static_cast<std::size_t>(2 * reach + 1);
        for (std::size_t i = tiles_.size(); i < most; ++i) Hide(TileAt(i));
        for (int z = cz - reach; z <= cz + reach; ++z)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const Vec3 at((static_cast<float>(x) + 0.5f) * cell, origin.y, (static_cast<float>(z) + 0.5f) * cell);
                const Vec3 d = toMap * (at - origin);
                const Vec2 p = Vec2(d.x, d.z) * scale;
                if (glm::length(p) + size * 0.7072f > half) continue;
                const Kind kind = KindAt(at);
                if (kind == Kind::Nothing) continue;
                Tile& t = TileAt(used++);
                t.rect->anchoredPosition = p;
                t.rect->sizeDelta = Vec2(size);
                t.image->color = ColorOf(kind);
            }
    }
    if (!ready) laidHalf_ = -1; // lay out afresh once it can
    shown_ = static_cast<int>(used);
    // Spare tiles are hidden, not switched off: switching would change the HUD's hierarchy, and
    // the UI would walk it again every frame the map scrolls.
    for (std::size_t i = used; i < tiles_.size(); ++i)
        if (tiles_[i].object && tiles_[i].image->color.a != 0) Hide(tiles_[i]);
}

void MinimapTerrain::Hide(Tile& tile) {
    tile.image->color.a = 0;
    tile.rect->sizeDelta = Vec2(0.0f);
}

} // namespace engine
