// The Style record on the collected heap: its type, constructors, AnimDecls and the numeric clamp.
#include <cstddef>
#include <cstring>

#include "css/cascade_style.h"

namespace cascade {

namespace {

uint32_t g_style_type = 0;
uint32_t g_animdecls_type = 0;

// The one copy of the initial values; every new Style starts as a byte copy of it.
constexpr Style INITIAL{};

// The base record differs from the initial one in the length units, the five opaque colours and
// the transform argument units, which are 0 there.
constexpr Style make_base() {
    Style s{};
    for (uint32_t& u : s.units) u = 0;
    for (uint32_t& c : s.colors) c = 0;
    for (uint32_t& u : s.transform_arg_unit) u = 0;
    return s;
}
constexpr Style BASE = make_base();

// The eighteen reference fields, traced by offset since they are spread over more than 64 words.
constexpr uint32_t REF_COUNT = 18;
struct RefOffsets {
    uint32_t at[REF_COUNT];
};
constexpr RefOffsets ref_offsets() {
    RefOffsets r{};
    uint32_t n = 0;
    for (const StyleField& f : STYLE_FIELDS)
        if (f.kind == FIELD_REF) r.at[n++] = f.offset;
    return r;
}
constexpr uint32_t ref_count() {
    uint32_t n = 0;
    for (const StyleField& f : STYLE_FIELDS) n += f.kind == FIELD_REF;
    return n;
}
static_assert(ref_count() == REF_COUNT, "Style has eighteen references");
constexpr RefOffsets REF_OFFSETS = ref_offsets();

void trace_style(void* record, uint64_t) {
    const uint8_t* base = static_cast<const uint8_t*>(record);
    for (uint32_t off : REF_OFFSETS.at) {
        uint64_t w;
        std::memcpy(&w, base + off, 8);
        gc::trace_word(w);
    }
}

// The f64 fields as (offset, count), taken from the field table once.
struct F64Ranges {
    uint32_t offset[STYLE_FIELD_COUNT];
    uint32_t count[STYLE_FIELD_COUNT];
    uint32_t n;
};
constexpr F64Ranges f64_ranges() {
    F64Ranges r{};
    for (const StyleField& f : STYLE_FIELDS)
        if (f.kind == FIELD_F64) {
            r.offset[r.n] = f.offset;
            r.count[r.n] = f.count;
            r.n++;
        }
    return r;
}
constexpr F64Ranges F64_RANGES = f64_ranges();

// Background layers clamped after the Style itself; a background has far fewer.
constexpr uint32_t CLAMP_LAYERS_MAX = 4096;

// Slot i of AnimDecls holds the winner of this property id.
constexpr uint32_t ANIM_IDS[ANIM_SLOTS] = {74, 75, 76, 77, 98, 99, 100, 101, 102, 103, 104, 105, 106};

Result<Style*> style_from(const Style& model) {
    uint32_t t = style_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<Style*> r = gc::make<Style>(t);
    if (r.status) return {r.status, nullptr};
    // The model's references are all null, so the copy stores nothing the barrier must see.
    std::memcpy(static_cast<void*>(r.value), &model, sizeof(Style));
    return r;
}

}  // namespace

uint32_t style_type() {
    if (!g_style_type) g_style_type = gc::type_new({"Style", sizeof(Style), gc::TRACE_FN, 0, trace_style});
    return g_style_type;
}

uint32_t animdecls_type() {
    if (!g_animdecls_type) {
        uint64_t refs = 0;
        for (uint32_t i = 0; i < ANIM_SLOTS; i++) refs |= gc::ref_bit(i);
        g_animdecls_type = gc::type_new({"AnimDecls", sizeof(AnimDecls), gc::TRACE_MAP, refs, nullptr});
    }
    return g_animdecls_type;
}


const Style& style_initial_values() { return INITIAL; }

Result<Style*> style_new() { return style_from(BASE); }
Result<Style*> style_initial() { return style_from(INITIAL); }
Result<Style*> style_root() { return style_initial(); }

Result<Style*> style_anonymous(const Style* parent) {
    Result<Style*> r = style_initial();
    if (r.status || !parent) return r;
    Style* s = r.value;
    s->colors[COLOR_TEXT] = parent->colors[COLOR_TEXT];
    s->colors[COLOR_FILL] = parent->colors[COLOR_FILL];
    s->fill_kind = parent->fill_kind;
    s->font_size = parent->font_size;
    s->rem_base = parent->rem_base;
    s->lengths[SLOT_LINE_HEIGHT] = parent->lengths[SLOT_LINE_HEIGHT];
    s->units[SLOT_LINE_HEIGHT] = parent->units[SLOT_LINE_HEIGHT];
    s->text_align = parent->text_align;
    s->white_space = parent->white_space;
    s->visibility = parent->visibility;
    s->text_transform = parent->text_transform;
    s->letter_spacing = parent->letter_spacing;
    gc::set(s, &s->before, parent->before);
    gc::set(s, &s->after, parent->after);
    for (uint32_t i = 0; i < 3; i++) s->text_shadow[i] = parent->text_shadow[i];
    s->text_shadow_color = parent->text_shadow_color;
    s->has_text_shadow = parent->has_text_shadow;
    for (uint32_t i = 0; i < FAMILY_SLOTS; i++) s->family[i] = parent->family[i];
    s->generic = parent->generic;
    s->weight = parent->weight;
    s->font_style = parent->font_style;
    s->decoration = parent->decoration;
    s->list_style = parent->list_style;
    gc::set(s, &s->vars, parent->vars);
    return r;
}

Result<AnimDecls*> animdecls_new() {
    uint32_t t = animdecls_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<AnimDecls>(t);
}

Decl* animdecls_get(const AnimDecls* a, uint32_t slot) { return a && slot < ANIM_SLOTS ? a->decl[slot] : nullptr; }
uint32_t animdecls_order(const AnimDecls* a, uint32_t slot) { return a && slot < ANIM_SLOTS ? a->order[slot] : 0; }
uint32_t anim_slot_property(uint32_t slot) { return slot < ANIM_SLOTS ? ANIM_IDS[slot] : prop_unknown; }

Cv* decl_value(const Decl* d) { return d ? d->value : nullptr; }
uint32_t decl_property(const Decl* d) { return d ? d->id : prop_unknown; }

void style_clamp_numbers(Style& s) {
    // The extra gradient layers of a background hang from the Style and are read like it.
    uint32_t layers = 0;
    for (Style* l = &s; l && layers < CLAMP_LAYERS_MAX; l = l->bg_next, layers++) {
        uint8_t* base = reinterpret_cast<uint8_t*>(l);
        for (uint32_t k = 0; k < F64_RANGES.n; k++) {
            double* a = reinterpret_cast<double*>(base + F64_RANGES.offset[k]);
            for (uint32_t i = 0; i < F64_RANGES.count[k]; i++) a[i] = clamp_style_number(a[i]);
        }
    }
}

}  // namespace cascade
