// document.cookie from script, over the page's HTTP client and its jar: the jar's rules for
// scripts hold (HttpOnly, Secure, SameSite, the public suffix list, the size caps).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bindings/page_bed.h"
#include "http/http.h"
#include "http/httpstate.h"
#include "net/psl.h"
#include "platform/sys.h"

namespace {

using page_bed::Page;

struct Client {
    std::unique_ptr<HttpClient> c{new HttpClient};
    Psl psl;
    Client() {
        http::client_new(*c);
        EXPECT_TRUE(httpstate::jar_init(c->jar));
        psl::psl_new(psl);
        EXPECT_EQ(psl::psl_init(psl, "tests/data/net/psl/public_suffix_list.dat"), 1);
        httpstate::jar_set_psl(c->jar, &psl);
    }
    ~Client() {
        httpstate::jar_free(c->jar);
        psl::psl_free(psl);
    }
    // A cookie as a response sets it.
    bool respond(const std::string& text, const char* host, uint8_t https = 0) {
        return httpstate::jar_set_cookie_ex(c->jar, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                            reinterpret_cast<const uint8_t*>(host), std::strlen(host),
                                            reinterpret_cast<const uint8_t*>("/"), 1, sys::now_real_s(), 0, https);
    }
    // What a request of the page would send, HttpOnly cookies included.
    std::string sent(const char* host, uint8_t https = 0) {
        Buf b;
        mem::buf_init(b);
        (void)httpstate::jar_header_ex(c->jar, reinterpret_cast<const uint8_t*>(host), std::strlen(host),
                                       reinterpret_cast<const uint8_t*>("/"), 1, https, sys::now_real_s(), b, 1,
                                       httpstate::SITE_SAME);
        std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        return s;
    }
};

bool load_with(Page& p, Client& c, const char* url) {
    const std::string html = "<p>x</p>";
    driver::run_text_out_bytes(p.run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
    if (driver::run_document_build(p.run) != driver::BUILD_OK) return false;
    Document* d = driver::run_document(p.run);
    if (script::machine_document(*p.m, d, reinterpret_cast<const uint8_t*>(url), std::strlen(url), c.c.get()) != 1)
        return false;
    return script::machine_scripts(*p.m) == script::SCHED_DONE;
}

TEST(DocumentCookie, WithoutAClientNothing) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>", "http://plain.test/"));
    EXPECT_EQ(p.eval("document.cookie = 'a=1'; JSON.stringify(document.cookie)"), "\"\"");
}

TEST(DocumentCookie, ReadsAndWritesTheJar) {
    Client c;
    Page p;
    ASSERT_TRUE(load_with(p, c, "http://shop.test/dir/page.html?q=1/x"));
    EXPECT_EQ(p.eval("document.cookie = 'a=1'; document.cookie = 'b=2'; document.cookie"), "a=1; b=2");
    // A number goes to the jar as its text; the jar keeps no cookie without a name.
    EXPECT_EQ(p.eval("document.cookie = 5; document.cookie = {toString() { return 'o=' + 7; }}; document.cookie"),
              "a=1; b=2; o=7");
    EXPECT_EQ(p.eval("document.cookie = 'a=; Max-Age=0'; document.cookie = 'c=3; Path=/elsewhere'; document.cookie"),
              "b=2; o=7");
    // The default path comes from the address's path, not its query.
    EXPECT_EQ(c.sent("shop.test"), "");
    EXPECT_EQ(p.eval("document.cookie = 'r=1; Path=/'; document.cookie.indexOf('r=1') >= 0"), "true");
    EXPECT_EQ(c.sent("shop.test"), "r=1");
    EXPECT_EQ(p.eval("try { document.cookie = {toString() { throw new Error('no'); }}; } catch (e) { e.message }"),
              "no");
}

TEST(DocumentCookie, TheJarsRulesForScripts) {
    Client c;
    ASSERT_TRUE(c.respond("h=1; HttpOnly", "www.shop.co.uk"));
    Page p;
    ASSERT_TRUE(load_with(p, c, "http://www.shop.co.uk/"));
    struct Case {
        const char* write;
        bool kept;
    } cases[] = {
        {"h=2", false},                         // would replace an HttpOnly cookie
        {"x=1; HttpOnly", false},               // scripts make no HttpOnly cookie
        {"s=1; Secure", false},                 // Secure only from https
        {"n=1; SameSite=None", false},          // None needs Secure
        {"d=1; Domain=co.uk", false},           // a public suffix
        {"e=1; Domain=uk", false},
        {"f=1; Domain=shop.co.uk", true},       // the registrable domain
        {"st=1; SameSite=Strict", true},        // the page's own request sends Strict ones too
        {"__Host-a=1; Secure; Path=/", false},
    };
    for (const Case& k : cases) {
        const std::string name = std::string(k.write).substr(0, std::string(k.write).find('='));
        const std::string got =
            p.eval(std::string("document.cookie = '") + k.write + "'; (' ' + document.cookie + ';').indexOf(' " +
                   name + "=') >= 0");
        EXPECT_EQ(got, k.kept ? "true" : "false") << k.write;
    }
    EXPECT_EQ(p.eval("document.cookie.indexOf('h=') >= 0"), "false");
    EXPECT_EQ(c.sent("www.shop.co.uk").substr(0, 3), "h=1");
    // The size caps: a value beyond the jar's is not stored.
    EXPECT_EQ(p.eval("document.cookie = 'big=' + 'x'.repeat(5000); document.cookie.indexOf('big=') >= 0"), "false");
}

TEST(DocumentCookie, SecureOnHttpsOnly) {
    Client c;
    ASSERT_TRUE(c.respond("s=1; Secure", "safe.test", 1));
    Page p;
    ASSERT_TRUE(load_with(p, c, "http://safe.test/"));
    EXPECT_EQ(p.eval("JSON.stringify(document.cookie)"), "\"\"");
    ASSERT_TRUE(load_with(p, c, "https://safe.test/"));
    EXPECT_EQ(p.eval("document.cookie = 't=2; Secure'; document.cookie"), "s=1; t=2");
}

}  // namespace
