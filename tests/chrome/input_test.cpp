#include "chrome/input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chrome/chrome_bef.h"
#include "chrome/edit.h"
#include "chrome/ui_fixture.h"

namespace {

using namespace tamrel_app;

constexpr uint32_t KEY = backend::EV_KEY, CHR = backend::EV_CHAR, BTN = backend::EV_BUTTON;

TEST(InputRouting, ShortcutLetters) {
    struct Case {
        uint32_t c, state, letter;
    } cases[] = {{0x14, 0, 't'}, {'T', 4, 't'}, {'t', 4, 't'}, {'t', 0, 0}, {'1', 4, 0}, {0, 0, 0}, {27, 4, 0}};
    for (const Case& c : cases) EXPECT_EQ(strg_buchstabe(c.c, c.state), c.letter) << c.c;
}

TEST(InputRouting, UiPercentFromDpi) {
    Window w;
    window::window_new(w);
    struct Case {
        uint64_t dpi, pct;
    } cases[] = {{72, 75}, {96, 100}, {97, 101}, {120, 125}, {144, 150}, {40, 50}};
    for (const Case& c : cases) {
        window::set_dpi(w, c.dpi);
        EXPECT_EQ(ui_prozent(w), c.pct) << c.dpi;
    }
    window::set_dpi(w, 0);
    w.dpi = 0;
    EXPECT_EQ(ui_prozent(w), 100u);
}

struct Strip : ::testing::Test {
    std::unique_ptr<TabSet> t{new TabSet};
    Window w;
    void SetUp() override {
        chrome::reiter_neu(*t);
        chrome::reiter_init(*t);
        t->skala = 100;
        chrome::ui_skala_setzen(100);
        window::window_new(w);
    }
};

TEST_F(Strip, CaptionZonesOfTheOwnFrame) {
    t->rahmen = 1;
    rahmen_melden(w, *t, 1000);
    EXPECT_EQ(caption.frame_h, 34u);
    EXPECT_EQ(caption.button_l, 862u);
    EXPECT_EQ(caption.button_r, 1000u);
    EXPECT_GT(caption.click_x, 0u);
    rahmen_melden(w, *t, 100);
    EXPECT_EQ(caption.button_l, 0u);
    EXPECT_EQ(caption.button_r, 0u);
    t->lage = 1;
    rahmen_melden(w, *t, 1000);
    EXPECT_EQ(caption.frame_h, 0u);
    EXPECT_EQ(caption.click_x, 0u);
}

TEST_F(Strip, TabStripHitFromWindowPixels) {
    t->lage = 1;
    t->offen = 0;
    EXPECT_EQ(reiter_klick(*t, 800, 600, 20, 39), 0u);
    EXPECT_EQ(reiter_klick(*t, 800, 600, 20, 50), uint64_t(chrome::reiter_treffer(*t, 36, 560, 20, 10)));
    EXPECT_EQ(reiter_klick(*t, 800, 600, 36, 50), 0u);  // right of the collapsed column
    t->lage = 0;
    EXPECT_EQ(reiter_klick(*t, 800, 600, 10, 10), uint64_t(chrome::reiter_treffer(*t, 800, 34, 10, 10)));
    EXPECT_EQ(reiter_klick(*t, 800, 600, 10, 34), 0u);
    uint32_t (*max_state)(const Window&) = [](const Window&) -> uint32_t { return 1; };
    ist_max_haken = max_state;
    EXPECT_EQ(maxi_abgleichen(w, *t), 1u);
    EXPECT_EQ(t->maximiert, 1u);
    EXPECT_EQ(maxi_abgleichen(w, *t), 0u);
    ist_max_haken = nullptr;
}

std::vector<std::string> g_trace;
uint64_t g_repaints = 0;
uint64_t g_now = 10'000'000;

// The shell around the service: a window whose ring the test fills, the address text, its editor.
struct Service : ::testing::Test {
    Window w;
    std::unique_ptr<TabSet> tabs{new TabSet};
    std::unique_ptr<CommandBar> bar{new CommandBar};
    Buf adresse{};
    Editor e;
    ShellRefs r{};
    void SetUp() override {
        window::window_new(w);
        chrome::ui_skala_setzen(100);
        chrome::reiter_neu(*tabs);
        chrome::reiter_init(*tabs);
        tabs->skala = 100;
        tabs->lage = 1;  // the head row at the top of the window
        chrome::bef_neu(bar.get());
        mem::buf_init(adresse);
        mem::buf_append(adresse, "file:///x.html", 14);
        editor::editor_new(e);
        ASSERT_EQ(editor::editor_init(e, nullptr, 0), 1u);
        ASSERT_TRUE(edit_uebernehmen(e, adresse));
        r.win = &w;
        r.feld = &adresse;
        r.font = uifx::font();
        r.breite = 1000;
        r.hoehe = 600;
        r.reiter = tabs.get();
        r.befehle = bar.get();
        refs_setzen(&r);
        serve = ServeState{};
        serve.enabled = 1;
        serve.editor = &e;
        g_trace.clear();
        g_repaints = 0;
        sag_haken = [](const char* tag, uint64_t n, int64_t a, int64_t b) {
            g_trace.push_back(std::string(tag, n) + " " + std::to_string(a) + " " + std::to_string(b));
        };
        leiste_haken = [](double) { g_repaints++; };
        serve_uhr = [] { return g_now; };
    }
    void TearDown() override {
        refs_setzen(nullptr);
        serve = ServeState{};
        sag_haken = nullptr;
        leiste_haken = nullptr;
        serve_uhr = nullptr;
        editor::editor_free(e);
        mem::buf_free(adresse);
    }
    void push(uint32_t kind, uint32_t a, uint32_t state = 0, uint32_t x = 0, uint32_t y = 0) {
        backend::EventRing& ring = w.surface.ring;
        const uint64_t i = ring.write_pos;
        ring.kind[i] = kind;
        ring.a[i] = a;
        ring.x[i] = x;
        ring.y[i] = y;
        ring.state[i] = state;
        ring.write_pos = (i + 1) % backend::RING_SLOTS;
    }
    uint64_t waiting() const {
        const backend::EventRing& ring = w.surface.ring;
        return (ring.write_pos + backend::RING_SLOTS - ring.read_pos) % backend::RING_SLOTS;
    }
    std::string text() const { return std::string(reinterpret_cast<const char*>(adresse.ptr), adresse.len); }
    // Serves one call and answers what was deferred (0 none), clearing it as the main loop would.
    uint32_t run() {
        eingabe_schnell();
        const uint32_t d = serve.deferred_kind;
        serve.deferred_kind = 0;
        return d;
    }
};

TEST_F(Service, OnlyKeysCharactersAndButtonsCountAsWaiting) {
    push(backend::EV_MOTION, 0);
    push(backend::EV_EXPOSE, 0);
    EXPECT_EQ(eingabe_wartet(), 0u);
    push(CHR, 'a');
    EXPECT_EQ(eingabe_wartet(), 1u);
    EXPECT_EQ(waiting(), 3u);  // the test only looks
}

TEST_F(Service, AnUnfocusedFieldDefersTypingAndHoldsTheRest) {
    push(CHR, 'a');
    push(CHR, 'b');
    eingabe_schnell();
    EXPECT_EQ(serve.deferred_kind, CHR);
    EXPECT_EQ(w.ev_a, uint32_t('a'));  // the event's data stays in the window's current event
    EXPECT_EQ(waiting(), 1u);
    eingabe_schnell();  // until the main loop takes it, nothing more leaves the ring
    EXPECT_EQ(waiting(), 1u);
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0], "SCHNELL-AUS 1 6");
    EXPECT_EQ(serve.deferrals, 1u);
    EXPECT_EQ(g_repaints, 0u);
}

// Behind a held event, exposes are answered and hover motion dropped; a drag's motion and input
// stay behind it in order, and the held event keeps its data.
TEST_F(Service, ExposesBehindAHeldEventAreAnswered) {
    push(CHR, 'a');
    push(backend::EV_EXPOSE, 0);
    push(backend::EV_MOTION, 0, 0, 5, 5);
    push(backend::EV_EXPOSE, 0);
    push(backend::EV_MOTION, 0, backend::MOD_LEFT_HELD, 6, 6);
    push(backend::EV_EXPOSE, 0);
    eingabe_schnell();
    EXPECT_EQ(serve.deferred_kind, CHR);
    const uint64_t shown = window::present_n();
    eingabe_schnell();
    EXPECT_EQ(window::present_n(), shown + 1);  // one presentation for both exposes
    EXPECT_EQ(waiting(), 2u);                   // the drag's motion and what follows it
    EXPECT_EQ(serve.deferred_kind, CHR);
    EXPECT_EQ(w.ev_kind, CHR);
    EXPECT_EQ(w.ev_a, uint32_t('a'));
    EXPECT_EQ(serve.served, 0u);
    EXPECT_EQ(g_repaints, 0u);  // the head row is not drawn again
}

// A held wheel notch scrolls only the page: Ctrl+L and typing behind it are served, further
// notches the same way join it, and the first event to hold besides it stays in the ring.
TEST_F(Service, FieldInputBehindAHeldWheelNotchIsServed) {
    push(BTN, 5);
    push(BTN, 5);
    push(CHR, 0x0C, 4);
    push(backend::EV_EXPOSE, 0);
    push(BTN, 5);
    push(CHR, 'a');
    push(KEY, 116);  // Down: not an editing key, so it would be held too
    push(CHR, 'b');
    const uint64_t shown = window::present_n();
    eingabe_schnell();
    EXPECT_EQ(serve.deferred_kind, BTN);
    EXPECT_EQ(w.ev_kind, BTN);  // the held notch's data
    EXPECT_EQ(w.ev_a, 5u);
    EXPECT_EQ(serve.rad_mehr, 2u);
    EXPECT_EQ(text(), "a");
    EXPECT_EQ(serve.field_focus, 1u);
    EXPECT_EQ(serve.served, 2u);
    EXPECT_EQ(serve.deferrals, 1u);
    EXPECT_EQ(g_repaints, 1u);
    EXPECT_EQ(window::present_n(), shown + 2);  // the expose and the frame
    EXPECT_EQ(waiting(), 2u);
    EXPECT_EQ(w.surface.ring.kind[w.surface.ring.read_pos], KEY);
    eingabe_schnell();  // the Down key stays first in line
    EXPECT_EQ(waiting(), 2u);
    EXPECT_EQ(g_repaints, 1u);
    EXPECT_EQ(w.ev_a, 5u);
    // The other direction, a resize and a drag wait behind the held notch.
    for (uint32_t kind : {BTN, uint32_t(backend::EV_RESIZE), uint32_t(backend::EV_MOTION)}) {
        w.surface.ring.read_pos = w.surface.ring.write_pos;
        push(kind, kind == BTN ? 4 : 0, kind == backend::EV_MOTION ? backend::MOD_LEFT_HELD : 0);
        push(CHR, 'c');
        eingabe_schnell();
        EXPECT_EQ(waiting(), 2u) << kind;
        EXPECT_EQ(text(), "a");
    }
}

TEST_F(Service, FocusedFieldTakesTypingAndEditingKeys) {
    serve.field_focus = 1;
    textbuf::tb_end(e.text, 0);
    for (uint32_t c : {uint32_t('/'), 0xD83Du, 0xDE00u}) push(CHR, c);  // a surrogate pair joins
    push(KEY, 113, 1);  // Shift+Left
    push(backend::EV_MOTION, 0);
    push(backend::EV_RESIZE, 0, 0, 0, 0);
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(text(), "file:///x.html/\xF0\x9F\x98\x80");
    EXPECT_EQ(serve.served, 4u);
    EXPECT_EQ(g_repaints, 1u);  // one repaint per call
    EXPECT_EQ(r.sel_a, 15u);
    EXPECT_EQ(r.sel_b, 19u);
    EXPECT_EQ(r.caret_an, 1u);
    EXPECT_EQ(serve.resize_pending, 1u);
    struct Case {
        uint32_t kind, a, state, deferred;
    } cases[] = {
        {KEY, 36, 0, KEY},          // Return: the main loop completes and loads
        {KEY, 116, 0, KEY},         // Down: not an editing key
        {KEY, 23, 0, 0},            // Tab is consumed
        {CHR, 'a', 4, 0},           // Ctrl+A, C, X, V, Z, Y are the editor's
        {CHR, 'C', 4, 0},  {CHR, 0x18, 0, 0}, {CHR, 'v', 4, 0}, {CHR, 'z', 4, 0}, {CHR, 'y', 4, 0},
        {CHR, 't', 4, CHR},         // the shell's shortcuts
        {CHR, 0x0B, 4, CHR},        // Ctrl+K as a control character
        {CHR, 0x1B, 0, CHR},
        {backend::EV_CLOSE, 0, 0, backend::EV_CLOSE},
        {backend::EV_THEME, 0, 0, backend::EV_THEME},
    };
    for (const Case& c : cases) {
        push(c.kind, c.a, c.state);
        EXPECT_EQ(run(), c.deferred) << c.kind << " " << c.a;
        EXPECT_EQ(waiting(), 0u);
    }
    push(KEY, 9);  // Escape leaves the field at once
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(serve.field_focus, 0u);
    EXPECT_EQ(serve.focus_changed, 1u);
    EXPECT_EQ(r.fokus, 0u);
}

// Ctrl+L touches only the field: it is served, so the typing behind it need not wait for the
// main loop, whether Ctrl+L comes as a control character or as a letter with Ctrl.
TEST_F(Service, CtrlLFocusesTheFieldAndTheTypingFollows) {
    for (uint32_t l : {0x0Cu, uint32_t('l'), uint32_t('L')}) {
        serve.field_focus = 0;
        r.fokus = 0;
        textbuf::tb_end(e.text, 0);
        push(CHR, l, 4);
        push(CHR, 'a');
        push(CHR, 'b');
        EXPECT_EQ(run(), 0u) << l;
        EXPECT_EQ(waiting(), 0u);
        EXPECT_EQ(text(), "ab");  // the selected text was replaced
        EXPECT_EQ(serve.field_focus, 1u);
        EXPECT_EQ(serve.focus_changed, 1u);
        EXPECT_EQ(r.fokus, 1u);
        EXPECT_EQ(g_repaints, 1u);
        g_repaints = 0;
        mem::buf_clear(adresse);
        mem::buf_append(adresse, "file:///x.html", 14);
    }
    push(CHR, 0x0C, 4);  // again while focused: all selected
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(e.text.anchor, 0u);
    EXPECT_EQ(e.text.caret, 14u);
}

TEST_F(Service, ClicksIntoTheField) {
    // The field spans x 118 .. 118 + feld_w at y 6 .. 34 of the head row (here at the top).
    push(BTN, 1, 0, 300, 20);
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(serve.field_focus, 1u);
    EXPECT_EQ(serve.focus_changed, 1u);
    EXPECT_EQ(r.fokus, 1u);
    EXPECT_EQ(e.text.anchor, 0u);  // the first click selects everything
    EXPECT_EQ(e.text.caret, 14u);
    push(BTN, 1, 0, 131, 20);  // the second places the caret (near the text's start)
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(e.text.caret, e.text.anchor);
    EXPECT_LT(e.text.caret, 3u);
    r.sicher = 1;
    push(BTN, 1, 0, 125, 20);  // the security mark
    EXPECT_EQ(run(), BTN);
    push(BTN, 1, 0, 10, 20);  // a head-row button
    EXPECT_EQ(run(), BTN);
    // Middle and right presses act as the left one; the wheel is never the field's.
    for (uint32_t b : {2u, 3u}) {
        push(BTN, b, 0, 300, 20);
        EXPECT_EQ(run(), 0u) << b;
    }
    push(BTN, 4, 0, 300, 20);
    EXPECT_EQ(run(), BTN);
    tabs->lage = 0;  // the strip on top: the head row moves down by its height
    push(BTN, 1, 0, 300, 20);
    EXPECT_EQ(run(), BTN);
}

TEST_F(Service, OpenOverlaysTakeNothing) {
    serve.field_focus = 1;
    bar->offen = 1;
    push(CHR, 'a');
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(waiting(), 1u);
    EXPECT_EQ(g_trace.back(), "SCHNELL-AUS 2 0");
    bar->offen = 0;
    MainMenu open{};
    open.offen = 1;
    main_menu = &open;
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(waiting(), 1u);
    main_menu = nullptr;
    serve.enabled = 0;  // before the editor exists the service returns at once
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(waiting(), 1u);
}

TEST_F(Service, AFullRingIsServedInOneCall) {
    serve.field_focus = 1;
    for (int i = 0; i < 63; i++) push(CHR, 'q');
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(waiting(), 0u);
    EXPECT_EQ(serve.served, 63u);
    EXPECT_EQ(g_repaints, 1u);
}

TEST(AddressFieldShell, KeyMappingWidthAndTabAddress) {
    struct Case {
        uint32_t code, key;
    } keys[] = {{113, 1}, {114, 2}, {110, 3}, {115, 4}, {22, 5}, {119, 6}, {36, 7}, {9, 8}, {23, 9}, {65, 0}};
    for (const Case& c : keys) EXPECT_EQ(taste_nach_edit(c.code), c.key) << c.code;
    EXPECT_EQ(mods_nach_edit(1 | 4 | 8), 5u);
    chrome::ui_skala_setzen(125);
    EXPECT_EQ(chrome::ul(1280), 1024);
    EXPECT_EQ(edit_breite(1280, 1), chrome::feld_text_breite_s(1024, 1));
    EXPECT_EQ(edit_breite(1280, 0) - edit_breite(1280, 1), 20.0);
    chrome::ui_skala_setzen(100);
    // Switching to a tab whose address is shorter than the caret puts the caret at its end.
    std::unique_ptr<TabSet> t(new TabSet);
    chrome::reiter_neu(*t);
    chrome::reiter_init(*t);
    chrome::reiter_adr_setzen(*t, 0, reinterpret_cast<const uint8_t*>("a.example"), 9);
    Buf adresse{};
    mem::buf_init(adresse);
    mem::buf_append(adresse, "https://long.example/path", 25);
    Editor e;
    editor::editor_new(e);
    ASSERT_EQ(editor::editor_init(e, nullptr, 0), 1u);
    ASSERT_TRUE(edit_uebernehmen(e, adresse));
    EXPECT_GE(adresse.cap, ADR_CAP);
    textbuf::tb_end(e.text, 0);
    reiter_laden(*t, adresse, e);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(adresse.ptr), adresse.len), "a.example");
    EXPECT_EQ(e.text.caret, 9u);
    // The field holds at most ADR_CAP bytes, whatever the Buf's capacity.
    EXPECT_EQ(e.text.capacity, ADR_CAP);
    editor::editor_free(e);
    mem::buf_free(adresse);
}

}  // namespace
