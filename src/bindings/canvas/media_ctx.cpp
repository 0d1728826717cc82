// The methods of CanvasRenderingContext2D: the receiver check, the canvas mark, the numbers read
// and checked, then the drawing engine.
#include <cmath>

#include "bindings/canvas/cvreg.h"
#include "bindings/canvas/media.h"
#include "page/live.h"
#include "text/metrics.h"

namespace mediajs {

namespace {

// Ancestors marked at most; a deeper tree has its higher ancestors marked by the next restyle.
constexpr uint64_t MARK_DEPTH_MAX = 100000;
// Also the size of the local arrays in set_line_dash and get_line_dash, so both cap their counts
// at it.
constexpr uint64_t DASH_MAX = 32;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// The arguments each method needs (WebIDL: fewer is a TypeError); 0 for none.
uint64_t needed(uint64_t id, uint64_t given) {
    // The given count matters for setTransform alone; the other answers are fixed. For
    // createImageData this is just the lower limit, and ctx_fn asks for a second argument when the
    // first is not an object.
    switch (id) {
        case NID_FILL_RECT: case NID_CLEAR_RECT: case NID_STROKE_RECT: case NID_RECT: case NID_QUAD_TO:
        case NID_GET_IMAGE_DATA: case NID_CREATE_LINEAR: return 4;
        case NID_MOVE_TO: case NID_LINE_TO: case NID_TRANSLATE: case NID_SCALE: case NID_CREATE_PATTERN:
        case NID_IS_POINT_IN_PATH: case NID_ADD_COLOR_STOP: return 2;
        case NID_ARC: case NID_ARC_TO: return 5;
        case NID_BEZIER_TO: case NID_TRANSFORM: case NID_CREATE_RADIAL: return 6;
        case NID_ELLIPSE: return 7;
        case NID_ROTATE: case NID_MEASURE_TEXT: case NID_SET_LINE_DASH: return 1;
        case NID_FILL_TEXT: case NID_STROKE_TEXT: case NID_DRAW_IMAGE: case NID_PUT_IMAGE_DATA: return 3;
        // setTransform() alone resets; a matrix takes all six numbers.
        case NID_SET_TRANSFORM: return given == 0 ? 0 : 6;
        // createImageData(imagedata) or createImageData(width, height).
        case NID_CREATE_IMAGE_DATA: return 1;
        default: return 0;
    }
}

// Reads arguments 0 to n - 1 as numbers into out; false when a conversion threw or failed.
bool zahlen(Realm* realm, Args* args, uint64_t n, double* out, uint32_t* status) {
    // Arguments are converted from left to right, as script can observe, and reading stops at the
    // first that throws. After a throw the status may still be STATUS_OK, so callers go by the
    // false result.
    for (uint64_t i = 0; i < n; i++) {
        Result<double> r = zahl(realm, args, i);
        *status = r.status;
        if (!r.ok() || interp::abrupt(realm)) return false;
        out[i] = r.value;
    }
    return true;
}

bool alle_endlich(const double* v, uint64_t n) {
    // Canvas methods ignore a call with an infinite or NaN number and do not throw, so the callers
    // skip the drawing when this is false.
    for (uint64_t i = 0; i < n; i++)
        if (!endlich(v[i])) return false;
    return true;
}

// The fill rule of fill and clip: even-odd for the text "evenodd" in any case, nonzero otherwise.
Result<uint8_t> regel(Medienwirt& m, Realm* realm, Args* args) {
    if (interp::args_count(args) == 0) return {STATUS_OK, 0};
    Result<uint8_t> t = text_in_scratch(m, realm, arg(realm, args, 0));
    // The value 2 stands for a failed conversion, next to the rules 0 and 1, so that the caller
    // can tell a throw from a rule even when the status is fine.
    if (!t.ok() || !t.value) return {t.status, 2};
    return {STATUS_OK, uint8_t(passt(m.scratch, "evenodd") ? 1 : 0)};
}

// The advance of the UTF-8 text at the context's font size, in the font set's default face (an
// em for each character without a set).
double text_breite(const Ctx2D& c, const uint8_t* p, uint64_t n) {
    const FontReq req{};
    const double size = ctx::z(c).font_size;
    double w = 0;
    for (uint64_t i = 0; i < n;) {
        uint32_t cp = p[i];
        // The lead byte gives the length of the sequence. If the text ends early the length is cut
        // to what is left, so no byte past the end is read, and the loop still moves on by at
        // least one.
        uint64_t len = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : cp < 0xF0 ? 3 : 4;
        if (i + len > n) len = n - i;
        if (len > 1) {
            // The mask removes the length bits of the lead byte. For C3 A9 the length is 2 and the
            // mask 0x1F, leaving 3; then 3 << 6 | 0x29 gives 0xE9.
            cp &= 0xFF >> (len + 1);
            for (uint64_t k = 1; k < len; k++) cp = cp << 6 | (p[i + k] & 0x3F);
        }
        i += len;
        // The advances are simply added up, character by character, with no adjustment between
        // neighbours.
        w += metrics::fm_advance(c.fonts, req, cp, size);
    }
    return w;
}

Result<uint64_t> measure(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    Result<uint8_t> t = text_in_scratch(m, realm, arg(realm, args, 0));
    if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
    // The width is taken straight after the conversion, while scratch still holds the text.
    const double w = text_breite(c, m.scratch.ptr, m.scratch.len);
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const struct {
        const char* name;
        double v;
    } F[] = {{"width", w},
             {"actualBoundingBoxLeft", 0},
             {"actualBoundingBoxRight", w},
             {"actualBoundingBoxAscent", 0},
             {"actualBoundingBoxDescent", 0}};
    for (const auto& f : F) {
        Result<uint64_t> v = num(realm, f.v);
        if (!v.ok()) return {v.status, 0};
        Result<uint64_t> k = domjs::key_ascii_dom(realm, f.name, __builtin_strlen(f.name));
        if (!k.ok()) return k;
        // The entries become ordinary properties that script can change, list and delete.
        if (const uint32_t st = interp::define_value(realm, o.value, k.value, v.value, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE)) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// The whole list is read and checked before the context is touched, so an exception or a bad value
// halfway leaves the old pattern in force.
Result<uint64_t> set_line_dash(Realm* realm, Ctx2D& c, Args* args) {
    const uint64_t list = arg(realm, args, 0);
    // A value that is not an object cannot be a list and is ignored without an exception.
    if (!val::is_object(list)) return undef(realm);
    Result<uint64_t> lk = domjs::key_ascii_dom(realm, "length", 6);
    if (!lk.ok()) return lk;
    Result<uint64_t> lv = interp::get_prop(realm, list, lk.value);
    if (!lv.ok() || interp::abrupt(realm)) return {lv.status, val::realm_undefined(realm)};
    Result<uint64_t> ln = interp::to_number(realm, lv.value);
    if (!ln.ok() || interp::abrupt(realm)) return {ln.status, val::realm_undefined(realm)};
    double d;
    __builtin_memcpy(&d, &ln.value, 8);
    // A length that is negative or not finite counts as an empty list, and a longer one is cut to
    // what v can hold: 40 becomes 32.
    uint64_t n = !endlich(d) || d < 0 ? 0 : d > double(DASH_MAX) ? DASH_MAX : uint64_t(d);
    double v[DASH_MAX];
    for (uint64_t i = 0; i < n; i++) {
        Result<uint64_t> k = interp::to_property_key(realm, val::smi_new(int64_t(i)));
        if (!k.ok()) return k;
        // Elements are read through the property lookup, so array-like objects work as well as
        // arrays, and a getter may throw.
        Result<uint64_t> e = interp::get_prop_v(realm, list, k.value, list);
        if (!e.ok() || interp::abrupt(realm)) return {e.status, val::realm_undefined(realm)};
        Result<uint64_t> en = interp::to_number(realm, e.value);
        if (!en.ok() || interp::abrupt(realm)) return {en.status, val::realm_undefined(realm)};
        __builtin_memcpy(&d, &en.value, 8);
        // A list with a value that is negative or not finite is ignored whole, as the canvas
        // standard asks.
        if (!endlich(d) || d < 0) return undef(realm);
        v[i] = d;
    }
    // An odd list is repeated to make it even.
    uint64_t total = n;
    // [5, 3, 2] becomes [5, 3, 2, 5, 3, 2]. The second condition keeps the copy inside v: 15
    // values double to 30, but 17 would need 34 places and stay as they are.
    if (n % 2 == 1 && n * 2 <= DASH_MAX) {
        for (uint64_t i = 0; i < n; i++) v[n + i] = v[i];
        total = n * 2;
    }
    // The engine takes the pattern one value at a time, together with its index and the final
    // count.
    for (uint64_t i = 0; i < total; i++) ctx::ctx_set_line_dash(c, i, total, v[i]);
    // For an empty list the loop above makes no call, so this one tells the engine that there are
    // no dashes.
    if (total == 0) ctx::ctx_set_line_dash(c, 0, 0, 0);
    return undef(realm);
}

Result<uint64_t> get_line_dash(Realm* realm, Ctx2D& c) {
    const Zustand& s = ctx::z(c);
    uint64_t vals[DASH_MAX];
    // The count is capped because vals has a fixed size.
    const uint64_t n = s.dash_count <= DASH_MAX ? s.dash_count : DASH_MAX;
    for (uint64_t i = 0; i < n; i++) {
        Result<uint64_t> v = num(realm, s.dash[i]);
        if (!v.ok()) return v;
        vals[i] = v.value;
    }
    // Script gets a new array on every call, so changing it does not change the context's pattern.
    Result<JsObj*> a = val::array_new_from(realm, vals, n, n);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

}  // namespace

void leinwand_markieren(Medienwirt& m, Leinwand* lw) {
    if (!lw) return;
    // The registry is told that the pixels have changed, provided the record still names a valid
    // slot.
    if (lw->slot >= 0 && uint64_t(lw->slot) < SLOTS) cvreg::cvreg_dirty(&m.canvas[lw->slot]);
    Node* e = lw->element;
    if (!e) return;
    node::node_mark(e, live::M_STYLE);
    // The walk stops at the first ancestor that already carries the mark, because whoever set it
    // went on upwards from there. Repeated drawing on one canvas therefore costs little.
    uint64_t steps = 0;
    for (Node* p = e->parent; p && !(p->marks & live::M_STYLE_BELOW) && steps < MARK_DEPTH_MAX; p = p->parent, steps++)
        p->marks |= live::M_STYLE_BELOW;
    // The page shows the new pixels at its next update.
    if (m.host) m.host->change_count++;
}

// Stronger than leinwand_markieren: it asks for layout as well as style, since the canvas may have
// a new size or has just got its surface.
void umbau_markieren(Medienwirt& m, Elem* e) {
    if (!e) return;
    // The canvas's box is made again, so that it takes the registry's image and size.
    e->marks |= live::M_STYLE | live::M_LAYOUT | live::M_CHANGED;
    if (e->parent) e->parent->marks |= live::M_LAYOUT | live::M_CHANGED;
    uint64_t steps = 0;
    for (Node* p = e->parent; p && steps < MARK_DEPTH_MAX; p = p->parent, steps++) {
        // Both bits must be present before the walk may stop. leinwand_markieren sets the style
        // bit alone, so an ancestor with just that bit says nothing about layout marks further up.
        if ((p->marks & (live::M_STYLE_BELOW | live::M_LAYOUT_BELOW)) == (live::M_STYLE_BELOW | live::M_LAYOUT_BELOW))
            break;
        p->marks |= live::M_STYLE_BELOW | live::M_LAYOUT_BELOW;
    }
    if (m.host) m.host->change_count++;
}

// The receiver and the argument count are checked before anything is converted. Then the leading
// numbers are read in one place and the second switch acts on them; methods whose arguments are
// not plain numbers read their own.
Result<uint64_t> ctx_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Ctx2D* cp = ctx_of_val(this_v, m);
    if (cp && interp::args_count(args) < needed(id, interp::args_count(args)))
        return domjs::too_few_args(realm, needed(id, interp::args_count(args)));
    if (!cp) return type_err(realm, "not a CanvasRenderingContext2D", 30);
    Ctx2D& c = *cp;
    m.drawn++;
    // The mark is set before the method runs, so it also falls on calls that go on to throw, are
    // ignored or change no pixel, such as save.
    leinwand_markieren(m, leinwand_of(this_v, m));
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t st = STATUS_OK;
    // The count of numbers each method reads first, in argument order.
    uint64_t n = 0;
    // Methods that start with a text, an image or an object are missing here on purpose: their
    // conversions have to follow argument order.
    switch (id) {
        case NID_FILL_RECT: case NID_CLEAR_RECT: case NID_STROKE_RECT: case NID_RECT: case NID_QUAD_TO: n = 4; break;
        case NID_MOVE_TO: case NID_LINE_TO: case NID_TRANSLATE: case NID_SCALE: n = 2; break;
        case NID_ARC: case NID_ARC_TO: n = 5; break;
        case NID_BEZIER_TO: case NID_TRANSFORM: n = 6; break;
        case NID_ELLIPSE: n = 7; break;
        case NID_ROTATE: n = 1; break;
        case NID_SET_TRANSFORM: n = interp::args_count(args) == 0 ? 0 : 6; break;
        default: n = 0;
    }
    // All the numbers are converted before the engine is called, so an exception leaves the path
    // and the drawing state as they were.
    if (n && !zahlen(realm, args, n, v, &st)) return {st, val::realm_undefined(realm)};
    switch (id) {
        case NID_FILL_RECT:
            if (alle_endlich(v, 4)) ctx::ctx_fill_rect(c, v[0], v[1], v[2], v[3]);
            return undef(realm);
        case NID_CLEAR_RECT:
            if (alle_endlich(v, 4)) ctx::ctx_clear_rect(c, v[0], v[1], v[2], v[3]);
            return undef(realm);
        case NID_STROKE_RECT:
            if (alle_endlich(v, 4)) ctx::ctx_stroke_rect(c, v[0], v[1], v[2], v[3]);
            return undef(realm);
        case NID_BEGIN_PATH: ctx::ctx_begin_path(c); return undef(realm);
        case NID_MOVE_TO:
            if (alle_endlich(v, 2)) ctx::ctx_move_to(c, v[0], v[1]);
            return undef(realm);
        case NID_LINE_TO:
            if (alle_endlich(v, 2)) ctx::ctx_line_to(c, v[0], v[1]);
            return undef(realm);
        case NID_CLOSE_PATH: ctx::ctx_close_path(c); return undef(realm);
        case NID_FILL:
        case NID_CLIP: {
            // The rule is settled first, since converting it may throw and the path must not be
            // filled or clipped then.
            Result<uint8_t> r = regel(m, realm, args);
            if (!r.ok() || r.value == 2) return {r.status, val::realm_undefined(realm)};
            if (id == NID_FILL) ctx::ctx_fill(c, r.value);
            else ctx::ctx_clip(c, r.value);
            return undef(realm);
        }
        case NID_STROKE: ctx::ctx_stroke(c); return undef(realm);
        case NID_ARC: {
            if (!alle_endlich(v, 5)) return undef(realm);
            const bool ccw = interp::args_count(args) > 5 && interp::to_boolean(realm, arg(realm, args, 5));
            // Tested after the check for finite numbers, so a NaN radius makes the call a no-op
            // while -1 throws.
            if (v[2] < 0) return dom_err(realm, "IndexSizeError", "The radius provided is negative.");
            ctx::ctx_arc(c, v[0], v[1], v[2], v[3], v[4], ccw);
            return undef(realm);
        }
        case NID_ARC_TO:
            if (!alle_endlich(v, 5)) return undef(realm);
            if (v[4] < 0) return dom_err(realm, "IndexSizeError", "The radius provided is negative.");
            ctx::ctx_arc_to(c, v[0], v[1], v[2], v[3], v[4]);
            return undef(realm);
        case NID_RECT:
            if (alle_endlich(v, 4)) ctx::ctx_rect(c, v[0], v[1], v[2], v[3]);
            return undef(realm);
        case NID_BEZIER_TO:
            if (alle_endlich(v, 6)) ctx::ctx_bezier_to(c, v[0], v[1], v[2], v[3], v[4], v[5]);
            return undef(realm);
        case NID_QUAD_TO:
            if (alle_endlich(v, 4)) ctx::ctx_quad_to(c, v[0], v[1], v[2], v[3]);
            return undef(realm);
        case NID_ELLIPSE: {
            if (!alle_endlich(v, 7)) return undef(realm);
            // The direction is the eighth argument, behind the seven numbers; left out, it means
            // clockwise. The engine's function takes it first.
            const bool ccw = interp::args_count(args) > 7 && interp::to_boolean(realm, arg(realm, args, 7));
            if (v[2] < 0 || v[3] < 0) return dom_err(realm, "IndexSizeError", "The radius provided is negative.");
            ctx::ctx_ellipse(c, ccw, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
            return undef(realm);
        }
        case NID_SAVE: ctx::ctx_save(c); return undef(realm);
        case NID_RESTORE: ctx::ctx_restore(c); return undef(realm);
        case NID_TRANSLATE:
            if (alle_endlich(v, 2)) ctx::ctx_translate(c, v[0], v[1]);
            return undef(realm);
        case NID_SCALE:
            if (alle_endlich(v, 2)) ctx::ctx_scale(c, v[0], v[1]);
            return undef(realm);
        case NID_ROTATE:
            if (alle_endlich(v, 1)) ctx::ctx_rotate(c, v[0]);
            return undef(realm);
        case NID_TRANSFORM:
            if (alle_endlich(v, 6)) ctx::ctx_transform(c, v[0], v[1], v[2], v[3], v[4], v[5]);
            return undef(realm);
        case NID_SET_TRANSFORM:
            // Here n is 0 just when setTransform was called without arguments, which is the form
            // that resets.
            if (n == 0) ctx::ctx_reset_transform(c);
            else if (alle_endlich(v, 6)) ctx::ctx_set_transform(c, v[0], v[1], v[2], v[3], v[4], v[5]);
            return undef(realm);
        case NID_RESET_TRANSFORM: ctx::ctx_reset_transform(c); return undef(realm);
        case NID_SET_LINE_DASH: return set_line_dash(realm, c, args);
        case NID_GET_LINE_DASH: return get_line_dash(realm, c);
        case NID_FILL_TEXT:
        case NID_STROKE_TEXT: {
            Result<uint8_t> t = text_in_scratch(m, realm, arg(realm, args, 0));
            if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
            // The numbers follow the text's conversion; the scratch buffer keeps the text meanwhile
            // (ToNumber does not write it).
            double xy[2];
            // Argument 0 is the text, so the position is read from arguments 1 and 2.
            for (uint64_t i = 0; i < 2; i++) {
                Result<double> r = zahl(realm, args, i + 1);
                if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
                xy[i] = r.value;
            }
            if (!alle_endlich(xy, 2)) return undef(realm);
            // Text is not drawn on canvases yet: the text and its position are read and checked
            // as for drawing, and nothing is painted.
            return undef(realm);
        }
        case NID_MEASURE_TEXT: return measure(m, realm, c, args);
        case NID_DRAW_IMAGE: return draw_image(m, realm, c, args);
        case NID_GET_IMAGE_DATA: return get_image_data(m, realm, c, args);
        case NID_PUT_IMAGE_DATA: return put_image_data(m, realm, c, args);
        case NID_CREATE_IMAGE_DATA: {
            const uint64_t first = arg(realm, args, 0);
            // With two arguments the size form applies even if the first is an object, which is
            // then converted to a number.
            if (interp::args_count(args) == 1 && val::is_object(first)) {
                // The size of the given image data, its pixels transparent black.
                for (uint64_t i = 0; i < 2; i++) {
                    Result<uint64_t> k = domjs::key_ascii_dom(realm, i ? "height" : "width", i ? 6 : 5);
                    if (!k.ok()) return k;
                    Result<uint64_t> pv = interp::get_prop(realm, first, k.value);
                    if (!pv.ok() || interp::abrupt(realm)) return {pv.status, val::realm_undefined(realm)};
                    Result<uint64_t> nv = interp::to_number(realm, pv.value);
                    if (!nv.ok() || interp::abrupt(realm)) return {nv.status, val::realm_undefined(realm)};
                    // The result of to_number carries the bits of a double, hence the copy. Both
                    // forms leave their sizes in v[0] and v[1] for the shared checks below.
                    __builtin_memcpy(&v[i], &nv.value, 8);
                }
            } else if (interp::args_count(args) < 2) {
                return domjs::too_few_args(realm, 2);
            } else if (!zahlen(realm, args, 2, v, &st)) {
                return {st, val::realm_undefined(realm)};
            }
            // Each side a long ([EnforceRange]), taken by its magnitude; 0 is refused.
            for (uint64_t i = 0; i < 2; i++) {
                // Truncation comes before the zero test, so 0.5 becomes 0 and is refused below.
                // NaN fails the negated range test and throws the TypeError.
                v[i] = std::trunc(v[i]);
                if (!(v[i] >= -2147483648.0 && v[i] <= 2147483647.0))
                    return type_err(realm, "The value is not a finite number in the range of a long.", 56);
            }
            if (v[0] == 0 || v[1] == 0) return dom_err(realm, "IndexSizeError", "The source width or height is 0.");
            // Each side is checked before the product is formed.
            const uint64_t w = uint64_t(std::fabs(v[0])), h = uint64_t(std::fabs(v[1]));
            // The magnitudes are used, so -20 by 10 makes data of 20 x 10. A size within the long
            // range but over the pixel limit is answered with null, not an exception.
            uint64_t px;
            if (w > PIXELS_MAX || h > PIXELS_MAX || __builtin_mul_overflow(w, h, &px) || px > PIXELS_MAX)
                return {STATUS_OK, val::realm_null(realm)};
            return neue_bilddaten(m, realm, w, h, nullptr);
        }
        case NID_CREATE_LINEAR:
        // The numbers have not been read at this point, so verlauf_neu gets the argument list,
        // along with the id that tells linear from radial.
        case NID_CREATE_RADIAL: return verlauf_neu(m, realm, id, this_v, args, c);
        case NID_CREATE_PATTERN: return {STATUS_OK, val::realm_null(realm)};
        case NID_IS_POINT_IN_PATH: return {STATUS_OK, val::realm_bool(realm, 0)};
        default: return undef(realm);
    }
}

}  // namespace mediajs
