// The text caret of the page's focused field, drawn by the shell over the page area from the
// numbers the page's input script reported (bindings/dom/dom_kanal.h): document coordinates, a
// height and a colour, shown only while an editable element has the focus.
#pragma once
#include <cstdint>

struct Window;

namespace tamrel_app {

// Draws the caret into the window's back buffer when one is to be shown: the page area starts at
// (left, head) and is width by height device pixels, ratio device pixels to a CSS pixel, scroll
// the page's vertical scroll in CSS pixels. Nothing outside the area is touched.
void seiten_caret_malen(Window& w, int64_t left, int64_t head, int64_t width, int64_t height, double ratio,
                        double scroll);

}  // namespace tamrel_app
