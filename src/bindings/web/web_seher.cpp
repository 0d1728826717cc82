// ResizeObserver and IntersectionObserver. Each reports a node once, in a task of the document's
// DOM host after the node was observed, with the node's geometry as the page's layout gives it at
// that task: a ResizeObserver entry its content box, an IntersectionObserver entry its border box
// against the viewport. Later changes of layout report nothing.
#include "bindings/dom/dom_kanal.h"
#include "bindings/web/web.h"
#include "layout/box.h"

namespace webjs {

namespace {

uint32_t g_seher_type = 0;

// Tasks a document may hold at once: beyond it, a delivery is not queued.
constexpr uint64_t TASKS_MAX = 100000;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

JsObj* proto_at(const WebState& w, uint64_t i) { return gc::vec_get_ref<JsObj>(w.protos, i); }

// Accepts an object only if its prototype is still one of the two observer prototypes, its slot is
// in range and the entry there points back at it. The last test matters because other kinds of
// object, such as MediaQueryList, number their slots from zero too.
Seher* seher_of(const WebState& w, uint64_t this_v) {
    JsObj* o = val::as_obj(this_v);
    if (!o || (o->proto != proto_at(w, WP_INTERSECTION_OBSERVER) && o->proto != proto_at(w, WP_RESIZE_OBSERVER)))
        return nullptr;
    const int64_t i = slot_of(this_v);
    if (i < 0 || uint64_t(i) >= gc::vec_len(w.sehers)) return nullptr;
    Seher* s = gc::vec_get_ref<Seher>(w.sehers, uint64_t(i));
    return s && s->object == o ? s : nullptr;
}

// Folds a failed status and a null vector into one error, so callers need to test only ok().
Result<gc::GcVec*> fresh_vec() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// Compares by node identity in a linear scan; TARGETS_MAX keeps the list, and so the cost of each
// observe, bounded.
bool holds(const gc::GcVec* v, const Node* n) {
    const uint64_t k = gc::vec_len(v);
    for (uint64_t i = 0; i < k; i++)
        if (gc::vec_get_ref<Node>(v, i) == n) return true;
    return false;
}

struct Rect {
    double x, y, w, h;
};

// Only four numbers are stored in Rect; the edges are derived here. With x = 10 and w = 30, left
// is 10 and right is 40.
Result<uint64_t> rect_obj(Realm* realm, Rect r) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const struct {
        const char* name;
        uint64_t n;
        double v;
    } F[] = {{"x", 1, r.x},   {"y", 1, r.y},           {"width", 5, r.w},      {"height", 6, r.h},
             {"top", 3, r.y}, {"right", 5, r.x + r.w}, {"bottom", 6, r.y + r.h}, {"left", 4, r.x}};
    for (const auto& f : F)
        if (const uint32_t st = put_num(realm, o.value, f.name, f.n, f.v)) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// Wraps the size object in an array of one, so script reads it as contentBoxSize[0].inlineSize.
// Callers pass the width as the inline size and the height as the block size.
Result<uint64_t> size_list(Realm* realm, double inline_size, double block_size) {
    Result<JsObj*> s = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = put_num(realm, s.value, "inlineSize", 10, inline_size);
    if (st == STATUS_OK) st = put_num(realm, s.value, "blockSize", 9, block_size);
    if (st != STATUS_OK) return {st, 0};
    const uint64_t one = val::as_value(s.value);
    Result<JsObj*> a = val::array_new_from(realm, &one, 1, 1);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

// Names and values pair up by index, so both arrays need n items in the same order. The values may
// be failed results: each is tested just before it is stored, which lets callers build them all in
// one initializer. On an error the object is left partly filled, and callers drop it.
[[nodiscard]] uint32_t put_all(Realm* realm, JsObj* o, const char* const* names, Result<uint64_t>* values, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        if (!values[i].ok()) return values[i].status;
        uint64_t k = 0;
        while (names[i][k]) k++;
        if (const uint32_t st = put_obj(realm, o, names[i], k, values[i].value)) return st;
    }
    return STATUS_OK;
}

// A ResizeObserver entry: the content box (its place inside the padding box and its size), and
// the content and border box sizes.
Result<uint64_t> resize_entry(WebState& w, Realm* realm, Node* n) {
    const Box* b = domjs::geo_box_of(*w.host, n);
    // These zeros stand when the node has no box: the entry is still delivered, with every size 0.
    Rect content{0, 0, 0, 0};
    double bw = 0, bh = 0;
    if (b) {
        bw = b->w;
        bh = b->h;
        // The sides are indexed top 0, right 1, bottom 2, left 3. The origin is the padding box,
        // so the border is not added to the position.
        content.x = b->padding[3];
        content.y = b->padding[0];
        // The box width includes border and padding. For a width of 200 with borders of 2 and
        // paddings of 10 on both sides, this gives 200 - 4 - 20 = 176, with content.x at 10.
        content.w = b->w - b->border[1] - b->border[3] - b->padding[1] - b->padding[3];
        content.h = b->h - b->border[0] - b->border[2] - b->padding[0] - b->padding[2];
        // Border and padding can exceed the box: a width of 20 with paddings of 15 would give -10,
        // reported as 0.
        if (content.w < 0) content.w = 0;
        if (content.h < 0) content.h = 0;
    }
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    static const char* const K[] = {"target", "contentRect", "contentBoxSize", "borderBoxSize",
                                    "devicePixelContentBoxSize"};
    // A failure in any of these calls is not tested here but carried into put_all. The device
    // pixel size repeats the content size with no scale factor.
    Result<uint64_t> v[5] = {domjs::wrap_node(*w.host, realm, n), rect_obj(realm, content),
                             size_list(realm, content.w, content.h), size_list(realm, bw, bh),
                             size_list(realm, content.w, content.h)};
    if (const uint32_t st = put_all(realm, o.value, K, v, 5)) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// An IntersectionObserver entry: the border box against the viewport (the implicit root). A node
// without a box intersects nothing.
Result<uint64_t> intersection_entry(WebState& w, Realm* realm, Node* n) {
    const Box* b = domjs::geo_box_of(*w.host, n);
    double vw = 0, vh = 0;
    viewport_of(w, &vw, &vh);
    Rect target{0, 0, 0, 0}, inter{0, 0, 0, 0};
    bool hit = false;
    if (b) {
        target = {b->x, b->y, b->w, b->h};
        // Clips the box to the viewport by taking the larger start and the smaller end. In a
        // viewport 800 wide, a box at x = -50 with width 100 gives 0 to 50. One at x = 900 gives
        // 900 to 800, and the reversed order means no hit.
        const double x0 = target.x > 0 ? target.x : 0, y0 = target.y > 0 ? target.y : 0;
        const double x1 = target.x + target.w < vw ? target.x + target.w : vw;
        const double y1 = target.y + target.h < vh ? target.y + target.h : vh;
        // Edge-adjacent boxes count as intersecting, with an empty intersection.
        hit = x0 <= x1 && y0 <= y1;
        if (hit) inter = {x0, y0, x1 - x0, y1 - y0};
    }
    const double area = target.w * target.h;
    // The visible share of the target's area: a 100 by 100 box with its left half outside gives
    // 5000 / 10000 = 0.5. A target with no area would divide by zero, so it counts as 1 when it
    // hits.
    const double ratio = !hit ? 0 : area > 0 ? (inter.w * inter.h) / area : 1;
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    static const char* const K[] = {"target",           "isIntersecting", "intersectionRatio", "boundingClientRect",
                                    "intersectionRect", "rootBounds",     "time"};
    Result<uint64_t> v[7] = {domjs::wrap_node(*w.host, realm, n),
                             {STATUS_OK, val::realm_bool(realm, hit ? 1 : 0)},
                             val::realm_num(realm, ratio),
                             rect_obj(realm, target),
                             rect_obj(realm, inter),
                             rect_obj(realm, Rect{0, 0, vw, vh}),
                             val::realm_num(realm, 0)};
    if (const uint32_t st = put_all(realm, o.value, K, v, 7)) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// Queues the delivery task unless one waits already.
[[nodiscard]] uint32_t seher_wecken(WebState& w, Realm* realm, Seher* s) {
    // One waiting task serves the whole pending list, so several observe calls in one script lead
    // to a single delivery.
    if (s->scheduled) return STATUS_OK;
    domjs::DomHost& h = *w.host;
    // Here the status is ok but scheduled stays 0: the nodes remain in pending, and a later
    // observe tries to queue again.
    if (!h.timers || domjs::host_timer_count(h) >= TASKS_MAX) return STATUS_OK;
    const uint64_t id = s->kind == SEHER_RESIZE ? NID_RO_DELIVER : NID_IO_DELIVER;
    Result<uint64_t> fn = interp::make_native(realm, id, 0, reinterpret_cast<const uint8_t*>("deliver"), 7);
    if (!fn.ok()) return fn.status;
    // The native function carries the observer's slot, which is how seher_fn finds the observer
    // when the timer runs it.
    val::full(val::as_obj(fn.value))->node = val::full(s->object)->node;
    Result<gc::GcVec*> args = fresh_vec();
    if (!args.ok()) return args.status;
    Result<domjs::Timer*> t = domjs::timer_new();
    if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
    domjs::Timer* r = t.value;
    gc::set(r, &r->callback, fn.value);
    gc::set(r, &r->args, args.value);
    r->id = h.next_timer_id++;
    // Due at the current clock, so there is no delay, but the callback still runs from a task and
    // not inside observe.
    r->due = h.clock_ms;
    if (gc::vec_push_ref(h.timers, r) != STATUS_OK) return STATUS_NO_MEMORY;
    // Set only once the timer is in the list. Were it set before a failing step, no later call
    // would queue a delivery for this observer.
    s->scheduled = 1;
    return STATUS_OK;
}

// Builds one entry for each pending node in the order observed, takes those nodes off the list,
// then calls the callback once with all the entries.
Result<uint64_t> seher_liefern(WebState& w, Realm* realm, Seher* s) {
    // Cleared first, because both the wake for leftover nodes below and an observe made inside the
    // callback need seher_wecken to queue a new task.
    s->scheduled = 0;
    const uint64_t n = gc::vec_len(s->pending);
    // A disconnect empties the list but leaves the queued task, which then ends here without
    // calling the callback.
    if (n == 0) return undef(realm);
    domjs::live_ready(*w.host);
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    // A bounded share per task; the rest waits for the next one.
    const uint64_t take = n < DELIVER_MAX ? n : DELIVER_MAX;
    for (uint64_t i = 0; i < take; i++) {
        Node* node = gc::vec_get_ref<Node>(s->pending, i);
        Result<uint64_t> e = s->kind == SEHER_RESIZE ? resize_entry(w, realm, node) : intersection_entry(w, realm, node);
        if (!e.ok()) return e;
        if (val::elems_push(realm, a.value, e.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    Result<bool> l = val::array_set_length(realm, a.value, take);
    if (!l.ok()) return {l.status, 0};
    // The list is settled before the callback runs, so nodes observed by the callback are appended
    // for the next task and not wiped with this batch.
    if (take == n) {
        gc::vec_empty(s->pending);
    } else {
        // Moves the rest to the front in order. If 5 nodes wait and 3 are taken, items 3 and 4 go
        // to 0 and 1, and the list is cut to 2. Copying upwards is sound because each target index
        // lies below its source.
        for (uint64_t i = take; i < n; i++) gc::vec_set(s->pending, i - take, gc::vec_get(s->pending, i));
        gc::vec_truncate(s->pending, n - take);
        if (const uint32_t st = seher_wecken(w, realm, s)) return {st, 0};
    }
    Result<Args*> args = interp::args_new(realm);
    if (!args.ok() || !args.value) return {STATUS_NO_MEMORY, 0};
    if (gc::vec_push(args.value, val::as_value(a.value)) != STATUS_OK ||
        gc::vec_push(args.value, val::as_value(s->object)) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    // The callback gets the entries and the observer as arguments, and the observer as this as
    // well. Its return value is dropped.
    Result<uint64_t> c = interp::call_function(realm, s->callback, val::as_value(s->object), args.value);
    if (!c.ok()) return c;
    return undef(realm);
}

// Serves both constructors. A new target that is not an object means a plain call without new,
// which is refused before anything is allocated.
Result<uint64_t> construct(WebState& w, Realm* realm, uint64_t id, Args* args, uint64_t nt) {
    if (!val::is_object(nt)) return type_err(realm, "this observer must be called with new", 37);
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, "the observer callback is not a function", 39);
    // The count covers the observers made so far; disconnect does not give a slot back.
    if (gc::vec_len(w.sehers) >= OBSERVERS_MAX) return type_err(realm, "too many observers", 18);
    const bool io = id == NID_IO_CTOR;
    Result<JsObj*> o = val::obj_new_proto(realm, proto_at(w, io ? WP_INTERSECTION_OBSERVER : WP_RESIZE_OBSERVER));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    // Has to match the index of the push below, since seher_of and the delivery both look the
    // observer up by it.
    val::full(o.value)->node = gc::vec_len(w.sehers);
    const uint32_t t = seher_type();
    if (t == 0) return {STATUS_NO_MEMORY, 0};
    Result<Seher*> r = gc::make<Seher>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    Result<gc::GcVec*> a = fresh_vec();
    Result<gc::GcVec*> b = fresh_vec();
    if (!a.ok() || !b.ok()) return {STATUS_NO_MEMORY, 0};
    Seher* s = r.value;
    gc::set_fresh(s, &s->callback, cb);
    gc::set_fresh(s, &s->object, o.value);
    gc::set_fresh(s, &s->targets, a.value);
    gc::set_fresh(s, &s->pending, b.value);
    s->kind = io ? SEHER_INTERSECTION : SEHER_RESIZE;
    if (gc::vec_push_ref(w.sehers, s) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    // Only intersection observers get these properties. They are the same for each one: a null
    // root, no margin and the single threshold 0.
    if (io) {
        Result<uint64_t> margin = domjs::ascii_js(realm, "0px 0px", 7);
        if (!margin.ok()) return margin;
        Result<uint64_t> zero = val::realm_num(realm, 0);
        if (!zero.ok()) return zero;
        Result<JsObj*> th = val::array_new_from(realm, &zero.value, 1, 1);
        if (!th.ok() || !th.value) return {STATUS_NO_MEMORY, 0};
        uint32_t st = put_obj(realm, o.value, "root", 4, val::realm_null(realm));
        if (st == STATUS_OK) st = put_obj(realm, o.value, "rootMargin", 10, margin.value);
        if (st == STATUS_OK) st = put_obj(realm, o.value, "thresholds", 10, val::as_value(th.value));
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> observe(WebState& w, Realm* realm, Seher* s, Args* args) {
    Node* n = domjs::node_of(arg(realm, args, 0));
    // An argument that is not a node, or a node already observed, is ignored without an error, so
    // repeating observe does not queue a second report.
    if (!n || holds(s->targets, n)) return undef(realm);
    if (gc::vec_len(s->targets) >= TARGETS_MAX || gc::vec_len(s->pending) >= TARGETS_MAX) return undef(realm);
    if (gc::vec_push_ref(s->targets, n) != STATUS_OK || gc::vec_push_ref(s->pending, n) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    if (const uint32_t st = seher_wecken(w, realm, s)) return {st, 0};
    return undef(realm);
}

// Closes the gap so the others keep their order: removing B from A, B, C copies C over B and pops
// the last item, leaving A, C. A null node skips the loop.
Result<uint64_t> unobserve(Realm* realm, Seher* s, Args* args) {
    Node* n = domjs::node_of(arg(realm, args, 0));
    const uint64_t k = gc::vec_len(s->targets);
    for (uint64_t i = 0; n && i < k; i++) {
        if (gc::vec_get_ref<Node>(s->targets, i) != n) continue;
        for (uint64_t j = i + 1; j < k; j++) gc::vec_set(s->targets, j - 1, gc::vec_get(s->targets, j));
        (void)gc::vec_pop(s->targets);
        // One removal is enough, because observe keeps duplicates out of targets.
        break;
    }
    return undef(realm);
}

}  // namespace

// Registers the type on first use. The four ref bits stand for callback, object, targets and
// pending; a new reference field in Seher needs its own bit, or the collector will not trace it.
uint32_t seher_type() {
    if (g_seher_type == 0)
        g_seher_type = gc::type_new({"Seher", sizeof(Seher), gc::TRACE_MAP,
                                     gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3), nullptr});
    return g_seher_type;
}

// The order of the tests matters: a delivery finds its observer through the running native
// function, and a constructor has none yet, so both come before the check of this_v.
Result<uint64_t> seher_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == NID_IO_DELIVER || id == NID_RO_DELIVER) {
        const int64_t i = slot_of(interp::current_native(realm));
        if (i < 0 || uint64_t(i) >= gc::vec_len(w.sehers)) return undef(realm);
        return seher_liefern(w, realm, gc::vec_get_ref<Seher>(w.sehers, uint64_t(i)));
    }
    if (id == NID_IO_CTOR || id == NID_RO_CTOR) return construct(w, realm, id, args, nt);
    Seher* s = seher_of(w, this_v);
    if (!s) return type_err(realm, "not an observer ", 16);
    // Both kinds share their handlers, and seher_of accepts either prototype. What gets reported
    // follows the kind stored in the Seher, not the id of the method called.
    switch (id) {
        case NID_IO_OBSERVE:
        case NID_RO_OBSERVE: return observe(w, realm, s, args);
        case NID_IO_UNOBSERVE:
        case NID_RO_UNOBSERVE: return unobserve(realm, s, args);
        case NID_IO_DISCONNECT:
        case NID_RO_DISCONNECT:
            // A task already queued stays, with scheduled still set; if a node is observed before
            // it runs, that same task delivers it.
            gc::vec_empty(s->targets);
            gc::vec_empty(s->pending);
            return undef(realm);
        // Any other id gets a new empty array. Nodes waiting in pending are left alone and still
        // go to the callback.
        default: {
            Result<JsObj*> a = val::array_new(realm);
            if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
            return {STATUS_OK, val::as_value(a.value)};
        }
    }
}

}  // namespace webjs
