// Media queries, the media-query recorder and the cascade's statistics counters.
#include "css/cascade_media.h"

#include "css/cascade_values.h"
#include "html/node.h"

namespace cascade {

uint64_t verworfen_sel = 0;
uint64_t verworfen_atfremd = 0;
uint64_t verworfen_media = 0;
uint64_t regeln_ok = 0;
uint64_t w_leer = 0;
uint64_t w_ein = 0;
uint64_t w_mehr = 0;
uint64_t d_custom = 0;
uint64_t d_pending = 0;
uint64_t d_direct = 0;
uint64_t d_cvsum = 0;
uint64_t d_cvroh = 0;

namespace {

// Its address is registered as a collector root, so the noted queries stay alive through this
// pointer while a recording runs.
gc::GcVec* g_rec = nullptr;  // the recorder vector; null while recording is off
bool g_rec_rooted = false;
// Bit i is the answer of the query at index i of the recorder vector.
uint64_t g_bits = 0;
// Up to med_max_noted this equals the vector's length; a larger value marks the record as
// incomplete, which med_gleich refuses.
uint64_t g_count = 0;

// Parenthesised terms nest through m_in_parens and m_cond; the parser already bounds ()-blocks
// at cv::MAX_DEPTH, and this bound keeps a hand-built tree from going deeper.
constexpr uint32_t k_max_nesting = cv::MAX_DEPTH;
// Raised only around the m_cond call in m_in_parens and lowered right after it, so it is back at 0
// once an outermost evaluation has returned.
uint32_t g_nesting = 0;

inline bool is_kind(const Cv* v, uint32_t k) { return v != nullptr && v->kind == k; }
inline const Cv* kid(const Cv* list, uint64_t i) { return cv::cv_kid(list, i); }

uint64_t word_len(const char* w) {
    uint64_t n = 0;
    while (w[n]) n++;
    return n;
}

// Returns 0 for a missing item, another kind or a text that is not exactly one unit long, so
// callers can compare the result with a character without checking first.
uint32_t delim_char(const Cv* v) {
    if (!is_kind(v, tok::DELIM) || node::chain_len(v->value) != 1) return 0;
    return node::chain_at(v->value, 0);
}

// Axis 1 width, 2 height; mode 0 plain, 1 min, 2 max.
void name_axis(const Cv* name, uint32_t* axis, uint32_t* mode) {
    *axis = 0;
    *mode = 0;
    struct Feature {
        const char* word;
        uint32_t axis, mode;
    };
    static constexpr Feature k_features[] = {{"width", 1, 0},     {"height", 2, 0},     {"min-width", 1, 1},
                                             {"max-width", 1, 2}, {"min-height", 2, 1}, {"max-height", 2, 2}};
    for (const Feature& f : k_features) {
        if (m_is_word(name, f.word)) {
            *axis = f.axis;
            *mode = f.mode;
            return;
        }
    }
}

}  // namespace

// Starts as a light screen without reduced motion; the setters below change those three answers.
MediaState media_new(double width, double height) {
    return MediaState{width, height, media_font_size, 0, media_screen, 0};
}

void media_set_dark(MediaState& s, bool on) { s.dark = on ? 1 : 0; }
void media_set_print(MediaState& s, bool on) { s.media_type = on ? media_print : media_screen; }
void media_set_reduced(MediaState& s, bool on) { s.reduced_motion = on ? 1 : 0; }

bool m_is_word(const Cv* item, const char* word) {
    return is_kind(item, tok::IDENT) && chain_is_word(item->value, word, word_len(word));
}

uint32_t m_axis(const Cv* ident) {
    if (m_is_word(ident, "width")) return 1;
    if (m_is_word(ident, "height")) return 2;
    return 0;
}

// Any axis other than 1 reads the height, so callers must rule out axis 0 beforehand, as m_feature
// does.
double m_axis_value(uint32_t axis, const MediaState& s) { return axis == 1 ? s.width : s.height; }

// An unknown media type is simply false, which m_query's negation can still turn into true.
bool m_type_matches(const Cv* ident, const MediaState& s) {
    if (m_is_word(ident, "all")) return true;
    if (m_is_word(ident, "screen")) return s.media_type == media_screen;
    if (m_is_word(ident, "print")) return s.media_type == media_print;
    return false;
}

bool m_hold(uint32_t code, double a, double b) {
    switch (code) {
        case cmp_lt: return a < b;
        case cmp_le: return a <= b;
        case cmp_gt: return a > b;
        case cmp_ge: return a >= b;
        case cmp_eq: return a == b;
        default: return false;
    }
}

// On cmp_none pos stays where it was, so a caller can try for an operator and carry on from the
// same place.
uint32_t m_cmp_at(const Cv* list, uint64_t& pos, uint64_t end) {
    uint64_t k = m_skip_ws(list, pos, end);
    if (k >= end) return cmp_none;
    uint32_t c = delim_char(kid(list, k));
    // The '=' has to be the very next item: "<=" gives cmp_le and advances by two, while "< ="
    // gives cmp_lt and leaves the '=' to be read as the operand, which m_length rejects.
    bool eq_next = k + 1 < end && delim_char(kid(list, k + 1)) == '=';
    switch (c) {
        case '<':
            pos = k + (eq_next ? 2 : 1);
            return eq_next ? cmp_le : cmp_lt;
        case '>':
            pos = k + (eq_next ? 2 : 1);
            return eq_next ? cmp_ge : cmp_gt;
        case '=': pos = k + 1; return cmp_eq;
        default: return cmp_none;
    }
}

// Writes *px only when it returns true. Percentages have no base here and are rejected, both as
// plain values and inside a math function.
bool m_length(const Cv* item, const MediaState& s, double* px) {
    if (!item) return false;
    if (item->kind == tok::NUMBER) {
        if (chain_number(item->value) != 0) return false;
        *px = 0;
        return true;
    }
    // em and rem both resolve against the state's font size. A result without a length is accepted
    // only when it is 0, matching the rule for plain numbers above.
    if (is_calc_function(item)) {
        CalcValue c = calc_of(item, 0, s.font_size, s.font_size);
        if (!c.valid || c.has_pct) return false;
        if (c.has_len) {
            *px = c.len;
            return true;
        }
        if (c.num != 0) return false;
        *px = 0;
        return true;
    }
    if (item->kind != tok::DIMENSION) return false;
    double n = chain_number(item->value);
    const Chain* u = item->unit;
    if (chain_is_word(u, "px", 2)) {
        *px = n;
        return true;
    }
    if (chain_is_word(u, "em", 2) || chain_is_word(u, "rem", 3)) {
        *px = n * s.font_size;
        return true;
    }
    // Viewport units scale by viewport_w() and viewport_h() rather than by the state: 50vw with a
    // viewport width of 1200 is 600. While that size is not positive, the unit falls through to
    // false.
    if (chain_is_word(u, "vw", 2) && viewport_w() > 0) {
        *px = n * viewport_w() / 100;
        return true;
    }
    if (chain_is_word(u, "vh", 2) && viewport_h() > 0) {
        *px = n * viewport_h() / 100;
        return true;
    }
    return false;
}

// Reads one parenthesised feature in one of three shapes: name first ("width: 600px", "width >=
// 600px"), length first ("400px <= width <= 700px"), or a keyword feature. The first item decides
// which shape applies, and whatever fits none of them is false.
bool m_feature(const Cv* block, const MediaState& s) {
    uint64_t cnt = cv::cv_kids_count(block);
    uint64_t i0 = m_skip_ws(block, 0, cnt);
    if (i0 >= cnt) return false;
    const Cv* name = kid(block, i0);
    // j ends up on the item after the name or, if there is a colon, on the value behind it; j ==
    // cnt means that nothing follows.
    uint64_t j = m_skip_ws(block, i0 + 1, cnt);
    bool colon = j < cnt && is_kind(kid(block, j), tok::COLON);
    if (colon) j = m_skip_ws(block, j + 1, cnt);
    const Cv* after = j < cnt ? kid(block, j) : nullptr;

    uint32_t axis, mode;
    name_axis(name, &axis, &mode);
    if (axis != 0) {
        double size = m_axis_value(axis, s);
        double len;
        if (colon) {
            if (!m_length(after, s, &len)) return false;
            // Without a min or max prefix the size must match exactly. At a width of 800,
            // "min-width: 600px" compares 800 >= 600 and holds, while "width: 600px" does not.
            return mode == 1 ? size >= len : mode == 2 ? size <= len : size == len;
        }
        if (j >= cnt) return size != 0;
        // The operator search restarts right behind the name, because j was moved with the colon
        // form in mind.
        uint64_t pos = i0 + 1;
        uint32_t op = m_cmp_at(block, pos, cnt);
        if (op == cmp_none) return false;
        uint64_t k = m_skip_ws(block, pos, cnt);
        if (k >= cnt || !m_length(kid(block, k), s, &len)) return false;
        return m_hold(op, size, len);
    }
    double first;
    if (m_length(name, s, &first)) {
        uint64_t pos = i0 + 1;
        uint32_t op1 = m_cmp_at(block, pos, cnt);
        if (op1 == cmp_none) return false;
        uint64_t k = m_skip_ws(block, pos, cnt);
        uint32_t ax = k < cnt ? m_axis(kid(block, k)) : 0;
        if (ax == 0) return false;
        double size = m_axis_value(ax, s);
        // The operands keep their written order. For "400px <= width <= 700px" at a width of 500
        // this tests 400 <= 500, and the second comparison below tests 500 <= 700.
        if (!m_hold(op1, first, size)) return false;
        pos = k + 1;
        uint32_t op2 = m_cmp_at(block, pos, cnt);
        if (op2 == cmp_none) return true;
        k = m_skip_ws(block, pos, cnt);
        double second;
        if (k >= cnt || !m_length(kid(block, k), s, &second)) return false;
        return m_hold(op2, size, second);
    }
    if (m_is_word(name, "orientation")) {
        if (!colon) return false;
        // A square viewport counts as portrait, and landscape needs a strictly larger width, so
        // the two never hold together.
        if (m_is_word(after, "portrait")) return s.height >= s.width;
        if (m_is_word(after, "landscape")) return s.width > s.height;
        return false;
    }
    if (m_is_word(name, "prefers-reduced-motion")) {
        if (!colon) return s.reduced_motion != 0;
        if (m_is_word(after, "reduce")) return s.reduced_motion != 0;
        if (m_is_word(after, "no-preference")) return s.reduced_motion == 0;
        return false;
    }
    if (m_is_word(name, "prefers-color-scheme")) {
        if (!colon) return false;
        if (m_is_word(after, "dark")) return s.dark != 0;
        if (m_is_word(after, "light")) return s.dark == 0;
        return false;
    }
    return false;
}

// Consumes one item even when it is not a parenthesised block. Callers rely on that to make
// progress after a false term.
bool m_in_parens(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s) {
    uint64_t k = m_skip_ws(list, pos, end);
    if (k >= end) {
        pos = k;
        return false;
    }
    pos = k + 1;
    const Cv* block = kid(list, k);
    if (!is_kind(block, cv::BLOCK_PAREN)) return false;
    uint64_t cnt = cv::cv_kids_count(block);
    uint64_t first = m_skip_ws(block, 0, cnt);
    const Cv* head = first < cnt ? kid(block, first) : nullptr;
    // A nested block or a leading "not" means the content is a condition of its own; anything else
    // is read as a single feature.
    if (is_kind(head, cv::BLOCK_PAREN) || m_is_word(head, "not")) {
        if (g_nesting >= k_max_nesting) return false;
        g_nesting++;
        // The inner block has its own index space, so it gets its own position; pos already stands
        // behind the block in the outer list.
        uint64_t inner = 0;
        bool r = m_cond(block, inner, cnt, s);
        g_nesting--;
        return r;
    }
    return m_feature(block, s);
}

// Folds terms strictly from left to right without precedence: "a or b and c" is evaluated as (a or
// b) and c. A leading "not" covers just the one term after it and ends the condition.
bool m_cond(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s) {
    uint64_t k = m_skip_ws(list, pos, end);
    if (k < end && m_is_word(kid(list, k), "not")) {
        pos = k + 1;
        return !m_in_parens(list, pos, end, s);
    }
    pos = k;
    bool r = m_in_parens(list, pos, end, s);
    // Every round consumes at least the operator, so the loop ends within the segment.
    while (true) {
        k = m_skip_ws(list, pos, end);
        if (k >= end) break;
        const Cv* op = kid(list, k);
        bool is_and = m_is_word(op, "and");
        if (!is_and && !m_is_word(op, "or")) break;
        pos = k + 1;
        // Evaluated before it is combined, because the call also moves pos past the term;
        // short-circuiting it away would leave the block to be met as the next operator and end
        // the loop early.
        bool t = m_in_parens(list, pos, end, s);
        r = is_and ? (r && t) : (r || t);
    }
    return r;
}

// Evaluates one comma-free query. "only" is skipped without effect, then the query is either a
// media type with "and" terms or a bare condition.
bool m_query(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s) {
    uint64_t st = m_skip_ws(list, pos, end);
    uint64_t t = st;
    if (st < end && m_is_word(kid(list, st), "only")) t = m_skip_ws(list, st + 1, end);
    bool negated = false;
    uint64_t b = t;
    if (t < end && m_is_word(kid(list, t), "not")) {
        uint64_t u = m_skip_ws(list, t + 1, end);
        const Cv* next = u < end ? kid(list, u) : nullptr;
        // Before a media type, "not" negates the whole query: "not screen and (min-width: 600px)"
        // on a screen 500 wide has a false term, so the result is true. Before a parenthesised
        // block it negates that block alone.
        if (is_kind(next, tok::IDENT)) {
            negated = true;
            b = u;
        } else if (is_kind(next, cv::BLOCK_PAREN)) {
            pos = u;
            return !m_in_parens(list, pos, end, s);
        } else {
            pos = u;
            return false;
        }
    }
    if (b < end && is_kind(kid(list, b), tok::IDENT)) {
        bool r = m_type_matches(kid(list, b), s);
        pos = b + 1;
        while (true) {
            uint64_t k = m_skip_ws(list, pos, end);
            if (k >= end || !m_is_word(kid(list, k), "and")) break;
            pos = k + 1;
            bool term = m_in_parens(list, pos, end, s);
            r = r && term;
        }
        return negated ? !r : r;
    }
    pos = b;
    return m_cond(list, pos, end, s);
}

// A list with no content matches everything; otherwise one true query is enough.
bool media_matches(const Cv* list, const MediaState& s) {
    uint64_t n = cv::cv_kids_count(list);
    if (m_skip_ws(list, 0, n) >= n) return true;
    bool any = false;
    uint64_t start = 0;
    // With start == n the last segment is empty, as after a trailing comma, and the whitespace
    // test below skips it; blank segments never count as a match.
    while (start <= n) {
        uint64_t end = start;
        while (end < n && !is_kind(kid(list, end), tok::COMMA)) end++;
        if (m_skip_ws(list, start, end) < end) {
            uint64_t pos = start;
            if (m_query(list, pos, end, s)) any = true;
        }
        start = end + 1;
    }
    return any;
}

// --- Recorder ----------------------------------------------------------------------------------

void med_rec_an(gc::GcVec* fresh) {
    if (!g_rec_rooted) g_rec_rooted = gc::root_add(&g_rec) == 0;
    g_rec = fresh;
    g_bits = 0;
    g_count = 0;
}

// Only the vector is released. The bits and the count stay readable until med_rec_an starts the
// next recording.
void med_rec_aus() { g_rec = nullptr; }
uint64_t med_bits() { return g_bits; }
uint64_t med_anzahl() { return g_count; }

void med_notieren(const Cv* query, bool result) {
    if (!g_rec) return;
    // Only 64 answers fit into g_bits, and shifting by 64 would be undefined. Counting on past the
    // limit is what tells med_gleich that the record is incomplete.
    if (g_count >= med_max_noted) {
        g_count++;
        return;
    }
    // A failed push sets the count to 65, so later calls take the branch above and no bit can
    // drift away from its vector index.
    if (gc::vec_push_ref(g_rec, const_cast<Cv*>(query)) != 0) {
        g_count = med_max_noted + 1;
        return;
    }
    if (result) g_bits |= uint64_t(1) << g_count;
    g_count++;
}

// Re-evaluates the noted queries against a new state. With count 3 and bits 101 in binary, queries
// 0 and 2 must still be true and query 1 still false; one difference ends the comparison.
bool med_gleich(const gc::GcVec* noted, uint64_t bits, uint64_t count, const MediaState& s) {
    if (count > med_max_noted) return false;
    // With no queries noted, no answer can have changed, so a missing vector is fine here.
    if (count == 0) return true;
    if (!noted || gc::vec_len(noted) != count) return false;
    for (uint64_t i = 0; i < count; i++) {
        bool now = media_matches(gc::vec_get_ref<Cv>(noted, i), s);
        if (now != (((bits >> i) & 1) != 0)) return false;
    }
    return true;
}

}  // namespace cascade
