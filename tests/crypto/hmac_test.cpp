/*
 * Checks HMAC with SHA-256 and SHA-1 against published vectors, then the rules around it: how key
 * length affects the key block, which truncated lengths are accepted, and how MACs are compared.
 * Results are mostly compared as lower-case hex, so a failure prints both values in readable form.
 */
#include "crypto/hmac.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

std::string mac256(const std::vector<uint8_t>& k, const std::string& m) {
    uint8_t out[32];
    hmac::hmac_sha256(k.data(), k.size(), reinterpret_cast<const uint8_t*>(m.data()), m.size(), out);
    return hex(out, 32);
}

TEST(Hmac, Rfc4231AndRfc2202) {
    EXPECT_EQ(mac256(std::vector<uint8_t>(20, 0x0b), "Hi There"),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(mac256(unhex("4a656665"), "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // a 131-byte key is hashed first
    EXPECT_EQ(mac256(std::vector<uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    uint8_t out[20];
    std::vector<uint8_t> k(20, 0x0b);
    hmac::hmac_sha1(k.data(), k.size(), reinterpret_cast<const uint8_t*>("Hi There"), 8, out);
    EXPECT_EQ(hex(out, 20), "b617318655057264e28bc0b6fb378c8ef146be00");
    // 80 bytes is over SHA-1's 64-byte block as well, so this key takes the hashed route.
    std::vector<uint8_t> k80(80, 0xaa);
    std::string m = "Test Using Larger Than Block-Size Key - Hash Key First";
    hmac::hmac_sha1(k80.data(), 80, reinterpret_cast<const uint8_t*>(m.data()), m.size(), out);
    EXPECT_EQ(hex(out, 20), "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Hmac, KeyLengthsAroundTheBlock) {
    TestRng rng{5};
    auto k = rng.bytes(64);
    auto padded = k;
    // a short key and the same key zero-padded to 64 give the same MAC
    std::vector<uint8_t> short_k(k.begin(), k.begin() + 20), short_padded(short_k);
    // HMAC fills a key shorter than the block with zeros, so the padding added here changes
    // nothing.
    short_padded.resize(64, 0);
    EXPECT_EQ(mac256(short_k, "msg"), mac256(short_padded, "msg"));
    // 64 bytes are used as they stand, 65 are hashed
    auto k65 = k;
    k65.push_back(1);
    // The two keys agree in their first 64 bytes, so a MAC that merely cut the longer key to the
    // block size would give equal results.
    EXPECT_NE(mac256(k, "msg"), mac256(k65, "msg"));
    EXPECT_EQ(mac256({}, ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Hmac, TruncAndEqual) {
    uint8_t full[32], part[33] = {};
    auto k = unhex("0102");
    hmac::hmac_sha256(k.data(), 2, k.data(), 2, full);
    // 9 is just under the shortest length accepted, 10, and 33 is one more than the digest has.
    // Neither refusal may touch part.
    EXPECT_FALSE(hmac::hmac_sha256_trunc(k.data(), 2, k.data(), 2, part, 9));
    EXPECT_FALSE(hmac::hmac_sha256_trunc(k.data(), 2, k.data(), 2, part, 33));
    EXPECT_EQ(part[0], 0);
    EXPECT_TRUE(hmac::hmac_sha256_trunc(k.data(), 2, k.data(), 2, part, 10));
    EXPECT_EQ(hex(part, 10), hex(full, 10));
    // part began as zeros, so a zero here shows that the copy stopped after 10 bytes.
    EXPECT_EQ(part[10], 0);
    // A length of zero compares nothing and counts as equal.
    EXPECT_TRUE(hmac::hmac_equal(full, part, 0));
    EXPECT_TRUE(hmac::hmac_equal(full, part, 10));
    // One bit in the last byte compared, which a loop ending a byte early would miss.
    part[9] ^= 0x80;
    EXPECT_FALSE(hmac::hmac_equal(full, part, 10));
}

}  // namespace
