#include "foundation/gc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Pair {
    Pair* a;
    Pair* b;
    uint64_t x;
    uint64_t y;
};

struct Blob {
    uint64_t w[32];
};

// A record that says itself how many of its words are references: word 0 counts them.
struct Counted {
    uint64_t n;
    Pair* refs[6];
    uint64_t tail;
};

void trace_counted(void* rec, uint64_t) {
    Counted* c = static_cast<Counted*>(rec);
    for (uint64_t i = 0; i < c->n && i < 6; i++) gc::trace(c->refs[i]);
}

uint32_t T_PAIR, T_BLOB, T_BIG, T_COUNTED;

void setup() {
    ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
    gc::set_fresh_cost(0);  // pacing by the live size alone, unless a test says otherwise
    if (T_PAIR) return;
    T_PAIR = gc::type_new({"Pair", sizeof(Pair), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    T_BLOB = gc::type_new({"Blob", sizeof(Blob), gc::TRACE_NONE, 0, nullptr});
    T_BIG = gc::type_new({"Big", 0, gc::TRACE_ALL, 0, nullptr});
    T_COUNTED = gc::type_new({"Counted", sizeof(Counted), gc::TRACE_FN, 0, trace_counted});
    ASSERT_NE(T_PAIR, 0u);
    ASSERT_NE(T_BLOB, 0u);
    ASSERT_NE(T_BIG, 0u);
    ASSERT_NE(T_COUNTED, 0u);
}

// Addresses the tests keep for checking later are stored hidden, so that the conservative
// stack scan does not take them for references.
constexpr uintptr_t HIDE = 0x5A5A5A5A5A5A5A5Aull;
uintptr_t hide(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ HIDE; }
void* unhide(uintptr_t h) { return reinterpret_cast<void*>(h ^ HIDE); }

// Tests that check reclamation touch heap records only inside noinline helpers: a reference left
// in a test body's register or frame would keep its records alive, as conservative scanning must.

// Overwrites the stack below the caller so that stale copies of references are gone. Not
// instrumented: the sanitizer's redzones around the buffer would stay unwritten, and the frames
// called next (the collection's own, which the scan reads) lie in the one above it.
__attribute__((noinline, no_sanitize("address"))) void scrub_stack() {
    volatile uint8_t buf[32768];
    for (size_t i = 0; i < sizeof buf; i++) buf[i] = 0;
}

// Every test starts on a wiped stack: the slots of a test body's frame it never writes (the
// sanitizer's redzones among them) hold what earlier tests left there, and the stack scan reads
// them. One such word fell inside a vector's dropped storage of 8 MiB, whose live size then let
// the pool keep sixteen times that. The listener's frame lies above the test bodies'.
struct ScrubBeforeEachTest : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { scrub_stack(); }
};
const bool g_scrub_listener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScrubBeforeEachTest);
    return true;
}();

Pair* new_pair(uint64_t x) {
    Result<Pair*> r = gc::make<Pair>(T_PAIR);
    EXPECT_EQ(r.status, STATUS_OK);
    if (r.ok()) r.value->x = x;
    return r.value;
}

uint64_t live_records_after_collect() {
    scrub_stack();
    gc::collect();
    return gc::stats().live_records;
}

// Builds n two-record cycles reachable from nowhere; remembers their addresses hidden.
__attribute__((noinline)) void make_cycles(int n, uintptr_t* hidden) {
    for (int i = 0; i < n; i++) {
        Pair* p = new_pair(uint64_t(i));
        Pair* q = new_pair(uint64_t(i));
        ASSERT_TRUE(p && q);
        gc::set(p, &p->a, q);
        gc::set(q, &q->a, p);
        hidden[i] = hide(p);
    }
}

TEST(Gc, UnreachableCycleIsReclaimed) {
    setup();
    constexpr int N = 500;
    static uintptr_t hidden[N];
    uint64_t before = live_records_after_collect();
    make_cycles(N, hidden);
    uint64_t after = live_records_after_collect();
    // A stale word somewhere on the stack may keep a cycle or two; the bulk must go.
    EXPECT_LT(after, before + N / 10);
    if (gc::stress()) return;  // there the freed cells were handed out again at once
    int still = 0;
    for (int i = 0; i < N; i++) still += gc::is_record(unhide(hidden[i]));
    EXPECT_LT(still, N / 10);
}

__attribute__((noinline)) Pair* make_local() {
    Pair* p = new_pair(42);
    p->y = 43;
    return p;
}

TEST(Gc, RecordHeldOnlyByALocalSurvives) {
    setup();
    Pair* volatile p = make_local();
    scrub_stack();
    gc::collect();
    ASSERT_TRUE(gc::is_record(p));
    EXPECT_EQ(p->x, 42u);
    EXPECT_EQ(p->y, 43u);
    // Its cell is not handed out again.
    for (int i = 0; i < 300; i++) EXPECT_NE(new_pair(0), p);
    EXPECT_EQ(p->x, 42u);
}

// Static reference slots, each holding a record with one child.
constexpr int SLOTS = 100;
Pair* g_slots[SLOTS];

__attribute__((noinline)) void fill_slots() {
    for (int i = 0; i < SLOTS; i++) {
        Pair* p = new_pair(uint64_t(i));
        g_slots[i] = p;  // a slot outside the heap: no barrier
        Pair* child = new_pair(uint64_t(i) + 1000);
        gc::set(g_slots[i], &g_slots[i]->a, child);
    }
}

// Answers how many slots still hold their record and its child intact.
__attribute__((noinline)) int slots_intact() {
    int n = 0;
    for (int i = 0; i < SLOTS; i++) {
        Pair* p = g_slots[i];
        n += gc::is_record(p) && p->x == uint64_t(i) && gc::is_record(p->a) && p->a->x == uint64_t(i) + 1000;
    }
    return n;
}

TEST(Gc, RegisteredRootsKeepTheirRecords) {
    setup();
    for (Pair*& slot : g_slots) ASSERT_EQ(gc::root_add(&slot), STATUS_OK);
    uint64_t before = live_records_after_collect();
    fill_slots();
    uint64_t with = live_records_after_collect();
    EXPECT_GE(with + 5, before + 2 * SLOTS);  // a few records of earlier tests may go meanwhile
    EXPECT_EQ(slots_intact(), SLOTS);
    // Once unregistered the slots are plain memory again: what they point at goes.
    for (Pair*& slot : g_slots) gc::root_remove(&slot);
    uint64_t without = live_records_after_collect();
    EXPECT_LT(without + 2 * SLOTS * 9 / 10, with);
    if (!gc::stress()) {  // stress hands the cells out again at once
        EXPECT_LT(slots_intact(), SLOTS / 10);
    }
    for (Pair*& slot : g_slots) slot = nullptr;
}

TEST(Gc, InteriorPointersKeepTheirRecord) {
    setup();
    struct Case {
        uint64_t bytes;
        uint64_t offset;
    };
    const Case cases[] = {{32, 8}, {32, 31}, {4096, 4000}, {100000, 99999}, {100000, 50000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        uintptr_t start;
        {
            Result<void*> r = gc::alloc_sized(T_BIG, c.bytes);
            ASSERT_TRUE(r.ok());
            static_cast<uint8_t*>(r.value)[c.bytes - 1] = 7;
            start = hide(r.value);
        }
        uint8_t* volatile inner = static_cast<uint8_t*>(unhide(start)) + c.offset;
        scrub_stack();
        gc::collect();
        EXPECT_TRUE(gc::is_record(inner));
        EXPECT_EQ(gc::record_start(inner), unhide(start));
        EXPECT_EQ(static_cast<uint8_t*>(unhide(start))[c.bytes - 1], 7);
        EXPECT_EQ(gc::record_type(inner), T_BIG);
        EXPECT_EQ(gc::start_type(unhide(start)), T_BIG);
        EXPECT_GE(gc::record_size(inner), c.bytes);
    }
    // Words that point just outside any record, or nowhere, are no records.
    int local = 0;
    EXPECT_FALSE(gc::is_record(&local));
    EXPECT_FALSE(gc::is_record(nullptr));
    EXPECT_FALSE(gc::is_record(reinterpret_cast<void*>(uintptr_t(1))));
}

TEST(Gc, FieldsAndTraceFunctionsKeepReferents) {
    setup();
    Result<Counted*> r = gc::make<Counted>(T_COUNTED);
    ASSERT_TRUE(r.ok());
    Counted* volatile c = r.value;
    uintptr_t kept[6];
    for (int i = 0; i < 6; i++) {
        Pair* p = new_pair(uint64_t(100 + i));
        gc::set(c, &c->refs[i], p);
        kept[i] = hide(p);
        c->n = uint64_t(i + 1);
    }
    // A reference into the middle of a record held in a traced field keeps the record too.
    Pair* holder = new_pair(0);
    Pair* target = new_pair(77);
    gc::set(holder, &holder->b, reinterpret_cast<Pair*>(reinterpret_cast<uint8_t*>(target) + 16));
    uintptr_t target_h = hide(target);
    target = nullptr;
    Pair* volatile h = holder;
    holder = nullptr;
    scrub_stack();
    gc::collect();
    for (int i = 0; i < 6; i++) {
        Pair* p = static_cast<Pair*>(unhide(kept[i]));
        ASSERT_TRUE(gc::is_record(p));
        EXPECT_EQ(p->x, uint64_t(100 + i));
    }
    EXPECT_TRUE(gc::is_record(unhide(target_h)));
    EXPECT_EQ(static_cast<Pair*>(unhide(target_h))->x, 77u);
    EXPECT_TRUE(gc::is_record(h));
}

gc::GcVec* g_vec;
gc::GcMap* g_map_val;
gc::GcMap* g_map_key;

__attribute__((noinline)) void fill_containers(int n) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcMap*> mv = gc::map_new(gc::MAP_VAL_REF);
    Result<gc::GcMap*> mk = gc::map_new(gc::MAP_KEY_REF);
    ASSERT_TRUE(v.ok() && mv.ok() && mk.ok());
    g_vec = v.value;
    g_map_val = mv.value;
    g_map_key = mk.value;
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(gc::vec_push_ref(g_vec, new_pair(uint64_t(i))), STATUS_OK);
        ASSERT_EQ(gc::map_put(g_map_val, uint64_t(i) * 7919, reinterpret_cast<uint64_t>(new_pair(uint64_t(i)))),
                  STATUS_OK);
        ASSERT_EQ(gc::map_put(g_map_key, reinterpret_cast<uint64_t>(new_pair(uint64_t(i))), uint64_t(i)), STATUS_OK);
    }
}

// Answers the number of mismatches between the containers and what fill_containers put there.
__attribute__((noinline)) int check_containers(int n, int shifted) {
    int bad = 0;
    if (gc::vec_len(g_vec) != uint64_t(n - shifted)) bad++;
    if (gc::map_count(g_map_val) != uint64_t(n) || gc::map_count(g_map_key) != uint64_t(n)) bad++;
    for (int i = shifted; i < n; i++) {
        Pair* p = gc::vec_get_ref<Pair>(g_vec, uint64_t(i - shifted));
        if (!gc::is_record(p) || p->x != uint64_t(i)) bad++;
    }
    for (int i = 0; i < n; i++) {
        uint64_t w = 0;
        if (!gc::map_get(g_map_val, uint64_t(i) * 7919, &w) || !gc::is_record(reinterpret_cast<void*>(w)) ||
            reinterpret_cast<Pair*>(w)->x != uint64_t(i))
            bad++;
    }
    uint64_t pos = 0, key = 0, val = 0, seen = 0, sum = 0;
    while (gc::map_next(g_map_key, &pos, &key, &val)) {
        Pair* p = reinterpret_cast<Pair*>(key);
        if (!gc::is_record(p) || p->x != val) bad++;
        sum += val;
        seen++;
    }
    if (seen != uint64_t(n) || sum != uint64_t(n) * (n - 1) / 2) bad++;
    return bad;
}

// Takes k elements from the front; answers how many came out of order.
__attribute__((noinline)) int shift_front(int k) {
    int bad = 0;
    for (int i = 0; i < k; i++) {
        Pair* p = reinterpret_cast<Pair*>(gc::vec_shift(g_vec));
        if (!p || p->x != uint64_t(i)) bad++;
    }
    return bad;
}

TEST(Gc, VectorsAndMapsKeepTheirElements) {
    setup();
    ASSERT_EQ(gc::root_add(&g_vec), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_map_val), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_map_key), STATUS_OK);
    const int n = gc::stress() ? 150 : 1500;
    fill_containers(n);
    uint64_t with = live_records_after_collect();
    EXPECT_EQ(check_containers(n, 0), 0);
    // Taking elements from the front keeps the order and lets the taken ones go.
    EXPECT_EQ(shift_front(n / 2), 0);
    EXPECT_LT(live_records_after_collect(), with - uint64_t(n / 2) * 9 / 10);
    EXPECT_EQ(check_containers(n, n / 2), 0);

    gc::root_remove(&g_vec);
    gc::root_remove(&g_map_val);
    gc::root_remove(&g_map_key);
    g_vec = nullptr;
    g_map_val = g_map_key = nullptr;
    // (Checked loosely: a stale stack word may keep one container with its elements.)
    EXPECT_LT(live_records_after_collect(), with - uint64_t(n));
}

TEST(Gc, VectorOperations) {
    setup();
    Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    ASSERT_TRUE(r.ok());
    gc::GcVec* v = r.value;
    EXPECT_EQ(gc::vec_len(v), 0u);
    EXPECT_EQ(gc::vec_shift(v), 0u);
    EXPECT_EQ(gc::vec_pop(v), 0u);
    EXPECT_EQ(gc::vec_get(v, 0), 0u);
    EXPECT_EQ(gc::vec_len(nullptr), 0u);
    // A queue: push at the end, take from the front, many times over; order is first in, first out.
    uint64_t next_in = 0, next_out = 0;
    for (int round = 0; round < 200; round++) {
        for (int i = 0; i < 7; i++) ASSERT_EQ(gc::vec_push(v, next_in++), STATUS_OK);
        for (int i = 0; i < 5; i++) EXPECT_EQ(gc::vec_shift(v), next_out++);
    }
    ASSERT_EQ(gc::vec_len(v), next_in - next_out);
    for (uint64_t i = 0; i < gc::vec_len(v); i++) EXPECT_EQ(gc::vec_get(v, i), next_out + i);
    EXPECT_LE(v->cap, 4 * gc::vec_len(v));  // the taken front does not make the storage grow without end
    gc::vec_set(v, 3, 999);
    gc::vec_set(v, gc::vec_len(v), 5);  // out of range: ignored
    EXPECT_EQ(gc::vec_get(v, 3), 999u);
    EXPECT_EQ(gc::vec_get(v, gc::vec_len(v)), 0u);
    uint64_t last = gc::vec_get(v, gc::vec_len(v) - 1);
    EXPECT_EQ(gc::vec_pop(v), last);
    gc::vec_truncate(v, 2);
    EXPECT_EQ(gc::vec_len(v), 2u);
    EXPECT_EQ(gc::vec_get(v, 1), next_out + 1);
    ASSERT_EQ(gc::vec_reserve(v, 1000), STATUS_OK);
    EXPECT_GE(v->cap, 1000u);
    EXPECT_EQ(gc::vec_get(v, 0), next_out);
    // Past the most a vector holds: refused, and the vector stays as it was.
    EXPECT_EQ(gc::vec_reserve(v, gc::VEC_MAX_LEN + 1), STATUS_NO_MEMORY);
    EXPECT_EQ(gc::vec_push_n(v, 1, gc::VEC_MAX_LEN), STATUS_NO_MEMORY);
    EXPECT_EQ(gc::vec_len(v), 2u);
    EXPECT_EQ(gc::vec_get(v, 1), next_out + 1);
    // Copies appended at once after a taken front and past the storage: order and the rest kept.
    EXPECT_EQ(gc::vec_shift(v), next_out);
    ASSERT_EQ(gc::vec_push_n(v, 77, 0), STATUS_OK);
    ASSERT_EQ(gc::vec_push_n(v, 77, 3000), STATUS_OK);
    ASSERT_EQ(gc::vec_len(v), 3001u);
    EXPECT_EQ(gc::vec_get(v, 0), next_out + 1);
    uint64_t copies = 0;
    for (uint64_t i = 1; i < gc::vec_len(v); i++) copies += gc::vec_get(v, i) == 77;
    EXPECT_EQ(copies, 3000u);
    // A run of words appended at once, into room made once past the storage: order kept, and a
    // run past the most a vector holds refused with nothing changed.
    uint64_t run[40];
    for (uint64_t i = 0; i < 40; i++) run[i] = 500 + i;
    ASSERT_EQ(gc::vec_append(v, run, 0), STATUS_OK);
    ASSERT_EQ(gc::vec_append(v, run, 40), STATUS_OK);
    ASSERT_EQ(gc::vec_len(v), 3041u);
    EXPECT_EQ(gc::vec_get(v, 3000), 77u);
    for (uint64_t i = 0; i < 40; i++) EXPECT_EQ(gc::vec_get(v, 3001 + i), 500 + i);
    EXPECT_EQ(gc::vec_append(v, run, gc::VEC_MAX_LEN), STATUS_NO_MEMORY);
    EXPECT_EQ(gc::vec_len(v), 3041u);
}

gc::GcVec* g_outer;

// n vectors of one Pair each (refs) and n of one word each naming a Pair that nothing else holds.
__attribute__((noinline)) void fill_one_element_vectors(int n) {
    Result<gc::GcVec*> o = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(o.ok());
    g_outer = o.value;
    for (int i = 0; i < 2 * n; i++) {
        Result<gc::GcVec*> v = gc::vec_new(i < n ? gc::VEC_REFS : gc::VEC_WORDS);
        ASSERT_TRUE(v.ok());
        ASSERT_EQ(gc::vec_push(v.value, reinterpret_cast<uint64_t>(new_pair(uint64_t(i)))), STATUS_OK);
        ASSERT_EQ(gc::vec_push_ref(g_outer, v.value), STATUS_OK);
    }
}

// Answers the mismatches among the refs vectors; with `second` each got a Pair 1000 + i pushed.
__attribute__((noinline)) int check_one_element_vectors(int n, bool second) {
    int bad = 0;
    for (int i = 0; i < n; i++) {
        gc::GcVec* v = gc::vec_get_ref<gc::GcVec>(g_outer, uint64_t(i));
        if (gc::vec_len(v) != (second ? 2u : 1u)) bad++;
        Pair* p = gc::vec_get_ref<Pair>(v, 0);
        if (!gc::is_record(p) || p->x != uint64_t(i)) bad++;
        if (second) {
            Pair* q = gc::vec_get_ref<Pair>(v, 1);
            if (!gc::is_record(q) || q->x != uint64_t(1000 + i)) bad++;
            if (v->one != 0) bad++;  // the old inline slot keeps nothing alive
        } else if (gc::record_start(v->data) != v) {
            bad++;  // one element lives in the vector itself
        }
    }
    return bad;
}

__attribute__((noinline)) void push_second(int n) {
    for (int i = 0; i < n; i++)
        ASSERT_EQ(gc::vec_push_ref(gc::vec_get_ref<gc::GcVec>(g_outer, uint64_t(i)), new_pair(uint64_t(1000 + i))),
                  STATUS_OK);
}

TEST(Gc, OneElementVectorsHoldTheirElementInThemselves) {
    setup();
    ASSERT_EQ(gc::root_add(&g_outer), STATUS_OK);
    const int n = gc::stress() ? 40 : 400;
    uint64_t before = live_records_after_collect();
    fill_one_element_vectors(n);
    // Alive: the outer vector and its storage, 2n vectors, the n Pairs the refs vectors hold; the
    // Pairs the words vectors name go (loosely: a stale stack word may keep a few).
    uint64_t live = live_records_after_collect() - before;
    EXPECT_GE(live, uint64_t(3 * n));
    EXPECT_LT(live, uint64_t(3 * n + n / 10 + 4));
    EXPECT_EQ(check_one_element_vectors(n, false), 0);
    push_second(n);
    (void)live_records_after_collect();
    EXPECT_EQ(check_one_element_vectors(n, true), 0);
    gc::root_remove(&g_outer);
    g_outer = nullptr;
}

__attribute__((noinline)) uint64_t fill_words(gc::GcVec* v, uint64_t n) {
    uint64_t bad = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (gc::vec_push(v, i * 3) != STATUS_OK) return n;
        if ((i & (i + 1)) == 0)  // at each doubling: every word kept so far
            for (uint64_t j = 0; j <= i; j += 97) bad += gc::vec_get(v, j) != j * 3;
    }
    return bad;
}

// Three vectors sharing one storage record: each keeps its own words, grows on its own without
// touching the others' parts, and the references of the first stay alive through collections.
__attribute__((noinline)) void fill_three(gc::GcVec* const* v, uint64_t cap, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        ASSERT_EQ(gc::vec_push(v[0], reinterpret_cast<uint64_t>(new_pair(i))), STATUS_OK);
        ASSERT_EQ(gc::vec_push(v[1], i * 5 + 1), STATUS_OK);
        if (i < cap) {
            ASSERT_EQ(gc::vec_push(v[2], i * 7 + 3), STATUS_OK);
        }
    }
}

TEST(Gc, ThreeVectorsShareOneStorageUntilEachOutgrowsIt) {
    setup();
    for (uint64_t cap : {uint64_t(1), uint64_t(2), uint64_t(9), uint64_t(170), uint64_t(171), uint64_t(600)}) {
        gc::GcVec* v[3] = {nullptr, nullptr, nullptr};
        ASSERT_EQ(gc::vec_new_three(cap, v), STATUS_OK) << cap;
        for (gc::GcVec* x : v) {
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(gc::vec_len(x), 0u);
            if (cap >= 2) {
                EXPECT_EQ(gc::vec_reserve(x, cap), STATUS_OK);
            }
        }
        if (cap >= 2 && cap <= 170) {
            EXPECT_EQ(v[1]->data, v[0]->data + cap) << cap;  // one record for the three
            EXPECT_EQ(v[2]->data, v[0]->data + 2 * cap) << cap;
        }
        // The first two grow past their parts, the third stays in its own.
        const uint64_t n = cap * 2 + 3;
        fill_three(v, cap, n);
        scrub_stack();
        gc::collect();
        uint64_t bad = 0;
        for (uint64_t i = 0; i < n; i++) {
            const Pair* p = reinterpret_cast<const Pair*>(gc::vec_get(v[0], i));
            bad += p == nullptr || p->x != i;
            bad += gc::vec_get(v[1], i) != i * 5 + 1;
            if (i < cap) bad += gc::vec_get(v[2], i) != i * 7 + 3;
        }
        EXPECT_EQ(bad, 0u) << cap;
        EXPECT_EQ(gc::vec_len(v[2]), cap) << cap;
    }
}

gc::GcVec* g_small_vec = nullptr;

// A vector of refs made from cap and n Pairs, held by the root alone; the Pairs by the vector alone.
__attribute__((noinline)) void make_small_vec(uint64_t n, uint64_t cap, bool from) {
    uint64_t words[40];
    for (uint64_t i = 0; i < n; i++) words[i] = reinterpret_cast<uint64_t>(new_pair(i + 1));
    Result<gc::GcVec*> r = from ? gc::vec_new_from(gc::VEC_REFS, words, n, cap) : gc::vec_new_cap(gc::VEC_REFS, cap);
    ASSERT_EQ(r.status, STATUS_OK);
    g_small_vec = r.value;
    if (!from)
        for (uint64_t i = 0; i < n; i++) ASSERT_EQ(gc::vec_push(g_small_vec, words[i]), STATUS_OK);
    for (uint64_t i = 0; i < n; i++) words[i] = 0;
}

__attribute__((noinline)) uint64_t small_vec_bad(uint64_t n) {
    uint64_t bad = gc::vec_len(g_small_vec) != n;
    for (uint64_t i = 0; i < n; i++) {
        const Pair* p = reinterpret_cast<const Pair*>(gc::vec_get(g_small_vec, i));
        bad += p == nullptr || p->x != i + 1 || !gc::is_record(p);
    }
    return bad;
}

__attribute__((noinline)) void grow_small_vec(uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; i++)
        ASSERT_EQ(gc::vec_push(g_small_vec, reinterpret_cast<uint64_t>(new_pair(i + 1))), STATUS_OK);
}

// Storage of up to VEC_INLINE_MAX words asked for at the start lies in the vector's own record, is
// traced there, and is left behind whole when the vector outgrows it.
TEST(Gc, SmallVectorsMadeWithRoomKeepTheirElementsInThemselves) {
    setup();
    ASSERT_EQ(gc::root_add(&g_small_vec), STATUS_OK);
    const struct {
        uint64_t n, cap;
        bool from;
    } cases[] = {{0, 2, true}, {2, 2, true}, {3, 9, true}, {16, 16, true}, {5, 16, false}, {17, 17, true}, {9, 4, true}};
    for (const auto& c : cases) {
        make_small_vec(c.n, c.cap, c.from);
        const uint64_t room = c.cap > c.n ? c.cap : c.n;
        const gc::GcVec* v = g_small_vec;
        const bool inline_room = room <= gc::VEC_INLINE_MAX;
        EXPECT_EQ(v->data == reinterpret_cast<const uint64_t*>(v + 1), inline_room) << c.n << " " << c.cap;
        EXPECT_EQ(v->cap, room);
        if (inline_room) {
            EXPECT_GE(gc::record_size(v), sizeof(gc::GcVec) + room * 8);
        }
        v = nullptr;
        scrub_stack();
        gc::collect();
        EXPECT_EQ(small_vec_bad(c.n), 0u) << c.n << " " << c.cap;
        // Past its room: new storage, the elements with it.
        grow_small_vec(c.n, 2 * room + 1);
        scrub_stack();
        gc::collect();
        EXPECT_EQ(small_vec_bad(2 * room + 1), 0u) << c.n << " " << c.cap;
        EXPECT_NE(g_small_vec->data, reinterpret_cast<const uint64_t*>(g_small_vec + 1));
    }
    // A vector of words keeps nothing alive through its storage, and reads back its words.
    const uint64_t words[3] = {7, 9, 11};
    Result<gc::GcVec*> w = gc::vec_new_from(gc::VEC_WORDS, words, 3, 6);
    ASSERT_EQ(w.status, STATUS_OK);
    EXPECT_EQ(gc::vec_len(w.value), 3u);
    EXPECT_EQ(gc::vec_get(w.value, 2), 11u);
    EXPECT_EQ(gc::vec_get(w.value, 3), 0u);
    gc::root_remove(&g_small_vec);
    g_small_vec = nullptr;
}

__attribute__((noinline)) void litter_vec_cells(uint64_t cap, uint64_t count) {
    uint64_t words[gc::VEC_INLINE_MAX];
    for (uint64_t i = 0; i < cap; i++) words[i] = 0xA5A5A5A5A5A5A5A5ull ^ i;
    for (uint64_t k = 0; k < count; k++) ASSERT_TRUE(gc::vec_new_from(gc::VEC_WORDS, words, cap, cap).ok());
}

// A literal's vector made in a cell a dead vector left (handed out unzeroed) holds zeros past its
// elements, up to its room: nothing of the old words reads back or is traced.
TEST(Gc, SmallVectorsFromReusedCellsHoldZerosPastTheirElements) {
    setup();
    for (uint64_t cap : {2u, 5u, 9u, 16u}) {
        litter_vec_cells(cap, 2000);
        scrub_stack();
        gc::collect();
        uint64_t bad = 0;
        for (uint64_t k = 0; k < 2000; k++) {
            const uint64_t one = 3;
            Result<gc::GcVec*> r = gc::vec_new_from(k & 1 ? gc::VEC_REFS : gc::VEC_WORDS, &one, 1, cap);
            ASSERT_TRUE(r.ok());
            const gc::GcVec* v = r.value;
            bad += v->len != 1 || v->cap != cap || v->head != 0 || v->one != 0 || v->data[0] != 3;
            for (uint64_t i = 1; i < cap; i++) bad += v->data[i] != 0;
        }
        EXPECT_EQ(bad, 0u) << cap;
    }
}

TEST(Gc, LargeVectorsGrowAndGoBackWithoutLeavingStorageBehind) {
    setup();
    Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    ASSERT_TRUE(r.ok());
    gc::GcVec* v = r.value;
    gc::collect();
    uint64_t before = gc::stats().heap_bytes;
    const uint64_t n = uint64_t(1) << 20;  // 8 MiB of storage
    EXPECT_EQ(fill_words(v, n), 0u);
    // The doublings' old storage would be as much again as the vector.
    EXPECT_LT(gc::stats().heap_bytes - before, n * 8 * 5 / 4);
    gc::collect();
    ASSERT_EQ(gc::vec_len(v), n);
    EXPECT_EQ(gc::vec_get(v, n - 1), (n - 1) * 3);
    EXPECT_EQ(gc::vec_get(v, 12345), 12345u * 3);
    EXPECT_EQ(gc::record_start(v->data), v->data);
    // Released, the storage goes back at once and the vector is empty and usable again.
    uint64_t held = gc::stats().heap_bytes;
    gc::vec_release(v);
    EXPECT_LE(gc::stats().heap_bytes + n * 8, held);
    EXPECT_EQ(gc::vec_len(v), 0u);
    EXPECT_EQ(gc::vec_get(v, 0), 0u);
    ASSERT_EQ(gc::vec_push(v, 7), STATUS_OK);
    ASSERT_EQ(gc::vec_push(v, 8), STATUS_OK);
    EXPECT_EQ(gc::vec_get(v, 1), 8u);
}

TEST(Gc, MapOperations) {
    setup();
    Result<gc::GcMap*> r = gc::map_new(0);
    ASSERT_TRUE(r.ok());
    gc::GcMap* m = r.value;
    uint64_t w = 5;
    EXPECT_EQ(gc::map_get(m, 0, &w), 0);
    EXPECT_EQ(gc::map_remove(m, 0), 0);
    EXPECT_EQ(w, 5u);
    // Key 0 and the largest key are ordinary keys.
    const uint64_t keys[] = {0, 1, ~uint64_t(0), uint64_t(1) << 63, 12345};
    for (uint64_t k : keys) ASSERT_EQ(gc::map_put(m, k, k + 1), STATUS_OK);
    EXPECT_EQ(gc::map_count(m), 5u);
    for (uint64_t k : keys) {
        ASSERT_EQ(gc::map_get(m, k, &w), 1);
        EXPECT_EQ(w, k + 1);
    }
    ASSERT_EQ(gc::map_put(m, 1, 100), STATUS_OK);  // replaces
    EXPECT_EQ(gc::map_count(m), 5u);
    ASSERT_EQ(gc::map_get(m, 1, &w), 1);
    EXPECT_EQ(w, 100u);
    // Insert and remove many times: deleted entries must not fill the table.
    for (uint64_t i = 0; i < 5000; i++) {
        ASSERT_EQ(gc::map_put(m, 1000000 + i, i), STATUS_OK);
        EXPECT_EQ(gc::map_remove(m, 1000000 + i), 1);
    }
    EXPECT_EQ(gc::map_count(m), 5u);
    EXPECT_LE(m->cap, 64u);
    EXPECT_EQ(gc::map_remove(m, 12345), 1);
    EXPECT_EQ(gc::map_get(m, 12345, &w), 0);
    for (uint64_t i = 0; i < 3000; i++) ASSERT_EQ(gc::map_put(m, i * 0x100000000ull, i), STATUS_OK);
    EXPECT_EQ(gc::map_count(m), 3003u);  // key 0 was already there
    for (uint64_t i = 1; i < 3000; i++) {
        ASSERT_EQ(gc::map_get(m, i * 0x100000000ull, &w), 1);
        EXPECT_EQ(w, i);
    }
}

Pair* g_chain;

__attribute__((noinline)) void build_chain(int n) {
    g_chain = nullptr;
    for (int i = 0; i < n; i++) {
        Pair* p = new_pair(uint64_t(i));
        ASSERT_NE(p, nullptr);
        gc::set(p, &p->a, g_chain);
        g_chain = p;
    }
}

__attribute__((noinline)) uint64_t chain_length(uint64_t n) {
    uint64_t count = 0;
    for (Pair* p = g_chain; p; p = p->a) {
        if (p->x != n - 1 - count) break;
        count++;
    }
    return count;
}

// Cuts the chain every so many links, so that a stale word on the stack keeps one short run at most.
__attribute__((noinline)) void cut_chain(uint64_t every) {
    uint64_t k = 0;
    for (Pair* p = g_chain; p;) {
        Pair* next = p->a;
        if (++k % every == 0) gc::set(p, &p->a, static_cast<Pair*>(nullptr));
        p = next;
    }
}

TEST(Gc, DeepChainMarksWithoutRecursion) {
    setup();
    constexpr int N = 1000000;
    int was = gc::stress();
    gc::set_stress(0);  // a million collections would take hours
    ASSERT_EQ(gc::root_add(&g_chain), STATUS_OK);
    build_chain(N);
    gc::set_stress(was);
    scrub_stack();
    gc::collect();
    EXPECT_GE(gc::stats().live_records, uint64_t(N));
    EXPECT_EQ(chain_length(N), uint64_t(N));
    gc::root_remove(&g_chain);
    cut_chain(1000);
    g_chain = nullptr;
    EXPECT_LT(live_records_after_collect(), uint64_t(N) / 10);
}

// A wide graph with a mark stack of four entries: the marker drops work and must find it again.
constexpr int WIDE = 3000;
gc::GcVec* g_wide;

__attribute__((noinline)) void fill_wide() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_wide = v.value;
    for (int i = 0; i < WIDE; i++) {
        Pair* p = new_pair(uint64_t(i));
        ASSERT_EQ(gc::vec_push_ref(g_wide, p), STATUS_OK);
        Pair* q = new_pair(uint64_t(i) + WIDE);
        gc::set(p, &p->a, q);
        gc::set(p, &p->b, q);
    }
}

__attribute__((noinline)) int wide_intact() {
    int n = 0;
    for (int i = 0; i < WIDE; i++) {
        Pair* p = gc::vec_get_ref<Pair>(g_wide, uint64_t(i));
        n += gc::is_record(p) && p->x == uint64_t(i) && gc::is_record(p->a) && p->a->x == uint64_t(i) + WIDE;
    }
    return n;
}

TEST(Gc, MarkStackOverflowLosesNothing) {
    setup();
    ASSERT_EQ(gc::root_add(&g_wide), STATUS_OK);
    int was = gc::stress();
    gc::set_stress(0);
    fill_wide();
    gc::set_stress(was);
    gc::set_mark_stack_limit(4);
    scrub_stack();
    gc::collect();
    gc::set_mark_stack_limit(0);
    EXPECT_EQ(wide_intact(), WIDE);
    EXPECT_GE(gc::stats().live_records, uint64_t(2 * WIDE));
    gc::root_remove(&g_wide);
    g_wide = nullptr;
}

// Records that hold no references are marked but never traced: small and large ones of a type
// without references, and of a reference map that names no word, reached only through other
// records, with an unbounded mark stack and with one of four entries.
constexpr int LEAFY = 2000;
gc::GcVec* g_leafy;
uint32_t T_PLAIN;

__attribute__((noinline)) void fill_leafy() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_leafy = v.value;
    for (int i = 0; i < LEAFY; i++) {
        Pair* p = new_pair(uint64_t(i));
        ASSERT_TRUE(p);
        ASSERT_EQ(gc::vec_push_ref(g_leafy, p), STATUS_OK);
        Result<void*> small = gc::alloc(i % 2 ? T_BLOB : T_PLAIN);
        Result<void*> large = gc::alloc_sized(T_BLOB, i % 100 ? 64 : 3 * 4096);
        ASSERT_TRUE(small.ok() && large.ok());
        static_cast<uint64_t*>(small.value)[3] = uint64_t(i) * 3;
        static_cast<uint64_t*>(large.value)[7] = uint64_t(i) * 7;
        gc::set(p, &p->a, static_cast<Pair*>(small.value));
        gc::set(p, &p->b, static_cast<Pair*>(large.value));
    }
}

__attribute__((noinline)) int leafy_intact() {
    int n = 0;
    for (int i = 0; i < LEAFY; i++) {
        Pair* p = gc::vec_get_ref<Pair>(g_leafy, uint64_t(i));
        const uint64_t* small = reinterpret_cast<const uint64_t*>(p->a);
        const uint64_t* large = reinterpret_cast<const uint64_t*>(p->b);
        n += gc::is_record(small) && gc::is_record(large) && small[3] == uint64_t(i) * 3 && large[7] == uint64_t(i) * 7;
    }
    return n;
}

TEST(Gc, RecordsWithoutReferencesSurviveUntraced) {
    setup();
    if (!T_PLAIN) T_PLAIN = gc::type_new({"Plain", 48, gc::TRACE_MAP, 0, nullptr});
    ASSERT_NE(T_PLAIN, 0u);
    ASSERT_EQ(gc::root_add(&g_leafy), STATUS_OK);
    int was = gc::stress();
    gc::set_stress(0);
    fill_leafy();
    gc::set_stress(was);
    for (uint64_t limit : {uint64_t(0), uint64_t(4)}) {
        gc::set_mark_stack_limit(limit);
        scrub_stack();
        gc::collect();
        gc::set_mark_stack_limit(0);
        EXPECT_EQ(leafy_intact(), LEAFY) << "mark stack limit " << limit;
        // Those holders, their two records each and the vector with its storage.
        EXPECT_GE(gc::stats().live_records, uint64_t(3 * LEAFY)) << "mark stack limit " << limit;
    }
    gc::root_remove(&g_leafy);
    g_leafy = nullptr;
}

// A record of one reference word is not pushed: on a small heap marking follows its word at once,
// on a large one through the follow queue. Chains of such records, reached from a vector's
// elements and from a pushed record's map, end in each kind of word: a pushed record holding
// another chain, a large record whose words are references, a small integer, a record without
// references, and null; followed and queued, with an unbounded mark stack and one of four.
struct Link {
    uint64_t id;
    uint64_t tag;
    Link* next;  // the one reference
    uint64_t id2;
};

constexpr int LINK_CHAINS = 400;
constexpr int LINK_LEN = 50;
gc::GcVec* g_links;
uint32_t T_LINK;

__attribute__((noinline)) Link* new_link(uint64_t id, Link* next) {
    Result<Link*> r = gc::make<Link>(T_LINK);
    EXPECT_TRUE(r.ok());
    if (!r.ok()) return nullptr;
    r.value->id = id;
    r.value->tag = 2 * id + 1;
    r.value->id2 = id;
    gc::set(r.value, &r.value->next, next);
    return r.value;
}

__attribute__((noinline)) Link* link_chain(uint64_t first, int n, uint64_t end) {
    Link* head = reinterpret_cast<Link*>(end);
    for (int j = n - 1; j >= 0; j--) {
        Link* l = new_link(first + uint64_t(j), nullptr);
        if (!l) return nullptr;
        if (end & 1) l->next = head;  // an odd word: stored as a plain one
        else gc::set(l, &l->next, head);
        end = 0;
        head = l;
    }
    return head;
}

__attribute__((noinline)) void fill_links() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_links = v.value;
    for (int i = 0; i < LINK_CHAINS; i++) {
        const uint64_t base = uint64_t(i) * 1000;
        uint64_t end = 0;
        switch (i % 5) {
            case 0: {  // a pushed record whose map leads to a chain of its own
                Pair* p = new_pair(base + 900);
                ASSERT_TRUE(p);
                Link* inner = link_chain(base + 500, 3, 0);
                ASSERT_TRUE(inner);
                gc::set(p, &p->b, reinterpret_cast<Pair*>(inner));
                end = reinterpret_cast<uint64_t>(p);
                break;
            }
            case 1: {  // a large record of references, one of them a chain
                Result<void*> big = gc::alloc_sized(T_BIG, 3 * 4096);
                ASSERT_TRUE(big.ok());
                Link* inner = link_chain(base + 600, 2, 0);
                ASSERT_TRUE(inner);
                uint64_t* w = static_cast<uint64_t*>(big.value);
                w[0] = base + 1;  // an odd word
                gc::set(big.value, &w[5], reinterpret_cast<uint64_t>(inner));
                end = reinterpret_cast<uint64_t>(big.value);
                break;
            }
            case 2:
                end = 2 * base + 1;
                break;
            case 3: {
                Result<void*> blob = gc::alloc(T_BLOB);
                ASSERT_TRUE(blob.ok());
                static_cast<uint64_t*>(blob.value)[4] = base + 4;
                end = reinterpret_cast<uint64_t>(blob.value);
                break;
            }
            default:
                break;
        }
        Link* head = link_chain(base, LINK_LEN, end);
        ASSERT_TRUE(head);
        ASSERT_EQ(gc::vec_push_ref(g_links, head), STATUS_OK);
    }
}

__attribute__((noinline)) bool links_ok(const Link* l, uint64_t first, int n) {
    for (int j = 0; j < n; j++, l = l->next) {
        if (!gc::is_record(l) || l->id != first + uint64_t(j) || l->id2 != l->id || l->tag != 2 * l->id + 1)
            return false;
        if (j == n - 1) break;
    }
    return true;
}

__attribute__((noinline)) int links_intact() {
    int n = 0;
    for (int i = 0; i < LINK_CHAINS; i++) {
        const uint64_t base = uint64_t(i) * 1000;
        const Link* head = gc::vec_get_ref<Link>(g_links, uint64_t(i));
        if (!links_ok(head, base, LINK_LEN)) continue;
        const Link* last = head;
        while (last->id != base + LINK_LEN - 1) last = last->next;
        const uint64_t end = reinterpret_cast<uint64_t>(last->next);
        bool ok = false;
        switch (i % 5) {
            case 0: {
                const Pair* p = reinterpret_cast<const Pair*>(end);
                ok = gc::is_record(p) && p->x == base + 900 && links_ok(reinterpret_cast<const Link*>(p->b), base + 500, 3);
                break;
            }
            case 1: {
                const uint64_t* w = reinterpret_cast<const uint64_t*>(end);
                ok = gc::is_record(w) && w[0] == base + 1 &&
                     links_ok(reinterpret_cast<const Link*>(w[5]), base + 600, 2);
                break;
            }
            case 2:
                ok = end == 2 * base + 1;
                break;
            case 3:
                ok = gc::is_record(reinterpret_cast<const void*>(end)) &&
                     reinterpret_cast<const uint64_t*>(end)[4] == base + 4;
                break;
            default:
                ok = end == 0;
                break;
        }
        n += ok;
    }
    return n;
}

TEST(Gc, RecordsOfOneReferenceAreFollowedAtOnceOrQueued) {
    setup();
    if (!T_LINK) T_LINK = gc::type_new({"Link", sizeof(Link), gc::TRACE_MAP, gc::ref_bit(2), nullptr});
    ASSERT_NE(T_LINK, 0u);
    ASSERT_EQ(gc::root_add(&g_links), STATUS_OK);
    int was = gc::stress();
    gc::set_stress(0);
    fill_links();
    gc::set_stress(was);
    // The links, the chains' ends and inner chains, and the vector with its storage.
    const uint64_t records = uint64_t(LINK_CHAINS) * LINK_LEN + (LINK_CHAINS / 5) * (4 + 3 + 1);
    uint64_t with = 0;
    for (uint64_t follow : {uint64_t(1) << 62, uint64_t(0)}) {
        for (uint64_t limit : {uint64_t(0), uint64_t(4)}) {
            gc::set_follow_max(follow);
            gc::set_mark_stack_limit(limit);
            scrub_stack();
            gc::collect();
            gc::set_mark_stack_limit(0);
            gc::set_follow_max(gc::FOLLOW_DEFAULT);
            const char* how = follow == 0 ? "queued" : "followed";
            EXPECT_EQ(links_intact(), LINK_CHAINS) << how << ", mark stack limit " << limit;
            with = gc::stats().live_records;
            EXPECT_GE(with, records) << how << ", mark stack limit " << limit;
        }
    }
    gc::root_remove(&g_links);
    g_links = nullptr;
    // Most of them go (a stale word on the stack may keep a chain or two).
    EXPECT_LE(live_records_after_collect() + records * 9 / 10, with);
}

// Blocks made while the heap queues its one-word records (as a large heap does) are marked right
// once it follows them at once again, and those made while it follows at once once it queues them:
// the choice is kept in every block and changes with the heap's size.
TEST(Gc, OneWordRecordsMadeInOneWayOfMarkingAreMarkedInTheOther) {
    setup();
    if (!T_LINK) T_LINK = gc::type_new({"Link", sizeof(Link), gc::TRACE_MAP, gc::ref_bit(2), nullptr});
    ASSERT_NE(T_LINK, 0u);
    ASSERT_EQ(gc::root_add(&g_links), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    const uint64_t followed = uint64_t(1) << 62, queued = 0;
    struct Case {
        uint64_t made;
        int plain;  // through the loop built for any processor
        const char* how;
    };
    const Case cases[] = {{queued, 0, "made queued, marked followed"},
                          {followed, 0, "made followed, marked queued"},
                          {queued, 1, "made queued, marked followed, plain loop"},
                          {followed, 1, "made followed, marked queued, plain loop"}};
    for (const Case& c : cases) {
        gc::set_plain_marking(c.plain);
        const uint64_t made = c.made, marked = made == queued ? followed : queued;
        const char* how = c.how;
        g_links = nullptr;
        gc::set_follow_max(made);
        scrub_stack();
        gc::collect();  // the blocks of the links dropped before are free again: new ones come
        fill_links();
        for (uint64_t limit : {uint64_t(0), uint64_t(4)}) {
            gc::set_follow_max(marked);
            gc::set_mark_stack_limit(limit);
            scrub_stack();
            gc::collect();
            gc::set_mark_stack_limit(0);
            EXPECT_EQ(links_intact(), LINK_CHAINS) << how << ", mark stack limit " << limit;
            // And back: the blocks changed once already.
            gc::set_follow_max(made);
            scrub_stack();
            gc::collect();
            EXPECT_EQ(links_intact(), LINK_CHAINS) << how << ", back, mark stack limit " << limit;
        }
    }
    gc::set_plain_marking(0);
    gc::set_follow_max(gc::FOLLOW_DEFAULT);
    gc::set_stress(was);
    gc::root_remove(&g_links);
    g_links = nullptr;
}

// Rings of one-word records, each longer than the follow queue and one of a single record pointing
// at itself, and a vector holding links that each lead into the same ring, so that the queue holds
// records the marking has reached already: every ring is kept whole in both ways of following,
// through either loop, and goes once nothing holds it.
constexpr int RING_COUNT = 30;
gc::GcVec* g_rings;

__attribute__((noinline)) void fill_rings() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_rings = v.value;
    for (int i = 0; i < RING_COUNT; i++) {
        const int n = i == 0 ? 1 : 3 + 7 * i;
        const uint64_t base = uint64_t(i) * 1000;
        Link* first = new_link(base, nullptr);
        ASSERT_TRUE(first);
        Link* head = first;
        for (int j = n - 1; j >= 1; j--) {
            head = new_link(base + uint64_t(j), head);
            ASSERT_TRUE(head);
        }
        gc::set(first, &first->next, head);  // closes the ring: first -> head -> ... -> first
        // Every record of the ring also from the vector, beside the ring's own way in.
        for (Link* l = head;; l = l->next) {
            ASSERT_EQ(gc::vec_push_ref(g_rings, l), STATUS_OK);
            if (l == first) break;
        }
    }
}

__attribute__((noinline)) int rings_intact() {
    int n = 0;
    uint64_t at = 0;
    for (int i = 0; i < RING_COUNT; i++) {
        const int len = i == 0 ? 1 : 3 + 7 * i;
        const Link* head = gc::vec_get_ref<Link>(g_rings, at);
        bool ok = head != nullptr;
        const Link* l = head;
        for (int j = 0; ok && j < len; j++) {
            ok = gc::is_record(l) && l->id == uint64_t(i) * 1000 + uint64_t(len == 1 ? 0 : (j + 1) % len) &&
                 l->tag == 2 * l->id + 1 && gc::vec_get_ref<Link>(g_rings, at + uint64_t(j)) == l;
            l = l->next;
        }
        n += ok && l == head;
        at += uint64_t(len);
    }
    return n;
}

TEST(Gc, RingsOfOneWordRecordsAreKeptWholeAndGo) {
    setup();
    if (!T_LINK) T_LINK = gc::type_new({"Link", sizeof(Link), gc::TRACE_MAP, gc::ref_bit(2), nullptr});
    ASSERT_NE(T_LINK, 0u);
    ASSERT_EQ(gc::root_add(&g_rings), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    fill_rings();
    gc::set_stress(was);
    uint64_t records = 0;
    for (int i = 0; i < RING_COUNT; i++) records += i == 0 ? 1 : 3 + 7 * i;
    uint64_t with = 0;
    for (int plain : {0, 1}) {
        for (uint64_t follow : {uint64_t(1) << 62, uint64_t(0)}) {
            gc::set_plain_marking(plain);
            gc::set_follow_max(follow);
            scrub_stack();
            gc::collect();
            const char* how = follow == 0 ? "queued" : "followed";
            EXPECT_EQ(rings_intact(), RING_COUNT) << how << ", plain loop " << plain;
            with = gc::stats().live_records;
            EXPECT_GE(with, records) << how << ", plain loop " << plain;
        }
    }
    gc::set_plain_marking(0);
    gc::set_follow_max(0);  // the rings go through the queue as they go
    gc::root_remove(&g_rings);
    g_rings = nullptr;
    EXPECT_LE(live_records_after_collect() + records * 9 / 10, with);
    gc::set_follow_max(gc::FOLLOW_DEFAULT);
}

// One-word records that are the only way to what they hold, as many as the queue holds and more,
// in a vector of their own: when the mark stack runs empty the last of them are still in the
// queue, what they lead to unmarked. Each starts a chain of such records that ends in a pair
// (holding a record without references and a second one-word record, queued while the queue is
// emptied, which leads to a pair of its own) or, so that emptying the queue pushes nothing and
// fills it again, in a record without references. Every case keeps all, through either loop, with
// an unbounded mark stack and one of two, and all goes once nothing holds it.
struct QueueCase {
    int count;  // chains in the vector, around the queue's sixteen slots
    int len;    // one-word records in each
    bool pair;  // ends in a pair, else in a record without references
};
constexpr QueueCase QUEUE_CASES[] = {{1, 1, true},   {15, 1, true},  {16, 1, true},  {17, 1, true},
                                     {40, 1, true},  {20, 3, true},  {16, 40, false}, {17, 40, false},
                                     {40, 5, false}, {3, 60, false}};
constexpr int QUEUE_NCASES = sizeof QUEUE_CASES / sizeof QUEUE_CASES[0];
gc::GcVec* g_queued[QUEUE_NCASES];

// The chain's id: case, chain, and link in the chain.
uint64_t queued_id(int c, int i, int j) { return uint64_t(c) * 100000 + uint64_t(i) * 100 + uint64_t(j); }

__attribute__((noinline)) void fill_queued() {
    for (int c = 0; c < QUEUE_NCASES; c++) {
        const QueueCase& q = QUEUE_CASES[c];
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        ASSERT_TRUE(v.ok());
        g_queued[c] = v.value;
        for (int i = 0; i < q.count; i++) {
            const uint64_t id = queued_id(c, i, 0);
            Result<void*> blob = gc::alloc(T_BLOB);
            ASSERT_TRUE(blob.ok());
            static_cast<Blob*>(blob.value)->w[0] = id;
            uint64_t end = reinterpret_cast<uint64_t>(blob.value);
            if (q.pair) {
                Pair* far = new_pair(id + 99);
                Pair* near = new_pair(id);
                ASSERT_TRUE(far && near);
                gc::set(near, &near->a, static_cast<Pair*>(blob.value));
                gc::set(near, &near->b, reinterpret_cast<Pair*>(new_link(id + 99, reinterpret_cast<Link*>(far))));
                ASSERT_TRUE(near->b);
                end = reinterpret_cast<uint64_t>(near);
            }
            Link* head = link_chain(id, q.len, end);
            ASSERT_TRUE(head);
            ASSERT_EQ(gc::vec_push_ref(g_queued[c], head), STATUS_OK);
        }
    }
}

// The cases whose every record is there.
__attribute__((noinline)) int queued_intact() {
    int n = 0;
    for (int c = 0; c < QUEUE_NCASES; c++) {
        const QueueCase& q = QUEUE_CASES[c];
        bool ok = gc::vec_len(g_queued[c]) == uint64_t(q.count);
        for (int i = 0; ok && i < q.count; i++) {
            const uint64_t id = queued_id(c, i, 0);
            const Link* l = gc::vec_get_ref<Link>(g_queued[c], uint64_t(i));
            ok = links_ok(l, id, q.len);
            for (int j = 1; ok && j < q.len; j++) l = l->next;
            const uint64_t end = ok ? reinterpret_cast<uint64_t>(l->next) : 0;
            if (!ok || !q.pair) {
                ok = ok && gc::is_record(reinterpret_cast<const void*>(end)) &&
                     reinterpret_cast<const Blob*>(end)->w[0] == id;
                continue;
            }
            const Pair* near = reinterpret_cast<const Pair*>(end);
            ok = gc::is_record(near) && near->x == id && gc::is_record(near->a) &&
                 reinterpret_cast<const Blob*>(near->a)->w[0] == id;
            const Link* l2 = ok ? reinterpret_cast<const Link*>(near->b) : nullptr;
            ok = ok && gc::is_record(l2) && l2->id == id + 99 && gc::is_record(l2->next) &&
                 reinterpret_cast<const Pair*>(l2->next)->x == id + 99;
        }
        n += ok;
    }
    return n;
}

TEST(Gc, OneWordRecordsStillQueuedWhenTheStackEmptiesAreMarked) {
    setup();
    if (!T_LINK) T_LINK = gc::type_new({"Link", sizeof(Link), gc::TRACE_MAP, gc::ref_bit(2), nullptr});
    ASSERT_NE(T_LINK, 0u);
    for (gc::GcVec*& v : g_queued) ASSERT_EQ(gc::root_add(&v), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    fill_queued();
    gc::set_stress(was);
    uint64_t records = 0;  // the chains, their ends, the vectors and their storage
    for (const QueueCase& q : QUEUE_CASES) records += uint64_t(q.count) * (q.len + (q.pair ? 4 : 1)) + 1;
    gc::set_follow_max(0);
    uint64_t with = 0;
    for (int plain : {0, 1}) {
        for (uint64_t limit : {uint64_t(0), uint64_t(2)}) {
            gc::set_plain_marking(plain);
            gc::set_mark_stack_limit(limit);
            scrub_stack();
            gc::collect();
            gc::set_mark_stack_limit(0);
            EXPECT_EQ(queued_intact(), QUEUE_NCASES) << "plain loop " << plain << ", mark stack limit " << limit;
            with = gc::stats().live_records;
            EXPECT_GE(with, records) << "plain loop " << plain << ", mark stack limit " << limit;
        }
    }
    gc::set_plain_marking(0);
    for (gc::GcVec*& v : g_queued) {
        gc::root_remove(&v);
        v = nullptr;
    }
    EXPECT_LE(live_records_after_collect() + records * 9 / 10, with);
    gc::set_follow_max(gc::FOLLOW_DEFAULT);
}

// A comb: a spine of pairs, each holding a full binary tree of its own depth (0 to 6) beside the
// next spine pair. Marking it empties its line at every spine step and fills it again from the
// tree, so the line's count of records it holds is taken up and run down over and over.
constexpr int COMB_SPINE = 4000;
Pair* g_comb;

Pair* comb_tree(int depth, uint64_t x) {
    Pair* p = new_pair(x);
    if (!p || depth == 0) return p;
    Pair* l = comb_tree(depth - 1, 2 * x);
    gc::set(p, &p->a, l);
    Pair* r = comb_tree(depth - 1, 2 * x + 1);
    gc::set(p, &p->b, r);
    return p;
}

__attribute__((noinline)) void build_comb() {
    Pair* last = nullptr;
    for (int i = COMB_SPINE; i-- > 0;) {
        Pair* s = new_pair(uint64_t(i));
        ASSERT_TRUE(s);
        gc::set(s, &s->a, last);
        Pair* t = comb_tree(i % 7, 1);
        ASSERT_TRUE(t);
        gc::set(s, &s->b, t);
        last = s;
    }
    g_comb = last;
}

uint64_t comb_tree_intact(const Pair* p, int depth, uint64_t x) {
    if (!gc::is_record(p) || p->x != x) return 0;
    if (depth == 0) return 1;
    return 1 + comb_tree_intact(p->a, depth - 1, 2 * x) + comb_tree_intact(p->b, depth - 1, 2 * x + 1);
}

__attribute__((noinline)) uint64_t comb_intact() {
    uint64_t n = 0;
    const Pair* s = g_comb;
    for (int i = 0; i < COMB_SPINE && gc::is_record(s) && s->x == uint64_t(i); i++, s = s->a)
        n += 1 + comb_tree_intact(s->b, i % 7, 1);
    return n;
}

TEST(Gc, AMarkingLineThatEmptiesAndFillsAgainLosesNothing) {
    setup();
    ASSERT_EQ(gc::root_add(&g_comb), STATUS_OK);
    int was = gc::stress();
    gc::set_stress(0);
    build_comb();
    gc::set_stress(was);
    uint64_t records = 0;
    for (int i = 0; i < COMB_SPINE; i++) records += 1 + ((uint64_t(1) << (i % 7 + 1)) - 1);
    for (int plain : {0, 1}) {
        gc::set_plain_marking(plain);
        for (uint64_t limit : {uint64_t(0), uint64_t(4)}) {
            gc::set_mark_stack_limit(limit);
            scrub_stack();
            gc::collect();
            gc::set_mark_stack_limit(0);
            EXPECT_EQ(comb_intact(), records) << "mark stack limit " << limit << ", plain loop " << plain;
            EXPECT_GE(gc::stats().live_records, records) << "mark stack limit " << limit << ", plain loop " << plain;
        }
    }
    gc::set_plain_marking(0);
    gc::root_remove(&g_comb);
    g_comb = nullptr;
    EXPECT_LT(live_records_after_collect(), records / 10);
}

// Marking passes runs of small integers (odd words) eight at a time: a reference anywhere among
// them, in a word record or in a small vector's own room, still keeps its record.
gc::GcVec* g_odd_vec;
void* g_odd_rec;

__attribute__((noinline)) void make_odd_holders(uint64_t n, uint64_t at, uintptr_t hidden[2]) {
    uint64_t words[32];
    for (uint64_t i = 0; i < n; i++) words[i] = 2 * i + 1;
    Pair* p = new_pair(at);
    ASSERT_TRUE(p);
    words[at] = reinterpret_cast<uint64_t>(p);
    hidden[0] = hide(p);
    if (n <= gc::VEC_INLINE_MAX) {
        Result<gc::GcVec*> v = gc::vec_new_from(gc::VEC_REFS, words, n, n);
        ASSERT_TRUE(v.ok());
        g_odd_vec = v.value;
    }
    Pair* q = new_pair(at);
    ASSERT_TRUE(q);
    words[at] = reinterpret_cast<uint64_t>(q);
    hidden[1] = hide(q);
    Result<void*> r = gc::alloc_sized(T_BIG, n * 8);
    ASSERT_TRUE(r.ok());
    gc::set_run(r.value, static_cast<uint64_t*>(r.value), words, n);
    g_odd_rec = r.value;
}

TEST(Gc, AReferenceAmongSmallIntegersIsFound) {
    setup();
    ASSERT_EQ(gc::root_add(&g_odd_vec), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_odd_rec), STATUS_OK);
    // Both builds of the marking loop and of the trace it calls out of line.
    for (int plain : {0, 1}) {
        gc::set_plain_marking(plain);
        for (uint64_t n : {1u, 7u, 8u, 9u, 16u, 25u}) {
            for (uint64_t at = 0; at < n; at++) {
                uintptr_t hidden[2] = {0, 0};
                make_odd_holders(n, at, hidden);
                scrub_stack();
                gc::collect();
                if (n <= gc::VEC_INLINE_MAX) {
                    EXPECT_EQ(gc::is_record(unhide(hidden[0])), 1)
                        << "vector of " << n << ", reference at " << at << ", plain " << plain;
                }
                EXPECT_EQ(gc::is_record(unhide(hidden[1])), 1)
                    << "record of " << n << " words, reference at " << at << ", plain " << plain;
                g_odd_vec = nullptr;
                g_odd_rec = nullptr;
            }
        }
    }
    gc::set_plain_marking(0);
    gc::root_remove(&g_odd_vec);
    gc::root_remove(&g_odd_rec);
}

// An odd word in a reference field is a small integer, even where it points into a record: a
// small one's cell or a large one's mapping. It keeps nothing; the even word beside it does.
Pair* g_odd_holder;

__attribute__((noinline)) void make_odd_aliases(uintptr_t hidden[3]) {
    Pair* h = new_pair(0);
    Pair* small = new_pair(1);
    Pair* plain = new_pair(2);
    Result<void*> big = gc::alloc_sized(T_BIG, 64 * 1024);
    ASSERT_TRUE(h && small && plain && big.ok());
    g_odd_holder = h;
    // Odd words are no references: stored without the barrier, as plain words may be.
    h->a = reinterpret_cast<Pair*>(reinterpret_cast<uint64_t>(small) + 1);
    h->b = reinterpret_cast<Pair*>(reinterpret_cast<uint64_t>(big.value) + 8 * 101 + 1);
    h->x = reinterpret_cast<uint64_t>(plain);  // an even word outside the map
    gc::set(plain, &plain->a, small);
    hidden[0] = hide(small);
    hidden[1] = hide(big.value);
    hidden[2] = hide(plain);
}

TEST(Gc, AnOddWordKeepsNothing) {
    setup();
    if (gc::stress()) return;  // there the freed cells are handed out again at once
    ASSERT_EQ(gc::root_add(&g_odd_holder), STATUS_OK);
    uintptr_t hidden[3] = {0, 0, 0};
    make_odd_aliases(hidden);
    scrub_stack();
    gc::collect();
    EXPECT_EQ(gc::is_record(unhide(hidden[0])), 0) << "small record behind an odd word";
    EXPECT_EQ(gc::is_record(unhide(hidden[1])), 0) << "large record behind an odd word";
    EXPECT_EQ(gc::is_record(unhide(hidden[2])), 0) << "record behind a plain field";
    EXPECT_EQ(gc::is_record(g_odd_holder), 1);
    gc::root_remove(&g_odd_holder);
    g_odd_holder = nullptr;
}

// Large records have mappings of their own, given back when they go.
gc::GcVec* g_large;

__attribute__((noinline)) void make_large(int n, uint64_t bytes) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_large = v.value;
    for (int i = 0; i < n; i++) {
        Result<void*> r = gc::alloc_sized(T_BIG, bytes);
        ASSERT_TRUE(r.ok());
        static_cast<uint8_t*>(r.value)[bytes - 1] = 1;
        ASSERT_EQ(gc::vec_push(g_large, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
}

TEST(Gc, LargeRecordsGiveTheirMemoryBack) {
    setup();
    constexpr uint64_t MIB = 1 << 20;
    ASSERT_EQ(gc::root_add(&g_large), STATUS_OK);
    make_large(24, MIB);
    uint64_t with = gc::stats().heap_bytes;
    EXPECT_GE(with, 24 * MIB);
    gc::vec_truncate(g_large, 0);
    scrub_stack();
    gc::collect();
    EXPECT_LT(gc::stats().heap_bytes + 20 * MIB, with);
    gc::root_remove(&g_large);
    g_large = nullptr;
}

// Large records of many sizes, made in a batch or with look-ups between them, each marked with
// its place in g_large; every third one is looked up by an interior pointer as soon as it is made.
__attribute__((noinline)) void make_large_mixed(int n, uint64_t seed) {
    for (int i = 0; i < n; i++) {
        const uint64_t bytes = 5000 + ((seed + uint64_t(i)) * 7919) % 60000;
        Result<void*> r = gc::alloc_sized(T_BIG, bytes);
        ASSERT_TRUE(r.ok());
        uint64_t* w = static_cast<uint64_t*>(r.value);
        w[0] = 2 * gc::vec_len(g_large) + 1;  // odd: no reference for the tracing of every word
        if (i % 3 == 0) {
            EXPECT_EQ(gc::record_start(w + bytes / 16), w);
        }
        ASSERT_EQ(gc::vec_push(g_large, reinterpret_cast<uint64_t>(w)), STATUS_OK);
    }
}

// How many of g_large's records are found whole: from their first, middle and last byte, with
// their type, size and mark.
__attribute__((noinline)) uint64_t large_found() {
    uint64_t n = 0;
    for (uint64_t i = 0; i < gc::vec_len(g_large); i++) {
        uint8_t* p = reinterpret_cast<uint8_t*>(gc::vec_get(g_large, i));
        if (p == nullptr) continue;
        const uint64_t size = gc::record_size(p);
        n += size >= 5000 && gc::record_start(p) == p && gc::record_start(p + size / 2) == p &&
             gc::record_start(p + size - 1) == p && gc::record_type(p + 8) == T_BIG &&
             reinterpret_cast<uint64_t*>(p)[0] == 2 * i + 1;
    }
    return n;
}

// Hides and clears every other entry of g_large; answers how many.
__attribute__((noinline)) uint64_t drop_every_other(uintptr_t* hidden) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < gc::vec_len(g_large); i += 2) {
        hidden[k++] = hide(reinterpret_cast<void*>(gc::vec_get(g_large, i)));
        gc::vec_set(g_large, i, 0);
    }
    return k;
}

TEST(Gc, LargeRecordsAreFoundInWhateverOrderTheirMappingsCame) {
    setup();
    ASSERT_EQ(gc::root_add(&g_large), STATUS_OK);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_large = v.value;
    make_large_mixed(150, 1);
    EXPECT_EQ(large_found(), 150u) << "made in a batch with look-ups between";
    uintptr_t dropped[100];
    const uint64_t k = drop_every_other(dropped);
    scrub_stack();
    gc::collect();
    EXPECT_EQ(large_found(), 75u) << "the kept half after a collection";
    for (uint64_t i = 0; i < k; i++) EXPECT_FALSE(gc::is_record(unhide(dropped[i]))) << i;
    make_large_mixed(120, 77);
    EXPECT_EQ(large_found(), 195u) << "new ones among the kept";
    scrub_stack();
    gc::collect();
    EXPECT_EQ(large_found(), 195u) << "all of them after another collection";
    gc::root_remove(&g_large);
    g_large = nullptr;
    scrub_stack();
    gc::collect();
}

struct CensusSeen {
    uint64_t blobs, big_bytes, others;
};

// The census counts what a collection kept: small records by type and cell, large ones in bytes.
TEST(Gc, CensusCountsSurvivorsByTypeAndCell) {
    setup();
    ASSERT_EQ(gc::root_add(&g_large), STATUS_OK);
    make_large(2, 1 << 20);
    for (int i = 0; i < 300; i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(gc::vec_push(g_large, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
    scrub_stack();
    gc::collect();
    CensusSeen seen = {};
    gc::census(
        [](void* ctx, const char* type, uint64_t cell, uint64_t n) {
            auto* c = static_cast<CensusSeen*>(ctx);
            if (std::strcmp(type, "Blob") == 0 && cell == sizeof(Blob)) c->blobs += n;
            else if (std::strcmp(type, "Big") == 0 && cell == 0) c->big_bytes += n;
            else c->others += n;
        },
        &seen);
    EXPECT_GE(seen.blobs, 300u);
    EXPECT_LT(seen.blobs, 300u + 64);  // earlier tests' leftovers at most
    EXPECT_GE(seen.big_bytes, 2u << 20);
    gc::root_remove(&g_large);
    g_large = nullptr;
    gc::census(nullptr, nullptr);  // no callback: nothing to do
}

// The cells of the word a class has taken count as allocated only once handed out: queries and
// the census see the records made, never the room left in the word, and a collection gives that
// room back to the next allocations.
TEST(Gc, TheRestOfATakenWordHoldsNoRecords) {
    setup();
    if (gc::stress()) return;  // stress mode leaves no word taken
    static uint32_t t_lone = 0;
    if (!t_lone) t_lone = gc::type_new({"Lone", sizeof(Pair), gc::TRACE_NONE, 0, nullptr});
    ASSERT_NE(t_lone, 0u);
    gc::collect();
    Result<void*> a = gc::alloc(t_lone);
    ASSERT_TRUE(a.ok());
    const uint64_t cell = gc::record_size(a.value);
    ASSERT_GE(cell, sizeof(Pair));
    uint8_t* next = static_cast<uint8_t*>(a.value) + cell;
    EXPECT_FALSE(gc::is_record(next));
    EXPECT_EQ(gc::record_start(next + 8), nullptr);
    EXPECT_EQ(gc::record_type(next), 0u);
    auto lone_count = []() {
        uint64_t n = 0;
        gc::census(
            [](void* ctx, const char* type, uint64_t, uint64_t k) {
                if (std::strcmp(type, "Lone") == 0) *static_cast<uint64_t*>(ctx) += k;
            },
            &n);
        return n;
    };
    EXPECT_EQ(lone_count(), 1u);
    Result<void*> b = gc::alloc(t_lone);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.value, static_cast<void*>(next));  // lowest first
    EXPECT_EQ(gc::record_start(next + 8), static_cast<void*>(next));
    EXPECT_EQ(lone_count(), 2u);
    // Both kept through a collection (they are on this frame); the room after them is free again.
    gc::collect();
    EXPECT_EQ(lone_count(), 2u);
    EXPECT_TRUE(gc::is_record(a.value) && gc::is_record(b.value));
    EXPECT_FALSE(gc::is_record(next + cell));
    Result<void*> c = gc::alloc(t_lone);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(gc::is_record(c.value));
    EXPECT_NE(c.value, a.value);
    EXPECT_NE(c.value, b.value);
}

gc::GcVec* g_hold;

// Fills the heap up to its limit with records kept by g_hold; answers the failing status.
__attribute__((noinline)) uint32_t fill_to_limit(int* made) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok()) return v.status;
    g_hold = v.value;
    for (int i = 0; i < (1 << 20); i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        if (!r.ok()) return r.status;
        uint32_t st = gc::vec_push(g_hold, reinterpret_cast<uint64_t>(r.value));
        if (st != STATUS_OK) return st;
        (*made)++;
    }
    return STATUS_OK;
}

void collect_clean() {
    scrub_stack();
    gc::collect();
}

// Makes n dead large records of `bytes` and type t filled with 0xAB; their addresses go to out,
// hidden.
__attribute__((noinline)) void make_dead_large_of(uint32_t t, int n, uint64_t bytes, uintptr_t* out) {
    for (int i = 0; i < n; i++) {
        Result<void*> r = gc::alloc_sized(t, bytes);
        ASSERT_TRUE(r.ok());
        memset(r.value, 0xAB, bytes);
        out[i] = hide(r.value);
    }
    scrub_stack();
}
void make_dead_large(int n, uint64_t bytes, uintptr_t* out) { make_dead_large_of(T_BIG, n, bytes, out); }

TEST(Gc, DeadLargeRecordsLendTheirMappingsReadingAsZero) {
    setup();
    collect_clean();
    constexpr int N = 64;
    constexpr uint64_t BYTES = 20000;  // five pages with the header
    uintptr_t dead[N];
    make_dead_large(N, BYTES, dead);
    // A collection of the heap's own (gc::collect gives everything back at once).
    const uint64_t c0 = *gc::collections_addr();
    for (int i = 0; i < (1 << 20) && *gc::collections_addr() == c0; i++) ASSERT_TRUE(gc::alloc(T_BLOB).ok());
    ASSERT_GT(*gc::collections_addr(), c0);
    int reused = 0;
    for (int i = 0; i < N; i++) {
        Result<void*> r = gc::alloc_sized(T_BIG, BYTES);
        ASSERT_TRUE(r.ok());
        const uint8_t* b = static_cast<const uint8_t*>(r.value);
        uint64_t nonzero = 0;
        for (uint64_t k = 0; k < BYTES; k++) nonzero += b[k] != 0;
        EXPECT_EQ(nonzero, 0u);
        for (int j = 0; j < N; j++) reused += unhide(dead[j]) == r.value;
    }
    EXPECT_GT(reused, N / 2);
    // An asked-for collection gives the kept mappings back.
    scrub_stack();
    gc::collect();
    EXPECT_LT(gc::stats().heap_bytes, uint64_t(64) << 20);
}

// Mappings past the page-count slots are kept too, by the dozen: a cycle that drops many arrays
// or strings of a few hundred KiB finds them all again instead of faulting their pages anew. A
// filled type keeps what a kept mapping held, which fresh pages never do.
TEST(Gc, DeadLargeRecordsOfManyPagesAreKeptByTheDozen) {
    setup();
    static uint32_t t_filled = 0;
    if (t_filled == 0) {
        t_filled = gc::type_new({"BigFilled", 0, gc::TRACE_NONE, 0, nullptr});
        ASSERT_NE(t_filled, 0u);
        gc::type_filled(t_filled);
    }
    collect_clean();
    constexpr int N = 24;
    constexpr uint64_t BYTES = 300000;  // 74 pages with the header
    uintptr_t dead[N];
    make_dead_large_of(t_filled, N, BYTES, dead);
    const uint64_t c0 = *gc::collections_addr();
    for (int i = 0; i < (1 << 20) && *gc::collections_addr() == c0; i++) ASSERT_TRUE(gc::alloc(T_BLOB).ok());
    ASSERT_GT(*gc::collections_addr(), c0);
    int kept = 0;
    for (int i = 0; i < N; i++) {
        Result<void*> r = gc::alloc_sized(t_filled, BYTES);
        ASSERT_TRUE(r.ok());
        const uint8_t* b = static_cast<const uint8_t*>(r.value);
        kept += b[0] == 0xAB && b[BYTES - 1] == 0xAB;
    }
    EXPECT_GT(kept, N / 2);
    scrub_stack();
    gc::collect();
}

// A large vector that doubles takes a dead record's kept mapping of its new size: its words copied,
// the rest reading as zero, and it goes on growing and surviving as before.
TEST(Gc, GrowingLargeVectorsTakeKeptMappingsReadingAsZero) {
    setup();
    collect_clean();
    Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    ASSERT_TRUE(r.ok());
    gc::GcVec* v = r.value;
    EXPECT_EQ(fill_words(v, 1024), 0u);  // 8 KiB of storage, a mapping of its own
    constexpr int N = 8;
    uintptr_t dead[N];
    make_dead_large(N, 2048 * 8, dead);  // the next doubling's mapping size, filled with 0xAB
    const uint64_t c0 = *gc::collections_addr();
    for (int i = 0; i < (1 << 20) && *gc::collections_addr() == c0; i++) ASSERT_TRUE(gc::alloc(T_BLOB).ok());
    ASSERT_GT(*gc::collections_addr(), c0);
    ASSERT_EQ(gc::vec_push(v, 1024 * 3), STATUS_OK);
    int reused = 0;
    for (int j = 0; j < N; j++) reused += unhide(dead[j]) == v->data;
    EXPECT_GT(reused, 0);  // under stress every dead record had the same mapping
    ASSERT_EQ(v->cap, 2048u);
    uint64_t bad = 0;
    for (uint64_t i = 0; i <= 1024; i++) bad += gc::vec_get(v, i) != i * 3;
    for (uint64_t i = 1025; i < 2048; i++) bad += v->data[i] != 0;
    EXPECT_EQ(bad, 0u);
    for (uint64_t i = 1025; i < 5000; i++) ASSERT_EQ(gc::vec_push(v, i * 3), STATUS_OK);
    gc::collect();
    EXPECT_EQ(gc::record_start(v->data), v->data);
    for (uint64_t i = 0; i < 5000; i += 7) bad += gc::vec_get(v, i) != i * 3;
    EXPECT_EQ(bad, 0u);
}

TEST(Gc, ExhaustionAnswersStatusOne) {
    setup();
    ASSERT_EQ(gc::root_add(&g_hold), STATUS_OK);
    gc::collect();
    gc::Stats s0 = gc::stats();
    gc::set_limit(s0.heap_bytes + (512u << 10));
    int made = 0;
    EXPECT_EQ(fill_to_limit(&made), STATUS_NO_MEMORY);
    EXPECT_GT(made, 100);
    EXPECT_LE(gc::stats().heap_bytes, s0.heap_bytes + (512u << 10));
    // A record larger than what is left fails alone; the heap stays usable.
    EXPECT_EQ(gc::alloc_sized(T_BIG, 1u << 20).status, STATUS_NO_MEMORY);
    EXPECT_EQ(gc::alloc_sized(T_BIG, uint64_t(1) << 50).status, STATUS_NO_MEMORY);
    // Letting go of the records makes room again. (Emptying the vector, not just dropping it,
    // keeps a stale copy of its address on the stack from holding them.)
    gc::vec_truncate(g_hold, 0);
    g_hold = nullptr;
    scrub_stack();
    Result<void*> again = gc::alloc_sized(T_BIG, 100000);
    EXPECT_TRUE(again.ok());
    gc::set_limit(s0.limit);
    gc::root_remove(&g_hold);
}

int g_callbacks;
void count_callback(void* ctx) { *static_cast<int*>(ctx) += 1; }
// Removes itself and allocates: neither may upset the collection that called it.
void once_callback(void* ctx) {
    *static_cast<int*>(ctx) += 10;
    gc::on_collect_remove(once_callback, ctx);
    EXPECT_TRUE(gc::alloc(T_PAIR).ok());
}

TEST(Gc, CallbacksRunAndTheCounterAdvances) {
    setup();
    const uint64_t* counter = gc::collections_addr();
    ASSERT_EQ(gc::on_collect(once_callback, &g_callbacks), STATUS_OK);
    ASSERT_EQ(gc::on_collect(count_callback, &g_callbacks), STATUS_OK);
    g_callbacks = 0;
    uint64_t c0 = *counter;
    gc::collect();
    EXPECT_EQ(*counter, c0 + 1);
    EXPECT_EQ(g_callbacks, 11);
    gc::collect();
    EXPECT_EQ(g_callbacks, 12);
    g_callbacks = 1;
    c0++;
    EXPECT_EQ(gc::stats().collections, c0 + 1);
    gc::on_collect_remove(count_callback, &g_callbacks);
    gc::collect();
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(*counter, c0 + 2);
}

// A forget advances the caches' epoch and runs the functions registered for it, not the
// collection's; the statistics count collections only.
TEST(Gc, AForgetAdvancesTheEpochAndRunsItsOwnFunctionsOnly) {
    setup();
    int collected = 0, forgot = 0;
    ASSERT_EQ(gc::on_collect(count_callback, &collected), STATUS_OK);
    ASSERT_EQ(gc::on_forget(count_callback, &forgot), STATUS_OK);
    const uint64_t c0 = *gc::collections_addr(), s0 = gc::stats().collections;
    gc::forget();
    EXPECT_EQ(*gc::collections_addr(), c0 + 1);
    EXPECT_EQ(gc::stats().collections, s0);
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(forgot, 1);
    gc::collect();
    EXPECT_EQ(*gc::collections_addr(), c0 + 2);
    EXPECT_EQ(gc::stats().collections, s0 + 1);
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(forgot, 1);
    gc::on_forget_remove(count_callback, &forgot);
    gc::forget();
    EXPECT_EQ(forgot, 1);
    gc::on_collect_remove(count_callback, &collected);
}

TEST(Gc, AllocationCollectsByItself) {
    setup();
    uint64_t c0 = *gc::collections_addr();
    // Twice the smallest threshold of garbage passes it at least once.
    const uint64_t n = gc::stress() ? 50 : 2 * gc::MIN_TRIGGER / sizeof(Blob);
    for (uint64_t i = 0; i < n; i++) ASSERT_TRUE(gc::alloc(T_BLOB).ok());
    EXPECT_GT(*gc::collections_addr(), c0);
    gc::Stats s = gc::stats();
    EXPECT_LT(s.heap_bytes, 2 * gc::MIN_TRIGGER + (uint64_t(32) << 20));
    EXPECT_GE(s.allocated_records, 50u);
    const char* e = getenv("TAMREL_GC_STRESS");
    EXPECT_EQ(gc::stress(), e && strcmp(e, "1") == 0 ? 1 : 0);
}

TEST(Gc, BarrierStoresAndCountsInItsPlainForm) {
    setup();
    EXPECT_EQ(offsetof(gc::Heap, marking), gc::HEAP_MARKING_OFFSET);
    EXPECT_EQ(offsetof(gc::Heap, barrier_count), gc::HEAP_BARRIER_COUNT_OFFSET);
    EXPECT_EQ(offsetof(gc::Heap, collections), gc::HEAP_COLLECTIONS_OFFSET);
    Pair* p = new_pair(0);
    Pair* q = new_pair(1);
    uint64_t n0 = gc::heap.barrier_count;
    gc::set(p, &p->a, q);
    EXPECT_EQ(gc::heap.barrier_count, n0 + 1);
    EXPECT_EQ(p->a, q);
    EXPECT_EQ(gc::heap.marking, 0u);
    gc::set(p, &p->y, uint64_t(17));
    EXPECT_EQ(p->y, 17u);
    // A run of stores counts each one.
    uint64_t words[2] = {reinterpret_cast<uint64_t>(p), reinterpret_cast<uint64_t>(q)};
    gc::set_run(p, reinterpret_cast<uint64_t*>(&p->a), words, 2);
    EXPECT_EQ(gc::heap.barrier_count, n0 + 4);
    EXPECT_EQ(p->a, p);
    EXPECT_EQ(p->b, q);
}

// A record just made takes its first references plainly, uncounted, and they hold what they
// reference as any other store does.
TEST(Gc, FreshRecordStoresArePlainAndKeepTheirReferents) {
    setup();
    Pair* volatile p = new_pair(1);
    const uint64_t n0 = gc::heap.barrier_count;
    gc::set_fresh(p, &p->a, new_pair(2));
    gc::set_fresh(p, &p->y, uint64_t(17));
    EXPECT_EQ(gc::heap.barrier_count, n0);
    EXPECT_EQ(p->y, 17u);
    scrub_stack();
    gc::collect();
    ASSERT_TRUE(gc::is_record(p));
    ASSERT_TRUE(gc::is_record(p->a));
    EXPECT_EQ(p->a->x, 2u);
}

// A second stack, as a fiber would have: scanned only while its range is registered.
constexpr int OTHER_WORDS = 128;
uint64_t g_other_stack[OTHER_WORDS];
uintptr_t g_other_hidden[OTHER_WORDS];

__attribute__((noinline)) void fill_other_stack() {
    for (int i = 0; i < OTHER_WORDS; i++) {
        Pair* p = new_pair(uint64_t(i));
        g_other_stack[i] = reinterpret_cast<uint64_t>(p) + uint64_t(i % 32);  // interior words, as frames hold
        g_other_hidden[i] = hide(p);
    }
}

// Answers how many of the pairs are still records with their x field intact.
__attribute__((noinline)) int other_alive() {
    int n = 0;
    for (int i = 0; i < OTHER_WORDS; i++) {
        Pair* p = static_cast<Pair*>(unhide(g_other_hidden[i]));
        n += gc::is_record(p) && p->x == uint64_t(i);
    }
    return n;
}

TEST(Gc, RegisteredStackRangesAreRoots) {
    setup();
    ASSERT_EQ(gc::range_add(g_other_stack, g_other_stack + OTHER_WORDS), STATUS_OK);
    fill_other_stack();
    scrub_stack();
    gc::collect();
    EXPECT_EQ(other_alive(), OTHER_WORDS);
    gc::range_remove(g_other_stack);
    for (uint64_t& w : g_other_stack) w ^= HIDE;
    scrub_stack();
    gc::collect();
    if (!gc::stress()) {  // stress hands the cells out again at once
        EXPECT_LT(other_alive(), OTHER_WORDS / 10);
    }
    // Swapping the stack bottom and back.
    void* bottom = gc::stack_bottom();
    ASSERT_NE(bottom, nullptr);
    gc::set_stack_bottom(g_other_stack + OTHER_WORDS);
    EXPECT_EQ(gc::stack_bottom(), g_other_stack + OTHER_WORDS);
    gc::set_stack_bottom(bottom);
}

TEST(Gc, BadTypesAreRefused) {
    setup();
    EXPECT_EQ(gc::type_new({"refs past the end", 16, gc::TRACE_MAP, gc::ref_bit(2), nullptr}), 0u);
    EXPECT_EQ(gc::type_new({"no trace function", 16, gc::TRACE_FN, 0, nullptr}), 0u);
    EXPECT_EQ(gc::type_new({"bad kind", 16, 9, 0, nullptr}), 0u);
    EXPECT_EQ(gc::alloc(0).status, STATUS_NO_MEMORY);
    EXPECT_EQ(gc::alloc(gc::MAX_TYPES + 5).status, STATUS_NO_MEMORY);
}

// ---- Empty blocks kept for reuse -------------------------------------------------------------

constexpr uint64_t MIB = uint64_t(1) << 20;

// Memory the heap holds: blocks with records, large records and pooled empty blocks.
uint64_t held_bytes() {
    gc::Stats s = gc::stats();
    return s.heap_bytes + s.pooled_bytes;
}

// What the last collection could keep: its next threshold for the live size it found, at least
// POOL_MIN.
uint64_t pool_bound_bytes() {
    gc::Stats s = gc::stats();
    uint64_t t = s.live_bytes * s.growth;
    uint64_t cap = 2 * s.live_bytes + gc::GROWTH_EXTRA_MAX;
    uint64_t b = t < cap ? t : cap;
    b = b > gc::POOL_MIN ? b : gc::POOL_MIN;
    EXPECT_EQ(s.pool_bound_bytes, b);
    return s.pool_bound_bytes;
}

// Allocates `bytes` of Blob records that nothing keeps, every byte of them set.
__attribute__((noinline)) void make_blob_garbage(uint64_t bytes) {
    for (uint64_t i = 0; i < bytes / sizeof(Blob); i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        memset(r.value, 0xFF, sizeof(Blob));
    }
}

// Collects with stress mode off: these tests are about what one collection keeps.
struct NoStress {
    int was = gc::stress();
    NoStress() { gc::set_stress(0); }
    ~NoStress() { gc::set_stress(was); }
};


TEST(Gc, EmptyBlocksAreKeptAndFilledAgainWithoutNewMemory) {
    setup();
    NoStress quiet;
    collect_clean();
    make_blob_garbage(4 * MIB);
    collect_clean();
    uint64_t held = held_bytes();
    EXPECT_GE(gc::stats().pooled_bytes, 4 * MIB - 64 * 1024);  // the blocks of the garbage
    // The same amount again is served from the kept blocks: nothing new is mapped.
    make_blob_garbage(4 * MIB);
    EXPECT_EQ(held_bytes(), held);
    collect_clean();
    EXPECT_EQ(held_bytes(), held);
}

gc::GcVec* g_kept;

__attribute__((noinline)) void keep_blobs(uint64_t bytes) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_kept = v.value;
    for (uint64_t i = 0; i < bytes / sizeof(Blob); i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(gc::vec_push(g_kept, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
}

TEST(Gc, KeptBlocksStayWithinTheirBoundAndGoBackWhenTheLiveSizeShrinks) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    // Little live, much garbage: at most POOL_MIN is kept, the rest is given back. The sizes
    // scale with the smallest threshold.
    const uint64_t k = gc::MIN_TRIGGER / (8 * MIB);
    collect_clean();
    uint64_t held0 = held_bytes();
    make_blob_garbage(32 * k * MIB);
    collect_clean();
    EXPECT_LE(gc::stats().pooled_bytes, pool_bound_bytes());
    EXPECT_LE(held_bytes(), held0 + gc::POOL_MIN);
    // A large live set lets the pool grow with it (10 MiB of garbage stay below the next
    // threshold, at least the live size)...
    keep_blobs(12 * k * MIB);
    collect_clean();
    make_blob_garbage(10 * k * MIB);
    collect_clean();
    EXPECT_GE(gc::stats().live_bytes, 12 * k * MIB);
    EXPECT_LE(gc::stats().pooled_bytes, pool_bound_bytes());
    EXPECT_GT(gc::stats().pooled_bytes, gc::POOL_MIN);
    uint64_t held_big = held_bytes();
    // ...and when the live set goes, so does the memory beyond the bound.
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    EXPECT_LE(gc::stats().pooled_bytes, pool_bound_bytes());
    EXPECT_LE(held_bytes() + 12 * k * MIB, held_big);
    gc::root_remove(&g_kept);
}

// A clock for the pacing that advances a fixed step at every reading: each collection then takes
// as long as the cycle before it.
uint64_t g_clock_us = 0;
uint64_t step_clock() { return g_clock_us += 1000; }

// A heap that keeps all it allocates is traced a logarithmic number of times, not once per fixed
// amount: the threshold is at least the live size, and grows past it while collections take more
// than their share of the time (here, on the step clock, half of it). The next threshold and the
// kept blocks follow the growth factor; when the live set goes, the memory beyond POOL_MIN goes
// back with the next collection.
TEST(Gc, GrowingHeapCollectsLogarithmicallyOftenAndPacesItsThreshold) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    gc::set_clock(step_clock);
    const uint64_t k = gc::MIN_TRIGGER / (8 * MIB);
    uint64_t c0 = *gc::collections_addr();
    keep_blobs(64 * k * MIB);
    gc::set_clock(nullptr);
    uint64_t during = *gc::collections_addr() - c0;
    EXPECT_GE(during, 1u);
    EXPECT_LE(during, 4u);  // 1, 2, 4 and 8 times the smallest threshold at the most with a factor of one
    gc::Stats s = gc::stats();
    EXPECT_GT(s.growth, gc::GROWTH_START);
    EXPECT_LE(s.growth, gc::GROWTH_MAX);
    collect_clean();
    s = gc::stats();
    EXPECT_GE(s.live_bytes, 64 * k * MIB);
    uint64_t want = gc::next_threshold(s.live_bytes, s.growth);
    EXPECT_GE(s.trigger_bytes, want);
    EXPECT_EQ(s.pool_bound_bytes, want);
    uint64_t held_big = held_bytes();
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    EXPECT_LE(gc::stats().pooled_bytes, gc::POOL_MIN);
    EXPECT_LE(held_bytes() + 48 * k * MIB, held_big);
    gc::root_remove(&g_kept);
}

// Pacing counts bytes, not time: a cycle whose mutator burns a lot of processor time collects
// at the same point and leaves the same growth factor and threshold as one that does not (on a
// processor-time clock, a share of time that small would step the factor down).
__attribute__((noinline)) uint64_t garbage_cycle(uint64_t burn_steps) {
    const uint64_t c0 = *gc::collections_addr();
    uint64_t n = 0;
    volatile uint64_t sink = 0;
    for (; n < (uint64_t(1) << 30) / sizeof(Blob) && *gc::collections_addr() == c0; n++) {
        Result<void*> r = gc::alloc(T_BLOB);
        EXPECT_TRUE(r.ok());
        if (!r.ok()) break;
        memset(r.value, 0xFF, sizeof(Blob));
        if (burn_steps && n % 1024 == 0)
            for (uint64_t j = 0; j < burn_steps; j++) sink = sink + j;
    }
    return n;
}

TEST(Gc, PacingCountsBytesNotProcessorTime) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    keep_blobs(8 * MIB);
    for (int i = 0; i < 6; i++) (void)garbage_cycle(0);  // settle the growth factor
    const uint64_t plain = garbage_cycle(0);
    const gc::Stats a = gc::stats();
    const uint64_t burnt = garbage_cycle(800'000);  // some 400 ms: over a hundred times the pause
    const gc::Stats b = gc::stats();
    EXPECT_EQ(burnt, plain);
    EXPECT_EQ(b.growth, a.growth);
    EXPECT_EQ(b.trigger_bytes, a.trigger_bytes);
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    gc::root_remove(&g_kept);
}

// A long loop that allocates far more than it keeps (a ring of lists, each dropped as a new one
// takes its place) holds memory bounded by its live size and the smallest threshold, however
// much it allocates: the held bytes peak early and stay there.
__attribute__((noinline)) void churn_ring(uint64_t total, uint64_t* peak) {
    constexpr uint64_t RING = 64, LIST = 512;  // 64 lists of 512 pairs: a few MiB live
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_kept = v.value;
    ASSERT_EQ(gc::vec_push_n(g_kept, 0, RING), STATUS_OK);
    uint64_t made = 0;
    for (uint64_t i = 0; made < total; i++) {
        Pair* head = nullptr;
        for (uint64_t j = 0; j < LIST; j++) {
            Pair* p = new_pair(j);
            ASSERT_NE(p, nullptr);
            gc::set(p, &p->a, head);
            head = p;
        }
        gc::vec_set(g_kept, i % RING, reinterpret_cast<uint64_t>(head));
        made += LIST * sizeof(Pair);
        if (i % 64 == 0) {
            const uint64_t h = held_bytes();
            if (h > *peak) *peak = h;
        }
    }
}

TEST(Gc, LongAllocationLoopKeepsMemoryBounded) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    const uint64_t before = held_bytes();
    uint64_t peak_short = 0, peak_long = 0;
    churn_ring(256 * MIB, &peak_short);
    churn_ring(2048 * MIB, &peak_long);
    EXPECT_LE(peak_long, before + 2 * gc::MIN_TRIGGER + 16 * MIB);
    EXPECT_LE(peak_long, peak_short + 8 * MIB);  // no creep over eight times the allocation
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    gc::root_remove(&g_kept);
}

// The growth factor after a collection: up by the share's excess over 1/GC_SHARE_DIV of the
// cycle (two to four times, at most GROWTH_MAX), down by one under a quarter of that share (not
// below GROWTH_MIN), else as it was.
TEST(Gc, GrowthFollowsTheShareOfTimeCollectionsTake) {
    const uint64_t D = gc::GC_SHARE_DIV;
    struct Case {
        uint64_t growth, pause_us, mutator_us, want;
    } cases[] = {
        {2, 1000, 1000, 8},                // half the time: four times
        {8, 1000, 1000, gc::GROWTH_MAX},   // ... up to the most
        {gc::GROWTH_MAX, 1000, 1000, gc::GROWTH_MAX},
        {2, 100, 100 * D - 101, 4},        // just over the share: twice
        {2, 100, 100 * D / 2 - 100, 6},    // twice the share: three times
        {2, 100, 100 * D - 100, 2},        // at the share: kept
        {5, 100, 400 * D - 100, 5},        // at a quarter of it: kept
        {5, 100, 400 * D - 99, 4},         // under a quarter: one down
        {gc::GROWTH_MIN, 0, 1000, gc::GROWTH_MIN},
        {4, 0, 0, 4},                      // nothing timed
        {3, 1000, 0, 12},                  // all the time collecting
    };
    for (const Case& c : cases)
        EXPECT_EQ(gc::next_growth(c.growth, c.pause_us, c.mutator_us), c.want)
            << c.growth << " " << c.pause_us << " " << c.mutator_us;
}

// Fresh memory: huge pages first; small ones tried once huge ones prove slow; then the cheaper
// kind, with a chunk of the other now and then so that a change is seen: every
// PAGES_PROBE_CHUNKS chunks times how many times dearer it was, so that probing a kind ten times
// dearer does not cost a third as much as all the other chunks.
TEST(Gc, FreshPagesComeAsTheKindTheSystemHandsOutFaster) {
    const uint64_t SLOW = gc::PAGES_SLOW_NS, P = gc::PAGES_PROBE_CHUNKS, R = gc::PAGES_PROBE_RATIO_MAX;
    const uint32_t H = gc::PAGES_HUGE, S = gc::PAGES_SMALL;
    struct Case {
        uint64_t huge_ns, small_ns, chunks;
        uint32_t want;
    } cases[] = {
        {0, 0, 0, H},                  // nothing timed yet
        {60'000, 0, 7, H},             // huge pages fast: small ones never tried
        {SLOW, 0, 1, H},
        {SLOW + 1, 0, 1, S},           // huge pages slow: small ones tried
        {3'000'000, 500'000, 1, S},    // small pages cheaper
        {3'000'000, 500'000, P - 1, S},  // ... six times: huge ones timed again every 6 P chunks
        {3'000'000, 500'000, 6 * P - 1, H},
        {3'000'000, 500'000, 6 * P, S},
        {3'000'000, 500'000, 12 * P - 1, H},
        {600'000, 500'000, P - 1, H},  // about as dear: every P chunks
        {600'000, 500'000, P, S},
        {50'000'000, 500'000, R * P - 1, H},  // a hundred times: no rarer than every R P chunks
        {50'000'000, 500'000, 2 * R * P - 1, H},
        {50'000'000, 500'000, 100 * P - 1, S},
        {60'000, 500'000, 2, H},       // huge pages became cheap again
        {100'000, 900'000, 1, H},      // a probe that came at once wins back the next chunks
        {60'000, 500'000, P - 1, H},   // small ones eight times dearer: probed every 8 P chunks
        {60'000, 500'000, 8 * P - 1, S},
        {500'000, 500'000, 3, H},      // a tie keeps huge pages
        {500'000, 500'000, P - 1, S},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gc::fresh_page_kind(c.huge_ns, c.small_ns, c.chunks), c.want)
            << c.huge_ns << " " << c.small_ns << " " << c.chunks;
    // Whichever kind the chunks came on, the heap counts them among its fresh bytes.
    setup();
    gc::Stats st = gc::stats();
    EXPECT_LE(st.fresh_small_bytes, st.fresh_bytes);
}

// The threshold: growth times the live size, the part beyond twice the live size at most
// GROWTH_EXTRA_MAX, past LARGE_LIVE half of each further live byte, never below MIN_TRIGGER.
TEST(Gc, ThresholdsGrowByHalfTheLiveSizePastALargeHeap) {
    const uint64_t L = gc::LARGE_LIVE, X = gc::GROWTH_EXTRA_MAX;
    struct Case {
        uint64_t live, growth, want;
    } cases[] = {
        {0, 2, gc::MIN_TRIGGER},
        {MIB, 4, gc::MIN_TRIGGER},
        {64 * MIB, 2, 128 * MIB},
        {64 * MIB, 16, 128 * MIB + X},
        {L, 16, 2 * L + X},
        {L + 512 * MIB, 16, 2 * L + X + 256 * MIB},   // a long page: not three times its live size
        {L + 512 * MIB, 1, L + 512 * MIB},
        {uint64_t(4) << 30, 16, 2 * L + X + ((uint64_t(4) << 30) - L) / 2},
        {~uint64_t(0) / 2, 16, ~uint64_t(0) / 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gc::next_threshold(c.live, c.growth), c.want) << c.live << " x" << c.growth;
    // Small heaps keep their pacing: up to LARGE_LIVE the threshold is that of before.
    for (uint64_t live = MIB; live <= L; live *= 2)
        EXPECT_EQ(gc::next_threshold(live, 16), std::max(gc::MIN_TRIGGER, std::min(16 * live, 2 * live + X)));
}

// The threshold fresh memory's cost allows: sqrt(A P / (c d)), with d the share of the cycle's
// allocation that did not stay (at least 1/FRESH_KEPT_MAX), at most FRESH_LIVE_MAX times the live
// size or FRESH_CAP_MIN, within [floor, next]; next itself when all but 1/FRESH_GROWING_DIV of the
// cycle stayed.
TEST(Gc, FreshMemoryForRecordsThatStayCutsTheThresholdLess) {
    // A = 1 GiB over the run, P = 0.1 s, c = 1 ms per MiB: 320 MiB when everything died.
    const uint64_t A = uint64_t(1) << 30, P = 100'000, C = 1'000'000, G = uint64_t(1) << 30, PLAIN = 320 * MIB;
    struct Case {
        uint64_t next, fresh_ns, floor, grown, cycle, live, want;
    } cases[] = {
        {G, C, 0, 0, 64 * MIB, G, PLAIN},                        // a cycle that kept nothing
        {G, C, 0, 0, 0, G, PLAIN},                               // no cycle to judge by
        {G, C, 0, 64 * MIB, 64 * MIB, G, G},                     // kept all: a heap being built, not cut
        {G, C, 0, 56 * MIB, 64 * MIB, G, G},                     // all but an eighth
        {G, C, 0, 96 * MIB, 64 * MIB, G, G},                     // grew by more than it allocated
        {G, C, 0, 55 * MIB, 64 * MIB, G, 2 * PLAIN},             // less: d is 1/4 at least
        {G, C, 0, 48 * MIB, 64 * MIB, G, 2 * PLAIN},             // kept three quarters: d = 1/4
        {256 * MIB, C, 0, 64 * MIB, 64 * MIB, G, 256 * MIB},     // never past next
        {G, C, 500 * MIB, 0, 64 * MIB, G, 500 * MIB},            // never under the floor
        {G, 0, 0, 0, 64 * MIB, G, G},                            // free fresh memory: next
        {G, C, 0, 0, 64 * MIB, 40 * MIB, 160 * MIB},             // a steady heap: FRESH_LIVE_MAX times it
        {G, C, 200 * MIB, 0, 64 * MIB, 40 * MIB, 200 * MIB},     // not under the floor
        {G, C, 0, 0, 64 * MIB, 20 * MIB, gc::FRESH_CAP_MIN},     // a small one: FRESH_CAP_MIN
        {G, C, 0, 0, 64 * MIB, MIB / 2, gc::FRESH_CAP_MIN},
        {100 * MIB, C, 0, 0, 64 * MIB, MIB, 100 * MIB},          // nor past next
        {G, C, 0, 64 * MIB, 64 * MIB, 20 * MIB, G},              // a growing one is not cut
    };
    for (const Case& c : cases) {
        const uint64_t got = gc::fresh_threshold(c.next, A, P, c.fresh_ns, c.floor, c.grown, c.cycle, c.live);
        EXPECT_NEAR(double(got), double(c.want), double(MIB) / 16) << c.grown << " of " << c.cycle;
    }
    // Kept half: d = 1/2, the threshold grows by the square root of two.
    const uint64_t half = gc::fresh_threshold(G, A, P, C, 0, 32 * MIB, 64 * MIB, G);
    EXPECT_NEAR(double(half), double(PLAIN) * 1.41421356, double(MIB) / 16);
    // The more of the cycle stays, the higher the threshold, never lower.
    uint64_t last = 0;
    for (uint64_t kept = 0; kept <= 64; kept += 4) {
        const uint64_t t = gc::fresh_threshold(G, A, P, C, 0, kept * MIB, 64 * MIB, G);
        EXPECT_GE(t, last) << kept;
        last = t;
    }
}

// Allocates garbage Blobs until the heap collects by itself.
__attribute__((noinline)) void garbage_until_collection() {
    uint64_t c0 = *gc::collections_addr();
    for (uint64_t i = 0; i < (uint64_t(1) << 30) / sizeof(Blob) && *gc::collections_addr() == c0; i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        memset(r.value, 0xFF, sizeof(Blob));
    }
    ASSERT_GT(*gc::collections_addr(), c0);
}

// Dead records of megabytes keep their mappings too, a few of them: the next record of the same
// size, or one needing up to an eighth less, takes one reading as zero; a much smaller one does not.
TEST(Gc, DeadMegabyteRecordsLendTheirMappingsReadingAsZero) {
    setup();
    NoStress quiet;
    constexpr uint64_t MIB = 1 << 20;
    struct Case {
        const char* name;
        uint64_t again;  // bytes of the record made after the collection
        bool reuses;
    };
    const Case cases[] = {
        {"same size", 3 * MIB, true},
        {"a tenth smaller", 3 * MIB - 3 * MIB / 10, true},
        {"half the size", 3 * MIB / 2, false},
    };
    for (const Case& c : cases) {
        collect_clean();
        uintptr_t dead[1];
        make_dead_large(1, 3 * MIB, dead);
        garbage_until_collection();
        Result<void*> r = gc::alloc_sized(T_BIG, c.again);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(unhide(dead[0]) == r.value, c.reuses) << c.name;
        EXPECT_EQ(gc::record_size(r.value), (c.again + 15) & ~uint64_t(15)) << c.name;
        const uint8_t* b = static_cast<const uint8_t*>(r.value);
        uint64_t nonzero = 0;
        for (uint64_t k = 0; k < c.again; k++) nonzero += b[k] != 0;
        EXPECT_EQ(nonzero, 0u) << c.name;
    }
    collect_clean();
    EXPECT_LT(gc::stats().heap_bytes, uint64_t(64) << 20);
}

// The live size a collection finds depends on when it comes: the heap's own collections keep the
// pool of the largest recent threshold rather than giving back on one low reading, while
// gc::collect gives back at once.
TEST(Gc, OwnCollectionsKeepTheLargestRecentPoolBound) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    keep_blobs(16 * MIB);
    garbage_until_collection();
    uint64_t high = gc::stats().pool_bound_bytes;
    EXPECT_GE(high, 16 * MIB);
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    scrub_stack();
    garbage_until_collection();
    EXPECT_LT(gc::stats().live_bytes, 8 * MIB);
    EXPECT_EQ(gc::stats().pool_bound_bytes, high);
    EXPECT_LE(gc::stats().pooled_bytes, high + high / 4 + 8 * MIB);  // given back only well beyond
    collect_clean();
    EXPECT_LE(gc::stats().pool_bound_bytes, std::max(gc::POOL_MIN, gc::stats().live_bytes * gc::GROWTH_MAX));
    EXPECT_LE(gc::stats().pooled_bytes, gc::stats().pool_bound_bytes);
    gc::root_remove(&g_kept);
}

// Keeps `bytes` of Blob records in g_kept, every byte of them set.
__attribute__((noinline)) void keep_dirty_blobs(uint64_t bytes) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_kept = v.value;
    for (uint64_t i = 0; i < bytes / sizeof(Blob); i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        for (uint64_t w : static_cast<const Blob*>(r.value)->w) ASSERT_EQ(w, 0u);
        memset(r.value, 0xFF, sizeof(Blob));
        ASSERT_EQ(gc::vec_push(g_kept, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
}

// The heap's own collections give memory back only once the pool has stayed well beyond its bound
// for several collections, and then in whole 2 MiB chunks (one huge page each); memory taken back
// reads as zero.
TEST(Gc, MemoryGoesBackInWholeChunksAndComesBackZeroed) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    keep_dirty_blobs(48 * MIB);
    garbage_until_collection();
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    scrub_stack();
    gc::Stats s0 = gc::stats();
    garbage_until_collection();  // the bound of the large live set still holds
    EXPECT_EQ(gc::stats().returned_bytes, s0.returned_bytes);
    for (int i = 0; i < 6; i++) garbage_until_collection();
    gc::Stats s1 = gc::stats();
    EXPECT_GT(s1.returned_bytes, s0.returned_bytes);
    EXPECT_EQ((s1.returned_bytes - s0.returned_bytes) % (2 * MIB), 0u);
    EXPECT_LE(s1.pooled_bytes, s1.pool_bound_bytes + s1.pool_bound_bytes / 4 + 8 * MIB);
    // Taken back, the memory reads as zero, and comes a chunk at a time.
    keep_dirty_blobs(48 * MIB);
    gc::Stats s2 = gc::stats();
    EXPECT_GT(s2.fresh_bytes, s1.fresh_bytes);
    EXPECT_EQ((s2.fresh_bytes - s1.fresh_bytes) % (2 * MIB), 0u);
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    gc::root_remove(&g_kept);
}

// Keeps Blobs in g_kept until the heap collects by itself.
__attribute__((noinline)) void keep_until_collection() {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(v.ok());
    g_kept = v.value;
    const uint64_t c0 = *gc::collections_addr();
    for (uint64_t i = 0; i < (uint64_t(1) << 30) / sizeof(Blob) && *gc::collections_addr() == c0; i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(gc::vec_push(g_kept, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
    ASSERT_GT(*gc::collections_addr(), c0);
}

// A cycle that kept nearly all it allocated (a heap being built) takes the plain threshold, however
// costly fresh memory is, so that the heap it builds is traced seldom; once the live set goes, the
// threshold is cut again and the memory comes back.
TEST(Gc, AHeapBeingBuiltKeepsThePlainThresholdAndGivesMemoryBackOnceItShrinks) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    gc::set_fresh_cost(uint64_t(10'000'000'000));  // 10 s per MiB
    keep_until_collection();
    gc::Stats s = gc::stats();
    EXPECT_GE(s.live_bytes, gc::MIN_TRIGGER / 2);
    EXPECT_GE(s.trigger_bytes + 64 * 1024, gc::next_threshold(s.live_bytes, s.growth));
    EXPECT_GT(s.trigger_bytes, 2 * s.live_bytes);
    // The heap grows on within that threshold...
    const uint64_t c1 = *gc::collections_addr();
    for (uint64_t i = 0; i < 2 * s.live_bytes / sizeof(Blob); i++) {
        Result<void*> r = gc::alloc(T_BLOB);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(gc::vec_push(g_kept, reinterpret_cast<uint64_t>(r.value)), STATUS_OK);
    }
    EXPECT_EQ(*gc::collections_addr(), c1);
    const uint64_t held_big = held_bytes();
    EXPECT_GE(held_big, 3 * s.live_bytes);
    // ...and once its records go, the collections that follow are cut again and give its memory back.
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    scrub_stack();
    for (int i = 0; i < 6; i++) garbage_until_collection();
    s = gc::stats();
    EXPECT_LT(s.live_bytes, gc::MIN_TRIGGER / 4);
    EXPECT_LE(s.trigger_bytes, std::max(gc::MIN_TRIGGER, s.pooled_bytes + 64 * 1024));
    EXPECT_LE(s.pooled_bytes, s.pool_bound_bytes + s.pool_bound_bytes / 4 + 8 * MIB);
    EXPECT_LE(held_bytes() + held_big / 3, held_big);
    gc::set_fresh_cost(gc::FRESH_COST_DEFAULT);
    collect_clean();
    gc::root_remove(&g_kept);
}

// Fresh memory costs what the system takes to hand it out: with a high cost the threshold stays
// well under growth times the live size (but at least a quarter of it), while with none it
// follows the live size alone.
TEST(Gc, CostlyFreshMemoryKeepsTheThresholdDown) {
    setup();
    NoStress quiet;
    ASSERT_EQ(gc::root_add(&g_kept), STATUS_OK);
    collect_clean();
    keep_blobs(32 * MIB);
    gc::set_fresh_cost(uint64_t(10'000'000'000));  // 10 s per MiB
    garbage_until_collection();
    gc::Stats s = gc::stats();
    EXPECT_LT(s.trigger_bytes, gc::next_threshold(s.live_bytes, s.growth));
    EXPECT_GE(s.trigger_bytes + 4096, std::max(s.live_bytes / 4, s.pooled_bytes));
    gc::set_fresh_cost(0);
    garbage_until_collection();
    s = gc::stats();
    EXPECT_GE(s.trigger_bytes + 64 * 1024, gc::next_threshold(s.live_bytes, s.growth));
    gc::vec_truncate(g_kept, 0);
    g_kept = nullptr;
    collect_clean();
    gc::root_remove(&g_kept);
}

// Fills records of two sizes with ones, drops them, and checks that records made in their cells
// afterwards read as zero; answers how many of the new records reuse an old address.
__attribute__((noinline)) int reuse_reads_zero(int n) {
    void** old_cells = static_cast<void**>(calloc(size_t(n) * 2, sizeof(void*)));
    for (int i = 0; i < n; i++) {
        Pair* p = new_pair(0);
        Result<void*> b = gc::alloc(T_BLOB);
        EXPECT_TRUE(p && b.ok());
        if (!p || !b.ok()) break;
        memset(p, 0xFF, sizeof(Pair));
        memset(b.value, 0xFF, sizeof(Blob));
        old_cells[2 * i] = reinterpret_cast<void*>(hide(p));
        old_cells[2 * i + 1] = reinterpret_cast<void*>(hide(b.value));
    }
    scrub_stack();
    gc::collect();
    int reused = 0;
    for (int i = 0; i < 2 * n; i++) {
        // Counted records of another size and type: the cells of both kinds are mixed up again.
        Result<Counted*> c = gc::make<Counted>(T_COUNTED);
        Pair* p = new_pair(0);
        Result<void*> b = gc::alloc(T_BLOB);
        EXPECT_TRUE(c.ok() && p && b.ok());
        if (!c.ok() || !p || !b.ok()) break;
        const uint8_t* bytes[3] = {reinterpret_cast<const uint8_t*>(c.value), reinterpret_cast<const uint8_t*>(p),
                                   static_cast<const uint8_t*>(b.value)};
        const uint64_t sizes[3] = {sizeof(Counted), sizeof(Pair), sizeof(Blob)};
        for (int k = 0; k < 3; k++) {
            uint64_t got = gc::record_size(bytes[k]);
            for (uint64_t j = 0; j < got; j++)
                if (bytes[k][j] != 0) {
                    ADD_FAILURE() << "byte " << j << " of a new record of " << sizes[k] << " bytes is "
                                  << int(bytes[k][j]);
                    free(old_cells);
                    return reused;
                }
        }
        for (int j = 0; j < 2 * n; j++)
            if (unhide(reinterpret_cast<uintptr_t>(old_cells[j])) == p ||
                unhide(reinterpret_cast<uintptr_t>(old_cells[j])) == b.value)
                reused++;
    }
    free(old_cells);
    return reused;
}

TEST(Gc, ReusedCellsReadAsZero) {
    setup();
    collect_clean();
    EXPECT_GT(reuse_reads_zero(gc::stress() ? 40 : 2000), 0);
}

// A filled type's cells are handed out as the last record left them, while those of another
// type of the same cell size still read as zero.
struct Filled {
    uint64_t w[4];
};
static_assert(sizeof(Filled) == sizeof(Pair), "the same cell size as Pair");

__attribute__((noinline)) void scribble_filled_and_pairs(uint32_t t, int n) {
    for (int i = 0; i < n; i++) {
        Result<void*> f = gc::alloc(t);
        Pair* p = new_pair(0);
        ASSERT_TRUE(f.ok() && p);
        memset(f.value, 0xFF, sizeof(Filled));
        memset(p, 0xFF, sizeof(Pair));
        // A vector is of a filled type too: vec_new writes each of its words.
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
        ASSERT_TRUE(v.ok());
        memset(static_cast<void*>(v.value), 0x5A, sizeof(gc::GcVec));
    }
}

TEST(Gc, AFilledTypeSkipsZeroingItsCellsAndNoOtherType) {
    setup();
    static uint32_t t = 0;
    if (!t) {
        t = gc::type_new({"Filled", sizeof(Filled), gc::TRACE_NONE, 0, nullptr});
        ASSERT_NE(t, 0u);
        gc::type_filled(t);
        gc::type_filled(0);  // no type: ignored
        gc::type_filled(gc::MAX_TYPES + 1);
    }
    collect_clean();
    const int n = gc::stress() ? 40 : 2000;
    scribble_filled_and_pairs(t, n);
    scrub_stack();
    gc::collect();
    int dirty_filled = 0;
    for (int i = 0; i < n; i++) {
        Result<void*> f = gc::alloc(t);
        Pair* p = new_pair(0);
        ASSERT_TRUE(f.ok() && p);
        ASSERT_TRUE(p->a == nullptr && p->b == nullptr && p->y == 0) << "pair " << i;
        Result<gc::GcVec*> v = gc::vec_new(i % 2 ? gc::VEC_REFS : gc::VEC_WORDS);
        ASSERT_TRUE(v.ok());
        const gc::GcVec& g = *v.value;
        ASSERT_TRUE(g.data == nullptr && g.len == 0 && g.cap == 0 && g.head == 0 && g.one == 0) << "vector " << i;
        ASSERT_EQ(g.kind, i % 2 ? gc::VEC_REFS : gc::VEC_WORDS);
        dirty_filled += static_cast<const uint64_t*>(f.value)[3] != 0;
    }
#if GC_INLINE_ALLOC
    EXPECT_GT(dirty_filled, 0);  // ASan builds zero every cell they hand out
#else
    EXPECT_EQ(dirty_filled, 0);
#endif
}

// ---- The inline allocation path ---------------------------------------------------------------

// Every size up to the largest small record, by alloc_sized, through cells made and reused: each
// lands in the cell of its size class, reads as zero after a collection reused dirtied cells, and
// is counted in the figures, whether the inline path or the out-of-line one handed it out.
__attribute__((noinline)) void sized_round(uint32_t t, uint64_t* records, uint64_t* bytes, int* bad) {
    for (uint64_t n = 1; n <= gc::SMALL_MAX; n += n < 256 ? 1 : 29) {
        Result<void*> r = gc::alloc_sized(t, n);
        if (!r.ok()) {
            (*bad)++;
            continue;
        }
        const uint64_t cell = gc::record_size(r.value);
        const uint8_t* b = static_cast<const uint8_t*>(r.value);
        bool zero = true;
        for (uint64_t i = 0; i < cell; i++) zero = zero && b[i] == 0;
        uint64_t c = 16;  // the least class that holds n: steps of 16 to 128, then four a doubling
        while (c < n) c = c < 128 ? c + 16 : c + (uint64_t(1) << (63 - __builtin_clzll(c))) / 4;
        if (!zero || cell != c || gc::record_start(b + n - 1) != b) (*bad)++;
        __builtin_memset(r.value, 0xA5, cell);  // dirty for the next round
        (*records)++;
        *bytes += cell;
    }
}

TEST(Gc, SizedRecordsTakeTheirClassReadZeroAndAreCounted) {
    setup();
    static uint32_t t = gc::type_new({"Sized", 0, gc::TRACE_NONE, 0, nullptr});
    ASSERT_NE(t, 0u);
    for (int round = 0; round < 3; round++) {
        scrub_stack();
        gc::collect();
        const gc::Stats s0 = gc::stats();
        uint64_t records = 0, bytes = 0;
        int bad = 0;
        sized_round(t, &records, &bytes, &bad);
        EXPECT_EQ(bad, 0) << "round " << round;
        const gc::Stats s1 = gc::stats();
        if (gc::stress()) continue;  // each allocation collected first: the figures restart
        EXPECT_EQ(s1.allocated_records - s0.allocated_records, records);
        EXPECT_EQ(s1.allocated_bytes - s0.allocated_bytes, bytes);
    }
}

gc::GcVec* g_filled;

// Fills three blocks and a bit of cells of `bytes` held by g_filled; counts the records that are
// not whole cells of their own reading zero.
__attribute__((noinline)) void fill_blocks(uint32_t t, uint64_t bytes, uint64_t n, int* bad) {
    for (uint64_t i = 0; i < n; i++) {
        Result<void*> r = gc::alloc_sized(t, bytes);
        if (!r.ok() || gc::vec_push(g_filled, reinterpret_cast<uint64_t>(r.value)) != STATUS_OK) {
            (*bad)++;
            return;
        }
        const uint8_t* p = static_cast<const uint8_t*>(r.value);
        bool zero = true;
        for (uint64_t k = 0; k < bytes; k++) zero = zero && p[k] == 0;
        if (!zero || gc::record_size(p) != bytes || gc::record_start(p) != p || gc::record_start(p + bytes - 1) != p) (*bad)++;
        __builtin_memset(r.value, 0x5C, bytes);
    }
}

// Blocks whose cell count is no multiple of 64 (the last bitmap word partly used) hand out every
// cell up to their end and none past it, across the blocks a class goes through.
TEST(Gc, BlocksOfOddCellCountsHandOutExactlyTheirCells) {
    setup();
    static uint32_t t = gc::type_new({"Odd", 0, gc::TRACE_NONE, 0, nullptr});
    ASSERT_NE(t, 0u);
    ASSERT_EQ(gc::root_add(&g_filled), STATUS_OK);
    for (uint64_t bytes : {48u, 80u, 112u, 1280u}) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        ASSERT_TRUE(v.ok());
        g_filled = v.value;
        const uint64_t per_block = (uint64_t(1) << 15) / bytes, n = 3 * per_block + 5;
        int bad = 0;
        fill_blocks(t, bytes, n, &bad);
        EXPECT_EQ(bad, 0) << bytes;
        ASSERT_EQ(gc::vec_len(g_filled), n);
        std::vector<uint64_t> at(n);
        for (uint64_t i = 0; i < n; i++) at[i] = gc::vec_get(g_filled, i);
        std::sort(at.begin(), at.end());
        uint64_t overlaps = 0;
        for (uint64_t i = 1; i < n; i++) overlaps += at[i] - at[i - 1] < bytes;
        EXPECT_EQ(overlaps, 0u) << bytes;
        gc::collect();
        for (uint64_t i = 0; i < n; i++) {
            const uint64_t a = gc::vec_get(g_filled, i);
            if (!gc::is_record(reinterpret_cast<void*>(a)) || *reinterpret_cast<const uint8_t*>(a + bytes - 1) != 0x5C) bad++;
        }
        EXPECT_EQ(bad, 0) << bytes << " after a collection";
    }
    g_filled = nullptr;
    gc::root_remove(&g_filled);
}

// Stress mode closes the inline path: every allocation of a fixed-size or a sized record collects,
// also of a class that had taken a bitmap word with room before it was switched on.
TEST(Gc, StressModeCollectsAtEveryAllocation) {
    setup();
    const int was = gc::stress();
    ASSERT_TRUE(gc::alloc(T_PAIR).ok());
    ASSERT_TRUE(gc::alloc_sized(T_BIG, 48).ok());
    gc::set_stress(1);
    const uint64_t c0 = *gc::collections_addr();
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(gc::alloc(T_PAIR).ok());
        EXPECT_TRUE(gc::alloc_sized(T_BIG, 48).ok());
    }
    EXPECT_EQ(*gc::collections_addr() - c0, 6u);
    gc::set_stress(was);
}

// An allocation from inside a trace function fails, even of a class whose taken word had room
// when the collection began.
int g_trace_alloc_status = -1;
void trace_allocates(void* rec, uint64_t bytes) {
    (void)rec;
    (void)bytes;
    g_trace_alloc_status = int(gc::alloc(T_PAIR).status);
}

TEST(Gc, AllocationInsideATraceFunctionFails) {
    setup();
    static uint32_t t = gc::type_new({"TraceAllocates", 16, gc::TRACE_FN, 0, trace_allocates});
    ASSERT_NE(t, 0u);
    ASSERT_TRUE(gc::alloc(T_PAIR).ok());  // the class of the record asked for has a word taken
    void* volatile kept = gc::alloc(t).value;  // held by this frame: traced by the collection
    ASSERT_NE(kept, nullptr);
    g_trace_alloc_status = -1;
    gc::collect();
    EXPECT_EQ(g_trace_alloc_status, int(STATUS_NO_MEMORY));
    EXPECT_EQ(gc::record_start(kept), kept);
}

// Vectors that hold vectors, reached only through one another: a chain whose links are vectors
// of one element (held in the vector itself) and of three (in a storage record), with plain-word
// vectors beside them, marked with an unbounded mark stack and with one of four entries.
constexpr int VCHAIN = 3000;
gc::GcVec* g_vchain;

__attribute__((noinline)) void fill_vchain() {
    Result<gc::GcVec*> head = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(head.ok());
    g_vchain = head.value;
    gc::GcVec* at = g_vchain;
    for (int i = 0; i < VCHAIN; i++) {
        Result<gc::GcVec*> next = gc::vec_new(gc::VEC_REFS);
        Result<gc::GcVec*> words = gc::vec_new(gc::VEC_WORDS);
        ASSERT_TRUE(next.ok() && words.ok());
        ASSERT_EQ(gc::vec_push_ref(at, next.value), STATUS_OK);
        if (i % 2) {
            ASSERT_EQ(gc::vec_push_ref(at, words.value), STATUS_OK);
            ASSERT_EQ(gc::vec_push_ref(at, new_pair(uint64_t(i))), STATUS_OK);
        }
        for (int k = 0; k <= i % 3; k++) ASSERT_EQ(gc::vec_push(words.value, uint64_t(i * 10 + k)), STATUS_OK);
        at = next.value;
    }
}

__attribute__((noinline)) int vchain_intact() {
    int n = 0;
    const gc::GcVec* at = g_vchain;
    for (int i = 0; i < VCHAIN && at; i++) {
        const gc::GcVec* next = gc::vec_get_ref<gc::GcVec>(at, 0);
        bool ok = gc::is_record(next) && gc::vec_len(at) == (i % 2 ? 3u : 1u);
        if (i % 2) {
            const gc::GcVec* words = gc::vec_get_ref<gc::GcVec>(at, 1);
            const Pair* p = gc::vec_get_ref<Pair>(at, 2);
            ok = ok && gc::is_record(words) && gc::is_record(p) && p->x == uint64_t(i);
            for (int k = 0; ok && k <= i % 3; k++) ok = gc::vec_get(words, uint64_t(k)) == uint64_t(i * 10 + k);
        }
        n += ok;
        at = next;
    }
    return n;
}

TEST(Gc, VectorsOfVectorsKeepEachOther) {
    setup();
    ASSERT_EQ(gc::root_add(&g_vchain), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    fill_vchain();
    gc::set_stress(was);
    for (uint64_t limit : {uint64_t(0), uint64_t(4)}) {
        gc::set_mark_stack_limit(limit);
        scrub_stack();
        gc::collect();
        gc::set_mark_stack_limit(0);
        EXPECT_EQ(vchain_intact(), VCHAIN) << "mark stack limit " << limit;
    }
    gc::root_remove(&g_vchain);
    g_vchain = nullptr;
}

// ---- The collector's own frames --------------------------------------------------------------

constexpr int SPRAYED = 64;
uintptr_t g_sprayed[SPRAYED];

__attribute__((noinline)) void make_sprayed() {
    for (int i = 0; i < SPRAYED; i++) g_sprayed[i] = hide(new_pair(uint64_t(i)));
}

// Leaves the records' addresses all over a large frame below the caller, where the collector's
// frames lie when the caller collects next.
__attribute__((noinline)) void spray_stack() {
    volatile uintptr_t words[2048];
    for (int i = 0; i < 2048; i++) words[i] = reinterpret_cast<uintptr_t>(unhide(g_sprayed[i % SPRAYED]));
    __asm__ volatile("" : : "r"(words) : "memory");
}

TEST(Gc, StaleWordsUnderTheCollectorKeepNothing) {
    setup();
    NoStress quiet;
    make_sprayed();
    scrub_stack();
    spray_stack();
    gc::collect();
    int kept = 0;
    for (int i = 0; i < SPRAYED; i++) kept += gc::is_record(unhide(g_sprayed[i]));
    EXPECT_LE(kept, 2);
}


#if defined(__SANITIZE_ADDRESS__)
#define GC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GC_TEST_ASAN 1
#endif
#endif

#ifdef GC_TEST_ASAN
// Reclaimed cells are poisoned, so a reference that was not a root fails at once under ASan.
// (Of many records one may stay behind a stale stack word; not all of them.)
constexpr int UNROOTED = 64;
uintptr_t g_unrooted[UNROOTED];

__attribute__((noinline)) void make_unrooted() {
    for (int i = 0; i < UNROOTED; i++) g_unrooted[i] = hide(new_pair(9));
}

__attribute__((noinline)) void read_reclaimed() {
    make_unrooted();
    scrub_stack();
    gc::collect();
    uint64_t sum = 0;
    for (int i = 0; i < UNROOTED; i++) sum += static_cast<volatile Pair*>(unhide(g_unrooted[i]))->x;
    fprintf(stderr, "sum %lu\n", static_cast<unsigned long>(sum));
}

TEST(GcDeathTest, ReadingAReclaimedRecordIsReported) {
    setup();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(read_reclaimed(), "use-after-poison");
}
#endif

}  // namespace

namespace {
void* g_litter_kept[3000];
}

// Cells freed between survivors, taken again word by word with no collection due: every record
// comes back zeroed (a type that is not filled), none lands on a survivor, and the survivors keep
// their words; for the fixed-size path and the sized one alike.
TEST(Gc, RefilledWordsBetweenSurvivorsComeBackZeroed) {
    setup();
    static uint32_t t_litter = 0;
    if (!t_litter) t_litter = gc::type_new({"Litter", sizeof(Pair), gc::TRACE_NONE, 0, nullptr});
    ASSERT_NE(t_litter, 0u);
    ASSERT_EQ(gc::range_add(g_litter_kept, g_litter_kept + 3000), STATUS_OK);
    for (int sized = 0; sized < 2; sized++) {
        const uint64_t bytes = sized ? 40 : sizeof(Pair);
        for (uint64_t k = 0; k < 6000; k++) {
            Result<void*> r = sized ? gc::alloc_sized(t_litter, bytes) : gc::alloc(t_litter);
            ASSERT_TRUE(r.ok());
            uint64_t* w = static_cast<uint64_t*>(r.value);
            for (uint64_t i = 0; i < bytes / 8; i++) w[i] = 0xA5A5A5A5A5A5A5A5ull ^ k;
            if (k % 3 == 0 && k / 3 < 3000) g_litter_kept[k / 3] = r.value;  // every third survives
        }
        scrub_stack();
        gc::collect();
        uint64_t bad = 0;
        for (uint64_t k = 0; k < 8000; k++) {
            Result<void*> r = sized ? gc::alloc_sized(t_litter, bytes) : gc::alloc(t_litter);
            ASSERT_TRUE(r.ok());
            const uint64_t* w = static_cast<const uint64_t*>(r.value);
            for (uint64_t i = 0; i < bytes / 8; i++) bad += w[i] != 0;
            for (uint64_t i = 0; i < bytes / 8; i++) const_cast<uint64_t*>(w)[i] = ~uint64_t(0);
        }
        EXPECT_EQ(bad, 0u) << sized;
        for (uint64_t j = 0; j < 2000; j++) {
            const uint64_t* w = static_cast<const uint64_t*>(g_litter_kept[j]);
            bad += w[0] != (0xA5A5A5A5A5A5A5A5ull ^ (3 * j)) || w[bytes / 8 - 1] != (0xA5A5A5A5A5A5A5A5ull ^ (3 * j));
        }
        EXPECT_EQ(bad, 0u) << sized;
        for (void*& p : g_litter_kept) p = nullptr;
    }
    gc::range_remove(g_litter_kept);
}

namespace {
uint64_t g_free_holder;  // a root: a record whose every word is traced
uint64_t g_free_target;  // a root while the target is to stay

__attribute__((noinline)) bool alive(uintptr_t hidden) { return gc::is_record(unhide(hidden)) != 0; }

// The holder: a record of eight traced words, two of them pointing at (into) the free cell.
__attribute__((noinline)) void hold_free_cell(uintptr_t f_hidden) {
    Result<void*> h = gc::alloc_sized(T_BIG, 64);
    ASSERT_TRUE(h.ok());
    static_cast<uint64_t*>(h.value)[3] = reinterpret_cast<uint64_t>(unhide(f_hidden));
    static_cast<uint64_t*>(h.value)[5] = reinterpret_cast<uint64_t>(unhide(f_hidden)) + 8;
    g_free_holder = reinterpret_cast<uint64_t>(h.value);
    g_free_target = 0;
    scrub_stack();
}

// The chain's length, and how many of its records are not what they were made as.
__attribute__((noinline)) void walk_chain(uint64_t* n, uint64_t* bad) {
    *n = 0;
    *bad = 0;
    for (const Pair* p = reinterpret_cast<const Pair*>(g_free_target); p; p = p->a, (*n)++)
        *bad += p->x != 2 * (2999 - *n) || !gc::is_record(p);
    scrub_stack();
}

// A Pair f pointing at a Pair x, both kept only through the roots (hidden for the stack scan).
__attribute__((noinline)) void make_stale_pair(uintptr_t* f_hidden, uintptr_t* x_hidden) {
    Pair* x = new_pair(7);
    Pair* f = new_pair(8);
    ASSERT_TRUE(x && f);
    gc::set(f, &f->a, x);
    g_free_target = reinterpret_cast<uint64_t>(x);
    *f_hidden = hide(f);
    *x_hidden = hide(x);
    scrub_stack();
}

// Pairs made into the blocks that Blobs left empty, half of them kept by a chain from the root.
__attribute__((noinline)) void make_chain_over_blobs(uint64_t n) {
    for (uint64_t i = 0; i < 4000; i++) ASSERT_TRUE(gc::alloc(T_BLOB).ok());
    scrub_stack();
    gc::collect();
    Pair* head = nullptr;
    for (uint64_t i = 0; i < 2 * n; i++) {
        Pair* p = new_pair(i);
        ASSERT_TRUE(p);
        if (i % 2) continue;  // dropped
        gc::set(p, &p->a, head);
        head = p;
    }
    g_free_target = reinterpret_cast<uint64_t>(head);
    scrub_stack();
}
}  // namespace

// A word that points at a free cell keeps nothing, whatever the cell held before it fell free,
// and records made into blocks that the sweep gave back (another cell size before) are marked
// as records of a fresh block.
TEST(Gc, FreeCellsAndReusedBlocksMarkOnlyTheirRecords) {
    setup();
    ASSERT_EQ(gc::root_add(&g_free_holder), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_free_target), STATUS_OK);
    uintptr_t fh = 0, xh = 0;
    make_stale_pair(&fh, &xh);
    collect_clean();  // f falls free (keeping its words unless in stress mode), x stays
    ASSERT_TRUE(alive(xh));
    ASSERT_FALSE(alive(fh));
    hold_free_cell(fh);
    collect_clean();
    EXPECT_FALSE(alive(xh));  // not kept through the free cell's old word
    EXPECT_FALSE(alive(fh));
    g_free_holder = 0;

    // A stale word left in an unscrubbed frame may keep a dropped record or two (a debug build's
    // frames are larger): the dropped half is reclaimed but for such strays.
    const uint64_t before = live_records_after_collect();
    make_chain_over_blobs(3000);
    const uint64_t with_chain = live_records_after_collect();
    EXPECT_GE(with_chain, before + 3000);
    EXPECT_LE(with_chain, before + 3004);
    uint64_t n = 0, bad = 0;
    walk_chain(&n, &bad);
    EXPECT_EQ(n, 3000u);
    EXPECT_EQ(bad, 0u);
    g_free_target = 0;
    EXPECT_LE(live_records_after_collect(), before + 4);
    gc::root_remove(&g_free_target);
    gc::root_remove(&g_free_holder);
}

// Incremental marking: the mutator moves records between steps of an open cycle. Each pair of
// the source vector holds a child; the child is moved to a new home (a vector push, a map put, a
// record made during marking, an old record) and its old links are cut, so that only the barrier
// (or the black allocation of the new home) keeps it.
gc::GcVec* g_inc_src;
gc::GcVec* g_inc_dst;
gc::GcMap* g_inc_map;

__attribute__((noinline)) void fill_inc(int n) {
    Result<gc::GcVec*> s = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> d = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcMap*> m = gc::map_new(gc::MAP_VAL_REF);
    ASSERT_TRUE(s.ok() && d.ok() && m.ok());
    g_inc_src = s.value;
    g_inc_dst = d.value;
    g_inc_map = m.value;
    for (int i = 0; i < n; i++) {
        Pair* p = new_pair(uint64_t(i));
        Pair* q = new_pair(uint64_t(i + n));
        ASSERT_TRUE(p && q);
        gc::set(p, &p->a, q);
        ASSERT_EQ(gc::vec_push_ref(g_inc_src, p), STATUS_OK);
    }
}

// Moves child i to its new home by i % 4; the pair it leaves goes too, save pair 0, the old
// record the children of kind 3 are chained from.
__attribute__((noinline)) void move_inc(int i, int n) {
    Pair* p = gc::vec_get_ref<Pair>(g_inc_src, uint64_t(i));
    Pair* q = p->a;
    switch (i % 4) {
        case 0:
            ASSERT_EQ(gc::vec_push_ref(g_inc_dst, q), STATUS_OK);
            break;
        case 1:
            ASSERT_EQ(gc::map_put(g_inc_map, uint64_t(i), reinterpret_cast<uint64_t>(q)), STATUS_OK);
            break;
        case 2: {
            Pair* r = new_pair(uint64_t(i + 2 * n));
            ASSERT_NE(r, nullptr);
            gc::set(r, &r->a, q);
            ASSERT_EQ(gc::vec_push_ref(g_inc_dst, r), STATUS_OK);
            break;
        }
        default: {
            Pair* home = gc::vec_get_ref<Pair>(g_inc_src, 0);
            gc::set(q, &q->b, home->b);
            gc::set(home, &home->b, q);
            break;
        }
    }
    gc::set(p, &p->a, static_cast<Pair*>(nullptr));
    if (i != 0) gc::vec_set(g_inc_src, uint64_t(i), 0);
}

// Answers how many moved children are missing or damaged; with a lag (litter_raw), a child of the
// map moved that many moves before the last lies in a record of its own there.
__attribute__((noinline)) int inc_bad(int n, int lag = 0) {
    int bad = 0, chained = 0;
    uint64_t at = 0;
    for (int i = 0; i < n; i++) {
        const uint64_t want = uint64_t(i + n);
        const Pair* q = nullptr;
        if (i % 4 == 0) {
            q = gc::vec_get_ref<Pair>(g_inc_dst, at++);
        } else if (i % 4 == 1) {
            uint64_t w = 0;
            if (gc::map_get(g_inc_map, uint64_t(i), &w)) q = reinterpret_cast<const Pair*>(w);
            if (lag != 0 && i + lag < n) {
                if (!gc::is_record(q) || q->x != uint64_t(i + 3 * n)) {
                    bad++;
                    continue;
                }
                q = q->a;
            }
        } else if (i % 4 == 2) {
            const Pair* r = gc::vec_get_ref<Pair>(g_inc_dst, at++);
            if (!gc::is_record(r) || r->x != uint64_t(i + 2 * n)) {
                bad++;
                continue;
            }
            q = r->a;
        } else {
            continue;
        }
        if (!gc::is_record(q) || q->x != want) bad++;
    }
    for (const Pair* q = gc::vec_get_ref<Pair>(g_inc_src, 0)->b; q; q = q->b) {
        if (!gc::is_record(q) || q->x < uint64_t(n) || (q->x - n) % 4 != 3) return bad + 1;
        chained++;
    }
    return bad + (chained == n / 4 ? 0 : 1);
}

// Allocates garbage so that the cells of records freed by mistake are handed out (zeroed) again.
__attribute__((noinline)) void litter_pairs(int n) {
    for (int i = 0; i < n; i++) ASSERT_NE(new_pair(0xdead), nullptr);
}

TEST(Gc, IncrementalMarkingKeepsWhatTheMutatorMovesBetweenSteps) {
    setup();
    ASSERT_EQ(gc::root_add(&g_inc_src), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_inc_dst), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_inc_map), STATUS_OK);
    const int was = gc::stress();
    // By hand between moves (a cycle opened again once one ends), and also at every allocation
    // in stress mode.
    struct Case {
        int stress;
        uint64_t budget;
        int n;
    } cases[] = {{0, 1, 4000}, {0, 16, 4000}, {1, 4, 400}};
    for (const Case& c : cases) {
        gc::set_stress(0);
        fill_inc(c.n);
        gc::set_stress(c.stress);
        const gc::IncStats s0 = gc::incremental_stats();
        gc::set_incremental(gc::INC_ON | gc::INC_CHECK, c.budget);
        scrub_stack();
        ASSERT_EQ(gc::incremental_advance(), 1);
        int during = 0;
        for (int i = 0; i < c.n; i++) {
            during += int(gc::incremental_stats().open);
            move_inc(i, c.n);
            gc::incremental_advance();  // a step, or the next cycle once one ended
        }
        while (gc::incremental_stats().open) gc::incremental_advance();
        const gc::IncStats s1 = gc::incremental_stats();
        gc::set_incremental(0, 0);
        gc::set_stress(0);
        EXPECT_GT(during, c.n / 2) << "budget " << c.budget;
        EXPECT_GE(s1.cycles, s0.cycles + 1);
        EXPECT_EQ(s1.misses, s0.misses) << "budget " << c.budget;
        EXPECT_EQ(inc_bad(c.n), 0) << "budget " << c.budget;
        scrub_stack();
        gc::collect();
        litter_pairs(20000);
        EXPECT_EQ(inc_bad(c.n), 0) << "budget " << c.budget;
    }
    gc::set_stress(was);
    g_inc_src = g_inc_dst = nullptr;
    g_inc_map = nullptr;
    gc::root_remove(&g_inc_src);
    gc::root_remove(&g_inc_dst);
    gc::root_remove(&g_inc_map);
}

// A record of the heap moved, during marking, from a record made before into one made meanwhile,
// as a maker fills a record it just allocated without the barrier. The barrier's overwrite of the
// old place keeps it; with that overwrite raw as well, nothing saw the move, and the check of the
// cycle counts it (and keeps it). Through the barrier both ways it is no miss either.
Pair* g_bypass_holder;
Pair* g_bypass_new;

__attribute__((noinline)) void bypass_prepare() {
    g_bypass_holder = new_pair(1);
    Pair* b = new_pair(2);
    ASSERT_TRUE(g_bypass_holder && b);
    gc::set(g_bypass_holder, &g_bypass_holder->a, b);
    g_bypass_new = nullptr;
}

__attribute__((noinline)) void bypass_move(bool raw_init, bool raw_clear) {
    Pair* a = new_pair(3);
    ASSERT_NE(a, nullptr);
    Pair* b = g_bypass_holder->a;
    if (raw_init) a->a = b;
    else gc::set(a, &a->a, b);
    if (raw_clear) g_bypass_holder->a = nullptr;
    else gc::set(g_bypass_holder, &g_bypass_holder->a, static_cast<Pair*>(nullptr));
    g_bypass_new = a;
}

TEST(Gc, IncrementalCheckCatchesAStoreThatBypassesTheBarrier) {
    setup();
    ASSERT_EQ(gc::root_add(&g_bypass_holder), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_bypass_new), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    struct Case {
        bool raw_init, raw_clear;
        uint64_t misses;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        bypass_prepare();
        // Driven by hand alone: no step runs inside bypass_move's allocation.
        gc::set_incremental(gc::INC_CHECK, 1);
        const uint64_t m0 = gc::incremental_stats().misses;
        scrub_stack();
        ASSERT_EQ(gc::incremental_advance(), 1);
        bypass_move(c.raw_init, c.raw_clear);
        scrub_stack();
        while (gc::incremental_stats().open) gc::incremental_advance();
        EXPECT_EQ(gc::incremental_stats().misses - m0, c.misses) << "raw init " << c.raw_init << ", raw clear " << c.raw_clear;
        gc::set_incremental(0, 0);
        litter_pairs(2000);
        ASSERT_TRUE(gc::is_record(g_bypass_new->a));
        EXPECT_EQ(g_bypass_new->a->x, 2u);
    }
    gc::set_stress(was);
    g_bypass_holder = g_bypass_new = nullptr;
    gc::root_remove(&g_bypass_holder);
    gc::root_remove(&g_bypass_new);
}

// Garbage of `bytes` in pairs, the allocation that paces the cycles. For a child that went into
// the map `lag` moves before move i (move_inc), mostly before the cycle now open, the first pair
// takes it by a raw store, as a maker fills a record it just allocated, and replaces it in the
// map through the barrier: the pair must keep it.
__attribute__((noinline)) void litter_raw(uint64_t bytes, int i, int n, int lag) {
    for (uint64_t k = 0; k < bytes / sizeof(Pair); k++) {
        Pair* p = new_pair(0xdead);
        ASSERT_NE(p, nullptr);
        const int j = i - lag;
        if (k == 0 && j >= 0 && j % 4 == 1) {
            uint64_t w = 0;
            ASSERT_EQ(gc::map_get(g_inc_map, uint64_t(j), &w), 1);
            p->a = reinterpret_cast<Pair*>(w);
            p->x = uint64_t(j + 3 * n);
            ASSERT_EQ(gc::map_put(g_inc_map, uint64_t(j), reinterpret_cast<uint64_t>(p)), STATUS_OK);
        }
    }
}

TEST(Gc, PacedCyclesOpenAheadOfTheThresholdAndKeepWhatRawInitialisationStores) {
    setup();
    ASSERT_EQ(gc::root_add(&g_inc_src), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_inc_dst), STATUS_OK);
    ASSERT_EQ(gc::root_add(&g_inc_map), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    const int n = 20000, lag = 401;
    fill_inc(n);
    gc::set_incremental(gc::INC_PACED | gc::INC_CHECK, 0);
    gc::set_incremental_min(1);
    const gc::IncStats s0 = gc::incremental_stats();
    const uint64_t c0 = gc::stats().collections;
    scrub_stack();
    // Each move followed by garbage: the cycles open, step and end inside the allocations.
    int during = 0;
    for (int i = 0; i < n; i++) {
        move_inc(i, n);
        litter_raw(8192, i, n, lag);
        during += int(gc::incremental_stats().open);
    }
    const gc::IncStats s1 = gc::incremental_stats();
    const gc::Stats st = gc::stats();
    gc::set_incremental_min(gc::INC_LIVE_DEFAULT);
    gc::set_incremental(gc::INC_PACED, 0);
    gc::set_stress(was);
    EXPECT_GE(st.collections - c0, 3u);
    EXPECT_GE(s1.cycles - s0.cycles, st.collections - c0 - 1) << "all but the first are paced cycles";
    EXPECT_GT(s1.steps - s0.steps, 10 * (s1.cycles - s0.cycles)) << "several steps a cycle";
    EXPECT_GT(during, 100) << "moves while a cycle is open";
    EXPECT_EQ(s1.misses, s0.misses);
    EXPECT_EQ(inc_bad(n, lag), 0);
    scrub_stack();
    gc::collect();
    litter_pairs(20000);
    EXPECT_EQ(inc_bad(n, lag), 0);
    g_inc_src = g_inc_dst = nullptr;
    g_inc_map = nullptr;
    gc::root_remove(&g_inc_src);
    gc::root_remove(&g_inc_dst);
    gc::root_remove(&g_inc_map);
}

// Generated code hands out the cells of a taken word itself and asks refill_fast for the next
// word. While a paced cycle marks, the refill takes words between the cycle's steps (black, as the
// slow path takes them) and refuses once a step is due, which the slow path then takes. A chain of
// such cells, linked by raw first stores, must come through the cycles whole.
Pair* g_fast_chain;
struct FastTally {
    uint64_t open_takes;     // cells from words refill_fast took while a cycle was open
    uint64_t open_refusals;  // its refusals while one was open
};
__attribute__((noinline)) void fast_chain(uint64_t n, uint64_t keep, FastTally* t) {
    gc::AllocFast* c = gc::heap.fixed[T_PAIR];
    ASSERT_NE(c, nullptr);
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t open = gc::incremental_stats().open;
        Pair* p;
        if (c->free_bits == 0 && !gc::refill_fast(c)) {
            t->open_refusals += open;
            p = new_pair(0);  // the slow path: a step, or the cycle's end or start
            ASSERT_NE(p, nullptr);
        } else {
            p = static_cast<Pair*>(gc::alloc_taken(c));
            t->open_takes += open;
        }
        p->x = i;
        if (i % keep == 0) {
            p->a = g_fast_chain;
            g_fast_chain = p;
        }
    }
}

TEST(Gc, RefillsForGeneratedCodeWhileACycleMarksTakeBlackWordsBetweenSteps) {
#if !GC_INLINE_ALLOC
    GTEST_SKIP() << "cells are handed out by the slow path alone in this build";
#else
    setup();
    ASSERT_EQ(gc::root_add(&g_fast_chain), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    gc::set_incremental(gc::INC_PACED | gc::INC_CHECK, 0);
    gc::set_incremental_min(1);
    ASSERT_NE(new_pair(0), nullptr);  // the class made
    scrub_stack();
    const gc::IncStats s0 = gc::incremental_stats();
    const uint64_t n = 6000000, keep = 16;
    FastTally t{0, 0};
    fast_chain(n, keep, &t);
    const gc::IncStats s1 = gc::incremental_stats();
    gc::set_incremental_min(gc::INC_LIVE_DEFAULT);
    gc::set_incremental(gc::INC_PACED, 0);
    gc::set_stress(was);
    EXPECT_GE(s1.cycles - s0.cycles, 2u);
    EXPECT_EQ(s1.misses, s0.misses) << "reachable records left unmarked";
    EXPECT_LE(t.open_refusals, (s1.steps - s0.steps) + 2 * (s1.cycles - s0.cycles) + 2) << "a refusal a step";
    EXPECT_GT(t.open_takes, 100 * t.open_refusals) << "the words between steps taken for the code";
    scrub_stack();
    gc::collect();
    uint64_t want = (n - 1) / keep * keep, found = 0, bad = 0;
    for (Pair* p = g_fast_chain; p; p = p->a, found++) {
        if (p->x != want) bad++;
        want -= keep;
    }
    EXPECT_EQ(found, (n - 1) / keep + 1);
    EXPECT_EQ(bad, 0u);
    g_fast_chain = nullptr;
    gc::root_remove(&g_fast_chain);
#endif
}

// The live size the next collection is expected to find: the heap's growth over the last cycle
// carried over the next threshold.
TEST(Gc, PacedLiveCarriesTheLastCyclesGrowthOverTheNextThreshold) {
    const uint64_t G = uint64_t(1) << 30;
    struct Case {
        uint64_t live, grown, cycle, trigger, want;
    } cases[] = {
        {29 * MIB, 0, 32 * MIB, 233 * MIB, 29 * MIB},                   // steady: what it found
        {29 * MIB, 29 * MIB, 32 * MIB, 256 * MIB, 261 * MIB},          // a page's set-up
        {29 * MIB, 40 * MIB, 32 * MIB, 233 * MIB, 262 * MIB},          // grew by more than it allocated
        {29 * MIB, 5 * MIB, 0, 233 * MIB, 29 * MIB},                   // nothing allocated
        {G, 4 * G, 8 * G, 6 * G, 4 * G},                               // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(gc::paced_live(c.live, c.grown, c.cycle, c.trigger), c.want) << c.live << " " << c.grown;
}

Pair* g_build;

// Allocates pairs until `collections` more collections ran, keeping one in `keep` on the list of
// g_build; answers the live bytes found by the first of them.
__attribute__((noinline)) uint64_t build_until(uint64_t collections, uint64_t keep) {
    const uint64_t c0 = gc::stats().collections;
    uint64_t first = 0;
    for (uint64_t i = 0; gc::stats().collections - c0 < collections; i++) {
        Pair* p = new_pair(i);
        if (!p) return 0;
        const uint64_t c = gc::stats().collections - c0;
        if (c == 1 && first == 0) first = gc::stats().live_bytes;
        if (i % keep == 0) {
            gc::set(p, &p->a, g_build);
            g_build = p;
        }
    }
    return first;
}

// A heap being built (a page's set-up) marks its next collection in steps once it is expected to
// pass the bound, before any collection has found that much live; one that keeps little of what
// it allocates stops the world.
TEST(Gc, AGrowingHeapPacesItsNextCollectionBeforeItPassesTheBound) {
    setup();
    ASSERT_EQ(gc::root_add(&g_build), STATUS_OK);
    const int was = gc::stress();
    gc::set_stress(0);
    struct Case {
        uint64_t keep;
        bool paced;
    } cases[] = {{1, true}, {64, false}};
    for (const Case& c : cases) {
        g_build = nullptr;
        scrub_stack();
        gc::collect();
        const gc::Stats s0 = gc::stats();
        // Above what the first collection of the build finds, below what the one after finds
        // when all is kept.
        const uint64_t bound = s0.live_bytes + s0.trigger_bytes + s0.trigger_bytes / 2;
        gc::set_incremental(gc::INC_PACED | gc::INC_CHECK, 0);
        gc::set_incremental_min(bound);
        const gc::IncStats i0 = gc::incremental_stats();
        const uint64_t first = build_until(2, c.keep);
        const gc::IncStats i1 = gc::incremental_stats();
        gc::set_incremental_min(gc::INC_LIVE_DEFAULT);
        gc::set_incremental(gc::INC_PACED, 0);
        EXPECT_LT(first, bound) << "keep 1 in " << c.keep;
        EXPECT_EQ(i1.cycles - i0.cycles, c.paced ? 1u : 0u) << "keep 1 in " << c.keep;
        EXPECT_EQ(i1.misses, i0.misses);
        uint64_t n = 0;
        for (Pair* p = g_build; p; p = p->a) n++;
        EXPECT_GT(n, 0u);
    }
    gc::set_stress(was);
    g_build = nullptr;
    gc::root_remove(&g_build);
    scrub_stack();
    gc::collect();
}
