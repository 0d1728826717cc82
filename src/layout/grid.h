// Grid layout's working records for one grid container during one layout pass, and the grid
// itself: the explicit grid from the templates, line references made line numbers, placement of
// the items with implicit tracks and auto-placement over an occupancy bitmap, track sizing and
// track positions.
//
// Axis 0 is the columns (inline axis), any other value the rows. Inside a `Grid` tracks are
// numbered from 0 and an item covers the half-open range [start, end) of track indices; the line
// numbers of the style count from 1. Growth limits hold grid_inf() for "infinite".
//
// Line numbers and spans from the style are clamped to +-GRID_LINE_MAX before they become
// integers, and no axis grows beyond the lines that range allows, so a style naming line
// 1000000000 costs no more than one naming line 10000.
#pragma once
#include <cstdint>

#include "css/track.h"
#include "layout/box.h"
#include "foundation/gc.h"

struct GTrack {
    uint32_t min_kind;
    double min_value;
    uint32_t max_kind;
    double max_value;
    uint32_t fit_kind;  // BREADTH_AUTO unless a fit-content() track
    double fit_value;
    uint32_t is_fit;
    double base;    // base size; after sizing the used size
    double limit;   // growth limit; grid_inf() is infinite
    double frozen;  // 1.0 while the flexible step treats the track as inflexible
    double pos;     // start from the content box's start on the axis
};

struct GridItem {
    Box* box;
    int64_t col_start, col_end;  // track indices, end exclusive
    int64_t row_start, row_end;
    uint32_t col_set;  // 1 when the column range is definite
    uint32_t row_set;
    int64_t col_span, row_span;  // at least 1
    double col_min, col_max;     // outer min-/max-content contributions to the columns
    double row_min, row_max;
};

struct Grid {
    gc::GcVec* cols;   // GTrack, leading implicit columns included
    gc::GcVec* rows;   // GTrack
    gc::GcVec* items;  // GridItem in the order the children were given
    gc::GcVec* occ;    // occupancy bitmap words, line by line along the flow's major axis
    int64_t occ_words;  // words per line
    int64_t occ_rows;   // lines (rows in row flow, columns in column flow)
    int64_t col_shift;  // implicit columns before the explicit grid
    int64_t row_shift;
    int64_t explicit_cols;
    int64_t explicit_rows;
    double col_gap;
    double row_gap;
    TrackList* auto_cols;
    TrackList* auto_rows;
    Style* style;
};

namespace grid {

// Line numbers and spans of the style are clamped to +-GRID_LINE_MAX; template tracks beyond
// GRID_LINE_MAX are dropped; an axis never holds more than GRID_AXIS_MAX tracks.
constexpr int64_t GRID_LINE_MAX = 10000;
constexpr int64_t GRID_AXIS_MAX = 2 * GRID_LINE_MAX + 2;
constexpr uint64_t REPEAT_MAX = 10000;
constexpr uint32_t DISTRIBUTE_ROUNDS = 32;
// Runs of flow::layout_grid nested one inside another (a grid in a grid item); a deeper grid lays
// out no children.
constexpr uint32_t GRID_NEST_MAX = 256;
// Second layouts of items (at a given height) that grids nested in grid items may do per
// outermost grid; past it they keep the layout measured at their content height.
constexpr uint64_t GRID_RELAYOUT_MAX = 4096;
// Style.grid_flow bits.
constexpr uint32_t FLOW_COLUMN = 1;
constexpr uint32_t FLOW_DENSE = 2;

uint32_t gtrack_type();
uint32_t griditem_type();
uint32_t grid_type();

inline double grid_inf() { return 1e18; }
inline bool grid_is_inf(double x) { return x >= 1e17; }
inline double gmax(double a, double b) { return a > b ? a : b; }
inline double gmin(double a, double b) { return b > a ? a : b; }

// Records (9.119).
Result<GTrack*> gtrack_new();
Result<GTrack*> gtrack_from(const Track* t);
Result<GridItem*> griditem_new(Box* b);
Result<Grid*> grid_new(Style* style);

uint64_t repeat_count(const TrackList* l, bool definite, double avail, double gap, double pct_base);
double definite_of(const Track* t, double pct_base);
Result<uint64_t> expand_template(Grid* g, uint32_t axis, const TrackList* l, uint64_t reps);
Result<GTrack*> implicit_track(Grid* g, uint32_t axis, uint64_t index);
int64_t named_line(const TrackList* l, const AreaMap* m, uint32_t axis, const Chain* name, uint32_t side, int64_t n);
bool resolve_edge(uint32_t kind, const Chain* name, const TrackList* l, const AreaMap* m, uint32_t axis,
                  int64_t explicit_count, double number, bool start_edge, int64_t& line, int64_t& span);
void resolve_axis(const GridPlace* p, uint32_t axis, const TrackList* l, const AreaMap* m, int64_t explicit_count,
                  int64_t& start, int64_t& end, uint32_t& set, int64_t& span);
// A style number made a line number or span: truncated toward zero and clamped to
// +-GRID_LINE_MAX (NaN gives 0).
int64_t clamp_line(double number);

// Accessors.
inline uint64_t grid_item_count(const Grid* g) { return gc::vec_len(g->items); }
inline uint64_t grid_col_count(const Grid* g) { return gc::vec_len(g->cols); }
inline uint64_t grid_row_count(const Grid* g) { return gc::vec_len(g->rows); }
inline GridItem* grid_item_at(const Grid* g, uint64_t i) { return gc::vec_get_ref<GridItem>(g->items, i); }
inline GTrack* grid_col(const Grid* g, uint64_t i) { return gc::vec_get_ref<GTrack>(g->cols, i); }
inline GTrack* grid_row(const Grid* g, uint64_t i) { return gc::vec_get_ref<GTrack>(g->rows, i); }
inline gc::GcVec* grid_axis_vec(const Grid* g, uint32_t axis) { return axis == 0 ? g->cols : g->rows; }
inline uint64_t grid_axis_count(const Grid* g, uint32_t axis) { return gc::vec_len(grid_axis_vec(g, axis)); }
inline GTrack* grid_axis_at(const Grid* g, uint32_t axis, uint64_t i) {
    return gc::vec_get_ref<GTrack>(grid_axis_vec(g, axis), i);
}
inline double grid_gap_axis(const Grid* g, uint32_t axis) { return axis == 0 ? g->col_gap : g->row_gap; }
inline int64_t item_start(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_start : it->row_start; }
inline int64_t item_end(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_end : it->row_end; }
inline double item_min(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_min : it->row_min; }
inline double item_max(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_max : it->row_max; }
inline uint32_t axis_def(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_set : it->row_set; }
inline int64_t axis_span(const GridItem* it, uint32_t axis) { return axis == 0 ? it->col_span : it->row_span; }
inline void set_axis(GridItem* it, uint32_t axis, int64_t start, int64_t end) {
    if (axis == 0) {
        it->col_start = start, it->col_end = end, it->col_set = 1;
    } else {
        it->row_start = start, it->row_end = end, it->row_set = 1;
    }
}
inline int64_t explicit_of(const Grid* g, uint32_t axis) {
    return axis == 0 ? g->explicit_cols + g->col_shift : g->explicit_rows + g->row_shift;
}

// Placement (9.120).
[[nodiscard]] uint32_t grid_build(Grid* g, gc::GcVec* kids, bool block_definite, double inline_size,
                                  double block_size);
[[nodiscard]] uint32_t place_items(Grid* g);
[[nodiscard]] uint32_t place_locked(Grid* g, GridItem* it, bool row_flow, bool column_flow, bool dense);
[[nodiscard]] uint32_t ensure_tracks(Grid* g, uint32_t axis, uint64_t count);
[[nodiscard]] uint32_t mark_item(Grid* g, const GridItem* it);
bool free_at(const Grid* g, bool column_flow, int64_t minor, int64_t major, int64_t minor_span, int64_t major_span);
[[nodiscard]] uint32_t occ_need(Grid* g, uint64_t rows, uint64_t cols);
bool occ_get(const Grid* g, int64_t row, int64_t col);
[[nodiscard]] uint32_t occ_set(Grid* g, int64_t row, int64_t col);
bool occ_free(const Grid* g, int64_t r0, int64_t c0, int64_t r1, int64_t c1);
[[nodiscard]] uint32_t occ_mark(Grid* g, int64_t r0, int64_t c0, int64_t r1, int64_t c1);

// Track sizing (9.121).
[[nodiscard]] uint32_t grid_size_axis(Grid* g, uint32_t axis, bool definite, uint32_t align, double size);
void init_tracks(Grid* g, uint32_t axis, bool definite, double size);
[[nodiscard]] uint32_t resolve_intrinsic(Grid* g, uint32_t axis);
bool spans_flexible(const Grid* g, uint32_t axis, int64_t start, int64_t end);
[[nodiscard]] uint32_t grow_for_item(Grid* g, uint32_t axis, const GridItem* it, int64_t start, int64_t end,
                                     int64_t span);
[[nodiscard]] uint32_t distribute(Grid* g, uint32_t axis, int64_t start, int64_t end, uint32_t pass,
                                  bool limit_pass, double needed);
bool track_affected(const GTrack* t, uint32_t pass);
double room_of(const GTrack* t, bool limit_pass);
void add_to(GTrack* t, bool limit_pass, double amount);
void maximise(Grid* g, uint32_t axis, bool definite, double size);
void expand_flexible(Grid* g, uint32_t axis, bool definite, double size);
void stretch_auto(Grid* g, uint32_t axis, bool definite, uint32_t align, double size);
inline double gap_count(uint64_t n) { return n <= 1 ? 0 : double(n - 1); }
bool definite_fn(uint32_t kind, bool definite, double& out, double value, double base);
bool min_from_min_content(const GTrack* t);
bool min_from_max_content(const GTrack* t);
bool max_from_min_content(const GTrack* t);
bool max_from_max_content(const GTrack* t);
bool track_is_intrinsic(const GTrack* t);
bool track_is_flexible(const GTrack* t);

// Track positions and item areas (9.122).
void grid_place_tracks(Grid* g, uint32_t axis, bool definite, uint32_t align, double size);
double grid_track_pos(const Grid* g, uint32_t axis, uint64_t i);
double grid_track_size(const Grid* g, uint32_t axis, uint64_t i);
double grid_area_pos(const Grid* g, uint32_t axis, const GridItem* it);
double grid_area_size(const Grid* g, uint32_t axis, const GridItem* it);

}  // namespace grid
