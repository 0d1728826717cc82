// Request records from fetch()'s and the Request constructor's arguments, and the request bodies:
// the texts of pair lists (written by net_form.h's encoders), the bytes of buffer sources and of
// the script library's Blob objects.
#include "bindings/net/net.h"
#include "bindings/net/net_form.h"
#include "js/objects/typed.h"

namespace netjs {

namespace {

constexpr char TYPE_TEXT[] = "text/plain;charset=UTF-8";
constexpr char TYPE_PARAMS[] = "application/x-www-form-urlencoded;charset=UTF-8";

// The member of the init under an ASCII name: an ordinary [[Get]].
Result<uint64_t> member(Realm* realm, uint64_t init, const char* name, uint64_t n) {
    Result<uint64_t> k = key_a(realm, name, n);
    if (!k.ok()) return k;
    return interp::get_prop(realm, init, k.value);
}

// The two-bit setting a mode, credentials or redirect string selects: its index in the table, 0
// for every other string.
uint64_t setting(uint64_t v, const char* const* names) {
    for (uint64_t i = 1; i < 3; i++) {
        uint64_t n = 0;
        while (names[i][n] != 0) n++;
        if (js_eq_ascii(v, names[i], n)) return i;
    }
    return 0;
}

uint32_t default_type(Netz& n, Realm* realm, NetObj* headers, const char* type, uint64_t tn) {
    Result<uint64_t> name = ascii(realm, reinterpret_cast<const uint8_t*>("content-type"), 12);
    if (!name.ok()) return name.status;
    if (hdr_find(headers, name.value) < gc::vec_len(reinterpret_cast<const gc::GcVec*>(headers->ref4))) return STATUS_OK;
    Result<uint64_t> v = utf8_js(realm, reinterpret_cast<const uint8_t*>(type), tn, n.scratch_cp);
    if (!v.ok()) return v.status;
    return hdr_set(n, realm, headers, name.value, v.value, 0);
}

uint32_t type_string(Netz& n, Realm* realm, NetObj* headers, uint64_t type) {
    Result<uint64_t> name = ascii(realm, reinterpret_cast<const uint8_t*>("content-type"), 12);
    if (!name.ok()) return name.status;
    if (hdr_find(headers, name.value) < gc::vec_len(reinterpret_cast<const gc::GcVec*>(headers->ref4))) return STATUS_OK;
    return hdr_set(n, realm, headers, name.value, type, 0);
}

// The body member of an init into the record, with its default content type.
uint32_t take_body(Netz& n, Realm* realm, NetObj* r, uint64_t body) {
    NetObj* headers = as_net(r->ref7, KIND_HEADERS);
    if (!headers) return STATUS_NO_MEMORY;
    const NetObj* pairs = as_net(body, KIND_URL_SEARCH_PARAMS);
    const bool form = pairs == nullptr && as_net(body, KIND_FORM_DATA) != nullptr;
    if (form) pairs = as_net(body, KIND_FORM_DATA);
    if (pairs) {
        Buf b, type;
        mem::buf_init(b);
        mem::buf_init(type);
        // A multipart body gets a fresh boundary of its own; without random bytes it stays empty.
        const bool made = form ? multipart_encode(n, realm, pairs, b, type) : true;
        if (!form) params_encode(n, realm, pairs, b);
        Result<uint64_t> s = utf8_js(realm, b.ptr, b.len, n.scratch_cp);
        mem::buf_free(b);
        uint32_t st = s.status;
        if (s.ok()) {
            net_set(r, &r->ref3, s.value);
            if (!form) st = default_type(n, realm, headers, TYPE_PARAMS, sizeof TYPE_PARAMS - 1);
            else if (made) st = default_type(n, realm, headers, reinterpret_cast<const char*>(type.ptr), type.len);
        }
        mem::buf_free(type);
        return st;
    }
    Result<gc::GcVec*> bytes = bs_bytes(realm, body);
    if (!bytes.ok()) return bytes.status;
    uint64_t blob_type = 0;
    if (!bytes.value) {
        bytes = blob_bytes(realm, body, &blob_type);
        if (!bytes.ok()) return bytes.status;
    }
    if (bytes.value) {
        net_set(r, &r->ref6, reinterpret_cast<uint64_t>(bytes.value));
        r->ref3 = 0;
        return val::is_string(blob_type) ? type_string(n, realm, headers, blob_type) : STATUS_OK;
    }
    Result<uint64_t> s = interp::to_string(realm, body);
    if (!s.ok()) return s.status;
    if (threw(realm)) return STATUS_OK;
    net_set(r, &r->ref3, s.value);
    return default_type(n, realm, headers, TYPE_TEXT, sizeof TYPE_TEXT - 1);
}

}  // namespace

Result<gc::GcVec*> bs_bytes(Realm* realm, uint64_t v) {
    (void)realm;
    const JsObj* store_of = nullptr;
    uint64_t off = 0, len = 0;
    if (typed::is_array_buffer(v)) {
        store_of = val::as_obj(v);
        len = typed::ab_len(store_of);
    } else if (typed::is_typed_array(v)) {
        const JsObj* ta = val::as_obj(v);
        store_of = typed::ta_buffer(ta);
        off = typed::ta_offset(ta);
        len = typed::ta_len(ta) * typed::ta_elem_size(typed::ta_kind(ta));
    } else if (typed::is_data_view(v)) {
        const JsObj* dv = val::as_obj(v);
        store_of = typed::ta_buffer(dv);
        off = typed::ta_offset(dv);
        len = typed::ta_len(dv);
    } else {
        return {STATUS_OK, nullptr};
    }
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_WORDS);
    if (!out.ok() || !out.value) return {STATUS_NO_MEMORY, nullptr};
    const gc::GcVec* store = store_of && !typed::ab_detached(store_of) ? typed::ab_bytes(store_of) : nullptr;
    if (!store || len == 0) return out;
    if (len >= gc::VEC_MAX_LEN || gc::vec_reserve(out.value, len) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < len; i++)
        if (gc::vec_push(out.value, typed::buf_get_byte(store, off + i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return out;
}

Result<gc::GcVec*> blob_bytes(Realm* realm, uint64_t v, uint64_t* type) {
    *type = 0;
    if (!val::is_object(v) || typed::is_array_buffer(v) || typed::is_typed_array(v) || typed::is_data_view(v))
        return {STATUS_OK, nullptr};
    Result<uint64_t> b = member(realm, v, "__b", 3);
    if (!b.ok()) return {b.status, nullptr};
    if (threw(realm)) {
        realm->ctx->state = interp::ST_NORMAL;
        return {STATUS_OK, nullptr};
    }
    if (!typed::is_typed_array(b.value)) return {STATUS_OK, nullptr};
    Result<uint64_t> t = member(realm, v, "__t", 3);
    if (!t.ok()) return {t.status, nullptr};
    if (threw(realm)) realm->ctx->state = interp::ST_NORMAL;
    else if (val::is_string(t.value) && val::str_len(t.value) > 0) *type = t.value;
    return bs_bytes(realm, b.value);
}

Result<NetObj*> make_request(Netz& n, Realm* realm, uint64_t input, uint64_t init) {
    static constexpr const char* MODES[3] = {"cors", "same-origin", "no-cors"};
    static constexpr const char* CREDS[3] = {"same-origin", "omit", "include"};
    static constexpr const char* REDIRECTS[3] = {"follow", "error", "manual"};
    Result<NetObj*> o = net_obj(n, realm, P_REQUEST, KIND_REQUEST);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    NetObj* r = o.value;
    Result<uint64_t> get = ascii(realm, reinterpret_cast<const uint8_t*>("GET"), 3);
    if (!get.ok()) return {get.status, nullptr};
    net_set(r, &r->ref2, get.value);
    Result<NetObj*> h = headers_new(n, realm);
    if (!h.ok() || !h.value) return {STATUS_NO_MEMORY, nullptr};
    net_set(r, &r->ref7, val::as_value(h.value));
    if (const NetObj* from = as_net(input, KIND_REQUEST)) {
        net_set(r, &r->ref1, from->ref1);
        net_set(r, &r->ref2, from->ref2);
        net_set(r, &r->ref3, from->ref3);
        net_set(r, &r->ref6, from->ref6);
        r->num1 = from->num1;
        if (val::is_object(from->ref7))
            if (const uint32_t st = hdr_fill(n, realm, h.value, from->ref7)) return {st, nullptr};
    } else {
        Result<uint64_t> s = interp::to_string(realm, input);
        if (!s.ok()) return {s.status, nullptr};
        if (threw(realm)) return o;
        net_set(r, &r->ref1, s.value);
    }
    if (!val::is_object(init)) return o;
    Result<uint64_t> m = member(realm, init, "method", 6);
    if (!m.ok()) return {m.status, nullptr};
    if (threw(realm)) return o;
    if (!val::is_undefined(m.value)) {
        Result<uint64_t> s = interp::to_string(realm, m.value);
        if (!s.ok()) return {s.status, nullptr};
        if (threw(realm)) return o;
        net_set(r, &r->ref2, s.value);
    }
    Result<uint64_t> hv = member(realm, init, "headers", 7);
    if (!hv.ok()) return {hv.status, nullptr};
    if (threw(realm)) return o;
    if (val::is_object(hv.value)) {
        if (const uint32_t st = hdr_fill(n, realm, h.value, hv.value)) return {st, nullptr};
        if (threw(realm)) return o;
    }
    struct Bits {
        const char* name;
        uint64_t n;
        const char* const* table;
        uint32_t shift;
    };
    static constexpr Bits BITS[3] = {{"credentials", 11, CREDS, 2}, {"mode", 4, MODES, 0}, {"redirect", 8, REDIRECTS, 4}};
    for (const Bits& b : BITS) {
        Result<uint64_t> v = member(realm, init, b.name, b.n);
        if (!v.ok()) return {v.status, nullptr};
        if (threw(realm)) return o;
        if (!val::is_string(v.value)) continue;
        r->num1 = (r->num1 & ~(uint64_t(3) << b.shift)) | (setting(v.value, b.table) << b.shift);
    }
    Result<uint64_t> sig = member(realm, init, "signal", 6);
    if (!sig.ok()) return {sig.status, nullptr};
    if (threw(realm)) return o;
    if (as_net(sig.value, KIND_ABORT_SIGNAL)) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value || gc::vec_push(v.value, sig.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        net_set(r, &r->ref4, reinterpret_cast<uint64_t>(v.value));
    }
    Result<uint64_t> body = member(realm, init, "body", 4);
    if (!body.ok()) return {body.status, nullptr};
    if (threw(realm) || val::is_nullish(body.value)) return o;
    if (const uint32_t st = take_body(n, realm, r, body.value)) return {st, nullptr};
    return o;
}

}  // namespace netjs
