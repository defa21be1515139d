// The level's instruction line reads against whatever lies behind it: in a drawn frame its text
// and the pixels around it differ by at least the 4.5:1 contrast asked of body text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stb/stb_image.h>
#include <vector>

#include "../TempDir.h"
#include "RunTriform.h"

namespace fs = std::filesystem;

namespace {

// Relative luminance of an sRGB pixel (0..255 channels).
double Luminance(const unsigned char* p) {
    auto lin = [](unsigned char c) {
        const double s = c / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

int Distance(const unsigned char* p, const unsigned char* q) {
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

} // namespace

TEST(HudContrast, TheInstructionLineStandsOutFromWhatIsBehindIt) {
    TempDir dir;
    const fs::path shots = dir.Path() / "shots";
    const auto r = apptest::RunTriform({"--headless", "--no-ads", "--data-dir", (dir.Path() / "data").string(), "--scene",
                                        "GamePlay", "--frames", "4", "--screenshot-dir", shots.string(),
                                        "--screenshot-every", "4"},
                                       dir.Path(), 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load((shots / "frame-000004.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << r.err;
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    // The line's box in the HUD's layout (960 x 72 centred 156 below the top), its rounded
    // ends left out; the text is #ffe08a.
    const unsigned char ink[3] = {0xff, 0xe0, 0x8a};
    const int x0 = 960 - 460, x1 = 960 + 460, y0 = 156 - 26, y1 = 156 + 26;
    auto at = [&](int x, int y) { return png + (static_cast<std::size_t>(y) * w + x) * 4; };
    std::vector<char> ink_mask(static_cast<std::size_t>(w) * h, 0);
    std::vector<double> text, behind;
    for (int y = y0 - 3; y < y1 + 3; ++y)
        for (int x = x0 - 3; x < x1 + 3; ++x)
            if (Distance(at(x, y), ink) < 60) ink_mask[static_cast<std::size_t>(y) * w + x] = 1;
    // Behind is what lies clear of the glyphs and their soft edges.
    auto near_ink = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (ink_mask[static_cast<std::size_t>(y + dy) * w + x + dx]) return true;
        return false;
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (Distance(at(x, y), ink) < 40) text.push_back(Luminance(at(x, y)));
            else if (!near_ink(x, y)) behind.push_back(Luminance(at(x, y)));
        }
    stbi_image_free(png);
    ASSERT_GT(text.size(), 400u) << "no instruction text where the HUD puts it";
    ASSERT_GT(behind.size(), 10000u);
    // The brightest of what is behind, short of a few stray pixels, against the text's median.
    std::sort(text.begin(), text.end());
    std::sort(behind.begin(), behind.end());
    const double ink_l = text[text.size() / 2];
    const double back_l = behind[behind.size() * 95 / 100];
    const double ratio = (std::max(ink_l, back_l) + 0.05) / (std::min(ink_l, back_l) + 0.05);
    EXPECT_GE(ratio, 4.5) << "text luminance " << ink_l << ", behind " << back_l;
}
