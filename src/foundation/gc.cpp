// The collected heap: typed allocation, conservative stack roots, precise tracing inside records,
// non-moving mark and sweep.
//
// Small records (up to SMALL_MAX bytes) live in 32 KiB blocks carved from one reserved region, each
// block holding cells of one type and one size. Each block's descriptor (allocation and mark
// bitmaps) lies in a dense array beside the region, not in the block: descriptors at 32 KiB strides
// would all compete for the same cache sets. Finding the record behind an arbitrary word is then a
// range check, a byte of block state and a multiply. Larger records get a mapping of their own, kept in an address-sorted table.
// The containers' large storage grows by remapping its pages rather than by a copy.
//
// Memory. The region is made usable 2 MiB at a time and faulted in with one call, so that
// building a large tree does not take one page fault per 4 KiB: as huge pages, or as small ones
// where those are timed faster to come by (fresh_page_kind). Pages fresh
// from the system read as zero: a block remembers how far its cells were ever used (`dirty`), and
// only cells below that mark are zeroed when handed out again. Empty blocks stay mapped after a
// collection up to a bound tied to the next threshold (POOL_MIN at least); what lies well beyond
// is given back in whole chunks with MADV_DONTNEED, which leaves the chunk mapped and reading as
// zero, and a chunk is taken back whole.
#include "foundation/gc.h"

#include <cstddef>
#include <cstdlib>

#include "platform/sys.h"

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

// glibc's record of where the main thread's stack began; weak so other C libraries still link.
extern "C" {
extern void* __libc_stack_end __attribute__((weak));
}

namespace gc {

Heap heap = {};

namespace {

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

// Cell sizes of small records: steps of 16 up to 128, then four steps per doubling.
constexpr uint32_t SIZE_CLASSES[] = {16,   32,   48,   64,   80,   96,   112,  128,  160,  192,
                                     224,  256,  320,  384,  448,  512,  640,  768,  896,  1024,
                                     1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
constexpr uint32_t NUM_SC = sizeof(SIZE_CLASSES) / sizeof(SIZE_CLASSES[0]);
static_assert(SIZE_CLASSES[NUM_SC - 1] == SMALL_MAX);
static_assert(NUM_SC == NUM_SIZE_CLASSES);

constexpr SizeClassTable make_size_classes() {
    SizeClassTable t = {};
    uint32_t i = 0;
    for (uint32_t n = 1; n <= SMALL_MAX / 16; n++) {
        while (SIZE_CLASSES[i] < n * 16) i++;
        t.of[n] = uint8_t(i);
    }
    return t;
}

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

}  // namespace

const SizeClassTable size_classes = make_size_classes();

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

namespace {

inline HeapState* S() { return heap.st; }

// The set bits of a bitmap word, in line: the build targets processors without a popcount
// instruction, where the builtin is a library call.
inline uint64_t bit_count(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (x * 0x0101010101010101ull) >> 56;
}

// The mark bits of a block's cells outside a collection: set wherever no record is (free cells,
// and the indices past the last cell), so that marking asks one bit whether it has anything to
// do. A word's mark bits lie BITMAP_WORDS words after its allocation bits (Block).
inline uint64_t* mark_of(uint64_t* alloc_word) { return alloc_word + BITMAP_WORDS; }

// The cells of the class's taken word not handed out yet, given back: the word is counted whole
// and its allocation bits set when taken (take_word), and this takes the rest off again.
void word_drop(AllocClass& c) {
    if (!c.free_bits) return;
    const uint64_t n = bit_count(c.free_bits);
    heap.since -= n * c.cell;
    heap.records_since -= n;
    *c.alloc_word &= ~c.free_bits;
    *mark_of(c.alloc_word) |= c.free_bits;
    c.free_bits = 0;
}

// Every class's taken word given back: before a collection (whose pacing then reads what was
// handed out), and in stress mode, where no allocation may stay inline.
void words_drop(HeapState* s) {
    for (uint32_t c = 0; c < s->nclasses; c++) word_drop(s->classes[c]);
}

// What the taken words hold that was counted but not handed out yet.
void words_pending(const HeapState* s, uint64_t* bytes, uint64_t* records) {
    *bytes = 0;
    *records = 0;
    for (uint32_t c = 0; c < s->nclasses; c++) {
        const uint64_t n = bit_count(s->classes[c].free_bits);
        *bytes += n * s->classes[c].cell;
        *records += n;
    }
}

// The clock that paces collections: the work done so far, estimated from bytes alone (each byte
// allocated costs the mutator PACE_MUTATOR_NS_PER_MIB, each live byte a collection traces costs
// PACE_MARK_NS_PER_MIB), in microseconds. A run paces the same every time, on any machine and
// under any load; a clock would steer the heap by a loaded machine's waits and by the run's speed.
uint64_t pace_clock(const HeapState* s) {
    if (s->clock) return s->clock();
    const double mib = 1.0 / double(1 << 20);
    const double ns = double(s->allocated_bytes + heap.since) * mib * double(PACE_MUTATOR_NS_PER_MIB) +
                      double(s->marked_total) * mib * double(PACE_MARK_NS_PER_MIB);
    return uint64_t(ns / 1000.0);
}

void* map_pages(uint64_t bytes) {
    int64_t r = sys::mmap(nullptr, bytes, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS,
                          -1, 0);
    if (sys::failed(r)) return nullptr;
    return reinterpret_cast<void*>(r);
}
uint64_t round_page(uint64_t n) { return (n + PAGE - 1) & ~(PAGE - 1); }

// Grows a page-memory array to hold at least want elements of elem bytes; answers 0 or 1.
uint32_t grow_array(void** arr, uint64_t* cap, uint64_t len, uint64_t elem, uint64_t want) {
    if (want <= *cap) return STATUS_OK;
    uint64_t ncap = *cap ? *cap * 2 : PAGE / elem;
    while (ncap < want) ncap *= 2;
    void* n = map_pages(round_page(ncap * elem));
    if (!n) return STATUS_NO_MEMORY;
    if (*arr) {
        __builtin_memcpy(n, *arr, len * elem);
        (void)sys::munmap(*arr, round_page(*cap * elem));  // a failed unmap only leaks
    }
    *arr = n;
    *cap = round_page(ncap * elem) / elem;
    return STATUS_OK;
}

uint32_t size_class(uint64_t bytes) { return bytes == 0 ? 0 : size_classes.of[(bytes + 15) / 16]; }

void poison(void* p, uint64_t n) {
#ifdef GC_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}
#ifdef GC_ASAN
void unpoison(void* p, uint64_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
inline void unpoison(void*, uint64_t) {}
#endif

// ---- Marking -----------------------------------------------------------------------------------
//
// A collection marks the whole heap at once, or in steps between allocations (an incremental
// cycle). Such a cycle greys the roots when it opens, and its end marks them again and drains
// with the mutator stopped. Meanwhile:
// - records made are black (take_word, alloc_large): they live through the cycle and are never
//   traced by it;
// - the barrier marks both the reference it stores and the one it overwrites. The second makes
//   the cycle keep all that was reachable when it opened: a record can only drop out of the
//   reachable graph through an overwrite, so whatever the mutator can still reach at the end
//   was either made during the cycle or reachable at the start. Hence first stores into a record
//   made during the cycle (the JIT's inline initialisation, the C++ makers filling a record they
//   just allocated) need no barrier: they store a reference the mutator held, which is marked
//   either way. The first marks what is stored where it would otherwise be found only by the
//   final marking of the roots.
// What is left to the mutator: an overwrite of a reference in a record made before the cycle
// goes through the barrier (containers clear removed elements through it).

void ms_room_update(HeapState* s) { s->ms_room = s->ms_cap < s->ms_limit ? s->ms_cap : s->ms_limit; }

__attribute__((noinline)) void ms_push_slow(HeapState* s, uint64_t p) {
    if (s->ms_len >= s->ms_limit) {
        s->ms_overflow = 1;
        return;
    }
    if (s->ms_len == s->ms_cap) {
        void* arr = s->ms;
        if (grow_array(&arr, &s->ms_cap, s->ms_len, 8, s->ms_len + 1) != STATUS_OK) {
            // The record stays marked; a rescan of the marked records finds its children.
            s->ms_overflow = 1;
            return;
        }
        s->ms = static_cast<uint64_t*>(arr);
        ms_room_update(s);
    }
    s->ms[s->ms_len++] = p;
}

// A large record's mark stack entry has bit 0 set: the marking loop then finds a small record's
// block without a range test.
constexpr uint64_t MS_LARGE = 1;

inline void ms_push(HeapState* s, uint64_t p) {
    if (__builtin_expect(s->ms_len < s->ms_room, 1)) s->ms[s->ms_len++] = p;
    else ms_push_slow(s, p);
}

// Sorts a[0..n) by address in place (a heap sort: the entries made between two look-ups come in
// the order the system hands out mappings, often descending, which would make an insertion sort
// quadratic).
void large_sort(Large** a, uint64_t n) {
    auto sift = [a](uint64_t i, uint64_t end) {
        for (;;) {
            uint64_t c = 2 * i + 1;
            if (c >= end) return;
            if (c + 1 < end && a[c + 1] > a[c]) c++;
            if (!(a[c] > a[i])) return;
            Large* t = a[i];
            a[i] = a[c];
            a[c] = t;
            i = c;
        }
    };
    for (uint64_t i = n / 2; i-- > 0;) sift(i, n);
    for (uint64_t end = n; end > 1; end--) {
        Large* t = a[0];
        a[0] = a[end - 1];
        a[end - 1] = t;
        sift(0, end - 1);
    }
}

// Brings the records made since the last look-up into address order: they are sorted among
// themselves in the scratch table, then merged from the back into the table. A new record is
// appended rather than inserted, so that making many costs no shift of the whole table each;
// only look-ups (collections, interior-pointer queries, the containers' own storage) need the
// order.
void large_settle(HeapState* s) {
    const uint64_t n = s->large_sorted, total = s->nlarge;
    if (n == total) return;
    Large** a = s->large;
    Large** t = s->large_tmp;  // alloc_large keeps it as large as the table
    const uint64_t k = total - n;
    for (uint64_t x = 0; x < k; x++) t[x] = a[n + x];
    large_sort(t, k);
    uint64_t i = n, j = k, w = total;
    while (j > 0) {
        if (i > 0 && a[i - 1] > t[j - 1]) a[--w] = a[--i];
        else a[--w] = t[--j];
    }
    s->large_sorted = total;
}

Large* large_find(HeapState* s, uint64_t w) {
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

// The range of addresses the large records cover, after the table changed (settled).
void large_bounds(HeapState* s) {
    if (s->nlarge == 0) {
        s->large_lo = 0;
        s->large_span = 0;
        return;
    }
    large_settle(s);
    s->large_lo = reinterpret_cast<uint64_t>(s->large[0]) + LARGE_HEAD;
    Large* last = s->large[s->nlarge - 1];
    s->large_span = reinterpret_cast<uint64_t>(last) + LARGE_HEAD + last->bytes - s->large_lo;
}

// The block and cell index of a word that points into a live small record, else null.
inline Block* small_find(HeapState* s, uint64_t w, uint32_t* idx) {
    uint64_t off = w - reinterpret_cast<uint64_t>(s->region);
    if (off >= s->region_used) return nullptr;
    const BlockMeta& m = s->meta[off >> BLOCK_SHIFT];
    uint64_t co = off & (BLOCK - 1);
    if (co >= m.limit) return nullptr;
    uint32_t i = uint32_t((co * m.recip) >> 32);
    Block* b = &s->blocks[off >> BLOCK_SHIFT];
    const uint64_t bit = uint64_t(1) << (i & 63);
    if (!(b->alloc[i >> 6] & bit)) return nullptr;
    // A cell of its class's taken word that was not handed out yet holds no record.
    const AllocClass& c = s->classes[b->cls];
    if (c.alloc_word == &b->alloc[i >> 6] && (c.free_bits & bit)) return nullptr;
    *idx = i;
    return b;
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

// The marking loop's working set. The heap fields it reads for every word are copied into a
// local, so that they stay in registers: a store of mark bits or of a mark stack entry could
// otherwise alias any word of the heap state, and each would force them to be read again. The
// mark stack's length lives here while the loop runs and goes back to the heap state around every
// call out (a trace function, a full stack, a large record).
// The bounds of the large records are read from the heap state where a word falls outside the
// region (a small integer, mostly): kept here they would take two registers from the common path.
struct Marker {
    HeapState* s;
    uint64_t region;
    uint64_t used;
    uint64_t used_half;  // used / 2 (see mark_word_k)
    const BlockMeta* meta;
    uint64_t* ms;
    uint64_t len;
    uint64_t room;
};

inline Marker marker_load(HeapState* s) {
    const uint64_t region = reinterpret_cast<uint64_t>(s->region);
    return {s, region, s->region_used, s->region_used / 2, s->meta, s->ms, s->ms_len, s->ms_room};
}
inline void marker_save(Marker& k) { k.s->ms_len = k.len; }
inline void marker_reload(Marker& k) {
    k.ms = k.s->ms;
    k.len = k.s->ms_len;
    k.room = k.s->ms_room;
}

// Bit i % 64 of w, and w with it set, as one instruction each: a shift would first cut i to the
// word.
inline bool bit_at(uint64_t w, uint64_t i) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
    bool c;
    __asm__("btq %2, %1" : "=@ccc"(c) : "r"(w), "r"(i));
    return c;
#else
    return (w >> (i & 63)) & 1;
#endif
}
inline uint64_t bit_set(uint64_t mark, uint64_t i) {
#if defined(__x86_64__)
    __asm__("btsq %1, %0" : "+r"(mark) : "r"(i) : "cc");
    return mark;
#else
    return mark | (uint64_t(1) << (i & 63));
#endif
}

// Puts the address of a followed record's word into the follow queue and answers the word of the
// one that leaves it, 0 when none. In line, with the queue in the heap state: only the queuing
// loop (drain_loop<true, B>) holds it, and a call there cost the loop's common path registers.
inline uint64_t follow_queue(HeapState* s, uint64_t a) {
    __builtin_prefetch(reinterpret_cast<const void*>(a));
    const uint32_t at = s->follow_at;
    const uint64_t old = s->follow_q[at];
    s->follow_q[at] = a;
    s->follow_at = (at + 1) & (FOLLOW_QUEUE - 1);
    if (__builtin_expect(!old, 0)) {
        s->follow_n++;
        return 0;
    }
    return *reinterpret_cast<const uint64_t*>(old);
}

// mark_word, with the working set in registers.
// An odd word is no reference (a record's reference words point at an even field; script values
// tag small integers with bit 0). One compare turns it away with the words outside the region:
// the offset rotated right by one has its top bit set when odd, and is half the offset when even.
// A record of one reference word, when not pushed, is not traced: its word is marked next, in this
// loop (a chain of such records is followed without a stack; each is marked before its word is
// read, so the loop ends). Through the queue (Q) the word marked next is that of the record queued
// FOLLOW_QUEUE such records before; the loop reads the rest once its stack runs empty.
// It and the traces built on it are forced in line: with the trace built twice (trace_out_bmi) the
// compiler left copies out of line in the marking loop, whose working set then went to the stack.
template <bool Q>
__attribute__((always_inline)) inline void mark_word_k(Marker& k, uint64_t w) {
    for (;;) {
        const uint64_t off = w - k.region;
        const uint64_t half = (off >> 1) | (off << 63);
        if (__builtin_expect(half < k.used_half, 1)) {
            const uint64_t bi = half >> (BLOCK_SHIFT - 1);
            const BlockMeta& m = k.meta[bi];
            const uint64_t co = off & (BLOCK - 1);
            // No test of the limit: past a block's last cell (the index is then ncells) and in a
            // free block (whose meta keeps its last class's figures) the mark bits are set.
            const uint64_t i = (co * m.recip) >> 32;
            uint64_t& mw = m.mark[i >> 6];
            const uint64_t mark = mw;
            // Marked already, or no record there (see mark_of).
            if (bit_at(mark, i)) return;
            mw = bit_set(mark, i);
            const uint32_t how = m.how;
            // The block's start from w itself (blocks are aligned to their size): the offset in the
            // block is then dead once the index is had, which leaves the loop a register.
            const uint64_t rec = (w & ~(BLOCK - 1)) + i * m.cell;
            if (__builtin_expect(how == MARK_PUSH, 1)) {
                if (__builtin_expect(k.len < k.room, 1)) {
                    k.ms[k.len++] = rec;
                    return;
                }
                marker_save(k);
                ms_push_slow(k.s, rec);
                marker_reload(k);
                return;
            }
            if (how == MARK_LEAF) return;
            if (Q) w = follow_queue(k.s, rec + 8 * (how - MARK_QUEUED - 1));
            else w = reinterpret_cast<const uint64_t*>(rec)[how - 1];
            if (!w) return;
            continue;
        }
        if (!(w & 1) && w - k.s->large_lo < k.s->large_span) {
            marker_save(k);
            mark_word(k.s, w);
            marker_reload(k);
        }
        return;
    }
}

// How far ahead, in lines, a record of every word is fetched while its words are marked: the
// processor's own fetching of a stream stops at the end of each page (a twentieth less time to
// collect pdfjs's heap of long arrays).
constexpr uint64_t RUN_AHEAD = 8;

// The words d[0..n) that may be references (every word of a TRACE_ALL record, a vector's
// elements), eight at a time: a run of small integers (a number array's elements) passes with
// one test of the low bit of all of them. U: a run of eight is unrolled, so that a word that is no
// reference costs a test or two rather than a turn of a loop (where the code's size matters less
// than in the marking loop itself).
template <bool Q, bool U>
__attribute__((always_inline)) inline void mark_run_k(Marker& k, const uint64_t* d, uint64_t n) {
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Past the record's end the fetch is only wasted: it never faults.
        if constexpr (U) __builtin_prefetch(d + i + 8 * RUN_AHEAD, 0, 0);
        const uint64_t odd = d[i] & d[i + 1] & d[i + 2] & d[i + 3] & d[i + 4] & d[i + 5] & d[i + 6] & d[i + 7];
        if (odd & 1) continue;
        if constexpr (U) {
#pragma GCC unroll 8
            for (uint64_t j = 0; j < 8; j++) {
                const uint64_t x = d[i + j];
                if (x && !(x & 1)) mark_word_k<Q>(k, x);
            }
        } else {
            for (uint64_t j = i; j < i + 8; j++)
                if (d[j]) mark_word_k<Q>(k, d[j]);
        }
    }
    if (i == n) return;
    if (i >= 8) {
        // The rest by the last eight words, which overlap the run before it: a short vector's
        // tail (ten elements) costs one test, not a loop.
        const uint64_t* t = d + n - 8;
        const uint64_t odd = t[0] & t[1] & t[2] & t[3] & t[4] & t[5] & t[6] & t[7];
        if (odd & 1) return;
        for (; i < n; i++)
            if (d[i]) mark_word_k<Q>(k, d[i]);
        return;
    }
    uint64_t odd = 1;
    for (uint64_t j = i; j < n; j++) odd &= d[j];
    if (odd & 1) return;
    for (; i < n; i++)
        if (d[i]) mark_word_k<Q>(k, d[i]);
}

// mark_run_k on a copy of the working set: the marking loop's own copy, whose address then
// escapes into nothing the compiler keeps out of line, stays in registers.
template <bool Q, bool U>
__attribute__((always_inline)) inline void mark_run(Marker& k, const uint64_t* d, uint64_t n) {
    Marker t = k;
    mark_run_k<Q, U>(t, d, n);
    k.ms = t.ms;
    k.len = t.len;
    k.room = t.room;
}

// Internal trace kind of the blocks of GcVec records: traced here rather than by a call.
constexpr uint32_t TRACE_VEC = 4;
// The kind of the meta of an empty slot of the marking loop's delay line (drain).
constexpr uint32_t TRACE_EMPTY_SLOT = 5;

// The index of the lowest set bit of a map word that is not zero, as one instruction: the builtin
// widens its int result again for the index.
inline uint64_t low_bit(uint64_t r) {
#if defined(__x86_64__)
    uint64_t i;
    __asm__("bsfq %1, %0" : "=r"(i) : "r"(r) : "cc");
    return i;
#else
    return uint64_t(__builtin_ctzll(r));
#endif
}

// A GcVec of a cell of `bytes`: its storage, or the elements it holds in itself.
template <bool Q>
__attribute__((always_inline)) inline void trace_vec_k(Marker& k, uint64_t p, uint64_t bytes) {
    const GcVec* v = reinterpret_cast<const GcVec*>(p);
    const uint64_t* d = v->data;
    if (bytes > sizeof(GcVec) && d == reinterpret_cast<const uint64_t*>(v + 1)) {
        if (v->kind != VEC_REFS) return;
        const uint64_t room = (bytes - sizeof(GcVec)) / 8, n = v->cap < room ? v->cap : room;
        mark_run<Q, false>(k, d, n);
    } else if (d != &v->one) {
        mark_word_k<Q>(k, reinterpret_cast<uint64_t>(d));
    } else if (v->kind == VEC_REFS && v->one) {
        mark_word_k<Q>(k, v->one);
    }
}

template <bool Q>
__attribute__((always_inline)) inline void trace_record_k(Marker& k, uint64_t p) {
    uint32_t kind;
    uint64_t bytes, ref_map;
    TraceFn fn;
    const uint64_t off = p - k.region;
    if (off < k.used) {
        const BlockMeta& m = k.meta[off >> BLOCK_SHIFT];
        kind = m.kind;
        bytes = m.cell;
        ref_map = m.ref_map;  // already cut to the cell's words
        fn = kind == TRACE_FN ? k.s->types[k.s->blocks[off >> BLOCK_SHIFT].type].d.trace : nullptr;
    } else {
        const Large* h = reinterpret_cast<const Large*>(p - LARGE_HEAD);
        const TypeDesc& d = k.s->types[h->type].d;
        kind = d.kind;
        bytes = h->bytes;
        ref_map = bytes / 8 < 64 ? d.ref_map & ((uint64_t(1) << (bytes / 8)) - 1) : d.ref_map;
        fn = d.trace;
    }
    const uint64_t* w = reinterpret_cast<const uint64_t*>(p);
    switch (kind) {
        case TRACE_MAP: {
            for (uint64_t r = ref_map; r; r &= r - 1) {
                const uint64_t x = w[low_bit(r)];
                if (x) mark_word_k<Q>(k, x);
            }
            break;
        }
        case TRACE_ALL:
            mark_run<Q, true>(k, w, bytes / 8);
            break;
        case TRACE_VEC:
            trace_vec_k<Q>(k, p, bytes);
            break;
        case TRACE_FN:
            marker_save(k);
            fn(reinterpret_cast<void*>(p), bytes);
            marker_reload(k);
            break;
        default:
            break;
    }
}

template <bool Q>
__attribute__((always_inline)) inline void trace_out_k(HeapState* s, uint64_t p) {
    Marker k = marker_load(s);
    trace_record_k<Q>(k, p);
    marker_save(k);
}

template <bool Q>
__attribute__((noinline)) void trace_out(HeapState* s, uint64_t p) {
    trace_out_k<Q>(s, p);
}
#if defined(__x86_64__)
// The same for drain_bmi: a record of every word (a long vector's storage) is most of a run's
// marking where arrays of references abound.
template <bool Q>
__attribute__((noinline, target("bmi,bmi2"))) void trace_out_bmi(HeapState* s, uint64_t p) {
    trace_out_k<Q>(s, p);
}
#endif

inline void trace_record(HeapState* s, uint64_t p) {
#if defined(__x86_64__)
    if (s->bmi) {
        if (s->follow_on) trace_out_bmi<false>(s, p);
        else trace_out_bmi<true>(s, p);
        return;
    }
#endif
    if (s->follow_on) trace_out<false>(s, p);
    else trace_out<true>(s, p);
}

// Records taken from the mark stack pass through a delay line after a prefetch, so that the cache
// miss of reading one overlaps with tracing the ones before it: each entry taken from the stack
// goes into the line's next slot, and the record that slot held (taken PREFETCH_RING steps
// before) is traced; once the stack is empty the line empties oldest first. Every line the trace
// will read is fetched, up to the block's reach: cells are not line-aligned, an object's
// references cross a line as often as not, and a small property table's last slots lie three or
// four lines in. Sixty-four deep: on a heap of a few hundred megabytes of small objects a miss
// costs as much as tracing a dozen records that are cached; eight left the loop waiting on most
// of them, sixteen still marked such a heap a fifth slower than thirty-two, and with the mark
// words apart from the allocation words (Block) sixty-four marks it a fifteenth faster than
// thirty-two. A record is fetched as it leaves the stack, not as it is pushed: a sibling waits
// there while the subtree pushed after it is traced.
constexpr uint32_t PREFETCH_RING = 64;
static_assert((PREFETCH_RING & (PREFETCH_RING - 1)) == 0, "the line's index wraps by a mask");

// The meta of a slot of the line that holds no record (a kind of its own, off the map records'
// path), and of a large record's slot (no map: traced by trace_record_k). With them every slot
// is traced alike, and the loop keeps no count of the records in the line.
const BlockMeta RING_EMPTY = {0, 0, 0, TRACE_EMPTY_SLOT, MARK_PUSH, 0, 0, nullptr};
const BlockMeta RING_LARGE = {0, 0, 0, TRACE_NONE, MARK_PUSH, 0, 0, nullptr};

// Marks the words of the records left in the follow queue, which may push records, or queue
// more: those that land in a slot already passed wait for the next call. Out of line, with a
// working set of its own: a second copy of the marking in the loop took registers from its
// common path.
__attribute__((always_inline)) inline void follow_flush_k(HeapState* s) {
    Marker k = marker_load(s);
    for (uint32_t i = 0; i < FOLLOW_QUEUE; i++) {
        const uint64_t a = s->follow_q[i];
        if (!a) continue;
        s->follow_q[i] = 0;
        s->follow_n--;
        if (const uint64_t w = *reinterpret_cast<const uint64_t*>(a)) mark_word_k<true>(k, w);
    }
    marker_save(k);
}
__attribute__((noinline)) void follow_flush(HeapState* s) { follow_flush_k(s); }
#if defined(__x86_64__)
__attribute__((noinline, target("bmi,bmi2"))) void follow_flush_bmi(HeapState* s) { follow_flush_k(s); }
#endif

// The marking loop's body, compiled into drain_plain and drain_bmi, once for each way of following
// one-word records (Q: through the queue), so that neither takes a register from the other. B: the
// out-of-line parts it calls are the BMI builds. L: a step of an incremental cycle, which takes at
// most `budget` records from the stack and leaves the rest there.
template <bool Q, bool B, bool L>
__attribute__((always_inline)) inline void drain_loop(HeapState* s, uint64_t budget) {
    Marker k = marker_load(s);
    uint64_t ring[PREFETCH_RING];
    const BlockMeta* ring_meta[PREFETCH_RING];
    for (uint32_t i = 0; i < PREFETCH_RING; i++) {
        ring[i] = 0;
        ring_meta[i] = &RING_EMPTY;
    }
    // The next slot and the records in the line, in the n slots before it; every other slot
    // holds RING_EMPTY.
    uint32_t at = 0, n = 0;
    for (;;) {
        uint64_t p;
        const BlockMeta* m;
        if (__builtin_expect(k.len != 0 && (!L || budget != 0), 1)) {
            if (L) budget--;
            uint64_t q = k.ms[--k.len];
            const BlockMeta* qm;
            uint64_t end;
            if (__builtin_expect(!(q & MS_LARGE), 1)) {
                qm = &k.meta[(q - k.region) >> BLOCK_SHIFT];
                end = q + qm->reach;
            } else {
                q -= MS_LARGE;
                qm = &RING_LARGE;
                end = q + 2 * 64;
            }
            // The record's first line, then any further ones its trace reads (most read one).
            // Fetched as non-temporal: a record is traced once, and its lines would otherwise push
            // the blocks' meta and mark bits, which every reference looks up, out of the cache
            // (a fifteenth less time to mark a heap of 180 MiB live in 800 MiB of blocks).
            __builtin_prefetch(reinterpret_cast<const void*>(q), 0, 0);
            for (uint64_t a = (q | 63) + 1; a < end; a += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(a), 0, 0);
            p = ring[at];
            m = ring_meta[at];
            ring[at] = q;
            ring_meta[at] = qm;
            at = (at + 1) & (PREFETCH_RING - 1);
        } else {
            // Nothing to put in: the oldest record next, not a turn of the line's empty slots (a
            // chain of records, each pushing one, would walk the whole line per record).
            if (n == 0) {
                if (L && budget == 0) break;
                // The loop ends once per root, the queue then mostly empty: tested by its count.
                if (!Q || k.s->follow_n == 0) break;
                marker_save(k);
#if defined(__x86_64__)
                if constexpr (B) follow_flush_bmi(k.s);
                else follow_flush(k.s);
#else
                follow_flush(k.s);
#endif
                marker_reload(k);
                continue;
            }
            const uint32_t old = (at - n) & (PREFETCH_RING - 1);
            p = ring[old];
            m = ring_meta[old];
            ring_meta[old] = &RING_EMPTY;
            n--;
        }
        if (__builtin_expect(m->kind == TRACE_MAP, 1)) {
            // Never an empty map: block_new gives a type of no reference words TRACE_NONE.
            uint64_t r = m->ref_map;
            const uint64_t* w = reinterpret_cast<const uint64_t*>(p);
            do {
                const uint64_t x = w[low_bit(r)];
                if (x) mark_word_k<Q>(k, x);
                r &= r - 1;
            } while (r);
            continue;
        }
        if (m->kind == TRACE_VEC) {
            trace_vec_k<Q>(k, p, m->cell);
        } else if (__builtin_expect(m->kind == TRACE_EMPTY_SLOT, 0)) {
            // The record put in its place is one more in the line. Counted here, off the common
            // path, rather than at every step.
            n++;
        } else {
            // Seldom (a large record, a trace function, a record of every word): out of line, so
            // that the working set's address does not escape and it stays in registers.
            marker_save(k);
#if defined(__x86_64__)
            if constexpr (B) trace_out_bmi<Q>(k.s, p);
            else trace_out<Q>(k.s, p);
#else
            trace_out<Q>(k.s, p);
#endif
            marker_reload(k);
        }
    }
    marker_save(k);
}

// Out of line for the same reason as run_callbacks: the line stays out of the scanned frames.
__attribute__((noinline)) void drain_plain(HeapState* s) {
    if (s->follow_on) drain_loop<false, false, false>(s, 0);
    else drain_loop<true, false, false>(s, 0);
}
__attribute__((noinline)) void drain_plain_n(HeapState* s, uint64_t budget) {
    if (s->follow_on) drain_loop<false, false, true>(s, budget);
    else drain_loop<true, false, true>(s, budget);
}
#if defined(__x86_64__)
// The same for processors with BMI1 and BMI2 (those of the last ten years): a bit cleared, a word
// rotated or shifted without a copy first, a twentieth fewer instructions in all.
__attribute__((noinline, target("bmi,bmi2"))) void drain_bmi(HeapState* s) {
    if (s->follow_on) drain_loop<false, true, false>(s, 0);
    else drain_loop<true, true, false>(s, 0);
}
__attribute__((noinline, target("bmi,bmi2"))) void drain_bmi_n(HeapState* s, uint64_t budget) {
    if (s->follow_on) drain_loop<false, true, true>(s, budget);
    else drain_loop<true, true, true>(s, budget);
}
#endif

inline void drain(HeapState* s) {
#if defined(__x86_64__)
    if (s->bmi) {
        drain_bmi(s);
        return;
    }
#endif
    drain_plain(s);
}

// A step's share of the same: at most `budget` records taken from the stack.
inline void drain_n(HeapState* s, uint64_t budget) {
#if defined(__x86_64__)
    if (s->bmi) {
        drain_bmi_n(s, budget);
        return;
    }
#endif
    drain_plain_n(s, budget);
}

// Whether the blocks' `how` follows the word of a one-word record at once (see FOLLOW_HEAP_MAX), rewritten
// for every block when that changes: once per change of the heap's size past the bound, so that
// the marking loop tests `how` alone.
void follow_set(HeapState* s, uint32_t on) {
    if (on == s->follow_on) return;
    s->follow_on = on;
    for (uint64_t bi = 0; bi < s->region_top; bi++) s->meta[bi].how = mark_how(s->meta[bi], on);
}

// After the mark stack overflowed: trace every marked record again until nothing is dropped.
void recover_overflow(HeapState* s) {
    while (s->ms_overflow) {
        s->ms_overflow = 0;
        for (uint64_t bi = 0; bi < s->region_top; bi++) {
            if (s->block_state[bi] != BS_USED) continue;
            Block* b = &s->blocks[bi];
            for (uint32_t wi = 0; wi < BITMAP_WORDS; wi++) {
                uint64_t m = b->mark[wi] & b->alloc[wi];
                while (m) {
                    uint32_t i = wi * 64 + uint32_t(__builtin_ctzll(m));
                    m &= m - 1;
                    trace_record(s, reinterpret_cast<uint64_t>(b->base) + uint64_t(i) * b->cell);
                    drain(s);
                }
            }
        }
        for (uint64_t i = 0; i < s->nlarge; i++) {
            if (!s->large[i]->mark) continue;
            trace_record(s, reinterpret_cast<uint64_t>(s->large[i]) + LARGE_HEAD);
            drain(s);
        }
    }
}

#ifdef GC_ASAN
// With detect_stack_use_after_return on, locals live in ASan's fake frames; a stack word that
// points into one stands for the frame's contents.
__attribute__((no_sanitize("address"))) void scan_fake_frame(HeapState* s, void* fake, uint64_t w) {
    void* beg = nullptr;
    void* end = nullptr;
    if (!__asan_addr_is_in_fake_stack(fake, reinterpret_cast<void*>(w), &beg, &end)) return;
    for (uint64_t a = (reinterpret_cast<uint64_t>(beg) + 7) & ~uint64_t(7); a + 8 <= reinterpret_cast<uint64_t>(end);
         a += 8)
        mark_word(s, *reinterpret_cast<const uint64_t*>(a));
}
#endif

// Reads every aligned word of a stack range; redzones included, hence no address checks.
__attribute__((no_sanitize("address"), noinline)) void scan_range(HeapState* s, uint64_t lo, uint64_t hi) {
#ifdef GC_ASAN
    void* fake = __asan_get_current_fake_stack();
#endif
    for (uint64_t a = (lo + 7) & ~uint64_t(7); a + 8 <= hi; a += 8) {
        uint64_t w = *reinterpret_cast<const volatile uint64_t*>(a);
        mark_word(s, w);
#ifdef GC_ASAN
        if (fake) scan_fake_frame(s, fake, w);
#endif
    }
}

// Scans the native stack from where the collection was entered (collect_now) up.
void scan_stack(HeapState* s) { scan_range(s, s->scan_lo, s->stack_bottom); }

// ---- Sweeping ----------------------------------------------------------------------------------

// Gives back the memory of up to `want` committed free blocks from the bottom of the stack, in
// one call for a run of adjacent blocks (a sweep pushes them in descending order). The blocks stay
// mapped, in one mapping with their neighbours, and read as zero when taken again. Answers how
// many were given back: 0 when there is none or the system refused.
uint64_t pool_give_back(HeapState* s, uint64_t want) {
    if (s->nfree_dec >= s->nfree_blocks || !s->pooled || !want) return 0;
    uint64_t i = s->nfree_dec, n = 1;
    uint64_t lo = s->free_blocks[i];
    while (n < want && i + n < s->nfree_blocks && s->free_blocks[i + n] + 1 == lo) {
        lo--;
        n++;
    }
    if (sys::failed(sys::madvise(s->region + (lo << BLOCK_SHIFT), n << BLOCK_SHIFT, sys::MADV_DONTNEED))) return 0;
    for (uint64_t k = 0; k < n; k++) {
        uint64_t bi = s->free_blocks[i + k];
        s->block_state[bi] = BS_DECOMMITTED;
        s->dirty[bi] = 0;
    }
    s->mapped -= n << BLOCK_SHIFT;
    s->returned_bytes += n << BLOCK_SHIFT;
    s->pooled -= n;
    s->nfree_dec += n;
    return n;
}

// Orders the free block stack again after blocks changed state in place: the decommitted ones at
// the bottom, the committed ones above them with the lowest address on top, so that allocation
// fills the low end of the region and whole chunks at the high end fall empty.
void free_rebuild(HeapState* s) {
    uint64_t n = 0, pooled = 0;
    for (uint64_t bi = 0; bi < s->region_top; bi++)
        if (s->block_state[bi] == BS_DECOMMITTED) s->free_blocks[n++] = uint32_t(bi);
    s->nfree_dec = n;
    for (uint64_t bi = s->region_top; bi-- > 0;)
        if (s->block_state[bi] == BS_FREE) {
            s->free_blocks[n++] = uint32_t(bi);
            pooled++;
        }
    s->nfree_blocks = n;
    s->pooled = pooled;
}

// Gives back whole empty chunks, from the top of the region down, while more than `keep` blocks
// stay pooled: a chunk is one huge page, and giving back part of one splits it, while the part
// kept still holds the whole page's memory. Answers the blocks given back.
uint64_t pool_trim_chunks(HeapState* s, uint64_t keep) {
    uint64_t gone = 0;
    for (uint64_t c = s->region_top / CHUNK_BLOCKS; c-- > 0 && s->pooled >= keep + CHUNK_BLOCKS;) {
        const uint64_t b0 = c * CHUNK_BLOCKS;
        uint64_t i = 0;
        while (i < CHUNK_BLOCKS && s->block_state[b0 + i] == BS_FREE) i++;
        if (i < CHUNK_BLOCKS) continue;
        if (sys::failed(sys::madvise(s->region + (b0 << BLOCK_SHIFT), CHUNK, sys::MADV_DONTNEED))) break;
        for (i = 0; i < CHUNK_BLOCKS; i++) {
            s->block_state[b0 + i] = BS_DECOMMITTED;
            s->dirty[b0 + i] = 0;
        }
        s->pooled -= CHUNK_BLOCKS;
        s->mapped -= CHUNK;
        s->returned_bytes += CHUNK;
        gone += CHUNK_BLOCKS;
    }
    if (gone) free_rebuild(s);
    return gone;
}

void block_release(HeapState* s, uint64_t bi) {
    s->block_state[bi] = BS_FREE;
    s->meta[bi].limit = 0;
    s->pooled++;
    s->free_blocks[s->nfree_blocks++] = uint32_t(bi);
}


// Adjusts the growth factor after a collection from the share of time it took: a collection
// costs time in proportion to what survives, so a heap that keeps most of what it allocates (a
// parser building its tree) is traced once per `growth` times its live size of allocation. Over
// the target share the factor grows by the share's excess, two to four times (a parse that
// starts on an empty heap gets there at its first collection); far under it, it steps back down,
// and so does memory.
void pace(HeapState* s, uint64_t pause_us, uint64_t mutator_us) { s->growth = next_growth(s->growth, pause_us, mutator_us); }

// The threshold cut to what fresh memory is worth (fresh_threshold), from what this run measured.
uint64_t fresh_cap(HeapState* s, uint64_t next, uint64_t pause_us, uint64_t grown, uint64_t cycle) {
    const uint64_t fresh_ns = s->fresh_ns_per_mib;
    const uint64_t floor = s->live_after / 4 > s->pooled * BLOCK ? s->live_after / 4 : s->pooled * BLOCK;
    return fresh_threshold(next, s->allocated_bytes + heap.since, pause_us, fresh_ns, floor, grown, cycle,
                           s->live_after);
}

// Unmaps every cached large mapping.
void large_cache_flush(HeapState* s) {
    for (uint64_t n = 1; n <= LARGE_CACHE_PAGES; n++)
        while (Large* h = s->large_free[n]) {
            s->large_free[n] = reinterpret_cast<Large*>(h->pad[0]);
            unpoison(h, h->map_bytes);  // the shadow outlives the mapping: a new one may land here
            (void)sys::munmap(h, h->map_bytes);  // a failed unmap only leaks
        }
    for (uint32_t i = 0; i < s->nbig; i++) {
        Large* h = s->large_big[i];
        unpoison(h, h->map_bytes);
        (void)sys::munmap(h, h->map_bytes);  // a failed unmap only leaks
    }
    s->nbig = 0;
    s->large_cached = 0;
}

// A dead large record's mapping: into the cache when it fits there, else back to the system.
void large_release(HeapState* s, Large* h) {
    s->mapped -= h->map_bytes;
    const uint64_t pages = h->map_bytes / PAGE;
    const uint64_t bound = s->pool_keep > LARGE_CACHE_MAX ? s->pool_keep : LARGE_CACHE_MAX;
    if (pages <= LARGE_CACHE_PAGES && s->large_cached + h->map_bytes <= bound) {
        h->pad[0] = reinterpret_cast<uint64_t>(s->large_free[pages]);
        s->large_free[pages] = h;
        s->large_cached += h->map_bytes;
        poison(reinterpret_cast<uint8_t*>(h) + LARGE_HEAD, h->map_bytes - LARGE_HEAD);  // a late use is caught
        return;
    }
    if (pages > LARGE_CACHE_PAGES && s->nbig < LARGE_BIG_SLOTS && s->large_cached + h->map_bytes <= bound) {
        s->large_big[s->nbig++] = h;
        s->large_cached += h->map_bytes;
        poison(reinterpret_cast<uint8_t*>(h) + LARGE_HEAD, h->map_bytes - LARGE_HEAD);
        return;
    }
    (void)sys::munmap(h, h->map_bytes);  // a failed unmap only leaks
}

// A cached mapping of at least map_bytes (its size in map_bytes), zeroed whole as a fresh one
// reads unless `filled` (the record's type writes what it reads; only the header is set here);
// null when none is kept.
Large* large_reuse(HeapState* s, uint64_t map_bytes, bool filled) {
    const uint64_t pages = map_bytes / PAGE;
    Large* h = nullptr;
    uint64_t got = map_bytes;
    if (pages <= LARGE_CACHE_PAGES) {
        h = s->large_free[pages];
        if (!h) return nullptr;
        s->large_free[pages] = reinterpret_cast<Large*>(h->pad[0]);
    } else {
        // The smallest that fits within an eighth more.
        uint32_t best = LARGE_BIG_SLOTS;
        for (uint32_t i = 0; i < s->nbig; i++) {
            const uint64_t m = s->large_big[i]->map_bytes;
            if (m >= map_bytes && m - map_bytes <= map_bytes / 8 && s->mapped + m <= s->limit &&
                (best == LARGE_BIG_SLOTS || m < s->large_big[best]->map_bytes))
                best = i;
        }
        if (best == LARGE_BIG_SLOTS) return nullptr;
        h = s->large_big[best];
        got = h->map_bytes;
        s->large_big[best] = s->large_big[--s->nbig];
    }
    s->large_cached -= got;
    unpoison(h, got);
    __builtin_memset(static_cast<void*>(h), 0, filled ? LARGE_HEAD : got);
    h->map_bytes = got;
    return h;
}

// Gives back cached and pooled memory until `need` more bytes fit under the limit; answers 1 when
// they do.
int make_room(HeapState* s, uint64_t need) {
    if (s->large_cached && s->mapped + s->large_cached + need > s->limit) large_cache_flush(s);
    while (s->mapped + need > s->limit && pool_give_back(s, (s->mapped + need - s->limit + BLOCK - 1) / BLOCK)) {
    }
    return s->mapped + need <= s->limit;
}

constexpr uint64_t SWEEP_AHEAD = 16;  // blocks

void sweep(HeapState* s) {
    for (uint32_t c = 0; c < s->nclasses; c++) {
        AllocClass& ac = s->classes[c];
        ac.avail = nullptr;
        ac.cur = nullptr;
        ac.free_bits = 0;
        ac.alloc_word = nullptr;
        ac.word_base = nullptr;
        ac.next_word = 0;
    }
    uint64_t live_bytes = 0, live_records = 0;
    for (uint64_t bi = s->region_top; bi-- > 0;) {
        // The descriptor SWEEP_AHEAD blocks on, its header and the first line of each bitmap (all
        // the bits of cells of 64 bytes and more): swept backwards, a descriptor's lines are no
        // stream the processor fetches by itself, and the sweep of splay's heap of 25000 blocks,
        // the most of a paced cycle's last pause, took half as long so.
        if (bi >= SWEEP_AHEAD && s->block_state[bi - SWEEP_AHEAD] == BS_USED) {
            const Block* nb = &s->blocks[bi - SWEEP_AHEAD];
            __builtin_prefetch(nb, 1);
            __builtin_prefetch(&nb->alloc[0], 1);
            __builtin_prefetch(&nb->mark[0], 1);
        }
        if (s->block_state[bi] != BS_USED) continue;
        Block* b = &s->blocks[bi];
        uint32_t live = 0;
        uint8_t* cells = b->base;
        uint32_t words = (b->ncells + 63) / 64;
        for (uint32_t wi = 0; wi < words; wi++) {
            uint64_t a = b->alloc[wi], m = b->mark[wi];
            uint64_t dead = a & ~m;
#ifndef GC_ASAN
            if (!s->stress) dead = 0;  // nothing to do for a dead cell: it is zeroed when reused
#endif
            while (dead) {
                uint32_t i = wi * 64 + uint32_t(__builtin_ctzll(dead));
                dead &= dead - 1;
                uint8_t* p = cells + uint64_t(i) * b->cell;
                if (s->stress) __builtin_memset(p, STRESS_FILL, b->cell);
                poison(p, b->cell);
            }
            b->alloc[wi] = a & m;
            b->mark[wi] = ~(a & m);
            live += uint32_t(bit_count(a & m));
        }
        b->nfree = b->ncells - live;
        live_bytes += uint64_t(live) * b->cell;
        live_records += live;
        if (live == 0) {
            block_release(s, bi);
        } else if (b->nfree) {
            AllocClass& c = s->classes[b->cls];
            b->next = c.avail;
            c.avail = b;
        }
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < s->nlarge; i++) {
        Large* h = s->large[i];
        if (h->mark) {
            h->mark = 0;
            live_bytes += h->bytes;
            live_records++;
            s->large[kept++] = h;
        } else {
            large_release(s, h);
        }
    }
    s->nlarge = kept;
    s->large_sorted = kept;
    large_bounds(s);
    s->live_after = live_bytes;
    s->live_records_after = live_records;
}

// Out of line, so that its copy of the callbacks is no part of run_collection's frame: the stack
// scan reads that frame whole, and an array left uninitialised there holds stale words of earlier
// deeper calls that would keep dead records (a whole dropped tree) alive.
__attribute__((noinline)) void run_callbacks(HeapState* s) {
    // A callback may remove itself or others: run over a copy.
    Callback cbs[MAX_CALLBACKS];
    uint32_t n = s->ncallbacks;
    for (uint32_t i = 0; i < n; i++) cbs[i] = s->callbacks[i];
    s->in_callbacks = 1;
    for (uint32_t i = 0; i < n; i++) cbs[i].fn(cbs[i].ctx);
    s->in_callbacks = 0;
}

// The start of marking: the large table in order, the taken words given back (nothing allocates
// inline while a collection runs, and the counts are what was handed out), the owners of stack
// memory told. Mark bits are clear wherever a record is since the last sweep. Answers the pacing
// clock then (0 unless paced).
inline uint64_t mark_begin(HeapState* s, bool paced) {
    large_settle(s);
    words_drop(s);
    const uint64_t c0 = paced ? pace_clock(s) : 0;
    for (uint32_t i = 0; i < s->nbefore; i++) s->before[i].fn(s->before[i].ctx);
    follow_set(s, s->region_used <= s->follow_max);
    heap.marking = 1;
    return c0;
}

// Marks the roots, the ranges and the stack, draining after each (d), or only greying them for
// the steps of an open cycle to trace.
inline void mark_roots(HeapState* s, bool d) {
    for (uint64_t i = 0; i < s->nroots; i++) {
        mark_word(s, *reinterpret_cast<const uint64_t*>(s->roots[i]));
        if (d) drain(s);
    }
    for (uint64_t i = 0; i < s->nranges; i++) {
        scan_range(s, s->ranges[i].lo, s->ranges[i].hi);
        if (d) drain(s);
    }
    scan_stack(s);
    if (d) drain(s);
}

void collection_end(HeapState* s, bool paced, uint64_t t0, uint64_t c0);
void mark_check(HeapState* s);

// Out of line: its frame lies below the scanned part of the stack (see collect_now).
__attribute__((noinline)) void run_collection(HeapState* s) {
    // Collections of their own accord steer the growth factor; one asked for says nothing about
    // the allocation rate, nor does stress mode (whose collections are not timed at all).
    const bool paced = !s->requested && !s->stress;
    const uint64_t t0 = sys::now_us();
    s->in_collect = 1;
    const uint64_t c0 = mark_begin(s, paced);
    mark_roots(s, true);
    recover_overflow(s);
    collection_end(s, paced, t0, c0);
}

// An incremental cycle opens: marking starts and the roots are greyed; the steps trace from them.
__attribute__((noinline)) void inc_begin(HeapState* s) {
    s->inc_paced = !s->requested && !s->stress;
    s->inc_auto = s->inc_goal != 0 && !s->requested;
    s->in_collect = 1;
    (void)mark_begin(s, false);
    mark_roots(s, false);
    s->in_collect = 0;
    s->inc_open = 1;
    s->trigger = 0;  // every refill asks whether a step is due until the cycle ends (collection_end sets it)
    if (s->inc_auto) {
        // The live records of the last collection, and those allocated since by the share of its
        // own the last cycle kept, traced INC_PACE times as fast as the room left to the
        // threshold allows (counted once mark_begin gave the taken words back), so that marking
        // mostly ends before it.
        const uint64_t room_kib = (s->inc_goal > heap.since ? s->inc_goal - heap.since : 0) / 1024 + 1;
        const uint64_t records = s->live_records_after + heap.records_since / INC_KEPT_ONE * s->inc_kept;
        s->inc_rate = (records * INC_PACE) / room_kib + 1;
        const uint64_t few = records / INC_STEP_FEW + 1;
        s->inc_step_min = few < INC_STEP_MIN ? few : INC_STEP_MIN;
        s->inc_last = heap.since;
    }
}

// Traces at most `budget` records of the mark stack (and the follow queue once it runs empty);
// answers 1 when nothing is left to trace.
int mark_step(HeapState* s, uint64_t budget) {
    const uint64_t t0 = sys::now_us();
    s->in_collect = 1;  // trace functions must not allocate
    drain_n(s, budget);
    s->in_collect = 0;
    s->inc_steps++;
    const uint64_t dt = sys::now_us() - t0;
    if (dt > s->inc_step_max_us) s->inc_step_max_us = dt;
    return s->ms_len == 0 && s->follow_n == 0;
}

// The open cycle ends: the roots are marked again (the stack and slots changed under the
// mutator, which the barrier does not see), marking drains, and the heap is swept as a
// stop-the-world collection sweeps.
__attribute__((noinline)) void inc_finish(HeapState* s) {
    const uint64_t t0 = sys::now_us();
    s->in_collect = 1;
    s->inc_open = 0;
    s->inc_auto = 0;
    large_settle(s);
    words_drop(s);  // the cells of the taken words not handed out: marked while free, and not records
    // Paced from here, as a stop-the-world collection from its start: the mutator's work meanwhile
    // counts as the mutator's.
    const bool paced = s->inc_paced != 0;
    const uint64_t c0 = paced ? pace_clock(s) : 0;
    for (uint32_t i = 0; i < s->nbefore; i++) s->before[i].fn(s->before[i].ctx);
    mark_roots(s, true);
    recover_overflow(s);
    if (s->inc_flags & INC_CHECK) mark_check(s);
    s->inc_cycles++;
    collection_end(s, paced, t0, c0);
}

// The side copy of the mark bits the check keeps: a block's words, then a byte per large record.
struct MarkCopy {
    uint64_t* words;
    uint8_t* large;
    uint64_t bytes;
};

// Marks from scratch what the roots reach and counts the records that are reached but were not
// marked by the cycle; the sweep then keeps both.
void mark_check(HeapState* s) {
    const uint64_t nblock = s->region_top, nlarge = s->nlarge;
    const uint64_t bytes = round_page(nblock * BITMAP_WORDS * 8 + nlarge + 8);
    void* mem = map_pages(bytes);
    if (!mem) return;  // no room for the copy: no check
    MarkCopy c{static_cast<uint64_t*>(mem), static_cast<uint8_t*>(mem) + nblock * BITMAP_WORDS * 8, bytes};
    for (uint64_t bi = 0; bi < nblock; bi++) {
        if (s->block_state[bi] != BS_USED) continue;
        Block* b = &s->blocks[bi];
        for (uint32_t wi = 0; wi < BITMAP_WORDS; wi++) {
            c.words[bi * BITMAP_WORDS + wi] = b->mark[wi];
            b->mark[wi] &= ~b->alloc[wi];
        }
    }
    for (uint64_t i = 0; i < nlarge; i++) {
        c.large[i] = uint8_t(s->large[i]->mark);
        s->large[i]->mark = 0;
    }
    mark_roots(s, true);
    recover_overflow(s);
    uint64_t missed = 0;
    for (uint64_t bi = 0; bi < nblock; bi++) {
        if (s->block_state[bi] != BS_USED) continue;
        Block* b = &s->blocks[bi];
        for (uint32_t wi = 0; wi < BITMAP_WORDS; wi++) {
            const uint64_t had = c.words[bi * BITMAP_WORDS + wi];
            missed += bit_count(b->mark[wi] & b->alloc[wi] & ~had);
            b->mark[wi] |= had;
        }
    }
    for (uint64_t i = 0; i < nlarge; i++) {
        if (s->large[i]->mark && !c.large[i]) missed++;
        s->large[i]->mark |= c.large[i];
    }
    (void)sys::munmap(mem, c.bytes);
    s->inc_misses += missed;
    if (missed && (s->inc_flags & INC_ABORT)) {
        static const char msg[] = "gc: incremental marking missed reachable records\n";
        (void)sys::write(2, msg, sizeof(msg) - 1);
        sys::exit(70);
    }
}

// The rest of a collection once marking is done: sweep, pacing, the pool, the callbacks.
void collection_end(HeapState* s, bool paced, uint64_t t0, uint64_t c0) {
    heap.marking = 2;
    const uint64_t live_before = s->live_after;
    sweep(s);
    s->marked_total += s->live_after;
    heap.marking = 0;
    heap.collections++;
    const uint64_t c1 = paced ? pace_clock(s) : 0;
    if (paced) pace(s, c1 - c0, c0 - s->cpu_end);
    uint64_t next = next_threshold(s->live_after, s->growth);
    const uint64_t grown = s->live_after > live_before ? s->live_after - live_before : 0;
    const uint64_t cycle = heap.since;
    if (paced) next = fresh_cap(s, next, c1 - c0, grown, cycle);
    // Keep empty blocks up to what the next cycle allocates (at least POOL_MIN): filling those
    // costs no memory the heap would not take anyway, and no page faults. The rest goes back.
    // The live size a collection finds depends on where in a task it lands (early or late in
    // building a tree): one of its own keeps what the largest threshold of the last KEEP_CYCLES
    // asked for, so that a low reading does not give back memory the next cycles fault in again.
    // One asked for by gc::collect gives back at once.
    uint64_t keep_bytes = next > POOL_MIN ? next : POOL_MIN;
    if (s->requested) {
        large_cache_flush(s);
        for (uint32_t i = 0; i < KEEP_CYCLES; i++) s->keep_seen[i] = keep_bytes;
    } else {
        s->keep_seen[s->keep_at++ % KEEP_CYCLES] = keep_bytes;
        for (uint32_t i = 0; i < KEEP_CYCLES; i++)
            if (s->keep_seen[i] > keep_bytes) keep_bytes = s->keep_seen[i];
    }
    s->pool_keep = keep_bytes;
    if (s->large_cached > (keep_bytes > LARGE_CACHE_MAX ? keep_bytes : LARGE_CACHE_MAX)) large_cache_flush(s);
    // Memory goes back in whole chunks, and only what lies well beyond the bound (a quarter and
    // TRIM_SLACK more): a pool that hovers around its bound would otherwise give back at one
    // collection what the next cycle faults in again. Block by block only when the free blocks are
    // spread so thinly that no chunk falls empty, or for gc::collect, which gives back at once.
    uint64_t keep = keep_bytes / BLOCK;
    if (s->requested) {
        (void)pool_trim_chunks(s, keep);
        while (s->pooled > keep && pool_give_back(s, s->pooled - keep)) {
        }
    } else if (s->pooled > keep + keep / 4 + TRIM_SLACK / BLOCK) {
        (void)pool_trim_chunks(s, keep);
        while (s->pooled > 2 * keep + TRIM_SLACK / BLOCK && pool_give_back(s, s->pooled - keep)) {
        }
    }
    if (next < s->pooled * BLOCK) next = s->pooled * BLOCK;
    s->allocated_bytes += heap.since;
    s->allocated_records += heap.records_since;
    heap.since = 0;
    heap.records_since = 0;
    s->trigger = next > MIN_TRIGGER ? next : MIN_TRIGGER;
    // A heap whose full pause would be long marks the next cycle in steps: it opens a share of
    // the threshold early and ends by the threshold itself.
    // Judged by the live size the next collection is expected to find: a heap being built (a
    // page's set-up) passes the bound long before a collection has seen it.
    s->inc_goal = 0;
    s->inc_kept = cycle ? (grown >= cycle ? INC_KEPT_ONE : grown * INC_KEPT_ONE / cycle) : 0;
    if ((s->inc_flags & INC_PACED) && !(s->inc_flags & INC_ON) && !s->stress &&
        paced_live(s->live_after, grown, cycle, s->trigger) >= s->inc_live_min) {
        s->inc_goal = s->trigger;
        s->trigger -= s->trigger / INC_LEAD_DIV;
    }
    s->in_collect = 0;
    s->last_end_us = sys::now_us();
    if (!s->stress) s->cpu_end = pace_clock(s);
    uint64_t dt = s->last_end_us - t0;
    s->pause_total_us += dt;
    if (dt > s->pause_max_us) s->pause_max_us = dt;
    run_callbacks(s);
}

using PhaseFn = void (*)(HeapState*);

// Every collection enters here. The callee-saved registers are spilled into this frame and the
// stack scan starts at this frame: the mutator's frames and registers are all above it, while the
// collector's own deeper frames, whose unused slots hold stale words of earlier deeper calls (a
// whole dropped tree would stay alive through one), are not scanned.
__attribute__((no_sanitize("address"), noinline)) void collect_now(HeapState* s, PhaseFn phase = run_collection) {
    __builtin_unwind_init();
    uint64_t sp;
#if defined(__x86_64__)
    volatile uint64_t regs[6];
    __asm__ volatile(
        "movq %%rbx, 0(%1)\n\t"
        "movq %%rbp, 8(%1)\n\t"
        "movq %%r12, 16(%1)\n\t"
        "movq %%r13, 24(%1)\n\t"
        "movq %%r14, 32(%1)\n\t"
        "movq %%r15, 40(%1)\n\t"
        "movq %%rsp, %0\n\t"
        : "=r"(sp)
        : "r"(regs)
        : "memory");
#else
    volatile uint64_t here = 0;
    sp = reinterpret_cast<uint64_t>(&here);
#endif
    s->scan_lo = sp;
    phase(s);
    __asm__ volatile("" ::: "memory");  // keep the frame (and the spilled registers) until the collection ends
}

// A turn of an open cycle: a step, and the cycle's end once nothing is left to trace.
void inc_advance(HeapState* s) {
    if (mark_step(s, s->inc_budget)) collect_now(s, inc_finish);
}

// What has been allocated since a paced cycle's last step, in KiB (a step is due at INC_STEP_KIB).
inline uint64_t inc_kib_since_step(const HeapState* s) {
    return heap.since > s->inc_last ? (heap.since - s->inc_last) / 1024 : 0;
}

// A turn of a paced cycle: a step of as many records as the bytes allocated since the last one
// ask for, and the cycle's end once nothing is left to trace or the threshold is reached.
void inc_paced_step(HeapState* s) {
    if (heap.since >= s->inc_goal) {
        collect_now(s, inc_finish);
        return;
    }
    const uint64_t kib = inc_kib_since_step(s);
    if (kib < INC_STEP_KIB) return;
    s->inc_last = heap.since;
    uint64_t budget = kib * s->inc_rate;
    if (budget < s->inc_step_min) budget = s->inc_step_min;
    if (mark_step(s, budget)) collect_now(s, inc_finish);
}

// The whole heap collected now: an open cycle finished, else a stop-the-world collection.
void collect_full(HeapState* s) { collect_now(s, s->inc_open ? inc_finish : run_collection); }

// ---- Allocation --------------------------------------------------------------------------------

// Makes the next chunk of the region readable and writable and faults it in with one call, on
// huge or on small pages as fresh_page_kind says, and times that for the next chunks' choice;
// answers 0 when the system refuses.
int chunk_ready(HeapState* s) {
    uint64_t n = s->region_blocks - s->region_ready;
    if (n > CHUNK_BLOCKS) n = CHUNK_BLOCKS;
    uint8_t* addr = s->region + (s->region_ready << BLOCK_SHIFT);
    const uint64_t bytes = n << BLOCK_SHIFT;
    const uint32_t kind = fresh_page_kind(s->page_cost[PAGES_HUGE], s->page_cost[PAGES_SMALL], s->chunks_made);
    const uint64_t t0 = sys::cpu_us();
    if (sys::failed(sys::mprotect(addr, bytes, sys::PROT_READ | sys::PROT_WRITE))) return 0;
    if (kind == PAGES_SMALL) (void)sys::madvise(addr, bytes, MADV_NOHUGEPAGE_);  // refused: huge pages
    (void)sys::madvise(addr, bytes, sys::MADV_POPULATE_WRITE);
    const uint64_t us = sys::cpu_us() - t0;
    s->region_ready += n;
    s->fresh_bytes += bytes;
    s->chunks_made++;
    if (kind == PAGES_SMALL) s->small_bytes += bytes;
    // The last chunk alone tells: a huge page comes either at once (one the host backs already)
    // or tens of times slower (one it must back first), each state lasts for many chunks, and a
    // fast probe averaged with the slow chunk before it would keep a run of fast ones away.
    s->page_cost[kind] = uint64_t(double(us) * 1000.0 * double(1 << 20) / double(bytes)) + 1;
    return 1;
}

// Takes back the memory of the decommitted block bi, with the rest of its chunk's decommitted
// blocks when the limit allows: one call faults in the whole chunk (one huge page, which the
// system would zero whole for the first block anyway), and the others join the pool. Answers 0
// when the limit leaves no room for bi itself.
int chunk_recommit(HeapState* s, uint64_t bi) {
    const uint64_t b0 = bi & ~(CHUNK_BLOCKS - 1);
    const uint64_t b1 = b0 + CHUNK_BLOCKS < s->region_top ? b0 + CHUNK_BLOCKS : s->region_top;
    uint64_t nd = 0;
    for (uint64_t b = b0; b < b1; b++) nd += s->block_state[b] == BS_DECOMMITTED;
    if (nd > 1 && make_room(s, nd * BLOCK)) {
        (void)sys::madvise(s->region + (b0 << BLOCK_SHIFT), (b1 - b0) << BLOCK_SHIFT, sys::MADV_POPULATE_WRITE);
        for (uint64_t b = b0; b < b1; b++)
            if (s->block_state[b] == BS_DECOMMITTED) s->block_state[b] = BS_FREE;
        s->mapped += nd * BLOCK;
        free_rebuild(s);  // bi is committed now, and on top of the stack: the lowest of its chunk
    } else {
        if (!make_room(s, BLOCK)) return 0;
        // Faulted in with one call rather than a page at a time; refused, the pages fault on use.
        (void)sys::madvise(s->region + (bi << BLOCK_SHIFT), BLOCK, sys::MADV_POPULATE_WRITE);
        s->block_state[bi] = BS_FREE;
        s->mapped += BLOCK;
        nd = 1;
        free_rebuild(s);
    }
    s->fresh_bytes += nd * BLOCK;
    return 1;
}

Block* block_new(HeapState* s, uint32_t cls) {
    uint64_t bi;
    bool fresh = false;  // a descriptor never used: it reads as zero
    if (s->nfree_blocks) {
        bi = s->free_blocks[s->nfree_blocks - 1];
        if (s->block_state[bi] == BS_DECOMMITTED) {
            if (!chunk_recommit(s, bi)) return nullptr;
            bi = s->free_blocks[s->nfree_blocks - 1];
        }
        s->pooled--;
        s->nfree_blocks--;
        if (s->nfree_dec > s->nfree_blocks) s->nfree_dec = s->nfree_blocks;
    } else {
        if (s->region_top >= s->region_blocks || s->mapped + BLOCK > s->limit) return nullptr;
        bi = s->region_top;
        if (bi >= s->region_ready && !chunk_ready(s)) return nullptr;
        s->mapped += BLOCK;
        s->region_top++;
        s->region_used = s->region_top << BLOCK_SHIFT;
        fresh = true;
    }
    Block* b = &s->blocks[bi];
    // The bits of a block the sweep gave back read as those of a block without records already
    // (no allocation bit, every mark bit: see mark_of); a descriptor's first use sets them.
    __builtin_memset(static_cast<void*>(b), 0, offsetof(Block, alloc));
    if (fresh)
        for (uint32_t wi = 0; wi < BITMAP_WORDS; wi++) b->mark[wi] = ~uint64_t(0);
    b->base = s->region + (bi << BLOCK_SHIFT);
    const AllocClass& c = s->classes[cls];
    b->cls = cls;
    b->type = c.type;
    b->cell = c.cell;
    b->ncells = uint32_t(BLOCK / c.cell);
    b->nfree = b->ncells;
    BlockMeta& m = s->meta[bi];
    m.limit = b->ncells * c.cell;
    m.recip = uint32_t(((uint64_t(1) << 32) + c.cell - 1) / c.cell);
    m.cell = c.cell;
    const TypeDesc& d = s->types[c.type].d;
    m.kind = d.kind;
    m.ref_map = c.cell / 8 < 64 ? d.ref_map & ((uint64_t(1) << (c.cell / 8)) - 1) : d.ref_map;
    m.mark = b->mark;
    if (m.kind == TRACE_MAP && m.ref_map == 0) m.kind = TRACE_NONE;
    if (c.type == T_VEC) m.kind = TRACE_VEC;
    m.how = mark_how(m, s->follow_on);
    // A map's trace reads up to its last reference word; a vector its fields and the storage
    // that may follow them.
    uint64_t reach = m.kind == TRACE_MAP ? 8 * uint64_t(64 - __builtin_clzll(m.ref_map)) : c.cell;
    m.reach = uint16_t(reach < PREFETCH_REACH ? reach : PREFETCH_REACH);
    poison(b->base, BLOCK);
    s->block_state[bi] = BS_USED;
    return b;
}

// Takes the next bitmap word with free cells for the class, from its current block or else from
// another with room or a new one; zeroes those cells. Answers 0 when no block can be had.
__attribute__((noinline)) int take_word(HeapState* s, uint32_t cls) {
    AllocClass& c = s->classes[cls];
    for (;;) {
        if (Block* b = c.cur) {
            // The cell size, cell count and base from the class and the block's number, not from
            // the descriptor's first line: that line is seldom in the cache when the class comes
            // back to its block, 64 records later (the bits below are fetched ahead).
            const uint32_t ncells = c.ncells;
            const uint64_t cell = c.cell;
            uint8_t* const base = s->region + (uint64_t(b - s->blocks) << BLOCK_SHIFT);
            uint32_t words = (ncells + 63) / 64;
            for (uint32_t wi = c.next_word; wi < words; wi++) {
                uint64_t valid = wi + 1 < words || ncells % 64 == 0 ? ~uint64_t(0)
                                                                    : (uint64_t(1) << (ncells % 64)) - 1;
                uint64_t free = ~b->alloc[wi] & valid;
                if (!free) continue;
                c.next_word = wi + 1;
                c.free_bits = free;
                // The bits of the next four words, which the next takes read: a block's
                // descriptor is seldom in the cache when its class comes back to it.
                if (wi + 4 < words) {
                    __builtin_prefetch(&b->alloc[wi + 4], 1);
                    __builtin_prefetch(&b->mark[wi + 4], 1);
                } else if (Block* nb = c.avail) {
                    // Near the block's end, the one taken next: fetched when it was queued, its
                    // descriptor has mostly left the cache again by now.
                    __builtin_prefetch(nb, 1);
                    __builtin_prefetch(&nb->alloc[0], 1);
                    __builtin_prefetch(&nb->mark[0], 1);
                    __builtin_prefetch(&s->dirty[nb - s->blocks], 1);
                }
                // Counted whole now and marked allocated, so that handing the cells out counts
                // and marks nothing (see word_drop). A word all free (a fresh or emptied block's)
                // needs no count.
                const uint64_t n = free == ~uint64_t(0) ? 64 : bit_count(free);
                heap.since += n * cell;
                heap.records_since += n;
                b->alloc[wi] |= free;
                // While a cycle marks between allocations the cells stay marked (their mark bits are
                // set while free): a record made then lives through it. (A collection marking
                // allocates nothing: marking is 1 here only in such a cycle.)
                if (heap.marking != 1) b->mark[wi] &= ~free;
                c.alloc_word = &b->alloc[wi];
                c.word_base = base + uint64_t(wi) * 64 * cell;
                // Only cells below the block's dirty mark can hold old bytes. Zeroed here in one go;
                // under ASan each cell is unpoisoned and zeroed when handed out.
                uint64_t start = uint64_t(wi) * 64 * cell;
                uint64_t span = uint64_t(64 - __builtin_clzll(valid)) * cell;
                uint32_t& dirty = s->dirty[b - s->blocks];
#ifndef GC_ASAN
                if (start < dirty && !c.filled) {
                    uint64_t used = dirty - start;
                    if (free == valid) {
                        __builtin_memset(c.word_base, 0, used < span ? used : span);
                    } else {
                        for (uint64_t m = free; m; m &= m - 1) {
                            uint64_t at = uint64_t(__builtin_ctzll(m)) * cell;
                            if (at >= used) break;
                            __builtin_memset(c.word_base + at, 0, cell);
                        }
                    }
                }
#endif
                if (start + span > dirty) dirty = uint32_t(start + span);
                return 1;
            }
            c.cur = nullptr;
        }
        Block* b = c.avail;
        if (b) {
            c.avail = b->next;
            // The descriptor of the block taken after this one, fetched while this one is used.
            if (Block* nb = c.avail) {
                __builtin_prefetch(nb, 1);
                __builtin_prefetch(&nb->alloc[0], 1);
                __builtin_prefetch(&nb->mark[0], 1);
            }
        } else {
            b = block_new(s, cls);
            if (!b) return 0;
        }
        b->next = nullptr;
        c.cur = b;
        c.next_word = 0;
    }
}

// Hands out the next cell of the taken word: the allocation fast path.
inline void* cell_pop(AllocClass& c) {
    uint64_t i = uint64_t(__builtin_ctzll(c.free_bits));
    c.free_bits &= c.free_bits - 1;
    uint8_t* p = c.word_base + i * c.cell;
#ifdef GC_ASAN
    unpoison(p, c.cell);
    __builtin_memset(p, 0, c.cell);
#endif
    return p;
}

void* alloc_small(HeapState* s, uint32_t cls) {
    AllocClass& c = s->classes[cls];
    if (!c.free_bits && !take_word(s, cls)) return nullptr;
    return cell_pop(c);
}

void* alloc_large(HeapState* s, uint32_t type, uint64_t bytes) {
    uint64_t map_bytes = round_page(LARGE_HEAD + bytes);
    if (!make_room(s, map_bytes)) return nullptr;
    if (s->nlarge == s->large_cap) {
        void* arr = s->large;
        if (grow_array(&arr, &s->large_cap, s->nlarge, sizeof(Large*), s->nlarge + 1) != STATUS_OK) return nullptr;
        s->large = static_cast<Large**>(arr);
    }
    if (s->nlarge >= s->large_tmp_cap) {
        void* arr = s->large_tmp;
        if (grow_array(&arr, &s->large_tmp_cap, 0, sizeof(Large*), s->nlarge + 1) != STATUS_OK) return nullptr;
        s->large_tmp = static_cast<Large**>(arr);
    }
    Large* h = large_reuse(s, map_bytes, s->types[type].filled != 0);
    if (h) {
        map_bytes = h->map_bytes;
    } else {
        h = static_cast<Large*>(map_pages(map_bytes));
        if (!h) return nullptr;
        h->map_bytes = map_bytes;
    }
    h->bytes = bytes;
    h->type = type;
    h->mark = heap.marking == 1 ? 1 : 0;  // made black while a cycle is open, as take_word
    // Appended out of order (large_settle sorts it in at the next look-up); the bounds take it
    // in at once.
    const uint64_t start = reinterpret_cast<uint64_t>(h) + LARGE_HEAD, end = start + bytes;
    if (s->nlarge == 0) {
        s->large_lo = start;
        s->large_span = bytes;
    } else {
        const uint64_t lo = start < s->large_lo ? start : s->large_lo;
        const uint64_t old_end = s->large_lo + s->large_span;
        s->large_lo = lo;
        s->large_span = (end > old_end ? end : old_end) - lo;
    }
    if (s->large_sorted == s->nlarge && (s->nlarge == 0 || s->large[s->nlarge - 1] < h)) s->large_sorted++;
    s->large[s->nlarge++] = h;
    s->mapped += map_bytes;
    return reinterpret_cast<uint8_t*>(h) + LARGE_HEAD;
}

// The allocation class of (type, size class), made on first use; 0xFFFF when the table is full.
uint32_t class_of(HeapState* s, uint32_t type, uint32_t sc) {
    uint16_t& k = heap.sized[type][sc];
    if (k) return k - 1u;
    if (s->nclasses >= MAX_CLASSES) return 0xFFFF;
    uint32_t c = s->nclasses++;
    s->classes[c].type = type;
    s->classes[c].cell = SIZE_CLASSES[sc];
    s->classes[c].ncells = uint32_t(BLOCK / SIZE_CLASSES[sc]);
    s->classes[c].avail = nullptr;
    s->classes[c].cur = nullptr;
    s->classes[c].free_bits = 0;
    s->classes[c].filled = s->types[type].filled;
    k = uint16_t(c + 1);
    return c;
}

uint32_t add_type(HeapState* s, const TypeDesc& d) {
    if (s->ntypes >= MAX_TYPES) return 0;
    if (d.kind > TRACE_FN || (d.kind == TRACE_FN && !d.trace) || d.size > MAX_RECORD) return 0;
    if (d.kind == TRACE_MAP && d.size) {
        uint64_t words = d.size / 8;
        if (words < 64 && (d.ref_map >> words)) return 0;  // a reference word beyond the record
    }
    uint32_t id = s->ntypes++;
    TypeEntry& t = s->types[id];
    __builtin_memset(&t, 0, sizeof t);
    t.d = d;
    t.sc = d.size && d.size <= SMALL_MAX ? size_class(d.size) : NUM_SC;
    t.cls = 0xFFFF;
    return id;
}

static_assert(sizeof(GcVec) == 32, "three to a box of text: a vector stays in the 32-byte cells");

// The storage (after the fields, or a record of its own), or the element a vector of references
// holds in itself.
void trace_vec(void* rec, uint64_t bytes) {
    const GcVec* v = static_cast<const GcVec*>(rec);
    if (bytes > sizeof(GcVec) && v->data == reinterpret_cast<const uint64_t*>(v + 1)) {
        if (v->kind != VEC_REFS) return;
        const uint64_t room = (bytes - sizeof(GcVec)) / 8, n = v->cap < room ? v->cap : room;
        for (uint64_t i = 0; i < n; i++) trace_word(v->data[i]);
    } else if (v->data == &v->one) {
        if (v->kind == VEC_REFS) trace_word(v->one);
    } else {
        trace_word(reinterpret_cast<uint64_t>(v->data));
    }
}

void trace_map_table(void* rec, uint64_t bytes) {
    const uint64_t* w = static_cast<const uint64_t*>(rec);
    uint64_t flags = w[0];
    uint64_t n = (bytes - 8) / 24;
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t* e = w + 1 + i * 3;
        if (e[0] != 1) continue;
        if (flags & MAP_KEY_REF) trace_word(e[1]);
        if (flags & MAP_VAL_REF) trace_word(e[2]);
    }
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------

uint32_t heap_init(const HeapConfig* cfg) {
    if (heap.st) return STATUS_OK;
    uint64_t st_bytes = round_page(sizeof(HeapState));
    HeapState* s = static_cast<HeapState*>(map_pages(st_bytes));
    if (!s) return STATUS_NO_MEMORY;
    // Reserve the block region, aligned to a block, as inaccessible address space.
    uint64_t want = REGION_WANT;
    int64_t r = -1;
    for (;;) {
        r = sys::mmap(nullptr, want + CHUNK, sys::PROT_NONE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS | MAP_NORESERVE_, -1,
                      0);
        if (!sys::failed(r) || want <= REGION_MIN) break;
        want /= 2;
    }
    if (sys::failed(r)) {
        (void)sys::munmap(s, st_bytes);
        return STATUS_NO_MEMORY;
    }
    // Aligned to a chunk, so that each chunk can be one huge page.
    uint64_t base = (uint64_t(r) + CHUNK - 1) & ~(CHUNK - 1);
    s->region = reinterpret_cast<uint8_t*>(base);
    (void)sys::madvise(s->region, want, sys::MADV_HUGEPAGE);
    s->region_bytes = want;
    s->region_blocks = want >> BLOCK_SHIFT;
    s->block_state = static_cast<uint8_t*>(map_pages(round_page(s->region_blocks)));
    s->blocks = static_cast<Block*>(map_pages(round_page(s->region_blocks * sizeof(Block))));
    s->free_blocks = static_cast<uint32_t*>(map_pages(round_page(s->region_blocks * 4)));
    s->dirty = static_cast<uint32_t*>(map_pages(round_page(s->region_blocks * 4)));
    s->meta = static_cast<BlockMeta*>(map_pages(round_page(s->region_blocks * sizeof(BlockMeta))));
    // Past their first huge page (a heap of a hundred MiB and more), the descriptors lie on huge
    // pages: marking reads a mark word in a different descriptor for nearly every reference, and
    // on small pages each would take a translation miss. A small heap's few stay on small pages.
    if (s->blocks) {
        const uint64_t lo = (reinterpret_cast<uint64_t>(s->blocks) + CHUNK) & ~(CHUNK - 1);
        const uint64_t hi = reinterpret_cast<uint64_t>(s->blocks) + round_page(s->region_blocks * sizeof(Block));
        if (hi > lo) (void)sys::madvise(reinterpret_cast<void*>(lo), hi - lo, sys::MADV_HUGEPAGE);
    }
    s->ms = static_cast<uint64_t*>(map_pages(MARK_STACK_FIRST * 8));
    s->ms_cap = MARK_STACK_FIRST;
    s->ms_limit = ~uint64_t(0);
    ms_room_update(s);
    s->follow_max = FOLLOW_HEAP_MAX;
    s->follow_on = 1;
#if defined(__x86_64__)
    __builtin_cpu_init();
    s->bmi = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#endif
    if (!s->block_state || !s->blocks || !s->free_blocks || !s->dirty || !s->meta || !s->ms) {
        if (s->block_state) (void)sys::munmap(s->block_state, round_page(s->region_blocks));
        if (s->blocks) (void)sys::munmap(s->blocks, round_page(s->region_blocks * sizeof(Block)));
        if (s->free_blocks) (void)sys::munmap(s->free_blocks, round_page(s->region_blocks * 4));
        if (s->dirty) (void)sys::munmap(s->dirty, round_page(s->region_blocks * 4));
        if (s->meta) (void)sys::munmap(s->meta, round_page(s->region_blocks * sizeof(BlockMeta)));
        if (s->ms) (void)sys::munmap(s->ms, MARK_STACK_FIRST * 8);
        (void)sys::munmap(reinterpret_cast<void*>(r), want + CHUNK);
        (void)sys::munmap(s, st_bytes);
        return STATUS_NO_MEMORY;
    }
    s->limit = cfg && cfg->limit ? cfg->limit : DEFAULT_LIMIT;
    s->trigger = MIN_TRIGGER;
    s->growth = GROWTH_START;
    s->last_end_us = sys::now_us();  // the first cycle runs from set-up
    s->cpu_end = 0;  // the work clock starts at 0
    s->pool_keep = POOL_MIN;
    s->fresh_ns_per_mib = FRESH_NS_PER_MIB;
    s->inc_flags = INC_PACED;
    s->inc_budget = 1;
    s->inc_live_min = INC_LIVE_MIN;
    if (cfg && cfg->stack_bottom) s->stack_bottom = reinterpret_cast<uint64_t>(cfg->stack_bottom);
    else if (&__libc_stack_end && __libc_stack_end) s->stack_bottom = reinterpret_cast<uint64_t>(__libc_stack_end);
    else s->stack_bottom = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    const char* e = getenv("TAMREL_GC_STRESS");
    s->stress = e && e[0] == '1' && e[1] == 0;

    s->ntypes = 1;  // type 0 is no type
    (void)add_type(s, {"GcVec", sizeof(GcVec), TRACE_FN, 0, trace_vec});
    s->types[T_VEC].filled = 1;  // vec_new writes every word
    (void)add_type(s, {"GcMap", sizeof(GcMap), TRACE_MAP, ref_bit(0), nullptr});
    (void)add_type(s, {"refs", 0, TRACE_ALL, 0, nullptr});
    (void)add_type(s, {"words", 0, TRACE_NONE, 0, nullptr});
    (void)add_type(s, {"map table", 0, TRACE_FN, 0, trace_map_table});
    heap.classes = reinterpret_cast<uint8_t*>(s->classes);
    heap.st = s;
    return STATUS_OK;
}

uint32_t type_new(const TypeDesc& d) {
    HeapState* s = S();
    return s ? add_type(s, d) : 0;
}

void type_filled(uint32_t type) {
    HeapState* s = S();
    if (!s || type == 0 || type >= s->ntypes) return;
    s->types[type].filled = 1;
    for (uint32_t c = 0; c < s->nclasses; c++)
        if (s->classes[c].type == type) s->classes[c].filled = 1;
}

// ---- Allocation --------------------------------------------------------------------------------

uint64_t vec_inline_class_slot(uint64_t cap) {
    if (cap < 2 || cap > VEC_INLINE_MAX) return 0;
    return reinterpret_cast<uint64_t>(&heap.sized[T_VEC][size_class(sizeof(GcVec) + cap * 8)]);
}

namespace {

// The refill of a made class whose taken word ran out, when nothing else is due (no collection by
// the pacing or the stress mode, not inside one, no step of a paced cycle): the next word taken
// straight away, without the general path's look-ups. Answers 0 when the general path must decide.
// Between two steps of a paced cycle the general path would take the word all the same, black.
inline int refill_quick(HeapState* s, uint32_t cls) {
    if (s->stress || s->in_collect) return 0;
    if (heap.since >= s->trigger &&
        (!s->inc_open || !s->inc_auto || heap.since >= s->inc_goal || inc_kib_since_step(s) >= INC_STEP_KIB))
        return 0;
    return take_word(s, cls);
}

}  // namespace

int refill_fast(AllocFast* c) {
    HeapState* s = S();
    if (!s || !c) return 0;
    const uint64_t off = reinterpret_cast<uint64_t>(c) - reinterpret_cast<uint64_t>(s->classes);
    if (off % ALLOC_CLASS_BYTES != 0 || off / ALLOC_CLASS_BYTES >= s->nclasses) return 0;
    return c->free_bits || refill_quick(s, uint32_t(off / ALLOC_CLASS_BYTES));
}

Result<void*> alloc_sized_slow(uint32_t type, uint64_t bytes) {
    HeapState* s = S();
    // The inline path's case, for builds that keep it out of line (ASan): a small record of a
    // class already made, a taken word with room (counted when taken).
    if (s && bytes - 1 < SMALL_MAX && type - 1 < s->ntypes - 1) {
        const uint16_t k = heap.sized[type][size_class(bytes)];
        if (k && (s->classes[k - 1].free_bits || refill_quick(s, k - 1u))) return {STATUS_OK, cell_pop(s->classes[k - 1])};
    }
    if (!s || type == 0 || type >= s->ntypes || s->in_collect || bytes > MAX_RECORD) return {STATUS_NO_MEMORY, nullptr};
    bytes = bytes ? (bytes + 15) & ~uint64_t(15) : MIN_CELL;
    bool collected = false;
    if (!s->in_callbacks) {
        if (s->inc_open) {
            if (s->inc_auto) inc_paced_step(s);
            else if (s->inc_flags & INC_ON) inc_advance(s);
        } else if (s->stress || heap.since >= s->trigger) {
            if ((s->inc_flags & INC_ON) || (s->inc_goal > heap.since && !s->stress)) {
                collect_now(s, inc_begin);
            } else {
                collect_now(s);
                collected = true;
            }
        }
    }
    void* p;
    if (bytes <= SMALL_MAX) {
        uint32_t sc = size_class(bytes);
        uint32_t cls = class_of(s, type, sc);
        if (cls == 0xFFFF) return {STATUS_NO_MEMORY, nullptr};
        p = alloc_small(s, cls);
        if (!p && !collected && !s->in_callbacks) {
            collect_full(s);
            p = alloc_small(s, cls);
        }
        // Counted with its word; in stress mode the rest of the word goes back, so that the next
        // allocation comes here and collects again.
        if (s->stress) word_drop(s->classes[cls]);
    } else {
        p = alloc_large(s, type, bytes);
        if (!p && !collected && !s->in_callbacks) {
            collect_full(s);
            p = alloc_large(s, type, bytes);
        }
        if (p) {
            heap.since += bytes;
            heap.records_since++;
        }
    }
    if (!p) return {STATUS_NO_MEMORY, nullptr};
    return {STATUS_OK, p};
}

Result<void*> alloc_slow(uint32_t type) {
    HeapState* s = S();
    if (!s || type >= MAX_TYPES) return {STATUS_NO_MEMORY, nullptr};
    // As in alloc_sized_slow. (fixed is null for type 0 and for types not registered.)
    AllocClass* c = static_cast<AllocClass*>(heap.fixed[type]);
    if (c && (c->free_bits || refill_quick(s, uint32_t(c - s->classes)))) return {STATUS_OK, cell_pop(*c)};
    if (type == 0 || type >= s->ntypes) return {STATUS_NO_MEMORY, nullptr};
    TypeEntry& t = s->types[type];
    if (t.cls == 0xFFFF && t.sc < NUM_SC) {
        uint32_t k = class_of(s, type, t.sc);
        if (k != 0xFFFF) {
            t.cls = k;
            heap.fixed[type] = &s->classes[k];
        }
    }
    return alloc_sized_slow(type, t.d.size);
}

uint64_t next_growth(uint64_t growth, uint64_t pause_us, uint64_t mutator_us) {
    const uint64_t cycle = pause_us + mutator_us;
    if (pause_us * GC_SHARE_DIV > cycle) {
        uint64_t by = pause_us * GC_SHARE_DIV / (cycle ? cycle : 1) + 1;
        by = by < 2 ? 2 : by > 4 ? 4 : by;
        return growth * by < GROWTH_MAX ? growth * by : GROWTH_MAX;
    }
    if (pause_us * GC_SHARE_DIV * 4 < cycle && growth > GROWTH_MIN) return growth - 1;
    return growth;
}

uint32_t fresh_page_kind(uint64_t huge_ns, uint64_t small_ns, uint64_t chunks) {
    if (huge_ns == 0) return PAGES_HUGE;
    if (small_ns == 0) return huge_ns > PAGES_SLOW_NS ? PAGES_SMALL : PAGES_HUGE;
    const uint32_t best = small_ns < huge_ns ? PAGES_SMALL : PAGES_HUGE;
    // A probe costs what the dearer kind costs: spaced by how much dearer it was, it adds about a
    // 1/PAGES_PROBE_CHUNKS share to the time of the chunks between two probes.
    const uint64_t fast = best == PAGES_SMALL ? small_ns : huge_ns, slow = best == PAGES_SMALL ? huge_ns : small_ns;
    uint64_t ratio = (slow + fast / 2) / fast;
    if (ratio > PAGES_PROBE_RATIO_MAX) ratio = PAGES_PROBE_RATIO_MAX;
    const uint64_t every = PAGES_PROBE_CHUNKS * ratio;
    return chunks % every == every - 1 ? 1 - best : best;
}

uint64_t paced_live(uint64_t live, uint64_t grown, uint64_t cycle, uint64_t trigger) {
    if (cycle == 0 || grown == 0) return live;
    if (grown >= cycle) return live + trigger;
    // In 128-bit arithmetic: a trigger of gigabytes times a growth of as many overflows.
    return live + uint64_t((unsigned __int128)trigger * grown / cycle);
}

uint64_t next_threshold(uint64_t live, uint64_t growth) {
    if (growth > GROWTH_MAX) growth = GROWTH_MAX;
    uint64_t t = live > ~uint64_t(0) / GROWTH_MAX ? ~uint64_t(0) / 2 : live * growth;
    // Twice the live size and GROWTH_EXTRA_MAX; past LARGE_LIVE, half of each further live byte.
    uint64_t cap = live > ~uint64_t(0) / 4 ? ~uint64_t(0) / 2
                   : live <= LARGE_LIVE     ? 2 * live + GROWTH_EXTRA_MAX
                                            : 2 * LARGE_LIVE + GROWTH_EXTRA_MAX + (live - LARGE_LIVE) / 2;
    if (t > cap) t = cap;
    return t > MIN_TRIGGER ? t : MIN_TRIGGER;
}

// Memory the heap already holds is refilled for the cost of zeroing it, but fresh memory costs what
// the system takes to hand it out (zeroing it at first touch; on a virtual machine several times
// the cost of tracing as many bytes), once, and then saves collections in every later cycle. A
// threshold T costs a collection (the pause P just measured) per T bytes of the allocation still
// to come, which is taken to be as much as came so far (A); bought fresh, it costs c per byte of
// it that dies: the sum is least at T = sqrt(A P / (c d)). What survives a cycle needs its memory
// however often the heap collects, so d is the share of the cycle's allocation the live size did
// not grow by (a tree being built keeps nearly all of it, and collecting it every half of its
// size found nothing to free), at least 1/FRESH_KEPT_MAX: a heap that stops growing comes back to
// the plain bound within a cycle. A cycle that kept all but 1/FRESH_GROWING_DIV of its allocation
// is not cut: the heap is being built, and the plain bound (growth times the live size) is what
// keeps the collections of a growing heap few. A cut threshold is at most FRESH_LIVE_MAX times the
// live size, or FRESH_CAP_MIN when that is more: A grows without end while the live size holds
// steady, and with it the memory held (a document's run of 2 GiB allocation at 25 MiB live held
// 290 MiB; so capped, 0.05 s less in the system and a third less resident for four collections
// more of 3 ms). Not below FRESH_CAP_MIN: a small heap that allocates fast (7 MiB live, 4.5 GiB
// allocated) collected three times as often at four times its size, every collection flushing
// the caches that keep addresses, and lost a seventh of its speed. The threshold stays at least
// `floor` (what the pool holds and a quarter of the live size), so that a growing heap is still
// traced a logarithmic number of times.
uint64_t fresh_threshold(uint64_t next, uint64_t allocated, uint64_t pause_us, uint64_t fresh_ns, uint64_t floor,
                         uint64_t grown, uint64_t cycle, uint64_t live) {
    if (fresh_ns == 0 || (cycle != 0 && grown >= cycle - cycle / FRESH_GROWING_DIV)) return next;
    double dies = cycle == 0 ? 1.0 : grown >= cycle ? 0.0 : 1.0 - double(grown) / double(cycle);
    if (dies < 1.0 / double(FRESH_KEPT_MAX)) dies = 1.0 / double(FRESH_KEPT_MAX);
    const double a = double(allocated), p = double(pause_us ? pause_us : 1) * 1000.0;
    const double t = __builtin_sqrt(a * p * double(1 << 20) / (double(fresh_ns) * dies));
    uint64_t cap = t >= double(next) ? next : uint64_t(t);
    if (live < cap / FRESH_LIVE_MAX) {
        const uint64_t most = live * FRESH_LIVE_MAX > FRESH_CAP_MIN ? live * FRESH_LIVE_MAX : FRESH_CAP_MIN;
        if (cap > most) cap = most;
    }
    if (cap < floor) cap = floor;
    return cap < next ? cap : next;
}

// The large container storage that starts at p, with its place in the address-sorted table; null
// for anything else, and while a collection runs (the mark stack may hold the address: callers
// then copy or keep the storage instead).
Large* own_storage(HeapState* s, void* p, uint64_t& pos) {
    if (!s || !p || s->in_collect || heap.marking != 0) return nullptr;
    const uint64_t w = reinterpret_cast<uint64_t>(p);
    Large* h = s->nlarge ? large_find(s, w) : nullptr;
    if (!h || reinterpret_cast<uint64_t>(h) + LARGE_HEAD != w || (h->type != T_REFS && h->type != T_WORDS))
        return nullptr;
    pos = 0;
    while (s->large[pos] != h) pos++;
    return h;
}

Result<void*> grow_storage(void* p, uint64_t bytes) {
    HeapState* s = S();
    uint64_t pos = 0;  // h's place in the address-sorted table
    Large* h = bytes <= MAX_RECORD ? own_storage(s, p, pos) : nullptr;
    if (!h) return {STATUS_NO_MEMORY, nullptr};
    bytes = (bytes + 15) & ~uint64_t(15);
    if (bytes <= h->bytes) return {STATUS_NO_MEMORY, nullptr};
    const uint64_t old_map = h->map_bytes, old_bytes = h->bytes;
    uint64_t map_bytes = round_page(LARGE_HEAD + bytes);
    if (map_bytes > old_map && !make_room(s, map_bytes - old_map)) return {STATUS_NO_MEMORY, nullptr};
    Large* nh = nullptr;
    // A kept mapping of the new size takes the record, and the old one goes to the cache for the
    // next record that grows past it: vectors grow through the same sizes, and pages already
    // backed cost a copy where added ones would fault one by one.
    if (map_bytes > old_map) {
        if (Large* k = large_reuse(s, map_bytes, true)) {
            map_bytes = k->map_bytes;
            __builtin_memcpy(static_cast<void*>(k), h, LARGE_HEAD + old_bytes);
            __builtin_memset(reinterpret_cast<uint8_t*>(k) + LARGE_HEAD + old_bytes, 0,
                             map_bytes - LARGE_HEAD - old_bytes);
            s->mapped += old_map;  // large_release takes it off again; the change is counted below
            large_release(s, h);
            nh = k;
        }
    }
    if (nh == nullptr) {
        int64_t r = map_bytes > old_map ? sys::mremap(h, old_map, map_bytes) : int64_t(reinterpret_cast<uint64_t>(h));
        if (sys::failed(r)) return {STATUS_NO_MEMORY, nullptr};
        nh = reinterpret_cast<Large*>(r);  // the pages added read as zero
    }
    nh->map_bytes = map_bytes;
    nh->bytes = bytes;
    // Back into address order.
    while (pos > 0 && s->large[pos - 1] > nh) {
        s->large[pos] = s->large[pos - 1];
        pos--;
    }
    while (pos + 1 < s->nlarge && s->large[pos + 1] < nh) {
        s->large[pos] = s->large[pos + 1];
        pos++;
    }
    s->large[pos] = nh;
    large_bounds(s);
    s->mapped += map_bytes - old_map;
    heap.since += bytes - old_bytes;
    return {STATUS_OK, reinterpret_cast<uint8_t*>(nh) + LARGE_HEAD};
}

uint32_t drop_storage(void* p) {
    HeapState* s = S();
    uint64_t pos = 0;
    Large* h = own_storage(s, p, pos);
    if (!h) return STATUS_NO_MEMORY;
    for (; pos + 1 < s->nlarge; pos++) s->large[pos] = s->large[pos + 1];
    s->nlarge--;
    s->large_sorted = s->nlarge;  // own_storage's look-up settled the table
    large_bounds(s);
    large_release(s, h);
    return STATUS_OK;
}

// ---- Barrier, roots, collection ----------------------------------------------------------------

void barrier_slow(void* obj, uint64_t* slot, uint64_t value) {
    (void)obj;
    const uint64_t old = *slot;
    *slot = value;
    heap.barrier_count++;
    // While a cycle marks, both the reference stored and the one it replaces are marked (see
    // Marking at the top of the marking code).
    HeapState* s = S();
    if (s && heap.marking == 1) {
        if (old && !(old & 1)) mark_word(s, old);
        mark_word(s, value);
    }
}

void trace_word(uint64_t w) {
    HeapState* s = S();
    if (s && heap.marking == 1) mark_word(s, w);
}

uint32_t root_add(void* slot) {
    HeapState* s = S();
    if (!s || !slot) return STATUS_NO_MEMORY;
    void* arr = s->roots;
    if (grow_array(&arr, &s->roots_cap, s->nroots, sizeof(void*), s->nroots + 1) != STATUS_OK) return STATUS_NO_MEMORY;
    s->roots = static_cast<void**>(arr);
    s->roots[s->nroots++] = slot;
    return STATUS_OK;
}

void root_remove(void* slot) {
    HeapState* s = S();
    if (!s) return;
    for (uint64_t i = s->nroots; i-- > 0;) {
        if (s->roots[i] != slot) continue;
        s->roots[i] = s->roots[--s->nroots];
        return;
    }
}

uint32_t range_add(const void* lo, const void* hi) {
    HeapState* s = S();
    if (!s || lo > hi) return STATUS_NO_MEMORY;
    void* arr = s->ranges;
    if (grow_array(&arr, &s->ranges_cap, s->nranges, sizeof(Range), s->nranges + 1) != STATUS_OK)
        return STATUS_NO_MEMORY;
    s->ranges = static_cast<Range*>(arr);
    s->ranges[s->nranges++] = {reinterpret_cast<uint64_t>(lo), reinterpret_cast<uint64_t>(hi)};
    return STATUS_OK;
}

void range_remove(const void* lo) {
    HeapState* s = S();
    if (!s) return;
    for (uint64_t i = s->nranges; i-- > 0;) {
        if (s->ranges[i].lo != reinterpret_cast<uint64_t>(lo)) continue;
        s->ranges[i] = s->ranges[--s->nranges];
        return;
    }
}

void* stack_bottom() {
    HeapState* s = S();
    return s ? reinterpret_cast<void*>(s->stack_bottom) : nullptr;
}

void set_stack_bottom(void* p) {
    HeapState* s = S();
    if (s) s->stack_bottom = reinterpret_cast<uint64_t>(p);
}

void collect() {
    HeapState* s = S();
    if (!s || s->in_collect || s->in_callbacks) return;
    s->requested = 1;
    collect_full(s);
    s->requested = 0;
}

void set_incremental(uint32_t flags, uint64_t budget) {
    HeapState* s = S();
    if (!s || s->in_collect || s->in_callbacks) return;
    if (s->inc_open && flags != s->inc_flags) collect_full(s);
    s->inc_flags = flags;
    s->inc_budget = budget ? budget : 1;
    // The next threshold stands as the last collection set it: no cycle opens ahead of it.
    if (s->inc_goal != 0) s->trigger = s->inc_goal;
    s->inc_goal = 0;
}

void set_incremental_min(uint64_t bytes) {
    if (HeapState* s = S()) s->inc_live_min = bytes == INC_LIVE_DEFAULT ? INC_LIVE_MIN : bytes;
}

int incremental_advance() {
    HeapState* s = S();
    if (!s || s->in_collect || s->in_callbacks) return 0;
    if (s->inc_open) inc_advance(s);
    else collect_now(s, inc_begin);
    return int(s->inc_open);
}

IncStats incremental_stats() {
    HeapState* s = S();
    if (!s) return IncStats{0, 0, 0, 0, 0};
    return IncStats{s->inc_cycles, s->inc_steps, s->inc_misses, s->inc_step_max_us, s->inc_open};
}

namespace {

// A registry of (fn, ctx) pairs: added at its end, removed in place keeping the order.
uint32_t callback_add(Callback* list, uint32_t& n, uint32_t max, CollectFn fn, void* ctx) {
    if (!fn || n >= max) return STATUS_NO_MEMORY;
    list[n++] = {fn, ctx};
    return STATUS_OK;
}

void callback_remove(Callback* list, uint32_t& n, CollectFn fn, void* ctx) {
    for (uint32_t i = 0; i < n; i++) {
        if (list[i].fn != fn || list[i].ctx != ctx) continue;
        for (uint32_t j = i + 1; j < n; j++) list[j - 1] = list[j];
        n--;
        return;
    }
}

}  // namespace

uint32_t on_collect(CollectFn fn, void* ctx) {
    HeapState* s = S();
    return s ? callback_add(s->callbacks, s->ncallbacks, MAX_CALLBACKS, fn, ctx) : STATUS_NO_MEMORY;
}

void on_collect_remove(CollectFn fn, void* ctx) {
    if (HeapState* s = S()) callback_remove(s->callbacks, s->ncallbacks, fn, ctx);
}

uint32_t before_mark(CollectFn fn, void* ctx) {
    HeapState* s = S();
    return s ? callback_add(s->before, s->nbefore, MAX_BEFORE_MARK, fn, ctx) : STATUS_NO_MEMORY;
}

void before_mark_remove(CollectFn fn, void* ctx) {
    if (HeapState* s = S()) callback_remove(s->before, s->nbefore, fn, ctx);
}

uint32_t on_forget(CollectFn fn, void* ctx) {
    HeapState* s = S();
    return s ? callback_add(s->forgetters, s->nforgetters, MAX_FORGET, fn, ctx) : STATUS_NO_MEMORY;
}

void on_forget_remove(CollectFn fn, void* ctx) {
    if (HeapState* s = S()) callback_remove(s->forgetters, s->nforgetters, fn, ctx);
}

void forget() {
    heap.collections++;
    HeapState* s = S();
    if (!s) return;
    s->forgets++;
    // A function may remove itself or others: run over a copy.
    Callback cbs[MAX_FORGET];
    const uint32_t n = s->nforgetters;
    for (uint32_t i = 0; i < n; i++) cbs[i] = s->forgetters[i];
    for (uint32_t i = 0; i < n; i++) cbs[i].fn(cbs[i].ctx);
}

// ---- Queries -----------------------------------------------------------------------------------

void* record_start(const void* p) {
    HeapState* s = S();
    if (!s) return nullptr;
    uint64_t w = reinterpret_cast<uint64_t>(p);
    uint32_t i;
    if (Block* b = small_find(s, w, &i)) return b->base + uint64_t(i) * b->cell;
    if (w - s->large_lo < s->large_span) {
        if (Large* h = large_find(s, w)) return reinterpret_cast<uint8_t*>(h) + LARGE_HEAD;
    }
    return nullptr;
}

int is_record(const void* p) { return record_start(p) != nullptr; }

// Out of line: start_type's fast path then saves no registers, and reaches this by a tail call.
__attribute__((noinline)) uint32_t record_type(const void* p) {
    void* r = record_start(p);
    if (!r) return 0;
    HeapState* s = S();
    uint64_t w = reinterpret_cast<uint64_t>(r);
    uint64_t off = w - reinterpret_cast<uint64_t>(s->region);
    if (off < s->region_used) return s->blocks[off >> BLOCK_SHIFT].type;
    return reinterpret_cast<Large*>(w - LARGE_HEAD)->type;
}

// A record start of the small-block region finds its type by its block alone; the rest search.
uint32_t start_type(const void* r) {
    HeapState* s = S();
    if (!s) return 0;
    uint64_t off = reinterpret_cast<uint64_t>(r) - reinterpret_cast<uint64_t>(s->region);
    if (off < s->region_used) return s->blocks[off >> BLOCK_SHIFT].type;
    return record_type(r);
}

uint64_t record_size(const void* p) {
    void* r = record_start(p);
    if (!r) return 0;
    HeapState* s = S();
    uint64_t w = reinterpret_cast<uint64_t>(r);
    uint64_t off = w - reinterpret_cast<uint64_t>(s->region);
    if (off < s->region_used) return s->blocks[off >> BLOCK_SHIFT].cell;
    return reinterpret_cast<Large*>(w - LARGE_HEAD)->bytes;
}

Stats stats() {
    Stats r = {};
    HeapState* s = S();
    r.collections = heap.collections;
    r.full_collections = heap.collections;
    if (!s) return r;
    r.collections -= s->forgets;
    r.full_collections -= s->forgets;
    uint64_t pending_bytes, pending_records;
    words_pending(s, &pending_bytes, &pending_records);
    const uint64_t since = heap.since - pending_bytes, records_since = heap.records_since - pending_records;
    r.live_bytes = s->live_after + since;
    r.live_records = s->live_records_after + records_since;
    r.heap_bytes = s->mapped - s->pooled * BLOCK;
    r.pooled_bytes = s->pooled * BLOCK;
    r.limit = s->limit;
    r.pool_bound_bytes = s->pool_keep;
    r.trigger_bytes = s->inc_goal ? s->inc_goal : s->trigger;
    r.growth = s->growth;
    r.pause_total_us = s->pause_total_us;
    r.pause_max_us = s->pause_max_us;
    r.allocated_bytes = s->allocated_bytes + since;
    r.allocated_records = s->allocated_records + records_since;
    r.fresh_bytes = s->fresh_bytes;
    r.returned_bytes = s->returned_bytes;
    r.fresh_small_bytes = s->small_bytes;
    return r;
}

void census(CensusFn fn, void* ctx) {
    HeapState* s = S();
    if (!s || !fn) return;
    // Counted by allocation class (one type, one cell size); the blocks of a class are many.
    uint64_t counts[MAX_CLASSES];
    for (uint32_t c = 0; c < s->nclasses; c++) counts[c] = 0;
    for (uint64_t bi = 0; bi < s->region_top; bi++) {
        if (s->block_state[bi] != BS_USED) continue;
        const Block* b = &s->blocks[bi];
        uint64_t n = 0;
        for (uint32_t wi = 0; wi < BITMAP_WORDS; wi++) n += bit_count(b->alloc[wi]);
        if (b->cls < s->nclasses) counts[b->cls] += n;
    }
    for (uint32_t c = 0; c < s->nclasses; c++) counts[c] -= bit_count(s->classes[c].free_bits);
    for (uint32_t c = 0; c < s->nclasses; c++)
        if (counts[c]) fn(ctx, s->types[s->classes[c].type].d.name, s->classes[c].cell, counts[c]);
    uint64_t large_n[MAX_TYPES], large_bytes[MAX_TYPES];
    for (uint32_t t = 0; t < MAX_TYPES; t++) large_n[t] = large_bytes[t] = 0;
    for (uint64_t i = 0; i < s->nlarge; i++) {
        const uint32_t t = s->large[i]->type;
        if (t >= MAX_TYPES) continue;
        large_n[t]++;
        large_bytes[t] += s->large[i]->bytes;
    }
    for (uint32_t t = 0; t < MAX_TYPES; t++)
        if (large_n[t]) fn(ctx, s->types[t].d.name, 0, large_bytes[t]);  // bytes, not records
}

void reset_pause_max() {
    if (HeapState* s = S()) s->pause_max_us = 0;
}

void set_limit(uint64_t bytes) {
    if (HeapState* s = S()) s->limit = bytes ? bytes : DEFAULT_LIMIT;
}

void set_clock(ClockFn fn) {
    if (HeapState* s = S()) {
        s->clock = fn;
        s->cpu_end = pace_clock(s);  // the cycle under way is timed on the new clock from here
    }
}

void set_fresh_cost(uint64_t ns_per_mib) {
    if (HeapState* s = S()) s->fresh_ns_per_mib = ns_per_mib == FRESH_COST_DEFAULT ? FRESH_NS_PER_MIB : ns_per_mib;
}

void set_mark_stack_limit(uint64_t entries) {
    if (HeapState* s = S()) {
        s->ms_limit = entries ? entries : ~uint64_t(0);
        ms_room_update(s);
    }
}

void set_plain_marking(int on) {
    HeapState* s = S();
    if (!s) return;
#if defined(__x86_64__)
    __builtin_cpu_init();
    s->bmi = !on && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
    (void)on;
#endif
}

void set_follow_max(uint64_t bytes) {
    if (HeapState* s = S()) s->follow_max = bytes == FOLLOW_DEFAULT ? FOLLOW_HEAP_MAX : bytes;
}

int stress() { return heap.st && heap.st->stress ? 1 : 0; }

void set_stress(int on) {
    if (HeapState* s = S()) {
        s->stress = on ? 1 : 0;
        if (s->stress) words_drop(s);
    }
}

}  // namespace gc
