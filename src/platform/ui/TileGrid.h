#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace engine {

// A square of flat-coloured, axis-aligned tiles that the UI painter draws straight from this
// component: a field of hundreds of cells (the minimap's ground) would cost an object each, and
// every walk of the UI would go through them. Places are in units of half the shorter side of
// the object's rect, from the rect's centre. Draw order: row 0 first, each row from column 0.
//
// The cells are a ring, so a field that scrolls by a cell (Scroll) moves the ring's start and
// rewrites only the row or column that came in.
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
    // What was drawn at column i + columns of row k + rows is drawn at column i of row k now; the
    // cells that come in at the far side hold what left at the near one.
    void Scroll(int columns, int rows);
    int side() const { return side_; }
    // By draw place.
    Color& cell(int column, int row) { return cells_[Index(Wrap(firstColumn_ + column), Wrap(firstRow_ + row))]; }
    const Color& cell(int column, int row) const {
        return cells_[Index(Wrap(firstColumn_ + column), Wrap(firstRow_ + row))];
    }

    // The columns [lo, hi) of a row that fall inside the clip.
    void RowSpan(int row, int& lo, int& hi) const;
    // Every tile drawn, in draw order: f(centre, colour), centre in half-side units.
    template <class F>
    void ForEachTile(F&& f) const;
    int DrawnCount() const;

    static void Describe(TypeBuilder<TileGrid>& t);

private:
    int Wrap(int i) const { return i >= side_ ? i - side_ : i; }
    std::size_t Index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(column);
    }
    std::vector<Color> cells_; // stored column c of row r holds draw column c - firstColumn_ (mod side)
    int side_ = 0;
    int firstColumn_ = 0, firstRow_ = 0; // the ring's start, 0 .. side - 1
};

template <class F>
void TileGrid::ForEachTile(F&& f) const {
    for (int k = 0; k < side_; ++k) {
        int lo = 0, hi = 0;
        RowSpan(k, lo, hi);
        if (lo >= hi) continue;
        const Color* row = &cells_[Index(0, Wrap(firstRow_ + k))];
        const Vec2 first = corner + static_cast<float>(k) * stepRow;
        for (int i = lo, at = Wrap(firstColumn_ + lo); i < hi; ++i, at = at + 1 == side_ ? 0 : at + 1)
            if (row[at].a > 0) f(first + static_cast<float>(i) * stepColumn, row[at]);
    }
}

} // namespace engine
