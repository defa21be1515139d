#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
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

    void OnEnable() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<MinimapTerrain>& t);

private:
    struct Tile {
        Ref<SceneObject> object;
        RectTransform* rect = nullptr;
        Image* image = nullptr;
    };
    struct Road {
        Mat4 toLocal;
        Vec3 lo, hi; // the mesh's box in its own space
    };
    Kind Probe(const Vec3& world) const;
    bool OnRoad(const Vec3& world) const;
    void FindRoads();
    Tile& TileAt(std::size_t index);
    const Color& ColorOf(Kind kind) const;
    static void Hide(Tile& tile);

    Minimap* map_ = nullptr;
    std::unordered_map<std::uint64_t, Kind> kinds_;
    mutable std::vector<RaycastHit> probeHits_;
    std::vector<Road> roads_;
    bool roadsFound_ = false;
    std::vector<Tile> tiles_; // pooled: grows to the most tiles ever shown
    int shown_ = 0;
    Vec3 lastOrigin_{0.0f};
    bool haveOrigin_ = false;
    // Where the last layout was made: a map standing still is not laid out again.
    Vec3 laidOrigin_{0.0f};
    Quat laidTurn_{1, 0, 0, 0};
    float laidHalf_ = -1;
};

} // namespace engine
