// The link under a point, the raw title, the viewport meta tag, the widest box and the slice plan.
#include "page/page_link.h"

#include "foundation/math.h"
#include "page/hit.h"
#include "html/linkscan.h"

namespace page {

// The hit test finds a node first, then the link for that node, and either one missing ends the
// call before any buffer exists. The link's href is resolved against the address still held in
// addr, so the result goes into the separate buffer fresh and addr is overwritten only after
// resolving succeeded.
bool page_hit_link(Buf& addr, const Box* root, const gc::GcVec* order, uint32_t area, double x, double y) {
    if (!root || !order) return false;
    Node* n = hit::hit_node_at(root, order, x, y);
    Node* link = n ? hit::hit_link(n, area) : nullptr;
    if (!link) return false;
    Buf scratch, fresh;
    mem::buf_init(scratch);
    mem::buf_init(fresh);
    bool ok = hit::hit_resolve(addr.ptr, addr.len, hit::hit_href(link), scratch, fresh);
    if (ok) {
        addr.len = 0;
        mem::buf_reserve(addr, fresh.len);
        // buf_reserve's outcome is read from the capacity, so nothing is appended unless the whole
        // address fits.
        ok = addr.cap >= fresh.len;
        if (ok) mem::buf_append(addr, fresh.ptr, fresh.len);
    }
    mem::buf_free(fresh);
    mem::buf_free(scratch);
    return ok;
}

namespace {

inline bool blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

uint64_t page_link_scan(const uint8_t* text, uint64_t len, uint64_t* offs, uint64_t* lens, uint64_t max) {
    return linkscan::link_scan(text, len, offs, lens, max);
}

uint64_t page_ent_entschaerfen(const uint8_t* v, uint64_t vlen, uint8_t* out, uint64_t cap, uint64_t* refs) {
    return linkscan::ent_entschaerfen(v, vlen, out, cap, refs);
}

uint64_t page_titel(const uint8_t* html, uint64_t len, uint8_t* out, uint64_t cap) {
    if (!html || !out) return 0;
    uint64_t at = len;
    // Seven bytes is the shortest complete opening, "<title>", so html[i + 6] stays in range. The
    // byte after the name must be ">" or a blank, which keeps a longer tag name such as
    // "<titlebar>" from matching.
    for (uint64_t i = 0; i + 7 <= len; i++) {
        if (html[i] == '<' && vp_passt_ab(html, len, i + 1, "title", 5) && (html[i + 6] == '>' || blank(html[i + 6]))) {
            at = i + 6;
            break;
        }
    }
    while (at < len && html[at] != '>') at++;
    if (at >= len) return 0;
    // A run of blanks is only remembered, and written as one space once another byte follows, so "
    // a \n b" becomes "a b" and leading blanks vanish. The text ends at the next "<", the end of
    // input or cap.
    uint64_t w = 0;
    bool space = false;
    for (uint64_t i = at + 1; i < len && html[i] != '<' && w < cap; i++) {
        if (blank(html[i])) {
            space = true;
            continue;
        }
        if (space && w > 0) {
            out[w++] = ' ';
            if (w >= cap) break;
        }
        space = false;
        out[w++] = html[i];
    }
    while (w > 0 && out[w - 1] == ' ') w--;
    return w;
}

bool page_hit_breite(const gc::GcVec* boxes, double* left, double* right, double x, double y, double width) {
    const Box* best = nullptr;
    for (uint64_t i = 0, n = gc::vec_len(boxes); i < n; i++) {
        const Box* b = gc::vec_get_ref<Box>(boxes, i);
        // Left and top edges belong to a box, right and bottom edges do not, so a point on a
        // shared edge hits just one of two adjoining boxes.
        if (!b || !(x >= b->x && x < b->x + b->w && y >= b->y && y < b->y + b->h)) continue;
        if (!(b->w > 0 && b->w <= 0.985 * width)) continue;
        if (!best || b->w > best->w) best = b;
    }
    if (!best) return false;
    if (left) *left = best->x;
    if (right) *right = best->x + best->w;
    return true;
}

bool vp_passt_ab(const uint8_t* p, uint64_t len, uint64_t pos, const char* word, uint64_t wlen) {
    // Testing pos first keeps len - pos from wrapping, and comparing wlen with that difference
    // avoids an overflowing pos + wlen.
    if (!p || pos > len || wlen > len - pos) return false;
    for (uint64_t i = 0; i < wlen; i++)
        if (vp_klein_b(p[pos + i]) != uint8_t(word[i])) return false;
    return true;
}

namespace {

constexpr uint64_t VIEWPORT_WINDOW = 65536;
constexpr uint64_t NAME_BEFORE = 40;

// A number of at most 12 digits before and after a point; false when there is no digit.
bool read_number(const uint8_t* p, uint64_t len, uint64_t i, double& v) {
    v = 0;
    uint64_t digits = 0;
    for (; i < len && p[i] >= '0' && p[i] <= '9' && digits < 12; i++, digits++) v = v * 10 + (p[i] - '0');
    if (i < len && p[i] == '.') {
        // digits carries on from the whole part, so the limit of 24 covers both parts together.
        // "1.25" gives 1 + 0.1 * 2 + 0.01 * 5.
        double f = 0.1;
        for (i++; i < len && p[i] >= '0' && p[i] <= '9' && digits < 24; i++, digits++, f /= 10) v += f * (p[i] - '0');
    }
    return digits > 0;
}

}  // namespace

double page_meta_viewport(const uint8_t* html, uint64_t len, uint32_t* flag, double device_width, double scale) {
    if (flag) *flag = 0;
    if (!html) return 0.0;
    // This pass covers the whole input, not just the window below, and sets the flag even when the
    // function later returns 0. A value starting with "n" or "0" counts as forbidding zoom.
    for (uint64_t i = 0; i < len; i++) {
        if (vp_passt_ab(html, len, i, "user-scalable=", 14) && i + 14 < len) {
            uint8_t c = vp_klein_b(html[i + 14]);
            if ((c == 'n' || c == '0') && flag) *flag = 1;
        }
    }
    uint64_t window = len < VIEWPORT_WINDOW ? len : VIEWPORT_WINDOW;
    // at == window means not found; a real match starts at least 8 bytes earlier, so the two
    // cannot be confused.
    uint64_t at = window;
    for (uint64_t i = 0; i < window; i++) {
        if (!vp_passt_ab(html, window, i, "viewport", 8)) continue;
        uint64_t from = i > NAME_BEFORE ? i - NAME_BEFORE : 0;
        // "viewport" counts only with "name" ending at or before it and starting within the 40
        // bytes ahead, which passes over the word in ordinary text or scripts.
        for (uint64_t j = from; j + 4 <= i && at == window; j++)
            if (vp_passt_ab(html, len, j, "name", 4)) at = i;
        if (at != window) break;
    }
    if (at == window) return 0.0;
    // The tag runs from its "<" to the next ">"; its content attribute may stand before the name.
    uint64_t start = at, end = at;
    while (start > 0 && html[start - 1] != '<' && html[start - 1] != '>') start--;
    while (end < len && html[end] != '>') end++;
    // Without a content attribute v stays at end, the loop below does not run and the answer is 0.
    uint64_t v = end;
    for (uint64_t i = start; i < end; i++)
        if (vp_passt_ab(html, end, i, "content=", 8)) {
            v = i + 8;
            break;
        }
    // The first usable entry wins, in written order. A width outside 100 to 3000 is passed over
    // and the scan goes on; with device_width 800 and scale 1, "initial-scale=2" gives 400.
    for (uint64_t i = v; i < end; i++) {
        if (vp_passt_ab(html, end, i, "width=", 6)) {
            if (vp_passt_ab(html, end, i + 6, "device-width", 12))
                return scale > 0 ? device_width / scale : device_width;
            double n = 0;
            if (read_number(html, end, i + 6, n) && n >= 100 && n <= 3000) return n;
        } else if (vp_passt_ab(html, end, i, "initial-scale=", 14) && i + 14 < end) {
            uint8_t d = html[i + 14];
            if (d >= '1' && d <= '9' && scale > 0) return device_width / (scale * (d - '0'));
        }
    }
    return 0.0;
}

namespace {

// Whole numbers of the plan, NaN and overflow kept inside what an i64 holds.
int64_t whole(double v) {
    if (!(v == v)) return 0;
    if (v > 4e18) return int64_t(4e18);
    if (v < -4e18) return -int64_t(4e18);
    return int64_t(math::trunc(v));
}

}  // namespace

void page_scheiben_plan(int64_t k, int64_t* rows, int64_t* device_h, double* slice_h, int64_t* slices, double h,
                        double b, double s, double r, double c) {
    int64_t dh = whole(h * s);
    if (dh < 1) dh = 1;
    int64_t n;
    // The negated test also sends a NaN rate here. With h = 1000, s = 2, b = 1024 and c = 8000, dh
    // is 2000, n is 1024 * 0.25 / 4 * 2 = 128, above the least of 100, and the plan has 16 slices
    // of height 64.
    if (!(r > 1e-6)) {
        double ss = s * s;
        n = whole(b * 0.25 / (ss > 1 ? ss : 1) * s);
        if (n < 16) n = 16;
        int64_t least = whole(c) / 80;
        if (n < least) n = least;
    } else {
        double q = double(k) / r;
        n = whole(q < c ? q : c);
        if (n < 8) n = 8;
    }
    // Applied after the minimums, so a short page may get fewer than 8 rows; as dh is at least 1,
    // n never reaches 0 and the division below holds.
    if (n > dh) n = dh;
    int64_t count = dh / n + (dh % n != 0);
    if (count < 1) count = 1;
    if (rows) *rows = n;
    if (device_h) *device_h = dh;
    if (slices) *slices = count;
    if (slice_h) *slice_h = s > 0 ? double(n) / s : 1.0;
}

}  // namespace page
