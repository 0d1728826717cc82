// Inputs for the font fuzz targets. An input whose first byte is below 0x80 is a font file as it
// stands; any other input picks one of the fixture fonts of the tests (a TrueType font with
// composites, kerning, layout and colour tables; a CFF font with subroutines; a CFF2 font; a
// collection) and patches it with the following (position, byte) pairs, so the fuzzer starts
// from fonts that reach every table instead of from nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/text/sfnt_writer.h"

namespace fontfuzz {

// The bytes to parse: the input itself, or a patched fixture (kept in `buf`).
inline void font_input(const uint8_t* data, size_t size, std::vector<uint8_t>& buf) {
    static const std::vector<sfnt::Bytes> fixtures = sfnt::fixture_fonts();
    if (size > 0 && data[0] >= 0x80) {
        buf = fixtures[data[0] % fixtures.size()];
        for (size_t i = 1; i + 2 < size; i += 3) {
            size_t at = ((size_t(data[i]) << 8) | data[i + 1]) % buf.size();
            buf[at] = data[i + 2];
        }
        return;
    }
    buf.assign(data, data + size);
}

}  // namespace fontfuzz
