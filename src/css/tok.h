// CSS tokenizer (CSS Syntax Level 3, the edition with unicode-range and the match tokens).
//
// Text goes in as 32-bit code points and comes out as a structure of arrays: one element per
// token in each of `kind`, `value_off`, `value_len`, `unit_off`, `unit_len` and `flags`, with the
// text of every value and unit in the one code-point `pool`. Nothing is allocated per token, and a
// record reused for many texts keeps its capacity.
//
// Where this tokenizer differs from the standard's token stream: comments give no tokens, there is
// no end-of-file token, a number token keeps its text (readers compute the value), a string or
// url() closed by the end of the input is followed by a marker token (7, 10), bad strings and bad
// urls keep no value, and tokens carry no positions.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct CssTokens {
    CpBuf kind;
    CpBuf value_off;
    CpBuf value_len;
    CpBuf unit_off;   // dimension: unit offset in pool; unicode-range: first code point
    CpBuf unit_len;   // dimension: unit length; unicode-range: last code point
    CpBuf flags;      // tok::FLAG_INTEGER, tok::FLAG_ID
    CpBuf pool;
    CpBuf source;     // the preprocessed input of the last run
};

struct TokCursor {
    const uint32_t* src;
    uint64_t len;
    uint64_t pos;
};

namespace tok {

// Token kinds; the component values share the numbers 1 to 33.
constexpr uint32_t IDENT = 1;
constexpr uint32_t FUNCTION = 2;
constexpr uint32_t AT_KEYWORD = 3;
constexpr uint32_t HASH = 4;
constexpr uint32_t STRING = 5;
constexpr uint32_t BAD_STRING = 6;
constexpr uint32_t EOF_IN_STRING = 7;
constexpr uint32_t URL = 8;
constexpr uint32_t BAD_URL = 9;
constexpr uint32_t EOF_IN_URL = 10;
constexpr uint32_t DELIM = 11;
constexpr uint32_t NUMBER = 12;
constexpr uint32_t PERCENTAGE = 13;
constexpr uint32_t DIMENSION = 14;
constexpr uint32_t UNICODE_RANGE = 15;
constexpr uint32_t INCLUDE_MATCH = 16;
constexpr uint32_t DASH_MATCH = 17;
constexpr uint32_t PREFIX_MATCH = 18;
constexpr uint32_t SUFFIX_MATCH = 19;
constexpr uint32_t SUBSTRING_MATCH = 20;
constexpr uint32_t COLUMN = 21;
constexpr uint32_t WHITESPACE = 22;
constexpr uint32_t CDO = 23;
constexpr uint32_t CDC = 24;
constexpr uint32_t COLON = 25;
constexpr uint32_t SEMICOLON = 26;
constexpr uint32_t COMMA = 27;
constexpr uint32_t LBRACKET = 28;
constexpr uint32_t RBRACKET = 29;
constexpr uint32_t LPAREN = 30;
constexpr uint32_t RPAREN = 31;
constexpr uint32_t LBRACE = 32;
constexpr uint32_t RBRACE = 33;

constexpr uint32_t FLAG_INTEGER = 1;  // number, percentage, dimension: type integer
constexpr uint32_t FLAG_ID = 2;       // hash: type id

constexpr uint32_t END = 0xFFFFFFFF;  // read at or beyond the end of the source
constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint32_t MAX_CP = 0x10FFFF;

// Life of a record.
CssTokens tokens_new();
void tokens_init(CssTokens& t);
void tokens_clear(CssTokens& t);
void tokens_free(CssTokens& t);

// Running: replaces the record's contents with the tokens of the text; cannot fail.
void tokenize_ptr(CssTokens& t, const uint32_t* cps, uint64_t n);
void tokenize(CssTokens& t, const CpBuf& b);

// Code-point classes (after preprocessing: no CR, no FF).
inline bool is_whitespace(uint32_t c) { return c == 0x20 || c == 0x0A || c == 0x09; }
inline bool is_digit(uint32_t c) { return c - 0x30 < 10; }
inline bool is_hex_digit(uint32_t c) { return is_digit(c) || ((c | 0x20) - 0x61 < 6); }
inline uint32_t hex_value(uint32_t c) { return is_digit(c) ? c - 0x30 : (c | 0x20) - 0x61 + 10; }
inline bool is_letter(uint32_t c) { return (c | 0x20) - 0x61 < 26; }
inline bool is_ident_start(uint32_t c) { return is_letter(c) || c == 0x5F || (c >= 0x80 && c != END); }
inline bool is_ident_char(uint32_t c) { return is_ident_start(c) || is_digit(c) || c == 0x2D; }
inline bool is_non_printable(uint32_t c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}
inline uint32_t ascii_lower(uint32_t c) { return (c - 0x41 < 26) ? c + 0x20 : c; }
inline bool valid_escape(uint32_t first, uint32_t second) { return first == 0x5C && second != 0x0A; }
bool would_start_ident(uint32_t first, uint32_t second, uint32_t third);
bool would_start_number(uint32_t first, uint32_t second, uint32_t third);

inline uint32_t at(const CpBuf& a, uint64_t i) { return i < a.len ? a.ptr[i] : END; }
inline uint32_t cur(const TokCursor& c) { return c.pos < c.len ? c.src[c.pos] : END; }
inline uint32_t ahead(const TokCursor& c, uint64_t d) {
    return (c.pos + d < c.len && c.pos + d >= c.pos) ? c.src[c.pos + d] : END;
}

// Steps of a run (the cursor first, the record second).
void preprocess(CssTokens& t, const uint32_t* cps, uint64_t n);
void consume_comments(TokCursor& c);
void consume_token(TokCursor& c, CssTokens& t);
uint32_t consume_escape(TokCursor& c);
uint32_t consume_name(TokCursor& c, CssTokens& t);
void consume_string(TokCursor& c, CssTokens& t, uint32_t ending);
void consume_url(TokCursor& c, CssTokens& t);
void consume_bad_url_remnants(TokCursor& c);
void consume_ident_like(TokCursor& c, CssTokens& t);
uint32_t consume_number(TokCursor& c, CssTokens& t, uint32_t* integer_flag);
void consume_numeric(TokCursor& c, CssTokens& t);
void consume_unicode_range(TokCursor& c, CssTokens& t);
bool is_url_name(const CssTokens& t, uint64_t start, uint64_t len);

// Emission.
bool emit_room(CssTokens& t);  // grows the six token arrays; false when memory ran out
// A token is stored only when all six arrays have room, so they always keep one length; when
// memory runs out the rest of the run's tokens are dropped rather than misaligned.
inline void emit(CssTokens& t, uint32_t kind, uint32_t voff, uint32_t vlen, uint32_t uoff, uint32_t ulen,
                 uint32_t flags) {
    uint64_t i = t.kind.len;
    if ((i >= t.kind.cap || i >= t.value_off.cap || i >= t.value_len.cap || i >= t.unit_off.cap ||
         i >= t.unit_len.cap || i >= t.flags.cap) &&
        !emit_room(t))
        return;
    t.kind.ptr[i] = kind;
    t.value_off.ptr[i] = voff;
    t.value_len.ptr[i] = vlen;
    t.unit_off.ptr[i] = uoff;
    t.unit_len.ptr[i] = ulen;
    t.flags.ptr[i] = flags;
    t.kind.len = t.value_off.len = t.value_len.len = i + 1;
    t.unit_off.len = t.unit_len.len = t.flags.len = i + 1;
}
inline void emit_plain(CssTokens& t, uint32_t kind) { emit(t, kind, 0, 0, 0, 0, 0); }
void emit_delim(CssTokens& t, uint32_t cp);
inline void pool_push(CssTokens& t, uint32_t cp) { mem::cp_push(t.pool, cp); }
inline uint32_t pool_length(const CssTokens& t) { return uint32_t(t.pool.len); }

// Token access: every read at or beyond the end of its array answers 0.
inline uint32_t rd(const CpBuf& a, uint64_t i) { return i < a.len ? a.ptr[i] : 0; }
inline uint64_t tok_count(const CssTokens& t) { return t.kind.len; }
inline uint32_t tok_kind(const CssTokens& t, uint64_t i) { return rd(t.kind, i); }
inline uint32_t tok_value_off(const CssTokens& t, uint64_t i) { return rd(t.value_off, i); }
inline uint32_t tok_value_len(const CssTokens& t, uint64_t i) { return rd(t.value_len, i); }
inline uint32_t tok_unit_off(const CssTokens& t, uint64_t i) { return rd(t.unit_off, i); }
inline uint32_t tok_unit_len(const CssTokens& t, uint64_t i) { return rd(t.unit_len, i); }
inline uint32_t tok_range_start(const CssTokens& t, uint64_t i) { return rd(t.unit_off, i); }
inline uint32_t tok_range_end(const CssTokens& t, uint64_t i) { return rd(t.unit_len, i); }
inline uint32_t tok_flags(const CssTokens& t, uint64_t i) { return rd(t.flags, i); }
inline uint32_t tok_pool_at(const CssTokens& t, uint64_t i) { return rd(t.pool, i); }
inline const uint32_t* tok_pool_ptr(const CssTokens& t) { return t.pool.ptr; }
inline uint64_t tok_source_length(const CssTokens& t) { return t.source.len; }
bool tok_value_equals_ascii(const CssTokens& t, uint64_t i, const uint8_t* p, uint64_t n);
bool tok_value_equals_ascii_lower(const CssTokens& t, uint64_t i, const uint8_t* p, uint64_t n);
int64_t tok_number_integer(const CssTokens& t, uint64_t i);
double tok_number_value(const CssTokens& t, uint64_t i);

}  // namespace tok
