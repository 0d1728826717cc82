// What the collected heap's two files share: its constants, the blocks' and the large records'
// descriptors, the heap state, and the marking helpers the write barrier inlines (gc.cpp holds
// set-up, allocation and the public calls, gc_collect.cpp marking and sweeping).
#pragma once

#include "foundation/gc.h"

#if defined(__SANITIZE_ADDRESS__)
#define GC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GC_ASAN 1
#endif
#endif

#ifdef GC_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace gc {

constexpr uint32_t BLOCK_SHIFT = 15;
constexpr uint64_t BLOCK = uint64_t(1) << BLOCK_SHIFT;
constexpr uint64_t MIN_CELL = 16;
constexpr uint32_t MAX_CELLS = uint32_t(BLOCK / MIN_CELL);
constexpr uint32_t BITMAP_WORDS = MAX_CELLS / 64;
// Dead large records of up to LARGE_CACHE_PAGES pages keep their mappings for the next large record
// of the same page count, up to what the pool may keep (at least LARGE_CACHE_MAX bytes in all): a
// string-heavy script makes and drops such records (a string of 600 units is one) by the thousand
// each cycle, and a fresh mapping costs two system calls and a fault per page.
constexpr uint64_t LARGE_CACHE_PAGES = 64;
constexpr uint64_t LARGE_CACHE_MAX = uint64_t(32) << 20;
// Larger dead mappings, under the same byte bound, are kept in slots of any size: a script that
// builds a string or an array of megabytes in a loop drops one each cycle and asks for one of the
// same size next, and a fresh mapping of 20 MiB costs five thousand page faults. A cycle may drop
// dozens of them: an array that grows to 32768 elements has passed LARGE_CACHE_PAGES, and an
// emulator's or a renderer's frame makes such arrays by the dozen. One is reused for a record
// needing up to an eighth less.
constexpr uint32_t LARGE_BIG_SLOTS = 64;
constexpr uint64_t LARGE_HEAD = 64;           // bytes before a large record in its mapping
constexpr uint64_t MAX_RECORD = uint64_t(1) << 40;
constexpr uint64_t REGION_WANT = uint64_t(16) << 30;  // address space reserved for blocks
constexpr uint64_t REGION_MIN = uint64_t(256) << 20;
constexpr uint64_t CHUNK_BLOCKS = 64;         // blocks made usable at a time: 2 MiB, one huge page
constexpr uint64_t CHUNK = CHUNK_BLOCKS * BLOCK;
constexpr uint64_t MARK_STACK_FIRST = 8192;   // entries
constexpr uint32_t MAX_CLASSES = 8192;
constexpr uint64_t PAGE = 4096;
constexpr int32_t MAP_NORESERVE_ = 0x4000;
constexpr int32_t MADV_NOHUGEPAGE_ = 15;
constexpr uint8_t STRESS_FILL = 0xDB;
constexpr uint32_t KEEP_CYCLES = 4;            // collections whose thresholds bound the pool
constexpr uint64_t TRIM_SLACK = 4 * CHUNK;     // pooled bytes beyond the bound that stay mapped

enum BlockState : uint8_t { BS_NONE = 0, BS_USED = 1, BS_FREE = 2, BS_DECOMMITTED = 3 };

struct alignas(64) Block {
    uint32_t cls;     // allocation class
    uint32_t type;
    uint32_t cell;    // cell size in bytes
    uint32_t ncells;
    uint32_t nfree;   // as of the last sweep
    uint32_t pad0;
    Block* next;      // next block of the class with free cells
    uint8_t* base;    // cell 0
    // Allocation bits, then mark bits. Outside a collection a mark bit is set wherever no record
    // is (mark_of), so marking asks the mark word alone. Apart rather than side by side, the mark
    // words marking reads for the blocks of cells of 64 bytes and more fit one line: on a large
    // heap a reference's mark word is seldom in the cache (a tenth less time to mark 176 MiB live
    // in 787 MiB of blocks, and a third less to sweep them). Each starts a line, so that the
    // eight words of a block of cells of 64 bytes (four of 128) lie in one line rather than two.
    alignas(64) uint64_t alloc[BITMAP_WORDS];
    alignas(64) uint64_t mark[BITMAP_WORDS];
};

// What marking needs of a block besides its bits, 32 bytes a block in a dense array of its own: a
// heap of a gigabyte has a megabyte of these, which stay in the cache while the descriptors (and
// their header lines) would not. The type's TraceKind, ref_map and trace are copied here so that
// tracing a record reads nothing else; a type whose cells hold no reference reads TRACE_NONE.
// (A trace function, called for its records anyway, is looked up through the block's type.)
struct BlockMeta {
    uint32_t limit;   // ncells * cell while the block is in use, else 0: no offset is below it
    uint32_t recip;   // ceil(2^32 / cell): offset * recip >> 32 is the cell index
    uint32_t cell;
    uint8_t kind;
    uint8_t how;      // what marking does with a record it marks: MARK_* below
    uint16_t reach;   // bytes from a record's start that its trace reads, at most PREFETCH_REACH
    uint64_t ref_map; // cut to the cell's words
    uint64_t* mark;   // the block's mark bits, which marking reads without working out its descriptor
};
static_assert(sizeof(BlockMeta) == 32);
// What marking a record of a block does besides setting its bit: push it for the loop to trace,
// nothing (it holds no reference), or, for a map of one reference word (a string's block of
// units), follow that word at once: word how - 1. Such a record is half the mark stack entries of
// a string-heavy heap, and its trace reads one word. On a heap past FOLLOW_HEAP_MAX the record is
// seldom in the cache, and reading it at once costs a miss: its word then goes through the follow
// queue (below), word how - MARK_QUEUED - 1, which fetches it while the records before it are
// marked. Pushed like any other record, as it was, the miss was hidden too, but its trip through
// the mark stack and the prefetch line, with a look-up of its block's meta, cost some forty
// instructions more (a twentieth of the marking of splay's heap).
constexpr uint8_t MARK_PUSH = 0;
constexpr uint8_t MARK_QUEUED = 64;
constexpr uint8_t MARK_LEAF = 0xFF;
static_assert(MARK_QUEUED + 64 < MARK_LEAF, "a queued word's index stays clear of MARK_LEAF");
constexpr uint64_t FOLLOW_HEAP_MAX = uint64_t(128) << 20;
// What marking does with a record of a block of meta m (its `how`), following one-word records at
// once or through the queue.
inline uint8_t mark_how(const BlockMeta& m, uint32_t follow) {
    if (m.kind == TRACE_NONE) return MARK_LEAF;
    if (m.kind == TRACE_MAP && (m.ref_map & (m.ref_map - 1)) == 0)
        return uint8_t((follow ? 1 : MARK_QUEUED + 1) + __builtin_ctzll(m.ref_map));
    return MARK_PUSH;
}
// The most of a record the marking loop prefetches before tracing it: four lines.
constexpr uint64_t PREFETCH_REACH = 256;
// The follow queue of a large heap: a one-word record's word is read FOLLOW_QUEUE such records
// after it was marked, its line fetched meanwhile.
constexpr uint32_t FOLLOW_QUEUE = 16;
static_assert((FOLLOW_QUEUE & (FOLLOW_QUEUE - 1)) == 0, "the queue's index wraps by a mask");

struct Large {
    uint64_t map_bytes;
    uint64_t bytes;  // record bytes (a multiple of 16)
    uint32_t type;
    uint32_t mark;
    uint64_t pad[5];
};
static_assert(sizeof(Large) == LARGE_HEAD);
static_assert(sizeof(Block) == 64 + BITMAP_WORDS * 16, "a descriptor is whole cache lines");

// Allocation takes cells from one bitmap word of the class's current block at a time: the word's
// free cells are zeroed together when it is taken, and handing one out is a bit pop (AllocFast,
// inline in the callers). Each on a line of its own: the fast path's fields in one line.
struct alignas(64) AllocClass : AllocFast {
    uint32_t type;
    uint32_t next_word;   // next bitmap word of cur to look at
    Block* avail;         // blocks with free cells, cur excluded
    Block* cur;           // block being allocated from, null when none
    uint32_t filled;      // the type's makers write every word: cells are not zeroed
    uint32_t ncells;      // cells of each of its blocks (BLOCK / cell)
};
static_assert(sizeof(AllocClass) == ALLOC_CLASS_BYTES);

struct TypeEntry {
    TypeDesc d;
    uint32_t sc;  // size class of d.size, NUM_SC when large or 0-sized
    uint32_t cls; // allocation class of d.size once made, else 0xFFFF
    uint32_t filled;
};

struct Range {
    uint64_t lo;
    uint64_t hi;
};

struct Callback {
    CollectFn fn;
    void* ctx;
};

// Internal record types.
enum : uint32_t { T_VEC = VEC_TYPE, T_MAP = 2, T_REFS = 3, T_WORDS = 4, T_MAPTAB = 5 };

struct HeapState {
    uint8_t* region;
    uint64_t region_bytes;
    uint64_t region_blocks;
    uint64_t region_top;     // blocks handed out at least once
    uint64_t region_ready;   // blocks made readable and writable (whole chunks)
    uint64_t region_used;    // region_top * BLOCK
    uint8_t* block_state;    // per block
    Block* blocks;           // per block: its descriptor (64 + 512 bytes: whole cache lines)
    BlockMeta* meta;         // per block: what marking reads besides the bits
    uint32_t* dirty;         // per block: bytes from its start that may be non-zero, the rest
                             // reads as zero (kept while pooled, 0 once the memory is given back)
    uint32_t* free_blocks;   // free block numbers: the decommitted ones first, then the committed
    uint64_t nfree_blocks;   // ones, so that taking from the top reuses committed memory first
    uint64_t nfree_dec;      // how many of them are decommitted
    uint64_t pooled;         // free blocks still committed
    uint64_t fresh_bytes;    // block memory taken fresh from the system over the run
    uint64_t fresh_ns_per_mib;  // what the pacing takes fresh memory to cost: FRESH_NS_PER_MIB, or what tests set
    uint64_t returned_bytes; // block memory given back over the run
    uint64_t page_cost[2];   // ns per MiB of the last chunk made ready with huge (PAGES_HUGE)
                             // and with small pages, 0 before the first of its kind
    uint64_t chunks_made;    // chunks made ready over the run
    uint64_t small_bytes;    // of them on small pages

    Large** large;           // sorted by address up to large_sorted; the later ones (made since
    uint64_t nlarge;         // the last look-up) in the order they were made, see large_settle
    uint64_t large_sorted;
    Large** large_tmp;       // room for as many entries, where large_settle sorts the later ones
    uint64_t large_tmp_cap;
    uint64_t large_cap;
    uint64_t large_lo;       // first record address of the large table
    uint64_t large_span;     // up to the end of the last

    uint64_t* ms;            // mark stack
    uint64_t ms_len;
    uint64_t ms_cap;
    uint32_t ms_overflow;
    uint64_t ms_limit;       // entries; only tests lower it
    uint64_t ms_room;        // min(ms_cap, ms_limit): below it a push is a plain store
    uint64_t follow_max;     // FOLLOW_HEAP_MAX; only tests change it
    uint32_t follow_on;      // whether the blocks' `how` follows one-word records at once (follow_set)
    uint32_t follow_at;      // the follow queue's next slot
    uint32_t follow_n;       // its slots that hold an address
    uint64_t follow_q[FOLLOW_QUEUE];  // addresses of followed records' words not read yet, 0 empty
    uint32_t bmi;            // the processor has BMI1 and BMI2 (drain); tests may clear it

    uint32_t ntypes;
    uint32_t nclasses;
    uint32_t in_collect;
    uint32_t in_callbacks;
    uint32_t stress;

    void** roots;
    uint64_t nroots;
    uint64_t roots_cap;
    Range* ranges;
    uint64_t nranges;
    uint64_t ranges_cap;
    uint64_t stack_bottom;
    uint64_t scan_lo;        // where the stack scan of the collection under way starts
    Callback callbacks[MAX_CALLBACKS];
    uint32_t ncallbacks;
    Callback before[MAX_BEFORE_MARK];
    uint32_t nbefore;
    Callback forgetters[MAX_FORGET];
    uint32_t nforgetters;
    uint64_t forgets;        // gc::forget calls, counted in heap.collections as well

    Large* large_free[LARGE_CACHE_PAGES + 1];  // dead large mappings kept for reuse, by page count
    Large* large_big[LARGE_BIG_SLOTS];          // and those past LARGE_CACHE_PAGES pages
    uint32_t nbig;
    uint64_t large_cached;                      // the bytes of both

    uint64_t limit;
    uint64_t mapped;         // committed block bytes plus large mappings
    uint64_t trigger;
    uint64_t growth;         // bytes allocated between collections per live byte: GROWTH_MIN to GROWTH_MAX
    uint64_t pool_keep;      // empty bytes the last collection could keep: the pool bound
    uint64_t keep_seen[KEEP_CYCLES];  // the next thresholds of the last collections of the heap's own
    uint32_t keep_at;
    uint64_t last_end_us;    // when the last collection ended, or set-up
    uint64_t cpu_end;        // the pacing clock then (pace_clock)
    ClockFn clock;           // tests only: the clock pacing reads, null for the work clock
    uint64_t marked_total;   // bytes found live by the collections of the run (the work clock)
    uint32_t requested;      // the collection under way was asked for by gc::collect
    uint64_t live_after;     // bytes marked by the last collection
    uint64_t live_records_after;
    uint64_t pause_total_us;
    uint64_t pause_max_us;
    uint64_t allocated_bytes;    // up to the last collection; the run's total adds since
    uint64_t allocated_records;  // the same with records_since

    // Incremental marking (set_incremental).
    uint32_t inc_flags;      // INC_* bits, 0 off
    uint32_t inc_open;       // a cycle marks between allocations: records allocated meanwhile are marked
    uint64_t inc_budget;     // records a step traces (INC_ON)
    uint32_t inc_paced;      // the open cycle steers the growth factor
    uint32_t inc_auto;       // the open cycle was opened ahead of the threshold (INC_PACED)
    uint64_t inc_goal;       // that threshold: the cycle ends by then; 0 when the next collection stops the world
    uint64_t inc_rate;       // records a step traces per KiB allocated since the step before
    uint64_t inc_step_min;   // records a step traces at least
    uint64_t inc_last;       // heap.since at the last step
    uint64_t inc_live_min;   // the live size from which collections are paced cycles
    uint64_t inc_cycles;     // cycles finished
    uint64_t inc_steps;
    uint64_t inc_misses;     // reachable records the check found unmarked
    uint64_t inc_step_max_us;

    TypeEntry types[MAX_TYPES];
    AllocClass classes[MAX_CLASSES];
    uint64_t inc_kept;       // of the bytes the last cycle allocated, the share that stayed, in 1/INC_KEPT_ONE
};

// The set bits of a bitmap word, in line: the build targets processors without a popcount
// instruction, where the builtin is a library call.
inline uint64_t bit_count(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (x * 0x0101010101010101ull) >> 56;
}

void words_drop(HeapState* s);
uint64_t pace_clock(const HeapState* s);
void* map_pages(uint64_t bytes);
inline uint64_t round_page(uint64_t n) { return (n + PAGE - 1) & ~(PAGE - 1); }
uint32_t grow_array(void** arr, uint64_t* cap, uint64_t len, uint64_t elem, uint64_t want);
void poison(void* p, uint64_t n);
#ifdef GC_ASAN
void unpoison(void* p, uint64_t n);
#else
inline void unpoison(void*, uint64_t) {}
#endif

inline void ms_room_update(HeapState* s) { s->ms_room = s->ms_cap < s->ms_limit ? s->ms_cap : s->ms_limit; }

void ms_push_slow(HeapState* s, uint64_t p);

// A large record's mark stack entry has bit 0 set: the marking loop then finds a small record's
// block without a range test.
constexpr uint64_t MS_LARGE = 1;

inline void ms_push(HeapState* s, uint64_t p) {
    if (__builtin_expect(s->ms_len < s->ms_room, 1)) s->ms[s->ms_len++] = p;
    else ms_push_slow(s, p);
}

void large_settle(HeapState* s);

inline Large* large_find(HeapState* s, uint64_t w) {
    large_settle(s);
    uint64_t lo = 0, hi = s->nlarge;  // last entry whose record starts at or below w
    while (hi - lo > 1) {
        uint64_t mid = (lo + hi) / 2;
        if (reinterpret_cast<uint64_t>(s->large[mid]) + LARGE_HEAD <= w) lo = mid;
        else hi = mid;
    }
    if (s->nlarge == 0) return nullptr;
    Large* h = s->large[lo];
    uint64_t start = reinterpret_cast<uint64_t>(h) + LARGE_HEAD;
    if (w < start || w - start >= h->bytes) return nullptr;
    return h;
}

// Marks the record w points into. One that holds no references is only marked: pushing it would
// cost a mark stack entry and a read of the record for nothing.
inline void mark_word(HeapState* s, uint64_t w) {
    uint64_t off = w - reinterpret_cast<uint64_t>(s->region);
    if (off < s->region_used) {
        const uint64_t bi = off >> BLOCK_SHIFT;
        const BlockMeta& m = s->meta[bi];
        uint64_t co = off & (BLOCK - 1);
        if (co >= m.limit) return;
        uint32_t i = uint32_t((co * m.recip) >> 32);
        uint64_t& mw = m.mark[i >> 6];
        uint64_t bit = uint64_t(1) << (i & 63);
        if (mw & bit) return;  // no record there, or marked already (see mark_of)
        mw |= bit;
        if (m.kind != TRACE_NONE)
            ms_push(s, reinterpret_cast<uint64_t>(s->region) + (bi << BLOCK_SHIFT) + uint64_t(i) * m.cell);
        return;
    }
    if (w - s->large_lo < s->large_span) {
        Large* h = large_find(s, w);
        if (!h || h->mark) return;
        h->mark = 1;
        if (s->types[h->type].d.kind != TRACE_NONE) ms_push(s, reinterpret_cast<uint64_t>(h) + LARGE_HEAD + MS_LARGE);
    }
}

// Internal trace kind of the blocks of GcVec records: traced here rather than by a call.
constexpr uint32_t TRACE_VEC = 4;

// What has been allocated since a paced cycle's last step, in KiB (a step is due at INC_STEP_KIB).
inline uint64_t inc_kib_since_step(const HeapState* s) {
    return heap.since > s->inc_last ? (heap.since - s->inc_last) / 1024 : 0;
}

void large_bounds(HeapState* s);
void free_rebuild(HeapState* s);
void large_release(HeapState* s, Large* h);
Large* large_reuse(HeapState* s, uint64_t map_bytes, bool filled);
int make_room(HeapState* s, uint64_t need);
void inc_begin(HeapState* s);
void inc_advance(HeapState* s);
void inc_paced_step(HeapState* s);
void collect_full(HeapState* s);

using PhaseFn = void (*)(HeapState*);
void run_collection(HeapState* s);
void collect_now(HeapState* s, PhaseFn phase = run_collection);

}  // namespace gc
