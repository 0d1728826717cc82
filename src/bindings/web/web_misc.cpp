// The window functions without an interface of their own: structuredClone, reportError, the idle
// callbacks with their deadline objects, a PerformanceObserver that observes nothing, and the
// constructors and methods of TextEncoder, TextDecoder, atob and btoa (web_text.cpp), with their
// installation.
#include "bindings/web/web.h"
#include "js/objects/sclone.h"
#include "platform/sys.h"

namespace webjs {

namespace {

// The idle budget of one request, in milliseconds.
constexpr double IDLE_BUDGET_MS = 50;
// Tasks a document may hold at once; an idle request beyond them answers 0 and queues nothing.
constexpr uint64_t TASKS_MAX = 100000;

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

double mono_ms() { return double(sys::now_us() / 1000); }

// Defines a property that scripts can overwrite or delete but that stays out of enumeration, as
// the attributes given do not make it enumerable.
uint32_t hidden(Realm* realm, JsObj* o, const char* name, uint64_t value) {
    Result<uint64_t> k = domjs::key_ascii_dom(realm, name, len(name));
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

// A new object with the new-target's prototype, or Object.prototype when it has none.
Result<JsObj*> made_by(Realm* realm, uint64_t nt) {
    JsObj* proto = val::realm_proto(realm, val::PROTO_OBJECT);
    // A prototype property that is not an object leaves Object.prototype in place.
    if (val::is_object(nt)) {
        Result<uint64_t> pk = domjs::key_ascii_dom(realm, "prototype", 9);
        if (!pk.ok()) return {pk.status, nullptr};
        Result<uint64_t> p = interp::get_prop(realm, nt, pk.value);
        if (!p.ok()) return {p.status, nullptr};
        // STATUS_OK with a null object means that reading the prototype threw. Callers must test
        // the value as well as the status; misc_fn then answers undefined and leaves the exception
        // pending.
        if (interp::abrupt(realm)) return {STATUS_OK, nullptr};
        if (val::is_object(p.value)) proto = val::as_obj(p.value);
    }
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    return o;
}

Result<uint64_t> idle_request(WebState& w, Realm* realm, Args* args) {
    const uint64_t cb = arg(realm, args, 0);
    // A callback that cannot be called gets the id 0 instead of an exception; 0 is below the
    // smallest id that idle_cancel accepts.
    if (!val::is_callable(cb)) return {STATUS_OK, val::smi_new(0)};
    domjs::DomHost& h = *w.host;
    if (!h.timers || domjs::host_timer_count(h) >= TASKS_MAX) return {STATUS_OK, val::smi_new(0)};
    Result<JsObj*> d = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, 0};
    // timeRemaining is made anew for each deadline, but it holds no state: idle_remaining finds
    // the start time through the object it is called on.
    Result<uint64_t> remaining =
        interp::make_native(realm, NID_IDLE_REMAINING, 0, reinterpret_cast<const uint8_t*>("timeRemaining"), 13);
    if (!remaining.ok()) return remaining;
    Result<uint64_t> begin = val::realm_num(realm, mono_ms());
    if (!begin.ok()) return begin;
    uint32_t st = hidden(realm, d.value, "didTimeout", val::realm_bool(realm, false));
    if (st == STATUS_OK) st = hidden(realm, d.value, "timeRemaining", remaining.value);
    if (st == STATUS_OK) st = hidden(realm, d.value, "__beginn", begin.value);
    if (st != STATUS_OK) return {st, 0};
    Result<gc::GcVec*> targs = gc::vec_new(gc::VEC_REFS);
    if (!targs.ok() || !targs.value) return {STATUS_NO_MEMORY, 0};
    if (gc::vec_push(targs.value, val::as_value(d.value)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<domjs::Timer*> t = domjs::timer_new();
    if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, 0};
    domjs::Timer* r = t.value;
    gc::set(r, &r->callback, cb);
    gc::set(r, &r->args, targs.value);
    // Idle requests take their ids from the host's timer counter and stand in the host's timer
    // list, so one id names one timer whichever function made it.
    r->id = h.next_timer_id++;
    // A millisecond on, so that the tasks and zero-delay timers already queued run first, as an
    // idle period follows them.
    r->due = h.clock_ms + 1;
    if (gc::vec_push_ref(h.timers, r) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return val::realm_num(realm, double(r->id));
}

// Gives what is left of IDLE_BUDGET_MS since the start stored on the deadline. With a start of
// 1000 and a clock at 1020 it answers 30; at 1080 the difference is -30 and it answers 0.
Result<uint64_t> idle_remaining(Realm* realm, uint64_t this_v) {
    double begin = 0;
    if (val::is_object(this_v)) {
        Result<uint64_t> k = domjs::key_ascii_dom(realm, "__beginn", 8);
        if (!k.ok()) return k;
        Result<uint64_t> v = interp::get_prop(realm, this_v, k.value);
        if (!v.ok()) return v;
        if (interp::abrupt(realm)) return undef(realm);
        // A small integer carries its tag in the low bit, so both forms of number are accepted;
        // any other value leaves begin at 0.
        if (val::is_number(v.value) || (v.value & 1)) begin = val::num_value(v.value);
    }
    double left = IDLE_BUDGET_MS - (mono_ms() - begin);
    // Written as a negation so that NaN, which a script can cause by overwriting __beginn, also
    // becomes 0.
    if (!(left > 0)) left = 0;
    // A start later than the clock would give more than the budget, for example 50 - (1000 - 1100)
    // = 150, which is cut to 50.
    if (left > IDLE_BUDGET_MS) left = IDLE_BUDGET_MS;
    return val::realm_num(realm, left);
}

// Marks matching timers as cancelled and leaves them in the list. The argument is converted to a
// number first, so "3" and 3.7 both cancel timer 3, and an unknown id changes nothing.
Result<uint64_t> idle_cancel(WebState& w, Realm* realm, Args* args) {
    Result<uint64_t> n = interp::to_number(realm, arg(realm, args, 0));
    if (!n.ok() || interp::abrupt(realm)) return {n.status, val::realm_undefined(realm)};
    double d = 0;
    // to_number hands back the bits of a double in a 64-bit word, so they are copied, not
    // converted.
    __builtin_memcpy(&d, &n.value, 8);
    // Rejects NaN, anything below 1 and anything from 2^53 up, where doubles no longer tell
    // neighbouring integers apart. The test must precede the cast, which is undefined for values
    // outside uint64_t.
    if (!(d >= 1) || d >= 9007199254740992.0) return undef(realm);
    const uint64_t id = uint64_t(d);
    domjs::DomHost& h = *w.host;
    const uint64_t count = gc::vec_len(h.timers);
    for (uint64_t i = 0; i < count; i++) {
        domjs::Timer* t = gc::vec_get_ref<domjs::Timer>(h.timers, i);
        if (t && t->id == id) t->cancelled = 1;
    }
    return undef(realm);
}

Result<uint64_t> clone(Realm* realm, Args* args) {
    Result<gc::GcMap*> memo = sclone::merk_neu();
    if (!memo.ok() || !memo.value) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> r = sclone::sclone_neu(realm, arg(realm, args, 0), memo.value, 0);
    // Success, an engine failure and an end other than a throw pass through unchanged; only a
    // pending throw is looked at further.
    if (!r.ok() || realm->ctx->state != interp::ST_THROW) return r;
    // A value the clone refuses (a function, a symbol, too deep) is the DataCloneError HTML names; an
    // exception of the page's own getters (but for a TypeError) and the budget's end stay as they were
    // thrown.
    JsObj* e = val::as_obj(realm->completion);
    if (interp::ctx_budget_hit(realm) || interp::ctx_budget_grund(realm) || !e ||
        val::obj_proto(e) != val::realm_proto(realm, val::PROTO_TYPE_ERROR) || !sclone::thrown(realm))
        return r;
    realm->ctx->state = interp::ST_NORMAL;
    return domjs::dom_throw_named(realm, "DataCloneError", 14, "structuredClone: the value cannot be cloned", 43);
}

}  // namespace

// Runs the native behind an id. install_misc and idle_request hand out these ids, so a new
// function needs both a table entry there and a case here; without the case it would quietly
// answer undefined.
Result<uint64_t> misc_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    switch (id) {
        case NID_TEXT_ENCODER:
        case NID_TEXT_DECODER: {
            if (!val::is_object(nt)) return type_err(realm, "TextEncoder/TextDecoder brauchen `new` davor", 44);
            Result<JsObj*> o = made_by(realm, nt);
            if (!o.ok()) return {o.status, 0};
            if (!o.value) return undef(realm);
            // An encoder carries no state of its own, so the bare object is enough; a decoder goes
            // on to m3_decoder_new with its arguments.
            if (id == NID_TEXT_ENCODER) return {STATUS_OK, val::as_value(o.value)};
            return m3_decoder_new(w, realm, o.value, args);
        }
        case NID_TEXT_ENCODE: return m3_encode(w, realm, args);
        case NID_TEXT_DECODE: return m3_decode(w, realm, this_v, args);
        case NID_ATOB: return m3_atob(w, realm, args);
        case NID_BTOA: return m3_btoa(w, realm, args);
        case NID_PERF_OBSERVER: {
            if (!val::is_object(nt)) return type_err(realm, "PerformanceObserver braucht `new` davor", 39);
            Result<JsObj*> o = made_by(realm, nt);
            if (!o.ok()) return {o.status, 0};
            if (!o.value) return undef(realm);
            // The callback is kept as a hidden property in whatever form it was given; observe and
            // disconnect below do nothing with it.
            if (const uint32_t st = hidden(realm, o.value, "_callback", arg(realm, args, 0))) return {st, 0};
            return {STATUS_OK, val::as_value(o.value)};
        }
        case NID_PERF_OBSERVE:
        case NID_PERF_DISCONNECT: return undef(realm);
        case NID_PERF_TAKE_RECORDS: {
            Result<JsObj*> a = val::array_new(realm);
            if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
            return {STATUS_OK, val::as_value(a.value)};
        }
        case NID_STRUCTURED_CLONE: return clone(realm, args);
        case NID_REPORT_ERROR: return undef(realm);
        case NID_IDLE_REQUEST: return idle_request(w, realm, args);
        case NID_IDLE_REMAINING: return idle_remaining(realm, this_v);
        case NID_IDLE_CANCEL: return idle_cancel(w, realm, args);
        default: return undef(realm);
    }
}

namespace {

struct Fn {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

[[nodiscard]] uint32_t fns(Realm* realm, JsObj* o, const Fn* f, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = nat(realm, o, f[i].name, len(f[i].name), f[i].id, f[i].arity)) return st;
    return STATUS_OK;
}

// A constructor on the global with a fresh prototype holding the methods; the prototype is answered.
[[nodiscard]] uint32_t ctor(Realm* realm, const char* name, uint64_t id, uint64_t arity, const Fn* m, uint64_t n,
                            JsObj** proto_out, JsObj** ctor_out) {
    Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> pk = domjs::key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return pk.status;
    uint32_t st = interp::define_value(realm, val::as_obj(f.value), pk.value, val::as_value(p.value), 0);
    if (st == STATUS_OK) st = fns(realm, p.value, m, n);
    if (st == STATUS_OK) st = put_obj(realm, p.value, "constructor", 11, f.value);
    if (st == STATUS_OK) st = domjs::tostringtag_dom(realm, p.value, name, len(name));
    // The global is written once the prototype is complete. Both out pointers are set even when a
    // step fails, so callers must look at the status first.
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, len(name), f.value);
    *proto_out = p.value;
    *ctor_out = val::as_obj(f.value);
    return st;
}

}  // namespace

// Errors are carried in st and skip the later steps, so p and c are read only after the ctor call
// that set them succeeded.
uint32_t install_misc(Realm* realm) {
    static const Fn GLOBAL[] = {{"structuredClone", NID_STRUCTURED_CLONE, 1}, {"reportError", NID_REPORT_ERROR, 1},
                                {"requestIdleCallback", NID_IDLE_REQUEST, 1}, {"cancelIdleCallback", NID_IDLE_CANCEL, 1},
                                {"atob", NID_ATOB, 1}, {"btoa", NID_BTOA, 1}};
    static const Fn ENCODER[] = {{"encode", NID_TEXT_ENCODE, 1}};
    static const Fn DECODER[] = {{"decode", NID_TEXT_DECODE, 1}};
    static const Fn OBSERVER[] = {
        {"observe", NID_PERF_OBSERVE, 1}, {"disconnect", NID_PERF_DISCONNECT, 0}, {"takeRecords", NID_PERF_TAKE_RECORDS, 0}};
    // The count is computed from the table, so a row added to GLOBAL is installed without touching
    // this line; the constructor tables below pass theirs by hand.
    uint32_t st = fns(realm, realm->global, GLOBAL, sizeof GLOBAL / sizeof GLOBAL[0]);
    JsObj *p = nullptr, *c = nullptr;
    // One string serves both encoding properties; they sit on the prototypes, so an instance
    // without one of its own reads this value.
    Result<val::JsStr*> utf8 = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("utf-8"), 5);
    if (!utf8.ok() || !utf8.value) return STATUS_NO_MEMORY;
    if (st == STATUS_OK) st = ctor(realm, "TextEncoder", NID_TEXT_ENCODER, 0, ENCODER, 1, &p, &c);
    if (st == STATUS_OK) st = put_obj(realm, p, "encoding", 8, val::as_value(utf8.value));
    if (st == STATUS_OK) st = ctor(realm, "TextDecoder", NID_TEXT_DECODER, 0, DECODER, 1, &p, &c);
    if (st == STATUS_OK) st = put_obj(realm, p, "encoding", 8, val::as_value(utf8.value));
    if (st == STATUS_OK) st = ctor(realm, "PerformanceObserver", NID_PERF_OBSERVER, 1, OBSERVER, 3, &p, &c);
    if (st != STATUS_OK) return st;
    // An empty list tells scripts that look here before observing that no entry type is supported.
    Result<JsObj*> types = val::array_new(realm);
    if (!types.ok() || !types.value) return STATUS_NO_MEMORY;
    return put_obj(realm, c, "supportedEntryTypes", 19, val::as_value(types.value));
}

}  // namespace webjs
