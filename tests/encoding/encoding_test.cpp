/*
 * Pins the behaviour of byte-order-mark detection, label search in headers and meta tags, and a
 * small decoding layer that numbers its encodings 1 to 8. Text goes in as a pointer and a length,
 * and the searches answer a pair of offsets into that same text, so the helpers cut the label out
 * with substr. The later tests build on the earlier ones: first ranges, then the numbers found for
 * labels, then decoded code points. The last test ties the layer's tables to those of the charset
 * module.
 */
#include "encoding/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/charset.h"
#include "encoding/charset_data.h"
#include "encoding/encoding_data.h"

namespace {

// Gives a view into the string, not a copy, so the string must outlive the call and stay unchanged
// during it.
const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The number and the length have to agree on what counts as a mark. A cut-off mark such as EF BB
// answers 0 for both, and in FF FE FE FF only the first two bytes are the mark.
TEST(Bom, Detection) {
    struct Case {
        std::string in;
        uint32_t enc;
        uint64_t len;
    } cases[] = {{"\xEF\xBB\xBF", 1, 3}, {"\xFF\xFE", 2, 2}, {"\xFE\xFF", 3, 2}, {"\xEF\xBB", 0, 0},
                 {"\xFF\xFE\xFE\xFF", 2, 2}, {"", 0, 0}, {"\xFF", 0, 0}, {"abc", 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(encoding::bom_encoding(u8(c.in), c.in.size()), c.enc) << c.in;
        EXPECT_EQ(encoding::bom_length(u8(c.in), c.in.size()), c.len) << c.in;
    }
}

// Answers the label found, or "-" for none.
std::string header(const std::string& v) {
    // The offsets start at 7 so that a value left over from before the call cannot pass for a real
    // result of 0.
    uint64_t a = 7, b = 7;
    if (!encoding::header_label_range(u8(v), v.size(), &a, &b)) return "-";
    return v.substr(a, b - a);
}

// An unquoted label ends at a semicolon or a blank, and a quoted one at the next matching quote. A
// backslash escapes nothing, so "q\"r" yields q and the backslash. A "charset" without "=" behind
// it is passed over and the search goes on, which is how "charset x; charset=y" finds y.
TEST(HeaderLabel, Cases) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"text/html; charset=utf-8", "utf-8"}, {"text/html; charset = 'koi8-r'", "koi8-r"},
        {"text/html; charset='x", "x"}, {"text/html; charset=", "-"}, {"text/html", "-"},
        {"text/html; xcharset=latin1", "latin1"}, {"text/html; charset=\"\"", "-"},
        {"charset=a;b", "a"}, {"charset=a b", "a"}, {"CharSet=\"q\\\"r\"", "q\\"},
        {"charset x; charset=y", "y"}, {"", "-"}, {"charset", "-"},
    };
    for (auto& c : cases) EXPECT_EQ(header(c.in), c.want) << c.in;
}

std::string prescan(const std::string& body) {
    uint64_t a = 7, b = 7;
    // A failed prescan must also set both offsets to 0. They went in as 7, so the two checks below
    // fail if the function leaves them untouched.
    if (!encoding::prescan_meta_label_range(u8(body), body.size(), &a, &b)) {
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 0u);
        return "-";
    }
    return body.substr(a, b - a);
}

TEST(Prescan, MetaElements) {
    // The padding fills the scan window exactly, so the meta behind it starts at offset 1024, the
    // first byte not looked at. In the case cut by the limit, 1000 blanks and the 14 bytes of
    // "<meta charset=" put the label at 1014. Ten bytes remain, and the answer is "windows-12".
    std::string pad(1024, 'x');
    struct Case {
        const char* what;
        std::string in, want;
    } cases[] = {
        {"charset in apostrophes", "<meta charset='windows-1251'>", "windows-1251"},
        {"capitals, unquoted", "<META CHARSET=KOI8-R>", "KOI8-R"},
        {"pragma", "<meta http-equiv='Content-Type' content='text/html; charset=iso-8859-2'>", "iso-8859-2"},
        {"content without pragma is skipped",
         "<meta content='text/html; charset=iso-8859-2'><meta charset=b>", "b"},
        {"charset after content wins", "<meta content='text/html; charset=utf-8' charset=koi8-r>", "koi8-r"},
        {"beyond 1024 bytes", pad + "<meta charset=utf-8>", "-"},
        {"cut by the limit", std::string(1000, ' ') + "<meta charset=windows-1252>", "windows-12"},
        {"inside a comment", "<!-- <meta charset=a> --><meta charset=b>", "b"},
        {"unclosed comment ends the scan", "<!-- <meta charset=a>", "-"},
        {"<meta without separator", "<metacharset='x'>", "-"},
        {"<meta/ is a meta element", "<meta/charset='x'>", "x"},
        {"quoted attribute hides a meta", "<p title='<meta charset=x>'>", "-"},
        {"end tag attributes skipped", "</p charset=x><meta charset=y>", "y"},
        {"processing instruction", "<?xml charset='x'?><meta charset=z>", "z"},
        {"doctype", "<!DOCTYPE html><meta charset=z>", "z"},
        {"content needs a closed quote", "<meta http-equiv=content-type content='charset=\"q'>", "-"},
        {"unquoted value stops at >", "<meta charset=abc>def", "abc"},
        {"empty", "", "-"},
        {"lone <", "<", "-"},
        {"= as first name byte", "<meta =charset=x charset=y>", "y"},
    };
    for (auto& c : cases) EXPECT_EQ(prescan(c.in), c.want) << c.what;
}

// Deliberate departures from the HTML Standard's prescan. The prescan answers a label range and
// allocates nothing, so it keeps no attribute list (a repeated name counts again), leaves the label
// lookup to its caller (whose unknown label then ends the scan), skips an empty charset attribute,
// and searches a comment's end from behind "<!--" (so "<!-->" opens a comment that runs on).
TEST(Prescan, PinnedDeparturesFromTheHtmlStandard) {
    struct Case {
        const char* what;
        std::string in, want;
    } cases[] = {
        {"empty charset ignored", "<meta charset='' content='x; charset=y' http-equiv=content-type>", "y"},
        {"comment <!--> runs on", "<!--><meta charset=a>--><meta charset=b>", "b"},
        {"comment <!---> runs on", "<!---><meta charset=a>--><meta charset=b>", "b"},
        {"first label ends the scan", "<meta charset=nonsense><meta charset=utf-8>", "nonsense"},
        {"second http-equiv counts", "<meta http-equiv=a http-equiv=content-type content='charset=q'>", "q"},
        {"later charset replaces earlier", "<meta charset=a charset=b>", "b"},
    };
    for (auto& c : cases) EXPECT_EQ(prescan(c.in), c.want) << c.what;
    // The Content-Type search takes the first "charset" followed by "=", even inside another word.
    EXPECT_EQ(header("text/html; xcharset=latin1"), "latin1");
    EXPECT_EQ(header("text/html; charset='x"), "x");  // an unclosed quote is accepted
}

// Inside a meta element's content the closing quote is required: charset='x finds nothing here,
// while header_label_range accepts it and answers x. An empty quoted label counts as none in both.
TEST(Prescan, ContentCharsetExtraction) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"text/html; charset=utf-8", "utf-8"}, {"charset = \"a b\"", "a b"}, {"charset='x", "-"},
        {"charsetx; charset=y", "y"}, {"CHARSET=Z;", "Z"}, {"charset=", "-"}, {"nothing", "-"},
        {"charset=''", "-"},
    };
    for (auto& c : cases) {
        uint64_t a = 0, b = 0;
        // The offsets are used only when the call succeeds, so their starting value does not
        // matter here.
        bool ok = encoding::charset_label_in_content(u8(c.in), 0, c.in.size(), &a, &b);
        EXPECT_EQ(ok ? c.in.substr(a, b - a) : "-", c.want) << c.in;
    }
}

// Blanks and slashes separate attributes, and blanks may stand around "=". An attribute without a
// value and one with an empty value both give an empty range, so the caller cannot tell c from d.
TEST(ScanAttribute, ReadsNamesAndValuesAsRanges) {
    std::string s = " /a=1 B = \"two\" c d='' />";
    // The scan keeps its place in m, so each call goes on where the last one stopped. It has to
    // start from a position of 0.
    MetaScan m{u8(s), s.size(), 0, 0, 0, 0, 0};
    std::vector<std::string> got;
    while (encoding::scan_attribute(m))
        got.push_back(s.substr(m.name_start, m.name_end - m.name_start) + "|" +
                      s.substr(m.value_start, m.value_end - m.value_start));
    EXPECT_EQ(got, (std::vector<std::string>{"a|1", "B|two", "c|", "d|"}));
    // The scan stops on the ">" without consuming it, so the caller can still see where the tag
    // ends.
    EXPECT_EQ(s[m.pos], '>');
    std::string t = "x='unclosed";
    MetaScan u{u8(t), t.size(), 0, 0, 0, 0, 0};
    // A quote that never closes still yields its attribute, with the value running to the end of
    // the input. The next call then answers false, which is what ends a loop over such input.
    EXPECT_TRUE(encoding::scan_attribute(u));
    EXPECT_EQ(t.substr(u.value_start, u.value_end - u.value_start), "unclosed");
    EXPECT_FALSE(encoding::scan_attribute(u));
}

TEST(Helpers, ByteLevel) {
    const uint8_t b[] = {'A'};
    EXPECT_EQ(encoding::byte_at(b, 1, 0), uint32_t('A'));
    // Reading past the end gives 0xFFFFFFFF, a value no byte can have. The character tests below
    // refuse it and lower returns it unchanged, so a scanner can pass it on without a bounds check
    // of its own.
    EXPECT_EQ(encoding::byte_at(b, 1, 1), 0xFFFFFFFFu);
    // The vertical tab is not among the blanks that HTML knows.
    EXPECT_FALSE(encoding::is_ws(0x0B));
    EXPECT_FALSE(encoding::is_ws(0xFFFFFFFF));
    EXPECT_FALSE(encoding::is_alpha(0xFFFFFFFF));
    EXPECT_EQ(encoding::lower(0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_TRUE(encoding::range_is(u8("ChArSeT"), 0, 7, "charset", 7));
    // A range whose start lies behind its end must not match, not even the empty word, since 2 - 3
    // would wrap to a huge length.
    EXPECT_FALSE(encoding::range_is(u8("ChArSeT"), 3, 2, "", 0));
    // A meta tag that can be read byte by byte cannot stand in a UTF-16 page, so both UTF-16
    // numbers turn into UTF-8. Other numbers, such as 22, pass through.
    EXPECT_EQ(encoding::meta_fix(2), 1u);
    EXPECT_EQ(encoding::meta_fix(3), 1u);
    EXPECT_EQ(encoding::meta_fix(22), 22u);
}

// ---- The small encoding layer ----

uint32_t small_label(const std::string& s) { return encoding::encoding_from_label(u8(s), 0, s.size()); }

// Blanks are trimmed at the ends only, so " UTF-8 " is found and "utf 8" is not. Answer 0 also
// covers labels that the charset module knows but this layer does not, such as koi8-r.
TEST(Small, Labels) {
    struct Case {
        std::string in;
        uint32_t want;
    } cases[] = {{" UTF-8 ", 1}, {"\tlatin-9\n", 8}, {"Cyrillic", 7}, {"1252", 4}, {"", 0}, {"  ", 0},
                 {"utf 8", 0}, {"x-user-defined", 0}, {"koi8-r", 0}, {"utf16be", 3}, {"ansi_x3.4-1968", 4}};
    for (auto& c : cases) EXPECT_EQ(small_label(c.in), c.want) << c.in;
}

// Numbers on both sides of the valid range, 0 and 9, must give "none" instead of reading outside
// the names.
TEST(Small, Names) {
    const char* names[] = {"none", "UTF-8", "UTF-16LE", "UTF-16BE", "windows-1252", "windows-1251",
                           "ISO-8859-2", "ISO-8859-5", "ISO-8859-15", "none"};
    for (uint32_t n = 0; n <= 9; n++) {
        std::string s;
        for (uint64_t i = 0; i < encoding::encoding_name_length(n); i++) s += char(encoding::encoding_name_at(n, i));
        EXPECT_EQ(s, names[n]) << n;
    }
}

// Here an unknown label does not end the scan: after "nonsense" the next meta still gives 5. This
// differs from prescan_meta_label_range, which answers the first label as it stands. Likewise an
// unknown second charset does not displace a known first one, so latin2 stays 6.
TEST(Small, PrescanAndSniff) {
    struct Case {
        std::string in;
        uint32_t want;
    } cases[] = {
        {"<meta charset=nonsense><meta charset=cp1251>", 5}, {"<meta charset=utf-16be>", 1},
        {"<meta charset=latin2 charset=nonsense>", 6}, {"<meta charset=koi8-r>", 0},
        {"<meta http-equiv=Content-Type content='text/html; charset=latin2'>", 6},
        {"<meta content='text/html; charset=latin2'>", 0},
    };
    for (auto& c : cases) EXPECT_EQ(encoding::prescan_meta(u8(c.in), c.in.size()), c.want) << c.in;
    auto sniff = [](const std::string& body, const std::string& label) {
        return encoding::encoding_sniff(u8(body), body.size(), u8(label), label.size());
    };
    // A byte order mark beats the label, and a known label is taken before the fallback. An
    // unknown label leads to windows-1252, number 4, when the body declares nothing, and an empty
    // label leaves the choice to the meta element.
    EXPECT_EQ(sniff("\xEF\xBB\xBFx", "cp1251"), 1u);
    EXPECT_EQ(sniff("abc", "cp1251"), 5u);
    EXPECT_EQ(sniff("abc", "nonsense"), 4u);
    EXPECT_EQ(sniff("<meta charset=latin2>", ""), 6u);
    EXPECT_EQ(encoding::charset_in_content(u8("charset=latin9"), 0, 14), 8u);
    EXPECT_EQ(encoding::charset_in_content(u8("charset=koi8"), 0, 12), 0u);
}

std::vector<uint32_t> small_decode(uint32_t enc, const std::string& in) {
    CpBuf out{};
    // The buffer is filled with 50 nines first, so a decoder that appended instead of replacing
    // the content would show them in the result.
    for (int i = 0; i < 50; i++) mem::cp_push(out, 9);
    encoding::decode_into(enc, u8(in), in.size(), out);
    std::vector<uint32_t> v(out.ptr, out.ptr + out.len);
    mem::cp_free(out);
    return v;
}

// Line breaks are unified while decoding: CR LF becomes one 10, but LF CR becomes two. In this
// layer a broken UTF-8 sequence costs one U+FFFD per byte, so the truncated E2 82 gives two.
TEST(Small, Decoding) {
    const uint32_t R = 0xFFFD;
    using V = std::vector<uint32_t>;
    struct Case {
        const char* what;
        uint32_t enc;
        // Inputs holding zero bytes are built with an explicit length, because a plain literal
        // would end at the first zero. The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        std::string in;
        V want;
    } cases[] = {
        {"line breaks", 1, "a\r\nb\rc\n\rd", {'a', 10, 'b', 10, 'c', 10, 10, 'd'}},
        {"truncated", 1, "\xE2\x82", {R, R}},
        {"surrogate", 1, "\xED\xA0\x80", {R, R, R}},
        {"overlong", 1, "\xC0\x80", {R, R}},
        {"four bytes", 1, "\xF0\x9F\x98\x80", {0x1F600}},
        {"utf16 pair", 2, std::string("\x3D\xD8\x00\xDE", 4), {0x1F600}},
        {"utf16 crlf", 2, std::string("\r\0\n\0", 4), {10}},
        {"utf16be", 3, std::string("\0h", 2), {'h'}},
        {"1252", 4, "\x80\x81\x9F", {0x20AC, 0x81, 0x178}},
        {"1251", 5, "\xC0\xFF", {0x410, 0x44F}},
        {"8859-15", 8, "\xA4", {0x20AC}},
        {"none is latin-1", 0, "\x80", {0x80}},
        {"nine is latin-1", 9, "\x80", {0x80}},
        {"bom skipped whatever the number", 4, "\xEF\xBB\xBF\x80", {0x20AC}},
        {"utf16 bom skipped for 1251", 5, "\xFF\xFE\xC0", {0x410}},
        {"empty", 1, "", {}},
    };
    for (auto& c : cases) EXPECT_EQ(small_decode(c.enc, c.in), c.want) << c.what;
}

// The layer passed lone surrogates through and dropped an odd last byte; both now become U+FFFD so
// that no ill-formed text and no silent loss reaches the parser.
TEST(Small, Utf16ErrorsBecomeReplacementCharacters) {
    using V = std::vector<uint32_t>;
    // The unit D800 has no low surrogate behind it and is replaced alone. The unit that follows,
    // 0x69, must not be swallowed with it.
    EXPECT_EQ(small_decode(2, std::string("\x68\x00\x00\xD8\x69\x00", 6)), (V{0x68, 0xFFFD, 0x69}));
    EXPECT_EQ(small_decode(2, std::string("\x68\x00\x69", 3)), (V{0x68, 0xFFFD}));
}

TEST(Small, TablesEqualTheRegistrysIndexes) {
    struct T {
        uint32_t (*fn)(uint32_t);
        // These are the charset module's numbers, not the small layer's: windows-1252 is 22 there
        // and 4 here.
        uint32_t enc;
    } tables[] = {{encoding_data::windows_1252, 22}, {encoding_data::windows_1251, 21},
                  {encoding_data::iso_8859_2, 10}, {encoding_data::iso_8859_5, 13},
                  {encoding_data::iso_8859_15, 8}};
    for (auto& t : tables) {
        for (uint32_t b = 0; b < 256; b++) EXPECT_EQ(t.fn(b), charset::einbyte_zeichen(t.enc, b)) << t.enc << " " << b;
        // An argument beyond one byte must give the replacement character, not a read outside the
        // table.
        EXPECT_EQ(t.fn(0x100), 0xFFFDu);
    }
    // Number 0 maps a byte to itself, while number 4 sends the same byte to the euro sign.
    EXPECT_EQ(encoding::single_byte(0, 0x80), 0x80u);
    EXPECT_EQ(encoding::single_byte(4, 0x80), 0x20ACu);
}

}  // namespace
