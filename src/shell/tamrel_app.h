// The run function: sets the browser up, opens the window (or the off-screen surface), loads the
// first page and runs the main loop until the window closes; then writes what the batch modes ask
// for and answers the exit code.
#pragma once
#include "net/dnsconf.h"
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/args.h"

namespace tamrel_app {

// Exit codes.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_PAGE = 3;
constexpr int EXIT_MEMORY = 4;
constexpr int EXIT_WRITE = 5;
constexpr int EXIT_HEAP = 90;
constexpr int EXIT_HTTP = 91;  // the cookie jar cannot be set up
constexpr int EXIT_PARSE_RUN = 93;
constexpr int EXIT_IMAGES = 94;
constexpr int EXIT_WINDOW = 95;  // no window and no off-screen surface

// fallback: the name servers main found (the "--dns=" switch, else the machine's own), taken
// when /etc/resolv.conf names none; n is their count.
int lauf(const ArgBlock& args, const DnsConf& fallback, uint64_t n);

// The back/forward list: the addresses visited in a tab, at most 64, only ever appended to; pos is
// the one shown. Each entry keeps where its view was (CSS pixels from the top), so that Back and
// Forward return there.
constexpr uint64_t BF_MAX = 64;
struct BackForwardList {
    Buf entries[BF_MAX];
    double scroll[BF_MAX];
    uint64_t n;
    uint64_t pos;
};
void bf_new(BackForwardList& l);
void bf_free(BackForwardList& l);
// Appends an address and shows it, its view at the top (when full, the oldest entry goes). The
// address of the entry shown adds nothing: following a link to the page shown keeps one entry.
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

// Zoom levels of the page.
constexpr uint32_t ZOOM_LEVELS = 17;
constexpr uint32_t ZOOM_DEFAULT = 7;  // 1.0
double zoom_factor(uint32_t level);

}  // namespace tamrel_app
