#include "crypto/big.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"

namespace {

BigNum from_hex(const std::string& h) {
    auto v = unhex(h);
    BigNum r;
    EXPECT_TRUE(big::big_from_be(r, v.data(), v.size()));
    return r;
}

std::string to_hex(const BigNum& a, uint64_t len) {
    std::vector<uint8_t> v(len);
    (void)big::big_to_be(a, v.data(), len);
    return hex(v);
}

TEST(Big, ConversionsAndComparisons) {
    BigNum r;
    big::big_set_u32(r, 7);
    std::vector<uint8_t> long_bytes(545, 1);
    EXPECT_FALSE(big::big_from_be(r, long_bytes.data(), 545));
    EXPECT_EQ(r.limb[0], 7u);
    EXPECT_TRUE(big::big_from_be(r, long_bytes.data(), 0));
    EXPECT_EQ(r.len, 0u);
    EXPECT_TRUE(big::big_equal_u32(r, 0));
    auto five = unhex("0001020304");
    EXPECT_TRUE(big::big_from_be(r, five.data(), 5));
    EXPECT_EQ(r.len, 2u);
    BigNum v33 = from_hex("01" + std::string(64, 'a'));
    uint8_t out[32];
    EXPECT_FALSE(big::big_to_be(v33, out, 32));
    EXPECT_EQ(out[0], 0xaa);
    BigNum lead = from_hex("00000000000000ff");
    uint8_t one_byte[1];
    EXPECT_TRUE(big::big_to_be(lead, one_byte, 1));
    BigNum a, b;
    big::big_set_u32(a, 5);
    big::big_set_u32(b, 5);
    ASSERT_TRUE(big::big_set_len(b, 3));
    EXPECT_EQ(big::big_cmp(a, b), 0);
    EXPECT_FALSE(big::big_set_len(b, 137));
}

TEST(Big, ModAndModularSums) {
    BigNum r, m, z;
    big::big_new(m);
    big::big_new(z);
    EXPECT_FALSE(big::big_mod(r, z, m));
    big::big_set_u32(m, 97);
    ASSERT_TRUE(big::big_mod(r, z, m));
    EXPECT_TRUE(big::big_is_zero(r));
    BigNum a = from_hex("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(big::big_mod(r, a, m));
    // 0x0123456789abcdef0123456789abcdef mod 97
    unsigned __int128 v = (unsigned __int128)0x0123456789abcdefULL << 64 | 0x0123456789abcdefULL;
    EXPECT_EQ(r.limb[0], uint32_t(v % 97));
    // a + b overflowing n limbs still reduces: m = 2^64 - 59
    BigNum p = from_hex("ffffffffffffffc5"), x = from_hex("fffffffffffffff0"), y = from_hex("fffffffffffffff0");
    x.limb[0] = 0xffffffc0;  // keep below p
    y.limb[0] = 0xffffffc1;
    big::big_add_mod(r, x, y, p);
    unsigned __int128 s = (unsigned __int128)0xffffffffffffffc0ULL + 0xffffffffffffffc1ULL;
    uint64_t want = uint64_t(s % 0xffffffffffffffc5ULL);
    EXPECT_EQ(uint64_t(r.limb[1]) << 32 | r.limb[0], want);
    big::big_sub_mod(r, r, y, p);
    EXPECT_EQ(uint64_t(r.limb[1]) << 32 | r.limb[0], 0xffffffffffffffc0ULL);
}

TEST(Big, MontgomerySetUpLimits) {
    MontCtx ctx;
    big::mont_new(ctx);
    BigNum m;
    big::big_new(m);
    EXPECT_FALSE(big::mont_init(ctx, m));
    big::big_set_u32(m, 10);
    EXPECT_FALSE(big::mont_init(ctx, m));
    ASSERT_TRUE(big::big_set_len(m, 135));
    m.limb[0] = 11;
    m.limb[134] = 1;
    EXPECT_FALSE(big::mont_init(ctx, m));
    EXPECT_EQ(ctx.ready, 0);
    // 134 limbs, 17 limbs, 8 limbs with and without leading zero limbs
    for (uint64_t n : {134, 17, 24, 8, 3}) {
        BigNum mm;
        big::big_new(mm);
        ASSERT_TRUE(big::big_set_len(mm, n));
        for (uint64_t i = 0; i + 1 < n; i++) mm.limb[i] = uint32_t(0x9e3779b9u * (i + 1)) | 1;
        mm.limb[n - 1] = n == 24 ? 0 : 0x8000abcd;
        if (n == 24) mm.limb[22] = 0x1234;
        ASSERT_TRUE(big::mont_init(ctx, mm)) << n;
        EXPECT_EQ(uint32_t(ctx.n0inv * mm.limb[0]), 0xffffffffu);
        // one = 2^(32n) mod m: check with one * 1 -> 1 after leaving Montgomery form
        BigNum plain;
        big::mont_from(ctx, plain, ctx.one);
        EXPECT_TRUE(big::big_equal_u32(plain, 1)) << n;
        // rr: to-form of 1 is one
        BigNum o, t;
        big::big_set_u32(t, 1);
        big::mont_to(ctx, o, t);
        EXPECT_EQ(big::big_cmp(o, ctx.one), 0) << n;
        // one·one = one; pow with exponent 0 gives one
        big::mont_mul(ctx, o, ctx.one, ctx.one);
        EXPECT_EQ(big::big_cmp(o, ctx.one), 0);
        BigNum e;
        big::big_new(e);
        big::mont_pow(ctx, o, t, e);
        EXPECT_EQ(big::big_cmp(o, ctx.one), 0);
        // 3^5 through the exponentiation
        BigNum three, tf, five, res;
        big::big_set_u32(three, 3);
        big::big_set_u32(five, 5);
        big::mont_to(ctx, tf, three);
        big::mont_pow(ctx, res, tf, five);
        big::mont_from(ctx, plain, res);
        EXPECT_TRUE(big::big_equal_u32(plain, 243)) << n;
    }
}

TEST(Big, OddAndEvenLimbCountsAgree) {
    // The same modulus written with 9 limbs (odd: 32-bit words) and 10 limbs (64-bit words)
    // has a different R, but the plain product a*b mod m must agree.
    TestRng rng{21};
    for (int round = 0; round < 20; round++) {
        auto mb = rng.bytes(36);
        mb[35] |= 1;
        mb[0] |= 0x80;
        BigNum m9;
        ASSERT_TRUE(big::big_from_be(m9, mb.data(), 36));
        BigNum m10 = m9;
        ASSERT_TRUE(big::big_set_len(m10, 10));
        auto ab = rng.bytes(35), bb = rng.bytes(35);
        BigNum a, b;
        ASSERT_TRUE(big::big_from_be(a, ab.data(), 35));
        ASSERT_TRUE(big::big_from_be(b, bb.data(), 35));
        std::string res[2];
        int k = 0;
        for (BigNum* m : {&m9, &m10}) {
            MontCtx ctx;
            big::mont_new(ctx);
            ASSERT_TRUE(big::mont_init(ctx, *m));
            BigNum am, bm, pm, p;
            big::mont_to(ctx, am, a);
            big::mont_to(ctx, bm, b);
            big::mont_mul(ctx, pm, am, bm);
            big::mont_from(ctx, p, pm);
            res[k++] = to_hex(p, 40);
        }
        EXPECT_EQ(res[0], res[1]);
    }
}

}  // namespace
