// The run function: sets the browser up, opens the window (or the off-screen surface), loads the
// first page and runs the main loop until the window closes; then writes what the batch modes ask
// for and answers the exit code.
#pragma once
#include "net/dnsconf.h"
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/args.h"

namespace tamrel_app {

// Exit codes of the process; main.cpp lists them with their causes.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_PAGE = 3;
constexpr int EXIT_WRITE = 5;
// 6: another run holds the profile (profil.h, EXIT_PROFIL_BELEGT)
constexpr int EXIT_PARSE_RUN = 80;
constexpr int EXIT_HEAP = 90;
constexpr int EXIT_HTTP = 91;  // the cookie jar cannot be set up
constexpr int EXIT_PAINTER = 92;  // the page painter's raster
constexpr int EXIT_IMAGES = 94;
constexpr int EXIT_WINDOW = 95;  // no window and no off-screen surface
constexpr int EXIT_WINDOW_MAKE = 96;  // neither the window nor the off-screen surface can be made
constexpr int EXIT_ROOTS = 97;  // the run's records cannot be registered as collector roots
// 99: the settings page (profil.h), or the chrome's or the field's records (feld.h, EXIT_RECORDS)

// fallback: the name servers main found (the "--dns=" switch, else the machine's own), taken
// when /etc/resolv.conf names none; n is their count.
int lauf(const ArgBlock& args, const DnsConf& fallback, uint64_t n);

// The back/forward list: the addresses visited in a tab, at most 64; pos is the one shown. Each
// entry keeps where its view was (CSS pixels from the top), so that Back and Forward return there.
constexpr uint64_t BF_MAX = 64;
struct BackForwardList {
    Buf entries[BF_MAX];
    double scroll[BF_MAX];
    uint64_t n;
    uint64_t pos;
};
void bf_new(BackForwardList& l);
void bf_free(BackForwardList& l);
// Records an address after the entry shown and shows it, its view at the top: the entries ahead
// of the one shown (left by Back) go, and when the list is full the oldest entry goes. The address
// of the entry shown adds nothing: following a link to the page shown keeps one entry.
void bf_push(BackForwardList& l, const uint8_t* addr, uint64_t len);
// The view position of the entry shown: noted before the tab leaves it, read when it returns.
void bf_scroll_merken(BackForwardList& l, double y);
double bf_scroll(const BackForwardList& l);
// Moves back (-1) or forward (+1); the entry now shown, or null when there is none that way.
const Buf* bf_move(BackForwardList& l, int dir);

// Whether an address names a fragment of the document at shown: both agree up to their first "#"
// and the address has one (HTML's navigation to a fragment, which fetches nothing).
bool gleiches_dokument(const uint8_t* shown, uint64_t shown_n, const uint8_t* addr, uint64_t n);
// The part of an address before its first "#".
uint64_t ohne_fragment(const uint8_t* a, uint64_t n);
// The window's size from the work area: 8/10 of each side, at most 1600 x 1000 and at least
// 1024 x 700; 1280 x 800 when the work area is not known (a side of 0).
void fenster_groesse(uint64_t work_w, uint64_t work_h, int64_t& w, int64_t& h);

// Zoom levels of the page.
constexpr uint32_t ZOOM_LEVELS = 17;
constexpr uint32_t ZOOM_DEFAULT = 7;  // 1.0
double zoom_factor(uint32_t level);

}  // namespace tamrel_app
