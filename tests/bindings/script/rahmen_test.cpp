// Frames that load their src: local pages for a local page, the network through the page's own
// client over a loopback server that plays two origins, the cross-origin window, the frames'
// load events before the page's, and the bounds on nesting and on the fetches of one page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bindings/page_bed.h"
#include "bindings/events/rahmen.h"
#include "bindings/script/rahmen_laden.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "http/http.h"
#include "http/httpstate.h"

namespace {

using page_bed::Page;

struct Answer {
    int status = 200;
    std::string headers;  // extra lines, each ending in CR LF
    std::string body;
};

// One origin on a loopback port: answers from a table, else from a function of the path; keeps
// every request's head.
class Server {
public:
    std::map<std::string, Answer> routes;
    Answer (*generated)(const std::string& path) = nullptr;
    std::vector<std::string> requests;
    std::mutex mu;
    int port = 0;

    bool start() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 64) != 0) return false;
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        loop_ = std::thread([this] { accept_loop(); });
        return true;
    }
    ~Server() {
        stop_ = true;
        if (loop_.joinable()) loop_.join();
        for (auto& t : conns_) t.join();
        if (fd_ >= 0) close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int count(const std::string& prefix) {
        std::lock_guard<std::mutex> g(mu);
        int n = 0;
        for (auto& r : requests)
            if (r.rfind("GET " + prefix, 0) == 0) n++;
        return n;
    }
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
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c >= 0) conns_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        std::string in;
        char buf[8192];
        while (!stop_) {
            size_t end;
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                pollfd p{c, POLLIN, 0};
                if (stop_ || poll(&p, 1, 50) < 0) break;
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
            in.erase(0, end + 4);
            {
                std::lock_guard<std::mutex> g(mu);
                requests.push_back(head);
            }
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
            std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Length: " +
                              std::to_string(a.body.size()) + "\r\n" + a.headers + "\r\n" + a.body;
            size_t off = 0;
            while (off < out.size()) {
                ssize_t n = write(c, out.data() + off, out.size() - off);
                if (n <= 0) break;
                off += size_t(n);
            }
        }
        close(c);
    }
};

const std::string HTML = "Content-Type: text/html; charset=utf-8\r\n";

// A page of the test, loaded at an address with the given client, scripts and load events run.
struct FramePage : Page {
    HttpClient client;
    FramePage() {
        http::client_new(client);
        EXPECT_TRUE(httpstate::jar_init(client.jar));
        client.timeout_ms = 5000;
    }
    ~FramePage() {
        script::machine_document_drop(*m);
        http::client_free(client);
    }
    bool open(const std::string& html, const std::string& url, bool net = true) {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        if (script::machine_document(*m, driver::run_document(run), reinterpret_cast<const uint8_t*>(url.data()),
                                     url.size(), net ? &client : nullptr) != 1)
            return false;
        const bool done = script::machine_scripts(*m) == script::SCHED_DONE;
        log_text.assign(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
        (void)script::machine_loaded(*m);
        log_text.append(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
        return done;
    }
    void run_tasks() {
        script::machine_log_clear(*m);
        (void)script::host_run_timers(*m, m->realm, 1000);
        log_text.append(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
    }
    bool logged(const std::string& line) const { return log_text.find(line) != std::string::npos; }
    std::string log_text;
};

const char* const PAGE_SCRIPT =
    "<script>var $ = function (id) { return document.getElementById(id); }; var log = [];"
    " function seen(id) { $(id).addEventListener('load', function () { log.push(id); }); }"
    " window.addEventListener('load', function () { log.push('page'); });</script>";

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/rahmen_test_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() {
        for (const auto& f : files) unlink((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(path + "/" + name) << text;
        files.push_back(name);
    }
    std::vector<std::string> files;
};

TEST(Rahmen, LocalPageFramesLocalPagesInnerFirst) {
    TempDir d;
    d.put("inner.html", "<title>In</title><p>inner</p><iframe id=deep src='deep.html'></iframe>");
    // A frame that would load the page around it again loads nothing.
    d.put("deep.html", "<p>deep</p><iframe id=back src='page.html'></iframe>");
    FramePage p;
    ASSERT_TRUE(p.open(std::string("<body><iframe id=f src='inner.html'></iframe><iframe id=t src='tamrel:about'>"
                                   "</iframe><iframe id=b src='about:blank'></iframe>") +
                           PAGE_SCRIPT + "<script>seen('f'); seen('t'); seen('b');</script>",
                       "file://" + d.path + "/page.html", false));
    // Every frame loads before the page; the scheme of internal pages is refused.
    EXPECT_EQ(p.eval("log.join()"), "f,t,b,page");
    EXPECT_EQ(p.eval("var cd = $('f').contentDocument; cd.title + ' ' + cd.body.firstChild.textContent + ' ' +"
                     " $('f').contentWindow.location.href.replace(/^.*\\//, '')"),
              "In inner inner.html");
    EXPECT_EQ(p.eval("var dd = cd.getElementById('deep').contentDocument; dd.body.firstChild.textContent + ' ' +"
                     " dd.getElementById('back').contentDocument.body.childNodes.length"),
              "deep 0");
    // A frame's document has the frame's window; one made by script has none.
    EXPECT_EQ(p.eval("[cd.defaultView === $('f').contentWindow, document.defaultView === window,"
                     " document.implementation.createHTMLDocument('x').defaultView].join()"),
              "true,true,");
    EXPECT_TRUE(p.logged("RAHMEN - kreis file://")) << p.log_text;
    EXPECT_TRUE(p.logged("RAHMEN - adresse tamrel:about")) << p.log_text;
    EXPECT_EQ(p.eval("$('b').contentDocument.body.childNodes.length + ' ' + $('b').contentWindow.location.href + ' ' +"
                     " $('t').contentDocument"),
              "0 about:blank null");
}

class RahmenNetz : public ::testing::Test {
protected:
    Server a, b;  // two origins
    bool up = false;
    void SetUp() override { up = a.start() && b.start(); }
};

#define NEED_NET() \
    if (!up) GTEST_SKIP() << "needs loopback sockets"

TEST_F(RahmenNetz, CrossOriginFramesGiveARestrictedWindow) {
    NEED_NET();
    a.routes["/app/same.html"] = {200, HTML + "Set-Cookie: k=v; Path=/\r\n", "<p>same</p>"};
    a.routes["/app/hop"] = {302, "Location: " + b.url("/x.html") + "\r\n", ""};
    a.routes["/app/later.html"] = {200, HTML, "<p>later</p>"};
    b.routes["/x.html"] = {200, HTML, "<p>other</p>"};
    FramePage p;
    ASSERT_TRUE(p.open(std::string("<body><iframe id=s src='same.html'></iframe><iframe id=c src='") +
                           b.url("/x.html") +
                           "'></iframe><iframe id=r src='hop'></iframe><iframe id=f src='file:///etc/hostname'>"
                           "</iframe>" +
                           PAGE_SCRIPT + "<script>seen('s'); seen('c'); seen('r'); seen('f');</script>",
                       a.url("/app/page.html")));
    EXPECT_EQ(p.eval("log.join()"), "s,c,r,f,page");
    EXPECT_EQ(b.count("/x.html"), 2);
    // The page's own origin: readable; another origin, also through a redirect: no document.
    EXPECT_EQ(p.eval("$('s').contentDocument.body.textContent + ' ' + $('c').contentDocument + ' ' +"
                     " $('r').contentDocument"),
              "same null null");
    // A page from the network never reads a local file.
    EXPECT_TRUE(p.logged("RAHMEN - datei file://")) << p.log_text;
    EXPECT_EQ(p.eval("$('f').contentDocument"), "null");
    // What another origin's window allows, and what throws.
    EXPECT_EQ(p.eval("var w = $('c').contentWindow; [w !== null, w === $('c').contentWindow, w === frames[1],"
                     " Object.getPrototypeOf(w) === null, typeof w.postMessage, w.closed, w.length, w.top === window,"
                     " w.parent === window, w.self === w, w.frames.length].join()"),
              "true,true,true,true,function,false,0,true,true,true,0");
    EXPECT_EQ(p.eval("['document', 'frameElement', 'addEventListener', 'localStorage'].map(function (k) {"
                     " try { w[k]; return 'read'; } catch (e) { return e.name; } }).join()"),
              "SecurityError,SecurityError,SecurityError,SecurityError");
    EXPECT_EQ(p.eval("var l = w.location; var r1; try { l.href; r1 = 'read'; } catch (e) { r1 = e.name; }"
                     " l.href = 'elsewhere'; r1"),
              "SecurityError");
    EXPECT_EQ(p.eval("w.postMessage('hi'); try { $('r').contentWindow.document; 'read' } catch (e) { e.name }"),
              "SecurityError");
    // A frame inserted after the load fetches its page in its load task, with the page's
    // cookies, and loads once.
    EXPECT_EQ(p.eval("var n = document.createElement('iframe'); n.src = 'later.html'; n.onload = function () {"
                     " log.push('n:' + n.contentDocument.body.textContent); }; document.body.appendChild(n);"
                     " log.length"),
              "5");
    p.run_tasks();
    p.run_tasks();
    EXPECT_EQ(p.eval("log.slice(5).join()"), "n:later");
    EXPECT_NE(a.request("/app/later.html").find("Cookie: k=v"), std::string::npos) << a.request("/app/later.html");
    EXPECT_EQ(a.count("/app/later.html"), 1);
}

Answer nest(const std::string& path) {
    // /n/K frames /n/K+1 for ever; /c/K is a small page.
    Answer r;
    r.headers = HTML;
    if (path.rfind("/n/", 0) == 0) r.body = "<iframe src='/n/" + std::to_string(std::stoi(path.substr(3)) + 1) + "'></iframe>";
    else r.body = "<p>c</p>";
    return r;
}

TEST_F(RahmenNetz, NestingAndTheFetchesOfAPageAreBounded) {
    NEED_NET();
    a.generated = nest;
    {
        FramePage p;
        ASSERT_TRUE(p.open("<body><iframe id=top src='/n/1'></iframe>", a.url("/page.html")));
        EXPECT_EQ(a.count("/n/"), int(script::FRAME_DEPTH_MAX));
        EXPECT_TRUE(p.logged("RAHMEN - zu tief")) << p.log_text;
    }
    std::string many = "<body>";
    for (uint64_t i = 0; i <= script::FRAME_FETCHES_MAX; i++) many += "<iframe src='/c/" + std::to_string(i) + "'></iframe>";
    FramePage p;
    ASSERT_TRUE(p.open(many + "<script>var loads = 0; addEventListener('load', function () {"
                              " loads = document.querySelectorAll('iframe').length; });</script>",
                       a.url("/page.html")));
    EXPECT_EQ(a.count("/c/"), int(script::FRAME_FETCHES_MAX));
    EXPECT_TRUE(p.logged("RAHMEN - grenze")) << p.log_text;
    EXPECT_EQ(p.eval("loads"), std::to_string(script::FRAME_FETCHES_MAX + 1));
}

}  // namespace

namespace {

Elem* first_named(Node* root, uint32_t name) {
    for (Node* n = root; n; n = api::dom_next(n, root))
        if (n->kind == node::KIND_ELEM && static_cast<Elem*>(n)->name == name) return static_cast<Elem*>(n);
    return nullptr;
}

TEST(Rahmen, StyleLoadTasksOnlyForTheMainDocument) {
    Page p;
    ASSERT_TRUE(p.load("<body><style id=s></style><iframe id=f srcdoc='<style></style>'></iframe>"
                       "<script>var log = []; document.getElementById('s').addEventListener('load',"
                       " function () { log.push('load:s'); }); document.getElementById('f').contentDocument;</script>"));
    domjs::DomHost& h = p.host();
    Node* doc = h.main_document;
    Elem* frame = first_named(doc, tag::IFRAME);
    ASSERT_NE(frame, nullptr);
    Result<Document*> fd = domjs::frame_doc(h, p.m->realm, frame);
    ASSERT_TRUE(fd.ok() && fd.value);
    Elem* inner_style = first_named(fd.value, tag::STYLE);
    ASSERT_NE(inner_style, nullptr);
    const uint64_t before = domjs::host_timer_count(h);
    EXPECT_EQ(domjs::queue_style_load(h, p.m->realm, inner_style), STATUS_OK);
    EXPECT_EQ(domjs::host_timer_count(h), before);
    EXPECT_EQ(domjs::queue_style_load(h, p.m->realm, first_named(doc, tag::STYLE)), STATUS_OK);
    EXPECT_EQ(domjs::host_timer_count(h), before + 1);
    EXPECT_EQ(p.eval("log.length"), "0");
    (void)script::host_run_timers(*p.m, p.m->realm, 1000);
    EXPECT_EQ(p.eval("log.join()"), "load:s");
}

}  // namespace
