// Table column sizing: folding the cells' constraints into the columns, the fixed and the
// automatic column algorithms, and placing columns and rows with the border-spacing.
#include "layout/table.h"

namespace table {

namespace {

// Collapsed borders count as zero spacing whatever hspacing holds. Sizing and placing both read
// the spacing through these two helpers, so they agree.
double hsp(const Table* t) { return t->collapse ? 0 : t->hspacing; }
double vsp(const Table* t) { return t->collapse ? 0 : t->vspacing; }

}  // namespace

// One gap stands before each column and one after the last: 3 columns at spacing 2 take 8.
// table_place_columns steps through the same gaps.
double spacing_total(const Table* t) { return hsp(t) * double(table_cols(t) + 1); }

// Cells of one column go first, so a spanning cell then adds only what its columns still lack.
// Values are only raised here, on top of what the columns already hold. Cells reaching past the
// last column are skipped.
void table_cells_to_columns(Table* t) {
    uint64_t n = table_cell_count(t), nc = table_cols(t);
    for (uint64_t i = 0; i < n; i++) {
        TCell* c = table_cell_at(t, i);
        if (c->colspan != 1 || c->col >= nc) continue;
        TCol* col = table_col_at(t, c->col);
        col->min_w = gmax(col->min_w, c->min_w);
        col->max_w = gmax(col->max_w, c->max_w);
        // Among fixed widths the largest wins, among percentages the first cell met. One column
        // can end up with both flags.
        if (c->spec_kind == 1) {
            col->fixed_w = col->has_fixed ? gmax(col->fixed_w, c->spec_w) : c->spec_w;
            col->has_fixed = 1;
        } else if (c->spec_kind == 2 && !col->has_pct) {
            col->pct = c->spec_w;
            col->has_pct = 1;
        }
    }
    for (uint64_t i = 0; i < n; i++) {
        TCell* c = table_cell_at(t, i);
        if (c->colspan <= 1 || c->col + c->colspan > nc) continue;
        double smin = 0, smax = 0;
        for (uint64_t k = 0; k < c->colspan; k++) {
            TCol* col = table_col_at(t, c->col + k);
            smin += col->min_w;
            smax += col->max_w;
        }
        double inner = hsp(t) * double(c->colspan - 1);
        // A cell of minimum 100 over columns of 20 and 30 at spacing 10 lacks 100 - 10 - 50 = 40,
        // so each column gains 20.
        double miss_min = c->min_w - inner - smin;
        if (miss_min > 0) {
            for (uint64_t k = 0; k < c->colspan; k++) {
                TCol* col = table_col_at(t, c->col + k);
                col->min_w += miss_min / double(c->colspan);
                if (col->max_w < col->min_w) col->max_w = col->min_w;
            }
        }
        // The missing maximum is what the maxima lack after the minima raised them: taken before,
        // a column raised to its new minimum would get its share twice.
        smax = 0;
        for (uint64_t k = 0; k < c->colspan; k++) smax += table_col_at(t, c->col + k)->max_w;
        double miss_max = c->max_w - inner - smax;
        if (miss_max > 0) {
            for (uint64_t k = 0; k < c->colspan; k++) table_col_at(t, c->col + k)->max_w += miss_max / double(c->colspan);
        }
    }
}

// Cell contents play no part: min_w and max_w are not read. With avail 320, spacing 5 and three
// columns, room is 300; 25 percent gives 75, a fixed 100 stays, and the automatic column gets the
// remaining 125. A percentage goes before a fixed width.
void table_size_columns_fixed(Table* t, double avail) {
    uint64_t n = table_cols(t);
    if (n == 0) return;
    double room = gmax(avail - spacing_total(t), 0);
    double sum = 0;
    uint64_t autos = 0;
    for (uint64_t i = 0; i < n; i++) {
        TCol* c = table_col_at(t, i);
        if (c->has_pct) {
            c->width = room * c->pct / 100;
        } else if (c->has_fixed) {
            c->width = c->fixed_w;
        } else {
            c->width = 0;
            autos++;
        }
        sum += c->width;
    }
    double rest = gmax(room - sum, 0);
    if (autos > 0) {
        for (uint64_t i = 0; i < n; i++) {
            TCol* c = table_col_at(t, i);
            if (!c->has_pct && !c->has_fixed) c->width = rest / double(autos);
        }
        return;
    }
    // Without automatic columns the rest is shared in proportion: 50 and 100 in a room of 300
    // become 100 and 200. Widths that already exceed the room are not shrunk.
    if (rest <= 0) return;
    for (uint64_t i = 0; i < n; i++) {
        TCol* c = table_col_at(t, i);
        c->width = sum <= 0 ? room / double(n) : c->width + c->width * rest / sum;
    }
}

void table_size_columns_auto(Table* t, bool definite, double avail) {
    uint64_t n = table_cols(t);
    if (n == 0) return;
    double room = gmax(avail - spacing_total(t), 0);
    double smin = 0, smax = 0;
    uint64_t free_cols = 0;
    for (uint64_t i = 0; i < n; i++) {
        TCol* c = table_col_at(t, i);
        // A fixed width acts as a raised maximum, not as a floor, so a narrow table can still
        // press the column down to min_w. The raised maximum stays in the column.
        if (c->has_fixed && c->fixed_w > c->max_w) c->max_w = c->fixed_w;
        if (c->max_w < c->min_w) c->max_w = c->min_w;
        smin += c->min_w;
        smax += c->max_w;
        if (!c->has_fixed && !c->has_pct) free_cols++;
    }
    // An indefinite table is as wide as its maxima need, up to the room. In both cases the minima
    // win over the room, so the table may overflow.
    double target = definite ? room : (smax < room ? smax : room);
    target = gmax(target, smin);
    double range = smax - smin;
    for (uint64_t i = 0; i < n; i++) {
        TCol* c = table_col_at(t, i);
        if (target <= smin) {
            c->width = c->min_w;
        } else if (target <= smax) {
            // With smin 100, smax 300 and target 200, f is 0.5, and a column ranging from 40 to
            // 140 becomes 90 wide.
            double f = range > 0 ? (target - smin) / range : 0;
            c->width = c->min_w + f * (c->max_w - c->min_w);
        } else {
            double surplus = target - smax;
            // Reached only with a definite width, as target otherwise stays within smax. Free
            // columns share the surplus equally; if there are none, every column takes a share,
            // and n replaces the zero divisor.
            bool takes = free_cols == 0 || (!c->has_fixed && !c->has_pct);
            double share = takes ? surplus / double(free_cols ? free_cols : n) : 0;
            c->width = c->max_w + share;
        }
    }
}

// Needs the widths from one of the sizing functions. Widths 50 and 30 at spacing 5 give x = 5 and
// 60 and the answer 95, the full width with the last gap.
double table_place_columns(Table* t) {
    double s = hsp(t), x = s;
    for (uint64_t i = 0, n = table_cols(t); i < n; i++) {
        TCol* c = table_col_at(t, i);
        c->x = x;
        x += c->width + s;
    }
    return x;
}

// Row heights must be set before. Without rows the answer is a single spacing.
double table_place_rows(Table* t) {
    double s = vsp(t), y = s;
    for (uint64_t i = 0, n = table_rows_count(t); i < n; i++) {
        TRow* r = table_row_at(t, i);
        r->y = y;
        y += r->height + s;
    }
    return y;
}

}  // namespace table
