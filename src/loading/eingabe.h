// Page input forwarding: a click or a key on the page area becomes one line of script that calls
// the page's input object (__tamrel_in), run on the page's script machine; the report word the
// script sets tells whether the click's default action may follow and whether an editable element
// now has the focus. While a script runs, lines wait in a queue and later run as one source.
//
// The script machine is reached through the slot below, which starts out bound to the shell's
// machine record; while the machine has no realm or the script host's source slot is empty, no
// line runs (each answers -1, as a queued line does).
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct ScriptMachine;  // the page's script machine, owned by the script host
struct Node;
struct Box;
namespace gc {
struct GcVec;
}

namespace tamrel_app {

constexpr uint64_t IN_QUEUE_BYTES = 8192;
constexpr char IN_PREFIX[] = "self.__tamrel_in&&__tamrel_in.";
constexpr uint64_t IN_PREFIX_LEN = sizeof IN_PREFIX - 1;  // 30
constexpr uint64_t IN_NAME_MAX = 16;
// Report word bits.
constexpr int64_t IN_DEFAULT_ACTION = 1;
constexpr int64_t IN_EDITABLE = 2;
// Answer of the machine's source run when it has no realm or a job already runs.
constexpr uint64_t IN_NOT_RUN = 3;

// What the forwarding needs of the script machine.
struct InScriptSlot {
    uint32_t (*busy)(ScriptMachine* m);  // a job runs on it
    uint64_t (*source)(ScriptMachine* m, const uint8_t* src, uint64_t n);  // runs a source as a job
    Buf* (*log)(ScriptMachine* m);           // the console log buffer, or null
    Node* (*focused)(ScriptMachine* m);      // the DOM host's focused element (null slot: focus untouched)
    void (*pick_setzen)(void (*hook)());     // installs the elementFromPoint pick hook
};
extern InScriptSlot in_slot;

// Process-wide state.
extern uint8_t in_queue[IN_QUEUE_BYTES];
extern uint64_t in_queue_len;
extern uint32_t page_caret_an;  // keys and characters go to the page; its text caret is drawn
extern double pick_scroll;      // the page's vertical scroll in CSS pixels
extern uint32_t pick_installed;
extern uint32_t in_laut;        // console output goes to standard output
// The pick exchange with the DOM layer: the point it leaves and the element answered.
extern double pick_punkt_x, pick_punkt_y;
extern Node* pick_ergebnis;

// The report channel: the input script stores its word here; reading takes it and leaves -1.
void in_report_set(int64_t v);
int64_t in_report_take();

void in_push(Buf& b, const void* bytes, uint64_t n);
void in_kopie(uint8_t* dst, const uint8_t* src, uint64_t n);
void in_zahl(Buf& b, int64_t v);
void in_zeichen(Buf& b, uint32_t cp);
uint32_t in_mods(uint32_t state);
uint64_t in_taste_name(uint32_t code, uint8_t* out);

// The lines, as they are run.
void in_klick_zeile(Buf& b, double x, double y);
void in_taste_zeile(Buf& b, const uint8_t* name, uint64_t n, uint32_t cp, uint32_t mask);

int64_t in_lauf(ScriptMachine* m, const Buf& line);
uint32_t in_schlange(ScriptMachine* m);
void in_log(ScriptMachine* m);
// Empties the queue and clears the caret flag (a page load starts).
void in_leeren();

int64_t page_klick(ScriptMachine* m, double x, double y);
int64_t page_taste(ScriptMachine* m, const uint8_t* name, uint64_t n, uint32_t cp, uint32_t mask);

void pick_bereit(const Box* const* box_cell, const gc::GcVec* const* order_cell);
void pick_hook();

}  // namespace tamrel_app
