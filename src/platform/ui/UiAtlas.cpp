#include "platform/ui/UiAtlas.h"

namespace engine {

bool UiAtlas::Allocate(int w, int h, Slot& out) {
    if (w <= 0 || h <= 0 || w > size_ || h > size_) return false;
    // The lowest shelf tall enough that would not waste more than a quarter of its height.
    for (Shelf& s : shelves_) {
        if (h > s.height || h * 4 < s.height * 3 || s.used + w > size_) continue;
        out = {s.used, s.y, w, h};
        s.used += w;
        return true;
    }
    if (top_ + h > size_) return false;
    shelves_.push_back({top_, h, w});
    out = {0, top_, w, h};
    top_ += h;
    return true;
}

void UiAtlas::Clear() {
    shelves_.clear();
    top_ = 0;
    ++generation_;
}

} // namespace engine
