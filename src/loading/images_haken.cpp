// The image module's hooks in the layers below it: the page driver's walks and slices, the
// painter's pixel view, and the decoder of colour emoji stored as PNG.
#include "paint/painter_image.h"
#include "paint/painter_text.h"
#include "loading/images.h"
#include "image/png.h"
#include "page/page.h"

namespace images {

namespace {

void anhaengen(Box* root, ImageStore* store, const Names& names, uint64_t* counter) {
    if (store) attach_images(root, *store, names, counter);
}

void sammeln(Box* root, ImageStore* store, const Names& names, double lazy_limit) {
    if (store) collect_pending(root, *store, names, lazy_limit);
}

void scheibe(uint64_t budget, void (*hook)()) {
    img_scheibe_budget(budget);
    img_zwischen_fn(hook);
    img_null();
}

bool sicht(const Image* image, painter::ImageView& out) {
    // An SVG entry not drawn yet is drawn at its own size for whoever reads its pixels.
    ImageStore* store = nullptr;
    if (cvreg_sync && image) cvreg_sync(image);
    const int64_t svg = image && !image->pixels ? svg_entry(image, &store) : -1;
    if (svg >= 0) image = img_raster(*store, svg);
    if (!image || !png::image_ok(*image) || !image->pixels || image->width == 0 || image->height == 0 ||
        image->width > uint64_t(INT64_MAX) / 4 || image->height > uint64_t(INT64_MAX) / 4)
        return false;
    // Straight R, G, B, A bytes read as little-endian words: red in the low byte.
    out.pixels = reinterpret_cast<const uint32_t*>(image->pixels);
    out.width = int64_t(image->width);
    out.height = int64_t(image->height);
    out.ok = true;
    out.density = image->density >= 2 ? image->density : 1;
    return true;
}

// The SVG image drawn at the device size it is shown at.
bool sicht_gross(const Image* image, int64_t w, int64_t h, painter::ImageView& out) {
    if (w <= 0 || h <= 0) return false;
    return sicht(svg_at_size(image, uint64_t(w), uint64_t(h)), out);
}

bool glyph_decode(const uint8_t* data, uint64_t len, GlyphPixels* out) {
    Image img{};
    if (!png::decode_png(data, len, img)) {
        png::image_free(img);
        return false;
    }
    out->rgba = img.pixels;
    out->width = int64_t(img.width);
    out->height = int64_t(img.height);
    return true;
}

void glyph_release(GlyphPixels* px) {
    if (!px || !px->rgba) return;
    Image img{};
    img.pixels = px->rgba;
    img.capacity = uint64_t(px->width) * uint64_t(px->height) * 4;
    png::image_free(img);
    px->rgba = nullptr;
}

}  // namespace

void img_haken_einsetzen() {
    page::page_bilder_setzen(anhaengen, sammeln, scheibe);
    painter::image_view_setzen(sicht);
    painter::image_sized_setzen(sicht_gross);
    painter::painter_glyph_decoder_setzen(glyph_decode, glyph_release);
}

}  // namespace images
