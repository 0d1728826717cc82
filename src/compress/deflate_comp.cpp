// The compressor: hash chains over a 32 KiB window with optional lazy matching, blocks of at most
// 16,382 symbols each written stored, fixed or dynamic, whichever is smallest by exact bit count.
#include "compress/deflate.h"
#include "compress/deflate_comp.h"

namespace deflate {

namespace {

// Must stay a power of two that matches the 0x7FFF mask, because prev is a ring with one slot per
// window position. A distance of exactly 32768 still works: the slot shared by i and i - 32768 is
// overwritten only when i itself is inserted, after the search at i.
constexpr uint32_t WINDOW = 32768;
constexpr uint32_t HASH_SIZE = 32768;
// Kept below the 16384 entries of the token arrays. Each pass of the loop in deflate adds one
// token and then tests this bound, so the arrays cannot overrun.
constexpr uint64_t BLOCK_SYMBOLS = 16382;
constexpr uint32_t MAX_MATCH = 258;
constexpr uint8_t CL_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Must add up exactly the arrays that deflate carves from the block, and deflater_free passes the
// same figure back. The 16-bit arrays take 65536 bytes together, so the 32-bit counters behind
// them stay aligned.
uint64_t table_bytes() {
    return uint64_t(HASH_SIZE) * 4 * 2 + 16384 * 2 * 2 + 288 * 4 + 30 * 4;
}

void fixed_lengths(uint8_t* lit, uint8_t* dist) {
    fixed_lit_lengths(lit);
    for (int i = 0; i < 30; i++) dist[i] = 5;
}

// Run-length symbols of the joined code lengths: symbol and its extra-bit value.
struct RleSym {
    uint8_t sym;
    uint8_t extra;
};

// Writes at most n entries, so out needs room for n. Example: 150 zeros become symbol 18 with
// extra 127 (138 zeros) and symbol 18 with extra 1 (12 zeros); seven 8s become a plain 8 and
// symbol 16 with extra 3.
uint32_t rle_lengths(const uint8_t* lens, uint32_t n, RleSym* out) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < n;) {
        uint8_t L = lens[i];
        uint32_t run = 1;
        while (i + run < n && lens[i + run] == L) run++;
        i += run;
        if (L != 0) {
            // Symbol 16 repeats the length before it, so a nonzero run has to spell its length out
            // once first.
            out[k++] = RleSym{L, 0};
            uint32_t rem = run - 1;
            while (rem >= 3) {
                uint32_t r = rem < 6 ? rem : 6;
                out[k++] = RleSym{16, uint8_t(r - 3)};
                rem -= r;
            }
            while (rem--) out[k++] = RleSym{L, 0};
        } else {
            uint32_t rem = run;
            while (rem >= 11) {
                uint32_t r = rem < 138 ? rem : 138;
                out[k++] = RleSym{18, uint8_t(r - 11)};
                rem -= r;
            }
            while (rem >= 3) {
                uint32_t r = rem < 10 ? rem : 10;
                out[k++] = RleSym{17, uint8_t(r - 3)};
                rem -= r;
            }
            while (rem--) out[k++] = RleSym{0, 0};
        }
    }
    return k;
}

uint32_t rle_extra_bits(uint8_t sym) { return sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0; }

}  // namespace

Buf& d_out(Deflater& d) { return *d.out; }

void buf_push_u8(Buf& b, uint8_t byte) { mem::buf_push(b, byte); }

// Bits go out lowest first. Up to 7 bits may be waiting and the shift is done in 32 bits, so n
// must not exceed 25, and value must have no bits set above its low n. Example: with 3 bits
// waiting, adding 7 writes one byte and leaves 2.
void put_bits(Deflater& d, uint32_t value, uint32_t n) {
    d.bitbuf |= value << d.bitcount;
    d.bitcount += n;
    Buf& b = *d.out;
    while (d.bitcount >= 8) {
        if (b.len >= b.cap) {
            mem::buf_grow(b, b.len + 1);
            // Growth is judged by the capacity. On failure the pending bits are dropped, which
            // keeps bitcount below 8, and callers find out through d.failed.
            if (b.len >= b.cap) {
                d.failed = 1;
                d.bitbuf = 0;
                d.bitcount = 0;
                return;
            }
        }
        b.ptr[b.len++] = uint8_t(d.bitbuf);
        d.bitbuf >>= 8;
        d.bitcount -= 8;
    }
}

// Pads with zero bits to the next byte boundary, so 3 waiting bits get 5 zeros. On a boundary it
// writes nothing.
void flush_bits(Deflater& d) {
    if (d.bitcount != 0 && !d.failed) put_bits(d, 0, uint32_t(8 - d.bitcount));
}

// Huffman codes travel from their top bit down while put_bits sends the low bit first, so codes
// are stored mirrored: 110 becomes 011.
uint32_t rev_bits(uint32_t value, uint32_t n) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; i++) r |= ((value >> i) & 1) << (n - 1 - i);
    return r;
}

// Reads three bytes, so callers make sure that i + 3 does not pass data_len. The mask gives an
// index below HASH_SIZE. High bits of the first byte fall away and different triples can share a
// chain, which is why match_len still compares the real bytes.
uint32_t hash3(const Deflater& d, uint64_t i) {
    const uint8_t* b = d.data;
    return ((uint32_t(b[i]) << 10) ^ (uint32_t(b[i + 1]) << 5) ^ b[i + 2]) & 0x7FFF;
}

uint64_t ldu64(const uint8_t* p, uint64_t off) { return mem::ld64(p + off, 0); }

// Counts equal bytes up to limit, which the caller cuts to the bytes left after pos. The two
// ranges may overlap, as a match may copy bytes it has itself produced.
uint64_t match_len(const Deflater& d, uint64_t earlier, uint64_t pos, uint64_t limit) {
    uint64_t n = 0;
    while (limit - n >= 8) {
        uint64_t x = ldu64(d.data, earlier + n) ^ ldu64(d.data, pos + n);
        // The lowest differing bit, divided by 8, is the index of the first differing byte: bit 19
        // means that two more bytes agreed.
        if (x) return n + uint64_t(__builtin_ctzll(x) / 8);
        n += 8;
    }
    while (n < limit && d.data[earlier + n] == d.data[pos + n]) n++;
    return n;
}

// Puts i at the front of its hash chain, so chains run from newest to oldest. The last two
// positions have no full triple and are skipped. Inserting a position twice in a row would link it
// to itself.
void insert_pos(Deflater& d, uint64_t i) {
    if (i + 3 > d.data_len) return;
    uint32_t h = hash3(d, i);
    d.prev[i & 0x7FFF] = d.head[h];
    d.head[h] = int32_t(i + 1);
}

// Returns the longest match found within max_chain steps, or 0 with distance 0 if it is under 3
// bytes. It has to run before insert_pos for the same i, or the chain would start at i and the
// walk would end at once. Equal lengths keep the nearer candidate, which has the cheaper or equal
// distance code.
uint64_t find_match(Deflater& d, uint64_t i, uint64_t* out_dist) {
    *out_dist = 0;
    if (d.data_len - i < 3) return 0;
    const uint64_t limit = d.data_len - i < MAX_MATCH ? d.data_len - i : MAX_MATCH;
    int64_t cand = int64_t(d.head[hash3(d, i)]) - 1;
    uint64_t best = 0, best_dist = 0;
    const uint8_t* b = d.data;
    for (uint64_t chain = 0; chain < d.max_chain; chain++) {
        // A stored 0 turns into -1 and ends the chain. Chains only get older, so the first
        // candidate beyond the window ends the search too.
        if (cand < 0 || uint64_t(cand) >= i || i - uint64_t(cand) > WINDOW) break;
        const uint64_t c = uint64_t(cand);
        // A longer match must agree at offsets best and best - 1, so two byte tests spare most
        // full comparisons. Reading b[i + best] stays in range because the loop ends once best
        // reaches limit.
        if (best == 0 || (b[c + best] == b[i + best] && b[c + best - 1] == b[i + best - 1])) {
            uint64_t len = match_len(d, c, i, limit);
            if (len > best) {
                best = len;
                best_dist = i - c;
                if (len >= limit) break;
            }
        }
        cand = int64_t(d.prev[c & 0x7FFF]) - 1;
    }
    if (best < 3) return 0;
    *out_dist = best_dist;
    return best;
}

void push_literal(Deflater& d, uint8_t byte) {
    d.tok_lit[d.tok_count] = byte;
    d.tok_dist[d.tok_count] = 0;
    d.tok_count++;
    d.lit_freq[byte]++;
}

void push_match(Deflater& d, const DeflateCodes& c, uint32_t length, uint32_t distance) {
    // Stored less 3, so lengths 3 to 258 become 0 to 255; block_bits and write_tokens add the 3
    // back.
    d.tok_lit[d.tok_count] = uint16_t(length - 3);
    d.tok_dist[d.tok_count] = uint16_t(distance);  // 32,768 fits; 0 marks a literal
    d.tok_count++;
    d.lit_freq[257 + c.len_code[length]]++;
    d.dist_freq[dist_code(c, distance)]++;
}

void tokens_clear(Deflater& d) {
    d.tok_count = 0;
    for (uint32_t i = 0; i < 288; i++) d.lit_freq[i] = 0;
    for (uint32_t i = 0; i < 30; i++) d.dist_freq[i] = 0;
    // Every block ends with symbol 256, which is not a token, so it is counted here to make sure
    // it gets a code.
    d.lit_freq[256] = 1;
}

// Gives each symbol with a nonzero count a Huffman length of 1 to limit, and the others 0. n may
// be at most 288 and limit at most 15, the sizes of the local arrays. No used symbols is a success
// with all zeros; a single one gets length 1, although that code is incomplete.
bool build_lengths(const uint32_t* counts, uint32_t n, uint32_t limit, uint8_t* lengths) {
    for (uint32_t i = 0; i < n; i++) lengths[i] = 0;
    uint32_t used = 0, only = 0;
    for (uint32_t i = 0; i < n; i++)
        if (counts[i]) {
            used++;
            only = i;
        }
    if (used == 0) return true;
    if (used == 1) {
        lengths[only] = 1;
        return true;
    }
    // Nodes: leaves first (symbol order), then the merged ones.
    constexpr uint32_t MAXN = 2 * 288;
    uint64_t weight[MAXN];
    int32_t parent[MAXN];
    uint16_t sym_of[288];
    bool active[MAXN];
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; i++)
        if (counts[i]) {
            weight[m] = counts[i];
            parent[m] = -1;
            active[m] = true;
            sym_of[m] = uint16_t(i);
            m++;
        }
    uint32_t nodes = m;
    // Joins the two lightest active nodes until one root is left. Ties go to the lower index, so
    // leaves are taken before merged nodes of equal weight, which keeps the tree shallow. Counts
    // 5, 1, 1, 2 end at depths 1, 3, 3, 2.
    for (uint32_t merge = 0; merge + 1 < m; merge++) {
        int32_t a = -1, b = -1;
        for (uint32_t k = 0; k < nodes; k++) {
            if (!active[k]) continue;
            if (a < 0 || weight[k] < weight[a]) {
                b = a;
                a = int32_t(k);
            } else if (b < 0 || weight[k] < weight[b]) {
                b = int32_t(k);
            }
        }
        weight[nodes] = weight[a] + weight[b];
        parent[nodes] = -1;
        active[nodes] = true;
        active[a] = active[b] = false;
        parent[a] = parent[b] = int32_t(nodes);
        nodes++;
    }
    uint32_t bl_count[16] = {};
    // The Kraft sum is held in units of 2^-limit, so a complete code adds up to exactly full.
    uint64_t kraft = 0;
    const uint64_t full = uint64_t(1) << limit;
    for (uint32_t k = 0; k < m; k++) {
        uint32_t depth = 0;
        for (int32_t p = parent[k]; p >= 0; p = parent[p]) depth++;
        if (depth > limit) depth = limit;  // an overflow: the code is over-full until fixed below
        bl_count[depth]++;
        kraft += uint64_t(1) << (limit - depth);
    }
    // Each step moves one leaf from the deepest level up under a shorter leaf, taking exactly one
    // unit off the Kraft sum, until the code is complete again.
    while (kraft > full) {
        int32_t bits = int32_t(limit) - 1;
        while (bits > 0 && bl_count[bits] == 0) bits--;
        if (bits <= 0) return false;
        bl_count[bits]--;
        bl_count[bits + 1] += 2;
        bl_count[limit]--;
        kraft--;
    }
    // Most frequent symbols take the shortest lengths.
    uint16_t order[288];
    for (uint32_t k = 0; k < m; k++) order[k] = sym_of[k];
    for (uint32_t k = 1; k < m; k++) {
        uint16_t s = order[k];
        uint32_t j = k;
        // Sorts by falling count, then by rising symbol, so the result is the same for the same
        // counts.
        while (j > 0 && (counts[order[j - 1]] < counts[s] || (counts[order[j - 1]] == counts[s] && order[j - 1] > s))) {
            order[j] = order[j - 1];
            j--;
        }
        order[j] = s;
    }
    uint32_t k = 0;
    kraft = 0;
    for (uint32_t len = 1; len <= limit; len++)
        for (uint32_t c = 0; c < bl_count[len]; c++) {
            if (k >= m) return false;
            lengths[order[k++]] = uint8_t(len);
            kraft += uint64_t(1) << (limit - len);
        }
    // Succeeds only if each used symbol received a length and the code is complete.
    return k == m && kraft == (uint64_t(1) << limit);
}

// Assigns canonical codes: shorter lengths first, rising by symbol within a length, as a decoder
// rebuilds them from the lengths alone. Lengths 2, 1, 3, 3 give 10, 0, 110, 111, each stored
// mirrored for put_bits.
void build_codes(const uint8_t* lengths, uint32_t n, uint16_t* codes) {
    uint32_t bl_count[16] = {}, next[16] = {};
    for (uint32_t i = 0; i < n; i++) bl_count[lengths[i]]++;
    // Unused symbols must not count, or they would shift the first code of every length.
    bl_count[0] = 0;
    uint32_t code = 0;
    for (uint32_t bits = 1; bits < 16; bits++) {
        code = (code + bl_count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (uint32_t i = 0; i < n; i++) {
        uint32_t len = lengths[i];
        codes[i] = len ? uint16_t(rev_bits(next[len]++, len)) : 0;
    }
}

// Counts the bits write_tokens would emit, end-of-block symbol included but block header excluded.
// The two must change together, or emit_block compares wrong sizes.
uint64_t block_bits(const Deflater& d, const DeflateCodes& c, const uint8_t* lit_lens, const uint8_t* dist_lens) {
    uint64_t bits = lit_lens[256];
    for (uint64_t t = 0; t < d.tok_count; t++) {
        if (d.tok_dist[t] == 0) {
            bits += lit_lens[d.tok_lit[t]];
        } else {
            uint32_t lc = c.len_code[d.tok_lit[t] + 3];
            uint32_t dc = dist_code(c, d.tok_dist[t]);
            bits += lit_lens[257 + lc] + c.len_extra[lc] + dist_lens[dc] + c.dist_extra[dc];
        }
    }
    return bits;
}

void write_tokens(Deflater& d, const DeflateCodes& c, const uint8_t* lit_lens, const uint16_t* lit_codes,
                  const uint8_t* dist_lens, const uint16_t* dist_codes) {
    for (uint64_t t = 0; t < d.tok_count && !d.failed; t++) {
        if (d.tok_dist[t] == 0) {
            uint32_t s = d.tok_lit[t];
            put_bits(d, lit_codes[s], lit_lens[s]);
            continue;
        }
        uint32_t length = d.tok_lit[t] + 3u, distance = d.tok_dist[t];
        uint32_t lc = c.len_code[length];
        put_bits(d, lit_codes[257 + lc], lit_lens[257 + lc]);
        // Extra bits are a plain number and are not mirrored. Length 12 has base 11 and one extra
        // bit, so it sends a 1.
        if (c.len_extra[lc]) put_bits(d, length - c.len_base[lc], c.len_extra[lc]);
        uint32_t dc = dist_code(c, distance);
        put_bits(d, dist_codes[dc], dist_lens[dc]);
        if (c.dist_extra[dc]) put_bits(d, distance - c.dist_base[dc], c.dist_extra[dc]);
    }
    put_bits(d, lit_codes[256], lit_lens[256]);
}

// A stored block's length field has 16 bits, so longer ranges are split: 70000 bytes become 65535
// and 4465, and only the last piece may carry the final bit. The loop body runs once even for an
// empty range, so empty input still gets its final block.
void emit_stored(Deflater& d, uint64_t start, uint64_t end, bool final) {
    uint64_t p = start;
    do {
        uint64_t n = end - p < 65535 ? end - p : 65535;
        bool last = p + n == end;
        put_bits(d, (final && last) ? 1 : 0, 1);
        put_bits(d, 0, 2);
        // The length field of a stored block starts on a byte boundary.
        flush_bits(d);
        if (d.failed) return;
        Buf& b = *d.out;
        mem::buf_reserve(b, b.len + 4 + n);
        if (b.cap < b.len + 4 + n) {
            d.failed = 1;
            return;
        }
        // The length goes low byte first, followed by its complement: 5 is written as 05 00 FA FF.
        b.ptr[b.len++] = uint8_t(n);
        b.ptr[b.len++] = uint8_t(n >> 8);
        b.ptr[b.len++] = uint8_t(~n);
        b.ptr[b.len++] = uint8_t(~n >> 8);
        if (n) mem::mem_copy(b.ptr + b.len, d.data + p, n);
        b.len += n;
        p += n;
    } while (p < end);
}

// Prices the tokens in all three forms before writing anything. The tokens must cover exactly the
// input from start to end, since the stored form copies those bytes instead of using the tokens.
void emit_block(Deflater& d, const DeflateCodes& c, uint64_t start, uint64_t end, bool final) {
    uint8_t fl[288], fd[30];
    fixed_lengths(fl, fd);
    const uint64_t fixed_cost = block_bits(d, c, fl, fd) + 3;

    uint8_t dl[286 + 30] = {}, ddist[30] = {}, cl_lens[19] = {};
    // A block without matches leaves all distance lengths at zero; hdist then stops at 1 and a
    // single zero length is sent, which the format allows.
    bool dyn_ok = build_lengths(d.lit_freq, 286, 15, dl) && build_lengths(d.dist_freq, 30, 15, ddist);
    uint32_t hlit = 286, hdist = 30, hclen = 19, nrle = 0;
    RleSym rle[286 + 30];
    uint64_t dyn_cost = ~uint64_t(0);
    if (dyn_ok) {
        while (hlit > 257 && dl[hlit - 1] == 0) hlit--;
        while (hdist > 1 && ddist[hdist - 1] == 0) hdist--;
        uint8_t joined[286 + 30];
        for (uint32_t i = 0; i < hlit; i++) joined[i] = dl[i];
        for (uint32_t i = 0; i < hdist; i++) joined[hlit + i] = ddist[i];
        // Both length lists are coded as one sequence, so a run may cross from the literal lengths
        // into the distance lengths.
        nrle = rle_lengths(joined, hlit + hdist, rle);
        uint32_t cl_freq[19] = {};
        for (uint32_t i = 0; i < nrle; i++) cl_freq[rle[i].sym]++;
        // These lengths are sent in 3 bits each, hence the limit of 7.
        dyn_ok = build_lengths(cl_freq, 19, 7, cl_lens);
        if (dyn_ok) {
            while (hclen > 4 && cl_lens[CL_ORDER[hclen - 1]] == 0) hclen--;
            // 3 bits of block header, 14 for the three counts (5 + 5 + 4), then 3 for each code
            // length sent.
            dyn_cost = 3 + 14 + 3 * uint64_t(hclen);
            for (uint32_t i = 0; i < nrle; i++) dyn_cost += cl_lens[rle[i].sym] + rle_extra_bits(rle[i].sym);
            dyn_cost += block_bits(d, c, dl, ddist);
        }
    }
    const uint64_t n = end - start;
    // Each piece is charged 42 bits: 3 of header, up to 7 of padding and 32 for the length and its
    // complement. 70000 bytes count as two pieces: 560000 + 84 + 3.
    const uint64_t stored_cost = n <= 65535 ? 8 * n + 42 : 8 * n + 42 * (n / 65535 + 1) + 3;
    // Stored wins ties. If no dynamic code could be built, dyn_cost is still the largest value and
    // the choice falls between stored and fixed.
    if (stored_cost <= fixed_cost && stored_cost <= dyn_cost) {
        emit_stored(d, start, end, final);
        return;
    }
    if (dyn_ok && dyn_cost < fixed_cost) {
        uint16_t lcodes[286], dcodes[30], ccodes[19];
        build_codes(dl, 286, lcodes);
        build_codes(ddist, 30, dcodes);
        build_codes(cl_lens, 19, ccodes);
        put_bits(d, final ? 1 : 0, 1);
        put_bits(d, 2, 2);
        put_bits(d, hlit - 257, 5);
        put_bits(d, hdist - 1, 5);
        put_bits(d, hclen - 4, 4);
        for (uint32_t i = 0; i < hclen; i++) put_bits(d, cl_lens[CL_ORDER[i]], 3);
        for (uint32_t i = 0; i < nrle; i++) {
            put_bits(d, ccodes[rle[i].sym], cl_lens[rle[i].sym]);
            if (uint32_t e = rle_extra_bits(rle[i].sym)) put_bits(d, rle[i].extra, e);
        }
        write_tokens(d, c, dl, lcodes, ddist, dcodes);
        return;
    }
    uint16_t lcodes[288], dcodes[30];
    // All 288 lengths are needed although 286 and 287 are not sent: they take up 8-bit codes, and
    // leaving them out would shift the 9-bit ones.
    build_codes(fl, 288, lcodes);
    build_codes(fd, 30, dcodes);
    put_bits(d, final ? 1 : 0, 1);
    put_bits(d, 1, 2);
    write_tokens(d, c, fl, lcodes, fd, dcodes);
}

// Only head owns memory; the other pointers lead into the same block, so they are just cleared.
void deflater_free(Deflater& d) {
    if (d.head) mem::heap_free(d.head, table_bytes());
    d.head = nullptr;
    d.prev = nullptr;
    d.tok_lit = nullptr;
    d.tok_dist = nullptr;
    d.lit_freq = nullptr;
    d.dist_freq = nullptr;
}

// Appends a raw DEFLATE stream to out. A null input counts as empty. On failure the length is 0,
// but bytes already written stay in out.
InflateResult deflate(const uint8_t* in, uint64_t len, uint32_t level, Buf& out) {
    Deflater d{};
    d.data = in;
    d.data_len = in ? len : 0;
    d.out = &out;
    const uint64_t start = out.len;
    if (level == 0) {
        emit_stored(d, 0, d.data_len, true);
        if (d.failed) return InflateResult{INFL_NO_ROOM, 0};
        return InflateResult{INFL_OK, out.len - start};
    }
    if (level > 9) level = 9;
    static constexpr uint32_t CHAIN[10] = {0, 8, 8, 32, 32, 128, 128, 1024, 1024, 4096};
    d.max_chain = CHAIN[level];
    // From level 5 on, a match is held back for one byte to see whether the next position offers a
    // longer one.
    d.lazy = level >= 5 ? 1 : 0;
    // head and prev hold positions plus one, so that the zero pages of a fresh block mean "none"
    // and a short input never faults in the whole 256 KB of them.
    auto* mem_block = static_cast<uint8_t*>(mem::heap_alloc(table_bytes()));
    if (!mem_block) return InflateResult{INFL_NO_ROOM, 0};
    d.head = reinterpret_cast<int32_t*>(mem_block);
    // This carving follows the order and sizes that table_bytes adds up.
    d.prev = d.head + HASH_SIZE;
    d.tok_lit = reinterpret_cast<uint16_t*>(d.prev + HASH_SIZE);
    d.tok_dist = d.tok_lit + 16384;
    d.lit_freq = reinterpret_cast<uint32_t*>(d.tok_dist + 16384);
    d.dist_freq = d.lit_freq + 288;
    tokens_clear(d);
    const DeflateCodes c = codes_new();
    const uint64_t n = d.data_len;
    uint64_t i = 0, ahead_len = 0, ahead_dist = 0;
    while (i < n) {
        uint64_t len, dist;
        // The match that won the look-ahead is reused here without a second search. It is itself
        // tested against the next position, so several literals in a row can come from one
        // deferral.
        if (ahead_len) {
            len = ahead_len;
            dist = ahead_dist;
            ahead_len = 0;
        } else {
            len = find_match(d, i, &dist);
        }
        if (len >= 3 && d.lazy && i + 1 < n) {
            // i goes in before the search at i + 1, so that a match at distance 1 can be found, as
            // in a run of equal bytes.
            insert_pos(d, i);
            uint64_t dist2 = 0, len2 = find_match(d, i + 1, &dist2);
            // Only a strictly longer match is worth the extra literal: 4 bytes here and 5 at the
            // next position give one literal and then the 5.
            if (len2 > len) {
                push_literal(d, in[i]);
                ahead_len = len2;
                ahead_dist = dist2;
                i += 1;
            } else {
                push_match(d, c, uint32_t(len), uint32_t(dist));
                // Starts at i + 1 because i was inserted above; a second insert would make its
                // chain point at itself.
                for (uint64_t k = i + 1; k < i + len; k++) insert_pos(d, k);
                i += len;
            }
        } else if (len >= 3) {
            push_match(d, c, uint32_t(len), uint32_t(dist));
            for (uint64_t k = i; k < i + len; k++) insert_pos(d, k);
            i += len;
        } else {
            push_literal(d, in[i]);
            insert_pos(d, i);
            i += 1;
        }
        if (d.tok_count >= BLOCK_SYMBOLS) {
            emit_block(d, c, d.block_start, i, false);
            tokens_clear(d);
            d.block_start = i;
            if (d.failed) {
                deflater_free(d);
                return InflateResult{INFL_NO_ROOM, 0};
            }
        }
    }
    // Runs even with no tokens left, as the stream needs a block with the final bit. For empty
    // input the fixed form wins with 10 bits, padded to 2 bytes below.
    emit_block(d, c, d.block_start, n, true);
    flush_bits(d);
    deflater_free(d);
    if (d.failed) return InflateResult{INFL_NO_ROOM, 0};
    return InflateResult{INFL_OK, out.len - start};
}

InflateResult zlib_compress(const uint8_t* in, uint64_t len, uint32_t level, Buf& out) {
    const uint64_t start = out.len;
    // The two header bytes, read as one big-endian number, must be a multiple of 31. 0x7801,
    // 0x785E and 0x789C are 31 times 991, 994 and 996, so a new value here has to keep to that.
    const uint8_t flg = level <= 1 ? 0x01 : level <= 5 ? 0x5E : 0x9C;
    mem::buf_push(out, 0x78);
    mem::buf_push(out, flg);
    // Room is checked by the length actually reached, here and after the trailer.
    if (out.len != start + 2) return InflateResult{INFL_NO_ROOM, 0};
    InflateResult r = deflate(in, len, level, out);
    if (r.status != INFL_OK) return r;
    uint32_t a = adler32(in, in ? len : 0);
    // The Adler-32 covers the uncompressed bytes and is stored high byte first, unlike the gzip
    // trailer.
    const uint8_t tail[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
    mem::buf_append(out, tail, 4);
    if (out.len != start + 2 + r.length + 4) return InflateResult{INFL_NO_ROOM, 0};
    return InflateResult{INFL_OK, out.len - start};
}

InflateResult gzip_compress(const uint8_t* in, uint64_t len, uint32_t level, Buf& out) {
    const uint64_t start = out.len;
    // Tells readers which effort was used: 2 for the strongest, 4 for the fastest, 0 for neither.
    const uint8_t xfl = level >= 9 ? 2 : level <= 2 ? 4 : 0;
    const uint8_t head[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, xfl, 3};
    mem::buf_append(out, head, 10);
    if (out.len != start + 10) return InflateResult{INFL_NO_ROOM, 0};
    InflateResult r = deflate(in, len, level, out);
    if (r.status != INFL_OK) return r;
    const uint64_t n = in ? len : 0;
    // The size field is the input length modulo 2^32, so an input of 4294967301 bytes records 5.
    uint32_t crc = crc32(in, n), sz = uint32_t(n);
    uint8_t tail[8];
    mem::st32(tail, 0, crc);
    mem::st32(tail, 1, sz);
    mem::buf_append(out, tail, 8);
    if (out.len != start + 10 + r.length + 8) return InflateResult{INFL_NO_ROOM, 0};
    return InflateResult{INFL_OK, out.len - start};
}

// Level 6 means lazy matching with chains of up to 128 candidates.
uint32_t deflate_level_default() { return 6; }

}  // namespace deflate
