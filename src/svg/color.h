// SVG paint and colour values (fill, stroke, color, stop-color): a paint kind and a straight ARGB
// word, alpha in the top byte. Also the number-or-percentage reader of opacity values.
#pragma once
#include <cstdint>

namespace color {

// Paint kinds.
constexpr int32_t FARBE_KEINE = 0;     // none, empty or unreadable
constexpr int32_t FARBE_WERT = 1;      // a colour
constexpr int32_t FARBE_AKTUELL = 2;   // currentColor
constexpr int32_t FARBE_VERWEIS = 3;   // url(#id) with an optional fallback colour

constexpr uint32_t SCHWARZ = 0xFF000000u;

// Reads bytes[start .. start + len); the reference range (kind 3 only) lies within `bytes`.
int32_t lies_farbe(const uint8_t* bytes, uint64_t start, uint64_t len, uint32_t& farbe, uint64_t& ref_a,
                   uint64_t& ref_n);
// White space, one SVG number, and a directly following "%" taken as number x base / 100.
double lies_zahl_oder_prozent(const uint8_t* bytes, uint64_t end, uint64_t& pos, bool& ok, double base);
// An opacity: number or percentage of 1, limited to 0..1; 1 (ok false) without a number.
double lies_deckung(const uint8_t* bytes, uint64_t start, uint64_t len, bool& ok);

inline uint8_t klein(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
bool ist_wort(const uint8_t* bytes, uint64_t start, uint64_t len, const char* wort);
inline int32_t hexwert(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
uint32_t klemme255(double v);
uint32_t streu_name(const uint8_t* bytes, uint64_t start, uint64_t len);
// The named colour; false when the value names none.
bool name_farbe(const uint8_t* bytes, uint64_t start, uint64_t len, uint32_t& farbe);
double hsl_kanal(double m1, double m2, double hue);

}  // namespace color
