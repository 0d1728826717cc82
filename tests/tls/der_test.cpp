/*
 * Drives the DER reader over small hand-made byte arrays and checks both what it returns and the
 * state it is left in. Each test opens a DerReader on a window of an array, reads elements through
 * it and then looks at its position and its ok flag. Two kinds of failure are kept apart: broken
 * framing or a wrong tag on enter poisons the reader for good, while an integer of the wrong form
 * is only refused and reading can go on.
 */
#include "tls/der.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// tag and len are compared only when ok is true, so the refused cases leave them 0.
struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t tag;
    uint64_t len;
};

TEST(Der, ReadFraming) {
    // 128 is the smallest length that needs the long form: 0x81 announces one length byte and 0x80
    // is that byte. With its 3 header bytes the element fills a window of 131.
    std::vector<uint8_t> long80 = {0x04, 0x81, 0x80};
    long80.resize(3 + 128, 0xAA);
    const Case cases[] = {
        {"empty sequence", {0x30, 0x00}, true, 0x30, 0},
        {"one byte window", {0x30}, false, 0, 0},
        {"indefinite length", {0x30, 0x80, 0x00, 0x00}, false, 0, 0},
        {"long form below 128", {0x04, 0x81, 0x05, 1, 2, 3, 4, 5}, false, 0, 0},
        {"long form 128", long80, true, 0x04, 128},
        {"leading zero length byte", {0x04, 0x82, 0x00, 0x80}, false, 0, 0},
        {"five length bytes", {0x04, 0x85, 0, 0, 0, 0, 1}, false, 0, 0},
        {"multi-byte tag", {0x1F, 0x81, 0x01, 0x00}, false, 0, 0},
        {"length past window", {0x04, 0x03, 1, 2}, false, 0, 0},
        {"length bytes past window", {0x04, 0x82, 0x01}, false, 0, 0},
    };
    for (const Case& c : cases) {
        DerReader r;
        der::der_open(r, c.bytes.data(), 0, c.bytes.size());
        uint32_t tag = 0;
        uint64_t off = 0, len = 0;
        EXPECT_EQ(der::der_read(r, tag, off, len), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(tag, c.tag) << c.name;
            EXPECT_EQ(len, c.len) << c.name;
            EXPECT_EQ(r.pos, c.bytes.size()) << c.name;
            EXPECT_TRUE(der::der_done(r)) << c.name;
        } else {
            EXPECT_EQ(r.ok, 0) << c.name;
            EXPECT_FALSE(der::der_skip(r)) << c.name << ": the reader stays poisoned";
            EXPECT_EQ(der::der_peek(r), 0) << c.name;
        }
    }
}

TEST(Der, WindowInsideLargerArrayGivesParentOffsets) {
    const uint8_t b[] = {0xFF, 0x30, 0x06, 0x02, 0x01, 0x05, 0x04, 0x01, 0x07, 0xEE};
    DerReader r, s;
    // The window starts at index 1 and is 8 bytes long, so it covers indexes 1 to 8 and leaves out
    // the 0xFF and 0xEE guards.
    der::der_open(r, b, 1, 8);
    ASSERT_TRUE(der::der_enter(r, 0x30, s));
    uint64_t v = 0;
    ASSERT_TRUE(der::der_uint(s, v));
    EXPECT_EQ(v, 5u);
    uint32_t tag;
    uint64_t off, len;
    ASSERT_TRUE(der::der_read(s, tag, off, len));
    // Offsets count from the start of the array, not of the window or the sequence: the last
    // element has its tag at 6, its length at 7 and its value at 8.
    EXPECT_EQ(off, 8u);
    EXPECT_EQ(b[off], 7);
    EXPECT_TRUE(der::der_done(s));
    EXPECT_TRUE(der::der_done(r));
    EXPECT_EQ(der::der_rest(r), 0u);
}

TEST(Der, EnterWithWrongTagPoisons) {
    const uint8_t b[] = {0x31, 0x00, 0x30, 0x00};
    DerReader r, s;
    der::der_open(r, b, 0, sizeof b);
    EXPECT_FALSE(der::der_enter(r, 0x30, s));
    // The mismatched element was consumed before the refusal, so the position stands on the 0x30
    // that would have matched. The second enter fails all the same, since the reader is poisoned.
    EXPECT_EQ(r.pos, 2u);
    EXPECT_FALSE(der::der_enter(r, 0x30, s));
}

TEST(Der, UintRules) {
    struct U {
        std::vector<uint8_t> b;
        bool ok;
        uint64_t v;
    };
    // 0x80 alone has its sign bit set and is negative; a leading zero makes it 128. Nine content
    // bytes are refused even when the first is zero and the rest would fit 64 bits. An empty
    // integer and another tag are refused too.
    const U cases[] = {
        {{0x02, 0x01, 0x80}, false, 0},
        {{0x02, 0x02, 0x00, 0x80}, true, 128},
        {{0x02, 0x02, 0x00, 0xFF}, true, 255},
        {{0x02, 0x09, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false, 0},
        {{0x02, 0x00}, false, 0},
        {{0x04, 0x01, 0x01}, false, 0},
    };
    for (const U& c : cases) {
        DerReader r;
        der::der_open(r, c.b.data(), 0, c.b.size());
        uint64_t v = 0;
        EXPECT_EQ(der::der_uint(r, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.v);
        }
        EXPECT_EQ(r.ok, 1) << "a well-framed element of the wrong kind does not poison";
        EXPECT_TRUE(der::der_done(r));
    }
}
}  // namespace
