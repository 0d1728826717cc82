/*
 * Checks ECDSA verification, the curve arithmetic under it and ECDH on P-256 and P-384, mostly by
 * reaching one result along two routes. Code on fixed word arrays (Fx, FxCtx, FxPoint) is held
 * against the BigNum code, and multiplication with base-point tables against the bit by bit kind,
 * with published vectors as the outside reference. A test fills an EcCurve first, because the
 * field contexts are set up from its p or n. Coordinates then go into Montgomery form before any
 * point arithmetic. Points carry a z, so equal points may differ word for word.
 */
#include "crypto/ecdsa.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"

namespace {

// RFC 6979 A.2.5: P-256, message "sample"
const char* QX = "60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6";
const char* QY = "7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299";
const char* R256 = "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716";
const char* S256 = "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8";
const char* R1 = "61340c88c3aaebeb4f6d667f672ca9759a6ccaa9fa8811313039ee4a35471d32";
const char* S1 = "6d7f147dac089441bb2e2fe8f7a3fa264b9c475098fdcf6e00d7c996e1b8b7eb";

// Gives one signature to the fixed-width verifier and to the BigNum one, so each expectation on
// the result covers both. A disagreement is recorded but does not stop the test, and the fast
// verifier's answer is returned. Only the digest's length is passed on: x, y, r and s must already
// be as wide as the curve's coordinates, 32 bytes for P-256.
bool both(const EcCurve& c, const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, const std::vector<uint8_t>& r,
          const std::vector<uint8_t>& s, const std::vector<uint8_t>& h) {
    bool a = ecdsa::ecdsa_verify_fast(c, x.data(), y.data(), r.data(), s.data(), h.data(), h.size());
    bool b = ecdsa::ecdsa_verify_curve_big(c, x.data(), y.data(), r.data(), s.data(), h.data(), h.size());
    EXPECT_EQ(a, b);
    return a;
}

std::vector<uint8_t> bytes_of(const BigNum& v, size_t n) {
    // n has to be wide enough for v, since the result of big_to_be is dropped; the callers pass
    // the curve's own width.
    std::vector<uint8_t> out(n);
    (void)big::big_to_be(v, out.data(), n);
    return out;
}

TEST(Ecdsa, Rfc6979SignaturesAndRefusals) {
    EcCurve c;
    ecdsa::curve_p256(c);
    auto x = unhex(QX), y = unhex(QY);
    std::vector<uint8_t> h256(32), h1(20);
    sha256::sha256(reinterpret_cast<const uint8_t*>("sample"), 6, h256.data());
    sha1::sha1(reinterpret_cast<const uint8_t*>("sample"), 6, h1.data());
    EXPECT_TRUE(both(c, x, y, unhex(R256), unhex(S256), h256));
    EXPECT_TRUE(both(c, x, y, unhex(R1), unhex(S1), h1));  // a 20-byte digest is read as a smaller number
    EXPECT_TRUE(ecdsa::ecdsa_verify(x.data(), y.data(), unhex(R256).data(), unhex(S256).data(), h256.data(), 32));
    auto n = bytes_of(c.n, 32), p = bytes_of(c.p, 32), zero = std::vector<uint8_t>(32, 0);
    // r and s must lie in 1 to n - 1, so zero and n are the nearest values outside on either side.
    // Each is tried in r and in s with the other left valid.
    EXPECT_FALSE(both(c, x, y, zero, unhex(S256), h256));
    EXPECT_FALSE(both(c, x, y, unhex(R256), zero, h256));
    EXPECT_FALSE(both(c, x, y, n, unhex(S256), h256));
    EXPECT_FALSE(both(c, x, y, unhex(R256), n, h256));
    auto s_plus = unhex(S256);
    // The last byte goes from a8 to a9 without a carry, so s stays in range and the refusal has to
    // come from the curve equation work, not from the range check.
    s_plus[31]++;
    EXPECT_FALSE(both(c, x, y, unhex(R256), s_plus, h256));
    auto y_plus = y;
    // For a given x only y and p - y are on the curve, so y + 1 with the same x is not a point of
    // it.
    y_plus[31]++;
    EXPECT_FALSE(both(c, x, y_plus, unhex(R256), unhex(S256), h256));
    // x = p is zero modulo p but lies outside the field's range 0 to p - 1. The pair (0, 0) on the
    // next line is in range but off the curve, whose constant term is not zero.
    EXPECT_FALSE(both(c, p, y, unhex(R256), unhex(S256), h256));
    EXPECT_FALSE(both(c, zero, zero, unhex(R256), unhex(S256), h256));
    // unusable curve records
    EcCurve bad = c;
    // A width of 33 does not match the 32-byte prime that is still in the record.
    bad.bytes = 33;
    EXPECT_FALSE(ecdsa::ecdsa_verify_fast(bad, x.data(), y.data(), unhex(R256).data(), unhex(S256).data(), h256.data(), 32));
    // Starting again from c leaves the length of p as the only thing wrong. Thirteen words is one
    // more than a 384-bit prime takes (384 / 32 = 12).
    bad = c;
    ASSERT_TRUE(big::big_set_len(bad.p, 13));
    EXPECT_FALSE(ecdsa::ecdsa_verify_fast(bad, x.data(), y.data(), unhex(R256).data(), unhex(S256).data(), h256.data(), 32));
}

TEST(Ecdsa, PointsAndCurveConstants) {
    for (int k = 0; k < 2; k++) {
        EcCurve c;
        k ? ecdsa::curve_p384(c) : ecdsa::curve_p256(c);
        auto gx = bytes_of(c.gx, c.bytes), gy = bytes_of(c.gy, c.bytes), zero = std::vector<uint8_t>(c.bytes, 0);
        EXPECT_TRUE(ecdsa::point_valid(c, gx.data(), gy.data()));
        EXPECT_FALSE(ecdsa::point_valid(c, zero.data(), zero.data()));
        // nm2 is n - 2
        BigNum two, t;
        big::big_set_u32(two, 2);
        // Adding 2 back needs no subtraction to be trusted. n - 2 matters because, n being prime,
        // raising to that power gives the inverse modulo n.
        big::big_add(t, c.nm2, two, c.n.len);
        EXPECT_EQ(big::big_cmp(t, c.n), 0);
        // P + P is the doubling, P + (-P) is infinity, 0 * P is infinity
        FxCtx P;
        // P here is the context for arithmetic modulo p, not the point named in the comment above.
        ecdsa::fx_new(P);
        ASSERT_TRUE(ecdsa::fx_init(P, c.p));
        uint64_t n = P.n;
        FxPoint G{}, D1{}, D2{}, NegG{}, Inf{};
        ecdsa::big_limbs_to(G.x, c.gx, n);
        ecdsa::big_limbs_to(G.y, c.gy, n);
        // Source and destination are the same object, so the conversion must work in place. With z
        // set to the Montgomery form of 1 below, x and y are the affine coordinates themselves.
        ecdsa::fx_to(P, G.x, G.x);
        ecdsa::fx_to(P, G.y, G.y);
        G.z = P.one;
        ecdsa::xpt_double(P, D1, G);
        ecdsa::xpt_add(P, D2, G, G);
        // The raw words can be compared only because xpt_add has to treat equal inputs as a
        // doubling. The general addition formula works with the difference of the two x values,
        // which is 0 here, and would end with z = 0.
        EXPECT_EQ(ecdsa::fx_cmp(D1.x, D2.x, n), 0);
        EXPECT_EQ(ecdsa::fx_cmp(D1.z, D2.z, n), 0);
        NegG = G;
        Fx zero_fx{};
        // 0 - y must wrap to p - y, which makes NegG the mirror image of G: same x, opposite y.
        ecdsa::fx_sub(P, NegG.y, zero_fx, G.y);
        ecdsa::xpt_add(P, Inf, G, NegG);
        EXPECT_TRUE(ecdsa::xpt_is_inf(Inf, n));
        // This holds whether x is stored as plain 1 or as the Montgomery form of 1: 2^256 mod p
        // for P-256 and 2^384 mod p for P-384 both have 1 as their lowest word.
        EXPECT_EQ(Inf.x.l[0], 1u);
        MontCtx mc;
        big::mont_new(mc);
        ASSERT_TRUE(big::mont_init(mc, c.p));
        EcPoint g, out;
        big::mont_to(mc, g.x, c.gx);
        big::mont_to(mc, g.y, c.gy);
        big::big_copy(g.z, mc.one);
        BigNum k0;
        big::big_new(k0);
        ecdsa::pt_mul(mc, c.p, out, k0, g);
        EXPECT_TRUE(ecdsa::pt_is_inf(out));
        // In the BigNum code the point at infinity has plain 1 in x and y, not mc.one, so these
        // checks look at the whole number.
        EXPECT_TRUE(big::big_equal_u32(out.x, 1));
        EXPECT_TRUE(big::big_equal_u32(out.y, 1));
    }
}

}  // namespace

namespace {

TEST(Ecdsa, FieldProductsAgreeWithTheGeneralMontgomeryProduct) {
    // The curve sizes have their own products (squares apart, the P-256 prime's words folded);
    // each must equal the general one, for p and n of both curves.
    TestRng rng{31};
    for (int curve = 0; curve < 2; curve++) {
        EcCurve c;
        curve ? ecdsa::curve_p384(c) : ecdsa::curve_p256(c);
        // p and n need separate runs: a reduction that folds the words of one particular prime
        // says nothing about the other modulus.
        for (const BigNum* m : {&c.p, &c.n}) {
            FxCtx ctx;
            ecdsa::fx_new(ctx);
            ASSERT_TRUE(ecdsa::fx_init(ctx, *m));
            uint64_t n = ctx.n;
            // the set-up doubles on words for these sizes: R and R^2 as the general set-up finds them
            MontCtx mc;
            big::mont_new(mc);
            ASSERT_TRUE(big::mont_init(mc, *m));
            Fx one{}, rr{};
            ecdsa::big_limbs_to(one, mc.one, n);
            ecdsa::big_limbs_to(rr, mc.rr, n);
            EXPECT_EQ(ecdsa::fx_cmp(ctx.one, one, n), 0);
            EXPECT_EQ(ecdsa::fx_cmp(ctx.rr, rr, n), 0);
            for (int t = 0; t < 200; t++) {
                Fx a{}, b{}, r1{}, r2{};
                for (uint64_t i = 0; i < n; i++) {
                    a.l[i] = uint32_t(rng.byte()) << 24 | uint32_t(rng.byte()) << 16 | uint32_t(rng.byte()) << 8 | rng.byte();
                    b.l[i] = uint32_t(rng.byte()) << 24 | uint32_t(rng.byte()) << 16 | uint32_t(rng.byte()) << 8 | rng.byte();
                }
                // The four moduli all have their top bit set, so clearing that bit puts a and b
                // under 2^255 or 2^383, and thus in range, without a comparison.
                a.l[n - 1] &= 0x7fffffff;  // below the modulus
                b.l[n - 1] &= 0x7fffffff;
                ecdsa::fx_mul(ctx, r1, a, b);
                // The reference product works on 32-bit words, so it is given just the low half of
                // n0inv.
                big::mont_core(r2.l, a.l, b.l, ctx.m.l, n, uint32_t(ctx.n0inv));
                ASSERT_EQ(ecdsa::fx_cmp(r1, r2, n), 0) << curve << " product " << t;
                ecdsa::fx_mul(ctx, r1, a, a);
                big::mont_core(r2.l, a.l, a.l, ctx.m.l, n, uint32_t(ctx.n0inv));
                ASSERT_EQ(ecdsa::fx_cmp(r1, r2, n), 0) << curve << " square " << t;
                ecdsa::fx_add(ctx, r1, a, b);
                // Both operands are below half of 2^(32n), so the sum cannot carry out of the top
                // word, and taking b away has to give back exactly a.
                ecdsa::fx_sub(ctx, r2, r1, b);
                ASSERT_EQ(ecdsa::fx_cmp(r2, a, n), 0) << curve << " sum and difference " << t;
            }
        }
    }
}

}  // namespace

namespace {

// Tells whether two points are equal when their z differ. A point stands for (x / z^2, y / z^3),
// so each side is multiplied by the other's power of z instead of dividing. For example (2, 3, 1)
// and (8, 24, 2) are the same point: 2 * 4 = 8 * 1 and 3 * 8 = 24 * 1.
bool same_point(const FxCtx& P, const FxPoint& a, const FxPoint& b) {
    uint64_t n = P.n;
    // Infinity has no x / z^2 to compare, so it equals only another infinity and is settled first.
    if (ecdsa::xpt_is_inf(a, n) || ecdsa::xpt_is_inf(b, n)) return ecdsa::xpt_is_inf(a, n) == ecdsa::xpt_is_inf(b, n);
    Fx za2{}, zb2{}, za3{}, zb3{}, l{}, r{};
    ecdsa::fx_mul(P, za2, a.z, a.z);
    ecdsa::fx_mul(P, zb2, b.z, b.z);
    ecdsa::fx_mul(P, za3, za2, a.z);
    ecdsa::fx_mul(P, zb3, zb2, b.z);
    ecdsa::fx_mul(P, l, a.x, zb2);
    ecdsa::fx_mul(P, r, b.x, za2);
    if (ecdsa::fx_cmp(l, r, n) != 0) return false;
    // Equal x is not enough, because a point and its negative share it.
    ecdsa::fx_mul(P, l, a.y, zb3);
    ecdsa::fx_mul(P, r, b.y, za3);
    return ecdsa::fx_cmp(l, r, n) == 0;
}

TEST(Ecdsa, BaseTableMultiplicationAgreesWithBitByBit) {
    // Scalars at the tables' edges (digits 15 and 63 are the largest entries), runs of ones that
    // carry through the whole width, and pairs that sum to the order (the result at infinity).
    for (int curve = 0; curve < 2; curve++) {
        EcCurve c;
        curve ? ecdsa::curve_p384(c) : ecdsa::curve_p256(c);
        FxCtx P;
        ecdsa::fx_new(P);
        ASSERT_TRUE(ecdsa::fx_init(P, c.p));
        uint64_t n = P.n;
        FxPoint G{};
        ecdsa::big_limbs_to(G.x, c.gx, n);
        ecdsa::big_limbs_to(G.y, c.gy, n);
        ecdsa::fx_to(P, G.x, G.x);
        ecdsa::fx_to(P, G.y, G.y);
        G.z = P.one;
        std::vector<Fx> ks;
        // 17 is 16 + 1 and 65 is 64 + 1, so they set the two lowest digits at once, for digits of
        // 4 and of 6 bits. 0 leaves a point out altogether.
        for (uint32_t v : {0u, 1u, 2u, 15u, 17u, 63u, 64u, 65u, 0xffffffffu}) {
            Fx k{};
            k.l[0] = v;
            ks.push_back(k);
        }
        Fx ones{}, runs{}, nm1{}, nm2{};
        // ones is 2^(32n) - 1, which is above the group order, so both multiplications must also
        // take a scalar that has not been reduced.
        for (uint64_t i = 0; i < n; i++) ones.l[i] = 0xffffffffu, runs.l[i] = 0xfff0000fu;
        ecdsa::big_limbs_to(nm1, c.n, n);
        // The order is odd, so its lowest word is not zero and the subtraction needs no borrow.
        nm1.l[0] -= 1;
        ecdsa::big_limbs_to(nm2, c.nm2, n);
        ks.insert(ks.end(), {ones, runs, nm1, nm2});
        FxPoint Q7{}, unused{};
        Fx seven{}, zero{};
        seven.l[0] = 7;
        // Q7 is 7 * G, made with the bit by bit routine so that it owes nothing to the tables. The
        // zero scalar drops the second point.
        ecdsa::xpt_mul2(P, Q7, seven, G, zero, G);
        for (const FxPoint* q : {&G, &Q7})
            for (size_t i = 0; i < ks.size(); i++)
                for (size_t j = 0; j < ks.size(); j++) {
                    // There are 13 scalars, so G gets all 169 pairs. For Q7 the 13 pairs with i =
                    // j and the 12 with i + j = 13 remain, 25 in all.
                    if (q == &Q7 && i != j && i + j != ks.size()) continue;  // a lighter sweep for the second point
                    FxPoint a{}, b{};
                    // With q = G, entries 1 and 11 (the scalars 1 and n - 1) and entries 2 and 12
                    // (2 and n - 2) add up to the order, which brings same_point to its infinity
                    // case.
                    ASSERT_TRUE(ecdsa::xpt_mul2_g(c, P, a, ks[i], ks[j], *q));
                    ecdsa::xpt_mul2(P, b, ks[i], G, ks[j], *q);
                    ASSERT_TRUE(same_point(P, a, b)) << curve << " scalars " << i << ", " << j;
                }
        // n - 1 and 1 on G: the sum is at infinity
        FxPoint inf{};
        Fx one{};
        one.l[0] = 1;
        // The sweep shows only that the two routes agree; this pins the result itself.
        ASSERT_TRUE(ecdsa::xpt_mul2_g(c, P, inf, nm1, one, G));
        EXPECT_TRUE(ecdsa::xpt_is_inf(inf, n));
        // another base point has no table
        EcCurve other = c;
        // One changed bit makes the record's base point differ from the one the tables belong to.
        // The call has to say so by returning false, as the tables would give multiples of the
        // wrong point.
        other.gx.limb[0] ^= 1;
        EXPECT_FALSE(ecdsa::xpt_mul2_g(other, P, unused, one, one, G));
    }
}

// RFC 5903 8.1 and 8.2: both sides' public values and the shared x coordinate.
TEST(Ecdh, Rfc5903Vectors) {
    // i and r are the two private scalars. The public coordinates are kept apart, without the
    // leading format byte.
    struct V {
        bool p384;
        const char *i, *gix, *giy, *r, *grx, *gry, *z;
    };
    const V cases[] = {
        {false, "C88F01F510D9AC3F70A292DAA2316DE544E9AAB8AFE84049C62A9C57862D1433",
         "DAD0B65394221CF9B051E1FECA5787D098DFE637FC90B9EF945D0C3772581180",
         "5271A0461CDB8252D61F1C456FA3E59AB1F45B33ACCF5F58389E0577B8990BB3",
         "C6EF9C5D78AE012A011164ACB397CE2088685D8F06BF9BE0B283AB46476BEE53",
         "D12DFB5289C8D4F81208B70270398C342296970A0BCCB74C736FC7554494BF63",
         "56FBF3CA366CC23E8157854C13C58D6AAC23F046ADA30F8353E74F33039872AB",
         "D6840F6B42F6EDAFD13116E0E12565202FEF8E9ECE7DCE03812464D04B9442DE"},
        {true,
         "099F3C7034D4A2C699884D73A375A67F7624EF7C6B3C0F160647B67414DCE655E35B538041E649EE3FAEF896783AB194",
         "667842D7D180AC2CDE6F74F37551F55755C7645C20EF73E31634FE72B4C55EE6DE3AC808ACB4BDB4C88732AEE95F41AA",
         "9482ED1FC0EEB9CAFC4984625CCFC23F65032149E0E144ADA024181535A0F38EEB9FCFF3C2C947DAE69B4C634573A81C",
         "41CB0779B4BDB85D47846725FBEC3C9430FAB46CC8DC5060855CC9BDA0AA2942E0308312916B8ED2960E4BD55A7448FC",
         "E558DBEF53EECDE3D3FCCFC1AEA08A89A987475D12FD950D83CFA41732BC509D0D1AC43A0336DEF96FDA41D0774A3571",
         "DCFBEC7AACF3196472169E838430367F66EEBE3C6E70C416DD5F0C68759DD1FFF83FA40142209DFF5EAAD96DB9E6386C",
         "11187331C279962D93D604243FD592CB9D0A926F422E47187521287E7156C5C4D603135569B9E9D09CF5D4A270F59746"},
    };
    for (const V& v : cases) {
        EcCurve c;
        ecdsa::curve_new(c);
        v.p384 ? ecdsa::curve_p384(c) : ecdsa::curve_p256(c);
        const size_t w = c.bytes;
        std::vector<uint8_t> i = unhex(v.i), r = unhex(v.r), z = unhex(v.z);
        // 04 marks an uncompressed point, x then y, so a public value is 1 + 2 * w bytes: 65 for
        // P-256 and 97 for P-384.
        std::vector<uint8_t> gi = unhex(std::string("04") + v.gix + v.giy), gr = unhex(std::string("04") + v.grx + v.gry);
        std::vector<uint8_t> pub(1 + 2 * w), s1(w), s2(w);
        ASSERT_TRUE(ecdsa::ecdh_public(c, i.data(), pub.data()));
        EXPECT_EQ(pub, gi);
        ASSERT_TRUE(ecdsa::ecdh_public(c, r.data(), pub.data()));
        EXPECT_EQ(pub, gr);
        // Each side uses its own scalar with the other's public value. Both reach i * r * G, and
        // its x coordinate, w bytes long, is the shared secret.
        ASSERT_TRUE(ecdsa::ecdh_shared(c, i.data(), gr.data(), gr.size(), s1.data()));
        ASSERT_TRUE(ecdsa::ecdh_shared(c, r.data(), gi.data(), gi.size(), s2.data()));
        EXPECT_EQ(s1, z);
        EXPECT_EQ(s2, z);
    }
}

TEST(Ecdh, RefusesBadPointsAndScalars) {
    EcCurve c;
    ecdsa::curve_new(c);
    ecdsa::curve_p256(c);
    std::vector<uint8_t> k = unhex("C88F01F510D9AC3F70A292DAA2316DE544E9AAB8AFE84049C62A9C57862D1433");
    std::vector<uint8_t> good = unhex(
        "04D12DFB5289C8D4F81208B70270398C342296970A0BCCB74C736FC7554494BF6356FBF3CA366CC23E8157854C13C58D6AAC23F046ADA30F8353E74F33039872AB");
    uint8_t out[32];
    // The unchanged input must pass first, or the refusals below would prove nothing about what
    // was altered.
    ASSERT_TRUE(ecdsa::ecdh_shared(c, k.data(), good.data(), good.size(), out));
    std::vector<uint8_t> off_curve = good;
    // Byte 64 is the last byte of y: one format byte, 32 of x, then y from index 33.
    off_curve[64] ^= 1;
    std::vector<uint8_t> compressed = good;
    // The length stays 65, so the format byte alone has to cause the refusal.
    compressed[0] = 2;
    std::vector<uint8_t> zero(65, 0);
    zero[0] = 4;
    // x = p: a coordinate outside the field.
    std::vector<uint8_t> big_x = good;
    std::vector<uint8_t> p = unhex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    std::copy(p.begin(), p.end(), big_x.begin() + 1);
    // {0} is the one-byte encoding of the point at infinity, and the last entry is a good point
    // cut to 64 bytes. The size printed on failure tells these two from the four 65-byte cases.
    const std::vector<uint8_t> bad[] = {off_curve, compressed, zero, big_x, {0}, std::vector<uint8_t>(good.begin(), good.end() - 1)};
    for (const auto& b : bad) EXPECT_FALSE(ecdsa::ecdh_shared(c, k.data(), b.data(), b.size(), out)) << b.size();
    // Scalars 0 and n are refused; n - 1 gives -G, whose x is G's.
    std::vector<uint8_t> sc0(32, 0), n = unhex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    uint8_t pub[65];
    EXPECT_FALSE(ecdsa::ecdh_public(c, sc0.data(), pub));
    EXPECT_FALSE(ecdsa::ecdh_public(c, n.data(), pub));
    std::vector<uint8_t> nm1 = n;
    // The last byte is 0x51, so taking 1 off needs no borrow.
    nm1[31] -= 1;
    ASSERT_TRUE(ecdsa::ecdh_public(c, nm1.data(), pub));
    // pub + 1 skips the format byte. Only x is compared, since -G has p - y in place of G's y.
    EXPECT_EQ(hex(pub + 1, 32), "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
    std::vector<uint8_t> one(32, 0);
    one[31] = 1;
    ASSERT_TRUE(ecdsa::ecdh_public(c, one.data(), pub));
    EXPECT_EQ(hex(pub + 1, 32), "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
}

}  // namespace
