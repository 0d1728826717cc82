// Media types, Content-Disposition and safe download names.
#include "http/mime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string S(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }
// The parse result is dropped on purpose: the tests also pass malformed types and look at what m
// holds afterwards. media_new runs first so that m is initialised in that case as well.
MediaType media(const std::string& t) {
    MediaType m;
    mime::media_new(m);
    (void)mime::media_parse(B(t), t.size(), m);
    return m;
}
}  // namespace

TEST(Mime, MediaTypes) {
    MediaType m = media("Text/HTML; Charset=\"UTF-8\"");
    EXPECT_EQ(S(m.essence, m.essence_len), "text/html");
    EXPECT_EQ(S(m.charset, m.charset_len), "utf-8");
    // The last of several charset parameters wins.
    EXPECT_EQ(media("text/plain; charset=a; charset=b").charset[0], 'b');
    // A charset of 70 characters is cut to 64 rather than refused.
    EXPECT_EQ(media("text/plain; charset=" + std::string(70, 'x')).charset_len, 64u);
    struct Case {
        const char* t;
        uint32_t kind;
    } cases[] = {{"application/pdf", 3}, {"APPLICATION/X-PDF", 3}, {"image/", 4},    {"image/webp", 2},
                 {"html", 4},            {"text/plain", 1},        {"text/h\x01ml", 4}, {"application/xhtml+xml", 0}};
    // Kind 4 covers the malformed types: no slash, an empty subtype or a control byte.
    for (const Case& k : cases) EXPECT_EQ(mime::media_kind(media(k.t)), k.kind) << k.t;
}

TEST(Mime, ContentDisposition) {
    struct Case {
        const char* v;
        uint32_t kind;
        const char* name;
        uint32_t ext;
    } cases[] = {
        {"attachment; filename=a.txt; filename*=UTF-8''%C3%A4.txt", 2, "\xC3\xA4.txt", 1},
        {"attachment; filename*=UTF-8''%C3%A4.txt; filename=a.txt", 2, "\xC3\xA4.txt", 1},
        {"attachment; filename*=iso-8859-1'de'%E4.txt", 2, "\xC3\xA4.txt", 1},
        {"attachment; filename*=koi8-r''x.txt; filename=y.txt", 2, "y.txt", 0},
        {"inline", 1, "", 0},
        {"foo; filename=a", 2, "a", 0},
        {"attachment; filename=\"a\\\"b.txt\"", 2, "a\"b.txt", 0},
        {"", 0, "", 0},
    };
    for (const Case& k : cases) {
        Disposition d;
        mime::dispo_new(d);
        std::string v = k.v;
        // Parsing succeeds for each row, even the empty value, which yields kind 0; an unknown
        // type such as foo counts as 2.
        EXPECT_TRUE(mime::dispo_parse(B(v), v.size(), d));
        EXPECT_EQ(d.kind, k.kind) << k.v;
        // The extended name wins in either order and ends up as UTF-8: %E4 in iso-8859-1 becomes
        // the bytes C3 A4. With an unsupported charset such as koi8-r the plain filename is taken
        // and extended stays 0.
        EXPECT_EQ(S(d.name, d.name_len), k.name) << k.v;
        EXPECT_EQ(d.extended, k.ext) << k.v;
    }
}

TEST(Mime, SafeNames) {
    struct Case {
        std::string in;
        const char* media;
        std::string out;
        uint32_t risky;
    } cases[] = {
        {"../../etc/passwd", "", "passwd", 0},
        {"C:\\x\\setup.exe", "", "setup.exe.download", 1},
        {"a:b?.txt", "", "a_b_.txt", 0},
        {"...", "application/zip", "download.zip", 0},
        {"...", "video/mp4", "download", 0},
        {"CON.txt", "", "_CON.txt", 0},
        {"com0.txt", "", "com0.txt", 0},
        {"console.txt", "", "console.txt", 0},
        {"run.SH", "", "run.SH.download", 1},
        {"archive.tar.gz", "", "archive.tar.gz", 0},
        {std::string(300, 'a') + ".pdf", "", std::string(196, 'a') + ".pdf", 0},
        {std::string(300, 'a'), "", std::string(200, 'a'), 0},
        {std::string(199, 'a') + "\xC3\xA4" + "bbb", "", std::string(199, 'a'), 0},
    };
    for (const Case& k : cases) {
        uint8_t out[512];
        // 9 is neither expected value, so a call that leaves risky unset fails the check.
        uint32_t risky = 9;
        // Names are capped at 200 bytes with the extension kept: 300 letters plus .pdf become 196
        // + 4. A cut does not split a UTF-8 character: after 199 letters a two-byte character
        // would end at 201, so it is dropped whole. The media type only matters when no usable
        // name is left, as with "..." and application/zip.
        uint64_t n = mime::safe_name(B(k.in), k.in.size(), media(k.media), out, sizeof out, risky);
        EXPECT_EQ(S(out, n), k.out) << k.in;
        EXPECT_EQ(risky, k.risky) << k.in;
    }
}
