/*
 * Drives page scripts after loading, in short steps between which the caller can serve other work.
 * While tail work is pending, tail_step runs the load's remaining scripts; once it is done and the
 * script phase is JS_DONE, live_on lets live_step take over. live_step advances at most one kind
 * of script work, then updates the layout if the machine is dirty and the pacing gap has passed.
 * live_wait_ms tells the caller how long it may sleep before the next step. Both sides share
 * live_pace, whose times are in microseconds, while waits and ticks are in milliseconds.
 */
#include "loading/images.h"
#include "page/page.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "loading/bild_melden.h"
#include "loading/bilder.h"
#include "loading/seite.h"

namespace tamrel_app {

TailWork tail_work;
LivePace live_pace;

namespace {

constexpr uint64_t LIVE_GAP_INC_MIN_US = 16000;
constexpr uint64_t LIVE_GAP_FULL_MIN_US = 250000;
constexpr uint64_t LIVE_TIMER_WAIT_MAX_MS = 100;
constexpr int64_t LIVE_TICK_MIN_MS = 4;
constexpr int64_t PROBE_WAIT_MS = 50;
constexpr uint64_t LIVE_TICK_CALLBACKS = 50;
constexpr uint64_t SLICE_BUDGET_MIN_US = 16000;
constexpr uint64_t SLICE_BUDGET_MAX_US = 1000000;

uint64_t clamp(uint64_t v, uint64_t lo, uint64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool timer_live(ScriptMachine& m) {
    return m.realm && skript_haken.host_next_due && skript_haken.host_next_due(m) != 0;
}

bool net_pending(ScriptMachine& m) {
    return m.realm && m.host_live && skript_haken.netz_pending && skript_haken.netz_pending(m) != 0;
}

}  // namespace

uint8_t tail_pending() { return tail_work.pending ? 1 : 0; }

void tail_setzen(uint64_t load_start) {
    tail_work.pending = 1;
    // A zero end time makes the first step run with the minimum budget, since there is no earlier
    // step to measure from.
    tail_work.last_step_end = 0;
    tail_work.load_start = load_start;
}

// Abandons pending tail work without running js_after or load_finish. The phase goes to JS_IDLE,
// which also keeps live_on at 0.
void tail_drop() {
    TailWork& t = tail_work;
    if (!t.pending) return;
    t.pending = 0;
    t.last_step_end = 0;
    t.drops++;
    script_phase.state = JS_IDLE;
    sag("TAIL-DROP", 9, int64_t(t.drops), int64_t(t.steps));
}

// Returns 1 only in the step that finishes the tail; 0 means either nothing was pending or more
// steps are needed.
uint8_t tail_step(ScriptMachine& m, HttpClient* client, const Buf& address, Buf& body, Buf& status_text,
                  const Buf& ua_css, const Buf& page_css, const Buf& final_url, const uint8_t* font_data,
                  uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w,
                  int64_t win_h, double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id,
                  uint32_t* page_kind, ParseRun& run, Document** document) {
    TailWork& t = tail_work;
    if (!t.pending) return 0;
    fl_merken(run, font_len, fonts, images, win_w, win_h, page_height, root_box, paint_root, page_kind);
    t.steps++;
    const uint64_t now = seite_jetzt();
    uint64_t budget = TAIL_BUDGET_MIN_US;
    // The script gets as long as the caller spent elsewhere since the last step, within the two
    // bounds, so a slow frame does not starve it.
    if (t.last_step_end && now > t.last_step_end) budget = clamp(now - t.last_step_end, TAIL_BUDGET_MIN_US, TAIL_BUDGET_MAX_US);
    // The previous reason is kept and put back after js_step, so the script's reason covers the
    // script slice alone.
    const uint32_t grund = vorrang::vorrang_grund_setzen(vorrang::GRUND_SCRIPT);
    const uint8_t done = js_step(budget);
    (void)vorrang::vorrang_grund_setzen(grund);
    t.last_step_end = seite_jetzt();
    if (!done) return 0;
    // Cleared before js_after and load_finish, so code reached from them sees the tail as
    // finished.
    t.pending = 0;
    sag("TAIL-STEP", 9, int64_t(t.steps), 0);
    js_after(m, client, body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w, win_h,
             page_height, root_box, paint_root, area_id, page_kind, run, document, final_url);
    if (seiten_haken.load_finish)
        seiten_haken.load_finish(client, body, address, final_url, painter, page_height, t.load_start);
    return 1;
}

uint8_t live_on() {
    return seiten_schalter.live && seiten_schalter.js && !tail_work.pending && script_phase.state == JS_DONE ? 1 : 0;
}

// The pause grows with the cost of the last update: an incremental one of 5000 us gives 10000,
// raised to 16000; a full one of 100000 us gives 300000, above its floor of 250000.
uint64_t live_gap_us() {
    const LivePace& l = live_pace;
    if (l.last_update_incremental) {
        const uint64_t g = 2 * l.last_update_cost;
        return g < LIVE_GAP_INC_MIN_US ? LIVE_GAP_INC_MIN_US : g;
    }
    const uint64_t g = 3 * l.last_update_cost;
    return g < LIVE_GAP_FULL_MIN_US ? LIVE_GAP_FULL_MIN_US : g;
}

// Returns -1 when nothing here needs a wake-up, 0 when a step can run at once, otherwise
// milliseconds to wait.
int64_t live_wait_ms(ScriptMachine& m) {
    LivePace& l = live_pace;
    if (!live_on()) return -1;
    if (script::machine_running(m)) return 0;
    if (net_pending(m)) return 0;
    if (late_scripts_on(m)) return 0;
    const uint64_t now = seite_jetzt();
    int64_t result = l.probe_state == 1 ? PROBE_WAIT_MS : -1;
    if (timer_live(m)) {
        int64_t w = skript_haken.machine_next_tick ? skript_haken.machine_next_tick(m) : 0;
        // A negative answer from the hook or one above 100 becomes 100, so a live timer is looked
        // at again within that time.
        if (w < 0 || w > int64_t(LIVE_TIMER_WAIT_MAX_MS)) w = LIVE_TIMER_WAIT_MAX_MS;
        if (l.last_tick) {
            const int64_t since = now > l.last_tick ? int64_t((now - l.last_tick) / 1000) : 0;
            // The time since the last tick is taken off: a timer due after 30 ms with 12 ms gone
            // leaves 18.
            w = w > since ? w - since : 0;
        }
        result = w < LIVE_TICK_MIN_MS ? LIVE_TICK_MIN_MS : w;
    }
    if (script::machine_dirty(m)) {
        const uint64_t elapsed = now - l.last_update_end, gap = live_gap_us();
        // The added 1 keeps the wait from ending early: with 500 us left the division gives 0 and
        // the result is 1 ms. The layout wait replaces the timer wait only if it is shorter.
        const int64_t u = elapsed < gap ? int64_t((gap - elapsed) / 1000 + 1) : 0;
        if (result == -1 || u < result) result = u;
    }
    return result;
}

// Returns 1 only when the layout was updated. A 0 can still mean that script work was done.
uint8_t live_step(ScriptMachine& m, HttpClient* client, Buf& body, Buf& status_text, const Buf& ua_css,
                  const Buf& page_css, const Buf& final_url, const uint8_t* font_data, uint64_t font_len,
                  ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w, int64_t win_h,
                  double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind,
                  ParseRun& run, Document** document) {
    LivePace& l = live_pace;
    if (!live_on()) return 0;
    fl_merken(run, font_len, fonts, images, win_w, win_h, page_height, root_box, paint_root, page_kind);
    geo_adopt_page();
    uint64_t now = seite_jetzt();
    if (l.probe_start == 0) l.probe_start = now;
    if (l.probe_state == 1 && !script::machine_running(m) && now - l.probe_start >= seiten_schalter.jsprobe_ms * 1000) {
        // The state moves on before the source runs, so this probe is not started again by the
        // next step.
        l.probe_state = 2;
        if (skript_haken.machine_source)
            (void)skript_haken.machine_source(m, seiten_schalter.probe.ptr, seiten_schalter.probe.len);
        log_ausgeben(m, 1);
    }
    l.steps++;
    // Image reports go out only while no job is running. The machine is tested again below, so a
    // job left running by this call gets its slice in the same step.
    if (!script::machine_running(m)) (void)bilder_melden(m, images, client, final_url.ptr, final_url.len);
    if (script::machine_running(m)) {
        l.slices++;
        // Noted before slicing, because the test after the loop needs the kind of the job that
        // ran.
        const uint32_t kind = m.job_kind;
        const uint64_t start = now;
        // The script may take twice the last frame's cost: 20000 us gives 40000, and a cheap frame
        // still gives 16000.
        const uint64_t budget = clamp(2 * anim_pace.last_frame_cost, SLICE_BUDGET_MIN_US, SLICE_BUDGET_MAX_US);
        bool finished = false;
        // The loop ends when the job does, when the budget is used up or when input is waiting.
        while (script::machine_running(m) && seite_jetzt() - start < budget &&
               !(seiten_haken.eingabe_wartet && seiten_haken.eingabe_wartet())) {
            if (!skript_haken.slice) {
                // Without a slice hook nothing can advance the job, so it is marked as not started
                // and counts as finished.
                m.fiber.started = 0;
                finished = true;
                break;
            }
            if (skript_haken.slice(m)) {
                finished = true;
                break;
            }
        }
        if (!script::machine_running(m)) finished = true;
        anim_pace.script_running = finished ? 0 : 1;
        sag3("LS-RUN", 6, int64_t(kind), int64_t((seite_jetzt() - start) / 1000), finished ? 1 : 0);
        vorrang::vorrang_atem();
        if (finished && kind == JOB_SCHEDULE && l.late_pending) late_scripts_result(m, client, uint32_t(m.job_result));
        // An unfinished job leaves here, so the layout below does not run in the middle of a
        // script.
        if (!finished) return 0;
    } else if (late_scripts_on(m)) {
        l.late_passes++;
        // Set before the scripts start: if they are still running afterwards, a later step finds
        // this mark when the JOB_SCHEDULE job ends and hands over its result.
        l.late_pending = 1;
        l.late_runs++;
        const uint32_t r = skript_haken.machine_scripts ? uint32_t(skript_haken.machine_scripts(m)) : 0;
        vorrang::vorrang_atem();
        if (script::machine_running(m)) return 0;
        late_scripts_result(m, client, r);
    } else if (timer_live(m) || net_pending(m)) {
        l.tick_attempts++;
        // The first pass starts the clock. Elapsed is then 0, below the 4 ms minimum, so the tick
        // is skipped unless network work is pending.
        if (l.last_tick == 0) l.last_tick = now;
        const uint64_t elapsed = (now - l.last_tick) / 1000;
        bool skip = false;
        if (!net_pending(m)) {
            const int64_t next = skript_haken.machine_next_tick ? skript_haken.machine_next_tick(m) : -1;
            // With a next tick at 10 ms and 6 elapsed the tick waits. A missing hook gives -1,
            // which leaves just the 4 ms minimum.
            skip = elapsed < uint64_t(LIVE_TICK_MIN_MS) || next > int64_t(elapsed);
        }
        if (!skip) {
            l.last_tick = now;
            l.ticks++;
            if (m.realm && !script::machine_running(m)) {
                m.job_kind = JOB_TICK;
                m.job_arg1 = elapsed;
                m.job_arg2 = LIVE_TICK_CALLBACKS;
                if (skript_haken.job_start && skript_haken.job_start(m)) l.callbacks += m.job_result;
            }
            vorrang::vorrang_atem();
            if (script::machine_running(m)) return 0;
        }
    }
    log_ausgeben(m, seiten_schalter.laut);
    if (!script::machine_dirty(m)) return 0;
    now = seite_jetzt();
    // Too early for a layout: the dirty mark stays set, so a later step does the update, and
    // live_wait_ms counts the remaining gap.
    if (now - l.last_update_end < live_gap_us()) return 0;
    // Cleaned before the layout, not after it, so a change marked while the update runs is kept
    // for the next one.
    script::machine_clean(m);
    const uint64_t start = now;
    l.last_update_incremental = 0;
    const uint32_t kind = page_kind ? *page_kind : 0;
    Document* doc = document ? *document : nullptr;
    bool done = false;
    if (seiten_schalter.inc && kind == 0) {
        // The update works on copies. If it answers UPD_FULL, the caller's height, root and order
        // are still the old ones for the full path.
        page::Built b{};
        b.scroll_h = page_height;
        b.root = root_box;
        b.order = paint_root;
        const uint32_t r = page::page_update(run, font_len > 0 ? fonts : nullptr, &images, now, &b.scroll_h, &b.root,
                                             seite_css_w(win_w), seite_css_h(win_h), &b.order);
        if (r != page::UPD_FULL) {
            page_height = b.scroll_h;
            root_box = b.root;
            paint_root = b.order;
            l.last_update_incremental = 1;
            l.incremental++;
            geo_adopt_page();
            done = true;
        }
    }
    if (!done) {
        page::page_forget_boxes();
        vorrang::vorrang_atem();
        (void)neu_umbrechen(body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w,
                            win_h, page_height, root_box, paint_root, area_id, kind, run, doc);
    }
    // The layout may have made new images known. If fetching brings some in, the page is laid out
    // again with them.
    if (images::pending_count(images) > 0 && hole_bilder(client, final_url.ptr, final_url.len, images) > 0)
        (void)neu_umbrechen(body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w,
                            win_h, page_height, root_box, paint_root, area_id, kind, run, doc);
    l.last_update_end = seite_jetzt();
    // Covers the update and the second layout after images, and sets the gap before the next
    // update.
    l.last_update_cost = l.last_update_end - start;
    l.relayouts++;
    l.update_us += l.last_update_cost;
    sag3("LIVE", 4, int64_t(l.relayouts), int64_t(l.ticks), int64_t(l.callbacks));
    sag3("OMHIT", 5, int64_t(page::page_om_hits()), int64_t(page::page_upd_sheet()), 0);
    // The DOM host counts no geometry flushes of its own yet.
    sag3("GEOFL", 5, 0, int64_t(geo_flush_args.changed), int64_t(geo_flush_args.result));
    sag3("LIVE-US", 7, int64_t(l.last_update_cost), int64_t(l.update_us), int64_t(l.incremental));
    return 1;
}

}  // namespace tamrel_app
