// Host names to ASCII: labels and limits, UTF-8, Punycode edges, the script table and the check
// whether Punycode labels may be shown in Unicode.
#include <gtest/gtest.h>

#include <string>

#include "net/idna.h"
#include "net/idna_skripte.h"

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string ascii(const std::string& name) {
    Buf b;
    mem::buf_init(b);
    int ok = idna::to_ascii(B(name), name.size(), b);
    std::string s = ok ? std::string(reinterpret_cast<char*>(b.ptr), b.len) : "-";
    mem::buf_free(b);
    return s;
}

TEST(Idna, ToAscii) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"AbC.Zz", "abc.zz"}, {"a.", "a"}, {".a", "-"}, {"a..b", "-"}, {"", "-"}, {".", "-"}, {"a_b", "a_b"},
        {"-a-", "-a-"}, {"a b", "-"}, {"a/b", "-"}, {"a%b", "-"}, {"[::1]", "-"}, {"fe80::1%eth0", "-"},
        {"bücher", "xn--bcher-kva"}, {"BÜCHER", "xn--bcher-kva"}, {"münchen\xe3\x80\x82zz", "xn--mnchen-3ya.zz"},
        {"m\xc3\xbc" "nchen\xef\xbc\x8e" "zz\xef\xbd\xa1", "xn--mnchen-3ya.zz"},
        {"a\xf0\x9f\x98\x80", "-"},  // emoji: no ID_Continue
        {"a\xe2\x84\xa2", "-"},      // trade mark sign
        {"b\xc3", "-"}, {"b\xc0\xaf", "-"}, {"b\xed\xa0\x80", "-"},  // cut, overlong, surrogate
        {"\xc3\xbc..a", "-"}, {"\xe3\x80\x82\xc3\xbc", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii(c.in), c.out) << c.in;
    std::string l63(63, 'a'), l64(64, 'a');
    EXPECT_EQ(ascii(l63), l63);
    EXPECT_EQ(ascii(l64), "-");
    // 253 bytes with one trailing dot pass; 254 bytes, or two trailing dots, do not.
    std::string n253 = l63 + "." + l63 + "." + l63 + "." + std::string(61, 'a');
    ASSERT_EQ(n253.size(), 253u);
    EXPECT_EQ(ascii(n253 + "."), n253);
    EXPECT_EQ(ascii(n253 + ".."), "-");
    EXPECT_EQ(ascii(n253 + "a"), "-");
    // A Unicode label whose Punycode passes 59 bytes is refused; a label of 129 code points too.
    // 27 distinct Han characters take 59 Punycode bytes, 28 take more.
    for (int count : {27, 28}) {
        Buf u;
        mem::buf_init(u);
        for (int i = 0; i < count; i++) idna::utf8_push(u, uint32_t(0x4E00 + i * 37));
        std::string han(reinterpret_cast<char*>(u.ptr), u.len);
        mem::buf_free(u);
        std::string got = ascii(han);
        if (count == 27)
            EXPECT_EQ(got.size(), 63u);
        else
            EXPECT_EQ(got, "-");
    }
    std::string long_label;
    for (int i = 0; i < 129; i++) long_label += "a";
    EXPECT_EQ(ascii(long_label + "\xc3\xbc"), "-");
}

TEST(Idna, PunycodeEdges) {
    uint32_t out[128];
    uint64_t n = 0;
    ASSERT_EQ(idna::punycode_decode(B("bcher-kva"), 9, 128, out, n), 1);
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(out[1], 0xFCu);
    ASSERT_EQ(idna::punycode_decode(B("abc-"), 4, 128, out, n), 1);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(idna::punycode_decode(B("BCHER-KVA"), 9, 128, out, n), 1);  // digits in either case
    EXPECT_EQ(idna::punycode_decode(B("bcher-kv!"), 9, 128, out, n), 0);
    EXPECT_EQ(idna::punycode_decode(B("bcher-kva"), 9, 5, out, n), 0);       // capacity
    EXPECT_EQ(idna::punycode_decode(B("99999999999"), 11, 128, out, n), 0);  // overflow
    EXPECT_EQ(idna::punycode_decode(B("\xc3\xbc-a"), 4, 128, out, n), 0);    // basic part beyond ASCII
    EXPECT_EQ(idna::hat_vorsilbe(B("xn--"), 0, 4), 0);
    EXPECT_EQ(idna::hat_vorsilbe(B("XN--a"), 0, 5), 1);
}

TEST(Idna, ScriptTable) {
    uint64_t* t = idna::skripte_map();
    ASSERT_NE(t, nullptr);
    for (uint32_t i = 1; i < idna_skripte::ANZAHL; i++) {
        uint64_t prev_last = (t[i - 1] & 0x1FFFFF) + (t[i - 1] >> 21 & 0x1FFFFF);
        ASSERT_GT(t[i] & 0x1FFFFF, prev_last) << i;
    }
    struct Case {
        uint32_t cp, script;
    } cases[] = {
        {'a', idna_skripte::SK_LATIN}, {'0', idna_skripte::SK_COMMON}, {0x301, idna_skripte::SK_INHERITED},
        {0x3B1, idna_skripte::SK_GREEK}, {0x430, idna_skripte::SK_CYRILLIC}, {0x4E00, idna_skripte::SK_HAN},
        {0x3042, idna_skripte::SK_HIRAGANA}, {0x30A2, idna_skripte::SK_KATAKANA}, {0xAC00, idna_skripte::SK_HANGUL},
        {0x3105, idna_skripte::SK_BOPOMOFO}, {0x378, 0}, {0xE000, 0}, {0x10FFFF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(idna::script_of(t, c.cp), c.script) << std::hex << c.cp;
    uint32_t arabic = idna::script_of(t, 0x627);
    EXPECT_GE(arabic, 11u);
    EXPECT_LE(arabic, 174u);
    idna::skripte_free(t);
    EXPECT_EQ(idna::script_of(nullptr, 'a'), 0u);
}

std::string puny_label(const std::u32string& s) {
    Buf b;
    mem::buf_init(b);
    EXPECT_EQ(idna::punycode_encode(reinterpret_cast<const uint32_t*>(s.data()), s.size(), b), 1);
    std::string r = "xn--" + std::string(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    return r;
}

TEST(Idna, DisplayCheck) {
    struct Case {
        std::u32string label;
        int ok;
    } cases[] = {
        {U"b\u00fccher", 1},
        {U"\u0301abc", 0},               // starts with a combining mark
        {U"\u6f22\u3072\u3089", 1},      // Han with Hiragana
        {U"\u6f22\ud55c", 1},            // Han with Hangul
        {U"\u6f22\u3105", 1},            // Han with Bopomofo
        {U"a\u6f22\u30a2", 1},           // Latin joins Han with Katakana
        {U"a\u0430", 0},                 // Latin with Cyrillic
        {U"\u3072\u30a2", 0},            // Hiragana with Katakana, no Han
        {U"\u6f22\u3072\ud55c", 0},      // Han, Kana and Hangul
        {U"1\u0661", 0},                 // digits of two scripts
        {U"\u0430\u0431", 1},            // Cyrillic alone
        {U"a\u0378", 0},                 // unassigned
    };
    for (const Case& c : cases) {
        std::string l = puny_label(c.label);
        EXPECT_EQ(idna::display_ok(B(l), l.size()), c.ok) << l;
    }
    EXPECT_EQ(idna::display_ok(B("xn--abc-"), 8), 1);  // decodes to "abc"
    EXPECT_EQ(idna::display_ok(B("xn--a!b"), 7), 0);
    EXPECT_EQ(idna::display_ok(B("plain.example"), 13), 1);
    Buf out;
    mem::buf_init(out);
    std::string host = "xn--bcher-kva.example.";
    ASSERT_EQ(idna::to_unicode(B(host), host.size(), out), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), out.len), "b\xc3\xbc" "cher.example");
    out.len = 0;
    std::string mixed = puny_label(U"a\u0430") + ".example";
    EXPECT_EQ(idna::to_unicode(B(mixed), mixed.size(), out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), out.len), mixed);
    mem::buf_free(out);
}

}  // namespace
