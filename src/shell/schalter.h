// The feature switch words: process-wide words, most of them on by default, that the subsystem
// they steer reads while it works; the command line's switches set them at fixed points of the
// start, group by group, each switch looked up once.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/args.h"
#include "loading/sicht.h"

namespace tamrel_app {

// How a switch's value sets its word.
enum SchalterArt : uint8_t {
    ART_A,   // "0..." sets 0; anything else keeps the default 1
    ART_B,   // off-flag: "0..." sets 1
    ART_C,   // anything not beginning with "0" sets 1
    ART_D,   // any value sets 1
    ART_E,   // "1..." sets 1
    ART_F,   // the number 0 (also no digits) sets 0
    ART_F1,  // a number other than 0 sets 1
    ART_N,   // the number is stored
    ART_GEO,         // "0..." 0, "2..." 2, anything else 1
    ART_MILLI,       // milliseconds stored as microseconds
    ART_ZOOM,        // percent from 50 to 400 stored as a ratio (double); others ignored
    ART_HUNDERTSTEL, // the number / 100 (double)
};

struct SchalterZeile {
    const char* name;  // with the leading "--" and the closing "="
    uint8_t name_n;
    uint8_t art;
    uint8_t breite;  // bytes of the word: 1, 4 or 8
    void* wort;
};

// The words, with their defaults.
extern uint64_t schalter_vorab;
extern uint32_t schalter_jsmess, schalter_jszeit, schalter_jszahl, schalter_jsbc;
extern uint32_t schalter_paintkern_aus, schalter_varhash_aus, schalter_sheetpipe,
    schalter_selfast_aus, schalter_freshframe, schalter_gradfast, schalter_imgfast, schalter_cssatem_aus,
    schalter_reclass_aus, schalter_wheelblit, schalter_jsdefer, schalter_cefresh, schalter_cesnap,
    schalter_tplclone, schalter_evsub, schalter_realab, schalter_srproto, schalter_lenient, schalter_jobfix,
    schalter_suspfix_aus, schalter_freepause_aus, schalter_late, schalter_geo, schalter_live, schalter_anim,
    schalter_inc, schalter_budget074, schalter_js, schalter_wasm, schalter_jit, jit_zustand, schalter_entblenden,
    schalter_lutcache, schalter_zuschnitt, schalter_inkrementell, schalter_pruefsumme, schalter_halde,
    schalter_grund1, schalter_zlrow, schalter_spurzeit, schalter_selindex, schalter_zeit;
extern uint8_t schalter_js_parse, schalter_rohwerte;
extern uint64_t schalter_jsprobe_ms, schalter_wurfspur, schalter_pumpwall_us, schalter_jsms, schalter_vorrang,
    schalter_netz_atem, schalter_ruhezeit_ms, schalter_selprobe, bench_frames, bench_step;
extern double balken_wert;

// The script files the switches name: the text run before each page's scripts (null until read)
// and the live probe's text (state 1 once read; the live step sets 2).
extern Buf* vorspann_buf;
extern const uint8_t* probe_text_ptr;
extern uint64_t probe_text_len;
extern uint32_t probe_text_state;

// What the switches give the run function's later steps, besides the words.
struct SchalterWerte {
    uint32_t faser;     // jobs in time slices (default 1)
    int64_t jssteps;    // 0: not given
    uint32_t gift;      // fill new back buffers with the poison colour
    int64_t breite;     // "--groesse=": 0 keeps the computed size
    int64_t hoehe;
    uint32_t theme_gegeben;
    uint32_t theme;     // theme_modus of "--theme="
    int64_t akzent;     // -1: none
    uint32_t sysfonts;  // read the system fonts for fallback (default 1)
    uint32_t rahmen;    // the window draws its own frame (default 1)
    Buf emoji;          // "--emoji-font=" path, zero-terminated; empty: none
    Buf dump;           // "--dump=" path, zero-terminated, kept for the run
    Buf vorspann;       // the "--jsvor=" file's bytes
    Buf probe;          // the "--jsprobe-live=" file's bytes
};
void schalter_werte_neu(SchalterWerte& w);
void schalter_werte_frei(SchalterWerte& w);

// Reading groups in start order.
constexpr uint32_t GRUPPE_VOR_SKRIPT = 3;  // before the script machine is made
constexpr uint32_t GRUPPE_NACH_SKRIPT = 4;  // after it is initialised
constexpr uint32_t GRUPPE_FENSTER = 5;      // after the window is open
constexpr uint32_t GRUPPE_ERSTE_SEITE = 6;  // after the first load

// The plain switches of a group, in reading order; the count.
const SchalterZeile* schalter_tabelle(uint32_t gruppe, uint64_t& n);
// Sets one word from a value as its kind says.
void schalter_setzen(const SchalterZeile& z, const uint8_t* wert, uint64_t n);
// Reads the group's switches: sets their words and fills the record. The side effects on other
// subsystems (the live context, the script machine's slices and budgets, the cascade's breath, the
// blocked-stretch trace) stay with the caller, which finds what it needs in the words and the record.
void schalter_lesen(const ArgBlock& a, uint32_t gruppe, SchalterWerte& w);
// Hands the words that steer lower floors (selectors, cascade, painter, relayout, the report) to
// their setters; schalter_lesen does it after the script group.
void woerter_weitergeben();
// Reads a whole file into an emptied buffer; false when it cannot be read.
bool datei_ganz(const char* pfad, Buf& out);

}  // namespace tamrel_app
