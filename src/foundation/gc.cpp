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
//
// This file holds set-up, allocation and the public calls; gc_collect.cpp marks and sweeps, and
// gc_intern.h holds what both share.
#include "foundation/gc.h"

#include <cstddef>
#include <cstdlib>

#include "foundation/gc_intern.h"
#include "platform/sys.h"

// glibc's record of where the main thread's stack began; weak so other C libraries still link.
extern "C" {
extern void* __libc_stack_end __attribute__((weak));
}

namespace gc {

Heap heap = {};

namespace {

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

}  // namespace

const SizeClassTable size_classes = make_size_classes();

namespace {

inline HeapState* S() { return heap.st; }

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

}  // namespace

// Every class's taken word given back: before a collection (whose pacing then reads what was
// handed out), and in stress mode, where no allocation may stay inline.
void words_drop(HeapState* s) {
    for (uint32_t c = 0; c < s->nclasses; c++) word_drop(s->classes[c]);
}

namespace {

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

}  // namespace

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

namespace {

uint32_t size_class(uint64_t bytes) { return bytes == 0 ? 0 : size_classes.of[(bytes + 15) / 16]; }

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

}  // namespace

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
#endif

namespace {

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
