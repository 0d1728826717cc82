// A stack of fixed-size walk frames for the page driver's iterative tree walks: the first
// frames live in the walk's own C++ frame, deeper ones in page memory, so the common shallow
// walk maps no memory at all. Holds plain records only (the collector never scans it: what a
// frame refers to must be reachable elsewhere).
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace page {

template <typename F, uint32_t N = 128>
struct Frames {
    F near[N];
    uint64_t n = 0;
    Buf far;  // frames N and beyond
    Frames() { mem::buf_init(far); }
    ~Frames() { mem::buf_free(far); }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    // False when no memory is left for the frame.
    [[nodiscard]] bool push(const F& f) {
        if (n < N) {
            near[n++] = f;
            return true;
        }
        const uint64_t before = far.len;
        mem::buf_append(far, &f, sizeof f);
        if (far.len != before + sizeof f) return false;
        n++;
        return true;
    }
    bool empty() const { return n == 0; }
    F& top() { return n <= N ? near[n - 1] : *reinterpret_cast<F*>(far.ptr + far.len - sizeof(F)); }
    void pop() {
        if (n > N) far.len -= sizeof(F);
        n--;
    }
};

}  // namespace page
