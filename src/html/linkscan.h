// Finds link tags in a page's raw text without building a document tree: style-sheet links for the
// loader before the build, the best icon link for the favicon after it. A byte-level scan that knows
// comments and link tags only, so a link inside script text is found like any other. Stateless.
#pragma once
#include <cstdint>

namespace linkscan {

constexpr int64_t GUETE_NONE = -1000000;     // a tag that is no usable icon
constexpr uint64_t ICON_SCAN_MAX = 65536;    // bytes the icon scan reads
constexpr uint64_t SIZE_CLAMP = 4096;

// Any byte at or past the end reads as 0.
inline uint8_t byte_at(const uint8_t* p, uint64_t n, uint64_t i) { return i < n ? p[i] : 0; }
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }
// Blanks and "/": the separators around names and values inside a tag.
inline bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

// Records the href value (offset, length into text) of each style-sheet link with a non-empty
// href, in document order, up to max; the number recorded.
uint64_t link_scan(const uint8_t* text, uint64_t len, uint64_t* offs, uint64_t* lens, uint64_t max);
// True when the tag [start, end) has a rel value containing "stylesheet" (any case).
bool tag_has_stylesheet(const uint8_t* text, uint64_t start, uint64_t end);
// The first attribute of the lower-case name with "=" and a value (which may be empty) inside the
// tag [start, end); quotes excluded from the value.
bool attr_value(const uint8_t* text, uint64_t start, uint64_t end, const char* name, uint64_t name_len,
                uint64_t* voff, uint64_t* vlen);
// Copies the value to out, decoding "&amp;", "&#38;", "&lt;", "&gt;" and "&quot;"; refs counts them.
// When out is too small, the raw value cut to cap with refs 0. The bytes written.
uint64_t ent_entschaerfen(const uint8_t* v, uint64_t vlen, uint8_t* out, uint64_t cap, uint64_t* refs);
// The best-scored icon link with a non-empty href in the first 64 KiB; first of equal scores.
bool icon_scan(const uint8_t* text, uint64_t len, uint64_t* href_off, uint64_t* href_len);
// The icon score of one tag: GUETE_NONE when it is no icon or a mask icon, else higher for
// sizes near 16 pixels and lower for apple-touch icons.
int64_t icon_guete(const uint8_t* text, uint64_t start, uint64_t end);

}  // namespace linkscan
