#include "chrome/feld.h"

#include <gtest/gtest.h>

#include <string>

#include "profile/konto.h"

namespace {

using namespace tamrel_app;

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
constexpr uint32_t DOWN = 116, UP = 111, RETURN = 36, ESCAPE = 9, BACKSPACE = 22;

// The shell's side of the field: keys and characters as the main loop hands them over.
struct Field : ::testing::Test {
    static ShellRefs r;
    static RecordStore hist, marks;
    static void SetUpTestSuite() {
        ASSERT_TRUE(store::record_new(hist).ok());
        ASSERT_TRUE(store::record_new(marks).ok());
        history_store = &hist;
        bookmark_store = &marks;
        const std::string urls[] = {"https://www.beispiel.org/", "https://andere.example/beispiel", "file:///tmp/b.html"};
        const std::string titles[] = {"Beispiel", "Andere", "B"};
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(store::record_set(hist, B(urls[i]), urls[i].size(), B(titles[i]), titles[i].size(), 10 + i), 1u);
        r.breite = 1000;
        r.hoehe = 700;
        ASSERT_TRUE(feld_start(r));
    }
    void type(const std::string& s) {
        for (char c : s) EXPECT_EQ(feld_zeichen(uint8_t(c), 0), TAT_ERLEDIGT);
    }
    std::string ziel() const { return std::string(reinterpret_cast<const char*>(feld_ziel().ptr), feld_ziel().len); }
    std::string text() const { return std::string(reinterpret_cast<const char*>(feld_text().ptr), feld_text().len); }
};
ShellRefs Field::r{};
RecordStore Field::hist{}, Field::marks{};

TEST_F(Field, TypingSuggestsAndReturnLoadsTheSelectedRow) {
    feld_leer_fokus();
    type("beisp");
    EXPECT_EQ(text(), "beisp");
    ASSERT_TRUE(vor_offen());
    EXPECT_EQ(r.vorschlaege->zahl, 2u);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(UP, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN);
    EXPECT_EQ(ziel(), "https://www.beispiel.org/");  // the host-name match ranks first
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_FALSE(vor_offen());
}

TEST_F(Field, ReturnCompletesTypedText) {
    struct Case {
        std::string typed, address;
    } cases[] = {{"  example.org ", "https://example.org"},
                 {"Example.org/a:b", "https://Example.org/a:b"},
                 {"localhost:8080/x", "http://localhost:8080/x"},
                 {"192.168.0.1", "http://192.168.0.1"},
                 {"Drucker.LOCAL", "http://Drucker.LOCAL"},
                 {"intranet", "http://intranet"},
                 {"file:///tmp/x.html", "file:///tmp/x.html"},
                 {"tamrel://neu", "tamrel://neu"},
                 {"mailto:a@b.example", "mailto:a@b.example"},
                 {"/tmp/x.html", "/tmp/x.html"},
                 {"zwei worte", "https://html.duckduckgo.com/html/?q=zwei%20worte"},
                 {"a.example/" + std::string(900, 'x'), "https://a.example/" + std::string(900, 'x')}};
    for (const Case& c : cases) {
        feld_leer_fokus();
        type(c.typed);
        EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN) << c.typed;
        EXPECT_EQ(ziel(), c.address);
    }
    feld_leer_fokus();
    type("   ");
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_VERLASSEN);  // nothing to load
}

TEST_F(Field, EscapeClosesTheListFirstThenLeavesTheField) {
    feld_leer_fokus();
    type("beisp");
    ASSERT_TRUE(vor_offen());
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_FALSE(vor_offen());
    EXPECT_EQ(feld_fokus(), 1u);
    EXPECT_EQ(feld_taste(BACKSPACE, 0), TAT_ERLEDIGT);  // an edit refreshes the list
    EXPECT_TRUE(vor_offen());
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_VERLASSEN);
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_NICHTS);  // the page scrolls
    EXPECT_EQ(feld_zeichen(' ', 0), TAT_NICHTS);
}

TEST_F(Field, CommandBarFiltersAndLoads) {
    bef_oeffnen();
    EXPECT_TRUE(bef_offen());
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_EQ(r.befehle->treffer_n, 3u);  // newest first
    type("bx");
    EXPECT_EQ(r.befehle->treffer_n, 0u);
    EXPECT_EQ(feld_taste(BACKSPACE, 0), TAT_ERLEDIGT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bef_text), r.bef_text_n), "b");
    EXPECT_EQ(r.befehle->treffer_n, 3u);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN);
    EXPECT_EQ(ziel(), "https://andere.example/beispiel");
    EXPECT_FALSE(bef_offen());
    bef_oeffnen();
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_FALSE(bef_offen());
}

}  // namespace
