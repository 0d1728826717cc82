// The shorthands that sort each item of the value into a longhand by what it is: background,
// flex, flex-flow, the grid placement and template shorthands, font and outline. Each either appends all its
// declarations or, when it refuses the value, none.
#include <initializer_list>

#include "css/cascade_decl.h"
#include "html/node.h"

namespace cascade {

namespace {

// Sorts the items of a shorthand value into longhands and appends one declaration after another to
// decls. Each splitter answers in three ways: accepted, refused (status OK, value false) or failed
// with an error status. The checks that can refuse come before the first push, so a refusal adds
// nothing; a failure can come after some declarations are already in. Indexes for item_at skip
// whitespace while those for raw_at count it, so the two must not be mixed. Longhands left out are
// mostly filled with made-up values from word_list, made_up_value or made_up_initial.
inline Cv* item_at(const Cv* v, uint64_t i) { return const_cast<Cv*>(non_ws_at(v, i)); }
// Whitespace counts in this index. font_shorthand uses it to keep the spaces inside a family name.
inline Cv* raw_at(const Cv* v, uint64_t i) { return const_cast<Cv*>(wert_at(v, i)); }
// A null item is of no kind, so callers can test an item without checking it first.
inline bool is_kind(const Cv* v, uint32_t k) { return v != nullptr && v->kind == k; }

// Builds a list around one new ident. N includes the closing zero of the literal, hence N - 1:
// "auto" has N = 5 and passes 4 bytes. Where the bare token is needed, item_at(list, 0) takes it
// out again.
template <uint64_t N>
Result<Cv*> word_list(const char (&w)[N]) {
    return made_up_word(reinterpret_cast<const uint8_t*>(w), N - 1);
}

// The status is OK on purpose: a value that does not fit the shorthand is no error, and the caller
// tells the cases apart by the bool.
inline Result<bool> refused() { return {STATUS_OK, false}; }
inline Result<bool> accepted() { return {STATUS_OK, true}; }
inline Result<bool> failed(uint32_t st) { return {st, false}; }

}  // namespace

// A coarse test of one item, without regard to its neighbours. With border set it is stricter:
// percentages, urls, commas, the solidus and negative numbers are turned down.
bool shorthand_item_plausible(const Cv* item, bool border) {
    if (!item) return false;
    uint32_t argb;
    switch (item->kind) {
        case tok::IDENT: {
            // A CSS-wide keyword may only be the whole value, so inside a longer one it is not
            // plausible.
            if (keyword_kind(item) != KW_NONE) return false;
            const Chain* c = item->value;
            for (uint64_t i = 0, n = node::chain_len(c); i < n; i++) {
                uint32_t u = node::chain_at(c, i);
                bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
                // Letters, digits and hyphens pass; an underscore or a character outside ASCII
                // makes the ident implausible.
                if (!letter && !(u >= '0' && u <= '9') && u != '-') return false;
            }
            return true;
        }
        case tok::HASH: return parse_color_value(item, &argb);
        case tok::NUMBER:
        // Border widths cannot be negative, but a background position such as -10px can.
        case tok::DIMENSION: return !border || !(number_of(item) < 0);
        case tok::PERCENTAGE:
        case tok::URL:
        case tok::COMMA: return !border;
        case cv::FUNCTION: return true;
        // The solidus has no kind of its own here and needs its own test; it parts position from
        // size.
        default: return !border && is_solidus(item);
    }
}

// --- Background --------------------------------------------------------------------------------

Result<bool> background_shorthand(Cv* value, bool important, DeclVec* decls) {
    // A lone colour such as red gives six declarations: transparent, then red, then initial for
    // image, repeat, position and size.
    uint64_t n = non_ws_count(value);
    if (n == 1 && keyword_kind(non_ws_at(value, 0)) != KW_NONE) {
        // A CSS-wide keyword sets every longhand of the shorthand.
        Cv* kw = item_at(value, 0);
        uint32_t st = 0;
        // After the first failure the remaining turns do nothing, so st keeps that error.
        for (uint32_t prop : {prop_background_color, prop_background_image, prop_background_repeat,
                              prop_background_position, prop_background_size})
            if (!st) st = decl_push_item(prop, kw, important, decls);
        return st ? failed(st) : accepted();
    }
    // The whole value is checked before the first push; a bad last item would otherwise leave half
    // a shorthand behind.
    for (uint64_t i = 0; i < n; i++)
        if (!shorthand_item_plausible(non_ws_at(value, i), false)) return refused();
    Result<Cv*> transparent = word_list("transparent");
    if (transparent.status) return failed(transparent.status);
    // Goes in first as the default. A colour in the value is pushed later for the same property
    // and wins over it as the later declaration.
    uint32_t st = decl_push_value(prop_background_color, transparent.value, important, decls);
    if (st) return failed(st);
    Result<Cv*> position = cv::cv_new(cv::LIST);
    if (position.status) return failed(position.status);
    Result<Cv*> size = cv::cv_new(cv::LIST);
    if (size.status) return failed(size.status);
    // These flags record what the value named, so that the end of the method knows which longhands
    // still need a reset.
    bool slash = false, image = false, repeat = false, layers = false;
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        uint32_t argb;
        // Turns the collection from position to size: in "center / cover" center goes to position
        // and cover to size. The solidus itself is not stored.
        if (is_solidus(item)) {
            slash = true;
            continue;
        }
        if (is_kind(item, tok::COMMA)) layers = true;
        if ((is_kind(item, cv::FUNCTION) && is_gradient_function(item)) || is_kind(item, tok::URL) ||
            (is_kind(item, cv::FUNCTION) && is_url_function(item)) || is_word(item, "none")) {
            image = true;
            st = decl_push_item(prop_background_image, item, important, decls);
        } else if (is_word(item, "scroll") || is_word(item, "fixed") || is_word(item, "local")) {
            // background-attachment: the image scrolls with the page either way.
            continue;
        } else if (is_repeat_word(item)) {
            repeat = true;
            st = decl_push_item(prop_background_repeat, item, important, decls);
        } else if (parse_color_value(item, &argb)) {
            st = decl_push_item(prop_background_color, item, important, decls);
        } else {
            // What none of the tests above claims is taken as part of the position, or of the size
            // once the slash has been seen.
            st = cv::kids_append(slash ? size.value : position.value, item);
        }
        if (st) return failed(st);
    }
    // An empty list is not pushed; a value without a position leaves that longhand to the reset
    // below.
    if (cv::cv_kids_count(position.value) > 0) {
        st = decl_push_value(prop_background_position, position.value, important, decls);
        if (st) return failed(st);
    }
    if (cv::cv_kids_count(size.value) > 0) {
        st = decl_push_value(prop_background_size, size.value, important, decls);
        if (st) return failed(st);
    }
    // A one-layer shorthand sets the longhands it leaves out back to their initial values, so
    // "background: none" or a colour alone takes away an image set before.
    if (!layers) {
        // One list serves all the resets, so the declarations share it.
        Result<Cv*> initial = word_list("initial");
        if (initial.status) return failed(initial.status);
        if (!image) st = decl_push_value(prop_background_image, initial.value, important, decls);
        if (!st && !repeat) st = decl_push_value(prop_background_repeat, initial.value, important, decls);
        if (!st && cv::cv_kids_count(position.value) == 0)
            st = decl_push_value(prop_background_position, initial.value, important, decls);
        if (!st && cv::cv_kids_count(size.value) == 0)
            st = decl_push_value(prop_background_size, initial.value, important, decls);
        if (st) return failed(st);
    }
    return accepted();
}

// --- Flex and flex-flow ------------------------------------------------------------------------

Result<bool> flex_shorthand(Cv* value, bool important, DeclVec* decls) {
    uint64_t n = non_ws_count(value);
    if (n < 1 || n > 3) return refused();
    // The word none has to be caught before the sorting loop, which would take it as a basis and
    // add grow 1 and shrink 1.
    if (n == 1 && is_word(non_ws_at(value, 0), "none")) {
        Result<Cv*> zero_grow = made_up_value(tok::NUMBER, 0);
        if (zero_grow.status) return failed(zero_grow.status);
        uint32_t st = decl_push_value(prop_flex_grow, zero_grow.value, important, decls);
        if (st) return failed(st);
        Result<Cv*> zero_shrink = made_up_value(tok::NUMBER, 0);
        if (zero_shrink.status) return failed(zero_shrink.status);
        st = decl_push_value(prop_flex_shrink, zero_shrink.value, important, decls);
        if (!st) st = decl_push_item(prop_flex_basis, item_at(value, 0), important, decls);
        return st ? failed(st) : accepted();
    }
    Cv* grow = nullptr;
    Cv* shrink = nullptr;
    Cv* basis = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        // The first number is grow and the second shrink. A third number no longer matches and
        // falls through to the basis, so "1 1 0" ends with basis 0.
        if (is_kind(item, tok::NUMBER) && !basis && !shrink) {
            if (!grow) grow = item;
            else shrink = item;
            continue;
        }
        if (basis) return refused();
        basis = item;
    }
    // A value without a number (auto, 10px, a CSS-wide keyword) still declares flex-grow 1, as
    // CSS Flexible Box Layout gives an omitted grow factor, like the shrink 1 below.
    uint32_t st;
    if (grow) {
        st = decl_push_item(prop_flex_grow, grow, important, decls);
    } else {
        Result<Cv*> one = made_up_value(tok::NUMBER, 1);
        if (one.status) return failed(one.status);
        st = decl_push_value(prop_flex_grow, one.value, important, decls);
    }
    if (st) return failed(st);
    // An omitted shrink factor is 1, whether or not grow was written.
    if (shrink) {
        st = decl_push_item(prop_flex_shrink, shrink, important, decls);
    } else {
        Result<Cv*> one = made_up_value(tok::NUMBER, 1);
        if (one.status) return failed(one.status);
        st = decl_push_value(prop_flex_shrink, one.value, important, decls);
    }
    if (st) return failed(st);
    // With grow but no basis the basis becomes 0%, so "flex: 1" gives 1, 1 and 0%. One of the two
    // is set here, since the first item lands in one of them.
    if (basis) {
        st = decl_push_item(prop_flex_basis, basis, important, decls);
    } else if (grow) {
        Result<Cv*> zero = made_up_value(tok::PERCENTAGE, 0);
        if (zero.status) return failed(zero.status);
        st = decl_push_value(prop_flex_basis, zero.value, important, decls);
    }
    return st ? failed(st) : accepted();
}

// The two parts may come in either order: "wrap column" pushes flex-wrap first and flex-direction
// second.
Result<bool> flex_flow_shorthand(Cv* value, bool important, DeclVec* decls) {
    uint64_t n = non_ws_count(value);
    if (n < 1 || n > 2) return refused();
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        uint32_t code;
        uint32_t st = STATUS_OK;
        // The decoded code serves only to tell which longhand the item belongs to; the item is
        // pushed as it was written.
        if (value_flex_direction(item, &code)) st = decl_push_item(prop_flex_direction, item, important, decls);
        else if (value_flex_wrap(item, &code)) st = decl_push_item(prop_flex_wrap, item, important, decls);
        if (st) return failed(st);
    }
    return accepted();
}

// --- Grid placement ----------------------------------------------------------------------------

Result<Cv*> missing_part(const Cv* reference) {
    // A lone line name stands for every line left out; anything else (a number, span, auto, a
    // CSS-wide keyword, more than one item) gives auto.
    if (non_ws_count(reference) == 1) {
        Cv* only = item_at(reference, 0);
        // "main" is passed on as a line name, while 2, auto or inherit lead to auto.
        if (is_kind(only, tok::IDENT) && keyword_kind(only) == KW_NONE && !is_word(only, "auto")) {
            Result<Cv*> l = cv::cv_new(cv::LIST);
            if (l.status) return l;
            uint32_t st = cv::kids_append(l.value, only);
            if (st) return {st, nullptr};
            return l;
        }
    }
    return word_list("auto");
}

Result<bool> grid_place_shorthand(Cv* value, bool important, bool is_column, bool is_row, DeclVec* decls) {
    constexpr uint64_t k_max_parts = 4;
    // The position in each table is the position of the part between the slashes, so the entries
    // must keep this order. For grid-area that is row start, column start, row end, column end.
    static constexpr uint32_t k_column[] = {prop_grid_column_start, prop_grid_column_end};
    static constexpr uint32_t k_row[] = {prop_grid_row_start, prop_grid_row_end};
    static constexpr uint32_t k_area[] = {prop_grid_row_start, prop_grid_column_start, prop_grid_row_end,
                                          prop_grid_column_end};
    const uint32_t* ids = is_column ? k_column : is_row ? k_row : k_area;
    uint64_t longhands = (is_column || is_row) ? 2 : 4;

    // A part stays null until its first item arrives, which marks it as not written.
    Cv* parts[k_max_parts] = {nullptr, nullptr, nullptr, nullptr};
    uint64_t nparts = 1;
    uint64_t n = non_ws_count(value);
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        // A slash opens the next part: "1 / 2" fills parts 0 and 1, and grid-column takes them as
        // start and end.
        if (is_solidus(item)) {
            nparts++;
            if (nparts > longhands) return refused();  // more parts than the shorthand takes
            continue;
        }
        // A reference, so that the new list below lands in the array itself.
        Cv*& part = parts[nparts - 1];
        if (!part) {
            Result<Cv*> l = cv::cv_new(cv::LIST);
            if (l.status) return failed(l.status);
            part = l.value;
        }
        uint32_t st = cv::kids_append(part, item);
        if (st) return failed(st);
    }

    Cv* given[k_max_parts] = {nullptr, nullptr, nullptr, nullptr};
    // Must run upwards, because the fourth longhand of grid-area looks at what the second
    // received. "a / b" gives row start a, column start b, row end a from the first part and
    // column end b from given[1]. A single 2 in grid-column gives 2 and auto.
    for (uint64_t i = 0; i < longhands; i++) {
        Cv* v = parts[i];
        if (cv::cv_kids_count(v) == 0) {
            // grid-area's column end repeats what its column start received; every other
            // missing line looks at the first part.
            const Cv* reference = (!is_column && !is_row && i == 3) ? given[1] : parts[0];
            Result<Cv*> m = missing_part(reference);
            if (m.status) return failed(m.status);
            v = m.value;
        }
        // Recorded after a missing part has been filled in, so a later longhand sees the final
        // value and not the gap.
        given[i] = v;
        uint32_t st = decl_push_value(ids[i], v, important, decls);
        if (st) return failed(st);
    }
    return accepted();
}

// --- Grid templates ----------------------------------------------------------------------------

namespace {

// A new empty list, or null when the heap refuses it.
Cv* empty_list(uint32_t& st) {
    Result<Cv*> l = cv::cv_new(cv::LIST);
    st = l.status;
    return l.status ? nullptr : l.value;
}

// Does nothing once st holds an error, and returns it, so the first failure of a run of appends is
// the one reported.
[[nodiscard]] uint32_t list_add(uint32_t& st, Cv* list, Cv* item) {
    if (!st) st = cv::kids_append(list, item);
    return st;
}

// The rows of the area form: each string goes to the areas list, and the rows list gets the
// line names around it and its track size, auto when the string has none.
[[nodiscard]] uint32_t template_rows_with_areas(const Cv* value, uint64_t from, uint64_t to, Cv* rows, Cv* areas,
                                                bool& ok) {
    // As an example, "a" [x] "b" 10px gives the areas "a" and "b" and the rows auto [x] 10px: the
    // names close the first row with auto, and the second row brings its own size.
    uint32_t st = STATUS_OK;
    bool open = false, sized = false;  // a string seen whose track size may still follow
    // Tells a malformed value from an error: false comes with an OK status, and the caller turns
    // it into a refusal.
    ok = true;
    for (uint64_t i = from; i < to && !st; i++) {
        Cv* item = item_at(value, i);
        if (is_kind(item, tok::STRING)) {
            // A new string closes the row before it, so a row that got no size receives auto
            // before the next one begins.
            if (open && !sized) {
                Result<Cv*> a = word_list("auto");
                if (a.status) return a.status;
                if (list_add(st, rows, item_at(a.value, 0))) return st;
            }
            if (list_add(st, areas, item)) return st;
            open = true;
            sized = false;
        } else if (is_kind(item, cv::BLOCK_BRACKET)) {
            // Names after a string stand behind that row's track, so its auto has to go in first.
            // Marking the row as sized keeps the next string or the end from adding a second one.
            if (open && !sized) {
                Result<Cv*> a = word_list("auto");
                if (a.status) return a.status;
                if (list_add(st, rows, item_at(a.value, 0))) return st;
                sized = true;
            }
            if (list_add(st, rows, item)) return st;
        } else {
            // Catches a size before the first string as well as two sizes behind the same one.
            if (!open || sized) {
                ok = false;  // a track size needs a string of its own before it
                return STATUS_OK;
            }
            if (list_add(st, rows, item)) return st;
            sized = true;
        }
    }
    // No further string or names follow the last row, so its missing size is filled in here.
    if (!st && open && !sized) {
        Result<Cv*> a = word_list("auto");
        if (a.status) return a.status;
        (void)list_add(st, rows, item_at(a.value, 0));
    }
    return st;
}

}  // namespace

Result<bool> grid_template_shorthand(Cv* value, bool important, bool is_grid, DeclVec* decls) {
    // The order carries meaning: the three longhands of grid-template come first, so AUTO_ROWS
    // doubles as their count. k_ids must list its ids in the same order.
    enum { ROWS, COLS, AREAS, AUTO_ROWS, AUTO_COLS, FLOW, LONGHANDS };
    static constexpr uint32_t k_ids[LONGHANDS] = {prop_grid_template_rows,  prop_grid_template_columns,
                                                  prop_grid_template_areas, prop_grid_auto_rows,
                                                  prop_grid_auto_columns,   prop_grid_auto_flow};
    const uint64_t longhands = is_grid ? LONGHANDS : AUTO_ROWS;
    const uint64_t n = non_ws_count(value);
    if (n == 0) return refused();
    // An entry left null is pushed as initial at the end, so the branches fill in just what the
    // value gives.
    Cv* out[LONGHANDS] = {};

    // A CSS-wide keyword goes to every longhand; none and everything left out reset theirs.
    if (n == 1 && (keyword_kind(non_ws_at(value, 0)) != KW_NONE || is_word(non_ws_at(value, 0), "none"))) {
        // The keyword's value is shared by all the longhands. For none nothing is filled in, so
        // each longhand is reset.
        if (keyword_kind(non_ws_at(value, 0)) != KW_NONE)
            for (uint64_t i = 0; i < longhands; i++) out[i] = value;
    } else {
        // The count n is no valid index and stands for not found, both for the slash and for
        // auto-flow.
        uint64_t slash = n, flow_at = n;
        bool strings = false, dense = false;
        for (uint64_t i = 0; i < n; i++) {
            const Cv* item = non_ws_at(value, i);
            if (is_solidus(item)) {
                if (slash != n) return refused();
                slash = i;
            } else if (is_kind(item, tok::STRING)) {
                if (slash != n) return refused();  // area strings belong before the slash
                strings = true;
            } else if (is_word(item, "auto-flow")) {
                // grid-template has no auto-flow, and grid takes the word once.
                if (!is_grid || flow_at != n) return refused();
                flow_at = i;
            } else if (is_word(item, "dense")) {
                if (!is_grid) return refused();
                dense = true;
            }
        }
        // dense only refines auto-flow and means nothing without it.
        if (dense && flow_at == n) return refused();
        // Without area strings both sides of the slash must hold something, so "100px" and "100px
        // /" are refused.
        if (!strings && (slash == n || slash == 0 || slash == n - 1)) return refused();
        // Area strings may stand without a slash, but a slash must have columns after it.
        if (strings && slash == n - 1) return refused();
        uint32_t st = STATUS_OK;
        if (flow_at != n) {
            // auto-flow [dense] [sizes] on one side makes the other side the explicit tracks.
            if (strings) return refused();
            // In "100px / auto-flow 20px" auto-flow stands behind the slash: rows become 100px,
            // auto columns 20px and the flow column. With auto-flow in front, rows and columns
            // change places.
            const bool column = flow_at > slash;
            const uint64_t from = column ? slash + 1 : 0, to = column ? n : slash;
            Cv* sizes = empty_list(st);
            Cv* flow = empty_list(st);
            Cv* tracks = empty_list(st);
            if (st) return failed(st);
            for (uint64_t i = from; i < to; i++) {
                Cv* item = item_at(value, i);
                // auto-flow and dense describe the flow and must not end up among the track sizes.
                if (i != flow_at && !is_word(item, "dense"))
                    if (list_add(st, sizes, item)) return failed(st);
            }
            for (uint64_t i = column ? 0 : slash + 1; i < (column ? slash : n); i++)
                if (list_add(st, tracks, item_at(value, i))) return failed(st);
            Result<Cv*> dir = column ? word_list("column") : word_list("row");
            if (dir.status) return failed(dir.status);
            // The flow value is put together anew, direction first and then dense, since the
            // written value names no direction.
            if (list_add(st, flow, item_at(dir.value, 0))) return failed(st);
            if (dense) {
                Result<Cv*> d = word_list("dense");
                if (d.status) return failed(d.status);
                if (list_add(st, flow, item_at(d.value, 0))) return failed(st);
            }
            out[column ? ROWS : COLS] = tracks;
            // Without sizes the entry stays null, and the automatic tracks are reset.
            if (cv::cv_kids_count(sizes) > 0) out[column ? AUTO_COLS : AUTO_ROWS] = sizes;
            out[FLOW] = flow;
        } else if (strings) {
            Cv* rows = empty_list(st);
            Cv* areas = empty_list(st);
            if (st) return failed(st);
            bool ok = true;
            // Stops at the slash, or at the end when there is none.
            st = template_rows_with_areas(value, 0, slash, rows, areas, ok);
            if (st) return failed(st);
            // Nothing has been pushed yet, so the half-filled lists are simply dropped.
            if (!ok) return refused();
            out[ROWS] = rows;
            out[AREAS] = areas;
            // Without a slash the columns stay null and are reset to initial.
            if (slash != n) {
                Cv* cols = empty_list(st);
                if (st) return failed(st);
                for (uint64_t i = slash + 1; i < n; i++)
                    if (list_add(st, cols, item_at(value, i))) return failed(st);
                out[COLS] = cols;
            }
        } else {
            Cv* rows = empty_list(st);
            Cv* cols = empty_list(st);
            if (st) return failed(st);
            // One pass splits both sides: "10px 20px / 1fr" gives the rows 10px 20px and the
            // column 1fr.
            for (uint64_t i = 0; i < n; i++)
                if (i != slash && list_add(st, i < slash ? rows : cols, item_at(value, i))) return failed(st);
            out[ROWS] = rows;
            out[COLS] = cols;
        }
    }
    // The pushes wait until here, after the last possible refusal.
    for (uint64_t i = 0; i < longhands; i++) {
        Cv* v = out[i];
        if (!v) {
            Result<Cv*> reset = word_list("initial");
            if (reset.status) return failed(reset.status);
            v = reset.value;
        }
        if (uint32_t st = decl_push_value(k_ids[i], v, important, decls)) return failed(st);
    }
    return accepted();
}

// --- Font --------------------------------------------------------------------------------------

bool font_system_keyword(const Cv* v) {
    // font_shorthand asks this when the word is the whole value.
    return is_word(v, "caption") || is_word(v, "icon") || is_word(v, "menu") || is_word(v, "message-box") ||
           is_word(v, "small-caption") || is_word(v, "status-bar");
}

bool font_variant_or_width_word(const Cv* v) {
    // These words take a place in the prefix of the font shorthand, but no longhand is set from
    // them.
    return is_word(v, "small-caps") || is_word(v, "ultra-condensed") || is_word(v, "extra-condensed") ||
           is_word(v, "condensed") || is_word(v, "semi-condensed") || is_word(v, "semi-expanded") ||
           is_word(v, "expanded") || is_word(v, "extra-expanded") || is_word(v, "ultra-expanded");
}

// Tests whether the token can be a size at all, not its sign; font_shorthand checks for negative
// amounts itself.
bool font_size_token(const Cv* v) {
    if (!v) return false;
    if (v->kind == tok::DIMENSION || v->kind == tok::PERCENTAGE) return true;
    // A bare number is a length only when it is zero, so 12 without a unit is no font size.
    if (v->kind == tok::NUMBER) return chain_number(v->value) == 0;
    if (v->kind == cv::FUNCTION) return true;
    double px;
    if (font_size_keyword(v, &px)) return true;
    return is_word(v, "smaller") || is_word(v, "larger") || is_word(v, "xxx-large");
}

bool is_angle_token(const Cv* v) {
    // The unit decides: 10deg is an angle, 10px is not, and a plain 0 without a unit does not
    // count.
    if (!is_kind(v, tok::DIMENSION)) return false;
    const Chain* u = v->unit;
    return chain_is_word(u, "deg", 3) || chain_is_word(u, "rad", 3) || chain_is_word(u, "grad", 4) ||
           chain_is_word(u, "turn", 4);
}

namespace {

// The default comes as a function, so its list is built only when the value left the item out. A
// written item wins.
uint32_t push_or_word(uint32_t id, Cv* item, Result<Cv*> (*made)(), bool important, DeclVec* decls) {
    if (item) return decl_push_item(id, item, important, decls);
    Result<Cv*> l = made();
    if (l.status) return l.status;
    return decl_push_value(id, l.value, important, decls);
}

// These take no argument so that they fit the function pointer of push_or_word.
Result<Cv*> word_normal() { return word_list("normal"); }
Result<Cv*> word_small() { return word_list("small"); }
Result<Cv*> word_sans_serif() { return word_list("sans-serif"); }

// A number, percentage or dimension below zero: neither a font size nor a line height may be
// negative, and such a value spoils the whole shorthand rather than leaving its longhand out.
bool negative_amount(const Cv* v) {
    // A function such as calc() is none of these kinds and counts as not negative, since its
    // result is not known here.
    if (!is_kind(v, tok::NUMBER) && !is_kind(v, tok::PERCENTAGE) && !is_kind(v, tok::DIMENSION)) return false;
    return chain_number(v->value) < 0;
}

// The next raw index at or after i whose item is not whitespace; the count when none.
uint64_t skip_ws(const Cv* v, uint64_t i, uint64_t count) {
    while (i < count && is_kind(wert_at(v, i), tok::WHITESPACE)) i++;
    return i;
}

}  // namespace

Result<bool> font_shorthand(Cv* value, bool important, DeclVec* decls) {
    static constexpr uint32_t k_ids[] = {prop_font_style, prop_font_weight, prop_font_size, prop_line_height,
                                         prop_font_family};
    uint64_t n = non_ws_count(value);
    if (n == 0) return refused();
    if (n == 1) {
        Cv* only = item_at(value, 0);
        // The keyword goes to all five longhands through one shared list.
        if (keyword_kind(only) != KW_NONE) {
            Result<Cv*> shared = single_value(only);
            if (shared.status) return failed(shared.status);
            for (uint32_t id : k_ids) {
                uint32_t st = decl_push_value(id, shared.value, important, decls);
                if (st) return failed(st);
            }
            return accepted();
        }
        if (font_system_keyword(only)) {
            // Runs parallel to k_ids: style, weight, size, line height, family. A new entry in one
            // table needs its partner in the other and a new loop bound.
            Result<Cv*> (*made[])() = {word_normal, word_normal, word_small, word_normal, word_sans_serif};
            for (uint64_t i = 0; i < 5; i++) {
                uint32_t st = push_or_word(k_ids[i], nullptr, made[i], important, decls);
                if (st) return failed(st);
            }
            return accepted();
        }
    }

    // Prefix and size, walking the raw items so the family keeps its inner whitespace.
    uint64_t count = wert_count(value);
    uint64_t prefix = 0;
    Cv* style = nullptr;
    Cv* weight = nullptr;
    Cv* size = nullptr;
    uint64_t i = skip_ws(value, 0, count);
    for (; i < count; i = skip_ws(value, i + 1, count)) {
        Cv* item = raw_at(value, i);
        uint32_t code;
        // At most four words may stand before the size: style, variant, weight and width. From the
        // fifth item on only a size is accepted.
        if (prefix < 4) {
            // It is not known which of the four is meant, and it need not be: style and weight
            // left out become normal anyway.
            if (is_word(item, "normal")) {
                prefix++;
                continue;
            }
            // Taken once. A second style word matches none of the branches below and fails the
            // size test, which refuses the value.
            if (!style && value_font_style(item, &code)) {
                style = item;
                prefix++;
                if (is_word(item, "oblique")) {
                    uint64_t next = skip_ws(value, i + 1, count);
                    // The angle belongs to oblique and is skipped. Left in place, the 10deg of
                    // "oblique 10deg 12px serif" would pass as the size, because any dimension
                    // does.
                    if (next < count && is_angle_token(wert_at(value, next))) i = next;
                }
                continue;
            }
            // Stands before the size test, so the 700 in "700 12px serif" is used up as the
            // weight.
            if (!weight && value_font_weight(item, 400, &code)) {
                weight = item;
                prefix++;
                continue;
            }
            if (font_variant_or_width_word(item)) {
                prefix++;
                continue;
            }
        }
        // The first item that is no prefix word has to be the size, and i stays on it after the
        // break.
        if (!font_size_token(item) || negative_amount(item)) return refused();
        size = item;
        break;
    }
    // The value ended within the prefix, as in "italic bold".
    if (!size) return refused();

    // Line height.
    Cv* line_height = nullptr;
    uint64_t family = i + 1;
    uint64_t j = skip_ws(value, i + 1, count);
    // In "12px/1.5 serif" the item behind the slash is the line height, and the family starts
    // after it. Without a slash the family starts right behind the size.
    if (j < count && is_solidus(wert_at(value, j))) {
        j = skip_ws(value, j + 1, count);
        if (j >= count) return refused();
        line_height = raw_at(value, j);
        if (negative_amount(line_height)) return refused();
        family = j + 1;
    }

    // Family: whitespace trimmed at both ends; only idents, strings, commas and whitespace.
    uint64_t start = skip_ws(value, family, count);
    uint64_t end = count;
    while (end > start && is_kind(wert_at(value, end - 1), tok::WHITESPACE)) end--;
    // The family is required: "12px" alone is refused.
    if (start >= end) return refused();
    // A pass of its own before any list is filled, so a stray number or function in the family
    // refuses the whole shorthand.
    for (uint64_t k = start; k < end; k++) {
        uint32_t kind = wert_at(value, k)->kind;
        if (kind != tok::IDENT && kind != tok::STRING && kind != tok::COMMA && kind != tok::WHITESPACE)
            return refused();
    }
    Result<Cv*> family_list = cv::cv_new(cv::LIST);
    if (family_list.status) return failed(family_list.status);
    // Whitespace is copied along with the words, so a family name of several unquoted words keeps
    // its gaps.
    for (uint64_t k = start; k < end; k++) {
        uint32_t st = cv::kids_append(family_list.value, raw_at(value, k));
        if (st) return failed(st);
    }

    // All refusals lie above. "italic 12px/1.5 serif" gives style italic, weight normal, size
    // 12px, line height 1.5 and family serif. The normal values matter: they override an earlier
    // weight or line height.
    uint32_t st = push_or_word(prop_font_style, style, word_normal, important, decls);
    if (!st) st = push_or_word(prop_font_weight, weight, word_normal, important, decls);
    if (!st) st = decl_push_item(prop_font_size, size, important, decls);
    if (!st) st = push_or_word(prop_line_height, line_height, word_normal, important, decls);
    if (!st) st = decl_push_value(prop_font_family, family_list.value, important, decls);
    return st ? failed(st) : accepted();
}

// --- Outline -----------------------------------------------------------------------------------

Result<bool> outline_shorthand(Cv* value, bool important, DeclVec* decls) {
    // Same order as found below, since both are read with one index.
    static constexpr uint32_t k_ids[] = {prop_outline_width, prop_outline_style, prop_outline_color};
    uint64_t n = non_ws_count(value);
    if (n == 0 || n > 3) return refused();
    if (n == 1 && keyword_kind(non_ws_at(value, 0)) != KW_NONE) {
        // The list around the keyword is built once and shared by the three longhands.
        Result<Cv*> shared = single_value(item_at(value, 0));
        if (shared.status) return failed(shared.status);
        for (uint32_t id : k_ids) {
            uint32_t st = decl_push_value(id, shared.value, important, decls);
            if (st) return failed(st);
        }
        return accepted();
    }
    Cv* found[3] = {nullptr, nullptr, nullptr};  // width, style, colour
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        uint32_t argb;
        double px;
        uint32_t unit;
        // Each slot is filled once, and the items may come in any order. A second style, as in
        // "solid dotted", finds its slot taken, fits neither colour nor width and refuses the
        // value.
        if (!found[1] && (value_border_style(item) != 0 || is_word(item, "none") || is_word(item, "auto")))
            found[1] = item;
        else if (!found[2] && (parse_color_value(item, &argb) || is_word(item, "invert") || is_current_color(item)))
            found[2] = item;
        else if (!found[0] && parse_border_width(item, &px, &unit))
            found[0] = item;
        else
            return refused();
    }
    // Slots left empty become initial: "solid red" gives width initial, style solid and colour
    // red.
    for (uint64_t k = 0; k < 3; k++) {
        uint32_t st = push_or_word(k_ids[k], found[k], made_up_initial, important, decls);
        if (st) return failed(st);
    }
    return accepted();
}

}  // namespace cascade
