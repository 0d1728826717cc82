// BigInt values: signed arithmetic, comparison, two's complement bitwise operations, shifts,
// asIntN/asUintN, conversions to and from doubles, and the interpreter's operations table.
#include "foundation/mem.h"
#include "js/objects/bigint.h"
#include "js/objects/bigint_intern.h"
#include "js/interp/interp.h"

namespace bigint {

namespace {

constexpr char MSG_TOO_BIG[] = "Maximum BigInt size exceeded";

// The answer for an operation its budget stopped: status OK with undefined, because the refused
// step has left the exception pending. A caller must therefore look for a pending exception before
// it uses the word as a BigInt.
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> too_big(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_TOO_BIG, sizeof(MSG_TOO_BIG) - 1);
    // Only the status of the throw is passed on; the value becomes undefined, so a caller that
    // sees status OK still has no BigInt in hand.
    return {t.status, val::realm_undefined(realm)};
}

Result<uint64_t> no_memory() { return {STATUS_NO_MEMORY, 0}; }

// A value from scratch words; the magnitude is trimmed and checked against MAX_BITS.
Result<uint64_t> from_nat(Realm* realm, const u64* w, u64 n, uint8_t negative) {
    // The operations above this level test only a lower bound of the result's size, or none at
    // all, so this is where the exact bit length is held to MAX_BITS. Trimming comes first so that
    // a spare top word, such as an unused carry, does not count.
    n = trimmed(w, n);
    if (nat_bit_len(w, n) > MAX_BITS) return too_big(realm);
    Result<GcVec*> v = nat_store(w, n);
    if (!v.ok()) return no_memory();
    return make(realm, v.value, negative);
}

// The same, freeing the scratch number afterwards.
Result<uint64_t> give(Realm* realm, Nat& x, uint8_t negative) {
    // The scratch block is freed whether or not a value could be made, so callers must not free or
    // read x after this call.
    Result<uint64_t> r = from_nat(realm, x.w, x.n, negative);
    nat_free(x);
    return r;
}

// Both magnitudes as scratch numbers; false when out of memory (nothing left to free then).
bool load2(uint64_t x, uint64_t y, Nat& a, Nat& b) {
    if (!nat_load(val::bigint_limbs(x), a)) return false;
    if (!nat_load(val::bigint_limbs(y), b)) {
        nat_free(a);
        return false;
    }
    return true;
}

uint64_t value_bits(uint64_t x) { return mag_bit_len(val::bigint_limbs(x)); }

// The magnitude of a value of at most two limbs, the common case, computed without scratch.
bool small_mag(uint64_t x, u64* m) {
    // Two limbs are 64 bits, so the magnitude fits one word; limb_at reads a limb past the end as
    // zero, which lets zero and one-limb values take the same path. On false, m is left unset.
    const GcVec* v = val::bigint_limbs(x);
    if (gc::vec_len(v) > 2) return false;
    *m = limb_at(v, 0) | (limb_at(v, 1) << 32);
    return true;
}

// Splits m into 32-bit limbs from the bottom up and stops when nothing is left, so the top limb is
// never zero and zero gives the empty vector. At most 128 bits come in, far below MAX_BITS, so no
// size check is needed.
Result<uint64_t> from_u128(Realm* realm, u128 m, uint8_t negative) {
    Result<GcVec*> v = limbs_new();
    if (!v.ok()) return no_memory();
    for (; m != 0; m >>= 32)
        if (gc::vec_push(v.value, u64(m) & 0xFFFFFFFFu) != STATUS_OK) return no_memory();
    return make(realm, v.value, negative);
}

// |a| + |b| with sign sa, or the signed difference, as one signed addition.
Result<uint64_t> add_signed(Realm* realm, uint64_t x, uint8_t sx, uint64_t y, uint8_t sy) {
    // The signs come as arguments rather than from x and y, which lets bi_sub pass y with its sign
    // turned over and no negated copy.
    u64 p, q;
    if (small_mag(x, &p) && small_mag(y, &q)) {
        // The sum is widened before adding because two 64-bit magnitudes can need 65 bits: (2^64 -
        // 1) + 1 gives the limbs 0, 0, 1.
        if (sx == sy) return from_u128(realm, u128(p) + q, sx);
        // With unlike signs the smaller magnitude is taken from the larger, whose sign wins: 3 +
        // (-5) has p = 3 and q = 5, so the result is 2 with sy, that is -2.
        return p >= q ? from_u128(realm, p - q, sx) : from_u128(realm, q - p, sy);
    }
    Nat a{}, b{};
    if (!load2(x, y, a, b)) return no_memory();
    Nat r{};
    Result<uint64_t> out;
    if (sx == sy) {
        // add_w needs its longer operand first. The references only swap roles, so a and b are
        // still freed once each at the end.
        const Nat& l = a.n >= b.n ? a : b;
        const Nat& s = a.n >= b.n ? b : a;
        if (!nat_alloc(r, l.n + 1)) {
            out = no_memory();
        } else {
            // The block has one word more than the longer operand, and the carry (0 or 1) goes
            // there; give trims it away when it is 0.
            r.w[l.n] = add_w(r.w, l.w, l.n, s.w, s.n);
            r.n = l.n + 1;
            out = give(realm, r, sx);
        }
    } else {
        // sub_w must not borrow out of the top word, so the larger magnitude goes first. Equal
        // magnitudes count as c >= 0 and leave all words zero, and make then drops the sign.
        const int c = cmp_w(a.w, a.n, b.w, b.n);
        const Nat& l = c >= 0 ? a : b;
        const Nat& s = c >= 0 ? b : a;
        if (!nat_alloc(r, l.n)) {
            out = no_memory();
        } else {
            (void)sub_w(r.w, l.w, l.n, s.w, s.n);
            r.n = l.n;
            out = give(realm, r, c >= 0 ? sx : sy);
        }
    }
    nat_free(a);
    nat_free(b);
    return out;
}

// Scratch numbers in two's complement over `n` words.
void to_twos(const Nat& x, uint8_t negative, u64* out, u64 n) {
    // Words past the end of x read as zero, and words of x past n are left out, so the result is x
    // modulo 2^(64n). wrap_unsigned depends on that cut.
    for (u64 i = 0; i < n; i++) out[i] = i < x.n ? x.w[i] : 0;
    if (!negative) return;
    // Negation is complement plus one. The added one moves on only through words that were zero,
    // since ~0 + 1 wraps to 0. For -(2^64) over three words, the words 0, 1, 0 become 0, then all
    // ones, then all ones.
    u64 carry = 1;
    for (u64 i = 0; i < n; i++) {
        out[i] = ~out[i] + carry;
        carry = (carry != 0 && out[i] == 0) ? 1 : 0;
    }
}

// The value an n-word two's complement array holds (the array is changed).
Result<uint64_t> of_twos(Realm* realm, u64* w, u64 n) {
    // The top bit of the last word is the sign. When it is clear the words already are the
    // magnitude; otherwise negating them again gives the magnitude of a negative value.
    if (n == 0 || (w[n - 1] >> 63) == 0) return from_nat(realm, w, n, 0);
    u64 carry = 1;
    for (u64 i = 0; i < n; i++) {
        w[i] = ~w[i] + carry;
        carry = (carry != 0 && w[i] == 0) ? 1 : 0;
    }
    return from_nat(realm, w, n, 1);
}

enum BitOp { BIT_AND, BIT_OR, BIT_XOR };

Result<uint64_t> bitwise(Realm* realm, uint64_t x, uint64_t y, BitOp op) {
    Nat a{}, b{};
    if (!load2(x, y, a, b)) return no_memory();
    // The extra word keeps room for the sign. 2^64 - 1 fills one word with its top bit set and
    // would read back as -1 without a zero word above it.
    const u64 n = (a.n > b.n ? a.n : b.n) + 1;
    Nat ta{}, tb{};
    Result<uint64_t> out = no_memory();
    if (nat_alloc(ta, n) && nat_alloc(tb, n)) {
        to_twos(a, bi_is_neg(x), ta.w, n);
        to_twos(b, bi_is_neg(y), tb.w, n);
        // Working word by word on the two's complement forms gives the result of infinitely
        // sign-extended operands: -2 & 3 is ...1110 & ...0011 = 2. The sign of the result comes
        // out in the extra top word, where of_twos reads it.
        for (u64 i = 0; i < n; i++) {
            const u64 p = ta.w[i], q = tb.w[i];
            ta.w[i] = op == BIT_AND ? (p & q) : op == BIT_OR ? (p | q) : (p ^ q);
        }
        out = of_twos(realm, ta.w, n);
    }
    nat_free(ta);
    nat_free(tb);
    nat_free(a);
    nat_free(b);
    return out;
}

// x mod 2^bits of a magnitude with sign, as an unsigned scratch number of ceil(bits/64) words.
bool wrap_unsigned(const Nat& x, uint8_t negative, u64 bits, Nat& out) {
    const u64 n = (bits + 63) / 64;
    if (!nat_alloc(out, n)) return false;
    to_twos(x, negative, out.w, n);
    // Cuts the top word down to the bits that remain: -1 with bits = 8 is a word of ones masked to
    // 255. A multiple of 64 must skip this, because the mask would then be 0 and wipe out a word
    // that is wanted whole.
    if (bits % 64 != 0) out.w[n - 1] &= (u64(1) << (bits % 64)) - 1;
    out.n = trimmed(out.w, n);
    return true;
}

// 2^bits as a double for 0 <= k <= 1023, made from its bit pattern.
double pow2(u64 k) {
    // A double's exponent field is biased by 1023 and sits above 52 fraction bits; with a zero
    // fraction the value is exactly the power. k = 0 gives 1.0, and k = 1024 would produce the
    // pattern of Infinity.
    const u64 bits = (k + 1023) << 52;
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return d;
}

}  // namespace

// ---- Making values ------------------------------------------------------------------------------

Result<uint64_t> make(Realm* realm, GcVec* limbs, uint8_t negative) {
    // The vector is trimmed in place and then becomes part of the value, so the caller must pass
    // one that no other BigInt holds. Forcing the sign to 0 for an empty vector means there is no
    // negative zero, which bi_cmp and bi_is_neg count on.
    limbs_trim(limbs);
    Result<val::JsBigInt*> b = val::bigint_new(realm, limbs, gc::vec_len(limbs) == 0 ? 0 : (negative ? 1 : 0));
    if (!b.ok()) return no_memory();
    return {STATUS_OK, val::as_value(b.value)};
}

Result<uint64_t> bi_zero(Realm* realm) {
    Result<GcVec*> v = limbs_new();
    if (!v.ok()) return no_memory();
    return make(realm, v.value, 0);
}

Result<uint64_t> bi_from_u64(Realm* realm, uint64_t magnitude, uint8_t negative) {
    Result<GcVec*> v = limbs_new();
    if (!v.ok()) return no_memory();
    for (uint64_t m = magnitude; m != 0; m >>= 32)
        if (gc::vec_push(v.value, m & 0xFFFFFFFFu) != STATUS_OK) return no_memory();
    return make(realm, v.value, negative);
}

Result<uint64_t> bi_from_i64(Realm* realm, int64_t value) {
    // The negation is done in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart; it comes out as the magnitude 2^63.
    if (value < 0) return bi_from_u64(realm, 0 - uint64_t(value), 1);
    return bi_from_u64(realm, uint64_t(value), 0);
}

uint8_t bi_is_zero(uint64_t v) { return gc::vec_len(val::bigint_limbs(v)) == 0 ? 1 : 0; }

uint8_t bi_is_neg(uint64_t v) { return val::bigint_sign(v) == 1 ? 1 : 0; }

// ---- Signed arithmetic --------------------------------------------------------------------------

Result<uint64_t> bi_add(Realm* realm, uint64_t x, uint64_t y) {
    return add_signed(realm, x, bi_is_neg(x), y, bi_is_neg(y));
}

Result<uint64_t> bi_sub(Realm* realm, uint64_t x, uint64_t y) {
    // x - y is x + (-y): only the sign given for y is turned over. A zero y keeps sign 0, so no
    // negative zero enters the addition.
    return add_signed(realm, x, bi_is_neg(x), y, bi_is_zero(y) ? 0 : uint8_t(1 - bi_is_neg(y)));
}

Result<uint64_t> bi_neg(Realm* realm, uint64_t x) {
    // The limbs are copied because make trims its vector in place and the one inside x must stay
    // unchanged. Negating zero is harmless, as make resets the sign.
    Result<GcVec*> v = limbs_copy(val::bigint_limbs(x));
    if (!v.ok()) return no_memory();
    return make(realm, v.value, bi_is_neg(x) ? 0 : 1);
}

Result<uint64_t> bi_mul(Realm* realm, uint64_t x, uint64_t y) {
    const uint8_t negative = bi_is_neg(x) != bi_is_neg(y) ? 1 : 0;
    // Zero is answered before any scratch memory or budget is used.
    if (bi_is_zero(x) || bi_is_zero(y)) return bi_zero(realm);
    u64 p, q;
    if (small_mag(x, &p) && small_mag(y, &q)) return from_u128(realm, u128(p) * q, negative);
    // The product has at least bits(x) + bits(y) - 1 bits.
    if (value_bits(x) + value_bits(y) - 1 > MAX_BITS) return too_big(realm);
    Nat a{}, b{};
    if (!load2(x, y, a, b)) return no_memory();
    Work w{realm, 0, 0};
    Nat r{};
    const bool ok = mul_nat(&w, a.w, a.n, b.w, b.n, r);
    nat_free(a);
    nat_free(b);
    if (!ok) return no_memory();
    if (halted(&w)) {
        nat_free(r);
        return undef(realm);
    }
    return give(realm, r, negative);
}

namespace {

// Divides the magnitudes and sets the sign afterwards, which gives truncation toward zero: for -7
// and 2 the magnitudes give 3 remainder 1, so the quotient is -3 and the remainder, taking the
// sign of x, is -1. Callers must rule out y = 0 first.
Result<uint64_t> divide(Realm* realm, uint64_t x, uint64_t y, bool want_quotient) {
    u64 sx, sy;
    if (small_mag(x, &sx) && small_mag(y, &sy) && sy != 0) {
        if (want_quotient) return from_u128(realm, sx / sy, uint8_t(bi_is_neg(x) != bi_is_neg(y)));
        return from_u128(realm, sx % sy, bi_is_neg(x));
    }
    Nat a{}, b{};
    if (!load2(x, y, a, b)) return no_memory();
    Work w{realm, 0, 0};
    Nat q{}, r{};
    // Only the wanted half is asked for, the other cell being null, so just one scratch number is
    // left to give or free below.
    const bool ok = b.n != 0 && divmod_nat(&w, a.w, a.n, b.w, b.n, want_quotient ? &q : nullptr,
                                           want_quotient ? nullptr : &r);
    nat_free(a);
    nat_free(b);
    if (!ok) return no_memory();
    Nat& keep = want_quotient ? q : r;
    if (halted(&w)) {
        nat_free(keep);
        return undef(realm);
    }
    const uint8_t negative = want_quotient ? uint8_t(bi_is_neg(x) != bi_is_neg(y)) : bi_is_neg(x);
    return give(realm, keep, negative);
}

}  // namespace

Result<uint64_t> bi_div(Realm* realm, uint64_t x, uint64_t y) { return divide(realm, x, y, true); }

Result<uint64_t> bi_rem(Realm* realm, uint64_t x, uint64_t y) { return divide(realm, x, y, false); }

// Square-and-multiply over the bits of the exponent, after the cheap cases. Only the exponent's
// magnitude is read, so a caller has to deal with negative exponents itself.
Result<uint64_t> bi_pow(Realm* realm, uint64_t base, uint64_t exponent) {
    const GcVec* e = val::bigint_limbs(exponent);
    // This test comes before the one for a zero base, so 0 to the power 0 is 1.
    if (gc::vec_len(e) == 0) return bi_from_u64(realm, 1, 0);
    const uint8_t odd = uint8_t(gc::vec_get(e, 0) & 1);
    // The lowest limb alone decides whether the exponent is odd, and a negative base gives a
    // negative power only for an odd one.
    const uint8_t negative = bi_is_neg(base) && odd ? 1 : 0;
    const uint64_t bits = value_bits(base);
    if (bits == 0) return bi_zero(realm);
    // One bit means the base is 1 or -1, whose powers stay that size; it has to be answered before
    // the size tests, which would refuse an exponent of more than one limb.
    if (bits == 1) return bi_from_u64(realm, 1, negative);
    // |base| >= 2: the power has at least (bits - 1) * exponent + 1 bits.
    if (gc::vec_len(e) > 1) return too_big(realm);
    const uint64_t n = gc::vec_get(e, 0);
    // bits is at most 2^24 and n below 2^32, so the product stays under 2^56 and cannot wrap. The
    // bound is exact for powers of two and low for others: 3^4 = 81 has 7 bits against the 5
    // counted here, so give tests the true size.
    if ((bits - 1) * n + 1 > MAX_BITS) return too_big(realm);
    // A power of two is a shift.
    const GcVec* bl = val::bigint_limbs(base);
    uint64_t below = 0;
    while (limb_at(bl, below) == 0) below++;
    // The base is a power of two when its lowest nonzero limb is also the top one and has a single
    // bit set. For -8 to the power 3, bits is 4, so -1 is shifted left by 3 * 3 = 9 to give -512.
    if (below == gc::vec_len(bl) - 1 && (limb_at(bl, below) & (limb_at(bl, below) - 1)) == 0) {
        Result<uint64_t> one = bi_from_u64(realm, 1, negative);
        if (!one.ok()) return one;
        return bi_shl(realm, one.value, (bits - 1) * n, 1);
    }
    Nat acc{}, b{};
    if (!nat_load(val::bigint_limbs(base), b)) return no_memory();
    if (!nat_alloc(acc, 1)) {
        nat_free(b);
        return no_memory();
    }
    acc.w[0] = 1;
    acc.n = 1;
    Work w{realm, 0, 0};
    // n is not zero here, as the exponent is a trimmed vector of one limb; __builtin_clzll would
    // be undefined for 0.
    const uint64_t nb = 64 - uint64_t(__builtin_clzll(n));
    for (uint64_t i = 0; i < nb && !halted(&w); i++) {
        // Before step i, b holds the base to the power 2^i and acc the product of the powers
        // chosen so far. For n = 5 (binary 101), acc takes b at i = 0 and b^4 at i = 2.
        if ((n >> i) & 1) {
            Nat t{};
            if (!mul_nat(&w, acc.w, acc.n, b.w, b.n, t)) {
                nat_free(acc);
                nat_free(b);
                return no_memory();
            }
            nat_free(acc);
            acc = t;
        }
        // The square after the last bit would not be used, and it would be the largest
        // multiplication of all, so it is skipped.
        if (i + 1 < nb) {
            Nat t{};
            if (!mul_nat(&w, b.w, b.n, b.w, b.n, t)) {
                nat_free(acc);
                nat_free(b);
                return no_memory();
            }
            nat_free(b);
            b = t;
        }
    }
    nat_free(b);
    if (halted(&w)) {
        nat_free(acc);
        return undef(realm);
    }
    return give(realm, acc, negative);
}

int64_t bi_cmp(uint64_t x, uint64_t y) {
    const uint8_t nx = bi_is_neg(x), ny = bi_is_neg(y);
    // With unlike signs the negative value is the smaller, with no look at the magnitudes. This
    // holds because zero always carries sign 0.
    if (nx != ny) return nx ? -1 : 1;
    const int64_t c = mag_cmp(val::bigint_limbs(x), val::bigint_limbs(y));
    return nx ? -c : c;
}

// ---- Two's complement and bitwise operations ----------------------------------------------------

Result<GcVec*> twos(uint64_t x, uint64_t n) {
    const GcVec* m = val::bigint_limbs(x);
    Result<GcVec*> v = limbs_new();
    if (!v.ok()) return v;
    if (n != 0 && gc::vec_reserve(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    const bool negative = bi_is_neg(x) != 0;
    // The limb form of to_twos. Each limb lies in the low half of a 64-bit word, so the complement
    // is masked to 32 bits and the carry shows up in bit 32. For x = -1 and n = 2 both limbs
    // become 0xFFFFFFFF.
    uint64_t carry = 1;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t limb = limb_at(m, i);
        if (negative) {
            const uint64_t t = (~limb & 0xFFFFFFFFu) + carry;
            limb = t & 0xFFFFFFFFu;
            carry = t >> 32;
        }
        if (gc::vec_push(v.value, limb) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return v;
}

Result<uint64_t> from_twos(Realm* realm, GcVec* v, uint64_t n) {
    if (n == 0) return bi_zero(realm);
    // Bit 31 of limb n - 1 is the sign. Either way v itself ends up inside the new value, negated
    // in place when the sign is set, so the caller must hand over a vector it no longer needs.
    if (((limb_at(v, n - 1) >> 31) & 1) == 0) return make(realm, v, 0);
    uint64_t carry = 1;
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t t = (~limb_at(v, i) & 0xFFFFFFFFu) + carry;
        gc::vec_set(v, i, t & 0xFFFFFFFFu);
        carry = t >> 32;
    }
    return make(realm, v, 1);
}

// Counts 32-bit limbs, not bits: the longer operand plus one limb, so that a full top limb such as
// 0xFFFFFFFF is not taken for a sign.
uint64_t bit_width(uint64_t x, uint64_t y) {
    const uint64_t a = gc::vec_len(val::bigint_limbs(x)), b = gc::vec_len(val::bigint_limbs(y));
    return (a > b ? a : b) + 1;
}

Result<uint64_t> bi_and(Realm* realm, uint64_t x, uint64_t y) { return bitwise(realm, x, y, BIT_AND); }

Result<uint64_t> bi_or(Realm* realm, uint64_t x, uint64_t y) { return bitwise(realm, x, y, BIT_OR); }

Result<uint64_t> bi_xor(Realm* realm, uint64_t x, uint64_t y) { return bitwise(realm, x, y, BIT_XOR); }

Result<uint64_t> bi_not(Realm* realm, uint64_t x) {
    // ~x = -x - 1: -(|x| + 1) for x >= 0, |x| - 1 for x < 0.
    Nat a{};
    if (!nat_load(val::bigint_limbs(x), a)) return no_memory();
    Nat r{};
    if (!nat_alloc(r, a.n + 1)) {
        nat_free(a);
        return no_memory();
    }
    const u64 one = 1;
    // A negative x has at least one word and a magnitude of at least 1, so the subtraction cannot
    // borrow out: ~(-1) gives 0.
    if (bi_is_neg(x)) {
        (void)sub_w(r.w, a.w, a.n, &one, 1);
        r.n = a.n;
        nat_free(a);
        return give(realm, r, 0);
    }
    // add_w wants its first operand to be at least as long as the second, and zero has no words,
    // so ~0 = -1 is written directly.
    if (a.n == 0) {
        r.w[0] = 1;
    } else {
        r.w[a.n] = add_w(r.w, a.w, a.n, &one, 1);
    }
    r.n = a.n + 1;
    nat_free(a);
    return give(realm, r, 1);
}

// ---- Shifts -------------------------------------------------------------------------------------

Result<uint64_t> bi_shl(Realm* realm, uint64_t x, uint64_t count, uint8_t left) {
    if (bi_is_zero(x)) return bi_zero(realm);
    const uint8_t negative = bi_is_neg(x);
    if (left && value_bits(x) + count > MAX_BITS) return too_big(realm);
    Nat a{};
    if (!nat_load(val::bigint_limbs(x), a)) return no_memory();
    const u64 ws = count / 64;
    const unsigned s = unsigned(count % 64);
    Nat r{};
    if (left) {
        if (!nat_alloc(r, a.n + ws + 1)) {
            nat_free(a);
            return no_memory();
        }
        u64 carry = 0;
        for (u64 i = 0; i < a.n; i++) {
            // A whole-word shift (s = 0) is kept apart because shifting a 64-bit word by 64 is
            // undefined.
            r.w[ws + i] = s == 0 ? a.w[i] : (a.w[i] << s) | carry;
            carry = s == 0 ? 0 : a.w[i] >> (64 - s);
        }
        r.w[ws + a.n] = carry;
        r.n = a.n + ws + 1;
        nat_free(a);
        return give(realm, r, negative);
    }
    // Every bit is shifted out. The floor is then 0 for a positive value and -1 for a negative
    // one, however large the count.
    if (ws >= a.n) {
        nat_free(a);
        return negative ? bi_from_u64(realm, 1, 1) : bi_zero(realm);
    }
    // Floor division: a negative value that loses set bits rounds toward minus infinity.
    bool lost = false;
    // Set bits can be lost in the whole words dropped and in the low s bits of the first word
    // kept. ws < a.n holds here, so both reads stay inside a.
    for (u64 i = 0; i < ws && !lost; i++) lost = a.w[i] != 0;
    if (s != 0 && (a.w[ws] & ((u64(1) << s) - 1)) != 0) lost = true;
    const u64 n = a.n - ws;
    if (!nat_alloc(r, n + 1)) {
        nat_free(a);
        return no_memory();
    }
    for (u64 i = 0; i < n; i++) {
        const u64 lo = a.w[ws + i] >> s;
        const u64 hi = (s != 0 && ws + i + 1 < a.n) ? a.w[ws + i + 1] << (64 - s) : 0;
        r.w[i] = lo | hi;
    }
    nat_free(a);
    // Shifting the magnitude rounds toward zero, so one is added to reach the floor: -5 >> 1 has
    // magnitude 2 with a bit lost, giving -3. The spare word takes the carry when all the kept
    // words are full of ones.
    if (negative && lost) {
        const u64 one = 1;
        r.w[n] = add_w(r.w, r.w, n, &one, 1);
    }
    r.n = n + 1;
    return give(realm, r, negative);
}

Result<uint64_t> bi_shr(Realm* realm, uint64_t x, uint64_t count) { return bi_shl(realm, x, count, 0); }

// ---- asUintN and asIntN -------------------------------------------------------------------------

Result<uint64_t> bi_as_uint_n(Realm* realm, uint64_t bits, uint64_t x) {
    if (bits == 0) return bi_zero(realm);
    const uint8_t negative = bi_is_neg(x);
    // x is already below 2^bits, and since values are never changed, the same word can be returned
    // instead of a copy.
    if (!negative && value_bits(x) <= bits) return {STATUS_OK, x};
    // A negative value wraps to a number of `bits` bits; a non-negative one is shorter than x.
    if (negative && bits > MAX_BITS) return too_big(realm);
    Nat a{}, r{};
    if (!nat_load(val::bigint_limbs(x), a)) return no_memory();
    const bool ok = wrap_unsigned(a, negative, bits, r);
    nat_free(a);
    if (!ok) return no_memory();
    return give(realm, r, 0);
}

Result<uint64_t> bi_as_int_n(Realm* realm, uint64_t bits, uint64_t x) {
    if (bits == 0) return bi_zero(realm);
    // |x| < 2^(bits - 1): x already lies in the signed range.
    if (value_bits(x) < bits) return {STATUS_OK, x};
    Nat a{}, r{};
    if (!nat_load(val::bigint_limbs(x), a)) return no_memory();
    const bool ok = wrap_unsigned(a, bi_is_neg(x), bits, r);
    nat_free(a);
    if (!ok) return no_memory();
    const u64 top = bits - 1;
    // Bit bits - 1 is the sign of the wrapped number. For bits = 8, 200 has it set and becomes
    // -(256 - 200) = -56, while 300 wraps to 44 and stays positive. The word read may lie above
    // r.n, but it is within the block and zero there.
    if (((r.w[top / 64] >> (top % 64)) & 1) == 0) return give(realm, r, 0);
    // The value is u - 2^bits: its magnitude is 2^bits - u, the negation modulo 2^bits.
    const u64 n = (bits + 63) / 64;
    Nat u{};
    // u borrows r's block for the second wrap and owns nothing, so only r is freed.
    u.w = r.w;
    u.n = trimmed(r.w, n);
    Nat m{};
    const bool ok2 = wrap_unsigned(u, 1, bits, m);
    nat_free(r);
    if (!ok2) return no_memory();
    return give(realm, m, 1);
}

// ---- Doubles ------------------------------------------------------------------------------------

double bi_to_f64(uint64_t x) {
    const GcVec* v = val::bigint_limbs(x);
    const uint64_t bits = mag_bit_len(v);
    double d;
    if (bits <= 64) {
        // Two limbs convert exactly to one word, and the conversion to double then rounds once.
        d = double(limb_at(v, 0) | (limb_at(v, 1) << 32));
    } else if (bits > 1024) {
        d = __builtin_inf();
    } else {
        // The top 64 bits, with every lower bit folded into the lowest one (sticky), round once.
        const uint64_t low = bits - 64;
        uint64_t m = 0;
        for (uint64_t i = 0; i < 64; i++) m |= mag_bit(v, low + i) << i;
        bool sticky = false;
        const uint64_t whole = low / 32;
        for (uint64_t i = 0; i < whole && !sticky; i++) sticky = limb_at(v, i) != 0;
        if (low % 32 != 0 && (limb_at(v, whole) & ((uint64_t(1) << (low % 32)) - 1)) != 0) sticky = true;
        // Without the sticky bit a value just above a halfway point would look like a tie. For
        // 2^64 + 2^11 + 1, low is 1 and m is 2^63 + 2^10, which would round down to even; with bit
        // 0 set it rounds up, giving 2^64 + 2^12.
        if (sticky) m |= 1;
        d = double(m) * pow2(low);  // exact scaling, or Infinity past the largest double
    }
    return bi_is_neg(x) ? -d : d;
}

Result<uint64_t> bi_from_f64(Realm* realm, double d) {
    uint64_t raw;
    __builtin_memcpy(&raw, &d, 8);
    const uint8_t negative = uint8_t(raw >> 63);
    const uint64_t e = (raw >> 52) & 0x7FF;
    // A zero exponent field means zero or a subnormal, all of them below 1 in magnitude.
    if (e == 0) return bi_zero(realm);
    const uint64_t m = (raw & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // The value is m * 2^(e - 1075), where m is the 53-bit significand with its implicit bit
    // restored and 1075 is the bias 1023 plus 52. From e = 1075 up it is a whole number and is
    // only shifted left.
    if (e >= 1075) {
        Result<uint64_t> b = bi_from_u64(realm, m, negative);
        if (!b.ok() || e == 1075) return b;
        return bi_shl(realm, b.value, e - 1075, 1);
    }
    const uint64_t sh = 1075 - e;
    // The right shift drops the fraction: 2.5 has e = 1024 and m = 5 * 2^50, and m >> 51 is 2.
    // Shifts of 64 or more are undefined, so they are answered with 0 directly.
    return bi_from_u64(realm, sh >= 64 ? 0 : m >> sh, negative);
}

double trunc_f64(double d) {
    constexpr double TWO_52 = 4503599627370496.0;
    // From 2^52 up a double has no fraction bits, so d is its own truncation. Below that it fits
    // int64_t, whose conversion truncates toward zero. NaN must not come here, as converting it is
    // undefined; bi_cmp_f64 answers it first.
    if (d >= TWO_52 || d <= -TWO_52) return d;
    return double(int64_t(d));
}

Result<int32_t> bi_cmp_f64(Realm* realm, uint64_t x, double d) {
    if (d != d) return {STATUS_OK, 2};
    if (d == __builtin_inf()) return {STATUS_OK, -1};
    if (d == -__builtin_inf()) return {STATUS_OK, 1};
    const double t = trunc_f64(d);
    Result<uint64_t> y = bi_from_f64(realm, t);
    if (!y.ok()) return {y.status, 0};
    // Comparing with the whole part as a BigInt is exact, where turning x into a double could
    // round it onto d. If x differs from t, the dropped fraction cannot change the order, since x
    // is a whole number.
    const int64_t c = bi_cmp(x, y.value);
    if (c != 0) return {STATUS_OK, int32_t(c)};
    if (t == d) return {STATUS_OK, 0};
    // x equals the whole part and d lies further from zero: 2 against 2.5 is less (-1), and -2
    // against -2.5 is greater (1).
    return {STATUS_OK, d > 0 ? -1 : 1};
}

// ---- The interpreter's table --------------------------------------------------------------------

namespace {

int32_t cmp_hook(uint64_t a, uint64_t b) { return int32_t(bi_cmp(a, b)); }
int32_t mag_cmp_hook(const GcVec* a, const GcVec* b) { return int32_t(mag_cmp(a, b)); }
Result<uint64_t> to_string_hook(Realm* realm, uint64_t a, uint32_t radix) { return bi_to_string(realm, a, radix); }

// The entries are matched to the fields of interp::BigIntOps by position. Many share one
// signature, so swapping two, such as bi_add and bi_mul, would still compile. Right shifts go
// through the bi_shl entry with its flag clear.
const interp::BigIntOps OPS = {
    bi_add,         bi_mul,  bi_neg,  bi_not,      bi_div,       bi_rem,         bi_pow,
    bi_and,         bi_or,   bi_xor,  bi_shl,      bi_to_f64,    bi_from_u64,    cmp_hook,
    mag_cmp_hook,   bi_cmp_f64, bi_parse, to_string_hook, bi_as_int_n, bi_as_uint_n, bi_from_f64,
};

}  // namespace

// OPS has static storage, so the address handed over stays valid for the whole run and can serve
// any number of realms.
void install_bigint(Realm* realm) { interp::ctx_set_bigint(realm, &OPS); }

}  // namespace bigint
