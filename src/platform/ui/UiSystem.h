#pragma once
// Routes the mouse, every touch and the keys bound to UI controls, once a frame in BeginFrame:
// press, release and click on Buttons, holds on HoldButtons, drags on VirtualJoysticks.
//
// It reads the pointers after VirtualInput settled them for the frame: its phase comes after the
// input's in the world's walk.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/input/VirtualInput.h"
#include "platform/scene/World.h"
#include "platform/ui/RectTransform.h"

namespace engine {

class Button;
class Canvas;
class HoldButton;
class VirtualJoystick;

class UiSystem : public WorldSystem {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The world's instance, or null when no canvas made one yet (does not make one).
    static UiSystem* Find(World& world);
    // The input source the on-screen controls feed ("ui").
    static InputSourceId Source();

    // Window pixels (top left 0, 0; y down) to the canvas's units (lower left 0, 0; y up).
    static Vec2 ToCanvas(const Canvas& canvas, Vec2 windowPixels);

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    // The topmost element that catches a pointer at that spot, as the UI stands when asked (walked
    // again first if its structure changed since, so it never names an object gone since).
    SceneObject* Raycast(Vec2 windowPixels) const;
    // For the drawer: a pointer that pressed on `control` is still down and over it.
    bool IsPressed(const Component& control) const;
    // The mouse is over `control` and not pressing something else.
    bool IsHovered(const Component& control) const;
    // How many times the hierarchy was walked (the rest of the frames reused the last walk).
    std::size_t WalkCount() const { return walks_; }

    SystemPhase phase() const override { return SystemPhase::Interface; }
    void BeginFrame() override;

private:
    enum class Kind : std::uint8_t { None, Button, Hold, Stick };
    struct CanvasInfo {
        Canvas* canvas;
        Vec2 size;       // canvas units
        bool pointable;  // screen space: pointers reach it
    };
    struct Target {
        SceneObject* object;
        Component* control; // the nearest Button / HoldButton / VirtualJoystick at or above it
        Kind kind;
        Rect rect;
        int canvas;
    };
    struct Hold {
        HoldButton* hold;
        bool interactable;
    };
    struct Stick {
        VirtualJoystick* stick;
        Rect rect;
        int canvas;
        bool interactable;
    };
    // What the walk found that bears on layout and routing, kept while the canvases' hierarchies
    // stay: rects, group flags and raycast flags are plain fields, so Refresh re-reads them each
    // frame from this flat list instead of walking the hierarchy.
    enum class OpKind : std::uint8_t { Rect, Group, Image, Text };
    struct Op {
        OpKind kind;
        Component* component;
    };
    struct Node {
        SceneObject* object;
        int parent; // node index; -1: the canvas's root, laid out as the canvas itself
        int canvas;
        std::uint32_t firstOp, endOp;
        Component* control; // the nearest control at or above it
        Kind kind;
        int hold;  // index in holds_, or -1
        int stick; // index in sticks_, or -1
    };
    struct NodeState {
        Rect rect;
        bool blocks;
        bool interactable;
    };
    struct Inherited {
        int node; // the nearest node at or above, -1 at the root
        Component* control;
        Kind kind;
        bool passThrough; // under a group that lets pointers through: no graphic can catch one
    };
    // An object whose children gave the last walk nothing at all (the minimap's tiles under their
    // layer): while its subtree keeps its stamp, the next walk does not go down there again.
    struct Inert {
        const SceneObject* object;
        bool passThrough;
    };
    struct PointerRecord {
        bool used = false;
        std::int64_t id = 0;
        bool down = false;
        Vec2 position{0.0f};
        Ref<Component> pressed; // the control it went down on, while down
        Kind pressedKind = Kind::None;
        Ref<Component> over;    // the control under it now
    };

    void Collect();
    void Fresh() const;
    void FreshHover() const;
    bool OrderChanged() const;
    bool GraphicWoke() const;
    bool Walk(SceneObject& object, Inherited in, int canvas, bool root);
    bool Graphic(OpKind kind, Component* graphic, const bool& raycastTarget, bool passThrough);
    bool WasInert(const SceneObject& object, bool passThrough) const;
    void Refresh();
    int HitIndex(Vec2 windowPixels) const;
    void Route(PointerRecord& rec, const PointerState& state);
    void Press(PointerRecord& rec, int hit);
    void Release(PointerRecord& rec, int hit);
    static void LetGo(PointerRecord& rec);
    void ClickBoundKeys(const VirtualInput& input);
    void FeedControls(VirtualInput& input);

    World& world_;
    std::vector<Canvas*> canvases_; // enabled, in the order they were enabled
    std::vector<Canvas*> roots_;    // of those, the live root canvases, as of rootsVersion_
    std::uint64_t rootsVersion_ = 0;
    bool rootsKnown_ = false;
    // Capacity stays, so steady frames allocate nothing.
    std::vector<CanvasInfo> order_;     // root canvases, bottom to top, this frame
    std::vector<CanvasInfo> builtFor_;  // the order the nodes below were walked in
    std::uint64_t builtVersion_ = 0; // the world's structure version at the last walk
    bool built_ = false;
    std::size_t walks_ = 0;
    // The rects and targets below are read again lazily: fresh_ says they were this frame.
    std::uint64_t collectedVersion_ = 0; // the world's structure version at the last Collect
    bool fresh_ = false;
    mutable bool hoverStale_ = false; // the mouse's `over` waits for someone to ask
    std::vector<Node> nodes_;           // the walk's result, parents first
    std::vector<Op> ops_;
    // What could make something catch pointers without a structure change: the raycastTarget of
    // the enabled graphics that take none, the blocksRaycasts of groups that let pointers through.
    std::vector<const bool*> sleeping_;
    std::vector<Inert> inert_, inertNext_; // found by the last walk; by the one under way
    std::vector<NodeState> states_;     // per node, this frame
    std::vector<Target> targets_;       // bottom to top, this frame
    std::vector<Button*> buttons_;      // draw order
    std::vector<Hold> holds_;
    std::vector<Stick> sticks_;
    std::vector<NameId> claimed_;
    std::vector<Button*> keyClicks_;
    std::vector<NameId> heldNow_, heldLast_;
    std::vector<std::pair<NameId, float>> axesNow_, axesLast_;
    Vec2 window_{1920, 1080};

    mutable PointerRecord mouse_;
    std::array<PointerRecord, kMaxTouches> touches_{};
};

} // namespace engine
