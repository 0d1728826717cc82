// The page driver: from a parsed document to a laid-out box tree and its pixels.
//
//   page_atem.cpp     breaths between stretches of page work, slice slots, trace, environment
//   page_kept.cpp     the kept page and the tree helpers around it
//   page_sheet.cpp    style sheet bytes to rules
//   page_praes.cpp    presentational attributes as declarations
//   page_style.cpp    one element's Style
//   page_build.cpp    the page build
//   page_paint.cpp    painting in slices
//   vorrang.cpp       input priority and breathing, the blocked-stretch trace (vorrang.h)
//
// One thread; the module words are process-wide.
#pragma once
#include <cstdint>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/cascade_style.h"
#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "foundation/mem.h"
#include "html/driver.h"
#include "layout/box.h"
#include "foundation/gc.h"
#include "page/vorrang.h"

struct FontSet;
struct Painter;
struct ImageStore;  // the page's decoded images; owned by the shell, filled by the loader

namespace page {

// ---- Breath and time slices

constexpr uint64_t SCHEIBE_START_US = 100000;
constexpr uint64_t SCHEIBE_SHELL_US = 50000;  // what the shell sets at start-up
// A build that allocated this much, or a forced relayout of a heap this large, collects once its
// layout is done (below it a collection costs more than the memory it gives back).
constexpr uint64_t COLLECT_AFTER_LAYOUT_MIN = 64ull << 20;
constexpr uint32_t PHASES = 6;

extern uint64_t scheibe_budget;  // microseconds; 0: no slicing, no budgeted breaths
extern uint64_t atem_zuletzt;    // end of the last breath; 0: no measurement running
extern uint32_t phase;           // 0 document, 1 sheets, 2 rules and styles, 3 boxes and layout, 4 paint order, 5 paint
extern uint32_t stelle;          // step code of the running work

uint64_t now_us();
void page_atem();
void atem_scheibe();  // page_atem when slicing is on
// Where the sliced modules end a slice: half the budget. A slice ends only after the unit of work
// that passed its mark, and a stretch may hold the end of one module's slice and the start of the
// next one's, so aiming at the budget itself gives stretches past it. 0 while slicing is off.
uint64_t scheibe_ziel();
void page_atem_setzen(void (*hook)());
void page_zwischen_fn(void (*hook)());
void page_scheiben_an(uint64_t budget);
void page_scheibe_budget(uint64_t us);
uint64_t page_scheibe_max();
uint64_t page_scheibe_n();
uint64_t page_unteilbar_max();
uint32_t page_unteilbar_stelle();
void page_scheibe_null();
uint32_t page_phase();
uint64_t page_phase_us(uint32_t i);
void phase_setzen(uint32_t p);
void stelle_setzen(uint32_t n);
// Counts the stretch since the last breath at the end of a build, relayout or paint.
uint64_t messung_ende();
void phase_us_setzen(uint32_t i, uint64_t us);

// Page trace (TAMREL_BLOCKADE_SPUR).
void page_spur_datei(const uint8_t* path, uint64_t len);
void page_spur_aus();
void page_spur_leeren();
void spur_zeile(uint8_t kind, uint64_t t, uint64_t a, uint64_t b);

// Reads TAMREL_SCHEIBE_US and TAMREL_BLOCKADE_SPUR once per process.
void umgebung_lesen();
// The same from given values (null: unset), for tests.
void umgebung_werte(const char* scheibe_us, const char* spur);

// ---- Images
//
// The image module's walks, installed by the shell at start-up; while a slot is empty, or no
// store is passed, pages show no images.
using BilderAnhaengen = void (*)(Box* root, ImageStore* store, const Names& names, uint64_t* counter);
using BilderSammeln = void (*)(Box* root, ImageStore* store, const Names& names, double lazy_limit);
using BilderScheibe = void (*)(uint64_t budget, void (*hook)());
constexpr double LAZY_LIMIT = 1e9;  // every lazy image is listed
void page_bilder_setzen(BilderAnhaengen anhaengen, BilderSammeln sammeln, BilderScheibe scheibe);
// Attaches the store's images to the boxes; answers the number of attachments.
uint64_t bilder_anhaengen(Box* root, ImageStore* store, const Names& names);
// Lists the images the laid-out page still needs in the store's pending list.
void bilder_sammeln(Box* root, ImageStore* store, const Names& names);
// Hands the slice budget and the page's breath to the image attacher (page_scheiben_an).
void bilder_scheibe_an(uint64_t budget);

// ---- Kept page

constexpr uint32_t KEPT_SLOTS = 15;
enum KeptSlot : uint32_t {
    K_DOC = 0, K_RULES, K_RINDEX, K_STYLES, K_INITIAL, K_MEDIA_NOTES, K_ROOT, K_SHEETS, K_ENGINE, K_KEYFRAMES,
    K_STYLE_ELEMS, K_HOVER, K_HOVER_COMPOUNDS, K_UPDATE_LIST, K_FOCUS
};
constexpr uint32_t ZEIT_N = 9;
constexpr uint32_t ZAHL_N = 47;

bool keep_auf();
void* kld(uint32_t i);
void kst(uint32_t i, void* v);
Document* page_dokument();
Box* page_wurzel();
gc::GcMap* page_kept_styles();
void page_forget_boxes();
void page_forget_build();
bool page_relayout_moeglich();
void page_dokument_vorgeben(Document* doc);
void page_quelle_gleich(bool same);
uint64_t page_zeit(uint32_t i);
uint64_t page_zahl(uint32_t i);
// The selector cross-check (--selprobe=): every element's matches through the rule index are
// compared with a full scan; zahl 7 counts the elements that differ.
constexpr uint64_t ABW_NAME_MAX = 63;
extern uint64_t probe;
void page_probe_setzen(uint64_t v);
const uint8_t* page_abw_name();
uint64_t page_abw_name_n();
Node* next_in_order(Node* n, Node* root);
uint64_t count_boxes(const Box* b);
double box_bottom_edge(const Box* b);
double roll_hoehe(const Box* root, double height);

// ---- Sheets

// Sheet bytes to code points through the validating decoder (U+FFFD for ill-formed bytes).
void decode_bytes(const uint8_t* bytes, uint64_t len, CpBuf& out);
// A whole sheet's rule list; null when it cannot be parsed. With a slice budget the rules are
// parsed in steps that end once the budget has passed, with a breath after each.
Cv* sheet_whole(const CpBuf& text);
// One sliced parse: the tokens, the parser's cursor, the list being filled, the at-rule whose
// block is still open, and whether rules remain.
struct SheetRun {
    CssTokens tokens;
    CvParser p;
    Cv* sheet;
    CvHalf half;
    uint8_t more;
};
void sheetrun_new(SheetRun& r);
void sheetrun_free(SheetRun& r);
// Tokenizes the text in one go and starts an empty list; a status when the list is refused.
[[nodiscard]] uint32_t sheet_start(SheetRun& r, const CpBuf& text);
// Parses rules until the deadline (monotonic µs) has passed; finished once none remain.
CvStep sheet_step(SheetRun& r, uint64_t deadline);
// Whether a sheet with this media list (a style element's or a link's media attribute, null when
// absent) applies on screen: entries at commas, the sheet applies once one entry is not a foreign
// media type (print, speech, aural, braille, embossed, tty, projection, handheld, also after
// "only"); media features are not evaluated here.
bool medien_fuer_schirm(const Chain* media);
// Collects a sheet's rules onto the chain (head, tail); on failure the chain is dropped.
[[nodiscard]] uint32_t add_sheet(Cv* sheet, uint32_t origin, uint32_t& order, Names& names, CpBuf& scratch,
                                 const MediaState& media, Rule*& head, Rule*& tail);

// ---- Presentational attributes

// The HTML Standard's rules for parsing a legacy colour value: false for failure, else 0xFFRRGGBB.
bool legacy_color(const uint32_t* cps, uint64_t n, uint32_t* argb);
// Its rules for parsing dimension values: false for failure; pct tells a percentage.
bool legacy_dimension(const uint32_t* cps, uint64_t n, double* value, bool* pct);

// ---- Element styling

struct StyleEnv {
    CssTokens* tokens;
    CpBuf* text;
    SelCtx* selctx;
    Winners* winners;
    Rule* rules;
    RIndex* rindex;
    gc::GcMap* styles;
    gc::GcMap* prev_styles;
    void* engine;  // the animation engine; none yet
    gc::GcMap* style_elems;
    uint32_t ids[14];  // style bgcolor text color body font width height img canvas video embed object iframe
    // The elements styled last, whose Styles the next ones share where they compute the same
    // (the env lives on the native stack, where the collector sees them).
    cascade::StyleShare share;
};
enum StyleName : uint32_t { N_STYLE = 0, N_BGCOLOR, N_TEXT, N_COLOR, N_BODY, N_FONT, N_WIDTH, N_HEIGHT, N_IMG };

void style_env_new(StyleEnv& env, Names& names, CssTokens& tokens, CpBuf& text, SelCtx& selctx, Winners& winners);
// The element's presentational attributes as declarations appended to decls (made when null).
[[nodiscard]] uint32_t praes_decls(const StyleEnv& env, const Elem* e, DeclVec*& decls);
Style* style_elem(StyleEnv& env, Node* n, const Style* parent);

// ---- Build and paint

struct Built {
    double scroll_h;
    Box* root;
    gc::GcVec* order;  // element boxes in paint order, or null
    uint32_t area_id;
    uint64_t boxes;
};

bool page_build(ParseRun& run, const uint8_t* html, uint64_t html_len, const uint8_t* ua, uint64_t ua_len,
                const uint8_t* const* sheets, const uint64_t* sheet_lens, uint64_t sheets_n, double width,
                double height, FontSet* fonts, ImageStore* images, Built& out);
uint64_t page_paint(Box* root, FontSet* fonts, Painter& p, uint32_t default_color, double width, double height);
// Where a row slice ending at `end` really ends: never inside rows that a backdrop filter reads
// (ranges tops..bottoms), at most at the height.
double scheibe_ende(double end, double height, const double* tops, const double* bottoms, uint64_t n);
// 1: only a paint's first row slice draws the page background; 0 (--grund1=0): every slice.
extern uint32_t grund1;

}  // namespace page
