/*
 * Paints a square, opaque RGBA image in one of six styles from two colours, a seed and a cell
 * count. Generate sizes the buffer, wraps it in an Image and hands it, with the two colours as a
 * Mix, to the painter the name picks. Randomness comes from hashing pixel, cell or stroke numbers
 * with the seed, so no state is kept between calls. Grass and Asphalt lay a base first and then
 * scale strokes over it, so those two passes cannot be swapped.
 */
#include "platform/render/SurfaceTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::SurfaceTextures {
namespace {

// Unsigned arithmetic wraps by definition, so overflow in the products is expected and the result
// is the same on any platform. Changing a constant or a shift changes the images built on it.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return h;
}

float Unit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Brings negative indices into 0..period-1 too, where a bare % would keep the sign: Wrap(-1, 4) is
// (-1 + 4) % 4 = 3. The period must be above zero.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

// Value noise on a lattice of `period` cells a side over u, v in 0..1, so it tiles.
float Noise(float u, float v, int period, std::uint32_t seed) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // Wrapping the lattice index is what makes the noise repeat: with period 4, the corner to
        // the right of cell 3 is index 4, which reads the value of index 0.
        return Unit(static_cast<std::uint32_t>(Wrap(i, period)), static_cast<std::uint32_t>(Wrap(j, period)), seed);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Three octaves, 0..1.
float Fbm(float u, float v, int period, std::uint32_t seed) {
    // The weights add up to 1, which keeps the sum in 0..1. The periods stay whole numbers, so the
    // three octaves tile over the same square.
    return (Noise(u, v, period, seed) * 0.57f + Noise(u, v, period * 2, seed + 1) * 0.29f +
            Noise(u, v, period * 4, seed + 2) * 0.14f);
}

// Only refers to the TextureImage, which must outlive it and already hold size x size x 4 bytes.
// Both methods wrap x and y, so a stroke leaving one side comes back in on the other.
struct Image {
    TextureImage& img;
    int size;
    void Put(int x, int y, float r, float g, float b) {
        unsigned char* p = &img.rgba[(static_cast<std::size_t>(Wrap(y, size)) * static_cast<std::size_t>(size) +
                                      static_cast<std::size_t>(Wrap(x, size))) * 4];
        p[0] = static_cast<unsigned char>(std::lround(std::clamp(r, 0.0f, 1.0f) * 255));
        p[1] = static_cast<unsigned char>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255));
        p[2] = static_cast<unsigned char>(std::lround(std::clamp(b, 0.0f, 1.0f) * 255));
        p[3] = 255;
    }
    // Multiplies the colour already there and leaves alpha alone. Strokes crossing the same pixel
    // compound: two passes of 0.55 leave about 0.3 of the brightness.
    void Scale(int x, int y, float k) {
        unsigned char* p = &img.rgba[(static_cast<std::size_t>(Wrap(y, size)) * static_cast<std::size_t>(size) +
                                      static_cast<std::size_t>(Wrap(x, size))) * 4];
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<unsigned char>(std::lround(std::clamp(p[i] * k, 0.0f, 255.0f)));
    }
};

struct Mix {
    float a[3], b[3];
    explicit Mix(const Params& p) {
        for (int i = 0; i < 3; ++i) a[i] = p.a[i] / 255.0f, b[i] = p.b[i] / 255.0f;
    }
    // Blends from a at t = 0 to b at t = 1, then multiplies by shade. A shade above 1 is fine, as
    // Image::Put clamps the finished channels.
    void Put(Image& im, int x, int y, float t, float shade = 1) const {
        im.Put(x, y, (a[0] + (b[0] - a[0]) * t) * shade, (a[1] + (b[1] - a[1]) * t) * shade,
               (a[2] + (b[2] - a[2]) * t) * shade);
    }
};

void NoiseImage(Image& im, const Params& p, const Mix& mix) {
    const int cells = p.cells > 0 ? p.cells : 4;
    for (int y = 0; y < im.size; ++y)
        for (int x = 0; x < im.size; ++x) {
            const float u = (x + 0.5f) / im.size, v = (y + 0.5f) / im.size;
            const float n = Fbm(u, v, cells, static_cast<std::uint32_t>(p.seed));
            // Stretches the contrast: noise of 0.25 and below becomes colour a, 0.5 gives 0.45,
            // and about 0.81 upwards becomes colour b.
            mix.Put(im, x, y, std::clamp((n - 0.25f) * 1.8f, 0.0f, 1.0f));
        }
}

void Grass(Image& im, const Params& p, const Mix& mix) {
    const auto seed = static_cast<std::uint32_t>(p.seed);
    for (int y = 0; y < im.size; ++y)
        for (int x = 0; x < im.size; ++x) {
            const float u = (x + 0.5f) / im.size, v = (y + 0.5f) / im.size;
            mix.Put(im, x, y, Fbm(u, v, 3, seed) * 0.8f);
        }
    // Blades: short strokes leaning a little, lighter tips over darker roots.
    const int blades = im.size * im.size / 10;
    // One blade to ten pixels, 1638 at size 128. The second hash argument acts as a channel
    // number, so a blade's position, length, lean and tone are drawn separately.
    for (int i = 0; i < blades; ++i) {
        const auto bx = static_cast<int>(Hash(static_cast<std::uint32_t>(i), 1, seed) % static_cast<std::uint32_t>(im.size));
        const auto by = static_cast<int>(Hash(static_cast<std::uint32_t>(i), 2, seed) % static_cast<std::uint32_t>(im.size));
        const int length = 3 + static_cast<int>(Hash(static_cast<std::uint32_t>(i), 3, seed) % 5);
        const float lean = (Unit(static_cast<std::uint32_t>(i), 4, seed) - 0.5f) * 0.8f;
        const bool light = Hash(static_cast<std::uint32_t>(i), 5, seed) % 3 != 0;
        for (int k = 0; k < length; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(length);
            // k climbs from the root towards smaller y. In a blade 7 pixels long the tip has t =
            // 6/7, so a light one rises from 1.0 to 1.3 and a dark one falls from 0.8 to about
            // 0.71.
            im.Scale(bx + static_cast<int>(std::lround(lean * k)), by - k, light ? 1.0f + 0.35f * t : 0.8f - 0.1f * t);
        }
    }
}

void Tiles(Image& im, const Params& p, const Mix& mix) {
    const int n = p.cells > 0 ? p.cells : 4;
    // At size 128 with 4 tiles this gives 32 pixels a tile, 2 of them grout. The lower bound keeps
    // the divisions below from a zero tile.
    const int tile = std::max(2, im.size / n);
    const int grout = std::max(1, tile / 16);
    for (int y = 0; y < im.size; ++y)
        for (int x = 0; x < im.size; ++x) {
            const int tx = x / tile, ty = y / tile, lx = x % tile, ly = y % tile;
            // Grout lies on the low x and low y sides of a tile only; the next tile's grout closes
            // the other two.
            if (lx < grout || ly < grout) {
                mix.Put(im, x, y, 1);
                continue;
            }
            const float shade = 0.88f + 0.2f * Unit(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), static_cast<std::uint32_t>(p.seed));
            const float grain = Noise((x + 0.5f) / im.size, (y + 0.5f) / im.size, n * 8, static_cast<std::uint32_t>(p.seed) + 7);
            // A bevel: the edge next to the grout catches a little light.
            const float bevel = (lx < grout * 2 || ly < grout * 2) ? 1.08f : 1.0f;
            mix.Put(im, x, y, grain * 0.12f, shade * bevel);
        }
}

void Planks(Image& im, const Params& p, const Mix& mix) {
    const int n = p.cells > 0 ? p.cells : 4;
    const int board = std::max(2, im.size / n);
    const auto seed = static_cast<std::uint32_t>(p.seed);
    for (int y = 0; y < im.size; ++y) {
        const int row = y / board;
        const float shade = 0.82f + 0.3f * Unit(static_cast<std::uint32_t>(row), 9, seed);
        // Boards end at a staggered joint per row.
        const int joint = static_cast<int>(Hash(static_cast<std::uint32_t>(row), 11, seed) % static_cast<std::uint32_t>(im.size));
        for (int x = 0; x < im.size; ++x) {
            const int ly = y % board;
            if (ly == 0 || Wrap(x - joint, im.size) == 0) {
                mix.Put(im, x, y, 1);
                continue;
            }
            // Grain runs along the board: noise stretched along x.
            const float g = Noise((x + 0.5f) / im.size, (y + 0.5f) / im.size * 0.25f + row * 0.37f, 2, seed + 3);
            // A sine over y draws fine lines along the board; the noise shifts its phase by up to
            // 9 radians, which makes them wander.
            const float lines = 0.5f + 0.5f * std::sin((y + 0.5f) * 1.7f + g * 9.0f);
            mix.Put(im, x, y, lines * 0.22f, shade * (ly == 1 ? 1.1f : 1.0f));
        }
    }
}

void Asphalt(Image& im, const Params& p, const Mix& mix) {
    const auto seed = static_cast<std::uint32_t>(p.seed);
    for (int y = 0; y < im.size; ++y)
        for (int x = 0; x < im.size; ++x) {
            const float u = (x + 0.5f) / im.size, v = (y + 0.5f) / im.size;
            const float patch = Fbm(u, v, 2, seed) > 0.68f ? 0.25f : 0.0f;
            const float speck = Unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 5);
            // Splits one random number three ways: about 7% of the pixels turn bright, 8% dark,
            // and the rest vary between roughly 0.93 and 1.03.
            const float shade = speck > 0.93f ? 1.35f : (speck < 0.08f ? 0.7f : 0.92f + speck * 0.12f);
            mix.Put(im, x, y, patch, shade);
        }
    // Cracks: a few wandering dark lines.
    for (int c = 0; c < 3; ++c) {
        float x = static_cast<float>(Hash(static_cast<std::uint32_t>(c), 21, seed) % static_cast<std::uint32_t>(im.size));
        float y = static_cast<float>(Hash(static_cast<std::uint32_t>(c), 22, seed) % static_cast<std::uint32_t>(im.size));
        float heading = Unit(static_cast<std::uint32_t>(c), 23, seed) * 6.283f;
        for (int k = 0; k < im.size / 3; ++k) {
            im.Scale(static_cast<int>(x), static_cast<int>(y), 0.55f);
            // Turns by at most 0.45 radians a step, so the line bends gradually. The channel
            // starts at 40 to stay clear of 21 to 23, used above for the start and heading.
            heading += (Unit(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(k + 40), seed) - 0.5f) * 0.9f;
            x += std::cos(heading);
            y += std::sin(heading);
        }
    }
}

void Windows(Image& im, const Params& p, const Mix& mix) {
    const auto seed = static_cast<std::uint32_t>(p.seed);
    const int s = im.size;
    // At size 128 the window covers x 40..87 and y 32..87, with a frame 3 pixels wide.
    const int x0 = s * 5 / 16, x1 = s * 11 / 16, y0 = s * 4 / 16, y1 = s * 11 / 16;
    const int frame = std::max(1, s / 40);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const float u = (x + 0.5f) / s, v = (y + 0.5f) / s;
            const float wall = 0.9f + 0.15f * Fbm(u, v, 4, seed);
            // A darker band where the floors meet.
            const bool ledge = y >= s - s / 16;
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            // The outer rim plus a cross through the middle. Frame pixels count as inside too, so
            // they must be tested before the glass.
            const bool onFrame = inside && (x < x0 + frame || x >= x1 - frame || y < y0 + frame || y >= y1 - frame ||
                                            std::abs(x - (x0 + x1) / 2) < frame || std::abs(y - (y0 + y1) / 2) < frame);
            if (onFrame) {
                im.Put(x, y, 0.92f, 0.92f, 0.9f);
            } else if (inside) {
                // Glass: darker at the top, a diagonal glint.
                const float glint = std::fmod(static_cast<float>(x - y + s), static_cast<float>(s) / 3) < s / 24 ? 0.25f : 0.0f;
                const float t = static_cast<float>(y - y0) / static_cast<float>(y1 - y0);
                mix.Put(im, x, y, 1, 0.75f + 0.3f * t + glint);
            } else if (y >= y1 && y < y1 + frame * 2 && x >= x0 - frame && x < x1 + frame) {
                im.Put(x, y, 0.85f, 0.85f, 0.82f); // sill
            } else {
                mix.Put(im, x, y, 0, wall * (ledge ? 0.8f : 1.0f));
            }
        }
}

} // namespace

// Has to list the same names as the chain in Generate: a name accepted here without a branch there
// would be painted as windows.
bool Known(std::string_view name) {
    return name == "noise" || name == "grass" || name == "tiles" || name == "planks" || name == "asphalt" ||
           name == "windows";
}

// The size must be positive, since the painters divide by it. A refused name leaves `out`
// untouched; otherwise its size and pixels are replaced and its other fields stay.
bool Generate(std::string_view name, const Params& params, TextureImage& out) {
    if (!Known(name)) return false;
    out.width = out.height = params.size;
    out.rgba.assign(static_cast<std::size_t>(params.size) * static_cast<std::size_t>(params.size) * 4, 255);
    Image im{out, params.size};
    const Mix mix(params);
    if (name == "noise") NoiseImage(im, params, mix);
    else if (name == "grass") Grass(im, params, mix);
    else if (name == "tiles") Tiles(im, params, mix);
    else if (name == "planks") Planks(im, params, mix);
    else if (name == "asphalt") Asphalt(im, params, mix);
    else Windows(im, params, mix);
    return true;
}

} // namespace engine::SurfaceTextures
