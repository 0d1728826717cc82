/*
 * Holds the default SHA-256 and its software version to the same known digests and to each other.
 * Messages around the block and padding limits are also fed through the context calls in pieces,
 * where new, update and final must run in that order. A last test looks into the context to see
 * which path was chosen.
 */
#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include "crypto/accel.h"
#include "crypto/hex.h"

namespace {

std::string digest(const std::string& s, bool soft) {
    uint8_t out[32];
    auto p = reinterpret_cast<const uint8_t*>(s.data());
    if (soft)
        sha256::sha256_soft(p, s.size(), out);
    else
        sha256::sha256(p, s.size(), out);
    return hex(out, 32);
}

TEST(Sha256, PublishedDigestsOnBothPaths) {
    struct Case {
        std::string msg, want;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(digest(c.msg, false), c.want) << c.msg;
        EXPECT_EQ(digest(c.msg, true), c.want) << c.msg;
    }
}

TEST(Sha256, PaddingBoundariesAndPiecesAgreeAcrossPaths) {
    TestRng rng{7};
    // Padding takes at least 9 bytes, so 55 and 119 are the longest messages that end in one and
    // two blocks, and 56 and 120 spill over.
    for (size_t len : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 4099}) {
        auto msg = rng.bytes(len);
        uint8_t whole[32], soft[32];
        sha256::sha256(msg.data(), len, whole);
        sha256::sha256_soft(msg.data(), len, soft);
        EXPECT_EQ(hex(whole, 32), hex(soft, 32)) << len;
        // byte by byte, 63 + rest, 1 + rest, then a zero-length update
        for (size_t first : {size_t(1), size_t(63), size_t(65)}) {
            Sha256Ctx c;
            sha256::sha256_new(c);
            size_t i = 0;
            if (first == 1) {
                for (; i < len; i++) sha256::sha256_update(c, msg.data() + i, 1);
            } else {
                // The first piece is capped at the message length. With 55 bytes and a split at
                // 63, the first update takes all 55 and the second gets none.
                size_t a = first < len ? first : len;
                sha256::sha256_update(c, msg.data(), a);
                sha256::sha256_update(c, msg.data() + a, len - a);
            }
            // An empty update must leave the state as it is, or the digest below would differ.
            sha256::sha256_update(c, msg.data(), 0);
            uint8_t out[32];
            sha256::sha256_final(c, out);
            EXPECT_EQ(hex(out, 32), hex(whole, 32)) << len << " split " << first;
        }
    }
}

TEST(Sha256, PathChoiceFollowsTheProcessor) {
    Sha256Ctx c, s;
    sha256::sha256_new(c);
    sha256::sha256_new_soft(s);
    // The flag has to agree with what accel reports for this machine, so the test holds with or
    // without the SHA instructions.
    EXPECT_EQ(c.use_ni != 0, accel::accel_sha());
    EXPECT_EQ(s.use_ni, 0);
    // The first and last round constants show that the whole table is in place in the context.
    EXPECT_EQ(c.k[0], 0x428a2f98u);
    EXPECT_EQ(c.k[63], 0xc67178f2u);
}

}  // namespace
