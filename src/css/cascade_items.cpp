// The items of a value seen as a list, and the viewport size that the viewport units read.
// The cascade's own readers use the same walks.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"

namespace cascade {

uint64_t wert_count(const Cv* v) {
    if (!v) return 0;
    return v->kind == cvk::LIST ? cvk::count(v) : 1;
}

const Cv* wert_at(const Cv* v, uint64_t i) {
    if (!v) return nullptr;
    if (v->kind == cvk::LIST) return cvk::kid(v, i);
    return i == 0 ? v : nullptr;
}

uint64_t non_ws_count(const Cv* v) {
    if (!v) return 0;
    if (v->kind != cvk::LIST) return cvk::is_ws(v) ? 0 : 1;
    uint64_t n = cvk::count(v), c = 0;
    for (uint64_t i = 0; i < n; i++)
        if (!cvk::is_ws(cvk::kid(v, i))) c++;
    return c;
}

const Cv* non_ws_at(const Cv* v, uint64_t i) {
    if (!v) return nullptr;
    if (v->kind != cvk::LIST) return (i == 0 && !cvk::is_ws(v)) ? v : nullptr;
    uint64_t n = cvk::count(v);
    for (uint64_t k = 0; k < n; k++) {
        const Cv* item = cvk::kid(v, k);
        if (cvk::is_ws(item)) continue;
        if (i == 0) return item;
        i--;
    }
    return nullptr;
}

uint64_t m_skip_ws(const Cv* list, uint64_t start, uint64_t end) {
    while (start < end && cvk::is_ws(cvk::kid(list, start))) start++;
    return start;
}

namespace {
double g_viewport_w = 0;
double g_viewport_h = 0;
}  // namespace

void set_viewport(double width, double height) {
    g_viewport_w = width;
    g_viewport_h = height;
}
double viewport_w() { return g_viewport_w; }
double viewport_h() { return g_viewport_h; }

}  // namespace cascade
