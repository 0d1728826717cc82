/*
 * Checks how clicks and key presses become lines of script source, how those lines run or wait in
 * a queue, and how a pointer position finds the box under it. The Forwarding tests fill in_slot
 * with functions of a fake machine, which records each source and answers through in_report_set,
 * so page_klick and page_taste return a known report. The queue, page_caret_an, in_slot and the
 * pick variables are globals, so a test puts back a slot it replaced and empties the queue it
 * used.
 */
#include "loading/eingabe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/page_fixture.h"
#include "loading/seite.h"

namespace {

using namespace tamrel_app;

std::string str(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
const std::string P = IN_PREFIX;

// A stand-in machine: records the sources it ran and reports what the test set.
struct FakeMachine {
    uint32_t busy = 0;
    uint32_t realm = 1;
    int64_t report = -1;
    std::vector<std::string> ran;
    Buf log{};
};
FakeMachine* fm(ScriptMachine* m) { return reinterpret_cast<FakeMachine*>(m); }

struct Forwarding : ::testing::Test {
    FakeMachine f;
    ScriptMachine* m = reinterpret_cast<ScriptMachine*>(&f);
    InScriptSlot keep = in_slot;
    void SetUp() override {
        // These lambdas cannot capture, because they become plain function pointers; the machine's
        // state reaches them through s.
        in_slot.busy = [](ScriptMachine* s) { return fm(s)->busy; };
        in_slot.source = [](ScriptMachine* s, const uint8_t* src, uint64_t n) -> uint64_t {
            if (!fm(s)->realm || fm(s)->busy) return IN_NOT_RUN;
            fm(s)->ran.emplace_back(reinterpret_cast<const char*>(src), n);
            mem::buf_append(fm(s)->log, "x", 1);
            in_report_set(fm(s)->report);
            return 0;
        };
        in_slot.log = [](ScriptMachine* s) { return &fm(s)->log; };
        in_slot.focused = [](ScriptMachine*) -> Node* { return nullptr; };
        mem::buf_init(f.log);
        in_leeren();
    }
    void TearDown() override {
        in_slot = keep;
        in_leeren();
        mem::buf_free(f.log);
    }
};

TEST(PageInputLines, ClickAndKeyLines) {
    Buf b;
    mem::buf_init(b);
    // Fractions are cut towards zero: 12.9 gives 12 and -3.2 gives -3, not -4.
    in_klick_zeile(b, 12.9, -3.2);
    EXPECT_EQ(str(b), P + "click(12,-3)");
    EXPECT_EQ(IN_PREFIX_LEN, 30u);
    // A named key passes its name and an empty text. A plain character is passed as both, with
    // quote and backslash escaped and anything above ASCII written as UTF-8. in_mods renumbers the
    // state: 1 comes out as 2, and 4 | 8 as 5.
    struct Case {
        uint32_t code, cp, state;
        std::string line;
    } cases[] = {
        {36, 0, 1, P + "key(\"Enter\",'',2)"},
        {113, 0, 4 | 8, P + "key(\"ArrowLeft\",'',5)"},
        {0, 'a', 0, P + "key(\"a\",\"a\",0)"},
        {0, '"', 0, P + "key(\"\\\"\",\"\\\"\",0)"},
        {0, '\\', 0, P + "key(\"\\\\\",\"\\\\\",0)"},
        {0, 0xE9, 0, P + "key(\"\xC3\xA9\",\"\xC3\xA9\",0)"},
        {0, 0x1F600, 1, P + "key(\"\xF0\x9F\x98\x80\",\"\xF0\x9F\x98\x80\",2)"},
    };
    for (const Case& c : cases) {
        uint8_t name[IN_NAME_MAX];
        const uint64_t n = c.code ? in_taste_name(c.code, name) : 0;
        b.len = 0;
        in_taste_zeile(b, name, n, c.cp, in_mods(c.state));
        EXPECT_EQ(str(b), c.line);
    }
    uint8_t name[IN_NAME_MAX];
    for (uint32_t code : {0u, 10u, 111u, 116u, 65u}) EXPECT_EQ(in_taste_name(code, name), 0u) << code;
    b.len = 0;
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negates it would overflow.
    in_zahl(b, INT64_MIN);
    EXPECT_EQ(str(b), "-9223372036854775808");
    mem::buf_free(b);
}

TEST_F(Forwarding, ReportsSetTheCaretFlag) {
    // The bit of value 2 in the report decides the flag: 3 and 2 set it, 1 and 0 clear it, after a
    // click and a key alike.
    struct Case {
        int64_t report;
        uint32_t after_click, after_key;
    } cases[] = {{3, 1, 1}, {2, 1, 1}, {1, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        f.report = c.report;
        EXPECT_EQ(page_klick(m, 1, 2), c.report);
        EXPECT_EQ(page_caret_an, c.after_click) << c.report;
        EXPECT_EQ(page_taste(m, nullptr, 0, 'a', 0), c.report);
        EXPECT_EQ(page_caret_an, c.after_key) << c.report;
    }
    EXPECT_EQ(f.log.len, 0u);  // the console log is emptied after every run
}

TEST_F(Forwarding, LinesQueueWhileAJobRunsAndRunAsOneSource) {
    f.busy = 1;
    page_caret_an = 0;
    EXPECT_EQ(page_klick(m, 1, 1), -1);
    EXPECT_EQ(page_caret_an, 1u);  // a queued click lets the following keys through
    page_caret_an = 0;
    EXPECT_EQ(page_taste(m, nullptr, 0, 'b', 0), -1);
    EXPECT_EQ(page_caret_an, 0u);  // a queued key keeps the flag
    EXPECT_EQ(page_klick(m, 3, 4), -1);
    EXPECT_EQ(in_schlange(m), 0u);  // still busy
    f.busy = 0;
    // Once one line waits, later ones queue behind it even with the machine free.
    EXPECT_EQ(page_klick(m, 5, 6), -1);
    ASSERT_TRUE(f.ran.empty());
    f.report = 2;
    // The result counts sources run, not lines: the four waiting lines, each ended by a newline,
    // go out together and give 1.
    EXPECT_EQ(in_schlange(m), 1u);
    ASSERT_EQ(f.ran.size(), 1u);
    EXPECT_EQ(f.ran[0], P + "click(1,1)\n" + P + "key(\"b\",\"b\",0)\n" + P + "click(3,4)\n" + P + "click(5,6)\n");
    EXPECT_EQ(page_caret_an, 1u);
    EXPECT_EQ(in_queue_len, 0u);
    EXPECT_EQ(in_schlange(m), 0u);
}

TEST_F(Forwarding, AFullQueueDropsTheLine) {
    f.busy = 1;
    Buf line;
    mem::buf_init(line);
    mem::buf_append(line, std::string(20, 'x').data(), 20);
    // The 20 bytes take 21 with their newline. From 8170 that ends at 8191 and fits; from 8180 it
    // would need 8201, so nothing is added. Both calls return -1, so the length alone tells them
    // apart.
    for (uint64_t queued : {8180u, 8170u}) {
        in_queue_len = queued;
        EXPECT_EQ(in_lauf(m, line), -1);
        EXPECT_EQ(in_queue_len, queued == 8180 ? 8180u : 8191u);
    }
    mem::buf_free(line);
}

TEST_F(Forwarding, WithoutARealmOrAMachineNothingRuns) {
    f.realm = 0;
    page_caret_an = 0;
    EXPECT_EQ(page_klick(m, 1, 1), -1);
    EXPECT_EQ(page_caret_an, 0u);  // nothing answered the click: the keys stay with the window
    EXPECT_TRUE(f.ran.empty());
    // Every function pointer is now null, so page_taste has to give up before calling one. The
    // queue length of 0 shows that neither line was left waiting.
    in_slot = {};
    EXPECT_EQ(page_taste(nullptr, nullptr, 0, 'a', 0), -1);
    EXPECT_EQ(in_queue_len, 0u);
}

// The slot's own binding: the shell's machine record runs a line only with a realm and a filled
// source slot of the script host.
TEST(PageInputMachine, RunsOnlyWithARealmAndTheHostsSource) {
    static ScriptMachine sm{};
    mem::buf_init(sm.log);
    static int realm;
    static std::string seen;
    const InScriptSlot keep = in_slot;
    in_leeren();
    ScriptMachine* m = &sm;
    EXPECT_EQ(page_klick(m, 1, 2), -1);  // no realm
    sm.realm = reinterpret_cast<val::Realm*>(&realm);  // a stand-in: only tested for null
    EXPECT_EQ(page_klick(m, 1, 2), -1);  // no script host
    skript_haken.machine_source = [](ScriptMachine&, const uint8_t* p, uint64_t n) -> uint64_t {
        seen.assign(reinterpret_cast<const char*>(p), n);
        in_report_set(3);
        return 0;
    };
    EXPECT_EQ(page_klick(m, 7, 8), 3);
    EXPECT_EQ(seen, P + "click(7,8)");
    sm.fiber.started = 1;  // a job runs: the line waits
    EXPECT_EQ(page_taste(m, nullptr, 0, 'x', 0), -1);
    EXPECT_GT(in_queue_len, 0u);
    sm.fiber.started = 0;
    EXPECT_EQ(in_schlange(m), 1u);
    // A line that waited ends in a newline; the one run directly above did not.
    EXPECT_EQ(seen, P + "key(\"x\",\"x\",0)\n");
    skript_haken.machine_source = nullptr;
    in_slot = keep;
    in_leeren();
    mem::buf_free(sm.log);
}

void (*g_installed)() = nullptr;

TEST(PagePick, TheHookPicksInDocumentCoordinates) {
    const InScriptSlot keep = in_slot;
    fixture::Page pg;
    ASSERT_TRUE(pg.build("<div id=a style='height:300px'></div><div id=b style='height:300px'></div>"));
    in_slot.pick_setzen = [](void (*h)()) { g_installed = h; };
    // Cleared so that pick_bereit installs the hook through the function just set, even if an
    // earlier call had already installed it.
    pick_installed = 0;
    pick_bereit(&pg.built.root, &pg.built.order);
    ASSERT_EQ(g_installed, &pick_hook);
    pick_punkt_x = 10;
    pick_punkt_y = 10;
    pick_scroll = 0;
    g_installed();
    EXPECT_EQ(fixture::Page::id_of(pick_ergebnis), "a");
    // The pointer stays at y 10; with a scroll of 300 it lies at 310 in the document, past the 300
    // px of the first box.
    pick_scroll = 300;
    g_installed();
    EXPECT_EQ(fixture::Page::id_of(pick_ergebnis), "b");
    // Drops the addresses into pg, which ends with this test. The hook stays installed and must
    // cope with having no page.
    pick_bereit(nullptr, nullptr);
    pick_ergebnis = nullptr;
    g_installed();
    EXPECT_EQ(pick_ergebnis, nullptr);
    in_slot = keep;
    pick_scroll = 0;
}

}  // namespace
