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

namespace {

// The schoolbook product of two numbers of n limbs, 2n limbs.
BigNum product(const BigNum& a, const BigNum& b, uint64_t n) {
    BigNum r;
    big::big_new(r);
    EXPECT_TRUE(big::big_set_len(r, 2 * n));
    for (uint64_t i = 0; i < n; i++) {
        uint64_t c = 0;
        for (uint64_t j = 0; j < n; j++) {
            uint64_t x = uint64_t(r.limb[i + j]) + uint64_t(a.limb[i]) * b.limb[j] + c;
            r.limb[i + j] = uint32_t(x);
            c = x >> 32;
        }
        r.limb[i + n] = uint32_t(c);
    }
    return r;
}

}  // namespace

// R mod m and R^2 mod m from the long division, and products of every multiplication routine
// (32-bit words for odd limb counts, 64-bit product scanning, and with ADX the two-chain rows of
// four or eight words a step), against the bitwise reduction of the schoolbook product. The
// moduli have top limbs of every size, some with leading zero limbs.
TEST(Big, LargeModuliAgainstSchoolbook) {
    TestRng rng{4242};
    for (uint64_t n : {17, 18, 24, 31, 32, 36, 40, 63, 64, 67, 68}) {
        for (int round = 0; round < 6; round++) {
            BigNum m;
            big::big_new(m);
            ASSERT_TRUE(big::big_set_len(m, n));
            for (uint64_t i = 0; i < n; i++) {
                auto w = rng.bytes(4);
                m.limb[i] = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
            }
            m.limb[0] |= 1;
            uint64_t top = n - 1;
            if (round == 1) m.limb[top] = 1;                      // a one-bit top limb
            if (round == 2) m.limb[top] |= 0x80000000u;           // a full top limb
            if (round == 3) m.limb[top] = 0, m.limb[top - 1] |= 0x80000000u;  // a leading zero limb
            if (round == 4) m.limb[top] = 0, m.limb[top - 1] = 0, m.limb[top - 2] = 7;
            MontCtx ctx;
            big::mont_new(ctx);
            ASSERT_TRUE(big::mont_init(ctx, m));
            if (64 * n < 32 * big::LIMBS) {
                BigNum p2, want;
                big::big_new(p2);
                ASSERT_TRUE(big::big_set_len(p2, 2 * n + 1));
                p2.limb[n] = 1;
                ASSERT_TRUE(big::big_mod(want, p2, m));
                EXPECT_EQ(to_hex(ctx.one, 4 * n), to_hex(want, 4 * n)) << n << " round " << round;
                p2.limb[n] = 0;
                p2.limb[2 * n] = 1;
                ASSERT_TRUE(big::big_mod(want, p2, m));
                EXPECT_EQ(to_hex(ctx.rr, 4 * n), to_hex(want, 4 * n)) << n << " round " << round;
            }
            BigNum a, b, am, bm, pm, got, want, sq;
            big::big_new(a);
            big::big_new(b);
            auto ab = rng.bytes(4 * n), bb = rng.bytes(4 * n);
            ASSERT_TRUE(big::big_from_be(a, ab.data(), 4 * n));
            ASSERT_TRUE(big::big_from_be(b, bb.data(), 4 * n));
            ASSERT_TRUE(big::big_mod(am, a, m));
            ASSERT_TRUE(big::big_mod(bm, b, m));
            if (2 * n > big::LIMBS) continue;
            ASSERT_TRUE(big::big_mod(want, product(am, bm, n), m));
            BigNum at, bt;
            big::mont_to(ctx, at, am);
            big::mont_to(ctx, bt, bm);
            big::mont_mul(ctx, pm, at, bt);
            big::mont_from(ctx, got, pm);
            EXPECT_EQ(to_hex(got, 4 * n), to_hex(want, 4 * n)) << n << " round " << round;
            ASSERT_TRUE(big::big_mod(want, product(am, am, n), m));
            big::mont_mul(ctx, sq, at, at);
            big::mont_from(ctx, got, sq);
            EXPECT_EQ(to_hex(got, 4 * n), to_hex(want, 4 * n)) << "square " << n << " round " << round;
        }
    }
}

// The plain-form exponentiation (one conversion in, the conversion out folded into the last
// product) against the Montgomery-form one with its conversions, for every size class and for
// exponents of one bit, even ones and 0.
TEST(Big, PlainPowerMatchesMontgomeryForm) {
    TestRng rng{777};
    for (uint64_t n : {8, 17, 18, 64}) {
        BigNum m;
        big::big_new(m);
        auto mb = rng.bytes(4 * n);
        mb[0] |= 0x80;
        mb[4 * n - 1] |= 1;
        ASSERT_TRUE(big::big_from_be(m, mb.data(), 4 * n));
        MontCtx ctx;
        big::mont_new(ctx);
        ASSERT_TRUE(big::mont_init(ctx, m));
        for (uint64_t ev : {0ull, 1ull, 2ull, 3ull, 65537ull, 0x8000000000000000ull, 0xfedcba9876543211ull}) {
            BigNum e, x, base, xm, pm, want, got;
            uint8_t eb[8];
            for (int i = 0; i < 8; i++) eb[i] = uint8_t(ev >> (56 - 8 * i));
            ASSERT_TRUE(big::big_from_be(e, eb, 8));
            auto xb = rng.bytes(4 * n);
            ASSERT_TRUE(big::big_from_be(x, xb.data(), 4 * n));
            ASSERT_TRUE(big::big_mod(base, x, m));
            big::mont_to(ctx, xm, base);
            big::mont_pow(ctx, pm, xm, e);
            big::mont_from(ctx, want, pm);
            big::mont_pow_plain(ctx, got, base, e);
            EXPECT_EQ(to_hex(got, 4 * n), to_hex(want, 4 * n)) << n << " limbs, e " << ev;
        }
    }
}
