#pragma once
// CPU images for sprites and material textures, loaded once per reference and shared.
//
// A reference is either an asset path ("textures/coin.png", a PNG or JPEG under assets/) or a
// generated image, "gen:<name>?key=value&key=value":
//
//   gen:white                                  4x4 white (flat colours, tinted by the user)
//   gen:circle?size=64                         white disc, soft edge
//   gen:panel?r=24&edge=3                      white rounded rectangle, corner radius r, a darker
//                                              rim edge px wide; nine-slice border max(r, edge) + 2
//   gen:gradient?top=#RRGGBB&bottom=#RRGGBB    vertical gradient, 4x256
//   gen:stripes?a=#RRGGBB&b=#RRGGBB&w=8        diagonal stripes w px wide, 64x64
//
// Colours are #RRGGBB or #RRGGBBAA. Any reference may end in "border=N" or "border=L,B,R,T"
// (pixels) to draw it nine-sliced, e.g. "textures/button.png?border=24".
// An unknown or malformed reference, a missing or oversized file logs one warning and gives the
// fallback, a magenta and white checker that shows on screen.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width * height * 4 bytes, top row first
    // Nine-slice border in pixels: left, bottom, right, top; all 0 draws the image stretched.
    std::array<int, 4> border{0, 0, 0, 0};
    bool fallback = false; // the reference could not be read

    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

namespace Textures {
inline constexpr std::size_t kMaxFileBytes = 32u << 20;
inline constexpr int kMaxSide = 8192;
inline constexpr int kMaxGeneratedSide = 1024;

// The image for a reference, loaded or generated on first use; never null (the fallback on any
// fault). The pointer stays valid until Clear.
const TextureImage* Get(std::string_view ref);
// Decodes or generates without caching or logging; false with *why on a fault.
bool Load(std::string_view ref, TextureImage& out, std::string* why);
// A PNG or JPEG file's bytes to RGBA; other formats, more than kMaxFileBytes or kMaxSide a side
// are refused. False with *why on a fault, leaving `out` empty.
bool Decode(std::string_view bytes, TextureImage& out, std::string* why);
// Drops every cached image (tests; nothing may hold a pointer from Get).
void Clear();
} // namespace Textures

} // namespace engine
