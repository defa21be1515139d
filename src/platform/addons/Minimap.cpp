#include "platform/addons/Minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/addons/MinimapMarker.h"
#include "platform/addons/MinimapRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

// The rect of `o` in its root canvas's space, as RectTransform::WorldRect lays it out, walked
// on the stack so the per-frame layout allocates nothing.
Rect LayoutRect(const SceneObject& o, bool& underCanvas) {
    Rect parent;
    underCanvas = false;
    if (const Transform* p = o.transform().parent()) parent = LayoutRect(p->gameObject(), underCanvas);
    if (!underCanvas)
        if (const auto* canvas = o.GetComponent<Canvas>()) {
            underCanvas = true; // the topmost canvas sets the space
            return canvas->rect();
        }
    if (const auto* rt = o.GetComponent<RectTransform>()) return rt->RectIn(parent);
    return parent;
}

} // namespace

void Minimap::Describe(TypeBuilder<Minimap>& t) {
    t.Field("target", &Minimap::target)
        .Field("range", &Minimap::range)
        .Field("rotateWithTarget", &Minimap::rotateWithTarget)
        .Field("clampToEdge", &Minimap::clampToEdge)
        .Field("round", &Minimap::round);
}

void Minimap::OnEnable() {
    if (!gameObject().GetComponent<RectTransform>())
        Log::Warning(gameObject().Path() +
                     ": Minimap needs a RectTransform to lay its markers out in; they all sit at its centre");
    if (!(range > 0) || !std::isfinite(range))
        Log::Warning(gameObject().Path() + ": Minimap.range " + std::to_string(range) + " is not a distance; using 1");
    gameObject().world().System<MinimapRegistry>().AddMap(*this);
}

void Minimap::OnDisable() {
    if (MinimapRegistry* r = MinimapRegistry::Find(gameObject().world())) r->RemoveMap(*this);
    // A switched-off map shows nothing, even with its object still active. Markers may come and
    // go meanwhile; it matches them again when it comes back.
    for (Blip& b : blips_) {
        b.placed = false;
        if (b.object && b.object->activeSelf()) b.object->SetActive(false);
    }
    dirty_ = true;
}

Quat Minimap::HeadingTurn(const Quat& rotation) {
    // The turn about the vertical by minus the heading (the y of the Euler angles: the forward
    // axis's direction in the ground plane), made from that direction's cosine and sine by the
    // half-angle formulas instead of an atan2 and a sincos.
    const Quat q = glm::normalize(rotation);
    const float m21 = 2 * (q.y * q.z - q.w * q.x); // minus the sine of the pitch
    const float fx = 2 * (q.x * q.z + q.w * q.y), fz = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float len = std::sqrt(fx * fx + fz * fz);
    if (!(std::fabs(m21) < 0.99999f) || !(len > 1e-6f)) return AngleAxis(-EulerFromQuat(rotation).y, kUp);
    const float c = fz / len, s = fx / len;
    // From the larger of the two, so neither loses its digits to a difference near 1.
    float halfCos, halfSin;
    if (c >= 0) {
        halfCos = std::sqrt((1 + c) * 0.5f);
        halfSin = s / (2 * halfCos);
    } else {
        halfSin = std::copysign(std::sqrt((1 - c) * 0.5f), s);
        halfCos = s / (2 * halfSin);
    }
    return Quat(halfCos, 0, -halfSin, 0);
}

bool Minimap::Frame(Vec3& origin, Quat& toMap) const {
    const SceneObject* t = target.Get();
    if (!t) return false;
    const Transform& tt = t->transform();
    // The map and its terrain both ask each frame; the pose is read again only after a change.
    if (t != frameOf_.Get() || tt.version() != frameVersion_ || rotateWithTarget != frameTurned_) {
        frameOrigin_ = tt.position();
        frameTurn_ = rotateWithTarget ? HeadingTurn(tt.rotation()) : QuatIdentity();
        frameOf_ = const_cast<SceneObject*>(t);
        frameVersion_ = tt.version();
        frameTurned_ = rotateWithTarget;
    }
    origin = frameOrigin_;
    toMap = frameTurn_;
    return true;
}

Rect Minimap::MapRect() {
    // The chain of RectTransforms changes only with the structure above the map.
    const SceneObject& root = transform().root()->gameObject();
    if (rectDepth_ < 0 || root.TreeStamp() != rectStamp_) {
        rectStamp_ = root.TreeStamp();
        rectCanvas_ = nullptr;
        rectDepth_ = 0;
        const Transform* top = nullptr;
        for (const Transform* t = &transform(); t; t = t->parent())
            if (const auto* c = t->gameObject().GetComponent<Canvas>()) {
                top = t;
                rectCanvas_ = c; // the topmost canvas sets the space
            }
        // Below the canvas, from the top down.
        int depth = 0;
        for (const Transform* t = &transform(); t && t != top; t = t->parent()) ++depth;
        if (depth > kMaxDepth) { // deeper than any HUD: laid out the long way each frame
            rectDepth_ = -1;
            bool underCanvas = false;
            return LayoutRect(gameObject(), underCanvas);
        }
        rectDepth_ = depth;
        int at = depth;
        for (const Transform* t = &transform(); t && t != top; t = t->parent())
            rectChain_[--at] = t->gameObject().GetComponent<RectTransform>();
    }
    Rect rect = rectCanvas_ ? rectCanvas_->rect() : Rect{};
    for (int i = 0; i < rectDepth_; ++i)
        if (rectChain_[i]) rect = rectChain_[i]->RectIn(rect);
    return rect;
}

Minimap::Axes Minimap::AxesOf(const Quat& toMap) {
    // The turn is about the vertical only: map x and map up depend on world x and z alone.
    const Vec3 east = toMap * Vec3(1, 0, 0), north = toMap * Vec3(0, 0, 1);
    return {Vec2(east.x, east.z), Vec2(north.x, north.z)};
}

bool Minimap::Place(const Vec3& world, const Vec3& origin, const Axes& axes, Vec2 halfSize, Vec2 inset,
                    Vec2& out) const {
    const Vec3 d = world - origin;
    // Map x is world x, map up is world +z (or the target's forward).
    const float half = std::min(halfSize.x, halfSize.y);
    const float r = range > 0 && std::isfinite(range) ? range : 1.0f;
    Vec2 p = (axes.east * d.x + axes.north * d.z) * (half / r);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // Beyond the rect: onto its border along the same direction (a blip drawn whole, inside by
    // `inset`), or hidden.
    const Vec2 edge = glm::max(halfSize - inset, Vec2(0.0f));
    float over = std::max(edge.x > 0 ? std::abs(p.x) / edge.x : 0.0f, edge.y > 0 ? std::abs(p.y) / edge.y : 0.0f);
    if (round) {
        // The circle inside the rect, less the blip's reach along the way out.
        const float radius = half - std::max(inset.x, inset.y);
        const float d = glm::length(p);
        over = radius > 0 ? d / radius : (d > 0 ? INFINITY : 0.0f);
    }
    if (over > 1) {
        if (!clampToEdge) return false;
        p /= over;
    }
    out = p;
    return true;
}

bool Minimap::MapPosition(const Vec3& world, Vec2 halfSize, Vec2& out) const {
    Vec3 origin;
    Quat toMap;
    return Frame(origin, toMap) && Place(world, origin, AxesOf(toMap), halfSize, Vec2(0.0f), out);
}

SceneObject* Minimap::BlipOf(const MinimapMarker& marker) const {
    for (const Blip& b : blips_)
        if (b.marker == &marker && b.object && b.object->activeSelf()) return b.object.Get();
    return nullptr;
}

int Minimap::VisibleBlipCount() const {
    int n = 0;
    for (const Blip& b : blips_)
        if (b.object && b.object->activeSelf()) ++n;
    return n;
}

void Minimap::MarkerAdded(MinimapMarker&) { dirty_ = true; }

void Minimap::MarkerRemoved(MinimapMarker& marker) {
    // At once: the blip goes in this very call, not at the next layout.
    for (Blip& b : blips_)
        if (b.marker == &marker) {
            b.marker = nullptr;
            b.placed = false;
            if (b.object) b.object->SetActive(false);
        }
    dirty_ = true;
}

Minimap::Blip& Minimap::BlipAt(std::size_t index) {
    if (index < blips_.size() && blips_[index].object) return blips_[index];
    if (index >= blips_.size()) blips_.resize(index + 1);
    Blip& b = blips_[index];
    SceneObject* o = gameObject().world().CreateObject("Marker", &transform());
    b.object = o;
    b.rect = o->AddComponent<RectTransform>();
    b.rect->anchorMin = b.rect->anchorMax = b.rect->pivot = Vec2(0.5f);
    b.image = o->AddComponent<Image>();
    b.image->raycastTarget = false; // looking and buttons under the map keep their touches
    return b;
}

void Minimap::Paint(Blip& blip, const MinimapMarker& marker) {
    if (blip.image->sprite != marker.icon) blip.image->sprite = marker.icon;
    const bool sane = std::isfinite(marker.size.x) && std::isfinite(marker.size.y);
    blip.rect->sizeDelta = sane ? glm::max(marker.size, Vec2(0.0f)) : Vec2(12.0f);
}

void Minimap::AssignBlips() {
    dirty_ = false;
    const MinimapRegistry* r = MinimapRegistry::Find(gameObject().world());
    std::size_t i = 0;
    if (r)
        for (MinimapMarker* m : r->markers()) {
            if (m->IsDestroyed()) continue; // leaves the registry at the end of this frame
            Blip& b = BlipAt(i++);
            b.marker = m;
            b.placed = false;
            Paint(b, *m);
        }
    for (; i < blips_.size(); ++i) {
        blips_[i].marker = nullptr;
        blips_[i].placed = false;
        if (blips_[i].object) blips_[i].object->SetActive(false);
    }
}

void Minimap::LateUpdate() {
    if (dirty_) AssignBlips();
    const Rect rect = gameObject().GetComponent<RectTransform>() ? MapRect() : Rect{};
    Layout now;
    now.half = {rect.width * 0.5f, rect.height * 0.5f};
    now.tracking = Frame(now.origin, now.toMap);
    now.range = range;
    now.round = round;
    now.clampToEdge = clampToEdge;
    if (!(now == layout_)) {
        layout_ = now;
        axes_ = AxesOf(now.toMap);
        ++layoutStamp_;
    }
    for (Blip& b : blips_) {
        if (!b.object) continue;
        const MinimapMarker* m = b.marker.Get();
        if (!m) { // destroyed this frame: its OnDisable comes only at the end of the frame
            if (b.object->activeSelf()) b.object->SetActive(false);
            b.placed = false;
            continue;
        }
        // Placed again only when the marker or the map moved (or the blip's size changed).
        const Transform& mt = m->transform();
        const Vec2 inset = b.rect->sizeDelta * 0.5f;
        if (!b.placed || b.markerVersion != mt.version() || b.layout != layoutStamp_ || b.inset != inset) {
            Vec2 p;
            const bool shown = now.tracking && Place(mt.position(), now.origin, axes_, now.half, inset, p);
            b.markerVersion = mt.version();
            b.layout = layoutStamp_;
            b.inset = inset;
            b.placed = true;
            if (b.object->activeSelf() != shown) b.object->SetActive(shown);
            if (shown) b.rect->anchoredPosition = p;
        }
        if (!b.object->activeSelf()) continue;
        Color c = m->color;
        c.a *= m->opacity();
        b.image->color = c;
    }
}

} // namespace engine
