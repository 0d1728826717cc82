// Grid records and templates: the working records of one grid layout pass, the explicit tracks
// of a template with automatic repetitions, implicit tracks from grid-auto-rows/-columns, and an
// item's line references made line numbers.
#include <cstddef>

#include "foundation/math.h"
#include "html/node.h"
#include "layout/grid.h"

namespace grid {

namespace {

// Type ids stay 0 until register_type first fills them, so 0 doubles as the mark for "not
// registered yet".
uint32_t g_gtrack_type = 0;
uint32_t g_griditem_type = 0;
uint32_t g_grid_type = 0;

// The trace map has one bit per 8-byte word of a record, so a field's bit is its byte offset
// divided by 8.
constexpr uint64_t word_bit(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }

// Registers a record type on first use and starts the heap if nothing has done so yet. When the
// heap can't start, the slot keeps 0 and a later call tries again; make_of turns that 0 into
// STATUS_NO_MEMORY.
uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, refs ? uint8_t(gc::TRACE_MAP) : uint8_t(gc::TRACE_NONE), refs, nullptr});
    }
    return slot;
}

template <class T>
Result<T*> make_of(uint32_t t) {
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<T>(t);
}

// Clamps a resolved line into the range every axis can hold.
int64_t clamp_resolved(int64_t line) {
    // Resolved lines run from -10000 to 10001; the extra one on top is the end line of a grid with
    // 10000 tracks.
    if (line < -GRID_LINE_MAX) return -GRID_LINE_MAX;
    if (line > GRID_LINE_MAX + 1) return GRID_LINE_MAX + 1;
    return line;
}

const Track* list_track(const TrackList* l, uint64_t i) { return l ? track::tracklist_at(l, i) : nullptr; }

}  // namespace

uint32_t gtrack_type() { return register_type(g_gtrack_type, "GTrack", sizeof(GTrack), 0); }
uint32_t griditem_type() {
    return register_type(g_griditem_type, "GridItem", sizeof(GridItem), word_bit(offsetof(GridItem, box)));
}
uint32_t grid_type() {
    // The map must name each field of Grid that holds a heap reference: the collector learns of
    // them only from here, so a new reference field needs its bit added.
    return register_type(g_grid_type, "Grid", sizeof(Grid),
                         word_bit(offsetof(Grid, cols)) | word_bit(offsetof(Grid, rows)) |
                             word_bit(offsetof(Grid, items)) | word_bit(offsetof(Grid, occ)) |
                             word_bit(offsetof(Grid, auto_cols)) | word_bit(offsetof(Grid, auto_rows)) |
                             word_bit(offsetof(Grid, style)));
}

// A fresh track is sized auto on both sides with an unlimited growth limit; implicit_track falls
// back to it when the style lists no auto tracks.
Result<GTrack*> gtrack_new() {
    Result<GTrack*> r = make_of<GTrack>(gtrack_type());
    if (r.status) return {r.status, nullptr};
    GTrack* t = r.value;
    t->min_kind = t->max_kind = t->fit_kind = track::BREADTH_AUTO;
    t->limit = grid_inf();
    return r;
}

// Copies only the sizing functions; base, limit, frozen and pos belong to the layout pass and stay
// as gtrack_new left them. A null source gives a plain auto track.
Result<GTrack*> gtrack_from(const Track* s) {
    Result<GTrack*> r = gtrack_new();
    if (r.status || s == nullptr) return r;
    GTrack* t = r.value;
    t->min_kind = s->min_kind;
    t->min_value = s->min_value;
    t->max_kind = s->max_kind;
    t->max_value = s->max_value;
    t->fit_kind = s->fit_kind;
    t->fit_value = s->fit_value;
    t->is_fit = s->is_fit;
    return r;
}

Result<GridItem*> griditem_new(Box* b) {
    Result<GridItem*> r = make_of<GridItem>(griditem_type());
    if (r.status) return {r.status, nullptr};
    GridItem* it = r.value;
    gc::set(it, &it->box, b);
    it->col_end = it->row_end = 1;
    it->col_span = it->row_span = 1;
    return r;
}

Result<Grid*> grid_new(Style* style) {
    Result<Grid*> r = make_of<Grid>(grid_type());
    if (r.status) return {r.status, nullptr};
    Grid* g = r.value;
    gc::GcVec** vecs[3] = {&g->cols, &g->rows, &g->items};
    for (gc::GcVec** slot : vecs) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return {v.status, nullptr};
        gc::set(g, slot, v.value);
    }
    // The occupancy bitmap holds plain words, so unlike the three vectors above it is not made as
    // a vector of references.
    Result<gc::GcVec*> o = gc::vec_new(gc::VEC_WORDS);
    if (o.status) return {o.status, nullptr};
    gc::set(g, &g->occ, o.value);
    gc::set(g, &g->style, style);
    return r;
}

// The size a track counts for when repetitions are fitted: a fixed maximum wins, then a fixed
// minimum, else 0. With minmax(100px, auto) the result is 100; a maximum of 25% on a base of 400
// also gives 100.
double definite_of(const Track* t, double base) {
    double v = 0;
    if (t->max_kind == track::BREADTH_LENGTH) v = t->max_value;
    else if (t->max_kind == track::BREADTH_PCT) v = base * t->max_value / 100;
    else if (t->min_kind == track::BREADTH_LENGTH) v = t->min_value;
    else if (t->min_kind == track::BREADTH_PCT) v = base * t->min_value / 100;
    // Written so that NaN as well as a negative size ends up as 0.
    return v > 0 ? v : 0;
}

uint64_t repeat_count(const TrackList* l, bool definite, double avail, double gap, double base) {
    if (l == nullptr || !l->has_auto || !definite || !(avail > 0)) return 1;
    uint64_t n = track::tracklist_count(l);
    uint64_t first = l->auto_start, len = l->auto_len;
    double fixed = 0, fixed_n = 0, rep = 0;
    for (uint64_t i = 0; i < n; i++) {
        const Track* t = list_track(l, i);
        if (t == nullptr) continue;
        double d = definite_of(t, base);
        // Testing i >= first beforehand keeps the unsigned subtraction from wrapping, and avoids
        // the sum first + len.
        if (i >= first && i - first < len) {
            rep += d;
        } else {
            fixed += d;
            fixed_n += 1;
        }
    }
    if (!(rep > 0)) return 1;
    // N tracks have N - 1 gaps. Each fixed track is charged one gap here and each repeated track
    // one in `per`, so one gap too many is charged and is added back in k. With avail 500, gap 10,
    // one fixed track of 100 and one repeated track of 90: free is 390, per is 100, k is 400 / 100
    // = 4, and 100 + 4 x 90 + 4 x 10 fills 500.
    double free = avail - fixed - gap * fixed_n;
    double per = rep + gap * double(len);
    if (!(per > 0)) return 1;
    double k = (free + gap) / per;
    if (!(k >= 1)) return 1;
    // The cap comes before the cast because converting a double too large for the integer type is
    // undefined.
    if (k >= double(REPEAT_MAX)) return REPEAT_MAX;
    uint64_t r = uint64_t(math::trunc(k));
    return r < 1 ? 1 : r;
}

// Appends the template's tracks to the axis and returns how many were added. For a list A B C with
// B as the automatic part and reps 3, the axis gets A B B B C and the result is 5. Tracks pushed
// before a failure stay in the vector.
Result<uint64_t> expand_template(Grid* g, uint32_t axis, const TrackList* l, uint64_t reps) {
    if (l == nullptr) return {STATUS_OK, 0};
    gc::GcVec* v = grid_axis_vec(g, axis);
    uint64_t n = track::tracklist_count(l);
    uint64_t added = 0;
    // The explicit grid never passes GRID_LINE_MAX tracks: the rest of a huge template is dropped.
    auto push = [&](const Track* t) -> uint32_t {
        if (added >= uint64_t(GRID_LINE_MAX)) return STATUS_OK;
        Result<GTrack*> r = gtrack_from(t);
        if (r.status) return r.status;
        uint32_t st = gc::vec_push_ref(v, r.value);
        if (st) return st;
        added++;
        return STATUS_OK;
    };
    uint64_t i = 0;
    while (i < n && added < uint64_t(GRID_LINE_MAX)) {
        // The auto_len > 0 test also guarantees progress: an empty repetition would add 0 to i and
        // loop forever.
        if (l->has_auto && i == l->auto_start && l->auto_len > 0) {
            uint64_t len = l->auto_len;
            // A repetition reaching past the end of the list is cut to the tracks that exist.
            if (len > n - i) len = n - i;
            for (uint64_t k = 0; k < reps && added < uint64_t(GRID_LINE_MAX); k++) {
                for (uint64_t j = 0; j < len; j++) {
                    uint32_t st = push(list_track(l, i + j));
                    if (st) return {st, added};
                }
            }
            i += len;
        } else {
            uint32_t st = push(list_track(l, i));
            if (st) return {st, added};
            i++;
        }
    }
    return {STATUS_OK, added};
}

Result<GTrack*> implicit_track(Grid* g, uint32_t axis, uint64_t index) {
    const TrackList* l = axis == 0 ? g->auto_cols : g->auto_rows;
    uint64_t n = l ? track::tracklist_count(l) : 0;
    if (n == 0) return gtrack_new();
    // The list of auto tracks repeats as a cycle: with 2 entries, index 5 takes entry 1. The empty
    // list returned above, so n is not 0 here.
    return gtrack_from(list_track(l, index % n));
}

int64_t clamp_line(double number) {
    // NaN is the only value unequal to itself. It has to leave first, since it would pass both
    // range tests and reach the cast.
    if (!(number == number)) return 0;
    if (number > double(GRID_LINE_MAX)) return GRID_LINE_MAX;
    if (number < -double(GRID_LINE_MAX)) return -GRID_LINE_MAX;
    return int64_t(math::trunc(number));
}

// Side 0 finds the n-th template line with this name; sides 1 and 2 find the start or end line of
// the first area with it, where n plays no part. The result is -1 when nothing matches.
int64_t named_line(const TrackList* l, const AreaMap* m, uint32_t axis, const Chain* name, uint32_t side, int64_t n) {
    if (name == nullptr) return -1;
    if (n < 1) n = 1;
    if (side == 0 && l != nullptr) {
        int64_t seen = 0;
        for (uint64_t i = 0, c = track::tracklist_name_count(l); i < c; i++) {
            const LineName* ln = track::tracklist_name_at(l, i);
            if (ln == nullptr || !node::chain_equal(ln->name, name)) continue;
            if (++seen == n) return ln->line > uint64_t(GRID_LINE_MAX) + 1 ? GRID_LINE_MAX + 1 : int64_t(ln->line);
        }
        return -1;
    }
    if ((side == 1 || side == 2) && m != nullptr) {
        for (uint64_t i = 0, c = track::areamap_count(m); i < c; i++) {
            const Area* a = track::areamap_at(m, i);
            if (a == nullptr || !node::chain_equal(a->name, name)) continue;
            uint64_t v = axis == 0 ? (side == 1 ? a->col_start : a->col_end) : (side == 1 ? a->row_start : a->row_end);
            if (v > uint64_t(GRID_LINE_MAX)) v = uint64_t(GRID_LINE_MAX);
            return int64_t(v) + 1;
        }
    }
    return -1;
}

// Returns true only when the edge yields a line. A span comes back through `span` with false, and
// an edge with both outputs 0 acts as auto.
bool resolve_edge(uint32_t kind, const Chain* name, const TrackList* l, const AreaMap* m, uint32_t axis,
                  int64_t explicit_count, double number, bool start_edge, int64_t& line, int64_t& span) {
    line = 0;
    span = 0;
    int64_t n = clamp_line(number);
    switch (kind) {
        case track::LINE_NUMBER:
            if (n == 0) return false;
            // Negative numbers count back from the last explicit line. With 3 explicit tracks, -1
            // gives 3 + 2 - 1 = 4 and -5 gives 0, one line before the grid, which grid_build later
            // turns into a leading implicit track.
            line = clamp_resolved(n > 0 ? n : explicit_count + 2 + n);
            return true;
        case track::LINE_SPAN:
        case track::LINE_SPAN_NAME:
            span = n < 1 ? 1 : n;
            return false;
        case track::LINE_NAME: {
            if (n < 1) n = 1;
            int64_t found = named_line(l, nullptr, axis, name, 0, n);
            // Named template lines take precedence; an area's edge is tried only when they have no
            // match.
            if (found < 0) found = named_line(nullptr, m, axis, name, start_edge ? 1 : 2, n);
            if (found < 0) return false;
            line = clamp_resolved(found);
            return true;
        }
        default:
            return false;
    }
}

void resolve_axis(const GridPlace* p, uint32_t axis, const TrackList* l, const AreaMap* m, int64_t explicit_count,
                  int64_t& start, int64_t& end, uint32_t& set, int64_t& span) {
    LineRef none{track::LINE_AUTO, 0, nullptr};
    const LineRef& a = p ? (axis == 0 ? p->col_start : p->row_start) : none;
    const LineRef& b = p ? (axis == 0 ? p->col_end : p->row_end) : none;
    int64_t ls = 0, ss = 0, le = 0, se = 0;
    bool ds = resolve_edge(a.kind, a.name, l, m, axis, explicit_count, a.number, true, ls, ss);
    bool de = resolve_edge(b.kind, b.name, l, m, axis, explicit_count, b.number, false, le, se);
    if (ds && de) {
        // Lines given in reverse are swapped, so 5 / 2 covers 2 to 5; two equal lines become a
        // single track.
        start = ls < le ? ls : le;
        end = ls < le ? le : ls;
        if (end == start) end = start + 1;
        set = 1;
    } else if (ds) {
        // The opposite edge may carry a span: 2 / span 3 gives 2 to 5. Without one the item takes
        // one track.
        span = se < 1 ? 1 : se;
        start = ls;
        end = ls + span;
        set = 1;
    } else if (de) {
        span = ss < 1 ? 1 : ss;
        end = le;
        start = le - span;
        set = 1;
    } else {
        // With no line on either side only the length is known, the start edge's span winning. The
        // range 0..span is a placeholder until place_items finds a position.
        span = ss >= 1 ? ss : (se >= 1 ? se : 1);
        start = 0;
        end = span;
        set = 0;
        return;
    }
    // Keep the range inside the lines an axis can hold, at least one track long.
    start = clamp_resolved(start);
    end = clamp_resolved(end);
    // Clamping can collapse the range. A start at 10001 has its end cut to 10001 too, so the start
    // moves back to 10000; at the low end the end moves forward instead.
    if (end <= start) {
        if (start < GRID_LINE_MAX + 1) end = start + 1;
        else start = end - 1;
    }
    // Taken again because clamping may have shortened the range: start 9000 with span 5000 ends at
    // 10001 and keeps 1001 tracks.
    span = end - start;
}

}  // namespace grid
