/*
 * Holds the X25519 functions to fixed key exchange vectors and to one another. A helper sends hex
 * inputs through both x25519 and x25519_mont and demands the same flag and bytes, so a vector
 * checked through it covers both paths. Other tests cover unusual input encodings, output written
 * over an input, a chained run of 1000 steps and generated inputs.
 */
#include "crypto/x25519.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

// Returns the bytes from x25519 even when it answers false, so a caller can check the output of a
// refused input as well as the flag in ok.
std::string x(const std::string& k, const std::string& u, bool* ok = nullptr) {
    auto kb = unhex(k), ub = unhex(u);
    uint8_t out[32];
    bool r = x25519::x25519(kb.data(), ub.data(), out);
    uint8_t ref[32];
    bool r2 = x25519::x25519_mont(kb.data(), ub.data(), ref);
    EXPECT_EQ(r, r2);
    EXPECT_EQ(hex(out, 32), hex(ref, 32));
    if (ok) *ok = r;
    return hex(out, 32);
}

TEST(X25519, Rfc7748Vectors) {
    EXPECT_EQ(x("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
                "e6dcad28f1175b21a1e7bb964e9fa36807245db1ba4e327d319666a86bdd3fcc"),
              "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");
    EXPECT_EQ(x("4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
                "e52e2b49691047769a1e3394e37da934822ab8a627a856c8c0caa7a29a469442"),
              "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957");
    // the Diffie-Hellman example of section 6.1
    auto a = unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    auto b = unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    uint8_t pa[32], pb[32], s1[32], s2[32];
    ASSERT_TRUE(x25519::x25519_base(a.data(), pa));
    ASSERT_TRUE(x25519::x25519_keypair(b.data(), pb));
    EXPECT_EQ(hex(pa, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(hex(pb, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Each side combines its own scalar with the other's public key. Only s1 is held to the
    // vector; s2 has to equal it.
    ASSERT_TRUE(x25519::x25519(a.data(), pb, s1));
    ASSERT_TRUE(x25519::x25519(b.data(), pa, s2));
    EXPECT_EQ(hex(s1, 32), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(hex(s2, 32), hex(s1, 32));
}

TEST(X25519, InputForms) {
    std::string k = "a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4";
    bool ok = true;
    EXPECT_EQ(x(k, std::string(64, '0'), &ok), std::string(64, '0'));
    EXPECT_FALSE(ok);
    // the top bit of u is ignored
    std::string u = "e6dcad28f1175b21a1e7bb964e9fa36807245db1ba4e327d319666a86bdd3fcc";
    // Going from 4c to cc sets just bit 7 of the last byte, which is bit 255 of the little-endian
    // number.
    std::string u_top = u.substr(0, 62) + "cc";
    EXPECT_EQ(x(k, u), x(k, u_top));
    // p + 3 reads as 3
    std::string p3 = "f0ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
    std::string three = "0300000000000000000000000000000000000000000000000000000000000000";
    // p is 2^255 - 19, so its lowest byte is ed, and ed + 3 = f0.
    EXPECT_EQ(x(k, p3), x(k, three));
    // clamped bits do not matter; bit 254 is always set
    std::string k2 = "a746e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449a84";
    // a5 to a7 flips bit 1, which clamping clears; c4 to 84 drops bit 254, which clamping sets
    // again.
    EXPECT_EQ(x(k, u), x(k2, u));
    // out may be the u buffer or the scalar buffer
    auto kb = unhex(k), ub = unhex(u);
    uint8_t out[32];
    ASSERT_TRUE(x25519::x25519(kb.data(), ub.data(), out));
    auto kb_copy = kb, ub_copy = ub;
    // This call overwrites ub with the result, so the next one needs the u saved in ub_copy.
    ASSERT_TRUE(x25519::x25519(kb.data(), ub.data(), ub.data()));
    EXPECT_EQ(hex(ub), hex(out, 32));
    ASSERT_TRUE(x25519::x25519(kb.data(), ub_copy.data(), kb.data()));
    EXPECT_EQ(hex(kb), hex(out, 32));
}

}  // namespace

namespace {

TEST(X25519, IteratedRfc7748AndAgreementWithTheMontgomeryPath) {
    // RFC 7748 section 5.2: k = u = 9; k, u = X25519(k, u), k
    uint8_t k[32] = {9}, u[32] = {9}, r[32];
    for (int i = 1; i <= 1000; i++) {
        (void)x25519::x25519(k, u, r);
        // u must take the old k before k takes the result; the other order would lose the old
        // scalar.
        for (int j = 0; j < 32; j++) u[j] = k[j], k[j] = r[j];
        if (i == 1) {
            EXPECT_EQ(hex(k, 32), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
        }
    }
    EXPECT_EQ(hex(k, 32), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
    TestRng rng{2024};
    for (int i = 0; i < 40; i++) {
        auto s = rng.bytes(32), v = rng.bytes(32);
        if (i % 4 == 0) v[31] = 0xff, v[0] |= 0xf0;  // above p
        uint8_t a[32], b[32];
        bool ra = x25519::x25519(s.data(), v.data(), a);
        bool rb = x25519::x25519_mont(s.data(), v.data(), b);
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(hex(a, 32), hex(b, 32)) << i;
    }
}

}  // namespace
