// The three Unicode character properties that face matching, text measurement and emoji
// handling ask for every character: emoji presentation by default (Unicode 16.0), default
// ignorable code points, and regional indicators.
#pragma once
#include <cstdint>

namespace emoji_data {

bool emoji_presentation(uint32_t cp);
bool default_ignorable(uint32_t cp);
inline bool regional_indicator(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

}  // namespace emoji_data
