/*
 * Turns the first touch by an object tagged Player into one RandSelect call on the manager, with
 * trigd as the latch that stops repeats.
 */
#include "player/SpawnerFreeMode.h"

#include "platform/addons/MinimapMarker.h"
#include "platform/physics/Collider.h"
#include "platform/services/Log.h"
#include "player/GamePlayManager.h"

void SpawnerFreeMode::OnTriggerEnter(engine::Collider& other) {
    static const engine::NameId kPlayer = engine::InternName("Player");
    if (trigd || !other.gameObject().CompareTag(kPlayer)) return;
    // Latched before the manager is looked up, so a missing manager is logged once and not at
    // every later entry.
    trigd = true;
    engine::MinimapMarker::RemoveMarkerOf(gameObject(), true);
    auto* manager = GP ? GP->GetComponent<GamePlayManager>() : nullptr;
    if (!manager) {
        engine::Log::Error("SpawnerFreeMode on \"" + gameObject().name() + "\": GP has no GamePlayManager");
        return;
    }
    manager->RandSelect();
}

void SpawnerFreeMode::Describe(engine::TypeBuilder<SpawnerFreeMode>& t) {
    t.Field("GP", &SpawnerFreeMode::GP).Field("trigd", &SpawnerFreeMode::trigd);
}
