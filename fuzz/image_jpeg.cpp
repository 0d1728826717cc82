// Decodes bytes as JPEG: a refusal must come with a reason and no pixels, a success with a
// finished image whose every pixel is opaque. Each input is decoded whole and reduced (1/2, 1/4
// or 1/8, by its length): the reduced decode reads the same structure, so it succeeds wherever
// the whole one does (it may pass over AC data the whole one refuses), at the reduced size or,
// for a sampling it does not take, at the whole one. An input starting with an odd byte other than 0xFF
// (every JPEG starts with 0xFF, and those reach the decoder as they are) patches one of three
// small real files instead (3-byte edits: offset high, offset low, value; a last odd byte
// cuts the file there), so that the decoder's deep paths are reached within seconds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/image.h"
#include "image/jpeg.h"
#include "image_jpeg_seeds.h"

namespace {

bool decoded(const uint8_t* data, size_t size, Image& img, uint32_t teil) {
    uint32_t reason = 99;
    bool ok = jpeg::decode_jpeg_teil(data, size, img, reason, teil);
    if (ok) {
        if (reason != 0 || !img.ok || img.capacity != img.width * img.height * 4) abort();
        for (uint64_t i = 0; i < img.capacity; i += 4)
            if (img.pixels[i + 3] != 255) abort();
    } else if (reason == 0 || img.ok || img.pixels) {
        abort();
    }
    return ok;
}

void check(const uint8_t* data, size_t size) {
    Image whole{}, small{};
    const uint32_t teil = 2u << (size % 3);
    const bool ok = decoded(data, size, whole, 1);
    const bool small_ok = decoded(data, size, small, teil);
    if (ok && !small_ok) abort();
    if (ok && !(small.width == whole.width && small.height == whole.height) &&
        !(small.width == (whole.width + teil - 1) / teil && small.height == (whole.height + teil - 1) / teil))
        abort();
    png::image_free(whole);
    png::image_free(small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || (data[0] & 1) == 0 || data[0] == 0xFF) {
        check(data, size);
        return 0;
    }
    const uint8_t* seeds[3] = {seed_base420, seed_prog420, seed_gray_rst};
    const unsigned lens[3] = {seed_base420_len, seed_prog420_len, seed_gray_rst_len};
    unsigned which = (data[0] >> 1) % 3;
    std::vector<uint8_t> b(seeds[which], seeds[which] + lens[which]);
    size_t i = 1;
    for (; i + 3 <= size; i += 3) {
        size_t off = (size_t(data[i]) << 8 | data[i + 1]) % b.size();
        b[off] = data[i + 2];
    }
    if (i < size && (data[i] & 1)) b.resize(size_t(data[i]) * b.size() / 256);
    check(b.data(), b.size());
    return 0;
}
