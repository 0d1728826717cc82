// What a page's request hands to the HTTP client: the origin text of an address, the normalised
// method, and the request header block built from the request's Headers, with the headers a
// script may not send left out and the CORS-safelisted ones told apart from the rest.
#include "bindings/net/net.h"
#include "http/cors.h"

namespace netjs {

namespace {

struct Name {
    const char* text;
    uint64_t n;
};

// The forbidden request-header names of the Fetch Standard, whole names without regard to case.
constexpr Name FORBIDDEN_REQUEST[] = {
    {"accept-charset", 14},
    {"accept-encoding", 15},
    {"access-control-request-headers", 30},
    {"access-control-request-method", 29},
    {"connection", 10},
    {"content-length", 14},
    {"cookie", 6},
    {"cookie2", 7},
    {"date", 4},
    {"dnt", 3},
    {"expect", 6},
    {"host", 4},
    {"keep-alive", 10},
    {"origin", 6},
    {"referer", 7},
    {"set-cookie", 10},
    {"te", 2},
    {"trailer", 7},
    {"transfer-encoding", 17},
    {"upgrade", 7},
    {"via", 3},
};
// Names that carry a method in place of the request's own; with a forbidden method they are
// forbidden too.
constexpr Name METHOD_OVERRIDE[] = {
    {"x-http-method", 13},
    {"x-http-method-override", 22},
    {"x-method-override", 17},
};
constexpr Name FORBIDDEN_METHODS[] = {{"connect", 7}, {"trace", 5}, {"track", 5}};

constexpr char METHODS[] = "DELETE GET HEAD OPTIONS POST PUT";
constexpr uint8_t METHOD_AT[6] = {0, 7, 11, 16, 24, 29};
constexpr uint8_t METHOD_LEN[6] = {6, 3, 4, 7, 4, 3};

bool starts_ci(const uint8_t* s, uint64_t n, const char* prefix, uint64_t pn) {
    return n >= pn && bytes_eq_ci(s, pn, prefix, pn);
}

bool http_ws(uint8_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

bool token_byte(uint8_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
        case '^': case '_': case '`': case '|': case '~': return true;
        default: return false;
    }
}

// A header string as the bytes it stands for (one byte per code unit); false when a unit does not
// fit a byte, so the string is no byte string.
bool byte_string(uint64_t v, Buf& b) {
    mem::buf_clear(b);
    const uint64_t n = val::str_len(v);
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t c = val::str_at(v, i);
        if (c > 0xFF) return false;
        mem::buf_push(b, uint8_t(c));
    }
    return true;
}

}  // namespace

bool forbidden_method(const uint8_t* m, uint64_t n) {
    for (const Name& f : FORBIDDEN_METHODS)
        if (bytes_eq_ci(m, n, f.text, f.n)) return true;
    return false;
}

bool header_name_ok(const uint8_t* name, uint64_t nn) {
    if (nn == 0) return false;
    for (uint64_t i = 0; i < nn; i++)
        if (!token_byte(name[i])) return false;
    return true;
}

bool header_value_ok(const uint8_t* value, uint64_t vn) {
    if (vn > 0 && (http_ws(value[0]) || http_ws(value[vn - 1]))) return false;
    for (uint64_t i = 0; i < vn; i++)
        if (value[i] == 0 || value[i] == 0x0A || value[i] == 0x0D) return false;
    return true;
}

bool forbidden_request_header(const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn) {
    for (const Name& f : FORBIDDEN_REQUEST)
        if (bytes_eq_ci(name, nn, f.text, f.n)) return true;
    if (starts_ci(name, nn, "proxy-", 6) || starts_ci(name, nn, "sec-", 4)) return true;
    bool overrides = false;
    for (const Name& f : METHOD_OVERRIDE)
        if (bytes_eq_ci(name, nn, f.text, f.n)) overrides = true;
    if (!overrides) return false;
    // The value is a comma-separated list of methods; one forbidden method in it is enough.
    uint64_t i = 0;
    while (i <= vn) {
        uint64_t j = i;
        while (j < vn && value[j] != ',') j++;
        uint64_t a = i, b = j;
        while (a < b && (value[a] == ' ' || value[a] == '\t')) a++;
        while (b > a && (value[b - 1] == ' ' || value[b - 1] == '\t')) b--;
        if (forbidden_method(value + a, b - a)) return true;
        i = j + 1;
    }
    return false;
}

bool forbidden_response_header(const uint8_t* name, uint64_t nn) {
    return bytes_eq_ci(name, nn, "set-cookie", 10) || bytes_eq_ci(name, nn, "set-cookie2", 11);
}

void origin_of(const Url& u, Buf& b) {
    mem::buf_clear(b);
    mem::buf_append(b, u.scheme, u.scheme_len);
    mem::buf_append(b, "://", 3);
    mem::buf_append(b, u.host, u.host_len);
    if (u.port == 0) return;
    const uint16_t def = bytes_eq_ci(u.scheme, u.scheme_len, "https", 5) ? 443 : 80;
    if (u.port == def) return;
    mem::buf_push(b, ':');
    mem::buf_push_dec(b, u.port);
}

void method_norm(uint64_t method, uint8_t* buf, uint64_t* len) {
    uint64_t n = 0;
    const uint64_t units = val::str_len(method);
    while (n < units && n < 31) {
        buf[n] = uint8_t(val::str_at(method, n) & 0xFF);
        n++;
    }
    *len = n;
    for (uint64_t k = 0; k < 6; k++) {
        if (METHOD_LEN[k] != n) continue;
        if (!bytes_eq_ci(buf, n, METHODS + METHOD_AT[k], n)) continue;
        for (uint64_t i = 0; i < n; i++) buf[i] = uint8_t(METHODS[METHOD_AT[k] + i]);
        return;
    }
}

void add_header_lit(Buf& b, const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn) {
    mem::buf_append(b, name, nn);
    mem::buf_append(b, ": ", 2);
    mem::buf_append(b, value, vn);
    mem::buf_append(b, "\r\n", 2);
}

uint32_t note_fail(uint8_t* flag) {
    *flag = 1;
    return 0;
}

uint32_t build_headers(Netz& n, Realm* realm, NetObj* request, Buf& block, Buf& names, uint8_t* simple) {
    (void)n;
    (void)realm;
    mem::buf_clear(block);
    mem::buf_clear(names);
    *simple = 1;
    NetObj* h = request ? as_net(request->ref7, KIND_HEADERS) : nullptr;
    if (!h) return STATUS_OK;
    const gc::GcVec* l = reinterpret_cast<const gc::GcVec*>(h->ref4);
    Buf name, value;
    mem::buf_init(name);
    mem::buf_init(value);
    for (uint64_t i = 0; i + 1 < gc::vec_len(l); i += 2) {
        if (!byte_string(gc::vec_get(l, i), name) || !byte_string(gc::vec_get(l, i + 1), value)) continue;
        // Leading and trailing HTTP whitespace is no part of a value.
        uint64_t a = 0, b = value.len;
        while (a < b && http_ws(value.ptr[a])) a++;
        while (b > a && http_ws(value.ptr[b - 1])) b--;
        const uint8_t* v = value.ptr ? value.ptr + a : value.ptr;
        const uint64_t vn = b - a;
        if (!header_name_ok(name.ptr, name.len) || !header_value_ok(v, vn)) continue;
        if (forbidden_request_header(name.ptr, name.len, v, vn)) continue;
        if (!cors::is_simple_header(name.ptr, name.len, v, vn)) {
            *simple = 0;
            if (names.len != 0) mem::buf_push(names, ',');
            for (uint64_t k = 0; k < name.len; k++) mem::buf_push(names, low8(name.ptr[k]));
        }
        add_header_lit(block, name.ptr, name.len, v, vn);
    }
    mem::buf_free(name);
    mem::buf_free(value);
    return STATUS_OK;
}

}  // namespace netjs
