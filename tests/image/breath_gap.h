// Measures how long a decoder holds the thread: a breath hook that records the longest stretch
// between two breaths (the decode's start and end count as breaths) and the whole time. The
// thread's own processor time is measured, so that a busy machine's preemption does not count.
#pragma once
#include <time.h>

#include <chrono>
#include <cstdint>

namespace breath_gap {

// Unoptimised or sanitised builds run the decoders several times slower; their bounds scale.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr double SLOW = 1;
#else
constexpr double SLOW = 4;
#endif

// The shell's slice: no stretch of a decode may reach it.
constexpr double SLICE_MS = 50;

// A steady clock over the calling thread's processor time.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

inline Clock::time_point& last() {
    static Clock::time_point t;
    return t;
}

struct Figures {
    double longest_ms = 0;
    double total_ms = 0;
    uint64_t breaths = 0;
};

inline Figures& figures() {
    static Figures f;
    return f;
}

inline void note() {
    Clock::time_point now = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - last()).count();
    if (ms > figures().longest_ms) figures().longest_ms = ms;
    last() = now;
}

// The hook to store in a decoder's breath slot.
inline void hook() {
    figures().breaths++;
    note();
}

// Runs decode() and answers its figures.
template <typename F>
Figures measure(F decode) {
    figures() = Figures{};
    Clock::time_point start = Clock::now();
    last() = start;
    decode();
    note();
    figures().total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return figures();
}

}  // namespace breath_gap
