// One page load from an address to a shown page: internal pages and the error page built in
// memory, the document fetch (http, https, file, data), transcoding, the page's style sheets, the
// body hand-off (document, PDF, download), the build and first frame, the images and the load
// finish with title and favicon; and the network services the load runs on (one HTTP client with
// its resolver, cookie jar and suffix list, cache, HSTS store and trust store).
//
// One thread; the load state is process-wide and single, one page is shown at a time.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "http/hsts.h"
#include "http/http.h"
#include "http/https.h"
#include "http/http_tls.h"
#include "net/psl.h"
#include "page/page.h"
#include "profile/intern.h"
#include "foundation/args.h"
#include "loading/bilder.h"  // sag, sag3: the diagnostic lines

struct Window;
struct Painter;
struct FontSet;
struct ImageStore;
struct ParseRun;
struct ScriptMachine;

namespace tamrel_app {

// What the page area shows (PageSession::page_kind).
constexpr uint64_t DOK_FRIST_US = 30000000;   // the document's own fetch, head to last byte
constexpr uint64_t ICON_FRIST_US = 10000000;  // the favicon
constexpr uint32_t SEITE_DOKUMENT = 0;
constexpr uint32_t SEITE_PDF = 1;
constexpr uint32_t SEITE_DOWNLOAD = 2;

constexpr uint64_t ADRESSE_REDIRECT_MAX = 4000;   // a longer final URL is not adopted as the address
constexpr uint64_t FORTSCHRITT_NACH_US = 150000;  // progress redraws only after this much load time
constexpr uint64_t TITEL_CAP = 256;
constexpr uint64_t FAVICON_SEITE = 32;
constexpr uint64_t FAVICON_SVG = 64;
constexpr uint64_t ICON_HREF_CAP = 1024;
constexpr uint64_t ZEILEN_MAX = 4096;           // distinct_rows keeps at most this many row hashes
constexpr uint64_t LOKAL_MAX = uint64_t(1) << 30;  // a file: document or image
constexpr uint32_t GRUND_SKRIPTE = 11;
constexpr char PSL_SYSTEM[] = "/usr/share/publicsuffix/public_suffix_list.dat";

// The records of the one shown page, owned by the shell, filled by each load and kept until the
// next: the live page, relayout, painting, hit-testing and the title read them.
struct PageSession {
    const ArgBlock* args;
    const char* const* env;  // the process environment ("NAME=value", null-terminated list)
    HttpClient* client;
    Buf address;      // the address loaded; after a redirect the final URL
    Buf body;         // the fetched body; after transcoding the page's UTF-8 text
    Buf status_text;  // "Fehler 404", "keine Verbindung", the download report
    Buf content_type;
    Buf disposition;
    Buf ua_css;
    Buf page_css;   // the page's collected style-sheet text
    Buf final_url;  // the base of sheets, images and the favicon
    ImageStore* images;
    FontSet* fonts;  // null: text is laid out without faces
    Painter* painter;
    uint64_t win_w;  // window size in pixels at the time of the call
    uint64_t win_h;
    double css_w;  // the page area's CSS viewport
    double css_h;
    page::Built built;  // scroll height, root box, paint order, area id (roots kept by the shell)
    uint32_t page_kind;
    ParseRun* run;
    Document* document;  // null for a PDF or a download
    uint8_t dark;
    Window* win;  // the window or off-screen surface; null: none (title and favicon skipped)
    // The shell's slots: show the page area and chrome (null in the batch modes, where the
    // picture is written at the end); bring the store's pending images in (answers how many were
    // added).
    void (*zeigen)();
    uint64_t (*bilder_holen)(PageSession& s);
    ScriptMachine* machine;  // the per-page script machine; null: no script stage
    // A typed address's HTTPS-first navigation (https::nav_start done by the caller): a failed
    // HTTPS load falls back as it says. Null: the address is loaded as given.
    HttpsNav* https_nav;
};

// Stage times of the last load in microseconds, for the timing report.
struct StageTimes {
    uint64_t document;
    uint64_t styles;
    uint64_t build;
    uint64_t images;
    uint64_t relayout;
    uint64_t first_frame;
    uint64_t dom;
    uint64_t paint;
    uint64_t total;
    uint64_t checksum;
    uint64_t favicon;
    uint64_t show_total;
    uint64_t checksum_value;
};

// Switches the load reads (set by schalter_lesen).
struct LadeSchalter {
    uint8_t laut;        // --laut=: diagnostic lines
    uint8_t spurzeit;    // --spurzeit=: timing lines
    uint8_t zeit;        // --zeit=: the timing report
    uint8_t pruefsumme;  // --pruefsumme= (1): canvas checksum at the load finish
    uint8_t entblenden;  // --entblenden=: the opacity:0 unhide on every body
    uint8_t js;          // --js= (1)
    uint8_t zlrow;       // --zlrow=: distinct rows of the first frame
    uint8_t halde;       // --halde= (1): a collection before the report lists the heap (set by the shell)
};

// The process-wide state of the current load.
struct LadeZustand {
    uint64_t shell_start_us;  // set by the shell; the LOADSTART line counts from it
    uint64_t load_start_us;
    uint64_t first_load_us;
    uint64_t first_finish_us;  // the first load's finish, set once
    uint64_t last_finish_us;   // the latest load's finish; 0 while a load runs
    uint32_t loadstart_written;
    uint32_t first_frame_shown;
    uint32_t doc_encoding;  // the encoding number the transcoder used (1 UTF-8)
    uint32_t last_net_error;
    uint32_t fail_kind;    // http::FailKind of the last failed document fetch
    uint32_t fail_reason;  // with it, the certificate's refusal reason
    uint32_t status_mark;  // 1 after a failed fetch or an error status
    uint64_t frames_presented;
    uint64_t first_frame_latency;
    uint64_t first_frame_rows;
    uint64_t build_sum;  // document builds and paints of this load
    uint64_t paint_sum;
    StageTimes zeiten;
    uint8_t titel[TITEL_CAP];
    uint64_t titel_len;
    uint32_t favicon[FAVICON_SEITE * FAVICON_SEITE];  // RGBA words, averaged to 32 x 32
    uint8_t favicon_present;
    uint8_t download;  // the last load saved a download: the page shown before it stays, records and all
    uint64_t bilder_n;  // images added by the last image stage
    LadeSchalter schalter;
};
extern LadeZustand lade;

// Set by the window: an accepted settings form is applied to it at once (the strip's side).
extern void (*einst_haken)(const Settings& s);

// The network services of the run, set up once and kept in one place.
struct NetzDienste {
    HttpClient client;
    HttpTlsState tls;
    Psl psl;
    HstsStore hsts;
    HttpTlsLayer tls_layer;  // the TLS layer the client's slots pass on to
    Buf exe;                 // the executable's path, NUL-terminated
    Buf trust;               // the trust file's path, NUL-terminated
    uint8_t cache_ok;  // 0: the cache could not be set up; the client runs without one
    uint8_t psl_ok;
    uint8_t hsts_ok;
    uint8_t bereit;  // the suffix list and the trust store are loaded
};

// Reads the load's switches from the argument block.
void schalter_lesen(const ArgBlock& a);

// Sets the client up: resolver configuration ("/etc/resolv.conf", else the machine's servers),
// cookie jar with the public suffix list next to the executable (else the system's copy), cache
// (a failure leaves the client without one), User-Agent, HSTS store, trust store (the trust file,
// else the built-in roots), the TLS layer, the network breath and the style loader's fetch slots.
// False when the cookie jar cannot be set up. trust_path null: "trust.pem" next to the executable;
// exe_path: the executable's own path (not argument 0, which may name no folder).
// fallback: the resolver configuration taken whole when /etc/resolv.conf names no server (null:
// the machine's own sources are asked then).
[[nodiscard]] bool netz_einrichten(NetzDienste& n, const char* trust_path, const char* exe_path,
                                   const DnsConf* fallback = nullptr);
void netz_freigeben(NetzDienste& n);
// Loads the suffix list and the trust store once, before the first request; every caller of the
// client calls it first (the TLS layer's handshake does it too).
void netz_bereit(NetzDienste& n);

// Makes s the session of every load and fills the page slots that the live page, its relayout and
// its script tail call (build, first frame, load finish, PDF display, timing lines).
void laden_einsetzen(PageSession& s);

// Loads s.address into the session. Answers 1 when something was shown in the page area (a
// rendered document, a PDF or a download hand-off), 0 when the body built nothing.
uint8_t load_url(PageSession& s);

// The document fetch: GET of the address through the client (file: and data: addresses are read
// here). 1 when a response arrived, whatever its status; 0 on a client failure.
uint8_t fetch(HttpClient* client, const Buf& address, Buf& body, Buf& status_text, Buf& content_type,
              Buf& disposition, Buf& final_url);

// Rebuilds the document from the kept body for the session's viewport (no fetch); 1 when shown.
uint8_t neu_aufbauen(PageSession& s);

// Body hand-off: 0 a document, 1 shown as a PDF, 2 saved as a download.
uint32_t pdf_or_download(PageSession& s);
// Parses UTF-8 page text with the run; the new document (null when the parse failed).
Document* dom_bauen(ParseRun& run, const uint8_t* bytes, uint64_t len);
// Builds and paints the document at the CSS viewport; 1 when built.
uint8_t render_page(PageSession& s);
void erst_zeigen(PageSession& s);
// The first frame of the load reached the screen (or, in the batch modes, the picture): once per
// load, the latency from the load start and, with --zlrow=, the canvas's distinct rows.
void first_frame_note(const uint8_t* pixels, int64_t width, int64_t height);
void load_finish(PageSession& s, uint64_t start_us);
void titel_uebernehmen(PageSession& s);
void favicon_holen(PageSession& s);

// The favicon addresses that brought no icon in this run (an error status, no answer, bytes that
// do not decode): a tab switch or Back does not ask for them again. FNV-1a hashes of the resolved
// addresses; once all slots are used the oldest is overwritten.
constexpr uint64_t ICON_FEHL_MAX = 256;
struct IconFehl {
    uint64_t hash[ICON_FEHL_MAX];
    uint64_t n;     // slots in use
    uint64_t next;  // the slot the next miss goes to
};
extern IconFehl icon_fehl;
bool icon_fehl_bekannt(const IconFehl& f, const uint8_t* addr, uint64_t n);
void icon_fehl_merken(IconFehl& f, const uint8_t* addr, uint64_t n);

// The "opacity:0" unhide: every exact "opacity:0" not followed by "." or a digit becomes
// "opacity:1"; answers the count.
uint64_t entblenden(Buf& body);

// A resource of the page at page (its final URL): data: always, file: only for a file: page, http
// and https through the client with the page as initiator and the resource kind (https::K_*). The
// body is appended; the status (200 for data: and file:), 0 on failure.
uint32_t unter_holen(HttpClient* c, const uint8_t* page, uint64_t page_n, const uint8_t* url, uint64_t n,
                     uint32_t kind, Buf& body, Buf* content_type);

// A request for a resource of the page (its final URL): the page is the initiator. A page without
// a host (data:, file:) is an origin of its own, so nothing it asks for counts as same-site.
void seite_als_initiator(HttpClient& c, const uint8_t* page, uint64_t n, uint32_t kind);

// A data: address: its media type (text/plain;charset=US-ASCII when none is given) and bytes.
bool data_holen(const uint8_t* url, uint64_t n, Buf& content_type, Buf& body);
// A file: address's media type by its extension (text/html for none or an unknown one).
void datei_typ(const uint8_t* path, uint64_t n, Buf& content_type);

// Distinct pixel rows of a canvas (at most ZEILEN_MAX).
uint64_t distinct_rows(const uint8_t* pixels, int64_t width, int64_t height);
// FNV-1a over the canvas pixels.
uint64_t canvas_checksum(const uint8_t* pixels, int64_t width, int64_t height);

// Timing line (--spurzeit=): "ZT ", the 8-byte stage name, µs since the first load began.
void zt(const char* name8);
// The timing report (--zeit=).
void show_timing();
uint64_t micros();

// An address from a parsed URL and the fragment of the text it was parsed from, which a Url keeps
// none of: a typed address's "#..." survives HTTPS-first and the fallback to HTTP. The fragment's
// bytes in URL's fragment percent-encode set are escaped; out is written anew (from may be out).
void adresse_mit_fragment(const Url& u, const uint8_t* from, uint64_t n, Buf& out);

// True when the text starts with "file:" in any case.
bool starts_file(const char* p);
// A file: address (host empty or "localhost", %XX decoded, a zero byte refused) or a plain path
// to a zero-terminated path; false for anything else.
bool path_of(const char* address, Buf& out);

}  // namespace tamrel_app
