#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace engine {

class Image;
class MinimapMarker;

// A small overlay map on the HUD. It sits on a UI element (a RectTransform under a canvas) and
// shows every enabled MinimapMarker of the world as a child image placed around the tracked
// object: the tracked object is the rect's centre and `range` world units reach its nearer edge
// (for a round map, its circle).
// The blips are plain RectTransform + Image children, so the UI draws them like any element.
class Minimap : public Component {
    TRIFORM_COMPONENT(Minimap, Component)
public:
    Ref<SceneObject> target;      // the tracked object (the player's current form)
    float range = 60;             // world units from the centre to the rect's nearer edge
    bool rotateWithTarget = true; // the target's heading points up; false: world +z points up
    bool clampToEdge = true;      // markers beyond the range sit just inside the border instead of hiding
    bool round = false;           // the map is the circle inside the rect: blips stay within it, not its corners

    // Re-centres the map on another object (null: the map shows no markers until one is set).
    void SetTarget(SceneObject* newTarget) { target = newTarget; }
    SceneObject* GetTarget() const { return target.Get(); }

    // The place of a world position in this map's rect, relative to its centre, in canvas units.
    // False when there is no target, or the position lies beyond the range and clampToEdge is off.
    bool MapPosition(const Vec3& world, Vec2 halfSize, Vec2& out) const;
    // The tracked object's position and the turn from world to map axes (map x is the turned
    // world x, map up the turned world +z); false with no target. For layouts of many points.
    bool MapFrame(Vec3& origin, Quat& toMap) const { return Frame(origin, toMap); }

    // The blip that shows `marker` on this map, or null (tests and tools).
    SceneObject* BlipOf(const MinimapMarker& marker) const;
    int VisibleBlipCount() const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<Minimap>& t);

private:
    friend class MinimapRegistry;
    struct Blip {
        Ref<SceneObject> object;
        RectTransform* rect = nullptr; // owned by object
        Image* image = nullptr;        // owned by object
        Ref<MinimapMarker> marker;
        // Where it was last placed from: the marker's pose version and the map's layout.
        unsigned long long markerVersion = 0;
        std::uint64_t layout = 0;
        Vec2 inset{0.0f};
        bool placed = false;
    };
    // What every blip's place follows besides its marker: a change re-places them all.
    struct Layout {
        Vec3 origin{0.0f};
        Quat toMap{1, 0, 0, 0};
        Vec2 half{0.0f};
        float range = 0;
        bool round = false, clampToEdge = false, tracking = false;
        bool operator==(const Layout&) const = default;
    };
    void MarkerAdded(MinimapMarker& marker);
    void MarkerRemoved(MinimapMarker& marker);
    void AssignBlips();
    // The tracked object's position and the turn from world to map axes; false with no target.
    bool Frame(Vec3& origin, Quat& toMap) const;
    // Where world +x and +z go on the map, per unit.
    struct Axes {
        Vec2 east{1, 0}, north{0, 1};
    };
    static Axes AxesOf(const Quat& toMap);
    static Quat HeadingTurn(const Quat& rotation);
    bool Place(const Vec3& world, const Vec3& origin, const Axes& axes, Vec2 halfSize, Vec2 inset, Vec2& out) const;
    Blip& BlipAt(std::size_t index);
    static void Paint(Blip& blip, const MinimapMarker& marker);

    Rect MapRect();

    std::vector<Blip> blips_; // pooled: grows to the most markers ever shown, never shrinks
    bool dirty_ = true;
    Layout layout_;
    Axes axes_;
    std::uint64_t layoutStamp_ = 0; // grows with every change of layout_
    // The tracked object's frame, kept while its pose version stays.
    mutable Ref<SceneObject> frameOf_;
    mutable unsigned long long frameVersion_ = 0;
    mutable bool frameTurned_ = false;
    mutable Vec3 frameOrigin_{0.0f};
    mutable Quat frameTurn_{1, 0, 0, 0};
    // The RectTransforms from the root canvas down to this map, kept while the hierarchy's stamp
    // stays (the rect itself is laid out again each frame: its fields are plain).
    static constexpr int kMaxDepth = 16;
    const class Canvas* rectCanvas_ = nullptr;
    const RectTransform* rectChain_[kMaxDepth] = {};
    int rectDepth_ = -1; // -1: not known
    std::uint64_t rectStamp_ = 0;
};

} // namespace engine
