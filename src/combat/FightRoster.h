#pragma once
#include <vector>

#include "platform/scene/Handle.h"

class EnemyMelee;

// Who of a world's close-combat enemies joins the fight round the player: at most the enemy's
// MaxEngaged at once (0: all), the nearest asking first and those already in keeping their place
// until they fall, leave or lose the player. The others hold where they stand, so a new player
// meets the training yard's bots one after another rather than all at the spawn; a player who
// walks into an enemy's ring (CircleRadius) is fought by it all the same. Within the fight the
// attack tokens (MaxAttackers) still take turns.
class FightRoster {
public:
    // Asked by every enemy each step with its distance to the player; false: hold.
    static bool MayEngage(EnemyMelee& enemy, float distance);
    static bool Engaged(const EnemyMelee& enemy); // in the fight by the roster's book (a limit set)

private:
    struct Entry {
        engine::Ref<EnemyMelee> enemy;
        float distance = 0; // to the player, as last asked
        bool engaged = false;
    };
    static std::vector<Entry>& Entries();
    static Entry& EntryOf(EnemyMelee& enemy);
};
