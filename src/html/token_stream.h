// Reads the binary token buffer record by record, chains in place by byte offset.
#pragma once
#include <cstdint>

struct TokenStream {
    const uint8_t* data;
    uint64_t len;
    uint64_t read_pos;
    uint64_t record;
    uint32_t kind;
    uint32_t flags;
    uint64_t pos;
    uint32_t nattr;
};

namespace token_stream {

void stream_new(TokenStream& t);
void stream_set(TokenStream& t, const uint8_t* data, uint64_t len);
[[nodiscard]] bool stream_next(TokenStream& t);
void stream_back(TokenStream& t);
bool stream_am_end(const TokenStream& t);
uint32_t stream_kind(const TokenStream& t);
uint32_t stream_flags(const TokenStream& t);
uint64_t stream_pos(const TokenStream& t);
uint32_t stream_nattr(const TokenStream& t);
uint64_t stream_name(const TokenStream& t);
uint64_t stream_data(const TokenStream& t);
uint64_t stream_attr_first(const TokenStream& t);
uint64_t stream_doctype_pubid(const TokenStream& t);
uint64_t stream_doctype_sysid(const TokenStream& t);
// Inline: the reader and the tree builder read every header and chain length through these.
inline uint32_t u32_at(const TokenStream& t, uint64_t offset) {
    if (t.data == nullptr || offset > t.len || t.len - offset < 4) return 0;
    const uint8_t* p = t.data + offset;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t chain_length(const TokenStream& t, uint64_t offset) { return u32_at(t, offset); }
uint32_t chain_cp(const TokenStream& t, uint64_t chain, uint64_t i);
inline uint64_t chain_end(const TokenStream& t, uint64_t chain) {
    return chain + 4 + 4 * uint64_t(chain_length(t, chain));
}

}  // namespace token_stream
