/*
 * Edits a single line of UTF-8 text in place. Inserting, deleting, backspace and forward delete
 * all end in tb_replace, which moves the tail inside the owner's block, collapses the selection
 * and shifts or drops the composition range. Offsets handed in for edits, ranges and measuring go
 * through clamp first. The caret is the moving end of the selection and the anchor the fixed one;
 * equal values mean no selection.
 */
#include "chrome/textbuf.h"

namespace textbuf {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 matches, a lead byte such as 0xC3 does
// not.
bool cont(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

TextBuf& tb_new(TextBuf& t) {
    t = TextBuf{};
    return t;
}

// Starts with empty text whatever the block holds; the secret and drag flags keep their values.
void tb_init(TextBuf& t, uint8_t* data, uint64_t capacity) {
    t.data = data;
    t.capacity = capacity;
    t.length = t.caret = t.anchor = t.comp_start = t.comp_end = 0;
}

// Copies no bytes: the text must already stand in the new block. A composition range reaching past
// the new length is dropped whole, not shortened.
void tb_rebind(TextBuf& t, uint8_t* data, uint64_t capacity, uint64_t length) {
    t.data = data;
    t.capacity = capacity;
    t.length = length < capacity ? length : capacity;
    if (t.caret > t.length) t.caret = t.length;
    if (t.anchor > t.length) t.anchor = t.length;
    if (t.comp_end > t.length) t.comp_start = t.comp_end = 0;
}

void tb_set_comp(TextBuf& t, uint64_t a, uint64_t b) {
    t.comp_start = clamp(t, a);
    t.comp_end = clamp(t, b);
    // An empty or reversed range becomes 0..0, the same "no composition" state that tb_init sets.
    if (t.comp_end <= t.comp_start) t.comp_start = t.comp_end = 0;
}

// The end test comes before the read, so data[length] is never touched.
uint32_t tb_is_boundary(const TextBuf& t, uint64_t i) { return i == 0 || i >= t.length || !cont(t.data[i]); }

// Example: "aé" takes three bytes, so offset 2 lies inside the é and becomes 1, while 3, the end,
// stays.
uint64_t clamp(const TextBuf& t, uint64_t p) {
    if (p > t.length) p = t.length;
    while (p > 0 && p < t.length && cont(t.data[p])) p--;
    return p;
}

// For p past the text the answer may still lie past it; tb_left clamps it.
uint64_t tb_prev(const TextBuf& t, uint64_t p) {
    if (p == 0) return 0;
    uint64_t q = p - 1;
    while (q > 0 && q < t.length && cont(t.data[q])) q--;
    return q;
}

uint64_t tb_next(const TextBuf& t, uint64_t p) {
    if (p >= t.length) return t.length;
    uint64_t q = p + 1;
    while (q < t.length && cont(t.data[q])) q++;
    return q;
}

// Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
uint64_t tb_cp_encode(uint32_t cp, uint8_t out[4]) {
    if (cp < 0x80) {
        out[0] = uint8_t(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = uint8_t(0xC0 | (cp >> 6));
        out[1] = uint8_t(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = uint8_t(0xE0 | (cp >> 12));
        out[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | ((cp >> 18) & 0x07));
    out[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (cp & 0x3F));
    return 4;
}

// The ends may come in either order. Both are clamped before the sizes are computed, so hi never
// passes the length and the subtractions cannot wrap.
uint32_t tb_replace(TextBuf& t, uint64_t a, uint64_t b, const uint8_t* src, uint64_t n) {
    a = clamp(t, a);
    b = clamp(t, b);
    const uint64_t lo = a < b ? a : b, hi = a < b ? b : a, removed = hi - lo;
    // Written without a sum that could overflow; n is tested first so that capacity - n cannot
    // wrap. With capacity 10, length 8, 2 bytes removed and 5 added, 6 > 5 refuses the edit.
    if (n > t.capacity || t.length - removed > t.capacity - n) return 0;
    const uint64_t len = t.length - removed + n, tail = t.length - hi;
    // The tail moves before the new bytes are written over its old place. Growing copies from the
    // last byte down and shrinking from the first up, so that overlapping bytes are read before
    // they are overwritten.
    if (n > removed) {
        for (uint64_t i = tail; i > 0; i--) t.data[lo + n + i - 1] = t.data[hi + i - 1];
    } else if (n < removed) {
        for (uint64_t i = 0; i < tail; i++) t.data[lo + n + i] = t.data[hi + i];
    }
    // src is read after the tail has moved, so it must not point into the moved part of this
    // block.
    for (uint64_t i = 0; i < n; i++) t.data[lo + i] = src[i];
    t.length = len;
    // After the inserted bytes; pulled onto a boundary, since inserted bytes may join a stray
    // continuation byte that followed them into one character.
    t.caret = t.anchor = clamp(t, lo + n);
    // A range before the edit stays, one behind it shifts, one that overlaps or starts exactly at
    // hi is dropped. Replacing 2..4 by 5 bytes turns 6..8 into 9..11.
    if (t.comp_end <= lo) {
    } else if (t.comp_start > hi) {
        t.comp_start = t.comp_start - removed + n;
        t.comp_end = t.comp_end - removed + n;
    } else {
        t.comp_start = t.comp_end = 0;
    }
    return 1;
}

// Without a selection both ends are the caret, so this is a plain insert; with one, the bytes take
// its place.
uint32_t tb_insert(TextBuf& t, const uint8_t* bytes, uint64_t n) {
    return tb_replace(t, tb_sel_a(t), tb_sel_b(t), bytes, n);
}

uint32_t tb_insert_cp(TextBuf& t, uint32_t cp) {
    if (cp == 0) return 0;
    uint8_t b[4];
    return tb_insert(t, b, tb_cp_encode(cp, b));
}

uint32_t tb_delete(TextBuf& t, uint64_t a, uint64_t b) { return tb_replace(t, a, b, nullptr, 0); }

uint32_t tb_delete_sel(TextBuf& t) { return tb_has_sel(t) ? tb_delete(t, tb_sel_a(t), tb_sel_b(t)) : 0; }

uint32_t tb_backspace(TextBuf& t) {
    if (tb_has_sel(t)) return tb_delete_sel(t);
    if (t.caret == 0) return 0;
    return tb_delete(t, tb_prev(t, t.caret), t.caret);
}

uint32_t tb_delete_fwd(TextBuf& t) {
    if (tb_has_sel(t)) return tb_delete_sel(t);
    if (t.caret >= t.length) return 0;
    return tb_delete(t, t.caret, tb_next(t, t.caret));
}

// Without extend, an existing selection collapses to its start and the caret takes no further
// step.
void tb_left(TextBuf& t, uint32_t extend) {
    if (!extend && tb_has_sel(t)) {
        t.caret = t.anchor = tb_sel_a(t);
        return;
    }
    t.caret = clamp(t, tb_prev(t, t.caret));
    if (!extend) t.anchor = t.caret;
}

void tb_right(TextBuf& t, uint32_t extend) {
    if (!extend && tb_has_sel(t)) {
        t.caret = t.anchor = tb_sel_b(t);
        return;
    }
    t.caret = clamp(t, tb_next(t, t.caret));
    if (!extend) t.anchor = t.caret;
}

void tb_home(TextBuf& t, uint32_t extend) {
    t.caret = 0;
    if (!extend) t.anchor = t.caret;
}

void tb_end(TextBuf& t, uint32_t extend) {
    t.caret = t.length;
    if (!extend) t.anchor = t.caret;
}

void tb_set_caret(TextBuf& t, uint64_t p, uint32_t extend) {
    t.caret = clamp(t, p);
    if (!extend) t.anchor = t.caret;
}

void tb_set_range(TextBuf& t, uint64_t c, uint64_t a) {
    t.caret = clamp(t, c);
    t.anchor = clamp(t, a);
}

// The caret goes to the end, so a following tb_left with extend shortens the selection from there.
void tb_select_all(TextBuf& t) {
    t.anchor = 0;
    t.caret = t.length;
}

void tb_clear_sel(TextBuf& t) { t.anchor = t.caret; }

uint32_t tb_is_word_byte(uint8_t b) {
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
           b == '-';
}

void tb_word_at(const TextBuf& t, uint64_t pos, uint64_t* start, uint64_t* end) {
    if (t.length == 0) {
        *start = *end = 0;
        return;
    }
    uint64_t p = clamp(t, pos);
    // At the end of the text there is no byte to look at, so the last character decides.
    if (p == t.length) p = clamp(t, t.length - 1);
    uint64_t from;
    // An offset just behind a word still counts as that word: in "ab cd", offset 2 is the space
    // and gives 0..2. With no word on either side the single character is the answer.
    if (tb_is_word_byte(t.data[p])) from = p;
    else if (p > 0 && tb_is_word_byte(t.data[p - 1])) from = p - 1;
    else {
        *start = p;
        *end = tb_next(t, p);
        return;
    }
    uint64_t s = from, e = from;
    while (s > 0 && tb_is_word_byte(t.data[s - 1])) s--;
    while (e < t.length && tb_is_word_byte(t.data[e])) e++;
    *start = s;
    *end = e;
}

void tb_select_word(TextBuf& t, uint64_t pos) {
    uint64_t s, e;
    tb_word_at(t, pos, &s, &e);
    // A word may begin with a stray continuation byte, which belongs to the character before it.
    t.anchor = clamp(t, s);
    t.caret = clamp(t, e);
}

// Measures the prefix in one call rather than summing characters, so spacing the callback applies
// between them is included.
double tb_x_of(const TextBuf& t, uint64_t pos, Measure m, void* ctx) {
    const uint64_t p = clamp(t, pos);
    return p == 0 ? 0.0 : m(ctx, t.data, p);
}

uint64_t tb_caret_from_x(const TextBuf& t, double x, Measure m, void* ctx) {
    if (x <= 0 || t.length == 0) return 0;
    uint64_t best = 0;
    // Boundary 0 has width 0, so its distance from x is x itself.
    double dist = x;
    for (uint64_t i = 1; i <= t.length; i++) {
        if (!tb_is_boundary(t, i)) continue;
        const double w = m(ctx, t.data, i);
        const double d = w > x ? w - x : x - w;
        if (d < dist) {
            best = i;
            dist = d;
        }
        // Relies on prefix widths not shrinking: once one lies further right than the best
        // distance, later ones cannot be nearer. With widths 8 and 16 and x = 11, the best
        // distance is 3 and 16 > 14 ends the search at the first boundary.
        if (w > x + dist) break;
    }
    return best;
}

}  // namespace textbuf
