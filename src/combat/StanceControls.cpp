/*
 * Polls the virtual input each frame and turns it into calls on the PlayerController beside it.
 * Update's order matters: the stance buttons come first, then the widgets and the stance sound,
 * then the pointer lock, then the mouse's hold on FireBullets and last the shot timing, so each
 * step works from the stance and attack type the earlier ones left.
 */
#include "combat/StanceControls.h"

#include "combat/PlayerController.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Cursor.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {
const NameId kFireBullets = InternName("FireBullets");
}

void StanceControls::Awake() {
    toggle_ = InternName(toggleButton);
    hold_ = InternName(holdButton);
    mouseFire_ = InternName(mouseFireButton);
    source_ = VirtualInput::RegisterSource("stance");
}

void StanceControls::Start() {
    pc_ = gameObject().GetComponent<PlayerController>();
    audio_ = gameObject().GetComponent<AudioSource>();
    // The designed colours are saved before the first ShowChoice can overwrite them; choosing a
    // melee type later restores them from here.
    if (Dropdown* selector = attackSelector.Get()) {
        selectorFace_ = selector->gameObject().GetComponent<Image>();
        if (Image* face = selectorFace_.Get()) selectorColor_ = face->color;
        if (Text* caption = selector->captionText.Get()) selectorTextColor_ = caption->color;
    }
    if (Text* arrow = selectorArrow.Get()) arrowColor_ = arrow->color;
}

void StanceControls::ShowChoice(AttackType attack) {
    shownChoice_ = static_cast<int>(attack);
    const bool gun = attack == AttackType::Shoot;
    if (SceneObject* lit = fistsLit.Get()) lit->SetActive(attack == AttackType::Melee);
    if (SceneObject* lit = swordLit.Get()) lit->SetActive(attack == AttackType::Sword);
    for (CanvasGroup* group : {fistsButton.Get(), swordButton.Get()})
        if (group) group->alpha = gun ? dimmedAlpha : 1.0f;
    if (Image* face = selectorFace_.Get()) face->color = gun ? selectorLitColor : selectorColor_;
    if (Dropdown* selector = attackSelector.Get())
        if (Text* caption = selector->captionText.Get()) caption->color = gun ? selectorLitTextColor : selectorTextColor_;
    if (Text* arrow = selectorArrow.Get()) arrow->color = gun ? selectorLitTextColor : arrowColor_;
}

void StanceControls::Update() {
    VirtualInput* input = VirtualInput::Current();
    PlayerController* pc = pc_.Get();
    if (!input || !pc || !pc->enabled()) {
        // The rest of Update is skipped here, so a lock still held would otherwise keep the
        // pointer captured.
        LockPointer(false);
        return;
    }
    // The device toggles offer what the on-screen one does: with the sword out it is hidden, so
    // no way into the stance is.
    const Button* onScreen = pc->fireModeBtn.Get();
    const bool offered = pc->shootingMode || !onScreen || onScreen->gameObject().activeSelf();
    if (input->GetButtonDown(toggle_) && offered) {
        pc->GroundShootingMode();
        // The toggle takes the stance over from the hold: letting go of the hold button afterwards
        // no longer changes it.
        heldStance_ = false;
    }
    if (input->GetButtonDown(hold_) && !pc->shootingMode && offered) {
        pc->GroundShootingMode();
        heldStance_ = true;
    } else if (heldStance_ && !input->GetButton(hold_)) {
        // Something else may have ended the stance during the hold; toggling then would enter it
        // again.
        if (pc->shootingMode) pc->GroundShootingMode();
        heldStance_ = false;
    }

    if (Dropdown* selector = attackSelector.Get(); selector && selector->value() != static_cast<int>(pc->Attack)) {
        // Setting the value silently keeps this sync from coming back as a player's choice; the
        // list's option order must match AttackType's numbers.
        selector->SetValueWithoutNotify(static_cast<int>(pc->Attack));
        selector->RefreshShownValue();
    }
    if (shownChoice_ != static_cast<int>(pc->Attack)) ShowChoice(pc->Attack);
    if (heardStance_ != pc->shootingMode) {
        // Recorded even when no sound can play, so a source or clip added later does not sound an
        // old change.
        heardStance_ = pc->shootingMode;
        if (AudioSource* audio = audio_.Get(); audio && !stanceSound.empty()) audio->PlayOneShot(stanceSound);
    }

    // The pointer comes back for the pause menu and the result panels (time stands still).
    LockPointer(lockPointer && pc->shootingMode && Time::TimeScale() > 0);
    // Written on each pass, so both a released mouse button and a lost lock let go of this
    // source's hold; it follows LockPointer because it reads locked_.
    input->SetButton(source_, kFireBullets, locked_ && input->GetButton(mouseFire_));

    const bool fire = pc->Attack == AttackType::Shoot && input->GetButton(kFireBullets);
    if (!fire) {
        // The next press then fires at once, whatever nextShot_ holds.
        firing_ = false;
        return;
    }
    const double now = Time::Now();
    if (!firing_ || now >= nextShot_) {
        pc->ShootBullet();
        // With fireRate 5 the gap is 0.2. A shot due at 10.0 and fired at 10.05 sets the next to
        // 10.2, keeping the beat; fired at 10.5 it sets 10.7. A rate of zero or less falls back to
        // 0.2.
        const double gap = pc->fireRate > 0 ? 1.0 / pc->fireRate : 0.2;
        // Catch up at most one shot after a long frame, never a burst.
        nextShot_ = firing_ && now - nextShot_ < gap ? nextShot_ + gap : now + gap;
        firing_ = true;
    }
}

// Update no longer runs to release them, so the lock and the mouse's hold are dropped here.
void StanceControls::OnDisable() {
    LockPointer(false);
    if (VirtualInput* input = VirtualInput::Current()) input->SetButton(source_, kFireBullets, false);
    firing_ = false;
}

void StanceControls::LockPointer(bool lock) {
    if (lock == locked_) return;
    locked_ = lock;
    Cursor::SetLockState(lock ? CursorLockMode::Locked : CursorLockMode::None);
}

void StanceControls::Describe(TypeBuilder<StanceControls>& t) {
    t.Field("toggleButton", &StanceControls::toggleButton)
        .Field("holdButton", &StanceControls::holdButton)
        .Field("mouseFireButton", &StanceControls::mouseFireButton)
        .Field("lockPointer", &StanceControls::lockPointer)
        .Field("attackSelector", &StanceControls::attackSelector)
        .Field("fistsButton", &StanceControls::fistsButton)
        .Field("swordButton", &StanceControls::swordButton)
        .Field("fistsLit", &StanceControls::fistsLit)
        .Field("swordLit", &StanceControls::swordLit)
        .Field("selectorArrow", &StanceControls::selectorArrow)
        .Field("dimmedAlpha", &StanceControls::dimmedAlpha)
        .Field("selectorLitColor", &StanceControls::selectorLitColor)
        .Field("selectorLitTextColor", &StanceControls::selectorLitTextColor)
        .Field("stanceSound", &StanceControls::stanceSound);
}
