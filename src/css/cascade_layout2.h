// Readers and setters of the grid, table and clip fields of `Style`, and the two display
// predicates that layout asks of them. The step that fills these fields is compute_layout2
// (cascade_layout2.cpp); clip-path and clip are filled by the paint step.
#pragma once
#include <cstdint>

#include "css/cascade_style.h"

namespace cascade {

constexpr uint32_t DISPLAY_TABLE = 8;
constexpr uint32_t DISPLAY_INLINE_TABLE = 11;
constexpr uint32_t DISPLAY_TABLE_CAPTION = 17;
constexpr uint32_t DISPLAY_GRID = 7;
constexpr uint32_t DISPLAY_INLINE_GRID = 18;

inline TrackList* style_grid_columns(const Style* s) { return s->grid_columns; }
inline void style_set_grid_columns(Style* s, TrackList* l) { gc::set(s, &s->grid_columns, l); }
inline TrackList* style_grid_rows(const Style* s) { return s->grid_rows; }
inline void style_set_grid_rows(Style* s, TrackList* l) { gc::set(s, &s->grid_rows, l); }
inline AreaMap* style_grid_areas(const Style* s) { return s->grid_areas; }
inline TrackList* style_grid_auto_columns(const Style* s) { return s->grid_auto_columns; }
inline TrackList* style_grid_auto_rows(const Style* s) { return s->grid_auto_rows; }
inline uint32_t style_grid_flow(const Style* s) { return s->grid_flow; }
inline GridPlace* style_grid_place(const Style* s) { return s->grid_place; }
inline uint32_t style_justify_items(const Style* s) { return s->justify_items; }
inline uint32_t style_justify_self(const Style* s) { return s->justify_self; }
inline uint32_t style_table_layout(const Style* s) { return s->table_layout; }
inline uint32_t style_border_collapse(const Style* s) { return s->border_collapse; }
inline uint32_t style_caption_side(const Style* s) { return s->caption_side; }
inline uint32_t style_empty_cells(const Style* s) { return s->empty_cells; }

// The clip readers and setters take a missing Style: none or 0 is read, nothing is written.
inline Form* style_clip_path(const Style* s) { return s ? s->clip_path : nullptr; }
inline void style_set_clip_path(Style* s, Form* f) {
    if (s) gc::set(s, &s->clip_path, f);
}
inline Form* style_clip_alt(const Style* s) { return s ? s->clip_alt : nullptr; }
inline void style_set_clip_alt(Style* s, Form* f) {
    if (s) gc::set(s, &s->clip_alt, f);
}
inline uint32_t style_clip_rule(const Style* s) { return s ? s->clip_rule : 0; }

inline bool style_is_grid(const Style* s) { return s->display == DISPLAY_GRID || s->display == DISPLAY_INLINE_GRID; }
// The inner table boxes: table-row through table-caption, but neither table nor inline-table.
inline bool style_is_table_part(uint32_t display) {
    return display >= 9 && display <= DISPLAY_TABLE_CAPTION && display != DISPLAY_INLINE_TABLE;
}

}  // namespace cascade
