// The client and response records, the made-up response of the tap and the network breath.
#include "http/http.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "net/dnsconf.h"

namespace http {

// Prepares and releases client and response records, looks up response headers, turns a tap's
// verdict into a response and runs the breath hook during network waits. A client goes through
// client_new, then client_init, and ends in client_free. Header lookups read an index of offsets
// into the head text, so head and index belong together. The breath and halt hooks are
// process-wide and serve every client.
HttpCounters counters{};

static BreathHook g_breath = nullptr;
static bool (*g_halt)() = nullptr;
static uint64_t g_breaths = 0;

// Gives the same 0 that client_fragt_schild answers when no shield is set.
static uint32_t shield_stub(uint64_t, const uint8_t*, uint64_t) { return 0; }
static uint32_t tap_req_stub(uint64_t, uint64_t, const uint8_t*, uint64_t, const uint8_t*, uint64_t, const uint8_t*,
                             uint64_t, TapVerdict&) {
    return 1;
}
static uint32_t tap_resp_stub(uint64_t, uint64_t, HttpResp&, uint64_t, uint8_t) { return 1; }

HttpClient& client_new(HttpClient& c) {
    // Zeroing leaves hsts null, the TLS slots empty and frist_us without a deadline. It frees
    // nothing, so a used client must pass through client_free first.
    mem::mem_zero(&c, sizeof(HttpClient));
    dns::resolver_new(c.resolver);
    httpstate::jar_new(c.jar);
    httpstate::cache_new(c.cache);
    // 0 is a valid descriptor, so -1 has to mean no socket.
    c.conn.fd = -1;
    mem::buf_new(c.rbuf);
    mem::buf_new(c.headers);
    c.timeout_ms = DEFAULT_TIMEOUT_MS;
    c.cache_on = 1;
    c.gzip = 1;
    c.keepalive = 1;
    c.max_redirects = MAX_REDIRECTS;
    c.tap_req_hook = tap_req_stub;
    c.tap_resp_hook = tap_resp_stub;
    c.shield_hook = shield_stub;
    c.cookies = 1;
    c.follow = 1;
    c.kind = 12;  // a document until the caller says otherwise
    return c;
}

int client_init(HttpClient& c) {
    (void)dnsconf::conf_read_resolv(*dns::resolver_conf(c.resolver));  // an unreadable file leaves it empty
    if (!httpstate::jar_init(c.jar)) return 0;
    if (!httpstate::cache_init(c.cache)) return 0;
    return 1;
}

void client_free(HttpClient& c) {
    // Goes first because closing the TLS layer may still send an alert over the open socket.
    drop_conn(c);
    mem::buf_free(c.headers);
    httpstate::jar_free(c.jar);
    httpstate::cache_free(c.cache);
    mem::buf_free(c.rbuf);
}

// The function table is copied but ctx stays the caller's, so it must outlive the client's use of
// it.
void client_set_tls(HttpClient& c, const HttpTlsLayer& layer) { c.tls = layer; }

void client_set_ua(HttpClient& c, const uint8_t* p, uint64_t n) {
    // A longer value is cut without notice: of 200 bytes the first 128 are kept.
    if (n > sizeof c.ua) n = sizeof c.ua;
    if (n) mem::mem_copy(c.ua, p, n);
    c.ua_len = n;
}

void client_set_headers(HttpClient& c, const uint8_t* p, uint64_t n) {
    mem::buf_clear(c.headers);
    mem::buf_append(c.headers, p, n);
}

// A nonzero c.now pins the time and does not advance; 0 means the system clock. TLS handshakes get
// this value too.
uint64_t client_now(const HttpClient& c) { return c.now ? c.now : httpstate::now_unix(); }

void client_set_tap(HttpClient& c, uint64_t ctx, TapReqHook req, TapRespHook resp) {
    c.tap = ctx;
    // A null hook becomes the stub, so the slot can still be called.
    c.tap_req_hook = req ? req : tap_req_stub;
    c.tap_resp_hook = resp ? resp : tap_resp_stub;
}

void client_clear_tap(HttpClient& c) {
    c.tap = 0;
    c.tap_req_hook = tap_req_stub;
    c.tap_resp_hook = tap_resp_stub;
}

uint32_t client_fragt_schild(HttpClient& c, const uint8_t* url, uint64_t n) {
    // The context value is the switch: while it is 0, an installed hook is not asked.
    if (c.shield == 0) return 0;
    return c.shield_hook(c.shield, url, n);
}

void client_set_initiator(HttpClient& c, const Url* page, uint8_t top_nav, uint32_t kind) {
    // Cleared first, so a null page or a host over 256 bytes leaves no initiator instead of the
    // previous one or a cut name.
    c.initiator_len = 0;
    c.initiator_https = 0;
    if (page && page->host_len <= sizeof c.initiator) {
        mem::mem_copy(c.initiator, page->host, page->host_len);
        c.initiator_len = page->host_len;
        c.initiator_https = url::ci_equal(page->scheme, page->scheme_len, reinterpret_cast<const uint8_t*>("https"), 5)
                                ? 1
                                : 0;
    }
    c.top_nav = top_nav;
    c.kind = kind;
}

HttpResp& resp_new(HttpResp& r) {
    mem::mem_zero(&r, sizeof(HttpResp));
    return r;
}

// Sets lengths back but keeps the three buffers for the next answer, so the record must have been
// through resp_new. Old bytes stay in media, charset and final_url, hidden by their zero lengths.
void resp_reset(HttpResp& r) {
    r.status = 0;
    r.head.len = 0;
    r.index.len = 0;
    r.body.len = 0;
    r.header_count = 0;
    r.media_len = 0;
    r.charset_len = 0;
    r.final_url_len = 0;
    r.hops = 0;
    r.chunks = 0;
    r.wire_len = 0;
    r.from_cache = 0;
    r.reusable = 0;
    r.sunk = 0;
}

void resp_free(HttpResp& r) {
    mem::buf_free(r.head);
    mem::buf_free(r.index);
    mem::buf_free(r.body);
}

// i counts 4-byte numbers, not bytes: i = 5 reads from byte 20. The lowest byte comes first, so 01
// 02 00 00 gives 513. The caller keeps i within the buffer.
uint32_t u32_at(const uint8_t* p, uint64_t i) {
    const uint8_t* q = p + i * 4;
    return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
}

void u32_put(Buf& b, uint32_t v) {
    uint8_t q[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    mem::buf_append(b, q, 4);
}

int ci_eq(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return 0;
    for (uint64_t i = 0; i < an; i++)
        if (low(a[i]) != low(b[i])) return 0;
    return 1;
}

uint64_t resp_header(const HttpResp& r, const uint8_t* name, uint64_t nn, const uint8_t*& value) {
    value = nullptr;
    uint64_t len = 0;
    // Each header has four numbers: name offset, name length, value offset, value length. Header 2
    // thus starts at number 8, byte 32. The loop runs on after a match, so the last of several
    // equal names wins. A null value means absent; an empty header gives length 0 with a pointer
    // into head.
    for (uint64_t i = 0; i < r.header_count; i++) {
        uint32_t no = u32_at(r.index.ptr, i * 4), nl = u32_at(r.index.ptr, i * 4 + 1);
        if (ci_eq(r.head.ptr + no, nl, name, nn)) {
            value = r.head.ptr + u32_at(r.index.ptr, i * 4 + 2);
            len = u32_at(r.index.ptr, i * 4 + 3);
        }
    }
    return len;
}

uint64_t resp_header(const HttpResp& r, const char* name, const uint8_t*& value) {
    uint64_t n = 0;
    while (name[n]) n++;
    return resp_header(r, reinterpret_cast<const uint8_t*>(name), n, value);
}

// Walking i from 0 until the answer is 0 reaches repeated names too, which resp_header can't show.
int resp_header_at(const HttpResp& r, uint64_t i, const uint8_t*& name, uint64_t& nn, const uint8_t*& value,
                   uint64_t& vn) {
    if (i >= r.header_count) {
        name = value = nullptr;
        nn = vn = 0;
        return 0;
    }
    name = r.head.ptr + u32_at(r.index.ptr, i * 4);
    nn = u32_at(r.index.ptr, i * 4 + 1);
    value = r.head.ptr + u32_at(r.index.ptr, i * 4 + 2);
    vn = u32_at(r.index.ptr, i * 4 + 3);
    return 1;
}

TapVerdict& verdict_new(TapVerdict& v) {
    mem::mem_zero(&v, sizeof(TapVerdict));
    // A tap that fills in only a body still gets a valid status line.
    v.status = 200;
    return v;
}

// Writes the verdict as head text and runs it through parse_head, so header lookups work as for a
// network answer.
uint32_t fulfil(HttpResp& r, const TapVerdict& v) {
    resp_reset(r);
    mem::buf_append(r.head, "HTTP/1.1 ", 9);
    mem::buf_push_dec(r.head, v.status);
    mem::buf_append(r.head, " ok\r\n", 5);
    if (v.head_len) {
        mem::buf_append(r.head, v.head, v.head_len);
        // A missing final line break is added, so "A: b" ends its own line before the empty line
        // that closes the head.
        if (r.head.len == 0 || r.head.ptr[r.head.len - 1] != '\n') mem::buf_append(r.head, "\r\n", 2);
    }
    mem::buf_append(r.head, "\r\n", 2);
    uint32_t e = parse_head(r);
    if (e) return e;
    if (v.resp_body_len) {
        // Checked before copying, so an oversized body is refused with the head already parsed and
        // r.body empty.
        if (v.resp_body_len > BODY_MAX) return TooLarge;
        mem::buf_append(r.body, v.resp_body, v.resp_body_len);
    }
    split_content_type(r);
    r.wire_len = r.body.len;
    // No connection stands behind this answer, so there is none to keep.
    r.reusable = 0;
    return HttpOk;
}

// HttpOk also gives 99, so the number means something only for a failure.
uint32_t http_err_num(uint32_t e) { return e >= 1 && e <= 17 ? e : 99; }

void atmen(uint32_t code) {
    if (!g_breath) return;
    // Counted before the call, so the hook already sees its own breath in http_atem_n.
    g_breaths++;
    g_breath(code);
}

void http_atem_setzen(BreathHook h) { g_breath = h; }
void http_halt_setzen(bool (*halt)()) { g_halt = halt; }
bool halt_jetzt() { return g_halt && g_halt(); }
bool atem_gesetzt() { return g_breath != nullptr; }
uint64_t http_atem_n() { return g_breaths; }

int lesbar_warten(int32_t fd, uint64_t ms) {
    // Without a hook this returns at once without waiting; pump then relies on the time-out of the
    // read itself.
    if (!g_breath) return 0;
    uint64_t waited = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A wait of 120 ms runs as 50, 50 and 20, with a breath after the first two. The
        // subtraction can't wrap, because the loop ends once waited reaches ms.
        uint64_t slice = ms - waited < SLICE_MS ? ms - waited : SLICE_MS;
        int r = poll(&p, 1, int(slice));
        // An error or hang-up also counts as ready; the read that follows reports it.
        if (r > 0) return 1;
        waited += slice;
        if (waited >= ms) return 0;
        atmen(BREATH_READ);
        // A halt looks like a time-out to the caller, and pump marks it as timed_out.
        if (halt_jetzt()) return 0;
    }
}

// Steps of the wall clock don't move this time. pump compares frist_us with it, so deadlines must
// be built from this value: 2 s and 5000000 ns give 2005000.
uint64_t tap_now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

}  // namespace http
