/*
 * Tests the TLS 1.2 client from both ends: against real openssl and gnutls servers, and against
 * scripted servers that write raw records into a socket pair. Client runs a plain 1.2 handshake,
 * while Both starts with the TLS 1.3 client and hands the same connection over once the server has
 * answered with 1.2. The scripted servers run inside the client's wait_readable callback, so one
 * thread plays both sides: the client sends its hello, waits, and the callback reads that hello
 * and writes the reply. Such tests check the error code and also how many records the client sent
 * before it stopped.
 */
#include "tls/tls12.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>

#include "crypto/accel.h"
#include "tls/certs.h"
#include "tls/peer.h"
#include "tls/prf12.h"
#include "tls/tls.h"

namespace {
const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
std::string dir() { return test_cert_dir() + "/"; }

// Owns a trust store filled from the named PEM roots. The tests declare it before the clients that
// use it, so it is destroyed after them. The result of loading is dropped, so a root that fails to
// load isn't reported here.
struct Trust {
    TrustStore s;
    explicit Trust(std::initializer_list<const char*> roots) {
        x509::store_new(s);
        for (const char* r : roots) {
            std::vector<uint8_t> pem = test_cert(std::string(r) + ".pem");
            (void)x509::store_load_pem(s, pem.data(), pem.size());
        }
    }
    ~Trust() { x509::store_free(s); }
};

// Connects and handshakes in the constructor; callers look at err afterwards. It starts as T12_IO,
// so a failed connect reads as an I/O failure and not as success, which is 0.
struct Client {
    TcpConn sock{-1, 0, 0, 0};
    Tls12Conn c;
    Tls12Err err = tls12::T12_IO;
    Client(const Trust& t, uint16_t port, const char* host, uint64_t now = 0) {
        // This comes before the connect, whose failure returns early, because the destructor
        // closes and frees c in either case.
        tls12::tls12_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), port, 10000, nullptr);
        if (!s.ok()) return;
        sock = s.value;
        EXPECT_TRUE(tls12::tls12_init(c, sock, t.s, bytes(host), strlen(host), now));
        err = tls12::tls12_handshake(c);
    }
    // Sends one request and reads until a read gives no bytes. The end of the stream and an error
    // look the same here, so callers judge by the text they get. The loop count bounds a server
    // that never stops sending.
    std::string fetch(const std::string& req) {
        if (tls12::tls12_write(c, bytes(req.c_str()), req.size()) != 0) return "write failed";
        std::string got;
        uint8_t buf[16384];
        for (int i = 0; i < 10000; i++) {
            Tls12Result r;
            tls12::tls12_read(r, c, buf, sizeof buf);
            if (r.count == 0) break;
            got.append(reinterpret_cast<char*>(buf), r.count);
        }
        return got;
    }
    // The TLS state is closed and freed before the socket it runs over. The descriptor is still -1
    // if the connect failed.
    ~Client() {
        tls12::tls12_close(c);
        tls12::tls12_free(c);
        if (sock.fd >= 0) net::close(sock);
    }
};

// Builds the command line for Peer::start, which fills in the first {port} it finds and no other.
// With -www the server answers a GET with a status page, which is what fetch looks for. A null
// inter sends the leaf alone.
std::string openssl(const char* leaf, const char* inter, const char* extra) {
    std::string chain = inter ? " -cert_chain " + dir() + inter + ".pem" : "";
    return "openssl s_server -accept 127.0.0.1:{port} -tls1_2 -www -cert " + dir() + leaf + ".pem" + chain + " -key " +
           dir() + leaf + ".key " + extra;
}

// gnutls-serv gets its chain from a single file, so the leaf and the intermediate are joined, leaf
// first, into a new file in the certificate directory. extra goes last, so a case's own --priority
// follows the default one.
std::string gnutls(const char* leaf, const char* inter, const char* extra) {
    std::string certfile = dir() + leaf + ".pem";
    if (inter) {
        certfile = dir() + leaf + "_" + inter + "_full12.pem";
        std::string cmd = "cat " + dir() + leaf + ".pem " + dir() + inter + ".pem > " + certfile;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    return "gnutls-serv --port {port} --http --priority NORMAL:-VERS-ALL:+VERS-TLS1.2 --x509certfile " + certfile +
           " --x509keyfile " + dir() + leaf + ".key " + extra;
}

struct Interop {
    const char* name;
    bool gnu;
    const char* leaf;
    const char* inter;
    const char* extra;
    uint32_t suite;  // 0: any
};

TEST(Tls12, HandshakeAndFetchAgainstPeers) {
    Trust t({"root", "rootec"});
    // openssl takes the client's first suite that fits its certificate.
    const bool aes = accel::accel_clmul();
    const Interop cases[] = {
        {"openssl rsa", false, "leaf_rsa", nullptr, "", aes ? 0xC02Fu : 0xCCA8u},
        {"openssl p256", false, "leaf_p256", nullptr, "", aes ? 0xC02Bu : 0xCCA9u},
        {"openssl p384", false, "leaf_p384", nullptr, "", 0},
        {"openssl rsa aes-gcm", false, "leaf_rsa", nullptr, "-cipher ECDHE-RSA-AES128-GCM-SHA256", 0xC02F},
        {"openssl ecdsa aes-gcm", false, "leaf_p256", nullptr, "-cipher ECDHE-ECDSA-AES128-GCM-SHA256", 0xC02B},
        {"openssl rsa chacha", false, "leaf_rsa", nullptr, "-cipher ECDHE-RSA-CHACHA20-POLY1305", 0xCCA8},
        {"openssl intermediate", false, "leaf_inter", "inter", "", 0},
        {"openssl optional client certificate", false, "leaf_rsa", nullptr, "-verify 1", 0},
        {"gnutls without extended master secret", true, "leaf_rsa", nullptr, "--priority NORMAL:-VERS-ALL:+VERS-TLS1.2:%NO_SESSION_HASH", 0},
        {"gnutls rsa", true, "leaf_rsa", nullptr, "", 0},
        {"gnutls p256", true, "leaf_p256", nullptr, "", 0},
        {"gnutls p384", true, "leaf_p384", nullptr, "", 0},
        {"gnutls intermediate", true, "leaf_inter", "inter", "", 0},
    };
    int passed = 0, total = 0;
    for (const Interop& k : cases) {
        // Declared before the client, so it is destroyed after it: the client can close its
        // connection while the server still runs.
        Peer p;
        ASSERT_TRUE(p.start(k.gnu ? gnutls(k.leaf, k.inter, k.extra) : openssl(k.leaf, k.inter, k.extra))) << k.name;
        Client cl(t, p.port, "localhost");
        total++;
        EXPECT_EQ(cl.err, 0u) << k.name << " verify " << cl.c.verify_reason << " alert " << cl.c.alert_desc;
        // total has already been raised, so a failed handshake counts as failed in the summary.
        if (cl.err) continue;
        if (k.suite) {
            EXPECT_EQ(cl.c.suite, k.suite) << k.name;
        }
        // The depth counts the leaf and any intermediate but not the root, which comes from the
        // trust store.
        EXPECT_EQ(cl.c.chain_depth, k.inter ? 2u : 1u) << k.name;
        std::string page = cl.fetch("GET / HTTP/1.0\r\n\r\n");
        // The size check asks for a real page besides the status. The text "write failed" meets
        // neither condition.
        bool ok = page.find("200") != std::string::npos && page.size() > 100;
        EXPECT_TRUE(ok) << k.name << ": " << page.substr(0, 200);
        passed += ok;
    }
    std::printf("%d passed, %d failed (TLS 1.2 handshakes and fetches against openssl and gnutls)\n", passed, total - passed);
}

// Declared ahead because the scripted servers below use it before its definition.
std::vector<uint8_t> server_hello(uint16_t version, uint16_t suite, const std::vector<uint8_t>& ext, bool sentinel);

// The first hello, the TLS 1.3 client's, reaches servers that speak only TLS 1.2: their answer
// goes on over the same connection, on x25519, P-256 or P-384.
struct Both {
    TcpConn sock{-1, 0, 0, 0};
    TlsConn c13;
    Tls12Conn c;
    TlsErr err13 = tls::TLS_IO;
    Tls12Err err = tls12::T12_IO;
    uint64_t records13 = 0;
    Both(const Trust& t, uint16_t port, const char* host) {
        tls::tls_new(c13);
        tls12::tls12_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), port, 10000, nullptr);
        if (!s.ok()) return;
        sock = s.value;
        EXPECT_TRUE(tls::tls_init(c13, sock, t.s, bytes(host), strlen(host), 0));
        err13 = tls::tls_handshake(c13);
        // Taken before the handover, so it counts only what the TLS 1.3 client sent.
        records13 = c13.records_out;
        // TLS_VERSION is the expected outcome here, not a failure. server12 must be set as well,
        // as the mark that the server's answer can be continued as TLS 1.2; otherwise err stays
        // T12_IO.
        if (err13 != tls::TLS_VERSION || !c13.server12) return;
        EXPECT_TRUE(tls12::tls12_init(c, sock, t.s, bytes(host), strlen(host), 0));
        // Goes on from the state in c13, so c13 has to stay alive until this returns. c was set up
        // with the same socket, trust store and host.
        err = tls12::tls12_continue(c, c13);
    }
    std::string fetch(const std::string& req) {
        if (tls12::tls12_write(c, bytes(req.c_str()), req.size()) != 0) return "write failed";
        std::string got;
        uint8_t buf[16384];
        for (int i = 0; i < 10000; i++) {
            Tls12Result r;
            tls12::tls12_read(r, c, buf, sizeof buf);
            if (r.count == 0) break;
            got.append(reinterpret_cast<char*>(buf), r.count);
        }
        return got;
    }
    ~Both() {
        tls12::tls12_close(c);
        tls12::tls12_free(c);
        // Both TLS objects share the one socket, which is closed once, after they are freed.
        tls::tls_free(c13);
        if (sock.fd >= 0) net::close(sock);
    }
};

TEST(Tls12, FirstHelloReachesTls12OnlyServers) {
    Trust t({"root", "rootec"});
    struct G {
        const char* name;
        bool gnu;
        const char* leaf;
        const char* extra;
        // The named group the handshake must end on: 23 is P-256, 24 is P-384 and 29 is x25519. 0
        // leaves it unchecked.
        uint32_t group;
    };
    const G cases[] = {
        {"gnutls rsa", true, "leaf_rsa", "", 0},
        {"gnutls p256", true, "leaf_p256", "", 0},
        {"gnutls on P-256", true, "leaf_rsa", "--priority NORMAL:-VERS-ALL:+VERS-TLS1.2:-GROUP-ALL:+GROUP-SECP256R1", 23},
        {"gnutls on P-384", true, "leaf_p384", "--priority NORMAL:-VERS-ALL:+VERS-TLS1.2:-GROUP-ALL:+GROUP-SECP384R1", 24},
        {"openssl x25519", false, "leaf_rsa", "", 29},
        {"openssl on P-256", false, "leaf_rsa", "-groups P-256", 23},
        {"openssl on P-384", false, "leaf_p256", "-groups P-384", 24},
        {"openssl on P-384, P-384 certificate", false, "leaf_p384", "-groups P-384", 24},
    };
    for (const G& k : cases) {
        Peer p;
        ASSERT_TRUE(p.start(k.gnu ? gnutls(k.leaf, nullptr, k.extra) : openssl(k.leaf, nullptr, k.extra))) << k.name;
        Both cl(t, p.port, "localhost");
        // A fatal check, because without this answer the 1.2 handshake never started and the
        // checks below would say nothing.
        ASSERT_EQ(cl.err13, tls::TLS_VERSION) << k.name << " alert " << cl.c13.alert_desc;
        ASSERT_EQ(cl.err, 0u) << k.name << " verify " << cl.c.verify_reason << " alert " << cl.c.alert_desc;
        if (k.group) {
            EXPECT_EQ(cl.c.group, k.group) << k.name;
        }
        EXPECT_EQ(cl.records13, 1u) << k.name << ": the hello alone, no compatibility ChangeCipherSpec";
        std::string page = cl.fetch("GET / HTTP/1.0\r\n\r\n");
        EXPECT_TRUE(page.find("200") != std::string::npos && page.size() > 100) << k.name << ": " << page.substr(0, 200);
    }
}

// A scripted TLS 1.2 ServerHello on a socket pair: what tls12_continue makes of it.
TEST(Tls12, ContinueChecksTheServerHello) {
    struct S {
        const char* name;
        bool sentinel;
        bool echo;
        Tls12Err err;
    };
    const S cases[] = {
        {"downgrade sentinel while TLS 1.3 was offered", true, false, tls12::T12_VERSION},
        {"our session id echoed", false, true, tls12::T12_PROTOCOL},
        {"plain, then the stream ends", false, false, tls12::T12_CLOSED},
    };
    for (const S& k : cases) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        TcpConn sock = net::conn_from_fd(sv[0]);
        TrustStore st;
        // The store stays empty, as none of these cases gets as far as a certificate.
        x509::store_new(st);
        TlsConn c13;
        tls::tls_new(c13);
        ASSERT_TRUE(tls::tls_init(c13, sock, st, bytes("h"), 1, 1));
        // The ServerHello is sent once the client's hello is there, to echo its session id.
        int fired = 0;
        // The lambda captures nothing and gets only an integer, so the case, the descriptor and
        // the counter reach it through statics, set anew for each case.
        static int s_fd;
        static const S* s_case;
        static int* s_fired;
        s_fd = sv[1];
        s_case = &k;
        s_fired = &fired;
        c13.wait_readable = [](int32_t) {
            // Only the first wait gets an answer. Later ones return at once, and the client then
            // reads what is left or the end of the stream.
            if ((*s_fired)++) return;
            uint8_t in[2048];
            ssize_t n = read(s_fd, in, sizeof in);
            // 5 bytes of record header, then 39 up to the session id: 4 of handshake header, 2 of
            // version, 32 of random and 1 of id length. The 32 bytes after that are the id to
            // echo, so a shorter read can't be used.
            if (n < 5 + 39 + 32) return;
            std::vector<uint8_t> body = server_hello(0x0303, 0xC02F, {0, 23, 0, 0}, s_case->sentinel);
            if (s_case->echo) {
                // Index 34 is the session id length, after 2 bytes of version and 32 of random.
                // server_hello leaves it 0, so the length is set and the id goes in right behind
                // it.
                body[34] = 32;
                body.insert(body.begin() + 35, in + 5 + 39, in + 5 + 39 + 32);
            }
            // One handshake record holding one ServerHello. The upper two bytes of the message
            // length are fixed at 0, so the body must stay under 256 bytes. The record length adds
            // the 4-byte message header: a plain body of 44 gives 48.
            std::vector<uint8_t> rec = {22, 3, 3, 0, 0, 2, 0, 0, uint8_t(body.size())};
            rec[3] = uint8_t((body.size() + 4) >> 8);
            rec[4] = uint8_t(body.size() + 4);
            rec.insert(rec.end(), body.begin(), body.end());
            (void)!write(s_fd, rec.data(), rec.size());
            // Ends the stream after the hello, which is what makes the accepted case finish with
            // T12_CLOSED instead of waiting for a certificate.
            shutdown(s_fd, SHUT_WR);
        };
        EXPECT_EQ(tls::tls_handshake(c13), tls::TLS_VERSION) << k.name;
        ASSERT_EQ(c13.server12, 1) << k.name;
        Tls12Conn c;
        tls12::tls12_new(c);
        ASSERT_TRUE(tls12::tls12_init(c, sock, st, bytes("h"), 1, 1));
        EXPECT_EQ(tls12::tls12_continue(c, c13), k.err) << k.name;
        // The hello was sent through c13 but counts here too, so the number of records carries
        // over to c.
        EXPECT_EQ(c.records_out, k.err == tls12::T12_CLOSED ? 1u : 2u) << k.name << ": the hello, and an alert when refused";
        // The 1.2 key derivation uses the client random, so it has to be the one the server saw in
        // the first hello.
        EXPECT_EQ(memcmp(c.client_random, c13.client_random, 32), 0);
        tls12::tls12_free(c);
        tls::tls_free(c13);
        x509::store_free(st);
        net::close(sock);
        close(sv[1]);
    }
}

// A scripted server on a socket pair whose ServerKeyExchange, signed by the P-256 leaf, carries a
// P-256 point: the client refuses a point off the curve with illegal_parameter before it sends
// anything more, and goes on to its key exchange and Finished with a good one.
namespace {
// ske_server has the signature of the wait callback and no room for other arguments, so the test
// passes the point and the descriptor in these globals and resets the flag before each handshake.
std::vector<uint8_t> g_ske_point;
int g_ske_fd = -1;
bool g_ske_sent = false;

// Appends a 24-bit big-endian length, as handshake messages and certificate lists use: 300 becomes
// 0, 1, 44.
void put24(std::vector<uint8_t>& v, size_t n) {
    v.push_back(uint8_t(n >> 16));
    v.push_back(uint8_t(n >> 8));
    v.push_back(uint8_t(n));
}

// Answers the client's hello with the server's whole first flight, from ServerHello to
// ServerHelloDone. It must wait for that hello, because the signature covers the client's random.
// The flag is set before any work, so after an early return it isn't tried again.
void ske_server(int32_t) {
    if (g_ske_sent) return;
    g_ske_sent = true;
    uint8_t in[2048];
    ssize_t n = read(g_ske_fd, in, sizeof in);
    // The client random starts after 5 bytes of record header, 4 of handshake header and 2 of
    // version.
    if (n < 5 + 6 + 32) return;
    std::vector<uint8_t> sh = server_hello(0x0303, 0xC02B, {0, 23, 0, 0}, false);
    // Curve type 3 means a named curve, 0 and 23 select P-256, and 65 is the length of an
    // uncompressed point: one format byte and two coordinates of 32.
    std::vector<uint8_t> params = {3, 0, 23, 65};
    params.insert(params.end(), g_ske_point.begin(), g_ske_point.end());
    // The signature over both randoms and the parameters, made by openssl with the leaf's key.
    std::string base = "/tmp/tamrel_ske_" + std::to_string(getpid());
    // The order is fixed by the protocol: client random, server random, parameters. The server
    // random is bytes 2 to 33 of the ServerHello body, behind the version.
    std::vector<uint8_t> signed_bytes(in + 5 + 6, in + 5 + 6 + 32);
    signed_bytes.insert(signed_bytes.end(), sh.begin() + 2, sh.begin() + 34);
    signed_bytes.insert(signed_bytes.end(), params.begin(), params.end());
    {
        // The inner block closes the file, and so flushes it, before openssl reads it.
        std::ofstream f(base + ".in", std::ios::binary);
        f.write(reinterpret_cast<const char*>(signed_bytes.data()), std::streamsize(signed_bytes.size()));
    }
    std::string cmd = "openssl dgst -sha256 -sign " + dir() + "leaf_p256.key -out " + base + ".sig " + base + ".in";
    if (std::system(cmd.c_str()) != 0) return;
    std::vector<uint8_t> sig = read_bytes(base + ".sig");
    std::remove((base + ".in").c_str());
    std::remove((base + ".sig").c_str());
    std::vector<uint8_t> cert = test_cert("leaf_p256.der");
    std::vector<uint8_t> flight;
    auto msg = [&](uint8_t type, const std::vector<uint8_t>& body) {
        flight.push_back(type);
        put24(flight, body.size());
        flight.insert(flight.end(), body.begin(), body.end());
    };
    msg(2, sh);
    std::vector<uint8_t> cm;
    // Two nested lengths: the whole list, then the one certificate in it. A certificate of 500
    // bytes gives 503 and 500, the 3 being the inner length field.
    put24(cm, cert.size() + 3);
    put24(cm, cert.size());
    cm.insert(cm.end(), cert.begin(), cert.end());
    msg(11, cm);
    std::vector<uint8_t> ske = params;
    // 4, 3 is the signature scheme, ECDSA on P-256 with SHA-256, and must match the key and digest
    // given to openssl above. A two-byte signature length follows.
    ske.insert(ske.end(), {4, 3, uint8_t(sig.size() >> 8), uint8_t(sig.size())});
    ske.insert(ske.end(), sig.begin(), sig.end());
    msg(12, ske);
    msg(14, {});
    // The four messages share one record, so its 16-bit length covers them all.
    std::vector<uint8_t> rec = {22, 3, 3, uint8_t(flight.size() >> 8), uint8_t(flight.size())};
    rec.insert(rec.end(), flight.begin(), flight.end());
    (void)!write(g_ske_fd, rec.data(), rec.size());
    // With nothing after this flight, a client that accepts it sends its own and then meets the
    // end of the stream, hence T12_CLOSED.
    shutdown(g_ske_fd, SHUT_WR);
}
}  // namespace

TEST(Tls12, ServerKeyExchangePointIsChecked) {
    const std::string good = "04D12DFB5289C8D4F81208B70270398C342296970A0BCCB74C736FC7554494BF63"
                             "56FBF3CA366CC23E8157854C13C58D6AAC23F046ADA30F8353E74F33039872AB";
    std::vector<uint8_t> point;
    for (size_t i = 0; i + 1 < good.size(); i += 2) point.push_back(uint8_t(std::stoi(good.substr(i, 2), nullptr, 16)));
    std::vector<uint8_t> off_curve = point;
    // Changes the last bit of y and leaves x alone. For a given x only y and its negative lie on
    // the curve, so the point keeps its form and length but is no longer valid.
    off_curve[64] ^= 1;
    struct S {
        const char* name;
        std::vector<uint8_t> point;
        Tls12Err err;
        uint64_t records_out;
    };
    const S cases[] = {
        {"off the curve", off_curve, tls12::T12_GROUP, 2},  // hello, alert
        {"on the curve", point, tls12::T12_CLOSED, 4},      // hello, key exchange, CCS, Finished
    };
    Trust t({"root", "rootec"});
    for (const S& k : cases) {
        // A packet socket keeps the client's writes apart: the last flight must be one of them.
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
        TcpConn sock = net::conn_from_fd(sv[0]);
        g_ske_point = k.point;
        g_ske_fd = sv[1];
        g_ske_sent = false;
        Tls12Conn c;
        tls12::tls12_new(c);
        ASSERT_TRUE(tls12::tls12_init(c, sock, t.s, bytes("localhost"), 9, 0));
        c.wait_readable = ske_server;
        EXPECT_EQ(tls12::tls12_handshake(c), k.err) << k.name << " verify " << c.verify_reason;
        EXPECT_EQ(c.group, 23u) << k.name;
        EXPECT_EQ(c.records_out, k.records_out) << k.name;
        uint8_t buf[4096];
        int writes = 0;
        ssize_t last = 0;
        // The callback has already read the hello, so only later writes are counted. Each recv
        // returns one whole write on this socket type, and MSG_DONTWAIT ends the loop when none is
        // left.
        for (ssize_t n; (n = recv(sv[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) writes++, last = n;
        EXPECT_EQ(writes, 1) << k.name << ": after the hello, one write";
        // Three records, each with a 5-byte header. The key exchange is 4 bytes of message header,
        // 1 of point length and 65 of point, so 70. Finished is 4 + 12 = 16, plus 8 of explicit
        // nonce and 16 of tag. In all 75 + 6 + 45 = 126 bytes.
        if (k.err == tls12::T12_CLOSED) { EXPECT_EQ(last, (5 + 70) + (5 + 1) + (5 + 16 + 24)) << "key exchange, CCS, Finished"; }
        tls12::tls12_free(c);
        net::close(sock);
        close(sv[1]);
    }
}

TEST(Tls12, RefusesBadCertificatesWithReason) {
    struct R {
        const char* leaf;
        const char* host;
        // Seconds added to the present time for the client's clock: 900 days puts it past the
        // leaf's validity.
        int64_t shift;
        uint32_t reason;
    };
    // Each case spoils one thing only, the host name, the issuer or the time, so the reason
    // reported can't come from another check.
    const R cases[] = {{"leaf_rsa", "wrong.example", 0, x509::V_HOST},
                       {"leaf_other", "localhost", 0, x509::V_NO_ISSUER},
                       {"leaf_rsa", "localhost", 900LL * 86400, x509::V_EXPIRED}};
    Trust t({"root"});
    for (const R& k : cases) {
        Peer p;
        ASSERT_TRUE(p.start(openssl(k.leaf, nullptr, "")));
        Client cl(t, p.port, k.host, uint64_t(int64_t(std::time(nullptr)) + k.shift));
        EXPECT_EQ(cl.err, tls12::T12_CERTIFICATE) << k.leaf;
        EXPECT_EQ(cl.c.verify_reason, k.reason) << k.leaf;
    }
}

// Builds the ServerHello body without its 4-byte message header: version, random, empty session
// id, suite, null compression, extensions. The random is the fixed run 0 to 31, so callers know
// where each byte lies.
std::vector<uint8_t> server_hello(uint16_t version, uint16_t suite, const std::vector<uint8_t>& ext, bool sentinel) {
    std::vector<uint8_t> b = {uint8_t(version >> 8), uint8_t(version)};
    for (int i = 0; i < 32; i++) b.push_back(uint8_t(i));
    if (sentinel) {
        const uint8_t s[8] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44, 0x01};
        // TLS 1.3 places the sentinel in the last 8 of the 32 random bytes, which are indexes 26
        // to 33 of the body.
        for (int i = 0; i < 8; i++) b[2 + 24 + i] = s[i];
    }
    b.push_back(0);
    b.push_back(uint8_t(suite >> 8));
    b.push_back(uint8_t(suite));
    b.push_back(0);
    // Without extensions the length field is left out too, as TLS 1.2 allows, which gives the
    // shortest body of 38 bytes.
    if (!ext.empty()) {
        b.push_back(uint8_t(ext.size() >> 8));
        b.push_back(uint8_t(ext.size()));
        b.insert(b.end(), ext.begin(), ext.end());
    }
    return b;
}

TEST(Tls12, ServerHelloChecks) {
    struct S {
        const char* name;
        std::vector<uint8_t> body;
        Tls12Err err;
    };
    // The lengths nest: the name is 8 bytes, the list 9 with the name's length byte, the extension
    // 11 with the list's two-byte length. For "h2" they are 2, 3 and 5.
    const std::vector<uint8_t> alpn_ok = {0, 16, 0, 11, 0, 9, 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    const std::vector<uint8_t> alpn_other = {0, 16, 0, 5, 0, 3, 2, 'h', '2'};
    // The short body is 37 bytes, one under the minimum. Filled with 3 it still reads as version
    // 03 03, so it is refused as malformed and not for its version.
    const S cases[] = {
        {"plain", server_hello(0x0303, 0xC02F, {}, false), 0},
        {"downgrade sentinel", server_hello(0x0303, 0xC02F, {}, true), tls12::T12_VERSION},
        {"version 03 01", server_hello(0x0301, 0xC02F, {}, false), tls12::T12_VERSION},
        {"supported_versions 03 04", server_hello(0x0303, 0xC02F, {0, 43, 0, 2, 3, 4}, false), tls12::T12_VERSION},
        {"AES-256 suite", server_hello(0x0303, 0xC030, {}, false), tls12::T12_SUITE},
        {"TLS 1.3 suite", server_hello(0x0303, 0x1301, {}, false), tls12::T12_SUITE},
        {"alpn http/1.1", server_hello(0x0303, 0xCCA8, alpn_ok, false), 0},
        {"alpn not offered", server_hello(0x0303, 0xCCA8, alpn_other, false), tls12::T12_PROTOCOL},
        {"too short", std::vector<uint8_t>(37, 3), tls12::T12_PROTOCOL},
    };
    for (const S& k : cases) {
        Tls12Conn c;
        tls12::tls12_new(c);
        EXPECT_EQ(tls12::parse_server_hello(c, k.body.data(), 0, k.body.size()), k.err) << k.name;
        tls12::tls12_free(c);
    }
}

TEST(Tls12, ChangeCipherSpecOnlyAfterOurFinished) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    TcpConn sock = net::conn_from_fd(sv[0]);
    Tls12Conn c;
    tls12::tls12_new(c);
    TrustStore st;
    x509::store_new(st);
    ASSERT_TRUE(tls12::tls12_init(c, sock, st, bytes("h"), 1, 1));
    // A well-formed ChangeCipherSpec record: type 20, version 3 3, length 1 and the single byte 1.
    // Only its timing is wrong, as no handshake has taken place.
    const uint8_t ccs[] = {20, 3, 3, 0, 1, 1};
    ASSERT_EQ(write(sv[1], ccs, 6), 6);
    uint8_t type;
    uint64_t off, len;
    EXPECT_EQ(tls12::next_handshake(c, type, off, len), tls12::T12_PROTOCOL) << "before the client's Finished";
    // The refused message must not switch the reading side to protected records, for which no keys
    // have been agreed yet.
    EXPECT_EQ(c.s_protected, 0);
    tls12::tls12_free(c);
    x509::store_free(st);
    net::close(sock);
    close(sv[1]);
}

TEST(Tls12, Prf) {
    // The Finished-length output is the prefix of a longer one, and 2,049 bytes are refused.
    uint8_t a[2049], b[12];
    const uint8_t secret[3] = {1, 2, 3}, seed[2] = {4, 5};
    ASSERT_TRUE(prf12::prf(0, secret, 3, "lbl", 3, seed, 2, a, 2048));
    ASSERT_TRUE(prf12::prf(0, secret, 3, "lbl", 3, seed, 2, b, 12));
    EXPECT_EQ(memcmp(a, b, 12), 0);
    EXPECT_FALSE(prf12::prf(0, secret, 3, "lbl", 3, seed, 2, a, 2049));
    // A length of zero is accepted and needs no special case in a caller.
    EXPECT_TRUE(prf12::prf(0, secret, 3, "lbl", 3, seed, 2, a, 0));
    // RFC 4231 test case 2 for HMAC-SHA-384.
    uint8_t mac[48];
    const char* msg = "what do ya want for nothing?";
    prf12::hmac_sha384(bytes("Jefe"), 4, bytes(msg), strlen(msg), mac);
    // Compares the first two bytes and the last of the 48, which covers both ends of the output.
    EXPECT_EQ(mac[0], 0xaf);
    EXPECT_EQ(mac[1], 0x45);
    EXPECT_EQ(mac[47], 0x49);
}
}  // namespace
