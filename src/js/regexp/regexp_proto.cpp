// The RegExp protocol methods (ECMA-262 §22.2.6: Symbol.match, matchAll, replace, search, split
// and GetSubstitution), the RegExp String Iterator, the String pattern methods and the
// installation of the RegExp built-in into a realm.
#include "js/regexp/regexp.h"

#include "js/interp/entries.h"
#include "js/interp/builtin_ids.h"
#include "js/front/lex.h"

namespace regexp {

namespace {

constexpr char MSG_NOT_OBJECT[] = "the receiver is not an object";                       // 29
constexpr char MSG_FOREIGN[] = "next called on a foreign object";                         // 31
constexpr char MSG_NULLISH[] = "String.prototype method on undefined or null";           // 44
constexpr char MSG_NEEDS_GLOBAL[] = "this method needs a global regular expression";      // 45

// The mark of a RegExp String Iterator in its NativeId word (ordinary objects of the full kind
// keep 0 there; the short kind has no such word).
constexpr uint64_t ITER_MARK = 3440;

Result<Value> undef(Realm* realm, uint32_t st) { return {st, val::realm_undefined(realm)}; }
bool thrown(Realm* realm) { return interp::abrupt(realm); }

Result<Value> type_error(Realm* realm, const char* msg, uint64_t len) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, len);
    return undef(realm, t.status);
}

// An accumulator that would pass the string limit answers this status; the replace entries turn
// it into the engine's RangeError for over-long strings.
constexpr uint32_t STATUS_TOO_LONG = 2;

uint32_t acc_push(JsStr* acc, uint32_t unit) {
    if (acc->len + 1 > val::STR_MAX_LEN) return STATUS_TOO_LONG;
    return val::str_push(acc, unit);
}

uint32_t acc_append(JsStr* acc, Value v) {
    if (acc->len + val::str_len(v) > val::STR_MAX_LEN) return STATUS_TOO_LONG;
    return val::str_append(acc, v);
}

uint32_t append_range(JsStr* acc, Value s, uint64_t a, uint64_t b) {
    const uint64_t n = val::str_len(s);
    if (b > n) b = n;
    if (b > a && acc->len + (b - a) > val::STR_MAX_LEN) return STATUS_TOO_LONG;
    return val::str_append_range(acc, s, a, b);
}

Result<Value> too_long_or(Realm* realm, Result<Value> r) {
    if (r.status != STATUS_TOO_LONG) return r;
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, "Invalid string length", 21);
    return undef(realm, t.status);
}

// One round of a loop over matches or captures: a step of the script's budget, so that a page's
// loop over millions of matches ends with the page's budget, never short of the last match.
// False when the budget stopped the run (its error is then pending).
bool round_step(Realm* realm) { return interp::step(realm, *realm->ctx) != 0; }

Result<Value> get_index(Realm* realm, Value o, uint64_t i) {
    Result<uint64_t> k = val::key_for_index(realm, i);
    if (!k.ok()) return undef(realm, k.status);
    return interp::get_prop(realm, o, k.value);
}

// ToString(Get(z, "0")).
Result<Value> match_text(Realm* realm, Value z) {
    Result<Value> v = get_index(realm, z, 0);
    if (!v.ok() || thrown(realm)) return undef(realm, v.status);
    return interp::to_string(realm, v.value);
}

uint32_t write_last_index(Realm* realm, Value rx, uint64_t v) { return set_last_index(realm, rx, double(v)); }

// lastIndex = 0 at the start of a global match or replace: a writable own data property that
// already holds 0 is left as it is, which no script can tell from the write. *plain says whether
// lastIndex was such a property of a RegExp; writing a number to it runs no script, so it still is.
uint32_t reset_last_index(Realm* realm, Value rx, bool* plain) {
    const val::Prop* p = last_index_prop(realm, rx);
    *plain = p != nullptr;
    if (p != nullptr && p->value == val::smi_new(0)) return STATUS_OK;
    return write_last_index(realm, rx, 0);
}

Result<Args*> args_of(Realm* realm, const Value* vs, uint64_t n) {
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok()) return a;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = gc::vec_push(a.value, vs[i]);
        if (st != STATUS_OK) return {st, nullptr};
    }
    return a;
}

Value empty(Realm* realm) { return val::as_value(val::str_empty(realm)); }

// A replacer call takes the match, its captures, the position and the subject; up to this many
// arguments live on the native stack (scanned by the collector) and enter compiled code directly.
constexpr uint64_t REPLACER_ARGS_LOCAL = 40;

// replacer(argv...) as a string.
Result<Value> call_replacer(Realm* realm, Value fn, const Value* argv, uint64_t argc) {
    Result<uint64_t> r = builtin::call_fast(realm, fn, val::realm_undefined(realm), argv, argc);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    return interp::to_string(realm, r.value);
}

// After an empty match: lastIndex = AdvanceStringIndex(S, ToLength(lastIndex), unicode).
uint32_t bump_after_empty(Realm* realm, Value rx, Value s, uint8_t full_unicode) {
    Result<uint64_t> li = get_last_index(realm, rx);
    if (!li.ok() || thrown(realm)) return li.status;
    return write_last_index(realm, rx, advance_index(s, li.value, full_unicode));
}

Result<Value> sym_match(Realm* realm, Value rx, Value s, uint8_t global, uint8_t full_unicode) {
    if (!global) return exec_of(realm, rx, s);
    bool plain_li = false;
    uint32_t st = reset_last_index(realm, rx, &plain_li);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    Result<gc::GcVec*> vec = gc::vec_new(gc::VEC_REFS);
    if (!vec.ok()) return undef(realm, vec.status);
    if (plain_li && plain_exec(realm, rx)) {
        // No script runs between these execs, so lastIndex stays local (as in replace_all_plain).
        JsRegExp* re = regexp_rec(rx);
        CapBuf cb;
        st = cap_buf_init(cb, re->re_groups);
        if (st != STATUS_OK) return undef(realm, st);
        uint64_t last = 0;
        for (;;) {
            if (!round_step(realm)) return undef(realm, STATUS_OK);
            Result<uint8_t> f = exec_at(realm, re, val::as_str(s), last, cb);
            if (!f.ok() || thrown(realm)) return undef(realm, f.status);
            if (!f.value) break;
            Result<JsStr*> t = piece_of(realm, s, uint64_t(cb.caps[0]), uint64_t(cb.caps[1]));
            if (!t.ok()) return undef(realm, t.status);
            st = gc::vec_push(vec.value, val::as_value(t.value));
            if (st != STATUS_OK) return undef(realm, st);
            last = uint64_t(cb.caps[1]);
            if (cb.caps[1] == cb.caps[0]) last = advance_index(s, last, full_unicode);
        }
        if (gc::vec_len(vec.value) == 0) return {STATUS_OK, val::realm_null(realm)};
        return new_array(realm, vec.value);
    }
    CapBuf cb;
    for (;;) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        if (plain_exec(realm, rx)) {
            Result<uint8_t> f = exec_match(realm, rx, val::as_str(s), cb);
            if (!f.ok() || thrown(realm)) return undef(realm, f.status);
            if (!f.value) break;
            Result<JsStr*> t = piece_of(realm, s, uint64_t(cb.caps[0]), uint64_t(cb.caps[1]));
            if (!t.ok()) return undef(realm, t.status);
            st = gc::vec_push(vec.value, val::as_value(t.value));
            if (st != STATUS_OK) return undef(realm, st);
            if (cb.caps[1] == cb.caps[0]) {
                st = bump_after_empty(realm, rx, s, full_unicode);
                if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
            }
            continue;
        }
        Result<Value> z = exec_of(realm, rx, s);
        if (!z.ok() || thrown(realm)) return undef(realm, z.status);
        if (val::is_null(z.value)) break;
        Result<Value> t = match_text(realm, z.value);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        st = gc::vec_push(vec.value, t.value);
        if (st != STATUS_OK) return undef(realm, st);
        if (val::str_len(t.value) == 0) {
            st = bump_after_empty(realm, rx, s, full_unicode);
            if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        }
    }
    if (gc::vec_len(vec.value) == 0) return {STATUS_OK, val::realm_null(realm)};
    return new_array(realm, vec.value);
}

Result<Value> sym_search(Realm* realm, Value rx, Value s) {
    Result<uint64_t> prev = get_last_index(realm, rx);
    if (!prev.ok() || thrown(realm)) return undef(realm, prev.status);
    uint32_t st = write_last_index(realm, rx, 0);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    Result<Value> z = exec_of(realm, rx, s);
    if (!z.ok() || thrown(realm)) return undef(realm, z.status);
    st = write_last_index(realm, rx, prev.value);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    if (val::is_null(z.value)) return {STATUS_OK, val::smi_new(-1)};
    Result<uint64_t> k = ascii_key(realm, "index", 5);
    if (!k.ok()) return undef(realm, k.status);
    return interp::get_prop(realm, z.value, k.value);
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------------

Result<uint64_t> alen(Realm* realm, Value v) {
    JsObj* o = val::as_obj(v);
    if (o != nullptr && o->cls == val::CLS_ARRAY) return {STATUS_OK, o->length};
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_LENGTH);
    if (!k.ok()) return k;
    Result<uint64_t> l = interp::get_prop(realm, v, k.value);
    if (!l.ok() || thrown(realm)) return {l.status, 0};
    return interp::to_length(realm, l.value);
}

Result<Value> new_array(Realm* realm, gc::GcVec* vec) {
    // Every caller made vec for this array alone and hands it over: it becomes the elements
    // instead of being copied one push at a time (and no empty vector is made to be dropped).
    Result<JsObj*> a = vec == nullptr ? val::array_new(realm) : val::array_new_of(realm, vec);
    if (!a.ok()) return undef(realm, a.status);
    return {STATUS_OK, val::as_value(a.value)};
}

Result<Value> iter_result(Realm* realm, Value v, uint8_t done) {
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return undef(realm, o.status);
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_VALUE);
    if (!k.ok()) return undef(realm, k.status);
    uint32_t st = interp::define_value(realm, o.value, k.value, v, 7);
    if (st != STATUS_OK) return undef(realm, st);
    k = val::key_for_name(realm, lex::ID_DONE);
    if (!k.ok()) return undef(realm, k.status);
    st = interp::define_value(realm, o.value, k.value, val::realm_bool(realm, done), 7);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(o.value)};
}

// ---- GetSubstitution ---------------------------------------------------------------------------

Result<uint8_t> expand_dollars(Realm* realm, JsStr* acc, Value tmpl, Value s, Value match, Value matched,
                               uint64_t position, uint64_t n, Value groups) {
    const uint64_t tl = val::str_len(tmpl), sl = val::str_len(s), ml = val::str_len(matched);
    uint64_t i = 0;
    while (i < tl) {
        uint32_t u = val::str_at(tmpl, i);
        if (u != '$' || i + 1 >= tl) {
            uint32_t st = acc_push(acc, u);
            if (st != STATUS_OK) return {st, 0};
            i++;
            continue;
        }
        uint32_t c = val::str_at(tmpl, i + 1);
        uint32_t st = STATUS_OK;
        if (c == '$') {
            st = acc_push(acc, '$');
            i += 2;
        } else if (c == '&') {
            st = acc_append(acc, matched);
            i += 2;
        } else if (c == '`') {
            st = append_range(acc, s, 0, position);
            i += 2;
        } else if (c == '\'') {
            uint64_t from = position + ml;
            if (from <= sl) st = append_range(acc, s, from, sl);
            i += 2;
        } else if (c == '<') {
            uint64_t close = i + 2;
            while (close < tl && val::str_at(tmpl, close) != '>') close++;
            if (close >= tl || val::is_undefined(groups)) {
                st = acc_push(acc, '$');
                i += 1;
            } else {
                Result<JsStr*> name = val::str_slice(realm, tmpl, i + 2, close);
                if (!name.ok()) return {name.status, 0};
                Result<uint64_t> k = val::key_for_str(realm, name.value);
                if (!k.ok()) return {k.status, 0};
                Result<uint64_t> v = interp::get_prop(realm, groups, k.value);
                if (!v.ok() || thrown(realm)) return {v.status, 0};
                if (!val::is_undefined(v.value)) {
                    Result<uint64_t> vs = interp::to_string(realm, v.value);
                    if (!vs.ok() || thrown(realm)) return {vs.status, 0};
                    st = acc_append(acc, vs.value);
                }
                i = close + 1;
            }
        } else if (c >= '0' && c <= '9') {
            uint64_t d1 = c - '0';
            uint64_t k = 0, used = 0;
            if (i + 2 < tl) {
                uint32_t c2 = val::str_at(tmpl, i + 2);
                if (c2 >= '0' && c2 <= '9') {
                    uint64_t two = d1 * 10 + (c2 - '0');
                    if (two >= 1 && two < n) {
                        k = two;
                        used = 3;
                    }
                }
            }
            if (used == 0 && d1 >= 1 && d1 < n) {
                k = d1;
                used = 2;
            }
            if (used == 0) {
                st = acc_push(acc, '$');
                i += 1;
            } else {
                Result<Value> v = get_index(realm, match, k);
                if (!v.ok() || thrown(realm)) return {v.status, 0};
                if (!val::is_undefined(v.value)) {
                    Result<uint64_t> vs = interp::to_string(realm, v.value);
                    if (!vs.ok() || thrown(realm)) return {vs.status, 0};
                    st = acc_append(acc, vs.value);
                }
                i += used;
            }
        } else {
            st = acc_push(acc, '$');
            i += 1;
        }
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, 1};
}

namespace {

// One match's share of a replace: the text before it, then its replacement.
Result<uint8_t> one_replacement(Realm* realm, Value z, Value s, JsStr* acc, uint64_t* next_pos, Value tmpl,
                                Value fn, uint8_t functional) {
    const uint64_t sl = val::str_len(s);
    Result<uint64_t> ki = ascii_key(realm, "index", 5);
    if (!ki.ok()) return {ki.status, 0};
    Result<uint64_t> iv = interp::get_prop(realm, z, ki.value);
    if (!iv.ok() || thrown(realm)) return {iv.status, 0};
    Result<uint64_t> pos = interp::to_length(realm, iv.value);
    if (!pos.ok() || thrown(realm)) return {pos.status, 0};
    uint64_t position = pos.value > sl ? sl : pos.value;
    Result<Value> matched = match_text(realm, z);
    if (!matched.ok() || thrown(realm)) return {matched.status, 0};
    uint64_t start = position > *next_pos ? position : *next_pos;
    uint32_t st = append_range(acc, s, *next_pos, start);
    if (st != STATUS_OK) return {st, 0};
    Result<uint64_t> n = alen(realm, z);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    Result<uint64_t> kg = ascii_key(realm, "groups", 6);
    if (!kg.ok()) return {kg.status, 0};
    Result<uint64_t> groups = interp::get_prop(realm, z, kg.value);
    if (!groups.ok() || thrown(realm)) return {groups.status, 0};
    if (functional) {
        Result<Args*> args = interp::args_new(realm);
        if (!args.ok()) return {args.status, 0};
        st = gc::vec_push(args.value, matched.value);
        for (uint64_t i = 1; st == STATUS_OK && i < n.value; i++) {
            if (!round_step(realm)) return {STATUS_OK, 0};
            Result<Value> c = get_index(realm, z, i);
            if (!c.ok() || thrown(realm)) return {c.status, 0};
            st = gc::vec_push(args.value, c.value);
        }
        Result<Value> pn = val::realm_num(realm, double(start));
        if (!pn.ok()) return {pn.status, 0};
        if (st == STATUS_OK) st = gc::vec_push(args.value, pn.value);
        if (st == STATUS_OK) st = gc::vec_push(args.value, s);
        if (st == STATUS_OK && !val::is_undefined(groups.value)) st = gc::vec_push(args.value, groups.value);
        if (st != STATUS_OK) return {st, 0};
        Result<uint64_t> r = interp::call_function(realm, fn, val::realm_undefined(realm), args.value);
        if (!r.ok() || thrown(realm)) return {r.status, 0};
        Result<uint64_t> rs = interp::to_string(realm, r.value);
        if (!rs.ok() || thrown(realm)) return {rs.status, 0};
        st = acc_append(acc, rs.value);
        if (st != STATUS_OK) return {st, 0};
    } else {
        Result<uint8_t> e =
            expand_dollars(realm, acc, tmpl, s, z, matched.value, start, n.value, groups.value);
        if (!e.ok() || thrown(realm)) return {e.status, 0};
    }
    *next_pos = start + val::str_len(matched.value);
    return {STATUS_OK, 1};
}

}  // namespace

namespace {

Result<Value> capture_or_undef(Realm* realm, Value s, int64_t a, int64_t b) {
    if (a < 0 || b < a) return {STATUS_OK, val::realm_undefined(realm)};
    Result<JsStr*> sub = piece_of(realm, s, uint64_t(a), uint64_t(b));
    return {sub.status, val::as_value(sub.value)};
}

// one_replacement from the captures of the built-in exec, for a pattern without named groups and
// a template without '$'.
Result<uint8_t> raw_replacement(Realm* realm, const CapBuf& cb, Value s, JsStr* acc, uint64_t* next_pos, Value tmpl,
                                Value fn, uint8_t functional) {
    const uint64_t sl = val::str_len(s);
    const uint64_t position = uint64_t(cb.caps[0]) > sl ? sl : uint64_t(cb.caps[0]);
    const uint64_t ml = uint64_t(cb.caps[1] - cb.caps[0]);
    uint64_t start = position > *next_pos ? position : *next_pos;
    uint32_t st = append_range(acc, s, *next_pos, start);
    if (st != STATUS_OK) return {st, 0};
    if (functional && cb.slots / 2 + 2 <= REPLACER_ARGS_LOCAL) {
        Value argv[REPLACER_ARGS_LOCAL];
        uint64_t argc = 0;
        for (uint64_t g = 0; 2 * g + 1 < cb.slots; g++) {
            Result<Value> c = capture_or_undef(realm, s, cb.caps[2 * g], cb.caps[2 * g + 1]);
            if (!c.ok()) return {c.status, 0};
            argv[argc++] = c.value;
        }
        Result<Value> pn = val::realm_num(realm, double(start));
        if (!pn.ok()) return {pn.status, 0};
        argv[argc++] = pn.value;
        argv[argc++] = s;
        Result<Value> rs = call_replacer(realm, fn, argv, argc);
        if (!rs.ok() || thrown(realm)) return {rs.status, 0};
        st = acc_append(acc, rs.value);
    } else if (functional) {
        Result<Args*> args = interp::args_new(realm);
        if (!args.ok()) return {args.status, 0};
        for (uint64_t g = 0; st == STATUS_OK && 2 * g + 1 < cb.slots; g++) {
            Result<Value> c = capture_or_undef(realm, s, cb.caps[2 * g], cb.caps[2 * g + 1]);
            if (!c.ok()) return {c.status, 0};
            st = gc::vec_push(args.value, c.value);
        }
        Result<Value> pn = val::realm_num(realm, double(start));
        if (!pn.ok()) return {pn.status, 0};
        if (st == STATUS_OK) st = gc::vec_push(args.value, pn.value);
        if (st == STATUS_OK) st = gc::vec_push(args.value, s);
        if (st != STATUS_OK) return {st, 0};
        Result<uint64_t> r = interp::call_function(realm, fn, val::realm_undefined(realm), args.value);
        if (!r.ok() || thrown(realm)) return {r.status, 0};
        Result<uint64_t> rs = interp::to_string(realm, r.value);
        if (!rs.ok() || thrown(realm)) return {rs.status, 0};
        st = acc_append(acc, rs.value);
    } else {
        st = acc_append(acc, tmpl);
    }
    if (st != STATUS_OK) return {st, 0};
    *next_pos = start + ml;
    return {STATUS_OK, 1};
}

// raw_replacement for a template without '$' and no replacer: the text since the last match,
// then the template. Inline, for the loops that run it for every match.
[[gnu::always_inline]] inline uint32_t plain_replacement(const CapBuf& cb, Value s, uint64_t sl, JsStr* acc,
                                                         uint64_t* next_pos, Value tmpl) {
    const uint64_t position = uint64_t(cb.caps[0]) > sl ? sl : uint64_t(cb.caps[0]);
    const uint64_t ml = uint64_t(cb.caps[1] - cb.caps[0]);
    const uint64_t start = position > *next_pos ? position : *next_pos;
    uint32_t st = append_range(acc, s, *next_pos, start);
    if (st == STATUS_OK) st = acc_append(acc, tmpl);
    if (st != STATUS_OK) return st;
    *next_pos = start + ml;
    return STATUS_OK;
}

// Once a replace has found a match: the result is mostly the subject's text, so room for it at
// once spares the copies of growing by doubling.
uint32_t room_for_subject(JsStr* acc, Value s) {
    if (acc->len != 0) return STATUS_OK;
    Result<val::Units*> room = val::units_room(acc->units, val::str_len(s));
    if (!room.ok()) return room.status;
    if (room.value != acc->units) gc::set(acc, &acc->units, room.value);
    return STATUS_OK;
}

// A global replace with the built-in exec, a writable lastIndex and a template without '$': no
// script runs between the execs, and each exec reads back the lastIndex the one before wrote, so
// the matches are found in one local loop; the last, failing exec leaves lastIndex at 0, where the
// caller put it. (A replacer function sees lastIndex, so it takes replace_by_fn.) *keep says
// whether the result may be kept for the same replace again.
Result<Value> replace_all_plain(Realm* realm, Value rx, Value s, Value tmpl, uint8_t full_unicode, bool* keep) {
    JsRegExp* re = regexp_rec(rx);
    JsStr* str = val::as_str(s);
    CapBuf cb;
    uint32_t st = cap_buf_init(cb, re->re_groups);
    if (st != STATUS_OK) return undef(realm, st);
    // The result is made at the first match: most subjects of a page's replaces hold none.
    JsStr* acc = nullptr;
    uint64_t next_pos = 0, last = 0, round = 0;
    *keep = false;
    // With nothing put in place of the matches (a trim, a removal), the text kept so far is one
    // run of the subject, [kept_lo, kept_hi), until a match falls inside it: only then is the
    // result made, so a trim of a subject with nothing to trim copies nothing.
    const uint64_t sl = val::str_len(s);
    const bool removal = val::str_len(tmpl) == 0;
    uint64_t kept_lo = 0, kept_hi = 0;
    // A pattern of one node finds its matches without a scan each (a sticky one stops at the
    // first position without a match, which the scan knows).
    // So does a run of plain units, found by its least common unit, a lone loop (\s+) and a
    // trimming alternation (/^\s+|\s+$/).
    const uint8_t shape = prep_shape(realm, re, str, cb);
    const bool single = shape == SHAPE_SINGLE, literal = shape == SHAPE_LITERAL;
    const bool lone = shape == SHAPE_LONE, trim = shape == SHAPE_TRIM;
    for (;; round++) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        if (single || literal) {
            uint64_t at = 0, end = 0;
            if (single ? !single_next(cb, last, &at, &end) : !literal_next(cb, last, &at, &end)) break;
            cb.caps[0] = int64_t(at);
            cb.caps[1] = int64_t(end);
        } else if (lone) {
            if (last > sl) break;
            const uint32_t r = lone_next(cb, last, sl);
            if (r == 2) {
                Result<uint8_t> t = too_complex(realm);
                return undef(realm, t.status);
            }
            if (r != 1) break;
        } else if (trim) {
            if (last > sl || trim_next(cb, last, sl) != 1) break;
        } else {
            Result<uint8_t> f = exec_at(realm, re, str, last, cb);
            if (!f.ok() || thrown(realm)) return undef(realm, f.status);
            if (!f.value) break;
        }
        bool lazy = false;
        if (removal && acc == nullptr) {
            // The text between the last match and this one joins the kept run when it follows
            // on from it (or the run is still empty).
            const uint64_t position = uint64_t(cb.caps[0]) > sl ? sl : uint64_t(cb.caps[0]);
            const uint64_t start = position > next_pos ? position : next_pos;
            if (start == next_pos || kept_hi == kept_lo || kept_hi == next_pos) {
                if (start > next_pos) {
                    if (kept_hi == kept_lo) kept_lo = next_pos;
                    kept_hi = start;
                }
                next_pos = start + uint64_t(cb.caps[1] - cb.caps[0]);
                lazy = true;
            }
        }
        if (!lazy && acc == nullptr) {
            Result<JsStr*> made = val::str_new(realm);
            if (!made.ok()) return undef(realm, made.status);
            acc = made.value;
            st = room_for_subject(acc, s);
            if (st == STATUS_OK) st = append_range(acc, s, kept_lo, kept_hi);
            if (st != STATUS_OK) return undef(realm, st);
        }
        if (!lazy) {
            st = plain_replacement(cb, s, sl, acc, &next_pos, tmpl);
            if (st != STATUS_OK) return undef(realm, st);
        }
        last = uint64_t(cb.caps[1]);
        if (cb.caps[1] == cb.caps[0]) last = advance_index(s, last, full_unicode);
    }
    *keep = true;
    // Nothing replaced: the result is the subject's text, and a string value may be shared.
    if (round == 0 || (acc != nullptr && acc->len == 0 && next_pos == 0)) return {STATUS_OK, s};
    if (acc == nullptr) {
        // What is kept is [kept_lo, kept_hi) and the tail from next_pos: one run when the tail
        // follows on from it or either is empty.
        if (next_pos < sl && (kept_hi == kept_lo || kept_hi == next_pos)) {
            if (kept_hi == kept_lo) kept_lo = next_pos;
            kept_hi = sl;
        } else if (next_pos < sl) {
            Result<JsStr*> made = val::str_new(realm);
            if (!made.ok()) return undef(realm, made.status);
            acc = made.value;
            st = append_range(acc, s, kept_lo, kept_hi);
            if (st == STATUS_OK) st = append_range(acc, s, next_pos, sl);
            if (st != STATUS_OK) return undef(realm, st);
            return {STATUS_OK, val::as_value(acc)};
        }
        if (kept_lo == 0 && kept_hi == sl) return {STATUS_OK, s};
        // A slice decides itself whether it may share the subject's block.
        Result<JsStr*> kept = val::str_slice(realm, s, kept_lo, kept_hi);
        if (!kept.ok()) return undef(realm, kept.status);
        return {STATUS_OK, val::as_value(kept.value)};
    }
    st = append_range(acc, s, next_pos, val::str_len(s));
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(acc)};
}

// The replaced text of s once the replacements are in acc up to next_pos: the rest of s appended,
// or s itself when nothing was replaced.
Result<Value> replace_rest(Realm* realm, Value s, JsStr* acc, uint64_t next_pos) {
    if (acc->len == 0 && next_pos == 0) return {STATUS_OK, s};
    uint32_t st = append_range(acc, s, next_pos, val::str_len(s));
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(acc)};
}

// A global replace by a function with the built-in exec and no named groups. The matches depend
// only on the pattern and the subject, which no script can change, so each is found just before its
// replacer call from a cursor of the loop's own: in the steps every exec comes before the first
// call, and the last, failing one leaves lastIndex at 0, where it already is (a write of a number
// to a writable lastIndex is seen by no one). A replacer that moves lastIndex, swaps exec or scans
// the same text thus finds no exec after it, as in the steps, and no list of matches is kept.
Result<Value> replace_by_fn(Realm* realm, Value rx, Value s, Value fn, uint8_t full_unicode) {
    JsRegExp* re = regexp_rec(rx);
    JsStr* str = val::as_str(s);
    Result<JsStr*> acc = val::str_new(realm);
    if (!acc.ok()) return undef(realm, acc.status);
    const Value none = empty(realm);
    CapBuf cb;
    uint64_t last = 0, next_pos = 0, round = 0;
    for (;; round++) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        Result<uint8_t> f = exec_next(realm, re, str, last, cb);
        if (!f.ok() || thrown(realm)) return undef(realm, f.status);
        if (!f.value) break;
        if (round == 0) {
            uint32_t st = room_for_subject(acc.value, s);
            if (st != STATUS_OK) return undef(realm, st);
        }
        last = uint64_t(cb.caps[1]);
        if (cb.caps[1] == cb.caps[0]) last = advance_index(s, last, full_unicode);
        Result<uint8_t> one = raw_replacement(realm, cb, s, acc.value, &next_pos, none, fn, 1);
        if (!one.ok() || thrown(realm)) return undef(realm, one.status);
    }
    return replace_rest(realm, s, acc.value, next_pos);
}

// A global replace whose exec is not the built-in one, or that reads the match arrays (named
// groups, a template with '$'): every exec first, keeping the arrays, then the replacements in
// order, as the steps say. Each match advances lastIndex or comes from a script's exec, so the
// list is bounded by the subject's length + 1 or by the script's budget (a round is a step of it);
// a list too large for memory fails as any allocation does.
Result<Value> replace_collected(Realm* realm, Value rx, Value s, Value tmpl, Value fn, uint8_t functional,
                                uint8_t full_unicode) {
    Result<gc::GcVec*> found = gc::vec_new(gc::VEC_REFS);
    if (!found.ok()) return undef(realm, found.status);
    for (;;) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        Result<Value> z = exec_of(realm, rx, s);
        if (!z.ok() || thrown(realm)) return undef(realm, z.status);
        if (val::is_null(z.value)) break;
        uint32_t st = gc::vec_push(found.value, z.value);
        if (st != STATUS_OK) return undef(realm, st);
        Result<Value> t = match_text(realm, z.value);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        if (val::str_len(t.value) == 0) {
            st = bump_after_empty(realm, rx, s, full_unicode);
            if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        }
    }
    Result<JsStr*> acc = val::str_new(realm);
    if (!acc.ok()) return undef(realm, acc.status);
    uint64_t next_pos = 0;
    for (uint64_t i = 0; i < gc::vec_len(found.value); i++) {
        Result<uint8_t> one =
            one_replacement(realm, gc::vec_get(found.value, i), s, acc.value, &next_pos, tmpl, fn, functional);
        if (!one.ok() || thrown(realm)) return undef(realm, one.status);
    }
    return replace_rest(realm, s, acc.value, next_pos);
}

Result<Value> do_replace_in(Realm* realm, Value rx, Value s, Value replace_value, uint8_t global,
                            uint8_t full_unicode) {
    const uint8_t functional = val::is_callable(replace_value);
    Value tmpl = empty(realm);
    if (!functional) {
        Result<uint64_t> t = string_of(realm, replace_value);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        tmpl = t.value;
    }
    bool plain_li = false;
    if (global) {
        uint32_t st = reset_last_index(realm, rx, &plain_li);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    }
    bool dollar = false;
    if (const JsStr* ts = val::as_str(tmpl)) {
        const val::Unit* u = val::str_base(ts);
        for (uint64_t i = 0; i < ts->len && !dollar; i++) dollar = u[i] == '$';
    }
    if (global && !functional && !dollar && plain_li && plain_exec(realm, rx)) {
        // The same replace on the same texts again: no script runs in it and it leaves lastIndex
        // at 0, where it is now, so the string it gave before is its whole effect.
        const JsRegExp* re = regexp_rec(rx);
        const JsStr* str = val::as_str(s);
        const JsStr* ts = val::as_str(tmpl);
        void* slot = nullptr;
        if (str != nullptr && ts != nullptr)
            if (Value known = replace_known(realm, re, str, ts, &slot)) return {STATUS_OK, known};
        bool keep = false;
        Result<Value> r = replace_all_plain(realm, rx, s, tmpl, full_unicode, &keep);
        if (r.ok() && keep && !thrown(realm)) replace_keep(slot, re, str, ts, r.value);
        return r;
    }
    // A replace of the first match with a plain template: exec neither reads nor writes lastIndex
    // (no g, no y) and runs no script, so the string it gave before is again its whole effect.
    // (Whether exec is the built-in one is asked once for the first round: nothing runs before it.)
    void* slot = nullptr;
    const bool plain_first = plain_exec(realm, rx);
    const bool first_only = plain_first && !global && !functional && !dollar &&
                            (regexp_rec(rx)->re_bits & FLAG_Y) == 0 && val::as_str(s) != nullptr &&
                            val::as_str(tmpl) != nullptr;
    if (first_only)
        if (Value known = replace_known(realm, regexp_rec(rx), val::as_str(s), val::as_str(tmpl), &slot))
            return {STATUS_OK, known};
    // (A global replace whose rounds no script can see stays in the loop below.)
    const bool raw = plain_first && !dollar && !has_names(regexp_rec(rx));
    if (global && functional && raw && plain_li) return replace_by_fn(realm, rx, s, replace_value, full_unicode);
    if (global && (functional || !raw))
        return replace_collected(realm, rx, s, tmpl, replace_value, functional, full_unicode);
    Result<JsStr*> acc = val::str_new(realm);
    if (!acc.ok()) return undef(realm, acc.status);
    uint64_t next_pos = 0;
    CapBuf cb;
    for (uint64_t round = 0;; round++) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        // With the built-in exec and nothing that reads the match array, the captures serve
        // directly.
        if ((round == 0 ? plain_first : plain_exec(realm, rx)) && !dollar && !has_names(regexp_rec(rx))) {
            // One exec for a replace of the first match: the exec memo's plan serves.
            Result<uint8_t> f = exec_match(realm, rx, val::as_str(s), cb, !global);
            if (!f.ok() || thrown(realm)) return undef(realm, f.status);
            if (!f.value) break;
            if (round == 0) {
                uint32_t st = room_for_subject(acc.value, s);
                if (st != STATUS_OK) return undef(realm, st);
            }
            Result<uint8_t> one = raw_replacement(realm, cb, s, acc.value, &next_pos, tmpl, replace_value, functional);
            if (!one.ok() || thrown(realm)) return undef(realm, one.status);
            if (!global) break;
            if (cb.caps[1] == cb.caps[0]) {
                uint32_t st = bump_after_empty(realm, rx, s, full_unicode);
                if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
            }
            continue;
        }
        Result<Value> z = exec_of(realm, rx, s);
        if (!z.ok() || thrown(realm)) return undef(realm, z.status);
        if (val::is_null(z.value)) break;
        Result<uint8_t> one = one_replacement(realm, z.value, s, acc.value, &next_pos, tmpl, replace_value, functional);
        if (!one.ok() || thrown(realm)) return undef(realm, one.status);
        if (!global) break;
        Result<Value> t = match_text(realm, z.value);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        if (val::str_len(t.value) == 0) {
            uint32_t st = bump_after_empty(realm, rx, s, full_unicode);
            if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        }
    }
    Value out = s;
    if (acc.value->len != 0 || next_pos != 0) {
        uint32_t st = append_range(acc.value, s, next_pos, val::str_len(s));
        if (st != STATUS_OK) return undef(realm, st);
        out = val::as_value(acc.value);
    }
    if (first_only) replace_keep(slot, regexp_rec(rx), val::as_str(s), val::as_str(tmpl), out);
    return {STATUS_OK, out};
}

}  // namespace

Result<Value> do_replace(Realm* realm, Value rx, Value s, Value replace_value, uint8_t global,
                         uint8_t full_unicode) {
    return too_long_or(realm, do_replace_in(realm, rx, s, replace_value, global, full_unicode));
}

// ---- Split ---------------------------------------------------------------------------------------

Result<Value> clone_for_split(Realm* realm, Value rx) {
    JsRegExp* re = this_regexp(realm, rx);
    if (re == nullptr) return {STATUS_OK, rx};
    Result<Value> ft = flags_text(realm, (re->re_bits | FLAG_Y) & ~FLAG_G);
    if (!ft.ok()) return undef(realm, ft.status);
    Value src = re->re_source ? val::as_value(re->re_source) : empty(realm);
    return make_regexp(realm, src, ft.value);
}

Result<Value> do_split(Realm* realm, Value rx, Value s, Value limit, uint8_t full_unicode) {
    uint64_t lim = 0xFFFFFFFFull;
    if (!val::is_undefined(limit)) {
        Result<uint32_t> l = interp::to_uint32(realm, limit);
        if (!l.ok() || thrown(realm)) return undef(realm, l.status);
        lim = l.value;
    }
    const uint64_t size = val::str_len(s);
    // The splitter is private, so with the built-in exec its lastIndex traffic cannot be seen and
    // one scan finds the next start position with a match; a scan a budget ended throws, as
    // exec would. Nothing in
    // this loop runs script, so the exec it would call stays the built-in one. The scan reads
    // neither g nor y, so it runs on rx's own compiled pattern, and the clone is made only for
    // the general loop.
    const bool plain = lim != 0 && size != 0 && is_regexp(rx) && proto_exec_builtin(realm);
    CapBuf cb;
    // Where the pieces of a split that ran to the end on the plain path are kept (null: not kept).
    void* keep = nullptr;
    if (plain) {
        // The same split again: the pieces it gave before, in a vector of the result's own.
        if (const gc::GcVec* known = split_known(realm, regexp_rec(rx), val::as_str(s), lim, full_unicode, &keep)) {
            Result<gc::GcVec*> own = gc::vec_new_from(gc::VEC_REFS, known->data + known->head, known->len, known->len);
            if (!own.ok()) return undef(realm, own.status);
            return new_array(realm, own.value);
        }
        uint32_t st = cap_buf_init(cb, regexp_rec(rx)->re_groups);
        if (st != STATUS_OK) return undef(realm, st);
        // A pattern of one character makes the result's vector with the pieces.
        gc::GcVec* pieces = nullptr;
        Result<uint8_t> whole = split_single(realm, regexp_rec(rx), val::as_str(s), lim, cb, &pieces);
        if (!whole.ok()) return undef(realm, whole.status);
        if (whole.value) {
            split_keep(keep, realm, regexp_rec(rx), val::as_str(s), lim, full_unicode, pieces);
            return new_array(realm, pieces);
        }
    }
    Result<gc::GcVec*> a = gc::vec_new(gc::VEC_REFS);
    if (!a.ok()) return undef(realm, a.status);
    if (lim == 0) return new_array(realm, a.value);
    Value splitter = 0;
    if (!plain) {
        Result<Value> sp = clone_for_split(realm, rx);
        if (!sp.ok() || thrown(realm)) return undef(realm, sp.status);
        splitter = sp.value;
    }
    if (size == 0) {
        Result<Value> z = exec_of(realm, splitter, s);
        if (!z.ok() || thrown(realm)) return undef(realm, z.status);
        if (!val::is_null(z.value)) return new_array(realm, a.value);
        uint32_t st = gc::vec_push(a.value, s);
        if (st != STATUS_OK) return undef(realm, st);
        return new_array(realm, a.value);
    }
    uint64_t p = 0, q = 0;
    // A lone loop (\s+) finds each match without a scan of its own.
    const bool lone = plain && prep_lone(realm, regexp_rec(rx), val::as_str(s), cb);
    while (q < size && plain) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        Result<uint8_t> f{STATUS_OK, 0};
        if (lone) {
            const uint32_t r = lone_next(cb, q, size - 1);
            if (r == 2) f = too_complex(realm);
            f.value = r == 1;
        } else {
            f = split_scan(realm, regexp_rec(rx), val::as_str(s), q, size - 1, cb);
        }
        if (!f.ok() || thrown(realm)) return undef(realm, f.status);
        if (!f.value) {
            q = size;
            break;
        }
        const uint64_t at = uint64_t(cb.caps[0]);
        const uint64_t e = uint64_t(cb.caps[1]) > size ? size : uint64_t(cb.caps[1]);
        if (e == p) {
            q = advance_index(s, at, full_unicode);
            continue;
        }
        Result<JsStr*> piece = piece_of(realm, s, p, at);
        if (!piece.ok()) return undef(realm, piece.status);
        uint32_t st = gc::vec_push(a.value, val::as_value(piece.value));
        if (st != STATUS_OK) return undef(realm, st);
        if (gc::vec_len(a.value) == lim) return new_array(realm, a.value);
        for (uint64_t g = 1; 2 * g + 1 < cb.slots; g++) {
            Value c = val::realm_undefined(realm);
            const int64_t c0 = cb.caps[2 * g], c1 = cb.caps[2 * g + 1];
            if (c0 >= 0 && c1 >= c0) {
                Result<JsStr*> sub = piece_of(realm, s, uint64_t(c0), uint64_t(c1));
                if (!sub.ok()) return undef(realm, sub.status);
                c = val::as_value(sub.value);
            }
            st = gc::vec_push(a.value, c);
            if (st != STATUS_OK) return undef(realm, st);
            if (gc::vec_len(a.value) == lim) return new_array(realm, a.value);
        }
        p = e;
        q = e;
    }
    if (q < size && splitter == 0) {
        keep = nullptr;
        Result<Value> sp = clone_for_split(realm, rx);
        if (!sp.ok() || thrown(realm)) return undef(realm, sp.status);
        splitter = sp.value;
    }
    while (q < size) {
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        uint32_t st = write_last_index(realm, splitter, q);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        Result<Value> z = exec_of(realm, splitter, s);
        if (!z.ok() || thrown(realm)) return undef(realm, z.status);
        if (val::is_null(z.value)) {
            q = advance_index(s, q, full_unicode);
            continue;
        }
        Result<uint64_t> e0 = get_last_index(realm, splitter);
        if (!e0.ok() || thrown(realm)) return undef(realm, e0.status);
        uint64_t e = e0.value > size ? size : e0.value;
        if (e == p) {
            q = advance_index(s, q, full_unicode);
            continue;
        }
        Result<JsStr*> piece = piece_of(realm, s, p, q);
        if (!piece.ok()) return undef(realm, piece.status);
        st = gc::vec_push(a.value, val::as_value(piece.value));
        if (st != STATUS_OK) return undef(realm, st);
        if (gc::vec_len(a.value) == lim) return new_array(realm, a.value);
        Result<uint64_t> n = alen(realm, z.value);
        if (!n.ok() || thrown(realm)) return undef(realm, n.status);
        for (uint64_t i = 1; i < n.value; i++) {
            if (!round_step(realm)) return undef(realm, STATUS_OK);
            Result<Value> c = get_index(realm, z.value, i);
            if (!c.ok() || thrown(realm)) return undef(realm, c.status);
            st = gc::vec_push(a.value, c.value);
            if (st != STATUS_OK) return undef(realm, st);
            if (gc::vec_len(a.value) == lim) return new_array(realm, a.value);
        }
        p = e;
        q = e;
    }
    Result<JsStr*> tail = p == 0 ? Result<JsStr*>{STATUS_OK, val::as_str(s)} : piece_of(realm, s, p, size);
    if (!tail.ok()) return undef(realm, tail.status);
    uint32_t st = gc::vec_push(a.value, val::as_value(tail.value));
    if (st != STATUS_OK) return undef(realm, st);
    if (splitter == 0) split_keep(keep, realm, regexp_rec(rx), val::as_str(s), lim, full_unicode, a.value);
    return new_array(realm, a.value);
}

// ---- RegExp String Iterator ---------------------------------------------------------------------

Result<Value> make_string_iter(Realm* realm, Value rx, Value s, uint8_t global, uint8_t full_unicode) {
    Value matcher = rx;
    if (JsRegExp* re = this_regexp(realm, rx)) {
        Value src = re->re_source ? val::as_value(re->re_source) : empty(realm);
        Value fl = re->re_flags ? val::as_value(re->re_flags) : empty(realm);
        Result<Value> mr = make_regexp(realm, src, fl);
        if (!mr.ok() || thrown(realm)) return undef(realm, mr.status);
        matcher = mr.value;
        Result<uint64_t> li = get_last_index(realm, rx);
        if (!li.ok() || thrown(realm)) return undef(realm, li.status);
        uint32_t st = write_last_index(realm, matcher, li.value);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    }
    Result<JsObj*> it = val::obj_new_proto(realm, val::realm_proto(realm, PROTO_STRING_ITER));
    if (!it.ok()) return undef(realm, it.status);
    JsObj* o = it.value;
    gc::set(o, &o->slot_b, s);
    gc::set(o, &val::full(o)->slot_c, matcher);
    val::full(o)->node = (global ? 1u : 0u) | (full_unicode ? 2u : 0u);
    o->length = 0;
    val::full(o)->native_id = ITER_MARK;
    return {STATUS_OK, val::as_value(o)};
}

Result<Value> string_iter_next(Realm* realm, Value this_v) {
    JsObj* o = val::as_obj(this_v);
    if (o == nullptr || o->cls != val::CLS_ORDINARY || !val::obj_is_full(o) || val::full(o)->native_id != ITER_MARK ||
        val::full(o)->slot_c == 0)
        return type_error(realm, MSG_FOREIGN, 31);
    if (o->length == 1) return iter_result(realm, val::realm_undefined(realm), 1);
    Value s = o->slot_b, matcher = val::full(o)->slot_c;
    Result<Value> z = exec_of(realm, matcher, s);
    if (!z.ok() || thrown(realm)) return undef(realm, z.status);
    if (val::is_null(z.value)) {
        o->length = 1;
        return iter_result(realm, val::realm_undefined(realm), 1);
    }
    if (!(val::full(o)->node & 1)) {
        o->length = 1;
        return iter_result(realm, z.value, 0);
    }
    Result<Value> t = match_text(realm, z.value);
    if (!t.ok() || thrown(realm)) return undef(realm, t.status);
    if (val::str_len(t.value) == 0) {
        uint32_t st = bump_after_empty(realm, matcher, s, (val::full(o)->node & 2) != 0);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    }
    return iter_result(realm, z.value, 0);
}

// ---- Symbol methods ---------------------------------------------------------------------------

namespace {

Result<Value> symbol_side_v(Realm* realm, uint64_t id, Value this_v, Value arg0, Value arg1) {
    if (!val::is_object(this_v)) return type_error(realm, MSG_NOT_OBJECT, 29);
    Result<uint64_t> sv = string_of(realm, arg0);
    if (!sv.ok() || thrown(realm)) return undef(realm, sv.status);
    Value s = sv.value;
    uint64_t bits = 0;
    Result<uint8_t> fb = get_flags_bits(realm, this_v, &bits);
    if (!fb.ok() || thrown(realm)) return undef(realm, fb.status);
    const uint8_t global = (bits & FLAG_G) != 0;
    const uint8_t full_unicode = (bits & (FLAG_U | FLAG_V)) != 0;
    switch (id) {
        case 3420: return sym_match(realm, this_v, s, global, full_unicode);
        case 3421: return make_string_iter(realm, this_v, s, global, full_unicode);
        case 3422: return do_replace(realm, this_v, s, arg1, global, full_unicode);
        case 3423: return sym_search(realm, this_v, s);
        default: return do_split(realm, this_v, s, arg1, full_unicode);
    }
}

}  // namespace

Result<Value> symbol_side(Realm* realm, uint64_t id, Value this_v, Args* args) {
    return symbol_side_v(realm, id, this_v, interp::args_at(realm, args, 0), interp::args_at(realm, args, 1));
}

// ---- String methods ---------------------------------------------------------------------------

namespace {

// Whether m, read from p under key, is this realm's built-in protocol method nid as
// RegExp.prototype holds it, read from a RegExp whose prototype that is.
bool own_protocol_method(Realm* realm, Value p, uint64_t key, Value m, uint64_t nid) {
    const JsObj* f = val::as_obj(m);
    if (f == nullptr || f->cls != val::CLS_NATIVE || val::full(f)->native_id != nid || !is_regexp(p)) return false;
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto == nullptr || val::as_obj(p)->proto != proto || val::obj_get_own(val::as_obj(p), key) != nullptr)
        return false;
    const val::Prop* own = val::obj_get_own(proto, key);
    return own != nullptr && !val::prop_is_accessor(own) && own->value == m;
}

// The length of a template's expansion for a plain-string match (no captures, no groups), so that
// a result past the string limit is refused before it is built.
uint64_t plain_expansion_len(Value tmpl, uint64_t sl, uint64_t position, uint64_t ml) {
    const uint64_t tl = val::str_len(tmpl);
    uint64_t n = 0;
    for (uint64_t i = 0; i < tl;) {
        uint32_t u = val::str_at(tmpl, i);
        uint32_t c = i + 1 < tl ? val::str_at(tmpl, i + 1) : 0;
        if (u != '$' || i + 1 >= tl) {
            n++;
            i++;
        } else if (c == '$') {
            n++;
            i += 2;
        } else if (c == '&') {
            n += ml;
            i += 2;
        } else if (c == '`') {
            n += position;
            i += 2;
        } else if (c == '\'') {
            n += position + ml <= sl ? sl - position - ml : 0;
            i += 2;
        } else {
            n++;
            i++;
        }
    }
    return n;
}

Result<Value> replace_text_in(Realm* realm, Value s, Value search_v, Value replace_value, uint8_t all) {
    Result<uint64_t> sr = string_of(realm, search_v);
    if (!sr.ok() || thrown(realm)) return undef(realm, sr.status);
    Value search = sr.value;
    const uint8_t functional = val::is_callable(replace_value);
    Value tmpl = empty(realm);
    if (!functional) {
        Result<uint64_t> t = string_of(realm, replace_value);
        if (!t.ok() || thrown(realm)) return undef(realm, t.status);
        tmpl = t.value;
    }
    Result<JsStr*> acc = val::str_new(realm);
    if (!acc.ok()) return undef(realm, acc.status);
    const uint64_t sl = val::str_len(s), ql = val::str_len(search);
    uint64_t pos = 0, tail = 0;
    JsObj* one = nullptr;
    for (uint64_t round = 0;; round++) {
        tail = pos;
        if (!round_step(realm)) return undef(realm, STATUS_OK);
        int64_t p = val::str_index_of(s, search, pos);
        if (p < 0) break;
        uint32_t st = append_range(acc.value, s, pos, uint64_t(p));
        if (st != STATUS_OK) return undef(realm, st);
        if (functional) {
            Result<Value> pn = val::realm_num(realm, double(p));
            if (!pn.ok()) return undef(realm, pn.status);
            const Value vs[3] = {search, pn.value, s};
            Result<Value> rs = call_replacer(realm, replace_value, vs, 3);
            if (!rs.ok() || thrown(realm)) return undef(realm, rs.status);
            st = acc_append(acc.value, rs.value);
            if (st != STATUS_OK) return undef(realm, st);
        } else {
            if (one == nullptr) {
                Result<JsObj*> a = val::array_new(realm);
                if (!a.ok()) return undef(realm, a.status);
                one = a.value;
                st = val::elems_push(realm, one, search);
                if (st != STATUS_OK) return undef(realm, st);
                one->length = 1;
            }
            if (plain_expansion_len(tmpl, sl, uint64_t(p), ql) > val::STR_MAX_LEN - acc.value->len)
                return {STATUS_TOO_LONG, val::realm_undefined(realm)};
            Result<uint8_t> e = expand_dollars(realm, acc.value, tmpl, s, val::as_value(one), search, uint64_t(p), 1,
                                               val::realm_undefined(realm));
            if (!e.ok() || thrown(realm)) return undef(realm, e.status);
        }
        uint64_t next = uint64_t(p) + ql;
        if (ql == 0) {
            if (next < sl) {
                st = acc_push(acc.value, val::str_at(s, next));
                if (st != STATUS_OK) return undef(realm, st);
            }
            next++;
        }
        tail = next;
        if (!all || next > sl) break;
        pos = next;
    }
    uint32_t st = append_range(acc.value, s, tail, sl);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(acc.value)};
}

}  // namespace

Result<Value> replace_text(Realm* realm, Value s, Value search_v, Value replace_value, uint8_t all) {
    return too_long_or(realm, replace_text_in(realm, s, search_v, replace_value, all));
}

Result<Value> split_text(Realm* realm, Value s, Value sep, Value limit) {
    uint64_t lim = 0xFFFFFFFFull;
    if (!val::is_undefined(limit)) {
        Result<uint32_t> l = interp::to_uint32(realm, limit);
        if (!l.ok() || thrown(realm)) return undef(realm, l.status);
        lim = l.value;
    }
    Result<gc::GcVec*> a = gc::vec_new(gc::VEC_REFS);
    if (!a.ok()) return undef(realm, a.status);
    if (lim == 0) return new_array(realm, a.value);
    if (val::is_undefined(sep)) {
        uint32_t st = gc::vec_push(a.value, s);
        if (st != STATUS_OK) return undef(realm, st);
        return new_array(realm, a.value);
    }
    Result<uint64_t> rr = interp::to_string(realm, sep);
    if (!rr.ok() || thrown(realm)) return undef(realm, rr.status);
    Value r = rr.value;
    const uint64_t sl = val::str_len(s), rl = val::str_len(r);
    if (rl != 0) {
        uint64_t p = 0;
        while (gc::vec_len(a.value) < lim) {
            int64_t q = val::str_index_of(s, r, p);
            if (q < 0) break;
            Result<JsStr*> piece = piece_of(realm, s, p, uint64_t(q));
            if (!piece.ok()) return undef(realm, piece.status);
            uint32_t st = gc::vec_push(a.value, val::as_value(piece.value));
            if (st != STATUS_OK) return undef(realm, st);
            p = uint64_t(q) + rl;
        }
        if (gc::vec_len(a.value) < lim) {
            Result<JsStr*> piece = piece_of(realm, s, p, sl);
            if (!piece.ok()) return undef(realm, piece.status);
            uint32_t st = gc::vec_push(a.value, val::as_value(piece.value));
            if (st != STATUS_OK) return undef(realm, st);
        }
        return new_array(realm, a.value);
    }
    for (uint64_t i = 0; i < sl && gc::vec_len(a.value) < lim; i++) {
        Result<JsStr*> piece = piece_of(realm, s, i, i + 1);
        if (!piece.ok()) return undef(realm, piece.status);
        uint32_t st = gc::vec_push(a.value, val::as_value(piece.value));
        if (st != STATUS_OK) return undef(realm, st);
    }
    return new_array(realm, a.value);
}

Result<Value> string_side(Realm* realm, uint64_t id, Value this_v, Args* args) {
    if (val::is_nullish(this_v)) return type_error(realm, MSG_NULLISH, 44);
    Value p = interp::args_at(realm, args, 0);
    if ((id == 3431 || id == 3433) && is_regexp(p)) {
        uint64_t bits = 0;
        Result<uint8_t> fb = get_flags_bits(realm, p, &bits);
        if (!fb.ok() || thrown(realm)) return undef(realm, fb.status);
        if (!(bits & FLAG_G)) return type_error(realm, MSG_NEEDS_GLOBAL, 45);
    }
    static constexpr uint64_t WK[] = {val::WK_MATCH,   val::WK_MATCH_ALL, val::WK_REPLACE,
                                      val::WK_REPLACE, val::WK_SEARCH,    val::WK_SPLIT};
    const bool two = id == 3432 || id == 3433 || id == 3435;
    // Only an object may bring its own symbol method (ECMA-262 §22.1.3): a primitive pattern never looks one
    // up, so a method a script put on Number.prototype or String.prototype is not called.
    if (val::is_object(p)) {
        if (val::JsSym* sym = val::realm_well_known(realm, WK[id - 3430])) {
            const uint64_t nid = 3420 + (WK[id - 3430] - val::WK_MATCH);
            // A RegExp of this realm without a method of its own reads the prototype's data
            // property, as the Get below would: when that is the realm's own, it runs without a call.
            if (is_regexp(p)) {
                JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
                const uint64_t key = val::key_for_symbol(sym);
                if (proto != nullptr && val::as_obj(p)->proto == proto && val::obj_ohne_key(val::as_obj(p), key)) {
                    const val::Prop* own = proto_own(realm, proto, key);
                    if (own != nullptr && !val::prop_is_accessor(own)) {
                        const JsObj* f = val::as_obj(own->value);
                        if (f != nullptr && f->cls == val::CLS_NATIVE && val::full(f)->native_id == nid)
                            return symbol_side_v(realm, nid, p, this_v, interp::args_at(realm, args, 1));
                    }
                }
            }
            Result<uint64_t> mth = interp::get_prop(realm, p, val::key_for_symbol(sym));
            if (!mth.ok() || thrown(realm)) return undef(realm, mth.status);
            if (!val::is_nullish(mth.value)) {
                // This realm's own protocol method on a RegExp of this realm runs without a call.
                if (own_protocol_method(realm, p, val::key_for_symbol(sym), mth.value, nid))
                    return symbol_side_v(realm, nid, p, this_v, interp::args_at(realm, args, 1));
                Value vs[2] = {this_v, interp::args_at(realm, args, 1)};
                Result<Args*> a = args_of(realm, vs, two ? 2 : 1);
                if (!a.ok()) return undef(realm, a.status);
                return interp::call_function(realm, mth.value, p, a.value);
            }
        }
    }
    Result<uint64_t> sv = string_of(realm, this_v);
    if (!sv.ok() || thrown(realm)) return undef(realm, sv.status);
    Value s = sv.value;
    if (id == 3432 || id == 3433) return replace_text(realm, s, p, interp::args_at(realm, args, 1), id == 3433);
    if (id == 3435) return split_text(realm, s, p, interp::args_at(realm, args, 1));
    Value pattern = empty(realm);
    if (!val::is_undefined(p)) {
        Result<uint64_t> ps = interp::to_string(realm, p);
        if (!ps.ok() || thrown(realm)) return undef(realm, ps.status);
        pattern = ps.value;
    }
    Value flags = empty(realm);
    if (id == 3431) {
        Result<JsStr*> g = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("g"), 1);
        if (!g.ok()) return undef(realm, g.status);
        flags = val::as_value(g.value);
    }
    Result<Value> rx = make_regexp(realm, pattern, flags);
    if (!rx.ok() || thrown(realm)) return undef(realm, rx.status);
    Value vs[1] = {s};
    Result<Args*> a = args_of(realm, vs, 1);
    if (!a.ok()) return undef(realm, a.status);
    uint64_t sid = id == 3430 ? 3420 : id == 3431 ? 3421 : 3423;
    return symbol_side(realm, sid, rx.value, a.value);
}

// ---- Installation ------------------------------------------------------------------------------

namespace {

uint64_t clen(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

Result<Value> native(Realm* realm, uint64_t id, uint64_t arity, const char* name) {
    return interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), clen(name));
}

uint32_t nat(Realm* realm, JsObj* o, const char* name, uint64_t id, uint64_t arity) {
    Result<Value> f = native(realm, id, arity, name);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = ascii_key(realm, name, clen(name));
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, f.value, 5);
}

uint32_t getter(Realm* realm, JsObj* o, const char* name, uint64_t id) {
    Result<Value> f = native(realm, id, 0, name);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = ascii_key(realm, name, clen(name));
    if (!k.ok()) return k.status;
    return interp::define_accessor(realm, o, k.value, f.value, 0, 4);
}

uint32_t sym_method(Realm* realm, JsObj* o, uint64_t wk, uint64_t id, uint64_t arity, const char* name) {
    val::JsSym* sym = val::realm_well_known(realm, wk);
    if (sym == nullptr) return STATUS_OK;
    Result<Value> f = native(realm, id, arity, name);
    if (!f.ok()) return f.status;
    return interp::define_value(realm, o, val::key_for_symbol(sym), f.value, 5);
}

}  // namespace

uint32_t install_regexp(Realm* realm, JsObj* global) {
    Result<Value> c = native(realm, 3400, 2, "RegExp");
    if (!c.ok()) return c.status;
    JsObj* ctor = val::as_obj(c.value);
    ctor->flags |= val::FN_CONSTRUCTOR;
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto == nullptr) return STATUS_OK;
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return k.status;
    RE_TRY(interp::define_value(realm, ctor, k.value, val::as_value(proto), 0));
    k = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!k.ok()) return k.status;
    RE_TRY(interp::define_value(realm, proto, k.value, c.value, 5));
    k = ascii_key(realm, "RegExp", 6);
    if (!k.ok()) return k.status;
    RE_TRY(interp::define_value(realm, global, k.value, c.value, 5));

    RE_TRY(nat(realm, proto, "exec", builtin::NATIVE_RE_EXEC, 1));
    RE_TRY(nat(realm, proto, "test", builtin::NATIVE_RE_TEST, 1));
    RE_TRY(nat(realm, proto, "toString", 3403, 0));
    static constexpr const char* GETTERS[] = {"source", "flags", "global", "ignoreCase", "multiline",
                                              "dotAll", "unicode", "sticky", "hasIndices", "unicodeSets"};
    for (uint64_t i = 0; i < 10; i++) RE_TRY(getter(realm, proto, GETTERS[i], 3405 + i));
    RE_TRY(sym_method(realm, proto, val::WK_MATCH, 3420, 1, "[Symbol.match]"));
    RE_TRY(sym_method(realm, proto, val::WK_MATCH_ALL, 3421, 1, "[Symbol.matchAll]"));
    RE_TRY(sym_method(realm, proto, val::WK_REPLACE, 3422, 2, "[Symbol.replace]"));
    RE_TRY(sym_method(realm, proto, val::WK_SEARCH, 3423, 1, "[Symbol.search]"));
    RE_TRY(sym_method(realm, proto, val::WK_SPLIT, 3424, 2, "[Symbol.split]"));

    Result<Value> g = native(realm, 3441, 0, "get [Symbol.species]");
    if (!g.ok()) return g.status;
    if (val::JsSym* sp = val::realm_well_known(realm, val::WK_SPECIES))
        RE_TRY(interp::define_accessor(realm, ctor, val::key_for_symbol(sp), g.value, 0, 4));

    JsObj* iter = val::realm_proto(realm, PROTO_STRING_ITER);
    if (iter != nullptr) {
        val::obj_set_proto(iter, val::realm_proto(realm, PROTO_ITER));
        RE_TRY(nat(realm, iter, "next", 3440, 0));
        if (val::JsSym* tag = val::realm_well_known(realm, val::WK_TO_STRING_TAG)) {
            Result<JsStr*> t = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("RegExp String Iterator"), 22);
            if (!t.ok()) return t.status;
            RE_TRY(interp::define_value(realm, iter, val::key_for_symbol(tag), val::as_value(t.value), 4));
        }
    }

    JsObj* sp = val::realm_proto(realm, val::PROTO_STRING);
    if (sp != nullptr) {
        RE_TRY(nat(realm, sp, "match", 3430, 1));
        RE_TRY(nat(realm, sp, "matchAll", 3431, 1));
        RE_TRY(nat(realm, sp, "replace", 3432, 2));
        RE_TRY(nat(realm, sp, "replaceAll", 3433, 2));
        RE_TRY(nat(realm, sp, "search", 3434, 1));
        RE_TRY(nat(realm, sp, "split", 3435, 2));
    }
    return STATUS_OK;
}

}  // namespace regexp
