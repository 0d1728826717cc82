// fetch() against a loopback server of two ports (two origins) that records every request it
// gets (tests/bindings/net/fetch_server.py): redirects followed here one hop at a time with
// origin, cookies and CORS decided again per hop, the preflight, the failure of a request that
// broke off, and the bounded pump slices.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bindings/net/net.h"
#include "bindings/page_bed.h"
#include "common/loopback.h"
#include "http/http.h"
#include "http/httpstate.h"

namespace {

using page_bed::Page;

// The server is started once for the whole suite, so its process id and ports live outside the
// per-test fixture; -1 means there is none to stop.
pid_t g_server = -1;
// The ports of the two origins: the same host on another port is another origin. g_a holds the
// page, and a g_a of 0 makes each test skip.
int g_a = 0, g_b = 0;

// The path of a test: run() starts a fetch in the page, ticks drive it through the client c to the
// shared server, and log() asks the server what arrived. Page and client are new for each test,
// the server's record is not, so a test that counts or searches requests has to empty it first.
struct FetchNet : ::testing::Test {
    static void SetUpTestSuite() {
        // Outside the loopback namespace no server is started, and g_a stays 0.
        if (!loopback::only_loopback()) return;
        int fd = -1;
        // The script's path is relative, so the tests have to run from the root of the tree.
        g_server = loopback::spawn({"python3", "tests/bindings/net/fetch_server.py"}, &fd);
        char line[64] = {0};
        // One byte is read at a time, up to the newline, and read() blocks until the server has
        // written its ports. At most 63 bytes are stored, so the zeroed array always ends in a
        // terminator for sscanf.
        uint64_t n = 0;
        while (n + 1 < sizeof line && read(fd, line + n, 1) == 1 && line[n] != '\n') n++;
        close(fd);
        // Unless both numbers are read, both ports become 0 and the tests skip, rather than run
        // with one origin.
        if (std::sscanf(line, "%d %d", &g_a, &g_b) != 2) g_a = g_b = 0;
    }
    static void TearDownTestSuite() {
        if (g_server > 0) {
            kill(g_server, SIGTERM);
            // Waiting after the signal collects the child, so no zombie stays behind.
            waitpid(g_server, nullptr, 0);
            g_server = -1;
        }
    }
    Page p;
    HttpClient c;
    void SetUp() override {
        // The skip leaves SetUp before the client is set up.
        if (g_a == 0) GTEST_SKIP() << "needs the loopback namespace and python3";
        http::client_new(c);
        ASSERT_TRUE(httpstate::jar_init(c.jar));
        c.timeout_ms = 5000;
        // The page's address is on g_a, so relative fetches go there and its origin is what
        // requests to g_b are judged against.
        ASSERT_TRUE(p.load("<p>x</p>", page_url().c_str()));
        // The page needs the client before its first fetch is run. The log() that follows throws
        // away what earlier tests left on the server.
        netjs::netz_set_client(p.m->netz, &c);
        (void)log();
    }
    void TearDown() override {
        // TearDown runs after a skip too, when client_new was never called, so it tests the same
        // condition as SetUp.
        if (g_a != 0) http::client_free(c);
    }
    static std::string a(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_a) + path; }
    static std::string b(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_b) + path; }
    static std::string page_url() { return a("/page.html"); }
    std::string ev(const std::string& s) { return p.eval(s); }
    void settle() {
        for (int i = 0; i < 2000 && netjs::netz_pending(p.m->netz) > 0; i++) (void)script::machine_tick(*p.m, 0, 100);
        (void)script::machine_tick(*p.m, 0, 100);
    }
    // What the server got since the last call, one line per request.
    std::string log() {
        // A client of its own keeps this read away from the page's cookies and queue. The request
        // for /_log does not show up in the answer, otherwise the exact comparisons and line
        // counts below would be off.
        HttpClient lc;
        http::client_new(lc);
        HttpResp r;
        http::resp_new(r);
        const std::string u = a("/_log");
        (void)http::http_get(lc, reinterpret_cast<const uint8_t*>(u.data()), u.size(), r);
        // The text has to be copied before resp_free releases the body.
        std::string out(reinterpret_cast<const char*>(r.body.ptr), r.body.len);
        http::resp_free(r);
        http::client_free(lc);
        return out;
    }
    // Runs a fetch expression; its outcome as "type status url-tail body" or the error.
    std::string run(const std::string& expr) {
        // res is set back to null first, so a fetch that never settles reads as "null" and not as
        // the previous outcome. The third word is r.redirected: "basic 200 true end" is an answer
        // reached over a redirect.
        ev("var res = null; (" + expr +
           ").then(function (r) { return r.text().then(function (t) { res = r.type + ' ' + r.status + ' ' + "
           "r.redirected + ' ' + t; }); }, function (e) { res = 'error ' + e.message; });");
        settle();
        return ev("res");
    }
};

// Encodes an address so that it can be one parameter of another: a bare "&" in it would end the
// outer parameter. A colon becomes %3A. Encoding twice is intended for nested redirects, where the
// "%" itself becomes %25.
std::string enc(const std::string& s) {
    std::string o;
    // An unsigned char keeps bytes above 127 within the range std::isalnum accepts, and makes them
    // print as two hex digits.
    for (unsigned char ch : s) {
        if (std::isalnum(ch) || ch == '/' || ch == '.' || ch == '-' || ch == '_') o += char(ch);
        else {
            char h[4];
            std::snprintf(h, sizeof h, "%%%02X", ch);
            o += h;
        }
    }
    return o;
}

TEST_F(FetchNet, SameOriginGetAndPost) {
    EXPECT_EQ(run("fetch('/text?body=hi')"), "basic 200 false hi");
    // The whole log is compared, which also shows that one fetch made just one request. A "-"
    // stands for a field the request did not carry.
    EXPECT_EQ(log(), "GET /text?body=hi port=" + std::to_string(g_a) +
                         " origin=- cookie=- acrm=- acrh=- ctype=- body=-\n");
    EXPECT_EQ(run("fetch('/text', {method: 'POST', body: 'x\\u00e9'})"), "basic 200 false ok");
    EXPECT_NE(log().find("POST /text port=" + std::to_string(g_a) + " origin=- cookie=- acrm=- acrh=- ctype=text/plain;charset=UTF-8 body=xé"),
              std::string::npos);
}

TEST_F(FetchNet, CrossOriginCorsAndNoCors) {
    // An empty path gives scheme, host and port without a closing slash, the form an Origin header
    // has.
    const std::string origin = a("");
    EXPECT_EQ(run("fetch('" + b("/text?body=x&acao=" + enc(origin)) + "')"), "cors 200 false x");
    EXPECT_EQ(run("fetch('" + b("/text?body=x") + "')"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    // The answer that was just refused is let through as opaque, with its status and body hidden
    // from the script.
    EXPECT_EQ(run("fetch('" + b("/text?body=x") + "', {mode: 'no-cors'})"), "opaque 0 false ");
    EXPECT_EQ(run("fetch('" + b("/text?body=x") + "', {mode: 'same-origin'})"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    const std::string l = log();
    EXPECT_NE(l.find("origin=" + origin), std::string::npos) << l;
    // mode same-origin sends nothing across origins: three requests reached the server
    EXPECT_EQ(std::count(l.begin(), l.end(), '\n'), 3) << l;
}

TEST_F(FetchNet, PreflightForNonSimpleRequests) {
    const std::string origin = enc(a(""));
    // The X-A header makes the request non-simple, so an OPTIONS request goes ahead of the GET and
    // its answer has to name x-a.
    EXPECT_EQ(run("fetch('" + b("/text?body=p&acao=" + origin + "&acah=x-a") + "', {headers: {'X-A': '1'}})"),
              "cors 200 false p");
    const std::string l = log();
    // rfind with position 0 tests whether the log begins with the text, so the preflight came
    // first.
    EXPECT_EQ(l.rfind("OPTIONS ", 0), 0u) << l;
    EXPECT_NE(l.find("acrm=GET acrh=x-a"), std::string::npos) << l;
    EXPECT_NE(l.find("\nGET "), std::string::npos) << l;
    // a preflight that does not allow the header stops the request
    EXPECT_EQ(run("fetch('" + b("/text?acao=" + origin) + "', {headers: {'X-A': '1'}})"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    // The preflight would be the first line of the log; a GET after it would follow a newline.
    EXPECT_EQ(log().find("\nGET "), std::string::npos);
    // the preflight's status is not looked at; a wildcard does not serve a credentialed request
    EXPECT_EQ(run("fetch('" + b("/text?body=q&pstatus=404&acao=" + origin + "&acah=x-a") + "', {headers: {'X-A': '1'}})"),
              "cors 200 false q");
    EXPECT_EQ(run("fetch('" + b("/text?acao=*&acah=x-a") + "', {headers: {'X-A': '1'}, credentials: 'include'})"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    // Across origins the default credentials mode sends none, so here the wildcard is enough.
    EXPECT_EQ(run("fetch('" + b("/text?body=w&acao=*") + "')"), "cors 200 false w");
    EXPECT_EQ(run("fetch('" + b("/text?acao=" + origin + "&acac=TRUE") + "', {credentials: 'include'})"), "cors 200 false ok");
    // a same-origin PUT carries its Origin, a same-origin GET none
    (void)log();
    run("fetch('/text', {method: 'PUT'})");
    EXPECT_NE(log().find("PUT /text port=" + std::to_string(g_a) + " origin=" + a("")), std::string::npos);
}

TEST_F(FetchNet, RedirectModes) {
    const std::string to = enc("/text?body=end");
    EXPECT_EQ(run("fetch('/redirect?to=" + to + "')"), "basic 200 true end");
    EXPECT_EQ(run("fetch('/redirect?to=" + to + "', {redirect: 'manual'})"), "opaqueredirect 0 false ");
    EXPECT_EQ(run("fetch('/redirect?to=" + to + "', {redirect: 'error'})"),
              "error Failed to fetch: eine Umlenkung, obwohl redirect: 'error'");
    // run() does not report the final address, so it is read separately. The trailing 0 gives the
    // script a plain value instead of the promise.
    EXPECT_EQ(ev("var u; fetch('/redirect?to=" + to + "').then(function (r) { u = r.url; }); 0"), "0");
    settle();
    EXPECT_EQ(ev("u"), a("/text?body=end"));
    // a loop ends after twenty hops
    (void)log();
    EXPECT_EQ(run("fetch('/loop')"), "error Failed to fetch: die Verbindung kam nicht zustande");
    const std::string l = log();
    // The first request and twenty hops make 21 lines; the redirect after those fails without
    // being sent.
    EXPECT_EQ(std::count(l.begin(), l.end(), '\n'), 21) << l;
}

TEST_F(FetchNet, RedirectChangesMethodAndDropsBody) {
    struct Case {
        const char* status;
        const char* method;
        const char* want;  // the method and body of the second request
    } cases[] = {
        {"303", "PUT", "GET /text"}, {"302", "POST", "GET /text"}, {"301", "POST", "GET /text"},
        {"307", "POST", "POST /text"}, {"308", "PUT", "PUT /text"},
    };
    for (const Case& k : cases) {
        run(std::string("fetch('/redirect?status=") + k.status + "&to=/text', {method: '" + k.method + "', body: 'B'})");
        const std::string l = log();
        // The second request starts after the first newline. With only one request in the log this
        // is empty, and the check below fails as it should.
        const std::string second = l.substr(l.find('\n') + 1);
        EXPECT_EQ(second.rfind(k.want, 0), 0u) << k.status << " " << k.method << ": " << l;
        // A method changed to GET loses the body and its content type together. For "PUT /text"
        // kept is true and both must arrive, for "GET /text" neither may.
        const bool kept = std::string(k.want).rfind("GET", 0) != 0;
        EXPECT_EQ(second.find("body=B") != std::string::npos, kept) << l;
        EXPECT_EQ(second.find("ctype=text/plain") != std::string::npos, kept) << l;
    }
}

TEST_F(FetchNet, CrossOriginHopIsCheckedAndTainted) {
    const std::string origin = enc(a(""));
    // same origin, then to b: b's answer must pass CORS
    const std::string to_b_bare = enc(b("/text?body=far"));
    EXPECT_EQ(run("fetch('/redirect?to=" + to_b_bare + "')"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    const std::string to_b = enc(b("/text?body=far&acao=" + origin));
    EXPECT_EQ(run("fetch('/redirect?to=" + to_b + "')"), "cors 200 true far");
    EXPECT_NE(log().find("port=" + std::to_string(g_b) + " origin=" + a("")), std::string::npos);
    // a to b to a: the request is tainted, its Origin is "null" on the way back
    const std::string back = enc(a("/text?body=home&acao=null"));
    // back is encoded again inside this address, so its colon is now %253A. Each redirect uses up
    // one layer: a sends the page to b, and b sends it back to a.
    const std::string via_b = enc(b("/redirect?acao=" + origin + "&to=" + back));
    // The type stays "cors" although the last address is on the page's own origin: once another
    // origin was crossed, the way back is checked too, against "null".
    EXPECT_EQ(run("fetch('/redirect?to=" + via_b + "')"), "cors 200 true home");
    const std::string l = log();
    EXPECT_NE(l.find("GET /text?body=home&acao=null port=" + std::to_string(g_a) + " origin=null"), std::string::npos) << l;
    // the redirect answer on b must itself pass CORS
    const std::string via_b_bare = enc(b("/redirect?to=" + back));
    EXPECT_EQ(run("fetch('/redirect?to=" + via_b_bare + "')"),
              "error Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    // no-cors across origins: opaque, whatever the answer says
    EXPECT_EQ(run("fetch('/redirect?to=" + to_b_bare + "', {mode: 'no-cors'})"), "opaque 0 false ");
}

TEST_F(FetchNet, CookiesOnCrossOriginHopsOnlyWithInclude) {
    const char* cookie = "sid=42";
    ASSERT_TRUE(httpstate::jar_set_cookie_ex(c.jar, reinterpret_cast<const uint8_t*>(cookie), 6,
                                             reinterpret_cast<const uint8_t*>("127.0.0.1"), 9,
                                             reinterpret_cast<const uint8_t*>("/"), 1, httpstate::now_unix(), 0, 0));
    const std::string origin = enc(a(""));
    const std::string far = enc(b("/text?acao=" + origin + "&acac=true"));
    run("fetch('/redirect?to=" + far + "')");
    std::string l = log();
    // Credentials are decided for each hop: under the default mode the first request carries the
    // cookie, and the hop to b leaves it out.
    EXPECT_NE(l.find("port=" + std::to_string(g_a) + " origin=- cookie=sid=42"), std::string::npos) << l;
    EXPECT_NE(l.find("port=" + std::to_string(g_b) + " origin=" + a("") + " cookie=-"), std::string::npos) << l;
    EXPECT_EQ(run("fetch('/redirect?to=" + far + "', {credentials: 'include'})"), "cors 200 true ok");
    l = log();
    EXPECT_NE(l.find("port=" + std::to_string(g_b) + " origin=" + a("") + " cookie=sid=42"), std::string::npos) << l;
    run("fetch('/text', {credentials: 'omit'})");
    EXPECT_NE(log().find("cookie=-"), std::string::npos);
}

TEST_F(FetchNet, HardFailureRejects) {
    // nothing listens on this port any more
    EXPECT_EQ(run("fetch('http://127.0.0.1:1/x')"), "error Failed to fetch: die Verbindung kam nicht zustande");
    // With a client present the address is judged first and gets its own message, unlike in the
    // tests without a client.
    EXPECT_EQ(run("fetch('http://[::z/')"), "error Failed to fetch: die Adresse ist unbrauchbar");
}

TEST_F(FetchNet, ManyFetchesRunInSlices) {
    // Each answer waits a millisecond at the server, so the hundred cannot all fit one slice.
    ev("var done = 0; for (var i = 0; i < 100; i++) fetch('/text?delay=0.001&body=' + i).then(function (r) { return r.text(); })"
       ".then(function () { done++; });");
    // fetch() only queues, so all hundred are waiting before the first tick.
    EXPECT_EQ(netjs::netz_pending(p.m->netz), 100u);
    // The loop of settle() is written out here to count the ticks; a pump that did all the work in
    // one go would leave the count at 1.
    uint64_t ticks = 0;
    for (; ticks < 2000 && netjs::netz_pending(p.m->netz) > 0; ticks++) (void)script::machine_tick(*p.m, 0, 100);
    (void)script::machine_tick(*p.m, 0, 100);
    EXPECT_EQ(ev("done"), "100");
    EXPECT_GE(ticks, 2u);  // the window got its ticks between the slices
}

TEST_F(FetchNet, BigJson) {
    // n starts at -1, so a fetch or parse that fails or never finishes shows in the check below.
    ev("var n = -1; fetch('/big?mb=2').then(function (r) { return r.json(); }).then(function (j) { n = j.length; });");
    settle();
    EXPECT_NE(ev("n"), "-1");
}

}  // namespace
