// The interface's palette: twelve 0x00RRGGBB colours and a dark flag, filled from the built-in
// light or dark palette, with a user accent and the colours that depend on it derived by
// contrast (WCAG 2 relative luminance).
#pragma once
#include <cstdint>

#include "profile/intern.h"

struct ColorSet {
    uint32_t page;        // page and window background
    uint32_t bar;         // the chrome's bars; the title-bar colour
    uint32_t raised;      // raised surfaces
    uint32_t hover;       // hover highlight
    uint32_t feld;        // input fields
    uint32_t sep;         // separator lines and borders
    uint32_t fg;          // text
    uint32_t fg_dim;      // dimmed text and icons
    uint32_t auf_akzent;  // text and icons on the accent
    uint32_t akzent;      // accent
    uint32_t auswahl;     // selection background
    uint32_t err;         // error colour
    uint8_t dunkel;       // 1 for the dark palette
};

namespace theme {

ColorSet& colors_light(ColorSet& s);
ColorSet& colors_dark(ColorSet& s);
// Replaces the accent and derives the text-on-accent and selection colours from it.
void accent_derive(ColorSet& s, uint32_t rgb);
inline bool theme_is_dark(const ColorSet& s) { return s.dunkel != 0; }

double luminance(uint32_t rgb);
double contrast(uint32_t a, uint32_t b);
// a moved toward b by w per mille (w above 1000 counts as 1000).
uint32_t mix(uint32_t a, uint32_t b, uint32_t w);
inline uint32_t opaque(uint32_t c) { return c | 0xFF000000u; }

// The numeric steps of the luminance: a fixed series for ln and exp, so every build gives the
// same bits.
double ln_von(double x);
double e_pow(double x);
double lin(double c);
double hoch24(double x);

// The accent of the --akzent= switch: exactly six hexadecimal digits, '#' skipped wherever it
// stands; false for anything else.
bool akzent_lesen(const uint8_t* s, uint64_t n, uint32_t& rgb);

}  // namespace theme

namespace chrome {

inline ColorSet& theme_light(ColorSet& s) { return theme::colors_light(s); }
inline ColorSet& theme_dark(ColorSet& s) { return theme::colors_dark(s); }
inline bool theme_ist_dunkel(const ColorSet& s) { return s.dunkel != 0; }
inline uint32_t th_page(const ColorSet& s) { return s.page; }
inline uint32_t th_bar(const ColorSet& s) { return s.bar; }
inline uint32_t th_raised(const ColorSet& s) { return s.raised; }
inline uint32_t th_hover(const ColorSet& s) { return s.hover; }
inline uint32_t th_feld(const ColorSet& s) { return s.feld; }
inline uint32_t th_sep(const ColorSet& s) { return s.sep; }
inline uint32_t th_fg(const ColorSet& s) { return s.fg; }
inline uint32_t th_fg_dim(const ColorSet& s) { return s.fg_dim; }
inline uint32_t th_auf_akzent(const ColorSet& s) { return s.auf_akzent; }
inline uint32_t th_akzent(const ColorSet& s) { return s.akzent; }
inline uint32_t th_auswahl(const ColorSet& s) { return s.auswahl; }
inline uint32_t th_err(const ColorSet& s) { return s.err; }

// The internal pages' colours from a fresh light or dark palette (no user accent).
Farben& farben_thema(Farben& f, uint8_t dunkel);

}  // namespace chrome
