// The properties of CanvasRenderingContext2D (fillStyle, lineWidth, font and the rest) and the
// CanvasGradient objects that createLinearGradient and createRadialGradient make.
#include "bindings/canvas/media.h"

namespace mediajs {

namespace {

// Script reads and writes of context properties arrive in stil_fn as numbered natives and are
// turned into calls on the drawing context. Setters convert their argument first and then ignore a
// value they cannot use, leaving the property as it was. A gradient is a script object tied by
// list index to a Verlauf record, which names the canvas slot and the gradient slot inside that
// context. verlauf_neu makes the pair, verlauf_of finds the record again from the object, and
// grad_fn and the fill and stroke setters build on that lookup. Text arguments pass through the
// host's shared scratch buffer and are parsed before another conversion overwrites it.
uint32_t g_verlauf_type = 0;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> text(Realm* realm, const char* s) {
    return domjs::ascii_js(realm, s, __builtin_strlen(s));
}

// Ties a word that script uses to the integer code kept in the drawing state; the tables serve
// both directions, through keyword and word_of.
struct Keyword {
    const char* word;
    int32_t code;
};
// The lengths 5, 6, 3 and 3 of these four tables are repeated in stil_fn, in the getters and in
// the setter, so a new word needs both places changed.
const Keyword ALIGN[] = {{"start", 0}, {"end", 1}, {"left", 2}, {"right", 3}, {"center", 4}};
const Keyword BASELINE[] = {{"alphabetic", 0}, {"top", 1},     {"middle", 2},
                            {"bottom", 3},     {"hanging", 4}, {"ideographic", 5}};
const Keyword CAP[] = {{"butt", 0}, {"round", 1}, {"square", 2}};
const Keyword JOIN[] = {{"miter", 0}, {"round", 1}, {"bevel", 2}};

// The keyword the scratch buffer holds (exactly, as the canvas standard compares), or -1.
int32_t keyword(const Buf& b, const Keyword* k, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t len = __builtin_strlen(k[i].word);
        // The length is compared first, so a longer text that merely starts with a keyword, such
        // as "starting", does not match.
        if (b.len == len && mem::mem_eq(b.ptr, k[i].word, len)) return k[i].code;
    }
    return -1;
}

const char* word_of(const Keyword* k, uint64_t n, int32_t code) {
    for (uint64_t i = 0; i < n; i++)
        if (k[i].code == code) return k[i].word;
    // A code that the table lacks answers the first word, so a getter never returns a null
    // pointer.
    return k[0].word;
}

// The colour text of fillStyle and strokeStyle: #rrggbb when opaque, else rgba(r, g, b, a) with
// the alpha as the shortest decimal that reads back to the same byte.
Result<uint64_t> farbe_text(Realm* realm, uint32_t c) {
    // The longest text is of the form rgba(255, 255, 255, 0.498), 26 bytes, so the array has room
    // to spare.
    uint8_t out[48];
    uint64_t n = 0;
    // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000 is
    // half-transparent red and reads as rgba(255, 0, 0, 0.5).
    const uint32_t a = c >> 24;
    if (a == 255) {
        hex_schreiben(out, c);
        n = 7;
    } else {
        auto put = [&](const char* s) {
            while (*s) out[n++] = uint8_t(*s++);
        };
        auto dec = [&](uint32_t v) {
            uint8_t d[24];
            const uint64_t k = zahl_schreiben(d, v);
            for (uint64_t i = 0; i < k; i++) out[n++] = d[i];
        };
        put("rgba(");
        dec(c >> 16 & 255);
        put(", ");
        dec(c >> 8 & 255);
        put(", ");
        dec(c & 255);
        put(", ");
        // Zero alpha is written as a plain 0, with no decimal point, and skips the search for
        // digits.
        if (a == 0) {
            put("0");
        } else {
            // The fewest digits whose value, scaled to a byte and rounded, is the alpha byte.
            uint32_t digits = 1, scale = 10, f = 0;
            // Alpha 128 stops at one digit: f is 5, and 0.5 scales back to 128. Alpha 127 needs
            // three, since 0.5 and 0.50 both give 128 while 0.498 gives 127. Three digits are
            // enough, because rounding to a thousandth moves the value by at most 0.1275 of a byte
            // step.
            for (; digits <= 3; digits++, scale *= 10) {
                f = uint32_t((double(a) / 255.0) * scale + 0.5);
                if (uint32_t(double(f) / scale * 255.0 + 0.5) == a) break;
            }
            if (digits > 3) digits = 3, scale = 1000, f = uint32_t((double(a) / 255.0) * 1000 + 0.5);
            put("0.");
            uint8_t d[4];
            // Digits are filled in from the right, which keeps leading zeros: alpha 3 has f = 1 at
            // two digits and becomes 0.01, not 0.1.
            for (uint32_t i = 0; i < digits; i++) {
                d[digits - 1 - i] = uint8_t('0' + f % 10);
                f /= 10;
            }
            uint32_t last = digits;
            while (last > 1 && d[last - 1] == '0') last--;
            for (uint32_t i = 0; i < last; i++) out[n++] = d[i];
        }
        put(")");
    }
    return domjs::ascii_js(realm, reinterpret_cast<const char*>(out), n);
}

}  // namespace

uint32_t verlauf_type() {
    // The type is registered on first use and shared by the whole process. Zero means that there
    // is no type yet, so verlauf_neu tests for it before allocating.
    if (g_verlauf_type == 0)
        g_verlauf_type = gc::type_new({"Verlauf", sizeof(Verlauf), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
    return g_verlauf_type;
}

void hex_schreiben(uint8_t out[7], uint32_t colour) {
    static const char H[] = "0123456789abcdef";
    out[0] = '#';
    // Red, green and blue are taken at shifts 16, 8 and 0 and the top byte is ignored: 0xFF3366CC
    // gives #3366cc. Seven bytes are written, with no terminator.
    for (int i = 0; i < 3; i++) {
        const uint32_t byte = colour >> (16 - 8 * i) & 255;
        out[1 + 2 * i] = uint8_t(H[byte >> 4]);
        out[2 + 2 * i] = uint8_t(H[byte & 15]);
    }
}

double schrift_groesse(const uint8_t* p, uint64_t n) {
    uint64_t i = 0;
    // Each number is tried in turn until one is followed directly by px or em. In "italic 700
    // 12.5px Arial" the 700 is followed by a space and passed over, and 12.5 is returned.
    while (i < n) {
        if (p[i] < '0' || p[i] > '9') {
            i++;
            continue;
        }
        double v = 0;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; i++) v = v * 10 + (p[i] - '0');
        if (i < n && p[i] == '.') {
            double scale = 0.1;
            for (i++; i < n && p[i] >= '0' && p[i] <= '9'; i++, scale /= 10) v += (p[i] - '0') * scale;
        }
        if (i + 2 <= n && p[i] == 'p' && p[i + 1] == 'x') return v;
        // An em counts as 16 pixels, so 1.5em gives 24. Text without a size in px or em falls
        // through to 0, which the font setter takes as nothing to set.
        if (i + 2 <= n && p[i] == 'e' && p[i + 1] == 'm') return v * 16;
    }
    return 0;
}

Verlauf* verlauf_of(const Medienwirt& m, uint64_t v) {
    JsObj* o = val::as_obj(v);
    if (!o || !val::obj_is_full(o) || !m.verlaeufe) return nullptr;
    // node is just a number, and another kind of object may hold one that is also a valid index
    // here. The record's pointer back to its object, compared below, is what proves that the value
    // is a gradient.
    const uint64_t i = val::full(o)->node;
    if (i >= gc::vec_len(m.verlaeufe)) return nullptr;
    Verlauf* r = gc::vec_get_ref<Verlauf>(m.verlaeufe, i);
    return r && r->object == o ? r : nullptr;
}

Result<uint64_t> verlauf_neu(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args, Ctx2D& c) {
    Leinwand* lw = leinwand_of(this_v, m);
    if (!lw) return {STATUS_OK, val::realm_null(realm)};
    const bool radial = id == NID_CREATE_RADIAL;
    const uint64_t n = radial ? 6 : 4;
    double v[6];
    // Conversion of the arguments is finished before any value is judged, so an exception thrown
    // by a later argument wins over the error for a bad earlier one.
    for (uint64_t i = 0; i < n; i++) {
        Result<double> r = zahl(realm, args, i);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        v[i] = r.value;
    }
    for (uint64_t i = 0; i < n; i++)
        if (!endlich(v[i])) return type_err(realm, "The gradient's coordinates are not finite.", 42);
    // For a radial gradient the six numbers are x, y and radius of the first circle and then of
    // the second, which puts the radii at 2 and 5.
    if (radial && (v[2] < 0 || v[5] < 0)) return dom_err(realm, "IndexSizeError", "The radius provided is negative.");
    const int64_t slot = radial ? ctx::ctx_create_radial(c, v[0], v[1], v[2], v[3], v[4], v[5])
                                : ctx::ctx_create_linear(c, v[0], v[1], v[2], v[3]);
    // A negative slot means that the context made no gradient, and script gets null instead of an
    // object.
    if (slot < 0) return {STATUS_OK, val::realm_null(realm)};
    Result<JsObj*> o = val::obj_new_proto(realm, proto_at(m, MP_GRADIENT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t type = verlauf_type();
    if (type == 0) return {STATUS_NO_MEMORY, 0};
    Result<Verlauf*> r = gc::make<Verlauf>(type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    gc::set_fresh(r.value, &r.value->object, o.value);
    r.value->canvas_slot = uint64_t(lw->slot);
    r.value->gradient_slot = slot;
    // The index is taken before the push, when the list's length is the position the record is
    // about to get. verlauf_of depends on the two being equal.
    val::full(o.value)->node = gc::vec_len(m.verlaeufe);
    if (gc::vec_push_ref(m.verlaeufe, r.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> grad_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)id;
    Verlauf* g = verlauf_of(m, this_v);
    if (!g) return type_err(realm, "not a CanvasGradient", 20);
    if (interp::args_count(args) < 2) return domjs::too_few_args(realm, 2);
    Result<double> off = zahl(realm, args, 0);
    if (!off.ok() || interp::abrupt(realm)) return {off.status, val::realm_undefined(realm)};
    // Both arguments are converted before the range check, so a throwing colour conversion is
    // reported ahead of an offset out of range.
    Result<uint8_t> t = text_in_scratch(m, realm, arg(realm, args, 1));
    if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
    if (!endlich(off.value)) return type_err(realm, "The offset is not a finite number.", 34);
    if (off.value < 0 || off.value > 1)
        return dom_err(realm, "IndexSizeError", "The offset provided is outside the range 0 to 1.");
    uint32_t colour = 0;
    if (!farbe_lesen(m.scratch.ptr, m.scratch.len, colour))
        return dom_err(realm, "SyntaxError", "The colour provided could not be parsed.");
    // The gradient object can outlive its canvas, so the slot is checked to be in range and in use
    // before its context is touched; otherwise the stop is dropped without an error.
    if (g->canvas_slot >= SLOTS || !m.belegt[g->canvas_slot]) return undef(realm);
    ctx::ctx_gradient_stop(m.ctx[g->canvas_slot], g->gradient_slot, colour, off.value);
    return undef(realm);
}

Result<uint64_t> stil_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Ctx2D* cp = ctx_of_val(this_v, m);
    if (!cp) return type_err(realm, "not a CanvasRenderingContext2D", 30);
    Ctx2D& c = *cp;
    const Zustand& s = ctx::z(c);
    const uint64_t value = arg(realm, args, 0);
    switch (id) {
        case 43100:
        case 43102: {
            // A gradient in use answers its object; a colour its text.
            const int64_t g = id == 43100 ? s.fill_gradient : s.stroke_gradient;
            const int64_t slot = slot_of_ctx(m, cp);
            // A negative gradient number means that a plain colour is set; the search length is
            // then 0 and the colour text is returned. Gradient numbers belong to one context, so
            // the canvas slot has to match as well.
            const uint64_t n = g >= 0 && m.verlaeufe ? gc::vec_len(m.verlaeufe) : 0;
            for (uint64_t i = 0; i < n; i++) {
                const Verlauf* r = gc::vec_get_ref<Verlauf>(m.verlaeufe, i);
                if (r && r->gradient_slot == g && int64_t(r->canvas_slot) == slot) return {STATUS_OK, val::as_value(r->object)};
            }
            return farbe_text(realm, id == 43100 ? s.fill_colour : s.stroke_colour);
        }
        // Getters return straight from the drawing state, without converting an argument.
        case 43104: return num(realm, s.line_width);
        case 43106: return num(realm, s.global_alpha);
        case 43108: return text(realm, "10px sans-serif");
        case 43110: return text(realm, word_of(ALIGN, 5, s.text_align));
        case 43112: return text(realm, word_of(BASELINE, 6, s.text_baseline));
        case 43114: return text(realm, word_of(CAP, 3, s.line_cap));
        case 43116: return text(realm, word_of(JOIN, 3, s.line_join));
        case 43118: return num(realm, s.miter_limit);
        case 43120: return text(realm, "source-over");
        case 43124: return num(realm, s.dash_offset);
        case 43121: return undef(realm);
        case 43105: case 43107: case 43119: case 43125: {
            Result<double> d = zahl(realm, args, 0);
            if (!d.ok() || interp::abrupt(realm)) return {d.status, val::realm_undefined(realm)};
            const double x = d.value;
            // NaN and infinities are ignored without an error, as are the out-of-range values
            // below: a lineWidth of 0 or a globalAlpha of 1.5 leaves the old value. The dash
            // offset may be zero or negative.
            if (!endlich(x)) return undef(realm);
            if (id == 43105 && x > 0) ctx::ctx_set_line_width(c, x);
            if (id == 43107 && x >= 0 && x <= 1) ctx::ctx_set_global_alpha(c, x);
            if (id == 43119 && x > 0) ctx::ctx_set_miter_limit(c, x);
            if (id == 43125) ctx::ctx_set_line_dash_offset(c, x);
            return undef(realm);
        }
        case 43101: case 43103: {
            const bool fill = id == 43101;
            // The gradient test has to precede the text conversion, which would turn the object
            // into a string and try to read that as a colour.
            if (Verlauf* g = verlauf_of(m, value)) {
                // A gradient lives in the context that made it; another context's is not taken.
                if (int64_t(g->canvas_slot) != slot_of_ctx(m, cp)) return undef(realm);
                if (fill) ctx::ctx_use_gradient_fill(c, g->gradient_slot);
                else ctx::ctx_use_gradient_strich(c, g->gradient_slot);
                return undef(realm);
            }
            Result<uint8_t> t = text_in_scratch(m, realm, value);
            if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
            uint32_t colour = 0;
            // Text that does not parse as a colour keeps the current fill or stroke, whereas
            // addColorStop throws a SyntaxError for it.
            if (!farbe_lesen(m.scratch.ptr, m.scratch.len, colour)) return undef(realm);
            if (fill) ctx::ctx_set_fill_farbe(c, colour);
            else ctx::ctx_set_strich_farbe(c, colour);
            return undef(realm);
        }
        case 43109: case 43111: case 43113: case 43115: case 43117: {
            Result<uint8_t> t = text_in_scratch(m, realm, value);
            if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
            if (id == 43109) {
                // Just the size is taken from the font text; a result of 0 leaves the font size
                // alone.
                const double size = schrift_groesse(m.scratch.ptr, m.scratch.len);
                if (size > 0) ctx::ctx_set_font_size(c, size);
                return undef(realm);
            }
            // The id picks the table, the line below its length, and the chain further down the
            // setter. The three have to stay in step, and the last branch of each stands for
            // lineJoin.
            const Keyword* k = id == 43111 ? ALIGN : id == 43113 ? BASELINE : id == 43115 ? CAP : JOIN;
            const uint64_t kn = id == 43111 ? 5 : id == 43113 ? 6 : 3;
            const int32_t code = keyword(m.scratch, k, kn);
            // An unknown word gives -1 and changes nothing, so setting textAlign to "middle" keeps
            // the previous alignment.
            if (code < 0) return undef(realm);
            if (id == 43111) ctx::ctx_set_text_align(c, code);
            else if (id == 43113) ctx::ctx_set_text_baseline(c, code);
            else if (id == 43115) ctx::ctx_set_line_cap(c, code);
            else ctx::ctx_set_line_join(c, code);
            return undef(realm);
        }
        default: return undef(realm);
    }
}

}  // namespace mediajs
