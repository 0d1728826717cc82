// The built-in exec (ECMA-262 RegExpBuiltinExec) over the scan: the quick answers of the result
// memo, the match array, the exec's steps with lastIndex, the shapes a loop over the matches of
// one subject finds its next match with, and RegExpExec.
#include "js/regexp/regexp.h"
#include "js/regexp/regexp_intern.h"

#include "foundation/math.h"

namespace regexp {

namespace {

// The property table of the last match array made by obj_put_new (index, input, groups), which
// later match arrays with the same keys copy.
val::PropLayout g_match_layout{};

// Notes whether g_match_layout holds g_match_keys' three: after either changes.
void match_keys_laid() {
    const val::PropLayout& ml = g_match_layout;
    const MatchKeys& k = g_match_keys;
    g_match_keys.laid = uint8_t(ml.n == 3 && ml.keys[0] == k.keys[0] && ml.keys[1] == k.keys[1] &&
                                ml.keys[2] == k.keys[2]);
}

// Inline: an answer from the memo takes no frame of the scan's size.
// A hit names its entry (plus one) in *memo_at, when given.
inline ScanOut scan(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky, int64_t* caps,
                    uint64_t slots, ScanPrep* prep = nullptr, bool memo = false, uint32_t* memo_at = nullptr) {
    uint64_t set_at = 0;
    ScanResult* set = memo ? result_set(re, s, start, end, slots, &set_at) : nullptr;
    if (set != nullptr) {
        for (uint64_t w = 0; w < RESULT_WAYS; w++) {
            const ScanResult& e = set[w];
            if (!result_is(e, re, s, start, sticky, slots)) continue;
            // A miss leaves the captures as a scan without a match may: unread.
            if (e.found)
                for (uint64_t i = 0; i < slots; i++) caps[i] = result_cap(e, i);
            if (memo_at != nullptr) *memo_at = uint32_t(&e - g_results) + 1;
            return {STATUS_OK, e.found, 0, 0};
        }
    }
    return scan_miss(realm, re, s, start, end, sticky, caps, slots, prep, memo, set, set_at);
}

// Inline: a match array takes one per group, most of them answered without a call.
[[gnu::always_inline]] inline Result<Value> substring_or_undef(Realm* realm, JsStr* s, int64_t a, int64_t b) {
    if (a < 0 || b < a) return {STATUS_OK, val::realm_undefined(realm)};
    // A match of the whole subject is the subject (a string value; nothing appends to it).
    if (a == 0 && uint64_t(b) == s->len) return {STATUS_OK, val::as_value(s)};
    if (a == b) return {STATUS_OK, val::as_value(val::str_empty(realm))};
    // One unit: the realm's shared string of it, no allocation.
    if (b == a + 1) {
        Result<JsStr*> one = val::str_of_unit(realm, val::str_base(s)[a]);
        return {one.status, val::as_value(one.value)};
    }
    // One from its start shares its units: the match array keeps the subject as input anyway.
    Result<JsStr*> sub = a == 0 && b > 0 ? val::str_prefix(realm, val::as_value(s), uint64_t(b))
                                         : val::str_slice(realm, val::as_value(s), uint64_t(a), uint64_t(b));
    return {sub.status, val::as_value(sub.value)};
}

uint32_t array_push(Realm* realm, JsObj* a, Value v) {
    uint32_t st = val::elems_push(realm, a, v);
    if (st == STATUS_OK) a->length++;
    return st;
}

}  // namespace

// ---- Exec --------------------------------------------------------------------------------------

Result<uint8_t> too_complex(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_TOO_COMPLEX, 30);
    return {t.status, 0};
}

Result<uint8_t> scan_from(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t end, uint8_t sticky,
                          int64_t* caps, uint64_t slots) {
    ScanOut r = scan(realm, re, s, start, end, sticky, caps, slots);
    return {r.status, r.found};
}

uint32_t putv(Realm* realm, JsObj* o, const char* name, uint64_t len, Value v) {
    Result<uint64_t> k = ascii_key(realm, name, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, v, 7);
}

// Elements of a match array built from values held in a local block (more groups take the general path).
constexpr uint64_t MATCH_ELEMS_LOCAL = CAPTURE_LOCAL / 2;

// The result memo's entry memo_at (plus one) when it still holds the match of s the exec took from
// it: between that exec and its match array nothing scans (a lastIndex written in between runs no
// script), so only a collection's sweep (which may drop it) can have changed the entry; the
// pattern and the match bounds are compared all the same (a scan that grows the table moves entries).
inline ScanResult* match_entry(uint64_t memo_at, const JsRegExp* re, const JsStr* s, uint64_t slots,
                               const int64_t* caps) {
    if (memo_at == 0 || g_results == nullptr || memo_at > g_result_sets * RESULT_WAYS) return nullptr;
    ScanResult* e = &g_results[memo_at - 1];
    if (e->gen != g_result_gen || !e->found || e->subject != s || e->prog != re->re_prog || e->len != s->len ||
        e->slots != slots || e->caps_lo[0] != caps[0] || e->caps_lo[1] != caps[1])
        return nullptr;
    return e;
}

namespace {

// Makes realm the one whose strings the entries keep: true when it is (it was, or its new tag
// is set); the tag's wrap takes every entry's strings.
bool kept_realm_take(const Realm* realm) {
    if (g_kept.realm == realm) return true;
    if (g_results == nullptr) return false;
    if (++g_kept.tag == 0) {
        for (uint64_t i = 0; i < g_result_sets * RESULT_WAYS; i++) g_results[i].strs = 0;
        g_kept.tag = 1;
    }
    g_kept.realm = realm;
    return true;
}

}  // namespace

Result<Value> build_result(Realm* realm, JsRegExp* re, JsStr* s, const int64_t* caps, uint64_t slots,
                           uint64_t memo_at) {
    // The keys first: their look-up may intern, and nothing below should allocate in between
    // more than it must. The realm's three are kept until the next collection.
    if (g_match_keys.realm != realm) {
        Result<uint64_t> k_index = ascii_key(realm, "index", 5);
        if (!k_index.ok()) return undef(realm, k_index.status);
        Result<uint64_t> k_input = ascii_key(realm, "input", 5);
        if (!k_input.ok()) return undef(realm, k_input.status);
        Result<uint64_t> k_groups = ascii_key(realm, "groups", 6);
        if (!k_groups.ok()) return undef(realm, k_groups.status);
        g_match_keys = {g_prep_memo_hooked ? realm : nullptr, {k_index.value, k_input.value, k_groups.value}, 0};
        match_keys_laid();
    }
    const uint64_t keys[3] = {g_match_keys.keys[0], g_match_keys.keys[1], g_match_keys.keys[2]};
    const uint64_t groups = slots / 2;
    // (layout_fits, without the call.)
    const val::PropLayout& ml = g_match_layout;
    const bool fits = ml.n == 3 && ml.keys[0] == keys[0] && ml.keys[1] == keys[1] && ml.keys[2] == keys[2];
    if (groups <= MATCH_ELEMS_LOCAL && (re->re_bits & FLAG_D) == 0 && fits && !has_names(re)) {
        // The common match: its strings first (this frame, which the collector scans, holds
        // them), then the array with storage of their count, filled in one step, and its table
        // copied from the noted layout.
        Value elems[MATCH_ELEMS_LOCAL];
        ScanResult* e = match_entry(memo_at, re, s, slots, caps);
        if (e != nullptr && e->strs == g_kept.tag && g_kept.realm == realm) {
            for (uint64_t g = 0; g < groups; g++) elems[g] = e->elems[g];
        } else {
            for (uint64_t g = 0; g < groups; g++) {
                Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
                if (!v.ok()) return undef(realm, v.status);
                elems[g] = v.value;
            }
            // Asked again: a slice may have collected, and the sweep dropped the entry.
            e = match_entry(memo_at, re, s, slots, caps);
            if (e != nullptr && kept_realm_take(realm)) {
                for (uint64_t g = 0; g < groups; g++) e->elems[g] = elems[g];
                e->strs = g_kept.tag;
            }
        }
        // A match start is a string index, well inside the small integers.
        const Value index = val::smi_new(caps[0]);
        // The elements are written with the vector, whose storage shares its cell (room for
        // two at least, so that a match without groups gets that cell too), and the table with them.
        const Value values[3] = {index, val::as_value(s), val::realm_undefined(realm)};
        Result<JsObj*> fa = val::array_new_laid(realm, elems, groups, groups < 2 ? 2 : groups, g_match_layout, values);
        if (!fa.ok()) return undef(realm, fa.status);
        return {STATUS_OK, val::as_value(fa.value)};
    }
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return undef(realm, a.status);
    JsObj* arr = a.value;
    // The elements get their room once.
    uint32_t room = gc::vec_reserve(arr->elems, groups);
    if (room != STATUS_OK) return undef(realm, room);
    for (uint64_t g = 0; g < groups; g++) {
        Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
        if (!v.ok()) return undef(realm, v.status);
        uint32_t st = gc::vec_push(arr->elems, v.value);
        if (st != STATUS_OK) return undef(realm, st);
    }
    arr->length = groups;
    Result<Value> index = num(realm, double(caps[0]));
    if (!index.ok()) return undef(realm, index.status);
    uint32_t st = STATUS_OK;
    const bool named = has_names(re);
    const uint64_t nn = gc::vec_len(re->re_names);
    Value groups_v = val::realm_undefined(realm);
    if (named) {
        Result<JsObj*> go = val::obj_new_proto(realm, nullptr);
        if (!go.ok()) return undef(realm, go.status);
        for (uint64_t g = 1; g < nn && g < groups; g++) {
            Value name = gc::vec_get(re->re_names, g);
            if (name == 0) continue;
            Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
            if (!k.ok()) return undef(realm, k.status);
            // A later group of the same name stands only when it took part.
            if (caps[2 * g] < 0 && val::obj_has_own(go.value, k.value)) continue;
            Result<Value> v = substring_or_undef(realm, s, caps[2 * g], caps[2 * g + 1]);
            if (!v.ok()) return undef(realm, v.status);
            st = interp::define_value(realm, go.value, k.value, v.value, 7);
            if (st != STATUS_OK) return undef(realm, st);
        }
        groups_v = val::as_value(go.value);
    }
    const Value values[3] = {index.value, val::as_value(s), groups_v};
    if (val::layout_fits(g_match_layout, keys, 3)) {
        st = val::obj_put_layout(arr, g_match_layout, values);
    } else {
        st = val::obj_put_new(arr, keys, values, 3, 7);
        if (st == STATUS_OK) {
            val::layout_note(g_match_layout, arr, keys, 3);
            match_keys_laid();
        }
    }
    if (st != STATUS_OK) return undef(realm, st);
    if (re->re_bits & FLAG_D) {
        Result<JsObj*> ind = val::array_new(realm);
        if (!ind.ok()) return undef(realm, ind.status);
        for (uint64_t g = 0; g < groups; g++) {
            Value pair = val::realm_undefined(realm);
            if (caps[2 * g] >= 0 && caps[2 * g + 1] >= caps[2 * g]) {
                Result<JsObj*> pa = val::array_new(realm);
                if (!pa.ok()) return undef(realm, pa.status);
                Result<Value> x = num(realm, double(caps[2 * g]));
                if (!x.ok()) return undef(realm, x.status);
                st = array_push(realm, pa.value, x.value);
                Result<Value> y = num(realm, double(caps[2 * g + 1]));
                if (!y.ok()) return undef(realm, y.status);
                if (st == STATUS_OK) st = array_push(realm, pa.value, y.value);
                if (st != STATUS_OK) return undef(realm, st);
                pair = val::as_value(pa.value);
            }
            st = array_push(realm, ind.value, pair);
            if (st != STATUS_OK) return undef(realm, st);
        }
        if (named) {
            Result<JsObj*> go = val::obj_new_proto(realm, nullptr);
            if (!go.ok()) return undef(realm, go.status);
            for (uint64_t g = 1; g < nn && g < groups; g++) {
                Value name = gc::vec_get(re->re_names, g);
                if (name == 0) continue;
                Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
                if (!k.ok()) return undef(realm, k.status);
                if (caps[2 * g] < 0 && val::obj_has_own(go.value, k.value)) continue;
                st = interp::define_value(realm, go.value, k.value, val::elems_get(realm, ind.value, g), 7);
                if (st != STATUS_OK) return undef(realm, st);
            }
            groups_v = val::as_value(go.value);
        }
        st = putv(realm, ind.value, "groups", 6, groups_v);
        if (st == STATUS_OK) st = putv(realm, a.value, "indices", 7, val::as_value(ind.value));
        if (st != STATUS_OK) return undef(realm, st);
    }
    return {STATUS_OK, val::as_value(a.value)};
}

bool has_names(const JsRegExp* re) {
    const gc::GcVec* prog = re->re_prog;
    if (prog != nullptr && prog->len >= NODE_WORDS && (prog->data[prog->head + 5] & N0_PLAN) != 0)
        return (prog->data[prog->head + 5] & PLAN_NAMED) != 0;
    const uint64_t nn = gc::vec_len(re->re_names);
    for (uint64_t g = 1; g < nn; g++)
        if (gc::vec_get(re->re_names, g) != 0) return true;
    return false;
}

namespace {

// (cap_buf_ready, inline for the exec.)
[[gnu::always_inline]] inline uint32_t cap_buf_ready_in(CapBuf& cb, uint64_t groups) {
    const uint64_t slots = (groups + 1) * 2;
    if (cb.caps != nullptr && cb.slots == slots) return STATUS_OK;
    // A holder not used yet (no vector, no memo slot, its plan unmade) takes the local block.
    if (cb.caps == nullptr && !cb.held && slots <= CAPTURE_LOCAL) {
        cb.slots = slots;
        cb.caps = cb.local;
        return STATUS_OK;
    }
    return cap_buf_init(cb, groups);
}

bool shape_scan(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t last, CapBuf& cb, ScanOut* out);

// exec_match past its quick answers.
[[gnu::noinline]] Result<uint8_t> exec_match_full(Realm* realm, Value r, JsStr* s, CapBuf& cb, bool memo) {
    JsRegExp* re = regexp_rec(r);
    cb.memo_at = 0;
    const bool gy = (re->re_bits & (FLAG_G | FLAG_Y)) != 0;
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    uint64_t last = 0;
    if (gy) {
        Result<uint64_t> li = get_last_index(realm, r);
        if (!li.ok() || thrown(realm)) return {li.status, 0};
        last = li.value;
    }
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    uint32_t st = cap_buf_ready_in(cb, re->re_groups);
    if (st != STATUS_OK) return {st, 0};
    ScanOut found{STATUS_OK, 0, 0, 0};
    // A loop's exec (no memo) of a pattern without groups may go on from the plan its last one left.
    const bool loop = !memo && re->re_groups == 0;
    if (last <= s->len && !anchored_miss(re, s, last) && (!loop || !shape_scan(realm, re, s, last, cb, &found)))
        found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan, memo, &cb.memo_at);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (found.exhausted) return too_complex(realm);
    if (!found.found) {
        if (gy) {
            st = set_last_index(realm, r, 0);
            if (st != STATUS_OK || thrown(realm)) return {st, 0};
        }
        return {STATUS_OK, 0};
    }
    if (gy) {
        st = set_last_index(realm, r, double(cb.caps[1]));
        if (st != STATUS_OK || thrown(realm)) return {st, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> exec_match(Realm* realm, Value r, JsStr* s, CapBuf& cb, bool memo) {
    // Without g or y (no lastIndex to read or write), an anchored miss or an outcome the result
    // memo holds answers here, without a call or the registers the scan needs; all else, as the
    // same checks in their order, in exec_match_full.
    JsRegExp* re = regexp_rec(r);
    if ((re->re_bits & (FLAG_G | FLAG_Y)) == 0 && memo && !interp::stapel_knapp(*realm->ctx)) {
        const uint64_t slots = (re->re_groups + 1) * 2;
        // (cap_buf_ready's first two cases.)
        if (cb.caps == nullptr && !cb.held && slots <= CAPTURE_LOCAL) {
            cb.slots = slots;
            cb.caps = cb.local;
        }
        if (cb.caps != nullptr && cb.slots == slots) {
            if (anchored_miss(re, s, 0)) return {STATUS_OK, 0};
            if (const ScanResult* e = whole_entry(re, s, slots)) {
                if (e->found)
                    for (uint64_t i = 0; i < slots; i++) cb.caps[i] = result_cap(*e, i);
                cb.memo_at = uint32_t(e - g_results) + 1;
                return {STATUS_OK, e->found};
            }
        }
    }
    return exec_match_full(realm, r, s, cb, memo);
}


Result<uint8_t> exec_next(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb) {
    // (exec_match_full's scan, lastIndex aside.)
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    uint32_t st = cap_buf_ready_in(cb, re->re_groups);
    if (st != STATUS_OK) return {st, 0};
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    ScanOut found{STATUS_OK, 0, 0, 0};
    if (last <= s->len && !anchored_miss(re, s, last) &&
        (re->re_groups != 0 || !shape_scan(realm, re, s, last, cb, &found)))
        found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (found.exhausted) return too_complex(realm);
    return {STATUS_OK, found.found};
}

Result<uint8_t> exec_at(Realm* realm, JsRegExp* re, JsStr* s, uint64_t last, CapBuf& cb) {
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (last > s->len) return {STATUS_OK, 0};
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    ScanOut found = scan(realm, re, s, last, s->len, sticky, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (found.exhausted) return too_complex(realm);
    return {STATUS_OK, found.found};
}

const val::Prop* last_index_prop(Realm* realm, Value r) {
    if (!is_regexp(r)) return nullptr;
    uint64_t key = g_li_key.key;
    if (g_li_key.realm != realm) {
        Result<uint64_t> k = last_index_key(realm);
        if (!k.ok()) return nullptr;
        key = k.value;
    }
    const val::Prop* p = own_last_index(val::as_obj(r), key);
    return p != nullptr && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) != 0 ? p : nullptr;
}

bool plain_last_index(Realm* realm, Value r) { return last_index_prop(realm, r) != nullptr; }

uint32_t cap_buf_init(CapBuf& cb, uint64_t groups) {
    // The capture vector is sized from the group count; small patterns keep it on the stack.
    cb.slots = (groups + 1) * 2;
    cb.caps = cb.local;
    cb.big = nullptr;
    cap_buf_release(cb);
    if (cb.slots <= CAPTURE_LOCAL) return STATUS_OK;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (!v.ok()) return v.status;
    cb.big = v.value;
    uint32_t st = gc::vec_reserve(cb.big, cb.slots);
    for (uint64_t i = 0; st == STATUS_OK && i < cb.slots; i++) st = gc::vec_push(cb.big, 0);
    if (st != STATUS_OK) return st;
    cb.caps = reinterpret_cast<int64_t*>(cb.big->data + cb.big->head);
    return STATUS_OK;
}

uint32_t cap_buf_ready(CapBuf& cb, uint64_t groups) { return cap_buf_ready_in(cb, groups); }

namespace {

// cb's scan prepared for re on s without stickiness.
void prep_plain(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    ScanPrep* cur = cb.plan;
    if (cur->made && same_pattern(*cur, re) && cur->subject == s && cur->caps == cb.caps && cur->sticky == 0 &&
        cur->st.capture_slots == cb.slots && cur->st.realm == realm)
        return;
    // The plan an earlier scan of this pattern left in the exec memo, used in place and moved onto
    // this subject, or a new one made there. A collection while it is held only marks it unmade.
    if (!cb.held) {
        if (ScanPrep* slot = prep_memo_slot(re)) {
            g_prep_memo_busy = 1;
            cb.held = true;
            cb.plan = slot;
            if (slot->made && same_pattern(*slot, re) && slot->sticky == 0 && slot->st.capture_slots == cb.slots &&
                slot->st.realm == realm) {
                slot->re = re;
                scan_rebind(*slot, realm, s, cb.caps);
                return;
            }
        }
    }
    prep_fresh(realm, re, s, cb);
}

}  // namespace

void cap_buf_release(CapBuf& cb) {
    if (cb.held) g_prep_memo_busy = 0;
    cb.held = false;
    cb.plan = &cb.prep;
    cb.prep.made = false;
}

namespace {

// The shapes of a plan prep_plain made, each as its prep_ function answers it.
inline bool single_shape(const ScanPrep& sp) {
    // Only the bare shape: one node tried at each start, nothing that skips or stops the search.
    return sp.runnable && sp.single && !sp.required && !sp.anchored && !sp.lead_boundary && sp.tail_from == 0;
}

inline bool literal_shape(const ScanPrep& sp, const JsRegExp* re) {
    // The scan would answer at the first place that holds the run, and nothing else.
    return (re->re_bits & (FLAG_I | FLAG_Y | FLAG_U | FLAG_V)) == 0 && sp.runnable && sp.literal &&
           sp.req.within == 0 && !sp.anchored && !sp.lead_boundary && sp.lead_body == 0 && sp.tail_from == 0;
}

inline bool lone_shape(const ScanPrep& sp) {
    // The loop that cannot match empty (between word boundaries or not), behind the first-unit
    // filter and the leading boundary test and nothing else; the budgets the scan would stop it
    // on are not set.
    return sp.runnable && sp.lone_body != 0 && sp.lone_lo >= 1 && sp.filter && !sp.required && !sp.anchored &&
           sp.lead_body == 0 && sp.tail_from == 0 && stack_budget() == 0 && depth_budget() >= 2;
}

inline bool trim_shape(const ScanPrep& sp, const JsStr* s) {
    // Where the scan would run the program (its budgets met, see scan_run), on a subject short
    // enough that the program's step limit is never reached: a scan costs it at most a few steps
    // a unit.
    return sp.runnable && sp.trim_tail != 0 && g_vm_on && s->len <= VM_STEP_LIMIT / 8 && stack_budget() == 0 &&
           depth_budget() >= DEPTH_BUDGET_START && sp.tail_from <= s->len;
}

}  // namespace

namespace {

// A loop's later exec on the plan an earlier scan left in cb (a global replace by a function calls
// one between any two): a pattern without groups that single_next, literal_next or lone_next
// answers finds its next match without the scan. False when the plan is not that one; the caller
// has seen that re has no groups.
bool shape_scan(Realm* realm, const JsRegExp* re, const JsStr* s, uint64_t last, CapBuf& cb, ScanOut* out) {
    const ScanPrep& sp = *cb.plan;
    if ((re->re_bits & FLAG_Y) != 0 || !sp.made || sp.sticky != 0 || !same_pattern(sp, re) ||
        sp.subject != s || sp.caps != cb.caps || sp.st.capture_slots != cb.slots || sp.st.realm != realm)
        return false;
    uint64_t at = 0, end = 0;
    if (single_shape(sp) || literal_shape(sp, re)) {
        if (single_shape(sp) ? !single_next(cb, last, &at, &end) : !literal_next(cb, last, &at, &end)) {
            *out = {STATUS_OK, 0, 0, 0};
            return true;
        }
        cb.caps[0] = int64_t(at);
        cb.caps[1] = int64_t(end);
        *out = {STATUS_OK, 1, 0, 0};
        return true;
    }
    if (lone_shape(sp)) {
        const uint32_t r = lone_next(cb, last, s->len);
        *out = {STATUS_OK, uint8_t(r == 1 ? 1 : 0), 0, uint8_t(r == 2 ? 1 : 0)};
        return true;
    }
    return false;
}

}  // namespace

bool prep_single(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    prep_plain(realm, re, s, cb);
    return single_shape(*cb.plan);
}

bool prep_literal(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & (FLAG_I | FLAG_Y | FLAG_U | FLAG_V)) != 0) return false;
    prep_plain(realm, re, s, cb);
    return literal_shape(*cb.plan, re);
}

bool prep_lone(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & FLAG_Y) != 0) return false;
    prep_plain(realm, re, s, cb);
    return lone_shape(*cb.plan);
}

uint8_t prep_shape(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    // A sticky scan stops at the first position without a match, which only the scan knows.
    if ((re->re_bits & FLAG_Y) != 0) return SHAPE_NONE;
    prep_plain(realm, re, s, cb);
    const ScanPrep& sp = *cb.plan;
    if (single_shape(sp)) return SHAPE_SINGLE;
    if (literal_shape(sp, re)) return SHAPE_LITERAL;
    if (lone_shape(sp)) return SHAPE_LONE;
    if (trim_shape(sp, s)) return SHAPE_TRIM;
    return SHAPE_NONE;
}

namespace {

// The subject's units for the matcher, read again for every search: the caller allocates
// between two, which may move them.
const val::Unit* subject_units(ScanPrep& sp) {
    sp.st.input = val::str_base(sp.subject);
    sp.st.input_length = int64_t(sp.subject->len);
    sp.st.step_limit = step_limit_for(sp.st.input_length);
    return sp.st.input;
}

}  // namespace

uint32_t lone_next(CapBuf& cb, uint64_t from, uint64_t last) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const uint64_t stop = last < size ? last + 1 : size;
    uint64_t steps = 0;
    // A class with its ASCII answers (\s+, [^;]+) runs here, one bit test a unit, as loop_run
    // runs it outside unicode mode (prep_lone leaves unicode patterns out).
    const bool ascii_class = sp.lone_ascii;
    const uint64_t take_lo = sp.lone_take_lo, take_hi = sp.lone_take_hi;
    // As scan_run goes for this shape: each round moves pos on by at least one unit.
    for (uint64_t pos = from; pos <= last; pos++) {
        if (sp.first_few) pos = pos < stop ? find_unit(units, pos, stop, sp.first_pair[0], sp.first_pair[1]) : stop;
        else pos = first_unit_scan(sp.first, units, pos, stop);
        if (pos >= stop) break;
        if (sp.lead_boundary && is_word(st, int64_t(pos) - 1) == is_word(st, int64_t(pos))) continue;
        if (sp.lone_lead != 0 || sp.lone_trail != 0) {
            const int64_t end_at = lone_at(st, sp, int64_t(pos), &steps);
            if (steps > st.step_limit) return 2;
            if (end_at < 0) continue;
            cb.caps[0] = int64_t(pos);
            cb.caps[1] = end_at;
            return 1;
        }
        int64_t e = int64_t(pos);
        uint64_t count;
        if (ascii_class) {
            const uint64_t room = size - pos, lim = sp.lone_hi < room ? sp.lone_hi : room;
            const val::Unit* at = units + pos;
            uint64_t i = 0;
            for (; i < lim; i++) {
                const uint64_t c = at[i];
                if (c < 128) {
                    if ((((c < 64 ? take_lo : take_hi) >> (c & 63)) & 1) == 0) break;
                } else {
                    const uint64_t bw = uint64_t(sp.lone_body) * NODE_WORDS;
                    if (in_set(st, st.nodes[bw + 1], st.nodes[bw + 2], uint32_t(c)) == ((st.nodes[bw + 3] & CLASS_NEGATED) != 0))
                        break;
                }
            }
            count = i;
            e = int64_t(pos + i);
        } else {
            count = loop_run(st, sp.lone_body, int64_t(pos), sp.lone_hi, &e);
        }
        steps += 1 + count + (count >= sp.lone_lo ? 1 : 0);
        if (steps > st.step_limit) return 2;
        if (count >= sp.lone_lo) {
            cb.caps[0] = int64_t(pos);
            cb.caps[1] = e;
            return 1;
        }
    }
    return 0;
}

bool prep_trim(Realm* realm, JsRegExp* re, JsStr* s, CapBuf& cb) {
    if ((re->re_bits & FLAG_Y) != 0) return false;
    prep_plain(realm, re, s, cb);
    return trim_shape(*cb.plan, s);
}

uint32_t trim_next(CapBuf& cb, uint64_t from, uint64_t last) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    subject_units(sp);
    if (from > last) return 0;
    // At 0 the head alternative first: its greedy loop, with nothing after it, takes the whole
    // run when that is long enough.
    if (from == 0) {
        int64_t e = 0;
        const uint64_t count = loop_run(st, sp.trim_head, 0, sp.trim_head_hi, &e);
        if (count >= sp.trim_head_lo) {
            cb.caps[0] = 0;
            cb.caps[1] = e;
            return 1;
        }
    }
    // The tail alternative matches from pos exactly when the run of its node from pos reaches
    // the end, at least lo long: from the trailing run's start on (tail_from, found for this
    // subject), while what is left is long enough.
    const uint64_t pos = from > sp.tail_from ? from : sp.tail_from;
    if (pos > last || size - pos < sp.trim_tail_lo) return 0;
    cb.caps[0] = int64_t(pos);
    cb.caps[1] = int64_t(size);
    return 1;
}

bool literal_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end) {
    ScanPrep& sp = *cb.plan;
    const uint64_t length = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const Required& req = sp.req;
    if (from >= length || length - from < req.run_len) return false;
    // The run's least common unit is looked for, then the rest of the run around it; each round
    // moves q on by at least one unit, so the loop ends at length.
    uint64_t j = from;
    for (uint64_t q = j + sp.probe;; q++) {
        q = find_unit(units, q, length, sp.probe_a, sp.probe_b);
        j = q - sp.probe;
        if (q >= length || length - j < req.run_len) return false;
        uint64_t i = 0;
        while (i < req.run_len && (i == sp.probe || units[j + i] == req.run[i])) i++;
        if (i == req.run_len) break;
    }
    *at = j;
    *end = j + req.run_len;
    return true;
}

bool single_next(CapBuf& cb, uint64_t from, uint64_t* at, uint64_t* end) {
    ScanPrep& sp = *cb.plan;
    MatchState& st = sp.st;
    const uint64_t size = sp.subject->len;
    const val::Unit* units = subject_units(sp);
    const bool unicode = sp.unicode != 0;
    const bool first_few = sp.first_few, filter = sp.filter && !unicode;
    // Each round moves pos on by at least one unit, so the loop ends at size.
    for (uint64_t pos = from; pos < size;) {
        if (first_few) pos = find_unit(units, pos, size, sp.first_pair[0], sp.first_pair[1]);
        else if (filter) pos = first_unit_scan(sp.first, units, pos, size);
        if (pos >= size) break;
        int64_t e = int64_t(pos) + 1;
        if (sp.single_exact || single_match(st, sp.root, int64_t(pos), &e)) {
            *at = pos;
            *end = uint64_t(e) > size ? size : uint64_t(e);
            return true;
        }
        pos++;
        if (unicode && pos < size && units[pos - 1] >= 0xD800 && units[pos - 1] <= 0xDBFF && units[pos] >= 0xDC00 &&
            units[pos] <= 0xDFFF)
            pos++;
    }
    return false;
}

namespace {

// piece_of for a of at most b, both within s.
[[gnu::always_inline]] inline Result<JsStr*> piece_within(Realm* realm, JsStr* s, uint64_t a, uint64_t b) {
    if (a == b) return {STATUS_OK, val::str_empty(realm)};
    if (b == a + 1) return val::str_of_unit(realm, val::str_base(s)[a]);
    return val::str_slice(realm, val::as_value(s), a, b);
}

// Pieces of a split gathered in this frame (which the collector scans) and moved into the
// result vector in one append, so that it grows once rather than by doubling.
constexpr uint64_t SPLIT_PIECES_LOCAL = 32;

}  // namespace

Result<JsStr*> piece_of(Realm* realm, Value s, uint64_t a, uint64_t b) {
    const uint64_t n = val::str_len(s);
    if (b > n) b = n;
    if (a >= b) return {STATUS_OK, val::str_empty(realm)};
    return piece_within(realm, val::as_str(s), a, b);
}

Result<uint8_t> split_single(Realm* realm, JsRegExp* re, JsStr* s, uint64_t lim, CapBuf& cb, gc::GcVec** out) {
    if (!prep_single(realm, re, s, cb)) return {STATUS_OK, 0};
    const uint64_t size = s->len;
    uint64_t p = 0, at = 0, e = 0;
    Value pieces[SPLIT_PIECES_LOCAL];
    uint64_t held = 0;
    // The pieces so far into *out, which the first batch makes with exactly their room.
    auto flush = [&]() -> uint32_t {
        if (*out == nullptr) {
            Result<gc::GcVec*> v = gc::vec_new_from(gc::VEC_REFS, pieces, held, held);
            if (!v.ok()) return v.status;
            *out = v.value;
        } else {
            const uint32_t st = gc::vec_append(*out, pieces, held);
            if (st != STATUS_OK) return st;
        }
        held = 0;
        return STATUS_OK;
    };
    // Every match takes a unit or two, so p grows each round.
    while (p < size && single_next(cb, p, &at, &e)) {
        Result<JsStr*> piece = piece_within(realm, s, p, at);
        if (!piece.ok()) return {piece.status, 0};
        pieces[held++] = val::as_value(piece.value);
        if (gc::vec_len(*out) + held == lim) return {flush(), 1};
        if (held == SPLIT_PIECES_LOCAL) {
            uint32_t st = flush();
            if (st != STATUS_OK) return {st, 0};
        }
        p = e;
    }
    Result<JsStr*> tail = p == 0 ? Result<JsStr*>{STATUS_OK, s} : piece_within(realm, s, p, size);
    if (!tail.ok()) return {tail.status, 0};
    pieces[held++] = val::as_value(tail.value);
    uint32_t st = flush();
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> split_scan(Realm* realm, JsRegExp* re, JsStr* s, uint64_t start, uint64_t last, CapBuf& cb) {
    if (start > last || last >= s->len) return {STATUS_OK, 0};
    if (interp::stapel_knapp(*realm->ctx)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    ScanOut found = scan(realm, re, s, start, last, 0, cb.caps, cb.slots, cb.plan);
    if (found.status != STATUS_OK) return {found.status, 0};
    if (found.native_hit) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, MSG_STACK, 28);
        return {t.status, 0};
    }
    if (found.exhausted) return too_complex(realm);
    return {STATUS_OK, found.found};
}

namespace {

// Only build_result's common match keeps strings, so an entry with them answers for the group
// count, the d flag and the names of its pattern (the entry's program, flags and slots are re's).
[[gnu::always_inline]] inline bool kept_match_ok(Realm* realm, const ScanResult& e) {
    return e.strs == g_kept.tag && g_kept.realm == realm && g_match_keys.realm == realm && g_match_keys.laid;
}

// kept_match_array where the cells are not at hand: the strings from this frame, which the
// collector scans, as the allocation may collect.
[[gnu::noinline]] void kept_match_made(Realm* realm, const ScanResult& k, uint64_t groups, const Value* values,
                                       Result<Value>* out) {
    Value elems[MATCH_ELEMS_LOCAL];
    for (uint64_t g = 0; g < groups; g++) elems[g] = k.elems[g];
    Result<JsObj*> fa = val::array_new_laid(realm, elems, groups, groups < 2 ? 2 : groups, g_match_layout, values);
    *out = fa.ok() ? Result<Value>{STATUS_OK, val::as_value(fa.value)} : undef(realm, fa.status);
}

// That match array of e on s, into *out: straight from the entry's strings when nothing
// allocates on the way.
[[gnu::always_inline]] inline void kept_match_array(Realm* realm, JsStr* s, const ScanResult& e, uint64_t groups,
                                                    Result<Value>* out) {
    const Value values[3] = {val::smi_new(e.caps_lo[0]), val::as_value(s), val::realm_undefined(realm)};
    if (JsObj* a = val::array_laid_fast(realm, e.elems, groups, groups < 2 ? 2 : groups, g_match_layout, values)) {
        *out = {STATUS_OK, val::as_value(a)};
        return;
    }
    kept_match_made(realm, e, groups, values, out);
}

// The exec of re on s when the result memo answers it whole: no lastIndex (neither g nor y), the
// native stack with room and no anchored miss (all tested by the caller), and a miss or a match
// whose strings the entry kept for this realm, with the common match array's keys and layout
// noted. Then *out is null or the new match array, as exec_match and build_result would give;
// false (nothing done) for all else.
bool exec_known(Realm* realm, JsRegExp* re, JsStr* s, Result<Value>* out) {
    const uint64_t slots = (re->re_groups + 1) * 2;
    const ScanResult* e = whole_entry(re, s, slots);
    if (e == nullptr) return false;
    result_follow(*e);
    if (!e->found) {
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint64_t groups = slots / 2;
    if (!kept_match_ok(realm, *e)) return false;
    kept_match_array(realm, s, *e, groups, out);
    return true;
}

// exec_known for a pattern with g or y: lastIndex a writable own data property holding a small
// integer, read and written in place as the ordinary steps would. Out of line, so that the exec
// without them keeps its short frame.
[[gnu::noinline]] bool exec_known_gy(Realm* realm, JsRegExp* re, JsStr* s, Result<Value>* out) {
    if (interp::stapel_knapp(*realm->ctx) || g_li_key.realm != realm || (re->flags & val::OBJ_WATCHED) != 0)
        return false;
    val::Prop* li = own_last_index(re, g_li_key.key);
    if (li == nullptr || val::prop_is_accessor(li) || (li->attrs & val::ATTR_WRITABLE) == 0 ||
        !val::is_smi(li->value) || val::smi_int(li->value) < 0)
        return false;
    const uint64_t last = uint64_t(val::smi_int(li->value));
    if (last > s->len || anchored_miss(re, s, last)) {
        val::prop_set_value(li, val::smi_new(0));
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint8_t sticky = (re->re_bits & FLAG_Y) != 0;
    const uint64_t slots = (re->re_groups + 1) * 2;
    uint64_t set_at = 0;
    const ScanResult* set = result_set(re, s, last, s->len, slots, &set_at);
    if (set == nullptr) return false;
    const ScanResult* e = result_guessed(re, s, last, sticky, slots);
    for (uint64_t w = 0; e == nullptr && w < RESULT_WAYS; w++)
        if (result_is(set[w], re, s, last, sticky, slots)) e = &set[w];
    if (e == nullptr) return false;
    result_follow(*e);
    if (!e->found) {
        val::prop_set_value(li, val::smi_new(0));
        *out = {STATUS_OK, val::realm_null(realm)};
        return true;
    }
    const uint64_t groups = slots / 2;
    if (!kept_match_ok(realm, *e)) return false;
    // A match end is a string index, well inside the small integers.
    val::prop_set_value(li, val::smi_new(e->caps_lo[1]));
    kept_match_array(realm, s, *e, groups, out);
    return true;
}

// regexp_exec past the memo's answers: apart, so that an answer takes no frame of the capture
// buffer's size.
[[gnu::noinline]] Result<Value> exec_steps(Realm* realm, Value r, JsRegExp* re, JsStr* s) {
    CapBuf cb;
    Result<uint8_t> found = exec_match(realm, r, s, cb, true);
    if (!found.ok() || thrown(realm)) return undef(realm, found.status);
    if (!found.value) return {STATUS_OK, val::realm_null(realm)};
    // cb.big stays reachable from this frame until the result is built.
    return build_result(realm, re, s, cb.caps, cb.slots, cb.memo_at);
}

// A result filled through a pointer in this frame, handed back field by field: the record's
// copy would load its status with the padding after it, a word the status's own four-byte store
// cannot forward, and wait until that store reached the cache.
[[gnu::always_inline]] inline Result<Value> handed_back(const Result<Value>& r) { return {r.status, r.value}; }

// regexp_exec past the tests exec_known leaves to its caller, which passed.
[[gnu::noinline]] Result<Value> exec_plain(Realm* realm, Value r, JsRegExp* re, JsStr* s) {
    Result<Value> known{STATUS_OK, 0};
    if (exec_known(realm, re, s, &known)) return handed_back(known);
    return exec_steps(realm, r, re, s);
}

// regexp_exec for all its other cases.
[[gnu::noinline]] Result<Value> exec_general(Realm* realm, Value r, Value sv) {
    JsRegExp* re = this_regexp(realm, r);
    if (re == nullptr) return type_error(realm, MSG_NOT_REGEXP, 40);
    Result<uint64_t> str = string_of(realm, sv);
    if (!str.ok() || thrown(realm)) return undef(realm, str.status);
    JsStr* s = val::as_str(str.value);
    Result<Value> known{STATUS_OK, 0};
    if ((re->re_bits & (FLAG_G | FLAG_Y)) != 0) {
        if (exec_known_gy(realm, re, s, &known)) return handed_back(known);
    } else if (!interp::stapel_knapp(*realm->ctx)) {
        if (anchored_miss(re, s, 0)) return {STATUS_OK, val::realm_null(realm)};
        if (exec_known(realm, re, s, &known)) return handed_back(known);
    }
    return exec_steps(realm, r, re, s);
}

}  // namespace

Result<Value> regexp_exec(Realm* realm, Value r, Value sv) {
    // A RegExp without g or y on a string, the native stack measured with room: its anchored
    // miss (four in ten execs of a page's tests) answers here, before any register is saved.
    if (is_regexp(r) && val::is_string(sv) && !thrown(realm)) {
        JsRegExp* re = regexp_rec(r);
        JsStr* s = val::as_str(sv);
        if ((re->re_bits & (FLAG_G | FLAG_Y)) == 0 && interp::stapel_frei(*realm->ctx)) {
            if (anchored_miss(re, s, 0)) return {STATUS_OK, val::realm_null(realm)};
            return exec_plain(realm, r, re, s);
        }
    }
    return exec_general(realm, r, sv);
}

Result<uint8_t> regexp_test(Realm* realm, Value r, Value sv) {
    Result<uint64_t> str = string_of(realm, sv);
    if (!str.ok() || thrown(realm)) return {str.status, 0};
    CapBuf cb;
    return exec_match(realm, r, val::as_str(str.value), cb, true);
}


Result<Value> exec_of(Realm* realm, Value r, Value s) {
    // Get(r, "exec") answers the built-in without running script: no look-up by name.
    if (plain_exec(realm, r)) return regexp_exec(realm, r, s);
    Result<uint64_t> k = ascii_key(realm, "exec", 4);
    if (!k.ok()) return undef(realm, k.status);
    Result<uint64_t> ex = interp::get_prop(realm, r, k.value);
    if (!ex.ok() || thrown(realm)) return undef(realm, ex.status);
    if (val::is_callable(ex.value) && !is_builtin_exec(ex.value)) {
        Result<Args*> args = interp::args_new(realm);
        if (!args.ok()) return undef(realm, args.status);
        uint32_t st = gc::vec_push(args.value, s);
        if (st != STATUS_OK) return undef(realm, st);
        Result<uint64_t> res = interp::call_function(realm, ex.value, r, args.value);
        if (!res.ok() || thrown(realm)) return undef(realm, res.status);
        if (val::is_object(res.value) || val::is_null(res.value)) return {STATUS_OK, res.value};
        return type_error(realm, MSG_EXEC_RESULT, 34);
    }
    return regexp_exec(realm, r, s);
}

}  // namespace regexp
