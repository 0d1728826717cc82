// Smooth scrolling of the page view: an input gives the view a velocity that decays with a
// half-life, so the view glides the asked distance and comes to rest; a fling glides from a given
// velocity and shortens its half-life so that it ends at the page edge instead of striking it.
// Positions are device pixels, velocities pixels per second, times microseconds.
#pragma once
#include <cstdint>

struct ScrollState {
    double pos;    // 0..limit
    double vel;    // positive scrolls down
    double limit;  // page height - viewport height, at least 0
    double halflife;
    double stop_speed;
    double halflife_default;
    double rest_vel;  // kept when a fling was stopped; added to the next fling the same way
    uint64_t fling_active;
    uint64_t fling_last;
    uint64_t fling_start;
    double fling_start_pos;
    double fling_start_vel;
    uint64_t fling_frames;
    double fling_distance;
    uint64_t fling_duration;
};

namespace scroll {

constexpr double LN2 = 0.6931471805599453;
constexpr double VEL_MAX = 20000;
constexpr double HALFLIFE_START_US = 90000;
constexpr double STOP_SPEED = 30;
constexpr double HALFLIFE_MIN_SET_US = 1000;  // the setter ignores this and less
constexpr uint64_t FLING_DT_MAX_US = 100000;
constexpr double FLING_HALFLIFE_MIN_US = 12000;

void scroll_new(ScrollState& s);
void scroll_reset(ScrollState& s);
void scroll_set_limit(ScrollState& s, double limit);
void scroll_set_halflife(ScrollState& s, double us);
double scroll_pos(const ScrollState& s);
double scroll_vel(const ScrollState& s);
uint8_t scroll_moving(const ScrollState& s);
void scroll_set_pos(ScrollState& s, double pos);
void scroll_jump(ScrollState& s, double distance);
// Adds the velocity that glides exactly `distance`; against the motion it replaces it.
void scroll_kick(ScrollState& s, double distance);
// Advances by dt µs with the exact integral of the decaying velocity; 1 while still moving.
uint8_t scroll_step(ScrollState& s, double dt_us);
double scroll_hl_vorgabe(const ScrollState& s);
void scroll_fling_start(ScrollState& s, uint64_t now_us, double velocity, double start_pos, double limit);
uint8_t scroll_fling_schritt(ScrollState& s, uint64_t now_us, double limit);
void scroll_fling_stopp(ScrollState& s, double pos);
void scroll_fling_rest_weg(ScrollState& s);
uint8_t scroll_fling_an(const ScrollState& s);
double scroll_fling_v(const ScrollState& s);
double scroll_fling_weg(const ScrollState& s);
uint64_t scroll_fling_us(const ScrollState& s);
uint64_t scroll_fling_bilder(const ScrollState& s);
double clampv(double v, double lo, double hi);

}  // namespace scroll
