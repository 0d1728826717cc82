/*
 * Checks the JSON form of a record store in both directions: the exact text written, and what
 * reading makes of complete, odd and broken input. The fixture holds one store and one output
 * buffer; text() writes the store into the buffer and load() reads a string back into the same
 * store. Reading replaces the former contents, which lets the tests compare text before and after
 * a reload and run many inputs through one store.
 */
#include "profile/sync.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct SyncTest : ::testing::Test {
    RecordStore s{};
    // Shared by all text() calls of a test. The round trip compares two of them, so each write has
    // to replace the earlier text, not append to it.
    Buf out{};
    void SetUp() override { ASSERT_TRUE(store::record_new(s).ok()); }
    void TearDown() override {
        store::record_free(s);
        mem::buf_free(out);
    }
    std::string text() {
        recsync::record_to_json(s, out);
        return {reinterpret_cast<const char*>(out.ptr), out.len};
    }
    uint8_t load(const std::string& t) { return recsync::json_to_record(s, B(t), t.size()); }
    // Built from pointer and length, since a title may hold zero bytes, as in the round trip.
    std::string title(uint64_t i) {
        return {reinterpret_cast<const char*>(store::record_title(s, i)), store::record_titlen(s, i)};
    }
    std::string id_hex(const std::string& url) {
        uint8_t id[8];
        store::record_id_from_url(B(url), url.size(), id);
        char h[17];
        // Each call writes two digits and a terminator, and the next call overwrites that
        // terminator. The last one lands in h[16], hence 17 bytes.
        for (int i = 0; i < 8; i++) snprintf(h + 2 * i, 3, "%02x", id[i]);
        return h;
    }
};

TEST_F(SyncTest, EmptyStoreText) {
    EXPECT_EQ("{\"eintraege\":[],\"grabsteine\":[]}", text());
    // Raised by hand to show that a successful load lowers it.
    s.dirty = 1;
    EXPECT_EQ(1, load(text()));
    EXPECT_EQ(0u, s.count);
    EXPECT_EQ(0, s.dirty);
}

TEST_F(SyncTest, WritesRecordsAndTombstonesExactly) {
    std::string t = "a\tb\nc\x01 \xC3\xBC \"q\" \\ \x7F";
    store::record_set(s, B("https://x/"), 10, B(t), t.size(), 1700000000);
    // The leading bytes 0 and 1 show that small values keep their zero digit, giving 0001.
    uint8_t id[8] = {0, 1, 0xab, 0xcd, 0xef, 0x10, 0x20, 0xff};
    store::tomb_set(s, id, 5);
    EXPECT_EQ("{\"eintraege\":[{\"id\":\"" + id_hex("https://x/") +
                  "\",\"url\":\"https://x/\",\"titel\":\"a\\tb\\nc\\u0001 \xC3\xBC \\\"q\\\" \\\\ \x7F\",\"zeit\":"
                  "1700000000}],\"grabsteine\":[{\"id\":\"0001abcdef1020ff\",\"zeit\":5}]}",
              text());
    // Raw newlines never appear, so the text fits the store file's body.
    EXPECT_EQ(std::string::npos, text().find('\n'));
}

TEST_F(SyncTest, RoundTripKeepsEveryByteAndTime) {
    std::string all;
    for (int c = 0; c < 256; c++) all += char(c);
    // The 256 byte values are not valid UTF-8 as a whole, yet must come back unchanged. The time
    // 2^64 - 1 has no exact double, so reading it through floating point would change it.
    store::record_set(s, B(all), all.size(), B(all.substr(0, 200)), 200, ~uint64_t(0));
    store::record_set(s, B("b"), 1, B(""), 0, 0);
    uint8_t id[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    store::tomb_set(s, id, uint64_t(1) << 63);
    std::string first = text();
    ASSERT_EQ(1, load(first));
    EXPECT_EQ(first, text());
    EXPECT_EQ(~uint64_t(0), store::record_time(s, 0));
    EXPECT_EQ(all.substr(0, 200), title(0));
}

TEST_F(SyncTest, ReadingRules) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t count;      // records
        uint64_t tombs;
        uint64_t time0;      // time of record 0 when count > 0
        const char* title0;  // title of record 0 when count > 0
    };
    // A missing field and one of the wrong type differ: without zeit the entry is skipped, but a
    // string zeit counts as 0 and a numeric titel as empty.
    const Case cases[] = {
        {"id of the text is ignored", R"({"eintraege":[{"id":"0000000000000000","url":"u","titel":"t","zeit":3}]})", 1, 0, 3, "t"},
        {"fraction cut toward zero", R"({"eintraege":[{"url":"u","zeit":1.9}],"grabsteine":[]})", 1, 0, 1, ""},
        {"string time is 0", R"({"eintraege":[{"url":"u","titel":5,"zeit":"9"}]})", 1, 0, 0, ""},
        {"no zeit skipped", R"({"eintraege":[{"url":"u"}],"grabsteine":[{"id":"0011223344556677"}]})", 0, 0, 0, ""},
        {"no url skipped", R"({"eintraege":[{"titel":"x","zeit":1},7,[]]})", 0, 0, 0, ""},
        {"later same url newer wins", R"({"eintraege":[{"url":"u","titel":"a","zeit":10},{"url":"u","titel":"b","zeit":20}]})", 1, 0, 20, "b"},
        {"later same url older loses", R"({"eintraege":[{"url":"u","titel":"a","zeit":20},{"url":"u","titel":"b","zeit":10}]})", 1, 0, 20, "a"},
        {"15 hex digits skipped", R"({"grabsteine":[{"id":"001122334455667","zeit":1}]})", 0, 0, 0, ""},
        {"20 digits, upper case", R"({"grabsteine":[{"id":"00112233445566AABBCC","zeit":1}]})", 0, 1, 0, ""},
        {"not an object", "[1,2]", 0, 0, 0, ""},
        {"tombstone does not remove a record", R"({"eintraege":[{"url":"u","zeit":1}],"grabsteine":[{"id":"ffffffffffffffff","zeit":9}]})", 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a record that must be gone after the load, so a merge instead of a
        // replacement would show in the count. Even the array input returns 1 and leaves the store
        // empty.
        store::record_set(s, B("old"), 3, B(""), 0, 1);
        ASSERT_EQ(1, load(c.text));
        ASSERT_EQ(c.count, s.count);
        EXPECT_EQ(c.tombs, s.tomb_count);
        if (c.count > 0) {
            EXPECT_EQ(c.time0, store::record_time(s, 0));
            EXPECT_EQ(c.title0, title(0));
        }
    }
    // 20 digits use the first 16.
    load(R"({"grabsteine":[{"id":"00112233445566AABBCC","zeit":1}]})");
    // The digits 00112233445566AA make these eight bytes, upper case included; BBCC is dropped.
    const uint8_t want[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xaa};
    EXPECT_EQ(0, memcmp(want, store::record_tomb_id(s, 0), 8));
}

TEST_F(SyncTest, SyntaxErrorLeavesStoreEmpty) {
    store::record_set(s, B("old"), 3, B(""), 0, 1);
    // The entry before the stray comma is well formed, but it is not kept either: a failed load
    // leaves neither old nor new records. The dirty flag is 1 afterwards, unlike after a good
    // load.
    EXPECT_EQ(0, load(R"({"eintraege":[{"url":"u","zeit":1},]})"));
    EXPECT_EQ(0u, s.count);
    EXPECT_EQ(1, s.dirty);
}

TEST_F(SyncTest, HexHelpers) {
    EXPECT_EQ(10, recsync::hexziffer('A'));
    EXPECT_EQ(15, recsync::hexziffer('f'));
    EXPECT_EQ(-1, recsync::hexziffer('g'));
    uint8_t o[4];
    // The pairs 0a and Ff give two bytes, then x ends the reading although a digit follows.
    EXPECT_EQ(2u, recsync::read_hex(B("0aFfx1"), 6, o, 4));
    // A single digit left at the end makes no byte.
    EXPECT_EQ(1u, recsync::read_hex(B("0aF"), 3, o, 4));
    // Three pairs are there, but the last argument limits the output to two bytes.
    EXPECT_EQ(2u, recsync::read_hex(B("010203"), 6, o, 2));
}

}  // namespace
