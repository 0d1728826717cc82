// The HTTP/1.1 client (RFC 9110, 9111, 9112): one long-lived client with its single reusable
// connection, the request writer, the response readers, content decoding, the exchange and the
// fetch with redirects, cache, cookies and the HSTS and mixed-content rules.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "compress/deflate.h"
#include "net/dns.h"
#include "http/hsts.h"
#include "http/httpstate.h"
#include "net/net.h"
#include "net/udp.h"
#include "net/url.h"

struct HttpResp;
struct TapVerdict;

enum HttpErr : uint32_t {
    HttpOk = 0,
    Blocked = 1,
    UrlErr = 2,  // "Url"
    Scheme = 3,
    Tls = 4,
    Resolve = 5,
    Connect = 6,
    Send = 7,
    Recv = 8,
    Closed = 9,
    Status = 10,
    Header = 11,
    Body = 12,
    Encoding = 13,
    TooManyRedirects = 14,
    RedirectLoop = 15,
    TooLarge = 16,
    OutOfMemory = 17,
};

// The TLS layer the client runs https connections through. Empty slots make every https
// connection fail with Tls. name is the server name to verify (no brackets); sni 0 means the
// host is an IP literal, which is verified but never sent as a server name.
struct HttpTlsLayer {
    void* ctx;
    // 0 success, else the layer's error number; minor 3 or 2, suite and reason read back.
    uint32_t (*handshake)(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t sni, uint64_t now,
                          uint32_t& minor, uint32_t& suite, uint32_t& reason);
    // The TLS 1.2 handshake on a fresh connection, after the TLS 1.3 one failed with an error
    // that allows the fallback (version, suite, alert); may be empty.
    uint32_t (*handshake12)(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t sni, uint64_t now,
                            uint32_t& suite, uint32_t& reason);
    // 0 with a count (0 = end of stream), or a nonzero failure tag.
    uint32_t (*read)(void* ctx, uint8_t* buf, uint64_t cap, uint64_t& got);
    uint32_t (*write)(void* ctx, const uint8_t* p, uint64_t n);
    void (*close)(void* ctx);  // sends the close alert when due and releases the state
};

using ShieldHook = uint32_t (*)(uint64_t ctx, const uint8_t* url, uint64_t n);
using TapReqHook = uint32_t (*)(uint64_t ctx, uint64_t seq, const uint8_t* method, uint64_t mn, const uint8_t* url,
                                uint64_t un, const uint8_t* body, uint64_t bn, TapVerdict& v);
using TapRespHook = uint32_t (*)(uint64_t ctx, uint64_t seq, HttpResp& r, uint64_t us, uint8_t ok);
using BreathHook = void (*)(uint32_t code);

// A body taken away as it arrives (a download) in place of the answer's body buffer, so it is
// neither held in memory nor bound by BODY_MAX. head is asked for each final 2xx answer that has
// a body and no content coding; 1 sends that body to write, which answers 0 to go on (anything
// else fails the body). The answer then says sunk.
struct BodySink {
    uint8_t (*head)(void* ctx, const HttpResp& r);
    uint32_t (*write)(void* ctx, const uint8_t* p, uint64_t n);
    void* ctx;
    uint8_t on;
};

struct HttpClient {
    Resolver resolver;
    uint32_t dns_error;
    uint64_t addr_tries;
    CookieJar jar;
    HttpCache cache;
    TcpConn conn;
    HttpTlsLayer tls;
    uint32_t tls_minor;
    uint8_t tls_on;
    uint8_t live_https;
    uint32_t tls_reason;
    uint32_t tls_err;
    uint64_t tls_handshakes;
    uint32_t last_suite;
    uint64_t mixed_blocked;  // requests refused as insecure content of a secure page
    Buf rbuf;
    uint64_t rpos;
    uint8_t host[256];
    uint64_t host_len;
    uint16_t port;
    uint8_t live;
    uint8_t timed_out;  // the last failed read ran out of time or was halted (no retry then)
    int32_t connect_err;  // the system's error of the last failed connect (negative), 0 = none
    BodySink sink;        // empty: every body is read into the answer
    uint64_t timeout_ms;
    uint8_t cache_on;
    // A history traversal (Back, Forward, a tab shown again): a stored answer serves even when it
    // is no longer fresh, as HTML's history traversal asks; what was not stored is fetched.
    uint8_t history_nav;
    uint8_t gzip;
    uint8_t keepalive;
    uint32_t max_redirects;
    uint64_t sockets;
    uint64_t reused;
    uint64_t requests;
    uint64_t redirects;
    uint64_t now;
    uint64_t tap;
    TapReqHook tap_req_hook;
    TapRespHook tap_resp_hook;
    uint64_t tap_seen;
    uint8_t ua[128];
    uint64_t ua_len;
    uint64_t shield;
    ShieldHook shield_hook;
    Buf headers;
    uint8_t cookies;
    uint8_t follow;
    // Request context of the caller: the initiating page's site and scheme (empty for a load
    // the user started), whether this fetch is a top-level navigation, and the resource kind
    // (https::mixed_verdict's kinds) for the mixed-content check.
    uint8_t initiator[256];
    uint64_t initiator_len;
    uint8_t initiator_https;
    uint8_t top_nav;
    uint32_t kind;
    HstsStore* hsts;  // may be null: then no host is upgraded or learnt
    // Monotonic microseconds after which no further bytes are read: a body that never ends (or
    // trickles) fails with Recv then. 0: no deadline beyond the per-read time-out.
    uint64_t frist_us;
};

struct HttpResp {
    uint32_t status;
    Buf head;
    Buf index;
    uint64_t header_count;
    Buf body;
    uint8_t media[128];
    uint64_t media_len;
    uint8_t charset[64];
    uint64_t charset_len;
    uint8_t final_url[768];
    uint64_t final_url_len;
    uint32_t hops;
    uint32_t chunks;
    uint64_t wire_len;
    uint8_t from_cache;
    uint8_t reusable;
    uint8_t sunk;  // the body went to the client's sink, not into body
};

struct TapVerdict {
    uint32_t action;
    const uint8_t* method;
    uint64_t method_len;
    const uint8_t* url;
    uint64_t url_len;
    const uint8_t* body;
    uint64_t body_len;
    uint32_t status;
    const uint8_t* head;
    uint64_t head_len;
    const uint8_t* resp_body;
    uint64_t resp_body_len;
};

struct HttpCounters {
    uint64_t verb_us;
    uint64_t wart_us;
    uint64_t uebe_us;
    uint64_t req_n;
    uint64_t sockets;
    uint64_t reused;
    uint64_t handshakes;
    uint8_t on;
};

// Prefetched bodies: entries of u32 address length, address, u32 body length, body.
struct PrefetchStrip {
    Buf entries;
};

// The page load's prefetch store; emptied when the next page load begins.
struct PrefetchStore {
    Buf entries;
    uint64_t added;  // "MN_VORRA"
    uint64_t hits;   // "MN_TREFF"
    uint8_t locked;  // after the first hit no entry is added, so handed-out bodies stay put
};

struct FetchResult {
    uint32_t err;
    uint8_t delivered;
};

namespace http {

constexpr uint64_t HEAD_MAX = 65536;
constexpr uint32_t INTERIM_MAX = 32;  // 1xx answers skipped before one request's final answer
constexpr uint64_t HEADERS_MAX = 128;
constexpr uint64_t CHUNK_LINE_MAX = 8192;
constexpr uint64_t BODY_MAX = 33554432;  // 32 MiB
constexpr uint64_t TRAILER_LINES = 64;
constexpr uint64_t READ_PIECE = 16384;
constexpr uint64_t DEFAULT_TIMEOUT_MS = 10000;
constexpr uint64_t FIRST_PASS_MS = 1000;
constexpr uint32_t MAX_REDIRECTS = 20;
constexpr uint64_t CL_DIGITS_MAX = 19;
constexpr uint64_t SLICE_MS = 50;

// Breath codes.
constexpr uint32_t BREATH_RESOLVE = 3;
constexpr uint32_t BREATH_CONNECT = 4;
constexpr uint32_t BREATH_READ = 5;
constexpr uint32_t BREATH_DATA = 0;

extern HttpCounters counters;

// ---- Records (http.cpp)
HttpClient& client_new(HttpClient& c);
[[nodiscard]] int client_init(HttpClient& c);
void client_free(HttpClient& c);
void client_set_tls(HttpClient& c, const HttpTlsLayer& layer);
void client_set_ua(HttpClient& c, const uint8_t* p, uint64_t n);
inline const uint8_t* client_ua_ptr(const HttpClient& c) { return c.ua; }
inline uint64_t client_ua_len(const HttpClient& c) { return c.ua_len; }
inline void client_set_timeout(HttpClient& c, uint64_t ms) { c.timeout_ms = ms; }
inline void client_set_cache(HttpClient& c, uint8_t v) { c.cache_on = v; }
inline void client_set_gzip(HttpClient& c, uint8_t v) { c.gzip = v; }
inline void client_set_keepalive(HttpClient& c, uint8_t v) { c.keepalive = v; }
inline void client_set_cookies(HttpClient& c, uint8_t v) { c.cookies = v; }
inline void client_set_follow(HttpClient& c, uint8_t v) { c.follow = v; }
inline uint8_t client_follow(const HttpClient& c) { return c.follow; }
inline void client_set_max_redirects(HttpClient& c, uint32_t v) { c.max_redirects = v; }
void client_set_headers(HttpClient& c, const uint8_t* p, uint64_t n);
inline void client_clear_headers(HttpClient& c) { mem::buf_clear(c.headers); }
inline void client_set_now(HttpClient& c, uint64_t v) { c.now = v; }
uint64_t client_now(const HttpClient& c);
void client_set_tap(HttpClient& c, uint64_t ctx, TapReqHook req, TapRespHook resp);
void client_clear_tap(HttpClient& c);
inline uint64_t client_tap_seen(const HttpClient& c) { return c.tap_seen; }
inline void client_set_shield(HttpClient& c, uint64_t v) { c.shield = v; }
inline uint64_t client_shield(const HttpClient& c) { return c.shield; }
inline void client_set_shield_hook(HttpClient& c, ShieldHook h) { c.shield_hook = h; }
uint32_t client_fragt_schild(HttpClient& c, const uint8_t* url, uint64_t n);
// The page a fetch is made for (its host and scheme), empty for loads the user starts.
void client_set_initiator(HttpClient& c, const Url* page, uint8_t top_nav, uint32_t kind);
inline void client_set_hsts(HttpClient& c, HstsStore* s) { c.hsts = s; }
inline void client_set_frist(HttpClient& c, uint64_t deadline_us) { c.frist_us = deadline_us; }
inline CookieJar* client_jar(HttpClient& c) { return &c.jar; }
inline HttpCache* client_cache(HttpClient& c) { return &c.cache; }
inline Resolver* client_resolver(HttpClient& c) { return &c.resolver; }
inline uint32_t client_tls_err(const HttpClient& c) { return c.tls_err; }
inline uint32_t client_tls_minor(const HttpClient& c) { return c.tls_minor; }
inline uint32_t client_tls_reason(const HttpClient& c) { return c.tls_reason; }
inline uint64_t client_tls_handshakes(const HttpClient& c) { return c.tls_handshakes; }
inline uint32_t client_last_suite(const HttpClient& c) { return c.last_suite; }
inline uint32_t client_dns_error(const HttpClient& c) { return c.dns_error; }
inline uint64_t client_addr_tries(const HttpClient& c) { return c.addr_tries; }
inline uint64_t client_sockets(const HttpClient& c) { return c.sockets; }
inline uint64_t client_reused(const HttpClient& c) { return c.reused; }
inline uint64_t client_requests(const HttpClient& c) { return c.requests; }
inline uint64_t client_redirects(const HttpClient& c) { return c.redirects; }

HttpResp& resp_new(HttpResp& r);
void resp_reset(HttpResp& r);
inline void resp_init(HttpResp& r) { resp_reset(r); }
void resp_free(HttpResp& r);
uint64_t resp_header(const HttpResp& r, const char* name, const uint8_t*& value);
uint64_t resp_header(const HttpResp& r, const uint8_t* name, uint64_t nn, const uint8_t*& value);
int resp_header_at(const HttpResp& r, uint64_t i, const uint8_t*& name, uint64_t& nn, const uint8_t*& value,
                   uint64_t& vn);
inline uint32_t resp_status(const HttpResp& r) { return r.status; }
inline const uint8_t* resp_body_ptr(const HttpResp& r) { return r.body.ptr; }
inline uint64_t resp_body_len(const HttpResp& r) { return r.body.len; }
inline uint32_t resp_hops(const HttpResp& r) { return r.hops; }
inline uint32_t resp_chunks(const HttpResp& r) { return r.chunks; }
inline uint64_t resp_wire_len(const HttpResp& r) { return r.wire_len; }
inline uint8_t resp_from_cache(const HttpResp& r) { return r.from_cache; }
inline uint64_t resp_header_count(const HttpResp& r) { return r.header_count; }
inline const uint8_t* resp_media_ptr(const HttpResp& r) { return r.media; }
inline uint64_t resp_media_len(const HttpResp& r) { return r.media_len; }
inline const uint8_t* resp_charset_ptr(const HttpResp& r) { return r.charset; }
inline uint64_t resp_charset_len(const HttpResp& r) { return r.charset_len; }
inline const uint8_t* resp_final_url_ptr(const HttpResp& r) { return r.final_url; }
inline uint64_t resp_final_url_len(const HttpResp& r) { return r.final_url_len; }

TapVerdict& verdict_new(TapVerdict& v);
[[nodiscard]] uint32_t fulfil(HttpResp& r, const TapVerdict& v);

int ci_eq(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);
inline uint8_t low(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
inline int is_ws(uint8_t c) { return c == ' ' || c == '\t'; }
uint32_t u32_at(const uint8_t* p, uint64_t i);
void u32_put(Buf& b, uint32_t v);
uint32_t http_err_num(uint32_t e);

// What a failed fetch means to the reader of an error page.
enum FailKind : uint32_t {
    FAIL_OTHER = 0,
    FAIL_NAME = 1,         // the name did not resolve
    FAIL_REFUSED = 2,      // nothing listens on the port
    FAIL_UNREACHABLE = 3,  // no route to the host
    FAIL_TIMEOUT = 4,      // connecting or reading ran out of time
    FAIL_CERT = 5,         // the certificate was refused; the reason is the client's tls_reason
    FAIL_TLS = 6,          // the secure connection failed otherwise
    FAIL_ANSWER = 7,       // the server broke off or answered what cannot be read
    FAIL_REDIRECTS = 8,
    FAIL_ADDRESS = 9,      // not an address this client can fetch
    FAIL_BLOCKED = 10,
};
uint32_t failure_kind(const HttpClient& c, uint32_t err);
void atmen(uint32_t code);
void http_atem_setzen(BreathHook h);
// A load that must end now (the window is closing): asked after every breath; true fails the
// read or the wait at once.
void http_halt_setzen(bool (*halt)());
bool halt_jetzt();
bool atem_gesetzt();
uint64_t http_atem_n();
int lesbar_warten(int32_t fd, uint64_t ms);
uint64_t tap_now_us();

// ---- Connections (http_conn.cpp)
[[nodiscard]] uint32_t want_conn(HttpClient& c, const Url& u);
void drop_conn(HttpClient& c);
void dial(TcpConn& out, HttpClient& c, const IpAddr& a, uint16_t port, uint64_t ms, uint8_t& ok);
int pump(HttpClient& c, uint8_t& failed);
int send_all(HttpClient& c, const uint8_t* p, uint64_t n);

// ---- Request writer (http_req.cpp)
void build_request(HttpClient& c, const Url& u, const uint8_t* method, uint64_t mn, const uint8_t* body,
                   uint64_t bn, const uint8_t* ctype, uint64_t cn, const uint8_t* etag, uint64_t en,
                   const uint8_t* lastmod, uint64_t ln, Buf& out);
void header(Buf& b, const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn);
void push_lit(Buf& b, const void* p, uint64_t n);
void crlf(Buf& b);
int is_token(const uint8_t* p, uint64_t n);
void set_accept_language(const uint8_t* p, uint64_t n);
int value_ok(const uint8_t* p, uint64_t n);
// The request is one the client will send: a token method, well-formed extra header lines and
// values without CR, LF or NUL.
int request_ok(const HttpClient& c, const uint8_t* method, uint64_t mn, const uint8_t* ctype, uint64_t cn,
               const uint8_t* etag, uint64_t en);
// The same-site context for a request to this target (httpstate::SITE_*).
uint8_t same_site_of(const HttpClient& c, const Url& target, const uint8_t* method, uint64_t mn);

// ---- Response reader (http_read.cpp)
struct HeadRead {
    uint32_t err;
    uint64_t len;
};
HeadRead read_head(HttpClient& c, HttpResp& r);
[[nodiscard]] uint32_t parse_head(HttpResp& r);
// A gzip or deflate body decoded while it arrives, so decoding overlaps the wait for the server;
// undo_encoding finishes it. The body readers step it after every read when given one.
struct BodyDecode {
    uint8_t on;
    deflate::InflateStream z;
    Buf out;
};
void body_decode_new(BodyDecode& d, const uint8_t* coding, uint64_t n);
void body_decode_free(BodyDecode& d);
[[nodiscard]] uint32_t read_exact_body(HttpClient& c, uint64_t n, Buf& out, BodyDecode* dec = nullptr);
[[nodiscard]] uint32_t read_until_close(HttpClient& c, Buf& out, BodyDecode* dec = nullptr);
[[nodiscard]] uint32_t read_chunked(HttpClient& c, HttpResp& r, BodyDecode* dec = nullptr);
[[nodiscard]] uint32_t read_line(HttpClient& c, Buf& out);
uint64_t take_from_buffer(HttpClient& c, uint64_t n, Buf& out);
int hex_value(uint8_t b);
// Head reading and parsing over bytes already in memory (for tests and the fuzzer).
uint32_t parse_content_length(const uint8_t* v, uint64_t n, uint64_t& out);

// ---- Interpretation (http_read.cpp)
[[nodiscard]] uint32_t undo_encoding(HttpResp& r, const uint8_t* coding, uint64_t n, BodyDecode* dec = nullptr);
void split_content_type(HttpResp& r);
int64_t cache_control(const uint8_t* v, uint64_t n, uint8_t& storable, uint8_t& revalidate);
uint64_t harvest_cookies(HttpClient& c, HttpResp& r, const Url& u);
[[nodiscard]] uint32_t scheme_ok(const Url& u);
int status_is_redirect(uint32_t s);

// ---- Exchange and fetch (http_fetch.cpp)
[[nodiscard]] uint32_t exchange(HttpClient& c, const Url& u, const uint8_t* method, uint64_t mn, const uint8_t* body,
                                uint64_t bn, const uint8_t* ctype, uint64_t cn, const uint8_t* etag, uint64_t en,
                                const uint8_t* lastmod, uint64_t ln, HttpResp& r);
FetchResult http_fetch(HttpClient& c, const uint8_t* method, uint64_t mn, const uint8_t* url, uint64_t un,
                       const uint8_t* body, uint64_t bn, const uint8_t* ctype, uint64_t cn, HttpResp& r);
FetchResult http_get(HttpClient& c, const uint8_t* url, uint64_t un, HttpResp& r);
FetchResult http_post(HttpClient& c, const uint8_t* url, uint64_t un, const uint8_t* body, uint64_t bn,
                      const uint8_t* ctype, uint64_t cn, HttpResp& r);
uint32_t err_num(uint32_t e);
uint32_t err_of(uint32_t i);
void err_name_of(uint32_t e, Buf& out);
uint32_t fail_into(Buf& out, uint32_t e);
inline void c071_an(uint8_t on) { counters.on = on ? 1 : 0; }

// ---- Pipelined prefetch (http_pipe.cpp)
constexpr uint64_t PIPE_MAX = 12;
extern PrefetchStore vorrat;
// js_only: 0 keeps every 2xx answer, 1 only scripts, 2 only style sheets (text/css or no type).
uint64_t schwung_into(HttpClient& c, const uint8_t* list, uint64_t len, uint8_t js_only, PrefetchStrip* strip);
// A Content-Type value naming text/css, with any parameters.
bool typ_ist_css(const uint8_t* v, uint64_t n);
inline uint64_t pipe_batch(HttpClient& c, const uint8_t* list, uint64_t len, PrefetchStrip& s) {
    return schwung_into(c, list, len, 0, &s);
}
inline uint64_t c071_schwung(HttpClient& c, const uint8_t* list, uint64_t len, uint8_t js_only) {
    return schwung_into(c, list, len, js_only, nullptr);
}
void pipe_anfrage(HttpClient& c, const Url& u, Buf& out);
[[nodiscard]] uint32_t pipe_eine_antwort(HttpClient& c, HttpResp& r);
uint64_t strip_find(const PrefetchStrip& s, const uint8_t* addr, uint64_t n, const uint8_t*& body);
void c071_vorrat_add(const uint8_t* addr, uint64_t an, const uint8_t* body, uint64_t bn);
uint64_t c071_vorrat_hole(const uint8_t* addr, uint64_t n, const uint8_t*& body);
inline uint64_t c071_vorrat_n() { return vorrat.added; }
inline uint64_t c071_treffer() { return vorrat.hits; }
// Called by the page loader when a navigation begins: the store serves one page load only.
void vorrat_neue_seite();
int c071_typ_ist_js(const uint8_t* v, uint64_t n);
void c071_u32_put(Buf& b, uint32_t v);
uint32_t c071_u32_at(const uint8_t* p, uint64_t off);
uint32_t policy_url(HttpClient& c, Url& u, Buf& text);

}  // namespace http
