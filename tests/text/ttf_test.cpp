/*
 * Exercises the font reader in `ttf` by building small fonts in memory with the `sfnt` helpers,
 * loading them and asking for glyph ids, metrics, outlines, kerning, colour layers and bitmaps.
 * Synthetic fonts go through `Loaded`, which keeps the bytes beside the parsed record, and
 * outlines are gathered in a `Collector` whose segments are compared with coordinates worked out
 * by hand. Emitted y values are negated, because font units grow upwards and the output grows
 * downwards. A sweep over truncated fonts checks that reads stay in bounds. The closing tests read
 * installed fonts and skip themselves where the package is absent.
 */
#include "text/ttf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>

#include "graphics/raster.h"
#include "text/font_test_util.h"
#include "text/otl.h"
#include "text/sfnt_writer.h"

using fonttest::Collector;
using sfnt::Bytes;
using sfnt::W;

namespace {

// Keeps the font data alive for as long as the parsed record, since queries made after loading are
// given just the record. `bytes` is filled in before the body runs, so `font_init` sees the final
// buffer. The result is stored rather than asserted, which lets the same type serve the tests that
// expect a rejection.
struct Loaded {
    Bytes bytes;
    Font f;
    bool ok;
    explicit Loaded(Bytes b) : bytes(std::move(b)) {
        ttf::font_new(f);
        ok = ttf::font_init(f, bytes.data(), bytes.size());
    }
};

// Position of a table's directory record in a built single font.
size_t dir_record(const Bytes& b, const char* tag) {
    // The table count is a big-endian 16-bit word at byte 4, and the 16-byte records start at byte
    // 12, so the third record sits at 12 + 16 * 2 = 44. This holds for a single font whose header
    // is at byte 0, not for a collection.
    uint32_t n = (uint32_t(b[4]) << 8) | b[5];
    for (uint32_t i = 0; i < n; i++)
        if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    // Zero can stand for "not found" because no record can start before byte 12.
    return 0;
}

// Overwrites four bytes in place in big-endian order, as font files store their numbers. The
// caller must keep `at + 3` inside the buffer.
void put32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// A contour count of -1 marks a composite glyph; the four zeros after it are its bounding box. The
// records are joined as they are, so the caller must set `more` on each component except the last,
// or the reader stops early or runs on.
Bytes composite_glyph(const std::vector<Bytes>& components) {
    W w;
    w.i16(-1).i16(0).i16(0).i16(0).i16(0);
    for (auto& c : components) w.raw(c);
    return w.b;
}

// One component record; `more` sets MORE_COMPONENTS.
Bytes component(uint32_t glyph, int32_t dx, int32_t dy, bool xy, bool more, int32_t scale_f2dot14 = 0) {
    // 0x0001 makes both arguments 16-bit words, 0x0002 makes them offsets rather than point
    // numbers, and 0x0008 announces one scale value. The scale has 14 fraction bits, so 8192 is
    // 0.5. A `scale_f2dot14` of 0 means that the field is left out.
    uint32_t flags = 0x0001 | (xy ? 0x0002 : 0) | (more ? 0x0020 : 0) | (scale_f2dot14 ? 0x0008 : 0);
    W w;
    w.u16(flags).u16(glyph).i16(dx).i16(dy);
    if (scale_f2dot14) w.i16(scale_f2dot14);
    return w.b;
}

// `loca` holds offsets into `glyf`, so the two are replaced together, and the base font is created
// with the same glyph count so that `maxp` agrees with the number of `loca` entries.
sfnt::Font with_glyphs(const std::vector<Bytes>& glyphs) {
    sfnt::Font f = sfnt::basic_font(uint32_t(glyphs.size()));
    auto [loca, glyf] = sfnt::loca_glyf(glyphs);
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    return f;
}

// Draws with the identity matrix. Old segments are dropped first, so counts and indexes in a test
// refer to the latest call even when the collector is reused. The scratch buffer is static and
// shared by the callers, which is fine as nothing is kept in it between calls.
bool outline(const Font& f, uint32_t g, Collector& c, int32_t depth = 0, double scale = 1, double x0 = 0,
             double y0 = 0) {
    static std::vector<uint8_t> scratch(ttf::SCRATCH_FULL);
    c.segs.clear();
    return ttf::outline_to(f, g, c.sink, scratch.data(), scratch.size(), depth, x0, y0, scale, 1, 0, 0, 1, 0, 0);
}

TEST(TtfLoad, RejectsWhatCannotBeAFont) {
    sfnt::Font good = sfnt::basic_font();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // One byte short of the 12-byte header that a font file starts with.
    cases.push_back({"eleven bytes", Bytes(11, 0)});
    Bytes bad_sig = good.build();
    bad_sig[0] = 'x';
    cases.push_back({"unknown signature", bad_sig});
    // Each of these tables is removed on its own from an otherwise good font, so a rejection can
    // only come from that one table.
    for (const char* t : {"head", "hhea", "maxp", "hmtx"}) {
        sfnt::Font f = good;
        f.tables.erase(t);
        cases.push_back({t, f.build()});
    }
    sfnt::Font no_outlines = good;
    // `loca` stays behind, but without `glyf` it points at nothing, and this font has no other
    // source of glyph images.
    no_outlines.tables.erase("glyf");
    cases.push_back({"no outlines at all", no_outlines.build()});
    W empty_ttc;
    // The header counts 0 fonts although an offset follows, so the count has to be checked before
    // the first offset is used.
    empty_ttc.tag("ttcf").u32(0x10000).u32(0).u32(16);
    cases.push_back({"collection of no fonts", empty_ttc.b});
    W far_ttc;
    // The collection is 16 bytes long. Offset 10 lies inside it, but a 12-byte font header there
    // would end at byte 22, so testing the offset alone is not enough.
    far_ttc.tag("ttcf").u32(0x10000).u32(1).u32(10);
    cases.push_back({"collection directory past the data", far_ttc.b});
    // A failed load must still leave a record that can be queried: lookups on it answer 0 instead
    // of following offsets from the rejected data.
    for (auto& c : cases) {
        Loaded l(c.bytes);
        EXPECT_FALSE(l.ok) << c.name;
        EXPECT_FALSE(ttf::font_ok(l.f)) << c.name;
        EXPECT_EQ(ttf::font_glyph_for(l.f, 'A'), 0u) << c.name;
        EXPECT_EQ(ttf::font_advance(l.f, 1), 0u) << c.name;
    }
    // The unmodified font is the control: it shows that the rejections above come from the changes
    // made and not from the base font.
    Loaded ok(good.build());
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ttf::font_glyph_for(ok.f, 'A'), 1u);
    EXPECT_EQ(ttf::font_glyph_for(ok.f, 'B'), 2u);
    EXPECT_EQ(ttf::font_outline_kind(ok.f), ttf::OUTLINE_GLYF);
    EXPECT_EQ(ttf::font_ascent(ok.f), 800);
    // The descent is reported as a positive distance below the baseline, unlike
    // `font_typo_descent`, which keeps the sign and gives -200 for the base font.
    EXPECT_EQ(ttf::font_descent(ok.f), 200);
    EXPECT_EQ(ttf::font_line_gap(ok.f), 90);
    EXPECT_EQ(ttf::font_bytes(ok.f), 1024u);
}

TEST(TtfLoad, CollectionUsesItsFirstFontWithFileOffsets) {
    sfnt::Font first = sfnt::basic_font();
    first.tables["head"] = sfnt::head(2048);
    sfnt::Font other = sfnt::basic_font();
    // The second font maps 'A' to glyph 2, so an answer of 1 further down proves which font was
    // picked.
    other.tables["cmap"] = sfnt::cmap_of({{'A', 2}});
    Loaded l(sfnt::collection(first, other, 3));
    ASSERT_TRUE(l.ok);
    EXPECT_NE(l.f.dir_off, 0u);
    EXPECT_EQ(ttf::font_upem(l.f), 2048u);
    EXPECT_EQ(ttf::font_glyph_for(l.f, 'A'), 1u);
    Collector c;
    // Table offsets in a collection count from the start of the file, not from the font's own
    // directory. Adding `dir_off` to them would miss `loca` and `glyf`, and the triangle would not
    // come out.
    EXPECT_TRUE(outline(l.f, 1, c));
    EXPECT_EQ(c.count(1), 3);
}

TEST(TtfLoad, DirectoryEntryPastTheEndHidesTheTable) {
    sfnt::Font f = sfnt::basic_font();
    f.tables["cmaq"] = sfnt::cmap_of({{'A', 2}});  // sorts right after cmap
    Bytes b = f.build();
    // Both positions are taken before the tag is patched. Afterwards the two records have the same
    // tag, and a search for "cmaq" would return 0.
    size_t cmap = dir_record(b, "cmap"), cmaq = dir_record(b, "cmaq");
    ASSERT_TRUE(cmap && cmaq);
    b[cmaq + 3] = 'p';  // a second "cmap" record after the first
    Loaded both(b);
    EXPECT_EQ(ttf::font_glyph_for(both.f, 'A'), 1u) << "the first record decides";
    // Bytes 8 to 11 of a record hold the table's offset. Setting it to the file size puts the
    // table just past the end. The font still loads because `cmap` is not a required table.
    put32(b, cmap + 8, uint32_t(b.size()));
    Loaded hidden(b);
    ASSERT_TRUE(hidden.ok);
    EXPECT_EQ(ttf::font_glyph_for(hidden.f, 'A'), 0u) << "the later record is not tried";
}

TEST(TtfLoad, UnitsPerEmZeroReadsAsThousand) {
    sfnt::Font f = sfnt::basic_font();
    f.tables["head"] = sfnt::head(0);
    Loaded l(f.build());
    ASSERT_TRUE(l.ok);
    // The substitute also spares callers that divide a pixel size by the units per em from
    // dividing by zero.
    EXPECT_EQ(ttf::font_upem(l.f), 1000u);
}

// A record reused for another font must not keep the optional tables of the earlier one.
TEST(TtfLoad, InitStartsFromAFreshRecord) {
    sfnt::Font rich = sfnt::basic_font();
    // `kern` holds the pair (1, 2) while GPOS holds (2, 1), so the -80 checked below can only have
    // come from `kern`.
    rich.tables["kern"] = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    rich.tables["GPOS"] = sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(2, {{1, -30}})}}});
    rich.tables["GSUB"] = sfnt::layout_table("ccmp", {{4, {sfnt::ligature_subst(1, {{2, {1}}})}}});
    rich.tables["COLR"] = sfnt::colr({{1, 0, 1}}, {{2, 0}});
    rich.tables["CPAL"] = sfnt::cpal({0xFF102030});
    auto [cblc, cbdt] = sfnt::cblc_cbdt({{109, 1, {Bytes{1, 2, 3}}}});
    rich.tables["CBLC"] = cblc;
    rich.tables["CBDT"] = cbdt;
    Bytes rich_bytes = rich.build();
    sfnt::Font plain = sfnt::basic_font();
    // Removing `cmap` as well lets the test see that the chosen character map subtable is cleared
    // too.
    plain.tables.erase("cmap");
    Bytes plain_bytes = plain.build();

    // `font_new` runs once for two loads, so the clearing has to happen inside `font_init`.
    Font f;
    ttf::font_new(f);
    ASSERT_TRUE(ttf::font_init(f, rich_bytes.data(), rich_bytes.size()));
    EXPECT_EQ(ttf::font_kern(f, 1, 2), -80);
    EXPECT_TRUE(ttf::font_has_gsub(f) && ttf::font_has_colr(f) && ttf::font_cb_ppem(f) == 109);
    ASSERT_TRUE(ttf::font_init(f, plain_bytes.data(), plain_bytes.size()));
    // The fields are read directly because a query might answer 0 even with a stale offset, for
    // instance when that offset falls outside the smaller font.
    EXPECT_EQ(f.kern_len, 0u);
    EXPECT_EQ(f.gpos_len, 0u);
    EXPECT_EQ(f.gsub_len, 0u);
    EXPECT_EQ(f.colr_base_count, 0u);
    EXPECT_EQ(f.cpal_records_off, 0u);
    EXPECT_EQ(f.cb_ppem, 0u);
    EXPECT_EQ(f.cblc_array_off, 0u);
    EXPECT_EQ(f.cmap_sub, 0u);
    EXPECT_FALSE(ttf::font_has_kern(f));
    EXPECT_FALSE(ttf::font_is_color(f));
    EXPECT_EQ(ttf::font_glyph_for(f, 'A'), 0u);
    EXPECT_EQ(ttf::font_kern(f, 1, 2), 0);
}

// Builds a format 4 subtable with two segments: the one described by the arguments and the closing
// segment at 0xFFFF, whose delta of 1 wraps to glyph 0.
Bytes fmt4_raw(uint32_t start, uint32_t end, uint32_t delta, uint32_t ro, const std::vector<uint32_t>& glyph_array) {
    W w;
    w.u16(4).u16(0).u16(0).u16(4).u16(0).u16(0).u16(0);
    // The arrays follow one another: end codes, a padding word, start codes, deltas, range
    // offsets. A range offset counts from its own position, so `ro` = 4 skips itself and the
    // closing segment's word and lands on the first entry of `glyph_array`.
    w.u16(end).u16(0xFFFF).u16(0).u16(start).u16(0xFFFF).u16(delta).u16(1).u16(ro).u16(0);
    for (uint32_t g : glyph_array) w.u16(g);
    // The length is only known once the glyph array has been written, so it is patched into bytes
    // 2 and 3 at the end.
    w.put16(2, uint32_t(w.size()));
    return w.b;
}

// Each group is first code, last code and first glyph, so {'A', 'Z', 7} sends 'A' to 7 and 'C' to
// 9. The length field stays 0, so lookups that succeed on these subtables rest on the group count.
Bytes fmt12_raw(std::vector<std::array<uint32_t, 3>> groups) {
    W w;
    w.u16(12).u16(0).u32(0).u32(0).u32(uint32_t(groups.size()));
    for (auto& g : groups) w.u32(g[0]).u32(g[1]).u32(g[2]);
    return w.b;
}

TEST(TtfCmap, SubtableChoiceAndFormats) {
    Bytes f4 = fmt4_raw('A', 'A', 0, 0, {});               // 'A' -> 65 (idDelta 0)
    Bytes f4b = fmt4_raw('A', 'A', 1, 0, {});              // 'A' -> 66
    // Glyph 70000 needs more than 16 bits and exceeds the font's glyph count. The lookup hands it
    // back unchanged, so bounds on glyph ids are left to the functions that use them.
    Bytes f12 = fmt12_raw({{'A', 'Z', 7}, {0x1F600, 0x1F600, 70000}});
    W f6;
    // Format 6 is a plain list: first code 0x30, two entries, glyphs 11 and 12. Code 0x31
    // therefore gives 12, and 0x32 is the first code past the list.
    f6.u16(6).u16(0).u16(0).u16(0x30).u16(2).u16(11).u16(12);
    W f0;
    // 262 is the 6-byte header plus one glyph byte for each of the 256 codes.
    f0.u16(0).u16(262).u16(0);
    for (int i = 0; i < 256; i++) f0.u8(i == 'A' ? 5 : 0);
    W f2;
    // Just the header of a format 2 subtable. The test expects it to be selected and its format
    // reported, while lookups through it give 0.
    f2.u16(2).u16(6).u16(0);
    struct Case {
        const char* name;
        Bytes cmap;
        // A `format` of 0 is also what a font reports when no subtable was chosen, so the "score
        // 0" row has to be told apart from format 0 by its glyph.
        uint32_t cp, glyph, format;
    } cases[] = {
        {"(3,10) format 12 beats (3,1) format 4", sfnt::cmap_raw({{3, 1, f4}, {3, 10, f12}}), 'A', 7, 12},
        {"format 12 past numGlyphs", sfnt::cmap_raw({{3, 10, f12}}), 0x1F600, 70000, 12},
        {"(0,3) format 4 listed first wins a tie", sfnt::cmap_raw({{0, 3, f4}, {3, 1, f4b}}), 'A', 65, 4},
        {"code points beyond the BMP give 0 in format 4", sfnt::cmap_raw({{3, 1, f4}}), 0x10041, 0, 4},
        {"format 6", sfnt::cmap_raw({{3, 1, f6.b}}), 0x31, 12, 6},
        {"format 6 past its entries", sfnt::cmap_raw({{3, 1, f6.b}}), 0x32, 0, 6},
        {"format 0", sfnt::cmap_raw({{1, 0, f0.b}}), 'A', 5, 0},
        {"format 0 above 255", sfnt::cmap_raw({{1, 0, f0.b}}), 0x141, 0, 0},
        {"unsupported format chosen by (3,0)", sfnt::cmap_raw({{3, 0, f2.b}}), 'A', 0, 2},
        {"score 0 is never chosen", sfnt::cmap_raw({{2, 0, f4}}), 'A', 0, 0},
    };
    // The out-of-range code points share their low bits with 'A' (0x41): 0x10041 cut to 16 bits or
    // 0x141 cut to 8 bits would be 'A' and give 65 or 5 instead of 0.
    for (auto& c : cases) {
        sfnt::Font f = sfnt::basic_font();
        f.tables["cmap"] = c.cmap;
        Loaded l(f.build());
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(ttf::font_glyph_for(l.f, c.cp), c.glyph) << c.name;
        EXPECT_EQ(ttf::font_cmap_format(l.f), c.format) << c.name;
    }
}

TEST(TtfCmap, Format4RangeOffsets) {
    // 'A'..'C' through the glyph array: 9, 0, 11 with idDelta 5.
    Bytes sub = fmt4_raw('A', 'C', 5, 4, {9, 0, 11});
    sfnt::Font f = sfnt::basic_font();
    f.tables["cmap"] = sfnt::cmap_raw({{3, 1, sub}});
    Loaded l(f.build());
    ASSERT_TRUE(l.ok);
    // With a range offset in use, the delta is added to the array entry rather than to the
    // character code: 9 + 5 = 14, and 11 + 5 = 16 for 'C'. An entry of 0 means "no glyph", so the
    // delta must not turn 'B' into glyph 5.
    EXPECT_EQ(ttf::font_glyph_for(l.f, 'A'), 14u);
    EXPECT_EQ(ttf::font_glyph_for(l.f, 'B'), 0u) << "an array entry of 0 stays 0 despite idDelta";
    EXPECT_EQ(ttf::font_glyph_for(l.f, 'C'), 16u);
    EXPECT_EQ(ttf::font_glyph_for(l.f, '@'), 0u) << "below the segment's start";
    // Wrap of glyph + idDelta modulo 65536.
    Bytes wrap = fmt4_raw('A', 'A', 0xFFFF, 0, {});
    f.tables["cmap"] = sfnt::cmap_raw({{3, 1, wrap}});
    Loaded w(f.build());
    // 65 + 65535 = 65600, which is 64 modulo 65536; a delta of 0xFFFF therefore acts as -1.
    EXPECT_EQ(ttf::font_glyph_for(w.f, 'A'), 64u);
}

TEST(TtfMetrics, AdvancesBearingsAndTypoMetrics) {
    Loaded l(sfnt::basic_font().build());  // hmtx: (500, 0), (600, 10), then lsb 20
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(ttf::font_advance(l.f, 0), 500u);
    EXPECT_EQ(ttf::font_advance(l.f, 1), 600u);
    EXPECT_EQ(ttf::font_advance(l.f, 2), 600u) << "past numberOfHMetrics: the last advance";
    // An id far beyond the glyph count is not refused either; it gets the last advance like glyph
    // 2 does.
    EXPECT_EQ(ttf::font_advance(l.f, 60000), 600u);
    EXPECT_EQ(ttf::font_lsb(l.f, 1), 10);
    // Glyph 2 has no full record, so its bearing comes from the list after the two 4-byte records,
    // at index 2 - 2 = 0.
    EXPECT_EQ(ttf::font_lsb(l.f, 2), 20);
    EXPECT_EQ(ttf::font_typo_ascent(l.f), 800);
    EXPECT_EQ(ttf::font_typo_descent(l.f), -200) << "without OS/2: minus the stored descent";

    sfnt::Font f = sfnt::basic_font();
    // With zero metric records there is no last advance to repeat, and reading record "count minus
    // one" would wrap around, so the advance must be 0.
    f.tables["hhea"] = sfnt::hhea(800, -200, 0, 0);
    f.tables["OS/2"] = sfnt::os2(880, -120);
    Loaded z(f.build());
    ASSERT_TRUE(z.ok);
    EXPECT_EQ(ttf::font_advance(z.f, 1), 0u) << "numberOfHMetrics 0";
    EXPECT_EQ(ttf::font_typo_ascent(z.f), 880);
    EXPECT_EQ(ttf::font_typo_descent(z.f), -120);
}

TEST(TtfGlyf, GlyphRangesAndBoxes) {
    Bytes box = sfnt::simple_glyph({{{-5, -7, true}, {30, 40, true}, {0, 40, true}}});
    W boxed;
    boxed.raw(box);
    // The box is read from the glyph header, four signed words after the contour count. -5 is
    // stored as 0xFFFB, so a reader that forgets to extend the sign would report 65531.
    boxed.put16(2, uint32_t(-5) & 0xFFFF);
    boxed.put16(4, uint32_t(-7) & 0xFFFF);
    boxed.put16(6, 30);
    boxed.put16(8, 40);
    // Empty glyphs come both first and between the two boxes, which gives `loca` equal
    // neighbouring entries in both places.
    sfnt::Font f = with_glyphs({{}, boxed.b, {}, boxed.b});
    Loaded l(f.build());
    ASSERT_TRUE(l.ok);
    uint64_t off, len;
    EXPECT_FALSE(ttf::glyph_range(l.f, 0, &off, &len)) << "empty glyph";
    EXPECT_FALSE(ttf::glyph_range(l.f, 2, &off, &len)) << "equal loca entries";
    EXPECT_TRUE(ttf::glyph_range(l.f, 3, &off, &len)) << "the last glyph reads the entry after it";
    EXPECT_FALSE(ttf::glyph_range(l.f, 4, &off, &len)) << "past numGlyphs";
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(ttf::font_glyph_bbox(l.f, 1, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, -5);
    EXPECT_EQ(y0, -7);
    EXPECT_EQ(x1, 30);
    EXPECT_EQ(y1, 40);

    // Short loca offsets: twice the stored value.
    sfnt::Font s = f;
    // The second argument selects the short `loca` format that the offsets below are written in.
    s.tables["head"] = sfnt::head(1000, 0);
    W loca;
    // Offsets must match the 4-byte padding of the glyphs already laid out in `glyf`, which is
    // carried over unchanged. Rounding up also keeps the halved values exact: 22 bytes become 24
    // and are stored as 12.
    uint32_t blen = uint32_t((boxed.b.size() + 3) & ~size_t(3));
    // Four glyphs need five entries, since a glyph ends where the next begins. Glyph 3 runs from
    // `blen` to `2 * blen`.
    for (uint32_t v : {0u, 0u, blen, blen, 2 * blen}) loca.u16(v / 2);
    s.tables["loca"] = loca.b;
    Loaded sl(s.build());
    ASSERT_TRUE(ttf::font_glyph_bbox(sl.f, 3, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 30);
}

TEST(TtfGlyf, ContoursOfOnAndOffCurvePoints) {
    struct Case {
        const char* name;
        std::vector<sfnt::Pt> pts;
        int lines, quads;
        double sx, sy;  // the first emitted point (font units, y flipped by the transform)
    } cases[] = {
        {"triangle: three lines, the last closing", {{0, 0, true}, {100, 0, true}, {50, 100, true}}, 3, 0, 0, 0},
        {"all off-curve: quads from the first-last midpoint", {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}, 0, 4, 0, 50},
        {"starts off, ends on: starts at the last point", {{0, 0, false}, {100, 0, true}, {50, 80, true}}, 1, 1, 50, 80},
        {"two off points imply an on point", {{0, 0, true}, {50, 100, false}, {100, 100, false}, {150, 0, true}}, 1, 2, 0, 0},
        {"one point draws nothing", {{5, 5, true}}, 0, 0, 0, 0},
    };
    // The third row shows the counting. Its contour starts at the on-curve last point (50, 80),
    // curves by way of (0, 0) to (100, 0) and returns in a straight line, which makes one quad and
    // one line.
    for (auto& c : cases) {
        Loaded l(with_glyphs({{}, sfnt::simple_glyph({c.pts})}).build());
        ASSERT_TRUE(l.ok) << c.name;
        Collector col;
        EXPECT_TRUE(outline(l.f, 1, col)) << c.name;
        EXPECT_EQ(col.count(1), c.lines) << c.name;
        EXPECT_EQ(col.count(2), c.quads) << c.name;
        // The one-point contour emits nothing, and taking `back()` of an empty vector would be
        // undefined.
        if (!col.segs.empty()) {
            EXPECT_EQ(col.segs[0].p[0], c.sx) << c.name;
            EXPECT_EQ(col.segs[0].p[1], -c.sy) << c.name;
            // closed: the last segment ends where the first began
            auto& last = col.segs.back();
            // A line stores start and end, so its end is at index 2. A quad has its control point
            // in between, which moves the end to index 4.
            int n = last.kind == 1 ? 2 : 4;
            EXPECT_EQ(last.p[n], c.sx) << c.name;
            EXPECT_EQ(last.p[n + 1], -c.sy) << c.name;
        }
    }
    // The implied point of two consecutive off-curve points is their midpoint.
    Loaded l(with_glyphs({{}, sfnt::simple_glyph({{{0, 0, true}, {50, 100, false}, {100, 100, false}, {150, 0, true}}})}).build());
    Collector col;
    ASSERT_TRUE(outline(l.f, 1, col));
    ASSERT_EQ(col.segs[0].kind, 2);
    // (50 + 100) / 2 = 75 for x; y stays at 100 and is negated on output.
    EXPECT_EQ(col.segs[0].p[4], 75);
    EXPECT_EQ(col.segs[0].p[5], -100);
}

TEST(TtfGlyf, TransformAndFlagEncodings) {
    Loaded l(sfnt::basic_font().build());
    ASSERT_TRUE(l.ok);
    // Identity, scale 0.5, origin (10, 20): the font point (100, 0) of the triangle lands at (60, 20),
    // and (50, 100) at (35, -30).
    Collector c;
    ASSERT_TRUE(outline(l.f, 1, c, 0, 0.5, 10, 20));
    EXPECT_EQ(c.segs[0].p[2], 60);
    EXPECT_EQ(c.segs[0].p[3], 20);
    EXPECT_EQ(c.segs[1].p[2], 35);
    EXPECT_EQ(c.segs[1].p[3], -30);
    // x is origin plus scaled coordinate, 10 + 0.5 * 100 = 60, while y is subtracted from the
    // origin, 20 - 0.5 * 200 = -80.
    EXPECT_EQ(ttf::devx(100, 200, 10, 0.5, 1, 0, 0), 60);
    EXPECT_EQ(ttf::devy(100, 200, 20, 0.5, 0, 1, 0), -80);
    // Synthetic italic: x moves right with height.
    std::vector<uint8_t> scratch(4096);
    c.segs.clear();
    // The 0.25 is the share of y that is added to x, so the apex (50, 100) moves to 50 + 0.25 *
    // 100 = 75 while points on the baseline stay put.
    ASSERT_TRUE(ttf::outline_to(l.f, 1, c.sink, scratch.data(), scratch.size(), 0, 0, 0, 1, 1, 0, 0.25, 1, 0, 0));
    EXPECT_EQ(c.segs[1].p[2], 75);

    // Short vectors, "same" bits and a repeat count larger than the remaining points.
    W g;
    // One contour whose last point has index 2, hence three points, and no instructions.
    g.i16(1).i16(0).i16(0).i16(0).i16(0).u16(2).u16(0);
    // 0x08 says that a repeat count follows. The count of 9 would describe ten points where three
    // exist, so it has to be cut off at the point count, or flags would be written past their
    // array.
    g.u8(0x01 | 0x02 | 0x04 | 0x10 | 0x20 | 0x08).u8(9);  // three on-curve points, +x/+y bytes
    g.u8(5).u8(6).u8(7);                                   // x: 5, 11, 18
    g.u8(1).u8(2).u8(3);                                   // y: 1, 3, 6
    Loaded r(with_glyphs({{}, g.b}).build());
    c.segs.clear();
    ASSERT_TRUE(outline(r.f, 1, c));
    ASSERT_EQ(c.count(1), 3);
    EXPECT_EQ(c.segs[0].p[0], 5);
    EXPECT_EQ(c.segs[0].p[1], -1);
    EXPECT_EQ(c.segs[1].p[0], 11);
    EXPECT_EQ(c.segs[2].p[0], 18);
    // Coordinates are stored as differences, so the third y is 1 + 2 + 3 = 6, negated on output.
    EXPECT_EQ(c.segs[2].p[1], -6);
}

TEST(TtfGlyf, CompositeGlyphs) {
    Bytes tri = sfnt::simple_glyph({{{0, 0, true}, {100, 0, true}, {50, 100, true}}});
    Bytes half = composite_glyph({component(1, 100, 0, true, false, 8192)});
    Bytes unshifted = composite_glyph({component(1, 100, 40, false, false)});
    Bytes pair = composite_glyph({component(1, 0, 0, true, true), component(1, 200, 0, true, false)});
    // Component 5 is this glyph's own index in the list below, so reordering that list would break
    // the self-reference.
    Bytes self = composite_glyph({component(5, 0, 0, true, false)});
    Loaded l(with_glyphs({{}, tri, half, unshifted, pair, self}).build());
    ASSERT_TRUE(l.ok);
    Collector c;
    ASSERT_TRUE(outline(l.f, 2, c));
    ASSERT_EQ(c.count(1), 3);
    EXPECT_EQ(c.segs[0].p[0], 100) << "offset (100, 0) of the composite";
    // The offset is not scaled with the component: 100 + 0.5 * 100 = 150. Scaling it too would
    // give 100.
    EXPECT_EQ(c.segs[0].p[2], 150) << "half size";
    EXPECT_EQ(c.segs[1].p[3], -50);
    ASSERT_TRUE(outline(l.f, 3, c));
    EXPECT_EQ(c.segs[0].p[0], 0) << "no ARGS_ARE_XY_VALUES: no shift";
    ASSERT_TRUE(outline(l.f, 4, c));
    EXPECT_EQ(c.count(1), 6);
    // Each triangle emits three segments, so index 3 is the first segment of the second component.
    EXPECT_EQ(c.segs[3].p[0], 200);
    EXPECT_FALSE(outline(l.f, 5, c)) << "a glyph that contains itself ends at the depth limit";
    // An id past the end counts as an empty glyph, not as a failure, so the return value tells
    // "nothing to draw" from "could not draw".
    EXPECT_TRUE(outline(l.f, 99, c)) << "past the glyph count: nothing, true";
    EXPECT_TRUE(c.segs.empty());
    EXPECT_FALSE(outline(l.f, 1, c, 7)) << "depth 7 fails at once";
    EXPECT_TRUE(c.segs.empty());
    std::vector<uint8_t> small(30);
    EXPECT_FALSE(ttf::outline_to(l.f, 1, c.sink, small.data(), small.size(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0))
        << "needs 4 + 36 bytes of scratch";
}

// A composite fan-out six levels deep (600 components per level) would emit 600^6 segments;
// the glyph's work budget stops it after about a million units.
TEST(TtfGlyf, HostileCompositeTreeIsBoundedByTheBudget) {
    Bytes tri = sfnt::simple_glyph({{{0, 0, true}, {100, 0, true}, {50, 100, true}}});
    std::vector<Bytes> glyphs{{}, tri};
    for (uint32_t level = 0; level < 6; level++) {
        std::vector<Bytes> comps;
        // Each level refers 600 times to the glyph added just before it. The triangle ends up at
        // depth 6, still short of the depth 7 that fails outright, so the nesting limit does not
        // stop this tree.
        for (int i = 0; i < 600; i++) comps.push_back(component(uint32_t(glyphs.size() - 1), i, 0, true, i < 599));
        glyphs.push_back(composite_glyph(comps));
    }
    Loaded l(with_glyphs(glyphs).build());
    ASSERT_TRUE(l.ok);
    uint64_t segs = 0;
    // This sink counts lines instead of storing them, which keeps memory flat however many
    // segments arrive. The curve callbacks do nothing because the triangle consists of lines.
    GlyphSink s{&segs, [](void* c, double, double, double, double) { ++*static_cast<uint64_t*>(c); },
                [](void*, double, double, double, double, double, double) {},
                [](void*, double, double, double, double, double, double, double, double) {}, 0};
    std::vector<uint8_t> scratch(4096);
    EXPECT_FALSE(ttf::outline_to(l.f, uint32_t(glyphs.size() - 1), s, scratch.data(), scratch.size(), 0, 0, 0, 1, 1,
                                 0, 0, 1, 0, 0));
    EXPECT_LE(segs, cff::GLYPH_WORK_LIMIT);
    // The lower bound shows that drawing was under way when it was cut short, and not refused from
    // the start.
    EXPECT_GT(segs, 1000u);
    // The budget is per glyph: the next glyph draws normally.
    segs = 0;
    // The same sink goes into this second call, so work spent on the previous glyph must not be
    // charged to this one.
    EXPECT_TRUE(ttf::outline_to(l.f, 1, s, scratch.data(), scratch.size(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0));
    EXPECT_EQ(segs, 3u);
}

TEST(TtfGlyf, DrawsIntoARaster) {
    Loaded l(sfnt::basic_font().build());
    ASSERT_TRUE(l.ok);
    // The raster uses caller-provided memory with two cells more per row than the width.
    // `raster_attach` takes the size in bytes, hence the factor of 8 for doubles.
    std::vector<double> cells(size_t((20 + 2) * 20));
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells.data(), cells.size() * 8);
    ASSERT_TRUE(raster::raster_begin(r, 20, 20, 0, 0));
    std::vector<uint8_t> scratch(ttf::SCRATCH_UI);
    // The square with a square hole, 10 px per 100 units, baseline at y = 15: 100 - 36 px.
    ASSERT_TRUE(ttf::font_outline(l.f, 2, r, scratch.data(), scratch.size(), 0, 2, 15, 0.1));
    raster::raster_finish(r);
    double sum = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) sum += raster::raster_cov(r, x, y);
    EXPECT_NEAR(sum, 64.0, 1e-9);
    // At 0.1 px per unit with the origin at (2, 15), the outer square covers x from 2 to 12 and y
    // from 5 to 15, so (2, 5) is its top left pixel.
    EXPECT_NEAR(raster::raster_cov(r, 2, 5), 1.0, 1e-9);
    EXPECT_NEAR(raster::raster_cov(r, 6, 10), 0.0, 1e-9) << "inside the hole";
    // An unbound raster receives nothing and the answer is unaffected.
    Raster none;
    raster::raster_new(none);
    EXPECT_TRUE(ttf::font_outline(l.f, 2, none, scratch.data(), scratch.size(), 0, 2, 15, 0.1));
}

TEST(TtfKern, FormatZeroThenGpos) {
    // GPOS uses -30 and -40 while the `kern` rows use other values, so the number returned tells
    // which table answered.
    Bytes gpos = sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(1, {{2, -30}, {3, -40}})}}});
    struct Case {
        const char* name;
        Bytes kern;  // empty: no kern table
        bool with_gpos;
        uint32_t l, r;
        int32_t want;
    } cases[] = {
        {"format 0 pair", sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})}), true, 1, 2, -80},
        {"pair missing from kern: GPOS", sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})}), true, 1, 3, -40},
        {"stored 0 ends the search", sfnt::kern_of({sfnt::kern_sub({{1, 2, 0}})}), true, 1, 2, 0},
        {"format 2 subtable skipped", sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}}, 0x0201)}), true, 1, 2, -30},
        {"vertical subtable skipped", sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}}, 0)}), false, 1, 2, 0},
        {"first subtable holding the pair decides",
         sfnt::kern_of({sfnt::kern_sub({{1, 3, -5}}), sfnt::kern_sub({{1, 2, -7}}), sfnt::kern_sub({{1, 2, -9}})}), false,
         1, 2, -7},
        {"GPOS alone", {}, true, 1, 2, -30},
        {"neither", {}, false, 1, 2, 0},
        {"unsigned key order", sfnt::kern_of({sfnt::kern_sub({{5, 1, -1}, {0x7FFF, 1, -2}, {0x8000, 1, -3}})}), false,
         0x8000, 1, -3},
    };
    // In the row with a stored 0, GPOS has -30 for the same pair but must not be asked, because a
    // pair found in `kern` is final even at 0. In the last row, a signed comparison of the
    // combined key would sort 0x8000 before 0x7FFF and the search would miss it.
    for (auto& c : cases) {
        sfnt::Font f = sfnt::basic_font();
        if (!c.kern.empty()) f.tables["kern"] = c.kern;
        if (c.with_gpos) f.tables["GPOS"] = gpos;
        Loaded l(f.build());
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(ttf::font_kern(l.f, c.l, c.r), c.want) << c.name;
        // `font_has_kern` tells whether a table is present, not whether a pair can be found: the
        // row with just a vertical subtable answers true although its kerning is 0.
        EXPECT_EQ(ttf::font_has_kern(l.f), !c.kern.empty() || c.with_gpos) << c.name;
    }
    // The 32-bit version header reads nTables 0: only GPOS counts.
    W v1;
    // Read as two 16-bit words, 0x00010000 is version 1 followed by a table count of 0, so the
    // subtable behind it is not looked at.
    v1.u32(0x00010000).u32(1).raw(sfnt::kern_sub({{1, 2, -80}}));
    sfnt::Font f = sfnt::basic_font();
    f.tables["kern"] = v1.b;
    f.tables["GPOS"] = gpos;
    Loaded l(f.build());
    EXPECT_EQ(ttf::font_kern(l.f, 1, 2), -30);
    // A subtable length of 0 stops the walk.
    W zero;
    // Two subtables are announced, but the first has length 0, so stepping by it would arrive at
    // the same place again.
    zero.u16(0).u16(2).u16(0).u16(0).u16(1).u16(0).u16(0).u16(0).u16(0);
    f.tables["kern"] = zero.b;
    f.tables.erase("GPOS");
    Loaded z(f.build());
    EXPECT_EQ(ttf::font_kern(z.f, 1, 2), 0);
}

TEST(TtfColor, LayersAndPalette) {
    sfnt::Font f = sfnt::basic_font();
    // Base entries are glyph, first layer and layer count; layers are glyph and palette index.
    // Glyph 5 asks for layers 1 to 3 while the last one is 2, so it must be refused as a whole.
    f.tables["COLR"] = sfnt::colr({{1, 0, 2}, {2, 2, 0}, {5, 1, 3}}, {{2, 0}, {1, 0xFFFF}, {2, 1}});
    f.tables["CPAL"] = sfnt::cpal({0xFF302010, 0x80FFFFFF});
    Loaded l(f.build());
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(ttf::font_is_color(l.f));
    EXPECT_TRUE(ttf::font_has_colr(l.f));
    uint32_t first, count, g, pal, argb;
    ASSERT_TRUE(ttf::font_colr_find(l.f, 1, &first, &count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(ttf::font_colr_find(l.f, 2, &first, &count)) << "numLayers 0";
    EXPECT_FALSE(ttf::font_colr_find(l.f, 5, &first, &count)) << "layers past the layer count";
    EXPECT_FALSE(ttf::font_colr_find(l.f, 3, &first, &count));
    ttf::font_colr_layer(l.f, 1, &g, &pal);
    EXPECT_EQ(g, 1u);
    EXPECT_EQ(pal, 0xFFFFu);
    // Index 0xFFFF stands for the colour of the surrounding text, which the font cannot know. The
    // false result leaves that choice to the caller.
    EXPECT_FALSE(ttf::font_cpal_argb(l.f, 0xFFFF, &argb)) << "the text colour";
    ASSERT_TRUE(ttf::font_cpal_argb(l.f, 0, &argb));
    // Palette records are stored as blue, green, red, alpha, so the bytes have to be reordered to
    // give 0xFF302010.
    EXPECT_EQ(argb, 0xFF302010u) << "record bytes 10 20 30 FF";
    EXPECT_FALSE(ttf::font_cpal_argb(l.f, 2, &argb)) << "past numPaletteEntries";

    // COLR arrays reaching past the data make the table unusable as a whole.
    W bad;
    // The table is its 14-byte header and nothing more, while 100 base records of 6 bytes each
    // would need another 600.
    bad.u16(0).u16(100).u32(14).u32(14).u16(1);
    f.tables["COLR"] = bad.b;
    Loaded b(f.build());
    ASSERT_TRUE(b.ok);
    EXPECT_FALSE(ttf::font_has_colr(b.f));
}

TEST(TtfColor, BitmapStrikes) {
    Bytes png1{0x89, 'P', 'N', 'G', 1}, png2{0x89, 'P', 'N', 'G', 2, 2};
    struct Case {
        const char* name;
        std::vector<sfnt::Strike> strikes;
        uint32_t ppem;
    } cases[] = {
        {"largest ppem wins", {{109, 1, {png1}}, {136, 1, {png2}}}, 136},
        {"equal ppem: the first", {{109, 1, {png1}}, {109, 1, {png2}}}, 109},
        {"strike without subtables is skipped", {{109, 1, {png1}}, {136, 1, {png2}, 1, 17, 0}}, 109},
    };
    for (auto& c : cases) {
        sfnt::Font f = sfnt::basic_font();
        auto [cblc, cbdt] = sfnt::cblc_cbdt(c.strikes);
        f.tables["CBLC"] = cblc;
        f.tables["CBDT"] = cbdt;
        Loaded l(f.build());
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(ttf::font_cb_ppem(l.f), c.ppem) << c.name;
        uint64_t off, len;
        int32_t w, h, bx, by;
        ASSERT_TRUE(ttf::font_cbdt_glyph(l.f, 1, &off, &len, &w, &h, &bx, &by)) << c.name;
        // The offset must point at the image itself, past the metrics and length stored in front
        // of it; 0x89 is the first byte of a PNG.
        EXPECT_EQ(l.bytes[off], 0x89) << c.name;
        EXPECT_EQ(w, 12);
        EXPECT_EQ(h, 10);
        EXPECT_EQ(bx, 1);
        EXPECT_EQ(by, 9);
        EXPECT_FALSE(ttf::font_cbdt_glyph(l.f, 2, &off, &len, &w, &h, &bx, &by)) << c.name;
    }
    // The 65th strike is never considered.
    std::vector<sfnt::Strike> many(64, sfnt::Strike{20, 1, {png1}});
    // At 200 this strike would win on size, so the 20 expected below shows that the search ended
    // after 64.
    many.push_back({200, 1, {png1}});
    {
        sfnt::Font f = sfnt::basic_font();
        auto [cblc, cbdt] = sfnt::cblc_cbdt(many);
        f.tables["CBLC"] = cblc;
        f.tables["CBDT"] = cbdt;
        Loaded l(f.build());
        EXPECT_EQ(ttf::font_cb_ppem(l.f), 20u);
    }
    // Index format 3, image format 18; an unknown index format answers false; a dataLen one byte
    // longer than its data answers false; CBLC without CBDT is ignored.
    {
        sfnt::Font f = sfnt::basic_font();
        auto [cblc, cbdt] = sfnt::cblc_cbdt({{64, 1, {png1, png2}, 3, 18}});
        f.tables["CBLC"] = cblc;
        f.tables["CBDT"] = cbdt;
        Loaded l(f.build());
        uint64_t off, len;
        int32_t w, h, bx, by;
        ASSERT_TRUE(ttf::font_cbdt_glyph(l.f, 2, &off, &len, &w, &h, &bx, &by));
        EXPECT_EQ(len, 6u);
        // Glyph 2 is the second image, six bytes long with a final 2.
        EXPECT_EQ(l.bytes[off + 5], 2);
        auto [cblc2, cbdt2] = sfnt::cblc_cbdt({{64, 1, {png1}, 2, 17}});
        f.tables["CBLC"] = cblc2;
        f.tables["CBDT"] = cbdt2;
        Loaded l2(f.build());
        EXPECT_FALSE(ttf::font_cbdt_glyph(l2.f, 1, &off, &len, &w, &h, &bx, &by));
        auto [cblc3, cbdt3] = sfnt::cblc_cbdt({{64, 1, {png1}}});
        // The 4-byte CBDT header and 5 bytes of metrics come first, then a big-endian length whose
        // lowest byte is the fourth. Raising it from 5 to 6 makes the image overrun its glyph's
        // entry by one byte.
        cbdt3[4 + 5 + 3] += 1;  // dataLen of the first glyph
        f.tables["CBLC"] = cblc3;
        f.tables["CBDT"] = cbdt3;
        Loaded l3(f.build());
        EXPECT_FALSE(ttf::font_cbdt_glyph(l3.f, 1, &off, &len, &w, &h, &bx, &by));
        f.tables.erase("CBDT");
        Loaded l4(f.build());
        EXPECT_EQ(ttf::font_cb_ppem(l4.f), 0u);
    }
    // A font whose only glyphs are bitmaps loads and is a colour font; a huge subtable count
    // ends at the end of the data.
    {
        sfnt::Font f = sfnt::basic_font();
        // Unlike the font without outlines in `RejectsWhatCannotBeAFont`, this one has bitmaps,
        // and they are enough for loading to succeed.
        f.tables.erase("glyf");
        f.tables.erase("loca");
        auto [cblc, cbdt] = sfnt::cblc_cbdt({{109, 1, {png1}}});
        f.tables["CBLC"] = cblc;
        f.tables["CBDT"] = cbdt;
        Loaded l(f.build());
        ASSERT_TRUE(l.ok);
        EXPECT_TRUE(ttf::font_is_color(l.f));
        EXPECT_EQ(ttf::font_outline_kind(l.f), ttf::OUTLINE_NONE);
        // The count is set on the parsed record, not in the file. Glyph 5 has no bitmap, so the
        // search goes on through the records until the data ends instead of trusting the count.
        l.f.cblc_array_count = 0xFFFFFFFF;
        uint64_t off, len;
        int32_t w, h, bx, by;
        EXPECT_FALSE(ttf::font_cbdt_glyph(l.f, 5, &off, &len, &w, &h, &bx, &by));
    }
}

// Every table read of a truncated font stays inside the data: each prefix of each fixture font
// (TrueType with every optional table, a collection, CFF, CFF2) either fails to load or answers
// its queries without reading past the end (ASan watches the exact-size copies).
TEST(TtfHostile, EveryTruncationIsSafe) {
    std::vector<uint8_t> scratch(4096);
    int loaded = 0, drawn = 0;
    for (const Bytes& full : sfnt::fixture_fonts()) {
        {
            // The complete font must load and draw first; otherwise the sweep below could pass on
            // a fixture that never gets as far as the outline code.
            Loaded whole(full);
            ASSERT_TRUE(whole.ok);
            Collector c;
            EXPECT_TRUE(outline(whole.f, 1, c));
            EXPECT_GE(c.segs.size(), 2u) << "every fixture draws its glyph 1";
        }
        for (size_t n = 0; n <= full.size(); n++) {
            // A fresh vector of exactly `n` bytes is needed for each prefix. Passing a shorter
            // length with the full buffer would hide an overrun, as the bytes behind it would
            // still be valid memory.
            std::vector<uint8_t> part(full.begin(), full.begin() + long(n));
            Font font;
            ttf::font_new(font);
            if (!ttf::font_init(font, part.data(), part.size())) continue;
            loaded++;
            Collector c;
            for (uint32_t g = 0; g < 6; g++) {
                (void)ttf::outline_to(font, g, c.sink, scratch.data(), scratch.size(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0);
                // Segments pile up across glyphs here, so this is merely a sign that something was
                // drawn and not a count of glyphs.
                drawn += !c.segs.empty();
                (void)ttf::font_kern(font, g, 2);
                uint32_t a, b;
                uint64_t o, l;
                int32_t w, h, x, y;
                // `font_colr_layer` returns nothing and so cannot report a bad index; a successful
                // find comes first to vouch for the layer range.
                if (ttf::font_colr_find(font, g, &a, &b)) ttf::font_colr_layer(font, a, &a, &b);
                (void)ttf::font_cpal_argb(font, g, &a);
                (void)ttf::font_cbdt_glyph(font, g, &o, &l, &w, &h, &x, &y);
                (void)ttf::font_advance(font, g);
                (void)ttf::font_lsb(font, g);
                (void)ttf::font_glyph_bbox(font, g, &w, &h, &x, &y);
            }
            uint32_t run[3] = {1, 2, 1}, lig;
            uint64_t comps;
            (void)otl::otl_ligature(font.data, font.len, font.gsub_off, otl::tag4('c', 'c', 'm', 'p'), run, 3, &lig, &comps);
            for (uint32_t cp : {uint32_t('A'), uint32_t('C'), 0x1F600u}) (void)ttf::font_glyph_for(font, cp);
            (void)ttf::font_typo_ascent(font);
            (void)ttf::font_typo_descent(font);
        }
    }
    // Prefixes that fail to load are skipped, so without these two checks the test would pass even
    // if nothing had loaded or drawn.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(drawn, 0);
}

// ---- Installed fonts ----

TEST(TtfRealFonts, DejaVuSans) {
    std::string data = fonttest::font_file(fonttest::DEJAVU);
    if (data.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Font f;
    ttf::font_new(f);
    ASSERT_TRUE(ttf::font_init(f, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_EQ(ttf::font_upem(f), 2048u);
    EXPECT_EQ(ttf::font_outline_kind(f), ttf::OUTLINE_GLYF);
    uint32_t a = ttf::font_glyph_for(f, 'A');
    EXPECT_NE(a, 0u);
    EXPECT_EQ(ttf::font_advance(f, a), 1401u);
    EXPECT_TRUE(ttf::font_has_kern(f));
    EXPECT_LT(ttf::font_kern(f, a, ttf::font_glyph_for(f, 'V')), 0);
    // Every glyph decodes, and its emitted points stay inside the glyf bounding box.
    std::vector<uint8_t> scratch;
    Collector c;
    uint32_t drawn = 0;
    for (uint32_t g = 0; g < ttf::font_num_glyphs(f); g++) {
        ASSERT_TRUE(fonttest::collect(f, g, c, scratch)) << g;
        int32_t x0, y0, x1, y1;
        // Glyphs such as the space have no segments, so they have no extent to compare.
        if (c.segs.empty() || !ttf::font_glyph_bbox(f, g, &x0, &y0, &x1, &y1)) continue;
        double bx0, by0, bx1, by1;
        c.bbox(&bx0, &by0, &bx1, &by1);
        EXPECT_GE(bx0, x0) << g;
        EXPECT_LE(bx1, x1) << g;
        // The y axis is flipped, so the collector's largest y is the glyph's lowest point: `-by1`
        // is compared with the box's bottom and `-by0` with its top.
        EXPECT_GE(-by1, y0) << g;
        EXPECT_LE(-by0, y1) << g;
        drawn++;
    }
    EXPECT_GT(drawn, 5000u);
}

TEST(TtfRealFonts, NotoSansCjkCollection) {
    std::string data = fonttest::font_file(fonttest::NOTO_CJK);
    if (data.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    Font f;
    ttf::font_new(f);
    ASSERT_TRUE(ttf::font_init(f, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    // In a collection the header comes before the first font's directory, so the directory cannot
    // be at 0.
    EXPECT_NE(f.dir_off, 0u);
    EXPECT_EQ(ttf::font_outline_kind(f), ttf::OUTLINE_CFF);
    EXPECT_TRUE(cff::cff_is_cid(ttf::font_cff(f)));
    EXPECT_EQ(ttf::font_cmap_format(f), 12u);
    uint32_t g = ttf::font_glyph_for(f, 0x6C38);  // 永
    ASSERT_NE(g, 0u);
    EXPECT_EQ(ttf::font_advance(f, g), 1000u);
    std::vector<uint8_t> scratch;
    Collector c;
    ASSERT_TRUE(fonttest::collect(f, g, c, scratch));
    EXPECT_GT(c.segs.size(), 20u);
    double x0, y0, x1, y1;
    c.bbox(&x0, &y0, &x1, &y1);
    EXPECT_GT(x0, 0);
    EXPECT_LT(x1, 1000);
    // `y0` is the smallest output y and therefore the top of the glyph; negating it gives the
    // height above the baseline in font units.
    EXPECT_LT(-y0, 900);
    EXPECT_GT(-y1, -130);
    // Every glyph's charstring runs to its end.
    uint32_t failed = 0;
    // Takes a sample, glyphs 0, 7, 14 and so on, which keeps the run short in a very large font.
    // Failures are counted so that one bad glyph does not end the loop.
    for (uint32_t i = 0; i < ttf::font_num_glyphs(f); i += 7) failed += !fonttest::collect(f, i, c, scratch);
    EXPECT_EQ(failed, 0u);
}

TEST(TtfRealFonts, NotoColorEmojiBitmaps) {
    std::string data = fonttest::font_file(fonttest::NOTO_EMOJI);
    if (data.empty()) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    Font f;
    ttf::font_new(f);
    ASSERT_TRUE(ttf::font_init(f, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_TRUE(ttf::font_is_color(f));
    EXPECT_EQ(ttf::font_cb_ppem(f), 109u);
    uint32_t g = ttf::font_glyph_for(f, 0x1F600);
    ASSERT_NE(g, 0u);
    uint64_t off, len;
    int32_t w, h, bx, by;
    ASSERT_TRUE(ttf::font_cbdt_glyph(f, g, &off, &len, &w, &h, &bx, &by));
    // The offset counts from the start of the file data, so it can be added to `data` directly.
    // All eight bytes of the PNG signature are compared.
    EXPECT_EQ(std::memcmp(data.data() + off, "\x89PNG\r\n\x1a\n", 8), 0);
    // The bitmap is 136 by 128 pixels although the strike is labelled 109, so the strike size
    // cannot be used as the image size.
    EXPECT_EQ(w, 136);
    EXPECT_EQ(h, 128);
    EXPECT_TRUE(ttf::font_has_gsub(f));
}

}  // namespace
