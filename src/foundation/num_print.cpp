// Shortest round-trip printing of doubles and singles in the ECMA-262 Number::toString layout:
// the fewest digits that read back to the value, of those the closest to it, and of two equally
// close the upper one.
#include "foundation/num.h"
#include "foundation/num_pow_data.h"

namespace num {

namespace {

constexpr int64_t PLAIN_MAX_K = 21;   // 10^21 and up prints with an exponent
constexpr int64_t PLAIN_MIN_K = -5;   // below 10^-6 prints with an exponent
constexpr uint32_t F32_MAX_CUT = 12;  // candidates of up to 11 digits for a single
constexpr uint64_t HIDDEN = uint64_t(1) << 52;

void write_text(Buf& b, const char* s) {
    for (; *s != 0; s++) bytes_push(b, uint8_t(*s));
}

}  // namespace

uint64_t dtoa_work_bytes() { return DTOA_WORK_BYTES; }

int64_t dtoa_est_k(int64_t exp2, uint32_t bitlen) {
    int64_t t = exp2 + int64_t(bitlen) - 1;
    int64_t q = (t * 78913) >> 18;  // 78913 / 2^18 is log10(2) from below; the shift floors
    return t > 0 ? q + 1 : q;
}

namespace {

using u128s = unsigned __int128;

// floor(e × log10 2), floor(e × log10 2 − log10 4/3) and floor(e × log2 10), exact over the
// exponents of doubles.
int64_t flog10pow2(int64_t e) { return (e * 661971961083LL) >> 41; }
int64_t flog10_three_quarters_pow2(int64_t e) { return (e * 661971961083LL - 274743187321LL) >> 41; }
int64_t flog2pow10(int64_t e) { return (e * 913124641741LL) >> 38; }

// Rounds g × cp / 2^127 to odd: the product's bits beyond the kept ones fold into the last.
uint64_t round_odd(uint64_t g1, uint64_t g0, uint64_t cp) {
    uint64_t x1 = uint64_t((u128s(g0) * cp) >> 64);
    u128s y = u128s(g1) * cp;
    uint64_t y0 = uint64_t(y), y1 = uint64_t(y >> 64);
    constexpr uint64_t MASK63 = (uint64_t(1) << 63) - 1;
    uint64_t z = (y0 >> 1) + x1;
    uint64_t vbp = y1 + (z >> 63);
    return vbp | (((z & MASK63) + MASK63) >> 63);
}

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void put_pair(uint8_t* p, uint32_t v) { __builtin_memcpy(p, DIGIT_PAIRS + 2 * v, 2); }

// Digits of f × 10^e without trailing zeros, and k with 10^(k-1) <= value < 10^k. Two digits
// per division: the digits come one after another out of a dependent chain of divisions.
uint32_t digits_of(uint64_t f, int64_t e, uint8_t* digits, int64_t& k) {
    while (f % 10 == 0) {
        f /= 10;
        e++;
    }
    static constexpr uint64_t POW10[20] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull,
                                           100000000000000000ull,
                                           1000000000000000000ull,
                                           10000000000000000000ull};
    // 1233 / 4096 is log10(2) from below: a first guess that is at most one short.
    uint32_t n = ((64 - uint32_t(__builtin_clzll(f))) * 1233) >> 12;
    if (n < 20 && f >= POW10[n]) n++;
    if (n == 0) n = 1;
    uint8_t* end = digits + n;
    while (f >= 100000000) {
        uint32_t r = uint32_t(f % 100000000);
        f /= 100000000;
        for (int i = 0; i < 4; i++) {
            end -= 2;
            put_pair(end, r % 100);
            r /= 100;
        }
    }
    uint32_t r = uint32_t(f);
    while (r >= 100) {
        end -= 2;
        put_pair(end, r % 100);
        r /= 100;
    }
    if (r >= 10) {
        end -= 2;
        put_pair(end, r);
    } else {
        *--end = uint8_t('0' + r);
    }
    k = e + int64_t(n);
    return n;
}

}  // namespace

// Giulietti's Schubfach method (The Schubfach way to render doubles, 2020): the rounding
// interval is scaled by one 126-bit power of ten and the shortest decimal in it is read off
// directly; of two equally short and equally close decimals the upper one is taken, as the
// exact method does.
uint32_t dtoa_digits(uint64_t bits, uint8_t* digits, int64_t& k, void* scratch) {
    (void)scratch;
    constexpr int64_t Q_MIN = -1074;
    uint32_t be = dtoa_biased_exp(bits);
    uint64_t t = dtoa_frac(bits);
    uint64_t c;
    int64_t q;
    if (be != 0) {
        c = HIDDEN | t;
        q = int64_t(be) - 1075;
        // Integers below 2^53 are their own shortest form.
        if (q < 0 && -q < 53) {
            uint64_t f = c >> -q;
            if ((f << -q) == c) return digits_of(f, 0, digits, k);
        }
    } else {
        q = Q_MIN;
        c = t;
    }
    uint64_t out = c & 1;
    uint64_t cb = c << 2;
    uint64_t cbr = cb + 2;
    uint64_t cbl;
    int64_t kk;
    if (c != HIDDEN || q == Q_MIN) {
        cbl = cb - 2;
        kk = flog10pow2(q);
    } else {
        cbl = cb - 1;  // the gap below a power of two is half the gap above
        kk = flog10_three_quarters_pow2(q);
    }
    int64_t h = q + flog2pow10(-kk) + 2;
    const uint64_t* g = num_pow_data::POW10_G + 2 * (kk - num_pow_data::POW10_G_MIN_K);
    uint64_t vb = round_odd(g[0], g[1], cb << h);
    uint64_t vbl = round_odd(g[0], g[1], cbl << h);
    uint64_t vbr = round_odd(g[0], g[1], cbr << h);
    uint64_t s = vb >> 2;
    // The interval is narrower than ten units of s, so it holds at most one multiple of ten:
    // when it does, that one is shorter than s and t.
    uint64_t sp10 = 10 * (s / 10);
    uint64_t tp10 = sp10 + 10;
    bool upin = sp10 != 0 && vbl + out <= sp10 << 2;
    bool wpin = (tp10 << 2) + out <= vbr;
    if (upin != wpin) return digits_of(upin ? sp10 : tp10, kk, digits, k);
    uint64_t tt = s + 1;
    bool uin = vbl + out <= s << 2;
    bool win = (tt << 2) + out <= vbr;
    if (uin != win) return digits_of(uin ? s : tt, kk, digits, k);
    int64_t cmp = int64_t(vb - ((s + tt) << 1));
    return digits_of(cmp < 0 ? s : tt, kk, digits, k);
}

void dtoa_push_digits(Buf& b, const uint8_t* digits, uint32_t from, uint32_t to) {
    if (to > from) bytes_append(b, digits + from, to - from);
}

void dtoa_push_zeros(Buf& b, int64_t count) {
    for (int64_t i = 0; i < count; i++) bytes_push(b, '0');
}

void dtoa_push_int(Buf& b, int64_t v) { write_i64(b, v); }

void dtoa_write(Buf& b, const uint8_t* digits, uint32_t n, int64_t k) {
    // Laid out in a local array and appended once: at most 21 digits and zeros, a point,
    // "e", a sign and three exponent digits, or "0." and five zeros before 20 digits.
    uint8_t out[48];
    uint32_t len = 0;
    auto put = [&](const uint8_t* p, uint32_t count) {
        __builtin_memcpy(out + len, p, count);
        len += count;
    };
    auto zeros = [&](int64_t count) {
        for (int64_t i = 0; i < count; i++) out[len++] = '0';
    };
    int64_t nn = n;
    if (n > DTOA_MAX_DIGITS) {
        // Not a shortest form: keep the general writers for whatever a caller hands in.
        if (nn <= k && k <= PLAIN_MAX_K) {
            dtoa_push_digits(b, digits, 0, n);
            dtoa_push_zeros(b, k - nn);
        } else if (k >= 1 && k <= PLAIN_MAX_K) {
            dtoa_push_digits(b, digits, 0, uint32_t(k));
            bytes_push(b, '.');
            dtoa_push_digits(b, digits, uint32_t(k), n);
        } else if (k >= PLAIN_MIN_K && k <= 0) {
            bytes_push(b, '0');
            bytes_push(b, '.');
            dtoa_push_zeros(b, -k);
            dtoa_push_digits(b, digits, 0, n);
        } else {
            dtoa_push_digits(b, digits, 0, 1);
            if (n > 1) {
                bytes_push(b, '.');
                dtoa_push_digits(b, digits, 1, n);
            }
            bytes_push(b, 'e');
            if (k - 1 >= 0) bytes_push(b, '+');
            dtoa_push_int(b, k - 1);
        }
        return;
    }
    if (nn <= k && k <= PLAIN_MAX_K) {
        put(digits, n);
        zeros(k - nn);
    } else if (k >= 1 && k <= PLAIN_MAX_K) {
        put(digits, uint32_t(k));
        out[len++] = '.';
        put(digits + k, n - uint32_t(k));
    } else if (k >= PLAIN_MIN_K && k <= 0) {
        out[len++] = '0';
        out[len++] = '.';
        zeros(-k);
        put(digits, n);
    } else {
        out[len++] = digits[0];
        if (n > 1) {
            out[len++] = '.';
            put(digits + 1, n - 1);
        }
        out[len++] = 'e';
        int64_t x = k - 1;
        out[len++] = x >= 0 ? '+' : '-';
        uint64_t m = x >= 0 ? uint64_t(x) : uint64_t(-x);
        uint8_t tmp[20];
        uint32_t t = 0;
        do {
            tmp[t++] = uint8_t('0' + m % 10);
            m /= 10;
        } while (m != 0);
        while (t > 0) out[len++] = tmp[--t];
    }
    bytes_append(b, out, len);
}

void dtoa(uint64_t bits, Buf& b, void* scratch) {
    b.len = 0;
    if (dtoa_is_nan(bits)) {
        write_text(b, "NaN");
        return;
    }
    if (dtoa_sign(bits) && !dtoa_is_zero(bits)) bytes_push(b, '-');
    if (dtoa_is_inf(bits)) {
        write_text(b, "Infinity");
        return;
    }
    if (dtoa_is_zero(bits)) {
        bytes_push(b, '0');
        return;
    }
    uint8_t digits[DTOA_DIGITS_CAP];
    int64_t k;
    uint32_t n = dtoa_digits(bits, digits, k, scratch);
    dtoa_write(b, digits, n, k);
}

// ---- singles ----------------------------------------------------------------------------------

bool f32a_up(const uint8_t* digits, uint32_t n, uint32_t i) {
    if (i >= n) return false;
    uint8_t c = digits[i];
    if (c != '5') return c > '5';
    for (uint32_t j = i + 1; j < n; j++) {
        if (digits[j] != '0') return true;
    }
    return i > 0 && ((digits[i - 1] - '0') & 1) != 0;
}

uint32_t f32a_cut(const uint8_t* digits, uint32_t n, uint32_t i, bool up, uint8_t* candidate, int64_t& k) {
    if (i > DTOA_DIGITS_CAP) i = DTOA_DIGITS_CAP;  // candidates hold at most that many digits
    for (uint32_t j = 0; j < i; j++) candidate[j] = j < n ? digits[j] : uint8_t('0');
    if (!up || i == 0) return i;
    for (uint32_t j = i; j-- > 0;) {
        uint8_t& c = candidate[j];
        if (c != '9') {
            c++;
            return i;
        }
        c = '0';
    }
    candidate[0] = '1';
    k++;
    return 1;
}

bool f32a_holds(uint32_t magnitude_bits, const uint8_t* candidate, uint32_t count, int64_t k, void* parse_scratch) {
    uint8_t text[64];
    uint32_t len = 0;
    for (uint32_t i = 0; i < count && len < 32; i++) text[len++] = candidate[i];
    text[len++] = 'e';
    int64_t e = k - int64_t(count);
    if (e < 0) text[len++] = '-';
    uint64_t mag = e < 0 ? uint64_t(-e) : uint64_t(e);
    uint8_t tmp[24];
    uint32_t tn = 0;
    do {
        tmp[tn++] = uint8_t('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    while (tn > 0) text[len++] = tmp[--tn];
    uint64_t consumed;
    uint64_t d = strtod_mode(text, len, parse_scratch, consumed, MODE_ODD);
    return consumed > 0 && f32_bits(float(bits_f64(d))) == magnitude_bits;
}

void ftoa32(uint32_t bits, Buf& b, void* scratch, void* parse_scratch) {
    b.len = 0;
    if (f32_bits_is_nan(bits)) {
        write_text(b, "NaN");
        return;
    }
    if (f32_bits_sign(bits) && !f32_bits_is_zero(bits)) bytes_push(b, '-');
    if (f32_bits_is_inf(bits)) {
        write_text(b, "Infinity");
        return;
    }
    if (f32_bits_is_zero(bits)) {
        bytes_push(b, '0');
        return;
    }
    uint32_t mag = bits & 0x7FFFFFFFu;
    uint8_t D[DTOA_DIGITS_CAP];
    int64_t k;
    uint32_t n = dtoa_digits(f64_bits(double(bits_f32(mag))), D, k, scratch);
    uint8_t cand[DTOA_DIGITS_CAP];
    for (uint32_t i = 1; i < n && i < F32_MAX_CUT; i++) {
        bool up = f32a_up(D, n, i);
        for (int dir = 0; dir < 2; dir++) {
            int64_t ck = k;
            uint32_t cnt = f32a_cut(D, n, i, dir == 0 ? up : !up, cand, ck);
            if (f32a_holds(mag, cand, cnt, ck, parse_scratch)) {
                dtoa_write(b, cand, cnt, ck);
                return;
            }
        }
    }
    dtoa_write(b, D, n, k);
}

// ---- appending writers ------------------------------------------------------------------------

namespace {

// The conversion writes into a private Buf whose block is the tail of the mapped scratch, past
// the six big numbers: the longest text is 25 bytes, so it never grows and never needs a
// mapping of its own.
constexpr uint64_t BIGNUM_BYTES = 6 * BN_BYTES;
constexpr uint64_t PRIVATE_BYTES = DTOA_MAP_BYTES - BIGNUM_BYTES;

Buf private_buf(void* scratch) {
    return Buf{static_cast<uint8_t*>(scratch) + BIGNUM_BYTES, 0, PRIVATE_BYTES};
}

}  // namespace

int write_f64_bits(Buf& b, uint64_t bits) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    Buf out = private_buf(scratch);
    dtoa(bits, out, scratch);
    bytes_append(b, out.ptr, out.len);
    return 1;
}

int write_f64(Buf& b, double v) { return write_f64_bits(b, f64_bits(v)); }

const uint8_t* f64_text(uint64_t bits, uint64_t* len) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return nullptr;
    Buf out = private_buf(scratch);
    dtoa(bits, out, scratch);
    *len = out.len;
    return out.ptr;
}

int write_f32_bits(Buf& b, uint32_t bits) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    Buf out = private_buf(scratch);
    ftoa32(bits, out, scratch, scratch + DTOA_MAP_BYTES);
    bytes_append(b, out.ptr, out.len);
    return 1;
}

int write_f32(Buf& b, float v) { return write_f32_bits(b, f32_bits(v)); }

}  // namespace num
