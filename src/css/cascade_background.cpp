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

void parse_bg_position(const Cv* value, Style& s, double em, double rem) {
    constexpr uint32_t NO_SLOT = 2;
    uint32_t next = 0, pending = NO_SLOT;
    bool stored = false;
    auto put = [&](uint32_t slot, double v, uint32_t u) {
        s.bg_pos[slot] = v;
        s.bg_pos_unit[slot] = u;
        stored = true;
    };
    uint64_t n = wert_count(value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        double v = 0;
        uint32_t u = 0;
        if (is_word(item, "left") || is_word(item, "right")) {
            put(0, is_word(item, "left") ? 0 : 100, UNIT_PCT);
            next = 1;
            pending = 0;
        } else if (is_word(item, "top") || is_word(item, "bottom")) {
            put(1, is_word(item, "top") ? 0 : 100, UNIT_PCT);
            next = 2;
            pending = 1;
        } else if (is_word(item, "center")) {
            put(next == 0 ? 0 : 1, 50, UNIT_PCT);
            next = next == 0 ? 1 : 2;
            pending = NO_SLOT;
        } else if (parse_length_or_percent(item, &v, &u, em, rem)) {
            if (pending != NO_SLOT) {
                put(pending, v, u);
                pending = NO_SLOT;
            } else if (next < 2) {
                put(next, v, u);
                next++;
            } else {
                put(1, v, u);
            }
        }
    }
    if (stored) s.bg_geo_set = 1;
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
