// Random display lists of gradients, layers with filter lists, backdrop filters, blend modes,
// clip-path shapes and mask gradients, boxes and shadows, plus one fuzzed image, run through the
// painter on a small surface, whole and then in slices. Nothing may crash, read or write out of bounds, or hang; every pixel must stay
// premultiplied, and the layer stack must be balanced after each list.
#include <cstdint>
#include <cstring>

#include "css/cascade_style.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"
#include "paint/display.h"
#include "paint/layer.h"
#include "paint/painter.h"
#include "paint/painter_image.h"
#include "foundation/gc.h"

#include "fuzz_reader.h"

namespace {

using Reader = FuzzReader;

// The surface size in pixels. check walks SW * SH pixels as one packed run of four bytes each, so
// painter setup, slicing and check must all use these same two numbers.
constexpr int64_t SW = 72, SH = 64;
Painter g_painter;
bool g_ready = false;
Style g_styles[4];
// Sized for the largest image an input can ask for: both sides are drawn as 1 to 16, so iw * ih
// never passes 256.
uint32_t g_image[16 * 16];
// Shapes whose numbers each input rewrites (the last a polygon of 8 points), and mask gradients.
constexpr int FORMS = 4, MASKS = 3, POLY_POINTS = 8;
// The addresses of these slots and of the mask slots are registered as collector roots, so the
// arrays must outlive every input; the styles only borrow the pointers.
Form* g_forms[FORMS];
Cv* g_masks[MASKS];

// Turns a piece of CSS text into its first component value that is not whitespace, or null when
// parsing fails or nothing else is there. Each char becomes one code point, so the text must be
// ASCII, and anything past 96 characters is cut; the longest mask below has 75.
Cv* value_of(const char* text) {
    uint32_t cps[96];
    size_t n = 0;
    for (; text[n] && n < 96; n++) cps[n] = uint8_t(text[n]);
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps, n);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    if (r.status != 0) return nullptr;
    for (uint64_t i = 0; i < cv::cv_kids_count(r.value); i++)
        if (cv::cv_kid(r.value, i)->kind != tok::WHITESPACE) return cv::cv_kid(r.value, i);
    return nullptr;
}

// One-time setup of the shapes and masks. Each slot becomes a root before its object is stored
// there, so later allocations in this function find the earlier objects already held.
bool make_shapes() {
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return false;
    for (Form*& f : g_forms) {
        if (gc::root_add(&f) != 0) return false;
        Result<Form*> r = clip::form_neu();
        if (r.status != 0) return false;
        f = r.value;
    }
    // The polygon's points are allocated once here; fuzz_shape later only overwrites their
    // coordinates, so the point count stays at 8 for every input.
    for (int i = 0; i < POLY_POINTS; i++) {
        Result<FormPunkt*> q = clip::punkt_neu();
        if (q.status != 0 || gc::vec_push_ref(g_forms[FORMS - 1]->punkte, q.value) != 0) return false;
    }
    const char* masks[MASKS] = {"linear-gradient(black, transparent)",
                                "linear-gradient(to top right, red 10%, transparent 30px, blue)",
                                "linear-gradient(45deg, transparent, black, rgba(0,0,0,.5) 80%, transparent)"};
    for (int i = 0; i < MASKS; i++) {
        if (gc::root_add(&g_masks[i]) != 0) return false;
        g_masks[i] = value_of(masks[i]);
    }
    return true;
}

// Fuzzed numbers into one shape: its kind (1 to 5; 5 is not clipped), insets, radii, centre,
// fill rule and polygon points.
void fuzz_shape(Reader& in, Form* f, bool polygon) {
    // The polygon reads no kind byte, so its bytes start with the rounding flag.
    f->art = polygon ? clip::ART_POLYGON : uint32_t(in.u8() % 5 + 1);
    f->rund = in.u8() & 1;
    for (int k = 0; k < 4; k++) {
        f->werte[k] = in.num(), f->einheiten[k] = in.u8() & 1;
        f->radien_h[k] = in.num(), f->radien_h_einheiten[k] = in.u8() & 1;
        f->radien_v[k] = in.num(), f->radien_v_einheiten[k] = in.u8() & 1;
    }
    f->radius1_wort = in.u8() % 3, f->radius1 = in.num(), f->radius1_einheit = in.u8() & 1;
    f->radius2_wort = in.u8() % 3, f->radius2 = in.num(), f->radius2_einheit = in.u8() & 1;
    f->stelle_x = in.num(), f->stelle_x_einheit = in.u8() & 1;
    f->stelle_y = in.num(), f->stelle_y_einheit = in.u8() & 1;
    f->regel = in.u8() % 3;
    for (uint64_t i = 0; polygon && i < clip::form_punkte(f); i++) {
        FormPunkt* q = gc::vec_get_ref<FormPunkt>(f->punkte, i);
        q->x = in.num(), q->x_einheit = in.u8() & 1, q->y = in.num(), q->y_einheit = in.u8() & 1;
    }
}

// Traps when a colour byte exceeds the alpha in byte 3: (200, 10, 10, 128) fails because 200 >
// 128. The layer counters belong to no particular painter, so a layer left open would carry over
// into the next run.
void check(const Painter& p) {
    const uint8_t* px = p.canvas.pixels;
    for (int64_t i = 0; i < SW * SH; i++) {
        const uint8_t* q = px + 4 * i;
        if (q[0] > q[3] || q[1] > q[3] || q[2] > q[3]) __builtin_trap();
    }
    if (painter::layer_depth() != 0 || painter::layer_push_count() != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_ready) {
        painter::painter_new(&g_painter);
        if (!painter::painter_init_ras(g_painter, SW, SH, SH) || !make_shapes()) return 0;
        g_ready = true;
    }
    Reader in{data, size};
    painter::painter_set_scale(g_painter, (in.u8() % 4 + 1) * 0.5);
    for (int i = 0; i < FORMS; i++) fuzz_shape(in, g_forms[i], i == FORMS - 1);
    for (Style& s : g_styles) {
        // The styles are static and survive between inputs; resetting them keeps a result
        // dependent on the current bytes alone.
        s = Style{};
        const uint8_t shaped = in.u8();
        // One byte decides both: bit 0 turns the clip path on and bits 1 and 2 pick the shape, bit
        // 4 turns the mask on and bits 5 to 7 pick it. For 0x75 the shape is 58 % 4 = 2 and the
        // mask 3 % 3 = 0.
        if (shaped & 1) s.clip_path = g_forms[(shaped >> 1) % FORMS];
        if (shaped & 16) s.mask_grad = g_masks[(shaped >> 5) % MASKS];
        s.gradient_kind = in.u8() % 5;
        s.gradient_repeating = in.u8() & 1;
        s.gradient_angle = in.num();
        s.gradient_count = in.u8() % 9;  // beyond the six stops a style holds
        for (uint32_t j = 0; j < cascade::GRADIENT_STOPS; j++) {
            s.gradient_colors[j] = in.u32();
            s.gradient_pos[j] = in.num();
            s.gradient_pos_pct[j] = in.u8() & 1;
        }
        s.filter_n = in.u8() % 8;
        s.bfilter_n = in.u8() % 3;
        for (uint32_t j = 0; j < cascade::FILTER_MAX; j++) {
            s.filter_kind[j] = in.u8() % 12;
            s.filter_v[j] = in.u8() & 1 ? in.num() : in.u8() / 16.0;
            s.filter_x[j] = in.num();
            s.filter_y[j] = in.num();
            s.filter_c[j] = in.u32();
            s.bfilter_kind[j] = in.u8() % 10;
            s.bfilter_v[j] = in.u8() / 16.0;
        }
        s.blend = in.u8() % 9;
    }
    Result<DisplayList*> l = display::dl_new();
    if (l.status) return 0;
    // Pushes and pops are drawn independently, so lists are often unbalanced and the painter has
    // to cope. The gradient is listed twice to come up twice as often. CMD_IMAGE must stay out:
    // its aux1 is taken as an address, and here aux1 is a small fuzzed number.
    static const int32_t kinds[] = {display::CMD_RECT,       display::CMD_GRADIENT,  display::CMD_LAYER_PUSH,
                                    display::CMD_LAYER_POP,  display::CMD_SHADOW,    display::CMD_CLIP_PUSH,
                                    display::CMD_CLIP_POP,   display::CMD_GRADIENT};
    int count = in.u8() % 48;
    for (int c = 0; c < count && in.n > 0; c++) {
        Result<Cmd*> r = display::cmd_new(kinds[in.u8() % 8]);
        if (r.status) return 0;
        Cmd* cmd = r.value;
        cmd->style = &g_styles[in.u8() % 4];
        cmd->x = in.num(), cmd->y = in.num(), cmd->w = in.num(), cmd->h = in.num();
        uint8_t flags = in.u8();
        if (flags & 1)
            for (double& v : cmd->radii) v = in.num();
        if (flags & 2) cmd->clip_x0 = in.num(), cmd->clip_y0 = in.num(), cmd->clip_x1 = in.num(), cmd->clip_y1 = in.num();
        if (flags & 4) {
            for (double& v : cmd->transform) v = in.num();
            cmd->has_transform = 1;
        }
        // Overrides the style picked above, so commands without a style are painted too.
        if (flags & 8) cmd->style = nullptr;
        cmd->aux1 = double(in.u8() % 16);
        cmd->aux2 = in.num();
        cmd->opacity = (flags & 16) ? in.num() : 1.0;
        cmd->color = in.u32();
        if (display::dl_push(l.value, cmd)) return 0;
    }
    // Whole, then in slices.
    int64_t slice = in.u8() % (SH - 7) + 8;
    // Pass 0 paints the full height in one go, pass 1 in bands of 8 to 64 rows. A slice byte of 12
    // gives 20 rows, so bands start at 0, 20, 40 and 60, the last clip reaching past the surface
    // to 80.
    for (int pass = 0; pass < 2; pass++) {
        // Cleared once per pass, not per band, so the bands build up one picture.
        canvas::canvas_clear(g_painter.canvas, 0);
        for (int64_t y = 0; y < SH; y += pass ? slice : SH) {
            // The band's clip lies below whatever the list pushes. Leftover clips are popped down
            // to depth 1 when this push succeeded, or to 0 when it did not, and then the band's
            // own clip goes.
            bool pushed = canvas::clip_push_rect(g_painter.canvas, 0, double(y), double(SW), double(y + (pass ? slice : SH)));
            (void)painter::painter_run(g_painter, l.value);
            while (canvas::clip_depth(g_painter.canvas) > (pushed ? 1 : 0)) canvas::clip_pop(g_painter.canvas);
            if (pushed) canvas::clip_pop(g_painter.canvas);
            check(g_painter);
        }
    }
    // One image command with fuzzed pixels and geometry.
    int64_t iw = in.u8() % 16 + 1, ih = in.u8() % 16 + 1;
    for (int64_t i = 0; i < iw * ih; i++) g_image[i] = in.u32();
    painter::ImageView v{g_image, iw, ih, (in.u8() & 1) != 0};
    Result<Cmd*> r = display::cmd_new(display::CMD_IMAGE);
    if (r.status) return 0;
    // The pixels reach the painter through the view, not through aux1, which is why this command
    // is painted directly and never pushed on the list.
    Cmd* img = r.value;
    img->x = in.num(), img->y = in.num(), img->w = in.num(), img->h = in.num();
    img->opacity = in.u8() / 255.0;
    img->variant = in.u8() % 2;
    img->color = in.u32();
    if (in.u8() & 1) {
        for (double& t : img->transform) t = in.num();
        img->has_transform = 1;
    }
    // Outside painter_run the transform has to be set by hand before painting. The null call
    // afterwards keeps it from staying in the painter, which the next input reuses.
    painter::painter_set_transform(g_painter, img);
    painter::paint_image_px(g_painter, img, v);
    painter::painter_set_transform(g_painter, nullptr);
    // The canvas was not cleared since the sliced pass, so this covers the image blended over
    // those pixels.
    check(g_painter);
    return 0;
}
