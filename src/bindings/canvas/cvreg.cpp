// The canvas registry: one table for the program, emptied for each new document.
#include "bindings/canvas/cvreg.h"

#include "foundation/mem.h"

namespace cvreg {

namespace {

// Links canvas elements to their surfaces through parallel arrays in g_reg, where one index names
// the same entry in each array. Registering or drawing sets the dirty flag; sync_at then turns the
// premultiplied surface into a straight-alpha image and clears it. The first image of an entry
// comes from cvreg_image_of, after which cvreg_sync can find the entry by that image. Surfaces are
// borrowed, while images belong to the table until cvreg_reset.
constexpr uint64_t PAGE = 4096;

CanvasRegistry g_reg{};

// Frees the pixels but keeps the Image record. The size passed to heap_free is recomputed from
// capacity, so capacity must still hold the old value when this runs.
void release_block(Image* im) {
    if (im->pixels) mem::heap_free(im->pixels, mem::page_round(im->capacity));
    im->pixels = nullptr;
    im->ok = 0;
}

}  // namespace

int64_t find_el(const Elem* element) {
    for (uint64_t i = 0; i < g_reg.count; i++)
        if (g_reg.elements[i] == element) return int64_t(i);
    return -1;
}

int64_t find_cv(const Canvas* canvas) {
    for (uint64_t i = 0; i < g_reg.count; i++)
        if (g_reg.canvases[i] == canvas) return int64_t(i);
    return -1;
}

int64_t find_im(const Image* image) {
    for (uint64_t i = 0; i < g_reg.count; i++)
        if (g_reg.images[i] == image) return int64_t(i);
    return -1;
}

uint32_t mn255(uint32_t v) { return v > 255 ? 255 : v; }

// A known element keeps its index, image and taint mark and just gets the new surface. When the
// table is full, a new element is dropped silently and later lookups do not find it.
void cvreg_register(const Elem* element, Canvas* canvas) {
    int64_t i = find_el(element);
    if (i < 0) {
        if (g_reg.count >= CVREG_MAX) return;
        i = int64_t(g_reg.count++);
        g_reg.elements[i] = element;
        g_reg.images[i] = nullptr;
        g_reg.tainted[i] = 0;
    }
    g_reg.canvases[i] = canvas;
    g_reg.dirty[i] = 1;
}

void cvreg_dirty(const Canvas* canvas) {
    const int64_t i = canvas ? find_cv(canvas) : -1;
    if (i >= 0) g_reg.dirty[i] = 1;
}

bool cvreg_size_of(const Elem* element, uint64_t* width, uint64_t* height) {
    const int64_t i = find_el(element);
    if (i < 0 || !g_reg.canvases[i]) return false;
    *width = uint64_t(g_reg.canvases[i]->width);
    *height = uint64_t(g_reg.canvases[i]->height);
    return true;
}

// Copies even when the entry is not dirty. The result is null for an unknown element, or when no
// image record exists yet and sync_at could not make one.
Image* cvreg_image_of(const Elem* element) {
    const int64_t i = find_el(element);
    if (i < 0) return nullptr;
    sync_at(i);
    return g_reg.images[i];
}

void cvreg_sync(const Image* image) {
    // A null image would match the first entry that has no copy yet, so it is turned away before
    // the search.
    if (g_reg.count == 0 || !image) return;
    const int64_t i = find_im(image);
    if (i >= 0 && g_reg.dirty[i]) sync_at(i);
}

void sync_at(int64_t i) {
    if (i < 0 || uint64_t(i) >= g_reg.count) return;
    const Canvas* c = g_reg.canvases[i];
    if (!c || !c->pixels || c->width <= 0 || c->height <= 0) return;
    Image* im = g_reg.images[i];
    if (!im) {
        im = static_cast<Image*>(mem::heap_alloc(PAGE));
        if (!im) return;
        g_reg.images[i] = im;
    }
    const uint64_t w = uint64_t(c->width), h = uint64_t(c->height);
    if (im->width != w || im->height != h || !im->pixels) {
        release_block(im);
        im->capacity = w * h * 4;
        im->pixels = static_cast<uint8_t*>(mem::heap_alloc(mem::page_round(im->capacity)));
        im->width = w;
        im->height = h;
        // The entry stays dirty and pixels stays null, so the next sync tries the allocation
        // again.
        if (!im->pixels) return;
    }
    im->ok = 1;
    const uint8_t* s = c->pixels;
    uint8_t* d = im->pixels;
    const uint64_t n = w * h;
    for (uint64_t p = 0; p < n; p++, s += 4, d += 4) {
        const uint32_t a = s[3];
        if (a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
        } else if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        } else {
            // Undoes the premultiplication, with a / 2 added to round to nearest: 64 at alpha 128
            // gives (16320 + 64) / 128 = 128. A channel above its alpha would pass 255, hence the
            // clamp.
            for (int k = 0; k < 3; k++) d[k] = uint8_t(mn255((uint32_t(s[k]) * 255 + a / 2) / a));
            d[3] = uint8_t(a);
        }
    }
    g_reg.dirty[i] = 0;
}

// Image pointers handed out earlier are invalid afterwards. The pixels go before the record,
// because release_block reads the record.
void cvreg_reset() {
    for (uint64_t i = 0; i < g_reg.count; i++) {
        if (Image* im = g_reg.images[i]) {
            release_block(im);
            mem::heap_free(im, PAGE);
        }
        g_reg.elements[i] = nullptr;
        g_reg.canvases[i] = nullptr;
        g_reg.images[i] = nullptr;
        g_reg.dirty[i] = 0;
        g_reg.tainted[i] = 0;
    }
    g_reg.count = 0;
}

uint64_t cvreg_count() { return g_reg.count; }

Image* image_at(int64_t i) { return i >= 0 && uint64_t(i) < g_reg.count ? g_reg.images[i] : nullptr; }

void cvreg_taint(const Canvas* canvas) {
    const int64_t i = canvas ? find_cv(canvas) : -1;
    if (i >= 0) g_reg.tainted[i] = 1;
}

bool cvreg_tainted(const Canvas* canvas) {
    const int64_t i = canvas ? find_cv(canvas) : -1;
    return i >= 0 && g_reg.tainted[i] != 0;
}

}  // namespace cvreg
