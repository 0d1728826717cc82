// Keyword tests, the CSS-wide keywords, the length-slot rules and the keyword enumerations.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"

namespace cascade {

namespace {

// Folds ASCII capitals alone: 'K' (75) becomes 107, and any other unit passes unchanged, so
// non-ASCII letters match only when they are identical.
inline uint32_t fold(uint32_t u) { return (u >= 'A' && u <= 'Z') ? u + 32 : u; }

// A keyword and the code it gives.
struct Word {
    const char* text;
    // Length and code are single bytes. The braces in W refuse a narrowing constant, so a literal
    // longer than 255 characters or a code above 255 fails to compile instead of being cut.
    uint8_t len;
    uint8_t code;
};
// The argument must be a string literal, since sizeof counts its characters plus the closing zero:
// "flex" gives 5 - 1 = 4. A pointer would give the pointer's size.
#define W(s, c) Word{s, sizeof(s) - 1, c}

// Writes *code only on a match. Callers rely on this: a default set beforehand survives a miss,
// and two tables can be tried one after the other with the same code pointer.
bool table_lookup(const Cv* v, const Word* table, uint64_t n, uint32_t* code) {
    if (!cvk::is(v, cvk::IDENT)) return false;
    uint64_t len = node::chain_len(v->value);
    for (uint64_t i = 0; i < n; i++) {
        // The length test comes first, so characters are compared only for words of equal length.
        // For "flex" in the display table, "none" is compared and fails, while "inline" is skipped
        // at once.
        if (table[i].len == len && chain_is_word(v->value, table[i].text, len)) {
            *code = table[i].code;
            return true;
        }
    }
    return false;
}

// Deduces the row count from the array, so a row added to a table is searched without a count to
// keep in step.
template <uint64_t N>
inline bool lookup(const Cv* v, const Word (&t)[N], uint32_t* code) { return table_lookup(v, t, N, code); }

// Property ids of the fourteen inherited properties: color, font-size, line-height, text-align,
// white-space, text-shadow, visibility, font-family, font-weight, font-style, text-decoration,
// list-style-type, text-transform, letter-spacing.
constexpr uint32_t INHERITED_IDS[] = {1, 2, 25, 40, 42, 60, 63, 67, 68, 69, 70, 71, 116, 117};

// Per length slot: takes auto, takes none, takes a keyword size, may be negative, initial unit.
struct SlotRule {
    uint8_t autos, nones, sizes, negative, initial;
};
// Indexed by slot number, so the rows must stay in the order of the slot constants. Missing rows
// at the end would silently become all zeros. Example: the max-width row {0, 1, 1, 0, 3} refuses
// auto, takes none and the keyword sizes, refuses negatives and starts with unit code 3.
constexpr SlotRule SLOT_RULES[LENGTH_SLOTS] = {
    {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0},  // margins
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},  // paddings
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},  // border widths
    {1, 0, 1, 0, 2},                                                      // width
    {1, 0, 1, 0, 2},                                                      // height
    {1, 0, 1, 0, 2},                                                      // min-width
    {0, 1, 1, 0, 3},                                                      // max-width
    {1, 0, 1, 0, 2},                                                      // min-height
    {0, 1, 1, 0, 3},                                                      // max-height
    {1, 0, 0, 1, 2}, {1, 0, 0, 1, 2}, {1, 0, 0, 1, 2}, {1, 0, 0, 1, 2},  // top right bottom left
    {0, 0, 0, 0, 4},                                                      // line-height
    {1, 0, 1, 0, 2},                                                      // flex-basis
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},  // gaps, border spacing
};

}  // namespace

// len must be the length of word without its closing zero. Both sides are folded, so the case of
// either does not matter, and only whole words match, never prefixes.
bool chain_is_word(const Chain* c, const char* word, uint64_t len) {
    if (node::chain_len(c) != len) return false;
    // Short text is read straight from the inline units. The null test keeps that read from going
    // through a null chain when len is 0.
    if (len <= node::CHAIN_INLINE && c) {
        for (uint64_t i = 0; i < len; i++)
            if (fold(c->inline_units[i]) != fold(uint8_t(word[i]))) return false;
        return true;
    }
    // Longer text is read through a cursor that moves on with each read, so lauf_zeichen must be
    // called exactly once per position. The uint8_t cast keeps a signed char from widening to a
    // huge value.
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < len; i++)
        if (fold(node::lauf_zeichen(cur)) != fold(uint8_t(word[i]))) return false;
    return true;
}

// The kind test means a quoted string holding the same letters is not taken for the keyword.
bool is_ident_word(const Cv* v, const char* word, uint64_t len) {
    return cvk::is(v, cvk::IDENT) && chain_is_word(v->value, word, len);
}

// A function node keeps its name in value and its arguments as kids, so this test says nothing
// about the arguments.
bool is_function_named(const Cv* v, const char* name, uint64_t len) {
    return cvk::is(v, cvk::FUNCTION) && chain_is_word(v->value, name, len);
}

// The length is checked before unit 0 is read, so an empty delimiter text is never indexed.
bool is_solidus(const Cv* v) {
    return cvk::is(v, cvk::DELIM) && node::chain_len(v->value) == 1 && node::chain_at(v->value, 0) == '/';
}

bool is_ident_none(const Cv* v) { return is_word(v, "none"); }
bool is_ident_word_auto(const Cv* v) { return is_word(v, "auto"); }

// Looks at one node only. A list is not an IDENT and gives KW_NONE, so callers holding a whole
// declaration value pass its first non-whitespace item, as wide_keyword does.
uint32_t keyword_kind(const Cv* v) {
    if (!cvk::is(v, cvk::IDENT)) return KW_NONE;
    if (is_word(v, "inherit")) return KW_INHERIT;
    if (is_word(v, "initial")) return KW_INITIAL;
    if (is_word(v, "unset")) return KW_UNSET;
    if (is_word(v, "revert-layer")) return KW_REVERT_LAYER;
    if (is_word(v, "revert")) return KW_REVERT;
    return KW_NONE;
}

// An id that is not listed counts as not inherited. The layout step does not ask this function: it
// passes its own flag, for example true for border-collapse (93), which is not in the list.
bool property_inherited(uint32_t property) {
    for (uint32_t id : INHERITED_IDS)
        if (id == property) return true;
    return false;
}

// Reduces unset and both revert keywords to one of two outcomes: on color (id 1) unset becomes
// KW_INHERIT, on table-layout (id 92) KW_INITIAL. Any other kind, KW_NONE included, comes back
// unchanged.
uint32_t keyword_effective(uint32_t kind, uint32_t property) {
    if (kind == KW_UNSET || kind == KW_REVERT || kind == KW_REVERT_LAYER)
        return property_inherited(property) ? KW_INHERIT : KW_INITIAL;
    return kind;
}

// In these slot readers the bounds test must stay in front of the table access. A slot past the
// end takes nothing, and its initial unit is px.
bool slot_takes_auto(uint32_t slot) { return slot < LENGTH_SLOTS && SLOT_RULES[slot].autos; }
bool slot_takes_none(uint32_t slot) { return slot < LENGTH_SLOTS && SLOT_RULES[slot].nones; }
bool slot_takes_keyword_size(uint32_t slot) { return slot < LENGTH_SLOTS && SLOT_RULES[slot].sizes; }
bool slot_allows_negative(uint32_t slot) { return slot < LENGTH_SLOTS && SLOT_RULES[slot].negative; }
uint32_t initial_unit(uint32_t slot) { return slot < LENGTH_SLOTS ? SLOT_RULES[slot].initial : UNIT_PX; }

// Matches bare identifiers only, so a fit-content(...) function is not accepted here. On a miss
// *unit keeps its old value.
bool keyword_size_unit(const Cv* v, uint32_t* unit) {
    static constexpr Word t[] = {W("min-content", UNIT_MIN_CONTENT), W("max-content", UNIT_MAX_CONTENT),
                                 W("fit-content", UNIT_FIT_CONTENT), W("stretch", UNIT_STRETCH),
                                 W("-webkit-fill-available", UNIT_STRETCH)};
    return lookup(v, t, unit);
}

bool unit_pct(uint32_t unit) { return unit == UNIT_PCT || unit == UNIT_PX_PCT; }

bool is_current_color(const Cv* v) { return is_word(v, "currentcolor"); }
bool is_url_function(const Cv* v) { return is_fn(v, "url"); }
bool is_repeat_function(const Cv* v) { return is_fn(v, "repeat"); }

bool is_repeat_word(const Cv* v) {
    // All codes are 0 because only the match counts; the code variable merely gives lookup
    // somewhere to write.
    static constexpr Word t[] = {W("repeat", 0), W("no-repeat", 0), W("repeat-x", 0),
                                 W("repeat-y", 0), W("space", 0),     W("round", 0)};
    uint32_t code;
    return lookup(v, t, &code);
}

bool is_gradient_function(const Cv* v) {
    return is_fn(v, "linear-gradient") || is_fn(v, "radial-gradient") ||
           is_fn(v, "repeating-linear-gradient") || is_fn(v, "repeating-radial-gradient") ||
           is_fn(v, "conic-gradient") || is_fn(v, "repeating-conic-gradient");
}

// Searches the direct kids only and returns the node itself, still part of fn, or null when no kid
// is a string.
const Cv* first_string_arg(const Cv* fn) {
    uint64_t n = cvk::count(fn);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cvk::kid(fn, i);
        if (cvk::is(k, cvk::STRING)) return k;
    }
    return nullptr;
}

// --- Keyword enumerations ---

uint32_t value_border_style(const Cv* v) {
    // "none" has no row and comes out as 0 through the default, the same as an unknown word, so
    // the caller cannot tell the two apart.
    static constexpr Word t[] = {W("hidden", 1), W("dotted", 2), W("dashed", 3), W("solid", 4), W("double", 5),
                                 W("groove", 6), W("ridge", 7),  W("inset", 8),  W("outset", 9)};
    uint32_t code = 0;
    return lookup(v, t, &code) ? code : 0;
}

// Code 0 is a real answer (inline), so callers must test the returned bool and not the code. The
// same holds for the other enumerations that use 0.
bool value_display(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {
        W("inline", 0),           W("block", 1),           W("inline-block", 2),       W("none", 3),
        W("list-item", 4),        W("flex", 5),            W("inline-flex", 6),        W("grid", 7),
        W("table", 8),            W("table-row", 9),       W("table-cell", 10),        W("inline-table", 11),
        W("table-row-group", 12), W("table-header-group", 13), W("table-footer-group", 14),
        W("table-column", 15),    W("table-column-group", 16), W("table-caption", 17), W("inline-grid", 18)};
    return lookup(v, t, code);
}

bool value_position(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("static", 0), W("relative", 1), W("absolute", 2), W("fixed", 3), W("sticky", 4)};
    return lookup(v, t, code);
}

bool value_float(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("none", 0), W("left", 1), W("right", 2)};
    return lookup(v, t, code);
}

bool value_clear(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("none", 0), W("left", 1), W("right", 2), W("both", 3)};
    return lookup(v, t, code);
}

bool value_box_sizing(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("content-box", 0), W("border-box", 1)};
    return lookup(v, t, code);
}

bool value_overflow(const Cv* v, uint32_t* code) {
    // clip shares code 1 with hidden, so later steps cannot distinguish them.
    static constexpr Word t[] = {W("visible", 0), W("hidden", 1), W("scroll", 2), W("auto", 3), W("clip", 1)};
    return lookup(v, t, code);
}

bool value_text_align(const Cv* v, uint32_t* code) {
    // start and end are mapped to the codes of left and right here, without looking at the text
    // direction.
    static constexpr Word t[] = {W("left", 0),    W("right", 1), W("center", 2),
                                 W("justify", 3), W("start", 0), W("end", 1)};
    return lookup(v, t, code);
}

bool value_vertical_align(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("baseline", 0), W("top", 1),      W("bottom", 2),
                                 W("middle", 3),   W("text-top", 4), W("text-bottom", 5)};
    return lookup(v, t, code);
}

bool value_white_space(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("normal", 0), W("pre", 1), W("nowrap", 2), W("pre-wrap", 3), W("pre-line", 4)};
    return lookup(v, t, code);
}

bool value_flex_direction(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("row", 0), W("row-reverse", 1), W("column", 2), W("column-reverse", 3)};
    return lookup(v, t, code);
}

bool value_flex_wrap(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("nowrap", 0), W("wrap", 1), W("wrap-reverse", 2)};
    return lookup(v, t, code);
}

bool value_align_common(const Cv* v, uint32_t* code) {
    // The words shared by the alignment properties. flex-start (1) and start (9) stay apart, while
    // self-start and self-end fold into start and end. Codes 4 to 8 and 13 are left to the
    // callers' own tables.
    static constexpr Word t[] = {W("flex-start", 1), W("flex-end", 2), W("center", 3),
                                 W("start", 9),      W("end", 10),     W("left", 11),
                                 W("right", 12),     W("self-start", 9), W("self-end", 10)};
    return lookup(v, t, code);
}

bool value_justify_content(const Cv* v, uint32_t* code) {
    // normal and stretch give 13 here but 7 in the align readers, so codes from this function and
    // from those are not interchangeable.
    static constexpr Word t[] = {W("space-between", 4), W("space-around", 5), W("space-evenly", 6),
                                 W("normal", 13),       W("stretch", 13)};
    return value_align_common(v, code) || lookup(v, t, code);
}

bool value_align_items(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("stretch", 7), W("baseline", 8), W("normal", 7)};
    // Trying two tables in turn works because a miss in the first leaves *code untouched.
    return value_align_common(v, code) || lookup(v, t, code);
}

bool value_align_self(const Cv* v, uint32_t* code) {
    // auto gets 0, a code that value_align_items never gives, so it stays distinct from every
    // explicit alignment.
    if (is_word(v, "auto")) {
        *code = 0;
        return true;
    }
    return value_align_items(v, code);
}

bool value_align_content(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("space-between", 4), W("space-around", 5), W("space-evenly", 6),
                                 W("stretch", 7),       W("normal", 7),       W("baseline", 1)};
    return value_align_common(v, code) || lookup(v, t, code);
}

bool value_align_pair(const Cv* value, uint32_t* code) {
    const Cv* first = non_ws_at(value, 0);
    const Cv* second = non_ws_at(value, 1);
    // A one-word value is refused, which lets justify_of go on to its single-word reader. Once a
    // second item exists, first cannot be null.
    if (!second) return false;
    // "first baseline" gives 8, the code of baseline in value_align_items; "last baseline" gives
    // 2, the code of flex-end.
    if (is_word(second, "baseline")) {
        if (is_word(first, "first")) {
            *code = 8;
            return true;
        }
        if (is_word(first, "last")) {
            *code = 2;
            return true;
        }
        return false;
    }
    // The safe or unsafe prefix is dropped and only the second word counts: "safe center" gives 3,
    // as plain center does.
    if (is_word(first, "safe") || is_word(first, "unsafe")) return value_align_content(second, code);
    return false;
}

bool value_grid_flow(const Cv* v, uint32_t* code) {
    uint64_t n = non_ws_count(v);
    // Without this test an empty value would skip the loop and be accepted as row.
    if (n == 0) return false;
    // The two parts add up because axis is 0 or 1 and dense is 0 or 2: "column dense" gives 1 + 2
    // = 3, "dense" alone gives 2. The words may come in either order.
    uint32_t axis = 0, dense = 0;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(v, i);
        if (is_word(item, "row")) axis = 0;
        else if (is_word(item, "column")) axis = 1;
        else if (is_word(item, "dense")) dense = 2;
        else return false;
    }
    *code = axis + dense;
    return true;
}

bool value_font_style(const Cv* v, uint32_t* code) {
    static constexpr Word t[] = {W("normal", 0), W("italic", 1), W("oblique", 2)};
    return lookup(v, t, code);
}

bool value_list_style(const Cv* v, uint32_t* code) {
    // The latin and alpha names of each case share a code.
    static constexpr Word t[] = {W("none", 0),        W("disc", 1),        W("circle", 2),
                                 W("square", 3),      W("decimal", 4),     W("lower-alpha", 5),
                                 W("lower-latin", 5), W("upper-alpha", 6), W("upper-latin", 6),
                                 W("lower-roman", 7), W("upper-roman", 8)};
    return lookup(v, t, code);
}

// parent is the weight that bolder and lighter are measured from, so it must already be a resolved
// number. *weight is left alone when the value is refused.
bool value_font_weight(const Cv* v, uint32_t parent, uint32_t* weight) {
    if (is_word(v, "normal")) {
        *weight = 400;
        return true;
    }
    if (is_word(v, "bold")) {
        *weight = 700;
        return true;
    }
    if (is_word(v, "bolder")) {
        *weight = parent < 350 ? 400 : parent < 550 ? 700 : 900;
        return true;
    }
    if (is_word(v, "lighter")) {
        *weight = parent < 550 ? 100 : parent < 750 ? 400 : 700;
        return true;
    }
    if (!cvk::is(v, cvk::NUMBER)) return false;
    double n = number_of(v);
    // Must run before the cast below, since converting NaN or an out-of-range double to uint32_t
    // is undefined.
    if (!(n >= 1 && n <= 1000)) return false;  // NaN refused too
    // Rounds to the nearest hundred by integer division: 449 gives 499 / 100 * 100 = 400 and 450
    // gives 500. The clamp then handles the ends: 1 rounds to 0 and becomes 100, 1000 becomes 900.
    uint32_t w = uint32_t(n + 50) / 100 * 100;
    *weight = w < 100 ? 100 : w > 900 ? 900 : w;
    return true;
}

// --- Font families and text decoration ---

uint32_t generic_family(const Cv* v) {
    static constexpr Word t[] = {W("serif", GENERIC_SERIF),         W("ui-serif", GENERIC_SERIF),
                                 W("sans-serif", GENERIC_SANS_SERIF), W("system-ui", GENERIC_SANS_SERIF),
                                 W("ui-sans-serif", GENERIC_SANS_SERIF), W("monospace", GENERIC_MONOSPACE),
                                 W("ui-monospace", GENERIC_MONOSPACE), W("cursive", GENERIC_CURSIVE),
                                 W("fantasy", GENERIC_FANTASY)};
    uint32_t code = GENERIC_NONE;
    return lookup(v, t, &code) ? code : GENERIC_NONE;
}

// Entries are separated by commas; the words of one entry (identifiers or strings) are hashed
// with one space between them, so a quoted name and the same words unquoted give one hash. A
// single identifier that names a generic family sets the generic code and takes no slot.
uint32_t value_font_family(const Cv* value, uint32_t* family, uint32_t* generic) {
    // Every slot is cleared first, so slots beyond the last family read as 0.
    for (uint32_t i = 0; i < FAMILY_SLOTS; i++) family[i] = 0;
    *generic = GENERIC_NONE;
    uint32_t used = 0;
    uint32_t h = FAM_HASH_START, words = 0, candidate = GENERIC_NONE;
    uint64_t n = wert_count(value);
    // Runs one step past the last item, with a null item, so that the final entry is closed like
    // one before a comma. With i < n, "Arial, serif" would lose serif.
    for (uint64_t i = 0; i <= n; i++) {
        const Cv* item = i < n ? wert_at(value, i) : nullptr;
        uint32_t kind = cvk::kind(item);
        if (i < n && kind != cvk::COMMA) {
            if (kind == cvk::WHITESPACE) {
                // Whitespace before the first word is not hashed, so the space after a comma does
                // not change the next family's hash.
                if (words > 0) h = fam_hash_step(h, ' ');
            } else if (kind == cvk::IDENT || kind == cvk::STRING) {
                // Only an unquoted first word can be generic, so "serif" in quotes stays a family
                // name. If more words follow, words is no longer 1 and the whole entry is hashed
                // as a name.
                if (words == 0 && kind == cvk::IDENT) candidate = generic_family(item);
                h = hash_chain(item->value, h);
                words++;
            }
            continue;
        }
        // A comma or the end of the value closes the entry.
        if (words == 1 && candidate != GENERIC_NONE) {
            *generic = candidate;
        } else if (words > 0 && used < FAMILY_SLOTS) {
            // Families beyond FAMILY_SLOTS are dropped, but a generic name after them is still
            // recorded, because that branch needs no slot. With several generics the last one
            // stands.
            family[used++] = fam_hash_end(h);
        }
        // All three must be reset together, or the next entry would carry on the hash or the
        // generic code of this one.
        h = FAM_HASH_START;
        words = 0;
        candidate = GENERIC_NONE;
    }
    return *generic;
}

namespace {

// What text-decoration may hold beside its lines: a colour, a line style or a thickness (and the
// old blink line, which draws nothing). Anything else makes the whole declaration invalid.
bool decoration_other(const Cv* item) {
    // Filled only to satisfy the parser; the colour is not kept, just the fact that the item is
    // one.
    uint32_t argb = 0;
    if (is_current_color(item) || parse_color_value(item, &argb)) return true;
    if (is_word(item, "solid") || is_word(item, "double") || is_word(item, "dotted") || is_word(item, "dashed") ||
        is_word(item, "wavy") || is_word(item, "blink") || is_word(item, "auto") || is_word(item, "from-font"))
        return true;
    if (cvk::is(item, cvk::DIMENSION) || cvk::is(item, cvk::PERCENTAGE)) return true;
    // A number without a unit passes only as zero.
    if (cvk::is(item, cvk::NUMBER)) return number_of(item) == 0;
    return is_fn(item, "calc") || is_fn(item, "min") || is_fn(item, "max") || is_fn(item, "clamp");
}

}  // namespace

bool value_decoration(const Cv* value, uint32_t* bits) {
    uint64_t n = non_ws_count(value);
    uint32_t got = 0;
    // Kept apart from got because none is valid yet leaves no bits: without it, "none" and a value
    // with no line word would look the same.
    bool seen = false;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        // For "underline dotted red" the first word sets its bit and the other two pass through
        // decoration_other, whose continue skips seen. An unknown item refuses the whole value,
        // and *bits is not touched.
        if (is_word(item, "underline")) got |= DECO_UNDERLINE;
        else if (is_word(item, "overline")) got |= DECO_OVERLINE;
        else if (is_word(item, "line-through")) got |= DECO_LINE_THROUGH;
        else if (is_word(item, "none")) got = 0;
        else if (decoration_other(item)) continue;
        else return false;
        seen = true;
    }
    if (!seen) return false;
    *bits = got;
    return true;
}

// --- Family hash ---

uint32_t fam_hash_step(uint32_t h, uint32_t cp) {
    // Folding comes before the low byte is taken, so "Arial" and "ARIAL" hash alike. The
    // multiplication wraps modulo 2^32, which is well defined for uint32_t.
    cp = fold(cp);
    return (h ^ (cp & 0xFF)) * FAM_HASH_PRIME;
}

// Continues from h and does not finish the hash, so value_font_family can feed several words into
// one entry. fam_hash_end is applied once, after the last word.
uint32_t hash_chain(const Chain* text, uint32_t h) {
    uint64_t n = node::chain_len(text);
    ChainCursor cur;
    node::lauf_start(cur, text);
    for (uint64_t i = 0; i < n; i++) h = fam_hash_step(h, node::lauf_zeichen(cur));
    return h;
}

// Runs the same start, step and end as a single entry in value_font_family, so an ASCII name given
// as bytes, with single spaces between its words, gets the hash its CSS spelling gets. Changing
// the steps in one place means changing them in both.
uint32_t fam_hash_bytes(const uint8_t* bytes, uint64_t len) {
    uint32_t h = FAM_HASH_START;
    for (uint64_t i = 0; i < len; i++) h = fam_hash_step(h, bytes[i]);
    return fam_hash_end(h);
}

#undef W

}  // namespace cascade
