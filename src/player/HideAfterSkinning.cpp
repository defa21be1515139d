/*
 * Deactivates its object on its first late update, then removes itself.
 */
#include "player/HideAfterSkinning.h"

#include "platform/scene/World.h"

void HideAfterSkinning::LateUpdate() {
    gameObject().SetActive(false);
    engine::Destroy(this);
}
