// Random text commands (fuzzed run geometry, font size, letter-spacing, shadow blur, opacity,
// clips, transforms, scale and code points, among them emoji, variation selectors, joiners and
// soft hyphens) painted with a plain outline font and a COLR colour font on a small surface
// whose cell buffer holds only part of it, so the cache path gives up and the general path
// works in tiles. Nothing may crash, read or write out of bounds, or hang; every pixel must stay
// premultiplied.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/text/sfnt_writer.h"
#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "paint/painter_text.h"
#include "html/node.h"
#include "layout/box.h"
#include "text/metrics.h"

#include "fuzz_reader.h"

namespace {

using Reader = FuzzReader;

sfnt::Bytes boxed_square(int32_t a, int32_t b) {
    sfnt::Bytes g = sfnt::simple_glyph({{{a, a, true}, {a, b, true}, {b, b, true}, {b, a, true}}});
    const int32_t v[4] = {a, a, b, b};
    for (int i = 0; i < 4; i++) g[2 + 2 * i] = uint8_t(uint32_t(v[i]) >> 8), g[3 + 2 * i] = uint8_t(v[i]);
    return g;
}

// 'A' and 'B' squares; U+2764 a COLR glyph of two layers, one in the text colour; U+1F600 and
// U+FE0F mapped so emoji paths and ligature look-ups run.
sfnt::Bytes colour_font() {
    sfnt::Font f = sfnt::basic_font(4);
    f.tables["hmtx"] = sfnt::hmtx({{1000, 0}, {700, 0}, {600, 0}, {1000, 0}});
    f.tables["hhea"] = sfnt::hhea(800, -200, 0, 4);
    auto [loca, glyf] = sfnt::loca_glyf({{}, boxed_square(0, 1000), boxed_square(250, 750), boxed_square(0, 1000)});
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = sfnt::cmap_of({{'A', 1}, {'B', 2}, {0x2764, 3}, {0x1F600, 3}, {0xFE0F, 2}});
    f.tables["COLR"] = sfnt::colr({{3, 0, 2}}, {{1, 0}, {2, 0xFFFF}});
    f.tables["CPAL"] = sfnt::cpal({0xFFFF0000});
    f.tables["kern"] = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    return f.build();
}

constexpr int64_t W = 96, H = 80;
Painter g_painter;
FontSet* g_fonts = nullptr;
sfnt::Bytes g_plain, g_colour;
bool g_ready = false;
const uint32_t CPS[] = {'A', 'B', 'A', 'B', ' ', 0xAD, 0x200D, 0xFE0F, 0x2764, 0x1F600, 0x1F1E6, 'x', 0, 0x10FFFF};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_ready) {
        painter::painter_new(&g_painter);
        if (!painter::painter_init_ras(g_painter, W, H, 16)) return 0;  // cells for 64 rows only
        g_fonts = new FontSet;
        metrics::fontset_new(*g_fonts);
        g_plain = sfnt::basic_font(3).build();
        g_colour = colour_font();
        if (!metrics::fontset_load(*g_fonts, g_plain.data(), g_plain.size())) return 0;
        if (!metrics::fontset_add(*g_fonts, g_colour.data(), g_colour.size(), 0, metrics::GENERIC_SANS, 400, 0))
            return 0;
        painter::painter_set_font(g_painter, g_fonts);
        g_ready = true;
    }
    Reader in{data, size};
    canvas::canvas_clear(g_painter.canvas, 0);
    painter::painter_set_scale(g_painter, (in.u8() % 4 + 1) * 0.5);
    painter::painter_kern_store(in.u8() & 1);
    painter::painter_zuschnitt_setzen(in.u8() & 1);
    Style style;
    style.font_size = (in.u8() & 1) ? in.num(10) : double(in.u8() % 64);
    style.letter_spacing = (in.u8() & 1) ? in.num(10) : 0.0;
    style.font_style = in.u8() & 1;
    style.weight = (in.u8() & 1) ? 700 : 400;
    if (in.u8() & 1) {
        style.background_clip = 3;
        style.gradient_kind = in.u8() % 4;
        style.gradient_count = in.u8() % 8;
        for (uint32_t i = 0; i < 6; i++) style.gradient_colors[i] = in.u32();
        style.gradient_angle = in.num(10);
    }
    std::vector<uint32_t> units(1 + in.u8() % 24);
    for (uint32_t& u : units) u = CPS[in.u8() % (sizeof CPS / sizeof CPS[0])];
    Result<Chain*> ch = node::chain_out_units(units.data(), units.size());
    if (ch.status) return 0;
    Result<Text*> text = node::text_new(ch.value);
    if (text.status) return 0;
    Box box{};
    box.node = text.value;
    box.style = &style;
    TextRun run{&box, &style, in.num(10), in.num(10), in.num(10), uint32_t(in.u8() % 4), 0};
    run.count = uint32_t(units.size()) - (run.start < units.size() ? run.start : 0) + in.u8() % 3;  // may run past
    Result<DisplayList*> l = display::dl_new();
    if (l.status) return 0;
    int count = 1 + in.u8() % 4;
    for (int c = 0; c < count; c++) {
        Result<Cmd*> r = display::cmd_new(display::CMD_TEXT);
        if (r.status) return 0;
        Cmd* cmd = r.value;
        cmd->style = &style;
        cmd->box = &box;
        cmd->run = &run;
        uint8_t flags = in.u8();
        cmd->x = (flags & 1) ? in.num(10) : 0.0;
        cmd->y = (flags & 1) ? in.num(10) : 0.0;
        if (flags & 2) cmd->clip_x0 = in.num(10), cmd->clip_y0 = in.num(10), cmd->clip_x1 = in.num(10), cmd->clip_y1 = in.num(10);
        if (flags & 4) {
            for (double& v : cmd->transform) v = in.num(10);
            cmd->has_transform = 1;
        }
        cmd->variant = (flags & 8) ? 1 : 0;
        cmd->aux1 = (flags & 16) ? in.num(10) : double(in.u8() % 12);
        cmd->opacity = (flags & 32) ? in.num(10) : 1.0;
        cmd->color = in.u32();
        if (display::dl_push(l.value, cmd)) return 0;
    }
    (void)painter::painter_run(g_painter, l.value);
    while (canvas::clip_depth(g_painter.canvas) > 0) canvas::clip_pop(g_painter.canvas);
    const uint8_t* px = g_painter.canvas.pixels;
    for (int64_t i = 0; i < W * H; i++) {
        const uint8_t* q = px + 4 * i;
        if (q[0] > q[3] || q[1] > q[3] || q[2] > q[3]) __builtin_trap();
    }
    return 0;
}
