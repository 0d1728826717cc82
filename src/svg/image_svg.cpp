/*
 * Recognises SVG bytes, measures them and renders them into straight RGBA pixels. Both measuring
 * and rendering parse the bytes into a tree and ask svg_groesse for the intrinsic size; own_size
 * then picks the raster, so the two agree when no size is requested. Rendering paints the tree
 * onto a premultiplied canvas and converts that row by row into the image. Tree, painter and
 * canvas are temporary, and only the image's pixels outlive the call.
 */
#include "svg/image_svg.h"

#include "graphics/canvas.h"
#include "svg/paint.h"
#include "svg/xml.h"

namespace image {

uint64_t ist_svg(const uint8_t* bytes, uint64_t len) {
    uint64_t p = 0;
    for (int pass = 0; pass < 8; pass++) {
        while (p < len) {
            uint8_t c = lies(bytes, p);
            // The last three values are the bytes of a UTF-8 byte order mark, skipped one by one
            // like white space.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xEF || c == 0xBB || c == 0xBF)
                p++;
            else
                break;
        }
        // At least four bytes must remain, which covers the reads up to p + 3 below.
        if (len - p < 4 || lies(bytes, p) != '<') return 0;
        if (klein(lies(bytes, p + 1)) == 's' && klein(lies(bytes, p + 2)) == 'v' && klein(lies(bytes, p + 3)) == 'g')
            return 1;
        uint8_t n = lies(bytes, p + 1);
        if (n != '?' && n != '!') return 0;
        while (p < len && lies(bytes, p) != '>') p++;
        if (p >= len) return 0;
        p++;
    }
    return 0;
}

namespace {

// The raster size of a document of intrinsic size iw x ih drawn at its own size: three times
// over with density 3 when that stays small, else once.
void own_size(double iw, double ih, int64_t& w, int64_t& h, uint64_t& dichte) {
    // Sizes beyond the raster cap are cut before they become integers.
    double fw = iw + 0.5, fh = ih + 0.5;
    // Rounds to the nearest pixel. A NaN size fails the comparison and becomes 0, which is raised
    // to 1 below.
    w = fw >= 1.0 ? (fw < 1e9 ? int64_t(fw) : int64_t(1e9)) : 0;
    h = fh >= 1.0 ? (fh < 1e9 ? int64_t(fh) : int64_t(1e9)) : 0;
    dichte = 0;
    // The side tests come first and keep the product small enough not to overflow. 24 x 24 becomes
    // 72 x 72 with density 3; 342 x 342 would need 1052676 pixels, over the limit, and stays
    // single with density 0.
    if (w >= 1 && h >= 1 && 3 * w <= SVG_SEITE_MAX && 3 * h <= SVG_SEITE_MAX && 9 * w * h <= SVG_DREIFACH_MAX) {
        w *= 3;
        h *= 3;
        dichte = 3;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // Each side is cut by itself, so 4000 x 1000 becomes 2048 x 1000.
    if (w > SVG_SEITE_MAX) w = SVG_SEITE_MAX;
    if (h > SVG_SEITE_MAX) h = SVG_SEITE_MAX;
}

}  // namespace

// On failure width, height and dichte are left untouched.
uint64_t svg_masse(const uint8_t* bytes, uint64_t len, uint64_t& width, uint64_t& height, uint64_t& dichte) {
    Baum baum;
    xml::baum_neu(baum);
    xml::baum_init(baum);
    double iw = 300.0, ih = 150.0;
    const bool ok = xml::zerteile_xml(baum, bytes, len) && paint::svg_groesse(baum, iw, ih);
    xml::baum_frei(baum);
    if (!ok) return 0;
    int64_t w = 0, h = 0;
    own_size(iw, ih, w, h, dichte);
    width = uint64_t(w);
    height = uint64_t(h);
    return 1;
}

uint64_t svg_zu_bild_gross(const uint8_t* bytes, uint64_t len, Image& img, const FontSet* font, uint64_t req_w,
                           uint64_t req_h) {
    // Stays 0 through every failing exit and is set only after the last row is converted.
    img.ok = 0;
    Baum baum;
    xml::baum_neu(baum);
    xml::baum_init(baum);
    if (!xml::zerteile_xml(baum, bytes, len)) {
        xml::baum_frei(baum);
        return 0;
    }
    double iw = 300.0, ih = 150.0;
    if (!paint::svg_groesse(baum, iw, ih)) {
        xml::baum_frei(baum);
        return 0;
    }
    int64_t w, h;
    uint64_t dichte = 0;
    // Both sides must be given; a single zero falls back to the document's own size. A requested
    // size keeps density 0.
    if (req_w != 0 && req_h != 0) {
        // Compared while still unsigned, so a huge request cannot turn negative in the cast.
        w = req_w > uint64_t(SVG_SEITE_MAX) ? SVG_SEITE_MAX : int64_t(req_w);
        h = req_h > uint64_t(SVG_SEITE_MAX) ? SVG_SEITE_MAX : int64_t(req_h);
    } else {
        own_size(iw, ih, w, h, dichte);
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (w > SVG_SEITE_MAX) w = SVG_SEITE_MAX;
    if (h > SVG_SEITE_MAX) h = SVG_SEITE_MAX;
    Canvas c;
    canvas::canvas_new(c);
    if (!canvas::canvas_init(c, w, h)) {
        xml::baum_frei(baum);
        return 0;
    }
    // A fresh surface is already transparent: clearing it would only touch every page.
    Maler m;
    paint::maler_neu(m);
    bool ok = paint::maler_init(m, c);
    if (ok) {
        m.schrift = font;
        paint::male_baum(m, baum, 0.0, 0.0, double(w), double(h));
    }
    paint::maler_frei(m);
    xml::baum_frei(baum);
    // ok is tested first, so no pixels are allocated when the painter could not be set up.
    if (!ok || !png::image_alloc(img, uint64_t(w), uint64_t(h))) {
        canvas::canvas_free(c);
        return 0;
    }
    img.density = dichte;
    for (int64_t y = 0; y < h; y++) {
        const uint8_t* src = canvas::canvas_row(c, y);
        uint8_t* dst = img.pixels + uint64_t(y) * uint64_t(w) * 4;
        for (int64_t x = 0; x < w; x++) {
            uint32_t px = canvas::load_px(src + 4 * x);
            uint32_t a = px >> 24;
            if (a == 255 || a == 0) {
                // Opaque pixels are the same straight; transparent ones are all zero.
                canvas::store_px(dst + 4 * x, a == 0 ? 0 : px);
                continue;
            }
            uint32_t r = px & 255, g = (px >> 8) & 255, b = (px >> 16) & 255;
            // Undoes the premultiplication, rounding down: 64 at alpha 128 becomes 127. A channel
            // larger than its alpha would pass 255, hence the caps below.
            r = r * 255 / a;
            g = g * 255 / a;
            b = b * 255 / a;
            dst[4 * x] = uint8_t(r > 255 ? 255 : r);
            dst[4 * x + 1] = uint8_t(g > 255 ? 255 : g);
            dst[4 * x + 2] = uint8_t(b > 255 ? 255 : b);
            dst[4 * x + 3] = uint8_t(a);
        }
    }
    canvas::canvas_free(c);
    img.ok = 1;
    return 1;
}

uint64_t svg_zu_bild(const uint8_t* bytes, uint64_t len, Image& img, const FontSet* font) {
    return svg_zu_bild_gross(bytes, len, img, font, 0, 0);
}

}  // namespace image
