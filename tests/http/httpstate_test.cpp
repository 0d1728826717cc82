// The cookie jar: parsing, domain and path rules, the public suffix list, Secure and the
// __Secure-/__Host- prefixes, SameSite per request context, expiry and the text form.
#include "http/httpstate.h"

#include <gtest/gtest.h>

#include <string>

#include "net/psl.h"

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Ties a jar's lifetime to the test scope. The constructor uses EXPECT_TRUE because gtest's ASSERT
// macros return from the function and cannot be used in a constructor.
struct Jar {
    CookieJar j;
    Jar() {
        httpstate::jar_new(j);
        EXPECT_TRUE(httpstate::jar_init(j));
    }
    ~Jar() { httpstate::jar_free(j); }
    // By default the cookie comes from x.y.z at time 1000 over a plain connection. The default
    // path carries a query so that deriving the cookie path has to cut it off: /x/y?q=1 gives /x.
    bool set(const std::string& c, const std::string& host = "x.y.z", const std::string& path = "/x/y?q=1",
             uint8_t secure = 0, uint64_t now = 1000, uint8_t script = 0) {
        return httpstate::jar_set_cookie_ex(j, B(c), c.size(), B(host), host.size(), B(path), path.size(), now, script,
                                            secure);
    }
    // The defaults describe the most permissive request, secure, same-site and with HttpOnly
    // cookies included, so a test narrows only the argument it is about. The text is copied out
    // before the buffer is freed.
    std::string header(const std::string& host = "x.y.z", const std::string& path = "/x/y", uint8_t secure = 1,
                       uint8_t site = httpstate::SITE_SAME, uint64_t now = 1000, uint8_t http_only = 1) {
        Buf b;
        mem::buf_new(b);
        httpstate::jar_header_ex(j, B(host), host.size(), B(path), path.size(), secure, now, b, http_only, site);
        std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        return s;
    }
};

}  // namespace

TEST(CookieJar, DefaultsDomainAndPath) {
    Jar j;
    ASSERT_TRUE(j.set("a=b"));
    // The jar was empty, so its first cookie sits in slot 0. Without attributes it is bound to the
    // exact host and ends with the session.
    const CookieSlot& s = httpstate::jar_slot(j.j, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.path), s.path_len), "/x");
    EXPECT_EQ(s.flags, httpstate::F_LIVE | httpstate::F_HOST_ONLY | httpstate::F_SESSION);
    EXPECT_TRUE(j.set("d=1; Domain=.y.z"));
    EXPECT_FALSE(j.set("e=1; Domain=y.z", "y.z.w"));
    // xy.z ends with the characters y.z, but no dot stands before them, so it is not a subdomain.
    EXPECT_FALSE(j.set("e=1; Domain=y.z", "xy.z"));
    EXPECT_TRUE(j.set("f=1; Domain=y.z", "Y.Z"));
    // The leading dot in Domain=.y.z made no difference to d. The cookie a is missing because it
    // is host-only for x.y.z.
    EXPECT_EQ(j.header("w.y.z", "/x/a"), "d=1; f=1");
    EXPECT_TRUE(j.set("p=1; Path=foo"));
    EXPECT_TRUE(j.set("a=b; Secure ; HttpOnly", "x.y.z", "/x/y", 1));
    // Name, domain and path together identify a cookie. The path is /x, the default derived from
    // /x/y. The result is signed, with -1 for not found, so it is checked before the cast to an
    // unsigned slot index.
    int64_t i = httpstate::jar_find(j.j, B(std::string("a")), 1, B(std::string("x.y.z")), 5, B(std::string("/x")), 2);
    ASSERT_GE(i, 0);
    EXPECT_EQ(httpstate::jar_slot(j.j, uint64_t(i)).flags & (httpstate::F_SECURE | httpstate::F_HTTP_ONLY),
              httpstate::F_HTTP_ONLY);
}

TEST(CookieJar, PublicSuffixAndIpLiterals) {
    Psl p;
    psl::psl_new(p);
    // The path is relative, so the test has to run from the directory that contains tests/.
    ASSERT_EQ(psl::psl_init(p, "tests/data/net/psl/public_suffix_list.dat"), 1);
    Jar j;
    httpstate::jar_set_psl(j.j, &p);
    // A cookie for com would reach unrelated sites, so a Domain that is itself a public suffix is
    // refused. shop.co.uk, one label below the suffix co.uk, is accepted.
    EXPECT_FALSE(j.set("a=1; Domain=com", "shop.com"));
    EXPECT_FALSE(j.set("a=1; Domain=co.uk", "shop.co.uk"));
    EXPECT_TRUE(j.set("a=1; Domain=shop.co.uk", "www.shop.co.uk"));
    EXPECT_FALSE(j.set("a=1; Domain=0.0.1", "127.0.0.1"));
    EXPECT_TRUE(j.set("b=1; Domain=127.0.0.1", "127.0.0.1"));  // the host itself: stays host-only
    // The host 1.127.0.0.1 ends in .127.0.0.1, so b would be sent here if it had been stored as a
    // domain cookie.
    EXPECT_EQ(j.header("1.127.0.0.1", "/"), "");
    psl::psl_free(p);
}

TEST(CookieJar, SecureOnlyFromHttpsAndPrefixes) {
    Jar j;
    EXPECT_FALSE(j.set("s=1; Secure", "x.y.z", "/", 0));
    ASSERT_TRUE(j.set("s=1; Secure", "x.y.z", "/", 1));
    EXPECT_FALSE(j.set("s=2", "x.y.z", "/", 0));  // a plain origin cannot shadow a Secure cookie
    EXPECT_EQ(j.header("x.y.z", "/", 0), "");
    EXPECT_EQ(j.header("x.y.z", "/", 1), "s=1");
    struct Case {
        const char* c;
        uint8_t secure;
        bool ok;
    } cases[] = {
        {"__Secure-a=1; Secure", 1, true},       {"__Secure-a=1", 1, false},
        {"__Host-a=1; Secure; Path=/", 1, true}, {"__Host-a=1; Secure; Path=/; Domain=y.z", 1, false},
        {"__Host-a=1; Secure; Path=/x", 1, false}, {"__host-a=1; Path=/", 1, false},
        {"__Host-a=1; Secure; Path=/", 0, false},
    };
    // The __Secure- prefix demands the Secure attribute. __Host- additionally demands Path=/ and
    // no Domain. The row with __host-a shows that the prefix counts in lower case too: it is
    // refused for lacking Secure. The last row has correct attributes but comes from a plain
    // origin.
    for (const Case& k : cases) EXPECT_EQ(j.set(k.c, "x.y.z", "/", k.secure), k.ok) << k.c;
}

TEST(CookieJar, SameSitePerRequest) {
    Jar j;
    // With no SameSite attribute the cookie behaves as Lax: below it goes along on a cross-site
    // navigation but not on other cross-site requests.
    ASSERT_TRUE(j.set("lax=1", "x.y.z", "/"));
    ASSERT_TRUE(j.set("strict=1; SameSite=Strict", "x.y.z", "/"));
    ASSERT_TRUE(j.set("none=1; SameSite=None; Secure", "x.y.z", "/", 1));
    // SameSite=None is refused without Secure, even when set over a secure connection.
    EXPECT_FALSE(j.set("bad=1; SameSite=None", "x.y.z", "/", 1));
    EXPECT_EQ(j.header("x.y.z", "/", 1, httpstate::SITE_SAME), "lax=1; strict=1; none=1");
    EXPECT_EQ(j.header("x.y.z", "/", 1, httpstate::SITE_CROSS_NAV), "lax=1; none=1");
    EXPECT_EQ(j.header("x.y.z", "/", 1, httpstate::SITE_CROSS), "none=1");
    const uint8_t *s;
    uint64_t n;
    const std::string host = "a.b.example.com";
    // The suffix list is null here, and the site is then the last two labels of the host.
    httpstate::site_of(nullptr, B(host), host.size(), s, n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), n), "example.com");
}

TEST(CookieJar, ExpiryMaxAgeAndOrder) {
    Jar j;
    ASSERT_TRUE(j.set("a=1", "h", "/"));
    // A Max-Age of zero removes the stored cookie. The call still reports success, as does the
    // negative one below, which finds nothing to remove.
    EXPECT_TRUE(j.set("a=1; Max-Age=0", "h", "/"));
    EXPECT_EQ(httpstate::jar_count(j.j), 0u);
    EXPECT_TRUE(j.set("a=1; Max-Age=-5", "h", "/"));
    // 10s is not a plain number, so the attribute is ignored as a whole rather than read as 10,
    // and the cookie stays a session cookie.
    ASSERT_TRUE(j.set("a=1; Max-Age=10s", "h", "/"));
    EXPECT_NE(httpstate::jar_slot(j.j, 0).flags & httpstate::F_SESSION, 0u);
    ASSERT_TRUE(j.set("a=1; Expires=Thu, 01 Jan 2037 00:00:00 GMT; Max-Age=60", "h", "/"));
    // Max-Age wins over Expires: set at 1000 with an age of 60, the cookie expires at 1060.
    EXPECT_EQ(httpstate::jar_slot(j.j, 0).expires, 1060u);
    ASSERT_TRUE(j.set("a=1; Max-Age=99999999999999999999999", "h", "/"));
    EXPECT_EQ(httpstate::jar_slot(j.j, 0).expires, ~uint64_t(0));  // saturated, never wraps into the past
    // An unparsable date is ignored: the cookie stays, for the session; a past one removes it.
    ASSERT_TRUE(j.set("a=1; Expires=garbage", "h", "/"));
    ASSERT_EQ(httpstate::jar_count(j.j), 1u);
    EXPECT_NE(httpstate::jar_slot(j.j, 0).flags & httpstate::F_SESSION, 0u);
    EXPECT_TRUE(j.set("a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "h", "/"));
    EXPECT_EQ(httpstate::jar_count(j.j), 0u);
    ASSERT_TRUE(j.set("a=1", "h", "/docs/x"));
    ASSERT_TRUE(j.set("b=2; Path=/docs", "h", "/"));
    ASSERT_TRUE(j.set("c=3; Path=/", "h", "/"));
    // Longer paths come first. a got /docs by default from /docs/x and b named it, so they tie and
    // keep the order they were set in; c with / comes last.
    EXPECT_EQ(j.header("h", "/docs/x"), "a=1; b=2; c=3");
    // /docsx begins with /docs, but the next character is not a slash, so only the / cookie
    // matches.
    EXPECT_EQ(j.header("h", "/docsx"), "c=3");
    EXPECT_EQ(j.header("h", "/docs?id=3"), "a=1; b=2; c=3");
    std::string big = "v=" + std::string(4097, 'x');
    EXPECT_FALSE(j.set(big, "h", "/"));
    // The oversized value is the first refusal in this test, hence exactly one. The control
    // character is tried only afterwards, so that it cannot disturb the count.
    EXPECT_EQ(j.j.rejected, 1u);
    EXPECT_FALSE(j.set("c\r=1", "h", "/"));
}

TEST(CookieJar, FullJarEvictsOldestAndTextRoundTrip) {
    Jar j;
    // 256 cookies fill the jar, so the next one must displace another. They share the same time,
    // so the clock cannot tell which is oldest; c0 has to go because it was added first.
    for (int i = 0; i < 256; i++) ASSERT_TRUE(j.set("c" + std::to_string(i) + "=1; Max-Age=100", "h", "/"));
    ASSERT_TRUE(j.set("new=1", "h", "/"));
    EXPECT_EQ(httpstate::jar_find(j.j, B(std::string("c0")), 2, B(std::string("h")), 1, B(std::string("/")), 1), -1);
    Buf b;
    mem::buf_new(b);
    EXPECT_EQ(httpstate::jar_save(j.j, 1000, b), 255u);
    Jar k;
    // Loading happens at 1000, before the expiry at 1100, so none of the 255 saved cookies is
    // dropped.
    EXPECT_EQ(httpstate::jar_load(k.j, b.ptr, b.len, 1000), 255u);
    EXPECT_EQ(httpstate::jar_count(k.j), 255u);  // new=1 was a session cookie
    // c1 leads because c0 was evicted, which also shows that the order survives saving and
    // loading.
    EXPECT_EQ(k.header("h", "/").substr(0, 8), "c1=1; c2");
    mem::buf_free(b);
}
