// Events and the window's native members (module domjs): Event objects and listeners, dispatch
// through capture, target and bubble, event-handler attributes, the link of script subclasses
// of Event, the window, navigator, screen and Location objects, the console and performance.
//
// Files: ev_event.cpp (event objects, listeners, the Event natives, the subclass link),
// ev_dispatch.cpp (event paths, dispatch and the host's entry points), ev_handler.cpp (on-handlers
// and handler attributes), ev_window.cpp (window, Location, navigator, console, performance),
// ev_install.cpp (the per-document installation and the family handlers), ev_kanal.cpp (the
// channel to the shell, kanal.h), ev_rahmen.cpp (frames, rahmen.h), ev_shadow.cpp (shadow roots,
// the tree-order step, the script bookkeeping after insertions), ev_custom.cpp (custom elements),
// ev_range_punkt.cpp, ev_range.cpp, ev_range_inhalt.cpp and ev_selection.cpp (live ranges,
// StaticRange, the range contents and the Selection, ranges.h).
//
// The DOM native dispatcher reaches this module through its family slots (events_bind fills
// them once per process); the script host reaches it through host_dispatch_named.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

// ---- Native ids served here ----
constexpr uint64_t NID_ADD_EVENT_LISTENER = 40300;
constexpr uint64_t NID_REMOVE_EVENT_LISTENER = 40301;
constexpr uint64_t NID_DISPATCH_EVENT = 40302;
constexpr uint64_t NID_PREVENT_DEFAULT = 40303;
constexpr uint64_t NID_STOP_PROPAGATION = 40304;
constexpr uint64_t NID_STOP_IMMEDIATE = 40305;
constexpr uint64_t NID_EVENT_CTOR = 40306;
constexpr uint64_t NID_ILLEGAL_CTOR = 40307;
constexpr uint64_t NID_CREATE_EVENT = 40308;
constexpr uint64_t NID_INIT_EVENT = 40309;
constexpr uint64_t NID_EV_TYPE = 40310;
constexpr uint64_t NID_EV_TARGET = 40311;
constexpr uint64_t NID_EV_CURRENT_TARGET = 40312;
constexpr uint64_t NID_EV_PHASE = 40313;
constexpr uint64_t NID_EV_BUBBLES = 40314;
constexpr uint64_t NID_EV_CANCELABLE = 40315;
constexpr uint64_t NID_EV_DEFAULT_PREVENTED = 40316;
constexpr uint64_t NID_COMPOSED_PATH = 40317;
constexpr uint64_t NID_EV_COMPOSED = 40318;
constexpr uint64_t NID_EV_IS_TRUSTED = 40319;
// The legacy views of the stop and canceled bits: cancelBubble (getter, setter) and returnValue
// (getter, setter), for the event installation to register on Event.prototype.
constexpr uint64_t NID_EV_CANCEL_BUBBLE = 40340;
constexpr uint64_t NID_EV_CANCEL_BUBBLE_SET = 40341;
constexpr uint64_t NID_EV_RETURN_VALUE = 40342;
constexpr uint64_t NID_EV_RETURN_VALUE_SET = 40343;
constexpr uint64_t NID_EV_TIME_STAMP = 40344;

constexpr uint64_t NID_LOCATION_PART = 40700;
constexpr uint64_t NID_INNER_WIDTH = 40712;
constexpr uint64_t NID_INNER_HEIGHT = 40713;
constexpr uint64_t NID_CONSOLE_LOG = 40720;
constexpr uint64_t NID_PERF_NOW = 40721;
constexpr uint64_t NID_PERF_MEASURE = 40732;
constexpr uint64_t NID_PERF_BY_TYPE = 40733;
constexpr uint64_t NID_PERF_BY_NAME = 40734;
constexpr uint64_t NID_PERF_ENTRIES = 40735;
constexpr uint64_t NID_PERF_CLEAR_MARKS = 40736;
constexpr uint64_t NID_PERF_CLEAR_MEASURES = 40737;
// CustomEvent: its constructor, "detail" and initCustomEvent, in the window's range.
constexpr uint64_t NID_CUSTOM_EVENT_CTOR = 40790;
constexpr uint64_t NID_CUSTOM_DETAIL = 40791;
constexpr uint64_t NID_INIT_CUSTOM_EVENT = 40792;
// The Location "href" setter (the navigation request), served by the element properties.
constexpr uint64_t NID_LOCATION_HREF_SET = 40153;

// ---- The event object ----
// An event is a DomObj of KIND_EVENT with the Event prototype: payload the target node, extra1
// the type (a string), extra2 the flags, extra3 the phase in its low two bits above the creation
// time in microseconds of the document's clock (both small integers), extra4 the current target (a script value, 0 for none), extra5 a CustomEvent's detail (0 for none), extra6
// the window when the window is the target (0 otherwise; payload is then none).
constexpr uint64_t EV_PHASE_MASK = 3;
constexpr uint64_t EV_STOP = 1;
constexpr uint64_t EV_STOP_NOW = 2;
constexpr uint64_t EV_CANCELED = 4;
constexpr uint64_t EV_BUBBLES = 8;
constexpr uint64_t EV_CANCELABLE = 16;
constexpr uint64_t EV_COMPOSED = 32;
constexpr uint64_t EV_IN_PASSIVE = 64;
constexpr uint64_t EV_DISPATCH = 128;  // a dispatch of the event is running

constexpr uint64_t PHASE_NONE = 0;
constexpr uint64_t PHASE_CAPTURING = 1;
constexpr uint64_t PHASE_AT_TARGET = 2;
constexpr uint64_t PHASE_BUBBLING = 3;

// Bound of the walk up the parent links that builds an event path.
constexpr uint64_t PATH_STEPS = 100000;

uint64_t ev_flags(const DomObj* ev);
void ev_set_flags(DomObj* ev, uint64_t flags);
uint64_t ev_type(const DomObj* ev);
DomObj* as_event(uint64_t v);  // the event behind a value when it is an event host object
// A new event of the type (a string value) with the flags, no target.
Result<DomObj*> event_new(DomHost& h, Realm* realm, uint64_t type, uint64_t flags);

// ---- Listeners ----
// One registration (collected): target, callback and type, then the option bits.
struct Listener {
    Node* target;
    uint64_t callback;  // script value, callable
    uint64_t type;      // script string
    uint64_t bits;      // LS_*
};
constexpr uint64_t LS_CAPTURE = 1;
constexpr uint64_t LS_ONCE = 2;
constexpr uint64_t LS_PASSIVE = 4;
constexpr uint64_t LS_REMOVED = 8;

// A node's listeners in registration order (collected). Removed records are dropped when no
// walk is over the list, so a page that adds and removes listeners keeps the list short.
struct ListenerList {
    gc::GcVec* recs;   // Listener records
    uint64_t walkers;  // walks over the list now running
    uint64_t removed;  // records in recs marked removed
};

// The node's list; none when it has none and create is 0.
Result<ListenerList*> listeners_of(DomHost& h, Node* n, uint8_t create);
// The window's own list, the same way.
Result<ListenerList*> window_listeners(DomHost& h, uint8_t create);
// Marks a record removed (once, removeEventListener) and compacts when nothing walks the list.
void listener_drop(ListenerList* l, Listener* r);
void walk_begin(ListenerList* l);
void walk_end(ListenerList* l);
Result<uint8_t> passiv_vorgabe(DomHost& h, Realm* realm, Node* n, uint64_t type);
// What an EventTarget method acts on: a node, or the window (window 1, node none). Neither for
// a host object that is no event target.
struct EvTarget {
    Node* node;
    uint8_t window;
};
EvTarget event_target(DomHost& h, uint64_t this_v);

// ---- The subclass link ----
void c074_evsub(uint8_t on);
Result<uint64_t> ev_link_key(Realm* realm);
[[nodiscard]] uint32_t event_link(Realm* realm, uint64_t this_v, DomObj* ev);
Result<DomObj*> event_of(Realm* realm, uint64_t v);
[[nodiscard]] uint32_t event_sync(Realm* realm, uint64_t v, DomObj* ev);

// ---- Dispatch ----
// A step's answer: status, and whether the dispatch goes on.
struct Step {
    uint32_t status;
    uint8_t go_on;
};
// The event path of a dispatch at n: n and its ancestors, then the window when the root is the
// main document (not for "load", which the DOM keeps from the window unless it is the window's
// own load at the document, where the window is served as a second target).
Result<gc::GcVec*> event_path(DomHost& h, Node* n, uint64_t type);
// Dispatches at the node, or at the window for none; status only: the script sees what the
// listeners left in the event.
[[nodiscard]] uint32_t do_dispatch(DomHost& h, Realm* realm, Node* target, DomObj* ev);
[[nodiscard]] uint32_t dispatch_at_window(DomHost& h, Realm* realm, DomObj* ev);
// Runs one entry of the path (a node, or the window object) for one pass: the capture pass
// calls the capture listeners, the bubble pass the on-handler and the others.
Step call_listeners(DomHost& h, Realm* realm, uint64_t entry, DomObj* ev, uint8_t capture, uint64_t phase);
// Fires an event made here at a node; the value is 1 when it was not canceled.
Result<uint8_t> host_dispatch_named(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t type_n,
                                    uint8_t bubbles, uint8_t cancelable);
// Fires an event made here at the window, with one own property when prop_n > 0.
Step host_dispatch_window(DomHost& h, Realm* realm, const char* type, uint64_t type_n, const char* prop,
                          uint64_t prop_n, uint64_t value);
Step dispatch_to_window(DomHost& h, Realm* realm, DomObj* ev);
Step host_dispatch_event_obj(DomHost& h, Realm* realm, DomObj* ev);
Result<uint8_t> host_has_window_listener(DomHost& h, Realm* realm, const char* type, uint64_t type_n);
// Calls a listener or handler with the event as the window's current event (window.event) for
// the length of the call.
Result<uint64_t> call_with_event(Realm* realm, uint64_t fn, uint64_t this_v, Args* args, DomObj* ev);
// Whether the script budget ran out (a listener's abrupt end that must not be swallowed).
uint8_t budget_out(Realm* realm);
// Clears an abrupt completion of a listener or handler, counting it.
void swallow(DomHost& h, Realm* realm);

// ---- Event-handler attributes ----
Step call_on_handler(DomHost& h, Realm* realm, Node* n, DomObj* ev);
Step window_on_attr(DomHost& h, Realm* realm, DomObj* ev);
Result<uint64_t> on_attr_compile(DomHost& h, Realm* realm, Node* n, uint64_t obj, uint64_t key, uint64_t name);
Elem* body_of_doc(const DomHost& h);
[[nodiscard]] uint32_t on_attr_invalidate(DomHost& h, Realm* realm, Elem* e, uint32_t name_id);
// Compiles text as the body of a function of one parameter named event: the value is the
// function, or undefined when the text is no function body of its own.
Result<uint64_t> handler_compile(Realm* realm, const uint8_t* text, uint64_t n);
// The same with a parameter of another name.
Result<uint64_t> body_compile(Realm* realm, const char* param, uint64_t param_n, const uint8_t* text, uint64_t n);

// ---- Natives ----
// nt is the construction's new.target (0 for a call): a constructed event takes the prototype of
// new.target, so new MouseEvent(...) is a MouseEvent.
Result<uint64_t> event_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);
Result<uint64_t> window_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);
// The address properties of link-bearing elements (ev_adresse.cpp): href and its components.
Result<uint64_t> adresse_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> custom_event_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// ---- Window, Location, console, performance ----
void host_set_location(DomHost& h, const uint8_t* bytes, uint64_t n);
// A part of an address (0 whole, 1 protocol, 2 host, 3 hostname, 4 port, 5 pathname, 6 search,
// 7 hash, 8 origin) as the URL parser reads it, into out (emptied first).
void address_part(const uint8_t* text, uint64_t n, uint32_t part, Buf& out);
[[nodiscard]] uint32_t console_line(Realm* realm, Args* args);
// The console line's bytes, without writing them (the tests' and the window's reader).
[[nodiscard]] uint32_t console_text(Realm* realm, Args* args, Buf& out);
double perf_jetzt_ms(DomHost& h);

// ---- Shadow roots (ev_shadow.cpp) ----
constexpr uint64_t NID_ATTACH_SHADOW = 40964;
constexpr uint64_t NID_SHADOW_ROOT = 40965;
constexpr uint64_t NID_SHADOW_HOST = 40966;
constexpr uint64_t NID_SHADOW_MODE = 40967;
// attachShadow, shadowRoot, host and mode; any other id is served as attachShadow.
Result<uint64_t> shadow_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// The shadow root of a host, and the host of a shadow root; none otherwise.
Node* shadow_root_of(const DomHost& h, const Node* n);
Node* shadow_host_of(const DomHost& h, const Node* n);
// The node after n in tree order within root's subtree, never leaving it; shadow trees and
// template contents are not entered.
Node* next_in_tree_in(Node* n, const Node* root);
// After a subtree went in: a connected script or style link is new work for the script machine
// (or, with a script-run hook, each connected script not started yet is handed to it).
[[nodiscard]] uint32_t skript_nach_einfuegen(DomHost& h, Realm* realm, Node* root);

// ---- Custom elements (ev_custom.cpp) ----
constexpr uint64_t NID_CE_DEFINE = 40960;
constexpr uint64_t NID_CE_GET = 40961;
constexpr uint64_t NID_CE_WHEN_DEFINED = 40962;
constexpr uint64_t NID_CE_UPGRADE = 40963;
// An upgraded element (collected): the constructor of its definition, and 1 while its
// connectedCallback has run for its current connection.
struct CeState {
    JsObj* ctor;
    uint64_t connected;
};
// A whenDefined request (collected): the promise handed out (none once settled), the name id.
struct CeWait {
    val::JsPromise* promise;
    uint64_t name;
};
// The switches "--cesnap=" (insertion reactions over a snapshot of the subtree) and "--cefresh="
// (upgrade of parsed and copied subtrees, and the disconnected reactions); both on at start.
void c074_cesnap(bool on);
void yt_cefresh(bool on);
Result<uint64_t> ce_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// A valid name: at least two code points, a "-" at index 1 or later.
uint8_t ce_name_ok(const CpBuf& b);
// The constructor defined for the name id; none while nothing is defined.
JsObj* ce_ctor_for(const DomHost& h, uint32_t name);
uint8_t ce_in_template(const Node* n);
void ce_trace(const uint8_t* p, uint64_t n);
// Clears a pending abrupt completion, counting it and keeping a thrown value as the last throw.
void ce_clear_throw(DomHost& h, Realm* realm);
// Calls the receiver's callback of the name with the argc values of argv (at most four); a throw
// is written as one "CE-WURF: " line to standard error and cleared.
[[nodiscard]] uint32_t ce_react(DomHost& h, Realm* realm, uint64_t receiver, const char* name, uint64_t name_n,
                                uint64_t argc, const uint64_t* argv);
// attributeChangedCallback (name, old value, new value, namespace null) of an upgraded element
// whose definition observes the attribute.
[[nodiscard]] uint32_t ce_attr_changed(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old);
[[nodiscard]] uint32_t ce_initial_attrs(DomHost& h, Realm* realm, JsObj* ctor, Elem* e, uint64_t wrapper);
// Upgrades the element once (a second call answers its state and does nothing).
Result<CeState*> ce_upgrade(DomHost& h, Realm* realm, Elem* e, JsObj* ctor);
// Upgrades and connected reactions of a subtree that went in; disconnected reactions of one that
// left or moved.
[[nodiscard]] uint32_t ce_insert_reactions(DomHost& h, Realm* realm, Node* root);
[[nodiscard]] uint32_t ce_disconnect_tree(DomHost& h, Realm* realm, Node* root);
// After a run of due timers: upgrades and connects the defined elements of the document when
// something changed since the last sweep; the value is 1 when a sweep ran.
Result<uint8_t> ce_sweep(DomHost& h, Realm* realm);
uint8_t ce_sweep_due(const DomHost& h);
[[nodiscard]] uint32_t ce_upgrade_fresh(DomHost& h, Realm* realm, Node* root);
[[nodiscard]] uint32_t ce_after_parse(DomHost& h, Realm* realm, Node* target, Node* first, Node* stop);
// The interface constructor (nt its new.target): the element under construction when its own
// constructor's super call reaches here during an upgrade; a new element of the name when nt is
// a defined class; otherwise the TypeError "Illegal constructor".
Result<uint64_t> ce_building_fn(DomHost& h, Realm* realm, uint64_t nt);
// Fills the DOM core's custom-element and insertion slots, keeping the others.
void ce_bind();

// ---- Installation ----
// What events add to a document's realm after install_dom (CustomEvent, srcElement, the class
// names of events, Location's toString and origin, NodeFilter); status 1 when memory ran out.
[[nodiscard]] uint32_t events_install(DomHost& h, Realm* realm);
// Fills the dispatcher's family slots for events and the window; once per process is enough.
void events_bind();

}  // namespace domjs
