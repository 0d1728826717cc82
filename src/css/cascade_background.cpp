// Background geometry (size, position, repeat) and the further layers of a background-image list.
// A style keeps one image address, one gradient and one geometry; every further gradient becomes a
// layer style chained through bg_next.
#include "css/cascade_cv.h"
#include "css/cascade_paint.h"

namespace cascade {

bool parse_length_or_percent(const Cv* v, double* value, uint32_t* unit, double em, double rem) {
    double px = 0;
    uint32_t u = 0;
    if (!parse_length(v, &px, &u, em, rem)) return false;
    *value = clamp_style_number(px);
    *unit = u;
    return true;
}

void parse_bg_size(const Cv* value, Style& s, double em, double rem) {
    uint64_t n = non_ws_count(value);
    if (n == 0) return;
    const Cv* first = non_ws_at(value, 0);
    if (is_word(first, "cover") || is_word(first, "contain")) {
        s.bg_size_mode = is_word(first, "cover") ? 1 : 2;
        s.bg_geo_set = 1;
        return;
    }
    for (uint64_t i = 0; i < 2 && i < n; i++) {
        double v = 0;
        uint32_t u = UNIT_AUTO;
        if (!parse_length_or_percent(non_ws_at(value, i), &v, &u, em, rem)) v = 0, u = UNIT_AUTO;
        s.bg_size[i] = v;
        s.bg_size_unit[i] = u;
    }
    if (n == 1) {
        s.bg_size[1] = 0;
        s.bg_size_unit[1] = UNIT_AUTO;
    }
    s.bg_size_mode = 0;
    s.bg_geo_set = 1;
}

namespace {

// A background-position keyword: 0 none, 1 left, 2 right, 3 top, 4 bottom, 5 center.
uint32_t pos_keyword(const Cv* v) {
    if (is_word(v, "left")) return 1;
    if (is_word(v, "right")) return 2;
    if (is_word(v, "top")) return 3;
    if (is_word(v, "bottom")) return 4;
    if (is_word(v, "center")) return 5;
    return 0;
}

}  // namespace

// One or two values: each a keyword or a length or percentage, the first horizontal and the
// second vertical unless keywords say otherwise ("top left"); a missing one is center. Three or
// four: keywords each followed by an offset from that edge. A value that fits none of these
// stores nothing, so the position stays as it was.
bool bg_position_of(const Cv* value, double* pos_out, uint32_t* unit_out, double em, double rem) {
    const Cv* items[4];
    uint64_t n = 0;
    const uint64_t count = wert_count(value);
    for (uint64_t i = 0; i < count; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        if (n == 4) return false;
        items[n++] = item;
    }
    if (n == 0) return false;
    double pos[2] = {50, 50};
    uint32_t unit[2] = {UNIT_PCT, UNIT_PCT};
    auto edge = [&](uint32_t k) {
        const uint32_t axis = k == 3 || k == 4 ? 1 : 0;
        pos[axis] = k == 1 || k == 3 ? 0 : k == 5 ? 50 : 100;
        unit[axis] = UNIT_PCT;
        return axis;
    };
    if (n <= 2) {
        uint32_t kw[2] = {pos_keyword(items[0]), n == 2 ? pos_keyword(items[1]) : 5};
        double v[2] = {0, 0};
        uint32_t u[2] = {0, 0};
        for (uint64_t i = 0; i < n; i++)
            if (kw[i] == 0 && !parse_length_or_percent(items[i], &v[i], &u[i], em, rem)) return false;
        // Keywords in either order; a length or percentage keeps its place.
        const bool swap = kw[0] == 3 || kw[0] == 4 || kw[1] == 1 || kw[1] == 2;
        if (swap && (kw[0] == 0 || kw[1] == 0)) return false;
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t axis = swap ? 1 - i : i;
            if (kw[i] == 0) {
                pos[axis] = v[i];
                unit[axis] = u[i];
            } else if (kw[i] != 5 && edge(kw[i]) != axis) {
                return false;  // "left right", "top bottom", or a length before a horizontal keyword
            } else if (kw[i] == 5) {
                pos[axis] = 50;
                unit[axis] = UNIT_PCT;
            }
        }
    } else {
        // Two groups, each a keyword and, unless it is center, an optional offset.
        uint32_t kw[2] = {0, 0}, off_unit[2] = {0, 0};
        double off[2] = {0, 0};
        bool has_off[2] = {false, false};
        uint64_t g = 0;
        for (uint64_t i = 0; i < n; i++) {
            const uint32_t k = pos_keyword(items[i]);
            if (k == 0 || g == 2) return false;
            kw[g] = k;
            if (i + 1 < n && pos_keyword(items[i + 1]) == 0) {
                if (k == 5 || !parse_length_or_percent(items[i + 1], &off[g], &off_unit[g], em, rem)) return false;
                has_off[g] = true;
                i++;
            }
            g++;
        }
        if (g != 2) return false;
        auto axis_of = [](uint32_t k) { return k == 1 || k == 2 ? 0u : k == 3 || k == 4 ? 1u : 2u; };
        uint32_t ax[2] = {axis_of(kw[0]), axis_of(kw[1])};
        if (ax[0] == 2) ax[0] = ax[1] == 0 ? 1 : 0;
        if (ax[1] == 2) ax[1] = 1 - ax[0];
        if (ax[0] == ax[1]) return false;
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t a = ax[i];
            pos[a] = kw[i] == 1 || kw[i] == 3 ? 0 : kw[i] == 5 ? 50 : 100;
            unit[a] = UNIT_PCT;
            if (!has_off[i]) continue;
            // An offset from the right or bottom edge is kept as a percentage when it is one; a
            // length is taken from the left or top edge (no mixed positions are stored).
            pos[a] = (kw[i] == 2 || kw[i] == 4) && off_unit[i] == UNIT_PCT ? 100 - off[i] : off[i];
            unit[a] = off_unit[i];
        }
    }
    for (uint32_t i = 0; i < 2; i++) {
        pos_out[i] = pos[i];
        unit_out[i] = unit[i];
    }
    return true;
}

void parse_bg_position(const Cv* value, Style& s, double em, double rem) {
    if (bg_position_of(value, s.bg_pos, s.bg_pos_unit, em, rem)) s.bg_geo_set = 1;
}

void parse_bg_repeat(const Cv* value, Style& s) {
    const Cv* first = non_ws_at(value, 0);
    s.bg_geo_set = 1;
    if (is_word(first, "no-repeat")) s.bg_repeat = 1;
    else if (is_word(first, "repeat-x")) s.bg_repeat = 2;
    else if (is_word(first, "repeat-y")) s.bg_repeat = 3;
    else s.bg_repeat = 0;
}

Result<bool> parse_bg_more_layers(const Cv* value, Style& s, double em, double rem) {
    gc::set(&s, &s.bg_next, static_cast<Style*>(nullptr));
    if (!cvk::is(value, cvk::LIST)) return {STATUS_OK, false};
    Style* last = &s;
    uint32_t layers = 0;
    bool after_comma = false;
    uint64_t n = cvk::count(value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = cvk::kid(value, i);
        if (!item || cvk::is_ws(item)) continue;
        if (cvk::is(item, cvk::COMMA)) {
            after_comma = true;
            continue;
        }
        if (!after_comma) continue;
        after_comma = false;
        if (is_gradient_function(item)) {
            if (s.gradient_kind == GRADIENT_NONE && s.bg_next == nullptr) {
                parse_gradient(item, s, em, rem);
                continue;
            }
            if (layers >= BG_LAYERS_MAX) continue;
            Result<Style*> r = style_new();
            if (r.status != STATUS_OK) return {r.status, false};
            Style* layer = r.value;
            // currentcolor in the layer's stops means the element's colour, as in the first layer.
            layer->colors[0] = s.colors[0];
            parse_gradient(item, *layer, em, rem);
            if (layer->gradient_kind == GRADIENT_NONE) continue;
            gc::set(last, &last->bg_next, layer);
            last = layer;
            layers++;
        } else if (cvk::is(item, cvk::URL)) {
            if (!s.bg_url) gc::set(&s, &s.bg_url, const_cast<Cv*>(item));
        } else if (is_url_function(item)) {
            if (!s.bg_url) gc::set(&s, &s.bg_url, const_cast<Cv*>(first_string_arg(item)));
        }
    }
    return {STATUS_OK, true};
}

const Style* style_bg_next(const Style* s) { return s ? s->bg_next : nullptr; }

}  // namespace cascade
