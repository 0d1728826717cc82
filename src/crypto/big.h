// Fixed-capacity unsigned big numbers of 32-bit limbs and Montgomery arithmetic for odd moduli.
// Nothing allocates: numbers and contexts live in their callers' frames.
#pragma once
#include <cstdint>

namespace big {
constexpr uint64_t LIMBS = 136;  // 4,352 bits
constexpr uint64_t MAX_BYTES = LIMBS * 4;
constexpr uint64_t SMALL = 16;          // moduli of at most this many limbs take the small forms
constexpr uint64_t MONT_MAX = LIMBS - 2;  // the largest Montgomery modulus, in limbs
}  // namespace big

struct BigNum {
    uint64_t len;  // limbs in use; leading zero limbs allowed
    uint32_t limb[big::LIMBS];
};

struct MontCtx {
    BigNum m;
    BigNum rr;   // R^2 mod m
    BigNum one;  // R mod m
    uint64_t n0inv;  // -m^-1 mod 2^32
    uint64_t n;      // limbs of m; R = 2^(32n)
    uint8_t ready;
};

namespace big {

BigNum& big_new(BigNum& r);
void big_zero(BigNum& r);
inline uint64_t big_limbs(const BigNum& a) { return a.len; }
[[nodiscard]] bool big_set_len(BigNum& r, uint64_t n);
void big_set_u32(BigNum& r, uint32_t v);
void big_copy(BigNum& dst, const BigNum& src);

bool big_is_zero(const BigNum& a);
bool big_odd(const BigNum& a);
bool big_equal_u32(const BigNum& a, uint32_t v);
int32_t big_cmp(const BigNum& a, const BigNum& b);
uint64_t big_bitlen(const BigNum& a);
uint64_t big_bit(const BigNum& a, uint64_t i);

[[nodiscard]] bool big_from_be(BigNum& r, const uint8_t* bytes, uint64_t len);
bool big_to_be(const BigNum& a, uint8_t* out, uint64_t len);

uint64_t big_add(BigNum& r, const BigNum& a, const BigNum& b, uint64_t n);
uint64_t big_sub(BigNum& r, const BigNum& a, const BigNum& b, uint64_t n);
uint64_t big_shl1(BigNum& r, uint64_t n);
[[nodiscard]] bool big_mod(BigNum& r, const BigNum& a, const BigNum& m);
void select_into(BigNum& r, const BigNum& a, const BigNum& b, uint64_t mask, uint64_t n);

void big_add_mod(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m);
void big_sub_mod(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m);
void add_mod_small(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m, uint64_t n);
void sub_mod_small(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m, uint64_t n);

MontCtx& mont_new(MontCtx& ctx);
[[nodiscard]] bool mont_init(MontCtx& ctx, const BigNum& m);
inline const BigNum& mont_modulus(const MontCtx& ctx) { return ctx.m; }
inline uint64_t mont_len(const MontCtx& ctx) { return ctx.n; }
inline const BigNum& mont_one(const MontCtx& ctx) { return ctx.one; }
uint64_t inv32(uint32_t x);
void mont_mul(const MontCtx& ctx, BigNum& r, const BigNum& a, const BigNum& b);
void mont_mul_small(const MontCtx& ctx, BigNum& r, const BigNum& a, const BigNum& b, uint64_t n);
void mont_to(const MontCtx& ctx, BigNum& r, const BigNum& a);
void mont_from(const MontCtx& ctx, BigNum& r, const BigNum& a);
void mont_pow(const MontCtx& ctx, BigNum& r, const BigNum& base, const BigNum& e);
// r = base^e mod m with base (below m) and r in plain form: the conversion into Montgomery form
// once, and out of it folded into the last product. Not constant time in e (public exponents).
void mont_pow_plain(const MontCtx& ctx, BigNum& r, const BigNum& base, const BigNum& e);
void mont_init_small(MontCtx& ctx, const BigNum& m, uint64_t n);

// The Montgomery product on bare limb arrays of n limbs (n <= LIMBS - 2): r = a·b·2^(-32n) mod m,
// the final subtraction chosen by mask. r may alias a or b. Shared with the ECDSA fast path.
void mont_core(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* m, uint64_t n, uint32_t n0inv);

}  // namespace big
