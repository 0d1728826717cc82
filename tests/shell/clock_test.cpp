/*
 * Drives the frame scheduler with a hand-set microsecond clock, so that deadlines, timeouts and
 * counters come out as exact numbers. The fixture installs the clock source before it starts a 60
 * Hz scheduler, and at() then moves time relative to that start. Tests also write scheduler fields
 * directly, to reach a state without running the frames that lead to it.
 */
#include "shell/clock.h"

#include <gtest/gtest.h>

namespace {

uint64_t fake_now = 0;
uint64_t fake() { return fake_now; }

struct FakeClock : ::testing::Test {
    FrameScheduler s;
    void SetUp() override {
        // A start other than zero shows that times count from sched_start: a deadline reads 17666,
        // not 517666.
        fake_now = 500000;
        clk::clock_source_set(fake);
        clk::sched_new(s);
        clk::sched_set_hz(s, 60);
        clk::sched_start(s);
    }
    void TearDown() override { clk::clock_source_set(nullptr); }
    void at(uint64_t elapsed) { fake_now = 500000 + elapsed; }
};

TEST_F(FakeClock, FirstFrameIsDueAtOnceAndTheGridAdvances) {
    at(1000);
    clk::sched_set_animating(s, 1);
    EXPECT_TRUE(clk::sched_due(s));
    clk::sched_begin_frame(s);
    at(5000);
    clk::sched_end_frame(s);
    // 1000 + 1000000 / 60 in whole microseconds: the grid steps from the deadline, not from the
    // frame's end at 5000.
    EXPECT_EQ(s.next_due, 17666u);
    EXPECT_EQ(clk::sched_late(s), 0u);
    EXPECT_EQ(clk::sched_last_frame_us(s), 4000u);
    EXPECT_FALSE(clk::sched_due(s));
}

TEST_F(FakeClock, LateFramesSkipWholePeriodsAndKeepThePhase) {
    s.next_due = 1000;
    at(40000);
    clk::sched_end_frame(s);
    EXPECT_EQ(clk::sched_late(s), 1u);
    EXPECT_EQ(clk::sched_skipped(s), 2u);
    // At 40000 the deadlines 17666 and 34332 have passed, so the next is 1000 + 3 * 16666.
    EXPECT_EQ(s.next_due, 50998u);
    // Ending exactly on the following deadline is late by one period.
    s.next_due = 0;
    s.late = s.skipped = 0;
    at(16666);
    clk::sched_end_frame(s);
    EXPECT_EQ(clk::sched_late(s), 1u);
    EXPECT_EQ(clk::sched_skipped(s), 1u);
}

TEST_F(FakeClock, TimeoutFollowsDeadlineAndWake) {
    EXPECT_EQ(clk::sched_timeout_ms(s), -1);
    clk::sched_wake_at(s, 0);
    EXPECT_EQ(clk::sched_timeout_ms(s), 0);
    clk::sched_wake_at(s, clk::NONE);
    at(100);
    clk::sched_set_animating(s, 1);  // next_due = 100
    s.next_due = 101;
    EXPECT_EQ(clk::sched_timeout_ms(s), 1);
    s.next_due = 100 + 16666;
    // 16666 us round up to 17 ms; rounding down would end the wait before the deadline.
    EXPECT_EQ(clk::sched_timeout_ms(s), 17);
    // A wake-up never makes a frame due.
    clk::sched_set_animating(s, 0);
    clk::sched_wake_at(s, 0);
    EXPECT_FALSE(clk::sched_due(s));
}

TEST_F(FakeClock, RatesAnimationAndFps) {
    clk::sched_set_hz(s, 0);
    EXPECT_EQ(s.hz, 1u);
    EXPECT_EQ(s.period_us, 1000000u);
    clk::sched_set_hz(s, 5000);
    EXPECT_EQ(s.hz, 1000u);
    EXPECT_EQ(s.period_us, 1000u);
    clk::sched_set_hz(s, 60);
    at(10);
    clk::sched_set_animating(s, 1);
    s.next_due = 777;
    clk::sched_set_animating(s, 2);
    EXPECT_EQ(s.next_due, 777u);
    EXPECT_EQ(clk::sched_animating(s), 2u);
    s.frames = 61;
    s.first_frame = 0;
    s.now_us = 1000000;
    // 61 frames span 60 intervals in one second; a single frame has none.
    EXPECT_EQ(clk::sched_fps_milli(s), 60000u);
    s.frames = 1;
    EXPECT_EQ(clk::sched_fps_milli(s), 0u);
}

TEST_F(FakeClock, PhaseMarksSumPerPhase) {
    clk::sched_begin_frame(s);
    at(100);
    clk::sched_mark(s, 1);
    at(300);
    clk::sched_mark(s, 3);
    at(350);
    clk::sched_mark(s, 9);  // moves the mark only
    at(400);
    clk::sched_mark(s, 3);
    EXPECT_EQ(clk::sched_us_style(s), 100u);
    // 200 from 100 to 300 plus 50 from 350 to 400; the 50 before mark 9 count for neither phase.
    EXPECT_EQ(clk::sched_us_paint(s), 250u);
    clk::sched_end_frame(s);
    EXPECT_EQ(clk::sched_us_frame(s), 400u);
    clk::sched_reset_counters(s);
    EXPECT_EQ(clk::sched_frames(s), 0u);
    EXPECT_EQ(clk::sched_us_paint(s), 0u);
    EXPECT_EQ(clk::sched_last_frame_us(s), 400u);
}

}  // namespace
