// The HTTP client against a local nginx, beside Debian's curl fetching the same files in the same
// run. Runs only inside the loopback-only namespace:
//
//   ../shared/tools/loopback-only build/rel/bench/bench_net_http
//
// 32 MiB bodies: identity (Content-Length), chunked (nginx's SSI filter drops the length) and gzip
// (nginx compresses on the fly at level 1); bytes per second. Both sides run the same way:
// _Fresh, a new connection (and TLS handshake) for every fetch, curl a new process each time, its
// start-up included; _Warm, eight fetches an iteration on one connection (ours kept, curl given the
// URL eight times in one process). ngx_ms: the server's CPU time per fetch; suite: the TLS cipher
// suite our client got. 1,000 small files on one keep-alive connection a run on both sides (curl
// reads the same list from one config file, so it reuses its connection too). The Cookie header
// with 256 cookies in the jar.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "http/http.h"
#include "../tests/common/loopback.h"
#include "http/http_tls.h"

namespace {

using loopback::only_loopback;

// Serves generated files from a private nginx process and times fetches of them by the client in
// this process and by curl commands. The first benchmark that needs the server calls start, which
// makes the files, certificates and configuration and leaves the process id, port and directory in
// these globals; later calls reuse them, and stop clears up at exit. ours and theirs hold the
// timed loops for plain HTTP, the _tls versions those for HTTPS, and PAIR turns each scenario into
// four benchmarks. The cookie benchmark at the end needs no server.
pid_t g_nginx = -1;
int g_port = 0;
// Set when all the openssl commands worked. Otherwise the configuration has no TLS server and the
// HTTPS runs are skipped, while plain HTTP still runs.
bool g_tls = false;
std::string g_dir;
// 33,554,432 bytes: the size of the served file, the body length each fetch must give, and the
// factor in the bytes per second.
constexpr size_t BIG = 32u << 20;

void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

bool port_up(int port) {
    // Up to 200 tries with 25 ms between them, so about five seconds for nginx to start listening.
    // Each try takes a new socket, since one whose connect failed cannot be relied on for another.
    // The poll without descriptors is just a sleep.
    for (int i = 0; i < 200; i++) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(0x7f000001);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok) return true;
        poll(nullptr, 0, 25);
    }
    return false;
}

void stop() {
    if (g_nginx > 0) {
        kill(g_nginx, SIGTERM);
        // Waits until nginx has gone before its directory is removed, as it keeps its log and
        // temporary files there.
        waitpid(g_nginx, nullptr, 0);
        g_nginx = -1;
    }
    // An empty g_dir means start never made a directory, so there is nothing to remove.
    if (!g_dir.empty()) (void)!std::system(("rm -rf " + g_dir).c_str());
}

bool start() {
    if (g_nginx > 0) return true;
    if (!only_loopback()) return false;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a literal.
    char tmpl[] = "/tmp/bench_http_XXXXXX";
    g_dir = mkdtemp(tmpl);
    std::string www = g_dir + "/www";
    mkdir(www.c_str(), 0755);
    mkdir((www + "/c").c_str(), 0755);
    mkdir((www + "/s").c_str(), 0755);
    std::string big(BIG, 'a');
    // The letters repeat every 26 bytes but shift by one more at each 4096-byte block: offset 0
    // gives 'a', offset 1 'h', offset 4096 (28672 + 1) % 26 = 21, 'v'. The text compresses well
    // without being one repeated byte.
    for (size_t i = 0; i < big.size(); i++) big[i] = char('a' + (i * 7 + i / 4096) % 26);
    write_file(www + "/big.bin", big);
    write_file(www + "/c/big.bin", big);
    for (int i = 0; i < 1000; i++) write_file(www + "/s/" + std::to_string(i) + ".txt", "small file " + std::to_string(i));
    // Derived from the process id, within 18000 to 37999: id 12345 gives 30345. The TLS server
    // takes the next port up.
    g_port = 18000 + getpid() % 20000;
    // Makes a throwaway CA and a server certificate signed by it for localhost and 127.0.0.1. The
    // steps are joined by &&, so one failure makes the whole command fail.
    std::string gen = "cd " + g_dir + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj /CN=BenchCA >/dev/null 2>&1 && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
        "-keyout srv.key -out srv.csr -subj /CN=localhost >/dev/null 2>&1 && openssl x509 -req -in srv.csr -CA ca.pem "
        "-CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext >/dev/null 2>&1";
    g_tls = std::system(gen.c_str()) == 0;
    // With daemon and master_process off, nginx stays a single process under the forked id, so
    // stop can end it and ticks can read its CPU time through g_nginx alone. The high
    // keepalive_requests keeps nginx from closing a connection in the middle of a warm run.
    std::string conf = "daemon off; master_process off; worker_processes 1; pid " + g_dir + "/nginx.pid;\n"
        "error_log " + g_dir + "/error.log;\nevents { worker_connections 64; }\n"
        "http { access_log off; client_body_temp_path " + g_dir + "/cb; proxy_temp_path " + g_dir + "/px;\n"
        "fastcgi_temp_path " + g_dir + "/fc; uwsgi_temp_path " + g_dir + "/uw; scgi_temp_path " + g_dir + "/sc;\n"
        "keepalive_requests 100000; sendfile on; etag off;\n"
        "types { text/plain txt; application/octet-stream bin; }\n"
        "server { listen 127.0.0.1:" + std::to_string(g_port) + "; root " + www + ";\n"
        " gzip on; gzip_types application/octet-stream; gzip_comp_level 1; gzip_min_length 1;\n"
        " location /c/ { ssi on; ssi_types *; gzip off; }\n"
        " location /s/ { gzip off; }\n"
        "}\n" + (g_tls ? "server { listen 127.0.0.1:" + std::to_string(g_port + 1) + " ssl; ssl_certificate " + g_dir +
        "/srv.pem; ssl_certificate_key " + g_dir + "/srv.key; ssl_protocols TLSv1.2 TLSv1.3; root " + www +
        "; gzip on; gzip_types application/octet-stream; gzip_comp_level 1;"
        " location /c/ { ssi on; ssi_types *; gzip off; } }\n" : std::string()) + "}\n";
    write_file(g_dir + "/nginx.conf", conf);
    g_nginx = fork();
    if (g_nginx == 0) {
        execlp("nginx", "nginx", "-p", g_dir.c_str(), "-c", (g_dir + "/nginx.conf").c_str(), nullptr);
        // Reached when nginx could not be started. _exit ends the child without running the exit
        // handlers and destructors it inherited from the benchmark process.
        _exit(127);
    }
    // Registered after g_dir was constructed, so at exit stop runs before that string is
    // destroyed.
    std::atexit(stop);
    return port_up(g_port);
}

std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_port) + path; }
// Uses the name localhost, which the certificate covers, and the TLS port.
std::string surl(const std::string& path) { return "https://localhost:" + std::to_string(g_port + 1) + path; }
// Points into the string without copying, so the string must outlive the call.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Client {
    HttpClient c;
    HttpResp r;
    Client() {
        http::client_new(c);
        (void)httpstate::jar_init(c.jar);
        (void)httpstate::cache_init(c.cache);
        // With the cache on, repeated fetches of one URL could be answered without the server.
        c.cache_on = 0;
        http::resp_new(r);
    }
    ~Client() {
        http::resp_free(r);
        http::client_free(c);
    }
};

constexpr int WARM = 8;  // fetches an iteration on one connection in the _Warm runs

// The body lengths are checked on every fetch.
void ours(benchmark::State& state, const char* path, uint8_t gzip, bool fresh) {
    if (!start()) return state.SkipWithError("needs the loopback namespace and nginx");
    // Lives outside the loop, so warm fetches share its connection across iterations too. Fresh
    // runs leave it unused.
    Client kept;
    kept.c.gzip = gzip;
    std::string u = url(path);
    for (auto _ : state) {
        if (fresh) {
            // Made and destroyed inside the loop, so client set-up, connecting and teardown are
            // all timed.
            Client k;
            k.c.gzip = gzip;
            FetchResult f = http::http_get(k.c, B(u), u.size(), k.r);
            // In a range-based loop SkipWithError does not stop the iterations by itself, hence
            // the return. With gzip the length compared is that of the decoded body, and the
            // throughput counts decoded bytes as well.
            if (f.err || k.r.body.len != BIG) return state.SkipWithError("fetch failed");
            continue;
        }
        for (int i = 0; i < WARM; i++) {
            FetchResult f = http::http_get(kept.c, B(u), u.size(), kept.r);
            if (f.err || kept.r.body.len != BIG) return state.SkipWithError("fetch failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG) * (fresh ? 1 : WARM));
}

// curl's command line for one fetch (fresh) or WARM fetches of the URL in one process.
std::string curl_cmd(const std::string& opts, const std::string& u, bool fresh) {
    std::string cmd = "curl -s --fail " + opts;
    // curl applies one -o to one URL, so the option is repeated with each; a single one would
    // leave the other bodies on standard output.
    for (int i = 0; i < (fresh ? 1 : WARM); i++) cmd += " -o /dev/null " + u;
    return cmd;
}

void theirs(benchmark::State& state, const char* path, bool gzip, bool fresh) {
    if (!start()) return state.SkipWithError("needs the loopback namespace and nginx");
    std::string cmd = curl_cmd(gzip ? "--compressed" : "", url(path), fresh);
    // std::system goes through a shell, whose start is part of the time. --fail turns an HTTP
    // error status into a non-zero exit, which ends the run.
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("curl failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG) * (fresh ? 1 : WARM));
}

// The server's CPU time so far (user and system, in clock ticks of 10 ms), to tell its share of a
// fetch from ours.
double ticks() {
    std::ifstream f("/proc/" + std::to_string(g_nginx) + "/stat");
    std::string x;
    double user = 0, sys = 0;
    // Fields 14 and 15 of the stat line are user and system time. Splitting at blanks works
    // because the second field, the process name, is (nginx) and has no blank in it. An unreadable
    // file gives 0.
    for (int i = 1; i <= 15 && f >> x; i++) {
        if (i == 14) user = std::stod(x);
        if (i == 15) sys = std::stod(x);
    }
    return user + sys;
}
void ours_tls(benchmark::State& state, const char* path, uint8_t gzip, bool fresh) {
    if (!start() || !g_tls) return state.SkipWithError("needs the loopback namespace, nginx and openssl");
    static HttpTlsState t;
    httptls::state_new(t);
    // The server's certificate comes from the CA made in start, so that CA has to be loaded for
    // the handshake to be accepted.
    if (httptls::load_trust(t, (g_dir + "/ca.pem").c_str()) != 1) return state.SkipWithError("no CA");
    Client kept;
    httptls::attach(kept.c, t);
    kept.c.gzip = gzip;
    std::string u = surl(path);
    uint32_t suite = 0;
    // Taken after the set-up, so the server time covers the fetches and their handshakes. In a
    // warm run the one handshake is spread over all fetches.
    double t0 = ticks();
    for (auto _ : state) {
        if (fresh) {
            Client k;
            httptls::attach(k.c, t);
            k.c.gzip = gzip;
            FetchResult f = http::http_get(k.c, B(u), u.size(), k.r);
            if (f.err || k.r.body.len != BIG) return state.SkipWithError("fetch failed");
            suite = k.c.last_suite;
            http::drop_conn(k.c);
            continue;
        }
        for (int i = 0; i < WARM; i++) {
            FetchResult f = http::http_get(kept.c, B(u), u.size(), kept.r);
            if (f.err || kept.r.body.len != BIG) return state.SkipWithError("fetch failed");
        }
        suite = kept.c.last_suite;
    }
    int per = fresh ? 1 : WARM;
    // Ticks times 10 are milliseconds, divided by the number of fetches: 64 ticks over 10 warm
    // iterations are 640 / 80 = 8 ms. A short run is coarse, since one tick is the smallest step.
    state.counters["ngx_ms"] = (ticks() - t0) * 10 / double(state.iterations() * per);
    state.counters["suite"] = suite;  // 4865: AES-128-GCM, 4867: ChaCha20-Poly1305
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG) * per);
    // kept is destroyed after state_free has run, so its connection is dropped here while the TLS
    // state it is attached to still exists.
    http::drop_conn(kept.c);
    httptls::state_free(t);
}

void theirs_tls(benchmark::State& state, const char* path, bool gzip, bool fresh) {
    if (!start() || !g_tls) return state.SkipWithError("needs the loopback namespace, nginx and openssl");
    // --cacert makes curl accept the same CA, so both sides verify the certificate.
    std::string cmd = curl_cmd("--cacert " + g_dir + "/ca.pem" + (gzip ? " --compressed" : ""), surl(path), fresh);
    double t0 = ticks();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("curl failed");
    int per = fresh ? 1 : WARM;
    state.counters["ngx_ms"] = (ticks() - t0) * 10 / double(state.iterations() * per);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG) * per);
}

// The names are pasted together: BM_Http_Gzip and BM_Curl_Gzip give a _Fresh and a _Warm benchmark
// each. Real time is needed for a fair comparison, because curl and nginx work in other processes
// whose CPU time does not count as ours.
#define PAIR(Ours, Theirs, fn_ours, fn_theirs, path, gz)                                   \
    void Ours##_Fresh(benchmark::State& s) { fn_ours(s, path, gz, true); }                 \
    void Theirs##_Fresh(benchmark::State& s) { fn_theirs(s, path, gz, true); }             \
    void Ours##_Warm(benchmark::State& s) { fn_ours(s, path, gz, false); }                 \
    void Theirs##_Warm(benchmark::State& s) { fn_theirs(s, path, gz, false); }             \
    BENCHMARK(Ours##_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime();                 \
    BENCHMARK(Theirs##_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime();               \
    BENCHMARK(Ours##_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();                  \
    BENCHMARK(Theirs##_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both servers share one root and the same /c/ rule, so a path picks the same transfer form with
// and without TLS.
PAIR(BM_Https_Identity, BM_CurlTls_Identity, ours_tls, theirs_tls, "/big.bin", 0)
PAIR(BM_Https_Chunked, BM_CurlTls_Chunked, ours_tls, theirs_tls, "/c/big.bin", 0)
PAIR(BM_Https_Gzip, BM_CurlTls_Gzip, ours_tls, theirs_tls, "/big.bin", 1)
PAIR(BM_Http_Identity, BM_Curl_Identity, ours, theirs, "/big.bin", 0)
PAIR(BM_Http_Chunked, BM_Curl_Chunked, ours, theirs, "/c/big.bin", 0)
PAIR(BM_Http_Gzip, BM_Curl_Gzip, ours, theirs, "/big.bin", 1)
#undef PAIR

// The same fetches with a breath hook installed (one that does nothing): every read then polls the
// socket first and breathes before and after it. breaths: hook calls per fetch.
void breath(uint32_t) {}
void with_breath(benchmark::State& state, void (*fetch)(benchmark::State&, const char*, uint8_t, bool)) {
    http::http_atem_setzen(breath);
    // The counter runs on across benchmarks, so the figure is the difference from this start
    // value. The fetches are warm ones, hence the division by WARM.
    const uint64_t n0 = http::http_atem_n();
    fetch(state, "/big.bin", 0, false);
    // A skipped run may have done no iterations, and the division would then be by zero.
    if (state.iterations())
        state.counters["breaths"] = double(http::http_atem_n() - n0) / double(state.iterations() * WARM);
    // The hook is global to the client code; left installed, it would slow the benchmarks that
    // follow. fetch also comes back here after a failed run.
    http::http_atem_setzen(nullptr);
}
void BM_Http_Identity_Breath(benchmark::State& s) { with_breath(s, ours); }
void BM_Https_Identity_Breath(benchmark::State& s) { with_breath(s, ours_tls); }
BENCHMARK(BM_Http_Identity_Breath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Https_Identity_Breath)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new client each run, as curl is a new process: one connection for the thousand on both sides.
void BM_Http_1000Small(benchmark::State& state) {
    if (!start()) return state.SkipWithError("needs the loopback namespace and nginx");
    std::string urls[1000];
    for (int i = 0; i < 1000; i++) urls[i] = url("/s/" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        Client k;
        for (const std::string& u : urls)
            if (http::http_get(k.c, B(u), u.size(), k.r).err) return state.SkipWithError("fetch failed");
        // A reconnect part of the way through would add its own cost and spoil the comparison with
        // curl, so the run is rejected.
        if (k.c.sockets != 1) return state.SkipWithError("more than one connection");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}

void BM_Curl_1000Small(benchmark::State& state) {
    if (!start()) return state.SkipWithError("needs the loopback namespace and nginx");
    std::string cfg = g_dir + "/curl.cfg";
    {
        // The inner scope closes the file, so its contents are written out before curl reads them.
        // Each url line has its own output line.
        std::ofstream f(cfg);
        for (int i = 0; i < 1000; i++) f << "url = \"" << url("/s/" + std::to_string(i) + ".txt") << "\"\noutput = \"/dev/null\"\n";
    }
    std::string cmd = "curl -s -K " + cfg;
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("curl failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_Http_1000Small)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_1000Small)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CookieHeader256(benchmark::State& state) {
    CookieJar j;
    httpstate::jar_new(j);
    (void)httpstate::jar_init(j);
    const std::string host = "www.example.com", path = "/a/b/c?q=1";
    for (int i = 0; i < 256; i++) {
        // Paths and domains vary but all fit the request: cookie4 gets Path=/a and no Domain,
        // cookie9 gets Path=/ and Domain=example.com. No cookie is ruled out by host or path.
        std::string c = "cookie" + std::to_string(i) + "=value" + std::to_string(i) + "; Path=/" +
                        (i % 3 ? "a" : "") + "; Max-Age=3600" + (i % 2 ? "; Domain=example.com" : "");
        (void)httpstate::jar_set_cookie_ex(j, B(c), c.size(), B(host), host.size(), B(path), path.size(), 1000, 0, 1);
    }
    Buf out;
    mem::buf_new(out);
    for (auto _ : state) {
        // Resets the length and keeps the memory, so later iterations can reuse the buffer.
        out.len = 0;
        benchmark::DoNotOptimize(
            httpstate::jar_header_ex(j, B(host), host.size(), B(path), path.size(), 1, 1000, out, 1, 1));
    }
    mem::buf_free(out);
    httpstate::jar_free(j);
}
BENCHMARK(BM_CookieHeader256)->Unit(benchmark::kMicrosecond);

}  // namespace
