#include "chrome/addressbar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The settings' default template up to its "%s".
const std::string SEARCH_PREFIX = "https://html.duckduckgo.com/html/?q=";

std::string convert(const std::string& in, uint64_t cap = 2048, const std::string* vorlage = nullptr) {
    std::string out(cap, '\0');
    const uint64_t n = addressbar::bar_zu_adresse(
        reinterpret_cast<const uint8_t*>(in.data()), in.size(), reinterpret_cast<uint8_t*>(out.data()), cap,
        vorlage ? reinterpret_cast<const uint8_t*>(vorlage->data()) : nullptr, vorlage ? vorlage->size() : 0);
    return out.substr(0, n);
}

// One default: the field's search without a template is the settings' default template filled in.
TEST(AddressBar, SearchDefaultIsTheSettingsTemplate) {
    const std::string d = intern::SUCHE_VORGABE;
    ASSERT_EQ(d.substr(d.size() - 2), "%s");
    EXPECT_EQ(SEARCH_PREFIX + "%s", d);
    EXPECT_EQ(convert("two words"), SEARCH_PREFIX + "two%20words");
}

// A template from the settings: the words where "%s" stands, the rest kept after them; no "%s": the
// words at the end; a template whose fixed parts do not fit gives nothing.
TEST(AddressBar, SearchFillsTheTemplate) {
    const std::string mid = "https://s.example/find?q=%s&lang=de", none = "https://s.example/?q=",
                      two = "https://s.example/%s/%s";
    EXPECT_EQ(convert("a b", 2048, &mid), "https://s.example/find?q=a%20b&lang=de");
    EXPECT_EQ(convert("a b", 2048, &none), "https://s.example/?q=a%20b");
    EXPECT_EQ(convert("a b", 2048, &two), "https://s.example/a%20b/%s");  // the first only
    EXPECT_EQ(convert("abc", mid.size() - 2 + 1 + 3, &mid), "https://s.example/find?q=a&lang=de");
    EXPECT_EQ(convert("abc", mid.size() - 2, &mid), "https://s.example/find?q=&lang=de");
    EXPECT_EQ(convert("abc", mid.size() - 3, &mid), "");
    EXPECT_EQ(convert("abc", 10, &mid), "");
    EXPECT_EQ(convert("example.org", 2048, &mid), "https://example.org");  // an address stays one
}

TEST(AddressBar, TypedTextBecomesAnAddressOrASearch) {
    const std::string q = SEARCH_PREFIX;
    struct Case {
        const char* typed;
        std::string address;
    } cases[] = {
        {"file:/tmp/x.html", "file:/tmp/x.html"},  // ":/" and a further byte: taken as it is
        {"https://a.example/", "https://a.example/"},
        {"a:/", q + "a%3A%2F"},  // ":/" at the very end is no scheme
        {"example.org", "https://example.org"},
        {"example.org/a b", q + "example.org%2Fa%20b"},  // a blank makes it a search
        {"two words", q + "two%20words"},
        {"a_b~c", q + "a%5Fb%7Ec"},
        {"\xC3\xA9 -.", q + "%C3%A9%20-."},
        {"tab\there", q + "tab%09here"},  // a tab is no blank, but there is no dot either
        {"x.y\tz", "https://x.y\tz"},
        {"", q},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(c.typed), c.address) << c.typed;
}

TEST(AddressBar, ConversionNeverOverflows) {
    const uint64_t p = SEARCH_PREFIX.size();
    EXPECT_EQ(convert("abc", p + 3), SEARCH_PREFIX);
    EXPECT_EQ(convert("abc", p + 4), std::string(SEARCH_PREFIX) + "a");
    EXPECT_EQ(convert(" bc", p + 4), std::string(SEARCH_PREFIX) + "%20");
    EXPECT_EQ(convert("abc", p - 1), "");  // not even the prefix fits
    EXPECT_EQ(convert("ab.cd", 12), "");   // "https://" and the text: one byte short
    EXPECT_EQ(convert("ab.cd", 13), "https://ab.cd");
    EXPECT_EQ(convert("http://abc", 9), "");
}

Url parse(const char* s) {
    Url u;
    url::url_new(u);
    EXPECT_EQ(url::url_parse(reinterpret_cast<const uint8_t*>(s), std::strlen(s), u), 1) << s;
    return u;
}

// Only a document whose own connection was verified shows the lock.
TEST(AddressBar, SecureOnlyFromAVerifiedConnection) {
    Buf scratch;
    mem::buf_init(scratch);
    addressbar::BarView v;
    const addressbar::ConnStatus none{}, verified{1, 0, 3, 0, 0}, withdrawn{1, 1, 3, 0, 0}, error{1, 0, 3, 0, 1};
    struct Case {
        const char* address;
        const addressbar::ConnStatus* st;
        uint32_t secure;
    } cases[] = {
        {"HTTPS://a.example/x", &verified, 1}, {"https://a.example/x", &none, 0},
        {"https://a.example/x", &withdrawn, 0}, {"https://a.example/x", &error, 0},
        {"http://a.example/x", &verified, 0},
    };
    for (const Case& c : cases) {
        const Url u = parse(c.address);
        EXPECT_EQ(addressbar::bar_render(u, nullptr, *c.st, scratch, v), 1u) << c.address;
        EXPECT_EQ(v.secure, c.secure) << c.address;
    }
    Url hostless = parse("https://a.example/");
    hostless.host_len = 0;
    EXPECT_EQ(addressbar::bar_render(hostless, nullptr, verified, scratch, v), 0u);
    EXPECT_EQ(v.secure, 0u);
    mem::buf_free(scratch);
}

TEST(AddressBar, DisplayFormDecodesTheHostAndMarksTheRegistrableDomain) {
    Psl psl;
    psl::psl_new(psl);
    ASSERT_EQ(psl::psl_init(psl, "tests/data/net/psl/public_suffix_list.dat"), 1);
    Buf scratch;
    mem::buf_init(scratch);
    addressbar::BarView v;
    const Url u = parse("https://www.xn--bcher-kva.co.uk/a?b");
    ASSERT_EQ(addressbar::bar_render(u, &psl, addressbar::ConnStatus{}, scratch, v), 1u);
    const std::string s(reinterpret_cast<char*>(scratch.ptr), scratch.len);
    EXPECT_EQ(s.substr(v.host_at, v.host_n), "www.b\xC3\xBC" "cher.co.uk");
    EXPECT_EQ(s.substr(v.reg_at, v.reg_n), "b\xC3\xBC" "cher.co.uk");
    EXPECT_EQ(s.substr(v.path_at, v.path_n), "/a?b");
    EXPECT_EQ(v.unicode_host, 1u);
    mem::buf_free(scratch);
    psl::psl_free(psl);
}

}  // namespace
