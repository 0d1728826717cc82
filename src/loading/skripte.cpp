/*
 * Runs a page's scripts as a resumable state machine over the shared script_phase. js_begin binds
 * machine, document and client, then js_step walks through scheduling, load events and timer ticks
 * until JS_DONE; js_fahren does both in one blocking call. External scripts the machine waits for
 * are fetched against g_page_url and delivered before scheduling goes on. Afterwards js_after lays
 * the page out again if scripts ran, and the late_scripts functions track scripts that turn up
 * later. The host's operations come through skript_haken, where an empty slot has to give a
 * neutral answer so that the phases still end.
 */
#include "loading/images.h"
#include "http/http.h"
#include "page/page.h"
#include "page/vorrang.h"
#include "loading/stile.h"
#include "loading/bild_melden.h"
#include "loading/bilder.h"
#include "loading/seite.h"

namespace tamrel_app {

ScriptPhase script_phase;
Buf* skript_stil_ziel = nullptr;

// Appends the sheet to the buffer behind skript_stil_ziel with its url() values resolved against
// the sheet's own address, since the joined text no longer carries one. Without a target, or with
// empty css, nothing is written. The newline keeps the end of one sheet apart from the start of
// the next.
void skript_stil_nehmen(ScriptMachine& m, const uint8_t* url, uint64_t url_n, const uint8_t* css, uint64_t css_n) {
    (void)m;
    if (!skript_stil_ziel || !css_n) return;
    urls_absolut(css, css_n, url, url_n, *skript_stil_ziel);
    mem::buf_push(*skript_stil_ziel, '\n');
}

namespace {

// The script host's operations; an empty slot does nothing.
uint32_t m_scripts(ScriptMachine& m) {
    return skript_haken.machine_scripts ? uint32_t(skript_haken.machine_scripts(m)) : 0;
}
uint8_t m_job_start(ScriptMachine& m) { return skript_haken.job_start ? skript_haken.job_start(m) : 0; }
// An empty slot reports the job as over; otherwise the wait states of js_step would spin on a job
// that nobody advances.
uint8_t m_slice(ScriptMachine& m) {
    if (!skript_haken.slice) {
        m.fiber.started = 0;  // nothing can run it
        return 1;
    }
    return skript_haken.slice(m);
}
// -1 stands for no timer due, which lets the tick phase end when the slot is empty.
int64_t m_next_tick(ScriptMachine& m) { return skript_haken.machine_next_tick ? skript_haken.machine_next_tick(m) : -1; }
bool m_net_pending(ScriptMachine& m) { return skript_haken.netz_pending && skript_haken.netz_pending(m) != 0; }

constexpr uint64_t SCRIPT_FILE_MAX = uint64_t(16) << 20;

// One external script: the bytes of a 2xx answer (or of a local file for a local page); false for
// a client failure and for any other status, whose body is an error page and never a script.
bool skript_holen(HttpClient* client, const Buf& page_url, const Buf& addr, Buf& body) {
    body.len = 0;
    Url base, u;
    url::url_new(base);
    url::url_new(u);
    if (!adresse_parsen(nullptr, page_url.ptr, page_url.len, base) || !adresse_parsen(&base, addr.ptr, addr.len, u))
        return false;
    if (is_file(u)) {
        char path[url::PATH_CAP + 1];
        // A file script is read only when the page itself is a file. The 16 MiB bound is checked
        // after reading, so a larger file counts as a failure.
        return is_file(base) && datei_pfad(u, path, sizeof path) && datei_lesen(path, body) && body.len <= SCRIPT_FILE_MAX;
    }
    // Without a client the prefetch store is not asked either.
    if (!client) return false;
    Buf text;
    mem::buf_init(text);
    url::url_write(u, text);
    // The page's script prefetch keeps 2xx bodies only.
    const uint8_t* pre = nullptr;
    const uint64_t pn = http::c071_vorrat_hole(text.ptr, text.len, pre);
    if (pn > 0 && pre) {
        mem::buf_append(body, pre, pn);
        mem::buf_free(text);
        // A shorter body means the append did not get its memory; half a script must not count as
        // fetched.
        return body.len == pn;
    }
    HttpResp r;
    http::resp_new(r);
    http::resp_reset(r);
    const FetchResult f =
        http::http_fetch(*client, reinterpret_cast<const uint8_t*>("GET"), 3, text.ptr, text.len, nullptr, 0, nullptr, 0, r);
    bool ok = f.err == HttpOk && f.delivered && r.status >= 200 && r.status <= 299;
    if (ok) {
        mem::buf_append(body, r.body.ptr, r.body.len);
        ok = body.len == r.body.len;
    }
    http::resp_free(r);
    mem::buf_free(text);
    return ok;
}

Buf g_page_url;  // the document's final address, the base of external scripts

// The image elements learn what the store holds for them before the load events and each tick,
// so that a page waiting for an image's load goes on.
void bilder_berichten(ScriptMachine& m) {
    ScriptPhase& p = script_phase;
    // Skipped while a job is running, so the report never cuts into a script that has been
    // suspended between two slices.
    if (p.images && !script::machine_running(m)) (void)bilder_melden(m, *p.images, p.client, g_page_url.ptr, g_page_url.len);
}

}  // namespace

// Binds the machine to a new document and leaves the phase at JS_SCHEDULE; the scheduling itself
// starts with js_step. On 0 the state is JS_IDLE, so js_step reports done at once and does not
// touch the machine pointer of an earlier page. The settle flag is cleared here, so js_settle has
// to come after this call.
uint8_t js_begin(ScriptMachine& m, HttpClient* client, Document* doc, const Buf& url, int64_t css_width,
                 int64_t css_height, uint8_t dark) {
    ScriptPhase& p = script_phase;
    p.state = JS_IDLE;
    p.scripts_run = 0;
    if (!skript_haken.machine_document || !skript_haken.machine_document(m, doc, url.ptr, url.len, client)) return 0;
    script::machine_viewport(m, double(css_width), double(css_height));
    geo_attach(m, css_width, css_height);
    script::machine_dark(m, dark ? 1 : 0);
    // The preset source goes in once viewport, geometry and dark mode are set, and before the
    // first schedule pass reaches the page's own scripts.
    if (seiten_schalter.jsvor.len && skript_haken.machine_source)
        (void)skript_haken.machine_source(m, seiten_schalter.jsvor.ptr, seiten_schalter.jsvor.len);
    p.machine = &m;
    p.client = client;
    g_page_url.len = 0;
    // Copied, so that later fetches do not depend on the caller's buffer.
    mem::buf_append(g_page_url, url.ptr, url.len);
    live_pace.late_pending = 0;
    p.schedule_passes = 0;
    p.schedule_result = 0;
    p.settle = 0;
    p.page_ms = 0;
    p.state = JS_SCHEDULE;
    return 1;
}

void js_settle(uint8_t on) { script_phase.settle = on ? 1 : 0; }

uint8_t js_running() { return script_phase.state != JS_IDLE && script_phase.state != JS_DONE; }

// Takes the final script count from the machine; js_after uses it to decide whether a new layout
// is needed.
void js_finish(ScriptMachine& m) {
    ScriptPhase& p = script_phase;
    sag3("UHR", 3, int64_t(p.tick_passes), int64_t(m.stats[6]), int64_t(m.stats[8]));
    p.scripts_run = m.stats[0];
    p.state = JS_DONE;
}

// Blocks for the fetch, then delivers the outcome even after a failure, with 0 as the last
// argument, so that the machine is told the script is not coming.
void js_fetch_waiting(ScriptMachine& m, HttpClient* client) {
    Buf addr, body;
    mem::buf_init(addr);
    mem::buf_init(body);
    // Own copy of the address, independent of what the machine does with wait_url on delivery.
    mem::buf_append(addr, m.wait_url.ptr, m.wait_url.len);
    const uint64_t t0 = seite_jetzt();
    const bool ok = skript_holen(client, g_page_url, addr, body);
    seiten_zeiten.wait_fetch_us += seite_jetzt() - t0;
    seiten_zeiten.wait_fetch_n++;
    if (skript_haken.machine_deliver) skript_haken.machine_deliver(m, body.ptr, body.len, ok ? 1 : 0);
    mem::buf_free(addr);
    mem::buf_free(body);
}

// Advances the phases until they are done (1), or until the budget is used up or input is waiting
// (0). Both are tested between two steps only, so a single slice or a blocking fetch can overrun
// budget_us. A budget of 0 turns both tests off and runs through to JS_DONE. The position is kept
// in script_phase, and the next call goes on from there.
uint8_t js_step(uint64_t budget_us) {
    ScriptPhase& p = script_phase;
    if (p.state == JS_IDLE || p.state == JS_DONE) return 1;
    ScriptMachine& m = *p.machine;
    geo_adopt_page();
    const uint64_t start = seite_jetzt();
    for (;;) {
        if (p.state == JS_DONE) return 1;
        if (budget_us) {
            if (seite_jetzt() - start >= budget_us) return 0;
            if (seiten_haken.eingabe_wartet && seiten_haken.eingabe_wartet()) return 0;
        }
        switch (p.state) {
        case JS_SCHEDULE:
            // Bounds a page whose scripts keep asking for another pass; load events then follow
            // with whatever has run so far.
            if (p.schedule_passes >= JS_SCHEDULE_PASSES) {
                p.state = JS_LOAD_EVENTS;
                break;
            }
            p.schedule_passes++;
            p.schedule_result = m_scripts(m);
            vorrang::vorrang_atem();
            p.state = JS_SCHEDULE_WAIT;
            break;
        case JS_SCHEDULE_WAIT:
            if (script::machine_running(m)) {
                // Read before the slice, so the result is still taken when the slice leaves
                // another job_kind behind.
                const uint32_t kind = m.job_kind;
                if (m_slice(m) && kind == JOB_SCHEDULE && seiten_schalter.jobfix) p.schedule_result = uint32_t(m.job_result);
                vorrang::vorrang_atem();
                break;
            }
            if (m.job_kind == JOB_SCHEDULE) p.schedule_result = uint32_t(m.job_result);
            // 1 means the machine waits for an external script: fetch it, deliver it, schedule
            // again. 3 schedules again without a fetch. Any other result, the 0 of an empty slot
            // included, ends scheduling.
            if (p.schedule_result == 1) {
                js_fetch_waiting(m, p.client);
                p.state = JS_SCHEDULE;
            } else if (p.schedule_result == 3) {
                p.state = JS_SCHEDULE;
            } else {
                p.state = JS_LOAD_EVENTS;
            }
            break;
        case JS_LOAD_EVENTS:
            bilder_berichten(m);
            // Without a realm, or with the load events already done, no job starts and the wait
            // state passes straight on to the ticks.
            if (m.realm && !m.loaded && !script::machine_running(m)) {
                m.job_kind = JOB_LOAD_EVENTS;
                (void)m_job_start(m);
            }
            p.state = JS_LOAD_WAIT;
            break;
        case JS_LOAD_WAIT:
            if (script::machine_running(m)) {
                (void)m_slice(m);
                vorrang::vorrang_atem();
                break;
            }
            p.tick_passes = 0;
            p.timers_pending = 1;
            p.state = JS_TICK;
            break;
        case JS_TICK: {
            const uint64_t now = seite_jetzt();
            // The wall clock for pumpwall starts with the first tick, not with the page, so slow
            // scripts before it do not use up its time.
            if (p.tick_passes == 0) p.tick_start = now;
            const bool over_wall = seiten_schalter.live && seiten_schalter.pumpwall && p.tick_passes > 0 &&
                                   now - p.tick_start > seiten_schalter.pumpwall;
            // Three ways out: nothing left to wait for, the bound on passes, or, on a live page,
            // the wall time.
            if (!p.timers_pending || p.tick_passes >= JS_TICK_PASSES || over_wall) {
                js_finish(m);
                break;
            }
            // Without a live page an idle stretch costs no wall time: nothing falls due before the
            // next timer, so the clock goes straight to it, as long as the page-time bound allows.
            uint64_t advance = JS_TICK_MS;
            // Waiting network tasks run in real time: the clock does not jump past them.
            if (p.settle && !m_net_pending(m)) {
                const int64_t next = m_next_tick(m);
                // If the next timer is five times JS_TICK_MS away, one pass advances by all five
                // instead of taking five passes.
                if (next > int64_t(JS_TICK_MS)) advance = uint64_t(next);
                // A timer beyond the page-time bound is not run at all; the phase ends before the
                // jump.
                if (p.page_ms + advance > JS_SETTLE_PAGE_MS) {
                    js_finish(m);
                    break;
                }
            }
            // Counts the time the page believes has passed, which after a jump is far more than
            // the wall time.
            p.page_ms += advance;
            p.tick_passes++;
            p.tick_result = 0;
            bilder_berichten(m);
            if (m.realm && !script::machine_running(m)) {
                m.job_kind = JOB_TICK;
                m.job_arg1 = advance;
                m.job_arg2 = JS_TICK_CALLBACKS;
                // A nonzero answer means the result already stands; otherwise JS_TICK_WAIT picks
                // it up after the last slice.
                if (m_job_start(m)) p.tick_result = m.job_result;
            }
            p.state = JS_TICK_WAIT;
            break;
        }
        case JS_TICK_WAIT:
            if (script::machine_running(m)) {
                const uint32_t kind = m.job_kind;
                if (m_slice(m) && kind == JOB_TICK && seiten_schalter.jobfix) p.tick_result = m.job_result;
                vorrang::vorrang_atem();
                break;
            }
            if (m.job_kind == JOB_TICK) p.tick_result = m.job_result;
            // The ticks are over only when the job returned 0, no timer is due and no network task
            // is open. JS_TICK then finishes on its next turn.
            if (p.tick_result == 0 && m_next_tick(m) == -1 && !m_net_pending(m)) p.timers_pending = 0;
            p.state = JS_TICK;
            break;
        default:
            p.state = JS_DONE;
            break;
        }
    }
}

// Blocking run for callers without a live page. The result is 0 both when the host did not take
// the document and when no script ran.
uint64_t js_fahren(ScriptMachine& m, HttpClient* client, Document* doc, const Buf& url, int64_t css_width,
                   int64_t css_height, uint8_t dark) {
    if (!js_begin(m, client, doc, url, css_width, css_height, dark)) return 0;
    js_settle(1);
    (void)js_step(0);
    return script_phase.scripts_run;
}

// Closes the script phase: writes the log lines, then lays the page out again with what the
// scripts changed. When none ran, the existing boxes and paint list stay in use and nothing is
// shown anew.
void js_after(ScriptMachine& m, HttpClient* client, Buf& body, Buf& status_text, const Buf& ua_css,
              const Buf& page_css, const uint8_t* font_data, uint64_t font_len, ImageStore& images, FontSet* fonts,
              Painter& painter, int64_t win_w, int64_t win_h, double& page_height, Box*& root_box,
              gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind, ParseRun& run, Document** document,
              const Buf& final_url) {
    if (seiten_haken.zt) seiten_haken.zt("JS_END  ");
    seiten_zeiten.script_us = seite_jetzt() - seiten_zeiten.script_start;
    sag("FRESH-KEPT", 10, int64_t(seiten_haken.fresh_frames ? seiten_haken.fresh_frames() : 0), 0);
    sag3("SKRIPTE", 7, int64_t(script_phase.scripts_run), int64_t(m.stats[3]), int64_t(page_height));
    log_ausgeben(m, seiten_schalter.laut);
    if (script_phase.scripts_run == 0) return;
    page::page_forget_boxes();
    vorrang::vorrang_atem();
    const uint64_t start = seite_jetzt();
    const uint32_t kind = page_kind ? *page_kind : 0;
    Document* doc = document ? *document : nullptr;
    (void)neu_umbrechen(body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w, win_h,
                        page_height, root_box, paint_root, area_id, kind, run, doc);
    // The first layout can leave images pending. A second one is worth its time only when at least
    // one of them arrived, since its size may move other boxes.
    if (images::pending_count(images) > 0 && hole_bilder(client, final_url.ptr, final_url.len, images) > 0)
        (void)neu_umbrechen(body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w,
                            win_h, page_height, root_box, paint_root, area_id, kind, run, doc);
    // Covers both layouts and the image fetch between them, but not the showing that follows.
    seiten_zeiten.post_script_us = seite_jetzt() - start;
    if (seiten_haken.slot_greifen) seiten_haken.slot_greifen(18);
    if (seiten_haken.erst_zeigen) seiten_haken.erst_zeigen(painter, win_w, win_h);
}

// True while an earlier late script is unfinished or the machine has found new ones; the late
// switch turns both off.
uint8_t late_scripts_on(ScriptMachine& m) {
    if (!seiten_schalter.late) return 0;
    return live_pace.late_pending || (skript_haken.machine_scripts_new && skript_haken.machine_scripts_new(m)) ? 1 : 0;
}

// 1 delivers the awaited script and 3 asks for another turn; both leave late_pending as it is, so
// late_scripts_on keeps its answer. Any other result ends the round.
void late_scripts_result(ScriptMachine& m, HttpClient* client, uint32_t result) {
    if (result == 1) {
        js_fetch_waiting(m, client);
    } else if (result != 3) {
        live_pace.late_pending = 0;
    }
}

}  // namespace tamrel_app
