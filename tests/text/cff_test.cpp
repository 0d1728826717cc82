/*
 * Builds small CFF and CFF2 tables in memory and checks how they are parsed and how their glyph
 * programs are drawn. CS writes a charstring, CffFixture wraps a list of them into a table and
 * initialises a Cff on it, and draw sends one glyph's outline to a Collector whose segments are
 * then compared. The table tests mostly skip that path and set a Cff's data and length by hand to
 * read a bare DICT or FDSelect. Coordinates are y up in the charstrings and y down in the
 * segments, hence the negated y values in the expectations.
 */
#include "text/cff.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text/font_test_util.h"
#include "text/sfnt_writer.h"
#include "text/ttf.h"

using fonttest::Collector;
using sfnt::Bytes;
using sfnt::W;

namespace {

// A charstring writer: numbers in their shortest encoding, operators by value (1200 + b for
// the escaped ones).
struct CS {
    W w;
    // One byte holds -107 to 107 as v + 139. Two bytes reach 1131 either way: 1000 gives 892, so
    // 250 and 124, while -1131 gives 254 and 255. Anything else is operator byte 28 with 16 bits,
    // so v must fit an int16.
    CS& n(int32_t v) {
        if (v >= -107 && v <= 107) w.u8(uint32_t(v + 139));
        else if (v >= 108 && v <= 1131) w.u8(uint32_t((v - 108) / 256 + 247)).u8(uint32_t((v - 108) % 256));
        else if (v <= -108 && v >= -1131) w.u8(uint32_t((-v - 108) / 256 + 251)).u8(uint32_t((-v - 108) % 256));
        else w.u8(28).i16(v);
        return *this;
    }
    CS& fixed(double v) {
        int32_t raw = int32_t(std::lround(v * 65536.0));
        w.u8(255).u32(uint32_t(raw));
        return *this;
    }
    // For example, 1234 writes 12 and 34, and 21 writes just 21. The result chains, so operands
    // must be added before their operator, as in the charstring itself.
    CS& op(uint32_t o) {
        if (o >= 1200) w.u8(12).u8(o - 1200);
        else w.u8(o);
        return *this;
    }
    // For bytes that are neither number nor operator, such as those of a hint mask.
    CS& byte(uint32_t b) {
        w.u8(b);
        return *this;
    }
    Bytes b() const { return w.b; }
};

// Keeps the table next to the Cff because the Cff's data is a plain pointer to bytes owned
// elsewhere. ok holds the answer of cff_init, so a test must check it before relying on a drawing.
// With cff2 set, lsubrs and top are not used.
struct CffFixture {
    Bytes table;
    Cff c;
    bool ok;
    CffFixture(const std::vector<Bytes>& cs, const std::vector<Bytes>& gsubrs = {}, const std::vector<Bytes>& lsubrs = {},
               const Bytes& top = {}, bool cff2 = false, uint32_t upem = 1000) {
        table = cff2 ? sfnt::cff2_table(cs, gsubrs) : sfnt::cff_table(cs, gsubrs, lsubrs, top);
        cff::cff_new(c);
        ok = cff::cff_init(c, table.data(), table.size(), upem);
    }
    // Draws at origin 0, scale 1 and with the identity matrix, so segments carry the charstring's
    // own numbers apart from the sign of y. Clearing first lets one Collector serve several
    // glyphs.
    bool draw(uint32_t g, Collector& col) {
        col.segs.clear();
        return cff::cff_outline(c, g, col.sink, 0, 0, 1, 1, 0, 0, 1);
    }
};

// A DICT of the given bytes followed by operator 17; answers its first operand.
double dict_value(const Bytes& operand) {
    // The DICT starts at offset 8 behind padding, which shows that dict_get honours its start
    // argument. The fields are set directly, since these bytes are no complete table that cff_init
    // could accept.
    Bytes t(8, 0);
    t.insert(t.end(), operand.begin(), operand.end());
    t.push_back(17);
    Cff c;
    cff::cff_new(c);
    c.data = t.data();
    c.len = t.size();
    // A value no case expects, so an operand that was not written shows up.
    double v = -12345;
    EXPECT_EQ(cff::dict_get(c, 8, t.size(), 17, &v, 1), 1);
    return v;
}

// The bias is added to the number in a charstring to get the subroutine's index: with up to 1239
// subroutines, -107 means index 0. The four counts sit on both sides of the two steps.
TEST(CffTables, SubroutineBias) {
    EXPECT_EQ(cff::subr_bias(1239), 107u);
    EXPECT_EQ(cff::subr_bias(1240), 1131u);
    EXPECT_EQ(cff::subr_bias(33899), 1131u);
    EXPECT_EQ(cff::subr_bias(33900), 32768u);
}

// Reals are read by half bytes after 0x1e: digits, then a for the point, b for E, c for E-, e for
// minus and f for the end. So 2a 1f is 2.1 and 1c 3f is 1E-3. The comparison is exact, so a
// conversion that is off by one rounding fails. The huge exponents don't fit an int and must not
// wrap round to an ordinary value.
TEST(CffTables, DictNumbers) {
    struct Case {
        const char* name;
        Bytes bytes;
        double want;
    } cases[] = {
        {"real 2.1", {0x1e, 0x2a, 0x1f}, 2.1},
        {"real -1.5", {0x1e, 0xe1, 0xa5, 0xff}, -1.5},
        {"real 0.001", {0x1e, 0x1c, 0x3f}, 0.001},
        {"real 1.25E2", {0x1e, 0x1a, 0x25, 0xb2, 0xff}, 125.0},
        {"real with a huge exponent saturates", {0x1e, 0x1b, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9f}, INFINITY},
        {"real with a huge negative exponent", {0x1e, 0x1c, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9f}, 0.0},
        {"one byte", {139 + 100}, 100},
        {"two bytes positive", {247, 0}, 108},
        {"two bytes negative", {254, 255}, -1131},
        {"16-bit", {28, 0x80, 0x00}, -32768},
        {"32-bit", {29, 0xFF, 0xFF, 0xFF, 0xFE}, -2},
    };
    for (auto& c : cases) EXPECT_EQ(dict_value(c.bytes), c.want) << c.name;
}

TEST(CffTables, DictOperatorsAndOperandStack) {
    // 1 2 17   3 17   then 50 operands and operator 18.
    W d;
    d.u8(140).u8(141).u8(17).u8(142).u8(17);
    // These bytes stand for the values 0 to 49. The operand stack holds 48, so v[47] being 47
    // shows that the surplus at the end is dropped, not the start.
    for (int i = 0; i < 50; i++) d.u8(139 + i % 100);
    d.u8(18);
    Bytes t = d.b;
    Cff c;
    cff::cff_new(c);
    c.data = t.data();
    c.len = t.size();
    double v[64];
    EXPECT_EQ(cff::dict_get(c, 0, t.size(), 17, v, 64), 2) << "first occurrence";
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(cff::dict_get(c, 0, t.size(), 18, v, 64), 48) << "the first 48 operands";
    EXPECT_EQ(v[47], 47);
    // -1 means the operator doesn't occur, which differs from occurring with 0 operands.
    EXPECT_EQ(cff::dict_get(c, 0, t.size(), 19, v, 64), -1);
    EXPECT_EQ(cff::dict_get(c, 0, t.size(), 18, v, 3), 3) << "capacity";
}

TEST(CffTables, FontMatrixScale) {
    // FontMatrix 0.0005 0 0 0.0005 0 0, unitsPerEm 2048.
    W top;
    // The half bytes read 0 . 0 0 0 5 and then the end mark.
    Bytes r0005{0x1e, 0x0a, 0x00, 0x05, 0xff};
    top.raw(r0005).u8(139).u8(139).raw(r0005).u8(139).u8(139).u8(12).u8(7);
    CffFixture f({CS().op(14).b()}, {}, {}, top.b, false, 2048);
    ASSERT_TRUE(f.ok);
    // The scale is the matrix's first value times the units per em: 0.0005 * 2048 = 1.024. A font
    // without a FontMatrix and with 1000 units per em gets exactly 1.
    EXPECT_NEAR(f.c.scale, 1.024, 1e-12);
    CffFixture plain({CS().op(14).b()});
    EXPECT_EQ(plain.c.scale, 1.0);
}

// In format 3 a range lasts until the next one's first glyph, so glyph 9 is still in the range
// from 0 and glyph 10 starts the next. Format 0 has one byte per glyph after the format byte, so
// glyph 2 reads 7.
TEST(CffTables, FdSelect) {
    // Format 3: ranges (0 -> 2), (10 -> 1), sentinel 20 (not read).
    W fs;
    fs.u8(3).u16(2).u16(0).u8(2).u16(10).u8(1).u16(20);
    W f0;
    f0.u8(0).u8(5).u8(6).u8(7);
    Bytes t(4, 0);
    size_t p3 = t.size();
    t.insert(t.end(), fs.b.begin(), fs.b.end());
    size_t p0 = t.size();
    t.insert(t.end(), f0.b.begin(), f0.b.end());
    Cff c;
    cff::cff_new(c);
    c.data = t.data();
    c.len = t.size();
    EXPECT_EQ(cff::fd_of(c, 3), 0u) << "no FDSelect";
    c.fdselect = p3;
    EXPECT_EQ(cff::fd_of(c, 0), 2u);
    EXPECT_EQ(cff::fd_of(c, 9), 2u);
    EXPECT_EQ(cff::fd_of(c, 10), 1u);
    EXPECT_EQ(cff::fd_of(c, 500), 1u) << "past the last range: the last range's font DICT";
    c.fdselect = p0;
    EXPECT_EQ(cff::fd_of(c, 2), 7u);
}

// Most cases damage one field of a table that is otherwise good, and the undamaged CFF table is
// initialised afterwards to show that the damage causes the refusal. Byte 2 is the header size; in
// CFF2, byte 3 is the high byte of the Top DICT's length.
TEST(CffTables, InitFailures) {
    Bytes good = sfnt::cff_table({CS().op(14).b()}, {}, {});
    struct Case {
        const char* name;
        Bytes table;
    } cases[] = {
        {"shorter than 8 bytes", Bytes(good.begin(), good.begin() + 7)},
        {"major version 3", [&] { Bytes b = good; b[0] = 3; return b; }()},
        {"header size past the table", [&] { Bytes b = good; b[2] = 200; return b; }()},
        {"no charstrings", sfnt::cff_table({}, {}, {})},
        {"CFF2 top DICT past the table", [] { Bytes b = sfnt::cff2_table({CS().op(14).b()}, {}); b[3] = 0xFF; return b; }()},
    };
    for (auto& c : cases) {
        Cff cf;
        cff::cff_new(cf);
        EXPECT_FALSE(cff::cff_init(cf, c.table.data(), c.table.size(), 1000)) << c.name;
        EXPECT_FALSE(cff::cff_ok(cf)) << c.name;
    }
    Cff cf;
    cff::cff_new(cf);
    EXPECT_TRUE(cff::cff_init(cf, good.data(), good.size(), 1000));
    // A CFF2 table whose Top DICT ends exactly at the end has no Global Subr INDEX.
    W t2;
    // Five header bytes and a six-byte DICT make 11. The DICT's operand 11 puts the charstrings
    // right behind it, which in the cut copy is just past the last byte.
    t2.u8(2).u8(0).u8(5).u16(6).u8(29).u32(11).u8(17);
    Bytes cs2 = sfnt::cff_index({CS().op(14).b()}, true);
    Bytes whole = t2.b;
    whole.insert(whole.end(), cs2.begin(), cs2.end());
    Bytes exact(whole.begin(), whole.begin() + 11);
    cff::cff_new(cf);
    EXPECT_FALSE(cff::cff_init(cf, exact.data(), exact.size(), 1000)) << "charstrings lie outside";
    EXPECT_EQ(cf.gsubrs, 0u);
}

// The line counts include the line that closes a contour, and moves leave no segment. For
// hvcurveto with 10 20 30 40 50, the control points are (10, 0) and (30, 30), and the fifth
// operand shifts the end in x: (30 + 50, 30 + 40) = (80, 70). For flex1 the steps add up to 50 in
// x and 1 in y, so the last operand counts as x: the end is 59, with y back at 0.
TEST(CffCharstrings, OperatorsDrawTheirCurves) {
    struct Case {
        const char* name;
        Bytes cs;
        int lines, cubics;
        double end_x, end_y;  // the end of the last curve (y up, as stored)
    } cases[] = {
        {"hvcurveto with 5 operands", CS().n(0).n(0).op(21).n(10).n(20).n(30).n(40).n(50).op(31).op(14).b(), 1, 1, 80, 70},
        {"vhcurveto with 8 operands", CS().n(0).n(0).op(21).n(10).n(20).n(30).n(40).n(1).n(2).n(3).n(4).op(30).op(14).b(), 1, 2, 63, 47},
        {"rmoveto with a width operand", CS().n(999).n(5).n(6).op(21).n(10).n(0).op(5).op(14).b(), 2, 0, 0, 0},
        {"no endchar still closes", CS().n(0).n(0).op(21).n(10).n(0).n(0).n(10).op(5).b(), 3, 0, 0, 0},
        {"rcurveline", CS().n(0).n(0).op(21).n(1).n(2).n(3).n(4).n(5).n(6).n(7).n(8).op(24).op(14).b(), 2, 1, 9, 12},
        {"rlinecurve", CS().n(0).n(0).op(21).n(1).n(2).n(3).n(4).n(5).n(6).n(7).n(8).op(25).op(14).b(), 2, 1, 16, 20},
        {"vvcurveto odd count", CS().n(0).n(0).op(21).n(5).n(1).n(2).n(3).n(4).op(26).op(14).b(), 1, 1, 7, 8},
        {"hhcurveto odd count", CS().n(0).n(0).op(21).n(5).n(1).n(2).n(3).n(4).op(27).op(14).b(), 1, 1, 7, 8},
        {"hflex", CS().n(0).n(0).op(21).n(1).n(2).n(3).n(4).n(5).n(6).n(7).op(1234).op(14).b(), 1, 2, 25, 0},
        {"flex1 mostly horizontal", CS().n(0).n(0).op(21).n(10).n(1).n(10).n(1).n(10).n(1).n(10).n(-1).n(10).n(-1).n(9).op(1237).op(14).b(), 1, 2, 59, 0},
        {"flex with too few operands draws nothing", CS().n(0).n(0).op(21).n(1).n(2).op(1235).op(14).b(), 0, 0, 0, 0},
        {"arithmetic is not evaluated", CS().n(0).n(0).op(21).n(3).n(4).op(1210).n(10).n(10).op(5).op(14).b(), 2, 0, 0, 0},
    };
    for (auto& c : cases) {
        // Glyph 0 is a bare endchar; the case under test is glyph 1.
        CffFixture f({CS().op(14).b(), c.cs});
        ASSERT_TRUE(f.ok) << c.name;
        Collector col;
        EXPECT_TRUE(f.draw(1, col)) << c.name;
        EXPECT_EQ(col.count(1), c.lines) << c.name;
        EXPECT_EQ(col.count(3), c.cubics) << c.name;
        // Searched from the back because the closing line may follow the last curve. Cases without
        // a curve skip the check, and their end values are placeholders.
        for (auto it = col.segs.rbegin(); it != col.segs.rend(); ++it) {
            if (it->kind != 3) continue;
            EXPECT_EQ(it->p[6], c.end_x) << c.name;
            EXPECT_EQ(-it->p[7], c.end_y) << c.name;
            break;
        }
    }
    // rmoveto with a width: the move is by the last two operands.
    CffFixture f({CS().n(999).n(5).n(6).op(21).n(10).n(0).op(5).op(14).b()});
    Collector col;
    ASSERT_TRUE(f.draw(0, col));
    EXPECT_EQ(col.segs[0].p[0], 5);
    EXPECT_EQ(col.segs[0].p[1], -6);
}

// A mask has one bit per stem, rounded up to whole bytes, and its length is written nowhere. The
// interpreter must therefore count operand pairs: 3 stems take one byte, and 18 operands are 9
// stems and take two. A wrong count would run mask bytes as code or skip real operators, and the
// line to x = 10 would be lost.
TEST(CffCharstrings, HintMasksSkipTheirBytes) {
    // Three stems: one mask byte (0xFF would start a 5-byte number if it were read).
    Bytes three = CS().n(0).n(10).n(20).n(10).op(1).n(0).n(10).op(3).op(19).byte(0xFF).n(0).n(0).op(21).n(10).n(10).op(5).op(14).b();
    CS nine;
    for (int i = 0; i < 18; i++) nine.n(i);
    nine.op(18).op(19).byte(0xFF).byte(0xFF).n(0).n(0).op(21).n(10).n(10).op(5).op(14);
    for (const Bytes& cs : {three, nine.b()}) {
        CffFixture f({cs});
        Collector col;
        ASSERT_TRUE(f.draw(0, col));
        ASSERT_EQ(col.count(1), 2);
        EXPECT_EQ(col.segs[0].p[2], 10);
    }
}

TEST(CffCharstrings, SubroutinesAndFailures) {
    // 100 global subroutines; subroutine 0 draws a line, the others return.
    std::vector<Bytes> gsubrs(100, CS().op(11).b());
    gsubrs[0] = CS().n(7).n(0).op(5).op(11).b();
    // With 100 subroutines the bias is 107, so operand -107 calls index 0 and -108 calls index -1.
    // In the blend case, the lone operand before the first rlineto draws nothing.
    CffFixture f({CS().n(0).n(0).op(21).n(-107).op(29).op(14).b(),                   // calls gsubr 0
                  CS().n(0).n(0).op(21).n(-108).op(29).op(14).b(),                   // index -1
                  CS().n(0).n(0).op(21).n(1).op(10).op(14).b(),                      // no local subrs
                  [] { CS c; for (int i = 0; i < 49; i++) c.n(1); return c.op(5).b(); }(),  // overflow
                  CS().op(21).b(),                                                  // moveto without operands
                  CS().n(0).n(0).op(21).n(10).op(5).n(1).n(2).n(2).op(16).op(5).op(14).b()},  // blend
                 gsubrs);
    ASSERT_TRUE(f.ok);
    Collector col;
    EXPECT_TRUE(f.draw(0, col));
    ASSERT_GE(col.count(1), 1);
    EXPECT_EQ(col.segs[0].p[2], 7) << "callgsubr -107 runs subroutine 0";
    // A broken charstring makes the whole call answer false, unlike a flex with too few operands,
    // which is skipped while the glyph still succeeds.
    EXPECT_FALSE(f.draw(1, col)) << "subroutine index below 0";
    EXPECT_FALSE(f.draw(2, col)) << "no local subroutines";
    EXPECT_FALSE(f.draw(3, col)) << "49 operands";
    EXPECT_FALSE(f.draw(4, col)) << "moveto without operands";
    EXPECT_TRUE(f.draw(5, col));
    EXPECT_EQ(col.count(1), 2) << "blend keeps the first n operands: the line (1, 2) and the closing line";
    EXPECT_FALSE(f.draw(6, col)) << "unknown glyph";

    // Subroutines nest at most 10 deep below the charstring.
    std::vector<Bytes> chain;
    // Subroutine i calls i + 1; the 107 cancels the bias that holds for 20 subroutines. The
    // charstring is depth 0, so subroutine 9 runs at depth 10, the last one allowed. Making it
    // call subroutine 10 goes one deeper.
    for (int i = 0; i < 20; i++) chain.push_back(CS().n(i + 1 - 107).op(29).op(11).b());
    chain[9] = CS().op(11).b();  // subroutine k runs at depth k + 1
    CffFixture deep({CS().n(-107).op(29).op(14).b()}, chain);
    EXPECT_TRUE(deep.draw(0, col)) << "subroutines 0..9 reach depth 10";
    chain[9] = CS().n(10 - 107).op(29).op(11).b();
    chain[10] = CS().op(11).b();
    CffFixture deeper({CS().n(-107).op(29).op(14).b()}, chain);
    EXPECT_FALSE(deeper.draw(0, col)) << "depth 11";
}

// Each subroutine level calls the next one 40 times: 40^9 calls in all without a budget.
TEST(CffCharstrings, HostileSubroutineTreeIsBoundedByTheBudget) {
    // Depth stays within the limit of 10 here, so the nesting check alone can't stop the run; the
    // work budget has to.
    std::vector<Bytes> gsubrs;
    for (int level = 0; level < 9; level++) {
        CS c;
        for (int k = 0; k < 40; k++) c.n(level + 1 - 107).op(29);
        gsubrs.push_back(c.op(11).b());
    }
    gsubrs.push_back(CS().n(1).n(1).op(5).op(11).b());
    CffFixture f({CS().n(0).n(0).op(21).n(-107).op(29).op(14).b(), CS().n(0).n(0).op(21).n(5).n(5).op(5).op(14).b()}, gsubrs);
    ASSERT_TRUE(f.ok);
    uint64_t segs = 0;
    // Counts line callbacks without storing segments; curves are ignored.
    GlyphSink s{&segs, [](void* c, double, double, double, double) { ++*static_cast<uint64_t*>(c); },
                [](void*, double, double, double, double, double, double) {},
                [](void*, double, double, double, double, double, double, double, double) {}, 0};
    EXPECT_FALSE(cff::cff_outline(f.c, 0, s, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_LE(segs, cff::GLYPH_WORK_LIMIT);
    segs = 0;
    EXPECT_TRUE(cff::cff_outline(f.c, 1, s, 0, 0, 1, 1, 0, 0, 1)) << "the next glyph has its own budget";
    // The drawn line and the closing line.
    EXPECT_EQ(segs, 2u);
}

// A CID-keyed font runs each glyph with the local subroutines of its own font DICT.
TEST(CffCharstrings, CidFontsUseTheirFontDictsSubroutines) {
    // All three glyphs share this charstring, which calls local subroutine 0. Font DICT 0's
    // version draws a step in x and font DICT 1's a step in y, so the end of the first segment
    // tells whose subroutine ran. The ranges give glyphs 0 and 1 to DICT 0 and glyphs 2 and 3 to
    // DICT 1.
    Bytes draw = CS().n(0).n(0).op(21).n(-107).op(10).op(14).b();
    std::vector<std::vector<Bytes>> subrs{{CS().n(1).n(0).op(5).op(11).b()}, {CS().n(0).n(1).op(5).op(11).b()}};
    Bytes table = sfnt::cff_cid_table({CS().op(14).b(), draw, draw, draw}, subrs, {{0, 0}, {2, 1}});
    Cff c;
    cff::cff_new(c);
    ASSERT_TRUE(cff::cff_init(c, table.data(), table.size(), 1000));
    EXPECT_TRUE(cff::cff_is_cid(c));
    EXPECT_EQ(c.fd_count, 2u);
    EXPECT_EQ(cff::fd_of(c, 1), 0u);
    EXPECT_EQ(cff::fd_of(c, 3), 1u);
    Collector col;
    ASSERT_TRUE(cff::cff_outline(c, 1, col.sink, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(col.segs[0].p[2], 1);
    EXPECT_EQ(col.segs[0].p[3], 0);
    col.segs.clear();
    ASSERT_TRUE(cff::cff_outline(c, 3, col.sink, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(col.segs[0].p[2], 0);
    EXPECT_EQ(col.segs[0].p[3], -1);

    // A font DICT padded past the glyph's budget: scanning it for every glyph is refused.
    Bytes huge = sfnt::cff_cid_table({CS().op(14).b(), draw}, subrs, {{0, 0}}, size_t(cff::GLYPH_WORK_LIMIT) + 16);
    cff::cff_new(c);
    // Initialising still succeeds; the cost of the padding falls on drawing, where the DICT is
    // scanned.
    ASSERT_TRUE(cff::cff_init(c, huge.data(), huge.size(), 1000));
    EXPECT_FALSE(cff::cff_outline(c, 1, col.sink, 0, 0, 1, 1, 0, 0, 1));
}

TEST(CffCharstrings, Cff2FontsAndTheOutlineTransform) {
    CffFixture f({CS().op(14).b(), CS().n(100).n(0).op(21).n(50).n(100).op(5).op(14).b(), CS().n(0).n(0).op(21).n(1).op(10).b()},
                 {}, {}, {}, true);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(cff::cff_is_cff2(f.c));
    Collector col;
    EXPECT_TRUE(f.draw(0, col));
    // A glyph that draws nothing is a success with no segments, not a failure.
    EXPECT_TRUE(col.segs.empty());
    EXPECT_FALSE(f.draw(2, col)) << "CFF2 has no local subroutines here";
    // Through a Font: scale 0.5, origin (10, 20) and a composite-style offset folded in.
    sfnt::Font font = sfnt::cff_font(f.table, true, 3);
    Bytes bytes = font.build();
    Font ft;
    ttf::font_new(ft);
    ASSERT_TRUE(ttf::font_init(ft, bytes.data(), bytes.size()));
    EXPECT_EQ(ttf::font_outline_kind(ft), ttf::OUTLINE_CFF2);
    uint64_t o, l;
    EXPECT_FALSE(ttf::glyph_range(ft, 1, &o, &l)) << "no glyf data in a CFF font";
    col.segs.clear();
    uint8_t scratch[4];
    // The offset (20, 0) is added in font units before scaling. The start x is 10 + 0.5 * (100 +
    // 20) = 70, and the line's end at y = 100 lands on 20 - 0.5 * 100 = -30.
    ASSERT_TRUE(ttf::outline_to(ft, 1, col.sink, scratch, 0, 0, 10, 20, 0.5, 1, 0, 0, 1, 20, 0));
    ASSERT_EQ(col.count(1), 2);
    EXPECT_EQ(col.segs[0].p[0], 10 + 0.5 * (100 + 20));
    EXPECT_EQ(col.segs[0].p[3], 20 - 0.5 * 100);
    // The nesting limit of composite glyphs is applied to CFF outlines too, although this glyph
    // refers to no other.
    EXPECT_FALSE(ttf::outline_to(ft, 1, col.sink, scratch, 0, 7, 10, 20, 0.5, 1, 0, 0, 1, 0, 0)) << "depth 7";
}

}  // namespace
