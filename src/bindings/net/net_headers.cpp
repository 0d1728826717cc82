// Headers and the header list that every header collection of the network bindings shares: name,
// value, name, value, ... with lower-case names, one pair per name, in insertion order.
//
// What scripts give is checked as fetch does: a name is an HTTP token, a value loses its leading
// and trailing HTTP whitespace and may then hold no NUL, CR or LF, and both are byte strings (no
// code unit above 0xFF); anything else is a TypeError.
#include "bindings/net/net.h"
#include "js/objects/proxy.h"

namespace netjs {

namespace {

// The messages are arrays, not pointers, so that `sizeof X - 1` at a throw gives the length
// without the closing NUL. That length counts bytes, so an "ü" stored as UTF-8 counts twice.
constexpr char NOT_HEADERS[] = "dies ist kein Headers-Objekt";
constexpr char BAD_NAME[] = "ungültiger Name einer Kopfzeile";
constexpr char BAD_VALUE[] = "ungültiger Wert einer Kopfzeile";
constexpr char BAD_PAIR[] = "ein Eintrag der Kopfzeilen braucht genau einen Namen und einen Wert";
constexpr char BAD_INIT[] = "die Kopfzeilen sind weder eine Folge noch ein Verzeichnis";
constexpr char TOO_MANY[] = "zu viele Kopfzeilen";
constexpr char NOT_CALLABLE[] = "der Rückruf von forEach ist keine Funktion";

// STATUS_OK here says nothing about exceptions: for_each and the constructor also answer this
// while an exception is pending, so a caller has to ask threw(realm) as well.
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Separators such as a space, ':', ',', '/' or '"' reach the default and are refused, so
// "content-type" passes as a name while "a b" and "a:b" do not.
bool token_unit(uint32_t c) {
    if (c >= 0x80) return false;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
        case '^': case '_': case '`': case '|': case '~': return true;
        default: return false;
    }
}

// CR and LF count as whitespace here, so at the ends of a value they are cut, while between other
// characters normal_value refuses them. Vertical tab and form feed are not in the set and stay in
// the value.
bool http_ws(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

// The empty string is no valid name. Upper-case letters pass, because lowering comes later, in
// hdr_lower.
bool name_ok(uint64_t s) {
    const uint64_t n = val::str_len(s);
    if (!val::is_string(s) || n == 0) return false;
    for (uint64_t i = 0; i < n; i++)
        if (!token_unit(val::str_at(s, i))) return false;
    return true;
}

// Even indexes hold the lowered names and each value sits one above its name, so walks go in steps
// of 2 and test `i + 1`. The slot can still be 0 on an object that did not come from headers_new;
// hdr_set then creates the list.
gc::GcVec* list_of(const NetObj* h) { return reinterpret_cast<gc::GcVec*>(h->ref4); }

// The value with its leading and trailing HTTP whitespace cut; 0 for a value fetch refuses.
Result<uint64_t> normal_value(Realm* realm, uint64_t s, CpBuf& scratch) {
    // The value 0 with STATUS_OK means "refused" and raises nothing; checked_set turns it into the
    // TypeError. Running out of memory is reported through the status instead.
    if (!val::is_string(s)) return {STATUS_OK, 0};
    // [a, b) is the part that is kept. For the seven units space, tab, 'a', 'b', space, 'c', space
    // the loops stop at a = 2 and b = 6, leaving "ab c". A value of whitespace alone ends with a
    // == b and becomes the empty string, which is accepted.
    uint64_t a = 0, b = val::str_len(s);
    while (a < b && http_ws(val::str_at(s, a))) a++;
    while (b > a && http_ws(val::str_at(s, b - 1))) b--;
    // The check runs on the trimmed range, so a trailing CR LF does no harm but one in the middle
    // refuses the value. A tab inside the value is allowed.
    for (uint64_t i = a; i < b; i++) {
        const uint32_t c = val::str_at(s, i);
        if (c == 0 || c == 0x0A || c == 0x0D || c > 0xFF) return {STATUS_OK, 0};
    }
    // Nothing was cut, so the given string is handed back and no copy is built. The empty string
    // also leaves here.
    if (a == 0 && b == val::str_len(s)) return {STATUS_OK, s};
    // The scratch buffer is the one in Netz that hdr_lower uses too. Each user clears it first and
    // has made its string before returning, so the two may run one after the other but must not be
    // interleaved.
    mem::cp_clear(scratch);
    for (uint64_t i = a; i < b; i++) mem::cp_push(scratch, val::str_at(s, i));
    Result<val::JsStr*> r = val::str_from_units(realm, scratch, 0, mem::cp_len(scratch));
    mem::cp_clear(scratch);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(r.value)};
}

// A checked name and value added to the list; a TypeError (pending, status 0) for refused ones.
uint32_t checked_set(Netz& n, Realm* realm, NetObj* h, uint64_t name, uint64_t value, uint8_t append) {
    // Scripts' names and values have to come through here, because hdr_set stores what it is given
    // without checking it. The name is tested first, so when both are bad the error names the
    // header name.
    if (!name_ok(name)) return type_err(realm, BAD_NAME, sizeof BAD_NAME - 1).status;
    Result<uint64_t> v = normal_value(realm, value, n.scratch_cp);
    if (!v.ok()) return v.status;
    if (v.value == 0) return type_err(realm, BAD_VALUE, sizeof BAD_VALUE - 1).status;
    return hdr_set(n, realm, h, name, v.value, append);
}

// ToString of argument i, checked as a name and lowered; 0 with a pending exception when refused.
Result<uint64_t> lowered_name_arg(Netz& n, Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> s = arg_s(realm, args, i);
    // A throw during the conversion leaves STATUS_OK with value 0, so callers must test the value
    // as well as the status before they search with it.
    if (!s.ok() || threw(realm)) return {s.status, 0};
    if (!name_ok(s.value)) {
        Result<uint64_t> e = type_err(realm, BAD_NAME, sizeof BAD_NAME - 1);
        return {e.status, 0};
    }
    return hdr_lower(realm, s.value, n.scratch_cp);
}

// A converted name and value wait in `pairs` until the whole init is read: the checks of names
// and values come after every conversion, as the init's conversion comes before the fill.
uint32_t push_pair(gc::GcVec* pairs, uint64_t name, uint64_t value) {
    // If the second push fails, a name is left without its value. The callers then give up the
    // whole init, so such a half pair does not reach the header list.
    if (gc::vec_push(pairs, name) != STATUS_OK || gc::vec_push(pairs, value) != STATUS_OK) return STATUS_NO_MEMORY;
    return STATUS_OK;
}

// ToString as a byte string: a code unit above 0xFF is a TypeError (0 answered, pending).
Result<uint64_t> byte_string(Realm* realm, uint64_t v) {
    // The conversion may run script, through a toString method for instance, so both a failed
    // status and a pending exception have to be looked for before the string is used.
    Result<uint64_t> s = interp::to_string(realm, v);
    if (!s.ok() || threw(realm)) return {s.status, 0};
    const uint64_t n = val::str_len(s.value);
    for (uint64_t i = 0; i < n; i++)
        if (val::str_at(s.value, i) > 0xFF) return {type_err(realm, BAD_VALUE, sizeof BAD_VALUE - 1).status, 0};
    return s;
}

// One element of a sequence: itself a sequence of exactly a name and a value.
uint32_t read_pair(Realm* realm, uint64_t e, gc::GcVec* pairs) {
    // Primitives are turned away before any iteration, so an element that is the string "ab" is
    // refused, although a string could be iterated into two items.
    if (!val::is_object(e)) return type_err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, e, &it);
    if (st != STATUS_OK || threw(realm)) return st;
    uint64_t got[2] = {0, 0};
    uint64_t count = 0;
    while (true) {
        uint64_t v = 0;
        Result<uint8_t> step = interp::iter_step(realm, &it, &v);
        // When the step itself fails or throws, the iterator is not closed: closing is for a
        // reader that stops early, not for an iterator that broke off by itself.
        if (!step.ok()) return step.status;
        if (threw(realm)) return STATUS_OK;
        if (!step.value) break;
        // The test stands before the conversion, so a third item is not converted to a string. For
        // ["a", "1", "x"] the third step arrives with count 2 and ends in the error.
        if (count == 2) {
            // A third item: the pair is refused and its iterator closed.
            Result<uint64_t> err = type_err(realm, BAD_PAIR, sizeof BAD_PAIR - 1);
            if (!err.ok()) return err.status;
            return interp::iter_close(realm, &it);
        }
        Result<uint64_t> b = byte_string(realm, v);
        if (!b.ok()) return b.status;
        // The item was read but could not be converted, so the iterator is still open and has to
        // be closed while the exception stays pending.
        if (threw(realm)) return interp::iter_close(realm, &it);
        got[count++] = b.value;
    }
    // The iterator has finished by itself here, with 0, 1 or 2 items read, so there is nothing to
    // close.
    if (count != 2) return type_err(realm, BAD_PAIR, sizeof BAD_PAIR - 1).status;
    return push_pair(pairs, got[0], got[1]);
}

uint32_t read_sequence(Realm* realm, uint64_t init, gc::GcVec* pairs) {
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, init, &it);
    if (st != STATUS_OK || threw(realm)) return st;
    uint64_t count = 0;
    while (true) {
        uint64_t e = 0;
        Result<uint8_t> step = interp::iter_step(realm, &it, &e);
        if (!step.ok()) return step.status;
        if (threw(realm) || !step.value) return STATUS_OK;
        // Elements are counted, not distinct names, so repeats that would later merge into one
        // header use up the limit too. Exactly HEADER_PAIRS_MAX elements pass; the next one stops
        // the reading, which also bounds an iterator that does not end.
        if (++count > HEADER_PAIRS_MAX) {
            Result<uint64_t> err = type_err(realm, TOO_MANY, sizeof TOO_MANY - 1);
            if (!err.ok()) return err.status;
            return interp::iter_close(realm, &it);
        }
        st = read_pair(realm, e, pairs);
        if (st != STATUS_OK) return st;
        // The exception came from the element, not from the outer iterator, which is therefore
        // still open and gets closed.
        if (threw(realm)) return interp::iter_close(realm, &it);
    }
}

// A record: the own enumerable keys in [[OwnPropertyKeys]] order (a Proxy through its traps),
// each with its value; a Symbol key is a TypeError.
uint32_t read_record(Realm* realm, uint64_t init, gc::GcVec* pairs) {
    JsObj* o = val::as_obj(init);
    Result<gc::GcVec*> keys = proxy::im_own_keys(realm, o);
    if (!keys.ok() || !keys.value) return STATUS_NO_MEMORY;
    if (threw(realm)) return STATUS_OK;
    const uint64_t count = gc::vec_len(keys.value);
    // The limit applies to the keys as listed, before non-enumerable ones are dropped, so hidden
    // properties count towards it.
    if (count > HEADER_PAIRS_MAX) return type_err(realm, TOO_MANY, sizeof TOO_MANY - 1).status;
    for (uint64_t i = 0; i < count; i++) {
        const uint64_t key = gc::vec_get(keys.value, i);
        uint64_t has = 0, attrs = 0, value = 0, setter = 0;
        Result<uint8_t> found = proxy::im_get_own(realm, o, key, &has, &attrs, &value, &setter);
        if (!found.ok()) return found.status;
        if (threw(realm)) return STATUS_OK;
        // A key may be gone by now, since a getter or trap run for an earlier key can delete it;
        // it is then skipped like a non-enumerable one. Because this precedes the Symbol test, a
        // non-enumerable Symbol key causes no error.
        if (!found.value || (attrs & val::ATTR_ENUMERABLE) == 0) continue;
        if (val::key_is_symbol(key)) return type_err(realm, BAD_NAME, sizeof BAD_NAME - 1).status;
        Result<uint64_t> name = byte_string(realm, val::key_name_str(realm, key));
        if (!name.ok() || threw(realm)) return name.status;
        // The value is read with an ordinary property get, so getters and Proxy traps run, and not
        // taken from the descriptor above. The name was converted first, so a name with a unit
        // above 0xFF throws before the getter of its value is called.
        Result<uint64_t> v = interp::get_prop(realm, init, key);
        if (!v.ok() || threw(realm)) return v.status;
        Result<uint64_t> vs = byte_string(realm, v.value);
        if (!vs.ok() || threw(realm)) return vs.status;
        if (push_pair(pairs, name.value, vs.value) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

Result<uint64_t> for_each(Netz& n, Realm* realm, NetObj* h, Args* args) {
    (void)n;
    const uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, NOT_CALLABLE, sizeof NOT_CALLABLE - 1);
    const uint64_t this_arg = arg(realm, args, 1);
    // The list is read again before every call: pairs the callback adds are visited, and the list
    // holds at most HEADER_PAIRS_MAX pairs, so the walk ends.
    for (uint64_t i = 0; i + 1 < gc::vec_len(list_of(h)); i += 2) {
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
        gc::GcVec* l = list_of(h);
        // The callback receives value, name and the Headers object, in that order: for the list
        // [a, 1, b, 2] the first call gets (1, a, h).
        if (gc::vec_push(a.value, gc::vec_get(l, i + 1)) != STATUS_OK ||
            gc::vec_push(a.value, gc::vec_get(l, i)) != STATUS_OK || gc::vec_push(a.value, val::as_value(h)) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        // A callback that deletes the pair in hand moves the next one into its place, and the step
        // of 2 passes over it: with [a, 1, b, 2] and i = 0, deleting a leaves [b, 2], and i = 2
        // ends the walk.
        Result<uint64_t> r = interp::call_function(realm, cb, this_arg, a.value);
        if (!r.ok()) return r;
        if (threw(realm)) break;
    }
    return undef(realm);
}

}  // namespace

// Adds 0x20 to the letters A to Z, so 'A' (0x41) becomes 'a' (0x61), and leaves other units alone.
// No locale takes part. The input is not checked, and a new string is built even when nothing
// changes.
Result<uint64_t> hdr_lower(Realm* realm, uint64_t s, CpBuf& scratch) {
    mem::cp_clear(scratch);
    const uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t c = val::str_at(s, i);
        mem::cp_push(scratch, c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
    Result<val::JsStr*> r = val::str_from_units(realm, scratch, 0, mem::cp_len(scratch));
    mem::cp_clear(scratch);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(r.value)};
}

// Answers the index of the name, or the list length when it is absent, so callers test the result
// against vec_len. In [accept, x, host, y], "host" gives 2 and an unknown name gives 4. The
// argument must already be lowered, because the comparison is exact.
uint64_t hdr_find(const NetObj* h, uint64_t lowered) {
    const gc::GcVec* l = list_of(h);
    const uint64_t n = gc::vec_len(l);
    for (uint64_t i = 0; i + 1 < n; i += 2)
        if (val::str_equal(gc::vec_get(l, i), lowered)) return i;
    return n;
}

// With `append` 0 the value replaces the one stored, otherwise it is joined to it; a new name goes
// to the end in both cases. The value must be a checked string. A full list raises a TypeError,
// which stays pending behind the returned status.
uint32_t hdr_set(Netz& n, Realm* realm, NetObj* h, uint64_t name, uint64_t value, uint8_t append) {
    if (!list_of(h)) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        net_set(h, &h->ref4, reinterpret_cast<uint64_t>(v.value));
    }
    Result<uint64_t> low = hdr_lower(realm, name, n.scratch_cp);
    if (!low.ok()) return low.status;
    gc::GcVec* l = list_of(h);
    const uint64_t i = hdr_find(h, low.value);
    if (i < gc::vec_len(l)) {
        if (!append) {
            gc::vec_set(l, i + 1, value);
            return STATUS_OK;
        }
        // Appending "2" to a stored "1" gives "1, 2" in the same slot, so the name keeps its place
        // and the list does not grow.
        Result<uint64_t> sep = ascii(realm, reinterpret_cast<const uint8_t*>(", "), 2);
        if (!sep.ok()) return sep.status;
        Result<val::JsStr*> a = val::str_concat(realm, val::as_str(gc::vec_get(l, i + 1)), val::as_str(sep.value));
        if (!a.ok() || !a.value) return STATUS_NO_MEMORY;
        Result<val::JsStr*> b = val::str_concat(realm, a.value, val::as_str(value));
        if (!b.ok() || !b.value) return STATUS_NO_MEMORY;
        gc::vec_set(l, i + 1, val::as_value(b.value));
        return STATUS_OK;
    }
    // A pair takes two slots, hence the factor 2. Names already present were dealt with above, so
    // they can still be replaced or extended when the list is full.
    if (gc::vec_len(l) >= 2 * HEADER_PAIRS_MAX) return type_err(realm, TOO_MANY, sizeof TOO_MANY - 1).status;
    if (gc::vec_push(l, low.value) != STATUS_OK || gc::vec_push(l, value) != STATUS_OK) return STATUS_NO_MEMORY;
    return STATUS_OK;
}

uint32_t hdr_fill(Netz& n, Realm* realm, NetObj* h, uint64_t init) {
    // Undefined stands for no init and leaves the list as it is. Null is not an object and ends in
    // the TypeError below.
    if (init == val::realm_undefined(realm)) return STATUS_OK;
    if (!val::is_object(init)) return type_err(realm, BAD_INIT, sizeof BAD_INIT - 1).status;
    // A sequence is an object with an iterator; a Headers object without one hands over its
    // pairs; anything else is a record.
    bool sequence = false;
    if (const val::JsSym* it = val::realm_well_known(realm, 0)) {
        Result<uint64_t> m = interp::get_prop(realm, init, val::key_for_symbol(it));
        if (!m.ok() || threw(realm)) return m.status;
        if (m.value != val::realm_undefined(realm) && m.value != val::realm_null(realm)) {
            // An iterator property that is neither undefined nor null but cannot be called is an
            // error; the object is not treated as a record instead.
            if (!val::is_callable(m.value)) return type_err(realm, BAD_INIT, sizeof BAD_INIT - 1).status;
            sequence = true;
        }
    }
    if (!sequence) {
        if (NetObj* other = as_net(init, KIND_HEADERS)) {
            gc::GcVec* l = list_of(other);
            for (uint64_t i = 0; i + 1 < gc::vec_len(l); i += 2) {
                // The source list already has lowered, distinct names and normalised values, so
                // the pairs skip checked_set and `append` can be 0.
                const uint32_t st = hdr_set(n, realm, h, gc::vec_get(l, i), gc::vec_get(l, i + 1), 0);
                if (st != STATUS_OK || threw(realm)) return st;
            }
            return STATUS_OK;
        }
    }
    Result<gc::GcVec*> pairs = gc::vec_new(gc::VEC_REFS);
    if (!pairs.ok() || !pairs.value) return STATUS_NO_MEMORY;
    const uint32_t st = sequence ? read_sequence(realm, init, pairs.value) : read_record(realm, init, pairs.value);
    if (st != STATUS_OK || threw(realm)) return st;
    for (uint64_t i = 0; i + 1 < gc::vec_len(pairs.value); i += 2) {
        // Appending merges names that differ in case: {A: "1", a: "2"} ends as the single pair a
        // with "1, 2". If a pair is refused, those before it are already in `h`.
        const uint32_t s2 = checked_set(n, realm, h, gc::vec_get(pairs.value, i), gc::vec_get(pairs.value, i + 1), 1);
        if (s2 != STATUS_OK || threw(realm)) return s2;
    }
    return STATUS_OK;
}

Result<NetObj*> headers_new(Netz& n, Realm* realm) {
    Result<NetObj*> o = net_obj(n, realm, P_HEADERS, KIND_HEADERS);
    if (!o.ok()) return o;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    net_set(o.value, &o.value->ref4, reinterpret_cast<uint64_t>(v.value));
    return o;
}

Result<uint64_t> headers_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_HEADERS_CTOR) {
        Result<NetObj*> h = headers_new(n, realm);
        if (!h.ok()) return {h.status, 0};
        // Filling can end in a pending exception with STATUS_OK, so both are tested before the new
        // object is given out.
        const uint32_t st = hdr_fill(n, realm, h.value, arg(realm, args, 0));
        if (st != STATUS_OK) return {st, 0};
        if (threw(realm)) return undef(realm);
        return {STATUS_OK, val::as_value(h.value)};
    }
    NetObj* h = as_net(this_v, KIND_HEADERS);
    if (!h) return type_err(realm, NOT_HEADERS, sizeof NOT_HEADERS - 1);
    switch (id) {
        case NID_HEADERS_GET:
        case NID_HEADERS_HAS:
        case NID_HEADERS_DELETE: {
            Result<uint64_t> low = lowered_name_arg(n, realm, args, 0);
            // A refused name leaves with STATUS_OK and its exception pending; the undefined
            // returned with it carries no meaning.
            if (!low.ok() || low.value == 0) return {low.status, val::realm_undefined(realm)};
            gc::GcVec* l = list_of(h);
            const uint64_t i = hdr_find(h, low.value);
            const bool found = i < gc::vec_len(l);
            if (id == NID_HEADERS_GET) return {STATUS_OK, found ? gc::vec_get(l, i + 1) : val::realm_null(realm)};
            if (id == NID_HEADERS_HAS) return {STATUS_OK, val::realm_bool(realm, found)};
            if (found) {
                const uint64_t len = gc::vec_len(l);
                // Moves everything behind the pair down by two slots and then cuts the last two,
                // which keeps the insertion order. Deleting b from [a, 1, b, 2, c, 3] has i = 2
                // and len = 6: j = 2 and 3 copy c and 3 down, and truncating to 4 leaves [a, 1, c,
                // 3].
                for (uint64_t j = i; j + 2 < len; j++) gc::vec_set(l, j, gc::vec_get(l, j + 2));
                gc::vec_truncate(l, len - 2);
            }
            return undef(realm);
        }
        case NID_HEADERS_SET:
        case NID_HEADERS_APPEND: {
            Result<uint64_t> name = arg_s(realm, args, 0);
            if (!name.ok() || threw(realm)) return {name.status, val::realm_undefined(realm)};
            // Both arguments are converted before either is checked, so the value's toString runs
            // even when the name turns out to be invalid.
            Result<uint64_t> value = arg_s(realm, args, 1);
            if (!value.ok() || threw(realm)) return {value.status, val::realm_undefined(realm)};
            const uint32_t st = checked_set(n, realm, h, name.value, value.value, id == NID_HEADERS_APPEND);
            return {st, val::realm_undefined(realm)};
        }
        case NID_HEADERS_FOR_EACH: return for_each(n, realm, h, args);
        default: return undef(realm);
    }
}

}  // namespace netjs
