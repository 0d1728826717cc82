// The canvas registry (module cvreg): the canvas elements whose 2D context scripts draw on, each
// with the surface it draws into and a straight-alpha image copy that page painting shows. The
// copy is refreshed when the canvas was drawn on since the last one.
#pragma once
#include <cstdint>

#include "graphics/canvas.h"
#include "image/image.h"

struct Elem;

namespace cvreg {

constexpr uint64_t CVREG_MAX = 32;

struct CanvasRegistry {
    uint64_t count;                  // entries in use, registration order
    const Elem* elements[CVREG_MAX];  // the key of an entry, compared by identity
    Canvas* canvases[CVREG_MAX];     // owned by the media host's canvas slots
    Image* images[CVREG_MAX];        // owned here; null until the first copy
    uint32_t dirty[CVREG_MAX];       // 1 when the canvas changed since its last copy
    // The origin-clean flag of each canvas: 0 once a cross-origin image without CORS approval
    // was drawn on it; scripts may not read such pixels back.
    uint32_t tainted[CVREG_MAX];
};

void cvreg_register(const Elem* element, Canvas* canvas);
void cvreg_dirty(const Canvas* canvas);
[[nodiscard]] bool cvreg_size_of(const Elem* element, uint64_t* width, uint64_t* height);
Image* cvreg_image_of(const Elem* element);
void cvreg_sync(const Image* image);
void sync_at(int64_t i);
void cvreg_reset();
uint64_t cvreg_count();
int64_t find_el(const Elem* element);
int64_t find_cv(const Canvas* canvas);
int64_t find_im(const Image* image);
uint32_t mn255(uint32_t v);
// The image of entry i without a copy, null outside the table.
Image* image_at(int64_t i);

// Origin-clean: marks the canvas as holding pixels of another origin; asks whether it does.
void cvreg_taint(const Canvas* canvas);
[[nodiscard]] bool cvreg_tainted(const Canvas* canvas);

}  // namespace cvreg
