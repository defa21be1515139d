/*
 * Turns finger drags and look axes into a yaw and a pitch and writes them as the object's world
 * rotation. The angles live in yaw_ and pitch_ and are read from the transform only while
 * needsSync_ is set, so the first Update after a Reset or a disable starts from wherever the
 * object then faces. Update sums both inputs into one pair of deltas and Apply wraps and clamps
 * them. The player's scale and inversion are shared by all instances.
 */
#include "platform/addons/TouchLook.h"

#include <algorithm>
#include <cmath>

#include "platform/input/VirtualInput.h"
#include "platform/services/Log.h"
#include "platform/ui/Display.h"
#include "platform/ui/UiSystem.h"

namespace engine {

void TouchLook::Describe(TypeBuilder<TouchLook>& t) {
    t.Field("touchArea", &TouchLook::touchArea)
        .Field("touchSensitivity", &TouchLook::touchSensitivity)
        .Field("lookAxisX", &TouchLook::lookAxisX)
        .Field("lookAxisY", &TouchLook::lookAxisY)
        .Field("axisSensitivity", &TouchLook::axisSensitivity)
        .Field("invertY", &TouchLook::invertY)
        .Field("minPitch", &TouchLook::minPitch)
        .Field("maxPitch", &TouchLook::maxPitch)
        .Method("Reset", &TouchLook::Reset);
}

void TouchLook::Awake() {
    axisX_ = lookAxisX.empty() ? 0 : InternName(lookAxisX);
    axisY_ = lookAxisY.empty() ? 0 : InternName(lookAxisY);
    // The negated test also replaces NaN limits. std::clamp needs its bounds in order, so limits
    // changed after this point must keep that order.
    if (!(minPitch <= maxPitch)) {
        Log::Warning(gameObject().Path() + ": TouchLook.minPitch is above maxPitch; using -40..60");
        minPitch = -40;
        maxPitch = 60;
    }
}

void TouchLook::Reset() {
    dragging_ = false;
    needsSync_ = true;
}

void TouchLook::OnEnable() { dragging_ = false; }

void TouchLook::OnDisable() {
    // Off means off: a finger still down when it comes back on does not turn the view.
    dragging_ = false;
    needsSync_ = true;
}

// Free screen, or a world with no UiSystem, lets a drag start; otherwise the element hit must be
// touchArea or lie below it.
bool TouchLook::MayStartDrag(Vec2 windowPixels) const {
    const UiSystem* ui = UiSystem::Find(gameObject().world());
    const SceneObject* hit = ui ? ui->Raycast(windowPixels) : nullptr;
    if (!hit) return true;
    const SceneObject* area = touchArea.Get();
    return area && (hit == area || hit->transform().IsChildOf(area->transform()));
}

void TouchLook::Apply(float dYaw, float dPitch) {
    // Each frame adds to the last angles, so a single NaN let in here would stay in them.
    if (!std::isfinite(dYaw) || !std::isfinite(dPitch)) return;
    // fmod keeps the sign: yaw 10 turned by -30 gives -20, which the next line makes 340.
    yaw_ = std::fmod(yaw_ + dYaw, 360.0f);
    if (yaw_ < 0) yaw_ += 360.0f;
    pitch_ = std::clamp(pitch_ + dPitch, minPitch, maxPitch);
}

namespace {
float gTouchScale = 1;
bool gInvertY = false;
} // namespace

void TouchLook::SetPlayerLook(float touchScale, bool invert) {
    gTouchScale = std::isfinite(touchScale) ? std::clamp(touchScale, 0.1f, 10.0f) : 1.0f;
    gInvertY = invert;
}
float TouchLook::PlayerTouchScale() { return gTouchScale; }
bool TouchLook::PlayerInvertY() { return gInvertY; }

void TouchLook::Update() {
    Transform& self = transform();
    if (needsSync_) {
        const Vec3 e = self.eulerAngles();
        yaw_ = e.y;
        // An upward tilt can read as 350 degrees; as -10 it fits the signed limits instead of
        // being clamped to maxPitch.
        pitch_ = std::clamp(e.x > 180 ? e.x - 360 : e.x, minPitch, maxPitch);
        needsSync_ = false;
    }
    float dYaw = 0, dPitch = 0;
    // The scene's and the player's inversion cancel out when both are on.
    const float ySign = invertY != gInvertY ? -1.0f : 1.0f;

    if (const VirtualInput* in = VirtualInput::Current()) {
        const std::span<const TouchState> touches = in->Touches();
        const float height = Display::WindowSize().y;
        // Dividing by the window height makes the turn independent of resolution: at 120 degrees,
        // scale 1 and a height of 1080, a drag of 270 pixels turns 30 degrees.
        const float degPerPixel = height > 0 ? touchSensitivity * gTouchScale / height : 0.0f;
        if (dragging_) {
            const TouchState* finger = nullptr;
            for (const TouchState& t : touches)
                if (t.id == finger_) finger = &t;
            if (!finger)
                dragging_ = false;
            else {
                const Vec2 d = finger->position - last_;
                last_ = finger->position;
                dYaw += d.x * degPerPixel;
                dPitch += d.y * degPerPixel * ySign; // screen y grows down: dragging up looks up
                // Tested after the movement is added, so the frame in which the finger lifts still
                // counts.
                if (!finger->down) dragging_ = false;
            }
        }
        // This also runs in the frame a drag ended, so a finger pressed in that same frame can
        // take over. Starting last_ at the press point keeps the view from jumping.
        if (!dragging_)
            for (const TouchState& t : touches)
                if (t.down && t.pressedThisFrame && MayStartDrag(t.position)) {
                    dragging_ = true;
                    finger_ = t.id;
                    last_ = t.position;
                    break;
                }
        // Axis up reads +, which looks up (negative pitch).
        if (axisX_) dYaw += in->GetAxis(axisX_) * axisSensitivity;
        if (axisY_) dPitch -= in->GetAxis(axisY_) * axisSensitivity * ySign;
    }
    Apply(dYaw, dPitch);
    self.SetRotation(QuatFromEuler({pitch_, yaw_, 0}));
}

void TouchLook::LateUpdate() {
    // While a sync is pending the stored angles are stale, and writing them would undo the pose
    // Update is about to read.
    if (!needsSync_) transform().SetRotation(QuatFromEuler({pitch_, yaw_, 0}));
}

} // namespace engine
