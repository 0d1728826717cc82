// Showing a PDF body in the page area. The viewer itself is installed into the slot when it
// exists; while the slot is empty a PDF is not drawn and the status message says so.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct Painter;

namespace pdfshow {

// Draws the document into the painter's canvas at the given width, sets the page height (CSS
// pixels) and appends the viewer's messages to status; 1 when the document opened.
using Anzeige = uint8_t (*)(const uint8_t* data, uint64_t len, Painter* painter, uint64_t width, double* page_height,
                            Buf& status);
extern Anzeige anzeige_hook;

// The slot's answer, or without a viewer: page height 0, the message, 0.
uint8_t show_pdf(const uint8_t* data, uint64_t len, Painter* painter, uint64_t width, double* page_height,
                 Buf& status);

}  // namespace pdfshow
