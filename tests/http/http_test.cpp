// The HTTP client against real servers on loopback: nginx (keep-alive, gzip, ETag and 304,
// chunked, redirects, large files), python3's http.server (HTTP/1.0 bodies ending at the close)
// and a scripted hostile server (tests/http/http_hostile.py); plus the pure parts: request
// writer, head parser, cache, cookie jar, dates.
#include "http/http.h"
#include "common/loopback.h"
#include "tls/tls.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "http/http_tls.h"
#include "http/https.h"

namespace {

// Runs the HTTP client against servers started for the purpose and checks its offline parts with
// fixed input. The suite set-up makes a temporary web root, certificates and configuration, starts
// the servers and records their ports and pids in the globals. Each fixture test then gets a fresh
// client c and answer r, which get() drives. Loads are judged by r and by counters in c such as
// sockets and requests, so what one load leaves behind matters to the next in the same test.
const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string S(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
std::string S(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

using loopback::only_loopback;

using loopback::spawn;

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The
// socket is closed before returning so that the server started next can bind that number itself.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7f000001);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Tries to connect until the server accepts, pausing 25 ms after each failure, so a server that
// never comes up costs about 5 seconds. A new socket is made for each try because a socket whose
// connect failed can't be relied on for another.
bool port_up(int port) {
    for (int i = 0; i < 200; i++) {  // bounded: each try is a connect on loopback or a 25 ms poll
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

// Waits up to 10 seconds for a server to print its port. One byte of the zeroed buffer is left
// unread so that atoi finds an end. A time-out or a closed pipe gives -1 and text without a number
// gives 0, so callers must test for a value above 0.
int read_port(int fd) {
    pollfd pf{fd, POLLIN, 0};
    char buf[16] = {};
    if (poll(&pf, 1, 10000) != 1) return -1;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    return n > 0 ? atoi(buf) : -1;
}

std::string g_dir;
pid_t g_nginx = -1, g_py = -1, g_hostile = -1;
int g_tls_port = 0, g_nginx_port = 0, g_py_port = 0, g_hostile_port = 0, g_hostile_fd = -1, g_py_fd = -1;
// g_up becomes true only when all three plain servers answer. g_have_tls is kept apart so that a
// machine without a working openssl skips the TLS tests and still runs the others.
bool g_up = false, g_have_tls = false;
std::string g_big;  // 32 MiB file contents

void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

}  // namespace

// Starts the servers once; every test that needs them is skipped outside a loopback namespace.
class HttpNet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves g_up false, and that is what makes SetUp skip each test.
        if (!only_loopback()) return;
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/http_test_XXXXXX";
        g_dir = mkdtemp(tmpl);
        std::string www = g_dir + "/www";
        mkdir(www.c_str(), 0755);
        mkdir((www + "/fresh").c_str(), 0755);
        mkdir((www + "/chunked").c_str(), 0755);
        write_file(www + "/small.html", "<p>hello</p>");
        write_file(www + "/fresh/a.html", "fresh body");
        write_file(www + "/text.txt", std::string(5000, 'a') + "end");
        g_big.resize(32u << 20);
        // The letters step by 7 and shift by one more at each 4096-byte block: bytes 0 and 1 are
        // 'a' and 'h', and byte 4096 is 'v' where the plain step would give 'u'. Blocks swapped or
        // repeated in transit therefore tend to show up in the comparison.
        for (size_t i = 0; i < g_big.size(); i++) g_big[i] = char('a' + (i * 7 + i / 4096) % 26);
        write_file(www + "/big.bin", g_big);
        write_file(www + "/chunked/c.bin", g_big.substr(0, 100000));
        // Both ports must be known before the configuration text is put together, since it
        // contains them as literal numbers.
        g_nginx_port = free_port();
        g_tls_port = free_port();
        // A test CA and a server certificate for localhost, 127.0.0.1 and ::1.
        std::string d = g_dir;
        // The steps are joined with &&, so a failure anywhere gives a non-zero status and turns
        // the TLS tests off. The names in ext let the one certificate match each of the hosts the
        // tests connect to.
        std::string gen = "cd " + d + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\\n' > ext && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj /CN=TamrelTestCA >/dev/null 2>&1 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout srv.key -out srv.csr "
            "-subj /CN=localhost >/dev/null 2>&1 && "
            "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 "
            "-extfile ext >/dev/null 2>&1";
        g_have_tls = system(gen.c_str()) == 0;
        // With daemon and master process off, the spawned pid is the one nginx process, so
        // stopping that pid stops the server. The temp paths point into the test directory so that
        // no system directory has to be writable. Server-side includes under /chunked/ give bodies
        // of unknown length, which nginx sends chunked without gzip. The TLS server block is added
        // only when the certificates exist, because nginx refuses to start without them.
        std::string conf = "daemon off; master_process off; worker_processes 1; pid " + g_dir + "/nginx.pid;\n"
            "error_log " + g_dir + "/error.log;\nevents { worker_connections 256; }\n"
            "http { access_log off; client_body_temp_path " + g_dir + "/cb; proxy_temp_path " + g_dir + "/px;\n"
            "fastcgi_temp_path " + g_dir + "/fc; uwsgi_temp_path " + g_dir + "/uw; scgi_temp_path " + g_dir + "/sc;\n"
            "keepalive_requests 100000; keepalive_timeout 60s;\n"
            "types { text/html html; text/plain txt; application/octet-stream bin; }\n"
            "charset_types text/html; \n"
            "server { listen 127.0.0.1:" + std::to_string(g_nginx_port) + "; root " + www + ";\n"
            " gzip on; gzip_types text/plain application/octet-stream; gzip_min_length 1; gzip_comp_level 1;\n"
            " location = /small.html { charset utf-8; }\n"
            " location /fresh/ { add_header Cache-Control \"max-age=60\"; }\n"
            " location /chunked/ { ssi on; ssi_types *; gzip off; }\n"
            " location = /r1 { return 302 /small.html; }\n"
            " location = /r-abs { return 301 http://127.0.0.1:" + std::to_string(g_nginx_port) + "/r1; }\n"
            " location = /self { return 302 /self; }\n"
            "}\n" + (g_have_tls ? "server { listen 127.0.0.1:" + std::to_string(g_tls_port) + " ssl; listen [::1]:" +
            std::to_string(g_tls_port) + " ssl; ssl_certificate " + d + "/srv.pem; ssl_certificate_key " + d +
            "/srv.key; ssl_protocols TLSv1.2 TLSv1.3; root " + www + "; add_header Strict-Transport-Security \"max-age=600\"; }\n" : std::string()) +
            "}\n";
        write_file(g_dir + "/nginx.conf", conf);
        g_nginx = spawn({"nginx", "-p", g_dir, "-c", g_dir + "/nginx.conf"}, nullptr);
        const char* py = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        g_hostile = spawn({py, "tests/http/http_hostile.py"}, &g_hostile_fd);
        // This server chooses its own port and prints it, unlike the other two, which are handed
        // one from free_port().
        g_hostile_port = read_port(g_hostile_fd);
        g_py_port = free_port();
        g_py = spawn({py, "-m", "http.server", "--bind", "127.0.0.1", "--directory", www,
                      std::to_string(g_py_port)}, &g_py_fd);
        g_up = port_up(g_nginx_port) && g_hostile_port > 0 && port_up(g_py_port);
    }
    static void TearDownTestSuite() {
        for (pid_t* p : {&g_nginx, &g_py, &g_hostile}) {
            // The check matters because kill with -1 signals every process the user may signal; -1
            // is the value of a server that was never started.
            if (*p > 0) {
                kill(*p, SIGTERM);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
        }
        // An empty g_dir means set-up returned early and there is nothing to delete.
        if (!g_dir.empty()) {
            std::string cmd = "rm -rf " + g_dir;  // our own mkdtemp directory
            (void)!system(cmd.c_str());
        }
    }
    void SetUp() override {
        if (!g_up) GTEST_SKIP() << "needs the loopback namespace and nginx/python3";
        http::client_new(c);
        // The cookie jar and the cache need their own initialisation after client_new. A test that
        // replaces c and goes on using them has to repeat these steps.
        ASSERT_TRUE(httpstate::jar_init(c.jar));
        ASSERT_EQ(httpstate::cache_init(c.cache), 1);
        c.timeout_ms = 5000;
        http::resp_new(r);
    }
    void TearDown() override {
        http::resp_free(r);
        http::client_free(c);
    }
    std::string ng(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_nginx_port) + path; }
    std::string hs(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_hostile_port) + path; }
    // Each call uses the same c and r, so connections, cookies and cached answers carry over to
    // the next call, and r describes the latest answer only.
    FetchResult get(const std::string& u) { return http::http_get(c, B(u), u.size(), r); }
    HttpClient c;
    HttpResp r;
};

TEST_F(HttpNet, KeepAliveReusesOneConnection) {
    for (int i = 0; i < 5; i++) {
        FetchResult f = get(ng("/small.html"));
        ASSERT_EQ(f.err, 0u);
        EXPECT_EQ(S(r.body), "<p>hello</p>");
        EXPECT_EQ(r.status, 200u);
    }
    // Five loads over one socket leave at least four that reused it. The cache doesn't spoil the
    // count, because this page has no max-age and is asked for again each time.
    EXPECT_EQ(c.sockets, 1u);
    EXPECT_GE(c.reused, 4u);
    EXPECT_EQ(S(r.media, r.media_len), "text/html");
    EXPECT_EQ(S(r.charset, r.charset_len), "utf-8");
}

TEST_F(HttpNet, GzipChunkedAndLargeBodies) {
    // With the cache on, the second load of big.bin could be answered by a 304, and the gzip path
    // would go untested.
    c.cache_on = 0;
    ASSERT_EQ(get(ng("/text.txt")).err, 0u);
    const uint8_t* v;
    uint64_t n = http::resp_header(r, "Content-Encoding", v);
    EXPECT_EQ(S(v, n), "gzip");
    EXPECT_EQ(S(r.body), std::string(5000, 'a') + "end");
    // wire_len counts the body as sent, before decoding, so it must be smaller than the 5003 bytes
    // of text.
    EXPECT_LT(r.wire_len, 5003u);
    EXPECT_GT(r.chunks, 0u);  // nginx compresses on the fly into a chunked body

    ASSERT_EQ(get(ng("/chunked/c.bin")).err, 0u);
    EXPECT_GT(r.chunks, 0u);
    EXPECT_EQ(S(r.body), g_big.substr(0, 100000));

    // Without gzip the 32 MiB file arrives as it is; the same file is then fetched compressed, so
    // both ways of receiving it must yield identical bytes.
    c.gzip = 0;
    ASSERT_EQ(get(ng("/big.bin")).err, 0u);
    EXPECT_EQ(r.body.len, 32u << 20);
    EXPECT_TRUE(S(r.body) == g_big);
    c.gzip = 1;
    ASSERT_EQ(get(ng("/big.bin")).err, 0u);  // 32 MiB decoded: exactly at the limit
    EXPECT_TRUE(S(r.body) == g_big);
}

TEST_F(HttpNet, EtagRevalidationRestoresContentType) {
    ASSERT_EQ(get(ng("/small.html")).err, 0u);
    EXPECT_EQ(r.from_cache, 0);
    uint64_t sent = c.requests;
    ASSERT_EQ(get(ng("/small.html")).err, 0u);  // stale: revalidated with If-None-Match, answered 304
    // The request counter proves that the server was asked, while from_cache shows that the body
    // came from the store. The caller sees the stored 200 and not the 304.
    EXPECT_EQ(c.requests, sent + 1);
    EXPECT_EQ(r.from_cache, 1);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(S(r.body), "<p>hello</p>");
    EXPECT_EQ(S(r.media, r.media_len), "text/html");
    EXPECT_EQ(S(r.charset, r.charset_len), "utf-8");
    const uint8_t* v;
    uint64_t n = http::resp_header(r, "Content-Type", v);
    EXPECT_EQ(S(v, n), "text/html; charset=utf-8");
    EXPECT_EQ(http::resp_header(r, "ETag", v), 0u);  // the 304's head is gone
}

// A history traversal (a tab shown again, Back) takes the stored answer without asking the server,
// stale or not; an ordinary load of the same address revalidates it.
TEST_F(HttpNet, HistoryTraversalServesStaleAnswerFromCache) {
    ASSERT_EQ(get(ng("/small.html")).err, 0u);
    const uint64_t sent = c.requests;
    c.history_nav = 1;
    ASSERT_EQ(get(ng("/small.html")).err, 0u);
    c.history_nav = 0;
    EXPECT_EQ(c.requests, sent);
    EXPECT_EQ(r.from_cache, 1);
    EXPECT_EQ(S(r.body), "<p>hello</p>");
    EXPECT_EQ(S(r.media, r.media_len), "text/html");
    c.history_nav = 1;
    ASSERT_EQ(get(ng("/text.txt")).err, 0u);  // nothing stored: fetched
    c.history_nav = 0;
    EXPECT_EQ(c.requests, sent + 1);
    // With the flag off again the stored page is revalidated, so the total is two: the fetch of
    // text.txt and this one.
    ASSERT_EQ(get(ng("/small.html")).err, 0u);
    EXPECT_EQ(c.requests, sent + 2);
}

TEST_F(HttpNet, FreshCacheAnswersFromMemoryAfterRedirect) {
    ASSERT_EQ(get(ng("/fresh/a.html")).err, 0u);
    uint64_t sent = c.requests;
    ASSERT_EQ(get(ng("/fresh/a.html")).err, 0u);
    // The path sends max-age=60, so within that minute the second load makes no request at all.
    EXPECT_EQ(c.requests, sent);
    EXPECT_EQ(r.from_cache, 1);
    EXPECT_EQ(S(r.body), "fresh body");
    EXPECT_EQ(S(r.media, r.media_len), "text/html");

    FetchResult f = get(ng("/r-abs"));
    ASSERT_EQ(f.err, 0u);
    // /r-abs leads to /r1 and /r1 to /small.html, which makes two hops; final_url must name the
    // last address and not the one asked for.
    EXPECT_EQ(r.hops, 2u);
    EXPECT_EQ(S(r.body), "<p>hello</p>");
    EXPECT_EQ(S(r.final_url, r.final_url_len), ng("/small.html"));
    EXPECT_EQ(get(ng("/self")).err, uint32_t(RedirectLoop));
}

TEST_F(HttpNet, Http10BodyEndsAtClose) {
    std::string u = "http://127.0.0.1:" + std::to_string(g_py_port) + "/text.txt";
    c.gzip = 0;
    ASSERT_EQ(get(u).err, 0u);
    EXPECT_EQ(r.body.len, 5003u);
    EXPECT_EQ(c.live, 0);  // an HTTP/1.0 answer without keep-alive is not reused
    ASSERT_EQ(get(hs("/close-body")).err, 0u);
    EXPECT_EQ(S(r.body), std::string(70000, 'c'));
    // No framing bytes exist in a body that ends at the close, so the wire length equals the 70000
    // bytes of content.
    EXPECT_EQ(r.wire_len, 70000u);
}

TEST_F(HttpNet, HostileAnswersFailClearlyAndCloseTheConnection) {
    // Pairs a path of the scripted server with the error the client must report. The errors tell
    // apart a bad head, a body that breaks off, a coding that can't be decoded and a size over the
    // limit, so a change that only moves a failure to another stage is caught too.
    struct Case {
        const char* path;
        uint32_t err;
    } cases[] = {
        {"/folded", Header},     {"/cl-letters", Header}, {"/cl-25", Header},   {"/cl-20", Header},
        {"/cut", Body},          {"/bomb", TooLarge},     {"/endless", TooLarge}, {"/chunkedgzip", Body},
        {"/badgzip", Encoding},  {"/br", Encoding},       {"/status2", Status}, {"/loop", RedirectLoop},
        {"/h1000", Header},  // its Content-Length lies past the indexed headers
        {"/hints-endless", Header}, {"/trailers", Body},
    };
    for (const Case& k : cases) {
        // Open a connection with a good answer first: the failure must not leave it for reuse.
        ASSERT_EQ(get(hs("/chain/0")).err, 0u) << k.path;
        FetchResult f = get(hs(k.path));
        EXPECT_EQ(f.err, k.err) << k.path;
        EXPECT_EQ(f.delivered, 0) << k.path;
        // A redirect loop is made of well-formed answers, so the connection is still in step and
        // may be kept. The other failures leave unread or doubtful bytes behind, which a later
        // request could take for its own answer.
        if (k.err != RedirectLoop) { EXPECT_EQ(c.live, 0) << k.path; }
    }
}

TEST_F(HttpNet, OddButValidAnswers) {
    ASSERT_EQ(get(hs("/chunkext")).err, 0u);
    EXPECT_EQ(S(r.body), "abc" + std::string(26, 'z'));
    EXPECT_EQ(r.chunks, 2u);
    // 3 + 26 bytes of chunk data give 29; the size lines and their extensions are not counted.
    EXPECT_EQ(r.wire_len, 29u);
    ASSERT_EQ(get(hs("/gzipchunked")).err, 0u);  // Transfer-Encoding "gzip, chunked" frames as chunked
    EXPECT_EQ(http::resp_header_count(r), 1u);
    ASSERT_EQ(get(hs("/h130")).err, 0u);
    // The header index stops at 128 entries, yet the answer is still accepted and its body read
    // correctly.
    EXPECT_EQ(r.header_count, 128u);
    EXPECT_EQ(S(r.body), "ok");
    ASSERT_EQ(get(hs("/deflate-raw")).err, 0u);
    EXPECT_EQ(S(r.body), "raw deflate body");
    // Interim answers are skipped; the final one is the answer, and the connection stays in step.
    ASSERT_EQ(get(hs("/hints")).err, 0u);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(S(r.body), "final");
    ASSERT_EQ(get(hs("/chain/0")).err, 0u);
    EXPECT_EQ(r.status, 200u);
    // A bare-LF head never ends: the server closes and the read says so.
    EXPECT_EQ(get(hs("/barelf")).err, uint32_t(Closed));
}

TEST_F(HttpNet, RedirectLimitsAndMethods) {
    // The limit is inclusive: 20 redirects are followed and the twenty-first ends the load.
    c.max_redirects = 20;
    ASSERT_EQ(get(hs("/chain/20")).err, 0u);
    EXPECT_EQ(r.hops, 20u);
    EXPECT_EQ(get(hs("/chain/21")).err, uint32_t(TooManyRedirects));
    std::string u = hs("/post303");
    // A 303 turns the POST into a GET and drops the body, so the echoed request must have no
    // Content-Length. The lower-case method checks that the rule doesn't depend on case.
    ASSERT_EQ(http::http_fetch(c, B("post"), 4, B(u), u.size(), B("abcde"), 5, B("text/plain"), 10, r).err, 0u);
    EXPECT_EQ(S(r.body).substr(0, 10), "GET /echo ");
    EXPECT_EQ(S(r.body).find("Content-Length"), std::string::npos);
    u = hs("/post307");
    // A 307 has to repeat the request unchanged, with its method, its 5-byte body and its content
    // type.
    ASSERT_EQ(http::http_fetch(c, B("POST"), 4, B(u), u.size(), B("abcde"), 5, B("text/plain"), 10, r).err, 0u);
    EXPECT_EQ(S(r.body).substr(0, 11), "POST /echo ");
    EXPECT_NE(S(r.body).find("Content-Length: 5\r\nContent-Type: text/plain"), std::string::npos);
}

TEST_F(HttpNet, SlowServerTimesOutWithoutReuse) {
    // The time-out is spent once: not again in a blocking read after a breathing wait, and not
    // again by trying the request anew.
    c.timeout_ms = 200;
    // The first round waits in the plain way, the second with a breathing hook installed; both
    // must keep to the same time-out.
    for (bool breathing : {false, true}) {
        if (breathing) http::http_atem_setzen([](uint32_t) {});
        uint64_t t0 = http::tap_now_us();
        FetchResult f = get(hs("/slow"));
        uint64_t took_ms = (http::tap_now_us() - t0) / 1000;
        // The hook is set without naming a client, so it would outlive this test. It is cleared
        // before the checks run.
        http::http_atem_setzen(nullptr);
        EXPECT_EQ(f.err, uint32_t(Recv));
        EXPECT_EQ(c.live, 0);
        EXPECT_GE(took_ms, 190u) << breathing;
        // A time-out of 200 ms spent twice would take about 400 ms, so the bound of 390 tells one
        // wait from two.
        EXPECT_LT(took_ms, 390u) << "waited twice, breathing " << breathing;
    }
}

TEST_F(HttpNet, HaltEndsAWaitingLoadAtOnce) {
    // The window closing: the next breath's question ends the wait, long before the time-out.
    c.timeout_ms = 5000;
    http::http_atem_setzen([](uint32_t) {});
    static int asked = 0;
    // The counter is static because a lambda that becomes a plain function pointer can't capture a
    // local. It is reset here so that running the test again in the same process starts from zero.
    asked = 0;
    // The first three questions are answered with no and the fourth with yes, so the load has
    // already begun to wait when it is stopped.
    http::http_halt_setzen([] { return ++asked > 3; });
    uint64_t t0 = http::tap_now_us();
    FetchResult f = get(hs("/slow"));
    uint64_t took_ms = (http::tap_now_us() - t0) / 1000;
    http::http_halt_setzen(nullptr);
    http::http_atem_setzen(nullptr);
    EXPECT_NE(f.err, 0u);
    EXPECT_LT(took_ms, 1000u);
    EXPECT_EQ(c.live, 0);
}

TEST_F(HttpNet, DeadReusedConnectionRetriedOnlyForSafeMethods) {
    // The answer leaves c holding a connection that the server then closes. The next GET must
    // notice this and go out again on a new connection without reporting an error.
    ASSERT_EQ(get(hs("/closeafter")).err, 0u);
    // The peer has closed the idle connection; the client still holds it.
    ASSERT_EQ(get(hs("/chain/0")).err, 0u);
    EXPECT_EQ(S(r.body), "done");
    ASSERT_EQ(get(hs("/closeafter")).err, 0u);
    std::string u = hs("/postcount");
    FetchResult f = http::http_fetch(c, B("POST"), 4, B(u), u.size(), B("x"), 1, nullptr, 0, r);
    // Either the write already failed (then the unsent request goes again) or the POST is not
    // repeated after it was sent.
    if (f.err == 0) EXPECT_EQ(S(r.body), "1");
    else EXPECT_TRUE(f.err == Recv || f.err == Closed);
}

TEST_F(HttpNet, RequestsWithBadTokensAreRefusedBeforeSending) {
    // Four of the five loads below are refused and one is sent, so the counter may rise by exactly
    // one.
    uint64_t before = c.requests;
    std::string u = hs("/echo");
    EXPECT_EQ(http::http_fetch(c, B("GE T"), 4, B(u), u.size(), nullptr, 0, nullptr, 0, r).err, uint32_t(Header));
    // The line break inside the content type would start a header line of its own if it were
    // written out.
    EXPECT_EQ(http::http_fetch(c, B("POST"), 4, B(u), u.size(), B("x"), 1, B("a\r\nX: y"), 7, r).err,
              uint32_t(Header));
    http::client_set_headers(c, B("X-Bad Name: v\r\n"), 15);
    EXPECT_EQ(get(u).err, uint32_t(Header));
    // The explicit length of 11 reaches past the zero byte in the value; measuring the string with
    // strlen would hide the rest from the check.
    http::client_set_headers(c, B("X-Ok: v\0w\r\n"), 11);
    EXPECT_EQ(get(u).err, uint32_t(Header));
    http::client_set_headers(c, B("X-Ok: fine\r\n"), 12);
    EXPECT_EQ(get(u).err, 0u);
    EXPECT_EQ(c.requests, before + 1);
    EXPECT_NE(S(r.body).find("X-Ok: fine\r\nConnection: keep-alive"), std::string::npos);
}

TEST_F(HttpNet, CookiesTravelBothWays) {
    // Once percent-decoded, the query holds three cookies: a=1, then s=2 and n=3, both with
    // Secure. Over plain HTTP the first alone may be stored.
    std::string u = hs("/cookie?a%3D1&s%3D2%3B%20Secure&n%3D3%3B%20SameSite%3DNone%3B%20Secure");
    ASSERT_EQ(get(u).err, 0u);
    EXPECT_EQ(httpstate::jar_count(c.jar), 1u);  // Secure cookies only from https
    ASSERT_EQ(get(hs("/echo")).err, 0u);
    EXPECT_NE(S(r.body).find("Cookie: a=1\r\n"), std::string::npos);
}

TEST_F(HttpNet, HstsHostIsUpgradedBeforeSending) {
    HstsStore h;
    hsts::hsts_new(h);
    ASSERT_TRUE(hsts::hsts_init(h));
    // localhost reaches the plain server, which answers /echo over plain HTTP; once the name is
    // an HSTS host the request must go out as https, fail the handshake and send nothing.
    std::string u = "http://localhost:" + std::to_string(g_hostile_port) + "/echo";
    ASSERT_EQ(get(u).err, 0u);
    EXPECT_EQ(c.requests, 1u);
    // A new client starts with its request counter at zero and without the open connection or
    // stored answer of the first load, so the check for zero requests below speaks for the
    // upgraded load alone.
    http::client_free(c);
    http::client_new(c);
    ASSERT_TRUE(httpstate::jar_init(c.jar));
    ASSERT_EQ(httpstate::cache_init(c.cache), 1);
    c.timeout_ms = 5000;
    // The rule is stored with the real clock, since the client's own lookup is given no time by
    // the test.
    ASSERT_TRUE(hsts::hsts_set(h, B("localhost"), 9, 1000, 0, httpstate::now_unix()));
    http::client_set_hsts(c, &h);
    FetchResult f = get(u);
    EXPECT_NE(f.err, 0u);
    EXPECT_EQ(c.requests, 0u);
    hsts::hsts_free(h);
}

TEST_F(HttpNet, MixedContentOnSecurePage) {
    Url page;
    ASSERT_TRUE(url::url_parse(B("https://secure.test/"), 20, page));
    http::client_set_initiator(c, &page, 0, https::K_SCRIPT);
    EXPECT_EQ(get(hs("/echo")).err, 0u);  // loopback counts as potentially trustworthy
    std::string u = "http://example.test:" + std::to_string(g_hostile_port) + "/echo";
    EXPECT_EQ(get(u).err, uint32_t(Blocked));
    // The blocked load isn't counted, so nothing was sent for it; the one request is the loopback
    // load before it.
    EXPECT_EQ(c.requests, 1u);
}

// ---- Pure parts

TEST(HttpHead, ParseHeadCases) {
    // Status and count are compared only where err is 0, so their values in the failing rows have
    // no effect. The accepted rows show that the reason text may be absent, that the protocol name
    // may be in lower case and that a header may have an empty value.
    struct Case {
        const char* head;
        uint32_t err;
        uint32_t status;
        uint64_t count;
    } cases[] = {
        {"HTTP/1.1 200\r\n\r\n", 0, 200, 0},
        {"http/1.0 404 Not Found\r\nA:b\r\nC:   \r\n\r\n", 0, 404, 2},
        {"HTTP/1.1 20 OK\r\n\r\n", Status, 0, 0},
        {"HTTP/1 200 OK\r\n\r\n", Status, 0, 0},
        {"HTTP/1.1 200 OK\r\n\tX: y\r\n\r\n", Header, 200, 0},
        {"HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", Header, 200, 0},
        {"HTTP/1.1 200 OK\r\n: v\r\n\r\n", Header, 200, 0},
    };
    for (const Case& k : cases) {
        HttpResp r;
        http::resp_new(r);
        mem::buf_append(r.head, k.head, strlen(k.head));
        EXPECT_EQ(http::parse_head(r), k.err) << k.head;
        if (!k.err) {
            EXPECT_EQ(r.status, k.status);
            EXPECT_EQ(r.header_count, k.count);
        }
        http::resp_free(r);
    }
}

TEST(HttpHead, FulfilAndHeaderLookup) {
    HttpResp r;
    http::resp_new(r);
    TapVerdict v;
    http::verdict_new(v);
    v.status = 404;
    // The head is given without a status line and without a closing blank line; the status comes
    // from v.status instead.
    const char* h = "Content-Type: text/plain; Charset=\"UTF-8\"\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2";
    v.head = B(h);
    v.head_len = strlen(h);
    v.resp_body = B("x");
    v.resp_body_len = 1;
    ASSERT_EQ(http::fulfil(r, v), 0u);
    EXPECT_EQ(r.status, 404u);
    EXPECT_EQ(r.header_count, 3u);
    EXPECT_EQ(S(r.media, r.media_len), "text/plain");
    EXPECT_EQ(S(r.charset, r.charset_len), "utf-8");
    const uint8_t* val;
    EXPECT_EQ(S(val, http::resp_header(r, "set-cookie", val)), "b=2");
    const uint8_t *nm, *vv;
    uint64_t nn, vn;
    // Valid positions are 0 to 2, so 3 is the first one past the end. The call returns 0 and also
    // clears the name pointer.
    EXPECT_EQ(http::resp_header_at(r, 3, nm, nn, vv, vn), 0);
    EXPECT_EQ(nm, nullptr);
    // Only one byte lies behind resp_body, so the size must be refused before any copying starts.
    v.resp_body_len = http::BODY_MAX + 1;
    EXPECT_EQ(http::fulfil(r, v), uint32_t(TooLarge));
    http::resp_free(r);
}

TEST(HttpHead, ContentLengthAndCacheControl) {
    uint64_t n;
    EXPECT_EQ(http::parse_content_length(B("1234"), 4, n), 0u);
    EXPECT_EQ(n, 1234u);
    // 23 zeros and then 12 make 25 characters, so the number of digits alone must not decide about
    // overflow.
    EXPECT_EQ(http::parse_content_length(B("0000000000000000000000012"), 25, n), 0u);  // leading zeros only
    // This is the largest 64-bit value and is refused, while the nineteen nines on the next line
    // are accepted.
    EXPECT_EQ(http::parse_content_length(B("18446744073709551615"), 20, n), uint32_t(Header));
    EXPECT_EQ(http::parse_content_length(B("9999999999999999999"), 19, n), 0u);
    EXPECT_EQ(http::parse_content_length(B("12a"), 3, n), uint32_t(Header));
    EXPECT_EQ(http::parse_content_length(B("1, 1"), 4, n), uint32_t(Header));
    // Both flags start at the opposite of what is expected, so the checks pass only if the calls
    // have written them.
    uint8_t st = 1, rv = 0;
    EXPECT_EQ(http::cache_control(B("no-cache, max-age=60"), 20, st, rv), 60);
    EXPECT_EQ(rv, 1);
    // The second max-age is malformed and doesn't displace the valid 10 before it.
    EXPECT_EQ(http::cache_control(B("max-age=10, max-age=1x"), 22, st, rv), 10);
    // Without a max-age the result is -1, which keeps "none given" apart from an age of 0.
    EXPECT_EQ(http::cache_control(B("no-store"), 8, st, rv), -1);
    EXPECT_EQ(st, 0);
}

TEST(HttpRequest, WriterOrderAndHost) {
    HttpClient c;
    http::client_new(c);
    ASSERT_TRUE(httpstate::jar_init(c.jar));
    Url u;
    Buf out;
    mem::buf_new(out);
    ASSERT_TRUE(url::url_parse(B("https://h.test:8443?q"), 21, u));
    // The URL has no path, so the writer has to put "/" before the query. Port 8443 isn't the
    // default for https and therefore appears in Host.
    http::build_request(c, u, B("POST"), 4, B("hello"), 5, B("text/plain"), 10, nullptr, 0, nullptr, 0, out);
    EXPECT_EQ(S(out),
              "POST /?q HTTP/1.1\r\nHost: h.test:8443\r\nUser-Agent: Vusk/B4\r\nAccept: */*\r\n"
              "Accept-Encoding: gzip\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n"
              "Connection: keep-alive\r\n\r\nhello");
    ASSERT_TRUE(url::url_parse(B("http://h.test:443/"), 18, u));
    c.gzip = 0;
    c.keepalive = 0;
    // Port 443 is the default for https but not for http, so Host keeps it. With no body, the
    // content type passed in is left out together with Content-Length. The buffer still holds the
    // first request, so the check also shows that the writer starts it afresh.
    http::build_request(c, u, B("POST"), 4, nullptr, 0, B("text/plain"), 10, nullptr, 0, nullptr, 0, out);
    EXPECT_EQ(S(out),
              "POST / HTTP/1.1\r\nHost: h.test:443\r\nUser-Agent: Vusk/B4\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    mem::buf_free(out);
    http::client_free(c);
}

TEST(HttpErrors, NamesRoundTrip) {
    // Turns each code from 1 to 17 into its other form and back, which catches an entry missing or
    // doubled on either side.
    for (uint32_t e = 1; e <= 17; e++) EXPECT_EQ(http::err_of(http::err_num(e)), e);
    Buf b;
    mem::buf_new(b);
    (void)http::fail_into(b, TooManyRedirects);
    EXPECT_EQ(S(b), "ERR TooManyRedirects\n");
    mem::buf_free(b);
}

TEST(HttpCache, FreshnessAndEviction) {
    HttpCache c;
    httpstate::cache_new(c);
    ASSERT_EQ(httpstate::cache_init(c), 1);
    ASSERT_EQ(httpstate::cache_store(c, B("a"), 1, 200, B("x"), 1, nullptr, 0, nullptr, 0, nullptr, 0, 60, 1000), 1);
    uint8_t fresh;
    // Stored at 1000 with an age of 60, the entry is fresh up to 1059 and stale from 1060 on. A
    // stale entry is still found, because revalidation needs it.
    EXPECT_EQ(httpstate::cache_lookup(c, B("a"), 1, 1059, fresh), 0);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(httpstate::cache_lookup(c, B("a"), 1, 1060, fresh), 0);
    EXPECT_EQ(fresh, 0);
    // With "a" these 31 keys make 32 entries, which fit without an eviction; the next new key has
    // to push one out.
    for (int i = 0; i < 31; i++) {
        std::string k = "k" + std::to_string(i);
        ASSERT_EQ(httpstate::cache_store(c, B(k), k.size(), 200, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, -1, 1), 1);
    }
    EXPECT_EQ(c.evictions, 0u);
    // Looking an entry up counts as using it. That leaves "k0" as the oldest, so it goes when
    // "new" is stored.
    EXPECT_EQ(httpstate::cache_lookup(c, B("a"), 1, 0, fresh), 0);  // "a" becomes the newest
    ASSERT_EQ(httpstate::cache_store(c, B("new"), 3, 200, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, -1, 1), 1);
    EXPECT_EQ(c.evictions, 1u);
    EXPECT_EQ(httpstate::cache_find(c, B("k0"), 2), -1);
    EXPECT_GE(httpstate::cache_find(c, B("a"), 1), 0);
    // A key of 769 bytes is too long and is refused with 0 rather than cut, since two cut keys
    // could become equal.
    std::string big(769, 'u');
    EXPECT_EQ(httpstate::cache_store(c, B(big), big.size(), 200, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, -1, 1), 0);
    httpstate::cache_free(c);
}

TEST(HttpDates, ThreeFormsAndLimits) {
    // The first three rows are one moment in the three HTTP date forms. Zero stands for an
    // unreadable date as well as for 1970 and earlier. Second 60 is accepted and runs on into the
    // next minute: 784111777 + 23 = 784111800.
    struct Case {
        const char* t;
        uint64_t v;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Wed, 01 Jan 1969 00:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 08:49:60 GMT", 784111800},
        {"Sun, 06 Nov 1994 24:00:00 GMT", 0},
        {"garbage", 0},
        {"", 0},
        {"Sun, 32 Nov 1994 08:49:37 GMT", 0},
    };
    for (const Case& k : cases) EXPECT_EQ(httpstate::http_date(B(k.t), strlen(k.t)), k.v) << k.t;
    const char* y69 = "Sunday, 06-Nov-69 08:49:37 GMT";
    // The two-digit year 69 must be read as 2069, which lies above 3000000000; read as 1969 it
    // would give 0.
    EXPECT_GT(httpstate::http_date(B(y69), strlen(y69)), 3000000000ull);
}

namespace {
// Writes one record of the prefetch list: a 4-byte length in the machine's byte order, then the
// address without a terminator. The records follow each other without padding.
void list_add(std::string& l, const std::string& u) {
    uint32_t n = uint32_t(u.size());
    l.append(reinterpret_cast<const char*>(&n), 4);
    l += u;
}
}  // namespace

TEST_F(HttpNet, PrefetchBatchesOneServerAndStopsAtAnother) {
    std::string l;
    for (int i = 0; i < 14; i++) list_add(l, ng(i % 2 ? "/small.html" : "/fresh/a.html"));
    list_add(l, hs("/echo"));
    PrefetchStrip s{};
    uint64_t n = http::pipe_batch(c, B(l), l.size(), s);
    // Fourteen addresses in a row belong to nginx, but one batch takes at most 12, all over a
    // single socket.
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(c.sockets, 1u);
    const uint8_t* body = nullptr;
    std::string k = ng("/small.html");
    EXPECT_EQ(S(body, http::strip_find(s, B(k), k.size(), body)), "<p>hello</p>");
    // Resume after the first batch: two more of nginx, then the other server is a batch of its own.
    uint64_t off = 0;
    // Steps over the 12 records already handled by reading each length and skipping 4 + n bytes,
    // so off ends on the thirteenth.
    for (int i = 0; i < 12; i++) {
        uint32_t n;
        memcpy(&n, l.data() + off, 4);
        off += 4 + n;
    }
    // The two remaining nginx addresses form a batch, which ends before /echo because that lives
    // on another port.
    EXPECT_EQ(http::pipe_batch(c, B(l) + off, l.size() - off, s), 2u);
    mem::buf_free(s.entries);
}

TEST_F(HttpNet, PrefetchHonoursSchemeShieldAndPageStore) {
    std::string l;
    list_add(l, "ftp://127.0.0.1/x");
    EXPECT_EQ(http::c071_schwung(c, B(l), l.size(), 0), 0u);
    EXPECT_EQ(c.sockets, 0u);
    l.clear();
    list_add(l, ng("/small.html"));
    c.shield = 1;
    // The hook returns 1 for any address, which here means refuse. The check on sockets shows that
    // it is asked before a connection is opened.
    c.shield_hook = [](uint64_t, const uint8_t*, uint64_t) -> uint32_t { return 1; };
    EXPECT_EQ(http::c071_schwung(c, B(l), l.size(), 0), 0u);
    EXPECT_EQ(c.sockets, 0u);
    c.shield = 0;
    // The page store is not part of c and so isn't renewed by the fixture; it is emptied here
    // before the test relies on its contents.
    http::vorrat_neue_seite();
    EXPECT_EQ(http::c071_schwung(c, B(l), l.size(), 0), 1u);
    const uint8_t* body;
    std::string k = ng("/small.html");
    // The result is the length of the stored body, 12 for "<p>hello</p>", and 0 when the address
    // isn't in the store.
    EXPECT_EQ(http::c071_vorrat_hole(B(k), k.size(), body), 12u);
    http::vorrat_neue_seite();  // the next navigation starts with an empty store
    EXPECT_EQ(http::c071_vorrat_hole(B(k), k.size(), body), 0u);
    EXPECT_EQ(http::c071_schwung(c, B(l), l.size(), 1), 1u);  // not JavaScript: read, not kept
    EXPECT_EQ(http::c071_vorrat_hole(B(k), k.size(), body), 0u);
}

// Ends a server the test started on every way out of the test, a failed assertion among them: a
// server left running keeps the test's output open and holds the test runner.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A cut connection over TLS: an answer is whole only when its framing is complete or, for one
// that runs to the close, when the closure alert came (RFC 9112 §9.8); TLS 1.3 and 1.2 agree.
TEST_F(HttpNet, TlsAnswersCutWithoutClosureAlert) {
    if (!g_have_tls) GTEST_SKIP() << "needs openssl for the test certificates";
    const char* py = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    int fd = -1;
    Reaper srv{spawn({py, "tests/http/tls_cut.py", g_dir + "/srv.pem", g_dir + "/srv.key"}, &fd)};
    // The server's first line names both ports; a busy machine may hand it over in pieces.
    pollfd pf{fd, POLLIN, 0};
    std::string line;
    char piece[64];
    ssize_t got = 0;
    while (line.find('\n') == std::string::npos && poll(&pf, 1, 30000) == 1 &&
           (got = read(fd, piece, sizeof piece)) > 0)
        line.append(piece, size_t(got));
    int p13 = 0, p12 = 0;
    // Both ports stay 0 if the line never came or can't be read, and the two assertions below then
    // stop the test.
    sscanf(line.c_str(), "%d %d", &p13, &p12);
    ASSERT_GT(p13, 0);
    ASSERT_GT(p12, 0);
    HttpTlsState t;
    httptls::state_new(t);
    ASSERT_EQ(httptls::load_trust(t, (g_dir + "/ca.pem").c_str()), 1u);
    httptls::attach(c, t);
    struct Case {
        const char* path;
        bool whole;
        const char* body;
    } cases[] = {
        {"/close-notify", true, "whole"},
        {"/length-then-cut", true, "full"},
        {"/cut-close", false, ""},
        {"/cut-length", false, ""},
        {"/cut-chunk", false, ""},
    };
    // Runs the same five paths against each port, so both protocol versions must come to the same
    // verdict on each cut.
    for (int port : {p13, p12}) {
        for (const Case& k : cases) {
            FetchResult f = get("https://127.0.0.1:" + std::to_string(port) + k.path);
            if (k.whole) {
                EXPECT_EQ(f.err, 0u) << k.path << " on " << port;
                EXPECT_EQ(S(r.body), k.body) << k.path;
            } else {
                EXPECT_NE(f.err, 0u) << k.path << " on " << port;
                // An error alone isn't enough: the part of the body that did arrive must not be
                // handed on as an answer.
                EXPECT_EQ(f.delivered, 0) << k.path;
            }
        }
    }
    // The connection was made with t, so it is dropped before t is freed. The client is then
    // replaced because it is still attached to t, and TearDown will free whatever c holds.
    http::drop_conn(c);
    httptls::state_free(t);
    http::client_free(c);
    http::client_new(c);
    if (fd >= 0) close(fd);
}

// Servers that speak only TLS 1.2 answer the first hello on its own connection: gnutls (which
// refuses a hello with only TLS 1.3 suites with handshake_failure) and openssl on P-256 and P-384.
TEST_F(HttpNet, HttpsReachesTls12OnlyServersOnOneConnection) {
    if (!g_have_tls) GTEST_SKIP() << "needs openssl for the test certificates";
    const std::string cert = g_dir + "/srv.pem", key = g_dir + "/srv.key";
    const std::vector<std::vector<std::string>> servers = {
        {"gnutls-serv", "--port", "{port}", "--http", "--priority", "NORMAL:-VERS-ALL:+VERS-TLS1.2", "--x509certfile",
         cert, "--x509keyfile", key},
        {"openssl", "s_server", "-accept", "127.0.0.1:{port}", "-tls1_2", "-www", "-groups", "P-256", "-cert", cert,
         "-key", key},
        {"openssl", "s_server", "-accept", "127.0.0.1:{port}", "-tls1_2", "-www", "-groups", "P-384", "-cert", cert,
         "-key", key},
    };
    // argv is copied on purpose, since the loop below writes the port into it in place of the
    // marker.
    for (std::vector<std::string> argv : servers) {
        const int port = free_port();
        for (std::string& a : argv) {
            size_t at = a.find("{port}");
            if (at != std::string::npos) a.replace(at, 6, std::to_string(port));
        }
        int out = -1;  // kept open: the servers write to it
        Reaper srv{spawn(argv, &out)};
        // The probe opens a connection of its own, which doesn't appear in c.sockets.
        ASSERT_TRUE(port_up(port)) << argv[0];
        HttpTlsState t;
        httptls::state_new(t);
        ASSERT_EQ(httptls::load_trust(t, (g_dir + "/ca.pem").c_str()), 1u);
        httptls::attach(c, t);
        // c serves all three servers in turn, so the socket check has to compare against the count
        // before this load.
        const uint64_t sockets = c.sockets;
        FetchResult f = get("https://localhost:" + std::to_string(port) + "/");
        EXPECT_EQ(f.err, 0u) << argv[0] << " " << argv.back() << " tls_err " << c.tls_err;
        // TLS 1.3 suites are numbered 0x13xx and the ECDHE suites of TLS 1.2 from 0xC000 up, so
        // the number shows which version was agreed.
        EXPECT_GE(c.last_suite, 0xC000u) << argv[0] << ": a TLS 1.2 suite";
        EXPECT_EQ(c.sockets, sockets + 1) << argv[0] << ": no second connection";
        http::drop_conn(c);
        httptls::state_free(t);
        if (out >= 0) close(out);
    }
    http::client_free(c);
    http::client_new(c);
}

TEST_F(HttpNet, HttpsOverTlsWithTestCa) {
    if (!g_have_tls) GTEST_SKIP() << "needs openssl for the test certificates";
    HttpTlsState t;
    httptls::state_new(t);
    ASSERT_EQ(httptls::load_trust(t, (g_dir + "/ca.pem").c_str()), 1u);
    httptls::attach(c, t);
    HstsStore h;
    hsts::hsts_new(h);
    ASSERT_TRUE(hsts::hsts_init(h));
    // The store is attached before the first load because the server's Strict-Transport-Security
    // header is learnt from those answers.
    http::client_set_hsts(c, &h);
    std::string port = std::to_string(g_tls_port);
    for (const std::string host : {"localhost", "127.0.0.1", "[::1]"}) {
        std::string u = "https://" + host + ":" + port + "/small.html";
        FetchResult f = get(u);
        ASSERT_EQ(f.err, 0u) << host << " tls_err " << c.tls_err;
        EXPECT_EQ(S(r.body), "<p>hello</p>") << host;
        EXPECT_NE(c.tls_minor, 0u);
    }
    // The three names reach the same server on the same port, yet each needs its own handshake: a
    // connection is reused only for the host it was made for.
    EXPECT_EQ(c.tls_handshakes, 3u);
    ASSERT_EQ(get("https://[::1]:" + port + "/small.html").err, 0u);
    EXPECT_EQ(c.tls_handshakes, 3u);  // reused
    // Learnt from the secure answer: a plain load of the host is now upgraded before it is sent.
    EXPECT_EQ(hsts::hsts_status(h, B(std::string("localhost")), 9, httpstate::now_unix()), 1u);
    uint64_t sent = c.requests;
    // The address says http but carries the TLS port. The load can succeed only if the upgrade
    // changes the scheme, keeps the port and happens before anything is sent.
    ASSERT_EQ(get("http://localhost:" + port + "/text.txt").err, 0u);
    EXPECT_EQ(c.requests, sent + 1);
    EXPECT_EQ(S(r.final_url, r.final_url_len).substr(0, 8), "https://");
    // Without the CA the certificate is refused and no fallback hides it.
    http::client_free(c);
    http::client_new(c);
    // This second state gets no load_trust call, so the test CA is unknown to it.
    HttpTlsState u;
    httptls::state_new(u);
    httptls::attach(c, u);
    EXPECT_EQ(get("https://localhost:" + port + "/small.html").err, uint32_t(Tls));
    EXPECT_EQ(c.tls_err, uint32_t(tls::TLS_CERTIFICATE)) << "refused by TLS 1.3 itself, not by a TLS 1.2 retry";
    // The same order as in the other TLS tests: first the connection, then the states it used, and
    // at the end a new client for TearDown to free.
    http::drop_conn(c);
    httptls::state_free(u);
    hsts::hsts_free(h);
    httptls::state_free(t);
    http::client_free(c);
    http::client_new(c);
}
