/*
 * Appends coloured, textured triangles for UI shapes to a caller's vertex list and works out the
 * rects that fills and aspect fitting need. Plain, clipped and sliced shapes all end in AddRect:
 * slicing cuts a rect into nine cells, clipping trims each one, and AddRect writes two triangles.
 * A partial radial fill builds its own fan instead. Screen y grows upwards while v grows
 * downwards, so each path pairs the top edge with v0.
 */
#include "platform/ui/UiMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Rounds to nearest instead of truncating, so 0.5 becomes 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Finds the uv at p by its fraction across the rect; a side of zero length gives fraction 0 in
// place of a division by zero.
UiVertex At(const Rect& rect, const UvRect& uv, Vec2 p, UiColor32 c) {
    const float fx = rect.width != 0 ? (p.x - rect.x) / rect.width : 0;
    const float fy = rect.height != 0 ? (p.y - rect.y) / rect.height : 0;
    return {p.x, p.y, uv.u0 + (uv.u1 - uv.u0) * fx, uv.v1 + (uv.v0 - uv.v1) * fy, c.r, c.g, c.b, c.a};
}

} // namespace

UiColor32 UiColor32::From(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

void UiMesh::AddRect(std::vector<UiVertex>& out, const Rect& r, const UvRect& uv, UiColor32 c) {
    // Written as a negated test so that NaN sizes are dropped too.
    if (!(r.width > 0 && r.height > 0)) return;
    const UiVertex bl{r.x, r.y, uv.u0, uv.v1, c.r, c.g, c.b, c.a};
    const UiVertex br{r.xMax(), r.y, uv.u1, uv.v1, c.r, c.g, c.b, c.a};
    const UiVertex tr{r.xMax(), r.yMax(), uv.u1, uv.v0, c.r, c.g, c.b, c.a};
    const UiVertex tl{r.x, r.yMax(), uv.u0, uv.v0, c.r, c.g, c.b, c.a};
    // Both triangles run counter-clockwise and share the bl-tr diagonal.
    out.insert(out.end(), {bl, br, tr, bl, tr, tl});
}

void UiMesh::AddRectClipped(std::vector<UiVertex>& out, const Rect& r, const UvRect& uv, UiColor32 c,
                            const Rect& clip) {
    const float x0 = std::max(r.x, clip.x), x1 = std::min(r.xMax(), clip.xMax());
    const float y0 = std::max(r.y, clip.y), y1 = std::min(r.yMax(), clip.yMax());
    if (!(x1 > x0 && y1 > y0)) return;
    if (x0 == r.x && x1 == r.xMax() && y0 == r.y && y1 == r.yMax()) return AddRect(out, r, uv, c);
    // An overlap with positive size means r has one too, so the divisions hold. With u 0..1 on a
    // rect from 0 to 100, a clip starting at 25 gives u = 0.25.
    auto u = [&](float x) { return uv.u0 + (uv.u1 - uv.u0) * (x - r.x) / r.width; };
    auto v = [&](float y) { return uv.v1 + (uv.v0 - uv.v1) * (y - r.y) / r.height; };
    AddRect(out, {x0, y0, x1 - x0, y1 - y0}, {u(x0), v(y1), u(x1), v(y0)}, c);
}

void UiMesh::AddSliced(std::vector<UiVertex>& out, const Rect& r, const UvRect& uv, std::array<float, 4> b,
                       std::array<float, 4> tb, UiColor32 c, const Rect& clip) {
    if (!(r.width > 0 && r.height > 0)) return;
    // Corners that do not fit shrink together, so a small button keeps round ends.
    const float sx = b[0] + b[2] > r.width ? r.width / (b[0] + b[2]) : 1.0f;
    const float sy = b[1] + b[3] > r.height ? r.height / (b[1] + b[3]) : 1.0f;
    // Borders of 30 and 30 on a width of 40 give sx = 2/3, so both inner lines land at 20 and the
    // middle column closes up.
    const float xs[4] = {r.x, r.x + b[0] * sx, r.xMax() - b[2] * sx, r.xMax()};
    const float ys[4] = {r.y, r.y + b[1] * sy, r.yMax() - b[3] * sy, r.yMax()};
    const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
    // The texture cuts ignore sx and sy: a shrunken corner still shows its whole corner image,
    // only smaller.
    const float us[4] = {uv.u0, uv.u0 + tb[0] * du, uv.u1 - tb[2] * du, uv.u1};
    const float vs[4] = {uv.v1, uv.v1 - tb[1] * dv, uv.v0 + tb[3] * dv, uv.v0}; // v runs top to bottom
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            AddRectClipped(out, cell, {us[i], vs[j + 1], us[i + 1], vs[j]}, c, clip);
        }
}

Rect UiMesh::FillClip(const Rect& r, bool horizontal, int origin, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    Rect clip = r;
    if (horizontal) {
        clip.width = r.width * amount;
        // The far end stays fixed: width 200 at amount 0.25 moves x right by 150.
        if (origin == 1) clip.x = r.xMax() - clip.width;
    } else {
        clip.height = r.height * amount;
        if (origin == 1) clip.y = r.yMax() - clip.height;
    }
    return clip;
}

void UiMesh::AddRadial(std::vector<UiVertex>& out, const Rect& r, const UvRect& uv, UiColor32 c, float amount,
                       int origin, bool clockwise) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (!(r.width > 0 && r.height > 0) || amount <= 0) return;
    if (amount >= 1) return AddRect(out, r, uv, c);
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kTurn = 2 * kPi;
    static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi}; // bottom, right, top, left
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float sweep = amount * kTurn;
    // Counter-clockwise from lo to hi, whichever way the fill runs.
    const float lo = clockwise ? start - sweep : start;
    // A quarter clockwise from the top starts at pi/2 and sweeps pi/2, so it covers 0 to pi/2, the
    // upper right.
    const float hi = lo + sweep;
    const Vec2 centre = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Follows a ray from the centre to whichever side it meets first. A ray parallel to a pair of
    // sides gets INFINITY for them, so the other pair decides.
    auto edge = [&](float a) {
        const float dx = std::cos(a), dy = std::sin(a);
        const float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : INFINITY;
        const float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : INFINITY;
        const float t = std::min(tx, ty);
        return Vec2{centre.x + dx * t, centre.y + dy * t};
    };
    // The outline turns only at the corners, so the pie is a fan through those inside the sweep.
    float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
    // Brings each angle into the turn just after lo, so sorting gives the order the sweep meets
    // them. A corner exactly at lo goes to the end, as the fan already starts there.
    for (float& a : corners) {
        while (a <= lo) a += kTurn;
        while (a > lo + kTurn) a -= kTurn;
    }
    std::sort(std::begin(corners), std::end(corners));
    Vec2 prev = edge(lo);
    const UiVertex mid = At(r, uv, centre, c);
    auto tri = [&](Vec2 a, Vec2 b) { out.insert(out.end(), {mid, At(r, uv, a, c), At(r, uv, b, c)}); };
    for (float a : corners) {
        if (a >= hi) break;
        const Vec2 p = edge(a);
        tri(prev, p);
        prev = p;
    }
    // Closes the pie from the last corner passed, or from lo if there was none.
    tri(prev, edge(hi));
}

Rect UiMesh::FitAspect(const Rect& r, float aspect, Vec2 pivot) {
    if (!(aspect > 0) || !(r.width > 0 && r.height > 0)) return r;
    Rect out = r;
    // Too wide, so the height stays: 200 by 100 at aspect 1 becomes 100 wide, and pivot 0.5 shifts
    // it right by 50.
    if (r.width / r.height > aspect) {
        out.width = r.height * aspect;
        out.x = r.x + (r.width - out.width) * pivot.x;
    } else {
        out.height = r.width / aspect;
        out.y = r.y + (r.height - out.height) * pivot.y;
    }
    return out;
}

} // namespace engine
