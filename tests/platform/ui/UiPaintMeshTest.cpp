// UI geometry without GL: fills, pies, nine-slice, aspect fitting.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiMesh.h"

using namespace engine;

namespace {

// Builds triangle lists for fills, slices and fitted rects without a GL context, and checks them
// by measuring. Area adds up the unsigned triangle areas, so winding does not matter but
// overlapping or folded triangles count twice. AllInside bounds the same vertices, and the two
// together show that a shape covers the right amount in the right place. The last test turns to
// UiAtlas, handing out slots until it is full and then clearing it.
float Area(const std::vector<UiVertex>& v) {
    float sum = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        sum +=
            std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) *
            0.5f;
    return sum;
}

// The slack of 0.001 absorbs rounding on the edges. An empty list passes, so a check that
// something was drawn needs Area as well.
bool AllInside(const std::vector<UiVertex>& v, const Rect& r) {
    for (const UiVertex& p : v)
        if (p.x < r.x - 1e-3f || p.x > r.xMax() + 1e-3f || p.y < r.y - 1e-3f || p.y > r.yMax() + 1e-3f) return false;
    return true;
}

} // namespace

TEST(UiPaintMesh, RadialFillAreaFollowsTheAmountOnASquare) {
    // From an edge's middle every eighth of a turn ends on a corner or a middle, so the area is exact.
    const Rect square{10, 20, 100, 100};
    // Four origins, two directions and nine amounts make 72 sweeps, including the empty one and
    // the full turn, where a fan is likeliest to lose or double a triangle.
    for (int origin = 0; origin < 4; ++origin)
        for (bool clockwise : {true, false})
            for (int eighths = 0; eighths <= 8; ++eighths) {
                std::vector<UiVertex> v;
                UiMesh::AddRadial(v, square, {}, {}, eighths / 8.0f, origin, clockwise);
                SCOPED_TRACE(std::to_string(origin) + (clockwise ? " cw " : " ccw ") + std::to_string(eighths));
                // Three eighths, for example, must give 3750 of the 10000, and zero eighths must
                // leave no area.
                EXPECT_NEAR(Area(v), 10000.0f * eighths / 8.0f, 1.0f);
                EXPECT_TRUE(AllInside(v, square));
            }
}

TEST(UiPaintMesh, RadialQuarterFromTheBottomLiesInTheRightQuadrant) {
    const Rect r{0, 0, 200, 100};
    std::vector<UiVertex> cw, ccw;
    // The rect is twice as wide as it is tall, but a quarter turn from the bottom ends on the
    // horizontal centre line, so the area is still exactly 100 x 50.
    UiMesh::AddRadial(cw, r, {}, {}, 0.25f, 0, true);
    UiMesh::AddRadial(ccw, r, {}, {}, 0.25f, 0, false);
    EXPECT_TRUE(AllInside(cw, {0, 0, 100, 50}));    // clockwise from six: the lower left
    EXPECT_TRUE(AllInside(ccw, {100, 0, 100, 50})); // the other way: the lower right
    EXPECT_NEAR(Area(cw), 5000, 1);
}

TEST(UiPaintMesh, FillClipAndClippedUvs) {
    const Rect r{0, 0, 100, 40};
    // Origin 1 measures from the far side: a quarter of 100 is 25, so the strip starts at 75. With
    // false the same origin means the top, and half of 40 starts at 20.
    const Rect right = UiMesh::FillClip(r, true, 1, 0.25f);
    EXPECT_FLOAT_EQ(right.x, 75);
    EXPECT_FLOAT_EQ(right.width, 25);
    const Rect top = UiMesh::FillClip(r, false, 1, 0.5f);
    EXPECT_FLOAT_EQ(top.y, 20);
    EXPECT_FLOAT_EQ(top.height, 20);
    EXPECT_FLOAT_EQ(UiMesh::FillClip(r, true, 0, 7.0f).width, 100); // amounts clamp

    std::vector<UiVertex> v;
    UiMesh::AddRectClipped(v, r, {}, {}, right);
    ASSERT_EQ(v.size(), 6u);
    // The two start at opposite ends of the 0..1 range, so the first vertex replaces them where
    // needed.
    float minU = 1, maxU = 0;
    for (const UiVertex& p : v) minU = std::min(minU, p.u), maxU = std::max(maxU, p.u);
    EXPECT_FLOAT_EQ(minU, 0.75f); // the texture is cut, not squeezed
    EXPECT_FLOAT_EQ(maxU, 1.0f);
    v.clear();
    // This clip starts at 200, past the rect's right edge at 100. No overlap must give no vertices
    // at all, not triangles of zero area.
    UiMesh::AddRectClipped(v, r, {}, {}, {200, 0, 10, 10});
    EXPECT_TRUE(v.empty());
}

TEST(UiPaintMesh, NineSliceCornersKeepTheirSizeAndShrinkWhenTheyDoNotFit) {
    std::vector<UiVertex> v;
    const Rect big{0, 0, 300, 100};
    // The borders are given twice, 20 on screen and 0.25 in the texture. Three columns by three
    // rows make nine cells of six vertices.
    UiMesh::AddSliced(v, big, {}, {20, 20, 20, 20}, {0.25f, 0.25f, 0.25f, 0.25f}, {}, big);
    ASSERT_EQ(v.size(), 9u * 6u);
    // The lower-left cell: 20 x 20 on screen, the lower-left quarter of the texture (v runs down).
    float maxX = 0, maxY = 0, maxU = 0, minV = 1;
    // The first six vertices are the lower-left cell, so this check depends on the order the cells
    // are added in.
    for (int i = 0; i < 6; ++i) {
        maxX = std::max(maxX, v[i].x), maxY = std::max(maxY, v[i].y);
        maxU = std::max(maxU, v[i].u), minV = std::min(minV, v[i].v);
    }
    EXPECT_FLOAT_EQ(maxX, 20);
    EXPECT_FLOAT_EQ(maxY, 20);
    EXPECT_FLOAT_EQ(maxU, 0.25f);
    EXPECT_FLOAT_EQ(minV, 0.75f);
    EXPECT_NEAR(Area(v), 30000, 1);

    v.clear();
    const Rect small{0, 0, 30, 100}; // 40 of border on a 30-wide rect
    UiMesh::AddSliced(v, small, {}, {20, 20, 20, 20}, {0.25f, 0.25f, 0.25f, 0.25f}, {}, small);
    EXPECT_TRUE(AllInside(v, small));
    // Unshrunk borders would run 0..20 and 10..30 with a middle folded back over 10 units. That
    // still lies inside the rect, but its area would come to 50 x 100 = 5000, so it is the area
    // that catches it.
    EXPECT_NEAR(Area(v), 3000, 1); // no folded-over cells

    v.clear();
    // The slices are laid out for the full 300 and then cut at 150, so the left corners keep their
    // size and the right ones disappear.
    UiMesh::AddSliced(v, big, {}, {20, 20, 20, 20}, {0.25f, 0.25f, 0.25f, 0.25f}, {},
                      UiMesh::FillClip(big, true, 0, 0.5f));
    EXPECT_TRUE(AllInside(v, {0, 0, 150, 100}));
    EXPECT_NEAR(Area(v), 15000, 1);
}

TEST(UiPaintMesh, FitAspectCentresOnThePivot) {
    const Rect wide{0, 0, 200, 100};
    // The aspect is width over height, and the pivot divides the spare room. Aspect 1 in 200 x 100
    // gives 100 wide with 100 to spare, half of it on the left. Aspect 4 gives 50 tall, and pivot
    // 1 puts the spare 50 below.
    const Rect fitted = UiMesh::FitAspect(wide, 1.0f, {0.5f, 0.5f});
    EXPECT_FLOAT_EQ(fitted.width, 100);
    EXPECT_FLOAT_EQ(fitted.x, 50);
    const Rect left = UiMesh::FitAspect(wide, 1.0f, {0, 0.5f});
    EXPECT_FLOAT_EQ(left.x, 0);
    const Rect tall = UiMesh::FitAspect(wide, 4.0f, {0.5f, 1});
    EXPECT_FLOAT_EQ(tall.height, 50);
    EXPECT_FLOAT_EQ(tall.y, 50);
}

TEST(UiPaintMesh, AtlasSlotsNeverOverlapAndClearingFreesThemAll) {
    UiAtlas atlas(256);
    std::vector<UiAtlas::Slot> slots;
    const int sizes[][2] = {{100, 30}, {60, 28}, {120, 64}, {30, 30}, {200, 20}, {90, 64}, {256, 10}, {40, 50}};
    // Eight sizes take 27580 of the 65536 pixels, so without overlap the atlas must refuse before
    // a third cycle ends, and the loop leaves by the break.
    for (int round = 0; round < 40; ++round) {
        UiAtlas::Slot s;
        const auto& sz = sizes[round % 8];
        if (!atlas.Allocate(sz[0], sz[1], s)) break;
        EXPECT_EQ(s.w, sz[0]);
        EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.x + s.w <= 256 && s.y + s.h <= 256);
        // The boxes are half open, so slots that share an edge do not count as overlapping.
        for (const UiAtlas::Slot& o : slots)
            EXPECT_FALSE(s.x < o.x + o.w && o.x < s.x + s.w && s.y < o.y + o.h && o.y < s.y + s.h) << "overlap";
        slots.push_back(s);
    }
    // Without this an atlas that refused early would pass, having compared next to nothing.
    EXPECT_GT(slots.size(), 6u);
    UiAtlas::Slot s;
    EXPECT_FALSE(atlas.Allocate(257, 1, s)); // bigger than the atlas
    const unsigned before = atlas.generation();
    // Runs until the atlas refuses, so the full-size slot below can fit only if Clear gave
    // everything back. The changed generation is how a holder of old slots can tell they are
    // stale.
    while (atlas.Allocate(120, 64, s)) {
    }
    atlas.Clear();
    EXPECT_NE(atlas.generation(), before);
    EXPECT_TRUE(atlas.Allocate(256, 256, s));
}
