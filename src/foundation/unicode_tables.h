// The Unicode character table (Unicode Character Database 17.0.0): a 23,888-byte little-endian
// image giving every code point a class byte (general category, ID_Start, ID_Continue) through a
// three-stage lookup, and the simple upper- and lower-case mappings below U+20000 as range lists.
//
// The table is not stored as data: the generated routines part0 to part7 write its non-zero
// 64-bit words with constant stores into memory that the holder has just mapped (and which is
// therefore zero). Each holder owns a private copy. The reader side is the ucd module.
#pragma once
#include <cstdint>

namespace unicode_tables {

// Layout: byte offsets from the start of the table, and the counts every reader uses as constants.
constexpr uint32_t TABLE_BYTES = 23888;
constexpr uint32_t STAGE1_OFF = 0x0000;  // 2,176 row numbers, one per block of 512 code points
constexpr uint32_t STAGE2_OFF = 0x0880;  // rows of 32 u16 leaf numbers, one per group of 16
constexpr uint32_t STAGE3_OFF = 0x2240;  // leaves of 16 class bytes
constexpr uint32_t ROW_COUNT = 103;
constexpr uint32_t LEAF_COUNT = 718;
constexpr uint32_t UPPER_INDEX_OFF = 0x4F20;  // 128 u16: first range to examine per 1,024 code points
constexpr uint32_t UPPER_RANGES_OFF = 0x5020;
constexpr uint32_t UPPER_RANGE_COUNT = 204;
constexpr uint32_t LOWER_INDEX_OFF = 0x5680;
constexpr uint32_t LOWER_RANGES_OFF = 0x5780;
constexpr uint32_t LOWER_RANGE_COUNT = 186;
constexpr uint32_t CLASS_LIMIT = 0x110000;  // code points from here on have class 0
constexpr uint32_t CASE_LIMIT = 0x20000;    // code points from here on map to themselves

// Class byte: general category in bits 0-4, then the identifier flags.
constexpr uint8_t CATEGORY_MASK = 0x1F;
constexpr uint8_t ID_START = 0x20;
constexpr uint8_t ID_CONTINUE = 0x40;

// General category numbers. Regular-expression category masks are 1 << number, and the lexer,
// the built-ins and the host-name checks compare these numbers directly, so they are fixed.
enum Category : uint8_t {
    GC_CN = 0,  // unassigned, noncharacters included
    GC_LU = 1,
    GC_LL = 2,
    GC_LT = 3,
    GC_LM = 4,
    GC_LO = 5,
    GC_MN = 6,
    GC_MC = 7,
    GC_ME = 8,
    GC_ND = 9,
    GC_NL = 10,
    GC_NO = 11,
    GC_PC = 12,
    GC_PD = 13,
    GC_PS = 14,
    GC_PE = 15,
    GC_PI = 16,
    GC_PF = 17,
    GC_PO = 18,
    GC_SM = 19,
    GC_SC = 20,
    GC_SK = 21,
    GC_SO = 22,
    GC_ZS = 23,
    GC_ZL = 24,
    GC_ZP = 25,
    GC_CC = 26,
    GC_CF = 27,
    GC_CS = 28,
    GC_CO = 29,
};

// Case range entry fields (64 bits).
constexpr uint32_t RANGE_FIRST_SHIFT = 0;    // 21 bits: first code point
constexpr uint32_t RANGE_LAST_SHIFT = 21;    // 21 bits: last code point, inclusive
constexpr uint32_t RANGE_EVERY_SECOND_SHIFT = 42;  // only first, first + 2, ..., last are mapped
constexpr uint32_t RANGE_DELTA_SHIFT = 43;   // 21 bits: delta + RANGE_DELTA_BIAS
constexpr uint64_t RANGE_CP_MASK = 0x1FFFFF;
constexpr int32_t RANGE_DELTA_BIAS = 0x100000;

// Each writes one consecutive stretch of the table's non-zero words into zeroed memory of at least
// TABLE_BYTES bytes; the table is complete once all eight ran, in order 0 to 7.
void part0(uint8_t* t);
void part1(uint8_t* t);
void part2(uint8_t* t);
void part3(uint8_t* t);
void part4(uint8_t* t);
void part5(uint8_t* t);
void part6(uint8_t* t);
void part7(uint8_t* t);

// part0 to part7 in order on the same zeroed memory.
void load(uint8_t* t);

// Stores value as the 64-bit word with that index (byte offset 8 * index); an index past the
// table's last word writes nothing.
void w(uint8_t* t, uint32_t index, uint64_t value);

}  // namespace unicode_tables
