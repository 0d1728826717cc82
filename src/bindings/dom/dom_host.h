// The DOM host: the one per-document record through which every DOM, event and Web API binding
// reaches its page. It holds the wrapper cache (one script object per node), the DOM prototype
// table, the timer and task list, the listener map, the main document and its window, the
// scratch buffers, the counters the shell reads, the mutation log behind MutationObserver and
// the hook slots through which the media bindings answer questions about images and sheets.
//
// The record lives outside the collected heap, inline in its owner (the script machine); host_new
// makes the whole record a conservatively scanned range of the heap, so its reference fields need
// no roots of their own, and host_free takes the range away again. The owner must not move it
// between the two. Every native reaches the host through the realm's interpreter context
// (host_of).
#pragma once
#include <cstdint>

#include "css/sel.h"
#include "css/tok.h"
#include "foundation/gc.h"
#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/result.h"
#include "html/node.h"
#include "js/value/val.h"

struct ParseRun;

namespace domjs {

// Entries of the DOM prototype table.
constexpr uint32_t PROTO_COUNT = 31;
constexpr uint32_t P_NODE = 0;
constexpr uint32_t P_ELEMENT = 1;
constexpr uint32_t P_DOCUMENT = 2;
constexpr uint32_t P_TEXT = 3;
constexpr uint32_t P_COMMENT = 4;
constexpr uint32_t P_STYLE_DECL = 5;
constexpr uint32_t P_TOKEN_LIST = 6;
constexpr uint32_t P_EVENT = 7;
constexpr uint32_t P_LOCATION = 8;
constexpr uint32_t P_WINDOW = 9;
constexpr uint32_t P_EVENT_TARGET = 10;
constexpr uint32_t P_HTML_ELEMENT = 11;
constexpr uint32_t P_CHARACTER_DATA = 12;
constexpr uint32_t P_FRAGMENT = 13;
constexpr uint32_t P_SHADOW_ROOT = 14;
constexpr uint32_t P_ABSTRACT_RANGE = 15;
constexpr uint32_t P_STATIC_RANGE = 16;
constexpr uint32_t P_RANGE = 17;
constexpr uint32_t P_PI = 18;
constexpr uint32_t P_ATTR = 19;
constexpr uint32_t P_NODE_ITERATOR = 20;
constexpr uint32_t P_DOCTYPE = 21;
constexpr uint32_t P_XML_DOCUMENT = 22;
constexpr uint32_t P_CDATA = 23;
constexpr uint32_t P_ANIMATION = 24;
constexpr uint32_t P_VALIDITY = 25;
constexpr uint32_t P_STYLE_SHEET = 26;
constexpr uint32_t P_SHEET_LIST = 27;
constexpr uint32_t P_CSS_RULE = 28;
constexpr uint32_t P_RULE_LIST = 29;
constexpr uint32_t P_SELECTION = 30;

// Mutation record types.
constexpr uint64_t MUT_CHILD_LIST = 0;
constexpr uint64_t MUT_ATTRIBUTES = 1;
constexpr uint64_t MUT_CHARACTER_DATA = 2;

// Pending default actions the node methods request.
constexpr uint64_t ACTION_NONE = 0;
constexpr uint64_t ACTION_CLICK = 1;
constexpr uint64_t ACTION_REQUEST_SUBMIT = 2;
constexpr uint64_t ACTION_SUBMIT = 3;

// Document ready states.
constexpr uint64_t READY_LOADING = 0;
constexpr uint64_t READY_INTERACTIVE = 1;
constexpr uint64_t READY_COMPLETE = 2;

// One mutation record (collected, eight words): seven references, the type a plain word.
struct MutRec {
    Node* target;
    gc::GcVec* added;    // nodes, or none
    gc::GcVec* removed;  // nodes, or none
    Node* previous;
    Node* next;
    uint64_t attr_name;  // script string, or 0 for none
    uint64_t old_value;  // script string or null, or 0 for none
    uint64_t type;       // MUT_*
};

// One timer, animation frame or queued task (collected), due on the page clock. The script host
// makes and runs them; the DOM host keeps the list.
struct Timer {
    uint64_t callback;  // script value
    gc::GcVec* args;    // script values
    uint64_t id;
    uint64_t due;       // page-clock ms
    uint64_t interval;  // ms; 0 for one-shot timers and tasks
    uint8_t repeat;     // setInterval
    uint8_t cancelled;  // cleared, or a one-shot that ran
    uint8_t frame;      // requestAnimationFrame
};

// Hook closures: the code address first; the code gets the record itself as its last argument.
struct ImageHook;
struct SizeHook;
struct ScriptHook;
// Is the image (or the style sheet) of this element present? 1 yes, 0 no.
using ImageHookFn = uint64_t (*)(uint64_t ctx, Elem* elem, const ImageHook* self);
struct ImageHook {
    ImageHookFn code;
};
// The intrinsic size of an element's image, packed by the media bindings; -1 for none.
using SizeHookFn = int64_t (*)(uint64_t ctx, Elem* elem, const SizeHook* self);
struct SizeHook {
    SizeHookFn code;
};
// Run this script element now; the answer is the hook's own.
using ScriptHookFn = uint64_t (*)(uint64_t ctx, val::Realm* realm, Elem* elem, const ScriptHook* self);
struct ScriptHook {
    ScriptHookFn code;
};

// Fires an event the host makes at a node (the events module's named dispatch); the value is 1
// when the event was not canceled.
struct DomHost;
struct EventHook;
using EventHookFn = Result<uint8_t> (*)(DomHost& h, val::Realm* realm, Node* target, const char* type,
                                        uint64_t type_n, uint8_t bubbles, uint8_t cancelable, const EventHook* self);
struct EventHook {
    EventHookFn code;
};

uint64_t imgchecker_stub(uint64_t ctx, Elem* elem, const ImageHook* self);
int64_t bildmasse_stub(uint64_t ctx, Elem* elem, const SizeHook* self);
uint64_t skriptlauf_stub(uint64_t ctx, val::Realm* realm, Elem* elem, const ScriptHook* self);
extern const ImageHook imgchecker_stub_rec;
extern const SizeHook bildmasse_stub_rec;
extern const ScriptHook skriptlauf_stub_rec;

struct DomHost {
    gc::GcMap* wrappers;        // node -> DomObj
    gc::GcVec* live_ranges;     // Range records adjusted on tree changes, held weakly (plain words)
    gc::GcVec* live_iterators;  // NodeIterator objects adjusted before removals
    gc::GcMap* listeners;       // target -> listener list
    gc::GcVec* timers;          // Timer records in creation order
    gc::GcVec* dom_protos;      // PROTO_COUNT prototype objects
    val::Realm* realm;
    Document* main_document;
    Elem* current_script;
    val::JsObj* window_obj;
    val::JsObj* fonts;      // made on first use
    val::JsObj* selection;  // made on first use
    void* live_page;        // the page driver's live page, or none
    double viewport_w;
    double viewport_h;
    Names* name_table;
    ParseRun* fragment_parser;
    CssTokens css_tokens;
    SelCtx sel_ctx;
    CpBuf scratch1;
    CpBuf scratch2;
    val::JsObj* collection_proto;  // prototype of HTMLCollection arrays
    Buf doc_address;
    uint64_t next_timer_id;
    uint64_t clock_ms;
    uint64_t perf_origin;  // µs; 0 until first use
    gc::GcVec* perf_entries;
    uint64_t events_fired;
    uint64_t listeners_run;
    uint64_t timer_callbacks;
    uint64_t timer_errors;
    uint64_t listener_errors;
    uint64_t last_throw;  // script value
    uint64_t action;      // ACTION_*
    Node* action_node;
    Elem* focus_node;
    void* netz;
    void* web;
    void* media;
    gc::GcVec* wanims;  // the document's Web Animations (WebAnim) in creation order; made on first use
    gc::GcVec* mut_records;  // MutRec records
    uint64_t mut_deliver;    // script value: the delivery job
    uint8_t mut_on;
    uint8_t mut_queued;
    // While set, every logged change goes to this sink at once instead of into the log (the
    // MutationObserver bindings, which must see the tree as it is at the change).
    uint32_t (*mut_sink)(DomHost& h, val::Realm* realm, MutRec* rec);
    uint64_t change_count;
    uint64_t struct_count;
    uint64_t ready;  // READY_*
    // The node last inserted and whether it is connected, valid while struct_count is unchanged:
    // a tree built by appending at its deep end asks this of each new parent, and walking to the
    // root every time would make the build quadratic in its depth.
    const Node* conn_memo;
    uint64_t conn_memo_gen;
    uint8_t conn_memo_in;
    // Custom elements: the registry (name id -> constructor; none until the first define), the
    // upgraded elements (element -> their state), the whenDefined requests in request order, the
    // change count at the last sweep, the count of defines, the upgrade constructors now running
    // and the wrapper the innermost one builds.
    gc::GcMap* ce_registry;
    gc::GcMap* ce_defs;
    gc::GcVec* ce_waiting;
    gc::GcVec* ce_reactions;
    uint64_t ce_sweep_mark;
    uint64_t ce_count;
    uint64_t ce_depth;
    val::JsObj* ce_building;
    uint64_t script_hook_busy;  // the script hook is walking an inserted subtree
    gc::GcMap* shadow_hosts;  // element -> shadow root
    gc::GcMap* shadow_roots;  // shadow root -> host element
    gc::GcMap* tag_protos;    // name id -> prototype; made on first use
    gc::GcMap* owner_docs;    // node -> Document
    gc::GcMap* doc_infos;     // Document -> DocInfo
    uint32_t doc_encoding;    // 1-based; 0 reads as 1
    gc::GcMap* frame_docs;    // frame element -> Document
    gc::GcMap* frame_of_doc;  // Document -> frame element
    gc::GcMap* load_reported; // element -> element
    const ImageHook* image_hook;
    uint64_t hook_ctx;
    const ImageHook* style_hook;
    const SizeHook* size_hook;
    gc::GcMap* sheets;  // element -> sheet
    uint64_t med_state;
    uint64_t med_events;
    const EventHook* event_hook;  // none until the events module is installed
    const ScriptHook* script_hook;
    uint64_t script_hook_ctx;
    gc::GcMap* started_scripts;  // made on first use
    gc::GcMap* ran_scripts;      // made on first use
    uint64_t new_scripts;
    gc::GcMap* dw_scripts;  // made on first use
    uint64_t new_links;
    uint64_t child_count_gen;
    // Disconnected roots in the order compareDocumentPosition first met them: root -> number.
    gc::GcMap* root_order;
    uint64_t next_root_order;
    gc::GcMap* frame_wins;  // frame element -> its window object; made on first use
    // Frames that loaded their src: frame element -> the address of the page it holds (a Chain);
    // made on first use. The fetches of the page's frames so far and the time they took (µs).
    gc::GcMap* frame_addrs;
    gc::GcMap* frame_waiting;  // inserted frame -> 1 while its srcdoc page waits for its load
    uint64_t frames_fetched;
    uint64_t frames_us;
    // Live collections and Attr objects (dom_live.cpp): node -> the vector of its lists, attribute
    // record -> its Attr object, the traps every collection shares, the NodeList and NamedNodeMap
    // prototypes (HTMLCollection's is collection_proto).
    gc::GcMap* live_lists;
    gc::GcMap* attr_nodes;
    val::JsObj* live_handler;
    val::JsObj* nodelist_proto;
    val::JsObj* attrmap_proto;
    // Raised whenever an attribute record goes into an element's list other than as a new record at
    // its end (setAttributeNode and its kin): with the count and the last record, it tells that a
    // list is the one it was.
    uint64_t attr_relinks;
    // What the page loader reported of image elements: element -> the record the image
    // properties read (bindings/elements); made on first use.
    gc::GcMap* img_loads;
};

// Construction and release.
DomHost* host_new(DomHost& h);
// Binds the host to a document's name table; always 1.
uint32_t host_init(DomHost& h, Names* names);
void host_free(DomHost& h);
// The maps and vectors the installation makes for a fresh host (wrapper cache, listeners, timers,
// the prototype table of PROTO_COUNT empty entries, the mutation log and the other maps); a map
// already present is kept. Status 1 when memory ran out.
[[nodiscard]] uint32_t host_make_tables(DomHost& h);

// Accessors.
inline val::Realm* host_realm(const DomHost& h) { return h.realm; }
void host_set_realm(DomHost& h, val::Realm* realm);
void host_set_document(DomHost& h, Document* doc);
void host_set_current_script(DomHost& h, Elem* elem);
inline void host_set_live(DomHost& h, void* live) { h.live_page = live; }
inline void host_set_live_raw(DomHost& h, void* live) { h.live_page = live; }
inline void* host_live(const DomHost& h) { return h.live_page; }
inline void host_set_viewport(DomHost& h, double w, double hh) {
    h.viewport_w = w;
    h.viewport_h = hh;
}
inline Names* host_names(const DomHost& h) { return h.name_table; }
void host_set_fragment_parser(DomHost& h, ParseRun* run);
inline uint64_t host_ready(const DomHost& h) { return h.ready; }
// Raises the ready state; a state not above the current one is ignored.
void host_set_ready(DomHost& h, uint64_t state);
inline uint64_t host_action(const DomHost& h) { return h.action; }
inline Node* host_action_node(const DomHost& h) { return h.action_node; }
void host_set_action(DomHost& h, uint64_t kind, Node* node);
void host_clear_action(DomHost& h);
inline Elem* host_focus_node(const DomHost& h) { return h.focus_node; }
void host_set_focus_node(DomHost& h, Elem* elem);
inline void host_set_netz(DomHost& h, void* p) { h.netz = p; }
inline void* host_netz(const DomHost& h) { return h.netz; }
inline void host_set_web(DomHost& h, void* p) { h.web = p; }
inline void* host_web(const DomHost& h) { return h.web; }
inline void host_set_media(DomHost& h, void* p) { h.media = p; }
inline void* host_media(const DomHost& h) { return h.media; }
inline uint64_t host_events_fired(const DomHost& h) { return h.events_fired; }
inline uint64_t host_listeners_run(const DomHost& h) { return h.listeners_run; }
inline uint64_t host_timer_errors(const DomHost& h) { return h.timer_errors; }
inline uint64_t host_listener_errors(const DomHost& h) { return h.listener_errors; }
inline uint64_t host_last_throw(const DomHost& h) { return h.last_throw; }
inline uint64_t host_now_ms(const DomHost& h) { return h.clock_ms; }
inline uint64_t host_dirty(const DomHost& h) { return h.change_count; }
inline void host_dirty_clear(DomHost& h) { h.change_count = 0; }
inline uint64_t host_strukt(const DomHost& h) { return h.struct_count; }
inline void host_set_kodierung(DomHost& h, uint32_t n) { h.doc_encoding = n; }
inline uint32_t host_kodierung(const DomHost& h) { return h.doc_encoding == 0 ? 1 : h.doc_encoding; }
// Timers whose cancelled flag is clear.
uint64_t host_timer_count(const DomHost& h);
// The host of a realm, through its interpreter context; none without one.
DomHost* host_of(val::Realm* realm);

// Hooks.
void host_set_imgchecker(DomHost& h, const ImageHook* fn, uint64_t ctx);
void host_set_stylechecker(DomHost& h, const ImageHook* fn);
void host_set_bildmasse(DomHost& h, const SizeHook* fn);
void host_set_skriptlauf(DomHost& h, const ScriptHook* fn, uint64_t ctx);
// The questions, answered by the defaults while no hook context is set.
uint64_t host_image_present(const DomHost& h, Elem* elem);
uint64_t host_style_present(const DomHost& h, Elem* elem);
int64_t host_image_size(const DomHost& h, Elem* elem);
// Runs the script hook for an element while its context is set; 0 otherwise.
uint64_t host_run_script_hook(const DomHost& h, Elem* elem);

// The prototype at index i of the table; none when missing or out of range.
val::JsObj* host_proto(const DomHost& h, uint32_t i);
// Stores a prototype into the table (the installation's writer); status 1 when out of memory.
[[nodiscard]] uint32_t host_proto_set(DomHost& h, uint32_t i, val::JsObj* proto);

// Mutation log.
void host_mut_on(DomHost& h, uint64_t deliver);
void host_mut_off(DomHost& h);
inline gc::GcVec* host_mut_records(const DomHost& h) { return h.mut_records; }
[[nodiscard]] uint32_t host_mut_clear(DomHost& h);
[[nodiscard]] uint32_t host_mut_log(DomHost& h, val::Realm* realm, uint64_t type, Node* target, gc::GcVec* added,
                                    gc::GcVec* removed, Node* previous, Node* next, uint64_t attr_name,
                                    uint64_t old_value);

// Record types of the host's collected records (registered on first use); 0 when registration failed.
uint32_t mutrec_type();
uint32_t timer_type();
// A new Timer, every word zero; the script host fills it.
Result<Timer*> timer_new();

}  // namespace domjs
