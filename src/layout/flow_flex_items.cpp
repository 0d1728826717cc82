// Flex items and lines: collecting and ordering the items, base sizes, limits, the automatic
// minimum size, line breaking and the freezing loop that resolves flexible lengths.
#include <cstddef>

#include "layout/build.h"
#include "layout/flow.h"

namespace flow {

namespace {

uint32_t g_flexitem_type = 0;
uint32_t g_flexline_type = 0;

// A zero slot means the type is not registered yet, so the first call creates it, starting the
// heap if needed, and later calls return the stored id. A return of 0 means failure, which
// flexitem_new and flex_make_lines report as STATUS_NO_MEMORY.
uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, refs ? uint8_t(gc::TRACE_MAP) : uint8_t(gc::TRACE_NONE), refs, nullptr});
    }
    return slot;
}

// A length slot's value made a content size: border-box sizing takes the axis's edges off.
double as_content(const Box* b, double v, double extra) { return content_from_specified(b, v, extra); }

}  // namespace

uint32_t flexitem_type() {
    // The trace map has one bit per 8-byte word, so the byte offset of box is divided by 8. A
    // further reference field in FlexItem would need its own bit here, or the collector would not
    // follow it.
    return register_type(g_flexitem_type, "FlexItem", sizeof(FlexItem),
                         gc::ref_bit(uint32_t(offsetof(FlexItem, box) / 8)));
}
// A line holds its items as index ranges, not references, so its type is registered without a
// trace map.
uint32_t flexline_type() { return register_type(g_flexline_type, "FlexLine", sizeof(FlexLine), 0); }

double ax_extra(const Box* b, bool column) { return column ? v_extra(b) : h_extra(b); }

Result<FlexItem*> flexitem_new(Box* b) {
    uint32_t t = flexitem_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<FlexItem*> r = gc::make<FlexItem>(t);
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->box, b);
    // flex_clamp cuts every size to max_main, so an item starts without a limit until a real
    // maximum is stored.
    r.value->max_main = flex_no_limit();
    r.value->order = b->style ? b->style->order : 0;
    return r;
}

// Null children and absolutely positioned ones are left out. While collecting, each item is
// compared with the one before it, so a list already in order skips the sort.
Result<gc::GcVec*> flex_collect(Box* container) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v;
    gc::GcVec* items = v.value;
    bool sorted = true;
    for (uint64_t i = 0, n = box::box_kids(container); i < n; i++) {
        Box* k = box::box_kid(container, i);
        if (k == nullptr || (k->flags & box::bf_abs)) continue;
        Result<FlexItem*> it = flexitem_new(k);
        if (it.status) return {it.status, nullptr};
        uint64_t len = gc::vec_len(items);
        if (len > 0 && flex_item(items, len - 1)->order > it.value->order) sorted = false;
        uint32_t st = gc::vec_push_ref(items, it.value);
        if (st) return {st, nullptr};
    }
    if (sorted) return v;
    // Stable insertion: each item moves back past every earlier item of a greater order.
    for (uint64_t i = 1, n = gc::vec_len(items); i < n; i++) {
        uint64_t w = gc::vec_get(items, i);
        double o = reinterpret_cast<FlexItem*>(w)->order;
        uint64_t j = i;
        // The strict comparison stops at an equal order, which keeps such items in document order.
        // Orders 1, 0, 1, 0 end up as the second, fourth, first and third child.
        while (j > 0 && flex_item(items, j - 1)->order > o) {
            gc::vec_set(items, j, gc::vec_get(items, j - 1));
            j--;
        }
        gc::vec_set(items, j, w);
    }
    return v;
}

// Takes a content size and adds the item's own edges and both main-axis margins.
double flex_outer(const FlexItem* item, bool column, double size) {
    const Box* b = item->box;
    return size + ax_extra(b, column) + ax_margin_start(b, column) + ax_margin_end(b, column);
}

// Unlike flex_outer, this reads the laid-out box, whose w and h already include the edges, so only
// margins are added. It is meaningful only once the item has been laid out.
double flex_outer_cross(const FlexItem* item, bool column) {
    const Box* b = item->box;
    if (!column) return b->h + b->margin[0] + b->margin[2];
    return b->w + b->margin[3] + b->margin[1];
}

double flex_clamp(const FlexItem* item, double size) {
    if (size > item->max_main) size = item->max_main;
    // The minimum is applied after the maximum so that it wins a conflict: size 120 with maximum
    // 100 and minimum 150 becomes 100, then 150.
    if (item->min_main > size) size = item->min_main;
    if (0 > size) size = 0;
    return size;
}

double flex_limit(const FlexItem* item, bool column, bool main_definite, uint32_t slot, double main_base,
                  double fallback) {
    const Box* b = item->box;
    uint32_t u = box::length_unit(b->style, slot);
    if (u == box::UNIT_NONE || u == box::UNIT_AUTO) return fallback;
    // A percentage of an indefinite main size has nothing to resolve against, so it counts as
    // unset.
    if (box::unit_is_pct(u) && !main_definite) return fallback;
    double t = 0;
    if (!box::resolve(b->style, slot, t, main_base)) return fallback;
    // A border-box limit smaller than the edges gives 0, not a negative content size: 20 with
    // edges of 30 becomes 0.
    if (b->style->box_sizing == 1) return box::fmax2(0, t - ax_extra(b, column));
    return t;
}

// A row item needs max_content filled in beforehand; a column item needs cross_size, because its
// height is measured at that width.
uint32_t flex_content_main(FlexItem* item, bool column, double& out, double cb_width) {
    Box* b = item->box;
    if (!box::box_is_replaced(b)) {
        if (!column) {
            out = item->max_content;
            return STATUS_OK;
        }
        double ch = 0;
        uint32_t st = measure_item_content(b, item->cross_size, cb_width, ch);
        if (st) return st;
        out = ch;
        return STATUS_OK;
    }
    double w = 0, h = 0;
    bool wk = box::resolve(b->style, box::SLOT_W, w, cb_width);
    if (wk) {
        w = as_content(b, w, h_extra(b));
    } else if (column && item->cross_size > 0) {
        // Without a width of its own, a replaced column item takes its cross size as the known
        // width, so its height is worked out for that width.
        w = item->cross_size, wk = true;
    }
    bool hk = box::resolve(b->style, box::SLOT_H, h, 0);
    if (hk) h = as_content(b, h, v_extra(b));
    double uw = 0, uh = 0;
    box::replaced_size(b, wk, hk, uw, uh, w, h);
    out = column ? uh : uw;
    return STATUS_OK;
}

uint32_t flex_base_size(FlexItem* item, bool column, bool main_definite, double& out, double main_base,
                        double cb_width) {
    Box* b = item->box;
    const Style* s = b->style;
    double v = 0;
    uint32_t u = box::length_unit(s, box::SLOT_BASIS);
    // A percentage basis against an indefinite main size falls through to the width or height, and
    // from there to the content size.
    if (u != box::UNIT_AUTO && u != box::UNIT_NONE && !(box::unit_is_pct(u) && !main_definite) &&
        box::resolve(s, box::SLOT_BASIS, v, main_base)) {
        out = as_content(b, v, ax_extra(b, column));
        return STATUS_OK;
    }
    uint32_t slot = ax_size_slot(column);
    u = box::length_unit(s, slot);
    if (u != box::UNIT_AUTO && !(box::unit_is_pct(u) && !main_definite) && box::resolve(s, slot, v, main_base)) {
        out = as_content(b, v, ax_extra(b, column));
        return STATUS_OK;
    }
    if (!column) b->flags |= box::bf_measuring;
    return flex_content_main(item, column, out, cb_width);
}

// max_main must be set before this call, since it caps the automatic minimum; a row item also
// needs min_content.
uint32_t flex_min_main(FlexItem* item, bool column, bool main_definite, double& out, double main_base,
                       double cb_width) {
    Box* b = item->box;
    uint32_t slot = ax_min_slot(column);
    if (box::length_unit(b->style, slot) != box::UNIT_AUTO) {
        out = flex_limit(item, column, main_definite, slot, main_base, 0);
        return STATUS_OK;
    }
    // A box whose overflow is not the initial value has no automatic minimum and may shrink to 0.
    if (b->style->overflow != 0) {
        out = 0;
        return STATUS_OK;
    }
    double content = item->min_content;
    if (column) {
        uint32_t st = flex_content_main(item, true, content, cb_width);
        if (st) return st;
    }
    double specified = flex_limit(item, column, main_definite, ax_size_slot(column), main_base, flex_no_limit());
    // The smallest of the three wins: content 300, specified 200 and maximum 250 give 200. An
    // unset specified size is the no-limit value and so drops out.
    out = box::fmin2(box::fmin2(content, specified), item->max_main);
    return STATUS_OK;
}

// Lines are half-open index ranges that cover the items in order without gaps. They are broken by
// hypo_size, which must be set first; an empty item list gives no lines.
Result<gc::GcVec*> flex_make_lines(gc::GcVec* items, bool column, bool multi_line, double avail, double gap) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v;
    uint64_t n = gc::vec_len(items), i = 0;
    while (i < n) {
        uint64_t start = i;
        if (!multi_line) {
            i = n;
        } else {
            // The first item is taken without a test, so one wider than the line still gets a line
            // and the loop always advances.
            double sum = flex_outer(flex_item(items, i), column, flex_item(items, i)->hypo_size);
            for (i++; i < n; i++) {
                FlexItem* it = flex_item(items, i);
                double next = sum + gap + flex_outer(it, column, it->hypo_size);
                // The small tolerance keeps rounding from breaking a line that just fits. With
                // avail 300, gap 10 and three items of 100, the sums run 100, 210, 320, so the
                // third starts a new line.
                if (!(next <= avail + 0.0001)) break;
                sum = next;
            }
        }
        uint32_t t = flexline_type();
        if (!t) return {STATUS_NO_MEMORY, nullptr};
        Result<FlexLine*> l = gc::make<FlexLine>(t);
        if (l.status) return {l.status, nullptr};
        l.value->start = start;
        l.value->end = i;
        uint32_t st = gc::vec_push_ref(v.value, l.value);
        if (st) return {st, nullptr};
    }
    return v;
}

void flex_resolve_line(gc::GcVec* items, FlexLine* line, bool column, double avail, double gap) {
    uint64_t n = line->end - line->start;
    double space = avail;
    if (n > 1) space -= gap * double(n - 1);
    double hypo_sum = 0;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        hypo_sum += flex_outer(it, column, it->hypo_size);
    }
    // The direction is chosen once from the clamped sizes and holds for every round, even if the
    // free space changes sign later.
    bool growing = hypo_sum < space;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        const Style* s = it->box->style;
        it->frozen = 0;
        it->main_size = it->base_size;
        // Items that cannot flex in the chosen direction are fixed at their clamped size at once:
        // those with a zero factor, and those whose limit already pulled them the other way.
        if ((growing && s->flex_grow == 0) || (!growing && s->flex_shrink == 0) ||
            (growing && it->hypo_size < it->base_size) || (!growing && it->base_size < it->hypo_size)) {
            it->frozen = 1;
            it->main_size = it->hypo_size;
        }
    }
    auto used = [&]() {
        double sum = 0;
        for (uint64_t i = line->start; i < line->end; i++) {
            FlexItem* it = flex_item(items, i);
            sum += flex_outer(it, column, it->frozen ? it->main_size : it->base_size);
        }
        return sum;
    };
    double initial_free = space - used();
    // Whenever the total violation is not zero, at least one open item freezes, so the rounds run
    // out with the items. If the cap is hit first, open items keep the main_size of the last
    // round.
    for (uint32_t round = 0; round < FLEX_FREEZE_ROUNDS; round++) {
        double free = space - used();
        double grow = 0, shrink = 0, scaled = 0;
        uint64_t open = 0;
        for (uint64_t i = line->start; i < line->end; i++) {
            FlexItem* it = flex_item(items, i);
            if (it->frozen) continue;
            open++;
            grow += it->box->style->flex_grow;
            shrink += it->box->style->flex_shrink;
            scaled += it->box->style->flex_shrink * it->base_size;
        }
        if (open == 0) break;
        double factors = growing ? grow : shrink;
        double dist = free;
        // Factors summing to less than 1 hand out only that share of the initial space: 100 free
        // and a lone flex_grow of 0.5 give the item 50.
        if (factors < 1) {
            double t = initial_free * factors;
            if (fabs2(free) > fabs2(t)) dist = t;
        }
        double total = 0;
        for (uint64_t i = line->start; i < line->end; i++) {
            FlexItem* it = flex_item(items, i);
            if (it->frozen) continue;
            const Style* s = it->box->style;
            double v = it->base_size;
            if (growing && grow > 0) v = it->base_size + dist * s->flex_grow / grow;
            // Shrinking is weighted by base size. Bases 300 and 100 with equal factors and 100 too
            // much lose 75 and 25, ending at 225 and 75.
            if (!growing && scaled > 0) v = it->base_size + dist * (s->flex_shrink * it->base_size) / scaled;
            it->main_size = flex_clamp(it, v);
            it->violation = it->main_size - v;
            total += it->violation;
        }
        for (uint64_t i = line->start; i < line->end; i++) {
            FlexItem* it = flex_item(items, i);
            if (it->frozen) continue;
            // Only items on the dominant side of the violations freeze; the rest share what
            // remains. Two items of base 0 and flex_grow 1 in 300, the first with minimum 200, get
            // 150 each; the first is raised to 200 and frozen, and the next round gives the second
            // 100.
            if (total == 0 || (total > 0 && it->violation > 0) || (total < 0 && it->violation < 0)) it->frozen = 1;
        }
        if (total == 0) break;
    }
}

// Reads main_size, so it belongs after flex_resolve_line. Gaps count only between items, so a line
// of one adds none.
double flex_line_main(gc::GcVec* items, const FlexLine* line, bool column, double gap) {
    double sum = 0;
    uint64_t n = line->end - line->start;
    for (uint64_t i = line->start; i < line->end; i++) {
        FlexItem* it = flex_item(items, i);
        sum += flex_outer(it, column, it->main_size);
    }
    if (n > 1) sum += gap * double(n - 1);
    return sum;
}

}  // namespace flow
