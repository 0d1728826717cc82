// TLS beside openssl on loopback (run through loopback-only): full TLS 1.3 handshakes per second
// against a local openssl s_server next to `openssl s_time -new`, a 64 MiB download over TLS 1.3
// next to `openssl s_client` receiving the same, and chain verification against the whole
// built-in store.
#include <benchmark/benchmark.h>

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
    explicit Conn(Env& e) {
        tls::tls_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), e.server.port, 10000, nullptr);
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

void BM_Download64MiB_13(benchmark::State& state) {
    Env& e = env();
    uint64_t total = 0;
    static uint8_t buf[16384];
    for (auto _ : state) {
        Conn c(e);
        if (c.err) {
            state.SkipWithError("handshake failed");
            break;
        }
        const char* req = "GET /big.bin HTTP/1.0\r\n\r\n";
        (void)tls::tls_write(c.c, bytes(req), strlen(req));
        for (;;) {
            TlsReadResult r;
            tls::tls_read(r, c.c, buf, sizeof buf);
            if (r.err || r.count == 0) break;
            total += r.count;
        }
    }
    state.SetBytesProcessed(int64_t(total));
    // openssl s_client receiving the same file, timed around the whole run.
    std::string cmd = "printf 'GET /big.bin HTTP/1.0\\r\\n\\r\\n' | openssl s_client -connect 127.0.0.1:" +
                      std::to_string(e.server.port) + " -quiet -ign_eof 2>/dev/null | wc -c";
    auto t0 = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    double got = 0;
    if (p) {
        if (std::fscanf(p, "%lf", &got) != 1) got = 0;
        pclose(p);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["openssl_s_client_MiB_per_s"] = got / secs / (1 << 20);
    state.counters["MiB_per_s"] = benchmark::Counter(double(total) / (1 << 20), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download64MiB_13)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

double s_client_rate(uint16_t port) {
    std::string cmd = "printf 'GET /big.bin HTTP/1.0\\r\\n\\r\\n' | openssl s_client -connect 127.0.0.1:" +
                      std::to_string(port) + " -quiet -ign_eof 2>/dev/null | wc -c";
    auto t0 = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    double got = 0;
    if (p) {
        if (std::fscanf(p, "%lf", &got) != 1) got = 0;
        pclose(p);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return got / secs / (1 << 20);
}

void BM_Download64MiB_12(benchmark::State& state) {
    Env& e = env();
    uint64_t total = 0;
    static uint8_t buf[16384];
    for (auto _ : state) {
        TcpConn sock{-1, 0, 0, 0};
        Tls12Conn c;
        tls12::tls12_new(c);
        Result<TcpConn> s = net::connect_tcp_bounded(net::ipv4(127, 0, 0, 1), e.server12.port, 10000, nullptr);
        if (s.ok()) {
            sock = s.value;
            (void)tls12::tls12_init(c, sock, e.store, bytes("localhost"), 9, 0);
        }
        if (!s.ok() || tls12::tls12_handshake(c) != 0) {
            state.SkipWithError("handshake failed");
        } else {
            const char* req = "GET /big.bin HTTP/1.0\r\n\r\n";
            (void)tls12::tls12_write(c, bytes(req), strlen(req));
            for (;;) {
                Tls12Result r;
                tls12::tls12_read(r, c, buf, sizeof buf);
                if (r.err || r.count == 0) break;
                total += r.count;
            }
        }
        tls12::tls12_close(c);
        tls12::tls12_free(c);
        if (sock.fd >= 0) net::close(sock);
    }
    state.SetBytesProcessed(int64_t(total));
    state.counters["openssl_s_client_MiB_per_s"] = s_client_rate(e.server12.port);
    state.counters["MiB_per_s"] = benchmark::Counter(double(total) / (1 << 20), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download64MiB_12)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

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
