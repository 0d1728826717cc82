// Declarations, the declaration builder with the box and border shorthands, and the splitter of
// declaration blocks.
#include "css/cascade_decl.h"

#include "css/cascade_media.h"
#include "html/node.h"

namespace cascade {

namespace {

// Cached id of the collected type for Decl; 0 means not registered yet, and decl_type fills it on
// first use.
uint32_t g_decl_type = 0;
// The value 1 makes wert_kompakt hand each value back as it came; with any other value, one-item
// lists are unwrapped.
uint8_t g_rohwerte = 0;

// The deepest Cv nesting the parser makes is cv::MAX_DEPTH; the var() search keeps one frame per
// level and gives up (answers true, so the value is deferred and judged after substitution) on a
// tree deeper than that, which only a hand-built tree can be.
constexpr uint64_t k_var_walk_depth = cv::MAX_DEPTH + 8;

// The const_cast is needed because a Decl holds a mutable Cv pointer while the shorthand readers
// take the value as const. The item is shared with the source tree, not copied, so callers must
// not modify it.
inline Cv* item_at(const Cv* v, uint64_t i) { return const_cast<Cv*>(non_ws_at(v, i)); }

inline bool is_kind(const Cv* v, uint32_t k) { return v != nullptr && v->kind == k; }

inline bool chain_is_one(const Chain* c, uint32_t unit) {
    return node::chain_len(c) == 1 && node::chain_at(c, 0) == unit;
}

}  // namespace

// --- Declarations and value lists --------------------------------------------------------------

uint32_t decl_type() {
    // Registration is lazy, and the heap is brought up here if nothing has done so before. Zero is
    // the failure answer, which both constructors turn into STATUS_NO_MEMORY.
    if (g_decl_type) return g_decl_type;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
    // The two reference bits stand for the first two words of Decl, value and name. Moving those
    // fields or adding another reference means changing this map too, or the collector would trace
    // the wrong words.
    g_decl_type = gc::type_new({"Decl", sizeof(Decl), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_decl_type;
}

// Stores the value in compacted form, so a list holding just `red` is filed as the bare item.
// Readers of Decl::value therefore have to accept both a list and a single item.
Result<Decl*> decl_new(uint32_t id, Cv* value, bool important) {
    uint32_t t = decl_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<Decl*> r = gc::make<Decl>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    gc::set(r.value, &r.value->value, wert_kompakt(value));
    r.value->id = id;
    r.value->important = important ? 1 : 0;
    return r;
}

// Unlike decl_new, this keeps the value list as given, without compaction, and records the name,
// because the id alone does not tell which property was declared. The id starts as prop_custom;
// route overwrites it for deferred declarations.
Result<Decl*> decl_new_custom(Chain* name, Cv* value, bool important) {
    uint32_t t = decl_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<Decl*> r = gc::make<Decl>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    gc::set(r.value, &r.value->value, value);
    gc::set(r.value, &r.value->name, name);
    r.value->id = prop_custom;
    r.value->important = important ? 1 : 0;
    return r;
}

Result<DeclVec*> decls_new() { return gc::vec_new(gc::VEC_REFS); }

// A null vector is reported as exhausted memory, the one kind of failure this builder knows.
uint32_t decls_append(DeclVec* decls, Decl* d) {
    if (!decls) return STATUS_NO_MEMORY;
    return gc::vec_push_ref(decls, d);
}

Result<Cv*> single_value(Cv* item) {
    Result<Cv*> l = cv::cv_new(cv::LIST);
    if (l.status) return l;
    uint32_t st = cv::kids_append(l.value, item);
    if (st) return {st, nullptr};
    return l;
}

// Expects n in 1..4 and i in 0..3. With two values the sides get 0, 1, 0, 1; with three they get
// 0, 1, 2, 1, so in `1px 2px 3px` the fourth side repeats 2px.
uint64_t box_index(uint64_t n, uint64_t i) {
    if (n == 1) return 0;
    if (n == 2) return i & 1;
    if (n == 3) return i == 3 ? 1 : i;
    return i;
}

// Unwraps a list with exactly one item. A lone whitespace item or a nested list stays wrapped: an
// unwrapped inner list would be taken for the value list itself. Whitespace counts as an item
// here, so a list of a space and `red` has two and stays a list.
Cv* wert_kompakt(Cv* v) {
    if (g_rohwerte == 1) return v;
    if (!v || v->kind != cv::LIST) return v;
    if (cv::cv_kids_count(v) != 1) return v;
    Cv* only = cv::cv_kid(v, 0);
    if (!only || only->kind == tok::WHITESPACE || only->kind == cv::LIST) return v;
    return only;
}

// Affects declarations built from now on; those already stored keep the shape they have.
void rohwerte_setzen(uint8_t on) { g_rohwerte = on; }
uint8_t rohwerte_an() { return g_rohwerte; }

// --- Builder helpers ---------------------------------------------------------------------------

uint32_t decl_push_value(uint32_t id, Cv* list, bool important, DeclVec* decls) {
    Result<Decl*> d = decl_new(id, list, important);
    if (d.status) return d.status;
    return decls_append(decls, d.value);
}

// The list made here is normally unwrapped again by decl_new, so the declaration ends up pointing
// at the item itself; with raw values switched on it keeps the list.
uint32_t decl_push_item(uint32_t id, Cv* item, bool important, DeclVec* decls) {
    Result<Cv*> l = single_value(item);
    if (l.status) return l.status;
    return decl_push_value(id, l.value, important, decls);
}

// A bare `--` has two units and fails the length test, so it is looked up like an ordinary name.
bool decl_custom_name(const Chain* name) {
    return node::chain_len(name) >= 3 && node::chain_at(name, 0) == '-' && node::chain_at(name, 1) == '-';
}

// Depth-first search with an explicit stack instead of recursion, so nesting in the page's values
// cannot grow the call stack. Each frame remembers the next child to visit, and the walk stops at
// the first var() found.
bool decl_has_var(const Cv* value) {
    if (!value) return false;
    struct Frame {
        const Cv* cv;
        uint64_t next;
    };
    Frame stack[k_var_walk_depth];
    uint64_t top = 0;
    stack[top++] = {value, 0};
    static constexpr char k_var[] = "var";
    // The loop tests children only, so the root has to be tested here for a value that is itself a
    // var() function.
    if (is_function_named(value, k_var, 3)) return true;
    while (top > 0) {
        Frame& f = stack[top - 1];
        if (f.next >= cv::cv_kids_count(f.cv)) {
            top--;
            continue;
        }
        // The index moves on before the child is pushed; when that child's frame is popped, the
        // walk resumes at its next sibling.
        const Cv* k = cv::cv_kid(f.cv, f.next++);
        if (!k) continue;
        if (is_function_named(k, k_var, 3)) return true;
        // Childless items take no frame, so the depth limit is spent on nested items alone.
        if (cv::cv_kids_count(k) == 0) continue;
        if (top == k_var_walk_depth) return true;
        stack[top++] = {k, 0};
    }
    return false;
}

namespace {

// Four sides: side i gets item box_index(n, i) of the value, for first id + i.
uint32_t four_sides(uint32_t first, const Cv* value, uint64_t n, bool important, DeclVec* decls) {
    // A wrong number of values refuses the shorthand: nothing is appended and the status stays OK,
    // since bad CSS is not an error.
    if (n < 1 || n > 4) return STATUS_OK;
    for (uint64_t side = 0; side < 4; side++) {
        // Adding the side to the first id requires the four longhands to have consecutive ids in
        // side order. For `1px 2px` the sides receive 1px, 2px, 1px, 2px.
        uint32_t st = decl_push_item(first + uint32_t(side), item_at(value, box_index(n, side)), important, decls);
        if (st) return st;
    }
    return STATUS_OK;
}

// Two-value pairs: the first longhand gets item 0, the second item 1 or item 0 again.
uint32_t two_values(uint32_t first, uint32_t second, const Cv* value, uint64_t n, bool important,
                    DeclVec* decls) {
    if (n < 1 || n > 2) return STATUS_OK;
    uint32_t st = decl_push_item(first, item_at(value, 0), important, decls);
    if (st) return st;
    return decl_push_item(second, item_at(value, n == 2 ? 1 : 0), important, decls);
}

// Which part of a border an item is: 27 style, 31 colour, 11 width, 0 none.
uint32_t border_part(const Cv* item) {
    // The answer is the id of the top side's longhand, which border_parts uses both to name the
    // part and as the base for the other sides.
    if (value_border_style(item) != 0) return prop_border_top_style;
    // Tested separately because a zero from value_border_style counts above as no match.
    if (is_word(item, "none")) return prop_border_top_style;
    // The parsed colour, width and unit are thrown away; the parsers serve here only to classify
    // the item.
    uint32_t argb;
    if (parse_color_value(item, &argb) || is_current_color(item)) return prop_border_top_color;
    double px;
    uint32_t unit;
    if (parse_border_width(item, &px, &unit)) return prop_border_top_width;
    return 0;
}

// Border and border sides (side 0..3, or side_none for all four sides).
uint32_t border_parts(uint32_t side, const Cv* value, uint64_t n, bool important, DeclVec* decls) {
    if (n < 1 || n > 3) return STATUS_OK;
    // All items are checked before the first append, so a refused value leaves the vector
    // untouched and earlier declarations in force.
    for (uint64_t i = 0; i < n; i++)
        if (!shorthand_item_plausible(item_at(value, i), true)) return STATUS_OK;
    static constexpr uint32_t k_parts[3] = {prop_border_top_width, prop_border_top_style, prop_border_top_color};
    bool given[3] = {false, false, false};
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        uint32_t first = border_part(item);
        if (first == 0) continue;
        // Entries of `given` run parallel to k_parts: width, style, colour. The reset loop below
        // relies on that order.
        for (uint32_t p = 0; p < 3; p++)
            if (k_parts[p] == first) given[p] = true;
        if (side != side_none) {
            // Ids of one part are consecutive by side: width starts at 11, so side 3 gets 11 + 3 =
            // 14.
            uint32_t st = decl_push_item(first + side, item, important, decls);
            if (st) return st;
            continue;
        }
        Result<Cv*> shared = single_value(item);  // the four sides share one list
        if (shared.status) return shared.status;
        for (uint32_t s = 0; s < 4; s++) {
            uint32_t st = decl_push_value(first + s, shared.value, important, decls);
            if (st) return st;
        }
    }
    // Each part the value leaves out goes back to its initial value: `border: 1px solid` gives
    // the colour back to currentcolor whatever an earlier rule set.
    if (!given[0] && !given[1] && !given[2]) return STATUS_OK;  // nothing it knows: no declaration
    // For `border: 1px solid` this adds four colour resets to the four widths and four styles,
    // twelve declarations in all. For a single side the same value gives three.
    for (uint32_t p = 0; p < 3; p++) {
        if (given[p]) continue;
        // One reset value per missing part is enough, as the sides can share it.
        Result<Cv*> reset = made_up_initial();
        if (reset.status) return reset.status;
        for (uint32_t s = 0; s < 4; s++) {
            if (side != side_none && s != side) continue;
            if (uint32_t st = decl_push_value(k_parts[p] + s, reset.value, important, decls)) return st;
        }
    }
    return STATUS_OK;
}

uint64_t kids_of(const Cv* v) { return cv::cv_kids_count(v); }

// Sorts a declaration into one of four paths, and the order of the tests matters: custom property,
// value with var(), longhand, shorthand. With `check` set, longhands and some shorthand items are
// validated before they are filed.
uint32_t route(Chain* name, Cv* value, bool important, DeclVec* decls, bool check) {
    uint64_t n = non_ws_count(value);
    // These counters group values by number of items, and they run even for declarations that are
    // dropped later.
    if (n == 0) w_leer++;
    else if (n == 1) w_ein++;
    else w_mehr++;

    // Has to come before the var() test: `--a: var(--b)` is still a custom property and must be
    // filed as one, not as deferred.
    if (decl_custom_name(name)) {
        d_custom++;
        d_cvsum += kids_of(value);
        d_cvroh += kids_of(value);
        Result<Decl*> d = decl_new_custom(name, value, important);
        if (d.status) return d.status;
        return decls_append(decls, d.value);
    }
    // Until var() is replaced, neither the validity nor the split of a shorthand is known. The
    // whole declaration is therefore kept under its name, even when that name is unknown.
    if (decl_has_var(value)) {
        d_pending++;
        d_cvsum += kids_of(value);
        d_cvroh += kids_of(value);
        Result<Decl*> d = decl_new_custom(name, value, important);
        if (d.status) return d.status;
        // Replaces the prop_custom set by the constructor. It is done before the append because a
        // Decl must not change once a vector holds it.
        d.value->id = prop_deferred;
        return decls_append(decls, d.value);
    }

    NameInfo info = name_info(name);
    if (info.kind == name_longhand || info.kind == name_logical) {
        if (check) {
            // A value its property rejects is dropped here, so an earlier valid declaration of
            // the same property in the block keeps its place (the fallback pattern of real pages).
            Result<bool> ok = decl_gueltig(info.id, value);
            if (ok.status) return ok.status;
            if (!ok.value) return STATUS_OK;
        }
        d_direct++;
        d_cvsum += kids_of(value);
        return decl_push_value(info.id, value, important, decls);
    }

    // Only the status of each expansion is passed on. A refused value and an accepted one both
    // answer STATUS_OK here, so callers cannot tell them apart.
    switch (info.kind) {
        case name_border_radius: return radius_shorthand(value, important, decls).status;
        case name_outline: return outline_shorthand(value, important, decls).status;
        case name_font: return font_shorthand(value, important, decls).status;
        case name_background: return background_shorthand(value, important, decls).status;
        case name_logical_pair: {
            uint32_t a = 0, b = 0;
            // Fills a and b with the two longhands; without a pair the declaration is dropped.
            if (!logical_pair(name, a, b)) return STATUS_OK;
            return two_values(a, b, value, n, important, decls);
        }
        case name_inset: return four_sides(prop_top, value, n, important, decls);
        case name_side_group:
            // One bad item refuses the whole shorthand, and it is found before four_sides appends
            // anything, so no side is set on its own.
            if (check && has_item_rule(info.id))
                for (uint64_t i = 0; i < n; i++)
                    if (!item_ok(info.id, item_at(value, i))) return STATUS_OK;
            return four_sides(info.id, value, n, important, decls);
        case name_flex: return flex_shorthand(value, important, decls).status;
        case name_gap: return two_values(prop_row_gap, prop_column_gap, value, n, important, decls);
        case name_border_spacing:
            return two_values(prop_border_spacing_h, prop_border_spacing_v, value, n, important, decls);
        case name_grid_column: return grid_place_shorthand(value, important, true, false, decls).status;
        case name_grid_row: return grid_place_shorthand(value, important, false, true, decls).status;
        case name_grid_area: return grid_place_shorthand(value, important, false, false, decls).status;
        case name_grid: return grid_template_shorthand(value, important, true, decls).status;
        case name_grid_template: return grid_template_shorthand(value, important, false, decls).status;
        case name_flex_flow: return flex_flow_shorthand(value, important, decls).status;
        // A single value serves both longhands: item 0 goes to info.id and again to its justify
        // counterpart.
        case name_place: return two_values(info.id, place_justify_id(info.id), value, n, important, decls);
        // For this kind info.id is passed on as the side number, not as a property id.
        case name_border_side: return border_parts(info.id, value, n, important, decls);
        case name_border: return border_parts(side_none, value, n, important, decls);
        default: return STATUS_OK;
    }
}

}  // namespace

// Files without the validity checks: longhands skip decl_gueltig and side groups skip item_ok. The
// block splitter calls route with the checks on.
uint32_t append_declaration(Chain* name, Cv* value, bool important, DeclVec* decls) {
    return route(name, value, important, decls, false);
}

// --- Border radius -----------------------------------------------------------------------------

Cv* radius_pick(const Cv* value, uint64_t k, bool after_slash) {
    // k counts within the chosen half only. In `1px 2px / 3px`, k = 0 after the slash gives 3px,
    // and k = 1 there gives null.
    uint64_t n = non_ws_count(value);
    bool past = false;
    uint64_t seen = 0;
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = item_at(value, i);
        if (is_solidus(item)) {
            past = true;
            continue;
        }
        // Items of the other half are passed over without advancing `seen`.
        if (past != after_slash) continue;
        if (seen == k) return item;
        seen++;
    }
    return nullptr;
}

// Counts the values before and after the slash, then builds each corner from both halves. `10px
// 20px / 5px` has h = 2 and v = 1, so the corners become 10px 5px, 20px 5px, 10px 5px and 20px
// 5px.
Result<bool> radius_shorthand(Cv* value, bool important, DeclVec* decls) {
    uint64_t n = non_ws_count(value);
    uint64_t h = 0, v = 0;
    bool past = false;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_solidus(item)) {
            past = true;
            continue;
        }
        if (past) v++;
        else h++;
    }
    // These limits also keep box_index within its range and make sure radius_pick finds an item
    // for each corner.
    if (h < 1 || h > 4 || v > 4) return {STATUS_OK, false};
    for (uint64_t c = 0; c < 4; c++) {
        Result<Cv*> list = single_value(radius_pick(value, box_index(h, c), false));
        if (list.status) return {list.status, false};
        if (v > 0) {
            // The separator gives the pair the shape of a parsed two-value list. With three items
            // it is not compacted, unlike a corner that has a single radius.
            Result<Cv*> ws = cv::cv_new(tok::WHITESPACE);
            if (ws.status) return {ws.status, false};
            uint32_t st = cv::kids_append(list.value, ws.value);
            if (st) return {st, false};
            st = cv::kids_append(list.value, radius_pick(value, box_index(v, c), true));
            if (st) return {st, false};
        }
        // Needs the four corner ids to be consecutive, starting at the top left, in the order
        // box_index assumes.
        uint32_t st = decl_push_value(prop_border_top_left_radius + uint32_t(c), list.value, important, decls);
        if (st) return {st, false};
    }
    return {STATUS_OK, true};
}

// --- Declaration blocks ------------------------------------------------------------------------

bool is_bang_delim(const Cv* v) { return is_kind(v, tok::DELIM) && chain_is_one(v->value, '!'); }

bool is_important_word(const Cv* v) { return is_word(v, "important"); }

// Walks the items once, cutting at semicolons. Each declaration's items are gathered in a new
// list, with the `!important` marker recognised on the way, and handed to route with checking on.
Result<DeclVec*> parse_block_declarations(Cv* block) {
    Result<DeclVec*> out = decls_new();
    if (out.status) return out;
    DeclVec* decls = out.value;
    uint64_t count = cv::cv_kids_count(block);
    uint64_t pos = 0;
    // Every step moves pos forward by at least one item, so the walk ends after count steps.
    while (pos < count) {
        Cv* at = cv::cv_kid(block, pos);
        // A null item gets kind 0 and is handled like any other item that cannot start a
        // declaration.
        uint32_t k = at ? at->kind : 0;
        if (k == tok::WHITESPACE || k == tok::SEMICOLON) {
            pos++;
            continue;
        }
        // An at-rule is skipped up to its semicolon, so in `@x y; color: red` the walk resumes at
        // color.
        if (k == tok::AT_KEYWORD) {
            while (pos < count && !is_kind(cv::cv_kid(block, pos), tok::SEMICOLON)) pos++;
            pos++;  // past the semicolon (or beyond the end)
            continue;
        }
        Chain* name = nullptr;
        bool has_colon = false;
        // If the declaration does not start with an identifier, name stays null and has_colon
        // false. The loop below still consumes everything up to the semicolon, so the next
        // declaration is read normally.
        if (k == tok::IDENT) {
            name = at->value;
            pos++;
            while (pos < count && is_kind(cv::cv_kid(block, pos), tok::WHITESPACE)) pos++;
            if (pos < count && is_kind(cv::cv_kid(block, pos), tok::COLON)) {
                has_colon = true;
                pos++;
            }
        }
        // A separate list is needed because the marker is cut off it later; the block's own items
        // stay as they are.
        Result<Cv*> value = cv::cv_new(cv::LIST);
        if (value.status) return {value.status, nullptr};
        // The importance recogniser: 0 open, 1 after "!", 2 after "important".
        uint32_t state = 0;
        uint64_t mark = 0;
        while (pos < count) {
            Cv* item = cv::cv_kid(block, pos);
            if (is_kind(item, tok::SEMICOLON)) break;
            // A url() or string the end of the sheet closed stands as it is: the marker after it
            // is a parse error, not part of the value.
            if (item && item->kind == cv::ERROR && (item->code == cv::ERR_EOF_IN_URL || item->code == cv::ERR_EOF_IN_STRING)) {
                pos++;
                continue;
            }
            bool ws = is_kind(item, tok::WHITESPACE);
            if (state == 0) {
                if (is_bang_delim(item)) {
                    state = 1;
                    // Length of the value before the "!" is appended. In `red !important` the
                    // items are red, space, "!", important, so mark is 2 and truncation leaves red
                    // and the space.
                    mark = cv::cv_kids_count(value.value);
                }
            } else if (state == 1) {
                // Whitespace between "!" and the word leaves the state at 1, so `! important`
                // counts as well.
                if (is_important_word(item)) state = 2;
                else if (!ws) state = 0;
            } else if (!ws) {
                // Something follows the marker, so it was not at the end: the declaration is not
                // important and the marker stays in the value.
                state = 0;
            }
            uint32_t st = cv::kids_append(value.value, item);
            if (st) return {st, nullptr};
            pos++;
        }
        pos++;  // past the semicolon (or beyond the end)
        // Without a colon the collected items are dropped; only the position has advanced.
        if (!has_colon) continue;
        bool important = state == 2;
        if (important) cv::cv_truncate(value.value, mark);
        uint32_t st = route(name, value.value, important, decls, true);
        // An allocation failure discards the whole block's result, including declarations already
        // filed.
        if (st) return {st, nullptr};
    }
    return {STATUS_OK, decls};
}

}  // namespace cascade
