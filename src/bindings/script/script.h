// The script host: the one script machine of the process, which gives every document a fresh realm
// with the engine's built-ins and the page bindings, runs the page's classic scripts in tree order,
// fires the load events and advances the page clock with its timers, tasks and animation frames,
// all as jobs: to completion, or in budgeted time slices on the job fiber that the main loop
// drives.
//
//   script_machine.cpp   the record, its set-up, the per-document set-up and drop, accessors, log
//   script_jobs.cpp      jobs, the job fiber, slices, the tick and load-events jobs
//   script_run.cpp       scheduling in tree order, one classic script's parse and run, delivery
//   script_timers.cpp    timers, tasks, microtasks and animation frames on the page clock
//   script_module.cpp    module scripts: the import map, the module fetch with its origin rules
//   script_vorab.cpp     the prefetch of a page's modules and the style-sheet links scripts insert
//   script_laden.cpp     the document's ready state and the load reports of its resources
//
// The machine record is plain memory (never on the collected heap): the caller maps whole pages
// (machine_bytes), registers them with the heap as a root range, and builds the record in place.
// One thread; the only other stack is the job fiber.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/result.h"
#include "html/driver.h"
#include "html/node.h"
#include "net/url.h"
#include "js/front/ast.h"
#include "js/front/lex.h"
#include "js/front/parse.h"
#include "js/value/val.h"
#include "js/interp/interp.h"
#include "js/interp/fiber.h"
#include "js/bytecode/bc.h"
#include "bindings/dom/dom_host.h"
#include "bindings/net/net.h"
#include "bindings/web/web.h"

struct HttpClient;
struct FontSet;
struct ScriptMachine;
namespace mediajs {
struct Medienwirt;
}

namespace script {

// Job kinds.
constexpr uint32_t JOB_NONE = 0;
constexpr uint32_t JOB_SCHEDULE = 1;
constexpr uint32_t JOB_TICK = 2;
constexpr uint32_t JOB_LOAD_EVENTS = 5;
constexpr uint32_t JOB_SOURCE = 6;

// Answers of the scheduling pass and of machine_scripts.
constexpr uint64_t SCHED_DONE = 0;
constexpr uint64_t SCHED_WAITING = 1;
constexpr uint64_t SCHED_NO_REALM = 2;
constexpr uint64_t SCHED_RUNNING = 4;

// Answers of lauf and of a source job.
constexpr uint32_t LAUF_OK = 0;
constexpr uint32_t LAUF_PARSE = 1;
constexpr uint32_t LAUF_THROW = 2;
constexpr uint32_t LAUF_NO_REALM = 3;

// Statistics counters.
constexpr uint32_t STATS = 10;
constexpr uint32_t STAT_RUN = 0;
constexpr uint32_t STAT_FETCH = 1;
constexpr uint32_t STAT_PARSE = 2;
constexpr uint32_t STAT_THROW = 3;
constexpr uint32_t STAT_LOADFAIL = 4;
constexpr uint32_t STAT_RUN_US = 5;
constexpr uint32_t STAT_CALLBACKS = 6;
constexpr uint32_t STAT_EVENTS = 7;
constexpr uint32_t STAT_LISTENERS = 8;
constexpr uint32_t STAT_PARSE_US = 9;

constexpr uint64_t RUN_STEPS_DEFAULT = 40000000;
constexpr uint64_t RUN_MS_DEFAULT = 1500;
constexpr uint64_t FIBER_STACK = uint64_t(512) << 20;
constexpr uint64_t DROP_RESUMES_MAX = 100000;
constexpr uint64_t LONG_SLICE_FACTOR = 6;
constexpr uint64_t LONG_SLICE_MIN_US = 50000;

// The per-document reset of the front end: the name table starts over once it holds this many
// names (the syntax-tree store and the bytecode state start over with every document).
constexpr uint64_t RENEW_NAMES = 200000;
// A document's syntax-tree store may hold this many nodes: past it, eval, Function and late
// scripts fail to compile (a SyntaxError or a parse line) instead of growing it without end.
constexpr uint64_t DOC_NODES_MAX = uint64_t(1) << 24;

// Timer natives (NativeIds); they reach the machine through its head of the host-native chain.
constexpr uint64_t NID_SET_TIMEOUT = 40400;
constexpr uint64_t NID_CLEAR_TIMEOUT = 40401;
constexpr uint64_t NID_SET_INTERVAL = 40402;
constexpr uint64_t NID_CLEAR_INTERVAL = 40403;
constexpr uint64_t NID_QUEUE_MICROTASK = 40404;
constexpr uint64_t NID_REQUEST_FRAME = 40405;
constexpr uint64_t NID_CANCEL_FRAME = 40406;
constexpr uint64_t FRAME_MS = 16;

// Timers a document may hold at once: a page that keeps making them gets 0 for every further one.
constexpr uint64_t TIMERS_MAX = 100000;

// The hook records the machine gives the interpreter: the code word first, the machine behind it.
struct NativeRec {
    interp::NativeFn code;
    ScriptMachine* m;
};
struct CompileRec {
    interp::CompileFn code;
    ScriptMachine* m;
};

}  // namespace script

struct ScriptMachine {
    val::Realm* realm;     // the current document's realm; null before the first and after a drop
    Document* document;
    Elem* waiting_script;  // the classic external script whose source is awaited
    ParseRun parse_run;    // fragment parsing by the bindings
    domjs::DomHost host;
    JsNames js_names;
    Lexer lexer;
    AstStore ast;
    Parser parser;
    interp::InterpCtx ictx;
    bc::BcState bc;
    Buf host_buf;
    Buf src_buf;         // UTF-8 source of the classic script about to run
    CpBuf cp_scratch;    // attribute values and texts
    Buf ran_list;        // fallback list of started scripts, 8-byte little-endian references
    Buf wait_url;        // the awaited script's address
    Buf log;             // the machine log: text lines, each ending in a line feed
    Url doc_url;
    Names* names;
    uint32_t id_src, id_type, id_rel, id_href, id_nomodule;
    uint8_t delivered;
    uint8_t loaded;
    uint8_t importmap_read;
    uint8_t host_live;
    uint8_t ready;
    uint64_t run_steps;
    uint64_t run_ms;
    uint64_t script_budget_us;
    uint8_t budget_logged;
    uint32_t depth_limit;
    Fiber fiber;
    uint32_t job_kind;
    uint64_t job_arg1, job_arg2;
    uint64_t job_result;
    uint64_t slice_us;
    uint64_t slice_max_us;
    uint64_t slice_wait_us;
    uint64_t slice_end_us;
    uint64_t stats[script::STATS];
    uint64_t seen_scripts;
    uint64_t seen_links;
    // The machine's own parts besides the record's documented fields.
    script::NativeRec native_rec;    // head of the host-native chain
    script::CompileRec compile_rec;  // eval, Function and string timers
    CpBuf susp_memo;                 // the generator machinery's may-suspend memo, per store
    uint8_t dark;                    // the page is shown in the dark colour scheme
    uint8_t bc_on;                   // this machine's realms run bytecode
    uint64_t documents;              // document set-ups so far
    // Module loading of the current document.
    uint64_t mod_fetches;            // module sources asked of the network or the file system
    uint64_t mod_bytes;              // module source bytes handed to the loader
    uint64_t mod_refused;            // module fetches the hook refused
    uint64_t links_fetched;          // style sheets of script-inserted links fetched
    uint8_t ready_fired;             // the ready state last announced by readystatechange
    gc::GcMap* loader_links;         // link elements of the parsed page: their sheets are the loader's
    webjs::WebState web;             // the window Web APIs' state of the current document
    netjs::Netz netz;                // the network state of the current document
    mediajs::Medienwirt* media;      // the canvas and media Web APIs' state, made at the first document
};

namespace script {

// ---- Machine and document set-up (script_machine.cpp)

uint64_t machine_bytes();
ScriptMachine* machine_new(ScriptMachine* m);
[[nodiscard]] uint8_t machine_init(ScriptMachine& m, Names* names);
[[nodiscard]] uint8_t machine_document(ScriptMachine& m, Document* doc, const uint8_t* url, uint64_t url_n,
                                       HttpClient* client);
void machine_document_drop(ScriptMachine& m);
void machine_depth(ScriptMachine& m, uint32_t depth);
void machine_budget(ScriptMachine& m, uint64_t steps, uint64_t ms);
void machine_budget_total(ScriptMachine& m, uint64_t us);
uint8_t machine_budget_off(const ScriptMachine& m);
uint8_t machine_ready(const ScriptMachine& m);
void machine_viewport(ScriptMachine& m, double w, double h);
void machine_dark(ScriptMachine& m, uint8_t dark);
void machine_fonts(FontSet* fonts);
void machine_set_kodierung(uint32_t id);
void bc_browser_set(uint32_t v);
uint8_t bc_im_browser();
HttpClient* machine_client();

struct TextOf {
    uint32_t status;
    uint8_t ok;
};
TextOf text_of(const Node* node, Buf& out);
void kp_aus(Buf& b, uint32_t cp);
inline void kern_utf8_push(Buf& b, uint32_t cp) { kp_aus(b, cp); }
uint32_t compile_src(uint64_t data, const uint8_t* src, uint64_t n, uint32_t mode, const interp::CompileHook* self);
uint64_t now_us();
void lit(Buf& b, const void* p, uint64_t n);
void lit_z(Buf& b, const char* s);
void lit_u(Buf& b, uint64_t v);
Buf& machine_log(ScriptMachine& m);
void machine_log_clear(ScriptMachine& m);
uint64_t machine_stat(const ScriptMachine& m, uint32_t i);
// The bytecode statistics of --jsmess= and --jszeit= as machine-log lines; nothing while both
// switches are off.
void bc_stats_log(ScriptMachine& m);
// The head of the host-native chain: the timer natives, then the DOM bindings and the generator
// natives.
Result<uint64_t> host_native(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t new_target,
                             const interp::NativeHook* self);

// ---- Jobs, fiber and slices (script_jobs.cpp)

[[nodiscard]] uint8_t machine_slice(ScriptMachine& m, uint64_t us);
uint8_t job_start(ScriptMachine& m);
uint8_t slice(ScriptMachine& m);
// Resumes the job fiber once with the interpreter's stack check measuring the fiber's stack;
// 1 when the job ended.
uint8_t resume_fiber(ScriptMachine& m);
void auftrag_eintritt(uint64_t data, const uint64_t* hook);
void auftrag_ausfuehren(ScriptMachine& m);
void pause_hook(uint64_t data, const interp::PauseHook* self);
uint64_t machine_scripts(ScriptMachine& m);
uint64_t machine_source(ScriptMachine& m, const uint8_t* src, uint64_t n);
uint64_t machine_tick(ScriptMachine& m, uint64_t ms, uint64_t limit);
uint8_t machine_loaded(ScriptMachine& m);
uint8_t machine_continue(ScriptMachine& m);
uint8_t machine_running(const ScriptMachine& m);
uint32_t machine_job(const ScriptMachine& m);
uint64_t machine_result(const ScriptMachine& m);
uint64_t machine_fiber_n(const ScriptMachine& m);
uint64_t machine_slice_max(ScriptMachine& m);
uint64_t machine_pauses(const ScriptMachine& m);
int64_t machine_next_tick(ScriptMachine& m);
uint8_t machine_has_ticks(const ScriptMachine& m);
uint8_t machine_net_pending(const ScriptMachine& m);
uint8_t machine_is_loaded(const ScriptMachine& m);
uint8_t machine_dirty(const ScriptMachine& m);
void machine_clean(ScriptMachine& m);
void machine_set_live_raw(ScriptMachine& m, void* live);
Node* machine_focus_node(const ScriptMachine& m);
uint64_t tick_inner(ScriptMachine& m, uint64_t ms, uint64_t limit);
uint64_t loaded_inner(ScriptMachine& m);
// Fires an event of this type at a node through the event bindings' slot; nothing while no event
// bindings are installed.
void fire(ScriptMachine& m, Node* target, const char* type, uint8_t bubbles);
// fire and the microtask checkpoint after it under the run budget, for events outside a script run.
void fire_guarded(ScriptMachine& m, Node* target, const char* type, uint8_t bubbles);
// The microtask checkpoint; a state it leaves behind is cleared.
void microtasks(ScriptMachine& m);

// ---- Scheduling and running classic scripts (script_run.cpp)

uint64_t scripts_inner(ScriptMachine& m);
void machine_deliver(ScriptMachine& m, const uint8_t* src, uint64_t n, uint8_t ok);
uint8_t machine_scripts_new(ScriptMachine& m);
uint8_t machine_waiting(const ScriptMachine& m);
const uint8_t* machine_wait_url(const ScriptMachine& m);
uint64_t machine_wait_url_n(const ScriptMachine& m);
uint8_t script_is_js(ScriptMachine& m, const Elem* e);
uint8_t script_is_module(ScriptMachine& m, const Elem* e);
uint8_t already_ran(ScriptMachine& m, const Elem* e);
void mark_ran(ScriptMachine& m, Elem* e);
uint32_t lauf(ScriptMachine& m, const uint8_t* src, uint64_t n, Buf& log, uint8_t log_value);
uint32_t run_prog(ScriptMachine& m, uint32_t root, Buf& log, uint8_t log_value);
void parse_report(ScriptMachine& m, Buf& log, uint32_t code, uint32_t line, uint64_t n);
void nodes_run(ScriptMachine& m, Elem* e);
void write_utf8(Buf& b, uint64_t str);
// Writes a thrown or completion value as text, under a small budget of its own; nothing when the
// conversion throws.
void value_text(ScriptMachine& m, Buf& log, uint64_t v);
// An address against a base (may be null); a local file's address (file:///) is accepted too.
[[nodiscard]] int parse_address(const Url* base, const uint8_t* p, uint64_t n, Url& out);

// ---- Module scripts and the import map (script_module.cpp)

// Limits against hostile pages: one module's source, the module sources of a document in all,
// the module fetches of a document and the time one fetch may take.
constexpr uint64_t MODULE_BYTES_MAX = uint64_t(8) << 20;
constexpr uint64_t MODULE_DOC_BYTES_MAX = uint64_t(64) << 20;
constexpr uint64_t MODULE_FETCHES_MAX = 10000;
constexpr uint64_t MODULE_FETCH_US = 10000000;
constexpr uint64_t MODULE_URL_MAX = 4095;
// Answers of modul_lauf.
constexpr uint32_t MODUL_LIEF = 0;
constexpr uint32_t MODUL_FEHL = 2;

// The module fetch hook: data is the machine. 1 when out holds the source of the address.
uint8_t kern_modul_holen(uint64_t data, val::Realm* realm, const uint8_t* addr, uint64_t len, Buf* out,
                         const interp::ModuleFetchHook* self);
uint8_t kern_typ_ist_js(const uint8_t* v, uint64_t n);
uint8_t script_typ_ist_importmap(ScriptMachine& m, const Elem* e);
void importkarte_einlesen(ScriptMachine& m);
void importkarte_aus_json(const Buf& text, ScriptMachine& m);
uint32_t modul_lauf(ScriptMachine& m, Elem* e);
// The per-document start of module loading: an empty import map, the fetch hook and the document
// as the base of import() in classic scripts.
void module_document(ScriptMachine& m);
// The serialized origin of an address ("null" for one without a host), as the Origin header.
void origin_text(const Url& u, Buf& out);
uint64_t c065_netz_us();
uint64_t c065_kopie_us();
uint64_t c065_mod_n();
uint64_t c065_mod_b();

// ---- Prefetch and style-sheet links (script_vorab.cpp)

constexpr uint64_t VORAB_RUNDEN_MAX = 64;
constexpr uint64_t LINKS_PASS_MAX = 4000;
constexpr uint64_t SHEET_BYTES_MAX = uint64_t(8) << 20;

void vorabholen(ScriptMachine& m);
uint8_t rel_ist_modulepreload(ScriptMachine& m, const Elem* e);
void vorab_u32_put(Buf& b, uint32_t v);
uint32_t vorab_u32_at(const uint8_t* p, uint64_t off);
void link_streifzug(ScriptMachine& m);
uint8_t link_holen(ScriptMachine& m, Elem* link);
uint8_t typ_hat_css(const uint8_t* v, uint64_t n);
void c071_vorab_setzen(uint8_t on);
uint8_t vorab_an();
// A link element that fetches a style sheet: a non-empty href and a rel holding the word
// "stylesheet" (ASCII case-insensitive, words split at U+0020 only).
uint8_t link_ist_stil(ScriptMachine& m, const Elem* e);
// The value of an attribute as code points in the machine's scratch buffer; 0 when absent.
uint8_t attr_cp(ScriptMachine& m, const Elem* e, uint32_t name);
// The value in the scratch buffer as UTF-8, resolved against the document: 1 with the written
// address in out.
uint8_t resolve_scratch(ScriptMachine& m, Buf& out);
// Reads a local file named by a file: address whose host is empty or localhost, at most cap bytes.
uint8_t datei_holen(const Url& u, Buf& out, uint64_t cap);

// ---- Ready state and load reports (script_laden.cpp)

constexpr uint64_t NID_READY_STATE = 40407;

// Raises the document's ready state and announces a change with "readystatechange".
void ready_setzen(ScriptMachine& m, uint64_t state);
// Test and set on the host's reported-load set: 1 when the element's load or error was already
// reported, 0 when it is recorded now (also when it cannot be recorded: then it reports again).
uint8_t lade_schon_gemeldet(ScriptMachine& m, Elem* e);
// document.readyState on the document, unless the bindings already give it one.
[[nodiscard]] uint32_t install_ready_state(ScriptMachine& m, val::Realm* realm);
Result<uint64_t> ready_state_get(ScriptMachine& m, val::Realm* realm);
// Records the link elements the parser made: the page loader fetches their sheets, the link
// pass only those that scripts insert later.
void links_merken(ScriptMachine& m);
uint8_t link_vom_lader(const ScriptMachine& m, const Elem* e);

// ---- Timers, tasks and animation frames (script_timers.cpp)

Result<uint64_t> timer_fn(ScriptMachine& m, val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args);
// The DOM dispatcher's timer family.
Result<uint64_t> timer_family(domjs::DomHost& h, val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args,
                              uint64_t new_target);
Result<uint64_t> host_queue_task(ScriptMachine& m, val::Realm* realm, uint64_t callback, uint64_t arg);
void host_task_kill(ScriptMachine& m, uint64_t id);
Result<uint64_t> host_run_timers(ScriptMachine& m, val::Realm* realm, uint64_t limit);
uint64_t host_timers_due(const ScriptMachine& m);
uint64_t host_next_due(const ScriptMachine& m);
// The smallest due time of the live Timers; *found 0 when there is none.
uint64_t earliest_due(const ScriptMachine& m, uint8_t* found);
uint64_t host_advance(ScriptMachine& m, uint64_t ms);
uint64_t host_now_ms(const ScriptMachine& m);
uint64_t host_timer_live(const ScriptMachine& m);
void timers_kehren(ScriptMachine& m);

}  // namespace script
