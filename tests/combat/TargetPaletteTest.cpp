// The colour-blind palette keeps "enemy" and "clear" apart by hue for the common forms of colour
// blindness, where the scenes' red and green are not; and it is the scene's colour while off.
#include "combat/TargetPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace engine;

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Full-strength dichromacy in linear RGB (Machado, Oliveira and Fernandes, 2009).
struct Vision {
    const char* name;
    Matrix m;
};
constexpr Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIELAB a*, b* of a colour as seen with `m`: its hue and chroma, lightness left out (a dim red
// and a bright green differ in lightness also to a deuteranope, yet read as one hue).
std::array<double, 2> Chroma(const Color& c, const Matrix& m) {
    const double lin[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double HueDistance(const Color& a, const Color& b, const Matrix& m) {
    const auto ca = Chroma(a, m), cb = Chroma(b, m);
    return std::hypot(ca[0] - cb[0], ca[1] - cb[1]);
}

constexpr double kApart = 40; // a*b* units: a plain difference of hue at a glance

} // namespace

TEST(TargetPalette, HostileAndClearKeepTheirHuesApartForEveryCommonColourBlindness) {
    for (const Vision& v : kVisions)
        EXPECT_GT(HueDistance(TargetPalette::kHostile, TargetPalette::kClear, v.m), kApart) << v.name;
    // The scenes' own pairs, for contrast: the HUD's bar red and health green run together for a
    // deuteranope, the crosshair's pure red and green nearly so.
    const Matrix& deutan = kVisions[2].m;
    EXPECT_LT(HueDistance({0.898f, 0.282f, 0.227f, 1}, {0.259f, 0.827f, 0.353f, 1}, deutan), kApart / 4);
    EXPECT_LT(HueDistance({1, 0, 0, 1}, {0, 1, 0, 1}, deutan), kApart / 2);
}

TEST(TargetPalette, OffGivesTheScenesColourOnThePalettesHueAtTheScenesAlpha) {
    const Color red{0.9f, 0.1f, 0.1f, 0.6f};
    const unsigned before = TargetPalette::Serial();
    EXPECT_EQ(TargetPalette::Hostile(red).g, red.g);
    TargetPalette::SetColourBlind(true);
    TargetPalette::SetColourBlind(true); // no change, no repaint
    EXPECT_EQ(TargetPalette::Serial(), before + 1);
    const Color hostile = TargetPalette::Hostile(red), clear = TargetPalette::Clear(red);
    EXPECT_EQ(hostile.r, TargetPalette::kHostile.r);
    EXPECT_EQ(hostile.g, TargetPalette::kHostile.g);
    EXPECT_EQ(hostile.a, 0.6f);
    EXPECT_EQ(clear.b, TargetPalette::kClear.b);
    EXPECT_EQ(clear.a, 0.6f);
    TargetPalette::SetColourBlind(false);
    EXPECT_EQ(TargetPalette::Clear(red).b, red.b);
    EXPECT_EQ(TargetPalette::Serial(), before + 2);
}
