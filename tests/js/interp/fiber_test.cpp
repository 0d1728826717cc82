#include "js/interp/fiber.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/gc.h"

namespace {

struct Rec {
    Rec* next;
    uint64_t value;
    uint64_t pad[6];
};

uint32_t T_REC;

void setup() {
    ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
    if (!T_REC) T_REC = gc::type_new({"FiberTestRec", sizeof(Rec), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
    ASSERT_NE(T_REC, 0u);
}

// A fiber made ready, given back at the end of the test.
struct Ready {
    Fiber f;
    Ready() {
        fiber::fiber_new(f);
        EXPECT_EQ(fiber::fiber_init(f, 0), 1u);
    }
    ~Ready() { EXPECT_EQ(fiber::fiber_free(f), 1u); }
};

Fiber* g_fiber;

// The jobs below reach their fiber through g_fiber and count their steps in the data word's slot.
void job_plain(uint64_t data, const uint64_t* hook) {
    EXPECT_EQ(fiber::fiber_code_of(hook), reinterpret_cast<uint64_t>(&job_plain));
    *reinterpret_cast<uint64_t*>(data) += 1;
}

void job_pause_twice(uint64_t data, const uint64_t*) {
    auto* steps = reinterpret_cast<uint64_t*>(data);
    for (int i = 0; i < 2; i++) {
        *steps += 1;
        EXPECT_EQ(fiber::fiber_active(*g_fiber), 1u);
        fiber::fiber_pause(*g_fiber);
    }
    *steps += 1;
}

TEST(Fiber, InitMapsAtLeastEightMiBRoundedToPages) {
    struct Case {
        uint64_t asked, mapped;
    } cases[] = {{0, 8388608}, {1 << 20, 8388608}, {9000000, 9003008}};
    for (const Case& c : cases) {
        Fiber f;
        fiber::fiber_new(f);
        EXPECT_EQ(fiber::fiber_ready(f), 0u);
        ASSERT_EQ(fiber::fiber_init(f, c.asked), 1u);
        EXPECT_EQ(fiber::fiber_bytes(f), c.mapped) << c.asked;
        EXPECT_EQ(reinterpret_cast<uint64_t>(fiber::fiber_top(f)) % 16, 0u);
        EXPECT_EQ(fiber::fiber_top(f), f.stack_base + c.mapped);
        EXPECT_EQ(f.trampoline, f.code_page + 27);
        uint8_t* page = f.code_page;
        EXPECT_EQ(fiber::fiber_init(f, c.asked), 1u);  // a second call changes nothing
        EXPECT_EQ(f.code_page, page);
        EXPECT_EQ(fiber::fiber_free(f), 1u);
        EXPECT_EQ(fiber::fiber_ready(f), 0u);
    }
}

TEST(Fiber, CodeAndFirstFrame) {
    uint64_t w[fiber::CODE_WORDS];
    uint64_t tramp = 0;
    ASSERT_EQ(fiber::code_words(w, tramp), 39u);
    EXPECT_EQ(tramp, 27u);
    EXPECT_EQ(w[0] & 0xff, 0x55u);                 // push rbp first
    EXPECT_EQ((w[3] >> 16) & 0xff, 0xc3u);         // ret at byte 26
    EXPECT_EQ((w[4] >> 40) & 0xffff, 0x0b0fu);     // ud2 at bytes 37-38
    EXPECT_EQ(w[4] >> 56, 0u);
    Ready r;
    auto* frame = static_cast<uint64_t*>(fiber::first_frame(r.f));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(frame + 8), r.f.stack_top);
    EXPECT_EQ(frame[2], reinterpret_cast<uint64_t>(&fiber::fiber_entry));
    EXPECT_EQ(frame[3], reinterpret_cast<uint64_t>(&r.f));
    EXPECT_EQ(frame[6], reinterpret_cast<uint64_t>(r.f.trampoline));
}

TEST(Fiber, ResumeWithoutJobAndRefusals) {
    Fiber bare;
    fiber::fiber_new(bare);
    uint64_t steps = 0;
    EXPECT_EQ(fiber::fiber_start(bare, job_plain, reinterpret_cast<uint64_t>(&steps)), 0u);  // not prepared
    EXPECT_EQ(fiber::fiber_resume(bare), 1u);
    fiber::fiber_pause(bare);  // not active: nothing happens
    Ready r;
    EXPECT_EQ(fiber::fiber_resume(r.f), 1u);
    ASSERT_EQ(fiber::fiber_start(r.f, job_plain, reinterpret_cast<uint64_t>(&steps)), 1u);
    EXPECT_EQ(fiber::fiber_start(r.f, job_plain, reinterpret_cast<uint64_t>(&steps)), 0u);  // one at a time
    EXPECT_EQ(steps, 0u);  // nothing runs before the first resume
    EXPECT_EQ(fiber::fiber_resume(r.f), 1u);
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(fiber::fiber_running(r.f), 0u);
    EXPECT_EQ(fiber::fiber_switch_n(r.f), 1u);
}

TEST(Fiber, PauseTwiceNeedsThreeResumesAndJobsFollowOneAnother) {
    setup();
    Ready r;
    g_fiber = &r.f;
    for (uint64_t job = 1; job <= 3; job++) {
        uint64_t steps = 0;
        ASSERT_EQ(fiber::fiber_start(r.f, job_pause_twice, reinterpret_cast<uint64_t>(&steps)), 1u);
        EXPECT_EQ(fiber::fiber_resume(r.f), 0u);
        EXPECT_EQ(steps, 1u);
        EXPECT_EQ(fiber::fiber_active(r.f), 0u);
        EXPECT_NE(r.f.kept_root, nullptr);
        EXPECT_EQ(fiber::fiber_resume(r.f), 0u);
        EXPECT_EQ(steps, 2u);
        EXPECT_EQ(fiber::fiber_resume(r.f), 1u);
        EXPECT_EQ(steps, 3u);
        EXPECT_EQ(r.f.kept_root, nullptr);
        EXPECT_EQ(fiber::fiber_switch_n(r.f), 3 * job);
        EXPECT_EQ(fiber::fiber_resume(r.f), 1u);  // finished before
    }
}

// Records reachable only from the fiber's frames: a chain down a deep recursion, each frame holding
// its own record in a local, the whole chain checked after collections while the fiber is paused.
struct Deep {
    uint64_t depth;
    uint64_t pauses;
    uint64_t checked;
};

uint64_t descend(Deep& d, uint64_t level) {
    Result<Rec*> r = gc::make<Rec>(T_REC);
    if (!r.ok()) return 0;
    Rec* mine = r.value;  // kept only in this frame
    mine->value = level * 7 + 1;
    uint64_t sum = 0;
    if (level + 1 < d.depth) {
        sum = descend(d, level + 1);
    } else {
        for (uint64_t i = 0; i < d.pauses; i++) fiber::fiber_pause(*g_fiber);
    }
    if (mine->value == level * 7 + 1) d.checked++;
    return sum + mine->value;
}

void job_deep(uint64_t data, const uint64_t*) {
    auto* d = reinterpret_cast<Deep*>(data);
    // A chain kept by its head alone, held in a register or this frame.
    Rec* head = nullptr;
    for (uint64_t i = 0; i < 64; i++) {
        Result<Rec*> r = gc::make<Rec>(T_REC);
        ASSERT_TRUE(r.ok());
        r.value->value = i;
        gc::set(r.value, &r.value->next, head);
        head = r.value;
    }
    fiber::fiber_pause(*g_fiber);
    uint64_t n = 0;
    for (Rec* p = head; p; p = p->next, n++) EXPECT_EQ(p->value, 63 - n);
    EXPECT_EQ(n, 64u);
    descend(*d, 0);
}

void churn() {
    for (int i = 0; i < 2000; i++) ASSERT_TRUE(gc::make<Rec>(T_REC).ok());  // reuse freed cells
    gc::collect();
}

TEST(Fiber, PausedStackKeepsItsRecordsThroughCollections) {
    setup();
    Ready r;
    g_fiber = &r.f;
    Deep d{2000, 3, 0};
    ASSERT_EQ(fiber::fiber_start(r.f, job_deep, reinterpret_cast<uint64_t>(&d)), 1u);
    uint64_t resumes = 0;
    for (;;) {
        resumes++;
        if (fiber::fiber_resume(r.f)) break;
        churn();
        ASSERT_LT(resumes, 10u);
    }
    EXPECT_EQ(resumes, 5u);  // one pause after the chain, three at the bottom, then the end
    EXPECT_EQ(d.checked, d.depth);
}

// The host's own records stay alive while the fiber runs and collects.
void job_collect(uint64_t, const uint64_t*) {
    gc::collect();
    fiber::fiber_pause(*g_fiber);
    gc::collect();
}

TEST(Fiber, HostFramesStayRootsWhileTheFiberCollects) {
    setup();
    Ready r;
    g_fiber = &r.f;
    Result<Rec*> mine = gc::make<Rec>(T_REC);
    ASSERT_TRUE(mine.ok());
    Rec* volatile kept = mine.value;  // only on the host stack
    mine.value = nullptr;
    kept->value = 12345;
    void* bottom = gc::stack_bottom();
    ASSERT_EQ(fiber::fiber_start(r.f, job_collect, 0), 1u);
    EXPECT_EQ(fiber::fiber_resume(r.f), 0u);
    EXPECT_EQ(gc::stack_bottom(), bottom);
    churn();
    EXPECT_EQ(fiber::fiber_resume(r.f), 1u);
    churn();
    EXPECT_EQ(gc::is_record(kept), 1);
    EXPECT_EQ(kept->value, 12345u);
}

TEST(Fiber, GuardPageAndCodePageRefuseWrites) {
    Ready r;
    EXPECT_DEATH(r.f.stack_base[100] = 1, "");
    EXPECT_DEATH(r.f.code_page[100] = 1, "");
}

TEST(Fiber, HookCalls) {
    uint64_t steps = 0;
    fiber::ruf1(reinterpret_cast<uint64_t>(&job_plain), reinterpret_cast<uint64_t>(&steps));
    EXPECT_EQ(steps, 1u);
}

}  // namespace
