// Inflates arbitrary bytes raw and in both framings under a small output limit; whatever decodes
// raw is compressed again and must inflate back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "image/deflate.h"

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
    Buf a{}, b{};
    (void)deflate::zlib_decompress(data, size, a, LIMIT);
    (void)deflate::gzip_decompress(data, size, b, LIMIT);
    if (a.len > LIMIT || b.len > LIMIT) abort();
    mem::buf_free(a);
    mem::buf_free(b);
    return 0;
}
