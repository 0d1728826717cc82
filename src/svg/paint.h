// The SVG renderer: paints a parsed SVG document (a Baum) into a Canvas.
//
//   paint.cpp        the renderer record (Maler), the drawing state (Zustand), group layers,
//                    name hashes, the work limits and the breath slot
//   paint_style.cpp  style sheets, the property lookup and lengths
//   paint_grad.cpp   gradients, pouring coverage onto the target, the pixel window
//   paint_walk.cpp   the document walk, viewports, use references and the entry points
//   paint_state.cpp  presentation properties into the drawing state
//   paint_shape.cpp  basic shapes, path fill and stroke, the viewport arithmetic
//   paint_text.cpp   text and tspan
//
// Supported: svg, g, a, switch, use, symbol, the seven shapes, text and tspan; fill and stroke
// with colours, currentColor and linear and radial gradients; opacities with group layers;
// strokes with caps, joins, miter limit and dashes; both fill rules; viewBox with every
// preserveAspectRatio; transforms; style attributes and style elements with simple selectors.
// Not drawn: clipPath, mask, filter, pattern, marker, image, textPath, foreignObject content.
//
// One thread: the style-sheet rule table and the breath slot are module state.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "graphics/canvas.h"
#include "graphics/matrix.h"
#include "graphics/path.h"
#include "graphics/raster.h"
#include "graphics/stroke.h"
#include "svg/xml.h"

struct FontSet;

namespace paint {

constexpr uint64_t SCHICHTEN = 4;       // group layers open at once
constexpr uint64_t USE_STAPEL = 24;     // use expansions nested at once
constexpr uint32_t TIEFE_MAX = 24;      // deepest drawn node below the root
constexpr uint64_t SCRATCH = 1048576;   // text outline work memory
constexpr uint64_t REGELN_MAX = 128;    // style-sheet rules
constexpr uint64_t STOPPS_MAX = 32;
constexpr uint32_t VERLAUF_TIEFE = 9;   // gradients in an href chain
constexpr uint32_t TEXT_TIEFE = 8;      // tspan levels

// Work limits of one rendering. Element draws (shapes, text runs, containers and use
// expansions) are counted; past ZEICHNUNGEN_MAX the rest of the document is left out, so a
// use fan-out of any size ends in time. FRIST_US bounds the wall-clock time of one rendering
// as a last resort against expensive content (a huge style value read for every element).
constexpr uint64_t ZEICHNUNGEN_MAX = 100000;
constexpr uint64_t FRIST_US = 2000000;
// One element's own work: the points of its path, flattened and as a stroke's outline. A path
// past them is left out with the rest of the document, so a single element cannot outgrow the
// rendering's time or take gigabytes.
constexpr uint64_t PUNKTE_MAX = 500000;
// The breath slot is called after this many element draws, and besides whenever ATEM_US have
// passed since the last breath (checked at every element draw and every 64 rows of a fill).
constexpr uint64_t ATEM_ALLE = 32;
constexpr uint64_t ATEM_US = 10000;
constexpr int64_t ATEM_ZEILEN = 64;

// Hashes of the recognised element names (32-bit FNV-1a of the bytes, case-sensitive).
constexpr uint32_t fnv(const char* s) {
    uint32_t h = 0x811C9DC5u;
    for (; *s; s++) {
        h ^= uint8_t(*s);
        h *= 0x01000193u;
    }
    return h;
}
constexpr uint32_t N_SVG = fnv("svg");
constexpr uint32_t N_G = fnv("g");
constexpr uint32_t N_A = fnv("a");
constexpr uint32_t N_SWITCH = fnv("switch");
constexpr uint32_t N_USE = fnv("use");
constexpr uint32_t N_SYMBOL = fnv("symbol");
constexpr uint32_t N_DEFS = fnv("defs");
constexpr uint32_t N_TITLE = fnv("title");
constexpr uint32_t N_DESC = fnv("desc");
constexpr uint32_t N_METADATA = fnv("metadata");
constexpr uint32_t N_SCRIPT = fnv("script");
constexpr uint32_t N_STYLE = fnv("style");
constexpr uint32_t N_CLIPPATH = fnv("clipPath");
constexpr uint32_t N_MASK = fnv("mask");
constexpr uint32_t N_FILTER = fnv("filter");
constexpr uint32_t N_PATTERN = fnv("pattern");
constexpr uint32_t N_MARKER = fnv("marker");
constexpr uint32_t N_LINEAR = fnv("linearGradient");
constexpr uint32_t N_RADIAL = fnv("radialGradient");
constexpr uint32_t N_STOP = fnv("stop");
constexpr uint32_t N_RECT = fnv("rect");
constexpr uint32_t N_CIRCLE = fnv("circle");
constexpr uint32_t N_ELLIPSE = fnv("ellipse");
constexpr uint32_t N_LINE = fnv("line");
constexpr uint32_t N_POLYLINE = fnv("polyline");
constexpr uint32_t N_POLYGON = fnv("polygon");
constexpr uint32_t N_PATH = fnv("path");
constexpr uint32_t N_TEXT = fnv("text");
constexpr uint32_t N_TSPAN = fnv("tspan");
static_assert(N_SVG == 0xE7478EA1u);

}  // namespace paint

struct Maler {
    Canvas* ziel;        // the caller's Canvas or the innermost open layer
    Raster raster;
    double* zellen;      // (width + 2) x height cells for the caller's Canvas
    uint64_t zellen_bytes;
    Pfad form;           // the shape being painted
    Pfad glatt;          // a stroked path flattened into lines
    Pfad umriss;         // a stroke's outline
    Strich strich;       // the stroke being drawn
    Strich strich_arbeit;  // the stroker's work memory
    uint8_t* scratch;    // SCRATCH bytes for text outlines
    const FontSet* schrift;  // null: text draws nothing
    uint32_t use_stapel[paint::USE_STAPEL];
    uint64_t use_tiefe;
    Canvas schichten[paint::SCHICHTEN];
    uint64_t schicht_belegt[paint::SCHICHTEN];
    Canvas* schicht_ziel[paint::SCHICHTEN];
    uint64_t schicht_tiefe;
    // Work of the running rendering.
    uint64_t zeichnungen;  // element draws so far
    uint64_t abgebrochen;  // 1 once a work limit cut the rendering short
    uint64_t beginn_us;    // when the rendering started
    uint64_t frist_us;     // wall-clock bound of one rendering; 0: none
    uint64_t atem_us;      // when the rendering last breathed
    // Elements with an id, as (hash << 32 | node) ascending; built at the entry.
    uint64_t* ids;
    uint64_t ids_n;
    uint64_t ids_cap;
    Pfad skaliert;  // a flattened path enlarged to device scale for the stroker
};

// The drawing state: each element works on its own copy of its parent's.
struct Zustand {
    Matrix transform;
    int32_t fill_art;
    uint32_t fill_farbe;
    uint64_t fill_ref_a, fill_ref_n;
    int32_t stroke_art;
    uint32_t stroke_farbe;
    uint64_t stroke_ref_a, stroke_ref_n;
    double stroke_breite;
    int32_t cap;
    int32_t join;
    double miter;
    double striche[32];
    uint64_t strich_anzahl;
    double strich_versatz;
    double fill_deckung;
    double stroke_deckung;
    double deckung;  // product of enclosing opacities not drawn through a layer
    int32_t fill_regel;  // 0 nonzero, 1 even-odd
    uint32_t aktuelle_farbe;
    double schrift_groesse;
    int32_t anker;  // 0 start, 1 middle, 2 end
    double ansicht_b;
    double ansicht_h;
};

struct Farbverlauf {
    uint8_t gefunden;
    uint8_t radial;
    double x1, y1, x2, y2;
    double cx, cy, r;
    double fx, fy;
    uint8_t objekt_einheiten;  // 1: fractions of the shape's bounding box
    Matrix transform;
    int32_t spread;  // 0 pad, 1 reflect, 2 repeat
    double stopp_ort[paint::STOPPS_MAX];
    uint32_t stopp_farbe[paint::STOPPS_MAX];
    uint64_t stopp_anzahl;
};

namespace paint {

// ---- The record, layers and names (paint.cpp)

Maler& maler_neu(Maler& m);
[[nodiscard]] bool maler_init(Maler& m, Canvas& c);
void maler_frei(Maler& m);
inline void maler_setze_schrift(Maler& m, const FontSet* f) { m.schrift = f; }
Zustand& zustand_neu(Zustand& z, double breite, double hoehe);
[[nodiscard]] bool schicht_auf(Maler& m);
void schicht_ab(Maler& m, double deckung);
uint32_t streu(const uint8_t* bytes, uint64_t start, uint64_t len);
uint32_t name_streu(const Baum& b, uint32_t node);
uint32_t klemme255(double v);

// The breath slot: called every ATEM_ALLE element draws while a rendering runs; none at start.
void atem_setzen(void (*hook)());
uint64_t atem_n();
// Counts one element draw; false when a work limit is reached and the rest is to be left out.
bool arbeit(Maler& m);
// Inside one element's work: breathes when due; false (and the rendering cut short) once the
// deadline passed or the path holds more than PUNKTE_MAX points.
bool schritt(Maler& m, const Pfad& p);
// Breathes when ATEM_US have passed since the last breath.
void atem_vielleicht(Maler& m);

// The id index of the document (built by male_baum) and the lookups through it.
void ids_bauen(Maler& m, const Baum& b);
// The first element in node order whose "id" equals the bytes; -1 when none or the length is 0.
int64_t finde_id(const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len);
int64_t finde_id_m(const Maler* m, const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len);

// ---- Style sheets, lookup and lengths (paint_style.cpp)

bool style_wert(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len);
bool sheet_value(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len);
bool hole_wert(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len);
bool block_wert(const uint8_t* bytes, uint64_t start, uint64_t len, const char* name, uint64_t n, uint64_t& a,
                uint64_t& vlen);
void sheet_clear();
void sheet_collect(const Baum& b);
void sheet_read(const uint8_t* bytes, uint64_t start, uint64_t len);
void waehler_merken(const uint8_t* bytes, uint64_t s, uint64_t e, uint64_t block_a, uint64_t block_n);
bool regel_passt(const Baum& b, uint32_t node, uint64_t rule);
uint64_t sheet_count();
double laenge_von(const uint8_t* bytes, uint64_t start, uint64_t len, bool& ok, double base, double font);
double attr_laenge(const Baum& b, uint32_t node, const char* name, uint64_t n, const Zustand& z, double base,
                   double vorgabe);
double diagonale(double w, double h);
int64_t klemmi(int64_t lo, int64_t hi, double v);

// ---- Gradients and pouring (paint_grad.cpp)

Farbverlauf& verlauf_neu(Farbverlauf& f);
void verlauf_lesen(Farbverlauf& f, const Baum& b, int64_t node, const Zustand& z, uint32_t tiefe,
                   const Maler* m = nullptr);
void stopps_lesen(Farbverlauf& f, const Baum& b, uint32_t node, const Zustand& z);
uint32_t verlauf_farbe(double t, const Farbverlauf& f);
double radial_t(double gx, double gy, const Farbverlauf& f);
uint32_t mit_deckung(double deckung, uint32_t farbe);
uint32_t kanal(uint32_t a, uint32_t b, uint32_t shift, double f);
uint32_t mische(uint32_t a, uint32_t b, double f);
void giesse(Maler& m, int64_t x0, int64_t y0, int64_t w, int64_t h, uint32_t farbe, const Farbverlauf& f,
            bool verlauf, const Matrix& inv);
bool fenster(const Maler& m, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
             double y1);

// ---- The walk and the entry (paint_walk.cpp)

[[nodiscard]] bool svg_groesse(const Baum& b, double& breite, double& hoehe);
void male_baum(Maler& m, const Baum& b, double x, double y, double w, double h);
void zeichne(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe);
void zeichne_kern(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe);
void zeichne_kinder(Maler& m, const Baum& b, uint32_t node, const Zustand& z, uint32_t tiefe);
void zeichne_ansicht(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe, double x, double y,
                     double w, double h, double iw, double ih);
bool ist_vorfahre(const Baum& b, uint32_t a, uint32_t node);
bool schon_benutzt(const Maler& m, uint32_t node);

// ---- Presentation state (paint_state.cpp)

void zustand_anwenden(const Baum& b, uint32_t node, Zustand& z);
double element_deckung(const Baum& b, uint32_t node);
bool wort_ist(const uint8_t* bytes, uint64_t start, uint64_t len, const char* wort, uint64_t n);
void lies_striche(Zustand& z, const uint8_t* bytes, uint64_t start, uint64_t len);
void setz_malstelle(const uint8_t* bytes, uint64_t start, uint64_t len, int32_t& art, uint32_t& farbe,
                    uint64_t& ref_a, uint64_t& ref_n);

// ---- Shapes, fill and stroke, viewports (paint_shape.cpp)

void male_form(Maler& m, const Baum& b, const Zustand& z);
void fuelle_pfad(Maler& m, const Baum& b, const Pfad& p, const Zustand& z, int32_t art, uint32_t farbe,
                 double deckung, double bx0, double by0, double bx1, double by1, uint64_t ref_a, uint64_t ref_n,
                 int32_t evenodd);
void bestreiche_pfad(Maler& m, const Baum& b, const Pfad& p, const Zustand& z, double bx0, double by0,
                     double bx1, double by1);
void form_rect(Maler& m, const Baum& b, uint32_t node, const Zustand& z);
void form_circle(Maler& m, const Baum& b, uint32_t node, const Zustand& z);
void form_ellipse(Maler& m, const Baum& b, uint32_t node, const Zustand& z);
void form_line(Maler& m, const Baum& b, uint32_t node, const Zustand& z);
void form_poly(Maler& m, const Baum& b, uint32_t node, int32_t geschlossen);
void form_path(Maler& m, const Baum& b, uint32_t node);
bool lies_viewbox(const uint8_t* bytes, uint64_t start, uint64_t len, double* out);
void lies_par(const uint8_t* bytes, uint64_t start, uint64_t len, int32_t& ausrichtung, int32_t& modus);
void ansicht_matrix(Matrix& out, int32_t ausrichtung, int32_t modus, double vx, double vy, double vw, double vh,
                    double x, double y, double w, double h);

// ---- Text (paint_text.cpp)

void male_text(Maler& m, const Baum& b, uint32_t node, const Zustand& z);
void male_text_baum(Maler& m, const Baum& b, uint32_t node, const Zustand& z, double& pen_x, double y,
                    uint32_t ebene);
void male_lauf(Maler& m, const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len, const Zustand& z,
               double& pen_x, double y);
double text_breite_baum(const Maler& m, const Baum& b, uint32_t node, uint32_t ebene, double groesse);
double text_breite(const Maler& m, const uint8_t* bytes, uint64_t start, uint64_t len, double groesse);
uint32_t utf8_naechst(const uint8_t* bytes, uint64_t end, uint64_t& pos);

}  // namespace paint
