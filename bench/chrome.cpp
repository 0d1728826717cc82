// A full repaint of the browser's chrome into an off-screen window: the head row with a focused
// address field, the tab strip with 32 titled tabs, and the open main menu over the page, at UI
// scale 1 (1280 x 800) and 2 (2560 x 1600). Text and icons are rasterised afresh every time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chrome/fenster.h"
#include "text/metrics.h"

namespace {

// A Fixture assembles a window, the chrome, a colour set, 32 tabs, an open menu and the address
// text, then publishes them to the drawing code through refs_setzen and main_menu. Those two and
// the UI scale are state outside the fixture, so its destructor clears the first two and puts the
// scale back to 100. Each benchmark builds one fixture, checks ok, and times nothing but the
// zeichne_ calls.
std::vector<uint8_t> read_file(const char* path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path, "rb");
    // An unreadable file comes back as an empty vector, which the constructor takes as a failed
    // set-up.
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// The reference block r points at sibling members, so a Fixture must stay where it was built and
// must outlive the drawing. ok turns true only at the end of the constructor; an early return
// leaves it false.
struct Fixture {
    Window win;
    Chrome chrome;
    ColorSet col;
    std::unique_ptr<TabSet> tabs{new TabSet};
    MainMenu menu;
    Buf feld;
    ShellRefs r{};
    // Declared before font, so it is destroyed after it: the bytes passed by pointer to
    // fontset_load last as long as the font set.
    std::vector<uint8_t> font_bytes;
    std::unique_ptr<FontSet> font{new FontSet};
    bool ok = false;

    Fixture(uint64_t w, uint64_t h, double pct, uint32_t lage) {
        font_bytes = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        metrics::fontset_new(*font);
        if (font_bytes.empty() || !metrics::fontset_load(*font, font_bytes.data(), font_bytes.size())) return;
        chrome::ui_skala_setzen(pct);
        window::window_new(win);
        if (!window::open_window(win, false, true) || !window::make(win, w, h)) return;
        chrome::chrome_new(chrome);
        if (!chrome::chrome_init(chrome, w, h)) return;
        theme::colors_light(col);
        chrome::reiter_neu(*tabs);
        chrome::reiter_init(*tabs);
        for (int i = 0; i < 32; i++) {
            // Tab 0 is titled as reiter_init leaves it; the other 31 are opened here, each just
            // before its title is set.
            if (i > 0) chrome::reiter_auf(*tabs);
            // The escapes spell an en dash and a u with umlaut in UTF-8. A hex escape runs on over
            // following hex digits, so the space and the r after them matter.
            std::string t = "Seite " + std::to_string(i) + " \xE2\x80\x93 ein Titel, der gek\xC3\xBCrzt wird";
            chrome::reiter_titel_setzen(*tabs, uint64_t(i), reinterpret_cast<const uint8_t*>(t.data()), t.size());
        }
        chrome::reiter_setz_aktiv(*tabs, 3);
        chrome::reiter_setz_lage(*tabs, lage);
        menue::menue_neu(menu);
        menue::menue_auf(menu);
        mem::buf_init(feld);
        std::string a = "https://www.example.org/pfad/zu/einer/seite?mit=anfrage";
        mem::buf_append(feld, a.data(), a.size());
        canvas::canvas_new(r.ueber);
        r.win = &win;
        r.chrome = &chrome;
        r.farben = &col;
        r.font = font.get();
        r.feld = &feld;
        r.breite = w;
        r.hoehe = h;
        r.fokus = 1;
        // The caret counts bytes and stands behind the last one, here at 55.
        r.caret = a.size();
        r.caret_an = 1;
        r.zurueck = 1;
        r.seitenfarbe = col.page;
        r.kasten_farbe = col.page;
        r.reiter = tabs.get();
        r.zoom = 1.25;
        r.dpr = 1.0;
        tamrel_app::refs_setzen(&r);
        tamrel_app::main_menu = &menu;
        ok = true;
    }
    ~Fixture() {
        // The outside pointers are withdrawn first, while the objects they name still exist.
        tamrel_app::refs_setzen(nullptr);
        tamrel_app::main_menu = nullptr;
        canvas::canvas_free(r.ueber);
        for (Buf* b : {&r.ueber_px, &feld}) mem::buf_free(*b);
        chrome::chrome_free(chrome);
        window::close_window(win);
        chrome::ui_skala_setzen(100);
    }
};

void BM_ChromeRepaint(benchmark::State& state) {
    const double pct = double(state.range(0));
    // The window grows with the scale, so 200 percent shows the same layout on four times the
    // pixels.
    const uint64_t w = uint64_t(1280 * pct / 100), h = uint64_t(800 * pct / 100);
    Fixture f(w, h, pct, uint32_t(state.range(1)));
    if (!f.ok) {
        state.SkipWithError("no DejaVu Sans or no off-screen window");
        return;
    }
    for (auto _ : state) {
        tamrel_app::zeichne_leiste(-1);
        // Reading one pixel after the repaint gives the loop a result that depends on the window's
        // contents.
        benchmark::DoNotOptimize(window::pixels(f.win)[w * 20]);
    }
}
// Args: UI scale percent, strip side (0 top row, 1 left column).
BENCHMARK(BM_ChromeRepaint)->Args({100, 0})->Args({200, 0})->Args({100, 1})->Args({200, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The parts alone: the tab strip, then the menu overlay.
void BM_ChromeParts(benchmark::State& state) {
    const double pct = double(state.range(0));
    const uint64_t w = uint64_t(1280 * pct / 100), h = uint64_t(800 * pct / 100);
    Fixture f(w, h, pct, uint32_t(state.range(1)));
    if (!f.ok) {
        state.SkipWithError("no DejaVu Sans or no off-screen window");
        return;
    }
    for (auto _ : state) {
        // No full repaint comes before either call, so the figure belongs to the one part that
        // range(2) selects.
        if (state.range(2) == 0) tamrel_app::zeichne_reiter();
        else tamrel_app::zeichne_menue();
    }
}
// Args: UI scale percent, strip side, part (0 the tab strip, 1 the menu).
BENCHMARK(BM_ChromeParts)
    ->Args({200, 0, 0})
    ->Args({200, 0, 1})
    ->Args({200, 1, 0})
    ->Args({200, 1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
