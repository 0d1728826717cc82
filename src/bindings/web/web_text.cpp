// Text conversions of the window: atob and btoa over byte strings, TextEncoder (UTF-8 out) and
// TextDecoder (any encoding the encoding floor decodes, with its fatal and ignoreBOM flags). Each
// call converts its whole input; nothing is kept between calls.
#include "bindings/web/web.h"
#include "encoding/charset.h"
#include "js/objects/typed.h"

namespace webjs {

namespace {

// The position of a character is its 6-bit value; m3_b64_wert is the inverse and must agree with
// this order.
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Elements one decode call reads at most from an array of numbers, each a property read that may
// run a getter (a typed array or buffer is bounded by its own length).
constexpr uint64_t ARRAY_BYTES_MAX = uint64_t(1) << 20;

// The argument as a string, or none with the exception pending.
Result<uint64_t> string_arg(Realm* realm, Args* args) {
    // Converting an object may run script, so success has two layers: the status for engine
    // failures, and a pending exception. The latter comes back as STATUS_OK with value 0, which
    // callers turn into undefined.
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return s;
    if (interp::abrupt(realm) || !val::is_string(s.value)) return {STATUS_OK, 0};
    return s;
}

Result<uint64_t> key(Realm* realm, const char* name, uint64_t n) { return domjs::key_ascii_dom(realm, name, n); }

// The UTF-8 bytes of a UTF-16 code point (a lone surrogate is written as U+FFFD); their count.
uint64_t utf8_of(uint32_t cp, uint8_t* out) {
    // Surrogates have no UTF-8 form of their own. The replacement happens before the length is
    // chosen, so a lone one takes three bytes, EF BF BD.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out[0] = uint8_t(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = uint8_t(0xC0 | (cp >> 6));
        out[1] = uint8_t(0x80 | (cp & 0x3F));
        return 2;
    }
    // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
    if (cp < 0x10000) {
        out[0] = uint8_t(0xE0 | (cp >> 12));
        out[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (cp & 0x3F));
        return 3;
    }
    // out needs room for four bytes, the longest form.
    out[0] = uint8_t(0xF0 | (cp >> 18));
    out[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (cp & 0x3F));
    return 4;
}

// The code point that starts at unit i of s, and the units it takes.
uint32_t point_at(uint64_t s, uint64_t n, uint64_t i, uint64_t* used) {
    // Joins a high surrogate with a directly following low one: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, with used set to 2. A surrogate without its partner, also a high one
    // at the very end, is returned as it is for utf8_of to replace.
    const uint32_t u = val::str_at(s, i);
    *used = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
        const uint32_t v = val::str_at(s, i + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
            *used = 2;
            return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        }
    }
    return u;
}

// Reads a boolean property of an object (false for any other value).
Result<bool> flag_of(Realm* realm, uint64_t o, const char* name, uint64_t n) {
    // A missing options argument lands here and counts as false.
    if (!val::is_object(o)) return {STATUS_OK, false};
    Result<uint64_t> k = key(realm, name, n);
    if (!k.ok()) return {k.status, false};
    Result<uint64_t> v = interp::get_prop(realm, o, k.value);
    if (!v.ok()) return {v.status, false};
    // A getter that threw also reads as false, so callers have to check interp::abrupt before they
    // rely on the flag.
    return {STATUS_OK, !interp::abrupt(realm) && interp::to_boolean(realm, v.value)};
}

// Appends the bytes of a buffer source, or of an array of numbers, to b (emptied first).
uint32_t bytes_of(Realm* realm, uint64_t v, Buf& b) {
    // STATUS_OK does not mean that all went well: an exception from a getter or the length limit
    // may be pending, so the caller checks interp::abrupt before it uses b. A value that is not an
    // object leaves b empty.
    b.len = 0;
    JsObj* o = val::as_obj(v);
    if (!o) return STATUS_OK;
    JsObj* buffer = nullptr;
    uint64_t from = 0, count = 0;
    if (o->cls == val::CLS_TYPED_ARRAY) {
        buffer = typed::ta_buffer(o);
        from = typed::ta_offset(o);
        // The length counts elements, the copy below counts bytes: three elements of four bytes
        // each give 12.
        count = typed::ta_len(o) * typed::ta_elem_size(typed::ta_kind(o));
    } else if (o->cls == val::CLS_DATA_VIEW) {
        buffer = typed::ta_buffer(o);
        from = typed::ta_offset(o);
        count = o->length;
    } else if (o->cls == val::CLS_ARRAY_BUFFER) {
        buffer = o;
        count = typed::ab_len(o);
    } else {
        Result<uint64_t> lk = key(realm, "length", 6);
        if (!lk.ok()) return lk.status;
        Result<uint64_t> lv = interp::get_prop(realm, v, lk.value);
        if (!lv.ok()) return lv.status;
        if (interp::abrupt(realm) || o->cls != val::CLS_ARRAY) return STATUS_OK;
        const double len = val::num_value(lv.value);
        // Written as a negation so that NaN is turned away together with 0 and negative lengths.
        if (!(len > 0)) return STATUS_OK;
        // Tested before the reservation, so an array that merely claims a huge length costs
        // neither memory nor property reads.
        if (len > double(ARRAY_BYTES_MAX)) {
            Result<uint64_t> e = interp::throw_error(realm, interp::ERR_RANGE, "the array is too long to decode", 31);
            return e.status;
        }
        const uint64_t n = uint64_t(len);
        mem::buf_reserve(b, n);
        // The outcome of the reservation is read from the capacity; without the room asked for,
        // nothing is pushed.
        if (b.cap < n) return STATUS_NO_MEMORY;
        for (uint64_t i = 0; i < n; i++) {
            Result<val::Key> pk = val::key_for_index(realm, i);
            if (!pk.ok()) return pk.status;
            Result<uint64_t> e = interp::get_prop(realm, v, pk.value);
            if (!e.ok()) return e.status;
            if (interp::abrupt(realm)) return STATUS_OK;
            uint8_t byte = 0;
            if (val::is_number(e.value) || (e.value & 1)) {
                // Keeps the low eight bits of the whole part, so 300 becomes 44 and 65.9 becomes
                // 65. The range test keeps the conversion to a 64-bit integer defined; NaN fails
                // it and leaves 0, as do values that are not numbers.
                const double d = val::num_value(e.value);
                if (d >= 0 && d < 18446744073709551616.0) byte = uint8_t(uint64_t(d) & 0xFF);
            }
            mem::buf_push(b, byte);
        }
        return STATUS_OK;
    }
    // A detached buffer has no bytes left to read and counts as empty input, not as an error.
    if (!buffer || typed::ab_detached(buffer)) return STATUS_OK;
    // A view never reaches past its buffer; the check keeps a shrunk buffer safe all the same.
    const uint64_t have = typed::ab_len(buffer);
    if (from > have) return STATUS_OK;
    // Comparing with the remainder avoids an overflow in from + count. With 10 bytes in the
    // buffer, from 6 and count 8, four bytes are copied.
    if (count > have - from) count = have - from;
    mem::buf_reserve(b, count);
    if (b.cap < count) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < count; i++) mem::buf_push(b, uint8_t(typed::buf_get_byte(typed::ab_bytes(buffer), from + i)));
    return STATUS_OK;
}

// Every refusal of m3_atob goes through here, so scripts see the same exception for each kind of
// bad text.
Result<uint64_t> bad_base64(Realm* realm) {
    return domjs::dom_throw_named(realm, "InvalidCharacterError", 21, "atob: kein gueltiges base64 im Text", 35);
}

// A data property that is writable and configurable but not enumerable.
uint32_t hidden(Realm* realm, JsObj* o, const char* name, uint64_t n, uint64_t value) {
    // Definition bypasses setters and leaves the property out of enumeration, which suits both the
    // underscored state and the visible fields of a decoder.
    Result<uint64_t> k = key(realm, name, n);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

}  // namespace

// Sorts a UTF-16 unit into 0 to 63 for a digit, 64 for whitespace, 65 for the fill and 255 for
// anything else. m3_atob relies on this order: a value below 64 is data, and 64 or more carries no
// bits.
uint32_t m3_b64_wert(uint32_t u) {
    if (u >= 'A' && u <= 'Z') return u - 'A';
    if (u >= 'a' && u <= 'z') return u - 'a' + 26;
    if (u >= '0' && u <= '9') return u - '0' + 52;
    if (u == '+') return 62;
    if (u == '/') return 63;
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f') return 64;
    if (u == '=') return 65;
    return 255;
}

// HTML's forgiving base64: ASCII whitespace anywhere is skipped, one or two "=" may close a text
// whose length is a multiple of four, and anything else outside the alphabet, a fill elsewhere or
// a length that leaves a single character is refused.
Result<uint64_t> m3_atob(WebState& w, Realm* realm, Args* args) {
    Result<uint64_t> s = string_arg(realm, args);
    if (!s.ok() || !s.value) return {s.status, val::realm_undefined(realm)};
    const uint64_t n = val::str_len(s.value);
    // The first pass only checks. Here count covers digits and fills but no whitespace, so the
    // length rules apply to the text as if its blanks were gone.
    uint64_t count = 0, fill = 0;
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t c = m3_b64_wert(val::str_at(s.value, i));
        if (c == 64) continue;
        // A digit after a fill is refused here, which leaves fills only at the end of the text.
        if (c == 255 || (c < 64 && fill > 0)) return bad_base64(realm);
        if (c == 65) fill++;
        count++;
    }
    // "YQ==" passes with count 4 and fill 2, and so does "YQ" without fills. "YQ=" fails because
    // count is 3, and "Y" fails because one digit has just 6 bits and cannot make a byte.
    if ((fill > 0 && (count % 4 != 0 || fill > 2)) || (count - fill) % 4 == 1) return bad_base64(realm);
    CpBuf& out = w.cp;
    mem::cp_clear(out);
    uint32_t acc = 0, bits = 0;
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t c = m3_b64_wert(val::str_at(s.value, i));
        if (c >= 64) continue;
        // At most 6 bits wait here before the next 6 arrive, so the mask drops only bits already
        // written. For "YQ" the values 24 and 16 make 1552 in 12 bits; shifted right by 4 that is
        // 97, the letter a. The 4 bits left over are discarded.
        acc = ((acc << 6) | c) & 0x3FFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            mem::cp_push(out, (acc >> bits) & 0xFF);
        }
    }
    return cp_to_js(realm, out);
}

Result<uint64_t> m3_btoa(WebState& w, Realm* realm, Args* args) {
    Result<uint64_t> s = string_arg(realm, args);
    if (!s.ok() || !s.value) return {s.status, val::realm_undefined(realm)};
    const uint64_t n = val::str_len(s.value);
    // The whole text is checked before any output, because each unit has to stand for exactly one
    // byte.
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(s.value, i) > 255)
            return domjs::dom_throw_named(realm, "InvalidCharacterError", 21, "btoa: Zeichen ueber 255 im Quelltext", 36);
    CpBuf& out = w.cp;
    mem::cp_clear(out);
    // Three bytes, or a shorter rest, become four characters: a text of 4 units needs (4 + 2) / 3
    // * 4 = 8.
    mem::cp_reserve(out, (n + 2) / 3 * 4);
    for (uint64_t i = 0; i < n; i += 3) {
        // k is the number of source units in this group. Missing ones stay zero in v, and their
        // characters are written as "=": "Ma" gives v = 0x4D6100 and so "TWE=".
        const uint64_t k = n - i < 3 ? n - i : 3;
        uint32_t v = val::str_at(s.value, i) << 16;
        if (k > 1) v |= val::str_at(s.value, i + 1) << 8;
        if (k > 2) v |= val::str_at(s.value, i + 2);
        mem::cp_push(out, uint32_t(ALPHABET[(v >> 18) & 63]));
        mem::cp_push(out, uint32_t(ALPHABET[(v >> 12) & 63]));
        mem::cp_push(out, k > 1 ? uint32_t(ALPHABET[(v >> 6) & 63]) : '=');
        mem::cp_push(out, k > 2 ? uint32_t(ALPHABET[v & 63]) : '=');
    }
    return cp_to_js(realm, out);
}

Result<uint64_t> m3_encode(WebState& w, Realm* realm, Args* args) {
    (void)w;
    // The input defaults to the empty string, as the Encoding Standard declares it.
    if (val::is_undefined(arg(realm, args, 0))) {
        Result<JsObj*> ab = typed::ab_make(realm, 0);
        // A result that is ok but null is reported as out of memory, so the caller never receives
        // a null object as a value.
        if (!ab.ok() || !ab.value) return {ab.ok() ? STATUS_NO_MEMORY : ab.status, 0};
        Result<JsObj*> ta = typed::ta_new_on(realm, typed::K_UINT8, ab.value, 0, 0);
        if (!ta.ok() || !ta.value) return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, val::as_value(ta.value)};
    }
    Result<uint64_t> s = string_arg(realm, args);
    if (!s.ok() || !s.value) return {s.status, val::realm_undefined(realm)};
    const uint64_t n = val::str_len(s.value);
    uint8_t b[4];
    uint64_t total = 0;
    // First pass: only the total counts and b is overwritten each time. point_at sets used in the
    // loop body before the step adds it, so the starting 0 never stalls the loop.
    for (uint64_t i = 0, used = 0; i < n; i += used) total += utf8_of(point_at(s.value, n, i, &used), b);
    Result<JsObj*> ab = typed::ab_make(realm, total);
    if (!ab.ok() || !ab.value) return {ab.ok() ? STATUS_NO_MEMORY : ab.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    gc::GcVec* store = typed::ab_bytes(ab.value);
    uint64_t at = 0;
    // The second pass walks the text with the same two functions, so it writes exactly the total
    // bytes the buffer was made for.
    for (uint64_t i = 0, used = 0; i < n; i += used) {
        const uint64_t k = utf8_of(point_at(s.value, n, i, &used), b);
        for (uint64_t j = 0; j < k; j++) typed::buf_set_byte(store, at++, b[j]);
    }
    Result<JsObj*> ta = typed::ta_new_on(realm, typed::K_UINT8, ab.value, 0, total);
    if (!ta.ok() || !ta.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(ta.value)};
}

Result<uint64_t> m3_decoder_new(WebState& w, Realm* realm, JsObj* obj, Args* args) {
    // Encoding number 1 stands when no label is given; m3_decode falls back to the same number.
    uint32_t number = 1;
    const uint64_t label = arg(realm, args, 0);
    if (!val::is_undefined(label)) {
        Result<uint64_t> s = interp::to_string(realm, label);
        if (!s.ok()) return s;
        if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
        const uint64_t n = val::str_len(s.value);
        // The scratch buffer is filled only after to_string, which may run script.
        Buf& b = w.bytes;
        b.len = 0;
        mem::buf_reserve(b, n);
        if (b.cap < n) return {STATUS_NO_MEMORY, 0};
        for (uint64_t i = 0; i < n; i++) {
            const uint32_t u = val::str_at(s.value, i);
            // Units above 255 become 0xFF instead of being cut to their low byte; otherwise U+0175
            // would turn into "u" and could complete a valid label.
            mem::buf_push(b, u < 256 ? uint8_t(u) : uint8_t(0xFF));
        }
        number = charset::encoding_from_label(b.ptr, 0, b.len);
        // An unknown label and a known encoding without a decoder end in the same RangeError.
        if (number == 0 || !charset::encoding_supported(number)) {
            Result<uint64_t> e = interp::throw_error(realm, interp::ERR_RANGE, "The encoding label is not supported", 35);
            return {e.status, val::realm_undefined(realm)};
        }
    }
    const uint64_t opts = arg(realm, args, 1);
    // Both flags are read before w.cp is filled with the name, because a getter may run script
    // that uses the same scratch buffer.
    Result<bool> fatal = flag_of(realm, opts, "fatal", 5);
    if (!fatal.ok()) return {fatal.status, 0};
    Result<bool> bom = flag_of(realm, opts, "ignoreBOM", 9);
    if (!bom.ok()) return {bom.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    CpBuf& name = w.cp;
    mem::cp_clear(name);
    const uint64_t nl = charset::encoding_name_len(number);
    for (uint64_t k = 0; k < nl; k++) {
        uint32_t c = charset::encoding_name_at(number, k);
        // The name is kept in lower case, the form scripts read from the encoding property.
        if (c >= 'A' && c <= 'Z') c += 0x20;
        mem::cp_push(name, c);
    }
    Result<uint64_t> enc = cp_to_js(realm, name);
    if (!enc.ok()) return enc;
    const uint64_t t = val::realm_bool(realm, true), f = val::realm_bool(realm, false);
    // The three underscored properties are what m3_decode reads back; encoding, fatal and
    // ignoreBOM are for scripts to look at. Each step runs only while the earlier ones succeeded,
    // so st keeps the first failure.
    uint32_t st = hidden(realm, obj, "_kodiernr", 9, val::smi_new(number));
    if (st == STATUS_OK) st = hidden(realm, obj, "_fatal", 6, fatal.value ? t : f);
    if (st == STATUS_OK) st = hidden(realm, obj, "_ignoreBOM", 10, bom.value ? t : f);
    if (st == STATUS_OK) st = hidden(realm, obj, "encoding", 8, enc.value);
    if (st == STATUS_OK) st = hidden(realm, obj, "fatal", 5, fatal.value ? t : f);
    if (st == STATUS_OK) st = hidden(realm, obj, "ignoreBOM", 9, bom.value ? t : f);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(obj)};
}

Result<uint64_t> m3_decode(WebState& w, Realm* realm, uint64_t this_v, Args* args) {
    // The settings come from properties of this_v, not from the WebState. A receiver without them
    // decodes with encoding number 1 and both flags off.
    uint32_t number = 1;
    if (val::is_object(this_v)) {
        Result<uint64_t> k = key(realm, "_kodiernr", 9);
        if (!k.ok()) return k;
        Result<uint64_t> v = interp::get_prop(realm, this_v, k.value);
        if (!v.ok()) return v;
        if (!interp::abrupt(realm) && (val::is_number(v.value) || (v.value & 1))) {
            const double d = val::num_value(v.value);
            // The range is tested on the double, before the conversion, so NaN, negative or
            // oversized values keep the default.
            if (d >= 1 && d <= double(charset::ENC_LAST)) number = uint32_t(d);
        }
    }
    Result<bool> fatal = flag_of(realm, this_v, "_fatal", 6);
    if (!fatal.ok()) return {fatal.status, 0};
    Result<bool> ignore = flag_of(realm, this_v, "_ignoreBOM", 10);
    if (!ignore.ok()) return {ignore.status, 0};
    // One check covers all three property reads above, since flag_of reports an exception only as
    // false.
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    if (!charset::encoding_supported(number)) number = 1;
    Buf& b = w.bytes;
    if (const uint32_t st = bytes_of(realm, arg(realm, args, 0), b)) return {st, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    CpBuf& cps = w.cp;
    // The fourth argument is the reverse of ignoreBOM: a script that sets the flag wants the byte
    // order mark kept in the text. The result is zero when the input held invalid data, which
    // matters only in fatal mode.
    const uint64_t clean = charset::encoding_decode(number, b.ptr, b.len, ignore.value ? 0 : 1, cps);
    if (fatal.value && !clean) return type_err(realm, "The encoded data was not valid", 30);
    // Code points past the basic plane become surrogate pairs, in place from the end.
    uint64_t wide = 0;
    // Counts the code points that need a second unit, so the buffer grows once and by exactly that
    // much.
    for (uint64_t i = 0; i < cps.len; i++) wide += cps.ptr[i] > 0xFFFF ? 1 : 0;
    if (wide) {
        const uint64_t n = cps.len;
        mem::cp_reserve(cps, n + wide);
        for (uint64_t i = 0; i < wide; i++) mem::cp_push(cps, 0);
        uint64_t to = n + wide;
        // Working backwards keeps the write position at or above the read position, so no unread
        // code point is overwritten. The low half is stored first because to runs downwards:
        // U+1F600 becomes DE00 and then, one place before it, D83D.
        for (uint64_t i = n; i-- > 0;) {
            const uint32_t c = cps.ptr[i];
            if (c > 0xFFFF) {
                cps.ptr[--to] = 0xDC00 + ((c - 0x10000) & 0x3FF);
                cps.ptr[--to] = 0xD800 + ((c - 0x10000) >> 10);
            } else {
                cps.ptr[--to] = c;
            }
        }
    }
    return cp_to_js(realm, cps);
}

}  // namespace webjs
