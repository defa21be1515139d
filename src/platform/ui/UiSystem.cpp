#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Display.h"
#include "platform/ui/HoldButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualJoystick.h"

namespace engine {
namespace {

template <class T>
T* As(Component* c) {
    return c->Type().IsA(TypeOf<T>()) ? static_cast<T*>(c) : nullptr;
}

// Objects with fewer children are walked again: a list of them would cost more than it saves.
constexpr std::size_t kInertChildren = 8;

bool HasCanvasAbove(const SceneObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return true;
    return false;
}

} // namespace

void UiSystem::LetGo(PointerRecord& rec) {
    rec.down = false;
    rec.pressed = nullptr;
    rec.pressedKind = Kind::None;
}

UiSystem::UiSystem(World& world) : world_(world) {}

UiSystem::~UiSystem() {
    if (VirtualInput* in = VirtualInput::Current()) in->ReleaseSource(Source());
}

UiSystem* UiSystem::Find(World& world) {
    for (WorldSystem* s : world.systems())
        if (auto* ui = dynamic_cast<UiSystem*>(s)) return ui;
    return nullptr;
}

InputSourceId UiSystem::Source() {
    static const InputSourceId id = VirtualInput::RegisterSource("ui");
    return id;
}

Vec2 UiSystem::ToCanvas(const Canvas& canvas, Vec2 windowPixels) {
    // A screen-space canvas covers the window; going through the fraction of the window keeps this
    // right even before the canvas was told the window size.
    const Vec2 window = Display::WindowSize();
    const Vec2 f{windowPixels.x / window.x, 1.0f - windowPixels.y / window.y};
    return canvas.size() * f;
}

void UiSystem::AddCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
    rootsKnown_ = false;
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    rootsKnown_ = false;
}

void UiSystem::BeginFrame() {
    VirtualInput* input = VirtualInput::Current();
    window_ = Display::WindowSize();
    Collect();
    if (!input) return;

    // With no pointer down, going down or coming up, nothing is pressed or dragged: the layout is
    // read again only when something asks (a hover, a held control, a raycast).
    const PointerState& mouse = input->Mouse();
    bool pointing = mouse.down || mouse.pressedThisFrame || mouse.releasedThisFrame || mouse_.down ||
                    !input->Touches().empty();
    for (const PointerRecord& t : touches_) pointing = pointing || t.down;
    if (pointing) {
        Refresh();
        Route(mouse_, mouse);
        hoverStale_ = false;
    } else {
        mouse_.position = mouse.position;
        hoverStale_ = true;
    }
    for (PointerRecord& t : touches_) t.used = false;
    for (const TouchState& touch : input->Touches()) {
        PointerRecord* rec = nullptr;
        for (PointerRecord& t : touches_)
            if (t.down && t.id == touch.id && !t.used) rec = &t;
        if (!rec)
            for (PointerRecord& t : touches_)
                if (!t.down && !t.used) {
                    t = PointerRecord{};
                    t.id = touch.id;
                    rec = &t;
                    break;
                }
        if (!rec) continue;
        rec->used = true;
        Route(*rec, touch);
    }
    // A finger gone without a release (input reset): it lets go of what it held, no click.
    for (PointerRecord& t : touches_)
        if (!t.used && t.down) t = PointerRecord{};

    ClickBoundKeys(*input);
    FeedControls(*input);
}

void UiSystem::Fresh() const {
    // Only ever made as a world's system, never const itself: a query brings the routing up to
    // date, walking the canvases again first when their structure moved since.
    auto* self = const_cast<UiSystem*>(this);
    if (built_ && world_.StructureVersion() != collectedVersion_) self->Collect();
    if (!fresh_) self->Refresh();
}

void UiSystem::FreshHover() const {
    if (!hoverStale_) return;
    Fresh();
    const int hit = HitIndex(mouse_.position);
    mouse_.over = hit < 0 ? nullptr : targets_[static_cast<std::size_t>(hit)].control;
    hoverStale_ = false;
}

void UiSystem::Collect() {
    // Which canvases are live roots changes only with the structure (activation, enabling,
    // parents, a canvas added or destroyed).
    if (!rootsKnown_ || world_.StructureVersion() != rootsVersion_) {
        roots_.clear();
        for (Canvas* c : canvases_)
            if (!c->IsDestroyed() && c->isActiveAndEnabled() && !HasCanvasAbove(c->gameObject())) roots_.push_back(c);
        rootsVersion_ = world_.StructureVersion();
        rootsKnown_ = true;
    }
    order_.clear();
    // Bottom to top: sortingOrder, then the order canvases were enabled (file order in a scene).
    // Insertion sort: stable, no allocation, and there are few canvases.
    for (Canvas* c : roots_) {
        CanvasInfo info{c, Vec2(0.0f), c->renderMode != Canvas::RenderMode::WorldSpace}; // sized by Refresh
        auto at = order_.end();
        while (at != order_.begin() && (at - 1)->canvas->sortingOrder > c->sortingOrder) --at;
        order_.insert(at, info);
    }
    // A change in a canvas's subtree stamps the canvas's object (scene layer); what happens above
    // it (an enemy carrying its health bar) reaches the walk only through the roots and order.
    std::uint64_t newest = 0;
    for (const CanvasInfo& info : order_) newest = std::max(newest, info.canvas->gameObject().TreeStamp());
    if (!built_ || newest > builtVersion_ || OrderChanged() || GraphicWoke()) {
        nodes_.clear();
        ops_.clear();
        sleeping_.clear();
        buttons_.clear();
        holds_.clear();
        sticks_.clear();
        inertNext_.clear();
        for (std::size_t i = 0; i < order_.size(); ++i)
            Walk(order_[i].canvas->gameObject(), Inherited{-1, nullptr, Kind::None, false}, static_cast<int>(i), true);
        std::swap(inert_, inertNext_);
        builtFor_.assign(order_.begin(), order_.end());
        builtVersion_ = world_.StructureVersion();
        built_ = true;
        ++walks_;
    }
    collectedVersion_ = world_.StructureVersion();
    fresh_ = false;
}

bool UiSystem::GraphicWoke() const {
    return std::any_of(sleeping_.begin(), sleeping_.end(), [](const bool* raycastTarget) { return *raycastTarget; });
}

bool UiSystem::OrderChanged() const {
    if (order_.size() != builtFor_.size()) return true;
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i].canvas != builtFor_[i].canvas || order_[i].pointable != builtFor_[i].pointable) return true;
    return false;
}

bool UiSystem::Walk(SceneObject& object, Inherited in, int canvas, bool root) {
    if (!object.activeInHierarchy()) return false;
    const std::size_t nodesBefore = nodes_.size();
    const auto firstOp = static_cast<std::uint32_t>(ops_.size());
    bool matters = false; // something here or below can catch a pointer
    Button* button = nullptr;
    HoldButton* hold = nullptr;
    VirtualJoystick* stick = nullptr;
    // A group letting pointers through makes the graphics here and below catch none: only its
    // flag is watched, not each of theirs.
    if (!in.passThrough)
        for (const auto& owned : object.components())
            if (auto* g = As<CanvasGroup>(owned.get()); g && !g->IsDestroyed() && g->enabled() && !g->blocksRaycasts) {
                sleeping_.push_back(&g->blocksRaycasts);
                in.passThrough = true;
                break;
            }
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        if (c->IsDestroyed()) continue;
        if (auto* rt = As<RectTransform>(c)) {
            if (!root) ops_.push_back({OpKind::Rect, rt}); // the root canvas's rect is the canvas itself
        } else if (auto* g = As<CanvasGroup>(c)) {
            if (g->enabled()) ops_.push_back({OpKind::Group, g});
        } else if (auto* image = As<Image>(c)) {
            if (image->enabled())
                matters = Graphic(OpKind::Image, image, image->raycastTarget, in.passThrough) || matters;
        } else if (auto* text = As<Text>(c)) {
            if (text->enabled()) matters = Graphic(OpKind::Text, text, text->raycastTarget, in.passThrough) || matters;
        } else if (auto* b = As<Button>(c)) {
            if (b->enabled()) button = b;
        } else if (auto* h = As<HoldButton>(c)) {
            if (h->enabled()) hold = h;
        } else if (auto* s = As<VirtualJoystick>(c)) {
            if (s->enabled()) stick = s;
        }
    }
    // The nearest control at or above an element gets its pointer events.
    if (button) {
        buttons_.push_back(button);
        in.control = button;
        in.kind = Kind::Button;
    }
    // An object that changes nothing of its parent's state needs no node of its own.
    const auto endOp = static_cast<std::uint32_t>(ops_.size());
    if (endOp != firstOp || hold || stick || root) {
        Node node{&object, in.node, canvas, firstOp, endOp, nullptr, Kind::None, -1, -1};
        matters = matters || hold || stick;
        if (hold) {
            node.hold = static_cast<int>(holds_.size());
            holds_.push_back({hold, false});
            in.control = hold;
            in.kind = Kind::Hold;
        }
        if (stick) {
            node.stick = static_cast<int>(sticks_.size());
            sticks_.push_back({stick, Rect{}, canvas, false});
            in.control = stick;
            in.kind = Kind::Stick;
        }
        node.control = in.control;
        node.kind = in.kind;
        in.node = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
    }
    const auto& children = object.transform().children();
    if (!children.empty()) {
        if (built_ && object.TreeStamp() <= builtVersion_ && WasInert(object, in.passThrough)) {
            inertNext_.push_back({&object, in.passThrough}); // nothing below changed since
        } else {
            const std::size_t sleepingBefore = sleeping_.size(), buttonsBefore = buttons_.size();
            const std::size_t holdsBefore = holds_.size(), sticksBefore = sticks_.size();
            bool below = false;
            for (Transform* child : children) below = Walk(child->gameObject(), in, canvas, false) || below;
            matters = matters || below;
            if (!below && children.size() >= kInertChildren && sleeping_.size() == sleepingBefore &&
                buttons_.size() == buttonsBefore && holds_.size() == holdsBefore && sticks_.size() == sticksBefore)
                inertNext_.push_back({&object, in.passThrough});
        }
    }
    // A subtree nothing in which can catch a pointer (the minimap's tiles) is left out of the
    // per-frame refresh; its graphics are watched for becoming raycast targets.
    if (!matters) {
        nodes_.resize(nodesBefore);
        ops_.resize(firstOp);
    }
    return matters;
}

bool UiSystem::WasInert(const SceneObject& object, bool passThrough) const {
    return std::any_of(inert_.begin(), inert_.end(),
                       [&](const Inert& i) { return i.object == &object && i.passThrough == passThrough; });
}

bool UiSystem::Graphic(OpKind kind, Component* graphic, const bool& raycastTarget, bool passThrough) {
    if (passThrough) return false; // its group's flag is watched instead
    if (!raycastTarget) {
        sleeping_.push_back(&raycastTarget);
        return false;
    }
    ops_.push_back({kind, graphic});
    return true;
}

void UiSystem::Refresh() {
    fresh_ = true;
    // The renderer sizes the canvases; pointers go by the fraction of the window, so they agree
    // with its layout whatever size it was given.
    for (CanvasInfo& info : order_) info.size = info.canvas->size();
    targets_.clear();
    states_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        const Vec2 size = order_[node.canvas].size; // the canvas's rect, as sized this frame
        NodeState in = node.parent < 0 ? NodeState{Rect{0, 0, size.x, size.y}, true, true}
                                       : states_[static_cast<std::size_t>(node.parent)];
        bool graphic = false;
        for (std::uint32_t k = node.firstOp; k < node.endOp; ++k) {
            const Op& op = ops_[k];
            switch (op.kind) {
            case OpKind::Rect: in.rect = static_cast<const RectTransform*>(op.component)->RectIn(in.rect); break;
            case OpKind::Group: {
                const auto* g = static_cast<const CanvasGroup*>(op.component);
                in.blocks = in.blocks && g->blocksRaycasts;
                in.interactable = in.interactable && g->interactable;
                break;
            }
            case OpKind::Image: graphic = graphic || static_cast<const Image*>(op.component)->raycastTarget; break;
            case OpKind::Text: graphic = graphic || static_cast<const Text*>(op.component)->raycastTarget; break;
            }
        }
        states_[i] = in;
        if (node.hold >= 0) holds_[static_cast<std::size_t>(node.hold)].interactable = in.interactable;
        if (node.stick >= 0) {
            Stick& s = sticks_[static_cast<std::size_t>(node.stick)];
            s.rect = in.rect;
            s.interactable = in.interactable;
        }
        if (graphic && in.blocks) targets_.push_back({node.object, node.control, node.kind, in.rect, node.canvas});
    }
}

int UiSystem::HitIndex(Vec2 windowPixels) const {
    const Vec2 f{windowPixels.x / window_.x, 1.0f - windowPixels.y / window_.y};
    for (std::size_t i = targets_.size(); i-- > 0;) {
        const Target& t = targets_[i];
        const CanvasInfo& c = order_[t.canvas];
        if (c.pointable && t.rect.Contains(c.size * f)) return static_cast<int>(i);
    }
    return -1;
}

SceneObject* UiSystem::Raycast(Vec2 windowPixels) const {
    Fresh();
    const int hit = HitIndex(windowPixels);
    return hit < 0 ? nullptr : targets_[hit].object;
}

bool UiSystem::IsPressed(const Component& control) const {
    auto pressing = [&](const PointerRecord& r) { return r.down && r.pressed == &control && r.over == &control; };
    if (pressing(mouse_)) return true;
    return std::any_of(touches_.begin(), touches_.end(), pressing);
}

bool UiSystem::IsHovered(const Component& control) const {
    FreshHover();
    return mouse_.over == &control && (!mouse_.down || mouse_.pressed == &control);
}

void UiSystem::Route(PointerRecord& rec, const PointerState& s) {
    rec.position = s.position;
    const int hit = HitIndex(s.position);
    rec.over = hit < 0 ? nullptr : targets_[hit].control;
    // A press and a release in one frame are both seen, in the order they must have come.
    const bool wasDown = rec.down;
    if (wasDown && s.releasedThisFrame) Release(rec, hit);
    if (s.pressedThisFrame) Press(rec, hit);
    if (s.pressedThisFrame && s.releasedThisFrame && !s.down) Release(rec, hit);
    if (!s.down && rec.down) LetGo(rec); // a release never seen: let go, no click
}

void UiSystem::Press(PointerRecord& rec, int hit) {
    rec.down = true;
    rec.pressed = hit < 0 ? nullptr : targets_[hit].control;
    rec.pressedKind = hit < 0 ? Kind::None : targets_[hit].kind;
}

void UiSystem::Release(PointerRecord& rec, int hit) {
    Component* pressed = rec.pressed.Get();
    const Kind kind = rec.pressedKind;
    LetGo(rec);
    // A click is press and release on the same button; Click refuses one that takes none now.
    if (kind == Kind::Button && pressed && hit >= 0 && targets_[hit].control == pressed)
        static_cast<Button*>(pressed)->Click();
}

void UiSystem::ClickBoundKeys(const VirtualInput& input) {
    // Decide every click before running any: a click that closes a dialogue may unlock the menu
    // below, which must not take this frame's other keys as well.
    claimed_.clear();
    keyClicks_.clear();
    for (std::size_t i = buttons_.size(); i-- > 0;) {
        Button* b = buttons_[i];
        bool fire = false;
        bool checked = false, interactable = false;
        for (const UiKey& k : b->keyIds()) {
            if (!UiKeyDown(input, k)) continue;
            if (std::find(claimed_.begin(), claimed_.end(), k.id) != claimed_.end()) continue;
            if (!checked) {
                interactable = !b->IsDestroyed() && b->IsInteractable();
                checked = true;
            }
            if (!interactable) break;
            claimed_.push_back(k.id);
            fire = true;
        }
        if (fire) keyClicks_.push_back(b);
    }
    for (Button* b : keyClicks_)
        if (!b->IsDestroyed()) b->Click();
}

void UiSystem::FeedControls(VirtualInput& input) {
    auto heldBy = [&](const Component* c) {
        if (mouse_.down && mouse_.pressed == c) return &mouse_;
        for (PointerRecord& t : touches_)
            if (t.down && t.pressed == c) return &t;
        return static_cast<PointerRecord*>(nullptr);
    };

    heldNow_.clear();
    for (const Hold& h : holds_) {
        HoldButton& hb = *h.hold;
        bool held = false;
        if (!hb.IsDestroyed()) {
            held = heldBy(&hb) != nullptr;
            for (const UiKey& k : hb.keyIds()) held = held || UiKeyHeld(input, k);
            if (held && !fresh_) Refresh(); // whether its groups let it be used
            held = held && h.interactable;
        }
        hb.held_ = held;
        if (held && hb.buttonId() != 0 && std::find(heldNow_.begin(), heldNow_.end(), hb.buttonId()) == heldNow_.end())
            heldNow_.push_back(hb.buttonId());
    }
    for (NameId n : heldLast_)
        if (std::find(heldNow_.begin(), heldNow_.end(), n) == heldNow_.end()) input.SetButton(Source(), n, false);
    for (NameId n : heldNow_) input.SetButton(Source(), n, true);
    std::swap(heldNow_, heldLast_);

    // Two sticks on one axis: the one pushed further wins, as between input sources.
    axesNow_.clear();
    auto feed = [&](NameId name, float v) {
        if (name == 0) return;
        for (auto& [n, value] : axesNow_)
            if (n == name) {
                if (std::fabs(v) > std::fabs(value)) value = v;
                return;
            }
        axesNow_.emplace_back(name, v);
    };
    for (const Stick& s : sticks_) {
        VirtualJoystick& stick = *s.stick;
        if (stick.IsDestroyed()) continue;
        const PointerRecord* rec = heldBy(&stick);
        if (rec && !fresh_) Refresh(); // its rect and groups
        if (rec && !s.interactable) rec = nullptr;
        if (rec) {
            const CanvasInfo& c = order_[s.canvas];
            const Vec2 f{rec->position.x / window_.x, 1.0f - rec->position.y / window_.y};
            stick.Drag(s.rect, c.size * f);
        } else {
            stick.Release();
        }
        feed(stick.horizontalId(), stick.value().x);
        feed(stick.verticalId(), stick.value().y);
    }
    for (const auto& [n, v] : axesLast_)
        if (std::none_of(axesNow_.begin(), axesNow_.end(), [&, name = n](const auto& p) { return p.first == name; }))
            input.SetAxis(Source(), n, 0.0f);
    for (const auto& [n, v] : axesNow_) input.SetAxis(Source(), n, v);
    std::swap(axesNow_, axesLast_);
}

} // namespace engine
