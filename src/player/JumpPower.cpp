#include "player/JumpPower.h"

#include "combat/ThirdPersonCharacter.h"
#include "platform/services/Log.h"

using namespace engine;

void JumpPower::Start() {
    character_ = gameObject().GetComponent<ThirdPersonCharacter>();
    if (!character_) Log::Warning("JumpPower on " + std::string(gameObject().name()) + " needs a ThirdPersonCharacter there: no blast");
}

void JumpPower::Show(bool shown) {
    if (partcile) partcile->SetActive(shown);
    if (colider) colider->SetActive(shown);
}

void JumpPower::Update() {
    if (!character_) return;
    if (!character_->m_IsGrounded) {
        blast = false;
        return;
    }
    if (blast) return;
    // A landing inside the last blast's 0.8 s starts over: the collider goes off and on again so
    // whatever stands in it is struck anew, and the old wait no longer cuts this one short.
    if (closing_ != 0) StopSequence(closing_);
    Show(false);
    Show(true);
    blast = true;
    closing_ = StartSequence(CloseAll());
}

void JumpPower::OnDisable() {
    // Hiding the robot ends the wait; the blast must not come back with the robot.
    closing_ = 0;
    Show(false);
}

Sequence JumpPower::CloseAll() {
    co_await WaitRealSeconds(kShowSeconds);
    Show(false);
    closing_ = 0;
}

void JumpPower::Describe(TypeBuilder<JumpPower>& t) {
    t.Field("partcile", &JumpPower::partcile)
        .Field("colider", &JumpPower::colider)
        .Field("blast", &JumpPower::blast)
        .Method("CloseAll", &JumpPower::CloseAll);
}
