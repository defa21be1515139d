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

void MinimapTerrain::MakeGrid(int reach) {
    TileGrid* grid = gameObject().GetComponent<TileGrid>();
    if (!grid) grid = gameObject().AddComponent<TileGrid>();
    grid_ = grid;
    reach_ = reach;
    side_ = 2 * reach + 1;
    grid->Resize(side_);
    windowValid_ = false;
    std::fill(std::begin(placedColors_), std::end(placedColors_), Color{-1, -1, -1, -1}); // coloured afresh
}

void MinimapTerrain::SlideWindow(int cx, int cz) {
    // The kinds and colours of the cells still in the square stay where they are stored: the
    // ring's start moves with the square, and only the rows and columns that came in start
    // afresh (looked up when they first come near the circle).
    TileGrid& grid = *grid_.Get();
    const bool keep = windowValid_ && windowCleared_ == kindsCleared_;
    const int dx = cx - centerX_, dz = cz - centerZ_;
    const auto count = static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_);
    if (!keep || window_.size() != count || std::abs(dx) >= side_ || std::abs(dz) >= side_) {
        window_.assign(count, kUnknown);
        grid.Resize(side_);
        ringColumn_ = ringRow_ = 0;
    } else {
        grid.Scroll(dx, dz);
        auto turn = [this](int start, int by) {
            const int r = (start + by) % side_;
            return r < 0 ? r + side_ : r;
        };
        ringColumn_ = turn(ringColumn_, dx);
        ringRow_ = turn(ringRow_, dz);
        const Color clear{0, 0, 0, 0};
        auto forget = [&](int i, int k) {
            window_[Slot(i, k)] = kUnknown;
            grid.cell(i, k) = clear;
        };
        const int newColumns = dx > 0 ? side_ - dx : 0, newColumnsEnd = dx > 0 ? side_ : -dx;
        const int newRows = dz > 0 ? side_ - dz : 0, newRowsEnd = dz > 0 ? side_ : -dz;
        for (int k = newRows; k < newRowsEnd; ++k)
            for (int i = 0; i < side_; ++i) forget(i, k);
        for (int k = 0; k < side_; ++k)
            for (int i = newColumns; i < newColumnsEnd; ++i) forget(i, k);
    }
    centerX_ = cx;
    centerZ_ = cz;
    windowValid_ = true;
    windowCleared_ = kindsCleared_;
    probedWithin_ = -1;
}

void MinimapTerrain::ProbeWindow(float within) {
    // Every cell whose centre lies within `within` metres of the centre cell's centre.
    probedWithin_ = within;
    if (!(within >= 0)) return;
    TileGrid& grid = *grid_.Get();
    const float r = within / cell;
    for (int k = 0; k < side_; ++k) {
        const float dz = static_cast<float>(k - reach_);
        const float across = r * r - dz * dz;
        if (!(across >= 0)) continue;
        const float w = std::sqrt(across);
        const int lo = std::max(0, reach_ - static_cast<int>(w)), hi = std::min(side_, reach_ + static_cast<int>(w) + 1);
        for (int i = lo; i < hi; ++i) {
            std::uint8_t& known = window_[Slot(i, k)];
            if (known != kUnknown) continue;
            const int x = centerX_ - reach_ + i, z = centerZ_ - reach_ + k;
            known = static_cast<std::uint8_t>(
                KindAt({(static_cast<float>(x) + 0.5f) * cell, lastOrigin_.y, (static_cast<float>(z) + 0.5f) * cell}));
            grid.cell(i, k) = TileColor(known);
        }
    }
}

Color MinimapTerrain::TileColor(std::uint8_t known) const {
    const auto kind = static_cast<Kind>(known);
    return known == kUnknown || kind == Kind::Nothing ? Color{0, 0, 0, 0} : ColorOf(kind);
}

void MinimapTerrain::Recolour() {
    TileGrid& grid = *grid_.Get();
    for (int k = 0; k < side_; ++k)
        for (int i = 0; i < side_; ++i) grid.cell(i, k) = TileColor(window_[Slot(i, k)]);
}

void MinimapTerrain::HideTiles() {
    if (TileGrid* grid = grid_.Get()) grid->clipRadius = -1;
}

void MinimapTerrain::OnDisable() { HideTiles(); }

int MinimapTerrain::VisibleTileCount() const {
    const TileGrid* grid = grid_.Get();
    return grid && grid->enabled() ? grid->DrawnCount() : 0;
}

void MinimapTerrain::LateUpdate() {
    Vec3 origin{0.0f};
    Quat toMap = QuatIdentity();
    if (!(map_ && map_->enabled() && Time::FrameCount() >= kFirstFrame && map_->MapFrame(origin, toMap))) {
        HideTiles();
        return;
    }
    if (haveOrigin_ && glm::length(origin - lastOrigin_) > kJump) Refresh();
    if (!haveOrigin_) {
        lastOrigin_ = origin; // the floor the walls stand on
        haveOrigin_ = true;
    }
    lastOrigin_.x = origin.x;
    lastOrigin_.z = origin.z;
    const float range = map_->range > 0 && std::isfinite(map_->range) ? map_->range : 1.0f;
    // Places in units of the map's radius: the map's size drops out of the layout.
    const float perMetre = 1.0f / range;
    // Turned with the player, squares need the diagonal to leave no gaps between them.
    const float size = cell * perMetre * (map_->rotateWithTarget ? 1.42f : 1.04f);
    const int reach = static_cast<int>(std::ceil(range / cell)) + 1;
    const int cx = static_cast<int>(std::floor(origin.x / cell)), cz = static_cast<int>(std::floor(origin.z / cell));

    if (reach != reach_ || !grid_ || grid_->side() != side_) MakeGrid(reach);
    TileGrid& grid = *grid_.Get();
    if (cell != placedCell_) {
        windowValid_ = false;
        placedCell_ = cell;
    }
    if (!windowValid_ || windowCleared_ != kindsCleared_ || cx != centerX_ || cz != centerZ_) SlideWindow(cx, cz);
    // The tiles whose centres lie within `inside` metres of the tracked object stay inside the
    // circle (turning the map keeps distances); wherever it stands in its cell, those cells lie
    // within a cell's half diagonal more of the centre cell's centre.
    const float inside = (1.0f - size * 0.7072f) / perMetre;
    const float within = inside + cell * 0.75f;
    if (within != probedWithin_) ProbeWindow(within); // colours what it finds
    const Color colors[4] = {groundColor, wallColor, waterColor, roadColor};
    if (!std::equal(colors, colors + 4, placedColors_)) {
        std::copy(colors, colors + 4, placedColors_);
        Recolour();
    }

    // The grid sits round the centre cell, turned with the map.
    const Vec3 east = toMap * Vec3(cell, 0, 0), north = toMap * Vec3(0, 0, cell);
    grid.stepColumn = Vec2(east.x, east.z) * perMetre;
    grid.stepRow = Vec2(north.x, north.z) * perMetre;
    const Vec3 centre((static_cast<float>(cx) + 0.5f) * cell, origin.y, (static_cast<float>(cz) + 0.5f) * cell);
    const Vec3 d = toMap * (centre - origin);
    grid.corner = Vec2(d.x, d.z) * perMetre - static_cast<float>(reach_) * (grid.stepColumn + grid.stepRow);
    grid.tileSize = size;
    const int west = cx - reach_, south = cz - reach_;
    grid.clipCentre = Vec2(origin.x / cell - 0.5f - static_cast<float>(west), origin.z / cell - 0.5f - static_cast<float>(south));
    grid.clipRadius = inside >= 0 ? inside / cell : -1.0f;
}

} // namespace engine
