// Web Storage: localStorage and sessionStorage of the document's origin, the Storage members, and
// the three interpreter hooks that make the Storage object's own properties the items.
//
// The wrapper's own properties follow every change at once (a define or a delete of that one
// property), so a read never rebuilds them; only a script's delete of a property is found by the
// write-back before the next member call or property access. A storage event goes to the other
// documents of the origin, never to the one that made the change: here the windows of the page's
// frames of its own origin (the scripts of one document run at a time, and frame documents run
// none), each through a task of its own, so a listener that changes the storage again queues the
// next round rather than nesting.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bindings/events/events.h"
#include "bindings/events/rahmen.h"
#include "bindings/net/net.h"
#include "js/value/val_heap.h"

namespace netjs {

namespace {

// Keeps each store as parallel key and value vectors in insertion order, with a map from property
// key to slot, and mirrors the items as own properties of a wrapper object. Scripts come in
// through storage_fn or through the set, sync and dirty hooks, and both ways of writing an item
// end in put. Before items are used, sync_out must carry script deletes into the store;
// materialise then brings a lagging wrapper up to date. The version and shown counters tell
// whether it lags, and the unsaved flags tell netz_storage_flush what to write.
constexpr uint64_t ATTRS = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
// Holes and the dead prefix are closed up when they outnumber the items (and are more than this).
constexpr uint64_t COMPACT_MIN = 64;

uint32_t g_store_type = 0;

// The first five words of a Store are its references, and the assertion pins kind as the sixth. A
// reference added to the record must come before kind, with the count and the assertion raised, or
// the collector will not trace it.
uint32_t store_type() {
    if (g_store_type != 0) return g_store_type;
    uint64_t refs = 0;
    for (uint32_t i = 0; i < 5; i++) refs |= gc::ref_bit(i);
    static_assert(offsetof(Store, kind) == 5 * 8);
    g_store_type = gc::type_new({"Store", sizeof(Store), gc::TRACE_MAP, refs, nullptr});
    return g_store_type;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }

JsObj* wrapper_of(const Store* s) { return s->wrapper ? reinterpret_cast<JsObj*>(s->wrapper) : nullptr; }

// Whether the key names a member of Storage.prototype: such items are never own properties.
bool proto_owns(Netz& n, uint64_t key) {
    JsObj* p = net_proto(n, P_STORAGE);
    return p && val::obj_has_own(p, key);
}

// The vectors hold the items' strings, while the index and the wrapper are addressed by property
// key; this turns the first into the second.
Result<uint64_t> key_of_str(Realm* realm, uint64_t s) {
    Result<val::Key> k = val::key_for_str(realm, val::as_str(s));
    if (!k.ok()) return {k.status, 0};
    return {STATUS_OK, k.value};
}

// The index holds slot + 2, so slot 0 is stored as 2 and anything below 2 is no slot. Each map_put
// on the index must add the same 2.
uint64_t slot_of(const Store* s, uint64_t key) {
    uint64_t e = 0;
    if (!gc::map_get(s->index, key, &e) || e < 2) return STORE_NONE;
    return e - 2;
}

uint32_t store_event(Netz& n, Realm* realm, Store* s, uint64_t key, uint64_t old_v, uint64_t new_v);

// Called once the wrapper already has the change: shown then catches up with version, and
// materialise has nothing to do. Without a wrapper shown stays behind, which is harmless since
// wrap resets it.
void changed(Netz& n, Store* s) {
    s->version++;
    if (wrapper_of(s)) s->shown = s->version;
    s->unsaved = 1;
    n.stores_unsaved = 1;
}

// Shows one item without touching the rest. For a name the prototype owns, the item stays in the
// store but loses its own property, so that the Storage member remains reachable.
uint32_t mirror_put(Netz& n, Store* s, uint64_t key, uint64_t value) {
    JsObj* w = wrapper_of(s);
    if (!w) return STATUS_OK;
    // A name the prototype took since the item was shown is no own property any more.
    if (proto_owns(n, key)) {
        (void)val::obj_delete_own(w, key);
        return STATUS_OK;
    }
    return val::obj_put_fields(w, key, value, 0, ATTRS).status;
}

void mirror_del(Store* s, uint64_t key) {
    if (JsObj* w = wrapper_of(s)) (void)val::obj_delete_own(w, key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Store record

uint64_t js_bytes(uint64_t v) {
    if (!val::is_string(v)) return 0;
    const uint64_t n = val::str_len(v);
    uint64_t bytes = 0;
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t u = val::str_at(v, i);
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && val::str_at(v, i + 1) >= 0xDC00 &&
                   val::str_at(v, i + 1) <= 0xDFFF) {
            bytes += 4;
            i++;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

void store_origin(const Url& u, Buf& b) {
    // Replaces what b held in this case. The text "null" is what origin_kept looks for to keep
    // such items off the shelf.
    if (!u.valid || u.host_len == 0) {
        mem::buf_clear(b);
        mem::buf_append(b, reinterpret_cast<const uint8_t*>("null"), 4);
        return;
    }
    origin_of(u, b);
}

// Maps the position among live items to a slot, directly as long as no hole lies before it. With
// base 2 and the first hole at 5, position 2 is slot 4; position 3 starts counting at slot 5,
// skips the hole and gives slot 6.
uint64_t store_slot_at(const Store* s, uint64_t pos) {
    if (pos >= s->live) return STORE_NONE;
    if (s->first_hole == STORE_NONE || s->base + pos < s->first_hole) return s->base + pos;
    uint64_t count = s->first_hole - s->base;
    const uint64_t len = gc::vec_len(s->keys);
    for (uint64_t i = s->first_hole; i < len; i++) {
        if (gc::vec_get(s->keys, i) == 0) continue;
        if (count == pos) return i;
        count++;
    }
    return STORE_NONE;
}

namespace {

// Builds a new map because closing up moves the slots. It is installed once complete, so a failure
// leaves the old map in place.
uint32_t reindex(Realm* realm, Store* s) {
    Result<gc::GcMap*> m = gc::map_new(0);
    if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
    const uint64_t len = gc::vec_len(s->keys);
    for (uint64_t i = 0; i < len; i++) {
        const uint64_t key = gc::vec_get(s->keys, i);
        if (key == 0) continue;
        Result<uint64_t> pk = key_of_str(realm, key);
        if (!pk.ok()) return pk.status;
        if (gc::map_put(m.value, pk.value, i + 2) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    gc::set(s, &s->index, m.value);
    return STATUS_OK;
}

// Copies the live items in order, so [0, 0, a, 0, b] with base 2 becomes [a, b] with base 0. Both
// vectors are complete before either is installed. Slot numbers taken earlier are invalid
// afterwards.
uint32_t close_up(Realm* realm, Store* s) {
    Result<gc::GcVec*> k = gc::vec_new_cap(gc::VEC_REFS, s->live);
    if (!k.ok() || !k.value) return STATUS_NO_MEMORY;
    Result<gc::GcVec*> v = gc::vec_new_cap(gc::VEC_REFS, s->live);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    const uint64_t len = gc::vec_len(s->keys);
    for (uint64_t i = s->base; i < len; i++) {
        const uint64_t key = gc::vec_get(s->keys, i);
        if (key == 0) continue;
        if (gc::vec_push(k.value, key) != STATUS_OK || gc::vec_push(v.value, gc::vec_get(s->values, i)) != STATUS_OK)
            return STATUS_NO_MEMORY;
    }
    gc::set(s, &s->keys, k.value);
    gc::set(s, &s->values, v.value);
    s->base = 0;
    s->holes = 0;
    s->first_hole = STORE_NONE;
    return reindex(realm, s);
}

// Takes the item in slot out: a hole stays, the dead prefix and the first hole move on.
uint32_t remove_slot(Netz& n, Realm* realm, Store* s, uint64_t slot, uint64_t key, uint8_t may_close) {
    // key is the property key for the index and the wrapper, k the item's string. Both strings are
    // read before the slots are cleared, since their sizes are still needed.
    const uint64_t k = gc::vec_get(s->keys, slot), v = gc::vec_get(s->values, slot);
    const uint64_t gone = js_bytes(k) + js_bytes(v);
    s->bytes = s->bytes >= gone ? s->bytes - gone : 0;
    gc::vec_set(s->keys, slot, 0);
    gc::vec_set(s->values, slot, 0);
    (void)gc::map_remove(s->index, key);
    s->live--;
    s->holes++;
    if (s->first_hole == STORE_NONE || slot < s->first_hole) s->first_hole = slot;
    const uint64_t len = gc::vec_len(s->keys);
    // Holes that touch the front turn into part of base, so each dead slot is counted in either
    // base or holes, not both.
    while (s->base < len && s->holes > 0 && gc::vec_get(s->keys, s->base) == 0) {
        s->base++;
        s->holes--;
    }
    // In [a, b, c, d], taking out c leaves the first hole at 2. Taking out a sets it to 0, then
    // base moves to 1, and the scan from there finds 2 again. Without this, store_slot_at would
    // start its count from a slot below base.
    if (s->holes == 0) {
        s->first_hole = STORE_NONE;
    } else if (s->first_hole < s->base) {
        uint64_t i = s->base;
        while (i < len && gc::vec_get(s->keys, i) != 0) i++;
        s->first_hole = i < len ? i : STORE_NONE;
    }
    mirror_del(s, key);
    changed(n, s);
    // Closing up waits until the dead slots outnumber the live ones: 65 dead and 40 live close up,
    // 65 dead and 100 live do not. This spreads the cost of copying over many removals.
    if (may_close && s->base + s->holes > s->live && s->base + s->holes > COMPACT_MIN) return close_up(realm, s);
    return STATUS_OK;
}

// Every own property of the wrapper made to show the items (the wrapper's first use, or after its
// properties fell behind).
uint32_t materialise(Netz& n, Realm* realm, Store* s) {
    // Nothing happens without a wrapper or when shown equals version, which makes repeated calls
    // cheap.
    JsObj* w = wrapper_of(s);
    if (!w || s->shown == s->version) return STATUS_OK;
    const uint64_t len = gc::vec_len(s->keys);
    for (uint64_t i = s->base; i < len; i++) {
        const uint64_t key = gc::vec_get(s->keys, i);
        if (key == 0) continue;
        Result<uint64_t> pk = key_of_str(realm, key);
        if (!pk.ok()) return pk.status;
        // Drops a property left from before the prototype took the name.
        if (proto_owns(n, pk.value)) {
            (void)val::obj_delete_own(w, pk.value);
            continue;
        }
        const uint64_t value = gc::vec_get(s->values, i);
        const val::Prop* p = val::obj_get_own(w, pk.value);
        // A property that already has the right value is left alone and not written again.
        if (p && !val::prop_is_accessor(p) && val::str_equal(val::prop_value(p), value)) continue;
        const uint32_t st = val::obj_put_fields(w, pk.value, value, 0, ATTRS).status;
        if (st != STATUS_OK) return st;
    }
    // Runs when the wrapper has more keys than the store has items, and deletes those for which
    // the index knows no slot.
    if (val::obj_key_count(w) > s->live) {
        Result<gc::GcVec*> ks = val::obj_own_string_keys(realm, w);
        if (!ks.ok() || !ks.value) return STATUS_NO_MEMORY;
        const uint64_t kn = gc::vec_len(ks.value);
        for (uint64_t i = 0; i < kn; i++) {
            const uint64_t pk = gc::vec_get(ks.value, i);
            if (slot_of(s, pk) == STORE_NONE) (void)val::obj_delete_own(w, pk);
        }
    }
    s->shown = s->version;
    return STATUS_OK;
}

// The items whose own property a script deleted leave the store (no event).
uint32_t sync_out(Netz& n, Realm* realm, Store* s) {
    // The wrapper is the authority here: an item whose property is gone is removed. Each removal
    // goes through remove_slot and so also updates the byte count and marks the store unsaved.
    JsObj* w = wrapper_of(s);
    s->dirty = 0;
    if (!w) return STATUS_OK;
    const uint64_t len = gc::vec_len(s->keys);
    for (uint64_t i = s->base; i < len; i++) {
        const uint64_t key = gc::vec_get(s->keys, i);
        if (key == 0) continue;
        Result<uint64_t> pk = key_of_str(realm, key);
        if (!pk.ok()) return pk.status;
        // Items named like a prototype member have no own property by design, so its absence does
        // not mean that a script deleted them.
        if (proto_owns(n, pk.value) || val::obj_has_own(w, pk.value)) continue;
        // may_close is 0 because closing up would replace the vectors and shift the slots while
        // this loop still counts on i and len. The check after the loop does it once instead.
        const uint32_t st = remove_slot(n, realm, s, i, pk.value, 0);
        if (st != STATUS_OK) return st;
    }
    if (s->base + s->holes > s->live && s->base + s->holes > COMPACT_MIN) return close_up(realm, s);
    return STATUS_OK;
}

// key_s is the string to be stored, key its property key. Value 1 means the item is in the store;
// value 0 with STATUS_OK means a quota exception has been thrown.
Result<uint8_t> put(Netz& n, Realm* realm, Store* s, uint64_t key_s, uint64_t key, uint64_t value_s) {
    const uint64_t slot = slot_of(s, key);
    const uint64_t kb = js_bytes(key_s), vb = js_bytes(value_s);
    // A replaced item gives back its key and old value: with 100 bytes used, a 3-byte key, 10 old
    // and 20 new bytes, 123 - 13 leaves 110.
    uint64_t total = s->bytes + kb + vb;
    uint64_t old = 0;
    if (slot != STORE_NONE) {
        old = gc::vec_get(s->values, slot);
        const uint64_t gone = kb + js_bytes(old);
        total = total >= gone ? total - gone : 0;
    }
    // A total of exactly STORE_LIMIT is still accepted. Nothing has been changed by this point, so
    // a refused write leaves the old value in place.
    if (total > STORE_LIMIT) {
        Result<uint64_t> e = quota_error(realm);
        if (!e.ok()) return {e.status, 0};
        interp::throw_value(realm, e.value);
        return {STATUS_OK, 0};
    }
    // Writing the same value again raises no event, leaves version as it is and marks nothing for
    // saving.
    if (slot != STORE_NONE && val::str_equal(old, value_s)) return {STATUS_OK, 1};
    s->bytes = total;
    if (slot != STORE_NONE) {
        gc::vec_set(s->values, slot, value_s);
    } else {
        const uint64_t at = gc::vec_len(s->keys);
        if (gc::vec_push(s->keys, key_s) != STATUS_OK || gc::vec_push(s->values, value_s) != STATUS_OK ||
            gc::map_put(s->index, key, at + 2) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        s->live++;
    }
    // The property is written before changed declares the wrapper up to date. The event comes last
    // and needs old, which was read before the slot was overwritten.
    uint32_t st = mirror_put(n, s, key, value_s);
    changed(n, s);
    if (st == STATUS_OK) st = store_event(n, realm, s, key_s, slot != STORE_NONE ? old : val::realm_null(realm), value_s);
    return {st, 1};
}

uint32_t clear_all(Netz& n, Realm* realm, Store* s) {
    // The caller raises the event. An empty store returns early and is not marked unsaved.
    if (s->live == 0) return STATUS_OK;
    // The keys are needed to find the properties, so this runs before the vectors are replaced.
    if (JsObj* w = wrapper_of(s)) {
        const uint64_t len = gc::vec_len(s->keys);
        for (uint64_t i = s->base; i < len; i++) {
            const uint64_t key = gc::vec_get(s->keys, i);
            if (key == 0) continue;
            Result<uint64_t> pk = key_of_str(realm, key);
            if (!pk.ok()) return pk.status;
            (void)val::obj_delete_own(w, pk.value);
        }
    }
    Result<gc::GcVec*> k = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcMap*> m = gc::map_new(0);
    // All three must exist before any is installed, so keys, values and index keep matching each
    // other.
    if (!k.ok() || !k.value || !v.ok() || !v.value || !m.ok() || !m.value) return STATUS_NO_MEMORY;
    gc::set(s, &s->keys, k.value);
    gc::set(s, &s->values, v.value);
    gc::set(s, &s->index, m.value);
    s->bytes = s->base = s->live = s->holes = 0;
    s->first_hole = STORE_NONE;
    changed(n, s);
    return STATUS_OK;
}

// The storage event of a change, queued for every frame window of the page's origin; nothing is
// made when the page has no such frame.
uint32_t store_event(Netz& n, Realm* realm, Store* s, uint64_t key, uint64_t old_v, uint64_t new_v) {
    domjs::DomHost* h = domjs::host_of(realm);
    if (!h || !h->frame_wins || gc::map_count(h->frame_wins) == 0 || !h->timers) return STATUS_OK;
    // With a full task list the event is dropped, but the change to the store stands.
    if (gc::vec_len(h->timers) >= domjs::TASKS_MAX) return STATUS_OK;
    uint64_t pos = 0, k = 0, w = 0;
    domjs::DomObj* ev = nullptr;
    uint64_t queued = 0;
    while (gc::map_next(h->frame_wins, &pos, &k, &w) && queued < domjs::TASKS_MAX) {
        Elem* e = reinterpret_cast<Elem*>(k);
        // Skips frames that are no longer in the document and those of another origin.
        if (!e || !domjs::im_dokument(*h, e) || !domjs::frame_same_origin(*h, e)) continue;
        // The event is made at the first frame that qualifies, and the same object goes into every
        // task of this change.
        if (!ev) {
            Result<uint64_t> type = ascii(realm, reinterpret_cast<const uint8_t*>("storage"), 7);
            if (!type.ok()) return type.status;
            Result<domjs::DomObj*> made = domjs::event_new(*h, realm, type.value, 0);
            if (!made.ok() || !made.value) return STATUS_NO_MEMORY;
            ev = made.value;
            // The shared scratch buffer is emptied before and after use, since other helpers
            // append to it as well.
            n.scratch.len = 0;
            url::url_write(n.doc_url, n.scratch);
            Result<uint64_t> url = utf8_js(realm, n.scratch.ptr, n.scratch.len, n.scratch_cp);
            n.scratch.len = 0;
            if (!url.ok()) return url.status;
            const struct {
                const char* name;
                uint64_t len;
                uint64_t value;
            } PROPS[] = {{"key", 3, key},          {"oldValue", 8, old_v}, {"newValue", 8, new_v},
                         {"url", 3, url.value},   {"storageArea", 11, s->wrapper ? s->wrapper : val::realm_null(realm)}};
            for (const auto& p : PROPS) {
                Result<uint64_t> pk = key_a(realm, p.name, p.len);
                if (!pk.ok()) return pk.status;
                const uint32_t st = interp::define_value(realm, ev, pk.value, p.value, ATTRS);
                if (st != STATUS_OK) return st;
            }
        }
        Result<uint64_t> target = domjs::wrap_node(*h, realm, e);
        if (!target.ok()) return target.status;
        static constexpr char NAME[] = "storagetask";
        Result<uint64_t> fn = interp::make_native(realm, NID_STORAGE_EVENT_TASK, 2,
                                                  reinterpret_cast<const uint8_t*>(NAME), sizeof NAME - 1);
        if (!fn.ok()) return fn.status;
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        // The order must match event_task, which takes the event as argument 0 and the frame's
        // wrapper as argument 1.
        if (gc::vec_push(v.value, val::as_value(ev)) != STATUS_OK || gc::vec_push(v.value, target.value) != STATUS_OK)
            return STATUS_NO_MEMORY;
        Result<domjs::Timer*> t = domjs::timer_new();
        if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
        domjs::Timer* r = t.value;
        gc::set(r, &r->callback, fn.value);
        gc::set(r, &r->args, v.value);
        r->id = h->next_timer_id++;
        // Due at the current clock, so the task adds no delay of its own but still runs after the
        // change has returned.
        r->due = h->clock_ms;
        if (gc::vec_push_ref(h->timers, r) != STATUS_OK) return STATUS_NO_MEMORY;
        queued++;
    }
    return STATUS_OK;
}

// The queued event reaches the frame's window: its listeners hang on the frame element.
Result<uint64_t> event_task(Realm* realm, Args* args) {
    // The frame may have been removed between queueing and running, so it is checked again; a task
    // whose frame is gone ends quietly.
    domjs::DomHost* h = domjs::host_of(realm);
    domjs::DomObj* ev = domjs::as_dom(arg(realm, args, 0));
    domjs::DomObj* t = domjs::as_dom(arg(realm, args, 1));
    if (!h || !ev || !t || t->kind != domjs::KIND_NODE) return undef(realm);
    Node* e = reinterpret_cast<Node*>(t->payload);
    if (!domjs::ist_rahmen(e) || !domjs::im_dokument(*h, e)) return undef(realm);
    const uint32_t st = domjs::do_dispatch(*h, realm, e, ev);
    if (st != STATUS_OK) return {st, 0};
    return undef(realm);
}

// The hooks (installed with the first Storage object of a document).
Store* store_of_obj(JsObj* obj) {
    // Null for any object that is no Storage record, so the hooks can be handed arbitrary objects.
    NetObj* o = as_net(val::as_value(obj), KIND_STORAGE);
    return o && o->ref0 ? reinterpret_cast<Store*>(o->ref0) : nullptr;
}

Result<uint8_t> set_hook(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint8_t* handled,
                         const interp::StorageSetHook*) {
    *handled = 0;
    // With *handled left at 0 the interpreter goes on with its ordinary assignment; this is the
    // way for other objects and for symbol keys, which are never items.
    Store* s = store_of_obj(obj);
    Netz* n = s ? netz_of(realm) : nullptr;
    if (!s || !n || val::key_is_symbol(key)) return {STATUS_OK, 0};
    *handled = 1;
    const uint64_t name = val::key_name_str(realm, key);
    if (!val::is_string(name)) return {STATUS_OK, 0};
    // A property the script deleted earlier must leave the store first, or put would take its item
    // as still present and report its value as the old one.
    if (s->dirty) {
        const uint32_t st = sync_out(*n, realm, s);
        if (st != STATUS_OK) return {st, 0};
    }
    // Conversion can run script that changes the store, so it comes before put, which looks up the
    // slot itself.
    Result<uint64_t> v = val::is_string(value) ? Result<uint64_t>{STATUS_OK, value} : interp::to_string(realm, value);
    if (!v.ok()) return {v.status, 0};
    if (threw(realm)) return {STATUS_OK, 0};
    return put(*n, realm, s, name, key, v.value);
}

Result<uint8_t> sync_hook(Realm* realm, JsObj* obj, const interp::StorageSyncHook*) {
    Store* s = store_of_obj(obj);
    // The usual case: nothing was deleted and the wrapper shows the current version, so an access
    // costs two comparisons.
    if (!s || (!s->dirty && s->shown == s->version)) return {STATUS_OK, 1};
    Netz* n = netz_of(realm);
    if (!n) return {STATUS_OK, 1};
    // Deletes are carried over first; materialise would otherwise put the deleted properties back
    // from the store.
    uint32_t st = s->dirty ? sync_out(*n, realm, s) : STATUS_OK;
    if (st == STATUS_OK) st = materialise(*n, realm, s);
    return {st, 1};
}

Result<uint8_t> dirty_hook(Realm* realm, JsObj* obj, const interp::StorageSyncHook*) {
    (void)realm;
    // Marks the store and leaves the search for missing properties to sync_out, so a run of
    // deletes is settled in one pass.
    if (Store* s = store_of_obj(obj)) s->dirty = 1;
    return {STATUS_OK, 1};
}

const interp::StorageSetHook SET_HOOK{&set_hook};
const interp::StorageSyncHook SYNC_HOOK{&sync_hook};
const interp::StorageSyncHook DIRTY_HOOK{&dirty_hook};

// The wrapper is made once and kept in the store, so each access to localStorage gives the same
// object.
Result<uint64_t> wrap(Netz& n, Realm* realm, uint64_t kind) {
    Result<Store*> s = store_find(n, realm, kind);
    if (!s.ok() || !s.value) return {s.status ? s.status : STATUS_NO_MEMORY, 0};
    Store* st = s.value;
    if (!st->wrapper) {
        Result<NetObj*> o = net_obj(n, realm, P_STORAGE, KIND_STORAGE);
        if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
        o.value->num0 = kind;
        net_set(o.value, &o.value->ref0, reinterpret_cast<uint64_t>(st));
        net_set(o.value, &o.value->ref1, st->origin);
        gc::set(st, &st->wrapper, val::as_value(o.value));
        // A store's version starts at 1, so 0 forces materialise below to show the items loaded
        // before the wrapper existed.
        st->shown = 0;
        interp::ctx_set_storage(realm, &SET_HOOK, &SYNC_HOOK, &DIRTY_HOOK);
    }
    const uint32_t e = materialise(n, realm, st);
    if (e != STATUS_OK) return {e, 0};
    return {STATUS_OK, st->wrapper};
}

// key()'s position: ToUint32 of the number; none for the infinities.
uint64_t to_u32(double d) {
    // 1.9 gives 1 and NaN gives 0. -1 becomes 4294967295, which lies past the last item, so
    // key(-1) answers null.
    if (std::isnan(d)) return 0;
    if (std::isinf(d)) return STORE_NONE;
    double t = std::trunc(d);
    t = std::fmod(t, 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return uint64_t(t);
}

}  // namespace

// Puts an item in as loaded data: no quota, no event, no unsaved mark. The wrapper and version are
// left alone too, so such items become properties when wrap first materialises the store. A key
// met twice keeps its place and takes the later value.
uint32_t store_load_item(Realm* realm, Store* s, uint64_t key_s, uint64_t value_s) {
    Result<uint64_t> pk = key_of_str(realm, key_s);
    if (!pk.ok()) return pk.status;
    const uint64_t slot = slot_of(s, pk.value);
    if (slot != STORE_NONE) {
        const uint64_t old = gc::vec_get(s->values, slot);
        const uint64_t gone = js_bytes(old);
        s->bytes = (s->bytes >= gone ? s->bytes - gone : 0) + js_bytes(value_s);
        gc::vec_set(s->values, slot, value_s);
        return STATUS_OK;
    }
    const uint64_t at = gc::vec_len(s->keys);
    if (gc::vec_push(s->keys, key_s) != STATUS_OK || gc::vec_push(s->values, value_s) != STATUS_OK ||
        gc::map_put(s->index, pk.value, at + 2) != STATUS_OK)
        return STATUS_NO_MEMORY;
    s->live++;
    s->bytes += js_bytes(key_s) + js_bytes(value_s);
    return STATUS_OK;
}

// Finds the store of this kind for the document's current origin or makes one. A new store is
// filled from the shelf right here, so callers see the saved items at once; local_store_for takes
// the shelf away to prevent that.
Result<Store*> store_find(Netz& n, Realm* realm, uint64_t kind) {
    if (!n.stores) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
        n.stores = v.value;
    }
    n.scratch.len = 0;
    store_origin(n.doc_url, n.scratch);
    const uint64_t count = gc::vec_len(n.stores);
    for (uint64_t i = 0; i < count; i++) {
        Store* s = gc::vec_get_ref<Store>(n.stores, i);
        if (s && s->kind == kind &&
            js_eq_ascii(s->origin, reinterpret_cast<const char*>(n.scratch.ptr), n.scratch.len)) {
            n.scratch.len = 0;
            return {STATUS_OK, s};
        }
    }
    const uint32_t t = store_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<uint64_t> origin = utf8_js(realm, n.scratch.ptr, n.scratch.len, n.scratch_cp);
    n.scratch.len = 0;
    if (!origin.ok()) return {origin.status, nullptr};
    Result<Store*> r = gc::make<Store>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    Store* s = r.value;
    gc::set(s, &s->origin, origin.value);
    Result<gc::GcVec*> k = gc::vec_new(gc::VEC_REFS);
    if (!k.ok() || !k.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(s, &s->keys, k.value);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(s, &s->values, v.value);
    Result<gc::GcMap*> m = gc::map_new(0);
    if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(s, &s->index, m.value);
    s->kind = kind;
    s->version = 1;
    // Has to be set explicitly, since 0 would name slot 0 as a hole.
    s->first_hole = STORE_NONE;
    if (gc::vec_push_ref(n.stores, s) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    const uint32_t st = shelf_fill(n, realm, s);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, s};
}

// The single entry for the script-visible functions. The two getters and the event task need no
// Storage object as this; the members do, and they get a TypeError without one.
Result<uint64_t> storage_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_LOCAL_STORAGE) return wrap(n, realm, 0);
    if (id == NID_SESSION_STORAGE) return wrap(n, realm, 1);
    if (id == NID_STORAGE_EVENT_TASK) return event_task(realm, args);
    if (id < NID_STORAGE_GET_ITEM || id > NID_STORAGE_LENGTH) return undef(realm);
    NetObj* o = as_net(this_v, KIND_STORAGE);
    Store* s = o && o->ref0 ? reinterpret_cast<Store*>(o->ref0) : nullptr;
    if (!s) return type_err(realm, "dies ist kein Storage-Objekt", 28);
    // Done before the member is carried out, so that length, key and the others no longer count
    // items whose properties a script deleted.
    if (s->dirty) {
        const uint32_t st = sync_out(n, realm, s);
        if (st != STATUS_OK) return {st, 0};
    }
    const uint64_t argc = interp::args_count(args);
    switch (id) {
        case NID_STORAGE_LENGTH: return val::realm_num(realm, double(s->live));
        case NID_STORAGE_CLEAR: {
            // Clearing an empty store raises no event. Otherwise key, old and new value are all
            // null, which tells a listener that everything went.
            if (s->live == 0) return undef(realm);
            uint32_t st = clear_all(n, realm, s);
            const uint64_t null_v = val::realm_null(realm);
            if (st == STATUS_OK) st = store_event(n, realm, s, null_v, null_v, null_v);
            if (st != STATUS_OK) return {st, 0};
            return undef(realm);
        }
        case NID_STORAGE_KEY: {
            if (argc == 0) return type_err(realm, "key() braucht einen Zahlenwert", 30);
            Result<uint64_t> d = interp::to_number(realm, arg(realm, args, 0));
            if (!d.ok()) return {d.status, 0};
            if (threw(realm)) return undef(realm);
            double x = 0;
            // to_number hands back the bits of a double in an integer, so they are copied and not
            // converted.
            std::memcpy(&x, &d.value, sizeof x);
            const uint64_t slot = store_slot_at(s, to_u32(x));
            if (slot == STORE_NONE) return null_of(realm);
            return {STATUS_OK, gc::vec_get(s->keys, slot)};
        }
        default: break;
    }
    if (argc == 0) return type_err(realm, "diese Methode braucht ein Argument", 34);
    if (id == NID_STORAGE_SET_ITEM && argc < 2) return type_err(realm, "setItem() braucht zwei Argumente", 32);
    Result<uint64_t> ks = arg_s(realm, args, 0);
    // With an exception pending the status is OK and the value undefined; the exception itself
    // stays in the realm for the interpreter.
    if (!ks.ok() || threw(realm)) return {ks.status, val::realm_undefined(realm)};
    Result<uint64_t> key = key_of_str(realm, ks.value);
    if (!key.ok()) return key;
    if (id == NID_STORAGE_GET_ITEM) {
        // Looked up after the key's conversion, which may have run script that changed the store.
        const uint64_t slot = slot_of(s, key.value);
        if (slot == STORE_NONE) return null_of(realm);
        return {STATUS_OK, gc::vec_get(s->values, slot)};
    }
    if (id == NID_STORAGE_SET_ITEM) {
        // Both arguments are converted before put, so a value whose conversion throws leaves the
        // item as it was.
        Result<uint64_t> vs = arg_s(realm, args, 1);
        if (!vs.ok() || threw(realm)) return {vs.status, val::realm_undefined(realm)};
        Result<uint8_t> r = put(n, realm, s, ks.value, key.value, vs.value);
        if (!r.ok()) return {r.status, 0};
        return undef(realm);
    }
    const uint64_t slot = slot_of(s, key.value);
    if (slot == STORE_NONE) return undef(realm);
    // Read before the removal clears the slot, as the event still needs it. Closing up is allowed
    // here because slot is not used again.
    const uint64_t old = gc::vec_get(s->values, slot);
    uint32_t st = remove_slot(n, realm, s, slot, key.value, 1);
    if (st == STATUS_OK) st = store_event(n, realm, s, ks.value, old, val::realm_null(realm));
    if (st != STATUS_OK) return {st, 0};
    return undef(realm);
}

}  // namespace netjs
