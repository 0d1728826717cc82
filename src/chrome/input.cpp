/*
 * While long work keeps the main loop from running, eingabe_schnell takes events from the window's
 * ring, edits the address field with them and repaints once at the end if one was served. An event
 * it cannot serve is held for the main loop: its kind goes into serve.deferred_kind and its data
 * stay in the window's current-event fields, so later reads must put those fields back. Behind a
 * held wheel notch the field is still served; behind other held events just exposes and hover
 * motion are handled. The remaining functions turn device pixels into interface units for hit
 * tests and frame zones, and join UTF-16 units into code points.
 */
#include "chrome/input.h"

#include "page/vorrang.h"
#include "chrome/chrome_bef.h"
#include "platform/sys.h"
#include "chrome/edit.h"

namespace tamrel_app {

ServeState serve = {};
CaptionZones caption = {};
void (*leiste_haken)(double) = nullptr;
void (*sag_haken)(const char*, uint64_t, int64_t, int64_t) = nullptr;
uint32_t (*ist_max_haken)(const Window&) = nullptr;
uint64_t (*serve_uhr)() = nullptr;

namespace {

constexpr uint32_t Z_SCHLOSS = 100;  // the security mark inside the field: not the field

uint64_t now_us() { return serve_uhr ? serve_uhr() : sys::now_us(); }

// Without a hook nothing is traced. In the SCHNELL-AUS lines, 1 means an event is already held,
// with its kind as the second number, and 2 that the command bar or the main menu is open.
void sag(const char* tag, int64_t a, int64_t b) {
    if (!sag_haken) return;
    uint64_t n = 0;
    while (tag[n]) n++;
    sag_haken(tag, n, a, b);
}

// Rounds to the nearest unit for positive values: at scale 1.5, 100 px is 66.67 units and gives
// 67.
int64_t units(double px) { return int64_t(px / chrome::ui_skala() + 0.5); }

// Serves a key for the field; false to defer it.
bool serve_key(ShellRefs& r, Editor& e, uint32_t code, uint32_t state) {
    const uint32_t k = taste_nach_edit(code);
    // Code 36 goes to the main loop even while the field has the focus.
    if (k == 0 || code == 36 || serve.field_focus == 0) return false;
    if (!edit_uebernehmen(e, *r.feld)) return false;
    const uint32_t res = editor::editor_key(e, k, mods_nach_edit(state));
    edit_zurueck(e, *r.feld);
    edit_sichtbar(e, r);
    // Escape gives up the focus in both places that record it. The key still counts as served, so
    // the main loop does not get it a second time.
    if (res == editor::R_ESCAPE) {
        serve.field_focus = 0;
        r.fokus = 0;
        serve.focus_changed = 1;
    }
    return true;
}

// Ctrl+L moves the keyboard to the field with its text selected. It touches nothing but the field,
// so it is served at once: the typing that follows it edits the field while the page still builds.
bool serve_waehlen(ShellRefs& r, Editor& e) {
    serve.field_focus = 1;
    r.fokus = 1;
    serve.focus_changed = 1;
    // The focus has already moved by now, so the event counts as served even if the text could not
    // be taken over.
    if (!edit_uebernehmen(e, *r.feld)) return true;
    editor::editor_select_all(e);
    edit_zurueck(e, *r.feld);
    edit_sichtbar(e, r);
    return true;
}

// Ctrl+L is tested before the focus, so it works from anywhere; other characters need the focus.
bool serve_char(ShellRefs& r, Editor& e, uint32_t a, uint32_t state) {
    if (strg_buchstabe(a, state) == 'l') return serve_waehlen(r, e);
    if (serve.field_focus == 0) return false;
    // Brings both forms of a Ctrl letter to lower case: code 0x16 and 'V' each become 'v'.
    const uint32_t l = a >= 1 && a <= 26 ? a + 0x60 : a >= 'A' && a <= 'Z' ? a + 0x20 : a;
    // With Ctrl or a control code, six editing letters belong to the field. The rest are shortcuts
    // of the main loop: Ctrl+T arrives as 0x14, becomes 't' and is deferred.
    if ((state & 4) || a < 0x20) {
        if (l != 'a' && l != 'c' && l != 'x' && l != 'v' && l != 'z' && l != 'y') return false;
    }
    if (!edit_uebernehmen(e, *r.feld)) return false;
    const uint32_t cp = zeichen_aus_einheit(a);
    // A first surrogate half gives 0 here: nothing is typed yet, but the unit is used up and
    // counts as served.
    if (cp) (void)editor::editor_char(e, cp, mods_nach_edit(state));
    edit_zurueck(e, *r.feld);
    edit_sichtbar(e, r);
    return true;
}

// Wheel buttons 4 and 5 and presses outside the field, including those on the security mark,
// return false and are deferred.
bool serve_button(ShellRefs& r, Editor& e, uint32_t button, uint32_t x, uint32_t y, uint32_t state) {
    if (button < 1 || button > 3 || feld_zone(r, x, y) != chrome::Z_FELD) return false;  // any of the three presses
    const bool was = serve.field_focus != 0;
    serve.field_focus = 1;
    r.fokus = 1;
    serve.focus_changed = 1;
    if (!edit_uebernehmen(e, *r.feld)) return true;
    editor::editor_set_width(e, edit_breite(r.breite, r.sicher));
    // The click that brings the focus selects the whole text. A click in a field that already had
    // it goes to the editor as a position, in units from the left edge of the text.
    if (!was) {
        editor::editor_select_all(e);
    } else {
        const double tx = double(x) / chrome::ui_skala() - double(chrome::feld_text_x_s(units(double(r.breite)), r.sicher));
        (void)editor::editor_mouse_down(e, now_us(), adr_mess, const_cast<FontSet*>(r.font), state & 1, tx);
    }
    edit_sichtbar(e, r);
    return true;
}

// The current-event fields of an event held for the main loop, kept while the service reads on.
struct Gehalten {
    uint32_t kind, a, x, y, state;
};
Gehalten halten(const Window& w) { return {w.ev_kind, w.ev_a, w.ev_x, w.ev_y, w.ev_state}; }
void zuruecklegen(Window& w, const Gehalten& h) {
    w.ev_kind = h.kind;
    w.ev_a = h.a;
    w.ev_x = h.x;
    w.ev_y = h.y;
    w.ev_state = h.state;
}

bool ist_rad(uint32_t kind, uint32_t button) { return kind == backend::EV_BUTTON && (button == 4 || button == 5); }

// Behind an event held for the main loop, exposes and hover motion need no order: an expose is
// answered with the back buffer and hover motion dropped (the next motion sets the hover again),
// so a window uncovered during long work shows at once. Anything else waits behind the held
// event, whose data stay in the window's current-event fields.
void hinter_gehaltenem(Window& w) {
    const backend::EventRing& ring = w.surface.ring;
    // next_event overwrites the current-event fields, which still hold the event the main loop has
    // to handle, so they are saved here and put back after the loop.
    const Gehalten held = halten(w);
    bool expose = false;
    for (uint64_t round = 0; round < SERVE_ROUNDS && ring.read_pos != ring.write_pos; round++) {
        const uint32_t kind = ring.kind[ring.read_pos];
        // Motion with the left button held is a drag, whose order matters, so it ends the loop.
        const bool hover = kind == backend::EV_MOTION && !(ring.state[ring.read_pos] & backend::MOD_LEFT_HELD);
        if (kind != backend::EV_EXPOSE && !hover) break;
        (void)window::next_event(w);
        expose |= kind == backend::EV_EXPOSE;
    }
    zuruecklegen(w, held);
    // One present answers however many exposes were read.
    if (expose) (void)window::present(w);
}

}  // namespace

// Accepts a control code whatever the state, or a letter with the Ctrl bit: 12, and 'L' or 'l'
// with bit 4, give 'l'. Codes 9 and 13 lie in the same range and read as 'i' and 'm'.
uint32_t strg_buchstabe(uint32_t c, uint32_t state) {
    if (c >= 1 && c <= 26) return c + 0x60;
    if (state & 4) {
        if (c >= 'A' && c <= 'Z') return c + 0x20;
        if (c >= 'a' && c <= 'z') return c;
    }
    return 0;
}

uint64_t ui_prozent(const Window& w) {
    // Tenths of a percent, so that the division by 10 below can round: 110 dpi gives 1145, then
    // 115 percent. The result is at least 50, and a dpi of 0 counts as 100 percent.
    const uint64_t m = window::dpi(w) * 1000 / 96;
    if (m == 0) return 100;
    const uint64_t p = (m + 5) / 10;
    return p < 50 ? 50 : p;
}

void rahmen_melden(const Window&, const TabSet& t, uint64_t width) {
    // Cleared first, so a window without its own frame, or with the tabs not on top, is left
    // without caption zones.
    caption = CaptionZones{};
    if (t.rahmen == 0 || t.lage != 0) return;
    const double s = chrome::ui_skala();
    // The strip is 34 units high, scaled by the tab percentage and then by the interface scale:
    // 150 percent gives 51 units, which is 102 px at scale 2.
    const int64_t r = t.skala == 0 || t.skala == 100 ? 34 : 34 * int64_t(t.skala) / 100;
    caption.frame_h = uint64_t(double(r) * s + 0.5);
    const int64_t W = int64_t(double(width) / s + 0.5);
    int64_t px, py, pw, ph;
    // The clickable part of the strip ends at the right edge of the plus button, or at the end of
    // the tabs when there is no such button.
    const int64_t end = chrome::plus_rect(t, W, 34, px, py, pw, ph) ? px + pw : chrome::reiter_klick_ende(t, W);
    caption.click_x = end > 0 ? uint64_t(double(end) * s + 0.5) : 0;
    const uint64_t B = uint64_t(double(chrome::fknopf_breite(t)) * s + 0.5);
    // A window no wider than its buttons gets no button zone; the check also keeps the subtraction
    // from wrapping below zero.
    if (B > 0 && width > B) {
        caption.button_l = width - B;
        caption.button_r = width;
    }
}

// Returns 1 only when the stored state changed. Without a hook the window counts as not maximised.
uint32_t maxi_abgleichen(const Window& w, TabSet& t) {
    const uint32_t m = ist_max_haken ? (ist_max_haken(w) ? 1 : 0) : 0;
    if (m == (t.maximiert != 0 ? 1u : 0u)) return 0;
    t.maximiert = m;
    return 1;
}

// On top, the strip spans the window's width. Otherwise it is a column under the 40-unit head row,
// 240 units wide when open and 36 when closed. The hit test gets y relative to the strip: at scale
// 1, y 100 in the column becomes 60.
uint64_t reiter_klick(const TabSet& t, uint64_t w, uint64_t h, uint64_t x, uint64_t y) {
    const int64_t W = units(double(w)), H = units(double(h)), X = units(double(x)), Y = units(double(y));
    int64_t top, aw, ah;
    if (t.lage == 0) {
        top = 0;
        aw = W;
        ah = t.skala == 0 || t.skala == 100 ? 34 : 34 * int64_t(t.skala) / 100;
    } else {
        top = 40;
        aw = t.offen ? 240 : 36;
        ah = H > 40 ? H - 40 : 0;
    }
    if (Y < top || aw <= 0 || ah <= 0 || X >= aw || Y - top >= ah) return 0;
    return chrome::reiter_treffer(t, aw, ah, X, Y - top);
}

uint32_t zeichen_aus_einheit(uint32_t unit) {
    // The waiting half is shared by all callers, so units must be passed in the order they arrive,
    // each once. 0xD83D returns 0, and 0xDE00 after it gives 0x1F600. An ordinary unit in between
    // discards the half.
    static uint32_t high = 0;
    if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
        return 0;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        const uint32_t h = high;
        high = 0;
        return h ? 0x10000 + ((h - 0xD800) << 10) + (unit - 0xDC00) : 0;
    }
    high = 0;
    return unit;
}

uint32_t feld_zone(const ShellRefs& r, uint64_t x, uint64_t y) {
    const double s = chrome::ui_skala();
    // With the tabs on top the head row starts below them, so their height is taken off y before
    // the hit test.
    const int64_t t = r.reiter && r.reiter->lage == 0 ? chrome::oben_hoehe(*r.reiter) : 0;
    const int64_t X = int64_t(double(x) / s + 0.5), Y = int64_t(double(y) / s + 0.5),
                  W = int64_t(double(r.breite) / s + 0.5);
    if (Y < t || Y >= t + 40) return 0;
    const uint32_t z = chrome::chrome_treffer(W, X, Y - t);
    if (z == chrome::Z_FELD && chrome::schloss_treffer(W, r.sicher, X, Y - t)) return Z_SCHLOSS;
    return z;
}

void pumpe_kurz() {
    serve.pump_calls++;
    ShellRefs* r = refs();
    if (!r || !r->win) return;
    backend::EventRing& ring = r->win->surface.ring;
    // Pumps only while the ring is empty; events already waiting are left for their reader.
    if (ring.read_pos == ring.write_pos) backend::pumpe(r->win->surface, 0);
}

uint64_t eingabe_wartet() {
    ShellRefs* r = refs();
    if (!r || !r->win) return 0;
    backend::pumpe(r->win->surface, 0);
    const backend::EventRing& ring = r->win->surface.ring;
    // Looks through the ring without taking anything out. Motion, exposes and resizes do not count
    // as waiting input.
    for (uint64_t i = ring.read_pos; i != ring.write_pos; i = (i + 1) % backend::RING_SLOTS) {
        const uint32_t k = ring.kind[i];
        if (k == backend::EV_KEY || k == backend::EV_BUTTON || k == backend::EV_CHAR) return 1;
    }
    return 0;
}

void eingabe_schnell() {
    serve.calls++;
    ShellRefs* r = refs();
    if (!serve.enabled || !r || !serve.editor) return;
    // A held wheel notch only scrolls the page, and the field's events do not touch the page: they
    // are served behind it, and further notches the same way join it. Behind any other held event
    // the order of input matters (it may move the focus, switch the tab or load).
    bool holding = serve.deferred_kind != 0;
    if (holding) {
        sag("SCHNELL-AUS", 1, serve.deferred_kind);
        if (!r->win) return;
        // The held event's data are still in the current-event fields, so ev_a is its button.
        if (!ist_rad(serve.deferred_kind, r->win->ev_a)) {
            hinter_gehaltenem(*r->win);
            return;
        }
    }
    if (!r->win || !r->feld) return;
    if ((r->befehle && r->befehle->offen) || (main_menu && main_menu->offen)) {
        sag("SCHNELL-AUS", 2, 0);
        return;
    }
    Window& w = *r->win;
    Editor& e = *serve.editor;
    backend::EventRing& ring = w.surface.ring;
    Gehalten held = halten(w);
    uint64_t served = 0;
    // The bound lets the work go on even if events keep arriving.
    for (uint64_t round = 0; round < SERVE_ROUNDS; round++) {
        if (holding) {
            // Behind a held notch the next event is looked at before it is taken, so one that must
            // keep its order stays in the ring.
            if (ring.read_pos == ring.write_pos) backend::pumpe(w.surface, 0);
            if (ring.read_pos == ring.write_pos) break;
            const uint64_t i = ring.read_pos;
            const uint32_t k = ring.kind[i];
            if (k == backend::EV_RESIZE || k == backend::EV_CLOSE || k == backend::EV_THEME) break;
            if (k == backend::EV_MOTION && (ring.state[i] & backend::MOD_LEFT_HELD)) break;
            if (ist_rad(k, ring.a[i])) {
                // A notch of the other wheel button ends the service; equal ones are counted in
                // rad_mehr and skipped without touching the current-event fields.
                if (ring.a[i] != held.a) break;
                ring.read_pos = (i + 1) % backend::RING_SLOTS;
                serve.rad_mehr++;
                continue;
            }
        }
        const uint32_t kind = window::next_event(w);
        if (kind == 0) break;
        bool taken = true;
        // Motion is dropped, an expose is answered from the back buffer, and the latest resize is
        // noted for later. None of them counts as served, so they cause no repaint of the head
        // row.
        switch (kind) {
        case backend::EV_MOTION: continue;
        case backend::EV_EXPOSE: (void)window::present(w); continue;
        case backend::EV_RESIZE:
            serve.resize_pending = 1;
            serve.resize_w = w.ev_x;
            serve.resize_h = w.ev_y;
            continue;
        case backend::EV_KEY: taken = serve_key(*r, e, w.ev_a, w.ev_state); break;
        case backend::EV_CHAR: taken = serve_char(*r, e, w.ev_a, w.ev_state); break;
        case backend::EV_BUTTON: taken = serve_button(*r, e, w.ev_a, w.ev_x, w.ev_y, w.ev_state); break;
        default: taken = false; break;
        }
        if (!taken) {
            if (holding) {  // one event is held at a time: this one stays first in the ring
                // Steps back one slot; adding RING_SLOTS before the modulo takes position 0 to the
                // last slot instead of below zero.
                ring.read_pos = (ring.read_pos + backend::RING_SLOTS - 1) % backend::RING_SLOTS;
                break;
            }
            serve.deferred_kind = kind;
            serve.deferrals++;
            // A wheel notch lets the loop go on in holding mode; another deferred event ends it at
            // once.
            if (!ist_rad(kind, w.ev_a)) break;
            holding = true;
            held = halten(w);
            continue;
        }
        serve.served++;
        served++;
    }
    // Later reads have overwritten the fields, and the main loop needs the data of the held notch.
    if (holding) zuruecklegen(w, held);
    if (served == 0) return;
    edit_in_ctx(e, *r, now_us());
    if (leiste_haken) leiste_haken(-1.0);
    (void)window::present(w);
    vorrang::vorrang_quittieren();
    vorrang::vorrang_bild_fertig();
}

namespace {
const Code0 g_atem = pumpe_kurz;
const CodeW g_ein = eingabe_wartet;
const Code0 g_bedien = eingabe_schnell;
}  // namespace

Code0 atem_code() { return code_of_atem(&g_atem); }
CodeW ein_code() { return code_of_atem(&g_ein); }
Code0 bedien_code() { return code_of_atem(&g_bedien); }

}  // namespace tamrel_app
