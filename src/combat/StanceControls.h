#pragma once
#include <string>

#include "combat/AttackTables.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/Reflect.h"

namespace engine {
class AudioSource;
class CanvasGroup;
class Dropdown;
class Image;
class Text;
}
class PlayerController;

// The gun's fire control and the stance's device controls, beside PlayerController on the robot.
// - `toggleButton` (right mouse) pressed toggles shooting mode; `holdButton` (gamepad left
//   trigger) enters it when pressed and leaves it when let go. Neither enters it while the
//   on-screen toggle is hidden (the sword is out).
// - While the attack type is Shoot and "FireBullets" is held (the on-screen FIRE button, J, the
//   pad's right trigger), the gun fires: a ShootBullet at once and one every 1 / fireRate s.
// - In shooting mode the mouse looks: the pointer is locked (while the game runs) and its left
//   button (`mouseFireButton`) holds "FireBullets"; a locked pointer presses no on-screen control.
class StanceControls : public engine::Component {
    TRIFORM_COMPONENT(StanceControls, engine::Component)
public:
    std::string toggleButton = "AimToggle";
    std::string holdButton = "AimHold";
    std::string mouseFireButton = "GunFire";
    bool lockPointer = true;
    // The attack-type drop-down, kept showing the attack type however it was changed (the
    // stance, the FISTS / SWORD buttons).
    engine::Ref<engine::Dropdown> attackSelector;
    // One choice lit at a time: FISTS or SWORD shows its lit face while it is in hand, the list
    // lights up while the gun is, and the two melee buttons dim then (they still take the press
    // or the key that leaves the gun for them).
    engine::Ref<engine::CanvasGroup> fistsButton, swordButton;
    engine::Ref<engine::SceneObject> fistsLit, swordLit;
    engine::Ref<engine::Text> selectorArrow; // drawn in the caption's colours, so it shows on the lit face too
    float dimmedAlpha = 0.4f;
    engine::Color selectorLitColor{0.949f, 0.647f, 0.086f, 1};
    engine::Color selectorLitTextColor{0.086f, 0.094f, 0.114f, 1};
    // Played on the robot's AudioSource as the stance is taken and as it is left: the gun coming up
    // and going away is heard, not only seen.
    std::string stanceSound;

    bool pointerLocked() const { return locked_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Describe(engine::TypeBuilder<StanceControls>& t);

private:
    void LockPointer(bool lock);
    void ShowChoice(AttackType attack);

    engine::Ref<PlayerController> pc_;
    engine::NameId toggle_ = 0, hold_ = 0, mouseFire_ = 0;
    engine::InputSourceId source_{};
    bool locked_ = false;
    bool firing_ = false;
    bool heldStance_ = false; // entered by holding holdButton
    double nextShot_ = 0;
    bool heardStance_ = false; // the stance as last sounded
    int shownChoice_ = -1; // the attack type the buttons and the list light, -1 before the first frame
    engine::Ref<engine::Image> selectorFace_;
    engine::Ref<engine::AudioSource> audio_;
    engine::Color selectorColor_{}, selectorTextColor_{}, arrowColor_{};
};
