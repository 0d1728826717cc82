// The module words of the channel to the shell: geometry, pick, report, caret and navigation.
#include "bindings/dom/dom_kanal.h"

#include <cmath>

#include "page/live.h"
#include "page/page_update.h"

namespace domjs {

namespace {

uint32_t g_geo_mode = GEO_OFF;
uint64_t g_geo_reads = 0;
uint64_t g_geo_loads = 0;
uint64_t g_geo_flushes = 0;
KanalHook g_flush_hook = nullptr;
uint64_t g_change_gen = 0;
// Holds the change generation that the last flush in live_ready answered. Equality with
// g_change_gen means the page is up to date, so with both at 0 a read before the first change mark
// flushes nothing.
uint64_t g_flushed_gen = 0;

KanalHook g_pick_hook = nullptr;
double g_pick_x = 0;
double g_pick_y = 0;
Node* g_pick_node = nullptr;

int64_t g_report = -1;
double g_caret[CARET_SLOTS] = {0, 0, 0, 0, 0};

uint8_t g_nav_buf[NAV_CAP];
uint64_t g_nav_len = 0;
uint32_t g_nav_pending = 0;

EinfuegeFn g_einfuege = nullptr;
KindSchrittFn g_kind_schritt = nullptr;

bool in_range(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

}  // namespace

// ---- Geometry

void c074_geo_lazy(uint32_t on) { g_geo_mode = on ? GEO_LIVE : GEO_OFF; }
void c074_geo_mode(uint32_t n) { g_geo_mode = n; }
uint32_t geo_mode() { return g_geo_mode; }
uint8_t geo_page_mode() { return g_geo_mode == GEO_PAGE ? 1 : 0; }
void* host_lv_voll(const DomHost& h) { return g_geo_mode == GEO_PAGE ? nullptr : h.live_page; }
uint64_t c074_geo_loads() { return g_geo_loads; }
uint64_t c074_geo_reads() { return g_geo_reads; }
uint64_t geo_flush_n() { return g_geo_flushes; }
void geo_flush_setzen(KanalHook code) { g_flush_hook = code; }
// Runs the hook directly, without recording a generation or counting a flush, so a change still
// outstanding is flushed again by the next live_ready.
void geo_flush_ruf() {
    if (g_flush_hook) g_flush_hook();
}
void change_gen_bump() { g_change_gen++; }
uint64_t change_gen() { return g_change_gen; }

void mark_style(Node* e) {
    g_change_gen++;
    page::mark_restyle(e);
}

void mark_tree(Node* n) {
    g_change_gen++;
    page::mark_changed(n);
}

void live_ready(DomHost& h) {
    if (g_geo_mode == GEO_OFF || !h.main_document) return;
    if (g_geo_mode == GEO_PAGE) {
        // The shell's page is brought up to date, not the live copy: no live page is needed. Reads
        // between two changes cost one flush.
        g_geo_reads++;
        // The generation is stored before the hook runs. A change mark set during the hook
        // therefore leaves the two numbers unequal and the next read flushes once more, while a
        // read made inside the hook without a new mark does not call it again.
        if (g_flush_hook && g_change_gen != g_flushed_gen) {
            g_flushed_gen = g_change_gen;
            g_geo_flushes++;
            g_flush_hook();
        }
        return;
    }
    LiveCtx* live = static_cast<LiveCtx*>(h.live_page);
    if (!live) return;
    g_geo_reads++;
    // A live copy of another document is loaded anew and counted; one of the same document is
    // refreshed from the host's change count.
    if (live::live_document(live) != h.main_document) {
        (void)live::live_load(live, h.main_document);
        g_geo_loads++;
    } else {
        (void)live::live_auffrischen(live, h.change_count);
    }
}

// ---- Pick

void pick_setzen(KanalHook code) { g_pick_hook = code; }
uint8_t pick_da() { return g_pick_hook ? 1 : 0; }
double pick_x() { return g_pick_x; }
double pick_y() { return g_pick_y; }
void pick_result(Node* n) { g_pick_node = n; }
void pick_ruf() {
    if (g_pick_hook) g_pick_hook();
}

Node* pick_at(DomHost& h, double x, double y) {
    // The negated comparisons turn away NaN as well as negative coordinates.
    if (!g_pick_hook || !(x >= 0) || !(y >= 0)) return nullptr;
    live_ready(h);
    g_pick_x = x;
    g_pick_y = y;
    // Cleared before the call so that a hook that reports no node yields none, and cleared after
    // it so that no node pointer outlives the pick in this plain global.
    g_pick_node = nullptr;
    g_pick_hook();
    Node* n = g_pick_node;
    g_pick_node = nullptr;
    return n;
}

// ---- Report and caret

int64_t pick_report() {
    const int64_t v = g_report;
    g_report = -1;
    return v;
}

void report_setzen(int64_t code) {
    if (code >= 0 && code <= REPORT_MAX) g_report = code;
}

uint8_t report_punkt(double x, double y) {
    if (x < -1.5e9) {
        // Rounds -x / 1e9 to the nearest whole number and takes off 2: x = -2e9 gives slot 0, x =
        // -6e9 gives slot 4, and x = -7e9 gives 5, which is refused. The range is tested on the
        // double, since converting an infinite or huge value to an integer would be undefined.
        const double s = std::trunc(-x / 1e9 + 0.5) - 2;
        if (!(s >= 0 && s < double(CARET_SLOTS))) return 0;
        return caret_setzen(uint64_t(s), y);
    }
    // Also returns here for a NaN x, which fails both comparisons. With x = -1e6, y = 12.9 reports
    // 12.
    if (!(x < -999999)) return 0;
    if (!in_range(y, 0, double(REPORT_MAX))) return 0;
    report_setzen(int64_t(std::trunc(y)));
    return 1;
}

uint8_t caret_setzen(uint64_t slot, double v) {
    bool ok = false;
    switch (slot) {
        case 0:
        case 1: ok = in_range(v, -CARET_POS_MAX, CARET_POS_MAX); break;
        case 2: ok = in_range(v, 0, CARET_HEIGHT_MAX); break;
        case 3: ok = in_range(v, 0, double(0xFFFFFF)); break;
        case 4: ok = v == 0 || v == 1; break;
        default: break;
    }
    if (!ok) return 0;
    // A refused value has returned above and leaves the slot as it was. A colour loses its
    // fraction, so 255.7 is stored as 255.
    g_caret[slot] = slot == 3 ? std::trunc(v) : v;
    return 1;
}

double caret_wert(uint64_t i) { return i < CARET_SLOTS ? g_caret[i] : 0.0; }
const double* caret_feld() { return g_caret; }

// ---- Navigation request

uint8_t nav_ablegen(const uint8_t* p, uint64_t n) {
    if (!p || n == 0 || n > NAV_CAP) return 0;
    mem::mem_copy(g_nav_buf, p, n);
    g_nav_len = n;
    g_nav_pending = 1;
    return 1;
}

uint8_t nav_wunsch(Buf& out) {
    if (!g_nav_pending) return 0;
    g_nav_pending = 0;
    out.len = 0;
    mem::buf_append(out, g_nav_buf, g_nav_len);
    // The length comparison stands in for a status: an append that did not take in the whole
    // address gives 0. The request counts as taken either way, since the pending flag is already
    // down.
    return out.len == g_nav_len && g_nav_len > 0 ? 1 : 0;
}

uint8_t nav_wartet() { return g_nav_pending ? 1 : 0; }
void nav_verwerfen() { g_nav_pending = 0; }

// ---- After-insertion step

void einfuege_schritt_setzen(EinfuegeFn fn) { g_einfuege = fn; }
uint32_t einfuege_schritt(DomHost& h, val::Realm* realm, Node* root) {
    // Without an installed step the insertion goes on as after a successful one.
    return g_einfuege ? g_einfuege(h, realm, root) : STATUS_OK;
}

void kind_schritt_setzen(KindSchrittFn fn) { g_kind_schritt = fn; }
uint32_t kind_schritt(DomHost& h, val::Realm* realm, Node* parent, Node* node) {
    return g_kind_schritt ? g_kind_schritt(h, realm, parent, node) : STATUS_OK;
}

}  // namespace domjs
