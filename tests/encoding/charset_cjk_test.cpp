// CJK decoders and encoders: conformance with the Encoding Standard's index files
// (tools/data/encoding, read from the source root), the recovery rules, and the places where
// this decoder deliberately departs from the standard.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/cjk_index.h"
#include "encoding/charset_cjk.h"
#include "foundation/mem.h"

namespace {

using namespace cjk_index;

constexpr uint32_t FFFD = 0xFFFD;

using Decoder = uint64_t (*)(const uint8_t*, uint64_t, CpBuf&);
using Encoder = uint64_t (*)(uint32_t, uint8_t*);

struct Decoded {
    std::vector<uint32_t> cps;
    uint64_t answer;
};

Decoded decode(Decoder d, const std::vector<uint8_t>& in) {
    CpBuf out;
    mem::cp_init(out);
    Decoded r;
    r.answer = d(in.data(), in.size(), out);
    r.cps.assign(out.ptr, out.ptr + out.len);
    mem::cp_free(out);
    return r;
}

std::string hex(const std::vector<uint32_t>& v) {
    std::ostringstream s;
    for (uint32_t x : v) s << std::hex << std::uppercase << " " << x;
    return s.str();
}

struct Case {
    const char* name;
    Decoder d;
    std::vector<uint8_t> in;
    std::vector<uint32_t> want;
    uint64_t answer;
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Decoded r = decode(c.d, c.in);
        EXPECT_EQ(hex(r.cps), hex(c.want)) << c.name;
        EXPECT_EQ(r.answer, c.answer) << c.name;
    }
}

using charset::decode_big5;
using charset::decode_eucjp;
using charset::decode_euckr;
using charset::decode_iso2022jp;
using charset::decode_sjis;

TEST(CjkDecode, Characters) {
    run({
        {"eucjp hiragana", decode_eucjp, {0xA4, 0xA2}, {0x3042}, 1},
        {"eucjp halfwidth", decode_eucjp, {0x8E, 0xB1}, {0xFF71}, 1},
        {"eucjp jis0212", decode_eucjp, {0x8F, 0xA2, 0xAF}, {0x02D8}, 1},
        {"eucjp jis0212 tilde", decode_eucjp, {0x8F, 0xA2, 0xB7}, {0xFF5E}, 1},
        {"eucjp jis0212 kanji", decode_eucjp, {0x8F, 0xD2, 0xA3}, {0x7B3D}, 1},
        {"eucjp jis0208 same bytes", decode_eucjp, {0xD2, 0xA3}, {0x52AD}, 1},
        {"eucjp jis0212 last", decode_eucjp, {0x8F, 0xED, 0xE3}, {0x9FA5}, 1},
        {"sjis hiragana", decode_sjis, {0x82, 0xA0}, {0x3042}, 1},
        {"sjis halfwidth", decode_sjis, {0xB1}, {0xFF71}, 1},
        {"sjis 0x80 is U+0080", decode_sjis, {0x80}, {0x80}, 1},
        {"sjis private first", decode_sjis, {0xF0, 0x40}, {0xE000}, 1},
        {"sjis private last", decode_sjis, {0xF9, 0xFC}, {0xE757}, 1},
        {"sjis IBM extension", decode_sjis, {0xFA, 0x40}, {0x2170}, 1},
        {"euckr KS X 1001", decode_euckr, {0xB0, 0xA1}, {0xAC00}, 1},
        {"euckr extension", decode_euckr, {0x81, 0x41}, {0xAC02}, 1},
        {"big5 common", decode_big5, {0xA4, 0x40}, {0x4E00}, 1},
        {"big5 Hong Kong", decode_big5, {0x87, 0x40}, {0x43F0}, 1},
        {"big5 plane 2", decode_big5, {0x8F, 0xF0}, {0x2F9D4}, 1},
        {"big5 pair 88 62", decode_big5, {0x88, 0x62}, {0x00CA, 0x0304}, 1},
        {"big5 pair 88 64", decode_big5, {0x88, 0x64}, {0x00CA, 0x030C}, 1},
        {"big5 pair 88 A3", decode_big5, {0x88, 0xA3}, {0x00EA, 0x0304}, 1},
        {"big5 pair 88 A5", decode_big5, {0x88, 0xA5}, {0x00EA, 0x030C}, 1},
        {"iso2022jp jis0208", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42}, {0x3042}, 1},
        {"iso2022jp jis0208 via $@", decode_iso2022jp, {0x1B, 0x24, 0x40, 0x30, 0x21}, {0x4E9C}, 1},
        {"iso2022jp roman", decode_iso2022jp, {0x1B, 0x28, 0x4A, 0x5C, 0x7E, 0x41}, {0xA5, 0x203E, 0x41}, 1},
        {"iso2022jp katakana", decode_iso2022jp, {0x1B, 0x28, 0x49, 0x21, 0x5F}, {0xFF61, 0xFF9F}, 1},
        {"ascii passes", decode_big5, {0x00, 0x41, 0x7F}, {0x00, 0x41, 0x7F}, 1},
        {"empty", decode_euckr, {}, {}, 1},
    });
}

TEST(CjkDecode, ErrorRecovery) {
    run({
        // A lead byte at the end of input, or a byte that starts nothing.
        {"eucjp lone lead", decode_eucjp, {0xA1}, {FFFD}, 0},
        {"eucjp 8E at end", decode_eucjp, {0x8E}, {FFFD}, 0},
        {"eucjp stray bytes", decode_eucjp, {0x80, 0xA0, 0xFF}, {FFFD, FFFD, FFFD}, 0},
        {"sjis lone lead", decode_sjis, {0x81}, {FFFD}, 0},
        {"sjis A0 and FD", decode_sjis, {0xA0, 0xFD}, {FFFD, FFFD}, 0},
        {"euckr lone lead", decode_euckr, {0xA1}, {FFFD}, 0},
        {"euckr 80 and FF", decode_euckr, {0x80, 0xFF}, {FFFD, FFFD}, 0},
        {"big5 lone lead", decode_big5, {0xA1}, {FFFD}, 0},
        {"big5 80", decode_big5, {0x80}, {FFFD}, 0},
        // An ASCII byte after a lead byte is decoded afresh.
        {"eucjp 8E 41", decode_eucjp, {0x8E, 0x41}, {FFFD, 0x41}, 0},
        {"eucjp A1 41", decode_eucjp, {0xA1, 0x41}, {FFFD, 0x41}, 0},
        {"sjis 81 7F", decode_sjis, {0x81, 0x7F}, {FFFD, 0x7F}, 0},
        {"sjis 81 20", decode_sjis, {0x81, 0x20}, {FFFD, 0x20}, 0},
        {"euckr 81 20", decode_euckr, {0x81, 0x20}, {FFFD, 0x20}, 0},
        {"big5 81 7F", decode_big5, {0x81, 0x7F}, {FFFD, 0x7F}, 0},
        // A non-ASCII byte that cannot be a trail byte is consumed with the lead.
        {"eucjp A1 80", decode_eucjp, {0xA1, 0x80, 0x41}, {FFFD, 0x41}, 0},
        {"euckr 81 FF 41", decode_euckr, {0x81, 0xFF, 0x41}, {FFFD, 0x41}, 0},
        {"sjis 81 FD", decode_sjis, {0x81, 0xFD, 0x41}, {FFFD, 0x41}, 0},
        {"big5 81 FF", decode_big5, {0x81, 0xFF, 0x41}, {FFFD, 0x41}, 0},
        // A well-formed pair whose pointer has no code point is one error.
        {"euckr C9 A1", decode_euckr, {0xC9, 0xA1}, {FFFD}, 0},
        {"big5 81 A1", decode_big5, {0x81, 0xA1}, {FFFD}, 0},
        {"sjis 85 80", decode_sjis, {0x85, 0x80}, {FFFD}, 0},
        {"eucjp jis0212 pointer 0", decode_eucjp, {0x8F, 0xA1, 0xA1}, {FFFD}, 0},
        {"eucjp jis0212 last pointer", decode_eucjp, {0x8F, 0xFE, 0xFE}, {FFFD}, 0},
        {"eucjp jis0212 after last", decode_eucjp, {0x8F, 0xED, 0xE4}, {FFFD}, 0},
        // Output that is U+FFFD only through the input is no error.
        {"sjis no error", decode_sjis, {0x41, 0x82, 0xA0}, {0x41, 0x3042}, 1},
    });
}

// Where these decoders depart from the Encoding Standard's on purpose.
TEST(CjkDecode, DeparturesFromTheEncodingStandard) {
    run({
        // 0x8F followed by one byte at the end: 0x8F is one error and the byte is decoded
        // afresh (the standard gives a single U+FFFD for both).
        {"eucjp 8F A1 at end", decode_eucjp, {0x8F, 0xA1}, {FFFD, FFFD}, 0},
        {"eucjp 8F 41 at end", decode_eucjp, {0x8F, 0x41}, {FFFD, 0x41}, 0},
        // A bad second byte from 0x80 takes a non-ASCII third byte with it (the standard
        // decodes the third byte again).
        {"eucjp 8F 80 A1", decode_eucjp, {0x8F, 0x80, 0xA1}, {FFFD}, 0},
        {"eucjp 8F A1 80", decode_eucjp, {0x8F, 0xA1, 0x80}, {FFFD}, 0},
        // ISO-2022-JP: no output flag, so two escape sequences in a row are no error.
        {"iso2022jp escapes in a row", decode_iso2022jp, {0x1B, 0x28, 0x42, 0x1B, 0x28, 0x42}, {}, 1},
        // SO and SI pass through in ASCII and Roman (the standard rejects them).
        {"iso2022jp SO SI", decode_iso2022jp, {0x0E, 0x0F}, {0x0E, 0x0F}, 1},
        // A line break in JIS X 0208 or katakana mode is kept and returns to ASCII.
        {"iso2022jp katakana newline", decode_iso2022jp, {0x1B, 0x28, 0x49, 0x21, 0x5F, 0x0A, 0x41},
         {0xFF61, 0xFF9F, 0x0A, 0x41}, 1},
        {"iso2022jp jis0208 newline", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x0D, 0x41}, {0x0D, 0x41}, 1},
        // An unrecognised 0x1B leaves a pending lead byte pending: 24 pairs with the 24 after
        // the broken escape, and 41 is left pending at the end.
        {"iso2022jp lead survives bad escape", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x24, 0x1B, 0x24, 0x41},
         {FFFD, 0x3044, FFFD}, 0},
        // A line break right after a lead byte is a bad trail byte: the pair is one error.
        {"iso2022jp newline after lead", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x21, 0x0A, 0x21}, {FFFD, FFFD}, 0},
        {"iso2022jp escape cut short", decode_iso2022jp, {0x1B, 0x28}, {FFFD, 0x28}, 0},
        {"iso2022jp high byte", decode_iso2022jp, {0x1B, 0x28, 0x4A, 0x80}, {FFFD}, 0},
        {"iso2022jp katakana range", decode_iso2022jp, {0x1B, 0x28, 0x49, 0x60}, {FFFD}, 0},
        {"iso2022jp unmapped pair", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x22, 0x2F}, {FFFD}, 0},
    });
}

// The recovery rules as written would swallow an ASCII byte after some broken sequences;
// these decoders decode such a byte afresh instead (as the Encoding Standard does), so a
// stray lead byte cannot hide a quote, '<' or backslash from the parser that reads the text.
TEST(CjkDecode, NeverSwallowsAsciiAfterABrokenSequence) {
    run({
        {"eucjp 8F A1 41", decode_eucjp, {0x8F, 0xA1, 0x41}, {FFFD, 0x41}, 0},
        {"eucjp 8F 80 41", decode_eucjp, {0x8F, 0x80, 0x41}, {FFFD, 0x41}, 0},
        {"eucjp 8F A1 quote", decode_eucjp, {0x8F, 0xA1, 0x22, 0x3C}, {FFFD, 0x22, 0x3C}, 0},
        {"big5 81 40", decode_big5, {0x81, 0x40}, {FFFD, 0x40}, 0},
        {"big5 81 backslash", decode_big5, {0x81, 0x5C, 0x22}, {FFFD, 0x5C, 0x22}, 0},
        {"sjis 85 40", decode_sjis, {0x85, 0x40}, {FFFD, 0x40}, 0},
        {"euckr C7 41", decode_euckr, {0xC7, 0x41}, {FFFD, 0x41}, 0},
        {"euckr 81 5B", decode_euckr, {0x81, 0x5B}, {FFFD, 0x5B}, 0},
        // A lead byte cut off by a recognised escape sequence is lost: reported as an error
        // (the rules as written drop it silently and answer 1).
        {"iso2022jp lead cut by escape", decode_iso2022jp, {0x1B, 0x24, 0x42, 0x24, 0x1B, 0x28, 0x42}, {FFFD}, 0},
    });
}

TEST(CjkDecode, AppendsWithoutClearing) {
    CpBuf out;
    mem::cp_init(out);
    mem::cp_push(out, 0x58);
    const uint8_t in[] = {0xA4, 0xA2};
    EXPECT_EQ(charset::decode_eucjp(in, 2, out), 1u);
    ASSERT_EQ(out.len, 2u);
    EXPECT_EQ(out.ptr[0], 0x58u);
    EXPECT_EQ(out.ptr[1], 0x3042u);
    mem::cp_free(out);
}

// Every pointer of every index decodes to the index's code point, or to U+FFFD with the
// error answer where the index has none; a trail byte below 0x80 is then decoded afresh.
void expect_pair(Decoder d, std::vector<uint8_t> in, uint32_t cp, const char* what, uint32_t p) {
    Decoded r = decode(d, in);
    std::vector<uint32_t> want{cp == NONE ? FFFD : cp};
    if (cp == NONE && in.size() == 2 && in[1] < 0x80) want.push_back(in[1]);
    uint64_t answer = cp == NONE ? 0 : 1;
    if (r.cps != want || r.answer != answer) {
        ADD_FAILURE() << what << " pointer " << p << ":" << hex(r.cps) << " want" << hex(want);
    }
}

TEST(CjkConformance, EucJp) {
    const auto& j = jis0208();
    for (uint32_t p = 0; p < 94 * 94; p++) {
        expect_pair(decode_eucjp, {uint8_t(0xA1 + p / 94), uint8_t(0xA1 + p % 94)}, j[p], "jis0208", p);
    }
    const auto& z = jis0212();
    for (uint32_t p = 0; p < 94 * 94; p++) {
        expect_pair(decode_eucjp, {0x8F, uint8_t(0xA1 + p / 94), uint8_t(0xA1 + p % 94)}, z[p], "jis0212", p);
    }
    for (uint32_t t = 0xA1; t <= 0xDF; t++) expect_pair(decode_eucjp, {0x8E, uint8_t(t)}, 0xFF61 + t - 0xA1, "8E", t);
}

TEST(CjkConformance, ShiftJis) {
    const auto& j = jis0208();
    for (uint32_t p = 0; p < j.size(); p++) {
        uint32_t lead = p / 188, trail = p % 188;
        std::vector<uint8_t> in{uint8_t(lead + (lead < 0x1F ? 0x81 : 0xC1)), uint8_t(trail + (trail < 0x3F ? 0x40 : 0x41))};
        uint32_t want = (p >= 8836 && p <= 10715) ? 0xE000 + p - 8836 : j[p];
        expect_pair(decode_sjis, in, want, "jis0208", p);
    }
    for (uint32_t b = 0xA1; b <= 0xDF; b++) expect_pair(decode_sjis, {uint8_t(b)}, 0xFF61 + b - 0xA1, "single", b);
}

TEST(CjkConformance, EucKr) {
    const auto& k = euckr();
    for (uint32_t p = 0; p < k.size(); p++) {
        expect_pair(decode_euckr, {uint8_t(0x81 + p / 190), uint8_t(0x41 + p % 190)}, k[p], "euc-kr", p);
    }
}

TEST(CjkConformance, Big5) {
    const auto& b = big5();
    for (uint32_t p = 0; p < b.size(); p++) {
        if (p == 1133 || p == 1135 || p == 1164 || p == 1166) continue;  // pairs, tested above
        uint32_t t = p % 157;
        expect_pair(decode_big5, {uint8_t(0x81 + p / 157), uint8_t(t + (t < 0x3F ? 0x40 : 0x62))}, b[p], "big5", p);
    }
}

TEST(CjkConformance, Iso2022Jp) {
    const auto& j = jis0208();
    for (uint32_t p = 0; p < 94 * 94; p++) {
        expect_pair(decode_iso2022jp, {0x1B, 0x24, 0x42, uint8_t(0x21 + p / 94), uint8_t(0x21 + p % 94), 0x1B, 0x28, 0x42},
                    j[p], "jis0208", p);
    }
}

// The encoders against the Encoding Standard's pointer choice, over the whole Basic
// Multilingual Plane and plane 2, and back through the decoders.
struct EncoderCase {
    const char* name;
    Encoder e;
    Decoder d;
    std::map<uint32_t, std::vector<uint8_t>> table;  // code point -> bytes, non-ASCII only
};

std::map<uint32_t, uint32_t> pointer_choice(const std::vector<uint32_t>& index, bool (*admit)(uint32_t),
                                            std::vector<uint32_t> last = {}) {
    std::map<uint32_t, uint32_t> m;
    for (uint32_t p = 0; p < index.size(); p++) {
        uint32_t c = index[p];
        if (c == NONE || !admit(p)) continue;
        bool take_last = false;
        for (uint32_t l : last) take_last |= (l == c);
        if (!m.count(c) || take_last) m[c] = p;
    }
    return m;
}

std::vector<EncoderCase> encoder_cases() {
    std::vector<EncoderCase> v;
    EncoderCase sjis{"shift_jis", charset::encode_sjis, decode_sjis, {}};
    for (auto [c, p] : pointer_choice(jis0208(), [](uint32_t p) { return p < 8272 || p > 8835; })) {
        uint32_t lead = p / 188, trail = p % 188;
        sjis.table[c] = {uint8_t(lead + (lead < 0x1F ? 0x81 : 0xC1)), uint8_t(trail + (trail < 0x3F ? 0x40 : 0x41))};
    }
    sjis.table[0x80] = {0x80};
    sjis.table[0xA5] = {0x5C};
    sjis.table[0x203E] = {0x7E};
    for (uint32_t c = 0xFF61; c <= 0xFF9F; c++) sjis.table[c] = {uint8_t(c - 0xFF61 + 0xA1)};
    sjis.table[0x2212] = sjis.table[0xFF0D];
    v.push_back(sjis);

    EncoderCase eucjp{"euc-jp", charset::encode_eucjp, decode_eucjp, {}};
    for (auto [c, p] : pointer_choice(jis0208(), [](uint32_t) { return true; })) {
        eucjp.table[c] = {uint8_t(p / 94 + 0xA1), uint8_t(p % 94 + 0xA1)};
    }
    eucjp.table[0xA5] = {0x5C};
    eucjp.table[0x203E] = {0x7E};
    for (uint32_t c = 0xFF61; c <= 0xFF9F; c++) eucjp.table[c] = {0x8E, uint8_t(c - 0xFF61 + 0xA1)};
    eucjp.table[0x2212] = eucjp.table[0xFF0D];
    v.push_back(eucjp);

    EncoderCase kr{"euc-kr", charset::encode_euckr, decode_euckr, {}};
    for (auto [c, p] : pointer_choice(euckr(), [](uint32_t) { return true; })) {
        kr.table[c] = {uint8_t(p / 190 + 0x81), uint8_t(p % 190 + 0x41)};
    }
    v.push_back(kr);

    EncoderCase b5{"big5", charset::encode_big5, decode_big5, {}};
    for (auto [c, p] : pointer_choice(big5(), [](uint32_t p) { return p >= 5024; },
                                      {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345})) {
        uint32_t t = p % 157;
        b5.table[c] = {uint8_t(p / 157 + 0x81), uint8_t(t + (t < 0x3F ? 0x40 : 0x62))};
    }
    v.push_back(b5);
    return v;
}

TEST(CjkEncode, EveryCodePointAsTheEncodingStandard) {
    for (const EncoderCase& ec : encoder_cases()) {
        int bad = 0;
        auto check = [&](uint32_t c) {
            uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            uint64_t n = ec.e(c, out);
            std::vector<uint8_t> got(out, out + n);
            std::vector<uint8_t> want;
            if (c < 0x80) {
                want = {uint8_t(c)};
            } else if (auto it = ec.table.find(c); it != ec.table.end()) {
                want = it->second;
            }
            if (got != want && bad++ < 5) ADD_FAILURE() << ec.name << " U+" << std::hex << c;
            for (uint64_t k = n; k < 4; k++) {
                if (out[k] != 0xEE && bad++ < 5) ADD_FAILURE() << ec.name << " wrote past its bytes";
            }
        };
        for (uint32_t c = 0; c < 0x10000; c++) check(c);
        for (uint32_t c = 0x20000; c < 0x30000; c++) check(c);
        for (uint32_t c : {0x10000u, 0x1F600u, 0xE0001u, 0x10FFFFu}) check(c);
    }
}

TEST(CjkEncode, RoundTripsThroughTheDecoder) {
    for (const EncoderCase& ec : encoder_cases()) {
        for (auto& [c, bytes] : ec.table) {
            // Substitutes encode to another character's bytes and do not come back.
            if (c == 0x2212 || c == 0xA5 || c == 0x203E) continue;
            uint8_t out[4];
            uint64_t n = ec.e(c, out);
            Decoded r = decode(ec.d, std::vector<uint8_t>(out, out + n));
            ASSERT_EQ(hex(r.cps), hex({c})) << ec.name;
            ASSERT_EQ(r.answer, 1u);
        }
    }
}

TEST(CjkEncode, Cases) {
    struct EncCase {
        const char* name;
        Encoder e;
        uint32_t cp;
        std::vector<uint8_t> want;
    };
    const EncCase cases[] = {
        {"sjis hiragana", charset::encode_sjis, 0x3042, {0x82, 0xA0}},
        {"sjis halfwidth", charset::encode_sjis, 0xFF71, {0xB1}},
        {"sjis U+0080", charset::encode_sjis, 0x80, {0x80}},
        {"sjis yen", charset::encode_sjis, 0xA5, {0x5C}},
        {"sjis overline", charset::encode_sjis, 0x203E, {0x7E}},
        {"sjis minus as fullwidth hyphen-minus", charset::encode_sjis, 0x2212, {0x81, 0x7C}},
        {"sjis private use has no bytes", charset::encode_sjis, 0xE000, {}},
        {"sjis skips rows 89-94", charset::encode_sjis, 0x2170, {0xFA, 0x40}},
        {"sjis trail past 7F", charset::encode_sjis, 0xF7, {0x81, 0x80}},
        {"eucjp hiragana", charset::encode_eucjp, 0x3042, {0xA4, 0xA2}},
        {"eucjp halfwidth", charset::encode_eucjp, 0xFF71, {0x8E, 0xB1}},
        {"eucjp yen", charset::encode_eucjp, 0xA5, {0x5C}},
        {"eucjp minus", charset::encode_eucjp, 0x2212, {0xA1, 0xDD}},
        {"eucjp U+0080 has no bytes", charset::encode_eucjp, 0x80, {}},
        {"eucjp jis0212 only", charset::encode_eucjp, 0x02D8, {}},
        {"eucjp keeps rows 89-92", charset::encode_eucjp, 0x2170, {0xFC, 0xF1}},
        {"euckr KS X 1001", charset::encode_euckr, 0xAC00, {0xB0, 0xA1}},
        {"euckr extension", charset::encode_euckr, 0xAC02, {0x81, 0x41}},
        {"euckr no U+FFE4", charset::encode_euckr, 0xFFE4, {}},
        {"big5 common", charset::encode_big5, 0x4E00, {0xA4, 0x40}},
        {"big5 last pointer U+2550", charset::encode_big5, 0x2550, {0xF9, 0xF9}},
        {"big5 last pointer U+255E", charset::encode_big5, 0x255E, {0xF9, 0xE9}},
        {"big5 last pointer U+2561", charset::encode_big5, 0x2561, {0xF9, 0xEB}},
        {"big5 last pointer U+256A", charset::encode_big5, 0x256A, {0xF9, 0xEA}},
        {"big5 last pointer U+5341", charset::encode_big5, 0x5341, {0xA4, 0x51}},
        {"big5 last pointer U+5345", charset::encode_big5, 0x5345, {0xA4, 0xCA}},
        {"big5 first pointer U+256D", charset::encode_big5, 0x256D, {0xA2, 0x7E}},
        {"big5 Hong Kong only", charset::encode_big5, 0x00CA, {}},
        {"big5 plane 2", charset::encode_big5, 0x2F8A6, {0xFC, 0x77}},
        {"big5 trail switch", charset::encode_big5, 0x86C2, {0xD7, 0xA1}},
        {"ascii", charset::encode_big5, 0x41, {0x41}},
    };
    for (const EncCase& c : cases) {
        uint8_t out[4] = {};
        uint64_t n = c.e(c.cp, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.want) << c.name;
    }
}

TEST(CjkEncode, ReverseLookupOnlyForItsEncodings) {
    EXPECT_EQ(charset::rueck_zeiger(33, 0xAC00), 9026u);
    EXPECT_EQ(charset::rueck_zeiger(32, 0x3000), 0u);
    EXPECT_EQ(charset::rueck_zeiger(34, 0x2170), 10716u);
    EXPECT_EQ(charset::rueck_zeiger(31, 0x3000), 5024u);
    for (uint32_t enc : {0u, 1u, 30u, 35u, 36u, 37u, 40u, 0xFFFFFFFFu}) {
        EXPECT_EQ(charset::rueck_zeiger(enc, 0x3000), 0xFFFFFFFFu) << enc;
    }
    EXPECT_EQ(charset::rueck_zeiger(33, 0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST(CjkCharacter, PerCharacterOperations) {
    EXPECT_EQ(charset::eucjp_zeichen(0xA4, 0xA2, 0, 0), 0x3042u);
    EXPECT_EQ(charset::eucjp_zeichen(0x8E, 0xB1, 0, 0), 0xFF71u);
    EXPECT_EQ(charset::eucjp_zeichen(0x8E, 0xE0, 0, 0), FFFD);
    EXPECT_EQ(charset::eucjp_zeichen(0x00, 0xA2, 0xAF, 1), 0x02D8u);  // the lead is not looked at
    EXPECT_EQ(charset::eucjp_zeichen(0x8F, 0xA2, 0x41, 1), FFFD);
    EXPECT_EQ(charset::eucjp_zeichen(0x41, 0xA1, 0, 0), FFFD);
    EXPECT_EQ(charset::euckr_zeichen(0x81, 0x41), 0xAC02u);
    EXPECT_EQ(charset::euckr_zeichen(0x81, 0x40), FFFD);
    EXPECT_EQ(charset::euckr_zeichen(0xFF, 0x41), FFFD);
    EXPECT_EQ(charset::big5_zeiger(0x81, 0x40), 0u);
    EXPECT_EQ(charset::big5_zeiger(0xA1, 0xA1), 5024u + 63);
    EXPECT_EQ(charset::big5_zeiger(0xFE, 0xFE), 19781u);
    EXPECT_EQ(charset::big5_zeiger(0x81, 0x7F), 0xFFFFFFFFu);
    EXPECT_EQ(charset::big5_zeiger(0x80, 0x40), 0xFFFFFFFFu);
    EXPECT_EQ(charset::big5_zeichen(0xA4, 0x40), 0x4E00u);
    EXPECT_EQ(charset::big5_zeichen(0x88, 0x62), FFFD);  // the two-code-point pairs are the decoder's
    EXPECT_EQ(charset::sjis_zeichen(0x82, 0xA0), 0x3042u);
    EXPECT_EQ(charset::sjis_zeichen(0xF0, 0x40), 0xE000u);
    EXPECT_EQ(charset::sjis_zeichen(0xA0, 0x40), FFFD);
    EXPECT_EQ(charset::sjis_zeichen(0x81, 0x7F), FFFD);
    EXPECT_EQ(charset::sjis_zeichen(0xFC, 0xFC), FFFD);  // pointer 11,279 has no code point
}

}  // namespace
