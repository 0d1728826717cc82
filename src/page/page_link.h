// Small services of the page driver around the shown page: the link under the mouse pointer, a
// page's title read straight from its HTML bytes, the viewport meta tag, the widest box at a point
// and a slice planner.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "layout/box.h"
#include "foundation/gc.h"

namespace page {

// On entry addr holds the document's address; on a true answer the absolute address of the link
// under the point (page coordinates); on a false answer it is unchanged. area is the name id of
// "area" the build handed out.
bool page_hit_link(Buf& addr, const Box* root, const gc::GcVec* order, uint32_t area, double x, double y);

// The text of the first <title> element in the raw bytes, blanks folded, character references left
// as written; the number of bytes written (0: no title). Never writes beyond cap.
uint64_t page_titel(const uint8_t* html, uint64_t len, uint8_t* out, uint64_t cap);

// Among the boxes (a vector of Box references) that contain the point and are wider than 0 but at
// most 0.985 times width, the widest (the first of equal widths): its left and right edges.
bool page_hit_breite(const gc::GcVec* boxes, double* left, double* right, double x, double y, double width);

// The layout width a viewport meta tag asks for (0 for none); flag is 1 when it forbids zooming.
double page_meta_viewport(const uint8_t* html, uint64_t len, uint32_t* flag, double device_width, double scale);
inline uint8_t vp_klein_b(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }
// The bytes at pos, ASCII letters lowered, equal word (given in lower case).
bool vp_passt_ab(const uint8_t* p, uint64_t len, uint64_t pos, const char* word, uint64_t wlen);

// The link scanner's style-sheet scan and reference decoding under the page driver's names.
uint64_t page_link_scan(const uint8_t* text, uint64_t len, uint64_t* offs, uint64_t* lens, uint64_t max);
uint64_t page_ent_entschaerfen(const uint8_t* v, uint64_t vlen, uint8_t* out, uint64_t cap, uint64_t* refs);

// Rows per slice for a page of height h at scale s: from the budget b without a measured rate r (rows
// per microsecond), else from the rate and the time k, capped at c.
void page_scheiben_plan(int64_t k, int64_t* rows, int64_t* device_h, double* slice_h, int64_t* slices, double h,
                        double b, double s, double r, double c);

}  // namespace page
