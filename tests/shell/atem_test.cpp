/*
 * Drives lesbar_warten with pipe ends and a counting hook, checking when it returns at once and
 * how often it calls the hook while nothing is readable. The hook and counters outlive a single
 * call, so tests reset or take differences and unset the hook at the end.
 */
#include "shell/atem.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

uint32_t calls = 0, last_code = 0;
void hook(uint32_t code) {
    calls++;
    last_code = code;
}

TEST(Atem, NoHookReturnsAtOnceAndReadyReturnsWithoutBreath) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    atem::atem_setzen(nullptr);
    atem::lesbar_warten(fds[0], 0);  // never readable: would wait 60 s with a hook
    EXPECT_FALSE(atem::atem_gesetzt());
    atem::atem_setzen(hook);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    const uint64_t slices = atem::atem_warte_n();
    calls = 0;
    atem::lesbar_warten(fds[0], 120);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(atem::atem_warte_n(), slices);
    atem::lesbar_warten(-1, 120);
    EXPECT_EQ(calls, 0u);
    atem::atem_setzen(nullptr);
    close(fds[0]);
    close(fds[1]);
}

TEST(Atem, SilentSocketBreathesPerSlice) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    atem::atem_setzen(hook);
    // Both waits run out on an empty pipe: 120 ms must give three calls, and 1 ms still one, so a
    // partial slice counts.
    for (auto [ms, want] : {std::pair<uint64_t, uint32_t>{120, 3}, {1, 1}}) {
        calls = 0;
        const uint64_t n0 = atem::atem_n(), s0 = atem::atem_warte_n();
        atem::lesbar_warten(fds[0], ms);
        EXPECT_EQ(calls, want) << ms;
        EXPECT_EQ(last_code, atem::REASON_SOCKET);
        EXPECT_EQ(atem::atem_n() - n0, want);
        EXPECT_EQ(atem::atem_warte_n() - s0, want);
    }
    atem::atem_setzen(nullptr);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
