// Intrinsic widths, keyword sizes and shrink-to-fit.
#include "layout/flow_intrinsic.h"

#include "css/track.h"
#include "layout/build.h"
#include "layout/flow.h"

namespace flow {
namespace {

// Table layout ignores the edges of rows, row groups and columns and the margins of cells, so their
// measurements must not count them either.
double extra_of(const Box* k) {
    uint32_t d = k->style ? k->style->display : 0;
    if (table_inner(const_cast<Box*>(k)) || d == build::DISPLAY_TABLE_COLUMN) return 0;
    if (d == build::DISPLAY_TABLE_CELL) return h_extra(k);
    return k->margin[box::SIDE_LEFT] + k->margin[box::SIDE_RIGHT] + h_extra(k);
}

bool is_container(Box* b) {
    return (b->flags & box::bf_block_kids) != 0 || is_flex_box(b) || is_grid_box(b) || is_table_box(b) ||
           table_inner(b);
}

// The answers that need no child: a text, a cached box, a replaced box, a box with a fixed width.
// False when the box's subtree must be measured.
bool answer_alone(Box* b, double& min, double& max, bool outer) {
    min = max = 0;
    if (b->kind == box::KIND_TEXT) {
        text_widths(b, min, max);
        return true;
    }
    if (outer && b->intrinsic_valid == 1) {
        min = b->min_content;
        max = b->max_content;
        return true;
    }
    if (b->flags & box::bf_replaced) {
        double w = 0, h = 0;
        bool wg = box::resolve(b->style, box::SLOT_W, w, 0);
        bool hg = box::resolve(b->style, box::SLOT_H, h, 0);
        if (wg) w = content_from_specified(b, w, h_extra(b));
        if (hg) h = content_from_specified(b, h, v_extra(b));
        double uw = 0, uh = 0;
        box::replaced_size(b, wg, hg, uw, uh, w, h);
        min = max = box::clamp_size(b->style, box::SLOT_MIN_W, box::SLOT_MAX_W, false, uw, 0);
        b->min_content = min;
        b->max_content = max;
        b->intrinsic_valid = 1;
        return true;
    }
    if (outer && b->kind != box::KIND_INLINE && box::length_unit(b->style, box::SLOT_W) == box::UNIT_PX) {
        double w = content_from_specified(b, box::length_px(b->style, box::SLOT_W), h_extra(b));
        min = max = box::clamp_size(b->style, box::SLOT_MIN_W, box::SLOT_MAX_W, false, w, 0);
        return true;
    }
    return false;
}

// A child's widths once its subtree is measured (or when it answers alone).
void child_widths(Box* k, double& kmin, double& kmax) {
    if (k->kind != box::KIND_TEXT) resolve_edges(k, 0);
    if (answer_alone(k, kmin, kmax, true)) return;
    kmin = kmax = 0;  // only when the walk could not reach it
}

double grid_columns_total(Box* b) {
    const TrackList* tl = b->style ? b->style->grid_columns : nullptr;
    if (tl == nullptr) return 0;
    uint64_t m = gc::vec_len(tl->tracks);
    double g = 0;
    for (uint64_t i = 0; i < m; i++) {
        const Track* t = gc::vec_get_ref<Track>(tl->tracks, i);
        if (t == nullptr) continue;
        if (t->max_kind == track::BREADTH_LENGTH) g += t->max_value;
        else if (t->min_kind == track::BREADTH_LENGTH) g += t->min_value;
    }
    if (m >= 2) g += grid_gap_of(b, box::SLOT_COL_GAP, false, 0) * double(m - 1);
    return g;
}

bool clears(const Box* k) { return k->style != nullptr && k->style->clear != 0; }

// White space that collapses: every mode but pre and pre-wrap.
bool collapses(const Style* st) {
    uint32_t ws = st ? st->white_space : 0;
    return ws != WS_PRE && ws != WS_PRE_WRAP;
}

uint64_t text_length(const Box* k) {
    const Text* t = node::node_is_text(k->node) ? static_cast<const Text*>(k->node) : nullptr;
    return t ? node::chain_len(t->data) : 0;
}

double space_advance(const Box* text) {
    const Style* st = text->style;
    return box::font_advance_fm(text->fontset, st, 0x20, st ? st->font_size : 0);
}

// The text box at the start (or end) of k's inline content when its text begins (ends) with
// white space that collapses; null otherwise. Inline boxes are entered through their first
// (last) child, their borders and paddings notwithstanding (the space is counted once, whichever
// side of them it lies); an atomic inline, a float or an empty inline box ends the search.
const Box* edge_space(const Box* k, bool at_end) {
    constexpr int k_max_depth = 1024;  // deeper inline nesting is taken as no white space
    for (int depth = 0; k && depth < k_max_depth; depth++) {
        if (k->kind == box::KIND_TEXT) {
            uint64_t n = text_length(k);
            if (n == 0 || !collapses(k->style)) return nullptr;
            const Text* t = static_cast<const Text*>(k->node);
            return box::is_space_cp(node::chain_at(t->data, at_end ? n - 1 : 0)) ? k : nullptr;
        }
        if (k->kind != box::KIND_INLINE) return nullptr;
        uint64_t n = box::box_kids(k);
        if (n == 0) return nullptr;
        k = box::box_kid(k, at_end ? n - 1 : 0);
    }
    return nullptr;
}

// An inline box whose children are all texts of collapsible white space (or that has none).
bool blank_inline(const Box* k) {
    for (uint64_t i = 0; i < box::box_kids(k); i++) {
        const Box* c = box::box_kid(k, i);
        if (c && !(nur_leerraum(c) && collapses(c->style))) return false;
    }
    return true;
}

// The widths of b from its children's, each of which answers alone by now.
void combine(Box* b, double& min, double& max) {
    uint64_t n = box::box_kids(b);
    if (is_container(b)) {
        bool row = b->style && b->style->display == DISPLAY_TABLE_ROW;
        bool grid = is_grid_box(b);
        bool flex_row = is_flex_box(b) && !(b->style && (b->style->flex_direction == FLEX_COLUMN ||
                                                          b->style->flex_direction == FLEX_COLUMN_REVERSE));
        double hs = row ? table_hspacing(b) : 0;
        double A = 0, B = 0, S = 0, C = 0;
        uint64_t counted = 0;
        for (uint64_t i = 0; i < n; i++) {
            Box* k = box::box_kid(b, i);
            if (k == nullptr || is_abs(k)) continue;
            double kmin = 0, kmax = 0;
            child_widths(k, kmin, kmax);
            if (k->style && k->style->display == DISPLAY_TABLE_CAPTION) kmax = kmin;
            double ex = k->kind == box::KIND_TEXT ? 0 : extra_of(k);
            if (row) {
                A = S = S + kmin + ex + hs;
                B = B + kmax + ex + hs;
            } else if (grid) {
                A = S = S + kmin + ex;
                B = B + kmax + ex;
            } else if (flex_row) {
                // An item's contribution is never below zero: a large negative margin takes
                // nothing from the other items' room.
                A = box::fmax2(A, kmin + ex);
                B = B + box::fmax2(kmax + ex, 0);
                if (!nur_leerraum(k)) counted++;
            } else if (is_float(k)) {
                A = box::fmax2(A, kmin + ex);
                if (clears(k)) C = 0;  // it goes below the floats before it
                C = C + kmax + ex;
                B = box::fmax2(B, C);
            } else {
                A = box::fmax2(A, kmin + ex);
                B = box::fmax2(B, kmax + ex);
                C = 0;
            }
        }
        if (flex_row && counted >= 2) B += grid_gap_of(b, box::SLOT_COL_GAP, false, 0) * double(counted - 1);
        if (grid) {
            double G = grid_columns_total(b);
            min = box::fmax2(G, A);
            max = box::fmax2(G, B);
        } else {
            min = A;
            max = B;
        }
    } else {
        // Collapsible white space counts as it lays out: nothing at the start or end of the
        // content, one space wherever a run of it lies between two pieces of content, however
        // many text and inline boxes the run spreads over. Each text measures without its own
        // leading and trailing white space; the space between pieces is added here.
        double M = 0, T = 0, R = 0;
        bool content = false;
        const Box* gap = nullptr;  // the text holding the white space since the last content
        for (uint64_t i = 0; i < n; i++) {
            Box* k = box::box_kid(b, i);
            if (k == nullptr || is_abs(k)) continue;
            if (nur_leerraum(k) && leerraum_am_schwimmer(b, i)) continue;
            if (nur_leerraum(k) && collapses(k->style)) {
                if (content && gap == nullptr && text_length(k) > 0) gap = k;
                continue;
            }
            double kmin = 0, kmax = 0;
            child_widths(k, kmin, kmax);
            if (is_float(k) && clears(k)) {
                // A clearing float starts a row of its own below what came before it.
                R = box::fmax2(R, T);
                T = 0;
            }
            double e = 0;
            if (is_float(k) || k->kind == box::KIND_ATOMIC) e = extra_of(k);
            else if (k->kind == box::KIND_INLINE) e = k->margin[box::SIDE_LEFT] + k->margin[box::SIDE_RIGHT];
            // An inline box holding no more than collapsible white space is no content: the white
            // space runs through it, and only its edges count.
            if (k->kind == box::KIND_INLINE && blank_inline(k)) {
                if (content && gap == nullptr) gap = edge_space(k, false);
                M = box::fmax2(M, kmin + e);
                T = T + kmax + e;
                continue;
            }
            if (!is_float(k)) {
                if (gap == nullptr) gap = edge_space(k, false);
                if (content && gap != nullptr) T += space_advance(gap);
                gap = edge_space(k, true);
                content = true;
            }
            M = box::fmax2(M, kmin + e);
            T = T + kmax + e;
        }
        min = M;
        max = box::fmax2(R, T);
    }
    if (is_table_box(b)) {
        double hs = table_hspacing(b);
        min += hs;
        max += hs;
        double cmin = 0, cmax = 0;
        if (table_column_widths(b, cmin, cmax)) {
            min = box::fmax2(min, cmin);
            max = box::fmax2(max, cmax);
        }
    }
    if (b->kind == box::KIND_INLINE) {
        min += h_extra(b);
        max += h_extra(b);
    } else {
        min = box::clamp_size(b->style, box::SLOT_MIN_W, box::SLOT_MAX_W, false, min, 0);
        max = box::clamp_size(b->style, box::SLOT_MIN_W, box::SLOT_MAX_W, false, max, 0);
    }
}

void cache(Box* b, double min, double max) {
    b->min_content = min;
    b->max_content = max;
    b->intrinsic_valid = 1;
}

}  // namespace

void text_widths(const Box* b, double& min, double& max) {
    min = max = 0;
    const Text* t = node::node_is_text(b->node) ? static_cast<const Text*>(b->node) : nullptr;
    uint64_t n = t ? node::chain_len(t->data) : 0;
    const Style* st = b->style;
    const FontSet* fs = b->fontset;
    double size = st ? st->font_size : 0;
    FontReq req;
    box::font_req(req, st);
    Eseq e;
    box::eseq_new(e);
    double word = 0, widest = 0, total = 0;
    uint32_t prev = 0, face = metrics::FACE_UNKNOWN;
    // Collapsible white space: a run between words counts as one space, a run at either end of
    // the text not at all (the enclosing content puts back the space between texts).
    const bool collapse = collapses(st);
    bool seen_word = false, pending = false;
    ChainCursor cur;
    if (n) node::lauf_start(cur, t->data);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (box::is_space_cp(c)) {
            box::eseq_reset(e);
            widest = box::fmax2(widest, word);
            word = 0;
            prev = 0;
            face = metrics::FACE_UNKNOWN;
            if (!collapse) total += box::font_advance_fm(fs, st, c, size);
            else pending = seen_word;
            continue;
        }
        if (pending) total += box::font_advance_fm(fs, st, 0x20, size);
        pending = false;
        seen_word = true;
        double w = box::measure_cp(e, fs, st, req, prev, c, size, face);
        word += w;
        total += w;
        prev = c;
    }
    widest = box::fmax2(widest, word);
    uint32_t ws = st ? st->white_space : 0;
    max = total;
    min = (ws == WS_PRE || ws == WS_NOWRAP) ? total : widest;
}

bool nur_leerraum(const Box* b) {
    if (b == nullptr || b->kind != box::KIND_TEXT) return false;
    uint32_t ws = b->style ? b->style->white_space : 0;
    if (ws == WS_PRE || ws == WS_PRE_WRAP) return false;
    const Text* t = node::node_is_text(b->node) ? static_cast<const Text*>(b->node) : nullptr;
    uint64_t n = t ? node::chain_len(t->data) : 0;
    if (n == 0) return true;
    ChainCursor cur;
    node::lauf_start(cur, t->data);
    for (uint64_t i = 0; i < n; i++) {
        if (!box::is_space_cp(node::lauf_zeichen(cur))) return false;
    }
    return true;
}

bool leerraum_am_schwimmer(const Box* b, uint64_t i) {
    uint64_t n = box::box_kids(b);
    // Before: the nearest child that is not absolutely positioned.
    const Box* before = nullptr;
    for (uint64_t j = i; j-- > 0;) {
        const Box* k = box::box_kid(b, j);
        if (k && !is_abs(k)) {
            before = k;
            break;
        }
    }
    const Box* after = nullptr;
    for (uint64_t j = i + 1; j < n; j++) {
        const Box* k = box::box_kid(b, j);
        if (k && !is_abs(k)) {
            after = k;
            break;
        }
    }
    return (before == nullptr || is_float(before)) && (after == nullptr || is_float(after));
}

void intrinsic_widths_in(Box* b, double& min, double& max, bool outer) {
    if (b == nullptr) {
        min = max = 0;
        return;
    }
    if (answer_alone(b, min, max, outer)) return;
    // Children that all answer alone (cached, mostly) need no walk: nested containers measure
    // their items again at every level.
    bool kids_alone = true;
    for (uint64_t i = 0, n = box::box_kids(b); kids_alone && i < n; i++) {
        Box* k = box::box_kid(b, i);
        if (k == nullptr || k->kind == box::KIND_TEXT || is_abs(k)) continue;
        resolve_edges(k, 0);
        double a = 0, c = 0;
        kids_alone = answer_alone(k, a, c, true);
    }
    if (kids_alone) {
        combine(b, min, max);
        if (outer) cache(b, min, max);
        return;
    }
    // Every descendant that cannot answer alone, parents before children; measured in reverse,
    // so each box finds its children's widths cached.
    box::BoxStack work, order;
    box::stack_init(work);
    box::stack_init(order);
    bool ok = box::stack_push(work, b) == 0;
    while (ok && box::stack_len(work) > 0) {
        Box* x = static_cast<Box*>(box::stack_pop(work));
        if (x != b && box::stack_push(order, x)) ok = false;
        for (uint64_t i = 0, n = box::box_kids(x); ok && i < n; i++) {
            Box* k = box::box_kid(x, i);
            if (k == nullptr || k->kind == box::KIND_TEXT || is_abs(k)) continue;
            resolve_edges(k, 0);
            double a = 0, c = 0;
            if (answer_alone(k, a, c, true)) continue;
            if (box::stack_push(work, k)) ok = false;
        }
    }
    while (box::stack_len(order) > 0) {
        Box* x = static_cast<Box*>(box::stack_pop(order));
        double a = 0, c = 0;
        combine(x, a, c);
        if (ok) cache(x, a, c);
    }
    box::stack_free(work);
    box::stack_free(order);
    combine(b, min, max);
    if (outer && ok) cache(b, min, max);
}

void intrinsic_widths(Box* b, double& min, double& max) { intrinsic_widths_in(b, min, max, true); }

double min_content_width(Box* b) {
    double mn = 0, mx = 0;
    intrinsic_widths_in(b, mn, mx, true);
    return mn;
}

double max_content_width(Box* b) {
    double mn = 0, mx = 0;
    intrinsic_widths_in(b, mn, mx, true);
    return mx;
}

double content_min_width(Box* b) {
    double mn = 0, mx = 0;
    intrinsic_widths_in(b, mn, mx, false);
    return mn;
}

bool keyword_size_axis(Box* b, uint32_t slot, bool vertical, double& size, double avail) {
    uint32_t u = box::length_unit(b->style, slot);
    if (u < box::UNIT_MIN_CONTENT) return false;
    if (u == box::UNIT_STRETCH) {
        size = avail > 0 ? avail : 0;
        return true;
    }
    if (vertical) return false;
    if (u == box::UNIT_MIN_CONTENT) {
        size = min_content_width(b);
        return true;
    }
    if (u == box::UNIT_MAX_CONTENT) {
        size = max_content_width(b);
        return true;
    }
    size = shrink_to_fit(b, avail);
    return true;
}

double shrink_to_fit(Box* b, double avail) {
    double mn = 0, mx = 0;
    intrinsic_widths_in(b, mn, mx, true);
    b->flags |= box::bf_measuring;
    return box::fmin2(box::fmax2(mn, avail), mx);
}

double auto_or_keyword_width(Box* b, double avail) {
    double k = 0;
    if (keyword_size_axis(b, box::SLOT_W, false, k, avail)) return k;
    return shrink_to_fit(b, avail);
}

}  // namespace flow
