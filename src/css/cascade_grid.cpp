// Grid templates: track breadths and sizes, track lists with line names and repeat(), and the
// strings of grid-template-areas.
#include "css/cascade_cv.h"
#include "css/cascade_style.h"
#include "css/cascade_values.h"
#include "foundation/math.h"

namespace cascade {

namespace {

// A fixed-count repeat() copies its pattern; this bounds the tracks one list may hold, so a short
// value cannot ask for an unbounded number of records.
constexpr uint64_t MAX_TRACKS = 100000;

// The items of a value without its whitespace, walked in order (the same items as non_ws_at).
struct Items {
    const Cv* v;
    uint64_t n;  // kids of a list, 1 for a single value
    uint64_t i;
};

// A null value gives n 0 and a value that is no list counts as one item, so callers loop over both
// in the same way.
Items items_of(const Cv* v) {
    if (!v) return {nullptr, 0, 0};
    return {v, v->kind == cvk::LIST ? cvk::count(v) : 1, 0};
}

const Cv* items_next(Items& it) {
    while (it.i < it.n) {
        const Cv* item = it.v->kind == cvk::LIST ? cvk::kid(it.v, it.i) : it.v;
        it.i++;
        if (item && !cvk::is_ws(item)) return item;
    }
    return nullptr;
}

[[nodiscard]] uint32_t append_track(TrackList* list, Track* t) { return gc::vec_push_ref(list->tracks, t); }

inline bool is_space(uint32_t u) { return u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D || u == 0x0C; }

// Reads one breadth without clamping, which breadth_of_pct adds. On true kind, value and pct are
// all set; on false only pct has been written, so the outputs must not be used.
bool breadth_raw(const Cv* v, uint32_t* kind, double* value, double* pct, double em, double rem) {
    *pct = 0;
    if (!v) return false;
    if (is_word(v, "auto") || is_word(v, "min-content") || is_word(v, "max-content")) {
        *kind = is_word(v, "auto") ? track::BREADTH_AUTO
                : is_word(v, "min-content") ? track::BREADTH_MIN_CONTENT
                                            : track::BREADTH_MAX_CONTENT;
        *value = 0;
        return true;
    }
    if (v->kind == cvk::DIMENSION && chain_is_word(v->unit, "fr", 2)) {
        double n = number_of(v);
        if (n < 0) return false;
        *kind = track::BREADTH_FR;
        *value = n;
        return true;
    }
    bool math = is_calc_function(v);
    if (math) {
        double px = 0, p = 0;
        uint32_t unit = 0;
        if (parse_length_full(v, &px, &p, &unit, em, rem) && unit == UNIT_PX_PCT) {
            // A sum whose percentage part is 0, such as calc(10px + 0%), becomes a plain length;
            // otherwise the two parts stay apart in value and pct.
            if (p == 0) {
                *kind = track::BREADTH_LENGTH;
                *value = px;
            } else {
                *kind = track::BREADTH_MIXED;
                *value = px;
                *pct = p;
            }
            return true;
        }
    }
    double px = 0;
    uint32_t unit = 0;
    if (!parse_length(v, &px, &unit, em, rem)) return false;
    if (unit != UNIT_PX && unit != UNIT_PCT) return false;
    // A written negative length is invalid, but a calc() that works out negative is kept as it is:
    // -5px fails, calc(5px - 10px) gives -5.
    if (px < 0 && !math) return false;
    *kind = unit == UNIT_PCT ? track::BREADTH_PCT : track::BREADTH_LENGTH;
    *value = px;
    return true;
}

}  // namespace

// Track breadths keep the bound of every style number, so a huge length or fr count (1e999fr)
// reaches the grid layout as a finite value.
bool breadth_of_pct(const Cv* v, uint32_t* kind, double* value, double* pct, double em, double rem) {
    if (!breadth_raw(v, kind, value, pct, em, rem)) return false;
    *value = clamp_style_number(*value);
    *pct = clamp_style_number(*pct);
    return true;
}

bool breadth_of(const Cv* v, uint32_t* kind, double* value, double em, double rem) {
    double pct;
    return breadth_of_pct(v, kind, value, &pct, em, rem);
}

// A null value with status 0 means the input is not a valid track size; a non-zero status means
// the track could not be made. Callers test the status first and then the value. The list and area
// parsers below keep the same convention.
Result<Track*> track_size_of(const Cv* v, double em, double rem) {
    if (!v) return {0, nullptr};
    if (is_fn(v, "minmax")) {
        if (fn_arg_count(v) != 2) return {0, nullptr};
        uint32_t k0, k1;
        double v0, v1, p0, p1;
        if (!breadth_of_pct(fn_arg(v, 0), &k0, &v0, &p0, em, rem)) return {0, nullptr};
        if (!breadth_of_pct(fn_arg(v, 1), &k1, &v1, &p1, em, rem)) return {0, nullptr};
        // A flexible minimum is taken as auto, so minmax(1fr, 200px) runs from auto to 200px. The
        // value is cleared with the kind, or the fr count would stay behind as the value of an
        // auto breadth.
        if (k0 == track::BREADTH_FR) {
            k0 = track::BREADTH_AUTO;
            v0 = 0;
        }
        Result<Track*> r = track::track_new(k0, k1, v0, v1);
        if (r.status != 0) return r;
        r.value->min_pct = p0;
        r.value->max_pct = p1;
        return r;
    }
    if (is_fn(v, "fit-content")) {
        if (fn_arg_count(v) != 1) return {0, nullptr};
        uint32_t k;
        double x, p;
        if (!breadth_of_pct(fn_arg(v, 0), &k, &x, &p, em, rem)) return {0, nullptr};
        if (k != track::BREADTH_LENGTH && k != track::BREADTH_PCT && k != track::BREADTH_MIXED) return {0, nullptr};
        // fit-content(200px) is stored as a track from auto to max-content with is_fit set and 200
        // in fit_value.
        Result<Track*> r = track::track_new(track::BREADTH_AUTO, track::BREADTH_MAX_CONTENT, 0, 0);
        if (r.status != 0) return r;
        r.value->fit_kind = k;
        r.value->fit_value = x;
        r.value->is_fit = 1;
        return r;
    }
    // Math functions go on to the breadth parser; any other function is no track size. A repeat()
    // has to be handled by the caller before this point.
    if (v->kind == cvk::FUNCTION && !is_calc_function(v)) return {0, nullptr};
    uint32_t k;
    double x, p;
    if (!breadth_of_pct(v, &k, &x, &p, em, rem)) return {0, nullptr};
    Result<Track*> r = track::track_fixed(k, x);
    if (r.status != 0) return r;
    if (k == track::BREADTH_MIXED) {
        // A single breadth serves as both minimum and maximum, so the percentage goes to both
        // sides.
        r.value->min_pct = p;
        r.value->max_pct = p;
    }
    return r;
}

// line is the 1-based number of the line the names stand on. Callers pass the track count plus
// one: names ahead of the first track get 1, names after two tracks get 3. Kids that are not
// identifiers are skipped, so an empty [] adds nothing and succeeds.
uint32_t line_names_add(const Cv* block, TrackList* list, uint64_t line) {
    uint64_t n = cvk::count(block);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cvk::kid(block, i);
        if (!cvk::is(k, cvk::IDENT)) continue;
        Result<LineName*> ln = track::linename_new(k->value, line);
        if (ln.status != 0) return ln.status;
        uint32_t st = gc::vec_push_ref(list->names, ln.value);
        if (st != 0) return st;
    }
    return 0;
}

// Appends the tracks of one repeat() to the list. On false the list may already hold part of the
// pattern, so the caller must drop the list, as parse_track_list does.
Result<bool> parse_repeat(const Cv* fn, TrackList* list, double em, double rem) {
    if (fn_arg_count(fn) < 2) return {0, false};
    const Cv* first = fn_arg(fn, 0);
    bool automatic = false, fit = false;
    uint64_t count = 0;
    if (is_word(first, "auto-fill")) {
        automatic = true;
    } else if (is_word(first, "auto-fit")) {
        automatic = fit = true;
    } else if (cvk::is(first, cvk::NUMBER)) {
        double n = number_of(first);
        // The negated test also turns away NaN. 2.9 passes and is truncated to 2 below; larger
        // counts stop at REPEAT_MAX.
        if (!(n >= 1)) return {0, false};
        count = n > double(REPEAT_MAX) ? REPEAT_MAX : uint64_t(n);
    } else {
        return {0, false};
    }
    // Index of the first track of the pattern. The pattern is read straight into the list from
    // here on and so forms the first copy.
    uint64_t start = track::tracklist_count(list);
    uint64_t n = cvk::count(fn), i = 0, pattern = 0;
    while (i < n && !cvk::is(cvk::kid(fn, i), cvk::COMMA)) i++;
    for (i++; i < n; i++) {
        const Cv* k = cvk::kid(fn, i);
        if (cvk::is_ws(k)) continue;
        if (cvk::is(k, cvk::SQUARE_BLOCK)) {
            uint32_t st = line_names_add(k, list, track::tracklist_count(list) + 1);
            if (st != 0) return {st, false};
            continue;
        }
        Result<Track*> t = track_size_of(k, em, rem);
        if (t.status != 0) return {t.status, false};
        if (!t.value) return {0, false};
        if (track::tracklist_count(list) >= MAX_TRACKS) return {0, false};
        uint32_t st = append_track(list, t.value);
        if (st != 0) return {st, false};
        pattern++;
    }
    // A repeat() with nothing but line names is invalid, and the division below relies on pattern
    // being at least 1.
    if (pattern == 0) return {0, false};
    // The number of copies is not known here, so the pattern stays in the list once, and
    // auto_start and auto_len tell where it lies. auto-fit sets has_auto as well as auto_fit.
    if (automatic) {
        list->has_auto = 1;
        list->auto_start = start;
        list->auto_len = pattern;
        if (fit) list->auto_fit = 1;
        return {0, true};
    }
    // In "100px repeat(3, 1fr 2fr)" start is 1, pattern is 2 and count is 3.
    if (list->rep_count == 0 && count > 1) {
        list->rep_count = count;
        list->rep_start = start;
        list->rep_len = pattern;
    }
    // The first copy is already in the list, so count - 1 more are needed. Dividing the free room
    // by pattern avoids the overflow a multiplication could give: with 3 tracks in the list and a
    // pattern of 2, up to 49998 further copies fit.
    if ((count - 1) > (MAX_TRACKS - track::tracklist_count(list)) / pattern) return {0, false};
    for (uint64_t c = 1; c < count; c++) {
        for (uint64_t j = 0; j < pattern; j++) {
            const Track* src = track::tracklist_at(list, start + j);
            // track_new takes only kinds and values, so the remaining fields are copied one by
            // one. A field added to Track must be added here too, or the copies would differ from
            // the first pattern.
            Result<Track*> t = track::track_new(src->min_kind, src->max_kind, src->min_value, src->max_value);
            if (t.status != 0) return {t.status, false};
            t.value->min_pct = src->min_pct;
            t.value->max_pct = src->max_pct;
            t.value->fit_kind = src->fit_kind;
            t.value->fit_value = src->fit_value;
            t.value->is_fit = src->is_fit;
            uint32_t st = append_track(list, t.value);
            if (st != 0) return {st, false};
        }
    }
    return {0, true};
}

// The word none, an empty value, an invalid one and a list of names without a track all give null
// with status 0. One bad item rejects the whole list.
Result<TrackList*> parse_track_list(const Cv* v, double em, double rem) {
    Result<TrackList*> r = track::tracklist_new();
    if (r.status != 0) return r;
    TrackList* list = r.value;
    uint64_t n = non_ws_count(v);
    if (n == 0) return {0, nullptr};
    if (n == 1 && is_ident_none(non_ws_at(v, 0))) return {0, nullptr};
    Items it = items_of(v);
    for (const Cv* item = items_next(it); item; item = items_next(it)) {
        if (cvk::is(item, cvk::SQUARE_BLOCK)) {
            uint32_t st = line_names_add(item, list, track::tracklist_count(list) + 1);
            if (st != 0) return {st, nullptr};
        } else if (cvk::is(item, cvk::FUNCTION) && is_repeat_function(item)) {
            Result<bool> ok = parse_repeat(item, list, em, rem);
            if (ok.status != 0) return {ok.status, nullptr};
            if (!ok.value) return {0, nullptr};
        } else {
            Result<Track*> t = track_size_of(item, em, rem);
            if (t.status != 0) return {t.status, nullptr};
            if (!t.value || track::tracklist_count(list) >= MAX_TRACKS) return {0, nullptr};
            uint32_t st = append_track(list, t.value);
            if (st != 0) return {st, nullptr};
        }
    }
    if (track::tracklist_count(list) == 0) return {0, nullptr};
    return r;
}

// --- Template areas ---

bool area_is_null(const Chain* word) {
    // Any number of dots makes one empty cell, so "..." is the same as ".".
    uint64_t n = node::chain_len(word);
    ChainCursor cur;
    node::lauf_start(cur, word);
    for (uint64_t i = 0; i < n; i++)
        if (node::lauf_zeichen(cur) != '.') return false;
    return true;
}

bool area_already(const AreaMap* map, const Chain* name) {
    uint64_t n = track::areamap_count(map);
    for (uint64_t i = 0; i < n; i++)
        if (node::chain_equal(track::areamap_at(map, i)->name, name)) return true;
    return false;
}

// Splits one string at whitespace. A run of whitespace is one gap and blanks at the ends make no
// word, so "  a   b " gives two words; a blank string gives an empty vector, not null.
Result<gc::GcVec*> split_area_row(const Chain* row) {
    Result<gc::GcVec*> words = gc::vec_new(gc::VEC_REFS);
    if (words.status != 0) return words;
    uint64_t n = node::chain_len(row);
    ChainCursor cur;
    node::lauf_start(cur, row);
    Chain* word = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::lauf_zeichen(cur);
        if (is_space(u)) {
            word = nullptr;
            continue;
        }
        if (!word) {
            Result<Chain*> c = node::chain_new();
            if (c.status != 0) return {c.status, nullptr};
            word = c.value;
            uint32_t st = gc::vec_push_ref(words.value, word);
            if (st != 0) return {st, nullptr};
        }
        Flag f = node::chain_push(word, u);
        if (f.status != 0) return {f.status, nullptr};
    }
    return words;
}

// One pass over the cells: each new name opens an area, every cell of a known name widens its
// rectangle and counts; a name forms a rectangle exactly when its cell count fills the rectangle.
// Names are found through a map keyed by their hash (probing past other names with the same hash).
Result<AreaMap*> parse_grid_areas(const Cv* v) {
    uint64_t n = non_ws_count(v);
    if (n == 0) return {0, nullptr};
    if (n == 1 && is_ident_none(non_ws_at(v, 0))) return {0, nullptr};
    Result<gc::GcVec*> rows = gc::vec_new(gc::VEC_REFS);
    if (rows.status != 0) return {rows.status, nullptr};
    uint64_t columns = 0;
    Items it = items_of(v);
    for (const Cv* item = items_next(it); item; item = items_next(it)) {
        if (!cvk::is(item, cvk::STRING)) return {0, nullptr};
        Result<gc::GcVec*> words = split_area_row(item->value);
        if (words.status != 0) return {words.status, nullptr};
        uint64_t w = gc::vec_len(words.value);
        // The first row sets the column count and each later row must match it: "a b" followed by
        // "a" is invalid.
        if (gc::vec_len(rows.value) == 0) columns = w;
        else if (w != columns) return {0, nullptr};
        uint32_t st = gc::vec_push_ref(rows.value, words.value);
        if (st != 0) return {st, nullptr};
    }
    if (columns == 0) return {0, nullptr};
    uint64_t nrows = gc::vec_len(rows.value);
    Result<AreaMap*> map = track::areamap_new(columns, nrows);
    if (map.status != 0) return map;
    Result<gc::GcMap*> index = gc::map_new(0);
    if (index.status != 0) return {index.status, nullptr};
    Result<gc::GcVec*> counts = gc::vec_new(gc::VEC_WORDS);
    if (counts.status != 0) return {counts.status, nullptr};
    for (uint64_t r = 0; r < nrows; r++) {
        gc::GcVec* words = gc::vec_get_ref<gc::GcVec>(rows.value, r);
        for (uint64_t c = 0; c < columns; c++) {
            Chain* name = gc::vec_get_ref<Chain>(words, c);
            if (area_is_null(name)) continue;
            // The map stores the index of an area plus one, hence slot - 1 below. If the loop ends
            // without a match, key is the free key it stopped at, and the new area is filed under
            // that one.
            uint64_t key = hash_chain(name, FAM_HASH_START), slot = 0;
            Area* area = nullptr;
            uint64_t at = 0;
            // Probing ends at a free key; each probe passes one distinct area.
            for (;;) {
                if (!gc::map_get(index.value, key, &slot)) break;
                Area* a = track::areamap_at(map.value, slot - 1);
                if (node::chain_equal(a->name, name)) {
                    area = a;
                    at = slot - 1;
                    break;
                }
                // A second name with the same hash lands at the hash plus 2^32, a third at the
                // hash plus twice that.
                key += uint64_t(1) << 32;
            }
            if (!area) {
                Result<Area*> na = track::area_new(name, r, c, r + 1, c + 1);
                if (na.status != 0) return {na.status, nullptr};
                // areas and counts must grow together, because counts is read with the index of
                // the area. The new count is 1 for the cell at hand. areamap_count is taken after
                // the push, so the first area is filed as 1.
                uint32_t st = gc::vec_push_ref(map.value->areas, na.value);
                if (st == 0) st = gc::vec_push(counts.value, 1);
                if (st == 0) st = gc::map_put(index.value, key, track::areamap_count(map.value));
                if (st != 0) return {st, nullptr};
                continue;
            }
            // row_start needs no update, as the first cell met lies in the topmost row, but a
            // later row can reach further left.
            if (c < area->col_start) area->col_start = c;
            if (c + 1 > area->col_end) area->col_end = c + 1;
            area->row_end = r + 1;  // rows are visited in order
            gc::vec_set(counts.value, at, gc::vec_get(counts.value, at) + 1);
        }
    }
    uint64_t na = track::areamap_count(map.value);
    for (uint64_t i = 0; i < na; i++) {
        const Area* a = track::areamap_at(map.value, i);
        // For the rows "a a" and "a b" the rectangle of a is 2 by 2, so 4 cells, but a was counted
        // 3 times and the whole value is invalid. "a . a" fails as well, with 3 against 2.
        uint64_t cells = (a->row_end - a->row_start) * (a->col_end - a->col_start);
        if (cells != gc::vec_get(counts.value, i)) return {0, nullptr};
    }
    return map;
}

}  // namespace cascade

// --- Grid lines and the table keywords ---

namespace cascade {

namespace {

// NaN counts as 0; everything else is held within the line bound before it is truncated.
double line_bound(double x) {
    if (x != x) return 0;
    return x < -GRID_LINE_MAX ? -GRID_LINE_MAX : x > GRID_LINE_MAX ? GRID_LINE_MAX : x;
}

// The first word gives code 0, the second 1; on false code is left unwritten.
bool two_words(const Cv* v, const char* w0, uint64_t n0, const char* w1, uint64_t n1, uint32_t* code) {
    if (is_ident_word(v, w0, n0)) {
        *code = 0;
        return true;
    }
    if (is_ident_word(v, w1, n1)) {
        *code = 1;
        return true;
    }
    return false;
}

}  // namespace

// Gathers the words first and decides the kind afterwards, so "2 span" and "span 2" read alike.
// The outputs start as the auto line and change only on success, so false leaves them as auto.
bool parse_grid_line(const Cv* value, uint32_t* kind, double* number, Chain** name) {
    *kind = track::LINE_AUTO;
    *number = 0;
    *name = nullptr;
    uint64_t n = non_ws_count(value);
    if (n == 0) return false;
    bool span = false, has_number = false, is_auto = false;
    double num = 0;
    Chain* word = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_word(item, "span")) {
            span = true;
        } else if (is_word(item, "auto")) {
            is_auto = true;
        } else if (cvk::is(item, cvk::NUMBER)) {
            has_number = true;
            num = line_bound(number_of(item));
        } else if (cvk::is(item, cvk::IDENT)) {
            word = item->value;
        } else {
            return false;
        }
    }
    // auto must stand alone: the outputs set at the start are then already the answer, while "auto
    // 2" is invalid.
    if (is_auto) return n == 1;
    if (span && word) {
        *kind = track::LINE_SPAN_NAME;
        *number = has_number ? num : 1;
        *name = word;
        return true;
    }
    // A span without a name is at least 1: 0 and -3 become 1, 2.7 becomes 2, and a missing number
    // counts as 1.
    if (span) {
        *kind = track::LINE_SPAN;
        *number = has_number ? math::trunc(num < 1 ? 1 : num) : 1;
        return true;
    }
    if (word) {
        *kind = track::LINE_NAME;
        *number = has_number ? math::trunc(num) : 1;
        *name = word;
        return true;
    }
    double t = math::trunc(num);
    if (t == 0) return false;
    *kind = track::LINE_NUMBER;
    *number = t;
    return true;
}

bool value_table_layout(const Cv* v, uint32_t* code) { return two_words(v, "auto", 4, "fixed", 5, code); }
bool value_border_collapse(const Cv* v, uint32_t* code) {
    return two_words(v, "separate", 8, "collapse", 8, code);
}
bool value_caption_side(const Cv* v, uint32_t* code) { return two_words(v, "top", 3, "bottom", 6, code); }
bool value_empty_cells(const Cv* v, uint32_t* code) { return two_words(v, "show", 4, "hide", 4, code); }

// value_align_items is asked first and its codes are passed on as they come; only legacy is added
// here, as 7.
bool value_justify_items(const Cv* v, uint32_t* code) {
    if (value_align_items(v, code)) return true;
    if (!is_word(v, "legacy")) return false;
    *code = 7;
    return true;
}

}  // namespace cascade
