/*
 * Checks the charset module from three sides: finding an encoding by its label, decoding bytes to
 * code points and encoding single code points. The code passes encodings around as numbers, 1 to
 * 40, and treats 0 and 41 as out-of-range probes. Small helpers wrap the pointer-and-length calls
 * in vectors and strings, so that most tests are tables of inputs and expected results. The
 * registry and single-byte tests take their expectations from data files read at run time, while
 * the decoder, encoder and CJK tests carry theirs inline or compute them by round trip.
 */
#include "encoding/charset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/charset_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Cps = std::vector<uint32_t>;

// Relative path, so the tests must run from the directory that contains tools/. A file that can't
// be opened raises no error here; the readers just return an empty map, which the size and
// emptiness assertions in the tests then catch.
const char* DATA = "tools/data/encoding/";

// Passes the size held by the std::string, so an embedded NUL byte reaches the lookup instead of
// ending the label. The tests expect 0 for a label that matches nothing.
uint32_t label(const std::string& s) {
    return charset::encoding_from_label(reinterpret_cast<const uint8_t*>(s.data()), 0, s.size());
}

// A number outside 1 to 40 has name length 0, so the loop doesn't run and the result is an empty
// string.
std::string name_of(uint32_t n) {
    std::string s;
    for (uint64_t k = 0; k < charset::encoding_name_len(n); k++) s += char(charset::encoding_name_at(n, k));
    return s;
}

struct Decoded {
    Cps cps;
    // Expected to be 1 when the input was well formed and 0 when something had to be replaced. It
    // can't be inferred from cps, because a U+FFFD that is properly encoded in the input still
    // gives 1.
    uint64_t answer;
};

// Starts from an empty buffer on each call and copies the code points out before freeing it, so
// the result doesn't depend on the buffer's lifetime. The bom flag defaults to 1, which lets the
// decoder skip a leading mark; round-trip tests pass 0.
Decoded decode(uint32_t enc, const Bytes& in, uint8_t bom = 1) {
    CpBuf out{};
    uint64_t a = charset::encoding_decode(enc, in.data(), in.size(), bom, out);
    Decoded d{Cps(out.ptr, out.ptr + out.len), a};
    mem::cp_free(out);
    return d;
}

Bytes encode(uint32_t enc, uint32_t cp) {
    // Four bytes hold the longest form expected in these tests, a UTF-8 sequence such as F0 9F 98
    // 80. The fill makes a byte that is counted but not written turn up as 0xAA in the comparison.
    uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // A count of 0 means the code point has no form in this encoding, and the helper then returns
    // an empty vector.
    uint64_t n = charset::encoding_encode_char(enc, cp, buf);
    return Bytes(buf, buf + n);
}

// The Encoding Standard's encodings.json: name -> labels, read with a scanner that knows its shape.
std::map<std::string, std::vector<std::string>> standard_labels() {
    std::ifstream f(std::string(DATA) + "encodings.json");
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    std::map<std::string, std::vector<std::string>> m;
    std::vector<std::string> pending;
    bool in_labels = false, want_name = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '"') continue;
        // Takes everything up to the next quote as one token, with no handling of escaped quotes.
        size_t j = s.find('"', i + 1);
        std::string tok = s.substr(i + 1, j - i - 1);
        // Moves to the closing quote, and the loop's own increment then steps past it. Otherwise
        // that quote would be read as the start of another token.
        i = j;
        // The scanner relies on "labels" coming before "name" within an entry. The strings after
        // "labels" collect in pending, "name" ends the collection, and the next string becomes the
        // key under which pending is stored. Heading text arrives with both flags off and matches
        // no branch, so it is dropped.
        if (tok == "labels") in_labels = true, pending.clear();
        else if (tok == "name") in_labels = false, want_name = true;
        else if (tok == "heading" || tok == "encodings") in_labels = false;
        else if (want_name) m[tok] = pending, want_name = false;
        else if (in_labels) pending.push_back(tok);
    }
    return m;
}

// index-<name>.txt: pointer -> code point.
std::map<uint32_t, uint32_t> read_index(const std::string& name) {
    std::string lower;
    // The cast matters because std::tolower is undefined for negative char values other than EOF.
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream f(std::string(DATA) + "index-" + lower + ".txt");
    std::map<uint32_t, uint32_t> m;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        uint32_t p;
        std::string cp;
        // The pointer is read as decimal and the second column as hexadecimal, with or without a
        // 0x prefix; the rest of the line is ignored. A pointer that isn't listed gets no entry,
        // which is how the single-byte test recognises a hole.
        if (ls >> p >> cp) m[p] = uint32_t(std::stoul(cp, nullptr, 16));
    }
    return m;
}

// ---- Registry ----

TEST(Registry, EveryStandardLabelFindsItsEncodingInAnyCase) {
    auto std_labels = standard_labels();
    ASSERT_EQ(std_labels.size(), 40u);
    size_t count = 0;
    for (auto& [name, labels] : std_labels) {
        // The first label supplies the number that every other label of the entry must also reach.
        // The name comparison then ties that number to the entry, so a consistent but wrong number
        // would still fail.
        uint32_t n = label(labels.at(0));
        ASSERT_NE(n, 0u) << name;
        EXPECT_EQ(name_of(n), name);
        for (auto& l : labels) {
            count++;
            EXPECT_EQ(label(l), n) << l;
            std::string up = l;
            for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(label(up), n) << up;
        }
    }
    // Guards against a scanner that silently drops labels. The accessor test agrees with this
    // total: label index 227 is valid and 228 is out of range.
    EXPECT_EQ(count, 228u);
}

// A want of 0 means no match. Tab, line feed, form feed, carriage return and space are trimmed at
// the ends, but 0x0B is not, and inner spaces are kept. The NUL case needs its explicit length of
// 6, since a plain literal would stop at the NUL and become "utf-8", which matches. The cases with
// bytes above 0x7F show that a fullwidth or accented letter isn't folded to its ASCII look-alike.
TEST(Registry, LabelLookupTrimsOnlyTheFiveWhitespaceBytes) {
    struct Case {
        std::string in;
        uint32_t want;
    } cases[] = {
        {"utf-8", 1}, {"UTF-8", 1}, {"utf8", 1}, {"  utf-8\t", 1}, {"\x0butf-8", 0},
        {"\r\n\fLatin1\r\n", 22}, {"", 0}, {"   ", 0}, {"utf 8", 0}, {"utf-8 x", 0},
        {std::string("utf-8\0", 6), 0}, {"latin1", 22}, {"ascii", 22}, {"us-ascii", 22},
        {"iso-8859-1", 22}, {"cp1252", 22}, {"iso-8859-9", 24}, {"iso-8859-11", 29},
        {"tis-620", 29}, {"iso-8859-12", 0}, {"utf-7", 0}, {"utf-16", 2}, {"unicode", 2},
        {"ucs-2", 2}, {"unicodefffe", 3}, {"logical", 40}, {"iso-8859-8-i", 40}, {"visual", 16},
        {"gb2312", 36}, {"GBK", 36}, {"hz-gb-2312", 39}, {"iso-2022-kr", 39}, {"866", 4},
        {"x-x-big5", 31}, {"\xef\xbd\x95tf-8", 0}, {"utf-\xc3\xa8", 0}, {"x", 0}, {"zzzzzzzzzzzzzzzzzzzzzz", 0},
    };
    for (auto& c : cases) EXPECT_EQ(label(c.in), c.want) << c.in;
}

// Compares a range of the input with one entry of the label table. Entry 0 is "866": the input
// "866" gives 0, the longer "866x" gives 1 and the prefix "86" gives -1. Entry 227, the last,
// equals "X-X-BIG5" because case is folded during the comparison.
TEST(Registry, LabelCompareOrdersLikeBytesWithPrefixesFirst) {
    const uint8_t in[] = "866x";
    EXPECT_EQ(charset::label_compare(in, 0, 3, 0), 0);
    EXPECT_EQ(charset::label_compare(in, 0, 4, 0), 1);
    EXPECT_EQ(charset::label_compare(in, 0, 2, 0), -1);
    const uint8_t up[] = "X-X-BIG5";
    EXPECT_EQ(charset::label_compare(up, 0, 8, 227), 0);
    EXPECT_EQ(charset::label_compare(up, 0, 8, 0), 1);
}

TEST(Registry, NamesSlotsAndSupport) {
    EXPECT_EQ(charset::encoding_name_len(22), 12u);
    EXPECT_EQ(charset::encoding_name_len(0), 0u);
    EXPECT_EQ(charset::encoding_name_len(41), 0u);
    EXPECT_EQ(name_of(40), "ISO-8859-8-I");
    EXPECT_EQ(name_of(1), "UTF-8");
    EXPECT_EQ(charset::encoding_name_at(0, 0), 0u);
    for (uint32_t n : {4u, 30u, 40u}) EXPECT_TRUE(charset::encoding_is_single_byte(n)) << n;
    for (uint32_t n : {0u, 1u, 31u, 38u, 41u}) EXPECT_FALSE(charset::encoding_is_single_byte(n)) << n;
    for (uint32_t n = 1; n <= 40; n++) {
        // GBK, gb18030 and replacement (36, 37 and 39) report unsupported, yet encoding_decode
        // still gives a defined answer for them, as the decode cases below show.
        bool want = n != 36 && n != 37 && n != 39;
        EXPECT_EQ(charset::encoding_supported(n), want) << n;
    }
    EXPECT_FALSE(charset::encoding_supported(0));
    EXPECT_FALSE(charset::encoding_supported(41));
    EXPECT_TRUE(charset::ist_ws(0x20));
    EXPECT_FALSE(charset::ist_ws(0x0B));
    EXPECT_EQ(charset::kleiner('A'), uint32_t('a'));
    // Lowercasing is limited to ASCII: U+00C0 has a lowercase form in Unicode but must come back
    // unchanged.
    EXPECT_EQ(charset::kleiner(0xC0), 0xC0u);
}

// Blob and byte accessors answer 0 past the end, while the table accessors answer 0xFFFFFFFF. The
// limits follow from the last entries: the name at index 39 starts at 377 and has 12 characters,
// so the name blob ends at 389; the last label starts at 2080 and has 8, so the label blob ends at
// 2088.
TEST(Registry, AccessorsAnswerNeutralValuesOutOfRange) {
    EXPECT_EQ(charset_data::name_blob_at(389), 0u);
    EXPECT_EQ(charset_data::name_blob_at(388), uint32_t('I'));
    EXPECT_EQ(charset_data::etikett_blob_at(2088), 0u);
    EXPECT_EQ(charset_data::etikett_enc_at(228), 0xFFFFFFFFu);
    EXPECT_EQ(charset_data::etikett_anf_at(227), 2080u);
    EXPECT_EQ(charset_data::einbyte_nr_at(40), 0xFFFFFFFFu);
    // Index 39 stands for encoding 40, as these tables count from 0. Slot 12 is the one it shares
    // with encoding 16, so both give U+200E for byte 0xFD.
    EXPECT_EQ(charset_data::einbyte_nr_at(39), 12u);
    EXPECT_EQ(charset_data::name_anf_at(39), 377u);
    EXPECT_EQ(charset_data::name_len_at(40), 0xFFFFFFFFu);
    EXPECT_EQ(charset_data::name_anf_okt(160), 0u);
    EXPECT_EQ(charset_data::name_anf_okt(2048 + 4), 0u);
    EXPECT_EQ(charset_data::einbyte_at(0), 0x0410u);
    EXPECT_EQ(charset_data::einbyte_at(3455), 0x20ACu);
    // Each slot has 128 entries, for bytes 0x80 to 0xFF, and 27 slots make 3456. Encoding 22 is in
    // slot 18, so its byte 0x80 is entry 18 * 128 = 2304.
    EXPECT_EQ(charset_data::einbyte_at(3456), 0xFFFFFFFFu);
    EXPECT_EQ(charset_data::einbyte_at(2304), 0x20ACu);
    EXPECT_EQ(charset_data::einbyte_at(2305), 0x0081u);
    // A hole inside the table, not an index past its end: 933 = 7 * 128 + 37, which is byte 0xA5
    // of encoding 11. Both situations give the same marker.
    EXPECT_EQ(charset_data::einbyte_at(933), 0xFFFFFFFFu);
    EXPECT_EQ(charset_data::einbyte_okt(13824), 0u);
    EXPECT_EQ(charset_data::einbyte_okt(13823), 0u);  // high byte of U+20AC
    // Entries are four bytes each, lowest byte first: entry 3455 starts at 3455 * 4 = 13820, and
    // U+20AC puts 0xAC there.
    EXPECT_EQ(charset_data::einbyte_okt(13820), 0xACu);
    EXPECT_EQ(charset_data::einbyte_t6(1536), 0u);
}

// ---- Single-byte conformance against the published index files ----

TEST(SingleByte, EveryIndexFileDecodesAndRoundTrips) {
    int checked = 0;
    for (uint32_t n = 1; n <= 40; n++) {
        if (!charset::encoding_is_single_byte(n)) continue;
        // Encoding 40 has its own name but the same byte mapping as ISO-8859-8, so it is checked
        // against that index.
        std::string name = n == 40 ? "ISO-8859-8" : name_of(n);
        auto idx = read_index(name);
        ASSERT_FALSE(idx.empty()) << name;
        Bytes all(256);
        for (int b = 0; b < 256; b++) all[b] = uint8_t(b);
        Decoded d = decode(n, all);
        ASSERT_EQ(d.cps.size(), 256u) << name;
        bool any_missing = false;
        for (uint32_t b = 0; b < 256; b++) {
            // Index pointers start at byte 0x80, so byte 0x80 of windows-1252 is pointer 0 and
            // expects U+20AC. The count test comes before the subscript because operator[] would
            // insert a zero entry for a hole, and that entry would then leak into byte_of below.
            uint32_t want = b < 0x80 ? b : idx.count(b - 0x80) ? idx[b - 0x80] : 0xFFFD;
            any_missing |= b >= 0x80 && !idx.count(b - 0x80);
            ASSERT_EQ(d.cps[b], want) << name << " byte " << b;
            ASSERT_EQ(charset::einbyte_zeichen(n, b), want) << name << " byte " << b;
            // Short inputs read the index entry by entry, long ones copy the slot: both agree.
            ASSERT_EQ(decode(n, Bytes{uint8_t(b)}).cps, Cps{want});
        }
        // The input holds all 256 bytes, so a single hole in the index is enough to turn the whole
        // answer to 0.
        EXPECT_EQ(d.answer, any_missing ? 0u : 1u) << name;
        std::map<uint32_t, uint32_t> byte_of;
        // Pointers are visited in ascending order, so if a code point were listed twice the
        // highest byte would be the expected encoding.
        for (auto [p, cp] : idx) byte_of[cp] = 0x80 + p;
        for (auto [cp, b] : byte_of) {
            ASSERT_EQ(encode(n, cp), Bytes{uint8_t(b)}) << name << " U+" << std::hex << cp;
            ASSERT_EQ(decode(n, encode(n, cp)).cps, Cps{cp});
        }
        // Everything else below U+3000 and a few far code points have no byte form.
        for (uint32_t cp = 0x80; cp < 0x3000; cp++)
            if (!byte_of.count(cp)) {
                ASSERT_EQ(encode(n, cp), Bytes{}) << name << " U+" << std::hex << cp;
            }
        // Probes a surrogate, the replacement character, the end of the BMP, the first code point
        // beyond it and the Unicode maximum.
        for (uint32_t cp : {0xD800u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu})
            if (!byte_of.count(cp)) {
                EXPECT_EQ(encode(n, cp), Bytes{}) << name;
            }
        for (uint32_t cp = 0; cp < 0x80; cp++) ASSERT_EQ(encode(n, cp), Bytes{uint8_t(cp)});
        checked++;
    }
    // Encodings 4 to 30 are 27, and number 40 makes 28. Without this count, a predicate that
    // rejected everything would let the loop pass untested.
    EXPECT_EQ(checked, 28);
}

TEST(SingleByte, DocumentedEntries) {
    EXPECT_EQ(charset::einbyte_zeichen(22, 0x80), 0x20ACu);
    EXPECT_EQ(charset::einbyte_zeichen(22, 0x81), 0x81u);
    EXPECT_EQ(charset::einbyte_zeichen(16, 0xFD), 0x200Eu);
    EXPECT_EQ(charset::einbyte_zeichen(40, 0xFD), 0x200Eu);
    EXPECT_EQ(charset::einbyte_zeichen(11, 0xA5), 0xFFFDu);
    EXPECT_EQ(charset::einbyte_zeichen(0, 0x80), 0xFFFDu);
    EXPECT_EQ(charset::einbyte_zeichen(1, 0x80), 0xFFFDu);
    // ASCII bytes map to themselves even for a number that has no table; only bytes from 0x80 up
    // give U+FFFD there.
    EXPECT_EQ(charset::einbyte_zeichen(41, 0x41), 0x41u);
    EXPECT_EQ(charset::einbyte_rueck(22, 0x81), 0x81u);
    // The reverse lookup signals a missing byte form with 0xFFFFFFFF, which can't be confused with
    // a byte value.
    EXPECT_EQ(charset::einbyte_rueck(1, 0xE9), 0xFFFFFFFFu);
    EXPECT_EQ(charset::einbyte_rueck(0, 0x41), 0x41u);
    // Byte 0xA5 is a hole in encoding 11, so no code point may encode to it. The step of 0x3F
    // samples the range instead of visiting each value.
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += 0x3F) EXPECT_NE(charset::einbyte_rueck(11, cp), 0xA5u);
}

// ---- Decoders ----

struct DecodeCase {
    const char* what;
    uint32_t enc;
    Bytes in;
    uint8_t bom;
    Cps want;
    uint64_t answer;
};

// A mark is skipped only when the flag is set and the bytes are the mark of the encoding in use;
// single-byte decoders keep it as ordinary characters. Broken UTF-8 gives one U+FFFD per byte, so
// C0 AF yields two. Numbers 0, 36, 37 and 41 fall back to UTF-8.
TEST(Decode, DocumentedCases) {
    const uint32_t R = 0xFFFD;
    DecodeCase cases[] = {
        {"empty", 1, {}, 1, {}, 1},
        {"utf8 bom skipped", 1, {0xEF, 0xBB, 0xBF, 0x41}, 1, {0x41}, 1},
        {"utf8 bom kept without flag", 1, {0xEF, 0xBB, 0xBF, 0x41}, 0, {0xFEFF, 0x41}, 1},
        {"utf16be bom", 3, {0xFE, 0xFF, 0x00, 0x41}, 1, {0x41}, 1},
        {"utf16le reads a BE mark as U+FFFE", 2, {0xFE, 0xFF, 0x41, 0x00}, 1, {0xFFFE, 0x41}, 1},
        {"utf8 lone bom of another encoding", 1, {0xFF, 0xFE}, 1, {R, R}, 0},
        {"utf8 own U+FFFD is no error", 1, {0xEF, 0xBF, 0xBD}, 1, {R}, 1},
        {"utf8 C0 AF", 1, {0xC0, 0xAF}, 1, {R, R}, 0},
        {"utf8 surrogate", 1, {0xED, 0xA0, 0x80}, 1, {R, R, R}, 0},
        {"utf8 above 10FFFF", 1, {0xF4, 0x90, 0x80, 0x80}, 1, {R, R, R, R}, 0},
        {"utf8 E0 A0 at end", 1, {0xE0, 0xA0}, 1, {R, R}, 0},
        {"utf8 four bytes", 1, {0xF0, 0x9F, 0x98, 0x80}, 1, {0x1F600}, 1},
        {"utf8 F8-FF", 1, {0xF8, 0xFF, 0x41}, 1, {R, R, 0x41}, 0},
        {"utf16le pair", 2, {0x3D, 0xD8, 0x00, 0xDE}, 1, {0x1F600}, 1},
        {"utf16le lone trail", 2, {0x00, 0xDC, 0x41, 0x00}, 1, {R, 0x41}, 0},
        {"utf16le odd byte", 2, {0x41}, 1, {R}, 0},
        {"utf16le lead then ordinary unit", 2, {0x00, 0xD8, 0x41, 0x00}, 1, {R, 0x41}, 0},
        {"utf16be unit FFFF", 3, {0xFF, 0xFF}, 1, {0xFFFF}, 1},
        {"x-user-defined", 38, {0x80, 0xFF, 0x41}, 1, {0xF780, 0xF7FF, 0x41}, 1},
        {"windows-1252", 22, {0x80, 0x81}, 1, {0x20AC, 0x81}, 1},
        {"iso-8859-3 hole", 11, {0xA5}, 1, {R}, 0},
        {"iso-8859-8-i as iso-8859-8", 40, {0xFD}, 1, {0x200E}, 1},
        {"single-byte skips no bom", 22, {0xEF, 0xBB, 0xBF}, 1, {0xEF, 0xBB, 0xBF}, 1},
        {"GBK as UTF-8", 36, {0xC3, 0xA9}, 1, {0xE9}, 1},
        {"gb18030 as UTF-8", 37, {0xC3, 0xA9}, 1, {0xE9}, 1},
        {"number 0 as UTF-8", 0, {0xC3, 0xA9}, 1, {0xE9}, 1},
        {"number 41 as UTF-8", 41, {0xC3, 0xA9}, 1, {0xE9}, 1},
        // The Encoding Standard's replacement decoder: one U+FFFD for any non-empty input.
        {"replacement", 39, {0x41, 0x42, 0xC3, 0xA9}, 1, {R}, 0},
        {"replacement empty", 39, {}, 1, {}, 1},
    };
    for (auto& c : cases) {
        Decoded d = decode(c.enc, c.in, c.bom);
        EXPECT_EQ(d.cps, c.want) << c.what;
        EXPECT_EQ(d.answer, c.answer) << c.what;
    }
}

// Deliberate departures from the Encoding Standard, kept because TextDecoder's callers here count
// one U+FFFD per byte of a broken sequence (the page transcoder uses the standard's grouping).
TEST(Decode, PinnedDeparturesFromTheEncodingStandard) {
    const uint32_t R = 0xFFFD;
    // The standard gives U+FFFD U+0041: lead and accepted continuation form one maximal subpart.
    EXPECT_EQ(decode(1, {0xE2, 0x82, 0x41}).cps, (Cps{R, R, 0x41}));
    // The standard gives one U+FFFD for a truncated sequence at the end.
    EXPECT_EQ(decode(1, {0xF0, 0x9F, 0x98}).cps, (Cps{R, R, R}));
    // The standard gives one U+FFFD for a lead surrogate cut off after one more byte.
    EXPECT_EQ(decode(2, {0x00, 0xD8, 0x41}).cps, (Cps{R, R}));
}

TEST(Decode, Utf8RoundTripsEveryScalarValue) {
    Bytes all;
    Cps want;
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        // Surrogates aren't scalar values. The encoder would write U+D800 as ED A0 80, but the
        // decoder turns those bytes into three U+FFFD, so they can't round trip.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        uint8_t b[4];
        uint64_t n = charset::encoding_encode_char(1, cp, b);
        all.insert(all.end(), b, b + n);
        want.push_back(cp);
    }
    Decoded d = decode(1, all, 0);
    EXPECT_EQ(d.answer, 1u);
    EXPECT_TRUE(d.cps == want);
}

TEST(Decode, Utf16RoundTripsEveryScalarValueBothOrders) {
    Bytes le, be;
    Cps want;
    // Visits the BMP one code point at a time and takes every seventh above it.
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 7)) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        uint16_t u[2];
        int n = 1;
        // Below 0x10000 one unit is enough and u[1] stays unset, so n must remain 1. For U+1F600
        // the offset is 0xF600: its top ten bits 0x3D give D83D and its low ten bits 0x200 give
        // DE00.
        if (cp < 0x10000) u[0] = uint16_t(cp);
        else u[0] = uint16_t(0xD800 + ((cp - 0x10000) >> 10)), u[1] = uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)), n = 2;
        for (int k = 0; k < n; k++) {
            le.push_back(uint8_t(u[k])), le.push_back(uint8_t(u[k] >> 8));
            be.push_back(uint8_t(u[k] >> 8)), be.push_back(uint8_t(u[k]));
        }
        want.push_back(cp);
    }
    EXPECT_TRUE(decode(2, le, 0).cps == want);
    EXPECT_TRUE(decode(3, be, 0).cps == want);
}

TEST(Decode, OutputBufferIsEmptiedAndKept) {
    CpBuf out{};
    // Leaves 100 old values in the buffer. Decoding two bytes must then give length 2, not 102, in
    // the same block, so a caller can reuse one buffer across calls and free it once at the end.
    for (int i = 0; i < 100; i++) mem::cp_push(out, 7);
    uint32_t* block = out.ptr;
    const uint8_t in[] = {'h', 'i'};
    EXPECT_EQ(charset::encoding_decode(22, in, 2, 1, out), 1u);
    EXPECT_EQ(out.len, 2u);
    EXPECT_EQ(out.ptr, block);
    // Empty input still has to clear the previous result, and it counts as success.
    EXPECT_EQ(charset::encoding_decode(1, in, 0, 1, out), 1u);
    EXPECT_EQ(out.len, 0u);
    mem::cp_free(out);
}

// ---- Encoders ----

TEST(Encode, DocumentedCases) {
    struct Case {
        uint32_t enc, cp;
        Bytes want;
    } cases[] = {
        {1, 0x41, {0x41}}, {1, 0xE9, {0xC3, 0xA9}}, {1, 0x20AC, {0xE2, 0x82, 0xAC}},
        {1, 0x1F600, {0xF0, 0x9F, 0x98, 0x80}}, {1, 0xD800, {0xED, 0xA0, 0x80}},
        {2, 0x41, {0x41}}, {35, 0x41, {0x41}}, {0, 0x41, {0x41}}, {41, 0x41, {0x41}},
        {2, 0xE9, {}}, {3, 0xE9, {}}, {35, 0xE9, {}}, {36, 0xE9, {}}, {37, 0xE9, {}}, {39, 0xE9, {}},
        {0, 0xE9, {}}, {41, 0xE9, {}},
        {22, 0x20AC, {0x80}}, {22, 0x81, {0x81}}, {22, 0x100, {}}, {40, 0x200E, {0xFD}},
        {38, 0xF780, {0x80}}, {38, 0xF7FF, {0xFF}}, {38, 0x80, {}}, {38, 0xF800, {}},
    };
    for (auto& c : cases) EXPECT_EQ(encode(c.enc, c.cp), c.want) << c.enc << " U+" << std::hex << c.cp;
}

// Bytes from 0x80 up decode to U+F780 plus their distance from 0x80, so 0xFF becomes U+F7FF, and
// encoding reverses this.
TEST(Encode, XUserDefinedRoundTrips) {
    for (uint32_t b = 0; b < 256; b++) {
        Decoded d = decode(38, Bytes{uint8_t(b)});
        ASSERT_EQ(d.cps.size(), 1u);
        EXPECT_EQ(encode(38, d.cps[0]), Bytes{uint8_t(b)});
    }
}

// ---- The CJK encodings through the common entry points ----

TEST(Cjk, DecodeAndEncodeThroughTheEntryPoints) {
    const uint32_t R = 0xFFFD;
    DecodeCase dec[] = {
        {"euc-jp", 32, {0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xA2, 0xAF}, 1, {0x3042, 0xFF71, 0x02D8}, 1},
        {"shift_jis", 34, {0x82, 0xA0, 0xB1, 0x80, 0xF0, 0x40}, 1, {0x3042, 0xFF71, 0x80, 0xE000}, 1},
        {"euc-kr", 33, {0xB0, 0xA1, 0x81, 0x41}, 1, {0xAC00, 0xAC02}, 1},
        {"big5 pair", 31, {0xA4, 0x40, 0x88, 0x62}, 1, {0x4E00, 0xCA, 0x304}, 1},
        {"iso-2022-jp", 35, {0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x41}, 1, {0x3042, 0x41}, 1},
        {"no utf-8 bom skipped", 34, {0xEF, 0xBB, 0xBF}, 1, {R, 0xFF7F}, 0},
        {"error", 33, {0x81, 0x20}, 1, {R, 0x20}, 0},
    };
    for (auto& c : dec) {
        Decoded d = decode(c.enc, c.in, c.bom);
        EXPECT_EQ(d.cps, c.want) << c.what;
        EXPECT_EQ(d.answer, c.answer) << c.what;
    }
    struct Case {
        uint32_t enc, cp;
        Bytes want;
    } enc[] = {
        {34, 0x3042, {0x82, 0xA0}}, {34, 0xFF71, {0xB1}}, {34, 0x80, {0x80}}, {34, 0xA5, {0x5C}},
        {34, 0x203E, {0x7E}}, {34, 0x2212, {0x81, 0x7C}}, {34, 0xE000, {}}, {32, 0x3042, {0xA4, 0xA2}},
        {32, 0xFF71, {0x8E, 0xB1}}, {32, 0xA5, {0x5C}}, {32, 0x2212, {0xA1, 0xDD}}, {32, 0x2D8, {}},
        {33, 0xAC00, {0xB0, 0xA1}}, {33, 0xAC02, {0x81, 0x41}}, {31, 0x4E00, {0xA4, 0x40}},
        {31, 0x2550, {0xF9, 0xF9}}, {31, 0x255E, {0xF9, 0xE9}}, {31, 0x2561, {0xF9, 0xEB}},
        {31, 0x256A, {0xF9, 0xEA}}, {31, 0x5341, {0xA4, 0x51}}, {31, 0x5345, {0xA4, 0xCA}}, {31, 0xCA, {}},
        {35, 0x3042, {}}, {35, 0x41, {0x41}},
    };
    for (auto& c : enc) EXPECT_EQ(encode(c.enc, c.cp), c.want) << c.enc << " U+" << std::hex << c.cp;
}

// Every code point that Big5, EUC-JP, EUC-KR or Shift_JIS encodes decodes back to itself, apart from
// the Encoding Standard's one-way mappings (U+00A5, U+203E and U+2212 in the Japanese encodings).
TEST(Cjk, EveryEncodableCodePointRoundTrips) {
    for (uint32_t e : {31u, 32u, 33u, 34u}) {
        uint64_t reached = 0;
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
            uint8_t b[4];
            uint64_t n = charset::encoding_encode_char(e, cp, b);
            if (n == 0) continue;
            // Counted before the one-way mappings are skipped, so the total covers everything the
            // encoder accepts.
            reached++;
            if ((e == 32 || e == 34) && (cp == 0xA5 || cp == 0x203E || cp == 0x2212)) continue;
            CpBuf out{};
            uint64_t ok = charset::encoding_decode(e, b, n, 0, out);
            // The length is tested before out.ptr[0] is read, so an empty result fails the
            // assertion without touching the buffer.
            ASSERT_TRUE(ok == 1 && out.len == 1 && out.ptr[0] == cp) << e << " U+" << std::hex << cp;
            mem::cp_free(out);
        }
        // Keeps the test from passing emptily: an encoder that accepted only ASCII would reach 128
        // code points and skip all the others.
        EXPECT_GT(reached, 7000u) << e;
    }
}

}  // namespace
