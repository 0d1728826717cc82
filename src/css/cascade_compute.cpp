// The style computation: an element's winning declarations over its parent's Style become the
// element's Style. Font size first (so em means the element's own size), then display, colours,
// the length slots, borders and the keyword, flex, alignment and number properties; the rest goes
// to the paint, text, font and layout steps in a fixed order. No value is ever an error: one a
// step does not accept leaves the field at its start value.
#include "css/cascade_cv.h"
#include "css/cascade_style.h"

namespace cascade {

namespace {

// Stands in for the rem size only while the parent carries no rem base, and then only for reading
// font-size.
constexpr double REM_BASE = 16;
constexpr double FONT_SIZE_INITIAL = 16;
constexpr double FONT_SCALE = 1.2;  // smaller and larger
constexpr double FONT_XXX_LARGE = 48;
constexpr double INTEGER_BOUND = 1e9;  // z-index and order
constexpr uint64_t ASPECT_ITEMS_MAX = 8;
constexpr uint64_t TRIM_ITEMS_MAX = 6;

// The display codes this step returns itself. They share one numbering with the codes from
// value_display, since both end up in Style::display.
constexpr uint32_t DISPLAY_INLINE = 0;
constexpr uint32_t DISPLAY_BLOCK = 1;
constexpr uint32_t DISPLAY_INLINE_BLOCK = 2;
constexpr uint32_t DISPLAY_FLEX = 5;
constexpr uint32_t DISPLAY_INLINE_FLEX = 6;

// Property ids; each one indexes Winners::win_decl.
constexpr uint32_t prop_webkit_box_orient = 126;
constexpr uint32_t prop_fill = 108;
constexpr uint32_t prop_aspect_ratio = 65;
constexpr uint32_t prop_margin_trim = 66;
constexpr uint32_t prop_text_align = 40;
constexpr uint32_t prop_vertical_align = 41;
constexpr uint32_t prop_white_space = 42;

// The first item of a winning declaration that is not white space.
inline const Cv* first_item(const Decl* d) { return non_ws_at(d->value, 0); }

// Returns the font size in px. Percentages and em are taken from the parent's size, because the
// element's own size is what is being worked out. With a parent of 20, 150% gives 30 and larger
// gives 24. A value that cannot be read gives the parent's size, the same result as having no
// declaration.
double font_size_of(const Decl* d, double parent, double rem) {
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) return parent;
    if (k == KW_INITIAL) return FONT_SIZE_INITIAL;
    double px = 0;
    if (font_size_keyword(v, &px)) return px;
    if (is_word(v, "smaller")) return parent / FONT_SCALE;
    if (is_word(v, "larger")) return parent * FONT_SCALE;
    if (is_word(v, "xxx-large")) return FONT_XXX_LARGE;
    double size = parent;
    if (cvk::is(v, cvk::PERCENTAGE)) {
        size = parent * number_of(v) / 100;
    } else {
        double len = 0, pct = 0;
        uint32_t unit = UNIT_PX;
        if (!parse_length_full(v, &len, &pct, &unit, parent, rem)) return parent;
        // For a plain percentage the share is in len; pct is filled for a length and a percentage
        // together. With a parent of 20, 4px plus 50% gives 4 + 20 * 50 / 100 = 14.
        if (unit == UNIT_PX) size = len;
        else if (unit == UNIT_PCT) size = parent * len / 100;
        else if (unit == UNIT_PX_PCT) size = len + parent * pct / 100;
        else return parent;
    }
    return size < 0 ? 0 : size;
}

// Returns the display code and also sets flags in s: flow_root or line_clamp_set, for values that
// the code alone cannot tell apart from a plain block or inline-block.
uint32_t display_of(const Winners& w, const Decl* d, const Style& parent, Style& s) {
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) {
        // flow-root is stored as DISPLAY_BLOCK plus this flag, so inheriting the code without the
        // flag would turn it into an ordinary block.
        s.flow_root = parent.flow_root;
        return parent.display;
    }
    if (k == KW_INITIAL) return DISPLAY_INLINE;
    bool box = is_word(v, "-webkit-box");
    if (box || is_word(v, "-webkit-inline-box")) {
        // The old box values depend on a second property. With a vertical orientation they become
        // block or inline-block and line_clamp_set is raised; otherwise they become flex or
        // inline-flex.
        const Decl* o = w.win_decl[prop_webkit_box_orient];
        const Cv* ov = o ? first_item(o) : nullptr;
        if (is_word(ov, "vertical") || is_word(ov, "block-axis")) {
            s.line_clamp_set = 1;
            return box ? DISPLAY_BLOCK : DISPLAY_INLINE_BLOCK;
        }
        return box ? DISPLAY_FLEX : DISPLAY_INLINE_FLEX;
    }
    uint32_t code = 0;
    if (value_display(v, &code)) return code;
    if (is_word(v, "flow-root")) {
        s.flow_root = 1;
        return DISPLAY_BLOCK;
    }
    // The winning value was not understood, so a declaration from another cascade level may still
    // decide the display.
    return display_default_of(w);
}

// Subtracting 3 turns a length property's id into its slot. The four border widths take
// consecutive slots in the same side order as border_styles, so a slot minus this base is the
// side's index.
constexpr uint32_t k_first_border_width_slot = prop_border_top_width - 3;

// One length slot (property id slot + 3) with its declaration.
void length_slot(const Decl* d, uint32_t slot, const Style& parent, Style& s, double em) {
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) {
        s.lengths[slot] = parent.lengths[slot];
        s.units[slot] = parent.units[slot];
        s.pct[slot] = parent.pct[slot];
        // A border width computes to 0 where its side has no border (style none or hidden), so
        // that is what a child inherits.
        if (slot >= k_first_border_width_slot && slot < k_first_border_width_slot + 4 &&
            parent.border_styles[slot - k_first_border_width_slot] <= 1)
            s.lengths[slot] = 0;
        return;
    }
    if (k == KW_INITIAL) {
        s.lengths[slot] = style_initial_values().lengths[slot];
        s.pct[slot] = 0;
        s.units[slot] = initial_unit(slot);
        return;
    }
    // Three outcomes follow. A keyword only sets unit and falls through to the end, where the
    // length becomes 0. A readable length is stored inside the last branch and returns there. An
    // unreadable one returns early and leaves the slot untouched. The negated condition below is
    // part of this: when keyword_size_unit succeeds, the branch is skipped and the unit it set is
    // used.
    uint32_t unit = 0;
    if ((slot_takes_auto(slot) && is_word(v, "auto")) || (slot == SLOT_FLEX_BASIS && is_word(v, "content"))) {
        unit = UNIT_AUTO;
    } else if (slot_takes_none(slot) && is_word(v, "none")) {
        unit = UNIT_NONE;
    } else if (!(slot_takes_keyword_size(slot) && keyword_size_unit(v, &unit))) {
        double px = 0, pct = 0;
        if (slot == SLOT_LINE_HEIGHT) {
            if (is_word(v, "normal")) {
                unit = UNIT_NORMAL;
            } else if (cvk::is(v, cvk::NUMBER)) {
                double n = number_of(v);
                // Written as a negated comparison so that NaN is refused along with negative
                // numbers.
                if (!(n >= 0)) return;
                s.lengths[slot] = n;
                // A bare number is kept as a factor, while a percentage is turned into px below. A
                // child that inherits 1.5 therefore gets the factor, but one that inherits 150%
                // from a 20 px element gets 30 px.
                s.units[slot] = UNIT_NUMBER;
                s.pct[slot] = 0;
                return;
            } else {
                if (!parse_length(v, &px, &unit, em, s.rem_base) || !(px >= 0)) return;
                if (unit == UNIT_PCT) {
                    // Uses the element's own font size, which compute_style has settled before any
                    // length slot is read.
                    px = px * s.font_size / 100;
                    unit = UNIT_PX;
                }
                s.lengths[slot] = px;
                s.units[slot] = unit;
                s.pct[slot] = 0;
                return;
            }
        } else if (slot >= SLOT_BORDER_TOP_WIDTH && slot < SLOT_BORDER_TOP_WIDTH + 4) {
            if (!parse_border_width(v, &px, &unit)) return;
            // The reader resolves em against 16 px; the element's own size applies here.
            px = scale_em(v, px, em, s.rem_base);
            // A negative border width is invalid; the slot keeps its start value.
            if (px < 0) return;
        } else {
            if (!parse_length_full(v, &px, &pct, &unit, em, s.rem_base)) return;
            // A negative px part is refused only when no percentage goes with it: -10px plus 50%
            // may still come out positive once its base is known. A plain negative percentage has
            // its share in px and pct at 0, so it is refused here too.
            if (px < 0 && pct == 0 && !slot_allows_negative(slot)) return;
        }
        s.lengths[slot] = px;
        s.pct[slot] = pct;
        s.units[slot] = unit;
        return;
    }
    // Reached for keywords only: the unit carries the whole meaning and the numbers are cleared.
    s.lengths[slot] = 0;
    s.pct[slot] = 0;
    s.units[slot] = unit;
}

using KeywordParser = bool (*)(const Cv*, uint32_t*);

// Handles a keyword property whose initial code is 0. The field is left alone when there is no
// declaration or the parser refuses the value, so whatever the caller put there beforehand is the
// fallback: the parent's code for text_align and white_space, the initial style's for a property
// that does not inherit.
void keyword_field(const Winners& w, uint32_t id, KeywordParser parse, uint32_t parent_code, uint32_t& field) {
    const Decl* d = w.win_decl[id];
    if (!d) return;
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) {
        field = parent_code;
        return;
    }
    if (k == KW_INITIAL) {
        field = 0;
        return;
    }
    uint32_t code = 0;
    if (parse(v, &code)) field = code;
}

// flex-grow and flex-shrink: a number that is not negative.
void flex_factor(const Decl* d, double parent, double initial, double& field) {
    // The initial value is a parameter because the two factors differ: 0 for grow, 1 for shrink.
    if (!d) return;
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) field = parent;
    else if (k == KW_INITIAL) field = initial;
    else if (cvk::is(v, cvk::NUMBER) && number_of(v) >= 0) field = number_of(v);
}

// The limit is applied before the fraction is cut off, so 5e12 becomes 1e9.
double whole_number(const Cv* v) {
    double n = number_of(v);
    if (n > INTEGER_BOUND) n = INTEGER_BOUND;
    if (n < -INTEGER_BOUND) n = -INTEGER_BOUND;
    return trunc_to_integer(n);
}

// Reads auto, one or two numbers and a solidus. Both fields are written only after the whole scan,
// so an item that is not allowed leaves them as they were. "auto 16 / 9" gives ar_auto 1 and a
// ratio of about 1.78; a single "2" gives 2.
void aspect_ratio(const Decl* d, const Style& parent, Style& s) {
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) {
        s.aspect_ratio = parent.aspect_ratio;
        s.ar_auto = parent.ar_auto;
        return;
    }
    if (k == KW_INITIAL) {
        s.aspect_ratio = 0;
        s.ar_auto = 0;
        return;
    }
    uint32_t auto_flag = 0, numbers = 0;
    double a = 0, b = 0;
    bool slash = false;
    for (uint64_t i = 0; i < ASPECT_ITEMS_MAX; i++) {
        const Cv* item = non_ws_at(d->value, i);
        if (!item) break;
        if (is_word(item, "auto")) {
            auto_flag = 1;
        } else if (cvk::is(item, cvk::NUMBER)) {
            if (numbers == 2) return;
            (numbers == 0 ? a : b) = number_of(item);
            numbers++;
        } else if (is_solidus(item)) {
            // A solidus may come only once, and only after the first number and before the second.
            if (numbers == 0 || numbers == 2 || slash) return;
            slash = true;
        } else {
            return;
        }
    }
    s.ar_auto = auto_flag;
    // A zero or negative part gives 0, the same value as initial, which also keeps b = 0 out of
    // the division.
    if (numbers == 2 && a > 0 && b > 0) s.aspect_ratio = a / b;
    else if (numbers == 1 && a > 0) s.aspect_ratio = a;
    else s.aspect_ratio = 0;
}

// Collects the sides as bits: 1 block-start, 2 block-end, 4 inline-start, 8 inline-end. The words
// block and inline set both of their sides, so "block inline-start" gives 3 | 4 = 7. An unknown
// word returns before the field is written.
void margin_trim(const Decl* d, const Style& parent, Style& s) {
    const Cv* v = first_item(d);
    uint32_t k = keyword_kind(v);
    if (k == KW_INHERIT) {
        s.margin_trim = parent.margin_trim;
        return;
    }
    if (k == KW_INITIAL) {
        s.margin_trim = 0;
        return;
    }
    uint32_t bits = 0;
    for (uint64_t i = 0; i < TRIM_ITEMS_MAX; i++) {
        const Cv* item = non_ws_at(d->value, i);
        if (!item) break;
        if (is_word(item, "block")) bits |= 3;
        else if (is_word(item, "inline")) bits |= 12;
        else if (is_word(item, "block-start")) bits |= 1;
        else if (is_word(item, "block-end")) bits |= 2;
        else if (is_word(item, "inline-start")) bits |= 4;
        else if (is_word(item, "inline-end")) bits |= 8;
        else if (is_word(item, "none")) bits = 0;
        else return;
    }
    s.margin_trim = bits;
}

// One row for each alignment property. The member pointer picks the same field in the element's
// style and in the parent's, so one loop serves them all. Unlike keyword_field, a row can have an
// initial code other than 0.
struct AlignRule {
    uint32_t id;
    uint32_t initial;
    KeywordParser parse;
    uint32_t Style::*field;
};

}  // namespace

// Looks for a display value to replace a winning one that could not be read. It goes from the
// highest level to the lowest, skips the winner itself and takes the first value that
// value_display accepts; with none, the result is inline.
uint32_t display_default_of(const Winners& w) {
    const Decl* won = w.win_decl[prop_display];
    // The test comes before the decrement, so the body sees WIN_LEVELS - 1 down to 0 and the
    // unsigned counter does not wrap inside it.
    for (uint32_t level = WIN_LEVELS; level-- > 0;) {
        uint32_t i = prop_display * WIN_LEVELS + level;
        const Decl* d = w.lvl_set[i] ? w.lvl_decl[i] : nullptr;
        if (!d || d == won) continue;
        uint32_t code = 0;
        if (value_display(first_item(d), &code)) return code;
    }
    return DISPLAY_INLINE;
}

// A null parent_in makes the initial style act as the parent. The result starts as a style from
// style_initial and is filled in place; a nonzero status from any step ends the work and is
// returned with a null style. The steps depend on each other through s, so their order matters.
Result<Style*> compute_style(const Winners& w, const Style* parent_in) {
    const Style& parent = parent_in ? *parent_in : style_initial_values();
    Result<Style*> r = style_initial();
    if (r.status) return r;
    Style& s = *r.value;

    // These properties inherit: the parent's values go in first, and a missing or unreadable
    // declaration leaves them standing.
    s.font_size = parent.font_size;
    s.colors[COLOR_TEXT] = parent.colors[COLOR_TEXT];
    s.colors[COLOR_FILL] = parent.colors[COLOR_FILL];
    s.fill_kind = parent.fill_kind;

    // A negative rem_base in the parent means no base has been set yet. The font size is then read
    // against 16 px, and the resulting size becomes the base for this element's other properties
    // and, through s.rem_base, for its descendants. With font-size 20px on such an element, rem is
    // 20 from there on.
    const double rem = parent.rem_base >= 0 ? parent.rem_base : REM_BASE;
    if (const Decl* d = w.win_decl[prop_font_size]) s.font_size = font_size_of(d, parent.font_size, rem);
    // Every em below is this size: keep it finite and bounded before it scales anything.
    s.font_size = clamp_style_number(s.font_size);
    double em = s.font_size;
    s.rem_base = parent.rem_base >= 0 ? parent.rem_base : s.font_size;

    if (const Decl* d = w.win_decl[prop_display]) s.display = display_of(w, d, parent, s);

    if (const Decl* d = w.win_decl[prop_color]) {
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        uint32_t c = 0;
        if (k == KW_INHERIT) s.colors[COLOR_TEXT] = parent.colors[COLOR_TEXT];
        else if (k == KW_INITIAL) s.colors[COLOR_TEXT] = COLOR_BLACK;
        else if (parse_color_value(v, &c)) s.colors[COLOR_TEXT] = c;
    }
    // Taken only after the color property has been applied, since fill's currentcolor and the
    // default border colours below use it.
    uint32_t color = s.colors[COLOR_TEXT];

    if (const Decl* d = w.win_decl[prop_fill]) {
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        uint32_t c = 0;
        if (k == KW_INHERIT) {
            s.colors[COLOR_FILL] = parent.colors[COLOR_FILL];
            s.fill_kind = parent.fill_kind;
        } else if (k == KW_INITIAL) {
            s.colors[COLOR_FILL] = COLOR_BLACK;
            s.fill_kind = FILL_COLOR;
        } else if (is_ident_none(v)) {
            // Only the kind changes; the colour stays stored but is marked as not in use.
            s.fill_kind = FILL_NONE;
        } else if (is_current_color(v)) {
            // The keyword is resolved to a colour here, so children inherit that colour and do not
            // look at their own text colour again.
            s.colors[COLOR_FILL] = color;
            s.fill_kind = FILL_COLOR;
        } else if (parse_color_value(v, &c)) {
            s.colors[COLOR_FILL] = c;
            s.fill_kind = FILL_COLOR;
        }
    }

    // Line height inherits, so it is set before the loop. The unit must come along with the
    // number, or a factor could be taken for px.
    s.lengths[SLOT_LINE_HEIGHT] = parent.lengths[SLOT_LINE_HEIGHT];
    s.units[SLOT_LINE_HEIGHT] = parent.units[SLOT_LINE_HEIGHT];
    // Relies on the length properties having consecutive ids in slot order, from margin-top to
    // flex-basis.
    for (uint32_t id = prop_margin_top; id <= prop_flex_basis; id++)
        if (const Decl* d = w.win_decl[id]) length_slot(d, id - prop_margin_top, parent, s, em);

    // none is tested separately because value_border_style returns 0 for it or for a value it does
    // not know; only the keyword may reset the side.
    for (uint32_t i = 0; i < 4; i++) {
        const Decl* d = w.win_decl[prop_border_top_style + i];
        if (!d) continue;
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        if (k == KW_INHERIT) s.border_styles[i] = parent.border_styles[i];
        else if (k == KW_INITIAL || is_ident_none(v)) s.border_styles[i] = 0;
        else if (uint32_t code = value_border_style(v)) s.border_styles[i] = code;
    }

    // Each side starts at the element's text colour. initial and currentcolor need no case of
    // their own: they are not colours parse_color_value knows, so the side keeps that start.
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t& field = s.colors[COLOR_BORDER_TOP + i];
        field = color;
        const Decl* d = w.win_decl[prop_border_top_color + i];
        if (!d) continue;
        const Cv* v = first_item(d);
        uint32_t c = 0;
        if (keyword_kind(v) == KW_INHERIT) field = parent.colors[COLOR_BORDER_TOP + i];
        else if (parse_color_value(v, &c)) field = c;
    }

    uint32_t st = compute_paint(w, s, parent);
    if (st) return {st, nullptr};
    st = compute_leap_paint(w, s);
    if (st) return {st, nullptr};
    // Set from the parent before the keyword_field calls further down, which leave a field alone
    // when nothing is declared.
    s.text_align = parent.text_align;
    s.white_space = parent.white_space;
    st = compute_leap_text(w, s, parent, s.rem_base);
    if (st) return {st, nullptr};

    keyword_field(w, prop_position, value_position, parent.position, s.position);
    keyword_field(w, prop_float, value_float, parent.float_, s.float_);
    keyword_field(w, prop_clear, value_clear, parent.clear, s.clear);
    keyword_field(w, prop_box_sizing, value_box_sizing, parent.box_sizing, s.box_sizing);
    keyword_field(w, prop_overflow, value_overflow, parent.overflow, s.overflow);
    keyword_field(w, prop_text_align, value_text_align, parent.text_align, s.text_align);
    keyword_field(w, prop_vertical_align, value_vertical_align, parent.vertical_align, s.vertical_align);
    keyword_field(w, prop_white_space, value_white_space, parent.white_space, s.white_space);
    keyword_field(w, prop_flex_direction, value_flex_direction, parent.flex_direction, s.flex_direction);
    keyword_field(w, prop_flex_wrap, value_flex_wrap, parent.flex_wrap, s.flex_wrap);

    flex_factor(w.win_decl[prop_flex_grow], parent.flex_grow, 0, s.flex_grow);
    flex_factor(w.win_decl[prop_flex_shrink], parent.flex_shrink, 1.0, s.flex_shrink);

    if (const Decl* d = w.win_decl[prop_aspect_ratio]) aspect_ratio(d, parent, s);
    if (const Decl* d = w.win_decl[prop_margin_trim]) margin_trim(d, parent, s);

    if (const Decl* d = w.win_decl[prop_z_index]) {
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        if (k == KW_INHERIT) {
            s.z_index = parent.z_index;
            s.z_auto = parent.z_auto;
        } else if (k == KW_INITIAL || is_word(v, "auto")) {
            // auto is kept as a flag beside a 0, so it can be told from a declared z-index of 0.
            s.z_index = 0;
            s.z_auto = 1;
        } else if (cvk::is(v, cvk::NUMBER)) {
            s.z_index = whole_number(v);
            s.z_auto = 0;
        }
    }
    if (const Decl* d = w.win_decl[prop_order]) {
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        if (k == KW_INHERIT) s.order = parent.order;
        else if (k == KW_INITIAL) s.order = 0;
        else if (cvk::is(v, cvk::NUMBER)) s.order = whole_number(v);
    }

    static constexpr AlignRule ALIGN[] = {
        {prop_justify_content, 13, value_justify_content, &Style::justify_content},
        {prop_align_items, 7, value_align_items, &Style::align_items},
        {prop_align_self, 0, value_align_self, &Style::align_self},
        {prop_align_content, 7, value_align_content, &Style::align_content}};
    for (const AlignRule& a : ALIGN) {
        const Decl* d = w.win_decl[a.id];
        if (!d) continue;
        const Cv* v = first_item(d);
        uint32_t k = keyword_kind(v);
        // The pair reader gets the whole value and goes first, because the single-keyword parsers
        // see only the first item.
        uint32_t code = 0;
        if (k == KW_INHERIT) s.*a.field = parent.*a.field;
        else if (k == KW_INITIAL) s.*a.field = a.initial;
        else if (value_align_pair(d->value, &code) || a.parse(v, &code)) s.*a.field = code;
    }

    st = compute_css2(w, s, parent, em, s.rem_base);
    if (st) return {st, nullptr};
    st = compute_layout2(w, s, parent, em, s.rem_base);
    if (st) return {st, nullptr};
    // Runs last so that it covers the numbers written by all the steps above.
    style_clamp_numbers(s);
    return r;
}

}  // namespace cascade
