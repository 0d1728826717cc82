/*
 * Drives the stylesheet loader without a network: a page address and its HTML go in, and the
 * joined CSS, the counters and the addresses asked for are compared. Two fakes replace the single
 * fetch and the batched prefetch; both answer from the same table but log to separate lists, which
 * shows the way a sheet came. The fixture installs the hooks before a test and removes them
 * afterwards, as they are globals. Other tests call the media filter, the seen set and the url()
 * rewriting directly, and the last one lays out a page with the collected CSS.
 */
#include "loading/stile.h"

#include "page/page_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
// Checks the length first, so the pointer of an empty buffer is not used.
std::string S(const Buf& b) { return b.len ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : std::string(); }

// A server in a table: address to status and body; every request is logged.
std::map<std::string, std::pair<uint32_t, std::string>> served;
std::vector<std::string> requested;
std::vector<std::string> batches;

// Returns 0 for an address missing from the table. The body is handed over whatever the status, so
// a 404 with text shows whether the loader drops it.
uint32_t fake_fetch(HttpClient*, const uint8_t* url, uint64_t n, Buf& body) {
    std::string u(reinterpret_cast<const char*>(url), n);
    requested.push_back(u);
    auto it = served.find(u);
    if (it == served.end()) return 0;
    for (char c : it->second.second) mem::buf_push(body, uint8_t(c));
    return it->second.first;
}

// Lowest byte first, the order in which the list and the strip carry their lengths: 300 becomes 2C
// 01 00 00.
void put_u32(Buf& b, uint32_t v) {
    for (int k = 0; k < 4; k++) mem::buf_push(b, uint8_t(v >> (8 * k)));
}

// Takes every entry of the list in one batch, like a server that answers all of them.
uint64_t fake_schwung(HttpClient*, const uint8_t* list, uint64_t n, uint8_t, Buf* strip) {
    // The list is a run of entries, each a four-byte length and an address. For a served sheet the
    // strip gets address length, address, body length and body. The return value counts the
    // entries taken, served or not.
    uint64_t p = 0, got = 0;
    while (p + 4 <= n) {
        uint32_t l = uint32_t(list[p]) | uint32_t(list[p + 1]) << 8 | uint32_t(list[p + 2]) << 16 | uint32_t(list[p + 3]) << 24;
        std::string u(reinterpret_cast<const char*>(list + p + 4), l);
        batches.push_back(u);
        p += 4 + l;
        got++;
        auto it = served.find(u);
        // Such an entry is counted but left out of the strip; the loader then asks for it singly,
        // as happens to b.css in PrefetchServesTheStrip.
        if (it == served.end() || it->second.first / 100 != 2 || it->second.second.empty()) continue;
        put_u32(*strip, l);
        for (char c : u) mem::buf_push(*strip, uint8_t(c));
        put_u32(*strip, uint32_t(it->second.second.size()));
        for (char c : it->second.second) mem::buf_push(*strip, uint8_t(c));
    }
    return got;
}

struct Loader : ::testing::Test {
    Buf css;
    void SetUp() override {
        mem::buf_init(css);
        served.clear();
        requested.clear();
        batches.clear();
        tamrel_app::stil_fetch_hook = fake_fetch;
        tamrel_app::stil_schwung_hook = nullptr;
        // PrefetchServesTheStrip leaves the switch at 0 and TearDown does not reset it, so it has
        // to be set here.
        tamrel_app::sheetpipe = 1;
    }
    void TearDown() override {
        mem::buf_free(css);
        tamrel_app::stil_fetch_hook = nullptr;
        tamrel_app::stil_schwung_hook = nullptr;
    }
    // The client is null because both fakes ignore it. A load starts css and the counters afresh,
    // so a test can load several times and compare whole values.
    void load(const std::string& page_url, const std::string& html) {
        tamrel_app::hole_stile(nullptr, B(page_url), page_url.size(), B(html), html.size(), css);
    }
    // links may exceed taken plus failed: a link skipped for its media counts in links alone.
    void expect_counts(uint64_t links, uint64_t taken, uint64_t failed) {
        EXPECT_EQ(tamrel_app::stil_zaehler.links, links);
        EXPECT_EQ(tamrel_app::stil_zaehler.taken, taken);
        EXPECT_EQ(tamrel_app::stil_zaehler.failed, failed);
    }
};

TEST(MediaFilter, ScreenTestByTable) {
    struct Case {
        const char* media;  // null: no media attribute
        bool screen;
    } cases[] = {
        {nullptr, true},
        {"\"\"", true},
        {"print", false},
        {"\"only print\"", false},
        {"PRINT", false},
        {"printer", false},
        {"\"print, screen\"", true},
        {"screen", true},
        {"all", true},
        {"\"not print\"", true},
        {"\"only screen and (min-width: 600px)\"", true},
        {"\"(max-width: 400px)\"", true},
        {"\"tv, print\"", true},
        {"\"print,\"", false},
        {"\"print,,print\"", true},
        {"'speech, aural,braille , embossed,tty,projection,handheld'", false},
        {"\"  handheld\"", false},
    };
    // A comma list passes once one of its parts is not a ruled-out type: "tv, print" passes
    // through tv, while "print" alone does not.
    for (const auto& c : cases) {
        for (int order = 0; order < 2; order++) {
            std::string m = c.media ? std::string(" MEDIA=") + c.media : "";
            std::string html = order ? "<link" + m + " rel=stylesheet href=a.css>" : "<link rel=stylesheet href=a.css" + m + ">";
            // The filter gets only the offset of the href value and must find the tag around it,
            // so the media attribute is tried on both sides of that point.
            uint64_t off = html.find("a.css");
            EXPECT_EQ(tamrel_app::sheet_for_screen(B(html), html.size(), off), c.screen) << html;
        }
    }
}

TEST(MediaFilter, MediaValueOfALink) {
    struct Case {
        std::string html;
        const char* value;  // null: none
    } cases[] = {
        {"<link media = 'print' href=a>", "print"},
        {"<link data-media=print href=a>", nullptr},
        {"<link media href=a>", nullptr},
        {"<link media= href=a>", "href=a"},
        {"<link media=\"tv\nprint\" href=a>", "tv\nprint"},
        {"href=a", nullptr},
        {"<link href=a> media=print", nullptr},
        {"<link " + std::string(3000, ' ') + "media=print href=a>", "print"},
    };
    for (const auto& c : cases) {
        uint64_t s = 0, e = 0;
        // The offset points at the value of the last href. Only the tag around it counts:
        // data-media is another name, and text behind the > is outside. Blanks after the = are
        // skipped, so "media= href=a" yields href=a as the value.
        bool ok = tamrel_app::link_medien(B(c.html), c.html.size(), c.html.rfind("href=a") + 5, &s, &e);
        EXPECT_EQ(ok, c.value != nullptr) << c.html.substr(0, 60);
        if (ok && c.value) {
            EXPECT_EQ(c.html.substr(s, e - s), c.value);
        }
    }
}

TEST(MediaFilter, SeenSet) {
    Buf seen;
    mem::buf_init(seen);
    std::string a = "http://h/a.css", b = "http://h/b.css", big(70000, 'x');
    tamrel_app::merken(seen, B(a), a.size());
    // An address of 70,000 bytes is not remembered, so the lookup for it below misses although it
    // was passed in.
    tamrel_app::merken(seen, B(big), big.size());
    EXPECT_TRUE(tamrel_app::schon_geholt(seen, B(a), a.size()));
    EXPECT_FALSE(tamrel_app::schon_geholt(seen, B(b), b.size()));
    EXPECT_FALSE(tamrel_app::schon_geholt(seen, B(big), big.size()));
    // The byte belongs to the length of the first entry, which is 14; with 255 in it the entry
    // would reach far beyond the buffer.
    seen.ptr[0] = 0xFF;  // a length running past the end stops the walk
    EXPECT_FALSE(tamrel_app::schon_geholt(seen, B(b), b.size()));
    mem::buf_free(seen);
}

TEST_F(Loader, OrderDuplicatesAndFailures) {
    served["http://h/a.css"] = {200, "a{}"};
    served["http://h/d/b.css"] = {200, "b{}"};
    served["http://h/404.css"] = {404, "missing"};
    served["http://h/500.css"] = {500, "broken"};
    served["http://h/204.css"] = {204, ""};
    served["http://h/q?x=1&y=2"] = {200, "q{}"};
    load("http://h/d/page.html",
         "<link rel=stylesheet href='/a.css'><link rel=stylesheet href='/404.css'>"
         "<link rel=stylesheet href=b.css media=print><link rel=stylesheet href=b.css>"
         "<link rel=stylesheet href='../a.css'><link rel=stylesheet href='/500.css'><link rel=stylesheet href='/500.css'>"
         "<link rel=stylesheet href='/204.css'><link rel=stylesheet href='/q?x=1&amp;y=2'><link rel=icon href=x.ico>");
    EXPECT_EQ(S(css), "a{}\nb{}\nq{}\n");
    // The icon link is not counted, which leaves nine. Five are taken, three fail, and the print
    // link is in neither count. A repeated address still counts as a link.
    expect_counts(9, 5, 3);
    EXPECT_EQ(tamrel_app::stil_zaehler.refs, 1u);
    EXPECT_EQ(requested, (std::vector<std::string>{"http://h/a.css", "http://h/404.css", "http://h/d/b.css",
                                                   "http://h/500.css", "http://h/204.css", "http://h/q?x=1&y=2"}));
}

TEST_F(Loader, NothingToFetch) {
    load("http://h/", "<p>no links</p><link rel=icon href=i.ico>");
    EXPECT_EQ(S(css), "");
    expect_counts(0, 0, 0);
    // A relative href has no base to resolve against here, so both links fail before a request is
    // made.
    load("not an address", "<link rel=stylesheet href=a.css><link rel=stylesheet href=b.css>");
    expect_counts(2, 0, 2);
    EXPECT_TRUE(requested.empty());
    load("http://h/", "");
    expect_counts(0, 0, 0);
}

TEST_F(Loader, FortyNinthLinkIsNeitherFetchedNorCounted) {
    std::string html;
    for (int i = 0; i < 49; i++) {
        html += "<link rel=stylesheet href=/" + std::to_string(i) + ".css>";
        served["http://h/" + std::to_string(i) + ".css"] = {200, "x"};
    }
    load("http://h/", html);
    // The limit is 48 links per page; the link beyond it appears in no counter, not even as a
    // failure.
    expect_counts(48, 48, 0);
    EXPECT_EQ(requested.size(), 48u);
    EXPECT_EQ(requested.back(), "http://h/47.css");
}

TEST_F(Loader, TenThousandLinksFinish) {
    std::string html;
    for (int i = 0; i < 10000; i++) html += "<link rel=stylesheet href='/s.css'>";
    served["http://h/s.css"] = {200, "s{}"};
    load("http://h/", html);
    EXPECT_EQ(S(css), "s{}\n");
    // The limit applies to links, not to distinct addresses: 48 of the 10,000 are counted, they
    // share one request, and the text enters the CSS once.
    expect_counts(48, 48, 0);
    EXPECT_EQ(requested.size(), 1u);
}

TEST_F(Loader, PrefetchServesTheStrip) {
    served["http://h/a.css"] = {200, "a{}"};
    served["http://h/b.css"] = {404, "x"};
    served["http://g/c.css"] = {200, "c{}"};
    const std::string html = "<link rel=stylesheet href='/a.css'><link rel=stylesheet href=/b.css media=print>"
                             "<link rel=stylesheet href='/b.css'><link rel=stylesheet href='http://g/c.css'>";
    tamrel_app::stil_schwung_hook = fake_schwung;
    load("http://h/", html);
    EXPECT_EQ(S(css), "a{}\nc{}\n");
    expect_counts(4, 2, 1);
    EXPECT_EQ(tamrel_app::stil_zaehler.piped, 2u);
    // b.css is in the batch once, because of its second link; the first is for print. Its 404
    // keeps it out of the strip, hence the single request checked next, which fails too.
    EXPECT_EQ(batches, (std::vector<std::string>{"http://h/a.css", "http://h/b.css", "http://g/c.css"}));
    EXPECT_EQ(requested, (std::vector<std::string>{"http://h/b.css"}));
    Buf spur;
    mem::buf_init(spur);
    tamrel_app::stil_spur(spur);
    EXPECT_EQ(S(spur), "STILE 4 2 1\nSTILPIPE 2 0\nSTILENT 0 0\n");
    mem::buf_free(spur);

    const char* argv[] = {"tamrel", "--sheetpipe=0"};
    tamrel_app::sheetpipe_lesen(tamrel_app::args_of(2, argv));
    EXPECT_EQ(tamrel_app::sheetpipe, 0u);
    batches.clear();
    requested.clear();
    // The prefetch hook is still installed, so the empty batch list shows that the switch alone
    // turns it off. The CSS must be the same by either way.
    load("http://h/", html);
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(requested.size(), 3u);
    EXPECT_EQ(S(css), "a{}\nc{}\n");
}

struct Dir {
    std::string path;
    Dir() {
        // mkdtemp writes the chosen name into its argument, so the template has to be a writable
        // array.
        char t[] = "/tmp/stile_test_XXXXXX";
        path = mkdtemp(t);
    }
    // Runs on an early return from a failed ASSERT as well, so the directory does not stay behind.
    ~Dir() { (void)std::system(("rm -rf " + path).c_str()); }
    void put(const std::string& name, const std::string& body) {
        FILE* f = std::fopen((path + "/" + name).c_str(), "wb");
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    }
};

TEST_F(Loader, FileSheetsOfAFilePage) {
    Dir d;
    d.put("a.css", "a{}");
    d.put("self.css", "@import url(self.css); @import 'self.css'; s{}");
    d.put("sp ace.css", "sp{}");
    (void)std::system(("mkdir " + d.path + "/sub").c_str());
    const std::string page = "file://" + d.path + "/index.html";
    load(page,
         "<link rel=stylesheet href=a.css><link rel=stylesheet href=self.css><link rel=stylesheet href=self.css>"
         "<link rel=stylesheet href=missing.css><link rel=stylesheet href=sub><link rel=stylesheet href='/dev/zero'>"
         "<link rel=stylesheet href='sp%20ace.css?v=2'><link rel=stylesheet href='a%00.css'>"
         "<link rel=stylesheet href='FILE://" + d.path + "/a.css'><link rel=stylesheet href='file://otherhost" + d.path + "/a.css'>");
    // Only the url() form of the import is made absolute; the quoted form stays as written. The
    // escaped space in "sp%20ace.css" is decoded and the query dropped to find the file.
    EXPECT_EQ(S(css), "a{}\n@import url(\"file://localhost" + d.path + "/self.css\"); @import 'self.css'; s{}\nsp{}\n");
    // Taken are a.css, self.css twice, the file with the space, and a.css again through the
    // upper-case scheme. A missing file, a directory, a device, a name with a zero byte and a
    // foreign host fail.
    expect_counts(10, 5, 5);
    EXPECT_TRUE(requested.empty());

    // A page from the network never reads local files.
    load("http://h/", "<link rel=stylesheet href='" + page.substr(0, page.size() - 10) + "a.css'>");
    // The cut of 10 characters removes "index.html", so the link names a sheet that exists and was
    // loaded above. It fails here because of the page's address.
    EXPECT_EQ(S(css), "");
    expect_counts(1, 0, 1);
}

// A sheet's relative addresses are its own: they come out resolved against the sheet.
TEST(SheetUrls, ResolvedAgainstTheSheet) {
    const std::string base = "file:///s/sub/a.css";
    struct {
        const char *in, *out;
    } cases[] = {
        {"a{background:url(i.png)}", "a{background:url(\"file:///s/sub/i.png\")}"},
        {"a{b:URL( '../i.png' ) x}", "a{b:URL( \"file:///s/i.png\" ) x}"},
        {"a{b:url(\"x y.png\")}", "a{b:url(\"file:///s/sub/x%20y.png\")}"},
        {"a{b:url(data:image/png;base64,AA==);c:url(#f);d:url(http://h/i.png);e:url()}",
         "a{b:url(data:image/png;base64,AA==);c:url(#f);d:url(http://h/i.png);e:url()}"},
        {"/* url(i.png) */ a{content:'url(i.png)';b:myurl(i.png)}", "/* url(i.png) */ a{content:'url(i.png)';b:myurl(i.png)}"},
        {"a{b:url('i.png", "a{b:url('i.png"},
        {"a{b:url(i.png", "a{b:url(\"file:///s/sub/i.png\""},
    };
    // Comments, strings and longer names such as myurl stay untouched, as do data:, fragment,
    // absolute and empty addresses. An unquoted address cut off by the end of input is still
    // resolved, a quoted one is not.
    for (const auto& c : cases) {
        Buf out;
        mem::buf_init(out);
        tamrel_app::urls_absolut(B(c.in), strlen(c.in), B(base), base.size(), out);
        EXPECT_EQ(S(out), c.out) << c.in;
        mem::buf_free(out);
    }
}

TEST_F(Loader, CollectedSheetsStyleTheBuiltPage) {
    Dir d;
    d.put("a.css", "#x { width: 123px }");
    d.put("p.css", "#x { width: 7px }");
    d.put("b.css", "#y { width: 45px } @import 'b.css';");
    const std::string html = "<!DOCTYPE html><link rel=stylesheet href=a.css><link rel=stylesheet href=p.css media=print>"
                             "<link rel=stylesheet href=b.css><div id=x>x</div><div id=y>y</div>";
    load("file://" + d.path + "/page.html", html);
    const uint8_t* sheets[1] = {};
    uint64_t lens[1] = {};
    // The count returned is the number of sheets to pass on: 1 for collected text, 0 for an empty
    // buffer, as checked at the end.
    ASSERT_EQ(tamrel_app::stile_uebergabe(css, sheets, lens), 1u);
    fixture::Page pg;
    static const std::string ua = fixture::ua_text();
    ASSERT_TRUE(page::page_build(pg.run, B(html), html.size(), B(ua), ua.size(), sheets, lens, 1, 400, 300,
                                 tamrel_app::page_fonts(), nullptr, pg.built));
    Box* x = pg.box_of("x");
    Box* y = pg.box_of("y");
    ASSERT_TRUE(x && y);
    // p.css sets 7px for the same selector and comes later, so it would win if the print sheet had
    // been collected.
    EXPECT_EQ(x->w, 123);
    EXPECT_EQ(y->w, 45);
    Buf empty;
    mem::buf_init(empty);
    EXPECT_EQ(tamrel_app::stile_uebergabe(empty, sheets, lens), 0u);
}

}  // namespace
