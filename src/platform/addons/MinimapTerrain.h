#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/TileGrid.h"

namespace engine {

class Minimap;

// The ground under a Minimap: floor, walls and props, water and roads as small square tiles,
// found by probing the world straight down on a grid around the tracked object. The tiles are a
// TileGrid on this object (laid over the map's rect, drawn before the blips, so under them), one
// cell for each cell of the square round the tracked object's cell, in rows from south to north
// (so they overlap as rows of the world do); a tile that would reach past the map's circle is
// left out. What a probe finds is kept per cell; a jump of the tracked object (a hand-over to
// another site) or Refresh probes again.
//
// A frame only moves and turns the grid and its clip (a few fields); crossing into another cell
// scrolls its ring and colours the row or column that came in. Nothing is made or switched per tile, so the UI's walks never see the tiles.
class MinimapTerrain : public Component {
    TRIFORM_COMPONENT(MinimapTerrain, Component)
public:
    enum class Kind : std::uint8_t { Nothing, Ground, Wall, Water, Road };

    float cell = 2.5f;       // metres between probes
    float wallHeight = 0.6f; // a solid surface this far above the tracked object's feet is a wall
    float probeHeight = 40;  // probes start this high above the tracked object's feet
    Color groundColor{0.3f, 0.4f, 0.32f, 1};
    Color wallColor{0.8f, 0.76f, 0.68f, 1};
    Color waterColor{0.2f, 0.5f, 0.86f, 1};
    Color roadColor{0.12f, 0.12f, 0.14f, 1};
    // Painted surfaces with no collider of their own that read as road: renderers whose first
    // material's name starts with one of these.
    std::vector<std::string> roadMaterials{"Asphalt", "Road"};

    // What a probe finds at a world point (through the cache).
    Kind KindAt(const Vec3& world);
    // Forgets every probe and the roads: the next frame looks again.
    void Refresh();
    // The tiles drawn now.
    int VisibleTileCount() const;
    // The grid the tiles are drawn from (null before the first layout).
    const TileGrid* Tiles() const { return grid_.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<MinimapTerrain>& t);

private:
    struct Road {
        Mat4 toLocal;
        Vec3 lo, hi; // the mesh's box in its own space
    };
    Kind Probe(const Vec3& world) const;
    bool OnRoad(const Vec3& world) const;
    void FindRoads();
    const Color& ColorOf(Kind kind) const;
    void MakeGrid(int reach);
    void SlideWindow(int cx, int cz);
    void ProbeWindow(float within);
    void Recolour();
    Color TileColor(std::uint8_t known) const;
    void HideTiles();
    // Where the kind of the square's cell (column, row) is kept: a ring, as the grid's colours.
    std::size_t Slot(int column, int row) const {
        const int c = column + ringColumn_, r = row + ringRow_;
        return static_cast<std::size_t>(r >= side_ ? r - side_ : r) * static_cast<std::size_t>(side_) +
               static_cast<std::size_t>(c >= side_ ? c - side_ : c);
    }

    Minimap* map_ = nullptr;
    // The cells looked up: open addressing in tables made once at enable, so a new cell in play
    // allocates nothing. kindSlots_[i] is 0xff while slot i is free.
    std::vector<std::uint64_t> cellKeys_;
    std::vector<std::uint8_t> kindSlots_;
    std::size_t cachedCells_ = 0;
    void ClearKinds();
    std::uint32_t kindsCleared_ = 0; // counts the times kinds_ started afresh
    mutable std::vector<RaycastHit> probeHits_;
    std::vector<Road> roads_;
    bool roadsFound_ = false;
    Vec3 lastOrigin_{0.0f};
    bool haveOrigin_ = false;

    // The kinds of the cells of the square `reach` cells round the window's centre cell, row by
    // row from its south-west corner (or kUnknown, not looked up yet); the grid shows them.
    Ref<TileGrid> grid_;
    std::vector<std::uint8_t> window_;
    int ringColumn_ = 0, ringRow_ = 0; // where the square's south-west cell is kept
    int reach_ = -1;
    int side_ = 0; // 2 * reach + 1
    int centerX_ = 0, centerZ_ = 0;
    bool windowValid_ = false;
    std::uint32_t windowCleared_ = 0; // kindsCleared_ when the window was filled
    float probedWithin_ = -1;         // metres round the centre cell's centre looked up so far
    float placedCell_ = 0;
    Color placedColors_[4];
};

} // namespace engine
