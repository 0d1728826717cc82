// The page's external style sheets, collected before the document is built: the link tags of the
// raw text, less those whose media list names only a medium other than the screen, each distinct
// address fetched once and appended in document order. file: sheets of a file: page are read
// directly; every other address goes through the fetch hooks, which the HTTP client fills.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "net/url.h"
#include "foundation/args.h"

struct HttpClient;

namespace tamrel_app {

constexpr uint64_t STIL_LINKS_MAX = 48;     // links looked at per page
constexpr uint64_t STIL_HREF_CAP = 2048;    // decoded href
constexpr uint64_t STIL_MEDIA_WALK = 2048;  // bytes walked back from an href to its tag
constexpr uint64_t STIL_PREFETCH_PASSES = 16;
constexpr uint64_t STIL_DATEI_MAX = uint64_t(64) << 20;  // one file: sheet
constexpr uint64_t STIL_FRIST_US = 10000000;  // all network sheets of a page together

// Counters of the last collection.
struct StilZaehler {
    uint64_t links;   // links found by the scan
    uint64_t taken;   // appended, or named again by a later link
    uint64_t failed;
    uint64_t refs;    // character references decoded in hrefs
    uint64_t piped;   // served from the prefetch strip
};
extern StilZaehler stil_zaehler;
extern uint64_t stil_frist_us;  // STIL_FRIST_US; a trickling sheet never holds the first frame longer
extern uint64_t sheetpipe;  // 1: prefetch the sheets over one pipelined connection (--sheetpipe=)

// GET of one sheet address (written URL text): the response status when the client delivered a
// response, with its decoded body appended to body; 0 when the fetch failed.
using StilFetch = uint32_t (*)(HttpClient* client, const uint8_t* url, uint64_t n, Buf& body);
// One pipelined batch over the address list (u32 little-endian length and bytes per entry) from
// its start: appends URL/body pairs to strip, answers the responses read (0 ends the prefetch).
using StilSchwung = uint64_t (*)(HttpClient* client, const uint8_t* list, uint64_t n, uint8_t js_only, Buf* strip);
extern StilFetch stil_fetch_hook;      // null: only file: sheets load
extern StilSchwung stil_schwung_hook;  // null: no prefetch

// White space of the media attribute: space, tab, LF, CR, FF ("/" is not white space here).
inline bool ist_leerraum(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// The bytes at pos start with the lower-case word, compared after ASCII lower-casing.
bool wort_bei(const uint8_t* p, uint64_t n, uint64_t pos, const char* word, uint64_t wlen);

// Reads --sheetpipe=: a value starting with "0" switches the prefetch off.
void sheetpipe_lesen(const ArgBlock& a);

// Empties css and appends the page's accepted sheets, each followed by a line feed; fills
// stil_zaehler. page_url is the document's final address, the base of every href.
void hole_stile(HttpClient* client, const uint8_t* page_url, uint64_t url_n, const uint8_t* text, uint64_t len,
                Buf& css);
// The trace lines of the last collection: "STILE found taken failed", "STILPIPE piped 0" and
// "STILENT refs 0", each ending in a line feed.
void stil_spur(Buf& out);
// The collected style text as the page build's author sheets (page::page_build): one sheet, or
// none when nothing was collected. The pointers stay valid while css is unchanged.
uint64_t stile_uebergabe(const Buf& css, const uint8_t** sheets, uint64_t* lens);
// Prefetches the screen sheets among the links through stil_schwung_hook into strip.
void sheets_prefetch(HttpClient* client, const uint8_t* text, uint64_t len, const uint64_t* offs,
                     const uint64_t* lens, uint64_t count, const Url& base, Buf& strip);
// True when the link whose href value starts at href_off applies to the screen.
bool sheet_for_screen(const uint8_t* text, uint64_t len, uint64_t href_off);
// The link's non-empty media value [start, end).
bool link_medien(const uint8_t* text, uint64_t len, uint64_t href_off, uint64_t* start, uint64_t* end);
// True when the media query [start, end) names a medium other than the screen.
bool fremder_medientyp(const uint8_t* text, uint64_t start, uint64_t end);

// The set of sheet addresses taken: entries of a u16 little-endian length and the bytes.
void merken(Buf& seen, const uint8_t* url, uint64_t n);
bool schon_geholt(const Buf& seen, const uint8_t* url, uint64_t n);

// Addresses and local files, shared with the image loader.
// An address; "file:///dir/x.css" has no host, which the parser wants, so it is read as
// "file://localhost/dir/x.css". base may be null.
bool adresse_parsen(const Url* base, const uint8_t* p, uint64_t n, Url& out);
bool is_file(const Url& u);
// A file: address as a local path: the host empty or "localhost", the query cut, percent escapes
// decoded; a NUL anywhere refuses it.
bool datei_pfad(const Url& u, char* out, uint64_t cap);
// A regular file's bytes appended to body; anything else (directories, pipes, devices, files over
// STIL_DATEI_MAX) is refused without waiting.
bool datei_lesen(const char* path, Buf& body);

// Appends a sheet's text to out with every relative url() resolved against the sheet's own
// address (written in double quotes): the collected text is read against the page's address.
void urls_absolut(const uint8_t* p, uint64_t n, const uint8_t* base, uint64_t base_n, Buf& out);

// The body of the first strip entry with exactly this address; 0 when none.
uint64_t strip_suche(const Buf& strip, const uint8_t* url, uint64_t n, const uint8_t** body);

}  // namespace tamrel_app
