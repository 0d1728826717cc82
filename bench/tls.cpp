// TLS beside openssl on loopback (run through loopback-only): full TLS 1.3 handshakes per second
// against a local openssl s_server next to `openssl s_time -new`, a 64 MiB download over TLS 1.3
// and 1.2 next to `curl -o` fetching the same file from the same server with the same cipher suite
// (both write the body to a file in the same directory, and both are timed from the connection to
// the last byte written; curl's figure is the wall time of its process, start-up included), and
// chain verification against the whole built-in store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../tests/tls/certs.h"
#include "../tests/tls/peer.h"
#include "tls/roots_data.h"
#include "tls/tls.h"
#include "tls/tls12.h"

namespace {
const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

struct Env {
    TrustStore store;
    Peer server;
    Peer server12;
    Peer server13c;  // TLS 1.3 with TLS_CHACHA20_POLY1305_SHA256 only
    Peer server12c;  // TLS 1.2 with ECDHE-ECDSA-CHACHA20-POLY1305 only
    std::string dir;
    Env() {
        dir = test_cert_dir();
        x509::store_new(store);
        (void)x509::store_load_pem(store, bytes(roots_data::ROOTS_PEM), roots_data::ROOTS_PEM_LEN);
        std::vector<uint8_t> root = test_cert("root.pem");
        (void)x509::store_load_pem(store, root.data(), root.size());
        // 64 MiB to serve from the certificate directory.
        std::string big = dir + "/big.bin";
        if (std::ifstream(big).peek() == EOF) {
            std::ofstream f(big, std::ios::binary);
            std::string block(1 << 20, 'b');
            for (int i = 0; i < 64; i++) f << block;
        }
        // -WWW serves files from the working directory.
        if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "no certificate directory\n");
        std::string cmd = "openssl s_server -accept 127.0.0.1:{port} -tls1_3 -WWW -quiet -cert " +
                          dir + "/leaf_p256.pem -key " + dir + "/leaf_p256.key";
        if (!server.start(cmd)) std::fprintf(stderr, "openssl s_server did not start\n");
        std::string cmd12 = "openssl s_server -accept 127.0.0.1:{port} -tls1_2 -WWW -quiet -cert " + dir +
                            "/leaf_p256.pem -key " + dir + "/leaf_p256.key";
        if (!server12.start(cmd12)) std::fprintf(stderr, "openssl s_server (TLS 1.2) did not start\n");
        std::string cmd13c = "openssl s_server -accept 127.0.0.1:{port} -tls1_3 -WWW -quiet -ciphersuites "
                             "TLS_CHACHA20_POLY1305_SHA256 -cert " + dir + "/leaf_p256.pem -key " + dir + "/leaf_p256.key";
        if (!server13c.start(cmd13c)) std::fprintf(stderr, "openssl s_server (ChaCha20) did not start\n");
        std::string cmd12c = "openssl s_server -accept 127.0.0.1:{port} -tls1_2 -WWW -quiet -cipher "
                             "ECDHE-ECDSA-CHACHA20-POLY1305 -cert " + dir + "/leaf_p256.pem -key " + dir + "/leaf_p256.key";
        if (!server12c.start(cmd12c)) std::fprintf(stderr, "openssl s_server (TLS 1.2 ChaCha20) did not start\n");
    }
};

Env& env() {
    static Env e;
    return e;
}

double run_rate(const std::string& cmd, const char* pattern) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    char line[512];
    double v = 0;
    while (fgets(line, sizeof line, p)) {
        double a, b;
        if (std::sscanf(line, pattern, &a, &b) == 2 && b > 0) v = a / b;
    }
    pclose(p);
    return v;
}

struct Conn {
    TcpConn sock{-1, 0, 0, 0};
    TlsConn c;
    TlsErr err = tls::TLS_IO;
    explicit Conn(Env& e, uint16_t port = 0) {
        tls::tls_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), port ? port : e.server.port, 10000, nullptr);
        if (!s.ok()) return;
        sock = s.value;
        (void)tls::tls_init(c, sock, e.store, bytes("localhost"), 9, 0);
        err = tls::tls_handshake(c);
    }
    ~Conn() {
        tls::tls_close(c);
        tls::tls_free(c);
        if (sock.fd >= 0) net::close(sock);
    }
};

void BM_Handshake13(benchmark::State& state) {
    Env& e = env();
    for (auto _ : state) {
        Conn c(e);
        if (c.err) state.SkipWithError("handshake failed");
    }
    state.counters["handshakes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::string cmd = "openssl s_time -connect 127.0.0.1:" + std::to_string(e.server.port) + " -new -time 3 2>/dev/null";
    state.counters["openssl_s_time_per_s"] = run_rate(cmd, "%lf connections in %lf real seconds");
}
BENCHMARK(BM_Handshake13)->MinTime(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// TLS 1.2 (ECDHE-ECDSA, AES-GCM) on a socket left with Nagle's algorithm on, as a page's
// connection is: a last flight split into several writes waits for the server's delayed ACK.
void BM_Handshake12(benchmark::State& state) {
    Env& e = env();
    for (auto _ : state) {
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), e.server12.port, 10000, nullptr);
        if (!s.ok()) {
            state.SkipWithError("no connection");
            break;
        }
        TcpConn sock = s.value;
        (void)net::set_no_delay(sock, 0);
        Tls12Conn c;
        tls12::tls12_new(c);
        Tls12Err err = tls12::tls12_init(c, sock, e.store, bytes("localhost"), 9, 0) ? tls12::tls12_handshake(c) : tls12::T12_IO;
        tls12::tls12_close(c);
        tls12::tls12_free(c);
        net::close(sock);
        if (err) {
            state.SkipWithError("handshake failed");
            break;
        }
    }
    state.counters["handshakes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::string cmd = "openssl s_time -connect 127.0.0.1:" + std::to_string(e.server12.port) + " -new -time 3 2>/dev/null";
    state.counters["openssl_s_time_per_s"] = run_rate(cmd, "%lf connections in %lf real seconds");
}
BENCHMARK(BM_Handshake12)->MinTime(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The OpenSSL names of the suites our client may take, for curl's --tls13-ciphers and --ciphers.
const char* curl_suite(uint32_t suite) {
    switch (suite) {
        case 0x1301: return "--tls13-ciphers TLS_AES_128_GCM_SHA256";
        case 0x1303: return "--tls13-ciphers TLS_CHACHA20_POLY1305_SHA256";
        case 0xC02B: return "--ciphers ECDHE-ECDSA-AES128-GCM-SHA256";
        case 0xCCA9: return "--ciphers ECDHE-ECDSA-CHACHA20-POLY1305";
        default: return "";
    }
}

// curl -o fetching the file with the suite ours took, in MiB per second of its process's wall time.
double curl_rate(Env& e, uint16_t port, bool v13, uint32_t suite, uint64_t& got) {
    std::string out = e.dir + "/curl.out", p = std::to_string(port);
    std::string cmd = "curl -s --fail --cacert " + e.dir + "/root.pem --resolve localhost:" + p + ":127.0.0.1 " +
                      (v13 ? "--tlsv1.3 " : "--tlsv1.2 --tls-max 1.2 ") + curl_suite(suite) + " -o " + out +
                      " https://localhost:" + p + "/big.bin";
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ifstream f(out, std::ios::binary | std::ios::ate);
    got = rc == 0 && f ? uint64_t(f.tellg()) : 0;
    std::remove(out.c_str());
    return got ? double(got) / secs / (1 << 20) : 0;
}

// Our side of a download: the body read record by record and written to a file as curl -o does.
// version 13 or 12; port the server's. Answers the suite taken, 0 when the handshake failed.
uint32_t download(Env& e, int version, uint16_t port, uint64_t& total) {
    static uint8_t buf[16384];
    std::string out = e.dir + "/ours.out";
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return 0;
    const char* req = "GET /big.bin HTTP/1.0\r\n\r\n";
    uint32_t suite = 0;
    if (version == 13) {
        Conn c(e, port);
        if (!c.err) {
            suite = tls::tls_suite(c.c);
            (void)tls::tls_write(c.c, bytes(req), strlen(req));
            for (;;) {
                TlsReadResult r;
                tls::tls_read(r, c.c, buf, sizeof buf);
                if (r.err || r.count == 0) break;
                if (std::fwrite(buf, 1, r.count, f) != r.count) break;
                total += r.count;
            }
        }
    } else {
        TcpConn sock{-1, 0, 0, 0};
        Tls12Conn c;
        tls12::tls12_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), port, 10000, nullptr);
        if (s.ok()) {
            sock = s.value;
            if (tls12::tls12_init(c, sock, e.store, bytes("localhost"), 9, 0) && tls12::tls12_handshake(c) == 0) {
                suite = tls12::tls12_suite(c);
                (void)tls12::tls12_write(c, bytes(req), strlen(req));
                for (;;) {
                    Tls12Result r;
                    tls12::tls12_read(r, c, buf, sizeof buf);
                    if (r.err || r.count == 0) break;
                    if (std::fwrite(buf, 1, r.count, f) != r.count) break;
                    total += r.count;
                }
            }
        }
        tls12::tls12_close(c);
        tls12::tls12_free(c);
        if (sock.fd >= 0) net::close(sock);
    }
    std::fclose(f);
    std::remove(out.c_str());
    return suite;
}

// 64 MiB from s_server -WWW; the body carries the server's short HTTP/1.0 head, on both sides.
void download_bench(benchmark::State& state, int version, Peer Env::*server) {
    Env& e = env();
    uint16_t port = (e.*server).port;
    uint64_t total = 0;
    uint32_t suite = 0;
    for (auto _ : state) {
        suite = download(e, version, port, total);
        if (!suite) {
            state.SkipWithError("handshake failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(total));
    state.counters["MiB_per_s"] = benchmark::Counter(double(total) / (1 << 20), benchmark::Counter::kIsRate);
    state.counters["suite"] = suite;
    uint64_t got = 0;
    double best = 0;
    for (int i = 0; i < 3; i++) best = std::max(best, curl_rate(e, port, version == 13, suite, got));
    state.counters["curl_o_MiB_per_s"] = best;
    state.counters["curl_bytes"] = double(got);
}

void BM_Download64MiB_13(benchmark::State& s) { download_bench(s, 13, &Env::server); }
void BM_Download64MiB_12(benchmark::State& s) { download_bench(s, 12, &Env::server12); }
void BM_Download64MiB_13_ChaCha20(benchmark::State& s) { download_bench(s, 13, &Env::server13c); }
void BM_Download64MiB_12_ChaCha20(benchmark::State& s) { download_bench(s, 12, &Env::server12c); }
BENCHMARK(BM_Download64MiB_13)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download64MiB_12)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download64MiB_13_ChaCha20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download64MiB_12_ChaCha20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_VerifyChainWholeStore(benchmark::State& state) {
    Env& e = env();
    std::vector<uint8_t> leaf = test_cert("leaf_inter.der"), inter = test_cert("inter.der");
    Cert chain[2];
    if (!x509::cert_parse(chain[0], leaf.data(), leaf.size()) || !x509::cert_parse(chain[1], inter.data(), inter.size()))
        state.SkipWithError("test certificates missing");
    uint64_t now = uint64_t(std::time(nullptr)) + 60;
    for (auto _ : state) {
        ChainResult r;
        uint32_t code = x509::verify_chain(e.store, chain, 2, bytes("localhost"), 9, now, r);
        if (code) state.SkipWithError("chain refused");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_VerifyChainWholeStore)->Unit(benchmark::kMicrosecond);
}  // namespace
