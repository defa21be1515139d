// Texture references: generated images, PNG assets, and the fallback for anything bad.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <vector>

#include "TempDir.h"
#include "platform/render/Texture.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

using namespace engine;

namespace {

class UiPaintTexture : public ::testing::Test {
protected:
    void SetUp() override {
        Textures::Clear();
        Resources::SetRoot(dir.Path());
    }
    void TearDown() override {
        Textures::Clear();
        Resources::SetRoot({});
    }
    void WritePng(const char* name, int w, int h, unsigned char fill) {
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, fill);
        ASSERT_TRUE(stbi_write_png((dir / name).string().c_str(), w, h, 4, px.data(), w * 4));
    }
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
    EXPECT_LE(panel->border[0] * 2, panel->width);
    EXPECT_EQ(At(*panel, 0, 0)[3], 0);                                  // rounded off
    EXPECT_EQ(At(*panel, panel->width / 2, panel->height / 2)[3], 255); // solid middle
    EXPECT_LT(At(*panel, panel->width / 2, 1)[0], 230);                 // darker rim

    const TextureImage* grad = Textures::Get("gen:gradient?top=#ff0000&bottom=#0000ff80");
    EXPECT_EQ(At(*grad, 0, 0), (std::array<int, 4>{255, 0, 0, 255})); // top row first
    EXPECT_EQ(At(*grad, 0, grad->height - 1), (std::array<int, 4>{0, 0, 255, 128}));

    const TextureImage* circle = Textures::Get("gen:circle?size=32");
    EXPECT_EQ(circle->width, 32);
    EXPECT_EQ(At(*circle, 0, 0)[3], 0);
    EXPECT_EQ(At(*circle, 16, 16)[3], 255);

    const TextureImage* stripes = Textures::Get("gen:stripes?a=#ffffff&b=#000000&w=4");
    EXPECT_EQ(At(*stripes, 0, 0)[0], 255);
    EXPECT_EQ(At(*stripes, 4, 0)[0], 0);

    EXPECT_EQ(Textures::Get("gen:white?border=1")->border, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(Textures::Get("gen:panel?r=24&edge=3"), panel); // cached
    EXPECT_EQ(log.Count(LogLevel::Warning, "texture"), 0);
}

TEST_F(UiPaintTexture, PngAssetsLoadWithTheirBorder) {
    WritePng("button.png", 8, 4, 200);
    const TextureImage* img = Textures::Get("button.png?border=2,1,2,1");
    ASSERT_FALSE(img->fallback);
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 4);
    EXPECT_EQ(At(*img, 7, 3), (std::array<int, 4>{200, 200, 200, 200}));
    EXPECT_EQ(img->border, (std::array<int, 4>{2, 1, 2, 1}));
}

TEST_F(UiPaintTexture, BadReferencesWarnOnceAndShowTheFallback) {
    WritePng("wide.png", 9000, 1, 0);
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
        log.Clear();
        const TextureImage* img = Textures::Get(ref);
        EXPECT_TRUE(img->fallback);
        EXPECT_GT(img->width, 0);
        EXPECT_FALSE(img->sliced());
        EXPECT_EQ(Textures::Get(ref), img);
        EXPECT_EQ(log.Count(LogLevel::Warning, "drawing the fallback"), 1);
    }
    const std::string huge(4096, 'a');
    EXPECT_TRUE(Textures::Get(huge)->fallback);
}
