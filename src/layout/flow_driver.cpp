/*
 * Lays out a box tree in a fixed sequence: block layout with a fresh float context, placement of
 * the tree, the sticky pass, then the pass for absolutely positioned boxes. The later passes are
 * given rectangles computed from the root's position and size, so they must follow block layout
 * and the margin offset. A status other than STATUS_OK ends the run at that step. The breath
 * counters and the slice start are plain globals that fl_atem advances and fl_null resets.
 */
#include "layout/flow_driver.h"

#include "layout/flow.h"
#include "platform/sys.h"

namespace flow {

uint64_t scheibe_budget = 0;
void (*zwischen_fn)() = nullptr;

namespace {

uint64_t rufe = 0;           // breaths since the last reset
uint32_t ticks = 0;          // breath points since the last reset, wrapping
uint64_t scheibe_start = 0;  // monotonic start of the current slice

}  // namespace

void fl_scheibe_budget(uint64_t us) { scheibe_budget = us; }
void fl_zwischen_fn(void (*fn)()) { zwischen_fn = fn; }
uint64_t fl_rufe() { return rufe; }
uint32_t fl_punkte() { return ticks; }
void fl_null() {
    rufe = 0;
    ticks = 0;
    scheibe_start = now_us_fl();
}
void ruf_fl(void (*fn)()) { fn(); }
uint64_t now_us_fl() { return sys::now_us(); }

void fl_atem() {
    ticks++;
    // The counter wraps at 2^32, a multiple of 8, so the spacing of clock readings survives the
    // wrap.
    if (ticks % BREATH_CLOCK_EVERY != 0) return;
    if (scheibe_budget == 0) return;
    if (now_us_fl() - scheibe_start < scheibe_budget) return;
    rufe++;
    if (zwischen_fn != nullptr) ruf_fl(zwischen_fn);
    // The slice restarts after the in-between function returns, so the time spent in it is not
    // charged to layout.
    scheibe_start = now_us_fl();
}

uint32_t layout_block(Box* b, bool cb_height_definite, FloatCtx& float_ctx, double w, double h) {
    return layout_block_avail(b, cb_height_definite, float_ctx, w, w, h);
}

uint32_t layout_document(Box* root, double vw, double vh) {
    if (root == nullptr) return STATUS_OK;
    FloatCtx fc;
    box::floatctx_new(fc);
    uint32_t st = box::floatctx_init(fc);
    if (st != STATUS_OK) return st;
    st = layout_block_avail(root, true, fc, vw, vw, vh);
    if (st != STATUS_OK) return st;
    // The root's margin box starts at the viewport's corner, so its margins move it.
    root->x = root->margin[box::SIDE_LEFT];
    root->y = root->margin[box::SIDE_TOP];
    place_tree(root, 0, 0);
    const double* bd = root->border;
    const double* pd = root->padding;
    double cx = root->x + bd[box::SIDE_LEFT] + pd[box::SIDE_LEFT];
    double cy = root->y + bd[box::SIDE_TOP] + pd[box::SIDE_TOP];
    double cw = root->w - bd[box::SIDE_LEFT] - bd[box::SIDE_RIGHT] - pd[box::SIDE_LEFT] - pd[box::SIDE_RIGHT];
    double ch = root->h - bd[box::SIDE_TOP] - bd[box::SIDE_BOTTOM] - pd[box::SIDE_TOP] - pd[box::SIDE_BOTTOM];
    sticky_pass(root, cx, cy, cw, ch, vw, vh);
    // Absolute boxes are placed against the viewport unless the root itself is positioned; then
    // its padding box serves: a root 800 wide with 10 px borders on both sides gives aw = 780.
    double ax = 0, ay = 0, aw = vw, ah = vh;
    if (root->style != nullptr && root->style->position != POSITION_STATIC) {
        ax = root->x + bd[box::SIDE_LEFT];
        ay = root->y + bd[box::SIDE_TOP];
        aw = root->w - bd[box::SIDE_LEFT] - bd[box::SIDE_RIGHT];
        ah = root->h - bd[box::SIDE_TOP] - bd[box::SIDE_BOTTOM];
    }
    return layout_abs_pass(root, ax, ay, aw, ah, vw, vh);
}

uint32_t relayout_document(Box* root, double vw, double vh) {
    box::reset_box_geometry(root);
    return layout_document(root, vw, vh);
}

}  // namespace flow
