// DEFLATE (RFC 1951) raw and in the zlib (RFC 1950) and gzip (RFC 1952) framings: the one-call
// inflater over input held whole in memory, the compressor, and the Adler-32 and CRC-32 checksums.
//
//   deflate.cpp        checksums, tables, bit reader, inflate and its framings
//   deflate_comp.cpp   the compressor and its framings
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace deflate {

// Statuses of InflateResult (also answered by the compressor: 0 and 3).
constexpr uint32_t INFL_OK = 0;
constexpr uint32_t INFL_BAD_DATA = 1;
constexpr uint32_t INFL_BAD_HEADER = 2;
constexpr uint32_t INFL_NO_ROOM = 3;
constexpr uint32_t INFL_CHECK = 4;
constexpr uint32_t INFL_INPUT_ENDED = 5;
// The output would pass the caller's limit: exactly `limit` bytes were appended and the rest of
// the stream (and its check value) was not decoded.
constexpr uint32_t INFL_LIMIT = 6;

// No limit beyond what memory allows; only for callers that trust their input's size.
constexpr uint64_t NO_LIMIT = ~uint64_t(0);

struct InflateResult {
    uint32_t status;
    uint64_t length;  // bytes appended by this call; written with status 0 and 6 only
};

struct InflateState {
    const uint8_t* input;
    uint64_t input_len;
    uint64_t pos;       // next input byte not yet in the bit buffer
    uint64_t bitbuf;    // next stream bit is bit 0
    uint64_t bitcount;  // valid low bits of bitbuf (0 to 64)
    Buf* out;           // the window is the whole buffer
    uint64_t out_limit; // the buffer may not grow past this length
    uint8_t ran_out;
    uint8_t hit_limit;
    // With a sink the output passes through: once the buffer holds SINK_CHUNK bytes beyond the
    // 32 KiB window, all but the window go to the sink, so memory stays bounded however long the
    // stream is. out_limit then counts from the sink's first byte.
    bool (*sink)(void* ctx, const uint8_t* p, uint64_t n);
    void* sink_ctx;
    uint64_t sunk;  // bytes handed to the sink
    uint8_t sink_stop;  // the sink refused further bytes
};

struct HuffTable {
    uint16_t count[16];
    uint16_t symbol[288];
    uint16_t fast[1024];  // (symbol << 4) | length for codes of up to 10 bits, else 0
};

struct DeflateCodes {
    uint16_t len_base[29];
    uint8_t len_extra[29];
    uint16_t dist_base[30];
    uint8_t dist_extra[30];
    uint8_t len_code[259];
};

struct CrcTable {
    uint32_t t[256];
};

// ---- Checksums

uint32_t adler32_more(uint32_t adler, const uint8_t* p, uint64_t n);
uint32_t adler32(const uint8_t* p, uint64_t n);
CrcTable crc_table();
uint32_t crc32_more(const CrcTable& table, uint32_t crc, const uint8_t* p, uint64_t n);
uint32_t crc32_slice8(const CrcTable& table, const uint8_t* p, uint64_t n);
uint32_t crc32_slice8_more(const CrcTable& table, uint32_t crc, const uint8_t* p, uint64_t n);
uint32_t crc32(const uint8_t* p, uint64_t n);

// ---- Tables and bit reading

DeflateCodes codes_new();
uint32_t dist_code(const DeflateCodes& c, uint32_t distance);
void fill_bits(InflateState& s);
void drop_bits(InflateState& s, uint64_t n);
uint32_t get_bit(InflateState& s);
uint64_t get_bits(InflateState& s, uint64_t n);  // n at most 56
[[nodiscard]] bool huff_build(HuffTable& h, const uint8_t* lengths, uint32_t n);
int32_t huff_decode(InflateState& s, const HuffTable& h);
int32_t huff_decode_slow(InflateState& s, const HuffTable& h);
[[nodiscard]] bool out_push(InflateState& s, uint8_t byte);
Buf& out_buf(InflateState& s);
uint64_t out_len(const InflateState& s);
uint32_t inflate_stored(InflateState& s);
uint32_t inflate_codes(InflateState& s, const HuffTable& lit, const HuffTable& dist, const DeflateCodes& c);
uint32_t inflate_dynamic(InflateState& s, HuffTable& lit, HuffTable& dist, uint8_t* lengths);
void fixed_lit_lengths(uint8_t* lengths);

// ---- Breathing: a caller inflating large data on the interface's thread may store a hook that
// is called between blocks, about every 256 KiB of output and of checksummed bytes; the hook
// decides itself whether it is time to breathe. None by default.
constexpr uint64_t ZWISCHEN_BYTES = uint64_t(256) << 10;
void inflate_zwischen_setzen(void (*hook)());

// ---- Inflating: the output is appended to `out`; at most `limit` bytes are appended (status 6
// when the data holds more). Partial output stays in the buffer after a failure.

InflateResult inflate_into(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);
InflateResult inflate(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);
InflateResult zlib_decompress(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);
InflateResult gzip_decompress(const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);

// ---- Inflating a zlib stream through a sink that takes the output in pieces, in order (the last
// piece when the stream ends); the buffer holds the 32 KiB window and at most SINK_CHUNK bytes
// more. A sink answering false stops the inflate (INFL_LIMIT). At most `limit` bytes are handed
// on; the Adler-32 is checked over what was handed on when the stream ended.

constexpr uint64_t SINK_WINDOW = 32768;
constexpr uint64_t SINK_CHUNK = uint64_t(1) << 20;
using InflateSink = bool (*)(void* ctx, const uint8_t* p, uint64_t n);
InflateResult zlib_decompress_sink(const uint8_t* in, uint64_t len, InflateSink sink, void* ctx, uint64_t limit);

// ---- Inflating a zlib or gzip stream while its bytes arrive. `stream_step` decodes whole blocks
// as far as the bytes so far reach (a block the bytes end inside is decoded again from its start
// once more has come) and keeps the check value running; it never fails, a stream that does not
// decode is left to `stream_finish`. `stream_finish` takes the whole input and answers exactly what
// zlib_decompress or gzip_decompress would for it, with the output appended to the same buffer.

constexpr uint32_t STREAM_ZLIB = 1;
constexpr uint32_t STREAM_GZIP = 2;

struct InflateStream {
    uint32_t framing;      // STREAM_ZLIB or STREAM_GZIP
    uint8_t phase;         // 0 head unread, 1 decoding, 2 final block done, 3 limit reached, 4 left to the one-call path
    uint64_t data_at;      // first byte of the DEFLATE data
    uint64_t pos, bitbuf, bitcount;  // the next block's start, relative to data_at
    uint64_t out_start;    // output length before the stream
    uint64_t next_try;     // input length at which another step is worth its work
    uint32_t check;        // CRC-32 or Adler-32 of the output so far
    uint64_t checked;      // output bytes the check covers
};

void stream_new(InflateStream& z, uint32_t framing, const Buf& out);
void stream_step(InflateStream& z, const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);
InflateResult stream_finish(InflateStream& z, const uint8_t* in, uint64_t len, Buf& out, uint64_t limit);

// ---- Compressing (levels 0 to 9; above 9 acts as 9)

InflateResult deflate(const uint8_t* in, uint64_t len, uint32_t level, Buf& out);
InflateResult zlib_compress(const uint8_t* in, uint64_t len, uint32_t level, Buf& out);
InflateResult gzip_compress(const uint8_t* in, uint64_t len, uint32_t level, Buf& out);
uint32_t deflate_level_default();

}  // namespace deflate
