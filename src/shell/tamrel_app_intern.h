// What the run's files share: the records of the run and its tabs, the globals the hooks and the
// main loop reach them through, and the handlers the set-up hands out. Only the tamrel_app*.cpp
// files include it.
#pragma once
#include <cstdint>

#include "chrome/chrome.h"
#include "chrome/feld.h"
#include "chrome/fenster.h"
#include "chrome/menue.h"
#include "chrome/theme.h"
#include "foundation/args.h"
#include "foundation/mem.h"
#include "html/driver.h"
#include "loading/laden.h"
#include "loading/malen.h"
#include "loading/scroll.h"
#include "loading/sicht.h"
#include "page/page.h"
#include "paint/painter.h"
#include "platform/window.h"
#include "profile/konto.h"
#include "profile/profil.h"
#include "shell/clock.h"
#include "shell/tamrel_app.h"
#include "shell/updcheck.h"

namespace tamrel_app {

constexpr uint64_t TABS_MAX = 32;

inline uint64_t len_of(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

inline double ratio() { return view_scale.dpr; }

// ---- What the run owns

struct Tab {
    Buf address;
    double scroll;
    BackForwardList history;
};

// The main loop's carried state, set by the event handlers and served by the turn.
struct TurnState {
    uint8_t redraw;        // paint a frame at the head of the next turn
    uint8_t relayout;      // lay the page out for the current viewport first
    uint8_t quit;
    uint8_t strip_pending;  // the settings form moved the strip: applied after the load
    uint8_t restart;  // a new instance starts once this one has let go of the profile
    uint8_t damage;   // the animation step left a paint-only change: the frame repaints its rows
    uint8_t anim_frame;  // the frame was asked for by the animation step
    uint8_t first_shown;  // the load's first frame is on the screen and still the page's image
    uint8_t whole;        // the next frame paints the page area whole, though its image is valid
    uint64_t resize_at;    // monotonic time of the last size change not yet applied; 0 none
    uint64_t bench_frames;
    uint64_t bench_step;
    uint64_t bench_done;
    int bench_dir;
};

struct Run {
    Window win;
    FrameScheduler sched;
    UpdateCheck upd;
    ProfilStart prof;  // the window run's profile: lock, settings, start address, User-Agent
    TurnState turn;
    Painter painter;  // the page area at device pixels
    FontSet* fonts;
    ImageStore* store;
    PageSession sess;  // the shown page's records, filled by each load
    Tab tabs[TABS_MAX];
    uint64_t tabs_n;
    uint64_t tab;
    page::Built built;
    bool have_page;
    uint64_t head;  // the page area's top in window pixels (tab row and head row)
    uint64_t left;  // the page area's left edge (the left tab column)
    Chrome chrome;
    ColorSet colors;
    TabSet* tabset;
    MainMenu menu;
    ShellRefs refs;
    AdressFeld adressfeld;  // the field's text and security mark, as the viewport module sees them
    ProfilePaths paths;
    RecordStore hist;
    RecordStore marks;
    uint32_t zone;    // head-row hover zone
    uint32_t strip;   // tab-strip hover code
    bool windowed;    // a window with chrome (no batch render)
    bool has_accent;  // --akzent= gave a colour, applied again on a theme change
    bool verlauf_gesagt;  // a failed history save was reported
    uint64_t rest_since;  // when the pointer came to rest on the tab it is over; 0 none
    int64_t rest_x;
    uint32_t accent;
    uint64_t start_us;
    uint64_t first_frame_us;  // 0 until the first frame with a page was presented
    uint64_t frames;
    const ArgBlock* args;
};

// How the frames were painted, for the report ("--zeit=") and the quiet time.
struct BildZahlen {
    uint64_t frame_us;  // the last frame
    uint32_t frame_cause;  // what asked for it: 3 the animation step, 0 other
    uint64_t frame_count, frame_sum_us, frame_max_us;
    uint64_t frames_kept;        // the page image needed no band paint
    uint64_t band_after_change;  // band paints after a change other than a scroll
    uint64_t band_scroll_page;   // after a scroll the roll could not serve
    uint64_t band_no_image;      // without a valid page image
    uint64_t band_after_load;
    uint64_t first_frame_reuses;  // the loader's first frame served as it stood
    uint64_t damage_frames;       // paint-only changes repainted row by row
    uint64_t damage_outside;      // paint-only changes outside the viewport: nothing painted
    uint64_t anim_frames_after_load, anim_us_after_load, frames_after_load, frame_us_after_load;
    uint64_t relayout_inc, relayout_full;  // viewport changes laid out incrementally, built anew
    uint64_t quiet_start;  // the last frame after a finished load that no animation asked for
};

extern Run* R;  // the run's records, published for the hooks
extern ParseRun g_run;  // lives as long as the process; the collector scans its tree-builder state
extern page::Built g_built_root;  // rooted: the shown page
extern PaintOpSlot g_slot;  // the shown page's paint ops (rooted), built once per layout
extern ScrollState g_scroll;  // the shown page's scroll position, device pixels
extern uint64_t g_ruhezeit_ms;  // --ruhezeit=: the main loop ends after this much quiet after a load
extern Buf g_dump_path;  // "--dump=": every frame writes the back buffer there (NUL-terminated; empty: none)
extern BildZahlen g_bild;

// Page loading.
void set_title();
void zeigen_hook();
void load_url(const uint8_t* addr, uint64_t len, bool record);
// Painting.
void chrome_layout();
// Handlers and hooks the set-up installs.
void einst_hook(const Settings& st);
void head_hook(double);
void net_breath(uint32_t);
void input_note();
// The main loop.
void main_loop_run(uint64_t turn_budget);
// A navigation request a page's script left: loaded; true when the turn should end.
bool nav_schritt();
bool nav_wartet();

}  // namespace tamrel_app
