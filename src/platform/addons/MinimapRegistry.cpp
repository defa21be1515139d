/*
 * Passes marker changes straight on to the listed maps; a map that joins later is flagged dirty
 * instead and reads the whole marker list at its next layout.
 */
#include "platform/addons/MinimapRegistry.h"

#include <algorithm>

#include "platform/addons/Minimap.h"
#include "platform/addons/MinimapMarker.h"

namespace engine {

MinimapRegistry* MinimapRegistry::Find(World& world) {
    for (WorldSystem* s : world.systems())
        if (auto* r = dynamic_cast<MinimapRegistry*>(s)) return r;
    return nullptr;
}

void MinimapRegistry::AddMap(Minimap& map) {
    if (std::find(maps_.begin(), maps_.end(), &map) == maps_.end()) maps_.push_back(&map);
    map.dirty_ = true;
}

void MinimapRegistry::RemoveMap(Minimap& map) { std::erase(maps_, &map); }

void MinimapRegistry::AddMarker(MinimapMarker& marker) {
    if (std::find(markers_.begin(), markers_.end(), &marker) != markers_.end()) return;
    markers_.push_back(&marker);
    for (Minimap* map : maps_) map->MarkerAdded(marker);
}

void MinimapRegistry::RemoveMarker(MinimapMarker& marker) {
    // Erased before the maps are told, so the list they next read no longer holds it; an unlisted
    // marker ends here.
    if (std::erase(markers_, &marker) == 0) return;
    for (Minimap* map : maps_) map->MarkerRemoved(marker);
}

} // namespace engine
