/*
 * Moves a scroll position by a velocity that halves once per half-life. A kick sets the velocity;
 * a step integrates it over the elapsed time, keeps the position within 0..limit and tells whether
 * motion goes on. A fling uses the same kick and step, but picks its half-life anew before a step
 * from the room left to the edge. Its caller starts it, then steps it with the current time until
 * the answer is 0.
 */
#include "loading/scroll.h"

#include <cmath>

namespace scroll {

double clampv(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

void scroll_new(ScrollState& s) {
    s = ScrollState{};
    s.halflife = HALFLIFE_START_US;
    s.stop_speed = STOP_SPEED;
    s.halflife_default = HALFLIFE_START_US;
}

void scroll_reset(ScrollState& s) {
    s.pos = 0;
    s.vel = 0;
}

void scroll_set_limit(ScrollState& s, double limit) {
    // A negative or NaN limit fails the comparison and becomes 0.
    s.limit = limit > 0 ? limit : 0;
    if (s.pos > s.limit) {
        s.pos = s.limit;
        s.vel = 0;
    }
}

void scroll_set_halflife(ScrollState& s, double us) {
    if (us > HALFLIFE_MIN_SET_US) s.halflife = us;
}

double scroll_pos(const ScrollState& s) { return s.pos; }
double scroll_vel(const ScrollState& s) { return s.vel; }
uint8_t scroll_moving(const ScrollState& s) { return s.vel != 0 ? 1 : 0; }

void scroll_set_pos(ScrollState& s, double pos) {
    s.pos = clampv(pos, 0, s.limit);
    s.vel = 0;
}

void scroll_jump(ScrollState& s, double distance) { scroll_set_pos(s, s.pos + distance); }

void scroll_kick(ScrollState& s, double distance) {
    // A decaying velocity v glides v * halflife / ln 2 in total; this is the inverse. With a
    // half-life of 90000 µs, 100 px need 100 * 0.693 / 0.09 = 770 px/s.
    const double k = distance * LN2 / (s.halflife / 1e6);
    if ((s.vel > 0 && k > 0) || (s.vel < 0 && k < 0)) s.vel += k;
    else s.vel = k;
    s.vel = clampv(s.vel, -VEL_MAX, VEL_MAX);
}

uint8_t scroll_step(ScrollState& s, double dt) {
    if (s.vel == 0) return 0;
    // No time passed: nothing moved. Without this a glide starting at an edge (the top, moving
    // down) would count as having reached it and stop before it began.
    if (!(dt > 0)) return 1;
    // Decay rate per microsecond; the 1e6 below makes it per second, to match vel.
    const double a = LN2 / s.halflife;
    const double f = std::exp(-a * dt);
    s.pos += s.vel * (1 - f) / (a * 1e6);
    s.vel *= f;
    if (s.pos <= 0) {
        s.pos = 0;
        s.vel = 0;
        return 0;
    }
    if (s.pos >= s.limit) {
        s.pos = s.limit;
        s.vel = 0;
        return 0;
    }
    // Exponential decay approaches 0 without a definite end, so the glide is cut off here.
    if (std::fabs(s.vel) < s.stop_speed) {
        s.vel = 0;
        return 0;
    }
    return 1;
}

double scroll_hl_vorgabe(const ScrollState& s) { return s.halflife_default; }

void scroll_fling_start(ScrollState& s, uint64_t now, double velocity, double start_pos, double limit) {
    if (s.halflife_default > HALFLIFE_MIN_SET_US) s.halflife = s.halflife_default;
    scroll_set_limit(s, limit);
    s.pos = clampv(start_pos, 0, s.limit);
    s.vel = 0;
    const double glide = (s.halflife / 1e6) / LN2;  // a kick by v * glide gives velocity v
    // The kept velocity goes in first and the new one adds to it: 500 and 800 start at 1300 px/s.
    if ((s.rest_vel > 0 && velocity > 0) || (s.rest_vel < 0 && velocity < 0)) scroll_kick(s, s.rest_vel * glide);
    scroll_kick(s, velocity * glide);
    s.rest_vel = 0;
    s.fling_start = s.fling_last = now;
    s.fling_start_pos = start_pos;
    s.fling_start_vel = s.vel;
    s.fling_frames = 0;
    if (s.vel != 0) s.fling_active = 1;
}

uint8_t scroll_fling_schritt(ScrollState& s, uint64_t now, double limit) {
    if (!s.fling_active) return 0;
    if (s.vel == 0) {
        s.fling_active = 0;
        return 0;
    }
    // A clock that stands still or runs backwards gives 0, which leaves the position alone.
    uint64_t dt = s.fling_last != 0 && now > s.fling_last ? now - s.fling_last : 0;
    s.fling_last = now;
    if (dt == 0) return 1;
    // After a long pause the view moves on by at most 100 ms of glide instead of leaping.
    if (dt > FLING_DT_MAX_US) dt = FLING_DT_MAX_US;
    scroll_set_limit(s, limit);
    double room = s.vel < 0 ? s.pos : s.limit - s.pos;
    if (room < 0) room = 0;
    double hl = s.halflife_default;
    const double speed = std::fabs(s.vel);
    if (speed > 1) {
        // The half-life whose glide ends right at the edge: 100 px left at 2000 px/s give 34657
        // µs, which replaces a default of 90000.
        const double to_edge = room * LN2 / speed * 1e6;
        if (hl > to_edge) hl = to_edge;
    }
    if (hl < FLING_HALFLIFE_MIN_US) hl = FLING_HALFLIFE_MIN_US;
    scroll_set_halflife(s, hl);
    const uint8_t moving = scroll_step(s, double(dt));
    s.fling_frames++;
    if (!moving) {
        s.fling_active = 0;
        s.fling_duration = now - s.fling_start;
        s.fling_distance = std::fabs(s.pos - s.fling_start_pos);
        // The steps may have shortened the half-life; later kicks get the default again.
        scroll_set_halflife(s, s.halflife_default);
    }
    return moving;
}

void scroll_fling_stopp(ScrollState& s, double pos) {
    s.rest_vel = s.vel;
    s.pos = clampv(pos, 0, s.limit);
    s.vel = 0;
    s.fling_active = 0;
}

void scroll_fling_rest_weg(ScrollState& s) { s.rest_vel = 0; }
uint8_t scroll_fling_an(const ScrollState& s) { return s.fling_active && s.vel != 0 ? 1 : 0; }
double scroll_fling_v(const ScrollState& s) { return s.fling_start_vel; }
double scroll_fling_weg(const ScrollState& s) { return s.fling_distance; }
uint64_t scroll_fling_us(const ScrollState& s) { return s.fling_duration; }
uint64_t scroll_fling_bilder(const ScrollState& s) { return s.fling_frames; }

}  // namespace scroll
