// The installation of the window Web APIs into a document's fresh realm: the WebState's lists and
// prototypes, MutationObserver with its delivery function, IntersectionObserver and
// ResizeObserver, the crypto object, the CSS object and getComputedStyle with the prototype of its
// declarations.
#include "bindings/web/web.h"

namespace webjs {

namespace {

// Counts the bytes before the terminating zero, for the calls below that take a name and its
// length separately; s must not be null.
uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// A failed allocation and a null vector both become STATUS_NO_MEMORY, and *out is written only on
// success.
[[nodiscard]] uint32_t new_vec(gc::GcVec** out) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    *out = v.value;
    return STATUS_OK;
}

// i must be one of the WP_ indexes, and install_web must have filled w.protos by then, since the
// vector is read by position.
JsObj* proto_at(const WebState& w, uint64_t i) { return gc::vec_get_ref<JsObj>(w.protos, i); }

// A constructor on the global: its prototype property, the prototype's constructor and tag.
[[nodiscard]] uint32_t iface(Realm* realm, const char* name, uint64_t id, uint64_t arity, JsObj* proto) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> pk = domjs::key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return pk.status;
    // Attributes 0 make the prototype property neither writable, enumerable nor configurable, so a
    // script cannot put another object in its place.
    uint32_t st = interp::define_value(realm, val::as_obj(f.value), pk.value, val::as_value(proto), 0);
    if (st == STATUS_OK) st = put_obj(realm, proto, "constructor", 11, f.value);
    if (st == STATUS_OK) st = domjs::tostringtag_dom(realm, proto, name, len(name));
    // The global is written last, so a failure in an earlier step leaves no half-built interface
    // under its name.
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, len(name), f.value);
    return st;
}

struct Method {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

// Stops at the first method that fails, leaving those before it installed; n must equal the length
// of the table, which the callers pass as a literal.
[[nodiscard]] uint32_t methods(Realm* realm, JsObj* o, const Method* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = nat(realm, o, m[i].name, len(m[i].name), m[i].id, m[i].arity)) return st;
    return STATUS_OK;
}

[[nodiscard]] uint32_t install_mo(WebState& w, Realm* realm) {
    JsObj* p = proto_at(w, WP_MUTATION_OBSERVER);
    static const Method M[] = {{"observe", NID_MO_OBSERVE, 1},
                               {"disconnect", NID_MO_DISCONNECT, 0},
                               {"takeRecords", NID_MO_TAKE_RECORDS, 0}};
    uint32_t st = methods(realm, p, M, 3);
    if (st == STATUS_OK) st = iface(realm, "MutationObserver", NID_MO_CTOR, 1, p);
    // MutationRecord is an interface scripts test records against (instanceof) but never construct.
    if (st == STATUS_OK) st = iface(realm, "MutationRecord", NID_MO_RECORD, 0, proto_at(w, WP_MUTATION_RECORD));
    if (st != STATUS_OK) return st;
    // The delivery function stays off the global and is held in w.notify; mo_sink pushes it as a
    // job, and its id leads mo_fn to notify().
    Result<uint64_t> f = interp::make_native(realm, NID_MO_NOTIFY, 0, reinterpret_cast<const uint8_t*>(""), 0);
    if (!f.ok()) return f.status;
    w.notify = f.value;
    return STATUS_OK;
}

[[nodiscard]] uint32_t install_sehers(WebState& w, Realm* realm) {
    static const Method IO[] = {{"observe", NID_IO_OBSERVE, 1},
                                {"unobserve", NID_IO_UNOBSERVE, 1},
                                {"disconnect", NID_IO_DISCONNECT, 0},
                                {"takeRecords", NID_IO_TAKE_RECORDS, 0}};
    static const Method RO[] = {{"observe", NID_RO_OBSERVE, 1},
                                {"unobserve", NID_RO_UNOBSERVE, 1},
                                {"disconnect", NID_RO_DISCONNECT, 0}};
    JsObj* io = proto_at(w, WP_INTERSECTION_OBSERVER);
    JsObj* ro = proto_at(w, WP_RESIZE_OBSERVER);
    // The methods must go on the same two prototype objects that iface then ties to the
    // constructors, or instances would not inherit them.
    uint32_t st = methods(realm, io, IO, 4);
    if (st == STATUS_OK) st = methods(realm, ro, RO, 3);
    if (st == STATUS_OK) st = iface(realm, "IntersectionObserver", NID_IO_CTOR, 1, io);
    if (st == STATUS_OK) st = iface(realm, "ResizeObserver", NID_RO_CTOR, 1, ro);
    return st;
}

[[nodiscard]] uint32_t install_crypto(Realm* realm) {
    Result<JsObj*> c = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!c.ok() || !c.value) return STATUS_NO_MEMORY;
    static const Method M[] = {{"getRandomValues", NID_GET_RANDOM_VALUES, 1}, {"randomUUID", NID_RANDOM_UUID, 0}};
    uint32_t st = methods(realm, c.value, M, 2);
    // Only the tag says Crypto: no constructor of that name is put on the global here, and the
    // methods sit on the object itself rather than on a prototype.
    if (st == STATUS_OK) st = domjs::tostringtag_dom(realm, c.value, "Crypto", 6);
    if (st == STATUS_OK) st = put_obj(realm, realm->global, "crypto", 6, val::as_value(c.value));
    return st;
}

// The CSS object: escape and supports.
[[nodiscard]] uint32_t install_css(Realm* realm) {
    Result<JsObj*> c = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!c.ok() || !c.value) return STATUS_NO_MEMORY;
    static const Method M[] = {{"escape", NID_CSS_ESCAPE, 1}, {"supports", NID_CSS_SUPPORTS, 2}};
    uint32_t st = methods(realm, c.value, M, 2);
    if (st == STATUS_OK) st = put_obj(realm, realm->global, "CSS", 3, val::as_value(c.value));
    return st;
}

}  // namespace

// Fills w first and then the realm's global. A failure returns at once and leaves both partly
// filled, so the realm is ready for scripts only after STATUS_OK.
uint32_t install_web(WebState& w, domjs::DomHost& host, void* netz, Realm* realm) {
    if (!realm || !realm->global) return STATUS_NO_MEMORY;
    w.host = &host;
    w.netz = netz;
    uint32_t st;
    // Each assignment yields the status and STATUS_OK is zero, so the chain stops at the first
    // failure and st still holds its code.
    if ((st = new_vec(&w.protos)) || (st = new_vec(&w.history)) || (st = new_vec(&w.observers)) ||
        (st = new_vec(&w.sehers)) || (st = new_vec(&w.ports)) || (st = new_vec(&w.mqls)))
        return st;
    // Keys are node addresses and values are the vectors of registrations on that node; the flags
    // mark both as references for the collector.
    Result<gc::GcMap*> regs = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
    if (!regs.ok() || !regs.value) return STATUS_NO_MEMORY;
    w.mo_regs = regs.value;
    // Pushes one empty object per prototype index, in order, since proto_at and the constructors
    // look prototypes up by position. The loop has to finish before install_mo and the other
    // installers run.
    for (uint64_t i = 0; i < PROTO_LIST_COUNT; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if (gc::vec_push_ref(w.protos, p.value) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    w.global = realm->global;
    if ((st = install_mo(w, realm)) || (st = install_sehers(w, realm)) || (st = install_crypto(realm)) ||
        (st = install_misc(realm)) || (st = install_history(w, realm)) || (st = install_mql(w, realm)) ||
        (st = install_css(realm)) || (st = install_computed(w, realm)))
        return st;
    return STATUS_OK;
}

}  // namespace webjs
