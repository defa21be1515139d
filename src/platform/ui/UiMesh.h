#pragma once
// Triangles for UI drawing, in screen pixels (origin lower left, y up). Pure geometry, so the
// fills and the nine-slice are tested without a GL context.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"

namespace engine {

struct UiVertex {
    float x, y;
    float u, v; // v = 0 at the image's top row
    std::uint8_t r, g, b, a;
};

// A part of a texture: u from left to right, v from top to bottom, 0..1.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct UiColor32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    static UiColor32 From(const Color& c); // clamped to 0..1 first
};

namespace UiMesh {
// Two triangles; the uv of each corner follows the rect (yMax takes uv.v0).
void AddRect(std::vector<UiVertex>& out, const Rect& rect, const UvRect& uv, UiColor32 color);
// The part of `rect` inside `clip`, with the uvs cut to match; nothing when they do not meet.
void AddRectClipped(std::vector<UiVertex>& out, const Rect& rect, const UvRect& uv, UiColor32 color, const Rect& clip);
// Nine-slice: the corners keep their size (borderPx on screen: left, bottom, right, top), the
// edges stretch one way, the middle both. Borders wider than the rect shrink to fit.
// texBorder is the same border as fractions of the image (left, bottom, right, top), which
// lies at `uv` in its texture.
void AddSliced(std::vector<UiVertex>& out, const Rect& rect, const UvRect& uv, std::array<float, 4> borderPx,
               std::array<float, 4> texBorder, UiColor32 color, const Rect& clip);
// The fill's visible part of a rect for a horizontal (origin 0 left, 1 right) or vertical
// (0 bottom, 1 top) fill.
Rect FillClip(const Rect& rect, bool horizontal, int origin, float amount);
// A pie of `amount` of a full turn around the rect's centre, starting at origin (0 bottom,
// 1 right, 2 top, 3 left) and sweeping clockwise or not, clipped to the rect.
void AddRadial(std::vector<UiVertex>& out, const Rect& rect, const UvRect& uv, UiColor32 color, float amount,
               int origin, bool clockwise);
// The largest rect of the given aspect (width / height) inside `rect`, centred on the pivot.
Rect FitAspect(const Rect& rect, float aspect, Vec2 pivot);
} // namespace UiMesh

} // namespace engine
