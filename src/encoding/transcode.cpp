#include "encoding/transcode.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "encoding/charset.h"
#include "encoding/charset_data.h"
#include "encoding/encoding.h"

namespace transcode {

namespace {

constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
constexpr uint8_t REPLACEMENT_UTF8[3] = {0xEF, 0xBF, 0xBD};

inline uint64_t load64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Moves past ASCII from i; answers the first non-ASCII position or n. Works 32 bytes at a time,
// since page text is mostly markup and ASCII and this loop decides how fast a page is validated.
inline uint64_t skip_ascii(const uint8_t* p, uint64_t i, uint64_t n) {
#if defined(__SSE2__)
    while (i + 32 <= n) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        uint32_t m = uint32_t(_mm_movemask_epi8(a)) | uint32_t(_mm_movemask_epi8(b)) << 16;
        if (m != 0) return i + uint64_t(__builtin_ctz(m));
        i += 32;
    }
#endif
    while (i + 8 <= n) {
        uint64_t m = load64(p + i) & HIGH_BITS;
        if (m != 0) {
            int bit = std::endian::native == std::endian::little ? __builtin_ctzll(m) : __builtin_clzll(m);
            return i + (uint64_t(bit) >> 3);
        }
        i += 8;
    }
    while (i < n && p[i] < 0x80) i++;
    return i;
}

// Bounds of the first continuation byte after lead b (the Encoding Standard's UTF-8 decoder), which
// exclude overlong forms, surrogates and values above U+10FFFF.
inline void first_bounds(uint32_t b, uint32_t& lo, uint32_t& hi) {
    lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
}

// Length of the well-formed multi-byte sequence that starts at p[i] (2 to 4), 0 when it is ill-formed.
inline uint64_t seq_len(const uint8_t* p, uint64_t i, uint64_t n) {
    uint32_t b = p[i];
    if (b < 0xC2 || b > 0xF4) return 0;
    uint64_t k = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    if (i + k >= n) return 0;
    uint32_t lo, hi;
    first_bounds(b, lo, hi);
    uint32_t c = p[i + 1];
    if (c < lo || c > hi) return 0;
    for (uint64_t j = 2; j <= k; j++)
        if ((p[i + j] & 0xC0) != 0x80) return 0;
    return k + 1;
}

uint64_t scalar_valid_prefix(const uint8_t* p, uint64_t n) {
    uint64_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            i = skip_ascii(p, i, n);
            continue;
        }
        uint64_t k = seq_len(p, i, n);
        if (k == 0) return i;
        i += k;
    }
    return n;
}

#if defined(__x86_64__) || defined(__i386__)
// Whole-buffer UTF-8 validation 32 bytes at a time with nibble lookups (Keiser and Lemire, "Validating
// UTF-8 in less than one instruction per byte", 2021): every error class of the Encoding Standard's
// decoder sets a bit in all three lookups of the byte pair it spoils; a third or fourth byte that
// must be a continuation is checked against the lead two and three bytes back.
constexpr uint8_t TOO_SHORT = 1 << 0;   // lead followed by a non-continuation
constexpr uint8_t TOO_LONG = 1 << 1;    // ASCII followed by a continuation
constexpr uint8_t OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr uint8_t TOO_LARGE = 1 << 3;   // F4 90..BF, F5..FF
constexpr uint8_t SURROGATE = 1 << 4;   // ED A0..BF
constexpr uint8_t OVERLONG_2 = 1 << 5;  // C0, C1
constexpr uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr uint8_t OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr uint8_t TWO_CONTS = 1 << 7;   // continuation after continuation (legal only inside a sequence)
constexpr uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

constexpr uint8_t B1_HIGH[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,
    TOO_SHORT | OVERLONG_2, TOO_SHORT, TOO_SHORT | OVERLONG_3 | SURROGATE,
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4};
constexpr uint8_t B1_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
    CARRY | TOO_LARGE, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000};
constexpr uint8_t B2_HIGH[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT};

__attribute__((target("avx2"))) inline __m256i lookup32(const uint8_t* t, __m256i idx) {
    __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(half), idx);
}

__attribute__((target("avx2"))) inline __m256i block_errors32(__m256i in, __m256i prev) {
    const __m256i nib = _mm256_set1_epi8(0x0F);
    __m256i joined = _mm256_permute2x128_si256(prev, in, 0x21);  // prev's high half, in's low half
    __m256i prev1 = _mm256_alignr_epi8(in, joined, 15);
    __m256i special = _mm256_and_si256(
        _mm256_and_si256(lookup32(B1_HIGH, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nib)),
                         lookup32(B1_LOW, _mm256_and_si256(prev1, nib))),
        lookup32(B2_HIGH, _mm256_and_si256(_mm256_srli_epi16(in, 4), nib)));
    __m256i prev2 = _mm256_alignr_epi8(in, joined, 14);
    __m256i prev3 = _mm256_alignr_epi8(in, joined, 13);
    __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 1)));
    __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 1)));
    __m256i must = _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256()),
                                    _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(must, special);
}

__attribute__((target("avx2"))) bool valid_avx2(const uint8_t* p, uint64_t n) {
    const __m256i max_end = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1),
                                             char(0xE0 - 1), char(0xC0 - 1));
    const __m256i zero = _mm256_setzero_si256();
    __m256i prev = zero, incomplete = zero, err = zero;
    uint64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            err = _mm256_or_si256(err, incomplete);
            incomplete = zero;
        } else {
            err = _mm256_or_si256(err, block_errors32(a, prev));
            err = _mm256_or_si256(err, block_errors32(b, a));
            incomplete = _mm256_subs_epu8(b, max_end);
        }
        prev = b;
        if ((i & 4095) == 0 && !_mm256_testz_si256(err, err)) return false;
    }
    if (i < n) {  // the tail, padded with ASCII zeros that end any open sequence as an error
        alignas(32) uint8_t tail[64] = {};
        std::memcpy(tail, p + i, n - i);
        __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
        __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail + 32));
        err = _mm256_or_si256(err, block_errors32(a, prev));
        err = _mm256_or_si256(err, block_errors32(b, a));
        incomplete = zero;
    }
    err = _mm256_or_si256(err, incomplete);
    return _mm256_testz_si256(err, err) != 0;
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

#endif

// True when the whole buffer is well-formed, by the vector check where the processor has one.
// The answer only picks the path: every ill-formed buffer is walked byte by byte afterwards.
inline bool fast_valid(const uint8_t* p, uint64_t n) {
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 64 && has_avx2()) return valid_avx2(p, n);
#endif
    (void)p, (void)n;
    return false;
}

// Puts the body's new text in place: the same block unless it is too small.
void replace_body(Buf& body, const Buf& text) {
    body.len = 0;
    if (body.cap < text.len + 1) mem::buf_grow(body, text.len + 1);
    uint64_t n = text.len <= body.cap ? text.len : body.cap;  // growth failed: keep what fits
    if (n > 0) std::memcpy(body.ptr, text.ptr, n);
    body.len = n;
}

// Appends the code points as UTF-8. Works on local pointers: stores through a byte pointer could
// alias the Buf's own fields and would otherwise force them to be reloaded for every character.
void put_utf8_all(Buf& out, const uint32_t* cps, uint64_t n) {
    uint64_t i = 0;
    while (i < n) {
        uint8_t* d = out.ptr + out.len;
        uint64_t room = out.cap - out.len;
        uint64_t batch = room / 4 < n - i ? room / 4 : n - i;  // four bytes at most per code point
        uint8_t* d0 = d;
        for (uint64_t end = i + batch; i < end; i++) {
            uint32_t cp = cps[i];
            if (cp < 0x80) {
                *d++ = uint8_t(cp);
            } else if (cp < 0x800) {
                d[0] = uint8_t(0xC0 | cp >> 6), d[1] = uint8_t(0x80 | (cp & 0x3F));
                d += 2;
            } else if (cp < 0x10000) {
                d[0] = uint8_t(0xE0 | cp >> 12), d[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
                d[2] = uint8_t(0x80 | (cp & 0x3F));
                d += 3;
            } else {
                d[0] = uint8_t(0xF0 | cp >> 18), d[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
                d[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F)), d[3] = uint8_t(0x80 | (cp & 0x3F));
                d += 4;
            }
        }
        out.len += uint64_t(d - d0);
        if (i < n) {
            mem::buf_grow(out, out.len + 4 * (n - i < 1024 ? n - i : 1024));
            if (out.cap - out.len < 4) return;  // no memory: the rest is dropped, no split character
        }
    }
}

// Rewrites the body from `from` on through the Encoding Standard's UTF-8 decoder. A body that is
// well-formed from `from` on is only shifted, in place.
void rewrite_utf8(Buf& body, uint64_t from) {
    const uint8_t* p = body.ptr + from;
    uint64_t n = body.len - from;
    uint64_t ok = utf8_valid_prefix(p, n);
    if (ok == n) {
        if (from > 0) std::memmove(body.ptr, p, n);
        body.len = n;
        return;
    }
    Buf out{};
    mem::buf_grow(out, n + n / 4 + 16);
    utf8_sanitize(p, n, out);
    replace_body(body, out);
    mem::buf_free(out);
}

// A single-byte page into UTF-8 in its own buffer: each upper byte's UTF-8 form comes from a
// 128-entry table made for the call, and runs of eight ASCII bytes move as one word. Working from
// the end backwards, every write lands at or after the byte still to be read, so no second buffer
// (and none of its fresh pages) is needed. Pages in these encodings are mostly ASCII markup.
bool rewrite_single_byte(Buf& body, uint32_t enc) {
    constexpr uint64_t HIGH = 0x8080808080808080ull;
    uint8_t seq[128][4];  // up to three bytes, then the count
    for (uint32_t b = 0x80; b < 0x100; b++) {
        uint32_t cp = charset::einbyte_zeichen(enc, b);
        uint8_t* q = seq[b - 0x80];
        if (cp < 0x800) {
            q[0] = uint8_t(0xC0 | cp >> 6), q[1] = uint8_t(0x80 | (cp & 0x3F)), q[2] = 0, q[3] = 2;
        } else {  // every index entry is in the Basic Multilingual Plane
            q[0] = uint8_t(0xE0 | cp >> 12), q[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            q[2] = uint8_t(0x80 | (cp & 0x3F)), q[3] = 3;
        }
    }
    uint8_t extra[256];  // bytes that a byte's UTF-8 form adds to the page
    for (uint32_t b = 0; b < 0x100; b++) extra[b] = b < 0x80 ? 0 : uint8_t(seq[b - 0x80][3] - 1);
    uint64_t n = body.len, size = n, i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, body.ptr + i, 8);
        if ((w & HIGH) == 0) continue;
        const uint8_t* p = body.ptr + i;
        size += uint64_t(extra[p[0]]) + extra[p[1]] + extra[p[2]] + extra[p[3]] + extra[p[4]] + extra[p[5]] +
                extra[p[6]] + extra[p[7]];
    }
    for (; i < n; i++) size += extra[body.ptr[i]];
    if (body.cap < size) mem::buf_grow(body, size);
    if (body.ptr == nullptr || body.cap < size) return false;
    // Each byte's UTF-8 form right-aligned in a word, so that a store of four bytes ending at
    // the write position puts it in place; the bytes before it are written over by what comes
    // from further left.
    uint32_t right[256];
    uint8_t count[256];
    for (uint32_t b = 0; b < 0x80; b++) right[b] = b << 24, count[b] = 1;
    for (uint32_t b = 0x80; b < 0x100; b++) {
        const uint8_t* q = seq[b - 0x80];
        count[b] = q[3];
        right[b] = q[3] == 2 ? (uint32_t(q[0]) << 16 | uint32_t(q[1]) << 24)
                             : (uint32_t(q[0]) << 8 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 24);
    }
    uint8_t* base = body.ptr;
    uint8_t* d = base + size;
    i = n;
    while (i > 0) {
        if (i >= 8) {
            uint64_t w;
            std::memcpy(&w, base + i - 8, 8);
            if ((w & HIGH) == 0) {
                d -= 8, i -= 8;
                std::memcpy(d, &w, 8);
                continue;
            }
            // Four-byte stores may reach three bytes to the left of the new write position:
            // allowed while that much room separates it from the bytes still to be read. The
            // room is what the unread bytes grow by, so it shrinks by at most 16 over the word.
            if (uint64_t(d - base) >= i + 3 + 16) {
                for (int k = 0; k < 8; k++) {
                    uint32_t b = base[--i];
                    std::memcpy(d - 4, &right[b], 4);
                    d -= count[b];
                }
                continue;
            }
        }
        uint32_t b = base[--i];
        if (b < 0x80) {
            *--d = uint8_t(b);
        } else {
            const uint8_t* q = seq[b - 0x80];
            d -= q[3];
            d[0] = q[0], d[1] = q[1];
            if (q[3] == 3) d[2] = q[2];
        }
    }
    body.len = size;
    return true;
}

void rewrite_decoded(Buf& body, uint32_t enc) {
    if (charset::encoding_is_single_byte(enc) && rewrite_single_byte(body, enc)) return;
    CpBuf cps{};
    (void)charset::encoding_decode(enc, body.ptr, body.len, 1, cps);  // errors are already U+FFFD
    Buf out{};
    mem::buf_grow(out, body.len + body.len / 4 + 16);
    put_utf8_all(out, cps.ptr, cps.len);
    mem::cp_free(cps);
    replace_body(body, out);
    mem::buf_free(out);
}

// A declared label's encoding: a number with a decoder, or replacement; 0 for none.
uint32_t declared(const uint8_t* bytes, uint64_t start, uint64_t end) {
    uint32_t e = charset::encoding_from_label(bytes, start, end);
    if (e == charset::ENC_REPLACEMENT) return e;
    return charset::encoding_supported(e) ? e : charset::ENC_NONE;
}

}  // namespace

uint64_t utf8_valid_prefix(const uint8_t* p, uint64_t n) { return fast_valid(p, n) ? n : scalar_valid_prefix(p, n); }

void utf8_sanitize(const uint8_t* p, uint64_t n, Buf& out) {
    uint64_t i = 0;
    while (i < n) {
        uint64_t j = i + scalar_valid_prefix(p + i, n - i);
        if (j > i) mem::buf_append(out, p + i, j - i);
        if (j >= n) break;
        // The maximal subpart: the lead byte and the continuation bytes that could still have
        // completed it; the byte that broke the sequence is read again on its own.
        uint32_t b = p[j];
        uint64_t used = 1;
        if (b >= 0xC2 && b <= 0xF4) {
            uint64_t k = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            uint32_t lo, hi;
            first_bounds(b, lo, hi);
            for (uint64_t t = 1; t <= k && j + t < n; t++) {
                uint32_t c = p[j + t];
                if (c < lo || c > hi) break;
                used++;
                lo = 0x80, hi = 0xBF;
            }
        }
        mem::buf_append(out, REPLACEMENT_UTF8, 3);
        i = j + used;
    }
}

uint32_t utf8_befund(const uint8_t* p, uint64_t n) {
    if (fast_valid(p, n)) return UTF8_WELL_FORMED;
    bool ill = false, multi = false;
    uint64_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            i = skip_ascii(p, i, n);
            continue;
        }
        uint64_t k = seq_len(p, i, n);
        if (k == 0) {
            ill = true;
            i++;
        } else {
            multi = true;
            i += k;
        }
    }
    if (!ill) return UTF8_WELL_FORMED;
    return multi ? UTF8_ILL_FORMED_MIXED : UTF8_ILL_FORMED_ONLY;
}

bool is_utf8(const uint8_t* bytes, uint64_t len) { return utf8_valid_prefix(bytes, len) == len; }

void utf8_push(Buf& out, uint32_t v) {
    if (v < 0x80) {
        mem::buf_push(out, uint8_t(v));
    } else if (v < 0x800) {
        mem::buf_push(out, uint8_t(0xC0 | v >> 6));
        mem::buf_push(out, uint8_t(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        mem::buf_push(out, uint8_t(0xE0 | v >> 12));
        mem::buf_push(out, uint8_t(0x80 | ((v >> 6) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (v & 0x3F)));
    } else {
        mem::buf_push(out, uint8_t(0xF0 | v >> 18));
        mem::buf_push(out, uint8_t(0x80 | ((v >> 12) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | ((v >> 6) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (v & 0x3F)));
    }
}

void encoding_name_buf(uint32_t number, Buf& out) {
    out.len = 0;
    if (number == 0 || number > charset::ENC_LAST) return;
    uint64_t anf = charset_data::name_anf_at(number - 1);
    uint64_t len = charset_data::name_len_at(number - 1);
    for (uint64_t k = 0; k < len; k++) mem::buf_push(out, uint8_t(charset_data::name_blob_at(anf + k)));
}

uint32_t transcode_k(Buf& body, const Buf* content_type) {
    if (body.len == 0) return charset::ENC_UTF_8;
    const uint8_t* p = body.ptr;
    uint32_t enc = encoding::bom_encoding(p, body.len);
    bool bom = enc != 0;
    if (enc == 0 && content_type != nullptr && content_type->len > 0) {
        uint64_t s = 0, e = 0;
        if (!encoding::header_label_range(content_type->ptr, content_type->len, &s, &e)) s = 0, e = content_type->len;
        enc = declared(content_type->ptr, s, e);
    }
    if (enc == 0) {
        uint64_t s = 0, e = 0;
        if (encoding::prescan_meta_label_range(p, body.len, &s, &e)) {
            enc = encoding::meta_fix(declared(p, s, e));
            if (enc == charset::ENC_X_USER_DEFINED) enc = charset::ENC_WINDOWS_1252;
        }
    }
    if (enc == 0) {
        uint32_t f = utf8_befund(p, body.len);
        if (f == UTF8_ILL_FORMED_ONLY) {
            enc = charset::ENC_WINDOWS_1252;
        } else {
            if (f == UTF8_ILL_FORMED_MIXED) rewrite_utf8(body, 0);
            return charset::ENC_UTF_8;
        }
    }
    if (enc == charset::ENC_UTF_8) {
        // Ill-formed bytes never reach the parser: an overlong "<" (C0 BC) must not become a tag.
        rewrite_utf8(body, bom ? 3 : 0);
        return enc;
    }
    if (enc == charset::ENC_REPLACEMENT) {
        // The Encoding Standard's replacement decoder: a non-empty body is one U+FFFD.
        Buf out{};
        mem::buf_append(out, REPLACEMENT_UTF8, 3);
        replace_body(body, out);
        mem::buf_free(out);
        return enc;
    }
    rewrite_decoded(body, enc);
    return enc;
}

uint32_t transcode(Buf& body, const Buf* content_type) {
    uint32_t e = transcode_k(body, content_type);
    static_assert(TRANSCODE_UTF_8 == charset::ENC_UTF_8 && TRANSCODE_UTF_16LE == charset::ENC_UTF_16LE &&
                  TRANSCODE_UTF_16BE == charset::ENC_UTF_16BE);
    return e >= TRANSCODE_UTF_8 && e <= TRANSCODE_UTF_16BE ? e : TRANSCODE_OTHER;
}

// ---- The module's own Content-Type charset search ----

uint32_t okt(const uint8_t* bytes, uint64_t index) { return bytes[index]; }
uint32_t klein(uint32_t c) { return c >= 0x41 && c <= 0x5A ? c + 0x20 : c; }
bool ist_leer(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

bool ist_charset(const uint8_t* bytes, uint64_t len, uint64_t index) {
    static constexpr char WORD[7] = {'c', 'h', 'a', 'r', 's', 'e', 't'};
    if (index > len || len - index < 7) return false;
    for (uint64_t k = 0; k < 7; k++)
        if (klein(okt(bytes, index + k)) != uint8_t(WORD[k])) return false;
    return true;
}

bool header_charset_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end) {
    *out_start = 0, *out_end = 0;
    if (len == 0) return false;
    uint64_t j = len;
    for (uint64_t i = 0; i + 7 <= len; i++) {
        if (!ist_charset(bytes, len, i)) continue;
        uint64_t k = i + 7;
        while (k < len && ist_leer(okt(bytes, k))) k++;
        if (k < len && okt(bytes, k) == '=') {
            j = k + 1;
            break;
        }
    }
    if (j >= len) return false;
    while (j < len && ist_leer(okt(bytes, j))) j++;
    if (j >= len) return false;
    uint64_t start, end;
    uint32_t q = okt(bytes, j);
    if (q == '"' || q == '\'') {
        start = end = j + 1;
        while (end < len && okt(bytes, end) != q) end++;
    } else {
        start = end = j;
        while (end < len && okt(bytes, end) != ';' && !ist_leer(okt(bytes, end))) end++;
    }
    *out_start = start, *out_end = end;
    return end > start;
}

}  // namespace transcode
