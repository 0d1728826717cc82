/*
 * Checks the palette and accent arithmetic: a palette is loaded into a ColorSet, then
 * accent_derive overwrites the accent, the text colour on it and the selection colour from it.
 * Loading has to come first, since the derived colours are picked and mixed from the palette
 * already in the set. The remaining cases pin the numeric helpers against the standard maths
 * library, the parsing of a typed accent, and the six colours handed to internal pages.
 */
#include "chrome/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(Theme, BuiltInAccentsDeriveTheirOwnPalette) {
    ColorSet s;
    theme::colors_light(s);
    ColorSet before = s;
    theme::accent_derive(s, 0x1569d5);
    EXPECT_EQ(s.auf_akzent, 0xffffffu);
    // Fits the page mixed with 220 parts per thousand of accent: red is 255 - 234 * 0.22 = 203.5,
    // rounded to 0xcc.
    EXPECT_EQ(s.auswahl, 0xccdef6u);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    theme::colors_dark(s);
    EXPECT_EQ(s.dunkel, 1);
    theme::accent_derive(s, 0x8ab4f8);
    EXPECT_EQ(s.auf_akzent, 0x101113u);
    EXPECT_EQ(s.auswahl, 0x3b4a63u);
}

TEST(Theme, AccentPicksTheTextWithMoreContrast) {
    ColorSet s;
    theme::colors_light(s);
    // Red has luminance 0.2126, so white gives 1.05 / 0.2626 = 3.998, narrowly losing to fg.
    EXPECT_NEAR(theme::contrast(0xff0000, s.page), 3.998, 0.001);
    EXPECT_NEAR(theme::contrast(0xff0000, s.fg), 4.174, 0.001);
    theme::accent_derive(s, 0xff0000);
    EXPECT_EQ(s.auf_akzent, s.fg);
    EXPECT_EQ(s.akzent, 0xff0000u);
    theme::accent_derive(s, 0xAB000000);  // the top byte is not part of the colour
    EXPECT_EQ(s.akzent, 0u);
    EXPECT_EQ(s.auf_akzent, s.page);
    // A user accent kept across a switch to the dark palette mixes with the dark weight.
    theme::colors_dark(s);
    theme::accent_derive(s, 0x00ff00);
    EXPECT_EQ(s.auswahl, theme::mix(0x101113, 0x00ff00, 350));
}

TEST(Theme, MixLuminanceAndNumerics) {
    EXPECT_EQ(theme::mix(0x123456, 0xabcdef, 0), 0x123456u);
    EXPECT_EQ(theme::mix(0x123456, 0xabcdef, 1000), 0xabcdefu);
    // Weights above 1000 clamp to 1000, and the top bytes are dropped.
    EXPECT_EQ(theme::mix(0xff123456, 0xffabcdef, 5000), 0xabcdefu);
    EXPECT_EQ(theme::mix(0x000000, 0xffffff, 500), 0x808080u);  // 127.5 rounds up
    EXPECT_EQ(theme::luminance(0xffffff), 1.0);
    EXPECT_EQ(theme::luminance(0x000000), 0.0);
    EXPECT_EQ(theme::luminance(0xff808080), theme::luminance(0x808080));
    EXPECT_EQ(theme::contrast(0xffffff, 0x000000), 21.0);
    // Zero and negative input give a finite floor instead of -inf or NaN.
    EXPECT_EQ(theme::ln_von(0.0), -30.0);
    EXPECT_EQ(theme::ln_von(-5.0), -30.0);
    EXPECT_NEAR(theme::ln_von(2.0), std::log(2.0), 2e-14);
    EXPECT_NEAR(theme::ln_von(1e300), std::log(1e300), 1e-9);
    EXPECT_NEAR(theme::e_pow(1.0), std::exp(1.0), 1e-15);
    EXPECT_NEAR(theme::e_pow(-3.3), std::exp(-3.3), 1e-15);
    EXPECT_EQ(theme::hoch24(0.0), 0.0);
    // 0.04045 is the last value on the linear branch.
    for (double c : {0.0, 0.03, 0.04045, 0.2, 0.5, 0.9, 1.0}) {
        double want = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(theme::lin(c), want, 1e-13) << c;
    }
}

TEST(Theme, AccentSwitchValue) {
    // '#' is skipped wherever it stands, but exactly six hex digits must remain; a space is
    // rejected.
    struct Case {
        const char* text;
        bool ok;
        uint32_t rgb;
    } cases[] = {{"1a2B3c", true, 0x1a2b3c}, {"#1a2b3c", true, 0x1a2b3c}, {"1a#2b3c#", true, 0x1a2b3c},
                 {"1a2b3", false, 0},        {"1a2b3c4", false, 0},       {"1a2b3g", false, 0},
                 {"", false, 0},             {" 1a2b3c", false, 0}};
    for (const Case& c : cases) {
        uint32_t rgb = 0xDEAD;
        bool ok = theme::akzent_lesen(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text), rgb);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(rgb, c.rgb) << c.text;
        }
    }
}

TEST(Theme, InternalPageColoursFromThePalettes) {
    Farben f;
    chrome::farben_thema(f, 0);
    // Values are positional, so reordering the fields of Farben breaks this comparison.
    const Farben hell = {0xffffff, 0x1c1e22, 0xffffff, 0xdbdde1, 0x1569d5, 0xffffff};
    EXPECT_EQ(memcmp(&f, &hell, sizeof f), 0);
    chrome::farben_thema(f, 1);
    const Farben dunkel = {0x101113, 0xecedee, 0x090a0b, 0x2d2f34, 0x8ab4f8, 0x101113};
    EXPECT_EQ(memcmp(&f, &dunkel, sizeof f), 0);
}

}  // namespace
