// Lexer input: loading source text as code points, positions and lines, trivia, the first-error
// rule and the character tests identifiers need.
#include "js/front/lex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "js/front/ucd.h"

namespace lex {

namespace {

// Rewinds to the start of the loaded text and forgets the previous text's error and pool.
void load_reset(Lexer& lx) {
    // The end comes from the buffer's length, so a loader must set code_points.len before it calls
    // this.
    lx.end = lx.code_points.len;
    lx.position = 0;
    lx.line = 1;
    lx.err_code = 0;
    lx.err_line = 0;
    lx.err_pos = 0;
    lx.tok_nl_before = 0;
    // Pool offsets kept from earlier tokens, such as tok_text1_start, mean nothing after this.
    lx.pool.len = 0;
}

// Room for n code points and the CP_END stored after them; false (error recorded, empty text)
// when the buffer cannot grow.
bool reserve_text(Lexer& lx, uint64_t n) {
    mem::cp_reserve(lx.code_points, n + 1);
    if (lx.code_points.cap >= n + 1) return true;
    // The callers have already set the length to 0, so an old buffer that could not grow becomes
    // an empty text that still ends in CP_END.
    if (lx.code_points.cap > 0) lx.code_points.ptr[0] = CP_END;
    load_reset(lx);
    // Must follow load_reset, which clears err_code and would wipe out this error.
    lex_fail(lx, ERR_NO_MEMORY, 0);
    return false;
}

}  // namespace

// For a record that owns no buffers yet: zeroing overwrites the buffer pointers without releasing
// what they point to.
void lex_new(Lexer& lx) {
    mem::mem_zero(&lx, sizeof(Lexer));
    lx.line = 1;
    lx.tok_line = 1;
}

// Only the lengths of the buffers are cleared, so their memory is used again; their pointers and
// capacities must therefore be valid already, as lex_new leaves them. The name table is kept by
// address and has to outlive its use here.
void lex_init(Lexer& lx, JsNames& names) {
    lx.char_table = ucd::shared_table();
    lx.code_points.len = 0;
    lx.pool.len = 0;
    lx.digits.len = 0;
    lx.names = &names;
    lx.end = 0;
    lx.position = 0;
    lx.line = 1;
    lx.tok_kind = 0;
    lx.tok_code = 0;
    lx.tok_start = 0;
    lx.tok_end = 0;
    lx.tok_line = 1;
    lx.tok_nl_before = 0;
    lx.tok_name = 0;
    lx.tok_number = 0;
    lx.tok_text1_start = lx.tok_text1_len = 0;
    lx.tok_text2_start = lx.tok_text2_len = 0;
    lx.tok_flags = 0;
    lx.err_code = 0;
    lx.err_line = 0;
    lx.err_pos = 0;
}

void lex_free(Lexer& lx) {
    mem::cp_free(lx.code_points);
    mem::cp_free(lx.pool);
    mem::buf_free(lx.digits);
    lx.char_table = nullptr;  // shared by the whole process: not ours to release
    // With the end at 0, lex_at answers CP_END without touching the released buffer.
    lx.end = 0;
    lx.position = 0;
}

// Each step writes no more code points than it reads bytes, so n elements plus the end mark always
// suffice. The bytes E2 82 AC, for example, give 0x2000 + 0x80 + 0x2C = 0x20AC. A null pointer
// loads an empty text.
void lex_set_utf8(Lexer& lx, const uint8_t* b, uint64_t n) {
    lx.code_points.len = 0;
    if (b == nullptr) n = 0;
    if (!reserve_text(lx, n)) return;
    uint32_t* out = lx.code_points.ptr;
    uint64_t i = 0, k = 0;
    while (i < n) {
#if defined(__SSE2__)
        // ASCII sixteen bytes a step, widened in registers: most script text is plain ASCII.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            // The mask collects the top bit of each byte, so it is nonzero as soon as one of the
            // sixteen is not ASCII; the slower steps below then take over at the same i.
            if (_mm_movemask_epi8(v) != 0) break;
            __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 12), _mm_unpackhi_epi16(hi, zero));
            i += 16;
            k += 16;
        }
        // The block loop may have consumed the text exactly, and the code below reads b[i].
        if (i >= n) break;
#endif
        // ASCII eight bytes at a time: most script text is plain ASCII.
        if (i + 8 <= n) {
            uint64_t w;
            __builtin_memcpy(&w, b + i, 8);
            // Reached with a mixed block too, whose first eight bytes may still be plain. The mask
            // treats all bytes alike, so byte order does not matter.
            if ((w & 0x8080808080808080ull) == 0) {
                for (uint32_t k2 = 0; k2 < 8; k2++) out[k + k2] = b[i + k2];
                i += 8;
                k += 8;
                continue;
            }
        }
        uint32_t c = b[i];
        if (c < 0x80) {
            out[k++] = c;
            i++;
            continue;
        }
        if (c >= 0xF0 && i + 3 < n) {
            out[k++] = ((c & 7) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) | (b[i + 3] & 0x3Fu);
            i += 4;
        } else if (c >= 0xE0 && i + 2 < n) {
            out[k++] = ((c & 0x0F) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu);
            i += 3;
        } else if (c >= 0xC0 && i + 1 < n) {
            out[k++] = ((c & 0x1F) << 6) | (b[i + 1] & 0x3Fu);
            i += 2;
        } else {
            // A continuation byte with no lead, or a lead as the very last byte, becomes U+FFFD
            // and uses up one byte, so the loop always advances.
            out[k++] = 0xFFFD;
            i += 1;
        }
    }
    lx.code_points.len = k;
    lx.code_points.ptr[k] = CP_END;
    load_reset(lx);
}

// Bytes are widened, not decoded: one from 0x80 up would become the code point of the same number.
void lex_set_ascii(Lexer& lx, const uint8_t* b, uint64_t n) {
    lx.code_points.len = 0;
    if (b == nullptr) n = 0;
    if (!reserve_text(lx, n)) return;
    for (uint64_t i = 0; i < n; i++) lx.code_points.ptr[i] = b[i];
    lx.code_points.len = n;
    lx.code_points.ptr[n] = CP_END;
    load_reset(lx);
}

void lex_reset(Lexer& lx) { load_reset(lx); }

void lex_fail(Lexer& lx, uint32_t code, uint64_t pos) {
    if (lx.err_code == 0) {
        lx.err_code = code;
        // Taken from lx.line, so a scanner that counts lines in a local must store it before
        // calling.
        lx.err_line = lx.line;
        lx.err_pos = pos;
    }
    // Set even when an earlier error is kept, so the current token is an error either way.
    lx.tok_kind = TOK_ERROR;
}

// Stores UTF-16: 0x1F600 leaves v = 0xF600 and becomes 0xD83D, 0xDE00. Room for the whole pair is
// secured first, so a failure to grow never leaves half of one.
void pool_push_cp(Lexer& lx, uint32_t cp) {
    uint64_t need = cp >= 0x10000 ? 2 : 1;
    if (lx.pool.len + need > lx.pool.cap) {
        mem::cp_grow(lx.pool, lx.pool.len + need);
        if (lx.pool.len + need > lx.pool.cap) {
            lex_fail(lx, ERR_NO_MEMORY, lx.position);
            return;
        }
    }
    if (need == 2) {
        uint32_t v = cp - 0x10000;
        lx.pool.ptr[lx.pool.len++] = 0xD800 + ((v >> 10) & 0x3FF);
        lx.pool.ptr[lx.pool.len++] = 0xDC00 + (v & 0x3FF);
    } else {
        lx.pool.ptr[lx.pool.len++] = cp;
    }
}

// Line terminators answer false, because lex_skip_trivia has to count them. U+FEFF is named since
// its category is not Zs.
bool is_space(const Lexer& lx, uint32_t c) {
    if (c == 0x09 || c == 0x0B || c == 0x0C || c == 0x20 || c == 0xFEFF) return true;
    if (c < 0x80) return false;
    return ucd::ucd_category(lx.char_table, c) == unicode_tables::GC_ZS;
}

bool lex_id_start(const Lexer& lx, uint32_t c) {
    // Setting bit 0x20 folds upper case onto lower, and the unsigned subtraction wraps for
    // anything below 'a': 'Q' gives 16, '[' gives 26 and fails.
    if (c < 0x80) return ((c | 0x20) - 'a' < 26) || c == '$' || c == '_';
    return ucd::ucd_is_id_start(lx.char_table, c);
}

bool lex_id_cont(const Lexer& lx, uint32_t c) {
    if (c < 0x80) return ((c | 0x20) - 'a' < 26) || c - '0' < 10 || c == '$' || c == '_';
    // The two joiners may stand inside a name but not begin one.
    if (c == 0x200C || c == 0x200D) return true;
    return ucd::ucd_is_id_continue(lx.char_table, c);
}

// Position and line live in locals and are written back at both exits. The newline flag covers
// breaks inside block comments too, as automatic semicolon insertion requires.
uint32_t lex_skip_trivia(Lexer& lx) {
    const uint32_t* p = lx.code_points.ptr;
    uint64_t end = lx.end < lx.code_points.len ? lx.end : lx.code_points.len;
    uint64_t i = lx.position;
    uint32_t line = lx.line, nl = 0;
    while (i < end) {
        uint32_t c = p[i];
        if (c == ' ' || c == '\t') {
            i++;
#if defined(__SSE2__)
            // Indentation: runs of blanks four units a step.
            const __m128i blank = _mm_set1_epi32(' ');
            while (i + 4 <= end) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, blank)));
                if (m != 0xF) {
                    // Skips just the blanks before the first other unit: m = 0b0011 gives 2. A tab
                    // also ends the run, and the outer loop takes it.
                    i += uint32_t(__builtin_ctz(~uint32_t(m)));
                    break;
                }
                i += 4;
            }
#endif
            continue;
        }
        if (c == '\n') {
            i++;
            line++;
            nl = 1;
            continue;
        }
        if (c - 0x21 < 0x5F && c != '/') break;  // printable ASCII but the slash starts a token
        if (c == '\r') {
            i++;
            // CR LF is one line break, so the LF must not reach the test above.
            if (i < end && p[i] == '\n') i++;
            line++;
            nl = 1;
            continue;
        }
        if (c == 0x2028 || c == 0x2029) {
            i++;
            line++;
            nl = 1;
            continue;
        }
        if (c == '/') {
            uint32_t d = i + 1 < end ? p[i + 1] : CP_END;
            if (d == '/') {
                i += 2;
                // Units from 0x0E to 0x2027 end no line: one range test for nearly all of them.
                while (i < end && (p[i] - 0x0Eu < 0x2028u - 0x0Eu || !is_line_terminator(p[i]))) i++;
                // The terminator is left unread, so the outer loop counts the line and sets nl.
                continue;
            }
            if (d == '*') {
                uint64_t open = i;
                i += 2;
                bool closed = false;
                while (i < end) {
                    uint32_t e = p[i];
                    if (e - 0x2Bu < 0x2028u - 0x2Bu) {  // past '*' and below the line separators
                        i++;
                        continue;
                    }
                    if (e == '*' && i + 1 < end && p[i + 1] == '/') {
                        i += 2;
                        closed = true;
                        break;
                    }
                    if (e == '\n' || e == 0x2028 || e == 0x2029) {
                        line++;
                        nl = 1;
                    } else if (e == '\r') {
                        // Skips the CR here; the shared i++ below then skips the LF.
                        if (i + 1 < end && p[i + 1] == '\n') i++;
                        line++;
                        nl = 1;
                    }
                    i++;
                }
                if (!closed) {
                    // Stored before lex_fail, which reads the line: the error names the line where
                    // the text ran out but the position where the comment opened.
                    lx.position = i;
                    lx.line = line;
                    lex_fail(lx, ERR_COMMENT, open);
                    return nl;
                }
                continue;
            }
            break;
        }
        if (c == 0x0B || c == 0x0C || (c >= 0x80 && is_space(lx, c))) {
            i++;
            continue;
        }
        break;
    }
    lx.position = i;
    lx.line = line;
    return nl;
}

// Changes nothing in the lexer and records no error; that is left to the caller. Reads past the
// end answer CP_END, which is neither a hex digit nor a brace, so no bound test is needed.
uint32_t lex_unicode_escape(const Lexer& lx, uint64_t p, uint64_t& out_end) {
    out_end = p;
    if (lex_at(lx, p + 1) != 'u') return CP_END;
    uint32_t v = 0;
    if (lex_at(lx, p + 2) != '{') {
        for (uint64_t k = 2; k < 6; k++) {
            uint32_t c = lex_at(lx, p + k);
            if (!is_hex(c)) return CP_END;
            v = v * 16 + hex_value(c);
        }
        // A surrogate half is answered as it stands, not joined with an escape after it.
        out_end = p + 6;
        return v;
    }
    uint64_t i = p + 3;
    // The value check bounds the digits read; leading zeros are free, so the loop is bounded by
    // the text instead.
    while (is_hex(lex_at(lx, i))) {
        v = v * 16 + hex_value(lex_at(lx, i));
        // Checked after every digit, so v stays below 0x110000 and the next multiplication by 16
        // cannot overflow 32 bits.
        if (v >= 0x110000) return CP_END;
        i++;
    }
    if (i == p + 3 || lex_at(lx, i) != '}') return CP_END;
    out_end = i + 1;
    return v;
}

}  // namespace lex
