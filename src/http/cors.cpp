/*
 * Answers CORS questions on raw byte spans: whether two URLs share an origin, whether a request
 * needs a preflight, and whether the response headers permit the access. No state is kept, so the
 * caller passes the facts of the request (cross-origin, credentials, origin text) each time. In
 * the course of a request needs_preflight comes first, preflight_ok and header_allowed_by judge
 * the preflight's answer, and response_readable judges the final response.
 */
#include "http/cors.h"

namespace cors {

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
static uint64_t L(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}
static int is(const uint8_t* a, uint64_t an, const char* lit) { return eq_ci(a, an, U(lit), L(lit)); }

int eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return 0;
    for (uint64_t i = 0; i < an; i++)
        if (lower(a[i]) != lower(b[i])) return 0;
    return 1;
}

int eq_cs(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return 0;
    for (uint64_t i = 0; i < an; i++)
        if (a[i] != b[i]) return 0;
    return 1;
}

// Port 0 is taken as not given and becomes the scheme's default, so an https URL without a port
// has the same origin as one with 443.
static uint16_t port_of(const Url& u) {
    if (u.port) return u.port;
    return is(u.scheme, u.scheme_len, "https") ? 443 : 80;
}

int same_origin(const Url& a, const Url& b) {
    return eq_ci(a.scheme, a.scheme_len, b.scheme, b.scheme_len) && eq_ci(a.host, a.host_len, b.host, b.host_len) &&
           port_of(a) == port_of(b);
}

// Case counts for methods: "get" is not simple.
int is_simple_method(const uint8_t* m, uint64_t n) {
    return eq_cs(m, n, U("GET"), 3) || eq_cs(m, n, U("HEAD"), 4) || eq_cs(m, n, U("POST"), 4);
}

int is_simple_content_type(const uint8_t* v, uint64_t n) {
    // Parameters are cut off before comparing: "text/plain ; charset=utf-8" ends at the semicolon,
    // then loses the space before it.
    uint64_t e = 0;
    while (e < n && v[e] != ';') e++;
    while (e > 0 && v[e - 1] == ' ') e--;
    return is(v, e, "application/x-www-form-urlencoded") || is(v, e, "multipart/form-data") || is(v, e, "text/plain");
}

int is_simple_header(const uint8_t* name, uint64_t nn, const uint8_t* v, uint64_t vn) {
    if (is(name, nn, "Accept") || is(name, nn, "Accept-Language") || is(name, nn, "Content-Language")) return 1;
    if (is(name, nn, "Content-Type")) return is_simple_content_type(v, vn);
    if (is(name, nn, "Range")) return 1;
    return 0;
}

int in_list(const uint8_t* list, uint64_t ln, const uint8_t* tok, uint64_t tn, uint8_t wildcard) {
    uint64_t p = 0;
    while (p < ln) {
        uint64_t e = p;
        while (e < ln && list[e] != ',') e++;
        uint64_t s = p, t = e;
        while (s < t && (list[s] == ' ' || list[s] == '\t')) s++;
        while (t > s && (list[t - 1] == ' ' || list[t - 1] == '\t')) t--;
        // Empty items, as in "a,,b", are skipped, so an empty tok never matches.
        if (t > s) {
            if (wildcard && t - s == 1 && list[s] == '*') return 1;
            if (eq_ci(list + s, t - s, tok, tn)) return 1;
        }
        // Steps over the comma; after the last item p becomes ln + 1, which ends the loop.
        p = e + 1;
    }
    return 0;
}

int needs_preflight(uint8_t cross, const uint8_t* m, uint64_t mn, uint8_t all_simple) {
    if (!cross) return 0;
    if (!is_simple_method(m, mn)) return 1;
    return all_simple ? 0 : 1;
}

int allow_origin_ok(const uint8_t* v, uint64_t vn, const uint8_t* origin, uint64_t on, uint8_t cred) {
    if (vn == 0) return 0;
    // The wildcard does not cover a request with credentials; that needs the origin spelled out.
    if (vn == 1 && v[0] == '*') return cred ? 0 : 1;
    return eq_ci(v, vn, origin, on);
}

int allow_credentials_ok(const uint8_t* v, uint64_t vn, uint8_t cred) {
    if (!cred) return 1;
    return is(v, vn, "true");
}

int response_readable(uint8_t cross, const uint8_t* ao, uint64_t aon, const uint8_t* ac, uint64_t acn,
                      const uint8_t* origin, uint64_t on, uint8_t cred) {
    if (!cross) return 1;
    if (aon == 0) return 0;
    if (aon == 1 && ao[0] == '*') return cred ? 0 : 1;
    if (!eq_ci(ao, aon, origin, on)) return 0;
    return allow_credentials_ok(ac, acn, cred);
}

int method_allowed_by(const uint8_t* v, uint64_t vn, const uint8_t* m, uint64_t mn, uint8_t cred) {
    // Simple methods pass without being listed, so a POST that was preflighted only for its
    // headers does not need an Allow-Methods entry.
    if (is_simple_method(m, mn)) return 1;
    return in_list(v, vn, m, mn, cred ? 0 : 1);
}

int header_allowed_by(const uint8_t* v, uint64_t vn, const uint8_t* h, uint64_t hn, uint8_t cred) {
    return in_list(v, vn, h, hn, cred ? 0 : 1);
}

// Covers origin, credentials and method. The request's headers are not looked at and have to go
// through header_allowed_by one by one.
int preflight_ok(const uint8_t* ao, uint64_t aon, const uint8_t* ac, uint64_t acn, const uint8_t* am, uint64_t amn,
                 const uint8_t* origin, uint64_t on, const uint8_t* m, uint64_t mn, uint8_t cred) {
    if (aon == 0) return 0;
    if (aon == 1 && ao[0] == '*') {
        if (cred) return 0;
    } else {
        if (!eq_ci(ao, aon, origin, on)) return 0;
        if (cred && !is(ac, acn, "true")) return 0;
    }
    return method_allowed_by(am, amn, m, mn, cred);
}

}  // namespace cors
