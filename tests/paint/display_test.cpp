/*
 * Exercises paint commands on their own, without a canvas: creation defaults, the list that holds
 * them, corner radius arithmetic, and the copying of clip and transform from a box. Fallible calls
 * return a status beside the value, and most tests assert status 0 before using the pointer. The
 * radius tests work on eight doubles, a horizontal and a vertical radius for each corner,
 * clockwise from top left.
 */
#include <gtest/gtest.h>

#include "css/cascade_style.h"
#include "paint/display.h"
#include "layout/box.h"

namespace {

TEST(Display, NewCommandHasEveryDefault) {
    Result<Cmd*> r = display::cmd_new(display::CMD_SHADOW);
    ASSERT_EQ(r.status, 0u);
    Cmd* c = r.value;
    EXPECT_EQ(c->kind, display::CMD_SHADOW);
    EXPECT_EQ(c->opacity, 1.0);
    EXPECT_EQ(c->color, 0u);
    EXPECT_EQ(c->clip_x0, -1e9);
    EXPECT_EQ(c->clip_y0, -1e9);
    EXPECT_EQ(c->clip_x1, 1e9);
    EXPECT_EQ(c->clip_y1, 1e9);
    const double id[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(c->transform[i], id[i]);
    EXPECT_EQ(c->has_transform, 0);
    EXPECT_FALSE(display::radius_used(c->radii));
}

TEST(Display, ListCountsAndIndexes) {
    EXPECT_EQ(display::dl_count(nullptr), 0u);
    Result<DisplayList*> l = display::dl_new();
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(display::dl_count(l.value), 0u);
    EXPECT_EQ(display::dl_at(l.value, 0), nullptr);
    for (int k = 0; k < 3; k++) {
        Result<Cmd*> c = display::cmd_new(k);
        ASSERT_EQ(c.status, 0u);
        ASSERT_EQ(display::dl_push(l.value, c.value), 0u);
    }
    // After the loop the commands are reached through the list, so reading kind 2 back below
    // checks that a collection keeps listed commands alive.
    gc::collect();
    EXPECT_EQ(display::dl_count(l.value), 3u);
    EXPECT_EQ(display::dl_at(l.value, 2)->kind, 2);
    EXPECT_EQ(display::dl_at(l.value, 3), nullptr);
}

TEST(Display, ImageSurvivesTheDoubleCarrier) {
    int dummy = 0;
    // Only the address matters here: the pointer makes a round trip through a double and is never
    // dereferenced.
    Image* im = reinterpret_cast<Image*>(&dummy);
    EXPECT_EQ(display::aux_image(display::image_aux(im)), im);
    EXPECT_EQ(display::aux_image(0.0), nullptr);
    EXPECT_EQ(display::aux_image(-5.0), nullptr);
    EXPECT_EQ(display::aux_image(1.5), nullptr);
}

struct RadiiCase {
    const char* name;
    double v[8];
    // 0 takes the value as a length, 1 as a percentage of the box width or height.
    uint32_t unit[8];
    double w, h;
    double want[8];
};

TEST(Display, ResolveRadii) {
    // In the first case the vertical radii on one side add up to 100 against a height of 20, so
    // all eight shrink by 0.2, from 50 to 10. In the last, 30 + 30 against 30 gives 0.5; counting
    // the zero width too would flatten every radius to 0.
    const RadiiCase cases[] = {
        {"overlap scales every corner", {50, 50, 50, 50, 50, 50, 50, 50}, {}, 100, 20, {10, 10, 10, 10, 10, 10, 10, 10}},
        {"percent per axis", {50, 50, 50, 50, 50, 50, 50, 50}, {1, 1, 1, 1, 1, 1, 1, 1}, 200, 100,
         {100, 50, 100, 50, 100, 50, 100, 50}},
        {"unknown unit and negative are 0", {5, -3, 7, 7, 7, 7, 7, 7}, {9, 0, 0, 0, 0, 0, 0, 0}, 100, 100,
         {0, 0, 7, 7, 7, 7, 7, 7}},
        {"zero width skips horizontal sides", {10, 30, 10, 30, 10, 30, 10, 30}, {}, 0, 30,
         {5, 15, 5, 15, 5, 15, 5, 15}},
    };
    for (const RadiiCase& c : cases) {
        Style s;
        for (int i = 0; i < 8; i++) {
            s.radii[i] = c.v[i];
            s.radius_units[i] = c.unit[i];
        }
        double out[8];
        display::resolve_radii(&s, out, c.w, c.h);
        for (int i = 0; i < 8; i++) EXPECT_DOUBLE_EQ(out[i], c.want[i]) << c.name << " corner " << i;
    }
}

TEST(Display, ShrinkRadiiNeverGoesNegative) {
    double r[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    display::shrink_radii(r, 8, 2, 10, 3);  // top right bottom left
    // Top left becomes 8 - 3 = 5 across and 8 - 8 = 0 down; bottom right would be 8 - 10 = -2 down
    // and stops at 0.
    const double want[8] = {5, 0, 6, 0, 6, 0, 5, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(r[i], want[i]) << i;
}

TEST(Display, ClipAndTransformComeFromTheBox) {
    Result<Box*> b = box::box_new(box::KIND_BLOCK, nullptr, nullptr);
    ASSERT_EQ(b.status, 0u);
    const double clip[4] = {1, 2, 3, 4}, inner[4] = {5, 6, 7, 8}, m[6] = {2, 0, 0, 2, 10, 20};
    for (int i = 0; i < 4; i++) {
        // The writes rely on rare_make handing back the same record on every call for this box.
        box::rare_make(b.value)->clip[i] = clip[i];
        box::rare_make(b.value)->child_clip[i] = inner[i];
    }
    for (int i = 0; i < 6; i++) box::rare_make(b.value)->matrix[i] = m[i];
    b.value->has_transform = 1;
    Cmd* c = display::cmd_new(0).value;
    display::set_clip(c, b.value);
    EXPECT_EQ(c->clip_x0, 1);
    EXPECT_EQ(c->clip_y1, 4);
    EXPECT_EQ(c->transform[4], 10);
    EXPECT_EQ(c->has_transform, 1);
    // The second call must overwrite the clip set above, this time from child_clip.
    display::set_clip_inner(c, b.value);
    EXPECT_EQ(c->clip_x0, 5);
    EXPECT_EQ(c->clip_y1, 8);
}

}  // namespace
