// The one live connection: choice and reuse, resolving and dialling, TLS set-up, reads and writes.
#include "http/http.h"

#include "net/dns.h"
#include "platform/sys.h"

namespace http {

// TLS 1.3 error numbers after which the TLS 1.2 handshake is tried.
constexpr uint32_t TLS_FALLBACK_VERSION = 4;

void dial(TcpConn& out, HttpClient& c, const IpAddr& a, uint16_t port, uint64_t ms, uint8_t& ok) {
    ok = 0;
    c.addr_tries++;
    int64_t fd = udp::tcp_connect(a, port, ms);
    if (fd < 0) {
        out.fd = -1;
        out.err = int32_t(fd);
        out.peer_addr = 0;
        out.peer_port = 0;
        return;
    }
    ok = 1;
    out.fd = int32_t(fd);
    out.err = 0;
    out.peer_port = port;
    out.peer_addr = a.is_v6 ? 0 : udp::ip4_octets(a);
}

uint32_t failure_kind(const HttpClient& c, uint32_t err) {
    switch (err) {
    case Resolve: return FAIL_NAME;
    case Connect:
        if (c.connect_err == -sys::ECONNREFUSED_) return FAIL_REFUSED;
        if (c.connect_err == -sys::ETIMEDOUT_ || c.connect_err == -sys::EINPROGRESS_ ||
            c.connect_err == -sys::EAGAIN_)
            return FAIL_TIMEOUT;
        if (c.connect_err == -sys::EHOSTUNREACH_ || c.connect_err == -sys::ENETUNREACH_) return FAIL_UNREACHABLE;
        return FAIL_OTHER;
    case Tls: return c.tls_reason != 0 ? FAIL_CERT : FAIL_TLS;
    case Send:
    case Recv:
        return c.timed_out ? FAIL_TIMEOUT : FAIL_ANSWER;
    case Closed:
    case Status:
    case Header:
    case Body:
    case Encoding:
    case TooLarge: return FAIL_ANSWER;
    case TooManyRedirects:
    case RedirectLoop: return FAIL_REDIRECTS;
    case UrlErr:
    case Scheme: return FAIL_ADDRESS;
    case Blocked: return FAIL_BLOCKED;
    default: return FAIL_OTHER;
    }
}

void drop_conn(HttpClient& c) {
    if (c.live) {
        if (c.tls_on && c.tls.close) c.tls.close(c.tls.ctx);
        c.tls_minor = 0;
        if (c.conn.fd >= 0) net::close(c.conn);
        c.conn.fd = -1;
        c.live = 0;
        c.tls_on = 0;
    }
    c.host_len = 0;
    c.port = 0;
    c.rbuf.len = 0;
    c.rpos = 0;
}

static void adopt(HttpClient& c, const TcpConn& t) {
    c.conn = t;
    c.live = 1;
    c.sockets++;
    counters.sockets++;
    (void)net::set_timeout(c.conn, c.timeout_ms);  // a socket that refuses keeps the system's
    (void)net::set_no_delay(c.conn, 1);
    c.rbuf.len = 0;
    c.rpos = 0;
}

uint32_t want_conn(HttpClient& c, const Url& u) {
    uint8_t https = url::ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5) ? 1 : 0;
    if (c.live) {
        if (c.port == u.port && c.live_https == https && ci_eq(c.host, c.host_len, u.host, u.host_len)) {
            c.reused++;
            counters.reused++;
            return HttpOk;
        }
        drop_conn(c);
    }
    const uint8_t* name = u.host;
    uint64_t nn = u.host_len;
    if (nn >= 2 && name[0] == '[' && name[nn - 1] == ']') {
        name++;
        nn -= 2;
    }
    atmen(BREATH_RESOLVE);
    DnsAnswer ans;
    dns::answer_new(ans);
    uint32_t re = dns::resolve(c.resolver, name, nn, dns::WANT_V4 | dns::WANT_V6, ans);
    c.dns_error = dns::dns_last_error_detail(c.resolver);
    if (re != 0 || ans.count == 0) return Resolve;
    uint64_t count = ans.count < dns::ANSWER_MAX ? ans.count : dns::ANSWER_MAX;
    TcpConn t{-1, 0, 0, 0};
    uint8_t ok = 0;
    for (uint64_t i = 0; i < count && !ok; i++) {
        atmen(BREATH_CONNECT);
        uint64_t ms = (i + 1 < count && c.timeout_ms > FIRST_PASS_MS) ? FIRST_PASS_MS : c.timeout_ms;
        dial(t, c, ans.addrs[i], u.port, ms, ok);
    }
    c.connect_err = ok ? 0 : t.err;
    if (!ok) return Connect;
    adopt(c, t);
    uint64_t hl = u.host_len < sizeof c.host ? u.host_len : sizeof c.host;
    mem::mem_copy(c.host, u.host, hl);
    c.host_len = hl;
    c.port = u.port;
    c.live_https = https;
    if (!https) return HttpOk;
    // TLS: the server name is the host without an IPv6 literal's brackets; an IP literal is
    // never sent as a server name (RFC 6066 3).
    if (u.host_len > 255 || !c.tls.handshake) {
        c.tls_err = 0;
        c.tls_reason = 0;
        drop_conn(c);
        return Tls;
    }
    uint8_t sni = 1;
    if (name != u.host) sni = 0;
    else {
        bool lit = nn > 0;
        for (uint64_t i = 0; i < nn; i++)
            if (!((name[i] >= '0' && name[i] <= '9') || name[i] == '.')) lit = false;
        if (lit) sni = 0;
    }
    atmen(BREATH_CONNECT);
    uint32_t minor = 0, suite = 0, reason = 0;
    uint32_t e = c.tls.handshake(c.tls.ctx, c.conn, name, nn, sni, client_now(c), minor, suite, reason);
    c.tls_reason = reason;
    // A TLS 1.2 server's answer goes on over this connection inside the handshake; the TLS layer
    // answers Version only for a protocol_version alert, from a server that would not read the
    // hello offering TLS 1.3, and that alone is tried again with the TLS 1.2 hello.
    if (e == TLS_FALLBACK_VERSION && c.tls.handshake12) {
        c.tls_err = e;
        // TLS 1.2 on a fresh connection: a second pass over the same addresses.
        net::close(c.conn);
        c.conn.fd = -1;
        c.live = 0;
        ok = 0;
        for (uint64_t i = 0; i < count && !ok; i++) dial(t, c, ans.addrs[i], u.port, c.timeout_ms, ok);
        c.connect_err = ok ? 0 : t.err;
        if (!ok) {
            drop_conn(c);
            return Connect;
        }
        adopt(c, t);
        uint32_t e12 = c.tls.handshake12(c.tls.ctx, c.conn, name, nn, sni, client_now(c), suite, reason);
        c.tls_reason = reason;
        if (e12 != 0) {
            c.tls_err = 100 + e12;
            drop_conn(c);
            return Tls;
        }
        minor = 2;
        e = 0;
    }
    if (e != 0) {
        c.tls_err = e;
        drop_conn(c);
        return Tls;
    }
    c.tls_on = 1;
    c.tls_minor = minor;
    c.tls_err = 0;
    c.tls_handshakes++;
    counters.handshakes++;
    c.last_suite = suite;
    return HttpOk;
}

int pump(HttpClient& c, uint8_t& failed) {
    failed = 0;
    atmen(BREATH_READ);
    if (halt_jetzt()) {
        failed = 1;
        c.timed_out = 1;
        return 0;
    }
    uint64_t wait_ms = c.timeout_ms;
    if (c.frist_us) {
        const uint64_t now = tap_now_us();
        if (now >= c.frist_us) {
            failed = 1;
            c.timed_out = 1;
            return 0;
        }
        const uint64_t left = (c.frist_us - now + 999) / 1000;
        if (left < wait_ms) wait_ms = left;
    }
    if (c.rbuf.cap - c.rbuf.len < READ_PIECE) {
        // Consumed bytes at the front are dropped before the buffer grows.
        if (c.rpos > 0 && c.rpos >= c.rbuf.len / 2) {
            uint64_t keep = c.rbuf.len - c.rpos;
            mem::mem_copy_forward(c.rbuf.ptr, c.rbuf.ptr + c.rpos, keep);
            c.rbuf.len = keep;
            c.rpos = 0;
        }
        if (c.rbuf.cap - c.rbuf.len < READ_PIECE) mem::buf_reserve(c.rbuf, c.rbuf.len + READ_PIECE);
        if (c.rbuf.cap - c.rbuf.len < READ_PIECE) {
            failed = 1;
            return 0;
        }
    }
    uint64_t got = 0;
    if (c.tls_on) {
        if (c.tls.read(c.tls.ctx, c.rbuf.ptr + c.rbuf.len, READ_PIECE, got) != 0) {
            failed = 1;
            return 0;
        }
    } else {
        // With a breath hook, bytes already there are taken without a poll; only an empty socket
        // waits in breathing slices. The read after the wait is bounded either way; past the
        // deadline it is not made.
        Result<uint64_t> r{NetAgain, 0};
        if (atem_gesetzt()) r = net::read_now(c.conn, c.rbuf.ptr + c.rbuf.len, READ_PIECE);
        if (r.status == NetAgain) {
            // A breathing wait that ran its whole time is the time-out itself: no second,
            // blocking wait in the read.
            if (lesbar_warten(c.conn.fd, wait_ms) == 0 &&
                (atem_gesetzt() || (c.frist_us && tap_now_us() >= c.frist_us))) {
                failed = 1;
                c.timed_out = 1;
                return 0;
            }
            c.conn.err = 0;
            r = net::read(c.conn, c.rbuf.ptr + c.rbuf.len, READ_PIECE);
        }
        if (!r.ok()) {
            failed = 1;
            if (c.conn.err == -sys::EAGAIN_) c.timed_out = 1;  // the socket's receive time-out ran out
            return 0;
        }
        got = r.value;
    }
    if (got == 0) return 0;
    c.rbuf.len += got;
    atmen(BREATH_DATA);
    return 1;
}

int send_all(HttpClient& c, const uint8_t* p, uint64_t n) {
    if (c.tls_on) return c.tls.write(c.tls.ctx, p, n) == 0 ? 1 : 0;
    uint64_t sent = 0;
    while (sent < n) {
        Result<uint64_t> r = net::write(c.conn, p + sent, n - sent);
        if (!r.ok() || r.value == 0) return 0;
        sent += r.value;
    }
    return 1;
}

}  // namespace http
