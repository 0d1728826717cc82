// The 2D context's colour reader: hexadecimal, rgb()/rgba() and the name list, read leniently.
#include <gtest/gtest.h>

#include <cstring>

#include "bindings/canvas/ctx.h"

namespace {

// colour is laid out as 0xAARRGGBB and is compared only when ok is true.
struct Case {
    const char* text;
    bool ok;
    uint32_t colour;
};

TEST(Farbe, Table) {
    // Short hexadecimal forms double each digit and the alpha, written last, moves to the top
    // byte: "#0f08" is 00 ff 00 88, so 0x8800FF00. An alpha of 0.5 gives 127.5, rounded to 0x80,
    // while the channel 127.4 rounds down to 0x7F.
    const Case cases[] = {
        {"", false, 0},
        {"   ", false, 0},
        {"#FFF", true, 0xFFFFFFFFu},
        {"#0f08", true, 0x8800FF00u},
        {"#12345", false, 0},
        {"#1234567", false, 0},
        {"#12345678", true, 0x78123456u},
        {"#123456789", true, 0x78123456u},
        {"#fff;", true, 0xFFFFFFFFu},
        {"#", false, 0},
        {"rgb(255, 0, 0)", true, 0xFFFF0000u},
        {"RGB(255 0 0)", true, 0xFFFF0000u},
        {"rgba(100%, 0%, 0%)", true, 0xFFFF0000u},
        {"rgba(0,0,0,0.5)", true, 0x80000000u},
        {"rgba(0,0,0,50%)", true, 0x80000000u},
        {"rgba(0,0,0,2)", true, 0xFF000000u},
        {"rgb(-5, 300, 127.4)", true, 0xFF00FF7Fu},
        {"rgb(1 2 3 / 0.5)", true, 0x80010203u},
        {"rgb(1,,2 3", true, 0xFF010203u},
        {"rgb(1,2)", false, 0},
        {"rgb(1,2,3", true, 0xFF010203u},
        {"rgb 1,2,3", false, 0},
        {"rgb(1e2,0,0)", false, 0},
        {"rgb(.5, 1., +2)", true, 0xFF010102u},
        {"  Navy", true, 0xFF000080u},
        {"darkred", false, 0},
        {"hsl(0,100%,50%)", false, 0},
        {"redish", true, 0xFFFF0000u},
        {"transparent", true, 0x00000000u},
        {"GREY", true, 0xFF808080u},
        {"magenta", true, 0xFFFF00FFu},
        {"pink", true, 0xFFFFC0CBu},
    };
    for (const Case& k : cases) {
        // A marker value: when the reader refuses a text, out must still hold what the caller put
        // there.
        uint32_t out = 0x12345678u;
        bool ok = mediajs::farbe_lesen(reinterpret_cast<const uint8_t*>(k.text), std::strlen(k.text), out);
        EXPECT_EQ(ok, k.ok) << k.text;
        EXPECT_EQ(out, k.ok ? k.colour : 0x12345678u) << k.text;
    }
}

TEST(Farbe, ReadsNothingPastTheLength) {
    // Only the first bytes count: "#ff" of "#ffffff" is too short.
    const uint8_t text[] = {'#', 'f', 'f', 'f', 'f', 'f', 'f'};
    uint32_t out = 0;
    EXPECT_FALSE(mediajs::farbe_lesen(text, 3, out));
    EXPECT_TRUE(mediajs::farbe_lesen(text, 4, out));
    // Bytes 2 to 4 do spell "fff", but the match would run past the length of 3. The next call
    // starts beyond the length altogether.
    EXPECT_FALSE(mediajs::passt(text, 3, 2, "fff", 3));
    EXPECT_FALSE(mediajs::passt(text, 3, 9, "f", 1));
    EXPECT_FALSE(mediajs::farbe_lesen(nullptr, 0, out));
}

TEST(Farbe, NumbersAndClamp) {
    const uint8_t t[] = "  -12.5%x";
    uint64_t pos = 0;
    bool ok = false;
    // A percentage is scaled to the 0 to 255 range, here -31.875, and is not clamped yet. Reading
    // skips the blanks and stops after the '%', at index 8.
    EXPECT_DOUBLE_EQ(mediajs::dez_lesen(t, 9, pos, ok), -(12.5 * 255.0 / 100.0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, 8u);
    // Index 8 is the 'x', where no number starts, so ok turns false and pos must not move.
    pos = 8;
    mediajs::dez_lesen(t, 9, pos, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(mediajs::klemm255(127.5), 128);
    EXPECT_EQ(mediajs::klemm255(-1), 0);
    // NaN fails every comparison, so it needs a defined answer of its own, 0.
    EXPECT_EQ(mediajs::klemm255(0.0 / 0.0), 0);
    EXPECT_EQ(mediajs::klemm255(1e300), 255);
    EXPECT_EQ(mediajs::hex_wert('G'), -1);
    EXPECT_EQ(mediajs::hex_wert('C'), 12);
}

}  // namespace
