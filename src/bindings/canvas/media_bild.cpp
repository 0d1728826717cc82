// drawImage, getImageData, putImageData and the image data objects, with the origin-clean rule:
// a canvas that drew an image of another origin fetched without CORS approval keeps its pixels
// from scripts.
#include <cmath>

#include "bindings/canvas/cvreg.h"
#include "bindings/canvas/media.h"
#include "js/objects/typed.h"

namespace mediajs {

namespace {

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// The source of a drawImage: an image with its size in CSS pixels, and whether drawing it makes
// the canvas hold pixels scripts may not read.
struct Quelle {
    const Image* image;
    uint64_t width;
    uint64_t height;
    bool taints;
};

bool quelle_finden(Medienwirt& m, Realm* realm, uint64_t v, Quelle* out) {
    if (BildQuelleFn fn = bild_quelle()) {
        BildQuelle q{};
        if (fn(m, realm, v, &q)) {
            if (!q.image || !q.image->pixels || !q.image->ok) return false;
            out->image = q.image;
            out->width = q.width;
            out->height = q.height;
            out->taints = false;
            // Pixels of another origin taint the canvas unless the server approved their use.
            // The document's address is known once its set-up ends, after the installation.
            if (!m.document.valid && m.host && m.host->doc_address.len)
                (void)media_set_document_bytes(m, m.host->doc_address.ptr, m.host->doc_address.len);
            if (!q.cors_ok) {
                Url u;
                url::url_new(u);
                const bool parsed = q.final_url_n && url::url_parse_rel(&m.document, q.final_url, q.final_url_n, u);
                out->taints = !parsed || !m.document.valid || !url::url_origin_same(u, m.document);
                // A data: image is of the document's own origin.
                if (parsed && u.scheme_len == 4 && mem::mem_eq(u.scheme, "data", 4)) out->taints = false;
            }
            return true;
        }
    }
    const Elem* e = domjs::elem_of(v);
    const int64_t i = e ? cvreg::find_el(e) : -1;
    if (i < 0) return false;
    // A canvas drawn onto itself reads the copy taken before the draw.
    cvreg::sync_at(i);
    const Image* im = cvreg::image_at(i);
    if (!im || !im->pixels || !im->ok) return false;
    out->image = im;
    out->width = im->width;
    out->height = im->height;
    out->taints = false;
    for (uint64_t s = 0; s < SLOTS; s++)
        if (m.belegt[s] && cvreg::find_cv(&m.canvas[s]) == i) out->taints = !origin_clean(m, int64_t(s));
    return true;
}

// Each side checked on its own before the product: a rectangle of w x h pixels within the bound.
bool groesse_ok(double w, double h, uint64_t* wi, uint64_t* hi) {
    if (!(w >= 1) || !(h >= 1) || w > double(PIXELS_MAX) || h > double(PIXELS_MAX)) return false;
    *wi = uint64_t(w);
    *hi = uint64_t(h);
    uint64_t px;
    return !__builtin_mul_overflow(*wi, *hi, &px) && px <= PIXELS_MAX;
}

Result<double> zahl_von(Realm* realm, uint64_t v) {
    if (val::is_smi(v)) return {STATUS_OK, val::smi_f64(v)};
    if (val::is_number(v)) return {STATUS_OK, val::num_value(v)};
    Result<uint64_t> r = interp::to_number(realm, v);
    double d = 0;
    if (r.ok() && !interp::abrupt(realm)) __builtin_memcpy(&d, &r.value, 8);
    return {r.status, d};
}

Result<uint64_t> prop(Realm* realm, uint64_t obj, const char* name, uint64_t n) {
    Result<uint64_t> k = domjs::key_ascii_dom(realm, name, n);
    if (!k.ok()) return k;
    return interp::get_prop(realm, obj, k.value);
}

uint8_t clamp_byte(double d) {
    if (!(d > 0)) return 0;
    if (d >= 255) return 255;
    return uint8_t(d);
}

}  // namespace

bool origin_clean(const Medienwirt& m, int64_t slot) {
    return slot < 0 || uint64_t(slot) >= SLOTS || !cvreg::cvreg_tainted(&m.canvas[slot]);
}

Result<uint64_t> draw_image(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    Quelle q{};
    if (!quelle_finden(m, realm, arg(realm, args, 0), &q)) return undef(realm);
    const uint64_t n = interp::args_count(args);
    if (n < 3) return undef(realm);
    double v[8];
    const uint64_t reads = n >= 9 ? 8 : n >= 5 ? 4 : 2;
    for (uint64_t i = 0; i < reads; i++) {
        Result<double> r = zahl(realm, args, i + 1);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        v[i] = r.value;
    }
    double sx = 0, sy = 0, sw = double(q.width), sh = double(q.height), dx, dy, dw = sw, dh = sh;
    if (n >= 9) {
        sx = v[0], sy = v[1], sw = v[2], sh = v[3], dx = v[4], dy = v[5], dw = v[6], dh = v[7];
    } else if (n >= 5) {
        dx = v[0], dy = v[1], dw = v[2], dh = v[3];
    } else {
        dx = v[0], dy = v[1];
    }
    const double all[8] = {sx, sy, sw, sh, dx, dy, dw, dh};
    for (double d : all)
        if (!endlich(d)) return undef(realm);
    ctx::ctx_draw_image(c, q.image, sx, sy, sw, sh, dx, dy, dw, dh);
    if (q.taints) {
        const int64_t slot = slot_of_ctx(m, &c);
        if (slot >= 0) cvreg::cvreg_taint(&m.canvas[slot]);
    }
    return undef(realm);
}

Result<uint64_t> get_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    double v[4];
    for (uint64_t i = 0; i < 4; i++) {
        Result<double> r = zahl(realm, args, i);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        v[i] = r.value;
    }
    for (double d : v)
        if (!endlich(d)) return {STATUS_OK, val::realm_null(realm)};
    double x = std::trunc(v[0]), y = std::trunc(v[1]), w = std::trunc(v[2]), h = std::trunc(v[3]);
    if (w == 0 || h == 0) return dom_err(realm, "IndexSizeError", "The source width or height is 0.");
    if (!origin_clean(m, slot_of_ctx(m, &c)))
        return dom_err(realm, "SecurityError", "The canvas has been tainted by cross-origin data.");
    // A negative side reads the rectangle that ends at the given corner.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    uint64_t wi, hi;
    if (!groesse_ok(w, h, &wi, &hi) || !(x >= -1e15 && x <= 1e15 && y >= -1e15 && y <= 1e15))
        return {STATUS_OK, val::realm_null(realm)};
    const uint64_t bytes = wi * hi * 4;
    uint8_t* buf = static_cast<uint8_t*>(mem::heap_alloc(bytes));
    if (!buf) return {STATUS_OK, val::realm_null(realm)};
    ctx::ctx_get_image_data(c, int64_t(x), int64_t(y), wi, hi, buf, bytes);
    Result<uint64_t> r = neue_bilddaten(m, realm, wi, hi, buf);
    mem::heap_free(buf, bytes);
    return r;
}

Result<uint64_t> put_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    (void)m;
    const uint64_t obj = arg(realm, args, 0);
    if (!val::is_object(obj)) return type_err(realm, "putImageData needs an ImageData", 31);
    double d[2];
    for (uint64_t i = 0; i < 2; i++) {
        Result<double> r = zahl(realm, args, i + 1);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        d[i] = r.value;
    }
    if (!endlich(d[0]) || !endlich(d[1])) return undef(realm);
    double wh[2];
    for (uint64_t i = 0; i < 2; i++) {
        Result<uint64_t> p = prop(realm, obj, i == 0 ? "width" : "height", i == 0 ? 5 : 6);
        if (!p.ok() || interp::abrupt(realm)) return {p.status, val::realm_undefined(realm)};
        Result<double> r = zahl_von(realm, p.value);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        wh[i] = r.value;
    }
    uint64_t w, h;
    if (!endlich(wh[0]) || !endlich(wh[1]) || !groesse_ok(wh[0], wh[1], &w, &h)) return undef(realm);
    Result<uint64_t> data = prop(realm, obj, "data", 4);
    if (!data.ok() || interp::abrupt(realm)) return {data.status, val::realm_undefined(realm)};
    const uint64_t count = w * h * 4;
    uint8_t* buf = static_cast<uint8_t*>(mem::heap_alloc(count));
    if (!buf) return undef(realm);
    JsObj* ta = typed::is_typed_array(data.value) ? val::as_obj(data.value) : nullptr;
    const bool fast = ta && typed::ta_kind(ta) <= typed::K_UINT8_CLAMPED && typed::ta_kind(ta) != typed::K_INT8 &&
                      typed::ta_has_elements(ta) && !typed::ab_ist_extern(typed::ta_buffer(ta));
    if (fast) {
        // The bytes of a Uint8ClampedArray or Uint8Array go over as they are; a shorter array
        // leaves zeros.
        const gc::GcVec* store = typed::ab_bytes(typed::ta_buffer(ta));
        const uint64_t have = typed::ta_len(ta) < count ? typed::ta_len(ta) : count, off = typed::ta_offset(ta);
        for (uint64_t k = 0; k < have; k++) buf[k] = uint8_t(typed::buf_get_byte(store, off + k));
    } else {
        for (uint64_t k = 0; k < count; k++) {
            // Scripts pay for a long array read element by element.
            if (!typed::loop_step(realm, k)) {
                mem::heap_free(buf, count);
                return undef(realm);
            }
            Result<uint64_t> key = interp::to_property_key(realm, val::smi_new(int64_t(k)));
            if (!key.ok()) {
                mem::heap_free(buf, count);
                return key;
            }
            Result<uint64_t> e = interp::get_prop_v(realm, data.value, key.value, data.value);
            if (!e.ok() || interp::abrupt(realm)) {
                mem::heap_free(buf, count);
                return {e.status, val::realm_undefined(realm)};
            }
            Result<double> r = zahl_von(realm, e.value);
            if (!r.ok() || interp::abrupt(realm)) {
                mem::heap_free(buf, count);
                return {r.status, val::realm_undefined(realm)};
            }
            buf[k] = clamp_byte(r.value);
        }
    }
    ctx::ctx_put_image_data(c, int64_t(std::trunc(d[0])), int64_t(std::trunc(d[1])), w, h, buf, count);
    mem::heap_free(buf, count);
    return undef(realm);
}

Result<uint64_t> neue_bilddaten(Medienwirt& m, Realm* realm, uint64_t width, uint64_t height, const uint8_t* bytes) {
    uint64_t px, count;
    if (__builtin_mul_overflow(width, height, &px) || px > PIXELS_MAX || __builtin_mul_overflow(px, 4, &count))
        return {STATUS_OK, val::realm_null(realm)};
    // The pixels are a Uint8ClampedArray, as scripts expect of ImageData.data.
    Result<JsObj*> ab = typed::ab_new_bytes(realm, count);
    if (!ab.ok() || !ab.value) return {STATUS_NO_MEMORY, 0};
    if (bytes) {
        gc::GcVec* store = typed::ab_bytes(ab.value);
        uint64_t k = 0;
        for (; k + 8 <= count; k += 8) {
            uint64_t word;
            __builtin_memcpy(&word, bytes + k, 8);
            typed::buf_store(store, k, 8, word);
        }
        for (; k < count; k++) typed::buf_set_byte(store, k, bytes[k]);
    }
    Result<JsObj*> ta = typed::ta_new_on(realm, typed::K_UINT8_CLAMPED, ab.value, 0, count);
    if (!ta.ok() || !ta.value) return {STATUS_NO_MEMORY, 0};
    Result<JsObj*> o = val::obj_new_proto(realm, proto_at(m, MP_IMAGE_DATA));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st;
    if ((st = put_num(realm, o.value, "width", 5, double(width))) ||
        (st = put_num(realm, o.value, "height", 6, double(height))) ||
        (st = put_obj(realm, o.value, "data", 4, val::as_value(ta.value))))
        return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

}  // namespace mediajs
