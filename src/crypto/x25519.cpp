/*
 * Multiplies a Curve25519 u-coordinate by a scalar with the Montgomery ladder, in two independent
 * implementations. x25519_mont works on general big numbers in Montgomery form, while x25519 uses
 * five 51-bit limbs specialised to the prime 2^255 - 19. Both clamp a private copy of the scalar,
 * walk its bits from 254 down while keeping two projective points, and divide x by z at the end
 * through a Fermat inverse. Both report an all-zero result as false.
 */
#include "crypto/x25519.h"

namespace x25519 {

// Builds 2^255 - 19 from 32-bit limbs, least significant first: the lowest limb is 2^32 - 19, and
// the highest lacks its top bit because bit 255 is clear.
void field_p(BigNum& r) {
    big::big_zero(r);
    for (int i = 0; i < 8; i++) r.limb[i] = 0xFFFFFFFF;
    r.limb[0] = 0xFFFFFFED;
    r.limb[7] = 0x7FFFFFFF;
    r.len = 8;
}

void field_p_minus_2(BigNum& r) {
    field_p(r);
    // No borrow can arise: 0xFFFFFFED - 2 is 0xFFFFFFEB.
    r.limb[0] -= 2;
}

void from_le(BigNum& r, const uint8_t* b) {
    big::big_zero(r);
    for (int i = 0; i < 8; i++)
        r.limb[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                    uint32_t(b[4 * i + 3]) << 24;
    r.len = 8;
}

void to_le(const BigNum& a, uint8_t* out) {
    for (int i = 0; i < 32; i++) {
        // Limbs at or beyond len count as zero, so a short number still fills all 32 bytes.
        uint32_t l = uint64_t(i / 4) < a.len ? a.limb[i / 4] : 0;
        out[i] = uint8_t(l >> (8 * (i % 4)));
    }
}

void cswap(uint32_t swap, BigNum& a, BigNum& b) {
    // swap must be 0 or 1: 1 turns into an all-ones mask and 0 into an empty one. The limbs are
    // exchanged but len is not, so both operands need the same len.
    uint32_t mask = 0u - swap;
    for (int i = 0; i < 8; i++) {
        uint32_t t = mask & (a.limb[i] ^ b.limb[i]);
        a.limb[i] ^= t;
        b.limb[i] ^= t;
    }
}

bool x25519_mont(const uint8_t* scalar, const uint8_t* u, uint8_t* out) {
    uint8_t k[32], v[32];
    for (int i = 0; i < 32; i++) {
        k[i] = scalar[i];
        v[i] = u[i];
    }
    // Clamping: clearing the low three bits makes the scalar a multiple of 8, and fixing bit 254
    // at 1 with bit 255 at 0 gives every scalar the same ladder length.
    k[0] &= 0xF8;
    k[31] &= 0x7F;
    k[31] |= 0x40;
    v[31] &= 0x7F;
    BigNum p;
    field_p(p);
    MontCtx ctx;
    big::mont_new(ctx);
    if (!big::mont_init(ctx, p)) return false;
    BigNum raw, x, x1, a24;
    from_le(raw, v);
    // After masking, u can still lie between p and 2^255 - 1, so it is reduced first; p + 1, for
    // example, is treated as 1.
    if (!big::big_mod(x, raw, p)) return false;
    big::mont_mul(ctx, x1, x, ctx.rr);
    big::big_set_u32(raw, 121665);
    big::mont_mul(ctx, a24, raw, ctx.rr);
    BigNum x2, z2, x3, z3;
    big::big_copy(x2, ctx.one);
    big::big_zero(z2);
    // Gives zero the full eight limbs, because cswap exchanges limbs without their len.
    z2.len = 8;
    big::big_copy(x3, x1);
    big::big_copy(z3, ctx.one);
    uint32_t swap = 0;
    BigNum A, AA, B, BB, E, C, D, DA, CB, t;
    for (int i = 254; i >= 0; i--) {
        uint32_t kt = (k[i / 8] >> (i % 8)) & 1;
        // Swaps when the current bit differs from the previous one, which merges the undo of one
        // step with the swap of the next. Bits 1, 1, 0 after a start of 0 give swaps 1, 0, 1.
        swap ^= kt;
        cswap(swap, x2, x3);
        cswap(swap, z2, z3);
        swap = kt;
        big::big_add_mod(A, x2, z2, p);
        big::mont_mul(ctx, AA, A, A);
        big::sub_mod_small(B, x2, z2, p, 8);
        big::mont_mul(ctx, BB, B, B);
        big::sub_mod_small(E, AA, BB, p, 8);
        big::big_add_mod(C, x3, z3, p);
        big::sub_mod_small(D, x3, z3, p, 8);
        big::mont_mul(ctx, DA, D, A);
        big::mont_mul(ctx, CB, C, B);
        big::big_add_mod(t, DA, CB, p);
        big::mont_mul(ctx, x3, t, t);
        big::sub_mod_small(t, DA, CB, p, 8);
        big::mont_mul(ctx, t, t, t);
        big::mont_mul(ctx, z3, x1, t);
        big::mont_mul(ctx, x2, AA, BB);
        big::mont_mul(ctx, t, a24, E);
        big::big_add_mod(t, AA, t, p);
        big::mont_mul(ctx, z2, E, t);
    }
    cswap(swap, x2, x3);
    cswap(swap, z2, z3);
    BigNum pm2, zi, r;
    field_p_minus_2(pm2);
    // By Fermat, z^(p-2) is the inverse of z. For z = 0 the power is 0, so the point at infinity
    // comes out as a zero result.
    big::mont_pow(ctx, zi, z2, pm2);
    big::mont_mul(ctx, t, x2, zi);
    big::mont_from(ctx, r, t);
    to_le(r, out);
    return !big::big_is_zero(r);
}

// ---- the ladder on five 51-bit limbs ----
// The same ladder as above on a representation made for this one prime: products of 51-bit
// limbs in 128 bits and the fold 2^255 = 19, several times fewer word products than the
// general Montgomery form. Every choice is by mask.

namespace {

using u128 = unsigned __int128;
constexpr uint64_t MASK51 = (uint64_t(1) << 51) - 1;

// Represents the sum of v[i] * 2^(51*i). Limbs may exceed 51 bits between operations and a field
// value has several representations, so compare values after fe_store, not limb by limb.
struct Fe {
    uint64_t v[5];
};

inline uint64_t load64(const uint8_t* p) {
    uint64_t r = 0;
    for (int i = 7; i >= 0; i--) r = r << 8 | p[i];
    return r;
}

inline Fe fe_load(const uint8_t* s) {
    // Limbs start at bits 0, 51, 102, 153 and 204. Each load begins at or below its limb's first
    // bit and shifts the rest away: byte 6 is bit 48, hence the shift by 3. The last load starts
    // at byte 24 to end within the 32 bytes, and its mask drops bit 255.
    return Fe{{load64(s) & MASK51, (load64(s + 6) >> 3) & MASK51, (load64(s + 12) >> 6) & MASK51,
               (load64(s + 19) >> 1) & MASK51, (load64(s + 24) >> 12) & MASK51}};
}

inline Fe fe_add(const Fe& a, const Fe& b) {
    // Carries are left in place; the spare bits of each limb absorb them until a multiplication
    // reduces the result.
    return Fe{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3], a.v[4] + b.v[4]}};
}

// a - b + 4p, so no limb goes below zero for operands below 2^53.
inline Fe fe_sub(const Fe& a, const Fe& b) {
    return Fe{{a.v[0] + 0x1FFFFFFFFFFFB4 - b.v[0], a.v[1] + 0x1FFFFFFFFFFFFC - b.v[1], a.v[2] + 0x1FFFFFFFFFFFFC - b.v[2],
               a.v[3] + 0x1FFFFFFFFFFFFC - b.v[3], a.v[4] + 0x1FFFFFFFFFFFFC - b.v[4]}};
}

// Brings five wide column sums back to limb size by passing the bits above 51 upwards. Each
// shifted column must fit 64 bits, since the carry is narrowed. On return limb 1 may slightly
// exceed 51 bits; the other limbs are below 2^51.
inline Fe fe_carry(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
    Fe h;
    r1 += uint64_t(r0 >> 51);
    h.v[0] = uint64_t(r0) & MASK51;
    r2 += uint64_t(r1 >> 51);
    h.v[1] = uint64_t(r1) & MASK51;
    r3 += uint64_t(r2 >> 51);
    h.v[2] = uint64_t(r2) & MASK51;
    r4 += uint64_t(r3 >> 51);
    h.v[3] = uint64_t(r3) & MASK51;
    uint64_t c = uint64_t(r4 >> 51);
    h.v[4] = uint64_t(r4) & MASK51;
    // The carry out of the top limb has weight 2^255, which equals 19 modulo p, so it re-enters at
    // limb 0.
    h.v[0] += c * 19;
    h.v[1] += h.v[0] >> 51;
    h.v[0] &= MASK51;
    return h;
}

inline Fe fe_mul(const Fe& a, const Fe& b) {
    uint64_t a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    uint64_t b0 = b.v[0], b1 = b.v[1], b2 = b.v[2], b3 = b.v[3], b4 = b.v[4];
    // Products whose limb indices add up to 5 or more pass 2^255 and wrap with a factor of 19: a1
    // * b4 has weight 2^255 and lands in r0 as 19 * a1 * b4.
    uint64_t b1_19 = b1 * 19, b2_19 = b2 * 19, b3_19 = b3 * 19, b4_19 = b4 * 19;
    u128 r0 = u128(a0) * b0 + u128(a1) * b4_19 + u128(a2) * b3_19 + u128(a3) * b2_19 + u128(a4) * b1_19;
    u128 r1 = u128(a0) * b1 + u128(a1) * b0 + u128(a2) * b4_19 + u128(a3) * b3_19 + u128(a4) * b2_19;
    u128 r2 = u128(a0) * b2 + u128(a1) * b1 + u128(a2) * b0 + u128(a3) * b4_19 + u128(a4) * b3_19;
    u128 r3 = u128(a0) * b3 + u128(a1) * b2 + u128(a2) * b1 + u128(a3) * b0 + u128(a4) * b4_19;
    u128 r4 = u128(a0) * b4 + u128(a1) * b3 + u128(a2) * b2 + u128(a3) * b1 + u128(a4) * b0;
    return fe_carry(r0, r1, r2, r3, r4);
}

inline Fe fe_sq(const Fe& a) { return fe_mul(a, a); }

inline Fe fe_mul_small(const Fe& a, uint64_t k) {
    return fe_carry(u128(a.v[0]) * k, u128(a.v[1]) * k, u128(a.v[2]) * k, u128(a.v[3]) * k, u128(a.v[4]) * k);
}

inline void fe_cswap(uint64_t swap, Fe& a, Fe& b) {
    uint64_t mask = 0 - swap;
    for (int i = 0; i < 5; i++) {
        uint64_t t = mask & (a.v[i] ^ b.v[i]);
        a.v[i] ^= t;
        b.v[i] ^= t;
    }
}

inline Fe fe_sqn(Fe a, int n) {
    for (int i = 0; i < n; i++) a = fe_sq(a);
    return a;
}

// z^(p-2) = z^(2^255 - 21)
Fe fe_invert(const Fe& z) {
    Fe z2 = fe_sq(z);
    Fe z9 = fe_mul(fe_sqn(z2, 2), z);
    Fe z11 = fe_mul(z9, z2);
    // The exponent here is 2 * 11 + 9 = 31 = 2^5 - 1. In these names z_n_0 holds z^(2^n - 1), and
    // squaring n times before multiplying joins two such runs of ones.
    Fe z_5_0 = fe_mul(fe_sq(z11), z9);
    Fe z_10_0 = fe_mul(fe_sqn(z_5_0, 5), z_5_0);
    Fe z_20_0 = fe_mul(fe_sqn(z_10_0, 10), z_10_0);
    Fe z_40_0 = fe_mul(fe_sqn(z_20_0, 20), z_20_0);
    Fe z_50_0 = fe_mul(fe_sqn(z_40_0, 10), z_10_0);
    Fe z_100_0 = fe_mul(fe_sqn(z_50_0, 50), z_50_0);
    Fe z_200_0 = fe_mul(fe_sqn(z_100_0, 100), z_100_0);
    Fe z_250_0 = fe_mul(fe_sqn(z_200_0, 50), z_50_0);
    // Five squarings turn 2^250 - 1 into 2^255 - 32, and multiplying by z^11 gives 2^255 - 21.
    return fe_mul(fe_sqn(z_250_0, 5), z11);
}

void fe_store(uint8_t* out, Fe h) {
    // One pass can leave limb 1 above 51 bits; the second carries that excess onward before the
    // comparison with p.
    h = fe_carry(h.v[0], h.v[1], h.v[2], h.v[3], h.v[4]);
    h = fe_carry(h.v[0], h.v[1], h.v[2], h.v[3], h.v[4]);
    // h < 2^255 + small; subtract p when h >= p
    uint64_t q = (h.v[0] + 19) >> 51;
    q = (h.v[1] + q) >> 51;
    q = (h.v[2] + q) >> 51;
    q = (h.v[3] + q) >> 51;
    q = (h.v[4] + q) >> 51;
    // q is 1 exactly when h + 19 reaches 2^255, meaning h >= p. Adding 19 and dropping bit 255
    // then subtracts p: for h = p the sum is 2^255 and 0 remains.
    h.v[0] += 19 * q;
    h.v[1] += h.v[0] >> 51;
    h.v[0] &= MASK51;
    h.v[2] += h.v[1] >> 51;
    h.v[1] &= MASK51;
    h.v[3] += h.v[2] >> 51;
    h.v[2] &= MASK51;
    h.v[4] += h.v[3] >> 51;
    h.v[3] &= MASK51;
    h.v[4] &= MASK51;
    // Repacks 5 x 51 bits into 4 x 64: the first word takes limb 0 and the low 13 bits of limb 1,
    // the second the other 38 bits and the low 26 of limb 2, and so on.
    uint64_t o[4] = {h.v[0] | h.v[1] << 51, h.v[1] >> 13 | h.v[2] << 38, h.v[2] >> 26 | h.v[3] << 25,
                     h.v[3] >> 39 | h.v[4] << 12};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 8; j++) out[8 * i + j] = uint8_t(o[i] >> (8 * j));
}

}  // namespace

bool x25519(const uint8_t* scalar, const uint8_t* u, uint8_t* out) {
    // Clamping and masking act on copies, so the caller's buffers keep their original bytes.
    uint8_t k[32], v[32];
    for (int i = 0; i < 32; i++) {
        k[i] = scalar[i];
        v[i] = u[i];
    }
    k[0] &= 0xF8;
    k[31] &= 0x7F;
    k[31] |= 0x40;
    v[31] &= 0x7F;
    Fe x1 = fe_load(v);
    Fe x2{{1, 0, 0, 0, 0}}, z2{{0, 0, 0, 0, 0}}, x3 = x1, z3{{1, 0, 0, 0, 0}};
    uint64_t swap = 0;
    for (int t = 254; t >= 0; t--) {
        uint64_t kt = (k[t / 8] >> (t % 8)) & 1;
        swap ^= kt;
        fe_cswap(swap, x2, x3);
        fe_cswap(swap, z2, z3);
        swap = kt;
        Fe A = fe_add(x2, z2);
        Fe AA = fe_sq(A);
        Fe B = fe_sub(x2, z2);
        Fe BB = fe_sq(B);
        Fe E = fe_sub(AA, BB);
        Fe C = fe_add(x3, z3);
        Fe D = fe_sub(x3, z3);
        Fe DA = fe_mul(D, A);
        Fe CB = fe_mul(C, B);
        x3 = fe_sq(fe_add(DA, CB));
        // The two ladder points differ by the input point at every step, which is why x1 enters
        // this formula.
        z3 = fe_mul(x1, fe_sq(fe_sub(DA, CB)));
        x2 = fe_mul(AA, BB);
        // 121665 is (486662 - 2) / 4, from the curve coefficient 486662.
        z2 = fe_mul(E, fe_add(AA, fe_mul_small(E, 121665)));
    }
    // Applies the swap left pending by the last bit. Clamping cleared bit 0, so swap is 0 at this
    // point.
    fe_cswap(swap, x2, x3);
    fe_cswap(swap, z2, z3);
    uint8_t r[32];
    fe_store(r, fe_mul(x2, fe_invert(z2)));
    uint8_t any = 0;
    for (int i = 0; i < 32; i++) {
        out[i] = r[i];
        // Collects the bits of all 32 bytes without an early exit, so the zero test takes the same
        // steps for any result.
        any |= r[i];
    }
    return any != 0;
}

bool x25519_base(const uint8_t* scalar, uint8_t* out) {
    // 9 is the u-coordinate of Curve25519's base point, in little-endian form.
    uint8_t nine[32] = {9};
    return x25519(scalar, nine, out);
}

bool x25519_keypair(const uint8_t* scalar, uint8_t* out) { return x25519_base(scalar, out); }

}  // namespace x25519
