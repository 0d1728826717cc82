// The suggestion list under the address field: at most 8 rows pointing into the command bar's
// source table, ranked by where the typed text occurs (the start of the host name counts most).
#pragma once
#include <cstdint>

#include "chrome/chrome_bef.h"

namespace chrome {

constexpr uint64_t VOR_ZEILEN = 8;
constexpr int64_t VOR_ZEILE_H = 36;

}  // namespace chrome

struct SuggestList {
    uint32_t offen;
    uint64_t wahl;  // selected row; KEIN: the typed text itself
    uint64_t quelle[chrome::VOR_ZEILEN];
    uint64_t titel_pos[chrome::VOR_ZEILEN];
    uint64_t adr_pos[chrome::VOR_ZEILEN];
    uint32_t lesez[chrome::VOR_ZEILEN];
    uint64_t zahl;
    uint64_t lesez_ab;  // sources from here on are bookmarks; 0: none
};

namespace chrome {

SuggestList* vor_neu(SuggestList* l);
void vor_init(SuggestList& l);
inline uint32_t vor_an(const SuggestList& l) { return l.offen != 0 && l.zahl > 0; }
void vor_zu(SuggestList& l);
inline uint64_t vor_treffer_n(const SuggestList& l) { return l.zahl; }
inline uint64_t vor_wahl(const SuggestList& l) { return l.wahl; }
inline void vor_setz_lesez_ab(SuggestList& l, uint64_t n) { l.lesez_ab = n; }
void vor_runter(SuggestList& l);
void vor_hoch(SuggestList& l);
uint64_t vor_kennung(const SuggestList& l);
void vor_filtern(SuggestList& l, const CommandBar& b, const uint8_t* q, uint64_t n);
const uint8_t* vor_adr_p(const SuggestList& l, const CommandBar& b, uint64_t i);
uint64_t vor_adr_n(const SuggestList& l, const CommandBar& b, uint64_t i);

inline uint32_t ist_wortzeichen(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
uint32_t vor_gewicht(const uint8_t* a, uint64_t n, uint64_t p);
void vor_einfuegen(SuggestList& l, uint64_t quelle, uint64_t titel_pos, uint64_t adr_pos, uint32_t lesez,
                   uint32_t gewicht, uint32_t gewichte[VOR_ZEILEN]);

void suggest_rect(const SuggestList& l, int64_t w, int64_t h, int64_t t, int64_t* x, int64_t* y, int64_t* width,
                  int64_t* height);
uint64_t vor_treffer(const SuggestList& l, int64_t w, int64_t h, int64_t t, int64_t px, int64_t py);
void suggest_height_forget();
void vor_draw(Canvas& cv, Chrome& c, const SuggestList& l, const CommandBar& b, const ColorSet& col,
              const FontSet* font, int64_t w, int64_t h, int64_t t, uint64_t typed_n, uint64_t hover);
double vor_text_hervor(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, uint32_t emph,
                       const uint8_t* s, uint64_t n, uint64_t p, uint64_t k, double x, double baseline, double size,
                       double w);

}  // namespace chrome
