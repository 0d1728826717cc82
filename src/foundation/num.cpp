// Integer text conversion in bases 2 to 36, parse results, IEEE bit helpers and the module's
// byte-buffer routines (over mem's block growth).
#include "foundation/num.h"

#include "foundation/mem.h"

namespace num {

// ---- memory and byte buffers ------------------------------------------------------------------

uint8_t* process_scratch() {
    // Mapping and unmapping per number made printing and parsing hundreds of times slower than
    // the conversions themselves.
    static uint8_t* scratch = nullptr;
    // One block serves both directions: printing uses the front, parsing starts at DTOA_MAP_BYTES.
    // A refused mapping leaves the pointer null, so the next call tries again.
    if (scratch == nullptr) scratch = static_cast<uint8_t*>(heap_alloc(DTOA_MAP_BYTES + STRTOD_WORK_BYTES));
    return scratch;
}
// The result is dropped, so callers of this version, bytes_write among them, cannot learn that a
// write failed.
void write_all(int32_t fd, const void* p, uint64_t n) { (void)mem::write_all(fd, p, n); }

void bytes_init(Buf& b) { b = Buf{nullptr, 0, 0}; }

Buf bytes_new(Buf& b) {
    b = Buf{nullptr, 0, 0};
    return b;
}

void bytes_free(Buf& b) {
    if (b.ptr != nullptr) heap_free(b.ptr, b.cap);
    b = Buf{nullptr, 0, 0};
}

// Reports nothing on failure, so callers compare cap with what they need afterwards, as bytes_push
// and bytes_append do.
void bytes_reserve(Buf& b, uint64_t needed) {
    if (b.cap >= needed) return;
    // Cannot be met: the buffer stays as it is.
    (void)mem::block_grow(b.ptr, b.len, b.cap, needed, BYTES_FIRST_CAP, mem::BLOCK_LIMIT);
}

void bytes_push(Buf& b, uint8_t byte) {
    if (b.len >= b.cap) {
        bytes_reserve(b, b.len + 1);
        if (b.len >= b.cap) return;  // no memory: the byte is dropped
    }
    b.ptr[b.len++] = byte;
}

// Keeps the part that fits when memory runs out, unlike mem::buf_append, which drops the whole
// run. p must not point into b itself, since growing replaces the block.
void bytes_append(Buf& b, const void* p, uint64_t n) {
    if (n == 0) return;
    bytes_reserve(b, b.len + n);
    uint64_t room = b.cap - b.len;
    if (n > room) n = room;  // no memory: what does not fit is dropped
    mem_copy(b.ptr + b.len, p, n);
    b.len += n;
}

uint64_t bytes_len(const Buf& b) { return b.len; }

uint8_t bytes_at(const Buf& b, uint64_t i) { return i < b.len ? b.ptr[i] : 0; }

void bytes_clear(Buf& b) { b.len = 0; }

// Two empty buffers are equal whatever their pointers; either may be null, so the comparison is
// skipped for them.
bool bytes_eq(const Buf& a, const Buf& b) { return a.len == b.len && (a.len == 0 || mem_eq(a.ptr, b.ptr, a.len)); }

void bytes_write(int32_t fd, const Buf& b) {
    if (b.len != 0) write_all(fd, b.ptr, b.len);
}

// Accepts strict UTF-8 only, so a name holding a lone surrogate in its three-byte form is refused.
// Empty text is valid.
bool utf8_is_valid(const uint8_t* p, uint64_t n) {
    uint64_t i = 0;
    while (i < n) {
        uint8_t c = p[i];
        if (c < 0x80) {
            i++;
            continue;
        }
        uint32_t follow;
        // Bounds for the first continuation byte. Narrowing them shuts out overlong forms (after
        // E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4): ED A0 80 would
        // be U+D800, and A0 exceeds the 9F allowed there.
        uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // i is below n here, so the subtraction cannot wrap; a sequence cut off by the end of the
        // text is invalid.
        if (n - i - 1 < follow) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (uint32_t k = 2; k <= follow; k++) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        }
        i += 1 + follow;
    }
    return true;
}

bool bytes_is_str(const Buf& b) { return utf8_is_valid(b.ptr, b.len); }

// ---- bit helpers ------------------------------------------------------------------------------

bool f64_is_nan(double v) { return dtoa_is_nan(f64_bits(v)); }
bool f64_is_infinite(double v) { return dtoa_is_inf(f64_bits(v)); }
// True for both +0 and -0, since the test shifts the sign bit out.
bool f64_is_null(double v) { return dtoa_is_zero(f64_bits(v)); }
// Reads the sign bit itself, so it is also true for -0 and for a NaN with that bit set, where v <
// 0 would be false.
bool f64_sign(double v) { return dtoa_sign(f64_bits(v)); }
bool f32_is_nan(float v) { return f32_bits_is_nan(f32_bits(v)); }
bool f32_is_infinite(float v) { return f32_bits_is_inf(f32_bits(v)); }
bool f32_is_null(float v) { return f32_bits_is_zero(f32_bits(v)); }
bool f32_sign(float v) { return f32_bits_sign(f32_bits(v)); }

// ---- reading integers -------------------------------------------------------------------------

namespace {

// Keeps 0 out of the divisions below and 1 out of digit_count, where dividing by 1 would never
// shrink the value.
bool base_ok(uint32_t base) { return base >= BASE_MIN && base <= BASE_MAX; }

}  // namespace

// Knows nothing of the base: letters of either case give 10 to 35, and the caller rejects values
// at or above its base.
int64_t digit_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

uint32_t digit_count(uint64_t value, uint32_t base) {
    if (!base_ok(base)) return 0;
    // Zero still takes one digit. In base 16, 255 is divided once to 15, giving 2.
    uint32_t n = 1;
    while (value >= base) {
        value /= base;
        n++;
    }
    return n;
}

uint64_t read_u64_base(const uint8_t* text, uint64_t len, uint64_t start, uint32_t base, uint64_t& value,
                       uint8_t& overflow) {
    value = 0;
    overflow = 0;
    if (!base_ok(base)) return 0;
    // Splitting the maximum lets overflow be seen before it happens. In base 10 the limit is
    // 1844674407370955161 and the rest 5, so a further digit fits below the limit, or at the limit
    // when it is at most 5.
    const uint64_t limit = u64_max / base;
    const uint64_t rest = u64_max % base;
    uint64_t acc = 0, count = 0;
    for (uint64_t i = start; i < len; i++) {
        int64_t d = digit_value(text[i]);
        if (d < 0 || d >= int64_t(base)) break;
        // Reading goes on after an overflow so that the count covers the whole run of digits; the
        // flag stays set and the value wraps modulo 2^64.
        if (acc > limit || (acc == limit && uint64_t(d) > rest)) overflow = 1;
        acc = acc * base + uint64_t(d);
        count++;
    }
    value = acc;
    return count;
}

uint64_t read_u64(const uint8_t* text, uint64_t len, uint64_t start, uint64_t& value, uint8_t& overflow) {
    return read_u64_base(text, len, start, 10, value, overflow);
}

uint64_t read_i64(const uint8_t* text, uint64_t len, uint64_t start, int64_t& value, uint8_t& overflow) {
    value = 0;
    overflow = 0;
    bool neg = false;
    uint64_t sign_len = 0;
    if (start < len && (text[start] == '-' || text[start] == '+')) {
        neg = text[start] == '-';
        sign_len = 1;
    }
    uint64_t mag;
    uint8_t of;
    uint64_t n = read_u64_base(text, len, start + sign_len, 10, mag, of);
    // A sign without digits consumes nothing, so "-" and "+x" both answer 0.
    if (n == 0) return 0;
    constexpr uint64_t TWO63 = uint64_t(1) << 63;
    if (neg) {
        // The negative range reaches one further than the positive one, so 2^63 is in range only
        // after a minus. Values out of range are clamped to the nearest end.
        if (of || mag > TWO63) {
            overflow = 1;
            value = i64_min;
        } else {
            // 2^63 has no positive int64_t form to negate, so it is mapped to i64_min directly.
            value = mag == TWO63 ? i64_min : -int64_t(mag);
        }
    } else {
        if (of || mag > TWO63 - 1) {
            overflow = 1;
            value = i64_max;
        } else {
            value = int64_t(mag);
        }
    }
    return sign_len + n;
}

// The digits must fill the whole text, so empty text fails. value is written even on failure:
// "12a" answers false and leaves 12.
bool text_to_u64_base(const uint8_t* text, uint64_t len, uint32_t base, uint64_t& value) {
    uint8_t of;
    uint64_t n = read_u64_base(text, len, 0, base, value, of);
    return n > 0 && n == len && !of;
}

bool text_to_u64(const uint8_t* text, uint64_t len, uint64_t& value) { return text_to_u64_base(text, len, 10, value); }

bool text_to_i64(const uint8_t* text, uint64_t len, int64_t& value) {
    uint8_t of;
    uint64_t n = read_i64(text, len, 0, value, of);
    return n > 0 && n == len && !of;
}

bool text_to_u64_auto(const uint8_t* text, uint64_t len, uint64_t& value) {
    // A prefix needs at least one digit after it. "0x" alone falls through to decimal, where only
    // the 0 is read, and fails. "0x1F" gives 31, while "017" has no prefix letter and stays
    // decimal 17.
    if (len >= 3 && text[0] == '0') {
        uint32_t base = 0;
        uint8_t c = text[1];
        if (c == 'x' || c == 'X') base = 16;
        if (c == 'b' || c == 'B') base = 2;
        if (c == 'o' || c == 'O') base = 8;
        if (base != 0) return text_to_u64_base(text + 2, len - 2, base, value);
    }
    return text_to_u64_base(text, len, 10, value);
}

// ---- writing integers -------------------------------------------------------------------------

namespace {

// Enough for the longest case, a full 64-bit value in base 2.
constexpr uint32_t DIGIT_SCRATCH = 64;

void write_magnitude(Buf& b, uint64_t value, uint32_t base, bool upper) {
    uint8_t tmp[DIGIT_SCRATCH];
    uint32_t n = 0;
    // Digits come out lowest first and are appended in reverse below. The body runs once even for
    // zero, which gives "0".
    do {
        uint32_t d = uint32_t(value % base);
        value /= base;
        tmp[n++] = uint8_t(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    } while (value != 0);
    bytes_reserve(b, b.len + n);
    for (uint32_t i = n; i-- > 0;) bytes_push(b, tmp[i]);
}

// min_digits only pads and never cuts: in base 16 with lowercase digits, 255 at four digits gives
// 00ff and 300 at two gives 12c.
void write_padded(Buf& b, uint64_t value, uint32_t base, bool upper, uint32_t min_digits) {
    for (uint32_t n = digit_count(value, base); n < min_digits; n++) bytes_push(b, '0');
    write_magnitude(b, value, base, upper);
}

// The magnitude of a negative value without overflowing at i64_min.
uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v); }

}  // namespace

void write_base(Buf& b, uint64_t value, uint32_t base, uint8_t upper) {
    if (!base_ok(base)) return;
    write_magnitude(b, value, base, upper != 0);
}

void write_u64(Buf& b, uint64_t value) { write_magnitude(b, value, 10, false); }

void write_i64(Buf& b, int64_t value) {
    if (value < 0) bytes_push(b, '-');
    write_magnitude(b, magnitude(value), 10, false);
}

void write_hex(Buf& b, uint64_t value, uint32_t min_digits) { write_padded(b, value, 16, false, min_digits); }
void write_hex_big(Buf& b, uint64_t value, uint32_t min_digits) { write_padded(b, value, 16, true, min_digits); }
void write_binary(Buf& b, uint64_t value, uint32_t min_digits) { write_padded(b, value, 2, false, min_digits); }
void write_octal(Buf& b, uint64_t value, uint32_t min_digits) { write_padded(b, value, 8, false, min_digits); }

void write_wide_u64(Buf& b, uint64_t value, uint32_t min_width, uint8_t fill) {
    for (uint32_t n = digit_count(value, 10); n < min_width; n++) bytes_push(b, fill);
    write_magnitude(b, value, 10, false);
}

void write_wide_i64(Buf& b, int64_t value, uint32_t min_width, uint8_t fill) {
    uint64_t mag = magnitude(value);
    // The sign counts towards the width and the fill goes in front of it: -42 at width 5 with fill
    // '*' gives **-42.
    for (uint32_t n = digit_count(mag, 10) + (value < 0 ? 1 : 0); n < min_width; n++) bytes_push(b, fill);
    if (value < 0) bytes_push(b, '-');
    write_magnitude(b, mag, 10, false);
}

// ---- parse results ----------------------------------------------------------------------------

ParsedI64 parsed_i64_none(ParsedI64& out) {
    // With ok at 0, value_or answers the caller's default, so the zero here is only a filler.
    out = ParsedI64{0, 0, 0};
    return out;
}

ParsedU64 parsed_u64_none(ParsedU64& out) {
    out = ParsedU64{0, 0, 0};
    return out;
}

ParsedF64 parsed_f64_none(ParsedF64& out) {
    out = ParsedF64{0, 0.0};
    return out;
}

ParsedF32 parsed_f32_none() { return ParsedF32{0, 0.0f}; }

void parse_i64(ParsedI64& out, const uint8_t* text, uint64_t len) {
    int64_t v;
    uint8_t of;
    uint64_t n = read_i64(text, len, 0, v, of);
    // ok needs the whole text consumed and no overflow. After an overflow the value is the clamped
    // end of the range, but value_or still gives the default.
    out = ParsedI64{uint8_t(n > 0 && n == len && !of), of, v};
}

void parse_u64_base(ParsedU64& out, const uint8_t* text, uint64_t len, uint32_t base) {
    uint64_t v;
    uint8_t of;
    uint64_t n = read_u64_base(text, len, 0, base, v, of);
    out = ParsedU64{uint8_t(n > 0 && n == len && !of), of, v};
}

void parse_u64(ParsedU64& out, const uint8_t* text, uint64_t len) { parse_u64_base(out, text, len, 10); }

void parse_u64_auto(ParsedU64& out, const uint8_t* text, uint64_t len) {
    uint64_t v;
    bool ok = text_to_u64_auto(text, len, v);
    out = ParsedU64{uint8_t(ok), 0, v};
}

void parse_f64(ParsedF64& out, const uint8_t* text, uint64_t len) {
    uint64_t bits;
    uint64_t n = read_f64_bits(text, len, bits);
    // A number followed by other bytes, such as "1.5x", is consumed only in part and is not ok.
    out = ParsedF64{uint8_t(n > 0 && n == len), bits_f64(bits)};
}

ParsedF32 parse_f32(const uint8_t* text, uint64_t len) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return parsed_f32_none();
    uint64_t consumed;
    // Rounding to odd leaves the conversion to float as the only real rounding. For 1 + 2^-24 +
    // 2^-60, the nearest double is 1 + 2^-24, a tie that float would round down to 1; the odd
    // rounding gives 1 + 2^-24 + 2^-52, which float correctly rounds up to 1 + 2^-23.
    uint64_t d = strtod_mode(text, len, scratch + DTOA_MAP_BYTES, consumed, MODE_ODD);
    return ParsedF32{uint8_t(consumed > 0 && consumed == len), float(bits_f64(d))};
}

}  // namespace num
