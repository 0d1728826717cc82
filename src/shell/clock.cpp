/*
 * Paces frames on a grid of deadlines, measured in microseconds since sched_start. A loop sleeps
 * for at most sched_timeout_ms, asks sched_due, and then brackets the frame with sched_begin_frame
 * and sched_end_frame, with sched_mark after each phase. sched_due takes the time reading that the
 * frame rate relies on, so it comes before sched_begin_frame. sched_end_frame moves the deadline
 * on.
 */
#include "shell/clock.h"

#include <ctime>

namespace clk {
namespace {

uint64_t (*source)() = nullptr;

// Stops at 0, as an unsigned difference would otherwise wrap to a huge time.
uint64_t since(uint64_t t, uint64_t base) { return t > base ? t - base : 0; }

}  // namespace

uint64_t clock_now_us() {
    if (source) return source();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

void clock_sleep_us(uint64_t us) {
    if (us == 0) return;
    timespec ts{time_t(us / 1000000), long((us % 1000000) * 1000)};
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps just the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void clock_source_set(uint64_t (*now)()) { source = now; }

FrameScheduler& sched_new(FrameScheduler& s) {
    s = FrameScheduler{};
    s.hz = 60;
    s.period_us = 16666;
    s.wake_at = NONE;
    return s;
}

void sched_set_hz(FrameScheduler& s, uint64_t hz) {
    // Zero would divide by zero below. The period is cut to whole microseconds: 60 gives 16666.
    if (hz == 0) hz = 1;
    if (hz > 1000) hz = 1000;
    s.hz = hz;
    s.period_us = 1000000 / hz;
}
uint64_t sched_hz(const FrameScheduler& s) { return s.hz; }

void sched_start(FrameScheduler& s) {
    s.start_us = clock_now_us();
    s.now_us = 0;
    s.next_due = 0;
    s.first_frame = 0;
}

uint64_t sched_elapsed_us(const FrameScheduler& s) { return since(clock_now_us(), s.start_us); }
uint64_t sched_now_us(const FrameScheduler& s) { return s.now_us; }
double sched_now_ms(const FrameScheduler& s) { return double(s.now_us) / 1000.0; }

void sched_set_animating(FrameScheduler& s, uint64_t n) {
    // Going from idle to animating makes a frame due at once and starts the grid afresh, so idle
    // time isn't counted as skipped frames. A change between two nonzero counts leaves the grid
    // alone.
    if (n > 0 && s.animating == 0) s.next_due = sched_elapsed_us(s);
    s.animating = n;
}
uint64_t sched_animating(const FrameScheduler& s) { return s.animating; }
void sched_wake_at(FrameScheduler& s, uint64_t t) { s.wake_at = t; }
void sched_set_reduced_motion(FrameScheduler& s, bool on) { s.reduced_motion = on ? 1 : 0; }
bool sched_reduced_motion(const FrameScheduler& s) { return s.reduced_motion != 0; }

// The earlier of frame deadline and wake time counts. A wake time that has passed keeps giving 0
// until the caller sets another one.
int64_t sched_timeout_ms(const FrameScheduler& s) {
    const uint64_t e = sched_elapsed_us(s);
    uint64_t t = NONE;
    if (s.animating > 0) t = s.next_due;
    if (s.wake_at < t) t = s.wake_at;
    if (t == NONE) return -1;
    if (t <= e) return 0;
    // Rounded up so that the loop doesn't wake just before the deadline and spin: 1500
    // microseconds become 2 ms.
    const uint64_t ms = (t - e + 999) / 1000;
    return int64_t(ms > 1000000 ? 1000000 : ms);
}

bool sched_due(FrameScheduler& s) {
    s.now_us = sched_elapsed_us(s);
    return s.animating != 0 && s.now_us >= s.next_due;
}

void sched_begin_frame(FrameScheduler& s) {
    const uint64_t t = clock_now_us();
    s.frame_start = t;
    s.mark_at = t;
    if (s.frames == 0) s.first_frame = s.now_us;
}

// Charges the time since the previous mark, or since the frame began, to the phase. Other phase
// numbers move the mark without charging anyone.
void sched_mark(FrameScheduler& s, uint32_t phase) {
    const uint64_t t = clock_now_us();
    const uint64_t d = since(t, s.mark_at);
    s.mark_at = t;
    if (phase == 0) s.us_anim += d;
    else if (phase == 1) s.us_style += d;
    else if (phase == 2) s.us_layout += d;
    else if (phase == 3) s.us_paint += d;
}

void sched_end_frame(FrameScheduler& s) {
    const uint64_t t = clock_now_us();
    const uint64_t d = since(t, s.frame_start);
    s.last_frame_us = d;
    s.us_frame += d;
    s.frames += 1;
    const uint64_t e = since(t, s.start_us);
    const uint64_t next = s.next_due + s.period_us;
    if (next > e) {
        s.next_due = next;
        return;
    }
    s.late += 1;
    // Counts the deadlines already reached and stays on the grid. With a period of 16666, a frame
    // due at 0 that ends at 40000 has missed 16666 and 33332: k is 2 and the next deadline 49998.
    const uint64_t k = (e - next) / s.period_us + 1;
    s.skipped += k;
    s.next_due = next + k * s.period_us;
}

uint64_t sched_frames(const FrameScheduler& s) { return s.frames; }
uint64_t sched_late(const FrameScheduler& s) { return s.late; }
uint64_t sched_skipped(const FrameScheduler& s) { return s.skipped; }
uint64_t sched_us_anim(const FrameScheduler& s) { return s.us_anim; }
uint64_t sched_us_style(const FrameScheduler& s) { return s.us_style; }
uint64_t sched_us_layout(const FrameScheduler& s) { return s.us_layout; }
uint64_t sched_us_paint(const FrameScheduler& s) { return s.us_paint; }
uint64_t sched_us_frame(const FrameScheduler& s) { return s.us_frame; }
uint64_t sched_last_frame_us(const FrameScheduler& s) { return s.last_frame_us; }

uint64_t sched_fps_milli(const FrameScheduler& s) {
    // Two frames are needed for one interval, and the second test rules out a division by zero. 61
    // frames over 1000000 microseconds give 60000, which is 60 a second.
    if (s.frames < 2 || s.now_us <= s.first_frame) return 0;
    return (s.frames - 1) * 1000000000 / (s.now_us - s.first_frame);
}

void sched_reset_counters(FrameScheduler& s) {
    s.frames = s.late = s.skipped = 0;
    s.us_anim = s.us_style = s.us_layout = s.us_paint = s.us_frame = 0;
    s.first_frame = s.now_us;
}

}  // namespace clk
