// The shown page after its first frame, against a scripted stand-in of the script machine and a
// fake clock: the script phase's states and limits, external script fetches (an error status is
// never a script), the tail's budgets, the live wait, the animation pace, the geometry flush and
// the relayout of a real page.
#include "loading/seite.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "loading/bild_server.h"
#include "paint/painter.h"
#include "loading/images.h"
#include "http/http.h"
#include "page/live.h"
#include "page/page_fixture.h"
#include "page/page_update.h"
#include "loading/bilder.h"

using namespace tamrel_app;

namespace {

uint64_t t_now = 1000000;
uint64_t fake_clock() { return t_now; }

// The stand-in machine's script: what each operation answers, and what it was asked.
struct Script {
    uint32_t schedule = 0;       // machine_scripts' answer
    uint64_t tick_result = 0;    // callbacks a tick job runs
    int64_t next_tick = -1;
    uint64_t slice_us = 0;       // time one slice takes
    uint64_t slices_left = 0;    // slices until a job on the fiber ends
    uint64_t due = 0;            // host_next_due
    uint8_t input = 0;
    int scripts_calls = 0, jobs = 0, slices = 0, sources = 0;
    std::vector<std::pair<std::string, int>> delivered;
} S;

uint8_t f_document(ScriptMachine& m, Document*, const uint8_t*, uint64_t, HttpClient*) {
    m.realm = reinterpret_cast<val::Realm*>(&S);  // a stand-in: the phase only tests it for null
    m.host_live = 1;
    return 1;
}
uint64_t f_scripts(ScriptMachine& m) {
    S.scripts_calls++;
    m.job_kind = JOB_SCHEDULE;
    m.job_result = S.schedule;
    return S.schedule;
}
uint8_t f_job_start(ScriptMachine& m) {
    S.jobs++;
    if (m.job_kind == JOB_LOAD_EVENTS) m.loaded = 1;
    if (S.slices_left) {
        m.fiber.started = 1;
        return 0;
    }
    m.job_result = m.job_kind == JOB_TICK ? S.tick_result : 0;
    return 1;
}
uint8_t f_slice(ScriptMachine& m) {
    S.slices++;
    t_now += S.slice_us;
    if (S.slices_left && --S.slices_left) return 0;
    m.fiber.started = 0;
    m.job_result = m.job_kind == JOB_TICK ? S.tick_result : 0;
    return 1;
}
void f_deliver(ScriptMachine&, const uint8_t* p, uint64_t n, uint8_t ok) {
    S.delivered.emplace_back(std::string(reinterpret_cast<const char*>(p ? p : reinterpret_cast<const uint8_t*>("")), n),
                             ok);
}
int64_t f_next_tick(ScriptMachine&) { return S.next_tick; }
uint64_t f_source(ScriptMachine&, const uint8_t*, uint64_t) { return ++S.sources; }
uint64_t f_due(const ScriptMachine&) { return S.due; }
uint8_t f_input() { return S.input; }

std::vector<std::string> lines;
void f_sag(const char* tag, uint64_t n, const int64_t* v, uint32_t k) {
    std::string l(tag, n);
    for (uint32_t i = 0; i < k; i++) l += " " + std::to_string(v[i]);
    lines.push_back(l);
}

struct Phase : ::testing::Test {
    ScriptMachine m{};
    Buf url{};
    void SetUp() override {
        S = Script{};
        lines.clear();
        t_now = 1000000;
        seite_uhr_setzen(fake_clock);
        seiten_schalter_vorgabe();
        skript_haken = SkriptHaken{f_document, f_scripts, f_job_start, f_slice, f_deliver, f_next_tick,
                                   nullptr,    f_source,  f_due,       nullptr, nullptr};
        seiten_haken = SeitenHaken{};
        seiten_haken.eingabe_wartet = f_input;
        sag_hook = f_sag;
        script_phase = ScriptPhase{};
        tail_work = TailWork{};
        live_pace = LivePace{};
        anim_pace = AnimPace{};
        mem::buf_init(url);
        mem::buf_append(url, "file:///tmp/page.html", 21);
    }
    void TearDown() override {
        skript_haken = SkriptHaken{};
        seiten_haken = SeitenHaken{};
        sag_hook = nullptr;
        seite_uhr_setzen(nullptr);
        mem::buf_free(m.wait_url);
        mem::buf_free(m.log);
        mem::buf_free(url);
    }
    bool begin() { return js_begin(m, nullptr, nullptr, url, 800, 600, 0); }
    bool has_line(const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(Phase, WithoutAScriptEngineNothingRuns) {
    skript_haken = SkriptHaken{};
    EXPECT_EQ(js_step(0), 1);  // idle
    EXPECT_FALSE(begin());
    EXPECT_EQ(script_phase.state, JS_IDLE);
    EXPECT_EQ(js_fahren(m, nullptr, nullptr, url, 800, 600, 0), 0u);
    EXPECT_EQ(live_on(), 0);
    EXPECT_EQ(live_wait_ms(m), -1);
}

TEST_F(Phase, PageWithoutScriptsFinishesAfterOneQuietTick) {
    ASSERT_TRUE(begin());
    EXPECT_EQ(js_step(0), 1);
    EXPECT_EQ(script_phase.state, JS_DONE);
    EXPECT_EQ(S.scripts_calls, 1);
    EXPECT_EQ(m.loaded, 1);
    EXPECT_EQ(script_phase.tick_passes, 1u);
    EXPECT_EQ(script_phase.scripts_run, 0u);
    EXPECT_EQ(m.host.viewport_w, 800);
    EXPECT_TRUE(has_line("UHR 1"));
    EXPECT_EQ(live_on(), 1);
}

// Ticking that never goes quiet ends at 400 passes, or earlier at the wall-clock limit.
TEST_F(Phase, EndlessTimersAreBounded) {
    struct {
        uint64_t pumpwall, live, per_tick_us, passes;
    } cases[] = {{0, 1, 10000, 400}, {1500000, 0, 10000, 400}, {1500000, 1, 10000, 151}};
    for (const auto& c : cases) {
        SetUp();
        S.tick_result = 1;
        S.next_tick = 16;
        S.slices_left = 0;
        seiten_schalter.pumpwall = c.pumpwall;
        seiten_schalter.live = c.live;
        ASSERT_TRUE(begin());
        // Each tick job takes its time on the fake clock.
        skript_haken.job_start = [](ScriptMachine& mm) -> uint8_t {
            if (mm.job_kind == JOB_TICK) t_now += 10000;
            return f_job_start(mm);
        };
        EXPECT_EQ(js_step(0), 1);
        EXPECT_EQ(script_phase.tick_passes, c.passes) << c.pumpwall << " " << c.live;
    }
}

TEST_F(Phase, SixtyFourScriptFetchesThenTheLoadEvents) {
    S.schedule = 1;
    mem::buf_append(m.wait_url, "missing.js", 10);
    ASSERT_TRUE(begin());
    EXPECT_EQ(js_step(0), 1);
    EXPECT_EQ(S.scripts_calls, 64);
    EXPECT_EQ(S.delivered.size(), 64u);
    EXPECT_EQ(S.delivered[0].second, 0);  // no such file: failed, the machine fires "error"
    EXPECT_EQ(m.loaded, 1);
    EXPECT_EQ(seiten_zeiten.wait_fetch_n >= 64, true);
}

TEST_F(Phase, BudgetAndInputEndAStepEarly) {
    S.slices_left = 1000;  // the load-events job runs long on the fiber
    S.slice_us = 5000;
    ASSERT_TRUE(begin());
    S.input = 1;
    EXPECT_EQ(js_step(50000), 0);
    EXPECT_EQ(S.slices, 0);
    const uint32_t state = script_phase.state;
    EXPECT_EQ(js_step(50000), 0);
    EXPECT_EQ(script_phase.state, state);
    S.input = 0;
    EXPECT_EQ(js_step(12000), 0);
    EXPECT_EQ(S.slices, 3);  // 0, 5 and 10 ms are below the budget
    S.input = 1;
    EXPECT_EQ(js_step(0), 1);  // no budget: input is not looked at
    EXPECT_EQ(script_phase.state, JS_DONE);
}

TEST_F(Phase, TailBudgetFollowsTheMainLoop) {
    S.slices_left = 1000;
    S.slice_us = 5000;
    ASSERT_TRUE(begin());
    tail_setzen(1);
    Buf b{}, st{}, ua{}, css{}, addr{};
    ImageStore* imgs = new ImageStore;
    images::img_store_new(*imgs);
    Painter p;
    painter::painter_new(&p);
    fixture::Page page;
    double h = 0;
    Box* root = nullptr;
    gc::GcVec* order = nullptr;
    uint32_t area = 0, kind = 0;
    Document* doc = nullptr;
    auto step = [&] {
        return tail_step(m, nullptr, addr, b, st, ua, css, url, nullptr, 0, *imgs, nullptr, p, 800, 600, h, root, order,
                         area, &kind, page.run, &doc);
    };
    int before = S.slices;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(S.slices - before, 3);  // first step: 12 ms
    t_now += 100000;                  // the main loop was busy for 100 ms
    before = S.slices;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(S.slices - before, 8);  // 40 ms
    tail_drop();
    EXPECT_EQ(tail_pending(), 0);
    EXPECT_EQ(script_phase.state, JS_IDLE);
    EXPECT_TRUE(has_line("TAIL-DROP 1 2"));
    EXPECT_EQ(step(), 0);
    images::img_store_free(*imgs);
    delete imgs;
}

TEST_F(Phase, LiveWait) {
    ASSERT_TRUE(begin());
    ASSERT_EQ(js_step(0), 1);
    EXPECT_EQ(live_wait_ms(m), -1);  // idle page
    S.due = 1;
    S.next_tick = 1000;
    live_pace.last_tick = t_now;
    EXPECT_EQ(live_wait_ms(m), 100);
    t_now += 100000;
    EXPECT_EQ(live_wait_ms(m), 4);
    S.next_tick = 30;
    live_pace.last_tick = t_now - 10000;
    EXPECT_EQ(live_wait_ms(m), 20);
    S.due = 0;
    live_pace.probe_state = 1;
    EXPECT_EQ(live_wait_ms(m), 50);
    live_pace.probe_state = 0;
    // A changed document right after a full relayout that took 200 ms waits 600 ms.
    m.host.change_count = 1;  // scripts changed the document
    live_pace.last_update_incremental = 0;
    live_pace.last_update_cost = 200000;
    live_pace.last_update_end = t_now;
    EXPECT_EQ(live_gap_us(), 600000u);
    EXPECT_EQ(live_wait_ms(m), 601);
    seiten_schalter.live = 0;
    EXPECT_EQ(live_wait_ms(m), -1);
}

// An external script over HTTP: a 200 body is its source; a 404 page never runs.

TEST_F(Phase, ErrorStatusIsNeverAScript) {
    BildServer srv;
    if (srv.port == 0) GTEST_SKIP() << "needs the loopback namespace and python3";
    HttpClient c;
    http::client_new(c);
    c.timeout_ms = 60000;  // a loaded machine may keep the python server waiting
    url.len = 0;
    const std::string page = "http://127.0.0.1:" + std::to_string(srv.port) + "/page.html";
    mem::buf_append(url, page.data(), page.size());
    ASSERT_TRUE(js_begin(m, &c, nullptr, url, 800, 600, 0));
    for (const char* path : {"/junk", "/missing"}) {
        m.wait_url.len = 0;
        mem::buf_append(m.wait_url, path, strlen(path));
        js_fetch_waiting(m, &c);
    }
    ASSERT_EQ(S.delivered.size(), 2u);
    EXPECT_EQ(S.delivered[0], std::make_pair(std::string("not an image at all"), 1));
    EXPECT_EQ(S.delivered[1], std::make_pair(std::string(), 0));
    http::client_free(c);
}

// The live context is rebuilt for the document at the viewport; with --geo=2 the page is not
// copied into it.
TEST_F(Phase, GeoAttachRebuildsTheLiveContext) {
    fixture::Page page;
    ASSERT_TRUE(page.build("<!doctype html><p>geo</p>", 800, 600));
    Names& names = driver::run_names(page.run);
    LiveCtx* c = static_cast<LiveCtx*>(mem::heap_alloc(live::live_bytes()));
    live::live_new(c, &names);
    ASSERT_TRUE(live::live_roots_add(c));
    ASSERT_TRUE(live::live_init(c));
    Buf css{};
    mem::buf_append(css, "p{color:red}", 12);
    live_geo = LiveGeo{c, &names, &css, 0, 0};
    ASSERT_TRUE(begin());  // attaches at 800 x 600
    EXPECT_EQ(m.host.live_page, c);
    EXPECT_EQ(live::live_vw(c), 800);
    EXPECT_EQ(live::live_document(c), page::page_dokument());
    EXPECT_EQ(live::live_root_box(c), page.built.root);
    seiten_schalter.geo = 2;
    geo_attach(m, 640, 480);
    EXPECT_EQ(live_geo.vw, 640);
    EXPECT_EQ(live::live_document(c), nullptr);  // rebuilt, nothing adopted
    seiten_schalter.geo = 0;
    geo_attach(m, 320, 200);
    EXPECT_EQ(live_geo.vw, 320);
    live_geo = LiveGeo{};
    live::live_free(c);
    live::live_roots_remove(c);
    mem::heap_free(c, live::live_bytes());
    mem::buf_free(css);
}

uint8_t new_scripts = 0;
uint8_t f_scripts_new(ScriptMachine&) { return new_scripts; }

TEST_F(Phase, LiveStepTicksLateScriptsAndUpdates) {
    fixture::Page page;
    ASSERT_TRUE(page.build("<!doctype html><p>live</p>", 800, 600));
    skript_haken.machine_scripts_new = f_scripts_new;
    ASSERT_TRUE(begin());
    ASSERT_EQ(js_step(0), 1);
    ImageStore* imgs = new ImageStore;
    images::img_store_new(*imgs);
    Painter p;
    painter::painter_new(&p);
    Buf body{}, st{}, ua{}, css{};
    mem::buf_append(body, "<p>", 3);
    double h = page.built.scroll_h;
    Box* root = page.built.root;
    gc::GcVec* order = page.built.order;
    uint32_t area = 0, kind = 0;
    Document* doc = page::page_dokument();
    auto step = [&] {
        return live_step(m, nullptr, body, st, ua, css, url, nullptr, 0, *imgs, nullptr, p, 800, 600, h, root, order,
                         area, &kind, page.run, &doc);
    };
    EXPECT_EQ(step(), 0);  // idle
    EXPECT_EQ(live_pace.steps, 1u);
    // A due timer: ticks at least 4 ms apart, advancing the page clock by the real time.
    S.due = 1;
    S.next_tick = 0;
    S.tick_result = 2;
    const int jobs = S.jobs;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(S.jobs, jobs);  // the first sight of the timer starts the clock
    t_now += 7000;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(S.jobs, jobs + 1);
    EXPECT_EQ(m.job_arg1, 7u);
    EXPECT_EQ(live_pace.callbacks, 2u);
    S.due = 0;
    // Scripts inserted after the load are scheduled by the live step.
    new_scripts = 1;
    const int calls = S.scripts_calls;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(S.scripts_calls, calls + 1);
    EXPECT_EQ(live_pace.late_pending, 0u);  // scheduling answered done
    new_scripts = 0;
    // A changed document is brought up to date, then not again within the live gap.
    m.host.change_count = 1;  // scripts changed the document
    t_now += 1000000;
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(m.host.change_count, 0u);
    EXPECT_EQ(live_pace.relayouts, 1u);
    EXPECT_NE(root, nullptr);
    m.host.change_count = 1;
    EXPECT_EQ(step(), 0);
    EXPECT_NE(m.host.change_count, 0u);
    painter::painter_free(p);
    mem::buf_free(body);
    images::img_store_free(*imgs);
    delete imgs;
}

TEST(Switches, ReadWithDefaultsAndBudgets) {
    const char* argv[] = {"tamrel", "--js=0", "--pumpwall=0", "--geo=2", "--jsms=0", "--jssteps=500", "page.html"};
    ScriptMachine m{};
    seiten_schalter_lesen(args_of(7, argv), &m);
    const SeitenSchalter& s = seiten_schalter;
    EXPECT_EQ(s.js, 0u);
    EXPECT_EQ(s.pumpwall, 0u);
    EXPECT_EQ(s.geo, 2u);
    EXPECT_EQ(s.live + s.late + s.inc + s.inkrementell + s.jobfix + s.jsdefer, 6u);
    EXPECT_EQ(s.jsprobe_ms, 3000u);
    EXPECT_EQ(m.script_budget_us, 0u);
    EXPECT_EQ(m.run_steps, 500u);
    EXPECT_EQ(m.run_ms, 10000u);  // --jsms=0 with steps: 10 s a job
    const char* argv2[] = {"tamrel", "--jsms=250", "--jssteps=9"};
    seiten_schalter_lesen(args_of(3, argv2), &m);
    EXPECT_EQ(seiten_schalter.js, 1u);
    EXPECT_EQ(m.script_budget_us, 250000u);
    EXPECT_EQ(m.run_ms, 250u);
    seiten_schalter_vorgabe();
}

TEST(Anim, GapFollowsTheFrameCost) {
    struct {
        uint64_t cost;
        uint32_t script;
        uint64_t gap;
    } cases[] = {{2000, 0, 16000}, {100000, 0, 300000}, {300000, 0, 500000}, {2000, 1, 1000000}, {400000, 1, 1600000}};
    for (const auto& c : cases) {
        anim_pace.last_frame_cost = c.cost;
        anim_pace.script_running = c.script;
        EXPECT_EQ(anim_gap_us(), c.gap) << c.cost;
    }
    anim_pace = AnimPace{};
    EXPECT_EQ(anim_wait_ms(), -1);  // nothing animates
}

TEST(Geo, FlushWithNothingSetUpAndOnAPdf) {
    geo_flush_args = GeoFlushArgs{nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 99, 0};
    geo_flush();
    EXPECT_EQ(geo_flush_args.result, 90u);
    fixture::Page page;
    ImageStore* imgs = new ImageStore;
    images::img_store_new(*imgs);
    double h = 0;
    Box* root = nullptr;
    gc::GcVec* order = nullptr;
    uint32_t kind = 1;
    fl_merken(page.run, 0, nullptr, *imgs, 800, 600, h, root, order, &kind);
    geo_flush_args.result = 7;
    geo_flush();
    EXPECT_EQ(geo_flush_args.result, 7u);
    seiten_schalter.inc = 0;
    geo_flush();
    EXPECT_EQ(geo_flush_args.result, 90u);
    seiten_schalter_vorgabe();
    images::img_store_free(*imgs);
    delete imgs;
}

// ---- Relayout

uint32_t pdf_calls = 0;
uint8_t f_pdf(const uint8_t*, uint64_t, Painter&, int64_t, double& h, Buf& st) {
    pdf_calls++;
    h = 1234;
    mem::buf_append(st, "pdf", 3);
    return 1;
}
int64_t f_sicht_w(int64_t w) { return w - 200 < 16 ? 16 : w - 200; }
double f_dpr() { return 2.0; }

TEST(Relayout, ByPageKindAndPath) {
    fixture::Page page;
    ASSERT_TRUE(page.build("<!doctype html><div style='height:3000px'>x</div>", 800, 600));
    ImageStore* imgs = new ImageStore;
    images::img_store_new(*imgs);
    Painter p;
    painter::painter_new(&p);
    ASSERT_TRUE(painter::painter_init(p, 400, 300));
    Buf body{}, st{}, ua{}, css{};
    mem::buf_append(body, "<p>", 3);
    mem::buf_append(st, "old", 3);
    const std::string uat = fixture::ua_text();
    mem::buf_append(ua, uat.data(), uat.size());
    double h = 99;
    Box* root = page.built.root;
    gc::GcVec* order = page.built.order;
    uint32_t area = 0;
    Document* doc = page::page_dokument();
    int64_t win_w = 800;
    auto call = [&](uint32_t kind, Document* d) {
        return neu_umbrechen(body, st, ua, css, nullptr, 0, *imgs, nullptr, p, win_w, 600, h, root, order, area, kind,
                             page.run, d);
    };
    EXPECT_EQ(call(2, doc), 1);  // a download shows nothing
    EXPECT_EQ(h, 0);
    seiten_haken.show_pdf = f_pdf;
    EXPECT_EQ(call(1, doc), 1);
    EXPECT_EQ(pdf_calls, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st.ptr), st.len), "pdf");  // emptied first
    EXPECT_EQ(call(0, nullptr), 0);
    const uint64_t inc = seiten_zeiten.relayout_inc, full = seiten_zeiten.relayout_full;
    EXPECT_EQ(call(0, doc), 1);
    EXPECT_EQ(seiten_zeiten.relayout_inc, inc + 1);  // the kept page was laid out again
    EXPECT_GT(h, 2999);
    seiten_haken.sicht_w = f_sicht_w;  // a tab strip of 200 pixels at the left, ratio 2
    seiten_haken.dpr = f_dpr;
    seiten_schalter.inkrementell = 0;
    EXPECT_EQ(call(0, doc), 1);  // built again from its document
    EXPECT_EQ(seiten_zeiten.relayout_full, full);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->w, 300);
    win_w = 100;  // narrower than the strip: 16 window pixels, 8 CSS pixels
    EXPECT_EQ(call(0, doc), 1);
    EXPECT_EQ(root->w, 8);
    page::page_forget_boxes();
    seiten_schalter.inkrementell = 1;
    EXPECT_EQ(call(0, doc), 1);
    EXPECT_EQ(seiten_zeiten.relayout_full, full + 1);  // refused, then built
    seiten_haken = SeitenHaken{};
    seiten_schalter_vorgabe();
    painter::painter_free(p);
    for (Buf* b : {&body, &st, &ua, &css}) mem::buf_free(*b);
    images::img_store_free(*imgs);
    delete imgs;
}

}  // namespace
