// The TLS 1.3 client's handshake and record reading against a fuzzed server. The harness answers
// the ClientHello itself with a well-formed ServerHello (so the key exchange succeeds) and then sends
// the fuzz bytes as the server's handshake flight, sealed under the real server handshake key; with
// the first byte odd the fuzz bytes go out raw instead, in place of everything the server says (to
// the TLS 1.2 client when bit 2 is set too; a TLS 1.2 ServerHello among them hands the TLS 1.3
// client's connection on to it).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/chacha.h"
#include "crypto/gcm.h"
#include "crypto/x25519.h"
#include "tls/keys.h"
#include "tls/tls.h"
#include "tls/tls12.h"

namespace {
std::vector<uint8_t> g_input;
int g_server = -1;
bool g_sent = false;

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void send_all(const std::vector<uint8_t>& v) {
    size_t done = 0;
    while (done < v.size()) {
        ssize_t n = write(g_server, v.data() + done, v.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Called before the client's socket reads: the first time, answer as the server.
void serve(int32_t) {
    if (g_sent) return;
    g_sent = true;
    const std::vector<uint8_t>& in = g_input;
    if (in[0] & 1) {
        send_all(std::vector<uint8_t>(in.begin() + 1, in.end()));
        shutdown(g_server, SHUT_WR);
        return;
    }
    uint8_t hello[2048];
    ssize_t n = read(g_server, hello, sizeof hello);
    if (n < 5 + 4 + 71) return;
    // The ClientHello record's message: session id at 39, key share at the end before ALPN.
    const uint8_t* ch = hello + 5;
    uint64_t ch_len = uint64_t(tls::be16(hello, 3));
    const uint8_t* sid = ch + 39;
    const uint8_t* client_pub = ch + ch_len - 15 - 32;
    uint16_t suite = (in[0] & 2) ? 0x1303 : 0x1301;
    uint8_t server_priv[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    uint8_t server_pub[32], shared[32];
    static const uint8_t base[32] = {9};
    if (!x25519::x25519(server_priv, base, server_pub) || !x25519::x25519(server_priv, client_pub, shared)) return;
    std::vector<uint8_t> sh = {2, 0, 0, 0};
    put16(sh, 0x0303);
    for (int i = 0; i < 32; i++) sh.push_back(uint8_t(i));
    sh.push_back(32);
    sh.insert(sh.end(), sid, sid + 32);
    put16(sh, suite);
    sh.push_back(0);
    put16(sh, 46);
    put16(sh, 0x002B);
    put16(sh, 2);
    put16(sh, 0x0304);
    put16(sh, 0x0033);
    put16(sh, 36);
    put16(sh, 0x001D);
    put16(sh, 32);
    sh.insert(sh.end(), server_pub, server_pub + 32);
    sh[3] = uint8_t(sh.size() - 4);
    std::vector<uint8_t> transcript(ch, ch + ch_len);
    transcript.insert(transcript.end(), sh.begin(), sh.end());
    std::vector<uint8_t> out = {22, 3, 3};
    put16(out, uint32_t(sh.size()));
    out.insert(out.end(), sh.begin(), sh.end());
    uint8_t early[32], hs[32], h[32], s_hs[32], key[32], iv[12];
    keys::key_schedule_early(early);
    if (!keys::key_schedule_handshake(early, shared, 32, hs)) return;
    keys::transcript(transcript.data(), transcript.size(), h);
    if (!keys::expand_label(hs, "s hs traffic", 12, h, 32, s_hs, 32)) return;
    uint64_t key_len = suite == 0x1301 ? 16 : 32;
    if (!keys::traffic_keys(s_hs, key_len, key, iv)) return;
    // The rest: records of [inner type, 2-byte length, bytes] taken from the input, sealed.
    size_t p = 1;
    uint64_t seq = 0;
    while (p + 3 <= in.size()) {
        uint8_t type = in[p];
        size_t len = size_t(in[p + 1]) << 8 | in[p + 2];
        p += 3;
        if (len > in.size() - p) len = in.size() - p;
        std::vector<uint8_t> inner(in.begin() + long(p), in.begin() + long(p + len));
        inner.push_back(type);
        p += len;
        std::vector<uint8_t> rec = {23, 3, 3};
        put16(rec, uint32_t(inner.size() + 16));
        std::vector<uint8_t> sealed(inner.size() + 16);
        uint8_t nonce[12];
        tls::make_nonce(iv, seq++, nonce);
        if (suite == 0x1303) {
            chacha::aead_seal(key, nonce, rec.data(), 5, inner.data(), inner.size(), sealed.data());
        } else if (!gcm::gcm_seal(key, 16, nonce, rec.data(), 5, inner.data(), inner.size(), sealed.data())) {
            return;
        }
        rec.insert(rec.end(), sealed.begin(), sealed.end());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    send_all(out);
    shutdown(g_server, SHUT_WR);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    int big = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    g_input.assign(data, data + size);
    g_server = sv[1];
    g_sent = false;
    TrustStore st;
    x509::store_new(st);
    TcpConn sock = net::conn_from_fd(sv[0]);
    if ((data[0] & 5) == 5) {
        // The TLS 1.2 client against the raw bytes.
        send_all(std::vector<uint8_t>(data + 1, data + size));
        shutdown(g_server, SHUT_WR);
        Tls12Conn c12;
        tls12::tls12_new(c12);
        if (tls12::tls12_init(c12, sock, st, reinterpret_cast<const uint8_t*>("localhost"), 9, 1700000000) &&
            tls12::tls12_handshake(c12) == tls12::T12_OK) {
            uint8_t buf[4096];
            for (int i = 0; i < 64; i++) {
                Tls12Result r;
                tls12::tls12_read(r, c12, buf, sizeof buf);
                if (r.err || r.count == 0) break;
            }
        }
        tls12::tls12_free(c12);
        x509::store_free(st);
        close(sv[0]);
        close(sv[1]);
        return 0;
    }
    TlsConn c;
    tls::tls_new(c);
    c.wait_readable = serve;
    if (tls::tls_init(c, sock, st, reinterpret_cast<const uint8_t*>("localhost"), 9, 1700000000)) {
        TlsErr e = tls::tls_handshake(c);
        if (e == tls::TLS_VERSION && c.server12) {
            // A TLS 1.2 ServerHello in the raw bytes: the TLS 1.2 client takes the connection on.
            Tls12Conn c12;
            tls12::tls12_new(c12);
            if (tls12::tls12_init(c12, sock, st, reinterpret_cast<const uint8_t*>("localhost"), 9, 1700000000))
                (void)tls12::tls12_continue(c12, c);
            tls12::tls12_free(c12);
        }
        if (e == tls::TLS_OK) {
            uint8_t buf[4096];
            for (int i = 0; i < 64; i++) {
                TlsReadResult r;
                tls::tls_read(r, c, buf, sizeof buf);
                if (r.err || r.count == 0) break;
            }
        }
    }
    tls::tls_free(c);
    x509::store_free(st);
    close(sv[0]);
    close(sv[1]);
    return 0;
}
