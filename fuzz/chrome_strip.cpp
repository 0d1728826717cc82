// Hostile page titles, addresses, favicons and field states drawn by the chrome: any bytes as
// titles (stray continuation bytes, cut sequences), any favicon size, any selection and caret
// offsets, the strip on either side at any UI scale, and the tab card panel. Nothing may crash,
// read or write out of bounds, or hang.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "chrome/chrome.h"
#include "chrome/menue.h"
#include "text/metrics.h"

#include "fuzz_reader.h"

namespace {

// These bytes stay at file scope and are not changed after loading, so the pointer given to
// fontset_load remains valid for later inputs.
std::vector<uint8_t> g_font;
FontSet* g_set = nullptr;

// The set is cached even when the font file can't be opened, so the disk is tried once per process
// and drawing then goes on with a set that holds no loaded font.
const FontSet* font() {
    if (g_set) return g_set;
    FILE* f = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    g_set = new FontSet;
    metrics::fontset_new(*g_set);
    if (f) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) g_font.insert(g_font.end(), buf, buf + n);
        std::fclose(f);
        (void)metrics::fontset_load(*g_set, g_font.data(), g_font.size());
    }
    return g_set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader r{data, size};
    // Gives a scale of 100, 150, 200 or 250.
    chrome::ui_skala_setzen(100 + (r.u8() % 4) * 50);
    // One TabSet serves every input, so it is set up again before use to keep tabs from carrying
    // over.
    static std::unique_ptr<TabSet> t(new TabSet);
    chrome::reiter_neu(*t);
    chrome::reiter_init(*t);
    uint32_t tabs = 1 + r.u8() % 40;
    for (uint32_t i = 1; i < tabs; i++) chrome::reiter_auf(*t);
    for (uint64_t i = 0; i < t->zahl && r.n > 0; i++) {
        uint32_t n = r.u8() % 64;
        const uint8_t* s = r.p;
        // The length is cut to what is left, and the reader is advanced by hand because the bytes
        // are passed in place: n = 50 with 10 bytes left takes 10 and leaves r.n at 0.
        uint64_t take = n < r.n ? n : r.n;
        r.p += take;
        r.n -= take;
        if (r.u8() & 1)
            chrome::reiter_titel_setzen(*t, i, s, take);
        else
            chrome::reiter_adr_setzen(*t, i, s, take);
    }
    // Sides run from 0 to 69 at four bytes a pixel, so 0 passes an empty icon.
    uint64_t fn = r.u8() % 70;
    std::vector<uint8_t> fav(fn * fn * 4);
    for (uint8_t& b : fav) b = r.u8();
    // The index goes up to 39 whatever the tab count, so it can name a tab that was not opened.
    chrome::reiter_fav_setzen(*t, r.u8() % 40, fav.data(), fn);
    chrome::reiter_setz_aktiv(*t, r.u8());
    if (r.u8() & 1) chrome::reiter_umschalten(*t);
    chrome::reiter_setz_offen(*t, r.u8() & 1);
    chrome::reiter_rahmen_setzen(*t, r.u8() & 1);
    chrome::stern_setzen(r.u8() % 3);
    chrome::zoom_pz_setzen(r.u8() * 3);
    chrome::upd_pill_setzen(r.u8() % 4);

    const int64_t pw = 1 + r.u8() * 4, ph = 1 + r.u8() * 2;
    // Either a canvas of its own or, as the window draws it, rows of a wider buffer in B, G, R order.
    const bool in_place = r.u8() & 1;
    std::vector<uint32_t> back;
    Canvas cv;
    canvas::canvas_new(cv);
    if (in_place) {
        // Rows are seven pixels wider than the drawn area, so stride and width differ; the clip
        // below limits drawing to pw.
        back.assign(size_t(pw + 7) * size_t(ph), 0x123456u);
        if (!canvas::canvas_attach(cv, reinterpret_cast<uint8_t*>(back.data()), pw + 7, ph)) return 0;
        if (!canvas::clip_push_rect(cv, 0, 0, double(pw), double(ph))) return 0;
    } else if (!canvas::canvas_init(cv, pw, ph)) {
        return 0;
    }
    Chrome c;
    chrome::chrome_new(c);
    if (chrome::chrome_init(c, uint64_t(pw), uint64_t(ph))) {
        c.bgr = in_place ? 1 : 0;
        ColorSet col;
        theme::colors_dark(col);
        chrome::ui_breite(uint64_t(pw));
        int64_t W = chrome::ul(double(pw)), H = chrome::ul(double(ph));
        uint32_t hover = r.u32() % 400;
        chrome::reiter_draw(cv, c, *t, col, font(), W, H, hover);
        uint64_t an = chrome::reiter_adr_n(*t, 0);
        const uint8_t* a = chrome::reiter_adr_p(*t, 0);
        chrome::chrome_draw(cv, c, col, font(), W, nullptr, 0, r.u8() & 1, a, an, 1, 1, r.u8() % 10, 1, r.u8() % 4,
                            r.num());
        // The three offsets are raw 32-bit values, not reduced to the address length an.
        chrome::chrome_draw_sel(cv, c, col, font(), W, a, an, r.u32(), r.u32(), r.u32(), 1, r.u8() % 4, r.num());
        chrome::tafel_auf(chrome::PANEL_KARTE, r.u32());
        for (uint64_t i = 0; i < t->zahl && i < 10; i++) chrome::tafel_zeile(t->titel[i], t->titel_n[i], i & 1);
        int64_t x, y, w, h;
        // Fills in the rectangle that tafel_draw takes next, after the rows have been added.
        chrome::tafel_rect(font(), W, H, chrome::oben_hoehe(*t), x, y, w, h);
        chrome::tafel_draw(cv, c, col, font(), x, y, w, h);
        MainMenu m;
        menue::menue_neu(m);
        menue::menue_auf(m);
        menue::menue_draw(cv, c, m, col, font(), W, H, chrome::oben_hoehe(*t), r.u8() % 10);
        (void)chrome::reiter_treffer(*t, W, H, int64_t(r.u32() % 3000) - 100, int64_t(r.u32() % 3000) - 100);
        (void)chrome::chrome_treffer(W, int64_t(r.u32() % 3000) - 100, int64_t(r.u8()) - 20);
        chrome::tafel_zu();
    }
    chrome::chrome_free(c);
    // An attached canvas draws into memory owned by back, so it is detached, not freed.
    if (in_place) canvas::canvas_detach(cv);
    else canvas::canvas_free(cv);
    // Resets the width set above, which outlives this call.
    chrome::ui_breite(0);
    return 0;
}
