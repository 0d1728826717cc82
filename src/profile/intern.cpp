/*
 * Writes the internal pages as HTML into a caller's buffer and recognises their addresses.
 * ist_intern turns an address into a page kind; seite_bauen or fehlerseite then clears the buffer
 * and appends head, body and closing tags in document order. The settings form carries the run's
 * token, so marke_ziehen must have run before that page is built.
 */
#include "profile/intern.h"

#include "http/http.h"
#include "platform/random.h"
#include "tls/x509.h"

namespace intern {
namespace {

// The array size N counts the closing NUL, hence N - 1.
template <uint64_t N>
void an(Buf& out, const char (&text)[N]) {
    mem::buf_append(out, text, N - 1);
}

constexpr char HEX[] = "0123456789abcdef";

// n is the byte count of wort without its NUL; ist_intern compares it before the bytes, so it must
// be exact.
struct Name {
    const char* wort;
    uint64_t n;
    uint32_t kind;
};
constexpr Name NAMEN[] = {
    {"einstellungen", 13, EINSTELLUNGEN}, {"settings", 8, EINSTELLUNGEN}, {"ueber", 5, UEBER},
    {"about", 5, UEBER},                  {"neu", 3, NEU},                {"newtab", 6, NEU},
};

// Completes an opened "background:" and leaves the rule open, so the caller can add declarations
// or the closing brace.
void farbregel(Buf& out, uint32_t a, uint32_t b) {
    hexfarbe(out, a);
    an(out, ";color:");
    hexfarbe(out, b);
}

}  // namespace

// Reads n bytes on both sides without a length check, so callers first make sure the address holds
// that many.
uint32_t gleich(const uint8_t* adr, const char* wort, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (klein(adr[i]) != uint8_t(wort[i])) return 0;
    return 1;
}

uint32_t ist_intern(const uint8_t* adr, uint64_t n) {
    if (n < 9 || !gleich(adr, "tamrel://", 9)) return KEIN;
    uint64_t end = 9;
    while (end < n && adr[end] != '?' && adr[end] != '#') end++;
    while (end > 9 && adr[end - 1] == '/') end--;
    const uint64_t len = end - 9;
    for (const Name& nm : NAMEN)
        if (nm.n == len && gleich(adr + 9, nm.wort, len)) return nm.kind;
    return KEIN;
}

// Takes six nibbles from the top down, so 0x1A2B3C becomes "#1a2b3c"; bits above the low 24 are
// ignored and leading zeros are kept.
void hexfarbe(Buf& out, uint32_t farbe) {
    mem::buf_push(out, '#');
    for (int shift = 20; shift >= 0; shift -= 4) mem::buf_push(out, uint8_t(HEX[(farbe >> shift) & 15]));
}

// Works byte by byte, so UTF-8 sequences pass unchanged. The single quote is not replaced, so
// attribute values written through here must stand in double quotes.
void txt(Buf& out, const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        switch (p[i]) {
        case '&': an(out, "&amp;"); break;
        case '<': an(out, "&lt;"); break;
        case '>': an(out, "&gt;"); break;
        case '"': an(out, "&quot;"); break;
        default: mem::buf_push(out, p[i]);
        }
    }
}

void fassung_an(Buf& out) { mem::buf_append(out, FASSUNG, FASSUNG_N); }

Farben& farben_neu(Farben& f, uint32_t hintergrund, uint32_t schrift, uint32_t feld, uint32_t rand, uint32_t akzent,
                   uint32_t auf_akzent) {
    f = Farben{hintergrund, schrift, feld, rand, akzent, auf_akzent};
    return f;
}


// Value and label go out unescaped and their lengths are byte counts, so this suits fixed texts
// from the code.
void opt(Buf& out, const char* wert, uint64_t wert_n, const char* label, uint64_t label_n, uint32_t gewaehlt) {
    an(out, "<option value=\"");
    mem::buf_append(out, wert, wert_n);
    mem::buf_push(out, '"');
    if (gewaehlt) an(out, " selected");
    mem::buf_push(out, '>');
    mem::buf_append(out, label, label_n);
    an(out, "</option>");
}

// Leaves the body element open for the caller to fill and close. The colours are fixed in the text
// here, so a theme change needs the page built again.
void kopf(Buf& out, uint32_t kind, const Farben& f) {
    an(out, "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>");
    if (kind == UEBER)
        an(out, "Über Tamrel");
    else if (kind == FEHLER)
        an(out, "Seite nicht geladen");
    else if (kind == NEU)
        an(out, "Neuer Tab");
    else
        an(out, "Einstellungen");
    an(out, "</title><style>");
    an(out, "body{font-family:system-ui,sans-serif;margin:0 auto;padding:40px 32px;line-height:1.55;max-width:760px}");
    an(out, "body{background:");
    farbregel(out, f.hintergrund, f.schrift);
    an(out, "}input,select{background:");
    farbregel(out, f.feld, f.schrift);
    an(out, ";border:1px solid ");
    hexfarbe(out, f.rand);
    an(out, "}h1{font-size:26px;margin:0 0 6px}h2{font-size:17px;margin:30px 0 10px}");
    an(out, "p.hint{opacity:.7;font-size:13px;margin:4px 0 0}");
    an(out, "label{display:block;margin:16px 0 5px;font-size:14px;font-weight:500}");
    an(out, "input[type=text],select{display:block;width:100%;padding:8px 10px;font-size:14px;");
    an(out, "border-radius:7px;border:1px solid ");
    hexfarbe(out, f.rand);
    an(out, ";box-sizing:border-box}");
    an(out, "button{margin-top:24px;padding:9px 18px;font-size:14px;border-radius:7px;");
    an(out, "border:0;background:");
    farbregel(out, f.akzent, f.auf_akzent);
    an(out, ";cursor:pointer}");
    an(out, "</style></head><body>");
}

// Submitting puts the fields into the query of the address, which tamrel_app::einst_aus_adresse
// reads. Field names and option values must match the words compared there, or a choice is ignored
// or read as the default.
void einst_rumpf(Buf& out, const Settings& s) {
    an(out, "<h1>Einstellungen</h1><p class=\"hint\">Gespeichert in ~/.tamrel/einstellungen</p>"
            "<form method=\"get\" action=\"tamrel://einstellungen\">");
    // A token that was not drawn still prints as 32 digits, but marke_stimmt refuses the form
    // while marke_gilt is 0.
    an(out, "<input type=\"hidden\" name=\"marke\" value=\"");
    marke_hex(out, s);
    an(out, "\">");
    an(out, "<h2>Start</h2><label for=\"s\">Startseite</label><input type=\"text\" id=\"s\" name=\"startseite\" value=\"");
    // The length is capped at the array size, so a wrong startseite_n cannot read past the field.
    txt(out, s.startseite, s.startseite_n < WERT_MAX ? s.startseite_n : WERT_MAX);
    an(out, "\">");
    an(out, "<label for=\"q\">Suchmaschine</label><input type=\"text\" id=\"q\" name=\"suche\" value=\"");
    txt(out, s.suche, s.suche_n < WERT_MAX ? s.suche_n : WERT_MAX);
    an(out, "\"><p class=\"hint\">%s steht für das Suchwort.</p>");
    an(out, "<h2>Ansicht</h2><label for=\"l\">Reiterlage</label><select id=\"l\" name=\"lage\">");
    // sizeof counts bytes: the label has 22 characters but 23 bytes, since the ü takes two in
    // UTF-8.
    opt(out, "oben", 4, "waagrecht über der URL", sizeof("waagrecht über der URL") - 1, s.lage == 0);
    opt(out, "links", 5, "senkrecht als Leiste", 20, s.lage == 1);
    an(out, "</select>");
    an(out, "<label for=\"c\">Farbschema</label><select id=\"c\" name=\"schema\">");
    opt(out, "system", 6, "wie das System", 14, s.schema == 0);
    opt(out, "hell", 4, "hell", 4, s.schema == 1);
    opt(out, "dunkel", 6, "dunkel", 6, s.schema == 2);
    an(out, "</select>");
    an(out, "<h2>Aktualisierung</h2><label for=\"u\">Beim Start nachsehen</label>"
            "<select id=\"u\" name=\"aktualisierung\">");
    opt(out, "ja", 2, "ja", 2, s.aktualisierung != 0);
    opt(out, "nein", 4, "nein", 4, s.aktualisierung == 0);
    an(out, "</select>");
    an(out, "<button type=\"submit\">Speichern</button></form>");
}

void ueber_rumpf(Buf& out) {
    an(out, "<h1>Tamrel</h1><p class=\"hint\">Fassung ");
    fassung_an(out);
    an(out, "</p><h2>Was Tamrel ist</h2><p>Ein Browser, der ganz in C++ geschrieben ist: eigener HTML-Zerteiler, "
            "eigene Stil- und Umbruchrechnung, eigene JavaScript-Maschine, eigener TrueType-Rasterer, keine fremde "
            "Browser-Maschine.</p>");
    // Only what this program does: it brings no updater of its own, it starts one that lies beside it.
    an(out, "<h2>Aktualisierung</h2><p>Tamrel bringt kein Aktualisierungsprogramm mit. Liegt neben Tamrel ein "
            "Programm namens <code>tamrel-update</code>, fragt Tamrel es beim Start und über Menü &rarr; Auf "
            "Aktualisierung prüfen, ob eine neuere Fassung bereitliegt, und zeigt dann oben rechts den Knopf "
            "„Aktualisieren“. Fehlt es, meldet das der Menüeintrag.</p>"
            "<p class=\"hint\">Abschalten: Einstellungen &rarr; Beim Start nachsehen.</p>");
}

// Replaces whatever out held. The new-tab page gets an empty body and shows just the background
// colour.
void seite_bauen(Buf& out, uint32_t kind, const Settings& s, const Farben& f) {
    mem::buf_clear(out);
    kopf(out, kind, f);
    if (kind == UEBER)
        ueber_rumpf(out);
    else if (kind != NEU)
        einst_rumpf(out, s);
    an(out, "</body></html>\n");
}

namespace {

// Why the certificate was refused, completing "Das Zertifikat des Servers wurde abgelehnt: ".
void zertifikat_grund(Buf& out, uint32_t grund) {
    // Each text ends with a full stop because fehlerseite goes on with a new sentence. Reasons
    // without a case get the general text about the issuer chain.
    switch (grund) {
    case x509::V_EXPIRED: an(out, "es ist abgelaufen."); break;
    case x509::V_NOT_YET_VALID: an(out, "es ist noch nicht gültig (oder die Uhr dieses Rechners geht falsch)."); break;
    case x509::V_HOST: an(out, "es gilt nicht für diesen Namen."); break;
    case x509::V_NO_CHAIN:
    case x509::V_NO_ISSUER: an(out, "es stammt von keiner Stelle, der Tamrel vertraut."); break;
    case x509::V_BAD_SIGNATURE: an(out, "seine Unterschrift stimmt nicht."); break;
    case x509::V_WEAK: an(out, "es ist zu schwach gesichert (SHA-1 oder ein zu kurzer Schlüssel)."); break;
    case x509::V_UNSUPPORTED: an(out, "es nutzt ein Verfahren, das Tamrel nicht kennt."); break;
    case x509::V_TOO_LONG: an(out, "seine Ausstellerkette ist zu lang."); break;
    default: an(out, "seine Ausstellerkette erlaubt dieses Zertifikat nicht."); break;
    }
}

}  // namespace

// The address is shown as it came in, so it goes through txt. art picks the explanation, and grund
// is read for FAIL_CERT alone.
void fehlerseite(Buf& out, const uint8_t* adr, uint64_t n, const Farben& f, uint32_t art, uint32_t grund) {
    mem::buf_clear(out);
    kopf(out, FEHLER, f);
    an(out, "<h1>Seite nicht geladen</h1><p>Tamrel konnte diese Adresse nicht abrufen:</p><p><code>");
    txt(out, adr, n);
    // This paragraph stays open through the switch and the last append closes it, so a new case
    // must add text and no closing tag.
    an(out, "</code><p class=\"hint\">");
    switch (art) {
    case http::FAIL_NAME:
        an(out, "Der Name lässt sich nicht auflösen: es gibt ihn nicht, oder der Namensdienst antwortet nicht.");
        break;
    case http::FAIL_REFUSED:
        an(out, "Der Rechner hat die Verbindung abgelehnt: auf diesem Port antwortet kein Dienst.");
        break;
    case http::FAIL_UNREACHABLE: an(out, "Der Rechner ist nicht erreichbar: es gibt keinen Weg zu ihm."); break;
    case http::FAIL_TIMEOUT: an(out, "Der Rechner hat nicht rechtzeitig geantwortet."); break;
    case http::FAIL_CERT:
        an(out, "Das Zertifikat des Servers wurde abgelehnt: ");
        zertifikat_grund(out, grund);
        an(out, " Die Seite wird darum nicht gezeigt.");
        break;
    case http::FAIL_TLS: an(out, "Eine sichere Verbindung mit dem Server kam nicht zustande."); break;
    case http::FAIL_ANSWER:
        an(out, "Der Server hat die Verbindung abgebrochen oder eine Antwort geschickt, die sich nicht lesen lässt.");
        break;
    case http::FAIL_REDIRECTS: an(out, "Die Adresse leitet immer weiter, ohne je anzukommen."); break;
    case http::FAIL_ADDRESS: an(out, "Die Adresse ist ungültig oder lässt sich nicht lesen."); break;
    case http::FAIL_BLOCKED: an(out, "Die Anfrage wurde gesperrt."); break;
    default:
        an(out, "Mögliche Gründe: der Rechner ist nicht erreichbar, der Name lässt sich nicht auflösen, oder der "
                "Dienst antwortet auf diesem Port nicht.");
        break;
    }
    an(out, "</p></body></html>\n");
}

// Zero already means empty, oben, system and no token, so aktualisierung is the one field that
// needs a value of its own.
void einst_neu(Settings& s) {
    mem::mem_zero(&s, sizeof s);
    s.aktualisierung = 1;
}

// Leaves the token alone. The old start page bytes are not wiped, since the length decides what
// counts.
void einst_vorgabe(Settings& s) {
    s.startseite_n = 0;
    constexpr uint64_t n = sizeof SUCHE_VORGABE - 1;
    mem::mem_copy(s.suche, SUCHE_VORGABE, n);
    s.suche_n = n;
    s.lage = 0;
    s.schema = 0;
    s.aktualisierung = 1;
}

void marke_ziehen(Settings& s) {
    // marke_gilt is overwritten either way, so after a failed draw the earlier token stops
    // counting too.
    s.marke_gilt = rng::random_source(s.marke, MARKE_N) != rng::SOURCE_NONE ? 1 : 0;
}

// The high nibble goes first, so byte 0x4F gives "4f". marke_stimmt compares against this same
// output, which keeps page and check in step.
void marke_hex(Buf& out, const Settings& s) {
    for (uint64_t i = 0; i < MARKE_N; i++) {
        mem::buf_push(out, uint8_t(HEX[s.marke[i] >> 4]));
        mem::buf_push(out, uint8_t(HEX[s.marke[i] & 15]));
    }
}

}  // namespace intern
