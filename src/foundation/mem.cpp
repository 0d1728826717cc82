#include "foundation/mem.h"

#include "platform/sys.h"

// Under AddressSanitizer a pooled block is unreadable while free, as an unmapped one would be.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAMREL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TAMREL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TAMREL_POISON(p, n) ((void)(p), (void)(n))
#define TAMREL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace mem {

uint64_t page_round(uint64_t n) { return (n + (PAGE - 1)) & ~(PAGE - 1); }

namespace {

// Small blocks come from pools: size classes of 64 bytes to 32 KiB (powers of two), each served
// from slabs of 256 KiB in one reserved stretch of address space. A slab whose blocks are all
// free again gives its pages back to the system (they read as zero afterwards) unless it is the
// last open slab of its class; larger blocks are mapped and unmapped one by one.
constexpr uint64_t POOL_MIN_SHIFT = 6;
constexpr uint64_t POOL_CLASSES = 10;  // 64 .. 32768
constexpr uint64_t POOL_MAX = uint64_t(1) << (POOL_MIN_SHIFT + POOL_CLASSES - 1);
constexpr uint64_t SLAB_SHIFT = 18;
constexpr uint64_t SLAB = uint64_t(1) << SLAB_SHIFT;
constexpr uint64_t POOL_REGION = uint64_t(4) << 30;
constexpr uint64_t POOL_SLABS = POOL_REGION / SLAB;
constexpr uint32_t NONE = 0xFFFFFFFFu;
constexpr int32_t MAP_NORESERVE = 0x4000;

struct Slab {
    uint8_t* free;   // first free block; each free block holds the address of the next
    uint32_t used;   // blocks handed out
    uint32_t carved; // blocks ever handed out from the slab's fresh end
    uint32_t prev, next;  // the class's open slabs (with a free or fresh block)
    uint8_t cls;     // 0xFF: not in use
    uint8_t open;
};

struct Pools {
    uint8_t* region;       // null until the first small block; POOL_REGION bytes
    Slab* slabs;           // one per slab of the region
    uint32_t* spare;       // released slabs, ready for any class
    uint32_t n_spare;
    uint32_t next_slab;    // slabs below this have been made accessible
    uint32_t open[POOL_CLASSES];
    bool failed;           // the region could not be reserved: every block is mapped alone
};

Pools g_pools = {};

// Large blocks are mapped in size classes, four to each power of two (a block is at most a
// quarter larger than asked; the pages never touched cost nothing), so that a freed mapping can
// serve the next request of its class: a decoder's output and scratch blocks would otherwise
// fault in every page again on every image. Blocks of a class above CACHE_BLOCK_MAX are never
// kept.
//
// Large buffers (a page's text, the tokenizer's growing buffers, the page image) fault in 2 MiB at
// a time instead of 4 KiB: on a one-shot parse or render the faults cost more than the work. A huge
// page needs a 2 MiB aligned stretch wholly inside the mapping, so blocks of 2 MiB and more are
// mapped aligned and rounded up to whole huge pages.
constexpr uint64_t HUGE = uint64_t(2) << 20;
constexpr uint64_t CACHE_SLOTS = 32;
constexpr uint64_t CACHE_BLOCK_MAX = uint64_t(64) << 20;
constexpr uint64_t CACHE_BYTES_MAX = uint64_t(96) << 20;

uint64_t huge_round(uint64_t m) { return m >= HUGE ? (m + (HUGE - 1)) & ~(HUGE - 1) : m; }

uint64_t large_size(uint64_t n) {
    const uint64_t m = page_round(n);
    if (m > CACHE_BLOCK_MAX) return huge_round(m);
    const uint64_t step = (uint64_t(1) << (63 - __builtin_clzll(m))) >> 2;  // >= 8 KiB above 32 KiB
    return huge_round((m + step - 1) & ~(step - 1));
}

// A fresh mapping of `size` bytes (a large_size), 2 MiB aligned from 2 MiB on; null on failure.
uint8_t* map_fresh(uint64_t size) {
    if (size < HUGE) {
        int64_t r = sys::mmap(nullptr, size, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
        return sys::failed(r) ? nullptr : reinterpret_cast<uint8_t*>(r);
    }
    int64_t r = sys::mmap(nullptr, size + HUGE, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS,
                          -1, 0);
    if (sys::failed(r)) return nullptr;
    const uint64_t start = uint64_t(r), at = (start + (HUGE - 1)) & ~(HUGE - 1);
    if (at > start) (void)sys::munmap(reinterpret_cast<void*>(start), at - start);  // a failed trim only wastes
    if (start + HUGE > at) (void)sys::munmap(reinterpret_cast<void*>(at + size), start + HUGE - at);
    (void)sys::madvise(reinterpret_cast<void*>(at), size, sys::MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(at);
}

// An inaccessible, 2 MiB aligned reservation of `size` bytes for a block to move onto; null on
// failure.
uint8_t* map_reserve_aligned(uint64_t size) {
    int64_t r = sys::mmap(nullptr, size + HUGE, sys::PROT_NONE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(r)) return nullptr;
    const uint64_t start = uint64_t(r), at = (start + (HUGE - 1)) & ~(HUGE - 1);
    if (at > start) (void)sys::munmap(reinterpret_cast<void*>(start), at - start);
    if (start + HUGE > at) (void)sys::munmap(reinterpret_cast<void*>(at + size), start + HUGE - at);
    return reinterpret_cast<uint8_t*>(at);
}

struct BlockCache {
    uint8_t* ptr[CACHE_SLOTS];  // oldest first
    uint64_t size[CACHE_SLOTS];
    uint64_t count;
    uint64_t bytes;
};

BlockCache g_cache = {};

// The cache is shared by every thread that frees large blocks (tests spread work over threads;
// a mapping itself needs no lock): a short spin lock guards it.
struct CacheLock {
    CacheLock() {
        while (__atomic_test_and_set(&g_cache_busy, __ATOMIC_ACQUIRE)) __builtin_ia32_pause();
    }
    ~CacheLock() { __atomic_clear(&g_cache_busy, __ATOMIC_RELEASE); }
    static inline bool g_cache_busy = false;
};

void cache_drop(BlockCache& C, uint64_t i) {
    // The address range may be mapped again by anyone: it must not stay poisoned.
    TAMREL_UNPOISON(C.ptr[i], C.size[i]);
    (void)sys::munmap(C.ptr[i], C.size[i]);  // nothing to do about a failed unmap
    C.bytes -= C.size[i];
    for (uint64_t j = i + 1; j < C.count; j++) {
        C.ptr[j - 1] = C.ptr[j];
        C.size[j - 1] = C.size[j];
    }
    C.count--;
}

// A kept block of exactly `size` bytes, the most recently freed first (its pages are likeliest in
// the caches); null when none is kept.
uint8_t* cache_take(BlockCache& C, uint64_t size) {
    for (uint64_t i = C.count; i-- > 0;) {
        if (C.size[i] != size) continue;
        uint8_t* b = C.ptr[i];
        C.bytes -= size;
        for (uint64_t j = i + 1; j < C.count; j++) {
            C.ptr[j - 1] = C.ptr[j];
            C.size[j - 1] = C.size[j];
        }
        C.count--;
        TAMREL_UNPOISON(b, size);
        return b;
    }
    return nullptr;
}

void cache_put(BlockCache& C, uint8_t* b, uint64_t size) {
    if (size > CACHE_BLOCK_MAX) {
        (void)sys::munmap(b, size);
        return;
    }
    while (C.count > 0 && (C.count == CACHE_SLOTS || C.bytes + size > CACHE_BYTES_MAX)) cache_drop(C, 0);
    TAMREL_POISON(b, size);
    C.ptr[C.count] = b;
    C.size[C.count] = size;
    C.count++;
    C.bytes += size;
}

void* map_block(uint64_t n) {
    const uint64_t size = large_size(n);
    uint8_t* kept;
    {
        CacheLock lock;
        kept = cache_take(g_cache, size);
    }
    if (kept != nullptr) {
        __builtin_memset(kept, 0, page_round(n));
        return kept;
    }
    uint8_t* b = map_fresh(size);
    if (b == nullptr) {
        // The kept blocks may be what stands in the way (an address-space or data limit).
        {
            CacheLock lock;
            while (g_cache.count > 0) cache_drop(g_cache, 0);
        }
        b = map_fresh(size);
    }
    return b;
}

uint64_t class_of(uint64_t n) {
    uint64_t c = 0;
    while ((uint64_t(1) << (POOL_MIN_SHIFT + c)) < n) c++;
    return c;
}

bool pools_ready(Pools& P) {
    if (P.region) return true;
    if (P.failed) return false;
    P.failed = true;
    const uint64_t side = page_round(POOL_SLABS * sizeof(Slab)) + page_round(POOL_SLABS * 4);
    int64_t r = sys::mmap(nullptr, POOL_REGION + SLAB, sys::PROT_NONE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS | MAP_NORESERVE,
                          -1, 0);
    if (sys::failed(r)) return false;
    int64_t t = sys::mmap(nullptr, side, sys::PROT_READ | sys::PROT_WRITE,
                          sys::MAP_PRIVATE | sys::MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (sys::failed(t)) {
        (void)sys::munmap(reinterpret_cast<void*>(r), POOL_REGION + SLAB);
        return false;
    }
    P.region = reinterpret_cast<uint8_t*>((uint64_t(r) + SLAB - 1) & ~(SLAB - 1));
    P.slabs = reinterpret_cast<Slab*>(t);
    P.spare = reinterpret_cast<uint32_t*>(uint64_t(t) + page_round(POOL_SLABS * sizeof(Slab)));
    for (uint64_t c = 0; c < POOL_CLASSES; c++) P.open[c] = NONE;
    P.failed = false;
    return true;
}

void open_link(Pools& P, uint32_t i) {
    Slab& s = P.slabs[i];
    s.prev = NONE;
    s.next = P.open[s.cls];
    if (s.next != NONE) P.slabs[s.next].prev = i;
    P.open[s.cls] = i;
    s.open = 1;
}

void open_unlink(Pools& P, uint32_t i) {
    Slab& s = P.slabs[i];
    if (s.prev != NONE) P.slabs[s.prev].next = s.next;
    else P.open[s.cls] = s.next;
    if (s.next != NONE) P.slabs[s.next].prev = s.prev;
    s.open = 0;
}

// A slab for class c, its pages zero; NONE when the region is used up.
uint32_t slab_new(Pools& P, uint64_t c) {
    uint32_t i;
    if (P.n_spare) {
        i = P.spare[--P.n_spare];
    } else {
        if (P.next_slab >= POOL_SLABS) return NONE;
        i = P.next_slab;
        if (sys::failed(sys::mprotect(P.region + uint64_t(i) * SLAB, SLAB, sys::PROT_READ | sys::PROT_WRITE)))
            return NONE;
        P.next_slab++;
    }
    P.slabs[i] = Slab{nullptr, 0, 0, NONE, NONE, uint8_t(c), 0};
    open_link(P, i);
    return i;
}

void* pool_alloc(Pools& P, uint64_t n) {
    const uint64_t c = class_of(n), size = uint64_t(1) << (POOL_MIN_SHIFT + c);
    uint32_t i = P.open[c];
    if (i == NONE) i = slab_new(P, c);
    if (i == NONE) return nullptr;
    Slab& s = P.slabs[i];
    uint8_t* b;
    if (s.free) {
        b = s.free;
        TAMREL_UNPOISON(b, size);
        uint8_t* next;
        __builtin_memcpy(&next, b, sizeof next);
        s.free = next;
        __builtin_memset(b, 0, size);
    } else {
        b = P.region + uint64_t(i) * SLAB + uint64_t(s.carved) * size;  // never handed out: still zero
        s.carved++;
    }
    s.used++;
    if (!s.free && uint64_t(s.carved) * size >= SLAB) open_unlink(P, i);
    return b;
}

void pool_free(Pools& P, uint8_t* b) {
    const uint32_t i = uint32_t(uint64_t(b - P.region) >> SLAB_SHIFT);
    Slab& s = P.slabs[i];
    if (s.cls >= POOL_CLASSES || s.used == 0) return;  // not a block handed out
    const uint64_t size = uint64_t(1) << (POOL_MIN_SHIFT + s.cls);
    __builtin_memcpy(b, &s.free, sizeof s.free);
    s.free = b;
    TAMREL_POISON(b, size);
    s.used--;
    if (!s.open) open_link(P, i);
    if (s.used != 0 || (P.open[s.cls] == i && s.next == NONE)) return;
    // Empty and not the class's last open slab: its pages go back to the system.
    open_unlink(P, i);
    uint8_t* base = P.region + uint64_t(i) * SLAB;
    TAMREL_UNPOISON(base, SLAB);
    if (sys::failed(sys::madvise(base, SLAB, sys::MADV_DONTNEED))) __builtin_memset(base, 0, SLAB);
    s.cls = 0xFF;
    P.spare[P.n_spare++] = i;
}

}  // namespace

// The pools are shared by every thread as the cache is (tests spread work over threads): a short
// spin lock of their own guards them.
struct PoolLock {
    PoolLock() {
        while (__atomic_test_and_set(&g_pools_busy, __ATOMIC_ACQUIRE)) __builtin_ia32_pause();
    }
    ~PoolLock() { __atomic_clear(&g_pools_busy, __ATOMIC_RELEASE); }
    static inline bool g_pools_busy = false;
};

void* heap_alloc(uint64_t n) {
    if (n == 0 || n > (uint64_t(1) << 62)) return nullptr;
    if (n <= POOL_MAX) {
        PoolLock lock;
        if (pools_ready(g_pools))
            if (void* b = pool_alloc(g_pools, n)) return b;
    }
    return map_block(n);
}

void heap_trim() {
    CacheLock lock;
    while (g_cache.count > 0) cache_drop(g_cache, 0);
}

void heap_free(void* p, uint64_t n) {
    if (p == nullptr) return;
    auto* b = static_cast<uint8_t*>(p);
    // Whether a block came from a pool is told by its address, not by n: some callers give
    // back the page-rounded size.
    if (g_pools.region && b >= g_pools.region && b < g_pools.region + POOL_REGION) {
        PoolLock lock;
        pool_free(g_pools, b);
        return;
    }
    CacheLock lock;
    cache_put(g_cache, b, large_size(n));
}

// Growing a large mapped block moves its page tables instead of its bytes: the old pages keep
// their contents and only the new tail faults in. Below REMAP_MIN a copy is as cheap.
constexpr uint64_t REMAP_MIN = uint64_t(256) << 10;

namespace {

void* grow_block(void* p, uint64_t used, uint64_t old_n, uint64_t new_n, bool huge) {
    if (new_n == 0 || new_n > (uint64_t(1) << 62) || used > old_n || new_n < old_n) return nullptr;
    auto* b = static_cast<uint8_t*>(p);
    const bool pooled = g_pools.region && b >= g_pools.region && b < g_pools.region + POOL_REGION;
    const uint64_t old_size = large_size(old_n), new_size = large_size(new_n);
    if (b != nullptr && !pooled && old_n > POOL_MAX && old_size >= REMAP_MIN && new_size > old_size) {
        // The grown block reads as zero past `used`, as a fresh one would. From 2 MiB it moves onto
        // an aligned stretch of its own, so that it keeps its huge pages.
        __builtin_memset(b + used, 0, old_size - used);
        int64_t r;
        if (new_size >= HUGE && huge) {
            uint8_t* at = map_reserve_aligned(new_size);
            r = at ? sys::mremap_to(b, old_size, new_size, at) : -1;
            if (sys::failed(r) && at) (void)sys::munmap(at, new_size);
            if (!sys::failed(r)) (void)sys::madvise(at, new_size, sys::MADV_HUGEPAGE);
        } else {
            r = sys::mremap(b, old_size, new_size);
        }
        if (!sys::failed(r)) return reinterpret_cast<uint8_t*>(r);
    }
    auto* nb = static_cast<uint8_t*>(heap_alloc(new_n));
    if (nb == nullptr) return nullptr;
    if (used != 0) mem_copy(nb, b, used);
    if (b != nullptr) heap_free(b, old_n);
    return nb;
}

}  // namespace

void* heap_grow(void* p, uint64_t used, uint64_t old_n, uint64_t new_n) { return grow_block(p, used, old_n, new_n, true); }

void* heap_grow_small_pages(void* p, uint64_t used, uint64_t old_n, uint64_t new_n) {
    return grow_block(p, used, old_n, new_n, false);
}

void mem_copy(void* dst, const void* src, uint64_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(src);
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, s + i, 8);
        __builtin_memcpy(d + i, &w, 8);
    }
    for (; i < n; i++) d[i] = s[i];
}

void mem_copy_forward(void* dst, const void* src, uint64_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(src);
    for (uint64_t i = 0; i < n; i++) d[i] = s[i];
}

void mem_zero(void* p, uint64_t n) {
    if (n != 0) __builtin_memset(p, 0, n);
}

int mem_eq(const void* a, const void* b, uint64_t n) { return n == 0 || __builtin_memcmp(a, b, n) == 0 ? 1 : 0; }

bool block_grow(uint8_t*& ptr, uint64_t len, uint64_t& cap, uint64_t needed, uint64_t first, uint64_t limit) {
    if (needed > limit || limit > BLOCK_LIMIT) return false;
    uint64_t c = cap ? cap : first;
    while (c < needed) c *= 2;  // needed <= 2^62 keeps c from overflowing
    auto* blk = static_cast<uint8_t*>(ptr ? heap_grow(ptr, len, cap, c) : heap_alloc(c));
    if (blk == nullptr) return false;
    ptr = blk;
    cap = c;
    return true;
}

int write_all(int32_t fd, const void* p, uint64_t n) {
    auto* s = static_cast<const uint8_t*>(p);
    uint64_t i = 0;
    while (i < n) {
        int64_t r = sys::write(fd, s + i, n - i);
        if (r <= 0) return 0;
        i += uint64_t(r);
    }
    return 1;
}

uint8_t buf_read_file(Buf& b, const char* path, uint64_t cap) {
    const int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC | sys::O_NONBLOCK, 0);
    if (sys::failed(fd)) return 0;
    sys::FileInfo fi{};
    bool ok = sys::fstat(int32_t(fd), fi) == 0 && fi.is_regular && fi.size <= cap;
    const uint64_t start = b.len;
    while (ok && b.len - start < fi.size) {
        uint64_t want = fi.size - (b.len - start);
        if (want > 65536) want = 65536;
        buf_reserve(b, b.len + want);
        if (b.cap < b.len + want) ok = false;
        const int64_t r = ok ? sys::read(int32_t(fd), b.ptr + b.len, want) : 0;
        if (r < 0) ok = false;
        if (r <= 0) break;
        b.len += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    if (!ok) b.len = start;
    return ok ? 1 : 0;
}

int buf_flush(Buf& b, int32_t fd) {
    if (b.len == 0) return 1;
    int ok = write_all(fd, b.ptr, b.len);
    b.len = 0;
    return ok;
}

void read_all_stdin(Buf& b) {
    b.len = 0;
    for (;;) {
        buf_reserve(b, b.len + 65536);
        if (b.cap < b.len + 65536) return;
        int64_t r = sys::read(0, b.ptr + b.len, 65536);
        if (r <= 0) return;
        b.len += uint64_t(r);
    }
}

Buf buf_new(Buf& b) {
    b = Buf{nullptr, 0, 0};
    return b;
}
void buf_init(Buf& b) { b = Buf{nullptr, 0, 0}; }

void buf_free(Buf& b) {
    if (b.ptr != nullptr) heap_free(b.ptr, b.cap);
    b = Buf{nullptr, 0, 0};
}

// Capacities double from the first one; a request beyond 2^62 cannot be met and leaves the
// buffer as it was.
static uint64_t grown_cap(uint64_t cap, uint64_t first, uint64_t n) {
    uint64_t c = cap ? cap : first;
    while (c < n) {
        if (c > (uint64_t(1) << 61)) return 0;
        c *= 2;
    }
    return c;
}

void buf_grow(Buf& b, uint64_t n) { (void)block_grow(b.ptr, b.len, b.cap, n, BUF_FIRST_CAP, BLOCK_LIMIT); }

void buf_push_utf8(Buf& b, uint32_t c) {
    if (c < 0x80) {
        buf_push(b, uint8_t(c));
    } else if (c < 0x800) {
        buf_push(b, uint8_t(0xC0 | (c >> 6)));
        buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        buf_push(b, uint8_t(0xE0 | (c >> 12)));
        buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
        buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    } else {
        buf_push(b, uint8_t(0xF0 | ((c >> 18) & 0x07)));
        buf_push(b, uint8_t(0x80 | ((c >> 12) & 0x3F)));
        buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
        buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    }
}

void buf_push_dec(Buf& b, uint64_t v) {
    if (v == 0) {
        buf_push(b, '0');
        return;
    }
    uint8_t tmp[24];
    int n = 0;
    while (v) {
        tmp[n++] = uint8_t('0' + v % 10);
        v /= 10;
    }
    while (n) buf_push(b, tmp[--n]);
}

void buf_append(Buf& b, const void* p, uint64_t n) {
    if (n == 0) return;
    if (b.cap - b.len < n) {
        buf_grow(b, b.len + n);
        if (b.cap - b.len < n) return;
    }
    mem_copy(b.ptr + b.len, p, n);
    b.len += n;
}

CpBuf cp_new(CpBuf& b) {
    b = CpBuf{nullptr, 0, 0};
    return b;
}
void cp_init(CpBuf& b) { b = CpBuf{nullptr, 0, 0}; }

void cp_free(CpBuf& b) {
    if (b.ptr != nullptr) heap_free(b.ptr, b.cap * 4);
    b = CpBuf{nullptr, 0, 0};
}

void cp_grow(CpBuf& b, uint64_t n) {
    uint64_t c = grown_cap(b.cap, CP_FIRST_CAP, n);
    if (c == 0 || c > (uint64_t(1) << 60)) return;
    auto* blk = static_cast<uint32_t*>(b.ptr ? heap_grow(b.ptr, b.len * 4, b.cap * 4, c * 4) : heap_alloc(c * 4));
    if (blk == nullptr) return;
    b.ptr = blk;
    b.cap = c;
}

void cp_grow_small_pages(CpBuf& b, uint64_t n) {
    uint64_t c = grown_cap(b.cap, CP_FIRST_CAP, n);
    if (c == 0 || c > (uint64_t(1) << 60)) return;
    auto* blk = static_cast<uint32_t*>(b.ptr ? heap_grow_small_pages(b.ptr, b.len * 4, b.cap * 4, c * 4)
                                             : heap_alloc(c * 4));
    if (blk == nullptr) return;
    b.ptr = blk;
    b.cap = c;
}

void cp_copy_from(CpBuf& dst, const CpBuf& src) {
    dst.len = 0;
    cp_reserve(dst, src.len);
    for (uint64_t i = 0; i < src.len; i++) cp_push(dst, src.ptr[i]);
}

int cp_eq_cp(const CpBuf& a, const CpBuf& b) {
    if (a.len != b.len) return 0;
    for (uint64_t i = 0; i < a.len; i++)
        if (a.ptr[i] != b.ptr[i]) return 0;
    return 1;
}

int cp_eq_ascii_lower(const CpBuf& a, const CpBuf& b) {
    if (a.len != b.len) return 0;
    for (uint64_t i = 0; i < a.len; i++) {
        uint32_t c = a.ptr[i];
        if (c >= 0x41 && c <= 0x5A) c += 0x20;
        if (c != b.ptr[i]) return 0;
    }
    return 1;
}

}  // namespace mem
