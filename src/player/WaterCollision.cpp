/*
 * Turns trigger contacts into game effects, chosen by the tag of the touched object. Water reports
 * a loss to the GameManager, a coin is offered to it, and a health pack raises the HealthManager
 * on this same object. Destroying what was taken is what lets the check at the top ignore a second
 * contact.
 */
#include "player/WaterCollision.h"

#include "combat/HealthManager.h"
#include "core/GameManager.h"
#include "level/LevelRecords.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/scene/World.h"

namespace {

constexpr float kHealAmount = 50;
constexpr float kHealBelow = 450; // a pack heals only at this health or less

} // namespace

void WaterCollision::OnTriggerEnter(engine::Collider& other) {
    static const engine::NameId kWater = engine::InternName("Water");
    static const engine::NameId kCoin = engine::InternName("Coin");
    static const engine::NameId kHealthPack = engine::InternName("HealthPack");
    engine::SceneObject& touched = other.gameObject();
    // A pickup already taken this frame (touched by two colliders of the form) counts once.
    if (touched.IsDestroyed()) return;

    GameManager& gm = GameManager::Instance();
    if (touched.CompareTag(kWater)) {
        gm.GameLoose(kLostToWater);
    } else if (touched.CompareTag(kCoin)) {
        // A refused coin makes no sound and stays in the world.
        if (!gm.CollectCoin()) return;
        PlayOnce(coin);
        gameObject().world().Destroy(&touched);
    } else if (touched.CompareTag(kHealthPack)) {
        // The limit itself still heals: 450 becomes 500, while 451 stays. Either way the pack is
        // used up and its sound plays.
        if (auto* health = gameObject().GetComponent<HealthManager>(); health && health->playerHealth <= kHealBelow) {
            health->playerHealth += kHealAmount;
            health->UpdateSlider();
        }
        PlayOnce(hp);
        gameObject().world().Destroy(&touched);
    }
}

void WaterCollision::PlayOnce(const std::string& clip) {
    if (clip.empty()) return;
    if (auto* source = gameObject().GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

void WaterCollision::Describe(engine::TypeBuilder<WaterCollision>& t) {
    t.Field("coin", &WaterCollision::coin).Field("hp", &WaterCollision::hp);
}
