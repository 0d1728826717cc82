/*
 * Pins down the rules of the record store: how a URL becomes an 8-byte key, when a timed write is
 * accepted, how tombstones hold back old URLs, and where lengths and counts stop. The Fixture
 * tests get a new store from SetUp and work on it through small string helpers. Within a test the
 * order of steps matters, because later expectations build on the records and tombstones left by
 * earlier calls. StoreClear owns its store itself, since it goes on calling into it after the
 * free.
 */
#include "profile/store.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/sha256.h"

namespace {

// Borrows the string's bytes: a pointer taken from a temporary is good only until the end of the
// full expression.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Fixture : ::testing::Test {
    RecordStore s{};
    void SetUp() override { ASSERT_TRUE(store::record_new(s).ok()); }
    void TearDown() override { store::record_free(s); }
    // Passes on the store's answer: 1 when the write was taken, 0 when it was refused.
    uint8_t set(const std::string& url, const std::string& title, uint64_t t) {
        return store::record_set(s, B(url), url.size(), B(title), title.size(), t);
    }
    std::string url(uint64_t i) { return {reinterpret_cast<const char*>(store::record_url(s, i)), store::record_urln(s, i)}; }
    std::string title(uint64_t i) {
        return {reinterpret_cast<const char*>(store::record_title(s, i)), store::record_titlen(s, i)};
    }
    uint64_t find(const std::string& u) {
        uint8_t id[8];
        store::record_id_from_url(B(u), u.size(), id);
        return store::record_find(s, id);
    }
};

using StoreTest = Fixture;

TEST_F(StoreTest, IdIsTheFirstEightDigestBytesOfTheKeptUrl) {
    uint8_t digest[32], id[8];
    sha256::sha256(B("https://a.example/"), 18, digest);
    store::record_id_from_url(B("https://a.example/"), 18, id);
    EXPECT_EQ(0, memcmp(id, digest, 8));
    // A long URL is kept as its first 512 bytes and keyed by them, so the key survives a reload.
    std::string long_url(600, 'x'), cut(512, 'x');
    uint8_t a[8], b[8];
    store::record_id_from_url(B(long_url), long_url.size(), a);
    store::record_id_from_url(B(cut), cut.size(), b);
    EXPECT_EQ(1, store::id_gleich(a, b));
    ASSERT_EQ(1, set(long_url, "t", 1));
    EXPECT_EQ(512u, store::record_urln(s, 0));
    // The 600-byte URL is found at index 0 under the key of its 512-byte prefix.
    EXPECT_EQ(0u, find(cut));
}

TEST_F(StoreTest, UpdateRulesByTime) {
    EXPECT_EQ(1, set("u", "first", 10));
    // A tie goes to the later call: time 10 replaces time 10, while 9 is refused.
    EXPECT_EQ(1, set("u", "same time wins", 10));
    EXPECT_EQ("same time wins", title(0));
    EXPECT_EQ(0, set("u", "older", 9));
    EXPECT_EQ("same time wins", title(0));
    EXPECT_EQ(1, set("u", "newer", 11));
    EXPECT_EQ(1u, store::record_count(s));
    EXPECT_EQ(11u, store::record_time(s, 0));
    EXPECT_EQ(1, store::record_dirty(s));
}

TEST_F(StoreTest, TombstoneBlocksUntilNewer) {
    ASSERT_EQ(1, set("a", "", 50));
    ASSERT_EQ(1, store::record_delete(s, 0, 100));
    EXPECT_EQ(0u, store::record_count(s));
    ASSERT_EQ(1u, store::record_tomb_count(s));
    EXPECT_EQ(100u, store::record_tomb_time(s, 0));
    // Against a tombstone a tie loses, unlike a tie between records: 100 is refused, 101 gets in.
    // The tombstone stays beside the new record.
    EXPECT_EQ(0, set("a", "", 100));
    EXPECT_EQ(1, set("a", "back", 101));
    EXPECT_EQ(1u, store::record_count(s));
    EXPECT_EQ(1u, store::record_tomb_count(s));
    // Deleting at an older time keeps the record's own time on the tombstone, and a tombstone
    // time never goes down.
    ASSERT_EQ(1, store::record_delete(s, 0, 7));
    EXPECT_EQ(101u, store::record_tomb_time(s, 0));
    EXPECT_EQ(1u, store::record_tomb_count(s));
}

TEST_F(StoreTest, DeleteMovesTheLastRecordIntoTheGap) {
    set("r0", "t0", 1);
    set("r1", "t1", 2);
    set("r2", "t2", 3);
    // With three records, index 3 is one past the end, so nothing is deleted.
    EXPECT_EQ(0, store::record_delete(s, 3, 5));
    ASSERT_EQ(1, store::record_delete(s, 0, 5));
    ASSERT_EQ(2u, store::record_count(s));
    EXPECT_EQ("r2", url(0));
    EXPECT_EQ("t2", title(0));
    EXPECT_EQ(3u, store::record_time(s, 0));
    EXPECT_EQ(0u, find("r2"));
    // The order is now r2, r1, so this removes the last record and r2 keeps its place.
    ASSERT_EQ(1, store::record_delete(s, 1, 5));
    EXPECT_EQ(1u, store::record_count(s));
    EXPECT_EQ("r2", url(0));
}

TEST_F(StoreTest, TitleIsCutAt256BytesEvenInsideASequence) {
    std::string t(255, 'a');
    // After 255 letters, 0xC3 is byte 256 and is kept, while 0xBC is byte 257 and is lost.
    t += "\xC3\xBC";  // the second byte lies beyond the slot
    t += std::string(43, 'b');
    ASSERT_EQ(1, set("u", t, 1));
    EXPECT_EQ(t.substr(0, 256), title(0));
}

TEST_F(StoreTest, FullStoreRefusesNewUrlsButUpdatesOldOnes) {
    for (uint64_t i = 0; i < store::RECORD_MAX; i++) ASSERT_EQ(1, set("u" + std::to_string(i), "", i));
    EXPECT_EQ(0, set("new", "", 1));
    EXPECT_EQ(1, set("u7", "upd", 9999));
    EXPECT_EQ(store::RECORD_MAX, store::record_count(s));
    // A full tombstone table: the record still goes, without a tombstone.
    for (uint64_t i = 0; i < store::RECORD_MAX; i++) {
        // The index fills the first two bytes, which keeps the ids distinct for up to 65536
        // entries.
        uint8_t id[8] = {uint8_t(i), uint8_t(i >> 8), 1, 2, 3, 4, 5, 6};
        store::tomb_set(s, id, 1);
    }
    uint8_t gone[8];
    // The id is copied before the delete, because another record then moves into slot 0.
    memcpy(gone, store::record_id(s, 0), 8);
    EXPECT_EQ(1, store::record_delete(s, 0, 5));
    EXPECT_EQ(store::RECORD_MAX - 1, store::record_count(s));
    EXPECT_EQ(store::NONE, store::tomb_find(s, gone));
}

TEST(StoreClear, KeepsArraysAndMarksDirty) {
    RecordStore s{};
    ASSERT_TRUE(store::record_new(s).ok());
    store::record_set(s, B("a"), 1, B("b"), 1, 1);
    // Lowered by hand so that the flag checked below can only come from the clear.
    s.dirty = 0;
    store::record_clear(s);
    EXPECT_EQ(0u, store::record_count(s));
    EXPECT_EQ(1, store::record_dirty(s));
    EXPECT_EQ(1, store::record_set(s, B("a"), 1, B("b"), 1, 1));
    store::record_free(s);
    // A store without arrays takes nothing.
    EXPECT_EQ(0, store::record_set(s, B("a"), 1, B("b"), 1, 1));
    EXPECT_EQ(0, store::record_delete(s, 0, 1));
}

}  // namespace
