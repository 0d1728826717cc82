/*
 * Resolves the character references the tokenizer meets, starting just after the ampersand, and
 * returns the position where reading goes on. The resulting characters go either to the current
 * attribute value or out as character tokens. Numeric references are computed and then mapped;
 * named ones are matched by the longest prefix found in a sorted table that is read in place from
 * 64-bit words. The table is fetched on first need and remembered in the sink, and FAILED is
 * returned when there is none.
 */
#include "html/entities.h"

#include "html/error_codes.h"

namespace entities {

namespace {

// The lowest byte of a word comes first: offset 13 is word 1, shifted right by 40 bits.
inline uint64_t table_byte(const EntityTable* t, uint64_t off) {
    return (t->words[off >> 3] >> ((off & 7) * 8)) & 0xFF;
}

// Reads within one word only, so the offset must be a multiple of 4; at offset 6 half the value
// would lie in the next word.
inline uint64_t table_u32(const EntityTable* t, uint64_t off) {
    return (t->words[off >> 3] >> ((off & 7) * 8)) & 0xFFFFFFFF;
}

// The HTML Standard's replacements for numeric references to 0x80 to 0x9F; 0 keeps the value.
constexpr uint16_t C1_MAP[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

inline bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Lets callers look ahead without a length check; it relies on END failing the digit, letter and
// punctuation tests.
uint32_t char_at(const CpBuf& input, uint64_t i) { return i < input.len ? input.ptr[i] : END; }

bool is_alnum(uint32_t c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint32_t hex_value(uint32_t c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0xFFFFFFFF;
}

// Besides the one block, the last two code points of every plane count, such as 0x1FFFE, hence the
// mask.
bool is_non_char(uint32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFF) == 0xFFFE || (c & 0xFFFF) == 0xFFFF;
}

bool is_control_char_ref(uint32_t c) {
    // Zero has an error code of its own in numeric_reference.
    if (c == 0) return false;
    if (c == 0x0D) return true;
    if (c == 0x09 || c == 0x0A || c == 0x0C || c == 0x20) return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Surrogates, zero and values out of range become 0xFFFD. 0x80 becomes 0x20AC, while 0x81 has no
// replacement and stays.
uint32_t numeric_map(uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    if (c >= 0x80 && c <= 0x9F && C1_MAP[c - 0x80] != 0) return C1_MAP[c - 0x80];
    return c;
}

void out(TokenSink& sink, uint32_t c, uint8_t into_attribute) {
    if (into_attribute) tokens::tok_attr_value_push(sink, c);
    else tokens::sink_emit_char(sink, c);
}

uint8_t name_length(const EntityTable* t, uint32_t i) {
    if (i >= entities_data::COUNT_NAMES) return 0;
    return uint8_t(table_byte(t, entities_data::OFF_LENGTHS + i));
}

uint32_t name_pos(const EntityTable* t, uint32_t i) {
    if (i >= entities_data::COUNT_NAMES) return 0;
    return uint32_t(table_u32(t, entities_data::OFF_OFFSETS + 4 * uint64_t(i)));
}

uint8_t name_byte(const EntityTable* t, uint32_t i, uint32_t j) {
    if (j >= name_length(t, i)) return 0;
    return uint8_t(table_byte(t, entities_data::OFF_NAMES + name_pos(t, i) + j));
}

uint64_t value(const EntityTable* t, uint32_t i) {
    if (i >= entities_data::COUNT_NAMES) return 0;
    // Values are whole words, so OFF_VALUES must be a multiple of 8.
    return t->words[(entities_data::OFF_VALUES >> 3) + i];
}

const EntityTable* table_build() { return entities_data::image(); }

const EntityTable* table(TokenSink& sink) {
    const EntityTable* t = tokens::sink_entities(sink);
    if (t != nullptr) return t;
    if (tokens::sink_entities_tries(sink)) return nullptr;
    // Set before the attempt, so a failed one is not repeated and later calls get null at once.
    tokens::sink_set_entities_tries(sink, 1);
    t = table_build();
    if (t == nullptr || t->words[0] != entities_data::MAGIC) return nullptr;
    tokens::sink_set_entities(sink, t);
    return t;
}

// The sign tells how the entry stands to the key. A name that is a prefix of the other sorts
// first, so "amp" comes before "amp;"; the table must be sorted the same way for the search to
// work.
int compare(const EntityTable* t, uint32_t i, const uint32_t* key, uint64_t n) {
    uint64_t len = name_length(t, i);
    uint64_t base = entities_data::OFF_NAMES + name_pos(t, i);
    for (uint64_t j = 0; j < len && j < n; j++) {
        uint32_t b = uint32_t(table_byte(t, base + j));
        if (b < key[j]) return -1;
        if (b > key[j]) return 1;
    }
    if (len < n) return -1;
    if (len > n) return 1;
    return 0;
}

namespace {
uint32_t search(const EntityTable* t, const uint32_t* key, uint64_t n);
}  // namespace

// Answers the entry's index plus one, so that 0 can mean no match. The bound on key[0] keeps the
// bucket read below within 256 buckets.
uint32_t lookup(const EntityTable* t, const uint32_t* key, uint64_t n) {
    if (t == nullptr || n == 0 || key[0] > 0xFF) return 0;
    return search(t, key, n);
}

namespace {
// The binary search in the bucket of the first code point (known to be below 0x100).
uint32_t search(const EntityTable* t, const uint32_t* key, uint64_t n) {
    // Each bucket is two 32-bit numbers: the first entry for that code point and the one past the
    // last.
    uint64_t bucket = entities_data::OFF_BUCKETS + 8 * uint64_t(key[0]);
    uint32_t lo = uint32_t(table_u32(t, bucket));
    uint32_t hi = uint32_t(table_u32(t, bucket + 4));
    if (hi > entities_data::COUNT_NAMES) hi = uint32_t(entities_data::COUNT_NAMES);
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        int r = compare(t, mid, key, n);
        if (r == 0) return mid + 1;
        if (r < 0) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}
}  // namespace

// hash_position is that of the '#'. For "&#x41;" the digits start two further on, v becomes 4 * 16
// + 1 = 65, and the position after the semicolon is returned.
uint64_t numeric_reference(const CpBuf& input, uint64_t hash_position, TokenSink& sink, uint8_t into_attribute) {
    uint64_t h = hash_position;
    uint32_t x = char_at(input, h + 1);
    bool hex = x == 'x' || x == 'X';
    uint32_t base = hex ? 16 : 10;
    uint64_t digits = hex ? h + 2 : h + 1;
    uint64_t p = digits;
    uint32_t v = 0;
    for (;;) {
        uint32_t c = char_at(input, p);
        uint32_t d = hex ? hex_value(c) : (is_digit(c) ? c - '0' : 0xFFFFFFFF);
        if (d == 0xFFFFFFFF) break;
        if (v <= 0x10FFFF) {
            v = v * base + d;  // at most 0x10FFFF * 16 + 15, no overflow
            // The value sticks at 0x110000, so further digits are still consumed but can neither
            // overflow nor bring it back into range.
            if (v > 0x10FFFF) v = 0x110000;
        }
        p++;
    }
    // Without digits the characters read so far are written out as they stood, keeping the case of
    // the x, and reading goes on right after them.
    if (p == digits) {
        tokens::sink_error_at(sink, error_codes::ABSENCE_OF_DIGITS_IN_NUMERIC_CHARACTER_REFERENCE, input, digits);
        out(sink, '&', into_attribute);
        out(sink, '#', into_attribute);
        if (hex) out(sink, x, into_attribute);
        return digits;
    }
    uint64_t e = p;
    if (char_at(input, p) == ';') {
        e = p + 1;
    } else {
        tokens::sink_error_at(sink, error_codes::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, input, p);
    }
    // Only the first matching error is reported. The tests use the value as written and the output
    // uses the mapped one: "&#128;" reports a control character yet yields 0x20AC.
    if (v == 0)
        tokens::sink_error_at(sink, error_codes::NULL_CHARACTER_REFERENCE, input, e);
    else if (v > 0x10FFFF)
        tokens::sink_error_at(sink, error_codes::CHARACTER_REFERENCE_OUTSIDE_UNICODE_RANGE, input, e);
    else if (v >= 0xD800 && v <= 0xDFFF)
        tokens::sink_error_at(sink, error_codes::SURROGATE_CHARACTER_REFERENCE, input, e);
    else if (is_non_char(v))
        tokens::sink_error_at(sink, error_codes::NONCHARACTER_CHARACTER_REFERENCE, input, e);
    else if (is_control_char_ref(v))
        tokens::sink_error_at(sink, error_codes::CONTROL_CHARACTER_REFERENCE, input, e);
    out(sink, numeric_map(v), into_attribute);
    return e;
}

uint64_t reference(const CpBuf& input, uint64_t start, uint8_t attribute_rule, TokenSink& sink,
                   uint8_t into_attribute) {
    uint32_t c = char_at(input, start);
    if (c == '#') return numeric_reference(input, start, sink, into_attribute);
    if (!is_alnum(c)) {
        out(sink, '&', into_attribute);
        return start;
    }
    uint32_t cand[MAX_CANDIDATES] = {};
    uint64_t n = 0;
    while (n < MAX_CANDIDATES) {
        uint32_t d = char_at(input, start + n);
        if (is_alnum(d)) {
            cand[n++] = d;
        } else {
            // A semicolon can only be the last candidate, since it ends the name.
            if (d == ';') cand[n++] = d;
            break;
        }
    }
    const EntityTable* t = table(sink);
    if (t == nullptr) return FAILED;
    uint32_t hit = lookup(t, cand, n);
    // Drops one character at a time until a name fits: "notit;" shrinks to "not", and "it;" stays
    // in the input. n is then the length of the match.
    while (hit == 0 && n > 0) {
        n--;
        hit = lookup(t, cand, n);
    }
    if (hit != 0) {
        uint32_t last = cand[n - 1];
        uint32_t next = char_at(input, start + n);
        // In an attribute, a name without a semicolon stays text when '=' or an alphanumeric
        // follows, so "?a=1&copy=2" keeps its "&copy" and no error is reported.
        if (attribute_rule && last != ';' && (next == '=' || is_alnum(next))) {
            out(sink, '&', into_attribute);
            for (uint64_t i = 0; i < n; i++) out(sink, cand[i], into_attribute);
            return start + n;
        }
        if (last != ';')
            tokens::sink_error_at(sink, error_codes::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, input, start + n);
        // The low half holds the first code point, the high half a second one or 0.
        uint64_t v = value(t, hit - 1);
        out(sink, uint32_t(v), into_attribute);
        if ((v >> 32) != 0) out(sink, uint32_t(v >> 32), into_attribute);
        return start + n;
    }
    out(sink, '&', into_attribute);
    uint64_t p = start;
    // The run is read from the input again because it may be longer than the candidate array. A
    // semicolon after it is reported but left for the caller.
    while (is_alnum(char_at(input, p))) {
        out(sink, input.ptr[p], into_attribute);
        p++;
    }
    if (char_at(input, p) == ';')
        tokens::sink_error_at(sink, error_codes::UNKNOWN_NAMED_CHARACTER_REFERENCE, input, p);
    return p;
}

uint64_t char_ref(const CpBuf& input, uint64_t start, uint8_t in_attribute, TokenSink& sink) {
    return reference(input, start, in_attribute, sink, in_attribute);
}

uint64_t char_ref_out(const CpBuf& input, uint64_t start, uint8_t attribute_rule, TokenSink& sink,
                      uint64_t into_attribute) {
    // Reduced to 0 or 1 first, because narrowing to eight bits would turn a value such as 256 into
    // 0.
    return reference(input, start, attribute_rule, sink, into_attribute != 0 ? 1 : 0);
}

}  // namespace entities
