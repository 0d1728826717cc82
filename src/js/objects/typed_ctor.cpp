// The typed-array constructors, the ArrayBuffer natives and the DataView natives.
#include "foundation/math.h"
#include "js/objects/typed.h"

namespace typed {

namespace {

// Turns script arguments into typed arrays, array buffers and data views, and reads or writes the
// bytes behind a data view. An entry point takes an element kind or a native id, converts its
// arguments in order, then builds the object through the shared makers. Failure travels on two
// paths: a status other than STATUS_OK, or a script exception pending in the realm while the
// status is still OK, so conversions are followed by a test of both. Because a conversion can run
// script that detaches a buffer, the view code looks at the buffer after converting.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// Boxes the outcome of a maker. A null object with an OK status also comes back as undefined, so a
// null pointer is not boxed as an object.
Result<uint64_t> obj_result(Realm* realm, const Result<JsObj*>& r) {
    if (!r.ok() || r.value == nullptr) return undef(realm, r.status);
    return {STATUS_OK, val::as_value(r.value)};
}

// A plain call shows up in either of two forms, a zero word or the undefined value; both lead to
// the TypeError of need_new.
bool no_new_target(uint64_t nt) { return nt == 0 || val::is_undefined(nt); }

Result<uint64_t> need_new(Realm* realm) { return type_err(realm, "Constructor requires 'new'", 26); }

// Fills a fresh view with the values of a list, in order; a conversion that throws stops it.
Result<uint64_t> fill_from(Realm* realm, JsObj* ta, gc::GcVec* values) {
    // Writes go up from index 0. When the value at index 2 throws, elements 0 and 1 are already
    // stored, but the half-filled view is dropped and undefined is returned.
    const uint64_t n = gc::vec_len(values);
    for (uint64_t i = 0; i < n; i++) {
        // A false loop_step abandons the fill with undefined and an OK status. The other element
        // loops leave early in the same way.
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        Result<uint8_t> w = ta_set_index(realm, ta, i, gc::vec_get(values, i));
        if (!w.ok() || thrown(realm)) return undef(realm, w.status);
    }
    return {STATUS_OK, val::as_value(ta)};
}

// Builds a view on an existing buffer without copying bytes. a1 is the byte offset, a2 the element
// count; an undefined a2 lets the view run to the end of the buffer.
Result<uint64_t> view_over(Realm* realm, uint64_t kind, JsObj* buf, uint64_t a1, uint64_t a2) {
    const uint64_t size = ta_elem_size(kind);
    // ECMA-262's order: the offset, its alignment, the length, and only then the buffer's state.
    Result<uint64_t> off = interp::to_index(realm, a1);
    if (!off.ok() || thrown(realm)) return undef(realm, off.status);
    const uint64_t offset = off.value;
    // The offset counts bytes but must land on an element boundary: with size 4, offset 8 passes
    // and offset 6 is refused.
    if (offset % size != 0) return range_err(realm, "start offset is not a multiple of size", 38);
    uint64_t length = 0;
    if (!val::is_undefined(a2)) {
        Result<uint64_t> l = interp::to_index(realm, a2);
        if (!l.ok() || thrown(realm)) return undef(realm, l.status);
        length = l.value;
    }
    // The conversions may have run script that detached the buffer.
    if (ab_detached(buf)) return type_err(realm, "ArrayBuffer is detached", 23);
    const uint64_t blen = ab_len(buf);
    if (val::is_undefined(a2)) {
        // With no length given, the buffer must hold whole elements. 16 bytes, offset 4 and size 4
        // give (16 - 4) / 4 = 3 elements. The division is exact because both numbers are multiples
        // of size, and the offset test keeps the subtraction from wrapping.
        if (blen % size != 0) return range_err(realm, "buffer length is not a multiple of size", 39);
        if (offset > blen) return range_err(realm, "start offset is outside the buffer", 34);
        length = (blen - offset) / size;
    } else {
        // The overflow checks keep a huge length from wrapping round to a small end. Offset 8,
        // length 3 and size 4 end at byte 20, which fits a 20-byte buffer but not a 16-byte one.
        uint64_t bytes, end;
        if (__builtin_mul_overflow(length, size, &bytes) || __builtin_add_overflow(offset, bytes, &end) ||
            end > blen)
            return range_err(realm, "view is outside the buffer", 26);
    }
    return obj_result(realm, ta_new_on(realm, kind, buf, offset, length));
}

}  // namespace

// ---- Typed-array constructors ---------------------------------------------------------------------

Result<uint64_t> ta_construct(Realm* realm, uint64_t kind, Args* args, uint64_t new_target) {
    // Refused before any argument is converted, so a call without new runs no user code.
    if (no_new_target(new_target)) return need_new(realm);
    const uint64_t a0 = arg(realm, args, 0);
    // Buffers and typed arrays are objects too, so both tests must come before the general object
    // branch below, which would iterate them instead.
    if (is_array_buffer(a0)) return view_over(realm, kind, val::as_obj(a0), arg(realm, args, 1), arg(realm, args, 2));
    if (is_typed_array(a0)) {
        JsObj* src = val::as_obj(a0);
        const uint64_t n = ta_len(src);
        Result<JsObj*> t = ta_make(realm, kind, n);
        if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
        // When source and target have the same kind the bytes move in one go. Otherwise the loop
        // reads each element as a value and writes it back in the target's kind.
        if (ta_copy_same(t.value, 0, src, 0, n)) return {STATUS_OK, val::as_value(t.value)};
        for (uint64_t i = 0; i < n; i++) {
            if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
            Result<uint64_t> v = ta_get_index(realm, src, i);
            if (!v.ok()) return undef(realm, v.status);
            Result<uint8_t> w = ta_set_index(realm, t.value, i, v.value);
            if (!w.ok()) return undef(realm, w.status);
        }
        return {STATUS_OK, val::as_value(t.value)};
    }
    if (val::is_object(a0)) {
        // The values are gathered before the array exists, since their number is its length.
        // Converting them to elements is left to fill_from.
        Result<gc::GcVec*> vals = interp::iterate_values(realm, a0);
        if (!vals.ok() || thrown(realm)) return undef(realm, vals.status);
        Result<JsObj*> t = ta_make(realm, kind, gc::vec_len(vals.value));
        if (!t.ok() || t.value == nullptr) return undef(realm, t.status);
        return fill_from(realm, t.value, vals.value);
    }
    // What is left is a primitive, taken as an element count. Undefined converts to 0, so new
    // Int8Array() gives an empty array.
    Result<uint64_t> l = interp::to_index(realm, a0);
    if (!l.ok() || thrown(realm)) return undef(realm, l.status);
    return obj_result(realm, ta_make(realm, kind, l.value));
}

// ---- ArrayBuffer ----------------------------------------------------------------------------------

Result<uint64_t> ab_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id == ID_AB_CTOR) {
        if (no_new_target(new_target)) return need_new(realm);
        Result<uint64_t> n = interp::to_index(realm, arg(realm, args, 0));
        if (!n.ok() || thrown(realm)) return undef(realm, n.status);
        return obj_result(realm, ab_make(realm, n.value));
    }
    // isView is called on the constructor, so it has to be answered before the receiver test
    // below.
    if (id == ID_AB_IS_VIEW) {
        const uint64_t v = arg(realm, args, 0);
        return {STATUS_OK, val::realm_bool(realm, is_typed_array(v) || is_data_view(v))};
    }
    if (!is_array_buffer(this_v)) return type_err(realm, "this is not an ArrayBuffer", 26);
    JsObj* ab = val::as_obj(this_v);
    if (id == ID_AB_BYTE_LENGTH) return num(realm, ab_detached(ab) ? 0.0 : double(ab_len(ab)));
    // slice
    const uint64_t len = ab_len(ab);
    // The third and fourth arguments of rel_index are the length and the value for an omitted
    // argument: 0 for the start, the length for the end.
    Result<uint64_t> first = rel_index(realm, arg(realm, args, 0), len, 0);
    if (!first.ok() || thrown(realm)) return undef(realm, first.status);
    Result<uint64_t> last = rel_index(realm, arg(realm, args, 1), len, len);
    if (!last.ok() || thrown(realm)) return undef(realm, last.status);
    // An end before the start gives an empty result; the plain unsigned difference would wrap.
    // With 10 bytes, slice(-4, -1) runs from 6 to 9 and copies 3 bytes, while slice(5, 2) copies
    // none.
    const uint64_t count = last.value > first.value ? last.value - first.value : 0;
    Result<JsObj*> out = ab_new_bytes(realm, count);
    if (!out.ok()) return undef(realm, out.status);
    if (buf_copy(ab_bytes(out.value), 0, ab_bytes(ab), first.value, count)) return {STATUS_OK, val::as_value(out.value)};
    // Taken when buf_copy declines. It moves up to 8 bytes a turn, so 20 bytes go as 8, 8 and 4,
    // and i / 8 gives loop_step a count of turns.
    for (uint64_t i = 0; i < count; i += 8) {
        if (!loop_step(realm, i / 8)) return undef(realm, STATUS_OK);
        const uint64_t n = count - i < 8 ? count - i : 8;
        buf_store(ab_bytes(out.value), i, n, buf_load(ab_bytes(ab), first.value + i, n));
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// ---- DataView ---------------------------------------------------------------------------------------

Result<uint64_t> dv_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id == ID_DV_CTOR) {
        if (no_new_target(new_target)) return need_new(realm);
        const uint64_t b = arg(realm, args, 0);
        if (!is_array_buffer(b)) return type_err(realm, "First argument is not an ArrayBuffer", 36);
        JsObj* buf = val::as_obj(b);
        Result<uint64_t> off = interp::to_index(realm, arg(realm, args, 1));
        if (!off.ok() || thrown(realm)) return undef(realm, off.status);
        // Read after the offset conversion, which may have run script.
        const uint64_t blen = ab_len(buf);
        if (off.value > blen) return range_err(realm, "Start offset is outside the buffer", 34);
        uint64_t length = blen - off.value;
        const uint64_t a2 = arg(realm, args, 2);
        if (!val::is_undefined(a2)) {
            Result<uint64_t> l = interp::to_index(realm, a2);
            if (!l.ok() || thrown(realm)) return undef(realm, l.status);
            // The buffer may have changed length while the conversion ran script.
            const uint64_t now = ab_len(buf);
            // Testing the offset first keeps now - offset from wrapping. With 16 bytes and offset
            // 10, length 6 is accepted and 7 is refused.
            if (off.value > now || l.value > now - off.value) return range_err(realm, "Invalid DataView length", 23);
            length = l.value;
        }
        return obj_result(realm, dv_new_on(realm, buf, off.value, length));
    }
    if (!is_data_view(this_v)) return type_err(realm, "this is not a DataView", 22);
    JsObj* dv = val::as_obj(this_v);
    if (id == ID_DV_BUFFER) {
        JsObj* b = ta_buffer(dv);
        return {STATUS_OK, b ? val::as_value(b) : val::realm_undefined(realm)};
    }
    if (id == ID_DV_BYTE_LENGTH) return num(realm, double(dv->length));
    // The remaining id is the byte offset, which a data view keeps in its node word. dv_access
    // adds its index to the same word.
    return num(realm, double(val::full(dv)->node));
}

// buf_load puts the first byte lowest, so the little-endian value needs no work. For big-endian,
// the 64-bit swap leaves the n bytes at the top and the shift brings them down: n = 2 and 0x1234
// become 0x3412.
uint64_t dv_load(const gc::GcVec* store, uint64_t p, uint64_t n, int little) {
    const uint64_t u = buf_load(store, p, n);
    if (little || n == 1) return u;
    return __builtin_bswap64(u) >> (64 - 8 * n);
}

// The mirror of dv_load. The shift also drops the sign extension of negative integers: -2 with n =
// 2 swaps to 0xFEFF, stored as the bytes FF FE, which is -2 in big-endian order.
void dv_store(gc::GcVec* store, uint64_t p, uint64_t n, uint64_t bits, int little) {
    if (!little && n > 1) bits = __builtin_bswap64(bits) >> (64 - 8 * n);
    buf_store(store, p, n, bits);
}

// Serves the eight getters and eight setters. k indexes the element type in the same order as the
// names the methods are installed under, so both must change together.
Result<uint64_t> dv_access(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    const bool set = id >= ID_DV_SET_FIRST;
    const uint64_t k = set ? id - ID_DV_SET_FIRST : id - ID_DV_GET_FIRST;
    const uint64_t size = dv_size(k);
    if (!is_data_view(this_v)) return type_err(realm, "this is not a DataView", 22);
    JsObj* dv = val::as_obj(this_v);
    Result<uint64_t> idx = interp::to_index(realm, arg(realm, args, 0));
    if (!idx.ok() || thrown(realm)) return undef(realm, idx.status);
    // The flag follows the value in a setter, hence argument 2 there and 1 in a getter. Leaving it
    // out means big-endian, and one-byte types ignore it.
    const int little = size >= 2 && interp::to_boolean(realm, arg(realm, args, set ? 2 : 1));
    JsObj* buf = ta_buffer(dv);
    if (buf == nullptr || ab_detached(buf)) return type_err(realm, "ArrayBuffer is detached", 23);
    // Written as a subtraction that cannot wrap once the first test has passed. In a view of 8
    // bytes a 4-byte access may start at 4 (4 > 4 is false) but not at 5 (4 > 3).
    if (idx.value > dv->length || size > dv->length - idx.value)
        return range_err(realm, "Offset is outside the DataView", 30);
    const uint64_t p = val::full(dv)->node + idx.value;
    if (!set) {
        const uint64_t u = dv_load(ab_bytes(buf), p, size, little);
        double d;
        // Signed types are cut to their width first and then widened with their sign, so byte 0xFF
        // reads as -1 for k = 0 and, through the default case, as 255 for k = 1.
        switch (k) {
        case 0: d = double(int8_t(uint8_t(u))); break;
        case 2: d = double(int16_t(uint16_t(u))); break;
        case 4: d = double(int32_t(uint32_t(u))); break;
        case 6: d = f32_value(uint32_t(u)); break;
        case 7: d = math::math_f64(u); break;
        default: d = double(u); break;
        }
        return num(realm, d);
    }
    Result<uint64_t> nv = interp::to_number(realm, arg(realm, args, 1));
    if (!nv.ok() || thrown(realm)) return undef(realm, nv.status);
    const double n = math::math_f64(nv.value);
    uint64_t bits;
    // Integers are reduced to 32 bits and buf_store keeps the low bytes, so setUint8 with 300
    // stores 44. One path therefore serves signed and unsigned types.
    if (k == 6) bits = f32_bits(n);
    else if (k == 7) bits = nv.value;
    else bits = uint64_t(int64_t(interp::f64_to_int32(n)));
    // The conversion may have run script that detached the buffer.
    buf = ta_buffer(dv);
    if (buf == nullptr || ab_detached(buf)) return undef(realm, STATUS_OK);
    dv_store(ab_bytes(buf), p, size, bits, little);
    return undef(realm, STATUS_OK);
}

}  // namespace typed
