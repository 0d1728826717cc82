// OpenType layout: GSUB ligatures and GPOS pair adjustments (with the kern table in front) of a
// font file, and the same readers straight over the input bytes as a bare table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "font_fixtures.h"
#include "text/otl.h"
#include "text/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t tags[] = {otl::tag4('c', 'c', 'm', 'p'), otl::tag4('l', 'i', 'g', 'a'), 0};
    uint32_t lig;
    uint64_t comps;
    // A bare table at position 1 (position 0 means "none").
    if (size > 1) {
        for (uint32_t l = 0; l < 4; l++) {
            (void)otl::otl_kern(data, size, 1, l, 3 - l);
            uint32_t run[4] = {l, 1, 2, 3};
            for (uint32_t t : tags) (void)otl::otl_ligature(data, size, 1, t, run, 4, &lig, &comps);
        }
        (void)otl::coverage_index(data, size, 1, data[0]);
        (void)otl::class_of(data, size, 1, data[0]);
    }
    std::vector<uint8_t> buf;
    fontfuzz::font_input(data, size, buf);
    Font f;
    ttf::font_new(f);
    if (!ttf::font_init(f, buf.data(), buf.size())) return 0;
    for (uint32_t l = 0; l < 5; l++) {
        for (uint32_t r = 0; r < 5; r++) (void)ttf::font_kern(f, l, r);
        uint32_t run[3] = {l, 2, 1};
        for (uint32_t t : tags)
            for (uint64_t k = 1; k <= 3; k++) (void)otl::otl_ligature(f.data, f.len, f.gsub_off, t, run, k, &lig, &comps);
    }
    return 0;
}
