// UTF-8 validation and reading, UTF-8 and UTF-16 writing, and the conversions between UTF-16
// and UTF-8 or WTF-8 (UTF-8 that writes each unpaired surrogate in its own three-byte form).
#include "foundation/str.h"

namespace str {

// Decodes, checks and encodes UTF-8 and converts between it and UTF-16 units. Forward stepping,
// counting and slicing all advance by the length utf8_read reports, so they agree on where
// characters lie even in malformed text. The three UTF-16 to byte conversions share from_str16,
// which writes through utf8_push_cp. utf8_is_valid and wtf8_to_str16 classify lead bytes
// themselves instead of calling utf8_read.
static constexpr uint32_t REPLACEMENT = 0xFFFD;

int is_cont_byte(uint32_t c) { return c >= 0x80 && c <= 0xBF ? 1 : 0; }

int utf8_is_valid(const void* p, uint64_t n) {
    auto* s = static_cast<const uint8_t*>(p);
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = s[i];
        if (b < 0x80) {
            i++;
            continue;
        }
        uint64_t follow;
        uint32_t lo = 0x80, hi = 0xBF;  // range of the first following byte
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            // Each narrowed bound shuts out one bad group: E0 9F would spell a value below 0x800,
            // ED A0 a surrogate, F0 8F a value below 0x10000, and F4 90 the value 0x110000.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return 0;
        }
        // i < n holds here, so the subtraction cannot wrap. The test must precede the reads of the
        // following bytes.
        if (follow > n - i - 1) return 0;
        if (s[i + 1] < lo || s[i + 1] > hi) return 0;
        for (uint64_t k = 2; k <= follow; k++)
            if (!is_cont_byte(s[i + k])) return 0;
        i += follow + 1;
    }
    return 1;
}

int bytes_is_str(const Bytes& b) { return utf8_is_valid(b.data, b.length); }

// Length 1 makes a reader resume at the very next byte: E2 82 41 reads as two bad characters, then
// 0x41.
Utf8Read utf8_bad_char() { return Utf8Read{REPLACEMENT, 1, 0}; }

Utf8Read utf8_read(Span s, uint64_t i) {
    // Length 0 would stall a loop that advances by it, so callers test the position first.
    if (i >= s.length) return Utf8Read{0, 0, 0};
    const uint8_t* p = s.data;
    uint64_t n = s.length;
    uint32_t b = p[i];
    if (b < 0x80) return Utf8Read{b, 1, 1};
    if (b <= 0xC1 || b >= 0xF5) return utf8_bad_char();
    if (b <= 0xDF) {
        if (n - i < 2 || !is_cont_byte(p[i + 1])) return utf8_bad_char();
        return Utf8Read{((b & 0x1F) << 6) | (p[i + 1] & 0x3Fu), 2, 1};
    }
    if (b <= 0xEF) {
        if (n - i < 3 || !is_cont_byte(p[i + 1]) || !is_cont_byte(p[i + 2])) return utf8_bad_char();
        uint32_t c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
        // The value is checked after decoding: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC and
        // passes, while ED A0 80 gives 0xD800 and is refused.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return utf8_bad_char();
        return Utf8Read{c, 3, 1};
    }
    if (n - i < 4 || !is_cont_byte(p[i + 1]) || !is_cont_byte(p[i + 2]) || !is_cont_byte(p[i + 3]))
        return utf8_bad_char();
    uint32_t c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
    if (c < 0x10000 || c > 0x10FFFF) return utf8_bad_char();
    return Utf8Read{c, 4, 1};
}

uint64_t utf8_next(Span s, uint64_t i) {
    if (i >= s.length) return s.length;
    uint64_t next = i + utf8_read(s, i).length;
    return next < s.length ? next : s.length;
}

// Steps back over following bytes until a byte that is not one: in C3 A9, from 2 it passes A9 and
// answers 0. After four following bytes in a row it gives up and answers i - 4, which bounds the
// work on malformed text.
uint64_t utf8_before(Span s, uint64_t i) {
    if (i == 0) return 0;
    uint64_t pos = i < s.length ? i : s.length;
    for (int k = 0; k < 4; k++) {
        if (pos == 0) return 0;
        if (!is_cont_byte(s.data[pos - 1])) return pos - 1;
        pos--;
    }
    return pos;
}

int utf8_is_limit(Span s, uint64_t i) {
    return i == 0 || i >= s.length || !is_cont_byte(s.data[i]) ? 1 : 0;
}

uint64_t utf8_count(Span s) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.length; i += utf8_read(s, i).length) n++;
    return n;
}

// Both ends stop at the text's end, so b never falls below a. For 61 C3 A9 62 with first 1 and
// count 1, a is 1 and b is 3.
Span utf8_part(Span s, uint64_t first, uint64_t count) {
    uint64_t a = 0;
    for (uint64_t k = 0; k < first && a < s.length; k++) a = utf8_next(s, a);
    uint64_t b = a;
    for (uint64_t k = 0; k < count && b < s.length; k++) b = utf8_next(s, b);
    return span_part(s, a, b - a);
}

void utf8_push_cp(Bytes& b, uint32_t c) {
    if (c < 0x80) {
        bytes_push(b, c);
    } else if (c < 0x800) {
        bytes_push(b, 0xC0 + (c >> 6));
        bytes_push(b, 0x80 + (c & 0x3F));
    } else if (c < 0x10000) {
        bytes_push(b, 0xE0 + (c >> 12));
        bytes_push(b, 0x80 + ((c >> 6) & 0x3F));
        bytes_push(b, 0x80 + (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        bytes_push(b, 0xF0 + (c >> 18));
        bytes_push(b, 0x80 + ((c >> 12) & 0x3F));
        bytes_push(b, 0x80 + ((c >> 6) & 0x3F));
        bytes_push(b, 0x80 + (c & 0x3F));
    } else {
        // Recurses once only, since 0xFFFD takes the three-byte branch.
        utf8_push_cp(b, REPLACEMENT);  // no byte form
    }
}

void utf8_append(Bytes& b, uint32_t c) { utf8_push_cp(b, c); }

// How an unpaired surrogate is written while converting UTF-16 to bytes.
enum class Unpaired { FAIL, REPLACE, KEEP };

// Answers 0 only in FAIL mode, which is why the other two callers can drop the result.
static int from_str16(const Str16& src, Bytes& dst, Unpaired mode) {
    dst.length = 0;
    uint64_t i = 0;
    while (i < src.length) {
        uint32_t u = src.data[i];
        if (!is_surrogate(u)) {
            utf8_push_cp(dst, u);
            i++;
            continue;
        }
        // The length test guards the read of the next unit. A high surrogate followed by another
        // high one consumes a single unit, so the second can still pair.
        if (is_high_surrogate(u) && i + 1 < src.length && is_low_surrogate(src.data[i + 1])) {
            utf8_push_cp(dst, combine_surrogates(u, src.data[i + 1]));
            i += 2;
            continue;
        }
        if (mode == Unpaired::FAIL) {
            // Discards what was already written, so a failed conversion leaves no partial text.
            dst.length = 0;
            return 0;
        }
        utf8_push_cp(dst, mode == Unpaired::REPLACE ? REPLACEMENT : u);
        i++;
    }
    return 1;
}

int str16_to_utf8(const Str16& src, Bytes& dst) { return from_str16(src, dst, Unpaired::FAIL); }
void str16_to_utf8_lossy(const Str16& src, Bytes& dst) { (void)from_str16(src, dst, Unpaired::REPLACE); }
void str16_to_wtf8(const Str16& src, Bytes& dst) { (void)from_str16(src, dst, Unpaired::KEEP); }

void wtf8_to_str16(const Bytes& src, Str16& dst) {
    dst.length = 0;
    const uint8_t* p = src.data;
    uint64_t n = src.length;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = p[i];
        uint64_t k;
        uint32_t v;
        if (b < 0x80) {
            k = 1;
            v = b;
        } else if (b <= 0xBF) {
            k = 1;
            v = REPLACEMENT;
        } else if (b <= 0xDF) {
            k = 2;
            v = b & 0x1F;
        } else if (b <= 0xEF) {
            k = 3;
            v = b & 0x0F;
        } else {
            k = 4;
            v = b & 0x07;
        }
        if (k > n - i) {  // cut off by the end: one replacement and no more
            str16_push_cp(dst, REPLACEMENT);
            return;
        }
        // A surrogate in three-byte form comes through as its own value: ED A0 80 gives 0xD, then
        // 0x360, then 0xD800.
        for (uint64_t j = 1; j < k; j++) v = (v << 6) + (p[i + j] & 0x3Fu);
        str16_push_cp(dst, v);
        i += k;
    }
}

void utf8_to_str16(const Bytes& src, Str16& dst) { wtf8_to_str16(src, dst); }

}  // namespace str
