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

// Sniffs the bytes and decodes them with the first decoder that claims them. An SVG document is
// only measured and kept, to be drawn when painted (at the size it is shown); where it cannot be
// kept it is drawn at its own size at once.
uint32_t decode_any(ImageStore& s, uint64_t i, const uint8_t* data, uint64_t len) {
    Image& img = s.entries[i];
    const FontSet* font = s.font;
    if (image::ist_svg(data, len)) {
        uint64_t w = 0, h = 0, d = 0;
        if (svg_store_enter(s)) {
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
        return image::svg_zu_bild_gross(data, len, img, font, 0, 0) ? 1 : 0;
    }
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

}  // namespace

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
    uint32_t ok = data && len ? decode_any(s, i, data, len) : 0;
    if (!ok || !s.entries[i].ok) {
        png::image_free(s.entries[i]);  // nothing half-decoded stays
        svg_forget(s, i);
        ok = 0;
    }
    s.decoded[i] = uint8_t(ok ? 1 : 0);
    s.count = i + 1;
    return int64_t(i);
}

Image* img_at(ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count || !s.decoded[i]) return nullptr;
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
    if (i < 0 || uint64_t(i) >= s.count || !s.decoded[i]) return 0;
    return png::image_nat_w(s.entries[i]);
}

uint64_t img_height(const ImageStore& s, int64_t i) {
    if (i < 0 || uint64_t(i) >= s.count || !s.decoded[i]) return 0;
    return png::image_nat_h(s.entries[i]);
}

uint64_t img_store_count(const ImageStore& s) { return s.count; }

uint64_t img_store_decoded(const ImageStore& s) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < s.count; i++) n += s.decoded[i];
    return n;
}

void img_store_reset(ImageStore& s) {
    for (uint64_t i = 0; i < s.count; i++) {
        png::image_free(s.entries[i]);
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
