// The Form record, its computed copy, and the readers of clip-path, clip and clip-rule values.
#include "css/clip.h"

#include <cstddef>

#include "css/cascade_cv.h"
#include "css/cascade_style.h"
#include "css/cascade_values.h"
#include "html/node.h"

namespace clip {

namespace {

// Type ids of the two record types, 0 until registered. types_init sets t_form before t_punkt, so
// a nonzero t_punkt means that both exist.
uint32_t t_form = 0, t_punkt = 0;

// Turns a byte offset into the index of its 8-byte word in the reference map: offset 24 is word 3.
constexpr uint64_t ref(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }

template <class T>
constexpr uint64_t refs4(size_t offset) {
    // Covers an array of four pointers by marking four consecutive words, each 8 bytes after the
    // last.
    return ref(offset) | ref(offset + 8) | ref(offset + 16) | ref(offset + 24);
}

// Tells the collector which words of a Form hold references. A pointer field added to Form must be
// added here too; otherwise tracing passes over it and the object it points to may be reclaimed
// while still in use.
constexpr uint64_t FORM_REFS =
    refs4<Form>(offsetof(Form, token)) | refs4<Form>(offsetof(Form, radien_h_token)) |
    refs4<Form>(offsetof(Form, radien_v_token)) | ref(offsetof(Form, radius1_token)) |
    ref(offsetof(Form, radius2_token)) | ref(offsetof(Form, stelle_x_token)) | ref(offsetof(Form, stelle_y_token)) |
    ref(offsetof(Form, punkte)) | ref(offsetof(Form, text));
// The map is a uint64_t with one bit per 8-byte word, so it reaches 512 bytes. A Form that
// outgrows it stops the build instead of losing references.
static_assert(sizeof(Form) <= 64 * 8, "the reference map covers 64 words");

constexpr uint64_t PUNKT_REFS = ref(offsetof(FormPunkt, x_token)) | ref(offsetof(FormPunkt, y_token));

// N counts the literal's closing zero byte, hence N - 1: "auto" has N = 5 and is compared over 4
// characters.
template <uint64_t N>
inline bool wort(const Cv* v, const char (&w)[N]) { return ist_wort(v, w, N - 1); }

inline bool ist_fn(const Cv* v, const char* name, uint64_t len) {
    // The value chain of a FUNCTION holds its name; the arguments are its kids.
    return cvk::is(v, cvk::FUNCTION) && cascade::chain_is_word(v->value, name, len);
}
template <uint64_t N>
inline bool fn(const Cv* v, const char (&w)[N]) { return ist_fn(v, w, N - 1); }

// Reads one length that must not be negative.
inline Laenge laenge_positiv(const Cv* v, double em, double rem) {
    Laenge l = laenge_lesen(v, em, rem);
    // Zero passes and a negative result fails outright instead of being raised to 0. The test sees
    // the finished length, so calc(1px - 2px) is rejected as well.
    if (l.ok && l.wert < 0) l.ok = false;
    return l;
}

// Reads one to four lengths (not negative) up to a "/" or the end.
uint32_t vier_lesen(const Cv* f, uint64_t* i, uint64_t end, double* w, uint32_t* e, const Cv** t, double em,
                    double rem) {
    // Counts the lengths read. A return of 0 means failure, and *i may already have moved by then.
    // On success all four entries of w, e and t are filled, even when the returned count is
    // smaller.
    uint32_t n = 0;
    for (;;) {
        // Peeks before consuming, so a "/" is left in place for radien_lesen to find.
        const Cv* k = non_ws_spitz(f, *i, end);
        if (!k || cascade::is_solidus(k)) break;
        if (n == 4) return 0;
        Laenge l = laenge_positiv(k, em, rem);
        if (!l.ok) return 0;
        non_ws_kid(f, i, end);
        w[n] = l.wert;
        e[n] = l.einheit;
        t[n] = k;
        n++;
    }
    if (n == 0) return 0;
    vier_fuellen(w, e, n);
    vier_fuellen_t(t, n);
    return n;
}

// References into a Form are stored through gc::set with the Form as owner, not by plain
// assignment. A null v is passed for keywords, which have no token to keep.
void setze_token(Form* f, const Cv** slot, const Cv* v) { gc::set(f, slot, v); }

}  // namespace

// Registers the record types on first use and brings up the heap if nobody has. It can be repeated
// after a failure: if Form was registered but FormPunkt was not, the next call keeps t_form and
// tries only the missing one.
uint32_t types_init() {
    if (t_punkt != 0) return 0;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return STATUS_NO_MEMORY;
    if (t_form == 0) t_form = gc::type_new({"Form", sizeof(Form), gc::TRACE_MAP, FORM_REFS, nullptr});
    if (t_form == 0) return STATUS_NO_MEMORY;
    t_punkt = gc::type_new({"FormPunkt", sizeof(FormPunkt), gc::TRACE_MAP, PUNKT_REFS, nullptr});
    return t_punkt == 0 ? STATUS_NO_MEMORY : 0;
}

double zahl_begrenzt(double x) { return cascade::clamp_style_number(x); }

Result<FormPunkt*> punkt_neu() {
    if (types_init() != 0) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<FormPunkt>(t_punkt);
}

// Makes an empty Form with its own point vector. The readers rely on the fields not set here
// starting at zero: form_lesen tests box against BOX_NONE before storing one, and a circle without
// a radius ends up as RADIUS_CLOSEST.
Result<Form*> form_neu() {
    if (types_init() != 0) return {STATUS_NO_MEMORY, nullptr};
    Result<gc::GcVec*> punkte = gc::vec_new(gc::VEC_REFS);
    if (punkte.status != 0) return {punkte.status, nullptr};
    Result<Form*> r = gc::make<Form>(t_form);
    if (r.status != 0) return r;
    Form* f = r.value;
    // The position defaults to the centre, 50% 50%. stelle_da stays 0, which tells this default
    // from a position that was written out.
    f->stelle_x = 50;
    f->stelle_x_einheit = EINHEIT_PCT;
    f->stelle_y = 50;
    f->stelle_y_einheit = EINHEIT_PCT;
    gc::set(f, &f->punkte, punkte.value);
    return r;
}

uint64_t form_punkte(const Form* f) { return f ? gc::vec_len(f->punkte) : 0; }
// A null Form or an absent point reads as 0, which looks the same as a point at 0. Callers should
// bound i with form_punkte.
double form_punkt_x(const Form* f, uint64_t i) {
    const FormPunkt* p = f ? gc::vec_get_ref<FormPunkt>(f->punkte, i) : nullptr;
    return p ? p->x : 0;
}
double form_punkt_y(const Form* f, uint64_t i) {
    const FormPunkt* p = f ? gc::vec_get_ref<FormPunkt>(f->punkte, i) : nullptr;
    return p ? p->y : 0;
}

// Builds the computed copy by hand, field by field, so a new value field in Form must be added
// here or it is lost. Tokens and position keywords are left out on purpose of the copy; lengths
// need no conversion because reading already made them px or percentages. Null in gives null out
// with status 0.
Result<Form*> form_ohne_token(const Form* f) {
    if (!f) return {0, nullptr};
    Result<Form*> r = form_neu();
    if (r.status != 0) return r;
    Form* c = r.value;
    c->art = f->art;
    c->box = f->box;
    for (int i = 0; i < 4; i++) {
        c->werte[i] = f->werte[i];
        c->einheiten[i] = f->einheiten[i];
        c->auto_[i] = f->auto_[i];
        c->radien_h[i] = f->radien_h[i];
        c->radien_h_einheiten[i] = f->radien_h_einheiten[i];
        c->radien_v[i] = f->radien_v[i];
        c->radien_v_einheiten[i] = f->radien_v_einheiten[i];
    }
    c->rund = f->rund;
    c->radius1_wort = f->radius1_wort;
    c->radius1 = f->radius1;
    c->radius1_einheit = f->radius1_einheit;
    c->radius2_wort = f->radius2_wort;
    c->radius2 = f->radius2;
    c->radius2_einheit = f->radius2_einheit;
    c->stelle_da = f->stelle_da;
    c->stelle_x = f->stelle_x;
    c->stelle_x_einheit = f->stelle_x_einheit;
    c->stelle_y = f->stelle_y;
    c->stelle_y_einheit = f->stelle_y_einheit;
    c->regel = f->regel;
    uint64_t n = form_punkte(f);
    // Points are rebuilt one by one, not shared, so the copy does not keep the source's points, or
    // the tokens they refer to, alive.
    for (uint64_t i = 0; i < n; i++) {
        const FormPunkt* p = gc::vec_get_ref<FormPunkt>(f->punkte, i);
        Result<FormPunkt*> q = punkt_neu();
        if (q.status != 0) return {q.status, nullptr};
        q.value->x = p->x;
        q.value->x_einheit = p->x_einheit;
        q.value->y = p->y;
        q.value->y_einheit = p->y_einheit;
        uint32_t st = gc::vec_push_ref(c->punkte, q.value);
        if (st != 0) return {st, nullptr};
    }
    // The text is copied into a chain of its own, character by character. It is attached only once
    // complete, so a failed push never leaves a Form with half a text.
    if (f->text) {
        uint64_t len = node::chain_len(f->text);
        Result<Chain*> t = node::chain_new();
        if (t.status != 0) return {t.status, nullptr};
        ChainCursor cur;
        node::lauf_start(cur, f->text);
        for (uint64_t i = 0; i < len; i++) {
            Flag fl = node::chain_push(t.value, node::lauf_zeichen(cur));
            if (fl.status != 0) return {fl.status, nullptr};
        }
        gc::set(c, &c->text, t.value);
    }
    return r;
}

// --- Walking and keywords ---

const Cv* non_ws_spitz(const Cv* v, uint64_t i, uint64_t end) {
    // The position is passed by value, so this only looks ahead: the caller's index stays put
    // until non_ws_kid consumes the item. Null means that nothing but blanks is left.
    for (; i < end; i++) {
        const Cv* k = cvk::kid(v, i);
        if (k && !cvk::is_ws(k)) return k;
    }
    return nullptr;
}

// The consuming counterpart of non_ws_spitz. It leaves *i one past the returned kid, or at end
// when it returns null, so repeated calls walk the arguments once.
const Cv* non_ws_kid(const Cv* v, uint64_t* i, uint64_t end) {
    for (; *i < end; (*i)++) {
        const Cv* k = cvk::kid(v, *i);
        if (k && !cvk::is_ws(k)) {
            (*i)++;
            return k;
        }
    }
    return nullptr;
}

// Looks ahead like non_ws_spitz, but over the top-level components of a property value, indexed by
// cascade::wert_at, where non_ws_spitz walks the kids of one function.
const Cv* wert_ws_spitz(const Cv* value, uint64_t i, uint64_t end) {
    for (; i < end; i++) {
        const Cv* k = cascade::wert_at(value, i);
        if (k && !cvk::is_ws(k)) return k;
    }
    return nullptr;
}

// Consumes a top-level component. Its index belongs to wert_count and must not be mixed with the
// kid index used inside a function.
const Cv* wert_ws_kid(const Cv* value, uint64_t* i, uint64_t end) {
    for (; *i < end; (*i)++) {
        const Cv* k = cascade::wert_at(value, *i);
        if (k && !cvk::is_ws(k)) {
            (*i)++;
            return k;
        }
    }
    return nullptr;
}

bool ist_wort(const Cv* v, const char* word, uint64_t len) {
    // The kind is tested first, so a quoted string with the same letters is no keyword. Callers
    // pass on the null they get at the end of the arguments and count on cvk::is refusing it.
    return cvk::is(v, cvk::IDENT) && cascade::chain_is_word(v->value, word, len);
}

// Converts a number's text by hand: sign, digits, fraction, exponent, stopping at the first
// character that does not fit. For "-1.5e2", v becomes 1, then 1.5, the exponent 2 scales it to
// 150, and the sign gives -150. Empty text gives 0.
double kette_zahl(const Chain* c) {
    uint64_t n = node::chain_len(c);
    uint64_t i = 0;
    auto at = [&](uint64_t k) { return node::chain_at(c, k); };
    auto digit = [](uint32_t u) { return u >= '0' && u <= '9'; };
    double sign = 1;
    if (i < n && at(i) == '-') {
        sign = -1;
        i++;
    } else if (i < n && at(i) == '+') {
        i++;
    }
    double v = 0;
    while (i < n && digit(at(i))) v = v * 10 + double(at(i++) - '0');
    if (i < n && at(i) == '.') {
        i++;
        // w is the weight of the next decimal place: ".25" adds 2 * 0.1 and then 5 * 0.01.
        double w = 0.1;
        while (i < n && digit(at(i))) {
            v += double(at(i++) - '0') * w;
            w *= 0.1;
        }
    }
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        i++;
        bool neg = false;
        if (i < n && (at(i) == '-' || at(i) == '+')) neg = at(i++) == '-';
        // As for every CSS number: exponent digits are taken only while the exponent is below
        // EXPONENT_STOP, so it never exceeds 999 however many digits follow.
        uint32_t k = 0;
        while (i < n && digit(at(i))) {
            if (k < EXPONENT_STOP) k = k * 10 + (at(i) - '0');
            // Moves on even when the digit was not taken, so "1e1234" stops growing at 123 but
            // still consumes the 4.
            i++;
        }
        double p = 1;
        // With a large exponent p can reach infinity. Dividing by it gives 0; multiplying gives
        // infinity, or NaN for a zero mantissa. That is why laenge_lesen bounds its result.
        for (uint32_t z = 0; z < k; z++) p *= 10;
        v = neg ? v / p : v * p;
    }
    return v * sign;
}

// Answers how many px one unit is worth. The caller multiplies, so the number itself is not looked
// at here.
Faktor einheit_faktor(const Cv* v, double em, double rem) {
    const Chain* u = cvk::unit(v);
    struct U {
        const char* w;
        uint8_t n;
        double f;
    };
    // Absolute units follow from 96 px to the inch: 12pt is 12 * 96 / 72 = 16 px. Relative ones
    // use the sizes passed in, which is why the table is built per call; ex and ch are taken as
    // half an em.
    const U table[] = {{"px", 2, 1},           {"pt", 2, 96.0 / 72.0}, {"pc", 2, 16},         {"in", 2, 96},
                       {"cm", 2, 96.0 / 2.54}, {"mm", 2, 96.0 / 25.4}, {"q", 1, 96.0 / 101.6}, {"em", 2, em},
                       {"rem", 3, rem},        {"ex", 2, em * 0.5},    {"ch", 2, em * 0.5}};
    for (const U& e : table)
        if (cascade::chain_is_word(u, e.w, e.n)) return {true, e.f};
    // A unit outside the table, such as vw, makes the whole length invalid.
    return {false, 0};
}

namespace {

// The length before its bound: a calc() may pass through infinity or NaN on its way.
Laenge laenge_roh(const Cv* v, double em, double rem) {
    // Readers hand over null when an argument is missing, so this switch relies on cvk::kind
    // accepting it and on the default branch rejecting it.
    switch (cvk::kind(v)) {
        case cvk::DIMENSION: {
            Faktor f = einheit_faktor(v, em, rem);
            if (!f.ok) return {false, 0, 0};
            return {true, kette_zahl(v->value) * f.faktor, EINHEIT_PX};
        }
        case cvk::PERCENTAGE:
            return {true, kette_zahl(v->value), EINHEIT_PCT};
        case cvk::NUMBER:
            // A number without a unit is a length only when it is zero: "0" becomes 0px, "5" is
            // refused.
            if (kette_zahl(v->value) != 0) return {false, 0, 0};
            return {true, 0, EINHEIT_PX};
        case cvk::FUNCTION: {
            if (!fn(v, "calc")) return {false, 0, 0};
            double px = 0, pct = 0;
            bool has_px = false, has_pct = false;
            if (!calc_lesen(v, 0, em, rem, &px, &pct, &has_px, &has_pct)) return {false, 0, 0};
            // Laenge holds one value with one unit, so a sum of both kinds, such as calc(10px +
            // 5%), cannot be represented and is rejected.
            if (has_px && has_pct) return {false, 0, 0};
            if (has_pct) return {true, pct, EINHEIT_PCT};
            return {true, px, EINHEIT_PX};
        }
        default:
            return {false, 0, 0};
    }
}

}  // namespace

Laenge laenge_lesen(const Cv* v, double em, double rem) {
    Laenge l = laenge_roh(v, em, rem);
    // Bounding happens once, after unit conversion and calc(), so intermediate results are free to
    // overflow. A failed length is bounded too; callers look at ok first.
    l.wert = zahl_begrenzt(l.wert);
    return l;
}

// Adds the terms of a calc() or bracket to *px and *pct, keeping lengths and percentages apart.
// The caller must start the totals at 0 and the flags at false, since they are only added to or
// set here. After a false return they may hold a partial sum.
bool calc_lesen(const Cv* v, uint32_t tiefe, double em, double rem, double* px, double* pct, bool* has_px,
                bool* has_pct) {
    // The outer calc() is depth 0, so eight levels of nesting inside it are read and a ninth
    // fails. This bounds the recursion on deeply nested input.
    if (tiefe > CALC_TIEFE) return false;
    uint64_t n = cvk::count(v);
    double s = 1;
    bool erster = true;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cvk::kid(v, i);
        uint32_t kind = cvk::kind(k);
        if (kind == cvk::WHITESPACE) continue;
        if (kind == cvk::DELIM) {
            uint32_t c = node::chain_at(k->value, 0);
            if (c == '+') {
                s = 1;
            } else if (c == '-') {
                s = -1;
            } else if (c == '*' || c == '/') {
                i++;
                const Cv* z = non_ws_kid(v, &i, n);
                i--;  // the loop steps past the number
                if (!cvk::is(z, cvk::NUMBER)) return false;
                double x = kette_zahl(z->value);
                if (c == '*') {
                    *px *= x;
                    *pct *= x;
                } else {
                    // Division by zero makes the calc() invalid instead of producing infinity.
                    if (x == 0) return false;
                    *px /= x;
                    *pct /= x;
                }
            } else {
                return false;
            }
            continue;
        }
        double tpx = 0, tpct = 0;
        bool thpx = false, thpct = false;
        if (kind == cvk::DIMENSION) {
            Faktor f = einheit_faktor(k, em, rem);
            if (!f.ok) return false;
            tpx = kette_zahl(k->value) * f.faktor;
            thpx = true;
        } else if (kind == cvk::PERCENTAGE) {
            tpct = kette_zahl(k->value);
            thpct = true;
        } else if (kind == cvk::NUMBER) {
            tpx = kette_zahl(k->value);
            if (tpx != 0 && !erster) return false;
            thpx = true;
        } else if (kind == cvk::PAREN_BLOCK || kind == cvk::FUNCTION) {
            // The bracket sums into its own tpx and tpct, and the pending sign then applies to its
            // total: 10px - (2px + 3px) adds -5 to 10 and gives 5.
            if (!calc_lesen(k, tiefe + 1, em, rem, &tpx, &tpct, &thpx, &thpct)) return false;
        } else {
            return false;
        }
        *px += tpx * s;
        *pct += tpct * s;
        // The flags record which kinds appeared, not whether their sum is nonzero. So calc(0%)
        // stays a percentage, and 10px - 10px + 5% still counts as mixed.
        if (thpx) *has_px = true;
        if (thpct) *has_pct = true;
        // A sign holds for one term only.
        s = 1;
        erster = false;
    }
    return true;
}

Stellwort stellwort(const Cv* v) {
    // Each keyword becomes a percentage of its axis: left and top 0, right and bottom 100, center
    // 50. The axis number lets stelle_lesen sort words written in either order; center has axis 0
    // because it fits both.
    if (wort(v, "left")) return {true, 1, 0, STELLE_LEFT};
    if (wort(v, "right")) return {true, 1, 100, STELLE_RIGHT};
    if (wort(v, "top")) return {true, 2, 0, STELLE_TOP};
    if (wort(v, "bottom")) return {true, 2, 100, STELLE_BOTTOM};
    if (wort(v, "center")) return {true, 0, 50, STELLE_CENTER};
    return {false, 0, 0, 0};
}

bool stelle_lesen(const Cv* fnv, uint64_t* i, uint64_t end, Form* f, double em, double rem) {
    struct Teil {
        double wert;
        uint32_t einheit;
        uint32_t wort;
        const Cv* token;
        bool gesetzt;
    };
    // Both axes start at 50%, so a lone value leaves the other one centred: "at top" gives x 50%
    // and y 0%.
    Teil x{50, EINHEIT_PCT, STELLE_KEIN, nullptr, false};
    Teil y = x;
    uint32_t teile = 0;
    for (;;) {
        const Cv* k = non_ws_spitz(fnv, *i, end);
        if (!k) break;
        Stellwort w = stellwort(k);
        if (w.passt) {
            Teil t{w.prozent, EINHEIT_PCT, w.wort, nullptr, true};
            // A word with an axis goes to that axis wherever it stands, so "top left" and "left
            // top" give the same result. Naming one axis twice, as in "left right", is invalid.
            if (w.achse == 1) {
                if (x.gesetzt) return false;
                x = t;
            } else if (w.achse == 2) {
                if (y.gesetzt) return false;
                // A center in first place is put on x. A later one takes the axis still free: y in
                // "left center", x in "top center".
                y = t;
            } else if (!x.gesetzt && teile == 0) {
                x = t;
            } else if (y.gesetzt) {
                if (x.gesetzt) return false;
                x = t;
            } else {
                y = t;
            }
        } else {
            Laenge l = laenge_lesen(k, em, rem);
            if (!l.ok) return false;
            // A length keeps its component value as token, while a keyword keeps its word code and
            // a null token.
            Teil t{l.wert, l.einheit, STELLE_KEIN, k, true};
            if (teile == 0) x = t;
            else if (teile == 1) y = t;
            else return false;
        }
        // The item is consumed only after it has been understood, and a third one is refused.
        non_ws_kid(fnv, i, end);
        teile++;
        if (teile > 2) return false;
    }
    // Nothing after "at" is an error. The Form is written only below this point, so a rejected
    // position leaves its defaults untouched.
    if (teile == 0) return false;
    f->stelle_da = 1;
    f->stelle_x = x.wert;
    f->stelle_x_einheit = x.einheit;
    f->stelle_x_wort = x.wort;
    setze_token(f, &f->stelle_x_token, x.token);
    f->stelle_y = y.wert;
    f->stelle_y_einheit = y.einheit;
    f->stelle_y_wort = y.wort;
    setze_token(f, &f->stelle_y_token, y.token);
    return true;
}

// Expands one to four values to four in the manner of CSS sides: a missing third copies the first,
// a missing fourth copies the second. For n = 3, {1, 2, 3} becomes {1, 2, 3, 2}. Both arrays need
// room for four, and n = 4 changes nothing.
void vier_fuellen(double* w, uint32_t* e, uint32_t n) {
    if (n == 1) {
        w[1] = w[2] = w[3] = w[0];
        e[1] = e[2] = e[3] = e[0];
    } else if (n == 2) {
        w[2] = w[0];
        w[3] = w[1];
        e[2] = e[0];
        e[3] = e[1];
    } else if (n == 3) {
        w[3] = w[1];
        e[3] = e[1];
    }
}

// Repeats the copying of vier_fuellen for the tokens. The two must stay in step, or a filled-in
// value would be paired with another value's token.
void vier_fuellen_t(const Cv** t, uint32_t n) {
    if (n == 1) {
        t[1] = t[2] = t[3] = t[0];
    } else if (n == 2) {
        t[2] = t[0];
        t[3] = t[1];
    } else if (n == 3) {
        t[3] = t[1];
    }
}

// --- Shapes ---

uint32_t box_lesen(const Cv* v) {
    if (wort(v, "border-box")) return BOX_BORDER;
    if (wort(v, "padding-box")) return BOX_PADDING;
    if (wort(v, "content-box")) return BOX_CONTENT;
    if (wort(v, "margin-box")) return BOX_MARGIN;
    if (wort(v, "fill-box")) return BOX_FILL;
    if (wort(v, "stroke-box")) return BOX_STROKE;
    if (wort(v, "view-box")) return BOX_VIEW;
    // Not an error in itself: form_lesen takes this answer to mean that the component has to be a
    // shape.
    return BOX_NONE;
}

bool rundung_ist_null(const Form* f) {
    // Units are ignored, since zero px and zero percent both round nothing.
    for (int i = 0; i < 4; i++)
        if (f->radien_h[i] != 0 || f->radien_v[i] != 0) return false;
    return true;
}

bool kette_hat_zeichen(const Chain* c) {
    uint64_t n = node::chain_len(c);
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::lauf_zeichen(cur);
        // Blanks are space, tab, line feed, carriage return and form feed. path_lesen uses this to
        // refuse a string that is empty or holds nothing else.
        if (u != 0x20 && u != 0x09 && u != 0x0A && u != 0x0D && u != 0x0C) return true;
    }
    return false;
}

bool radien_lesen(const Cv* f, uint64_t* i, uint64_t end, Form* form, double em, double rem) {
    double w[4];
    uint32_t e[4];
    const Cv* t[4];
    if (vier_lesen(f, i, end, w, e, t, em, rem) == 0) return false;
    for (int k = 0; k < 4; k++) {
        // The first group sets both radii of a corner; a second group after "/" overwrites only
        // the vertical ones. "10px 20px / 5px" gives horizontal 10, 20, 10, 20 and vertical 5, 5,
        // 5, 5.
        form->radien_h[k] = form->radien_v[k] = w[k];
        form->radien_h_einheiten[k] = form->radien_v_einheiten[k] = e[k];
        setze_token(form, &form->radien_h_token[k], t[k]);
        setze_token(form, &form->radien_v_token[k], t[k]);
    }
    // vier_lesen stops only at a "/" or at the end, so without a "/" the arguments are used up
    // here.
    if (!cascade::is_solidus(non_ws_spitz(f, *i, end))) return true;
    non_ws_kid(f, i, end);
    if (vier_lesen(f, i, end, w, e, t, em, rem) == 0) return false;
    if (non_ws_spitz(f, *i, end) != nullptr) return false;  // a second "/"
    for (int k = 0; k < 4; k++) {
        form->radien_v[k] = w[k];
        form->radien_v_einheiten[k] = e[k];
        setze_token(form, &form->radien_v_token[k], t[k]);
    }
    return true;
}

Radius radius_lesen(const Cv* v, double em, double rem) {
    // Keywords carry no length and no token; wort tells the caller whether wert and einheit mean
    // anything.
    if (wort(v, "closest-side")) return {true, RADIUS_CLOSEST, 0, 0, nullptr};
    if (wort(v, "farthest-side")) return {true, RADIUS_FARTHEST, 0, 0, nullptr};
    Laenge l = laenge_positiv(v, em, rem);
    if (!l.ok) return {false, 0, 0, 0, nullptr};
    return {true, RADIUS_LAENGE, l.wert, l.einheit, v};
}

bool inset_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    double w[4];
    uint32_t e[4];
    const Cv* t[4];
    uint32_t n = 0;
    for (;;) {
        const Cv* k = non_ws_spitz(f, i, end);
        // Offsets run up to "round" or the end. They are read with laenge_lesen because, unlike
        // radii, they may be negative.
        if (!k || wort(k, "round")) break;
        if (n == 4) return false;
        Laenge l = laenge_lesen(k, em, rem);
        if (!l.ok) return false;
        non_ws_kid(f, &i, end);
        w[n] = l.wert;
        e[n] = l.einheit;
        t[n] = k;
        n++;
    }
    if (n == 0) return false;
    vier_fuellen(w, e, n);
    vier_fuellen_t(t, n);
    for (int k = 0; k < 4; k++) {
        form->werte[k] = w[k];
        form->einheiten[k] = e[k];
        setze_token(form, &form->token[k], t[k]);
    }
    // The loop above ends only at "round" or at the end, so whatever is left here begins with
    // "round".
    if (non_ws_spitz(f, i, end)) {
        non_ws_kid(f, &i, end);  // "round"
        if (!radien_lesen(f, &i, end, form, em, rem)) return false;
        // Set whenever "round" was written, even with zero radii, whereas rundung_dahinter sets it
        // only for a radius other than zero.
        form->rund = 1;
    }
    if (non_ws_spitz(f, i, end)) return false;
    // The kind is stored last. After a false return the Form may be partly filled and has to be
    // dropped, as form_lesen does.
    form->art = ART_INSET;
    return true;
}

bool circle_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    const Cv* k = non_ws_spitz(f, i, end);
    // The radius is optional; anything but "at" in first place must be one. Without it
    // radius1_wort keeps its initial zero, RADIUS_CLOSEST.
    if (k && !wort(k, "at")) {
        Radius r = radius_lesen(k, em, rem);
        if (!r.ok) return false;
        non_ws_kid(f, &i, end);
        form->radius1_wort = r.wort;
        form->radius1 = r.wert;
        form->radius1_einheit = r.einheit;
        setze_token(form, &form->radius1_token, r.token);
    }
    if (non_ws_spitz(f, i, end)) {
        if (!wort(non_ws_kid(f, &i, end), "at")) return false;
        if (!stelle_lesen(f, &i, end, form, em, rem)) return false;
    }
    form->art = ART_CIRCLE;
    return true;
}

bool ellipse_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    const Cv* k = non_ws_spitz(f, i, end);
    if (k && !wort(k, "at")) {
        Radius r1 = radius_lesen(k, em, rem);
        if (!r1.ok) return false;
        non_ws_kid(f, &i, end);
        // An ellipse takes two radii or none. With just one, the peek gives null or "at", neither
        // of which reads as a radius, so ellipse(10px) is invalid.
        Radius r2 = radius_lesen(non_ws_spitz(f, i, end), em, rem);
        if (!r2.ok) return false;
        non_ws_kid(f, &i, end);
        form->radius1_wort = r1.wort;
        form->radius1 = r1.wert;
        form->radius1_einheit = r1.einheit;
        setze_token(form, &form->radius1_token, r1.token);
        form->radius2_wort = r2.wort;
        form->radius2 = r2.wert;
        form->radius2_einheit = r2.einheit;
        setze_token(form, &form->radius2_token, r2.token);
    }
    if (non_ws_spitz(f, i, end)) {
        if (!wort(non_ws_kid(f, &i, end), "at")) return false;
        if (!stelle_lesen(f, &i, end, form, em, rem)) return false;
    }
    form->art = ART_ELLIPSE;
    return true;
}

// Reads an optional fill rule, an optional "round" radius, and then the points. It answers a
// Result because it allocates a record for each point: a nonzero status is a failed allocation,
// while {0, false} is invalid input.
Result<bool> polygon_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    bool prefix = false;
    const Cv* k = non_ws_spitz(f, i, end);
    if (wort(k, "nonzero") || wort(k, "evenodd")) {
        form->regel = wort(k, "evenodd") ? REGEL_EVENODD : REGEL_NONZERO;
        non_ws_kid(f, &i, end);
        prefix = true;
    }
    if (wort(non_ws_spitz(f, i, end), "round")) {
        non_ws_kid(f, &i, end);
        const Cv* r = non_ws_kid(f, &i, end);
        Laenge l = laenge_lesen(r, em, rem);
        // The corner radius must be a plain length: negative values and percentages are refused.
        if (!l.ok || l.wert < 0 || l.einheit == EINHEIT_PCT) return {0, false};
        // A zero radius is accepted but not stored, so rund stays 0 and the Form equals one read
        // without "round". Only the first horizontal slot is used for a polygon.
        if (l.wert != 0) {
            form->rund = 1;
            form->radien_h[0] = l.wert;
            form->radien_h_einheiten[0] = l.einheit;
            setze_token(form, &form->radien_h_token[0], r);
        }
        prefix = true;
    }
    // One comma closes the whole prefix, as in "evenodd round 5px, 0 0". Without a prefix the
    // points start at once and no comma is expected.
    if (prefix && !cvk::is(non_ws_kid(f, &i, end), cvk::COMMA)) return {0, false};
    for (;;) {  // every point consumes at least two kids
        const Cv* kx = non_ws_kid(f, &i, end);
        Laenge x = laenge_lesen(kx, em, rem);
        if (!x.ok) return {0, false};
        const Cv* ky = non_ws_kid(f, &i, end);
        Laenge y = laenge_lesen(ky, em, rem);
        if (!y.ok) return {0, false};
        Result<FormPunkt*> p = punkt_neu();
        if (p.status != 0) return {p.status, false};
        p.value->x = x.wert;
        p.value->x_einheit = x.einheit;
        gc::set(p.value, &p.value->x_token, kx);
        p.value->y = y.wert;
        p.value->y_einheit = y.einheit;
        gc::set(p.value, &p.value->y_token, ky);
        uint32_t st = gc::vec_push_ref(form->punkte, p.value);
        if (st != 0) return {st, false};
        // The end of the arguments closes the list. After a trailing comma the loop looks for
        // another x, finds nothing and fails.
        const Cv* sep = non_ws_kid(f, &i, end);
        if (!sep) break;
        if (!cvk::is(sep, cvk::COMMA)) return {0, false};
    }
    form->art = ART_POLYGON;
    return {0, true};
}

bool path_lesen(const Cv* f, Form* form, double em, double rem) {
    (void)em;
    (void)rem;
    uint64_t i = 0, end = cvk::count(f);
    const Cv* k = non_ws_kid(f, &i, end);
    if (!k) return false;
    if (wort(k, "nonzero") || wort(k, "evenodd")) {
        // Only evenodd needs storing, because nonzero is the value regel starts with.
        if (wort(k, "evenodd")) form->regel = REGEL_EVENODD;
        if (!cvk::is(non_ws_kid(f, &i, end), cvk::COMMA)) return false;
        k = non_ws_kid(f, &i, end);
        if (!k) return false;
    }
    if (!cvk::is(k, cvk::STRING) || !kette_hat_zeichen(k->value)) return false;
    if (non_ws_spitz(f, i, end)) return false;
    // The Form refers to the chain of the parsed string itself; form_ohne_token later gives the
    // computed copy its own.
    gc::set(form, &form->text, k->value);
    form->art = ART_PATH;
    return true;
}

// Reads what may follow the four values of xywh() and rect(): nothing at all, or "round" with
// radii up to the end.
bool rundung_dahinter(const Cv* f, uint64_t* i, uint64_t end, Form* form, double em, double rem) {
    const Cv* k = non_ws_kid(f, i, end);
    if (!k) return true;
    if (!wort(k, "round")) return false;
    if (!radien_lesen(f, i, end, form, em, rem)) return false;
    // Radii that are all zero count as no rounding, so "round 0" gives the same rund as leaving it
    // out.
    form->rund = rundung_ist_null(form) ? 0 : 1;
    return non_ws_spitz(f, *i, end) == nullptr;
}

bool xywh_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    for (int n = 0; n < 4; n++) {
        const Cv* k = non_ws_kid(f, &i, end);
        Laenge l = laenge_lesen(k, em, rem);
        // The first two values are a position and may be negative; the last two are a size and may
        // not.
        if (!l.ok || (n >= 2 && l.wert < 0)) return false;
        form->werte[n] = l.wert;
        form->einheiten[n] = l.einheit;
        setze_token(form, &form->token[n], k);
    }
    if (!rundung_dahinter(f, &i, end, form, em, rem)) return false;
    form->art = ART_XYWH;
    return true;
}

bool rect4_lesen(const Cv* f, Form* form, double em, double rem) {
    uint64_t i = 0, end = cvk::count(f);
    for (int n = 0; n < 4; n++) {
        const Cv* k = non_ws_kid(f, &i, end);
        if (wort(k, "auto")) {
            // An auto edge is marked in auto_ and holds 0px without a token, so readers must check
            // the flag before using the number.
            form->auto_[n] = 1;
            form->werte[n] = 0;
            form->einheiten[n] = EINHEIT_PX;
            continue;
        }
        Laenge l = laenge_lesen(k, em, rem);
        if (!l.ok) return false;
        form->werte[n] = l.wert;
        form->einheiten[n] = l.einheit;
        setze_token(form, &form->token[n], k);
    }
    if (!rundung_dahinter(f, &i, end, form, em, rem)) return false;
    form->art = ART_RECT;
    return true;
}

// Picks the reader by function name. The Form should be fresh, since the readers write only what
// they find and leave the rest at its defaults. Just polygon() can fail to allocate, so the
// others' plain bool is wrapped with status 0.
Result<bool> grundform_lesen(const Cv* f, Form* form, double em, double rem) {
    if (!cvk::is(f, cvk::FUNCTION)) return {0, false};
    if (fn(f, "inset")) return {0, inset_lesen(f, form, em, rem)};
    if (fn(f, "circle")) return {0, circle_lesen(f, form, em, rem)};
    if (fn(f, "ellipse")) return {0, ellipse_lesen(f, form, em, rem)};
    if (fn(f, "polygon")) return polygon_lesen(f, form, em, rem);
    if (fn(f, "path")) return {0, path_lesen(f, form, em, rem)};
    if (fn(f, "xywh")) return {0, xywh_lesen(f, form, em, rem)};
    if (fn(f, "rect")) return {0, rect4_lesen(f, form, em, rem)};
    return {0, false};
}

// --- The three properties ---

Result<Form*> form_lesen(const Cv* value, double em, double rem) {
    // Here and below, null with status 0 means that the value is invalid; a nonzero status means
    // that an allocation failed.
    if (!value) return {0, nullptr};
    uint64_t i = 0, end = cascade::wert_count(value);
    const Cv* first = wert_ws_spitz(value, i, end);
    if (!first) return {0, nullptr};
    Result<Form*> r = form_neu();
    if (r.status != 0) return r;
    Form* f = r.value;
    if (wort(first, "none") || cvk::is(first, cvk::URL) || fn(first, "url")) {
        wert_ws_kid(value, &i, end);
        // none and a URL must stand alone, so even a reference box after them is invalid.
        if (wert_ws_spitz(value, i, end)) return {0, nullptr};
        if (wort(first, "none")) {
            f->art = ART_NONE;
            return r;
        }
        const Chain* text = first->value;
        // A URL comes either as one token holding its text or as a url() function whose text is a
        // quoted string among its kids.
        if (first->kind == cvk::FUNCTION) {
            uint64_t k = 0;
            const Cv* s = non_ws_kid(first, &k, cvk::count(first));
            if (!cvk::is(s, cvk::STRING)) return {0, nullptr};
            text = s->value;
        }
        f->art = ART_URL;
        gc::set(f, &f->text, const_cast<Chain*>(text));
        return r;
    }
    bool shape = false;
    // One shape and one box may come in either order: "circle(5px) border-box" and "border-box
    // circle(5px)" read alike. A second box or a second shape is invalid.
    for (const Cv* k = wert_ws_kid(value, &i, end); k; k = wert_ws_kid(value, &i, end)) {
        uint32_t box = box_lesen(k);
        if (box != BOX_NONE) {
            if (f->box != BOX_NONE) return {0, nullptr};
            f->box = box;
            continue;
        }
        if (!cvk::is(k, cvk::FUNCTION) || shape) return {0, nullptr};
        Result<bool> ok = grundform_lesen(k, f, em, rem);
        if (ok.status != 0) return {ok.status, nullptr};
        if (!ok.value) return {0, nullptr};
        shape = true;
    }
    // At least one component was read and nothing else gets through the loop, so without a shape
    // there must have been a box.
    if (!shape) f->art = ART_BOX;
    return r;
}

Result<Form*> form_lesen_clip(const Cv* value, double em, double rem) {
    if (!value) return {0, nullptr};
    uint64_t i = 0, end = cascade::wert_count(value);
    const Cv* v = wert_ws_kid(value, &i, end);
    // The clip property takes exactly one component, either auto or rect().
    if (!v || wert_ws_spitz(value, i, end)) return {0, nullptr};
    Result<Form*> r = form_neu();
    if (r.status != 0) return r;
    Form* f = r.value;
    if (wort(v, "auto")) {
        f->art = ART_AUTO;
        return r;
    }
    if (!fn(v, "rect")) return {0, nullptr};
    uint64_t k = 0, n = cvk::count(v);
    for (int p = 0; p < 4; p++) {
        const Cv* part = non_ws_kid(v, &k, n);
        if (wort(part, "auto")) {
            // The number and unit stay at their initial zero, as 0px.
            f->auto_[p] = 1;
        } else {
            Laenge l = laenge_lesen(part, em, rem);
            // Percentages are refused here, although the rect() of clip-path accepts them.
            if (!l.ok || l.einheit == EINHEIT_PCT) return {0, nullptr};
            f->werte[p] = l.wert;
            f->einheiten[p] = EINHEIT_PX;
        }
        // A comma is required after each of the first three edges; this sets the form apart from
        // the blank-separated rect4_lesen. "rect(0, 10px, 20px, auto)" passes, and the check after
        // the loop refuses a fifth edge.
        if (p < 3 && !cvk::is(non_ws_kid(v, &k, n), cvk::COMMA)) return {0, nullptr};
    }
    if (non_ws_spitz(v, k, n)) return {0, nullptr};
    f->art = ART_RECT_ALT;
    return r;
}

uint32_t regel_lesen(const Cv* value) {
    uint64_t i = 0, end = cascade::wert_count(value);
    const Cv* v = wert_ws_kid(value, &i, end);
    // An empty value or a second component is as invalid as an unknown word.
    if (!v || wert_ws_spitz(value, i, end)) return REGEL_UNGUELTIG;
    if (wort(v, "nonzero")) return REGEL_NONZERO;
    if (wort(v, "evenodd")) return REGEL_EVENODD;
    return REGEL_UNGUELTIG;
}

Result<bool> form_ist_gueltig(const Cv* value) {
    // Checks by building a whole Form and dropping it, with em and rem both taken as 16 px. A
    // caller must look at the status first, because a failed allocation also answers false.
    Result<Form*> r = form_lesen(value, 16, 16);
    return {r.status, r.status == 0 && r.value != nullptr};
}

}  // namespace clip
