/*
 * Hands a timed copy to ObjectPoolManager::End once endAt is reached.
 */
#include "combat/KitCopy.h"

#include "combat/ObjectPoolManager.h"
#include "platform/time/Clock.h"

void KitCopy::Update() {
    if (endAt < 0 || engine::Time::Now() < endAt) return;
    endAt = -1;
    ObjectPoolManager::End(gameObject());
}
