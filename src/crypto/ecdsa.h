// ECDSA signature verification (FIPS 186-4) and ECDH on P-256 and P-384; it never signs.
#pragma once
#include <cstdint>

#include "crypto/big.h"

struct EcCurve {
    BigNum p;    // field prime
    BigNum n;    // group order
    BigNum nm2;  // n - 2
    BigNum b;
    BigNum gx;
    BigNum gy;
    uint64_t bytes;  // 32 for P-256, 48 for P-384: the width of each coordinate and of r and s
};

namespace ecdsa {

constexpr uint64_t FX_LIMBS = 12;

}  // namespace ecdsa

// A field element of the fast path: 12 limbs, the first n in use, fully reduced.
struct Fx {
    uint32_t l[ecdsa::FX_LIMBS];
};

struct FxCtx {
    Fx m;
    Fx one;  // R mod m
    Fx rr;   // R^2 mod m
    uint64_t n0inv;
    uint64_t n;
};

struct FxPoint {
    Fx x, y, z;  // Jacobian, Montgomery form; z = 0 is infinity, stored as (1, 1, 0)
};

struct EcPoint {
    BigNum x, y, z;
};

namespace ecdsa {

EcCurve& curve_new(EcCurve& c);
void p256_p(BigNum& r);
void p256_n(BigNum& r);
void p256_nm2(BigNum& r);
void p256_b(BigNum& r);
void p256_gx(BigNum& r);
void p256_gy(BigNum& r);
void p384_p(BigNum& r);
void p384_n(BigNum& r);
void p384_nm2(BigNum& r);
void p384_b(BigNum& r);
void p384_gx(BigNum& r);
void p384_gy(BigNum& r);
void curve_p256(EcCurve& c);
void curve_p384(EcCurve& c);
EcCurve& curve_new_p256(EcCurve& out);
inline uint64_t curve_bytes(const EcCurve& c) { return c.bytes; }

// qx, qy, r and s are each exactly curve.bytes big-endian bytes; hash is the message digest.
bool ecdsa_verify_fast(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s,
                       const uint8_t* hash, uint64_t hash_len);
bool ecdsa_verify_curve(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s,
                        const uint8_t* hash, uint64_t hash_len);
bool ecdsa_verify(const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s, const uint8_t* hash,
                  uint64_t hash_len);
bool ecdsa_verify_p384(const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s, const uint8_t* hash,
                       uint64_t hash_len);

// Fixed-limb field.
FxCtx& fx_new(FxCtx& ctx);
[[nodiscard]] bool fx_init(FxCtx& ctx, const BigNum& m);
void fx_mul(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b);
void fx_add(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b);
void fx_sub(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b);
void fx_pow(const FxCtx& ctx, Fx& r, const Fx& base, const Fx& e);
void fx_to(const FxCtx& ctx, Fx& r, const Fx& a);
void fx_from(const FxCtx& ctx, Fx& r, const Fx& a);
void fx_from_be(Fx& r, const uint8_t* bytes, uint64_t len, uint64_t n);
void big_limbs_to(Fx& r, const BigNum& a, uint64_t n);
int32_t fx_cmp(const Fx& a, const Fx& b, uint64_t n);
uint64_t fx_add_raw(Fx& a, const Fx& b, uint64_t n);
uint64_t fx_sub_raw(Fx& a, const Fx& b, uint64_t n);
bool fx_is_zero(const Fx& a, uint64_t n);
void fx_set_small(Fx& a, uint64_t n, uint32_t v);
void fx_copy(Fx& dst, const Fx& src, uint64_t n);
inline uint64_t fx_bit(const Fx& a, uint64_t i) { return a.l[i / 32] >> (i % 32) & 1; }
inline uint32_t fl(const Fx& a, uint64_t i) { return a.l[i]; }
inline void fs(Fx& a, uint64_t i, uint32_t v) { a.l[i] = v; }
uint64_t fx_inv32(uint32_t x);

FxPoint& xpt_new(FxPoint& p);
void xpt_set_inf(FxPoint& p, uint64_t n);
bool xpt_is_inf(const FxPoint& p, uint64_t n);
void xpt_copy(FxPoint& dst, const FxPoint& src, uint64_t n);
void xpt_double(const FxCtx& ctx, FxPoint& r, const FxPoint& p);
void xpt_add(const FxCtx& ctx, FxPoint& r, const FxPoint& p, const FxPoint& q);
void xpt_mul2(const FxCtx& ctx, FxPoint& r, const Fx& k1, const FxPoint& p1, const Fx& k2, const FxPoint& p2);
// R = k1·G + k2·Q with G's table made once per process, for P-256 and P-384 (ctx the context of the
// curve's prime); false, R untouched, for any other curve.
bool xpt_mul2_g(const EcCurve& c, const FxCtx& ctx, FxPoint& r, const Fx& k1, const Fx& k2, const FxPoint& q);

// ECDH on P-256 and P-384 (SEC 1 3.3.1). priv is curve.bytes big-endian bytes in [1, n-1]; points
// are uncompressed, 0x04 || X || Y (1 + 2·bytes). ecdh_public writes priv·G; ecdh_shared checks the
// peer's point (its form, its coordinates below p, on the curve) and writes the x coordinate of
// priv·peer (curve.bytes). Both return false for a scalar out of range or a refused point.
[[nodiscard]] bool ecdh_public(const EcCurve& c, const uint8_t* priv, uint8_t* pub);
[[nodiscard]] bool ecdh_shared(const EcCurve& c, const uint8_t* priv, const uint8_t* peer, uint64_t peer_len,
                               uint8_t* out);

// The verification over the general big-number records.
bool ecdsa_verify_curve_big(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r,
                            const uint8_t* s, const uint8_t* hash, uint64_t hash_len);
bool point_valid(const EcCurve& c, const uint8_t* qx, const uint8_t* qy);
EcPoint& pt_new(EcPoint& p);
bool pt_is_inf(const EcPoint& p);
void pt_copy(EcPoint& dst, const EcPoint& src);
void pt_set_inf(EcPoint& p, uint64_t n);
void pt_double(const MontCtx& ctx, const BigNum& p, EcPoint& r, const EcPoint& a);
void pt_add(const MontCtx& ctx, const BigNum& p, EcPoint& r, const EcPoint& a, const EcPoint& b);
void pt_mul(const MontCtx& ctx, const BigNum& p, EcPoint& r, const BigNum& k, const EcPoint& a);

}  // namespace ecdsa
