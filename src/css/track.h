// Grid track records: track sizes, line names, track lists, template areas and item placement.
// All are records of the collected heap, never changed once a style refers to them (a child's
// style may share its parent's record).
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "foundation/gc.h"

struct Chain;

// Breadth kinds of a track size.
namespace track {
constexpr uint32_t BREADTH_LENGTH = 0;
constexpr uint32_t BREADTH_PCT = 1;
constexpr uint32_t BREADTH_AUTO = 2;
constexpr uint32_t BREADTH_MIN_CONTENT = 3;
constexpr uint32_t BREADTH_MAX_CONTENT = 4;
constexpr uint32_t BREADTH_FR = 5;
constexpr uint32_t BREADTH_MIXED = 6;  // px value plus a percentage part

// Kinds of a grid line reference.
constexpr uint32_t LINE_AUTO = 0;
constexpr uint32_t LINE_NUMBER = 1;
constexpr uint32_t LINE_SPAN = 2;
constexpr uint32_t LINE_NAME = 3;
constexpr uint32_t LINE_SPAN_NAME = 4;
}  // namespace track

struct Track {
    uint32_t min_kind;
    double min_value;
    uint32_t max_kind;
    double max_value;
    double min_pct;
    double max_pct;
    uint32_t fit_kind;  // BREADTH_AUTO when no fit-content track
    double fit_value;
    uint32_t is_fit;
};

struct LineName {
    Chain* name;
    uint64_t line;  // from 1 at the start edge of the explicit grid
};

struct TrackList {
    gc::GcVec* tracks;  // Track references
    gc::GcVec* names;   // LineName references
    uint64_t auto_start;
    uint64_t auto_len;
    uint32_t has_auto;
    uint32_t auto_fit;
    uint64_t rep_count;
    uint64_t rep_start;
    uint64_t rep_len;
};

struct Area {
    Chain* name;
    uint64_t row_start;
    uint64_t col_start;
    uint64_t row_end;  // one past
    uint64_t col_end;  // one past
};

struct AreaMap {
    gc::GcVec* areas;  // Area references
    uint64_t columns;
    uint64_t rows;
};

struct LineRef {
    uint32_t kind;
    double number;
    Chain* name;
};

struct GridPlace {
    LineRef col_start;
    LineRef col_end;
    LineRef row_start;
    LineRef row_end;
};

namespace track {

// Registers the record types on the collected heap; 0 on success. Constructors call it.
[[nodiscard]] uint32_t types_init();

Result<Track*> track_new(uint32_t min_kind, uint32_t max_kind, double min_value, double max_value);
Result<Track*> track_fixed(uint32_t kind, double value);
Result<LineName*> linename_new(Chain* name, uint64_t line);
Result<TrackList*> tracklist_new();
Result<Area*> area_new(Chain* name, uint64_t row_start, uint64_t col_start, uint64_t row_end, uint64_t col_end);
Result<AreaMap*> areamap_new(uint64_t columns, uint64_t rows);
Result<GridPlace*> gridplace_new();

inline bool ts_is_intrinsic(uint32_t kind) { return kind >= BREADTH_AUTO && kind <= BREADTH_MAX_CONTENT; }
inline bool ts_is_flexible(uint32_t kind) { return kind == BREADTH_FR; }
inline uint32_t track_min_kind(const Track* t) { return t->min_kind; }
inline uint32_t track_max_kind(const Track* t) { return t->max_kind; }
uint64_t tracklist_count(const TrackList* l);
Track* tracklist_at(const TrackList* l, uint64_t i);
gc::GcVec* tracklist_names(const TrackList* l);
uint64_t tracklist_name_count(const TrackList* l);
LineName* tracklist_name_at(const TrackList* l, uint64_t i);
uint64_t areamap_count(const AreaMap* m);
Area* areamap_at(const AreaMap* m, uint64_t i);

}  // namespace track
