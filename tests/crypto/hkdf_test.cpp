/*
 * Checks HKDF with SHA-256 against published cases, then at the ends of its permitted output range
 * and on lengths it must refuse. Where a call is refused, or asked for zero bytes, marker bytes
 * show that the output was left alone. The expand step is also tied back to a direct HMAC call.
 */
#include "crypto/hkdf.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"
#include "crypto/hmac.h"

namespace {

TEST(Hkdf, Rfc5869Sha256Cases) {
    struct Case {
        std::string ikm, salt, info, okm;
    } cases[] = {
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (auto& c : cases) {
        auto ikm = unhex(c.ikm), salt = unhex(c.salt), info = unhex(c.info), want = unhex(c.okm);
        std::vector<uint8_t> out(want.size());
        ASSERT_TRUE(hkdf::hkdf(salt.data(), salt.size(), ikm.data(), ikm.size(), info.data(), info.size(),
                               out.data(), out.size()));
        EXPECT_EQ(hex(out), hex(want));
    }
    // an empty salt and 32 zero bytes give the same PRK
    uint8_t a[32], b[32], zeros[32] = {};
    auto ikm = unhex("0b0b0b");
    // HMAC pads a short key with zeros to its 64-byte block, so no salt and 32 zero bytes become
    // the same key.
    hkdf::hkdf_extract(nullptr, 0, ikm.data(), 3, a);
    hkdf::hkdf_extract(zeros, 32, ikm.data(), 3, b);
    EXPECT_EQ(hex(a, 32), hex(b, 32));
}

TEST(Hkdf, ExpandLengths) {
    uint8_t prk[32] = {1, 2, 3};
    std::vector<uint8_t> out(8161, 0xEE);
    // 8160 is 255 * 32, the most that a one-byte block counter starting at 1 can number. The
    // 8161st byte is there to catch an overrun.
    EXPECT_TRUE(hkdf::hkdf_expand(prk, 32, nullptr, 0, out.data(), 8160));
    EXPECT_EQ(out[8160], 0xEE);
    std::vector<uint8_t> untouched(8161, 0xEE);
    EXPECT_FALSE(hkdf::hkdf_expand(prk, 32, nullptr, 0, untouched.data(), 8161));
    EXPECT_EQ(untouched[0], 0xEE);
    EXPECT_TRUE(hkdf::hkdf_expand(prk, 32, nullptr, 0, untouched.data(), 0));
    EXPECT_EQ(untouched[0], 0xEE);
    // 33 bytes: a whole block, then the first byte of the second
    uint8_t o33[33];
    ASSERT_TRUE(hkdf::hkdf_expand(prk, 32, nullptr, 0, o33, 33));
    EXPECT_EQ(hex(o33, 33), hex(out.data(), 33));
    uint8_t t1[32], msg[1] = {1};
    // The first block is the HMAC of the info followed by the counter byte 1. With empty info,
    // that one byte is the whole message.
    hmac::hmac_sha256(prk, 32, msg, 1, t1);
    EXPECT_EQ(hex(o33, 32), hex(t1, 32));
}

TEST(Hkdf, RefusedBufferGrowthFailsWithoutOutput) {
    // An info length the block buffer can never hold: the growth is refused before any byte is read.
    uint8_t prk[32] = {}, info[1] = {}, out[16];
    for (auto& b : out) b = 0xAB;
    EXPECT_FALSE(hkdf::hkdf_expand(prk, 32, info, uint64_t(1) << 62, out, 16));
    EXPECT_EQ(out[0], 0xAB);
    // This length is 2^64 - 4, so adding a 32-byte block and the counter byte would wrap round to
    // 29 and look like a small buffer.
    EXPECT_FALSE(hkdf::hkdf_expand(prk, 32, info, ~uint64_t(0) - 3, out, 16));
}

}  // namespace
