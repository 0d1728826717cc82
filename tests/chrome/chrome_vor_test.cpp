#include "chrome/chrome_vor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "svg/sym.h"
#include "chrome/ui_fixture.h"

namespace {

using namespace chrome;

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct List : ::testing::Test {
    std::unique_ptr<CommandBar> b{new CommandBar};
    SuggestList l;
    void SetUp() override {
        bef_neu(b.get());
        bef_init(*b);
        vor_neu(&l);
        vor_init(l);
    }
    void add(const std::string& t, const std::string& a) { bef_quelle_setzen(*b, b->quellen, B(t), t.size(), B(a), a.size()); }
    void filter(const std::string& q) { vor_filtern(l, *b, B(q), q.size()); }
};

TEST(SuggestWeight, WhereTheTextStartsDecides) {
    struct Case {
        std::string addr, typed;
        uint32_t weight;
    } cases[] = {
        {"https://www.example.org/path", "exa", 100},  // the host name after www.
        {"https://www.example.org/path", "ample", 60},  // elsewhere in the host
        {"https://www.example.org/path", "pat", 10},    // the path
        {"https://www.example.org/path", "http", 40},   // the scheme at the very start
        {"https://www.example.org/path", "www", 60},
        {"example.org/x", "exa", 100},                  // no scheme: the host starts at 0
        {"www.example.org", "www", 60},
        {"www.example.org", "exa", 100},
        {"https://a.example:8080/q", "8080", 60},  // the port stands before the first slash
    };
    for (const Case& c : cases) {
        const uint64_t p = finde(B(c.addr), c.addr.size(), B(c.typed), c.typed.size());
        EXPECT_EQ(vor_gewicht(B(c.addr), c.addr.size(), p), c.weight) << c.addr << " / " << c.typed;
    }
    EXPECT_EQ(vor_gewicht(B("x"), 1, KEIN), 0u);
}

TEST_F(List, RanksByWeightThenSourceOrder) {
    add("Beispiel", "https://www.other.org/beispiel");  // 0: path, 10
    add("Ein Beispiel", "https://b.org/");              // 1: title at a word start, 30
    add("Xbeispiel", "https://c.org/");                 // 2: title inside a word, 5
    add("", "https://beispiel.org/");                   // 3: host name, 100
    add("T", "HTTPS://BEISPIEL.ORG/");                  // 4: the same address in other case: dropped
    add("", "https://www.nichtbeispiel.org/");          // 5: inside the host, 60
    l.lesez_ab = 5;
    filter("beispiel");
    ASSERT_EQ(l.zahl, 5u);
    const uint64_t order[] = {3, 5, 1, 0, 2};
    for (uint64_t r = 0; r < 5; r++) EXPECT_EQ(l.quelle[r], order[r]) << r;
    EXPECT_EQ(l.adr_pos[0], 8u);
    EXPECT_EQ(l.titel_pos[0], KEIN);
    EXPECT_EQ(l.adr_pos[2], KEIN);  // matched by its title only
    EXPECT_EQ(l.titel_pos[2], 4u);
    EXPECT_EQ(l.lesez[1], 1u);  // source 5 is a bookmark
    EXPECT_EQ(l.lesez[0], 0u);
    EXPECT_EQ(l.wahl, KEIN);
    EXPECT_TRUE(vor_an(l));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vor_adr_p(l, *b, 0)), vor_adr_n(l, *b, 0)),
              "https://beispiel.org/");
    EXPECT_EQ(vor_adr_p(l, *b, 5), nullptr);
    filter("");
    EXPECT_FALSE(vor_an(l));
    EXPECT_EQ(l.zahl, 0u);
}

TEST_F(List, EightRowsAtMostAndTheWeakestFallOff) {
    for (int i = 0; i < 10; i++) add("", "https://k" + std::to_string(i) + ".org/");
    filter("k");
    ASSERT_EQ(l.zahl, 8u);
    for (uint64_t r = 0; r < 8; r++) EXPECT_EQ(l.quelle[r], r);
    // 8 rows of 40 and a ninth of 60: it goes first, the last 40-row falls off.
    uint32_t w[VOR_ZEILEN];
    for (uint64_t r = 0; r < 8; r++) w[r] = 40;
    vor_einfuegen(l, 99, KEIN, 3, 0, 60, w);
    EXPECT_EQ(l.quelle[0], 99u);
    EXPECT_EQ(l.quelle[7], 6u);
    EXPECT_EQ(l.zahl, 8u);
    vor_einfuegen(l, 98, KEIN, 3, 0, 40, w);  // equal to the weakest: goes after them, dropped
    EXPECT_EQ(l.quelle[7], 6u);
}

TEST_F(List, SelectionReturnsToTheTypedText) {
    for (int i = 0; i < 3; i++) add("", "a" + std::to_string(i));
    vor_runter(l);
    EXPECT_EQ(l.wahl, KEIN);
    filter("a");
    vor_runter(l);
    EXPECT_EQ(l.wahl, 0u);
    vor_runter(l);
    vor_runter(l);
    vor_runter(l);
    EXPECT_EQ(l.wahl, KEIN);
    vor_hoch(l);
    EXPECT_EQ(l.wahl, 2u);
    l.wahl = 0;
    vor_hoch(l);
    EXPECT_EQ(l.wahl, KEIN);
    const uint64_t k = vor_kennung(l);
    vor_runter(l);
    EXPECT_NE(vor_kennung(l), k);
    vor_zu(l);
    EXPECT_FALSE(vor_an(l));
    EXPECT_EQ(l.zahl, 3u);  // rows kept
}

TEST_F(List, BoxAndRowsUnderThePointer) {
    for (int i = 0; i < 3; i++) add("", "a" + std::to_string(i));
    filter("a");
    TabSet* t = new TabSet{};
    reiter_neu(*t);
    struct Case {
        uint32_t lage;
        uint64_t skala;
        int64_t y;
    } cases[] = {{0, 150, 89}, {0, 100, 72}, {1, 100, 38}};
    for (const Case& c : cases) {
        t->lage = c.lage;
        t->skala = c.skala;
        int64_t x, y, w, h;
        suggest_rect(l, 1000, 800, oben_hoehe(*t), &x, &y, &w, &h);
        EXPECT_EQ(y, c.y) << c.lage << " " << c.skala;
        EXPECT_EQ(x, 118);
        EXPECT_EQ(w, feld_w(1000));
        EXPECT_EQ(h, 3 * 36 + 8);
    }
    delete t;
    int64_t x, y, w, h;
    suggest_rect(l, 1000, 88, 0, &x, &y, &w, &h);  // 50 units below the list's top
    EXPECT_EQ(h, 50);
    EXPECT_EQ(vor_treffer(l, 1000, 88, 0, 120, 41), KEIN);
    EXPECT_EQ(vor_treffer(l, 1000, 88, 0, 120, 42), 0u);
    EXPECT_EQ(vor_treffer(l, 1000, 88, 0, 120, 87), 1u);  // inside the box, a row cut short
    EXPECT_EQ(vor_treffer(l, 1000, 88, 0, 117, 50), KEIN);
    EXPECT_EQ(vor_treffer(l, 1000, 800, 0, 120, 42 + 3 * 36), KEIN);
    suggest_rect(l, 1000, 30, 0, &x, &y, &w, &h);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(vor_treffer(l, 1000, 30, 0, 120, 20), KEIN);
}

TEST_F(List, DrawsRowsWithTheMatchInTheAccentColour) {
    const FontSet* font = uifx::font();
    if (!font) GTEST_SKIP() << "no DejaVu Sans";
    ASSERT_TRUE(sym::sym_bereit() || sym::sym_init());
    ui_skala_setzen(100);
    add("Beispiel", "https://beispiel.org/");
    add("", "https://www.beispiel.net/");
    filter("beispiel");
    uifx::Surface s(1000, 400, 0xFF000000);
    Chrome c;
    chrome_new(c);
    ASSERT_TRUE(chrome_init(c, 1000, 400));
    ColorSet col;
    theme::colors_light(col);
    col.akzent = 0x0000FF;
    vor_draw(s.c, c, l, *b, col, font, 1000, 400, 0, 8, KEIN);
    const int64_t W = feld_w(1000);
    EXPECT_EQ(uifx::count(s.c, 0x000000, 118 + 10, 38 + 10, 118 + W - 10, 38 + 70), 0);
    EXPECT_GT(uifx::count(s.c, 0x0000FF, 150, 42, 118 + W, 42 + 72), 8);  // emphasised matches (solid glyph pixels)
    EXPECT_GT(uifx::count(s.c, col.fg, 150, 42, 118 + W, 42 + 36), 8);
    // A shorter list afterwards paints the band it no longer covers with the page colour.
    filter("www");
    uifx::Surface t(1000, 400, 0xFF000000);
    vor_draw(t.c, c, l, *b, col, font, 1000, 400, 0, 3, KEIN);
    EXPECT_EQ(uifx::count(t.c, col.page, 118, 38 + 44, 118 + W, 38 + 80), W * 36);
    chrome_free(c);
    suggest_height_forget();
}

}  // namespace
