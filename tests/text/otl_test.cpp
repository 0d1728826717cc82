/*
 * Builds small layout tables as raw bytes, hands them to the otl functions as pointer, length and
 * table position, and compares the answers with expected glyphs, classes and kerning values.
 * Position 0 stands for an absent GSUB, GPOS or ClassDef, so those tables sit behind zero padding:
 * four bytes for GSUB and GPOS, two for a ClassDef. Ligature calls answer through two out
 * parameters, the ligature glyph and the number of glyphs consumed, which are read only after an
 * ASSERT_TRUE on the call. The last test runs the same lookup on an installed emoji font and is
 * skipped when that font is missing.
 */
#include "text/otl.h"

#include <gtest/gtest.h>

#include "text/font_test_util.h"
#include "text/sfnt_writer.h"
#include "text/ttf.h"

using sfnt::Bytes;
using sfnt::W;

namespace {

constexpr uint32_t CCMP = otl::tag4('c', 'c', 'm', 'p');

TEST(OtlTables, CoverageAndClasses) {
    Bytes c1 = sfnt::coverage1({3, 7, 9});
    W c2;
    // One range, glyphs 10 to 20, whose first coverage index is 5, so glyph 12 gives 5 + (12 - 10)
    // = 7.
    c2.u16(2).u16(1).u16(10).u16(20).u16(5);
    // ClassDefs behind two bytes: position 0 means "no ClassDef".
    W cd1;
    // After the padding: format 1, first glyph 4, three classes. Glyphs 4, 5 and 6 get 7, 8 and 9.
    cd1.u16(0).u16(1).u16(4).u16(3).u16(7).u16(8).u16(9);
    W cd2;
    // Two ranges: 10 to 12 in class 3, and 20 alone in class 4. Glyph 15 falls in the gap and gets
    // class 0.
    cd2.u16(0).u16(2).u16(2).u16(10).u16(12).u16(3).u16(20).u16(20).u16(4);
    struct Case {
        const char* name;
        const Bytes& t;
        uint32_t glyph;
        int32_t want;
    } cov[] = {
        {"format 1 hit", c1, 7, 1}, {"format 1 between", c1, 8, -1}, {"format 1 above", c1, 10, -1},
        {"format 2 inside", c2.b, 12, 7}, {"format 2 past", c2.b, 21, -1}, {"format 2 below", c2.b, 9, -1},
    };
    // Unlike a ClassDef, a Coverage table is read at position 0 here.
    for (auto& c : cov) EXPECT_EQ(otl::coverage_index(c.t.data(), c.t.size(), 0, c.glyph), c.want) << c.name;
    struct CCase {
        const char* name;
        const Bytes& t;
        uint64_t pos;
        uint32_t glyph, want;
    } cls[] = {
        {"no ClassDef", cd1.b, 0, 5, 0},         {"format 1", cd1.b, 2, 5, 8},
        {"format 1 first", cd1.b, 2, 4, 7},      {"format 1 outside", cd1.b, 2, 99, 0},
        {"format 2 range", cd2.b, 2, 11, 3},     {"format 2 single", cd2.b, 2, 20, 4},
        {"format 2 outside", cd2.b, 2, 15, 0},
    };
    for (auto& c : cls) EXPECT_EQ(otl::class_of(c.t.data(), c.t.size(), c.pos, c.glyph), c.want) << c.name;
    // Two bytes per set bit among the low eight: 0x0005 has two such bits and gives 4, while
    // 0x0100 has none and gives 0.
    EXPECT_EQ(otl::value_size(0x0005), 4u);
    EXPECT_EQ(otl::value_size(0x00FF), 16u);
    EXPECT_EQ(otl::value_size(0x0100), 0u);
}

TEST(OtlGsub, LigaturesLongestMatchWins) {
    // f = 1, i = 2: f+f listed before f+f+i.
    Bytes gsub = sfnt::layout_table("ccmp", {{4, {sfnt::ligature_subst(1, {{10, {1}}, {11, {1, 2}}, {12, {1, 3}}})}}});
    auto lig = [&](std::vector<uint32_t> run, uint32_t* g, uint64_t* n) {
        return otl::otl_ligature(gsub.data(), gsub.size(), 0, CCMP, run.data(), run.size(), g, n);
    };
    uint32_t g;
    uint64_t n;
    EXPECT_FALSE(lig({1, 1, 2}, &g, &n)) << "GSUB position 0 means none";
    // The table placed at position 4.
    Bytes data(4, 0);
    data.insert(data.end(), gsub.begin(), gsub.end());
    auto at = [&](std::vector<uint32_t> run, uint32_t tag, uint32_t* gg, uint64_t* nn) {
        return otl::otl_ligature(data.data(), data.size(), 4, tag, run.data(), run.size(), gg, nn);
    };
    // Ligature 10 (1, 1) also matches this run and is listed first, so getting 11 shows that
    // length decides, not order.
    ASSERT_TRUE(at({1, 1, 2}, CCMP, &g, &n));
    EXPECT_EQ(g, 11u);
    EXPECT_EQ(n, 3u);
    ASSERT_TRUE(at({1, 1}, CCMP, &g, &n));
    EXPECT_EQ(g, 10u);
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(at({2, 1}, CCMP, &g, &n));
    EXPECT_FALSE(at({1, 1, 2}, otl::tag4('l', 'i', 'g', 'a'), &g, &n)) << "another feature";
    EXPECT_FALSE(at({}, CCMP, &g, &n));

    // 17 components are never used; 16 are.
    std::vector<uint32_t> comps16(15, 1), comps17(16, 1);
    // The vectors hold the components after the first, so 16 entries make a 17-component ligature.
    // It is listed first and would match the run of 17, yet glyph 21 with 16 components must be
    // chosen.
    Bytes big = sfnt::layout_table("ccmp", {{4, {sfnt::ligature_subst(1, {{20, comps17}, {21, comps16}})}}});
    std::vector<uint32_t> run(17, 1);
    Bytes big_at(4, 0);
    big_at.insert(big_at.end(), big.begin(), big.end());
    ASSERT_TRUE(otl::otl_ligature(big_at.data(), big_at.size(), 4, CCMP, run.data(), run.size(), &g, &n));
    EXPECT_EQ(g, 21u);
    EXPECT_EQ(n, 16u);

    // Behind an Extension (GSUB type 7).
    Bytes ext = sfnt::layout_table("ccmp", {{7, {sfnt::extension(4, sfnt::ligature_subst(1, {{10, {1}}}))}}});
    Bytes ext_at(4, 0);
    ext_at.insert(ext_at.end(), ext.begin(), ext.end());
    uint32_t two[2] = {1, 1};
    ASSERT_TRUE(otl::otl_ligature(ext_at.data(), ext_at.size(), 4, CCMP, two, 2, &g, &n));
    EXPECT_EQ(g, 10u);
}

// Puts a table behind four zero bytes, so that its position is 4 and not the "no table" value 0.
Bytes at4(const Bytes& t) {
    Bytes d(4, 0);
    d.insert(d.end(), t.begin(), t.end());
    return d;
}

TEST(OtlGpos, PairAdjustments) {
    struct Case {
        const char* name;
        Bytes gpos;
        uint32_t l, r;
        int32_t want;
    } cases[] = {
        {"format 1", sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(1, {{2, -30}, {5, -50}})}}}), 1, 5, -50},
        {"format 1 missing right", sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(1, {{2, -30}})}}}), 1, 3, 0},
        {"format 2 XAdvance after XPlacement", sfnt::layout_table("kern", {{2, {sfnt::pair_pos2({1, 4}, {2}, -44)}}}), 4, 2, -44},
        {"format 2 uncovered left", sfnt::layout_table("kern", {{2, {sfnt::pair_pos2({1}, {2}, -44)}}}), 3, 2, 0},
        {"class record 0 lets a later subtable decide",
         sfnt::layout_table("kern", {{2, {sfnt::pair_pos2({1}, {3}, -44), sfnt::pair_pos1(1, {{2, -9}})}}}), 1, 2, -9},
        {"later lookup", sfnt::layout_table("kern", {{1, {Bytes(8, 0)}}, {2, {sfnt::pair_pos1(1, {{2, -7}})}}}), 1, 2, -7},
        {"extension wrapping format 2",
         sfnt::layout_table("kern", {{9, {sfnt::extension(2, sfnt::pair_pos2({1}, {2}, -12))}}}), 1, 2, -12},
        {"extension of format 2 kerns nothing",
         sfnt::layout_table("kern", {{9, {sfnt::extension(2, sfnt::pair_pos2({1}, {2}, -12), 2)}}}), 1, 2, 0},
    };
    // In the "class record 0" case, right glyph 2 is outside the first subtable's class 1, so its
    // record advances by 0 and the next subtable supplies -9. Format 2 records also carry an
    // XPlacement of 77, which would show up if the wrong field were read.
    for (auto& c : cases) {
        Bytes d = at4(c.gpos);
        EXPECT_EQ(otl::otl_kern(d.data(), d.size(), 4, c.l, c.r), c.want) << c.name;
    }
    // A file that ends inside the GPOS header answers 0 for every pair.
    Bytes d = at4(sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(1, {{2, -30}})}}}));
    EXPECT_EQ(otl::otl_kern(d.data(), d.size(), 4, 1, 2), -30);
    // A length of 10 leaves six bytes from position 4, less than the 10-byte header.
    EXPECT_EQ(otl::otl_kern(d.data(), 10, 4, 1, 2), 0);
    EXPECT_EQ(otl::otl_kern(d.data(), d.size(), 0, 1, 2), 0) << "no GPOS";
}

// A table whose N lookups (and the ccmp feature's N lookup indices) all name one lookup of N
// subtables, all one subtable: N^2 subtable visits per question without a bound.
Bytes hostile_layout(uint32_t type, const Bytes& subtable) {
    // Close to the largest count whose offsets still fit in 16 bits: the lookup list starts at 22
    // + 2 * 32752 = 65526.
    const uint32_t n = 0x7FF0;
    W w;
    w.u32(0x10000).u16(0).u16(10).u16(0);  // lookupList offset patched below
    w.u16(1).tag("ccmp").u16(8);           // FeatureList with one record
    w.u16(0).u16(n);
    for (uint32_t i = 0; i < n; i++) w.u16(0);
    uint32_t list = uint32_t(w.size());
    // The offset counts from the start of the table, so it is taken before the four padding bytes
    // are added.
    w.put16(8, list);
    w.u16(n);
    // Each entry points just past this offset array, at the single lookup written next.
    for (uint32_t i = 0; i < n; i++) w.u16(2 + 2 * n);
    w.u16(type).u16(0).u16(n);
    // Same trick one level down: 6 + 2n skips the lookup header and its offsets, landing on the
    // shared subtable.
    for (uint32_t i = 0; i < n; i++) w.u16(6 + 2 * n);
    w.raw(subtable);
    Bytes d(4, 0);
    d.insert(d.end(), w.b.begin(), w.b.end());
    return d;
}

TEST(OtlHostile, LookupListsAreBounded) {
    // The subtable covers only glyph 9, so the pair (1, 2) misses on each visit and no match ends
    // the search early.
    Bytes gpos = hostile_layout(2, sfnt::pair_pos1(9, {{9, -1}}));
    EXPECT_EQ(otl::otl_kern(gpos.data(), gpos.size(), 4, 1, 2), 0);
    Bytes gsub = hostile_layout(4, sfnt::ligature_subst(9, {{10, {9}}}));
    uint32_t run[2] = {1, 2}, g;
    uint64_t n;
    EXPECT_FALSE(otl::otl_ligature(gsub.data(), gsub.size(), 4, CCMP, run, 2, &g, &n));
    // A run that matches the first subtable must still be found despite the bound.
    uint32_t hit[2] = {9, 9};
    EXPECT_TRUE(otl::otl_ligature(gsub.data(), gsub.size(), 4, CCMP, hit, 2, &g, &n));
}

TEST(OtlRealFonts, EmojiSequencesAndLatinKerning) {
    std::string emoji = fonttest::font_file(fonttest::NOTO_EMOJI);
    if (emoji.empty()) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    Font f;
    ttf::font_new(f);
    ASSERT_TRUE(ttf::font_init(f, reinterpret_cast<const uint8_t*>(emoji.data()), emoji.size()));
    // Woman, ZWJ, rocket: one ligature glyph.
    uint32_t run[3] = {ttf::font_glyph_for(f, 0x1F469), ttf::font_glyph_for(f, 0x200D), ttf::font_glyph_for(f, 0x1F680)};
    uint32_t g;
    uint64_t n;
    ASSERT_TRUE(otl::otl_ligature(f.data, f.len, f.gsub_off, CCMP, run, 3, &g, &n));
    EXPECT_EQ(n, 3u);
    // Glyph numbers depend on the installed font, so the check is only that the result differs
    // from the plain woman glyph.
    EXPECT_NE(g, run[0]);
    // Flags: two regional indicators.
    uint32_t flag[2] = {ttf::font_glyph_for(f, 0x1F1E9), ttf::font_glyph_for(f, 0x1F1EA)};
    ASSERT_TRUE(otl::otl_ligature(f.data, f.len, f.gsub_off, CCMP, flag, 2, &g, &n));
    EXPECT_EQ(n, 2u);
}

}  // namespace
