// The address field, the command bar and the suggestion list in the window: the records the
// shell keeps for them, the routing of keys, characters, clicks and pointer motion to them, the
// overlays drawn into the window's back buffer, and the hand-over with the input service that
// serves the field while long work breathes.
#pragma once
#include <cstdint>

#include "chrome/quellen.h"
#include "chrome/edit.h"
#include "chrome/input.h"
#include "chrome/vorschlaege.h"

namespace tamrel_app {

constexpr int EXIT_RECORDS = 99;  // the field's or the overlays' records cannot be made

// What the shell does after the field or an overlay took an event.
constexpr uint32_t TAT_NICHTS = 0;     // not taken: the shell's own handling goes on
constexpr uint32_t TAT_ERLEDIGT = 1;   // taken; the head row and the overlays are drawn anew
constexpr uint32_t TAT_LADEN = 2;      // load feld_ziel()
constexpr uint32_t TAT_VERLASSEN = 3;  // the field lost the focus

// Makes the records, enters them in the shell's references (which stay the shell's to fill and
// publish otherwise), installs the overlays' drawing entries, the breath hooks and the input
// service; false when memory for them is missing.
[[nodiscard]] bool feld_start(ShellRefs& r);
// At the end of the run: the service's trace lines; the hooks and references withdrawn.
void feld_ende();
// The window's size or the UI scale changed: the caret is scrolled into view again.
void feld_groesse();

uint32_t feld_fokus();
const Buf& feld_text();
// The address to load after TAT_LADEN.
const Buf& feld_ziel();
// The text typed for it, trimmed, when feld_ziel() is a typed address (not a path, a search or a
// chosen suggestion); empty otherwise.
const Buf& feld_getippt();
// Shows an address in the field while it has no focus.
void feld_zeigen(const uint8_t* addr, uint64_t n);
// Ctrl+L: closes the command bar, focuses the field with all its text selected.
void feld_waehlen();
// A new tab: the field emptied and focused.
void feld_leer_fokus();
void feld_verlassen();
// Ctrl+K, Ctrl+P: the command bar opens with an empty query over the newest history.
void bef_oeffnen();
uint32_t bef_offen();
uint32_t vor_offen();

uint32_t feld_taste(uint32_t code, uint32_t state);
uint32_t feld_zeichen(uint32_t unit, uint32_t state);
// A left click at window pixels: on an overlay's row, or outside an open overlay.
uint32_t feld_klick_overlay(uint64_t x, uint64_t y);
// A press on the field; tx in units from the start of the field's text.
uint32_t feld_klick(double tx, uint32_t shift);
// Pointer motion: hover over the suggestions, a drag in the field (tx as for feld_klick; left
// held). 1 when the overlays need drawing.
uint32_t feld_bewegung(uint64_t x, uint64_t y, double tx, bool left_held);

// Copies the field's selection, caret, blink and scroll into the references for drawing.
void feld_malstand();
// Milliseconds until the field's caret changes its blink phase: 0 when it is due now, -1 while
// the field has no focus or no phase runs.
int64_t feld_blink_ms(uint64_t now_us);
// The page area was painted anew: the suggestion list is drawn again over it.
void feld_seite_neu();
// At the start of every main-loop turn: the service's focus and resize; the deferred event's
// kind (its data stands in the window's current event) or 0.
uint32_t feld_runde(bool* resized);
// Records a shown page in the history (the address once per change).
void feld_besuch(const uint8_t* addr, uint64_t n, const uint8_t* title, uint64_t tn);

// Security mark: 0 none, 1 secure, 2 not secure, 3 internal page.
constexpr uint32_t SICHER_KEINE = 0;
constexpr uint32_t SICHER_JA = 1;
constexpr uint32_t SICHER_NEIN = 2;
constexpr uint32_t SICHER_INTERN = 3;
// The address field's state as this needs it; the chrome fills the slot, null until then.
struct AdressFeld {
    Buf* address;
    uint32_t* mark;
};
extern AdressFeld* sicht_adressfeld;
// Recognises internal addresses; empty until the internal pages exist.
extern bool (*ist_intern_haken)(const uint8_t* addr, uint64_t len);
uint32_t sicherheit_von(const uint8_t* addr, uint64_t len);
void sicher_setzen();

constexpr uint64_t ADRESSE_MAX = 900;
// Puts "http://" or "https://" before a typed address without a scheme; 1 when it did.
uint8_t adresse_ergaenzen(Buf& text);

}  // namespace tamrel_app
