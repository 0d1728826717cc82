// The address field's host display: which Punycode labels are shown in Unicode and why the others
// stay in ASCII.
#include <gtest/gtest.h>

#include <string>

#include "net/idn.h"

namespace {

struct Shown {
    uint32_t reason;
    std::string text;
};

// Runs host_display and copies its text out before the buffer is freed. It also requires
// host_check to give the same reason, so each host shown here tests both functions.
Shown show(const std::string& host) {
    Buf b;
    mem::buf_init(b);
    Shown s;
    s.reason = idn::host_display(reinterpret_cast<const uint8_t*>(host.data()), host.size(), b);
    s.text.assign(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    EXPECT_EQ(idn::host_check(reinterpret_cast<const uint8_t*>(host.data()), host.size()), s.reason) << host;
    return s;
}

TEST(Idn, HostDisplay) {
    // The literals are split after \xbc because a hex escape takes in every hex digit that
    // follows, and the c of "cher" is one. A refused host keeps its ASCII text. With two bad
    // labels the first decides: xn--b-7sb.xn--80ak0aif reports mixed scripts, although its second
    // label alone is a lookalike.
    struct Case {
        const char* host;
        uint32_t reason;
        const char* text;  // null: unchanged
    } cases[] = {
        {"Plain.Example", IdnOk, nullptr},
        {"b\xc3\xbc" "cher.example", IdnOk, nullptr},
        {"xn--bcher-kva", IdnOk, "b\xc3\xbc" "cher"},
        {"xn--bcher-kva.zz", IdnOk, "b\xc3\xbc" "cher.zz"},
        {"XN--BCHER-KVA", IdnOk, "B\xc3\xbc" "CHER"},  // basic letters keep their case
        {"xn--b-7sb", IdnMixedScripts, nullptr},
        {"xn--80ak0aif", IdnForeignLookalike, nullptr},
        {"xn--80acl9akg", IdnOk, "\xd0\xb0\xd0\xbe\xd1\x80\xd1\x81\xd0\xb5\xd0\xb1"},
        {"xn--1-bqc", IdnMixedDigits, nullptr},
        {"xn--y9jx80g", IdnOk, nullptr},  // shown; checked below
        {"xn--mxa0529a", IdnMixedScripts, nullptr},
        {"xn--abc-", IdnBroken, nullptr},
        {"xn--a-", IdnBroken, nullptr},
        {"xn--", IdnOk, nullptr},
        {"xn--b-7sb.xn--80ak0aif", IdnMixedScripts, nullptr},
        {"a..b", IdnOk, nullptr},
        {"a.", IdnOk, nullptr},
        {"", IdnOk, nullptr},
        {"xn--a!b", IdnBroken, nullptr},
    };
    for (const Case& c : cases) {
        Shown s = show(c.host);
        EXPECT_EQ(s.reason, c.reason) << c.host;
        if (c.text) {
            EXPECT_EQ(s.text, c.text) << c.host;
        } else if (std::string(c.host) != "xn--y9jx80g") {
            EXPECT_EQ(s.text, c.host) << c.host;
        }
    }
    // The row in the table checks only the reason; here the text must differ from the ASCII form,
    // without fixing what it is.
    EXPECT_NE(show("xn--y9jx80g").text, "xn--y9jx80g");
}

TEST(Idn, LabelCheck) {
    // These labels are already decoded code points, so no Punycode is involved. The digit 1 beside
    // its fullwidth form counts as mixed digits. Han, Hiragana, Hangul and a Latin letter may
    // stand together, while Arabic or Thai with a Latin letter may not. A hyphen and a digit do
    // not rescue a Cyrillic lookalike.
    struct Case {
        std::u32string cps;
        uint32_t reason;
    } cases[] = {
        {U"a\u200bb", IdnDangerous}, {U"a\u00adb", IdnDangerous}, {U"a\u2122", IdnDangerous},
        {U"a\U0001F600", IdnDangerous}, {U"\u0627\u0644", IdnOk}, {U"\u0627a", IdnMixedScripts},
        {U"\u05d0\u3042", IdnOk}, {U"\u05d0\u4e00", IdnMixedScripts}, {U"\u0e01a", IdnMixedScripts},
        {U"\u4e00\u3042\ud55ca", IdnOk}, {U"1\uff11", IdnMixedDigits}, {U"\u0430-1", IdnForeignLookalike},
        {U"", IdnOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idn::label_check(reinterpret_cast<const uint32_t*>(c.cps.data()), c.cps.size()), c.reason);
    // One code point over the limit of 128. The letters are harmless, so the length alone causes
    // the refusal.
    std::u32string many(129, U'a');
    EXPECT_EQ(idn::label_check(reinterpret_cast<const uint32_t*>(many.data()), many.size()), IdnTooLong);
    // A Punycode label longer than 128 code points does not decode here.
    std::string longace = "xn--" + std::string(129, 'a') + "-";
    EXPECT_EQ(show(longace).reason, IdnBroken);
}

TEST(Idn, ReasonTexts) {
    Buf b;
    mem::buf_init(b);
    idn::idn_reason(9, b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len), "kaputte Punycode-Kodierung");
    // Drops the first text but keeps the storage, so the next comparison sees the second text
    // alone.
    b.len = 0;
    idn::idn_reason(IdnOk, b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len), "unbedenklich");
    mem::buf_free(b);
}

}  // namespace
