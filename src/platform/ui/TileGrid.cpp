/*
 * Stores a square field of coloured cells as a ring and finds which of them a circular clip lets
 * through. Resize comes first, since it allocates the cells and resets the ring's start. Scroll
 * then moves only that start, and RowSpan gives ForEachTile its columns for each row.
 */
#include "platform/ui/TileGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TileGrid::Describe(TypeBuilder<TileGrid>& t) {
    t.Field("corner", &TileGrid::corner)
        .Field("stepColumn", &TileGrid::stepColumn)
        .Field("stepRow", &TileGrid::stepRow)
        .Field("tileSize", &TileGrid::tileSize)
        .Field("clipCentre", &TileGrid::clipCentre)
        .Field("clipRadius", &TileGrid::clipRadius);
}

void TileGrid::Resize(int side) {
    side_ = std::max(0, side);
    firstColumn_ = firstRow_ = 0;
    cells_.assign(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_), Color{0, 0, 0, 0});
}

void TileGrid::Scroll(int columns, int rows) {
    if (side_ == 0) return;
    auto turn = [this](int start, int by) {
        // The remainder keeps the sign of a backward scroll: with side 5, start 0 and by -7 it is
        // -2, which wraps to 3.
        const int r = (start + by % side_) % side_;
        return r < 0 ? r + side_ : r;
    };
    firstColumn_ = turn(firstColumn_, columns);
    firstRow_ = turn(firstRow_, rows);
}

void TileGrid::RowSpan(int row, int& lo, int& hi) const {
    lo = hi = 0;
    const float dz = static_cast<float>(row) - clipCentre.y;
    const float across = clipRadius * clipRadius - dz * dz;
    // Written as negations so that NaN is rejected too, leaving the span empty.
    if (!(clipRadius >= 0) || !(across >= 0)) return;
    const float w = std::sqrt(across);
    // Columns i with |i - clipCentre.x| <= w.
    const float first = std::ceil(clipCentre.x - w), last = std::floor(clipCentre.x + w);
    if (!std::isfinite(first) || !std::isfinite(last)) return;
    // Limited as floats, before the casts, since converting a float beyond int's range is
    // undefined. With radius 5, dz 3, centre x 6 and side 8, w is 4 and columns 2 to 10 shrink to
    // [2, 8).
    lo = static_cast<int>(std::clamp(first, 0.0f, static_cast<float>(side_)));
    hi = std::max(lo, static_cast<int>(std::clamp(last + 1, 0.0f, static_cast<float>(side_))));
}

int TileGrid::DrawnCount() const {
    int n = 0;
    ForEachTile([&](Vec2, const Color&) { ++n; });
    return n;
}

} // namespace engine
