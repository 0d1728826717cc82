// One line of UTF-8 text in a block its owner holds, with a caret, a selection anchor and a
// composition range. Every position is a byte offset and is pulled back onto a code-point boundary
// before use, so no edit splits a multi-byte sequence. Widths come from a measure callback the
// caller passes in; the buffer knows no fonts.
#pragma once
#include <cstdint>

struct TextBuf {
    uint8_t* data;  // owned by the caller; never grown or freed here
    uint64_t length;
    uint64_t capacity;
    uint64_t caret;
    uint64_t anchor;
    uint64_t comp_start;
    uint64_t comp_end;  // a composition range exists when end > start
    uint32_t secret;    // 1: the text must not be copied out
    uint32_t drag;      // 1 while a drag that began in the text extends the selection
};

namespace textbuf {

// Width of the UTF-8 prefix (bytes, n) in the caller's units.
using Measure = double (*)(void* ctx, const uint8_t* bytes, uint64_t n);

TextBuf& tb_new(TextBuf& t);  // all zero
void tb_init(TextBuf& t, uint8_t* data, uint64_t capacity);
void tb_rebind(TextBuf& t, uint8_t* data, uint64_t capacity, uint64_t length);

inline uint8_t* tb_ptr(const TextBuf& t) { return t.data; }
inline uint64_t tb_len(const TextBuf& t) { return t.length; }
inline uint64_t tb_cap(const TextBuf& t) { return t.capacity; }
inline uint64_t tb_caret(const TextBuf& t) { return t.caret; }
inline uint64_t tb_anchor(const TextBuf& t) { return t.anchor; }
inline uint32_t tb_has_sel(const TextBuf& t) { return t.anchor != t.caret; }
inline uint64_t tb_sel_a(const TextBuf& t) { return t.anchor < t.caret ? t.anchor : t.caret; }
inline uint64_t tb_sel_b(const TextBuf& t) { return t.anchor < t.caret ? t.caret : t.anchor; }
inline uint64_t tb_comp_a(const TextBuf& t) { return t.comp_start; }
inline uint64_t tb_comp_b(const TextBuf& t) { return t.comp_end; }
inline uint32_t tb_has_comp(const TextBuf& t) { return t.comp_end > t.comp_start; }
inline uint32_t tb_drag(const TextBuf& t) { return t.drag; }
inline void tb_set_drag(TextBuf& t, uint32_t v) { t.drag = v; }
inline uint32_t tb_secret(const TextBuf& t) { return t.secret != 0; }
inline void tb_set_secret(TextBuf& t, uint32_t v) { t.secret = v; }
inline uint8_t byte_of(const TextBuf& t, uint64_t i) { return t.data[i]; }  // i < length
// Sets the composition range, both ends limited to the text and pulled onto boundaries.
void tb_set_comp(TextBuf& t, uint64_t a, uint64_t b);

// Boundaries.
uint32_t tb_is_boundary(const TextBuf& t, uint64_t i);
uint64_t clamp(const TextBuf& t, uint64_t p);
uint64_t tb_prev(const TextBuf& t, uint64_t p);
uint64_t tb_next(const TextBuf& t, uint64_t p);

// Writes the code point's UTF-8 form (no checks) and answers its byte count.
uint64_t tb_cp_encode(uint32_t cp, uint8_t out[4]);

// The one operation that changes text: replaces a..b by n bytes. 0 when the result would not fit
// (nothing changes then), else 1; the selection collapses after the inserted bytes.
[[nodiscard]] uint32_t tb_replace(TextBuf& t, uint64_t a, uint64_t b, const uint8_t* src, uint64_t n);
uint32_t tb_insert(TextBuf& t, const uint8_t* bytes, uint64_t n);
uint32_t tb_insert_cp(TextBuf& t, uint32_t cp);
uint32_t tb_delete(TextBuf& t, uint64_t a, uint64_t b);
uint32_t tb_delete_sel(TextBuf& t);
uint32_t tb_backspace(TextBuf& t);
uint32_t tb_delete_fwd(TextBuf& t);

// Caret movement; extend 0 collapses the selection onto the new caret.
void tb_left(TextBuf& t, uint32_t extend);
void tb_right(TextBuf& t, uint32_t extend);
void tb_home(TextBuf& t, uint32_t extend);
void tb_end(TextBuf& t, uint32_t extend);
void tb_set_caret(TextBuf& t, uint64_t p, uint32_t extend);
void tb_set_range(TextBuf& t, uint64_t c, uint64_t a);
void tb_select_all(TextBuf& t);
void tb_clear_sel(TextBuf& t);

// Words: bytes >= 0x80, ASCII letters and digits, "_" and "-".
uint32_t tb_is_word_byte(uint8_t b);
void tb_word_at(const TextBuf& t, uint64_t pos, uint64_t* start, uint64_t* end);
void tb_select_word(TextBuf& t, uint64_t pos);

double tb_x_of(const TextBuf& t, uint64_t pos, Measure m, void* ctx);
// The boundary whose prefix width is nearest to x (the earlier one on a tie).
uint64_t tb_caret_from_x(const TextBuf& t, double x, Measure m, void* ctx);

}  // namespace textbuf
