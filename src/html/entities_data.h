// The HTML Standard's named character references as one prepared table image.
#pragma once
#include <cstdint>

// One 49,152-byte block: magic word, name bytes, name lengths, values, name offsets and the
// first-byte buckets at fixed offsets. Read only through the accessors of entities.
struct EntityTable {
    uint64_t words[6144];
};

namespace entities_data {

constexpr uint64_t TABLE_BYTES = 49152;
constexpr uint64_t COUNT_NAMES = 2231;
constexpr uint64_t COUNT_NAME_BYTES = 16641;
constexpr uint64_t OFF_NAMES = 16;
constexpr uint64_t OFF_LENGTHS = 0x4118;
constexpr uint64_t OFF_VALUES = 0x49D0;
constexpr uint64_t OFF_OFFSETS = 0x8F88;
constexpr uint64_t OFF_BUCKETS = 0xB264;
// "VUSKENT" from the most significant byte down, the top byte 0.
constexpr uint64_t MAGIC = (uint64_t('V') << 48) | (uint64_t('U') << 40) | (uint64_t('S') << 32) |
                           (uint64_t('K') << 24) | (uint64_t('E') << 16) | (uint64_t('N') << 8) |
                           uint64_t('T');

static_assert(sizeof(EntityTable) == TABLE_BYTES);
static_assert(OFF_NAMES + COUNT_NAME_BYTES <= OFF_LENGTHS);
static_assert(OFF_LENGTHS + COUNT_NAMES <= OFF_VALUES);
static_assert(OFF_VALUES + 8 * COUNT_NAMES == OFF_OFFSETS);
static_assert(OFF_OFFSETS + 4 * COUNT_NAMES == OFF_BUCKETS);
static_assert(OFF_BUCKETS + 8 * 256 <= TABLE_BYTES);

// The table, laid out at compile time; never null.
const EntityTable* image();

}  // namespace entities_data
