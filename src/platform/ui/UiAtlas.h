#pragma once
// Packs small UI images (labels, small sprites, the flat-colour white) into one big texture, so
// a screen of buttons and labels draws in a few calls instead of one per texture. Shelves of
// similar height, filled left to right; when full it is cleared and refilled by the images used
// next. CPU bookkeeping only: the painter uploads.
#include <vector>

#include "platform/ui/UiMesh.h"

namespace engine {

// Where an image sits in the atlas, as of an atlas generation.
struct AtlasPlace {
    unsigned generation = 0; // 0: not placed
    unsigned revision = 0;   // of the image placed (labels change)
    UvRect uv;
};

class UiAtlas {
public:
    static constexpr int kDefaultSize = 2048;

    explicit UiAtlas(int size = kDefaultSize) : size_(size) {}
    int size() const { return size_; }

    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // Space for a w x h image; false when there is none left (or it is too big for any).
    bool Allocate(int w, int h, Slot& out);
    // Forgets every slot; places handed out before are stale (see generation()).
    void Clear();
    // Changes on every Clear, so a remembered slot can be checked for being current.
    unsigned generation() const { return generation_; }

private:
    struct Shelf {
        int y, height, used;
    };
    std::vector<Shelf> shelves_;
    int size_;
    int top_ = 0;
    unsigned generation_ = 1;
};

} // namespace engine
