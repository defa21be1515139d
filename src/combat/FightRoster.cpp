#include "combat/FightRoster.h"

#include <algorithm>

#include "combat/EnemyMelee.h"
#include "platform/scene/SceneObject.h"

using namespace engine;

std::vector<FightRoster::Entry>& FightRoster::Entries() {
    static std::vector<Entry> entries;
    return entries;
}

FightRoster::Entry& FightRoster::EntryOf(EnemyMelee& enemy) {
    auto& entries = Entries();
    for (Entry& e : entries)
        if (e.enemy.Get() == &enemy) return e;
    // Gone enemies make room; the list only grows while a level builds up its enemies.
    std::erase_if(entries, [](const Entry& e) { return !e.enemy; });
    entries.push_back({&enemy});
    return entries.back();
}

bool FightRoster::Engaged(const EnemyMelee& enemy) {
    for (const Entry& e : Entries())
        if (e.enemy.Get() == &enemy) return e.engaged;
    return false;
}

bool FightRoster::MayEngage(EnemyMelee& enemy, float distance) {
    if (enemy.MaxEngaged <= 0) return !enemy.dead && distance <= enemy.DetectRange; // no limit: no book kept
    Entry& self = EntryOf(enemy);
    self.distance = distance;
    if (enemy.dead || distance > enemy.DetectRange) return self.engaged = false;
    if (self.engaged || distance <= enemy.CircleRadius) return self.engaged = true;
    const World* here = &enemy.gameObject().world();
    int engaged = 0;
    for (Entry& e : Entries()) {
        EnemyMelee* other = e.enemy.Get();
        if (!other || other == &enemy || &other->gameObject().world() != here) continue;
        // One that fell or went out of play gives its place up.
        if (other->dead || !other->enabled() || !other->gameObject().activeInHierarchy()) e.engaged = false;
        if (e.engaged) ++engaged;
        // A nearer one still holding goes first (it asks in its own step).
        else if (!other->dead && other->enabled() && e.distance < distance && e.distance <= other->DetectRange)
            return false;
    }
    return self.engaged = engaged < enemy.MaxEngaged;
}
