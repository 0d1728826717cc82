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

// Interns the name held by the token chain at off; 0 when the table cannot grow.
inline uint32_t intern_chain(TreeBuilder& t, uint64_t off) {
    uint64_t n;
    const uint32_t* p = chain_units(*t.stream, off, n);
    // ASCII names (nearly all) go to the table's scratch bytes directly.
    Buf& b = t.names->scratch;
    mem::buf_clear(b);
    bool ascii = true;
    for (uint64_t i = 0; i < n; i++)
        if (p[i] >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        mem::buf_reserve(b, n);
        if (b.cap < n) return 0;
        for (uint64_t i = 0; i < n; i++) b.ptr[i] = uint8_t(p[i]);
        b.len = n;
    } else {
        mem::cp_clear(t.name_scratch);
        mem::cp_reserve(t.name_scratch, n);
        for (uint64_t i = 0; i < n; i++) mem::cp_push(t.name_scratch, p[i]);
        names::cp_after_wtf8(t.name_scratch, b);
    }
    return names::names_of_bytes(*t.names, b.ptr, b.len);
}

}  // namespace tree::tok
