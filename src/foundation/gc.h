// The collected heap: records of the document, of style and of scripts.
//
// A non-moving mark-and-sweep collector over records allocated by record type.
//
// Set-up. `gc::heap_init(cfg)` maps the heap (cfg may be null for the defaults) and answers 0, or
// 1 when the address space cannot be had; a second call answers 0 and changes nothing. With
// TAMREL_GC_STRESS=1 in the environment at set-up, every allocation collects first.
//
// Types. `gc::type_new(desc)` registers a record type: its size and how to find its references
// (a map of reference words, every word, none, or a trace function calling `gc::trace_word`).
// Records are never freed one by one (save the large storage a vector's owner gives back with
// `vec_release`); what nothing reaches is reclaimed by a collection. A reference word of a record
// (by its map, every word, or a vector's element) points at an even address: odd words there are
// plain words (a script's small integers) and are not looked up.
//   uint32_t t = gc::type_new({"Strand", sizeof(Strand), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
//   Result<Strand*> r = gc::make<Strand>(t);       // zero-filled; status 1 when the heap is full
// A type whose every maker writes each word of a new record before anything allocates again (so
// before any collection can see it) is marked with `gc::type_filled(t)`: its cells are handed
// out as the last record left them, saving the zeroing of words about to be written.
// The common case of an allocation (a small record, a cell left in the word its class has taken)
// is inline in the caller: a bit pop. The cells of a taken word are counted, and their allocation
// bits set, when the word is taken (the ones not handed out are taken off again before a
// collection, and left out of the figures and the queries), so a collection comes due only as a
// class takes its next word; stress mode and a collection under way leave no word taken.
//
// Stores. Every store of a reference into a record goes through the write barrier:
//   gc::set(s, &s->next, other);
// Word fields that are not references may be written directly.
//
// Roots. The native stack and the registers are scanned conservatively (a word pointing anywhere
// inside a record keeps it). Further roots: `gc::root_add(&slot)` for a reference slot outside
// the heap, `gc::range_add(lo, hi)` for another stack's live range (fibers), and
// `gc::set_stack_bottom(p)` to swap the scanned stack. Page memory (Buf, CpBuf) is never scanned:
// a reference kept only there is not seen.
//
// Collection. Allocation collects when the bytes allocated since the last collection pass a
// threshold: the live size times a growth factor (GROWTH_MIN to GROWTH_MAX; the part beyond twice
// the live size at most GROWTH_EXTRA_MAX, and past LARGE_LIVE bytes of live size only half of each
// further byte, so that a large page's heap does not triple before it collects), at least
// MIN_TRIGGER, and at least the empty blocks the collection kept, which are filled again at no
// cost in memory. A collection's cost follows what
// survives it, so a heap that keeps what it allocates (a parser building a tree) costs a trace of
// its live size per cycle: the factor grows two to four times (by how far the share was over)
// after a collection that took more than 1/GC_SHARE_DIV of the time since the one before, and
// steps back down by one after one that took less than a quarter of that (`gc::next_growth`).
// Only collections the heap started itself steer it. The times are not read from a clock but
// counted in bytes: a byte allocated stands for PACE_MUTATOR_NS_PER_MIB of script work, a live
// byte a collection traces for PACE_MARK_NS_PER_MIB, and fresh memory costs FRESH_NS_PER_MIB, so
// that a run collects at the same points every time, whatever the machine's load or speed.
// Fresh memory is not free: the heap takes what the system needs to hand it out into account and cuts the
// threshold to where collecting more often costs as much as the fresh memory a larger one would
// take and then leave empty (at least a quarter of the live size, and at least what the pool holds,
// which is refilled for the cost of zeroing it; at most FRESH_LIVE_MAX times the live size or
// FRESH_CAP_MIN, as the square root of all the allocation so far keeps rising while a run's live
// size holds steady: a document of 25 MiB live held 290 MiB of blocks); memory taken for records
// that survive is not counted against it, so a heap that keeps what it allocates collects less
// often while it grows. `gc::collect()` collects at once. Once a collection found INC_LIVE_MIN
// bytes live, the next marks in steps between allocations, opened ahead of its threshold
// (INC_PACED under set_incremental): the pause left is the sweep and a last marking of the roots.
//
// Memory. Empty blocks stay mapped after a collection up to the next threshold (at least
// POOL_MIN; for a collection the heap started itself, the largest of its last four, as the live
// size found depends on where in a task a collection lands), so that the allocations that follow
// reuse them without new pages; what lies well beyond (a quarter and 8 MiB more) is given back in
// whole 2 MiB chunks, so that a huge page is never split, as is what the limit needs; a
// `gc::collect()` gives back down to its own threshold. Memory taken back after it was given back
// comes a whole chunk at a time. A record is
// zeroed only when its cell held another before: pages fresh from the system are zero already.
// Fresh memory is made ready 2 MiB at a time, so the resident size may pass the counted bytes by
// up to that much: on huge pages where the system offers them, unless small pages prove faster to
// get (a virtual machine whose host takes back free huge pages hands them out again several
// times slower than small ones, while pages freed a moment ago come back at once; the heap times
// each chunk and, now and then, the kind it does not use, as `gc::fresh_page_kind` tells).
//
// The count of completed collections is readable by address (`gc::collections_addr()`), and
// functions registered with `gc::on_collect` run after every collection (caches that keep raw
// addresses flush there). Callbacks may allocate but never cause a collection; trace functions
// must not allocate. `gc::stats()` gives the figures of the diagnostics report.
//
// Collected containers: `GcVec` (growable vector of references or plain words) and `GcMap`
// (u64 key to reference or word). Making and growing answer 0 or status 1. Their storage is a
// record of its own, replaced when it grows (a vector's first element lives in the vector itself
// until a second one comes, and the storage of up to VEC_INLINE_MAX words asked for by
// `vec_new_cap` follows the vector in its own record until it outgrows it): read elements through
// the accessors, and keep no address of an element across an allocation.
//
// Under AddressSanitizer the cells of reclaimed records are poisoned, so a reference the
// collector could not see fails at its next use (run with detect_stack_use_after_return=0).
#pragma once
#include <cstdint>

#include "foundation/result.h"

namespace gc {

// How the collector finds the references inside a record of a type.
enum TraceKind : uint8_t {
    TRACE_NONE = 0,  // plain words only
    TRACE_MAP = 1,   // bit i of ref_map set: word i (byte offset 8*i) is a reference; words 0..63
    TRACE_ALL = 2,   // every word is a reference (or null)
    TRACE_FN = 3,    // trace(record, bytes) calls gc::trace_word for each reference it holds;
                     // bytes is the allocated size, at least the size asked for (the rest is zero)
};

using TraceFn = void (*)(void* record, uint64_t bytes);

struct TypeDesc {
    const char* name;  // for diagnostics
    uint64_t size;     // record size in bytes; 0 for types allocated only with alloc_sized
    uint8_t kind;      // TraceKind
    uint64_t ref_map;  // TRACE_MAP: which words are references
    TraceFn trace;     // TRACE_FN
};

constexpr uint64_t DEFAULT_LIMIT = 4ull << 30;  // bytes of records the heap may hold
// Collection pacing (see the top): bytes allocated between collections per live byte, and the
// collections' target share of the time.
constexpr uint64_t MIN_TRIGGER = 32ull << 20;
constexpr uint64_t GROWTH_MIN = 1;
constexpr uint64_t GROWTH_START = 2;
constexpr uint64_t GROWTH_MAX = 16;
constexpr uint64_t GROWTH_EXTRA_MAX = 256ull << 20;
constexpr uint64_t LARGE_LIVE = 256ull << 20;
constexpr uint64_t GC_SHARE_DIV = 32;
// The work the pacing counts in place of time (see the top): script work per MiB allocated,
// tracing per live MiB, and the system's work per MiB of fresh memory (page faults and zeroing).
constexpr uint64_t PACE_MUTATOR_NS_PER_MIB = 1'300'000;
constexpr uint64_t PACE_MARK_NS_PER_MIB = 350'000;
constexpr uint64_t FRESH_NS_PER_MIB = 300'000;
// Empty blocks kept mapped after a collection: up to the next threshold (see above), or POOL_MIN
// bytes when that is more (the least a collection cycle allocates).
constexpr uint64_t POOL_MIN = MIN_TRIGGER;

struct HeapConfig {
    uint64_t limit;      // heap limit in bytes; 0 for DEFAULT_LIMIT
    void* stack_bottom;  // highest address of the native stack; null to find it
};

constexpr uint32_t MAX_TYPES = 1024;
constexpr uint64_t SMALL_MAX = 4096;  // larger records get a mapping of their own
constexpr uint32_t NUM_SIZE_CLASSES = 28;

// What the inline allocation path reads of an allocation class (one type, one cell size): the
// cells of the bitmap word it has taken, handed out lowest first. The class's other fields follow
// it in a record of ALLOC_CLASS_BYTES.
struct AllocFast {
    uint64_t free_bits;    // cells of the taken word not handed out yet
    uint64_t* alloc_word;  // the taken word's allocation bits, set for all its cells while taken
    uint8_t* word_base;    // address of the taken word's cell 0
    uint64_t cell;         // cell bytes
};
constexpr uint64_t ALLOC_CLASS_BYTES = 64;

// The process-wide heap record. The fields before `collections` keep their places: the
// JIT's fast barrier reads `marking` and bumps `barrier_count` at fixed offsets.
struct Heap {
    uint64_t marking;        // cycle word: 0 idle, 1 marking, 2 sweeping
    uint64_t barrier_count;  // stores through the barrier's plain path
    uint64_t collections;    // completed collections and gc::forget calls: the caches' epoch
    struct HeapState* st;    // everything else; null before heap_init
    // The allocation fast path (alloc, alloc_sized), kept here so that it needs no other load.
    uint64_t since;          // bytes allocated since the last collection, the cells of taken words
                             // counted whole (see the top)
    uint64_t records_since;  // records allocated since the last collection, counted the same way
    uint8_t* classes;        // the allocation classes, ALLOC_CLASS_BYTES apart
    AllocFast* fixed[MAX_TYPES];  // a fixed-size small type's class once made, else null
    uint16_t sized[MAX_TYPES][NUM_SIZE_CLASSES];  // (type, size class): its class index + 1, 0 none yet
};
// The size class of a small record by (bytes + 15) / 16.
struct SizeClassTable {
    uint8_t of[SMALL_MAX / 16 + 1];
};
extern const SizeClassTable size_classes;
constexpr uint64_t HEAP_MARKING_OFFSET = 0;
constexpr uint64_t HEAP_BARRIER_COUNT_OFFSET = 8;
constexpr uint64_t HEAP_COLLECTIONS_OFFSET = 16;

extern Heap heap;

[[nodiscard]] uint32_t heap_init(const HeapConfig* cfg);
inline bool heap_ready() { return heap.st != nullptr; }

// Types. Answers the type id (1 and up), or 0 when the registry is full or the description bad.
uint32_t type_new(const TypeDesc& d);
// Marks type t filled (see the top); before its first allocation. Ignored for an unknown type.
void type_filled(uint32_t type);
constexpr uint64_t ref_bit(uint32_t word) { return uint64_t(1) << word; }

// Allocation. Records are zero-filled (save those of a filled type) and 16-byte aligned. Status 1 when the heap is exhausted
// (after a collection), and for a type that was never registered or an allocation from inside a
// trace function.
Result<void*> alloc_slow(uint32_t type);
Result<void*> alloc_sized_slow(uint32_t type, uint64_t bytes);
#if defined(__SANITIZE_ADDRESS__)
#define GC_INLINE_ALLOC 0  // under ASan each cell is unpoisoned when handed out: out of line
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GC_INLINE_ALLOC 0
#endif
#endif
#ifndef GC_INLINE_ALLOC
#define GC_INLINE_ALLOC 1
#endif
// For allocation in generated code: the class whose inline record is c given a taken word with
// room when it has none, as the slow path's first step takes one (never a collection or a marking
// step, nothing while one is due or in stress mode; black while a paced cycle marks). 1 when c has
// cells then.
int refill_fast(AllocFast* c);
// The next cell of a class whose taken word has room; else null.
inline void* alloc_fast(AllocFast* c) {
#if GC_INLINE_ALLOC
    const uint64_t f = c->free_bits;
    if (__builtin_expect(f == 0, 0)) return nullptr;
    const uint64_t i = uint64_t(__builtin_ctzll(f));
    c->free_bits = f & (f - 1);
    return c->word_base + i * c->cell;
#else
    (void)c;
    return nullptr;
#endif
}
// The same for a class whose taken word is known to have room (free_bits tested by the caller).
inline void* alloc_taken(AllocFast* c) {
    const uint64_t f = c->free_bits;
    c->free_bits = f & (f - 1);
    return c->word_base + uint64_t(uint32_t(__builtin_ctzll(f))) * c->cell;
}
inline Result<void*> alloc(uint32_t type) {
    if (__builtin_expect(type < MAX_TYPES, 1)) {
        if (AllocFast* c = heap.fixed[type]) {
            if (void* p = alloc_fast(c)) return {STATUS_OK, p};
        }
    }
    return alloc_slow(type);
}
inline Result<void*> alloc_sized(uint32_t type, uint64_t bytes) {
    if (__builtin_expect(bytes - 1 < SMALL_MAX && type < MAX_TYPES, 1)) {
        if (const uint16_t k = heap.sized[type][size_classes.of[(bytes + 15) / 16]]) {
            AllocFast* c = reinterpret_cast<AllocFast*>(heap.classes + (k - 1u) * ALLOC_CLASS_BYTES);
            if (void* p = alloc_fast(c)) return {STATUS_OK, p};
        }
    }
    return alloc_sized_slow(type, bytes);
}
// The containers' growth: the storage record p (large, of the internal refs or words type, and
// referenced by its one owner alone) grown to `bytes` with its words kept, in place or moved
// without a copy; the old address is gone. Status 1 when that cannot be done (a small record, a
// collection under way, no memory): p then stays as it was and the caller copies instead.
Result<void*> grow_storage(void* p, uint64_t bytes);
// The containers' release: such a large storage record given back to the system at once; answers
// 0, or 1 when p is none (a small record waits for the next collection).
uint32_t drop_storage(void* p);
template <class T>
inline Result<T*> make(uint32_t type) {
    Result<void*> r = alloc(type);
    return Result<T*>{r.status, static_cast<T*>(r.value)};
}

// The write barrier. Every store of a reference into a heap record goes through it, so that
// incremental or generational marking can be added behind this one call point. While no
// collection is under way it stores and counts.
void barrier_slow(void* obj, uint64_t* slot, uint64_t value);
template <class F, class V>
inline void set(void* obj, F* slot, V value) {
    static_assert(sizeof(F) == 8, "references are 8-byte words");
    if (heap.marking != 0) {
        F f = value;
        uint64_t w;
        __builtin_memcpy(&w, &f, 8);
        barrier_slow(obj, reinterpret_cast<uint64_t*>(slot), w);
        return;
    }
    *slot = value;
    heap.barrier_count++;
}

// The barrier for the first stores into a record the caller has just allocated, before anything
// else can reference it: a fresh record is young and unmarked, so it needs neither a remembered
// store nor the count of plain stores; only a collection marking meanwhile (its own callbacks)
// still takes the slow path.
template <class F, class V>
inline void set_fresh(void* obj, F* slot, V value) {
    static_assert(sizeof(F) == 8, "references are 8-byte words");
    if (heap.marking != 0) {
        F f = value;
        uint64_t w;
        __builtin_memcpy(&w, &f, 8);
        barrier_slow(obj, reinterpret_cast<uint64_t*>(slot), w);
        return;
    }
    *slot = value;
}

// The barrier for a run of n stores into consecutive words of one record: words[i] into slots[i]
// (the two runs must not overlap). While no collection is under way it copies and counts them all.
inline void set_run(void* obj, uint64_t* slots, const uint64_t* words, uint64_t n) {
    if (heap.marking != 0) {
        for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &slots[i], words[i]);
        return;
    }
    for (uint64_t i = 0; i < n; i++) slots[i] = words[i];
    heap.barrier_count += n;
}

// set_run for two runs inside one record that may overlap (elements moved within their vector):
// the words move as memmove moves them, each store through the barrier while a collection is
// under way.
inline void set_move(void* obj, uint64_t* to, const uint64_t* from, uint64_t n) {
    if (heap.marking != 0) {
        if (to < from) {
            for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &to[i], from[i]);
        } else {
            for (uint64_t i = n; i > 0; i--) barrier_slow(obj, &to[i - 1], from[i - 1]);
        }
        return;
    }
    __builtin_memmove(to, from, n * sizeof(uint64_t));
    heap.barrier_count += n;
}

// The barrier for n stores of one word into consecutive slots of one record, counted at once
// as set_run counts (a count bumped per store would chain every store through memory).
inline void set_fill(void* obj, uint64_t* slots, uint64_t word, uint64_t n) {
    if (heap.marking != 0) {
        for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &slots[i], word);
        return;
    }
    for (uint64_t i = 0; i < n; i++) slots[i] = word;
    heap.barrier_count += n;
}

// set_run and set_fill for slots `stride` words apart (records of interleaved fields).
inline void set_run_strided(void* obj, uint64_t* slots, uint64_t stride, const uint64_t* words, uint64_t n) {
    if (heap.marking != 0) {
        for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &slots[i * stride], words[i]);
        return;
    }
    for (uint64_t i = 0; i < n; i++) slots[i * stride] = words[i];
    heap.barrier_count += n;
}
inline void set_fill_strided(void* obj, uint64_t* slots, uint64_t stride, uint64_t word, uint64_t n) {
    if (heap.marking != 0) {
        for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &slots[i * stride], word);
        return;
    }
    for (uint64_t i = 0; i < n; i++) slots[i * stride] = word;
    heap.barrier_count += n;
}

// set_run for stores scattered over one record: words[i] into slots[index[i] * stride] (a
// literal's values into the table slots its keys took), one test for all while no collection is
// under way.
inline void set_scatter(void* obj, uint64_t* slots, const uint8_t* index, uint64_t stride, const uint64_t* words,
                        uint64_t n) {
    if (heap.marking != 0) {
        for (uint64_t i = 0; i < n; i++) barrier_slow(obj, &slots[index[i] * stride], words[i]);
        return;
    }
    for (uint64_t i = 0; i < n; i++) slots[index[i] * stride] = words[i];
    heap.barrier_count += n;
}

// Inside a TRACE_FN: report one word that may be a reference (null and non-heap words are ignored).
void trace_word(uint64_t w);
inline void trace(const void* p) { trace_word(reinterpret_cast<uint64_t>(p)); }

// Roots.
[[nodiscard]] uint32_t root_add(void* slot);  // slot: address of a reference word
void root_remove(void* slot);
[[nodiscard]] uint32_t range_add(const void* lo, const void* hi);  // scanned conservatively
void range_remove(const void* lo);
void* stack_bottom();
void set_stack_bottom(void* p);

// Collection.
void collect();
inline const uint64_t* collections_addr() { return &heap.collections; }
using CollectFn = void (*)(void* ctx);
[[nodiscard]] uint32_t on_collect(CollectFn fn, void* ctx);  // at most MAX_CALLBACKS
void on_collect_remove(CollectFn fn, void* ctx);
constexpr uint32_t MAX_CALLBACKS = 64;
// Functions registered with `gc::before_mark` run at the start of every collection, before any
// root is read: an owner of stack memory the scan would take whole clears the words it knows are
// dead there (frames already left), an owner of a slot it knows to be dead empties it. They must
// not allocate.
[[nodiscard]] uint32_t before_mark(CollectFn fn, void* ctx);  // at most MAX_BEFORE_MARK
void before_mark_remove(CollectFn fn, void* ctx);
constexpr uint32_t MAX_BEFORE_MARK = 16;
// `gc::forget()` makes every cache that trusts an object's shape version while it is unchanged
// forget, with no collection: it advances the collection count, so that what is stamped with it
// stops answering, and runs the functions registered with `gc::on_forget`. These only drop
// entries (they may neither allocate nor sweep) and run at any point of the mutator, also where no
// allocation could collect. A collection runs the on_collect ones, which forget as much.
[[nodiscard]] uint32_t on_forget(CollectFn fn, void* ctx);  // at most MAX_FORGET
void on_forget_remove(CollectFn fn, void* ctx);
constexpr uint32_t MAX_FORGET = MAX_CALLBACKS;
void forget();

// Queries.
int is_record(const void* p);        // 1 when p points at or into a live record
void* record_start(const void* p);   // the record p points into, null when none
uint32_t record_type(const void* p); // its type, 0 when none
uint32_t start_type(const void* r);  // the type of a live record given its start, as value words are
uint64_t record_size(const void* p); // its allocated size in bytes, 0 when none

struct Stats {
    uint64_t collections;
    uint64_t full_collections;   // every collection is full today
    uint64_t live_bytes;         // after the last collection, plus what was allocated since
    uint64_t live_records;
    uint64_t heap_bytes;         // mapped and holding records
    uint64_t pooled_bytes;       // mapped, empty, kept for reuse: at most pool_bound_bytes after
                                 // gc::collect (a quarter and 8 MiB more after the heap's own
                                 // collections), and given back when the limit needs it
    uint64_t limit;
    uint64_t pool_bound_bytes;   // what the last collection could keep: its next threshold, or POOL_MIN
    uint64_t trigger_bytes;      // bytes to allocate from the last collection to the next
    uint64_t growth;             // the growth factor
    uint64_t pause_total_us;
    uint64_t pause_max_us;       // longest pause since the last reset_pause_max (a paced cycle: its
                                 // end; its steps are in IncStats)
    uint64_t allocated_bytes;    // over the whole run
    uint64_t allocated_records;
    uint64_t fresh_bytes;        // block memory taken from the system over the run (first use or
                                 // taken back after it was given back)
    uint64_t returned_bytes;     // block memory given back to the system over the run
    uint64_t fresh_small_bytes;  // of the fresh bytes, those made ready on small pages
};
Stats stats();
// The census of the diagnostics report: fn(ctx, type name, cell bytes, records) once for each
// (type, cell size) that holds records, and once for each type's large records with cell 0 and
// their bytes in place of the count; after a gc::collect() it counts what survived. The callback
// must not allocate.
using CensusFn = void (*)(void* ctx, const char* type, uint64_t cell, uint64_t records);
void census(CensusFn fn, void* ctx);
// The live size the collection after one that found `live` bytes is expected to find, when the
// `grown` bytes the live size grew by of the `cycle` bytes allocated since the one before stay in
// the same share of the `trigger` bytes allocated next: what decides whether it marks in steps.
uint64_t paced_live(uint64_t live, uint64_t grown, uint64_t cycle, uint64_t trigger);
// The bytes to allocate after a collection that found `live` bytes, for a growth factor (above).
uint64_t next_threshold(uint64_t live, uint64_t growth);
// The growth factor after a collection that took pause_us, mutator_us after the one before (above).
uint64_t next_growth(uint64_t growth, uint64_t pause_us, uint64_t mutator_us);
// The threshold cut to what fresh memory is worth (above), from `next` (next_threshold), the bytes
// allocated over the run, the pause just measured, fresh memory's cost in ns per MiB (0: free, the
// threshold stays `next`), the least it may be cut to, and of the `cycle` bytes allocated since the
// collection before, the `grown` bytes the live size grew by: fresh memory bought for records that
// stay costs nothing that collecting sooner would save, so such a cycle's threshold is cut less:
// up to twice as high (the square root of FRESH_KEPT_MAX) when most of it stays, and not at all
// when all but 1/FRESH_GROWING_DIV of it stayed (a heap being built: its collections free
// next to nothing, and each traces all it built so far). A cut threshold is at most
// FRESH_LIVE_MAX times `live`, the live size found, or FRESH_CAP_MIN when that is more (the floor
// still holds).
constexpr uint64_t FRESH_KEPT_MAX = 4;
constexpr uint64_t FRESH_GROWING_DIV = 8;
constexpr uint64_t FRESH_LIVE_MAX = 4;
constexpr uint64_t FRESH_CAP_MIN = 128ull << 20;
uint64_t fresh_threshold(uint64_t next, uint64_t allocated, uint64_t pause_us, uint64_t fresh_ns, uint64_t floor,
                         uint64_t grown, uint64_t cycle, uint64_t live);
// The kind of pages the next chunk of fresh memory asks for, from what the last chunk of each
// kind cost (ns per MiB, 0 while none was timed) and the count of chunks made so far: huge pages
// first; small ones once huge ones cost more than PAGES_SLOW_NS; then the cheaper, with one chunk
// of the other kind to time it again every PAGES_PROBE_CHUNKS chunks times how many times dearer
// it was (at most PAGES_PROBE_RATIO_MAX): a huge page the host must back first costs ten small
// ones, and a probe every 32 chunks then took a fifth of the fresh memory's time.
constexpr uint32_t PAGES_HUGE = 0;
constexpr uint32_t PAGES_SMALL = 1;
constexpr uint64_t PAGES_SLOW_NS = 500'000;  // half a millisecond per MiB: 2 GB/s
constexpr uint64_t PAGES_PROBE_CHUNKS = 32;
constexpr uint64_t PAGES_PROBE_RATIO_MAX = 16;
uint32_t fresh_page_kind(uint64_t huge_ns, uint64_t small_ns, uint64_t chunks);
void reset_pause_max();
void set_limit(uint64_t bytes);
// Incremental marking. A cycle opens with the roots greyed; each step traces at most `budget`
// records; the mutator runs between steps under the barrier, and records made meanwhile are
// marked. When a step finds nothing left to trace the roots are marked again, marking drains and
// the heap is swept. INC_PACED (the default): once the collection after one is expected to find
// at least INC_LIVE_MIN bytes live (paced_live: the live size found, plus the share of the next
// threshold that stays if the live size keeps growing as it did), it opens a cycle when
// 1/INC_LEAD_DIV of its threshold is still to allocate, and an allocation slow path takes a step
// once INC_STEP_KIB were allocated since the last one: as many records per KiB as trace the
// live records of the last collection (and the records allocated since, by the share of the
// last cycle's that stayed, in 1/INC_KEPT_ONE) INC_PACE times over in that room (at least
// INC_STEP_MIN); reaching the threshold ends the cycle at once. A smaller heap stops the world.
// Tests only: INC_ON: an allocation's slow path opens a cycle where it would collect and takes a
// step of `budget` while one is open (stress mode: at every allocation); with neither, only
// incremental_advance drives cycles. INC_CHECK: before that sweep the heap is marked again from
// scratch, and a reachable record the cycle left unmarked is counted as a miss (and kept);
// INC_ABORT: a miss ends the process with a message. A change finishes an open cycle; 0 leaves
// stop-the-world collections only.
constexpr uint32_t INC_ON = 1;
constexpr uint32_t INC_CHECK = 2;
constexpr uint32_t INC_ABORT = 4;
constexpr uint32_t INC_PACED = 8;
constexpr uint64_t INC_LIVE_MIN = 48ull << 20;
constexpr uint64_t INC_LEAD_DIV = 4;
// Twice: marking ends about halfway through the room, and the cycle collects close to its
// threshold (at four times it ended a quarter in, and each cycle came that much sooner).
constexpr uint64_t INC_PACE = 2;
// A step every 64 KiB of at least 4096 records (a fifth of a millisecond), or of 1/INC_STEP_FEW
// of the records the cycle expects to trace when that is less (a small heap still marks in a
// few dozen steps): each step starts its prefetch line empty and finds the marking's bits out of
// the cache, and a splay tree's cycle marked in steps a quarter of that size took a twelfth longer.
constexpr uint64_t INC_STEP_KIB = 64;
constexpr uint64_t INC_STEP_MIN = 4096;
constexpr uint64_t INC_STEP_FEW = 32;
constexpr uint64_t INC_KEPT_ONE = 1024;
void set_incremental(uint32_t flags, uint64_t budget);
// Tests and tools only: the live size from which INC_PACED cycles are paced, in place of
// INC_LIVE_MIN; INC_LIVE_DEFAULT goes back to that.
constexpr uint64_t INC_LIVE_DEFAULT = ~uint64_t(0);
void set_incremental_min(uint64_t bytes);
// Tests only: opens a cycle when none is open, else takes one step (which may end it); answers 1
// while a cycle is open after it.
int incremental_advance();
struct IncStats {
    uint64_t cycles;  // incremental cycles finished
    uint64_t steps;
    uint64_t misses;  // reachable records the check found unmarked, over the run
    uint64_t step_max_us;  // the longest step
    uint32_t open;
};
IncStats incremental_stats();
int stress();                 // 1 when collecting at every allocation
void set_stress(int on);      // tests and tools only
void set_mark_stack_limit(uint64_t entries);  // tests only: forces the overflow path; 0 lifts it
// Tests only: 1 marks with the loop built for any x86-64 processor even where the one for
// processors with BMI1 and BMI2 could run; 0 goes back to the processor's own.
void set_plain_marking(int on);
// Tests only: the heap size (bytes of blocks in use) up to which marking follows the word of a
// record of one reference word at once rather than through a queue that fetches it first (0:
// always queued);
// FOLLOW_DEFAULT goes back to the collector's own bound.
constexpr uint64_t FOLLOW_DEFAULT = ~uint64_t(0);
void set_follow_max(uint64_t bytes);
// Tests only: the cost of fresh memory the pacing assumes, in ns per MiB (0: free), in place of
// FRESH_NS_PER_MIB; FRESH_COST_DEFAULT goes back to that.
constexpr uint64_t FRESH_COST_DEFAULT = ~uint64_t(0);
void set_fresh_cost(uint64_t ns_per_mib);
// Tests only: the clock (microseconds) pacing reads, in place of the work counted in bytes; null
// goes back to it. A collection the heap starts itself reads it as it starts and when it has
// swept, and every collection as it ends (none in stress mode).
using ClockFn = uint64_t (*)();
void set_clock(ClockFn fn);

// Growable vectors. VEC_REFS elements are references (traced), VEC_WORDS plain words.
// Removing element 0 moves the rest down in meaning; it costs O(1): the live elements start at
// `head` in the storage and are moved down only when the vector has to grow.
constexpr uint64_t VEC_REFS = 0;
constexpr uint64_t VEC_WORDS = 1;
constexpr uint64_t VEC_MAX_LEN = uint64_t(1) << 31;  // elements a vector holds at most (16 GiB)
// Storage of up to this many words, asked for when the vector is made, lies in the vector's own
// record after its fields: one record to make and to trace in place of two (an array literal).
constexpr uint64_t VEC_INLINE_MAX = 16;
struct GcVec {
    uint64_t* data;  // storage record, null while nothing was appended; `one` while it holds one word
    uint32_t len;
    uint32_t cap;    // words of storage
    uint32_t head;   // storage index of element 0
    uint32_t kind;
    uint64_t one;    // the storage of a vector that never held more than one element (most do not)
};
Result<GcVec*> vec_new(uint64_t kind);
// A vector with storage for cap words made at once (a size known beforehand: no growth steps);
// up to VEC_INLINE_MAX words in the vector's own record.
Result<GcVec*> vec_new_cap(uint64_t kind, uint64_t cap);
// A vector with storage for cap words (at least n) holding words[0..n): vec_new_cap and
// vec_append in one step (a literal's elements). words must not lie in a record made here.
Result<GcVec*> vec_new_from(uint64_t kind, const uint64_t* words, uint64_t n, uint64_t cap);
// For generated code that makes such a vector in line: the address of the class index + 1 the
// heap keeps for a vector with storage for cap (2 .. VEC_INLINE_MAX) words in its own record,
// 0 for other sizes.
uint64_t vec_inline_class_slot(uint64_t cap);
// The record type of vectors.
constexpr uint32_t VEC_TYPE = 1;
// The class of a vector with storage for cap (2 .. VEC_INLINE_MAX) words in its own record, when
// it is made; else null.
inline AllocFast* vec_inline_class(uint64_t cap) {
    if (cap - 2 > VEC_INLINE_MAX - 2) return nullptr;
    const uint16_t k = heap.sized[VEC_TYPE][size_classes.of[(sizeof(GcVec) + cap * 8 + 15) / 16]];
    if (k == 0) return nullptr;
    return reinterpret_cast<AllocFast*>(heap.classes + (k - 1u) * ALLOC_CLASS_BYTES);
}
// The same when its taken word has a free cell; else null.
inline AllocFast* vec_inline_ready(uint64_t cap) {
    AllocFast* c = vec_inline_class(cap);
    return c != nullptr && c->free_bits != 0 ? c : nullptr;
}
// Three vectors with room for cap words each, made in step (a vector of references and two of
// plain words, as an environment's slot values, flags and keys): while small, the three share
// one storage record, and each takes storage of its own once it outgrows its part.
[[nodiscard]] uint32_t vec_new_three(uint64_t cap, GcVec* out[3]);
[[nodiscard]] uint32_t vec_push(GcVec* v, uint64_t w);
[[nodiscard]] uint32_t vec_reserve(GcVec* v, uint64_t n);
// Appends n copies of w with room made once (an array's holes, a filled vector).
[[nodiscard]] uint32_t vec_push_n(GcVec* v, uint64_t w, uint64_t n);
// Appends words[0..n) with room made once (a literal's elements); words must not lie in v's storage.
[[nodiscard]] uint32_t vec_append(GcVec* v, const uint64_t* words, uint64_t n);
inline uint64_t vec_len(const GcVec* v) { return v ? v->len : 0; }
inline uint64_t vec_get(const GcVec* v, uint64_t i) { return v && i < v->len ? v->data[v->head + i] : 0; }
void vec_set(GcVec* v, uint64_t i, uint64_t w);  // ignored when i is out of range
uint64_t vec_shift(GcVec* v);                    // removes element 0; answers it (0 when empty)
uint64_t vec_pop(GcVec* v);                      // removes the last element; answers it (0 when empty)
void vec_truncate(GcVec* v, uint64_t n);
// Empties v in place, its storage left to the collector: a holder of the old data address goes
// on reading the old words safely.
void vec_empty(GcVec* v);
// Empties v and gives large storage back at once, rather than at the next collection: for
// scratch vectors of a long walk, whose owner knows that nothing else reads them.
void vec_release(GcVec* v);
template <class T>
[[nodiscard]] inline uint32_t vec_push_ref(GcVec* v, T* p) { return vec_push(v, reinterpret_cast<uint64_t>(p)); }
template <class T>
inline T* vec_get_ref(const GcVec* v, uint64_t i) { return reinterpret_cast<T*>(vec_get(v, i)); }

// Maps from u64 keys to words. MAP_KEY_REF: keys are references kept alive by the map;
// MAP_VAL_REF: values are.
constexpr uint64_t MAP_KEY_REF = 1;
constexpr uint64_t MAP_VAL_REF = 2;
struct GcMap {
    uint64_t* table;  // storage record: flags word, then cap entries of (state, key, value)
    uint64_t count;
    uint64_t cap;     // entries, a power of two (0 while empty)
    uint64_t flags;
    uint64_t used;    // entries full or deleted
};
Result<GcMap*> map_new(uint64_t flags);
[[nodiscard]] uint32_t map_put(GcMap* m, uint64_t key, uint64_t value);
int map_get(const GcMap* m, uint64_t key, uint64_t* value);  // 1 found, 0 not
int map_remove(GcMap* m, uint64_t key);                      // 1 removed, 0 not present
inline uint64_t map_count(const GcMap* m) { return m ? m->count : 0; }
// Iteration: start with *pos = 0; answers 1 with the next entry, 0 at the end.
int map_next(const GcMap* m, uint64_t* pos, uint64_t* key, uint64_t* value);

}  // namespace gc
