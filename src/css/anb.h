// The An+B microsyntax of CSS Syntax Level 3 (the argument of the nth pseudo-classes): a step a
// and an offset b read from a token record, and the test whether a sibling position matches.
#pragma once
#include <cstdint>

#include "css/tok.h"

struct Anb {
    int64_t a;
    int64_t b;
    uint8_t ok;  // 1 when the tokens were a valid An+B
};

struct AnbCursor {
    const CssTokens* tokens;
    uint64_t pos;
    uint64_t end;
};

namespace anb {

// Name shapes of an ident's value or a dimension's unit.
constexpr uint32_t SHAPE_NONE = 0;
constexpr uint32_t SHAPE_N = 1;             // n
constexpr uint32_t SHAPE_MINUS_N = 2;       // -n
constexpr uint32_t SHAPE_N_DASH = 3;        // n-
constexpr uint32_t SHAPE_MINUS_N_DASH = 4;  // -n-
constexpr uint32_t SHAPE_N_DIGITS = 5;      // n-<digits>
constexpr uint32_t SHAPE_MINUS_N_DIGITS = 6;  // -n-<digits>

void anb_new(Anb& r);
[[nodiscard]] int anb_parse(const CssTokens& t, Anb& r);
int anb_matches(int64_t a, int64_t b, int64_t position);

bool is_integer_number(const CssTokens& t, uint64_t i);
bool is_signed_integer(const CssTokens& t, uint64_t i);
bool is_signless_integer(const CssTokens& t, uint64_t i);
bool is_delim(const CssTokens& t, uint64_t i, uint32_t cp);
uint32_t name_shape(int64_t* digits, uint32_t len, uint32_t off, const CssTokens& t);
void skip_ws(AnbCursor& c);
int read_b(AnbCursor& c, Anb& r);
int from_ident(AnbCursor& c, Anb& r);
int read_b_after_dash(AnbCursor& c, Anb& r);
inline bool done(const AnbCursor& c) { return c.pos >= c.end; }
inline bool ident_equals(const CssTokens& t, uint64_t i, const uint8_t* p, uint64_t n) {
    return tok::tok_value_equals_ascii_lower(t, i, p, n);
}

}  // namespace anb
