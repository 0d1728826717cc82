/*
 * Checks SHA-512 and SHA-384 against known digests, then feeds SHA-512 messages one byte at a time
 * and expects the digest of the single call. SHA-384 is tried only through its one-call function.
 */
#include "crypto/sha512.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

TEST(Sha512, PublishedDigests) {
    auto p = reinterpret_cast<const uint8_t*>("abc");
    uint8_t out[64];
    sha512::sha512(p, 3, out);
    EXPECT_EQ(hex(out, 64),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
              "454d4423643ce80e2a9ac94fa54ca49f");
    uint8_t o384[48];
    sha512::sha384(p, 3, o384);
    EXPECT_EQ(hex(o384, 48),
              "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
    sha512::sha384(p, 0, o384);
    EXPECT_EQ(hex(o384, 48),
              "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b");
    // SHA-384 is no prefix of SHA-512: different initial values
    EXPECT_NE(hex(o384, 48), hex(out, 48));
}

TEST(Sha512, PaddingBoundariesAndPieces) {
    TestRng rng{11};
    // Blocks are 128 bytes and the length field takes 16, so 111 bytes with the 0x80 byte just
    // fill one block and 112 need a second.
    for (size_t len : {0, 111, 112, 127, 128, 129, 300}) {
        auto msg = rng.bytes(len);
        uint8_t whole[64];
        sha512::sha512(msg.data(), len, whole);
        Sha512Ctx c;
        sha512::sha512_new(c);
        // For length 0 no update runs at all, so final must also work straight after new.
        for (size_t i = 0; i < len; i++) sha512::sha512_update(c, msg.data() + i, 1);
        uint8_t out[64];
        sha512::sha512_final(c, out);
        EXPECT_EQ(hex(out, 64), hex(whole, 64)) << len;
    }
}

}  // namespace
