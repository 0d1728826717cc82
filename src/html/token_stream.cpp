#include "html/token_stream.h"

#include "html/tokens.h"

namespace token_stream {

void stream_new(TokenStream& t) { t = TokenStream{nullptr, 0, 0, 0, 0, 0, 0, 0}; }

void stream_set(TokenStream& t, const uint8_t* data, uint64_t len) {
    t = TokenStream{data, len, 0, 0, 0, 0, 0, 0};
}

uint32_t chain_cp(const TokenStream& t, uint64_t chain, uint64_t i) {
    if (i >= chain_length(t, chain)) return 0;
    return u32_at(t, chain + 4 + 4 * i);
}

namespace {
// The u32 at p, which the caller has found inside the buffer.
inline uint32_t load_u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

bool stream_next(TokenStream& t) {
    if (t.read_pos > t.len || t.len - t.read_pos < tokens::HEADER_BYTES) return false;
    uint64_t r = t.read_pos;
    const uint8_t* h = t.data + r;  // the buffer holds at least the 16 header bytes
    t.record = r;
    t.kind = load_u32(h);
    t.flags = load_u32(h + 4);
    t.pos = load_u32(h + 8);
    t.nattr = load_u32(h + 12);
    uint64_t at = r + tokens::HEADER_BYTES;
    uint64_t chains = 1;
    if (t.kind == tokens::KIND_START_TAG) chains = 1 + 2 * uint64_t(t.nattr);
    else if (t.kind == tokens::KIND_DOCTYPE) chains = 3;
    // A chain outside the buffer reads as empty, so a cut-off record moves at least four bytes
    // per chain and the walk ends once it has left the buffer.
    for (uint64_t k = 0; k < chains && at <= t.len; k++) {
        uint64_t n = t.len - at >= 4 ? load_u32(t.data + at) : 0;
        at += 4 + 4 * n;
    }
    t.read_pos = at;
    return true;
}

void stream_back(TokenStream& t) { t.read_pos = t.record; }
bool stream_am_end(const TokenStream& t) { return t.read_pos >= t.len; }
uint32_t stream_kind(const TokenStream& t) { return t.kind; }
uint32_t stream_flags(const TokenStream& t) { return t.flags; }
uint64_t stream_pos(const TokenStream& t) { return t.pos; }
uint32_t stream_nattr(const TokenStream& t) { return t.nattr; }
uint64_t stream_name(const TokenStream& t) { return t.record + tokens::HEADER_BYTES; }
uint64_t stream_data(const TokenStream& t) { return t.record + tokens::HEADER_BYTES; }
uint64_t stream_attr_first(const TokenStream& t) { return chain_end(t, stream_name(t)); }
uint64_t stream_doctype_pubid(const TokenStream& t) { return chain_end(t, stream_name(t)); }
uint64_t stream_doctype_sysid(const TokenStream& t) { return chain_end(t, stream_doctype_pubid(t)); }

}  // namespace token_stream
