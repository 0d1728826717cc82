// The command bar: an overlay with a query line and at most 8 matching pages (title and address)
// from a table of at most 256 sources, which the suggestion list shares. Also the byte matching
// both use: ASCII letters folded, every other byte compared as it is.
#pragma once
#include <cstdint>

#include "chrome/chrome.h"

namespace chrome {

constexpr uint64_t BEF_QUELLEN = 256;
constexpr uint64_t BEF_TEXT = 256;  // bytes of a title or an address
constexpr uint64_t BEF_TREFFER = 8;

}  // namespace chrome

struct CommandBar {
    uint32_t offen;
    uint8_t titel[chrome::BEF_QUELLEN][chrome::BEF_TEXT];
    uint64_t titel_n[chrome::BEF_QUELLEN];
    uint8_t adr[chrome::BEF_QUELLEN][chrome::BEF_TEXT];
    uint64_t adr_n[chrome::BEF_QUELLEN];
    uint64_t quellen;
    uint64_t treffer[chrome::BEF_TREFFER];
    uint64_t treffer_n;
    uint64_t wahl;
};

namespace chrome {

CommandBar* bef_neu(CommandBar* b);
void bef_init(CommandBar& b);
inline uint32_t bef_an(const CommandBar& b) { return b.offen != 0; }
void bef_auf(CommandBar& b);
inline void bef_zu(CommandBar& b) { b.offen = 0; }
void bef_quelle_setzen(CommandBar& b, uint64_t i, const uint8_t* titel, uint64_t titel_n, const uint8_t* adr,
                       uint64_t adr_n);
void bef_filtern(CommandBar& b, const uint8_t* q, uint64_t n);
inline uint64_t bef_treffer_n(const CommandBar& b) { return b.treffer_n; }
inline uint64_t bef_wahl(const CommandBar& b) { return b.wahl; }
void bef_setz_wahl(CommandBar& b, uint64_t i);
void bef_runter(CommandBar& b);
void bef_hoch(CommandBar& b);
const uint8_t* bef_treffer_p(const CommandBar& b, uint64_t i);
uint64_t bef_treffer_len(const CommandBar& b, uint64_t i);
const uint8_t* bef_treffer_adr_p(const CommandBar& b, uint64_t i);
uint64_t bef_treffer_adr_n(const CommandBar& b, uint64_t i);
inline uint64_t bef_hoehe(const CommandBar& b) { return b.treffer_n * 34 + 44; }

// Matching.
inline uint8_t klein(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }
uint64_t finde(const uint8_t* text, uint64_t tn, const uint8_t* needle, uint64_t nn);
inline uint32_t enthaelt(const uint8_t* text, uint64_t tn, const uint8_t* needle, uint64_t nn) {
    return finde(text, tn, needle, nn) != KEIN;
}
uint32_t gleich_adr(const uint8_t* a, const uint8_t* b, uint64_t n);

// Geometry in UI units.
void cmdbar_rect(int64_t w, int64_t h, int64_t* x, int64_t* y, int64_t* width);
double bef_text_x(int64_t w, int64_t h);
// The match row under a point, KEIN for none.
uint64_t bef_zeile(const CommandBar& b, int64_t w, int64_t h, int64_t px, int64_t py);

// A rounded ring of line width b, in units.
void ring(Canvas& cv, Chrome& c, uint32_t colour, double x, double y, double w, double h, double r, double b);
void bef_draw(Canvas& cv, Chrome& c, const CommandBar& b, const ColorSet& col, const FontSet* font, int64_t w,
              int64_t h, const uint8_t* q, uint64_t qn);

}  // namespace chrome
