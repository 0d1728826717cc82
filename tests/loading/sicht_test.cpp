// The viewport, the zoom steps and ratios, the security mark and address completion.
#include "loading/sicht.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chrome/chrome.h"
#include "chrome/input.h"
#include "shell/window.h"

namespace {

using namespace tamrel_app;

struct Sicht : ::testing::Test {
    void TearDown() override {
        view_scale = {1, 1, 1, 1};
        sicht_tabs = nullptr;
        schalter_zoom = 0;
    }
};

TEST_F(Sicht, ViewportWithAndWithoutATabSet) {
    EXPECT_EQ(sicht_w(1280), 1280);
    EXPECT_EQ(sicht_h(800), 760);
    EXPECT_EQ(sicht_h(10), 16);  // not taller than the head row: 16
    EXPECT_EQ(sicht_h(56), 16);
    EXPECT_EQ(sicht_h(57), 17);
    view_scale.ui_scale = 1.5;
    EXPECT_EQ(sicht_h(800), 740);
    std::unique_ptr<TabSet> left(new TabSet);
    chrome::reiter_neu(*left);
    chrome::reiter_init(*left);
    left->lage = 1;  // the strip as an expanded column at the left
    left->offen = 1;
    sicht_tabs = left.get();
    EXPECT_EQ(sicht_w(1280), 1280 - 360);
    EXPECT_EQ(sicht_h(800), 740);
    view_scale.ui_scale = 1;
    view_scale.dpr = 1.25;
    EXPECT_DOUBLE_EQ(css_w(1280), 1040 / 1.25);
    EXPECT_DOUBLE_EQ(css_h(800), 760 / 1.25);
}

TEST_F(Sicht, ZoomStepsThroughTheLevels) {
    view_scale.sys_ratio = 2;
    EXPECT_EQ(zoom_stufe(1), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.1);
    EXPECT_DOUBLE_EQ(view_scale.dpr, 2.2);
    EXPECT_EQ(zoom_stufe(1), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.25);
    EXPECT_EQ(zoom_prozent(), 125u);
    view_scale.page_zoom = 0.25;
    EXPECT_EQ(zoom_stufe(-1), 0);
    view_scale.page_zoom = 5;
    EXPECT_EQ(zoom_stufe(1), 0);
    view_scale.page_zoom = 1.05;  // not a level: the next one in the wanted direction
    EXPECT_EQ(zoom_stufe(1), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.1);
    view_scale.page_zoom = 1.05;
    EXPECT_EQ(zoom_stufe(-1), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.0);
    view_scale.page_zoom = 2;
    EXPECT_EQ(zoom_stufe(0), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.0);
    EXPECT_EQ(zoom_stufe(0), 0);
    view_scale.page_zoom = 0.33;
    EXPECT_EQ(zoom_prozent(), 33u);
}

TEST_F(Sicht, RatiosFromTheWindowAndTheZoomSwitch) {
    Window w;
    window::window_new(w);
    window::set_dpi(w, 144);
    view_scale.page_zoom = 1.5;
    schalter_zoom = 2;
    zoom_dpr_lesen(w);
    EXPECT_EQ(ui_prozent(w), 150u);
    EXPECT_DOUBLE_EQ(view_scale.ui_scale, 1.5);
    EXPECT_DOUBLE_EQ(view_scale.sys_ratio, 2);
    EXPECT_DOUBLE_EQ(view_scale.dpr, 3);
    window::set_dpi(w, 48);  // below 100 %: the chrome keeps scale 1
    schalter_zoom = 0;
    zoom_dpr_lesen(w);
    EXPECT_DOUBLE_EQ(view_scale.ui_scale, 1);
    EXPECT_DOUBLE_EQ(view_scale.dpr, 1.5);
}

TEST(Sicher, TheMarkFollowsTheScheme) {
    auto mark = [](const char* a) { return sicherheit_von(reinterpret_cast<const uint8_t*>(a), std::strlen(a)); };
    EXPECT_EQ(mark(""), SICHER_KEINE);
    EXPECT_EQ(mark("https://example.org/"), SICHER_JA);
    EXPECT_EQ(mark("HTTPS://example.org/"), SICHER_JA);
    EXPECT_EQ(mark("http://example.org/"), SICHER_NEIN);
    EXPECT_EQ(mark("no address at all"), SICHER_KEINE);
    ist_intern_haken = [](const uint8_t* a, uint64_t n) { return n > 6 && std::memcmp(a, "about:", 6) == 0; };
    EXPECT_EQ(mark("about:blank"), SICHER_INTERN);
    ist_intern_haken = nullptr;
    // The chrome's field: nothing happens without it.
    sicher_setzen();
    Buf addr;
    mem::buf_init(addr);
    mem::buf_append(addr, "https://a.b/", 12);
    uint32_t m = 9;
    AdressFeld f = {&addr, &m};
    sicht_adressfeld = &f;
    sicher_setzen();
    EXPECT_EQ(m, SICHER_JA);
    addr.len = 0;
    sicher_setzen();
    EXPECT_EQ(m, SICHER_KEINE);
    sicht_adressfeld = nullptr;
    mem::buf_free(addr);
}

TEST(Adresse, TypedAddressesGetTheirScheme) {
    struct Case {
        std::string typed, want;
    } cases[] = {
        {"example.org", "https://example.org"},
        {"example.org/a/b?c#d", "https://example.org/a/b?c#d"},
        {"Example.ORG:8443/x", "https://Example.ORG:8443/x"},
        {"intranet:8080/x", "http://intranet:8080/x"},
        {"localhost", "http://localhost"},
        {"192.168.1.1/admin", "http://192.168.1.1/admin"},
        {"drucker.LOCAL/status", "http://drucker.LOCAL/status"},
        {"[2001:4860::1]/x", "http://[2001:4860::1]/x"},
        {"host:", "http://host:"},  // a colon at the end counts as a port
        {"/pfad", "http:///pfad"},  // an empty host
        {"example.org/x://y", "https://example.org/x://y"},  // "://" after the first "/"
        // Left as typed: a scheme, or a colon followed by a letter.
        {"https://example.org", "https://example.org"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"about:blank", "about:blank"},
        {"[fe80:abc::1]/x", "[fe80:abc::1]/x"},
        {"", ""},
        {std::string(901, 'a'), std::string(901, 'a')},
    };
    for (const Case& c : cases) {
        Buf b;
        mem::buf_init(b);
        mem::buf_append(b, c.typed.data(), c.typed.size());
        EXPECT_EQ(adresse_ergaenzen(b), c.want != c.typed ? 1 : 0) << c.typed;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), c.want);
        mem::buf_free(b);
    }
    Buf b;
    mem::buf_init(b);
    mem::buf_append(b, std::string(900, 'a').data(), 900);  // 900 bytes still completes
    EXPECT_EQ(adresse_ergaenzen(b), 1);
    mem::buf_free(b);
}

}  // namespace
