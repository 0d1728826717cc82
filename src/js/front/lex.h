// The script front end's name table and lexer. JsNames interns every identifier and property name
// of script source as a dense u32 id (ids 0-84 are fixed, 0-37 being the reserved words); the
// Lexer decodes one source text into code points and scans it into tokens one at a time for the
// parser. Both are plain records in the script machine's page memory, not collected records.
//
// Errors are recorded, not returned: only the first lexical error of a text is kept, and every
// later token is of kind TOK_ERROR until the text is loaded again.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct JsNames {
    CpBuf units;    // the code units of every interned name, one after another, in id order
    CpBuf starts;   // per id: offset of its first unit in units
    CpBuf lengths;  // per id: its length in units
    CpBuf hashes;   // per id: its FNV-1a hash over whole 32-bit units
    CpBuf buckets;  // hash index, four units a slot: 0 = empty, else id + 1; its hash, start, length
    uint64_t mask;  // number of buckets minus 1 (a power of two minus 1)
    uint64_t count; // ids in use; the next name gets id = count
};

struct Lexer {
    CpBuf code_points;       // the decoded source, one code point per element; the element
                             // after the last (within cap) holds CP_END, so scanners that stop
                             // at any non-ASCII unit need no bound test
    uint64_t end;            // code points that belong to the source
    uint64_t position;       // index of the next code point to read
    uint32_t line;           // current line, from 1
    uint32_t tok_kind;       // TOK_*
    uint32_t tok_code;       // punctuator code, or keyword / name id
    uint64_t tok_start;      // position of the token's first code point
    uint64_t tok_end;        // position after the token
    uint32_t tok_line;       // line at the token's start
    uint8_t tok_nl_before;   // 1 when a line terminator was skipped before the token
    uint32_t tok_name;       // name id of an identifier, keyword or private name
    uint64_t tok_number;     // IEEE double bits of a numeric literal
    uint64_t tok_text1_start, tok_text1_len;  // first text in the pool (string value, cooked
                                              // template text, regexp body, BigInt digits)
    uint64_t tok_text2_start, tok_text2_len;  // second text (raw template text, regexp flags)
    uint32_t tok_flags;      // FLAG_*
    uint32_t err_code;       // first lexical error (ERR_*), 0 = none
    uint32_t err_line;       // line current when it was recorded
    uint64_t err_pos;        // position given with it
    CpBuf pool;              // texts of the tokens of the loaded source; emptied on every load
    const uint8_t* char_table;  // the process's shared Unicode table (ucd::shared_table), not owned
    JsNames* names;          // the table identifiers are interned into
    Buf digits;              // scratch: a decimal literal as ASCII text without separators
};

namespace lex {

// ---------------------------------------------------------------------------------------------
// Name table

constexpr uint64_t NAMES_FIRST_BUCKETS = 2048;
constexpr uint32_t FIXED_NAME_COUNT = 85;
constexpr uint32_t KEYWORD_COUNT = 38;  // ids below this are the reserved words (kind TOK_KEYWORD)
constexpr uint32_t FNV_BASIS = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 0x01000193u;
// Answered by interning when the table can take no further name (memory, or 32-bit offsets
// and ids used up); the accessors treat it as any id past count.
constexpr uint32_t NAME_NONE = 0xFFFFFFFFu;

// The fixed names, interned by names_seed in this order.
constexpr uint32_t ID_AWAIT = 0;
constexpr uint32_t ID_BREAK = 1;
constexpr uint32_t ID_CASE = 2;
constexpr uint32_t ID_CATCH = 3;
constexpr uint32_t ID_CLASS = 4;
constexpr uint32_t ID_CONST = 5;
constexpr uint32_t ID_CONTINUE = 6;
constexpr uint32_t ID_DEBUGGER = 7;
constexpr uint32_t ID_DEFAULT = 8;
constexpr uint32_t ID_DELETE = 9;
constexpr uint32_t ID_DO = 10;
constexpr uint32_t ID_ELSE = 11;
constexpr uint32_t ID_ENUM = 12;
constexpr uint32_t ID_EXPORT = 13;
constexpr uint32_t ID_EXTENDS = 14;
constexpr uint32_t ID_FALSE = 15;
constexpr uint32_t ID_FINALLY = 16;
constexpr uint32_t ID_FOR = 17;
constexpr uint32_t ID_FUNCTION = 18;
constexpr uint32_t ID_IF = 19;
constexpr uint32_t ID_IMPORT = 20;
constexpr uint32_t ID_IN = 21;
constexpr uint32_t ID_INSTANCEOF = 22;
constexpr uint32_t ID_NEW = 23;
constexpr uint32_t ID_NULL = 24;
constexpr uint32_t ID_RETURN = 25;
constexpr uint32_t ID_SUPER = 26;
constexpr uint32_t ID_SWITCH = 27;
constexpr uint32_t ID_THIS = 28;
constexpr uint32_t ID_THROW = 29;
constexpr uint32_t ID_TRUE = 30;
constexpr uint32_t ID_TRY = 31;
constexpr uint32_t ID_TYPEOF = 32;
constexpr uint32_t ID_VAR = 33;
constexpr uint32_t ID_VOID = 34;
constexpr uint32_t ID_WHILE = 35;
constexpr uint32_t ID_WITH = 36;
constexpr uint32_t ID_YIELD = 37;
constexpr uint32_t ID_LET = 38;
constexpr uint32_t ID_STATIC = 39;
constexpr uint32_t ID_IMPLEMENTS = 40;
constexpr uint32_t ID_INTERFACE = 41;
constexpr uint32_t ID_PACKAGE = 42;
constexpr uint32_t ID_PRIVATE = 43;
constexpr uint32_t ID_PROTECTED = 44;
constexpr uint32_t ID_PUBLIC = 45;
constexpr uint32_t ID_AS = 46;
constexpr uint32_t ID_ASYNC = 47;
constexpr uint32_t ID_FROM = 48;
constexpr uint32_t ID_GET = 49;
constexpr uint32_t ID_SET = 50;
constexpr uint32_t ID_OF = 51;
constexpr uint32_t ID_TARGET = 52;
constexpr uint32_t ID_ARGUMENTS = 53;
constexpr uint32_t ID_EVAL = 54;
constexpr uint32_t ID_UNDEFINED = 55;
constexpr uint32_t ID_NAN = 56;
constexpr uint32_t ID_INFINITY = 57;
constexpr uint32_t ID_CONSTRUCTOR = 58;
constexpr uint32_t ID_PROTOTYPE = 59;
constexpr uint32_t ID_PROTO = 60;
constexpr uint32_t ID_LENGTH = 61;
constexpr uint32_t ID_NAME = 62;
constexpr uint32_t ID_VALUE = 63;
constexpr uint32_t ID_WRITABLE = 64;
constexpr uint32_t ID_ENUMERABLE = 65;
constexpr uint32_t ID_CONFIGURABLE = 66;
constexpr uint32_t ID_MESSAGE = 67;
constexpr uint32_t ID_TO_STRING = 68;
constexpr uint32_t ID_VALUE_OF = 69;
constexpr uint32_t ID_CALLEE = 70;
constexpr uint32_t ID_RAW = 71;
constexpr uint32_t ID_SIZE = 72;
constexpr uint32_t ID_INDEX = 73;
constexpr uint32_t ID_INPUT = 74;
constexpr uint32_t ID_EMPTY = 75;
constexpr uint32_t ID_ANONYMOUS = 76;
constexpr uint32_t ID_STACK = 77;
constexpr uint32_t ID_SYMBOL_TO_PRIMITIVE = 78;
constexpr uint32_t ID_SYMBOL_ITERATOR = 79;
constexpr uint32_t ID_NEXT = 80;
constexpr uint32_t ID_DONE = 81;
constexpr uint32_t ID_DESCRIPTION = 82;
constexpr uint32_t ID_GLOBAL_THIS = 83;
constexpr uint32_t ID_ARGS = 84;

void names_init(JsNames& t);
void names_seed(JsNames& t);
uint32_t names_intern(JsNames& t, const CpBuf& src, uint64_t start, uint64_t end);
// names_intern for a range that lies within src and whose hash the caller computed while
// scanning it (the lexer's identifiers).
uint32_t names_intern_hashed(JsNames& t, const CpBuf& src, uint64_t start, uint64_t end, uint32_t h);
// Whether the length units at a and b are equal, two units a step.
inline bool names_same_units(const uint32_t* a, const uint32_t* b, uint64_t length) {
    if (length < 2) return length == 0 || a[0] == b[0];
    uint64_t x, y;
    for (uint64_t i = 0; i + 2 < length; i += 2) {
        __builtin_memcpy(&x, a + i, 8);
        __builtin_memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    // The last pair, which may overlap the one before it.
    __builtin_memcpy(&x, a + length - 2, 8);
    __builtin_memcpy(&y, b + length - 2, 8);
    return x == y;
}
// The id of the name of length >= 1 at p with hash h when its home bucket holds it, else
// NAME_NONE (the caller then probes in full): most names of a script are found at home, and the
// lexer answers them without a call. An empty bucket never matches, its length being 0.
inline uint32_t names_at_home(const JsNames& t, const uint32_t* p, uint64_t length, uint32_t h) {
    if (t.buckets.len != 4 * (t.mask + 1)) return NAME_NONE;
    const uint32_t* b = t.buckets.ptr + 4 * (h & t.mask);
    if (b[1] == h && b[3] == length && names_same_units(t.units.ptr + b[2], p, length)) return b[0] - 1;
    return NAME_NONE;
}
uint32_t names_intern_ascii(JsNames& t, const uint8_t* bytes, uint64_t len);
bool names_equal_ascii(const JsNames& t, uint32_t id, const uint8_t* bytes, uint64_t len);
inline uint64_t names_count(const JsNames& t) { return t.count; }
uint32_t names_off(const JsNames& t, uint32_t id);
uint32_t names_len(const JsNames& t, uint32_t id);
// Callers keep i below names_len; a position past the units answers 0.
uint32_t names_at(const JsNames& t, uint32_t id, uint64_t i);
// An element past the end of src counts as unit 0.
uint32_t names_hash_range(const CpBuf& src, uint64_t start, uint64_t length);
void names_grow(JsNames& t);
void names_free(JsNames& t);

// ---------------------------------------------------------------------------------------------
// Tokens

constexpr uint32_t TOK_EOF = 0;
constexpr uint32_t TOK_IDENT = 1;
constexpr uint32_t TOK_PRIVATE = 2;  // # and an identifier name; code = name id without the #
constexpr uint32_t TOK_NUMBER = 3;
constexpr uint32_t TOK_STRING = 4;
constexpr uint32_t TOK_TEMPLATE = 5;
constexpr uint32_t TOK_REGEXP = 6;
constexpr uint32_t TOK_PUNCT = 7;
constexpr uint32_t TOK_KEYWORD = 8;
constexpr uint32_t TOK_ERROR = 9;
constexpr uint32_t TOK_BIGINT = 10;

// Token flags, cleared at the start of every token.
constexpr uint32_t FLAG_ESCAPED = 0x01;         // identifier or keyword spelled with a \u escape
constexpr uint32_t FLAG_LEGACY_OCTAL = 0x02;    // 017
constexpr uint32_t FLAG_LEADING_ZERO = 0x04;    // 08, 09.5: decimal, but starts with 0 and a digit
constexpr uint32_t FLAG_TEMPLATE_HEAD = 0x08;   // the piece begins at a backquote
constexpr uint32_t FLAG_TEMPLATE_TAIL = 0x10;   // the piece ends at a backquote
constexpr uint32_t FLAG_BAD_ESCAPE = 0x20;      // template piece whose cooked value is invalid
constexpr uint32_t FLAG_OCTAL_ESCAPE = 0x40;    // string with a legacy octal escape, \8 or \9
constexpr uint32_t FLAG_FRACTION = 0x80;        // numeric literal with a fraction or exponent

// Punctuator codes; the syntax tree and the operator routines use the same numbers.
constexpr uint32_t P_LBRACE = 1;          // {
constexpr uint32_t P_RBRACE = 2;          // }
constexpr uint32_t P_LPAREN = 3;          // (
constexpr uint32_t P_RPAREN = 4;          // )
constexpr uint32_t P_LBRACKET = 5;        // [
constexpr uint32_t P_RBRACKET = 6;        // ]
constexpr uint32_t P_DOT = 7;             // .
constexpr uint32_t P_ELLIPSIS = 8;        // ...
constexpr uint32_t P_SEMICOLON = 9;       // ;
constexpr uint32_t P_COMMA = 10;          // ,
constexpr uint32_t P_LT = 11;             // <
constexpr uint32_t P_GT = 12;             // >
constexpr uint32_t P_LE = 13;             // <=
constexpr uint32_t P_GE = 14;             // >=
constexpr uint32_t P_EQ = 15;             // ==
constexpr uint32_t P_NE = 16;             // !=
constexpr uint32_t P_STRICT_EQ = 17;      // ===
constexpr uint32_t P_STRICT_NE = 18;      // !==
constexpr uint32_t P_PLUS = 19;           // +
constexpr uint32_t P_MINUS = 20;          // -
constexpr uint32_t P_STAR = 21;           // *
constexpr uint32_t P_PERCENT = 22;        // %
constexpr uint32_t P_STAR_STAR = 23;      // **
constexpr uint32_t P_INC = 24;            // ++
constexpr uint32_t P_DEC = 25;            // --
constexpr uint32_t P_SHL = 26;            // <<
constexpr uint32_t P_SAR = 27;            // >>
constexpr uint32_t P_SHR = 28;            // >>>
constexpr uint32_t P_AMP = 29;            // &
constexpr uint32_t P_BAR = 30;            // |
constexpr uint32_t P_CARET = 31;          // ^
constexpr uint32_t P_BANG = 32;           // !
constexpr uint32_t P_TILDE = 33;          // ~
constexpr uint32_t P_AND = 34;            // &&
constexpr uint32_t P_OR = 35;             // ||
constexpr uint32_t P_NULLISH = 36;        // ??
constexpr uint32_t P_QUESTION = 37;       // ?
constexpr uint32_t P_COLON = 38;          // :
constexpr uint32_t P_ASSIGN = 39;         // =
constexpr uint32_t P_PLUS_ASSIGN = 40;    // +=
constexpr uint32_t P_MINUS_ASSIGN = 41;   // -=
constexpr uint32_t P_STAR_ASSIGN = 42;    // *=
constexpr uint32_t P_PERCENT_ASSIGN = 43; // %=
constexpr uint32_t P_STAR_STAR_ASSIGN = 44;  // **=
constexpr uint32_t P_SHL_ASSIGN = 45;     // <<=
constexpr uint32_t P_SAR_ASSIGN = 46;     // >>=
constexpr uint32_t P_SHR_ASSIGN = 47;     // >>>=
constexpr uint32_t P_AMP_ASSIGN = 48;     // &=
constexpr uint32_t P_BAR_ASSIGN = 49;     // |=
constexpr uint32_t P_CARET_ASSIGN = 50;   // ^=
constexpr uint32_t P_AND_ASSIGN = 51;     // &&=
constexpr uint32_t P_OR_ASSIGN = 52;      // ||=
constexpr uint32_t P_NULLISH_ASSIGN = 53; // ??=
constexpr uint32_t P_ARROW = 54;          // =>
constexpr uint32_t P_SLASH = 55;          // /
constexpr uint32_t P_SLASH_ASSIGN = 56;   // /=
constexpr uint32_t P_OPTIONAL = 57;       // ?.

// Lexical error codes (there is no code 8).
constexpr uint32_t ERR_STRING = 1;        // string not closed before a line break or the end
constexpr uint32_t ERR_COMMENT = 2;       // block comment not closed
constexpr uint32_t ERR_TEMPLATE = 3;      // template not closed
constexpr uint32_t ERR_REGEXP = 4;        // regular expression not closed
constexpr uint32_t ERR_ESCAPE = 5;        // invalid \x or \u escape
constexpr uint32_t ERR_NUMBER = 6;        // invalid numeric or BigInt literal
constexpr uint32_t ERR_CHAR = 7;          // a character that starts no token, or a bare #
constexpr uint32_t ERR_REGEXP_FLAGS = 9;  // unknown, repeated, or both u and v
constexpr uint32_t ERR_SEPARATOR = 10;    // misplaced numeric separator
constexpr uint32_t ERR_AFTER_NUMBER = 11; // digit, identifier start or backslash right after a number
constexpr uint32_t ERR_NO_MEMORY = 12;    // the source, the pool or the name table could not grow

// Regular-expression flag bits, by letter d g i m s u v y.
constexpr uint32_t RE_D = 1, RE_G = 2, RE_I = 4, RE_M = 8, RE_S = 16, RE_U = 32, RE_V = 64, RE_Y = 128;

constexpr uint32_t CP_END = 0xFFFFFFFFu;  // what every read at or past the end answers
constexpr uint64_t NUMBER_SCRATCH_BYTES = 0x3000;

// ---------------------------------------------------------------------------------------------
// Lexer input and character classes

void lex_new(Lexer& lx);
// Binds the name table and the shared Unicode table; empties the buffers.
void lex_init(Lexer& lx, JsNames& names);
// Releases what the lexer owns (code points, pool, digits); the Unicode table is shared.
void lex_free(Lexer& lx);
void lex_set_utf8(Lexer& lx, const uint8_t* bytes, uint64_t len);
void lex_set_ascii(Lexer& lx, const uint8_t* bytes, uint64_t len);
void lex_reset(Lexer& lx);
inline const CpBuf& lex_source(const Lexer& lx) { return lx.code_points; }
inline uint32_t lex_at(const Lexer& lx, uint64_t pos) {
    return pos < lx.end && pos < lx.code_points.len ? lx.code_points.ptr[pos] : CP_END;
}
inline uint64_t lex_save(const Lexer& lx) { return lx.position; }
inline void lex_restore(Lexer& lx, uint64_t pos, uint32_t line) {
    lx.position = pos;
    lx.line = line;
}
void lex_fail(Lexer& lx, uint32_t code, uint64_t pos);
inline uint32_t lex_pool_at(const Lexer& lx, uint64_t i) { return mem::cp_at(lx.pool, i); }
inline const CpBuf& lex_pool_ptr(const Lexer& lx) { return lx.pool; }
void pool_push_cp(Lexer& lx, uint32_t cp);

inline bool is_line_terminator(uint32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }
bool is_space(const Lexer& lx, uint32_t c);
inline bool is_digit(uint32_t c) { return c - '0' < 10; }
inline bool is_hex(uint32_t c) { return c - '0' < 10 || (c | 0x20) - 'a' < 6; }
inline uint32_t hex_value(uint32_t c) { return c <= '9' ? c - 48 : c >= 'a' ? c - 87 : c - 55; }
bool lex_id_start(const Lexer& lx, uint32_t c);
bool lex_id_cont(const Lexer& lx, uint32_t c);
// Answers the newline flag: 1 when a line terminator was skipped.
uint32_t lex_skip_trivia(Lexer& lx);
// The value of the \u escape whose backslash is at p, with out_end after it; CP_END and
// out_end = p when malformed.
uint32_t lex_unicode_escape(const Lexer& lx, uint64_t p, uint64_t& out_end);

// ---------------------------------------------------------------------------------------------
// Tokens

// mode 1 lets a slash start a regular expression; the parser passes 0 and rescans with lex_regexp.
void lex_next(Lexer& lx, uint32_t mode);
// The current token's fields, for a caller that scans ahead and then returns to the token.
struct TokSave {
    uint32_t kind, code;
    uint64_t start, end;
    uint32_t line;
    uint8_t nl_before;
    uint32_t name;
    uint64_t number;
    uint64_t text1_start, text1_len, text2_start, text2_len;
    uint32_t flags;
};
inline TokSave tok_save(const Lexer& lx) {
    return TokSave{lx.tok_kind,        lx.tok_code,      lx.tok_start,       lx.tok_end,
                   lx.tok_line,        lx.tok_nl_before, lx.tok_name,        lx.tok_number,
                   lx.tok_text1_start, lx.tok_text1_len, lx.tok_text2_start, lx.tok_text2_len,
                   lx.tok_flags};
}
inline void tok_restore(Lexer& lx, const TokSave& t) {
    lx.tok_kind = t.kind;
    lx.tok_code = t.code;
    lx.tok_start = t.start;
    lx.tok_end = t.end;
    lx.tok_line = t.line;
    lx.tok_nl_before = t.nl_before;
    lx.tok_name = t.name;
    lx.tok_number = t.number;
    lx.tok_text1_start = t.text1_start;
    lx.tok_text1_len = t.text1_len;
    lx.tok_text2_start = t.text2_start;
    lx.tok_text2_len = t.text2_len;
    lx.tok_flags = t.flags;
}
void lex_regexp(Lexer& lx);
void lex_regexp_from(Lexer& lx, uint64_t pos, uint32_t line);
// head 1: at the opening backquote; head 0: at the closing brace of a substitution.
void lex_template_piece(Lexer& lx, uint32_t head);
void lex_template_continue(Lexer& lx, uint64_t pos);
void lex_ident(Lexer& lx);
void lex_number(Lexer& lx);
bool lex_radix_digits(Lexer& lx, uint32_t radix);
uint64_t radix_value(const Lexer& lx, uint64_t start, uint64_t end, uint32_t bits_per_digit);
void lex_number_end(Lexer& lx, uint64_t start);
void lex_bigint_end(Lexer& lx, uint64_t start);
void lex_string(Lexer& lx, uint32_t quote);
bool lex_escape(Lexer& lx, uint32_t template_mode);
void lex_operator(Lexer& lx, uint32_t c);
void lex_punct(Lexer& lx, uint32_t code, uint32_t length);

}  // namespace lex
