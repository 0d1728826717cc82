// Grid templates, grid lines, the placement shorthands and basic shapes over arbitrary value text:
// every number they keep must be finite and within its bound, a shape written out must read back
// and write the same text again, and interpolation must keep the bounds for any progress.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "css/cascade_decl.h"
#include "css/cascade_style.h"
#include "css/cascade_values.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"
#include "foundation/mem.h"

namespace {

// Turns the input into one value list and drives it through the grid readers, the shape readers
// and the full style computation, aborting on the first broken rule. The first byte chooses an
// interpolation progress; the remaining bytes become code points 0 to 255. The parsed tree is
// shared by grid and shapes, while computed_style starts from the code points again, because it
// has to put a property name and a colon before them. Shapes are also written out, decoded from
// UTF-8 and parsed again, so that the two texts can be compared.
constexpr size_t MAX_INPUT = 4096;
constexpr double BOUND = cascade::STYLE_NUMBER_MAX;

void check(bool ok) {
    if (!ok) abort();
}

void bounded(double x) { check(std::isfinite(x) && std::fabs(x) <= BOUND); }

// Returns null when parsing fails. The token store is freed before the tree is handed back, so
// callers work with the tree alone.
Cv* parse_cps(const uint32_t* cps, size_t n) {
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps, n);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    return r.status == 0 ? r.value : nullptr;
}

// The writer's UTF-8 back into code points; false when it does not fit.
bool decode(const Buf& b, uint32_t* out, size_t* n) {
    size_t k = 0;
    for (uint64_t i = 0; i < b.len;) {
        // Checked before each code point is stored, so k stays within the 16384 entries the caller
        // provides. A false answer makes round_trip skip the comparison rather than fail.
        if (k == MAX_INPUT * 4) return false;
        uint8_t c = b.ptr[i];
        uint32_t cp = c, extra = 0;
        // Tests the longest form first, since each lower threshold would also accept the longer
        // lead bytes. For E2 82 AC the lead gives 2 with two bytes to follow; shifting in 0x02
        // makes 0x82, and then 0x2C makes 0x20AC.
        if (c >= 0xF0) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        // A continuation byte (0x80 to 0xBF) at the start of a sequence means the writer produced
        // broken UTF-8, which aborts instead of returning false.
        check(c < 0x80 || c >= 0xC0);
        i++;
        for (uint32_t e = 0; e < extra; e++, i++) {
            check(i < b.len && (b.ptr[i] & 0xC0) == 0x80);
            cp = cp << 6 | (b.ptr[i] & 0x3F);
        }
        out[k++] = cp;
    }
    *n = k;
    return true;
}

// The four-entry arrays, radii and position are tested whatever the kind of shape, so a reader
// must leave bounded values even in fields that the shape does not use.
void form_bounded(const Form* f) {
    if (!f) return;
    check(f->art <= clip::ART_RECT && f->box <= clip::BOX_VIEW);
    for (int i = 0; i < 4; i++) {
        bounded(f->werte[i]);
        bounded(f->radien_h[i]);
        bounded(f->radien_v[i]);
    }
    bounded(f->radius1);
    bounded(f->radius2);
    bounded(f->stelle_x);
    bounded(f->stelle_y);
    for (uint64_t i = 0; i < clip::form_punkte(f); i++) {
        bounded(clip::form_punkt_x(f, i));
        bounded(clip::form_punkt_y(f, i));
    }
}

std::string_view text(const Buf& b) { return {reinterpret_cast<const char*>(b.ptr), size_t(b.len)}; }

// Writes f, reads the text back with the same reader and checks that it writes the same again.
void round_trip(const Form* f, bool computed, bool is_clip) {
    static uint32_t cps[MAX_INPUT * 4];
    Buf first, second;
    mem::buf_init(first);
    mem::buf_init(second);
    clip::form_schreiben(first, f);
    size_t n = 0;
    if (decode(first, cps, &n)) {
        Cv* again = parse_cps(cps, n);
        Result<Form*> r = is_clip ? clip::form_lesen_clip(again, 16, 16) : clip::form_lesen(again, 16, 16);
        // A nonzero status is let through; what fails here is a reader that reports success and
        // yet finds no shape.
        check(r.status != 0 || r.value != nullptr);  // what was written reads back
        if (r.value) {
            form_bounded(r.value);
            const Form* g = r.value;
            // The first text came from a form that had passed through form_ohne_token, so the
            // reread form takes the same step before it is written. Without it the texts could
            // differ for that reason alone.
            if (computed) g = clip::form_ohne_token(r.value).value;
            clip::form_schreiben(second, g);
            check(text(first) == text(second));
        }
    }
    mem::buf_free(first);
    mem::buf_free(second);
}

// Runs everything once per reader, form_lesen and then form_lesen_clip. The form as read makes the
// round trip first, then the one form_ohne_token derives from it. A reader that yields no form
// just ends its own pass.
void shapes(const Cv* list, double t) {
    for (int is_clip = 0; is_clip < 2; is_clip++) {
        Result<Form*> r = is_clip ? clip::form_lesen_clip(list, 16, 16) : clip::form_lesen(list, 16, 16);
        if (!r.value) continue;
        form_bounded(r.value);
        round_trip(r.value, false, is_clip);
        Result<Form*> c = clip::form_ohne_token(r.value);
        if (!c.value) continue;
        form_bounded(c.value);
        round_trip(c.value, true, is_clip);
        check(clip::form_gleich(c.value, c.value));  // bounded numbers are never NaN
        // Here t may be NaN, infinite or as large as 1e300 in either direction, yet a mix that is
        // returned must still be bounded. A null result is skipped.
        Result<Form*> m = clip::form_mischen(c.value, r.value, t);
        if (m.value) form_bounded(m.value);
        m = clip::form_mischen(c.value, c.value, t);
        if (m.value) {
            form_bounded(m.value);
            // Mixing a form with itself may return a different record only if form_gleiche_gestalt
            // accepts the pair; otherwise the result must be the very same pointer.
            check(clip::form_gleiche_gestalt(c.value, c.value) || m.value == c.value);
        }
    }
}

void grid_line_bounded(const Cv* v) {
    uint32_t kind = 0;
    double number = 0;
    Chain* name = nullptr;
    if (!cascade::parse_grid_line(v, &kind, &number, &name)) return;
    check(kind <= track::LINE_SPAN_NAME);
    check(std::isfinite(number) && std::fabs(number) <= cascade::GRID_LINE_MAX);
    // A plain line number is a whole number other than zero: 2 and -1 pass, 0 and 1.5 abort.
    if (kind == track::LINE_NUMBER) check(number != 0 && number == std::trunc(number));
    if (kind == track::LINE_SPAN) check(number >= 1);
    // Relies on the order of the LINE_ constants: kinds from LINE_NAME up must carry a name and
    // lower ones must not, so a new kind has to be numbered on the right side.
    check((name != nullptr) == (kind >= track::LINE_NAME));
}

void grid(const Cv* list) {
    Result<TrackList*> l = cascade::parse_track_list(list, 16, 16);
    if (l.value) {
        uint64_t n = track::tracklist_count(l.value);
        check(n >= 1);
        for (uint64_t i = 0; i < n; i++) {
            const Track* t = track::tracklist_at(l.value, i);
            check(t->min_kind <= track::BREADTH_MIXED && t->max_kind <= track::BREADTH_MIXED);
            bounded(t->min_value);
            bounded(t->max_value);
            bounded(t->min_pct);
            bounded(t->max_pct);
            bounded(t->fit_value);
        }
        for (uint64_t i = 0; i < track::tracklist_name_count(l.value); i++)
            check(track::tracklist_name_at(l.value, i)->line <= n + 1);
        if (l.value->has_auto) check(l.value->auto_start + l.value->auto_len <= n);
    }
    Result<AreaMap*> m = cascade::parse_grid_areas(list);
    if (m.value) {
        for (uint64_t i = 0; i < track::areamap_count(m.value); i++) {
            const Area* a = track::areamap_at(m.value, i);
            // Start must be strictly below end, so an area covers at least one row and one column,
            // while the end may equal the size of the map. With 2 rows, start 0 and end 2 passes;
            // start 1 and end 1 aborts.
            check(a->row_start < a->row_end && a->row_end <= m.value->rows);
            check(a->col_start < a->col_end && a->col_end <= m.value->columns);
        }
    }
    grid_line_bounded(list);
    Result<DeclVec*> decls = cascade::decls_new();
    if (decls.status != 0) return;
    // Pass 0 sets the first of the two varying flags, pass 1 the second, pass 2 neither. An
    // accepted value must add two declarations in the first two passes and four in the last; a
    // refused one must add none. All passes append to the same vector, hence the count taken
    // before each call.
    for (int which = 0; which < 3; which++) {
        uint64_t before = cascade::decls_count(decls.value);
        Result<bool> ok =
            cascade::grid_place_shorthand(const_cast<Cv*>(list), false, which == 0, which == 1, decls.value);
        if (ok.status != 0) return;
        uint64_t added = cascade::decls_count(decls.value) - before;
        check(added == (ok.value ? (which == 2 ? 4u : 2u) : 0u));
        for (uint64_t i = before; i < cascade::decls_count(decls.value); i++) {
            const Decl* d = cascade::decls_at(decls.value, i);
            // Compares ids as a range, so the placement properties have to stay together between
            // these two in the numbering.
            check(d->id >= cascade::prop_grid_column_start && d->id <= cascade::prop_grid_row_end);
            grid_line_bounded(d->value);
        }
    }
}

void tracks_bounded(const TrackList* l) {
    for (uint64_t i = 0; i < track::tracklist_count(l); i++) {
        const Track* t = track::tracklist_at(l, i);
        bounded(t->min_value);
        bounded(t->max_value);
        bounded(t->min_pct);
        bounded(t->max_pct);
        bounded(t->fit_value);
    }
}

// The input as the value of each grid property, through the block parser and the whole style
// computation: the grid fields and the gap slots of the Style stay bounded.
void computed_style(const uint32_t* cps, size_t n) {
    static const char* const names[] = {"grid-template-columns", "grid-template-areas", "grid-auto-rows",
                                        "grid-area", "grid-row-end", "gap", "border-spacing",
                                        "justify-self", "grid-auto-flow"};
    // Room for the longest name (21 characters), a colon and up to 4095 input code points. A
    // longer name added to the list must still fit the 64 extra entries together with its colon.
    static uint32_t text[MAX_INPUT + 64];
    static Winners w;
    for (const char* name : names) {
        size_t k = 0;
        for (const char* c = name; *c; c++) text[k++] = uint8_t(*c);
        text[k++] = ':';
        for (size_t i = 0; i < n; i++) text[k++] = cps[i];
        Result<DeclVec*> decls = cascade::parse_block_declarations(parse_cps(text, k));
        if (decls.status != 0 || !decls.value) continue;
        // w is static and reused for each name and input, so it has to be reset before new
        // declarations are offered.
        cascade::winner_new(w);
        // A semicolon in the input can end the named declaration and begin others, so whatever the
        // block parser produced is offered, not just one property.
        for (uint64_t i = 0; i < cascade::decls_count(decls.value); i++) {
            Decl* d = cascade::decls_at(decls.value, i);
            if (d->id < cascade::prop_count) cascade::winner_offer(w, d->id, d, 0, 0, uint32_t(i));
        }
        Result<Style*> r = cascade::compute_style(w, nullptr);
        if (r.status != 0) continue;
        const Style* s = r.value;
        tracks_bounded(s->grid_columns);
        tracks_bounded(s->grid_auto_rows);
        if (s->grid_place) {
            for (const LineRef* l : {&s->grid_place->col_start, &s->grid_place->col_end, &s->grid_place->row_start,
                                     &s->grid_place->row_end}) {
                check(l->kind <= track::LINE_SPAN_NAME);
                check(std::isfinite(l->number) && std::fabs(l->number) <= cascade::GRID_LINE_MAX);
            }
        }
        // Walks the slots by number, so the gap and spacing slots must stay contiguous.
        for (uint32_t slot = cascade::SLOT_ROW_GAP; slot <= cascade::SLOT_SPACING_V; slot++) {
            bounded(s->lengths[slot]);
            check(s->units[slot] <= cascade::UNIT_PCT);
        }
        check(s->grid_flow <= 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > MAX_INPUT) return 0;
    // The first byte picks the progress of the interpolation, extrapolating values included.
    static const double progress[] = {0, 0.25, 0.5, 1, -1, 1.5, 1e300, -1e300, NAN, INFINITY};
    // With ten entries, a first byte of 17 gives index 7, which is -1e300.
    double t = progress[data[0] % (sizeof(progress) / sizeof(progress[0]))];
    uint32_t cps[MAX_INPUT];
    for (size_t i = 1; i < size; i++) cps[i - 1] = data[i];
    Cv* list = parse_cps(cps, size - 1);
    if (!list) return 0;
    grid(list);
    shapes(list, t);
    computed_style(cps, size - 1);
    return 0;
}
