/*
 * Builds a holder's own copy of the Unicode character table and maps code points through its case
 * ranges. ucd_map allocates and fills the copy; the lookups only read it. ucd_free releases it
 * with the fixed table size, so it must get the pointer that ucd_map returned.
 */
#include "foundation/ucd.h"

#include "foundation/mem.h"

namespace ucd {

using namespace unicode_tables;

uint32_t ucd_bytes() { return TABLE_BYTES; }

uint8_t* ucd_map() {
    // Fresh anonymous pages are zero, which the table routines rely on: they skip the zero words.
    auto* t = static_cast<uint8_t*>(mem::heap_alloc(TABLE_BYTES));
    if (t == nullptr) return nullptr;
    part0(t);
    part1(t);
    part2(t);
    part3(t);
    part4(t);
    part5(t);
    part6(t);
    part7(t);
    return t;
}

void ucd_free(uint8_t* t) { mem::heap_free(t, TABLE_BYTES); }

uint64_t case_at(const uint8_t* t, uint32_t ranges_off, uint32_t i) {
    if (t == nullptr || uint64_t(ranges_off) + 8 * uint64_t(i) + 8 > TABLE_BYTES) return 0;
    uint64_t e;
    __builtin_memcpy(&e, t + ranges_off + 8 * uint64_t(i), 8);
    return e;
}

uint32_t case_lookup(const uint8_t* t, uint32_t index_off, uint32_t ranges_off, uint32_t count,
                     uint32_t cp) {
    if (t == nullptr || cp >= CASE_LIMIT) return cp;
    // The callers pass the two fixed lists; anything else that would leave the table maps nothing.
    if (uint64_t(index_off) + 2 * (CASE_LIMIT >> 10) > TABLE_BYTES ||
        uint64_t(ranges_off) + 8 * uint64_t(count) > TABLE_BYTES)
        return cp;
    uint16_t start;
    __builtin_memcpy(&start, t + index_off + 2 * (cp >> 10), 2);
    const uint8_t* ranges = t + ranges_off;
    // Relies on ranges sorted by first code point: the first one starting beyond cp ends the
    // search.
    for (uint32_t i = start; i < count; i++) {
        uint64_t e;
        __builtin_memcpy(&e, ranges + 8 * uint64_t(i), 8);
        uint32_t first = uint32_t((e >> RANGE_FIRST_SHIFT) & RANGE_CP_MASK);
        if (first > cp) return cp;
        uint32_t last = uint32_t((e >> RANGE_LAST_SHIFT) & RANGE_CP_MASK);
        if (cp > last) continue;
        // With first 0x100, code point 0x101 lies at an odd distance and is not covered.
        if (((e >> RANGE_EVERY_SECOND_SHIFT) & 1) != 0 && ((cp - first) & 1) != 0) continue;
        // The bias keeps negative deltas in an unsigned field: a stored 0xFFFE0 means -32.
        int32_t delta = int32_t((e >> RANGE_DELTA_SHIFT) & RANGE_CP_MASK) - RANGE_DELTA_BIAS;
        return uint32_t(int32_t(cp) + delta);
    }
    return cp;
}

}  // namespace ucd
