// The viewport, the zoom steps and ratios.
#include "loading/sicht.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chrome/chrome.h"
#include "chrome/input.h"
#include "platform/window.h"

namespace {

using namespace tamrel_app;

// The scales, the tab set pointer and the zoom switch are globals, so they go back to neutral
// after each test. Without this, the pointer would still name a TabSet that the test body has
// already freed.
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
    // The head row grows with the chrome scale: 40 at scale 1, 60 at 1.5.
    EXPECT_EQ(sicht_h(800), 740);
    std::unique_ptr<TabSet> left(new TabSet);
    chrome::reiter_neu(*left);
    chrome::reiter_init(*left);
    left->lage = 1;  // the strip as an expanded column at the left
    left->offen = 1;
    sicht_tabs = left.get();
    // The column takes 240 times the chrome scale, so 360 here and 240 at scale 1, which leaves
    // the 1040 used below.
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
    // The ratio follows the step as system ratio times page zoom, here 2 * 1.1.
    EXPECT_DOUBLE_EQ(view_scale.dpr, 2.2);
    EXPECT_EQ(zoom_stufe(1), 1);
    EXPECT_DOUBLE_EQ(view_scale.page_zoom, 1.25);
    EXPECT_EQ(zoom_prozent(), 125u);
    view_scale.page_zoom = 0.25;
    // 0.25 and 5 are the ends of the range, so a step outwards returns 0.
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
    // The window's 144 dpi sets only the chrome scale here; the switch replaces the system ratio
    // with 2, and 2 * 1.5 page zoom makes 3.
    EXPECT_DOUBLE_EQ(view_scale.sys_ratio, 2);
    EXPECT_DOUBLE_EQ(view_scale.dpr, 3);
    window::set_dpi(w, 48);  // below 100 %: the chrome keeps scale 1
    schalter_zoom = 0;
    zoom_dpr_lesen(w);
    EXPECT_DOUBLE_EQ(view_scale.ui_scale, 1);
    EXPECT_DOUBLE_EQ(view_scale.dpr, 1.5);
}

}  // namespace
