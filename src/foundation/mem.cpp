#include "foundation/mem.h"

#include "platform/sys.h"

namespace mem {

uint64_t page_round(uint64_t n) { return (n + (PAGE - 1)) & ~(PAGE - 1); }

void* heap_alloc(uint64_t n) {
    if (n == 0 || n > (uint64_t(1) << 62)) return nullptr;
    int64_t r = sys::mmap(nullptr, page_round(n), sys::PROT_READ | sys::PROT_WRITE,
                          sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(r)) return nullptr;
    // Large buffers (a page's text, the tokenizer's growing buffers) fault in 2 MiB at a time
    // instead of 4 KiB: on a one-shot parse the faults cost more than the parse itself.
    constexpr uint64_t HUGE_FROM = uint64_t(2) << 20;
    if (n >= HUGE_FROM) (void)sys::madvise(reinterpret_cast<void*>(r), page_round(n), sys::MADV_HUGEPAGE);
    return reinterpret_cast<void*>(r);
}

void heap_free(void* p, uint64_t n) {
    if (p == nullptr) return;
    (void)sys::munmap(p, page_round(n));  // nothing to do about a failed unmap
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
    auto* blk = static_cast<uint8_t*>(heap_alloc(c));
    if (blk == nullptr) return false;
    if (len != 0) mem_copy(blk, ptr, len);
    if (ptr != nullptr) heap_free(ptr, cap);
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
    auto* blk = static_cast<uint32_t*>(heap_alloc(c * 4));
    if (blk == nullptr) return;
    if (b.len) mem_copy(blk, b.ptr, b.len * 4);
    if (b.ptr != nullptr) heap_free(b.ptr, b.cap * 4);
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
