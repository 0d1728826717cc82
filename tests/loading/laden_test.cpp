// The page load with the browser program itself against nginx on loopback (http and https with a
// test CA): a page with a linked sheet, an @import, an image and a favicon rendered and checked on
// its pixels; a redirect, a 404, an unreachable server, a refused certificate, a download; hostile
// pages that must finish in time. Plus the pure parts: unhide, data: addresses, the initiator of
// resource requests, distinct rows, the body hand-off.
#include "loading/laden.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/api.h"
#include "html/driver.h"
#include "html/node.h"
#include "common/loopback.h"
#include "crypto/sha256.h"
#include "graphics/canvas.h"
#include "image/png.h"
#include "http/https.h"
#include "loading/langslot.h"
#include "loading/images.h"
#include "loading/stile.h"
#include "profile/profil.h"

namespace {

// Views the string's own bytes without copying, so the pointer is good only while that string
// lives. Calls such as B(std::string("GET")) pass a temporary, which lasts until the full
// expression ends; keep it inside the call that uses it.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
// Copies b.len bytes by length, not up to a zero byte, so embedded zeros survive and the result
// stays usable after buf_free.
std::string S(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }

// ---- Pure parts

TEST(Entblenden, OnlyAnExactZeroBecomesOne) {
    // The rows mark where a zero ends: a following semicolon, brace, space or the end of the text
    // makes it count. A further digit or a dot does not, and neither does a space after the colon
    // or a capital O. The last row checks that a property name cut off by the end of the buffer is
    // left alone.
    const struct {
        const char* in;
        const char* out;
        uint64_t count;
    } cases[] = {
        {"a{opacity:0}", "a{opacity:1}", 1},
        {"a{opacity:0;b:1}x{opacity:0 }", "a{opacity:1;b:1}x{opacity:1 }", 2},
        {"opacity:0", "opacity:1", 1},  // at the very end
        {"a{opacity:0.5}", "a{opacity:0.5}", 0},
        {"a{opacity:05}", "a{opacity:05}", 0},
        {"a{opacity: 0}", "a{opacity: 0}", 0},
        {"Opacity:0", "Opacity:0", 0},
        {"opacity", "opacity", 0},
    };
    for (const auto& c : cases) {
        // The edit happens in place: the same buffer is input and output, and the return value is
        // the number of zeros replaced. A one-byte swap leaves the length as it was.
        Buf b;
        mem::buf_init(b);
        mem::buf_append(b, c.in, strlen(c.in));
        EXPECT_EQ(tamrel_app::entblenden(b), c.count) << c.in;
        EXPECT_EQ(S(b), c.out) << c.in;
        mem::buf_free(b);
    }
}

// Without scripts the parse buffers go back once the document is built; the tree holds its text.
TEST(DomBauen, ParseBuffersGoBackWithoutScripts) {
    // The garbage-collected heap comes first, then the node types, then the run; each test here
    // that builds a document keeps this order. ASSERT stops the test at the first set-up step that
    // fails.
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    ParseRun run;
    driver::run_new(run);
    ASSERT_TRUE(driver::run_init(run));
    // The second p start tag closes the first p, so the tree holds two paragraphs, and the first
    // one's only child is the text "eins".
    const std::string html = "<!DOCTYPE html><p id=a>eins<p>zwei";
    Document* doc = tamrel_app::dom_bauen(run, B(html), html.size());
    ASSERT_NE(doc, nullptr);
    // Both the run's text buffer and the token sink's output buffer must be null by now. The
    // checks further down then read the tree after those buffers are gone, which shows that the
    // text nodes do not point into them.
    EXPECT_EQ(driver::run_text(run).ptr, nullptr);
    EXPECT_EQ(tokens::sink_out_ptr(run.sink), nullptr);
    Elem* p = api::dom_first_elem(doc);
    // Walks the elements in document order past the ones the parser added around the paragraphs.
    // Names are compared as entries of the run's own name table, so "p" is looked up there on each
    // step; the loop also ends when the document runs out of elements.
    while (p && node::elem_name(p) != names::names_find_bytes(driver::run_names(run), B("p"), 1))
        p = api::dom_next_elem(p, doc);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->first_child, nullptr);
    // The cast relies on the first child being a text node, which this markup gives. The expected
    // length 4 is that of "eins"; 8 would mean that both paragraphs' texts had run together.
    EXPECT_EQ(node::chain_len(static_cast<Text*>(p->first_child)->data), 4u);
    driver::run_tree_release(run);
    driver::run_free(run);
}

// The type is what stands before the comma, less a closing ";base64", and the body is percent- or
// base64-decoded: "a%20b" becomes "a b", and PGI+ becomes the three bytes of "<b>". Without a type
// the default text/plain;charset=US-ASCII applies, and a lone parameter is appended to that
// default. An address without a comma is refused.
TEST(DataAddress, MediaTypeAndBytes) {
    const struct {
        const char* url;
        bool ok;
        const char* type;
        const char* body;
    } cases[] = {
        {"data:text/html,<p>a%20b", true, "text/html", "<p>a b"},
        {"data:text/html;charset=utf-8;base64,PGI+", true, "text/html;charset=utf-8", "<b>"},
        {"data:,hi", true, "text/plain;charset=US-ASCII", "hi"},
        {"data:;charset=koi8-r,x", true, "text/plain;charset=US-ASCII;charset=koi8-r", "x"},
        {"data:text/plain", false, "", ""},
    };
    for (const auto& c : cases) {
        Buf ct, body;
        mem::buf_init(ct);
        mem::buf_init(body);
        const std::string u = c.url;
        // On a refused address only the return value is checked. The two buffers are freed in
        // either case, so a refusal may leave them empty or partly filled.
        EXPECT_EQ(tamrel_app::data_holen(B(u), u.size(), ct, body), c.ok) << u;
        if (c.ok) {
            EXPECT_EQ(S(ct), c.type) << u;
            EXPECT_EQ(S(body), c.body) << u;
        }
        mem::buf_free(ct);
        mem::buf_free(body);
    }
}

TEST(Initiator, ResourcesOfHostlessPagesAreNeverSameSite) {
    static HttpClient c;
    http::client_new(c);
    Url target;
    url::url_new(target);
    const std::string t = "http://127.0.0.1:8080/a.css";
    ASSERT_TRUE(url::url_parse(B(t), t.size(), target));
    const struct {
        const char* page;
        uint8_t want;
    } cases[] = {
        {"http://127.0.0.1:9/x.html", httpstate::SITE_SAME},
        {"http://example.org/x.html", httpstate::SITE_CROSS},
        {"data:text/html,<p>", httpstate::SITE_CROSS},
        {"file:///tmp/x.html", httpstate::SITE_CROSS},
    };
    for (const auto& k : cases) {
        const std::string p = k.page;
        // The page address becomes the initiator recorded in the client, and same_site_of then
        // judges the target against it. The same client is used for every row, so each call has to
        // replace what the row before it left.
        tamrel_app::seite_als_initiator(c, B(p), p.size(), https::K_STYLE);
        EXPECT_EQ(http::same_site_of(c, target, B(std::string("GET")), 3), k.want) << p;
        // A sheet is not a top-level navigation, so this flag has to stay 0 after the initiator is
        // set.
        EXPECT_EQ(c.top_nav, 0u) << p;
    }
    http::client_free(c);
}

// The network set-up sends the content language the locale gave.
TEST(NetzDienste, RequestsCarryTheLocalesLanguage) {
    // The slot is shared by the whole process: it is filled before the network set-up and cleared
    // at the end, so that later tests do not send this language. The lengths are passed by hand
    // and must follow the strings: "de-DE" has 5 bytes and "de-DE,de;q=0.9" has 14.
    langslot::langslot_set(B(std::string("de-DE")), 5, B(std::string("de-DE,de;q=0.9")), 14);
    static tamrel_app::NetzDienste n;
    // The profile path names a directory that does not exist, and the set-up must still succeed.
    ASSERT_TRUE(tamrel_app::netz_einrichten(n, "-", "/nonexistent/tamrel"));
    Url u;
    url::url_new(u);
    const std::string t = "http://127.0.0.1:8080/";
    ASSERT_TRUE(url::url_parse(B(t), t.size(), u));
    Buf req;
    mem::buf_new(req);
    // Writes the request into req as text, so no server has to listen on port 8080 for this test.
    // The pairs of null and 0 stand for optional parts that this request leaves out.
    http::build_request(n.client, u, B(std::string("GET")), 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, req);
    // Searching with the line breaks on both sides demands a whole header line. A longer value or
    // a header that merely ends in the same name would not match.
    EXPECT_NE(S(req).find("\r\nAccept-Language: de-DE,de;q=0.9\r\n"), std::string::npos) << S(req);
    mem::buf_free(req);
    tamrel_app::netz_freigeben(n);
    langslot::langslot_clear();
}

// Pixels take 4 bytes, so the first picture is 10 by 20 pixels in 800 equal bytes, and its 20
// identical rows count as one.
TEST(DistinctRows, CountsRowsUpToTheLimit) {
    std::vector<uint8_t> one(4 * 10 * 20, 7);
    EXPECT_EQ(tamrel_app::distinct_rows(one.data(), 10, 20), 1u);
    std::vector<uint8_t> many(4 * 2 * 5000, 0);
    // A row of 2 pixels is 8 bytes, so y * 8 is the start of row y. The row number goes into its
    // first two bytes, low byte first: row 300 gets 44 and 1. One byte would repeat after 256
    // rows; two keep all 5000 rows different.
    for (uint64_t y = 0; y < 5000; y++) {
        many[y * 8] = uint8_t(y);
        many[y * 8 + 1] = uint8_t(y >> 8);
    }
    // All 5000 rows differ, yet the count stops at 4096, so a result of 4096 means "at least that
    // many".
    EXPECT_EQ(tamrel_app::distinct_rows(many.data(), 2, 5000), 4096u);
    // Null pixels give 0 even though the width and height are not zero.
    EXPECT_EQ(tamrel_app::distinct_rows(nullptr, 2, 2), 0u);
}

// The body hand-off: documents stay, PDFs go to the (empty) viewer slot, everything else is saved
// (an answer without a type by its first bytes).
TEST(HandOff, DocumentPdfOrDownload) {
    // mkdtemp writes the final name into this array, which is why it is a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/laden_handoff_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string home_env = "HOME=" + home;
    // The list holds a pointer into home_env, so that string has to outlive every use of env in
    // the loop below. It ends with a null pointer, as an environment list does. HOME decides where
    // Downloads is.
    const char* env[] = {"LANG=C", home_env.c_str(), nullptr};
    const struct {
        const char* address;
        const char* type;
        const char* dispo;
        // The body is a std::string so that a row can give its length: the binary row contains a
        // zero byte, and a plain literal would stop there. Its literal is split after \x7f because
        // E is a hexadecimal digit and would otherwise be read as part of the escape.
        std::string body;
        // 0 means the answer stays a page, 1 that it is a PDF, 2 that it was saved. An attachment
        // disposition comes before the type: the same PDF bytes give 1 without it and 2 with it.
        uint32_t kind;
        // The name comes from the disposition if it has one, otherwise from the last part of the
        // path without its query: "/roh.bin?x=1" gives "roh.bin". An executable ending gets
        // ".download" added, so setup.exe is stored as setup.exe.download.
        const char* saved;  // file name in Downloads, or null
        const char* status;
    } cases[] = {
        {"http://h/a.pdf", "application/pdf", "", "%PDF-1.4 x", 1, nullptr, "PDF-Dokumente"},
        {"http://h/a", "", "", "%PDF-1.7 x", 1, nullptr, "PDF-Dokumente"},
        {"http://h/roh.bin?x=1", "", "", std::string("\x7f" "ELF\x02\x01\x00\xff", 8), 2, "roh.bin",
         "Datei roh.bin gespeichert unter "},
        {"http://h/ohne-typ", "", "", "hello", 0, nullptr, ""},  // text without a type is a page
        {"http://h/t", "text/plain", "", "hello", 0, nullptr, ""},
        {"http://h/i", "image/png", "", "hello", 0, nullptr, ""},
        {"http://h/a.pdf", "application/pdf", "attachment", "%PDF-1.4 x", 2, "a.pdf", "Datei a.pdf"},
        {"http://h/x", "text/html", "attachment; filename=\"Bericht.txt\"", "hi", 2, "Bericht.txt", "Datei"},
        {"http://h/x", "application/octet-stream", "attachment; filename=setup.exe", "MZ", 2, "setup.exe.download",
         "Hinweis: die Endung war ausfuehrbar"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh, value-initialised session, and its buffers are appended to
        // directly without a buf_init.
        tamrel_app::PageSession ps{};
        ps.env = env;
        mem::buf_append(ps.address, c.address, strlen(c.address));
        mem::buf_append(ps.content_type, c.type, strlen(c.type));
        mem::buf_append(ps.disposition, c.dispo, strlen(c.dispo));
        mem::buf_append(ps.body, c.body.data(), c.body.size());
        // A height other than zero is planted here so that the PDF rows can show it being reset to
        // 0; with 0 at the start the check would prove nothing.
        ps.built.scroll_h = 50;
        EXPECT_EQ(tamrel_app::pdf_or_download(ps), c.kind) << c.address << " " << c.type;
        // The status is searched for a piece of text, since the full message also holds the
        // temporary directory. An empty c.status is found in any string, so the rows that stay
        // pages ask nothing of the status.
        EXPECT_NE(S(ps.status_text).find(c.status), std::string::npos) << S(ps.status_text);
        if (c.kind == 1) { EXPECT_EQ(ps.built.scroll_h, 0.0); }
        if (c.saved) {
            // Opened in binary mode and compared with the whole body. A file that was never
            // written reads as an empty string and fails here, because the saved bodies are not
            // empty.
            std::ifstream f(home + "/Downloads/" + c.saved, std::ios::binary);
            std::stringstream got;
            got << f.rdbuf();
            EXPECT_EQ(got.str(), c.body) << c.saved;
        }
        for (Buf* b : {&ps.address, &ps.content_type, &ps.disposition, &ps.body, &ps.status_text}) mem::buf_free(*b);
    }
    const std::string cmd = "rm -rf " + home;  // our own mkdtemp directory
    (void)!system(cmd.c_str());
}

// A parsed URL keeps no fragment: the address written from it takes the one of the text it came
// from, escaped as URL's fragment state escapes it; the text may be the output itself.
TEST(AdresseMitFragment, TakesTheFragmentOfTheText) {
    // The fragment starts at the first hash: "h/p#a#b" adds "#a#b". A bare hash at the end is
    // kept, and a text without one adds nothing. In the last row the space becomes %20, the quote
    // %22, the angle brackets %3C and %3E, the backtick %60, and the two UTF-8 bytes of the umlaut
    // %C3%A4.
    const struct {
        const char* url;
        const char* text;
        const char* want;
    } cases[] = {
        {"https://localhost:8443/second.html", "localhost:8443/second.html#b5", "https://localhost:8443/second.html#b5"},
        {"http://h/p?q=1", "h/p?q=1", "http://h/p?q=1"},
        {"http://h/p", "h/p#", "http://h/p#"},
        {"http://h/p", "h/p#a#b", "http://h/p#a#b"},
        {"http://h/", "h#a b\"<>`\xC3\xA4", "http://h/#a%20b%22%3C%3E%60%C3%A4"},
    };
    for (const auto& c : cases) {
        Url u;
        ASSERT_TRUE(url::url_parse(B(std::string(c.url)), strlen(c.url), u)) << c.url;
        Buf out;
        mem::buf_init(out);
        // Old content is put in first to show that the function replaces what the buffer holds and
        // does not append to it.
        mem::buf_append(out, "alt", 3);
        tamrel_app::adresse_mit_fragment(u, reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), out);
        EXPECT_EQ(S(out), c.want) << c.text;
        // Setting len to 0 drops the content but keeps the allocation. The text is then written
        // into out, and the next call gets the same buffer as source and as target, so the
        // function must secure the fragment before it overwrites anything.
        out.len = 0;
        mem::buf_append(out, c.text, strlen(c.text));
        tamrel_app::adresse_mit_fragment(u, out.ptr, out.len, out);
        EXPECT_EQ(S(out), c.want) << "written over its own text: " << c.text;
        mem::buf_free(out);
    }
}

// The favicon misses of a run: each address is known once noted, another is not, and a full table
// gives up its oldest entry.
TEST(IconFehl, KnownOnceNotedOldestGoesFirst) {
    static tamrel_app::IconFehl f{};
    // Gives a different address for each number. Each call makes its own string, so B(adr(0)) and
    // adr(0).size() come from two temporaries with equal content.
    auto adr = [](uint64_t i) { return "http://h" + std::to_string(i) + "/favicon.ico"; };
    EXPECT_FALSE(tamrel_app::icon_fehl_bekannt(f, B(adr(0)), adr(0).size()));
    tamrel_app::icon_fehl_merken(f, B(adr(0)), adr(0).size());
    tamrel_app::icon_fehl_merken(f, B(adr(0)), adr(0).size());  // noted twice: one slot
    EXPECT_EQ(f.n, 1u);
    EXPECT_TRUE(tamrel_app::icon_fehl_bekannt(f, B(adr(0)), adr(0).size()));
    EXPECT_FALSE(tamrel_app::icon_fehl_bekannt(f, B(adr(1)), adr(1).size()));
    // The table holds one entry, address 0, and this loop notes ICON_FEHL_MAX more, one beyond its
    // capacity. Exactly one entry has to go: address 0 is forgotten, address 1 is still known, and
    // the count stays at the maximum.
    for (uint64_t i = 1; i <= tamrel_app::ICON_FEHL_MAX; i++) tamrel_app::icon_fehl_merken(f, B(adr(i)), adr(i).size());
    EXPECT_EQ(f.n, tamrel_app::ICON_FEHL_MAX);
    EXPECT_FALSE(tamrel_app::icon_fehl_bekannt(f, B(adr(0)), adr(0).size()));
    EXPECT_TRUE(tamrel_app::icon_fehl_bekannt(f, B(adr(1)), adr(1).size()));
    EXPECT_TRUE(tamrel_app::icon_fehl_bekannt(f, B(adr(tamrel_app::ICON_FEHL_MAX)), adr(tamrel_app::ICON_FEHL_MAX).size()));
}

// An accepted settings form reaches the window at once through its hook; a form without the run's
// token changes nothing and calls nothing.
Settings g_gesehen;
// Counts the hook's calls. The test expects exactly 0 after the refused form and 1 after the
// accepted one, so a hook called twice for one form would show as well.
int g_haken_n = 0;
TEST(SettingsForm, AcceptedFormIsAppliedThroughTheWindowsHook) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    static ParseRun run;
    driver::run_new(run);
    ASSERT_TRUE(driver::run_init(run));
    // heap_alloc runs no constructor, so img_store_new has to set the store up before its first
    // use. At the end img_store_free releases the contents, and heap_free needs the same size that
    // was allocated.
    auto* store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    ASSERT_NE(store, nullptr);
    images::img_store_new(*store);
    static Settings st;
    // Set up in three steps: an empty record, its default values, then a drawn token. Without
    // marke_gilt at 1 there would be no valid token for the form to carry.
    intern::einst_neu(st);
    intern::einst_vorgabe(st);
    intern::marke_ziehen(st);
    ASSERT_EQ(st.marke_gilt, 1u);
    // settings_ptr and einst_haken belong to the whole process. The old pointer is kept and put
    // back at the end and the hook is set to null, so that later tests do not work on this test's
    // settings.
    Settings* before = tamrel_app::settings_ptr;
    tamrel_app::settings_ptr = &st;
    // The lambda captures nothing and reports through the two globals. It copies the settings it
    // is given, so the test can compare what the hook saw with what st holds afterwards.
    tamrel_app::einst_haken = [](const Settings& s) {
        g_gesehen = s;
        g_haken_n++;
    };
    // Loads one address in a session of its own and frees the buffers afterwards. No network
    // client is set, since the addresses given to it are internal ones. The run, the image store
    // and the settings are shared between the calls.
    auto laden = [&](const std::string& adr) {
        tamrel_app::PageSession ps{};
        ps.run = &run;
        ps.images = store;
        ps.css_w = 400;
        ps.css_h = 300;
        mem::buf_append(ps.address, adr.data(), adr.size());
        (void)tamrel_app::load_url(ps);
        for (Buf* b : {&ps.address, &ps.content_type, &ps.disposition, &ps.body, &ps.status_text, &ps.final_url})
            mem::buf_free(*b);
    };
    // This token is not the one drawn for st: the load must leave lage at 0 and must not reach the
    // hook.
    laden("tamrel://einstellungen?marke=00000000000000000000000000000000&lage=links");
    EXPECT_EQ(g_haken_n, 0);
    EXPECT_EQ(st.lage, 0u);
    // The token is written out in hexadecimal, the form in which the address carries it. It is
    // read after the refused load, so the test uses whatever token st holds at that moment.
    Buf hex{};
    intern::marke_hex(hex, st);
    laden("tamrel://einstellungen?marke=" + S(hex) + "&lage=links");
    mem::buf_free(hex);
    EXPECT_EQ(g_haken_n, 1);
    // "links" is stored as 1. Both the copy taken in the hook and the settings themselves must
    // show it, so the new value was already in place when the hook ran.
    EXPECT_EQ(g_gesehen.lage, 1u);
    EXPECT_EQ(st.lage, 1u);
    tamrel_app::einst_haken = nullptr;
    tamrel_app::settings_ptr = before;
    images::img_store_free(*store);
    mem::heap_free(store, sizeof(ImageStore));
    driver::run_tree_release(run);
    driver::run_free(run);
}

// ---- The browser program against nginx

using loopback::only_loopback;
using loopback::spawn;

// These globals carry the suite's surroundings: SetUpTestSuite fills them, the address helpers and
// render read them, and TearDownTestSuite stops the two servers and removes g_dir.
std::string g_dir, g_home;
// -1 means that no process is running. The teardown must signal only values above 0, because kill
// with -1 addresses every process the user may signal.
pid_t g_nginx = -1, g_hostile = -1;
std::string g_gross;  // the large download's bytes
int g_port = 0, g_tls_port = 0, g_hostile_port = 0, g_hostile_fd = -1;
// g_up is set last, once nginx accepts connections and the hostile server has named its port;
// without it every test of the suite is skipped. g_tls tells whether the certificates could be
// made and affects the HTTPS parts alone.
bool g_up = false, g_tls = false;

void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}
// A file that does not exist reads as an empty string, not as an error. The tests use this to
// check that nothing was stored, and render uses it when a run wrote no picture.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Binds to port 0 on loopback, so the kernel picks an unused port, and asks for its number with
// getsockname. The socket is closed before the return: nginx can then bind the port, and a test
// that wants a refused connection gets a port on which nobody listens.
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

// Waits for a server to accept connections: up to 200 tries with 25 ms between them, about 5
// seconds in all. Each try takes a new socket, since a socket whose connect failed cannot be
// relied on for another attempt.
bool port_up(int port) {
    for (int i = 0; i < 200; i++) {  // bounded: a connect on loopback or a 25 ms poll each
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(0x7f000001);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok) return true;
        // With no descriptors to watch, poll is simply a sleep of 25 ms.
        poll(nullptr, 0, 25);
    }
    return false;
}

// A PNG of one colour (RGBA bytes r, g, b, 255).
std::string png_of(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Canvas c;
    canvas::canvas_new(c);
    // EXPECT is used here because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(canvas::canvas_init(c, w, h));
    // Writes four bytes per pixel; the index is 64 bits wide, so the product of width and height
    // cannot overflow an int.
    for (int64_t i = 0; i < int64_t(w) * h; i++) {
        c.pixels[i * 4] = r;
        c.pixels[i * 4 + 1] = g;
        c.pixels[i * 4 + 2] = b;
        c.pixels[i * 4 + 3] = 255;
    }
    Buf out;
    mem::buf_init(out);
    EXPECT_NE(png::write_png(c, out), 0u);
    // The bytes are copied into a string before the buffer and the canvas are released.
    std::string s(reinterpret_cast<const char*>(out.ptr), out.len);
    mem::buf_free(out);
    canvas::canvas_free(c);
    return s;
}

// Appends the n low bytes of v, lowest first, as the BMP and ICO formats want them: put_le(s, 54,
// 4) adds 54, 0, 0, 0. n may be at most 4, the width of v.
void put_le(std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; i++) s += char((v >> (8 * i)) & 0xFF);
}

// A 24-bit bitmap of one colour without its file header; an icon's copy has twice the height in
// its header and an all-opaque mask after the rows.
std::string dib_of(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool icon) {
    std::string s;
    // The header is 40 bytes and states its own size first: width, height, one plane, 24 bits per
    // pixel, no compression, the size of the pixel rows, then four fields left at zero. That is
    // 4+4+4+2+2+4+4+16.
    put_le(s, 40, 4);
    put_le(s, uint32_t(w), 4);
    put_le(s, uint32_t(icon ? 2 * h : h), 4);
    put_le(s, 1, 2);
    put_le(s, 24, 2);
    put_le(s, 0, 4);
    // Rows are padded to a multiple of 4 bytes: 40 pixels need exactly 120, while 3 pixels need 9
    // and take 12. The mask has one bit per pixel, padded to 32 bits: 40 pixels take two words, 8
    // bytes per row.
    const int row = (w * 3 + 3) & ~3, mask_row = ((w + 31) / 32) * 4;
    put_le(s, uint32_t(row * h), 4);
    for (int i = 0; i < 4; i++) put_le(s, 0, 4);
    for (int y = 0; y < h; y++) {
        // Pixels are stored as blue, green, red. The format keeps its rows bottom up, which makes
        // no difference for a picture of one colour.
        for (int x = 0; x < w; x++) s += {char(b), char(g), char(r)};
        s.append(size_t(row - w * 3), '\0');
    }
    // Zero bits in the mask mean opaque, so the mask is a run of zero bytes after the pixel rows.
    if (icon) s.append(size_t(mask_row * h), '\0');
    return s;
}
std::string bmp_of(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const std::string dib = dib_of(w, h, r, g, b, false);
    std::string s = "BM";
    // The file header is 14 bytes: "BM", the file size, four reserved bytes and the offset of the
    // pixels. That offset is 54, the 14 bytes here plus the 40 of the bitmap header. For 40 by 40
    // pixels the bitmap has 4840 bytes and the file 4854.
    put_le(s, uint32_t(14 + dib.size()), 4);
    put_le(s, 0, 4);
    put_le(s, 54, 4);
    return s + dib;
}
std::string ico_of(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const std::string dib = dib_of(w, h, r, g, b, true);
    std::string s;
    // Six bytes open the icon: a reserved zero, type 1 for icons, and a count of one picture. A
    // directory entry of 16 bytes follows, so the picture starts at 22, the offset written last.
    put_le(s, 0, 2);
    put_le(s, 1, 2);
    put_le(s, 1, 2);
    // Width and height take one byte each here, so the sides must stay below 256. The real height
    // goes here, while the bitmap header inside carries twice that.
    s += {char(w), char(h), 0, 0};
    put_le(s, 1, 2);
    put_le(s, 24, 2);
    put_le(s, uint32_t(dib.size()), 4);
    put_le(s, 22, 4);
    return s + dib;
}

const std::string ZIP = std::string("PK\x03\x04") + " not really a zip";

// The probe points of expect_probe depend on this layout. With no body margin the red box covers
// rows 0 to 99 and the blue image rows 100 to 139. The length of this text is also the byte count
// expected in the NETZOK line, so an edit here changes that by itself, while moved boxes need new
// probe points.
const char PAGE[] =
    "<!doctype html><html><head><title>Laden Probe</title>\n"
    "<link rel=\"stylesheet\" href=\"a.css\"><link rel=\"icon\" href=\"/icon.png\">\n"
    "<style>@import \"b.css\";</style></head>\n"
    "<body style=\"margin:0\"><div id=\"d\" style=\"width:100px;height:100px\"></div>\n"
    "<img src=\"g.png\" width=\"40\" height=\"40\" style=\"display:block\"><p>Probe Text</p></body></html>\n";

// Runs the browser program as a child process against two servers on loopback, nginx and a Python
// server that misbehaves. The suite set-up writes the pages, makes the certificates and starts
// both servers once. Each test may add files below www, calls render, and then judges exit code,
// output lines, page text and pixels. The directory and the home are shared by all tests of the
// suite, so downloads from one test are still there in the next.
class Laden : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves g_up false and g_dir empty: every test is then skipped, and the
        // teardown has nothing to stop or remove.
        if (!only_loopback()) return;
        char tmpl[] = "/tmp/laden_test_XXXXXX";
        g_dir = mkdtemp(tmpl);
        g_home = g_dir + "/home";
        mkdir(g_home.c_str(), 0755);
        const std::string www = g_dir + "/www";
        mkdir(www.c_str(), 0755);
        write_file(www + "/index.html", PAGE);
        write_file(www + "/a.css", "#d{background:#ff0000}\n");
        write_file(www + "/b.css", "p{color:#0000ff}\n");
        write_file(www + "/g.png", png_of(40, 40, 0, 0, 255));
        write_file(www + "/icon.png", png_of(48, 32, 0, 128, 0));
        write_file(www + "/bericht.zip", ZIP);
        g_gross.resize(40u << 20);  // past the 32 MiB a page may have, and not UTF-8
        // The pattern depends on nothing but the index, so the served file and the saved one can
        // be compared. Byte 1 is 2654435761 shifted right by 13, which is 324027, and its low byte
        // is 187: a UTF-8 continuation byte without a lead byte, so the data fails as text at
        // once.
        for (size_t i = 0; i < g_gross.size(); i++) g_gross[i] = char((i * 2654435761u) >> 13);
        write_file(www + "/gross.bin", g_gross);
        // The sheet names itself twice, once relative and once from the root, so both spellings
        // have to be recognised as the same address. Its own rule comes after the imports and must
        // still apply.
        write_file(www + "/selbst.css", "@import \"selbst.css\";\n@import url(/selbst.css);\n#d{background:#ff0000}\n");
        write_file(www + "/selbst.html",
                   "<!doctype html><link rel=stylesheet href=selbst.css><body style=margin:0>"
                   "<div id=d style=width:100px;height:100px></div>");
        std::string many = "<!doctype html><title>Viele</title>";
        for (int i = 0; i < 10000; i++)
            many += "<link rel=stylesheet href=/s/" + std::to_string(i) + ".css><a href=/x/" + std::to_string(i) +
                    ">" + std::to_string(i) + "</a>\n";
        write_file(www + "/viele.html", many);
        g_port = free_port();
        g_tls_port = free_port();
        const std::string d = g_dir;
        // The certificate covers localhost and the address 127.0.0.1. The latter is needed because
        // https() builds its addresses with the number and not the name.
        const std::string gen =
            "cd " + d + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
            "-days 2 -subj /CN=TamrelLadenCA >/dev/null 2>&1 && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout srv.key -out srv.csr "
            "-subj /CN=localhost >/dev/null 2>&1 && "
            "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 "
            "-extfile ext >/dev/null 2>&1";
        // If openssl is missing or fails, g_tls stays false: the configuration below then leaves
        // out the TLS server, which could not start without its certificate files, and the plain
        // server still runs.
        g_tls = system(gen.c_str()) == 0;
        // Both servers share these special answers: a redirect, an attachment, a binary type for
        // gross.bin, and a 404 whose body is a valid sheet, so that a client ignoring the status
        // would colour the page. zweimal.html must be revalidated and has a log of its own, in
        // which its status codes can be read.
        const std::string locations =
            " location = /r { return 302 /index.html; }\n"
            " location = /bericht.zip { add_header Content-Disposition 'attachment; filename=\"bericht.zip\"'; }\n"
            " location = /gross.bin { default_type application/octet-stream; }\n"
            " location = /fehlt.css { default_type text/css; return 404 '#n{background:#ff0000}'; }\n"
            " location = /zweimal.html { add_header Cache-Control no-cache; access_log " + d + "/zweimal.log; }\n";
        // Without daemon and master process, nginx stays the very process that spawn started, so
        // the kill and waitpid in the teardown reach it. The pid file, logs and temporary paths
        // lie below g_dir, so nginx needs no access to the system's directories.
        const std::string conf =
            "daemon off; master_process off; worker_processes 1; pid " + d + "/nginx.pid;\n"
            "error_log " + d + "/error.log;\nevents { worker_connections 256; }\n"
            "http { access_log off; client_body_temp_path " + d + "/cb; proxy_temp_path " + d + "/px;\n"
            "fastcgi_temp_path " + d + "/fc; uwsgi_temp_path " + d + "/uw; scgi_temp_path " + d + "/sc;\n"
            "types { text/html html; text/css css; text/plain txt; image/png png; image/jpeg jpg; image/webp webp;\n"
            "image/bmp bmp; image/x-icon ico; image/svg+xml svg; application/zip zip; }\n"
            "server { listen 127.0.0.1:" + std::to_string(g_port) + "; root " + www + ";\n" + locations + "}\n" +
            (g_tls ? "server { listen 127.0.0.1:" + std::to_string(g_tls_port) + " ssl; ssl_certificate " + d +
                         "/srv.pem; ssl_certificate_key " + d + "/srv.key; ssl_protocols TLSv1.2 TLSv1.3; root " +
                         www + ";\n" + locations + "}\n"
                   : std::string()) +
            "}\n";
        write_file(d + "/nginx.conf", conf);
        g_nginx = spawn({"nginx", "-p", d, "-c", d + "/nginx.conf"}, nullptr);
        const char* py = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        // The script's path is relative, so the tests have to be started from the directory that
        // contains tests/. Its output arrives through g_hostile_fd.
        g_hostile = spawn({py, "tests/http/http_hostile.py"}, &g_hostile_fd);
        // The hostile server prints the port it got. The wait for it is limited to 10 seconds, and
        // at most 15 bytes go into a zeroed buffer of 16, so atoi finds an end. If nothing
        // arrives, the port stays 0 and g_up becomes false.
        pollfd pf{g_hostile_fd, POLLIN, 0};
        char buf[16] = {};
        if (poll(&pf, 1, 10000) == 1 && read(g_hostile_fd, buf, sizeof buf - 1) > 0) g_hostile_port = atoi(buf);
        g_up = port_up(g_port) && g_hostile_port > 0;
    }
    static void TearDownTestSuite() {
        // waitpid after the signal collects each process, so none is left as a zombie and both
        // servers are gone before the directory they use is deleted.
        for (pid_t* p : {&g_nginx, &g_hostile}) {
            if (*p > 0) {
                kill(*p, SIGTERM);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
        }
        if (!g_dir.empty()) {
            const std::string cmd = "rm -rf " + g_dir;  // our own mkdtemp directory
            (void)!system(cmd.c_str());
        }
    }
    // Skipping in SetUp keeps the test's body from running at all, so the bodies need no check of
    // their own.
    void SetUp() override {
        if (!g_up) GTEST_SKIP() << "needs the loopback namespace and nginx";
    }

    std::string http(const std::string& p) { return "http://127.0.0.1:" + std::to_string(g_port) + p; }
    std::string hostile(const std::string& p) { return "http://127.0.0.1:" + std::to_string(g_hostile_port) + p; }
    std::string https(const std::string& p) { return "https://127.0.0.1:" + std::to_string(g_tls_port) + p; }

    // A batch run: the address rendered to out.ppm with its text; the standard output.
    struct Lauf {
        // The exit code, or 128 plus the signal number if the run was killed: a run ended by its
        // alarm gives 128 + 14 = 142. Either way a test expecting 0 fails.
        int rc;
        double seconds;
        std::string out;
        std::string text;
        std::vector<uint8_t> px;  // RGB
        int w, h;
        // Returns the pixel as 0xRRGGBB. With a width of 400, at(50, 50) starts at byte (50 * 400
        // + 50) * 3 = 60150. A position past the data gives 0xDEAD, which matches none of the
        // colours expected here, so a missing or short picture fails those checks instead of
        // reading out of bounds. x must stay below w, since a larger one lands in the next row.
        uint32_t at(int x, int y) const {
            const size_t i = (size_t(y) * w + x) * 3;
            return i + 2 < px.size() ? (uint32_t(px[i]) << 16) | (uint32_t(px[i + 1]) << 8) | px[i + 2] : 0xDEADu;
        }
    };
    // extra: further arguments; window: no picture, the window run on the off-screen surface.
    Lauf render(const std::string& url, const std::string& trust = "-", const std::vector<std::string>& extra = {},
                bool window = false) {
        const std::string ppm = g_dir + "/out.ppm", txt = g_dir + "/out.txt";
        // The results of the run before are removed first; otherwise a run that writes nothing
        // would be judged by the old picture and text.
        unlink(ppm.c_str());
        unlink(txt.c_str());
        std::vector<std::string> argv = {TAMREL_BIN, url, trust, "0", ppm, "--groesse=400x300", "--laut=1",
                                         "--update=a", "--text=" + txt};
        // A window run gets neither the picture's path nor --text, so px and text stay empty in
        // its result and only the exit code, the time and the output lines can be checked.
        if (window) argv = {TAMREL_BIN, url, trust, "0", "--groesse=400x300", "--laut=1", "--update=a"};
        // Extra arguments go last, so bare numbers such as the link probe's come after the fixed
        // positional arguments.
        argv.insert(argv.end(), extra.begin(), extra.end());
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output becomes the pipe, and both original ends are closed so
            // that no spare copy of the write end stays open.
            dup2(p[1], 1);
            close(p[0]);
            close(p[1]);
            // HOME points into the test directory, so downloads land in g_home/Downloads and not
            // with the user who runs the tests. Without DISPLAY a window run takes the off-screen
            // surface.
            setenv("HOME", g_home.c_str(), 1);
            unsetenv("DISPLAY");
            alarm(120);  // a hung run is killed, so the test ends
            std::vector<char*> av;
            for (const std::string& s : argv) av.push_back(const_cast<char*>(s.c_str()));
            av.push_back(nullptr);
            execv(av[0], av.data());
            // Reached only if execv failed. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process; 127 then shows up as rc.
            _exit(127);
        }
        // The parent has to give up its write end before it reads: while any copy is open, read
        // waits for more and never reports the end.
        close(p[1]);
        Lauf l{};
        char buf[4096];
        ssize_t n;
        while ((n = read(p[0], buf, sizeof buf)) > 0) l.out.append(buf, size_t(n));
        close(p[0]);
        int st = 0;
        // Waiting comes after the pipe is read to its end. In the other order a child with more
        // output than the pipe holds would block on writing while the parent blocked on waiting.
        waitpid(pid, &st, 0);
        l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        l.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        l.text = read_file(txt);
        const std::string img = read_file(ppm);
        int maxv = 0, off = 0;
        // The three numbers are width, height and maximum; %n stores how far the scan got and is
        // not counted in the result of 3. The one separator after the header is skipped by off +
        // 1: for "P6", "400 300" and "255" with single separators, off is 14 and the pixels start
        // at 15. Without a picture the scan fails, and w and h stay 0.
        if (sscanf(img.c_str(), "P6 %d %d %d%n", &l.w, &l.h, &maxv, &off) == 3) {
            l.px.assign(img.begin() + off + 1, img.end());
        }
        return l;
    }
    // A line break is put before the output and around the line, so that only a complete line
    // matches, the first one included. "STILE 1 1 0" is therefore not found inside a longer line.
    bool has_line(const Lauf& l, const std::string& line) { return ("\n" + l.out).find("\n" + line + "\n") != std::string::npos; }

    // The points lie in the middle of the red box, inside the blue image and to the right of the
    // box, where the page is white. The ASSERT on the width leaves this helper alone; the calling
    // test goes on after it.
    void expect_probe(const Lauf& l) {
        EXPECT_EQ(l.rc, 0) << l.out;
        ASSERT_EQ(l.w, 400);
        EXPECT_EQ(l.at(50, 50), 0xFF0000u) << "the linked sheet";
        EXPECT_EQ(l.at(20, 120), 0x0000FFu) << "the image";
        EXPECT_EQ(l.at(300, 50), 0xFFFFFFu);
        EXPECT_NE(l.text.find("Probe Text"), std::string::npos);
        EXPECT_TRUE(has_line(l, "FAVICON  32 1")) << l.out;
    }
};

// The address carries a fragment, which belongs to the browser and is not sent, so the server
// still answers with index.html.
TEST_F(Laden, PageWithSheetImageAndFaviconOverHttp) {
    const Lauf l = render(http("/index.html#oben"));
    expect_probe(l);
    EXPECT_TRUE(has_line(l, "ANKERSETZ 1 4")) << l.out;
    // First and last occurrence being the same means that the line appears no more than once: a
    // page must not be started twice.
    EXPECT_EQ(l.out.find("LOADSTART"), l.out.rfind("LOADSTART"));
    // The byte count is the length of PAGE, so the body arrived whole.
    EXPECT_TRUE(has_line(l, "NETZOK 200 " + std::to_string(strlen(PAGE)) + " 0")) << l.out;
    EXPECT_TRUE(has_line(l, "STILE 1 1 0")) << l.out;
    // One connection serves the page, its sheet and its image (the favicon comes after this line).
    EXPECT_TRUE(has_line(l, "NETZ 3 1 2")) << l.out;
}

TEST_F(Laden, PageOverHttpsWithTheTestAuthority) {
    // Without certificates there is no TLS server to reach, so this test alone is skipped.
    if (!g_tls) GTEST_SKIP() << "no openssl for the test CA";
    expect_probe(render(https("/index.html"), g_dir + "/ca.pem"));
    // Without the test CA the built-in roots refuse the server: the error page, never the page.
    const Lauf refused = render(https("/index.html"));
    // A refused certificate is a normal end for the program: it renders its error page and leaves
    // with 0. The texts checked next tell the refusal apart from other failures.
    EXPECT_EQ(refused.rc, 0);
    EXPECT_NE(refused.text.find("Seite nicht geladen"), std::string::npos) << refused.text;
    EXPECT_NE(refused.text.find("Zertifikat des Servers wurde abgelehnt"), std::string::npos) << refused.text;
    EXPECT_NE(refused.text.find("keiner Stelle, der Tamrel vertraut"), std::string::npos) << refused.text;
    EXPECT_EQ(refused.text.find("Probe Text"), std::string::npos);
}

// The server answers /r with a 302 to /index.html, so all the checks of the direct load have to
// hold. The page's relative addresses must be resolved against the final address.
TEST_F(Laden, RedirectShowsTheFinalPage) {
    const Lauf l = render(http("/r"));
    expect_probe(l);
}

TEST_F(Laden, ErrorStatusShownAsItCameAndFailureShowsTheErrorPage) {
    // No such file exists, and nginx answers with a page of its own. It is shown like any other
    // document, and the run counts as a success.
    const Lauf missing = render(http("/fehlt.html"));
    EXPECT_EQ(missing.rc, 0);
    EXPECT_NE(missing.text.find("404 Not Found"), std::string::npos) << missing.text;
    EXPECT_NE(missing.out.find("NETZOK 404 "), std::string::npos) << missing.out;
    // free_port gives back a port that nobody listens on, so the connection is refused at once and
    // no timeout is involved.
    const Lauf closed = render("http://127.0.0.1:" + std::to_string(free_port()) + "/");
    EXPECT_EQ(closed.rc, 0);
    EXPECT_NE(closed.text.find("Seite nicht geladen"), std::string::npos) << closed.text;
    EXPECT_NE(closed.text.find("Verbindung abgelehnt"), std::string::npos) << closed.text;
    EXPECT_NE(closed.out.find("NETZFEHL 1 6 0"), std::string::npos) << closed.out;
    // The ending .invalid is reserved and never resolves, so this case does not depend on any real
    // host name.
    const Lauf unknown = render("http://gibtsnicht.invalid/");
    EXPECT_NE(unknown.text.find("Name lässt sich nicht auflösen"), std::string::npos) << unknown.text;
}

TEST_F(Laden, ErrorPageAfterAStyledPageTakesNoneOfItsSheets) {
    // The start-up link probe follows the link at (20, 20) to a closed port: the error page
    // shows without the first page's red background.
    write_file(g_dir + "/www/rot.css", "html{background:rgb(255,0,0)}\n");
    write_file(g_dir + "/www/rot.html", "<!doctype html><link rel=stylesheet href=rot.css><body style=margin:0>"
                                        "<a href=\"http://127.0.0.1:" + std::to_string(free_port()) +
                                        "/\" style=display:block;height:200px>weiter</a>");
    // First a run without the click shows that the background really is red. The point (300, 250)
    // lies below the link, which is 200 pixels high.
    EXPECT_EQ(render(http("/rot.html")).at(300, 250), 0xFF0000u);
    // The point (20, 20) lies inside the link, which leads to a closed port. The error page
    // replaces the red page in the same process, where sheets left over from the first page could
    // still take effect.
    const Lauf l = render(http("/rot.html"), "-", {"5", "20", "20"});
    EXPECT_NE(l.text.find("Seite nicht geladen"), std::string::npos) << l.out;
    EXPECT_NE(l.at(10, 10), 0xFF0000u);  // the error page's own background, in its margin
}

TEST_F(Laden, AttachmentLandsInDownloadsUnderAFreeName) {
    const std::string dir = g_home + "/Downloads";
    const Lauf first = render(http("/bericht.zip"));
    // All tests share the one home, so the name is free here only as long as no earlier download
    // used it. The contents are the same in any case.
    EXPECT_EQ(first.rc, 0);
    EXPECT_EQ(read_file(dir + "/bericht.zip"), ZIP);
    EXPECT_TRUE(has_line(first, "DOWNLOAD " + std::to_string(ZIP.size()) + " 0")) << first.out;
    (void)render(http("/bericht.zip"));
    // The name is taken by now, so the second copy gets a number and the first file is not
    // overwritten.
    EXPECT_EQ(read_file(dir + "/bericht (2).zip").size(), ZIP.size());
}

// Returns the 32 raw bytes of the digest, not hexadecimal text. Comparing digests keeps a failure
// message short, where comparing the strings would print 40 MiB.
std::string sha256_of(const std::string& b) {
    uint8_t d[32];
    sha256::sha256(reinterpret_cast<const uint8_t*>(b.data()), b.size(), d);
    return std::string(reinterpret_cast<char*>(d), 32);
}

TEST_F(Laden, DownloadsKeepEveryByteAndErrorsAreNoDownloads) {
    const std::string dir = g_home + "/Downloads";
    // 40 MiB of binary, streamed to its file: the bytes as served, whatever they would decode to.
    const Lauf big = render(http("/gross.bin"));
    EXPECT_EQ(big.rc, 0);
    const std::string got = read_file(dir + "/gross.bin");
    // Size and digest are checked separately, so that a cut-off file can be told from one whose
    // bytes were changed.
    EXPECT_EQ(got.size(), g_gross.size());
    EXPECT_EQ(sha256_of(got), sha256_of(g_gross));
    EXPECT_TRUE(has_line(big, "DOWNLOAD " + std::to_string(g_gross.size()) + " 0")) << big.out;
    // Without a Content-Type, binary bytes are a download kept as they came, an empty 404 is an
    // error shown as a page, and text is a page.
    const Lauf raw = render(hostile("/binary-no-type"));
    EXPECT_TRUE(has_line(raw, "DOWNLOAD 3000 0")) << raw.out;
    std::string want;
    // The pattern the hostile server sends: the index times 7, of which the low byte remains.
    // Index 37 gives 259 and so byte 3.
    for (int i = 0; i < 3000; i++) want += char(i * 7);
    EXPECT_EQ(read_file(dir + "/binary-no-type"), want);
    const Lauf missing = render(hostile("/empty-404"));
    EXPECT_EQ(missing.out.find("DOWNLOAD"), std::string::npos) << missing.out;
    // read_file gives an empty string for a missing file, so this holds when nothing was stored
    // under that name.
    EXPECT_TRUE(read_file(dir + "/empty-404").empty());
    const Lauf text = render(hostile("/text-no-type"));
    EXPECT_EQ(text.out.find("DOWNLOAD"), std::string::npos) << text.out;
    EXPECT_NE(text.text.find("plain words"), std::string::npos) << text.text;
}

// A download leaves the session's page as it was: its body, type and base address and its kind,
// so that relayout, title and the live page go on with it; the status says where the file went.
// The next page replaces them as ever.
TEST_F(Laden, ADownloadKeepsTheShownPagesRecords) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    static ParseRun run;
    driver::run_new(run);
    ASSERT_TRUE(driver::run_init(run));
    auto* store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    ASSERT_NE(store, nullptr);
    images::img_store_new(*store);
    static tamrel_app::NetzDienste n;
    // This test calls load_url in its own process, so lade and the session can be examined
    // directly, which the batch runs do not allow.
    ASSERT_TRUE(tamrel_app::netz_einrichten(n, "-", "/nonexistent/tamrel"));
    const std::string home_env = "HOME=" + g_home;
    const char* env[] = {home_env.c_str(), nullptr};
    // Stands for the page on show before the load. It is placed in the session by hand below,
    // together with its type, address and kind.
    const std::string vorher = "<!doctype html><title>Vorher</title><p>die Seite davor";
    const struct {
        std::string address;
        bool download;  // streamed to its file (an attachment), or saved whole (no type, binary bytes)
        const char* saved;
    } cases[] = {
        {http("/bericht.zip"), true, "bericht.zip"},
        {hostile("/binary-no-type"), true, "binary-no-type"},
        {http("/index.html"), false, nullptr},
    };
    // The first two rows are downloads of both sorts and must leave the planted page untouched.
    // The third is an ordinary page and must replace it, which shows that keeping the records is
    // tied to the download.
    for (const auto& c : cases) {
        tamrel_app::PageSession ps{};
        ps.client = &n.client;
        ps.env = env;
        ps.run = &run;
        ps.images = store;
        ps.css_w = 400;
        ps.css_h = 300;
        mem::buf_append(ps.body, vorher.data(), vorher.size());
        mem::buf_append(ps.content_type, "text/html", 9);
        mem::buf_append(ps.final_url, "http://h/vorher.html", 20);
        ps.page_kind = tamrel_app::SEITE_DOKUMENT;
        mem::buf_append(ps.address, c.address.data(), c.address.size());
        // A download and a page both report 1, so the caller has to look at lade.download to tell
        // them apart.
        EXPECT_EQ(tamrel_app::load_url(ps), 1u) << c.address;
        EXPECT_EQ(tamrel_app::lade.download != 0, c.download) << c.address;
        EXPECT_EQ(ps.page_kind, tamrel_app::SEITE_DOKUMENT) << c.address;
        if (c.download) {
            EXPECT_EQ(S(ps.body), vorher) << c.address;
            EXPECT_EQ(S(ps.content_type), "text/html") << c.address;
            EXPECT_EQ(S(ps.final_url), "http://h/vorher.html") << c.address;
            const std::string report = "Datei " + std::string(c.saved) + " gespeichert unter " + g_home + "/Downloads/";
            // rfind with start position 0 checks that the status begins with the report. What
            // follows Downloads/ is left open, because an earlier test may have taken the plain
            // name and the file then carries a number.
            EXPECT_EQ(S(ps.status_text).rfind(report, 0), 0u) << S(ps.status_text);
        } else {
            EXPECT_NE(S(ps.body), vorher);
            EXPECT_EQ(S(ps.final_url), c.address);
        }
        for (Buf* b : {&ps.address, &ps.content_type, &ps.disposition, &ps.body, &ps.status_text, &ps.final_url,
                       &ps.page_css})
            mem::buf_free(*b);
    }
    tamrel_app::netz_freigeben(n);
}

TEST_F(Laden, WebPageReadsNoLocalFiles) {
    // An http page naming a local file as image, sheet or icon gets none of them.
    write_file(g_dir + "/www/lokal.html",
               "<!doctype html><link rel=stylesheet href=\"file://" + g_dir + "/www/a.css\"><link rel=icon href=\"file://" +
                   g_dir + "/www/icon.png\"><body style=margin:0><div id=d style=width:100px;height:100px></div>"
                   "<img src=\"file://" + g_dir + "/www/g.png\" width=40 height=40 style=display:block>");
    // The layout matches that of index.html, so the points used for the box and the image apply
    // here too: both stay empty, and no icon is found.
    const Lauf l = render(http("/lokal.html"));
    EXPECT_EQ(l.rc, 0);
    EXPECT_EQ(l.at(50, 50), 0xFFFFFFu);
    EXPECT_NE(l.at(20, 120), 0x0000FFu);
    EXPECT_TRUE(has_line(l, "FAVICON  0 0")) << l.out;
    // The same page as a local file may read them.
    const Lauf local = render("file://" + g_dir + "/www/lokal.html");
    // The same file loaded by its file: address gets the sheet and the image. The empty places
    // above therefore come from the rule about local files and not from a wrong path.
    EXPECT_EQ(local.at(50, 50), 0xFF0000u);
    EXPECT_EQ(local.at(20, 120), 0x0000FFu);
}

TEST_F(Laden, InternalPageAndQuietTimeEnd) {
    const Lauf about = render("tamrel://ueber");
    EXPECT_EQ(about.rc, 0);
    EXPECT_NE(about.text.find("Was Tamrel ist"), std::string::npos) << about.text;
    // The internal page is built by the program itself, so no line about a network answer may
    // appear.
    EXPECT_EQ(about.out.find("NETZOK"), std::string::npos);
    // --entblenden=1 shows an element hidden by opacity 0.
    const std::string hidden =
        "data:text/html,<body style=margin:0><div style=\"opacity:0;background:rgb(255,0,0);width:100px;height:100px\">";
    // The control run: with opacity 0 the red box is invisible and the white page shows at the
    // same point.
    EXPECT_EQ(render(hidden).at(50, 50), 0xFFFFFFu);
    const Lauf shown = render(hidden, "-", {"--entblenden=1"});
    EXPECT_EQ(shown.at(50, 50), 0xFF0000u);
    EXPECT_TRUE(has_line(shown, "ENTBLENDET 1 0 0")) << shown.out;
    // The window run (no display: the off-screen surface) ends by itself once the page was quiet
    // for --ruhezeit= milliseconds.
    const Lauf quiet = render(http("/index.html"), "-", {"--ruhezeit=100"}, true);
    // This run has no picture and no text, so the exit code and the favicon line are what shows
    // that the page was loaded completely before the quiet time ended it.
    EXPECT_EQ(quiet.rc, 0);
    EXPECT_TRUE(has_line(quiet, "FAVICON  32 1")) << quiet.out;
    // Far below the 120 seconds after which the alarm would kill the run, so the time limit proves
    // that the window closed by itself.
    EXPECT_LT(quiet.seconds, 30.0);
}

TEST_F(Laden, HostilePagesFinishInTime) {
    // A sheet that imports itself.
    const Lauf self = render(http("/selbst.html"));
    // The import cycle has to end, and the sheet's own rule after the two imports still colours
    // the box red.
    EXPECT_EQ(self.rc, 0);
    EXPECT_LT(self.seconds, 20.0);
    EXPECT_EQ(self.at(50, 50), 0xFF0000u);
    // Ten thousand sheet links and anchors: the link scan takes its first 48, the page renders.
    const Lauf many = render(http("/viele.html"));
    EXPECT_EQ(many.rc, 0);
    EXPECT_LT(many.seconds, 20.0);
    // 9999 is the label of the last link, so the page was parsed and laid out to its end.
    EXPECT_NE(many.text.find("9999"), std::string::npos);
    // An image whose body never ends: the client stops at its body limit, the page shows.
    const std::string page = "data:text/html,<body style=margin:0><img src=\"http://127.0.0.1:" +
                             std::to_string(g_hostile_port) + "/endless\" width=10 height=10><p>Weiter</p>";
    const Lauf endless = render(page);
    EXPECT_EQ(endless.rc, 0);
    EXPECT_LT(endless.seconds, 20.0);
    EXPECT_NE(endless.text.find("Weiter"), std::string::npos);
}

TEST_F(Laden, LinkedSheetsByMediaStatusAndType) {
    // A print sheet, a 404 answer and a text/plain answer give nothing; a matching media query does.
    const std::string www = g_dir + "/www/";
    // The three sheets that must not apply would each paint something red; the one that must apply
    // paints green. A wrongly accepted sheet therefore shows in its own row.
    write_file(www + "druck.css", "#p{background:#ff0000}");
    write_file(www + "breit.css", "#m{background:#00ff00}");
    write_file(www + "roh.txt", "#t{background:#ff0000}");
    write_file(www + "medien.html",
               "<!doctype html><link rel=stylesheet media=print href=druck.css>"
               "<link rel=stylesheet media=\"screen and (min-width: 100px)\" href=breit.css>"
               "<link rel=stylesheet href=fehlt.css><link rel=stylesheet href=roh.txt>"
               "<style>div{height:20px}</style><body style=margin:0>"
               "<div id=p></div><div id=m></div><div id=n></div><div id=t></div>");
    // Each box is 20 pixels high, so the four rows have their middles at 10, 30, 50 and 70. Of the
    // four links one sheet is taken and two fail, the 404 and the text/plain answer; the print
    // link makes up the difference in the STILE line.
    const Lauf l = render(http("/medien.html"));
    EXPECT_EQ(l.rc, 0);
    ASSERT_EQ(l.w, 400);
    EXPECT_EQ(l.at(200, 10), 0xFFFFFFu) << "print sheet";
    EXPECT_EQ(l.at(200, 30), 0x00FF00u) << "min-width sheet";
    EXPECT_EQ(l.at(200, 50), 0xFFFFFFu) << "404 sheet";
    EXPECT_EQ(l.at(200, 70), 0xFFFFFFu) << "text/plain sheet";
    EXPECT_TRUE(has_line(l, "STILE 4 1 2")) << l.out;  // the print link is skipped, not fetched
    // The same without the pipelined prefetch: one request per sheet.
    const Lauf single = render(http("/medien.html"), "-", {"--sheetpipe=0"});
    // The way of fetching must not change the result, so the whole picture is compared, not single
    // points. EXPECT_TRUE with == avoids printing all the pixels on failure.
    EXPECT_TRUE(single.px == l.px);
    EXPECT_TRUE(has_line(single, "STILPIPE 0 0")) << single.out;

    // 48 sheets, each colouring its own row: every one applies.
    mkdir((www + "s48").c_str(), 0755);
    std::string page = "<!doctype html><style>div{height:5px}</style>";
    for (int i = 0; i < 48; i++) {
        // The number of sheets equals the limit of the link scan, so none of them may be dropped
        // at its edge.
        page += "<link rel=stylesheet href=s48/" + std::to_string(i) + ".css>";
        write_file(www + "s48/" + std::to_string(i) + ".css", "#e" + std::to_string(i) + "{background:#0000ff}");
    }
    page += "<body style=margin:0>";
    for (int i = 0; i < 48; i++) page += "<div id=e" + std::to_string(i) + "></div>";
    write_file(www + "s48.html", page);
    const Lauf many = render(http("/s48.html"));
    EXPECT_TRUE(has_line(many, "STILE 48 48 0")) << many.out;
    // The rows are 5 pixels high, and i * 5 + 2 is the middle of row i. The last one, 47, is at
    // 237 and so still inside the 300 pixels of the picture.
    for (int i = 0; i < 48; i++) EXPECT_EQ(many.at(200, i * 5 + 2), 0x0000FFu) << "sheet " << i;
}

TEST_F(Laden, ImagesOfEveryFormatOverHttp) {
    const std::string www = g_dir + "/www/";
    write_file(www + "f.png", png_of(40, 40, 0, 0, 255));
    write_file(www + "gruen.png", png_of(40, 40, 0, 255, 0));
    // cjpeg reads PPM everywhere, PNG only in newer builds: hand it a PPM.
    std::string ppm = "P6 40 40 255\n";
    // 1600 is 40 times 40 pixels, each three bytes of pure red.
    for (int i = 0; i < 1600; i++) ppm += {char(255), char(0), char(0)};
    write_file(www + "rot.ppm", ppm);
    // The two converters have to be installed; if one is missing, the test ends here as failed
    // instead of comparing a page without that image.
    ASSERT_EQ(system(("cjpeg -quality 100 " + www + "rot.ppm > " + www + "f.jpg").c_str()), 0);
    ASSERT_EQ(system(("cwebp -quiet -lossless " + www + "gruen.png -o " + www + "f.webp").c_str()), 0);
    write_file(www + "f.bmp", bmp_of(40, 40, 255, 255, 0));
    write_file(www + "f.ico", ico_of(40, 40, 0, 255, 255));
    write_file(www + "f.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
               "<rect width=\"40\" height=\"40\" fill=\"#ff00ff\"/></svg>");
    std::string page = "<!doctype html><style>img{display:block;width:40px;height:40px}</style><body style=margin:0>";
    for (const char* f : {"f.png", "f.jpg", "f.webp", "f.bmp", "f.ico", "f.svg"}) page += std::string("<img src=") + f + ">";
    write_file(www + "formate.html", page);
    const Lauf l = render(http("/formate.html"));
    EXPECT_EQ(l.rc, 0);
    ASSERT_EQ(l.w, 400);
    // Each format has a colour of its own, in the same order as the files in the page. A picture
    // in the wrong place or a wrong channel order therefore shows as a wrong colour.
    const uint32_t want[] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    const char* names[] = {"png", "jpeg", "webp", "bmp", "ico", "svg"};
    for (int i = 0; i < 6; i++) {
        // Every image is a block 40 pixels high, so image i has its middle at i * 40 + 20: from 20
        // for the PNG to 220 for the SVG.
        const uint32_t got = l.at(20, i * 40 + 20);
        // Takes the channels one at a time from the low end: blue, green, red. Comparing the
        // packed numbers would not work, since one step in red changes them by 65536.
        for (int k = 0; k < 3; k++) {  // JPEG may be off by a step or two
            const int a = int((got >> (8 * k)) & 0xFF), b = int((want[i] >> (8 * k)) & 0xFF);
            EXPECT_LE(abs(a - b), 3) << names[i] << " " << std::hex << got;
        }
    }
}

// In a window the image in the first screenful is fetched, decoded and shown before the three
// below it; a run that writes one picture brings all four in one round.
TEST_F(Laden, ImagesInViewComeFirstInAWindow) {
    const std::string www = g_dir + "/www/";
    for (const char* f : {"v0.png", "v1.png", "v2.png", "v3.png"}) write_file(www + f, png_of(40, 40, 0, 0, 255));
    // The first image is in view. The spacer of 900 pixels pushes the other three below the 300
    // pixels of the window.
    write_file(www + "sicht.html", "<!doctype html><body style=margin:0><img src=v0.png width=40 height=40>"
                                   "<div style=height:900px></div><img src=v1.png width=40 height=40>"
                                   "<img src=v2.png width=40 height=40><img src=v3.png width=40 height=40>");
    // Collects the rest of the line from each BILDER on, one entry per round of image loading. The
    // search goes on one character after each hit, so it moves forward and ends.
    auto bilder = [](const std::string& out) {
        std::vector<std::string> v;
        for (size_t at = 0; (at = out.find("BILDER", at)) != std::string::npos; at++) {
            const size_t end = out.find('\n', at);
            v.push_back(out.substr(at, end - at));
        }
        return v;
    };
    const Lauf win = render(http("/sicht.html"), "-", {"--ruhezeit=100"}, true);
    EXPECT_EQ(win.rc, 0);
    const std::vector<std::string> w = bilder(win.out);
    // Two rounds in a window: one image, then the other three. The batch run further down has a
    // single round with all four, because its picture is written once.
    ASSERT_EQ(w.size(), 2u) << win.out;
    EXPECT_NE(w[0].find(" 1 1 0"), std::string::npos) << w[0];
    EXPECT_NE(w[1].find(" 3 3 0"), std::string::npos) << w[1];
    const Lauf pic = render(http("/sicht.html"));
    const std::vector<std::string> p = bilder(pic.out);
    ASSERT_EQ(p.size(), 1u) << pic.out;
    EXPECT_NE(p[0].find(" 4 4 0"), std::string::npos) << p[0];
    EXPECT_EQ(pic.at(20, 20), 0x0000FFu);
}

// The page names its sheet and image with relative addresses, which work in both forms. The web
// run is checked first, so that two equally wrong pictures cannot pass as equal.
TEST_F(Laden, FileAndHttpGiveTheSamePixels) {
    const Lauf web = render(http("/index.html"));
    const Lauf local = render("file://" + g_dir + "/www/index.html");
    expect_probe(web);
    ASSERT_EQ(local.w, web.w);
    ASSERT_EQ(local.h, web.h);
    EXPECT_TRUE(local.px == web.px);
}

TEST_F(Laden, RevalidatedPageStillShows) {
    // The start-up link probe loads the page's own link: the same address a second time, which
    // the cache revalidates and nginx answers with 304.
    write_file(g_dir + "/www/zweimal.html",
               "<!doctype html><body style=margin:0><a href=zweimal.html style=display:block;height:200px;"
               "background:#00ff00>Zweimal da</a>");
    // The link fills the top 200 pixels, so (20, 20) hits it. Its target is the page itself, and
    // the server's Cache-Control: no-cache makes the cache ask again before it uses its copy.
    const Lauf l = render(http("/zweimal.html"), "-", {"5", "20", "20"});
    EXPECT_EQ(l.rc, 0);
    // A 304 has no body and no document of its own. The page must come from the cached copy and
    // must not be taken for a download.
    EXPECT_EQ(l.out.find("DOWNLOAD"), std::string::npos) << l.out;
    EXPECT_NE(l.text.find("Zweimal da"), std::string::npos) << l.text;
    EXPECT_EQ(l.at(300, 100), 0x00FF00u);
    const std::string log = read_file(g_dir + "/zweimal.log");
    // The log proves both halves: one full answer and one revalidation. Without the second line
    // the test would also pass if the link had never been followed.
    EXPECT_NE(log.find("\"GET /zweimal.html HTTP/1.1\" 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /zweimal.html HTTP/1.1\" 304 "), std::string::npos) << log;
}

TEST_F(Laden, TricklingSheetHoldsTheSheetsOnlyUntilTheirDeadline) {
    // A sheet that would take 100 s ends at the sheets' deadline; the sheet before it stays.
    static tamrel_app::NetzDienste n;
    ASSERT_TRUE(tamrel_app::netz_einrichten(n, "-", "/nonexistent/tamrel"));
    // The deadline is a value of the whole process in microseconds: 400000 is 0.4 seconds. It is
    // set back to STIL_FRIST_US below, so that later tests get the usual time.
    tamrel_app::stil_frist_us = 400000;
    const std::string page = http("/x.html");
    const std::string text = "<link rel=stylesheet href=" + http("/a.css") + "><link rel=stylesheet href=http://127.0.0.1:" +
                             std::to_string(g_hostile_port) + "/trickle.css>";
    Buf css;
    mem::buf_init(css);
    const auto t0 = std::chrono::steady_clock::now();
    // The sheets are fetched directly from a piece of markup, without a page load around it. The
    // page's address serves as the base, and the text of the sheets taken is gathered in css.
    tamrel_app::hole_stile(&n.client, B(page), page.size(), B(text), text.size(), css);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Well above the 0.4 seconds of the deadline and far below the 100 seconds the slow sheet
    // would need, so a slow machine does not fail the test.
    EXPECT_LT(took, 5.0);
    EXPECT_NE(S(css).find("#d{background:#ff0000}"), std::string::npos) << S(css);
    // No part of the slow sheet may appear: one that was cut off counts as failed and is not used
    // up to where it got.
    EXPECT_EQ(S(css).find("#s{"), std::string::npos);
    EXPECT_EQ(tamrel_app::stil_zaehler.taken, 1u);
    EXPECT_EQ(tamrel_app::stil_zaehler.failed, 1u);
    // The deadline set on the client for the sheets must be cleared again; otherwise it would end
    // later requests that have nothing to do with them.
    EXPECT_EQ(n.client.frist_us, 0u);
    tamrel_app::stil_frist_us = tamrel_app::STIL_FRIST_US;
    mem::buf_free(css);
    tamrel_app::netz_freigeben(n);
}

}  // namespace

#include <arpa/inet.h>

#include <atomic>
#include <thread>

namespace {

// A plain HTTP server on loopback for one test: every request gets a small page; a TLS hello is
// counted and its connection closed at once, as a plain server that cannot speak TLS ends it.
struct KlarServer {
    // -1 marks a socket that was never opened, so the destructor does not close one after a failed
    // start.
    int fd = -1;
    uint16_t port = 0;
    // Written by the server's thread and read by the test while that thread still runs, hence
    // atomic. The same goes for stop in the other direction.
    std::atomic<int> tls{0}, gets{0};
    std::atomic<bool> stop{false};
    std::thread t;
    // Listens on a port chosen by the kernel and stores its number before the thread starts, so
    // port may be read as soon as this returns true. On failure no thread is started, and the
    // destructor copes with that.
    bool start() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return false;
        port = ntohs(a.sin_port);
        t = std::thread([this] {
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                // Waits at most 50 ms at a time, so that a set stop flag is noticed soon even if
                // nobody connects.
                if (poll(&p, 1, 50) != 1) continue;
                const int c = accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                char buf[4096];
                const ssize_t r = recv(c, buf, sizeof buf, 0);
                // A TLS connection opens with a handshake record, whose first byte is 0x16; an
                // HTTP request begins with the letter of its method. One byte is enough to tell
                // them apart.
                if (r > 0 && buf[0] == 0x16) {
                    tls++;
                } else if (r > 0) {
                    // Counted before the answer is sent, and a TLS hello before its connection is
                    // closed. When the load returns, the client has seen one of these, so the test
                    // reads a settled number.
                    gets++;
                    static const char page[] = "<!doctype html><title>Klar</title><p>unverschluesselt";
                    // sizeof counts the literal's closing zero byte, which is not sent, hence the
                    // 1 taken off. The answer goes out with MSG_NOSIGNAL, so a client that has
                    // already hung up causes an error and not a SIGPIPE that would end the test
                    // process.
                    const std::string resp = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                             std::to_string(sizeof page - 1) + "\r\nConnection: close\r\n\r\n" + page;
                    (void)!send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
                }
                close(c);
            }
        });
        return true;
    }
    // The order matters: first the flag, then the join, then the close. The thread uses fd until
    // it ends, and a std::thread destroyed while still joinable would terminate the program.
    ~KlarServer() {
        stop = true;
        if (t.joinable()) t.join();
        if (fd >= 0) close(fd);
    }
};

// A typed address goes over HTTPS first; when HTTPS does not answer the load asks again over HTTP
// and says so, unless the host committed to HTTPS (HSTS): then it ends with the HSTS text. The
// typed fragment stays with the address either way.
TEST(HttpsFirst, FallsBackToHttpUnlessTheHostCommittedToHttps) {
    if (!loopback::only_loopback()) GTEST_SKIP() << "opens sockets: run through loopback-only";
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    static ParseRun run;
    driver::run_new(run);
    ASSERT_TRUE(driver::run_init(run));
    auto* store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    ASSERT_NE(store, nullptr);
    images::img_store_new(*store);
    static tamrel_app::NetzDienste n;
    ASSERT_TRUE(tamrel_app::netz_einrichten(n, "-", "/nonexistent/tamrel"));
    KlarServer srv;
    ASSERT_TRUE(srv.start());
    // Typed without a scheme, so the navigation has to choose one. The port is the plain server's,
    // and HTTPS is tried on that same port, which is how the server comes to see the TLS hello.
    const std::string typed = "localhost:" + std::to_string(srv.port) + "/k.html#b5";
    struct Ergebnis {
        std::string address, status, body;
        uint32_t stage, warning;
    };
    // One navigation from the typed text to the loaded page. nav and u are static and shared by
    // both calls, so nav_start has to begin afresh each time. If it refuses the address, an empty
    // result comes back, and the checks after the call fail.
    auto laden = [&]() {
        static HttpsNav nav;
        static Url u;
        Ergebnis e{};
        if (!https::nav_start(nav, &n.hsts, B(typed), typed.size(), uint64_t(time(nullptr)), u)) return e;
        tamrel_app::PageSession ps{};
        ps.client = &n.client;
        ps.run = &run;
        ps.images = store;
        ps.css_w = 400;
        ps.css_h = 300;
        tamrel_app::adresse_mit_fragment(u, B(typed), typed.size(), ps.address);  // as the window does
        // The session holds only a pointer to nav. load_url moves the stage on in there, and stage
        // and warning can be read from it afterwards.
        ps.https_nav = &nav;
        (void)tamrel_app::load_url(ps);
        // Everything is copied into the result before the buffers are freed in the next step.
        e = {S(ps.address), S(ps.status_text), S(ps.body), https::nav_stage(nav), https::nav_warning(nav)};
        for (Buf* b : {&ps.address, &ps.content_type, &ps.disposition, &ps.body, &ps.status_text, &ps.final_url})
            mem::buf_free(*b);
        return e;
    };
    Ergebnis e = laden();
    // One TLS hello and one plain request: HTTPS was tried exactly once and followed by a single
    // request over HTTP. The address changes its scheme to match and keeps the fragment #b5.
    EXPECT_EQ(srv.tls.load(), 1);
    EXPECT_EQ(srv.gets.load(), 1);
    EXPECT_EQ(e.address, "http://" + typed);
    EXPECT_EQ(e.stage, 2u);
    EXPECT_EQ(e.warning, 1u);
    EXPECT_EQ(e.status, "Nicht verschluesselt: HTTPS war nicht erreichbar, die Seite kam ueber HTTP an.");
    EXPECT_NE(e.body.find("unverschluesselt"), std::string::npos);

    // Enters the host into the same store that nav_start consults, with the current time, so the
    // entry is in force for the second load. 9 is the length of "localhost".
    ASSERT_TRUE(hsts::hsts_set(n.hsts, B(std::string("localhost")), 9, 3600, 0, uint64_t(time(nullptr))));
    e = laden();
    // The counters run on from the first load: one more TLS hello makes 2, while the plain
    // requests stay at 1. The address therefore keeps https, and stage and warning differ from
    // those of the fallback.
    EXPECT_EQ(srv.tls.load(), 2);
    EXPECT_EQ(srv.gets.load(), 1);  // never asked over HTTP
    EXPECT_EQ(e.address, "https://" + typed);
    EXPECT_EQ(e.stage, 3u);
    EXPECT_EQ(e.warning, 3u);
    EXPECT_EQ(e.status, "Abgebrochen: dieser Rechner hat HTTPS verbindlich zugesagt (HSTS). Kein Rueckfall moeglich.");
    tamrel_app::netz_freigeben(n);
}

}  // namespace
