#include "css/tok.h"

#include "foundation/num.h"

namespace tok {

namespace {

constexpr uint32_t LF = 0x0A;
constexpr uint32_t CR = 0x0D;
constexpr uint32_t FF = 0x0C;
constexpr uint32_t QUOT = 0x22;
constexpr uint32_t APOS = 0x27;
constexpr uint32_t BSLASH = 0x5C;
constexpr uint32_t LPAR_CP = 0x28;
constexpr uint32_t RPAR_CP = 0x29;
constexpr uint32_t PLUS = 0x2B;
constexpr uint32_t MINUS = 0x2D;
constexpr uint32_t DOT = 0x2E;
constexpr uint32_t EQUALS = 0x3D;
constexpr uint32_t QMARK = 0x3F;
constexpr uint32_t MAX_ESCAPE_DIGITS = 6;
constexpr uint64_t PREPROCESS_BLOCK = 64;

void buf_release(CpBuf& b) {
    if (b.ptr) mem::heap_free(b.ptr, mem::page_round(b.cap * 4));
    b.ptr = nullptr;
    b.len = 0;
    b.cap = 0;
}

// The token of a two-code-point delimiter pair: "||", or one of "~= |= ^= $= *=".
constexpr uint32_t two_char_kind(uint32_t first, uint32_t second) {
    if (second != EQUALS) return COLUMN;
    switch (first) {
        case 0x7E: return INCLUDE_MATCH;
        case 0x7C: return DASH_MATCH;
        case 0x5E: return PREFIX_MATCH;
        case 0x24: return SUFFIX_MATCH;
        default: return SUBSTRING_MATCH;
    }
}

}  // namespace

bool emit_room(CssTokens& t) {
    CpBuf* arrays[] = {&t.kind, &t.value_off, &t.value_len, &t.unit_off, &t.unit_len, &t.flags};
    for (CpBuf* b : arrays) {
        if (b->len < b->cap) continue;
        mem::cp_grow(*b, b->len + 1);
        if (b->len >= b->cap) return false;
    }
    return true;
}

CssTokens tokens_new() {
    CssTokens t;
    tokens_init(t);
    return t;
}

void tokens_init(CssTokens& t) {
    CpBuf* arrays[] = {&t.kind, &t.value_off, &t.value_len, &t.unit_off, &t.unit_len, &t.flags, &t.pool, &t.source};
    for (CpBuf* b : arrays) {
        b->ptr = nullptr;
        b->len = 0;
        b->cap = 0;
    }
}

void tokens_clear(CssTokens& t) {
    t.kind.len = t.value_off.len = t.value_len.len = 0;
    t.unit_off.len = t.unit_len.len = t.flags.len = 0;
    t.pool.len = t.source.len = 0;
}

void tokens_free(CssTokens& t) {
    CpBuf* arrays[] = {&t.kind, &t.value_off, &t.value_len, &t.unit_off, &t.unit_len, &t.flags, &t.pool, &t.source};
    for (CpBuf* b : arrays) buf_release(*b);
}

bool would_start_ident(uint32_t first, uint32_t second, uint32_t third) {
    if (first == MINUS) return is_ident_start(second) || second == MINUS || valid_escape(second, third);
    if (is_ident_start(first)) return true;
    if (first == BSLASH) return valid_escape(first, second);
    return false;
}

bool would_start_number(uint32_t first, uint32_t second, uint32_t third) {
    if (first == PLUS || first == MINUS) return is_digit(second) || (second == DOT && is_digit(third));
    if (first == DOT) return is_digit(second);
    return is_digit(first);
}

void emit_delim(CssTokens& t, uint32_t cp) {
    uint32_t off = pool_length(t);
    pool_push(t, cp);
    emit(t, DELIM, off, 1, 0, 0, 0);
}

void preprocess(CssTokens& t, const uint32_t* cps, uint64_t n) {
    CpBuf& s = t.source;
    s.len = 0;
    if (n + 1 > n) mem::cp_reserve(s, n + 1);
    uint64_t limit = s.cap;  // a source that cannot be held whole is cut where memory ran out
    uint64_t o = 0;
    if (limit > n) {
        // The output never outruns the input, so the common case needs no room test; every
        // value above U+000D is copied as it stands.
        uint32_t* out = s.ptr;
        uint64_t i = 0;
        // A block without a carriage return keeps its length, so it is mapped code point for code
        // point in a loop the compiler vectorizes; a block with one goes the scalar way. The
        // output position never passes the input position, so a block's write stays in room.
        while (i < n) {
            if (n - i >= PREPROCESS_BLOCK) {
                // Mapped first and kept only when the block held no carriage return; otherwise
                // the scalar pass below writes over it.
                uint32_t has_cr = 0;
                uint32_t* block_out = out + o;
                const uint32_t* block_in = cps + i;
                for (uint64_t k = 0; k < PREPROCESS_BLOCK; k++) {
                    // Masks in place of selects: a form feed is lowered by 2 to a line feed, and a
                    // NUL takes the bits of U+FFFD.
                    uint32_t c = block_in[k];
                    has_cr |= 0u - uint32_t(c == CR);
                    c += (0u - uint32_t(c == FF)) * (FF - LF);  // wraps: c - 2
                    block_out[k] = c | ((0u - uint32_t(c == 0)) & REPLACEMENT);
                }
                if (!has_cr) {
                    i += PREPROCESS_BLOCK;
                    o += PREPROCESS_BLOCK;
                    continue;
                }
            }
            uint64_t block_end = n - i > PREPROCESS_BLOCK ? i + PREPROCESS_BLOCK : n;
            for (; i < block_end; i++) {
                uint32_t c = cps[i];
                if (c > CR) {
                    out[o++] = c;
                    continue;
                }
                if (c == CR) {
                    if (i + 1 < n && cps[i + 1] == LF) i++;
                    c = LF;
                } else if (c == FF) {
                    c = LF;
                } else if (c == 0) {
                    c = REPLACEMENT;
                }
                out[o++] = c;
            }
        }
        s.len = o;
        return;
    }
    for (uint64_t i = 0; i < n && o < limit; i++) {
        uint32_t c = cps[i];
        if (c == CR) {
            if (i + 1 < n && cps[i + 1] == LF) i++;
            c = LF;
        } else if (c == FF) {
            c = LF;
        } else if (c == 0) {
            c = REPLACEMENT;
        }
        s.ptr[o++] = c;
    }
    s.len = o;
}

void consume_comments(TokCursor& c) {
    const uint32_t* src = c.src;
    const uint64_t len = c.len;
    uint64_t pos = c.pos;
    while (pos < len && len - pos >= 2 && src[pos] == 0x2F && src[pos + 1] == 0x2A) {
        pos += 2;
        for (;;) {
            if (pos >= len) {
                c.pos = pos;
                return;
            }
            if (src[pos] == 0x2A && len - pos >= 2 && src[pos + 1] == 0x2F) {
                pos += 2;
                break;
            }
            pos++;
        }
    }
    c.pos = pos;
}

uint32_t consume_escape(TokCursor& c) {
    uint32_t first = cur(c);
    if (first == END) return REPLACEMENT;
    c.pos++;
    if (!is_hex_digit(first)) return first;
    uint32_t v = hex_value(first);
    for (uint32_t k = 1; k < MAX_ESCAPE_DIGITS && is_hex_digit(cur(c)); k++) {
        v = v * 16 + hex_value(cur(c));
        c.pos++;
    }
    if (is_whitespace(cur(c))) c.pos++;
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > MAX_CP) return REPLACEMENT;
    return v;
}

namespace {

// The ASCII ident chars (letters, digits, U+002D, U+005F), for the runs of names.
constexpr bool ASCII_NAME[0x80] = {
    // clang-format off
    0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0, 0,0,0,0,0,1,0,0, 1,1,1,1,1,1,1,1, 1,1,0,0,0,0,0,0,
    0,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,0,0,0,0,1,
    0,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,0,0,0,0,0,
    // clang-format on
};

// is_ident_char by table.
inline bool name_char(uint32_t c) { return c < 0x80 ? ASCII_NAME[c] : c != END; }

// Appends src[from, to) to the pool in one copy (dropped when no memory can be had; readers
// bound every pool read).
void pool_append(CssTokens& t, const uint32_t* src, uint64_t from, uint64_t to) {
    uint64_t run = to - from;
    if (run == 0) return;
    mem::cp_reserve(t.pool, t.pool.len + run);
    if (t.pool.cap < t.pool.len + run) return;
    uint32_t* out = t.pool.ptr + t.pool.len;
    for (uint64_t i = 0; i < run; i++) out[i] = src[from + i];  // runs are short: no call
    t.pool.len += run;
}

}  // namespace

uint32_t consume_name(TokCursor& c, CssTokens& t) {
    // A run of plain name code points is tested by table and copied straight into the pool's free
    // room in the same pass; the pool grows only when the room is used up. The cursor stays in
    // registers and goes back to the record only around an escape.
    const uint32_t* src = c.src;
    const uint64_t len = c.len;
    CpBuf& pool = t.pool;
    uint64_t pos = c.pos;
    uint64_t n = 0;
    for (;;) {
        for (;;) {
            uint64_t room = pool.cap - pool.len;
            uint64_t lim = len - pos < room ? len - pos : room;
            const uint32_t* in = src + pos;
            uint32_t* out = pool.ptr + pool.len;
            uint64_t k = 0;
            while (k < lim && name_char(in[k])) {
                out[k] = in[k];
                k++;
            }
            pos += k;
            pool.len += k;
            n += k;
            if (k < lim || pos >= len || !name_char(src[pos])) break;
            mem::cp_grow(pool, pool.len + 1);
            if (pool.len >= pool.cap) {
                // No memory: the rest of the run is passed over uncopied (readers bound pool reads).
                uint64_t from = pos;
                while (pos < len && name_char(src[pos])) pos++;
                n += pos - from;
                break;
            }
        }
        // valid_escape(current, next), read in place: the end marker after it is not a line feed
        if (pos >= len || src[pos] != BSLASH || (pos + 1 < len && src[pos + 1] == LF)) break;
        c.pos = pos + 1;
        pool_push(t, consume_escape(c));
        pos = c.pos;
        n++;
    }
    c.pos = pos;
    return uint32_t(n);
}

void consume_string(TokCursor& c, CssTokens& t, uint32_t ending) {
    uint32_t start = pool_length(t);
    for (;;) {
        uint32_t x = cur(c);
        if (x == END) {
            emit(t, STRING, start, pool_length(t) - start, 0, 0, 0);
            emit_plain(t, EOF_IN_STRING);
            return;
        }
        if (x == ending) {
            c.pos++;
            emit(t, STRING, start, pool_length(t) - start, 0, 0, 0);
            return;
        }
        if (x == LF) {
            mem::cp_truncate(t.pool, start);
            emit_plain(t, BAD_STRING);
            return;
        }
        if (x == BSLASH) {
            uint32_t nx = ahead(c, 1);
            if (nx == END) {
                c.pos++;
            } else if (nx == LF) {
                c.pos += 2;
            } else {
                c.pos++;
                pool_push(t, consume_escape(c));
            }
            continue;
        }
        // A run of ordinary code points up to the next quote, escape or line feed.
        uint64_t pos = c.pos + 1;
        while (pos < c.len) {
            uint32_t y = c.src[pos];
            if (y == ending || y == BSLASH || y == LF || y == END) break;
            pos++;
        }
        pool_append(t, c.src, c.pos, pos);
        c.pos = pos;
    }
}

void consume_bad_url_remnants(TokCursor& c) {
    for (;;) {
        uint32_t x = cur(c);
        if (x == END) return;
        if (x == RPAR_CP) {
            c.pos++;
            return;
        }
        if (valid_escape(x, ahead(c, 1))) {
            c.pos++;
            (void)consume_escape(c);  // the code point of an escape inside a bad url is dropped
            continue;
        }
        c.pos++;
    }
}

void consume_url(TokCursor& c, CssTokens& t) {
    while (is_whitespace(cur(c))) c.pos++;
    uint32_t start = pool_length(t);
    for (;;) {
        uint32_t x = cur(c);
        if (x == RPAR_CP) {
            c.pos++;
            emit(t, URL, start, pool_length(t) - start, 0, 0, 0);
            return;
        }
        if (x == END) {
            emit(t, URL, start, pool_length(t) - start, 0, 0, 0);
            emit_plain(t, EOF_IN_URL);
            return;
        }
        if (is_whitespace(x)) {
            while (is_whitespace(cur(c))) c.pos++;
            uint32_t y = cur(c);
            if (y == RPAR_CP || y == END) continue;  // ends the url as above
            break;
        }
        if (x == QUOT || x == APOS || x == LPAR_CP || is_non_printable(x)) break;
        if (x == BSLASH) {
            if (!valid_escape(x, ahead(c, 1))) break;
            c.pos++;
            pool_push(t, consume_escape(c));
            continue;
        }
        pool_push(t, x);
        c.pos++;
    }
    consume_bad_url_remnants(c);
    mem::cp_truncate(t.pool, start);
    emit_plain(t, BAD_URL);
}

bool is_url_name(const CssTokens& t, uint64_t start, uint64_t len) {
    if (len != 3) return false;
    return ascii_lower(rd(t.pool, start)) == 'u' && ascii_lower(rd(t.pool, start + 1)) == 'r' &&
           ascii_lower(rd(t.pool, start + 2)) == 'l';
}

void consume_ident_like(TokCursor& c, CssTokens& t) {
    uint32_t start = pool_length(t);
    uint32_t n = consume_name(c, t);
    if (cur(c) == LPAR_CP) {
        c.pos++;
        if (is_url_name(t, start, n)) {
            while (is_whitespace(cur(c)) && is_whitespace(ahead(c, 1))) c.pos++;
            uint32_t x = cur(c);
            uint32_t y = ahead(c, 1);
            if (x == QUOT || x == APOS || (is_whitespace(x) && (y == QUOT || y == APOS))) {
                emit(t, FUNCTION, start, n, 0, 0, 0);
                return;
            }
            // The url token's value replaces the name in the pool.
            mem::cp_truncate(t.pool, start);
            consume_url(c, t);
            return;
        }
        emit(t, FUNCTION, start, n, 0, 0, 0);
        return;
    }
    emit(t, IDENT, start, n, 0, 0, 0);
}

uint32_t consume_number(TokCursor& c, CssTokens& t, uint32_t* integer_flag) {
    // The number's text is the source as written, so it is measured first and copied at once.
    const uint32_t* src = c.src;
    const uint64_t len = c.len;
    const uint64_t from = c.pos;
    uint64_t pos = from;
    auto digit_at = [src, len](uint64_t i) { return i < len && is_digit(src[i]); };
    auto sign_at = [src, len](uint64_t i) { return i < len && (src[i] == PLUS || src[i] == MINUS); };
    uint32_t integer = 1;
    if (sign_at(pos)) pos++;
    while (digit_at(pos)) pos++;
    if (pos < len && src[pos] == DOT && digit_at(pos + 1)) {
        integer = 0;
        pos += 2;
        while (digit_at(pos)) pos++;
    }
    if (pos < len && (src[pos] == 0x65 || src[pos] == 0x45)) {
        uint64_t digits = pos + 1;
        if (!digit_at(digits) && sign_at(digits)) digits++;
        if (digit_at(digits)) {
            integer = 0;
            pos = digits + 1;
            while (digit_at(pos)) pos++;
        }
    }
    pool_append(t, src, from, pos);
    *integer_flag = integer;
    c.pos = pos;
    return uint32_t(pos - from);
}

void consume_numeric(TokCursor& c, CssTokens& t) {
    uint32_t start = pool_length(t);
    uint32_t integer = 0;
    uint32_t n = consume_number(c, t, &integer);
    uint32_t flags = integer ? FLAG_INTEGER : 0;
    if (would_start_ident(cur(c), ahead(c, 1), ahead(c, 2))) {
        uint32_t ustart = pool_length(t);
        uint32_t un = consume_name(c, t);
        emit(t, DIMENSION, start, n, ustart, un, flags);
    } else if (cur(c) == 0x25) {
        c.pos++;
        emit(t, PERCENTAGE, start, n, 0, 0, flags);
    } else {
        emit(t, NUMBER, start, n, 0, 0, flags);
    }
}

void consume_unicode_range(TokCursor& c, CssTokens& t) {
    c.pos += 2;
    uint32_t v = 0;
    uint32_t d = 0;
    while (d < MAX_ESCAPE_DIGITS && is_hex_digit(cur(c))) {
        v = v * 16 + hex_value(cur(c));
        c.pos++;
        d++;
    }
    uint32_t q = 0;
    while (cur(c) == QMARK && d + q < MAX_ESCAPE_DIGITS) {
        c.pos++;
        q++;
    }
    uint32_t first = v;
    uint32_t last = v;
    if (q > 0) {
        uint32_t span = 1u << (4 * q);
        first = v * span;
        last = first + span - 1;
    } else if (cur(c) == MINUS && is_hex_digit(ahead(c, 1))) {
        c.pos++;
        uint32_t e = 0;
        for (uint32_t k = 0; k < MAX_ESCAPE_DIGITS && is_hex_digit(cur(c)); k++) {
            e = e * 16 + hex_value(cur(c));
            c.pos++;
        }
        last = e;
    }
    emit(t, UNICODE_RANGE, 0, 0, first, last, 0);
}

void consume_token(TokCursor& c, CssTokens& t) {
    // Most tokens start with no comment before them: the test for one is made here, in line.
    if (c.pos < c.len && c.src[c.pos] == 0x2F) consume_comments(c);
    if (c.pos >= c.len) return;
    uint32_t x = c.src[c.pos];
    if (x == END) return;
    uint32_t n1 = c.len - c.pos >= 2 ? c.src[c.pos + 1] : END;
    switch (x) {
    case 0x20:
    case 0x0A:
    case 0x09: {
        uint64_t pos = c.pos + 1;
        while (pos < c.len && is_whitespace(c.src[pos])) pos++;
        c.pos = pos;
        emit_plain(t, WHITESPACE);
        return;
    }
    case QUOT:
    case APOS:
        c.pos++;
        consume_string(c, t, x);
        return;
    case 0x23:
        if (is_ident_char(n1) || valid_escape(n1, ahead(c, 2))) {
            uint32_t flags = would_start_ident(n1, ahead(c, 2), ahead(c, 3)) ? FLAG_ID : 0;
            c.pos++;
            uint32_t start = pool_length(t);
            uint32_t n = consume_name(c, t);
            emit(t, HASH, start, n, 0, 0, flags);
            return;
        }
        break;
    case LPAR_CP:
        c.pos++;
        emit_plain(t, LPAREN);
        return;
    case RPAR_CP:
        c.pos++;
        emit_plain(t, RPAREN);
        return;
    case PLUS:
    case DOT:
        if (would_start_number(x, n1, ahead(c, 2))) {
            consume_numeric(c, t);
            return;
        }
        break;
    case 0x2C:
        c.pos++;
        emit_plain(t, COMMA);
        return;
    case MINUS:
        if (would_start_number(x, n1, ahead(c, 2))) {
            consume_numeric(c, t);
            return;
        }
        if (n1 == MINUS && ahead(c, 2) == 0x3E) {
            c.pos += 3;
            emit_plain(t, CDC);
            return;
        }
        if (would_start_ident(x, n1, ahead(c, 2))) {
            consume_ident_like(c, t);
            return;
        }
        break;
    case 0x3A:
        c.pos++;
        emit_plain(t, COLON);
        return;
    case 0x3B:
        c.pos++;
        emit_plain(t, SEMICOLON);
        return;
    case 0x3C:
        if (n1 == 0x21 && ahead(c, 2) == MINUS && ahead(c, 3) == MINUS) {
            c.pos += 4;
            emit_plain(t, CDO);
            return;
        }
        break;
    case 0x40:
        if (would_start_ident(n1, ahead(c, 2), ahead(c, 3))) {
            c.pos++;
            uint32_t start = pool_length(t);
            uint32_t n = consume_name(c, t);
            emit(t, AT_KEYWORD, start, n, 0, 0, 0);
            return;
        }
        break;
    case 0x5B:
        c.pos++;
        emit_plain(t, LBRACKET);
        return;
    case BSLASH:
        if (valid_escape(x, n1)) {
            consume_ident_like(c, t);
            return;
        }
        break;
    case 0x5D:
        c.pos++;
        emit_plain(t, RBRACKET);
        return;
    case 0x7B:
        c.pos++;
        emit_plain(t, LBRACE);
        return;
    case 0x7D:
        c.pos++;
        emit_plain(t, RBRACE);
        return;
    case 0x7E:  // ~=
    case 0x7C:  // |= and ||
    case 0x5E:  // ^=
    case 0x24:  // $=
    case 0x2A:  // *=
        if (n1 == EQUALS || (x == 0x7C && n1 == 0x7C)) {
            c.pos += 2;
            emit_plain(t, two_char_kind(x, n1));
            return;
        }
        break;
    case 0x55:
    case 0x75:
        if (n1 == PLUS && (is_hex_digit(ahead(c, 2)) || ahead(c, 2) == QMARK)) {
            consume_unicode_range(c, t);
            return;
        }
        consume_ident_like(c, t);
        return;
    default:
        if (is_digit(x)) {
            consume_numeric(c, t);
            return;
        }
        if (is_ident_start(x)) {
            consume_ident_like(c, t);
            return;
        }
        break;
    }
    c.pos++;
    emit_delim(t, x);
}

void tokenize_ptr(CssTokens& t, const uint32_t* cps, uint64_t n) {
    tokens_clear(t);
    preprocess(t, cps, n);
    TokCursor c{t.source.ptr, t.source.len, 0};
    // consume_token skips the comments before its token itself; comments that run to the end
    // move the cursor there and end the loop.
    while (c.pos < c.len) {
        uint64_t before = c.pos;
        consume_token(c, t);
        if (c.pos == before) c.pos++;  // a code point 0xFFFFFFFF reads as the end: passed over
    }
}

void tokenize(CssTokens& t, const CpBuf& b) { tokenize_ptr(t, b.ptr, b.len); }

bool tok_value_equals_ascii(const CssTokens& t, uint64_t i, const uint8_t* p, uint64_t n) {
    uint64_t off = tok_value_off(t, i);
    if (tok_value_len(t, i) != n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (rd(t.pool, off + k) != p[k]) return false;
    return true;
}

bool tok_value_equals_ascii_lower(const CssTokens& t, uint64_t i, const uint8_t* p, uint64_t n) {
    uint64_t off = tok_value_off(t, i);
    if (tok_value_len(t, i) != n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (ascii_lower(rd(t.pool, off + k)) != p[k]) return false;
    return true;
}

namespace {

constexpr int64_t INTEGER_DIGIT_CAP = 1000000000;  // digits after this value are passed over
constexpr uint64_t NUMBER_TEXT_INLINE = 256;

// Reads an optional sign at off; answers -1 or 1 and moves off past it.
int sign_at(const CssTokens& t, uint64_t& off, uint64_t end) {
    if (off < end) {
        uint32_t c = rd(t.pool, off);
        if (c == MINUS) {
            off++;
            return -1;
        }
        if (c == PLUS) off++;
    }
    return 1;
}

}  // namespace

int64_t tok_number_integer(const CssTokens& t, uint64_t i) {
    uint64_t off = tok_value_off(t, i);
    uint64_t end = off + tok_value_len(t, i);
    int64_t sign = sign_at(t, off, end);
    int64_t v = 0;
    for (; off < end && off < t.pool.len; off++) {
        uint32_t c = t.pool.ptr[off];
        if (!is_digit(c)) break;
        if (v < INTEGER_DIGIT_CAP) v = v * 10 + (c - 0x30);
    }
    return sign * v;
}

// The value is read correctly rounded (the nearest double), not by summing scaled digits, which
// drifts in the last bits (0.3 would read as 0.30000000000000004).
double tok_number_value(const CssTokens& t, uint64_t i) {
    uint64_t off = tok_value_off(t, i);
    uint64_t len = tok_value_len(t, i);
    if (off > t.pool.len) return 0;
    if (len > t.pool.len - off) len = t.pool.len - off;
    uint8_t small[NUMBER_TEXT_INLINE];
    Buf big{};
    uint8_t* text = small;
    if (len > NUMBER_TEXT_INLINE) {
        mem::buf_reserve(big, len);
        if (big.cap < len) return 0;
        text = big.ptr;
    }
    for (uint64_t k = 0; k < len; k++) {
        uint32_t c = t.pool.ptr[off + k];
        text[k] = c < 0x80 ? uint8_t(c) : 0;  // numeric text is ASCII; anything else ends it
    }
    double v = 0;
    if (num::read_f64(text, len, v) == 0) v = 0;  // no digits
    if (big.ptr) mem::buf_free(big);
    return v;
}

}  // namespace tok
