// Arbitrary bytes as an SVG image through the whole renderer: XML reader, style sheets, walk,
// gradients, shapes, strokes and text (with DejaVu Sans when it is installed). The first byte
// chooses a raster of at most 64 x 64 pixels; the rest is the document. The image must come out
// finished at that size or not at all, and the size measured without drawing must be one it
// could draw.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "svg/image_svg.h"
#include "text/metrics.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

static const FontSet* schrift() {
    static FontSet set;
    static std::vector<uint8_t> bytes;
    static bool tried = false;
    if (!tried) {
        tried = true;
        metrics::fontset_new(set);
        if (FILE* f = fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb")) {
            uint8_t buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            fclose(f);
            (void)metrics::fontset_load(set, bytes.data(), bytes.size());
        }
    }
    return metrics::fm_present(&set) ? &set : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    uint64_t w = 1 + (data[0] & 63), h = 1 + ((data[0] >> 2) & 63);
    Image img{};
    uint64_t ok = image::svg_zu_bild_gross(data + 1, size - 1, img, schrift(), w, h);
    check(ok == img.ok);
    if (ok) check(img.width == w && img.height == h && img.pixels != nullptr);
    png::image_free(img);
    // Measured without drawing: a size the renderer could draw, or none.
    uint64_t mw = 0, mh = 0, md = 0;
    if (image::svg_masse(data + 1, size - 1, mw, mh, md))
        check(mw >= 1 && mh >= 1 && mw <= uint64_t(image::SVG_SEITE_MAX) && mh <= uint64_t(image::SVG_SEITE_MAX) &&
              (md == 0 || md == 3));
    return 0;
}
