// The collected heap's collections: marking (the mark stack, the marking loop, the roots and the
// stack scan, an incremental cycle's steps and its check) and sweeping (the pool of empty blocks,
// the cache of large mappings, pacing, the entry every collection takes). See gc.cpp.
#include "foundation/gc_intern.h"

#include "platform/sys.h"

namespace gc {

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

// Every collection enters here. The callee-saved registers are spilled into this frame and the
// stack scan starts at this frame: the mutator's frames and registers are all above it, while the
// collector's own deeper frames, whose unused slots hold stale words of earlier deeper calls (a
// whole dropped tree would stay alive through one), are not scanned.
__attribute__((no_sanitize("address"), noinline)) void collect_now(HeapState* s, PhaseFn phase) {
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

}  // namespace gc
