// The installation of the network interfaces into a document's realm: the Netz lists, the twelve
// prototypes, and one table of registrations in their fixed order. A row is installed when its
// family's handler is built (FAMILY_BUILT below); the other rows are kept for when it is.
#include "bindings/net/net.h"
#include "js/value/val_heap.h"

namespace netjs {

namespace {

// The families of the table, each served by one handler.
enum Family : uint8_t {
    F_FETCH,
    F_HEADERS,
    F_REQUEST,
    F_RESPONSE,
    F_XHR,
    F_STORAGE,
    F_MISC,
    F_PAIRS,
    F_URL,
    F_COOKIE,
    // Sizes FAMILY_BUILT, whose entries stand in the order of this enum. A family added above
    // needs its entry at the same position: one missing at the end would silently count as false,
    // and the rows of that family would be skipped.
    F_COUNT
};

// Whether a family's handler exists: its rows are installed only then.
constexpr bool FAMILY_BUILT[F_COUNT] = {
    true,   // F_FETCH
    true,   // F_HEADERS
    true,   // F_REQUEST
    true,   // F_RESPONSE
    false,  // F_XHR
    true,   // F_STORAGE
    true,   // F_MISC
    true,   // F_PAIRS
    true,   // F_URL
    true,   // F_COOKIE
};

// Selects the branch of install_row, and with it the meaning of a row's `id` and `extra`.
enum What : uint8_t { METHOD, ACCESSOR, IFACE, ITERATOR, XHR_CONSTANTS, COOKIE };
// Shares the uint8_t field with the prototype indexes, so no prototype may ever have the index
// 255.
constexpr uint8_t GLOBAL = 255;

// One registration. `object` matters for METHOD and ACCESSOR rows; the other kinds choose their
// target themselves, so the GLOBAL in the cookie row does not put it on the global.
struct Row {
    Family family;
    What what;
    uint8_t object;  // a prototype index, or GLOBAL
    // Must end in NUL, since its length is counted by len at installation.
    const char* name;
    // The native id of the function: the method itself, the getter of an accessor, or the
    // constructor of an interface.
    uint64_t id;
    uint64_t extra;  // arity of a method, setter id of an accessor, prototype index of an interface
};

// Rows are installed from top to bottom. The XHR_CONSTANTS row has to stay below the
// XMLHttpRequest interface row, because it looks the constructor up on the global. Both pair
// prototypes use the same NID_PAIRS_ ids, so the id alone does not tell a handler which of the two
// interfaces was called.
constexpr Row ROWS[] = {
    {F_HEADERS, METHOD, P_HEADERS, "get", NID_HEADERS_GET, 1},
    {F_HEADERS, METHOD, P_HEADERS, "set", NID_HEADERS_SET, 2},
    {F_HEADERS, METHOD, P_HEADERS, "append", NID_HEADERS_APPEND, 2},
    {F_HEADERS, METHOD, P_HEADERS, "has", NID_HEADERS_HAS, 1},
    {F_HEADERS, METHOD, P_HEADERS, "delete", NID_HEADERS_DELETE, 1},
    {F_HEADERS, METHOD, P_HEADERS, "forEach", NID_HEADERS_FOR_EACH, 1},
    {F_REQUEST, ACCESSOR, P_REQUEST, "method", NID_REQUEST_METHOD, 0},
    {F_REQUEST, ACCESSOR, P_REQUEST, "url", NID_REQUEST_URL, 0},
    {F_REQUEST, ACCESSOR, P_REQUEST, "headers", NID_REQUEST_HEADERS, 0},
    {F_REQUEST, ACCESSOR, P_REQUEST, "credentials", NID_REQUEST_CREDENTIALS, 0},
    {F_REQUEST, ACCESSOR, P_REQUEST, "mode", NID_REQUEST_MODE, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "status", NID_RESPONSE_STATUS, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "ok", NID_RESPONSE_OK, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "url", NID_RESPONSE_URL, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "type", NID_RESPONSE_TYPE, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "headers", NID_RESPONSE_HEADERS, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "redirected", NID_RESPONSE_REDIRECTED, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "statusText", NID_RESPONSE_STATUS_TEXT, 0},
    {F_RESPONSE, ACCESSOR, P_RESPONSE, "bodyUsed", NID_RESPONSE_BODY_USED, 0},
    {F_RESPONSE, METHOD, P_RESPONSE, "text", NID_RESPONSE_TEXT, 0},
    {F_RESPONSE, METHOD, P_RESPONSE, "json", NID_RESPONSE_JSON, 0},
    {F_RESPONSE, METHOD, P_RESPONSE, "arrayBuffer", NID_RESPONSE_ARRAY_BUFFER, 0},
    {F_RESPONSE, METHOD, P_RESPONSE, "clone", NID_RESPONSE_CLONE, 0},
    {F_XHR, METHOD, P_XHR, "open", NID_XHR_OPEN, 3},
    {F_XHR, METHOD, P_XHR, "send", NID_XHR_SEND, 1},
    {F_XHR, METHOD, P_XHR, "setRequestHeader", NID_XHR_SET_REQUEST_HEADER, 2},
    {F_XHR, METHOD, P_XHR, "getAllResponseHeaders", NID_XHR_GET_ALL_RESPONSE_HEADERS, 0},
    {F_XHR, METHOD, P_XHR, "getResponseHeader", NID_XHR_GET_RESPONSE_HEADER, 1},
    {F_XHR, METHOD, P_XHR, "abort", NID_XHR_ABORT, 0},
    {F_XHR, METHOD, P_XHR, "addEventListener", NID_XHR_ADD_EVENT_LISTENER, 2},
    {F_XHR, METHOD, P_XHR, "removeEventListener", NID_XHR_REMOVE_EVENT_LISTENER, 2},
    {F_XHR, ACCESSOR, P_XHR, "readyState", NID_XHR_READY_STATE, 0},
    {F_XHR, ACCESSOR, P_XHR, "status", NID_XHR_STATUS, 0},
    {F_XHR, ACCESSOR, P_XHR, "responseText", NID_XHR_RESPONSE_TEXT, 0},
    {F_XHR, ACCESSOR, P_XHR, "response", NID_XHR_RESPONSE, 0},
    {F_XHR, ACCESSOR, P_XHR, "responseType", NID_XHR_RESPONSE_TYPE_GET, NID_XHR_RESPONSE_TYPE_SET},
    {F_XHR, ACCESSOR, P_XHR, "withCredentials", NID_XHR_WITH_CREDENTIALS_GET, NID_XHR_WITH_CREDENTIALS_SET},
    {F_XHR, ACCESSOR, P_XHR, "statusText", NID_XHR_STATUS_TEXT, 0},
    {F_XHR, ACCESSOR, P_XHR, "responseURL", NID_XHR_RESPONSE_URL, 0},
    {F_STORAGE, METHOD, P_STORAGE, "getItem", NID_STORAGE_GET_ITEM, 1},
    {F_STORAGE, METHOD, P_STORAGE, "setItem", NID_STORAGE_SET_ITEM, 2},
    {F_STORAGE, METHOD, P_STORAGE, "removeItem", NID_STORAGE_REMOVE_ITEM, 1},
    {F_STORAGE, METHOD, P_STORAGE, "clear", NID_STORAGE_CLEAR, 0},
    {F_STORAGE, METHOD, P_STORAGE, "key", NID_STORAGE_KEY, 1},
    {F_STORAGE, ACCESSOR, P_STORAGE, "length", NID_STORAGE_LENGTH, 0},
    {F_MISC, METHOD, P_ABORT_CONTROLLER, "abort", NID_ABORT_ABORT, 0},
    {F_MISC, ACCESSOR, P_ABORT_CONTROLLER, "signal", NID_ABORT_SIGNAL, 0},
    {F_MISC, ACCESSOR, P_ABORT_SIGNAL, "aborted", NID_SIGNAL_ABORTED, 0},
    {F_MISC, ACCESSOR, P_BYTES, "byteLength", NID_BUF_BYTE_LENGTH, 0},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "append", NID_USP_APPEND, 2},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "get", NID_USP_GET, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "set", NID_USP_SET, 2},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "has", NID_USP_HAS, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "delete", NID_USP_DELETE, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "toString", NID_USP_TO_STRING, 0},
    {F_PAIRS, METHOD, P_FORM_DATA, "append", NID_FD_APPEND, 2},
    {F_PAIRS, METHOD, P_FORM_DATA, "get", NID_FD_GET, 1},
    {F_PAIRS, METHOD, P_FORM_DATA, "has", NID_FD_HAS, 1},
    {F_PAIRS, METHOD, P_FORM_DATA, "delete", NID_FD_DELETE, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "entries", NID_PAIRS_ENTRIES, 0},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "keys", NID_PAIRS_KEYS, 0},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "values", NID_PAIRS_VALUES, 0},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "forEach", NID_PAIRS_FOR_EACH, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "getAll", NID_PAIRS_GET_ALL, 1},
    {F_PAIRS, METHOD, P_URL_SEARCH_PARAMS, "sort", NID_USP_SORT, 0},
    {F_PAIRS, METHOD, P_FORM_DATA, "entries", NID_PAIRS_ENTRIES, 0},
    {F_PAIRS, METHOD, P_FORM_DATA, "keys", NID_PAIRS_KEYS, 0},
    {F_PAIRS, METHOD, P_FORM_DATA, "values", NID_PAIRS_VALUES, 0},
    {F_PAIRS, METHOD, P_FORM_DATA, "forEach", NID_PAIRS_FOR_EACH, 1},
    {F_PAIRS, METHOD, P_FORM_DATA, "getAll", NID_PAIRS_GET_ALL, 1},
    {F_PAIRS, ITERATOR, GLOBAL, "entries", NID_PAIRS_ITERATOR, 0},
    {F_URL, METHOD, P_URL, "toString", NID_URL_TO_STRING, 0},
    {F_URL, METHOD, P_URL, "toJSON", NID_URL_TO_JSON, 0},
    {F_FETCH, METHOD, GLOBAL, "fetch", NID_FETCH, 2},
    {F_HEADERS, IFACE, GLOBAL, "Headers", NID_HEADERS_CTOR, P_HEADERS},
    {F_REQUEST, IFACE, GLOBAL, "Request", NID_REQUEST_CTOR, P_REQUEST},
    {F_RESPONSE, IFACE, GLOBAL, "Response", NID_RESPONSE_CTOR, P_RESPONSE},
    {F_XHR, IFACE, GLOBAL, "XMLHttpRequest", NID_XHR_CTOR, P_XHR},
    {F_MISC, IFACE, GLOBAL, "AbortController", NID_ABORT_CTOR, P_ABORT_CONTROLLER},
    {F_MISC, IFACE, GLOBAL, "AbortSignal", NID_ABORT_CTOR, P_ABORT_SIGNAL},
    {F_PAIRS, IFACE, GLOBAL, "URLSearchParams", NID_USP_CTOR, P_URL_SEARCH_PARAMS},
    {F_PAIRS, IFACE, GLOBAL, "FormData", NID_FD_CTOR, P_FORM_DATA},
    {F_STORAGE, IFACE, GLOBAL, "Storage", NID_BYTES_CTOR, P_STORAGE},
    {F_STORAGE, ACCESSOR, GLOBAL, "localStorage", NID_LOCAL_STORAGE, 0},
    {F_STORAGE, ACCESSOR, GLOBAL, "sessionStorage", NID_SESSION_STORAGE, 0},
    {F_URL, IFACE, GLOBAL, "URL", NID_URL_CTOR, P_URL},
    {F_XHR, XHR_CONSTANTS, P_XHR, "", 0, 0},
    {F_COOKIE, COOKIE, GLOBAL, "cookie", NID_COOKIE_GET, NID_COOKIE_SET},
};

// Counts the bytes before the NUL: "fetch" gives 5 and "" gives 0. The pointer must not be null.
uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// `n` leaves out the closing NUL. The function is bound to no object yet; callers place it with
// put_obj or define_value.
Result<uint64_t> make_fn(Realm* realm, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    return interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), n);
}

// The one function under Symbol.iterator of both pair prototypes.
uint32_t install_iterator(Netz& nz, Realm* realm, const Row& r) {
    // The function is made once and defined on both prototypes, so the two properties hold the
    // same function object, and its name is the row's "entries".
    Result<uint64_t> f = make_fn(realm, r.name, len(r.name), r.id, 0);
    if (!f.ok()) return f.status;
    const val::JsSym* sym = val::realm_well_known(realm, 0);
    if (!sym) return STATUS_NO_MEMORY;
    const uint64_t key = val::key_for_symbol(sym);
    // Enumerable is left out, so the property does not turn up when the keys of the prototype are
    // enumerated.
    const uint64_t attrs = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
    uint32_t st = interp::define_value(realm, net_proto(nz, P_URL_SEARCH_PARAMS), key, f.value, attrs);
    if (st == STATUS_OK) st = interp::define_value(realm, net_proto(nz, P_FORM_DATA), key, f.value, attrs);
    return st;
}

// UNSENT to DONE on the prototype and, when the global holds it as an object, on the interface.
uint32_t install_xhr_constants(Netz& nz, Realm* realm) {
    static constexpr const char* NAMES[5] = {"UNSENT", "OPENED", "HEADERS_RECEIVED", "LOADING", "DONE"};
    // The length 14 is that of "XMLHttpRequest" and has to follow the literal if it changes.
    Result<uint64_t> k = key_a(realm, "XMLHttpRequest", 14);
    if (!k.ok()) return k.status;
    Result<uint64_t> ctor = interp::get_prop(realm, val::as_value(val::realm_global(realm)), k.value);
    if (!ctor.ok()) return ctor.status;
    // The code below allows for no object here: the constants then go on the prototype alone, and
    // that is not treated as an error.
    JsObj* ctor_obj = val::as_obj(ctor.value);
    for (uint64_t i = 0; i < 5; i++) {
        // The position in NAMES is the value of the constant, from UNSENT = 0 to DONE = 4, so the
        // order of the array must not change.
        Result<uint64_t> v = val::realm_num(realm, double(i));
        if (!v.ok()) return v.status;
        uint32_t st = put_obj(realm, net_proto(nz, P_XHR), NAMES[i], len(NAMES[i]), v.value);
        if (st == STATUS_OK && ctor_obj) st = put_obj(realm, ctor_obj, NAMES[i], len(NAMES[i]), v.value);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t install_row(Netz& nz, domjs::DomHost& host, Realm* realm, const Row& r) {
    JsObj* global = val::realm_global(realm);
    // net_proto may give null; nat and acc turn that into STATUS_NO_MEMORY, so it is not tested
    // here.
    JsObj* obj = r.object == GLOBAL ? global : net_proto(nz, r.object);
    const uint64_t n = len(r.name);
    switch (r.what) {
        case METHOD: return nat(realm, obj, r.name, n, r.id, r.extra);
        case ACCESSOR: return acc(realm, obj, r.name, n, r.id, r.extra);
        // For an interface `extra` is the prototype index and `id` the constructor, so the two are
        // passed in the opposite order to the other calls.
        case IFACE: return iface(nz, realm, global, r.name, n, r.extra, r.id);
        case ITERATOR: return install_iterator(nz, realm, r);
        case XHR_CONSTANTS: return install_xhr_constants(nz, realm);
        case COOKIE: {
            // The accessor goes on a prototype that belongs to the DOM host, so the host must have
            // its prototypes before install_net runs. Without that prototype the row is passed
            // over and still counts as a success.
            JsObj* doc_proto = domjs::host_proto(host, 2);
            return doc_proto ? acc(realm, doc_proto, r.name, n, r.id, r.extra) : STATUS_OK;
        }
    }
    // Reached only for a `what` outside the enumerators, since every case above returns.
    return STATUS_OK;
}

}  // namespace

// This wrapper and those below add one thing to the domjs function of the same name: a null object
// becomes STATUS_NO_MEMORY, so the result of a failed lookup can be passed straight in.
uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    if (!obj) return STATUS_NO_MEMORY;
    return domjs::nat(realm, obj, name, n, id, arity);
}

uint32_t nat_ctor(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    if (!obj) return STATUS_NO_MEMORY;
    Result<uint64_t> f = make_fn(realm, name, n, id, arity);
    if (!f.ok()) return f.status;
    // The flag is OR-ed in, so the flags that make_native has set are kept. Unlike iface, this
    // links no prototype to the function.
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    return put_obj(realm, obj, name, n, f.value);
}

// `set_id` comes from the row's `extra` and is 0 in the rows that name no setter.
uint32_t acc(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t get_id, uint64_t set_id) {
    if (!obj) return STATUS_NO_MEMORY;
    return domjs::acc(realm, obj, name, n, get_id, set_id, 0);
}

uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value) {
    if (!obj) return STATUS_NO_MEMORY;
    return domjs::put_obj(realm, obj, name, n, value);
}

// Ties an interface together: after the Headers row, global.Headers is the constructor, its
// "prototype" is the object at P_HEADERS, and that object's "constructor" leads back to the
// function. Every interface made here gets an arity of 1.
uint32_t iface(Netz& nz, Realm* realm, JsObj* global, const char* name, uint64_t n, uint64_t proto_index,
               uint64_t ctor_id) {
    JsObj* proto = net_proto(nz, proto_index);
    if (!proto || !global) return STATUS_NO_MEMORY;
    Result<uint64_t> f = make_fn(realm, name, n, ctor_id, 1);
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    uint32_t st = put_obj(realm, val::as_obj(f.value), "prototype", 9, val::as_value(proto));
    if (st == STATUS_OK) st = put_obj(realm, proto, "constructor", 11, f.value);
    // The global name comes last, so it appears only when both links are in place; if one of them
    // fails, the global is left untouched.
    if (st == STATUS_OK) st = put_obj(realm, global, name, n, f.value);
    return st;
}

// Meant to run once for a Netz: a second call would put new, empty lists in place of protos, tasks
// and stores, and drop what they held. An error stops the installation at once, and what was
// installed up to then stays in the realm.
uint32_t install_net(Netz& nz, domjs::DomHost& host, Realm* realm) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    nz.protos = v.value;
    v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    nz.tasks = v.value;
    v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    nz.stores = v.value;
    // The prototypes are pushed in index order, so the object at position i is the one the P_
    // constant with value i refers to. All of them have to exist before the rows are read, because
    // rows and iface look them up by that index.
    for (uint64_t i = 0; i < PROTO_COUNT; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, 0));
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if (gc::vec_push_ref(nz.protos, p.value) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    for (const Row& r : ROWS) {
        // With F_XHR false, the XMLHttpRequest methods, the interface and its constants are all
        // left out, and this table puts no such name on the global.
        if (!FAMILY_BUILT[r.family]) continue;
        const uint32_t st = install_row(nz, host, realm, r);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

}  // namespace netjs
