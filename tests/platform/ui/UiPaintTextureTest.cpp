// Texture references: generated images, PNG assets, and the fallback for anything bad.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stb/stb_image_write.h>
#include <vector>

#include "TempDir.h"
#include "platform/render/Texture.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

using namespace engine;

namespace {

// Drives texture lookup by reference string and the decoder for raw image bytes, checking both the
// pixels and how bad input is reported. Each test starts with Textures cleared and the resource
// root on a temporary directory, so an image written by WritePng is found by its bare name.
// Results are then sampled through At, while the captured log lets a test count the warnings a
// lookup caused. The decoding test skips references and files under the root, handing bytes
// straight to Textures::Decode.
class UiPaintTexture : public ::testing::Test {
protected:
    void SetUp() override {
        Textures::Clear();
        Resources::SetRoot(dir.Path());
    }
    void TearDown() override {
        Textures::Clear();
        // The fixture's members are destroyed only after TearDown, so the root stops pointing at
        // the directory before dir goes.
        Resources::SetRoot({});
    }
    // The fill value goes into all four channels, alpha included. A failed ASSERT here returns
    // from this helper only; the calling test carries on.
    void WritePng(const char* name, int w, int h, unsigned char fill) {
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, fill);
        ASSERT_TRUE(stbi_write_png((dir / name).string().c_str(), w, h, 4, px.data(), w * 4));
    }
    // Pixels are RGBA bytes in tightly packed rows, top row first. In an 8 x 4 image, (7, 3) is
    // pixel 3 * 8 + 7 = 31, at byte 124. Nothing checks the range, so x and y must lie inside the
    // image.
    static std::array<int, 4> At(const TextureImage& img, int x, int y) {
        const unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                                            static_cast<std::size_t>(x)) *
                                           4];
        return {p[0], p[1], p[2], p[3]};
    }

    TempDir dir;
    LogCapture log;
};

} // namespace

TEST_F(UiPaintTexture, GeneratedImagesFollowTheirParameters) {
    const TextureImage* panel = Textures::Get("gen:panel?r=24&edge=3");
    EXPECT_FALSE(panel->fallback);
    EXPECT_TRUE(panel->sliced());
    EXPECT_GE(panel->border[0], 24);
    // The borders on both sides have to fit into the width together.
    EXPECT_LE(panel->border[0] * 2, panel->width);
    EXPECT_EQ(At(*panel, 0, 0)[3], 0);                                  // rounded off
    EXPECT_EQ(At(*panel, panel->width / 2, panel->height / 2)[3], 255); // solid middle
    // Sampled halfway along the top side, where the rounded corners cannot affect it.
    EXPECT_LT(At(*panel, panel->width / 2, 1)[0], 230);                 // darker rim

    const TextureImage* grad = Textures::Get("gen:gradient?top=#ff0000&bottom=#0000ff80");
    EXPECT_EQ(At(*grad, 0, 0), (std::array<int, 4>{255, 0, 0, 255})); // top row first
    // Eight digits carry alpha, and 0x80 is 128; the six-digit top colour came out opaque.
    EXPECT_EQ(At(*grad, 0, grad->height - 1), (std::array<int, 4>{0, 0, 255, 128}));

    const TextureImage* circle = Textures::Get("gen:circle?size=32");
    EXPECT_EQ(circle->width, 32);
    EXPECT_EQ(At(*circle, 0, 0)[3], 0);
    EXPECT_EQ(At(*circle, 16, 16)[3], 255);

    const TextureImage* stripes = Textures::Get("gen:stripes?a=#ffffff&b=#000000&w=4");
    EXPECT_EQ(At(*stripes, 0, 0)[0], 255);
    // One stripe width (w=4) along the row, the other colour shows.
    EXPECT_EQ(At(*stripes, 4, 0)[0], 0);

    EXPECT_EQ(Textures::Get("gen:white?border=1")->border, (std::array<int, 4>{1, 1, 1, 1}));
    // Compares pointers, not contents: the first panel must still be held after the other lookups.
    EXPECT_EQ(Textures::Get("gen:panel?r=24&edge=3"), panel); // cached
    EXPECT_EQ(log.Count(LogLevel::Warning, "texture"), 0);
}

TEST_F(UiPaintTexture, PngAssetsLoadWithTheirBorder) {
    WritePng("button.png", 8, 4, 200);
    const TextureImage* img = Textures::Get("button.png?border=2,1,2,1");
    ASSERT_FALSE(img->fallback);
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 4);
    // The last pixel of the file. Colour stays 200 beside an alpha of 200; premultiplying would
    // have made it about 157.
    EXPECT_EQ(At(*img, 7, 3), (std::array<int, 4>{200, 200, 200, 200}));
    EXPECT_EQ(img->border, (std::array<int, 4>{2, 1, 2, 1}));
}

TEST_F(UiPaintTexture, BadReferencesWarnOnceAndShowTheFallback) {
    WritePng("wide.png", 9000, 1, 0);
    // A valid image, so the references to it below can fail only for their parameters. With
    // border=3, two opposite borders need 6 of its 4 pixels.
    WritePng("small.png", 4, 4, 0);
    const char* bad[] = {
        "gen:sparkles",            // unknown generator
        "gen:panel?r=-3",          // out of range
        "gen:panel?radius=3",      // unknown parameter
        "gen:gradient?top=#12345", // not a colour
        "gen:circle?size",         // no value
        "missing.png",             // no such file
        "../outside.png",          // leaves the assets
        "wide.png",                // too wide
        "small.png?border=3",      // border wider than the image
        "small.png?tint=#fff",     // files take a border only
        "",
    };
    for (const char* ref : bad) {
        SCOPED_TRACE(ref);
        // Cleared for each reference, so the count at the end of the loop covers exactly the two
        // lookups of this one.
        log.Clear();
        const TextureImage* img = Textures::Get(ref);
        EXPECT_TRUE(img->fallback);
        EXPECT_GT(img->width, 0);
        EXPECT_FALSE(img->sliced());
        // This second lookup must come before the count: it shows that a repeated bad reference
        // returns the same image without warning again.
        EXPECT_EQ(Textures::Get(ref), img);
        EXPECT_EQ(log.Count(LogLevel::Warning, "drawing the fallback"), 1);
    }
    const std::string huge(4096, 'a');
    EXPECT_TRUE(Textures::Get(huge)->fallback);
}

TEST_F(UiPaintTexture, ImageBytesDecodeOrSayWhy) {
    // Appends instead of assigning, because the stb writers may deliver a file in several pieces.
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<char*>(data), static_cast<std::size_t>(size));
    };
    const std::vector<unsigned char> px(3 * 2 * 4, 90);
    std::string png, jpeg;
    ASSERT_TRUE(stbi_write_png_to_func(append, &png, 3, 2, 4, px.data(), 3 * 4));
    // The last argument is the JPEG quality, not a stride as in the PNG call above.
    ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 3, 2, 4, px.data(), 90));
    for (const std::string* file : {&png, &jpeg}) {
        TextureImage img;
        std::string why;
        ASSERT_TRUE(Textures::Decode(*file, img, &why)) << why;
        EXPECT_EQ(img.width, 3);
        EXPECT_EQ(img.height, 2);
        // JPEG is lossy, hence the tolerance of 4 around the fill value.
        EXPECT_NEAR(At(img, 2, 1)[0], 90, 4);
    }

    // The fuzzing seeds are real files of each kind, progressive JPEG among them.
    const auto seeds = std::filesystem::path(TRIFORM_SOURCE_DIR) / "fuzz/corpus/texture_image";
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TextureImage img;
        std::string why;
        EXPECT_TRUE(Textures::Decode(bytes, img, &why)) << entry.path() << ": " << why;
        ++decoded;
    }
    // Keeps the loop from passing on a folder that holds no seeds.
    EXPECT_GE(decoded, 4);

    // A JPEG whose Huffman table declares 300 codes: the decoder would write past its table.
    std::string hugeTable = "\xff\xd8\xff\xc4";
    // The two 0x96 bytes are counts of 150 codes each, which makes the 300; as many symbol bytes
    // follow, so the table is not merely cut short.
    hugeTable += std::string{'\x01', '\x3f', '\x00'} + std::string(14, '\0') + std::string{'\x96', '\x96'};
    hugeTable += std::string(300, '\x01') + "\xff\xd9";
    struct Case {
        std::string bytes;
        std::string why;
    };
    // Strings with zero bytes inside are given an explicit length, since a plain literal would end
    // at the first zero. The padded PNG is exactly one byte over the limit. The first 33 bytes of
    // a PNG are its 8-byte signature and 25-byte IHDR chunk, so the forged IDAT stands where the
    // next chunk is expected.
    const Case bad[] = {
        // A valid image followed by padding: only the size is wrong with it.
        {png + std::string(Textures::kMaxFileBytes - png.size() + 1, '\0'),
         "larger than " + std::to_string(Textures::kMaxFileBytes) + " bytes"},
        {hugeTable, "not a readable image (a JPEG Huffman table with 300 codes, 256 at most)"},
        // A progressive AC scan before its table: the decoder would read past its tables.
        {std::string("\xff\xd8\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15) +
             std::string("\xff\xda\x00\x08\x01\x01\x00\x06\x3f\x00\x7f\xff\xd9", 13),
         "not a readable image (a JPEG scan uses a Huffman table before it is defined)"},
        // An IDAT chunk claiming 2 GB in a tiny file: the decoder would allocate it all.
        {png.substr(0, 33) + std::string("\x7f\xff\xff\xffIDAT", 8) + std::string(16, 'x'),
         "not a readable image (PNG chunk 'IDAT' runs past the end of the file)"},
        {"BM\x3e\0\0\0\0\0\0\0\x36\0\0\0", "not a readable image (not a PNG or JPEG file)"},
        {"not an image", "not a readable image"},
        {png.substr(0, png.size() / 2), "cannot decode"},
        {"", "not a readable image"},
    };
    for (const Case& c : bad) {
        TextureImage img;
        // A leftover value, so that the zero width checked below proves a failed Decode resets its
        // output.
        img.width = 5;
        std::string why;
        EXPECT_FALSE(Textures::Decode(c.bytes, img, &why)) << c.why;
        // Matches a part of the message, so a case may name only the beginning of its reason.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(img.rgba.empty());
        EXPECT_EQ(img.width, 0);
    }
}
