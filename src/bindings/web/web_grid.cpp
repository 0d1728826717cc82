// The text of grid track lists: a laid-out grid container's template answers the used size of
// each track with the template's line names between them; otherwise a list is written back in
// its declared form, with repeat(), minmax(), fit-content() and calc() folded back from the
// stored tracks.
#include "bindings/web/web.h"
#include "css/track.h"
#include "html/node.h"
#include "layout/box.h"
#include "page/live.h"

namespace webjs {

namespace {

// Turns stored grid tracks into CSS text. grid_template_text chooses between used_track_text, for
// sizes found by layout, and tracklist_text, for the declared form; both clear w.bytes, append to
// it through the smaller writers and convert it to a script string at the end. Because that buffer
// is shared, the smaller writers must not clear it. Lines count from 1: line i + 1 stands before
// track i, and line n + 1 closes a list of n tracks.
void lit(Buf& b, const char* s) {
    while (*s) mem::buf_push(b, uint8_t(*s++));
}

uint64_t track_count(const TrackList* l) { return l ? gc::vec_len(l->tracks) : 0; }

// An index past the end, or a null list, gives null, which track_write accepts by writing nothing.
const Track* track_at(const TrackList* l, uint64_t i) {
    return i < track_count(l) ? gc::vec_get_ref<Track>(l->tracks, i) : nullptr;
}

// The names of a line, one byte per character: the low eight bits of each unit.
void name_bytes(Buf& b, const Chain* c) {
    const uint64_t n = c ? c->len : 0;
    for (uint64_t i = 0; i < n; i++) mem::buf_push(b, uint8_t(node::chain_at(c, i) & 0xFF));
}

// Writes the names of line `line` followed by a blank when there are any.
void names_then_blank(WebState& w, const TrackList* l, uint64_t line) {
    if (names_write(w, l, line)) mem::buf_push(w.bytes, ' ');
}

void tracks_run(WebState& w, const TrackList* l, uint64_t from, uint64_t count) {
    const uint64_t n = track_count(l);
    // This test must come before the subtraction below, which would wrap around for a start past
    // the end.
    if (from >= n) return;
    if (count > n - from) count = n - from;  // never past the stored tracks
    for (uint64_t k = 0; k < count; k++) {
        if (k) mem::buf_push(w.bytes, ' ');
        track_write(w, track_at(l, from + k));
    }
}

}  // namespace

bool ts_intrinsisch(uint32_t kind) {
    return kind == track::BREADTH_AUTO || kind == track::BREADTH_MIN_CONTENT || kind == track::BREADTH_MAX_CONTENT;
}

// Writes one breadth. Only BREADTH_MIXED looks at pct: a value of 10 with pct -5 gives calc(10px -
// 5%), the sign moving into the operator and the number being negated to match. With pct 0 the
// calc() is dropped and the plain pixel length remains.
void ts_write(WebState& w, uint32_t kind, double value, double pct) {
    Buf& b = w.bytes;
    switch (kind) {
        case track::BREADTH_AUTO: lit(b, "auto"); return;
        case track::BREADTH_MIN_CONTENT: lit(b, "min-content"); return;
        case track::BREADTH_MAX_CONTENT: lit(b, "max-content"); return;
        case track::BREADTH_MIXED:
            if (pct == 0) {
                num_into(w, UNIT_SEL_PX, value);
                return;
            }
            lit(b, "calc(");
            num_into(w, UNIT_SEL_PX, value);
            if (pct < 0) {
                lit(b, " - ");
                num_into(w, UNIT_SEL_PCT, -pct);
            } else {
                lit(b, " + ");
                num_into(w, UNIT_SEL_PCT, pct);
            }
            mem::buf_push(b, ')');
            return;
        case track::BREADTH_PCT: num_into(w, UNIT_SEL_PCT, value); return;
        case track::BREADTH_FR:
            num_write(w, value);
            lit(b, "fr");
            return;
        default: num_into(w, UNIT_SEL_PX, value); return;
    }
}

// Picks the shortest form that describes the track, so the order of the tests matters: fit-content
// first, then equal sides as a single breadth, then a flexible maximum over an auto minimum as the
// bare fr value, and minmax() for what is left. A minimum of 100px with a maximum of 1fr reaches
// the end and becomes minmax(100px, 1fr).
void track_write(WebState& w, const Track* t) {
    if (!t) return;
    if (t->is_fit == 1) {
        lit(w.bytes, "fit-content(");
        ts_write(w, t->fit_kind, t->fit_value, 0);
        mem::buf_push(w.bytes, ')');
        return;
    }
    if (t->min_kind == t->max_kind && t->min_value == t->max_value && t->min_pct == t->max_pct) {
        ts_write(w, t->min_kind, t->min_value, t->min_pct);
        return;
    }
    // Intrinsic keywords are written without their numbers, so two sides of the same keyword count
    // as equal even if the stored values differ; otherwise the text would be minmax(auto, auto).
    if (t->min_kind == t->max_kind && ts_intrinsisch(t->min_kind)) {
        ts_write(w, t->min_kind, t->min_value, t->min_pct);
        return;
    }
    if (t->max_kind == track::BREADTH_FR && t->min_kind == track::BREADTH_AUTO) {
        ts_write(w, t->max_kind, t->max_value, t->max_pct);
        return;
    }
    lit(w.bytes, "minmax(");
    ts_write(w, t->min_kind, t->min_value, t->min_pct);
    lit(w.bytes, ", ");
    ts_write(w, t->max_kind, t->max_value, t->max_pct);
    mem::buf_push(w.bytes, ')');
}

// Scans the whole name list for entries of this line and writes them in stored order inside one
// pair of brackets, as in [a b]. The result tells callers whether anything was written, so that
// they can place or take back a blank.
bool names_write(WebState& w, const TrackList* l, uint64_t line) {
    if (!l) return false;
    bool any = false;
    const uint64_t n = gc::vec_len(l->names);
    for (uint64_t i = 0; i < n; i++) {
        const LineName* ln = gc::vec_get_ref<LineName>(l->names, i);
        if (!ln || ln->line != line) continue;
        mem::buf_push(w.bytes, any ? ' ' : '[');
        name_bytes(w.bytes, ln->name);
        any = true;
    }
    if (any) mem::buf_push(w.bytes, ']');
    return any;
}

Result<uint64_t> tracklist_text(WebState& w, Realm* realm, const TrackList* l) {
    mem::buf_clear(w.bytes);
    const uint64_t n = track_count(l);
    if (n == 0) {
        lit(w.bytes, "none");
        return bytes_js(w, realm);
    }
    bool first = true;
    // Every step advances i by at least one track.
    for (uint64_t i = 0; i < n; first = false) {
        if (!first) mem::buf_push(w.bytes, ' ');
        names_then_blank(w, l, i + 1);
        // The automatic repetition is stored once, so i moves past just auto_len tracks. A counted
        // repetition below is stored in full and has to be skipped in full.
        if (l->has_auto == 1 && i == l->auto_start && l->auto_len > 0) {
            lit(w.bytes, l->auto_fit == 1 ? "repeat(auto-fit, " : "repeat(auto-fill, ");
            tracks_run(w, l, i, l->auto_len);
            mem::buf_push(w.bytes, ')');
            i += l->auto_len;
        } else if (l->rep_count > 0 && l->rep_start == i && l->rep_len > 0) {
            lit(w.bytes, "repeat(");
            num_write(w, double(l->rep_count));
            lit(w.bytes, ", ");
            tracks_run(w, l, i, l->rep_len);
            mem::buf_push(w.bytes, ')');
            // Past every stored repetition (at least one track, whatever the counts say).
            const uint64_t span = l->rep_len <= n && l->rep_count <= n ? l->rep_count * l->rep_len : n;
            i += span > 0 ? span : 1;
        } else {
            track_write(w, track_at(l, i));
            i += 1;
        }
    }
    // The blank before the closing names is written on trial; if line n + 1 has no names, cutting
    // the length back to the mark removes it.
    const uint64_t mark = w.bytes.len;
    mem::buf_push(w.bytes, ' ');
    if (!names_write(w, l, n + 1)) w.bytes.len = mark;
    return bytes_js(w, realm);
}

// Every track is written as its own pixel length, with no repeat() folding, since layout has
// already expanded the list. The count comes from sizes, not from l; l supplies only the names.
Result<uint64_t> used_track_text(WebState& w, Realm* realm, const gc::GcVec* sizes, const TrackList* l) {
    mem::buf_clear(w.bytes);
    const uint64_t n = gc::vec_len(sizes);
    if (n == 0) {
        lit(w.bytes, "none");
        return bytes_js(w, realm);
    }
    for (uint64_t i = 0; i < n; i++) {
        if (i) mem::buf_push(w.bytes, ' ');
        names_then_blank(w, l, i + 1);
        const GSize* g = gc::vec_get_ref<GSize>(sizes, i);
        num_into(w, UNIT_SEL_PX, g ? g->value : 0);
    }
    const uint64_t mark = w.bytes.len;
    mem::buf_push(w.bytes, ' ');
    if (!names_write(w, l, n + 1)) w.bytes.len = mark;
    return bytes_js(w, realm);
}

Result<uint64_t> grid_template_text(WebState& w, Realm* realm, Box* root, Node* node, const TrackList* l,
                                    bool columns) {
    if (track_count(l) == 0) return tracklist_text(w, realm, l);
    const Box* b = root ? live::box_find(node, root) : nullptr;
    const gc::GcVec* used = nullptr;
    if (b) used = columns ? box::rare(b).grid_cols_used : box::rare(b).grid_rows_used;
    // Used sizes win whenever layout left any for this axis. Without a root, a box or recorded
    // sizes, the declared form is answered instead.
    if (gc::vec_len(used) > 0) return used_track_text(w, realm, used, l);
    if (l->has_auto == 1)
        for (uint64_t k = 0; k < l->auto_len && l->auto_start + k < track_count(l); k++) {
            const Track* t = track_at(l, l->auto_start + k);
            if (!t) break;
            // One intrinsic side within the automatic repetition makes the whole answer none,
            // whatever tracks stand around it. The loop bound keeps k inside the stored tracks
            // even if auto_len reaches further.
            if (ts_intrinsisch(t->min_kind) || ts_intrinsisch(t->max_kind)) {
                mem::buf_clear(w.bytes);
                lit(w.bytes, "none");
                return bytes_js(w, realm);
            }
        }
    return tracklist_text(w, realm, l);
}

}  // namespace webjs
