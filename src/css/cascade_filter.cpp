// Blend modes, the filter and backdrop-filter lists, box and text shadows, and the mask gradient
// that painting reads for the size of the masked area.
#include "css/cascade_cv.h"
#include "css/cascade_paint.h"
#include "foundation/math.h"

namespace cascade {

namespace {

// The mask reader adds half of this to an angle to get a cosine out of math::sin.
constexpr double PI = 3.141592653589793;
// Items of one mask segment that are looked at; a direction is "to" and at most two side words.
constexpr uint32_t MASK_SEGMENT_ITEMS = 6;

// One keyword table entry. The lookups return 0 for no match, so an entry's code must not be 0,
// and len must equal the length of text.
struct Name {
    const char* text;
    uint8_t len;
    uint8_t code;
};

constexpr Name BLEND_MODES[] = {{"multiply", 8, 1}, {"screen", 6, 2},  {"overlay", 7, 3},    {"darken", 6, 4},
                                {"lighten", 7, 5},  {"difference", 10, 6}, {"exclusion", 9, 7}};

constexpr Name FILTERS[] = {{"blur", 4, FILTER_BLUR},          {"brightness", 10, FILTER_BRIGHTNESS},
                            {"contrast", 8, FILTER_CONTRAST},  {"grayscale", 9, FILTER_GRAYSCALE},
                            {"hue-rotate", 10, FILTER_HUE_ROTATE}, {"invert", 6, FILTER_INVERT},
                            {"opacity", 7, FILTER_OPACITY},    {"saturate", 8, FILTER_SATURATE},
                            {"sepia", 5, FILTER_SEPIA},        {"drop-shadow", 11, FILTER_DROP_SHADOW}};

// A px length (unit 0) of the shadow and drop-shadow walks; identifiers are never lengths there.
bool px_length(const Cv* item, double* px, double em, double rem) {
    // A word such as a colour name is refused here, so the caller goes on to try it as a colour.
    if (cvk::is(item, cvk::IDENT)) return false;
    double v = 0;
    uint32_t u = 0;
    // On failure *px stays as it was. The walks pass &len[lengths] and advance only on success, so
    // a length that was not given keeps its initial 0.
    if (!parse_length(item, &v, &u, em, rem) || u != UNIT_PX) return false;
    *px = clamp_style_number(v);
    return true;
}

// The caller supplies the colour that currentColor stands for, so the result is a plain ARGB
// number and does not follow later changes of the style's colour.
bool color_or_current(const Cv* item, uint32_t current, uint32_t* argb) {
    if (is_current_color(item)) {
        *argb = current;
        return true;
    }
    return parse_color_value(item, argb);
}

// A parsed filter held outside the style until the whole list is accepted. v is the blur radius,
// angle or factor; x, y and c are filled only for drop-shadow, whose blur goes into v.
struct FilterSlot {
    uint32_t kind;
    double v, x, y;
    uint32_t c;
};

// One filter function into a slot; false makes the whole list invalid.
bool filter_function(const Cv* fn, uint32_t kind, const Style& s, FilterSlot* out, double em, double rem) {
    const Cv* arg = fn_arg(fn, 0);
    out->kind = kind;
    if (kind == FILTER_BLUR) {
        double px = 0;
        uint32_t u = 0;
        // blur() without an argument is valid and means radius 0. A negative radius, or a length
        // that does not resolve to px, fails the function.
        if (arg && (!parse_length(arg, &px, &u, em, rem) || u != UNIT_PX || px < 0)) return false;
        out->v = clamp_style_number(px);
        return true;
    }
    if (kind == FILTER_HUE_ROTATE) {
        double a = 0;
        if (arg && !value_angle(arg, &a)) return false;
        out->v = clamp_style_number(a);
        return true;
    }
    if (kind == FILTER_DROP_SHADOW) {
        double len[3] = {0, 0, 0};
        // The colour starts as the style's current colour, so a shadow that names none still gets
        // one.
        uint32_t lengths = 0, color = s.colors[0];
        uint64_t n = cvk::count(fn);
        for (uint64_t i = 0; i < n; i++) {
            const Cv* item = cvk::kid(fn, i);
            if (cvk::is_ws(item)) continue;
            // Lengths fill x, y and blur in the order met, and a colour may stand before, between
            // or after them. With 2px 3px 4px the slot gets x 2, y 3 and v 4. Once three are
            // taken, further items go to the colour parser, whose refusal rejects the function.
            if (lengths < 3 && px_length(item, &len[lengths], em, rem)) {
                lengths++;
                continue;
            }
            if (!color_or_current(item, s.colors[0], &color)) return false;
        }
        if (lengths < 2) return false;
        out->x = len[0], out->y = len[1], out->v = len[2], out->c = color;
        return true;
    }
    // A missing argument counts as 1: full effect for grayscale, invert and sepia, no change for
    // brightness, contrast, saturate and opacity.
    double f = 1;
    if (arg && !number_or_percent(arg, &f)) return false;
    if (f < 0) return false;
    // These four have nothing beyond full effect, so grayscale(3) is stored as 1, while
    // brightness(3) keeps its 3.
    if ((kind == FILTER_GRAYSCALE || kind == FILTER_INVERT || kind == FILTER_OPACITY || kind == FILTER_SEPIA) &&
        f > 1)
        f = 1;
    out->v = clamp_style_number(f);
    return true;
}

}  // namespace

// Returns 0 both for a value that is not an identifier and for a word outside the table, so
// "normal" and an unknown word look the same to the caller.
uint32_t value_blend_mode(const Cv* v) {
    if (!cvk::is(v, cvk::IDENT)) return 0;
    for (const Name& b : BLEND_MODES)
        if (chain_is_word(v->value, b.text, b.len)) return b.code;
    return 0;
}

uint32_t filter_kind(const Cv* fn) {
    if (!cvk::is(fn, cvk::FUNCTION)) return 0;
    for (const Name& f : FILTERS)
        if (chain_is_word(fn->value, f.text, f.len)) return f.code;
    return 0;
}

// Fills local slots first and touches the style only after the last item has passed, so an invalid
// list leaves the earlier filters whole. Drop-shadow reads s.colors[0], which therefore has to be
// set before this call.
void parse_filter_list(const Cv* value, Style& s, bool backdrop, double em, double rem) {
    FilterSlot slots[FILTER_MAX] = {};
    // "none" counts only when it stands alone. Just the count is reset and the slot arrays keep
    // old data, so readers must go by the count.
    if (non_ws_count(value) == 1 && is_ident_none(non_ws_at(value, 0))) {
        if (backdrop) s.bfilter_n = 0;
        else s.filter_n = 0;
        return;
    }
    uint32_t count = 0;
    uint64_t n = wert_count(value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        // A list longer than FILTER_MAX is dropped as a whole instead of being cut short. The test
        // also keeps slots[count] inside the array.
        if (!cvk::is(item, cvk::FUNCTION) || count >= FILTER_MAX) return;
        uint32_t kind = filter_kind(item);
        // The backdrop arrays written below hold only a kind and one number, with no room for a
        // shadow's offset and colour.
        if (kind == 0 || (backdrop && kind == FILTER_DROP_SHADOW)) return;
        if (!filter_function(item, kind, s, &slots[count], em, rem)) return;
        count++;
    }
    // Every slot is copied, not just the first count of them. The unused ones are still zero from
    // the initialiser, so nothing of a longer earlier list survives.
    for (uint32_t k = 0; k < FILTER_MAX; k++) {
        if (backdrop) {
            s.bfilter_kind[k] = slots[k].kind;
            s.bfilter_v[k] = slots[k].v;
        } else {
            s.filter_kind[k] = slots[k].kind;
            s.filter_v[k] = slots[k].v;
            s.filter_x[k] = slots[k].x;
            s.filter_y[k] = slots[k].y;
            s.filter_c[k] = slots[k].c;
        }
    }
    if (backdrop) s.bfilter_n = count;
    else s.filter_n = count;
}

// More lenient than the filter list: an item that is neither "inset", a length nor a colour is
// skipped and the walk goes on. The style changes only if at least two lengths are found, or if
// the first item is "none".
void parse_shadow(const Cv* value, Style& s, bool box, double em, double rem) {
    if (is_ident_none(non_ws_at(value, 0))) {
        if (box) s.has_box_shadow = 0;
        else s.has_text_shadow = 0;
        return;
    }
    double len[4] = {0, 0, 0, 0};
    uint32_t lengths = 0, color = s.colors[0], inset = 0;
    uint64_t n = wert_count(value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        if (cvk::is(item, cvk::COMMA)) break;  // only the first shadow of a list is kept
        if (is_word(item, "inset")) {
            inset = 1;
            continue;
        }
        if (lengths < 4 && px_length(item, &len[lengths], em, rem)) {
            lengths++;
            continue;
        }
        // Parsing goes into a separate variable so that an unreadable item cannot disturb a colour
        // found earlier. If several colours are given, the last one wins.
        uint32_t c = 0;
        if (color_or_current(item, s.colors[0], &c)) color = c;
    }
    // Both offsets are required. Blur and spread may be absent and are then 0, so 2px 4px gives 2,
    // 4, 0, 0.
    if (lengths < 2) return;
    if (box) {
        for (uint32_t k = 0; k < 4; k++) s.box_shadow[k] = len[k];
        s.box_shadow_color = color;
        s.has_box_shadow = 1;
        s.box_shadow_inset = inset;
    } else {
        // Text shadows have no spread, so a fourth length is read but not stored, and neither is
        // inset.
        for (uint32_t k = 0; k < 3; k++) s.text_shadow[k] = len[k];
        s.text_shadow_color = color;
        s.has_text_shadow = 1;
    }
}

// Returns the number of stops, or 0 if there is no usable gradient. dir needs room for two
// numbers, pos and alpha for MASK_STOPS each; they are written only on success. Positions are
// fractions of the gradient line, and dir has y growing downward.
uint32_t mask_grad_read(const Cv* fn, double* dir, double* pos, double* alpha, double width, double height) {
    if (!fn) return 0;
    // Painting passes the masked area; a size that is not a finite non-negative number counts as 0.
    if (!(width >= 0 && width <= 1e300)) width = 0;
    // The range test is negated as a whole because comparisons with NaN are false, so NaN ends up
    // as 0 too.
    if (!(height >= 0 && height <= 1e300)) height = 0;
    // Without a direction the gradient runs from top to bottom.
    double dx = 0, dy = 1;
    double p[MASK_STOPS] = {}, al[MASK_STOPS] = {};
    bool given[MASK_STOPS] = {};
    uint32_t stops = 0;
    bool first = true;

    uint64_t n = cvk::count(fn);
    uint64_t i = 0;
    while (i <= n) {
        // Gather one segment: its first items that are not whitespace, up to the next comma.
        const Cv* items[MASK_SEGMENT_ITEMS] = {};
        uint32_t k = 0;
        for (; i < n; i++) {
            const Cv* item = cvk::kid(fn, i);
            if (cvk::is(item, cvk::COMMA)) break;
            // Surplus items are passed over, but the loop still runs on to the comma so that the
            // next segment starts in the right place.
            if (cvk::is_ws(item) || k >= MASK_SEGMENT_ITEMS) continue;
            items[k++] = item;
        }
        i++;  // past the comma (or the end)
        // An empty segment, as after a trailing comma, adds no stop and does not use up the place
        // of the first segment.
        if (k == 0) continue;
        bool was_first = first;
        first = false;
        if (was_first && is_word(items[0], "to")) {
            int32_t h = 0, v = 0;
            for (uint32_t j = 1; j < k; j++) {
                if (is_word(items[j], "top")) v = -1;
                else if (is_word(items[j], "bottom")) v = 1;
                else if (is_word(items[j], "left")) h = -1;
                else if (is_word(items[j], "right")) h = 1;
            }
            // For a 300 by 400 box, "to bottom right" has d 500 and gives dx 0.8, dy 0.6. Its
            // product with the other diagonal (300, -400) is 240 - 240 = 0. A box of size 0 by 0
            // takes the second branch, which avoids 0 / 0.
            if (h != 0 && v != 0) {
                // Perpendicular to the box diagonal, as the corner directions of CSS gradients are.
                double d = math::sqrt(width * width + height * height);
                if (d > 0 && d <= 1e300) dx = h * height / d, dy = v * width / d;
                else dx = h * height, dy = v * width;
            } else {
                dx = h, dy = v;
            }
            continue;
        }
        double a = 0;
        // Angles are in radians, with 0 pointing up and growing clockwise: 0 gives (0, -1), a
        // quarter turn gives (1, 0). If the first segment is no angle, it falls through and is
        // read as the first colour stop.
        if (was_first && value_angle(items[0], &a)) {
            a = clamp_style_number(a);
            dx = math::sin(a);
            dy = -math::sin(a + PI / 2);
            continue;
        }
        // Stops past the limit are ignored before their colour is parsed, so a bad colour there
        // does not reject the gradient.
        if (stops >= MASK_STOPS) continue;
        uint32_t argb = 0;
        if (!parse_color_value(items[0], &argb)) return 0;
        // Only the top byte, alpha, matters for the mask: 0x80 becomes 128 / 255, about 0.5.
        al[stops] = double(argb >> 24) / 255;
        const Cv* second = k > 1 ? items[1] : nullptr;
        double px = 0;
        uint32_t u = 0;
        if (cvk::is(second, cvk::PERCENTAGE)) {
            p[stops] = clamp_style_number(number_of(second) / 100);
            given[stops] = true;
        } else if (cvk::is(second, cvk::DIMENSION) && parse_length(second, &px, &u, 16, 16) && u == UNIT_PX &&
                   px > 0) {
            // Length of the gradient line in px, which turns a px position into a fraction:
            // straight down a box 400 high, 100px becomes 0.25. It relies on dx and dy being
            // final, which holds because only the first segment can set them.
            double line = math::fabs(width * dx) + math::fabs(height * dy);
            // A zero-length gradient line gives no position rather than an infinite one.
            if (line > 0) {
                p[stops] = clamp_style_number(px / line);
                given[stops] = true;
            }
        }
        stops++;
    }
    if (stops < 2) return 0;
    // Open ends default to 0 and 1. The gap filling below needs both ends to be set, or its search
    // for the next given position would run off the array.
    if (!given[0]) p[0] = 0, given[0] = true;
    if (!given[stops - 1]) p[stops - 1] = 1, given[stops - 1] = true;
    // Spreads each run of stops without a position evenly between its neighbours. With 0, ?, ?, 1
    // the run is 2 and the gaps become 1/3 and 2/3. Going left to right guarantees that p[j - 1]
    // is already known.
    for (uint32_t j = 1; j < stops; j++) {
        if (given[j]) continue;
        uint32_t end = j;
        while (!given[end]) end++;  // the last stop has a position, so this stops
        double lo = p[j - 1], hi = p[end];
        uint32_t run = end - j;
        for (uint32_t r = 0; r < run; r++) {
            p[j + r] = lo + double(r + 1) * (hi - lo) / double(run + 1);
            given[j + r] = true;
        }
        j = end;
    }
    dir[0] = dx, dir[1] = dy;
    for (uint32_t j = 0; j < stops; j++) {
        pos[j] = p[j];
        alpha[j] = al[j];
    }
    return stops;
}

}  // namespace cascade
