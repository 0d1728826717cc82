#include "chrome/vorschlaege.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chrome/quellen.h"
#include "profile/konto.h"

namespace {

using namespace tamrel_app;

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Stores : ::testing::Test {
    RecordStore hist{}, marks{};
    std::unique_ptr<CommandBar> b{new CommandBar};
    SuggestList l;
    uint64_t t = 100;
    void SetUp() override {
        ASSERT_TRUE(store::record_new(hist).ok());
        ASSERT_TRUE(store::record_new(marks).ok());
        chrome::bef_neu(b.get());
        chrome::bef_init(*b);
        chrome::vor_neu(&l);
        chrome::vor_init(l);
        vor_quellen_veraltet();
    }
    void TearDown() override {
        history_store = bookmark_store = nullptr;
        store::record_free(hist);
        store::record_free(marks);
    }
    void put(RecordStore& s, const std::string& url, const std::string& title) {
        ASSERT_EQ(store::record_set(s, B(url), url.size(), B(title), title.size(), t++), 1u);
    }
    std::string src(uint64_t i) { return std::string(reinterpret_cast<const char*>(b->adr[i]), b->adr_n[i]); }
    void refresh(const std::string& q) { vorschlag_auffrischen(l, *b, B(q), q.size()); }
};

TEST_F(Stores, CommandBarFillsFromTheHistoryNewestFirst) {
    bef_fuellen(*b);  // no history store: nothing
    EXPECT_EQ(b->quellen, 0u);
    history_store = &hist;
    put(hist, "https://alt.example/", "Alt");
    put(hist, "", "Ohne Adresse");
    put(hist, "https://neu.example/", "Neu");
    bef_fuellen(*b);
    ASSERT_EQ(b->quellen, 3u);
    EXPECT_EQ(src(0), "https://neu.example/");
    EXPECT_EQ(src(1), "");  // a record without an address is still a command-bar source
    EXPECT_EQ(src(2), "https://alt.example/");
}

TEST_F(Stores, SuggestionSourcesAreHistoryThenBookmarksWithoutEmptyAddresses) {
    history_store = &hist;
    bookmark_store = &marks;
    put(hist, "https://h1.example/", "H1");
    put(hist, "", "leer");
    put(hist, "https://h2.example/", "H2");
    put(marks, "https://m1.example/", "M1");
    refresh("example");
    ASSERT_EQ(b->quellen, 3u);
    EXPECT_EQ(src(0), "https://h2.example/");
    EXPECT_EQ(src(1), "https://h1.example/");
    EXPECT_EQ(src(2), "https://m1.example/");
    EXPECT_EQ(bookmark_boundary, 2u);
    EXPECT_EQ(l.lesez_ab, 2u);
    EXPECT_EQ(b->offen, 0u);  // filling does not open the command bar
    ASSERT_EQ(l.zahl, 3u);
    EXPECT_EQ(l.lesez[2], 1u);
}

// The sources are filled again once a store has changed, so new visits and bookmarks show.
TEST_F(Stores, ChangedStoresRefillTheSources) {
    history_store = &hist;
    bookmark_store = &marks;
    put(hist, "https://erste.example/", "Erste");
    refresh("zweite");
    EXPECT_EQ(l.zahl, 0u);
    put(hist, "https://zweite.example/", "Zweite");
    refresh("zweite");
    ASSERT_EQ(l.zahl, 1u);
    put(marks, "https://zweite.example/lesezeichen", "Z");
    refresh("zweite");
    EXPECT_EQ(l.zahl, 2u);
    // A visit that only updates an existing record counts as a change too.
    store::record_set(hist, B("https://erste.example/"), 22, B("Erste, neu"), 10, t++);
    refresh("neu");
    EXPECT_EQ(l.zahl, 1u);
    // Once the command bar rewrote the table with history alone, the list fills it again.
    bef_fuellen(*b);
    refresh("lesezeichen");
    ASSERT_EQ(l.zahl, 1u);
    EXPECT_EQ(l.lesez[0], 1u);
}

TEST_F(Stores, AnUnchangedStoreIsNotRead) {
    history_store = &hist;
    put(hist, "https://a.example/", "A");
    refresh("a");
    // Overwrite the table by hand: without a store change the list keeps working on it.
    chrome::bef_quelle_setzen(*b, 0, B("X"), 1, B("https://x.example/"), 18);
    refresh("x.ex");
    EXPECT_EQ(l.zahl, 1u);
}

}  // namespace
