// The settings record and the internal pages under tamrel://: the settings form, the about page,
// the new-tab page and the error page, written in memory in the interface's colours.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// The one settings record of a run (owned by the shell).
struct Settings {
    uint8_t startseite[512];
    uint64_t startseite_n;
    uint8_t suche[512];  // "%s" stands for the search words
    uint64_t suche_n;
    uint32_t lage;            // 0 oben, 1 links
    uint32_t schema;          // 0 system, 1 hell, 2 dunkel
    uint32_t aktualisierung;  // 1 ja, 0 nein
    // The form token of this run: the settings page carries it, and a submitted form changes
    // nothing unless it brings it back. Drawn afresh after every accepted form.
    uint8_t marke[16];
    uint32_t marke_gilt;  // 0: no token drawn, every form is refused
};

// The page colours, each 0xRRGGBB in its low 24 bits.
struct Farben {
    uint32_t hintergrund;
    uint32_t schrift;
    uint32_t feld;
    uint32_t rand;
    uint32_t akzent;
    uint32_t auf_akzent;
};

namespace intern {

// Page kinds.
constexpr uint32_t KEIN = 0;
constexpr uint32_t EINSTELLUNGEN = 1;
constexpr uint32_t UEBER = 2;
constexpr uint32_t FEHLER = 3;
constexpr uint32_t NEU = 4;

constexpr uint64_t WERT_MAX = 512;  // bytes of a start page or search template
constexpr uint64_t MARKE_N = 16;
constexpr uint64_t MARKE_HEX_N = 32;

// The hosts the browser names but does not run: neutral placeholders, all in this one place.
// The search template of fresh settings; the address field and the settings page both use it.
constexpr char SUCHE_VORGABE[] = "https://html.duckduckgo.com/html/?q=%s";
constexpr char FEED_ADRESSE[] = "https://aktualisierung.tamrel.example/windows/fassung.json";
// The built-in start address: the new-tab page. A stored start page of length 0 stands for it.
constexpr char START_VORGABE[] = "tamrel://neu";

constexpr char FASSUNG[] = "0.65";
constexpr uint64_t FASSUNG_N = 4;

uint32_t ist_intern(const uint8_t* adr, uint64_t n);
void seite_bauen(Buf& out, uint32_t kind, const Settings& s, const Farben& f);
// The error page: the address, and what went wrong as the client knows it (a failure kind of
// http::FailKind, with the certificate's refusal reason x509::V_* for FAIL_CERT).
void fehlerseite(Buf& out, const uint8_t* adr, uint64_t n, const Farben& f, uint32_t art = 0, uint32_t grund = 0);
void kopf(Buf& out, uint32_t kind, const Farben& f);
void einst_rumpf(Buf& out, const Settings& s);
void ueber_rumpf(Buf& out);
void opt(Buf& out, const char* wert, uint64_t wert_n, const char* label, uint64_t label_n, uint32_t gewaehlt);
void hexfarbe(Buf& out, uint32_t farbe);
// Appends the bytes with & < > " as character references.
void txt(Buf& out, const uint8_t* p, uint64_t n);
void fassung_an(Buf& out);
// 1 when the n address bytes, ASCII capitals lowered, equal the n bytes of the lower-case word.
uint32_t gleich(const uint8_t* adr, const char* wort, uint64_t n);
inline uint8_t klein(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
Farben& farben_neu(Farben& f, uint32_t hintergrund, uint32_t schrift, uint32_t feld, uint32_t rand, uint32_t akzent,
                   uint32_t auf_akzent);

// Cleared record: empty texts, oben, system, ja, no form token.
void einst_neu(Settings& s);
// The default texts and their lengths only: no start page (the new-tab page) and the search template.
void einst_vorgabe(Settings& s);
// Draws a new form token from the system's random source; marke_gilt 0 when none could be had.
void marke_ziehen(Settings& s);
// Appends the token as 32 lower-case hexadecimal digits.
void marke_hex(Buf& out, const Settings& s);

}  // namespace intern
