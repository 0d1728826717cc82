/*
 * Turns the word lists of foreign_data into arrays of name ids, then answers spelling adjustments
 * by comparing ids instead of text. adjust_new zeroes the structure, adjust_init fills it once,
 * and the lookups afterwards only read it. The ids mean something only together with the Names
 * table given to adjust_init. While the counts are still 0, every lookup finds nothing and the fix
 * functions return their argument.
 */
#include "html/foreign.h"

#include "html/foreign_data.h"

namespace foreign {

// Must come before adjust_init, which reads ready first and would take a stray non-zero byte for a
// finished table.
void adjust_new(ForeignAdjust& a) { __builtin_memset(&a, 0, sizeof a); }

// Finds the word with the given zero-based index by scanning from the start of b, and returns its
// id. In "sub sup var", index 1 gives the id of "sup". An index past the last word gives 0.
uint32_t word_id(Names& names, const Buf& b, uint64_t index) {
    uint64_t i = 0, k = 0;
    while (i < b.len) {
        while (i < b.len && b.ptr[i] == ' ') i++;
        if (i >= b.len) break;
        uint64_t start = i;
        while (i < b.len && b.ptr[i] != ' ') i++;
        if (k == index) return names::names_of_bytes(names, b.ptr + start, i - start);
        k++;
    }
    return 0;
}

// Words 2i and 2i + 1 form pair i. Both arrays need room for count entries. On failure the earlier
// pairs are already written, but the caller has not set the count, so they stay invisible.
bool pairs_read(Names& names, const Buf& b, uint32_t* lower, uint32_t* mixed, uint64_t count) {
    for (uint64_t i = 0; i < count; i++) {
        uint32_t lo = word_id(names, b, 2 * i), mi = word_id(names, b, 2 * i + 1);
        if (lo == 0 || mi == 0) return false;
        lower[i] = lo;
        mixed[i] = mi;
    }
    return true;
}

// Reads the name's text as a decimal number: "4" gives 4. An invalid id, an empty name or any
// non-digit gives 0.
uint32_t digits_read(const Names& names, uint32_t id) {
    if (id == 0 || id > names.count) return 0;
    const uint8_t* p = names::names_ptr(names, id);
    uint64_t n = names::names_length(names, id);
    uint32_t v = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return 0;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Once ready is set, later calls return at once and ignore their names argument. After a failure
// ready stays 0, and another call builds everything again.
bool adjust_init(ForeignAdjust& a, Names& names) {
    if (a.ready) return true;
    Buf b;
    mem::buf_init(b);
    bool ok = false;
    // Runs once; it exists so that each failure can break out to the single buf_free below.
    do {
        foreign_data::svg_tag_bytes(b);
        if (!pairs_read(names, b, a.svg_tags_lower, a.svg_tags_mixed, foreign_data::SVG_TAG_PAIRS)) break;
        a.svg_tag_count = foreign_data::SVG_TAG_PAIRS;
        // The foreign_data functions append, so without clearing, word 0 would still be the first
        // word of the previous list.
        mem::buf_clear(b);
        foreign_data::svg_attr_bytes(b);
        if (!pairs_read(names, b, a.svg_attrs_lower, a.svg_attrs_mixed, foreign_data::SVG_ATTR_PAIRS)) break;
        a.svg_attr_count = foreign_data::SVG_ATTR_PAIRS;
        mem::buf_clear(b);
        foreign_data::math_attr_bytes(b);
        if (!pairs_read(names, b, a.math_attrs_lower, a.math_attrs_mixed, foreign_data::MATH_ATTR_PAIRS)) break;
        a.math_attr_count = foreign_data::MATH_ATTR_PAIRS;
        mem::buf_clear(b);
        foreign_data::foreign_attr_bytes(b);
        bool rows = true;
        // Four words make a row: row 2 takes words 8 to 11, "xlink:href xlink href 4".
        for (uint64_t i = 0; i < foreign_data::FOREIGN_ATTR_ROWS; i++) {
            uint32_t q = word_id(names, b, 4 * i), pre = word_id(names, b, 4 * i + 1);
            uint32_t loc = word_id(names, b, 4 * i + 2), nsw = word_id(names, b, 4 * i + 3);
            if (q == 0 || loc == 0) {
                rows = false;
                break;
            }
            // "-" only holds the column in place, so that the words after it keep their index; it
            // is stored as prefix 0.
            if (pre != 0 && names::names_equal_ascii(names, pre, reinterpret_cast<const uint8_t*>("-"), 1)) pre = 0;
            a.foreign_attr_names[i] = q;
            a.foreign_attr_prefixes[i] = pre;
            a.foreign_attr_locals[i] = loc;
            a.foreign_attr_ns[i] = digits_read(names, nsw);
        }
        if (!rows) break;
        a.foreign_attr_count = foreign_data::FOREIGN_ATTR_ROWS;
        mem::buf_clear(b);
        foreign_data::extra_bytes(b);
        // The order must match the words of EXTRA one by one, since position is the only link
        // between them.
        uint32_t* extra[foreign_data::EXTRA_WORDS] = {&a.sub,  &a.sup,  &a.var,       &a.span,      &a.encoding, &a.color,
                                                      &a.face, &a.size, &a.text_html, &a.xhtml_xml, &a.mglyph,   &a.malignmark};
        for (uint64_t i = 0; i < foreign_data::EXTRA_WORDS; i++) *extra[i] = word_id(names, b, i);
        ok = a.encoding != 0 && a.span != 0;
    } while (false);
    mem::buf_free(b);
    if (ok) a.ready = 1;
    return ok;
}

namespace {
// Nearly every name in SVG content is in no list: a scan without early exit (which the
// compiler turns into wide compares) says so before the loop that finds the entry.
uint32_t fix(const uint32_t* from, const uint32_t* to, uint64_t n, uint32_t id) {
    uint32_t hit = 0;
    for (uint64_t i = 0; i < n; i++) hit |= uint32_t(from[i] == id);
    // An unlisted id comes back unchanged, so callers may pass any name. 0 also passes through, as
    // pairs_read lets no 0 into the lists.
    if (hit == 0) return id;
    for (uint64_t i = 0; i < n; i++)
        if (from[i] == id) return to[i];
    return id;
}
}  // namespace

uint32_t svg_tag_fix(const ForeignAdjust& a, uint32_t id) {
    return fix(a.svg_tags_lower, a.svg_tags_mixed, a.svg_tag_count, id);
}
uint32_t svg_attr_fix(const ForeignAdjust& a, uint32_t id) {
    return fix(a.svg_attrs_lower, a.svg_attrs_mixed, a.svg_attr_count, id);
}
uint32_t math_attr_fix(const ForeignAdjust& a, uint32_t id) {
    return fix(a.math_attrs_lower, a.math_attrs_mixed, a.math_attr_count, id);
}
// The reverse of svg_tag_fix, with the lists swapped: the id of "clipPath" gives that of
// "clippath".
uint32_t svg_tag_low(const ForeignAdjust& a, uint32_t id) {
    return fix(a.svg_tags_mixed, a.svg_tags_lower, a.svg_tag_count, id);
}

// The result is a row index for the foreign_attr_ accessors, or -1 when the attribute is not
// listed.
int64_t foreign_attr_find(const ForeignAdjust& a, uint32_t id) {
    for (uint64_t i = 0; i < a.foreign_attr_count; i++)
        if (a.foreign_attr_names[i] == id) return int64_t(i);
    return -1;
}

}  // namespace foreign
