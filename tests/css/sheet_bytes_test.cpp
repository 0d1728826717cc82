// The encoding of a style sheet's bytes at the edges the suite's stylesheet_bytes.json leaves out.
#include <gtest/gtest.h>

#include <string>

#include "css/sheet_bytes.h"
#include "encoding/charset.h"

namespace {

// Views the string's bytes without copying them, so the string has to outlive the call that reads
// the pointer. The length travels separately, which keeps NUL bytes in the input.
const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(SheetBytes, FallbackEncoding) {
    const std::string pad(1024 - 14, 'x');  // `@charset "` (10) + pad + `";` ends at byte 1024
    struct Case {
        std::string css, protocol, environment;
        uint32_t enc;
    } cases[] = {
        {"", "", "", charset::ENC_UTF_8},
        {"@charset \"koi8-r\";", "", "", charset::ENC_KOI8_R},
        {"@charset \"koi8-r\"", "", "", charset::ENC_UTF_8},           // no semicolon
        {"@charset \"koi8-r;\";", "", "", charset::ENC_UTF_8},         // the first quote ends the label
        {"@charset \"utf-16le\";", "", "", charset::ENC_UTF_8},        // ASCII text is not UTF-16
        {"@charset \"\";", "", "windows-1251", charset::ENC_WINDOWS_1251},
        {"@charset \"koi8-r\";", "  utf-8 ", "", charset::ENC_UTF_8},  // the protocol's label first
        {"@charset \"koi8-r\";", "nonsense", "", charset::ENC_KOI8_R},
        {"@charset \"" + pad + "\";", "", "koi8-r", charset::ENC_KOI8_R},  // pad names nothing
        {"@charset \"" + pad + "x\";", "", "koi8-r", charset::ENC_KOI8_R},  // past the first 1024 bytes
    };
    for (const Case& c : cases) {
        // The rows pin the order of the sources: the protocol's label, then the @charset rule,
        // then the environment, then UTF-8. A label that names nothing hands over to the next
        // source, so "nonsense" leaves koi8-r from the rule, and an empty @charset label leaves
        // windows-1251.
        EXPECT_EQ(sheet_bytes::fallback_encoding(u8(c.css), c.css.size(), u8(c.protocol), c.protocol.size(),
                                                 u8(c.environment), c.environment.size()),
                  c.enc)
            << c.css.substr(0, 30) << " / " << c.protocol << " / " << c.environment;
    }
    // Empty strings in the table still pass non-null pointers, so null with length zero needs its
    // own call.
    EXPECT_EQ(sheet_bytes::fallback_encoding(nullptr, 0, nullptr, 0, nullptr, 0), charset::ENC_UTF_8);
}

TEST(SheetBytes, ByteOrderMarkWins) {
    struct Case {
        // The UTF-16 rows give the length 4 because a plain char pointer would end at the NUL
        // byte. One literal is split after \xFE, since the hex escape would otherwise take the
        // following a as a digit.
        std::string css;
        const char* protocol;
        uint32_t enc;
        std::u32string text;
    } cases[] = {
        {"\xEF\xBB\xBF\xC3\xA9", "koi8-r", charset::ENC_UTF_8, U"\u00E9"},
        {std::string("\xFF\xFE""a\0", 4), "", charset::ENC_UTF_16LE, U"a"},
        {std::string("\xFE\xFF\0a", 4), "", charset::ENC_UTF_16BE, U"a"},
        {"\xFF", "", charset::ENC_UTF_8, U"\uFFFD"},
        {"\xE9", "iso-8859-2", charset::encoding_from_label(u8("latin2"), 0, 6), U"\u00E9"},
    };
    for (const Case& c : cases) {
        CpBuf out{nullptr, 0, 0};
        std::string p = c.protocol;
        EXPECT_EQ(sheet_bytes::decode(u8(c.css), c.css.size(), u8(p), p.size(), nullptr, 0, out), c.enc);
        // The mark is not part of the text: EF BB BF C3 A9 gives just U+00E9.
        EXPECT_EQ(std::u32string(out.ptr, out.ptr + out.len), c.text);
        mem::cp_free(out);
    }
}

}  // namespace
