// What the text painter's files share: the record of a text shadow's blur and the widest box
// the blur takes. Only the painter_text*.cpp files include it.
#pragma once
#include <cstdint>

namespace painter {

// Widest box the integer blur takes: the column sums of 12-bit values over (2r + 1)^3 cells
// stay below 2^31.
constexpr int64_t SHADOW_BOX_MAX = 39;

// The blur of a text shadow's block: the rows with ink [ink_y0, ink_y1) of gat (bytes) along
// columns [hx0, hx1) into acc, the column passes over rows [vy0, vy1) into mid, and the ow x oh
// bytes from (ox, oy) into out. Rows of acc in [vy0, vy1) without ink are zeroed.
struct ShadowBlur {
    uint32_t* acc;
    const uint8_t* gat;
    uint32_t* mid;
    uint32_t* pre;
    uint8_t* out;
    int64_t ww, r, hx0, hx1, vy0, vy1, ink_y0, ink_y1, ox, oy, ow, oh;
    int64_t pre_len;  // cells of pre
};

// The blur in the widest vectors the processor has; the same values either way.
void shadow_blur(const ShadowBlur& j);

}  // namespace painter
