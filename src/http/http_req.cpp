// The request writer and the checks every request passes before it is written.
#include "http/http.h"

namespace http {

// Set by the shell's language store; empty until then.
static uint8_t g_accept_language[96];
// The length alone says how much of the buffer counts, as no terminator is stored; zero makes
// build_request leave the Accept-Language line out.
static uint64_t g_accept_language_len = 0;

void push_lit(Buf& b, const void* p, uint64_t n) { mem::buf_append(b, p, n); }
void crlf(Buf& b) { mem::buf_append(b, "\r\n", 2); }

// Copies both parts unchecked. A CR LF inside a value would start a line of its own, which is what
// value_ok rules out.
void header(Buf& b, const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn) {
    mem::buf_append(b, name, nn);
    mem::buf_append(b, ": ", 2);
    mem::buf_append(b, value, vn);
    crlf(b);
}

static void header_lit(Buf& b, const char* name, const uint8_t* value, uint64_t vn) {
    uint64_t nn = 0;
    while (name[nn]) nn++;
    header(b, reinterpret_cast<const uint8_t*>(name), nn, value, vn);
}

static void header_lit(Buf& b, const char* name, const char* value) {
    uint64_t vn = 0;
    while (value[vn]) vn++;
    header_lit(b, name, reinterpret_cast<const uint8_t*>(value), vn);
}

// tchar of RFC 9110 5.6.2.
static int tchar(uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return 1;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
        return 1;
    default:
        return 0;
    }
}

// An empty name is refused, so a method or header name has at least one byte.
int is_token(const uint8_t* p, uint64_t n) {
    if (n == 0) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (!tchar(p[i])) return 0;
    return 1;
}

// An empty value passes. Only CR, LF and NUL are refused; other control bytes and bytes above 127
// go through.
int value_ok(const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == '\r' || p[i] == '\n' || p[i] == 0) return 0;
    return 1;
}

int request_ok(const HttpClient& c, const uint8_t* method, uint64_t mn, const uint8_t* ctype, uint64_t cn,
               const uint8_t* etag, uint64_t en) {
    if (!is_token(method, mn) || !value_ok(ctype, cn) || !value_ok(etag, en) || !value_ok(c.ua, c.ua_len)) return 0;
    // Extra lines: each "name: value" CR LF with a token name and a clean value.
    const uint8_t* h = c.headers.ptr;
    uint64_t n = c.headers.len, p = 0;
    while (p < n) {
        uint64_t e = p;
        while (e < n && h[e] != '\n') e++;
        // Each line must end in CR LF, the last one included. Testing e == p first keeps h[e - 1]
        // inside the current line.
        if (e >= n || e == p || h[e - 1] != '\r') return 0;
        uint64_t colon = p;
        while (colon < e - 1 && h[colon] != ':') colon++;
        // For "X-A: 1" CR LF, e is 7 and colon is 3, so the name is 3 bytes and the value " 1" is
        // 2. A bare CR LF has e - 1 == p and is refused here; in the request it would end the
        // header section early.
        if (colon >= e - 1 || !is_token(h + p, colon - p)) return 0;
        if (!value_ok(h + colon + 1, e - 1 - colon - 1)) return 0;
        p = e + 1;
    }
    return 1;
}

// The scheme counts as well as the site: an http page calling https on its own site is already
// cross-site. Of the cross-site requests, only a top-level GET gets SITE_CROSS_NAV; a top-level
// POST falls through to SITE_CROSS.
uint8_t same_site_of(const HttpClient& c, const Url& target, const uint8_t* method, uint64_t mn) {
    if (c.initiator_len == 0) return httpstate::SITE_SAME;  // the user's own navigation
    const uint8_t *a, *b;
    uint64_t an, bn;
    httpstate::site_of(c.jar.psl, c.initiator, c.initiator_len, a, an);
    httpstate::site_of(c.jar.psl, target.host, target.host_len, b, bn);
    uint8_t t_https = url::ci_equal(target.scheme, target.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5);
    // Schemeful same-site (RFC 6265bis 5.2): site and scheme both agree.
    if (ci_eq(a, an, b, bn) && t_https == c.initiator_https) return httpstate::SITE_SAME;
    if (c.top_nav && ci_eq(method, mn, reinterpret_cast<const uint8_t*>("GET"), 3)) return httpstate::SITE_CROSS_NAV;
    return httpstate::SITE_CROSS;
}

void build_request(HttpClient& c, const Url& u, const uint8_t* method, uint64_t mn, const uint8_t* body,
                   uint64_t bn, const uint8_t* ctype, uint64_t cn, const uint8_t* etag, uint64_t en,
                   const uint8_t* lastmod, uint64_t ln, Buf& out) {
    out.len = 0;
    mem::buf_append(out, method, mn);
    mem::buf_push(out, ' ');
    // A URL without a path may hold just its query; "?q=1" goes out as "/?q=1" because the request
    // target has to begin with a slash.
    if (u.path_len && u.path[0] == '?') mem::buf_push(out, '/');
    mem::buf_append(out, u.path, u.path_len);
    mem::buf_append(out, " HTTP/1.1\r\n", 11);
    uint8_t https = url::ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5) ? 1 : 0;
    mem::buf_append(out, "Host: ", 6);
    mem::buf_append(out, u.host, u.host_len);
    // Only the scheme's own default port is left out: https on 443 sends the bare host, while
    // https on 8443 or http on 443 adds the port.
    if (u.port != (https ? 443 : 80)) {
        mem::buf_push(out, ':');
        mem::buf_push_dec(out, u.port);
    }
    crlf(out);
    if (c.ua_len)
        header_lit(out, "User-Agent", c.ua, c.ua_len);
    else
        header_lit(out, "User-Agent", "Vusk/B4");
    header_lit(out, "Accept", "*/*");
    if (g_accept_language_len) header_lit(out, "Accept-Language", g_accept_language, g_accept_language_len);
    if (c.gzip) header_lit(out, "Accept-Encoding", "gzip");
    if (en) header_lit(out, "If-None-Match", etag, en);
    if (ln) header_lit(out, "If-Modified-Since", lastmod, ln);
    // The cookie value is built aside in tmp, so no empty Cookie line is written when the jar has
    // nothing for this URL.
    if (c.cookies && c.jar.slots.len) {
        Buf tmp;
        mem::buf_new(tmp);
        uint8_t ss = same_site_of(c, u, method, mn);
        if (httpstate::jar_header_ex(c.jar, u.host, u.host_len, u.path, u.path_len, https, client_now(c), tmp, 1, ss) > 0)
            header_lit(out, "Cookie", tmp.ptr, tmp.len);
        mem::buf_free(tmp);
    }
    // Without a body neither Content-Length nor Content-Type is sent, even if ctype is given.
    if (bn) {
        mem::buf_append(out, "Content-Length: ", 16);
        mem::buf_push_dec(out, bn);
        crlf(out);
        if (cn) header_lit(out, "Content-Type", ctype, cn);
    }
    // These lines carry their own CR LF and go in verbatim, so request_ok must have accepted them
    // before this call.
    if (c.headers.len) mem::buf_append(out, c.headers.ptr, c.headers.len);
    header_lit(out, "Connection", c.keepalive ? "keep-alive" : "close");
    // This blank line ends the header section; everything after it is read as body.
    crlf(out);
    if (bn) mem::buf_append(out, body, bn);
}

void set_accept_language(const uint8_t* p, uint64_t n) {
    // A value that is too long or not clean is not cut short but treated as empty, which also
    // clears an earlier setting. 96 bytes still fit, 97 do not.
    if (n > sizeof g_accept_language || !value_ok(p, n)) n = 0;
    if (n) mem::mem_copy(g_accept_language, p, n);
    g_accept_language_len = n;
}

}  // namespace http
