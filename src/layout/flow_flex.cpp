// Flex alignment and the flex driver: cross sizes of items and lines, baselines, align-content,
// align-self with stretch and auto margins, justify-content, reversed directions and the static
// positions of absolutely positioned children.
//
// Each item's content is laid out through the content dispatch, which keeps its own explicit
// stack; a flex container inside a flex item starts a new run of `layout_flex` from there, on the
// native stack. Those runs nest at most FLEX_NEST_MAX deep: a container deeper than that lays out
// no children, so a page of thousands of nested flex containers cannot overflow the stack.
#include "layout/build.h"
#include "layout/flow.h"

namespace flow {

namespace {

// Runs of layout_flex under way on this thread, one inside another.
thread_local uint32_t flex_nesting = 0;

constexpr uint32_t T = box::SIDE_TOP, R = box::SIDE_RIGHT, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;

// Asks the style, not the used margin, so the answer stays true after alignment has written a
// share of free space into b->margin.
bool margin_auto(const Box* b, uint32_t side) { return box::length_is_auto(b->style, box::SLOT_MARGIN + side); }

// justify-content made physical and normalized for the main axis.
uint32_t main_justify(const Style* s, bool column, bool reverse) {
    uint32_t j = s->justify_content;
    if (j == AL_LEFT) j = AL_START;
    if (j == AL_RIGHT) j = column ? AL_START : AL_END;
    // In a reversed row, right becomes AL_END and then AL_FLEX_START, because the main axis starts
    // at the right edge there. In a column, left and right both mean the start.
    return align_norm(j, reverse);
}

// Start and step of distributing free space among n boxes by a distribution code.
void distribute(uint32_t code, uint64_t n, double free, double gap, double& start, double& step) {
    // With 3 boxes, 60 free and a gap of 10, space-between gives start 0 and step 40, space-around
    // 10 and 30, space-evenly 15 and 25. Codes without a branch pack the boxes at the start.
    // `free` must already exclude the gaps, since step adds them back.
    start = 0;
    step = gap;
    if (code == AL_FLEX_END) {
        start = free;
    } else if (code == AL_CENTER) {
        start = free / 2;
    } else if (code == AL_SPACE_BETWEEN) {
        // A single box stays at the start; the test also keeps n - 1 from being zero.
        if (n > 1) step = gap + free / double(n - 1);
    } else if (code == AL_SPACE_AROUND) {
        double s = free / double(n);
        start = s / 2, step = gap + s;
    } else if (code == AL_SPACE_EVENLY) {
        double s = free / double(n + 1);
        start = s, step = gap + s;
    }
}

// Used when the boxes overflow: sharing out negative space would pull them together, below the
// gap. Space-between then packs at the start, while the other two centre the boxes so that they
// overflow equally on both sides.
uint32_t negative_fallback(uint32_t code) {
    if (code == AL_SPACE_BETWEEN) return AL_FLEX_START;
    if (code == AL_SPACE_AROUND || code == AL_SPACE_EVENLY) return AL_CENTER;
    return code;
}

// The margins of items touching the container's edges, trimmed by physical edge.
void trim_margins(Box* c, gc::GcVec* items, gc::GcVec* lines, bool column, bool reverse, bool wrap_reverse) {
    uint32_t trim = c->style->margin_trim;
    uint64_t nl = gc::vec_len(lines);
    for (uint64_t li = 0; li < nl; li++) {
        FlexLine* l = flex_line(lines, li);
        // wrap-reverse puts the last line at the top of a row container or the left of a column
        // one, so "first" here means first by position, not by index. The item tests below do the
        // same for reversed directions.
        bool first_line = wrap_reverse ? li + 1 == nl : li == 0;
        bool last_line = wrap_reverse ? li == 0 : li + 1 == nl;
        for (uint64_t i = l->start; i < l->end; i++) {
            Box* b = flex_item(items, i)->box;
            bool first = reverse ? i + 1 == l->end : i == l->start;
            bool last = reverse ? i == l->start : i + 1 == l->end;
            // Row: item ends meet left and right, line ends top and bottom; column the other way.
            bool at_left = column ? first_line : first, at_right = column ? last_line : last;
            bool at_top = column ? first : first_line, at_bottom = column ? last : last_line;
            if ((trim & MARGIN_TRIM_BLOCK_START) && at_top) b->margin[T] = 0;
            if ((trim & MARGIN_TRIM_BLOCK_END) && at_bottom) b->margin[B] = 0;
            if ((trim & MARGIN_TRIM_INLINE_START) && at_left) b->margin[L] = 0;
            if ((trim & MARGIN_TRIM_INLINE_END) && at_right) b->margin[R] = 0;
        }
    }
}

uint32_t layout_flex_run(Box* c, bool height_definite, double& out_height, double width, double height);

// Check boxes and radio buttons (controls with a natural ratio) keep the size they are drawn at,
// as browsers give them a fixed width and height of their own: a stretching line leaves them be.
bool fixed_size_control(const Box* b) {
    return (b->flags & box::bf_control) != 0 && (b->flags & box::bf_replaced) != 0 && box::rare(b).ratio > 0;
}

}  // namespace

uint32_t flex_align_self(const Style* cs, const Style* is) {
    // A missing item style counts as auto, and auto defers to the container's align-items, or to
    // stretch when the container has no style either.
    uint32_t a = is ? is->align_self : AL_AUTO;
    return a == AL_AUTO ? (cs ? cs->align_items : AL_STRETCH) : a;
}

// `horizontal` describes the axis being aligned, not the container's main axis. Cross-axis callers
// therefore pass their column flag, as a column's cross axis is horizontal. On a vertical axis
// left and right both fall back to the start.
uint32_t align_phys(uint32_t code, bool horizontal) {
    if (code == AL_LEFT) return AL_START;
    if (code == AL_RIGHT) return horizontal ? AL_END : AL_START;
    return code;
}

// Start and end ignore reversal while flex-start and flex-end follow it, so a reversed axis swaps
// them: AL_START becomes AL_FLEX_END. Later steps then need to handle just the flex pair; other
// codes pass through unchanged.
uint32_t align_norm(uint32_t code, bool reversed) {
    if (code == AL_START) return reversed ? AL_FLEX_END : AL_FLEX_START;
    if (code == AL_END) return reversed ? AL_FLEX_START : AL_FLEX_END;
    return code;
}

// Offset of a lone box within `free`. Space-around and space-evenly centre a single box, and
// space-between leaves it at the start, which matches what distribute gives for n = 1. A negative
// `free` is not clamped, so a centred box overflows on both sides.
double flex_static_align(uint32_t code, bool main_axis, double free) {
    if (code == AL_FLEX_END) return free;
    if (code == AL_CENTER) return free / 2;
    if (main_axis && (code == AL_SPACE_AROUND || code == AL_SPACE_EVENLY)) return free / 2;
    return 0;
}

double flex_initial_cross(Box* c, FlexItem* item, bool column, bool cross_definite, bool multi_line, double avail,
                          double cb_width) {
    // A row item's height is known only after its content has been laid out at the resolved main
    // size; layout_flex_run fills in cross_size then.
    if (!column) return 0;
    Box* b = item->box;
    double hx = h_extra(b), w = 0;
    if (box::resolve(b->style, box::SLOT_W, w, cb_width)) {
        w = content_from_specified(b, w, hx);
        return clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, w, cb_width, hx);
    }
    uint32_t a = flex_align_self(c->style, b->style);
    double av = box::fmax2(0, avail - b->margin[L] - b->margin[R] - hx);
    // An item can be stretched this early only when its line is sure to be as wide as the
    // container, which means a single line of definite width. With avail 300, margins of 10 each
    // and hx 20, it gets 260. In a multi-line container the item starts from its keyword or
    // shrink-to-fit width, and flex_align_cross stretches it once the line widths are known.
    if (a == AL_STRETCH && cross_definite && !multi_line && !margin_auto(b, L) && !margin_auto(b, R)) {
        w = av;
    } else {
        double k = 0;
        w = keyword_size_axis(b, box::SLOT_W, false, k, av) ? k : shrink_to_fit(b, av);
    }
    return clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, w, cb_width, hx);
}

uint32_t flex_layout_item(FlexItem* item, bool column, bool cb_height_definite, bool cross_given, double cb_width,
                          double cb_height, double cross) {
    Box* b = item->box;
    if (!box::box_is_replaced(b)) {
        double dropped = 0;
        // A column item takes cross_size as its width and main_size as its height. A row item
        // takes main_size as its width, and its height is fixed only when cross_given is set,
        // which is how flex_align_cross requests a second layout at the stretched height.
        if (column) return layout_item_content(b, false, true, item->cross_size, cb_width, 0, item->main_size, dropped);
        if (cross_given) return layout_item_content(b, false, true, item->main_size, cb_width, 0, cross, dropped);
        return layout_item_content(b, cb_height_definite, false, item->main_size, cb_width, cb_height, 0, dropped);
    }
    // For replaced boxes, wk and hk record which dimensions are settled. The main one always is;
    // replaced_size works out whatever is left open.
    double w = 0, h = 0;
    bool wk = false, hk = false;
    if (column) {
        wk = box::resolve(b->style, box::SLOT_W, w, cb_width);
        if (wk) w = content_from_specified(b, w, h_extra(b));
        h = item->main_size, hk = true;
    } else {
        w = item->main_size, wk = true;
        // A stretched height overrides the style's. Otherwise a percentage height counts only if
        // the containing height is definite, and an unsettled height is left to replaced_size.
        if (cross_given) {
            h = cross, hk = true;
        } else if (box::resolve(b->style, box::SLOT_H, h, cb_height) &&
                   (!box::unit_is_pct(box::length_unit(b->style, box::SLOT_H)) || cb_height_definite)) {
            h = content_from_specified(b, h, v_extra(b)), hk = true;
        }
    }
    double uw = 0, uh = 0;
    box::replaced_size(b, wk, hk, uw, uh, w, h);
    // The sizes so far are content sizes, while b->w and b->h include borders and padding.
    b->w = uw + h_extra(b);
    b->h = uh + v_extra(b);
    resolve_relative(b, cb_height_definite, cb_width, cb_height);
    return STATUS_OK;
}

double flex_max_baseline(Box* c, gc::GcVec* items, const FlexLine* line, bool column) {
    if (column) return 0;
    double best = 0;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        if (flex_align_self(c->style, it->box->style) == AL_BASELINE) best = box::fmax2(best, it->baseline);
    }
    return best;
}

void flex_line_cross(Box* c, gc::GcVec* items, FlexLine* line, bool column, uint64_t line_count,
                     bool cross_definite, double inner_cross, bool single_line) {
    // The sole line of a single-line container takes the container's definite cross size even when
    // an item is larger. A 140 px item in a 100 px container leaves -40 of free space, which
    // alignment then has to handle.
    if (single_line && line_count == 1 && cross_definite) {
        line->cross_size = inner_cross;
        line->baseline = flex_max_baseline(c, items, line, column);
        return;
    }
    double above = 0, below = 0, largest = 0;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        double outer = flex_outer_cross(it, column);
        // Baseline items are lined up before they are measured, so the line needs the greatest
        // ascent plus the greatest depth. Ascents of 30 and 10 with outer heights of 40 and 50
        // give 30 + 40 = 70, more than either item alone. An item with an auto top margin is
        // positioned by that margin and so counts by its outer size.
        if (!column && flex_align_self(c->style, it->box->style) == AL_BASELINE && !margin_auto(it->box, T)) {
            above = box::fmax2(above, it->baseline);
            below = box::fmax2(below, outer - it->baseline);
        } else {
            largest = box::fmax2(largest, outer);
        }
    }
    line->cross_size = box::fmax2(above + below, largest);
    line->baseline = above;
}

void flex_place_lines(gc::GcVec* lines, uint32_t align, uint64_t n, bool stretch, double free, double gap) {
    if (n == 0) return;
    // Overflowing lines must not be distributed with negative spacing, so the fallback is chosen
    // before start and step are computed.
    if (free < 0) align = negative_fallback(align);
    double start = 0, step = gap, share = 0;
    if (align == AL_STRETCH) {
        // Stretch enlarges the lines instead of spacing them. Two lines of 50 and 70 with 60 free
        // and a gap of 10 become 80 and 100, at positions 0 and 90. Without positive free space
        // they keep their sizes and are packed from 0.
        if (stretch && free > 0) share = free / double(n);
    } else {
        distribute(align, n, free, gap, start, step);
    }
    double pos = start;
    for (uint64_t i = 0; i < n; i++) {
        FlexLine* l = flex_line(lines, i);
        if (l == nullptr) break;
        l->cross_size += share;
        l->cross_pos = pos;
        pos += l->cross_size + step;
    }
}

uint32_t flex_align_cross(Box* c, gc::GcVec* items, FlexLine* line, bool column, bool wrap_reverse,
                          double cb_width) {
    uint32_t ms = column ? L : T, me = column ? R : B;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        Box* b = it->box;
        // After this, a start or end code is expressed relative to the possibly reversed cross
        // axis, so the offset code below needs to know only AL_FLEX_END.
        uint32_t a = align_norm(align_phys(flex_align_self(c->style, b->style), column), wrap_reverse);
        bool auto_s = margin_auto(b, ms), auto_e = margin_auto(b, me);
        uint32_t size_slot = column ? box::SLOT_W : box::SLOT_H;
        // Stretching needs an auto cross size and no auto margins, since such margins would absorb
        // the free space themselves. The stretched size still passes through the item's limits and
        // may end up smaller than the line.
        if (a == AL_STRETCH && box::length_is_auto(b->style, size_slot) && !auto_s && !auto_e && !fixed_size_control(b)) {
            double extra = column ? h_extra(b) : v_extra(b);
            double s = box::fmax2(0, line->cross_size - b->margin[ms] - b->margin[me] - extra);
            if (!column) {
                double h = clamp_height(b, false, s, 0);
                bool differs = !(h == it->cross_size);
                bool dependent = (b->flags & (box::bf_height_dep | box::bf_flex | box::bf_grid)) ||
                                 b->kind == box::KIND_FLEX || b->kind == box::KIND_GRID;
                it->cross_size = h;
                // Content is laid out again only if the height really changed and something inside
                // depends on it, as in nested flex and grid boxes. Otherwise writing the new
                // height is enough and saves a whole subtree layout.
                if (differs && dependent) {
                    uint32_t st = flex_layout_item(it, false, false, true, cb_width, 0, h);
                    if (st) return st;
                } else {
                    b->h = h + v_extra(b);
                }
            } else {
                double w = clamp_width(b, true, s, cb_width);
                // A changed width can move line breaks and so alter the content, which is why a
                // column item is laid out again whatever it holds. An unchanged width skips the
                // work.
                if (!(w == it->cross_size)) {
                    it->cross_size = w;
                    uint32_t st = flex_layout_item(it, true, false, false, cb_width, 0, 0);
                    if (st) return st;
                }
            }
        }
        // Measured after stretching, so an item held back by its maximum size still has free space
        // left to align in.
        double free = line->cross_size - flex_outer_cross(it, column);
        if (auto_s || auto_e) {
            // Auto margins take positive free space and bypass align-self altogether. On overflow
            // they are left as they are and the item sits at the line's start. The second margin
            // takes free - free / 2, so the two add up to the whole.
            if (free > 0) {
                if (auto_s && auto_e) {
                    b->margin[ms] = free / 2;
                    b->margin[me] = free - free / 2;
                } else if (auto_s) {
                    b->margin[ms] = free;
                } else {
                    b->margin[me] = free;
                }
            }
            it->cross_pos = box::snap(line->cross_pos);
            continue;
        }
        double off = 0;
        if (a == AL_FLEX_END) off = free;
        else if (a == AL_CENTER) off = free / 2;
        else if (a == AL_BASELINE && !column) off = box::fmax2(0, line->baseline - it->baseline);
        // Offsets are computed from the cross start, which wrap-reverse moves to the far side, so
        // they are mirrored within the line. With 40 free, AL_START has become AL_FLEX_END, giving
        // 40 and then 0: the item stays at the physical start.
        if (wrap_reverse) off = free - off;
        it->cross_pos = box::snap(line->cross_pos + off);
    }
    return STATUS_OK;
}

void flex_align_main(Box* c, gc::GcVec* items, FlexLine* line, bool column, bool reverse, double main_size,
                     double gap) {
    uint64_t n = line->end - line->start;
    if (n == 0) return;
    // line->main_size must already hold the outer sizes plus gaps, so `free` is what remains
    // beyond the gaps.
    double free = main_size - line->main_size;
    uint32_t ms = column ? T : L, me = column ? B : R;
    uint64_t autos = 0;
    for (uint64_t i = line->start; i < line->end; i++) {
        Box* b = flex_item(items, i)->box;
        autos += (margin_auto(b, ms) ? 1 : 0) + (margin_auto(b, me) ? 1 : 0);
    }
    // Auto margins use up positive free space before justify-content sees it. With 90 free and
    // three auto margins each gets 30, so an item with two of them gains 60. Setting free to 0
    // then leaves justify-content nothing to distribute.
    if (autos > 0 && free > 0) {
        double share = box::snap(free / double(autos));
        for (uint64_t i = line->start; i < line->end; i++) {
            Box* b = flex_item(items, i)->box;
            if (margin_auto(b, ms)) b->margin[ms] = share;
            if (margin_auto(b, me)) b->margin[me] = share;
        }
        line->main_size = main_size;
        free = 0;
    }
    uint32_t j = main_justify(c->style, column, reverse);
    if (free < 0) j = negative_fallback(j);
    double start = 0, step = gap;
    distribute(j, n, free, gap, start, step);
    double pos = start;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        // Read after the auto margins were written, so the outer size includes their shares and
        // the following items move along.
        double outer = flex_outer(it, column, it->main_size);
        // In a reversed direction pos counts from the far edge: in a 300 px container, an outer
        // size of 100 at pos 0 lands at 200.
        it->main_pos = box::snap(reverse ? main_size - pos - outer : pos);
        pos += outer + step;
    }
}

namespace {

// The container's own baseline, on which an inline-flex sits in its line and a nested flex
// container aligns as an item: that of its first line's baseline-aligned items, else that of its
// first item; none without items.
void flex_container_baseline(Box* c, gc::GcVec* items, gc::GcVec* lines, bool column) {
    // Both baselines are reset first, so a container without items reports 0 and not the value of
    // an earlier layout. The search for a baseline-aligned item is skipped for columns, which use
    // their first item.
    c->baseline = c->first_baseline = 0;
    if (gc::vec_len(lines) == 0) return;
    FlexLine* first = flex_line(lines, 0);
    if (first->end <= first->start) return;
    FlexItem* pick = flex_item(items, first->start);
    for (uint64_t i = first->start; !column && i < first->end; i++) {
        FlexItem* it = flex_item(items, i);
        if (flex_align_self(c->style, it->box->style) == AL_BASELINE && !margin_auto(it->box, T)) {
            pick = it;
            break;
        }
    }
    Box* b = pick->box;
    // b->y is the top of the item's border box, while atomic_baseline counts from the top of its
    // margin box, so the margin is taken off. Border 1, padding 4, y 10, top margin 2 and an item
    // baseline of 14 give 27, measured from the container's border-box top. The items' y must be
    // final by now.
    c->baseline = c->border[T] + c->padding[T] + b->y - b->margin[T] + atomic_baseline(b);
    c->first_baseline = c->baseline;
}

}  // namespace

// Places each absolutely positioned child as if it were the container's sole item. Its margins are
// resolved here, because item collection and sizing do not do it in this run.
void flex_abspos_static(Box* c, bool column, bool reverse, bool wrap_reverse, double cb_width, double main_size,
                        double cross_size) {
    for (uint64_t i = 0, n = box::box_kids(c); i < n; i++) {
        Box* k = box::box_kid(c, i);
        if (k == nullptr || !(k->flags & box::bf_abs)) continue;
        resolve_edges(k, cb_width);
        const Style* s = k->style;
        bool border_box = s->box_sizing == 1;
        double w = 0, h = 0;
        double ow = k->margin[L] + k->margin[R], oh = k->margin[T] + k->margin[B];
        // A size that does not resolve adds nothing, leaving just the margins. With border-box
        // sizing the specified width already contains borders and padding. A border-box width of
        // 80 with margins of 10 each takes up 100, so centring it in 300 gives an offset of 100.
        if (box::resolve(s, box::SLOT_W, w, cb_width)) ow += w + (border_box ? 0 : h_extra(k));
        if (box::resolve(s, box::SLOT_H, h, column ? main_size : cross_size)) oh += h + (border_box ? 0 : v_extra(k));
        double free_main = main_size - (column ? oh : ow);
        double free_cross = cross_size - (column ? ow : oh);
        uint32_t j = main_justify(c->style, column, reverse);
        double mo = flex_static_align(j, true, free_main);
        // Mirrored like the items' positions, so that a reversed main axis starts at the far edge;
        // the cross offset gets the same treatment under wrap-reverse.
        if (reverse) mo = free_main - mo;
        uint32_t a = flex_align_self(c->style, s);
        if (a == AL_LEFT) a = AL_START;
        if (a == AL_RIGHT) a = column ? AL_END : AL_START;
        a = align_norm(a, wrap_reverse);
        double co = flex_static_align(a, false, free_cross);
        if (wrap_reverse) co = free_cross - co;
        box::set_static(k, box::snap(column ? co : mo), box::snap(column ? mo : co));
    }
}

uint32_t layout_flex(Box* c, bool height_definite, double& out_height, double width, double height) {
    out_height = 0;
    // Too deep a container reports success with a height of 0, so the rest of the page is still
    // laid out.
    if (flex_nesting >= FLEX_NEST_MAX) return STATUS_OK;
    flex_nesting++;
    uint32_t st = layout_flex_run(c, height_definite, out_height, width, height);
    // Failures inside the run come back as a status, so the depth is restored on those paths too.
    flex_nesting--;
    return st;
}

namespace {

uint32_t layout_flex_run(Box* c, bool height_definite, double& out_height, double width, double height) {
    const Style* s = c->style;
    bool column = s->flex_direction == FLEX_COLUMN || s->flex_direction == FLEX_COLUMN_REVERSE;
    bool reverse = s->flex_direction == FLEX_ROW_REVERSE || s->flex_direction == FLEX_COLUMN_REVERSE;
    bool wrap_reverse = s->flex_wrap == FLEX_WRAP_REVERSE;
    bool wraps = s->flex_wrap != 0;
    double inner_main = column ? height : width, inner_cross = column ? width : height;
    // A width is always given, whereas a height may not be. A column of indefinite height has no
    // length to break lines against and stays on one line even if wrapping is on.
    bool main_definite = column ? height_definite : true;
    bool cross_definite = column ? true : height_definite;
    bool multi_line = wraps && main_definite;
    double main_gap = column ? grid_gap_of(c, box::SLOT_ROW_GAP, height_definite, height)
                             : grid_gap_of(c, box::SLOT_COL_GAP, true, width);
    double cross_gap = column ? grid_gap_of(c, box::SLOT_COL_GAP, true, width)
                              : grid_gap_of(c, box::SLOT_ROW_GAP, height_definite, height);
    out_height = 0;

    Result<gc::GcVec*> ci = flex_collect(c);
    if (ci.status) return ci.status;
    gc::GcVec* items = ci.value;
    uint64_t n = gc::vec_len(items);
    if (n == 0) {
        flex_abspos_static(c, column, reverse, wrap_reverse, width, main_definite ? inner_main : 0,
                           column ? width : (cross_definite ? inner_cross : 0));
        return STATUS_OK;
    }
    for (uint64_t i = 0; i < n; i++) {
        FlexItem* it = flex_item(items, i);
        fl_atem();
        // Edges come first, because the initial cross size subtracts the item's margins, borders
        // and padding.
        resolve_edges(it->box, width);
        it->cross_size = flex_initial_cross(c, it, column, cross_definite, multi_line, inner_cross, width);
        if (!column) intrinsic_widths_in(it->box, it->min_content, it->max_content, false);
    }
    double line_avail = 0;
    for (uint64_t i = 0; i < n; i++) {
        FlexItem* it = flex_item(items, i);
        uint32_t st = flex_base_size(it, column, main_definite, it->base_size, inner_main, width);
        if (st) return st;
        it->max_main = flex_limit(it, column, main_definite, ax_max_slot(column), inner_main, flex_no_limit());
        st = flex_min_main(it, column, main_definite, it->min_main, inner_main, width);
        if (st) return st;
        // Needs both limits, so it follows the maximum and minimum; the base size itself stays
        // unclamped.
        it->hypo_size = flex_clamp(it, it->base_size);
        line_avail += flex_outer(it, column, it->hypo_size);
    }
    // Without a definite main size the line is as long as its items want: three items of outer
    // size 50 with gaps of 10 give 170.
    if (main_definite) line_avail = inner_main;
    else if (n > 1) line_avail += main_gap * double(n - 1);

    Result<gc::GcVec*> cl = flex_make_lines(items, column, multi_line, line_avail, main_gap);
    if (cl.status) return cl.status;
    gc::GcVec* lines = cl.value;
    uint64_t nl = gc::vec_len(lines);
    // Trimming needs to know which items touch an edge, so it waits for the lines, and it precedes
    // the flexing so that the freed margins can go to the items.
    if (s->margin_trim != 0) trim_margins(c, items, lines, column, reverse, wrap_reverse);
    for (uint64_t li = 0; li < nl; li++) flex_resolve_line(items, flex_line(lines, li), column, line_avail, main_gap);

    for (uint64_t i = 0; i < n; i++) {
        FlexItem* it = flex_item(items, i);
        fl_atem();
        // This layout leaves a row item's height natural. The line's cross size is derived from
        // it, and only after that can stretching ask for another layout.
        uint32_t st = flex_layout_item(it, column, height_definite, false, width, height, 0);
        if (st) return st;
        if (!column) {
            it->cross_size = it->box->h - v_extra(it->box);
            it->baseline = atomic_baseline(it->box);
        }
    }
    double longest = 0;
    for (uint64_t li = 0; li < nl; li++) {
        FlexLine* l = flex_line(lines, li);
        l->main_size = flex_line_main(items, l, column, main_gap);
        longest = box::fmax2(longest, l->main_size);
    }
    double used_main = main_definite ? inner_main : longest;
    double sum = 0;
    for (uint64_t li = 0; li < nl; li++) {
        FlexLine* l = flex_line(lines, li);
        flex_line_cross(c, items, l, column, nl, cross_definite, inner_cross, !multi_line);
        sum += l->cross_size;
    }
    double gaps_total = nl > 1 ? cross_gap * double(nl - 1) : 0;
    // With an indefinite cross size the container fits its lines, so align-content has no space to
    // hand out.
    double free_cross = cross_definite ? inner_cross - sum - gaps_total : 0;
    flex_place_lines(lines, align_norm(align_phys(s->align_content, column), wrap_reverse), nl, true, free_cross,
                     cross_gap);
    double total_cross = cross_definite ? inner_cross : sum + gaps_total;
    if (wrap_reverse) {
        for (uint64_t li = 0; li < nl; li++) {
            FlexLine* l = flex_line(lines, li);
            // Lines were placed from the cross start; wrap-reverse flips them within the total. A
            // line of 80 at 0 in a total of 200 moves to 120.
            l->cross_pos = total_cross - l->cross_pos - l->cross_size;
        }
    }
    for (uint64_t li = 0; li < nl; li++) {
        uint32_t st = flex_align_cross(c, items, flex_line(lines, li), column, wrap_reverse, width);
        if (st) return st;
    }
    for (uint64_t li = 0; li < nl; li++)
        flex_align_main(c, items, flex_line(lines, li), column, reverse, used_main, main_gap);
    for (uint64_t i = 0; i < n; i++) {
        FlexItem* it = flex_item(items, i);
        Box* b = it->box;
        if (!column) {
            // Alignment positions refer to margin boxes, and both alignment passes may have
            // changed the margins, so box positions are written only now.
            b->x = it->main_pos + b->margin[L];
            b->y = it->cross_pos + b->margin[T];
        } else {
            b->y = it->main_pos + b->margin[T];
            b->x = it->cross_pos + b->margin[L];
        }
        resolve_relative(b, false, width, 0);
    }
    if (column) {
        out_height = used_main;
    } else {
        for (uint64_t li = 0; li < nl; li++) {
            FlexLine* l = flex_line(lines, li);
            // Taking the lowest line bottom covers reversed lines and overflow: two 60 px lines
            // starting at 0 with no gap in a definite height of 100 report 120.
            out_height = box::fmax2(out_height, l->cross_pos + l->cross_size);
        }
    }
    flex_container_baseline(c, items, lines, column);
    flex_abspos_static(c, column, reverse, wrap_reverse, width, used_main,
                       column ? width : (cross_definite ? inner_cross : out_height));
    return STATUS_OK;
}

}  // namespace

}  // namespace flow
