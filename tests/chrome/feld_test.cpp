/*
 * Drives the address field, its suggestion list and the command bar with key codes and characters,
 * then checks the action each call returns and the address left in feld_ziel. One ShellRefs and
 * two record stores serve the whole Field suite: they are filled once, handed over by feld_start
 * and never reset between tests. A Field test therefore begins with feld_leer_fokus or bef_oeffnen
 * to get a known state. The plain tests below need no field; they check the security mark and the
 * completion of typed addresses directly.
 */
#include "chrome/feld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profile/konto.h"
#include "profile/profil.h"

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
        // Feeds one byte per call. The cast keeps bytes above 127 from turning negative where char
        // is signed.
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
    // Down, Down, Up must end on the first row. That row carries the older stamp, 10 against 11,
    // so sorting by age alone would fail here.
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(UP, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN);
    EXPECT_EQ(ziel(), "https://www.beispiel.org/");  // the host-name match ranks first
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_FALSE(vor_offen());
}

TEST_F(Field, ReturnCompletesTypedText) {
    // Surrounding spaces are dropped, a dotted name gets https, and local names and the IPv4
    // address get http. A colon after the first slash, as in "/a:b", makes no scheme. The last
    // entry is 910 bytes long and still gets its scheme, although adresse_ergaenzen leaves 901
    // bytes alone.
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

// Words go to the search template of the settings the run holds, the one the settings page shows.
TEST_F(Field, SearchUsesTheSettingsTemplate) {
    // Static, because settings_ptr points at it while the field reads the template.
    static Settings st;
    intern::einst_neu(st);
    intern::einst_vorgabe(st);
    Settings* before = settings_ptr;
    settings_ptr = &st;
    const std::string own = "https://finden.example/?w=%s&x=1";
    std::memcpy(st.suche, own.data(), own.size());
    // The copy brings no terminating zero, so the length alone ends the template. The escaped
    // words replace %s and "&x=1" stays behind them.
    st.suche_n = own.size();
    feld_leer_fokus();
    type("zwei worte");
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN);
    EXPECT_EQ(ziel(), "https://finden.example/?w=zwei%20worte&x=1");
    // Put back so that later tests search with the settings they had before. The checks above are
    // EXPECTs, which do not return early, so a failure still reaches this line.
    settings_ptr = before;
}

TEST_F(Field, EscapeClosesTheListFirstThenLeavesTheField) {
    feld_leer_fokus();
    type("beisp");
    ASSERT_TRUE(vor_offen());
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_FALSE(vor_offen());
    EXPECT_EQ(feld_fokus(), 1u);
    // "beisp" becomes "beis", which still matches, so the closed list opens again and the next
    // Escape has something to close.
    EXPECT_EQ(feld_taste(BACKSPACE, 0), TAT_ERLEDIGT);  // an edit refreshes the list
    EXPECT_TRUE(vor_offen());
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_VERLASSEN);
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_NICHTS);  // the page scrolls
    EXPECT_EQ(feld_zeichen(' ', 0), TAT_NICHTS);
}

TEST_F(Field, CommandBarFiltersAndLoads) {
    // Opening the bar takes the focus from the field, yet its input arrives through the same
    // feld_zeichen and feld_taste.
    bef_oeffnen();
    EXPECT_TRUE(bef_offen());
    EXPECT_EQ(feld_fokus(), 0u);
    EXPECT_EQ(r.befehle->treffer_n, 3u);  // newest first
    // All three entries contain "b" and none contains "bx", so the hits go from 3 to 0 and back to
    // 3 after Backspace.
    type("bx");
    EXPECT_EQ(r.befehle->treffer_n, 0u);
    EXPECT_EQ(feld_taste(BACKSPACE, 0), TAT_ERLEDIGT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bef_text), r.bef_text_n), "b");
    EXPECT_EQ(r.befehle->treffer_n, 3u);
    // The rows are ordered by stamps 12, 11, 10. One step down from the first row reaches stamp
    // 11, the andere.example address.
    EXPECT_EQ(feld_taste(DOWN, 0), TAT_ERLEDIGT);
    EXPECT_EQ(feld_taste(RETURN, 0), TAT_LADEN);
    EXPECT_EQ(ziel(), "https://andere.example/beispiel");
    EXPECT_FALSE(bef_offen());
    bef_oeffnen();
    EXPECT_EQ(feld_taste(ESCAPE, 0), TAT_ERLEDIGT);
    EXPECT_FALSE(bef_offen());
}

TEST(FeldSicher, TheMarkFollowsTheScheme) {
    auto mark = [](const char* a) { return sicherheit_von(reinterpret_cast<const uint8_t*>(a), std::strlen(a)); };
    EXPECT_EQ(mark(""), SICHER_KEINE);
    EXPECT_EQ(mark("https://example.org/"), SICHER_JA);
    EXPECT_EQ(mark("HTTPS://example.org/"), SICHER_JA);
    EXPECT_EQ(mark("http://example.org/"), SICHER_NEIN);
    EXPECT_EQ(mark("no address at all"), SICHER_KEINE);
    // The length test comes first, so memcmp never reads past a short text; a bare "about:" does
    // not count as internal.
    ist_intern_haken = [](const uint8_t* a, uint64_t n) { return n > 6 && std::memcmp(a, "about:", 6) == 0; };
    EXPECT_EQ(mark("about:blank"), SICHER_INTERN);
    ist_intern_haken = nullptr;
    // The chrome's field: nothing happens without it.
    sicher_setzen();
    Buf addr;
    mem::buf_init(addr);
    mem::buf_append(addr, "https://a.b/", 12);
    // A start value that neither check below expects, so a mark that was not written shows up.
    uint32_t m = 9;
    AdressFeld f = {&addr, &m};
    sicht_adressfeld = &f;
    sicher_setzen();
    EXPECT_EQ(m, SICHER_JA);
    // Empties the text but keeps the buffer, which buf_free releases at the end.
    addr.len = 0;
    sicher_setzen();
    EXPECT_EQ(m, SICHER_KEINE);
    // The slot points at locals of this test and must be cleared before they go out of scope.
    sicht_adressfeld = nullptr;
    mem::buf_free(addr);
}

TEST(FeldAdresse, TypedAddressesGetTheirScheme) {
    struct Case {
        std::string typed, want;
    } cases[] = {
        {"example.org", "https://example.org"},
        {"example.org/a/b?c#d", "https://example.org/a/b?c#d"},
        {"Example.ORG:8443/x", "https://Example.ORG:8443/x"},
        {"intranet:8080/x", "http://intranet:8080/x"},
        {"localhost", "http://localhost"},
        {"192.168.1.1/admin", "http://192.168.1.1/admin"},
        {"drucker.LOCAL/status", "http://drucker.LOCAL/status"},
        {"[2001:4860::1]/x", "http://[2001:4860::1]/x"},
        {"host:", "http://host:"},  // a colon at the end counts as a port
        {"/pfad", "http:///pfad"},  // an empty host
        {"example.org/x://y", "https://example.org/x://y"},  // "://" after the first "/"
        // Left as typed: a scheme, or a colon followed by a letter.
        {"https://example.org", "https://example.org"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"about:blank", "about:blank"},
        {"[fe80:abc::1]/x", "[fe80:abc::1]/x"},
        {"", ""},
        {std::string(901, 'a'), std::string(901, 'a')},
    };
    for (const Case& c : cases) {
        Buf b;
        mem::buf_init(b);
        mem::buf_append(b, c.typed.data(), c.typed.size());
        // The return value tells whether the text was changed: 1 with a scheme put in front, 0
        // when left as typed.
        EXPECT_EQ(adresse_ergaenzen(b), c.want != c.typed ? 1 : 0) << c.typed;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), c.want);
        mem::buf_free(b);
    }
    Buf b;
    mem::buf_init(b);
    // The temporary string lives until the end of this statement, long enough for the append to
    // read it. Together with the 901-byte case above, this pins the limit from both sides.
    mem::buf_append(b, std::string(900, 'a').data(), 900);  // 900 bytes still completes
    EXPECT_EQ(adresse_ergaenzen(b), 1);
    mem::buf_free(b);
}

}  // namespace
