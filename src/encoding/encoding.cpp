/*
 * Works out which encoding a page's bytes are in and decodes the bytes to code points. Two routes
 * share the byte helpers and one templated meta prescan: the label-range functions hand back where
 * a declared label stands, and the small layer turns labels into its own numbers 1 to 8.
 * encoding_sniff picks a number from byte order mark, given label, meta element or default, and
 * decode_into then takes that number. Nothing is kept between calls: the prescan's state lives in
 * a MetaScan on the stack, and the line-ending state in a flag that decode_into owns.
 */
#include "encoding/encoding.h"

#include "encoding/encoding_data.h"

namespace encoding {

namespace {

constexpr uint32_t REPLACEMENT_CHAR = 0xFFFD;

bool is_charset_at(const uint8_t* bytes, uint64_t i, uint64_t end) {
    return i + 7 <= end && range_is(bytes, i, i + 7, "charset", 7);
}

uint64_t skip_ws(const uint8_t* bytes, uint64_t i, uint64_t end) {
    while (i < end && is_ws(bytes[i])) i++;
    return i;
}

// Position just behind the "=" of the first "charset" [whitespace] "=" at or after `from`, or `end`
// when there is none.
uint64_t find_charset_eq(const uint8_t* bytes, uint64_t from, uint64_t end) {
    // A "charset" without "=" does not end the search, so in "charset; charset=x" the second one
    // is found. Callers treat a result equal to `end` as no label, which also covers an "=" that
    // is the last byte.
    for (uint64_t i = from; i + 7 <= end; i++) {
        if (!is_charset_at(bytes, i, end)) continue;
        uint64_t j = skip_ws(bytes, i + 7, end);
        if (j < end && bytes[j] == '=') return j + 1;
    }
    return end;
}

// What a meta element's attributes say, in the two forms the two prescans need.
enum class Pragma : uint8_t { Null, False, True };

struct MetaLabel {  // the registry prescan: a label range
    bool have = false;
    uint64_t start = 0, end = 0;
};

struct MetaSmall {  // the small layer's prescan: an encoding number
    uint32_t enc = 0;
};

// Compares the name read last; valid only after scan_attribute has returned true and before its
// next call.
bool name_is(const MetaScan& s, const char* lit, uint64_t n) { return range_is(s.data, s.name_start, s.name_end, lit, n); }

// Called once per attribute, in page order. The content branch gives way to a label already held
// and the charset branch overwrites it, so a non-empty charset attribute beats content whichever
// comes first. The label is not looked up here, so an unknown one counts as found too.
void meta_attr(MetaScan& s, Pragma& need, bool& got, MetaLabel& m) {
    if (name_is(s, "http-equiv", 10)) {
        // Only noted here, because http-equiv may stand before or after content; prescan weighs it
        // once all attributes are read.
        if (range_is(s.data, s.value_start, s.value_end, "content-type", 12)) got = true;
    } else if (name_is(s, "content", 7)) {
        uint64_t a = 0, b = 0;
        if (!m.have && charset_label_in_content(s.data, s.value_start, s.value_end, &a, &b)) {
            m.have = true, m.start = a, m.end = b, need = Pragma::True;
        }
    } else if (name_is(s, "charset", 7)) {
        if (s.value_end > s.value_start) m.have = true, m.start = s.value_start, m.end = s.value_end, need = Pragma::False;
    }
}

// Same precedence as the MetaLabel overload, but a label counts only if the small layer knows it.
// An unknown one leaves enc at 0, and the prescan can go on to a later meta element.
void meta_attr(MetaScan& s, Pragma& need, bool& got, MetaSmall& m) {
    if (name_is(s, "http-equiv", 10)) {
        if (range_is(s.data, s.value_start, s.value_end, "content-type", 12)) got = true;
    } else if (name_is(s, "content", 7)) {
        if (m.enc == 0) {
            uint32_t e = charset_in_content(s.data, s.value_start, s.value_end);
            if (e != 0) m.enc = e, need = Pragma::True;
        }
    } else if (name_is(s, "charset", 7)) {
        uint32_t e = encoding_from_label(s.data, s.value_start, s.value_end);
        if (e != 0) m.enc = e, need = Pragma::False;
    }
}

bool meta_yields(const MetaLabel& m) { return m.have; }
bool meta_yields(const MetaSmall& m) { return m.enc != 0; }

// The HTML Standard's prescan over the first 1,024 bytes; stops at the first meta element that yields.
template <class M>
bool prescan(const uint8_t* bytes, uint64_t len, M& result) {
    // The cap becomes the cursor's own length, so every scan_at read past 1,024 bytes yields
    // NO_BYTE and an attribute cut by the limit ends there.
    MetaScan s{bytes, len > PRESCAN_LIMIT ? PRESCAN_LIMIT : len, 0, 0, 0, 0, 0};
    while (s.pos < s.len) {
        if (scan_at(s, 0) != '<') {
            s.pos++;
            continue;
        }
        // Comments are passed over whole, so a meta element inside one does not count.
        if (scan_at(s, 1) == '!' && scan_at(s, 2) == '-' && scan_at(s, 3) == '-') {
            s.pos += 4;
            while (s.pos + 2 < s.len) {
                if (scan_at(s, 0) == '-' && scan_at(s, 1) == '-' && scan_at(s, 2) == '>') {
                    s.pos += 3;
                    break;
                }
                s.pos++;
            }
            // Either the comment never closed or at most two bytes remain after it, too few for a
            // meta element.
            if (s.pos + 2 >= s.len) return false;
            continue;
        }
        if (lower(scan_at(s, 1)) == 'm' && lower(scan_at(s, 2)) == 'e' && lower(scan_at(s, 3)) == 't' &&
            lower(scan_at(s, 4)) == 'a' && (is_ws(scan_at(s, 5)) || scan_at(s, 5) == '/')) {
            // Leaves the cursor on the whitespace or slash after "meta", which scan_attribute
            // skips itself.
            s.pos += 5;
            Pragma need = Pragma::Null;
            bool got = false;
            M m{};
            while (scan_attribute(s)) meta_attr(s, need, got, m);
            // A label taken from content needs http-equiv="content-type" in the same element; one
            // from a charset attribute does not. So <meta name="description" content="charset=x">
            // is passed over and the search continues behind it.
            if (need == Pragma::Null || !meta_yields(m) || (need == Pragma::True && !got)) continue;
            result = m;
            return true;
        }
        if (is_alpha(scan_at(s, 1)) || (scan_at(s, 1) == '/' && is_alpha(scan_at(s, 2)))) {
            // Passes "<" and the next byte, then the rest of the tag name. The attributes are read
            // and dropped so that a quoted value such as title="<meta charset=x>" is not mistaken
            // for an element.
            s.pos += 2;
            while (s.pos < s.len && !is_ws(scan_at(s, 0)) && scan_at(s, 0) != '>') s.pos++;
            while (scan_attribute(s)) {
            }
            if (s.pos < s.len) s.pos++;
            continue;
        }
        uint32_t c = scan_at(s, 1);
        if (c == '!' || c == '/' || c == '?') {
            s.pos += 2;
            while (s.pos < s.len && scan_at(s, 0) != '>') s.pos++;
            if (s.pos < s.len) s.pos++;
            continue;
        }
        s.pos++;
    }
    return false;
}

}  // namespace

// ---- Byte-level helpers ----

bool is_ws(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }
bool is_alpha(uint32_t c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A); }
uint32_t lower(uint32_t c) { return c >= 0x41 && c <= 0x5A ? c + 0x20 : c; }
// UTF-16LE and UTF-16BE become UTF-8: the prescan matched the declaration as single ASCII bytes,
// which it could not have done in UTF-16 text.
uint32_t meta_fix(uint32_t number) { return number == 2 || number == 3 ? 1 : number; }

// NO_BYTE lies outside 0 to 255, so comparing the result with a character simply fails at the end
// of the input.
uint32_t byte_at(const uint8_t* bytes, uint64_t len, uint64_t i) { return i < len ? bytes[i] : NO_BYTE; }

uint32_t scan_at(const MetaScan& s, uint64_t off) {
    uint64_t i = s.pos + off;
    // The first test catches a sum that wrapped around, which would otherwise pass as a small
    // index.
    return i >= s.pos && i < s.len ? s.data[i] : NO_BYTE;
}

void scan_ws(MetaScan& s) {
    while (is_ws(scan_at(s, 0))) s.pos++;
}

// Ignores ASCII case on the page's side only, so `lit` must be given in lower case. `lit_len` is
// its length without the terminator, and a range of another length never matches.
bool range_is(const uint8_t* bytes, uint64_t start, uint64_t end, const char* lit, uint64_t lit_len) {
    if (end < start || end - start != lit_len) return false;
    for (uint64_t i = 0; i < lit_len; i++)
        if (lower(bytes[start + i]) != uint8_t(lit[i])) return false;
    return true;
}

// ---- Sniffing ----

uint32_t bom_encoding(const uint8_t* bytes, uint64_t len) {
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 1;
    if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return 2;
    if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return 3;
    return 0;
}

uint64_t bom_length(const uint8_t* bytes, uint64_t len) {
    uint32_t e = bom_encoding(bytes, len);
    return e == 1 ? 3 : e != 0 ? 2 : 0;
}

// Finds the label in a header value: "text/html; charset=utf-8" gives the range 18 to 23. On false
// the outputs may still hold an empty range, as for charset="".
bool header_label_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end) {
    *out_start = 0, *out_end = 0;
    if (len == 0) return false;
    uint64_t j = find_charset_eq(bytes, 0, len);
    if (j >= len) return false;
    j = skip_ws(bytes, j, len);
    if (j >= len) return false;
    uint64_t start, end;
    if (bytes[j] == '"' || bytes[j] == '\'') {
        uint8_t q = bytes[j];
        start = end = j + 1;
        while (end < len && bytes[end] != q) end++;  // an unclosed quote runs to the end
    } else {
        start = end = j;
        while (end < len && bytes[end] != ';' && !is_ws(bytes[end])) end++;
    }
    *out_start = start, *out_end = end;
    return end > start;
}

// Differs from header_label_range in that an unclosed quote means no label. The outputs are left
// untouched on the early returns, so callers set them beforehand.
bool charset_label_in_content(const uint8_t* bytes, uint64_t start, uint64_t end, uint64_t* out_start,
                              uint64_t* out_end) {
    if (end < start) return false;
    uint64_t j = find_charset_eq(bytes, start, end);
    if (j >= end) return false;
    j = skip_ws(bytes, j, end);
    if (j >= end) return false;
    uint64_t a, b;
    if (bytes[j] == '"' || bytes[j] == '\'') {
        uint8_t q = bytes[j];
        a = b = j + 1;
        while (b < end && bytes[b] != q) b++;
        if (b >= end) return false;  // the quote must be closed
    } else {
        a = b = j;
        while (b < end && bytes[b] != ';' && !is_ws(bytes[b])) b++;
    }
    *out_start = a, *out_end = b;
    return b > a;
}

// Reads one attribute into the four range fields and returns false at ">" or the scan limit,
// without passing the ">". Each true result has consumed at least one byte, so loops over it end.
// For "<meta charset=utf-8>" with pos at 5, the name is 6 to 13 and the value 14 to 19.
bool scan_attribute(MetaScan& s) {
    while (is_ws(scan_at(s, 0)) || scan_at(s, 0) == '/') s.pos++;
    if (s.pos >= s.len || scan_at(s, 0) == '>') return false;
    s.name_start = s.pos;
    for (;;) {
        uint32_t c = scan_at(s, 0);
        // An "=" in first place belongs to the name; this also guarantees progress.
        if (c == NO_BYTE || is_ws(c) || c == '/' || c == '>' || (c == '=' && s.pos > s.name_start)) break;
        s.pos++;
    }
    s.name_end = s.pos;
    // An attribute without "=" keeps this empty value.
    s.value_start = s.value_end = s.pos;
    scan_ws(s);
    if (scan_at(s, 0) != '=') return true;
    s.pos++;
    scan_ws(s);
    uint32_t c = scan_at(s, 0);
    if (c == NO_BYTE) return true;
    if (c == '"' || c == '\'') {
        s.pos++;
        s.value_start = s.pos;
        while (scan_at(s, 0) != NO_BYTE && scan_at(s, 0) != c) s.pos++;
        s.value_end = s.pos;
        if (s.pos < s.len) s.pos++;
        return true;
    }
    if (c == '>') {
        s.value_start = s.value_end = s.pos;
        return true;
    }
    s.value_start = s.pos;
    while (scan_at(s, 0) != NO_BYTE && !is_ws(scan_at(s, 0)) && scan_at(s, 0) != '>') s.pos++;
    s.value_end = s.pos;
    return true;
}

bool prescan_meta_label_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end) {
    *out_start = 0, *out_end = 0;
    MetaLabel m;
    if (!prescan(bytes, len, m)) return false;
    *out_start = m.start, *out_end = m.end;
    return true;
}

// ---- The small encoding layer ----

namespace {

// `len` must equal the length of `text`, since range_is compares lengths first; `enc` is one of
// the SMALL_ numbers.
struct SmallLabel {
    const char* text;
    uint8_t len;
    uint8_t enc;
};

constexpr SmallLabel SMALL_LABELS[] = {
    {"utf-8", 5, 1}, {"utf8", 4, 1},
    {"utf-16le", 8, 2}, {"utf-16", 6, 2}, {"utf16le", 7, 2},
    {"utf-16be", 8, 3}, {"utf16be", 7, 3},
    {"windows-1252", 12, 4}, {"iso-8859-1", 10, 4}, {"iso8859-1", 9, 4}, {"iso88591", 8, 4},
    {"latin1", 6, 4}, {"ascii", 5, 4}, {"us-ascii", 8, 4}, {"l1", 2, 4}, {"cp819", 5, 4},
    {"cp1252", 6, 4}, {"1252", 4, 4}, {"x-cp1252", 8, 4}, {"ansi_x3.4-1968", 14, 4},
    {"windows-1251", 12, 5}, {"cp1251", 6, 5}, {"x-cp1251", 8, 5},
    {"iso-8859-2", 10, 6}, {"iso8859-2", 9, 6}, {"latin2", 6, 6}, {"iso88592", 8, 6},
    {"iso-8859-5", 10, 7}, {"iso8859-5", 9, 7}, {"cyrillic", 8, 7},
    {"iso-8859-15", 11, 8}, {"iso8859-15", 10, 8}, {"latin-9", 7, 8}, {"latin9", 6, 8}, {"l9", 2, 8},
    {"iso885915", 9, 8},
};
static_assert(sizeof(SMALL_LABELS) / sizeof(SMALL_LABELS[0]) == 36);

// Indexed by small encoding number, in step with the length table below; entry 0 also serves
// numbers above 8.
constexpr const char* SMALL_NAMES[9] = {"none", "UTF-8", "UTF-16LE", "UTF-16BE", "windows-1252",
                                        "windows-1251", "ISO-8859-2", "ISO-8859-5", "ISO-8859-15"};
constexpr uint8_t SMALL_NAME_LEN[9] = {4, 5, 8, 8, 12, 12, 10, 10, 11};

}  // namespace

// Surrounding whitespace is trimmed and case ignored, so " UTF-8 " gives 1. An empty or unknown
// label gives SMALL_NONE.
uint32_t encoding_from_label(const uint8_t* bytes, uint64_t start, uint64_t end) {
    while (start < end && is_ws(bytes[start])) start++;
    while (end > start && is_ws(bytes[end - 1])) end--;
    if (start >= end) return SMALL_NONE;
    for (const SmallLabel& l : SMALL_LABELS)
        if (range_is(bytes, start, end, l.text, l.len)) return l.enc;
    return SMALL_NONE;
}

uint64_t encoding_name_length(uint32_t small) { return SMALL_NAME_LEN[small <= 8 ? small : 0]; }

// Returns 0 behind the last character, so a caller can read the name up to that zero.
uint32_t encoding_name_at(uint32_t small, uint64_t i) {
    uint32_t k = small <= 8 ? small : 0;
    return i < SMALL_NAME_LEN[k] ? uint8_t(SMALL_NAMES[k][i]) : 0;
}

uint32_t charset_in_content(const uint8_t* bytes, uint64_t start, uint64_t end) {
    uint64_t a = 0, b = 0;
    if (!charset_label_in_content(bytes, start, end, &a, &b)) return SMALL_NONE;
    return encoding_from_label(bytes, a, b);
}

uint32_t prescan_meta(const uint8_t* bytes, uint64_t len) {
    MetaSmall m;
    if (!prescan(bytes, len, m)) return SMALL_NONE;
    return meta_fix(m.enc);
}

// The first source that gives an encoding wins. `label` must be the bare label: a whole header
// value matches no table entry and falls through to the prescan, as does an unknown label.
uint32_t encoding_sniff(const uint8_t* bytes, uint64_t len, const uint8_t* label, uint64_t label_len) {
    uint32_t e = bom_encoding(bytes, len);
    if (e != 0) return e;
    if (label_len > 0) {
        e = encoding_from_label(label, 0, label_len);
        if (e != 0) return e;
    }
    e = prescan_meta(bytes, len);
    return e != 0 ? e : SMALL_WINDOWS_1252;
}

uint32_t single_byte(uint32_t small, uint32_t b) {
    switch (small) {
        case SMALL_WINDOWS_1252: return encoding_data::windows_1252(b);
        case SMALL_WINDOWS_1251: return encoding_data::windows_1251(b);
        case SMALL_ISO_8859_2: return encoding_data::iso_8859_2(b);
        case SMALL_ISO_8859_5: return encoding_data::iso_8859_5(b);
        case SMALL_ISO_8859_15: return encoding_data::iso_8859_15(b);
        // Any other number maps each byte to the code point of the same value.
        default: return b;
    }
}

// Turns CR LF and a lone CR into one LF. The LF is pushed at the CR, and `cr` remembers to drop an
// LF that follows directly: CR LF LF gives two LFs. The flag must start at 0 and be passed on
// unchanged through one input.
void push_norm(CpBuf& out, uint32_t cp, uint8_t* cr) {
    if (cp == 0x0D) {
        mem::cp_push(out, 0x0A);
        *cr = 1;
        return;
    }
    if (cp == 0x0A && *cr) {
        *cr = 0;
        return;
    }
    *cr = 0;
    mem::cp_push(out, cp);
}

void decode_into(uint32_t small, const uint8_t* bytes, uint64_t len, CpBuf& out) {
    out.len = 0;
    uint8_t cr = 0;
    // A byte order mark is skipped whichever kind it is, even if `small` names another encoding;
    // after encoding_sniff the two agree.
    uint64_t i = bom_length(bytes, len);
    if (small == SMALL_UTF_16LE || small == SMALL_UTF_16BE) {
        bool be = small == SMALL_UTF_16BE;
        auto unit = [&](uint64_t at) -> uint32_t {
            return be ? uint32_t(bytes[at]) << 8 | bytes[at + 1] : uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
        };
        while (i + 1 < len) {
            uint32_t u = unit(i);
            // Needs all four bytes of the pair. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. Without a partner only this unit is consumed, so the next is read on its
            // own.
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < len) {
                uint32_t u2 = unit(i + 2);
                if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                    push_norm(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00), &cr);
                    i += 4;
                    continue;
                }
            }
            // A surrogate without its partner is no scalar value: it must not reach the parser.
            push_norm(out, u >= 0xD800 && u <= 0xDFFF ? REPLACEMENT_CHAR : u, &cr);
            i += 2;
        }
        // An odd last byte is a truncated unit, not nothing.
        if (i < len) push_norm(out, REPLACEMENT_CHAR, &cr);
        return;
    }
    if (small == SMALL_UTF_8) {
        while (i < len) {
            uint32_t b = bytes[i];
            if (b < 0x80) {
                push_norm(out, b, &cr);
                i++;
                continue;
            }
            uint64_t k = 0;
            uint32_t v = 0, min = 0;
            // `k` is the number of continuation bytes and `min` the smallest value that needs this
            // length. Bytes that cannot lead a sequence leave k at 0 and count as errors. E2 82 AC
            // starts with v = 2, then becomes 0x82 and finally 0x20AC.
            if (b >= 0xC2 && b <= 0xDF) k = 1, v = b & 0x1F, min = 0x80;
            else if (b >= 0xE0 && b <= 0xEF) k = 2, v = b & 0x0F, min = 0x800;
            else if (b >= 0xF0 && b <= 0xF4) k = 3, v = b & 0x07, min = 0x10000;
            bool good = k != 0 && i + k < len;
            for (uint64_t j = 1; good && j <= k; j++) {
                uint32_t c = bytes[i + j];
                if (c < 0x80 || c > 0xBF) good = false;
                else v = v << 6 | (c & 0x3F);
            }
            // Rejects what the bit pattern alone lets through: E0 80 80 is overlong, ED A0 80 is
            // the surrogate D800, and F4 90 80 80 is 0x110000.
            if (good && (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))) good = false;
            if (!good) {
                push_norm(out, REPLACEMENT_CHAR, &cr);
                // Only the lead is consumed, and the bytes after it are judged anew: E2 82 41
                // gives two U+FFFD and then "A".
                i++;
                continue;
            }
            push_norm(out, v, &cr);
            i += k + 1;
        }
        return;
    }
    for (; i < len; i++) push_norm(out, single_byte(small, bytes[i]), &cr);
}

}  // namespace encoding
