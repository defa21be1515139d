#pragma once
// Generated surface images for level materials, all seamless so they repeat across a mesh:
//
//   gen:noise?a=..&b=..&scale=4     soft two-colour noise (rock, bark, dirt), scale cells a side
//   gen:grass?a=..&b=..             ground with blades of a lighter and darker green
//   gen:tiles?a=..&b=..&n=4         n x n square tiles, each its own shade, b the grout
//   gen:planks?a=..&b=..&n=4        n boards with grain, b the gaps between them
//   gen:asphalt?a=..&b=..           speckled tarmac with a few cracks and patches (b)
//   gen:windows?a=..&b=..           a wall (a) with one framed window of glass (b)
//
// Every one takes size=16..1024 (default 128) and seed=0..65535 (default 1). Colours are
// #RRGGBB; the image is the same for the same reference on every machine.
#include <string_view>

#include "platform/render/Texture.h"

namespace engine::SurfaceTextures {

struct Params {
    unsigned char a[3] = {200, 200, 200};
    unsigned char b[3] = {90, 90, 90};
    int size = 128;
    int seed = 1;
    int cells = 0; // scale / n: 0 takes the generator's own
};

bool Known(std::string_view name);
// Fills `out` (size x size, opaque); false for a name Known() refuses.
bool Generate(std::string_view name, const Params& params, TextureImage& out);

} // namespace engine::SurfaceTextures
