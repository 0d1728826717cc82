// The address parser: cleaning, scheme and authority, ports, dot segments, relative resolution,
// the escapes in path and query, writing back, and the page driver's link resolver.
#include <gtest/gtest.h>

#include <string>

#include "net/url.h"

namespace {

// The result is valid only while the string lives. B(std::string("b")) works as an argument
// because the temporary lasts to the end of the full expression; storing that pointer would leave
// it dangling.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Holds copies of the fields, so a result can be compared after the Url record and the write
// buffer are gone. The other members mean something only when ok is true.
struct Parsed {
    bool ok;
    std::string scheme, host, path, written;
    uint16_t port;
};

// Parses into a fresh record and writes it back with url_write, the form without userinfo. A null
// base means the text must be an absolute address.
Parsed parse(const std::string& text, const Url* base = nullptr) {
    Url u;
    url::url_new(u);
    // Value initialisation gives a refused address empty strings and port 0 rather than an
    // indeterminate port.
    Parsed p{};
    p.ok = url::url_parse_rel(base, B(text), text.size(), u) == 1;
    if (!p.ok) return p;
    EXPECT_EQ(u.valid, 1);
    p.scheme.assign(reinterpret_cast<char*>(u.scheme), u.scheme_len);
    p.host.assign(reinterpret_cast<char*>(u.host), u.host_len);
    p.path.assign(reinterpret_cast<char*>(u.path), u.path_len);
    p.port = u.port;
    Buf b;
    mem::buf_init(b);
    url::url_write(u, b);
    p.written.assign(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    return p;
}

TEST(Url, AbsoluteAddresses) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* path;
        const char* written;
    } cases[] = {
        {"HTTP://AbC", "http", "abc", 80, "/", "http://abc/"},
        {"https://h", "https", "h", 443, "/", "https://h/"},
        {"https://h:443/x", "https", "h", 443, "/x", "https://h/x"},
        {"http://h:8080/", "http", "h", 8080, "/", "http://h:8080/"},
        {"http://h:8080/a/./b/../c?x=/../y#frag", "http", "h", 8080, "/a/c?x=/../y", "http://h:8080/a/c?x=/../y"},
        {"http://user:pw@h/", "http", "h", 80, "/", "http://h/"},
        {"http://a@b@h/", "http", "h", 80, "/", "http://h/"},
        {"http://[::1]:8080/", "http", "[::1]", 8080, "/", "http://[::1]:8080/"},
        {"http://h:65535/", "http", "h", 65535, "/", "http://h:65535/"},
        {"http://h:/", "http", "h", 80, "/", "http://h/"},
        {"http://h:0080/", "http", "h", 80, "/", "http://h/"},
        {"http://h:0/", "http", "h", 0, "/", "http://h:0/"},
        {"  http://h/a b \r\n", "http", "h", 80, "/a%20b", "http://h/a%20b"},
        {"ht\ttp://h/", "http", "h", 80, "/", "http://h/"},
        {"http://h?q", "http", "h", 80, "?q", "http://h?q"},
        {"http://h#f", "http", "h", 80, "/", "http://h/"},
        {"tamrel://neu", "tamrel", "neu", 0, "/", "tamrel://neu/"},
        {"abcdefghijklmnop://h/", "abcdefghijklmnop", "h", 0, "/", "abcdefghijklmnop://h/"},
        {"http://h/a/b/..", "http", "h", 80, "/a/", "http://h/a/"},
        {"http://h/..", "http", "h", 80, "/", "http://h/"},
        {"http://h/a/.", "http", "h", 80, "/a/", "http://h/a/"},
        {"http://h/a//b/../c", "http", "h", 80, "/a//c", "http://h/a//c"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        // Stops at the first refused address, whose empty fields would otherwise fail each of the
        // comparisons below.
        ASSERT_TRUE(p.ok) << c.text;
        EXPECT_EQ(p.scheme, c.scheme) << c.text;
        EXPECT_EQ(p.host, c.host) << c.text;
        EXPECT_EQ(p.port, c.port) << c.text;
        EXPECT_EQ(p.path, c.path) << c.text;
        EXPECT_EQ(p.written, c.written) << c.text;
    }
}

TEST(Url, Refusals) {
    // Without a base, a text needs a scheme followed by "//", which rules out "mailto:x" and
    // "localhost:8080". The scheme of 17 letters is one longer than the 16-letter one accepted
    // above, and 65536 is one more than 16 bits hold. The literal with \x01 is split because the
    // following "b" would otherwise be read as another hex digit.
    const char* refused[] = {
        "http://[::1]x/", "http://[::1/", "http://h:65536/", "http://h:8a/", "http://", "http://:80/", "http://@/",
        "abcdefghijklmnopq://h/", "mailto:x", "about:blank", "localhost:8080", "relative/path", "", "   ",
        "http://a b/", "http://a\x01" "b/", "http://[]/",
    };
    for (const char* t : refused) EXPECT_FALSE(parse(t).ok) << t;
    // 256 host bytes pass, 257 do not.
    EXPECT_TRUE(parse("http://" + std::string(256, 'h') + "/").ok);
    EXPECT_FALSE(parse("http://" + std::string(257, 'h') + "/").ok);
}

// Every special scheme has its own default port; a scheme without one keeps every port it is given.
TEST(Url, DefaultPortsPerScheme) {
    // A port is left out only if it is the default of its own scheme: 80 disappears for ws but is
    // written for ftp, and 443 is written for ws and http. For foo, port 0 means none was given.
    struct Case {
        const char* text;
        uint16_t port;
        const char* written;
    } cases[] = {
        {"ftp://h/", 21, "ftp://h/"},          {"ftp://h:21/", 21, "ftp://h/"},
        {"ftp://h:80/", 80, "ftp://h:80/"},    {"ws://h:80/", 80, "ws://h/"},
        {"wss://h:443/", 443, "wss://h/"},     {"ws://h:443/", 443, "ws://h:443/"},
        {"foo://h/", 0, "foo://h/"},           {"foo://h:80/", 80, "foo://h:80/"},
        {"http://h:443/", 443, "http://h:443/"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        ASSERT_TRUE(p.ok) << c.text;
        EXPECT_EQ(p.port, c.port) << c.text;
        EXPECT_EQ(p.written, c.written) << c.text;
    }
}

// Hosts of special schemes: IPv4 in every form the URL Standard reads, written dotted; IPv6 in
// its canonical form; invalid addresses and forbidden bytes refused.
TEST(Url, HostsOfSpecialSchemes) {
    struct Case {
        const char* text;
        const char* host;
    } cases[] = {
        {"http://0x7f.1/", "127.0.0.1"},
        {"http://192.168.0.257/x", ""},
        {"http://1.2.3.4./", "1.2.3.4"},
        {"http://017700000001/", "127.0.0.1"},
        {"http://4294967295/", "255.255.255.255"},
        {"http://4294967296/", ""},
        {"http://1.2.3.4.5/", ""},
        {"http://256.0.0.1/", ""},
        {"http://1.2.3.09/", ""},
        {"http://a.b.c1/", "a.b.c1"},
        {"http://%41.com/", "a.com"},
        {"http://a%2fb/", ""},
        {"http://a<b/", ""},
        {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
        {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
        {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        {"http://[ABCD::]/", "[abcd::]"},
        {"http://[1:2:3:4:5:6:7:0]/", "[1:2:3:4:5:6:7:0]"},
        {"http://[1::2::3]/", ""},
        {"http://[1:2:3:4:5:6:7:8:9]/", ""},
        {"http://[zz::1]/", ""},
        {"http://[::1.2.3]/", ""},
        {"http://[:1]/", ""},
        {"foo://[zz]/", ""},
        {"foo://0x7f.1/", "0x7f.1"},
        {"foo://H%4fSt\xc3\xb1/", "H%4fSt%C3%B1"},
        {"foo://a^b/", ""},
        {"http://B\xc3\x9c" "cher.de/", "xn--bcher-kva.de"},
        {"https://%C3%BC/", "xn--tda"},
        {"https://\xe2\x98\x83/", ""},
        {"https://example.com%80/", ""},
        {"file:///etc/x", ""},
        {"file://localhost/etc/x", "localhost"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        const bool want_ok = c.host[0] != 0 || std::string(c.text).rfind("file:", 0) == 0;
        ASSERT_EQ(p.ok, want_ok) << c.text;
        if (want_ok) {
            EXPECT_EQ(p.host, c.host) << c.text;
        }
    }
    EXPECT_EQ(parse("file:///etc/x").written, "file:///etc/x");
    EXPECT_FALSE(parse("file://u@/x").ok);
    // Under a special scheme a backslash counts as a slash in the authority and the path; after
    // the "?" it is ordinary text.
    EXPECT_EQ(parse("http:\\\\h\\a\\b?c\\d").written, "http://h/a/b?c\\d");
}

// The userinfo is kept in the record and written by the full writer only, never into requests.
TEST(Url, UserinfoKeptOutOfRequests) {
    // The last "@" ends the userinfo, so in "a@b@h" the first one belongs to the user name and is
    // written as %40. An empty password loses its colon, whereas an empty user before a password
    // keeps it. Non-ASCII bytes are escaped one by one: C3 A4 gives %C3%A4.
    struct Case {
        const char* text;
        const char* full;
    } cases[] = {
        {"http://user:pw@h/", "http://user:pw@h/"},
        {"http://a@b@h/", "http://a%40b@h/"},
        {"http://:pw@h/", "http://:pw@h/"},
        {"http://u:@h/", "http://u@h/"},
        {"http://@h/", "http://h/"},
        {"http://\xc3\xa4 x:p;q@h:81/", "http://%C3%A4%20x:p%3Bq@h:81/"},
    };
    for (const Case& c : cases) {
        Url u;
        url::url_new(u);
        ASSERT_EQ(url::url_parse(B(c.text), std::string(c.text).size(), u), 1) << c.text;
        Buf full, req;
        mem::buf_init(full);
        mem::buf_init(req);
        url::url_write_full(u, full);
        url::url_write(u, req);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(full.ptr), full.len), c.full) << c.text;
        // No host or path in the table contains an "@", so one found here could only come from the
        // userinfo.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(req.ptr), req.len).find('@'), std::string::npos) << c.text;
        mem::buf_free(full);
        mem::buf_free(req);
    }
    // A relative reference keeps the base's userinfo unless it names an authority of its own.
    Url base;
    url::url_new(base);
    ASSERT_EQ(url::url_parse(B(std::string("http://u:p@h/a")), 14, base), 1);
    Url r;
    url::url_new(r);
    ASSERT_EQ(url::url_parse_rel(&base, B(std::string("b")), 1, r), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.user), r.user_len), "u");
    // r still holds the user "u" from the parse before. The new authority has none, so the parser
    // must clear the old value rather than just leave it unset.
    ASSERT_EQ(url::url_parse_rel(&base, B(std::string("//o/")), 4, r), 1);
    EXPECT_EQ(r.user_len, 0u);
}

TEST(Url, LengthLimits) {
    // The cleaned text may hold 2,048 bytes; tabs and line breaks do not count.
    std::string head = "http://h/";
    // head is 9 bytes long, so 2039 letters bring the text to exactly 2048.
    std::string fits = head + std::string(2048 - head.size(), 'a');
    EXPECT_TRUE(parse(fits).ok);
    EXPECT_TRUE(parse(fits + "\t\r\n").ok);
    EXPECT_FALSE(parse(fits + "a").ok);
    // An escape that pushes the path past 2,048 bytes refuses the whole address.
    std::string spaced = head + std::string(2048 - head.size() - 1, 'a') + " x";
    EXPECT_FALSE(parse(spaced).ok);
    // So does one whose written form (escapes, a port put back) would outgrow what parses again.
    std::string grows = head + std::string(2030, 'a') + "    x";
    EXPECT_FALSE(parse(grows).ok);
    // The part before the letters is 14 bytes, so text and written form are both exactly 2048.
    // This port is no default and adds nothing on writing.
    std::string port = "http://h:8080/" + std::string(2048 - 14, 'a');
    EXPECT_TRUE(parse(port).ok);
    // The reference has 19 + 2027 = 2046 bytes. The "http:" taken from the base adds five when it
    // is written, giving 2051, so the reference is refused although it fits by itself.
    std::string relative = "//other.example:81/" + std::string(2027, 'b');
    Url base, rel;
    url::url_new(base);
    url::url_new(rel);
    ASSERT_TRUE(url::url_parse(reinterpret_cast<const uint8_t*>("http://h/"), 9, base));
    EXPECT_FALSE(url::url_parse_rel(&base, reinterpret_cast<const uint8_t*>(relative.data()), relative.size(), rel));
}

TEST(Url, EscapesInPathAndQuery) {
    // Path and query escape different sets: a backquote and braces are escaped in the path but
    // kept in the query. A single quote in the query is escaped for http and kept for foo. "%2e"
    // in either case counts as a dot: in the last row the two double-dot segments remove "b" and
    // "c", which leaves "/a/".
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"http://h/a b?c d", "/a%20b?c%20d"},
        {"http://h/\"<>`{}", "/%22%3C%3E%60%7B%7D"},
        {"http://h/\x01\x7f", "/%01%7F"},
        {"http://h/b\xc3\xbc" "cher?q=\xc3\xbc", "/b%C3%BCcher?q=%C3%BC"},
        {"http://h/%41|^", "/%41|^"},  // escapes stay as written; other ASCII is untouched
        {"http://h/`{}?`{}'#", "/%60%7B%7D?`{}%27"},  // the query escapes its own set
        {"foo://h/?'", "/?'"},
        {"http://h/a/%2e/b/%2E%2e/c/.%2E", "/a/"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        ASSERT_TRUE(p.ok) << c.text;
        EXPECT_EQ(p.path, c.path) << c.text;
        // No space or control byte may be left in the written form, since either could break up a
        // request line. The cast matters where char is signed, as bytes from 0x80 up would compare
        // as negative.
        for (char ch : p.written) EXPECT_GT(uint8_t(ch), 0x20) << c.text;
    }
}

TEST(Url, RelativeReferences) {
    Url base;
    url::url_new(base);
    ASSERT_EQ(url::url_parse(B(std::string("http://h/a/b?q")), 14, base), 1);
    // "c" replaces everything after the last slash of "/a/b" and drops the query, "?z" keeps the
    // path and replaces the query, and an empty or fragment-only reference keeps both. Surplus
    // ".." steps stop at the root. "//o:81/p" takes only the scheme from the base.
    struct Case {
        const char* ref;
        const char* written;
    } cases[] = {
        {"c", "http://h/a/c"},       {"?z", "http://h/a/b?z"},    {"", "http://h/a/b?q"},
        {"#f", "http://h/a/b?q"},    {"/x/../y", "http://h/y"},   {"../../../x", "http://h/x"},
        {"//o:81/p", "http://o:81/p"}, {"c d", "http://h/a/c%20d"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.ref, &base);
        ASSERT_TRUE(p.ok) << c.ref;
        EXPECT_EQ(p.written, c.written) << c.ref;
    }
    // A reference with a scheme of its own is not joined to the base, and this one then lacks the
    // "//" an address needs.
    EXPECT_FALSE(parse("foo:bar", &base).ok);
    // A base whose path is a query alone gives the reference alone.
    Url qbase;
    url::url_new(qbase);
    ASSERT_EQ(url::url_parse(B(std::string("http://h?q")), 10, qbase), 1);
    EXPECT_EQ(parse("a", &qbase).path, "a");
    // The base may be the output record itself.
    ASSERT_EQ(url::url_parse_rel(&base, B(std::string("d/e")), 3, base), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(base.path), base.path_len), "/a/d/e");
}

TEST(Url, DotSegmentsRememberSixtyFourStarts) {
    // 70 nested segments, then ".." steps back to the 64th remembered start only.
    std::string t = "http://h";
    // A ".." normally removes one segment. With 70 segments only the first 64 starts are known, so
    // the path is cut at the 64th: 63 segments and a slash remain, and segments 64 to 70 all go.
    for (int i = 0; i < 70; i++) t += "/s";
    t += "/..";
    Parsed p = parse(t);
    ASSERT_TRUE(p.ok);
    std::string want;
    for (int i = 0; i < 63; i++) want += "/s";
    want += "/";
    EXPECT_EQ(p.path, want);
}

TEST(Url, SmallQuestions) {
    Url a, b;
    url::url_new(a);
    url::url_new(b);
    ASSERT_EQ(url::url_parse(B(std::string("HTTP://[::1]:80/x")), 17, a), 1);
    ASSERT_EQ(url::url_parse(B(std::string("http://[::1]/y")), 14, b), 1);
    EXPECT_EQ(url::url_host_is_ip6(a), 1);
    // The stored host keeps its brackets; the bare form leaves them out.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(url::url_host_bare_ptr(a)), url::url_host_bare_len(a)), "::1");
    // The origins match although one address has its scheme in capitals and spells out port 80.
    // The paths differ and play no part.
    EXPECT_EQ(url::url_origin_same(a, b), 1);
    EXPECT_EQ(url::url_is_http(a), 1);
    EXPECT_EQ(url::url_is_https(a), 0);
    // This check accepts a leading zero. It asks for exactly four parts, none above 255.
    EXPECT_EQ(url::host_is_ip4(B(std::string("01.2.3.4")), 8), 1);
    EXPECT_EQ(url::host_is_ip4(B(std::string("1.2.3.256")), 9), 0);
    EXPECT_EQ(url::host_is_ip4(B(std::string("1.2.3")), 5), 0);
    EXPECT_EQ(url::host_is_ip4(B(std::string("1.2.3.4.5")), 9), 0);
    std::string big(2049, '/');
    // The path limit is inclusive: 2048 bytes are taken and one more is refused.
    EXPECT_EQ(url::url_set_path(a, B(big), 2049), 0);
    EXPECT_EQ(url::url_set_path(a, B(big), 2048), 1);
}

TEST(Url, PageLinkResolver) {
    // The resolver goes from text to text and, unlike url_write, keeps the fragment of the
    // reference. The base's own fragment is never carried over: "#sec" replaces "#top". "mailto:"
    // passes through unchanged, though the parser refuses such an address. A base that is no
    // address makes the call fail.
    struct Case {
        const char* base;
        const char* href;
        bool ok;
        const char* out;
    } cases[] = {
        {"http://h/a/b.html", "../x.html", true, "http://h/x.html"},
        {"http://h/a/b.html#top", "#sec", true, "http://h/a/b.html#sec"},
        {"http://h/a/b.html", "", true, "http://h/a/b.html"},
        {"file:///a/b.html#top", "../x.html#y", true, "file:///x.html#y"},
        {"file:///a/b.html", "//other/p", true, "file://other/p"},
        {"http://h/", "mailto:someone@example.org", true, "mailto:someone@example.org"},
        {"not an address", "x", false, ""},
    };
    for (const Case& c : cases) {
        Buf out;
        mem::buf_init(out);
        std::string base = c.base, href = c.href;
        bool ok = url::url_aufloesen_hit(B(base), base.size(), B(href), href.size(), out);
        EXPECT_EQ(ok, c.ok) << c.href;
        // The output is compared only on success, so the "" in the failing row says nothing about
        // what the buffer then holds.
        if (ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), out.len), c.out) << c.href;
        }
        mem::buf_free(out);
    }
}

}  // namespace
