#include "chrome/fenster.h"

#include "chrome/feld.h"
#include "loading/malen.h"
#include "loading/sicht.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string S(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// An off-screen window with the references of a shell around it.
struct Shell {
    Window win;
    Chrome chrome;
    ColorSet col;
    std::unique_ptr<TabSet> tabs{new TabSet};
    MainMenu menu;
    Buf feld;
    ShellRefs r{};
    double caret[5] = {0, 0, 0, 0, 0};
    uint32_t caret_on = 1;

    Shell(uint64_t w, uint64_t h, double pct = 100) {
        chrome::ui_skala_setzen(pct);
        window::window_new(win);
        EXPECT_TRUE(window::open_window(win, false, true));
        EXPECT_TRUE(window::make(win, w, h));
        chrome::chrome_new(chrome);
        EXPECT_EQ(chrome::chrome_init(chrome, w, h), 1u);
        theme::colors_light(col);
        chrome::reiter_neu(*tabs);
        chrome::reiter_init(*tabs);
        menue::menue_neu(menu);
        mem::buf_init(feld);
        canvas::canvas_new(r.ueber);
        r.win = &win;
        r.chrome = &chrome;
        r.farben = &col;
        r.font = uifx::font();
        r.feld = &feld;
        r.breite = w;
        r.hoehe = h;
        r.seitenfarbe = col.page;
        r.kasten_farbe = col.page;
        r.reiter = tabs.get();
        r.vor_zeile = chrome::KEIN;
        r.zoom = 1.0;
        r.dpr = 1.0;
        r.caret_slots = caret;
        r.caret_erlaubt = &caret_on;
        tamrel_app::refs_setzen(&r);
        tamrel_app::main_menu = &menu;
    }
    ~Shell() {
        tamrel_app::refs_setzen(nullptr);
        tamrel_app::main_menu = nullptr;
        chrome::tafel_zu();
        canvas::canvas_free(r.ueber);
        for (Buf* b : {&r.ueber_px, &r.seite_px, &feld}) mem::buf_free(*b);
        chrome::chrome_free(chrome);
        window::close_window(win);
        chrome::ui_skala_setzen(100);
        chrome::ui_breite(0);
    }
    uint32_t px(int64_t x, int64_t y) { return window::pixels(win)[y * int64_t(window::width(win)) + x] & 0xFFFFFF; }
    void set_field(const std::string& s) {
        feld.len = 0;
        mem::buf_append(feld, s.data(), s.size());
    }
    // The page area's last frame in one colour.
    void page(uint32_t colour) {
        uint64_t A = r.breite - uint64_t(tamrel_app::seite_x()), D = r.hoehe - uint64_t(tamrel_app::seite_y());
        r.seite_px.len = 0;
        for (uint64_t i = 0; i < A * D; i++)
            for (int k = 0; k < 4; k++) mem::buf_push(r.seite_px, uint8_t(colour >> (8 * k)));
    }
};

TEST(ChromeWindow, HeadRowAndStripLandAtTheirRows) {
    for (double pct : {100.0, 150.0, 200.0}) {
        Shell sh(640, 400, pct);
        uint8_t red[4] = {255, 0, 0, 255};
        chrome::reiter_fav_setzen(*sh.tabs, 0, red, 1);
        tamrel_app::zeichne_leiste(-1);
        int64_t top = chrome::ud(34), head = chrome::ud(40);
        EXPECT_EQ(tamrel_app::seite_y(), top + head);
        // The head row's bar just below the strip, its separator at its last row.
        EXPECT_EQ(sh.px(110 * pct / 100, top + 1), sh.col.bar) << pct;
        EXPECT_EQ(sh.px(639, top + head - 1), sh.col.sep) << pct;
        // The strip's bottom line, and the active tab's ground with its favicon.
        EXPECT_EQ(sh.px(639, top - 1), sh.col.sep);
        EXPECT_EQ(sh.px(chrome::ud(60), chrome::ud(4)), sh.col.page);
        EXPECT_EQ(sh.px(chrome::ud(18), chrome::ud(17)), 0xff0000u);
        // The left column sits below the head row; the head row moves to the top.
        chrome::reiter_umschalten(*sh.tabs);
        window::fill(sh.win, 0x123456, 0, 0, 640, 400);
        tamrel_app::zeichne_leiste(-1);
        EXPECT_EQ(tamrel_app::seite_y(), head);
        EXPECT_EQ(tamrel_app::seite_x(), chrome::ud(240));
        EXPECT_EQ(sh.px(0, 1), sh.col.bar);
        EXPECT_EQ(sh.px(chrome::ud(239), head + 5), sh.col.sep);
        EXPECT_EQ(sh.px(chrome::ud(120), head + chrome::ud(45)), sh.col.page);  // tab 0 at y 30..62
        EXPECT_EQ(sh.px(chrome::ud(241), head + 5), 0x123456u);                  // the page area untouched
    }
}

// The head row and the strip are painted straight into the window's words; what lands there must
// be, pixel for pixel, what the chrome paints into a canvas of its own (R, G, B order) at the same
// place: every colour, favicon, hover and the window buttons' own red included.
TEST(ChromeWindow, PaintedInPlaceAsOnItsOwnCanvas) {
    const std::string title = "Seite \xE2\x80\x93 ein Titel, der gek\xC3\xBCrzt wird";
    struct Case {
        double pct;
        uint32_t left, rahmen, zone, reiter_zone;
        uint64_t w, h;
    } cases[] = {{100, 0, 1, 5, 312, 900, 500}, {150, 1, 0, 1, 101, 700, 520}, {200, 0, 0, 0, 300, 1100, 300},
                 {200, 1, 0, 6, 202, 800, 900}, {125, 1, 0, 9, 301, 613, 277}};
    for (const Case& k : cases) {
        Shell sh(k.w, k.h, k.pct);
        for (int i = 0; i < 12; i++) {
            if (i > 0) chrome::reiter_auf(*sh.tabs);
            const std::string t = title + std::to_string(i);
            chrome::reiter_titel_setzen(*sh.tabs, uint64_t(i), B(t), t.size());
        }
        const uint8_t fav[4 * 4] = {250, 20, 40, 255, 10, 200, 30, 128, 0, 0, 0, 0, 90, 60, 240, 255};
        for (uint64_t i : {0u, 2u, 3u}) chrome::reiter_fav_setzen(*sh.tabs, i, fav, 2);
        chrome::reiter_setz_aktiv(*sh.tabs, 2);
        chrome::reiter_rahmen_setzen(*sh.tabs, k.rahmen);
        if (k.left) chrome::reiter_umschalten(*sh.tabs);
        chrome::upd_pill_setzen(1);
        chrome::dl_zahl_setzen(2);
        sh.set_field("https://www.example.org/pfad?mit=anfrage");
        sh.r.fokus = 1;
        sh.r.caret = 12;
        sh.r.caret_an = 1;
        sh.r.sel_a = 8;
        sh.r.sel_b = 20;
        sh.r.zurueck = 1;
        sh.r.zoom = 1.5;
        sh.r.sicher = 3;
        sh.r.zone = k.zone;
        sh.r.reiter_zone = k.reiter_zone;
        const std::string status = "Fehler beim Laden";
        sh.r.status = B(status);
        sh.r.status_n = status.size();
        sh.r.status_fehler = 1;
        window::fill(sh.win, 0x123456, 0, 0, int64_t(k.w), int64_t(k.h));
        tamrel_app::zeichne_leiste(0.4);

        // The same drawing into canvases, as the window code made it before.
        const int64_t W = int64_t(double(k.w) / chrome::ui_skala() + 0.5);
        const int64_t H = int64_t(double(k.h) / chrome::ui_skala() + 0.5);
        Canvas kopf, leiste;
        canvas::canvas_new(kopf);
        canvas::canvas_new(leiste);
        chrome::ui_breite(k.w);
        const int64_t rows = chrome::ud(40), top = k.left ? 0 : chrome::ud(34);
        ASSERT_TRUE(canvas::canvas_init(kopf, int64_t(k.w), rows));
        chrome::chrome_draw(kopf, sh.chrome, sh.col, sh.r.font, W, nullptr, 0, 1, sh.r.status, sh.r.status_n, 1, 0,
                            k.zone, 1, 3, 0.4);
        chrome::chrome_draw_sel(kopf, sh.chrome, sh.col, sh.r.font, W, sh.feld.ptr, sh.feld.len, 8, 20, 12, 1, 3, 0);
        const int64_t sw = k.left ? chrome::ud(240) : int64_t(k.w);
        const int64_t sh_units = k.left ? H - 40 : 34, sy = k.left ? rows : 0;
        chrome::ui_breite(uint64_t(sw));
        ASSERT_TRUE(canvas::canvas_init(leiste, sw, chrome::ud(double(sh_units))));
        chrome::reiter_draw(leiste, sh.chrome, *sh.tabs, sh.col, sh.r.font, k.left ? 240 : W, sh_units,
                            k.reiter_zone);
        chrome::ui_breite(k.w);
        int64_t bad = 0;
        for (int64_t y = 0; y < rows && top + y < int64_t(k.h); y++)
            for (int64_t x = 0; x < int64_t(k.w); x++)
                if (sh.px(x, top + y) != uifx::rgb(kopf, x, y) && bad++ < 3)
                    ADD_FAILURE() << "head row " << k.pct << " at " << x << "," << y;
        for (int64_t y = 0; y < leiste.height && sy + y < int64_t(k.h); y++)
            for (int64_t x = 0; x < sw; x++)
                if (sh.px(x, sy + y) != uifx::rgb(leiste, x, y) && bad++ < 6)
                    ADD_FAILURE() << "strip " << k.pct << " at " << x << "," << y;
        EXPECT_EQ(bad, 0) << k.pct;
        if (k.left) {
            EXPECT_EQ(sh.px(sw, rows + 3), 0x123456u);  // the page area beside the column untouched
        }

        // The menu over a page of many colours: its ground and antialiased corners as well.
        const uint64_t A = k.w - uint64_t(tamrel_app::seite_x()), D = k.h - uint64_t(tamrel_app::seite_y());
        sh.r.seite_px.len = 0;
        for (uint64_t i = 0; i < A * D; i++) {
            const uint32_t v = uint32_t(i * 2654435761u) & 0xFFFFFF;
            mem::buf_append(sh.r.seite_px, &v, 4);
        }
        menue::menue_auf(sh.menu);
        tamrel_app::zeichne_menue();
        Canvas ueber;
        canvas::canvas_new(ueber);
        ASSERT_TRUE(canvas::canvas_init(ueber, int64_t(k.w), int64_t(k.h)));
        int64_t mx, my, mw, mh;
        menue::menu_rect(W, H, k.left ? 0 : 34, mx, my, mw, mh);
        tamrel_app::grund_von_seite(ueber, double(mx), double(my), double(mw), double(mh));
        menue::menue_draw(ueber, sh.chrome, sh.menu, sh.col, sh.r.font, W, H, k.left ? 0 : 34, 0);
        const int64_t X0 = chrome::ud(double(mx)), Y0 = chrome::ud(double(my));
        const int64_t X1 = std::min<int64_t>(X0 + chrome::ud(double(mw)), int64_t(k.w));
        const int64_t Y1 = std::min<int64_t>(Y0 + chrome::ud(double(mh)), int64_t(k.h));
        ASSERT_LT(X0, X1);
        ASSERT_LT(Y0, Y1);
        for (int64_t y = Y0; y < Y1; y++)
            for (int64_t x = X0; x < X1; x++)
                if (sh.px(x, y) != uifx::rgb(ueber, x, y) && bad++ < 6)
                    ADD_FAILURE() << "menu " << k.pct << " at " << x << "," << y;
        EXPECT_EQ(bad, 0) << k.pct;
        if (Y1 < int64_t(k.h)) {
            EXPECT_EQ(sh.px(X1 - 1, Y1), 0x123456u);  // below the box: untouched
        }
        canvas::canvas_free(ueber);
        menue::menue_zu(sh.menu);
        canvas::canvas_free(kopf);
        canvas::canvas_free(leiste);
        chrome::upd_pill_setzen(0);
        chrome::dl_zahl_setzen(0);
        chrome::stern_setzen(0);
        chrome::zoom_pz_setzen(100);
    }
}

TEST(ChromeWindow, StripOnTheLeftOfAShortWindowDrawsNothing) {
    Shell sh(300, 30);
    chrome::reiter_umschalten(*sh.tabs);
    window::fill(sh.win, 0x123456, 0, 0, 300, 30);
    tamrel_app::zeichne_reiter();
    EXPECT_EQ(sh.px(5, 20), 0x123456u);
}

TEST(ChromeWindow, OverlayBoxes) {
    Shell sh(400, 300);
    sh.page(0x12AB34);
    int64_t py0 = tamrel_app::seite_y();  // 74
    // A box over the chrome and the page: page colour above the page area, page pixels in it.
    tamrel_app::grund_von_seite(sh.r.ueber, 10, 60, 50, 40);  // no canvas yet: nothing
    ASSERT_TRUE(canvas::canvas_init(sh.r.ueber, 400, 300));
    tamrel_app::grund_von_seite(sh.r.ueber, 10, 60, 50, 40);
    EXPECT_EQ(uifx::rgb(sh.r.ueber, 20, py0 - 1), sh.col.page);
    for (int64_t x = 10; x < 60; x++) {
        ASSERT_EQ(uifx::rgb(sh.r.ueber, x, py0), 0x12AB34u) << x;
        ASSERT_EQ(sh.r.ueber.pixels[(py0 * 400 + x) * 4 + 3], 255) << x;  // opaque
    }
    EXPECT_EQ(uifx::rgb(sh.r.ueber, 20, 58), 0u);  // outside the box: untouched
    // A hole is left as it was; the ground goes round it, page pixels and page colour alike.
    canvas::canvas_clear(sh.r.ueber, 0);
    tamrel_app::grund_ohne(sh.r.ueber, 10, 60, 50, 40, 20, py0 - 4, 40, py0 + 6);
    for (int64_t y = py0 - 6; y < py0 + 8; y++)
        for (int64_t x = 18; x < 42; x++) {
            const bool hole = x >= 20 && x < 40 && y >= py0 - 4 && y < py0 + 6;
            ASSERT_EQ(uifx::rgb(sh.r.ueber, x, y), hole ? 0u : (y < py0 ? sh.col.page : 0x12AB34u)) << x << "," << y;
        }
    // A page buffer smaller than the page area (right after a resize) is not used.
    sh.r.seite_px.len -= 4;
    tamrel_app::grund_von_seite(sh.r.ueber, 10, 60, 50, 40);
    EXPECT_EQ(uifx::rgb(sh.r.ueber, 20, py0 + 5), sh.col.page);
    // Out to the window: cut at the right edge; nothing from beyond it.
    canvas::canvas_clear(sh.r.ueber, 0xFF0000FF);
    window::fill(sh.win, 0x111111, 0, 0, 400, 300);
    tamrel_app::kasten_raus(sh.r.ueber, sh.r.ueber_px, sh.win, 380, 100, 50, 10, 400, 300, 0);
    EXPECT_EQ(sh.px(399, 105), 0x0000FFu);
    EXPECT_EQ(sh.px(379, 105), 0x111111u);
    EXPECT_EQ(sh.px(399, 110), 0x111111u);  // below the box
    window::fill(sh.win, 0x111111, 0, 0, 400, 300);
    tamrel_app::kasten_raus(sh.r.ueber, sh.r.ueber_px, sh.win, 400, 100, 50, 10, 400, 300, 0);
    tamrel_app::kasten_raus(sh.r.ueber, sh.r.ueber_px, sh.win, 10, 300, 50, 10, 400, 300, 0);
    for (int64_t y = 0; y < 300; y += 7)
        for (int64_t x = 0; x < 400; x += 7) ASSERT_EQ(sh.px(x, y), 0x111111u) << x << "," << y;
}

TEST(ChromeWindow, RowConversion) {
    uifx::Surface s(4, 3, 0xFF112233);
    canvas::canvas_set_raw(s.c, 1, 1, 0xFF0000FF);  // bytes R 0xFF... stored as given: ARGB word
    Buf b;
    mem::buf_init(b);
    ASSERT_TRUE(tamrel_app::to_bgrx_fenster(s.c, b, -1, 1, 6, 3, 0xAB777777));
    ASSERT_EQ(b.len, 6u * 3 * 4);
    const uint32_t* w = reinterpret_cast<const uint32_t*>(b.ptr);
    EXPECT_EQ(w[0], 0x777777u);  // left of the canvas: the fill, without its top byte
    EXPECT_EQ(w[1], 0x112233u);
    EXPECT_EQ(w[2], uifx::rgb(s.c, 1, 1));
    EXPECT_EQ(w[5], 0x777777u);
    EXPECT_EQ(w[6 * 2 + 1], 0x777777u);  // below the canvas
    ASSERT_TRUE(tamrel_app::to_bgrx(s.c, b, 0, 2, 0));
    EXPECT_EQ(b.len, 4u * 2 * 4);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(b.ptr)[5], uifx::rgb(s.c, 1, 1));
    mem::buf_free(b);
}

TEST(ChromeWindow, MenuAndPanelOverThePage) {
    Shell sh(800, 500);
    sh.page(0x00AA00);
    menue::menue_auf(sh.menu);
    window::fill(sh.win, 0, 0, 0, 800, 500);
    tamrel_app::zeichne_leiste(-1);
    int64_t x, y, w, h;
    menue::menu_rect(800, 500, 34, x, y, w, h);
    EXPECT_EQ(sh.px(x + 8, y + 8), sh.col.hover);  // row 0 highlighted
    EXPECT_EQ(sh.px(x + w / 2, y + 1), sh.col.bar);
    EXPECT_EQ(sh.px(x, y), 0x00AA00u);  // the rounded corner stands on the page
    EXPECT_EQ(sh.px(x - 1, y + 100), 0u);  // beside the box the window is untouched
    // A panel drawn after the menu lies above it; one opened far right moves left to fit.
    std::string adr = "file:///tmp/a.html";
    chrome::reiter_adr_setzen(*sh.tabs, 0, B(adr), adr.size());
    tamrel_app::tafel_karte(*sh.tabs, 0, 700);
    tamrel_app::zeichne_leiste(-1);
    int64_t px, pyy, pw, ph;
    chrome::tafel_rect(sh.r.font, 800, 500, 34, px, pyy, pw, ph);
    EXPECT_EQ(px + pw, 800);
    EXPECT_EQ(pyy, 70);
    EXPECT_EQ(sh.px(px + pw - 30, pyy + ph - 3), sh.col.bar);
    EXPECT_EQ(sh.px(x + 8, y + 8), sh.col.hover);  // the menu row still shows beside the panel
}

TEST(ChromeWindow, PageCaret) {
    Shell sh(400, 300);
    sh.r.dpr = 1.0;
    sh.caret[0] = 10;
    sh.caret[1] = 20;
    sh.caret[2] = 0.6;
    sh.caret[3] = 255;
    sh.caret[4] = 1;
    EXPECT_NE(tamrel_app::caret_schluessel(0, 0, 0), 0u);
    EXPECT_EQ(tamrel_app::caret_schluessel(1, 0, 0), 0u);  // the address field has the focus
    EXPECT_EQ(tamrel_app::caret_schluessel(0, 1, 0), 0u);
    window::fill(sh.win, 0xffffff, 0, 0, 400, 300);
    tamrel_app::caret_malen(sh.win, 400, 300, 0);
    int64_t py0 = tamrel_app::seite_y();
    EXPECT_EQ(sh.px(10, py0 + 20), 0xffffffu);  // 0.6 px high at ratio 1: not painted
    sh.r.dpr = 2.0;
    uint64_t k2 = tamrel_app::caret_schluessel(0, 0, 0);
    EXPECT_NE(k2, tamrel_app::caret_schluessel(0, 0, 1));
    tamrel_app::caret_malen(sh.win, 400, 300, 0);
    EXPECT_EQ(sh.px(20, py0 + 40), 0x0000FFu);  // colour 255 is blue
    EXPECT_EQ(sh.px(21, py0 + 40), 0x0000FFu);
    EXPECT_EQ(sh.px(22, py0 + 40), 0xffffffu);
    EXPECT_EQ(sh.px(20, py0 + 41), 0xffffffu);
    sh.caret_on = 0;
    EXPECT_EQ(tamrel_app::caret_schluessel(0, 0, 0), 0u);
}

TEST(Panels, SizeTexts) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 KB"},          {1, "1 KB"},          {1024, "1 KB"},        {1025, "2 KB"},
                 {1048575, "1024 KB"}, {1048576, "1,0 MB"}, {1572864, "1,5 MB"}, {10485759, "9,9 MB"},
                 {~uint64_t(0), "17592186044415,9 MB"}};
    for (const Case& c : cases) {
        Buf b;
        mem::buf_init(b);
        tamrel_app::groesse_anhaengen(b, c.bytes);
        EXPECT_EQ(S(b.ptr, b.len), c.text) << c.bytes;
        mem::buf_free(b);
    }
}

TEST(Panels, DownloadsNewestFirstAndStartingOver) {
    for (int i = 1; i <= 6; i++) {
        std::string name = "f" + std::to_string(i), path = "/home/u/Downloads/" + name + " (1)";
        tamrel_app::dl_merken(B(name), name.size(), B(path), path.size(), uint64_t(i) * 1024);
    }
    EXPECT_EQ(chrome::dl_zahl(), 6u);
    tamrel_app::tafel_dl(10);
    const Panel& p = chrome::tafel();
    ASSERT_EQ(p.zeilen, 8u);
    EXPECT_EQ(S(p.text + p.anfang[0], p.laenge[0]), "Downloads");
    EXPECT_EQ(S(p.text + p.anfang[1], p.laenge[1]), "f6 \xE2\x80\x94 6 KB");
    EXPECT_EQ(S(p.text + p.anfang[7], p.laenge[7]), "Ordner: /home/u/Downloads/");
    EXPECT_EQ(p.stark[7], 0u);
    std::string seventh = "g";
    tamrel_app::dl_merken(B(seventh), 1, B(seventh), 1, 5);
    tamrel_app::tafel_dl(10);
    EXPECT_EQ(p.zeilen, 2u);  // only that file; no folder without a slash
    EXPECT_EQ(chrome::dl_zahl(), 1u);
    chrome::tafel_zu();
}

// Site information: the secure texts only with the main document's own verified connection.
TEST(Panels, SiteInformation) {
    Shell sh(800, 500);
    auto lines = [] {
        std::vector<std::string> v;
        const Panel& p = chrome::tafel();
        for (uint64_t i = 0; i < p.zeilen; i++) v.push_back(S(p.text + p.anfang[i], p.laenge[i]));
        return v;
    };
    std::string adr = "https://Example.org/a/b";
    sh.set_field(adr);
    chrome::reiter_adr_setzen(*sh.tabs, 0, B(adr), adr.size());
    sh.r.sicher = 1;
    sh.r.zoom = 1.25;
    DocConn ok{1, 1, 3, 0, 0, {}, 11, 443};
    std::memcpy(ok.host, "example.org", 11);
    sh.r.doc = ok;
    tamrel_app::tafel_info(nullptr, 118);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Verbindung ist sicher", "Example.org", "Verschl\xC3\xBCsselt mit TLS 1.3",
                                                 "Zertifikat gepr\xC3\xBC" "ft (eigene Vertrauensliste)", "Zoom: 125 %"}));
    struct Broken {
        const char* why;
        void (*spoil)(Shell&);
    } broken[] = {
        {"handshake", [](Shell& s) { s.r.doc.tls_done = 0; }},
        {"certificate", [](Shell& s) { s.r.doc.cert_ok = 0; }},
        {"mixed content", [](Shell& s) { s.r.doc.mixed_blocked = 1; }},
        {"error page", [](Shell& s) { s.r.doc.error_page = 1; }},
        {"other host", [](Shell& s) { std::memcpy(s.r.doc.host, "exbmple.org", 11); }},
        {"typed text", [](Shell& s) { s.set_field("https://example.org/other"); }},
    };
    for (const Broken& b : broken) {
        sh.r.doc = ok;
        sh.set_field(adr);
        b.spoil(sh);
        tamrel_app::tafel_info(nullptr, 118);
        std::vector<std::string> l = lines();
        EXPECT_EQ(l[0], "Verbindung ist nicht sicher") << b.why;
        for (const std::string& s : l) EXPECT_EQ(s.find("Zertifikat"), std::string::npos) << b.why;
    }
    sh.r.doc = ok;
    sh.set_field("http://example.org");
    sh.r.sicher = 2;
    sh.r.zoom = 1.0;
    tamrel_app::tafel_info(nullptr, 118);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Verbindung ist nicht sicher", "example.org",
                                                 "Unverschl\xC3\xBCsselt (http) \xE2\x80\x93 Eingaben sind lesbar",
                                                 "Zoom: 100 %"}));
    sh.set_field("tamrel://neu");
    sh.r.sicher = 3;
    tamrel_app::tafel_info(nullptr, 118);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Tamrel-Seite (im Programm gebaut)", "neu", "Zoom: 100 %"}));
    sh.set_field("example.org/x");
    sh.r.sicher = 0;
    tamrel_app::tafel_info(nullptr, 118);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Verbindung ist nicht sicher", "example.org", "Zoom: 100 %"}));
    // The tab card: an empty title leaves only the address.
    tamrel_app::tafel_karte(*sh.tabs, 0, 50);
    EXPECT_EQ(lines(), (std::vector<std::string>{adr}));
    tamrel_app::tafel_karte(*sh.tabs, 3, 50);
    EXPECT_EQ(chrome::tafel_art(), chrome::PANEL_KARTE);
}

int64_t g_now = 1000;
int64_t fake_now() { return g_now; }

// Each head-row paint sets the security mark from the field's text through the viewport module's
// slot; the lock itself still needs the document's verified connection.
TEST(ChromeWindow, TheSecurityMarkFollowsTheField) {
    Shell sh(800, 300);
    tamrel_app::AdressFeld slot{&sh.feld, &sh.r.sicher};
    tamrel_app::sicht_adressfeld = &slot;
    tamrel_app::ist_intern_haken = tamrel_app::ist_intern_adresse;
    struct Case {
        const char* field;
        uint32_t mark;
    } cases[] = {
        {"", tamrel_app::SICHER_KEINE},
        {"https://example.org/", tamrel_app::SICHER_JA},
        {"http://example.org/", tamrel_app::SICHER_NEIN},
        {"tamrel://neu", tamrel_app::SICHER_INTERN},
        {"typed words", tamrel_app::SICHER_KEINE},
    };
    for (const Case& c : cases) {
        sh.set_field(c.field);
        sh.r.sicher = 9;
        tamrel_app::zeichne_leiste(-1);
        EXPECT_EQ(sh.r.sicher, c.mark) << c.field;
    }
    // Typed https text is no verified document: the not-secure mark shows where the field's
    // geometry leaves room for a mark (x 126 .. 140 of the head row below the tab row).
    auto err_px = [&sh] {
        int64_t n = 0;
        for (int64_t y = 34 + 10; y < 34 + 30; y++)
            for (int64_t x = 124; x < 142; x++) n += sh.px(x, y) == (sh.col.err & 0xFFFFFF);
        return n;
    };
    const std::string shown = "https://example.org/";
    chrome::reiter_adr_setzen(*sh.tabs, 0, B(shown), shown.size());
    sh.set_field("https://example.org/typed");
    tamrel_app::zeichne_leiste(-1);
    EXPECT_EQ(sh.r.sicher, tamrel_app::SICHER_JA);
    EXPECT_GT(err_px(), 10);
    sh.set_field("typed words");
    tamrel_app::zeichne_leiste(-1);
    EXPECT_EQ(err_px(), 0);
    tamrel_app::sicht_adressfeld = nullptr;
    tamrel_app::ist_intern_haken = nullptr;
}

TEST(Star, FollowsTheFieldAndToggles) {
    Shell sh(800, 300);
    RecordStore bm{};
    ASSERT_EQ(store::record_new(bm).status, 0u);
    tamrel_app::bookmark_store = &bm;
    tamrel_app::jetzt_quelle_setzen(fake_now);
    ProfilePaths none{};
    sh.set_field("");
    tamrel_app::stern_aus_adresse();
    EXPECT_EQ(chrome::stern_art(), 0u);
    EXPECT_EQ(tamrel_app::stern_umschalten(none), 0u);
    sh.set_field("tamrel://neu");
    tamrel_app::stern_aus_adresse();
    EXPECT_EQ(chrome::stern_art(), 0u);
    sh.set_field("https://a.example/");
    tamrel_app::stern_aus_adresse();
    EXPECT_EQ(chrome::stern_art(), 1u);
    EXPECT_EQ(tamrel_app::stern_umschalten(none), 1u);
    EXPECT_EQ(chrome::stern_art(), 2u);
    EXPECT_EQ(S(store::record_url(bm, 0), store::record_urln(bm, 0)), "https://a.example/");
    EXPECT_EQ(bm.title_lens[0], bm.url_lens[0]);  // an empty tab title: the address is the title
    // Letter case makes another bookmark.
    sh.set_field("https://A.example/");
    tamrel_app::stern_aus_adresse();
    EXPECT_EQ(chrome::stern_art(), 1u);
    // Removed and added again within the same second: bookmarked.
    g_now = 2000;
    sh.set_field("https://a.example/");
    EXPECT_EQ(tamrel_app::stern_umschalten(none), 1u);
    EXPECT_EQ(chrome::stern_art(), 1u);
    EXPECT_EQ(tamrel_app::stern_umschalten(none), 1u);
    EXPECT_EQ(chrome::stern_art(), 2u);
    // The star is drawn filled in the accent.
    tamrel_app::zeichne_leiste(-1);
    int64_t sx = chrome::stern_x(800);
    int64_t n = 0;
    for (int64_t y = 34 + 8; y < 34 + 32; y++)
        for (int64_t x = sx; x < sx + 28; x++) n += sh.px(x, y) == sh.col.akzent;
    EXPECT_GT(n, 40);
    tamrel_app::bookmark_store = nullptr;
    tamrel_app::jetzt_quelle_setzen(nullptr);
    store::record_free(bm);
    chrome::stern_setzen(0);
}

// A bookmark that cannot be saved (the profile takes no file) is not claimed: the star stays empty
// (or filled, for a removal), the store holds what the disk holds, and the answer says so.
TEST(Star, ASaveThatFailsIsTakenBack) {
    Shell sh(800, 300);
    RecordStore bm{};
    ASSERT_EQ(store::record_new(bm).status, 0u);
    tamrel_app::bookmark_store = &bm;
    tamrel_app::jetzt_quelle_setzen(fake_now);
    char tmpl[] = "/tmp/stern_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, base = dir + "/lesez";
    ProfilePaths p{};
    std::memcpy(p.lesez, base.c_str(), base.size() + 1);
    p.lesez_n = base.size();
    sh.set_field("https://b.example/");
    EXPECT_EQ(tamrel_app::stern_umschalten(p), 1u);  // saved
    EXPECT_EQ(chrome::stern_art(), 2u);
    // Both slots and their temporary files blocked by directories: no copy can be written.
    for (const char* slot : {".1", ".2", ".1.neu", ".2.neu"}) {
        ASSERT_EQ(0, std::system(("rm -rf '" + base + slot + "'").c_str()));
        ASSERT_EQ(0, mkdir((base + slot).c_str(), 0700));
        ASSERT_EQ(0, mkdir((base + slot + "/x").c_str(), 0700));
    }
    g_now = 3000;
    EXPECT_EQ(tamrel_app::stern_umschalten(p), 2u);  // the removal did not reach the disk
    EXPECT_EQ(chrome::stern_art(), 2u);
    EXPECT_EQ(bm.count, 1u);
    sh.set_field("https://c.example/");
    EXPECT_EQ(tamrel_app::stern_umschalten(p), 2u);  // nor does a new bookmark
    EXPECT_EQ(chrome::stern_art(), 1u);
    EXPECT_EQ(bm.count, 1u);
    EXPECT_EQ(tamrel_app::bookmark_changed, 0u);
    tamrel_app::bookmark_store = nullptr;
    tamrel_app::jetzt_quelle_setzen(nullptr);
    store::record_free(bm);
    chrome::stern_setzen(0);
    (void)!std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

// The lock needs the field's scheme, host and port as parsed to be the verified connection's.
TEST(ChromeWindow, SecureDocumentComparesHostAndPortAsParsed) {
    struct Case {
        const char* field;
        const char* host;
        uint16_t port;
        uint32_t secure;
    } cases[] = {
        {"https://localhost:8443/", "localhost", 8443, 1},
        {"https://LocalHost:8443/a?b", "localhost", 8443, 1},
        {"https://localhost/", "localhost", 443, 1},
        {"https://localhost:443/", "localhost", 443, 1},
        {"https://localhost:8443/", "localhost", 443, 0},
        {"https://localhost/", "localhost", 8443, 0},
        {"https://localhost.evil/", "localhost", 443, 0},
        {"http://localhost:443/", "localhost", 443, 0},
        {"https://[::1]:8443/", "[::1]", 8443, 1},
    };
    for (const Case& c : cases) {
        ShellRefs r{};
        Buf feld{};
        mem::buf_append(feld, reinterpret_cast<const uint8_t*>(c.field), std::strlen(c.field));
        r.feld = &feld;
        r.doc.tls_done = 1;
        r.doc.cert_ok = 1;
        r.doc.host_n = std::strlen(c.host);
        std::memcpy(r.doc.host, c.host, r.doc.host_n);
        r.doc.port = c.port;
        EXPECT_EQ(tamrel_app::doc_sicher(r), c.secure) << c.field << " against " << c.host << ":" << c.port;
        mem::buf_free(feld);
    }
}
