/*
 * Checks SHA-1 against known digests, then compares hashing in one call with hashing in two
 * updates.
 */
#include "crypto/sha1.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

TEST(Sha1, PublishedDigestsAndPieces) {
    uint8_t out[20];
    sha1::sha1(reinterpret_cast<const uint8_t*>("abc"), 3, out);
    EXPECT_EQ(hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A null pointer is accepted when the length is 0.
    sha1::sha1(nullptr, 0, out);
    EXPECT_EQ(hex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    sha1::sha1(reinterpret_cast<const uint8_t*>(two.data()), two.size(), out);
    EXPECT_EQ(hex(out, 20), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    TestRng rng{3};
    // With the 0x80 byte and the 8-byte length, 55 bytes just fill one 64-byte block; 56 already
    // need a second.
    for (size_t len : {55, 56, 64, 65}) {
        auto msg = rng.bytes(len);
        uint8_t whole[20], parts[20];
        sha1::sha1(msg.data(), len, whole);
        Sha1Ctx c;
        sha1::sha1_new(c);
        sha1::sha1_update(c, msg.data(), 1);
        sha1::sha1_update(c, msg.data() + 1, len - 1);
        sha1::sha1_final(c, parts);
        EXPECT_EQ(hex(whole, 20), hex(parts, 20)) << len;
    }
}

}  // namespace
