#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

// A square of flat-coloured, axis-aligned tiles that the UI painter draws straight from this
// component: a field of hundreds of cells (the minimap's ground) would cost an object each, and
// every walk of the UI would go through them. Places are in units of half the shorter side of
// the object's rect, from the rect's centre. Draw order: row 0 first, each row from column 0.
//
// Only the tiles whose centre lies within `clipRadius` cells of `clipCentre` are drawn (both in
// cell units, cell (0, 0) at 0, 0, before the steps turn them): the owner moves the field by
// writing the plain fields, without touching the cells.
class TileGrid : public Component {
    TRIFORM_COMPONENT(TileGrid, Component)
public:
    Vec2 corner{0.0f};     // the centre of cell (0, 0)
    Vec2 stepColumn{0.0f}; // from one cell's centre to the next one's in its row
    Vec2 stepRow{0.0f};    // from one row's to the next one's
    float tileSize = 0;    // a tile's side
    Vec2 clipCentre{0.0f};
    float clipRadius = -1; // below 0: nothing is drawn

    // side x side cells, all clear (drawn as nothing).
    void Resize(int side);
    int side() const { return side_; }
    Color& cell(int column, int row) { return cells_[Index(column, row)]; }
    const Color& cell(int column, int row) const { return cells_[Index(column, row)]; }

    // The columns [lo, hi) of a row that fall inside the clip.
    void RowSpan(int row, int& lo, int& hi) const;
    // Every tile drawn, in draw order: f(centre, colour), centre in half-side units.
    template <class F>
    void ForEachTile(F&& f) const;
    int DrawnCount() const;

    static void Describe(TypeBuilder<TileGrid>& t);

private:
    std::size_t Index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(column);
    }
    std::vector<Color> cells_;
    int side_ = 0;
};

template <class F>
void TileGrid::ForEachTile(F&& f) const {
    for (int k = 0; k < side_; ++k) {
        int lo = 0, hi = 0;
        RowSpan(k, lo, hi);
        if (lo >= hi) continue;
        const Color* row = &cells_[Index(0, k)];
        const Vec2 first = corner + static_cast<float>(k) * stepRow;
        for (int i = lo; i < hi; ++i)
            if (row[i].a > 0) f(first + static_cast<float>(i) * stepColumn, row[i]);
    }
}

} // namespace engine
