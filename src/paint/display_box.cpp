// Box decoration commands, and the geometry of gradient and image backgrounds and of fitted
// replaced images.
//
// A box's commands come in this order: outer shadow; mask or background colour; gradient tiles
// (last layer first); background image tiles (first tile last); inset shadow; replaced image;
// form-control text; border; outline.
#include "css/cascade_style.h"
#include "css/cv.h"
#include "foundation/math.h"
#include "paint/display_build.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_inline.h"
#include "text/metrics.h"

namespace display {

namespace {

// Comparisons with NaN are false, so a NaN first argument yields the second: fmax_(w - l - r, 0.0)
// then gives 0.
double fmax_(double a, double b) { return a > b ? a : b; }
double fmin_(double a, double b) { return a < b ? a : b; }

// Narrows a command's clip to a rectangle.
void narrow_clip(Cmd* c, double x0, double y0, double x1, double y1) {
    // Each edge only moves inward, and the absent edges at 1e9 lose against real ones without a
    // special case. Rectangles that do not meet leave x0 above x1, an empty clip. Must run after
    // set_clip or set_clip_inner, which would overwrite the result.
    if (x0 > c->clip_x0) c->clip_x0 = x0;
    if (y0 > c->clip_y0) c->clip_y0 = y0;
    if (x1 < c->clip_x1) c->clip_x1 = x1;
    if (y1 < c->clip_y1) c->clip_y1 = y1;
}

// Asks only whether the style names a mask, not whether its image has arrived; emit_box_piece
// needs the difference.
bool mask_url_set(const Style* s) { return s->mask_url && node::chain_len(s->mask_url->value) > 0; }

// Whole tile steps that bring a start at or left of the area edge: the closed form of stepping
// left one tile at a time, which a far-off position would make a loop of billions.
double steps_left(double d, double tile) { return math::ceil(d / tile); }

// The content box of a rectangle of the box.
void content_box(const Box* b, double x, double y, double w, double h, double& cx, double& cy, double& cw, double& ch) {
    // Border and padding are indexed top 0, right 1, bottom 2, left 3. The size may come out
    // negative when borders and padding exceed the box, so callers that divide or scale test it
    // first.
    cx = x + b->border[3] + b->padding[3];
    cy = y + b->border[0] + b->padding[0];
    cw = w - b->border[1] - b->border[3] - b->padding[1] - b->padding[3];
    ch = h - b->border[0] - b->border[2] - b->padding[0] - b->padding[2];
}

// The intrinsic size of the box's image in CSS px: the natural size layout gave it.
void intrinsic(const Box* b, double& iw, double& ih) {
    // Zero stands for an unknown size, and bg_geometrie chooses its fallbacks by that.
    const BoxRare& r = box::rare(b);
    iw = r.image && r.natural_w > 0 ? r.natural_w : 0.0;
    ih = r.image && r.natural_h > 0 ? r.natural_h : 0.0;
}

[[nodiscard]] uint32_t emit_gradients(DisplayList* list, Box* b, const double* area, const double* rad) {
    const Style* s = b->style;
    Style* layers[BG_LAYERS_MAX + 1];
    uint32_t n = 0;
    // The array has one place more than BG_LAYERS_MAX, which is what lets the test use <= without
    // writing past the end. Layers beyond that are not drawn.
    for (Style* l = b->style; l && n <= BG_LAYERS_MAX; l = l->bg_next) layers[n++] = l;
    // Walks from the last layer to the first, since later commands paint over earlier ones and the
    // first layer belongs on top.
    for (uint32_t k = n; k > 0; k--) {
        Style* L = layers[k - 1];
        if (L->gradient_kind == 0) continue;
        // Without background geometry the layer is one tile that fills the painting area.
        double tx = area[0], ty = area[1], tw = area[2], th = area[3], sx = tx, sy = ty;
        uint64_t cols = 1, rows = 1;
        if (s->bg_geo_set) {
            // Size, position and repeat come from the box's own style s, not from the layer L, so
            // all layers share them. A gradient has no intrinsic size, hence the two zeros: an
            // auto size then takes the whole area.
            bg_geometrie(s, tx, ty, tw, th, area[0], area[1], area[2], area[3], 0, 0);
            bg_kacheln(s->bg_repeat, sx, sy, cols, rows, tx, ty, tw, th, area[0], area[1], area[2], area[3]);
        }
        // Each gradient tile is a command of its own, unlike image tiles, so the tile count
        // directly sets the length of the list.
        for (uint64_t r = 0; r < rows; r++)
            for (uint64_t c = 0; c < cols; c++) {
                Result<Cmd*> cr = cmd_new(CMD_GRADIENT);
                if (cr.status) return cr.status;
                Cmd* cmd = cr.value;
                gc::set(cmd, &cmd->style, L);
                gc::set(cmd, &cmd->box, b);
                cmd->x = sx + double(c) * tw;
                cmd->y = sy + double(r) * th;
                cmd->w = tw;
                cmd->h = th;
                cmd->opacity = b->opacity;
                copy_rad(cmd, rad);
                set_clip(cmd, b);
                // Edge tiles may start before the area or reach past it; this cuts them back to
                // it.
                narrow_clip(cmd, area[0], area[1], area[0] + area[2], area[1] + area[3]);
                if (uint32_t st = dl_push(list, cmd)) return st;
            }
    }
    return STATUS_OK;
}

bool bg_tiles(Cmd* cmd, const Style* s, double iw, double ih, const double* area, const double* origin);

// A background image is placed against the positioning area (origin, the padding box) and its
// tiles cover the painting area (area, chosen by background-clip).
[[nodiscard]] uint32_t emit_image(DisplayList* list, Box* b, double x, double y, double w, double h, const double* area,
                                  const double* origin) {
    // Serves both uses of the box's image: a background goes through bg_tiles, while a replaced
    // image is fitted into the content box.
    const Style* s = b->style;
    Result<Cmd*> cr = cmd_new(CMD_IMAGE);
    if (cr.status) return cr.status;
    Cmd* cmd = cr.value;
    gc::set(cmd, &cmd->box, b);
    cmd->aux1 = image_aux(box::rare(b).image);
    double cx, cy, cw, ch;
    content_box(b, x, y, w, h, cx, cy, cw, ch);
    // Starts with the image stretched over the content box, which stays in force when object_fit
    // is 0 or a size is unknown. For a background, bg_tiles replaces the rectangle.
    cmd->x = cx;
    cmd->y = cy;
    cmd->w = cw;
    cmd->h = ch;
    cmd->opacity = b->opacity;
    set_clip_inner(cmd, b);
    double iw, ih;
    intrinsic(b, iw, ih);
    const bool bg_image = (b->flags & box::bf_bg_image) != 0;
    // Fit 1 takes the smaller scale, so the whole image shows; fit 2 takes the larger, so the box
    // is covered; fit 4 is fit 1 without enlarging; any other value keeps the natural size. A 200
    // by 100 image in a 100 by 100 box has scales 1 and 0.5: fit 1 draws 100 by 50, moved down 25,
    // and fit 2 draws 200 by 100, starting 50 left of the box.
    if (!bg_image && s->object_fit != 0 && cw > 0 && ch > 0 && iw > 0 && ih > 0) {
        const double sh = ch / ih, sw = cw / iw;
        double f = 1.0;
        if (s->object_fit == 1) f = fmin_(sh, sw);
        else if (s->object_fit == 2) f = fmax_(sh, sw);
        else if (s->object_fit == 4) f = fmin_(fmin_(sh, sw), 1.0);
        cmd->w = f * iw;
        cmd->h = f * ih;
        cmd->x = cx + (cw - cmd->w) / 2;
        cmd->y = cy + (ch - cmd->h) / 2;
        // A covering or unscaled image can overhang the content box on both sides; the clip cuts
        // it there.
        narrow_clip(cmd, cx, cy, cx + cw, cy + ch);
    } else if (bg_image && !bg_tiles(cmd, s, iw, ih, area, origin)) {
        // Nothing to draw is a success: the command is dropped before it ever reaches the list.
        return STATUS_OK;
    } else if (!bg_image && box::rare(b).ratio == 0 && node::node_as_elem(b->node) &&
               node::node_as_elem(b->node)->ns == node::NS_SVG) {
        // An svg without viewBox: its content keeps its own scale, whatever the box's size.
        cmd->variant |= VARIANT_UNSCALED;
    }
    return dl_push(list, cmd);
}

// The tiles of the image placed against `origin` over the painting area `area`, into cmd (its
// first tile; the painter repeats it). False: a background-size of zero draws nothing.
bool bg_tiles(Cmd* cmd, const Style* s, double iw, double ih, const double* area, const double* origin) {
    // A zero size has to be caught here, because bg_geometrie turns a size of zero into the full
    // area. Auto counts as 1.0 and passes; a percentage of an empty origin is zero as well.
    if (s->bg_size_mode == 0)
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t u = s->bg_size_unit[i];
            const double v = u == cascade::UNIT_PX    ? s->bg_size[i]
                             : u == cascade::UNIT_PCT ? origin[2 + i] * s->bg_size[i] / 100
                                                      : 1.0;
            if (v == 0) return false;
        }
    double tx, ty, tw, th, sx, sy;
    uint64_t cols, rows;
    bg_geometrie(s, tx, ty, tw, th, origin[0], origin[1], origin[2], origin[3], iw, ih);
    // The counts only decide the two repeat bits below, so even a huge number of tiles still costs
    // one command.
    bg_kacheln(s->bg_repeat, sx, sy, cols, rows, tx, ty, tw, th, area[0], area[1], area[2], area[3], TILES_ANY);
    cmd->x = sx;
    cmd->y = sy;
    cmd->w = tw;
    cmd->h = th;
    narrow_clip(cmd, area[0], area[1], area[0] + area[2], area[1] + area[3]);
    // One command for all tiles: the painter repeats it over the clip, which is the area.
    if (cols > 1) cmd->variant |= VARIANT_TILE_X;
    if (rows > 1) cmd->variant |= VARIANT_TILE_Y;
    return true;
}

[[nodiscard]] uint32_t emit_control_text(DisplayList* list, Box* b, double x, double y, double w, double h) {
    Style* s = b->style;
    Text* shown = box::rare(b).control_text;
    Chain* data = shown ? shown->data : nullptr;
    const uint64_t len = node::chain_len(data);
    // The run's count has 32 bits; a longer text is left out without an error.
    if (len == 0 || len > 0x7FFFFFFF) return STATUS_OK;
    const double fs = s->font_size;
    FontReq req;
    box::font_req(req, s);
    const double a = metrics::fm_ascent(b->fontset, req, fs);
    const double d = metrics::fm_descent(b->fontset, req, fs);
    double cx, cy, cw, ch;
    content_box(b, x, y, w, h, cx, cy, cw, ch);
    // The text gets a text box of its own that borrows the control's style, font set and opacity.
    // The command refers to this box, while its clip is still taken from the control.
    Result<Box*> tb = box::box_new(box::KIND_TEXT, s, box::rare(b).control_text);
    if (tb.status) return tb.status;
    tb.value->fontset = b->fontset;
    tb.value->opacity = b->opacity;
    Result<TextRun*> rr = box::textrun_new(tb.value, s);
    if (rr.status) return rr.status;
    TextRun* run = rr.value;
    run->start = 0;
    run->count = uint32_t(len);
    double width = 0.0;
    ChainCursor cur;
    node::lauf_start(cur, data);
    // Adds up one advance per character for a single line; nothing wraps, and the sum serves the
    // alignment below.
    for (uint64_t i = 0; i < len; i++) width += metrics::fm_advance(b->fontset, req, node::lauf_zeichen(cur), fs);
    run->w = width;
    run->x = cx;
    // Text wider than the content box stays at its left edge whatever the alignment, so its
    // beginning remains visible. For a width of 40 in 100, value 2 starts 30 in and value 1 starts
    // 60 in.
    if (s->text_align == 2 && width < cw) run->x = cx + (cw - width) / 2;
    else if (s->text_align == 1 && width < cw) run->x = cx + cw - width;
    // y is the baseline: the line is centred and then lowered by the ascent. A content height of
    // 30 with ascent 12 and descent 4 gives (30 - 16) / 2 + 12 = 19.
    run->y = cy + (ch - a - d) / 2 + a;
    Result<Cmd*> cr = cmd_new(CMD_TEXT);
    if (cr.status) return cr.status;
    Cmd* cmd = cr.value;
    gc::set(cmd, &cmd->style, s);
    gc::set(cmd, &cmd->box, tb.value);
    gc::set(cmd, &cmd->run, run);
    cmd->color = s->colors[cascade::COLOR_TEXT];
    const BoxRare& r = box::rare(b);
    // A placeholder colour of 0 means none was set, so a fully transparent black cannot be asked
    // for here.
    if (r.control_is_placeholder) cmd->color = r.placeholder_color ? r.placeholder_color : box::DEFAULT_PLACEHOLDER_COLOR;
    cmd->opacity = b->opacity;
    set_clip_inner(cmd, b);
    // Narrows left and right only. Above and below, the control's child clip decides, so a line
    // taller than the content box is not cut by that box.
    if (cx > cmd->clip_x0) cmd->clip_x0 = cx;
    if (cx + cw < cmd->clip_x1) cmd->clip_x1 = cx + cw;
    return dl_push(list, cmd);
}

}  // namespace

void image_css_size(uint32_t w, uint32_t h, uint32_t density, double& iw, double& ih) {
    // Densities 0 and 1 both leave the size as it is. Adding half the divisor rounds to the
    // nearest pixel: 101 at density 2 gives 102 / 2 = 51. The 64-bit sum cannot overflow for
    // 32-bit sizes.
    const uint64_t d = density >= 2 ? density : 1;
    iw = double((uint64_t(w) + d / 2) / d);
    ih = double((uint64_t(h) + d / 2) / d);
}

void bg_geometrie(const Style* s, double& x, double& y, double& w, double& h, double ax, double ay, double aw,
                  double ah, double iw, double ih) {
    // The size must be settled before the position, since percentage positions depend on the space
    // the tile leaves free.
    const bool intrinsic_size = iw > 0 && ih > 0;
    if (s->bg_size_mode == 1 || s->bg_size_mode == 2) {
        if (intrinsic_size) {
            const double a = aw / iw, b = ah / ih;
            // Mode 1 covers the area and mode 2 fits inside it. An image of 100 by 50 in an area
            // of 300 by 100 has factors 3 and 2, giving 300 by 150 or 200 by 100.
            const double f = s->bg_size_mode == 1 ? fmax_(a, b) : fmin_(a, b);
            w = iw * f;
            h = ih * f;
        } else {
            w = aw;
            h = ah;
        }
    } else {
        const uint32_t uw = s->bg_size_unit[0], uh = s->bg_size_unit[1];
        // Every unit other than pixels and percent counts as auto.
        const bool wauto = uw != cascade::UNIT_PX && uw != cascade::UNIT_PCT;
        const bool hauto = uh != cascade::UNIT_PX && uh != cascade::UNIT_PCT;
        w = uw == cascade::UNIT_PX ? s->bg_size[0] : uw == cascade::UNIT_PCT ? aw * s->bg_size[0] / 100 : aw;
        h = uh == cascade::UNIT_PX ? s->bg_size[1] : uh == cascade::UNIT_PCT ? ah * s->bg_size[1] / 100 : ah;
        // An auto side follows the other one through the image's ratio: height 50 for a 200 by 100
        // image gives width 100. With both sides auto each takes its natural size, or the area's
        // where that is unknown.
        if (wauto) {
            if (intrinsic_size && !hauto) w = h * iw / ih;
            else if (iw > 0) w = iw;
            else w = aw;
        }
        if (hauto) {
            if (intrinsic_size && !wauto) h = w * ih / iw;
            else if (ih > 0) h = ih;
            else h = ah;
        }
    }
    // Zero, negative and NaN sizes all end here as the area's size, which keeps a usable tile for
    // bg_kacheln.
    if (!(w > 0)) w = aw;
    if (!(h > 0)) h = ah;
    // A percentage shares out the free space: 50% for a tile of 100 in 300 adds 100. For a tile
    // larger than the area the space is negative, so 50% of 300 in 100 starts 100 to the left.
    x = s->bg_pos_unit[0] == cascade::UNIT_PCT ? ax + (aw - w) * s->bg_pos[0] / 100 : ax + s->bg_pos[0];
    y = s->bg_pos_unit[1] == cascade::UNIT_PCT ? ay + (ah - h) * s->bg_pos[1] / 100 : ay + s->bg_pos[1];
}

void bg_kacheln(uint32_t repeat, double& sx, double& sy, uint64_t& columns, uint64_t& rows, double tx, double ty,
                double tw, double th, double ax, double ay, double aw, double ah, double most) {
    // One tile at its given place is the answer for every case that returns early or exceeds the
    // limit. Repeat 0 runs both ways, 1 not at all, 2 across only and 3 down only.
    sx = tx;
    sy = ty;
    columns = 1;
    rows = 1;
    if (repeat == 1 || !(tw > 0) || !(th > 0)) return;
    if (repeat == 0 || repeat == 2) {
        // Step left in whole tiles; the step count is bounded by the area and the tile count.
        double x = tx;
        // A start at 250 with tiles of 100 and the area at 0 takes ceil(2.5) = 3 steps to -50. A
        // start already left of the area is not moved right, so tiles lying wholly outside are
        // counted too.
        const double k = x > ax ? steps_left(x - ax, tw) : 0;
        x -= k * tw;
        // Counted from the moved start: (300 + 50) / 100 = 3.5 gives 4 columns, from -50 to 350.
        const double n = (ax + aw - x) / tw;
        // Above the limit the start stays at tx as well, so sx and columns always belong together.
        if (n <= most) {
            sx = x;
            // The cap comes before the conversion because a double beyond the range of uint64_t
            // has no defined result. When the tiles end exactly at the area's edge one more is
            // counted, and it lies outside the area.
            columns = n < 1e18 ? uint64_t(n + 1) : uint64_t(1e18);
        }
    }
    if (repeat == 0 || repeat == 3) {
        double y = ty;
        // The same steps down the page, independent of the columns: one direction may hit the
        // limit while the other repeats.
        const double k = y > ay ? steps_left(y - ay, th) : 0;
        y -= k * th;
        const double n = (ay + ah - y) / th;
        if (n <= most) {
            sy = y;
            rows = n < 1e18 ? uint64_t(n + 1) : uint64_t(1e18);
        }
    }
}

uint32_t emit_box(DisplayList* list, Box* box, bool no_color) {
    if (!box) return STATUS_OK;
    if (box->kind == box::KIND_INLINE && gc::vec_len(box->frags) > 0) {
        // The pieces run in line order: only the first has the box's left edge, only the last
        // its right edge.
        const uint64_t n = gc::vec_len(box->frags);
        for (uint64_t i = 0; i < n; i++) {
            const Frag* f = gc::vec_get_ref<Frag>(box->frags, i);
            // A fragment with only one side above zero is still painted; it can carry borders.
            if (!f || !(f->w > 0 || f->h > 0)) continue;
            // Of three pieces the first gets CUT_RIGHT, the second both bits and the third
            // CUT_LEFT; a single piece gets none.
            const uint32_t cut = (i > 0 ? CUT_LEFT : 0) | (i + 1 < n ? CUT_RIGHT : 0);
            // The first failure ends the box, and commands already pushed stay in the list.
            if (uint32_t s = emit_box_piece(list, box, f->x, f->y, f->w, f->h, cut, no_color)) return s;
        }
        return STATUS_OK;
    }
    return emit_box_piece(list, box, box->x, box->y, box->w, box->h, 0, no_color);
}

namespace {

[[nodiscard]] uint32_t emit_shadow(DisplayList* list, Box* b, Style* s, double x, double y, double w, double h,
                                   const double* outer) {
    Result<Cmd*> cr = cmd_new(CMD_SHADOW);
    if (cr.status) return cr.status;
    Cmd* c = cr.value;
    gc::set(c, &c->style, s);
    gc::set(c, &c->box, b);
    const bool inset = s->box_shadow_inset != 0;
    // Only an outer shadow is moved by its offset. An inset one keeps the box's rectangle, and its
    // offset stays readable through the command's style.
    c->x = inset ? x : x + s->box_shadow[0];
    c->y = inset ? y : y + s->box_shadow[1];
    c->w = w;
    c->h = h;
    c->aux1 = s->box_shadow[2];
    c->aux2 = s->box_shadow[3];
    c->color = s->box_shadow_color;
    c->variant = inset ? VARIANT_INSET : 0;
    c->opacity = b->opacity;
    copy_rad(c, outer);
    set_clip(c, b);
    return dl_push(list, c);
}

}  // namespace

// The image slot of a box holds either a background or replaced content; the flag tells them
// apart.
bool has_bg_image(const Box* b) { return b && b->style && box::rare(b).image && (b->flags & box::bf_bg_image); }

uint32_t emit_canvas_image(DisplayList* list, Box* src, const Box* root, double width, double top, double bottom) {
    // Nothing to paint is a success here too. The image comes from src, the placement from root,
    // and the two may be different boxes.
    if (!has_bg_image(src) || !root || src->style->visibility != 0 || !(width > 0) || !(bottom > top)) return STATUS_OK;
    // Placed against the root's padding box as if painted for the root alone, tiled over the canvas.
    const double origin[4] = {root->x + root->border[3], root->y + root->border[0],
                              fmax_(root->w - root->border[1] - root->border[3], 0.0),
                              fmax_(root->h - root->border[0] - root->border[2], 0.0)};
    // Only the area follows the band, never the origin: a band from 1000 to 1500 covers 500 pixels
    // at y 1000, and its tiles still line up with those of the band above.
    const double area[4] = {0.0, top, width, bottom - top};
    Result<Cmd*> cr = cmd_new(CMD_IMAGE);
    if (cr.status) return cr.status;
    Cmd* cmd = cr.value;
    gc::set(cmd, &cmd->box, src);
    cmd->aux1 = image_aux(box::rare(src).image);
    double iw, ih;
    intrinsic(src, iw, ih);
    // No box clip is set, so the narrowing inside bg_tiles is the only clip: the canvas image is
    // not held to the bounds of either box.
    if (!bg_tiles(cmd, src->style, iw, ih, area, origin)) return STATUS_OK;
    return dl_push(list, cmd);
}

uint32_t emit_box_rect(DisplayList* list, Box* b, double x, double y, double w, double h) {
    return emit_box_piece(list, b, x, y, w, h, 0);
}

uint32_t emit_box_piece(DisplayList* list, Box* b, double x, double y, double w, double h, uint32_t cut,
                        bool no_color) {
    Style* s = b->style;
    // Both sides must be empty to skip the piece: a box of zero height can still show borders or a
    // shadow.
    if (!s || (w <= 0 && h <= 0)) return STATUS_OK;
    const bool vis = s->visibility == 0;
    double outer[8];
    resolve_radii(s, outer, w, h);
    // Entries 0, 1, 6 and 7 are the two left corners, 2 to 5 the two right ones. They are cleared
    // after resolving, so they still counted in the overlap scaling.
    if (cut & CUT_LEFT) outer[0] = outer[1] = outer[6] = outer[7] = 0;
    if (cut & CUT_RIGHT) outer[2] = outer[3] = outer[4] = outer[5] = 0;
    // Factors that remove the border and padding of a broken side from the sums below.
    const double cut_l = (cut & CUT_LEFT) ? 0.0 : 1.0, cut_r = (cut & CUT_RIGHT) ? 0.0 : 1.0;

    // An outer shadow lies under everything of the box; an inset one above the backgrounds and
    // below the replaced content and the border (CSS Backgrounds 3, box-shadow).
    const bool inset = s->box_shadow_inset != 0;
    if (s->has_box_shadow && vis && !inset)
        if (uint32_t st = emit_shadow(list, b, s, x, y, w, h, outer)) return st;

    double area[4] = {x, y, w, h};
    double rad[8];
    for (uint32_t i = 0; i < 8; i++) rad[i] = outer[i];
    // Value 1 paints up to the padding box, 2 up to the content box. With width 200, borders of 5
    // and paddings of 10 the area is 190 or 170 wide, and a radius of 12 shrinks to 7 or 0.
    if (s->background_clip == 1 || s->background_clip == 2) {
        const bool pad = s->background_clip == 2;
        const double t = b->border[0] + (pad ? b->padding[0] : 0);
        const double r = cut_r * (b->border[1] + (pad ? b->padding[1] : 0));
        const double bt = b->border[2] + (pad ? b->padding[2] : 0);
        const double l = cut_l * (b->border[3] + (pad ? b->padding[3] : 0));
        area[0] = x + l;
        area[1] = y + t;
        area[2] = fmax_(w - l - r, 0.0);
        area[3] = fmax_(h - t - bt, 0.0);
        shrink_radii(rad, t, r, bt, l);
    }
    // With value 3 the colour, mask and gradient commands below are left out.
    const bool clip_text = s->background_clip == 3;
    // The background positioning area: the padding box.
    double origin[4];
    {
        // Does not depend on background_clip, so changing the clip shows more or less of an image
        // without shifting it.
        const double l = cut_l * b->border[3], r = cut_r * b->border[1];
        origin[0] = x + l;
        origin[1] = y + b->border[0];
        origin[2] = fmax_(w - l - r, 0.0);
        origin[3] = fmax_(h - b->border[0] - b->border[2], 0.0);
    }

    const uint32_t bg = no_color ? 0 : s->colors[cascade::COLOR_BACKGROUND];
    // While a named mask has no image, the colour is held back; otherwise a solid rectangle would
    // appear in place of the masked shape.
    const bool mask_pending = !box::rare(b).mask_image && mask_url_set(s);
    // The top byte is the alpha, so a fully transparent colour costs no command.
    if (box::rare(b).mask_image && (bg >> 24) && vis && !clip_text) {
        Result<Cmd*> cr = cmd_new(CMD_IMAGE);
        if (cr.status) return cr.status;
        Cmd* c = cr.value;
        gc::set(c, &c->box, b);
        c->x = area[0];
        c->y = area[1];
        c->w = area[2];
        c->h = area[3];
        c->aux1 = image_aux(box::rare(b).mask_image);
        c->color = bg;
        c->variant = VARIANT_MASK;
        c->opacity = b->opacity;
        set_clip(c, b);
        if (uint32_t st = dl_push(list, c)) return st;
    } else if ((bg >> 24) && vis && !clip_text && !mask_pending) {
        Result<Cmd*> cr = cmd_new(CMD_RECT);
        if (cr.status) return cr.status;
        Cmd* c = cr.value;
        gc::set(c, &c->box, b);
        c->x = area[0];
        c->y = area[1];
        c->w = area[2];
        c->h = area[3];
        c->color = bg;
        c->opacity = b->opacity;
        copy_rad(c, rad);
        set_clip(c, b);
        if (uint32_t st = dl_push(list, c)) return st;
    }

    if (vis && !clip_text)
        if (uint32_t st = emit_gradients(list, b, area, rad)) return st;
    // Decides on which side of the inset shadow the image goes: a background below it, replaced
    // content above.
    const bool bg_image = (b->flags & box::bf_bg_image) != 0;
    if (box::rare(b).image && vis && bg_image && !no_color)
        if (uint32_t st = emit_image(list, b, x, y, w, h, area, origin)) return st;
    if (s->has_box_shadow && vis && inset)
        if (uint32_t st = emit_shadow(list, b, s, x, y, w, h, outer)) return st;
    if (box::rare(b).image && vis && !bg_image)
        if (uint32_t st = emit_image(list, b, x, y, w, h, area, origin)) return st;
    if (box::rare(b).control_text && vis)
        if (uint32_t st = emit_control_text(list, b, x, y, w, h)) return st;

    // The factors keep a broken side from counting: a middle piece with only left and right
    // borders gets no command.
    if (vis && (b->border[0] > 0 || cut_r * b->border[1] > 0 || b->border[2] > 0 || cut_l * b->border[3] > 0)) {
        Result<Cmd*> cr = cmd_new(CMD_BORDER);
        if (cr.status) return cr.status;
        Cmd* c = cr.value;
        gc::set(c, &c->style, s);
        gc::set(c, &c->box, b);
        // The command holds no border widths, so the painter needs these bits to leave out the
        // edges this piece lacks.
        c->cut = cut;
        c->x = x;
        c->y = y;
        c->w = w;
        c->h = h;
        c->opacity = b->opacity;
        copy_rad(c, outer);
        set_clip(c, b);
        if (uint32_t st = dl_push(list, c)) return st;
    }

    // Styles 0 and 1 draw no outline, whatever width is set.
    const double ow = s->outline_style != 0 && s->outline_style != 1 ? s->outline_width : 0.0;
    if (ow > 0 && vis) {
        // g reaches from the border edge to the outer edge of the ring: offset 2 and width 3 turn
        // a 100 by 40 box into 110 by 50, starting 5 further left and up. A negative offset pulls
        // the ring inward.
        const double o = s->outline_offset, g = o + ow;
        Result<Cmd*> cr = cmd_new(CMD_BORDER);
        if (cr.status) return cr.status;
        Cmd* c = cr.value;
        gc::set(c, &c->style, s);
        gc::set(c, &c->box, b);
        c->variant = VARIANT_OUTLINE;
        c->x = x - g;
        c->y = y - g;
        c->w = w + 2 * g;
        c->h = h + 2 * g;
        c->opacity = b->opacity;
        // Rounded corners grow with the ring, 8 becoming 13 for g = 5, while square corners stay
        // square. The lower bound matters when a negative g exceeds the radius.
        for (uint32_t i = 0; i < 8; i++) c->radii[i] = outer[i] > 0 ? fmax_(outer[i] + g, 0.0) : 0.0;
        set_clip(c, b);
        if (uint32_t st = dl_push(list, c)) return st;
    }
    return STATUS_OK;
}

}  // namespace display
