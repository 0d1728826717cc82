// The shown page after its first frame: the script phase of a load (scheduling, external script
// fetches, load events, a bounded stretch of timers), the deferred script tail and the live step
// of the main loop, the animation step with the live geometry that scripts read, and the relayout
// that brings the page up to date for the present viewport.
//
//   tamrel_app_skripte.cpp   the script phase and late scripts
//   tamrel_app_live.cpp      the script tail, the live step and the live wait
//   tamrel_app_anim.cpp      the animation step, live geometry and the geometry flush
//   tamrel_app_umbruch.cpp   the relayout, the switches, the clock and the stand-in page build
//
// The page's records are passed member by member in the order the page session keeps them: body,
// status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w, win_h,
// page_height, root_box, paint_root, area_id, page_kind, run, document.
//
// Module state, one instance per process; one thread.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/args.h"
#include "bindings/script/script.h"

struct Box;
struct FontSet;
struct HttpClient;
struct ImageStore;
struct LiveCtx;
struct Painter;
namespace gc {
struct GcVec;
}

// ---- The script machine
//
// The script host's machine (bindings/script). The loader reaches it through these slots, which
// the shell fills; while they are empty no script runs: the machine refuses every document and the
// phase stays idle.

constexpr uint32_t JOB_SCHEDULE = script::JOB_SCHEDULE;
constexpr uint32_t JOB_TICK = script::JOB_TICK;
constexpr uint32_t JOB_LOAD_EVENTS = script::JOB_LOAD_EVENTS;
constexpr uint32_t JOB_SOURCE = script::JOB_SOURCE;
constexpr uint32_t MACHINE_STATS = script::STATS;

struct SkriptHaken {
    uint8_t (*machine_document)(ScriptMachine& m, Document* doc, const uint8_t* url, uint64_t n, HttpClient* c);
    uint64_t (*machine_scripts)(ScriptMachine& m);
    uint8_t (*job_start)(ScriptMachine& m);
    uint8_t (*slice)(ScriptMachine& m);
    // Hands the waiting external script its source (ok 1, bytes non-empty), or fails it: the
    // machine fires "error" at the element.
    void (*machine_deliver)(ScriptMachine& m, const uint8_t* p, uint64_t n, uint8_t ok);
    int64_t (*machine_next_tick)(ScriptMachine& m);  // ms until the next timer; -1 none
    uint8_t (*machine_scripts_new)(ScriptMachine& m);
    uint64_t (*machine_source)(ScriptMachine& m, const uint8_t* p, uint64_t n);
    uint64_t (*host_next_due)(const ScriptMachine& m);  // 0: no live timer or task
    uint8_t (*netz_pending)(const ScriptMachine& m);
    void (*geo_flush_setzen)(void (*flush)());
};

// ---- What the load sequence and the page area provide
//
// Empty slots fall back: the viewport is the window at ratio 1, no input waits, the page build is
// the stand-in below, PDFs show nothing, the load finish and the first frame do nothing.

struct SeitenHaken {
    uint8_t (*render_page)(ParseRun& run, Document* doc, const uint8_t* ua, uint64_t ua_n, const uint8_t* css,
                           uint64_t css_n, double w, double h, const uint8_t* font_data, uint64_t font_len,
                           ImageStore& images, FontSet* fonts, Painter& painter, double& page_height, Box*& root_box,
                           gc::GcVec*& paint_root, uint32_t& area_id);
    void (*erst_zeigen)(Painter& painter, int64_t win_w, int64_t win_h);
    void (*load_finish)(HttpClient* client, Buf& body, const Buf& address, const Buf& final_url, Painter& painter,
                        double& page_height, uint64_t load_start);
    uint8_t (*show_pdf)(const uint8_t* p, uint64_t n, Painter& painter, int64_t win_w, double& page_height,
                        Buf& status_text);
    int64_t (*sicht_w)(int64_t win_w);  // the page area's width in window pixels
    int64_t (*sicht_h)(int64_t win_h);
    int64_t (*css_w)(int64_t win_w);
    double (*dpr)();                    // effective device-pixel ratio
    uint8_t (*eingabe_wartet)();
    void (*zt)(const char* stage8);
    void (*slot_greifen)(uint32_t index);
    uint64_t (*fresh_frames)();
};

// ---- Switches

struct SeitenSchalter {
    uint64_t js, jsdefer, jobfix, pumpwall, live, late, inc, geo, inkrementell, jsprobe_ms, laut;
    Buf jsvor;        // --jsvor= file text
    Buf probe;        // --jsprobe-live= file text
};


// Timing report values written here.
struct SeitenZeiten {
    uint64_t script_us;         // script stage
    uint64_t post_script_us;    // relayout after the scripts
    uint64_t layout_build_us;
    uint64_t paint_us, paint_total_us;
    uint64_t relayout_inc, relayout_full;
    uint32_t relayout_grund;    // why the page driver refused the last relayout
    uint64_t wait_fetch_us, wait_fetch_n;
    uint64_t script_start;      // set by the loader when the scripts begin
};

namespace tamrel_app {

extern SkriptHaken skript_haken;
extern SeitenHaken seiten_haken;
extern SeitenZeiten seiten_zeiten;
extern SeitenSchalter seiten_schalter;
void seiten_schalter_vorgabe();
// Reads the switches of the live page; --jsms= and --jssteps= set the machine's budgets.
void seiten_schalter_lesen(const ArgBlock& a, ScriptMachine* m);
// The clock (monotonic µs); tests set their own.
uint64_t seite_jetzt();
void seite_uhr_setzen(uint64_t (*uhr)());

// ---- Scripts during a load

constexpr uint32_t JS_IDLE = 0, JS_SCHEDULE = 1, JS_SCHEDULE_WAIT = 2, JS_LOAD_EVENTS = 3, JS_LOAD_WAIT = 4,
                   JS_TICK = 5, JS_TICK_WAIT = 6, JS_DONE = 7;
constexpr uint64_t JS_SCHEDULE_PASSES = 64;
constexpr uint64_t JS_TICK_PASSES = 400;
constexpr uint64_t JS_TICK_MS = 16;
constexpr uint64_t JS_TICK_CALLBACKS = 1000;
// A run without a window renders the page once its timers have settled: the page clock jumps over
// idle stretches to the next due timer, up to this much page time.
constexpr uint64_t JS_SETTLE_PAGE_MS = 60000;

struct ScriptPhase {
    uint32_t state;
    ScriptMachine* machine;
    HttpClient* client;
    uint64_t schedule_passes;
    uint32_t schedule_result;
    uint64_t tick_passes;
    uint32_t timers_pending;
    uint64_t tick_result;
    uint64_t tick_start;
    uint64_t scripts_run;
    uint32_t settle;    // 1: no live page follows, so idle page time is skipped (js_settle)
    uint64_t page_ms;   // page time the tick passes advanced in this load
    ImageStore* images;  // the page's image store, whose outcomes the image elements learn
};
extern ScriptPhase script_phase;
// The page's collected style-sheet text, where the sheets of links that scripts insert go too
// (published by the loader before the scripts run).
extern Buf* skript_stil_ziel;
void skript_stil_nehmen(ScriptMachine& m, const uint8_t* url, uint64_t url_n, const uint8_t* css, uint64_t css_n);

uint8_t js_begin(ScriptMachine& m, HttpClient* client, Document* doc, const Buf& url, int64_t css_width,
                 int64_t css_height, uint8_t dark);
uint8_t js_step(uint64_t budget_us);
uint8_t js_running();
// 1 when no live page follows the load (a run without a window): js_step then skips idle page time
// up to JS_SETTLE_PAGE_MS; js_begin turns it off.
void js_settle(uint8_t on);
void js_finish(ScriptMachine& m);
void js_fetch_waiting(ScriptMachine& m, HttpClient* client);
uint64_t js_fahren(ScriptMachine& m, HttpClient* client, Document* doc, const Buf& url, int64_t css_width,
                   int64_t css_height, uint8_t dark);
void js_after(ScriptMachine& m, HttpClient* client, Buf& body, Buf& status_text, const Buf& ua_css,
              const Buf& page_css, const uint8_t* font_data, uint64_t font_len, ImageStore& images, FontSet* fonts,
              Painter& painter, int64_t win_w, int64_t win_h, double& page_height, Box*& root_box,
              gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind, ParseRun& run, Document** document,
              const Buf& final_url);
uint8_t late_scripts_on(ScriptMachine& m);
void late_scripts_result(ScriptMachine& m, HttpClient* client, uint32_t result);

// ---- The script tail and the live step

struct TailWork {
    uint32_t pending;
    uint64_t load_start;
    uint64_t steps, drops;
    uint64_t last_step_end;
};
extern TailWork tail_work;

struct LivePace {
    uint64_t last_update_end, last_update_cost;
    uint32_t last_update_incremental;
    uint64_t last_tick;
    uint32_t late_pending;
    uint32_t probe_state;  // 0 none, 1 armed, 2 done
    uint64_t probe_start;
    uint64_t steps, slices, late_passes, late_runs, tick_attempts, ticks, callbacks, relayouts, update_us, incremental;
};
extern LivePace live_pace;

constexpr uint64_t TAIL_BUDGET_MIN_US = 12000;
constexpr uint64_t TAIL_BUDGET_MAX_US = 40000;

uint8_t tail_pending();
// The loader leaves the scripts to the tail: pending, with the load's start time.
void tail_setzen(uint64_t load_start);
void tail_drop();
uint8_t tail_step(ScriptMachine& m, HttpClient* client, const Buf& address, Buf& body, Buf& status_text,
                  const Buf& ua_css, const Buf& page_css, const Buf& final_url, const uint8_t* font_data,
                  uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w,
                  int64_t win_h, double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id,
                  uint32_t* page_kind, ParseRun& run, Document** document);
uint8_t live_on();
uint64_t live_gap_us();
int64_t live_wait_ms(ScriptMachine& m);
uint8_t live_step(ScriptMachine& m, HttpClient* client, Buf& body, Buf& status_text, const Buf& ua_css,
                  const Buf& page_css, const Buf& final_url, const uint8_t* font_data, uint64_t font_len,
                  ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w, int64_t win_h,
                  double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind,
                  ParseRun& run, Document** document);

// ---- Animation step and live geometry

struct AnimPace {
    uint64_t last_frame, frames, total_us, rebuilds;
    uint64_t last_frame_cost;  // written by the shell after a frame reached the screen
    uint32_t script_running;
};
extern AnimPace anim_pace;

struct LiveGeo {
    LiveCtx* ctx;      // made once by the shell; null: no live geometry
    Names* names;
    const Buf* page_css;  // published by the loader
    double vw, vh;
};
extern LiveGeo live_geo;

struct GeoFlushArgs {
    ParseRun* run;
    FontSet* fonts;
    ImageStore* images;
    int64_t win_w, win_h;
    double* page_height;
    Box** root_box;
    gc::GcVec** paint_root;
    uint32_t* page_kind;
    uint32_t installed;
    uint32_t result;  // 99 at start, 90 nothing set up, else the page driver's last answer
    uint64_t changed;  // flushes that changed geometry
};
extern GeoFlushArgs geo_flush_args;

uint64_t anim_gap_us();
int64_t anim_wait_ms();
uint8_t anim_step(Buf& body, Buf& status_text, const Buf& ua_css, const Buf& page_css, const uint8_t* font_data,
                  uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w, int64_t win_h,
                  double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind,
                  ParseRun& run, Document** document);
void geo_attach(ScriptMachine& m, int64_t css_width, int64_t css_height);
void geo_adopt_page();
void fl_merken(ParseRun& run, uint64_t font_len, FontSet* fonts, ImageStore& images, int64_t win_w, int64_t win_h,
               double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t* page_kind);
using FlushCode = void (*)();
FlushCode fl_code(const FlushCode* cell);
void geo_flush();

// ---- Relayout

uint8_t neu_umbrechen(Buf& body, Buf& status_text, const Buf& ua_css, const Buf& page_css, const uint8_t* font_data,
                      uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w,
                      int64_t win_h, double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id,
                      uint32_t page_kind, ParseRun& run, Document* document);

// The CSS viewport of the page area for a window size.
double seite_css_w(int64_t win_w);
double seite_css_h(int64_t win_h);
// The machine log to standard output when laut is set, emptied either way: a page that throws in
// every timer grows no log nobody reads.
void log_ausgeben(ScriptMachine& m, uint8_t laut);

}  // namespace tamrel_app
