#include "shell/tamrel_app.h"

#include <gtest/gtest.h>
#include <string>

#include "loading/laden.h"

namespace {

using namespace tamrel_app;

std::string text(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }

void push(BackForwardList& l, const std::string& a) { bf_push(l, reinterpret_cast<const uint8_t*>(a.data()), a.size()); }

TEST(BackForward, AppendsMovesAndKeepsSixtyFour) {
    BackForwardList l;
    bf_new(l);
    EXPECT_EQ(bf_move(l, -1), nullptr);
    for (const char* a : {"a", "b", "c"}) push(l, a);
    EXPECT_EQ(text(*bf_move(l, -1)), "b");
    EXPECT_EQ(text(*bf_move(l, -1)), "a");
    EXPECT_EQ(bf_move(l, -1), nullptr);
    EXPECT_EQ(text(*bf_move(l, 1)), "b");
    // A new address after Back replaces the entries ahead of the one shown.
    push(l, "d");
    EXPECT_EQ(l.n, 3u);
    EXPECT_EQ(bf_move(l, 1), nullptr);
    EXPECT_EQ(text(*bf_move(l, -1)), "b");
    EXPECT_EQ(text(*bf_move(l, -1)), "a");
    EXPECT_EQ(text(*bf_move(l, 1)), "b");
    EXPECT_EQ(text(*bf_move(l, 1)), "d");
    for (int i = 0; i < 100; i++) push(l, "x" + std::to_string(i));
    EXPECT_EQ(l.n, BF_MAX);
    EXPECT_EQ(l.pos, BF_MAX - 1);
    bf_free(l);
}

// A, B, Back, C, Back shows A; Forward shows C and a second Forward goes nowhere. The same holds with
// the list full and the reader further back: what lay ahead goes, the new page is recorded.
TEST(BackForward, ANewPageAfterBackReplacesTheEntriesAhead) {
    BackForwardList l;
    bf_new(l);
    push(l, "A");
    push(l, "B");
    ASSERT_NE(bf_move(l, -1), nullptr);
    push(l, "C");
    EXPECT_EQ(text(*bf_move(l, -1)), "A");
    EXPECT_EQ(text(*bf_move(l, 1)), "C");
    EXPECT_EQ(bf_move(l, 1), nullptr);
    EXPECT_EQ(l.n, 2u);
    bf_free(l);
    bf_new(l);
    for (uint64_t i = 0; i < BF_MAX; i++) push(l, "e" + std::to_string(i));
    for (int i = 0; i < 10; i++) ASSERT_NE(bf_move(l, -1), nullptr);
    push(l, "neu");
    EXPECT_EQ(l.n, BF_MAX - 9);
    EXPECT_EQ(text(l.entries[l.pos]), "neu");
    EXPECT_EQ(bf_move(l, 1), nullptr);
    EXPECT_EQ(text(*bf_move(l, -1)), "e" + std::to_string(BF_MAX - 11));
    EXPECT_EQ(text(l.entries[0]), "e0");
    bf_free(l);
}

// Each entry keeps its own view position: Back and Forward find the one noted when it was left; a
// link to the address shown adds no entry; a full list drops the oldest entry with its position.
TEST(BackForward, KeepsTheViewOfEachEntry) {
    BackForwardList l;
    bf_new(l);
    EXPECT_EQ(bf_scroll(l), 0);
    push(l, "p");
    bf_scroll_merken(l, 900);
    push(l, "q");
    EXPECT_EQ(bf_scroll(l), 0);  // a new entry starts at the top
    bf_scroll_merken(l, 40);
    push(l, "q");  // the same address again: still one entry
    EXPECT_EQ(l.n, 2u);
    EXPECT_EQ(bf_scroll(l), 40);
    ASSERT_NE(bf_move(l, -1), nullptr);
    EXPECT_EQ(bf_scroll(l), 900);
    ASSERT_NE(bf_move(l, 1), nullptr);
    EXPECT_EQ(bf_scroll(l), 40);
    bf_scroll_merken(l, -5);  // nothing above the top, and no NaN
    EXPECT_EQ(bf_scroll(l), 0);
    bf_scroll_merken(l, __builtin_nan(""));
    EXPECT_EQ(bf_scroll(l), 0);
    bf_free(l);
    bf_new(l);
    for (uint64_t i = 0; i < BF_MAX + 3; i++) {
        push(l, "e" + std::to_string(i));
        bf_scroll_merken(l, double(i));
    }
    EXPECT_EQ(text(l.entries[0]), "e3");
    EXPECT_EQ(l.scroll[0], 3);
    EXPECT_EQ(l.scroll[BF_MAX - 1], double(BF_MAX + 2));
    bf_free(l);
}

TEST(BackForward, FragmentOfTheShownDocument) {
    struct Case {
        const char* shown;
        const char* to;
        bool same;
    } cases[] = {
        {"http://h/p", "http://h/p#rules", true},
        {"http://h/p#a", "http://h/p#b", true},
        {"http://h/p#a", "http://h/p#", true},
        {"http://h/p#a", "http://h/p", false},  // no fragment: a load
        {"http://h/p", "http://h/q#rules", false},
        {"http://h/p", "http://h/p?x#rules", false},
        {"", "#rules", false},
    };
    for (const Case& c : cases) {
        const std::string a = c.shown, b = c.to;
        EXPECT_EQ(gleiches_dokument(reinterpret_cast<const uint8_t*>(a.data()), a.size(),
                                    reinterpret_cast<const uint8_t*>(b.data()), b.size()),
                  c.same)
            << a << " " << b;
    }
}

TEST(WindowSize, FromTheWorkArea) {
    const struct {
        uint64_t w, h;
        int64_t want_w, want_h;
    } cases[] = {
        {1920, 1080, 1536, 864}, {2560, 1440, 1600, 1000}, {1366, 768, 1092, 700},
        {1024, 600, 1024, 700},  {0, 0, 1280, 800},        {1920, 0, 1280, 800},
        {800, 3000, 1024, 1000},
    };
    for (const auto& c : cases) {
        int64_t w = 0, h = 0;
        fenster_groesse(c.w, c.h, w, h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    }
}

TEST(PathOf, LocalAddressesOnly) {
    const struct {
        const char* in;
        const char* out;  // null: refused
    } cases[] = {
        {"/tmp/a.html", "/tmp/a.html"},
        {"file:///tmp/a%20b.html", "/tmp/a b.html"},
        {"file://localhost/tmp/a.html", "/tmp/a.html"},
        {"file:///tmp/a.html#teil", "/tmp/a.html"},
        {"file://example.org/tmp/a.html", nullptr},
        {"file:///tmp/%00x", nullptr},
        {"", nullptr},
    };
    Buf out;
    mem::buf_init(out);
    for (const auto& c : cases) {
        const bool ok = path_of(c.in, out);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) { EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.ptr)), c.out) << c.in; }
    }
    mem::buf_free(out);
}

TEST(Switches, NumbersSaturateAndFirstNonEmptyWins) {
    EXPECT_EQ(zahl_von("99999999999999999999999", 23), INT64_MAX);
    EXPECT_EQ(zahl_von("9223372036854775808", 19), INT64_MAX);
    EXPECT_EQ(zahl_von("9223372036854775807", 19), INT64_MAX);
    EXPECT_EQ(zahl_von("1x2y3", 5), 123);
    EXPECT_EQ(zahl_von("abc", 3), 0);
    const char* argv[] = {"tamrel", "--zoom=", "page.html", "--zoom=150", "--zoom=200"};
    const ArgBlock a = args_of(5, argv);
    Buf v;
    mem::buf_init(v);
    ASSERT_TRUE(schalter(a, "--zoom=", 7, v));
    EXPECT_EQ(text(v), "150");
    EXPECT_STREQ(stellung(a, 1), "page.html");
    EXPECT_EQ(stellung(a, 2), nullptr);
    mem::buf_free(v);
    EXPECT_DOUBLE_EQ(zoom_factor(ZOOM_DEFAULT), 1.0);
    EXPECT_DOUBLE_EQ(zoom_factor(ZOOM_LEVELS), 1.0);
}

}  // namespace
