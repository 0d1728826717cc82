// The network Web APIs (module netjs): the page's network state (Netz), the host object of every
// network interface (NetObj), the value and error helpers the handlers share, the dispatcher of the
// native ids 41000 to 41999 (and the IndexedDB ids 44000 to 44206), and the installation into a
// document's realm.
//
// Handlers answer the engine's Result (status 0 with a value, or the collector's status passed on);
// a script exception is a pending throw in the interpreter context answered with status 0. Each
// family has its handler, called as handler(netz, realm, id, this, args), reached from net_native
// by its id range.
//
// Files: net_state.cpp (Netz, NetObj, the helpers), net_native.cpp (the dispatcher),
// net_install.cpp (the installation), net_headers.cpp (Headers and the header list),
// net_prep.cpp (origin, method and request header block), net_response.cpp (Response records and
// the filtered headers), net_data.cpp (data: URLs and the trace of unusable request URLs).
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"
#include "foundation/gc.h"
#include "foundation/mem.h"
#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"
#include "net/url.h"

struct HttpClient;
struct HttpResp;

namespace netjs {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---------------------------------------------------------------------------------------------
// Native ids

constexpr uint64_t NID_NET_FIRST = 41000;
constexpr uint64_t NID_NET_END = 42000;
constexpr uint64_t NID_IDB_FIRST = 44000;
constexpr uint64_t NID_IDB_LAST = 44206;

// fetch
constexpr uint64_t NID_FETCH = 41000;
// Headers
constexpr uint64_t NID_HEADERS_CTOR = 41001;
constexpr uint64_t NID_HEADERS_GET = 41002;
constexpr uint64_t NID_HEADERS_SET = 41003;
constexpr uint64_t NID_HEADERS_APPEND = 41004;
constexpr uint64_t NID_HEADERS_HAS = 41005;
constexpr uint64_t NID_HEADERS_DELETE = 41006;
constexpr uint64_t NID_HEADERS_FOR_EACH = 41007;
constexpr uint64_t NID_HEADERS_LAST = 41007;
// Request
constexpr uint64_t NID_REQUEST_CTOR = 41008;
constexpr uint64_t NID_REQUEST_METHOD = 41040;
constexpr uint64_t NID_REQUEST_URL = 41041;
constexpr uint64_t NID_REQUEST_HEADERS = 41042;
constexpr uint64_t NID_REQUEST_CREDENTIALS = 41043;
constexpr uint64_t NID_REQUEST_MODE = 41044;
constexpr uint64_t NID_REQUEST_LAST = 41044;
// Response
constexpr uint64_t NID_RESPONSE_CTOR = 41009;
constexpr uint64_t NID_RESPONSE_STATUS = 41020;
constexpr uint64_t NID_RESPONSE_OK = 41021;
constexpr uint64_t NID_RESPONSE_URL = 41022;
constexpr uint64_t NID_RESPONSE_TYPE = 41023;
constexpr uint64_t NID_RESPONSE_HEADERS = 41024;
constexpr uint64_t NID_RESPONSE_REDIRECTED = 41025;
constexpr uint64_t NID_RESPONSE_STATUS_TEXT = 41026;
constexpr uint64_t NID_RESPONSE_BODY_USED = 41027;
constexpr uint64_t NID_RESPONSE_TEXT = 41030;
constexpr uint64_t NID_RESPONSE_JSON = 41031;
constexpr uint64_t NID_RESPONSE_ARRAY_BUFFER = 41032;
constexpr uint64_t NID_RESPONSE_CLONE = 41033;
constexpr uint64_t NID_RESPONSE_LAST = 41033;
// Byte buffers, AbortController, AbortSignal, DataView
constexpr uint64_t NID_BUF_BYTE_LENGTH = 41050;
constexpr uint64_t NID_BYTES_CTOR = 41051;  // also the Storage interface object
constexpr uint64_t NID_ABORT_CTOR = 41060;
constexpr uint64_t NID_ABORT_ABORT = 41061;
constexpr uint64_t NID_ABORT_SIGNAL = 41062;
constexpr uint64_t NID_SIGNAL_ABORTED = 41063;
constexpr uint64_t NID_MISC_LAST = 41063;
constexpr uint64_t NID_BUF_CTOR = 41400;
constexpr uint64_t NID_VIEW_CTOR = 41401;
constexpr uint64_t NID_VIEW_BYTE_LENGTH = 41402;
constexpr uint64_t NID_VIEW_BUFFER = 41403;
constexpr uint64_t NID_VIEW_GET_FIRST = 41410;  // + type, to 41429
constexpr uint64_t NID_VIEW_GET_LAST = 41429;
constexpr uint64_t NID_VIEW_SET_FIRST = 41430;  // + type, to 41437
constexpr uint64_t NID_VIEW_SET_LAST = 41437;
constexpr uint64_t NID_BYTES_SET = 41450;
constexpr uint64_t NID_BYTES_SUBARRAY = 41451;
constexpr uint64_t NID_MISC2_FIRST = 41400;
constexpr uint64_t NID_MISC2_LAST = 41451;
// URLSearchParams and FormData
constexpr uint64_t NID_USP_CTOR = 41070;
constexpr uint64_t NID_USP_APPEND = 41071;
constexpr uint64_t NID_USP_GET = 41072;
constexpr uint64_t NID_USP_SET = 41073;
constexpr uint64_t NID_USP_HAS = 41074;
constexpr uint64_t NID_USP_DELETE = 41075;
constexpr uint64_t NID_USP_TO_STRING = 41076;
constexpr uint64_t NID_FD_CTOR = 41077;
constexpr uint64_t NID_FD_APPEND = 41078;
constexpr uint64_t NID_FD_GET = 41079;
constexpr uint64_t NID_FD_HAS = 41080;
constexpr uint64_t NID_FD_DELETE = 41081;
constexpr uint64_t NID_PAIRS_ENTRIES = 41082;
constexpr uint64_t NID_PAIRS_KEYS = 41083;
constexpr uint64_t NID_PAIRS_VALUES = 41084;
constexpr uint64_t NID_PAIRS_FOR_EACH = 41085;
constexpr uint64_t NID_PAIRS_GET_ALL = 41086;
constexpr uint64_t NID_USP_SORT = 41087;
constexpr uint64_t NID_PAIRS_ITERATOR = 41088;
constexpr uint64_t NID_PAIRS_FIRST = 41070;
constexpr uint64_t NID_PAIRS_LAST = 41088;
// XMLHttpRequest
constexpr uint64_t NID_XHR_CTOR = 41100;
constexpr uint64_t NID_XHR_OPEN = 41101;
constexpr uint64_t NID_XHR_SEND = 41102;
constexpr uint64_t NID_XHR_SET_REQUEST_HEADER = 41103;
constexpr uint64_t NID_XHR_GET_ALL_RESPONSE_HEADERS = 41104;
constexpr uint64_t NID_XHR_GET_RESPONSE_HEADER = 41105;
constexpr uint64_t NID_XHR_ABORT = 41106;
constexpr uint64_t NID_XHR_ADD_EVENT_LISTENER = 41107;
constexpr uint64_t NID_XHR_REMOVE_EVENT_LISTENER = 41108;
constexpr uint64_t NID_XHR_READY_STATE = 41110;
constexpr uint64_t NID_XHR_STATUS = 41111;
constexpr uint64_t NID_XHR_RESPONSE_TEXT = 41112;
constexpr uint64_t NID_XHR_RESPONSE = 41113;
constexpr uint64_t NID_XHR_RESPONSE_TYPE_GET = 41114;
constexpr uint64_t NID_XHR_RESPONSE_TYPE_SET = 41115;
constexpr uint64_t NID_XHR_WITH_CREDENTIALS_GET = 41116;
constexpr uint64_t NID_XHR_WITH_CREDENTIALS_SET = 41117;
constexpr uint64_t NID_XHR_STATUS_TEXT = 41118;
constexpr uint64_t NID_XHR_RESPONSE_URL = 41119;
constexpr uint64_t NID_XHR_FIRST = 41100;
constexpr uint64_t NID_XHR_LAST = 41119;
// document.cookie
constexpr uint64_t NID_COOKIE_GET = 41200;
constexpr uint64_t NID_COOKIE_SET = 41201;
// Web Storage
constexpr uint64_t NID_LOCAL_STORAGE = 41210;
constexpr uint64_t NID_SESSION_STORAGE = 41211;
constexpr uint64_t NID_STORAGE_GET_ITEM = 41212;
constexpr uint64_t NID_STORAGE_SET_ITEM = 41213;
constexpr uint64_t NID_STORAGE_REMOVE_ITEM = 41214;
constexpr uint64_t NID_STORAGE_CLEAR = 41215;
constexpr uint64_t NID_STORAGE_KEY = 41216;
constexpr uint64_t NID_STORAGE_LENGTH = 41217;
constexpr uint64_t NID_STORAGE_EVENT_TASK = 41218;  // a queued storage event reaching a frame's window
// URL
constexpr uint64_t NID_URL_CTOR = 41300;
constexpr uint64_t NID_URL_TO_STRING = 41301;
constexpr uint64_t NID_URL_TO_JSON = 41302;
constexpr uint64_t NID_URL_FIRST = 41300;
constexpr uint64_t NID_URL_LAST = 41302;

// ---------------------------------------------------------------------------------------------
// NetObj kinds and the prototype vector

constexpr uint64_t KIND_HEADERS = 0;
constexpr uint64_t KIND_REQUEST = 1;
constexpr uint64_t KIND_RESPONSE = 2;
constexpr uint64_t KIND_XHR = 3;
constexpr uint64_t KIND_STORAGE = 4;
constexpr uint64_t KIND_ABORT_CONTROLLER = 5;
constexpr uint64_t KIND_ABORT_SIGNAL = 6;
constexpr uint64_t KIND_BYTES = 7;
constexpr uint64_t KIND_URL_SEARCH_PARAMS = 8;
constexpr uint64_t KIND_FORM_DATA = 9;
constexpr uint64_t KIND_URL = 10;
constexpr uint64_t KIND_DATA_VIEW = 12;
// A network task (never seen by script): ref0 promise, ref1 Request, ref2 XMLHttpRequest or 0,
// ref3 AbortSignal or 0; flag0 started, flag1 handed out.
constexpr uint64_t KIND_TASK = 13;

constexpr uint64_t PROTO_COUNT = 12;
constexpr uint64_t P_HEADERS = 0;
constexpr uint64_t P_REQUEST = 1;
constexpr uint64_t P_RESPONSE = 2;
constexpr uint64_t P_XHR = 3;
constexpr uint64_t P_STORAGE = 4;
constexpr uint64_t P_ABORT_CONTROLLER = 5;
constexpr uint64_t P_ABORT_SIGNAL = 6;
constexpr uint64_t P_BYTES = 7;
constexpr uint64_t P_URL_SEARCH_PARAMS = 8;
constexpr uint64_t P_FORM_DATA = 9;
constexpr uint64_t P_URL = 10;
constexpr uint64_t P_DATA_VIEW = 11;

// The flag word of a Storage object: extensible plus the bit that keeps the executor's inline
// caches away from it.
constexpr uint64_t STORAGE_OBJ_BIT = 0x100000;

// Response types (NetObj.num1 of a Response).
constexpr uint64_t RESP_BASIC = 0;
constexpr uint64_t RESP_CORS = 1;
constexpr uint64_t RESP_OPAQUE = 2;
constexpr uint64_t RESP_OPAQUE_REDIRECT = 3;

// What a page's header lists may grow to: pairs of one list, code units of one name or value.
constexpr uint64_t HEADER_PAIRS_MAX = 10000;

// ---------------------------------------------------------------------------------------------
// Records

struct StorageShelf;

// The network state of a page: inline in the script machine (a root range), reset for every
// document. The lists are collected vectors that the installation makes.
struct Netz {
    uint64_t idb_state[4];  // the IndexedDB bindings' words; [2] is the queue of pending deliveries
    gc::GcVec* protos;      // PROTO_COUNT prototype objects
    gc::GcVec* tasks;       // the page's network tasks
    gc::GcVec* stores;      // the page's storage areas
    HttpClient* client;     // null: every request fails
    Url doc_url;            // the document's address: the base of request URLs and the page's origin
    CpBuf scratch_cp;       // every UTF-8 to string conversion runs through it
    Buf scratch;
    Buf req_hdr;            // the header block of the request being performed
    Buf req_body;
    Buf req_url;
    uint64_t requests;      // requests performed (a preflight counts as one)
    uint8_t ready;
    uint8_t bote;           // 1: requests wait for the application instead of the HTTP client
    uint8_t bote_offen;     // 1 while a handed-off request waits for its reply
    uint8_t bote_cross;
    uint8_t bote_cookies;
    uint8_t bote_method[32];
    uint64_t bote_method_n;
    uint64_t bote_mode;
    uint64_t bote_cred;
    uint64_t bote_redirect;
    uint64_t bote_url;      // script string, or 0
    StorageShelf* shelf;    // the storage kept above the documents; null: none
    uint8_t stores_unsaved; // a store changed since the last flush to the shelf
};

// Web Storage kept above the documents (net_shelf.cpp): every origin's local items, shared by the
// documents of the run and written to the profile's file, and each tab's session items, kept
// across the tab's navigations. Both are held in the file form of local storage.
constexpr uint64_t SHELF_TABS = 64;
constexpr uint64_t SHELF_PATH_CAP = 640;
struct StorageShelf {
    Buf local;
    Buf session[SHELF_TABS];
    uint64_t tab;                 // the slot of the tab whose document runs
    char path[SHELF_PATH_CAP];    // the profile's file; empty: local items last for the run only
    uint8_t unsaved;              // local items changed since the file was written
};

// The host object of every network interface instance: an engine object and eight references,
// the kind, two words and two flags. A body (ref6 of a Request or Response) is a VEC_WORDS vector
// with one element per byte (0-255).
struct NetObj : val::JsObjFull {
    uint64_t ref0, ref1, ref2, ref3, ref4, ref5, ref6, ref7;
    uint64_t kind;
    uint64_t num0, num1;
    uint8_t flag0, flag1;
    uint8_t pad[6];
};

// ---------------------------------------------------------------------------------------------
// Netz life cycle and accessors (net_state.cpp)

Netz* netz_new(Netz& n);
[[nodiscard]] bool netz_init(Netz& n);
void netz_free(Netz& n);
void netz_set_client(Netz& n, HttpClient* c);
uint64_t netz_requests(const Netz& n);
[[nodiscard]] bool netz_set_document(Netz& n, const uint8_t* text, uint64_t len);
const Url& netz_doc(const Netz& n);
uint64_t idb_offen(const Netz& n);
constexpr uint64_t idb_unten() { return NID_IDB_FIRST; }
Netz* netz_of(Realm* realm);
// What the Response method arrayBuffer answers: 1 an engine ArrayBuffer with a copy, 0 the
// network byte buffer sharing the body.
void c074_realab(uint8_t flag);
uint32_t realab();

// NetObj (net_state.cpp)
uint32_t netobj_type();
Result<NetObj*> net_obj(Netz& n, Realm* realm, uint64_t proto_index, uint64_t kind);
NetObj* as_net(uint64_t v, uint64_t kind);
// Stores a reference into one of a NetObj's slots through the write barrier.
void net_set(NetObj* o, uint64_t* slot, uint64_t v);
JsObj* net_proto(const Netz& n, uint64_t i);

// Value helpers (net_state.cpp)
inline uint64_t arg(Realm* realm, Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
Result<uint64_t> arg_s(Realm* realm, Args* args, uint64_t i);
void js_utf8(uint64_t v, Buf& b);
void push_utf8(Buf& b, uint32_t cp);
// The Encoding Standard's UTF-8 decoder (the encoding floor's): every maximal ill-formed subpart
// becomes one U+FFFD, nothing above U+10FFFF; a byte order mark is kept (a body reader that
// decodes as "UTF-8 decode" skips it first).
Result<uint64_t> utf8_js(Realm* realm, const uint8_t* bytes, uint64_t n, CpBuf& scratch);
Result<uint64_t> ascii(Realm* realm, const uint8_t* bytes, uint64_t n);
Result<uint64_t> empty_str(Realm* realm);
Result<uint64_t> key_a(Realm* realm, const char* bytes, uint64_t n);
bool js_eq_ascii(uint64_t v, const char* bytes, uint64_t n);
bool buf_eq_ci(const Buf& b, const char* bytes, uint64_t n);
bool bytes_eq_ci(const uint8_t* a, uint64_t an, const char* b, uint64_t bn);
inline uint8_t low8(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
// True when a pending exception waits in the realm's interpreter context.
bool threw(Realm* realm);

// Error helpers (net_state.cpp)
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t n);
// An error object of the kind (0 TypeError, 1 RangeError, ...) with a UTF-8 message, not thrown.
Result<uint64_t> error_of(Realm* realm, uint32_t kind, const char* msg, uint64_t n);
Result<uint64_t> quota_error(Realm* realm);
Result<uint64_t> named_error(Realm* realm, uint32_t kind, const char* msg, uint64_t n, const char* name,
                             uint64_t name_n);

// ---------------------------------------------------------------------------------------------
// The dispatcher (net_native.cpp): 41000-41999 and 44000-44206 here, ids below 41000 to the DOM
// dispatcher.

Result<uint64_t> net_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);

// The family handlers, each reached by its id range.
Result<uint64_t> fetch_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> headers_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> request_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> response_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> misc_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> pairs_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> xhr_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> url_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> cookie_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> storage_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args);

// ---------------------------------------------------------------------------------------------
// Web Storage (net_storage.cpp, net_shelf.cpp)

constexpr uint64_t STORE_LIMIT = 5242880;  // bytes of keys and values an origin's store may hold

// One storage area of the document: local (kind 0) or session (kind 1) items of its origin. The
// items sit in slots in their order; a removed item leaves a hole until the slots are closed up,
// so that a removal costs no walk over the later items.
struct Store {
    uint64_t origin;     // script string
    gc::GcVec* keys;     // slot -> key string, 0 for a hole
    gc::GcVec* values;   // slot -> value string
    uint64_t wrapper;    // the Storage object, or 0
    gc::GcMap* index;    // property key of an item's key -> its slot + 2
    uint64_t kind;
    uint64_t bytes;      // UTF-8 bytes of every key and value
    uint64_t version;
    uint64_t shown;      // the version the wrapper's own properties show
    uint64_t base;       // slots below it are all holes
    uint64_t live;       // items
    uint64_t holes;      // holes at or above base
    uint64_t first_hole; // the lowest hole at or above base; STORE_NONE when none
    uint8_t dirty;       // a property of the wrapper was deleted since the last write-back
    uint8_t unsaved;     // changed since the last flush to the shelf
    uint8_t pad[6];
};
constexpr uint64_t STORE_NONE = ~uint64_t(0);

Result<Store*> store_find(Netz& n, Realm* realm, uint64_t kind);
// Appends one item to a store as loading does (no limit, no event, no version change).
[[nodiscard]] uint32_t store_load_item(Realm* realm, Store* s, uint64_t key, uint64_t value);
uint64_t js_bytes(uint64_t v);
uint64_t store_slot_at(const Store* s, uint64_t pos);
// The origin text of an address into b: scheme "://" host, and ":" port when not the default;
// "null" for an address without a host.
void store_origin(const Url& u, Buf& b);

// The file form: records of "R", three decimal lengths and a line feed, then origin, key and
// value bytes and a line feed. One record's bounds.
struct StoreRec {
    const uint8_t* origin;
    uint64_t on;
    const uint8_t* key;
    uint64_t kn;
    const uint8_t* value;
    uint64_t vn;
};
enum RecStep : uint8_t { REC_OK, REC_END, REC_BAD };
// The record at or after *pos (bytes other than "R" before it are skipped); REC_BAD for lengths
// that overflow or run past the end, never reading beyond n.
RecStep rec_next(const uint8_t* p, uint64_t n, uint64_t* pos, StoreRec& r);
// Whole-image check: 1 when every record reads to its end.
uint8_t image_ok(const uint8_t* p, uint64_t n);
void rec_put(Buf& b, const uint8_t* o, uint64_t on, const uint8_t* k, uint64_t kn, const uint8_t* v, uint64_t vn);
uint64_t scan_dec(const uint8_t* p, uint64_t n, uint64_t* pos, uint8_t* ok);
// Writes the local stores to path (1 when all of it was written); loads path into the local
// stores: status 0 with 1 loaded (or no file), 0 the file was refused as damaged.
uint8_t netz_storage_save(Netz& n, const char* path);
Result<uint8_t> netz_storage_load(Netz& n, Realm* realm, const char* path);
// The shelf: made empty; filled from the profile's file (a damaged file is moved aside to path +
// ".defekt" and reported on standard error; 0 then); written back when changed; freed.
void shelf_new(StorageShelf& s);
uint8_t shelf_open(StorageShelf& s, const char* path);
uint8_t shelf_save(StorageShelf& s);
void shelf_free(StorageShelf& s);
// A tab was closed: its session items go, the later tabs' move down with them.
void shelf_tab_closed(StorageShelf& s, uint64_t tab);
void netz_set_shelf(Netz& n, StorageShelf* s);
// A new store takes the shelf's items of its origin; the changed stores go back to the shelf (and
// the local ones to the profile's file) at the end of the task that changed them.
[[nodiscard]] uint32_t shelf_fill(Netz& n, Realm* realm, Store* s);
void netz_storage_flush(Netz& n);

// ---------------------------------------------------------------------------------------------
// Installation (net_install.cpp)

[[nodiscard]] uint32_t install_net(Netz& n, domjs::DomHost& host, Realm* realm);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity);
[[nodiscard]] uint32_t nat_ctor(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity);
[[nodiscard]] uint32_t acc(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t get_id, uint64_t set_id);
[[nodiscard]] uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value);
[[nodiscard]] uint32_t iface(Netz& nz, Realm* realm, JsObj* global, const char* name, uint64_t n,
                             uint64_t proto_index, uint64_t ctor_id);

// ---------------------------------------------------------------------------------------------
// Headers and the header list (net_headers.cpp)

Result<uint64_t> hdr_lower(Realm* realm, uint64_t s, CpBuf& scratch);
uint64_t hdr_find(const NetObj* h, uint64_t lowered);
[[nodiscard]] uint32_t hdr_set(Netz& n, Realm* realm, NetObj* h, uint64_t name, uint64_t value, uint8_t append);
[[nodiscard]] uint32_t hdr_fill(Netz& n, Realm* realm, NetObj* h, uint64_t init);
Result<NetObj*> headers_new(Netz& n, Realm* realm);

// ---------------------------------------------------------------------------------------------
// Request preparation (net_prep.cpp)

void origin_of(const Url& u, Buf& b);
void method_norm(uint64_t method, uint8_t* buf, uint64_t* len);
[[nodiscard]] uint32_t build_headers(Netz& n, Realm* realm, NetObj* request, Buf& block, Buf& names, uint8_t* simple);
void add_header_lit(Buf& b, const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn);
uint32_t note_fail(uint8_t* flag);
// The name rules of scripts' headers: forbidden request-header names (also the method-override
// headers carrying a forbidden method), forbidden response-header names, the token grammar and
// the value rule (no NUL, CR or LF).
bool forbidden_request_header(const uint8_t* name, uint64_t nn, const uint8_t* value, uint64_t vn);
bool forbidden_response_header(const uint8_t* name, uint64_t nn);
bool forbidden_method(const uint8_t* m, uint64_t n);
bool header_name_ok(const uint8_t* name, uint64_t nn);
bool header_value_ok(const uint8_t* value, uint64_t vn);

// ---------------------------------------------------------------------------------------------
// Response records (net_response.cpp)

Result<NetObj*> resp_obj(Netz& n, Realm* realm, const HttpResp& r, uint64_t type, uint64_t url, uint8_t redirected);
bool cors_exposed(const uint8_t* name, uint64_t nn);
// A Response from a status, a raw header block (lines of "name: value") and body bytes, as data:
// URLs and the application's answers make them; the type filters the headers as resp_obj does.
Result<NetObj*> resp_obj_roh(Netz& n, Realm* realm, uint64_t status, const uint8_t* hdr, uint64_t hn,
                             const uint8_t* body, uint64_t bn, uint64_t type, uint64_t url, uint8_t redirected);

// ---------------------------------------------------------------------------------------------
// data: URLs (net_data.cpp)

Result<uint64_t> dataurl_resp(Netz& n, Realm* realm, NetObj* request, uint64_t* fail_code, uint8_t* handled);
bool dataurl_ist(const uint8_t* url, uint64_t n);
[[nodiscard]] bool dataurl_decode(const uint8_t* url, uint64_t n, Buf& header, Buf& body);
int32_t dataurl_hex(uint8_t c);
int32_t dataurl_b64(uint8_t c);
inline uint8_t dataurl_lc(uint8_t c) { return low8(c); }
void url_fail_trace(const uint8_t* url, uint64_t n);

// ---------------------------------------------------------------------------------------------
// Request records and bodies (net_body.cpp)

Result<NetObj*> make_request(Netz& n, Realm* realm, uint64_t input, uint64_t init);
// (The urlencoded and multipart texts of pair-list bodies are net_form.h's.)
// A fresh byte vector with the bytes an ArrayBuffer, typed array or DataView views; null for
// other values.
Result<gc::GcVec*> bs_bytes(Realm* realm, uint64_t v);
// The bytes of a script-library Blob ("__b" a typed array, "__t" its type, written into *type
// when it is a non-empty string); null for other values.
Result<gc::GcVec*> blob_bytes(Realm* realm, uint64_t v, uint64_t* type);

// fetch, Request and Response (net_fetch.cpp)
Result<uint64_t> body_text(Netz& n, Realm* realm, const NetObj* o);
Result<uint64_t> resolved(Realm* realm, uint64_t value);
Result<uint64_t> rejected(Realm* realm, uint64_t value);

// Network tasks (net_task.cpp): fetch() queues, the script host's tick pumps.
uint64_t netz_pending(const Netz& n);
// One pump step: runs waiting tasks for a bounded time slice (at least one), microtasks after
// each; the count of tasks run.
Result<uint64_t> netz_pump(Netz& n, Realm* realm);
[[nodiscard]] uint32_t task_add(Netz& n, Realm* realm, uint64_t promise, NetObj* request, uint64_t xhr);
uint64_t task_signal(const NetObj* task);
[[nodiscard]] uint32_t run_task(Netz& n, Realm* realm, NetObj* task);
Result<uint64_t> run_request(Netz& n, Realm* realm, NetObj* request, uint64_t* code);
Result<uint64_t> fail_value(Realm* realm, uint64_t code);

// The hand-off of requests to an embedding application (net_handoff.cpp)
void netz_set_bote(Netz& n, uint8_t on);
uint8_t netz_bote_offen(const Netz& n);
const uint8_t* netz_bote_method(const Netz& n);
uint64_t netz_bote_method_n(const Netz& n);
const Buf& netz_bote_url(const Netz& n);
const Buf& netz_bote_hdr(const Netz& n);
const Buf& netz_bote_body(const Netz& n);
uint8_t netz_bote_cookies(const Netz& n);
uint8_t netz_bote_follow(const Netz& n);
// Hands out the next waiting request: 1 when one now waits in the hand-off fields.
Result<uint8_t> netz_bote_naechste(Netz& n, Realm* realm);
// The application's answer to the request that is out; settles its task.
[[nodiscard]] uint32_t netz_bote_antwort(Netz& n, Realm* realm, uint8_t success, uint64_t status, const uint8_t* hdr,
                                         uint64_t hn, const uint8_t* body, uint64_t bn);
Result<uint8_t> anfrage_vorbereiten(Netz& n, Realm* realm, NetObj* request, uint64_t* code);
[[nodiscard]] uint32_t bote_fehl(Netz& n, Realm* realm, NetObj* task, uint64_t code);
// The value of the first line of a raw header block with that name (ASCII case folded); 0 when
// there is none.
uint64_t roh_header(const uint8_t* block, uint64_t len, const uint8_t* name, uint64_t nn, const uint8_t** value);
bool ci_eq_roh(const uint8_t* a, const uint8_t* b, uint64_t n);

// AbortController and AbortSignal (net_abort.cpp)
bool signal_aborted(uint64_t signal);

}  // namespace netjs
