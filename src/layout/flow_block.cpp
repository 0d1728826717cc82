#include "layout/flow_block.h"

#include "layout/flow.h"

namespace flow {

namespace {


constexpr int T = box::SIDE_TOP, R = box::SIDE_RIGHT, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;

// 1 while the content of a box with bf_measuring is laid out: percentage widths of its
// block-level children then count as auto.
uint32_t measuring = 0;

inline bool is_pct(uint32_t unit) { return unit == box::UNIT_PCT || unit == box::UNIT_CALC_PCT; }
inline uint32_t unit_of(const Box* b, uint32_t slot) { return b->style->units[slot]; }

// What a frame of the block-layout stack is doing for its box.
enum Mode : uint64_t {
    M_BLOCK = 0,    // layout_block_avail: width, content, relative offset
    M_FLOAT = 1,    // place_float: width, content, place in the float context
    M_CONTENT = 2,  // layout_content_report
    M_KIDS = 3,     // layout_block_children alone
};

enum Phase : uint64_t {
    P_BEGIN = 0,
    P_KIDS = 1,         // next child to lay out
    P_AFTER_BLOCK = 2,  // an in-flow child's frame has finished
    P_AFTER_FLOAT = 3,  // a float child's frame has finished
    P_FINISH = 4,       // the content is done (or failed)
};

// One box in progress. Only 8-byte words: the collector scans frames word by word.
struct Frame {
    Box* box;
    FloatCtx* fc;      // the caller's float context (for M_FLOAT: the one the float goes into)
    FloatCtx* use_fc;  // the context the content sees: fc, or own
    FloatCtx own;      // the fresh context of a box that starts a block formatting context
    double* out_height;
    MarginPair* out_top;
    MarginPair* out_bottom;
    bool* out_empty;
    FloatCtx* content_fc;  // what a box that starts no formatting context passes on
    uint64_t mode, phase, status;
    uint64_t cbdef, settled, definite, bottom_may_collapse;
    uint64_t measuring_saved, saved_measuring;
    double avail_w, cb_w, cb_h, given_h, content_w, h, float_y;
    // What the content resolves percentage heights against: the box's own height, or for an
    // anonymous block in block flow, its containing block's.
    uint64_t kid_cbdef;
    double kid_cb_h;
    // The children report and block flow's running state.
    MarginPair top_pair, bottom_pair, pending;
    uint64_t empty, top_open, next_kid;
    double cursor, content_height;
    // The in-flow child being laid out.
    double y_try, shift, saved_off_x, saved_off_y;
    uint64_t mark_l, mark_r;
    // A child that keeps clear of floats: the band it was laid out in, the height it had there
    // (0 before its first layout), the tries so far and whether it went below its first y.
    double band_l, band_r, avoid_h;
    uint64_t avoid_tries, moved;
    uint64_t retried;  // how many of this box's ancestors in this run are being laid out again
    // 1 while pending holds the margins of an empty child with clearance: they collapse with
    // the following siblings' but never leave through the box's bottom.
    uint64_t pending_held;
    // The lowest bottom of the floats the child clears, among those placed before it.
    double clear_floor;
};

constexpr uint64_t FIRST_FRAMES = 4;   // on the native stack of each entry into block layout
constexpr uint64_t SPILL_FIRST = 64;   // frames of the first block of page memory beyond them;
constexpr uint64_t SPILL_MAX = 8192;   // each further block twice the one before, up to this

// A block of frames. Frames never move, so they may point at one another (a child's float
// context is often its parent's). The first block of a stack lives on the native stack, where
// the collector finds the float contexts in it; the blocks of deeper nesting are page memory
// registered with the collector as ranges to scan, so they cost it no allocation.
struct FrameBlock {
    FrameBlock* prev;
    uint64_t count;
    uint64_t cap;
    Frame* frames;
};

uint64_t spill_bytes(uint64_t cap) { return sizeof(FrameBlock) + cap * sizeof(Frame); }

struct Stack {
    FrameBlock* top;
    FrameBlock* spare;  // the block last emptied, kept so a depth that swings across a block
                        // boundary does not map again and again
    FrameBlock first;
    Frame first_frames[FIRST_FRAMES];
};

void stack_init(Stack& s) {
    s.first = FrameBlock{nullptr, 0, FIRST_FRAMES, s.first_frames};
    s.top = &s.first;
    s.spare = nullptr;
}

void spill_free(FrameBlock* b) {
    gc::range_remove(b);
    mem::heap_free(b, spill_bytes(b->cap));
}

void stack_free(Stack& s) {
    while (s.top != nullptr && s.top != &s.first) {
        FrameBlock* b = s.top;
        s.top = b->prev;
        spill_free(b);
    }
    if (s.spare != nullptr) spill_free(s.spare);
    s.spare = nullptr;
}

Frame* stack_top(Stack& s) {
    if (s.top->count == 0) return nullptr;
    return &s.top->frames[s.top->count - 1];
}

Frame* stack_push(Stack& s) {
    if (s.top->count == s.top->cap) {
        FrameBlock* b = s.spare;
        if (b != nullptr) {
            s.spare = nullptr;
        } else {
            // Few blocks however deep the tree: mapping and unmapping is what costs here.
            uint64_t cap = s.top == &s.first ? SPILL_FIRST : s.top->cap * 2;
            if (cap > SPILL_MAX) cap = SPILL_MAX;
            uint64_t bytes = spill_bytes(cap);
            auto* p = static_cast<uint8_t*>(mem::heap_alloc(bytes));
            if (p == nullptr) return nullptr;
            if (gc::range_add(p, p + bytes) != STATUS_OK) {
                mem::heap_free(p, bytes);
                return nullptr;
            }
            b = reinterpret_cast<FrameBlock*>(p);
            b->cap = cap;
            b->frames = reinterpret_cast<Frame*>(p + sizeof(FrameBlock));
        }
        b->prev = s.top;
        b->count = 0;
        s.top = b;
    }
    Frame* f = &s.top->frames[s.top->count++];
    mem::mem_zero(f, sizeof *f);
    return f;
}

void stack_pop(Stack& s) {
    if (s.top->count == 0) return;
    s.top->count--;
    if (s.top->count == 0 && s.top->prev != nullptr) {
        FrameBlock* b = s.top;
        s.top = b->prev;
        if (s.spare != nullptr) spill_free(s.spare);
        s.spare = b;
    }
}

MarginPair rebuilt(MarginPair p) { return box::margin_add(box::margin_add(box::margin_empty(), p.positive), p.negative); }

MarginPair own_margin(double m) { return m >= 0 ? MarginPair{m, 0} : MarginPair{0, m}; }

// Steps of layout_block_avail before the content. Answers false when the box is done already
// (replaced content), with its status in st.
bool block_begin(Frame* f, uint32_t& st) {
    Box* b = f->box;
    const Style* s = b->style;
    resolve_edges(b, f->cb_w);
    if (b->flags & box::bf_replaced) {
        st = layout_replaced(b, f->cbdef != 0, f->cb_w, f->cb_h);
        // In block flow a replaced box takes its margins as any block does: auto sides share the
        // room left beside it, and its vertical margins collapse with its neighbours' (never
        // through it: it has content).
        bool left_auto = unit_of(b, box::SLOT_MARGIN + box::SIDE_LEFT) == box::UNIT_AUTO;
        bool right_auto = unit_of(b, box::SLOT_MARGIN + box::SIDE_RIGHT) == box::UNIT_AUTO;
        double hx = h_extra(b);
        solve_margins(b, left_auto, right_auto, f->avail_w, b->w - hx, hx);
        b->margin_top_pair = own_margin(b->margin[T]);
        b->margin_bottom_pair = own_margin(b->margin[B]);
        b->margin_through_pair = b->margin_top_pair;
        b->flags &= ~box::bf_through;
        return false;
    }
    double hx = h_extra(b);
    double w = 0;
    bool definite = box::resolve(s, box::SLOT_W, w, f->cb_w);
    if (definite && measuring == 1 && is_pct(unit_of(b, box::SLOT_W))) definite = false;
    bool left_auto = unit_of(b, box::SLOT_MARGIN + box::SIDE_LEFT) == box::UNIT_AUTO;
    bool right_auto = unit_of(b, box::SLOT_MARGIN + box::SIDE_RIGHT) == box::UNIT_AUTO;
    double used = 0;
    if (definite) {
        double cw = s->box_sizing == BOX_SIZING_BORDER ? box::fmax2(w - hx, 0) : w;
        used = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, cw, f->cb_w, hx);
        solve_margins(b, left_auto, right_auto, f->avail_w, used, hx);
    } else {
        double fill = box::fmax2(f->avail_w - b->margin[L] - b->margin[R] - hx, 0);
        double k = 0;
        bool solve = true;
        if (b->kind == box::KIND_TABLE || (b->flags & box::bf_table)) {
            used = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, shrink_to_fit(b, fill), f->cb_w, hx);
        } else if (unit_of(b, box::SLOT_W) >= box::UNIT_MIN_CONTENT && keyword_size_axis(b, box::SLOT_W, false, k, fill)) {
            used = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, k, f->cb_w, hx);
        } else {
            used = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, fill, f->cb_w, hx);
            solve = used != fill;
        }
        if (solve) solve_margins(b, left_auto, right_auto, f->avail_w, used, hx);
    }
    f->content_w = used;
    f->settled = 0;
    f->given_h = 0;
    return true;
}

void kids_begin(Frame* f) {
    Box* b = f->box;
    f->phase = P_KIDS;
    f->next_kid = 0;
    f->cursor = 0;
    f->pending = box::margin_empty();
    f->pending_held = 0;
    f->top_pair = box::margin_empty();
    f->top_open = (b->border[T] + b->padding[T] == 0 && !(b->flags & box::bf_bfc)) ? 1 : 0;
}

// Steps of layout_content_report up to the dispatch. Block-level children go on to phase P_KIDS,
// to be laid out on the stack; any other content is laid out here, with its status in st (phase
// P_FINISH).
void content_begin(Frame* f, uint32_t& st) {
    Box* b = f->box;
    const Style* s = b->style;
    double hx = h_extra(b), vx = v_extra(b);
    double h = 0;
    bool definite = box::resolve(s, box::SLOT_H, h, f->cb_h);
    if (definite && is_pct(unit_of(b, box::SLOT_H)) && !f->cbdef) definite = false, h = 0;
    if (definite && s->box_sizing == BOX_SIZING_BORDER) h = content_from_specified(b, h, vx);
    if (!definite && f->cbdef) {
        double k = 0;
        if (keyword_size_axis(b, box::SLOT_H, true, k, f->cb_h - b->margin[T] - b->margin[B] - vx)) h = k, definite = true;
    }
    if (!definite && s->aspect_ratio > 0) {
        if (s->box_sizing == BOX_SIZING_BORDER) h = box::fmax2((f->content_w + hx) / s->aspect_ratio - vx, 0);
        else h = f->content_w / s->aspect_ratio;
        definite = true;
    }
    if (f->settled) h = f->given_h, definite = true;
    f->h = h;
    f->definite = definite;
    bool pass_through = b->kind == box::KIND_ANON && f->mode == M_BLOCK;
    f->kid_cbdef = pass_through ? f->cbdef : definite;
    f->kid_cb_h = pass_through ? f->cb_h : h;
    f->top_pair = box::margin_empty();
    f->bottom_pair = box::margin_empty();
    f->empty = 1;
    f->content_height = 0;
    if (b->flags & box::bf_bfc) {
        box::floatctx_new(f->own);
        st = box::floatctx_init(f->own);
        if (st != STATUS_OK) {
            f->phase = P_FINISH;
            return;
        }
        f->use_fc = &f->own;
    } else {
        f->use_fc = f->content_fc;
    }
    f->saved_measuring = measuring;
    f->measuring_saved = 1;
    measuring = (b->flags & box::bf_measuring) ? 1 : 0;
    double ch = 0;
    if (is_table_box(b)) {
        st = layout_table(b, definite, ch, f->content_w, h);
        f->empty = 0;
    } else if (is_grid_box(b)) {
        st = layout_grid(b, definite, ch, f->content_w, h);
        f->empty = 0;
    } else if (is_flex_box(b)) {
        st = layout_flex(b, definite, ch, f->content_w, h);
        f->empty = 0;
    } else if (b->flags & box::bf_block_kids) {
        f->bottom_may_collapse = !definite;
        kids_begin(f);
        return;
    } else {
        st = layout_inline(b, *f->use_fc, f->kid_cbdef != 0, ch, f->content_w, f->kid_cb_h);
        if (gc::vec_len(b->lines) > 0) f->empty = 0;
    }
    f->content_height = ch;
    f->phase = P_FINISH;
}

// After the last child: what leaves through the box's top and bottom, margin trimming.
void kids_end(Frame* f) {
    Box* b = f->box;
    if (f->top_open) {
        f->top_pair = f->pending;
        f->pending = box::margin_empty();
    }
    uint32_t trim = b->style->margin_trim;
    if (trim & MARGIN_TRIM_BLOCK_END) {
        trim_block_end(b, f->cursor);
        f->pending = box::margin_empty();
    }
    if (trim & MARGIN_TRIM_BLOCK_START) {
        for (uint64_t i = 0, n = box::box_kids(b); i < n; i++) {
            Box* k = box::box_kid(b, i);
            if (k == nullptr || is_out_of_flow(k)) continue;
            k->margin[T] = 0;
            k->margin_top_pair = box::margin_empty();
            break;
        }
        f->top_pair = box::margin_empty();
    }
    // The box's last line box is the last one among its in-flow children: an inline-block holding
    // blocks sits on the baseline of its last line of text. The lines inside a table's cells are
    // not among them.
    b->baseline = 0;
    for (uint64_t i = box::box_kids(b); i-- > 0;) {
        Box* k = box::box_kid(b, i);
        if (k == nullptr || is_out_of_flow(k) || k->baseline <= 0 || is_table_box(k)) continue;
        b->baseline = b->border[T] + b->padding[T] + k->y + k->baseline;
        break;
    }
    // The first line box, on which a table cell aligns its row.
    b->first_baseline = 0;
    for (uint64_t i = 0, n = box::box_kids(b); i < n; i++) {
        Box* k = box::box_kid(b, i);
        if (k == nullptr || is_out_of_flow(k) || k->first_baseline <= 0) continue;
        b->first_baseline = b->border[T] + b->padding[T] + k->y + k->first_baseline;
        break;
    }
    if (f->bottom_may_collapse && b->border[B] + b->padding[B] == 0 && !(b->flags & box::bf_bfc) &&
        !f->pending_held) {
        f->bottom_pair = f->pending;
        f->content_height = f->cursor;
    } else {
        f->bottom_pair = box::margin_empty();
        f->content_height = f->cursor + box::margin_value(f->pending);
    }
    // Negative margins can pull the last child's edge above the content top; an auto height
    // stops at zero.
    f->content_height = box::fmax2(f->content_height, 0);
}

// Steps of layout_content_report after the dispatch.
void content_end(Frame* f) {
    Box* b = f->box;
    double hx = h_extra(b), vx = v_extra(b);
    if ((b->flags & box::bf_bfc) && !f->definite)
        f->content_height = box::fmax2(f->content_height, box::float_lowest(f->own));
    if (f->out_height != nullptr) *f->out_height = f->content_height;
    double used = f->definite ? f->h : f->content_height;
    double clamped = clamp_axis(b, f->cbdef != 0, box::SLOT_MIN_H, box::SLOT_MAX_H, used, f->cb_h, vx);
    if (clamped != used) {
        f->empty = 0;
        // A min-height that raised the auto height keeps the children's trailing margins inside
        // the box: they no longer meet its bottom edge. A max-height that lowered it does not:
        // CSS 2.1 lets those margins collapse with the box's own.
        if (clamped > used) f->bottom_pair = box::margin_empty();
    }
    b->w = f->content_w + hx;
    b->h = clamped + vx;
    MarginPair t = box::margin_add(box::margin_empty(), b->margin[T]);
    MarginPair bt = box::margin_add(box::margin_empty(), b->margin[B]);
    if (b->flags & (box::bf_bfc | box::bf_abs | box::bf_float)) {
        b->margin_top_pair = own_margin(b->margin[T]);
        b->margin_bottom_pair = own_margin(b->margin[B]);
        b->flags &= ~box::bf_through;
    } else if (f->empty && clamped == 0 && vx == 0 && min_height_zero(b)) {
        MarginPair all = box::margin_join(box::margin_join(t, bt), box::margin_join(f->top_pair, f->bottom_pair));
        b->margin_top_pair = all;
        b->margin_bottom_pair = all;
        b->flags |= box::bf_through;
    } else {
        b->margin_top_pair = box::margin_join(t, f->top_pair);
        b->margin_bottom_pair = box::margin_join(bt, f->bottom_pair);
    }
    b->margin_through_pair = box::margin_join(t, f->top_pair);
}

// A block formatting context root or a replaced box: its border box never overlaps the floats
// of the context it stands in.
inline bool avoids_floats(const Box* k) { return (k->flags & (box::bf_bfc | box::bf_replaced)) != 0; }

// The height of the band a float-avoiding child of border-box height h needs: an empty child
// still takes the line at its top.
inline double band_height(double h) { return h > 0 ? h : 1; }

// Above every float: where the clearance query starts, so that it answers the floats' bottom.
constexpr double ABOVE_ALL = -1e300;

// Relayouts of one float-avoiding child in search of a band it fits; then it stays where it is.
constexpr uint64_t AVOID_TRIES = 64;
// Each layout again of a float-avoiding child lays its whole subtree out again, the nested
// ones inside it too: without a bound, formatting-context roots nested beside floats would cost
// twice as much with every level. Inside this many ancestors laid out again, a child stays
// where its first layout put it.
constexpr uint64_t RETRY_NESTING = 2;

// Sets up the frame c of the in-flow child k at border-box top y_try (caller coordinates): its
// band beside the floats when it avoids them, the float marks, and the float context translated
// to the child's content box.
void start_kid(Frame* f, Frame* c, Box* k, double y_try) {
    FloatCtx& fc = *f->use_fc;
    double cw = f->content_w;
    double shift = 0, avail = cw;
    f->band_l = 0;
    f->band_r = cw;
    if (avoids_floats(k)) {
        // Narrowed to the band the floats leave over the height the child had at its last
        // layout; whether it fits there is checked once it is laid out.
        double left = box::float_left_edge(fc, y_try, band_height(f->avoid_h), 0);
        double right = box::float_right_edge(fc, y_try, band_height(f->avoid_h), cw);
        f->band_l = left;
        f->band_r = right;
        if (left > 0 || right < cw) {
            double ml = k->margin[L];
            double start = box::fmax2(ml, left);
            shift = start - ml;
            // An auto width fills the band; auto margins of a fixed width centre it there.
            avail = box::fmax2(right - start + ml, 0);
        }
    }
    f->y_try = y_try;
    f->shift = shift;
    f->mark_l = box::float_mark(fc, box::FLOAT_SIDE_LEFT);
    f->mark_r = box::float_mark(fc, box::FLOAT_SIDE_RIGHT);
    f->saved_off_x = fc.off_x;
    f->saved_off_y = fc.off_y;
    fc.off_x += shift + k->margin[L] + k->border[L] + k->padding[L];
    fc.off_y += y_try + k->border[T] + k->padding[T];
    c->box = k;
    c->retried = f->retried;
    c->phase = P_BEGIN;
    c->mode = M_BLOCK;
    c->fc = f->use_fc;
    c->content_fc = f->use_fc;
    c->cbdef = f->kid_cbdef;
    c->avail_w = avail;
    c->cb_w = cw;
    c->cb_h = f->kid_cb_h;
}

// After the layout of a float-avoiding child: when its border box, as laid out, overlaps a float
// or leaves its band, it is laid out again, in the band its new height meets at the same y or
// else lower, at the next float bottom. Answers true when the child's frame was pushed again.
bool kid_retry(Stack& s, Frame* f) {
    Box* k = box::box_kid(f->box, f->next_kid);
    if (k == nullptr || !avoids_floats(k) || f->avoid_tries >= AVOID_TRIES || f->retried >= RETRY_NESTING)
        return false;
    FloatCtx& fc = *f->use_fc;
    fc.off_x = f->saved_off_x;
    fc.off_y = f->saved_off_y;
    double cw = f->content_w;
    double y = f->y_try;
    double bh = band_height(k->h);
    double left = box::float_left_edge(fc, y, bh, 0);
    double right = box::float_right_edge(fc, y, bh, cw);
    if (left <= 0 && right >= cw) return false;
    double x = f->shift + k->margin[L];
    constexpr double EPS = 1e-6;
    if (x >= left - EPS && x + k->w <= right + EPS) return false;
    if (!(left > f->band_l || right < f->band_r)) {
        // Its own band is too narrow: below the next float bottom, or nowhere.
        double next = box::float_next_y(fc, y);
        if (!(next > y)) return false;
        y = next;
        f->moved = 1;
    }
    f->avoid_h = k->h;
    f->avoid_tries++;
    Frame* c = stack_push(s);
    if (c == nullptr) {
        f->status = STATUS_NO_MEMORY;
        f->phase = P_FINISH;
        return true;
    }
    start_kid(f, c, k, y);
    c->retried = f->retried + 1;
    return true;
}

// Block flow, one child after another, until a child needs a frame of its own (answered true
// with the child's frame pushed) or the children are over (false, phase changed).
bool kids_step(Stack& s, Frame* f) {
    Box* b = f->box;
    FloatCtx& fc = *f->use_fc;
    double cw = f->content_w;
    for (uint64_t n = box::box_kids(b); f->next_kid < n; f->next_kid++) {
        Box* k = box::box_kid(b, f->next_kid);
        fl_atem();
        if (k == nullptr) continue;
        if (k->flags & box::bf_abs) {
            box::set_static(k, 0, f->top_open ? f->cursor : f->cursor + box::margin_value(f->pending));
            continue;
        }
        Frame* c = stack_push(s);
        if (c == nullptr) {
            f->status = STATUS_NO_MEMORY;
            f->phase = P_FINISH;
            return false;
        }
        c->box = k;
        c->phase = P_BEGIN;
        if (k->flags & box::bf_float) {
            c->mode = M_FLOAT;
            c->fc = f->use_fc;
            c->cb_w = cw;
            c->cbdef = f->kid_cbdef;
            c->cb_h = f->kid_cb_h;
            c->float_y = f->top_open ? f->cursor : f->cursor + box::margin_value(f->pending);
            f->phase = P_AFTER_FLOAT;
            return true;
        }
        resolve_edges(k, cw);
        MarginPair probe = box::margin_add(f->pending, k->margin[T]);
        double y_try = f->top_open ? f->cursor : f->cursor + box::margin_value(probe);
        if (uint32_t clear = k->style ? k->style->clear : 0) {
            // Clearance is settled after the child's layout, but its content and its band beside
            // the floats must be those of where it will stand: below the floats it clears. Those
            // are the floats before it: the child's own floats, placed while it is laid out, are
            // not cleared.
            f->clear_floor = box::float_clear_y(fc, clear, ABOVE_ALL);
            y_try = box::fmax2(y_try, f->clear_floor);
        }
        f->avoid_h = 0;
        f->avoid_tries = 0;
        f->moved = 0;
        start_kid(f, c, k, y_try);
        f->phase = P_AFTER_BLOCK;
        return true;
    }
    kids_end(f);
    f->phase = P_FINISH;
    return false;
}

// Block flow after an in-flow child's layout: margin collapsing, clearance, its position.
void kid_done(Frame* f) {
    FloatCtx& fc = *f->use_fc;
    fc.off_x = f->saved_off_x;
    fc.off_y = f->saved_off_y;
    Box* k = box::box_kid(f->box, f->next_kid);
    MarginPair joined = box::margin_join(f->pending, rebuilt(k->margin_top_pair));
    double dx = k->margin[L] + f->shift;
    uint32_t clear = k->style->clear;
    if (clear != 0) {
        double y_hyp = f->top_open ? f->cursor : f->cursor + box::margin_value(joined);
        double cy = box::fmax2(y_hyp, f->clear_floor);
        if (cy > y_hyp) {
            // Clearance: the margins above the child no longer collapse with it.
            if (f->top_open) {
                f->top_pair = f->pending;
                f->top_open = 0;
            }
            k->y = f->moved ? box::fmax2(cy, f->y_try) : cy;
            k->x = dx;
            box::float_shift_from(fc, f->mark_l, f->mark_r, k->y - f->y_try);
            f->cursor = k->y + k->h;
            f->pending = k->margin_bottom_pair;
            f->pending_held = (k->flags & box::bf_through) ? 1 : 0;
            f->empty = 0;
            return;
        }
    }
    if (k->flags & box::bf_through) {
        MarginPair p = k->margin_through_pair;
        MarginPair t = box::margin_add(box::margin_add(f->pending, p.positive), p.negative);
        k->y = f->top_open ? 0 : f->cursor + box::margin_value(t);
        k->x = dx;
        box::float_shift_from(fc, f->mark_l, f->mark_r, k->y - f->y_try);
        f->pending = box::margin_join(joined, k->margin_bottom_pair);
        return;
    }
    f->pending = joined;
    f->pending_held = 0;
    if (f->top_open) {
        f->top_pair = f->pending;
        f->pending = box::margin_empty();
        f->top_open = 0;
    }
    k->y = f->cursor + box::margin_value(f->pending);
    // A child that went down past floats stands at the float bottom it found, unless its
    // margins take it lower.
    if (f->moved) k->y = box::fmax2(k->y, f->y_try);
    k->x = dx;
    box::float_shift_from(fc, f->mark_l, f->mark_r, k->y - f->y_try);
    f->cursor = k->y + k->h;
    f->pending = k->margin_bottom_pair;
    f->empty = 0;
}

// Runs the stack until it is empty; answers the status of the bottom frame.
uint32_t run(Stack& s) {
    uint32_t handed = STATUS_OK;  // status of the frame popped last, for its parent
    for (;;) {
        Frame* f = stack_top(s);
        if (f == nullptr) return handed;
        switch (f->phase) {
            case P_BEGIN: {
                uint32_t st = STATUS_OK;
                // The subtree no longer holds the layout its memo says it does.
                if (f->box->memo != nullptr) f->box->memo->now.mode = 0;
                if (f->mode == M_BLOCK) {
                    if (!block_begin(f, st)) {
                        stack_pop(s);
                        handed = st;
                        continue;
                    }
                } else if (f->mode == M_FLOAT) {
                    if (f->box->flags & box::bf_replaced) {
                        // Replaced content has no flow to lay out: its size is its own (natural
                        // or specified), then it takes its place among the floats.
                        resolve_edges(f->box, f->cb_w);
                        st = layout_replaced(f->box, false, f->cb_w, 0);
                        if (st == STATUS_OK) st = float_settle(f->box, *f->fc, f->cb_w, f->float_y);
                        stack_pop(s);
                        handed = st;
                        continue;
                    }
                    f->content_w = float_width(f->box, f->cb_w);
                    box::floatctx_new(f->own);
                    st = box::floatctx_init(f->own);
                    if (st != STATUS_OK) {
                        stack_pop(s);
                        handed = st;
                        continue;
                    }
                    f->content_fc = &f->own;
                } else if (f->mode == M_KIDS) {
                    kids_begin(f);
                    continue;
                }
                content_begin(f, st);
                f->status = st;
                continue;
            }
            case P_KIDS:
                (void)kids_step(s, f);
                continue;
            case P_AFTER_BLOCK:
                if (handed != STATUS_OK) {
                    f->use_fc->off_x = f->saved_off_x;
                    f->use_fc->off_y = f->saved_off_y;
                    f->status = handed;
                    f->phase = P_FINISH;
                    continue;
                }
                if (kid_retry(s, f)) continue;
                kid_done(f);
                f->next_kid++;
                f->phase = P_KIDS;
                continue;
            case P_AFTER_FLOAT:
                if (handed != STATUS_OK) {
                    f->status = handed;
                    f->phase = P_FINISH;
                    continue;
                }
                f->next_kid++;
                f->phase = P_KIDS;
                continue;
            default:
                break;
        }
        // P_FINISH
        if (f->measuring_saved) measuring = uint32_t(f->saved_measuring);
        uint32_t st = uint32_t(f->status);
        if (st == STATUS_OK) {
            if (f->mode == M_KIDS) {
                *f->out_top = f->top_pair;
                *f->out_bottom = f->bottom_pair;
                if (!f->empty) *f->out_empty = false;
                *f->out_height = f->content_height;
            } else {
                content_end(f);
                if (f->mode == M_BLOCK) resolve_relative(f->box, f->cbdef != 0, f->cb_w, f->cb_h);
                else if (f->mode == M_FLOAT) st = float_settle(f->box, *f->fc, f->cb_w, f->float_y);
            }
        }
        stack_pop(s);
        handed = st;
    }
}

}  // namespace

uint32_t layout_block_avail(Box* b, bool cb_height_definite, FloatCtx& float_ctx, double avail_w, double cb_w,
                            double cb_h) {
    Stack s;
    stack_init(s);
    Frame* f = stack_push(s);
    f->box = b;
    f->mode = M_BLOCK;
    f->fc = &float_ctx;
    f->content_fc = &float_ctx;
    f->cbdef = cb_height_definite;
    f->avail_w = avail_w;
    f->cb_w = cb_w;
    f->cb_h = cb_h;
    uint32_t st = run(s);
    stack_free(s);
    return st;
}

uint32_t layout_content_report(Box* b, bool cb_height_definite, bool settled, FloatCtx& float_ctx, double content_w,
                               double cb_w, double cb_h, double given_h, double& content_height) {
    Stack s;
    stack_init(s);
    Frame* f = stack_push(s);
    f->box = b;
    f->mode = M_CONTENT;
    f->fc = &float_ctx;
    f->content_fc = &float_ctx;
    f->cbdef = cb_height_definite;
    f->settled = settled;
    f->content_w = content_w;
    f->cb_w = cb_w;
    f->cb_h = cb_h;
    f->given_h = given_h;
    f->out_height = &content_height;
    uint32_t st = run(s);
    stack_free(s);
    return st;
}

namespace {

// Only a box that starts its own formatting context leaves its caller's float context alone,
// and only one with more than text inside costs enough to lay out again to be worth keeping.
bool memo_worth(const Box* b) {
    if ((b->flags & (box::bf_bfc | box::bf_replaced)) != box::bf_bfc) return false;
    uint64_t n = box::box_kids(b);
    if (n > 16) return true;
    for (uint64_t i = 0; i < n; i++) {
        const Box* k = box::box_kid(b, i);
        if (k != nullptr && k->kind != box::KIND_TEXT) return true;
    }
    return false;
}

uint32_t memo_mode(const Box* b, bool cb_height_definite, bool settled) {
    return box::MEMO_HELD | (cb_height_definite ? box::MEMO_CB_DEFINITE : 0) | (settled ? box::MEMO_SETTLED : 0) |
           ((b->flags & box::bf_measuring) ? box::MEMO_MEASURING : 0);
}

bool memo_matches(const SizeMemo& m, uint32_t mode, double content_w, double cb_w, double cb_h, double given_h) {
    return m.mode == mode && m.content_w == content_w && m.cb_w == cb_w && m.cb_h == cb_h && m.given_h == given_h;
}

void memo_keep(SizeMemo& m, const Box* b, uint32_t mode, double content_w, double cb_w, double cb_h, double given_h,
               double content_height) {
    m.content_w = content_w;
    m.cb_w = cb_w;
    m.cb_h = cb_h;
    m.given_h = given_h;
    m.mode = mode;
    m.through = (b->flags & box::bf_through) ? 1 : 0;
    m.content_height = content_height;
    m.w = b->w;
    m.h = b->h;
    m.baseline = b->baseline;
    m.first_baseline = b->first_baseline;
    m.top_pair = b->margin_top_pair;
    m.through_pair = b->margin_through_pair;
    m.bottom_pair = b->margin_bottom_pair;
}

// What the kept layout gave the box itself; the parent may have stretched or trimmed it since.
void memo_restore(const SizeMemo& m, Box* b) {
    b->w = m.w;
    b->h = m.h;
    b->baseline = m.baseline;
    b->first_baseline = m.first_baseline;
    b->margin_top_pair = m.top_pair;
    b->margin_through_pair = m.through_pair;
    b->margin_bottom_pair = m.bottom_pair;
    if (m.through) b->flags |= box::bf_through;
    else b->flags &= ~box::bf_through;
}

}  // namespace

uint32_t layout_item_content(Box* b, bool cb_height_definite, bool settled, double content_w, double cb_w,
                             double cb_h, double given_h, double& content_height) {
    bool worth = memo_worth(b);
    uint32_t mode = memo_mode(b, cb_height_definite, settled);
    if (worth && b->memo != nullptr && memo_matches(b->memo->now, mode, content_w, cb_w, cb_h, given_h)) {
        memo_restore(b->memo->now, b);
        content_height = b->memo->now.content_height;
        return STATUS_OK;
    }
    FloatCtx fc;
    box::floatctx_new(fc);
    uint32_t st = box::floatctx_init(fc);
    if (st) return st;
    st = layout_content_report(b, cb_height_definite, settled, fc, content_w, cb_w, cb_h, given_h, content_height);
    if (st || !worth) return st;
    if (b->memo == nullptr) {
        Result<LayoutMemo*> m = box::layoutmemo_new();
        if (m.status) return STATUS_OK;  // laid out all the same, only not kept
        gc::set(b, &b->memo, m.value);
    }
    memo_keep(b->memo->now, b, mode, content_w, cb_w, cb_h, given_h, content_height);
    return STATUS_OK;
}

uint32_t measure_item_content(Box* b, double content_w, double cb_w, double& content_height) {
    uint32_t mode = memo_mode(b, false, false);
    if (b->memo != nullptr && memo_worth(b)) {
        const SizeMemo* kept[2] = {&b->memo->now, &b->memo->measured};
        for (const SizeMemo* m : kept) {
            if (memo_matches(*m, mode, content_w, cb_w, 0, 0)) {
                content_height = m->content_height;
                return STATUS_OK;
            }
        }
    }
    uint32_t st = layout_item_content(b, false, false, content_w, cb_w, 0, 0, content_height);
    if (st == STATUS_OK && b->memo != nullptr && b->memo->now.mode != 0) b->memo->measured = b->memo->now;
    return st;
}

uint32_t layout_content(Box* b, bool cb_height_definite, FloatCtx& float_ctx, double content_w, double cb_w,
                        double cb_h) {
    double dropped = 0;
    return layout_content_report(b, cb_height_definite, false, float_ctx, content_w, cb_w, cb_h, 0, dropped);
}

uint32_t layout_content_settled(Box* b, FloatCtx& float_ctx, double content_w, double cb_w, double given_h) {
    double dropped = 0;
    return layout_content_report(b, false, true, float_ctx, content_w, cb_w, 0, given_h, dropped);
}

uint32_t layout_block_children(Box* b, bool height_definite, FloatCtx& float_ctx, bool bottom_may_collapse,
                               MarginPair& top_pair, MarginPair& bottom_pair, bool& empty, double& content_height,
                               double content_w, double h) {
    top_pair = box::margin_empty();
    Stack s;
    stack_init(s);
    Frame* f = stack_push(s);
    f->box = b;
    f->mode = M_KIDS;
    f->fc = &float_ctx;
    f->content_fc = &float_ctx;
    f->use_fc = &float_ctx;
    f->definite = height_definite;
    f->bottom_may_collapse = bottom_may_collapse;
    f->empty = empty ? 1 : 0;
    f->content_w = content_w;
    f->h = h;
    f->kid_cbdef = f->definite;
    f->kid_cb_h = h;
    f->out_top = &top_pair;
    f->out_bottom = &bottom_pair;
    f->out_empty = &empty;
    f->out_height = &content_height;
    uint32_t st = run(s);
    stack_free(s);
    return st;
}

void solve_margins(Box* b, bool left_auto, bool right_auto, double avail, double width, double hx) {
    double free = avail - width - hx;
    if (left_auto && right_auto) {
        if (free < 0) {
            b->margin[L] = 0;
            b->margin[R] = free;
        } else {
            b->margin[L] = free / 2;
            b->margin[R] = free - free / 2;
        }
    } else if (left_auto) {
        b->margin[L] = free - b->margin[R];
    } else {
        b->margin[R] = free - b->margin[L];
    }
}

void resolve_relative(Box* b, bool cb_height_definite, double cb_w, double cb_h) {
    double rx = 0, ry = 0;
    const Style* s = b->style;
    if (s->position == POSITION_RELATIVE) {
        double v = 0;
        if (box::resolve(s, box::SLOT_INSET + box::SIDE_LEFT, v, cb_w)) rx = v;
        else if (box::resolve(s, box::SLOT_INSET + box::SIDE_RIGHT, v, cb_w)) rx = -v;
        uint32_t tu = unit_of(b, box::SLOT_INSET + box::SIDE_TOP), bu = unit_of(b, box::SLOT_INSET + box::SIDE_BOTTOM);
        if ((tu == box::UNIT_PX || (is_pct(tu) && cb_height_definite)) && box::resolve(s, box::SLOT_INSET + box::SIDE_TOP, v, cb_h)) {
            ry = v;
        } else if ((bu == box::UNIT_PX || (is_pct(bu) && cb_height_definite)) && box::resolve(s, box::SLOT_INSET + box::SIDE_BOTTOM, v, cb_h)) {
            ry = -v;
        }
    }
    box::set_rel(b, rx, ry);
}

bool min_height_zero(const Box* b) {
    uint32_t u = unit_of(b, box::SLOT_MIN_H);
    return u == box::UNIT_AUTO || (u == box::UNIT_PX && b->style->lengths[box::SLOT_MIN_H] == 0);
}

bool bottom_open(const Box* b) {
    return b->border[B] + b->padding[B] == 0 && !(b->flags & box::bf_bfc) &&
           unit_of(b, box::SLOT_H) == box::UNIT_AUTO;
}

void trim_block_end(Box* b, double cursor) {
    // Each step goes one level down, into the last in-flow child whose bottom lets margins
    // through: a loop, however deep the nesting.
    while (b != nullptr) {
        Box* next = nullptr;
        for (uint64_t i = box::box_kids(b); i-- > 0;) {
            Box* k = box::box_kid(b, i);
            if (k == nullptr || is_out_of_flow(k)) continue;
            if (k->flags & box::bf_through) {
                trim_through(k, cursor);
                continue;
            }
            k->margin[B] = 0;
            k->margin_bottom_pair = box::margin_empty();
            if (bottom_open(k)) {
                next = k;
                cursor = k->h - k->border[T] - k->padding[T];
            }
            break;
        }
        b = next;
    }
}

void trim_through(Box* root, double y) {
    box::BoxStack st;
    box::stack_init(st);
    root->y = y;
    Box* b = root;
    while (b != nullptr) {
        if (b != root) b->y = 0;
        b->margin[T] = 0;
        b->margin[B] = 0;
        b->margin_top_pair = box::margin_empty();
        b->margin_through_pair = box::margin_empty();
        b->margin_bottom_pair = box::margin_empty();
        for (uint64_t i = 0, n = box::box_kids(b); i < n; i++) {
            Box* k = box::box_kid(b, i);
            if (k != nullptr && (k->flags & box::bf_through)) (void)box::stack_push(st, k);
        }
        b = static_cast<Box*>(box::stack_pop(st));
    }
    box::stack_free(st);
}

}  // namespace flow
