// Inputs for the font fuzz targets. An input whose first byte is below 0x80 is a font file as it
// stands; any other input picks one of the fixture fonts of the tests (a TrueType font with
// composites, kerning, layout and colour tables; a CFF font with subroutines; a CFF2 font; a
// collection) and patches it with the following (position, byte) pairs, so the fuzzer starts
// from fonts that reach every table instead of from nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/text/sfnt_writer.h"

namespace fontfuzz {

inline std::vector<sfnt::Bytes> build_fixtures() {
    using sfnt::Bytes;
    std::vector<Bytes> out;
    sfnt::Font tt = sfnt::basic_font(5);
    std::vector<Bytes> glyphs(5);
    glyphs[1] = sfnt::simple_glyph({{{0, 0, true}, {100, 0, false}, {50, 100, true}, {20, 60, false}}});
    glyphs[2] = sfnt::simple_glyph({{{0, 0, false}, {0, 100, false}, {100, 100, false}}, {{20, 20, true}, {80, 20, true}}});
    sfnt::W comp;
    comp.i16(-1).i16(0).i16(0).i16(0).i16(0);
    comp.u16(0x0001 | 0x0002 | 0x0020 | 0x0008).u16(1).i16(10).i16(20).i16(8192);
    comp.u16(0x0002 | 0x0080).u16(2).u8(5).u8(6).i16(16384).i16(0).i16(4096).i16(16384);
    glyphs[3] = comp.b;
    sfnt::W self;
    self.i16(-1).i16(0).i16(0).i16(0).i16(0).u16(0x0002).u16(4).u8(1).u8(1);
    glyphs[4] = self.b;
    auto [loca, glyf] = sfnt::loca_glyf(glyphs);
    tt.tables["loca"] = loca;
    tt.tables["glyf"] = glyf;
    tt.tables["cmap"] = sfnt::cmap_of({{'A', 1}, {'B', 2}, {'C', 3}, {0x1F600, 4}});
    tt.tables["kern"] = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}, {2, 3, 10}})});
    tt.tables["GPOS"] = sfnt::layout_table(
        "kern", {{2, {sfnt::pair_pos1(1, {{2, -30}, {3, -5}}), sfnt::pair_pos2({1, 2}, {3}, -12)}},
                 {9, {sfnt::extension(2, sfnt::pair_pos2({3}, {1}, 7))}}});
    tt.tables["GSUB"] = sfnt::layout_table(
        "ccmp", {{4, {sfnt::ligature_subst(1, {{3, {2}}, {4, {2, 1}}})}}, {7, {sfnt::extension(4, sfnt::ligature_subst(2, {{1, {2}}}))}}});
    tt.tables["COLR"] = sfnt::colr({{1, 0, 2}, {3, 1, 1}}, {{2, 0}, {1, 0xFFFF}});
    tt.tables["CPAL"] = sfnt::cpal({0xFF102030, 0x80405060});
    auto [cblc, cbdt] = sfnt::cblc_cbdt({{109, 1, {Bytes{0x89, 'P', 'N', 'G'}, Bytes{1, 2}}}, {136, 3, {Bytes{7}}, 3, 18}});
    tt.tables["CBLC"] = cblc;
    tt.tables["CBDT"] = cbdt;
    tt.tables["OS/2"] = sfnt::os2(900, -100);
    out.push_back(tt.build());
    out.push_back(sfnt::collection(tt, sfnt::basic_font(), 2));

    // Charstrings: a move, lines, curves of several operators, hint masks, subroutine calls.
    auto n = [](int v) { return uint8_t(v + 139); };
    Bytes cs1{n(10), n(20), 21, n(30), n(0), n(0), n(40), 5, n(5), n(5), n(5), n(5), n(5), n(5), 8,
              n(1), n(2), n(3), n(4), 31, n(0), n(10), 1, 19, 0xFF, n(-107), 29, n(-107), 10, 14};
    Bytes cs2{n(0), n(0), 21, n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12), n(13), 12, 35,
              n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), 12, 37, 14};
    std::vector<Bytes> gsubrs{{n(3), n(3), 5, 11}}, lsubrs{{n(-3), n(2), 5, n(-106), 29, 11}};
    out.push_back(sfnt::cff_font(sfnt::cff_table({{14}, cs1, cs2}, gsubrs, lsubrs), false, 3).build());
    out.push_back(sfnt::cff_font(sfnt::cff2_table({{14}, cs2, cs1}, gsubrs), true, 3).build());
    return out;
}

// The bytes to parse: the input itself, or a patched fixture (kept in `buf`).
inline void font_input(const uint8_t* data, size_t size, std::vector<uint8_t>& buf) {
    static const std::vector<sfnt::Bytes> fixtures = build_fixtures();
    if (size > 0 && data[0] >= 0x80) {
        buf = fixtures[data[0] % fixtures.size()];
        for (size_t i = 1; i + 2 < size; i += 3) {
            size_t at = ((size_t(data[i]) << 8) | data[i + 1]) % buf.size();
            buf[at] = data[i + 2];
        }
        return;
    }
    buf.assign(data, data + size);
}

}  // namespace fontfuzz
