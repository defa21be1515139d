#pragma once
#include <vector>

#include "platform/scene/World.h"

namespace engine {

class Minimap;
class MinimapMarker;

// The world's enabled minimaps and markers, so a map finds its markers without a scene search
// and a marker leaves every map the moment it is removed.
class MinimapRegistry : public WorldSystem {
public:
    explicit MinimapRegistry(World& world) : world_(world) {}

    // Null when no map or marker has made one yet (does not make one).
    static MinimapRegistry* Find(World& world);

    void AddMap(Minimap& map);
    void RemoveMap(Minimap& map);
    void AddMarker(MinimapMarker& marker);
    void RemoveMarker(MinimapMarker& marker);

    const std::vector<MinimapMarker*>& markers() const { return markers_; }

private:
    World& world_;
    std::vector<Minimap*> maps_;
    std::vector<MinimapMarker*> markers_; // in the order they were enabled
};

} // namespace engine
