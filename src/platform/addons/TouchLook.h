#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

// Look around by dragging a finger on the screen: turns this object (a camera rig) in world yaw and
// pitch, pitch clamped. A drag starts only on free screen or on `touchArea`, never on another UI
// element (a button under the finger keeps the touch). The mouse and a gamepad's right stick come
// in through the look axes (the input layer turns mouse motion into "Mouse X" / "Mouse Y"), so a
// mouse drag is not read a second time as a pointer. Enable and disable the component to switch
// it on and off. The world rotation is written again after the frame's late work, so a parent
// turned to follow the view (the robot turning with the camera) does not turn the view twice.
class TouchLook : public Component {
    TRIFORM_COMPONENT(TouchLook, Component)
public:
    Ref<SceneObject> touchArea;        // a UI element drags may start on (e.g. a look panel)
    float touchSensitivity = 120;      // degrees turned by a drag over the window's full height
    std::string lookAxisX = "Mouse X"; // read in Awake
    std::string lookAxisY = "Mouse Y";
    float axisSensitivity = 4; // degrees per axis unit per frame
    bool invertY = false;
    float minPitch = -40; // degrees; negative looks up
    float maxPitch = 60;

    // Drops a drag in progress and takes the look from the object's rotation again at the next
    // frame (after the rig has been moved onto its new mount).
    void Reset();
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    bool dragging() const { return dragging_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    static void Describe(TypeBuilder<TouchLook>& t);

    // The player's look settings (settings screen), over every TouchLook: the touch drag's
    // speed times `touchScale`, and Y inverted on top of the scene's invertY. The mouse's and
    // the stick's speeds are SdlInput's (SetLookScales), so a recording holds them already.
    static void SetPlayerLook(float touchScale, bool invertY);
    static float PlayerTouchScale();
    static bool PlayerInvertY();

private:
    bool MayStartDrag(Vec2 windowPixels) const;
    void Apply(float dYaw, float dPitch);

    NameId axisX_ = 0, axisY_ = 0;
    float yaw_ = 0, pitch_ = 0;
    bool needsSync_ = true;
    bool dragging_ = false;
    std::int64_t finger_ = 0;
    Vec2 last_{0.0f};
};

} // namespace engine
