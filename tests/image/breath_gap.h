// Measures how long a decoder holds the thread: a breath hook that records the longest stretch
// between two breaths (the decode's start and end count as breaths) and the whole time.
#pragma once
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

using Clock = std::chrono::steady_clock;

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
