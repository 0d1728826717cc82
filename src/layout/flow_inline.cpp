// Line boxes: breaking a container's items into lines around the floats of its formatting
// context, line heights and baselines, vertical-align of atomic inlines, text-align, text runs,
// fragments of inline boxes, out-of-flow children in the flow, and line-clamp.
#include "css/cascade_paint.h"
#include "layout/build.h"
#include "layout/flow.h"
#include "layout/flow_inline.h"

namespace flow {
namespace {

Box* stack_box(const box::BoxStack& stack, uint64_t i) { return static_cast<Box*>(reinterpret_cast<void* const*>(stack.buf.ptr)[i]); }

bool preserves_spaces(const Style* s) { return s && (s->white_space == WS_PRE || s->white_space == WS_PRE_WRAP); }
bool is_placeholder(const Item* it) { return it->kind == ik_atomic && it->count == 1; }
bool is_atomic_item(const Item* it) { return it->kind == ik_atomic && it->count == 0; }

double style_size(const Style* s) { return s ? s->font_size : 0; }

// The container's own ascent and descent, against which atomic inlines are aligned.
void container_font(const Box* b, double& asc, double& desc) {
    asc = box::font_ascent_fm(b->fontset, b->style, style_size(b->style));
    desc = box::font_descent_fm(b->fontset, b->style, style_size(b->style));
}

// Starts a vector on first use.
uint32_t ensure_vec(Box* owner, gc::GcVec** slot) {
    if (*slot) return 0;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v.status;
    gc::set(owner, slot, v.value);
    return 0;
}

// The runs of an earlier layout go before this one adds its own.
void drop_runs(Box* b) {
    if (b->runs) gc::vec_truncate(b->runs, 0);
}

}  // namespace

void item_style_metrics(const Style* style, const FontSet* fs, double& above, double& below) {
    double size = style_size(style);
    double a = box::font_ascent_fm(fs, style, size);
    double d = box::font_descent_fm(fs, style, size);
    double half = (box::used_line_height_fm(style, fs) - (a + d)) / 2;
    above = a + half;
    below = d + half;
}

double atomic_outer_height(const Box* b) { return b->margin[box::SIDE_TOP] + b->h + b->margin[box::SIDE_BOTTOM]; }

double atomic_baseline(const Box* b) {
    double outer = atomic_outer_height(b);
    if (b->flags & box::bf_control) {
        double a = box::font_ascent_fm(b->fontset, b->style, style_size(b->style));
        return a > 0 && a < outer ? b->margin[box::SIDE_TOP] + a : outer;
    }
    if (b->style && b->style->overflow == 0 && b->baseline > 0) return b->margin[box::SIDE_TOP] + b->baseline;
    return outer;
}

bool line_has_content(const ItemList& items, uint64_t first, uint64_t end) {
    for (uint64_t i = first; i < end; i++) {
        const Item* it = item_at(items, i);
        if (it == nullptr) continue;
        switch (it->kind) {
            case ik_word:
            case ik_break:
                return true;
            case ik_atomic:
                if (it->count == 0) return true;
                break;
            case ik_space:
                if (preserves_spaces(it->style)) return true;
                break;
            case ik_open:
            case ik_close:
                if (it->width != 0) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

namespace {

// The strut of the style met last: the items of a line mostly share one style, and asking the
// font set again for each would cost a face pick per item.
struct StrutMemo {
    const Style* style;
    double above, below;
};

void strut(StrutMemo& m, const Style* style, const FontSet* fs, double& above, double& below) {
    if (style != m.style) {
        item_style_metrics(style, fs, m.above, m.below);
        m.style = style;
    }
    above = m.above;
    below = m.below;
}

}  // namespace

void line_extent(Box* b, const ItemList& items, uint64_t first, uint64_t end, const box::BoxStack& stack,
                 double& above, double& below) {
    const FontSet* fs = b->fontset;
    double A = 0, D = 0, sa = 0, sd = 0;
    item_style_metrics(b->style, fs, A, D);
    StrutMemo memo{b->style, A, D};
    for (uint64_t i = 0, n = box::stack_len(stack); i < n; i++) {
        Box* ob = stack_box(stack, i);
        if (ob == nullptr) continue;
        strut(memo, ob->style, fs, sa, sd);
        A = box::fmax2(A, sa);
        D = box::fmax2(D, sd);
    }
    double asc = 0, desc = 0;
    container_font(b, asc, desc);
    for (uint64_t i = first; i < end; i++) {
        const Item* it = item_at(items, i);
        if (it == nullptr || it->kind == ik_close) continue;
        if (is_atomic_item(it) && it->box) {
            double outer = atomic_outer_height(it->box);
            uint32_t va = it->box->style ? it->box->style->vertical_align : VA_BASELINE;
            if (va == VA_MIDDLE) {
                double m = asc / 2 + outer / 2;
                A = box::fmax2(A, m);
                D = box::fmax2(D, outer - m);
            } else if (va == VA_TEXT_TOP) {
                A = box::fmax2(A, asc);
                D = box::fmax2(D, outer - asc);
            } else if (va == VA_TEXT_BOTTOM) {
                A = box::fmax2(A, outer - desc);
                D = box::fmax2(D, desc);
            } else if (va != VA_TOP && va != VA_BOTTOM) {
                double bl = atomic_baseline(it->box);
                A = box::fmax2(A, bl);
                D = box::fmax2(D, outer - bl);
            }
            continue;
        }
        strut(memo, it->style, fs, sa, sd);
        A = box::fmax2(A, sa);
        D = box::fmax2(D, sd);
    }
    for (uint64_t i = first; i < end; i++) {
        const Item* it = item_at(items, i);
        if (it == nullptr || !is_atomic_item(it) || it->box == nullptr || it->box->style == nullptr) continue;
        double outer = atomic_outer_height(it->box);
        uint32_t va = it->box->style->vertical_align;
        if (va == VA_TOP && A + D < outer) D = outer - A;
        if (va == VA_BOTTOM && A + D < outer) A = outer - D;
    }
    above = A;
    below = D;
}

namespace {

// Whether the display of an absolutely positioned box was inline-level before it was blockified.
bool was_inline_level(const Box* b) {
    return b->style != nullptr && box::kind_inline_level(build::box_kind_for(b->style, false));
}

}  // namespace

uint32_t open_fragment(Box* b, double x, double baseline) {
    if (uint32_t s = ensure_vec(b, &b->frags)) return s;
    Result<Frag*> f = box::frag_new(b);
    if (f.status) return f.status;
    double size = style_size(b->style);
    double a = box::font_ascent_fm(b->fontset, b->style, size);
    double d = box::font_descent_fm(b->fontset, b->style, size);
    f.value->x = x;
    f.value->w = 0;
    f.value->y = baseline - a - b->padding[box::SIDE_TOP] - b->border[box::SIDE_TOP];
    f.value->h = a + d + b->padding[box::SIDE_TOP] + b->padding[box::SIDE_BOTTOM] + b->border[box::SIDE_TOP] +
                 b->border[box::SIDE_BOTTOM];
    return gc::vec_push_ref(b->frags, f.value);
}

void close_fragment(Box* b, double x) {
    uint64_t n = gc::vec_len(b->frags);
    if (n == 0) return;
    Frag* f = gc::vec_get_ref<Frag>(b->frags, n - 1);
    if (f) f->w = x - f->x;
}

uint32_t place_line(Box* b, const ItemList& items, uint64_t first, uint64_t end, box::BoxStack& stack,
                    double& line_height, double& baseline, double y, double left, double band) {
    double above = 0, below = 0;
    line_extent(b, items, first, end, stack, above, below);
    line_height = above + below;
    baseline = y + above;
    // The white space a line ends with, also before the closing edges of inline boxes, a forced
    // break or out-of-flow boxes, takes no room in text alignment; collapsible white space there
    // takes none in the line at all, so the inline boxes around it end before it.
    // Spaces kept by white-space: pre are content, and so is collapsible white space before them.
    const uint32_t ws = b->style ? b->style->white_space : WS_NORMAL;
    auto ws_of = [ws](const Item* it) { return it->style ? it->style->white_space : ws; };
    uint64_t trail = end;
    while (trail > first) {
        const Item* it = item_at(items, trail - 1);
        if (it == nullptr || !(it->kind == ik_space || it->kind == ik_close || it->kind == ik_break || is_placeholder(it)))
            break;
        if (it->kind == ik_space && ws_of(it) == WS_PRE) break;
        trail--;
    }
    auto trail_gone = [&](const Item* it) {
        const uint32_t w = ws_of(it);
        return w != WS_PRE && w != WS_PRE_WRAP;
    };
    double content = 0;
    for (uint64_t i = first; i < end; i++) {
        const Item* it = item_at(items, i);
        if (it && !is_placeholder(it) && !(i >= trail && it->kind == ik_space)) content += it->width;
    }
    uint32_t ta = b->style ? b->style->text_align : TA_LEFT;
    double x0 = left;
    if (ta == TA_RIGHT) x0 = left + (band - content);
    else if (ta == TA_CENTER) x0 = left + (band - content) / 2;
    // The relative offsets of the inline boxes open at a word: its run is moved by their sum, as
    // their fragments and atomic children are when placed.
    double rel_x = 0, rel_y = 0;
    for (uint64_t i = 0, n = box::stack_len(stack); i < n; i++) {
        Box* ob = stack_box(stack, i);
        if (uint32_t s = open_fragment(ob, x0, baseline)) return s;
        rel_x += box::rare(ob).rel_x;
        rel_y += box::rare(ob).rel_y;
    }
    double asc = 0, desc = 0;
    container_font(b, asc, desc);
    double x = x0;
    for (uint64_t i = first; i < end; i++) {
        Item* it = item_at(items, i);
        if (it == nullptr) continue;
        Box* ib = it->box;
        if (it->kind == ik_open && ib) {
            if (uint32_t s = open_fragment(ib, x + ib->margin[box::SIDE_LEFT], baseline)) return s;
            if (uint32_t s = box::stack_push(stack, ib)) return s;
            rel_x += box::rare(ib).rel_x;
            rel_y += box::rare(ib).rel_y;
            x += it->width;
        } else if (it->kind == ik_close && ib) {
            double x_end = x + it->width;
            close_fragment(ib, x_end - ib->margin[box::SIDE_RIGHT]);
            (void)box::stack_pop(stack);
            rel_x -= box::rare(ib).rel_x;
            rel_y -= box::rare(ib).rel_y;
            x = x_end;
        } else if (is_atomic_item(it) && ib) {
            double outer = atomic_outer_height(ib);
            uint32_t va = ib->style ? ib->style->vertical_align : VA_BASELINE;
            double top;
            switch (va) {
                case VA_TOP: top = y; break;
                case VA_BOTTOM: top = y + line_height - outer; break;
                case VA_MIDDLE: top = baseline - asc / 2 - outer / 2; break;
                case VA_TEXT_TOP: top = baseline - asc; break;
                case VA_TEXT_BOTTOM: top = baseline + desc - outer; break;
                default: top = baseline - atomic_baseline(ib); break;
            }
            ib->x = x + ib->margin[box::SIDE_LEFT];
            ib->y = top + ib->margin[box::SIDE_TOP];
            x += it->width;
        } else if (is_placeholder(it)) {
            // Stands in the flow only; floats are placed by the line loop. An absolutely
            // positioned box that was inline-level before it was taken out of the flow has its
            // static position where it stands in the line.
            if (it->first == 2 && ib && was_inline_level(ib)) {
                box::set_static(ib, x, y);
            }
        } else if (it->kind == ik_word && ib) {
            if (uint32_t s = ensure_vec(b, &b->runs)) return s;
            Result<TextRun*> r = box::textrun_new(ib, it->style);
            if (r.status) return r.status;
            r.value->x = x + rel_x;
            r.value->y = baseline + rel_y;
            r.value->w = it->width;
            r.value->start = it->first;
            r.value->count = it->count;
            if (uint32_t s = gc::vec_push_ref(b->runs, r.value)) return s;
            x += it->width;
        } else if (it->kind == ik_break && ib) {
            if (uint32_t s = open_fragment(ib, x, baseline)) return s;
            close_fragment(ib, x);
        } else if (!(i >= trail && it->kind == ik_space && trail_gone(it))) {
            x += it->width;
        }
    }
    for (uint64_t i = 0, n = box::stack_len(stack); i < n; i++) close_fragment(stack_box(stack, i), x);
    return 0;
}

namespace {

// One segment of the line fit: an optional leading space, then words, edges and placeholders up
// to the next break opportunity. Answers the index after it, its width and the leading space.
uint64_t segment(const ItemList& items, uint64_t i, uint64_t n, double& sp, double& seg) {
    sp = 0;
    seg = 0;
    const Item* it = item_at(items, i);
    if (it && it->kind == ik_space) {
        sp = it->width;
        i++;
    }
    bool holds = false;  // a word or an atomic inline taken
    for (; i < n; i++) {
        it = item_at(items, i);
        if (it == nullptr) continue;
        if (it->kind == ik_space && it->style &&
            (it->style->white_space == WS_NOWRAP || it->style->white_space == WS_PRE)) {
            seg += it->width;  // a space of text that must not wrap is no break opportunity
            continue;
        }
        if (it->kind == ik_space || it->kind == ik_break) break;
        if (is_atomic_item(it)) {
            if (holds) break;
            seg += it->width;
            return i + 1;
        }
        if (it->kind == ik_word) holds = true;
        if (!is_placeholder(it)) seg += it->width;
    }
    return i;
}

struct Band {
    double left, right;
};

Band band_at(FloatCtx& fc, double y, double h, double width) {
    return {box::float_left_edge(fc, y, h, 0), box::float_right_edge(fc, y, h, width)};
}

// The floats among the items [i, j) of a line being filled go on that line, at its top, while
// each fits in the room the line leaves before it (room: what is left before item i); the first
// that does not, and every float after it, wait for the line's end. `placed` tells whether one
// went on the line: its content then starts again beside it.
uint32_t floats_on_line(const ItemList& items, uint64_t i, uint64_t j, FloatCtx& fc, double width, double y,
                        double room, bool cb_height_definite, double cb_h, bool& placed) {
    for (; i < j; i++) {
        Item* it = item_at(items, i);
        if (it == nullptr) continue;
        if (!is_placeholder(it)) {
            room -= it->width;
            continue;
        }
        if (it->box == nullptr || it->first != 1) continue;
        Box* ob = it->box;
        if (ob->flags & box::bf_placed) continue;
        // Its width decides whether it fits; its content is laid out only once it is placed
        // (a float that waits for the line's end would otherwise be laid out twice).
        double w = 0;
        if (ob->flags & box::bf_replaced) {
            if (uint32_t s = float_layout(ob, width, cb_height_definite, cb_h)) return s;  // no content: cheap
            w = ob->w;
        } else {
            w = float_width(ob, width) + h_extra(ob);
        }
        double ow = ob->margin[box::SIDE_LEFT] + w + ob->margin[box::SIDE_RIGHT];
        if (ow > room + FIT_TOLERANCE) break;
        if (uint32_t s = place_float(ob, fc, width, y, cb_height_definite, cb_h)) return s;
        ob->flags |= box::bf_placed;
        room -= ow;
        placed = true;
    }
    return 0;
}

// The container's items broken into line boxes.
uint32_t lay_lines(Box* b, ItemList& items, box::BoxStack& stack, FloatCtx& fc, bool height_flag, double& content_height, double width,
                   double cb_height) {
    bool last_space = false, has_content = false;
    if (uint32_t s = build_items(b, items, last_space, has_content, height_flag, width, cb_height)) return s;
    content_height = 0;
    uint64_t n = items_len(items);
    if (n == 0) {
        b->baseline = b->first_baseline = 0;
        return 0;
    }
    Result<gc::GcVec*> lv = gc::vec_new(gc::VEC_REFS);
    if (lv.status) return lv.status;
    gc::set(b, &b->lines, lv.value);
    double lh = box::used_line_height_fm(b->style, b->fontset);
    uint32_t ws = b->style ? b->style->white_space : WS_NORMAL;
    bool wrap = ws != WS_PRE && ws != WS_NOWRAP;
    bool keep_spaces = ws == WS_PRE || ws == WS_PRE_WRAP;
    uint32_t clamp = cascade::style_line_clamp(b->style);
    if (b->rare) b->rare->clamp_runs = 0;
    double y = 0, last_baseline = 0, first_baseline = 0;
    bool placed = false;
    uint64_t start = 0, lines = 0;
    double clamp_y = 0, clamp_x = 0;
    uint64_t clamp_runs = 0;
    while (start < n) {
        fl_atem();
        if (!keep_spaces) {
            while (start < n && item_at(items, start)->kind == ik_space) start++;
        }
        while (start < n && is_placeholder(item_at(items, start))) {
            Item* it = item_at(items, start);
            Box* ob = it->box;
            if (ob && it->first == 1) {
                if (!(ob->flags & box::bf_placed)) {
                    if (uint32_t s = place_float(ob, fc, width, y, height_flag, cb_height)) return s;
                    ob->flags |= box::bf_placed;
                }
            } else if (ob) {
                // An inline-level one starts the line, after the left floats beside it.
                box::set_static(ob, was_inline_level(ob) ? box::float_left_edge(fc, y, lh, 0) : 0, y);
            }
            start++;
        }
        if (start >= n) break;
        uint64_t first = start;
        double y_line = y;
        Band bd = band_at(fc, y_line, lh, width);
        uint64_t end = first;
        for (uint32_t refits = 0;;) {
            double used = 0;
            uint64_t i = first;
            while (i < n) {
                double sp = 0, seg = 0;
                uint64_t j = segment(items, i, n, sp, seg);
                if (j == i) {
                    // A forced break ends the line and belongs to it, and so do the ends of inline
                    // boxes right after it: their right edges close this line rather than making a
                    // line of their own.
                    i++;
                    while (i < n && item_at(items, i) && item_at(items, i)->kind == ik_close) i++;
                    break;
                }
                double band = bd.right - bd.left;
                if (used > 0 && wrap && used + sp + seg > band + FIT_TOLERANCE) {
                    // Preserved spaces where a pre-wrap line breaks hang at its end, rather than
                    // starting the next line.
                    while (keep_spaces && i < n && item_at(items, i)->kind == ik_space) i++;
                    break;
                }
                if (used == 0 && wrap && seg > band + FIT_TOLERANCE && (bd.left > 0 || bd.right < width)) {
                    // Too wide for the band the floats leave: lower, where they leave more. Too
                    // wide for the whole line, it stays and overflows.
                    double ny = box::float_next_y(fc, y_line);
                    if (ny > y_line) {
                        y_line = ny;
                        bd = band_at(fc, y_line, lh, width);
                        continue;
                    }
                }
                bool beside = false;
                if (uint32_t s = floats_on_line(items, i, j, fc, width, y_line, bd.right - bd.left - used, height_flag,
                                                cb_height, beside))
                    return s;
                if (beside) {
                    bd = band_at(fc, y_line, lh, width);
                    used = 0;
                    i = first;
                    continue;
                }
                used += sp + seg;
                i = j;
            }
            end = i > first ? i : first + 1;
            if (refits >= MAX_REFITS || !line_has_content(items, first, end)) break;
            double above = 0, below = 0;
            line_extent(b, items, first, end, stack, above, below);
            double h = above + below;
            if (!(h > lh)) break;
            Band nb = band_at(fc, y_line, h, width);
            if (nb.left == bd.left && nb.right == bd.right) break;
            bd = nb;
            refits++;
        }
        if (!line_has_content(items, first, end)) {
            start = end;
            continue;
        }
        double line_height = 0, baseline = 0, band = bd.right - bd.left;
        if (uint32_t s = place_line(b, items, first, end, stack, line_height, baseline, y_line, bd.left, band))
            return s;
        Result<Frag*> lf = box::frag_new(b);
        if (lf.status) return lf.status;
        lf.value->x = bd.left;
        lf.value->y = y_line;
        lf.value->w = band;
        lf.value->h = line_height;
        if (uint32_t s = gc::vec_push_ref(b->lines, lf.value)) return s;
        if (!placed) first_baseline = baseline;
        last_baseline = baseline;
        placed = true;
        double new_y = y_line + line_height;
        lines++;
        if (clamp != 0 && lines == clamp) {
            clamp_y = new_y;
            if (b->runs) clamp_runs = gc::vec_len(b->runs);
            clamp_x = bd.left + band;
        }
        for (uint64_t i = first; i < end; i++) {
            Item* it = item_at(items, i);
            if (!is_placeholder(it) || it->box == nullptr) continue;
            Box* ob = it->box;
            if (it->first == 1) {
                if (!(ob->flags & box::bf_placed)) {
                    if (uint32_t s = place_float(ob, fc, width, new_y, height_flag, cb_height)) return s;
                    ob->flags |= box::bf_placed;
                }
            } else if (!was_inline_level(ob)) {
                // A block-level one would have started below the line.
                box::set_static(ob, 0, new_y);
            }
        }
        y = new_y;
        start = end;
    }
    b->baseline = placed ? last_baseline + b->border[box::SIDE_TOP] + b->padding[box::SIDE_TOP] : 0;
    b->first_baseline = placed ? first_baseline + b->border[box::SIDE_TOP] + b->padding[box::SIDE_TOP] : 0;
    content_height = y;
    if (clamp != 0 && lines > clamp && clamp_runs > 0) {
        content_height = clamp_y;
        BoxRare* r = box::rare_make(b);
        if (!r) return STATUS_NO_MEMORY;
        r->clamp_runs = static_cast<uint32_t>(clamp_runs);
        r->clamp_ellipsis_x = clamp_x;
    }
    return 0;
}

}  // namespace

uint32_t layout_inline(Box* b, FloatCtx& fc, bool height_flag, double& content_height, double width,
                       double cb_height) {
    drop_runs(b);
    ItemList items;
    items_init(items);
    box::BoxStack stack;
    box::stack_init(stack);
    uint32_t s = lay_lines(b, items, stack, fc, height_flag, content_height, width, cb_height);
    box::stack_free(stack);
    items_free(items);
    return s;
}

}  // namespace flow
