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
    uint64_t carry = 0;
    for (uint64_t i = 0; i < a.length; i++) {
        uint64_t p = uint64_t(a.limbs[i]) * m + carry;
        a.limbs[i] = uint32_t(p);
        carry = p >> 32;
    }
    for (uint64_t i = a.length; carry != 0; i++) {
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
    uint64_t len = a.length;
    if (q >= a.capacity) {  // every limb would land beyond the capacity
        a.length = 0;
        return;
    }
    if (r != 0) {
        uint32_t top = a.limbs[len - 1] >> (32 - r);
        if (top != 0) bn_setlimb(a, len + q, top);
    }
    for (uint64_t i = len; i-- > 0;) {
        uint32_t v = a.limbs[i];
        if (r != 0) v = (v << r) | (i > 0 ? a.limbs[i - 1] >> (32 - r) : 0);
        bn_setlimb(a, i + q, v);
    }
    for (uint64_t i = 0; i < q; i++) a.limbs[i] = 0;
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

void bn_pow10(BigNum& a, uint64_t n) {
    bn_set_u64(a, 1);
    bn_mul_pow10(a, n);
}

// The top 64 bits of a starting at bit position `from` (bits at or above from + 64 are cut).
static uint64_t bits_from(const BigNum& a, uint64_t from) {
    uint64_t q = from / 32;
    uint32_t r = uint32_t(from % 32);
    uint64_t w0 = bn_limb(a, q), w1 = bn_limb(a, q + 1), w2 = bn_limb(a, q + 2);
    uint64_t lo = w0 | (w1 << 32);
    return r == 0 ? lo : (lo >> r) | (w2 << (64 - r));
}

// a -= b * q; requires b * q not above a. t receives b * q.
static void sub_mul(BigNum& a, const BigNum& b, uint64_t q, BigNum& t) {
    t.length = 0;
    uint64_t carry = 0;
    uint32_t qlo = uint32_t(q), qhi = uint32_t(q >> 32);
    // t = b * q: limb i gathers the low halves of b[i] * qlo and b[i-1] * qhi plus the carry.
    uint64_t n = b.length + 2;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t p0 = uint64_t(bn_limb(b, i)) * qlo;
        uint64_t p1 = i > 0 ? uint64_t(bn_limb(b, i - 1)) * qhi : 0;
        uint64_t s = (p0 & 0xFFFFFFFFu) + (p1 & 0xFFFFFFFFu) + carry;
        carry = (s >> 32) + (p0 >> 32) + (p1 >> 32);
        bn_setlimb(t, i, uint32_t(s));
    }
    bn_norm(t);
    bn_sub(a, t);
}

// Long division with a quotient of at most 64 bits. Instead of one trial subtraction per
// quotient bit, each round estimates a large part of the quotient from the divisor's top 32
// bits (rounded up, so the estimate never overshoots) and subtracts that multiple at once; the
// quotient and remainder are the same exact values.
uint64_t bn_div_q(BigNum& a, const BigNum& b, BigNum& t) {
    if (bn_cmp(a, b) < 0) return 0;
    uint64_t la = bn_bitlen(a), lb = bn_bitlen(b);
    if (la - lb > 63) return 0;
    uint64_t quot = 0;
    uint64_t sb = lb > 32 ? lb - 32 : 0;
    uint64_t btop = bits_from(b, sb);  // b lies in [btop, btop + 1) * 2^sb
    bool exact = sb == 0;
    for (int round = 0; round < 8 && bn_cmp(a, b) >= 0; round++) {
        la = bn_bitlen(a);
        uint64_t extra = la - sb > 64 ? la - sb - 64 : 0;
        uint64_t atop = bits_from(a, sb + extra);
        uint64_t est = atop / (exact ? btop : btop + 1);
        if (est == 0) est = 1;  // a >= b, so at least one more multiple fits
        est <<= extra;
        sub_mul(a, b, est, t);
        quot += est;
    }
    // The estimates leave at most a few multiples of b.
    for (int i = 0; i < 64 && bn_cmp(a, b) >= 0; i++) {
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
