// The two OpenType layout services the system takes: GPOS pair adjustment for kerning and GSUB
// ligature substitution for emoji sequences. No general shaping: no script or language system
// is selected, lookup flags are not applied, and only GSUB type 4 and GPOS type 2 lookups run.
//
// Everything works on raw bytes (data, length, absolute positions) through readers that test
// every byte against the length, so truncated or hostile tables yield zeros and end loops.
#pragma once
#include <cstdint>

namespace otl {

constexpr uint32_t GSUB_LIGATURE = 4;
constexpr uint32_t GSUB_EXTENSION = 7;
constexpr uint32_t GPOS_PAIR = 2;
constexpr uint32_t GPOS_EXTENSION = 9;
constexpr uint32_t LIGATURE_COMPONENTS_MAX = 16;
// Work one question may do. Every count is 16-bit, but lookup, subtable and ligature lists can
// all point at one huge list, which would make a single question cost billions of reads. A
// kerning question may visit this many subtables; a ligature question may visit lookups and
// subtables and examine ligatures up to LIGATURE_WORK_MAX together. Real fonts need a few hundred.
constexpr uint32_t SUBTABLE_VISITS_MAX = 2048;
constexpr uint64_t LIGATURE_WORK_MAX = 1u << 16;

inline uint32_t rd8(const uint8_t* d, uint64_t len, uint64_t pos) { return pos < len ? d[pos] : 0; }
inline uint32_t rd16(const uint8_t* d, uint64_t len, uint64_t pos) {
    return (rd8(d, len, pos) << 8) | rd8(d, len, pos + 1);
}
inline int32_t rds16(const uint8_t* d, uint64_t len, uint64_t pos) {
    return int32_t(int16_t(uint16_t(rd16(d, len, pos))));
}
inline uint32_t rd32(const uint8_t* d, uint64_t len, uint64_t pos) {
    return (rd16(d, len, pos) << 16) | rd16(d, len, pos + 2);
}
inline uint32_t ld8(const uint8_t* d, uint64_t pos) { return d[pos]; }
constexpr uint32_t tag4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

int32_t coverage_index(const uint8_t* d, uint64_t len, uint64_t cov, uint32_t glyph);
uint32_t class_of(const uint8_t* d, uint64_t len, uint64_t cdef, uint32_t glyph);
inline uint64_t feature_list(const uint8_t* d, uint64_t len, uint64_t table) { return table + rd16(d, len, table + 6); }
inline uint64_t lookup_list(const uint8_t* d, uint64_t len, uint64_t table) { return table + rd16(d, len, table + 8); }
uint64_t lookup_at(const uint8_t* d, uint64_t len, uint64_t table, uint32_t index);
void unwrap_ext(const uint8_t* d, uint64_t len, uint64_t sub, uint32_t type, uint32_t ext_type, uint64_t* out_sub,
                uint32_t* out_type);
[[nodiscard]] bool ligature_in(const uint8_t* d, uint64_t len, uint64_t sub, const uint32_t* glyphs, uint64_t n,
                               uint32_t* lig, uint64_t* components);
[[nodiscard]] bool otl_ligature(const uint8_t* d, uint64_t len, uint64_t gsub, uint32_t tag, const uint32_t* glyphs,
                                uint64_t n, uint32_t* lig, uint64_t* components);
uint32_t value_size(uint32_t format);
int32_t value_xadv(const uint8_t* d, uint64_t len, uint64_t rec, uint32_t format);
[[nodiscard]] bool pair_in(const uint8_t* d, uint64_t len, uint64_t sub, uint32_t left, uint32_t right, int32_t* value);
int32_t otl_kern(const uint8_t* d, uint64_t len, uint64_t gpos, uint32_t left, uint32_t right);

}  // namespace otl
