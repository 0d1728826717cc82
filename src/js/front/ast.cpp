#include "js/front/ast.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sys.h"

namespace ast {

namespace {

// The columns fill in strides of this many nodes whose pages are mapped in one call each: a script
// machine's store only grows, by every script and eval it parses, and a page fault per 4 KiB of
// each column was the larger part of what parsing cost the kernel.
constexpr uint64_t STRIDE_NODES = 16384;  // 64 KiB of each column

// Maps the pages of [from, to) elements of a column ahead of their first write; a refusal only
// leaves them to fault in one by one.
void map_ahead(const CpBuf& col, uint64_t from, uint64_t to) {
    if (col.ptr == nullptr || to > col.cap || from >= to) return;
    const uint64_t lo = mem::page_round(from * 4), hi = (to * 4) & ~(mem::PAGE - 1);
    if (hi <= lo) return;
    (void)sys::madvise(reinterpret_cast<uint8_t*>(col.ptr) + lo, hi - lo, sys::MADV_POPULATE_WRITE);
}

// Most lists and literal texts are a few elements long: copy those without a call.
inline void copy_u32(uint32_t* dst, const uint32_t* src, uint64_t n) {
    if (n > 16) {
        mem::mem_copy(dst, src, n * 4);
        return;
    }
    for (uint64_t i = 0; i < n; i++) dst[i] = src[i];
}

// Clears [from, to) of a column that has room for it. A reused store holds the old nodes there,
// and clearing a stride just before the fast path fills it, instead of every old node at
// ast_init, touches each line while it is in the cache anyway.
void clear_units(CpBuf& col, uint64_t from, uint64_t to) {
    if (col.ptr == nullptr || to > col.cap || from >= to) return;
    uint32_t* q = col.ptr + from;
    uint64_t n = to - from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n >= 16; n -= 16, q += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 4), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 8), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 12), zero);
    }
#endif
    mem::mem_zero(q, n * 4);
}

// The node columns: kind first, line last, the operand columns between.
constexpr int COLUMNS = 7;
CpBuf* node_columns(AstStore& s, int i) {
    CpBuf* cols[COLUMNS] = {&s.kind, &s.a, &s.b, &s.c, &s.x, &s.g, &s.line};
    return cols[i];
}

}  // namespace

AstStore ast_new(AstStore& s) {
    for (int i = 0; i < COLUMNS; i++) mem::cp_init(*node_columns(s, i));
    mem::cp_init(s.ext);
    mem::cp_init(s.list_pool);
    mem::cp_init(s.pending);
    mem::buf_init(s.num_pool);
    mem::cp_init(s.str_pool);
    mem::cp_init(s.plans);
    s.full = 0;
    s.room = 0;
    s.written = 0;
    return s;
}

void ast_init(AstStore& s) {
    for (int i = 0; i < COLUMNS; i++) mem::cp_clear(*node_columns(s, i));
    mem::cp_clear(s.ext);
    mem::cp_clear(s.list_pool);
    mem::cp_clear(s.pending);
    mem::buf_clear(s.num_pool);
    mem::cp_clear(s.str_pool);
    mem::cp_clear(s.plans);
    s.full = 0;
    s.room = 0;
    (void)ast_node(s, 0, 0);  // node 0: "no node"
}

void ast_free(AstStore& s) {
    for (int i = 0; i < COLUMNS; i++) mem::cp_free(*node_columns(s, i));
    mem::cp_free(s.ext);
    mem::cp_free(s.list_pool);
    mem::cp_free(s.pending);
    mem::buf_free(s.num_pool);
    mem::cp_free(s.str_pool);
    mem::cp_free(s.plans);
    s.room = 0;
    s.written = 0;
}

AstMark ast_tail_mark(const AstStore& s) {
    return {s.kind.len, s.list_pool.len, s.pending.len, s.num_pool.len, s.str_pool.len, s.ext.len};
}

uint32_t ast_cut(AstStore& s, const AstMark& m) {
    if (m.nodes == 0 || m.nodes > s.kind.len || m.lists > s.list_pool.len || m.num_bytes > s.num_pool.len ||
        m.pending > s.pending.len || m.strs > s.str_pool.len || m.exts > s.ext.len)
        return 0;
    // Every column holds kind.len written entries, whatever its own length says (see
    // ast_node_slow); with room 0 the next node takes the slow path, which wants the lengths
    // equal and clears the operand columns above it again.
    for (int i = 0; i < COLUMNS; i++) node_columns(s, i)->len = m.nodes;
    s.room = 0;
    // The records made since go with their nodes, unless one was made for an older node (a
    // cache word the evaluator wrote): then they all stay, and the cut nodes' ones lie unused.
    bool own = true;
    for (uint64_t r = m.exts; r + EXT_WORDS <= s.ext.len && own; r += EXT_WORDS) own = s.ext.ptr[r] >= m.nodes;
    if (own) s.ext.len = m.exts;
    s.list_pool.len = m.lists;
    s.pending.len = m.pending;
    s.num_pool.len = m.num_bytes;
    s.str_pool.len = m.strs;
    return 1;
}

// The columns and pools grow on small pages: the store only grows while its realm lives, by
// every script and eval the realm runs (see mem::heap_grow_small_pages).
//
// A node that cannot be added leaves the columns as they were and answers 0, "no node", so no
// two nodes ever share an index; the store is marked full.
uint32_t ast_node_slow(AstStore& s, uint32_t kind, uint32_t line) {
    const uint64_t n = s.kind.len;
    // The fast path left the other columns' lengths behind; their entries up to n are written.
    if (s.room != 0)
        for (int i = 1; i < COLUMNS; i++) node_columns(s, i)->len = n;
    bool ok = n < NODES_MAX;
    for (int i = 0; i < COLUMNS && ok; i++) {
        CpBuf& col = *node_columns(s, i);
        if (col.len != n) {
            ok = false;
            break;
        }
        if (col.len >= col.cap) mem::cp_grow_small_pages(col, col.len + 1);
        mem::cp_push(col, i == 0 ? kind : i == COLUMNS - 1 ? line : 0);
        ok = col.len == n + 1;
    }
    if (!ok) {
        for (int i = 0; i < COLUMNS; i++) mem::cp_truncate(*node_columns(s, i), n);
        s.full = 1;
        s.room = 0;
        return 0;
    }
    uint64_t room = NODES_MAX;
    for (int i = 0; i < COLUMNS; i++) {
        const CpBuf& col = *node_columns(s, i);
        if (col.cap < room) room = col.cap;
    }
    // Large columns take the fast path one stride at a time, each stride's pages mapped at once.
    if (room > STRIDE_NODES) {
        const uint64_t stride_end = (n + 1 + STRIDE_NODES) & ~(STRIDE_NODES - 1);
        if (stride_end < room) room = stride_end;
        for (int i = 0; i < COLUMNS; i++) map_ahead(*node_columns(s, i), n + 1, room);
    }
    const uint64_t dirty_to = room < s.written ? room : s.written;
    for (int i = 1; i < COLUMNS - 1; i++) clear_units(*node_columns(s, i), n + 1, dirty_to);
    if (room > s.written) s.written = room;
    s.room = room;
    return uint32_t(n);
}

uint32_t ast_ext_new(AstStore& s, uint32_t n) {
    const uint64_t at = s.ext.len;
    if (n >= s.kind.len || s.x.ptr[n] != 0) return 0;
    if (at / EXT_WORDS >= NODES_MAX) {
        s.full = 1;
        return 0;
    }
    if (s.ext.cap < at + EXT_WORDS) mem::cp_grow_small_pages(s.ext, at + EXT_WORDS);
    if (s.ext.cap < at + EXT_WORDS) {
        s.full = 1;
        return 0;
    }
    s.ext.ptr[at] = n;
    for (uint64_t w = 1; w < EXT_WORDS; w++) s.ext.ptr[at + w] = 0;
    s.ext.len = at + EXT_WORDS;
    const uint32_t r = uint32_t(at / EXT_WORDS + 1);
    s.x.ptr[n] = r;
    return r;
}

uint32_t ast_close(AstStore& s, uint64_t mark) {
    uint64_t start = s.list_pool.len;
    uint64_t depth = s.pending.len;
    if (mark < depth) {
        uint64_t n = depth - mark;
        if (start + n <= POOL_MAX && s.list_pool.cap < start + n) mem::cp_grow_small_pages(s.list_pool, start + n);
        if (start + n <= POOL_MAX && s.list_pool.cap >= start + n) {
            copy_u32(s.list_pool.ptr + start, s.pending.ptr + mark, n);
            s.list_pool.len = start + n;
        } else {
            s.full = 1;
        }
        s.pending.len = mark;
    }
    return uint32_t(start);
}

uint32_t ast_num_add_slow(AstStore& s, uint64_t bits) {
    uint64_t slot = s.num_pool.len / 8;
    if (slot < POOL_MAX) mem::buf_reserve(s.num_pool, s.num_pool.len + 8);
    if (slot < POOL_MAX && s.num_pool.cap >= s.num_pool.len + 8) {
        mem::st64(s.num_pool.ptr + s.num_pool.len, 0, bits);
        s.num_pool.len += 8;
    } else {
        s.full = 1;
    }
    return uint32_t(slot);
}

uint64_t ast_num_at(const AstStore& s, uint64_t slot) {
    uint64_t at = uint64_t(uint32_t(slot)) * 8;
    if (at + 8 <= s.num_pool.len) return mem::ld64(s.num_pool.ptr + at, 0);
    uint64_t v = 0;
    for (uint64_t i = 0; i < 8; i++) v |= uint64_t(mem::buf_at(s.num_pool, at + i)) << (8 * i);
    return v;
}

uint32_t ast_str_add_from(AstStore& s, const CpBuf& src, uint64_t start, uint64_t length) {
    uint64_t off = s.str_pool.len;
    if (length == 0) return uint32_t(off);
    if (off + length <= POOL_MAX && s.str_pool.cap < off + length) mem::cp_grow_small_pages(s.str_pool, off + length);
    if (off + length > POOL_MAX || s.str_pool.cap < off + length) {
        s.full = 1;
        return uint32_t(off);
    }
    uint32_t* dst = s.str_pool.ptr + off;
    uint64_t have = start < src.len ? src.len - start : 0;
    uint64_t n = length < have ? length : have;
    copy_u32(dst, src.ptr + start, n);
    for (uint64_t i = n; i < length; i++) dst[i] = 0;
    s.str_pool.len = off + length;
    return uint32_t(off);
}

bool ast_str_equal_ascii(const AstStore& s, uint64_t offset, uint64_t length, const uint8_t* bytes, uint64_t n) {
    if (length != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (ast_str_at(s, offset, i) != bytes[i]) return false;
    return true;
}

}  // namespace ast
