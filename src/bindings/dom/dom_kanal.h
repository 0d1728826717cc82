// The channel between page scripts and the shell (module domjs): the geometry mode with its
// flush hook and counters, the pick hook with its point and answer, the report word and the caret
// numbers of the built-in input script, and the navigation request a script leaves for the shell.
// These are plain words of the module, not of a DomHost: one page is live at a time.
//
// Hooks hold bare functions the shell installs; they are called synchronously from inside the
// running script's native call. What the shell does in them is its own business.
#pragma once
#include <cstdint>

#include "bindings/dom/dom_host.h"
#include "foundation/mem.h"
#include "foundation/result.h"
#include "html/node.h"

namespace domjs {

// Geometry modes.
constexpr uint32_t GEO_OFF = 0;   // a layout read updates nothing
constexpr uint32_t GEO_LIVE = 1;  // the host's live page is refreshed before a read
constexpr uint32_t GEO_PAGE = 2;  // the shell's flush hook brings the page itself up to date

// The navigation request: at most this many bytes of address.
constexpr uint64_t NAV_CAP = 8192;
// The caret numbers: 0 x, 1 y (page coordinates, CSS pixels), 2 height, 3 colour 0xRRGGBB,
// 4 shown (1) or not (0).
constexpr uint64_t CARET_SLOTS = 5;
// What a report or caret number may be: the shell turns them into integers and pixels, so
// anything outside these bounds (or not a number) is not taken.
constexpr double CARET_POS_MAX = 1e9;
constexpr double CARET_HEIGHT_MAX = 10000;
constexpr int64_t REPORT_MAX = 0xFFFF;

using KanalHook = void (*)();

// ---- Geometry
void c074_geo_lazy(uint32_t on);  // GEO_LIVE when on, else GEO_OFF
void c074_geo_mode(uint32_t n);
uint32_t geo_mode();
uint8_t geo_page_mode();
// The host's live page, or none in GEO_PAGE (the change marks then mark the page's own tree).
void* host_lv_voll(const DomHost& h);
uint64_t c074_geo_loads();
uint64_t c074_geo_reads();
uint64_t geo_flush_n();
void geo_flush_setzen(KanalHook code);
void geo_flush_ruf();
// The global change generation: every change mark of the tree advances it.
void change_gen_bump();
uint64_t change_gen();
// The marks of the page driver's restyle, set by every scripted change so that the next flush
// redoes only what changed: an element whose attributes changed; a node whose child list or
// text changed. Both advance the change generation.
void mark_style(Node* e);
void mark_tree(Node* n);
// Called by every binding before it reads geometry: brings the layout up to date for the mode.
void live_ready(DomHost& h);

// ---- Pick
void pick_setzen(KanalHook code);
uint8_t pick_da();
double pick_x();
double pick_y();
void pick_result(Node* n);
void pick_ruf();
// A hit test at a viewport point through the shell's hook (live_ready first); none when no hook
// is installed, the point is not in the viewport's quadrant or nothing is there.
Node* pick_at(DomHost& h, double x, double y);

// ---- Report and caret (written by the input script's reporter only)
// The report word, then -1 again; -1 when nothing was reported since the last call.
int64_t pick_report();
void report_setzen(int64_t code);  // a code outside 0..REPORT_MAX is not taken
// One report of the input script in the point protocol: -1.5e9 <= x < -999,999 reports
// trunc(y); x < -1.5e9 writes caret slot trunc(-x / 1e9 + 0.5) - 2. 1 when something was taken.
uint8_t report_punkt(double x, double y);
uint8_t caret_setzen(uint64_t slot, double v);  // 1 when the value was in range and stored
double caret_wert(uint64_t i);                  // 0.0 for a slot past the last
const double* caret_feld();                     // the five numbers, for the window's caret

// ---- Navigation request
// Stores an address (1 to NAV_CAP bytes) as the waiting request, replacing one that waits; 0
// (nothing changed) for an empty or longer one.
uint8_t nav_ablegen(const uint8_t* p, uint64_t n);
// Takes the waiting request into out (emptied first): 1 when there was one with bytes.
uint8_t nav_wunsch(Buf& out);
uint8_t nav_wartet();
void nav_verwerfen();

// ---- After-insertion step of other bindings (the frames): called for every inserted subtree
// that became connected; a nonzero status ends the insertion's steps.
using EinfuegeFn = uint32_t (*)(DomHost& h, val::Realm* realm, Node* root);
void einfuege_schritt_setzen(EinfuegeFn fn);
[[nodiscard]] uint32_t einfuege_schritt(DomHost& h, val::Realm* realm, Node* root);
// The step of other bindings (the media elements) for every node inserted into a parent,
// connected or not; a nonzero status ends the insertion's steps.
using KindSchrittFn = uint32_t (*)(DomHost& h, val::Realm* realm, Node* parent, Node* node);
void kind_schritt_setzen(KindSchrittFn fn);
[[nodiscard]] uint32_t kind_schritt(DomHost& h, val::Realm* realm, Node* parent, Node* node);

}  // namespace domjs
