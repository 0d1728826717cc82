// Lexer tokens: identifiers and keywords, numeric and BigInt literals, strings, template pieces,
// regular-expression literals and punctuators (ECMA-262 §12).
#include "foundation/math.h"
#include "foundation/num.h"
#include "js/front/lex.h"

namespace lex {

namespace {

// What an ASCII code point starts, for the dispatch of lex_next.
enum : uint8_t {
    S_OTHER = 0,  // starts no token
    S_IDENT,
    S_DIGIT,
    S_QUOTE,
    S_BACKQUOTE,
    S_DOT,
    S_HASH,
    S_SLASH,
    S_BACKSLASH,
    S_PUNCT,
};

// ASCII identifier bits.
constexpr uint8_t A_START = 1;
constexpr uint8_t A_CONT = 2;

struct AsciiTables {
    uint8_t start[128];
    uint8_t id[128];
    uint8_t single[128];  // punctuator code of a character that is always a token by itself
    uint8_t ends_number[128];  // 1: may follow a plain decimal integer, which it ends
};

constexpr AsciiTables make_tables() {
    AsciiTables t{};
    for (uint32_t c = 0; c < 128; c++) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
        bool digit = c >= '0' && c <= '9';
        t.id[c] = uint8_t((letter ? A_START | A_CONT : 0) | (digit ? A_CONT : 0));
        uint8_t s = S_OTHER;
        if (letter) s = S_IDENT;
        else if (digit) s = S_DIGIT;
        else if (c == '"' || c == '\'') s = S_QUOTE;
        else if (c == '`') s = S_BACKQUOTE;
        else if (c == '.') s = S_DOT;
        else if (c == '#') s = S_HASH;
        else if (c == '/') s = S_SLASH;
        else if (c == '\\') s = S_BACKSLASH;
        else {
            for (char k : "{}()[];,~:?<>=!+-*%^&|")
                if (k != 0 && uint32_t(k) == c) s = S_PUNCT;
        }
        t.start[c] = s;
        t.ends_number[c] = !letter && !digit && c != '.' && c != '\\';
    }
    const char singles[] = "{}()[];,~:";
    const uint8_t codes[] = {P_LBRACE, P_RBRACE, P_LPAREN, P_RPAREN, P_LBRACKET, P_RBRACKET, P_SEMICOLON, P_COMMA, P_TILDE, P_COLON};
    for (uint32_t k = 0; k < 10; k++) t.single[uint8_t(singles[k])] = codes[k];
    return t;
}

constexpr AsciiTables ASCII = make_tables();

inline uint64_t text_end(const Lexer& lx) { return lx.end < lx.code_points.len ? lx.end : lx.code_points.len; }

// Appends n code points unchanged; false (error recorded) when the pool cannot grow.
bool pool_append(Lexer& lx, const uint32_t* src, uint64_t n) {
    if (n == 0) return true;
    if (lx.pool.len + n > lx.pool.cap) {
        mem::cp_grow(lx.pool, lx.pool.len + n);
        if (lx.pool.len + n > lx.pool.cap) {
            lex_fail(lx, ERR_NO_MEMORY, lx.position);
            return false;
        }
    }
    mem::mem_copy(lx.pool.ptr + lx.pool.len, src, n * 4);
    lx.pool.len += n;
    return true;
}

// One element, as the source holds it (a character above U+FFFF stays one element).
inline void pool_put(Lexer& lx, uint32_t v) {
    if (lx.pool.len < lx.pool.cap) lx.pool.ptr[lx.pool.len++] = v;
    else (void)pool_append(lx, &v, 1);
}

void ident_done(Lexer& lx, uint32_t id, uint64_t end, uint32_t escaped) {
    if (id == NAME_NONE) {
        lex_fail(lx, ERR_NO_MEMORY, lx.tok_start);
        return;
    }
    lx.tok_kind = id < KEYWORD_COUNT ? TOK_KEYWORD : TOK_IDENT;
    lx.tok_code = id;
    lx.tok_name = id;
    lx.tok_flags |= escaped;
    lx.position = end;
    lx.tok_end = end;
}

// A digit of a prefixed literal: its value, or 16 when it is none of radix's digits.
inline uint32_t radix_digit(uint32_t c, uint32_t radix) {
    uint32_t d = 16;
    if (c - '0' < 10) d = c - '0';
    else if ((c | 0x20) - 'a' < 6) d = (c | 0x20) - 'a' + 10;
    return d < radix ? d : 16;
}

uint32_t regexp_flag_bit(uint32_t c) {
    switch (c) {
        case 'd': return RE_D;
        case 'g': return RE_G;
        case 'i': return RE_I;
        case 'm': return RE_M;
        case 's': return RE_S;
        case 'u': return RE_U;
        case 'v': return RE_V;
        case 'y': return RE_Y;
        default: return 0;
    }
}

}  // namespace

void lex_punct(Lexer& lx, uint32_t code, uint32_t length) {
    lx.tok_kind = TOK_PUNCT;
    lx.tok_code = code;
    lx.position += length;
    lx.tok_end = lx.position;
}

namespace {

// The common ASCII token starts at lx.position (c): a one-unit punctuator, a name, an operator, a
// number, a string or a dot. False leaves every other start to the caller. Inlined into both
// dispatchers, so that each call here stays a tail call.
[[gnu::always_inline]] inline bool lex_start_rest(Lexer& lx, uint32_t c);

// lex_ident for a name whose first unit, at lx.position, is the ASCII identifier start c.
void ident_ascii(Lexer& lx, uint32_t c);
// The same at pos, which lx.position and tok_end need not hold yet.
void ident_ascii_at(Lexer& lx, uint32_t c, uint64_t pos);
// lex_operator at pos, which lx.position and tok_end need not hold yet.
void operator_at(Lexer& lx, uint32_t c, uint64_t pos);

[[gnu::always_inline]] inline bool lex_start_common(Lexer& lx, uint32_t c) {
    if (uint32_t code = ASCII.single[c]) {
        lex_punct(lx, code, 1);
        return true;
    }
    return lex_start_rest(lx, c);
}

// lex_start_common past the one-unit punctuators.
[[gnu::always_inline]] inline bool lex_start_rest(Lexer& lx, uint32_t c) {
    const uint8_t start = ASCII.start[c];
    // Names are most of these tokens: they skip the table jump.
    if (start == S_IDENT) {
        ident_ascii(lx, c);
        return true;
    }
    switch (start) {
        case S_BACKSLASH: lex_ident(lx); return true;
        case S_PUNCT: lex_operator(lx, c); return true;
        case S_DIGIT: lex_number(lx); return true;
        case S_QUOTE: lex_string(lx, c); return true;
        case S_DOT: {
            // Member dots are most of them; the unit after is at most the CP_END after the text.
            uint32_t d = lx.code_points.ptr[lx.position + 1];
            if (is_digit(d)) lex_number(lx);
            else if (d != '.') lex_punct(lx, P_DOT, 1);
            else lex_operator(lx, c);
            return true;
        }
        default: return false;
    }
}

// Every token: trivia, the end of the text, a recorded error, characters beyond ASCII and the
// rarer token starts.
__attribute__((noinline)) void next_general(Lexer& lx, uint32_t mode) {
    lx.tok_flags = 0;
    const uint32_t* p = lx.code_points.ptr;
    const uint64_t end = text_end(lx);
    uint64_t pos = lx.position;
    uint32_t c = pos < end ? p[pos] : CP_END;
    // Tokens that follow one another directly need no trivia pass.
    if (c == ' ' && pos + 1 < end && p[pos + 1] - 0x21 < 0x5F && p[pos + 1] != '/') {
        lx.position = ++pos;  // one blank between two tokens, as in "a = b"
        c = p[pos];
    }
    // Printable ASCII other than the slash never starts trivia: most tokens follow one directly.
    if (c - 0x21 < 0x5F && c != '/') {
        lx.tok_nl_before = 0;
    } else {
        lx.tok_nl_before = uint8_t(lex_skip_trivia(lx));
        pos = lx.position;
        c = pos < end ? p[pos] : CP_END;
    }
    lx.tok_line = lx.line;
    lx.tok_start = pos;
    lx.tok_end = pos;
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    if (c == CP_END) {
        lx.tok_kind = TOK_EOF;
        lx.tok_code = 0;
        return;
    }
    if (c >= 0x80) {
        if (lex_id_start(lx, c)) lex_ident(lx);
        else lex_operator(lx, c);
        return;
    }
    if (lex_start_common(lx, c)) return;
    switch (ASCII.start[c]) {
        case S_BACKQUOTE: lex_template_piece(lx, 1); return;
        case S_HASH: {
            uint64_t hash = lx.position;
            uint32_t d = lex_at(lx, hash + 1);
            if (d == '\\' || lex_id_start(lx, d)) {
                lx.position = hash + 1;
                lex_ident(lx);
                if (lx.tok_kind != TOK_ERROR) {
                    lx.tok_kind = TOK_PRIVATE;
                    lx.tok_start = hash;
                }
                return;
            }
            lex_fail(lx, ERR_CHAR, hash);
            return;
        }
        case S_SLASH:
            if (mode == 1) lex_regexp(lx);
            else if (lex_at(lx, lx.position + 1) == '=') lex_punct(lx, P_SLASH_ASSIGN, 2);
            else lex_punct(lx, P_SLASH, 1);
            return;
        default: lex_operator(lx, c); return;
    }
}

}  // namespace

// The common tokens (one that follows the previous one directly or after one blank and starts
// with a name, a digit, a quote or a punctuator) are dispatched without a stack frame: every
// other case, and every call that is not a tail call, is next_general's.
void lex_next(Lexer& lx, uint32_t mode) {
    const uint32_t* p = lx.code_points.ptr;
    // Only loading a text sets end, to the number of code points decoded: it never passes the
    // buffer's length, and the unit at end is the CP_END after the text.
    const uint64_t end = lx.end;
    uint64_t pos = lx.position;
    uint32_t c = pos < end ? p[pos] : CP_END;
    if (c == ' ' && p[pos + 1] - 0x21 < 0x5F && p[pos + 1] != '/') c = p[++pos];
    // A slash (a comment, a division or a regular expression) reaches next_general through
    // lex_start_common, which takes no slash.
    if (c - 0x21 >= 0x5F || lx.err_code != 0) {
        next_general(lx, mode);
        return;
    }
    lx.tok_flags = 0;
    lx.tok_nl_before = 0;
    lx.tok_line = lx.line;
    lx.tok_start = pos;
    // A one-unit punctuator is stored whole here, each field once.
    if (uint32_t code = ASCII.single[c]) {
        lx.tok_kind = TOK_PUNCT;
        lx.tok_code = code;
        lx.position = pos + 1;
        lx.tok_end = pos + 1;
        return;
    }
    // A name or an operator stores the position and end once, when it is scanned.
    if (ASCII.start[c] == S_IDENT) {
        ident_ascii_at(lx, c, pos);
        return;
    }
    if (ASCII.start[c] == S_PUNCT) {
        operator_at(lx, c, pos);
        return;
    }
    lx.position = pos;
    lx.tok_end = pos;
    if (!lex_start_rest(lx, c)) next_general(lx, mode);
}

namespace {

// Identifiers with escapes or characters beyond ASCII: the name is built in the pool as UTF-16
// units. Out of line, so that lex_ident's plain path needs no stack frame.
__attribute__((noinline)) void ident_general(Lexer& lx, uint64_t start) {
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = text_end(lx);
    uint64_t i = start;
    uint64_t mark = lx.pool.len;
    uint32_t escaped = 0;
    for (bool first = true;; first = false) {
        uint32_t c = i < end ? p[i] : CP_END;
        if (c == '\\') {
            uint64_t after;
            uint32_t v = lex_unicode_escape(lx, i, after);
            if (v == CP_END || !(first ? lex_id_start(lx, v) : lex_id_cont(lx, v))) {
                lx.pool.len = mark;
                lex_fail(lx, ERR_ESCAPE, i);
                return;
            }
            pool_push_cp(lx, v);
            i = after;
            escaped = FLAG_ESCAPED;
        } else if (c != CP_END && (first ? lex_id_start(lx, c) : lex_id_cont(lx, c))) {
            pool_push_cp(lx, c);
            i++;
        } else {
            break;
        }
        if (lx.err_code != 0) {
            lx.pool.len = mark;
            lx.tok_kind = TOK_ERROR;
            return;
        }
    }
    uint32_t id = names_intern(*lx.names, lx.pool, mark, lx.pool.len);
    lx.pool.len = mark;
    ident_done(lx, id, i, escaped);
}

// A plain name not found in its home bucket: the full probe, which may add it. Out of line and
// reached by a tail call, so that lex_ident needs no stack frame.
__attribute__((noinline)) void ident_probe(Lexer& lx, uint64_t start, uint64_t end, uint32_t h) {
    const uint32_t id = names_intern_hashed(*lx.names, lx.code_points, start, end, h);
    if (id == NAME_NONE) lx.position = lx.tok_end = start;
    ident_done(lx, id, end, 0);
}

// Plain ASCII names are interned straight from the source; the first unit c is an ASCII
// identifier start. lx.position and tok_end are set to start on the ways that leave the name to
// others, as every token start sets them; a name found sets them past itself.
[[gnu::always_inline]] inline void ident_plain(Lexer& lx, uint64_t start, uint64_t c) {
    const uint32_t* p = lx.code_points.ptr;
    if (lx.names == nullptr) {
        lx.position = lx.tok_end = start;
        lex_fail(lx, ERR_NO_MEMORY, start);
        return;
    }
    uint64_t i = start;
    uint32_t h = (FNV_BASIS ^ uint32_t(c)) * FNV_PRIME;
    // The CP_END after the text ends the run like any unit beyond ASCII.
    c = p[++i];
    while (c < 0x80 && (ASCII.id[c] & A_CONT) != 0) {
        h = (h ^ uint32_t(c)) * FNV_PRIME;
        c = p[++i];
    }
    if (c < 0x80 ? c != '\\' : c == CP_END) {
        const uint32_t id = names_at_home(*lx.names, p + start, i - start, h);
        if (id == NAME_NONE) {
            ident_probe(lx, start, i, h);
            return;
        }
        ident_done(lx, id, i, 0);
        return;
    }
    lx.position = lx.tok_end = start;
    ident_general(lx, start);
}

void ident_ascii(Lexer& lx, uint32_t c) { ident_plain(lx, lx.position, c); }
void ident_ascii_at(Lexer& lx, uint32_t c, uint64_t pos) { ident_plain(lx, pos, c); }

}  // namespace

void lex_ident(Lexer& lx) {
    const uint32_t* p = lx.code_points.ptr;
    uint64_t start = lx.position;
    // lx.end never passes the buffer (see lex_next).
    if (start < lx.end && p[start] < 0x80 && (ASCII.id[p[start]] & A_START) != 0) {
        ident_plain(lx, start, p[start]);
        return;
    }
    if (lx.names == nullptr) {
        lex_fail(lx, ERR_NO_MEMORY, start);
        return;
    }
    ident_general(lx, start);
}

bool lex_radix_digits(Lexer& lx, uint32_t radix) {
    uint64_t i = lx.position;
    bool after_digit = false;
    uint64_t count = 0;
    for (;;) {
        uint32_t c = lex_at(lx, i);
        if (radix_digit(c, radix) < radix) {
            after_digit = true;
            count++;
            i++;
        } else if (c == '_') {
            if (!after_digit) {
                lex_fail(lx, ERR_SEPARATOR, i);
                return false;
            }
            after_digit = false;
            i++;
        } else {
            break;
        }
    }
    if (count == 0 || !after_digit) {
        lex_fail(lx, ERR_NUMBER, i);
        return false;
    }
    lx.position = i;
    return true;
}

uint64_t radix_value(const Lexer& lx, uint64_t start, uint64_t end, uint32_t bits) {
    if (bits == 0 || bits > 4) return 0;
    uint32_t radix = 1u << bits;
    uint64_t acc = 0;
    int64_t exp = 0;
    bool sticky = false;
    const uint64_t room = uint64_t(1) << (63 - bits);
    for (uint64_t i = start; i < end; i++) {
        uint32_t d = radix_digit(lex_at(lx, i), radix);
        if (d >= radix) continue;  // separators
        if (acc < room) {
            acc = (acc << bits) | d;
        } else {
            exp += bits;
            if (d != 0) sticky = true;
        }
    }
    if (acc == 0) return 0;
    uint32_t n = 64 - uint32_t(__builtin_clzll(acc));
    if (n >= 54) {
        uint32_t shift = n - 53;
        uint64_t kept = acc >> shift;
        uint64_t dropped = acc & ((uint64_t(1) << shift) - 1);
        uint64_t half = uint64_t(1) << (shift - 1);
        if (dropped > half || (dropped == half && (sticky || (kept & 1) != 0))) kept++;
        acc = kept;
        exp += shift;
    }
    return num::f64_bits(math::ldexp(double(acc), exp));
}

namespace {

// Every numeric literal the short path of lex_number leaves: prefixed, legacy octal, fractions,
// exponents, separators, BigInts, long digit runs and malformed ends.
__attribute__((noinline)) void number_general(Lexer& lx) {
    uint64_t start = lx.position;
    uint32_t c0 = lex_at(lx, start), c1 = lex_at(lx, start + 1);
    if (c0 == '0') {
        uint32_t radix = 0, bits = 0;
        switch (c1 | 0x20) {
            case 'x': radix = 16, bits = 4; break;
            case 'o': radix = 8, bits = 3; break;
            case 'b': radix = 2, bits = 1; break;
            default: break;
        }
        if (radix != 0) {
            // Up to 52 bits of digits without separators are an exact double as they stand.
            const uint32_t* p = lx.code_points.ptr;
            const uint64_t end = text_end(lx), first = start + 2;
            uint64_t i = first, acc = 0;
            uint32_t d = 0;
            while (i < end && i - first < 52 / bits && (d = radix_digit(p[i], radix)) < radix) {
                acc = acc << bits | d;
                i++;
            }
            if (i > first && (i >= end || (radix_digit(p[i], radix) >= radix && p[i] != '_'))) {
                lx.position = i;
                lx.tok_number = num::f64_bits(double(acc));
                lex_number_end(lx, start);
                return;
            }
            lx.position = start + 2;
            if (!lex_radix_digits(lx, radix)) return;
            lx.tok_number = radix_value(lx, start + 2, lx.position, bits);
            lex_number_end(lx, start);
            return;
        }
        if (is_digit(c1)) {
            uint64_t j = start + 1;
            bool octal = true;
            while (is_digit(lex_at(lx, j))) {
                if (lex_at(lx, j) > '7') octal = false;
                j++;
            }
            uint32_t next = lex_at(lx, j);
            if (octal && next != '.' && (next | 0x20) != 'e') {
                lx.tok_number = radix_value(lx, start + 1, j, 3);
                lx.tok_flags |= FLAG_LEGACY_OCTAL;
                lx.position = j;
                lex_number_end(lx, start);
                return;
            }
            lx.tok_flags |= FLAG_LEADING_ZERO;
        }
    }
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = text_end(lx);
    // Plain integers of up to 15 digits are exact as doubles: no text, no conversion.
    if (c0 != '.' && (lx.tok_flags & FLAG_LEADING_ZERO) == 0) {
        uint64_t i = start, v = 0;
        while (i < end && i - start < 15 && p[i] - '0' < 10) v = v * 10 + (p[i++] - '0');
        uint32_t c = i < end ? p[i] : CP_END;
        if (c == CP_END || (c < 0x80 && c != '.' && c != '_' && c != 'n' && c != '\\' && (ASCII.id[c] & A_CONT) == 0)) {
            lx.tok_number = num::f64_bits(double(v));
            lx.position = i;
            lx.tok_end = i;
            return;
        }
    }
    // Decimal: the text without separators goes to the digits buffer for the conversion.
    // A literal that starts with 0 takes no separator in its integer part (ECMA-262 §12.9.3).
    bool zero_int = c0 == '0';
    lx.digits.len = 0;
    uint64_t i = start, pushed = 0, int_value = 0, int_digits = 0;
    bool after_digit = false, after_sep = false, seen_dot = false, seen_exp = false, any_digit = false;
    auto push = [&lx, &pushed](uint32_t ch) {
        mem::buf_push(lx.digits, uint8_t(ch));
        pushed++;
    };
    for (;;) {
        uint32_t c = i < end ? p[i] : CP_END;
        if (c - '0' < 10) {
            push(c);
            if (!seen_dot && !seen_exp && int_digits < 16) {
                int_value = int_value * 10 + (c - '0');
                int_digits++;
            }
            after_digit = true;
            after_sep = false;
            any_digit = true;
            i++;
        } else if (c == '_') {
            if (!after_digit || (zero_int && !seen_dot && !seen_exp)) {
                lex_fail(lx, ERR_SEPARATOR, i);
                return;
            }
            after_digit = false;
            after_sep = true;
            i++;
        } else if (c == '.' && !seen_dot && !seen_exp) {
            if (after_sep) {
                lex_fail(lx, ERR_SEPARATOR, i);
                return;
            }
            seen_dot = true;
            lx.tok_flags |= FLAG_FRACTION;
            push(c);
            after_digit = false;
            i++;
        } else if ((c | 0x20) == 'e' && c != CP_END && !seen_exp && any_digit) {
            uint64_t j = i + 1;
            uint32_t sign = lex_at(lx, j);
            if (sign == '+' || sign == '-') j++;
            if (!is_digit(lex_at(lx, j))) break;
            if (after_sep) {
                lex_fail(lx, ERR_SEPARATOR, i);
                return;
            }
            seen_exp = true;
            lx.tok_flags |= FLAG_FRACTION;
            push('e');
            if (j == i + 2) push(sign);
            after_digit = false;
            i = j;
        } else {
            break;
        }
    }
    if (after_sep) {
        lex_fail(lx, ERR_SEPARATOR, i - 1);
        return;
    }
    if (lx.digits.len != pushed) {
        lex_fail(lx, ERR_NO_MEMORY, start);
        return;
    }
    lx.position = i;
    if (!seen_dot && !seen_exp && int_digits <= 15 && int_digits == pushed) {
        lx.tok_number = num::f64_bits(double(int_value));  // 08, 1_000
    } else {
        uint64_t consumed = 0, bits = 0;
        if (!num::strtod_short(lx.digits.ptr, lx.digits.len, consumed, num::MODE_NEAREST, bits)) {
            void* scratch = mem::heap_alloc(NUMBER_SCRATCH_BYTES);
            if (scratch == nullptr) {
                lex_fail(lx, ERR_NO_MEMORY, start);
                return;
            }
            bits = num::strtod_mode(lx.digits.ptr, lx.digits.len, scratch, consumed, num::MODE_NEAREST);
            mem::heap_free(scratch, NUMBER_SCRATCH_BYTES);
        }
        if (consumed != lx.digits.len) {
            lex_fail(lx, ERR_NUMBER, start);
            return;
        }
        lx.tok_number = bits;
    }
    lex_number_end(lx, start);
}

}  // namespace

// 0 and integers of one to fifteen digits without a leading zero, most literals of scripts, are
// exact as doubles: no text, no conversion, no stack frame.
void lex_number(Lexer& lx) {
    const uint32_t* p = lx.code_points.ptr;
    const uint64_t end = text_end(lx), start = lx.position;
    lx.tok_kind = TOK_NUMBER;
    lx.tok_start = start;
    // Reads stop at the CP_END after the text: a digit is never it.
    const uint32_t c0 = p[start];
    if (c0 == '0') {
        const uint32_t c = p[start + 1];
        if (c == CP_END || (c < 0x80 && ASCII.ends_number[c])) {
            lx.tok_number = 0;  // the bits of +0
            lx.position = start + 1;
            lx.tok_end = start + 1;
            return;
        }
    } else if (c0 - '1' < 9) {
        const uint64_t limit = end - start > 15 ? start + 15 : end;
        uint64_t i = start + 1, v = c0 - '0';
        while (i < limit && p[i] - '0' < 10) v = v * 10 + (p[i++] - '0');
        const uint32_t c = p[i];
        if (c == CP_END || (c < 0x80 && ASCII.ends_number[c])) {
            lx.tok_number = num::f64_bits(double(v));
            lx.position = i;
            lx.tok_end = i;
            return;
        }
    }
    number_general(lx);
}

void lex_number_end(Lexer& lx, uint64_t start) {
    uint32_t c = lex_at(lx, lx.position);
    if (c == 'n') {
        lex_bigint_end(lx, start);
        return;
    }
    if (is_digit(c) || c == '\\' || lex_id_start(lx, c)) {
        lex_fail(lx, ERR_AFTER_NUMBER, lx.position);
        return;
    }
    lx.tok_end = lx.position;
}

void lex_bigint_end(Lexer& lx, uint64_t start) {
    uint64_t n = lx.position;
    uint32_t second = lex_at(lx, start + 1) | 0x20;
    bool prefixed = second == 'x' || second == 'o' || second == 'b';
    if ((lx.tok_flags & (FLAG_LEGACY_OCTAL | FLAG_LEADING_ZERO | FLAG_FRACTION)) != 0 ||
        (n - start >= 2 && lex_at(lx, start) == '0' && !prefixed)) {
        lex_fail(lx, ERR_NUMBER, n);
        return;
    }
    uint64_t mark = lx.pool.len;
    for (uint64_t i = start; i < n; i++) {
        uint32_t c = lex_at(lx, i);
        if (c != '_') pool_put(lx, c);
    }
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    lx.position = n + 1;
    uint32_t c = lex_at(lx, lx.position);
    if (is_digit(c) || c == '\\' || lex_id_start(lx, c)) {
        lex_fail(lx, ERR_AFTER_NUMBER, lx.position);
        return;
    }
    lx.tok_kind = TOK_BIGINT;
    lx.tok_start = start;
    lx.tok_end = lx.position;
    lx.tok_text1_start = mark;
    lx.tok_text1_len = lx.pool.len - mark;
}

void lex_string(Lexer& lx, uint32_t q) {
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = text_end(lx);
    uint64_t open = lx.position, i = open + 1;
    uint64_t mark = lx.pool.len;
    for (;;) {
        uint64_t run = i;
        while (i < end) {
            uint32_t c = p[i];
            // Every unit that ends the run (a quote, backslash, line feed or carriage return)
            // lies below 0x5D: lower-case letters, most of a string, take one test.
            if (c > '\\') {
                i++;
                continue;
            }
            if (c == q || c == '\\' || c == '\n' || c == '\r') break;
            i++;
        }
        if (!pool_append(lx, p + run, i - run)) return;
        if (i >= end) {
            lex_fail(lx, ERR_STRING, open);
            return;
        }
        uint32_t c = p[i];
        if (c == q) break;
        if (c != '\\') {
            lex_fail(lx, ERR_STRING, open);
            return;
        }
        lx.position = i;
        if (!lex_escape(lx, 0)) return;
        i = lx.position;
    }
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    lx.position = i + 1;
    lx.tok_kind = TOK_STRING;
    lx.tok_end = lx.position;
    lx.tok_text1_start = mark;
    lx.tok_text1_len = lx.pool.len - mark;
}

bool lex_escape(Lexer& lx, uint32_t template_mode) {
    uint64_t b = lx.position;
    uint32_t c = lex_at(lx, b + 1);
    if (c == CP_END) {
        lex_fail(lx, ERR_STRING, b);
        return false;
    }
    lx.position = b + 2;
    switch (c) {
        case '\n':
        case 0x2028:
        case 0x2029: lx.line++; return true;
        case '\r':
            if (lex_at(lx, b + 2) == '\n') lx.position++;
            lx.line++;
            return true;
        case 'n': pool_put(lx, 0x0A); return true;
        case 't': pool_put(lx, 0x09); return true;
        case 'r': pool_put(lx, 0x0D); return true;
        case 'b': pool_put(lx, 0x08); return true;
        case 'f': pool_put(lx, 0x0C); return true;
        case 'v': pool_put(lx, 0x0B); return true;
        case 'x': {
            uint32_t h1 = lex_at(lx, b + 2), h2 = lex_at(lx, b + 3);
            if (is_hex(h1) && is_hex(h2)) {
                pool_put(lx, hex_value(h1) * 16 + hex_value(h2));
                lx.position = b + 4;
                return true;
            }
            if (template_mode) {
                lx.tok_flags |= FLAG_BAD_ESCAPE;
                return true;
            }
            lex_fail(lx, ERR_ESCAPE, b);
            return false;
        }
        case 'u': {
            uint64_t after;
            uint32_t v = lex_unicode_escape(lx, b, after);
            if (v != CP_END) {
                pool_push_cp(lx, v);
                lx.position = after;
                return true;
            }
            if (template_mode) {
                lx.tok_flags |= FLAG_BAD_ESCAPE;
                return true;
            }
            lex_fail(lx, ERR_ESCAPE, b);
            return false;
        }
        case '8':
        case '9':
            if (template_mode) lx.tok_flags |= FLAG_BAD_ESCAPE;
            else {
                pool_put(lx, c);
                lx.tok_flags |= FLAG_OCTAL_ESCAPE;
            }
            return true;
        default: break;
    }
    if (c - '0' < 8) {
        if (c == '0' && !is_digit(lex_at(lx, b + 2))) {
            pool_put(lx, 0);
            return true;
        }
        if (template_mode) {
            lx.tok_flags |= FLAG_BAD_ESCAPE;
            return true;
        }
        uint32_t v = c - '0', max = c <= '3' ? 3 : 2;
        uint64_t i = b + 2;
        for (uint32_t k = 1; k < max && lex_at(lx, i) - '0' < 8; k++, i++) v = v * 8 + (lex_at(lx, i) - '0');
        pool_put(lx, v);
        lx.position = i;
        lx.tok_flags |= FLAG_OCTAL_ESCAPE;
        return true;
    }
    pool_push_cp(lx, c);
    return true;
}

void lex_template_piece(Lexer& lx, uint32_t head) {
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    lx.tok_flags &= ~FLAG_BAD_ESCAPE;
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = text_end(lx);
    uint64_t open = lx.position, i = open + 1;
    uint64_t mark = lx.pool.len;
    bool tail = false;
    uint64_t body_end;
    for (;;) {
        uint64_t run = i;
        while (i < end) {
            uint32_t c = p[i];
            if (c == '`' || c == '$' || c == '\\' || c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029) break;
            i++;
        }
        if (!pool_append(lx, p + run, i - run)) return;
        if (i >= end) {
            lex_fail(lx, ERR_TEMPLATE, open);
            return;
        }
        uint32_t c = p[i];
        if (c == '`') {
            tail = true;
            body_end = i;
            i += 1;
            break;
        }
        if (c == '$') {
            if (i + 1 < end && p[i + 1] == '{') {
                body_end = i;
                i += 2;
                break;
            }
            pool_put(lx, c);
            i++;
        } else if (c == '\\') {
            lx.position = i;
            if (!lex_escape(lx, 1)) return;
            i = lx.position;
        } else if (c == '\r') {
            pool_put(lx, '\n');
            i++;
            if (i < end && p[i] == '\n') i++;
            lx.line++;
        } else {
            pool_put(lx, c);
            lx.line++;
            i++;
        }
    }
    uint64_t cooked_len = lx.pool.len - mark;
    // The raw text: the source with CR and CR LF read as LF, escapes untouched (ECMA-262 §13.2.8.6).
    uint64_t raw = lx.pool.len;
    for (uint64_t j = open + 1; j < body_end;) {
        uint64_t run = j;
        while (j < body_end && p[j] != '\r') j++;
        if (!pool_append(lx, p + run, j - run)) return;
        if (j < body_end) {
            pool_put(lx, '\n');
            j++;
            if (j < body_end && p[j] == '\n') j++;
        }
    }
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    lx.position = i;
    lx.tok_kind = TOK_TEMPLATE;
    lx.tok_start = open;
    lx.tok_end = i;
    lx.tok_text1_start = mark;
    lx.tok_text1_len = cooked_len;
    lx.tok_text2_start = raw;
    lx.tok_text2_len = lx.pool.len - raw;
    if (head) lx.tok_flags |= FLAG_TEMPLATE_HEAD;
    if (tail) lx.tok_flags |= FLAG_TEMPLATE_TAIL;
}

void lex_template_continue(Lexer& lx, uint64_t pos) {
    lx.position = pos;
    lx.tok_flags = 0;
    lx.tok_nl_before = 0;
    lx.tok_line = lx.line;
    lx.tok_start = pos;
    lex_template_piece(lx, 0);
}

// Kept out of lex_next, whose common tokens then need no stack frame.
__attribute__((noinline)) void lex_regexp(Lexer& lx) {
    if (lx.err_code != 0) {
        lx.tok_kind = TOK_ERROR;
        return;
    }
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = text_end(lx);
    uint64_t open = lx.position, i = open + 1;
    bool in_class = false;
    for (;;) {
        uint32_t c = i < end ? p[i] : CP_END;
        if (c == CP_END || is_line_terminator(c)) {
            lex_fail(lx, ERR_REGEXP, open);
            return;
        }
        if (c == '\\') {
            uint32_t d = i + 1 < end ? p[i + 1] : CP_END;
            if (d == CP_END || is_line_terminator(d)) {
                lex_fail(lx, ERR_REGEXP, open);
                return;
            }
            i += 2;
            continue;
        }
        if (c == '[') in_class = true;
        else if (c == ']') in_class = false;
        else if (c == '/' && !in_class) break;
        i++;
    }
    uint64_t body_end = i;
    uint64_t flags_start = ++i;
    uint32_t seen = 0;
    for (;;) {
        uint32_t c = i < end ? p[i] : CP_END;
        if (c == CP_END || c == '\\' || !lex_id_cont(lx, c)) break;
        uint32_t bit = regexp_flag_bit(c);
        if (bit == 0 || (seen & bit) != 0) {
            lex_fail(lx, ERR_REGEXP_FLAGS, i);
            return;
        }
        seen |= bit;
        i++;
    }
    if ((seen & RE_U) != 0 && (seen & RE_V) != 0) {
        lex_fail(lx, ERR_REGEXP_FLAGS, flags_start);
        return;
    }
    uint64_t mark = lx.pool.len;
    if (!pool_append(lx, p + open + 1, body_end - open - 1)) return;
    if (!pool_append(lx, p + flags_start, i - flags_start)) return;
    lx.position = i;
    lx.tok_kind = TOK_REGEXP;
    lx.tok_start = open;
    lx.tok_end = i;
    lx.tok_text1_start = mark;
    lx.tok_text1_len = body_end - open - 1;
    lx.tok_text2_start = mark + lx.tok_text1_len;
    lx.tok_text2_len = i - flags_start;
}

void lex_regexp_from(Lexer& lx, uint64_t pos, uint32_t line) {
    lx.position = pos;
    lx.line = line;
    lx.tok_flags = 0;
    lx.tok_line = line;
    lex_regexp(lx);
}

namespace {

// The punctuator code that ends at end.
inline void punct_to(Lexer& lx, uint32_t code, uint64_t end) {
    lx.tok_kind = TOK_PUNCT;
    lx.tok_code = code;
    lx.position = end;
    lx.tok_end = end;
}

// lex_operator for the unit c at at, which lx.position and tok_end need not hold yet.
[[gnu::always_inline]] inline void operator_from(Lexer& lx, uint32_t c, uint64_t at) {
    // c is the unit at at, so the one after it is at most the CP_END after the text, and a unit
    // is read only after the ones before it matched: no read passes that CP_END.
    const uint32_t* q = lx.code_points.ptr + at;
    switch (c) {
        case '{': punct_to(lx, P_LBRACE, at + 1); return;
        case '}': punct_to(lx, P_RBRACE, at + 1); return;
        case '(': punct_to(lx, P_LPAREN, at + 1); return;
        case ')': punct_to(lx, P_RPAREN, at + 1); return;
        case '[': punct_to(lx, P_LBRACKET, at + 1); return;
        case ']': punct_to(lx, P_RBRACKET, at + 1); return;
        case ';': punct_to(lx, P_SEMICOLON, at + 1); return;
        case ',': punct_to(lx, P_COMMA, at + 1); return;
        case '~': punct_to(lx, P_TILDE, at + 1); return;
        case ':': punct_to(lx, P_COLON, at + 1); return;
        case '.':
            if (q[1] == '.' && q[2] == '.') punct_to(lx, P_ELLIPSIS, at + 3);
            else punct_to(lx, P_DOT, at + 1);
            return;
        case '?':
            if (q[1] == '.' && !is_digit(q[2])) punct_to(lx, P_OPTIONAL, at + 2);
            else if (q[1] == '?' && q[2] == '=') punct_to(lx, P_NULLISH_ASSIGN, at + 3);
            else if (q[1] == '?') punct_to(lx, P_NULLISH, at + 2);
            else punct_to(lx, P_QUESTION, at + 1);
            return;
        case '<':
            if (q[1] == '<' && q[2] == '=') punct_to(lx, P_SHL_ASSIGN, at + 3);
            else if (q[1] == '<') punct_to(lx, P_SHL, at + 2);
            else if (q[1] == '=') punct_to(lx, P_LE, at + 2);
            else punct_to(lx, P_LT, at + 1);
            return;
        case '>':
            if (q[1] == '>' && q[2] == '>' && q[3] == '=') punct_to(lx, P_SHR_ASSIGN, at + 4);
            else if (q[1] == '>' && q[2] == '>') punct_to(lx, P_SHR, at + 3);
            else if (q[1] == '>' && q[2] == '=') punct_to(lx, P_SAR_ASSIGN, at + 3);
            else if (q[1] == '>') punct_to(lx, P_SAR, at + 2);
            else if (q[1] == '=') punct_to(lx, P_GE, at + 2);
            else punct_to(lx, P_GT, at + 1);
            return;
        case '=':
            if (q[1] == '=' && q[2] == '=') punct_to(lx, P_STRICT_EQ, at + 3);
            else if (q[1] == '=') punct_to(lx, P_EQ, at + 2);
            else if (q[1] == '>') punct_to(lx, P_ARROW, at + 2);
            else punct_to(lx, P_ASSIGN, at + 1);
            return;
        case '!':
            if (q[1] == '=' && q[2] == '=') punct_to(lx, P_STRICT_NE, at + 3);
            else if (q[1] == '=') punct_to(lx, P_NE, at + 2);
            else punct_to(lx, P_BANG, at + 1);
            return;
        case '+':
            if (q[1] == '+') punct_to(lx, P_INC, at + 2);
            else if (q[1] == '=') punct_to(lx, P_PLUS_ASSIGN, at + 2);
            else punct_to(lx, P_PLUS, at + 1);
            return;
        case '-':
            if (q[1] == '-') punct_to(lx, P_DEC, at + 2);
            else if (q[1] == '=') punct_to(lx, P_MINUS_ASSIGN, at + 2);
            else punct_to(lx, P_MINUS, at + 1);
            return;
        case '*':
            if (q[1] == '*' && q[2] == '=') punct_to(lx, P_STAR_STAR_ASSIGN, at + 3);
            else if (q[1] == '*') punct_to(lx, P_STAR_STAR, at + 2);
            else if (q[1] == '=') punct_to(lx, P_STAR_ASSIGN, at + 2);
            else punct_to(lx, P_STAR, at + 1);
            return;
        case '%':
            if (q[1] == '=') punct_to(lx, P_PERCENT_ASSIGN, at + 2);
            else punct_to(lx, P_PERCENT, at + 1);
            return;
        case '^':
            if (q[1] == '=') punct_to(lx, P_CARET_ASSIGN, at + 2);
            else punct_to(lx, P_CARET, at + 1);
            return;
        case '&':
            if (q[1] == '&' && q[2] == '=') punct_to(lx, P_AND_ASSIGN, at + 3);
            else if (q[1] == '&') punct_to(lx, P_AND, at + 2);
            else if (q[1] == '=') punct_to(lx, P_AMP_ASSIGN, at + 2);
            else punct_to(lx, P_AMP, at + 1);
            return;
        case '|':
            if (q[1] == '|' && q[2] == '=') punct_to(lx, P_OR_ASSIGN, at + 3);
            else if (q[1] == '|') punct_to(lx, P_OR, at + 2);
            else if (q[1] == '=') punct_to(lx, P_BAR_ASSIGN, at + 2);
            else punct_to(lx, P_BAR, at + 1);
            return;
        default:
            lx.position = lx.tok_end = at;
            lex_fail(lx, ERR_CHAR, at);
            return;
    }
}

}  // namespace

void lex_operator(Lexer& lx, uint32_t c) { operator_from(lx, c, lx.position); }

namespace {

__attribute__((noinline)) void operator_at(Lexer& lx, uint32_t c, uint64_t pos) { operator_from(lx, c, pos); }

}  // namespace


}  // namespace lex
