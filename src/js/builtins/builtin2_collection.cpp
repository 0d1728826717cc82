// The further collection built-ins: the iterators of Map and Set, the Set methods (ECMA-262
// §24.2.4), Map.prototype.getOrInsert and getOrInsertComputed, Map.groupBy, and WeakMap,
// WeakSet, WeakRef and FinalizationRegistry. They work on the entry store of `builtin` (coll_*).
//
// The weak kinds hold strongly: WeakMap and WeakSet keep their keys in the same entry store,
// WeakRef keeps its target in slot_b, and FinalizationRegistry records nothing and never calls
// its cleanup callback.
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/front/lex.h"

namespace builtin2 {

namespace {

// collection2_fn and iterator_of pick by ranges of these ids, so their order matters: 2900 to 2902
// belong to Map and 2903 to 2905 to Set, and the four methods that build a Set come before the
// three that answer a boolean.
constexpr uint64_t ID_MAP_KEYS = 2900;
constexpr uint64_t ID_SET_ENTRIES = 2905;
constexpr uint64_t ID_UNION = 2906;
constexpr uint64_t ID_INTERSECTION = 2907;
constexpr uint64_t ID_DIFFERENCE = 2908;
constexpr uint64_t ID_SYM_DIFFERENCE = 2909;
constexpr uint64_t ID_IS_SUBSET = 2910;
constexpr uint64_t ID_IS_SUPERSET = 2911;
constexpr uint64_t ID_IS_DISJOINT = 2912;
constexpr uint64_t ID_GET_OR_INSERT = 2913;
constexpr uint64_t ID_GET_OR_INSERT_COMPUTED = 2914;
constexpr uint64_t ID_GROUP_BY = 2915;
constexpr uint64_t ID_WEAK_MAP = 2920;
constexpr uint64_t ID_WM_GET = 2921;
constexpr uint64_t ID_WM_SET = 2922;
constexpr uint64_t ID_WEAK_HAS = 2923;
constexpr uint64_t ID_WEAK_DELETE = 2924;
constexpr uint64_t ID_WS_ADD = 2925;
constexpr uint64_t ID_WEAK_SET = 2926;
constexpr uint64_t ID_WEAK_REF = 2927;
constexpr uint64_t ID_DEREF = 2928;
constexpr uint64_t ID_FIN_REG = 2929;
constexpr uint64_t ID_REGISTER = 2930;
constexpr uint64_t ID_UNREGISTER = 2931;
constexpr uint64_t ID_AGGREGATE_ERROR = 3101;

// Stored in cls and compared there to recognise a receiver, so these numbers must differ from the
// classes that val defines.
constexpr uint64_t CLS_WEAK_MAP = 19;
constexpr uint64_t CLS_WEAK_SET = 20;
constexpr uint64_t CLS_WEAK_REF = 21;
constexpr uint64_t CLS_FIN_REG = 22;
// Passed to proto_from_ctor and coll_new as the prototype-table slot of each weak kind.
constexpr uint64_t PROTO_WEAK_MAP = 30;
constexpr uint64_t PROTO_WEAK_SET = 31;
constexpr uint64_t PROTO_WEAK_REF = 32;
constexpr uint64_t PROTO_FIN_REG = 33;

constexpr uint64_t STEP_EVERY = 4096;  // loop rounds per budget step

constexpr char MSG_NOT_COLL[] = "the receiver is not a collection";          // 32
constexpr char MSG_NOT_MAP[] = "the receiver is not a Map";                  // 25
constexpr char MSG_NOT_SET[] = "the receiver is not a Set";                  // 25
constexpr char MSG_SET_LIKE[] = "the argument is not a set like one";        // 34
constexpr char MSG_NEG_SIZE[] = "a negative size is not allowed";            // 30
constexpr char MSG_KEYS_RESULT[] = "keys() did not answer an object";       // 31
constexpr char MSG_NEW[] = "the constructor needs 'new'";                    // 27
constexpr char MSG_WS_CTOR[] = "a WeakSet takes objects and symbols only";   // 40
constexpr char MSG_WM_CTOR[] = "a WeakMap takes objects and symbols only";   // 40
constexpr char MSG_NOT_WEAK[] = "the receiver is no WeakMap and no WeakSe";  // 40
constexpr char MSG_WEAK_KEY[] = "the key must be an object or a symbol";     // 37
constexpr char MSG_WR_TARGET[] = "a WeakRef target must be an object";      // 34
constexpr char MSG_NOT_WR[] = "the receiver is no WeakRef";                  // 26
constexpr char MSG_FR_CB[] = "the cleanup callback must be callable";       // 37
constexpr char MSG_NOT_FR[] = "the receiver is no FinalizationRegis";        // 36
constexpr char MSG_FR_TARGET[] = "the target must be an object";             // 28
constexpr char MSG_FR_SAME[] = "target and held value must differ";         // 33
constexpr char MSG_FR_TOKEN[] = "the token must be an object or absent";     // 37
constexpr char MSG_UNREG_TOKEN[] = "the token must be an object";            // 27
constexpr char MSG_CALLBACK[] = "the callback is not callable";              // 28

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
Result<uint64_t> err(Realm* realm, const char* msg, uint64_t len) { return type_err(realm, msg, len); }
// Takes the length from sizeof, so m must be one of the char arrays above or a literal. With a
// pointer it would measure the pointer. Where a text is chosen at run time, the length has to be
// chosen along with it.
#define TYPE_ERR(realm, m) err(realm, m, sizeof(m) - 1)

// Null for a primitive and for an object of another class. Only the object's own class counts: one
// that merely inherits from Set.prototype is refused.
JsObj* of_class(uint64_t v, uint64_t cls) {
    JsObj* o = val::as_obj(v);
    return o && o->cls == cls ? o : nullptr;
}

// Makes -0 and a boxed +0 the small integer 0, so both find the same entry. A small integer cannot
// be -0 and passes unchanged, as does anything that is no number.
uint64_t canon(uint64_t key) {
    if (val::is_number(key) && !val::is_smi(key) && val::num_value(key) == 0) return val::smi_new(0);
    return key;
}

// Calls fn with one argument. Success of the status does not exclude a throw, so callers still ask
// thrown(realm).
Result<uint64_t> call1(Realm* realm, uint64_t fn, uint64_t this_v, uint64_t a) {
    Result<Args*> args = interp::args_new(realm);
    if (!args.ok()) return undef(realm, args.status);
    if (gc::vec_push(args.value, a) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    return interp::call_function(realm, fn, this_v, args.value);
}

Result<uint64_t> get_named(Realm* realm, uint64_t obj, const char* name, uint64_t len) {
    Result<uint64_t> k = key_ascii(realm, name, len);
    if (!k.ok()) return undef(realm, k.status);
    return interp::get_prop(realm, obj, k.value);
}

// ---- Set records (ECMA-262 GetSetRecord) and the walk of other's keys()

struct SetRec {
    // The argument object itself, kept as the receiver for calls to has and keys.
    uint64_t set;
    double size;  // an integer or +Infinity
    // The two methods are read once and reused, so script that replaces other.has during a walk
    // does not change which function is called.
    uint64_t has;
    uint64_t keys;
};

// 1 when the record was read; 0 after a throw.
Result<uint8_t> get_set_record(Realm* realm, uint64_t other, SetRec* rec) {
    // size, has and keys are read in this order, each checked before the next is touched. Getters
    // make the order visible to script.
    if (!val::is_object(other)) {
        Result<uint64_t> e = TYPE_ERR(realm, MSG_SET_LIKE);
        return {e.status, 0};
    }
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_SIZE);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> raw = interp::get_prop(realm, other, k.value);
    if (!raw.ok() || thrown(realm)) return {raw.status, 0};
    Result<uint64_t> num = interp::to_number(realm, raw.value);
    if (!num.ok() || thrown(realm)) return {num.status, 0};
    double d;
    __builtin_memcpy(&d, &num.value, 8);
    // NaN is the only value unequal to itself. A missing size converts to NaN, so an Array, which
    // has length but no size, is refused here.
    if (d != d) {
        Result<uint64_t> e = TYPE_ERR(realm, MSG_SET_LIKE);
        return {e.status, 0};
    }
    // Cuts towards zero: 2.7 becomes 2 and -1.5 becomes -1, which is refused. -0.5 becomes -0,
    // which is not below 0 and passes. Infinity is unchanged.
    double t = d < 0 ? -__builtin_floor(-d) : __builtin_floor(d);  // ToIntegerOrInfinity
    if (t < 0) {
        Result<uint64_t> e = range_err(realm, MSG_NEG_SIZE, sizeof(MSG_NEG_SIZE) - 1);
        return {e.status, 0};
    }
    Result<uint64_t> has = get_named(realm, other, "has", 3);
    if (!has.ok() || thrown(realm)) return {has.status, 0};
    if (!val::is_callable(has.value)) {
        Result<uint64_t> e = TYPE_ERR(realm, MSG_SET_LIKE);
        return {e.status, 0};
    }
    Result<uint64_t> keys = get_named(realm, other, "keys", 4);
    if (!keys.ok() || thrown(realm)) return {keys.status, 0};
    if (!val::is_callable(keys.value)) {
        Result<uint64_t> e = TYPE_ERR(realm, MSG_SET_LIKE);
        return {e.status, 0};
    }
    *rec = {other, t, has.value, keys.value};
    return {STATUS_OK, 1};
}

// GetIteratorFromMethod(other, keys): 1 when open.
Result<uint8_t> open_keys(Realm* realm, const SetRec& rec, interp::IterRec* it) {
    // The object that keys() returns is used as the iterator directly; its Symbol.iterator is not
    // asked for.
    Result<uint64_t> r = interp::call_function(realm, rec.keys, rec.set, nullptr);
    if (!r.ok() || thrown(realm)) return {r.status, 0};
    if (!val::is_object(r.value)) {
        Result<uint64_t> e = TYPE_ERR(realm, MSG_KEYS_RESULT);
        return {e.status, 0};
    }
    Result<uint64_t> next = val::key_for_name(realm, lex::ID_NEXT);
    if (!next.ok()) return {next.status, 0};
    // next is looked up once, when the walk opens, and the same function serves each step.
    Result<uint64_t> n = interp::get_prop(realm, r.value, next.value);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    *it = {r.value, n.value, 0, interp::ITER_PROTOCOL, 0};
    return {STATUS_OK, 1};
}

// The next value of other's keys(), -0 made +0: 1 with a value, 0 at the end or after a throw.
// A walk longer than the engine collects anywhere ends there, as if the iterator had.
Result<uint8_t> next_key(Realm* realm, interp::IterRec* it, uint64_t round, uint64_t* out) {
    if (round >= interp::ITER_COLLECT_LIMIT) return {STATUS_OK, 0};
    // Falls on rounds 4095, 8191 and so on. The 0 returned here looks like the end of the
    // iterator, so the caller has to ask thrown(realm) before it takes 0 for the end.
    if (round % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) return {STATUS_OK, 0};
    Result<uint8_t> s = interp::iter_step(realm, it, out);
    if (!s.ok() || thrown(realm)) return {s.status, 0};
    *out = canon(*out);
    return s;
}

// ToBoolean(other.has(value)): 1 true, 0 false, 2 after a throw.
Result<uint8_t> other_has(Realm* realm, const SetRec& rec, uint64_t value) {
    // A third answer is needed because false is a valid one: a throw reported as 0 would read as
    // "not a member".
    Result<uint64_t> r = call1(realm, rec.has, rec.set, value);
    if (!r.ok()) return {r.status, 2};
    if (thrown(realm)) return {STATUS_OK, 2};
    return {STATUS_OK, uint8_t(interp::to_boolean(realm, r.value) ? 1 : 0)};
}

// Makes a new Set, empty or with the members of src in their order. src itself is not changed.
Result<JsObj*> set_copy(Realm* realm, JsObj* src, bool with_members) {
    Result<JsObj*> r = builtin::coll_new(realm, val::PROTO_SET, val::CLS_SET, nullptr);
    if (!r.ok() || !with_members) return r;
    // The width is the number of vector slots per entry: 1 for a Set, 2 for a Map, whose value
    // follows its key.
    uint64_t w = builtin::coll_width(src);
    for (uint64_t s = 0, n = val::elems_len(src); s + w <= n; s += w) {
        uint64_t k = gc::vec_get(src->elems, s);
        // A removed entry leaves a gap in its place until the store is tidied, so the walk has to
        // pass over it; the copy starts without gaps.
        if (val::tag_is(k, val::TAG_GAP)) continue;
        uint32_t st = builtin::coll_add(realm, r.value, k, k, 0);
        if (st != STATUS_OK) return {st, nullptr};
    }
    return r;
}

// Removes key from the collection when present.
uint32_t drop_key(Realm* realm, JsObj* coll, uint64_t key) {
    // A missing key is no error: coll_find answers a negative slot and the call succeeds without a
    // change.
    int64_t s = builtin::coll_find(realm, coll, key, builtin::coll_width(coll));
    return s < 0 ? STATUS_OK : builtin::coll_remove(realm, coll, uint64_t(s), builtin::coll_width(coll));
}

// Serves all seven Set methods. It reads the argument, picks the side to walk, and then either
// asks other.has about each member of the receiver or takes other.keys() and looks each key up in
// the receiver.
Result<uint64_t> set_method(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    JsObj* self = of_class(this_v, val::CLS_SET);
    if (!self) return TYPE_ERR(realm, MSG_NOT_SET);
    SetRec rec{};
    Result<uint8_t> got = get_set_record(realm, arg(realm, args, 0), &rec);
    if (!got.ok() || got.value == 0) return undef(realm, got.status);
    // Read after get_set_record, because the getters of the argument may have changed the
    // receiver.
    double this_size = double(builtin::coll_size(self));
    bool walk_this = false;  // walk the receiver and ask other.has, rather than walk other.keys()
    // The smaller side is walked: with 3 members against a size of 100, has is called three times.
    // A tie walks the receiver, and so does an infinite size.
    if (id == ID_INTERSECTION || id == ID_DIFFERENCE || id == ID_IS_DISJOINT) walk_this = this_size <= rec.size;
    // A larger set cannot be a subset of a smaller one, so {1,2,3} against a size of 2 is false
    // without a call to has.
    if (id == ID_IS_SUBSET) {
        if (this_size > rec.size) return {STATUS_OK, val::realm_bool(realm, 0)};
        walk_this = true;
    }
    // The reverse case: fewer members than the argument claims cannot cover it, and keys() is not
    // called.
    if (id == ID_IS_SUPERSET && this_size < rec.size) return {STATUS_OK, val::realm_bool(realm, 0)};

    JsObj* result = nullptr;
    // Relies on the id order: union, intersection, difference and symmetric difference get a
    // result Set. The other three leave it null, which later tells the two kinds apart.
    // Intersection starts empty and adds; the rest start from a copy.
    if (id <= ID_SYM_DIFFERENCE) {
        Result<JsObj*> r = set_copy(realm, self, id != ID_INTERSECTION);
        if (!r.ok()) return undef(realm, r.status);
        result = r.value;
    }
    if (walk_this) {
        // difference asks about the members as they were: it walks its copy (ECMA-262 §24.2.4.5).
        Result<JsObj*> cur = builtin::coll_cursor(realm, id == ID_DIFFERENCE ? result : self);
        if (!cur.ok()) return undef(realm, cur.status);
        uint64_t e = 0, unused = 0;
        for (uint64_t round = 1; builtin::coll_cursor_next(cur.value, &e, &unused); round++) {
            if (round % STEP_EVERY == 0 && !interp::step(realm, *realm->ctx)) {
                // The walk is left before coll_cursor_next has answered false, so the cursor is
                // ended by hand.
                builtin::coll_cursor_end(cur.value);
                return undef(realm, STATUS_OK);
            }
            // has may be script that adds to or deletes from the receiver in the middle of the
            // walk, so the loop holds a cursor and no slot number of its own.
            Result<uint8_t> in = other_has(realm, rec, e);
            if (!in.ok() || in.value == 2) {
                builtin::coll_cursor_end(cur.value);
                return undef(realm, in.status);
            }
            uint32_t st = STATUS_OK;
            if (id == ID_INTERSECTION && in.value == 1) st = builtin::coll_add(realm, result, e, e, 0);
            if (id == ID_DIFFERENCE && in.value == 1) st = drop_key(realm, result, e);
            if (st != STATUS_OK) return undef(realm, st);
            // One member decides: the first one missing from the argument refutes the subset, and
            // the first one shared refutes disjointness.
            if ((id == ID_IS_SUBSET && in.value == 0) || (id == ID_IS_DISJOINT && in.value == 1)) {
                builtin::coll_cursor_end(cur.value);
                return {STATUS_OK, val::realm_bool(realm, 0)};
            }
        }
        if (result) return {STATUS_OK, val::as_value(result)};
        // No member refuted the claim. An empty receiver also arrives here, being a subset of, and
        // disjoint from, any set.
        return {STATUS_OK, val::realm_bool(realm, 1)};
    }

    interp::IterRec it{};
    Result<uint8_t> open = open_keys(realm, rec, &it);
    if (!open.ok() || open.value == 0) return undef(realm, open.status);
    uint64_t v = 0;
    for (uint64_t round = 0;; round++) {
        Result<uint8_t> s = next_key(realm, &it, round, &v);
        if (!s.ok()) return undef(realm, s.status);
        // Asked before the flag, since next_key also answers 0 after a throw; otherwise a partial
        // result would be returned as if it were complete.
        if (thrown(realm)) return undef(realm, STATUS_OK);
        if (s.value == 0) break;
        uint32_t st = STATUS_OK;
        switch (id) {
            case ID_UNION:
                st = builtin::coll_add(realm, result, v, v, 0);
                break;
            case ID_INTERSECTION:
                // The lookup goes to the receiver as it is now, because next() may have changed
                // it. A key delivered twice stays a single member of the result.
                if (builtin::coll_find(realm, self, v, 1) >= 0) st = builtin::coll_add(realm, result, v, v, 0);
                break;
            case ID_DIFFERENCE:
                st = drop_key(realm, result, v);
                break;
            case ID_SYM_DIFFERENCE: {
                // Asks the receiver and not the result. With {1,2} and the keys 2, 2, 3, 3, the
                // first 2 is dropped and the second finds nothing to drop; asking the result would
                // add it back. 3 is added once, giving {1,3}.
                bool in_this = builtin::coll_find(realm, self, v, 1) >= 0;
                if (in_this) {
                    st = drop_key(realm, result, v);
                } else if (builtin::coll_find(realm, result, v, 1) < 0) {
                    st = builtin::coll_add(realm, result, v, v, 0);
                }
                break;
            }
            case ID_IS_SUPERSET:
            case ID_IS_DISJOINT: {
                bool in_this = builtin::coll_find(realm, self, v, 1) >= 0;
                // One comparison covers both: a shared key refutes disjointness, and a key the
                // receiver lacks refutes the superset.
                if (in_this == (id == ID_IS_DISJOINT)) {
                    // The iterator still has keys to give, so it is closed before the answer. An
                    // exception from closing it takes the place of false.
                    st = interp::iter_close(realm, &it);
                    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
                    return {STATUS_OK, val::realm_bool(realm, 0)};
                }
                break;
            }
            default:
                break;
        }
        if (st != STATUS_OK) return undef(realm, st);
    }
    if (result) return {STATUS_OK, val::as_value(result)};
    return {STATUS_OK, val::realm_bool(realm, 1)};
}

// ---- Map extras

Result<uint64_t> get_or_insert(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    JsObj* map = of_class(this_v, val::CLS_MAP);
    if (!map) return TYPE_ERR(realm, MSG_NOT_MAP);
    // The second argument is the value itself for getOrInsert and the callback for
    // getOrInsertComputed.
    uint64_t cb = arg(realm, args, 1);
    // Checked before the lookup, so a callback that cannot be called throws even when the key is
    // present.
    if (id == ID_GET_OR_INSERT_COMPUTED && !val::is_callable(cb)) return TYPE_ERR(realm, MSG_CALLBACK);
    // Normalised before the callback runs, so that for -0 the callback receives the 0 that is
    // stored.
    uint64_t key = canon(arg(realm, args, 0));
    int64_t s = builtin::coll_find(realm, map, key, 2);
    // A Map entry takes two slots, the key at s and its value at s + 1. An existing value is
    // returned without calling the callback.
    if (s >= 0) return {STATUS_OK, gc::vec_get(map->elems, uint64_t(s) + 1)};
    uint64_t value = cb;
    if (id == ID_GET_OR_INSERT_COMPUTED) {
        Result<uint64_t> r = call1(realm, cb, val::realm_undefined(realm), key);
        if (!r.ok()) return undef(realm, r.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        value = r.value;
    }
    // coll_add overwrites in place an entry the callback made meanwhile.
    uint32_t st = builtin::coll_add(realm, map, key, value, 1);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, value};
}

// ECMA-262 §24.1.2.1 Map.groupBy: the callback runs between the steps of the iteration.
Result<uint64_t> group_by(Realm* realm, Args* args) {
    uint64_t items = arg(realm, args, 0);
    uint64_t cb = arg(realm, args, 1);
    // Refused before the iterator is opened, so there is nothing to close on this path.
    if (!val::is_callable(cb)) return TYPE_ERR(realm, MSG_CALLBACK);
    Result<JsObj*> m = builtin::coll_new(realm, val::PROTO_MAP, val::CLS_MAP, nullptr);
    if (!m.ok()) return undef(realm, m.status);
    JsObj* map = m.value;
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, items, &it);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    for (uint64_t k = 0;; k++) {
        if (k % STEP_EVERY == STEP_EVERY - 1 && !interp::step(realm, *realm->ctx)) {
            return undef(realm, interp::iter_close(realm, &it));
        }
        uint64_t v = 0;
        Result<uint8_t> s = interp::iter_step(realm, &it, &v);
        // A failure or throw of the iterator itself returns without closing it, as the iteration
        // protocol wants; only a stop from our side calls iter_close.
        if (!s.ok()) return undef(realm, s.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        if (s.value == 0) break;
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok()) return undef(realm, a.status);
        if (gc::vec_push(a.value, v) != STATUS_OK || gc::vec_push(a.value, val::smi_new(int64_t(k))) != STATUS_OK)
            return undef(realm, STATUS_NO_MEMORY);
        Result<uint64_t> key = interp::call_function(realm, cb, val::realm_undefined(realm), a.value);
        if (!key.ok()) return undef(realm, key.status);
        // The callback threw while the iterator was still open, so it is closed first. The
        // exception stays pending in the realm.
        if (thrown(realm)) return undef(realm, interp::iter_close(realm, &it));
        uint64_t kk = canon(key.value);
        // Groups keep the order in which their keys first appear. Grouping [1,2,3] by v % 2 makes
        // key 1 with [1,3], then key 0 with [2].
        int64_t at = builtin::coll_find(realm, map, kk, 2);
        JsObj* group;
        if (at >= 0) {
            // The value is known to be an array: the map is not handed to script before the
            // return, and only the branch below puts values into it.
            group = val::as_obj(gc::vec_get(map->elems, uint64_t(at) + 1));
        } else {
            Result<JsObj*> g = val::array_new(realm);
            if (!g.ok()) return undef(realm, g.status);
            group = g.value;
            st = builtin::coll_add(realm, map, kk, val::as_value(group), 1);
            if (st != STATUS_OK) return undef(realm, st);
        }
        st = val::elems_push(realm, group, v);
        if (st != STATUS_OK) return undef(realm, st);
        // length is a field of its own beside the element store, so it is raised with each push;
        // otherwise the two would disagree.
        group->length++;
    }
    return {STATUS_OK, val::as_value(map)};
}

// ---- Weak kinds

Result<uint64_t> weak_ctor(Realm* realm, uint64_t id, Args* args, uint64_t nt) {
    // nt is 0 when the constructor is called without new.
    if (nt == 0) return TYPE_ERR(realm, MSG_NEW);
    uint64_t slot = id == ID_WEAK_MAP ? PROTO_WEAK_MAP
                    : id == ID_WEAK_SET ? PROTO_WEAK_SET
                    : id == ID_WEAK_REF ? PROTO_WEAK_REF
                                        : PROTO_FIN_REG;
    uint64_t cls = id == ID_WEAK_MAP ? CLS_WEAK_MAP
                   : id == ID_WEAK_SET ? CLS_WEAK_SET
                   : id == ID_WEAK_REF ? CLS_WEAK_REF
                                       : CLS_FIN_REG;
    uint64_t a0 = arg(realm, args, 0);
    // The argument checks come before the prototype is read (ECMA-262 §26.1.1.1, §26.2.1.1).
    if (id == ID_WEAK_REF && !builtin::coll_holdable(realm, a0)) return TYPE_ERR(realm, MSG_WR_TARGET);
    if (id == ID_FIN_REG && !val::is_callable(a0)) return TYPE_ERR(realm, MSG_FR_CB);
    // Reading the prototype from the constructor can run a getter, hence the check for a throw
    // although the status is fine.
    Result<JsObj*> proto = builtin::proto_from_ctor(realm, nt, slot);
    if (!proto.ok()) return undef(realm, proto.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    Result<JsObj*> o = builtin::coll_new(realm, slot, cls, proto.value);
    if (!o.ok()) return undef(realm, o.status);
    JsObj* obj = o.value;
    if (id == ID_WEAK_REF || id == ID_FIN_REG) {
        // WeakRef keeps its target here and FinalizationRegistry its callback. The store goes
        // through gc::set, which takes the owning object as well as the field, and not through a
        // plain assignment.
        gc::set(obj, &obj->slot_b, a0);
        return {STATUS_OK, val::as_value(obj)};
    }
    // With null, undefined or no argument the new collection stays empty.
    if (val::is_nullish(a0)) return {STATUS_OK, val::as_value(obj)};
    bool map = id == ID_WEAK_MAP;
    // A WeakMap is filled through "set" and a WeakSet through "add". The native id passed along
    // has to belong to the same method as the name.
    Result<uint64_t> name = map ? val::key_for_name(realm, lex::ID_SET) : key_ascii(realm, "add", 3);
    if (!name.ok()) return undef(realm, name.status);
    return builtin::coll_fill(realm, obj, a0, name.value, map ? ID_WM_SET : ID_WS_ADD, map ? MSG_WM_CTOR : MSG_WS_CTOR,
                              map ? sizeof(MSG_WM_CTOR) - 1 : sizeof(MSG_WS_CTOR) - 1);
}

Result<uint64_t> weak_member(Realm* realm, uint64_t id, JsObj* self, Args* args) {
    // has and delete are one native each for both kinds; get, set and add only fit their own.
    bool ok = id == ID_WM_GET || id == ID_WM_SET ? self->cls == CLS_WEAK_MAP
              : id == ID_WS_ADD                  ? self->cls == CLS_WEAK_SET
                                                 : self->cls == CLS_WEAK_MAP || self->cls == CLS_WEAK_SET;
    if (!ok) return TYPE_ERR(realm, MSG_NOT_WEAK);
    uint64_t w = builtin::coll_width(self);
    uint64_t key = arg(realm, args, 0);
    // A key that cannot be held cannot be in the store, so get answers undefined and has and
    // delete answer false without a search. Only set and add throw for it.
    bool holdable = builtin::coll_holdable(realm, key);
    switch (id) {
        case ID_WM_SET:
        case ID_WS_ADD: {
            if (!holdable) return TYPE_ERR(realm, MSG_WEAK_KEY);
            // Width 2 marks the WeakMap, whose entries carry a value. For a WeakSet the flag is 0,
            // and the second argument is not part of the entry.
            uint32_t st = builtin::coll_add(realm, self, key, arg(realm, args, 1), uint8_t(w == 2));
            if (st != STATUS_OK) return undef(realm, st);
            // Returns the collection, so calls can be chained.
            return {STATUS_OK, val::as_value(self)};
        }
        case ID_WM_GET: {
            int64_t s = holdable ? builtin::coll_find(realm, self, key, w) : -1;
            return {STATUS_OK, s < 0 ? val::realm_undefined(realm) : gc::vec_get(self->elems, uint64_t(s) + 1)};
        }
        case ID_WEAK_HAS:
            return {STATUS_OK, val::realm_bool(realm, holdable && builtin::coll_find(realm, self, key, w) >= 0)};
        default: {  // delete
            int64_t s = holdable ? builtin::coll_find(realm, self, key, w) : -1;
            if (s < 0) return {STATUS_OK, val::realm_bool(realm, 0)};
            uint32_t st = builtin::coll_remove(realm, self, uint64_t(s), w);
            if (st != STATUS_OK) return undef(realm, st);
            return {STATUS_OK, val::realm_bool(realm, 1)};
        }
    }
}

// Makes the iterators of Map and Set. The class is checked against the id, so a Set method called
// on a Map throws.
Result<uint64_t> iterator_of(Realm* realm, uint64_t id, uint64_t this_v) {
    bool map = id < ID_MAP_KEYS + 3;
    JsObj* coll = of_class(this_v, map ? val::CLS_MAP : val::CLS_SET);
    if (!coll) return map ? TYPE_ERR(realm, MSG_NOT_MAP) : TYPE_ERR(realm, MSG_NOT_SET);
    // The kinds lie in the same order as the ids: 2904 is the fifth id and gives ITER_MAP_KEYS +
    // 4.
    uint64_t kind = ITER_MAP_KEYS + (id - ID_MAP_KEYS);
    // iter_new has the collection track the iterator.
    return iter_new(realm, this_v, kind, map ? PROTO_MAP_ITERATOR : PROTO_SET_ITERATOR);
}

}  // namespace

bool can_be_weak(uint64_t v) { return val::is_object(v) || val::is_symbol(v); }

// Answers the slot of the key, or a negative number when it is absent. The width must match the
// collection, 2 with values and 1 without.
int64_t coll2_find(Realm* realm, JsObj* coll, uint64_t key, uint64_t width) {
    return builtin::coll_find(realm, coll, key, width);
}

uint32_t coll2_add(Realm* realm, JsObj* coll, uint64_t key, uint64_t value, uint8_t map_flag) {
    return builtin::coll_add(realm, coll, key, value, map_flag);
}

// slot must be an entry found by coll2_find in the same collection and with the same width, and no
// change to the collection may lie between the two calls.
uint32_t coll2_remove(Realm* realm, JsObj* coll, uint64_t slot, uint64_t width) {
    return builtin::coll_remove(realm, coll, slot, width);
}

// Constructors and AggregateError come first, because their this value need not be a collection;
// the methods after them do need an object.
Result<uint64_t> collection2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == ID_WEAK_MAP || id == ID_WEAK_SET || id == ID_WEAK_REF || id == ID_FIN_REG)
        return weak_ctor(realm, id, args, nt);
    if (id == ID_AGGREGATE_ERROR) return aggregate_error(realm, this_v, args, nt);
    JsObj* self = val::as_obj(this_v);
    if (!self) return TYPE_ERR(realm, MSG_NOT_COLL);
    if (id == ID_DEREF) {
        if (self->cls != CLS_WEAK_REF) return TYPE_ERR(realm, MSG_NOT_WR);
        // An empty slot_b is 0, which is no script value, so undefined is returned in its place.
        return {STATUS_OK, self->slot_b ? self->slot_b : val::realm_undefined(realm)};
    }
    if (id == ID_REGISTER || id == ID_UNREGISTER) {
        if (self->cls != CLS_FIN_REG) return TYPE_ERR(realm, MSG_NOT_FR);
        uint64_t target = arg(realm, args, 0);
        if (id == ID_UNREGISTER) {
            if (!builtin::coll_holdable(realm, target)) return TYPE_ERR(realm, MSG_UNREG_TOKEN);
            // The registry uses its entry store as a set of tokens, hence width 1. A token
            // registered twice is a single entry: the first unregister answers true, the next one
            // false.
            int64_t at = builtin::coll_find(realm, self, target, 1);
            if (at < 0) return {STATUS_OK, val::realm_bool(realm, 0)};
            uint32_t st = builtin::coll_remove(realm, self, uint64_t(at), 1);
            if (st != STATUS_OK) return undef(realm, st);
            return {STATUS_OK, val::realm_bool(realm, 1)};
        }
        if (!builtin::coll_holdable(realm, target)) return TYPE_ERR(realm, MSG_FR_TARGET);
        // The held value may not be the target itself. This is tested after the target and before
        // the token, which decides the message when several arguments are bad.
        if (interp::same_value(realm, target, arg(realm, args, 1))) return TYPE_ERR(realm, MSG_FR_SAME);
        uint64_t token = arg(realm, args, 2);
        if (!val::is_undefined(token) && !builtin::coll_holdable(realm, token)) return TYPE_ERR(realm, MSG_FR_TOKEN);
        // Only the tokens are kept, so that unregister can answer whether it removed a cell; the
        // cleanup never runs, so targets and held values need not be.
        if (!val::is_undefined(token)) {
            uint32_t st = builtin::coll_add(realm, self, token, token, 0);
            if (st != STATUS_OK) return undef(realm, st);
        }
        return undef(realm, STATUS_OK);
    }
    // The range 2921 to 2925 holds the WeakMap and WeakSet methods. The constructors lie outside
    // it, have been dealt with above, and do not get this far.
    if (id >= ID_WM_GET && id <= ID_WS_ADD) return weak_member(realm, id, self, args);
    if (id >= ID_MAP_KEYS && id <= ID_SET_ENTRIES) return iterator_of(realm, id, this_v);
    if (id >= ID_UNION && id <= ID_IS_DISJOINT) return set_method(realm, id, this_v, args);
    return undef(realm, STATUS_OK);
}

Result<uint64_t> map2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // groupBy is a static method and takes no receiver. Any other id goes to get_or_insert, which
    // treats it as getOrInsert unless it is the computed form.
    if (id == ID_GROUP_BY) return group_by(realm, args);
    return get_or_insert(realm, id, this_v, args);
}

}  // namespace builtin2
