#include "crypto/x25519.h"

namespace x25519 {

void field_p(BigNum& r) {
    big::big_zero(r);
    for (int i = 0; i < 8; i++) r.limb[i] = 0xFFFFFFFF;
    r.limb[0] = 0xFFFFFFED;
    r.limb[7] = 0x7FFFFFFF;
    r.len = 8;
}

void field_p_minus_2(BigNum& r) {
    field_p(r);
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
        uint32_t l = uint64_t(i / 4) < a.len ? a.limb[i / 4] : 0;
        out[i] = uint8_t(l >> (8 * (i % 4)));
    }
}

void cswap(uint32_t swap, BigNum& a, BigNum& b) {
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
    if (!big::big_mod(x, raw, p)) return false;
    big::mont_mul(ctx, x1, x, ctx.rr);
    big::big_set_u32(raw, 121665);
    big::mont_mul(ctx, a24, raw, ctx.rr);
    BigNum x2, z2, x3, z3;
    big::big_copy(x2, ctx.one);
    big::big_zero(z2);
    z2.len = 8;
    big::big_copy(x3, x1);
    big::big_copy(z3, ctx.one);
    uint32_t swap = 0;
    BigNum A, AA, B, BB, E, C, D, DA, CB, t;
    for (int i = 254; i >= 0; i--) {
        uint32_t kt = (k[i / 8] >> (i % 8)) & 1;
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
    big::mont_pow(ctx, zi, z2, pm2);
    big::mont_mul(ctx, t, x2, zi);
    big::mont_from(ctx, r, t);
    to_le(r, out);
    return !big::big_is_zero(r);
}

bool x25519(const uint8_t* scalar, const uint8_t* u, uint8_t* out) { return x25519_mont(scalar, u, out); }

bool x25519_base(const uint8_t* scalar, uint8_t* out) {
    uint8_t nine[32] = {9};
    return x25519(scalar, nine, out);
}

bool x25519_keypair(const uint8_t* scalar, uint8_t* out) { return x25519_base(scalar, out); }

}  // namespace x25519
