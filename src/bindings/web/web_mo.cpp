// MutationObserver. The DOM core hands every change to mo_sink while some observer has a
// registration; the sink finds the interested observers among the registrations of the changed
// node and its ancestors as the tree stands at the change (DOM Standard, "queue a mutation
// record"), queues one MutationRecord object per observer and queues the delivery job. The job
// (the notify function) hands each observer its records, in the order the observers were made.
// A node removed from an observed subtree gets transient registrations that last until the
// observer's next delivery, so changes inside it are still reported until then.
#include <cstring>

#include "bindings/web/web.h"

namespace webjs {

namespace {

uint32_t g_observer_type = 0;
uint32_t g_reg_type = 0;

// Ancestors a change's walk visits at most (far beyond any tree the DOM builds).
constexpr uint64_t ANCESTORS_MAX = uint64_t(1) << 22;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Finds the observer behind a this value, or null. The object carries its index in w.observers, so
// no search is needed; a negative or too large index fails before the list is read.
Observer* obs_of(const WebState& w, uint64_t this_v) {
    const int64_t i = slot_of(this_v);
    if (i < 0 || uint64_t(i) >= gc::vec_len(w.observers)) return nullptr;
    Observer* o = gc::vec_get_ref<Observer>(w.observers, uint64_t(i));
    // The index alone would take any object whose word happens to be small for an observer.
    return o && val::as_value(o->object) == this_v ? o : nullptr;
}

Result<gc::GcVec*> fresh_vec() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// Removes the first entry equal to word and closes the gap, keeping the order: taking b from [a,
// b, c] copies c to index 1 and pops the last slot, which leaves [a, c]. A word that is not in the
// list changes nothing.
void vec_remove(gc::GcVec* v, uint64_t word) {
    const uint64_t n = gc::vec_len(v);
    for (uint64_t i = 0; i < n; i++) {
        if (gc::vec_get(v, i) != word) continue;
        for (uint64_t j = i + 1; j < n; j++) gc::vec_set(v, j - 1, gc::vec_get(v, j));
        (void)gc::vec_pop(v);
        return;
    }
}

// Takes a registration out of its node's list (and the node out of the map when none is left).
void unregister(WebState& w, Reg* r) {
    uint64_t list = 0;
    if (!gc::map_get(w.mo_regs, reinterpret_cast<uint64_t>(r->node), &list)) return;
    gc::GcVec* v = reinterpret_cast<gc::GcVec*>(list);
    vec_remove(v, reinterpret_cast<uint64_t>(r));
    // An emptied list must leave the map, because logging_follow takes a count of zero to mean
    // that nobody observes anything.
    if (gc::vec_len(v) == 0) (void)gc::map_remove(w.mo_regs, reinterpret_cast<uint64_t>(r->node));
}

[[nodiscard]] uint32_t register_at(WebState& w, Reg* r) {
    uint64_t list = 0;
    if (!gc::map_get(w.mo_regs, reinterpret_cast<uint64_t>(r->node), &list)) {
        Result<gc::GcVec*> v = fresh_vec();
        if (!v.ok()) return v.status;
        if (gc::map_put(w.mo_regs, reinterpret_cast<uint64_t>(r->node), reinterpret_cast<uint64_t>(v.value)))
            return STATUS_NO_MEMORY;
        list = reinterpret_cast<uint64_t>(v.value);
    }
    return gc::vec_push_ref(reinterpret_cast<gc::GcVec*>(list), r);
}

// source is null for a registration made by observe(); for a transient one it is the registration
// it was derived from, which drop_transients uses to tell them apart.
Result<Reg*> reg_new(Observer* o, Node* n, uint64_t options, gc::GcVec* filter, Reg* source) {
    const uint32_t t = reg_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<Reg*> r = gc::make<Reg>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set_fresh(r.value, &r.value->observer, o);
    gc::set_fresh(r.value, &r.value->node, n);
    r.value->options = options;
    gc::set_fresh(r.value, &r.value->filter, filter);
    gc::set_fresh(r.value, &r.value->source, source);
    return r;
}

// Drops the observer's transient registrations: all of them, or those that came from one source.
void drop_transients(WebState& w, Observer* o, const Reg* source) {
    // Compacts in place: keep never runs ahead of i, so no unread entry is overwritten. With
    // transients [x from A, y from B, z from A] and source A, x and z are unregistered, y moves to
    // index 0 and the vector is cut to length 1. A null source keeps none.
    gc::GcVec* t = o->transients;
    uint64_t keep = 0;
    const uint64_t n = gc::vec_len(t);
    for (uint64_t i = 0; i < n; i++) {
        Reg* r = gc::vec_get_ref<Reg>(t, i);
        if (source && r->source != source) {
            gc::vec_set(t, keep++, reinterpret_cast<uint64_t>(r));
            continue;
        }
        unregister(w, r);
    }
    gc::vec_truncate(t, keep);
}

// Switches the DOM's change log on or off to match the map. It has to follow a first registration
// or a disconnect; otherwise changes would not reach mo_sink, or would still be recorded with
// nobody to receive them. add_transients does without it, as it runs from the sink itself.
void logging_follow(WebState& w) {
    domjs::DomHost& h = *w.host;
    if (gc::map_count(w.mo_regs) != 0) {
        domjs::host_mut_on(h, 0);
        h.mut_sink = &mo_sink;
        return;
    }
    domjs::host_mut_off(h);
    h.mut_sink = nullptr;
}

Result<uint64_t> construct(WebState& w, Realm* realm, Args* args, uint64_t nt) {
    if (!val::is_object(nt)) return type_err(realm, "MutationObserver must be called with new", 40);
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, "the observer callback is not a function", 39);
    if (gc::vec_len(w.observers) >= OBSERVERS_MAX) return type_err(realm, "too many MutationObservers", 26);
    Result<JsObj*> o = val::obj_new_proto(realm, gc::vec_get_ref<JsObj>(w.protos, WP_MUTATION_OBSERVER));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    // The index this observer will get in w.observers, written before the push, so nothing in
    // between may push to that list. Entries must not be removed either: later observers would
    // shift away from the index their objects carry, and obs_of would turn them down.
    val::full(o.value)->node = gc::vec_len(w.observers);
    const uint32_t t = observer_type();
    if (t == 0) return {STATUS_NO_MEMORY, 0};
    Result<Observer*> r = gc::make<Observer>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    Observer* ob = r.value;
    Result<gc::GcVec*> a = fresh_vec();
    Result<gc::GcVec*> b = fresh_vec();
    Result<gc::GcVec*> c = fresh_vec();
    if (!a.ok() || !b.ok() || !c.ok()) return {STATUS_NO_MEMORY, 0};
    gc::set_fresh(ob, &ob->callback, cb);
    gc::set_fresh(ob, &ob->object, o.value);
    gc::set_fresh(ob, &ob->targets, a.value);
    gc::set_fresh(ob, &ob->queue, b.value);
    gc::set_fresh(ob, &ob->transients, c.value);
    if (gc::vec_push_ref(w.observers, ob) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// One member of the options dictionary: its value, and whether it was given (not undefined).
struct Opt {
    uint64_t value;
    uint8_t given;
};

// Reading may run a getter of the page, and its exception is left pending; the caller has to test
// interp::abrupt before it uses the value.
Result<Opt> read_opt(Realm* realm, uint64_t options, const char* name, uint64_t n) {
    Result<uint64_t> k = domjs::key_ascii_dom(realm, name, n);
    if (!k.ok()) return {k.status, {}};
    Result<uint64_t> v = interp::get_prop(realm, options, k.value);
    if (!v.ok()) return {v.status, {}};
    return {STATUS_OK, {v.value, uint8_t(!val::is_undefined(v.value))}};
}

// The attribute filter: a sequence of names, taken as an array-like and converted to strings.
Result<gc::GcVec*> read_filter(Realm* realm, uint64_t list) {
    // A null vector with STATUS_OK stands for a pending exception here, so observe() tests abrupt
    // before it takes the filter.
    if (!val::is_object(list)) {
        (void)type_err(realm, "attributeFilter must be a sequence of names", 43);
        return {STATUS_OK, nullptr};
    }
    Result<uint64_t> lk = domjs::key_ascii_dom(realm, "length", 6);
    if (!lk.ok()) return {lk.status, nullptr};
    Result<uint64_t> lv = interp::get_prop(realm, list, lk.value);
    if (!lv.ok() || interp::abrupt(realm)) return {lv.status, nullptr};
    Result<uint64_t> ln = interp::to_number(realm, lv.value);
    if (!ln.ok() || interp::abrupt(realm)) return {ln.status, nullptr};
    double count = 0;
    std::memcpy(&count, &ln.value, sizeof count);
    // NaN and negative lengths give an empty filter. That is not the same as no filter: an empty
    // one matches no attribute name, a null one matches all.
    if (!(count >= 0)) return fresh_vec();
    // The limit is tested on the double, so infinity is caught and the later cast to uint64_t
    // stays in range. A length of 2.5 reads two entries.
    if (count > double(FILTER_MAX)) {
        (void)type_err(realm, "attributeFilter holds too many names", 36);
        return {STATUS_OK, nullptr};
    }
    Result<gc::GcVec*> v = fresh_vec();
    if (!v.ok()) return v;
    for (uint64_t i = 0; i < uint64_t(count); i++) {
        Result<uint64_t> ik = val::realm_num(realm, double(i));
        if (!ik.ok()) return {ik.status, nullptr};
        Result<uint64_t> key = interp::to_property_key(realm, ik.value);
        if (!key.ok()) return {key.status, nullptr};
        Result<uint64_t> e = interp::get_prop(realm, list, key.value);
        if (!e.ok() || interp::abrupt(realm)) return {e.status, nullptr};
        Result<uint64_t> s = interp::to_string(realm, e.value);
        if (!s.ok() || interp::abrupt(realm)) return {s.status, nullptr};
        if (gc::vec_push(v.value, s.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return v;
}

// Checks everything first and registers last. Reading the options can run page code and throw, and
// up to that point this function has changed neither the observer nor the map.
Result<uint64_t> observe(WebState& w, Realm* realm, Observer* ob, Args* args) {
    Node* target = domjs::node_of(arg(realm, args, 0));
    if (!target) return type_err(realm, "observe needs a node as its target", 34);
    const uint64_t opts = arg(realm, args, 1);
    // The dictionary's members in the order WebIDL reads them (by name).
    static const struct {
        const char* name;
        uint64_t n;
    } NAMES[] = {{"attributeFilter", 15}, {"attributeOldValue", 17}, {"attributes", 10},  {"characterData", 13},
                 {"characterDataOldValue", 21}, {"childList", 9},    {"subtree", 7}};
    // The entries follow NAMES, so on(5) below is childList and on(6) is subtree; reordering that
    // table means renumbering these uses. Options that are not an object leave all seven as not
    // given, and the call ends in the type error for an empty mask.
    Opt o[7] = {};
    if (val::is_object(opts)) {
        for (uint64_t i = 0; i < 7; i++) {
            Result<Opt> r = read_opt(realm, opts, NAMES[i].name, NAMES[i].n);
            if (!r.ok()) return {r.status, 0};
            if (interp::abrupt(realm)) return undef(realm);
            o[i] = r.value;
        }
    }
    gc::GcVec* filter = nullptr;
    if (o[0].given) {
        Result<gc::GcVec*> f = read_filter(realm, o[0].value);
        if (!f.ok()) return {f.status, 0};
        if (interp::abrupt(realm)) return undef(realm);
        filter = f.value;
    }
    auto on = [&](uint64_t i) { return o[i].given && interp::to_boolean(realm, o[i].value); };
    uint64_t mask = 0;
    if (on(5)) mask |= MO_CHILD_LIST;
    if (on(6)) mask |= MO_SUBTREE;
    if (on(1)) mask |= MO_ATTRIBUTE_OLD_VALUE;
    if (on(4)) mask |= MO_CHARACTER_DATA_OLD_VALUE;
    // An old-value flag or a filter asks for attributes (or character data) unless it is given false.
    const bool attrs = o[2].given ? on(2) : (o[1].given || o[0].given);
    const bool chars = o[3].given ? on(3) : o[4].given;
    if (attrs) mask |= MO_ATTRIBUTES;
    if (chars) mask |= MO_CHARACTER_DATA;
    if (!(mask & (MO_CHILD_LIST | MO_ATTRIBUTES | MO_CHARACTER_DATA)))
        return type_err(realm, "observe needs one of childList, attributes", 42);
    // Reached when attributes was given as false: {attributes: false, attributeOldValue: true} is
    // refused here, while {attributeOldValue: true} alone has already switched attributes on.
    if ((mask & MO_ATTRIBUTE_OLD_VALUE) && !attrs)
        return type_err(realm, "attributeOldValue needs attributes", 34);
    if (filter && !attrs) return type_err(realm, "attributeFilter needs attributes", 32);
    if ((mask & MO_CHARACTER_DATA_OLD_VALUE) && !chars)
        return type_err(realm, "characterDataOldValue needs characterData", 41);

    // Observing a node again replaces its options (and ends what its old registration left behind).
    const uint64_t n = gc::vec_len(ob->targets);
    // n is read after the options, whose getters may themselves call observe() or disconnect() on
    // this observer.
    for (uint64_t i = 0; i < n; i++) {
        Reg* r = gc::vec_get_ref<Reg>(ob->targets, i);
        if (r->node != target) continue;
        // Only transients that came from r go; those from the observer's other targets stay. The
        // registration keeps its place in both lists, and records already queued stay queued.
        drop_transients(w, ob, r);
        r->options = mask;
        gc::set(r, &r->filter, filter);
        return undef(realm);
    }
    if (n >= TARGETS_MAX) return type_err(realm, "this observer has too many targets", 34);
    Result<Reg*> r = reg_new(ob, target, mask, filter, nullptr);
    if (!r.ok()) return {r.status, 0};
    // Each registration is held twice: by node in mo_regs, where mo_sink finds it on the way up
    // the tree, and in ob->targets, through which disconnect() takes it out again.
    if (register_at(w, r.value) != STATUS_OK || gc::vec_push_ref(ob->targets, r.value) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    logging_follow(w);
    return undef(realm);
}

// The target list is emptied only after its registrations have left the map. A delivery job
// already queued is left alone; notify() finds the empty queue and passes on.
Result<uint64_t> disconnect(WebState& w, Realm* realm, Observer* ob) {
    const uint64_t n = gc::vec_len(ob->targets);
    for (uint64_t i = 0; i < n; i++) unregister(w, gc::vec_get_ref<Reg>(ob->targets, i));
    drop_transients(w, ob, nullptr);
    gc::vec_empty(ob->targets);
    gc::vec_empty(ob->queue);
    logging_follow(w);
    return undef(realm);
}

// The observer's queued records as a new array; the queue is left empty.
Result<uint64_t> take_queue(Realm* realm, Observer* ob) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    const uint64_t n = gc::vec_len(ob->queue);
    for (uint64_t i = 0; i < n; i++)
        if (val::elems_push(realm, a.value, gc::vec_get(ob->queue, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<bool> l = val::array_set_length(realm, a.value, n);
    if (!l.ok()) return {l.status, 0};
    // Emptied only once the array is complete, so a failed allocation above leaves the records
    // queued.
    gc::vec_empty(ob->queue);
    return {STATUS_OK, val::as_value(a.value)};
}

Result<uint64_t> node_or_null(WebState& w, Realm* realm, Node* n) {
    if (!n) return {STATUS_OK, val::realm_null(realm)};
    return domjs::wrap_node(*w.host, realm, n);
}

// One MutationRecord for one observer: old is the old value it receives (0 for null).
Result<uint64_t> rec_to_js(WebState& w, Realm* realm, const domjs::MutRec* rec, uint64_t old) {
    // Built anew for each observer, since oldValue differs between them: one that asked for old
    // values gets the string and another gets null for the same change.
    Result<JsObj*> o = val::obj_new_proto(realm, gc::vec_get_ref<JsObj>(w.protos, WP_MUTATION_RECORD));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const char* type = rec->type == domjs::MUT_ATTRIBUTES       ? "attributes"
                       : rec->type == domjs::MUT_CHARACTER_DATA ? "characterData"
                                                                : "childList";
    uint64_t tn = 0;
    while (type[tn]) tn++;
    const uint64_t null_v = val::realm_null(realm);
    Result<uint64_t> v[9] = {domjs::ascii_js(realm, type, tn),
                             node_or_null(w, realm, rec->target),
                             domjs::nodes_to_list(*w.host, realm, rec->added, 0),
                             domjs::nodes_to_list(*w.host, realm, rec->removed, 0),
                             node_or_null(w, realm, rec->previous),
                             node_or_null(w, realm, rec->next),
                             {STATUS_OK, rec->attr_name ? rec->attr_name : null_v},
                             {STATUS_OK, null_v},
                             {STATUS_OK, old ? old : null_v}};
    static const struct {
        const char* name;
        uint64_t n;
    } K[9] = {{"type", 4},           {"target", 6},          {"addedNodes", 10},
              {"removedNodes", 12},  {"previousSibling", 15}, {"nextSibling", 11},
              {"attributeName", 13}, {"attributeNamespace", 18}, {"oldValue", 8}};
    for (uint64_t i = 0; i < 9; i++) {
        if (!v[i].ok()) return {v[i].status, 0};
        if (const uint32_t st = put_obj(realm, o.value, K[i].name, K[i].n, v[i].value)) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

bool in_filter(const gc::GcVec* filter, uint64_t name) {
    const uint64_t n = gc::vec_len(filter);
    for (uint64_t i = 0; i < n; i++)
        if (val::str_equal(gc::vec_get(filter, i), name)) return true;
    return false;
}

// Decides whether one registration covers the change. Away from the changed node it needs
// MO_SUBTREE: childList on a div without subtree reports a child added to the div, but not one
// added to a span inside it.
bool wants(const Reg* r, const domjs::MutRec* rec, bool at_target) {
    if (!at_target && !(r->options & MO_SUBTREE)) return false;
    switch (rec->type) {
        case domjs::MUT_ATTRIBUTES:
            if (!(r->options & MO_ATTRIBUTES)) return false;
            return !r->filter || (rec->attr_name && in_filter(r->filter, rec->attr_name));
        case domjs::MUT_CHARACTER_DATA: return (r->options & MO_CHARACTER_DATA) != 0;
        default: return (r->options & MO_CHILD_LIST) != 0;
    }
}

bool gives_old(const Reg* r, const domjs::MutRec* rec) {
    if (rec->type == domjs::MUT_ATTRIBUTES) return (r->options & MO_ATTRIBUTE_OLD_VALUE) != 0;
    if (rec->type == domjs::MUT_CHARACTER_DATA) return (r->options & MO_CHARACTER_DATA_OLD_VALUE) != 0;
    return false;
}

// The removal steps: every subtree registration above the parent follows the removed nodes.
[[nodiscard]] uint32_t add_transients(WebState& w, Reg* r, const gc::GcVec* removed) {
    Observer* ob = r->observer;
    const uint64_t n = gc::vec_len(removed);
    for (uint64_t i = 0; i < n; i++) {
        // At the limit further removed nodes go without a transient, and the change itself still
        // goes through as a success.
        if (gc::vec_len(ob->transients) >= TARGETS_MAX) return STATUS_OK;
        // The node differs, but options and filter are those of r, and r becomes the source, so
        // that observing r's target again also ends what it left on removed nodes.
        Result<Reg*> t = reg_new(ob, gc::vec_get_ref<Node>(removed, i), r->options, r->filter, r);
        if (!t.ok()) return t.status;
        if (register_at(w, t.value) != STATUS_OK || gc::vec_push_ref(ob->transients, t.value) != STATUS_OK)
            return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

// The delivery: every observer, in the order they were made, gets its queued records.
Result<uint64_t> notify(WebState& w, Realm* realm) {
    // Cleared before the callbacks run, so that a change made by one of them queues a new job;
    // cleared afterwards, that change's records would wait with no job to deliver them.
    w.host->mut_queued = 0;
    // Observers that a callback constructs lie past this count and wait for the next job.
    const uint64_t count = gc::vec_len(w.observers);
    for (uint64_t i = 0; i < count; i++) {
        Observer* ob = gc::vec_get_ref<Observer>(w.observers, i);
        // Done even for an observer with no records, because a transient ends at the next delivery
        // whether or not it caught anything.
        if (gc::vec_len(ob->transients) != 0) {
            drop_transients(w, ob, nullptr);
            logging_follow(w);
        }
        if (gc::vec_len(ob->queue) == 0) continue;
        // The queue is emptied before the call, so records that the callback's own changes cause
        // are not mixed into this array.
        Result<uint64_t> recs = take_queue(realm, ob);
        if (!recs.ok()) return recs;
        if (!val::is_callable(ob->callback)) continue;
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
        if (gc::vec_push(a.value, recs.value) != STATUS_OK ||
            gc::vec_push(a.value, val::as_value(ob->object)) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        Result<uint64_t> c = interp::call_function(realm, ob->callback, val::as_value(ob->object), a.value);
        if (!c.ok()) return c;
        // A callback that throws is reported as a listener's error; the next observers still get theirs.
        if (interp::abrupt(realm)) {
            if (realm->ctx->state == interp::ST_THROW) w.host->last_throw = realm->completion;
            w.host->listener_errors++;
            realm->ctx->state = interp::ST_NORMAL;
        }
    }
    return undef(realm);
}

}  // namespace

// Registers the layout on first use; 0 means that failed, and construct() answers
// STATUS_NO_MEMORY. The bits mark the words of Observer that hold references and have to move with
// its fields: a reference without its bit would be missed by the collector, and a plain number
// with one would be followed as a pointer.
uint32_t observer_type() {
    if (g_observer_type == 0)
        g_observer_type = gc::type_new({"Observer", sizeof(Observer), gc::TRACE_MAP,
                                        gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) |
                                            gc::ref_bit(4) | gc::ref_bit(6),
                                        nullptr});
    return g_observer_type;
}

// Bit 2 is left out for options, the one field that reg_new sets as a plain number.
uint32_t reg_type() {
    if (g_reg_type == 0)
        g_reg_type = gc::type_new({"MoReg", sizeof(Reg), gc::TRACE_MAP,
                                   gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(3) | gc::ref_bit(4), nullptr});
    return g_reg_type;
}

// Works in two passes. The first climbs from the target and marks the interested observers; the
// second goes through w.observers and queues one record for each marked one, so records are made
// in the order the observers were.
uint32_t mo_sink(domjs::DomHost& h, Realm* realm, domjs::MutRec* rec) {
    WebState* wp = static_cast<WebState*>(domjs::host_web(h));
    if (!wp || !realm || !rec->target) return STATUS_OK;
    WebState& w = *wp;
    // A number of its own for each change. An observer whose stamp equals it is marked, which
    // spares a pass to reset marks and makes two matching registrations, say on the target and on
    // the body, count once.
    const uint64_t stamp = ++w.mo_stamp;
    const bool removal = rec->type == domjs::MUT_CHILD_LIST && gc::vec_len(rec->removed) != 0;
    uint64_t steps = 0;
    for (Node* n = rec->target; n && steps < ANCESTORS_MAX; n = n->parent, steps++) {
        uint64_t list = 0;
        if (!gc::map_get(w.mo_regs, reinterpret_cast<uint64_t>(n), &list)) continue;
        const gc::GcVec* regs = reinterpret_cast<const gc::GcVec*>(list);
        // Transients added below go to the removed nodes, never to this list.
        const uint64_t k = gc::vec_len(regs);
        for (uint64_t i = 0; i < k; i++) {
            Reg* r = gc::vec_get_ref<Reg>(regs, i);
            // Comes before wants(), because a subtree registration for attributes alone does not
            // want the removal but must still follow the removed nodes.
            if (removal && (r->options & MO_SUBTREE))
                if (const uint32_t st = add_transients(w, r, rec->removed)) return st;
            if (!wants(r, rec, n == rec->target)) continue;
            Observer* ob = r->observer;
            if (ob->stamp != stamp) {
                // First match in this change: the old value of an earlier change is dropped, or an
                // observer that did not ask for one could receive it.
                ob->stamp = stamp;
                ob->old_value = 0;
            }
            // One registration asking for the old value is enough; others of the same observer do
            // not clear it.
            if (gives_old(r, rec) && rec->old_value) gc::set(ob, &ob->old_value, rec->old_value);
        }
    }
    uint8_t queued = 0;
    const uint64_t count = gc::vec_len(w.observers);
    for (uint64_t i = 0; i < count; i++) {
        Observer* ob = gc::vec_get_ref<Observer>(w.observers, i);
        if (ob->stamp != stamp) continue;
        if (gc::vec_len(ob->queue) >= QUEUE_MAX) continue;
        Result<uint64_t> o = rec_to_js(w, realm, rec, ob->old_value);
        if (!o.ok()) return o.status;
        if (gc::vec_push(ob->queue, o.value) != STATUS_OK) return STATUS_NO_MEMORY;
        queued = 1;
    }
    // One job serves all changes until it runs, as notify() clears mut_queued. The flag is set
    // after the push has succeeded; set before, a failed push would block later jobs.
    if (queued && !h.mut_queued && w.notify) {
        if (val::realm_job_push(realm, w.notify) != STATUS_OK) return STATUS_NO_MEMORY;
        h.mut_queued = 1;
    }
    return STATUS_OK;
}

Result<uint64_t> mo_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // These three ids are handled before the lookup, since none of them is called on an existing
    // observer.
    if (id == NID_MO_CTOR) return construct(w, realm, args, nt);
    if (id == NID_MO_NOTIFY) return notify(w, realm);
    if (id == NID_MO_RECORD) return type_err(realm, "Illegal constructor", 19);
    Observer* ob = obs_of(w, this_v);
    if (!ob) return type_err(realm, "not a MutationObserver", 22);
    switch (id) {
        case NID_MO_OBSERVE: return observe(w, realm, ob, args);
        case NID_MO_DISCONNECT: return disconnect(w, realm, ob);
        case NID_MO_TAKE_RECORDS: return take_queue(realm, ob);
        default: return undef(realm);
    }
}

}  // namespace webjs
