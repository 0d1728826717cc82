// Paint order over explicit stacks.
//
// The recursive description (a context orders its children, then each negative context, each
// float piece, each positioned piece, each positive context in turn) becomes a task stack: a
// context or piece, once collected, pushes what follows it in reverse order, so popping gives
// paint order. Collecting itself is a pre-order walk over a frame stack. Both stacks are
// collected vectors held in locals, which the collector sees on the native stack.
#include "paint/stack.h"

#include <cstddef>

#include "css/cascade_paint.h"
#include "css/cascade_style.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_driver.h"

namespace stack {

namespace {

uint32_t g_op_type = 0;
uint32_t g_ctx_type = 0;

constexpr uint64_t word_bit(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }

uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, uint8_t(gc::TRACE_MAP), refs, nullptr});
    }
    return slot;
}

bool has_runs(const Box* b) { return b && gc::vec_len(b->runs) > 0; }

// Tasks of the ordering walk.
enum : uint64_t { T_CONTEXT, T_PIECE, T_DECO, T_TEXT, T_LAYER_END };

struct Tasks {
    gc::GcVec* boxes;
    gc::GcVec* kinds;
    gc::GcVec* hosts;  // per task: the block holding the text of an inline that paints its own
    gc::GcVec* found;  // pairs (inline box, host) the filing walks met, scratch of `body`
};

[[nodiscard]] uint32_t task_push(Tasks& t, Box* b, uint64_t kind, Box* host = nullptr) {
    if (gc::vec_push_ref(t.boxes, b)) return STATUS_NO_MEMORY;
    if (gc::vec_push(t.kinds, kind)) {
        gc::vec_pop(t.boxes);
        return STATUS_NO_MEMORY;
    }
    if (gc::vec_push_ref(t.hosts, host)) {
        gc::vec_pop(t.boxes);
        gc::vec_pop(t.kinds);
        return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

// The host noted for an inline box since `mark`, searched backwards from `cursor` (the boxes are
// asked for last first, mostly in the order they were noted, so the search stays short); null
// when none.
Box* host_of(const gc::GcVec* found, uint64_t mark, uint64_t& cursor, const Box* b) {
    const uint64_t end = gc::vec_len(found);
    for (uint64_t n = (end - mark) / 2; n > 0; n--) {
        if (cursor <= mark || cursor > end) cursor = end;
        cursor -= 2;
        if (gc::vec_get_ref<Box>(found, cursor) == b) return gc::vec_get_ref<Box>(found, cursor + 1);
    }
    return nullptr;
}

// Pushes every box of v as `kind`, last first, so they pop in list order.
[[nodiscard]] uint32_t task_push_all(Tasks& t, const gc::GcVec* v, uint64_t kind) {
    for (uint64_t i = gc::vec_len(v); i > 0; i--) {
        flow::fl_atem();
        if (task_push(t, gc::vec_get_ref<Box>(v, i - 1), kind)) return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

[[nodiscard]] uint32_t push_ref(gc::GcVec* v, Box* b) { return gc::vec_push_ref(v, b) ? STATUS_NO_MEMORY : STATUS_OK; }

[[nodiscard]] uint32_t file_walk(Box* top, PaintCtx* ctx, bool hoist_top, bool hoist_nested, Box* top_host = nullptr,
                                 gc::GcVec* found = nullptr);

// One context's or piece's decoration (ops) or the box itself (box list).
[[nodiscard]] uint32_t out_deco(gc::GcVec* list, Box* b, bool ops) { return ops ? emit_op(list, b, OP_DECORATION) : emit(list, b); }

// Pushes the contexts of v as tasks, last first, each inline among them with its host.
[[nodiscard]] uint32_t push_contexts(Tasks& t, const gc::GcVec* v, uint64_t mark) {
    uint64_t cursor = gc::vec_len(t.found);
    for (uint64_t i = gc::vec_len(v); i > 0; i--) {
        flow::fl_atem();
        Box* p = gc::vec_get_ref<Box>(v, i - 1);
        Box* host = paints_own_text(p) ? host_of(t.found, mark, cursor, p) : nullptr;
        if (uint32_t s = task_push(t, p, forms_stacking_context(p, false) ? T_CONTEXT : T_PIECE, host)) return s;
    }
    return STATUS_OK;
}

// Orders the body of a context (is_ctx) or piece: its decoration now, the rest as tasks. `host`
// is the block holding b's text when b is an inline that paints its own.
[[nodiscard]] uint32_t body(Tasks& t, gc::GcVec* list, Box* b, bool is_ctx, bool ops, Box* host) {
    if (uint32_t s = out_deco(list, b, ops)) return s;
    Result<PaintCtx*> c = paintctx_new();
    if (c.status) return c.status;
    PaintCtx* ctx = c.value;
    const uint64_t mark = gc::vec_len(t.found);
    if (uint32_t s = file_walk(b, ctx, false, is_ctx, host, t.found)) return s;
    if (is_ctx) {
        if (uint32_t s = sort_by_z(ctx->negative)) return s;
        if (uint32_t s = sort_by_z(ctx->positive)) return s;
        if (uint32_t s = push_contexts(t, ctx->positive, mark)) return s;
        if (uint32_t s = push_contexts(t, ctx->positioned, mark)) return s;
    }
    if (ops && has_runs(b))
        if (uint32_t s = task_push(t, b, T_TEXT)) return s;
    // An inline's own text: after the inline boxes inside it, as a container's text.
    if (ops && host && paints_own_text(b))
        if (uint32_t s = task_push(t, b, T_TEXT, host)) return s;
    // The inline layer in tree order: a container's text after the inline boxes inside it, and
    // before the inline boxes and pieces of the containers that follow it.
    for (uint64_t i = gc::vec_len(ctx->inlines); i > 0; i--) {
        flow::fl_atem();
        Box* in = gc::vec_get_ref<Box>(ctx->inlines, i - 1);
        uint64_t kind = in->kind == box::KIND_ATOMIC ? T_PIECE : box::kind_inline_level(in->kind) ? T_DECO : T_TEXT;
        if (kind == T_TEXT && !ops) continue;
        if (uint32_t s = task_push(t, in, kind)) return s;
    }
    if (uint32_t s = task_push_all(t, ctx->floats, T_PIECE)) return s;
    if (uint32_t s = task_push_all(t, ctx->blocks, T_DECO)) return s;
    if (is_ctx)
        if (uint32_t s = push_contexts(t, ctx->negative, mark)) return s;
    while (gc::vec_len(t.found) > mark) gc::vec_pop(t.found);
    // The tasks hold it all now: a long page's lists go back at once, not at the next collection.
    gc::GcVec* lists[7] = {ctx->negative,   ctx->blocks,   ctx->floats, ctx->inlines,
                           ctx->positioned, ctx->positive, ctx->texts};
    for (gc::GcVec* v : lists) gc::vec_release(v);
    return STATUS_OK;
}

[[nodiscard]] uint32_t run(Box* root, gc::GcVec* list, bool ops, uint64_t first) {
    if (!root || !list) return STATUS_OK;
    Result<gc::GcVec*> tb = gc::vec_new(gc::VEC_REFS);
    if (tb.status) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> tk = gc::vec_new(gc::VEC_WORDS);
    if (tk.status) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> th = gc::vec_new(gc::VEC_REFS);
    if (th.status) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> tf = gc::vec_new(gc::VEC_REFS);
    if (tf.status) return STATUS_NO_MEMORY;
    Tasks t{tb.value, tk.value, th.value, tf.value};
    if (uint32_t s = task_push(t, root, first)) return s;
    while (gc::vec_len(t.boxes) > 0) {
        flow::fl_atem();  // the task stack and the list are held here: a breath may collect
        Box* b = reinterpret_cast<Box*>(gc::vec_pop(t.boxes));
        uint64_t kind = gc::vec_pop(t.kinds);
        Box* host = reinterpret_cast<Box*>(gc::vec_pop(t.hosts));
        uint32_t s = STATUS_OK;
        switch (kind) {
            case T_CONTEXT: {
                const bool layer = ops && paints_decoration(b) && cascade::style_needs_layer(b->style);
                if (layer) {
                    s = emit_op(list, b, OP_LAYER_BEGIN);
                    if (!s) s = task_push(t, b, T_LAYER_END);
                }
                if (!s) s = body(t, list, b, true, ops, host);
                break;
            }
            case T_PIECE: s = body(t, list, b, false, ops, host); break;
            case T_DECO: s = out_deco(list, b, ops); break;
            case T_TEXT: s = emit_op(list, b, OP_TEXT, host); break;
            default: s = emit_op(list, b, OP_LAYER_END); break;
        }
        if (s) return s;
    }
    gc::GcVec* scratch[4] = {t.boxes, t.kinds, t.hosts, t.found};
    for (gc::GcVec* v : scratch) gc::vec_release(v);
    return STATUS_OK;
}

// The pre-order filing walk behind collect (hoist_top false) and hoist (true). A piece ignores
// what hoisting files (the enclosing context has it already), so a piece's walk passes
// hoist_nested false and stops at its floats and positioned boxes: nested floats then cost one
// walk each instead of one per enclosing float, which would be quadratic in the nesting.
//
// Each frame also knows the host of its children: the nearest box up the walk, itself included,
// whose runs hold their text (top_host above the top). An inline met that paints its own text is
// noted in `found` with that host.
[[nodiscard]] uint32_t file_walk(Box* top, PaintCtx* ctx, bool hoist_top, bool hoist_nested, Box* top_host,
                                 gc::GcVec* found) {
    if (!top || !ctx) return STATUS_OK;
    Result<gc::GcVec*> fb = gc::vec_new(gc::VEC_REFS);
    if (fb.status) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> fw = gc::vec_new(gc::VEC_WORDS);
    if (fw.status) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> fo = gc::vec_new(gc::VEC_REFS);
    if (fo.status) return STATUS_NO_MEMORY;
    gc::GcVec* frames = fb.value;  // the box whose children are being filed
    gc::GcVec* words = fw.value;   // next child index << 1 | hoisting
    gc::GcVec* orders = fo.value;  // the children in paint order, null for tree order
    Result<gc::GcVec*> fh = gc::vec_new(gc::VEC_REFS);
    if (fh.status) return STATUS_NO_MEMORY;
    gc::GcVec* hosts = fh.value;  // the host of the frame's children
    Result<gc::GcVec*> top_kids = kids_in_paint_order(top);
    if (top_kids.status) return top_kids.status;
    if (gc::vec_push_ref(frames, top) || gc::vec_push(words, hoist_top ? 1 : 0) ||
        gc::vec_push_ref(orders, top_kids.value) || gc::vec_push_ref(hosts, has_runs(top) ? top : top_host))
        return STATUS_NO_MEMORY;
    while (gc::vec_len(frames) > 0) {
        flow::fl_atem();
        const uint64_t at = gc::vec_len(frames) - 1;
        Box* b = gc::vec_get_ref<Box>(frames, at);
        const gc::GcVec* kids = gc::vec_get_ref<gc::GcVec>(orders, at);
        const uint64_t w = gc::vec_get(words, at);
        const uint64_t i = w >> 1;
        const bool hoisting = (w & 1) != 0;
        if (i >= box::box_kids(b)) {
            gc::vec_pop(frames);
            gc::vec_pop(words);
            gc::vec_pop(orders);
            gc::vec_pop(hosts);
            if (!hoisting && b != top && has_runs(b))
                if (uint32_t s = push_ref(ctx->inlines, b)) return s;
            continue;
        }
        gc::vec_set(words, at, ((i + 1) << 1) | (hoisting ? 1 : 0));
        Box* c = kids ? gc::vec_get_ref<Box>(kids, i) : box::box_kid(b, i);
        if (!c) continue;
        uint64_t descend = 2;  // 2: not at all, 0: collect, 1: hoist
        Box* host = gc::vec_get_ref<Box>(hosts, at);
        if (found && paints_own_text(c) && (gc::vec_push_ref(found, c) || gc::vec_push_ref(found, host)))
            return STATUS_NO_MEMORY;
        if (forms_stacking_context(c, false)) {
            if (uint32_t s = file_context(ctx, c)) return s;
        } else if (is_positioned(c)) {
            if (uint32_t s = push_ref(ctx->positioned, c)) return s;
            descend = hoist_nested ? 1 : 2;
        } else if (hoisting) {
            descend = 1;
        } else if (is_floated(c)) {
            if (uint32_t s = push_ref(ctx->floats, c)) return s;
            descend = hoist_nested ? 1 : 2;
        } else if (c->kind == box::KIND_ATOMIC) {
            // An inline-block and its kin paint as one piece among the inline boxes: the
            // backgrounds of the blocks inside come after its own, not before it.
            if (uint32_t s = push_ref(ctx->inlines, c)) return s;
            descend = hoist_nested ? 1 : 2;
        } else {
            if (paints_decoration(c))
                if (uint32_t s = push_ref(box::kind_inline_level(c->kind) ? ctx->inlines : ctx->blocks, c)) return s;
            if (has_runs(c)) {
                if (uint32_t s = push_ref(ctx->texts, c)) return s;
                // Its text's place among the inline boxes, once those inside it are filed.
                if (box::box_kids(c) == 0)
                    if (uint32_t s = push_ref(ctx->inlines, c)) return s;
            }
            descend = 0;
        }
        if (descend != 2 && box::box_kids(c) > 0) {
            Result<gc::GcVec*> ck = kids_in_paint_order(c);
            if (ck.status) return ck.status;
            if (gc::vec_push_ref(frames, c) || gc::vec_push(words, descend) || gc::vec_push_ref(orders, ck.value) ||
                gc::vec_push_ref(hosts, has_runs(c) ? c : host))
                return STATUS_NO_MEMORY;
        }
    }
    return STATUS_OK;
}

}  // namespace

uint32_t paintop_type() {
    return register_type(g_op_type, "PaintOp", sizeof(PaintOp),
                         word_bit(offsetof(PaintOp, box)) | word_bit(offsetof(PaintOp, host)));
}

uint32_t paintctx_type() {
    uint64_t refs = 0;
    for (uint32_t i = 0; i < 7; i++) refs |= gc::ref_bit(i);
    return register_type(g_ctx_type, "PaintCtx", sizeof(PaintCtx), refs);
}

Result<PaintCtx*> paintctx_new() {
    uint32_t t = paintctx_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<PaintCtx*> r = gc::make<PaintCtx>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    PaintCtx* c = r.value;
    gc::GcVec** fields[7] = {&c->negative, &c->blocks, &c->floats, &c->inlines, &c->positioned, &c->positive, &c->texts};
    for (gc::GcVec** f : fields) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return {STATUS_NO_MEMORY, nullptr};
        gc::set(c, f, v.value);
    }
    return {STATUS_OK, c};
}

Result<PaintOp*> paintop_new(Box* box, int32_t kind) {
    uint32_t t = paintop_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<PaintOp*> r = gc::make<PaintOp>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    gc::set(r.value, &r.value->box, box);
    r.value->kind = kind;
    return {STATUS_OK, r.value};
}

bool is_positioned(const Box* box) { return box && box->style && box->style->position != 0; }
bool is_floated(const Box* box) { return box && (box->flags & box::bf_float) != 0; }
bool paints(const Box* box) { return box && node::node_is_elem(box->node); }
bool paints_decoration(const Box* box) {
    return paints(box) ||
           (box && box->kind != box::KIND_TEXT && (box->flags & (box::bf_before | box::bf_after)) != 0);
}
double z_of(const Box* box) { return !box || !box->style || box->style->z_auto ? 0.0 : box->style->z_index; }

bool forms_stacking_context(const Box* box, bool is_root) {
    if (is_root) return true;
    if (!box || !box->style) return false;
    const Style* s = box->style;
    if (s->position == 3 || s->position == 4) return true;
    if (s->position != 0 && !s->z_auto) return true;
    if ((box->flags & box::bf_item) && !s->z_auto) return true;
    return cascade::style_needs_layer(s);
}

namespace {

double order_of(const Box* box) { return box && box->style ? box->style->order : 0.0; }

// Bottom-up merge sort of a vector of boxes on key, ascending and stable.
[[nodiscard]] uint32_t sort_boxes(gc::GcVec* v, double (*key)(const Box*)) {
    const uint64_t n = gc::vec_len(v);
    if (n < 2) return STATUS_OK;
    // Bottom-up merge sort: stable like the insertion sort it replaces, without its n^2 on a
    // page with thousands of z-indexed siblings. The scratch holds plain words: the boxes stay
    // reachable through v.
    Result<gc::GcVec*> tr = gc::vec_new(gc::VEC_WORDS);
    if (tr.status) return STATUS_NO_MEMORY;
    gc::GcVec* tmp = tr.value;
    if (gc::vec_reserve(tmp, n)) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(tmp, 0)) return STATUS_NO_MEMORY;
    gc::GcVec* src = v;
    gc::GcVec* dst = tmp;
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t lo = 0; lo < n; lo += 2 * width) {
            const uint64_t mid = lo + width < n ? lo + width : n;
            const uint64_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            uint64_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi) {
                // Take from the right only when strictly smaller: equal keys keep tree order.
                if (key(gc::vec_get_ref<Box>(src, b)) < key(gc::vec_get_ref<Box>(src, a))) gc::vec_set(dst, k++, gc::vec_get(src, b++));
                else gc::vec_set(dst, k++, gc::vec_get(src, a++));
            }
            while (a < mid) gc::vec_set(dst, k++, gc::vec_get(src, a++));
            while (b < hi) gc::vec_set(dst, k++, gc::vec_get(src, b++));
        }
        gc::GcVec* sw = src;
        src = dst;
        dst = sw;
    }
    if (src != v)
        for (uint64_t i = 0; i < n; i++) gc::vec_set(v, i, gc::vec_get(src, i));
    return STATUS_OK;
}

}  // namespace

uint32_t sort_by_z(gc::GcVec* v) { return sort_boxes(v, z_of); }

Result<gc::GcVec*> kids_in_paint_order(const Box* box) {
    const bool reorders = box && (box->kind == box::KIND_FLEX || box->kind == box::KIND_GRID ||
                                  (box->flags & (box::bf_flex | box::bf_grid)) != 0);
    const uint64_t n = reorders ? box::box_kids(box) : 0;
    // Absolutely positioned children are no items: order leaves them where they stand.
    auto item = [](const Box* k) { return k && (k->flags & box::bf_abs) == 0; };
    const Box* first = nullptr;
    bool mixed = false;
    for (uint64_t i = 0; i < n && !mixed; i++) {
        const Box* k = box::box_kid(box, i);
        if (!item(k)) continue;
        if (!first) first = k;
        else mixed = order_of(k) != order_of(first);
    }
    if (!mixed) return {STATUS_OK, nullptr};
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status || gc::vec_reserve(v.value, n)) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++)
        if (item(box::box_kid(box, i)) && push_ref(v.value, box::box_kid(box, i))) return {STATUS_NO_MEMORY, nullptr};
    if (uint32_t s = sort_boxes(v.value, order_of)) return {s, nullptr};
    // The sorted items fill the items' places; the other children keep theirs.
    Result<gc::GcVec*> all = gc::vec_new(gc::VEC_REFS);
    if (all.status || gc::vec_reserve(all.value, n)) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0, next = 0; i < n; i++) {
        Box* k = box::box_kid(box, i);
        if (push_ref(all.value, item(k) ? gc::vec_get_ref<Box>(v.value, next++) : k)) return {STATUS_NO_MEMORY, nullptr};
    }
    return all;
}

uint32_t file_context(PaintCtx* ctx, Box* box) {
    const double z = z_of(box);
    return push_ref(z < 0 ? ctx->negative : z > 0 ? ctx->positive : ctx->positioned, box);
}

uint32_t collect(Box* box, PaintCtx* ctx) { return file_walk(box, ctx, false, true); }
uint32_t hoist(Box* box, PaintCtx* ctx) { return file_walk(box, ctx, true, true); }

uint32_t emit(gc::GcVec* list, Box* box) { return paints(box) ? push_ref(list, box) : STATUS_OK; }

bool paints_own_text(const Box* box) {
    return box && box->kind == box::KIND_INLINE && (is_positioned(box) || forms_stacking_context(box, false));
}

uint32_t emit_op(gc::GcVec* list, Box* box, int32_t kind, Box* host) {
    if (kind == OP_DECORATION && !paints_decoration(box)) return STATUS_OK;
    Result<PaintOp*> op = paintop_new(box, kind);
    if (op.status) return op.status;
    if (host) gc::set(op.value, &op.value->host, host);
    return gc::vec_push_ref(list, op.value) ? STATUS_NO_MEMORY : STATUS_OK;
}

uint32_t emit_texts(Box* box, PaintCtx* ctx, gc::GcVec* list) {
    if (has_runs(box))
        if (uint32_t s = emit_op(list, box, OP_TEXT)) return s;
    for (uint64_t i = 0; ctx && i < gc::vec_len(ctx->texts); i++)
        if (uint32_t s = emit_op(list, gc::vec_get_ref<Box>(ctx->texts, i), OP_TEXT)) return s;
    return STATUS_OK;
}

uint32_t ops_context(Box* root, gc::GcVec* list) { return run(root, list, true, T_CONTEXT); }
uint32_t ops_piece(Box* box, gc::GcVec* list) { return run(box, list, true, T_PIECE); }
uint32_t paint_context(Box* root, gc::GcVec* list) { return run(root, list, false, T_CONTEXT); }
uint32_t paint_piece(Box* box, gc::GcVec* list) { return run(box, list, false, T_PIECE); }

Result<gc::GcVec*> paint_order_ops(Box* root) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return {STATUS_NO_MEMORY, nullptr};
    if (uint32_t s = ops_context(root, v.value)) return {s, nullptr};
    return v;
}

Result<gc::GcVec*> paint_order(Box* root) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return {STATUS_NO_MEMORY, nullptr};
    if (uint32_t s = paint_context(root, v.value)) return {s, nullptr};
    return v;
}

Box* hit_test(const gc::GcVec* list, double x, double y) {
    for (uint64_t i = gc::vec_len(list); i > 0; i--) {
        Box* b = gc::vec_get_ref<Box>(list, i - 1);
        if (!b) continue;
        double px = x, py = y;
        if (b->has_transform && !box::tunmap(b, x, y, px, py)) continue;
        if (px >= b->x && px < b->x + b->w && py >= b->y && py < b->y + b->h) return b;
    }
    return nullptr;
}

}  // namespace stack
