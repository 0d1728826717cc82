/*
 * Sets up a run's profile: it finds the folder, takes its lock, loads the settings and works out
 * the start address, the update flags and the User-Agent. profil_einrichten drives this in a fixed
 * order, with the lock taken before any settings are read, and profil_schliessen undoes it.
 * Settings arrive two ways, as key=value lines of a file and as query fields of a submitted form;
 * both share the same word readers and drop control bytes, so a stored value cannot break a line.
 * settings_ptr publishes the loaded record.
 */
#include "profile/profil.h"

#include "platform/sys.h"
#include "profile/fpz.h"
#include "profile/storage.h"

namespace tamrel_app {
namespace {

// Bytes from 0x80 up are kept, so UTF-8 text passes whole.
bool steuer(uint8_t c) { return c < 0x20 || c == 0x7F; }

uint64_t len_of(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// The folder, created (0700, and tightened when it already existed), then the file name; the
// whole path must fit with its NUL.
uint64_t datei_pfad(const ArgBlock& a, const char* name, uint64_t name_n, char* out, uint64_t cap) {
    uint64_t n = konto_ordner(a, out, cap);
    if (n == 0) return 0;
    (void)sys::mkdir(out, ORDNER_MODE);  // an existing folder is fine
    // The mode is set through a descriptor opened with O_NOFOLLOW, so a link in the folder's place
    // is not followed and its target keeps its mode. A failed open is ignored here; opening the
    // file later shows whether the folder can be used.
    const int64_t d = sys::open(out, sys::O_RDONLY | sys::O_DIRECTORY | sys::O_NOFOLLOW | sys::O_CLOEXEC, 0);
    if (!sys::failed(d)) {
        (void)sys::fchmod(int32_t(d), ORDNER_MODE);  // not ours: stays as it is
        (void)sys::close(int32_t(d));
    }
    if (n + name_n + 1 > cap) {
        out[0] = 0;
        return 0;
    }
    mem::mem_copy(out + n, name, name_n);
    n += name_n;
    out[n] = 0;
    return n;
}

// The path with a suffix; 0 when it does not fit.
uint64_t mit_endung(const char* pfad, uint64_t n, const char* endung, char* out, uint64_t cap) {
    const uint64_t e = len_of(endung);
    if (n + e + 1 > cap) return 0;
    mem::mem_copy(out, pfad, n);
    mem::mem_copy(out + n, endung, e + 1);
    return n + e;
}

// Copies the value bytes without control bytes, at most cap; the count.
uint64_t sauber_kopieren(const uint8_t* p, uint64_t start, uint64_t end, uint8_t* out, uint64_t cap) {
    uint64_t k = 0;
    for (uint64_t i = start; i < end && k < cap; i++)
        if (!steuer(p[i])) out[k++] = p[i];
    return k;
}

// The value without control bytes equals the word.
uint32_t sauber_gleich(const uint8_t* p, uint64_t start, uint64_t end, const char* wort, uint64_t wort_n) {
    // Control bytes are skipped, so "links" followed by a carriage return still equals "links".
    // The final count refuses a shorter value: "hel" stops at 3 of the 4 bytes of "hell".
    uint64_t k = 0;
    for (uint64_t i = start; i < end; i++) {
        if (steuer(p[i])) continue;
        if (k >= wort_n || p[i] != uint8_t(wort[k])) return 0;
        k++;
    }
    return k == wort_n;
}

// KEYS and KEY_N run in parallel. A new key needs an entry in both, a higher loop bound in
// einst_lesen, and a branch in einst_lesen and einst_aus_adresse.
constexpr const char* KEYS[] = {"startseite", "suche", "lage", "schema", "aktualisierung"};
constexpr uint64_t KEY_N[] = {10, 5, 4, 6, 14};

// Anything but "links" means 0, so an unknown or damaged word falls back to the default instead of
// failing.
uint32_t lage_von(const uint8_t* p, uint64_t a, uint64_t e) { return sauber_gleich(p, a, e, "links", 5); }
uint32_t schema_von(const uint8_t* p, uint64_t a, uint64_t e) {
    if (sauber_gleich(p, a, e, "hell", 4)) return 1;
    if (sauber_gleich(p, a, e, "dunkel", 6)) return 2;
    return 0;
}
// Only "nein" turns it off; an empty or unknown value leaves the update check on.
uint32_t aktualisierung_von(const uint8_t* p, uint64_t a, uint64_t e) {
    return sauber_gleich(p, a, e, "nein", 4) ? 0 : 1;
}

// Takes the start page when it is one we load at start.
void startseite_setzen(Settings& s, const uint8_t* wert, uint64_t n) {
    // A refused value leaves the start page already in s, while an accepted empty one clears it.
    if (!startseite_ok(wert, n)) return;
    mem::mem_copy(s.startseite, wert, n);
    s.startseite_n = n;
}

// The form's token field: exactly one, equal to the run's token. Compared without an early exit.
bool marke_stimmt(const Settings& s, const uint8_t* p, uint64_t q, uint64_t n) {
    if (!s.marke_gilt) return false;
    Buf hex{};
    intern::marke_hex(hex, s);
    uint32_t gleich = 0;
    uint32_t andere = 0;
    for (uint64_t a = q; a < n;) {
        uint64_t e = a;
        while (e < n && p[e] != '&') e++;
        if (feld_ist(p, a, e, "marke", 5)) {
            // "marke" and its '=' take 6 bytes. A wrong length sets diff at once, so the 32 bytes
            // are compared only when both sides hold them.
            const uint64_t v = a + 6;
            uint8_t diff = hex.len == intern::MARKE_HEX_N && e - v == intern::MARKE_HEX_N ? 0 : 1;
            if (diff == 0)
                for (uint64_t i = 0; i < intern::MARKE_HEX_N; i++) diff |= uint8_t(p[v + i] ^ hex.ptr[i]);
            if (diff == 0)
                gleich++;
            else
                andere++;
        }
        a = e + 1;
    }
    mem::buf_free(hex);
    // A repeated token field refuses the form even if both copies match, since gleich is then 2; a
    // missing one leaves it at 0.
    return gleich == 1 && andere == 0;
}

}  // namespace

const char* dl_env_von(const ArgBlock* a, const char* name, uint64_t name_n) {
    return a ? umgebung(a->env, name, name_n) : nullptr;
}

// A set but empty HOME yields 0 and does not fall through to USERPROFILE or the password database.
// For "/home/u" the result is "/home/u/.tamrel", 7 + 8 = 15 bytes without the NUL.
uint64_t konto_ordner(const ArgBlock& a, char* out, uint64_t cap) {
    // Without HOME the password database names the home; without either there is no profile
    // (the current folder could be anyone's).
    const char* v = dl_env_von(&a, "HOME", 4);
    if (!v) v = dl_env_von(&a, "USERPROFILE", 11);
    uint64_t n = 0;
    if (v) {
        const uint64_t vn = len_of(v);
        if (vn == 0 || vn + 10 >= cap) return 0;
        mem::mem_copy(out, v, vn);
        n = vn;
    } else {
        n = sys::user_home(out, cap);
        if (n == 0 || n + 10 >= cap) return 0;
    }
    const char tail[] = "/.tamrel";
    for (uint64_t i = 0; i < 8 && n + 1 < cap; i++) out[n++] = tail[i];
    out[n] = 0;
    return n;
}

uint64_t account_path(const ArgBlock& a, uint32_t lesez, char* out, uint64_t cap) {
    return lesez ? datei_pfad(a, "/lesez", 6, out, cap) : datei_pfad(a, "/verlauf", 8, out, cap);
}
uint64_t leiste_pfad(const ArgBlock& a, char* out, uint64_t cap) { return datei_pfad(a, "/leiste", 7, out, cap); }
uint64_t einst_pfad(const ArgBlock& a, char* out, uint64_t cap) {
    return datei_pfad(a, "/einstellungen", 14, out, cap);
}

// Each path is checked by itself, so a long home can leave one length at 0 while a shorter name
// still fits.
void profil_pfade(const ArgBlock& a, ProfilePaths& p) {
    static_assert(storage::PATH_CAP == PFAD_CAP);
    p.verlauf_n = account_path(a, 0, p.verlauf, PFAD_CAP);
    p.lesez_n = account_path(a, 1, p.lesez, PFAD_CAP);
    p.leiste_n = leiste_pfad(a, p.leiste, PFAD_CAP);
}

SperrErgebnis profil_sperren(const ArgBlock& a, ProfilSperre& s) {
    s.fd = -1;
    char pfad[PFAD_CAP] = {};
    if (datei_pfad(a, "/sperre", 7, pfad, PFAD_CAP) == 0) return SPERRE_KEIN_PFAD;
    // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy could keep
    // the lock held after this process ends.
    const int64_t fd = sys::open(pfad, sys::O_RDWR | sys::O_CREAT | sys::O_NOFOLLOW | sys::O_NONBLOCK | sys::O_CLOEXEC,
                                 DATEI_MODE);
    if (sys::failed(fd)) return SPERRE_FEHLER;
    sys::FileInfo info{};
    if (sys::failed(sys::fstat(int32_t(fd), info)) || !info.is_regular) {
        (void)sys::close(int32_t(fd));
        return SPERRE_FEHLER;  // a FIFO or a device in the lock's place locks nothing
    }
    // LOCK_NB answers at once: EAGAIN means another holder has the lock, and any other error means
    // there is no lock to rely on. The lock lasts while the descriptor stays open, so s.fd must be
    // kept for the whole run.
    const int64_t r = sys::flock(int32_t(fd), sys::LOCK_EX | sys::LOCK_NB);
    if (sys::failed(r)) {
        (void)sys::close(int32_t(fd));
        return r == -sys::EAGAIN_ ? SPERRE_BELEGT : SPERRE_FEHLER;
    }
    s.fd = int32_t(fd);
    return SPERRE_GEHALTEN;
}

// Resetting fd makes a second call do nothing; the lock file itself stays on disk.
void profil_freigeben(ProfilSperre& s) {
    if (s.fd < 0) return;
    (void)sys::flock(s.fd, sys::LOCK_UN);
    (void)sys::close(s.fd);
    s.fd = -1;
}

// The key must start the line, match in case and be followed by '=', so "lagen=x" is no "lage"
// line; an empty value is accepted.
uint32_t zeile_ist(const Buf& b, uint64_t start, uint64_t end, const char* key, uint64_t key_n) {
    if (end < start || end - start < key_n + 1) return 0;
    for (uint64_t i = 0; i < key_n; i++)
        if (mem::buf_at(b, start + i) != uint8_t(key[i])) return 0;
    return mem::buf_at(b, start + key_n) == '=';
}

uint64_t wert_in(const Buf& b, uint64_t start, uint64_t end, uint64_t key_n, uint8_t* out, uint64_t cap) {
    if (end > b.len) end = b.len;
    return sauber_kopieren(b.ptr, start + key_n + 1, end, out, cap);
}

uint32_t wert_gleich(const Buf& b, uint64_t start, uint64_t end, uint64_t key_n, const char* wort, uint64_t wort_n) {
    if (end > b.len) end = b.len;
    return sauber_gleich(b.ptr, start + key_n + 1, end, wort, wort_n);
}

// Works in two passes: the first decides whether the bytes are a settings file at all, the second
// takes the values. A refusal therefore leaves s untouched. An empty file is accepted and changes
// nothing.
uint32_t einst_lesen(Settings& s, const uint8_t* p, uint64_t n) {
    if (n > EINST_DATEI_MAX) return 0;
    // Borrows the caller's bytes as a read-only view; it must not be freed or appended to.
    const Buf b{const_cast<uint8_t*>(p), n, n};
    bool bekannt = false;
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == 0) return 0;
    for (uint64_t a = 0; a < n && !bekannt;) {
        uint64_t e = a;
        while (e < n && p[e] != '\n') e++;
        for (uint64_t k = 0; k < 5 && !bekannt; k++) bekannt = zeile_ist(b, a, e, KEYS[k], KEY_N[k]);
        a = e + 1;
    }
    // One known key anywhere is enough, so a file with extra lines still loads.
    if (n > 0 && !bekannt) return 0;
    uint8_t wert[intern::WERT_MAX];
    for (uint64_t a = 0; a < n;) {
        uint64_t e = a;
        while (e < n && p[e] != '\n') e++;
        if (zeile_ist(b, a, e, "startseite", 10)) {
            startseite_setzen(s, wert, wert_in(b, a, e, 10, wert, intern::WERT_MAX));
        } else if (zeile_ist(b, a, e, "suche", 5)) {
            s.suche_n = wert_in(b, a, e, 5, s.suche, intern::WERT_MAX);
        } else if (zeile_ist(b, a, e, "lage", 4)) {
            // a + 5 skips "lage" and its '='; the offsets below are counted the same way.
            s.lage = lage_von(p, a + 5, e);
        } else if (zeile_ist(b, a, e, "schema", 6)) {
            s.schema = schema_von(p, a + 7, e);
        } else if (zeile_ist(b, a, e, "aktualisierung", 14)) {
            s.aktualisierung = aktualisierung_von(p, a + 15, e);
        }
        a = e + 1;
    }
    return 1;
}

void einst_laden(const ArgBlock& a, Settings& s) {
    // Defaults and token come before the path test, so a run without a profile still has a search
    // template and a form that can be submitted.
    intern::einst_vorgabe(s);
    intern::marke_ziehen(s);
    char pfad[PFAD_CAP] = {};
    const uint64_t n = einst_pfad(a, pfad, PFAD_CAP);
    if (n == 0) return;
    // Only a regular file is read (no FIFO to wait on, no link followed); anything else counts as
    // no file, and the next save puts a file in its place.
    Buf in{};
    const bool da = storage::read_file(pfad, in) != 0;
    const bool fremd = da && (in.len > EINST_DATEI_MAX || !einst_lesen(s, in.ptr, in.len));
    mem::buf_free(in);
    if (!fremd) return;
    // Kept aside, so that the next save does not overwrite what may still be worth a look.
    char daneben[PFAD_CAP + 8];
    if (mit_endung(pfad, n, ".defekt", daneben, sizeof daneben)) (void)sys::rename(pfad, daneben);
}

// Writes the values with no escaping, which works because wert_in and wert_entziffern drop control
// bytes and with them newlines. Just the five known keys are written, so other lines are gone once
// einst_sichern has replaced the file.
void einst_text(Buf& out, const Settings& s) {
    auto zeile = [&out](const char* key, const void* wert, uint64_t n) {
        mem::buf_append(out, key, len_of(key));
        mem::buf_append(out, wert, n);
        mem::buf_push(out, '\n');
    };
    const uint64_t sn = s.startseite_n < intern::WERT_MAX ? s.startseite_n : intern::WERT_MAX;
    const uint64_t qn = s.suche_n < intern::WERT_MAX ? s.suche_n : intern::WERT_MAX;
    zeile("startseite=", s.startseite, sn);
    zeile("suche=", s.suche, qn);
    zeile("lage=", s.lage == 1 ? "links" : "oben", s.lage == 1 ? 5 : 4);
    const char* schema = s.schema == 1 ? "hell" : s.schema == 2 ? "dunkel" : "system";
    zeile("schema=", schema, len_of(schema));
    zeile("aktualisierung=", s.aktualisierung == 0 ? "nein" : "ja", s.aktualisierung == 0 ? 4 : 2);
}

void einst_sichern(const ArgBlock& a, const Settings& s) {
    char pfad[PFAD_CAP] = {};
    if (einst_pfad(a, pfad, PFAD_CAP) == 0) return;
    Buf text{};
    einst_text(text, s);
    // A failed write leaves the old file as it was.
    (void)storage::write_file_atomic(pfad, text.ptr, text.len);
    mem::buf_free(text);
}

uint32_t feld_ist(const uint8_t* p, uint64_t start, uint64_t end, const char* key, uint64_t key_n) {
    if (end < start || end - start < key_n + 1) return 0;
    for (uint64_t i = 0; i < key_n; i++)
        if (p[start + i] != uint8_t(key[i])) return 0;
    return p[start + key_n] == '=';
}

uint32_t wort_ist(const uint8_t* p, uint64_t start, uint64_t end, const char* wort, uint64_t wort_n) {
    return sauber_gleich(p, start, end, wort, wort_n);
}

int32_t hexwert(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "a+b%41" gives "a bA": '+' becomes a blank and %41 is 4 * 16 + 1 = 65. A '%' without two hex
// digits stays as it is. Control bytes are tested after decoding, so "%0A" cannot bring a newline
// into the settings file.
uint64_t wert_entziffern(const uint8_t* p, uint64_t start, uint64_t end, uint8_t* out, uint64_t cap) {
    uint64_t k = 0;
    for (uint64_t i = start; i < end && k < cap;) {
        uint8_t c = p[i];
        if (c == '+') {
            c = ' ';
            i++;
        } else if (c == '%' && end - i >= 3 && hexwert(p[i + 1]) >= 0 && hexwert(p[i + 2]) >= 0) {
            c = uint8_t(hexwert(p[i + 1]) * 16 + hexwert(p[i + 2]));
            i += 3;
        } else {
            i++;
        }
        if (!steuer(c)) out[k++] = c;
    }
    return k;
}

uint32_t startseite_ok(const uint8_t* p, uint64_t n) {
    if (n == 0) return 1;
    if (n > 7 && intern::gleich(p, "http://", 7)) return 1;
    return n > 8 && intern::gleich(p, "https://", 8);
}

// Returns 1 when at least one known field was there, even if its value was refused; 0 means
// nothing changed, for want of a query, a matching token or a known field.
uint32_t einst_aus_adresse(Settings& s, const uint8_t* adr, uint64_t n) {
    uint64_t q = 0;
    while (q < n && adr[q] != '?') q++;
    if (q == n) return 0;
    q++;
    // Comes before the first assignment, so a refused form leaves no half-applied settings.
    if (!marke_stimmt(s, adr, q, n)) return 0;
    uint32_t genommen = 0;
    uint8_t wert[intern::WERT_MAX];
    for (uint64_t a = q; a < n;) {
        uint64_t e = a;
        while (e < n && adr[e] != '&') e++;
        if (feld_ist(adr, a, e, "startseite", 10)) {
            startseite_setzen(s, wert, wert_entziffern(adr, a + 11, e, wert, intern::WERT_MAX));
            genommen = 1;
        } else if (feld_ist(adr, a, e, "suche", 5)) {
            s.suche_n = wert_entziffern(adr, a + 6, e, s.suche, intern::WERT_MAX);
            genommen = 1;
        } else if (feld_ist(adr, a, e, "lage", 4)) {
            s.lage = lage_von(adr, a + 5, e);
            genommen = 1;
        } else if (feld_ist(adr, a, e, "schema", 6)) {
            s.schema = schema_von(adr, a + 7, e);
            genommen = 1;
        } else if (feld_ist(adr, a, e, "aktualisierung", 14)) {
            s.aktualisierung = aktualisierung_von(adr, a + 15, e);
            genommen = 1;
        }
        a = e + 1;
    }
    // A page that shows the old form, reloaded or gone back to, cannot submit it again.
    if (genommen) intern::marke_ziehen(s);
    return genommen;
}

void einst_anwenden(const Settings& s, uint32_t* strip_lage) {
    if (strip_lage) *strip_lage = s.lage == 1 ? 1 : 0;
}

// Set once the settings are loaded and null again after profil_schliessen; it points into the page
// that p.settings holds.
Settings* settings_ptr = nullptr;

int profil_einrichten(const ArgBlock& a, ProfilStart& p) {
    mem::mem_zero(&p, sizeof p);
    // 0 is a valid descriptor, so the zeroed record needs -1 here. With that and a null settings
    // pointer, profil_schliessen can follow an early return.
    p.sperre.fd = -1;
    // No profile path at all (an empty HOME) is no clash: the run goes on without files.
    // A lock that cannot be taken for any other reason is no lock either: two windows on one
    // profile overwrite each other's saves, so the run does not start on it.
    const SperrErgebnis sperre = profil_sperren(a, p.sperre);
    if (sperre == SPERRE_BELEGT) return EXIT_PROFIL_BELEGT;
    if (sperre == SPERRE_FEHLER) return EXIT_PROFIL_SPERRE;
    profil_pfade(a, p.pfade);
    const int64_t m = sys::mmap(nullptr, SETTINGS_SEITE, sys::PROT_READ | sys::PROT_WRITE,
                                sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(m)) {
        profil_freigeben(p.sperre);
        return EXIT_SETTINGS_SEITE;
    }
    static_assert(sizeof(Settings) <= SETTINGS_SEITE);
    p.settings = reinterpret_cast<Settings*>(m);
    Settings& s = *p.settings;
    intern::einst_neu(s);
    einst_laden(a, s);
    settings_ptr = p.settings;

    Buf wert{};
    // A switch on the command line changes only these flags for this run; s, and with it the
    // settings file, keeps its own choice.
    bool periodisch = s.aktualisierung != 0;
    bool sofort = false;
    if (schalter(a, "--update=", 9, wert)) {
        if (wert.ptr[0] == 'a') periodisch = false;
        if (wert.ptr[0] == 's') {
            periodisch = true;
            sofort = true;
        }
    }
    p.upd_periodisch = periodisch ? 1 : 0;
    p.upd_sofort = sofort ? 1 : 0;

    if (const char* erst = stellung(a, 1))
        mem::buf_append(p.start, erst, len_of(erst));
    else if (s.startseite_n > 0)
        mem::buf_append(p.start, s.startseite, s.startseite_n);
    else
        mem::buf_append(p.start, intern::START_VORGABE, sizeof intern::START_VORGABE - 1);

    if (schalter(a, "--kennung=", 10, wert) && wert.len >= 5 && mem::mem_eq(wert.ptr, "eigen", 5))
        fpz::fp_ua_mode_set(1);
    mem::buf_free(wert);
    // The mode has to be set by now, because p.ua is a copy and does not follow a later change.
    fpz::ua_bauen();
    p.ua_len = fpz::ua_len < sizeof p.ua ? fpz::ua_len : sizeof p.ua;
    mem::mem_copy(p.ua, fpz::ua_text, p.ua_len);
    return 0;
}

// settings_ptr is cleared before its page is unmapped. The lock goes last, so everything meant for
// the profile must be saved before this call.
void profil_schliessen(ProfilStart& p) {
    if (p.settings) {
        if (settings_ptr == p.settings) settings_ptr = nullptr;
        (void)sys::munmap(p.settings, SETTINGS_SEITE);
        p.settings = nullptr;
    }
    mem::buf_free(p.start);
    profil_freigeben(p.sperre);
}

}  // namespace tamrel_app
