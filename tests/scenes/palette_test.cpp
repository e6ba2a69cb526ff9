// The themes' palettes: text against its ground meets WCAG's 4.5:1, and under simulated
// protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes 2009, full
// severity, on linear RGB) accepted and rejected stay apart in brightness and the combo
// bar's bands still run from dark to light.
#include "scenes/theme.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using engine::Color;
using theme::Palette;

// Holds two palettes to brightness limits, with tables of themes, colour pairs and deficiencies
// crossed in loops. For simulated sight a colour is made linear here (0.5 becomes about 0.214),
// `seenLuminance` applies a matrix and weighs the result into one brightness, and `ratio` compares
// two of these. Plain text contrast goes through `theme::contrastRatio` instead, which is first
// checked against known values. The last test switches the look in force, which is shared by the
// whole process.
float toLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

using Matrix = std::array<std::array<float, 3>, 3>;

struct Deficiency {
    const char* name;
    Matrix m;
};

// The rows of each matrix give the seen red, green and blue. Every row adds up to 1 within
// rounding, so greys and white come out unchanged; a mistyped number usually breaks that sum.
const Deficiency kDeficiencies[] = {
    {"protanopia", {{{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}}}},
    {"deuteranopia", {{{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}}}},
    {"tritanopia", {{{1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}}}},
};

// The relative luminance a viewer with the deficiency sees.
float seenLuminance(Color c, const Matrix& m) {
    const float rgb[3] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
    float out[3];
    for (int r = 0; r < 3; ++r) {
        float v = 0;
        for (int k = 0; k < 3; ++k) v += m[static_cast<size_t>(r)][static_cast<size_t>(k)] * rgb[k];
        // The matrices have negative entries and some above 1, so a result can leave the range.
        // Pure green under protanopia gives a red of 1.052583, cut to 1, and a blue of -0.048116,
        // raised to 0.
        out[r] = std::clamp(v, 0.f, 1.f);
    }
    // The weights add up to 1, so white keeps a luminance of 1. The green above comes to about
    // 0.775.
    return 0.2126f * out[0] + 0.7152f * out[1] + 0.0722f * out[2];
}

float ratio(float la, float lb) { return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f); }

// Refers to the palette and does not copy it, so the palette must outlive the entry.
struct Theme {
    const char* name;
    const Palette& p;
};
const Theme kThemes[] = {{"colour-blind safe", theme::kColourSafePalette}, {"high contrast", theme::kHighContrastPalette}};

// Names two fields of a palette without choosing the palette, so one row serves every theme
// through `t.p.*pair.text`.
struct TextPair {
    const char* name;
    Color Palette::*text;
    Color Palette::*ground;
};
const TextPair kTextPairs[] = {
    {"light text on the ground", &Palette::textLight, &Palette::background},
    {"light text on a panel", &Palette::textLight, &Palette::panel},
    {"light text on a raised panel", &Palette::textLight, &Palette::panelLight},
    {"muted text on the ground", &Palette::textMuted, &Palette::background},
    {"muted text on a panel", &Palette::textMuted, &Palette::panel},
    {"muted text on a raised panel", &Palette::textMuted, &Palette::panelLight},
    {"ink on a card", &Palette::ink, &Palette::card},
    {"muted ink on a card", &Palette::inkMuted, &Palette::card},
    {"ink on a tile", &Palette::ink, &Palette::tile},
    {"ink on a primary control", &Palette::ink, &Palette::accent},
    {"an error on a card", &Palette::bad, &Palette::card},
    {"the score on the ground", &Palette::accent, &Palette::background},
    {"the score on a panel", &Palette::accent, &Palette::panel},
    {"an accepted word's banner on the felt", &Palette::good, &Palette::felt},
};

TEST(Palette, ContrastRatioOfKnownColours) {
    EXPECT_NEAR(theme::contrastRatio(Color::hex(0xffffff), Color::hex(0x000000)), 21, 1e-3);
    // This grey lies just under the 4.5 limit, so a small error in the formula would show right
    // where it decides.
    EXPECT_NEAR(theme::contrastRatio(Color::hex(0x777777), Color::hex(0xffffff)), 4.48, 0.01);
    EXPECT_NEAR(theme::contrastRatio(Color::hex(0x14213d), Color::hex(0x14213d)), 1, 1e-6);
}

TEST(Palette, TextMeetsFourAndAHalfToOne) {
    for (const Theme& t : kThemes)
        for (const TextPair& pair : kTextPairs)
            EXPECT_GE(theme::contrastRatio(t.p.*pair.text, t.p.*pair.ground), 4.5f) << t.name << ": " << pair.name;
}

TEST(Palette, AcceptAndRejectApartInBrightnessUnderColourBlindness) {
    for (const Theme& t : kThemes)
        for (const Deficiency& d : kDeficiencies)
            EXPECT_GE(ratio(seenLuminance(t.p.good, d.m), seenLuminance(t.p.bad, d.m)), 1.9f) << t.name << ", " << d.name;
}

TEST(Palette, ComboBandsRunDarkToLightUnderColourBlindness) {
    for (const Theme& t : kThemes)
        for (const Deficiency& d : kDeficiencies) {
            const float low = seenLuminance(t.p.comboLow, d.m), mid = seenLuminance(t.p.comboMid, d.m),
                        high = seenLuminance(t.p.comboHigh, d.m);
            // The ratio alone would also accept bands running from light to dark; the comparison
            // after it fixes the direction.
            EXPECT_GE(ratio(low, mid), 1.5f) << t.name << ", " << d.name << ": low to middle";
            EXPECT_LT(low, mid) << t.name << ", " << d.name;
            EXPECT_GE(ratio(mid, high), 1.3f) << t.name << ", " << d.name << ": middle to high";
            EXPECT_LT(mid, high) << t.name << ", " << d.name;
        }
}

TEST(Palette, AChosenThemeIsTheOneInForceAndAnUnknownOneIsStandard) {
    theme::applyLook(2, true);
    EXPECT_EQ(theme::kBackground, theme::kHighContrastPalette.background);
    EXPECT_FLOAT_EQ(engine::textScale(), theme::kLargeTextScale);
    // 7 matches no theme and falls back to the standard one. It also leaves the standard look and
    // normal text size in force for tests that run later in the process.
    theme::applyLook(7, false);
    EXPECT_EQ(theme::kBad, theme::kStandardPalette.bad);
    EXPECT_FLOAT_EQ(engine::textScale(), 1);
}

} // namespace
