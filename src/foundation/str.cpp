#include "foundation/str.h"

#include "foundation/mem.h"

namespace str {

// ---- Memory routines. Pages come from the same mapping routine as every other buffer.

void write_all(int32_t fd, const void* p, uint64_t n) { (void)mem::write_all(fd, p, n); }  // stops silently

// ---- Byte strings.

// The capacity that covers need, doubling from cap (or first); 0 when it would pass the limit.
static uint64_t doubled(uint64_t cap, uint64_t first, uint64_t need, uint64_t limit) {
    if (need > limit) return 0;
    uint64_t c = cap ? cap : first;
    while (c < need) c *= 2;  // need <= limit <= 2^60 keeps c from overflowing
    return c;
}

void bytes_init(Bytes& b) { b = Bytes{nullptr, 0, 0}; }
Bytes bytes_new() { return Bytes{nullptr, 0, 0}; }

void bytes_free(Bytes& b) {
    if (b.data != nullptr) heap_free(b.data, b.capacity);
    b = Bytes{nullptr, 0, 0};
}

void bytes_reserve(Bytes& b, uint64_t n) {
    if (b.capacity >= n) return;
    (void)mem::block_grow(b.data, b.length, b.capacity, n, BYTES_FIRST_CAP, GROW_LIMIT);
}

void bytes_push(Bytes& b, uint32_t byte) {
    if (b.length >= b.capacity) {
        bytes_reserve(b, b.length + 1);
        if (b.length >= b.capacity) return;
    }
    b.data[b.length++] = uint8_t(byte);
}

void bytes_append(Bytes& b, const void* p, uint64_t n) {
    if (n == 0) return;
    auto* src = static_cast<const uint8_t*>(p);
    if (b.capacity - b.length < n) {
        if (n > GROW_LIMIT) return;
        // Bytes of b's own block move with it when it grows.
        bool own = b.data != nullptr && src >= b.data && src < b.data + b.length;
        uint64_t off = own ? uint64_t(src - b.data) : 0;
        bytes_reserve(b, b.length + n);
        if (b.capacity - b.length < n) return;
        if (own) src = b.data + off;
    }
    mem_copy(b.data + b.length, src, n);
    b.length += n;
}

uint64_t bytes_len(const Bytes& b) { return b.length; }
uint32_t bytes_at(const Bytes& b, uint64_t i) { return i < b.length ? b.data[i] : 0; }
void bytes_clear(Bytes& b) { b.length = 0; }

int bytes_eq(const Bytes& a, const Bytes& b) {
    return a.length == b.length && mem_eq(a.data, b.data, a.length) ? 1 : 0;
}

void bytes_write(int32_t fd, const Bytes& b) { write_all(fd, b.data, b.length); }
Span span_of_bytes(const Bytes& b) { return Span{b.data, b.length}; }

// Appends count copies of one byte, making room once; stops at the first byte that finds none.
static void push_run(Bytes& b, uint32_t byte, uint64_t count) {
    if (count == 0) return;
    if (count <= GROW_LIMIT) bytes_reserve(b, b.length + count);
    for (uint64_t i = 0; i < count; i++) {
        if (b.length >= b.capacity) return;
        b.data[b.length++] = uint8_t(byte);
    }
}

// ---- Spans.

Span span(const void* p, uint64_t n) { return Span{static_cast<const uint8_t*>(p), n}; }
Span span_empty() { return Span{nullptr, 0}; }

uint64_t c_length(const char* p) {
    if (p == nullptr) return 0;
    uint64_t n = 0;
    while (p[n] != 0) n++;
    return n;
}

Span span_of_c(const char* p) { return span(p, c_length(p)); }
int is_empty(Span s) { return s.length == 0 ? 1 : 0; }
uint64_t length(Span s) { return s.length; }
uint32_t chars(Span s, uint64_t i) { return i < s.length ? s.data[i] : 0; }

Span span_part(Span s, uint64_t start, uint64_t count) {
    if (start >= s.length) return Span{s.data, 0};
    uint64_t rest = s.length - start;
    return Span{s.data + start, count < rest ? count : rest};
}

Span span_ab(Span s, uint64_t start) { return span_part(s, start, s.length); }
Span span_to(Span s, uint64_t n) { return Span{s.data, n < s.length ? n : s.length}; }

// ---- Character classes and case.

int is_whitespace(uint32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D) ? 1 : 0; }
int is_digit(uint32_t c) { return c >= 0x30 && c <= 0x39 ? 1 : 0; }
int is_hex_digit(uint32_t c) { return hex_value(c) >= 0 ? 1 : 0; }
int is_upper_letter(uint32_t c) { return c >= 0x41 && c <= 0x5A ? 1 : 0; }
int is_lower_letter(uint32_t c) { return c >= 0x61 && c <= 0x7A ? 1 : 0; }
int is_letter(uint32_t c) { return is_upper_letter(c) | is_lower_letter(c); }
int is_alphanumeric(uint32_t c) { return is_letter(c) | is_digit(c); }

int64_t hex_value(uint32_t c) {
    if (c >= 0x30 && c <= 0x39) return int64_t(c) - 0x30;
    if (c >= 0x61 && c <= 0x66) return int64_t(c) - 0x57;
    if (c >= 0x41 && c <= 0x46) return int64_t(c) - 0x37;
    return -1;
}

uint32_t big_char(uint32_t c) { return is_lower_letter(c) ? c - 0x20 : c; }
uint32_t small_char(uint32_t c) { return is_upper_letter(c) ? c + 0x20 : c; }

// ---- Comparison.

int equal(Span a, Span b) { return a.length == b.length && mem_eq(a.data, b.data, a.length) ? 1 : 0; }

static int64_t compare_by(Span a, Span b, bool fold) {
    uint64_t n = a.length < b.length ? a.length : b.length;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t x = a.data[i], y = b.data[i];
        if (fold) {
            x = small_char(x);
            y = small_char(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.length == b.length) return 0;
    return a.length < b.length ? -1 : 1;
}

int64_t compare(Span a, Span b) { return compare_by(a, b, false); }
int64_t compare_without_case(Span a, Span b) { return compare_by(a, b, true); }
int equal_without_case(Span a, Span b) {
    return a.length == b.length && compare_by(a, b, true) == 0 ? 1 : 0;
}

int starts_with(Span a, Span b) {
    return b.length <= a.length && mem_eq(a.data, b.data, b.length) ? 1 : 0;
}

int ends_with(Span a, Span b) {
    return b.length <= a.length && mem_eq(a.data + (a.length - b.length), b.data, b.length) ? 1 : 0;
}

// ---- Search.

uint64_t find_char_ab(Span s, uint32_t byte, uint64_t start) {
    for (uint64_t i = start; i < s.length; i++)
        if (s.data[i] == byte) return i;
    return npos;
}

uint64_t find_char(Span s, uint32_t byte) { return find_char_ab(s, byte, 0); }

uint64_t find_char_back(Span s, uint32_t byte) {
    for (uint64_t i = s.length; i > 0; i--)
        if (s.data[i - 1] == byte) return i - 1;
    return npos;
}

uint64_t find_ab(Span s, Span needle, uint64_t start) {
    if (needle.length == 0) return start <= s.length ? start : npos;
    if (needle.length > s.length) return npos;
    uint64_t last = s.length - needle.length;
    for (uint64_t i = start; i <= last; i++)
        if (s.data[i] == needle.data[0] && mem_eq(s.data + i, needle.data, needle.length)) return i;
    return npos;
}

uint64_t find(Span s, Span needle) { return find_ab(s, needle, 0); }

uint64_t find_back(Span s, Span needle) {
    if (needle.length == 0) return s.length;
    if (needle.length > s.length) return npos;
    for (uint64_t i = s.length - needle.length + 1; i > 0; i--)
        if (mem_eq(s.data + (i - 1), needle.data, needle.length)) return i - 1;
    return npos;
}

int contains(Span s, Span needle) { return find(s, needle) != npos ? 1 : 0; }
int contains_char(Span s, uint32_t byte) { return find_char(s, byte) != npos ? 1 : 0; }

uint64_t count_char(Span s, uint32_t byte) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.length; i++) n += s.data[i] == byte;
    return n;
}

uint64_t count_part(Span s, Span needle) {
    if (needle.length == 0 || needle.length > s.length) return 0;
    uint64_t n = 0;
    uint64_t at = find_ab(s, needle, 0);
    while (at != npos) {
        n++;
        at = find_ab(s, needle, at + needle.length);
    }
    return n;
}

static bool in_set(Span set, uint8_t c) {
    for (uint64_t i = 0; i < set.length; i++)
        if (set.data[i] == c) return true;
    return false;
}

uint64_t find_not_out(Span s, Span set, uint64_t start) {
    for (uint64_t i = start; i < s.length; i++)
        if (!in_set(set, s.data[i])) return i;
    return npos;
}

// ---- Trimming and affixes.

Span trim_left(Span s) {
    uint64_t i = 0;
    while (i < s.length && is_whitespace(s.data[i])) i++;
    return span_part(s, i, s.length - i);
}

Span trim_right(Span s) {
    uint64_t end = s.length;
    while (end > 0 && is_whitespace(s.data[end - 1])) end--;
    return span_part(s, 0, end);
}

Span trim(Span s) { return trim_right(trim_left(s)); }

Span trim_set(Span s, Span set) {
    uint64_t start = 0;
    while (start < s.length && in_set(set, s.data[start])) start++;
    uint64_t end = s.length;
    while (end > start && in_set(set, s.data[end - 1])) end--;
    return span_part(s, start, end - start);
}

Span without_prefix(Span s, Span prefix) { return starts_with(s, prefix) ? span_ab(s, prefix.length) : s; }
Span without_suffix(Span s, Span suffix) {
    return ends_with(s, suffix) ? span_to(s, s.length - suffix.length) : s;
}

// ---- Splitting.

Divisor divisor_new(Span text, Span separator) {
    return Divisor{text, separator, 0, DIVIDE_AT_SEPARATOR, 0};
}

Divisor divisor_whitespace(Span text) { return Divisor{text, span_empty(), 0, DIVIDE_AT_WHITESPACE, 0}; }

int divisor_next(Divisor& d, Span& out) {
    if (d.done) return 0;
    const Span& t = d.text;
    if (d.mode == DIVIDE_AT_WHITESPACE) {
        uint64_t i = d.position;
        while (i < t.length && is_whitespace(t.data[i])) i++;
        if (i >= t.length) {
            d.position = t.length;
            d.done = 1;
            return 0;
        }
        uint64_t end = i;
        while (end < t.length && !is_whitespace(t.data[end])) end++;
        out = span_part(t, i, end - i);
        d.position = end;
        return 1;
    }
    if (d.separator.length == 0) {
        d.done = 1;
        out = t;
        return 1;
    }
    uint64_t k = find_ab(t, d.separator, d.position);
    if (k == npos) {
        d.done = 1;
        out = span_ab(t, d.position);
        return 1;
    }
    out = span_part(t, d.position, k - d.position);
    d.position = k + d.separator.length;
    return 1;
}

uint64_t parts_count(Span text, Span separator) {
    return separator.length == 0 ? 1 : count_part(text, separator) + 1;
}

// ---- Building.

void append(Bytes& b, Span s) { bytes_append(b, s.data, s.length); }
void append_char(Bytes& b, uint32_t byte) { bytes_push(b, byte); }

void set(Bytes& b, Span s) {
    // A span inside b's own block lies at or after its start, so the forward copy is sound,
    // and it needs no growth.
    b.length = 0;
    append(b, s);
}

void repeat(Bytes& b, Span s, uint64_t n) {
    if (s.length == 0 || n == 0) return;
    uint64_t total;
    if (__builtin_mul_overflow(s.length, n, &total) || total > GROW_LIMIT) return;
    // One copy at a time, so a span inside b's own block follows it when it moves; the first
    // copy that finds no room ends the run.
    bool own = b.data != nullptr && s.data >= b.data && s.data < b.data + b.length;
    uint64_t off = own ? uint64_t(s.data - b.data) : 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t before = b.length;
        append(b, s);
        if (b.length == before) return;
        if (own) s.data = b.data + off;
    }
}

void join_part(Bytes& b, Span part, Span separator) {
    if (b.length > 0) append(b, separator);
    append(b, part);
}

void fill_left(Bytes& b, Span s, uint64_t width, uint32_t fill) {
    push_run(b, fill, width > s.length ? width - s.length : 0);
    append(b, s);
}

void fill_right(Bytes& b, Span s, uint64_t width, uint32_t fill) {
    append(b, s);
    push_run(b, fill, width > s.length ? width - s.length : 0);
}

static void after_mapped(Bytes& b, Span s, uint32_t (*map)(uint32_t)) {
    b.length = 0;
    bytes_reserve(b, s.length);
    if (b.capacity < s.length) return;
    for (uint64_t i = 0; i < s.length; i++) b.data[i] = uint8_t(map(s.data[i]));
    b.length = s.length;
}

void after_big(Bytes& b, Span s) { after_mapped(b, s, big_char); }
void after_small(Bytes& b, Span s) { after_mapped(b, s, small_char); }

void big_here(Bytes& b) {
    for (uint64_t i = 0; i < b.length; i++) b.data[i] = uint8_t(big_char(b.data[i]));
}

void small_here(Bytes& b) {
    for (uint64_t i = 0; i < b.length; i++) b.data[i] = uint8_t(small_char(b.data[i]));
}

uint64_t replace(Bytes& out, Span text, Span old_text, Span new_text) {
    out.length = 0;
    if (old_text.length == 0 || old_text.length > text.length) {
        append(out, text);
        return 0;
    }
    uint64_t count = 0;
    uint64_t pos = 0;
    while (pos < text.length) {
        uint64_t at = find_ab(text, old_text, pos);
        if (at == npos) {
            append(out, span_ab(text, pos));
            break;
        }
        append(out, span_part(text, pos, at - pos));
        append(out, new_text);
        count++;
        pos = at + old_text.length;
    }
    return count;
}

uint64_t replace_first(Bytes& out, Span text, Span old_text, Span new_text) {
    out.length = 0;
    uint64_t at = old_text.length == 0 ? npos : find(text, old_text);
    if (at == npos) {
        append(out, text);
        return 0;
    }
    append(out, span_to(text, at));
    append(out, new_text);
    append(out, span_ab(text, at + old_text.length));
    return 1;
}

uint64_t replace_char_here(Bytes& b, uint32_t old_byte, uint32_t new_byte) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < b.length; i++) {
        if (b.data[i] == old_byte) {
            b.data[i] = uint8_t(new_byte);
            n++;
        }
    }
    return n;
}

// ---- UTF-16 strings.

void str16_init(Str16& s) { s = Str16{nullptr, 0, 0}; }
Str16 str16_new() { return Str16{nullptr, 0, 0}; }

void str16_free(Str16& s) {
    if (s.data != nullptr) heap_free(s.data, 2 * s.capacity);
    s = Str16{nullptr, 0, 0};
}

void str16_reserve(Str16& s, uint64_t n) {
    if (s.capacity >= n) return;
    uint64_t c = doubled(s.capacity, STR16_FIRST_CAP, n, GROW_LIMIT / 2);
    if (c == 0) return;
    auto* blk = static_cast<uint16_t*>(heap_alloc(2 * c));
    if (blk == nullptr) return;
    mem_copy(blk, s.data, 2 * s.length);
    heap_free(s.data, 2 * s.capacity);
    s.data = blk;
    s.capacity = c;
}

void str16_push(Str16& s, uint32_t unit) {
    if (s.length >= s.capacity) {
        str16_reserve(s, s.length + 1);
        if (s.length >= s.capacity) return;
    }
    s.data[s.length++] = uint16_t(unit);
}

void str16_push_cp(Str16& s, uint32_t c) {
    if (c <= 0xFFFF) {
        str16_push(s, c);
        return;
    }
    uint32_t v = c - 0x10000;
    str16_push(s, 0xD800 + (v >> 10));
    str16_push(s, 0xDC00 + (v & 0x3FF));
}

uint64_t str16_len(const Str16& s) { return s.length; }
uint32_t str16_at(const Str16& s, uint64_t i) { return i < s.length ? s.data[i] : 0; }
void str16_set(Str16& s, uint64_t i, uint32_t unit) {
    if (i < s.length) s.data[i] = uint16_t(unit);
}
void str16_clear(Str16& s) { s.length = 0; }

int str16_eq(const Str16& a, const Str16& b) {
    return a.length == b.length && mem_eq(a.data, b.data, 2 * a.length) ? 1 : 0;
}

int is_high_surrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDBFF ? 1 : 0; }
int is_low_surrogate(uint32_t v) { return v >= 0xDC00 && v <= 0xDFFF ? 1 : 0; }
int is_surrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF ? 1 : 0; }
uint32_t combine_surrogates(uint32_t high, uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace str
