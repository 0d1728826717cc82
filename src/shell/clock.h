// The namespace is clk: the C library already declares a global function clock().
// The frame scheduler: a fixed grid of frame deadlines (60 a second), how long the main loop may
// sleep, late frames and the time spent per frame phase. Times are monotonic microseconds.
#pragma once
#include <cstdint>

struct FrameScheduler {
    uint64_t start_us;
    uint64_t now_us;  // elapsed at the last due check
    uint64_t hz;
    uint64_t period_us;
    uint64_t next_due;  // elapsed
    uint64_t wake_at;   // elapsed; all ones for none
    uint64_t animating;
    uint8_t reduced_motion;
    uint64_t frames;
    uint64_t late;
    uint64_t skipped;
    uint64_t us_anim;
    uint64_t us_style;
    uint64_t us_layout;
    uint64_t us_paint;
    uint64_t us_frame;
    uint64_t last_frame_us;
    uint64_t frame_start;
    uint64_t mark_at;
    uint64_t first_frame;
};

namespace clk {

constexpr uint64_t NONE = ~uint64_t(0);

uint64_t clock_now_us();
void clock_sleep_us(uint64_t us);
// Replaces the monotonic clock (tests); null restores it.
void clock_source_set(uint64_t (*now)());

FrameScheduler& sched_new(FrameScheduler& s);
void sched_set_hz(FrameScheduler& s, uint64_t hz);
uint64_t sched_hz(const FrameScheduler& s);
void sched_start(FrameScheduler& s);
uint64_t sched_elapsed_us(const FrameScheduler& s);
uint64_t sched_now_us(const FrameScheduler& s);
double sched_now_ms(const FrameScheduler& s);
void sched_set_animating(FrameScheduler& s, uint64_t n);
uint64_t sched_animating(const FrameScheduler& s);
void sched_wake_at(FrameScheduler& s, uint64_t t);
void sched_set_reduced_motion(FrameScheduler& s, bool on);
bool sched_reduced_motion(const FrameScheduler& s);
// Milliseconds the loop may wait: -1 no deadline.
int64_t sched_timeout_ms(const FrameScheduler& s);
bool sched_due(FrameScheduler& s);
void sched_begin_frame(FrameScheduler& s);
void sched_mark(FrameScheduler& s, uint32_t phase);  // 0 animation, 1 style, 2 layout, 3 paint
void sched_end_frame(FrameScheduler& s);
uint64_t sched_frames(const FrameScheduler& s);
uint64_t sched_late(const FrameScheduler& s);
uint64_t sched_skipped(const FrameScheduler& s);
uint64_t sched_us_anim(const FrameScheduler& s);
uint64_t sched_us_style(const FrameScheduler& s);
uint64_t sched_us_layout(const FrameScheduler& s);
uint64_t sched_us_paint(const FrameScheduler& s);
uint64_t sched_us_frame(const FrameScheduler& s);
uint64_t sched_last_frame_us(const FrameScheduler& s);
uint64_t sched_fps_milli(const FrameScheduler& s);
void sched_reset_counters(FrameScheduler& s);

}  // namespace clk
