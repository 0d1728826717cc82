/*
 * Pins down the RSA module with fixed inputs and no signing peer. The hash helpers are tried
 * first, then the raw public operation with one property at a time made unacceptable, and last the
 * verifiers with hash numbers or key sizes they must refuse. Most cases expect false, so a few
 * accepted calls stand beside them to show that the refusals are not general.
 */
#include "crypto/rsa.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Rsa, HashNumbers) {
    EXPECT_EQ(rsa::hash_size(0), 0u);
    EXPECT_EQ(rsa::hash_size(5), 0u);
    EXPECT_EQ(rsa::hash_size(1), 20u);
    EXPECT_EQ(rsa::hash_size(4), 64u);
    uint8_t out[64] = {};
    // Hash number 1 is refused here, and the next line shows that the first output byte stays as
    // it was.
    EXPECT_FALSE(rsa::hash_of(1, out, 0, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(rsa::hash_of(3, out, 0, out));
    uint8_t di[32];
    uint64_t len = 0;
    EXPECT_TRUE(rsa::digest_info(1, di, len));
    // The lengths cover only the DER prefix that goes before the digest, 15 bytes for SHA-1 and 19
    // for SHA-256.
    EXPECT_EQ(len, 15u);
    EXPECT_TRUE(rsa::digest_info(2, di, len));
    EXPECT_EQ(len, 19u);
    EXPECT_FALSE(rsa::digest_info(9, di, len));
    uint8_t mask[40];
    EXPECT_FALSE(rsa::mgf1(1, out, 4, mask, 40));
    // Forty bytes need two SHA-256 blocks, the second cut to 8 bytes.
    EXPECT_TRUE(rsa::mgf1(2, out, 4, mask, 40));
}

TEST(Rsa, PublicOperationRefusals) {
    // The output has room for 545 bytes, the longest length tried below. With 0x11 against 0xC5 in
    // the top byte, the signature is below the modulus.
    std::vector<uint8_t> n(256, 0xC5), e3 = {3}, e1 = {1}, e0 = {0}, sig(256, 0x11), out(545);
    n[255] |= 1;
    EXPECT_TRUE(rsa::rsa_public_op(n.data(), 256, e3.data(), 1, sig.data(), 256, out.data()));
    EXPECT_FALSE(rsa::rsa_public_op(n.data(), 256, e1.data(), 1, sig.data(), 256, out.data()));
    EXPECT_FALSE(rsa::rsa_public_op(n.data(), 256, e0.data(), 1, sig.data(), 256, out.data()));
    // one byte shorter or longer, though the number is the same
    std::vector<uint8_t> longer(257, 0);
    std::copy(sig.begin(), sig.end(), longer.begin() + 1);
    EXPECT_FALSE(rsa::rsa_public_op(n.data(), 256, e3.data(), 1, longer.data(), 257, out.data()));
    EXPECT_FALSE(rsa::rsa_public_op(n.data(), 256, e3.data(), 1, sig.data() + 1, 255, out.data()));
    // a signature equal to the modulus, an even modulus
    EXPECT_FALSE(rsa::rsa_public_op(n.data(), 256, e3.data(), 1, n.data(), 256, out.data()));
    auto even = n;
    even[255] &= 0xFE;
    EXPECT_FALSE(rsa::rsa_public_op(even.data(), 256, e3.data(), 1, sig.data(), 256, out.data()));
    // 545 bytes at once; 537 to 544 bytes by the Montgomery set-up; 536 works
    for (size_t len : {545, 544, 537, 536, 512}) {
        // The modulus is odd with its top bit set and the signature is smaller, so the length
        // alone decides the outcome.
        std::vector<uint8_t> m(len, 0xF1), s(len, 0x01);
        EXPECT_EQ(rsa::rsa_public_op(m.data(), len, e3.data(), 1, s.data(), len, out.data()), len <= 536) << len;
    }
    // e = 3 by hand: 2^3 = 8
    std::vector<uint8_t> two(256, 0);
    two[255] = 2;
    ASSERT_TRUE(rsa::rsa_public_op(n.data(), 256, e3.data(), 1, two.data(), 256, out.data()));
    // Numbers are big-endian and 8 is below the modulus, so the result sits unreduced in the last
    // byte.
    EXPECT_EQ(out[255], 8);
    EXPECT_EQ(out[0], 0);
}

TEST(Rsa, PssLengthLimits) {
    // SHA-512 PSS needs emLen >= 130: a 1,024-bit modulus is refused before any arithmetic
    std::vector<uint8_t> n(128, 0xE7), e = {1, 0, 1}, sig(128, 0x22), d(64, 0);
    n[127] |= 1;
    EXPECT_FALSE(rsa::rsa_verify_pss(n.data(), 128, e.data(), 3, sig.data(), 128, d.data(), 4));
    EXPECT_FALSE(rsa::rsa_verify_pss(n.data(), 128, e.data(), 3, sig.data(), 128, d.data(), 1));
    // The last argument is the hash number, and 7 names no hash.
    EXPECT_FALSE(rsa::rsa_verify_pkcs1(n.data(), 128, e.data(), 3, sig.data(), 128, d.data(), 7));
}

}  // namespace
