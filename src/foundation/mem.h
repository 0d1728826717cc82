// Growable byte and code-point buffers over whole pages, and moving bytes to and from descriptors.
#pragma once
#include <cstdint>

struct Buf {
    uint8_t* ptr;  // null while the buffer has no block
    uint64_t len;
    uint64_t cap;
};

struct CpBuf {
    uint32_t* ptr;  // null while the buffer has no block
    uint64_t len;   // in elements
    uint64_t cap;   // in elements
};

namespace mem {

constexpr uint64_t PAGE = 4096;
constexpr uint64_t BUF_FIRST_CAP = 64;
constexpr uint64_t CP_FIRST_CAP = 32;

uint64_t page_round(uint64_t n);
void* heap_alloc(uint64_t n);  // every byte 0; fresh mappings are handed out untouched
// Blocks above the pools' sizes are kept after release for the next request of their size class
// (at most 32 of them, 96 MiB in all), so a repeated decode does not fault its pages in again.
void heap_free(void* p, uint64_t n);
// p (a block of old_n bytes, the first `used` of them in use) grown to new_n bytes: the used bytes
// kept, the rest zero; p is gone unless the answer is null (then p is untouched).
void* heap_grow(void* p, uint64_t used, uint64_t old_n, uint64_t new_n);
// heap_grow for a buffer that grows for as long as its owner lives (the syntax-tree store of a
// script that evaluates code again and again): it stays on small pages. Each huge page such a
// buffer asks for is a fault that clears 2 MiB, and where huge pages are handed out slowly (the
// host of a virtual machine compacting for them) those faults cost more than the work.
void* heap_grow_small_pages(void* p, uint64_t used, uint64_t old_n, uint64_t new_n);
// Unmaps the kept large blocks now.
void heap_trim();
void mem_copy(void* dst, const void* src, uint64_t n);
// Byte by byte from the front, so a copy into an overlapping block further on repeats a pattern.
void mem_copy_forward(void* dst, const void* src, uint64_t n);
void mem_zero(void* p, uint64_t n);
int mem_eq(const void* a, const void* b, uint64_t n);  // 1 when equal (always for n = 0)

// Little-endian loads and stores of element i of a 1-, 2-, 4- or 8-byte array at any alignment.
inline uint64_t ld8(const void* p, uint64_t i) { return static_cast<const uint8_t*>(p)[i]; }
inline uint64_t ld16(const void* p, uint64_t i) {
    uint16_t v;
    __builtin_memcpy(&v, static_cast<const uint8_t*>(p) + 2 * i, 2);
    return v;
}
inline uint64_t ld32(const void* p, uint64_t i) {
    uint32_t v;
    __builtin_memcpy(&v, static_cast<const uint8_t*>(p) + 4 * i, 4);
    return v;
}
inline uint64_t ld64(const void* p, uint64_t i) {
    uint64_t v;
    __builtin_memcpy(&v, static_cast<const uint8_t*>(p) + 8 * i, 8);
    return v;
}
inline void st8(void* p, uint64_t i, uint64_t v) { static_cast<uint8_t*>(p)[i] = uint8_t(v); }
inline void st16(void* p, uint64_t i, uint64_t v) {
    auto w = uint16_t(v);
    __builtin_memcpy(static_cast<uint8_t*>(p) + 2 * i, &w, 2);
}
inline void st32(void* p, uint64_t i, uint64_t v) {
    auto w = uint32_t(v);
    __builtin_memcpy(static_cast<uint8_t*>(p) + 4 * i, &w, 4);
}
inline void st64(void* p, uint64_t i, uint64_t v) { __builtin_memcpy(static_cast<uint8_t*>(p) + 8 * i, &v, 8); }

// The growth of every byte-buffer shape (Buf, the number writers' buffers, str::Bytes): a block
// of whole pages whose capacity doubles from `first` (or the present capacity) until it holds
// `needed` bytes, always a new block with the first `len` bytes moved over. Answers false and leaves the block as it was when `needed` passes
// `limit` or no memory is left.
bool block_grow(uint8_t*& ptr, uint64_t len, uint64_t& cap, uint64_t needed, uint64_t first, uint64_t limit);
constexpr uint64_t BLOCK_LIMIT = uint64_t(1) << 62;
// Answers 1 when every byte went out, 0 when a write failed and the rest was dropped.
int write_all(int32_t fd, const void* p, uint64_t n);
// Writes and empties the buffer; answers as write_all does (1 for an empty buffer).
int buf_flush(Buf& b, int32_t fd);
// Appends the bytes of the regular file at path, when it holds at most cap bytes; 1 on success, 0
// (b as it was) when it cannot be opened or read, is not a regular file, is too large or memory
// runs out. A file that shrinks while it is read ends early.
[[nodiscard]] uint8_t buf_read_file(Buf& b, const char* path, uint64_t cap);
void read_all_stdin(Buf& b);

Buf buf_new(Buf& b);
void buf_init(Buf& b);
void buf_free(Buf& b);
inline void buf_clear(Buf& b) { b.len = 0; }
inline uint64_t buf_len(const Buf& b) { return b.len; }
inline uint8_t* buf_ptr(const Buf& b) { return b.ptr; }
inline void buf_set_len(Buf& b, uint64_t n) { b.len = n; }
void buf_grow(Buf& b, uint64_t n);
inline void buf_reserve(Buf& b, uint64_t n) {
    if (b.cap < n) buf_grow(b, n);
}
inline void buf_push(Buf& b, uint8_t byte) {
    if (b.len >= b.cap) {
        buf_grow(b, b.len + 1);
        if (b.len >= b.cap) return;  // no memory: the byte is dropped
    }
    b.ptr[b.len++] = byte;
}
inline uint32_t buf_at(const Buf& b, uint64_t i) { return i < b.len ? b.ptr[i] : 0; }
void buf_push_dec(Buf& b, uint64_t v);
// Appends code point c (at most U+10FFFF; a surrogate is written as it stands) as UTF-8.
void buf_push_utf8(Buf& b, uint32_t c);
// Appends n bytes; drops them all when the room cannot be made.
void buf_append(Buf& b, const void* p, uint64_t n);

CpBuf cp_new(CpBuf& b);
void cp_init(CpBuf& b);
void cp_free(CpBuf& b);
inline void cp_clear(CpBuf& b) { b.len = 0; }
inline uint64_t cp_len(const CpBuf& b) { return b.len; }
inline uint32_t* cp_ptr(const CpBuf& b) { return b.ptr; }
inline void cp_set_len(CpBuf& b, uint64_t n) { b.len = n; }
void cp_grow(CpBuf& b, uint64_t n);
void cp_grow_small_pages(CpBuf& b, uint64_t n);  // cp_grow through heap_grow_small_pages
inline void cp_reserve(CpBuf& b, uint64_t n) {
    if (b.cap < n) cp_grow(b, n);
}
inline void cp_push(CpBuf& b, uint32_t v) {
    if (b.len >= b.cap) {
        cp_grow(b, b.len + 1);
        if (b.len >= b.cap) return;
    }
    b.ptr[b.len++] = v;
}
inline uint32_t cp_at(const CpBuf& b, uint64_t i) { return i < b.len ? b.ptr[i] : 0; }
inline void cp_set(CpBuf& b, uint64_t i, uint32_t v) {
    if (i < b.len) b.ptr[i] = v;
}
inline void cp_truncate(CpBuf& b, uint64_t n) {
    if (n < b.len) b.len = n;
}
void cp_copy_from(CpBuf& dst, const CpBuf& src);
int cp_eq_cp(const CpBuf& a, const CpBuf& b);
int cp_eq_ascii_lower(const CpBuf& a, const CpBuf& b);

}  // namespace mem
