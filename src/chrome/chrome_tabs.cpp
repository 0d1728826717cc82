/*
 * Keeps the tabs in parallel arrays, where one index picks a tab's title, address and icon and
 * zahl counts the live slots. Texts are stored with a length and no end mark, so setting the
 * length to 0 empties them. Closing a tab shifts the later ones down, so a stored index may then
 * name another tab.
 */
#include "foundation/mem.h"
#include "chrome/chrome.h"

namespace chrome {

TabSet& reiter_neu(TabSet& t) {
    mem::mem_zero(&t, sizeof t);
    t.offen = 1;
    t.skala = 100;
    return t;
}

// Leaves skala and rahmen alone, so raw memory needs reiter_neu first.
void reiter_init(TabSet& t) {
    t.zahl = 1;
    t.aktiv = 0;
    t.titel_n[0] = 0;
    t.adr_n[0] = 0;
    t.lage = 0;
    t.offen = 1;
}

void reiter_frei(TabSet& t) {
    t.zahl = 0;
    t.aktiv = 0;
}

void reiter_setz_aktiv(TabSet& t, uint64_t i) {
    if (i < t.zahl) t.aktiv = i;
}

void reiter_setz_lage(TabSet& t, uint32_t v) {
    if (v <= 1) t.lage = v;
}

uint32_t reiter_umschalten(TabSet& t) {
    if (t.lage == 1) {
        t.lage = 0;
    } else {
        t.lage = 1;
        t.offen = 1;
    }
    return t.lage;
}

uint64_t reiter_auf(TabSet& t) {
    // When full, the last tab's index comes back and aktiv stays, so only zahl tells whether a tab
    // was added.
    if (t.zahl >= TABS) return t.zahl - 1;
    uint64_t i = t.zahl;
    t.titel_n[i] = 0;
    t.adr_n[i] = 0;
    t.fav_da[i] = 0;
    t.zahl++;
    t.aktiv = i;
    return i;
}

uint32_t reiter_zu(TabSet& t, uint64_t i) {
    if (t.zahl <= 1 || i >= t.zahl) return 0;
    // Runs upward so that each slot is copied down before the next step overwrites it.
    for (uint64_t j = i + 1; j < t.zahl; j++) {
        mem::mem_copy(t.titel[j - 1], t.titel[j], t.titel_n[j]);
        t.titel_n[j - 1] = t.titel_n[j];
        mem::mem_copy(t.adr[j - 1], t.adr[j], t.adr_n[j]);
        t.adr_n[j - 1] = t.adr_n[j];
        mem::mem_copy(t.fav[j - 1], t.fav[j], sizeof t.fav[j]);
        t.fav_da[j - 1] = t.fav_da[j];
    }
    t.zahl--;
    // Keeps the same tab active: closing 0 with 2 active gives 1. Closing the active tab activates
    // its left neighbour, or the new first tab.
    if (t.aktiv > i)
        t.aktiv--;
    else if (t.aktiv == i)
        t.aktiv = i > 0 ? i - 1 : 0;
    if (t.aktiv >= t.zahl) t.aktiv = t.zahl - 1;
    return 1;
}

void reiter_titel_setzen(TabSet& t, uint64_t i, const uint8_t* s, uint64_t n) {
    if (i >= t.zahl) return;
    if (n > TITEL_MAX) n = TITEL_MAX;
    mem::mem_copy(t.titel[i], s, n);
    t.titel_n[i] = n;
}

void reiter_adr_setzen(TabSet& t, uint64_t i, const uint8_t* s, uint64_t n) {
    if (i >= t.zahl) return;
    if (n > ADR_MAX) n = ADR_MAX;
    mem::mem_copy(t.adr[i], s, n);
    t.adr_n[i] = n;
}

void reiter_fav_setzen(TabSet& t, uint64_t i, const uint8_t* rgba, uint64_t n) {
    // rgba must hold n by n pixels of 4 bytes each.
    if (i >= TABS || n == 0 || rgba == nullptr) return;
    // A box filter weighted by alpha; sources under 32 pixels repeat.
    for (uint64_t y = 0; y < FAV; y++) {
        uint64_t y0 = y * n / FAV, y1 = (y + 1) * n / FAV;
        // A source smaller than FAV can give an empty range, so at least one row is taken.
        if (y1 <= y0) y1 = y0 + 1;
        for (uint64_t x = 0; x < FAV; x++) {
            uint64_t x0 = x * n / FAV, x1 = (x + 1) * n / FAV;
            if (x1 <= x0) x1 = x0 + 1;
            uint64_t sr = 0, sg = 0, sb = 0, sa = 0, k = 0;
            for (uint64_t v = y0; v < y1 && v < n; v++)
                for (uint64_t u = x0; u < x1 && u < n; u++) {
                    const uint8_t* p = rgba + (v * n + u) * 4;
                    sr += uint64_t(p[0]) * p[3];
                    sg += uint64_t(p[1]) * p[3];
                    sb += uint64_t(p[2]) * p[3];
                    sa += p[3];
                    k++;
                }
            uint8_t* d = t.fav[i] + (y * FAV + x) * 4;
            if (sa > 0 && k > 0) {
                // Dividing by the alpha sum keeps transparent pixels from tinting the result: an
                // opaque 200 beside a clear pixel stays 200, while alpha falls to 127.
                d[0] = uint8_t(sr / sa);
                d[1] = uint8_t(sg / sa);
                d[2] = uint8_t(sb / sa);
                d[3] = uint8_t(sa / k);
            } else {
                d[0] = d[1] = d[2] = d[3] = 0;
            }
        }
    }
    t.fav_da[i] = 1;
}

}  // namespace chrome
