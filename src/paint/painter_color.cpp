// Colour glyphs: COLR layers with their CPAL colours and CBDT bitmaps, built once as straight
// ARGB blocks, kept in the glyph cache and copied on whole pixels.
#include "paint/painter_text.h"
#include "text/ttf.h"

namespace painter {

namespace {

uint64_t g_emoji_drawn = 0;
uint64_t g_emoji_built = 0;
// Both hooks are set by painter_glyph_decoder_setzen. Without g_decode bitmap glyphs fail to
// build; g_release may be null.
GlyphDecodeFn g_decode = nullptr;
GlyphReleaseFn g_release = nullptr;

constexpr uint64_t COLOR_MAX_PIXELS = 0x100000;  // color_buf holds this many words
constexpr int64_t BITMAP_SIDE_MAX = 16384;

int64_t imin(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t imax(int64_t a, int64_t b) { return a > b ? a : b; }

// Copying the bytes avoids any demand on the alignment of the block pointer.
uint32_t ld32(const uint8_t* p) {
    uint32_t w;
    __builtin_memcpy(&w, p, 4);
    return w;
}

// A pixel block of at most COLOR_MAX_PIXELS from floating edges; false when too large or not finite.
bool block_of(double x0, double y0, double x1, double y1, int64_t pad, int64_t* bx0, int64_t* by0, int64_t* w,
              int64_t* h) {
    // Written as a negated condition so that a NaN edge is refused along with the huge ones.
    if (!(x0 > -9e15 && x1 < 9e15 && y0 > -9e15 && y1 < 9e15)) return false;
    const double fx0 = ffloor(x0) - double(pad), fy0 = ffloor(y0) - double(pad);
    // The padding counts on both sides: edges 10.3 and 14.2 with pad 1 start at 9 and give a width
    // of 7, columns 9 to 15.
    const double fw = fceil2(x1) - fx0 + double(pad), fh = fceil2(y1) - fy0 + double(pad);
    // Each side is limited before the casts, so the product in the final test cannot overflow.
    if (!(fw <= double(COLOR_MAX_PIXELS)) || !(fh <= double(COLOR_MAX_PIXELS))) return false;
    *bx0 = int64_t(fx0);
    *by0 = int64_t(fy0);
    *w = imax(1, int64_t(fw));
    *h = imax(1, int64_t(fh));
    return uint64_t(*w) * uint64_t(*h) <= COLOR_MAX_PIXELS;
}

// Goes over the layers twice: first to join their bounds in font units, then to rasterise each one
// and lay it over the earlier ones in p.color_buf. It overwrites p.raster_b and p.color_buf, and
// the offsets it returns are relative to x and y.
bool build_colr(Painter& p, const Font& font, uint32_t glyph, uint32_t color, int32_t* left, int32_t* top,
                int64_t* bw, int64_t* bh, int64_t x, int64_t y, double size) {
    uint32_t first = 0, count = 0;
    if (!ttf::font_colr_find(font, glyph, &first, &count)) return false;
    const uint32_t upem = ttf::font_upem(font);
    if (upem == 0) return false;
    const double s = size / double(upem);
    bool found = false;
    int32_t ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t lg = 0, pal = 0;
        ttf::font_colr_layer(font, first + i, &lg, &pal);
        uint64_t off = 0, len = 0;
        // The glyph header takes 10 bytes, with the bounds as four signed 16-bit values from
        // offset 2. A layer without an outline has no header and adds nothing to the box.
        if (!ttf::glyph_range(font, lg, &off, &len) || len < 10) continue;
        const int32_t a = ttf::rds16(font, off + 2), b = ttf::rds16(font, off + 4);
        const int32_t c = ttf::rds16(font, off + 6), d = ttf::rds16(font, off + 8);
        if (!found || a < ux0) ux0 = a;
        if (!found || b < uy0) uy0 = b;
        if (!found || c > ux1) ux1 = c;
        if (!found || d > uy1) uy1 = d;
        found = true;
    }
    if (!found) return false;
    // Font y grows upwards and surface y downwards, so the largest font y gives the top edge: with
    // Y 100, s 0.02 and uy1 800 the top lies at 84.
    const double X = double(x), Y = double(y);
    int64_t bx0, by0, w, h;
    // One spare pixel on every side.
    if (!block_of(X + ux0 * s, Y - uy1 * s, X + ux1 * s, Y - uy0 * s, 1, &bx0, &by0, &w, &h)) return false;
    uint32_t* words = reinterpret_cast<uint32_t*>(p.color_buf);
    null_words(words, uint64_t(w * h));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t lg = 0, pal = 0;
        ttf::font_colr_layer(font, first + i, &lg, &pal);
        uint32_t lc = 0;
        // A layer without a palette colour takes the text colour, which is why paint_color_glyph
        // adds that colour to the cache key of such glyphs.
        if (!ttf::font_cpal_argb(font, pal, &lc)) lc = color;
        if (!raster::raster_begin(p.raster_b, w, h, double(bx0), double(by0))) continue;
        (void)ttf::outline_at(font, lg, p.raster_b, p.glyph_buf, GLYPH_BUF_BYTES, 0, X, Y, s, 1, 0, 0, 1, 0, 0);
        raster::raster_finish(p.raster_b);
        colr_layer_into(p, words, h, w, lc);
    }
    // The layers were composited with premultiplied colour, but the finished block holds straight
    // ARGB, so this must follow the last layer.
    words_unpremultiply(words, uint64_t(w * h));
    *left = int32_t(bx0 - x);
    *top = int32_t(by0 - y);
    *bw = w;
    *bh = h;
    return true;
}

// Each target pixel takes the area-weighted average of the image pixels under it.
void scale_bitmap(const GlyphPixels& img, uint32_t* words, int64_t w, int64_t h, double bx0, double by0, double X0,
                  double Y0, double g) {
    // g is the number of surface pixels per image pixel, so P is the area of one surface pixel
    // measured in image pixels: 4 when g is 0.5.
    const double P = 1.0 / (g * g);
    const int64_t iw = img.width, ih = img.height;
    for (int64_t r = 0; r < h; r++) {
        const double v0 = (by0 + double(r) - Y0) / g, v1 = (by0 + double(r) + 1 - Y0) / g;
        // Clamped to the image; a target row wholly outside it gets an empty range and comes out
        // transparent.
        const int64_t j0 = imax(0, int64_t(ffloor(v0))), j1 = imin(ih, int64_t(fceil2(v1)));
        for (int64_t k = 0; k < w; k++) {
            const double u0 = (bx0 + double(k) - X0) / g, u1 = (bx0 + double(k) + 1 - X0) / g;
            const int64_t i0 = imax(0, int64_t(ffloor(u0))), i1 = imin(iw, int64_t(fceil2(u1)));
            double SA = 0, SR = 0, SG = 0, SB = 0;
            for (int64_t j = j0; j < j1; j++) {
                const double oy = canvas::overlap(double(j), double(j + 1), v0, v1);
                if (!(oy > 0)) continue;
                const uint8_t* row = img.rgba + (j * iw) * 4;
                for (int64_t i = i0; i < i1; i++) {
                    const double a = oy * canvas::overlap(double(i), double(i + 1), u0, u1);
                    if (!(a > 0)) continue;
                    const uint8_t* q = row + i * 4;
                    const double al = double(q[3]);
                    SA += a * al;
                    // Colour is weighted by alpha so that the hidden colour of transparent pixels
                    // does not tint the result.
                    SR += a * double(q[0]) * al / 255.0;
                    SG += a * double(q[1]) * al / 255.0;
                    SB += a * double(q[2]) * al / 255.0;
                }
            }
            // Divides by the full pixel area, not just the part over the image, so pixels on the
            // image's border fade out.
            const double avg = SA / P;
            uint32_t word = 0;
            // Alpha below 0.5 would round to 0, and the test also keeps the divisions by sa away
            // from zero. For a pixel half over opaque red and half over transparent, SA / P and SR
            // / P are both 127.5, giving alpha 128 and full red 255.
            if (avg >= 0.5) {
                const double sa = SA / P;
                word = uint32_t(clamp255(sa)) << 24 | uint32_t(clamp255((SR / P) * 255.0 / sa)) << 16 |
                       uint32_t(clamp255((SG / P) * 255.0 / sa)) << 8 | uint32_t(clamp255((SB / P) * 255.0 / sa));
            }
            words[r * w + k] = word;
        }
    }
}

bool build_bitmap(Painter& p, const Font& font, uint32_t glyph, int32_t* left, int32_t* top, int64_t* bw,
                  int64_t* bh, int64_t x, int64_t y, double size) {
    const uint32_t ppem = ttf::font_cb_ppem(font);
    if (ppem == 0) return false;
    uint64_t off = 0, len = 0;
    int32_t gw = 0, gh = 0, bearx = 0, beary = 0;
    if (!ttf::font_cbdt_glyph(font, glyph, &off, &len, &gw, &gh, &bearx, &beary)) return false;
    // The offset is checked first so that font.len - off cannot wrap around.
    if (off > font.len || len > font.len - off || !g_decode) return false;
    // Starts out null and zero, so the release hook gets defined values even if the decoder fails
    // without filling it.
    GlyphPixels img{nullptr, 0, 0};
    const bool decoded = g_decode(font.data + off, len, &img);
    bool ok = decoded && img.rgba && img.width > 0 && img.height > 0 && img.width <= BITMAP_SIDE_MAX &&
              img.height <= BITMAP_SIDE_MAX;
    int64_t bx0 = 0, by0 = 0, w = 0, h = 0;
    double X0 = 0, Y0 = 0;
    const double g = size / double(ppem);
    if (ok) {
        // The bearings are in pixels of the bitmap's own size and beary counts upwards from the
        // baseline. With size 32 and ppem 128, g is 0.25, so bearings 4 and 100 put the corner 1
        // right of x and 25 above y.
        X0 = double(x) + g * bearx;
        Y0 = double(y) - g * beary;
        ok = block_of(X0, Y0, X0 + g * double(img.width), Y0 + g * double(img.height), 0, &bx0, &by0, &w, &h);
    }
    if (ok) {
        scale_bitmap(img, reinterpret_cast<uint32_t*>(p.color_buf), w, h, double(bx0), double(by0), X0, Y0, g);
        *left = int32_t(bx0 - x);
        *top = int32_t(by0 - y);
        *bw = w;
        *bh = h;
    }
    if (g_release) g_release(&img);  // the decoded pixels go back whatever happened
    return ok;
}

}  // namespace

// Rounds halves up and limits to 0 to 255; NaN gives 0.
int32_t clamp255(double x) {
    const double v = x + 0.5;
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return int32_t(v);
}

void null_words(uint32_t* words, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) words[i] = 0;
}

// Lays one colour over the block through the coverage in p.raster_b, which must be finished and
// have the same rows and columns. The words are premultiplied: opaque red at coverage 0.5 on an
// empty word gives 0x80800000, which words_unpremultiply turns into 0x80FF0000.
void colr_layer_into(Painter& p, uint32_t* words, int64_t rows, int64_t columns, uint32_t color) {
    const double A = double(color >> 24), R = double((color >> 16) & 255), G = double((color >> 8) & 255),
                 B = double(color & 255);
    for (int64_t r = 0; r < rows; r++) {
        const double* cov = raster::raster_cov_row(p.raster_b, r);
        for (int64_t k = 0; k < columns; k++) {
            double c = cov[k];
            if (!(c > 0)) continue;
            if (c > 1) c = 1;
            const double wgt = c * A / 255.0, rest = 1 - wgt;
            uint32_t& d = words[r * columns + k];
            const double Ad = double(d >> 24), Rd = double((d >> 16) & 255), Gd = double((d >> 8) & 255),
                         Bd = double(d & 255);
            d = uint32_t(clamp255(wgt * 255 + rest * Ad)) << 24 | uint32_t(clamp255(wgt * R + rest * Rd)) << 16 |
                uint32_t(clamp255(wgt * G + rest * Gd)) << 8 | uint32_t(clamp255(wgt * B + rest * Bd));
        }
    }
}

void words_unpremultiply(uint32_t* words, uint64_t count) {
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t c = words[i], a = c >> 24;
        // With alpha 0 there is nothing to divide by, and with 255 both forms are equal.
        if (a == 0 || a == 255) continue;
        uint32_t out = a << 24;
        for (int sh = 0; sh <= 16; sh += 8)
            out |= uint32_t(clamp255(double((c >> sh) & 255) * 255.0 / double(a))) << sh;
        words[i] = out;
    }
}

bool color_glyph_build(Painter& p, const Font& font, uint32_t glyph, uint32_t color, int32_t* left, int32_t* top,
                       int64_t* w, int64_t* h, int64_t x, int64_t y, double size) {
    // Also refuses a NaN size. Both builders write into color_buf without testing it again.
    if (!p.color_buf || !(size > 0) || !(size < 1e6)) return false;
    bool ok;
    if (ttf::font_has_colr(font)) {
        uint32_t first = 0, count = 0;
        // A glyph without a COLR entry may still have a bitmap. One that has an entry but fails to
        // build is not retried as a bitmap.
        if (ttf::font_colr_find(font, glyph, &first, &count))
            ok = build_colr(p, font, glyph, color, left, top, w, h, x, y, size);
        else
            ok = build_bitmap(p, font, glyph, left, top, w, h, x, y, size);
    } else {
        ok = build_bitmap(p, font, glyph, left, top, w, h, x, y, size);
    }
    if (ok) g_emoji_built++;
    return ok;
}

namespace {

// Whether a layer of the glyph's COLR entry is drawn in the text colour (palette index 0xFFFF, or
// one the palette lacks, as build_colr reads it).
bool colr_takes_text_color(const Font& font, uint32_t glyph) {
    uint32_t first = 0, count = 0;
    if (!ttf::font_has_colr(font) || !ttf::font_colr_find(font, glyph, &first, &count)) return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t lg = 0, pal = 0, argb = 0;
        ttf::font_colr_layer(font, first + i, &lg, &pal);
        // Follows the same lookup as build_colr, and the two must stay in step: a missed layer
        // would let a block in one text colour be reused for another.
        if (!ttf::font_cpal_argb(font, pal, &argb)) return true;
    }
    return false;
}

}  // namespace

// Finds the block in the cache or builds it, then blends the part inside the clip. False means
// that nothing was drawn; a glyph entirely outside the clip still returns true and counts as
// drawn.
bool paint_color_glyph(Painter& p, const Font& font, uint32_t face, uint32_t glyph, uint32_t color, int64_t clip_x0,
                       int64_t clip_y0, int64_t clip_x1, int64_t clip_y1, bool fast, int64_t in_x0, int64_t in_y0,
                       int64_t in_x1, int64_t in_y1, double pen_x, double baseline_y, double size, double opacity) {
    if (!(size > 0) || !p.ok) return false;
    // The pen is rounded to whole pixels, so one cached block serves each position and the key
    // needs no fraction of a pixel.
    const int64_t X = int64_t(ffloor(pen_x + 0.5)), Y = int64_t(ffloor(baseline_y + 0.5));
    // Sizes are keyed in quarter steps: 16.1 gives 64 and shares the block of 16.0, while 16.2
    // gives 65. The limits are applied before the cast.
    const double qd = size * 4 + 0.5;
    const uint32_t q = qd >= 65535 ? 65535 : qd < 1 ? 1 : uint32_t(qd);
    uint64_t key = gcache::gcache_key(face | gcache::COLOR_FACE, glyph, q, 0, 0, 0);
    if (colr_takes_text_color(font, glyph)) key = gcache::gcache_key_farbe(key, color);
    int32_t left = 0, top = 0;
    uint32_t bw = 0, bh = 0;
    const uint8_t* block = gcache::gcache_find(p.gcache, key, &left, &top, &bw, &bh);
    // The cache counts width in bytes, four to a pixel, as the gcache_put call below passes it.
    int64_t w = bw / 4, h = bh;
    if (!block) {
        if (!color_glyph_build(p, font, glyph, color, &left, &top, &w, &h, X, Y, size)) return false;
        block = gcache::gcache_put(p.gcache, key, left, top, uint32_t(4 * w), uint32_t(h), p.color_buf);
        // If the cache does not take the block, it is painted straight from color_buf, which still
        // holds the glyph just built.
        if (!block) block = p.color_buf;
    }
    const int64_t OX = X + left, OY = Y + top;
    // The clip in block coordinates: with OX 10 and clip_x0 14 the first column is 4. A block
    // outside the clip gives an empty range.
    const int64_t r0 = imax(0, clip_y0 - OY), r1 = imin(h, clip_y1 - OY);
    const int64_t k0 = imax(0, clip_x0 - OX), k1 = imin(w, clip_x1 - OX);
    g_emoji_drawn++;
    Canvas& cv = p.canvas;
    for (int64_t r = r0; r < r1; r++) {
        const int64_t yy = OY + r;
        for (int64_t k = k0; k < k1; k++) {
            const uint32_t c = ld32(block + (r * w + k) * 4);
            if ((c >> 24) == 0) continue;
            const uint32_t col = opacity < 1 ? with_alpha(c, opacity) : c;
            // Counts pixels by the glyph's own alpha, before opacity is applied and before those
            // at negative coordinates are dropped.
            if ((c >> 24) >= 128) p.glyph_ink++;
            const int64_t xx = OX + k;
            if (xx < 0 || yy < 0) continue;
            // The direct path writes to the pixel memory without a further bounds check, so the
            // caller's inner rectangle must lie within the canvas. Pixels outside it go through
            // canvas_blend.
            if (fast && xx >= in_x0 && xx < in_x1 && yy >= in_y0 && yy < in_y1) {
                // Opacity can bring a faint pixel down to alpha 0, which would change nothing.
                if ((col >> 24) == 0) continue;
                canvas::px_add_blend(1);
                uint8_t* px = cv.pixels + (yy * cv.width + xx) * 4;
                canvas::store_px(px, canvas::over_word(canvas::load_px(px), col));
            } else {
                canvas::canvas_blend(cv, xx, yy, col, 1.0);
            }
        }
    }
    return true;
}

uint64_t painter_emoji_drawn() { return g_emoji_drawn; }
uint64_t painter_emoji_built() { return g_emoji_built; }

// The hooks belong together: release is handed the pixels that decode produced, so they are
// replaced as a pair. A null decode turns bitmap glyphs off, but blocks already in the cache are
// still painted.
void painter_glyph_decoder_setzen(GlyphDecodeFn decode, GlyphReleaseFn release) {
    g_decode = decode;
    g_release = release;
}

}  // namespace painter
