/*
 * Turns the caret numbers held by the DOM bindings into one filled rectangle, cut to the page
 * area, and draws nothing when they are unusable.
 */
#include "shell/seiten_caret.h"

#include <cmath>

#include "bindings/dom/dom_kanal.h"
#include "loading/eingabe.h"
#include "platform/window.h"

namespace tamrel_app {

void seiten_caret_malen(Window& w, int64_t left, int64_t head, int64_t width, int64_t height, double ratio,
                        double scroll) {
    // Written as !(ratio > 0) so that NaN is refused too.
    if (!page_caret_an || domjs::caret_wert(4) != 1.0 || !(ratio > 0)) return;
    const double x = domjs::caret_wert(0), y = domjs::caret_wert(1) - scroll, h = domjs::caret_wert(2);
    if (!std::isfinite(x) || !std::isfinite(y) || !(h > 0) || h > 1000) return;
    int64_t x0 = int64_t(std::floor(x * ratio)), y0 = int64_t(std::floor(y * ratio));
    // Rounding outwards covers partial rows: y 10.4 and height 16 at ratio 1 fill rows 10 to 26.
    int64_t y1 = int64_t(std::ceil((y + h) * ratio));
    const int64_t cw = ratio >= 2 ? int64_t(ratio) : 1;
    if (x0 < 0 || x0 + cw > width) return;
    if (y0 < 0) y0 = 0;
    if (y1 > height) y1 = height;
    if (y1 <= y0) return;
    const uint32_t colour = uint32_t(domjs::caret_wert(3)) & 0xFFFFFFu;
    (void)window::fill(w, colour, left + x0, head + y0, cw, y1 - y0);
}

}  // namespace tamrel_app
