#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Reflect.h"

namespace engine {

class Image;
class Minimap;
class RectTransform;

// The ground under a Minimap: floor, walls and props, water and roads as small square tiles,
// found by probing the world straight down on a grid around the tracked object. It sits on a
// child of the map laid out over the map's rect, before the blips, so the tiles draw under them;
// a tile that would reach past the map's circle is left out. What a probe finds is kept per
// cell; a jump of the tracked object (a hand-over to another site) or Refresh probes again.
//
// The tiles live under one child object, "Tiles", one tile for each cell of the square round
// the tracked object's cell, in rows from south to north (so they overlap as rows of the world
// do). Moving within a cell only slides that object and shows or hides tiles at the rim;
// crossing into another cell recolours the tiles, turning the map re-places them.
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
    int VisibleTileCount() const { return shown_; }
    // The object the tiles are children of (null before the first layout).
    SceneObject* TileLayer() const { return layer_.Get(); }

    void OnEnable() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<MinimapTerrain>& t);

private:
    struct Tile {
        Ref<SceneObject> object;
        Ref<RectTransform> rectRef;
        Ref<Image> imageRef;
        RectTransform* rect = nullptr; // valid while the refs are (checked when the layer changes)
        Image* image = nullptr;
        bool shown = false;
    };
    struct Road {
        Mat4 toLocal;
        Vec3 lo, hi; // the mesh's box in its own space
    };
    struct Row {
        int lo = 0, hi = 0; // the columns inside the circle: [lo, hi)
    };
    Kind Probe(const Vec3& world) const;
    bool OnRoad(const Vec3& world) const;
    void FindRoads();
    const Color& ColorOf(Kind kind) const;
    bool TilesIntact();
    void MakeTiles(int reach);
    void SlideWindow(int cx, int cz);
    std::size_t Slot(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(column);
    }
    void Show(int column, int row, Vec2 place);
    void Hide(Tile& tile);
    void HideAll();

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
    int shown_ = 0;
    Vec3 lastOrigin_{0.0f};
    bool haveOrigin_ = false;
    // Where the last layout was made: a map standing still is not laid out again.
    Vec3 laidOrigin_{0.0f};
    Quat laidTurn_{1, 0, 0, 0};
    float laidHalf_ = -1;

    // The tiles, one per cell of the square `reach` cells round the window's centre cell, row by
    // row from its south-west corner; the kinds of those cells (or kUnknown, not looked up yet).
    Ref<SceneObject> layer_;
    Ref<RectTransform> layerRectRef_;
    RectTransform* layerRect_ = nullptr; // valid while the ref is
    std::uint64_t checkedStamp_ = 0;     // the layer's tree stamp when the tiles were last checked
    std::vector<Tile> tiles_;
    std::vector<std::uint8_t> window_, slid_;
    std::vector<Row> rows_;
    int reach_ = -1;
    int side_ = 0; // 2 * reach + 1
    int centerX_ = 0, centerZ_ = 0;
    bool windowValid_ = false;
    std::uint32_t windowCleared_ = 0; // kindsCleared_ when the window was filled
    // How the tiles are placed: the map positions of one cell's step east and north, the size.
    bool placed_ = false;
    Quat placedTurn_{1, 0, 0, 0};
    float placedScale_ = 0, placedSize_ = 0, placedCell_ = 0;
    Color placedColors_[4];
    Vec2 stepEast_{0.0f}, stepNorth_{0.0f};
};

} // namespace engine
