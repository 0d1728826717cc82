// Value validity: the per-property grammar checks that scripts ask (CSS.supports, the inline
// style setters) and that the block splitter asks before it files a longhand, and the strict grid
// grammar behind them. The grid value readers are lenient; the checks here are stricter.
#include "css/cascade_cv.h"
#include "css/cascade_decl.h"
#include "css/cascade_paint.h"
#include "css/clip.h"
#include "html/node.h"

namespace cascade {

namespace {

// Decides whether a CSS value may stand for a property; the answer is a Result whose status
// reports a failed reader and whose bool is the verdict. Sheet declarations enter at decl_gueltig,
// which fixes the viewport, applies the per-item, colour and box-size rules and hands the rest to
// the switch in wert_gueltig. Script text enters at wert_gueltig_text, which tokenises and parses
// it and sends the grid shorthands to their own checks. Grid values mostly pass twice, through a
// reader that must understand them and through a strict check of the written items. Lengths are
// resolved only to learn their kind and sign, so the fixed em is enough.
constexpr double k_em = 16.0;  // em and rem base of every length read here
constexpr uint64_t k_max_line_items = 3;
constexpr double k_check_viewport = 1000.0;  // viewport units of a declaration are recognised at any size

inline bool is_kind(const Cv* v, uint32_t k) { return v != nullptr && v->kind == k; }
inline Result<bool> valid(bool b) { return {STATUS_OK, b}; }
// Callers test status before value: a false beside a nonzero status means that no verdict was
// reached, not that the value is invalid.
inline Result<bool> failed(uint32_t st) { return {st, false}; }

// One track size that both the strict grammar and the lenient reader accept.
Result<bool> track_size_ok(const Cv* item) {
    // The strict check answers true for anything that is not a function, so a plain length or
    // keyword gets its real verdict from the reader below. Both must agree, and a null item
    // already fails here.
    Result<bool> strict = spurgroesse_streng(item);
    if (strict.status || !strict.value) return strict;
    Result<Track*> t = track_size_of(item, k_em, k_em);
    if (t.status) return failed(t.status);
    return valid(t.value != nullptr);
}

// Takes a literal number token only, so a math function is refused by every property that asks
// here. On false the out value stays as the caller set it.
bool one_number(const Cv* item, double* out) {
    if (!is_kind(item, tok::NUMBER)) return false;
    *out = chain_number(item->value);
    return true;
}

inline bool integral(double x) { return x == __builtin_trunc(x); }

// breadth_of_pct can also report flexible and keyword breadths; leaving those kinds out here is
// what keeps them from being a fit-content() limit.
bool is_breadth_kind_fit(uint32_t kind) {
    return kind == track::BREADTH_LENGTH || kind == track::BREADTH_PCT || kind == track::BREADTH_MIXED;
}

// fit-content(limit): one argument of one component value that reads as a length, a percentage
// or a math function mixing the two.
bool fit_content_ok(const Cv* fn) {
    // The argument count looks at commas and fn_teile at the parts between them: fit-content(10px
    // 20px) has one argument but two parts and is refused.
    if (fn_arg_count(fn) != 1 || fn_teile(fn, 0) != 1) return false;
    uint32_t kind = 0;
    double value = 0, pct = 0;
    return breadth_of_pct(fn_arg(fn, 0), &kind, &value, &pct, k_em, k_em) && is_breadth_kind_fit(kind);
}

// The keywords auto and none exclude each other by property: the two maximum sizes take none, the
// other sizes take auto. Both are settled before the length reader is asked.
bool size_ok(uint32_t id, const Cv* item) {
    bool is_max = id == prop_max_width || id == prop_max_height;
    if (is_word(item, "auto")) return !is_max;
    if (is_word(item, "none")) return is_max;
    if (is_word(item, "min-content") || is_word(item, "max-content") || is_word(item, "fit-content") ||
        is_word(item, "stretch"))
        return true;
    if (is_fn(item, "fit-content")) return fit_content_ok(item);
    double px = 0, pct = 0;
    uint32_t unit = 0;
    if (!parse_length_full(item, &px, &pct, &unit, k_em, k_em)) return false;
    // A math function is accepted whatever its sign, because its result can depend on sizes known
    // only later. So -5px is refused and calc(-5px) is kept.
    if (is_calc_function(item)) return true;
    return px >= 0 && pct >= 0;
}

bool flex_basis_ok(const Cv* item) {
    if (is_word(item, "auto") || is_word(item, "content") || is_word(item, "min-content") ||
        is_word(item, "max-content") || is_word(item, "fit-content"))
        return true;
    if (is_word(item, "none")) return false;
    double px = 0, pct = 0;
    uint32_t unit = 0;
    if (!parse_length_full(item, &px, &pct, &unit, k_em, k_em)) return false;
    // Both parts are tested, and for math functions too, unlike size_ok. decl_gueltig_at therefore
    // accepts a readable math function for flex-basis before control gets here.
    return px >= 0 && pct >= 0;
}

// Looks at the top-level items only; a math function inside minmax() or repeat() is not found.
bool holds_math_function(const Cv* value) {
    uint64_t n = non_ws_count(value);
    for (uint64_t i = 0; i < n; i++)
        if (is_calc_function(non_ws_at(value, i))) return true;
    return false;
}

bool lone_none(const Cv* value) { return non_ws_count(value) == 1 && is_word(non_ws_at(value, 0), "none"); }

bool is_colour_property(uint32_t id) {
    // The border colours are recognised by range, so their four property ids must stay
    // consecutive, beginning with the top one.
    return id == prop_color || id == prop_background_color || id == prop_outline_color ||
           (id >= prop_border_top_color && id < prop_border_top_color + 4);
}

}  // namespace

// --- Value validity ----------------------------------------------------------------------------

namespace {

// A font-family list: comma-separated entries, each one string or a run of identifiers; anything
// else (numbers, delimiters, an empty entry) makes the whole declaration invalid.
bool family_list_ok(const Cv* value) {
    uint64_t n = non_ws_count(value);
    uint32_t idents = 0, strings = 0;
    // The loop runs one step past the last item, and that null step closes the final entry just as
    // a comma would. For a list ending in a comma, the comma resets both counts to 0 and the extra
    // step then finds an empty entry and refuses it.
    for (uint64_t i = 0; i <= n; i++) {
        const Cv* k = i < n ? non_ws_at(value, i) : nullptr;
        if (!k || cvk::is(k, cvk::COMMA)) {
            // Three identifiers in a row, as in Times New Roman, make one entry; a string next to
            // an identifier or to a second string does not.
            if (idents + strings == 0 || (strings && (idents || strings > 1))) return false;
            idents = strings = 0;
            continue;
        }
        if (cvk::is(k, cvk::IDENT)) idents++;
        else if (cvk::is(k, cvk::STRING)) strings++;
        else return false;
    }
    return true;
}

}  // namespace

// A null value counts as valid, while a value that is present but empty does not. For a property
// without a case below, true means only that there is no rule to refuse it.
Result<bool> wert_gueltig(uint32_t id, const Cv* value) {
    if (!value) return valid(true);
    uint64_t n = non_ws_count(value);
    if (n == 0) return valid(false);
    // What var() stands for is known only after substitution, so no grammar can be applied yet.
    // This has to come before the property rules, which would refuse the function.
    if (decl_has_var(value)) return valid(true);
    const Cv* first = non_ws_at(value, 0);
    // A CSS-wide keyword is valid only as the whole value; next to other items it falls through to
    // the property's own rule.
    if (n == 1 && keyword_kind(first) != KW_NONE) return valid(true);
    // The two variables only receive what the readers write; the verdict uses their true or false
    // answer and, for numbers, the range of num.
    uint32_t code = 0;
    double num = 0;
    switch (id) {
        case prop_display: return valid(n == 1 && value_display(first, &code));
        case prop_position: return valid(n == 1 && value_position(first, &code));
        case prop_float: return valid(n == 1 && value_float(first, &code));
        case prop_clear: return valid(n == 1 && value_clear(first, &code));
        case prop_box_sizing: return valid(n == 1 && value_box_sizing(first, &code));
        case prop_flex_direction: return valid(n == 1 && value_flex_direction(first, &code));
        case prop_flex_wrap: return valid(n == 1 && value_flex_wrap(first, &code));
        case prop_flex_grow:
        case prop_flex_shrink: return valid(n == 1 && one_number(first, &num) && num >= 0);
        case prop_z_index:
            // Negative stacking levels are allowed, so there is no sign test here, in contrast to
            // the flex factors above.
            return valid(n == 1 && (is_word(first, "auto") || (one_number(first, &num) && integral(num))));
        case prop_order: return valid(n == 1 && one_number(first, &num) && integral(num));
        case prop_width:
        case prop_height:
        case prop_min_width:
        case prop_max_width:
        case prop_min_height:
        case prop_max_height: return valid(n == 1 && size_ok(id, first));
        case prop_flex_basis: return valid(n == 1 && flex_basis_ok(first));
        case prop_grid_template_columns:
        case prop_grid_template_rows: {
            // A lone none is not a track list, and a template with a top-level math function is
            // accepted as written; both are answered before the reader and the strict check.
            if (lone_none(value) || holds_math_function(value)) return valid(true);
            // The reader goes first: null without a status means that it could not read the list.
            // Only a readable list is then held to the strict rules.
            Result<TrackList*> list = parse_track_list(value, k_em, k_em);
            if (list.status) return failed(list.status);
            if (!list.value) return valid(false);
            return spurenliste_streng(value, list.value);
        }
        case prop_grid_template_areas: {
            if (lone_none(value)) return valid(true);
            Result<AreaMap*> map = parse_grid_areas(value);
            if (map.status) return failed(map.status);
            return valid(map.value != nullptr);
        }
        case prop_grid_auto_columns:
        case prop_grid_auto_rows:
            // These properties take bare track sizes, so a block of line names is refused. The
            // first item that fails ends the loop, and its Result passes on either the refusal or
            // the failure status.
            for (uint64_t i = 0; i < n; i++) {
                const Cv* item = non_ws_at(value, i);
                if (is_kind(item, cv::BLOCK_BRACKET)) return valid(false);
                Result<bool> ok = track_size_ok(item);
                if (ok.status || !ok.value) return ok;
            }
            return valid(true);
        case prop_grid_auto_flow: {
            // Counting catches repeats and contradictions: row column gives two axes and is
            // refused. Other words are not counted here and are left to value_grid_flow.
            uint64_t axes = 0, dense = 0;
            for (uint64_t i = 0; i < n; i++) {
                const Cv* item = non_ws_at(value, i);
                if (is_word(item, "row") || is_word(item, "column")) axes++;
                else if (is_word(item, "dense")) dense++;
            }
            return valid(axes <= 1 && dense <= 1 && value_grid_flow(value, &code));
        }
        case prop_grid_column_start:
        case prop_grid_column_end:
        case prop_grid_row_start:
        case prop_grid_row_end: return grid_linie_streng(value);
        case prop_clip_path: {
            Result<Form*> f = clip::form_lesen(value, k_em, k_em);
            if (f.status) return failed(f.status);
            return valid(f.value != nullptr);
        }
        case prop_clip: {
            Result<Form*> f = clip::form_lesen_clip(value, k_em, k_em);
            if (f.status) return failed(f.status);
            return valid(f.value != nullptr);
        }
        case prop_clip_rule: return valid(clip::regel_lesen(value) != 2);
        case prop_background_position: {
            double pos[2];
            uint32_t unit[2];
            return valid(bg_position_of(value, pos, unit, k_em, k_em));
        }
        case prop_background_image: {
            // Layers between commas, each one image: a url, a function (a gradient) or none.
            uint64_t in_layer = 0;
            for (uint64_t i = 0; i < n; i++) {
                const Cv* item = non_ws_at(value, i);
                if (is_kind(item, tok::COMMA)) {
                    // A leading or doubled comma finds no item in its layer and fails here; a
                    // trailing comma leaves in_layer at 0 for the test after the loop.
                    if (in_layer != 1) return valid(false);
                    in_layer = 0;
                    continue;
                }
                if (++in_layer > 1) return valid(false);
            }
            return valid(in_layer == 1);
        }
        case prop_font_family: return valid(family_list_ok(value));
        case prop_text_decoration: return valid(value_decoration(value, &code));
        default: return valid(true);
    }
}

namespace {

// Like the border widths below, the four paddings are matched by range and need consecutive ids
// starting at the top side.
bool is_padding(uint32_t id) { return id >= prop_padding_top && id < prop_padding_top + 4; }
bool is_border_width(uint32_t id) { return id >= prop_border_top_width && id < prop_border_top_width + 4; }

}  // namespace

// Names exactly the properties that item_ok has rules for; for any other id item_ok accepts every
// item that is not null.
bool has_item_rule(uint32_t id) { return id == prop_font_size || is_padding(id) || is_border_width(id); }

// One item of font-size, a padding or a border width. A declaration the computed style would
// only throw away (a negative or unitless length, a percentage border width, a stray word) is
// refused here instead, so that an earlier valid declaration of the property stands.
bool item_ok(uint32_t id, const Cv* item) {
    // Settles two cases at once: a null item is refused and a CSS-wide keyword is accepted.
    if (!item || keyword_kind(item) != KW_NONE) return item != nullptr;
    double px = 0, pct = 0;
    uint32_t unit = 0;
    if (is_border_width(id)) {
        // Demanding the px unit is what shuts out a percentage, which would arrive with another
        // unit code.
        if (!parse_border_width(item, &px, &unit) || unit != UNIT_PX) return false;
        return px >= 0 || is_calc_function(item);
    }
    if (id == prop_font_size) {
        if (font_size_keyword(item, &px) || is_word(item, "smaller") || is_word(item, "larger") ||
            is_word(item, "xxx-large"))
            return true;
    } else if (!is_padding(id)) {
        return true;
    }
    if (!parse_length_full(item, &px, &pct, &unit, k_em, k_em)) return false;
    // The length reader can answer with other unit codes, such as that of a plain number. Only px,
    // a percentage or a mix of the two may stay, so a font size of 12 without a unit is refused.
    if (unit != UNIT_PX && unit != UNIT_PCT && unit != UNIT_PX_PCT) return false;
    return is_calc_function(item) || (px >= 0 && pct >= 0);
}

namespace {

// The special cases come first because they accept or refuse on terms of their own; wert_gueltig
// sees only what none of them settled. They all return directly, which is why the viewport is
// switched in the caller.
Result<bool> decl_gueltig_at(uint32_t id, const Cv* value) {
    uint64_t n = non_ws_count(value);
    if (n == 1 && keyword_kind(non_ws_at(value, 0)) != KW_NONE) return valid(true);
    const Cv* first = non_ws_at(value, 0);
    if (has_item_rule(id)) return valid(n == 1 && item_ok(id, first));
    // An empty value is not judged here but passed on to wert_gueltig, which refuses it.
    if (is_colour_property(id) && n > 0) {
        uint32_t argb;
        if (n != 1) return valid(false);
        return valid(parse_color_value(first, &argb) || is_current_color(first) ||
                     (id == prop_outline_color && is_word(first, "invert")));
    }
    // The legacy boxes and flow-root are displays that the computed style reads beside the
    // keyword list of the validity table.
    if (id == prop_display && n == 1 &&
        (is_word(first, "-webkit-box") || is_word(first, "-webkit-inline-box") || is_word(first, "flow-root")))
        return valid(true);
    // The range test needs the ids of the width and height properties, with their minimum and
    // maximum forms, to lie together from prop_width to prop_max_height.
    bool box_size = (id >= prop_width && id <= prop_max_height) || id == prop_flex_basis;
    if (n == 1 && box_size) {
        // The computed style reads the prefixed stretch keyword of the box sizes as well.
        uint32_t unit;
        if (keyword_size_unit(first, &unit)) return valid(true);
        // A math function's sign may follow the viewport; the computed style clamps it.
        double px = 0, pct = 0;
        // Only readability counts: calc(10px - 20px) comes to -10 and is kept here, whereas
        // flex_basis_ok would refuse it for its sign.
        if (id == prop_flex_basis && is_calc_function(first) && parse_length_full(first, &px, &pct, &unit, k_em, k_em))
            return valid(true);
    }
    return wert_gueltig(id, value);
}

}  // namespace

Result<bool> decl_gueltig(uint32_t id, const Cv* value) {
    // Which declarations a sheet keeps must not follow the viewport of the moment (a kept page is
    // laid out again for other sizes without collecting its rules again): viewport units are read
    // against a fixed size for the check, and the cascade viewport is put back afterwards.
    double w = viewport_w(), h = viewport_h();
    // Nothing may return between this call and the one that restores the old size, or the fixed
    // viewport would leak into later style work. A failed check comes back as an ordinary Result,
    // so it is restored as well.
    set_viewport(k_check_viewport, k_check_viewport);
    Result<bool> r = decl_gueltig_at(id, value);
    set_viewport(w, h);
    return r;
}

// Answers for a property given by name and a value given as text, using the caller's token store.
// It does not switch the viewport, so viewport units are read against the size currently set.
Result<bool> wert_gueltig_text(CssTokens& tokens, const Chain* name, const uint32_t* text, uint64_t len) {
    if (decl_custom_name(name)) return valid(true);
    uint32_t id = property_id(name);
    NameInfo info = name_info(name);
    // The grid shorthands are sorted by name, since each needs a grammar that the longhand switch
    // does not hold. Kind 0 means an ordinary property.
    uint32_t grid_kind = info.kind == name_grid            ? 1
                         : info.kind == name_grid_template ? 2
                         : (info.kind == name_grid_column || info.kind == name_grid_row) ? 3
                         : info.kind == name_grid_area     ? 4
                                                           : 0;
    // An unknown name is answered with true: this function judges values and does not tell whether
    // a property exists.
    if (id == prop_unknown && grid_kind == 0) return valid(true);
    tok::tokenize_ptr(tokens, text, len);
    CvParser p;
    cv::parser_new(p, tokens);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status || !list.value) return valid(false);  // a text that does not parse is invalid
    if (grid_kind != 0) {
        // The shorthand checks below do not look for CSS-wide keywords or var() themselves, so
        // both are settled here; wert_gueltig repeats these tests for longhands.
        if (non_ws_count(list.value) == 1 && keyword_kind(non_ws_at(list.value, 0)) != KW_NONE) return valid(true);
        if (decl_has_var(list.value)) return valid(true);
        switch (grid_kind) {
            case 1: return wert_gueltig_grid_kurz(list.value, true);
            case 2: return wert_gueltig_grid_kurz(list.value, false);
            case 3: return wert_gueltig_grid_linien(list.value, 2);
            default: return wert_gueltig_grid_linien(list.value, 4);
        }
    }
    return wert_gueltig(id, list.value);
}

// --- Strict grid syntax ------------------------------------------------------------------------

uint64_t fn_teile(const Cv* fn, uint64_t arg) {
    // Counts the parts other than whitespace in argument number arg, starting from 0. For
    // minmax(1px 2px, 3fr) it gives 2 for argument 0 and 1 for argument 1; an argument that is not
    // there gives 0. A nested function is a single child, so its own commas do not count.
    uint64_t n = cv::cv_kids_count(fn), commas = 0, count = 0;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cv::cv_kid(fn, i);
        if (is_kind(k, tok::COMMA)) {
            commas++;
            if (commas > arg) break;
            continue;
        }
        if (commas == arg && !is_kind(k, tok::WHITESPACE)) count++;
    }
    return count;
}

// Checks one grid line: auto alone, or a combination of span, an integer and a name, each at most
// once. The first pass counts the items and notes their positions; the rules after it work on
// those counts alone.
Result<bool> grid_linie_streng(const Cv* value) {
    uint64_t n = non_ws_count(value);
    if (n < 1 || n > k_max_line_items) return valid(false);
    uint64_t spans = 0, autos = 0, ints = 0, names = 0;
    uint64_t span_at = 0, int_at = 0, name_at = 0;
    double integer = 0;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_word(item, "span")) {
            spans++;
            span_at = i;
        } else if (is_word(item, "auto")) {
            autos++;
        } else if (is_kind(item, tok::NUMBER)) {
            // The token's integer flag decides, so 1.5 is refused before its value is read.
            if (!(item->flags & tok::FLAG_INTEGER)) return valid(false);
            ints++;
            int_at = i;
            integer = chain_number(item->value);
        } else if (is_kind(item, tok::IDENT)) {
            // A CSS-wide keyword cannot serve as a line name, which also refuses it as one side of
            // a shorthand, as in inherit / 2.
            if (keyword_kind(item) != KW_NONE) return valid(false);
            names++;
            name_at = i;
        } else {
            return valid(false);
        }
    }
    if (autos > 0) return valid(n == 1);
    if (spans > 1 || ints > 1 || names > 1) return valid(false);
    if (spans == 1) {
        if (ints == 0 && names == 0) return valid(false);
        if (ints == 1) {
            // With span the integer is a count, so it must be at least 1 and come after the word:
            // span 2 has int_at 1 and span_at 0 and passes, while span 0 fails.
            if (integer < 1 || int_at < span_at) return valid(false);
            if (names == 1 && name_at < span_at) return valid(false);
        }
        return valid(true);
    }
    // Lines are numbered from 1, or from -1 at the far end, so 0 names no line.
    if (ints == 1) return valid(integer != 0);
    return valid(names == 1);
}

// Splits a placement shorthand at its slashes and checks each part as a line of its own.
// most_parts is 2 for a row or column and 4 for an area; fewer parts are allowed, but none may be
// empty.
Result<bool> wert_gueltig_grid_linien(const Cv* value, uint64_t most_parts) {
    uint64_t n = non_ws_count(value);
    if (n == 0) return valid(false);
    uint64_t slashes = 0;
    for (uint64_t i = 0; i < n; i++)
        if (is_solidus(non_ws_at(value, i))) slashes++;
    if (slashes + 1 > most_parts) return valid(false);
    uint64_t i = 0;
    // The bound includes n so that a trailing slash is noticed. In 1 / there are two items; after
    // the slash i is 2, the loop runs once more, gathers nothing and refuses. With a strict bound
    // the value would be accepted.
    while (i <= n) {
        Result<Cv*> part = cv::cv_new(cv::LIST);
        if (part.status) return failed(part.status);
        uint64_t items = 0;
        while (i < n && !is_solidus(non_ws_at(value, i))) {
            uint32_t st = cv::kids_append(part.value, const_cast<Cv*>(non_ws_at(value, i)));
            if (st) return failed(st);
            items++;
            i++;
        }
        if (items == 0) return valid(false);
        Result<bool> line = grid_linie_streng(part.value);
        if (line.status || !line.value) return line;
        if (i == n) break;
        i++;  // past the slash
    }
    return valid(true);
}

Result<bool> wert_gueltig_grid_kurz(const Cv* value, bool auto_flow_allowed) {
    uint64_t n = non_ws_count(value);
    if (n == 0) return valid(false);
    if (lone_none(value)) return valid(true);
    // An index of n stands for no slash found, so a second slash shows up as slash already
    // differing from n.
    uint64_t slash = n;
    bool has_string = false, has_flow = false;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_solidus(item)) {
            if (slash != n) return valid(false);
            slash = i;
        }
        if (is_kind(item, tok::STRING)) has_string = true;
        if (is_word(item, "auto-flow")) has_flow = true;
    }
    if (has_flow && !auto_flow_allowed) return valid(false);
    // Without a slash only the form with area strings is possible, because a lone none has been
    // answered already.
    if (slash == n) return has_string ? wert_gueltig_grid_zeilen(value, 0, n) : valid(false);
    if (slash == 0 || slash == n - 1) return valid(false);
    if (has_flow) {
        // The word auto-flow marks the side whose tracks are generated, so it may stand on one
        // side of the slash only, and area strings cannot be combined with it.
        bool flow_before = false, flow_after = false;
        for (uint64_t i = 0; i < n; i++) {
            if (!is_word(non_ws_at(value, i), "auto-flow")) continue;
            if (i < slash) flow_before = true;
            else flow_after = true;
        }
        if (flow_before && flow_after) return valid(false);
        if (has_string) return valid(false);
        for (uint64_t i = 0; i < n; i++) {
            const Cv* item = non_ws_at(value, i);
            // These items are not track sizes and would fail the size check; whatever else stands
            // on either side must pass it.
            if (i == slash || is_word(item, "auto-flow") || is_word(item, "dense") || is_word(item, "none") ||
                is_kind(item, cv::BLOCK_BRACKET))
                continue;
            Result<bool> ok = track_size_ok(item);
            if (ok.status || !ok.value) return ok;
        }
        return valid(true);
    }
    if (has_string) {
        // Strings belong before the slash. If they stand only after it, the row check sees no
        // string in its range and refuses.
        Result<bool> rows = wert_gueltig_grid_zeilen(value, 0, slash);
        if (rows.status || !rows.value) return rows;
        for (uint64_t i = slash + 1; i < n; i++) {
            const Cv* item = non_ws_at(value, i);
            if (is_kind(item, tok::STRING) || is_word(item, "none")) return valid(false);
        }
        return valid(true);
    }
    return valid(true);
}

// Reads rows in the half-open range from start to end, counted without whitespace. A row is a
// string, then at most one size, then its closing line names; each new string clears the flags and
// so begins a new row.
Result<bool> wert_gueltig_grid_zeilen(const Cv* value, uint64_t start, uint64_t end) {
    bool seen_string = false, names_after = false, size_after = false;
    uint64_t names_before = 0;
    for (uint64_t i = start; i < end; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_kind(item, tok::STRING)) {
            seen_string = true;
            names_after = false;
            size_after = false;
            continue;
        }
        if (is_kind(item, cv::BLOCK_BRACKET)) {
            if (!seen_string) {
                if (++names_before > 1) return valid(false);
                continue;
            }
            if (!names_after) {
                names_after = true;
                continue;
            }
            // A further block after the closing names can only open another row, so a string has
            // to follow. In "a" [x] [y] "b" the block [x] closes the first row and [y] opens the
            // second; without "b" the value is refused.
            bool string_later = false;
            for (uint64_t k = i + 1; k < end && !string_later; k++)
                string_later = is_kind(non_ws_at(value, k), tok::STRING);
            if (!string_later) return valid(false);
            continue;
        }
        // A size belongs directly behind its string: before any string, after the closing names or
        // as a second size, as in "a" 10px 20px, it is refused.
        if (!seen_string || names_after || size_after) return valid(false);
        Result<Track*> t = track_size_of(item, k_em, k_em);
        if (t.status) return failed(t.status);
        if (!t.value) return valid(false);
        size_after = true;
    }
    return valid(seen_string);
}

// True means only that no strict rule is broken, not that the item is a track size; callers must
// still put it through a reader.
Result<bool> spurgroesse_streng(const Cv* item) {
    if (!item) return valid(false);
    if (!is_kind(item, cv::FUNCTION)) return valid(true);
    if (is_calc_function(item)) return valid(true);
    if (is_fn(item, "minmax")) {
        if (fn_arg_count(item) != 2) return valid(false);
        uint32_t kind = 0;
        double v = 0, pct = 0;
        // A flexible minimum is refused, so minmax(1fr, 2fr) fails while minmax(10px, 1fr) passes;
        // the maximum below may be of any kind that the reader knows.
        if (!breadth_of_pct(fn_arg(item, 0), &kind, &v, &pct, k_em, k_em) || kind == track::BREADTH_FR)
            return valid(false);
        return valid(breadth_of_pct(fn_arg(item, 1), &kind, &v, &pct, k_em, k_em));
    }
    if (is_fn(item, "fit-content")) return valid(fit_content_ok(item));
    return valid(true);
}

Result<bool> spurenliste_streng(const Cv* value, const TrackList* list) {
    (void)list;  // the reader's answer is not consulted: only the written items are checked
    uint64_t n = non_ws_count(value);
    uint64_t repeats = 0, auto_repeats = 0;
    bool intrinsic = false, prev_block = false;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = non_ws_at(value, i);
        if (is_kind(item, cv::BLOCK_BRACKET)) {
            // Names at one line belong in a single block: [a b] is accepted and [a] [b] is not.
            // Any other item in between clears the flag.
            if (prev_block) return valid(false);
            prev_block = true;
            uint64_t kids = cv::cv_kids_count(item);
            for (uint64_t k = 0; k < kids; k++) {
                const Cv* name = cv::cv_kid(item, k);
                if (is_kind(name, tok::WHITESPACE)) continue;
                if (!is_kind(name, tok::IDENT) || keyword_kind(name) != KW_NONE || is_word(name, "auto") ||
                    is_word(name, "span") || is_word(name, "default"))
                    return valid(false);
            }
            continue;
        }
        prev_block = false;
        // A repeat() is only counted here; its contents have been through parse_track_list, which
        // wert_gueltig calls first.
        if (is_repeat_function(item)) {
            repeats++;
            const Cv* first = fn_arg(item, 0);
            if (is_word(first, "auto-fill") || is_word(first, "auto-fit")) auto_repeats++;
            continue;
        }
        Result<bool> strict = spurgroesse_streng(item);
        if (strict.status || !strict.value) return strict;
        Result<Track*> t = track_size_of(item, k_em, k_em);
        if (t.status) return failed(t.status);
        if (is_fn(item, "fit-content")) intrinsic = true;
        if (t.value) {
            // The comparison relies on the keyword breadths having consecutive codes from
            // BREADTH_AUTO to BREADTH_MAX_CONTENT. A null track is not refused, as the whole list
            // has already been read.
            uint32_t lo = t.value->min_kind, hi = t.value->max_kind;
            if ((lo >= track::BREADTH_AUTO && lo <= track::BREADTH_MAX_CONTENT) ||
                (hi >= track::BREADTH_AUTO && hi <= track::BREADTH_MAX_CONTENT))
                intrinsic = true;
        }
    }
    if (auto_repeats > 1) return valid(false);
    // The number of automatic repetitions is worked out from the space that is left, which needs
    // sizes known beforehand. So repeat(auto-fill, 100px) auto is refused. The test waits until
    // the loop is done because the content-sized track may stand before or after the repeat.
    if (auto_repeats == 1 && (intrinsic || repeats > 1)) return valid(false);
    return valid(true);
}

}  // namespace cascade
