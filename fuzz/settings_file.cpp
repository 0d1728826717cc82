// Arbitrary bytes as the settings file and as a submitted settings form (with the right token):
// every value stays within its array, holds no control byte, every word field holds one of its
// words, and what is saved reads back as the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "profile/profil.h"

namespace {

void pruefen(const Settings& s) {
    if (s.startseite_n > intern::WERT_MAX || s.suche_n > intern::WERT_MAX) abort();
    if (s.lage > 1 || s.schema > 2 || s.aktualisierung > 1) abort();
    if (!tamrel_app::startseite_ok(s.startseite, s.startseite_n)) abort();
    for (uint64_t i = 0; i < s.startseite_n; i++)
        if (s.startseite[i] < 0x20 || s.startseite[i] == 0x7F) abort();
    for (uint64_t i = 0; i < s.suche_n; i++)
        if (s.suche[i] < 0x20 || s.suche[i] == 0x7F) abort();
}

void rundreise(const Settings& s) {
    Buf text{};
    tamrel_app::einst_text(text, s);
    Settings t;
    intern::einst_neu(t);
    intern::einst_vorgabe(t);
    if (tamrel_app::einst_lesen(t, text.ptr, text.len) != 1) abort();
    if (t.startseite_n != s.startseite_n || memcmp(t.startseite, s.startseite, s.startseite_n) != 0) abort();
    if (t.suche_n != s.suche_n || memcmp(t.suche, s.suche, s.suche_n) != 0) abort();
    if (t.lage != s.lage || t.schema != s.schema || t.aktualisierung != s.aktualisierung) abort();
    mem::buf_free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Settings s;
    intern::einst_neu(s);
    intern::einst_vorgabe(s);
    (void)tamrel_app::einst_lesen(s, data, size);
    pruefen(s);
    rundreise(s);

    // The same bytes as the fields of a form that carries the record's token.
    memset(s.marke, 0xA5, sizeof s.marke);
    s.marke_gilt = 1;
    Buf adr{};
    mem::buf_append(adr, "tamrel://einstellungen?marke=", 29);
    intern::marke_hex(adr, s);
    mem::buf_push(adr, '&');
    mem::buf_append(adr, data, size);
    (void)tamrel_app::einst_aus_adresse(s, adr.ptr, adr.len);
    pruefen(s);
    rundreise(s);

    Buf seite{};
    const Farben f{};
    intern::seite_bauen(seite, intern::EINSTELLUNGEN, s, f);
    intern::fehlerseite(seite, data, size, f);
    mem::buf_free(seite);
    mem::buf_free(adr);
    return 0;
}
