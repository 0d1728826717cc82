// Grid, gap, table and justify step of the style computation: the grid templates and placement,
// the gap and border-spacing slots, justify-items and justify-self and the table keywords.
#include "css/cascade_layout2.h"

#include "css/cascade_cv.h"

namespace cascade {

namespace {

constexpr uint32_t prop_table_layout = 92;
constexpr uint32_t prop_border_collapse = 93;
constexpr uint32_t prop_caption_side = 96;
constexpr uint32_t prop_empty_cells = 97;

constexpr uint32_t JUSTIFY_LEGACY = 7;  // the code of normal

inline const Cv* first_item(const Decl* d) { return non_ws_at(d->value, 0); }

// The CSS-wide keyword of a declaration resolved to inherit or initial (KW_NONE for any other
// value): unset and the revert keywords inherit an inherited property and reset any other.
uint32_t wide_keyword(const Decl* d, bool inherited) {
    uint32_t k = keyword_kind(first_item(d));
    if (k == KW_NONE || k == KW_INHERIT || k == KW_INITIAL) return k;
    return inherited ? KW_INHERIT : KW_INITIAL;
}

void take_slot(Style& s, const Style& parent, uint32_t slot) {
    s.lengths[slot] = parent.lengths[slot];
    s.units[slot] = parent.units[slot];
    s.pct[slot] = parent.pct[slot];
}

// Spacing holds px or a percentage, never a percentage part: only length and unit come down.
void inherit_spacing(Style& s, const Style& parent, uint32_t slot) {
    s.lengths[slot] = parent.lengths[slot];
    s.units[slot] = parent.units[slot];
}

void set_slot(Style& s, uint32_t slot, double len, uint32_t unit) {
    s.lengths[slot] = len;
    s.units[slot] = unit;
    s.pct[slot] = 0;
}

Result<TrackList*> read_tracks(const Cv* v, double em, double rem) { return parse_track_list(v, em, rem); }
Result<AreaMap*> read_areas(const Cv* v, double, double) { return parse_grid_areas(v); }

// One template or track list: inherit shares the parent's record, initial leaves none, and an
// invalid value stores the reader's none.
template <class T>
uint32_t list_field(const Decl* d, Style& s, T* Style::*field, const Style& parent,
                    Result<T*> (*read)(const Cv*, double, double), double em, double rem) {
    if (!d) return STATUS_OK;
    T* value = nullptr;
    uint32_t k = wide_keyword(d, false);
    if (k == KW_INHERIT) {
        value = parent.*field;
    } else if (k == KW_NONE) {
        Result<T*> r = read(d->value, em, rem);
        if (r.status) return r.status;
        value = r.value;
    }
    gc::set(&s, &(s.*field), value);
    return STATUS_OK;
}

void line_of(const Decl* d, LineRef& out, const LineRef* inherited) {
    if (!d) return;
    uint32_t k = wide_keyword(d, false);
    if (k == KW_INHERIT) {
        if (inherited) out = *inherited;
        return;
    }
    if (k == KW_INITIAL) return;
    uint32_t kind = 0;
    double number = 0;
    Chain* name = nullptr;
    if (!parse_grid_line(d->value, &kind, &number, &name)) return;
    out.kind = kind;
    out.number = number;
    out.name = name;
}

// A gap or spacing slot; a refused value leaves the slot as it is.
void gap_of(const Decl* d, Style& s, const Style& parent, uint32_t slot, bool inherited, double em, double rem) {
    if (!d) return;
    uint32_t k = wide_keyword(d, inherited);
    const Cv* v = first_item(d);
    if (k == KW_INHERIT) {
        take_slot(s, parent, slot);
        return;
    }
    if (k == KW_INITIAL || is_word(v, "normal")) {
        set_slot(s, slot, 0, UNIT_PX);
        return;
    }
    double len = 0;
    uint32_t unit = UNIT_PX;
    if (!parse_length(v, &len, &unit, em, rem)) return;
    if (unit != UNIT_PX && unit != UNIT_PCT) return;
    set_slot(s, slot, len < 0 ? 0 : len, unit);
}

// justify-items and justify-self: the two-word forms, then one word, then legacy.
bool justify_of(const Decl* d, uint32_t* code) {
    return value_align_pair(d->value, code) || value_justify_items(first_item(d), code);
}

template <class Reader>
void table_word(const Decl* d, Style& s, uint32_t Style::*field, const Style& parent, bool inherited, Reader read) {
    if (!d) return;
    uint32_t k = wide_keyword(d, inherited);
    uint32_t code = 0;
    if (k == KW_INHERIT) s.*field = parent.*field;
    else if (k == KW_INITIAL) s.*field = 0;
    else if (read(first_item(d), &code)) s.*field = code;
}

}  // namespace

uint32_t compute_layout2(const Winners& w, Style& s, const Style& parent, double em, double rem) {
    const Decl* const* win = w.win_decl;
    uint32_t st = list_field(win[prop_grid_template_columns], s, &Style::grid_columns, parent, read_tracks, em, rem);
    if (!st) st = list_field(win[prop_grid_template_rows], s, &Style::grid_rows, parent, read_tracks, em, rem);
    if (!st) st = list_field(win[prop_grid_template_areas], s, &Style::grid_areas, parent, read_areas, em, rem);
    if (!st) st = list_field(win[prop_grid_auto_columns], s, &Style::grid_auto_columns, parent, read_tracks, em, rem);
    if (!st) st = list_field(win[prop_grid_auto_rows], s, &Style::grid_auto_rows, parent, read_tracks, em, rem);
    if (st) return st;

    if (const Decl* d = win[prop_grid_auto_flow]) {
        uint32_t k = wide_keyword(d, false), code = 0;
        if (k == KW_INHERIT) s.grid_flow = parent.grid_flow;
        else if (k == KW_INITIAL) s.grid_flow = 0;
        else if (value_grid_flow(d->value, &code)) s.grid_flow = code;
    }

    // Placement is not inherited: only an element that declares a line gets a GridPlace.
    if (win[prop_grid_column_start] || win[prop_grid_column_end] || win[prop_grid_row_start] ||
        win[prop_grid_row_end]) {
        Result<GridPlace*> gp = track::gridplace_new();
        if (gp.status) return gp.status;
        GridPlace* p = gp.value;
        const GridPlace* pp = parent.grid_place;
        LineRef lines[4] = {p->col_start, p->col_end, p->row_start, p->row_end};
        line_of(win[prop_grid_column_start], lines[0], pp ? &pp->col_start : nullptr);
        line_of(win[prop_grid_column_end], lines[1], pp ? &pp->col_end : nullptr);
        line_of(win[prop_grid_row_start], lines[2], pp ? &pp->row_start : nullptr);
        line_of(win[prop_grid_row_end], lines[3], pp ? &pp->row_end : nullptr);
        LineRef* out[4] = {&p->col_start, &p->col_end, &p->row_start, &p->row_end};
        for (int i = 0; i < 4; i++) {
            out[i]->kind = lines[i].kind;
            out[i]->number = lines[i].number;
            gc::set(p, &out[i]->name, lines[i].name);
        }
        gc::set(&s, &s.grid_place, p);
    }

    // Border spacing is inherited; a declared value below replaces the parent's.
    if (!win[prop_border_spacing_h]) inherit_spacing(s, parent, SLOT_SPACING_H);
    if (!win[prop_border_spacing_v]) inherit_spacing(s, parent, SLOT_SPACING_V);
    gap_of(win[prop_row_gap], s, parent, SLOT_ROW_GAP, false, em, rem);
    gap_of(win[prop_column_gap], s, parent, SLOT_COLUMN_GAP, false, em, rem);
    gap_of(win[prop_border_spacing_h], s, parent, SLOT_SPACING_H, true, em, rem);
    gap_of(win[prop_border_spacing_v], s, parent, SLOT_SPACING_V, true, em, rem);

    if (const Decl* d = win[prop_justify_items]) {
        uint32_t k = wide_keyword(d, false), code = JUSTIFY_LEGACY;
        if (k == KW_INHERIT) s.justify_items = parent.justify_items;
        else if (k == KW_INITIAL) s.justify_items = JUSTIFY_LEGACY;
        else if (justify_of(d, &code)) s.justify_items = code;
    }
    if (const Decl* d = win[prop_justify_self]) {
        uint32_t k = wide_keyword(d, false), code = 0;
        if (k == KW_INHERIT) s.justify_self = parent.justify_self;
        else if (k == KW_INITIAL || is_ident_word_auto(first_item(d))) s.justify_self = 0;
        else if (justify_of(d, &code)) s.justify_self = code;
    }

    s.border_collapse = parent.border_collapse;
    s.caption_side = parent.caption_side;
    s.empty_cells = parent.empty_cells;
    table_word(win[prop_table_layout], s, &Style::table_layout, parent, false, value_table_layout);
    table_word(win[prop_border_collapse], s, &Style::border_collapse, parent, true, value_border_collapse);
    table_word(win[prop_caption_side], s, &Style::caption_side, parent, true, value_caption_side);
    table_word(win[prop_empty_cells], s, &Style::empty_cells, parent, true, value_empty_cells);
    return STATUS_OK;
}

}  // namespace cascade
