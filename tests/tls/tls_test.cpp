/*
 * Tests a TLS client at three depths: whole handshakes, single records and single messages. For
 * the first, a server process is started through Peer and Client connects, handshakes and fetches
 * within its constructor and fetch, with Trust supplying the roots. For the second, Pair joins a
 * connection to a local socket pair and installs keys by hand, so a test can write exact bytes as
 * the server and see how the record code answers. For the third, message bodies are built in
 * memory and passed straight to the hello, retry and extension parsers. The certificate tests
 * expect the named PEM and key files in test_cert_dir().
 */
#include "tls/tls.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "crypto/accel.h"
#include "tls/certs.h"
#include "image/low_memory.h"
#include "tls/peer.h"

namespace {
const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Owns a store filled from the named test roots. The load result is discarded, so a root that
// fails to load shows up only later, as a chain that does not verify.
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

// Connects and handshakes while being constructed. A constructor cannot return a result, so the
// outcome is left in err, which a test has to check before it uses the other members.
struct Client {
    TcpConn sock{-1, 0, 0, 0};
    TlsConn c;
    TlsErr err = 0;
    Client(const Trust& t, uint16_t port, const char* host, uint64_t now = 0) {
        // This has to come before the connect: the early return below still leads to the
        // destructor, which calls tls_close and tls_free on c.
        tls::tls_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), port, 10000, nullptr);
        if (!s.ok()) {
            err = tls::TLS_IO;
            return;
        }
        sock = s.value;
        // TlsConn refers to its socket through a pointer, so the sock member is passed and not the
        // local s.value, which is gone when the constructor returns.
        EXPECT_TRUE(tls::tls_init(c, sock, t.s, bytes(host), strlen(host), now));
        err = tls::tls_handshake(c);
    }
    // Sends one request and collects the reply until a read gives no bytes. Failures are returned
    // as text inside the result, so a caller detects them by looking at the content.
    std::string fetch(const std::string& req) {
        if (tls::tls_write(c, bytes(req.c_str()), req.size()) != 0) return "write failed";
        std::string got;
        uint8_t buf[16384];
        // The bound stops a server that never ends its reply: at most 10000 reads of 16384 bytes
        // each.
        for (int i = 0; i < 10000; i++) {
            TlsReadResult r;
            tls::tls_read(r, c, buf, sizeof buf);
            if (r.err) return got + "<error " + std::to_string(r.err) + ">";
            if (r.count == 0) break;
            got.append(reinterpret_cast<char*>(buf), r.count);
        }
        return got;
    }
    // The socket is closed last, since c points at it until it is freed. After a failed connect fd
    // is still -1 and there is nothing to close.
    ~Client() {
        tls::tls_close(c);
        tls::tls_free(c);
        if (sock.fd >= 0) net::close(sock);
    }
};

std::string dir() { return test_cert_dir() + "/"; }

// Writes the leaf followed by the intermediate into one PEM and returns its path, for example
// leaf_inter_inter_full.pem. The leaf has to come first, as a server takes the first certificate
// as its own. The stream closes on return, so the file is complete before a server opens it.
std::string chain_file(const char* leaf, const char* inter) {
    std::string out = dir() + leaf + "_" + inter + "_full.pem";
    std::ofstream f(out);
    f << std::ifstream(dir() + leaf + ".pem").rdbuf() << std::ifstream(dir() + inter + ".pem").rdbuf();
    return out;
}

// Builds the server command with the intermediate, if there is one, as a separate -cert_chain. The
// -www option makes the server answer a GET with a status page, which is what fetch reads back.
std::string openssl(const char* leaf, const char* inter, const char* extra) {
    std::string chain = inter ? " -cert_chain " + dir() + inter + ".pem" : "";
    return "openssl s_server -accept 127.0.0.1:{port} -tls1_3 -www -cert " + dir() + leaf + ".pem" + chain + " -key " +
           dir() + leaf + ".key " + extra;
}

// Here the whole chain travels in certfile, so a leaf with an intermediate needs the output of
// chain_file. The extra text comes last, and the P-256 cases count on a second --priority there
// replacing the default one.
std::string gnutls(const char* leaf, const std::string& certfile, const char* extra) {
    return "gnutls-serv --port {port} --http --priority NORMAL:-VERS-ALL:+VERS-TLS1.3 --x509certfile " + certfile +
           " --x509keyfile " + dir() + leaf + ".key " + extra;
}

struct Interop {
    const char* name;
    bool gnu;
    const char* leaf;
    const char* inter;  // null when the leaf is signed by the root
    const char* extra;
    uint32_t suite;  // 0: any
    // Cases that leave this at 0 also assert something: that the handshake finished without a
    // retry.
    uint32_t hrr_group = 0;  // the group a HelloRetryRequest asks for
};

TEST(Tls13, HandshakeAndFetchAgainstPeers) {
    Trust t({"root", "rootec"});
    // openssl takes the client's first suite it knows.
    const uint32_t ours_first = accel::accel_clmul() ? 0x1301 : 0x1303;
    // Suite 0x1301 is AES-128-GCM and 0x1303 is ChaCha20-Poly1305. The first row expects whichever
    // the client lists first, which depends on whether the machine has carry-less multiplication.
    const Interop cases[] = {
        {"openssl rsa", false, "leaf_rsa", nullptr, "", ours_first},
        {"openssl p256", false, "leaf_p256", nullptr, "", 0},
        {"openssl p384", false, "leaf_p384", nullptr, "", 0},
        {"openssl chacha", false, "leaf_p256", nullptr, "-ciphersuites TLS_CHACHA20_POLY1305_SHA256", 0x1303},
        {"openssl aes", false, "leaf_rsa", nullptr, "-ciphersuites TLS_AES_128_GCM_SHA256", 0x1301},
        {"openssl intermediate", false, "leaf_inter", "inter", "", 0},
        {"openssl optional client certificate", false, "leaf_p256", nullptr, "-verify 1", 0},
        {"gnutls rsa", true, "leaf_rsa", nullptr, "", 0},
        {"gnutls p256", true, "leaf_p256", nullptr, "", 0},
        {"gnutls p384", true, "leaf_p384", nullptr, "", 0},
        {"gnutls intermediate", true, "leaf_inter", "inter", "", 0},
        // P-256 now listed among the groups: a server preferring it still takes the x25519 share.
        {"openssl preferring P-256", false, "leaf_rsa", nullptr, "-groups P-256:X25519 -serverpref", 0},
        {"gnutls preferring P-256", true, "leaf_rsa", nullptr, "--priority NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP256R1:+GROUP-X25519", 0},
        // Without x25519 the server asks again for a share on its group.
        {"openssl P-256 only", false, "leaf_rsa", nullptr, "-groups P-256", 0, 23},
        {"openssl P-384 only", false, "leaf_p256", nullptr, "-groups P-384", 0, 24},
        {"gnutls P-256 only", true, "leaf_p256", nullptr, "--priority NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP256R1", 0, 23},
    };
    int passed = 0, total = 0;
    for (const Interop& k : cases) {
        std::string certfile = k.inter ? chain_file(k.leaf, k.inter) : dir() + k.leaf + ".pem";
        Peer p;
        ASSERT_TRUE(p.start(k.gnu ? gnutls(k.leaf, certfile, k.extra) : openssl(k.leaf, k.inter, k.extra))) << k.name;
        // Declared after the Peer, so it is destroyed first and the connection closes while the
        // server object still exists.
        Client cl(t, p.port, "localhost");
        total++;
        EXPECT_EQ(cl.err, 0u) << k.name << " verify " << cl.c.verify_reason;
        // The negotiated fields say nothing useful after a failed handshake. The case is already
        // in total, so it is reported as failed.
        if (cl.err) continue;
        EXPECT_EQ(cl.c.verify_reason, 0u);
        if (k.suite) {
            EXPECT_EQ(cl.c.suite, k.suite) << k.name;
        }
        // The depth counts certificates below the trusted root: 1 for a leaf signed by the root, 2
        // with an intermediate between them.
        EXPECT_EQ(cl.c.chain_depth, k.inter ? 2u : 1u) << k.name;
        EXPECT_EQ(cl.c.hrr_group, k.hrr_group) << k.name;
        std::string page = cl.fetch("GET / HTTP/1.0\r\n\r\n");
        // The length test keeps out the short texts fetch returns on failure, such as "write
        // failed" at 12 characters, even if one held the digits 200.
        bool ok = page.find("200") != std::string::npos && page.size() > 100;
        EXPECT_TRUE(ok) << k.name << ": " << page.substr(0, 200);
        passed += ok;
    }
    std::printf("%d passed, %d failed (TLS 1.3 handshakes and fetches against openssl and gnutls)\n", passed, total - passed);
}

TEST(Tls13, AddressHostSendsNoServerNameAndMatchesIpSan) {
    Trust t({"root"});
    Peer p;
    ASSERT_TRUE(p.start(openssl("leaf_rsa", nullptr, "")));
    Client cl(t, p.port, "127.0.0.1");
    EXPECT_EQ(cl.err, 0u);
    // The ClientHello in the transcript carries no server_name extension (type 00 00 after the
    // extensions length), and a name would have been the host text.
    const std::string hello(reinterpret_cast<char*>(cl.c.transcript.ptr), 200);
    // The 200 bytes copied lie within the hello. A hello for example.com is 226 bytes, and without
    // its 20-byte server_name extension 206 remain.
    EXPECT_EQ(hello.find("127.0.0.1"), std::string::npos);
}

// The server is driven by commands on its input and sends the other lines as data. Text sent after
// each KeyUpdate is sealed under the server's new key, so it can be read only if the client moved
// its receiving key as well.
TEST(Tls13, ServerKeyUpdate) {
    Trust t({"root"});
    Peer p;
    std::string log = dir() + "keyupdate_server.txt";
    // A log left by an earlier run could already hold "CIPHER is" and end the polling below before
    // this server is ready.
    std::remove(log.c_str());
    // With no session tickets, nothing but the KeyUpdate can make the socket readable when
    // readable() waits for it. Leaving out -www lets the server take its input as commands and
    // data.
    ASSERT_TRUE(p.start("openssl s_server -accept 127.0.0.1:{port} -tls1_3 -num_tickets 0 -cert " + dir() +
                        "leaf_p256.pem -key " + dir() + "leaf_p256.key > " + log));
    Client cl(t, p.port, "localhost");
    ASSERT_EQ(cl.err, 0u);
    // The server reports the finished handshake before it takes commands; bounded polling of its log.
    bool ready = false;
    // 400 rounds of 25 ms give the server about ten seconds to report the handshake.
    for (int i = 0; i < 400 && !ready; i++) {
        std::ifstream f(log);
        std::string text((std::istreambuf_iterator<char>(f)), {});
        ready = text.find("CIPHER is") != std::string::npos;
        if (!ready) {
            struct timespec ts = {0, 25 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    ASSERT_TRUE(ready);
    // s_server takes a command only at the start of a read, so each waits for the previous one's
    // record to arrive.
    auto readable = [&] {
        // Polls the raw socket without consuming anything, so the KeyUpdate record stays queued
        // for the tls_read that follows.
        struct pollfd pf = {cl.sock.fd, POLLIN, 0};
        return poll(&pf, 1, 10000) == 1;
    };
    std::string got;
    uint8_t buf[256];
    // Keeps reading into got until the word appears, since one read may return only part of a
    // line. An error or the end of the stream gives false. KeyUpdate records are dealt with inside
    // tls_read on the way.
    auto read_until = [&](const char* word) {
        while (got.find(word) == std::string::npos) {
            TlsReadResult r;
            tls::tls_read(r, cl.c, buf, sizeof buf);
            if (r.err || r.count == 0) return false;
            got.append(reinterpret_cast<char*>(buf), r.count);
        }
        return true;
    };
    p.say("K\n");  // KeyUpdate asking for ours in return
    ASSERT_TRUE(readable());
    p.say("first\n");
    ASSERT_TRUE(read_until("first")) << got;
    p.say("k\n");  // KeyUpdate without a request
    ASSERT_TRUE(readable());
    p.say("second\n");
    ASSERT_TRUE(read_until("second")) << got;
    EXPECT_NE(got.find("first"), std::string::npos);
    // Our records still reach the server under the updated key.
    EXPECT_EQ(tls::tls_write(cl.c, bytes("after\n"), 6), 0u);
}

// One refused handshake: the server's files, the host name and clock the client uses, the roots it
// trusts, and the verify_reason it must end with.
struct Refusal {
    const char* name;
    const char* leaf;
    const char* inter;
    const char* host;
    int64_t shift;  // seconds added to the real time, for the validity cases
    // The list refers to an array it does not own. That array lasts as long as cases because the
    // rows are brace-initialised in place.
    std::initializer_list<const char*> roots;
    uint32_t reason;
};

TEST(Tls13, RefusesBadCertificatesWithReason) {
    const Refusal cases[] = {
        {"wrong host", "leaf_rsa", nullptr, "wrong.example", 0, {"root"}, x509::V_HOST},
        {"expired", "leaf_rsa", nullptr, "localhost", 900LL * 86400, {"root"}, x509::V_EXPIRED},
        {"not yet valid", "leaf_rsa", nullptr, "localhost", -2 * 86400, {"root"}, x509::V_NOT_YET_VALID},
        {"untrusted root", "leaf_other", nullptr, "localhost", 0, {"root"}, x509::V_NO_ISSUER},
        {"intermediate without CA rights", "leaf_noca", "inter_noca", "localhost", 0, {"root"}, x509::V_NOT_CA},
        {"sha-1 signed", "leaf_sha1", nullptr, "localhost", 0, {"root"}, x509::V_WEAK},
        {"client-only certificate", "leaf_eku", nullptr, "localhost", 0, {"root"}, x509::V_EKU},
    };
    for (const Refusal& k : cases) {
        Trust t(k.roots);
        Peer p;
        // Security level 0 lets the server present the SHA-1 certificate at all.
        ASSERT_TRUE(p.start(openssl(k.leaf, k.inter, "-cipher DEFAULT@SECLEVEL=0"))) << k.name;
        // The sum is done in signed arithmetic so that a negative shift moves the clock back: -2 *
        // 86400 puts it two days before now, ahead of the start of validity.
        Client cl(t, p.port, k.host, uint64_t(int64_t(std::time(nullptr)) + k.shift));
        // The error says only that the certificate was refused. The reason checked next shows that
        // the intended rule refused it and not some other one.
        EXPECT_EQ(cl.err, tls::TLS_CERTIFICATE) << k.name;
        EXPECT_EQ(cl.c.verify_reason, k.reason) << k.name << ": " << x509::verify_code_name(cl.c.verify_reason);
        EXPECT_FALSE(cl.c.established);
    }
}
}  // namespace

// The record layer over a socket pair, with the test playing the server's side.
namespace {

// A client connection in the state a finished key exchange would leave, with peer as the server's
// end of the socket. The established flag is not set, so a test that reads or writes application
// data sets it first.
struct Pair {
    int peer = -1;
    TcpConn sock{-1, 0, 0, 0};
    TlsConn c;
    TrustStore st;
    // Number of the next sealed record. It must keep step with the client's own count of protected
    // records, because it goes into the nonce. Bytes sent with raw do not advance it.
    uint64_t seq = 0;
    Pair() {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        sock = net::conn_from_fd(sv[0]);
        peer = sv[1];
        x509::store_new(st);
        tls::tls_new(c);
        EXPECT_TRUE(tls::tls_init(c, sock, st, bytes("h"), 1, 1));
        c.suite = 0x1301;
        c.key_len = 16;
        // Both directions get the same key, bytes 0 to 15, and each direction then has its own GCM
        // context made from it.
        for (int i = 0; i < 16; i++) c.s_key[i] = c.c_key[i] = uint8_t(i);
        gcm::gcm_new(c.s_gcm, c.s_key, 16);
        gcm::gcm_new(c.c_gcm, c.c_key, 16);
        c.encrypted = 1;
    }
    ~Pair() {
        tls::tls_free(c);
        x509::store_free(st);
        net::close(sock);
        if (peer >= 0) close(peer);
    }
    // The test thread is both writer and reader, so whatever is written before the client reads
    // has to fit in the socket buffer, or the write blocks for good. A failed ASSERT here leaves
    // only this helper, not the test.
    void raw(const std::vector<uint8_t>& v) { ASSERT_EQ(write(peer, v.data(), v.size()), ssize_t(v.size())); }
    // A protected record holding inner bytes (content, type, padding).
    void sealed(const std::vector<uint8_t>& inner) {
        // The five header bytes carry the length of the sealed body, which is the inner bytes plus
        // a 16-byte tag: 9 inner bytes give 0, 25. The same header is authenticated as additional
        // data below, so it must be final before sealing.
        std::vector<uint8_t> rec = {23, 3, 3, uint8_t((inner.size() + 16) >> 8), uint8_t(inner.size() + 16)};
        std::vector<uint8_t> out(inner.size() + 16);
        uint8_t nonce[12];
        tls::make_nonce(c.s_iv, seq++, nonce);
        ASSERT_TRUE(gcm::gcm_seal(c.s_key, 16, nonce, rec.data(), 5, inner.data(), inner.size(), out.data()));
        rec.insert(rec.end(), out.begin(), out.end());
        raw(rec);
    }
    // Closes only the sending half, so the client sees the end of the stream while the descriptor
    // stays valid for the destructor.
    void end() {
        shutdown(peer, SHUT_WR);
    }
    // One tls_read into a 64-byte buffer, so a longer record would need several calls.
    TlsReadResult read(std::string* got = nullptr) {
        uint8_t buf[64];
        TlsReadResult r;
        tls::tls_read(r, c, buf, sizeof buf);
        if (got) got->assign(reinterpret_cast<char*>(buf), r.count);
        return r;
    }
};

TEST(TlsRecords, PaddingIsRemoved) {
    Pair p;
    p.c.established = 1;
    // The real content type is the last nonzero byte. Stepping back over the five zeros finds 23,
    // and the three bytes before it are the content.
    p.sealed({'a', 'b', 'c', 23, 0, 0, 0, 0, 0});
    std::string got;
    TlsReadResult r = p.read(&got);
    EXPECT_EQ(r.err, 0u);
    EXPECT_EQ(got, "abc");
}

TEST(TlsRecords, RefusedRecords) {
    struct R {
        const char* name;
        std::vector<uint8_t> raw;      // sent as is when not empty
        std::vector<uint8_t> inner;    // else sealed
        TlsErr err;
    };
    // A body of 16 bytes has room for the tag alone, while the inner text needs at least its type
    // byte.
    std::vector<uint8_t> short_body = {23, 3, 3, 0, 16};
    short_body.resize(5 + 16, 0);
    // Length 0x4101 is 16641, one over the limit. Only the header is sent, so the refusal must
    // come from the length before any body is awaited. A KeyUpdate carries 0 or 1, so 2 is
    // refused. It must also end its record, because what follows it is under a new key, and the
    // case adds another message header behind it.
    const R cases[] = {
        {"plaintext close_notify after keys", {21, 3, 3, 0, 2, 1, 0}, {}, tls::TLS_PROTOCOL},
        {"plaintext fatal alert after keys", {21, 3, 3, 0, 2, 2, 40}, {}, tls::TLS_PROTOCOL},
        {"plaintext handshake after keys", {22, 3, 3, 0, 1, 0}, {}, tls::TLS_PROTOCOL},
        {"change_cipher_spec after the handshake", {20, 3, 3, 0, 1, 1}, {}, tls::TLS_PROTOCOL},
        {"protected record of 16 bytes", short_body, {}, tls::TLS_DECRYPT},
        {"record over 16640 bytes", {23, 3, 3, 0x41, 0x01}, {}, tls::TLS_TOO_LARGE},
        {"only zeros inside", {}, {0, 0, 0}, tls::TLS_PROTOCOL},
        {"bad KeyUpdate value", {}, {24, 0, 0, 1, 2, 22}, tls::TLS_PROTOCOL},
        {"KeyUpdate not ending its record", {}, {24, 0, 0, 1, 0, 4, 0, 0, 0, 22}, tls::TLS_PROTOCOL},
        {"unknown content type", {}, {1, 2, 99}, tls::TLS_PROTOCOL},
    };
    for (const R& k : cases) {
        Pair p;
        // This flag is what turns the change_cipher_spec row into an error: while it is unset, the
        // first such record is accepted.
        p.c.established = 1;
        if (!k.raw.empty())
            p.raw(k.raw);
        else
            p.sealed(k.inner);
        TlsReadResult r = p.read();
        EXPECT_EQ(r.err, k.err) << k.name;
        EXPECT_TRUE(p.c.closed) << k.name;
    }
}

TEST(TlsRecords, OneChangeCipherSpecBeforeFinished) {
    Pair p;
    // Two complete six-byte records in one write. The first read must take just one of them and
    // leave the second to be refused.
    p.raw({20, 3, 3, 0, 1, 1, 20, 3, 3, 0, 1, 1});
    uint8_t type = 0;
    EXPECT_EQ(tls::read_record(p.c, type), 0u);
    EXPECT_EQ(type, 20);
    EXPECT_EQ(tls::read_record(p.c, type), tls::TLS_PROTOCOL);
    // Before the keys are set the same holds: one, of the single byte 1, and no more.
    struct Clear {
        const char* name;
        std::vector<uint8_t> raw;
        TlsErr second;
    } clear[] = {
        {"two in the clear", {20, 3, 3, 0, 1, 1, 20, 3, 3, 0, 1, 1}, tls::TLS_PROTOCOL},
        {"one, then a handshake record", {20, 3, 3, 0, 1, 1, 22, 3, 3, 0, 1, 0}, tls::TLS_OK},
    };
    for (const Clear& k : clear) {
        Pair q;
        // Turns off the protection Pair set up, so the records below are read as a connection
        // without keys would read them.
        q.c.encrypted = 0;
        q.raw(k.raw);
        EXPECT_EQ(tls::read_record(q.c, type), 0u) << k.name;
        EXPECT_EQ(tls::read_record(q.c, type), k.second) << k.name;
    }
    // The first has the wrong value, 2, and the second has the right value but a body of two
    // bytes.
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{20, 3, 3, 0, 1, 2},
                                            std::vector<uint8_t>{20, 3, 3, 0, 2, 1, 1}}) {
        Pair q;
        q.c.encrypted = 0;
        q.raw(bad);
        EXPECT_EQ(tls::read_record(q.c, type), tls::TLS_PROTOCOL);
    }
}

TEST(TlsRecords, EndOfStream) {
    {
        Pair p;
        p.c.established = 1;
        p.sealed({'x', 23});
        p.end();
        std::string got;
        EXPECT_EQ(p.read(&got).count, 1u);
        TlsReadResult r = p.read();
        // An end between records is reported as an ordinary end, count 0 and no error. Only the
        // truncated flag tells it apart from a proper close.
        EXPECT_EQ(r.err, 0u);
        EXPECT_EQ(r.count, 0u);
        EXPECT_TRUE(p.c.truncated) << "no close_notify came";
    }
    {
        Pair p;
        p.c.established = 1;
        // The header announces 40 bytes and two arrive, so the stream ends inside a record and
        // this is an error.
        p.raw({23, 3, 3, 0, 40, 1, 2});
        p.end();
        EXPECT_EQ(p.read().err, tls::TLS_CLOSED) << "the stream ended inside a record";
    }
    {
        Pair p;
        p.c.established = 1;
        p.sealed({0, 21});  // close_notify, protected
        EXPECT_EQ(p.read().count, 0u);
        EXPECT_FALSE(p.c.truncated);
        // The peer's end is still open here, so a second read that went to the socket would wait.
        // It has to answer from the closed state.
        EXPECT_EQ(p.read().count, 0u);
    }
}

TEST(TlsRecords, HandshakeReassembly) {
    Pair p;
    // One message over two records, then two messages in one record.
    p.sealed({8, 0, 0, 4, 1, 2, 22});
    // Completes the first message: its header promised 4 bytes and the previous record held only 1
    // and 2.
    p.sealed({3, 4, 22});
    p.sealed({20, 0, 0, 1, 9, 11, 0, 0, 0, 22});
    uint8_t type;
    uint64_t off, len;
    ASSERT_EQ(tls::next_handshake(p.c, type, off, len), 0u);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(len, 4u);
    // The offset points at the body within hsbuf, past the four-byte header. Index 3 is the last
    // body byte, which came from the second record.
    EXPECT_EQ(p.c.hsbuf.ptr[off + 3], 4);
    ASSERT_EQ(tls::next_handshake(p.c, type, off, len), 0u);
    EXPECT_EQ(type, 20);
    ASSERT_EQ(tls::next_handshake(p.c, type, off, len), 0u);
    EXPECT_EQ(type, 11);
    EXPECT_EQ(len, 0u);
    // The transcript holds each message with its four-byte header: 4 + 4, 4 + 1 and 4 + 0, or 17
    // bytes. Record framing and type bytes are left out.
    EXPECT_EQ(p.c.transcript.len, 8u + 5 + 4);
    p.sealed({1, 1, 0, 1, 22});  // a body of 65,537 bytes
    EXPECT_EQ(tls::next_handshake(p.c, type, off, len), tls::TLS_TOO_LARGE);
}

TEST(TlsRecords, WritesSplitAndNonces) {
    Pair p;
    std::vector<uint8_t> data(40000, 'z');
    EXPECT_EQ(tls::tls_write(p.c, data.data(), data.size()), tls::TLS_PROTOCOL) << "before the handshake";
    p.c.established = 1;
    EXPECT_EQ(tls::tls_write(p.c, data.data(), data.size()), 0u);
    // 40000 bytes split at 16384 give 16384 + 16384 + 7232.
    EXPECT_EQ(p.c.records_out, 3u);
    std::vector<uint8_t> got(70000);
    size_t n = 0;
    // Each record adds 22 bytes: a 5-byte header, the inner type byte and a 16-byte tag. The loop
    // therefore ends at 40066 bytes.
    while (n < 40000 + 3 * 22) {
        ssize_t k = ::read(p.peer, got.data() + n, got.size() - n);
        ASSERT_GT(k, 0);
        n += size_t(k);
    }
    EXPECT_EQ(tls::be16(got.data(), 3), 16384u + 17);
    // The first two records take 5 + 16401 bytes each, so the third header starts at 32812 and its
    // length field three bytes later.
    EXPECT_EQ(tls::be16(got.data(), 5 + 16401 + 5 + 16401 + 3), 7232u + 17);
    uint8_t iv[12] = {}, nonce[12];
    // With a zero IV the nonce is the sequence number itself, as eight big-endian bytes in
    // positions 4 to 11. Number 1 lands in byte 11 and 2^32 in byte 7, which shows that the upper
    // half is used too.
    tls::make_nonce(iv, 1, nonce);
    EXPECT_EQ(nonce[11], 1);
    tls::make_nonce(iv, uint64_t(1) << 32, nonce);
    EXPECT_EQ(nonce[7], 1);
    EXPECT_EQ(tls::tls_err_num(0), 15u);
    EXPECT_EQ(tls::tls_err_num(99), 15u);
}
}  // namespace

namespace {
// With memory running out while a handshake message is reassembled, the answer is the whole
// message or an error: never a message with bytes left out, never a silent wait for more.
TEST(TlsRecords, MemoryRunningOutEndsTheConnection) {
    int failures = 0, successes = 0;
    // Seventeen budgets from 0 to 1 MiB in steps of 64 KiB, meant to cover both sides of the point
    // where memory suffices.
    for (uint64_t budget = 0; budget <= (uint64_t(1) << 20); budget += (uint64_t(1) << 16)) {
        std::fflush(nullptr);
        // Each budget gets its own process, because a lowered hard limit cannot be raised again
        // and would starve the tests that follow.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Pair p;
            p.c.inbuf.len = 0;
            // A 60,000-byte message over four records: hsbuf and the transcript must grow.
            std::vector<uint8_t> msg = {11, 0, 0xEA, 0x60};
            msg.resize(4 + 60000, 0x5A);
            // The 60004 bytes go out as three pieces of 16000 and one of 12004, each with the
            // handshake type 22 appended before sealing.
            for (size_t at = 0; at < msg.size(); at += 16000) {
                std::vector<uint8_t> inner(msg.begin() + long(at), msg.begin() + long(std::min(msg.size(), at + 16000)));
                inner.push_back(22);
                p.sealed(inner);
            }
            struct rlimit lim;
            // The limit is set only now, after all records are built and queued, so the shortage
            // hits the reading side alone. The budget counts from what the process already uses.
            uint64_t base = data_segment_bytes();
            lim.rlim_cur = lim.rlim_max = base + budget;
            if (base == 0 || setrlimit(RLIMIT_DATA, &lim) != 0) _exit(3);
            uint8_t type;
            uint64_t off, len;
            TlsErr e = tls::next_handshake(p.c, type, off, len);
            // The exit status carries the verdict: 0 for the whole message, 1 for an accepted
            // error, 4 to 6 for a wrong length, transcript or last byte, and 10 or more for any
            // other error. The parent accepts only 0 and 1.
            int code;
            if (e == 0)
                code = len != 60000 ? 4 : p.c.transcript.len != msg.size() ? 5 : p.c.hsbuf.ptr[off + 59999] != 0x5A ? 6 : 0;
            else
                code = e == tls::TLS_IO || e == tls::TLS_TOO_LARGE ? 1 : 10 + int(e);
            // Leaves without running destructors or the test framework's shutdown, which belong to
            // the parent.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == 1) << "budget " << budget << " answer " << code;
        ASSERT_NE(code, 3);
        (code == 0 ? successes : failures)++;
    }
    // If one outcome never occurred, the budgets missed the turning point and the loop proved only
    // half of the rule.
    EXPECT_GT(successes, 0);
    EXPECT_GT(failures, 0);
}

TEST(TlsRecords, FallbackOnlyOnVersionRefusal) {
    TlsConn c;
    tls::tls_new(c);
    // A TLS 1.2 ServerHello goes on over the same connection: no second one.
    EXPECT_FALSE(tls::tls_should_fallback(c, tls::TLS_VERSION));
    EXPECT_FALSE(tls::tls_should_fallback(c, tls::TLS_SUITE));
    // The error code alone does not decide: the same TLS_ALERT gives no for this description and
    // yes for protocol_version.
    c.alert_desc = tls::ALERT_HANDSHAKE_FAILURE;
    EXPECT_FALSE(tls::tls_should_fallback(c, tls::TLS_ALERT));
    c.alert_desc = tls::ALERT_PROTOCOL_VERSION;
    EXPECT_TRUE(tls::tls_should_fallback(c, tls::TLS_ALERT));
    // The protocol_version alert is still stored in c, so this shows that the description counts
    // only together with TLS_ALERT.
    EXPECT_FALSE(tls::tls_should_fallback(c, tls::TLS_CERTIFICATE));
    tls::tls_free(c);
}

TEST(TlsRecords, ClientHelloShape) {
    TlsConn c;
    tls::tls_new(c);
    // Building a hello needs no traffic, so a socket without a descriptor is enough.
    TcpConn none{-1, 0, 0, 0};
    TrustStore st;
    x509::store_new(st);
    ASSERT_TRUE(tls::tls_init(c, none, st, bytes("example.com"), 11, 0));
    Buf out;
    mem::buf_new(out);
    ASSERT_TRUE(tls::build_client_hello(c, out));
    EXPECT_EQ(out.len, 226u);
    // The fixed offsets follow from the layout: 4 header bytes, 2 of version, 32 of random from 6,
    // a length byte and 32 of session id from 38, suites from 71, two compression bytes, then the
    // extension length at 87. The total is 89 + 137 = 226, and the header's length leaves out its
    // own four bytes.
    EXPECT_EQ(tls::be24(out.ptr, 1), 222u);
    EXPECT_EQ(memcmp(out.ptr + 6, c.client_random, 32), 0) << "the random kept for TLS 1.2";
    // The TLS 1.3 suites, then the TLS 1.2 ones in the same hello.
    ASSERT_EQ(tls::be16(out.ptr, 71), 12u);
    std::vector<uint32_t> suites;
    for (int i = 0; i < 6; i++) suites.push_back(tls::be16(out.ptr, 73 + 2 * i));
    // Sorted because the client's order of preference depends on the processor, while the set does
    // not.
    std::sort(suites.begin(), suites.end());
    EXPECT_EQ(suites, (std::vector<uint32_t>{0x1301, 0x1303, 0xC02B, 0xC02F, 0xCCA8, 0xCCA9}));
    EXPECT_EQ(tls::be16(out.ptr, 87), 137u);
    // Extension type 0 and length 16, then a list of 14 bytes: name type 0, name length 11 and the
    // 11 letters of the host.
    EXPECT_EQ(memcmp(out.ptr + 89, "\0\0\0\x10\0\x0e\0\0\x0b", 9), 0) << "server_name first";
    std::vector<uint32_t> order;
    std::map<uint32_t, std::vector<uint8_t>> ext;
    // Each extension is a two-byte type, a two-byte length and its data. The order vector keeps
    // the sequence on the wire, which the map loses.
    for (uint64_t p = 89; p + 4 <= out.len;) {
        uint32_t t = tls::be16(out.ptr, p), l = tls::be16(out.ptr, p + 2);
        order.push_back(t);
        ext[t].assign(out.ptr + p + 4, out.ptr + p + 4 + l);
        p += 4 + l;
    }
    EXPECT_EQ(ext[0x002B], (std::vector<uint8_t>{4, 3, 4, 3, 3})) << "TLS 1.3 and TLS 1.2";
    EXPECT_EQ(ext[0x000A], (std::vector<uint8_t>{0, 6, 0, 0x1D, 0, 0x17, 0, 0x18})) << "x25519, P-256, P-384";
    EXPECT_EQ(ext[0x000B], (std::vector<uint8_t>{1, 0})) << "uncompressed points";
    EXPECT_TRUE(ext.count(0x0017)) << "extended master secret";
    EXPECT_EQ(ext[0xFF01], (std::vector<uint8_t>{0}));
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], 0x0033u) << "key share before ALPN, last";
    EXPECT_EQ(order.back(), 0x0010u);
    // Emptying the buffer makes the next hello start at offset 0, so the same fixed offsets apply.
    out.len = 0;
    ASSERT_TRUE(tls::tls_init(c, none, st, bytes("::1"), 3, 0));
    ASSERT_TRUE(tls::build_client_hello(c, out));
    EXPECT_EQ(tls::be16(out.ptr, 89), 0x000Au) << "no server_name for an address";
    mem::buf_free(out);
    tls::tls_free(c);
    x509::store_free(st);
}
}  // namespace

namespace {
// Builds a ServerHello body without its handshake header; sid must point at 32 bytes. A
// HelloRetryRequest has the same layout and is told apart by its fixed random, so retry only swaps
// that field. The extensions begin at byte 72.
std::vector<uint8_t> sh13(const uint8_t* sid, uint16_t suite, const std::vector<uint8_t>& ext, bool retry = false) {
    static const uint8_t hrr[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                    0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                    0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
    std::vector<uint8_t> b = {3, 3};
    for (int i = 0; i < 32; i++) b.push_back(retry ? hrr[i] : uint8_t(i));
    b.push_back(32);
    b.insert(b.end(), sid, sid + 32);
    b.push_back(uint8_t(suite >> 8));
    b.push_back(uint8_t(suite));
    b.push_back(0);
    b.push_back(uint8_t(ext.size() >> 8));
    b.push_back(uint8_t(ext.size()));
    b.insert(b.end(), ext.begin(), ext.end());
    return b;
}

TEST(TlsHandshake, ServerHelloChecks) {
    TlsConn c;
    tls::tls_new(c);
    // tls_init is not called here, so the session id the server must echo is filled in by hand.
    for (int i = 0; i < 32; i++) c.session_id[i] = uint8_t(0xA0 + i);
    uint8_t other[32] = {};
    std::vector<uint8_t> v13 = {0, 43, 0, 2, 3, 4};
    std::vector<uint8_t> share = {0, 51, 0, 36, 0, 29, 0, 32};
    // The extension length 36 is the group, the key length and 32 key bytes. With the four-byte
    // extension header that makes 40.
    share.resize(share.size() + 32, 7);
    std::vector<uint8_t> both = v13;
    both.insert(both.end(), share.begin(), share.end());
    std::vector<uint8_t> p256 = share;
    // Byte 5 is the low byte of the group, so x25519 (29) becomes P-256 (23) and nothing else
    // changes.
    p256[5] = 23;
    std::vector<uint8_t> v13_p256 = v13;
    v13_p256.insert(v13_p256.end(), p256.begin(), p256.end());
    struct S {
        const char* name;
        std::vector<uint8_t> body;
        TlsErr err;
    };
    // Most rows break one thing, so the error names the check that caught it. The TLS 1.2 row
    // lacks a key share as well and still gives TLS_VERSION, so the version is judged before that.
    const S cases[] = {
        {"good", sh13(c.session_id, 0x1301, both), 0},
        {"extensions in the other order", sh13(c.session_id, 0x1303, [&] {
             std::vector<uint8_t> e = share;
             e.insert(e.end(), v13.begin(), v13.end());
             return e;
         }()), 0},
        {"session id not echoed", sh13(other, 0x1301, both), tls::TLS_PROTOCOL},
        {"a TLS 1.2 ServerHello", sh13(c.session_id, 0xC02F, {}), tls::TLS_VERSION},
        {"supported_versions 03 03", sh13(c.session_id, 0x1301, {0, 43, 0, 2, 3, 3}), tls::TLS_VERSION},
        {"HelloRetryRequest", sh13(c.session_id, 0x1301, both, true), tls::TLS_RETRY},
        {"suite 0x1302", sh13(c.session_id, 0x1302, both), tls::TLS_SUITE},
        {"no key share", sh13(c.session_id, 0x1301, v13), tls::TLS_GROUP},
        {"key share on P-256", sh13(c.session_id, 0x1301, v13_p256), tls::TLS_GROUP},
        {"too short", std::vector<uint8_t>(37, 3), tls::TLS_PROTOCOL},
    };
    for (const S& k : cases) {
        uint64_t key_off = 0;
        EXPECT_EQ(tls::parse_server_hello(c, k.body.data(), 0, k.body.size(), key_off), k.err) << k.name;
    }
    tls::tls_free(c);
}

TEST(TlsHandshake, RetryRequestAndSecondHello) {
    TlsConn c;
    tls::tls_new(c);
    TcpConn none{-1, 0, 0, 0};
    TrustStore st;
    x509::store_new(st);
    ASSERT_TRUE(tls::tls_init(c, none, st, bytes("example.com"), 11, 0));
    Buf first;
    mem::buf_new(first);
    ASSERT_TRUE(tls::build_client_hello(c, first));
    const std::vector<uint8_t> v13 = {0, 43, 0, 2, 3, 4}, cookie = {0, 44, 0, 5, 0, 3, 'a', 'b', 'c'};
    auto with = [&](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    uint8_t other[32] = {};
    struct S {
        const char* name;
        std::vector<uint8_t> body;
        TlsErr err;
    };
    // A retry's key share names only a group. x25519 is refused because the first hello already
    // carried a share for it, and 25 because it is not among the groups offered.
    const S cases[] = {
        {"x25519 again", sh13(c.session_id, 0x1301, with(v13, {0, 51, 0, 2, 0, 29}), true), tls::TLS_GROUP},
        {"a group not offered", sh13(c.session_id, 0x1301, with(v13, {0, 51, 0, 2, 0, 25}), true), tls::TLS_GROUP},
        {"no group", sh13(c.session_id, 0x1301, v13, true), tls::TLS_GROUP},
        {"no supported_versions", sh13(c.session_id, 0x1301, {0, 51, 0, 2, 0, 23}, true), tls::TLS_VERSION},
        {"suite 0x1302", sh13(c.session_id, 0x1302, with(v13, {0, 51, 0, 2, 0, 23}), true), tls::TLS_SUITE},
        {"session id not echoed", sh13(other, 0x1301, with(v13, {0, 51, 0, 2, 0, 23}), true), tls::TLS_PROTOCOL},
        {"empty cookie", sh13(c.session_id, 0x1301, with(with(v13, {0, 51, 0, 2, 0, 23}), {0, 44, 0, 2, 0, 0}), true),
         tls::TLS_PROTOCOL},
        {"cut inside the session id", [&] {
             std::vector<uint8_t> b = sh13(c.session_id, 0x1301, with(v13, {0, 51, 0, 2, 0, 23}), true);
             // The session id fills bytes 35 to 66, so a body of 60 bytes stops inside it.
             b.resize(60);
             return b;
         }(), tls::TLS_PROTOCOL},
        {"P-384", sh13(c.session_id, 0x1303, with(v13, {0, 51, 0, 2, 0, 24}), true), 0},
        {"P-256 with a cookie", sh13(c.session_id, 0x1301, with(with(v13, {0, 51, 0, 2, 0, 23}), cookie), true), 0},
    };
    uint64_t co = 0, cl = 0;
    std::vector<uint8_t> last;
    for (const S& k : cases) {
        // Cleared so that a group accepted in one case does not carry over into the next.
        c.hrr_group = 0;
        EXPECT_EQ(tls::parse_retry(c, k.body.data(), 0, k.body.size(), co, cl), k.err) << k.name;
        // The second hello below is built from the final case, so the row with P-256 and the
        // cookie has to stay last. The offset co points into this copy.
        last = k.body;
    }
    ASSERT_EQ(c.hrr_group, 23u);
    // The count covers the cookie's own two-byte length as well as its three bytes, so the
    // extension data can be echoed unchanged.
    ASSERT_EQ(cl, 5u);
    // The second hello: the same random and session id, the cookie back, one P-256 share.
    c.ec_pub[0] = 4;
    Buf second;
    mem::buf_new(second);
    ASSERT_TRUE(tls::build_second_hello(c, second, last.data() + co, cl));
    EXPECT_EQ(memcmp(second.ptr + 6, first.ptr + 6, 32 + 1 + 32), 0);
    std::string text(reinterpret_cast<char*>(second.ptr), second.len);
    // The explicit lengths are needed because the patterns contain zero bytes. The literal is
    // split before abc, as those letters are hex digits and would be read as part of the escape.
    EXPECT_NE(text.find(std::string("\0\x2c\0\x05\0\x03" "abc", 9)), std::string::npos) << "cookie echoed";
    EXPECT_NE(text.find(std::string("\0\x33\0\x47\0\x45\0\x17\0\x41\x04", 11)), std::string::npos) << "P-256 share";
    // The cookie adds 9 bytes, and the key share data grows from 38 to 71, as a 65-byte point
    // replaces a 32-byte key. From 226 bytes that gives 268.
    EXPECT_EQ(second.len, first.len + 9 + 71 - 38);
    mem::buf_free(first);
    mem::buf_free(second);
    tls::tls_free(c);
    x509::store_free(st);
}

TEST(TlsHandshake, AlpnAnswerMustBeTheOneOffered) {
    TlsConn c;
    tls::tls_new(c);
    TcpConn none{-1, 0, 0, 0};
    // Without tls_init the connection has no socket, so it is pointed at one with no descriptor
    // behind it.
    c.sock = &none;
    // The lengths nest: 15 covers the extension with its 4-byte header, 11 its data, 9 the list,
    // and 8 the one protocol name.
    const uint8_t ok[] = {0, 15, 0, 16, 0, 11, 0, 9, 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    EXPECT_EQ(tls::parse_encrypted_extensions(c, ok, 0, sizeof ok), 0u);
    EXPECT_EQ(c.alpn_len, 8u);
    const uint8_t h2[] = {0, 9, 0, 16, 0, 5, 0, 3, 2, 'h', '2'};
    EXPECT_EQ(tls::parse_encrypted_extensions(c, h2, 0, sizeof h2), tls::TLS_PROTOCOL);
    tls::tls_free(c);
}
}  // namespace
