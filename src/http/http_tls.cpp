#include "http/http_tls.h"

#include <fcntl.h>
#include <unistd.h>

namespace httptls {

HttpTlsState& state_new(HttpTlsState& s) {
    tls::tls_new(s.tls);
    tls12::tls12_new(s.tls12);
    x509::store_new(s.trust);
    s.minor = 0;
    s.trust_loaded = 0;
    return s;
}

static void release(HttpTlsState& s) {
    if (s.minor == 3) {
        tls::tls_free(s.tls);
        tls::tls_new(s.tls);
    } else if (s.minor == 2) {
        tls12::tls12_free(s.tls12);
        tls12::tls12_new(s.tls12);
    }
    s.minor = 0;
}

void state_free(HttpTlsState& s) {
    release(s);
    tls::tls_free(s.tls);
    tls12::tls12_free(s.tls12);
    x509::store_free(s.trust);
}

uint64_t load_trust_mem(HttpTlsState& s, const uint8_t* pem, uint64_t n) {
    uint64_t added = x509::store_load_pem(s.trust, pem, n);
    s.trust_loaded = added > 0 ? 1 : 0;
    return added;
}

uint64_t load_trust(HttpTlsState& s, const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    Buf b;
    mem::buf_new(b);
    uint8_t tmp[16384];
    bool ok = true;
    for (;;) {
        ssize_t r = read(fd, tmp, sizeof tmp);
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        mem::buf_append(b, tmp, uint64_t(r));
    }
    close(fd);
    uint64_t added = ok ? load_trust_mem(s, b.ptr, b.len) : 0;
    mem::buf_free(b);
    return added;
}

// Record reads wait in breathing slices like the client's plain reads; with no breath hook set
// this returns at once and the read blocks as before.
static void wait_tls(int32_t fd) { (void)http::lesbar_warten(fd, http::DEFAULT_TIMEOUT_MS); }

static uint32_t hs13(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t, uint64_t now,
                     uint32_t& minor, uint32_t& suite, uint32_t& reason) {
    HttpTlsState& s = *static_cast<HttpTlsState*>(ctx);
    release(s);
    // The TLS layer leaves the server name out for an IP literal itself; the name still checks
    // the certificate.
    if (!tls::tls_init(s.tls, conn, s.trust, name, n, now)) return tls::TLS_PROTOCOL;
    s.tls.wait_readable = wait_tls;
    s.minor = 3;
    TlsErr e = tls::tls_handshake(s.tls);
    reason = s.tls.verify_reason;
    if (e == tls::TLS_VERSION && s.tls.server12) {
        // A TLS 1.2 server answered the hello: its handshake goes on over this connection. Its
        // failures are numbered as the TLS 1.2 retry's were, 100 and up.
        if (!tls12::tls12_init(s.tls12, conn, s.trust, name, n, now)) {
            release(s);
            return tls::TLS_PROTOCOL;
        }
        s.tls12.wait_readable = wait_tls;
        Tls12Err e12 = tls12::tls12_continue(s.tls12, s.tls);
        tls::tls_free(s.tls);
        tls::tls_new(s.tls);
        s.minor = 2;
        reason = s.tls12.verify_reason;
        if (e12 != 0) {
            release(s);
            return 100 + tls12::tls12_err_num(e12);
        }
        minor = 2;
        suite = s.tls12.suite;
        return 0;
    }
    if (e != tls::TLS_OK) {
        // Only a server that refused TLS 1.3 itself is tried again with TLS 1.2; a refused
        // certificate or any other failure ends the connection as it is.
        const bool again = tls::tls_should_fallback(s.tls, e);
        release(s);
        return again ? tls::TLS_VERSION : e == tls::TLS_VERSION ? tls::TLS_PROTOCOL : e;
    }
    minor = 3;
    suite = s.tls.suite;
    return 0;
}

static uint32_t hs12(void* ctx, TcpConn& conn, const uint8_t* name, uint64_t n, uint8_t, uint64_t now,
                     uint32_t& suite, uint32_t& reason) {
    HttpTlsState& s = *static_cast<HttpTlsState*>(ctx);
    release(s);
    if (!tls12::tls12_init(s.tls12, conn, s.trust, name, n, now)) return 3;
    s.tls12.wait_readable = wait_tls;
    s.minor = 2;
    Tls12Err e = tls12::tls12_handshake(s.tls12);
    reason = s.tls12.verify_reason;
    if (e != 0) {
        uint32_t num = tls12::tls12_err_num(e);
        release(s);
        return num ? num : 1;
    }
    suite = s.tls12.suite;
    return 0;
}

static uint32_t rd(void* ctx, uint8_t* buf, uint64_t cap, uint64_t& got) {
    HttpTlsState& s = *static_cast<HttpTlsState*>(ctx);
    got = 0;
    if (s.minor == 3) {
        TlsReadResult r{};
        tls::tls_read(r, s.tls, buf, cap);
        if (r.err) return r.err;
        // The stream ended without the closure alert: not an end the peer meant, as TLS 1.2's
        // reader also reports, so an answer running to the close is not taken as whole.
        if (r.count == 0 && tls::tls_truncated(s.tls)) return tls::TLS_CLOSED;
        got = r.count;
        return 0;
    }
    if (s.minor == 2) {
        Tls12Result r{};
        tls12::tls12_read(r, s.tls12, buf, cap);
        if (r.err) return r.err;
        got = r.count;
        return 0;
    }
    return 1;
}

static uint32_t wr(void* ctx, const uint8_t* p, uint64_t n) {
    HttpTlsState& s = *static_cast<HttpTlsState*>(ctx);
    if (s.minor == 3) return tls::tls_write(s.tls, p, n);
    if (s.minor == 2) return tls12::tls12_write(s.tls12, p, n);
    return 1;
}

static void cl(void* ctx) {
    HttpTlsState& s = *static_cast<HttpTlsState*>(ctx);
    static const uint8_t close_notify[2] = {1, 0};
    if (s.minor == 3 && s.tls.established) (void)tls::write_record(s.tls, tls::CT_ALERT, close_notify, 2);
    if (s.minor == 2) (void)tls12::write_record(s.tls12, 21, close_notify, 2);
    release(s);
}

void attach(HttpClient& c, HttpTlsState& s) {
    HttpTlsLayer l{};
    l.ctx = &s;
    l.handshake = hs13;
    l.handshake12 = hs12;
    l.read = rd;
    l.write = wr;
    l.close = cl;
    http::client_set_tls(c, l);
}

}  // namespace httptls
