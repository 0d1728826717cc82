/*
 * Pins down how the link scanner reads raw HTML bytes without building a tree. Stylesheet links
 * come back as offset and length pairs into the input, up to a limit given by the caller, and the
 * helpers turn those pairs into strings for comparison. Further tests cover the decoding of
 * character references into a bounded buffer, then the scoring of icon links and the choice of the
 * best one. Some checks go through the page wrappers and expect the same limits there.
 */
#include "html/linkscan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/page_link.h"

namespace {

// The pointer is valid only while the string lives and is not modified.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Cuts each reported span out of the source, so the results are raw text: a reference such as
// &amp; in an href is still undecoded here.
std::vector<std::string> scan(const std::string& html, uint64_t max = 48) {
    std::vector<uint64_t> o(max + 1, 0), l(max + 1, 0);
    uint64_t n = linkscan::link_scan(B(html), html.size(), o.data(), l.data(), max);
    std::vector<std::string> out;
    for (uint64_t i = 0; i < n; i++) out.push_back(html.substr(o[i], l[i]));
    return out;
}

// Several rows fix choices that differ from a full HTML parser. Links inside script text are
// reported, and a comment opener directly followed by a closing angle bracket stays open until the
// next full closer, which hides c.css. An unclosed comment hides the rest, while an unclosed quote
// gives everything up to the end. A rel without a value does not block a later rel, but rel=icon
// does.
TEST(LinkScan, TableOfPages) {
    struct Case {
        const char* html;
        std::vector<std::string> hrefs;
    } cases[] = {
        {"<LINK REL=StyleSheet HREF=a.css>", {"a.css"}},
        {"<link\nrel=stylesheet href=a.css>", {"a.css"}},
        {"<link/rel=stylesheet href=a.css>", {"a.css"}},
        {"<linkx rel=stylesheet href=a.css>", {}},
        {"<link> <link>", {}},
        {"<link href='b.css' media=screen rel=\"stylesheet\">", {"b.css"}},
        {"<link rel=\"alternate stylesheet\" href=alt.css>", {"alt.css"}},
        {"<link rel=\"Stylesheet icon\" href=x.css>", {"x.css"}},
        {"<link rel=preload as=style href=p.css>", {}},
        {"<link rel=icon href=i.ico>", {}},
        {"<!-- <link rel=stylesheet href=c.css> --><link rel=stylesheet href=d.css>", {"d.css"}},
        {"<!--> <link rel=stylesheet href=c.css> --> <link rel=stylesheet href=e.css>", {"e.css"}},
        {"<link rel=stylesheet href=f.css> <!-- <link rel=stylesheet href=g.css>", {"f.css"}},
        {"<link rel=stylesheet href=''>", {}},
        {"<link rel=stylesheet>", {}},
        {"<link rel=stylesheet data-href=x.css href=y.css>", {"y.css"}},
        {"<link rel=stylesheet href=a.css/>", {"a.css/"}},
        {"<link rel=stylesheet href=/s/a.css>", {"/s/a.css"}},
        {"<link/rel=stylesheet/href=s/b.css>", {"s/b.css"}},
        {"<link rel=stylesheet href= /c.css >", {"/c.css"}},
        {"<link relx=stylesheet href=a.css>", {}},
        {"<link rel href=a.css rel=stylesheet>", {"a.css"}},
        {"<link rel=icon href=a.css rel=stylesheet>", {}},
        {"<link rel=stylesheet href=\"q.css", {"q.css"}},
        {"<script>document.write('<link rel=stylesheet href=s.css>')</script>", {"s.css"}},
        {"<link rel=stylesheet href=\"h.css?a=1&amp;b=2\">", {"h.css?a=1&amp;b=2"}},
        {"", {}},
        {"<link", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.html), c.hrefs) << c.html;
}

// Reaching the limit is not an error: of 60 links, numbers 0 to 47 are kept and the rest are
// ignored.
TEST(LinkScan, StopsAtTheMaximumInDocumentOrder) {
    std::string html;
    for (int i = 0; i < 60; i++) html += "<link rel=stylesheet href=s" + std::to_string(i) + ".css>\n";
    auto got = scan(html, 48);
    ASSERT_EQ(got.size(), 48u);
    EXPECT_EQ(got[0], "s0.css");
    EXPECT_EQ(got[47], "s47.css");
}

TEST(LinkScan, TenThousandLinksStayBounded) {
    std::string html;
    for (int i = 0; i < 10000; i++) html += "<link rel=stylesheet href=/" + std::to_string(i) + ".css>";
    EXPECT_EQ(scan(html, 48).size(), 48u);
    std::vector<uint64_t> o(10000), l(10000);
    // A limit equal to the number of links returns them all, so the cut at 48 above comes from the
    // limit alone.
    EXPECT_EQ(linkscan::link_scan(B(html), html.size(), o.data(), l.data(), 10000), 10000u);
    EXPECT_EQ(page::page_link_scan(B(html), html.size(), o.data(), l.data(), 3), 3u);
}

// Names are matched with their case and need the semicolon, so &AMP; and an unfinished &amp pass
// through unchanged and are not counted.
TEST(LinkScan, DecodesTheFewReferences) {
    struct Case {
        std::string in, out;
        uint64_t refs;
    } cases[] = {
        {"a&amp;b", "a&b", 1},
        {"&#38;&lt;&gt;&quot;", "&<>\"", 4},
        {"&AMP;", "&AMP;", 0},
        {"&amp", "&amp", 0},
        {"x&y", "x&y", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        uint8_t buf[64];
        // Starts at a value no row expects, so a count that was never written shows up as a
        // failure.
        uint64_t refs = 9;
        uint64_t n = linkscan::ent_entschaerfen(B(c.in), c.in.size(), buf, sizeof buf, &refs);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), c.out) << c.in;
        EXPECT_EQ(refs, c.refs) << c.in;
    }
    std::vector<uint8_t> out(2048);
    // Input longer than the buffer is cut at its capacity, and the return value is the number of
    // bytes written, not the number needed.
    std::string big(3000, 'a');
    uint64_t refs = 9;
    EXPECT_EQ(linkscan::ent_entschaerfen(B(big), big.size(), out.data(), 2048, &refs), 2048u);
    EXPECT_EQ(refs, 0u);
    std::string fit(2048, 'b');
    EXPECT_EQ(page::page_ent_entschaerfen(B(fit), fit.size(), out.data(), 2048, &refs), 2048u);
    // Decoded, this would take 2040 + 3 = 2043 bytes, one more than the capacity of 2042. The
    // result is then the first 2042 raw bytes with no reference counted, so the output ends in
    // "&a".
    std::string amp = std::string(2040, 'c') + "&amp;&amp;&amp;";
    EXPECT_EQ(linkscan::ent_entschaerfen(B(amp), amp.size(), out.data(), 2042, &refs), 2042u);
    EXPECT_EQ(refs, 0u);
    EXPECT_EQ(out[2040], '&');
    EXPECT_EQ(out[2041], 'a');
}

// The plain icon rows fit a base of 100, less one point per full 8 pixels above 16 and two per
// pixel below: 32 gives 98, 180 gives 80 and 8 gives 84. The huge size loses 510 points, as much
// as 4096 would. A touch icon starts at 40, and a mask word in rel rules the link out even next to
// icon.
TEST(LinkScan, IconScoresAndChoice) {
    struct Score {
        const char* tag;
        int64_t score;
    } scores[] = {
        {"<link rel=icon>", 100},
        {"<link rel=\"shortcut icon\" sizes=16x16>", 100},
        {"<link rel=icon sizes=32x32>", 98},
        {"<link rel=icon sizes=180x180>", 80},
        {"<link rel=icon sizes=8x8>", 84},
        {"<link rel=icon sizes=99999>", -410},
        {"<link rel=apple-touch-icon>", 40},
        {"<link rel=apple-touch-icon sizes=180x180>", 20},
        {"<link rel=icon sizes=any>", 100},
        {"<link rel=icon sizes=' 16x16'>", 100},
        {"<link rel=mask-icon>", linkscan::GUETE_NONE},
        {"<link rel='icon mask'>", linkscan::GUETE_NONE},
        {"<link rel=stylesheet>", linkscan::GUETE_NONE},
        {"<link href=x>", linkscan::GUETE_NONE},
    };
    for (const auto& s : scores) {
        std::string t = s.tag;
        // The range runs from the opening bracket at 0 to the index of the closing one.
        EXPECT_EQ(linkscan::icon_guete(B(t), 0, t.size() - 1), s.score) << t;
    }
    // The highest score wins and a tie keeps the earlier link. An empty href is no candidate, and
    // a link that starts at offset 65536 is no longer found while one at 65000 is.
    struct Pick {
        std::string html;
        const char* href;  // null: none
    } picks[] = {
        {"<link rel=icon sizes=16x16 href=a><link rel=icon sizes=32x32 href=b>", "a"},
        {"<link rel=apple-touch-icon href=a><link rel=icon sizes=32x32 href=b>", "b"},
        {"<link rel=mask-icon href=m><link rel='x mask' href=n>", nullptr},
        {"<link rel=icon href=''>", nullptr},
        {"<link rel=icon href=a><link rel=icon href=b>", "a"},
        {"<!-- <link rel=icon href=a> -->", nullptr},
        {std::string(65536, ' ') + "<link rel=icon href=late>", nullptr},
        {std::string(65000, ' ') + "<link rel=icon href=early>", "early"},
    };
    for (const auto& p : picks) {
        uint64_t o = 0, l = 0;
        bool ok = linkscan::icon_scan(B(p.html), p.html.size(), &o, &l);
        EXPECT_EQ(ok, p.href != nullptr) << p.html.substr(0, 80);
        // Offsets are compared only when a link was both found and expected, since a null href
        // cannot be compared as a string.
        if (ok && p.href) { EXPECT_EQ(p.html.substr(o, l), p.href); }
    }
}

}  // namespace
