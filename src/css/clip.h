// Basic shapes: the values of clip-path and clip in one flat record, `Form`, with its polygon
// points in `FormPunkt` records, and the readers that build them from a parsed value.
//
// A specified Form (as read) keeps a reference to the component value of every length and the
// keywords of its position; the computed copy (form_ohne_token) keeps neither. Lengths are px
// (unit code 0) or percentages (unit code 1), converted when read.
#pragma once
#include <cstdint>

#include "css/cv.h"
#include "foundation/mem.h"
#include "foundation/result.h"
#include "foundation/gc.h"

struct Chain;

namespace clip {

// Shape kinds (Form.art).
constexpr uint32_t ART_NONE = 0;
constexpr uint32_t ART_INSET = 1;
constexpr uint32_t ART_CIRCLE = 2;
constexpr uint32_t ART_ELLIPSE = 3;
constexpr uint32_t ART_POLYGON = 4;
constexpr uint32_t ART_PATH = 5;
constexpr uint32_t ART_URL = 6;
constexpr uint32_t ART_RECT_ALT = 7;  // the comma-separated rect() of the clip property
constexpr uint32_t ART_BOX = 8;       // a reference box alone
constexpr uint32_t ART_AUTO = 9;
constexpr uint32_t ART_XYWH = 10;
constexpr uint32_t ART_RECT = 11;     // the blank-separated rect() basic shape

// Reference boxes (Form.box).
constexpr uint32_t BOX_NONE = 0;
constexpr uint32_t BOX_BORDER = 1;
constexpr uint32_t BOX_PADDING = 2;
constexpr uint32_t BOX_CONTENT = 3;
constexpr uint32_t BOX_MARGIN = 4;
constexpr uint32_t BOX_FILL = 5;
constexpr uint32_t BOX_STROKE = 6;
constexpr uint32_t BOX_VIEW = 7;

constexpr uint32_t EINHEIT_PX = 0;
constexpr uint32_t EINHEIT_PCT = 1;

// Radius keywords.
constexpr uint32_t RADIUS_CLOSEST = 0;
constexpr uint32_t RADIUS_FARTHEST = 1;
constexpr uint32_t RADIUS_LAENGE = 2;

// Position keywords.
constexpr uint32_t STELLE_KEIN = 0;
constexpr uint32_t STELLE_LEFT = 1;
constexpr uint32_t STELLE_RIGHT = 2;
constexpr uint32_t STELLE_TOP = 3;
constexpr uint32_t STELLE_BOTTOM = 4;
constexpr uint32_t STELLE_CENTER = 5;

// Fill rules.
constexpr uint32_t REGEL_NONZERO = 0;
constexpr uint32_t REGEL_EVENODD = 1;
constexpr uint32_t REGEL_UNGUELTIG = 2;

// Nesting limit of the shapes' own calc().
constexpr uint32_t CALC_TIEFE = 8;

// Exponent digits of a number are taken only while the exponent is below this.
constexpr uint32_t EXPONENT_STOP = 100;

// Every number a Form holds is finite and bounded like a style's numbers
// (cascade::clamp_style_number): NaN gives 0, anything else is held within the bound.
double zahl_begrenzt(double x);

}  // namespace clip

struct FormPunkt {
    double x;
    uint32_t x_einheit;
    const Cv* x_token;
    double y;
    uint32_t y_einheit;
    const Cv* y_token;
};

struct Form {
    uint32_t art;
    uint32_t box;
    double werte[4];
    uint32_t einheiten[4];
    const Cv* token[4];
    uint32_t auto_[4];  // `auto` is a keyword of the language
    uint32_t rund;
    double radien_h[4];
    uint32_t radien_h_einheiten[4];
    const Cv* radien_h_token[4];
    double radien_v[4];
    uint32_t radien_v_einheiten[4];
    const Cv* radien_v_token[4];
    uint32_t radius1_wort;
    double radius1;
    uint32_t radius1_einheit;
    const Cv* radius1_token;
    uint32_t radius2_wort;
    double radius2;
    uint32_t radius2_einheit;
    const Cv* radius2_token;
    uint32_t stelle_da;
    double stelle_x;
    uint32_t stelle_x_einheit;
    double stelle_y;
    uint32_t stelle_y_einheit;
    uint32_t stelle_x_wort;
    uint32_t stelle_y_wort;
    const Cv* stelle_x_token;
    const Cv* stelle_y_token;
    uint32_t regel;
    gc::GcVec* punkte;  // FormPunkt references
    Chain* text;
};

// A length as the shape readers answer it.
struct Laenge {
    bool ok;
    double wert;
    uint32_t einheit;
};

struct Faktor {
    bool ok;
    double faktor;
};

struct Radius {
    bool ok;
    uint32_t wort;
    double wert;
    uint32_t einheit;
    const Cv* token;
};

struct Stellwort {
    bool passt;
    uint32_t achse;  // 0 either, 1 horizontal, 2 vertical
    double prozent;
    uint32_t wort;
};

namespace clip {

[[nodiscard]] uint32_t types_init();

Result<Form*> form_neu();
Result<FormPunkt*> punkt_neu();
uint64_t form_punkte(const Form* f);
double form_punkt_x(const Form* f, uint64_t i);
double form_punkt_y(const Form* f, uint64_t i);
inline bool form_ist_null(const Form* f) { return f == nullptr; }
Result<Form*> form_ohne_token(const Form* f);

// Readers.
Result<Form*> form_lesen(const Cv* value, double em, double rem);
Result<Form*> form_lesen_clip(const Cv* value, double em, double rem);
uint32_t regel_lesen(const Cv* value);
Result<bool> form_ist_gueltig(const Cv* value);
Result<bool> grundform_lesen(const Cv* fn, Form* f, double em, double rem);
uint32_t box_lesen(const Cv* v);
bool inset_lesen(const Cv* fn, Form* f, double em, double rem);
bool circle_lesen(const Cv* fn, Form* f, double em, double rem);
bool ellipse_lesen(const Cv* fn, Form* f, double em, double rem);
Result<bool> polygon_lesen(const Cv* fn, Form* f, double em, double rem);
bool path_lesen(const Cv* fn, Form* f, double em, double rem);
bool xywh_lesen(const Cv* fn, Form* f, double em, double rem);
bool rect4_lesen(const Cv* fn, Form* f, double em, double rem);
Radius radius_lesen(const Cv* v, double em, double rem);
bool radien_lesen(const Cv* fn, uint64_t* i, uint64_t end, Form* f, double em, double rem);
bool rundung_dahinter(const Cv* fn, uint64_t* i, uint64_t end, Form* f, double em, double rem);
bool rundung_ist_null(const Form* f);
bool kette_hat_zeichen(const Chain* c);

// Value readers of their own.
const Cv* non_ws_kid(const Cv* v, uint64_t* i, uint64_t end);
const Cv* non_ws_spitz(const Cv* v, uint64_t i, uint64_t end);
const Cv* wert_ws_kid(const Cv* value, uint64_t* i, uint64_t end);
const Cv* wert_ws_spitz(const Cv* value, uint64_t i, uint64_t end);
bool ist_wort(const Cv* v, const char* word, uint64_t len);
double kette_zahl(const Chain* c);
Faktor einheit_faktor(const Cv* v, double em, double rem);
// A length-percentage, its value bounded (zahl_begrenzt).
Laenge laenge_lesen(const Cv* v, double em, double rem);
bool calc_lesen(const Cv* v, uint32_t tiefe, double em, double rem, double* px, double* pct, bool* has_px,
                bool* has_pct);
Stellwort stellwort(const Cv* v);
bool stelle_lesen(const Cv* fn, uint64_t* i, uint64_t end, Form* f, double em, double rem);
void vier_fuellen(double* werte, uint32_t* einheiten, uint32_t n);
void vier_fuellen_t(const Cv** token, uint32_t n);

// Writing. form_schreiben appends the canonical text of a Form (nothing for none); form_kanonisch
// reads a value (selector 1: clip-path, else clip) and writes it back, answering whether it was
// valid.
void form_schreiben(Buf& b, const Form* f);
Result<bool> form_kanonisch(const Cv* value, uint32_t eigenschaft, Buf& b, double em, double rem);
void zahl_schreiben(Buf& b, double x);
void laenge_schreiben(Buf& b, uint32_t einheit, double wert);
void laenge_schreiben_t(Buf& b, uint32_t einheit, const Cv* token, double wert);
void token_schreiben(Buf& b, const Cv* v);
void kinder_schreiben(Buf& b, const Cv* v);
void kette_schreiben(Buf& b, const Chain* c);
void text_schreiben(Buf& b, const char* bytes, uint64_t len);
void vier_schreiben(Buf& b, const double* werte, const uint32_t* einheiten, const Cv* const* token);
bool radius_schreiben(Buf& b, uint32_t wort, uint32_t einheit, const Cv* token, double wert);
void stellteil_schreiben(Buf& b, uint32_t einheit, uint32_t wort, const Cv* token, double wert);
void stelle_schreiben_kopf(Buf& b, const Form* f, bool davor);
void box_wort_schreiben(Buf& b, uint32_t box);
void box_schreiben(Buf& b, uint32_t box);
void pfad_normal_schreiben(Buf& b, const Chain* c);
bool vier_gleich(const double* w1, const uint32_t* e1, const double* w2, const uint32_t* e2);
bool kette_ist_null(const Chain* c);
bool ist_pfadbuchstabe(uint32_t u);

// Comparing and interpolating computed Forms.
bool form_gleiche_gestalt(const Form* a, const Form* b);
Result<Form*> form_mischen(const Form* a, const Form* b, double t);
bool form_gleich(const Form* a, const Form* b);
inline double zahlen_mischen(double a, double b, double t) { return a + (b - a) * t; }
inline bool laenge_mischbar(uint32_t e1, uint32_t e2) { return e1 == e2; }
bool stelle_mischbar(const Form* a, const Form* b);

}  // namespace clip
