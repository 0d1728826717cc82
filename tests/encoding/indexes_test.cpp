// The generated CJK tables of charset_data against the Encoding Standard's index files
// (tools/data/encoding, read from the source root): every entry, every byte, every bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/cjk_index.h"
#include "encoding/indexes/charset_data_cjk.h"

namespace {

using namespace cjk_index;

// The largest index there is. Any bound check that first adds to it or multiplies it would wrap
// around.
constexpr uint64_t MAX64 = ~uint64_t{0};

// The Encoding Standard's pointer choice for an encoder: per code point, the first pointer
// that passes `admit`, or the last one for the code points in `last`.
template <class Admit>
void reverse(const std::vector<uint32_t>& index, Admit admit, std::vector<uint32_t> last,
             std::vector<uint32_t>& keys, std::vector<uint32_t>& ptrs) {
    // An ordered map, because the columns built from it have to ascend by code point.
    std::map<uint32_t, uint32_t> chosen;
    for (uint32_t p = 0; p < index.size(); p++) {
        uint32_t c = index[p];
        // Gaps in the index have no code point and must not become a key.
        if (c == NONE || !admit(p)) continue;
        // The first pointer stays unless the code point is listed in `last`, where each later
        // pointer overwrites the one before.
        if (!chosen.count(c) || std::find(last.begin(), last.end(), c) != last.end()) chosen[c] = p;
    }
    // The callers pass the same two vectors again and again, so the earlier result has to go
    // first.
    keys.clear();
    ptrs.clear();
    for (auto& [c, p] : chosen) {
        keys.push_back(c);
        ptrs.push_back(p);
    }
}

// One generated table beside its expected content. `okt` reads single bytes and `at` whole entries
// of four bytes, so byte 4n belongs to entry n.
struct Table {
    const char* name;
    uint64_t (*okt)(uint64_t);
    uint32_t (*at)(uint64_t);
    uint64_t count;
    std::vector<uint32_t> want;
};

std::vector<Table> tables() {
    // Scratch columns, overwritten by each call of reverse. Pushing a row copies them, so the rows
    // already stored keep their own values.
    std::vector<uint32_t> k, p;
    std::vector<Table> t;
    t.push_back({"jis0208", charset_data::jis0208_okt, charset_data::jis0208_at, charset_data::JIS0208_COUNT, jis0208()});
    t.push_back({"jis0212", charset_data::jis0212_okt, charset_data::jis0212_at, charset_data::JIS0212_COUNT, jis0212()});
    t.push_back({"euckr", charset_data::euckr_okt, charset_data::euckr_at, charset_data::EUCKR_COUNT, euckr()});
    t.push_back({"big5", charset_data::big5_okt, charset_data::big5_at, charset_data::BIG5_COUNT, big5()});
    reverse(jis0208(), [](uint32_t) { return true; }, {}, k, p);
    t.push_back({"jis0208_rcp", charset_data::jis0208_rcp_okt, charset_data::jis0208_rcp_at, charset_data::JIS0208_RCP_COUNT, k});
    t.push_back({"jis0208_rzg", charset_data::jis0208_rzg_okt, charset_data::jis0208_rzg_at, charset_data::JIS0208_RZG_COUNT, p});
    // Pointers 8272 to 8835 are six rows of 94, since 88 * 94 = 8272, and Shift_JIS may not choose
    // them. A code point whose first pointer lies there gets a later one: entry 150 is 8634 in the
    // plain column and 10716 in this one.
    reverse(jis0208(), [](uint32_t q) { return q < 8272 || q > 8835; }, {}, k, p);
    t.push_back({"sjis_rcp", charset_data::sjis_rcp_okt, charset_data::sjis_rcp_at, charset_data::SJIS_RCP_COUNT, k});
    t.push_back({"sjis_rzg", charset_data::sjis_rzg_okt, charset_data::sjis_rzg_at, charset_data::SJIS_RZG_COUNT, p});
    reverse(euckr(), [](uint32_t) { return true; }, {}, k, p);
    t.push_back({"euckr_rcp", charset_data::euckr_rcp_okt, charset_data::euckr_rcp_at, charset_data::EUCKR_RCP_COUNT, k});
    t.push_back({"euckr_rzg", charset_data::euckr_rzg_okt, charset_data::euckr_rzg_at, charset_data::EUCKR_RZG_COUNT, p});
    // Pointers below 5024, which is 32 rows of 157, are never chosen by the Big5 encoder. For the
    // six listed code points the last pointer counts instead of the first.
    reverse(big5(), [](uint32_t q) { return q >= 5024; }, {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345}, k, p);
    t.push_back({"big5_rcp", charset_data::big5_rcp_okt, charset_data::big5_rcp_at, charset_data::BIG5_RCP_COUNT, k});
    t.push_back({"big5_rzg", charset_data::big5_rzg_okt, charset_data::big5_rzg_at, charset_data::BIG5_RZG_COUNT, p});
    return t;
}

TEST(Indexes, EveryEntryAndByteMatchesTheIndexFile) {
    for (const Table& t : tables()) {
        // The sizes must agree before the loop starts, because it reads `want` at every index
        // below the table's own count.
        ASSERT_EQ(t.want.size(), t.count) << t.name;
        int bad = 0;
        // One shifted table would fail at nearly every entry, so each table stops after a handful
        // of failures.
        for (uint64_t n = 0; n < t.count && bad < 5; n++) {
            uint32_t w = t.want[n];
            if (t.at(n) != w) {
                ADD_FAILURE() << t.name << " entry " << n << ": " << t.at(n) << " want " << w;
                bad++;
            }
            for (uint64_t j = 0; j < 4; j++) {
                // Entries are stored with the low byte first: 0x3000 has to read as 00, 30, 00,
                // 00.
                if (t.okt(4 * n + j) != ((w >> (8 * j)) & 0xFF)) {
                    ADD_FAILURE() << t.name << " byte " << 4 * n + j;
                    bad++;
                }
            }
        }
    }
}

TEST(Indexes, ReadsPastTheEndAreNeutral) {
    for (const Table& t : tables()) {
        uint64_t bytes = 4 * t.count;
        // Past the image: 0 through the last chunk's own bound, then 0 from the reader itself.
        for (uint64_t i : {bytes, bytes + 1, (bytes | 0x7FF), (bytes | 0x7FF) + 1, uint64_t{1} << 32,
                           uint64_t{1} << 63, MAX64}) {
            // Zero is also a legitimate byte, so a byte reader cannot signal the end. Only the
            // entry reader can, by answering NONE.
            EXPECT_EQ(t.okt(i), 0u) << t.name << " byte " << i;
        }
        // The entry bound is tested before 4n is formed, so 2^62 cannot wrap to byte 0.
        for (uint64_t n : {t.count, t.count + 1, uint64_t{1} << 62, uint64_t{1} << 63, MAX64}) {
            EXPECT_EQ(t.at(n), NONE) << t.name << " entry " << n;
        }
    }
}

// One piece of a table, with a reader of its own that counts from the start of the piece. `len` is
// the number of bytes it really holds.
struct Chunk {
    const char* table;
    int k;
    uint64_t (*fn)(uint64_t);
    uint64_t len;
};

// The included rows fill the four fields by position, so their order has to follow the struct.
const Chunk CHUNKS[] = {
#include "encoding/indexes_chunks.inc"
};

TEST(Indexes, ChunkFunctionsKeepTheirBounds) {
    std::map<std::string, const Table*> by_name;
    // The map below keeps pointers into this vector. It must therefore stay alive and unchanged
    // until the loop is done.
    auto all = tables();
    for (const Table& t : all) by_name[t.name] = &t;
    for (const Chunk& c : CHUNKS) {
        // An unknown table name throws here and fails the test, rather than following a null
        // pointer.
        const Table& t = *by_name.at(c.table);
        // Each piece before the last covers 2048 bytes, or 512 entries, so piece 1 starts at byte
        // 2048 of the whole.
        uint64_t base = 2048 * static_cast<uint64_t>(c.k);
        EXPECT_EQ(c.fn(0), t.okt(base)) << c.table << c.k;
        // Comparing the last byte as well as the first catches a piece that starts right but has
        // the wrong length.
        EXPECT_EQ(c.fn(c.len - 1), t.okt(base + c.len - 1)) << c.table << c.k;
        for (uint64_t o : {c.len, c.len + 1, uint64_t{2047}, uint64_t{2048}, uint64_t{4095},
                           (uint64_t{1} << 32) + 5, uint64_t{1} << 63, MAX64}) {
            // In a full piece offset 2047 is still a real byte, so it is tested only where the
            // piece is shorter.
            if (o < c.len) continue;
            // The offset 2^32 + 5 would read byte 5 if the reader cut its argument to 32 bits.
            EXPECT_EQ(c.fn(o), 0u) << c.table << c.k << " at " << o;
        }
    }
}

// Anchors from the table descriptions that tell a wrong cut or byte order at once.
TEST(Indexes, Anchors) {
    struct Byte {
        uint64_t (*fn)(uint64_t);
        uint64_t i;
        uint64_t want;
    };
    // Several rows look at one byte by two routes. Byte 45119 of jis0208 is 22 * 2048 + 63, so it
    // must equal byte 63 of piece 22. Bytes 2044 of piece 0 and 0 of piece 1 belong to the
    // neighbouring entries 511 and 512.
    const Byte bytes[] = {
        {charset_data::jis0208_t0, 0, 0x00}, {charset_data::jis0208_t0, 1, 0x30},
        {charset_data::jis0208_t0, 2044, 0xBA}, {charset_data::jis0208_t1, 0, 0xBB},
        {charset_data::jis0208_t20, 1903, 0xFF}, {charset_data::jis0208_t20, 1904, 0x70},
        {charset_data::jis0208_t21, 0, 0xC8}, {charset_data::jis0208_t21, 1, 0x68},
        {charset_data::jis0208_t21, 1408, 0xFF}, {charset_data::jis0208_t22, 63, 0xFF},
        {charset_data::jis0208_t22, 64, 0}, {charset_data::jis0212_t17, 527, 0xFF},
        {charset_data::jis0212_t17, 528, 0}, {charset_data::jis0208_okt, 45119, 0xFF},
        {charset_data::jis0208_okt, 47103, 0}, {charset_data::jis0212_okt, 36863, 0},
        {charset_data::euckr_t46, 0, 0x86}, {charset_data::euckr_t46, 1551, 0xFF},
        {charset_data::euckr_t46, 1552, 0}, {charset_data::euckr_okt, 95759, 0xFF},
        {charset_data::euckr_okt, 96255, 0}, {charset_data::big5_t38, 1300, 0xD4},
        {charset_data::big5_t38, 1304, 0}, {charset_data::big5_okt, 3768, 0xF0},
        {charset_data::big5_okt, 79872, 0}, {charset_data::euckr_rcp_okt, 67584, 0xD8},
        {charset_data::euckr_rcp_t33, 605, 0xFF}, {charset_data::euckr_rcp_t33, 608, 0},
        {charset_data::big5_rcp_okt, 58610, 0x02}, {charset_data::big5_rzg_t28, 1264, 0xA6},
        {charset_data::big5_rzg_t20, 0, 0x7E}, {charset_data::sjis_rzg_t13, 0, 25},
        {charset_data::jis0208_rzg_okt, 8192, 0xDB},
    };
    for (const Byte& b : bytes) EXPECT_EQ(b.fn(b.i), b.want) << "byte " << b.i;

    struct Entry {
        uint32_t (*fn)(uint64_t);
        uint64_t n;
        uint32_t want;
    };
    // Some rows sit on either side of an edge: pointer 10715 is a gap and 10716 is filled, and
    // 23749 of euckr is filled while 23750 is empty.
    const Entry entries[] = {
        // Forward indexes: the fullwidth forms the Encoding Standard chose, gaps and seams.
        {charset_data::jis0208_at, 32, 0xFF5E},     {charset_data::jis0208_at, 60, 0xFF0D},
        {charset_data::jis0208_at, 10716, 0x2170},  {charset_data::jis0208_at, 10715, NONE},
        {charset_data::jis0212_at, 108, 0x02D8},    {charset_data::jis0212_at, 116, 0xFF5E},
        {charset_data::jis0212_at, 7210, 0x9FA5},   {charset_data::euckr_at, 0, 0xAC02},
        {charset_data::euckr_at, 23749, 0x8A70},    {charset_data::euckr_at, 23750, NONE},
        {charset_data::big5_at, 942, 0x43F0},       {charset_data::big5_at, 1133, NONE},
        {charset_data::big5_at, 2340, 0x2F9D4},     {charset_data::big5_at, 19781, 0x79D4},
        // Reverse columns: first pointer, Shift_JIS skipping rows 89-94, Big5's six exceptions.
        {charset_data::jis0208_rzg_at, 7322, 137},  {charset_data::jis0208_rzg_at, 150, 8634},
        {charset_data::sjis_rzg_at, 150, 10716},    {charset_data::sjis_rzg_at, 7322, 137},
        {charset_data::euckr_rzg_at, 5510, 0},      {charset_data::big5_rzg_at, 274, 18991},
        {charset_data::big5_rzg_at, 303, 5243},     {charset_data::big5_rzg_at, 1547, 5512},
        {charset_data::big5_rcp_at, 14652, 0x2F8A6},
    };
    for (const Entry& e : entries) EXPECT_EQ(e.fn(e.n), e.want) << "entry " << e.n;
}

TEST(Indexes, ReverseColumnsAscendAndMapBack) {
    struct Pair {
        uint32_t (*rcp)(uint64_t);
        uint32_t (*rzg)(uint64_t);
        uint64_t count;
        uint32_t (*forward)(uint64_t);
    };
    // Shift_JIS has no forward index of its own here. Its pointers count in jis0208, so its
    // reverse columns are checked against that table.
    const Pair pairs[] = {
        {charset_data::jis0208_rcp_at, charset_data::jis0208_rzg_at, charset_data::JIS0208_RCP_COUNT, charset_data::jis0208_at},
        {charset_data::sjis_rcp_at, charset_data::sjis_rzg_at, charset_data::SJIS_RCP_COUNT, charset_data::jis0208_at},
        {charset_data::euckr_rcp_at, charset_data::euckr_rzg_at, charset_data::EUCKR_RCP_COUNT, charset_data::euckr_at},
        {charset_data::big5_rcp_at, charset_data::big5_rzg_at, charset_data::BIG5_RCP_COUNT, charset_data::big5_at},
    };
    for (const Pair& p : pairs) {
        for (uint64_t n = 0; n < p.count; n++) {
            if (n > 0) {
                // Ascending without equals means that no code point occurs twice, and it is the
                // order a binary search needs.
                ASSERT_LT(p.rcp(n - 1), p.rcp(n)) << n;
            }
            // The pointer stored for a code point must lead back to it. This catches two columns
            // that are each in order but shifted against each other.
            ASSERT_EQ(p.forward(p.rzg(n)), p.rcp(n)) << n;
        }
    }
}

}  // namespace
