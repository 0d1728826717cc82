/*
 * Checks how "--name=value" arguments become the words that steer the program, from the switch
 * tables down to the CSS, paint and loading code that reads them. The words are process-wide, so
 * the fixture copies the bytes of each table row's word before a test and writes them back
 * afterwards. Tests pass arguments and a group through lesen; results land either in those words
 * or in w, which owns buffers and needs schalter_werte_neu before use and schalter_werte_frei
 * after. One test bypasses the tables and feeds single values to schalter_setzen with rows of its
 * own.
 */
#include "shell/schalter.h"

#include <gtest/gtest.h>

#include "css/cascade.h"
#include "css/cascade_decl.h"
#include "css/sel.h"
#include "loading/laden.h"
#include "loading/seite.h"
#include "paint/painter.h"
#include "paint/painter_gradient.h"
#include "paint/painter_image.h"
#include "paint/painter_text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tamrel_app;

// Every word back to its default after each test.
class Schalter : public ::testing::Test {
protected:
    // Holds the raw bytes of one word of up to 8 bytes. Saving and restoring both copy breite
    // bytes from the start of bits, so narrower words come back unchanged too.
    struct Kopie {
        const SchalterZeile* z;
        uint64_t bits;
    };
    std::vector<Kopie> kopien;
    // Saved apart from the rows because --js=off and --jit=0 change these two as well. The
    // initializers run when the fixture is constructed, before any argument is read.
    uint8_t js_parse = schalter_js_parse;
    uint32_t jit = jit_zustand;
    void SetUp() override {
        for (uint32_t g = GRUPPE_VOR_SKRIPT; g <= GRUPPE_ERSTE_SEITE; g++) {
            uint64_t n = 0;
            const SchalterZeile* t = schalter_tabelle(g, n);
            for (uint64_t i = 0; i < n; i++) {
                Kopie k{&t[i], 0};
                memcpy(&k.bits, t[i].wort, t[i].breite);
                kopien.push_back(k);
            }
        }
        schalter_werte_neu(w);
    }
    // The words must be back before woerter_weitergeben, which hands their values down. kopien is
    // kept, so this can run several times in one test, but w needs schalter_werte_neu before it is
    // used again.
    void TearDown() override {
        for (const Kopie& k : kopien) memcpy(k.z->wort, &k.bits, k.z->breite);
        schalter_js_parse = js_parse;
        jit_zustand = jit;
        schalter_werte_frei(w);
        woerter_weitergeben();  // the lower floors back to the defaults too
    }
    void lesen(std::vector<const char*> args, uint32_t gruppe) {
        args.insert(args.begin(), "tamrel");
        schalter_lesen(ArgBlock{args.size(), args.data()}, gruppe, w);
    }
    SchalterWerte w;
};

TEST_F(Schalter, EveryNameOnceAndWellFormed) {
    uint64_t gesamt = 0;
    std::vector<std::string> namen;
    for (uint32_t g = GRUPPE_VOR_SKRIPT; g <= GRUPPE_ERSTE_SEITE; g++) {
        uint64_t n = 0;
        const SchalterZeile* t = schalter_tabelle(g, n);
        gesamt += n;
        for (uint64_t i = 0; i < n; i++) {
            const std::string name = t[i].name;
            EXPECT_EQ(name.size(), t[i].name_n);
            EXPECT_EQ(name.substr(0, 2), "--");
            EXPECT_EQ(name.back(), '=');
            for (const std::string& v : namen) EXPECT_NE(v, name);
            namen.push_back(name);
        }
    }
    // 61 rows over all groups; adding or removing a switch in any table changes this sum.
    EXPECT_EQ(gesamt, 5u + 51u + 3u + 2u);
}

TEST_F(Schalter, Kinds) {
    const struct {
        // The kind decides how the text acts on the word. ART_A clears it on a leading 0, so "0ff"
        // gives 0 while "no" keeps 1; ART_B sets 1 on "0". ART_N joins the digits and skips the
        // rest: "1e6" gives 16 and "-5" gives 5.
        uint8_t art;
        const char* wert;
        // vorgabe is what the word holds beforehand. Where want equals it, the value has to leave
        // the word alone, as "x" does for ART_GEO.
        uint64_t vorgabe, want;
    } cases[] = {
        {ART_A, "0", 1, 0},    {ART_A, "0ff", 1, 0},  {ART_A, "00", 1, 0},   {ART_A, "no", 1, 1},
        {ART_A, "false", 1, 1}, {ART_A, "1", 1, 1},   {ART_B, "0", 0, 1},    {ART_B, "1", 0, 0},
        {ART_C, "0", 0, 0},    {ART_C, "no", 0, 1},   {ART_C, "x", 0, 1},    {ART_D, "0", 0, 1},
        {ART_E, "2", 0, 0},    {ART_E, "1x", 0, 1},   {ART_F, "off", 1, 0},  {ART_F, "0", 1, 0},
        {ART_F, "1", 1, 1},    {ART_F, "yes1", 1, 1}, {ART_F1, "3", 0, 1},   {ART_F1, "x", 0, 0},
        {ART_N, "1,500", 7, 1500}, {ART_N, "1e6", 7, 16}, {ART_N, "-5", 7, 5},
        {ART_GEO, "1", 1, 1},  {ART_GEO, "x", 1, 1},  {ART_GEO, "2", 1, 2},  {ART_GEO, "0", 1, 0},
        // Only the digits count: "2s" is two milliseconds.
        {ART_MILLI, "2000", 1, 2000000}, {ART_MILLI, "2s", 1, 2000}, {ART_MILLI, "0", 1, 0},
    };
    for (const auto& c : cases) {
        uint64_t wort = c.vorgabe;
        const SchalterZeile z{"--x=", 4, c.art, 8, &wort};
        schalter_setzen(z, reinterpret_cast<const uint8_t*>(c.wert), strlen(c.wert));
        EXPECT_EQ(wort, c.want) << int(c.art) << " " << c.wert;
    }
    // A 4-byte word: the setter has to respect the row's width, since writing 8 bytes would run
    // past klein.
    uint32_t klein = 1;
    schalter_setzen(SchalterZeile{"--x=", 4, ART_A, 4, &klein}, reinterpret_cast<const uint8_t*>("0"), 1);
    EXPECT_EQ(klein, 0u);
}

TEST_F(Schalter, WordsOfTheScriptGroups) {
    lesen({"--vorab=no", "--jsmess=x", "--jsbc=0", "--jszeit=0"}, GRUPPE_VOR_SKRIPT);
    EXPECT_EQ(schalter_vorab, 1u);
    EXPECT_EQ(schalter_jsmess, 1u);
    EXPECT_EQ(schalter_jszeit, 0u);
    EXPECT_EQ(schalter_jsbc, 0u);
    EXPECT_EQ(schalter_js, 1u);  // not this group's
    lesen({"--js=off", "--jit=0", "--pumpwall=2000ms", "--geo=2", "--rohwerte=1x", "--zeit=0", "--jssteps=5000",
           "--faser=0", "--jsms=0", "--entblenden=3", "--selprobe=1", "--paintkern=0"},
          GRUPPE_NACH_SKRIPT);
    EXPECT_EQ(schalter_js, 0u);
    EXPECT_EQ(schalter_js_parse, 0u);
    EXPECT_EQ(schalter_jit, 0u);
    EXPECT_EQ(jit_zustand, 2u);
    EXPECT_EQ(schalter_pumpwall_us, 2000000u);
    EXPECT_EQ(schalter_geo, 2u);
    EXPECT_EQ(schalter_rohwerte, 1u);
    // --zeit=0 sets its word to 1, whereas --jszeit=0 above clears its own: the effect of "0"
    // depends on the switch's kind.
    EXPECT_EQ(schalter_zeit, 1u);
    EXPECT_EQ(schalter_jsms, 0u);
    EXPECT_EQ(schalter_entblenden, 1u);
    EXPECT_EQ(schalter_selprobe, 1u);
    EXPECT_EQ(schalter_paintkern_aus, 1u);
    // Neither this switch nor the next was given, so both words must still hold their defaults.
    EXPECT_EQ(schalter_wasm, 1u);
    EXPECT_EQ(schalter_jsprobe_ms, 3000u);
    EXPECT_EQ(w.jssteps, 5000);
    EXPECT_EQ(w.faser, 0u);
    EXPECT_EQ(vorspann_buf, nullptr);
}

// What each lower floor reads of a word the script group sets, without and with its switch.
TEST_F(Schalter, WordsReachTheirFloors) {
    const struct {
        const char* arg;
        // Some floors report the opposite sense, so those lambdas negate: --paintkern=0 turns
        // kern_direct on, and the entry then returns false.
        bool (*an)();  // the floor's reading: true while its default behaviour holds
    } faelle[] = {
        {"--selfast=0", [] { return sel::selfast == 0; }},
        {"--varhash=0", [] { return cascade::cascade_var_hash_an(); }},
        {"--selindex=0", [] { return cascade::selindex_an(); }},
        {"--rohwerte=1", [] { return cascade::rohwerte_an() == 0; }},
        {"--paintkern=0", [] { return !painter::kern_direct(); }},
        {"--gradfast=0", [] { return painter::painter_grad_fast_an(); }},
        {"--imgfast=0", [] { return painter::painter_img_fast_an(); }},
        {"--lutcache=0", [] { return painter::painter_lutcache_an() != 0; }},
        {"--zuschnitt=0", [] { return painter::zuschnitt_an(); }},
        {"--inkrementell=0", [] { return seiten_schalter.inkrementell != 0; }},
        {"--halde=0", [] { return lade.schalter.halde != 0; }},
    };
    for (const auto& f : faelle) {
        lesen({}, GRUPPE_NACH_SKRIPT);
        EXPECT_TRUE(f.an()) << f.arg << " without the switch";
        lesen({f.arg}, GRUPPE_NACH_SKRIPT);
        EXPECT_FALSE(f.an()) << f.arg;
        TearDown();  // the words and the floors back to their defaults for the next case
        schalter_werte_neu(w);
    }
    // A value that does not switch (not "0", or not "1" for the raw values) leaves the floors alone.
    lesen({"--gradfast=no", "--rohwerte=2", "--selfast=1"}, GRUPPE_NACH_SKRIPT);
    EXPECT_TRUE(painter::painter_grad_fast_an());
    EXPECT_EQ(cascade::rohwerte_an(), 0u);
    EXPECT_EQ(sel::selfast, 0u);
}

TEST_F(Schalter, ScriptFiles) {
    char pfad[] = "/tmp/schalter_test_XXXXXX";
    const int fd = mkstemp(pfad);
    ASSERT_GE(fd, 0);
    const std::string text(70000, 'a');  // more than one read
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    const std::string vor = std::string("--jsvor=") + pfad, probe = std::string("--jsprobe-live=") + pfad;
    lesen({vor.c_str(), probe.c_str()}, GRUPPE_NACH_SKRIPT);
    // Removed before the checks, so the text compared below must come from memory, not from a
    // later read of the file.
    unlink(pfad);
    // The global points into w rather than at a copy, so freeing w has to reset it to null, as
    // checked below.
    ASSERT_EQ(vorspann_buf, &w.vorspann);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(vorspann_buf->ptr), vorspann_buf->len), text);
    EXPECT_EQ(probe_text_state, 1u);
    EXPECT_EQ(probe_text_len, text.size());
    schalter_werte_frei(w);
    EXPECT_EQ(vorspann_buf, nullptr);
    EXPECT_EQ(probe_text_state, 0u);
    // A file that cannot be read leaves the switch without effect.
    schalter_werte_neu(w);
    lesen({"--jsvor=/nonexistent/x.js", "--jsprobe-live=/nonexistent/y.js"}, GRUPPE_NACH_SKRIPT);
    EXPECT_EQ(vorspann_buf, nullptr);
    EXPECT_EQ(probe_text_state, 0u);
}

TEST_F(Schalter, WindowAndFirstPageGroups) {
    const struct {
        std::vector<const char*> args;
        double zoom;
    } zooms[] = {
        {{"--zoom=49"}, 0.0}, {{"--zoom=401"}, 0.0}, {{"--zoom=50"}, 0.5}, {{"--zoom=400"}, 4.0},
        {{"--zoom=", "--zoom=150"}, 1.5}, {{"--zoom=150", "--zoom=200"}, 1.5},
    };
    for (const auto& c : zooms) {
        // A rejected value leaves the word as it was, so without the reset a case could show the
        // zoom of the one before. Accepted values are percentages: 150 gives 1.5.
        schalter_zoom = 0.0;
        lesen(c.args, GRUPPE_FENSTER);
        EXPECT_EQ(schalter_zoom, c.zoom) << c.args[0];
    }
    schalter_werte_frei(w);
    schalter_werte_neu(w);
    lesen({"--laut=0", "--balken=40", "--groesse=1024x768", "--theme=Dark", "--akzent=#FF8800", "--sysfonts=0",
           "--rahmen=0", "--dump=/tmp/f.ppm", "--gift=0"},
          GRUPPE_FENSTER);
    EXPECT_EQ(schalter_laut, 1u);
    EXPECT_EQ(balken_wert, 0.4);
    EXPECT_EQ(w.breite, 1024);
    EXPECT_EQ(w.hoehe, 768);
    EXPECT_EQ(w.theme_gegeben, 1u);
    EXPECT_EQ(w.theme, 2u);
    EXPECT_EQ(w.akzent, 0xFF8800);
    EXPECT_EQ(w.sysfonts, 0u);
    EXPECT_EQ(w.rahmen, 0u);
    EXPECT_EQ(w.gift, 1u);
    // Comparing as a C string also requires the stored path to end in a zero byte.
    EXPECT_STREQ(reinterpret_cast<char*>(w.dump.ptr), "/tmp/f.ppm");
    EXPECT_EQ(w.emoji.len, 0u);
    schalter_werte_frei(w);
    // Fresh values, so that theme_gegeben and sysfonts below show defaults and not what
    // --theme=Dark and --sysfonts=0 left behind.
    schalter_werte_neu(w);
    lesen({"--akzent=#f80", "--groesse=0x0"}, GRUPPE_FENSTER);
    EXPECT_EQ(w.akzent, -1);
    EXPECT_EQ(w.breite, 0);
    EXPECT_EQ(w.theme_gegeben, 0u);
    EXPECT_EQ(w.sysfonts, 1u);
    lesen({"--rollbank=30", "--rollschritt=abc"}, GRUPPE_ERSTE_SEITE);
    EXPECT_EQ(bench_frames, 30u);
    // "abc" has no digits and therefore counts as 0.
    EXPECT_EQ(bench_step, 0u);
}

}  // namespace
