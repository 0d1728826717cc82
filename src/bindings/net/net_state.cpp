// The page's network state, the NetObj record and the helpers every network handler shares.
#include <cstddef>
#include <cstring>

#include "bindings/net/net.h"
#include "encoding/transcode.h"
#include "js/value/val_heap.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace netjs {

namespace {

// Sets up and tears down the per-page Netz state, makes and recognises the NetObj records behind
// script objects, and converts between script strings and UTF-8. net_obj stamps each record with
// the one registered type and a kind, and as_net checks both before a handler may use a value as a
// record. Strings travel out through js_utf8 and back through utf8_js, which borrows a caller's
// code point buffer. The error helpers build on utf8_js for messages beyond ASCII. This type
// number is 0 until netobj_type has registered it.
uint32_t g_netobj_type = 0;
uint32_t g_realab = 1;

// Both ends are included; the result is a mask for the collector's reference map.
constexpr uint64_t bits(uint32_t lo, uint32_t hi) {
    uint64_t m = 0;
    for (uint32_t i = lo; i <= hi; i++) m |= gc::ref_bit(i);
    return m;
}

// NETOBJ_REFS names references by word number, so these sizes pin the layout: 12 words of engine
// object, then the NetObj fields from word 12. If a field moved, the collector would trace the
// wrong words.
static_assert(sizeof(val::JsObjFull) == 12 * 8);
static_assert(offsetof(NetObj, ref0) == 12 * 8 && sizeof(NetObj) == 24 * 8);
// The engine object's references (prototype, table, elements, slot b, slot a, slot c), then the
// eight per-kind references.
constexpr uint64_t NETOBJ_REFS = bits(1, 2) | bits(4, 5) | bits(8, 9) | bits(12, 19);

void buf_drop(Buf& b) {
    mem::buf_free(b);
    mem::buf_init(b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Netz

Netz* netz_new(Netz& n) {
    // Whatever the struct held is overwritten unfreed, so this is for fresh memory or a state that
    // netz_free has emptied.
    std::memset(static_cast<void*>(&n), 0, sizeof(Netz));
    url::url_new(n.doc_url);
    mem::cp_init(n.scratch_cp);
    mem::buf_init(n.scratch);
    mem::buf_init(n.req_hdr);
    mem::buf_init(n.req_body);
    mem::buf_init(n.req_url);
    return &n;
}

// Gives the buffers new empty headers without freeing them, so it belongs before their first use.
// The document URL and the client set earlier are kept.
bool netz_init(Netz& n) {
    mem::cp_init(n.scratch_cp);
    mem::buf_init(n.scratch);
    mem::buf_init(n.req_hdr);
    mem::buf_init(n.req_body);
    mem::buf_init(n.req_url);
    n.ready = 1;
    return true;
}

// Each buffer is initialised again after its release, so the state can be used or freed once more.
// The collected vectors are merely let go, as the collector owns them.
void netz_free(Netz& n) {
    mem::cp_free(n.scratch_cp);
    mem::cp_init(n.scratch_cp);
    buf_drop(n.scratch);
    buf_drop(n.req_hdr);
    buf_drop(n.req_body);
    buf_drop(n.req_url);
    n.protos = nullptr;
    n.tasks = nullptr;
    n.stores = nullptr;
    n.bote_url = 0;
    n.bote_offen = 0;
}

void netz_set_client(Netz& n, HttpClient* c) { n.client = c; }
uint64_t netz_requests(const Netz& n) { return n.requests; }

// False for null, empty or unparsable text. The URL is reset again after a failed parse so that no
// half-filled one remains.
bool netz_set_document(Netz& n, const uint8_t* text, uint64_t len) {
    url::url_new(n.doc_url);
    if (!text || len == 0) return false;
    if (url::url_parse_rel(nullptr, text, len, n.doc_url)) return true;
    url::url_new(n.doc_url);
    return false;
}

const Url& netz_doc(const Netz& n) { return n.doc_url; }

uint64_t idb_offen(const Netz& n) { return gc::vec_len(reinterpret_cast<const gc::GcVec*>(n.idb_state[2])); }

// Null without a realm or a host, which callers have to check.
Netz* netz_of(Realm* realm) {
    domjs::DomHost* h = realm ? domjs::host_of(realm) : nullptr;
    return h ? static_cast<Netz*>(domjs::host_netz(*h)) : nullptr;
}

void c074_realab(uint8_t flag) { g_realab = flag ? 1 : 0; }
uint32_t realab() { return g_realab; }

// ---------------------------------------------------------------------------------------------
// NetObj

uint32_t netobj_type() {
    // A failed registration leaves the number at 0, so the next call tries again. The engine's own
    // types must exist first.
    if (g_netobj_type != 0) return g_netobj_type;
    if (val::types_init() != STATUS_OK) return 0;
    g_netobj_type = gc::type_new({"NetObj", sizeof(NetObj), gc::TRACE_MAP, NETOBJ_REFS, nullptr});
    return g_netobj_type;
}

JsObj* net_proto(const Netz& n, uint64_t i) {
    return i < gc::vec_len(n.protos) ? gc::vec_get_ref<JsObj>(n.protos, i) : nullptr;
}

// The kind decides which as_net calls accept the record. STORAGE_OBJ_BIT is set for Storage
// objects alone.
Result<NetObj*> net_obj(Netz& n, Realm* realm, uint64_t proto_index, uint64_t kind) {
    (void)realm;
    const uint32_t t = netobj_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<NetObj*> r = gc::make<NetObj>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    NetObj* o = r.value;
    if (val::obj_init(o, net_proto(n, proto_index)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    o->kind = kind;
    if (kind == KIND_STORAGE) o->flags |= STORAGE_OBJ_BIT;
    return {STATUS_OK, o};
}

NetObj* as_net(uint64_t v, uint64_t kind) {
    if (!val::is_object(v)) return nullptr;
    // Reads the number without registering the type: while it is 0, no NetObj can exist. The type
    // is compared before the cast, since kind may be read only from a real NetObj.
    const uint32_t t = g_netobj_type;
    if (t == 0 || gc::start_type(reinterpret_cast<const void*>(v)) != t) return nullptr;
    NetObj* o = reinterpret_cast<NetObj*>(v);
    return o->kind == kind ? o : nullptr;
}

void net_set(NetObj* o, uint64_t* slot, uint64_t v) { gc::set(o, slot, v); }

// ---------------------------------------------------------------------------------------------
// Values

Result<uint64_t> arg_s(Realm* realm, Args* args, uint64_t i) { return interp::to_string(realm, arg(realm, args, i)); }

// U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. A surrogate passed in alone takes the
// three-byte form.
void push_utf8(Buf& b, uint32_t cp) {
    if (cp < 0x80) {
        mem::buf_push(b, uint8_t(cp));
    } else if (cp < 0x800) {
        mem::buf_push(b, uint8_t(0xC0 | (cp >> 6)));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        mem::buf_push(b, uint8_t(0xE0 | (cp >> 12)));
        mem::buf_push(b, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    } else {
        mem::buf_push(b, uint8_t(0xF0 | (cp >> 18)));
        mem::buf_push(b, uint8_t(0x80 | ((cp >> 12) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    }
}

// Appends to b and adds nothing for a value that is no string. The pair D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600, thus four bytes; a lone surrogate goes out as three. js_bytes
// counts by the same rules and must change along with this.
void js_utf8(uint64_t v, Buf& b) {
    if (!val::is_string(v)) return;
    const uint64_t n = val::str_len(v);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(v, i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t lo = val::str_at(v, i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i++;
            }
        }
        push_utf8(b, u);
    }
}

namespace {

// The inverse of the pairing in js_utf8: 0x1F600 less 0x10000 is 0xF600, which splits into D83D
// and DE00.
void push_unit_cp(CpBuf& c, uint32_t cp) {
    if (cp >= 0x10000) {
        mem::cp_push(c, 0xD800 + ((cp - 0x10000) >> 10));
        mem::cp_push(c, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        mem::cp_push(c, cp);
    }
}

}  // namespace

// The Encoding Standard's UTF-8 decoder, as the encoding floor has it: bytes that are not
// well-formed are first rewritten with one U+FFFD for each maximal ill-formed subpart; the
// well-formed text then becomes UTF-16 units. A byte order mark is kept.
Result<uint64_t> utf8_js(Realm* realm, const uint8_t* bytes, uint64_t n, CpBuf& scratch) {
    mem::cp_clear(scratch);
    Buf clean;
    mem::buf_init(clean);
    const uint8_t* p = bytes;
    uint64_t len = n;
    // The decoding loop below does not check lead or continuation bytes, so it depends on this
    // step to give it well-formed input.
    if (n != 0 && transcode::utf8_valid_prefix(bytes, n) != n) {
        transcode::utf8_sanitize(bytes, n, clean);
        p = clean.ptr;
        len = clean.len;
    }
    uint64_t i = 0;
    while (i < len) {
        const uint32_t b = p[i];
        uint32_t cp = b, more = 0;
        if (b >= 0xF0) {
            cp = b & 0x07;
            more = 3;
        } else if (b >= 0xE0) {
            cp = b & 0x0F;
            more = 2;
        } else if (b >= 0xC0) {
            cp = b & 0x1F;
            more = 1;
        }
        i++;
        // For E2 82 AC the lead leaves 2, then 2 << 6 | 0x02 is 0x82, and 0x82 << 6 | 0x2C is
        // 0x20AC.
        for (uint32_t k = 0; k < more && i < len; k++, i++) cp = (cp << 6) | (p[i] & 0x3F);
        push_unit_cp(scratch, cp);
    }
    mem::buf_free(clean);
    Result<val::JsStr*> s = val::str_from_units(realm, scratch, 0, mem::cp_len(scratch));
    mem::cp_clear(scratch);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

Result<uint64_t> ascii(Realm* realm, const uint8_t* bytes, uint64_t n) {
    Result<val::JsStr*> s = val::str_from_ascii(realm, bytes, n);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

Result<uint64_t> empty_str(Realm* realm) { return ascii(realm, reinterpret_cast<const uint8_t*>(""), 0); }

Result<uint64_t> key_a(Realm* realm, const char* bytes, uint64_t n) { return domjs::key_ascii_dom(realm, bytes, n); }

// Compares UTF-16 units with single bytes, so it suits ASCII text and not UTF-8 in general.
bool js_eq_ascii(uint64_t v, const char* bytes, uint64_t n) {
    if (!val::is_string(v) || val::str_len(v) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(v, i) != uint8_t(bytes[i])) return false;
    return true;
}

bool bytes_eq_ci(const uint8_t* a, uint64_t an, const char* b, uint64_t bn) {
    if (an != bn) return false;
    for (uint64_t i = 0; i < an; i++)
        if (low8(a[i]) != low8(uint8_t(b[i]))) return false;
    return true;
}

bool buf_eq_ci(const Buf& b, const char* bytes, uint64_t n) { return bytes_eq_ci(b.ptr, b.len, bytes, n); }

// A call can return STATUS_OK and still leave a script exception pending, so code that may have
// run script tests this as well as the status.
bool threw(Realm* realm) { return interp::abrupt(realm) != 0; }

// ---------------------------------------------------------------------------------------------
// Errors

// An error's message from UTF-8 bytes: letters beyond ASCII reach the script as single characters.
Result<uint64_t> error_of(Realm* realm, uint32_t kind, const char* msg, uint64_t n) {
    bool plain = true;
    for (uint64_t i = 0; i < n; i++)
        if (uint8_t(msg[i]) >= 0x80) plain = false;
    if (plain) return interp::make_error(realm, kind, msg, n);
    CpBuf cp;
    mem::cp_init(cp);
    Result<uint64_t> s = utf8_js(realm, reinterpret_cast<const uint8_t*>(msg), n, cp);
    mem::cp_free(cp);
    if (!s.ok()) return s;
    return interp::make_error_str(realm, kind, s.value);
}

// Throws the error and returns undefined with STATUS_OK, so a handler can return the result
// directly; a status other than OK means the error itself could not be made.
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t n) {
    Result<uint64_t> e = error_of(realm, 0, msg, n);
    if (!e.ok()) return e;
    interp::throw_value(realm, e.value);
    return {STATUS_OK, val::realm_undefined(realm)};
}

// Only builds the exception; the caller has to throw it.
Result<uint64_t> quota_error(Realm* realm) {
    static constexpr char msg[] = "der Speicher dieser Herkunft ist voll";
    return domjs::dom_exc(realm, 22, msg, sizeof msg - 1);
}

// The own "name" property hides the inherited one. It is not enumerable, and the error is
// returned, not thrown.
Result<uint64_t> named_error(Realm* realm, uint32_t kind, const char* msg, uint64_t n, const char* name,
                             uint64_t name_n) {
    Result<uint64_t> e = error_of(realm, kind, msg, n);
    if (!e.ok() || !val::is_object(e.value)) return e;
    Result<uint64_t> s = ascii(realm, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!s.ok()) return s;
    Result<uint64_t> k = key_a(realm, "name", 4);
    if (!k.ok()) return k;
    const uint32_t st = interp::define_value(realm, val::as_obj(e.value), k.value, s.value,
                                             val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
    if (st != STATUS_OK) return {st, 0};
    return e;
}

}  // namespace netjs
