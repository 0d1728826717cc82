#include "loading/sicht.h"

#include "net/url.h"
#include "chrome/input.h"
#include "shell/window.h"

namespace tamrel_app {

ViewScale view_scale = {1.0, 1.0, 1.0, 1.0};
const TabSet* sicht_tabs = nullptr;
AdressFeld* sicht_adressfeld = nullptr;
bool (*ist_intern_haken)(const uint8_t* addr, uint64_t len) = nullptr;

const double ZOOM_STUFEN[ZOOM_STUFEN_N] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1,
                                           1.25, 1.5,  1.75, 2,  2.5,  3,   4,   5};

namespace {
int64_t rund(double v) { return int64_t(v + 0.5); }
}  // namespace

int64_t sicht_w(int64_t window_w) {
    if (!sicht_tabs) return window_w;
    return streifen_seite_w(*sicht_tabs, window_w);
}

int64_t sicht_h(int64_t window_h) {
    if (sicht_tabs) return streifen_seite_h(*sicht_tabs, window_h);
    const int64_t kopf = rund(double(KOPF_HOEHE) * view_scale.ui_scale);
    return window_h > kopf + int64_t(SEITE_MIN) ? window_h - kopf : int64_t(SEITE_MIN);
}

double css_w(int64_t window_w) { return double(sicht_w(window_w)) / view_scale.dpr; }
double css_h(int64_t window_h) { return double(sicht_h(window_h)) / view_scale.dpr; }

uint32_t zoom_prozent() { return uint32_t(rund(view_scale.page_zoom * 100)); }

uint8_t zoom_stufe(int32_t dir) {
    const double z = view_scale.page_zoom;
    double neu = z;
    if (dir == 0) {
        neu = 1;
    } else if (dir > 0) {
        for (double s : ZOOM_STUFEN)
            if (s > z + 0.001) {
                neu = s;
                break;
            }
    } else {
        for (double s : ZOOM_STUFEN)
            if (s < z - 0.001) neu = s;
    }
    if (neu == z) return 0;
    view_scale.page_zoom = neu;
    view_scale.dpr = view_scale.sys_ratio * neu;
    return 1;
}

void zoom_dpr_lesen(const Window& w) {
    double ui = double(ui_prozent(w)) / 100.0;
    view_scale.ui_scale = ui < 1 ? 1 : ui > 4 ? 4 : ui;
    view_scale.sys_ratio = schalter_zoom > 0 ? schalter_zoom : 1.0;
    view_scale.dpr = view_scale.sys_ratio * view_scale.page_zoom;
}

uint32_t sicherheit_von(const uint8_t* addr, uint64_t len) {
    if (!addr || len == 0) return SICHER_KEINE;
    if (ist_intern_haken && ist_intern_haken(addr, len)) return SICHER_INTERN;
    static Url u;  // 2 KB of path: kept off the stack
    if (!url::url_parse_rel(nullptr, addr, len, u)) return SICHER_KEINE;
    static const uint8_t https[] = "https";
    return url::ci_equal(url::url_scheme_ptr(u), url::url_scheme_len(u), https, 5) ? SICHER_JA : SICHER_NEIN;
}

void sicher_setzen() {
    AdressFeld* f = sicht_adressfeld;
    if (!f || !f->mark) return;
    *f->mark = f->address ? sicherheit_von(f->address->ptr, f->address->len) : SICHER_KEINE;
}

uint8_t adresse_ergaenzen(Buf& text) {
    const uint64_t n = text.len;
    if (n == 0 || n > ADRESSE_MAX) return 0;
    const uint8_t* t = text.ptr;
    uint64_t slash = n;
    for (uint64_t i = 0; i < n; i++)
        if (t[i] == '/') {
            slash = i;
            break;
        }
    for (uint64_t i = 0; i + 3 <= n && i < slash; i++)
        if (t[i] == ':' && t[i + 1] == '/' && t[i + 2] == '/') return 0;
    uint64_t host_end = n;  // the first ':', '/', '?' or '#'
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = t[i];
        if (c == '/' || c == '?' || c == '#') break;
        if (c == ':') {
            if (i + 1 < n && !(t[i + 1] >= '0' && t[i + 1] <= '9')) return 0;  // a scheme, not a port
            break;
        }
    }
    for (uint64_t i = 0; i < n; i++)
        if (t[i] == ':' || t[i] == '/' || t[i] == '?' || t[i] == '#') {
            host_end = i;
            break;
        }
    bool dot = false;
    for (uint64_t i = 0; i < host_end; i++) dot = dot || t[i] == '.';
    bool local = false;
    if (host_end >= 6) {
        static const char suffix[] = ".local";
        local = true;
        for (uint64_t k = 0; k < 6; k++) {
            uint8_t c = t[host_end - 6 + k];
            if (c >= 'A' && c <= 'Z') c += 0x20;
            local = local && c == uint8_t(suffix[k]);
        }
    }
    const bool plain = host_end == 0 || (t[0] >= '0' && t[0] <= '9') || t[0] == '[' || !dot || local;
    Buf typed;
    mem::buf_init(typed);
    mem::buf_append(typed, t, n);
    if (typed.len != n) {
        mem::buf_free(typed);
        return 0;  // no memory: left as typed
    }
    text.len = 0;
    if (plain) mem::buf_append(text, "http://", 7);
    else mem::buf_append(text, "https://", 8);
    mem::buf_append(text, typed.ptr, typed.len);
    mem::buf_free(typed);
    return 1;
}

}  // namespace tamrel_app
