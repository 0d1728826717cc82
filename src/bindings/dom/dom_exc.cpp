// DOMException, the TypeErrors of the DOM natives, the definition helpers of the installers and
// the named lookup of element ids as global names.
#include <ctime>

#include "bindings/dom/dom.h"
#include "html/api.h"

namespace domjs {

namespace {

// The WebIDL legacy codes and their names; codes 2, 6, 16 and those above 25 have none.
const char* const CODE_NAMES[26] = {
    nullptr,
    "IndexSizeError",
    nullptr,
    "HierarchyRequestError",
    "WrongDocumentError",
    "InvalidCharacterError",
    nullptr,
    "NoModificationAllowedError",
    "NotFoundError",
    "NotSupportedError",
    "InUseAttributeError",
    "InvalidStateError",
    "SyntaxError",
    "InvalidModificationError",
    "NamespaceError",
    "InvalidAccessError",
    nullptr,
    "TypeMismatchError",
    "SecurityError",
    "NetworkError",
    "AbortError",
    "URLMismatchError",
    "QuotaExceededError",
    "TimeoutError",
    "InvalidNodeTypeError",
    "DataCloneError",
};

// Needs a non-null, NUL-terminated string. CODE_NAMES has null entries, so code that walks the
// table has to test the entry before measuring it.
uint64_t text_len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// message, name, code: the three own data properties, writable and configurable.
Result<uint64_t> exc_object(Realm* realm, JsObj* proto, uint64_t msg, uint64_t name, uint64_t code) {
    // An ok result holding a null object is treated like a failed allocation, so the writes below
    // always have an object to work on.
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    o.value->cls = val::CLS_ERROR;
    const uint64_t vals[3] = {msg, name, code};
    const char* keys[3] = {"message", "name", "code"};
    for (int i = 0; i < 3; i++) {
        Result<uint64_t> k = key_ascii_dom(realm, keys[i], text_len(keys[i]));
        if (!k.ok()) return k;
        // Any failure while defining a property comes back as STATUS_NO_MEMORY, whatever status
        // define_value gave. The half-filled object is then dropped, not returned.
        if (interp::define_value(realm, o.value, k.value, vals[i], val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE) !=
            STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Separates two kinds of failure. If the error object could not be built, its status passes
// through and nothing is thrown. Otherwise the object is thrown and the result carries STATUS_OK,
// so a caller can't detect a JS exception from the status alone.
Result<uint64_t> throw_made(Realm* realm, Result<uint64_t> e) {
    if (!e.ok()) return e;
    return {STATUS_OK, interp::throw_value(realm, e.value)};
}

}  // namespace

// Copies the name for a code into out and returns its length, or 0 when the code has no name. No
// terminator is written, so the length has to travel with the buffer. The longest table name,
// NoModificationAllowedError, takes 26 of the 32 bytes.
uint64_t de_name_of(uint64_t code, char out[32]) {
    if (code >= 26 || !CODE_NAMES[code]) return 0;
    const uint64_t n = text_len(CODE_NAMES[code]);
    for (uint64_t i = 0; i < n; i++) out[i] = CODE_NAMES[code][i];
    return n;
}

// Reverse of de_name_of, working on a JS string. Anything that isn't a string or isn't in the
// table yields code 0 with STATUS_OK. For example, "NotFoundError" has 13 characters, skips every
// entry of another length and matches at index 8.
Result<uint64_t> de_code_of(Realm* realm, uint64_t name) {
    (void)realm;
    if (!val::is_string(name)) return {STATUS_OK, 0};
    const uint64_t len = val::str_len(name);
    for (uint64_t c = 1; c < 26; c++) {
        const char* s = CODE_NAMES[c];
        // Equal lengths are required before comparing, which rules out prefix matches and keeps
        // s[i] inside the table string.
        if (!s || text_len(s) != len) continue;
        uint64_t i = 0;
        while (i < len && val::str_at(name, i) == uint8_t(s[i])) i++;
        if (i == len) return {STATUS_OK, c};
    }
    return {STATUS_OK, 0};
}

// Resolves DOMException.prototype from the global on every call instead of caching it. Null means
// that some step failed, for instance before the constructor is installed, and every caller has
// its own fallback for that.
JsObj* de_proto(Realm* realm) {
    if (!realm || !realm->global) return nullptr;
    Result<uint64_t> k = key_ascii_dom(realm, "DOMException", 12);
    if (!k.ok()) return nullptr;
    // The prototype lookup reads plain data properties only: no getter runs on an error path.
    const val::Prop* p = val::obj_get_own(realm->global, k.value);
    if (!p || (p->attrs & val::ATTR_ACCESSOR) || !val::is_object(p->value)) return nullptr;
    Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return nullptr;
    const val::Prop* pp = val::obj_get_own(val::as_obj(p->value), pk.value);
    if (!pp || (pp->attrs & val::ATTR_ACCESSOR) || !val::is_object(pp->value)) return nullptr;
    return val::as_obj(pp->value);
}

// Builds the exception without throwing it. When the prototype can't be found or the code has no
// name, the result is a TypeError with the same message, so the caller still gets an error object
// to throw.
Result<uint64_t> dom_exc(Realm* realm, uint64_t code, const char* msg, uint64_t n) {
    char name[32];
    const uint64_t nn = de_name_of(code, name);
    JsObj* proto = de_proto(realm);
    if (!proto || nn == 0) return interp::make_error(realm, interp::ERR_TYPE, msg, n);
    Result<uint64_t> m = ascii_js(realm, msg, n);
    if (!m.ok()) return m;
    Result<uint64_t> s = ascii_js(realm, name, nn);
    if (!s.ok()) return s;
    return exc_object(realm, proto, m.value, s.value, val::smi_new(int64_t(code)));
}

// Takes the name directly, so names without a legacy code work too: they get code 0, while
// "DataCloneError" gets 25. Unlike dom_exc, an unknown name doesn't lead to the TypeError
// fallback.
Result<uint64_t> dom_exc_named(Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t n) {
    JsObj* proto = de_proto(realm);
    if (!proto) return interp::make_error(realm, interp::ERR_TYPE, msg, n);
    Result<uint64_t> m = ascii_js(realm, msg, n);
    if (!m.ok()) return m;
    Result<uint64_t> s = ascii_js(realm, name, nn);
    if (!s.ok()) return s;
    Result<uint64_t> c = de_code_of(realm, s.value);
    return exc_object(realm, proto, m.value, s.value, val::smi_new(int64_t(c.value)));
}

Result<uint64_t> dom_throw(Realm* realm, uint64_t code, const char* msg, uint64_t n) {
    return throw_made(realm, dom_exc(realm, code, msg, n));
}

Result<uint64_t> dom_throw_named(Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t n) {
    return throw_made(realm, dom_exc_named(realm, name, nn, msg, n));
}

Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t n) {
    return throw_made(realm, interp::make_error(realm, interp::ERR_TYPE, msg, n));
}

// Puts the id of the running native into the message to show which binding rejected its receiver.
// The digits occupy indexes 27 to 36 of text, so rewording the message means adjusting the loop
// bounds. Id 407 gives "fn 0000000407"; without a full callee object the zeros stay.
Result<uint64_t> not_a_node(Realm* realm) {
    char text[] = "this is not a DOM node (fn 0000000000)";
    const uint64_t callee = realm->ctx->current_native;
    uint64_t id = 0;
    if (JsObj* f = val::as_obj(callee); f && val::obj_is_full(f)) id = val::full(f)->native_id;
    // Ten digits right-aligned over the zeros; only the lowest ten digits are written.
    for (int i = 36; i >= 27 && id != 0; i--) {
        text[i] = char('0' + id % 10);
        id /= 10;
    }
    return type_err(realm, text, sizeof text - 1);
}

// The codes select HierarchyRequestError, IndexSizeError and NotSupportedError from CODE_NAMES.
// The last argument is the hand-counted length of the literal and must change with the text.
Result<uint64_t> hierarchy_err(Realm* realm) { return dom_throw(realm, 3, "the new child contains the paren", 32); }
Result<uint64_t> throw_index_size(Realm* realm) { return dom_throw(realm, 1, "offset is past the length", 25); }
Result<uint64_t> throw_not_supported(Realm* realm) { return dom_throw(realm, 9, "unsupported", 11); }

Result<uint64_t> dom_exception_ctor(Realm* realm, Args* args) {
    JsObj* proto = de_proto(realm);
    // Construction still works without a DOMException prototype: the object then inherits from the
    // realm's Error prototype.
    if (!proto) proto = val::realm_proto(realm, val::PROTO_ERROR);
    const uint64_t argc = interp::args_count(args);
    // Zero stands for "no string yet" in both variables and is replaced by a default further down.
    uint64_t msg = 0, name = 0;
    if (argc >= 1) {
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
        if (!s.ok()) return s;
        // to_string can report ok and still leave the realm abrupt, because a thrown JS value
        // travels with STATUS_OK. The converted value is discarded in that case.
        msg = interp::abrupt(realm) ? 0 : s.value;
    }
    if (argc >= 2) {
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 1));
        if (!s.ok()) return s;
        name = interp::abrupt(realm) ? 0 : s.value;
    }
    if (msg == 0) {
        Result<uint64_t> e = ascii_js(realm, "", 0);
        if (!e.ok()) return e;
        msg = e.value;
    }
    if (name == 0) {
        // An omitted name becomes "Error", which has no table entry and so gets code 0. A second
        // argument of "AbortError" leads to code 20.
        Result<uint64_t> e = argc >= 2 ? ascii_js(realm, "", 0) : ascii_js(realm, "Error", 5);
        if (!e.ok()) return e;
        name = e.value;
    }
    Result<uint64_t> c = de_code_of(realm, name);
    return exc_object(realm, proto, msg, name, val::smi_new(int64_t(c.value)));
}

// ---- Definitions ----

Result<uint64_t> key_ascii_dom(Realm* realm, const char* name, uint64_t n) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), n);
    if (!id.ok()) return id;
    // Shifting the incremented id keeps the low bit clear and makes the key nonzero even for id 0:
    // id 0 becomes 2, id 5 becomes 12.
    return {STATUS_OK, (id.value + 1) << 1};
}

// Installs a native method on obj, using the same text as function name and property key.
uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), n);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii_dom(realm, name, n);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

// Installs a getter and, if set_id is nonzero, a setter. With set_id 0 the setter is undefined,
// which makes the attribute read-only. Both functions carry data in their node field, so the value
// is attached to the function and not to obj.
uint32_t acc(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t get_id, uint64_t set_id,
             uint64_t data) {
    Result<uint64_t> g = interp::make_native(realm, get_id, 0, reinterpret_cast<const uint8_t*>(name), n);
    if (!g.ok()) return g.status;
    val::full(val::as_obj(g.value))->node = data;
    uint64_t setter = val::realm_undefined(realm);
    if (set_id != 0) {
        Result<uint64_t> s = interp::make_native(realm, set_id, 1, reinterpret_cast<const uint8_t*>(name), n);
        if (!s.ok()) return s.status;
        val::full(val::as_obj(s.value))->node = data;
        setter = s.value;
    }
    Result<uint64_t> k = key_ascii_dom(realm, name, n);
    if (!k.ok()) return k.status;
    return interp::define_accessor(realm, obj, k.value, g.value, setter, val::ATTR_CONFIGURABLE);
}

// Accepts any encoded value, not only objects; put_num passes its number through here.
uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value) {
    Result<uint64_t> k = key_ascii_dom(realm, name, n);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

uint32_t put_num(Realm* realm, JsObj* obj, const char* name, uint64_t n, double d) {
    Result<uint64_t> v = val::realm_num(realm, d);
    if (!v.ok()) return v.status;
    return put_obj(realm, obj, name, n, v.value);
}

uint32_t tostringtag_dom(Realm* realm, JsObj* obj, const char* name, uint64_t n) {
    val::JsSym* sym = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    // A realm without this symbol counts as success, and the tag is simply left out.
    if (!sym) return STATUS_OK;
    Result<uint64_t> s = ascii_js(realm, name, n);
    if (!s.ok()) return s.status;
    return interp::define_value(realm, obj, val::key_for_symbol(sym), s.value, val::ATTR_CONFIGURABLE);
}

// Attributes of 0 make the constants read-only and permanent. The DOCUMENT_POSITION values are
// single bits meant to be combined: contained by (16) plus following (4) gives 20. A failure stops
// the loop and leaves the earlier constants defined.
uint32_t node_constants(Realm* realm, JsObj* obj) {
    static const struct {
        const char* name;
        int value;
    } CONSTS[] = {
        {"ELEMENT_NODE", 1},
        {"ATTRIBUTE_NODE", 2},
        {"TEXT_NODE", 3},
        {"CDATA_SECTION_NODE", 4},
        {"PROCESSING_INSTRUCTION_NODE", 7},
        {"COMMENT_NODE", 8},
        {"DOCUMENT_NODE", 9},
        {"DOCUMENT_TYPE_NODE", 10},
        {"DOCUMENT_FRAGMENT_NODE", 11},
        {"NOTATION_NODE", 12},
        {"DOCUMENT_POSITION_DISCONNECTED", 1},
        {"DOCUMENT_POSITION_PRECEDING", 2},
        {"DOCUMENT_POSITION_FOLLOWING", 4},
        {"DOCUMENT_POSITION_CONTAINS", 8},
        {"DOCUMENT_POSITION_CONTAINED_BY", 16},
        {"DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC", 32},
    };
    for (const auto& c : CONSTS) {
        Result<uint64_t> k = key_ascii_dom(realm, c.name, text_len(c.name));
        if (!k.ok()) return k.status;
        const uint32_t st = interp::define_value(realm, obj, k.value, val::smi_new(c.value), 0);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// The array index is the constant's value, so AT_TARGET is 2 and reordering NAMES would change the
// numbers.
uint32_t event_constants(Realm* realm, JsObj* obj) {
    static const char* const NAMES[] = {"NONE", "CAPTURING_PHASE", "AT_TARGET", "BUBBLING_PHASE"};
    for (int64_t i = 0; i < 4; i++) {
        Result<uint64_t> k = key_ascii_dom(realm, NAMES[i], text_len(NAMES[i]));
        if (!k.ok()) return k.status;
        const uint32_t st = interp::define_value(realm, obj, k.value, val::smi_new(i), 0);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Microseconds on the monotonic clock, useful for measuring intervals but not as a date.
// Nanoseconds are truncated: 3 s and 250999 ns give 3000250.
uint64_t echte_uhr_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// Resolves a global name to the element with that id in the main document. A miss returns
// undefined with found left at 0, which separates it from a real hit.
Result<uint64_t> named_lookup(Realm* realm, uint64_t key, uint8_t* found, const interp::NamedHook* self) {
    (void)self;
    *found = 0;
    const uint64_t undef = val::realm_undefined(realm);
    DomHost* h = host_of(realm);
    if (!h || !h->main_document || val::key_is_symbol(key)) return {STATUS_OK, undef};
    const uint64_t s = val::key_name_str(realm, key);
    if (!val::is_string(s)) return {STATUS_OK, undef};
    // The name is converted into the host's shared scratch1 buffer, so its previous contents are
    // lost on each lookup that gets this far.
    js_to_cp(s, h->scratch1);
    if (h->scratch1.len == 0) return {STATUS_OK, undef};
    Elem* e = api::dom_by_id(h->main_document, NAME_ID, h->scratch1);
    if (!e) return {STATUS_OK, undef};
    *found = 1;
    // found is already 1 here, so a failure to wrap the element is reported through the status and
    // not as a miss.
    return wrap_node(*h, realm, e);
}

const interp::NamedHook named_lookup_rec{&named_lookup};

}  // namespace domjs
