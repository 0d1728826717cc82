// Published tables of the WebP codecs (see webp_data.cpp for their sources).
#pragma once
#include <cstdint>

namespace webp {

extern const uint8_t COEF_UPDATE_PROBS[1056];   // [type 4][band 8][context 3][11]
extern const uint8_t DEFAULT_COEF_PROBS[1056];  // same layout
extern const uint8_t KF_BMODE_PROBS[900];       // [above 10][left 10][9]
extern const uint16_t DC_QUANT[128];
extern const uint16_t AC_QUANT[128];
extern const uint8_t PLANE_CODES[120];          // (y << 4) | (8 - x)

}  // namespace webp
