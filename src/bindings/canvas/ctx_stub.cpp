// Placeholders for the engine operations still being written; each draws or reads nothing.
#include "bindings/canvas/ctx.h"

namespace ctx {

// Drawing calls here are accepted without effect, and the functions that must return something
// give a fixed false, zero or -1, or hand an argument back unchanged. Reference results are set in
// verlauf_t, pixel_rect_bytes and dez_lesen; elsewhere they stay as the caller left them. ist_raum
// is the one function that tests its input.
void ctx_begin_path(Ctx2D&) {}
void ctx_move_to(Ctx2D&, double, double) {}
void ctx_line_to(Ctx2D&, double, double) {}
void ctx_bezier_to(Ctx2D&, double, double, double, double, double, double) {}
void ctx_quad_to(Ctx2D&, double, double, double, double) {}
void ctx_close_path(Ctx2D&) {}
void ctx_rect(Ctx2D&, double, double, double, double) {}
void ctx_ellipse(Ctx2D&, bool, double, double, double, double, double, double, double) {}
void ctx_arc(Ctx2D&, double, double, double, double, double, bool) {}
void ctx_arc_to(Ctx2D&, double, double, double, double, double) {}
uint32_t mit_alpha(uint32_t colour, double) { return colour; }
int64_t kanal(uint32_t, uint32_t, uint32_t, double) { return 0; }
// Returns the first colour whatever the second colour and the weight are.
uint32_t mische(uint32_t a, uint32_t, double) { return a; }
double verlauf_t(const VerlaufSlot&, uint8_t& paintable, double, double) {
    paintable = 0;
    return 0;
}
uint32_t verlauf_farbe(const VerlaufSlot&, double) { return 0; }
// The lower bound lies inside the range as long as lo does not exceed the upper bound.
int64_t klemmi(int64_t lo, int64_t, double) { return lo; }
// The four window references stay unwritten, so a caller has to test the result before reading
// them. ctx_draw_image does: on false it sets the blend mode back to normal and returns ahead of
// its pixel loop.
bool fenster(const Ctx2D&, int64_t&, int64_t&, int64_t&, int64_t&, double, double, double, double) { return false; }
void giesse(Ctx2D&, int64_t, int64_t, int64_t, int64_t, uint32_t, int64_t, Matrix) {}
void fuelle(Ctx2D&, const Pfad&, int64_t, uint32_t, int64_t) {}
void ctx_fill(Ctx2D&, int64_t) {}
void strich_bauen(Ctx2D&, const Pfad&) {}
void ctx_stroke(Ctx2D&) {}
void ctx_clip(Ctx2D&, int64_t) {}
bool pfad_ist_achsenrechteck(const Pfad&, const Matrix&) { return false; }
void rechteck_pfad(Ctx2D&, double, double, double, double) {}
void ctx_fill_rect(Ctx2D&, double, double, double, double) {}
void ctx_stroke_rect(Ctx2D&, double, double, double, double) {}
void ctx_clear_rect(Ctx2D&, double, double, double, double) {}
void ctx_draw_image(Ctx2D&, const Image*, double, double, double, double, double, double, double, double) {}
// Gives the zeroed sizes and RECT_EMPTY that ctx_pixel.cpp gives for a side below 1.
uint32_t pixel_rect_bytes(double, double, uint64_t& w, uint64_t& h, uint64_t& bytes) {
    w = h = bytes = 0;
    return RECT_EMPTY;
}
void ctx_get_image_data(Ctx2D&, int64_t, int64_t, uint64_t, uint64_t, uint8_t*, uint64_t) {}
void ctx_put_image_data(Ctx2D&, int64_t, int64_t, uint64_t, uint64_t, const uint8_t*, uint64_t) {}

}  // namespace ctx

namespace mediajs {

bool farbe_lesen(const uint8_t*, uint64_t, uint32_t&) { return false; }
bool ist_raum(uint8_t b) { return b == 32 || b == 9 || b == 10 || b == 13 || b == 12; }
bool passt(const uint8_t*, uint64_t, uint64_t, const char*, uint64_t) { return false; }
int64_t hex_wert(uint8_t) { return -1; }
bool hex_farbe(const uint8_t*, uint64_t, uint64_t, uint32_t&) { return false; }
// pos does not move, so a loop reading numbers has to end on ok being false.
double dez_lesen(const uint8_t*, uint64_t, uint64_t&, bool& ok) {
    ok = false;
    return 0;
}
bool name_farbe(const uint8_t*, uint64_t, uint64_t, uint32_t&) { return false; }
int64_t klemm255(double) { return 0; }

}  // namespace mediajs
