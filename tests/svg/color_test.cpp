/*
 * Feeds colour and opacity strings to the functions in color and compares the answers with fixed
 * values. One helper gathers the several results of lies_farbe into a single value, so a table of
 * texts can be checked in a loop and url references field by field. The cases share no state.
 */
#include "svg/color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// art is the kind of paint: 0 for none or unreadable text, 1 for a colour, 2 for currentColor, 3
// for a url reference. farbe is 0xAARRGGBB, opaque black where no colour was read.
struct Read {
    int32_t art;
    uint32_t farbe;
    std::string ref;
};

// The parser reports a reference as offset and length within the text. Copying that part out keeps
// the result valid after s is gone; with a and n at 0 it is empty.
Read lies(const std::string& s) {
    Read r{};
    uint64_t a = 0, n = 0;
    auto* p = reinterpret_cast<const uint8_t*>(s.data());
    r.art = color::lies_farbe(p, 0, s.size(), r.farbe, a, n);
    r.ref = s.substr(a, n);
    return r;
}

// Short hex digits are doubled and a trailing alpha moves to the top byte, so #abcd becomes
// 0xDDAABBCC. 50% of 255 is 127.5 and rounds up to 0x80. Hues wrap: -240 and 480 both land on 120.
TEST(Color, Values) {
    struct Case {
        const char* in;
        int32_t art;
        uint32_t farbe;
    } cases[] = {
        {"#abc", 1, 0xFFAABBCC},
        {"#abcd", 1, 0xDDAABBCC},
        {"#AABBCC80", 1, 0x80AABBCC},
        {"#a0b1c2", 1, 0xFFA0B1C2},
        {"#ab", 0, 0xFF000000},
        {"#abcde", 0, 0xFF000000},
        {"#ggg", 0, 0xFF000000},
        {"  Red \n", 1, 0xFFFF0000},
        {"rebeccapurple", 1, 0xFF663399},
        {"grey", 1, 0xFF808080},
        {"gray", 1, 0xFF808080},
        {"LightGoldenRodYellow", 1, 0xFFFAFAD2},
        {"redd", 0, 0xFF000000},
        {"transparent", 1, 0x00000000},
        {"CURRENTCOLOR", 2, 0xFF000000},
        {"none", 0, 0xFF000000},
        {"inherit", 0, 0xFF000000},
        {"", 0, 0xFF000000},
        {"rgb(255,0,0)", 1, 0xFFFF0000},
        {"rgb(255 0 0)", 1, 0xFFFF0000},
        {"rgb(100%, 0%, 0%)", 1, 0xFFFF0000},
        {"rgb(100%, 50%, 0%)", 1, 0xFFFF8000},
        {"rgba(0,0,255,0.5)", 1, 0x800000FF},
        {"rgb(0 0 255 / 50%)", 1, 0x800000FF},
        {"rgb(300, -5, 0)", 1, 0xFFFF0000},
        {"rgb(1, 2)", 0, 0xFF000000},
        {"rgb 1,2,3", 0, 0xFF000000},
        {"hsl(120, 100%, 50%)", 1, 0xFF00FF00},
        {"hsl(-240, 100%, 50%)", 1, 0xFF00FF00},
        {"hsl(480, 100%, 50%)", 1, 0xFF00FF00},
        {"hsl(120deg, 100%, 50%)", 0, 0xFF000000},
        {"hsl(0, 50, 50)", 1, 0xFFFFFFFF},
        {"hsla(240, 100%, 50%, 0.25)", 1, 0x400000FF},
    };
    for (const Case& c : cases) {
        Read r = lies(c.in);
        EXPECT_EQ(r.art, c.art) << c.in;
        EXPECT_EQ(r.farbe, c.farbe) << c.in;
    }
    EXPECT_EQ(lies("hsl(1e300, 100%, 50%)").art, 1);
    EXPECT_EQ(lies("hsl(1e400, 100%, 50%)").art, 1);
}

TEST(Color, References) {
    Read r = lies("url(#g)");
    EXPECT_EQ(r.art, 3);
    EXPECT_EQ(r.ref, "g");
    EXPECT_EQ(r.farbe, 0xFF000000u);
    // A colour after the reference is the fallback, returned in farbe while art stays 3.
    r = lies("url('#grad') red");
    EXPECT_EQ(r.art, 3);
    EXPECT_EQ(r.ref, "grad");
    EXPECT_EQ(r.farbe, 0xFFFF0000u);
    r = lies("url(#g) none");
    EXPECT_EQ(r.art, 3);
    EXPECT_EQ(r.farbe, 0xFF000000u);
    r = lies("url(#a) url(#b) red");
    EXPECT_EQ(r.art, 3);
    EXPECT_EQ(r.ref, "a");
    EXPECT_EQ(lies("url(other.svg#g)").art, 0);
    r = lies("url(#g");
    EXPECT_EQ(r.art, 3);
    EXPECT_EQ(r.ref, "g");
}

TEST(Color, NumbersAndOpacity) {
    auto deck = [](const char* s) {
        bool ok = false;
        return color::lies_deckung(reinterpret_cast<const uint8_t*>(s), 0, strlen(s), ok);
    };
    EXPECT_DOUBLE_EQ(deck("0.25"), 0.25);
    EXPECT_DOUBLE_EQ(deck("40%"), 0.4);
    EXPECT_DOUBLE_EQ(deck("150%"), 1.0);
    EXPECT_DOUBLE_EQ(deck("-2"), 0.0);
    EXPECT_DOUBLE_EQ(deck("abc"), 1.0);
    EXPECT_DOUBLE_EQ(deck(" 0.5px"), 0.5);
    // Halves round up, and NaN must give 0 rather than reach an integer conversion.
    EXPECT_EQ(color::klemme255(127.5), 128u);
    EXPECT_EQ(color::klemme255(127.4), 127u);
    EXPECT_EQ(color::klemme255(-3), 0u);
    EXPECT_EQ(color::klemme255(0.0 / 0.0), 0u);
    EXPECT_EQ(color::klemme255(300), 255u);
}

}  // namespace
