// Lookups in a copy of the Unicode character table (see unicode_tables.h for its layout): class
// bytes for identifiers, white space and category tests, and the simple case mappings.
//
// A table is a byte pointer; null stands for a holder whose mapping failed, and every lookup on it
// answers the neutral value (class 0, the code point unchanged).
#pragma once
#include <cstdint>

#include "foundation/unicode_tables.h"

namespace ucd {

uint32_t ucd_bytes();

// Maps fresh zero-filled page memory of ucd_bytes() bytes and fills it; null when mapping fails.
uint8_t* ucd_map();
// Releases a table from ucd_map (or one mapped the same way); null is ignored.
void ucd_free(uint8_t* t);

// Three dependent loads after two bounds tests; readers in hot loops call it inline.
inline uint8_t ucd_class(const uint8_t* t, uint32_t cp) {
    if (t == nullptr || cp >= unicode_tables::CLASS_LIMIT) return 0;
    uint32_t row = t[unicode_tables::STAGE1_OFF + (cp >> 9)];
    uint16_t leaf;
    __builtin_memcpy(&leaf, t + unicode_tables::STAGE2_OFF + 2 * (row * 32 + ((cp >> 4) & 31)), 2);
    return t[unicode_tables::STAGE3_OFF + 16 * uint32_t(leaf) + (cp & 15)];
}

inline uint32_t ucd_category(const uint8_t* t, uint32_t cp) {
    return ucd_class(t, cp) & unicode_tables::CATEGORY_MASK;
}
inline bool ucd_is_id_start(const uint8_t* t, uint32_t cp) {
    return (ucd_class(t, cp) & unicode_tables::ID_START) != 0;
}
inline bool ucd_is_id_continue(const uint8_t* t, uint32_t cp) {
    return (ucd_class(t, cp) & unicode_tables::ID_CONTINUE) != 0;
}

// The 64-bit range entry i of the range list at ranges_off; 0 without a table or when the entry
// would lie beyond the table.
uint64_t case_at(const uint8_t* t, uint32_t ranges_off, uint32_t i);

// Maps cp through one case list (index at index_off, count ranges at ranges_off); cp itself when no
// range covers it, when cp is U+20000 or above, without a table, and when the list as given does
// not lie within the table.
uint32_t case_lookup(const uint8_t* t, uint32_t index_off, uint32_t ranges_off, uint32_t count,
                     uint32_t cp);

inline uint32_t ucd_to_upper(const uint8_t* t, uint32_t cp) {
    return case_lookup(t, unicode_tables::UPPER_INDEX_OFF, unicode_tables::UPPER_RANGES_OFF,
                       unicode_tables::UPPER_RANGE_COUNT, cp);
}
inline uint32_t ucd_to_lower(const uint8_t* t, uint32_t cp) {
    return case_lookup(t, unicode_tables::LOWER_INDEX_OFF, unicode_tables::LOWER_RANGES_OFF,
                       unicode_tables::LOWER_RANGE_COUNT, cp);
}

}  // namespace ucd
