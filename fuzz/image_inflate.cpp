// Inflates arbitrary bytes raw and in both framings under a small output limit; whatever decodes
// raw is compressed again and must inflate back to the same bytes; decoding while the bytes
// arrive (in pieces the input's first byte sizes) must answer what the one-call functions answer,
// and so must inflating through a sink (the same bytes in order; the same status, a limit hit
// included).
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "compress/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t LIMIT = 1 << 20;
    Buf out{};
    deflate::InflateResult r = deflate::inflate_into(data, size, out, LIMIT);
    if (out.len > LIMIT) abort();
    if (r.status == deflate::INFL_OK) {
        Buf z{}, back{};
        const uint32_t level = size ? data[0] % 10 : 6;
        if (deflate::zlib_compress(out.ptr, out.len, level, z).status != deflate::INFL_OK) abort();
        if (deflate::zlib_decompress(z.ptr, z.len, back, deflate::NO_LIMIT).status != deflate::INFL_OK) abort();
        if (back.len != out.len || (out.len && !mem::mem_eq(back.ptr, out.ptr, out.len))) abort();
        mem::buf_free(z);
        mem::buf_free(back);
    }
    mem::buf_free(out);
    const uint64_t piece = size ? 1 + uint64_t(data[0]) * 7 : 1;
    for (uint32_t framing : {deflate::STREAM_ZLIB, deflate::STREAM_GZIP}) {
        Buf a{}, b{};
        deflate::InflateResult want = framing == deflate::STREAM_ZLIB ? deflate::zlib_decompress(data, size, a, LIMIT)
                                                                      : deflate::gzip_decompress(data, size, a, LIMIT);
        deflate::InflateStream z;
        deflate::stream_new(z, framing, b);
        for (uint64_t have = piece; have < size; have += piece) deflate::stream_step(z, data, have, b, LIMIT);
        deflate::InflateResult got = deflate::stream_finish(z, data, size, b, LIMIT);
        if (a.len > LIMIT || b.len > LIMIT || got.status != want.status) abort();
        if ((want.status == deflate::INFL_OK || want.status == deflate::INFL_LIMIT) &&
            (got.length != want.length || a.len != b.len || (a.len && !mem::mem_eq(a.ptr, b.ptr, a.len))))
            abort();
        mem::buf_free(a);
        mem::buf_free(b);
    }
    Buf a{}, b{};
    const deflate::InflateResult want = deflate::zlib_decompress(data, size, a, LIMIT);
    auto sink = [](void* ctx, const uint8_t* p, uint64_t n) {
        Buf& into = *static_cast<Buf*>(ctx);
        mem::buf_append(into, p, n);
        return true;
    };
    const deflate::InflateResult got = deflate::zlib_decompress_sink(data, size, sink, &b, LIMIT);
    if (b.len > LIMIT || got.status != want.status) abort();
    if ((want.status == deflate::INFL_OK || want.status == deflate::INFL_LIMIT) &&
        (got.length != want.length || a.len != b.len || (a.len && !mem::mem_eq(a.ptr, b.ptr, a.len))))
        abort();
    mem::buf_free(a);
    mem::buf_free(b);
    return 0;
}
