// Input priority and breathing: the one call every long loop of the program makes (a breath),
// which pumps the window's messages, notes waiting input and lets the shell serve it at once, and
// the measurement of the timed sections between breaths with their stage reasons. The blocked-
// stretch trace records breaths, inputs, serve calls, latencies and long sections as text lines.
//
// Module state, one instance per process; one thread. A breath never waits and allocates nothing.
#pragma once
#include <cstdint>

namespace vorrang {

// ---- Hooks, switch and reasons

extern void (*vorrang_wirt_hook)();        // pumps window messages without waiting
extern uint64_t (*vorrang_wartet_hook)();  // nonzero: a key, character or button event waits
extern void (*vorrang_bedien_hook)();      // serves waiting input
extern uint64_t vorrang_schalter;          // serving at breaths (--vorrang=)
extern uint32_t vorrang_grund_vorgabe;     // stage reason given to each section a breath opens
extern uint32_t vorrang_grund;             // reason of the open section
extern uint32_t vorrang_sub;               // the page driver's step code

// Stage reasons.
constexpr uint32_t GRUND_NAME = 3;
constexpr uint32_t GRUND_CONNECT = 4;
constexpr uint32_t GRUND_SOCKET = 5;
constexpr uint32_t GRUND_WORK = 8;
constexpr uint32_t GRUND_SCRIPT = 11;
constexpr uint32_t GRUND_LOAD = 19;
constexpr uint32_t GRUND_RELAYOUT = 20;
constexpr uint32_t GRUND_TURN = 21;
constexpr uint32_t GRUND_PUMP = 22;
constexpr uint32_t GRUND_IMAGES = 23;

// ---- Input bookkeeping and timed sections

extern uint64_t eingabe_offen;  // input waits and the shell has not taken it
extern uint64_t eingabe_n;
extern uint64_t taste_seit;  // first still unanswered input; 0 none
extern uint64_t taste_letzt_us, taste_max_us;
extern uint64_t vorrang_n;
extern uint64_t atem_n;
extern uint64_t im_bedienen;  // the serve hook runs
extern uint64_t bedien_n;

constexpr uint64_t LAENGEN_MAX = 8192;
constexpr uint64_t LAENGE_MIN_US = 200;        // sections this long are stored
constexpr uint64_t BLOCKADE_US = 50000;        // sections this long are traced

extern uint64_t abschnitt_start;  // 0: no section open
extern uint64_t abschnitt_n;
extern uint64_t abschnitt_max_us;
extern uint32_t abschnitt_max_grund;
extern uint32_t abschnitt_letzt_grund;
extern uint64_t abschnitt_laengen[LAENGEN_MAX];
extern uint64_t laengen_n, laengen_verloren;
extern uint64_t netz_abschnitt;
extern uint64_t netz_us;
extern uint64_t max_netto_us;
extern uint64_t warten_us;

// ---- Operations

void vorrang_atem();
void vorrang_atem_netz(uint32_t code);
using Code0 = void (*)();
using Code1 = void (*)(uint32_t);
Code0 vorrang_atem_code();
Code1 vorrang_atem_netz_code();
void vorrang_wirt_setzen(void (*wirt)(), uint64_t (*wartet)());
void vorrang_bedien_setzen(void (*bedien)());
void vorrang_an(uint64_t flag);
bool vorrang_ist_an();
uint32_t vorrang_grund_setzen(uint32_t code);  // answers the previous stage reason
void vorrang_sub_set(uint32_t code);
void vorrang_eingabe_melden();
bool vorrang_offen();
void vorrang_quittieren();
void vorrang_verschoben();
void vorrang_bild_fertig();
void vorrang_pumpe_gesehen();
void vorrang_warten_ende();
void blockade_start(uint32_t reason);
void blockade_ende();
void abschnitt_schliessen(uint64_t t);
uint64_t blockade_ueber(uint64_t limit);
void blockade_null();

uint64_t vorrang_zahl();
uint64_t vorrang_eingabe_n();
uint64_t vorrang_bedien_n();
bool vorrang_im_bedienen();
uint64_t vorrang_atem_n();
bool vorrang_taste_offen();
uint64_t vorrang_taste_letzt_us();
uint64_t vorrang_taste_max_us();
uint64_t vorrang_warten_us();
uint64_t vorrang_netz_us();
uint64_t vorrang_max_netto_us();
uint64_t blockade_max_us();
uint32_t blockade_max_stelle();
uint32_t blockade_letzte_stelle();
uint64_t blockade_abschnitte();

uint64_t jetzt_us();
void ruf0(Code0 f);
uint64_t ruf1(uint64_t (*f)());
// The clock the module reads; null: the monotonic clock. Tests set a clock of their own.
void uhr_setzen(uint64_t (*uhr)());

// ---- Blocked-stretch trace

constexpr uint64_t SPUR_PFAD_MAX = 510;
constexpr uint64_t SPUR_PUFFER = 1048576;
constexpr uint64_t SPUR_SCHWELLE = 8192;  // P, E and S lines reach the file in batches this big

extern uint64_t blockade_spur_an;
extern uint64_t blockade_fuell;
extern uint64_t blockade_zeilen;
extern uint64_t blockade_geschrieben;
extern uint64_t blockade_t0;

void blockade_spur_datei(const uint8_t* path, uint64_t n);
void blockade_spur_schreiben();
const uint8_t* blockade_puffer_ptr();  // the trace text so far (blockade_fuell bytes)
void spur_pumpe(uint64_t t, uint64_t gap, uint32_t reason);
void spur_eingabe();
void spur_bedien();
void spur_taste(uint64_t latency);
void spur_blockade(uint64_t length, uint32_t reason);
void spur_c(uint8_t b);
void spur_l();
void spur_zahl(uint64_t v);
uint64_t spur_t(uint64_t t);
void spur_vielleicht();

}  // namespace vorrang
