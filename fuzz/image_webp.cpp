// Decodes bytes as WebP: a refusal must leave the image untouched with a reason (or reason 0 only
// for a lossless image whose pixel block was refused), a success give a finished image. An input
// starting with an odd byte patches one of six small real files instead (3-byte edits: offset
// high, offset low, value; a last odd byte cuts the file), to reach the codecs' deep paths.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/image.h"
#include "image/webp.h"
#include "image_webp_seeds.h"

namespace {

void check(const uint8_t* data, size_t size) {
    Image img{};
    bool ok = webp::decode_webp(data, size, img);
    if (ok) {
        if (!img.ok || img.capacity != img.width * img.height * 4 || webp::webp_reason() != 0) abort();
        uint32_t acc = 0;
        for (uint64_t i = 0; i < img.capacity; i++) acc += img.pixels[i];
        (void)acc;
    } else if (img.ok || img.pixels) {
        abort();
    }
    png::image_free(img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || (data[0] & 1) == 0) {
        check(data, size);
        return 0;
    }
    const uint8_t* seeds[6] = {seed_lossless_vec_1_15,    seed_lossless_vec_1_14, seed_small_13x1,
                               seed_alpha_no_compression, seed_alpha_filter_3,    seed_alpha_color_cache};
    const unsigned lens[6] = {seed_lossless_vec_1_15_len,    seed_lossless_vec_1_14_len, seed_small_13x1_len,
                              seed_alpha_no_compression_len, seed_alpha_filter_3_len,    seed_alpha_color_cache_len};
    unsigned which = (data[0] >> 1) % 6;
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
