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

// Two kinds of source are tried: first the finder the page has set up for images, then the canvas
// registry. A false result makes draw_image end quietly. The out record is filled in after the
// image has proved to have pixels, so a failed search leaves it as it was.
bool quelle_finden(Medienwirt& m, Realm* realm, uint64_t v, Quelle* out) {
    if (BildQuelleFn fn = bild_quelle()) {
        BildQuelle q{};
        if (fn(m, realm, v, &q)) {
            // A source the finder knows but that has no usable pixels ends the search here; it is
            // not looked up again as a canvas.
            if (!q.image || !q.image->pixels || !q.image->ok) return false;
            out->image = q.image;
            out->width = q.width;
            out->height = q.height;
            out->taints = false;
            // Pixels of another origin taint the canvas unless the server approved their use.
            // The document's address is known once its set-up ends, after the installation.
            if (!m.document.valid && m.host && m.host->doc_address.len)
                (void)media_set_document_bytes(m, m.host->doc_address.ptr, m.host->doc_address.len);
            // With CORS approval the two addresses are not compared at all and the canvas keeps
            // its present state.
            if (!q.cors_ok) {
                Url u;
                url::url_new(u);
                // The address is read relative to the document, so a relative one takes on the
                // document's origin. An empty address counts as not parsed.
                const bool parsed = q.final_url_n && url::url_parse_rel(&m.document, q.final_url, q.final_url_n, u);
                // Doubt is decided against the script: an address that does not parse or a
                // document without a valid address taints just as a foreign origin does.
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
    // The taint passes on from canvas to canvas. If a tainted canvas A is drawn onto B, B is
    // tainted too; otherwise a script could read A's pixels by way of B.
    for (uint64_t s = 0; s < SLOTS; s++)
        if (m.belegt[s] && cvreg::find_cv(&m.canvas[s]) == i) out->taints = !origin_clean(m, int64_t(s));
    return true;
}

// Each side checked on its own before the product: a rectangle of w x h pixels within the bound.
bool groesse_ok(double w, double h, uint64_t* wi, uint64_t* hi) {
    // The comparisons with 1 are negated so that NaN fails them as well. The upper bounds make the
    // casts below well defined, since converting a double too large for uint64_t is undefined. A
    // side of 0.5 is refused, and 2.7 becomes 2.
    if (!(w >= 1) || !(h >= 1) || w > double(PIXELS_MAX) || h > double(PIXELS_MAX)) return false;
    *wi = uint64_t(w);
    *hi = uint64_t(h);
    uint64_t px;
    // Two sides can each lie within the bound while their product does not, so the product is
    // tested again, with its overflow caught.
    return !__builtin_mul_overflow(*wi, *hi, &px) && px <= PIXELS_MAX;
}

// Turns a value already in hand into a double; small integers and numbers skip the interpreter.
// The general conversion can run script and throw, in which case the result is 0 and the status
// may still be STATUS_OK. Callers therefore test both the status and interp::abrupt.
Result<double> zahl_von(Realm* realm, uint64_t v) {
    if (val::is_smi(v)) return {STATUS_OK, val::smi_f64(v)};
    if (val::is_number(v)) return {STATUS_OK, val::num_value(v)};
    Result<uint64_t> r = interp::to_number(realm, v);
    double d = 0;
    // to_number hands back the double as its raw 64 bits, so the bits are copied and not converted
    // as an integer.
    if (r.ok() && !interp::abrupt(realm)) __builtin_memcpy(&d, &r.value, 8);
    return {r.status, d};
}

// The property may be a getter written in script, so callers check interp::abrupt after this as
// well as the status.
Result<uint64_t> prop(Realm* realm, uint64_t obj, const char* name, uint64_t n) {
    Result<uint64_t> k = domjs::key_ascii_dom(realm, name, n);
    if (!k.ok()) return k;
    return interp::get_prop(realm, obj, k.value);
}

// Argument i as a WebIDL [EnforceRange] long: a number that is not finite or lies outside the
// long range throws the TypeError. ok 0 when the call has thrown.
Result<uint8_t> lang(Realm* realm, Args* args, uint64_t i, int64_t* out) {
    Result<double> r = zahl(realm, args, i);
    if (!r.ok() || interp::abrupt(realm)) return {r.status, 0};
    // The fraction goes before the range test: 2147483647.9 becomes 2147483647 and passes, while
    // 2147483648 throws.
    const double d = std::trunc(r.value);
    // Written as a negated range so that NaN, which fails both comparisons, lands in the error
    // branch together with the infinities.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        Result<uint64_t> t = type_err(realm, "The value is not a finite number in the range of a long.", 56);
        return {t.status, 0};
    }
    *out = int64_t(d);
    return {STATUS_OK, 1};
}

// Reads n arguments starting at number from into out[0] onwards. It stops at the first one that
// throws, so the conversions of later arguments do not run.
Result<uint8_t> langs(Realm* realm, Args* args, uint64_t from, uint64_t n, int64_t* out) {
    for (uint64_t i = 0; i < n; i++) {
        Result<uint8_t> r = lang(realm, args, from + i, &out[i]);
        if (!r.ok() || !r.value) return r;
    }
    return {STATUS_OK, 1};
}

uint8_t clamp_byte(double d) {
    // The negated test sends NaN to 0 along with the negative numbers; casting NaN to an integer
    // would be undefined.
    if (!(d > 0)) return 0;
    if (d >= 255) return 255;
    return uint8_t(d);
}

}  // namespace

bool origin_clean(const Medienwirt& m, int64_t slot) {
    // The range is tested before the table is indexed, because slot_of_ctx gives -1 for a context
    // that lies outside the slot table.
    return slot < 0 || uint64_t(slot) >= SLOTS || !cvreg::cvreg_tainted(&m.canvas[slot]);
}

Result<uint64_t> draw_image(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    Quelle q{};
    // The source is looked up before the numbers are read, so a source that cannot be drawn ends
    // the call without running their conversions.
    if (!quelle_finden(m, realm, arg(realm, args, 0), &q)) return undef(realm);
    const uint64_t n = interp::args_count(args);
    if (n < 3) return undef(realm);
    double v[8];
    // Counts between the three forms fall back to the next smaller one: four arguments are read as
    // three, and six to eight as five. The numbers begin at argument 1, behind the image.
    const uint64_t reads = n >= 9 ? 8 : n >= 5 ? 4 : 2;
    for (uint64_t i = 0; i < reads; i++) {
        Result<double> r = zahl(realm, args, i + 1);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
        v[i] = r.value;
    }
    // The defaults are the whole source at its own size. For a 40 x 30 image drawn with (image, 5,
    // 6), the source is 0, 0, 40, 30 and the target 5, 6, 40, 30.
    double sx = 0, sy = 0, sw = double(q.width), sh = double(q.height), dx, dy, dw = sw, dh = sh;
    if (n >= 9) {
        // In the long form the source rectangle comes first and the target second, whereas in the
        // five-argument form the first four numbers are already the target.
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
    // The mark does not depend on how much of the image landed on the canvas. From here on
    // get_image_data and toDataURL refuse this canvas with a SecurityError.
    if (q.taints) {
        const int64_t slot = slot_of_ctx(m, &c);
        if (slot >= 0) cvreg::cvreg_taint(&m.canvas[slot]);
    }
    return undef(realm);
}

// Arguments are converted first, then a zero side is refused, then the origin is checked. The
// SecurityError thus comes before a buffer is allocated or a pixel copied.
Result<uint64_t> get_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    int64_t v[4];
    Result<uint8_t> ok = langs(realm, args, 0, 4, v);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    int64_t x = v[0], y = v[1], w = v[2], h = v[3];
    if (w == 0 || h == 0) return dom_err(realm, "IndexSizeError", "The source width or height is 0.");
    if (!origin_clean(m, slot_of_ctx(m, &c)))
        return dom_err(realm, "SecurityError", "The canvas has been tainted by cross-origin data.");
    // A negative side reads the rectangle that ends at the given corner.
    if (w < 0) x += w, w = -w;
    // The sides fit in 32 bits and are held in 64, so negating the smallest long is harmless:
    // -2147483648 becomes 2147483648, which groesse_ok then judges. With x = 10 and w = -4 the
    // rectangle starts at 6 and is 4 wide.
    if (h < 0) y += h, h = -h;
    uint64_t wi, hi;
    if (!groesse_ok(double(w), double(h), &wi, &hi)) return {STATUS_OK, val::realm_null(realm)};
    const uint64_t bytes = wi * hi * 4;
    uint8_t* buf = static_cast<uint8_t*>(mem::heap_alloc(bytes));
    if (!buf) return {STATUS_OK, val::realm_null(realm)};
    ctx::ctx_get_image_data(c, x, y, wi, hi, buf, bytes);
    // neue_bilddaten copies the bytes into an array buffer of its own, so the temporary buffer is
    // freed here whether or not that succeeded.
    Result<uint64_t> r = neue_bilddaten(m, realm, wi, hi, buf);
    mem::heap_free(buf, bytes);
    return r;
}

Result<uint64_t> put_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args) {
    (void)m;
    const uint64_t obj = arg(realm, args, 0);
    if (!val::is_object(obj)) return type_err(realm, "putImageData needs an ImageData", 31);
    // dx, dy and, in the seven-argument form, the dirty rectangle.
    const uint64_t given = interp::args_count(args);
    // The dirty rectangle is taken whole or not at all, so four to six arguments are refused.
    if (given > 3 && given < 7) return domjs::too_few_args(realm, 7);
    int64_t d[6] = {0, 0, 0, 0, 0, 0};
    Result<uint8_t> ok = langs(realm, args, 1, given >= 7 ? 6 : 2, d);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    double wh[2];
    // The sides are read as plain properties, because the argument is checked for being an object
    // and no more. Script can put arbitrary values there, hence the test of both before the buffer
    // size is computed.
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
    // The comparison relies on the order of the kind constants. Int8 is left out because its bytes
    // need clamping: -1 is stored as 255 but has to become 0. An external buffer takes the slow
    // way too.
    const bool fast = ta && typed::ta_kind(ta) <= typed::K_UINT8_CLAMPED && typed::ta_kind(ta) != typed::K_INT8 &&
                      typed::ta_has_elements(ta) && !typed::ab_ist_extern(typed::ta_buffer(ta));
    if (fast) {
        // The bytes of a Uint8ClampedArray or Uint8Array go over as they are; a shorter array
        // leaves zeros.
        const gc::GcVec* store = typed::ab_bytes(typed::ta_buffer(ta));
        // The view may start in the middle of its buffer, so its offset is added, and the copy
        // stops at the shorter of view and image.
        const uint64_t have = typed::ta_len(ta) < count ? typed::ta_len(ta) : count, off = typed::ta_offset(ta);
        for (uint64_t k = 0; k < have; k++) buf[k] = uint8_t(typed::buf_get_byte(store, off + k));
    } else {
        // Each element is fetched like a script property, so a getter or a conversion may throw
        // midway. That is why the exits inside this loop free buf themselves.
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
            // A missing element reads as undefined, converts to NaN and so ends up as 0.
            buf[k] = clamp_byte(r.value);
        }
    }
    // The dirty rectangle, cut to the image data; the whole of it without one.
    int64_t rx = 0, ry = 0, rw = int64_t(w), rh = int64_t(h);
    if (given >= 7) {
        rx = d[2], ry = d[3], rw = d[4], rh = d[5];
        // Negative sides are turned round first, since the cuts below assume a side that runs to
        // the right and down. With x = -3 and a width of 5, the cut at the left edge leaves x = 0
        // and a width of 2.
        if (rw < 0) rx += rw, rw = -rw;
        if (rh < 0) ry += rh, rh = -rh;
        if (rx < 0) rw += rx, rx = 0;
        if (ry < 0) rh += ry, ry = 0;
        if (rx + rw > int64_t(w)) rw = int64_t(w) - rx;
        if (ry + rh > int64_t(h)) rh = int64_t(h) - ry;
    }
    // A rectangle wholly outside comes out with a side of 0 or less: in data 10 wide, x = 12 with
    // width 5 gives 10 - 12 = -2, and nothing is put.
    if (rw > 0 && rh > 0) {
        // The engine gets tightly packed rows. In data 10 wide, a rectangle at 2, 1 with width 3
        // moves pixel 12 to 0 and pixel 22 to 3. A target never lies behind its source, so copying
        // forward from the first row on overwrites no row still to be moved.
        if (rx != 0 || ry != 0 || rw != int64_t(w) || rh != int64_t(h)) {
            // The rows of the rectangle moved together to the front of the buffer.
            for (int64_t row = 0; row < rh; row++)
                mem::mem_copy_forward(buf + uint64_t(row * rw) * 4, buf + (uint64_t(ry + row) * w + uint64_t(rx)) * 4,
                                      uint64_t(rw) * 4);
        }
        // The offset of the rectangle is added to the target, so its pixels land where they would
        // have landed had the whole image been put.
        ctx::ctx_put_image_data(c, d[0] + rx, d[1] + ry, uint64_t(rw), uint64_t(rh), buf, uint64_t(rw * rh) * 4);
    }
    mem::heap_free(buf, count);
    return undef(realm);
}

Result<uint64_t> bilddaten_ctor(Medienwirt& m, Realm* realm, Args* args, uint64_t new_target) {
    if (!val::is_object(new_target)) return type_err(realm, "ImageData must be called with new", 33);
    const uint64_t n = interp::args_count(args);
    if (n < 2) return domjs::too_few_args(realm, 2);
    const uint64_t first = arg(realm, args, 0);
    // The type of the first argument chooses the form: an object has to be the pixel array, and
    // everything else is read as a width.
    if (!val::is_object(first)) {
        // new ImageData(width, height): transparent black.
        int64_t v[2];
        Result<uint8_t> ok = langs(realm, args, 0, 2, v);
        if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
        if (v[0] <= 0 || v[1] <= 0) return dom_err(realm, "IndexSizeError", "The width or height is 0.");
        uint64_t w, h;
        if (!groesse_ok(double(v[0]), double(v[1]), &w, &h))
            return typed::range_err(realm, "The image data is too large.", 28);
        return neue_bilddaten(m, realm, w, h, nullptr);
    }
    // new ImageData(data, width[, height]) over the given Uint8ClampedArray itself.
    JsObj* ta = typed::is_typed_array(first) ? val::as_obj(first) : nullptr;
    if (!ta || typed::ta_kind(ta) != typed::K_UINT8_CLAMPED) return type_err(realm, "The data is not a Uint8ClampedArray.", 36);
    int64_t v[2] = {0, 0};
    Result<uint8_t> ok = langs(realm, args, 1, n >= 3 ? 2 : 1, v);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    const uint64_t len = typed::ta_len(ta);
    if (len == 0 || len % 4 != 0)
        return dom_err(realm, "InvalidStateError", "The data's length is not a non-zero multiple of 4.");
    if (v[0] <= 0) return dom_err(realm, "IndexSizeError", "The width is 0.");
    const uint64_t px = len / 4, w = uint64_t(v[0]);
    // The height follows from the data: 48 bytes are 12 pixels, which a width of 4 makes 3 rows,
    // while a width of 5 leaves 2 pixels over and throws.
    if (px % w != 0) return dom_err(realm, "IndexSizeError", "The data's length is not a multiple of the width.");
    const uint64_t h = px / w;
    // A height that is given serves as a check against the derived one and does not change the
    // size.
    if (n >= 3 && (v[1] <= 0 || uint64_t(v[1]) != h))
        return dom_err(realm, "IndexSizeError", "The height does not match the data.");
    if (px > PIXELS_MAX) return typed::range_err(realm, "The image data is too large.", 28);
    Result<JsObj*> o = val::obj_new_proto(realm, proto_at(m, MP_IMAGE_DATA));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st;
    // The put functions return 0 on success, so the chain stops at the first failure and st holds
    // its status.
    if ((st = put_num(realm, o.value, "width", 5, double(w))) || (st = put_num(realm, o.value, "height", 6, double(h))) ||
        (st = put_obj(realm, o.value, "data", 4, first)))
        return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> neue_bilddaten(Medienwirt& m, Realm* realm, uint64_t width, uint64_t height, const uint8_t* bytes) {
    uint64_t px, count;
    // Too large a size is answered with null and not with an exception; get_image_data passes that
    // on to the script.
    if (__builtin_mul_overflow(width, height, &px) || px > PIXELS_MAX || __builtin_mul_overflow(px, 4, &count))
        return {STATUS_OK, val::realm_null(realm)};
    // The pixels are a Uint8ClampedArray, as scripts expect of ImageData.data.
    Result<JsObj*> ab = typed::ab_new_bytes(realm, count);
    if (!ab.ok() || !ab.value) return {STATUS_NO_MEMORY, 0};
    if (bytes) {
        gc::GcVec* store = typed::ab_bytes(ab.value);
        uint64_t k = 0;
        // Whole words are moved with memcpy, as the source pointer need not be aligned. The count
        // is a multiple of 4, so the second loop has 0 or 4 bytes left: 3 pixels are 12 bytes, one
        // word and 4 single bytes.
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
