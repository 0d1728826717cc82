// The style computation's paint, outline, text, font, transform and animation steps: each reads
// the winning declarations of its properties and writes the matching fields of the new style. A
// value a step does not accept leaves the field at its start value (the parent's for the fields a
// step copies first, the initial value otherwise).
#include "css/cascade_cv.h"
#include "css/cascade_paint.h"
#include "css/cascade_props.h"

namespace cascade {

namespace {

// The paint and outline steps resolve rem against this value; compute_leap_text and compute_css2
// take theirs as a parameter.
constexpr double REM = 16;
// -webkit-line-clamp counts from 1 up to this (excluded).
constexpr double LINE_CLAMP_LIMIT = 100000;

// Property ids read by these steps.
enum : uint32_t {
    // These numbers index the arrays of Winners directly, so each must equal the id under which
    // the cascade files that property.
    P_BACKGROUND_COLOR = 53,
    P_RADIUS_FIRST = 54,  // top-left, top-right, bottom-right, bottom-left
    P_OPACITY = 58,
    P_BOX_SHADOW = 59,
    P_TEXT_SHADOW = 60,
    P_BACKGROUND_IMAGE = 61,
    P_MIX_BLEND_MODE = 62,
    P_VISIBILITY = 63,
    P_BACKGROUND_CLIP = 64,
    P_FONT_FAMILY = 67,
    P_FONT_WEIGHT = 68,
    P_FONT_STYLE = 69,
    P_TEXT_DECORATION = 70,
    P_LIST_STYLE = 71,
    P_TRANSFORM = 72,
    P_TRANSFORM_ORIGIN = 73,
    P_MASK_IMAGE = 107,
    P_BACKGROUND_SIZE = 109,
    P_BACKGROUND_POSITION = 110,
    P_BACKGROUND_REPEAT = 111,
    P_CLIP_PATH = 112,
    P_CLIP = 113,
    P_CLIP_RULE = 114,
    P_CONTENT = 115,
    P_TEXT_TRANSFORM = 116,
    P_LETTER_SPACING = 117,
    P_TEXT_OVERFLOW = 118,
    P_OUTLINE_WIDTH = 119,
    P_OUTLINE_STYLE = 120,
    P_OUTLINE_COLOR = 121,
    P_OUTLINE_OFFSET = 122,
    P_FILTER = 123,
    P_BACKDROP_FILTER = 124,
    P_LINE_CLAMP = 125,
    P_OBJECT_FIT = 127,
};

// Null means that no declaration won. win_set is asked first, and win_decl is read only for an id
// that is set.
inline const Decl* winner(const Winners& w, uint32_t id) { return w.win_set[id] ? w.win_decl[id] : nullptr; }

// len must equal the number of characters in text, since it is handed to the comparison as the
// word's length; code is the number stored in the style.
struct Word {
    const char* text;
    uint8_t len;
    uint8_t code;
};

// Leaves *code untouched when no word matches, so the caller decides whether a miss keeps the old
// value or resets it.
template <uint64_t N>
bool word_code(const Cv* v, const Word (&table)[N], uint32_t* code) {
    if (!cvk::is(v, cvk::IDENT)) return false;
    for (const Word& t : table) {
        if (chain_is_word(v->value, t.text, t.len)) {
            *code = t.code;
            return true;
        }
    }
    return false;
}

constexpr Word VISIBILITY[] = {{"visible", 7, 0}, {"hidden", 6, 1}, {"collapse", 8, 2}};
constexpr Word BACKGROUND_CLIP[] = {{"border-box", 10, 0}, {"padding-box", 11, 1}, {"content-box", 11, 2}, {"text", 4, 3}};
// "fill" is not listed; compute_paint stores 0 for it, as for any other word that is not in the
// table.
constexpr Word OBJECT_FIT[] = {{"contain", 7, 1}, {"cover", 5, 2}, {"none", 4, 3}, {"scale-down", 10, 4}};
constexpr Word TEXT_TRANSFORM[] = {{"none", 4, 0}, {"uppercase", 9, 1}, {"lowercase", 9, 2}, {"capitalize", 10, 3}};

// The address and the gradient live in separate fields, and only "none" clears both. An item that
// matches no branch changes nothing.
void background_image(const Cv* first, Style& s, double fs) {
    if (is_ident_none(first)) {
        s.gradient_kind = GRADIENT_NONE;
        gc::set(&s, &s.bg_url, static_cast<Cv*>(nullptr));
    } else if (is_url_function(first)) {
        gc::set(&s, &s.bg_url, const_cast<Cv*>(first_string_arg(first)));
    } else if (cvk::is(first, cvk::FUNCTION)) {
        parse_gradient(first, s, fs, REM);
    } else if (cvk::is(first, cvk::URL)) {
        gc::set(&s, &s.bg_url, const_cast<Cv*>(first));
    }
}

// The gradient is kept as its component value rather than parsed into fields, unlike the
// background's. Address and gradient are independent slots: setting one leaves the other, and
// "none" empties both.
void mask_image(const Cv* first, Style& s) {
    if (is_ident_none(first)) {
        gc::set(&s, &s.mask_url, static_cast<Cv*>(nullptr));
        gc::set(&s, &s.mask_grad, static_cast<Cv*>(nullptr));
    } else if (is_fn(first, "linear-gradient") || is_fn(first, "-webkit-linear-gradient")) {
        gc::set(&s, &s.mask_grad, const_cast<Cv*>(first));
    } else if (cvk::is(first, cvk::URL)) {
        gc::set(&s, &s.mask_url, const_cast<Cv*>(first));
    } else if (is_url_function(first)) {
        gc::set(&s, &s.mask_url, const_cast<Cv*>(first_string_arg(first)));
    }
}

// clip-path and clip: the shape as read, then its computed copy without component values.
[[nodiscard]] uint32_t shape(Result<Form*> read, Style& s, Form** field) {
    if (read.status != STATUS_OK) return read.status;
    // A value that yields no shape is not an error: the field keeps what it held, and only a
    // failed status is passed up.
    if (!read.value) return STATUS_OK;
    Result<Form*> copy = clip::form_ohne_token(read.value);
    if (copy.status != STATUS_OK) return copy.status;
    gc::set(&s, field, copy.value);
    return STATUS_OK;
}

}  // namespace

const Cv* first_value(const Decl* d) { return d ? non_ws_at(d->value, 0) : nullptr; }

// Accepts math functions and every dimension, whatever its unit. compute_leap_paint uses it to
// pick the length reader for the outline width.
bool is_ident_word_any_unit_em(const Cv* v) { return is_calc_function(v) || cvk::is(v, cvk::DIMENSION); }

bool is_ident_transparent(const Cv* v) { return is_word(v, "transparent"); }

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// Fills the paint fields from the winners. font_size and colors[0] must already be computed in s,
// because lengths and the current colour are resolved against them here. A failed status returns
// at once and leaves the fields written so far in place.
uint32_t compute_paint(const Winners& w, Style& s, const Style& parent) {
    const double fs = s.font_size;
    // Visibility and text shadow are inherited in CSS, so they start from the parent; a
    // declaration further down replaces them.
    s.visibility = parent.visibility;
    for (uint32_t k = 0; k < 3; k++) s.text_shadow[k] = parent.text_shadow[k];
    s.text_shadow_color = parent.text_shadow_color;
    s.has_text_shadow = parent.has_text_shadow;

    if (const Decl* d = winner(w, P_BACKGROUND_COLOR)) {
        const Cv* v = first_value(d);
        uint32_t k = keyword_kind(v), argb = 0;
        // colors[5] is the background colour, and colors[0] is the colour that the current-colour
        // keyword stands for.
        if (k == KW_INHERIT) s.colors[5] = parent.colors[5];
        else if (k == KW_INITIAL) s.colors[5] = COLOR_TRANSPARENT;
        else if (is_current_color(v)) s.colors[5] = s.colors[0];
        else if (parse_color_value(v, &argb)) s.colors[5] = argb;
        else if (is_ident_transparent(v)) s.colors[5] = COLOR_TRANSPARENT;
    }
    // Each corner owns two neighbouring slots, horizontal then vertical. Corner 2, bottom-right,
    // reads property 56 and fills radii[4] and radii[5] with their units.
    for (uint32_t corner = 0; corner < 4; corner++) {
        const Decl* d = winner(w, P_RADIUS_FIRST + corner);
        if (!d) continue;
        const Cv* hv = non_ws_at(d->value, 0);
        const Cv* vv = non_ws_at(d->value, 1);
        // A single value serves both directions, so "8px" gives a circular corner.
        if (!vv) vv = hv;
        double px = 0;
        uint32_t u = 0;
        // The two directions are accepted separately: if one cannot be read, its slot keeps the
        // start value while the other is still stored.
        if (parse_length(hv, &px, &u, fs, REM)) {
            s.radii[corner * 2] = clamp_style_number(px);
            s.radius_units[corner * 2] = u;
        }
        if (parse_length(vv, &px, &u, fs, REM)) {
            s.radii[corner * 2 + 1] = clamp_style_number(px);
            s.radius_units[corner * 2 + 1] = u;
        }
    }
    // Numbers and percentages end up on the same 0 to 1 scale: 150% becomes 1.5 and is clamped to
    // 1.
    if (const Decl* d = winner(w, P_OPACITY)) {
        const Cv* v = first_value(d);
        if (keyword_kind(v) == KW_INHERIT) s.opacity = parent.opacity;
        else if (cvk::is(v, cvk::NUMBER)) s.opacity = clamp01(number_of(v));
        else if (cvk::is(v, cvk::PERCENTAGE)) s.opacity = clamp01(number_of(v) / 100);
    }
    uint32_t code = 0;
    if (const Decl* d = winner(w, P_VISIBILITY))
        if (word_code(first_value(d), VISIBILITY, &code)) s.visibility = code;
    if (const Decl* d = winner(w, P_BACKGROUND_CLIP)) {
        if (keyword_kind(first_value(d)) == KW_INHERIT) s.background_clip = parent.background_clip;
        else if (word_code(first_value(d), BACKGROUND_CLIP, &code)) s.background_clip = code;
    }
    if (const Decl* d = winner(w, P_MIX_BLEND_MODE)) s.blend = value_blend_mode(first_value(d));
    if (const Decl* d = winner(w, P_FILTER)) parse_filter_list(d->value, s, false, fs, REM);
    if (const Decl* d = winner(w, P_BACKDROP_FILTER)) parse_filter_list(d->value, s, true, fs, REM);
    if (const Decl* d = winner(w, P_OBJECT_FIT)) {
        // Unlike the properties above, an unknown word resets the field to 0 instead of leaving it
        // alone.
        code = 0;
        s.object_fit = word_code(first_value(d), OBJECT_FIT, &code) ? code : 0;
    }
    if (const Decl* d = winner(w, P_LINE_CLAMP)) {
        const Cv* v = first_value(d);
        // Anything but a number, such as "none", switches clamping off. A number is truncated, so
        // 2.7 gives 2; one outside the range, such as 0 or 100000, leaves the field unchanged.
        if (!cvk::is(v, cvk::NUMBER)) {
            s.line_clamp = 0;
        } else {
            double n = number_of(v);
            if (n >= 1 && n < LINE_CLAMP_LIMIT) s.line_clamp = uint32_t(n);
        }
    }
    // The flag selects the target: true for the box shadow, false for the text shadow copied from
    // the parent above.
    if (const Decl* d = winner(w, P_BOX_SHADOW)) parse_shadow(d->value, s, true, fs, REM);
    if (const Decl* d = winner(w, P_TEXT_SHADOW)) parse_shadow(d->value, s, false, fs, REM);
    if (const Decl* d = winner(w, P_BACKGROUND_IMAGE); d && keyword_kind(first_value(d)) == KW_INHERIT) {
        // The parent's image address (its gradients are not carried over).
        gc::set(&s, &s.bg_url, parent.bg_url);
    } else if (d) {
        // The first item decides the first image; the whole value then goes to the layer reader,
        // whose failure status ends the step.
        background_image(first_value(d), s, fs);
        Result<bool> r = parse_bg_more_layers(d->value, s, fs, REM);
        if (r.status != STATUS_OK) return r.status;
    }
    if (const Decl* d = winner(w, P_MASK_IMAGE)) mask_image(first_value(d), s);
    if (const Decl* d = winner(w, P_CLIP_PATH)) {
        uint32_t st = shape(clip::form_lesen(d->value, fs, REM), s, &s.clip_path);
        if (st != STATUS_OK) return st;
    }
    if (const Decl* d = winner(w, P_CLIP)) {
        // Computed Forms are never changed once stored, so the parent's can be shared.
        if (keyword_kind(first_value(d)) == KW_INHERIT) gc::set(&s, &s.clip_alt, parent.clip_alt);
        uint32_t st = shape(clip::form_lesen_clip(d->value, fs, REM), s, &s.clip_alt);
        if (st != STATUS_OK) return st;
    }
    if (const Decl* d = winner(w, P_CLIP_RULE)) {
        uint32_t rule = clip::regel_lesen(d->value);
        // An invalid rule keeps the start value, so the marker code itself never reaches the
        // style.
        if (rule != clip::REGEL_UNGUELTIG) s.clip_rule = rule;
    }
    // inherit takes the parent's computed geometry; any other value is read.
    auto inherits = [](const Decl* d) { return keyword_kind(first_value(d)) == KW_INHERIT; };
    // Background geometry is not inherited by default, so an explicit inherit has to copy values,
    // units and mode together; a number without its unit would change meaning. bg_geo_set is
    // raised as well, since the copied values count as set.
    if (const Decl* d = winner(w, P_BACKGROUND_SIZE)) {
        if (!inherits(d)) {
            parse_bg_size(d->value, s, fs, REM);
        } else {
            for (uint32_t i = 0; i < 2; i++) {
                s.bg_size[i] = parent.bg_size[i];
                s.bg_size_unit[i] = parent.bg_size_unit[i];
            }
            s.bg_size_mode = parent.bg_size_mode;
            s.bg_geo_set = 1;
        }
    }
    if (const Decl* d = winner(w, P_BACKGROUND_POSITION)) {
        if (!inherits(d)) {
            parse_bg_position(d->value, s, fs, REM);
        } else {
            for (uint32_t i = 0; i < 2; i++) {
                s.bg_pos[i] = parent.bg_pos[i];
                s.bg_pos_unit[i] = parent.bg_pos_unit[i];
            }
            s.bg_geo_set = 1;
        }
    }
    if (const Decl* d = winner(w, P_BACKGROUND_REPEAT)) {
        if (!inherits(d)) {
            parse_bg_repeat(d->value, s);
        } else {
            s.bg_repeat = parent.bg_repeat;
            s.bg_geo_set = 1;
        }
    }
    return STATUS_OK;
}

// The outline style is settled first because it gates the rest: without a visible style the width,
// colour and offset are not read at all. colors[0] must be final by now, as it is the default
// outline colour.
uint32_t compute_leap_paint(const Winners& w, Style& s) {
    const double fs = s.font_size;
    if (const Decl* d = winner(w, P_TEXT_OVERFLOW))
        if (is_word(first_value(d), "ellipsis")) s.text_overflow = 1;
    if (const Decl* d = winner(w, P_OUTLINE_STYLE)) {
        const Cv* v = first_value(d);
        // "auto" is not a border style, so it gets its own code 4 before the shared reader is
        // asked.
        s.outline_style = is_word(v, "auto") ? 4 : value_border_style(v);
    }
    if (s.outline_style == 0) return STATUS_OK;
    if (const Decl* d = winner(w, P_OUTLINE_WIDTH)) {
        const Cv* v = first_value(d);
        double px = 0, pct = 0;
        uint32_t u = UNIT_AUTO;
        // Dimensions and math functions need the element's own font size: 0.5em at a font size of
        // 20 is 10px, whereas parse_border_width works with a fixed 16 and would give 8. That
        // reader is left with the words thin, medium and thick, plain zero and percentages, which
        // the unit test below drops.
        bool ok = is_ident_word_any_unit_em(v) ? parse_length_full(v, &px, &pct, &u, fs, REM)
                                               : parse_border_width(v, &px, &u);
        // A negative outline width is invalid in CSS; painting never sees one.
        if (ok && u == UNIT_PX && px >= 0) s.outline_width = clamp_style_number(px);
    }
    s.outline_color = s.colors[0];
    if (const Decl* d = winner(w, P_OUTLINE_COLOR)) {
        const Cv* v = first_value(d);
        uint32_t argb = 0;
        if (is_current_color(v)) s.outline_color = s.colors[0];
        else if (parse_color_value(v, &argb)) s.outline_color = argb;
    }
    if (const Decl* d = winner(w, P_OUTLINE_OFFSET)) {
        double px = 0, pct = 0;
        uint32_t u = UNIT_AUTO;
        // Negative offsets are kept, since CSS lets an outline move inside the border edge.
        // Percentages and mixed results are not accepted.
        if (parse_length_full(first_value(d), &px, &pct, &u, fs, REM) && u == UNIT_PX)
            s.outline_offset = clamp_style_number(px);
    }
    return STATUS_OK;
}

// Both inherited fields start from the parent, so an effective inherit needs no branch: neither
// condition below matches it, and the copied value stands.
uint32_t compute_leap_text(const Winners& w, Style& s, const Style& parent, double rem) {
    const double fs = s.font_size;
    s.text_transform = parent.text_transform;
    s.letter_spacing = parent.letter_spacing;
    if (const Decl* d = winner(w, P_TEXT_TRANSFORM)) {
        const Cv* v = first_value(d);
        uint32_t k = keyword_effective(keyword_kind(v), P_TEXT_TRANSFORM), code = 0;
        if (k == KW_INITIAL) s.text_transform = 0;
        else if (k == KW_NONE && word_code(v, TEXT_TRANSFORM, &code)) s.text_transform = code;
    }
    if (const Decl* d = winner(w, P_LETTER_SPACING)) {
        const Cv* v = first_value(d);
        uint32_t k = keyword_effective(keyword_kind(v), P_LETTER_SPACING);
        double px = 0, pct = 0;
        uint32_t u = UNIT_AUTO;
        if (k == KW_INITIAL || (k == KW_NONE && is_word(v, "normal"))) {
            s.letter_spacing = 0;
        } else if (k == KW_NONE && parse_length_full(v, &px, &pct, &u, fs, rem)) {
            // For a percentage, px holds the bare percent number, which is resolved against the
            // font size: 5% at a font size of 20 gives 5 * 20 / 100 = 1px.
            if (u == UNIT_PX) s.letter_spacing = clamp_style_number(px);
            else if (u == UNIT_PCT) s.letter_spacing = clamp_style_number(px * fs / 100);
        }
    }
    // Generated content is not inherited, so the field is cleared first. The whole value is stored
    // rather than its first item, because content may list several pieces.
    gc::set(&s, &s.content, static_cast<Cv*>(nullptr));
    if (const Decl* d = winner(w, P_CONTENT)) {
        const Cv* v = first_value(d);
        if (v && keyword_kind(v) == KW_NONE && !is_ident_none(v) && !is_word(v, "normal"))
            gc::set(&s, &s.content, d->value);
    }
    return STATUS_OK;
}

// Copies the inherited font and list fields from the parent before reading any winner. That is why
// the branches below merely skip KW_INHERIT. Transform and animation are not copied, so inherit
// needs explicit work for the transform.
uint32_t compute_css2(const Winners& w, Style& s, const Style& parent, double em, double rem) {
    for (uint32_t k = 0; k < 4; k++) s.family[k] = parent.family[k];
    s.generic = parent.generic;
    s.weight = parent.weight;
    s.font_style = parent.font_style;
    s.decoration = parent.decoration;
    s.list_style = parent.list_style;

    if (const Decl* d = winner(w, P_FONT_FAMILY)) {
        // The family reader accepts any identifier as a name, so unset must be turned into
        // inherit here or it would become a family called "unset".
        uint32_t k = keyword_effective(keyword_kind(first_value(d)), P_FONT_FAMILY);
        if (k == KW_INITIAL) {
            for (uint32_t i = 0; i < 4; i++) s.family[i] = 0;
            s.generic = GENERIC_NONE;
        } else if (k != KW_INHERIT) {
            (void)value_font_family(d->value, s.family, &s.generic);  // the generic code is in the style already
        }
    }
    if (const Decl* d = winner(w, P_FONT_WEIGHT)) {
        const Cv* v = first_value(d);
        uint32_t k = keyword_kind(v), weight = 400;
        if (k == KW_INITIAL) s.weight = 400;
        else if (k != KW_INHERIT && value_font_weight(v, parent.weight, &weight)) s.weight = weight;
    }
    // The code is stored only when the reader accepts the value, so an unknown word keeps the
    // parent's style.
    if (const Decl* d = winner(w, P_FONT_STYLE)) {
        const Cv* v = first_value(d);
        uint32_t k = keyword_kind(v), code = 0;
        if (k == KW_INITIAL) s.font_style = 0;
        else if (k != KW_INHERIT && value_font_style(v, &code)) s.font_style = code;
    }
    if (const Decl* d = winner(w, P_TEXT_DECORATION)) {
        uint32_t k = keyword_kind(first_value(d)), bits = 0;
        if (k == KW_INITIAL) s.decoration = 0;
        else if (k != KW_INHERIT && value_decoration(d->value, &bits)) s.decoration = bits;
    }
    if (const Decl* d = winner(w, P_LIST_STYLE)) {
        uint32_t k = keyword_kind(first_value(d)), code = 0;
        if (k == KW_INITIAL) {
            s.list_style = 1;
        } else if (k != KW_INHERIT) {
            // The marker type may stand anywhere in the list-style shorthand.
            uint64_t n = wert_count(d->value);
            // Stops at the first item the reader accepts, so a later item of the shorthand cannot
            // overwrite the marker type.
            for (uint64_t i = 0; i < n; i++) {
                const Cv* item = wert_at(d->value, i);
                if (!cvk::is_ws(item) && value_list_style(item, &code)) {
                    s.list_style = code;
                    break;
                }
            }
        }
    }
    if (const Decl* d = winner(w, P_TRANSFORM)) {
        uint32_t k = keyword_kind(first_value(d));
        if (k == KW_INHERIT) {
            // The whole fixed-size arrays are copied, arguments and units alike, so the count
            // taken over below always refers to complete operations.
            for (uint32_t i = 0; i < TRANSFORM_MAX; i++) s.transform_op[i] = parent.transform_op[i];
            for (uint32_t i = 0; i < TRANSFORM_MAX * TRANSFORM_ARGS; i++) {
                s.transform_arg[i] = parent.transform_arg[i];
                s.transform_arg_unit[i] = parent.transform_arg_unit[i];
            }
            s.transform_count = parent.transform_count;
            s.has_transform = parent.has_transform;
        } else if (k != KW_INITIAL && !value_transform(d->value, s, em, rem)) {
            s.transform_count = 0;
            s.has_transform = 0;
        }
    }
    // Always rewritten from 50% 50%, so inherit and initial both give the centre.
    if (const Decl* d = winner(w, P_TRANSFORM_ORIGIN)) value_transform_origin(d->value, s, em, rem);

    // The animation record is allocated only if at least one of its properties has a winner;
    // otherwise s.anim is left alone.
    bool any = false;
    for (uint32_t slot = 0; slot < ANIM_SLOTS; slot++) any = any || winner(w, anim_slot_property(slot)) != nullptr;
    if (any) {
        Result<AnimDecls*> r = animdecls_new();
        if (r.status != STATUS_OK) return r.status;
        AnimDecls* a = r.value;
        for (uint32_t slot = 0; slot < ANIM_SLOTS; slot++) {
            uint32_t id = anim_slot_property(slot);
            // Slots without a winner get a null declaration and order 0. Since 0 is also just a
            // number, the null pointer is what identifies an empty slot.
            const Decl* d = winner(w, id);
            gc::set(a, &a->decl[slot], const_cast<Decl*>(d));
            a->order[slot] = d ? w.win_order[id] : 0;
        }
        gc::set(&s, &s.anim, a);
    }
    return STATUS_OK;
}

// True when filters, a backdrop filter, a mask gradient or a blend mode other than 0 are present,
// or when clip_path holds one of the four shapes listed. Other kinds of clip_path, and clip_alt,
// do not ask for a layer.
bool style_needs_layer(const Style* s) {
    if (!s) return false;
    if (s->filter_n > 0 || s->bfilter_n > 0 || s->mask_grad || s->blend != 0) return true;
    const Form* f = s->clip_path;
    if (!f) return false;
    return f->art == clip::ART_INSET || f->art == clip::ART_CIRCLE || f->art == clip::ART_ELLIPSE ||
           f->art == clip::ART_POLYGON;
}

uint32_t style_line_clamp(const Style* s) { return s && s->line_clamp_set ? s->line_clamp : 0; }

// A missing style reads as 0, the same code that an unlisted word gets.
uint32_t style_object_fit(const Style* s) { return s ? s->object_fit : 0; }

}  // namespace cascade
