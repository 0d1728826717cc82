/*
 * Builds the browser's internal pages as HTML text and checks what they say and how they escape
 * it. Settings and a palette go into seite_bauen, an address and a failure kind into fehlerseite,
 * and the result lands in a Page's buffer, where the tests look for exact pieces. One test goes
 * full circle: it reads the form fields back out of the settings page, encodes them as a browser
 * would and hands the address to einst_aus_adresse, which must restore the stored values. That
 * needs marke_ziehen first, because the form carries the record's token.
 */
#include "http/http.h"
#include "profile/intern.h"
#include "tls/x509.h"

#include <gtest/gtest.h>

#include <string>

#include "profile/profil.h"

namespace {

using namespace intern;

const Farben HELL = {0xffffff, 0x1c1e22, 0xffffff, 0xdbdde1, 0x1569d5, 0xffffff};

std::string s_of(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
// Borrows the bytes: the string must live as long as the pointer is used. A temporary in a call
// argument lives until the call is done.
const uint8_t* u(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Frees its buffer at the end of the scope, also when an ASSERT leaves the test early.
struct Page {
    Buf b{};
    ~Page() { mem::buf_free(b); }
    std::string str() const { return s_of(b); }
};

// No token is drawn here; a test that submits the form calls marke_ziehen itself.
Settings defaults() {
    Settings s;
    einst_neu(s);
    einst_vorgabe(s);
    return s;
}

TEST(Intern, AddressKinds) {
    // Case does not matter, German and English names both count, and trailing slashes, a query or
    // a fragment may follow. Anything else after the name, a third slash before it or a space
    // gives KEIN, and so does fehler: the error page has no address of its own.
    const struct {
        const char* adr;
        uint32_t kind;
    } cases[] = {
        {"TAMREL://Einstellungen", EINSTELLUNGEN}, {"tamrel://settings/", EINSTELLUNGEN},
        {"tamrel://einstellungen//", EINSTELLUNGEN}, {"tamrel://einstellungen?x=1#y", EINSTELLUNGEN},
        {"tamrel://ueber/?", UEBER}, {"tamrel://About#x", UEBER}, {"tamrel://neu//?x", NEU}, {"tamrel://newtab", NEU},
        {"tamrel://einstellungenx", KEIN}, {"tamrel://", KEIN}, {"tamrel:einstellungen", KEIN},
        {"tamrel:///ueber", KEIN}, {"tamrel://neu/x", KEIN}, {"tamrel://ueber ", KEIN}, {" tamrel://ueber", KEIN},
        {"tamrel:/", KEIN}, {"https://ueber", KEIN}, {"tamrel://fehler", KEIN},
    };
    for (const auto& c : cases) {
        const std::string a = c.adr;
        EXPECT_EQ(ist_intern(u(a), a.size()), c.kind) << c.adr;
    }
}

TEST(Intern, NewTabIsHeadAndEmptyBodyAndReplacesTheBuffer) {
    Page head;
    kopf(head.b, NEU, HELL);
    Page p;
    // The exact comparison below fails if seite_bauen appends to this instead of replacing it.
    mem::buf_append(p.b, "old bytes", 9);
    const Settings s = defaults();
    seite_bauen(p.b, NEU, s, HELL);
    EXPECT_EQ(p.str(), head.str() + "</body></html>\n");
    EXPECT_NE(head.str().find("<title>Neuer Tab</title>"), std::string::npos);
    // The light palette's colour rules.
    EXPECT_NE(head.str().find("body{background:#ffffff;color:#1c1e22}"), std::string::npos);
    EXPECT_NE(head.str().find("input,select{background:#ffffff;color:#1c1e22;border:1px solid #dbdde1}"),
              std::string::npos);
    EXPECT_NE(head.str().find("border:0;background:#1569d5;color:#ffffff;cursor:pointer}"), std::string::npos);
}

TEST(Intern, ColourText) {
    Page p;
    // Only the low 24 bits count, so 0x1ABCDEF gives #abcdef; small values keep their leading
    // zeros. Both calls append to one buffer.
    hexfarbe(p.b, 0x1ABCDEF);
    hexfarbe(p.b, 0x0000FF);
    EXPECT_EQ(p.str(), "#abcdef#0000ff");
}

TEST(Intern, SettingsPageShowsTheRecordAndTheToken) {
    Settings s = defaults();
    marke_ziehen(s);
    ASSERT_EQ(s.marke_gilt, 1u);
    Page p;
    seite_bauen(p.b, EINSTELLUNGEN, s, HELL);
    const std::string t = p.str();
    EXPECT_NE(t.find("<title>Einstellungen</title>"), std::string::npos);
    EXPECT_NE(t.find("<option value=\"oben\" selected>waagrecht über der URL</option>"), std::string::npos);
    EXPECT_NE(t.find("<option value=\"system\" selected>wie das System</option>"), std::string::npos);
    EXPECT_NE(t.find("<option value=\"ja\" selected>ja</option><option value=\"nein\">nein</option>"),
              std::string::npos);
    EXPECT_NE(t.find("name=\"suche\" value=\"https://html.duckduckgo.com/html/?q=%s\""), std::string::npos);
    // The token is drawn, not fixed, so the expected text comes from the record itself.
    Page hex;
    marke_hex(hex.b, s);
    EXPECT_NE(t.find("name=\"marke\" value=\"" + hex.str() + "\""), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 15), "</body></html>\n");
}

// What a browser does with the form: the field's value, entities resolved, form-urlencoded.
std::string feldwert(const std::string& page, const std::string& name) {
    // The field must be on the page with value right after name. The value ends at the next quote,
    // which holds because quotes inside it are escaped.
    const std::string key = "name=\"" + name + "\" value=\"";
    const size_t a = page.find(key) + key.size();
    std::string raw = page.substr(a, page.find('"', a) - a), out;
    const struct {
        const char* ref;
        char c;
    } refs[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    // One pass from left to right: a resolved character is not looked at again, so an escaped
    // ampersand followed by lt; stays the text it was.
    for (size_t i = 0; i < raw.size();) {
        bool hit = false;
        for (const auto& r : refs)
            if (raw.compare(i, strlen(r.ref), r.ref) == 0) {
                out += r.c;
                i += strlen(r.ref);
                hit = true;
                break;
            }
        if (!hit) out += raw[i++];
    }
    std::string enc;
    // Unsigned, so that bytes above 127 are valid for isalnum and print as two hex digits.
    for (unsigned char c : out) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
            enc += char(c);
        } else if (c == ' ') {
            enc += '+';
        } else {
            char h[4];
            snprintf(h, sizeof h, "%%%02X", c);
            enc += h;
        }
    }
    return enc;
}

TEST(Intern, StoredValuesShowAsTypedAndSubmitUnchanged) {
    Settings s = defaults();
    marke_ziehen(s);
    const std::string start = "https://a.example/?q=\"x\"&<b>";
    const std::string suche = "https://s.example/?q=%s&t=\"</select><script>";
    memcpy(s.startseite, start.data(), start.size());
    s.startseite_n = start.size();
    memcpy(s.suche, suche.data(), suche.size());
    s.suche_n = suche.size();
    Page p;
    seite_bauen(p.b, EINSTELLUNGEN, s, HELL);
    const std::string t = p.str();
    EXPECT_EQ(t.find("<script>"), std::string::npos);
    EXPECT_NE(t.find("value=\"https://a.example/?q=&quot;x&quot;&amp;&lt;b&gt;\""), std::string::npos);
    const std::string adr = "tamrel://einstellungen?marke=" + feldwert(t, "marke") +
                            "&startseite=" + feldwert(t, "startseite") + "&suche=" + feldwert(t, "suche") +
                            "&lage=oben&schema=system&aktualisierung=ja";
    Settings nach = s;
    // Emptied so that the comparison below can only succeed with values the form brought. On the
    // way %s travels as %25s.
    nach.startseite_n = nach.suche_n = 0;
    ASSERT_EQ(tamrel_app::einst_aus_adresse(nach, u(adr), adr.size()), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(nach.startseite), nach.startseite_n), start);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(nach.suche), nach.suche_n), suche);
}

TEST(Intern, ErrorPageShowsTheAddressAsText) {
    Page p;
    const std::string adr = "https://x.example/<script>alert(1)</script>";
    fehlerseite(p.b, u(adr), adr.size(), HELL);
    const std::string t = p.str();
    EXPECT_NE(t.find("<title>Seite nicht geladen</title>"), std::string::npos);
    EXPECT_EQ(t.find("<script>"), std::string::npos);
    EXPECT_NE(t.find("<code>https://x.example/&lt;script&gt;alert(1)&lt;/script&gt;</code>"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 15), "</body></html>\n");
}

TEST(Intern, ErrorPageSaysWhichFailureItWas) {
    struct Case {
        // grund only carries the certificate verdict; the rows of other kinds leave it at 0.
        uint32_t art, grund;
        const char* says;
    } cases[] = {
        {http::FAIL_NAME, 0, "Name lässt sich nicht auflösen"},
        {http::FAIL_REFUSED, 0, "Verbindung abgelehnt"},
        {http::FAIL_TIMEOUT, 0, "nicht rechtzeitig geantwortet"},
        {http::FAIL_CERT, x509::V_EXPIRED, "Zertifikat des Servers wurde abgelehnt: es ist abgelaufen."},
        {http::FAIL_CERT, x509::V_HOST, "es gilt nicht für diesen Namen."},
        {http::FAIL_TLS, 0, "sichere Verbindung"},
        {http::FAIL_OTHER, 0, "Mögliche Gründe"},
    };
    for (const Case& c : cases) {
        Page p;
        fehlerseite(p.b, u("https://a.example/"), 18, HELL, c.art, c.grund);
        EXPECT_NE(p.str().find(c.says), std::string::npos) << c.says;
    }
}

TEST(Intern, AboutPageSaysCppAndNamesNoOtherProduct) {
    Page p;
    seite_bauen(p.b, UEBER, defaults(), HELL);
    const std::string t = p.str();
    EXPECT_NE(t.find("<title>Über Tamrel</title>"), std::string::npos);
    // The version is spelled out, so this line changes together with the page.
    EXPECT_NE(t.find("Fassung 0.65</p>"), std::string::npos);
    EXPECT_NE(t.find("ganz in C++ geschrieben"), std::string::npos);
    // The updater is a program beside Tamrel that this build does not bring: no feed, no checksum
    // promise, only what the browser itself does.
    EXPECT_NE(t.find("bringt kein Aktualisierungsprogramm mit"), std::string::npos);
    EXPECT_NE(t.find("<code>tamrel-update</code>"), std::string::npos);
    for (const char* claim : {"fassung.json", "Prüfsumme", "Testfassungen", "offiziellen Kanal"})
        EXPECT_EQ(t.find(claim), std::string::npos) << claim;
    // The search is by substring and case-sensitive: a name inside a longer word or a style rule
    // fails too.
    for (const char* name : {"Chrom", "Firefox", "Mozilla", "Gecko", "WebKit", "Blink", "Safari", "Edge", "Opera",
                             "Servo", "Ladybird", "Qt", "Electron", "Skia", "FreeType", "HarfBuzz", "V8"})
        EXPECT_EQ(t.find(name), std::string::npos) << name;
}

}  // namespace
