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
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

constexpr float kJump = 15;                    // metres in a frame that count as a move to another site
constexpr std::size_t kMaxCachedCells = 40000; // past this the cache starts afresh
constexpr std::size_t kCellSlots = 65536;      // a power of two well above the cells kept
constexpr long long kFirstFrame = 3;           // the level's colliders are in the physics world by then
constexpr std::uint8_t kUnknown = 0xff;        // a cell of the window not looked up yet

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
    if (kindSlots_.empty()) {
        cellKeys_.assign(kCellSlots, 0);
        kindSlots_.assign(kCellSlots, kUnknown);
        cachedCells_ = 0;
    }
}

void MinimapTerrain::ClearKinds() {
    std::fill(kindSlots_.begin(), kindSlots_.end(), kUnknown);
    cachedCells_ = 0;
}

void MinimapTerrain::Refresh() {
    ClearKinds();
    roads_.clear();
    roadsFound_ = false;
    haveOrigin_ = false;
    laidHalf_ = -1;
    ++kindsCleared_;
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
        const bool road = std::any_of(roadMaterials.begin(), roadMaterials.end(), [&](const std::string& name) {
            return !name.empty() && m->name.rfind(name, 0) == 0;
        });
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
    PhysicsSystem::Current().RaycastAll(from, {0, -1, 0}, probeHeight + 50, kAllLayers,
                                        QueryTriggerInteraction::Collide, probeHits_);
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
    if (kindSlots_.empty()) { // never enabled: made now
        cellKeys_.assign(kCellSlots, 0);
        kindSlots_.assign(kCellSlots, kUnknown);
    }
    const std::size_t mask = kCellSlots - 1;
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    for (; kindSlots_[at] != kUnknown; at = (at + 1) & mask)
        if (cellKeys_[at] == key) return static_cast<Kind>(kindSlots_[at]);
    if (!roadsFound_) FindRoads();
    if (cachedCells_ >= kMaxCachedCells) {
        ClearKinds();
        ++kindsCleared_;
        at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    }
    const Kind kind = Probe({(static_cast<float>(x) + 0.5f) * cell, world.y, (static_cast<float>(z) + 0.5f) * cell});
    cellKeys_[at] = key;
    kindSlots_[at] = static_cast<std::uint8_t>(kind);
    ++cachedCells_;
    return kind;
}

bool MinimapTerrain::TilesIntact() {
    if (tiles_.empty()) return false;
    // Only a change below the layer can take a tile away: check them then.
    const SceneObject* layer = layer_.Get();
    if (!layer) return false;
    const std::uint64_t stamp = layer->TreeStamp();
    if (stamp == checkedStamp_) return true;
    if (layer->transform().parent() != &transform() || !layerRectRef_) return false;
    for (const Tile& t : tiles_)
        if (!t.object || !t.rectRef || !t.imageRef || t.object->transform().parent() != &layer->transform())
            return false;
    checkedStamp_ = stamp;
    return true;
}

void MinimapTerrain::MakeTiles(int reach) {
    World& world = gameObject().world();
    if (SceneObject* old = layer_.Get()) world.Destroy(old);
    SceneObject* layer = world.CreateObject("Tiles", &transform());
    layer_ = layer;
    layerRect_ = layer->AddComponent<RectTransform>();
    layerRectRef_ = layerRect_;
    layerRect_->anchorMin = layerRect_->anchorMax = layerRect_->pivot = Vec2(0.5f);
    layerRect_->sizeDelta = Vec2(0.0f);
    // The tiles take no pointers: the UI's routing need not watch each of them.
    layer->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    reach_ = reach;
    side_ = 2 * reach + 1;
    const auto count = static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    // Every tile the square could need, made at once: a tile made later would change the HUD's
    // hierarchy as the map scrolls, and the UI would walk it again.
    tiles_.assign(count, Tile{});
    for (Tile& t : tiles_) {
        SceneObject* o = world.CreateObject("Tile", &layer->transform());
        t.object = o;
        t.rect = o->AddComponent<RectTransform>();
        t.rect->anchorMin = t.rect->anchorMax = t.rect->pivot = Vec2(0.5f);
        t.rect->sizeDelta = Vec2(0.0f);
        t.image = o->AddComponent<Image>();
        t.image->raycastTarget = false;
        t.image->color.a = 0;
        t.rectRef = t.rect;
        t.imageRef = t.image;
    }
    shown_ = 0;
    rows_.assign(static_cast<std::size_t>(side_), Row{});
    windowValid_ = false;
    placed_ = false;
    checkedStamp_ = layer->TreeStamp();
}

void MinimapTerrain::SlideWindow(int cx, int cz) {
    // What the cells still in the square were found to be moves with them; the rest is looked up
    // when its tile is first shown.
    const bool keep = windowValid_ && windowCleared_ == kindsCleared_;
    const auto count = static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    slid_.assign(count, kUnknown);
    if (keep) {
        const int dx = cx - centerX_, dz = cz - centerZ_;
        for (int k = 0; k < side_; ++k) {
            const int from = k + dz;
            if (from < 0 || from >= side_) continue;
            const int lo = std::max(0, -dx), hi = std::min(side_, side_ - dx);
            for (int i = lo; i < hi; ++i) slid_[Slot(i, k)] = window_[Slot(i + dx, from)];
        }
    }
    std::swap(window_, slid_);
    centerX_ = cx;
    centerZ_ = cz;
    windowValid_ = true;
    windowCleared_ = kindsCleared_;
}

void MinimapTerrain::Show(int column, int row, Vec2 place) {
    const std::size_t slot = Slot(column, row);
    Tile& t = tiles_[slot];
    std::uint8_t& known = window_[slot];
    if (known == kUnknown) {
        const int x = centerX_ - reach_ + column, z = centerZ_ - reach_ + row;
        known = static_cast<std::uint8_t>(
            KindAt({(static_cast<float>(x) + 0.5f) * cell, lastOrigin_.y, (static_cast<float>(z) + 0.5f) * cell}));
    }
    const auto kind = static_cast<Kind>(known);
    if (kind == Kind::Nothing) {
        Hide(t);
        return;
    }
    t.rect->anchoredPosition = place;
    t.rect->sizeDelta = Vec2(placedSize_);
    t.image->color = ColorOf(kind);
    if (!t.shown) {
        t.shown = true;
        ++shown_;
    }
}

void MinimapTerrain::Hide(Tile& tile) {
    if (!tile.shown) return;
    tile.shown = false;
    --shown_;
    tile.image->color.a = 0;
    tile.rect->sizeDelta = Vec2(0.0f);
}

void MinimapTerrain::HideAll() {
    for (Row& r : rows_) r = Row{};
    if (shown_ == 0) return;
    if (!TilesIntact()) { // lost with the HUD's objects: made again when needed
        tiles_.clear();
        shown_ = 0;
        reach_ = -1;
        return;
    }
    for (Tile& t : tiles_) Hide(t);
}

void MinimapTerrain::LateUpdate() {
    const auto* rt = gameObject().GetComponent<RectTransform>();
    Vec3 origin{0.0f};
    Quat toMap = QuatIdentity();
    const Rect rect = rt ? rt->WorldRect() : Rect{};
    const float half = std::min(rect.width, rect.height) * 0.5f;
    const bool ready =
        map_ && map_->enabled() && half > 0 && Time::FrameCount() >= kFirstFrame && map_->MapFrame(origin, toMap);
    if (!ready) {
        laidHalf_ = -1; // lay out afresh once it can
        HideAll();
        return;
    }
    if (haveOrigin_ && glm::length(origin - lastOrigin_) > kJump) Refresh();
    // Still where it was laid out last: the tiles are right as they are.
    if (half == laidHalf_ && glm::length(origin - laidOrigin_) < 0.02f &&
        std::abs(glm::dot(toMap, laidTurn_)) > 0.99999f)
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

    if (reach != reach_ || !TilesIntact()) MakeTiles(reach);
    // Into another cell (or the probes started afresh): every tile shows another cell now.
    bool recolour = false, replace = false;
    if (cell != placedCell_) {
        windowValid_ = false;
        placedCell_ = cell;
    }
    if (!windowValid_ || windowCleared_ != kindsCleared_ || cx != centerX_ || cz != centerZ_) {
        SlideWindow(cx, cz);
        recolour = true;
    }
    const Color colors[4] = {groundColor, wallColor, waterColor, roadColor};
    if (!std::equal(colors, colors + 4, placedColors_)) {
        std::copy(colors, colors + 4, placedColors_);
        recolour = true;
    }
    if (!placed_ || scale != placedScale_ || size != placedSize_) recolour = true; // sizes too
    // Turned or zoomed: every tile goes to another place.
    if (recolour || toMap != placedTurn_) {
        const Vec3 east = toMap * Vec3(cell, 0, 0), north = toMap * Vec3(0, 0, cell);
        stepEast_ = Vec2(east.x, east.z) * scale;
        stepNorth_ = Vec2(north.x, north.z) * scale;
        placedTurn_ = toMap;
        placedScale_ = scale;
        placedSize_ = size;
        placed_ = true;
        replace = true;
    }
    // The tiles sit round their layer, which sits where the centre cell is on the map.
    const Vec3 centre((static_cast<float>(cx) + 0.5f) * cell, origin.y, (static_cast<float>(cz) + 0.5f) * cell);
    const Vec3 d = toMap * (centre - origin);
    layerRect_->anchoredPosition = Vec2(d.x, d.z) * scale;

    // Row by row, the cells whose tile stays inside the circle: their centres within `inside`
    // metres of the tracked object (turning the map keeps distances).
    const float inside = (half - size * 0.7072f) / scale;
    const int west = cx - reach_, south = cz - reach_;
    for (int k = 0; k < side_; ++k) {
        Row next;
        const float dz = (static_cast<float>(south + k) + 0.5f) * cell - origin.z;
        const float across = inside * inside - dz * dz;
        if (inside >= 0 && across >= 0) {
            const float w = std::sqrt(across);
            // Columns i with |(west + i + 0.5) * cell - origin.x| <= w.
            const float first = std::ceil((origin.x - w) / cell - 0.5f) - static_cast<float>(west);
            const float last = std::floor((origin.x + w) / cell - 0.5f) - static_cast<float>(west);
            next.lo = std::clamp(static_cast<int>(first), 0, side_);
            next.hi = std::clamp(static_cast<int>(last) + 1, next.lo, side_);
        }
        Row& was = rows_[static_cast<std::size_t>(k)];
        // Off the ends of the row now.
        for (int i = was.lo; i < std::min(was.hi, next.lo); ++i) Hide(tiles_[Slot(i, k)]);
        for (int i = std::max(was.lo, next.hi); i < was.hi; ++i) Hide(tiles_[Slot(i, k)]);
        const Vec2 first =
            static_cast<float>(next.lo - reach_) * stepEast_ + static_cast<float>(k - reach_) * stepNorth_;
        if (recolour) {
            Vec2 p = first;
            for (int i = next.lo; i < next.hi; ++i, p += stepEast_) Show(i, k, p);
        } else {
            // The ends that came inside are shown; with a turn, the tiles still inside move.
            const int keptLo = std::max(next.lo, was.lo), keptHi = std::max(keptLo, std::min(next.hi, was.hi));
            for (int i = next.lo; i < std::min(next.hi, keptLo); ++i)
                Show(i, k, first + static_cast<float>(i - next.lo) * stepEast_);
            if (replace) {
                Tile* row = &tiles_[Slot(0, k)];
                Vec2 p = first + static_cast<float>(keptLo - next.lo) * stepEast_;
                for (int i = keptLo; i < keptHi; ++i, p += stepEast_)
                    if (row[i].shown) row[i].rect->anchoredPosition = p;
            }
            for (int i = std::max(next.lo, keptHi); i < next.hi; ++i)
                Show(i, k, first + static_cast<float>(i - next.lo) * stepEast_);
        }
        was = next;
    }
}

} // namespace engine
