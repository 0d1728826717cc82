// BigInt text: parsing StringIntegerLiteral (ECMA-262 §7.1.14) and printing in radixes 2 to 36.
// Power-of-two radixes move bits directly. Other radixes split the number by powers
// radix^(k 2^i), k digits filling a word: printing divides by them top-down, parsing multiplies
// the halves back together, so both cost a few multiplications or divisions of the full size
// rather than one pass over the number per digit.
#include "foundation/mem.h"
#include "js/objects/bigint.h"
#include "js/objects/bigint_intern.h"
#include "js/interp/interp.h"

namespace bigint {

namespace {

constexpr char MSG_TOO_BIG[] = "Maximum BigInt size exceeded";
constexpr u64 BASE_WORDS = 32;  // numbers this short print and parse by one-word steps
constexpr u64 MAX_LEVELS = 40;

Result<uint64_t> too_big(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_TOO_BIG, sizeof(MSG_TOO_BIG) - 1);
    return {t.status, val::realm_undefined(realm)};
}

// log2 of the radix when it is a power of two, else 0.
unsigned pow2_bits(u64 radix) {
    return (radix & (radix - 1)) == 0 ? unsigned(__builtin_ctzll(radix)) : 0;
}

// The most digits k whose radix^k fits a word, and that power.
void word_digits(u64 radix, u64* k, u64* big) {
    u64 p = radix, n = 1;
    while (p <= ~u64(0) / radix) {
        p *= radix;
        n++;
    }
    *k = n;
    *big = p;
}

// The powers radix^(k 2^i): p[0] = big, p[i] = p[i-1]^2.
struct Powers {
    Nat p[MAX_LEVELS];
    u64 count;
};

void powers_free(Powers& t) {
    for (u64 i = 0; i < t.count; i++) nat_free(t.p[i]);
    t.count = 0;
}

// Appends the next power; false when out of memory.
bool powers_grow(Work* w, Powers& t, u64 big) {
    if (t.count == MAX_LEVELS) return false;
    Nat& next = t.p[t.count];
    if (t.count == 0) {
        if (!nat_alloc(next, 1)) return false;
        next.w[0] = big;
        next.n = 1;
    } else {
        const Nat& prev = t.p[t.count - 1];
        if (!mul_nat(w, prev.w, prev.n, prev.w, prev.n, next)) return false;
    }
    t.count++;
    return true;
}

// ---- Printing -----------------------------------------------------------------------------------

struct Printer {
    Work* w;
    const Powers* pw;
    u64 k;
    u64 big;
    u64 radix;
    bool failed;
};

void put_digits(const Printer& p, u64 word, char* end, u64 count) {
    if (p.radix == 10) {
        // A constant divisor, so the compiler multiplies instead of dividing.
        for (u64 i = 0; i < count; i++) {
            *--end = char('0' + word % 10);
            word /= 10;
        }
        return;
    }
    for (u64 i = 0; i < count; i++) {
        *--end = char(dig_char(uint32_t(word % p.radix)));
        word /= p.radix;
    }
}

// Writes x (< radix^width) as exactly `width` digits, zero-padded, into out.
void emit(Printer& p, const u64* x, u64 n, char* out, u64 width, int64_t level) {
    if (p.failed || halted(p.w)) return;
    n = trimmed(x, n);
    if (level < 0 || n <= BASE_WORDS) {
        Nat t{};
        if (!nat_alloc(t, n)) {
            p.failed = true;
            return;
        }
        if (n != 0) mem::mem_copy(t.w, x, n * 8);
        char* end = out + width;
        while (n > 0 && end - out >= int64_t(p.k)) {
            const u64 rem = div1_w(t.w, t.w, n, p.big);
            n = trimmed(t.w, n);
            put_digits(p, rem, end, p.k);
            end -= p.k;
            work(p.w, n);
        }
        while (end > out) *--end = '0';
        nat_free(t);
        return;
    }
    const Nat& d = p.pw->p[level];
    const u64 low = p.k << level;
    if (cmp_w(x, n, d.w, d.n) < 0) {
        for (u64 i = 0; i < width - low; i++) out[i] = '0';
        emit(p, x, n, out + width - low, low, level - 1);
        return;
    }
    Nat q{}, r{};
    if (!divmod_nat(p.w, x, n, d.w, d.n, &q, &r)) {
        p.failed = true;
        return;
    }
    emit(p, q.w, q.n, out, width - low, level - 1);
    emit(p, r.w, r.n, out + width - low, low, level - 1);
    nat_free(q);
    nat_free(r);
}

// ---- Parsing ------------------------------------------------------------------------------------

struct Parser {
    Work* w;
    const Powers* pw;
    u64 k;
    u64 radix;
    bool failed;
};

// The value of n digits (values 0 to radix - 1), most significant first, into a fresh Nat.
bool gather(Parser& p, const uint8_t* dig, u64 n, int64_t level, Nat& out) {
    if (p.failed || halted(p.w)) return false;
    if (level < 0 || n <= BASE_WORDS * p.k) {
        if (!nat_alloc(out, n / p.k + 2)) return false;
        u64 len = 0;
        u64 i = 0;
        while (i < n) {
            u64 chunk = 0, mul = 1;
            const u64 take = n - i < p.k ? n - i : p.k;
            for (u64 j = 0; j < take; j++) {
                chunk = chunk * p.radix + dig[i + j];
                mul *= p.radix;
            }
            i += take;
            if (len == 0) {
                out.w[0] = chunk;
                len = chunk != 0 ? 1 : 0;
                continue;
            }
            const u64 carry = mul1_w(out.w, out.w, len, mul);
            u64 c = chunk;
            for (u64 j = 0; c != 0 && j < len; j++) {
                const u64 t = out.w[j] + c;
                c = t < c ? 1 : 0;
                out.w[j] = t;
            }
            out.w[len] = carry + c;  // below mul, so the sum cannot wrap
            len = trimmed(out.w, len + 1);
            work(p.w, len);
        }
        out.n = trimmed(out.w, len);
        return true;
    }
    const u64 low = p.k << level;
    if (n <= low) return gather(p, dig, n, level - 1, out);
    Nat hi{}, lo{};
    if (!gather(p, dig, n - low, level - 1, hi)) return false;
    if (!gather(p, dig + n - low, low, level - 1, lo)) {
        nat_free(hi);
        return false;
    }
    const Nat& d = p.pw->p[level];
    Nat prod{};
    if (!mul_nat(p.w, hi.w, hi.n, d.w, d.n, prod)) {
        nat_free(hi);
        nat_free(lo);
        return false;
    }
    nat_free(hi);
    // prod has room for hi.n + d.n words and lo < d, so the sum fits but for one carry word.
    Nat sum{};
    const u64 sn = (prod.n > lo.n ? prod.n : lo.n) + 1;
    if (!nat_alloc(sum, sn)) {
        nat_free(prod);
        nat_free(lo);
        return false;
    }
    if (prod.n >= lo.n) sum.w[prod.n] = add_w(sum.w, prod.w, prod.n, lo.w, lo.n);
    else sum.w[lo.n] = add_w(sum.w, lo.w, lo.n, prod.w, prod.n);
    sum.n = trimmed(sum.w, sn);
    nat_free(prod);
    nat_free(lo);
    out = sum;
    return true;
}

}  // namespace

uint8_t is_space(uint32_t unit) {
    switch (unit) {
        case 0x20:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x0B:
        case 0x0C:
        case 0xA0:
        case 0xFEFF: return 1;
        default: return 0;
    }
}

uint32_t digit_of(uint32_t unit) {
    if (unit >= '0' && unit <= '9') return unit - '0';
    if (unit >= 'a' && unit <= 'z') return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'Z') return unit - 'A' + 10;
    return uint32_t(BAD_DIGIT);
}

uint32_t dig_char(uint32_t digit) { return digit < 10 ? '0' + digit : 'a' + (digit - 10); }

Result<uint64_t> bi_parse(Realm* realm, uint64_t text) {
    uint64_t start = 0, end = val::str_len(text);
    while (start < end && is_space(val::str_at(text, start))) start++;
    while (end > start && is_space(val::str_at(text, end - 1))) end--;
    if (start == end) return bi_zero(realm);
    uint8_t negative = 0;
    u64 radix = 10;
    const uint32_t first = val::str_at(text, start);
    if (first == '+' || first == '-') {
        negative = first == '-' ? 1 : 0;
        start++;
    } else if (first == '0' && end - start >= 2) {
        const uint32_t second = val::str_at(text, start + 1) | 0x20;
        radix = second == 'x' ? 16 : second == 'o' ? 8 : second == 'b' ? 2 : 10;
        if (radix != 10) start += 2;
    }
    if (start == end) return {STATUS_OK, 0};
    for (uint64_t i = start; i < end; i++)
        if (digit_of(val::str_at(text, i)) >= radix) return {STATUS_OK, 0};
    while (start < end && val::str_at(text, start) == '0') start++;
    const u64 n = end - start;
    if (n == 0) return bi_zero(realm);
    const unsigned lg = radix == 16 ? 4 : radix == 8 ? 3 : radix == 2 ? 1 : 3;  // floor(log2 radix)
    if ((n - 1) * lg + 1 > MAX_BITS) return too_big(realm);

    Result<uint64_t> out{STATUS_NO_MEMORY, 0};
    const unsigned b = pow2_bits(radix);
    if (radix == 10 && n <= 19) {
        u64 m = 0;
        for (u64 i = start; i < end; i++) m = m * 10 + (val::str_at(text, i) - '0');
        return bi_from_u64(realm, m, negative);
    }
    Nat x{};
    if (b != 0) {
        if (!nat_alloc(x, (n * b + 63) / 64)) return {STATUS_NO_MEMORY, 0};
        for (u64 i = 0; i < n; i++) {
            const u64 d = digit_of(val::str_at(text, end - 1 - i));
            const u64 bit = i * b;
            x.w[bit / 64] |= d << (bit % 64);
            if (bit % 64 + b > 64) x.w[bit / 64 + 1] |= d >> (64 - bit % 64);
        }
        x.n = (n * b + 63) / 64;
    } else {
        uint8_t* dig = static_cast<uint8_t*>(mem::heap_alloc(n));
        if (dig == nullptr) return {STATUS_NO_MEMORY, 0};
        for (u64 i = 0; i < n; i++) dig[i] = uint8_t(digit_of(val::str_at(text, start + i)));
        u64 k, big;
        word_digits(radix, &k, &big);
        Work w{realm, 0, 0};
        Powers pw{};
        // Levels until k 2^(level+1) covers the digits.
        int64_t level = -1;
        bool ok = true;
        while (ok && (k << (level + 1)) < n) {
            ok = powers_grow(&w, pw, big);
            level++;
        }
        Parser p{&w, &pw, k, radix, false};
        ok = ok && gather(p, dig, n, level, x);
        powers_free(pw);
        mem::heap_free(dig, n);
        if (halted(&w)) {
            nat_free(x);
            return {STATUS_OK, val::realm_undefined(realm)};
        }
        if (!ok) {
            nat_free(x);
            return {STATUS_NO_MEMORY, 0};
        }
    }
    const u64 bits = nat_bit_len(x.w, x.n);
    if (bits > MAX_BITS) {
        nat_free(x);
        return too_big(realm);
    }
    Result<GcVec*> v = nat_store(x.w, x.n);
    nat_free(x);
    if (!v.ok()) return {STATUS_NO_MEMORY, 0};
    out = make(realm, v.value, negative);
    return out;
}

Result<uint64_t> bi_to_string(Realm* realm, uint64_t x, uint64_t radix) {
    Nat a{};
    if (!nat_load(val::bigint_limbs(x), a)) return {STATUS_NO_MEMORY, 0};
    const uint8_t negative = bi_is_neg(x);
    char* buf = nullptr;
    u64 cap = 0, first = 0;
    bool ok = true;
    Work w{realm, 0, 0};
    const unsigned b = pow2_bits(radix);
    if (a.n == 0) {
        cap = 2;
        buf = static_cast<char*>(mem::heap_alloc(cap));
        ok = buf != nullptr;
        if (ok) buf[1] = '0';
        first = 1;
    } else if (b != 0) {
        const u64 bits = nat_bit_len(a.w, a.n);
        const u64 digits = (bits + b - 1) / b;
        cap = digits + 1;
        buf = static_cast<char*>(mem::heap_alloc(cap));
        ok = buf != nullptr;
        for (u64 i = 0; ok && i < digits; i++) {
            const u64 bit = i * b;
            u64 d = a.w[bit / 64] >> (bit % 64);
            if (bit % 64 + b > 64 && bit / 64 + 1 < a.n) d |= a.w[bit / 64 + 1] << (64 - bit % 64);
            buf[cap - 1 - i] = char(dig_char(uint32_t(d & (radix - 1))));
        }
        first = 1;
    } else {
        u64 k, big;
        word_digits(radix, &k, &big);
        Powers pw{};
        // The powers until the square of the last one surely exceeds x: a power of b bits
        // squares to at least 2^(2b - 2). x then has at most k 2^count digits.
        const u64 xbits = nat_bit_len(a.w, a.n);
        while (ok && !halted(&w)) {
            if (!powers_grow(&w, pw, big)) {
                ok = false;
                break;
            }
            const Nat& top = pw.p[pw.count - 1];
            if (xbits + 2 <= 2 * nat_bit_len(top.w, top.n)) break;
        }
        if (ok && !halted(&w)) {
            const u64 width = k << pw.count;
            cap = width + 1;
            buf = static_cast<char*>(mem::heap_alloc(cap));
            ok = buf != nullptr;
            if (ok) {
                Printer p{&w, &pw, k, big, radix, false};
                emit(p, a.w, a.n, buf + 1, width, int64_t(pw.count) - 1);
                ok = !p.failed;
            }
            first = 1;
            while (ok && first + 1 < cap && buf[first] == '0') first++;
        }
        powers_free(pw);
    }
    nat_free(a);
    Result<uint64_t> out{STATUS_NO_MEMORY, 0};
    if (ok && halted(&w)) {
        // The budget stopped the printing: a string all the same, for callers that use it
        // before they look at the pending exception.
        Result<val::JsStr*> e = val::str_new(realm);
        out = {e.status, e.ok() ? val::as_value(e.value) : 0};
    } else if (ok) {
        if (negative) buf[--first] = '-';
        Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(buf + first), cap - first);
        out = {s.status, s.ok() ? val::as_value(s.value) : 0};
    }
    if (buf != nullptr) mem::heap_free(buf, cap);
    return out;
}

}  // namespace bigint
