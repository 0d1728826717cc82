/*
 * Parses the CSS An+B notation from a token list and tests whether a position satisfies the
 * result. anb_parse branches on the first significant token, because the tokenizer splits the
 * notation differently depending on spacing and signs, and name_shape classifies the part that
 * begins with n. The helpers share a cursor that they advance past what they accept, while the
 * coefficients build up in the result. A parse succeeds when nothing but whitespace is left over.
 */
#include "css/anb.h"

namespace anb {

namespace {

constexpr uint32_t PLUS = 0x2B;
constexpr uint32_t MINUS = 0x2D;
constexpr int64_t DIGIT_CAP = 1000000000;  // the integer reader's rule: later digits are skipped

// Past the end this yields 0 instead of reading a token, so callers can test the kind without a
// bounds check.
inline uint32_t kind_at(const AnbCursor& c) { return c.pos < c.end ? tok::tok_kind(*c.tokens, c.pos) : 0; }

// b = minus a signless integer that must come next (after optional whitespace).
int negated_signless(AnbCursor& c, Anb& r) {
    skip_ws(c);
    // The minus sign was already part of the preceding token, so a second sign is refused: \"n-
    // 3\" gives b = -3, while \"n- +3\" fails.
    if (done(c) || !is_signless_integer(*c.tokens, c.pos)) return 0;
    r.b = -tok::tok_number_integer(*c.tokens, c.pos);
    c.pos++;
    return 1;
}

}  // namespace

void anb_new(Anb& r) {
    r.a = 0;
    r.b = 0;
    r.ok = 0;
}

// Tests whether p = a*n + b for some integer n >= 0. For 2n+1 and p = 5, d is 4 and divisible by
// 2, a match; for -n+3 and p = 4, d is 1 and its sign is wrong for a negative step.
int anb_matches(int64_t a, int64_t b, int64_t p) {
    int64_t d;
    if (a == 0) return p == b;
    // A difference outside the int64_t range counts as no match.
    if (__builtin_sub_overflow(p, b, &d)) return 0;
    if (a > 0) return d >= 0 && d % a == 0;
    if (a == -1) return d <= 0;  // also keeps INT64_MIN % -1 from trapping
    return d <= 0 && d % a == 0;  // (b - p) a multiple of -a
}

bool is_integer_number(const CssTokens& t, uint64_t i) {
    return tok::tok_kind(t, i) == tok::NUMBER && (tok::tok_flags(t, i) & tok::FLAG_INTEGER);
}

bool is_signed_integer(const CssTokens& t, uint64_t i) {
    if (!is_integer_number(t, i) || tok::tok_value_len(t, i) == 0) return false;
    // The sign is looked up in the token's text because the numeric value is the same for 3 and
    // +3, yet \"n +3\" is valid and \"n 3\" is not.
    uint32_t c = tok::tok_pool_at(t, tok::tok_value_off(t, i));
    return c == PLUS || c == MINUS;
}

bool is_signless_integer(const CssTokens& t, uint64_t i) {
    if (!is_integer_number(t, i) || tok::tok_value_len(t, i) == 0) return false;
    return tok::is_digit(tok::tok_pool_at(t, tok::tok_value_off(t, i)));
}

bool is_delim(const CssTokens& t, uint64_t i, uint32_t cp) {
    return tok::tok_kind(t, i) == tok::DELIM && tok::tok_value_len(t, i) == 1 &&
           tok::tok_pool_at(t, tok::tok_value_off(t, i)) == cp;
}

// Classifies a name as n, -n, n-, -n-, n-digits or -n-digits, ignoring the case of n. The digits
// are returned without their minus, so callers negate them; for other shapes the output stays 0.
// \"n-12\" yields 12, whereas \"n-1x\" is no match.
uint32_t name_shape(int64_t* digits, uint32_t len, uint32_t off, const CssTokens& t) {
    *digits = 0;
    uint64_t i = off;
    uint64_t end = uint64_t(off) + len;
    bool minus = false;
    if (i < end && tok::tok_pool_at(t, i) == MINUS) {
        minus = true;
        i++;
    }
    if (i >= end || tok::ascii_lower(tok::tok_pool_at(t, i)) != 'n') return SHAPE_NONE;
    i++;
    if (i == end) return minus ? SHAPE_MINUS_N : SHAPE_N;
    if (tok::tok_pool_at(t, i) != MINUS) return SHAPE_NONE;
    i++;
    if (i == end) return minus ? SHAPE_MINUS_N_DASH : SHAPE_N_DASH;
    int64_t v = 0;
    for (; i < end; i++) {
        uint32_t c = tok::tok_pool_at(t, i);
        if (!tok::is_digit(c)) return SHAPE_NONE;
        // Once v reaches the cap, further digits are checked but not added. v therefore stays
        // below 10^10 and can be negated without overflow.
        if (v < DIGIT_CAP) v = v * 10 + (c - 0x30);
    }
    *digits = v;
    return minus ? SHAPE_MINUS_N_DIGITS : SHAPE_N_DIGITS;
}

void skip_ws(AnbCursor& c) {
    while (kind_at(c) == tok::WHITESPACE) c.pos++;
}

int read_b(AnbCursor& c, Anb& r) {
    skip_ws(c);
    if (done(c)) {
        // The B part is optional: \"2n\" alone means b = 0.
        r.b = 0;
        return 1;
    }
    const CssTokens& t = *c.tokens;
    // A sign attached to the number, as in \"n +3\", is tried before a separate sign, as in \"n +
    // 3\". After a separate sign the number must be signless, so \"n + +3\" fails.
    if (is_signed_integer(t, c.pos)) {
        r.b = tok::tok_number_integer(t, c.pos);
        c.pos++;
        return 1;
    }
    int64_t sign;
    if (is_delim(t, c.pos, PLUS)) sign = 1;
    else if (is_delim(t, c.pos, MINUS)) sign = -1;
    else return 0;
    c.pos++;
    skip_ws(c);
    if (done(c) || !is_signless_integer(t, c.pos)) return 0;
    r.b = sign * tok::tok_number_integer(t, c.pos);
    c.pos++;
    return 1;
}

int read_b_after_dash(AnbCursor& c, Anb& r) { return negated_signless(c, r); }

int from_ident(AnbCursor& c, Anb& r) {
    const CssTokens& t = *c.tokens;
    static const uint8_t odd[] = {'o', 'd', 'd'};
    static const uint8_t even[] = {'e', 'v', 'e', 'n'};
    // The keywords are tested before the n shapes and stand for 2n+1 and 2n.
    if (tok::tok_value_equals_ascii_lower(t, c.pos, odd, 3)) {
        r.a = 2;
        r.b = 1;
        c.pos++;
        return 1;
    }
    if (tok::tok_value_equals_ascii_lower(t, c.pos, even, 4)) {
        r.a = 2;
        r.b = 0;
        c.pos++;
        return 1;
    }
    int64_t digits = 0;
    uint32_t shape = name_shape(&digits, tok::tok_value_len(t, c.pos), tok::tok_value_off(t, c.pos), t);
    if (shape == SHAPE_NONE) return 0;
    // The name is consumed once its shape is known, so the b readers start at the token after it.
    c.pos++;
    switch (shape) {
    case SHAPE_N: r.a = 1; return read_b(c, r);
    case SHAPE_MINUS_N: r.a = -1; return read_b(c, r);
    case SHAPE_N_DASH: r.a = 1; return negated_signless(c, r);
    case SHAPE_MINUS_N_DASH: r.a = -1; return negated_signless(c, r);
    // Here the tokenizer took the whole of \"n-3\" as one name, so b is complete and no further
    // token is read.
    case SHAPE_N_DIGITS: r.a = 1; r.b = -digits; return 1;
    default: r.a = -1; r.b = -digits; return 1;
    }
}

int anb_parse(const CssTokens& t, Anb& r) {
    // Resets the result, so ok stays 0 on every failing path. a and b may already hold partial
    // values by then; use them after a successful return.
    anb_new(r);
    AnbCursor c{&t, 0, tok::tok_count(t)};
    skip_ws(c);
    if (done(c)) return 0;
    int ok = 0;
    switch (kind_at(c)) {
    case tok::IDENT:
        ok = from_ident(c, r);
        break;
    case tok::DELIM: {
        if (!is_delim(t, c.pos, PLUS)) return 0;
        c.pos++;
        // The plus must touch the name: whitespace is not skipped here, so \"+ n\" fails.
        if (kind_at(c) != tok::IDENT) return 0;
        static const uint8_t odd[] = {'o', 'd', 'd'};
        static const uint8_t even[] = {'e', 'v', 'e', 'n'};
        // from_ident would accept these keywords and the shapes with a leading minus, so \"+odd\"
        // and \"+-n\" have to be turned away before it is called.
        if (tok::tok_value_equals_ascii_lower(t, c.pos, odd, 3) ||
            tok::tok_value_equals_ascii_lower(t, c.pos, even, 4))
            return 0;
        int64_t digits = 0;
        uint32_t shape = name_shape(&digits, tok::tok_value_len(t, c.pos), tok::tok_value_off(t, c.pos), t);
        if (shape == SHAPE_MINUS_N || shape == SHAPE_MINUS_N_DASH || shape == SHAPE_MINUS_N_DIGITS) return 0;
        ok = from_ident(c, r);
        break;
    }
    case tok::DIMENSION: {
        if (!(tok::tok_flags(t, c.pos) & tok::FLAG_INTEGER)) return 0;
        int64_t digits = 0;
        uint32_t shape = name_shape(&digits, tok::tok_unit_len(t, c.pos), tok::tok_unit_off(t, c.pos), t);
        // The coefficient's sign belongs to the number, so a unit with its own leading minus, as
        // in \"2-n\", is refused.
        if (shape != SHAPE_N && shape != SHAPE_N_DASH && shape != SHAPE_N_DIGITS) return 0;
        r.a = tok::tok_number_integer(t, c.pos);
        c.pos++;
        if (shape == SHAPE_N) ok = read_b(c, r);
        else if (shape == SHAPE_N_DASH) ok = negated_signless(c, r);
        else {
            r.b = -digits;
            ok = 1;
        }
        break;
    }
    case tok::NUMBER:
        if (!(tok::tok_flags(t, c.pos) & tok::FLAG_INTEGER)) return 0;
        // A plain integer selects a single position: \"5\" becomes a = 0, b = 5.
        r.a = 0;
        r.b = tok::tok_number_integer(t, c.pos);
        c.pos++;
        ok = 1;
        break;
    default:
        return 0;
    }
    if (!ok) return 0;
    skip_ws(c);
    // Leftover tokens invalidate the whole input, so \"2n+1 x\" fails even though its beginning
    // parsed.
    if (!done(c)) return 0;
    r.ok = 1;
    return 1;
}

}  // namespace anb
