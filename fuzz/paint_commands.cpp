// Random display lists (at most 64 commands of any kind, with fuzzed geometry, radii, clips,
// transforms, blurs, spreads and border styles) run through the painter on a small surface
// (image commands carry no image).
// Nothing may crash, read or write out of bounds, or hang; afterwards every pixel must still be
// premultiplied (no channel above alpha).
#include <cstdint>
#include <cstring>

#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "layout/box.h"

#include "fuzz_reader.h"

namespace {

using Reader = FuzzReader;

Painter g_painter;
bool g_ready = false;
Style g_styles[4];
Box g_boxes[4];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_ready) {
        painter::painter_new(&g_painter);
        if (!painter::painter_init_ras(g_painter, 96, 80, 80)) return 0;
        g_ready = true;
    }
    Reader in{data, size};
    canvas::canvas_clear(g_painter.canvas, 0);
    painter::painter_set_scale(g_painter, (in.u8() % 4 + 1) * 0.5);
    for (int i = 0; i < 4; i++) {
        Style& s = g_styles[i];
        s = Style{};
        for (int j = 0; j < 4; j++) {
            s.border_styles[j] = in.u8() % 11;  // 10 is no known style
            s.colors[1 + j] = in.u32();
            g_boxes[i].border[j] = in.num();
        }
        s.outline_style = in.u8() % 11;
        s.outline_width = in.num();
        s.outline_color = in.u32();
        s.box_shadow[0] = in.num();
        s.box_shadow[1] = in.num();
        s.has_box_shadow = 1;
    }
    Result<DisplayList*> l = display::dl_new();
    if (l.status) return 0;
    int count = in.u8() % 65;
    for (int c = 0; c < count && in.n > 0; c++) {
        Result<Cmd*> r = display::cmd_new(int32_t(in.u8() % 11));
        if (r.status) return 0;
        Cmd* cmd = r.value;
        int which = in.u8() % 4;
        cmd->style = &g_styles[which];
        cmd->box = &g_boxes[which];
        cmd->x = in.num(), cmd->y = in.num(), cmd->w = in.num(), cmd->h = in.num();
        uint8_t flags = in.u8();
        if (flags & 1)
            for (double& v : cmd->radii) v = in.num();
        if (flags & 2) {
            cmd->clip_x0 = in.num(), cmd->clip_y0 = in.num(), cmd->clip_x1 = in.num(), cmd->clip_y1 = in.num();
        }
        if (flags & 4) {
            for (double& v : cmd->transform) v = in.num();
            cmd->has_transform = 1;
        }
        cmd->aux1 = (flags & 8) ? in.num() : double(in.u8() % 16);
        // An image command's aux1 is the address of its Image: fuzzed bytes must never become
        // one. Image painting is fuzzed with pixels the target makes (fuzz/paint_fx.cpp).
        if (cmd->kind == display::CMD_IMAGE) cmd->aux1 = 0;
        cmd->aux2 = in.num();
        cmd->opacity = (flags & 16) ? in.num() : 1.0;
        cmd->color = in.u32();
        cmd->variant = in.u8() % 3;
        if (display::dl_push(l.value, cmd)) return 0;
    }
    (void)painter::painter_run(g_painter, l.value);
    // Clip pushes without pops stay on the stack; take the canvas back to its base level.
    while (canvas::clip_depth(g_painter.canvas) > 0) canvas::clip_pop(g_painter.canvas);
    const uint8_t* px = g_painter.canvas.pixels;
    for (int64_t i = 0; i < 96 * 80; i++) {
        const uint8_t* q = px + 4 * i;
        if (q[0] > q[3] || q[1] > q[3] || q[2] > q[3]) __builtin_trap();
    }
    return 0;
}
