/*
 * Passes a PDF to the installed viewer, or else reports height 0 and appends a German notice to
 * the status text.
 */
#include "loading/pdfshow.h"

namespace pdfshow {

Anzeige anzeige_hook = nullptr;

uint8_t show_pdf(const uint8_t* data, uint64_t len, Painter* painter, uint64_t width, double* page_height,
                 Buf& status) {
    if (anzeige_hook) return anzeige_hook(data, len, painter, width, page_height, status);
    if (page_height) *page_height = 0;
    static const char msg[] = "PDF-Dokumente k\xC3\xB6nnen in dieser Fassung nicht angezeigt werden";
    // The length leaves out the terminating NUL.
    mem::buf_append(status, msg, sizeof msg - 1);
    return 0;
}

}  // namespace pdfshow
