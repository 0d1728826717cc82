// Breathing and the live document: timed sections and their trace under a fake clock, input
// latency and serving; the live context's incremental updates (class, style attribute, text,
// inserted and removed elements) against a full load of the changed document, geometry and
// pixels, with live_verify answering 0 after every update.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "paint/painter.h"
#include "html/api.h"
#include "layout/build.h"
#include "page/live.h"
#include "page/page.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

#include "page_fixture.h"

namespace {

// ---- Breathing under a fake clock

uint64_t g_now = 0;
uint64_t g_step = 0;  // added to the clock at every reading
uint64_t fake_clock() {
    g_now += g_step;
    return g_now;
}

uint64_t g_hosted = 0, g_asked = 0, g_served = 0, g_waits = 0;
void host() { g_hosted++; }
uint64_t waits() {
    g_asked++;
    return g_waits;
}
void serve() {
    g_served++;
    vorrang::vorrang_atem();  // the serve hook's own work breathes
}

// The stress variant of this program runs beside it: each process writes its own files.
std::string tmp_dir() {
    static const std::string dir = [] {
        std::string d = testing::TempDir() + "tamrel_live_" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

std::string file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string trace() {
    return std::string(reinterpret_cast<const char*>(vorrang::blockade_puffer_ptr()), vorrang::blockade_fuell);
}

// Fresh statistics and hooks, the fake clock at t.
void fresh(uint64_t t) {
    vorrang::uhr_setzen(fake_clock);
    g_now = t;
    g_step = 0;
    vorrang::blockade_null();
    vorrang::vorrang_wirt_setzen(nullptr, nullptr);
    vorrang::vorrang_bedien_setzen(nullptr);
    vorrang::vorrang_an(1);
    vorrang::eingabe_offen = 0;
    vorrang::atem_n = 0;
    vorrang::vorrang_grund = 0;
    (void)vorrang::vorrang_grund_setzen(vorrang::GRUND_WORK);
    vorrang::vorrang_grund = 0;
    vorrang::blockade_spur_datei(nullptr, 0);
}

// Two breaths d apart with the given stage reason.
void section(uint64_t d, uint32_t reason) {
    vorrang::vorrang_atem();
    vorrang::vorrang_grund = reason;
    g_now += d;
    vorrang::vorrang_atem();
}

TEST(Vorrang, SectionsAreStoredTracedAndCountedAtTheirLimits) {
    fresh(1000);
    vorrang::vorrang_atem();
    EXPECT_EQ(vorrang::blockade_abschnitte(), 0u);  // the first breath closes nothing
    EXPECT_EQ(vorrang::vorrang_grund, vorrang::GRUND_WORK);
    EXPECT_EQ(vorrang::abschnitt_start, 1000u);

    struct Case {
        uint64_t d;
        bool stored, traced;
    } cases[] = {{250, true, false}, {200, true, false}, {199, false, false}, {49999, true, false}, {50000, true, true}};
    const std::string path = tmp_dir() + "vorrang_limits.trace";
    const std::string p = path;
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(p.data()), p.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        uint64_t stored = vorrang::laengen_n, n = vorrang::blockade_abschnitte();
        size_t blocked = trace().find("\nB ") == std::string::npos ? 0 : 1;
        section(c.d, vorrang::GRUND_RELAYOUT);
        EXPECT_EQ(vorrang::blockade_abschnitte(), n + 1);  // the empty one before is dropped
        EXPECT_EQ(vorrang::blockade_letzte_stelle(), vorrang::GRUND_RELAYOUT);
        EXPECT_EQ(vorrang::laengen_n, stored + (c.stored ? 1 : 0));
        EXPECT_EQ(trace().find("\nB ") != std::string::npos ? 1u : 0u, blocked + (c.traced ? 1 : 0) > 0 ? 1u : 0u);
    }
    // The blocked line reached the file at once, with its reason and the page step code.
    EXPECT_NE(file(path).find(" 50000 20 "), std::string::npos);
    EXPECT_EQ(vorrang::blockade_max_us(), 50000u);
    EXPECT_EQ(vorrang::blockade_max_stelle(), vorrang::GRUND_RELAYOUT);
    EXPECT_EQ(vorrang::blockade_ueber(49999), 1u);
    EXPECT_EQ(vorrang::blockade_ueber(50000), 0u);  // strictly greater only
    std::remove(path.c_str());

    // A full array only counts what it cannot store.
    vorrang::laengen_n = vorrang::LAENGEN_MAX;
    uint64_t last = vorrang::abschnitt_laengen[vorrang::LAENGEN_MAX - 1];
    section(300, 8);
    EXPECT_GE(vorrang::laengen_verloren, 1u);
    EXPECT_EQ(vorrang::abschnitt_laengen[vorrang::LAENGEN_MAX - 1], last);
    vorrang::blockade_spur_datei(nullptr, 0);
    vorrang::uhr_setzen(nullptr);
}

TEST(Vorrang, InputLatencyServingAndNetworkAndIdleTime) {
    fresh(10000);
    vorrang::vorrang_wirt_setzen(host, waits);
    vorrang::vorrang_bedien_setzen(serve);
    g_hosted = g_asked = g_served = 0;

    // Two inputs before one frame: the latency runs from the first.
    vorrang::vorrang_eingabe_melden();
    g_now += 300;
    vorrang::vorrang_eingabe_melden();
    g_now += 700;
    EXPECT_TRUE(vorrang::vorrang_taste_offen());
    vorrang::vorrang_bild_fertig();
    EXPECT_EQ(vorrang::vorrang_taste_letzt_us(), 1000u);
    EXPECT_FALSE(vorrang::vorrang_taste_offen());
    vorrang::vorrang_bild_fertig();  // no input waits: no figure changes
    EXPECT_EQ(vorrang::vorrang_taste_letzt_us(), 1000u);

    // Input waits: the breath serves once; the serve hook's own breath pumps and asks only.
    vorrang::vorrang_quittieren();
    g_waits = 1;
    vorrang::vorrang_atem();
    EXPECT_EQ(g_served, 1u);
    EXPECT_EQ(g_hosted, 2u);
    EXPECT_EQ(g_asked, 2u);
    EXPECT_FALSE(vorrang::vorrang_im_bedienen());
    EXPECT_TRUE(vorrang::vorrang_offen());

    // Serving off: the flag is noted, the hook never runs, the main loop gets no priority.
    vorrang::vorrang_an(0x100);  // only the low byte counts
    vorrang::vorrang_atem();
    EXPECT_EQ(g_served, 1u);
    EXPECT_EQ(vorrang::eingabe_offen, 1u);
    EXPECT_FALSE(vorrang::vorrang_offen());
    vorrang::vorrang_an(1);
    g_waits = 0;
    vorrang::vorrang_quittieren();

    // A network section counts as network time, not as the longest own work, but is traced.
    const std::string path = tmp_dir() + "vorrang_netz.trace";
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(path.data()), path.size());
    uint64_t netto = vorrang::vorrang_max_netto_us();
    vorrang::vorrang_atem_netz(vorrang::GRUND_SOCKET);
    g_now += 80000;
    vorrang::vorrang_atem_netz(0);
    EXPECT_EQ(vorrang::vorrang_netz_us(), 80000u);
    EXPECT_EQ(vorrang::vorrang_max_netto_us(), netto);
    EXPECT_EQ(vorrang::blockade_max_us(), 80000u);
    EXPECT_NE(trace().find(" 80000 5 "), std::string::npos);

    // The idle wait adds to the waited time and is never a section, however long.
    uint64_t n = vorrang::blockade_abschnitte();
    g_now += 100;
    vorrang::vorrang_pumpe_gesehen();
    g_now += 5000000;
    vorrang::vorrang_warten_ende();
    EXPECT_EQ(vorrang::vorrang_warten_us(), 5000000u);
    EXPECT_EQ(vorrang::blockade_abschnitte(), n + 1);  // only the work before the pump
    EXPECT_EQ(vorrang::blockade_max_us(), 80000u);
    std::remove(path.c_str());
    vorrang::blockade_spur_datei(nullptr, 0);
    vorrang::vorrang_wirt_setzen(nullptr, nullptr);
    vorrang::vorrang_bedien_setzen(nullptr);
    vorrang::uhr_setzen(nullptr);
}

TEST(BlockadeSpur, FileFormatPathLimitAndFullBuffer) {
    fresh(5000000);
    // An empty value leaves the trace off and makes no file.
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(""), 0);
    EXPECT_EQ(vorrang::blockade_spur_an, 0u);

    // A 600-byte path is cut to its first 510 bytes, which name the file written.
    std::string dir = tmp_dir();
    std::string cut = dir;
    while (cut.size() < 505) cut += "./";
    cut.resize(505);
    if (cut.back() == '.') cut.back() = '/';
    cut += "spurX";
    ASSERT_EQ(cut.size(), vorrang::SPUR_PFAD_MAX);
    std::string longer = cut + std::string(90, 'Y');
    std::remove(cut.c_str());
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(longer.data()), longer.size());
    EXPECT_EQ(file(cut), "V 1 5000000\n");

    // The first breath 3 us later: a P line that waits for the batch threshold.
    g_now += 3;
    vorrang::vorrang_atem();
    EXPECT_EQ(trace(), "V 1 5000000\nP 3 0 1 0\n");
    EXPECT_EQ(file(cut), "V 1 5000000\n");

    // A blocked stretch of the page driver's step 8 is written at once.
    vorrang::vorrang_sub_set(8);
    vorrang::vorrang_grund = vorrang::GRUND_RELAYOUT;
    g_now += 60000;
    vorrang::vorrang_atem();
    EXPECT_NE(file(cut).find("\nB 60003 60000 20 8\n"), std::string::npos);

    // A full buffer drops what follows; the file keeps the whole megabyte.
    for (uint64_t i = 0; i < 120000; i++) vorrang::vorrang_atem();
    vorrang::blockade_spur_schreiben();
    EXPECT_EQ(vorrang::blockade_fuell, vorrang::SPUR_PUFFER);
    EXPECT_EQ(file(cut).size(), vorrang::SPUR_PUFFER);
    std::remove(cut.c_str());

    // A file that cannot be made changes nothing else.
    const char* bad = "/nonexistent-dir/x/trace";
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(bad), strlen(bad));
    vorrang::vorrang_atem();
    EXPECT_EQ(vorrang::blockade_geschrieben, 0u);
    vorrang::blockade_spur_datei(nullptr, 0);
    vorrang::uhr_setzen(nullptr);
}

// ---- The live document

constexpr int W = 320;
constexpr int H = 240;

using fixture::ua_text;

using Bytes = std::vector<uint8_t>;

Bytes geometry(const Box* root) {
    Buf b;
    mem::buf_init(b);
    live::geom_collect(root, b);
    Bytes out(b.ptr, b.ptr + b.len);
    mem::buf_free(b);
    return out;
}

Bytes pixels(Box* root) {
    Painter p;
    painter::painter_new(&p);
    EXPECT_TRUE(painter::painter_init(p, W, H));
    (void)page::page_paint(root, tamrel_app::page_fonts(), p, 0xFFFFFFFFu, W, H);
    const Canvas& c = painter::painter_canvas(p);
    Bytes px(c.pixels, c.pixels + c.byte_size);
    painter::painter_free(p);
    return px;
}

const char* const kSheet = "body{margin:8px;font-family:sans-serif}";

// One live context in memory of its own, registered with the collector.
struct Ctx {
    LiveCtx* c = nullptr;
    explicit Ctx(Names& names) {
        c = static_cast<LiveCtx*>(mem::heap_alloc(live::live_bytes()));
        live::live_new(c, &names);
        EXPECT_TRUE(live::live_roots_add(c));
        EXPECT_TRUE(live::live_init(c));
        live::live_set_viewport(c, W, H);
        live::live_set_font(c, tamrel_app::page_fonts());
        std::string ua = ua_text();
        EXPECT_EQ(live::live_add_ua(c, reinterpret_cast<const uint8_t*>(ua.data()), ua.size()), 0u);
        EXPECT_EQ(live::live_add_sheet(c, cascade::ORIGIN_AUTHOR, reinterpret_cast<const uint8_t*>(kSheet),
                                       strlen(kSheet)),
                  0u);
    }
    ~Ctx() {
        live::live_free(c);
        live::live_roots_remove(c);
        mem::heap_free(c, live::live_bytes());
    }
};

struct Doc {
    ParseRun run;
    Document* doc = nullptr;
    explicit Doc(const std::string& html) {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
        EXPECT_EQ(node::types_init(), 0u);
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        doc = driver::run_document(run);
    }
    ~Doc() {
        driver::run_tree_release(run);
        driver::run_free(run);
    }
    Names& names() { return driver::run_names(run); }
    uint32_t id(const char* s) { return names::names_of_bytes(names(), reinterpret_cast<const uint8_t*>(s), strlen(s)); }
    Elem* elem(const char* want) {
        CpBuf t;
        mem::cp_init(t);
        for (const char* p = want; *p; p++) mem::cp_push(t, uint32_t(uint8_t(*p)));
        Elem* e = api::dom_by_id(doc, id("id"), t);
        mem::cp_free(t);
        return e;
    }
    void set_attr(Elem* e, const char* name, const char* value) {
        CpBuf t;
        mem::cp_init(t);
        for (const char* p = value; *p; p++) mem::cp_push(t, uint32_t(uint8_t(*p)));
        (void)api::dom_attr_set_text(e, id(name), node::NS_NONE, 0, t);
        mem::cp_free(t);
    }
    static Chain* chain(const std::string& s) {
        std::vector<uint32_t> u(s.begin(), s.end());
        return node::chain_out_units(u.data(), u.size()).value;
    }
};

// The check the issue asks for after every update: the incremental state equals a full refresh.
void verified(LiveCtx* c) {
    Bytes before = geometry(c->root_box);
    uint64_t gen = live::live_generation(c);
    EXPECT_EQ(live::live_verify(c), 0u);
    // The check leaves the context as it was.
    EXPECT_EQ(geometry(c->root_box), before);
    EXPECT_EQ(live::live_generation(c), gen);
}

const char* const kPage =
    "<!DOCTYPE html><style>.wall{width:200px;height:70px;overflow:hidden;padding:5%}"
    ".hot{color:#c00;padding:4px} .wide{width:150px} .gone{display:none} .big{font-size:22px}"
    ".tall{height:120px;background:#0a0}</style>"
    "<p id=intro>Intro text above.</p>"
    "<div id=w class=wall><p id=in>Inside the wall <span id=s>words</span></p><p id=in2>more</p></div>"
    "<ul id=list><li id=l1>one</li><li id=l2>two</li></ul>"
    "<p id=last>Closing line.</p>";

enum Op { ATTR, TEXT, INSERT, REMOVE };
struct Change {
    const char* name;
    Op op;
    const char* elem;
    const char* attr;
    const char* value;
    bool scoped;  // laid out inside the wall only
};

TEST(LiveLayout, IncrementalUpdatesEqualAFullLoad) {
    Doc d(kPage);
    ASSERT_NE(d.doc, nullptr);
    Ctx live(d.names());
    LiveCtx* c = live.c;
    ASSERT_TRUE(live::live_load(c, d.doc));
    ASSERT_NE(c->root_box, nullptr);
    verified(c);
    Ctx full(d.names());
    ASSERT_TRUE(live::live_load(full.c, d.doc));

    const Change changes[] = {
        {"class inside the wall", ATTR, "in", "class", "hot", true},
        {"style attribute inside the wall", ATTR, "s", "style", "padding:0 9px;color:green", true},
        // The wall clips what now overflows it, as in a full build.
        {"overflowing content inside the wall", ATTR, "in2", "class", "tall", true},
        {"class outside", ATTR, "intro", "class", "wide big", false},
        {"class that removes boxes", ATTR, "l2", "class", "gone", false},
        {"the wall itself", ATTR, "w", "style", "width:120px", false},
        {"text", TEXT, "last", nullptr, "A longer closing line that wraps at this width, surely.", false},
        {"inserted element", INSERT, "list", nullptr, "three", false},
        {"removed element", REMOVE, "l1", nullptr, nullptr, false},
        {"text inside the wall", TEXT, "in2", nullptr, "changed", false},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.name);
        Elem* e = d.elem(ch.elem);
        ASSERT_NE(e, nullptr);
        if (ch.op == ATTR) {
            d.set_attr(e, ch.attr, ch.value);
            live::live_mark_style(c, e);
        } else if (ch.op == TEXT) {
            Node* t = e->first_child;
            ASSERT_TRUE(node::node_is_text(t));
            gc::set(static_cast<Text*>(t), &static_cast<Text*>(t)->data, Doc::chain(ch.value));
            live::live_mark_text(c, t);
        } else if (ch.op == INSERT) {
            Result<Elem*> li = node::elem_new(d.id("li"), node::NS_HTML);
            Result<Text*> tx = node::text_new(Doc::chain(ch.value));
            ASSERT_EQ(li.status | tx.status, 0u);
            node::append_child(li.value, tx.value);
            node::append_child(e, li.value);
            live::live_mark_children(c, e);
        } else {
            Elem* parent = node::node_as_elem(e->parent);
            node::kind_remove(e);
            live::live_mark_children(c, parent);
        }
        uint64_t hits = live::live_scope_hit(c), gen = live::live_generation(c);
        ASSERT_TRUE(live::live_update(c));
        EXPECT_EQ(live::live_generation(c), gen + 1);
        EXPECT_EQ(live::live_scope_hit(c), hits + (ch.scoped ? 1 : 0));
        if (ch.scoped) {
            Box* parent = nullptr;
            Box* wall = live::box_for(c, d.elem("w"), &parent);
            EXPECT_EQ(live::live_laid(c), live::count_boxes(wall));
        }
        EXPECT_EQ(d.doc->marks, 0u);
        verified(c);

        // A second context restyles, builds and lays out the changed document in full: the same
        // geometry and the same pixels.
        ASSERT_TRUE(live::live_full(full.c));
        EXPECT_EQ(geometry(c->root_box), geometry(full.c->root_box));
        EXPECT_TRUE(pixels(c->root_box) == pixels(full.c->root_box));
    }

    // The changes took effect: the hidden item has no box, the removed one is gone.
    EXPECT_EQ(live::live_box_of(c, d.elem("l2")), nullptr);
    EXPECT_EQ(d.elem("l1"), nullptr);
    EXPECT_NE(live::live_box_of(c, d.elem("in")), nullptr);

    // Unchanged host generation: nothing to do. Scoped layout off: the same change in full.
    EXPECT_TRUE(live::live_auffrischen(c, 7));
    uint64_t gen = live::live_generation(c);
    EXPECT_TRUE(live::live_auffrischen(c, 7));
    EXPECT_EQ(live::live_generation(c), gen);
    live::live_set_scoped(c, 0);
    uint64_t hits = live::live_scope_hit(c);
    d.set_attr(d.elem("in"), "class", "");
    live::live_mark_style(c, d.elem("in"));
    EXPECT_TRUE(live::live_auffrischen(c, 8));
    EXPECT_EQ(live::live_scope_hit(c), hits);
    verified(c);

    // A tree the marks do not describe: verify finds the box the update never made.
    Result<Elem*> div = node::elem_new(d.id("div"), node::NS_HTML);
    ASSERT_EQ(div.status, 0u);
    node::append_child(d.elem("w")->parent, div.value);
    EXPECT_EQ(live::live_verify(c), 1u);  // one box more
}

TEST(LiveStyling, SheetsMarksAndLookups) {
    Doc d("<!DOCTYPE html><style>li + li{color:red}</style><ul id=u><li id=a>a</li><li id=b>b</li>"
          "<li id=c>c</li></ul><p id=p>x</p>");
    Ctx live(d.names());
    LiveCtx* c = live.c;
    EXPECT_EQ(live::live_vw(c), W);
    EXPECT_EQ(live::live_box_of(c, d.elem("a")), nullptr);
    ASSERT_TRUE(live::live_load(c, d.doc));
    EXPECT_TRUE(live::live_has_sibling(c));
    EXPECT_FALSE(live::live_has_positional(c));
    EXPECT_EQ(live::live_parent_style(c, d.doc->first_child), c->root_style);
    EXPECT_NE(live::live_box_of(c, d.elem("p")), nullptr);

    // A sibling combinator: marking one element marks every following sibling; the climb stops
    // at the first ancestor that has both path bits.
    live::live_mark_style(c, d.elem("a"));
    EXPECT_EQ(d.elem("b")->marks & 0x03u, 0x03u);
    EXPECT_EQ(d.elem("c")->marks & 0x03u, 0x03u);
    EXPECT_EQ(d.elem("u")->marks & 0x18u, 0x18u);
    EXPECT_EQ(d.elem("p")->marks, 0u);
    ASSERT_TRUE(live::live_update(c));
    verified(c);

    // The user-agent sheet is read once; a style element a script adds is parsed at the next
    // refresh, listed as fresh and restyles everything.
    Rule* last = live::chain_last(c->rules);
    EXPECT_EQ(live::live_add_ua(c, reinterpret_cast<const uint8_t*>("p{color:blue}"), 13), 0u);
    EXPECT_EQ(live::chain_last(c->rules), last);
    Result<Elem*> st = node::elem_new(d.id("style"), node::NS_HTML);
    ASSERT_EQ(st.status, 0u);
    node::append_child(st.value, node::text_new(Doc::chain("p:first-child{margin-left:40px}")).value);
    node::append_child(d.elem("p")->parent, st.value);
    ASSERT_TRUE(live::live_auffrischen(c, 1));
    EXPECT_TRUE(live::live_has_positional(c));
    EXPECT_TRUE(live::live_frisch_streichen(c, st.value));
    EXPECT_FALSE(live::live_frisch_streichen(c, st.value));
    verified(c);
    live::live_mark_children(c, d.elem("u"));
    EXPECT_EQ(d.elem("a")->marks & 0x01u, 0x01u);
    ASSERT_TRUE(live::live_update(c));
    verified(c);

    // Sheet bytes: valid UTF-8 decodes; an ill-formed byte becomes U+FFFD and eats nothing.
    const uint8_t euro[] = {0xE2, 0x82, 0xAC, 0x80, 0x41};
    live::bytes_to_cp(c, euro, sizeof euro);
    ASSERT_EQ(c->text.len, 3u);
    EXPECT_EQ(c->text.ptr[0], 0x20ACu);
    EXPECT_EQ(c->text.ptr[1], 0xFFFDu);
    EXPECT_EQ(c->text.ptr[2], 0x41u);
}

TEST(LiveChecks, DumpAndWallTest) {
    Doc d("<!DOCTYPE html><style>html{height:600px} body{margin:0}</style><div id=x>x</div>");
    Ctx live(d.names());
    LiveCtx* c = live.c;
    live::live_set_viewport(c, 800, 600);
    ASSERT_TRUE(live::live_load(c, d.doc));
    Buf b;
    mem::buf_init(b);
    live::live_dump(c, b);
    std::string dump(reinterpret_cast<const char*>(b.ptr), b.len);
    EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), "0 0 0 0 80000 60000 0 0 \n");
    mem::buf_clear(b);
    live::dump_num(b, -0.5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), "-50 ");
    mem::buf_free(b);
    verified(c);

    // Walls: fixed width and height, a formatting context of its own, in normal flow.
    struct Case {
        const char* style;
        bool wall;
    } cases[] = {{"width:50px;height:20px;overflow:hidden", true},
                 {"width:50px;height:auto;overflow:hidden", false},
                 {"width:50%;height:20px;overflow:hidden", false},
                 {"width:50px;height:20px;overflow:hidden;float:left", false},
                 {"width:50px;height:20px", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        d.set_attr(d.elem("x"), "style", k.style);
        live::live_mark_style(c, d.elem("x"));
        ASSERT_TRUE(live::live_update(c));
        EXPECT_EQ(live::is_wall(live::live_box_of(c, d.elem("x"))), k.wall);
        verified(c);
    }
    EXPECT_FALSE(live::is_wall(nullptr));

    // Made again in place: the same names table, no tree, and the user-agent sheet can be added.
    Names* names = live::live_names(c);
    live::live_free(c);
    live::live_new(c, names);
    ASSERT_TRUE(live::live_init(c));
    EXPECT_EQ(live::live_names(c), names);
    EXPECT_EQ(live::live_box_of(c, d.elem("x")), nullptr);
    EXPECT_EQ(live::live_vw(c), 800.0);
    EXPECT_EQ(live::live_vh(c), 600.0);
    EXPECT_EQ(c->ua_done, 0u);
    EXPECT_EQ(live::live_add_ua(c, reinterpret_cast<const uint8_t*>("p{margin:0}"), 11), 0u);
    EXPECT_EQ(c->ua_done, 1u);
    EXPECT_NE(c->rules, nullptr);
}

// The article page breathes often enough: with a fake clock that makes every stretch longer
// than the slice budget, the trace holds the blocked stretches of the page load.
TEST(BlockadeSpur, PageBuildRecordsStretchesLongerThanTheBudget) {
    Doc d("<!DOCTYPE html><p>x</p>");
    std::string html = file("pages/article.html");  // tests run in the source tree
    ASSERT_FALSE(html.empty());
    fresh(1000000);
    g_step = 60000;  // every clock reading is a stretch of 60 ms
    const std::string path = tmp_dir() + "article.trace";
    vorrang::blockade_spur_datei(reinterpret_cast<const uint8_t*>(path.data()), path.size());
    page::page_atem_setzen(vorrang::vorrang_atem);
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    uint32_t prev = vorrang::vorrang_grund_setzen(vorrang::GRUND_LOAD);
    vorrang::blockade_start(vorrang::GRUND_LOAD);
    std::string ua = ua_text();
    page::Built built{};
    // The fake clock runs only in the breath module; the page's own slices use the real one.
    page::page_scheibe_budget(1);
    ASSERT_TRUE(page::page_build(d.run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                 reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr, nullptr, 0, W, H,
                                 tamrel_app::page_fonts(), nullptr, built));
    vorrang::blockade_ende();
    (void)vorrang::vorrang_grund_setzen(prev);
    EXPECT_GT(vorrang::blockade_ueber(page::SCHEIBE_SHELL_US), 0u);
    EXPECT_GE(vorrang::blockade_max_us(), 60000u);
    EXPECT_EQ(vorrang::blockade_max_stelle(), vorrang::GRUND_LOAD);
    std::string t = file(path);
    EXPECT_NE(t.find("\nB "), std::string::npos);
    EXPECT_NE(t.find(" 19 "), std::string::npos);
    page::page_scheibe_budget(0);
    page::page_atem_setzen(nullptr);
    vorrang::blockade_spur_datei(nullptr, 0);
    vorrang::uhr_setzen(nullptr);
    std::remove(path.c_str());
}

}  // namespace
