// The profile folder (~/.tamrel) and its lock, the file paths in it, the settings file and the
// decoding of a submitted settings form.
#pragma once
#include <cstdint>

#include "foundation/args.h"
#include "profile/intern.h"
#include "profile/konto.h"

namespace tamrel_app {

constexpr uint64_t PFAD_CAP = 640;        // path arrays of the settings functions
constexpr uint32_t ORDNER_MODE = 0700;
constexpr uint32_t DATEI_MODE = 0600;
constexpr uint64_t EINST_DATEI_MAX = 16384;  // a larger settings file is not ours

// The value of the first environment entry NAME=value of the block; null when none (or no block).
const char* dl_env_von(const ArgBlock* a, const char* name, uint64_t name_n);
// HOME (else USERPROFILE) followed by "/.tamrel", else "./.tamrel"; NUL-terminated. 0 when the
// variable found is empty or too long for the array.
uint64_t konto_ordner(const ArgBlock& a, char* out, uint64_t cap);
// Create the folder (0700) and answer its path with the file name; 0 when the whole path does not fit.
uint64_t account_path(const ArgBlock& a, uint32_t lesez, char* out, uint64_t cap);  // "verlauf" / "lesez"
uint64_t leiste_pfad(const ArgBlock& a, char* out, uint64_t cap);
uint64_t einst_pfad(const ArgBlock& a, char* out, uint64_t cap);
// The store bases and the tab-strip file; lengths 0 when there is no profile path.
void profil_pfade(const ArgBlock& a, ProfilePaths& p);

// The lock that keeps a second process off the profile: an exclusive flock on "sperre" in the
// folder, held for the run.
struct ProfilSperre {
    int32_t fd;  // -1 while not held
};
enum SperrErgebnis : uint32_t {
    SPERRE_GEHALTEN = 0,
    SPERRE_BELEGT = 1,   // another process holds the profile
    SPERRE_KEIN_PFAD = 2,
    SPERRE_FEHLER = 3,   // the lock file cannot be opened or locked
};
[[nodiscard]] SperrErgebnis profil_sperren(const ArgBlock& a, ProfilSperre& s);
void profil_freigeben(ProfilSperre& s);

// Defaults, then what the settings file says. A file that is not a settings file (a zero byte,
// too large, no known key) leaves the defaults and is moved aside to "einstellungen.defekt".
// Draws the run's form token.
void einst_laden(const ArgBlock& a, Settings& s);
// Overlays the settings file's bytes on the record. 0 when they are no settings file: the record
// is left as it was.
[[nodiscard]] uint32_t einst_lesen(Settings& s, const uint8_t* p, uint64_t n);
// Writes the five lines to a new file and renames it over the old one.
void einst_sichern(const ArgBlock& a, const Settings& s);
// The file text of the record.
void einst_text(Buf& out, const Settings& s);
// Takes a submitted settings form into the record when it carries the run's form token; answers
// 1 when the token matched and one of the five keys occurred (a new token is drawn then), else 0
// with the record unchanged.
[[nodiscard]] uint32_t einst_aus_adresse(Settings& s, const uint8_t* adr, uint64_t n);
// Sets the tab strip's side (the shell's tab set field, null while there is none) from lage.
void einst_anwenden(const Settings& s, uint32_t* strip_lage);

// Helpers of the file reader: a line from start to end (exclusive) of the buffer.
uint32_t zeile_ist(const Buf& b, uint64_t start, uint64_t end, const char* key, uint64_t key_n);
uint64_t wert_in(const Buf& b, uint64_t start, uint64_t end, uint64_t key_n, uint8_t* out, uint64_t cap);
uint32_t wert_gleich(const Buf& b, uint64_t start, uint64_t end, uint64_t key_n, const char* wort, uint64_t wort_n);
// Helpers of the form decoder.
uint32_t feld_ist(const uint8_t* p, uint64_t start, uint64_t end, const char* key, uint64_t key_n);
uint32_t wort_ist(const uint8_t* p, uint64_t start, uint64_t end, const char* wort, uint64_t wort_n);
int32_t hexwert(uint8_t c);
// %XX and "+" decoded; control bytes (below 0x20 and 0x7F) dropped. The count written.
uint64_t wert_entziffern(const uint8_t* p, uint64_t start, uint64_t end, uint8_t* out, uint64_t cap);
// 1 for an empty start page (the new-tab page) or an http or https address.
uint32_t startseite_ok(const uint8_t* p, uint64_t n);

// The run's settings record, published by profil_einrichten; null before and after.
extern Settings* settings_ptr;

// What the run function's set-up makes of the profile: the lock, the settings, the update check,
// the start address and the User-Agent for the HTTP client.
struct ProfilStart {
    ProfilSperre sperre;
    ProfilePaths pfade;  // for account_load, account_save and the tab-strip file
    Settings* settings;  // one mapped page
    uint8_t upd_periodisch;  // the update check (settings, "--update="): periodic,
    uint8_t upd_sofort;      // and the first check at once rather than after its delay
    Buf start;           // the start address (no terminator)
    uint8_t ua[128];     // the HTTP client's User-Agent field
    uint64_t ua_len;
};
constexpr uint64_t SETTINGS_SEITE = 4096;
constexpr int EXIT_PROFIL_BELEGT = 6;   // another process holds the profile
constexpr int EXIT_SETTINGS_SEITE = 99;  // the settings page cannot be mapped
constexpr char PROFIL_BELEGT_TEXT[] = "tamrel: das Profil wird schon von einem anderen Tamrel-Fenster benutzt\n";
constexpr int EXIT_PROFIL_SPERRE = 7;  // the profile's lock cannot be taken (not held by another window)
constexpr char PROFIL_SPERRE_TEXT[] = "tamrel: das Profil l\xC3\xA4sst sich nicht sperren (~/.tamrel/sperre)\n";

// Locks the profile, forms its file paths, maps, loads and publishes the settings, decides the update check from the
// settings and "--update=", chooses the start address (positional argument 1, else the stored start
// page, else the new-tab page) and builds the User-Agent ("--kennung=eigen..." the own form).
// 0, or the exit code the run ends with; on a failure nothing is left held.
[[nodiscard]] int profil_einrichten(const ArgBlock& a, ProfilStart& p);
// Releases what profil_einrichten made: the lock, the settings page and the start address.
void profil_schliessen(ProfilStart& p);

}  // namespace tamrel_app
