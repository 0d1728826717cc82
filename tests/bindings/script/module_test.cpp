// Module scripts, the import map, prefetch, script-inserted style sheets and the ready state,
// over a loopback server that plays two origins (two ports). Events go to a stand-in of the
// event bindings' slot that records them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bindings/elements/elements.h"
#include "bindings/script/script.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "http/http.h"
#include "http/httpstate.h"

namespace {

// Tests fill this by position, as in {200, JS, "export default 1;"}, so the order of the fields
// matters.
struct Answer {
    int status = 200;
    std::string headers;  // extra lines, each ending in CR LF
    std::string body;
};

// One origin: answers from a table, or from a function for generated paths; keeps every
// request's head.
class Server {
public:
    // The connection threads read routes and generated without taking mu, so a test sets them up
    // before it loads the page that asks for them. A table entry wins: generated is consulted for
    // paths that have no entry, and a path that neither covers gets 404.
    std::map<std::string, Answer> routes;
    Answer (*generated)(const std::string& path) = nullptr;
    // Request heads in the order they arrived, written by the connection threads and read by the
    // test thread, hence mu. A head is kept without its closing blank line, so its last header
    // line has no CR LF after it.
    std::vector<std::string> requests;
    std::mutex mu;
    int port = 0;

    // Leaves sin_port at zero so the kernel picks a free port, which getsockname then reads back;
    // a and b thus get different ports, and so count as different origins. Returns false when
    // there are no loopback sockets, and the tests are then skipped.
    bool start() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) return false;
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        loop_ = std::thread([this] { accept_loop(); });
        return true;
    }
    // The order matters: stop_ lets the loops end, and the accept thread is joined before conns_
    // is walked because that thread is the one that appends to it. The listening socket is closed
    // last, when no thread can still poll it.
    ~Server() {
        stop_ = true;
        if (loop_.joinable()) loop_.join();
        for (auto& t : conns_) t.join();
        if (fd_ >= 0) close(fd_);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string url(const std::string& path) const { return origin() + path; }
    // The space after the path keeps "/app/s.css" from also counting a longer path that begins the
    // same way. The path is compared as sent, query string included.
    int count(const std::string& path) {
        std::lock_guard<std::mutex> g(mu);
        int n = 0;
        for (auto& r : requests)
            if (r.rfind("GET " + path + " ", 0) == 0) n++;
        return n;
    }
    // Gives the head of the first matching request, or an empty string if the path was not asked
    // for. A check that some header is absent therefore also passes when there was no request at
    // all, so it needs a positive check beside it.
    std::string request(const std::string& path) {
        std::lock_guard<std::mutex> g(mu);
        for (auto& r : requests)
            if (r.rfind("GET " + path + " ", 0) == 0) return r;
        return "";
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread loop_;
    std::vector<std::thread> conns_;

    void accept_loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit is what lets the loop notice stop_ while no client connects; a
            // blocking accept would hold up the destructor's join.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c >= 0) conns_.emplace_back([this, c] { serve(c); });
        }
    }
    // Handles one connection for as long as the client keeps it open, one request after another.
    // It reads heads and no bodies, which is enough for GET; the bytes of a request body would be
    // taken for the start of the next head.
    void serve(int c) {
        std::string in;
        char buf[8192];
        while (!stop_) {
            size_t end;
            // Reads until a whole head is buffered. If stop_ is set while waiting, end stays npos,
            // and the check after the loop leaves for the close at the bottom.
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                pollfd p{c, POLLIN, 0};
                if (stop_ || poll(&p, 1, 50) < 0) break;
                // On a timeout revents is zero, so the loop waits again. A hang-up goes on to
                // read, which returns 0 or an error and so ends the connection.
                if (!(p.revents & (POLLIN | POLLHUP))) continue;
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) {
                    close(c);
                    return;
                }
                in.append(buf, size_t(n));
            }
            if (end == std::string::npos) break;
            std::string head = in.substr(0, end);
            // Drops the head and its four terminator bytes but keeps whatever came after them, so
            // a second request that arrived in the same read is still answered.
            in.erase(0, end + 4);
            {
                std::lock_guard<std::mutex> g(mu);
                requests.push_back(head);
            }
            // The search starts behind "GET ". For "GET /app/a.js HTTP/1.1" the next space is at
            // 13, so the path is the 9 characters from 4, "/app/a.js".
            const size_t sp = head.find(' ', 4);
            const std::string path = head.substr(4, sp - 4);
            Answer a;
            auto it = routes.find(path);
            if (it != routes.end())
                a = it->second;
            else if (generated)
                a = generated(path);
            else
                a.status = 404;
            // Content-Length tells the client where the body ends, which lets the connection stay
            // open for the next request. The lines in headers bring their own CR LF, so a single
            // further one makes the blank line before the body.
            std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Length: " +
                              std::to_string(a.body.size()) + "\r\n" + a.headers + "\r\n" + a.body;
            size_t off = 0;
            // write may take just part of a large answer, so the rest is sent from off onward.
            while (off < out.size()) {
                ssize_t n = write(c, out.data() + off, out.size() - off);
                if (n <= 0) break;
                off += size_t(n);
            }
        }
        close(c);
    }
};

const std::string JS = "Content-Type: text/javascript\r\n";

// Filled by record_fire in firing order and cleared in SetUp, so a test sees its own events.
std::vector<std::string> g_events;
// The slot's signature has no room for the name table, so SetUp leaves a pointer to the current
// run's table here for record_fire.
Names* g_names = nullptr;

// The stand-in dispatch: "type id" (the target's id attribute, or "document").
uint32_t record_fire(ScriptMachine& m, val::Realm*, Node* target, const char* type, uint8_t) {
    std::string who = "document";
    // A null target, the document itself and nodes that are not elements are all recorded as
    // "document".
    if (target && target != m.document && target->kind == node::KIND_ELEM) {
        const uint32_t id = names::names_of_bytes(*g_names, reinterpret_cast<const uint8_t*>("id"), 2);
        const Attr* a = node::attr_find(static_cast<Elem*>(target), id, 0);
        CpBuf b;
        mem::cp_new(b);
        // An element without an id attribute leaves the buffer empty and is recorded as the type
        // and a trailing space, "load " for instance.
        if (a) node::chain_after_cpbuf(a->value, b);
        who.clear();
        // Each code point is cut down to one char, so ids in the test pages have to be ASCII to
        // compare equal.
        for (uint64_t i = 0; i < b.len; i++) who.push_back(char(b.ptr[i]));
        mem::cp_free(b);
    }
    g_events.push_back(std::string(type) + " " + who);
    return STATUS_OK;
}

// One entry per style sheet handed over, as "url css" with a space between, in the order of
// delivery.
std::vector<std::string> g_sheets;
void take_sheet(ScriptMachine&, const uint8_t* url, uint64_t n, const uint8_t* css, uint64_t cn) {
    g_sheets.push_back(std::string(reinterpret_cast<const char*>(url), n) + " " +
                       std::string(reinterpret_cast<const char*>(css), cn));
}

class Modules : public ::testing::Test {
protected:
    ParseRun run;
    ScriptMachine* m = nullptr;
    HttpClient client;
    // Their destructors stop the threads, which happens after TearDown has freed the client.
    Server a, b;  // two origins
    bool up = false;

    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        driver::run_new(run);
        ASSERT_TRUE(driver::run_init(run));
        const uint64_t bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        ASSERT_NE(p, nullptr);
        // The machine lives in plainly allocated memory, so its bytes are registered as a range
        // with the collector before machine_new sets it up; TearDown takes the range out again.
        ASSERT_EQ(gc::range_add(p, static_cast<uint8_t*>(p) + bytes), STATUS_OK);
        m = script::machine_new(static_cast<ScriptMachine*>(p));
        ASSERT_EQ(script::machine_init(*m, &driver::run_names(run)), 1);
        g_names = &driver::run_names(run);
        http::client_new(client);
        ASSERT_TRUE(httpstate::jar_init(client.jar));
        // Bounds how long a request can hang, so a server that does not answer fails a test
        // instead of blocking the run.
        client.timeout_ms = 5000;
        // If a fails to start, b is not tried; up stays false and NEED_NET skips the test.
        up = a.start() && b.start();
        // The document's properties (readyState among them) are the element module's.
        domjs::elements_bind();
        // The slots are global, not part of the machine, so they are set for each test and reset
        // to null in TearDown.
        script::event_slot.fire = record_fire;
        script::style_slot.sheet = take_sheet;
        // One test switches prefetching off, and the switch outlives the fixture, so it is put
        // back on here. The store is likewise started afresh, so that nothing fetched for an
        // earlier page can answer this one.
        script::c071_vorab_setzen(1);
        http::vorrat_neue_seite();
        g_events.clear();
        g_sheets.clear();
    }
    void TearDown() override {
        // The document goes first, while the slots and the client that page() gave it are still in
        // place.
        script::machine_document_drop(*m);
        script::event_slot.fire = nullptr;
        script::style_slot.sheet = nullptr;
        http::client_free(client);
        gc::range_remove(m);
    }
    // Loads a page from origin a and runs its scripts and the load events.
    void page(const std::string& html, const std::string& path = "/app/page.html") {
        // May be called several times in one test: the same run and machine then take the next
        // page, and the global script state of the test goes on.
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        // A failing ASSERT here leaves page() alone, not the test that called it, so later
        // failures in that test may just follow from this one.
        ASSERT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        // The page's address is the base for relative ones: with /app/page.html, "main.js" becomes
        // /app/main.js and "../vendor/x/" becomes /vendor/x/.
        const std::string u = a.url(path);
        ASSERT_EQ(script::machine_document(*m, driver::run_document(run), reinterpret_cast<const uint8_t*>(u.data()),
                                           u.size(), &client),
                  1);
        EXPECT_EQ(script::machine_scripts(*m), script::SCHED_DONE);
        EXPECT_EQ(script::machine_loaded(*m), 1);
    }
    std::string log() const { return std::string(reinterpret_cast<const char*>(m->log.ptr), m->log.len); }
    // Runs src as a script and reads its value back from the log. It clears the log before and
    // after, so a test that checks the page's own log lines must copy log() before its first eval.
    std::string eval(const std::string& src) {
        script::machine_log_clear(*m);
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l = log();
        script::machine_log_clear(*m);
        // Cuts off the 5 characters of "EVAL " and the final newline: "EVAL 42\n" has length 8, so
        // 2 characters are kept, "42". Any other log text comes back behind a "!", which makes a
        // comparison fail with the log in its message.
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
    bool has_event(const std::string& e) const {
        for (auto& x : g_events)
            if (x == e) return true;
        return false;
    }
};

// A macro and not a function because GTEST_SKIP returns from the function it stands in, which has
// to be the test body.
#define NEED_NET() \
    if (!up) GTEST_SKIP() << "needs loopback sockets"

TEST_F(Modules, StaticImportsGoThroughTheImportMap) {
    NEED_NET();
    a.routes["/lib/lib.js"] = {200, JS, "import { twice } from './util.js'; export const v = twice(21);"};
    a.routes["/lib/util.js"] = {200, "Content-Type: text/javascript; charset=utf-8\r\n",
                                "export function twice(x) { return 2 * x; }"};
    a.routes["/vendor/x/y.js"] = {200, JS, "export default 'prefix';"};
    a.routes["/app/main.js"] = {200, JS, "import { v } from 'lib'; import p from 'x/y.js'; globalThis.ext = v + p;"};
    // 'lib' maps to /lib/lib.js, whose './util.js' resolves against its own address to
    // /lib/util.js, and twice(21) gives 42. 'x/y.js' matches the prefix "x/" and becomes
    // ../vendor/x/y.js, seen from /app/ that is /vendor/x/y.js, which exports 'prefix'.
    page("<script type='importmap'>{\"imports\": {\"lib\": \"/lib/lib.js\", \"x/\": \"../vendor/x/\","
         " \"esc\\\"aped\": \"./e.js\", \"bare\": \"lib.js\"}}</script>"
         "<script type='importmap'>{\"imports\": {\"other\": \"/o.js\"}}</script>"
         "<script id=in type='module'>import { v } from 'lib'; globalThis.inl = v;</script>"
         "<script id=ex type='module' src='main.js'></script>");
    const std::string l = log();
    EXPECT_EQ(eval("inl"), "42");
    EXPECT_EQ(eval("ext"), "42prefix");
    // Three pairs: the escaped quote stays in its specifier, and "lib.js" is no address.
    EXPECT_NE(l.find("IMPORTMAP "), std::string::npos);
    // The second search starts one character past the first hit. Finding nothing there shows that
    // the second import map was not taken, which is also why "other" is not among the pairs
    // counted below.
    EXPECT_EQ(std::string::npos, l.find("IMPORTMAP ", l.find("IMPORTMAP ") + 1));
    EXPECT_EQ(interp::importkarte_zahl(), 3u);
    EXPECT_NE(l.find("MODUL-DATEI " + a.url("/app/main.js") + " ok\n"), std::string::npos) << l;
    EXPECT_EQ(a.count("/lib/lib.js"), 1);  // the module map keeps it for the second importer
    EXPECT_TRUE(has_event("load in"));
    EXPECT_TRUE(has_event("load ex"));
}

TEST_F(Modules, FailuresAreLoggedWithTheirKind) {
    NEED_NET();
    a.routes["/app/syntax.js"] = {200, JS, "export let = ;"};
    a.routes["/app/syntax2.js"] = {200, JS, "export const something = 1;"};
    // Four modules fail in four ways: an import answered with 404, an exception while running, a
    // syntax error, and an import of a name the other module does not export. The classic script
    // at the end shows that none of this stops the page.
    page("<script id=missing type='module'>import './missing.js';</script>"
         "<script id=throws type='module'>throw new Error('boom');</script>"
         "<script id=unparsed type='module' src='syntax.js'></script>"
         "<script id=link type='module'>import { nothing } from './syntax2.js';</script>"
         "<script>var after = 1</script>");
    const std::string l = log();
    EXPECT_NE(l.find("MODUL-FEHLER 1 TypeError: failed to fetch a module\n"), std::string::npos) << l;
    EXPECT_NE(l.find("MODUL-INLINE 24 fehl\nMODUL-FEHLER 2 Error: boom\n"), std::string::npos) << l;
    EXPECT_NE(l.find("MODUL-DATEI " + a.url("/app/syntax.js") + " fehlSyntaxError"), std::string::npos) << l;
    EXPECT_TRUE(has_event("error missing"));
    EXPECT_TRUE(has_event("load throws"));  // evaluation errors are reported, the script still loaded
    EXPECT_TRUE(has_event("error unparsed"));
    EXPECT_TRUE(has_event("error link"));  // a missing export fails the graph like a failed fetch
    EXPECT_EQ(eval("after"), "1");
    // The three are the scripts with ids missing, unparsed and link; the one that throws had
    // loaded and is not counted.
    EXPECT_EQ(script::machine_stat(*m, script::STAT_LOADFAIL), 3u);
}

TEST_F(Modules, ImportCyclesAndHostileGraphsEnd) {
    NEED_NET();
    // Loading a.js reaches b.js, whose import of a.js closes the cycle, so b.js runs first and
    // appends "b"; then a.js appends "a" + "b". b.js must not read a at its top level, since a has
    // no value yet at that point and the access would throw.
    a.routes["/app/a.js"] = {200, JS, "import { b } from './b.js'; export const a = 'a';"
                                      " globalThis.order = (globalThis.order || []).concat(a + b);"};
    a.routes["/app/b.js"] = {200, JS, "import { a } from './a.js'; export const b = 'b';"
                                      " globalThis.order = (globalThis.order || []).concat(b);"};
    // /deep/N.js imports /deep/N+1.js for ever; /wide.js imports ten thousand and one modules.
    a.generated = [](const std::string& path) {
        Answer r;
        r.headers = JS;
        if (path.rfind("/deep/", 0) == 0) {
            // "/deep/" is 6 characters long, so "/deep/7.js" leaves "7.js"; stoi stops at the dot
            // and gives 7, and the module imports ./8.js.
            const int n = std::stoi(path.substr(6));
            r.body = "import './" + std::to_string(n + 1) + ".js';";
        } else if (path.rfind("/w/", 0) == 0) {
            r.body = "export default 1;";
        } else {
            r.status = 404;
        }
        return r;
    };
    std::string wide;
    for (int i = 0; i <= 10000; i++) wide += "import '/w/" + std::to_string(i) + ".js';\n";
    // The table is searched before generated is called, which would answer /wide.js with 404.
    a.routes["/wide.js"] = {200, JS, wide};
    page("<script type='module' src='a.js'></script>"
         "<script id=deep type='module' src='/deep/0.js'></script>"
         "<script id=wide type='module' src='/wide.js'></script><script>var done = 1</script>");
    const std::string l = log();
    EXPECT_EQ(eval("order.join()"), "b,ab");  // each once, the cycle's far end first
    EXPECT_NE(l.find("MODUL-DATEI " + a.url("/deep/0.js") + " fehlRangeError: module graph too deep"),
              std::string::npos) << l;
    EXPECT_NE(l.find("MODUL-DATEI " + a.url("/wide.js") + " fehlRangeError: too many modules"), std::string::npos)
        << l;
    // A count cannot be negative, so this asks for zero: the chain was cut before module 70 was
    // requested. The exact depth limit is left open.
    EXPECT_LE(a.count("/deep/70.js"), 0);
    EXPECT_EQ(eval("done"), "1");
}

TEST_F(Modules, CrossOriginModulesNeedCors) {
    NEED_NET();
    const std::string acao = "Access-Control-Allow-Origin: " + a.origin() + "\r\n";
    b.routes["/plain.js"] = {200, JS, "globalThis.plain = 1;"};
    b.routes["/allowed.js"] = {200, JS + acao, "globalThis.allowed = 1;"};
    b.routes["/star.js"] = {200, JS + "Access-Control-Allow-Origin: *\r\n", "globalThis.star = 1;"};
    // The same host with another port is another origin, so this header does not admit the page.
    b.routes["/wrong.js"] = {200, JS + "Access-Control-Allow-Origin: http://127.0.0.1:1\r\n", "globalThis.wrong = 1;"};
    // A redirect from the page's origin to an allowing one, and one whose cross-origin hop lacks
    // the header although its target allows everyone.
    a.routes["/app/hop.js"] = {302, "Location: " + b.url("/allowed2.js") + "\r\n", ""};
    b.routes["/allowed2.js"] = {200, JS + acao, "globalThis.hopped = 1;"};
    b.routes["/bounce.js"] = {302, "Location: " + a.url("/app/back.js") + "\r\n", ""};
    a.routes["/app/back.js"] = {200, JS + "Access-Control-Allow-Origin: *\r\n", "globalThis.back = 1;"};
    // Requested directly through the client before the page loads, so that the jar holds k=v by
    // the time the modules are fetched.
    a.routes["/set"] = {200, "Set-Cookie: k=v\r\n", ""};
    HttpResp r;
    http::resp_new(r);
    const std::string set = a.url("/set");
    (void)http::http_get(client, reinterpret_cast<const uint8_t*>(set.data()), set.size(), r);
    http::resp_free(r);
    a.routes["/app/own.js"] = {200, JS, "globalThis.own = 1;"};
    // Each module sets one global of its own, so the type of that global tells whether the module
    // ran.
    const struct {
        std::string src, global;
        bool runs;
    } cases[] = {
        {b.url("/plain.js"), "plain", false},   {b.url("/allowed.js"), "allowed", true},
        {b.url("/star.js"), "star", true},      {b.url("/wrong.js"), "wrong", false},
        {a.url("/app/hop.js"), "hopped", true}, {b.url("/bounce.js"), "back", false},
        {a.url("/app/own.js"), "own", true},
    };
    std::string html;
    for (auto& c : cases) html += "<script type='module' src='" + c.src + "'></script>";
    page(html);
    // typeof gives "undefined" for a name that was never set, where reading the name itself would
    // throw a ReferenceError.
    for (auto& c : cases) EXPECT_EQ(eval("typeof " + c.global), c.runs ? "number" : "undefined") << c.src;
    // Cross-origin requests say where they come from and carry no cookies; the page's own do.
    EXPECT_NE(b.request("/allowed.js").find("Origin: " + a.origin() + "\r\n"), std::string::npos);
    EXPECT_EQ(b.request("/allowed.js").find("Cookie:"), std::string::npos);
    EXPECT_NE(a.request("/app/own.js").find("Cookie: k=v"), std::string::npos);
    EXPECT_EQ(a.request("/app/own.js").find("Origin:"), std::string::npos);
}

TEST_F(Modules, OnlyJavaScriptAnswersAndWebSchemesLoad) {
    NEED_NET();
    // Row i must set the global r followed by i, because the check loop builds the name from the
    // index; a new row goes at the end or the others are renumbered. The accepted rows show that
    // letter case, surrounding spaces and a charset parameter do not matter. The last row is valid
    // script followed by a comment of 9 << 20 = 9437184 characters, so its size is what gets it
    // refused.
    const struct {
        const char* path;
        Answer answer;
        bool runs;
    } cases[] = {
        {"/app/js.js", {200, "Content-Type: text/javascript;charset=utf-8\r\n", "globalThis.r0 = 1"}, true},
        {"/app/ecma.js", {200, "Content-Type:  Application/ECMAScript \r\n", "globalThis.r1 = 1"}, true},
        {"/app/plain.js", {200, "Content-Type: text/plain\r\n", "globalThis.r2 = 1"}, false},
        {"/app/none.js", {200, "", "globalThis.r3 = 1"}, false},
        {"/app/module.js", {200, "Content-Type: module\r\n", "globalThis.r4 = 1"}, false},
        {"/app/gone.js", {404, JS, "globalThis.r5 = 1"}, false},
        {"/app/big.js", {200, JS, "globalThis.r6 = 1;//" + std::string(9 << 20, 'x')}, false},
    };
    std::string html;
    for (auto& c : cases) {
        a.routes[c.path] = c.answer;
        html += std::string("<script type='module' src='") + c.path + "'></script>";
    }
    // These three inline modules are themselves fine; it is the scheme of the address they import
    // that is refused.
    html += "<script type='module'>import 'tamrel:start';</script>"
            "<script type='module'>import 'file:///etc/hostname';</script>"
            "<script type='module'>import 'data:text/javascript,globalThis.d=1';</script>";
    page(html);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(eval("typeof r" + std::to_string(i)), cases[i].runs ? "number" : "undefined") << cases[i].path;
    EXPECT_EQ(eval("typeof d"), "undefined");
    // Five refused rows of the table (plain, none, module, gone, big) and the three inline modules
    // make 8.
    EXPECT_EQ(script::machine_stat(*m, script::STAT_LOADFAIL), 8u);
}

TEST_F(Modules, DynamicImportFromAClassicScript) {
    NEED_NET();
    a.routes["/app/dyn.js"] = {200, JS, "export const v = 'dyn';"};
    // The rejection handler stores the error behind an 'x', so a failed import shows its reason in
    // the comparison below instead of a bare "undefined".
    page("<script>import('./dyn.js').then(function (ns) { globalThis.got = ns.v }, function (e) { globalThis.got = 'x' + e })"
         "</script>");
    EXPECT_EQ(eval("got"), "dyn");
}

TEST_F(Modules, ModulePreloadFillsThePrefetchStore) {
    NEED_NET();
    a.routes["/app/main.js"] = {200, JS, "import { d } from './dep.js'; globalThis.out = d;"};
    a.routes["/app/dep.js"] = {200, JS, "export const d = 'dep';"};
    b.routes["/far.js"] = {200, JS, "export default 1;"};
    // Read beforehand and compared as a difference, so what earlier tests added to the counter
    // does not matter.
    const uint64_t n0 = script::c065_mod_n();
    // The rel value is matched regardless of case but as a whole: 'modulepreload x' does not
    // count, and nope.js is not requested. The two prefetched files are dep.js and main.js.
    page("<link rel='MODULEPRELOAD' href='dep.js'><link rel='modulepreload x' href='nope.js'>"
         "<link rel=modulepreload href='" + b.url("/far.js") + "'>"
         "<script type='module' src='main.js'></script>");
    const std::string l = log();
    EXPECT_EQ(eval("out"), "dep");
    EXPECT_NE(l.find("VORAB-LOS 2\n"), std::string::npos) << l;  // the other origin's is left to the hook
    EXPECT_NE(l.find("VORAB-GOT  2\n"), std::string::npos) << l;
    EXPECT_NE(l.find("VORABHOL 2 "), std::string::npos) << l;
    // A single request although dep.js was both prefetched and imported: the import was answered
    // from the store.
    EXPECT_EQ(a.count("/app/dep.js"), 1);
    EXPECT_EQ(a.count("/app/main.js"), 1);
    EXPECT_EQ(a.count("/app/nope.js"), 0);
    EXPECT_EQ(script::c065_mod_n() - n0, 2u);

    // Switched off, nothing is prefetched and the modules come one by one.
    http::vorrat_neue_seite();
    script::c071_vorab_setzen(0);
    script::machine_log_clear(*m);
    page("<link rel=modulepreload href='dep.js'><script type='module' src='main.js'></script>");
    EXPECT_EQ(log().find("VORAB-LOS"), std::string::npos);
    EXPECT_EQ(eval("out"), "dep");
    // One request from the prefetch of the first page and one from the plain import of this page.
    EXPECT_EQ(a.count("/app/dep.js"), 2);
    // A page without module scripts prefetches nothing.
    script::c071_vorab_setzen(1);
    script::machine_log_clear(*m);
    page("<link rel=modulepreload href='dep.js'><script>var x = 1</script>");
    EXPECT_EQ(log().find("VORAB-LOS"), std::string::npos);
}

TEST_F(Modules, ScriptInsertedStyleSheetsAreFetchedOnce) {
    NEED_NET();
    a.routes["/app/s.css"] = {200, "Content-Type: text/css\r\n", "p { color: red }"};
    a.routes["/app/typeless.css"] = {200, "", "b { color: blue }"};
    a.routes["/app/plain.css"] = {200, "Content-Type: text/plain\r\n", "i { color: green }"};
    a.routes["/app/parsed.css"] = {200, "Content-Type: text/css\r\n", ""};
    // Links made by cloning parsed ones are new to the document; the parsed ones are the loader's.
    page("<link rel=stylesheet href='parsed.css'><div id=tpl><link id=ok rel='alternate StyleSheet' href='s.css'>"
         "<link id=typeless rel=stylesheet href='typeless.css'><link id=plain rel=stylesheet href='plain.css'>"
         "<link id=tab rel='x\tstylesheet' href='s.css'><link id=empty rel=stylesheet href=''>"
         "<link id=internal rel=stylesheet href='tamrel:ui.css'></div><div id=latetpl>"
         "<link id=late rel=stylesheet href='s.css'></div>"
         "<script>document.body.appendChild(document.getElementById('tpl').cloneNode(true));</script>");
    // The clone keeps the ids, so the events below name the cloned links, not the parsed ones they
    // were copied from.
    const std::string l = log();
    EXPECT_NE(l.find("LINK-STIL + " + a.url("/app/s.css") + "\n"), std::string::npos) << l;
    EXPECT_NE(l.find("LINK-STIL - " + a.url("/app/plain.css") + "\n"), std::string::npos) << l;
    EXPECT_TRUE(has_event("load ok"));
    EXPECT_TRUE(has_event("load typeless"));
    EXPECT_TRUE(has_event("error plain"));
    EXPECT_TRUE(has_event("error internal"));
    EXPECT_FALSE(has_event("load tab"));
    EXPECT_FALSE(has_event("load empty"));
    EXPECT_EQ(a.count("/app/parsed.css"), 0);  // the loader's own
    // The sheets of ok and typeless: an answer without a Content-Type is accepted, text/plain is
    // not. ASSERT, because the next line indexes the vector.
    ASSERT_EQ(g_sheets.size(), 2u);
    EXPECT_EQ(g_sheets[0], a.url("/app/s.css") + " p { color: red }");
    // A later pass fetches only links added since.
    const size_t before = g_events.size();
    // The trailing 1 makes the script's value a plain number instead of the appended element, so
    // eval has a fixed text to compare.
    EXPECT_EQ(eval("document.body.appendChild(document.getElementById('latetpl').cloneNode(true)); 1"), "1");
    EXPECT_EQ(script::machine_scripts(*m), script::SCHED_DONE);
    // One request for the link ok and one for late: fetching once goes by link, not by address, so
    // a new link to a known sheet asks again.
    EXPECT_EQ(a.count("/app/s.css"), 2);
    // Exactly one new event, so the links handled in the first pass did not fire a second time.
    ASSERT_EQ(g_events.size(), before + 1);
    EXPECT_EQ(g_events.back(), "load late");
}

TEST_F(Modules, ReadyStateMovesOnceThroughItsStates) {
    NEED_NET();
    a.routes["/app/m.js"] = {200, JS, "globalThis.states.push('module:' + document.readyState);"};
    // A var of a classic script is a property of the global object, which is how the module
    // reaches states through globalThis.
    page("<script>var states = [document.readyState];</script><script type='module' src='m.js'></script>");
    EXPECT_EQ(eval("states.join()"), "loading,module:loading");
    EXPECT_EQ(eval("document.readyState"), "complete");
    std::vector<std::string> doc_events;
    // The leading space matches the recorded target and not the type, so events on script elements
    // drop out and the order of the document's own remains.
    for (auto& e : g_events)
        if (e.find(" document") != std::string::npos) doc_events.push_back(e);
    // The first readystatechange goes with "interactive" and the second with "complete"; each
    // comes before the event that belongs to its step, DOMContentLoaded and load.
    const std::vector<std::string> want = {"readystatechange document", "DOMContentLoaded document",
                                           "readystatechange document", "load document"};
    EXPECT_EQ(doc_events, want);
    EXPECT_EQ(script::machine_loaded(*m), 0);  // the load events ran; nothing fires twice
}

}  // namespace
