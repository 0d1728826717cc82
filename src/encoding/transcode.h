// Turns a fetched page body into UTF-8 in place, choosing its encoding as the HTML Standard does.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace transcode {

// UTF-8 classification of a byte sequence (utf8_befund).
constexpr uint32_t UTF8_WELL_FORMED = 0;
constexpr uint32_t UTF8_ILL_FORMED_ONLY = 1;   // ill-formed bytes and no well-formed multi-byte sequence
constexpr uint32_t UTF8_ILL_FORMED_MIXED = 2;  // ill-formed bytes beside well-formed multi-byte sequences

// Rewrites `body` as UTF-8 and answers the encoding number it was read in (never 0). `content_type` is
// the raw Content-Type header value, or null; an empty value counts as none.
uint32_t transcode_k(Buf& body, const Buf* content_type);

// Answers of `transcode`, which rewrites the body as transcode_k does and says only whether the
// page was in a Unicode encoding: the first three are the encoding numbers of UTF-8, UTF-16LE
// and UTF-16BE; TRANSCODE_OTHER is no encoding number but "any other encoding" (transcode_k
// answers which).
constexpr uint32_t TRANSCODE_UTF_8 = 1;
constexpr uint32_t TRANSCODE_UTF_16LE = 2;
constexpr uint32_t TRANSCODE_UTF_16BE = 3;
constexpr uint32_t TRANSCODE_OTHER = 4;
uint32_t transcode(Buf& body, const Buf* content_type);

uint32_t utf8_befund(const uint8_t* bytes, uint64_t len);
bool is_utf8(const uint8_t* bytes, uint64_t len);
void utf8_push(Buf& out, uint32_t cp);
void encoding_name_buf(uint32_t number, Buf& out);

// The Content-Type charset search on this module's own helpers; answers as
// encoding::header_label_range does.
bool header_charset_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end);
bool ist_charset(const uint8_t* bytes, uint64_t len, uint64_t index);
bool ist_leer(uint32_t c);
uint32_t okt(const uint8_t* bytes, uint64_t index);
uint32_t klein(uint32_t c);

// Length of the longest prefix of `bytes` that is well-formed UTF-8 (len when all of it is).
uint64_t utf8_valid_prefix(const uint8_t* bytes, uint64_t len);
// Appends `bytes` to `out` as the Encoding Standard's UTF-8 decoder reads them: every maximal
// ill-formed subpart becomes one U+FFFD.
void utf8_sanitize(const uint8_t* bytes, uint64_t len, Buf& out);

}  // namespace transcode
