/*
 * Checks the packed Unicode class and case tables by spot values, by walking their index, range
 * and leaf regions, and by comparing each code point with plain reference data. The tests share
 * one mapped copy of the table, and the fixture asserts that it exists before a test body runs.
 * Later tests rebuild the same bytes in ordinary buffers, one part routine at a time and then
 * through load, and hold the result against the shared copy. The expected sizes, offsets and word
 * counts are tied together, so a change to the table's layout shows up in several tests at once.
 */
#include "foundation/unicode_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "foundation/ucd.h"
#include "foundation/unicode_tables_ref.h"

namespace {

using namespace unicode_tables;

// One copy for the whole program, built the way every holder builds it.
const uint8_t* table() {
    // Built on the first call and kept until the process ends; no test frees it. A null result is
    // kept too, so a failed mapping is not tried again.
    static uint8_t* t = ucd::ucd_map();
    return t;
}

class UnicodeTables : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes googletest skip the test body, so the bodies may index
    // table() without checking it for null.
    void SetUp() override { ASSERT_NE(table(), nullptr) << "mapping the table failed"; }
};

// Copies the word out with memcpy, so t + 8 * i needs no particular alignment. The caller keeps i
// below the buffer size divided by 8.
uint64_t word_at(const uint8_t* t, uint32_t i) {
    uint64_t v;
    std::memcpy(&v, t + 8 * i, 8);
    return v;
}

TEST_F(UnicodeTables, ClassSpotChecks) {
    struct Case {
        uint32_t cp;
        // Category and identifier flags share this byte. In the checks below, bit 0x20 goes with
        // ID_Start: U+1885 (0x66) has it and U+0030 (0x49) does not. Bit 0x40 goes with
        // ID_Continue: U+200D (0x5B) has it and U+2E2F (0x04) does not.
        uint8_t cls;
    };
    const Case cases[] = {
        {0x0041, 0x61}, {0x005F, 0x4C}, {0x0024, 0x14}, {0x0030, 0x49}, {0x0020, 0x17},
        {0x00A0, 0x17}, {0x0000, 0x1A}, {0x2028, 0x18}, {0x2029, 0x19}, {0xFEFF, 0x1B},
        {0x200C, 0x5B}, {0x200D, 0x5B}, {0x00B7, 0x52}, {0x2E2F, 0x04}, {0x309B, 0x75},
        {0x1885, 0x66}, {0x2118, 0x73}, {0x212E, 0x76}, {0x0345, 0x46}, {0xD800, 0x1C},
        {0xDFFF, 0x1C}, {0xE000, 0x1D}, {0xFFFF, 0x00}, {0x10FFFF, 0x00}, {0xE0000, 0x00},
        {0x10FFFD, 0x1D}, {0x3000, 0x17}, {0x180E, 0x1B}, {0x2163, 0x6A}, {0x0085, 0x1A},
        // New or changed in Unicode 17.0.0.
        {0x20C1, 0x14}, {0x0295, 0x65}, {0x33479, 0x65}, {0x3347A, 0x00}, {0x16EA0, 0x61},
        // ID_Start but not XID_Start: both flags.
        {0x037A, 0x64}, {0x0E33, 0x65}, {0xFC5E, 0x65}, {0xFE7E, 0x65}, {0xFF9E, 0x64},
        // Across the planes.
        {0x1D400, 0x61}, {0x1F600, 0x16}, {0x1E900, 0x61}, {0x20000, 0x65}, {0x2A6DF, 0x65},
        {0x30000, 0x65}, {0x40000, 0x00}, {0xD0000, 0x00}, {0xE0001, 0x1B}, {0xE0100, 0x46},
        {0xF0000, 0x1D}, {0xFFFFE, 0x00}, {0x100000, 0x1D},
    };
    // EXPECT rather than ASSERT, so one wrong class does not hide the ones after it.
    for (const Case& c : cases)
        EXPECT_EQ(ucd::ucd_class(table(), c.cp), c.cls) << std::hex << "U+" << c.cp;
    EXPECT_EQ(ucd::ucd_category(table(), 0x2029), uint32_t(GC_ZP));
    EXPECT_TRUE(ucd::ucd_is_id_start(table(), 0x1885));
    EXPECT_FALSE(ucd::ucd_is_id_start(table(), 0x0030));
    EXPECT_TRUE(ucd::ucd_is_id_continue(table(), 0x200D));
    EXPECT_FALSE(ucd::ucd_is_id_continue(table(), 0x2E2F));
}

TEST_F(UnicodeTables, CaseSpotChecks) {
    struct Case {
        uint32_t cp;
        uint32_t mapped;
    };
    // These are one-to-one mappings. U+00DF has the two-letter upper case SS, which a single code
    // point cannot express, so it must come back unchanged; U+0149, U+01F0 and U+1F50 behave the
    // same way.
    const Case upper[] = {
        {0x0061, 0x0041}, {0x00E9, 0x00C9}, {0x00FF, 0x0178}, {0x0345, 0x0399},
        {0x16EBB, 0x16EA0}, {0x00DF, 0x00DF}, {0x0149, 0x0149}, {0x01F0, 0x01F0},
        {0x1F50, 0x1F50}, {0x00B5, 0x039C}, {0x0131, 0x0049}, {0x017F, 0x0053},
        {0x01C5, 0x01C4}, {0x01C6, 0x01C4}, {0x1F80, 0x1F88}, {0x1FB3, 0x1FBC},
        {0x03C2, 0x03A3}, {0x0101, 0x0100}, {0x0100, 0x0100}, {0x1F51, 0x1F59},
        {0x1F52, 0x1F52}, {0x1E922, 0x1E900}, {0x0041, 0x0041},
    };
    // The lists are not inverses: U+0130 lowers to U+0069, whose upper case is U+0049. The last
    // entry is U+13A0 + 38864 = U+AB70, a distance too large for a signed 16-bit delta.
    const Case lower[] = {
        {0x0041, 0x0061}, {0x16EA0, 0x16EBB}, {0x0130, 0x0069}, {0x1E9E, 0x00DF},
        {0x01C4, 0x01C6}, {0x01C5, 0x01C6}, {0x2126, 0x03C9}, {0x212A, 0x006B},
        {0x212B, 0x00E5}, {0x03F4, 0x03B8}, {0x1F88, 0x1F80}, {0x03A3, 0x03C3},
        {0x0100, 0x0101}, {0x1E900, 0x1E922}, {0x00DF, 0x00DF}, {0x13A0, 0x13A0 + 38864},
    };
    for (const Case& c : upper)
        EXPECT_EQ(ucd::ucd_to_upper(table(), c.cp), c.mapped) << std::hex << "upper U+" << c.cp;
    for (const Case& c : lower)
        EXPECT_EQ(ucd::ucd_to_lower(table(), c.cp), c.mapped) << std::hex << "lower U+" << c.cp;
    // Asks the range search directly, with the upper list's own offsets and count. It must agree
    // with ucd_to_upper above, where U+00FF also gives U+0178.
    EXPECT_EQ(ucd::case_lookup(table(), UPPER_INDEX_OFF, UPPER_RANGES_OFF, UPPER_RANGE_COUNT, 0x00FF),
              0x0178u);
}

TEST_F(UnicodeTables, OutOfRangeAndNullAnswerTheNeutralValue) {
    // 0x110000 is the first value past the last code point, and 0xFFFFFFFF would wrap any index
    // arithmetic that adds to it before checking.
    for (uint32_t cp : {0x110000u, 0x110001u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(ucd::ucd_class(table(), cp), 0) << std::hex << cp;
        EXPECT_FALSE(ucd::ucd_is_id_continue(table(), cp));
    }
    // From U+20000 up nothing has a case mapping, so real code points and values past U+10FFFF
    // alike come back as themselves.
    for (uint32_t cp : {0x20000u, 0x2FFFFu, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ucd::ucd_to_upper(table(), cp), cp) << std::hex << cp;
        EXPECT_EQ(ucd::ucd_to_lower(table(), cp), cp) << std::hex << cp;
    }
    // Without a table the class is 0 and case mapping is the identity, even for 0x41, which lowers
    // to 0x61 when the table is there. A holder whose mapping failed still gets defined answers.
    for (uint32_t cp : {0x41u, 0x61u, 0x3000u, 0x10FFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(ucd::ucd_class(nullptr, cp), 0);
        EXPECT_EQ(ucd::ucd_category(nullptr, cp), 0u);
        EXPECT_FALSE(ucd::ucd_is_id_start(nullptr, cp));
        EXPECT_EQ(ucd::ucd_to_upper(nullptr, cp), cp);
        EXPECT_EQ(ucd::ucd_to_lower(nullptr, cp), cp);
    }
    EXPECT_EQ(ucd::case_at(nullptr, UPPER_RANGES_OFF, 0), 0u);
    ucd::ucd_free(nullptr);
}

TEST_F(UnicodeTables, CaseListsThatWouldLeaveTheTableMapNothing) {
    // 100000 ranges of 8 bytes would need 800000 bytes, far more than the table has. The lookup
    // must hand back 0x61, although the proper count maps it to 0x41.
    EXPECT_EQ(ucd::case_lookup(table(), UPPER_INDEX_OFF, UPPER_RANGES_OFF, 100000, 0x61), 0x61u);
    // Two bytes before the end there is room for one 16-bit index entry, while an index has
    // CASE_LIMIT / 1024 of them.
    EXPECT_EQ(ucd::case_lookup(table(), TABLE_BYTES - 2, UPPER_RANGES_OFF, 1, 0x61), 0x61u);
    // In 32-bit arithmetic 0xFFFFFFFF + 2 wraps to 1, which would look like a valid offset, so the
    // bounds check has to survive such sums.
    EXPECT_EQ(ucd::case_lookup(table(), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x61), 0x61u);
    // The lower list is the last region, so the entry one past its end would begin exactly at
    // TABLE_BYTES.
    EXPECT_EQ(ucd::case_at(table(), LOWER_RANGES_OFF, LOWER_RANGE_COUNT), 0u);
    EXPECT_EQ(ucd::case_at(table(), 0xFFFFFFFF, 0xFFFFFFFF), 0u);
}

TEST_F(UnicodeTables, RangeEntriesFollowTheDocumentedFields) {
    // The first upper-case range is U+0061-U+007A, delta -32; the lower list's
    // U+0100-U+012E every second, +1.
    uint64_t e = ucd::case_at(table(), UPPER_RANGES_OFF, 0);
    EXPECT_EQ((e >> RANGE_FIRST_SHIFT) & RANGE_CP_MASK, 0x61u);
    EXPECT_EQ((e >> RANGE_LAST_SHIFT) & RANGE_CP_MASK, 0x7Au);
    EXPECT_EQ((e >> RANGE_EVERY_SECOND_SHIFT) & 1, 0u);
    // The delta is stored with a bias because the field is unsigned. Taking the bias off after
    // widening to int64_t gives -32, and 0x61 - 32 = 0x41.
    EXPECT_EQ(int64_t((e >> RANGE_DELTA_SHIFT) & RANGE_CP_MASK) - RANGE_DELTA_BIAS, -32);
    bool found = false;
    for (uint32_t i = 0; i < LOWER_RANGE_COUNT; i++) {
        uint64_t r = ucd::case_at(table(), LOWER_RANGES_OFF, i);
        // The first code point is taken without a shift, which works as long as RANGE_FIRST_SHIFT
        // is 0.
        if ((r & RANGE_CP_MASK) != 0x100) continue;
        found = true;
        EXPECT_EQ((r >> RANGE_LAST_SHIFT) & RANGE_CP_MASK, 0x12Eu);
        // With a step of two the range covers U+0100, U+0102 and so on to U+012E, 24 code points.
        // The odd ones between them, such as U+0101, are already lower case and must not move.
        EXPECT_EQ((r >> RANGE_EVERY_SECOND_SHIFT) & 1, 1u);
        EXPECT_EQ(int64_t(r >> RANGE_DELTA_SHIFT) - RANGE_DELTA_BIAS, 1);
    }
    // Without this check the loop would pass silently if no range began at U+0100.
    EXPECT_TRUE(found);
    // Sorted, not overlapping, and every index entry names the first range that can apply.
    for (auto [index_off, ranges_off, count] :
         {std::tuple{UPPER_INDEX_OFF, UPPER_RANGES_OFF, UPPER_RANGE_COUNT},
          std::tuple{LOWER_INDEX_OFF, LOWER_RANGES_OFF, LOWER_RANGE_COUNT}}) {
        // Each range must end strictly before the next begins, which proves order and disjointness
        // in one comparison.
        for (uint32_t i = 1; i < count; i++) {
            uint64_t a = ucd::case_at(table(), ranges_off, i - 1);
            uint64_t b = ucd::case_at(table(), ranges_off, i);
            EXPECT_LT((a >> RANGE_LAST_SHIFT) & RANGE_CP_MASK, b & RANGE_CP_MASK) << i;
        }
        // One index entry serves 1024 code points. Entry k names the first range whose end is not
        // below k * 1024: for k = 1 (U+0400) the upper index must already have passed the range
        // ending at U+007A.
        for (uint32_t k = 0; k < CASE_LIMIT / 1024; k++) {
            uint16_t first;
            std::memcpy(&first, table() + index_off + 2 * k, 2);
            // An entry equal to count is legal and means that no range reaches this block or a
            // later one.
            ASSERT_LE(first, count);
            if (first < count) {
                EXPECT_GE((ucd::case_at(table(), ranges_off, first) >> RANGE_LAST_SHIFT) & RANGE_CP_MASK,
                          k * 1024);
            }
            // If the range before still reached into the block, a search starting at first would
            // miss it.
            if (first > 0) {
                EXPECT_LT((ucd::case_at(table(), ranges_off, first - 1) >> RANGE_LAST_SHIFT) & RANGE_CP_MASK,
                          k * 1024);
            }
        }
    }
}

TEST_F(UnicodeTables, StagesStayWithinTheirRegions) {
    // Every row number and leaf number points inside its stage, so no code point below
    // U+110000 can make a lookup leave the table.
    EXPECT_EQ(ucd::ucd_bytes(), 23888u);
    // A stage 1 byte stands for 512 code points and names a row of 32 leaf numbers; a leaf holds
    // 16 class bytes, and 32 * 16 = 512.
    for (uint32_t b = 0; b < CLASS_LIMIT / 512; b++) ASSERT_LT(table()[STAGE1_OFF + b], ROW_COUNT) << b;
    for (uint32_t i = 0; i < ROW_COUNT * 32; i++) {
        uint16_t leaf;
        std::memcpy(&leaf, table() + STAGE2_OFF + 2 * i, 2);
        ASSERT_LT(leaf, LEAF_COUNT) << i;
    }
    // The regions must meet without a gap: a row takes 32 two-byte numbers, 64 bytes, and a leaf
    // takes 16.
    EXPECT_EQ(STAGE2_OFF + ROW_COUNT * 64, STAGE3_OFF);
    EXPECT_EQ(STAGE3_OFF + LEAF_COUNT * 16, UPPER_INDEX_OFF);
    EXPECT_EQ(UPPER_RANGES_OFF + UPPER_RANGE_COUNT * 8, LOWER_INDEX_OFF);
    EXPECT_EQ(LOWER_RANGES_OFF + LOWER_RANGE_COUNT * 8, TABLE_BYTES);
}

// Every code point's lookups against the plain copy of the data.
TEST_F(UnicodeTables, EveryCodePointMatchesTheData) {
    constexpr uint32_t runs = sizeof(ucd_ref::CLASS_RUNS) / sizeof(ucd_ref::CLASS_RUNS[0]);
    uint32_t mismatches = 0;
    for (uint32_t r = 0; r < runs; r++) {
        // A run lasts until the next one starts, and the last run goes up to CLASS_LIMIT.
        uint32_t end = r + 1 < runs ? ucd_ref::CLASS_RUNS[r + 1].first : CLASS_LIMIT;
        for (uint32_t cp = ucd_ref::CLASS_RUNS[r].first; cp < end; cp++) {
            // The counter rises on each mismatch but a message appears for the first ten only, so
            // a broken table does not flood the log. The case loops below share the same counter
            // and limit.
            if (ucd::ucd_class(table(), cp) != ucd_ref::CLASS_RUNS[r].cls && mismatches++ < 10)
                ADD_FAILURE() << std::hex << "class of U+" << cp;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    std::vector<uint32_t> upper(CASE_LIMIT), lower(CASE_LIMIT);
    // Starting from the identity means that a code point missing from the pair lists is expected
    // to map to itself.
    for (uint32_t cp = 0; cp < CASE_LIMIT; cp++) upper[cp] = lower[cp] = cp;
    for (const ucd_ref::CasePair& p : ucd_ref::UPPER_PAIRS) upper[p.cp] = p.mapped;
    for (const ucd_ref::CasePair& p : ucd_ref::LOWER_PAIRS) lower[p.cp] = p.mapped;
    for (uint32_t cp = 0; cp < CASE_LIMIT; cp++) {
        if (ucd::ucd_to_upper(table(), cp) != upper[cp] && mismatches++ < 10)
            ADD_FAILURE() << std::hex << "upper-case mapping of U+" << cp;
        if (ucd::ucd_to_lower(table(), cp) != lower[cp] && mismatches++ < 10)
            ADD_FAILURE() << std::hex << "lower-case mapping of U+" << cp;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(UnicodeTables, RoutinesWriteTheirStretchesOfNonZeroWords) {
    using Part = void (*)(uint8_t*);
    struct Stretch {
        Part part;
        // Both ends are inclusive. part2 covers 6400 to 9615, 3216 bytes or 402 words, of which it
        // writes 400; the other two are zero words it skips.
        uint32_t first, last;  // bytes
    };
    const Stretch stretches[] = {
        {part0, 0, 3199},         {part1, 3200, 6399},      {part2, 6400, 9615},
        {part3, 9616, 12935},     {part4, 12936, 16295},    {part5, 16296, 19863},
        {part6, 19864, 23103},    {part7, 23104, 23887},
    };
    std::vector<uint8_t> buf(TABLE_BYTES);
    uint32_t written = 0;
    for (const Stretch& s : stretches) {
        // Cleared before each routine, so a non-zero word can only come from the part under test.
        std::fill(buf.begin(), buf.end(), 0);
        s.part(buf.data());
        uint32_t words = 0;
        for (uint32_t i = 0; i < TABLE_BYTES / 8; i++) {
            if (word_at(buf.data(), i) == 0) continue;
            words++;
            EXPECT_GE(8 * i, s.first);
            EXPECT_LE(8 * i + 7, s.last);
            EXPECT_EQ(word_at(buf.data(), i), word_at(table(), i)) << "word " << i;
        }
        // Non-zero words at both ends show that the stretch is tight, not merely wide enough.
        EXPECT_NE(word_at(buf.data(), s.first / 8), 0u);
        EXPECT_NE(word_at(buf.data(), s.last / 8), 0u);
        EXPECT_EQ(words, s.part == part7 ? 98u : 400u);
        written += words;
    }
    // Seven parts of 400 words and one of 98 make 2898.
    EXPECT_EQ(written, 2898u);

    std::fill(buf.begin(), buf.end(), 0);
    load(buf.data());
    EXPECT_EQ(std::memcmp(buf.data(), table(), TABLE_BYTES), 0);
}

TEST_F(UnicodeTables, MemoryThatIsNotZeroKeepsTheSkippedWords) {
    // The routines skip the 88 zero words, all in the leaf region; a holder must start from
    // zero-filled memory.
    std::vector<uint8_t> buf(TABLE_BYTES, 0xA5);
    load(buf.data());
    uint32_t differ = 0;
    for (uint32_t i = 0; i < TABLE_BYTES / 8; i++) {
        if (word_at(buf.data(), i) == word_at(table(), i)) continue;
        differ++;
        EXPECT_EQ(word_at(table(), i), 0u);
        EXPECT_GE(8 * i, STAGE3_OFF);
        EXPECT_LT(8 * i, UPPER_INDEX_OFF);
    }
    // 2898 written words and 88 skipped ones make 2986, which is 23888 / 8.
    EXPECT_EQ(differ, 88u);
}

TEST_F(UnicodeTables, WordStoreStaysInsideTheTable) {
    // The 16 extra bytes are a guard area, where a store just past the table would land and be
    // seen by the last loop.
    std::vector<uint8_t> buf(TABLE_BYTES + 16, 0);
    w(buf.data(), 3, 0x1122334455667788u);
    EXPECT_EQ(word_at(buf.data(), 3), 0x1122334455667788u);
    EXPECT_EQ(buf[24], 0x88);  // little-endian
    w(buf.data(), TABLE_BYTES / 8 - 1, ~0ull);
    EXPECT_EQ(word_at(buf.data(), TABLE_BYTES / 8 - 1), ~0ull);
    // The first index past the end must store nothing. The next call uses an index whose byte
    // offset, 8 * 0xFFFFFFFF, does not fit in 32 bits.
    w(buf.data(), TABLE_BYTES / 8, ~0ull);
    w(buf.data(), 0xFFFFFFFF, ~0ull);
    for (uint32_t i = TABLE_BYTES; i < buf.size(); i++) EXPECT_EQ(buf[i], 0) << i;
}

TEST_F(UnicodeTables, MapAndFreeGiveIndependentCopies) {
    uint8_t* t = ucd::ucd_map();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t, table(), TABLE_BYTES), 0);
    // A second mapping must have its own address, so freeing it leaves the shared copy usable for
    // other tests.
    EXPECT_NE(t, table());
    ucd::ucd_free(t);
}

}  // namespace
