// Throughput of the CJK decoders and encoders over text that is mostly two-byte characters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "encoding/charset_cjk.h"
#include "foundation/mem.h"

namespace {

using Decoder = uint64_t (*)(const uint8_t*, uint64_t, CpBuf&);
using Encoder = uint64_t (*)(uint32_t, uint8_t*);

// Every code point of a range that the encoder knows, encoded back to back.
std::vector<uint8_t> sample(Encoder e, uint32_t from, uint32_t to) {
    std::vector<uint8_t> v;
    // Four bytes is the room an encoder has for one character; it must not return more.
    uint8_t out[4];
    // The size is tested between passes only. If all 512 code points took two bytes, a pass would
    // add 1,025 bytes and the sample would end at 65,600 after 64 passes.
    while (v.size() < (1u << 16)) {
        for (uint32_t c = from; c < to; c++) {
            // A length of 0 inserts nothing, so such a code point leaves no trace in the sample.
            uint64_t n = e(c, out);
            v.insert(v.end(), out, out + n);
        }
        // The newline also makes each pass add at least one byte, so the loop ends whatever the
        // encoder returns.
        v.push_back('\n');
    }
    return v;
}

void decode(benchmark::State& state, Decoder d, Encoder e) {
    std::vector<uint8_t> in = sample(e, 0x4E00, 0x5000);
    CpBuf out;
    mem::cp_init(out);
    for (auto _ : state) {
        // Output starts over at the front, while the buffer itself is kept from pass to pass.
        out.len = 0;
        benchmark::DoNotOptimize(d(in.data(), in.size(), out));
    }
    // The rate counts encoded input bytes, not decoded characters.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    mem::cp_free(out);
}

void encode(benchmark::State& state, Encoder e) {
    uint8_t out[4];
    uint32_t c = 0x4E00;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e(c, out));
        // The walk covers 0x4E00 to 0x9FA5, 20,902 characters, and then starts again.
        c = c == 0x9FA5 ? 0x4E00 : c + 1;
    }
}

// The encoder builds the input for the decoder beside it, so the two must belong to the same
// charset.
BENCHMARK_CAPTURE(decode, big5, charset::decode_big5, charset::encode_big5);
BENCHMARK_CAPTURE(decode, eucjp, charset::decode_eucjp, charset::encode_eucjp);
BENCHMARK_CAPTURE(decode, euckr, charset::decode_euckr, charset::encode_euckr);
BENCHMARK_CAPTURE(decode, sjis, charset::decode_sjis, charset::encode_sjis);
BENCHMARK_CAPTURE(encode, big5, charset::encode_big5);
BENCHMARK_CAPTURE(encode, eucjp, charset::encode_eucjp);
BENCHMARK_CAPTURE(encode, euckr, charset::encode_euckr);
BENCHMARK_CAPTURE(encode, sjis, charset::encode_sjis);

}  // namespace
