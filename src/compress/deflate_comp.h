// The compressor's state and its inner operations (for the compressor itself and its tests).
#pragma once
#include <cstdint>

#include "compress/deflate.h"

namespace deflate {

struct Deflater {
    const uint8_t* data;
    uint64_t data_len;
    int32_t* head;        // 32,768: latest position per hash plus one, 0 none
    int32_t* prev;        // 32,768: previous position with the same hash plus one (0 none), by position mod 32,768
    uint16_t* tok_lit;    // 16,384: literal byte, or match length - 3
    uint16_t* tok_dist;   // 16,384: 0 for a literal, else the distance
    uint64_t tok_count;
    uint32_t* lit_freq;   // 288
    uint32_t* dist_freq;  // 30
    Buf* out;
    uint32_t bitbuf;
    uint64_t bitcount;
    uint8_t failed;
    uint64_t max_chain;
    uint8_t lazy;
    uint64_t block_start;
};

Buf& d_out(Deflater& d);
void put_bits(Deflater& d, uint32_t value, uint32_t n);
void flush_bits(Deflater& d);
uint32_t rev_bits(uint32_t value, uint32_t n);
uint32_t hash3(const Deflater& d, uint64_t i);
uint64_t ldu64(const uint8_t* p, uint64_t off);
uint64_t match_len(const Deflater& d, uint64_t earlier, uint64_t pos, uint64_t limit);
uint64_t find_match(Deflater& d, uint64_t i, uint64_t* out_dist);
void insert_pos(Deflater& d, uint64_t i);
void push_literal(Deflater& d, uint8_t byte);
void push_match(Deflater& d, const DeflateCodes& c, uint32_t length, uint32_t distance);
void tokens_clear(Deflater& d);
// Length-limited Huffman code lengths for n symbol counts; false when no complete code fits.
[[nodiscard]] bool build_lengths(const uint32_t* counts, uint32_t n, uint32_t limit, uint8_t* lengths);
void build_codes(const uint8_t* lengths, uint32_t n, uint16_t* codes);
uint64_t block_bits(const Deflater& d, const DeflateCodes& c, const uint8_t* lit_lens, const uint8_t* dist_lens);
void write_tokens(Deflater& d, const DeflateCodes& c, const uint8_t* lit_lens, const uint16_t* lit_codes,
                  const uint8_t* dist_lens, const uint16_t* dist_codes);
void emit_stored(Deflater& d, uint64_t start, uint64_t end, bool final);
void emit_block(Deflater& d, const DeflateCodes& c, uint64_t start, uint64_t end, bool final);
void deflater_free(Deflater& d);
void buf_push_u8(Buf& b, uint8_t byte);

}  // namespace deflate
