/*
 * Allocates the grid records on the collected heap and reads the lists inside them. The
 * constructors go through make, which runs types_init first, so a type id exists before it is
 * used. Registration tells the collector which words of a record hold references, and the
 * constructors store those references with gc::set instead of plain assignment. The list readers
 * accept a null record and answer 0 or null for it.
 */
#include "css/track.h"

#include <cstddef>

namespace track {

namespace {

// Type ids from gc::type_new, 0 while unregistered. t_gridplace is registered last, so it doubles
// as the mark that all six are ready.
uint32_t t_track = 0, t_linename = 0, t_tracklist = 0, t_area = 0, t_areamap = 0, t_gridplace = 0;

// Turns a field's byte offset into the trace bit of its 8-byte word: with 8-byte pointers, names
// in TrackList is at offset 8 and gives word 1.
constexpr uint64_t ref(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }

// Answers 1 on failure so that results can be ORed together. An id already set is kept, so a
// second attempt registers just the types still missing.
uint32_t reg(uint32_t* slot, const gc::TypeDesc& d) {
    if (*slot == 0) *slot = gc::type_new(d);
    return *slot == 0;
}

// Takes the id by address because types_init may fill it during this very call; an id passed by
// value would still be the 0 read before registration.
template <class T>
Result<T*> make(uint32_t* type) {
    if (types_init() != 0) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<T>(*type);
}

}  // namespace

uint32_t types_init() {
    if (t_gridplace != 0) return 0;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return STATUS_NO_MEMORY;
    uint32_t bad = 0;
    bad |= reg(&t_track, {"Track", sizeof(Track), gc::TRACE_NONE, 0, nullptr});
    bad |= reg(&t_linename, {"LineName", sizeof(LineName), gc::TRACE_MAP, ref(offsetof(LineName, name)), nullptr});
    bad |= reg(&t_tracklist, {"TrackList", sizeof(TrackList), gc::TRACE_MAP,
                              ref(offsetof(TrackList, tracks)) | ref(offsetof(TrackList, names)), nullptr});
    bad |= reg(&t_area, {"Area", sizeof(Area), gc::TRACE_MAP, ref(offsetof(Area, name)), nullptr});
    bad |= reg(&t_areamap, {"AreaMap", sizeof(AreaMap), gc::TRACE_MAP, ref(offsetof(AreaMap, areas)), nullptr});
    // GridPlace must wait until the other five have succeeded, since its id makes later calls
    // return early.
    if (bad) return STATUS_NO_MEMORY;
    // The names sit inside four nested LineRefs. With 8-byte pointers a LineRef takes 24 bytes and
    // its name is at 16, so words 2, 5, 8 and 11 are traced.
    return reg(&t_gridplace, {"GridPlace", sizeof(GridPlace), gc::TRACE_MAP,
                              ref(offsetof(GridPlace, col_start.name)) | ref(offsetof(GridPlace, col_end.name)) |
                                  ref(offsetof(GridPlace, row_start.name)) | ref(offsetof(GridPlace, row_end.name)),
                              nullptr});
}

Result<Track*> track_new(uint32_t min_kind, uint32_t max_kind, double min_value, double max_value) {
    Result<Track*> r = make<Track>(&t_track);
    if (r.status != 0) return r;
    Track* t = r.value;
    t->min_kind = min_kind;
    t->min_value = min_value;
    t->max_kind = max_kind;
    t->max_value = max_value;
    // Set explicitly because 0 would read as BREADTH_LENGTH, a real fit-content limit.
    t->fit_kind = BREADTH_AUTO;
    return r;
}

Result<Track*> track_fixed(uint32_t kind, double value) {
    // A flexible breadth is used as a maximum only: 2fr becomes a minimum of auto and a maximum of
    // 2fr, while 10px becomes 10px for both.
    if (kind == BREADTH_FR) return track_new(BREADTH_AUTO, BREADTH_FR, 0, value);
    return track_new(kind, kind, value, value);
}

Result<LineName*> linename_new(Chain* name, uint64_t line) {
    Result<LineName*> r = make<LineName>(&t_linename);
    if (r.status != 0) return r;
    gc::set(r.value, &r.value->name, name);
    r.value->line = line;
    return r;
}

Result<TrackList*> tracklist_new() {
    // Both vectors are made before the record, so a failed allocation returns an error and no
    // half-filled list.
    Result<gc::GcVec*> tracks = gc::vec_new(gc::VEC_REFS);
    if (tracks.status != 0) return {tracks.status, nullptr};
    Result<gc::GcVec*> names = gc::vec_new(gc::VEC_REFS);
    if (names.status != 0) return {names.status, nullptr};
    Result<TrackList*> r = make<TrackList>(&t_tracklist);
    if (r.status != 0) return r;
    gc::set(r.value, &r.value->tracks, tracks.value);
    gc::set(r.value, &r.value->names, names.value);
    return r;
}

Result<Area*> area_new(Chain* name, uint64_t row_start, uint64_t col_start, uint64_t row_end, uint64_t col_end) {
    Result<Area*> r = make<Area>(&t_area);
    if (r.status != 0) return r;
    gc::set(r.value, &r.value->name, name);
    r.value->row_start = row_start;
    r.value->col_start = col_start;
    r.value->row_end = row_end;
    r.value->col_end = col_end;
    return r;
}

Result<AreaMap*> areamap_new(uint64_t columns, uint64_t rows) {
    Result<gc::GcVec*> areas = gc::vec_new(gc::VEC_REFS);
    if (areas.status != 0) return {areas.status, nullptr};
    Result<AreaMap*> r = make<AreaMap>(&t_areamap);
    if (r.status != 0) return r;
    gc::set(r.value, &r.value->areas, areas.value);
    r.value->columns = columns;
    r.value->rows = rows;
    return r;
}

Result<GridPlace*> gridplace_new() { return make<GridPlace>(&t_gridplace); }

uint64_t tracklist_count(const TrackList* l) { return l ? gc::vec_len(l->tracks) : 0; }
Track* tracklist_at(const TrackList* l, uint64_t i) { return l ? gc::vec_get_ref<Track>(l->tracks, i) : nullptr; }
gc::GcVec* tracklist_names(const TrackList* l) { return l ? l->names : nullptr; }
uint64_t tracklist_name_count(const TrackList* l) { return l ? gc::vec_len(l->names) : 0; }
LineName* tracklist_name_at(const TrackList* l, uint64_t i) {
    return l ? gc::vec_get_ref<LineName>(l->names, i) : nullptr;
}
uint64_t areamap_count(const AreaMap* m) { return m ? gc::vec_len(m->areas) : 0; }
Area* areamap_at(const AreaMap* m, uint64_t i) { return m ? gc::vec_get_ref<Area>(m->areas, i) : nullptr; }

}  // namespace track
