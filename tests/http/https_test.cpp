// HTTPS-first navigation, its fallback, and mixed content on secure pages.
#include "http/https.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The pointer borrows the string's bytes. A temporary passed in lives until the end of the full
// expression, which covers the call it is an argument of, but the pointer must not be kept beyond
// that.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
// The serialised bytes are copied into the string before the buffer is freed, so the result owns
// its text.
std::string text(const Url& u) {
    Buf b;
    mem::buf_new(b);
    url::url_write(u, b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}
}  // namespace

TEST(Https, NavigationUpgradesAndFallsBack) {
    HstsStore st;
    hsts::hsts_new(st);
    ASSERT_TRUE(hsts::hsts_init(st));
    ASSERT_TRUE(hsts::hsts_set(st, B(std::string("hsts.test")), 9, 1000, 1, 100));
    struct Case {
        const char* typed;
        uint32_t stage, source;
        const char* url;
        bool fallback;
        const char* after;
        uint32_t warning;
    } cases[] = {
        {"example.com/a", 1, 1, "https://example.com/a", true, "http://example.com/a", 1},
        {"http://intranet/", 2, 0, "http://intranet/", false, "", 0},
        {"http://10.0.0.1/", 2, 0, "http://10.0.0.1/", false, "", 0},
        {"http://a.localhost:99/", 2, 0, "http://a.localhost:99/", false, "", 0},
        {"http://www.hsts.test/", 1, 2, "https://www.hsts.test/", false, "", 3},
        {"https://example.com/", 1, 0, "https://example.com/", false, "", 0},
        {"localhost:8080/x", 1, 1, "https://localhost:8080/x", true, "http://localhost:8080/x", 1},
        {"http://example.com:8080/", 1, 1, "https://example.com:8080/", true, "http://example.com:8080/", 1},
        {"http://example.com:80/", 1, 1, "https://example.com/", true, "http://example.com/", 1},
        {"ftp://example.com/", 2, 0, "ftp://example.com/", false, "", 0},
    };
    for (const Case& k : cases) {
        HttpsNav n;
        Url u;
        // A named copy keeps the typed bytes alive for the whole iteration, not just for the
        // nav_start call.
        std::string t = k.typed;
        ASSERT_TRUE(https::nav_start(n, &st, B(t), t.size(), 200, u)) << k.typed;
        EXPECT_EQ(n.stage, k.stage) << k.typed;
        EXPECT_EQ(n.source, k.source) << k.typed;
        EXPECT_EQ(text(u), k.url) << k.typed;
        if (n.stage != 1) continue;
        EXPECT_EQ(https::nav_failed(n, u), k.fallback) << k.typed;
        EXPECT_EQ(n.warning, k.warning) << k.typed;
        if (k.fallback) EXPECT_EQ(text(u), k.after) << k.typed;
        else EXPECT_EQ(n.stage, 3u) << k.typed;
    }
    hsts::hsts_free(st);
}

TEST(Https, MixedContentAndLoopback) {
    Url img, js, local;
    ASSERT_TRUE(url::url_parse(B(std::string("http://cdn.test/a.png")), 21, img));
    ASSERT_TRUE(url::url_parse(B(std::string("http://cdn.test/a.js")), 20, js));
    ASSERT_TRUE(url::url_parse(B(std::string("http://127.0.0.5/a.js")), 21, local));
    // The first argument marks the page as secure: the same script that is blocked with 1 is
    // allowed with 0. An image is upgraded instead of blocked.
    EXPECT_EQ(https::mixed_verdict(1, img, https::K_IMAGE), https::UPGRADE);
    Url up;
    ASSERT_TRUE(https::mixed_upgrade_url(img, up));
    EXPECT_EQ(text(up), "https://cdn.test/a.png");
    EXPECT_EQ(https::mixed_verdict(1, js, https::K_SCRIPT), https::BLOCK);
    EXPECT_EQ(https::mixed_verdict(1, js, https::K_STYLE), https::BLOCK);
    EXPECT_EQ(https::mixed_verdict(1, js, https::K_FRAME), https::BLOCK);
    EXPECT_EQ(https::mixed_verdict(1, local, https::K_SCRIPT), https::ALLOW);
    EXPECT_EQ(https::mixed_verdict(0, js, https::K_SCRIPT), https::ALLOW);
    for (const char* h : {"[::1]", "[0:0:0:0:0:0:0:1]", "[::0001]", "127.0.0.1"})
        EXPECT_TRUE(https::host_is_loopback(B(std::string(h)), strlen(h))) << h;
    // Near misses: [::10] is sixteen, not one, and [1::] has its one at the wrong end. An empty
    // host is not loopback either.
    for (const char* h : {"[1::]", "[::10]", "128.0.0.1", ""})
        EXPECT_FALSE(https::host_is_loopback(B(std::string(h)), strlen(h))) << h;
    Buf b;
    mem::buf_new(b);
    https::warning_text(3, b);
    // Only the length is compared, so a different wording of equal length would pass.
    EXPECT_EQ(b.len, strlen("Abgebrochen: dieser Rechner hat HTTPS verbindlich zugesagt (HSTS). Kein Rueckfall moeglich."));
    mem::buf_free(b);
}
