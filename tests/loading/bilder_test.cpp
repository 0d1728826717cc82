// The page's image loader: data: and local file: sources, a remote page that names a local file,
// failures that enter the store without bytes, HTTP images from a server on loopback (200, 404,
// bytes that are no image, a body that never ends), and a page with a thousand images.
#include "loading/bilder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/url.h"
#include "page/hit.h"

#include "loading/bild_server.h"
#include "loading/images.h"
#include "http/http.h"
#include "page/page_fixture.h"
#include "page/page_update.h"

namespace {

// The pointer leads into the string's own storage, so the string has to stay alive and unchanged
// while the callee reads it. No terminator is counted: callers pass size() beside it.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

const char PNG_B64[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Goes through the same data: URL decoder that the loader tests rely on, so a.png on disk and the
// data: source of a test hold identical bytes. The result is copied into a string before the
// buffer is freed.
std::string png_bytes() {
    const std::string url = std::string("data:image/png;base64,") + PNG_B64;
    Buf out;
    mem::buf_init(out);
    EXPECT_TRUE(images::data_url_bytes(B(url), url.size(), out));
    std::string s(reinterpret_cast<const char*>(out.ptr), out.len);
    mem::buf_free(out);
    return s;
}

void write_file(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

// Gives each test an empty store and a directory of its own with one decodable image and one file
// that is no image. The counters in tamrel_app::bild_zaehler lie outside the fixture and are not
// cleared here; the tests read them right after load(), as the figures of that call.
struct Store : ::testing::Test {
    ImageStore s;
    std::string dir;
    void SetUp() override {
        images::img_store_new(s);
        // mkdtemp writes the final name over the X's, so the template must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/bilderXXXXXX";
        dir = mkdtemp(tmpl);
        write_file(dir + "/a.png", png_bytes());
        write_file(dir + "/junk.png", "no image here");
    }
    void TearDown() override {
        images::img_store_free(s);
        (void)std::system(("rm -rf " + dir).c_str());
    }
    // Lists sources as the page driver's collection does.
    void pend(const std::vector<std::string>& srcs) {
        // Setting the count and the byte length to zero drops the former list. Keys then lie end
        // to end in pend_bytes without separators: "ab" and "cde" give offsets 0 and 2, lengths 2
        // and 3. Duplicates are kept, and nothing here checks the count against the room in the
        // arrays, so lists must stay short.
        s.pend_count = 0;
        s.pend_bytes.len = 0;
        for (const std::string& k : srcs) {
            // The offset has to be taken before the append, which moves pend_bytes.len on to the
            // end of this key.
            s.pend_off[s.pend_count] = s.pend_bytes.len;
            s.pend_len[s.pend_count] = k.size();
            mem::buf_append(s.pend_bytes, k.data(), k.size());
            s.pend_count++;
        }
    }
    // A negative result means that the key has no entry. An index of 0 or more does not mean there
    // is a picture: failed sources can have entries too, so tests also ask img_at.
    int64_t find(const std::string& k) { return images::img_store_find(s, B(k), k.size()); }
    // `page` is the address the sources are judged and resolved against. The client may stay null
    // for tests in which no HTTP request is expected.
    uint64_t load(const std::string& page, HttpClient* c = nullptr) {
        return tamrel_app::hole_bilder(c, B(page), page.size(), s);
    }
};

TEST_F(Store, NothingPendingLeavesTheCountersAtZero) {
    EXPECT_EQ(load("file:///x.html"), 0u);
    EXPECT_EQ(tamrel_app::bild_zaehler.pending + tamrel_app::bild_zaehler.added + tamrel_app::bild_zaehler.failed, 0u);
}

TEST_F(Store, LocalPageSourcesByKind) {
    const std::string data = std::string("data:image/png;base64,") + PNG_B64;
    const std::string file = "file://" + dir + "/a.png", rel = "junk.png", missing = "file://" + dir + "/none.png";
    const std::string bad = "http://[::1";
    // The bracket of `bad` is never closed, so it yields no usable address, and `file` comes twice
    // on purpose. Of the six, data, file, rel and the second file count as added; missing and bad
    // count as failed.
    pend({data, file, rel, missing, bad, file});
    EXPECT_EQ(load("file://" + dir + "/page.html"), 4u);  // the second `file` finds its entry
    EXPECT_EQ(tamrel_app::bild_zaehler.pending, 6u);
    // Added means that bytes were obtained, not that they decoded: junk.png is counted here
    // although it gives no image. Added and failed together make up pending, 4 + 2 = 6.
    EXPECT_EQ(tamrel_app::bild_zaehler.added, 4u);
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, 2u);
    struct {
        std::string key;
        bool entered, decoded;
    } cases[] = {{data, true, true},   {file, true, true},      {rel, true, false},
                 {missing, true, false}, {bad, false, false}};
    for (const auto& c : cases) {
        const int64_t i = find(c.key);
        EXPECT_EQ(i >= 0, c.entered) << c.key;
        // For `bad` the index is negative, so this also requires img_at to answer null for an
        // index outside the store.
        EXPECT_EQ(images::img_at(s, i) != nullptr, c.decoded) << c.key;
    }
    EXPECT_EQ(images::img_width(s, find(file)), 1u);
}

TEST_F(Store, RemotePageReadsNoLocalFile) {
    const std::string file = "file://" + dir + "/a.png";
    // The same file loads from a file: page in the test above, so what makes it fail here is the
    // http address of the page.
    pend({file});
    EXPECT_EQ(load("http://127.0.0.1:9/page.html"), 0u);
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, 1u);
    EXPECT_GE(find(file), 0);  // entered without bytes: not listed again
    EXPECT_EQ(images::img_at(s, find(file)), nullptr);
}

TEST_F(Store, PageAddressThatDoesNotParseFetchesNothing) {
    // With no base to resolve against, both names fail before they have a key. Unlike a missing
    // file they leave no entry, hence the count of 0 below.
    pend({"a.png", "b.png"});
    EXPECT_EQ(load("::not an address"), 0u);
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, 2u);
    EXPECT_EQ(images::img_store_count(s), 0u);
}

// One source shown by 192 elements (and a second by two) is listed, fetched and decoded once, and
// every element shows the one decoded image.
TEST_F(Store, OneSourceManyElements) {
    // 192 is also the capacity of the store. If elements and not sources took the places, a.png
    // alone would fill it and b.png would be left out.
    std::string html = "<!doctype html><body>";
    for (int i = 0; i < 192; i++) html += "<img src=\"a.png\" width=2 height=2>";
    html += "<img src=\"b.png\"><img src=\"b.png\">";
    write_file(dir + "/page.html", html);
    write_file(dir + "/b.png", png_bytes());
    fixture::Page page;
    // The two hooks and the page address are set before page_build, because the build is what
    // fills the store's pending list. The same address goes to load(), so that a.png leads to the
    // file in `dir`.
    hit::url_aufloesen = url::url_aufloesen_hit;
    images::img_haken_einsetzen();
    const std::string addr = "file://" + dir + "/page.html";
    images::img_store_seite(s, B(addr), addr.size());
    static const std::string ua = fixture::ua_text();
    ASSERT_TRUE(page::page_build(page.run, B(html), html.size(), B(ua), ua.size(), nullptr, nullptr, 0, 800, 600,
                                 tamrel_app::page_fonts(), &s, page.built));
    EXPECT_EQ(images::pending_count(s), 2u);
    EXPECT_EQ(load(addr), 2u);
    EXPECT_EQ(images::img_store_count(s), 2u);
    EXPECT_EQ(images::img_store_decoded(s), 2u);
}

// A full store: the sources past its 192 entries fail and the call still ends.
TEST_F(Store, ThousandImagesOnAPage) {
    std::string html = "<!doctype html><body>";
    for (int i = 0; i < 1000; i++) html += "<img src=\"i" + std::to_string(i) + ".png\" width=2 height=2>";
    write_file(dir + "/page.html", html);
    // All the files exist and hold a good image, so a failure further down can come only from the
    // lack of room.
    for (int i = 0; i < 1000; i++) write_file(dir + "/i" + std::to_string(i) + ".png", png_bytes());
    fixture::Page page;
    hit::url_aufloesen = url::url_aufloesen_hit;
    images::img_haken_einsetzen();
    const std::string addr = "file://" + dir + "/page.html";
    images::img_store_seite(s, B(addr), addr.size());
    static const std::string ua = fixture::ua_text();
    ASSERT_TRUE(page::page_build(page.run, B(html), html.size(), B(ua), ua.size(), nullptr, nullptr, 0, 800, 600,
                                 tamrel_app::page_fonts(), &s, page.built));
    // The list is capped as well: of 1000 different sources only IMG_STORE_MAX are pending after
    // the first build.
    EXPECT_EQ(images::pending_count(s), IMG_STORE_MAX);
    EXPECT_EQ(load(addr), IMG_STORE_MAX);
    EXPECT_EQ(images::img_store_decoded(s), IMG_STORE_MAX);
    page::page_fluss_zwang(true);
    ASSERT_TRUE(page::page_relayout(page.run, tamrel_app::page_fonts(), &s, 800, 600, page.built));
    // Read before load() works on the list. The relayout lists sources that have no entry yet; as
    // the store is full, none is added and the failures equal this number.
    const uint64_t again = images::pending_count(s);
    EXPECT_GT(again, 0u);
    EXPECT_EQ(load(addr), 0u);
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, again);
}

// ---- Over HTTP, from a server on loopback


void no_breath(uint32_t) {}

TEST_F(Store, HttpImages) {
    BildServer srv;
    if (srv.port == 0) GTEST_SKIP() << "needs the loopback namespace and python3";
    HttpClient c;
    http::client_new(c);
    http::http_atem_setzen(no_breath);  // socket waits poll in slices, so the deadline is seen
    // 0.3 s for one image. The 5 s limit checked below is far above it, so a slow machine passes
    // while a wait without a deadline does not.
    tamrel_app::bild_frist_us = 300000;
    const std::string ok = srv.url("/ok.png"), miss = srv.url("/missing"), junk = srv.url("/junk"),
                      endless = srv.url("/endless");
    // ok is listed twice and counts twice: ok, junk and ok make the 3 added, /missing and /endless
    // the 2 failed. The store holds the 4 distinct keys.
    pend({ok, miss, junk, ok, endless});
    const uint32_t kind = c.kind;
    const uint64_t t0 = http::tap_now_us();
    EXPECT_EQ(load(srv.url("/page.html"), &c), 3u);
    EXPECT_LT(http::tap_now_us() - t0, 5000000u);  // the endless body ended at its deadline
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, 2u);
    EXPECT_NE(images::img_at(s, find(ok)), nullptr);
    EXPECT_EQ(images::img_store_count(s), 4u);
    for (const std::string& k : {miss, junk, endless}) {
        EXPECT_GE(find(k), 0) << k;
        EXPECT_EQ(images::img_at(s, find(k)), nullptr) << k;
    }
    EXPECT_EQ(c.frist_us, 0u);
    EXPECT_EQ(c.kind, kind);  // the request context is given back
    // Past the whole call's budget no request is made: what is left stays pending.
    images::img_store_reset(s);
    // The limit for one image returns to its default and the whole call gets 0.3 s instead, so now
    // the budget cuts off the first endless body.
    tamrel_app::bild_frist_us = tamrel_app::BILD_FRIST_US;
    tamrel_app::bild_stufe_us = 300000;
    // The query makes this a key of its own; the same address again would just find the first
    // entry.
    const std::string endless2 = srv.url("/endless?2");
    pend({endless, endless2});
    const uint64_t t1 = http::tap_now_us();
    EXPECT_EQ(load(srv.url("/page.html"), &c), 0u);
    EXPECT_LT(http::tap_now_us() - t1, 5000000u);
    // Both count as failed, but only the source that was really requested gets an entry; the other
    // can be listed again.
    EXPECT_EQ(tamrel_app::bild_zaehler.failed, 2u);
    EXPECT_GE(find(endless), 0);
    EXPECT_LT(find(endless2), 0);
    // Limits and hook outlive the test, so they are put back for later ones. The checks above are
    // EXPECTs, which carry on after a failure; an ASSERT would return before this line.
    tamrel_app::bild_stufe_us = tamrel_app::BILD_STUFE_US;
    http::http_atem_setzen(nullptr);
    http::client_free(c);
}

}  // namespace
