// Reading the current token's chains in place (the tree builder's own helpers).
#pragma once
#include <cstdint>

#include "html/token_stream.h"
#include "html/tokens.h"
#include "html/tree.h"

namespace tree::tok {

// The units of the chain at offset as a pointer into the token buffer, with their count cut
// to what the buffer holds. Records are whole u32s from a page-aligned buffer, so the
// pointer is aligned.
inline const uint32_t* chain_units(const TokenStream& s, uint64_t off, uint64_t& n) {
    n = token_stream::chain_length(s, off);
    uint64_t avail = s.len > off + 4 ? (s.len - off - 4) / 4 : 0;
    if (n > avail) n = avail;
    return reinterpret_cast<const uint32_t*>(s.data + off + 4);
}

inline const uint32_t* units_at(const TokenStream& s, uint64_t off) {
    return reinterpret_cast<const uint32_t*>(s.data + off);
}

// A new Chain with the units of the token chain at off.
inline Result<Chain*> chain_of(const TokenStream& s, uint64_t off) {
    uint64_t n;
    const uint32_t* p = chain_units(s, off, n);
    return node::chain_out_units(p, n);
}

// Names of up to eight ASCII bytes that were interned lately, by their bytes packed into a
// word: most tags of a page repeat a few dozen names, and this spares them the table's hashing.
// Only a hint: a hit counts only when the table's own bytes for the id are the name, so a
// run moved to another or a rebuilt table merely misses.
constexpr uint64_t NAME_HINT_BYTES = 8;
constexpr uint64_t NAME_HINT_MIX = 0x9E3779B97F4A7C15;

inline bool hint_holds(const Names& names, uint32_t id, uint64_t key, uint64_t n) {
    if (id == 0 || id > names.count || names.lengths[id] != n) return false;
    const uint8_t* q = names.pool.ptr + names.starts[id];
    for (uint64_t i = 0; i < n; i++)
        if (q[i] != uint8_t(key >> (8 * i))) return false;
    return true;
}

// Interns the name held by the token chain at off; 0 when the table cannot grow.
inline uint32_t intern_chain(TreeBuilder& t, uint64_t off) {
    uint64_t n;
    const uint32_t* p = chain_units(*t.stream, off, n);
    NameHint* h = nullptr;
    uint64_t key = 0;
    if (n <= NAME_HINT_BYTES) {
        uint32_t high = 0;
        for (uint64_t i = 0; i < n; i++) {
            high |= p[i];
            key |= uint64_t(p[i] & 0xFF) << (8 * i);
        }
        if (high < 0x80) {
            h = &t.name_hints[(key * NAME_HINT_MIX) >> 56];
            if (h->key == key && hint_holds(*t.names, h->id, key, n)) return h->id;
        }
    }
    Buf& b = t.names->scratch;
    mem::buf_clear(b);
    uint32_t high = 0;
    for (uint64_t i = 0; i < n; i++) high |= p[i];
    if (high >= 0x80) {
        mem::cp_clear(t.name_scratch);
        mem::cp_reserve(t.name_scratch, n);
        for (uint64_t i = 0; i < n; i++) mem::cp_push(t.name_scratch, p[i]);
        names::cp_after_wtf8(t.name_scratch, b);
        return names::names_of_bytes(*t.names, b.ptr, b.len);
    }
    // ASCII names (nearly all) go to the table's scratch bytes directly.
    mem::buf_reserve(b, n);
    if (b.cap < n) return 0;
    for (uint64_t i = 0; i < n; i++) b.ptr[i] = uint8_t(p[i]);
    b.len = n;
    uint32_t id = names::names_of_bytes(*t.names, b.ptr, n);
    if (h != nullptr && id != 0) {
        h->key = key;
        h->id = id;
    }
    return id;
}

}  // namespace tree::tok
