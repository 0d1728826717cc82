// element.animate and getAnimations: keyframes in the array form (one object per keyframe) and
// the object form (one array of values per property), the timing options, and the end state of a
// filling animation written into the element's style attribute when no live page runs it.
//
// Declarations are parsed only with a live page, whose tokens and cascade make the keyframe
// Styles; without one an animation still has its keyframes' offsets, composites and easings, its
// timing and play state, and the end state inline.
#include <cmath>

#include "bindings/cssom/css_anim.h"
#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "bindings/events/ranges.h"
#include "css/cascade_style.h"
#include "html/api.h"
#include "page/live.h"

namespace domjs {

namespace {

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// A code-point buffer of one operation.
struct Cp {
    CpBuf b;
    Cp() { mem::cp_init(b); }
    ~Cp() { mem::cp_free(b); }
    Cp(const Cp&) = delete;
    Cp& operator=(const Cp&) = delete;
};

void push_ascii(CpBuf& b, const char* s, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) mem::cp_push(b, uint8_t(s[i]));
}

void push_str(CpBuf& b, uint64_t s) {
    const uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) mem::cp_push(b, val::str_at(s, i));
}

LiveCtx* live_of(DomHost& h) { return static_cast<LiveCtx*>(host_lv_voll(h)); }

bool skipped_name(uint64_t k) {
    return str_is(k, "offset", 6) || str_is(k, "composite", 9) || str_is(k, "easing", 6);
}

Result<uint64_t> get_idx(Realm* realm, uint64_t obj, uint64_t i) {
    Result<uint64_t> k = interp::to_property_key(realm, val::smi_new(int64_t(i)));
    if (!k.ok()) return k;
    return interp::get_prop(realm, obj, k.value);
}

// The length of an array value (the arrays of keyframes and of property values).
Result<uint64_t> array_len(Realm* realm, uint64_t a) {
    Result<uint64_t> v = get_by_name(realm, a, "length", 6);
    if (!v.ok()) return v;
    Result<double> d = wanim_num(realm, v.value, 0);
    if (!d.ok()) return {d.status, 0};
    if (!(d.value > 0)) return {STATUS_OK, 0};
    return {STATUS_OK, d.value > 4294967295.0 ? uint64_t(4294967295u) : uint64_t(d.value)};
}

Result<uint64_t> too_many_cells(Realm* realm) {
    return type_err(realm, "zu viele Keyframe-Werte (hoechstens 1000000)", 44);
}

Result<uint64_t> too_many(Realm* realm, bool keys) {
    if (keys) return type_err(realm, "zu viele Keyframes (hoechstens 10000)", 37);
    return type_err(realm, "zu viele Eigenschaften in einem Keyframe (hoechstens 1000)", 58);
}

// Notes a property id in the animated-property list: each once, at most WA_PROPS_MAX.
void note_prop(WebAnim* w, uint32_t id) {
    if (id == 199) return;
    for (uint32_t i = 0; i < w->prop_count; i++)
        if (w->props[i] == id) return;
    if (w->prop_count < WA_PROPS_MAX) w->props[w->prop_count++] = id;
}

// The declarations of one keyframe value into the key; the id of the first one, 199 for none.
Result<uint32_t> wanim_decl(DomHost& h, Realm* realm, const CpBuf& name, uint64_t value, WebKey* key) {
    LiveCtx* lv = live_of(h);
    if (!lv || name.len == 0) return {STATUS_OK, 199};
    Result<uint64_t> s = interp::to_string(realm, value);
    if (!s.ok()) return {s.status, 199};
    Cp text;
    for (uint64_t i = 0; i < name.len; i++) mem::cp_push(text.b, name.ptr[i]);
    push_ascii(text.b, ": ", 2);
    push_str(text.b, s.value);
    mem::cp_push(text.b, ';');
    Result<DeclVec*> d = live::live_decls_from_text(lv, text.b.ptr, text.b.len);
    if (!d.ok()) return {d.status, 199};
    const uint64_t n = gc::vec_len(d.value);
    if (n == 0) return {STATUS_OK, 199};
    if (!key->decls) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 199};
        gc::set(key, &key->decls, v.value);
    }
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(key->decls, gc::vec_get(d.value, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 199};
    return {STATUS_OK, gc::vec_get_ref<Decl>(d.value, 0)->id};
}

// One property of a keyframe: the CSS name, the declarations, the animated-property list.
uint32_t key_prop(DomHost& h, Realm* realm, WebAnim* w, WebKey* key, uint64_t name, uint64_t value) {
    Cp css;
    camel_to_css(name, css.b);
    Result<uint32_t> id = wanim_decl(h, realm, css.b, value, key);
    if (!id.ok()) return id.status;
    note_prop(w, id.value);
    return STATUS_OK;
}

Result<gc::GcVec*> own_keys(Realm* realm, uint64_t obj) {
    Result<gc::GcVec*> k = val::obj_own_string_keys(realm, val::as_obj(obj));
    if (!k.ok() || !k.value) return {STATUS_NO_MEMORY, nullptr};
    return k;
}

// One keyframe of the array form. done is 0 when the keyframe has too many properties (thrown).
Result<uint8_t> one_key(DomHost& h, Realm* realm, WebAnim* w, uint64_t frame, uint64_t& cells) {
    if (!val::is_object(frame)) return {STATUS_OK, 1};
    Result<WebKey*> key = webkey_new();
    if (!key.ok()) return {key.status, 0};
    WebKey* k = key.value;
    Result<uint64_t> off = get_by_name(realm, frame, "offset", 6);
    if (!off.ok()) return {off.status, 0};
    if (!val::is_nullish(off.value)) {
        Result<double> d = wanim_num(realm, off.value, NAN);
        if (!d.ok()) return {d.status, 0};
        if (d.value == d.value) {
            k->offset = d.value;
            k->offset_set = 1;
        }
    }
    Result<uint64_t> comp = get_by_name(realm, frame, "composite", 9);
    if (!comp.ok()) return {comp.status, 0};
    k->composite = wanim_composite(comp.value);
    Result<uint64_t> ease = get_by_name(realm, frame, "easing", 6);
    if (!ease.ok()) return {ease.status, 0};
    if (!val::is_undefined(ease.value))
        if (const uint32_t st = wanim_easing(h, realm, ease.value, k->easing)) return {st, 0};
    Result<gc::GcVec*> names = own_keys(realm, frame);
    if (!names.ok()) return {names.status, 0};
    const uint64_t n = gc::vec_len(names.value);
    if (n > WA_KEY_PROPS_MAX + 3) {
        Result<uint64_t> t = too_many(realm, false);
        return {t.status, 0};
    }
    cells += n;
    if (cells > WA_CELLS_MAX) {
        Result<uint64_t> t = too_many_cells(realm);
        return {t.status, 0};
    }
    for (uint64_t i = 0; i < n; i++) {
        const val::Key key = gc::vec_get(names.value, i);
        const uint64_t name = val::key_is_symbol(key) ? 0 : val::key_name_str(realm, key);
        if (!val::is_string(name) || skipped_name(name)) continue;
        Result<uint64_t> v = interp::get_prop(realm, frame, key);
        if (!v.ok()) return {v.status, 0};
        if (val::is_undefined(v.value)) continue;
        if (const uint32_t st = key_prop(h, realm, w, k, name, v.value)) return {st, 0};
    }
    if (const uint32_t st = wa_add_key(w, k)) return {st, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> array_form(DomHost& h, Realm* realm, WebAnim* w, uint64_t frames) {
    Result<uint64_t> n = array_len(realm, frames);
    if (!n.ok()) return {n.status, 0};
    if (n.value > WA_KEYS_MAX) {
        Result<uint64_t> t = too_many(realm, true);
        return {t.status, 0};
    }
    uint64_t cells = 0;
    for (uint64_t i = 0; i < n.value; i++) {
        Result<uint64_t> f = get_idx(realm, frames, i);
        if (!f.ok()) return {f.status, 0};
        Result<uint8_t> done = one_key(h, realm, w, f.value, cells);
        if (!done.ok() || !done.value) return done;
        if (interp::abrupt(realm)) return {STATUS_OK, 0};
    }
    return {STATUS_OK, 1};
}

Result<uint8_t> object_form(DomHost& h, Realm* realm, WebAnim* w, uint64_t frames) {
    Result<gc::GcVec*> names = own_keys(realm, frames);
    if (!names.ok()) return {names.status, 0};
    const uint64_t n = gc::vec_len(names.value);
    if (n > WA_KEY_PROPS_MAX) {
        Result<uint64_t> t = too_many(realm, false);
        return {t.status, 0};
    }
    uint64_t count = 0;
    for (uint64_t i = 0; i < n; i++) {
        const val::Key key = gc::vec_get(names.value, i);
        const uint64_t name = val::key_is_symbol(key) ? 0 : val::key_name_str(realm, key);
        if (!val::is_string(name)) continue;
        Result<uint64_t> v = interp::get_prop(realm, frames, key);
        if (!v.ok()) return {v.status, 0};
        if (!interp::is_array(v.value)) continue;
        Result<uint64_t> len = array_len(realm, v.value);
        if (!len.ok()) return {len.status, 0};
        if (len.value > count) count = len.value;
    }
    if (count > WA_KEYS_MAX) {
        Result<uint64_t> t = too_many(realm, true);
        return {t.status, 0};
    }
    if (count * n > WA_CELLS_MAX) {
        Result<uint64_t> t = too_many_cells(realm);
        return {t.status, 0};
    }
    for (uint64_t k = 0; k < count; k++) {
        Result<WebKey*> made = webkey_new();
        if (!made.ok()) return {made.status, 0};
        made.value->offset = count > 1 ? double(k) / double(count - 1) : 0;
        made.value->offset_set = 1;
        for (uint64_t i = 0; i < n; i++) {
            const val::Key key = gc::vec_get(names.value, i);
            const uint64_t name = val::key_is_symbol(key) ? 0 : val::key_name_str(realm, key);
            if (!val::is_string(name)) continue;
            Result<uint64_t> v = interp::get_prop(realm, frames, key);
            if (!v.ok()) return {v.status, 0};
            if (!interp::is_array(v.value)) continue;
            Result<uint64_t> len = array_len(realm, v.value);
            if (!len.ok()) return {len.status, 0};
            if (len.value <= k) continue;
            Result<uint64_t> item = get_idx(realm, v.value, k);
            if (!item.ok()) return {item.status, 0};
            if (const uint32_t st = key_prop(h, realm, w, made.value, name, item.value)) return {st, 0};
        }
        if (const uint32_t st = wa_add_key(w, made.value)) return {st, 0};
        if (interp::abrupt(realm)) return {STATUS_OK, 0};
    }
    return {STATUS_OK, 1};
}

// The keyframe Styles over the target's parent, with a live page.
uint32_t build_styles(DomHost& h, WebAnim* w) {
    LiveCtx* lv = live_of(h);
    if (!lv) return STATUS_OK;
    const Style* parent = lv->root_style;
    Node* p = w->target ? w->target->parent : nullptr;
    if (p && p->kind == node::KIND_ELEM)
        if (const Style* s = live::live_style_of(lv, static_cast<const Elem*>(p))) parent = s;
    const uint64_t n = gc::vec_len(w->keys);
    for (uint64_t i = 0; i < n; i++) {
        WebKey* k = gc::vec_get_ref<WebKey>(w->keys, i);
        Result<Style*> s = cascade::cascade_elem_inline(nullptr, nullptr, parent, lv->selctx, lv->winners, k->decls);
        if (!s.ok()) return s.status;
        gc::set(k, &k->style, s.value);
    }
    return STATUS_OK;
}

// One inline write of the end state: true when the style attribute was stored.
Result<uint8_t> inline_set(DomHost& h, Realm* realm, Elem* e, const CpBuf& name, uint64_t value) {
    if (name.len == 0) return {STATUS_OK, 0};
    Result<uint64_t> s = interp::to_string(realm, value);
    if (!s.ok()) return {s.status, 0};
    Cp text, attr, out;
    push_str(text.b, s.value);
    Result<uint8_t> ok = setzer_wert_ok(h, name, text.b);
    if (!ok.ok() || !ok.value) return {ok.status, 0};
    const uint32_t style = style_attr_id(h);
    attr_to_cp(e, style, attr.b);
    if (const uint32_t st = decl_set(h.css_tokens, attr.b, name, text.b, 0, out.b)) return {st, 0};
    Flag f = api::dom_attr_set_text(e, style, node::NS_NONE, 0, out.b);
    return {f.status, uint8_t(f.status == STATUS_OK && f.value ? 1 : 0)};
}

// The end state written inline; the count of declarations written.
Result<uint64_t> endlage(DomHost& h, Realm* realm, Node* target, uint64_t frames) {
    Elem* e = node::node_as_elem(target);
    if (!e || !val::is_object(frames)) return {STATUS_OK, 0};
    uint64_t written = 0;
    Cp css;
    auto write = [&](uint64_t name, uint64_t value) -> uint32_t {
        camel_to_css(name, css.b);
        Result<uint8_t> r = inline_set(h, realm, e, css.b, value);
        if (r.ok() && r.value) written++;
        return r.status;
    };
    if (interp::is_array(frames)) {
        Result<uint64_t> n = array_len(realm, frames);
        if (!n.ok()) return n;
        for (uint64_t i = 0; i < n.value && i < WA_KEYS_MAX; i++) {
            Result<uint64_t> f = get_idx(realm, frames, i);
            if (!f.ok()) return f;
            if (!val::is_object(f.value)) continue;
            Result<gc::GcVec*> names = own_keys(realm, f.value);
            if (!names.ok()) return {names.status, 0};
            for (uint64_t j = 0; j < gc::vec_len(names.value) && j < WA_KEY_PROPS_MAX + 3; j++) {
                const val::Key key = gc::vec_get(names.value, j);
        const uint64_t name = val::key_is_symbol(key) ? 0 : val::key_name_str(realm, key);
                if (!val::is_string(name) || skipped_name(name)) continue;
                Result<uint64_t> v = interp::get_prop(realm, f.value, key);
                if (!v.ok()) return v;
                if (const uint32_t st = write(name, v.value)) return {st, 0};
            }
        }
    } else {
        Result<gc::GcVec*> names = own_keys(realm, frames);
        if (!names.ok()) return {names.status, 0};
        for (uint64_t j = 0; j < gc::vec_len(names.value) && j < WA_KEY_PROPS_MAX; j++) {
            const val::Key key = gc::vec_get(names.value, j);
        const uint64_t name = val::key_is_symbol(key) ? 0 : val::key_name_str(realm, key);
            if (!val::is_string(name) || skipped_name(name)) continue;
            Result<uint64_t> v = interp::get_prop(realm, frames, key);
            if (!v.ok()) return v;
            uint64_t value = v.value;
            if (interp::is_array(value)) {
                Result<uint64_t> len = array_len(realm, value);
                if (!len.ok()) return len;
                if (len.value == 0) continue;
                Result<uint64_t> last = get_idx(realm, value, len.value - 1);
                if (!last.ok()) return last;
                value = last.value;
            }
            if (const uint32_t st = write(name, value)) return {st, 0};
        }
    }
    if (written > 0) mark_style(h, e);
    return {STATUS_OK, written};
}

// Idle animations, and finished ones whose fill does not hold their end, are over.
bool wa_listed(const WebAnim* w) {
    return w->state != WA_IDLE && (w->state != WA_FINISHED || (w->fill & 1) != 0);
}

struct Timing {
    double duration = 0, delay = 0, iterations = 1;
    uint32_t direction = 0, fill = 0;
    WaEasing easing = easing_linear();
};

uint32_t read_timing(DomHost& h, Realm* realm, uint64_t opts, Timing& t) {
    if (val::is_undefined(opts)) return STATUS_OK;
    if (!val::is_object(opts)) {
        Result<double> d = wanim_num(realm, opts, 0);
        t.duration = d.value;
        return d.status;
    }
    struct F {
        const char* name;
        uint64_t n;
    };
    static constexpr F fields[] = {{"duration", 8}, {"delay", 5}, {"iterations", 10},
                                   {"direction", 9}, {"fill", 4},  {"easing", 6}};
    for (uint32_t i = 0; i < 6; i++) {
        Result<uint64_t> v = get_by_name(realm, opts, fields[i].name, fields[i].n);
        if (!v.ok()) return v.status;
        Result<double> d{STATUS_OK, 0};
        switch (i) {
            case 0: d = wanim_num(realm, v.value, 0), t.duration = d.value; break;
            case 1: d = wanim_num(realm, v.value, 0), t.delay = d.value; break;
            case 2: d = wanim_num(realm, v.value, 1), t.iterations = d.value; break;
            case 3: t.direction = wanim_direction(v.value); break;
            case 4: t.fill = wanim_fill(v.value); break;
            default: d.status = wanim_easing(h, realm, v.value, t.easing); break;
        }
        if (d.status) return d.status;
    }
    return STATUS_OK;
}

Result<uint64_t> animate(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(this_v);
    if (!n) return type_err(realm, "animate needs an element", 24);
    Result<WebAnim*> made = webanim_new(n);
    if (!made.ok()) return {made.status, 0};
    WebAnim* w = made.value;
    const uint64_t frames = arg(realm, args, 0);
    if (val::is_object(frames)) {
        Result<uint8_t> done = interp::is_array(frames) ? array_form(h, realm, w, frames)
                                                        : object_form(h, realm, w, frames);
        if (!done.ok()) return {done.status, 0};
        // A keyframe list beyond the bounds threw: nothing is made.
        if (!done.value && interp::abrupt(realm)) return undef(realm);
    }
    wa_finish_keys(w);
    Timing t;
    if (const uint32_t st = read_timing(h, realm, arg(realm, args, 1), t)) return {st, 0};
    if (t.iterations > 1e9) t.iterations = -1;
    wa_set_timing(w, t.direction, t.fill, t.easing, t.duration, t.delay, t.iterations);
    if (const uint32_t st = build_styles(h, w)) return {st, 0};
    LiveCtx* lv = live_of(h);
    if (lv) {
        if (const uint32_t st = live::live_wanim_add(lv, w)) return {st, 0};
        if (n->kind == node::KIND_ELEM) live::live_mark_style(lv, static_cast<Elem*>(n));
    } else if ((t.fill & 1) && t.iterations > 0) {
        Result<uint64_t> wrote = endlage(h, realm, n, frames);
        if (!wrote.ok()) return wrote;
    }
    wa_play(w, wa_now(h));
    if (const uint32_t st = wanim_register(h, w)) return {st, 0};
    Result<uint64_t> obj = wrap_anim(h, realm, w);
    if (!obj.ok()) return obj;
    if (t.iterations > 0 && t.duration >= 0) {
        Result<uint64_t> k = key_ascii_dom(realm, "__tamrelEnd", 11);
        if (!k.ok()) return k;
        Result<uint64_t> end = val::realm_num(realm, t.delay + t.duration * t.iterations);
        if (!end.ok()) return end;
        if (const uint32_t st = interp::define_value(realm, val::as_obj(obj.value), k.value, end.value,
                                                     val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE))
            return {st, 0};
    }
    return obj;
}

// The element's animations that still play or hold a filled end, in creation order, each its one
// object.
Result<uint64_t> get_animations(DomHost& h, Realm* realm, uint64_t this_v) {
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    if (!out.ok() || !out.value) return {STATUS_NO_MEMORY, 0};
    Node* n = node_of(this_v);
    const uint64_t count = gc::vec_len(h.wanims);
    for (uint64_t i = 0; n && i < count; i++) {
        WebAnim* w = gc::vec_get_ref<WebAnim>(h.wanims, i);
        if (w->target != n) continue;
        if (const uint32_t st = wa_update(h, realm, w)) return {st, 0};
        if (!wa_listed(w)) continue;
        Result<uint64_t> o = wrap_anim(h, realm, w);
        if (!o.ok()) return o;
        if (gc::vec_push(out.value, o.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    Result<JsObj*> a = val::array_new_of(realm, out.value);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

}  // namespace

// ---- Conversions

bool str_is(uint64_t s, const char* text, uint64_t n) {
    if (!val::is_string(s) || val::str_len(s) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(s, i) != uint8_t(text[i])) return false;
    return true;
}

void camel_to_css(uint64_t name, CpBuf& out) {
    mem::cp_clear(out);
    if (!val::is_string(name)) return;
    const uint64_t n = val::str_len(name);
    uint64_t i = 0;
    auto upper = [](uint32_t c) { return c >= 'A' && c <= 'Z'; };
    if (n >= 4 && val::str_at(name, 0) == 'c' && val::str_at(name, 1) == 's' && val::str_at(name, 2) == 's' &&
        upper(val::str_at(name, 3)))
        i = 3;
    for (; i < n; i++) {
        const uint32_t c = val::str_at(name, i);
        if (upper(c)) {
            if (out.len > 0) mem::cp_push(out, '-');
            mem::cp_push(out, c + 32);
        } else {
            mem::cp_push(out, c);
        }
    }
}

uint32_t wanim_direction(uint64_t v) {
    switch (val::str_len(v)) {
        case 7: return 1;
        case 9: return 2;
        case 17: return 3;
        default: return 0;
    }
}

uint32_t wanim_fill(uint64_t v) {
    const uint64_t n = val::str_len(v);
    if (n == 8) return 1;
    if (n == 9) return 2;
    if (n == 4 && val::str_at(v, 0) == 'b') return 3;
    return 0;
}

uint32_t wanim_composite(uint64_t v) {
    const uint64_t n = val::str_len(v);
    if (n == 3 && val::str_at(v, 0) == 'a') return 1;
    if (n == 10 && val::str_at(v, 0) == 'a') return 2;
    return 0;
}

Result<double> wanim_num(Realm* realm, uint64_t v, double dflt) {
    if (val::is_undefined(v)) return {STATUS_OK, dflt};
    Result<uint64_t> x = interp::to_number(realm, v);
    if (!x.ok()) return {x.status, dflt};
    double d;
    __builtin_memcpy(&d, &x.value, 8);
    return {STATUS_OK, d == d ? d : dflt};
}

uint32_t wanim_easing(DomHost& h, Realm* realm, uint64_t v, WaEasing& out) {
    (void)realm;
    out = easing_linear();
    if (!val::is_string(v)) return STATUS_OK;
    LiveCtx* lv = static_cast<LiveCtx*>(h.live_page);
    if (!lv || !wanim_engine().timing_value) return STATUS_OK;
    Cp text;
    push_ascii(text.b, "animation-timing-function: ", 27);
    push_str(text.b, v);
    mem::cp_push(text.b, ';');
    Result<DeclVec*> d = live::live_decls_from_text(lv, text.b.ptr, text.b.len);
    if (!d.ok()) return d.status;
    if (gc::vec_len(d.value) == 0) return STATUS_OK;
    (void)wanim_engine().timing_value(gc::vec_get_ref<Decl>(d.value, 0)->value, out);
    return STATUS_OK;
}

// The document's list: at its bound, or at the element's, the animations getAnimations no longer
// lists leave it; when it is still full the new animation works but getAnimations does not list it.
uint32_t wanim_register(DomHost& h, WebAnim* w) {
    if (!h.wanims) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        h.wanims = v.value;
    }
    auto for_elem = [&]() {
        uint64_t c = 0;
        for (uint64_t i = 0; i < gc::vec_len(h.wanims); i++)
            if (gc::vec_get_ref<WebAnim>(h.wanims, i)->target == w->target) c++;
        return c;
    };
    if (gc::vec_len(h.wanims) >= WA_DOC_MAX || for_elem() >= WA_ELEM_MAX) {
        uint64_t kept = 0;
        for (uint64_t i = 0; i < gc::vec_len(h.wanims); i++) {
            WebAnim* a = gc::vec_get_ref<WebAnim>(h.wanims, i);
            if (wa_listed(a)) gc::vec_set(h.wanims, kept++, reinterpret_cast<uint64_t>(a));
        }
        gc::vec_truncate(h.wanims, kept);
        if (gc::vec_len(h.wanims) >= WA_DOC_MAX || for_elem() >= WA_ELEM_MAX) return STATUS_OK;
    }
    return gc::vec_push_ref(h.wanims, w);
}

Result<uint64_t> wanim_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    if (id == NID_ANIMATE) return animate(h, realm, this_v, args);
    if (id == NID_GET_ANIMATIONS) return get_animations(h, realm, this_v);
    return anim_member(h, realm, id, this_v, args);
}

void wanim_bind() {
    family_set(FAM_ANIMATION, &wanim_fn);
    StyleSlots s = style_slots();
    s.anim_install = &anim_install_impl;
    style_slots_set(s);
}

}  // namespace domjs
