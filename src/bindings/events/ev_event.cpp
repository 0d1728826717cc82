// Event objects, the listener lists, the Event natives and the link of script subclasses of
// Event to the event objects their super calls make.
#include "bindings/events/events.h"
#include "bindings/events/rahmen.h"

namespace domjs {

namespace {

// Both ids stay 0 until types_ready registers the record types, and 0 means not registered yet.
// list_of_key runs it before making a list.
uint32_t g_listener_type = 0;
uint32_t g_list_type = 0;
// While this is 0, event_link stores no link and event_of follows none, so only native event
// objects are recognized.
uint32_t g_evsub = 1;  // --evsub=

// Fewer removed records than this are left in a list; more are dropped once nothing walks it.
constexpr uint64_t COMPACT_MIN = 8;

// Safe to call repeatedly: an id that is already set is kept, so a call after a half-failed one
// registers just the missing type.
uint32_t types_ready() {
    if (g_listener_type != 0 && g_list_type != 0) return STATUS_OK;
    if (g_listener_type == 0)
        g_listener_type = gc::type_new(
            {"Listener", sizeof(Listener), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2), nullptr});
    if (g_list_type == 0)
        g_list_type = gc::type_new({"ListenerList", sizeof(ListenerList), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
    return g_listener_type != 0 && g_list_type != 0 ? STATUS_OK : STATUS_NO_MEMORY;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
uint64_t boolean(Realm* realm, bool b) { return val::as_value(b ? realm->true_val : realm->false_val); }

bool event_kind(const DomObj* o) { return o && o->kind == KIND_EVENT; }

// Closes the gaps in place and keeps registration order: A, removed, B, removed becomes A, B with
// kept = 2. The write index never passes the read index, so no unread record is overwritten. It
// must not run during a walk, because call_listeners goes by index with a length taken beforehand.
void compact(ListenerList* l) {
    gc::GcVec* v = l->recs;
    const uint64_t n = gc::vec_len(v);
    uint64_t kept = 0;
    for (uint64_t i = 0; i < n; i++) {
        Listener* r = gc::vec_get_ref<Listener>(v, i);
        if (!r || (r->bits & LS_REMOVED)) continue;
        if (kept != i) gc::vec_set(v, kept, reinterpret_cast<uint64_t>(r));
        kept++;
    }
    gc::vec_truncate(v, kept);
    l->removed = 0;
}

// Both thresholds must hold: 8 removed of 16 compacts (8 * 2 >= 16), 8 of 17 does not, and 7 of 7
// does not either. Dead records therefore cost some memory, but short lists are not rewritten on
// each removal.
void maybe_compact(ListenerList* l) {
    if (l->walkers == 0 && l->removed >= COMPACT_MIN && l->removed * 2 >= gc::vec_len(l->recs)) compact(l);
}

// The options of addEventListener and removeEventListener: capture, once, passive (-1 for the
// default).
struct Options {
    uint8_t capture;
    uint8_t once;
    int8_t passive;
};

// A bare boolean is the capture flag, and any other non-object value leaves the defaults. Without
// full, only capture is read, so a removal never runs a script getter for once or passive.
Result<Options> read_options(Realm* realm, uint64_t v, bool full) {
    Options o{0, 0, -1};
    if (val::val_tag(v) == val::TAG_BOOL) {
        o.capture = interp::to_boolean(realm, v) ? 1 : 0;
        return {STATUS_OK, o};
    }
    if (!val::is_object(v)) return {STATUS_OK, o};
    static const char* const NAMES[] = {"capture", "once", "passive"};
    for (int i = 0; i < (full ? 3 : 1); i++) {
        Result<uint64_t> k = key_ascii_dom(realm, NAMES[i], i == 0 ? 7 : i == 1 ? 4 : 7);
        if (!k.ok()) return {k.status, o};
        Result<uint64_t> p = interp::get_prop(realm, v, k.value);
        if (!p.ok()) return {p.status, o};
        // The status reports hard failures only. A getter that throws gives STATUS_OK with the
        // options read so far, and the caller has to look for the pending exception.
        if (interp::abrupt(realm)) return {STATUS_OK, o};
        // An undefined capture or once counts as false, but an undefined passive keeps -1, so {
        // passive: undefined } still gets the default of its type while { passive: false }
        // overrides it.
        const uint8_t b = interp::to_boolean(realm, p.value) ? 1 : 0;
        if (i == 0) o.capture = b;
        else if (i == 1) o.once = b;
        else if (!val::is_undefined(p.value)) o.passive = int8_t(b);
    }
    return {STATUS_OK, o};
}

bool type_is(uint64_t type, const char* lit) {
    uint64_t n = 0;
    while (lit[n]) n++;
    // Comparing lengths first keeps str_at inside the string and rejects prefixes such as "touch"
    // for "touchstart".
    if (val::str_len(type) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(type, i) != uint8_t(lit[i])) return false;
    return true;
}

// Adding and removing share the argument handling and then part ways. The type conversion and the
// option getters can run script, so they come before the list is fetched, and no list pointer or
// length is held across them.
Result<uint64_t> register_listener(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    const EvTarget et = event_target(h, this_v);
    Node* t = et.node;
    if (!t && !et.window) return not_a_node(realm);
    Result<uint64_t> type = interp::to_string(realm, arg(realm, args, 0));
    if (!type.ok()) return type;
    // A throwing conversion leaves the empty type and the exception pending for the caller.
    const uint64_t ty = interp::abrupt(realm) || !val::is_string(type.value) ? val::as_value(realm->empty_str)
                                                                             : type.value;
    const uint64_t cb = arg(realm, args, 1);
    // With an exception already pending from the type conversion, the options are not read, so
    // their getters do not run on top of it.
    const bool pending = interp::abrupt(realm);
    Options o{0, 0, -1};
    if (!pending) {
        Result<Options> ro = read_options(realm, arg(realm, args, 2), id == NID_ADD_EVENT_LISTENER);
        if (!ro.ok()) return {ro.status, 0};
        o = ro.value;
    }
    // A record is found by type, callback and capture alone; once and passive play no part. The
    // lookup passes create = 0, so removing from a target without listeners allocates nothing.
    if (id == NID_REMOVE_EVENT_LISTENER) {
        Result<ListenerList*> l = et.window ? window_listeners(h, 0) : listeners_of(h, t, 0);
        if (!l.ok()) return {l.status, 0};
        if (!l.value) return undef(realm);
        const uint64_t n = gc::vec_len(l.value->recs);
        for (uint64_t i = 0; i < n; i++) {
            Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
            if (!r || (r->bits & LS_REMOVED) || ((r->bits & LS_CAPTURE) != 0) != (o.capture != 0)) continue;
            // Callbacks match by identity: a second function with the same source text does not
            // remove the first.
            if (!interp::strict_equals(realm, r->callback, cb) || !val::str_equal(r->type, ty)) continue;
            // Registration refuses a second listener of the same type, callback and capture.
            listener_drop(l.value, r);
            // The drop may compact the vector at once, after which n and i no longer fit it, so
            // the search has to end here.
            break;
        }
        return undef(realm);
    }
    // The callback is an EventListener: null and undefined register nothing, any other value
    // that is not an object is a TypeError, and an object without a call is used through its
    // handleEvent method.
    if (val::is_nullish(cb) || interp::abrupt(realm)) return undef(realm);
    if (!val::is_object(cb)) return type_err(realm, "the listener is not an object", 29);
    uint8_t passive = 0;
    // The default is settled at registration and stored in the record. For the window the main
    // document stands in as the node, so a "wheel" listener on the window becomes passive unless
    // the options say otherwise.
    if (o.passive < 0) {
        Result<uint8_t> d = passiv_vorgabe(h, realm, et.window ? h.main_document : t, ty);
        if (!d.ok()) return {d.status, 0};
        passive = d.value;
    } else {
        passive = uint8_t(o.passive);
    }
    Result<ListenerList*> l = et.window ? window_listeners(h, 1) : listeners_of(h, t, 1);
    if (!l.ok() || !l.value) return {STATUS_NO_MEMORY, 0};
    const uint64_t n = gc::vec_len(l.value->recs);
    for (uint64_t i = 0; i < n; i++) {
        // Removed records do not count as duplicates. A once listener is marked removed before it
        // is called, so it can add itself again from inside its own call.
        const Listener* r = gc::vec_get_ref<Listener>(l.value->recs, i);
        if (!r || (r->bits & LS_REMOVED) || ((r->bits & LS_CAPTURE) != 0) != (o.capture != 0)) continue;
        // The first registration wins: adding the same listener again with another once or passive
        // value leaves the existing record as it is.
        if (interp::strict_equals(realm, r->callback, cb) && val::str_equal(r->type, ty)) return undef(realm);
    }
    // The listener type is registered by now, because list_of_key calls types_ready before it
    // makes any list.
    Result<Listener*> r = gc::make<Listener>(g_listener_type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    // For a window listener t is null.
    gc::set(r.value, &r.value->target, t);
    gc::set(r.value, &r.value->callback, cb);
    gc::set(r.value, &r.value->type, ty);
    r.value->bits = (o.capture ? LS_CAPTURE : 0) | (o.once ? LS_ONCE : 0) | (passive ? LS_PASSIVE : 0);
    // New records go to the end, so listeners run in the order they were added. A walk in progress
    // took its length earlier and does not reach this one.
    if (gc::vec_push_ref(l.value->recs, r.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return undef(realm);
}

// The receiver picks the path: the window gets a path of its own with one entry, a node gets its
// ancestor chain. The event may be a native object or a script subclass instance, which event_of
// resolves to its linked event.
Result<uint64_t> dispatch_event(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    const EvTarget et = event_target(h, this_v);
    const uint64_t a0 = arg(realm, args, 0);
    Result<DomObj*> ev = event_of(realm, a0);
    if (!ev.ok()) return {ev.status, 0};
    if ((!et.node && !et.window) || !event_kind(ev.value)) return not_a_node(realm);
    // An event runs one dispatch at a time.
    if (ev_flags(ev.value) & EV_DISPATCH) return dom_throw(realm, 11, "the event is being dispatched", 29);
    // Listeners receive the native event, not the subclass instance, so the instance's fields have
    // to be copied over before the dispatch starts.
    uint32_t st = event_sync(realm, a0, ev.value);
    if (st == STATUS_OK)
        st = et.window ? dispatch_at_window(h, realm, ev.value) : do_dispatch(h, realm, et.node, ev.value);
    if (st != STATUS_OK) return {st, 0};
    // The dispatch does not clear EV_CANCELED, so an event canceled in an earlier dispatch gives
    // false again unless initEvent resets it.
    return {STATUS_OK, boolean(realm, (ev_flags(ev.value) & EV_CANCELED) == 0)};
}

// new Event(type, options) and the interfaces that share it.
Result<uint64_t> construct_event(DomHost& h, Realm* realm, uint64_t this_v, Args* args, uint64_t nt) {
    // An interface object is a constructor only: a call without new throws.
    if (!val::is_object(nt)) return type_err(realm, "the constructor needs new", 25);
    Result<uint64_t> type = interp::to_string(realm, arg(realm, args, 0));
    if (!type.ok()) return type;
    const uint64_t ty = interp::abrupt(realm) || !val::is_string(type.value) ? val::as_value(realm->empty_str)
                                                                             : type.value;
    uint64_t flags = 0;
    const uint64_t opts = arg(realm, args, 1);
    // Options that are not an object are ignored, and so are all options once the type conversion
    // has thrown.
    if (val::is_object(opts) && !interp::abrupt(realm)) {
        static const struct {
            const char* name;
            uint64_t n;
            uint64_t bit;
        } BITS[] = {{"bubbles", 7, EV_BUBBLES}, {"cancelable", 10, EV_CANCELABLE}, {"composed", 8, EV_COMPOSED}};
        for (const auto& b : BITS) {
            Result<uint64_t> k = key_ascii_dom(realm, b.name, b.n);
            if (!k.ok()) return k;
            Result<uint64_t> p = interp::get_prop(realm, opts, k.value);
            if (!p.ok()) return p;
            // The remaining options are not read after a throwing getter. The event is still
            // built, with the exception left pending for the caller.
            if (interp::abrupt(realm)) break;
            if (interp::to_boolean(realm, p.value)) flags |= b.bit;
        }
    }
    Result<DomObj*> ev = event_new(h, realm, ty, flags);
    if (!ev.ok()) return {ev.status, 0};
    // new MouseEvent(...) is a MouseEvent: the prototype comes from new.target.
    if (val::is_object(nt) && !interp::abrupt(realm)) {
        Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
        if (!pk.ok()) return pk;
        Result<uint64_t> p = interp::get_prop(realm, nt, pk.value);
        if (!p.ok()) return p;
        // When new.target's prototype is not an object, the event keeps the one it got from
        // event_new.
        if (!interp::abrupt(realm) && val::is_object(p.value)) val::obj_set_proto(ev.value, val::as_obj(p.value));
    }
    // Linking comes last because event_link may set the prototype once more, to that of the
    // subclass instance.
    const uint32_t st = event_link(realm, this_v, ev.value);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(ev.value)};
}

// The path is rebuilt from the tree as it stands at the call, target first, so moving the target
// changes the result. A window target gives one entry, and an event without a target gives an
// empty array.
Result<uint64_t> composed_path(DomHost& h, Realm* realm, DomObj* ev) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    Node* t = reinterpret_cast<Node*>(ev->payload);
    uint64_t n = 0;
    if (ev->extra6) {
        if (val::elems_push(realm, a.value, ev->extra6) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        n++;
    } else if (t) {
        Result<gc::GcVec*> path = event_path(h, t, ev_type(ev));
        if (!path.ok()) return {path.status, 0};
        const uint64_t len = gc::vec_len(path.value);
        for (uint64_t i = 0; i < len; i++) {
            const uint64_t e = gc::vec_get(path.value, i);
            uint64_t v = val::as_value(h.window_obj);
            // A path entry is either a node or the window object, and nothing in the word tells
            // which. It must be compared with the window before it is cast to Node.
            if (!h.window_obj || e != reinterpret_cast<uint64_t>(h.window_obj)) {
                Result<uint64_t> w = wrap_node(h, realm, reinterpret_cast<Node*>(e));
                if (!w.ok()) return w;
                v = w.value;
            }
            if (val::elems_push(realm, a.value, v) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            n++;
        }
    }
    Result<bool> sl = val::array_set_length(realm, a.value, n);
    if (!sl.ok()) return {sl.status, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

}  // namespace

// ---- Event objects ----

uint64_t ev_flags(const DomObj* ev) { return val::is_smi(ev->extra2) ? uint64_t(val::smi_int(ev->extra2)) : 0; }
// Replaces the whole flag word, so a caller that changes one bit has to pass the others along from
// ev_flags.
void ev_set_flags(DomObj* ev, uint64_t flags) { gc::set(ev, &ev->extra2, val::smi_new(int64_t(flags))); }
uint64_t ev_type(const DomObj* ev) { return ev->extra1; }

// Accepts native events only and does not follow the subclass link; event_of does that.
DomObj* as_event(uint64_t v) {
    DomObj* o = as_dom(v);
    return event_kind(o) ? o : nullptr;
}

// Slots of an event: extra1 type, extra2 flags, extra3 creation time and phase, extra4 current
// target, extra5 the custom detail. The target is the node in payload or the window in extra6; a
// dispatch sets one and clears the other.
Result<DomObj*> event_new(DomHost& h, Realm* realm, uint64_t type, uint64_t flags) {
    Result<DomObj*> o = dom_obj(h, realm, P_EVENT, 0, KIND_EVENT);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(o.value, &o.value->extra1, type);
    ev_set_flags(o.value, flags);
    // The time stamp is taken once, on the clock of the document whose realm made the event.
    const uint64_t us = uint64_t(perf_jetzt_ms(h) * 1000.0 + 0.5);
    // The time is in whole microseconds above two phase bits: 1.5 ms gives us = 1500, stored as
    // 6000 plus the phase. The timeStamp getter reverses it: 6000 >> 2 = 1500, divided by 1000 is
    // 1.5.
    gc::set(o.value, &o.value->extra3, val::smi_new(int64_t((us << 2) | PHASE_NONE)));
    return o;
}

// ---- Listeners ----

namespace {

// The list kept under a key of the listener map: a node, or the window object.
Result<ListenerList*> list_of_key(DomHost& h, uint64_t key, uint8_t create) {
    // A null key, such as the window before its object exists, gives no list and no error. Callers
    // must treat a null list apart from a failed status.
    if (!key) return {STATUS_OK, nullptr};
    uint64_t w = 0;
    if (h.listeners && gc::map_get(h.listeners, key, &w) && w != 0)
        return {STATUS_OK, reinterpret_cast<ListenerList*>(w)};
    if (!create) return {STATUS_OK, nullptr};
    if (types_ready() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (!h.listeners) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, nullptr};
        h.listeners = m.value;  // the host is a scanned range, not a collected record
    }
    Result<ListenerList*> l = gc::make<ListenerList>(g_list_type);
    if (!l.ok() || !l.value) return {STATUS_NO_MEMORY, nullptr};
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    // The vector is attached before the list enters the map, so every list found there has recs
    // and callers use it without a check.
    gc::set(l.value, &l.value->recs, v.value);
    if (gc::map_put(h.listeners, key, reinterpret_cast<uint64_t>(l.value)) != STATUS_OK)
        return {STATUS_NO_MEMORY, nullptr};
    return l;
}

}  // namespace

// Nodes and the window share one map, keyed by object address.
Result<ListenerList*> listeners_of(DomHost& h, Node* n, uint8_t create) {
    return list_of_key(h, reinterpret_cast<uint64_t>(n), create);
}

Result<ListenerList*> window_listeners(DomHost& h, uint8_t create) {
    return list_of_key(h, reinterpret_cast<uint64_t>(h.window_obj), create);
}

// Marks the record and leaves it in place, so indices of running walks stay valid. The early
// return keeps a record from being counted twice in removed. With no walk running the list may be
// compacted right here, so the caller must not go on indexing with old positions.
void listener_drop(ListenerList* l, Listener* r) {
    if (!r || (r->bits & LS_REMOVED)) return;
    r->bits |= LS_REMOVED;
    l->removed++;
    maybe_compact(l);
}

// A count rather than a flag, because a listener may dispatch on the same target again: the inner
// walk raises it to 2, its end brings it back to 1, and only the outer end allows compaction.
void walk_begin(ListenerList* l) { l->walkers++; }
void walk_end(ListenerList* l) {
    if (l->walkers) l->walkers--;
    maybe_compact(l);
}

// Gives 1 for the four touch and wheel types when the node is the main document, its root or its
// body, otherwise 0. A "wheel" listener on a div is therefore not passive by default. During a
// passive listener preventDefault has no effect.
Result<uint8_t> passiv_vorgabe(DomHost& h, Realm* realm, Node* n, uint64_t type) {
    (void)realm;
    if (!type_is(type, "touchstart") && !type_is(type, "touchmove") && !type_is(type, "wheel") &&
        !type_is(type, "mousewheel"))
        return {STATUS_OK, 0};
    Node* doc = h.main_document;
    if (!doc) return {STATUS_OK, 0};
    const bool hit = n == doc || n == doc_root(h) || n == doc_body(h);
    return {STATUS_OK, uint8_t(hit ? 1 : 0)};
}

// Yields a node, or window = 1 with no node. Neither one means the receiver is no event target,
// which callers report through not_a_node.
EvTarget event_target(DomHost& h, uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    // The window itself, and a call without a this value of its own, act on the window.
    if (!o) return h.window_obj ? EvTarget{nullptr, 1} : EvTarget{h.main_document, 0};
    // A frame's window listens through its frame element, where its messages arrive.
    if (o->kind == KIND_FRAME_WINDOW) {
        Node* f = reinterpret_cast<Node*>(o->payload);
        return ist_rahmen(f) ? EvTarget{f, 0} : EvTarget{h.main_document, 0};
    }
    if (o->kind != KIND_NODE) return {nullptr, 0};
    return {reinterpret_cast<Node*>(o->payload), 0};
}

// ---- The subclass link ----

void c074_evsub(uint8_t on) { g_evsub = on ? 1 : 0; }

Result<uint64_t> ev_link_key(Realm* realm) { return key_ascii_dom(realm, "__tamrel_event__", 16); }

// Covers a script class extending Event, where this is the script's own object and not a native
// one. The link property has no attribute bits, so it is neither writable, enumerable nor
// configurable.
uint32_t event_link(Realm* realm, uint64_t this_v, DomObj* ev) {
    if (!g_evsub || !val::is_object(this_v) || as_dom(this_v)) return STATUS_OK;
    Result<uint64_t> k = ev_link_key(realm);
    if (!k.ok()) return k.status;
    JsObj* o = val::as_obj(this_v);
    const uint32_t st = interp::define_value(realm, o, k.value, val::as_value(ev), 0);
    if (st != STATUS_OK) return st;
    // Listeners are handed the native event, so it takes over the instance's prototype and the
    // subclass methods work on it.
    if (o->proto) val::obj_set_proto(ev, o->proto);
    return STATUS_OK;
}

// Returns any native object as it is, even one that is not an event, so callers check event_kind
// themselves. A null value with STATUS_OK means there is no link. Reading the own property
// directly runs no script.
Result<DomObj*> event_of(Realm* realm, uint64_t v) {
    if (DomObj* d = as_dom(v)) return {STATUS_OK, d};
    if (!g_evsub || !val::is_object(v)) return {STATUS_OK, nullptr};
    Result<uint64_t> k = ev_link_key(realm);
    if (!k.ok()) return {k.status, nullptr};
    const val::Prop* p = val::obj_get_own(val::as_obj(v), k.value);
    if (!p || (p->attrs & val::ATTR_ACCESSOR)) return {STATUS_OK, nullptr};
    DomObj* e = as_dom(p->value);
    return {STATUS_OK, event_kind(e) ? e : nullptr};
}

// Copies the instance's own data properties, so a field set after super(), say this.n = 5, is
// visible to listeners as ev.n. It runs on each dispatch and picks up later changes, but writes to
// the native event do not flow back. Accessors are skipped, so no getter runs.
uint32_t event_sync(Realm* realm, uint64_t v, DomObj* ev) {
    if (!val::is_object(v) || as_dom(v)) return STATUS_OK;
    Result<uint64_t> lk = ev_link_key(realm);
    if (!lk.ok()) return lk.status;
    JsObj* o = val::as_obj(v);
    Result<gc::GcVec*> keys = interp::own_string_keys_v(realm, o);
    if (!keys.ok()) return keys.status;
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        const uint64_t k = gc::vec_get(keys.value, i);
        // Copying the link would give the event a property that refers to itself.
        if (k == lk.value) continue;
        const val::Prop* p = val::obj_get_own(o, k);
        if (!p || (p->attrs & val::ATTR_ACCESSOR)) continue;
        const uint32_t st = interp::define_value(realm, ev, k, p->value, p->attrs);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// ---- The natives ----

Result<uint64_t> event_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // These ids need no event as their receiver, so they are handled before this_v is resolved.
    switch (id) {
        case NID_ADD_EVENT_LISTENER:
        case NID_REMOVE_EVENT_LISTENER: return register_listener(h, realm, id, this_v, args);
        case NID_DISPATCH_EVENT: return dispatch_event(h, realm, this_v, args);
        case NID_EVENT_CTOR: return construct_event(h, realm, this_v, args, nt);
        case NID_ILLEGAL_CTOR: return ce_building_fn(h, realm, nt);
        case NID_CREATE_EVENT: {
            // document.createEvent: a plain Event of the empty type, whatever interface is named.
            Result<DomObj*> ev = event_new(h, realm, val::as_value(val::str_empty(realm)), 0);
            if (!ev.ok()) return {ev.status, 0};
            return {STATUS_OK, val::as_value(ev.value)};
        }
        default: break;
    }
    Result<DomObj*> e = event_of(realm, this_v);
    if (!e.ok()) return {e.status, 0};
    DomObj* ev = event_kind(e.value) ? e.value : nullptr;
    if (!ev) {
        // On a wrong receiver the methods and setters report an error, while the getters fall
        // through to undefined.
        if (id == NID_PREVENT_DEFAULT || id == NID_STOP_PROPAGATION || id == NID_STOP_IMMEDIATE ||
            id == NID_INIT_EVENT || id == NID_EV_CANCEL_BUBBLE_SET || id == NID_EV_RETURN_VALUE_SET)
            return not_a_node(realm);
        return undef(realm);
    }
    // Taken once for all cases. Converting to boolean runs no script, so the value is still
    // current when the setters write it back with their bit added.
    const uint64_t f = ev_flags(ev);
    switch (id) {
        case NID_PREVENT_DEFAULT:
            // The bit is set only on a cancelable event and outside a passive listener; otherwise
            // the call is silently ignored.
            if (!(f & EV_IN_PASSIVE) && (f & EV_CANCELABLE)) ev_set_flags(ev, f | EV_CANCELED);
            return undef(realm);
        case NID_EV_CANCEL_BUBBLE: return {STATUS_OK, boolean(realm, f & EV_STOP)};
        case NID_EV_RETURN_VALUE: return {STATUS_OK, boolean(realm, !(f & EV_CANCELED))};
        // Each setter only ever sets its bit: cancelBubble = false and returnValue = true change
        // nothing, as the DOM standard has it.
        case NID_EV_CANCEL_BUBBLE_SET:
            if (interp::to_boolean(realm, arg(realm, args, 0))) ev_set_flags(ev, f | EV_STOP);
            return undef(realm);
        case NID_EV_RETURN_VALUE_SET:
            if (!interp::to_boolean(realm, arg(realm, args, 0)) && !(f & EV_IN_PASSIVE) && (f & EV_CANCELABLE))
                ev_set_flags(ev, f | EV_CANCELED);
            return undef(realm);
        // EV_STOP alone still lets the remaining listeners of the current entry in this pass run;
        // EV_STOP_NOW, set by the next case, ends that list too.
        case NID_STOP_PROPAGATION: ev_set_flags(ev, f | EV_STOP); return undef(realm);
        case NID_STOP_IMMEDIATE: ev_set_flags(ev, f | EV_STOP | EV_STOP_NOW); return undef(realm);
        case NID_INIT_EVENT: {
            // An init during the event's own dispatch changes nothing.
            if (f & EV_DISPATCH) return undef(realm);
            Result<uint64_t> type = interp::to_string(realm, arg(realm, args, 0));
            if (!type.ok()) return type;
            const uint64_t ty = interp::abrupt(realm) || !val::is_string(type.value)
                                    ? val::as_value(realm->empty_str)
                                    : type.value;
            gc::set(ev, &ev->extra1, ty);
            // Both target slots are cleared, so the event has no target until the next dispatch
            // sets one.
            gc::set(ev, &ev->payload, uint64_t(0));
            gc::set(ev, &ev->extra6, uint64_t(0));
            // The stop and canceled bits start anew; composed is the constructor's alone.
            uint64_t nf = f & EV_COMPOSED;
            if (interp::to_boolean(realm, arg(realm, args, 1))) nf |= EV_BUBBLES;
            if (interp::to_boolean(realm, arg(realm, args, 2))) nf |= EV_CANCELABLE;
            ev_set_flags(ev, nf);
            return undef(realm);
        }
        case NID_EV_TYPE: return {STATUS_OK, ev->extra1 ? ev->extra1 : val::as_value(realm->empty_str)};
        case NID_EV_TARGET:
            // The window target takes precedence because payload is 0 whenever extra6 is set by a
            // dispatch.
            if (ev->extra6) return {STATUS_OK, ev->extra6};
            return wrap_node(h, realm, reinterpret_cast<Node*>(ev->payload));
        case NID_EV_CURRENT_TARGET: return {STATUS_OK, ev->extra4 ? ev->extra4 : val::realm_null(realm)};
        case NID_EV_PHASE:
            return {STATUS_OK, val::smi_new(val::is_smi(ev->extra3) ? val::smi_int(ev->extra3) & EV_PHASE_MASK : 0)};
        case NID_EV_TIME_STAMP: {
            const uint64_t w = val::is_smi(ev->extra3) ? uint64_t(val::smi_int(ev->extra3)) : 0;
            return val::realm_num(realm, double(w >> 2) / 1000.0);
        }
        case NID_EV_BUBBLES: return {STATUS_OK, boolean(realm, f & EV_BUBBLES)};
        case NID_EV_CANCELABLE: return {STATUS_OK, boolean(realm, f & EV_CANCELABLE)};
        case NID_EV_DEFAULT_PREVENTED: return {STATUS_OK, boolean(realm, f & EV_CANCELED)};
        case NID_COMPOSED_PATH: return composed_path(h, realm, ev);
        case NID_EV_COMPOSED: return {STATUS_OK, boolean(realm, f & EV_COMPOSED)};
        case NID_EV_IS_TRUSTED: return {STATUS_OK, boolean(realm, false)};
        default: return undef(realm);
    }
}

// CustomEvent(type, options): an Event with the options' "detail" (null when absent).
Result<uint64_t> custom_event_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == NID_CUSTOM_EVENT_CTOR) {
        Result<uint64_t> e = construct_event(h, realm, this_v, args, nt);
        // If the type or an option threw, detail is not read at all.
        if (!e.ok() || interp::abrupt(realm)) return e;
        DomObj* ev = as_event(e.value);
        uint64_t detail = val::realm_null(realm);
        const uint64_t opts = arg(realm, args, 1);
        if (val::is_object(opts)) {
            Result<uint64_t> k = key_ascii_dom(realm, "detail", 6);
            if (!k.ok()) return k;
            Result<uint64_t> d = interp::get_prop(realm, opts, k.value);
            if (!d.ok()) return d;
            // An explicit undefined counts as absent, so detail stays null; values such as 0 or
            // false are kept.
            if (!interp::abrupt(realm) && !val::is_undefined(d.value)) detail = d.value;
        }
        if (ev) gc::set(ev, &ev->extra5, detail);
        return e;
    }
    Result<DomObj*> e = event_of(realm, this_v);
    if (!e.ok()) return {e.status, 0};
    DomObj* ev = event_kind(e.value) ? e.value : nullptr;
    // An event that never got a detail has 0 in the slot, which reads as null.
    if (id == NID_CUSTOM_DETAIL) return {STATUS_OK, ev && ev->extra5 ? ev->extra5 : val::realm_null(realm)};
    if (id == NID_INIT_CUSTOM_EVENT) {
        if (!ev) return not_a_node(realm);
        // Checked here as well as in event_fn, whose early return looks like success and would let
        // detail be overwritten in the middle of a dispatch.
        if (ev_flags(ev) & EV_DISPATCH) return undef(realm);
        Result<uint64_t> r = event_fn(h, realm, NID_INIT_EVENT, this_v, args, 0);
        // When the type conversion throws, the old detail stays.
        if (!r.ok() || interp::abrupt(realm)) return r;
        // detail is optional with null for its default.
        const uint64_t d = arg(realm, args, 3);
        gc::set(ev, &ev->extra5, val::is_undefined(d) ? val::realm_null(realm) : d);
        return r;
    }
    return undef(realm);
}

}  // namespace domjs
