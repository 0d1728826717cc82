/*
 * Keeps the spelled-out parse error names in a table indexed by code and hands them out eight
 * bytes at a time, packed into integers. Compile-time checks walk the same table with the same
 * length function that name_chunk uses at run time, so a name too long for the chunk scheme stops
 * the build. There is no mutable state, and calls may come in any order.
 */
#include "html/error_codes.h"

namespace error_codes {

namespace {

// The position is the code, so entry 0 is an empty filler and the order must follow the constants
// in the header. One entry too few would leave a null pointer at the end, which names_fit cannot
// read at compile time.
constexpr const char* NAMES[CODE_LAST + 1] = {
    "",
    "abrupt-closing-of-empty-comment",
    "abrupt-doctype-public-identifier",
    "abrupt-doctype-system-identifier",
    "absence-of-digits-in-numeric-character-reference",
    "cdata-in-html-content",
    "character-reference-outside-unicode-range",
    "control-character-in-input-stream",
    "control-character-reference",
    "duplicate-attribute",
    "end-tag-with-attributes",
    "end-tag-with-trailing-solidus",
    "eof-before-tag-name",
    "eof-in-cdata",
    "eof-in-comment",
    "eof-in-doctype",
    "eof-in-script-html-comment-like-text",
    "eof-in-tag",
    "incorrectly-closed-comment",
    "incorrectly-opened-comment",
    "invalid-character-sequence-after-doctype-name",
    "invalid-first-character-of-tag-name",
    "missing-attribute-value",
    "missing-doctype-name",
    "missing-doctype-public-identifier",
    "missing-doctype-system-identifier",
    "missing-end-tag-name",
    "missing-quote-before-doctype-public-identifier",
    "missing-quote-before-doctype-system-identifier",
    "missing-semicolon-after-character-reference",
    "missing-whitespace-after-doctype-public-keyword",
    "missing-whitespace-after-doctype-system-keyword",
    "missing-whitespace-before-doctype-name",
    "missing-whitespace-between-attributes",
    "missing-whitespace-between-doctype-public-and-system-identifiers",
    "nested-comment",
    "noncharacter-character-reference",
    "noncharacter-in-input-stream",
    "null-character-reference",
    "surrogate-character-reference",
    "surrogate-in-input-stream",
    "unexpected-character-after-doctype-system-identifier",
    "unexpected-character-in-attribute-name",
    "unexpected-character-in-unquoted-attribute-value",
    "unexpected-equals-sign-before-attribute-name",
    "unexpected-null-character",
    "unexpected-question-mark-instead-of-tag-name",
    "unexpected-solidus-in-tag",
    "unknown-named-character-reference",
};

// Counts up to the terminating zero; s must not be null.
constexpr uint64_t name_len(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// Starts at CODE_FIRST because entry 0 names no error.
constexpr bool names_fit() {
    for (uint32_t c = CODE_FIRST; c <= CODE_LAST; c++)
        if (name_len(NAMES[c]) > 8 * NAME_CHUNKS) return false;
    return true;
}
static_assert(names_fit());
// Pins the longest name to its code: a shift in the list around entry 34 fails here.
static_assert(name_len(NAMES[MISSING_WHITESPACE_BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDENTIFIERS]) == 64);

}  // namespace

// Packs by shifts, so the result does not depend on the machine's byte order. For code 13,
// "eof-in-cdata", chunk 0 holds "eof-in-c", chunk 1 holds "data" in its low four bytes, and chunk
// 2 is 0.
uint64_t name_chunk(uint32_t code, uint32_t chunk) {
    if (code < CODE_FIRST || code > CODE_LAST || chunk >= NAME_CHUNKS) return 0;
    const char* s = NAMES[code];
    uint64_t n = name_len(s);
    uint64_t from = uint64_t(chunk) * 8;
    uint64_t w = 0;
    // The cast to uint8_t keeps a signed char from spreading its sign bit over the higher bytes.
    for (uint64_t j = 0; j < 8 && from + j < n; j++) w |= uint64_t(uint8_t(s[from + j])) << (8 * j);
    return w;
}

}  // namespace error_codes
