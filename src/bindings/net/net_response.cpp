// Response records and the headers a script may see of an answer: a basic answer shows all of
// them but the cookie-setting ones, a cors answer the CORS-safelisted response headers and those
// its Access-Control-Expose-Headers names, an opaque one none (and no status or body either).
#include "bindings/net/net.h"
#include "http/cors.h"
#include "http/http.h"

namespace netjs {

namespace {

struct Name {
    const char* text;
    uint64_t n;
};

constexpr Name SAFELISTED[] = {
    {"cache-control", 13}, {"content-language", 16}, {"content-length", 14}, {"content-type", 12},
    {"expires", 7},        {"last-modified", 13},    {"pragma", 6},
};

constexpr char EXPOSE[] = "access-control-expose-headers";
constexpr uint64_t EXPOSE_N = sizeof EXPOSE - 1;

// The record with its body vector and its Headers, empty, and the type, URL and redirected byte.
Result<NetObj*> response_shell(Netz& n, Realm* realm, uint64_t type, uint64_t url, uint8_t redirected) {
    Result<NetObj*> o = net_obj(n, realm, P_RESPONSE, KIND_RESPONSE);
    if (!o.ok()) return o;
    NetObj* r = o.value;
    if (val::is_string(url)) net_set(r, &r->ref1, url);
    r->num1 = type;
    r->flag0 = type == RESP_BASIC || type == RESP_CORS ? (redirected ? 1 : 0) : 0;
    Result<gc::GcVec*> body = gc::vec_new(gc::VEC_WORDS);
    if (!body.ok() || !body.value) return {STATUS_NO_MEMORY, nullptr};
    net_set(r, &r->ref6, reinterpret_cast<uint64_t>(body.value));
    Result<NetObj*> h = headers_new(n, realm);
    if (!h.ok()) return {h.status, nullptr};
    net_set(r, &r->ref7, val::as_value(h.value));
    return o;
}

uint32_t fill_body(NetObj* r, const uint8_t* bytes, uint64_t n) {
    gc::GcVec* v = reinterpret_cast<gc::GcVec*>(r->ref6);
    if (n == 0) return STATUS_OK;
    if (n >= gc::VEC_MAX_LEN || gc::vec_reserve(v, n) != STATUS_OK) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(v, bytes[i]) != STATUS_OK) return STATUS_NO_MEMORY;
    return STATUS_OK;
}

// Whether a script sees a header of an answer of this type; `exposed` tells whether the answer's
// Access-Control-Expose-Headers names it. A wildcard there counts as a name of its own: the
// request's credentials are not known here, and with credentials "*" exposes nothing more.
bool visible(uint64_t type, const uint8_t* name, uint64_t nn, bool exposed) {
    if (forbidden_response_header(name, nn)) return false;
    if (type == RESP_CORS) return cors_exposed(name, nn) || exposed;
    return true;
}

uint32_t add_pair(Netz& n, Realm* realm, NetObj* r, const uint8_t* name, uint64_t nn, const uint8_t* value,
                  uint64_t vn) {
    Result<uint64_t> ns = utf8_js(realm, name, nn, n.scratch_cp);
    if (!ns.ok()) return ns.status;
    Result<uint64_t> vs = utf8_js(realm, value, vn, n.scratch_cp);
    if (!vs.ok()) return vs.status;
    NetObj* h = as_net(r->ref7, KIND_HEADERS);
    if (!h) return STATUS_NO_MEMORY;
    return hdr_set(n, realm, h, ns.value, vs.value, 1);
}

// One line of a raw header block: [a, end) holds it without its line feed.
struct Line {
    const uint8_t* name;
    uint64_t nn;
    const uint8_t* value;
    uint64_t vn;
};

// The next line of the block from *at on; false at the block's end. A line without a colon or
// with an empty name comes back with nn 0.
bool next_line(const uint8_t* hdr, uint64_t hn, uint64_t* at, Line* out) {
    if (*at >= hn) return false;
    uint64_t a = *at, e = a;
    while (e < hn && hdr[e] != '\n') e++;
    *at = e + 1;
    uint64_t colon = a;
    while (colon < e && hdr[colon] != ':') colon++;
    out->name = hdr + a;
    out->nn = colon < e ? colon - a : 0;
    uint64_t vs = colon + 1, ve = e;
    while (vs < ve && (hdr[vs] == ' ' || hdr[vs] == '\t')) vs++;
    while (ve > vs && hdr[ve - 1] == '\r') ve--;
    out->value = hdr + (vs < e ? vs : e);
    out->vn = vs < ve ? ve - vs : 0;
    return true;
}

bool exposed_in_block(const uint8_t* hdr, uint64_t hn, const uint8_t* name, uint64_t nn) {
    uint64_t at = 0;
    Line l;
    while (next_line(hdr, hn, &at, &l))
        if (l.nn && bytes_eq_ci(l.name, l.nn, EXPOSE, EXPOSE_N) && cors::in_list(l.value, l.vn, name, nn, 0)) return true;
    return false;
}

bool exposed_in_answer(const HttpResp& a, const uint8_t* name, uint64_t nn) {
    for (uint64_t i = 0; i < a.header_count; i++) {
        const uint8_t *hn = nullptr, *hv = nullptr;
        uint64_t hnn = 0, hvn = 0;
        if (!http::resp_header_at(a, i, hn, hnn, hv, hvn)) continue;
        if (bytes_eq_ci(hn, hnn, EXPOSE, EXPOSE_N) && cors::in_list(hv, hvn, name, nn, 0)) return true;
    }
    return false;
}

}  // namespace

bool cors_exposed(const uint8_t* name, uint64_t nn) {
    for (const Name& s : SAFELISTED)
        if (bytes_eq_ci(name, nn, s.text, s.n)) return true;
    return false;
}

Result<NetObj*> resp_obj(Netz& n, Realm* realm, const HttpResp& a, uint64_t type, uint64_t url, uint8_t redirected) {
    Result<NetObj*> o = response_shell(n, realm, type, url, redirected);
    if (!o.ok()) return o;
    NetObj* r = o.value;
    if (type == RESP_OPAQUE || type == RESP_OPAQUE_REDIRECT) return o;
    r->num0 = a.status;
    for (uint64_t i = 0; i < a.header_count; i++) {
        const uint8_t *name = nullptr, *value = nullptr;
        uint64_t nn = 0, vn = 0;
        if (!http::resp_header_at(a, i, name, nn, value, vn)) continue;
        const bool exposed = type == RESP_CORS && exposed_in_answer(a, name, nn);
        if (!visible(type, name, nn, exposed)) continue;
        const uint32_t st = add_pair(n, realm, r, name, nn, value, vn);
        if (st != STATUS_OK) return {st, nullptr};
    }
    const uint32_t st = fill_body(r, http::resp_body_ptr(a), http::resp_body_len(a));
    if (st != STATUS_OK) return {st, nullptr};
    return o;
}

Result<NetObj*> resp_obj_roh(Netz& n, Realm* realm, uint64_t status, const uint8_t* hdr, uint64_t hn,
                             const uint8_t* body, uint64_t bn, uint64_t type, uint64_t url, uint8_t redirected) {
    Result<NetObj*> o = response_shell(n, realm, type, url, redirected);
    if (!o.ok()) return o;
    NetObj* r = o.value;
    if (type == RESP_OPAQUE || type == RESP_OPAQUE_REDIRECT) return o;
    r->num0 = status;
    uint64_t at = 0;
    Line l;
    while (next_line(hdr, hn, &at, &l)) {
        if (l.nn == 0) continue;
        const bool exposed = type == RESP_CORS && exposed_in_block(hdr, hn, l.name, l.nn);
        if (!visible(type, l.name, l.nn, exposed)) continue;
        const uint32_t st = add_pair(n, realm, r, l.name, l.nn, l.value, l.vn);
        if (st != STATUS_OK) return {st, nullptr};
    }
    const uint32_t st = fill_body(r, body, bn);
    if (st != STATUS_OK) return {st, nullptr};
    return o;
}

}  // namespace netjs
