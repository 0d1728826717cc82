// Small unsigned big numbers over 32-bit limbs in caller scratch, with just the operations that
// exact decimal conversion needs.
#include "foundation/num.h"

namespace num {

void bn_init(BigNum& a, uint32_t* limbs, uint64_t capacity) {
    a.limbs = limbs;
    a.length = 0;
    a.capacity = capacity;
}

void bn_setlimb(BigNum& a, uint64_t i, uint32_t v) {
    if (i >= a.capacity) return;
    if (i >= a.length) {
        for (uint64_t j = a.length; j < i; j++) a.limbs[j] = 0;
        a.length = i + 1;
    }
    a.limbs[i] = v;
}

void bn_norm(BigNum& a) {
    while (a.length > 0 && a.limbs[a.length - 1] == 0) a.length--;
}

void bn_zero(BigNum& a) { a.length = 0; }

bool bn_is_zero(const BigNum& a) { return a.length == 0; }

void bn_set_u64(BigNum& a, uint64_t v) {
    a.length = 0;
    if (v == 0) return;
    bn_setlimb(a, 0, uint32_t(v));
    if (v >> 32) bn_setlimb(a, 1, uint32_t(v >> 32));
}

void bn_copy(BigNum& dst, const BigNum& src) {
    uint64_t n = src.length < dst.capacity ? src.length : dst.capacity;
    for (uint64_t i = 0; i < n; i++) dst.limbs[i] = src.limbs[i];
    dst.length = n;
}

int bn_cmp(const BigNum& a, const BigNum& b) {
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    for (uint64_t i = a.length; i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

void bn_add(BigNum& a, const BigNum& b) {
    uint64_t n = a.length > b.length ? a.length : b.length;
    bool cut = n > a.capacity;
    if (cut) n = a.capacity;
    for (uint64_t i = a.length; i < n; i++) a.limbs[i] = 0;
    uint64_t bl = b.length < n ? b.length : n;
    uint64_t carry = 0;
    uint64_t i = 0;
    for (; i < bl; i++) {
        uint64_t s = uint64_t(a.limbs[i]) + b.limbs[i] + carry;
        a.limbs[i] = uint32_t(s);
        carry = s >> 32;
    }
    for (; i < n && carry != 0; i++) {
        uint64_t s = uint64_t(a.limbs[i]) + carry;
        a.limbs[i] = uint32_t(s);
        carry = s >> 32;
    }
    a.length = n;
    if (carry != 0) {
        if (n >= a.capacity) return;  // cut short: the high part is lost, unnormalised
        a.limbs[n] = uint32_t(carry);
        a.length = n + 1;
    }
    if (cut) return;
    bn_norm(a);
}

void bn_sub(BigNum& a, const BigNum& b) {
    uint64_t bl = b.length < a.length ? b.length : a.length;
    int64_t borrow = 0;
    uint64_t i = 0;
    for (; i < bl; i++) {
        int64_t d = int64_t(a.limbs[i]) - int64_t(b.limbs[i]) - borrow;
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    for (; i < a.length && borrow != 0; i++) {
        int64_t d = int64_t(a.limbs[i]) - borrow;
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    bn_norm(a);
}

void bn_mul_small(BigNum& a, uint32_t m) {
    // Limb pairs in use are one little-endian 64-bit word: one step does the work of two.
    using u128 = unsigned __int128;
    uint64_t carry = 0;
    uint64_t i = 0;
    for (; i + 2 <= a.length; i += 2) {
        uint64_t w;
        __builtin_memcpy(&w, a.limbs + i, 8);
        u128 p = u128(w) * m + carry;
        w = uint64_t(p);
        __builtin_memcpy(a.limbs + i, &w, 8);
        carry = uint64_t(p >> 64);
    }
    for (; i < a.length; i++) {
        uint64_t p = uint64_t(a.limbs[i]) * m + carry;
        a.limbs[i] = uint32_t(p);
        carry = p >> 32;
    }
    for (i = a.length; carry != 0; i++) {
        if (i >= a.capacity) break;
        bn_setlimb(a, i, uint32_t(carry));
        carry >>= 32;
    }
    bn_norm(a);
}

void bn_add_small(BigNum& a, uint32_t v) {
    uint64_t carry = v;
    for (uint64_t i = 0; carry != 0; i++) {
        if (i >= a.capacity) break;
        uint64_t s = uint64_t(bn_limb(a, i)) + carry;
        bn_setlimb(a, i, uint32_t(s));
        carry = s >> 32;
    }
    bn_norm(a);
}

uint64_t bn_bitlen(const BigNum& a) {
    if (a.length == 0) return 0;
    return 32 * (a.length - 1) + (32 - uint64_t(__builtin_clz(a.limbs[a.length - 1])));
}

void bn_shl(BigNum& a, uint64_t count) {
    if (a.length == 0 || count == 0) return;
    uint64_t q = count / 32;
    uint32_t r = uint32_t(count % 32);
    if (q >= a.capacity) {  // every limb would land at or beyond the capacity
        a.length = 0;
        return;
    }
    uint64_t len = a.length;
    uint64_t new_len = len + q + (r != 0 ? 1 : 0);
    // From the top down, so the shift happens in place; limbs at or beyond the capacity drop.
    for (uint64_t i = new_len; i-- > q;) {
        uint64_t j = i - q;
        uint32_t hi = j < len ? a.limbs[j] : 0;
        uint32_t v = hi;
        if (r != 0) v = (hi << r) | (j > 0 ? a.limbs[j - 1] >> (32 - r) : 0);
        if (i < a.capacity) a.limbs[i] = v;
    }
    for (uint64_t i = 0; i < q; i++) a.limbs[i] = 0;
    a.length = new_len < a.capacity ? new_len : a.capacity;
    bn_norm(a);
}

void bn_mul_pow10(BigNum& a, uint64_t n) {
    constexpr uint32_t POW10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (n >= 9) {
        bn_mul_small(a, 1000000000u);
        n -= 9;
    }
    if (n != 0) bn_mul_small(a, POW10[n]);
}

void bn_mul_pow5(BigNum& a, uint64_t n) {
    constexpr uint32_t POW5_13 = 1220703125u;  // the largest power of five below 2^32
    constexpr uint32_t POW5[13] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625, 48828125,
                                   244140625};
    while (n >= 13) {
        bn_mul_small(a, POW5_13);
        n -= 13;
    }
    if (n != 0) bn_mul_small(a, POW5[n]);
}

void bn_pow10(BigNum& a, uint64_t n) {
    bn_set_u64(a, 1);
    bn_mul_pow10(a, n);
}

uint64_t bn_bits_from(const BigNum& a, uint64_t from) {
    uint64_t q = from / 32;
    uint32_t r = uint32_t(from % 32);
    uint64_t lo = uint64_t(bn_limb(a, q)) | (uint64_t(bn_limb(a, q + 1)) << 32);
    return r == 0 ? lo : (lo >> r) | (uint64_t(bn_limb(a, q + 2)) << (64 - r));
}

// a -= b * q in one pass; requires b * q not above a.
static void sub_mul(BigNum& a, const BigNum& b, uint64_t q) {
    using u128 = unsigned __int128;
    u128 carry = 0;
    int64_t borrow = 0;
    uint64_t i = 0;
    for (; i < b.length; i++) {
        u128 p = u128(b.limbs[i]) * q + carry;
        carry = p >> 32;
        int64_t d = int64_t(a.limbs[i]) - int64_t(uint32_t(p)) - borrow;
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    for (; i < a.length && (carry != 0 || borrow != 0); i++) {
        int64_t d = int64_t(a.limbs[i]) - int64_t(uint32_t(carry)) - borrow;
        carry >>= 32;
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    bn_norm(a);
}

// Long division with a quotient of at most 64 bits. Instead of one trial subtraction per
// quotient bit, a round estimates the quotient from the top 63 bits of b (rounded up, so the
// estimate never overshoots) and subtracts that multiple at once; a few trial subtractions
// finish. The quotient and remainder are the same exact values. t is not needed.
uint64_t bn_div_q(BigNum& a, const BigNum& b, BigNum& t) {
    (void)t;
    if (bn_cmp(a, b) < 0) return 0;
    uint64_t la = bn_bitlen(a), lb = bn_bitlen(b);
    if (la - lb > 63) return 0;
    using u128 = unsigned __int128;
    uint64_t sb = lb > 63 ? lb - 63 : 0;
    u128 btop = bn_bits_from(b, sb);  // b lies in [btop, btop + 1) * 2^sb
    if (sb != 0) btop += 1;
    // a >> sb has at most 127 bits here.
    u128 atop = (u128(bn_bits_from(a, sb + 64)) << 64) | bn_bits_from(a, sb);
    uint64_t quot = uint64_t(atop / btop);
    if (quot != 0) sub_mul(a, b, quot);
    constexpr int FINISH_STEPS = 16;  // the estimate is short by at most a handful
    for (int i = 0; i < FINISH_STEPS && bn_cmp(a, b) >= 0; i++) {
        bn_sub(a, b);
        quot++;
    }
    return quot;
}

uint32_t bn_div_digit(BigNum& a, const BigNum& b) {
    uint32_t n = 0;
    while (n < 11 && bn_cmp(a, b) >= 0) {
        bn_sub(a, b);
        n++;
    }
    return n;
}

}  // namespace num
