/*
 * Covers what the profile keeps between runs: the strip state in a short text file, and history
 * and bookmarks in two record stores. account_load fills the stores from their files and publishes
 * the history store through a global pointer, history_remember adds visits and raises
 * history_changed, and account_save or account_tick writes what changed and lowers the flag. Time
 * comes from fake_clock, so the tests move it by hand. Loading must come before the first visit,
 * since only then does the history have a store to go to.
 */
#include "profile/konto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int64_t fake_now = 1'700'000'000;
int64_t fake_clock() { return fake_now; }

// A missing file reads as empty; exists() tells the two apart.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Copies the closing zero as well, but n does not count it.
void set_path(char* out, uint64_t& n, const std::string& s) {
    memcpy(out, s.c_str(), s.size() + 1);
    n = s.size();
}

struct KontoTest : ::testing::Test {
    std::string dir;
    ProfilePaths p{};
    RecordStore history{}, bookmarks{};
    void SetUp() override {
        char tmpl[] = "/tmp/konto_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        set_path(p.verlauf, p.verlauf_n, dir + "/verlauf");
        set_path(p.lesez, p.lesez_n, dir + "/lesez");
        set_path(p.leiste, p.leiste_n, dir + "/leiste");
        // A global that the tests advance, so each one starts from the same second.
        fake_now = 1'700'000'000;
        tamrel_app::jetzt_quelle_setzen(fake_clock);
        storage::storage_gen_reset(0);
    }
    void TearDown() override {
        tamrel_app::jetzt_quelle_setzen(nullptr);
        // The stores are members of the fixture, so the global pointers must not outlive it.
        tamrel_app::history_store = nullptr;
        tamrel_app::bookmark_store = nullptr;
        store::record_free(history);
        store::record_free(bookmarks);
        (void)system(("rm -rf '" + dir + "'").c_str());
    }
    // Empties both stores first, so whatever they hold afterwards came from the files. Returns
    // what account_load prints: nothing for laut 0, otherwise a line that starts with the history
    // and bookmark counts.
    std::string load(uint8_t laut) {
        store::record_free(history);
        store::record_free(bookmarks);
        testing::internal::CaptureStdout();
        tamrel_app::account_load(p, history, bookmarks, laut);
        return testing::internal::GetCapturedStdout();
    }
    void visit(const std::string& url, const std::string& title) {
        tamrel_app::history_remember(B(url), url.size(), B(title), title.size());
    }
};

TEST_F(KontoTest, LeisteFile) {
    struct Case {
        const char* name;
        const char* content;  // null for no file
        uint32_t lage, offen;  // after loading over lage 0, offen 1
    };
    const Case cases[] = {
        {"no file", nullptr, 0, 1},       {"single 1", "1", 1, 1},       {"left collapsed", "1 0\n", 1, 0},
        {"three letters", "abc", 0, 1},   {"empty file", "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(p.leiste);
        if (c.content) std::ofstream(p.leiste) << c.content;
        uint32_t lage = 0, offen = 1;
        tamrel_app::leiste_laden(p, lage, offen);
        EXPECT_EQ(c.lage, lage);
        EXPECT_EQ(c.offen, offen);
    }
    uint32_t lage = 1, offen = 1;
    std::ofstream(p.leiste) << "1";
    // Starts from 0, because with the 1 used in the table an untouched value would look like a
    // default of 1.
    offen = 0;
    tamrel_app::leiste_laden(p, lage, offen);
    EXPECT_EQ(0u, offen);  // a one-byte file leaves offen alone

    tamrel_app::leiste_sichern(p, 1, 0);
    EXPECT_EQ("1 0\n", slurp(p.leiste));
    tamrel_app::leiste_sichern(p, 0, 1);
    EXPECT_EQ("0 1\n", slurp(p.leiste));
    // Neither 7 nor 5 may reach the file.
    tamrel_app::leiste_sichern(p, 7, 5);
    EXPECT_EQ("0 1\n", slurp(p.leiste));
    struct stat st;
    ASSERT_EQ(0, stat(p.leiste, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(KontoTest, FreshProfileThenSavedVisitsComeBack) {
    EXPECT_EQ("ACCOUNT 0 0 0\n", load(1));
    EXPECT_EQ(&history, tamrel_app::history_store);
    visit("", "nothing");
    EXPECT_EQ(0u, history.count);
    EXPECT_EQ(0u, tamrel_app::history_changed);
    visit("https://a.example/", "first");
    // Same address: the entry is retitled, not doubled, so three visits leave two records.
    visit("https://a.example/", "second");  // same second
    visit("https://b.example/", "B");
    ASSERT_EQ(2u, history.count);
    EXPECT_EQ("second", std::string(reinterpret_cast<const char*>(store::record_title(history, 0)),
                                     store::record_titlen(history, 0)));
    EXPECT_EQ(1u, tamrel_app::history_changed);
    ASSERT_EQ(1, store::record_set(bookmarks, B("https://c/"), 10, B("C"), 1, 5));
    // record_set writes straight to the store, so the flag that account_save looks at is raised by
    // hand.
    tamrel_app::bookmark_changed = 1;
    tamrel_app::account_save(p);
    EXPECT_EQ(0u, tamrel_app::history_changed);
    EXPECT_EQ(0u, tamrel_app::bookmark_changed);
    EXPECT_EQ("", load(0));
    EXPECT_EQ("ACCOUNT 2 1 0\n", load(1));
    EXPECT_EQ(uint64_t(fake_now), store::record_time(history, 1));
}

TEST_F(KontoTest, FailedSaveKeepsItsFlagAndIsRetried) {
    (void)load(0);
    set_path(p.verlauf, p.verlauf_n, dir + "/fehlt/verlauf");  // folder does not exist
    visit("https://a/", "A");
    ASSERT_EQ(1, store::record_set(bookmarks, B("https://c/"), 10, B("C"), 1, 5));
    tamrel_app::bookmark_changed = 1;
    tamrel_app::account_save(p);
    // Each store has its own flag: the failed history write keeps its 1 while the bookmarks are
    // done.
    EXPECT_EQ(1u, tamrel_app::history_changed);
    EXPECT_EQ(0u, tamrel_app::bookmark_changed);
    ASSERT_EQ(0, mkdir((dir + "/fehlt").c_str(), 0700));
    tamrel_app::account_save(p);
    EXPECT_EQ(0u, tamrel_app::history_changed);
    EXPECT_TRUE(exists(dir + "/fehlt/verlauf.2") || exists(dir + "/fehlt/verlauf.1"));
}

TEST_F(KontoTest, HistoryIsSavedPeriodically) {
    (void)load(0);
    tamrel_app::account_tick(p, fake_now + 1000);  // nothing changed: nothing written
    EXPECT_FALSE(exists(dir + "/verlauf.2"));
    visit("https://a/", "A");
    // One second short of the interval nothing is written; at exactly the interval it is.
    tamrel_app::account_tick(p, fake_now + tamrel_app::HISTORY_SAVE_EVERY - 1);
    EXPECT_EQ(1u, tamrel_app::history_changed);
    fake_now += tamrel_app::HISTORY_SAVE_EVERY;
    tamrel_app::account_tick(p, fake_now);
    EXPECT_EQ(0u, tamrel_app::history_changed);
    EXPECT_TRUE(exists(dir + "/verlauf.2"));
    // A clock that went back does not hold saving off.
    visit("https://b/", "B");
    tamrel_app::account_tick(p, fake_now - 5000);
    EXPECT_EQ(0u, tamrel_app::history_changed);
}

TEST_F(KontoTest, FullHistoryDropsTheLeastRecentlyVisited) {
    (void)load(0);
    for (uint64_t i = 0; i < store::RECORD_MAX; i++) {
        fake_now = 1000 + int64_t(i);
        visit("https://s/" + std::to_string(i), "");
    }
    // Must lie after the last fill time, 1000 + RECORD_MAX - 1, to make the revisit the newest.
    fake_now = 50000;
    visit("https://s/0", "revisited");  // now https://s/1 is the oldest
    // Cleared so that the 1 below can only come from the visit that pushes a record out.
    tamrel_app::history_changed = 0;
    fake_now = 50001;
    visit("https://neu/", "new");
    EXPECT_EQ(1u, tamrel_app::history_changed);
    ASSERT_EQ(store::RECORD_MAX, history.count);
    auto find = [&](const std::string& u) {
        uint8_t id[8];
        store::record_id_from_url(B(u), u.size(), id);
        return store::record_find(history, id);
    };
    EXPECT_NE(store::NONE, find("https://neu/"));
    EXPECT_NE(store::NONE, find("https://s/0"));
    EXPECT_EQ(store::NONE, find("https://s/1"));
    // One out for one in: s/2, the next oldest, stays.
    EXPECT_NE(store::NONE, find("https://s/2"));
}

}  // namespace
