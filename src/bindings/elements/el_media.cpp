// Media elements: audio and video as a small state record per element that scripts read and set.
// Nothing is decoded: every resource selection fails with MEDIA_ERR_SRC_NOT_SUPPORTED and play()
// answers a rejected promise. The events a real element fires wait, in order, in the host's
// element event queue, which the script host delivers between its timer runs.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/el_medien.h"
#include "bindings/elements/elements.h"
#include "foundation/tag.h"
#include "js/gen/gen.h"

namespace domjs {

namespace {

constexpr uint64_t NID_NETWORK_STATE = 40320;
constexpr uint64_t NID_READY_STATE = 40321;
constexpr uint64_t NID_PAUSED = 40322;
constexpr uint64_t NID_ENDED = 40323;
constexpr uint64_t NID_CURRENT_TIME = 40324;
constexpr uint64_t NID_CURRENT_TIME_SET = 40325;
constexpr uint64_t NID_DURATION = 40326;
constexpr uint64_t NID_VOLUME = 40327;
constexpr uint64_t NID_VOLUME_SET = 40328;
constexpr uint64_t NID_MUTED = 40329;
constexpr uint64_t NID_MUTED_SET = 40330;
constexpr uint64_t NID_RATE = 40331;
constexpr uint64_t NID_RATE_SET = 40332;
constexpr uint64_t NID_DEFAULT_RATE = 40333;
constexpr uint64_t NID_DEFAULT_RATE_SET = 40334;
constexpr uint64_t NID_ERROR = 40335;
constexpr uint64_t NID_SEEKING = 40337;
constexpr uint64_t NID_PLAY = 40338;
constexpr uint64_t NID_SHARED = 40339;  // pause, load, canPlayType and the time ranges, told apart by name

constexpr uint64_t NETWORK_NO_SOURCE = 3;
constexpr double MEDIA_ERR_SRC_NOT_SUPPORTED = 4;
// Undelivered events one document may queue: past it, further events are dropped, so a page
// that calls pause() in a loop cannot grow the queue without end.
constexpr uint64_t MED_QUEUE_MAX = 100000;
// Size of the buffer host_run_med copies a type into. The types queued here fit with room to
// spare: the longest is "volumechange" with 12 bytes.
constexpr uint64_t TYPE_MAX = 32;  // bytes of an event type

// The trace map of MedZ in types_ready counts in 8-byte words: error at offset 72 is word 9 and
// current_src at 80 is word 10. A field added or moved ahead of them shifts those words, so the
// ref_bit numbers there have to change together with this check.
static_assert(offsetof(MedZ, error) == 72 && offsetof(MedZ, current_src) == 80, "MedZ reference words");

// Type ids of the two collected records, shared by all documents. 0 means not registered yet.
uint32_t g_medz_type = 0;
uint32_t g_medev_type = 0;
// The dispatch slot. While it is null, host_run_med still takes events off the queue and counts
// them, but no listener is called.
FeuerFn g_feuer = nullptr;

// Registers whichever type is still missing, so a call after a partial failure retries only that
// one. Both functions that make records call it first, since gc::make needs the type id.
uint32_t types_ready() {
    if (g_medz_type && g_medev_type) return STATUS_OK;
    if (!g_medz_type)
        g_medz_type = gc::type_new({"MedZ", sizeof(MedZ), gc::TRACE_MAP, gc::ref_bit(9) | gc::ref_bit(10), nullptr});
    if (!g_medev_type)
        g_medev_type = gc::type_new({"MedEv", sizeof(MedEv), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_medz_type && g_medev_type ? STATUS_OK : STATUS_NO_MEMORY;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// Compares name ids, not text: the wanted name is looked up in the host's names table and must
// equal the element's own id. Id 0 means the table does not hold the name and never matches. Null
// nodes, nodes of another kind and elements outside the HTML namespace answer 0, so callers may
// pass what node_of gave them unchecked.
uint8_t html_named(const DomHost& h, const Node* n, const char* name, uint64_t len) {
    if (!h.name_table || !n || n->kind != node::KIND_ELEM) return 0;
    const Elem* e = static_cast<const Elem*>(n);
    if (e->ns != node::NS_HTML) return 0;
    const uint32_t id = names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(name), len);
    return id != 0 && e->name == id;
}

gc::GcMap* state_map(const DomHost& h) { return reinterpret_cast<gc::GcMap*>(h.med_state); }
gc::GcVec* queue(const DomHost& h) { return reinterpret_cast<gc::GcVec*>(h.med_events); }

// ToNumber of the first argument; 0 when the conversion throws (the exception stays pending).
double med_num(Realm* realm, Args* args) {
    Result<uint64_t> r = interp::to_number(realm, arg(realm, args, 0));
    if (!r.ok() || interp::abrupt(realm)) return 0;
    double d;
    std::memcpy(&d, &r.value, sizeof d);
    return d;
}

// NaN fails d == d, and both infinities fail the comparison with INFINITY.
bool med_endlich(double d) { return d == d && std::fabs(d) < INFINITY; }

// A new time-ranges object: an empty list, its only member "length".
Result<uint64_t> med_zeitbereiche(Realm* realm) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> k = key_ascii_dom(realm, "length", 6);
    if (!k.ok()) return k;
    const uint32_t st = interp::define_value(realm, o.value, k.value, val::smi_new(0), 0);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// Compares length first, then unit by unit. The text is read as single bytes, so it has to be
// plain ASCII or Latin-1.
bool str_is(uint64_t s, const char* text, uint64_t n) {
    if (!val::is_string(s) || val::str_len(s) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(s, i) != uint8_t(text[i])) return false;
    return true;
}

// Which member of the shared id is being called: 1 pause, 2 load, 3 canPlayType, 0 the rest.
uint32_t med_welche(Realm* realm) {
    // Several script functions share NID_SHARED, so the id alone cannot tell them apart; the own
    // "name" property of the running native function does. Only a plain data property counts, so
    // no getter runs here. A name that is not matched gives 0, which shared() answers with a
    // time-ranges object.
    const uint64_t callee = interp::current_native(realm);
    if (!val::is_object(callee)) return 0;
    Result<uint64_t> k = key_ascii_dom(realm, "name", 4);
    if (!k.ok()) return 0;
    const val::Prop* p = val::obj_get_own(val::as_obj(callee), k.value);
    if (!p || (p->attrs & val::ATTR_ACCESSOR)) return 0;
    if (str_is(p->value, "pause", 5)) return 1;
    if (str_is(p->value, "load", 4)) return 2;
    if (str_is(p->value, "canPlayType", 11)) return 3;
    return 0;
}

// The element's error object, made once per selection.
Result<uint64_t> med_fehler_obj(DomHost& h, Realm* realm, MedZ* z, double code) {
    // The cached object keeps its identity: repeated reads of error see the same object until
    // neu_waehlen or load() clears the field. The code argument therefore matters only on the
    // first call after a clearing.
    if (z->error) return {STATUS_OK, z->error};
    JsObj* proto = val::realm_proto(realm, val::PROTO_OBJECT);
    // Takes MediaError.prototype from the window so that instanceof works in scripts. Both lookups
    // accept only own data properties that hold objects; if the page replaced or removed either
    // one, the plain object prototype is used instead of failing.
    if (h.window_obj) {
        Result<uint64_t> k = key_ascii_dom(realm, "MediaError", 10);
        if (!k.ok()) return k;
        const val::Prop* p = val::obj_get_own(h.window_obj, k.value);
        if (p && !(p->attrs & val::ATTR_ACCESSOR) && val::is_object(p->value)) {
            Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
            if (!pk.ok()) return pk;
            const val::Prop* pp = val::obj_get_own(val::as_obj(p->value), pk.value);
            if (pp && !(pp->attrs & val::ATTR_ACCESSOR) && val::is_object(pp->value)) proto = val::as_obj(pp->value);
        }
    }
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> c = val::realm_num(realm, code);
    if (!c.ok()) return c;
    Result<uint64_t> empty = ascii_js(realm, "", 0);
    if (!empty.ok()) return empty;
    uint32_t st = put_obj(realm, o.value, "code", 4, c.value);
    if (st == STATUS_OK) st = put_obj(realm, o.value, "message", 7, empty.value);
    if (st != STATUS_OK) return {st, 0};
    gc::set(z, &z->error, val::as_value(o.value));
    return {STATUS_OK, z->error};
}

// The first usable source child's src as a string, or 0.
Result<uint64_t> med_quelle_aus_kindern(DomHost& h, Realm* realm, Elem* media) {
    const uint32_t src =
        h.name_table ? names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("src"), 3) : 0;
    if (!src) return {STATUS_OK, 0};
    uint64_t steps = 0;
    // Looks at direct children only, in document order, and gives up after INDEX_STEPS siblings,
    // which bounds the cost of a very long child list. A source child without src or with an empty
    // one is passed over, so the next one gets its turn.
    for (Node* c = media->first_child; c && steps < INDEX_STEPS; c = c->next_sibling, steps++) {
        if (!node::elem_is(c, tag::SOURCE)) continue;
        const Chain* v = node::attr_value(static_cast<Elem*>(c), src, 0);
        if (!v || v->len == 0) continue;
        CpBuf b;
        mem::cp_new(b);
        Result<uint64_t> s = chain_to_js(realm, v, b);
        // Freed before the status check, so the buffer is released on the failing path as well.
        mem::cp_free(b);
        if (!s.ok()) return s;
        if (val::str_len(s.value) > 0) return s;
    }
    // Finding nothing is no error: the status is OK and the value 0, which the caller has to tell
    // apart from a string.
    return {STATUS_OK, 0};
}

// Restarts the selection. Clearing error first is what makes med_lauf build a new error object
// instead of handing out the one of the previous selection. Paused, volume, rates and current time
// keep their values.
uint32_t neu_waehlen(DomHost& h, Realm* realm, Elem* e, MedZ* z) {
    z->network = NETWORK_NO_SOURCE;
    z->ready = 0;
    gc::set(z, &z->error, uint64_t(0));
    return med_lauf(h, realm, e, z);
}

Result<uint64_t> play(DomHost& h, Realm* realm, Elem* e) {
    // The event is only queued here, so its listeners run after the caller already holds the
    // rejected promise. The record is not touched: paused reads the same before and after play().
    if (const uint32_t st = med_ereignis(h, realm, e, "play", 4)) return {st, 0};
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok()) return {p.status, 0};
    if (!p.value) return undef(realm);
    static const char msg[] = "the media resource is not playable";
    Result<uint64_t> x = dom_exc(realm, 9, msg, sizeof msg - 1);
    if (!x.ok()) return x;
    const uint32_t st = gen::settle_promise(realm, p.value, x.value, val::PROMISE_REJECTED);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

// Serves both rates; current picks playbackRate over the default one. The default rate is stored
// without an event. The current rate queues "ratechange" only on a real change: setting 1 on a new
// element, whose rate is 1, queues nothing.
Result<uint64_t> rate_set(DomHost& h, Realm* realm, Elem* e, MedZ* z, Args* args, bool current) {
    const double d = med_num(realm, args);
    if (!med_endlich(d)) return type_err(realm, "rate must be a finite number", 28);
    if (!current) {
        z->default_rate = d;
        return undef(realm);
    }
    const bool changed = d != z->rate;
    z->rate = d;
    if (changed)
        if (const uint32_t st = med_ereignis(h, realm, e, "ratechange", 10)) return {st, 0};
    return undef(realm);
}

Result<uint64_t> shared(DomHost& h, Realm* realm, Elem* e, MedZ* z) {
    switch (med_welche(realm)) {
        case 1:
            z->paused = 1;
            return {med_ereignis(h, realm, e, "pause", 5), val::realm_undefined(realm)};
        case 2: {
            // load() puts the playback state back before it queues anything, so listeners find the
            // reset values. The events come in the order "emptied", "loadstart", "error". Volume,
            // muted and both rates survive the reset.
            z->network = NETWORK_NO_SOURCE;
            z->ready = 0;
            z->paused = 1;
            z->ended = 0;
            z->current_time = 0;
            gc::set(z, &z->error, uint64_t(0));
            uint32_t st = med_ereignis(h, realm, e, "emptied", 7);
            if (st == STATUS_OK) st = med_lauf(h, realm, e, z);
            return {st, val::realm_undefined(realm)};
        }
        // The argument is not read: every type asked for gets the same answer.
        case 3: return ascii_js(realm, "", 0);
        default: return med_zeitbereiche(realm);
    }
}

}  // namespace

void el_feuer_setzen(FeuerFn fn) { g_feuer = fn; }

uint8_t ist_medium(const DomHost& h, const Node* n) {
    return html_named(h, n, "video", 5) || html_named(h, n, "audio", 5);
}

uint8_t ist_track(const DomHost& h, const Node* n) { return html_named(h, n, "track", 5); }

// The map is made with the first media element of the document. It is keyed by the element's
// address, and keys and values are flagged as references for the collector. Even a plain property
// read creates the record.
Result<MedZ*> med_zustand(DomHost& h, Elem* e) {
    if (types_ready() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (!h.med_state) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, nullptr};
        h.med_state = reinterpret_cast<uint64_t>(m.value);
    }
    const uint64_t key = reinterpret_cast<uint64_t>(e);
    uint64_t v = 0;
    if (gc::map_get(state_map(h), key, &v)) return {STATUS_OK, reinterpret_cast<MedZ*>(v)};
    Result<MedZ*> r = gc::make<MedZ>(g_medz_type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    MedZ* z = r.value;
    // What a script sees on an element that has done nothing yet: paused, full volume, normal
    // speed, and a duration of NaN because no length is known.
    z->paused = 1;
    z->volume = 1.0;
    z->rate = 1.0;
    z->default_rate = 1.0;
    z->duration = NAN;
    if (gc::map_put(state_map(h), key, reinterpret_cast<uint64_t>(z)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return {STATUS_OK, z};
}

// Only appends; no listener runs before host_run_med takes the event out, so callers may finish
// changing their state after queuing.
uint32_t med_ereignis(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t n) {
    if (types_ready() != STATUS_OK) return STATUS_NO_MEMORY;
    if (!h.med_events) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        h.med_events = reinterpret_cast<uint64_t>(v.value);
    }
    // A full queue answers STATUS_OK, so the caller's own work goes on and only the event is lost.
    // The test comes before the string and the record are allocated.
    if (gc::vec_len(queue(h)) >= MED_QUEUE_MAX) return STATUS_OK;
    Result<uint64_t> s = ascii_js(realm, type, n);
    if (!s.ok()) return s.status;
    Result<MedEv*> r = gc::make<MedEv>(g_medev_type);
    if (!r.ok() || !r.value) return STATUS_NO_MEMORY;
    gc::set(r.value, &r.value->target, target);
    gc::set(r.value, &r.value->type, s.value);
    return gc::vec_push_ref(queue(h), r.value);
}

// Both events are delivered later, so a "loadstart" listener already sees the error object and the
// no-source state. Callers clear error beforehand if they want a fresh object.
uint32_t med_lauf(DomHost& h, Realm* realm, Elem* e, MedZ* z) {
    if (const uint32_t st = med_ereignis(h, realm, e, "loadstart", 9)) return st;
    Result<uint64_t> err = med_fehler_obj(h, realm, z, MEDIA_ERR_SRC_NOT_SUPPORTED);
    if (!err.ok()) return err.status;
    z->network = NETWORK_NO_SOURCE;
    return med_ereignis(h, realm, e, "error", 5);
}

uint32_t med_source_after_insert(DomHost& h, Realm* realm, Node* parent, Node* n) {
    if (!node::elem_is(n, tag::SOURCE) || !ist_medium(h, parent)) return STATUS_OK;
    Elem* media = static_cast<Elem*>(parent);
    Result<MedZ*> z = med_zustand(h, media);
    if (!z.ok()) return z.status;
    // Any selection leaves network at 3, so only the first source child inserted into an untouched
    // element starts one. With two inserted in a row, the second finds 3 and changes nothing.
    if (z.value->network != 0) return STATUS_OK;
    Result<uint64_t> src = med_quelle_aus_kindern(h, realm, media);
    if (!src.ok()) return src.status;
    if (src.value) gc::set(z.value, &z.value->current_src, src.value);
    return neu_waehlen(h, realm, media, z.value);
}

uint32_t med_src_gesetzt(DomHost& h, Realm* realm, Elem* e, uint64_t src) {
    if (!ist_medium(h, e)) return STATUS_OK;
    Result<MedZ*> z = med_zustand(h, e);
    if (!z.ok()) return z.status;
    // An empty src is stored as 0, the mark for no source that the currentSrc getter tests. The
    // selection restarts in either case, even if the string is the same as before.
    gc::set(z.value, &z.value->current_src, val::str_len(src) > 0 ? src : uint64_t(0));
    return neu_waehlen(h, realm, e, z.value);
}

uint64_t host_med_pending(const DomHost& h) {
    const gc::GcVec* q = queue(h);
    const uint64_t n = gc::vec_len(q);
    uint64_t waiting = 0;
    for (uint64_t i = 0; i < n; i++) {
        const MedEv* ev = gc::vec_get_ref<MedEv>(q, i);
        if (ev && !ev->delivered) waiting++;
    }
    return waiting;
}

Result<uint64_t> host_run_med(DomHost& h, Realm* realm, uint64_t max) {
    uint64_t done = 0;
    // The length is read anew each round, so events queued by listeners or jobs are delivered in
    // the same run while max allows. With max 2 and "loadstart" and "error" waiting, a "pause"
    // queued by the first listener stays for the next run.
    while (done < max && gc::vec_len(queue(h)) > 0) {
        // Delivered events leave the queue at once: the queue holds only what still waits.
        MedEv* ev = reinterpret_cast<MedEv*>(gc::vec_shift(queue(h)));
        if (!ev || ev->delivered) continue;
        ev->delivered = 1;
        // Counted before the type is checked and dispatched, so an event with an unusable type or
        // a failing dispatch is used up too and not tried again.
        done++;
        char type[TYPE_MAX];
        const uint64_t n = val::str_len(ev->type);
        if (n == 0 || n > TYPE_MAX) continue;
        for (uint64_t i = 0; i < n; i++) type[i] = char(val::str_at(ev->type, i));
        if (g_feuer) {
            const uint32_t st = g_feuer(h, realm, ev->target, type, n);
            if (st != STATUS_OK) return {st, done};
        }
        // An exception from a listener ends with its own event: a thrown value is kept in
        // last_throw, the error is counted with those of the timers, and the state goes back to
        // normal so that the next event starts clean.
        if (interp::abrupt(realm)) {
            if (realm->ctx->state == interp::ST_THROW) h.last_throw = realm->completion;
            h.timer_errors++;
            realm->ctx->state = interp::ST_NORMAL;
        }
        // A listener that spent the script budget ends the run: the rest waits for the next turn.
        if (interp::ctx_budget_hit(realm)) break;
        const uint32_t st = gen::run_jobs(realm);
        // Reset before the status check, so an abrupt state left by a job does not reach the next
        // event or the caller.
        realm->ctx->state = interp::ST_NORMAL;
        if (st != STATUS_OK) return {st, done};
    }
    return {STATUS_OK, done};
}

Result<uint64_t> med_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    Node* n = node_of(this_v);
    // Track elements share the readyState id with media elements but have no record, so they have
    // to be answered before the media check below turns them away.
    if (id == NID_READY_STATE && ist_track(h, n)) return {STATUS_OK, val::smi_new(0)};
    // Called on anything but audio or video, a member answers undefined and does not throw.
    if (!ist_medium(h, n)) return undef(realm);
    Elem* e = static_cast<Elem*>(n);
    Result<MedZ*> zr = med_zustand(h, e);
    if (!zr.ok()) return {zr.status, 0};
    MedZ* z = zr.value;
    switch (id) {
        case NID_NETWORK_STATE: return {STATUS_OK, val::smi_new(z->network)};
        case NID_READY_STATE: return {STATUS_OK, val::smi_new(z->ready)};
        case NID_PAUSED: return boolean(realm, z->paused);
        case NID_ENDED: return boolean(realm, z->ended);
        case NID_SEEKING: return boolean(realm, z->seeking);
        case NID_CURRENT_TIME: return val::realm_num(realm, z->current_time);
        case NID_DURATION: return val::realm_num(realm, z->duration);
        case NID_VOLUME: return val::realm_num(realm, z->volume);
        case NID_MUTED: return boolean(realm, z->muted);
        case NID_RATE: return val::realm_num(realm, z->rate);
        case NID_DEFAULT_RATE: return val::realm_num(realm, z->default_rate);
        case NID_ERROR: return {STATUS_OK, z->error ? z->error : val::realm_null(realm)};
        case NID_CURRENT_SRC:
            return z->current_src ? Result<uint64_t>{STATUS_OK, z->current_src} : ascii_js(realm, "", 0);
        case NID_CURRENT_TIME_SET: {
            const double d = med_num(realm, args);
            // NaN and the infinities are ignored without an error, unlike in the volume and rate
            // setters, which throw a type error.
            if (!med_endlich(d)) return undef(realm);
            z->current_time = d;
            return {med_ereignis(h, realm, e, "timeupdate", 10), val::realm_undefined(realm)};
        }
        case NID_VOLUME_SET: {
            const double d = med_num(realm, args);
            if (!med_endlich(d)) return type_err(realm, "volume must be a finite number", 30);
            // The bounds themselves are allowed: 0 and 1 are stored, while 1.5 throws and leaves
            // the old volume in place.
            if (d < 0 || d > 1) return dom_throw(realm, 1, "volume outside 0..1 range", 25);
            const bool changed = d != z->volume;
            z->volume = d;
            if (!changed) return undef(realm);
            return {med_ereignis(h, realm, e, "volumechange", 12), val::realm_undefined(realm)};
        }
        case NID_MUTED_SET: {
            // Brought to 0 or 1 first, so the comparison with the stored flag sees a change only
            // when the truth value differs: setting 5 on a muted element queues nothing.
            const uint8_t m = interp::to_boolean(realm, arg(realm, args, 0)) ? 1 : 0;
            const bool changed = m != z->muted;
            z->muted = m;
            if (!changed) return undef(realm);
            return {med_ereignis(h, realm, e, "volumechange", 12), val::realm_undefined(realm)};
        }
        case NID_RATE_SET: return rate_set(h, realm, e, z, args, true);
        case NID_DEFAULT_RATE_SET: return rate_set(h, realm, e, z, args, false);
        case NID_PLAY: return play(h, realm, e);
        case NID_SHARED: return shared(h, realm, e, z);
        default: return undef(realm);
    }
}

}  // namespace domjs
