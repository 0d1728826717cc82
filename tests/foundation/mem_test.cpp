#include "foundation/mem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string str(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }

TEST(Buf, GrowthDoublesFrom64AndZeroesTheTail) {
    Buf b;
    mem::buf_init(b);
    uint64_t caps[8] = {};
    int grows = 0;
    uint64_t last = 0;
    for (int i = 0; i < 4096; i++) {
        mem::buf_push(b, uint8_t(i | 1));
        if (b.cap != last) {
            caps[grows++] = b.cap;
            last = b.cap;
            for (uint64_t j = b.len; j < b.cap; j++) ASSERT_EQ(b.ptr[j], 0u);
        }
    }
    EXPECT_EQ(grows, 7);
    EXPECT_EQ(caps[0], 64u);
    EXPECT_EQ(caps[6], 4096u);
    mem::buf_free(b);
    mem::buf_free(b);  // twice is harmless
    EXPECT_EQ(b.ptr, nullptr);
}

TEST(Buf, ReserveRoundsToDoubledCapacity) {
    struct Case { uint64_t want, cap; } cases[] = {{1000, 1024}, {64, 64}, {65, 128}, {1, 64}};
    for (auto c : cases) {
        Buf b{};
        mem::buf_reserve(b, c.want);
        EXPECT_EQ(b.cap, c.cap) << c.want;
        mem::buf_free(b);
    }
}

TEST(Buf, GrowAtCapacityMovesTheContents) {
    Buf b{};
    mem::buf_push(b, 'x');
    uint8_t* old = b.ptr;
    mem::buf_grow(b, 10);
    EXPECT_EQ(b.cap, 64u);
    EXPECT_NE(b.ptr, old);
    EXPECT_EQ(str(b), "x");
    uint8_t* now = b.ptr;
    mem::buf_reserve(b, 10);
    EXPECT_EQ(b.ptr, now);
    mem::buf_free(b);
}

TEST(Buf, OutOfRangeReadsAnswerZero) {
    Buf b{};
    EXPECT_EQ(mem::buf_at(b, 0), 0u);
    mem::buf_push(b, 200);
    EXPECT_EQ(mem::buf_at(b, 0), 200u);
    EXPECT_EQ(mem::buf_at(b, 1), 0u);
    mem::buf_free(b);
}

TEST(Buf, PushDec) {
    struct Case { uint64_t v; const char* s; } cases[] = {
        {0, "0"}, {10, "10"}, {7, "7"}, {18446744073709551615ull, "18446744073709551615"}};
    for (auto c : cases) {
        Buf b{};
        mem::buf_push_dec(b, c.v);
        EXPECT_EQ(str(b), c.s);
        mem::buf_free(b);
    }
}

TEST(Buf, HugeRequestLeavesTheBufferAlone) {
    Buf b{};
    mem::buf_push(b, 'a');
    mem::buf_grow(b, ~uint64_t(0));
    EXPECT_EQ(b.cap, 64u);
    EXPECT_EQ(str(b), "a");
    mem::buf_append(b, "bc", 2);
    EXPECT_EQ(str(b), "abc");
    mem::buf_free(b);
}

TEST(Buf, FlushReportsFailedWritesAndEmptiesTheBuffer) {
    Buf b{};
    EXPECT_EQ(mem::buf_flush(b, -1), 1);  // nothing to write
    mem::buf_append(b, "hello", 5);
    EXPECT_EQ(mem::buf_flush(b, -1), 0);  // a bad descriptor fails the write
    EXPECT_EQ(b.len, 0u);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    mem::buf_append(b, "hello", 5);
    EXPECT_EQ(mem::buf_flush(b, fds[1]), 1);
    char got[8] = {};
    ASSERT_EQ(read(fds[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "hello");
    close(fds[0]);
    close(fds[1]);
    mem::buf_free(b);
}

TEST(CpBuf, GrowthAndAccess) {
    CpBuf c;
    mem::cp_init(c);
    for (uint32_t i = 0; i < 33; i++) {
        mem::cp_push(c, i);
        EXPECT_EQ(c.cap, i < 32 ? 32u : 64u);
    }
    EXPECT_EQ(mem::cp_at(c, 32), 32u);
    EXPECT_EQ(mem::cp_at(c, 33), 0u);
    mem::cp_set(c, 33, 9);
    EXPECT_EQ(c.len, 33u);
    mem::cp_truncate(c, 40);
    EXPECT_EQ(c.len, 33u);
    mem::cp_truncate(c, 2);
    EXPECT_EQ(c.len, 2u);

    CpBuf d{};
    for (int i = 0; i < 10; i++) mem::cp_push(d, 7);
    mem::cp_copy_from(d, c);
    EXPECT_EQ(mem::cp_eq_cp(d, c), 1);
    mem::cp_free(c);
    mem::cp_free(d);
}

TEST(CpBuf, AsciiLowerComparesOneWay) {
    auto make = [](std::u32string s) {
        CpBuf c{};
        for (char32_t ch : s) mem::cp_push(c, uint32_t(ch));
        return c;
    };
    struct Case { std::u32string a, b; int eq; } cases[] = {
        {U"DIV", U"div", 1}, {U"div", U"DIV", 0}, {U"\u00C0", U"\u00E0", 0}, {U"di", U"div", 0}};
    for (auto& t : cases) {
        CpBuf a = make(t.a), b = make(t.b);
        EXPECT_EQ(mem::cp_eq_ascii_lower(a, b), t.eq);
        mem::cp_free(a);
        mem::cp_free(b);
    }
}

}  // namespace

// Small blocks come from pools: every block is zero when handed out (also one used and given
// back before), blocks alive together never overlap, a block given back with its page-rounded
// size is still recognised, and large blocks are mapped alone.
TEST(Heap, PooledBlocksAreZeroDistinctAndReused) {
    std::vector<std::pair<uint8_t*, uint64_t>> live;
    const uint64_t sizes[] = {1, 63, 64, 65, 100, 4096, 5000, 32768, 32769, 100000};
    for (int round = 0; round < 3; round++) {
        for (int k = 0; k < 100; k++)
            for (uint64_t n : sizes) {
                auto* p = static_cast<uint8_t*>(mem::heap_alloc(n));
                ASSERT_NE(p, nullptr);
                uint64_t first = n;
                for (uint64_t i = 0; i < n && first == n; i++)
                    if (p[i] != 0) first = i;
                ASSERT_EQ(first, n) << "a nonzero byte in a block of " << n << " in round " << round;
                __builtin_memset(p, 0xA5, n);
                live.push_back({p, n});
            }
        std::vector<std::pair<uint8_t*, uint64_t>> sorted = live;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); i++)
            ASSERT_GE(sorted[i].first, sorted[i - 1].first + sorted[i - 1].second);
        // Every other block back with its own size, every fourth with the page-rounded size.
        for (size_t i = 0; i < live.size(); i++)
            if (i % 2 == 0) mem::heap_free(live[i].first, i % 4 == 0 ? mem::page_round(live[i].second) : live[i].second);
        std::vector<std::pair<uint8_t*, uint64_t>> kept;
        for (size_t i = 0; i < live.size(); i++)
            if (i % 2 == 1) kept.push_back(live[i]);
        live = kept;
        for (auto& [p, n] : live) ASSERT_EQ(p[n - 1], 0xA5);
    }
    for (auto& [p, n] : live) mem::heap_free(p, n);
    EXPECT_EQ(mem::heap_alloc(0), nullptr);
    EXPECT_EQ(mem::heap_alloc(uint64_t(1) << 63), nullptr);
}

// Large blocks given back serve the next request of their size class: the same mapping comes
// back, zero again through the whole requested length (also when freed with the page-rounded
// size, or when the next request is a little smaller or larger within the class); blocks alive
// together never overlap, and a block far above the kept sizes still maps and unmaps.
TEST(Heap, LargeBlocksAreReusedZeroed) {
    struct Case {
        uint64_t first, freed_as, next;
        bool same;  // the second request is in the first one's class
    };
    const Case cases[] = {
        {1600000, 1600000, 1600000, true},           // an 800 x 500 RGBA picture, again
        {1600000, mem::page_round(1600000), 1700000, true},
        {1600000, 1600000, 1580000, true},
        {32769, 32769, 40960, true},
        {1 << 20, 1 << 20, (1 << 20) + 1, false},   // a power of two and the next class up
        {3 << 20, 3 << 20, 1 << 20, false},
    };
    for (const Case& c : cases) {
        auto* a = static_cast<uint8_t*>(mem::heap_alloc(c.first));
        ASSERT_NE(a, nullptr);
        __builtin_memset(a, 0x5A, c.first);
        mem::heap_free(a, c.freed_as);
        auto* b = static_cast<uint8_t*>(mem::heap_alloc(c.next));
        ASSERT_NE(b, nullptr);
        if (c.same) { EXPECT_EQ(a, b) << c.first << " then " << c.next; }
        uint64_t nonzero = 0;
        for (uint64_t i = 0; i < c.next; i++) nonzero += b[i] != 0;
        EXPECT_EQ(nonzero, 0u) << c.first << " then " << c.next;
        auto* other = static_cast<uint8_t*>(mem::heap_alloc(c.next));
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other >= b + c.next || other + c.next <= b);
        __builtin_memset(b, 1, c.next);
        __builtin_memset(other, 2, c.next);
        EXPECT_EQ(b[c.next - 1], 1);
        mem::heap_free(other, c.next);
        mem::heap_free(b, c.next);
    }
    const uint64_t big = uint64_t(200) << 20;  // above what is kept
    auto* p = static_cast<uint8_t*>(mem::heap_alloc(big));
    ASSERT_NE(p, nullptr);
    p[big - 1] = 7;
    mem::heap_free(p, big);
}

// A grown block keeps its used bytes and reads as zero past them, whether it was copied (pooled and
// small blocks) or moved (large ones, onto an aligned stretch from 2 MiB); stale bytes past `used`
// do not show. A request it cannot meet answers null and leaves the block as it was.
TEST(Heap, GrownBlocksKeepTheirBytesAndZeroTheRest) {
    struct Case {
        uint64_t from, used, to;
    };
    const Case cases[] = {
        {100, 60, 5000},                             // pooled, copied
        {40000, 40000, 80000},                       // large, below the move size: copied
        {uint64_t(300) << 10, 200000, uint64_t(600) << 10},
        {uint64_t(1) << 20, (uint64_t(1) << 20) - 3, uint64_t(3) << 20},  // onto huge pages
        {uint64_t(4) << 20, uint64_t(4) << 20, uint64_t(8) << 20},
    };
    // Growth on small pages (heap_grow_small_pages) keeps and clears the same bytes.
    for (int small = 0; small < 2; small++) {
        for (const Case& c : cases) {
            auto* p = static_cast<uint8_t*>(mem::heap_alloc(c.from));
            ASSERT_NE(p, nullptr);
            __builtin_memset(p, 0xEE, c.from);  // stale bytes past `used` too
            for (uint64_t i = 0; i < c.used; i++) p[i] = uint8_t(i * 7 + 1);
            auto* q = static_cast<uint8_t*>(small ? mem::heap_grow_small_pages(p, c.used, c.from, c.to)
                                                  : mem::heap_grow(p, c.used, c.from, c.to));
            ASSERT_NE(q, nullptr) << c.from;
            uint64_t wrong = 0;
            for (uint64_t i = 0; i < c.used; i++) wrong += q[i] != uint8_t(i * 7 + 1);
            for (uint64_t i = c.used; i < c.to; i++) wrong += q[i] != 0;
            EXPECT_EQ(wrong, 0u) << c.from << " -> " << c.to << (small ? " small pages" : "");
            if (c.to >= (uint64_t(2) << 20) && !small) {
                EXPECT_EQ(reinterpret_cast<uint64_t>(q) % (uint64_t(2) << 20), 0u);
            }
            __builtin_memset(q, 3, c.to);
            EXPECT_EQ(mem::heap_grow(q, c.to, c.to, uint64_t(1) << 63), nullptr);
            EXPECT_EQ(mem::heap_grow_small_pages(q, c.to, c.to, uint64_t(1) << 63), nullptr);
            EXPECT_EQ(q[c.to - 1], 3);
            mem::heap_free(q, c.to);
        }
    }
    // The growth paths of both buffer kinds go through it.
    for (int small = 0; small < 2; small++) {
        CpBuf cp;
        mem::cp_init(cp);
        for (uint32_t i = 0; i < 300000; i++) {
            if (small && cp.len >= cp.cap) mem::cp_grow_small_pages(cp, cp.len + 1);
            mem::cp_push(cp, i);
        }
        uint64_t wrong = 0;
        for (uint32_t i = 0; i < 300000; i++) wrong += mem::cp_at(cp, i) != i;
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(cp.len, 300000u);
        mem::cp_free(cp);
    }
}

// Many large blocks given back at once keep no more than the cache holds, and every block handed
// out afterwards is whole and zero.
TEST(Heap, ManyLargeBlocksOverflowTheCache) {
    std::vector<std::pair<uint8_t*, uint64_t>> live;
    for (uint64_t i = 0; i < 80; i++) {
        uint64_t n = (uint64_t(64) << 10) + i * 37000;
        auto* p = static_cast<uint8_t*>(mem::heap_alloc(n));
        ASSERT_NE(p, nullptr);
        __builtin_memset(p, 0xFF, n);
        live.push_back({p, n});
    }
    for (auto& [p, n] : live) mem::heap_free(p, n);
    for (auto& [p, n] : live) {
        p = static_cast<uint8_t*>(mem::heap_alloc(n));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p[0], 0);
        ASSERT_EQ(p[n - 1], 0);
    }
    for (auto& [p, n] : live) mem::heap_free(p, n);
}
