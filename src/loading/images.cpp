#include "loading/images.h"

#include "image/ico.h"
#include "svg/image_svg.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/webp.h"
#include "page/hit.h"
#include "platform/sys.h"
#include "net/url.h"

namespace images {

namespace {

// The attacher's breath state (one for the process).
uint64_t budget = 0;
void (*zwischen)() = nullptr;
uint64_t breaks = 0;
uint32_t visits = 0;
uint64_t slice_start = 0;
uint64_t last_check = 0;
uint64_t longest = 0;
uint64_t longest_all = 0;

bool lower_is(const uint8_t* p, const char* s, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        uint8_t c = p[i];
        if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
        if (c != uint8_t(s[i])) return false;
    }
    return true;
}

// The stores that keep SVG documents, for the painter's look-ups by image; a store enters on
// its first SVG and leaves when freed.
constexpr uint64_t SVG_STORES_MAX = 8;
ImageStore* g_svg_stores[SVG_STORES_MAX] = {};

bool svg_store_enter(ImageStore& s) {
    for (ImageStore* t : g_svg_stores)
        if (t == &s) return true;
    for (ImageStore*& t : g_svg_stores)
        if (!t) {
            t = &s;
            return true;
        }
    return false;
}

void svg_forget(ImageStore& s, uint64_t i) {
    mem::buf_free(s.svg_src[i]);
    png::image_free(s.svg_sized[i]);
    png::image_new(s.svg_sized[i]);
}

// Sniffs the bytes and decodes them with the first decoder that claims them; an SVG document is
// drawn at its own size.
uint32_t decode_raster(const uint8_t* data, uint64_t len, Image& img, const FontSet* font) {
    if (image::ist_svg(data, len)) return image::svg_zu_bild_gross(data, len, img, font, 0, 0) ? 1 : 0;
    if (jpeg::jpeg_sniff(data, len)) {
        uint32_t reason = 0;
        return jpeg::decode_jpeg(data, len, img, reason) ? 1 : 0;
    }
    if (ico::ico_sniff(data, len)) return ico::decode_ico(data, len, img);
    if (ico::bmp_sniff(data, len)) return ico::bmp_kern(data + 14, len - 14, img, 0);
    if (len >= 16 && webp::tag_is(data, 0, 'R', 'I', 'F', 'F') && webp::tag_is(data, 8, 'W', 'E', 'B', 'P'))
        return webp::decode_webp(data, len, img) ? 1 : 0;
    return png::decode_png(data, len, img);
}

// Entry i from its bytes. An SVG document is only measured and kept, to be drawn when painted (at
// the size it is shown); where it cannot be kept it is drawn at its own size at once.
uint32_t decode_any(ImageStore& s, uint64_t i, const uint8_t* data, uint64_t len) {
    Image& img = s.entries[i];
    if (image::ist_svg(data, len) && svg_store_enter(s)) {
        uint64_t w = 0, h = 0, d = 0;
        mem::buf_append(s.svg_src[i], data, len);
        if (s.svg_src[i].len == len) {
            if (!image::svg_masse(data, len, w, h, d)) {
                svg_forget(s, i);
                return 0;
            }
            img.width = w, img.height = h, img.density = d;
            img.pixels = nullptr, img.capacity = 0;
            img.ok = 1;
            return 1;
        }
        svg_forget(s, i);
    }
    return decode_raster(data, len, img, s.font);
}

// Decodes a PNG, JPEG or WebP file at tw x th (its own size or a smaller one): PNG shrinks row by
// row as it inflates, so the whole raster never exists; a JPEG decodes reduced by teil (1, 2, 4
// or 8) in its transform, and is shrunk further only where that still saves half; WebP shrinks
// after its decode.
uint32_t decode_klein(const uint8_t* data, uint64_t len, Image& img, uint64_t tw, uint64_t th, uint32_t teil) {
    if (len >= 8 && data[0] == 0x89 && data[1] == 'P') return png::decode_png_klein(data, len, img, tw, th);
    Image full;
    png::image_new(full);
    uint32_t reason = 0;
    const bool decoded = jpeg::jpeg_sniff(data, len) ? jpeg::decode_jpeg_teil(data, len, full, reason, teil)
                                                     : decode_raster(data, len, full, nullptr) != 0;
    if (!decoded || !full.ok) {
        png::image_free(full);
        return 0;
    }
    if (tw > full.width) tw = full.width;
    if (th > full.height) th = full.height;
    if ((tw == full.width && th == full.height) || tw * th * 2 > full.width * full.height) {
        img = full;
        return 1;
    }
    const bool ok = png::image_verkleinern(full, tw, th, img);
    png::image_free(full);
    return ok ? 1 : 0;
}

uint64_t be16(const uint8_t* p) { return uint64_t(p[0]) << 8 | p[1]; }
uint64_t le16(const uint8_t* p) { return uint64_t(p[0]) | uint64_t(p[1]) << 8; }
uint64_t le24(const uint8_t* p) { return le16(p) | uint64_t(p[2]) << 16; }

}  // namespace

bool kopf_groesse(const uint8_t* data, uint64_t len, uint64_t& w, uint64_t& h) {
    w = h = 0;
    if (!data) return false;
    if (len >= 24 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G' && data[12] == 'I' &&
        data[13] == 'H' && data[14] == 'D' && data[15] == 'R') {
        w = png::rd_be32(data, 16);
        h = png::rd_be32(data, 20);
    } else if (jpeg::jpeg_sniff(data, len)) {
        // The first frame header, past the segments before it (T.81 B.2).
        uint64_t p = 2;
        while (p + 4 <= len) {
            if (data[p] != 0xFF) return false;
            const uint8_t m = data[p + 1];
            if (m == 0xFF) {
                p++;
                continue;
            }
            if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
                p += 2;
                continue;
            }
            const uint64_t n = be16(data + p + 2);
            if (n < 2) return false;
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                if (p + 9 > len) return false;
                h = be16(data + p + 5);
                w = be16(data + p + 7);
                break;
            }
            if (m == 0xD9 || m == 0xDA) return false;
            p += 2 + n;
        }
        if (w > jpeg::MAX_SIDE || h > jpeg::MAX_SIDE) return false;
    } else if (len >= 30 && webp::tag_is(data, 0, 'R', 'I', 'F', 'F') && webp::tag_is(data, 8, 'W', 'E', 'B', 'P')) {
        if (webp::tag_is(data, 12, 'V', 'P', '8', ' ')) {
            if (data[23] != 0x9D || data[24] != 0x01 || data[25] != 0x2A) return false;
            w = le16(data + 26) & 0x3FFF;
            h = le16(data + 28) & 0x3FFF;
        } else if (webp::tag_is(data, 12, 'V', 'P', '8', 'L')) {
            if (data[20] != 0x2F) return false;
            const uint64_t b = le16(data + 21) | le16(data + 23) << 16;
            w = (b & 0x3FFF) + 1;
            h = ((b >> 14) & 0x3FFF) + 1;
        } else if (webp::tag_is(data, 12, 'V', 'P', '8', 'X')) {
            w = le24(data + 24) + 1;
            h = le24(data + 27) + 1;
        }
    }
    if (w == 0 || h == 0 || w > png::SIDE_MAX || h > png::SIDE_MAX || w * h > png::PIXELS_MAX) {
        w = h = 0;
        return false;
    }
    return true;
}

void ziel_groesse(uint64_t nat_w, uint64_t nat_h, double want_w, double want_h, uint64_t& w, uint64_t& h) {
    w = nat_w;
    h = nat_h;
    if (!(want_w > 0) || !(want_h > 0) || nat_w == 0 || nat_h == 0) return;
    const uint64_t tw = want_w >= double(nat_w) ? nat_w : uint64_t(want_w) + 1;
    const uint64_t th = want_h >= double(nat_h) ? nat_h : uint64_t(want_h) + 1;
    // Shrunk only when that saves at least half: a raster a little larger than drawn costs little
    // and keeps what a box filter would soften.
    if (tw * th * 2 > nat_w * nat_h) return;
    w = tw;
    h = th;
}

// ---- Store

ImageStore& img_store_new(ImageStore& s) {
    for (uint64_t i = 0; i < IMG_STORE_MAX; i++) {
        png::image_new(s.entries[i]);
        s.url_off[i] = s.url_len[i] = s.pend_off[i] = s.pend_len[i] = 0;
        s.decoded[i] = 0;
    }
    s.url_bytes = Buf{nullptr, 0, 0};
    s.pend_bytes = Buf{nullptr, 0, 0};
    s.base = Buf{nullptr, 0, 0};
    s.scratch = Buf{nullptr, 0, 0};
    for (uint64_t i = 0; i < IMG_STORE_MAX; i++) {
        s.svg_src[i] = Buf{nullptr, 0, 0};
        png::image_new(s.svg_sized[i]);
    }
    s.font = nullptr;
    s.count = 0;
    s.pend_count = 0;
    s.view_h = 0;
    s.pend_view = 0;
    s.aufschub = 0;
    s.dpr = 1;
    s.budget = IMG_BUDGET;
    for (uint64_t i = 0; i < IMG_STORE_MAX; i++) {
        s.src[i] = Buf{nullptr, 0, 0};
        s.nat_w[i] = s.nat_h[i] = 0;
        s.top[i] = 1;
        s.bottom[i] = 0;
        s.want_w[i] = s.want_h[i] = 0;
        s.whole[i] = 0;
    }
    return s;
}

uint32_t same_url(const ImageStore& s, uint64_t i, const uint8_t* url, uint64_t url_len) {
    if (i >= s.count || s.url_len[i] != url_len) return 0;
    return url_len == 0 || mem::mem_eq(s.url_bytes.ptr + s.url_off[i], url, url_len) ? 1 : 0;
}

int64_t img_store_find(const ImageStore& s, const uint8_t* url, uint64_t url_len) {
    for (uint64_t i = 0; i < s.count; i++)
        if (same_url(s, i, url, url_len)) return int64_t(i);
    return -1;
}

namespace {

// The device pixels entry i's boxes cover, at most the file's size (the file's size when no box
// gave one, or one reads it whole): a raster at least this large shows it sharp.
void noetig(const ImageStore& s, uint64_t i, uint64_t& nw, uint64_t& nh) {
    nw = s.nat_w[i];
    nh = s.nat_h[i];
    const double d = s.dpr > 0 ? s.dpr : 1;
    const double w = s.want_w[i] * d, h = s.want_h[i] * d;
    if (s.whole[i] || !(w > 0) || !(h > 0) || w >= double(nw) || h >= double(nh)) return;
    // Layout's fractions of a pixel round up; float noise on a whole number does not.
    nw = uint64_t(__builtin_ceil(w - 1e-6));
    nh = uint64_t(__builtin_ceil(h - 1e-6));
}

// Decodes entry i from its kept file at the size its boxes draw it; the state becomes decoded,
// or none when the bytes do not decode.
void entry_decode(ImageStore& s, uint64_t i) {
    Image& img = s.entries[i];
    png::image_free(img);
    png::image_new(img);
    const double d = s.dpr > 0 ? s.dpr : 1;
    uint64_t tw = 0, th = 0, nw = 0, nh = 0;
    if (s.whole[i]) ziel_groesse(s.nat_w[i], s.nat_h[i], 0, 0, tw, th);
    else ziel_groesse(s.nat_w[i], s.nat_h[i], s.want_w[i] * d, s.want_h[i] * d, tw, th);
    noetig(s, i, nw, nh);
    const uint32_t teil = jpeg::jpeg_teiler(s.nat_w[i], s.nat_h[i], nw, nh);
    uint32_t ok = decode_klein(s.src[i].ptr, s.src[i].len, img, tw, th, teil);
    if (!ok || !img.ok) {
        png::image_free(img);
        ok = 0;
    }
    s.decoded[i] = ok ? IMG_DECODED : IMG_NONE;
    if (!ok) mem::buf_free(s.src[i]);  // a file that does not decode is not tried again
    // A header that named another size than the file decodes to: the raster's size holds.
    if (ok && tw == s.nat_w[i] && th == s.nat_h[i]) {
        s.nat_w[i] = img.width;
        s.nat_h[i] = img.height;
    }
}

}  // namespace

int64_t img_store_add(ImageStore& s, const uint8_t* url, uint64_t url_len, const uint8_t* data, uint64_t len) {
    int64_t found = img_store_find(s, url, url_len);
    if (found >= 0) return found;
    if (s.count >= IMG_STORE_MAX || url_len > URL_MAX) return -1;
    const uint64_t i = s.count, off = s.url_bytes.len;
    mem::buf_append(s.url_bytes, url, url_len);
    if (s.url_bytes.len != off + url_len) return -1;  // the key cannot be kept: nothing recorded
    s.url_off[i] = off;
    s.url_len[i] = url_len;
    png::image_new(s.entries[i]);
    s.src[i].len = 0;
    s.top[i] = 1;
    s.bottom[i] = 0;
    s.want_w[i] = s.want_h[i] = 0;
    s.whole[i] = 0;
    s.count = i + 1;
    // A file whose header gives its size waits for the view; layout needs only the size.
    uint64_t w = 0, h = 0;
    if (s.aufschub && data && len && kopf_groesse(data, len, w, h)) {
        mem::buf_append(s.src[i], data, len);
        if (s.src[i].len == len) {
            s.nat_w[i] = w;
            s.nat_h[i] = h;
            s.decoded[i] = IMG_WAITING;
            return int64_t(i);
        }
        mem::buf_free(s.src[i]);  // no memory to keep it: decoded now
    }
    uint32_t ok = data && len ? decode_any(s, i, data, len) : 0;
    if (!ok || !s.entries[i].ok) {
        png::image_free(s.entries[i]);  // nothing half-decoded stays
        svg_forget(s, i);
        ok = 0;
    }
    s.decoded[i] = ok ? IMG_DECODED : IMG_NONE;
    s.nat_w[i] = ok ? s.entries[i].width : 0;
    s.nat_h[i] = ok ? s.entries[i].height : 0;
    return int64_t(i);
}

Image* img_at(ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count || s.decoded[i] != IMG_DECODED) return nullptr;
    return &s.entries[i];
}

Image* img_slot(ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count || s.decoded[i] == IMG_NONE) return nullptr;
    return &s.entries[i];
}

Image* img_raster(ImageStore& s, int64_t i) {
    Image* img = img_at(s, i);
    if (!img || img->pixels || s.svg_src[i].len == 0) return img;
    Image drawn{};
    if (!image::svg_zu_bild_gross(s.svg_src[i].ptr, s.svg_src[i].len, drawn, s.font, 0, 0)) return nullptr;
    // The entry keeps its place (boxes point at it) and takes the pixels.
    *img = drawn;
    return img;
}

int64_t svg_entry(const Image* image, ImageStore** store) {
    if (!image) return -1;
    const uintptr_t a = reinterpret_cast<uintptr_t>(image);
    for (ImageStore* s : g_svg_stores) {
        if (!s) continue;
        const uintptr_t e = reinterpret_cast<uintptr_t>(&s->entries[0]);
        if (a < e || a >= e + sizeof s->entries || (a - e) % sizeof(Image) != 0) continue;
        const uint64_t i = (a - e) / sizeof(Image);
        if (i >= s->count || !s->decoded[i] || s->svg_src[i].len == 0) return -1;
        if (store) *store = s;
        return int64_t(i);
    }
    return -1;
}

const Image* svg_at_size(const Image* image, uint64_t w, uint64_t h) {
    ImageStore* s = nullptr;
    const int64_t i = svg_entry(image, &s);
    if (i < 0 || w == 0 || h == 0) return nullptr;
    Image& sized = s->svg_sized[i];
    if (sized.ok && sized.pixels && sized.width == w && sized.height == h) return &sized;
    Image drawn{};
    if (!image::svg_zu_bild_gross(s->svg_src[i].ptr, s->svg_src[i].len, drawn, s->font, w, h)) return nullptr;
    png::image_free(sized);
    sized = drawn;
    return &sized;
}

uint64_t img_width(const ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count) return 0;
    if (s.decoded[i] == IMG_WAITING || (s.decoded[i] == IMG_DECODED && s.src[i].len))
        return s.nat_w[i];  // the file's size, whatever the raster's
    if (s.decoded[i] != IMG_DECODED) return 0;
    return png::image_nat_w(s.entries[i]);
}

uint64_t img_height(const ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count) return 0;
    if (s.decoded[i] == IMG_WAITING || (s.decoded[i] == IMG_DECODED && s.src[i].len)) return s.nat_h[i];
    if (s.decoded[i] != IMG_DECODED) return 0;
    return png::image_nat_h(s.entries[i]);
}

uint64_t img_store_waiting(const ImageStore& s) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.count; i++) n += s.decoded[i] == IMG_WAITING ? 1 : 0;
    return n;
}

namespace {

// The raster an entry gets at its drawn size.
void ziel_von(const ImageStore& s, uint64_t i, uint64_t& tw, uint64_t& th) {
    const double d = s.dpr > 0 ? s.dpr : 1;
    if (s.whole[i]) ziel_groesse(s.nat_w[i], s.nat_h[i], 0, 0, tw, th);
    else ziel_groesse(s.nat_w[i], s.nat_h[i], s.want_w[i] * d, s.want_h[i] * d, tw, th);
}

// Decoded bytes held by entries that keep their file (the ones the budget can let go).
uint64_t held(const ImageStore& s) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.count; i++)
        if (s.decoded[i] == IMG_DECODED && s.src[i].len) n += s.entries[i].capacity;
    return n;
}

bool in_band(const ImageStore& s, uint64_t i, double top, double bottom) {
    return s.top[i] <= s.bottom[i] && s.bottom[i] >= top && s.top[i] < bottom;
}

// Lets rasters go, farthest from the band first, until the budget holds; never one in the band.
void budget_halten(ImageStore& s, double top, double bottom) {
    if (s.budget == 0) return;
    for (uint64_t have = held(s); have > s.budget;) {
        int64_t far = -1;
        double far_d = -1;
        for (uint64_t i = 0; i < s.count; i++) {
            if (s.decoded[i] != IMG_DECODED || !s.src[i].len || in_band(s, i, top, bottom)) continue;
            // Unknown places count as farthest: nothing shows them where the walk could see.
            const double d = s.top[i] > s.bottom[i] ? 1e300 : s.top[i] >= bottom ? s.top[i] - bottom : top - s.bottom[i];
            if (d > far_d) {
                far_d = d;
                far = int64_t(i);
            }
        }
        if (far < 0) return;
        have -= s.entries[far].capacity;
        png::image_free(s.entries[far]);
        s.decoded[far] = IMG_WAITING;
    }
}

}  // namespace

uint64_t img_nachholen(ImageStore& s, double top, double bottom, bool any_one) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.count; i++) {
        if (!in_band(s, i, top, bottom)) continue;
        if (s.decoded[i] == IMG_WAITING) {
            entry_decode(s, i);
            n++;
        } else if (s.decoded[i] == IMG_DECODED && s.src[i].len) {
            // Drawn larger than its raster (a zoom, a wider window, another box with the same
            // address): decoded again, sharper. Every raster is made at least as large as the
            // pixels it covered then, so an unchanged page decodes nothing again.
            uint64_t nw = 0, nh = 0;
            noetig(s, i, nw, nh);
            const Image& im = s.entries[i];
            if ((nw > im.width || nh > im.height) && (im.width < s.nat_w[i] || im.height < s.nat_h[i])) {
                entry_decode(s, i);
                n++;
            }
        }
    }
    budget_halten(s, top, bottom);
    if (n == 0 && any_one)
        for (uint64_t i = 0; i < s.count; i++) {
            if (s.decoded[i] != IMG_WAITING) continue;
            uint64_t tw = 0, th = 0;
            ziel_von(s, i, tw, th);
            if (s.budget && held(s) + tw * th * 4 > s.budget) continue;  // it waits for the view
            entry_decode(s, i);
            return 1;
        }
    return n;
}

uint64_t img_store_count(const ImageStore& s) { return s.count; }

uint64_t img_store_decoded(const ImageStore& s) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.count; i++) n += s.decoded[i] == IMG_DECODED ? 1 : 0;
    return n;
}

void img_store_reset(ImageStore& s) {
    for (uint64_t i = 0; i < s.count; i++) {
        png::image_free(s.entries[i]);
        mem::buf_free(s.src[i]);
        s.decoded[i] = IMG_NONE;
        svg_forget(s, i);
    }
    s.count = 0;
    s.pend_count = 0;
    s.pend_view = 0;
    s.url_bytes.len = 0;
    s.pend_bytes.len = 0;
}

void img_store_free(ImageStore& s) {
    for (uint64_t i = 0; i < s.count; i++) {
        png::image_free(s.entries[i]);
        mem::buf_free(s.src[i]);
        s.decoded[i] = IMG_NONE;
        svg_forget(s, i);
    }
    for (ImageStore*& t : g_svg_stores)
        if (t == &s) t = nullptr;
    s.count = 0;
    s.pend_count = 0;
    mem::buf_free(s.url_bytes);
    mem::buf_free(s.pend_bytes);
    mem::buf_free(s.base);
    mem::buf_free(s.scratch);
}

void img_store_seite(ImageStore& s, const uint8_t* base, uint64_t base_len) {
    img_store_reset(s);
    s.base.len = 0;
    if (base && base_len) mem::buf_append(s.base, base, base_len);
}

bool img_resolve(const ImageStore& s, const uint8_t* href, uint64_t href_len, Buf& out) {
    out.len = 0;
    if (href_len == 0) return false;
    if (hit::url_aufloesen) {
        if (!hit::url_aufloesen(s.base.ptr, s.base.len, href, href_len, out)) return false;
    } else {
        // Without the URL parser only an address that is absolute already (data: included) is kept.
        if (url::scheme_len(href, href_len) == 0) return false;
        mem::buf_append(out, href, href_len);
        if (out.len != href_len) return false;
    }
    // One image per address: a fragment names no other bytes (a data: URL keeps its text whole).
    if (!(out.len >= 5 && (out.ptr[0] | 0x20) == 'd' && (out.ptr[1] | 0x20) == 'a' && (out.ptr[2] | 0x20) == 't' &&
          (out.ptr[3] | 0x20) == 'a' && out.ptr[4] == ':'))
        out.len = hit::without_fragment(out.ptr, out.len);
    return out.len > 0;
}

// ---- data: URLs

int32_t hexv(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t b64v(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

uint32_t data_url_bytes(const uint8_t* url, uint64_t len, Buf& out) {
    if (!url || len < 5 || !lower_is(url, "data:", 5)) return 0;
    uint64_t comma = 5;
    while (comma < len && url[comma] != ',') comma++;
    if (comma >= len) return 0;
    const bool b64 = comma >= 12 && lower_is(url + comma - 7, ";base64", 7);
    Buf scratch{nullptr, 0, 0};
    mem::buf_reserve(scratch, len - comma);
    if (len - comma - 1 > 0 && scratch.cap < len - comma - 1) return 0;  // no memory
    for (uint64_t i = comma + 1; i < len; i++) {
        uint8_t c = url[i];
        if (c == '%' && len - i >= 3 && hexv(url[i + 1]) >= 0 && hexv(url[i + 2]) >= 0) {
            c = uint8_t(hexv(url[i + 1]) * 16 + hexv(url[i + 2]));
            i += 2;
        }
        scratch.ptr[scratch.len++] = c;
    }
    const uint64_t before = out.len;
    if (!b64) {
        mem::buf_append(out, scratch.ptr, scratch.len);
        const bool kept = out.len == before + scratch.len;
        mem::buf_free(scratch);
        return kept ? 1 : 0;
    }
    mem::buf_reserve(out, out.len + scratch.len / 4 * 3 + 3);
    uint32_t acc = 0, bits = 0;
    for (uint64_t i = 0; i < scratch.len; i++) {
        int32_t v = b64v(scratch.ptr[i]);
        if (v < 0) continue;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            mem::buf_push(out, uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    mem::buf_free(scratch);
    return out.len > 0 ? 1 : 0;
}

// ---- Breath

uint64_t now_us_img() { return sys::now_us(); }
void ruf_img(void (*hook)()) {
    if (hook) hook();
}
void img_scheibe_budget(uint64_t us) { budget = us; }
void img_zwischen_fn(void (*hook)()) { zwischen = hook; }

void img_null() {
    breaks = 0;
    visits = 0;
    slice_start = last_check = now_us_img();
    longest = 0;
    longest_all = 0;
}

uint64_t img_rufe() { return breaks; }
uint64_t img_laengste() { return longest_all; }

void img_atem_vielleicht() {
    visits++;
    if (budget == 0) return;
    const uint64_t now = now_us_img();
    const uint64_t step = now - last_check;
    if (step > longest_all) longest_all = step;
    if ((now - slice_start) + longest >= budget) {
        breaks++;
        ruf_img(zwischen);
        slice_start = now_us_img();
        longest = 0;
    } else if (step > longest) {
        longest = step;
    }
    last_check = now_us_img();
}

}  // namespace images
