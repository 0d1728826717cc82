// The window Web APIs (module webjs): the per-document WebState, the dispatcher of the native ids
// 42000 to 43999, the installation into a document's realm, MutationObserver, ResizeObserver and
// IntersectionObserver, and crypto.
//
// Handlers take the result slot's place by answering the engine's Result (status 0 with a value,
// or the collector's status passed on); a script exception is a pending throw in the interpreter
// context answered with status 0. Files: web_state.cpp (the record, the helpers, the dispatcher),
// web_install.cpp (the installation), web_mo.cpp (MutationObserver), web_seher.cpp (the resize and
// intersection observers), web_crypto.cpp (crypto), web_history.cpp (history), web_mql.cpp
// (matchMedia), web_misc.cpp (structuredClone, the idle callbacks,
// PerformanceObserver), web_text.cpp (atob, btoa, TextEncoder, TextDecoder).
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"
#include "css/tok.h"
#include "foundation/gc.h"
#include "foundation/mem.h"
#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

struct Style;
struct Track;
struct TrackList;
struct LiveCtx;
struct Box;

namespace webjs {

using interp::Args;
using val::JsObj;
using val::Realm;

// Native ids of this module.
constexpr uint64_t NID_WEB_FIRST = 42000;
constexpr uint64_t NID_WEB_END = 44000;
constexpr uint64_t NID_HIST_PUSH = 42000;
constexpr uint64_t NID_HIST_REPLACE = 42001;
constexpr uint64_t NID_HIST_BACK = 42002;
constexpr uint64_t NID_HIST_FORWARD = 42003;
constexpr uint64_t NID_HIST_GO = 42004;
constexpr uint64_t NID_HIST_LENGTH = 42005;
constexpr uint64_t NID_HIST_STATE = 42006;
constexpr uint64_t NID_HIST_SCROLL = 42007;
constexpr uint64_t NID_HIST_SCROLL_SET = 42008;
constexpr uint64_t NID_HIST_POP = 42009;  // the popstate task's function
constexpr uint64_t NID_MATCH_MEDIA = 42060;
constexpr uint64_t NID_MQL_MATCHES = 42061;
constexpr uint64_t NID_MQL_MEDIA = 42062;
constexpr uint64_t NID_MQL_ADD = 42063;
constexpr uint64_t NID_MQL_REMOVE = 42064;
constexpr uint64_t NID_MQL_ONCHANGE = 42065;
constexpr uint64_t NID_MQL_ONCHANGE_SET = 42066;
constexpr uint64_t NID_MO_CTOR = 42040;
constexpr uint64_t NID_MO_OBSERVE = 42041;
constexpr uint64_t NID_MO_DISCONNECT = 42042;
constexpr uint64_t NID_MO_TAKE_RECORDS = 42043;
constexpr uint64_t NID_MO_NOTIFY = 42044;
constexpr uint64_t NID_MO_RECORD = 42045;  // the MutationRecord interface, not constructible
constexpr uint64_t NID_MO_LAST = 42045;
constexpr uint64_t NID_IO_CTOR = 42120;
constexpr uint64_t NID_IO_OBSERVE = 42121;
constexpr uint64_t NID_IO_UNOBSERVE = 42122;
constexpr uint64_t NID_IO_DISCONNECT = 42123;
constexpr uint64_t NID_IO_TAKE_RECORDS = 42124;
constexpr uint64_t NID_IO_DELIVER = 42125;
constexpr uint64_t NID_RO_CTOR = 42126;
constexpr uint64_t NID_RO_OBSERVE = 42127;
constexpr uint64_t NID_RO_UNOBSERVE = 42128;
constexpr uint64_t NID_RO_DISCONNECT = 42129;
constexpr uint64_t NID_RO_DELIVER = 42130;
constexpr uint64_t NID_GET_COMPUTED_STYLE = 42080;
constexpr uint64_t NID_CS_GET_PROPERTY_VALUE = 42081;
constexpr uint64_t NID_CS_PROPERTY = 42082;  // one getter per property, its slot in the slot word
constexpr uint64_t NID_CS_LENGTH = 42083;
constexpr uint64_t NID_CS_ITEM = 42084;
constexpr uint64_t NID_CSS_ESCAPE = 42085;
constexpr uint64_t NID_CSS_SUPPORTS = 42086;
constexpr uint64_t NID_CS_INDEX = 42087;     // the index keys "0" to "46", the slot in the slot word
constexpr uint64_t NID_CS_ITERATOR = 42088;
constexpr uint64_t NID_GET_RANDOM_VALUES = 42140;
constexpr uint64_t NID_RANDOM_UUID = 42141;
constexpr uint64_t NID_STRUCTURED_CLONE = 42102;
constexpr uint64_t NID_REPORT_ERROR = 42103;
constexpr uint64_t NID_IDLE_REQUEST = 42104;
constexpr uint64_t NID_IDLE_REMAINING = 42105;  // the deadline object's timeRemaining
constexpr uint64_t NID_IDLE_CANCEL = 42106;
constexpr uint64_t NID_TEXT_ENCODER = 42142;
constexpr uint64_t NID_TEXT_ENCODE = 42143;
constexpr uint64_t NID_TEXT_DECODER = 42144;
constexpr uint64_t NID_TEXT_DECODE = 42145;
constexpr uint64_t NID_ATOB = 42146;
constexpr uint64_t NID_BTOA = 42147;
constexpr uint64_t NID_PERF_OBSERVER = 42148;
constexpr uint64_t NID_PERF_OBSERVE = 42149;
constexpr uint64_t NID_PERF_DISCONNECT = 42150;
constexpr uint64_t NID_PERF_TAKE_RECORDS = 42151;

// Entries of the prototype list.
constexpr uint64_t PROTO_LIST_COUNT = 10;
constexpr uint64_t WP_HISTORY = 0;
constexpr uint64_t WP_MESSAGE_PORT = 1;
constexpr uint64_t WP_CHANNEL = 2;
constexpr uint64_t WP_MUTATION_OBSERVER = 3;
constexpr uint64_t WP_EMPTY = 4;
constexpr uint64_t WP_MEDIA_QUERY_LIST = 5;
constexpr uint64_t WP_COMPUTED_STYLE = 6;
constexpr uint64_t WP_INTERSECTION_OBSERVER = 7;
constexpr uint64_t WP_RESIZE_OBSERVER = 8;
constexpr uint64_t WP_MUTATION_RECORD = 9;

// MutationObserver option bits.
constexpr uint64_t MO_CHILD_LIST = 1;
constexpr uint64_t MO_ATTRIBUTES = 2;
constexpr uint64_t MO_CHARACTER_DATA = 4;
constexpr uint64_t MO_SUBTREE = 8;
constexpr uint64_t MO_ATTRIBUTE_OLD_VALUE = 16;
constexpr uint64_t MO_CHARACTER_DATA_OLD_VALUE = 32;

// What a page may grow: observers of each family, targets of one observer, records queued for one
// observer before its delivery (later ones are dropped until it delivers), names of one filter.
constexpr uint64_t OBSERVERS_MAX = 10000;
constexpr uint64_t TARGETS_MAX = 100000;
constexpr uint64_t QUEUE_MAX = 100000;
constexpr uint64_t FILTER_MAX = 1000;
// Entries of one resize or intersection delivery; the rest wait for the next.
constexpr uint64_t DELIVER_MAX = 10000;
// Bytes getRandomValues fills at most in one call (WebCrypto's quota).
constexpr uint64_t RANDOM_QUOTA = 65536;

// The computed-style property table: this many slots of CS_SLOT_BYTES bytes, one name per slot,
// padded with blanks; CS_NO_SLOT for a name that is none of them.
constexpr uint64_t CS_SLOTS = 47;
constexpr uint64_t CS_SLOT_BYTES = 21;
constexpr uint64_t CS_NO_SLOT = 65535;
constexpr uint64_t CS_DISPLAY = 0;
constexpr uint64_t CS_POSITION = 1;
constexpr uint64_t CS_VISIBILITY = 2;

// Unit selectors of the number writer.
constexpr uint32_t UNIT_SEL_NONE = 0;
constexpr uint32_t UNIT_SEL_PX = 1;
constexpr uint32_t UNIT_SEL_PCT = 2;

// Nesting of a CSS.supports condition beyond which it is not supported.
constexpr uint32_t SUPPORTS_DEPTH_MAX = 64;

// The default viewport until the shell gives one.
constexpr double VIEWPORT_W = 1280;
constexpr double VIEWPORT_H = 800;

// The per-document record of the window Web APIs, inline in the script machine. The lists only
// grow, so an index kept in an object's slot word stays valid for the document's life.
struct WebState {
    gc::GcVec* protos;     // PROTO_LIST_COUNT prototype objects
    gc::GcVec* history;    // HistEntry records in history order
    gc::GcVec* observers;  // Observer records (MutationObserver)
    gc::GcVec* sehers;     // Seher records (ResizeObserver, IntersectionObserver)
    gc::GcVec* ports;      // message ports (not built yet)
    gc::GcVec* mqls;       // Mql records
    JsObj* global;
    JsObj* history_obj;
    uint64_t notify;       // the MutationObserver delivery function
    domjs::DomHost* host;
    void* netz;
    CpBuf cp;              // code-point scratch buffer
    Buf bytes;             // byte scratch buffer
    int64_t history_index;
    double viewport_w;
    double viewport_h;
    uint64_t dark;
    uint8_t initialised;
    // MutationObserver registrations: node -> vector of its Reg records (normal and transient).
    gc::GcMap* mo_regs;
    uint64_t mo_stamp;     // advanced for every mutation handed to the observers
    CssTokens css_tokens;  // the token sink of CSS.supports
    char cs_table[CS_SLOTS * CS_SLOT_BYTES];  // the computed-style property names
    // What the live document was brought up to date against at the last getComputedStyle.
    uint64_t cs_gen;
    uint64_t cs_count;
    const void* cs_live;
    const void* cs_doc;
    double cs_vw, cs_vh;
    uint8_t cs_fresh;
};

// One MutationObserver (collected).
struct Observer {
    uint64_t callback;
    JsObj* object;
    gc::GcVec* targets;  // Reg records of this observer's normal registrations, in observe order
    gc::GcVec* queue;    // MutationRecord objects waiting for delivery
    gc::GcVec* transients;  // Reg records of its transient registrations
    uint64_t stamp;      // the mutation it was last found interested in
    uint64_t old_value;  // for that mutation: the old value it receives, or 0 for null
};

// One registration of an observer at a node (collected). A transient one (made on the removal of
// a node from an observed subtree) names the registration it came from; it lasts until the
// observer's next delivery.
struct Reg {
    Observer* observer;
    Node* node;
    uint64_t options;
    gc::GcVec* filter;  // attribute names (script strings), or none for no filter
    Reg* source;        // none for a normal registration
};

// One entry of the page's history (collected): its state, exactly as the script gave it, and its
// address as a script string, or null.
struct HistEntry {
    uint64_t state;
    uint64_t url;
};

// One MediaQueryList (collected): its object, its query text and its onchange handler (0 for none).
struct Mql {
    JsObj* object;
    uint64_t media;
    uint64_t handler;
};

// One ResizeObserver or IntersectionObserver (collected).
struct Seher {
    uint64_t callback;
    JsObj* object;
    gc::GcVec* targets;  // nodes, each once
    gc::GcVec* pending;  // nodes observed since the last delivery
    int64_t kind;        // SEHER_*
    uint8_t scheduled;
};
constexpr int64_t SEHER_INTERSECTION = 0;
constexpr int64_t SEHER_RESIZE = 1;

// Life cycle.
WebState* web_new(WebState& w);
uint32_t web_init(WebState& w, domjs::DomHost* host, void* netz);
void web_free(WebState& w);
void web_set_viewport(WebState& w, double width, double height);
void web_set_dark(WebState& w, uint8_t flag);
WebState* web_of(Realm* realm);

// Shared helpers.
inline uint64_t arg(Realm* realm, Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t n);
Result<uint64_t> cp_to_js(Realm* realm, const CpBuf& b);
int64_t slot_of(uint64_t v);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity);
[[nodiscard]] uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value);
[[nodiscard]] uint32_t put_num(Realm* realm, JsObj* obj, const char* name, uint64_t n, double d);
// The viewport the observers report against: the host's once the shell has set one, else the record's.
void viewport_of(const WebState& w, double* width, double* height);

// The dispatcher: ids 42000 to 43999 here, every other id to the next link of the chain.
using NextFn = Result<uint64_t> (*)(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> web_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);

// The installation into a fresh realm; status 0 on success.
[[nodiscard]] uint32_t install_web(WebState& w, domjs::DomHost& host, void* netz, Realm* realm);

// MutationObserver (web_mo.cpp).
uint32_t observer_type();
uint32_t reg_type();
Result<uint64_t> mo_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);
// The DOM host's mutation sink while observers have registrations.
[[nodiscard]] uint32_t mo_sink(domjs::DomHost& h, Realm* realm, domjs::MutRec* rec);

// ResizeObserver and IntersectionObserver (web_seher.cpp).
uint32_t seher_type();
Result<uint64_t> seher_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// Text of computed values (web_werte.cpp): numbers with at most two decimals, calc() of a pixel
// and a percentage share, colours, keywords. The writers append to the byte scratch buffer; the
// *_text forms empty it first and answer a script string.
void num_write(WebState& w, double v);
void num_into(WebState& w, uint32_t unit, double v);
void buf_lit(WebState& w, const char* bytes, uint64_t n);
void calc_into(WebState& w, double px, double pct);
void color_into(WebState& w, uint32_t argb);
uint32_t alpha_milli(uint32_t alpha);
Result<uint64_t> bytes_js(WebState& w, Realm* realm);
Result<uint64_t> num_text(WebState& w, Realm* realm, uint32_t unit, double v);
Result<uint64_t> calc_text(WebState& w, Realm* realm, double px, double pct);
Result<uint64_t> color_text(WebState& w, Realm* realm, uint32_t argb);
Result<uint64_t> disp_text(Realm* realm, uint32_t code);
Result<uint64_t> pos_text(Realm* realm, uint32_t code);
Result<uint64_t> cs_keyword(Realm* realm, uint64_t slot, const Style& s);

// Text of grid track lists (web_grid.cpp).
bool ts_intrinsisch(uint32_t kind);
void ts_write(WebState& w, uint32_t kind, double value, double pct);
void track_write(WebState& w, const Track* t);
bool names_write(WebState& w, const TrackList* l, uint64_t line);
Result<uint64_t> tracklist_text(WebState& w, Realm* realm, const TrackList* l);
Result<uint64_t> used_track_text(WebState& w, Realm* realm, const gc::GcVec* sizes, const TrackList* l);
// grid-template-columns (columns true) or -rows: the used sizes of a laid-out grid, else the list.
Result<uint64_t> grid_template_text(WebState& w, Realm* realm, Box* root, Node* node, const TrackList* l,
                                    bool columns);

// getComputedStyle and the computed-style declaration (web_computed.cpp).
void cs_fill(WebState& w);
uint8_t cs_at(const WebState& w, uint64_t i);
const uint8_t* cs_ptr(const WebState& w, uint64_t slot);
uint64_t cs_name_len(const WebState& w, uint64_t slot);
uint64_t cs_lookup(const WebState& w, const CpBuf& text);
Result<uint64_t> cs_value(WebState& w, Realm* realm, Node* n, uint64_t slot);
Result<uint64_t> cs_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
[[nodiscard]] uint32_t style_load_zustellen(WebState& w, Realm* realm, LiveCtx* live);
[[nodiscard]] uint32_t install_computed(WebState& w, Realm* realm);

// CSS.escape and CSS.supports (web_css.cpp).
void css_escape(const CpBuf& src, CpBuf& out);
void css_hex(CpBuf& out, uint32_t c);
Result<bool> css_supports_cp(WebState& w, const CpBuf& text);
Result<uint64_t> css_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args);

// crypto (web_crypto.cpp).
Result<uint64_t> m3_random_values(WebState& w, Realm* realm, Args* args);
Result<uint64_t> m3_uuid(WebState& w, Realm* realm);
uint32_t m3_hex(uint32_t v);

// History (web_history.cpp).
Result<uint64_t> hist_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> hist_pop(WebState& w, Realm* realm);
// The URL argument of pushState and replaceState, resolved against the document's address into
// out; the value is 1 when an address was given (the cross-origin TypeError is thrown here).
Result<uint8_t> hist_resolve(WebState& w, Realm* realm, uint64_t arg_v, Buf& out);
HistEntry* hist_entry(const WebState& w, int64_t i);
[[nodiscard]] uint32_t install_history(WebState& w, Realm* realm);

// matchMedia (web_mql.cpp).
Result<uint64_t> mql_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
bool mql_eval(WebState& w, uint64_t media);
[[nodiscard]] uint32_t install_mql(WebState& w, Realm* realm);

// The remaining window functions (web_misc.cpp) and the text conversions (web_text.cpp).
Result<uint64_t> misc_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);
[[nodiscard]] uint32_t install_misc(Realm* realm);
uint32_t m3_b64_wert(uint32_t unit);
Result<uint64_t> m3_atob(WebState& w, Realm* realm, Args* args);
Result<uint64_t> m3_btoa(WebState& w, Realm* realm, Args* args);
Result<uint64_t> m3_encode(WebState& w, Realm* realm, Args* args);
// Gives a new TextDecoder object its encoding and flags from the constructor's arguments.
Result<uint64_t> m3_decoder_new(WebState& w, Realm* realm, JsObj* obj, Args* args);
Result<uint64_t> m3_decode(WebState& w, Realm* realm, uint64_t this_v, Args* args);

}  // namespace webjs
