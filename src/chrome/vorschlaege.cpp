/*
 * Refills the suggestion sources only when they are stale and redraws the list only when its
 * content or height changed. A refresh compares the stores' fingerprint with the one kept from the
 * last fill; drawing compares an identity and a height kept from the last draw. Invalidation
 * resets these kept values, and the work follows at the next refresh or draw.
 */
#include "chrome/vorschlaege.h"

#include "chrome/quellen.h"
#include "chrome/fenster.h"

namespace tamrel_app {
namespace {

bool g_gefuellt = false;  // the table holds this list's fill
uint64_t g_stand = 0;     // the stores' fingerprint at that fill
uint64_t g_kennung = 0;   // the identity and height last drawn
uint64_t g_hoehe = 0;

}  // namespace

void vor_quellen_veraltet() { g_gefuellt = false; }

void vorschlag_auffrischen(SuggestList& l, CommandBar& b, const uint8_t* text, uint64_t n) {
    const uint64_t stand = quellen_stand();
    if (b.quellen == 0 || !g_gefuellt || stand != g_stand) {
        bef_quelle_fuellen(b);
        b.offen = 0;
        chrome::vor_setz_lesez_ab(l, bookmark_boundary);
        g_gefuellt = true;
        g_stand = stand;
    }
    chrome::vor_filtern(l, b, text, n);
}

void vor_vergessen() {
    chrome::suggest_height_forget();
    g_kennung = 0;
    g_hoehe = 0;
}

// Only the identity is cleared; the kept height lets the next draw still cover the former area.
void vor_uebermalt() { g_kennung = 0; }

void zeichne_vorschlag() {
    ShellRefs* r = refs();
    if (!r || !r->vorschlaege || !r->befehle || !r->vorschlaege->offen || r->vorschlaege->zahl == 0) return;
    if (!r->win || !r->chrome || !r->farben || !ueber_bereit(*r)) return;
    const int64_t w = chrome::ul(double(r->breite)), h = chrome::ul(double(r->hoehe));
    const int64_t t = chrome::oben_hoehe_p(r->reiter);
    int64_t x, y, bw, bh;
    chrome::suggest_rect(*r->vorschlaege, w, h, t, &x, &y, &bw, &bh);
    if (bw <= 0 || bh <= 0) return;
    const uint64_t kennung = chrome::vor_kennung(*r->vorschlaege) ^ (r->vor_zeile << 11);
    if (kennung == g_kennung && uint64_t(bh) == g_hoehe) return;
    g_kennung = kennung;
    // A list that shrank repaints its former height: after 300 pixels, a list of 200 still copies
    // 300, so its old lower rows vanish.
    const int64_t copy_h = uint64_t(bh) > g_hoehe ? bh : int64_t(g_hoehe);
    g_hoehe = uint64_t(bh);
    grund_von_seite(r->ueber, double(x), double(y), double(bw), double(copy_h));
    chrome::vor_draw(r->ueber, *r->chrome, *r->vorschlaege, *r->befehle, *r->farben, r->font, w, h, t,
                     r->feld ? r->feld->len : 0, r->vor_zeile);
    kasten_raus(r->ueber, r->ueber_px, *r->win, double(x), double(y), double(bw), double(copy_h), r->breite,
                r->hoehe, r->kasten_farbe);
}

}  // namespace tamrel_app
