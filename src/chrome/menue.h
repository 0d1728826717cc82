// The main menu: the drop-down under the button at the head row's right end, eight entries and
// a separator with fixed labels and shortcuts. Choosing an entry gives the shell a command.
#pragma once
#include <cstdint>

#include "chrome/chrome.h"

struct MainMenu {
    uint32_t offen;  // 1 while open
    uint64_t wahl;   // selected row; 0 whenever the menu opens
};

namespace menue {

constexpr uint64_t ZEILEN = 9;
constexpr uint64_t TRENNER = 5;
constexpr uint64_t HOEHE = 277;
constexpr uint64_t BREITE = 260;

// Commands.
constexpr uint32_t NEUER_REITER = 1;
constexpr uint32_t LAGE = 2;
constexpr uint32_t GROESSER = 3;
constexpr uint32_t KLEINER = 4;
constexpr uint32_t AKTUALISIERUNG = 5;
constexpr uint32_t EINSTELLUNGEN = 6;
constexpr uint32_t UEBER = 7;
constexpr uint32_t BEENDEN = 8;

MainMenu& menue_neu(MainMenu& m);
void menue_init(MainMenu& m);
inline uint32_t menue_an(const MainMenu& m) { return m.offen != 0 ? 1 : 0; }
inline void menue_auf(MainMenu& m) {
    m.offen = 1;
    m.wahl = 0;
}
inline void menue_zu(MainMenu& m) { m.offen = 0; }
inline uint64_t menue_wahl(const MainMenu& m) { return m.wahl; }
inline uint64_t menue_zahl(const MainMenu&) { return ZEILEN; }
inline uint32_t ist_trenner(uint64_t row) { return row == TRENNER ? 1 : 0; }
inline uint32_t menue_aktiv(uint64_t row) { return row == TRENNER ? 0 : 1; }
uint32_t menue_marke(uint64_t row);
uint64_t menue_hoehe();
uint64_t zeile_y(uint64_t row);
void menu_rect(int64_t w, int64_t h, int64_t t, int64_t& x, int64_t& y, int64_t& width, int64_t& height);
uint32_t menue_treffer(const MainMenu& m, int64_t w, int64_t h, int64_t t, int64_t px, int64_t py);
uint64_t beschriftung(uint64_t row, uint8_t* buf, uint64_t cap);
uint64_t kuerzel(uint64_t row, uint8_t* buf, uint64_t cap);
uint64_t kopiere(uint8_t* dst, uint64_t cap, const uint8_t* src, uint64_t n);
inline uint32_t deck_c(uint32_t c) { return c | 0xFF000000u; }
void menue_draw(Canvas& cv, Chrome& c, const MainMenu& m, const ColorSet& col, const FontSet* font, int64_t w,
                int64_t h, int64_t t, uint32_t hover);

}  // namespace menue
