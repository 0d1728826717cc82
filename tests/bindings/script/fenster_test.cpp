// The window's own members as scripts see them: its location and the document's are one object,
// and assigning either navigates.
#include "bindings/dom/dom_kanal.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

std::string take_nav() {
    Buf b;
    mem::buf_init(b);
    std::string out = domjs::nav_wunsch(b) ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : "-";
    mem::buf_free(b);
    return out;
}

TEST(Fenster, AssigningTheLocationNavigates) {
    Page p;
    ASSERT_TRUE(p.load("<body>", "http://127.0.0.1:8000/dir/page.html"));
    (void)take_nav();
    EXPECT_EQ(p.eval("[document.location === location, window.location === location, location.href].join()"),
              "true,true,http://127.0.0.1:8000/dir/page.html");
    const struct {
        const char* script;
        const char* request;
    } CASES[] = {
        {"location = 'other.html'; 1", "http://127.0.0.1:8000/dir/other.html"},
        {"window.location = '/top'; 1", "http://127.0.0.1:8000/top"},
        {"document.location = 'http://example.test/x'; 1", "http://example.test/x"},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(p.eval(c.script), "1") << c.script;
        EXPECT_EQ(take_nav(), c.request) << c.script;
        // The property stays the location object; the address changes with the next document.
        EXPECT_EQ(p.eval("typeof location + ' ' + location.pathname"), "object /dir/page.html") << c.script;
    }
}

}  // namespace

namespace {

// The address components of a link: the URL parser's record of the resolved address, the one the
// loader would fetch (scheme and host lowered, default ports dropped, dot segments gone).
TEST(Fenster, LinkAddressComponentsAndResolution) {
    Page p;
    ASSERT_TRUE(p.load("<body><a id=a>a</a><area id=ar><link id=l><script>var a = document.getElementById('a');"
                       " function comps(x) { return [x.protocol, x.host, x.hostname, x.port, x.pathname, x.search,"
                       " x.hash, x.origin].join('|'); }</script>",
                       "ftp://h/d/e"));
    const struct {
        const char* href;
        const char* comps;
    } SPLITS[] = {
        {"wss://h:81/a/b?x=1#top", "wss:|h:81|h|81|/a/b|?x=1|#top|wss://h:81"},
        {"FTP://H/", "ftp:|h|h||/|||ftp://h"},
        {"about:blank", "about:||||blank|||null"},
        {"ftp:///x", "ftp:||||///x|||null"},
        {"ftp://h?q", "ftp:|h|h||/|?q||ftp://h"},
        {"ftp://h/p?#", "ftp:|h|h||/p|||ftp://h"},
        {"HTTP://EX.com:80/a/../b", "http:|ex.com|ex.com||/b|||http://ex.com"},
        {"https://h:443/", "https:|h|h||/|||https://h"},
        {"http://h:8080/", "http:|h:8080|h|8080|/|||http://h:8080"},
        {"http://[::1]:81/x", "http:|[::1]:81|[::1]|81|/x|||http://[::1]:81"},
        {"http://10.0.0.1/a b", "http:|10.0.0.1|10.0.0.1||/a%20b|||http://10.0.0.1"},
        {"http://u:pw@h/p", "http:|h|h||/p|||http://h"},
        {"http://h/p?a b#c", "http:|h|h||/p|?a%20b|#c|http://h"},
        {"file:///tmp/x", "file:||||/tmp/x|||null"},
    };
    for (const auto& c : SPLITS)
        EXPECT_EQ(p.eval(std::string("a.href = '") + c.href + "'; comps(a)"), c.comps) << c.href;
    const struct {
        const char* href;
        const char* resolved;
    } RESOLVED[] = {
        {" ../c ", "ftp://h/c"},        {"../../../c", "ftp://h/c"},  {"./x/./y/../z", "ftp://h/d/x/z"},
        {"//g/s.js", "ftp://g/s.js"},    {"mailto:x", "mailto:x"},     {"1a:x", "ftp://h/d/1a:x"},
        {"\\u00e9", "ftp://h/d/%C3%A9"},
    };
    for (const auto& c : RESOLVED)
        EXPECT_EQ(p.eval(std::string("a.href = '") + c.href + "'; a.href"), c.resolved) << c.href;
    // No href: empty strings throughout, origin included; the setter writes the attribute, and
    // on a Text node does nothing.
    EXPECT_EQ(p.eval("a.removeAttribute('href'); a.href + '|' + comps(a)"), "||||||||");
    EXPECT_EQ(p.eval("a.href = 5; var t = document.createTextNode('x');"
                     " Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, 'href').set.call(t, 'y');"
                     " a.getAttribute('href') + ' ' + t.data"),
              "5 x");
    // href on a, area, link and base; the components on a and area only.
    EXPECT_EQ(p.eval("[typeof document.getElementById('l').href, typeof document.getElementById('l').protocol,"
                     " typeof document.getElementById('ar').protocol, 'protocol' in document.createElement('div')].join()"),
              "string,undefined,string,false");
    Page q;
    ASSERT_TRUE(q.load("<body><a id=a>a</a><script>var a = document.getElementById('a');</script>", "ftp://h/p?q#old"));
    EXPECT_EQ(q.eval("[['#f', '?n', '   ', ''].map(function (v) { a.href = v; return a.href; })].join()"),
              "ftp://h/p?q#f,ftp://h/p?n,ftp://h/p?q,ftp://h/p?q");
    // A document address that is no base still reads absolute links through the parser; a
    // relative one stays as written, with empty components.
    Page r;
    ASSERT_TRUE(r.load("<body><a id=a>a</a><script>var a = document.getElementById('a');"
                       " function comps(x) { return [x.href, x.protocol, x.host, x.port, x.pathname, x.search].join('|'); }"
                       "</script>",
                       "about:blank"));
    EXPECT_EQ(r.eval("a.href = 'HTTP://H:80/a/./b?x'; comps(a)"), "http://h/a/b?x|http:|h||/a/b|?x");
    EXPECT_EQ(r.eval("a.href = 'x/y'; comps(a)"), "x/y|:||||");
}

}  // namespace
