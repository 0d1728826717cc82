/*
 * Inflates DEFLATE data, bare or in zlib or gzip framing, into a growing buffer or through a sink,
 * and computes the checksums that verify it. The entry points strip the framing; run_blocks then
 * decodes block after block over one InflateState, which holds the input position, the bit buffer
 * and the output limit. Running out of input is noted in ran_out while the readers still return
 * values, so callers test it before using them. For input that arrives in pieces, stream_new comes
 * first, then stream_step as the input grows, then stream_finish; an unfinished block is decoded
 * again from its start.
 */
#include "compress/deflate.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace deflate {

namespace {

// Called before each block and about every ZWISCHEN_BYTES of decoded output within one; null means
// no calls.
void (*zwischen_hook)() = nullptr;

constexpr uint64_t ADLER_MOD = 65521;
constexpr uint64_t ADLER_RUN = 5552;  // longest run whose sums cannot overflow 32 bits
// crc32_slice8_more builds its eight tables on each call, so crc32 takes the plain byte loop for
// inputs shorter than this.
constexpr uint64_t CRC_SLICE_FROM = 2048;

// The order in which a dynamic block sends the lengths of its code-length code. The list may stop
// early, and lengths not sent stay zero.
constexpr uint8_t CL_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Grows the output so that it can take n more bytes, within the caller's limit. Answers 0, 3
// (no memory) or 6 (limit).
uint32_t out_room(InflateState& s, uint64_t n) {
    Buf& b = *s.out;
    // The subtraction needs b.len <= out_limit, which the decoders keep by cutting writes at the
    // limit. With a limit of 100 and 98 bytes held, n = 2 passes and n = 3 is refused.
    if (n > s.out_limit - b.len) {
        s.hit_limit = 1;
        return INFL_LIMIT;
    }
    if (b.cap - b.len < n) {
        mem::buf_grow(b, b.len + n);
        if (b.cap - b.len < n) return INFL_NO_ROOM;
    }
    return INFL_OK;
}

}  // namespace

// ---- Checksums

#if defined(__x86_64__)
namespace {

// Of a run's whole 32-byte blocks from p: the byte sum s and the weighted sum w, each byte
// times the number of the run's block sums it enters (32 - k within its block, plus 32 for
// each later block), so that b gains 32 a a block plus w. The lanes cannot overflow within
// ADLER_RUN bytes: 173 blocks of 8 160 a lane each.
__attribute__((target("avx2"))) void adler_blocks_avx2(const uint8_t* p, uint64_t blocks, uint64_t& s,
                                                       uint64_t& w) {
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
    __m256i vs = zero, vps = zero, vw = zero;
    for (uint64_t k = 0; k < blocks; k++) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        // Added before vs takes in this block, so a block's byte sum is counted once for each
        // later block. Of three blocks the first counts twice, which the factor 32 below turns
        // into 64 extra entries per byte.
        vps = _mm256_add_epi64(vps, vs);
        vs = _mm256_add_epi64(vs, _mm256_sad_epu8(x, zero));
        // A pair of products is at most 255 * (32 + 31) = 16065 and fits the signed 16 bits of
        // maddubs; madd with ones then widens the pairs to 32-bit lanes.
        vw = _mm256_add_epi32(vw, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
    }
    uint64_t l[4], q[4];
    uint32_t m[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l), vs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), vps);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(m), vw);
    s = l[0] + l[1] + l[2] + l[3];
    w = 32 * (q[0] + q[1] + q[2] + q[3]);
    for (uint32_t v : m) w += v;
}

}  // namespace
#endif

// Continues a sum that holds b in its upper and a in its lower half; a fresh sum starts at 1. A
// full run of 5552 bytes is 173 blocks of 32 plus one of 16, so the byte loop only meets the tail
// of the last run.
uint32_t adler32_more(uint32_t adler, const uint8_t* p, uint64_t n) {
    uint64_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    while (n > 0) {
        uint64_t run = n < ADLER_RUN ? n : ADLER_RUN;
        n -= run;
        uint64_t i = 0;
#if defined(__x86_64__)
        if (avx2 && run >= 32) {
            uint64_t s = 0, w = 0;
            const uint64_t blocks = run / 32;
            adler_blocks_avx2(p, blocks, s, w);
            b += 32 * blocks * a + w;
            a += s;
            i = 32 * blocks;
        }
#endif
        // Sixteen bytes at a time without the byte-to-byte chain: b gains 16 a plus each byte
        // weighted by the number of sums it enters. The same sums, so the same reduction bound.
        for (; i + 16 <= run; i += 16) {
            uint64_t s = 0, w = 0;
            for (uint64_t k = 0; k < 16; k++) {
                s += p[i + k];
                w += (16 - k) * uint64_t(p[i + k]);
            }
            b += 16 * a + w;
            a += s;
        }
        for (; i < run; i++) {
            a += p[i];
            b += a;
        }
        p += run;
        a %= ADLER_MOD;
        b %= ADLER_MOD;
    }
    return uint32_t(b << 16 | a);
}

uint32_t adler32(const uint8_t* p, uint64_t n) { return adler32_more(1, p, n); }

// Entry i is the remainder of the single byte i, shifted out lowest bit first through the
// reflected CRC-32 polynomial.
CrcTable crc_table() {
    CrcTable t;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.t[i] = c;
    }
    return t;
}

// The inversion on entry undoes the one on exit, so a returned value can be passed back as crc to
// go on with the next bytes; 0 starts a fresh sum.
uint32_t crc32_more(const CrcTable& table, uint32_t crc, const uint8_t* p, uint64_t n) {
    uint32_t c = ~crc;
    for (uint64_t i = 0; i < n; i++) c = table.t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t crc32_slice8(const CrcTable& table, const uint8_t* p, uint64_t n) { return crc32_slice8_more(table, 0, p, n); }

uint32_t crc32_slice8_more(const CrcTable& table, uint32_t crc, const uint8_t* p, uint64_t n) {
    uint32_t T[8][256];
    for (uint32_t i = 0; i < 256; i++) T[0][i] = table.t[i];
    // T[k][i] is the table value of byte i followed by k zero bytes, so eight bytes can be looked
    // up independently and their results xored.
    for (uint32_t k = 1; k < 8; k++)
        for (uint32_t i = 0; i < 256; i++) T[k][i] = (T[k - 1][i] >> 8) ^ T[0][T[k - 1][i] & 0xFF];
    uint32_t c = ~crc;
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = mem::ld64(p + i, 0);
        uint32_t x = c ^ uint32_t(w), y = uint32_t(w >> 32);
        // The first of the eight bytes has seven after it and uses T[7], the last uses T[0]. The
        // old CRC is 32 bits wide and so enters only the first four lookups.
        c = T[7][x & 0xFF] ^ T[6][(x >> 8) & 0xFF] ^ T[5][(x >> 16) & 0xFF] ^ T[4][x >> 24] ^ T[3][y & 0xFF] ^
            T[2][(y >> 8) & 0xFF] ^ T[1][(y >> 16) & 0xFF] ^ T[0][y >> 24];
    }
    for (; i < n; i++) c = T[0][(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t crc32(const uint8_t* p, uint64_t n) {
    CrcTable t = crc_table();
    return n < CRC_SLICE_FROM ? crc32_more(t, 0, p, n) : crc32_slice8(t, p, n);
}

// ---- Tables

DeflateCodes codes_new() {
    DeflateCodes c{};
    static constexpr uint16_t LB[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t LE[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t DB[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t DE[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (int i = 0; i < 29; i++) {
        c.len_base[i] = LB[i];
        c.len_extra[i] = LE[i];
    }
    for (int i = 0; i < 30; i++) {
        c.dist_base[i] = DB[i];
        c.dist_extra[i] = DE[i];
    }
    uint32_t k = 0;
    // The reverse map takes the last base not above len: length 20 lies between bases 19 and 23
    // and gets index 12, with two extra bits holding 1. Length 258 has index 28 to itself,
    // although 227 plus 31 would reach it too.
    for (uint32_t len = 3; len <= 258; len++) {
        while (k + 1 < 29 && LB[k + 1] <= len) k++;
        c.len_code[len] = uint8_t(k);
    }
    return c;
}

uint32_t dist_code(const DeflateCodes& c, uint32_t distance) {
    // RFC 1951's distance codes go two to each power of two from 5 on: the code is twice the top
    // bit's place of distance - 1 plus the bit below it, the largest code whose base is at most
    // the distance; the table confirms it (and answers for distances beyond the last base).
    if (distance <= 4) return distance == 0 ? 0 : distance - 1;
    // For distance 100, x = 99 has its top bit at place 6 and the bit below it set, so i = 13,
    // whose base is 97.
    const uint32_t x = distance - 1, top = 31 - uint32_t(__builtin_clz(x));
    uint32_t i = 2 * top + ((x >> (top - 1)) & 1);
    // Distance 32769 would give 30, past the table's end, so the index is held at the last code.
    if (i > 29) i = 29;
    while (i > 0 && c.dist_base[i] > distance) i--;
    return i;
}

// Symbols 286 and 287 stand for no length but take part in the code: with them the lengths fill
// the code space exactly, 24/128 + 152/256 + 112/512 = 1.
void fixed_lit_lengths(uint8_t* lengths) {
    for (uint32_t i = 0; i < 288; i++) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
}

// ---- Bit reader

void fill_bits(InflateState& s) {
    // Needs bitcount below 64. Eight bytes are ored in but only whole bytes are counted: with 13
    // bits held, k = 6 and 61 bits count, while 3 bits of the seventh byte already lie above them.
    // The next fill ors the same values onto the same places, so the surplus changes nothing. A
    // fill leaves at least 56 bits unless the input ends.
    if (s.input_len - s.pos >= 8) {
        s.bitbuf |= mem::ld64(s.input + s.pos, 0) << s.bitcount;
        uint64_t k = (63 - s.bitcount) / 8;
        s.pos += k;
        s.bitcount += 8 * k;
        return;
    }
    while (s.bitcount <= 56 && s.pos < s.input_len) {
        s.bitbuf |= uint64_t(s.input[s.pos++]) << s.bitcount;
        s.bitcount += 8;
    }
}

// n must be below 64. A shortage empties the buffer and sets ran_out, which nothing here clears
// again.
void drop_bits(InflateState& s, uint64_t n) {
    if (s.bitcount < n) {
        s.ran_out = 1;
        s.bitbuf = 0;
        s.bitcount = 0;
        return;
    }
    s.bitbuf >>= n;
    s.bitcount -= n;
}

uint64_t get_bits(InflateState& s, uint64_t n) {
    if (n == 0) return 0;
    if (s.bitcount < n) fill_bits(s);
    uint64_t v = s.bitbuf & ((uint64_t(1) << n) - 1);
    // On a shortage the value is made of the bits that were left, so callers can read several
    // fields and test ran_out once before using them.
    if (s.bitcount < n) {
        v = s.bitbuf & (s.bitcount ? (uint64_t(1) << s.bitcount) - 1 : 0);
        s.ran_out = 1;
        s.bitbuf = 0;
        s.bitcount = 0;
        return v;
    }
    s.bitbuf >>= n;
    s.bitcount -= n;
    return v;
}

uint32_t get_bit(InflateState& s) { return uint32_t(get_bits(s, 1)); }

// ---- Huffman tables

bool huff_build(HuffTable& h, const uint8_t* lengths, uint32_t n) {
    // Takes one code length per symbol, 0 for an unused one. Lengths must be at most 15, since
    // they also index offs directly.
    for (auto& c : h.count) c = 0;
    for (auto& f : h.fast) f = 0;
    for (uint32_t i = 0; i < n; i++) h.count[lengths[i] & 15]++;
    // A set without any code is accepted, and decoding with it answers -1. The distance set of a
    // block that holds only literals can look like this.
    if (h.count[0] == n) return true;
    int64_t left = 1;
    for (int len = 1; len < 16; len++) {
        // left is the number of codes still free at this length. Three codes of length 1 give 2 -
        // 3 = -1 and are refused; codes left over at the end are accepted and fail only when the
        // data uses one.
        left = 2 * left - h.count[len];
        if (left < 0) return false;
    }
    uint16_t offs[16];
    // offs[len] is where the symbols of that length start in h.symbol, which ends up sorted by
    // length and then by value, the order in which canonical codes are handed out.
    offs[1] = 0;
    for (int len = 1; len < 15; len++) offs[len + 1] = uint16_t(offs[len] + h.count[len]);
    for (uint32_t i = 0; i < n; i++)
        if (lengths[i]) h.symbol[offs[lengths[i]]++] = uint16_t(i);
    // Codes of up to 10 bits straight into the fast table, bit-reversed as the stream sends them.
    uint32_t code = 0, idx = 0;
    for (uint32_t len = 1; len <= 10; len++) {
        for (uint32_t k = 0; k < h.count[len]; k++, idx++, code++) {
            // Code 110 of length 3 arrives with its first bit lowest, so r = 3. Slots 3, 11, 19
            // and so on, 128 in all, get the entry, whatever bits follow the code.
            uint32_t r = 0;
            for (uint32_t b = 0; b < len; b++) r |= ((code >> b) & 1) << (len - 1 - b);
            // The length is at least 1, so a filled entry is never 0, and 0 can mean that no code
            // of up to 10 bits matches.
            uint16_t e = uint16_t(h.symbol[idx] << 4 | len);
            for (uint32_t j = r; j < 1024; j += 1u << len) h.fast[j] = e;
        }
        code <<= 1;
    }
    return true;
}

// Takes one bit more per round: first is the first code of the current length, index the number of
// symbols with shorter codes, and a code has this length when it lies below first + c. It begins
// at length 1 again because huff_decode has consumed nothing.
int32_t huff_decode_slow(InflateState& s, const HuffTable& h) {
    int32_t code = 0, first = 0, index = 0;
    for (uint32_t len = 1; len < 16; len++) {
        code |= int32_t((s.bitbuf >> (len - 1)) & 1);
        int32_t c = h.count[len];
        if (code - c < first) {
            // A match longer than bitcount rests on bits that were never counted in, so it is a
            // shortage and not a symbol.
            if (len > s.bitcount) {
                drop_bits(s, len);
                return -1;
            }
            drop_bits(s, len);
            return h.symbol[index + code - first];
        }
        index += c;
        first = (first + c) * 2;
        code *= 2;
    }
    // With 15 real bits and no match the data is bad; with fewer, more input might complete a
    // code. Callers test ran_out before the sign to tell the two apart.
    if (s.bitcount >= 15) drop_bits(s, 15);
    else s.ran_out = 1;
    return -1;
}

int32_t huff_decode(InflateState& s, const HuffTable& h) {
    // The longest code has 15 bits, so after this a match past bitcount can only mean that the
    // input has ended.
    if (s.bitcount < 15) fill_bits(s);
    uint32_t e = h.fast[s.bitbuf & 1023];
    if (e) {
        uint32_t len = e & 15;
        if (len > s.bitcount) {
            drop_bits(s, len);  // sets ran_out
            return -1;
        }
        s.bitbuf >>= len;
        s.bitcount -= len;
        return int32_t(e >> 4);
    }
    return huff_decode_slow(s, h);
}

// ---- Output

bool out_push(InflateState& s, uint8_t byte) {
    // False covers both a reached limit and failed memory; hit_limit is set for the first.
    if (out_room(s, 1) != INFL_OK) return false;
    Buf& b = *s.out;
    b.ptr[b.len++] = byte;
    return true;
}

Buf& out_buf(InflateState& s) { return *s.out; }
uint64_t out_len(const InflateState& s) { return s.out->len; }

// ---- Blocks

uint32_t inflate_stored(InflateState& s) {
    // Whole bytes still in the bit buffer go back to the input, and the rest of the current byte
    // is skipped: with 58 bits held, pos goes back by 7 and 2 padding bits are dropped.
    s.pos -= s.bitcount / 8;
    s.bitbuf = 0;
    s.bitcount = 0;
    if (s.input_len - s.pos < 4) return INFL_INPUT_ENDED;
    uint32_t len = uint32_t(mem::ld16(s.input + s.pos, 0)), nlen = uint32_t(mem::ld16(s.input + s.pos + 2, 0));
    // The length is sent twice, the second time inverted: 5 must be followed by 0xFFFA.
    if (len != (nlen ^ 0xFFFF)) return INFL_BAD_DATA;
    s.pos += 4;
    if (s.input_len - s.pos < len) return INFL_INPUT_ENDED;
    Buf& b = *s.out;
    uint64_t take = len;
    uint32_t st = out_room(s, len);
    if (st == INFL_LIMIT) take = s.out_limit - b.len;  // fill up to the limit, then stop
    else if (st != INFL_OK) return st;
    // At the limit out_room returns before it grows anything, so room for the shortened copy is
    // made here.
    if (take > b.cap - b.len) {
        mem::buf_grow(b, b.len + take);
        if (b.cap - b.len < take) return INFL_NO_ROOM;
    }
    if (take) __builtin_memcpy(b.ptr + b.len, s.input + s.pos, take);
    b.len += take;
    s.pos += len;
    return st;
}

namespace {

// Hands all but the window to the sink and moves the window to the front.
uint32_t drain(InflateState& s) {
    Buf& b = *s.out;
    if (b.len <= SINK_WINDOW) return INFL_OK;
    const uint64_t n = b.len - SINK_WINDOW;
    if (!s.sink(s.sink_ctx, b.ptr, n)) {
        // A sink that refuses ends the decoding with the limit status; sink_stop keeps
        // zlib_decompress_sink from offering it the rest.
        s.sink_stop = 1;
        return INFL_LIMIT;
    }
    __builtin_memmove(b.ptr, b.ptr + n, SINK_WINDOW);
    b.len = SINK_WINDOW;
    s.sunk += n;
    // out_limit is measured from the front of the buffer, so it moves down with the bytes that
    // left. ~0 means no limit and stays.
    if (s.out_limit != ~uint64_t(0)) s.out_limit -= n;
    return INFL_OK;
}

}  // namespace

uint32_t inflate_codes(InflateState& s, const HuffTable& lit, const HuffTable& dist, const DeflateCodes& c) {
    Buf& b = *s.out;
    uint64_t zwischen_at = zwischen_hook ? b.len + ZWISCHEN_BYTES : ~uint64_t(0);
    for (;;) {
        if (b.len >= zwischen_at) {
            zwischen_hook();
            zwischen_at = b.len + ZWISCHEN_BYTES;
        }
        if (s.sink && b.len >= SINK_WINDOW + SINK_CHUNK) {
            if (uint32_t st = drain(s)) return st;
            // drain has shortened the buffer, so the old mark would now lie too far ahead.
            if (zwischen_hook) zwischen_at = b.len + ZWISCHEN_BYTES;
        }
        int32_t sym = huff_decode(s, lit);
        if (s.ran_out) return INFL_INPUT_ENDED;
        if (sym < 0) return INFL_BAD_DATA;
        if (sym < 256) {
            if (b.len >= b.cap || b.len >= s.out_limit) {
                if (uint32_t st = out_room(s, 1)) return st;
            }
            b.ptr[b.len++] = uint8_t(sym);
            continue;
        }
        if (sym == 256) return INFL_OK;
        uint32_t i = uint32_t(sym) - 257;
        // Symbols 286 and 287 have codes in the fixed set, but their index would lie past the 29
        // bases.
        if (i >= 29) return INFL_BAD_DATA;
        // A shortage in these extra bits is caught by the test after the next decode, since
        // ran_out stays set.
        uint64_t length = c.len_base[i] + get_bits(s, c.len_extra[i]);
        int32_t d = huff_decode(s, dist);
        if (s.ran_out) return INFL_INPUT_ENDED;
        if (d < 0 || d >= 30) return INFL_BAD_DATA;
        uint64_t distance = c.dist_base[d] + get_bits(s, c.dist_extra[d]);
        if (s.ran_out) return INFL_INPUT_ENDED;
        // A source may not start before the buffer, which is why drain leaves the last SINK_WINDOW
        // bytes in place.
        if (distance > b.len) return INFL_BAD_DATA;
        uint32_t st = INFL_OK;
        if (b.cap - b.len < length || s.out_limit - b.len < length) {
            st = out_room(s, length);
            // A match cut by the limit is still copied up to it; st is kept and returned after the
            // copy.
            if (st == INFL_LIMIT) length = s.out_limit - b.len;
            else if (st != INFL_OK) return st;
            if (b.cap - b.len < length) {
                mem::buf_grow(b, b.len + length);
                if (b.cap - b.len < length) return INFL_NO_ROOM;
            }
        }
        uint8_t* dst = b.ptr + b.len;
        const uint8_t* src = dst - distance;
        if (distance >= length) {
            __builtin_memcpy(dst, src, length);
        } else if (distance == 1) {
            __builtin_memset(dst, src[0], length);  // a run of one byte: flat images are mostly these
        } else if (distance >= 8) {
            // Forward in steps of 8: each step reads bytes written at least 8 before it.
            uint64_t k = 0;
            for (; k + 8 <= length; k += 8) {
                uint64_t w;
                __builtin_memcpy(&w, src + k, 8);
                __builtin_memcpy(dst + k, &w, 8);
            }
            for (; k < length; k++) dst[k] = src[k];
        } else if (length >= 4 * distance) {
            // A short period repeated (a flat colour of 2 to 7 bytes a pixel): one period, then the
            // written part doubled, which repeats it as the period did.
            __builtin_memcpy(dst, src, distance);
            // With period 3 and length 20, k goes 3, 6, 12, 20. Each copy starts at a multiple of
            // the period and takes at most k bytes, so source and target do not overlap.
            uint64_t k = distance;
            while (k < length) {
                const uint64_t n = k < length - k ? k : length - k;
                __builtin_memcpy(dst + k, dst, n);
                k += n;
            }
        } else {
            // The ranges overlap, so single bytes in forward order are needed: later ones read
            // what earlier ones wrote.
            for (uint64_t k = 0; k < length; k++) dst[k] = src[k];
        }
        b.len += length;
        if (st != INFL_OK) return st;
    }
}

uint32_t inflate_dynamic(InflateState& s, HuffTable& lit, HuffTable& dist, uint8_t* lengths) {
    uint32_t hlit = uint32_t(get_bits(s, 5)) + 257;
    uint32_t hdist = uint32_t(get_bits(s, 5)) + 1;
    uint32_t hclen = uint32_t(get_bits(s, 4)) + 4;
    if (s.ran_out) return INFL_INPUT_ENDED;
    // The 5-bit fields could name 288 and 32 codes. The caps also bound the sequence at 286 + 30 =
    // 316 entries, within the caller's 320.
    if (hlit > 286 || hdist > 30) return INFL_BAD_DATA;
    uint8_t cl[19] = {};
    for (uint32_t i = 0; i < hclen; i++) cl[CL_ORDER[i]] = uint8_t(get_bits(s, 3));
    if (s.ran_out) return INFL_INPUT_ENDED;
    HuffTable clt;
    if (!huff_build(clt, cl, 19)) return INFL_BAD_DATA;
    // Both sets form one sequence, so a repeat may run from the literal lengths on into the
    // distance lengths.
    uint32_t total = hlit + hdist, n = 0;
    while (n < total) {
        int32_t sym = huff_decode(s, clt);
        if (s.ran_out) return INFL_INPUT_ENDED;
        if (sym < 0) return INFL_BAD_DATA;
        if (sym < 16) {
            lengths[n++] = uint8_t(sym);
            continue;
        }
        uint8_t v = 0;
        uint32_t rep;
        if (sym == 16) {
            if (n == 0) return INFL_BAD_DATA;
            v = lengths[n - 1];
            rep = 3 + uint32_t(get_bits(s, 2));
        } else if (sym == 17) {
            rep = 3 + uint32_t(get_bits(s, 3));
        } else {
            rep = 11 + uint32_t(get_bits(s, 7));
        }
        if (s.ran_out) return INFL_INPUT_ENDED;
        if (n + rep > total) return INFL_BAD_DATA;
        while (rep--) lengths[n++] = v;
    }
    // Symbol 256 ends the block; without a code for it the block could never finish.
    if (lengths[256] == 0) return INFL_BAD_DATA;
    if (!huff_build(lit, lengths, hlit)) return INFL_BAD_DATA;
    if (!huff_build(dist, lengths + hlit, hdist)) return INFL_BAD_DATA;
    return INFL_OK;
}

// ---- Entry points

namespace {

// Where a block starts: enough to decode it again from there.
struct BlockStart {
    uint64_t pos, bitbuf, bitcount, out_len;
};

// Decodes blocks from the state's position until the final one. `at`, when given, holds the start
// of the block the decoding stopped in.
uint32_t run_blocks(InflateState& s, BlockStart* at) {
    const DeflateCodes codes = codes_new();
    HuffTable lit, dist;
    uint8_t lengths[320];
    for (;;) {
        if (zwischen_hook) zwischen_hook();
        if (s.sink && s.out->len >= SINK_WINDOW + SINK_CHUNK)
            if (uint32_t st = drain(s)) return st;
        // Taken after a drain and before the header bits are read, so decoding can start over at
        // the header once the output is cut to out_len.
        if (at) *at = BlockStart{s.pos, s.bitbuf, s.bitcount, s.out->len};
        uint32_t final = get_bit(s);
        uint32_t type = uint32_t(get_bits(s, 2));
        if (s.ran_out) return INFL_INPUT_ENDED;
        uint32_t st;
        if (type == 0) {
            st = inflate_stored(s);
        } else if (type == 1) {
            fixed_lit_lengths(lengths);
            for (int i = 0; i < 30; i++) lengths[288 + i] = 5;
            (void)huff_build(lit, lengths, 288);  // the fixed sets are complete
            (void)huff_build(dist, lengths + 288, 30);
            st = inflate_codes(s, lit, dist, codes);
        } else if (type == 2) {
            st = inflate_dynamic(s, lit, dist, lengths);
            if (st == INFL_OK) st = inflate_codes(s, lit, dist, codes);
        } else {
            st = INFL_BAD_DATA;
        }
        if (st != INFL_OK) return st;
        if (final) return INFL_OK;
    }
}

uint64_t limit_from(uint64_t start, uint64_t limit) {
    // Saturates instead of wrapping, so a limit of ~0 stays no limit whatever the buffer already
    // holds.
    return limit > ~uint64_t(0) - start ? ~uint64_t(0) : start + limit;
}

}  // namespace

void inflate_zwischen_setzen(void (*hook)()) { zwischen_hook = hook; }

// Appends to out. At the limit the count covers the bytes that fit; after any other failure it is
// 0, though bytes decoded until then remain in out. A null input is taken as empty.
InflateResult inflate_into(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    InflateState s{};
    s.input = in;
    s.input_len = in ? len : 0;
    s.out = &out;
    s.out_limit = limit_from(out.len, limit);
    const uint64_t start = out.len;
    uint32_t st = run_blocks(s, nullptr);
    if (st == INFL_OK || st == INFL_LIMIT) return InflateResult{st, out.len - start};
    return InflateResult{st, 0};
}

InflateResult inflate(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    return inflate_into(in, len, out, limit);
}

InflateResult zlib_decompress(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    if (!in || len < 6) return InflateResult{INFL_INPUT_ENDED, 0};
    // The head must name method 8, a window of at most 32 KiB and no preset dictionary, and be
    // divisible by 31 as a big-endian number: 0x78 0x9C gives 30876 = 996 * 31.
    uint32_t cmf = in[0], flg = in[1];
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
        return InflateResult{INFL_BAD_HEADER, 0};
    const uint64_t start = out.len;
    InflateResult r = inflate_into(in + 2, len - 6, out, limit);
    // Output cut at the limit is returned here without a checksum test, as the trailer covers the
    // whole data.
    if (r.status != INFL_OK) return r;
    uint32_t want = uint32_t(in[len - 4]) << 24 | uint32_t(in[len - 3]) << 16 | uint32_t(in[len - 2]) << 8 | in[len - 1];
    uint32_t got = 1;  // the Adler-32 of no bytes
    for (uint64_t at = start; at < out.len; at += ZWISCHEN_BYTES) {
        if (zwischen_hook) zwischen_hook();
        got = adler32_more(got, out.ptr + at, out.len - at < ZWISCHEN_BYTES ? out.len - at : ZWISCHEN_BYTES);
    }
    if (got != want) return InflateResult{INFL_CHECK, 0};
    return r;
}

namespace {

struct SinkCheck {
    InflateSink sink;
    void* ctx;
    uint32_t adler;
};

// Sums the bytes on their way to the caller's sink, because output that was drained is no longer
// held for a later pass.
bool sink_checked(void* ctx, const uint8_t* p, uint64_t n) {
    SinkCheck& c = *static_cast<SinkCheck*>(ctx);
    c.adler = adler32_more(c.adler, p, n);
    return c.sink(c.ctx, p, n);
}

}  // namespace

// The sink receives bytes before the checksum is known, so its owner can rely on them only once
// the answer is INFL_OK.
InflateResult zlib_decompress_sink(const uint8_t* in, uint64_t len, InflateSink sink, void* ctx, uint64_t limit) {
    if (!in || len < 6 || !sink) return InflateResult{INFL_INPUT_ENDED, 0};
    uint32_t cmf = in[0], flg = in[1];
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
        return InflateResult{INFL_BAD_HEADER, 0};
    SinkCheck check{sink, ctx, 1};
    Buf out;
    mem::buf_init(out);
    // run_blocks drains before each block and a stored block adds at most 65535 bytes, so the
    // buffer need not grow beyond this.
    mem::buf_reserve(out, SINK_WINDOW + SINK_CHUNK + 65536);
    InflateState s{};
    s.input = in + 2;
    s.input_len = len - 6;
    s.out = &out;
    s.out_limit = limit;
    s.sink = sink_checked;
    s.sink_ctx = &check;
    uint32_t st = run_blocks(s, nullptr);
    // The rest: the window too, now that no reference can reach back into it.
    if ((st == INFL_OK || st == INFL_LIMIT) && !s.sink_stop && out.len) {
        if (sink_checked(&check, out.ptr, out.len)) s.sunk += out.len;
        else st = INFL_LIMIT;
    }
    mem::buf_free(out);
    // After a limit or a refusal the count is what the sink accepted; after other failures it is
    // 0, even if the sink already had bytes.
    if (st != INFL_OK) return InflateResult{st, st == INFL_LIMIT ? s.sunk : 0};
    const uint32_t want = uint32_t(in[len - 4]) << 24 | uint32_t(in[len - 3]) << 16 | uint32_t(in[len - 2]) << 8 | in[len - 1];
    if (check.adler != want) return InflateResult{INFL_CHECK, 0};
    return InflateResult{INFL_OK, s.sunk};
}

InflateResult gzip_decompress(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    // Ten bytes of head and eight of trailer are the least a gzip member can have.
    if (!in || len < 18) return InflateResult{INFL_INPUT_ENDED, 0};
    if (in[0] != 0x1F || in[1] != 0x8B || in[2] != 8 || (in[3] & 0xE0)) return InflateResult{INFL_BAD_HEADER, 0};
    const uint32_t flg = in[3];
    uint64_t p = 10;
    if (flg & 4) {
        uint64_t xlen = mem::ld16(in + 10, 0);
        p = 12 + xlen;
    }
    static constexpr uint32_t SKIP_BITS[2] = {8, 16};  // FNAME, then FCOMMENT
    for (uint32_t bit : SKIP_BITS)
        if (flg & bit) {
            while (p < len && in[p] != 0) p++;
            if (p < len) p++;
        }
    // The head's own 16-bit checksum is skipped without being compared.
    if (flg & 2) p += 2;
    // p is compared first: an extra field can carry it past len, and len - p would then wrap.
    if (p > len || len - p < 8) return InflateResult{INFL_INPUT_ENDED, 0};
    const uint64_t start = out.len;
    InflateResult r = inflate_into(in + p, len - p - 8, out, limit);
    if (r.status != INFL_OK) return r;
    // The trailer holds the length modulo 2^32, so the count is cut to 32 bits before the
    // comparison.
    uint32_t want_crc = uint32_t(mem::ld32(in + len - 8, 0)), want_len = uint32_t(mem::ld32(in + len - 4, 0));
    if (crc32(out.len > start ? out.ptr + start : nullptr, out.len - start) != want_crc || uint32_t(out.len - start) != want_len)
        return InflateResult{INFL_CHECK, 0};
    return r;
}

// ---- Streams

namespace {

constexpr uint64_t STEP_MIN = 64 << 10;  // fresh input worth another step

uint64_t trailer_len(const InflateStream& z) { return z.framing == STREAM_GZIP ? 8 : 4; }

// The DEFLATE data's first byte, 0 while the head is incomplete, ~0 for a head that is wrong.
uint64_t data_start(uint32_t framing, const uint8_t* in, uint64_t len) {
    // Reads the head from its first byte on each call, so nothing of a partly arrived head has to
    // be kept. 0 can serve as a signal because data never starts there.
    if (framing == STREAM_ZLIB) {
        if (len < 2) return 0;
        uint32_t cmf = in[0], flg = in[1];
        if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) return ~uint64_t(0);
        return 2;
    }
    if (len < 10) return 0;
    if (in[0] != 0x1F || in[1] != 0x8B || in[2] != 8 || (in[3] & 0xE0)) return ~uint64_t(0);
    const uint32_t flg = in[3];
    uint64_t p = 10;
    if (flg & 4) {
        if (len < 12) return 0;
        p = 12 + mem::ld16(in + 10, 0);
    }
    static constexpr uint32_t SKIP[2] = {8, 16};  // FNAME, then FCOMMENT
    for (uint32_t bit : SKIP)
        if (flg & bit) {
            while (p < len && in[p] != 0) p++;
            if (p >= len) return 0;
            p++;
        }
    if (flg & 2) p += 2;
    // An extra field or the two checksum bytes can take p past len; the head then still counts as
    // incomplete.
    return p < len ? p : 0;
}

// The inflater's state at the stream's next block, over the data bytes before `end`.
InflateState resume(const InflateStream& z, const uint8_t* in, uint64_t end, Buf& out, uint64_t limit) {
    InflateState s{};
    // Only offsets are kept between steps and the pointer is formed anew, so the input may have
    // moved while it grew.
    s.input = in + z.data_at;
    s.input_len = end - z.data_at;
    s.pos = z.pos;
    s.bitbuf = z.bitbuf;
    s.bitcount = z.bitcount;
    s.out = &out;
    // Counted from out_start, so the limit covers the whole stream and not a single step.
    s.out_limit = limit_from(z.out_start, limit);
    return s;
}

void check_more(InflateStream& z, const Buf& out) {
    // Takes in only the bytes added since the last call. stream_step calls this after cutting back
    // an unfinished block, so bytes that will be decoded again are not summed twice.
    const uint64_t from = z.out_start + z.checked;
    if (out.len <= from) return;
    const uint64_t n = out.len - from;
    if (z.framing == STREAM_GZIP) z.check = crc32_slice8_more(crc_table(), z.check, out.ptr + from, n);
    else z.check = adler32_more(z.check, out.ptr + from, n);
    z.checked += n;
}

}  // namespace

void stream_new(InflateStream& z, uint32_t framing, const Buf& out) {
    z = InflateStream{};
    z.framing = framing;
    z.out_start = out.len;
    z.check = framing == STREAM_GZIP ? 0 : 1;
    z.next_try = STEP_MIN;
}

// Each call passes the whole input so far, old bytes unchanged and new ones at the end. phase is 0
// until the head is complete, 1 while blocks remain, 2 after the final block, 3 at the limit, and
// 4 when stream_finish must decode from the start.
void stream_step(InflateStream& z, const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    if (z.phase > 1 || len < z.next_try || !in) return;
    if (z.phase == 0) {
        uint64_t p = data_start(z.framing, in, len);
        if (p == ~uint64_t(0)) {
            z.phase = 4;
            return;
        }
        if (p == 0) {
            z.next_try = len + 1;
            return;
        }
        z.data_at = p;
        z.phase = 1;
    }
    // The trailer's bytes never count as data: the whole input holds at least as much.
    const uint64_t tail = trailer_len(z);
    if (len - z.data_at <= tail) {
        z.next_try = len + 1;
        return;
    }
    if (out.len != z.out_start + z.checked) {  // the buffer was touched between steps
        z.phase = 4;
        return;
    }
    InflateState s = resume(z, in, len - tail, out, limit);
    BlockStart at{};
    const uint32_t st = run_blocks(s, &at);
    if (st == INFL_OK) {
        z.phase = 2;
    } else if (st == INFL_LIMIT) {
        z.phase = 3;
    } else {
        // Ended inside a block (or the bytes so far do not decode): back to the block's start.
        out.len = at.out_len;
        // Bad data is not reported here: phase stays 1, and stream_finish meets the same block
        // again.
        z.pos = at.pos;
        z.bitbuf = at.bitbuf;
        z.bitcount = at.bitcount;
        // Wait for at least as much again as the unfinished block took, so a long block costs
        // a bounded number of retries.
        const uint64_t pending = len - (z.data_at + at.pos);
        // With len at 300000 and the block starting at 100000, pending is 200000 and the next try
        // waits for 500000 bytes.
        z.next_try = len + (pending > STEP_MIN ? pending : STEP_MIN);
    }
    check_more(z, out);
}

InflateResult stream_finish(InflateStream& z, const uint8_t* in, uint64_t len, Buf& out, uint64_t limit) {
    const bool gzip = z.framing == STREAM_GZIP;
    const uint64_t least = gzip ? 18 : 6;
    // Without a usable saved state the steps' output is dropped and the whole input decoded in one
    // go.
    if (z.phase == 4 || z.phase == 0 || !in || len < least || out.len != z.out_start + z.checked) {
        out.len = z.out_start;
        return gzip ? gzip_decompress(in, len, out, limit) : zlib_decompress(in, len, out, limit);
    }
    if (z.phase == 3) return InflateResult{INFL_LIMIT, out.len - z.out_start};
    const uint64_t tail = trailer_len(z);
    if (len - z.data_at < tail) return InflateResult{INFL_INPUT_ENDED, 0};
    if (z.phase == 1) {
        // The input is complete now, so running out is a real error and no block start needs to be
        // kept.
        InflateState s = resume(z, in, len - tail, out, limit);
        const uint32_t st = run_blocks(s, nullptr);
        if (st == INFL_LIMIT) return InflateResult{INFL_LIMIT, out.len - z.out_start};
        if (st != INFL_OK) return InflateResult{st, 0};
        z.phase = 2;
    }
    // Adds nothing when the last step already summed all the output.
    check_more(z, out);
    const uint8_t* t = in + len - tail;
    const uint64_t n = out.len - z.out_start;
    if (gzip) {
        if (z.check != uint32_t(mem::ld32(t, 0)) || uint32_t(n) != uint32_t(mem::ld32(t + 4, 0)))
            return InflateResult{INFL_CHECK, 0};
    } else {
        const uint32_t want = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
        if (z.check != want) return InflateResult{INFL_CHECK, 0};
    }
    return InflateResult{INFL_OK, n};
}

}  // namespace deflate
