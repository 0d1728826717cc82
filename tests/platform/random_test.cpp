/*
 * Draws two 300-byte buffers and checks that they differ and are filled to the end.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FillsTheWholeBuffer) {
    uint8_t a[300] = {}, b[300] = {};
    EXPECT_EQ(rng::random_source(a, sizeof a), rng::SOURCE_GETRANDOM);
    EXPECT_EQ(rng::random_source(b, sizeof b), rng::SOURCE_GETRANDOM);
    int same = 0, zero_tail = 1;
    for (int i = 0; i < 300; i++) same += a[i] == b[i];
    for (int i = 280; i < 300; i++) zero_tail &= a[i] == 0;
    // Independent bytes agree in about 300/256 places, so 30 leaves ample room.
    EXPECT_LT(same, 30);
    EXPECT_FALSE(zero_tail);
    EXPECT_EQ(rng::random_source(a, 0), rng::SOURCE_GETRANDOM);
}

}  // namespace
