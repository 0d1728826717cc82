/*
 * Checks the scroll motion in simulated time: each test builds its own state, gives it a kick or a
 * fling, and steps it with hand-picked microseconds, so no real clock is involved. Kicks are
 * stepped by elapsed time, flings by an absolute timestamp. Expected values follow from
 * exponential decay, where a glide of d pixels with half-life T starts at d * ln 2 / T.
 */
#include "loading/scroll.h"

#include <gtest/gtest.h>

namespace {

ScrollState fresh(double limit) {
    ScrollState s;
    scroll::scroll_new(s);
    scroll::scroll_set_limit(s, limit);
    return s;
}

TEST(Scroll, AWheelNotchGlidesItsDistanceAndRests) {
    ScrollState s = fresh(10000);
    scroll::scroll_kick(s, 60);
    // 60 px * ln 2 / 0.09 s = 462.1 px/s, with the default half-life of 90000 us.
    EXPECT_NEAR(s.vel, 462.1, 0.1);
    int frames = 0;
    while (scroll::scroll_step(s, 16667) && frames < 1000) frames++;
    EXPECT_LT(frames, 100);
    EXPECT_EQ(s.vel, 0);
    // The glide below the stop speed (30 * T / ln 2 = 3.9 px) is cut off, within the last frame.
    EXPECT_NEAR(s.pos, 56.1, 0.6);
}

TEST(Scroll, KicksInOneDirectionAddUpToTheClampAndAKickAgainstReplaces) {
    ScrollState s = fresh(1e6);
    // Each 600 px kick adds 4621 px/s; the fifth would reach 23105 and is held at 20000.
    const double want[] = {4621, 9242, 13863, 18484, 20000};
    for (double w : want) {
        scroll::scroll_kick(s, 600);
        EXPECT_NEAR(s.vel, w, 1.0);
    }
    scroll::scroll_kick(s, -60);
    EXPECT_NEAR(s.vel, -462.1, 0.1);
}

TEST(Scroll, StepsAreFrameRateIndependent) {
    ScrollState a = fresh(1e6), b = fresh(1e6);
    scroll::scroll_kick(a, 600);
    scroll::scroll_kick(b, 600);
    (void)scroll::scroll_step(a, 40000);
    (void)scroll::scroll_step(b, 20000);
    (void)scroll::scroll_step(b, 20000);
    // One 40 ms step must equal two of 20 ms, which holds for exact decay but not for a fixed loss
    // per frame.
    EXPECT_NEAR(a.pos, b.pos, 1e-9);
    EXPECT_NEAR(a.vel, b.vel, 1e-9);
}

TEST(Scroll, EdgesStopTheMotionExactly) {
    ScrollState s = fresh(100);
    // A glide that starts at the top survives a step in which no time passed.
    scroll::scroll_kick(s, 60);
    EXPECT_EQ(scroll::scroll_step(s, 0), 1);
    EXPECT_EQ(scroll::scroll_step(s, 16667), 1);
    EXPECT_GT(s.pos, 0);
    scroll::scroll_set_pos(s, 90);
    scroll::scroll_kick(s, 600);
    EXPECT_EQ(scroll::scroll_step(s, 100000), 0);
    EXPECT_EQ(s.pos, 100);
    EXPECT_EQ(s.vel, 0);
    scroll::scroll_kick(s, -600);
    EXPECT_EQ(scroll::scroll_step(s, 1000000), 0);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(scroll::scroll_moving(s), 0);
    // A negative limit is 0 and pulls the position back.
    scroll::scroll_set_pos(s, 50);
    scroll::scroll_set_limit(s, -5);
    EXPECT_EQ(s.limit, 0);
    EXPECT_EQ(s.pos, 0);
    scroll::scroll_set_halflife(s, 1000);
    EXPECT_EQ(s.halflife, 90000);
    scroll::scroll_set_halflife(s, 1001);
    EXPECT_EQ(s.halflife, 1001);
    EXPECT_EQ(scroll::clampv(5, 0, 3), 3);
    EXPECT_EQ(scroll::clampv(-1, 0, 3), 0);
}

TEST(Scroll, AFlingNearTheEdgeShortensItsHalfLifeAndEndsThere) {
    // The limit of 0 does not hold the fling back, because the fling calls carry their own limit
    // of 1000.
    ScrollState s = fresh(0);
    scroll::scroll_fling_start(s, 1000, 2000, 950, 1000);
    EXPECT_EQ(scroll::scroll_fling_an(s), 1);
    EXPECT_NEAR(scroll::scroll_fling_v(s), 2000, 1e-6);
    EXPECT_EQ(scroll::scroll_fling_schritt(s, 1000, 1000), 1);  // no time passed
    (void)scroll::scroll_fling_schritt(s, 17667, 1000);
    // At the default half-life the fling would cover 2000 * 0.09 / ln 2 = 260 px, but only 50 px
    // remain before 1000.
    EXPECT_NEAR(s.halflife, 50 * scroll::LN2 / 2000 * 1e6, 1.0);  // about 17,329
    uint64_t t = 17667;
    // t advances inside the call, so after the loop it holds the time of the last step, which the
    // duration check below relies on.
    while (scroll::scroll_fling_schritt(s, t += 16667, 1000) && t < 10000000) {
    }
    EXPECT_EQ(scroll::scroll_fling_an(s), 0);
    EXPECT_GT(s.pos, 990);
    EXPECT_LE(s.pos, 1000);
    EXPECT_EQ(s.halflife, 90000);  // the default is back
    EXPECT_NEAR(scroll::scroll_fling_weg(s), s.pos - 950, 1e-9);
    EXPECT_EQ(scroll::scroll_fling_us(s), t - 1000);
    EXPECT_GE(scroll::scroll_fling_bilder(s), 2u);
}

TEST(Scroll, AStoppedFlingsRestVelocityJoinsTheNextOneTheSameWay) {
    ScrollState s = fresh(0);
    scroll::scroll_fling_start(s, 1, 1000, 0, 1e6);
    scroll::scroll_fling_stopp(s, 10);
    EXPECT_EQ(s.rest_vel, 1000);
    EXPECT_EQ(s.vel, 0);
    scroll::scroll_fling_start(s, 2, 500, 10, 1e6);
    EXPECT_NEAR(s.vel, 1500, 1e-6);
    // The rest is used up by the fling it joins, so it cannot be added twice.
    EXPECT_EQ(s.rest_vel, 0);
    scroll::scroll_fling_stopp(s, 10);
    scroll::scroll_fling_start(s, 3, -500, 10, 1e6);  // against it: the rest is dropped
    EXPECT_NEAR(s.vel, -500, 1e-6);
}

}  // namespace
