/*
 * Turns a texture reference, such as gen:circle?size=64 or a file path, into RGBA pixels with an
 * optional border. Load runs the whole path: Parse splits the text, then Generate draws the image
 * or DecodeFile reads a file and passes its bytes to Decode, and last a border parameter is
 * checked against the finished size. Get puts a cache in front of Load and stores a checkerboard
 * when loading fails, so its callers have something to draw. Helpers report failure by returning
 * false with the reason in `why`, which must not be null by the time it reaches them.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <unordered_map>

#include "platform/render/SurfaceTextures.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

constexpr std::size_t kMaxRefLength = 512;
constexpr int kMaxParams = 8;

struct Param {
    std::string_view key, value;
};

// The name and parameters are views into the reference text, which must outlive this struct.
// Repeated keys are kept in order, and a later value replaces an earlier one when they are read.
struct ParsedRef {
    std::string_view name; // after "gen:", or the file path
    bool generated = false;
    Param params[kMaxParams];
    int count = 0;
};

// Splits the text without judging names, keys or values; the generators and DecodeFile do that.
// `out` must be fresh, because parameters are appended from its count.
bool Parse(std::string_view ref, ParsedRef& out, std::string* why) {
    if (ref.empty()) return *why = "empty reference", false;
    if (ref.size() > kMaxRefLength) return *why = "reference longer than " + std::to_string(kMaxRefLength), false;
    const std::size_t q = ref.find('?');
    std::string_view head = ref.substr(0, q);
    if (head.starts_with("gen:")) {
        out.generated = true;
        head.remove_prefix(4);
    }
    out.name = head;
    if (out.name.empty()) return *why = "no image name", false;
    if (q == std::string_view::npos) return true;
    std::string_view query = ref.substr(q + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Without another '&' the query becomes empty and the loop ends. A trailing '&' therefore
        // passes, while a doubled one yields an empty pair and is refused.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return *why = "expected key=value, got \"" + std::string(pair) + "\"", false;
        if (out.count == kMaxParams) return *why = "more than " + std::to_string(kMaxParams) + " parameters", false;
        out.params[out.count++] = {pair.substr(0, eq), pair.substr(eq + 1)};
    }
    return true;
}

// The whole text must be a plain decimal, so "12px", "+12", an empty value and a number too big
// for int fail. `out` changes on success alone, which lets callers preset it with a default.
bool ParseInt(std::string_view text, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

struct Rgba {
    unsigned char r = 255, g = 255, b = 255, a = 255;
};

// Reads RRGGBB or RRGGBBAA, with or without '#'; six digits leave alpha at 255. "#ff8000" gives
// 255, 128, 0, 255.
bool ParseColor(std::string_view text, Rgba& out) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    unsigned char bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(text.data() + i * 2, text.data() + i * 2 + 2, v, 16);
        if (ec != std::errc{} || end != text.data() + i * 2 + 2) return false;
        bytes[i] = static_cast<unsigned char>(v);
    }
    out = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// "12" or "12,12,12,12" (left, bottom, right, top).
bool ParseBorder(std::string_view text, std::array<int, 4>& out) {
    int values[4];
    int n = 0;
    while (n < 4) {
        const std::size_t comma = text.find(',');
        if (!ParseInt(text.substr(0, comma), 0, Textures::kMaxSide, values[n])) return false;
        ++n;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // A comma after the fourth value means a fifth is coming, so "1,2,3,4,5" is refused.
        if (n == 4) return false;
    }
    if (n == 1)
        out = {values[0], values[0], values[0], values[0]};
    else if (n == 4)
        out = {values[0], values[1], values[2], values[3]};
    else
        return false;
    return true;
}

// Fills with opaque white as well as sizing; the "white" image relies on that and draws nothing
// more.
void Resize(TextureImage& img, int w, int h) {
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
}

void Put(TextureImage& img, int x, int y, float grey, float alpha) {
    unsigned char* p =
        &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) *
                  4];
    const auto g = static_cast<unsigned char>(std::lround(std::clamp(grey, 0.0f, 1.0f) * 255));
    p[0] = p[1] = p[2] = g;
    p[3] = static_cast<unsigned char>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
}

void PutColor(TextureImage& img, int x, int y, Rgba c) {
    unsigned char* p =
        &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) *
                  4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Signed distance from a pixel centre to a rounded rectangle filling the image (negative inside).
float RoundedDistance(float x, float y, float w, float h, float r) {
    // Measuring from the centre lets one formula serve all four corners. In a 64 x 64 image with r
    // = 16 the centre gives qx = qy = -16, so the result is -16 - 16 = -32; the outermost corner
    // gives 16 and 16, so 22.6 - 16 = 6.6 outside.
    const float qx = std::fabs(x - w * 0.5f) - (w * 0.5f - r);
    const float qy = std::fabs(y - h * 0.5f) - (h * 0.5f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Replaces whatever a failed load left behind. The border is reset too, because a panel sets its
// own before Load may still refuse the reference's border parameter.
void Fallback(TextureImage& img) {
    Resize(img, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            PutColor(img, x, y, ((x / 4 + y / 4) % 2) ? Rgba{255, 0, 255, 255} : Rgba{255, 255, 255, 255});
    img.border = {0, 0, 0, 0};
    img.fallback = true;
}

// Runs each parameter through `take`; "border" is left to the caller.
template <class F> bool EachParam(const ParsedRef& ref, std::string* why, F take) {
    for (int i = 0; i < ref.count; ++i) {
        const Param& p = ref.params[i];
        if (p.key == "border") continue;
        // False stands for an unknown key as well as a value that does not parse, so both give the
        // same message.
        if (!take(p.key, p.value)) {
            *why = "bad parameter " + std::string(p.key) + "=" + std::string(p.value);
            return false;
        }
    }
    return true;
}

// Picks a drawing by name. The branches read their parameters into locals before resizing the
// image, so defaults hold for what is left out and a bad parameter stops the work before any
// drawing.
bool Generate(const ParsedRef& ref, TextureImage& img, std::string* why) {
    const std::string_view name = ref.name;
    if (name == "white") {
        if (!EachParam(ref, why, [](auto, auto) { return false; })) return false;
        Resize(img, 4, 4);
        return true;
    }
    if (name == "circle") {
        int size = 64;
        if (!EachParam(ref, why, [&](std::string_view k, std::string_view v) {
                return k == "size" && ParseInt(v, 4, Textures::kMaxGeneratedSide, size);
            }))
            return false;
        Resize(img, size, size);
        const float c = size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) - (c - 1);
                // Alpha is 1 from half a pixel inside the edge, 0.5 on it and 0 from half a pixel
                // outside. The circle's radius is a pixel short of half the image, which leaves
                // room for that fade.
                Put(img, x, y, 1, 0.5f - d);
            }
        return true;
    }
    if (name == "panel") {
        int r = 16, edge = 0;
        if (!EachParam(ref, why, [&](std::string_view k, std::string_view v) {
                if (k == "r") return ParseInt(v, 0, 256, r);
                if (k == "edge") return ParseInt(v, 0, 64, edge);
                return false;
            }))
            return false;
        // Two pixels more than the rounding or the rim, so both stay inside the border. The
        // defaults give a border of 18 and a side of 38, leaving a plain middle of 2 pixels.
        const int border = std::max(r, edge) + 2;
        const int side = border * 2 + 2;
        Resize(img, side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const float d = RoundedDistance(x + 0.5f, y + 0.5f, static_cast<float>(side), static_cast<float>(side),
                                                static_cast<float>(std::min(r, side / 2)));
                // The rim fades in over a pixel so it reads as a soft edge, not a hard line.
                const float rim = edge > 0 ? std::clamp(d + edge + 1.0f, 0.0f, 1.0f) : 0.0f;
                // With edge = 4 the rim starts at d = -5 and is full from d = -4 outwards, where
                // the grey drops to 0.72.
                Put(img, x, y, 1.0f - 0.28f * rim, 0.5f - d);
            }
        img.border = {border, border, border, border};
        return true;
    }
    if (name == "gradient") {
        Rgba top{255, 255, 255, 255}, bottom{0, 0, 0, 255};
        if (!EachParam(ref, why, [&](std::string_view k, std::string_view v) {
                if (k == "top") return ParseColor(v, top);
                if (k == "bottom") return ParseColor(v, bottom);
                return false;
            }))
            return false;
        Resize(img, 4, 256);
        for (int y = 0; y < 256; ++y) {
            // Dividing by 255 makes row 0 exactly `top` and row 255 exactly `bottom`. With the
            // defaults, row 51 has t = 0.2 and a grey of 204.
            const float t = y / 255.0f;
            auto mix = [t](unsigned char a, unsigned char b) {
                return static_cast<unsigned char>(std::lround(a + (b - a) * t));
            };
            const Rgba c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
            for (int x = 0; x < 4; ++x) PutColor(img, x, y, c);
        }
        return true;
    }
    if (name == "stripes") {
        Rgba a{255, 255, 255, 255}, b{0, 0, 0, 0};
        int w = 8;
        if (!EachParam(ref, why, [&](std::string_view k, std::string_view v) {
                if (k == "a") return ParseColor(v, a);
                if (k == "b") return ParseColor(v, b);
                if (k == "w") return ParseInt(v, 1, 64, w);
                return false;
            }))
            return false;
        Resize(img, 64, 64);
        // 4x4 samples a pixel, so the diagonal edges are smooth.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                int inB = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const float d = static_cast<float>(x + y) + (static_cast<float>(sx + sy) + 1.0f) * 0.25f;
                        // Odd bands belong to b. For x + y = 7 and w = 8, d runs from 7.25 to 8.75
                        // and 10 of the 16 samples reach 8, so the pixel lands 10/16 of the way to
                        // b.
                        inB += static_cast<int>(std::floor(d / static_cast<float>(w))) % 2;
                    }
                const float t = static_cast<float>(inB) / 16.0f;
                auto mix = [t](unsigned char p, unsigned char q) {
                    return static_cast<unsigned char>(std::lround(p + (q - p) * t));
                };
                PutColor(img, x, y, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)});
            }
        return true;
    }
    if (SurfaceTextures::Known(name)) {
        SurfaceTextures::Params p;
        Rgba a{p.a[0], p.a[1], p.a[2], 255}, b{p.b[0], p.b[1], p.b[2], 255};
        if (!EachParam(ref, why, [&](std::string_view k, std::string_view v) {
                if (k == "a") return ParseColor(v, a);
                if (k == "b") return ParseColor(v, b);
                if (k == "size") return ParseInt(v, 16, Textures::kMaxGeneratedSide, p.size);
                if (k == "seed") return ParseInt(v, 0, 65535, p.seed);
                // Both keys fill one field, so either is accepted for any of these images. Values
                // start at 1 because 0 means the generator's own count.
                if (k == "scale" || k == "n") return ParseInt(v, 1, 64, p.cells);
                return false;
            }))
            return false;
        // Only the colour channels are passed on; an alpha in the reference is parsed but has no
        // effect, as these images are opaque.
        p.a[0] = a.r, p.a[1] = a.g, p.a[2] = a.b;
        p.b[0] = b.r, p.b[1] = b.g, p.b[2] = b.b;
        return SurfaceTextures::Generate(name, p, img);
    }
    *why = "unknown generated image \"" + std::string(name) +
           "\" (white, circle, panel, gradient, stripes, noise, grass, tiles, planks, asphalt, windows)";
    return false;
}

// A file takes no parameter but a border, which Load handles afterwards. Checking this first
// refuses a bad reference before the file is read.
bool DecodeFile(const ParsedRef& ref, TextureImage& img, std::string* why) {
    for (int i = 0; i < ref.count; ++i)
        if (ref.params[i].key != "border")
            return *why = "unknown parameter \"" + std::string(ref.params[i].key) + "\"", false;
    const auto bytes = Resources::Read(ref.name, Textures::kMaxFileBytes, why);
    if (!bytes) return false;
    return Textures::Decode(*bytes, img, why);
}

bool IsPng(std::string_view b) { return b.starts_with("\x89PNG\r\n\x1a\n"); }
bool IsJpeg(std::string_view b) { return b.starts_with("\xff\xd8\xff"); }

// The decoder sizes its buffer from an IDAT chunk's declared length before reading it, so a
// small file claiming 2 GB would allocate that much. A chunk must fit in the file.
bool PngChunksFit(std::string_view b, std::string* why) {
    // Starts after the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the data and 4
    // of CRC.
    std::size_t p = 8;
    while (p + 8 <= b.size()) {
        const auto* c = reinterpret_cast<const unsigned char*>(b.data() + p);
        const std::size_t length = std::size_t{c[0]} << 24 | std::size_t{c[1]} << 16 | std::size_t{c[2]} << 8 | c[3];
        const std::string_view type = b.substr(p + 4, 4);
        // The loop condition keeps this subtraction from going below zero. In a 100-byte file, a
        // chunk starting at 33 has 59 bytes left for data, so a length of 60 is refused.
        if (length > b.size() - p - 8)
            return *why = "not a readable image (PNG chunk '" + std::string(type) + "' runs past the end of the file)",
                   false;
        if (type == "IEND") break;
        p += 12 + length; // length, type, data, CRC
    }
    return true;
}

// The system's stb_image (2.27) writes past its Huffman tables when a DHT segment declares more
// than 256 codes (in stbi_info as much as in decoding), and reads past them when a scan decodes
// with a table no DHT has defined yet. Walks the markers as the decoder does and refuses such a
// file first; every other fault is left to the decoder to report.
bool JpegTablesSafe(std::string_view b, std::string* why) {
    // Reads past the end give 0, so the walk can look ahead freely. The cast matters where char is
    // signed, as 0xFF would otherwise not compare equal.
    auto at = [&](std::size_t i) -> unsigned { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
    auto refuse = [&](const std::string& what) { return *why = "not a readable image (" + what + ")", false; };
    // A table stays marked once defined, since a scan may use tables from any earlier segment.
    bool defined[2][4] = {}; // [DC, AC][table]
    bool progressive = false;
    std::size_t p = 2;
    while (p + 1 < b.size()) {
        if (at(p) != 0xFF) { // entropy-coded data between markers
            ++p;
            continue;
        }
        const unsigned m = at(p + 1);
        if (m == 0xFF) { // fill byte before a marker
            ++p;
            continue;
        }
        if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) { // no length
            p += 2;
            continue;
        }
        if (m == 0xD9) return true;
        const std::size_t length = at(p + 2) << 8 | at(p + 3);
        if (length < 2) return true;
        // The length counts its own two bytes but not the two of the marker, hence the extra 2.
        const std::size_t end = p + 2 + length;
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) progressive = m == 0xC2;
        if (m == 0xC4) {
            // Past the end of the file the decoder reads zeros, so counts there are zero too.
            for (std::size_t q = p + 4; q < end;) {
                // One byte holds the class (0 DC, 1 AC) above and the table number 0..3 below.
                // Other values return true, which leaves the error to the decoder.
                const unsigned tc = at(q) >> 4, th = at(q) & 15;
                if (tc > 1 || th > 3) return true;
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) codes += at(q + i);
                if (codes > 256) return refuse("a JPEG Huffman table with " + std::to_string(codes) + " codes, 256 at most");
                defined[tc][th] = true;
                // One table is the class byte, 16 counts and a symbol byte for each code. A
                // segment may hold several tables, so the loop goes on to the next.
                q += 17 + codes;
            }
        }
        if (m == 0xDA) {
            // Baseline scans decode with both tables; progressive DC scans with the DC table on the
            // first pass only, AC scans with the AC table on every pass.
            const std::size_t count = at(p + 4);
            // After the count come two bytes a component (id, tables), then the spectral start,
            // its end and the approximation bits. With 3 components the tail is at p + 11.
            const std::size_t tail = p + 5 + 2 * count;
            const unsigned start = at(tail), refine = at(tail + 2) >> 4;
            // A progressive scan with start = 0 and refine = 1 is a later DC pass and needs
            // neither table.
            const bool dc = !progressive || (start == 0 && refine == 0);
            const bool ac = !progressive || start > 0;
            for (std::size_t c = 0; c < count; ++c) {
                const unsigned tables = at(p + 6 + 2 * c);
                if ((tables >> 4) > 3 || (tables & 15) > 3) return true;
                if ((dc && !defined[0][tables >> 4]) || (ac && !defined[1][tables & 15]))
                    return refuse("a JPEG scan uses a Huffman table before it is defined");
            }
        }
        // After a scan header this lands in its coded data, which the top of the loop steps
        // through up to the next marker.
        p = end;
    }
    return true;
}

// Together with equal_to<>, is_transparent lets the cache be searched by string_view without
// building a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Images sit behind unique_ptr, so growth of the map does not move them and pointers from Get
// hold. The map has no lock, so Get and Clear must not overlap across threads.
std::unordered_map<std::string, std::unique_ptr<TextureImage>, StringHash, std::equal_to<>>& Cache() {
    static std::unordered_map<std::string, std::unique_ptr<TextureImage>, StringHash, std::equal_to<>> cache;
    return cache;
}

} // namespace

// Builds the image afresh, without the cache. On failure `out` may be partly filled, so it is
// meaningful only when this returns true.
bool Textures::Load(std::string_view refText, TextureImage& out, std::string* why) {
    std::string scratch;
    if (!why) why = &scratch;
    out = {};
    ParsedRef ref;
    if (!Parse(refText, ref, why)) return false;
    if (!(ref.generated ? Generate(ref, out, why) : DecodeFile(ref, out, why))) return false;
    for (int i = 0; i < ref.count; ++i) {
        if (ref.params[i].key != "border") continue;
        std::array<int, 4> b{};
        if (!ParseBorder(ref.params[i].value, b))
            return *why = "bad border \"" + std::string(ref.params[i].value) + "\"", false;
        // Opposite sides may just fill the image: in a 16 x 16 one, a border of 8 passes and 9
        // does not, as 18 is more than 16.
        if (b[0] + b[2] > out.width || b[1] + b[3] > out.height)
            return *why = "border wider than the " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                          " image",
                   false;
        out.border = b;
    }
    return true;
}

// A failed load still yields an image, and the pointer stays valid until Clear. The key is the
// reference as written, so the same parameters in another order make a second entry.
const TextureImage* Textures::Get(std::string_view ref) {
    auto& cache = Cache();
    if (auto it = cache.find(ref); it != cache.end()) return it->second.get();
    auto img = std::make_unique<TextureImage>();
    std::string why;
    if (!Load(ref, *img, &why)) {
        // Cached as the fallback, so a bad reference is reported once, not every frame.
        Log::Warning("texture \"" + std::string(ref.substr(0, kMaxRefLength)) + "\": " + why +
                     "; drawing the fallback");
        Fallback(*img);
    }
    const TextureImage* out = img.get();
    cache.emplace(std::string(ref), std::move(img));
    return out;
}

bool Textures::Decode(std::string_view bytes, TextureImage& img, std::string* why) {
    std::string scratch;
    if (!why) why = &scratch;
    img = {};
    if (bytes.size() > kMaxFileBytes)
        return *why = "larger than " + std::to_string(kMaxFileBytes) + " bytes", false;
    // The decoder reads more formats than assets may use; only these two are fuzzed and supported.
    if (!IsPng(bytes) && !IsJpeg(bytes)) return *why = "not a readable image (not a PNG or JPEG file)", false;
    // These walks must come before the first stbi call, which includes the header query below.
    if (IsJpeg(bytes) && !JpegTablesSafe(bytes, why)) return false;
    if (IsPng(bytes) && !PngChunksFit(bytes, why)) return false;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Reads only the image's header information, so the side limit is applied before the full
    // pixels are decoded.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels))
        return *why = std::string("not a readable image (") + stbi_failure_reason() + ")", false;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return *why = std::to_string(w) + "x" + std::to_string(h) + " is larger than " + std::to_string(kMaxSide) +
                      " a side",
               false;
    // Asking for 4 channels gives RGBA whatever the file holds, which the copy below counts on for
    // its length.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return *why = std::string("cannot decode (") + stbi_failure_reason() + ")", false;
    img.width = w;
    img.height = h;
    img.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// Pointers handed out by Get dangle after this. The next Get loads a reference again, and logs it
// again if it still fails.
void Textures::Clear() { Cache().clear(); }

} // namespace engine
