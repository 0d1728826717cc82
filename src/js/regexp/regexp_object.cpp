// RegExp objects: compiling a pattern into a JsRegExp (with the memo of patterns compiled lately),
// the flags, the keys the natives read and lastIndex, and the natives of the RegExp constructor
// and prototype.
#include "js/regexp/regexp_intern.h"

namespace regexp {

namespace {

constexpr const char FLAG_LETTERS[] = "dgimsuvy";
constexpr uint64_t FLAG_BITS[] = {FLAG_D, FLAG_G, FLAG_I, FLAG_M, FLAG_S, FLAG_U, FLAG_V, FLAG_Y};

// The property table of a new RegExp (lastIndex alone), which later RegExps copy.
val::PropLayout g_last_index_layout{};

uint64_t clen(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// One pass of the parser over the pattern; the root node in value.
Result<uint32_t> parse_pass(ReParser& p) {
    p.pos = 0;
    p.group_count = 0;
    p.failed = 0;
    p.nest = 0;
    Result<uint32_t> z = node_new(p, RE_EMPTY);
    if (!z.ok()) return z;
    Result<uint32_t> root = parse_disjunction(p);
    if (!root.ok()) return root;
    if (p.pos < p.length) p.failed = 1;
    return root;
}

}  // namespace

// ---- Flags and keys ---------------------------------------------------------------------------

namespace {

// The keys of the few names every exec and replace reads, remembered per realm. A hit is checked
// against the interned text, so a new realm at a former one's address cannot take a stale key.
struct KeyMemo {
    const char* name;
    Realm* realm;
    uint64_t key;
};
constexpr uint64_t KEY_MEMOS = 64;
KeyMemo g_key_memo[KEY_MEMOS];
// A realm is a collected record, so its address can pass to another realm only across a
// collection: with the memo emptied after each one, a hit on the realm's address is exact.
uint8_t g_key_memo_flushed = 0;

void key_memo_flush(void*) {
    for (KeyMemo& m : g_key_memo) m = {nullptr, nullptr, 0};
}

bool key_names(const Realm* realm, uint64_t key, const char* name, uint64_t len) {
    const JsStr* s = val::intern_str(realm, val::key_id(key));
    if (s == nullptr || s->len != len) return false;
    const val::Unit* u = val::str_base(s);
    for (uint64_t i = 0; i < len; i++)
        if (u[i] != uint8_t(name[i])) return false;
    return true;
}

}  // namespace

Result<uint64_t> ascii_key(Realm* realm, const char* name, uint64_t len) {
    // Callers pass string literals, so the text's address names the slot.
    const uint64_t slot = ((reinterpret_cast<uint64_t>(name) * 0x9E3779B97F4A7C15ull) >> 58) % KEY_MEMOS;
    KeyMemo& memo = g_key_memo[slot];
    if (memo.name == name && memo.realm == realm && (g_key_memo_flushed || key_names(realm, memo.key, name, len)))
        return {STATUS_OK, memo.key};
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), len);
    if (!id.ok()) return id;
    if (!g_key_memo_flushed && gc::on_collect(&key_memo_flush, nullptr) == STATUS_OK) {
        key_memo_flush(nullptr);
        g_key_memo_flushed = 1;
    }
    memo = {name, realm, (id.value + 1) << 1};
    return {STATUS_OK, memo.key};
}

uint8_t parse_flags(Realm*, Value flags, uint64_t* word) {
    uint64_t bits = 0;
    uint64_t n = val::str_len(flags);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(flags, i);
        uint64_t b = 0;
        for (uint64_t j = 0; j < 8; j++)
            if (u == uint32_t(FLAG_LETTERS[j])) b = FLAG_BITS[j];
        if (b == 0 || (bits & b)) return 0;
        bits |= b;
    }
    if ((bits & FLAG_U) && (bits & FLAG_V)) return 0;
    *word = bits;
    return 1;
}

Result<Value> flags_text(Realm* realm, uint64_t word) {
    Result<JsStr*> s = val::str_new(realm);
    if (!s.ok()) return {s.status, 0};
    for (uint64_t j = 0; j < 8; j++) {
        if (!(word & FLAG_BITS[j])) continue;
        uint32_t st = val::str_push(s.value, uint32_t(FLAG_LETTERS[j]));
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(s.value)};
}

Result<Value> syntax_err(Realm* realm) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_SYNTAX, MSG_NOT_COMPILE, 39);
    return undef(realm, t.status);
}


Result<uint64_t> last_index_key(Realm* realm) {
    if (g_li_key.realm == realm) return {STATUS_OK, g_li_key.key};
    Result<uint64_t> k = ascii_key(realm, "lastIndex", 9);
    if (k.ok() && memo_hooked()) g_li_key = {realm, k.value};
    return k;
}


Result<uint64_t> get_last_index(Realm* realm, Value r) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return k;
    // A RegExp's own lastIndex is a data property (it cannot be made configurable): a small
    // non-negative integer there is its own length, and reading it runs nothing.
    if (is_regexp(r)) {
        const val::Prop* p = own_last_index(val::as_obj(r), k.value);
        if (p != nullptr && !val::prop_is_accessor(p) && val::is_smi(p->value) && val::smi_int(p->value) >= 0)
            return {STATUS_OK, uint64_t(val::smi_int(p->value))};
    }
    Result<uint64_t> v = interp::get_prop(realm, r, k.value);
    if (!v.ok() || thrown(realm)) return {v.status, 0};
    Result<uint64_t> n = interp::to_length(realm, v.value);
    if (!n.ok() || thrown(realm)) return {n.status, 0};
    return n;
}

uint32_t set_last_index(Realm* realm, Value r, double v) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return k.status;
    Result<Value> n = num(realm, v);
    if (!n.ok()) return n.status;
    // A writable own data property takes the value in place, as the ordinary Set would.
    if (is_regexp(r) && (val::as_obj(r)->flags & val::OBJ_WATCHED) == 0) {
        val::Prop* p = own_last_index(val::as_obj(r), k.value);
        if (p != nullptr && !val::prop_is_accessor(p) && (p->attrs & val::ATTR_WRITABLE) != 0) {
            val::prop_set_value(p, n.value);
            return STATUS_OK;
        }
    }
    Result<uint8_t> w = interp::set_prop(realm, r, k.value, n.value, 1);
    return w.status;
}

uint64_t advance_index(Value s, uint64_t index, uint8_t unicode) {
    if (unicode && index + 1 < val::str_len(s)) {
        uint32_t a = val::str_at(s, index), b = val::str_at(s, index + 1);
        if (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) return index + 2;
    }
    return index + 1;
}

// ---- Compiling ---------------------------------------------------------------------------------

namespace {

// Patterns compiled lately, by text and flags: a literal in a loop makes a new RegExp on every
// evaluation, and the compiled pattern never changes once made (it holds no realm's objects), so
// objects of one text share it. The table is a root range of the heap, so what an entry names
// outlives collections; the realm is kept disguised, so that a realm no longer used is not.
struct CompileMemo {
    uint64_t realm_mark;  // ~ the realm's address
    JsStr* source;
    uint64_t bits;
    gc::GcVec* prog;
    gc::GcVec* aux;
    gc::GcVec* names;
    uint64_t groups;
    uint64_t node;
};
constexpr uint64_t COMPILE_MEMOS = 2048;
constexpr uint64_t COMPILE_MEMO_TEXT_MAX = 4096;  // longer texts are compiled each time
CompileMemo g_compile_memo[COMPILE_MEMOS];
uint8_t g_compile_memo_rooted = 0;

uint64_t realm_mark(const Realm* realm) { return ~reinterpret_cast<uint64_t>(realm); }

uint32_t compile_into(Realm* realm, JsRegExp* re, Value pattern, uint64_t bits);

// The empty vectors the parser fills (a shell from val::regexp_new_shell has none).
uint32_t own_vectors(JsRegExp* re) {
    Result<gc::GcVec*> prog = gc::vec_new(gc::VEC_WORDS);
    if (!prog.ok()) return prog.status;
    gc::set(re, &re->re_prog, prog.value);
    Result<gc::GcVec*> aux = gc::vec_new(gc::VEC_WORDS);
    if (!aux.ok()) return aux.status;
    gc::set(re, &re->re_aux, aux.value);
    Result<gc::GcVec*> names = gc::vec_new(gc::VEC_REFS);
    if (!names.ok()) return names.status;
    gc::set(re, &re->re_names, names.value);
    return STATUS_OK;
}

bool same_units(const JsStr* a, const JsStr* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->len != b->len) return false;
    const val::Unit* x = val::str_base(a);
    const val::Unit* y = val::str_base(b);
    for (uint64_t i = 0; i < a->len; i++)
        if (x[i] != y[i]) return false;
    return true;
}

CompileMemo* memo_slot(Realm* realm, Value pattern, uint64_t bits) {
    // With the class cache switched off, each compile computes its sets again, as the switch promises;
    // with guards off, each compile goes without them.
    if (val::str_len(pattern) > COMPILE_MEMO_TEXT_MAX || !class_cache_on() || !guards_on()) return nullptr;
    const uint64_t h = val::str_hash(pattern) ^ (bits * 0x9E3779B97F4A7C15ull);
    (void)realm;
    return &g_compile_memo[(h ^ (h >> 29)) % COMPILE_MEMOS];
}

bool memo_hit(const CompileMemo& m, Realm* realm, Value pattern, uint64_t bits) {
    return m.prog != nullptr && m.realm_mark == realm_mark(realm) && m.bits == bits &&
           same_units(m.source, val::as_str(pattern));
}

// Gives a RegExp that has no property yet its lastIndex 0.
Result<Value> with_last_index(Realm* realm, JsRegExp* re) {
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return undef(realm, k.status);
    // The new object has no property yet: lastIndex goes into a table made for it, a copy of the
    // last such table when the key is the same.
    const Value zero = val::smi_new(0);
    uint32_t st = STATUS_OK;
    if (val::layout_fits(g_last_index_layout, &k.value, 1)) {
        st = val::obj_put_layout(re, g_last_index_layout, &zero);
    } else {
        st = val::obj_put_new(re, &k.value, &zero, 1, val::ATTR_WRITABLE);
        if (st == STATUS_OK) val::layout_note(g_last_index_layout, re, &k.value, 1);
    }
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(re)};
}

}  // namespace

Result<Value> make_regexp(Realm* realm, Value pattern, Value flags) {
    uint64_t bits = 0;
    if (!parse_flags(realm, flags, &bits)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_SYNTAX, MSG_BAD_FLAGS, 42);
        return undef(realm, t.status);
    }
    // A literal in a loop makes an object per evaluation that shares its compiled pattern: vectors
    // of its own are made only for a compile.
    Result<JsRegExp*> rr = val::regexp_new_shell(realm, val::realm_proto(realm, PROTO_REGEXP));
    if (!rr.ok()) return undef(realm, rr.status);
    JsRegExp* re = rr.value;
    gc::set(re, &re->re_source, val::as_str(pattern));
    gc::set(re, &re->re_flags, val::as_str(flags));
    re->re_bits = bits;
    CompileMemo* memo = memo_slot(realm, pattern, bits);
    // Nothing allocates between the look-up and the stores that make the pattern reachable.
    if (memo != nullptr && memo_hit(*memo, realm, pattern, bits)) {
        gc::set(re, &re->re_prog, memo->prog);
        gc::set(re, &re->re_aux, memo->aux);
        gc::set(re, &re->re_names, memo->names);
        re->re_groups = memo->groups;
        re->node = memo->node;
    } else {
        uint32_t st = own_vectors(re);
        if (st != STATUS_OK) return undef(realm, st);
        st = compile_into(realm, re, pattern, bits);
        if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
        if (memo != nullptr && !g_compile_memo_rooted) {
            // Once, with the heap set up: the heap is process-wide and never taken down.
            if (gc::range_add(g_compile_memo, g_compile_memo + COMPILE_MEMOS) == STATUS_OK) g_compile_memo_rooted = 1;
        }
        if (memo != nullptr && g_compile_memo_rooted)
            *memo = {realm_mark(realm), val::as_str(pattern), bits, re->re_prog, re->re_aux, re->re_names,
                     re->re_groups, re->node};
    }
    return with_last_index(realm, re);
}

Result<Value> literal_copy(Realm* realm, const JsRegExp* t) {
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    // The key first (it may intern): with the noted table, the copy and its lastIndex are made in one step.
    Result<uint64_t> k = last_index_key(realm);
    if (!k.ok()) return undef(realm, k.status);
    if (val::layout_fits(g_last_index_layout, &k.value, 1)) {
        const Value zero = val::smi_new(0);
        Result<JsRegExp*> laid = val::regexp_new_laid(realm, proto, g_last_index_layout, &zero, t);
        if (!laid.ok()) return undef(realm, laid.status);
        return {STATUS_OK, val::as_value(laid.value)};
    }
    Result<JsRegExp*> rr = val::regexp_new_shell(realm, proto);
    if (!rr.ok()) return undef(realm, rr.status);
    JsRegExp* re = rr.value;
    val::regexp_copy_pattern(re, t);
    return with_last_index(realm, re);
}

namespace {

uint32_t finish_compile(Realm* realm, JsRegExp* re);

// Both parser passes into re's vectors; a SyntaxError is thrown when the pattern does not compile.
uint32_t compile_into(Realm* realm, JsRegExp* re, Value pattern, uint64_t bits) {
    ReParser p{};
    p.realm = realm;
    p.source = val::as_str(pattern);
    p.length = int64_t(val::str_len(pattern));
    p.nodes = re->re_prog;
    p.ranges = re->re_aux;
    p.unicode = (bits & (FLAG_U | FLAG_V)) != 0;
    p.names = re->re_names;
    p.pass = 0;
    p.total_groups = ~uint64_t(0);
    Result<uint32_t> r0 = parse_pass(p);
    if (!r0.ok()) return r0.status;
    if (p.failed) return syntax_err(realm).status;
    re->re_groups = p.group_count;
    // The second pass differs from the first only at a back-reference (the group count decides
    // what \N means, a name is looked up): without a backslash before 1-9 or k the first pass's
    // vectors are the pattern.
    bool second = false;
    for (int64_t i = 0; i + 1 < p.length && !second; i++) {
        if (p_at(p, i) != '\\') continue;
        const int32_t u = p_at(p, i + 1);
        second = (u >= '1' && u <= '9') || u == 'k';
    }
    if (!second) {
        re->node = r0.value;
        return finish_compile(realm, re);
    }
    Result<gc::GcVec*> nodes = gc::vec_new(gc::VEC_WORDS);
    if (!nodes.ok()) return nodes.status;
    gc::set(re, &re->re_prog, nodes.value);
    Result<gc::GcVec*> ranges = gc::vec_new(gc::VEC_WORDS);
    if (!ranges.ok()) return ranges.status;
    gc::set(re, &re->re_aux, ranges.value);
    p.nodes = nodes.value;
    p.ranges = ranges.value;
    p.pass = 1;
    p.total_groups = re->re_groups;
    Result<uint32_t> r1 = parse_pass(p);
    if (!r1.ok()) return r1.status;
    if (p.failed) return syntax_err(realm).status;
    re->node = r1.value;
    return finish_compile(realm, re);
}

// What a compile works out once the pattern's vectors are final.
uint32_t finish_compile(Realm* realm, JsRegExp* re) {
    precompute(realm, re);
    gc::GcVec* prog = re->re_prog;
    if (prog->len > NODE_WORDS) {
        MatchState st{};
        st.realm = realm;
        st.nodes = prog->data + prog->head;
        st.node_words = prog->len;
        st.flags = re->re_bits;
        if ((st.nodes[5] & N0_LINKS_OK) != 0) {
            uint64_t plan = plan_of(st, re->node);
            const uint64_t nn = gc::vec_len(re->re_names);
            for (uint64_t g = 1; g < nn; g++)
                if (gc::vec_get(re->re_names, g) != 0) plan |= PLAN_NAMED;
            nset(prog, 0, 5, st.nodes[5] | plan);
        }
    }
    return STATUS_OK;
}

}  // namespace

Result<uint8_t> flag_of(Realm* realm, Value o, const char* name, uint64_t len) {
    Result<uint64_t> k = ascii_key(realm, name, len);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> v = interp::get_prop(realm, o, k.value);
    if (!v.ok() || thrown(realm)) return {v.status, 0};
    return {STATUS_OK, uint8_t(interp::to_boolean(realm, v.value))};
}

Result<uint8_t> get_flags_bits(Realm* realm, Value r, uint64_t* word) {
    if (JsRegExp* re = this_regexp(realm, r)) {
        *word = re->re_bits;
        return {STATUS_OK, 1};
    }
    struct F {
        const char* name;
        uint64_t bit;
    };
    static constexpr F FS[] = {{"global", FLAG_G},   {"ignoreCase", FLAG_I}, {"multiline", FLAG_M},
                               {"sticky", FLAG_Y},   {"unicode", FLAG_U},    {"dotAll", FLAG_S},
                               {"hasIndices", FLAG_D}};
    uint64_t bits = 0;
    for (const F& f : FS) {
        Result<uint8_t> b = flag_of(realm, r, f.name, clen(f.name));
        if (!b.ok()) return {b.status, 0};
        if (b.value) bits |= f.bit;
    }
    *word = bits;
    return {STATUS_OK, 1};
}

// ---- Natives -----------------------------------------------------------------------------------

Result<Value> escape_source(Realm* realm, Value pattern) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return {out.status, 0};
    JsStr* o = out.value;
    uint64_t n = val::str_len(pattern);
    bool in_class = false;
    auto push = [&](uint32_t u) { return val::str_push(o, u); };
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(pattern, i);
        uint32_t st = STATUS_OK;
        if (u == '\\' && i + 1 < n) {
            st = push(u);
            if (st == STATUS_OK) st = push(val::str_at(pattern, i + 1));
            if (st != STATUS_OK) return {st, 0};
            i++;
            continue;
        }
        if (u == '[') in_class = true;
        else if (u == ']') in_class = false;
        const char* rep = nullptr;
        if (u == '/' && !in_class) rep = "\\/";
        else if (u == 0x0A) rep = "\\n";
        else if (u == 0x0D) rep = "\\r";
        else if (u == 0x2028) rep = "\\u2028";
        else if (u == 0x2029) rep = "\\u2029";
        if (rep != nullptr) {
            for (uint64_t j = 0; rep[j] != 0 && st == STATUS_OK; j++) st = push(uint32_t(rep[j]));
        } else {
            st = push(u);
        }
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o)};
}

Result<Value> regexp_ctor(Realm* realm, Args* args, Value new_target) {
    Value p = interp::args_at(realm, args, 0), f = interp::args_at(realm, args, 1);
    Value pattern = 0, flags = 0;
    if (JsRegExp* re = this_regexp(realm, p)) {
        pattern = re->re_source ? val::as_value(re->re_source) : val::as_value(val::str_empty(realm));
        if (val::is_undefined(f)) {
            if (new_target == 0) return {STATUS_OK, p};
            flags = re->re_flags ? val::as_value(re->re_flags) : val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> fs = interp::to_string(realm, f);
            if (!fs.ok()) return undef(realm, fs.status);
            flags = fs.value;
        }
    } else {
        if (val::is_undefined(p)) {
            pattern = val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> ps = interp::to_string(realm, p);
            if (!ps.ok()) return undef(realm, ps.status);
            pattern = ps.value;
        }
        if (thrown(realm)) return undef(realm, STATUS_OK);
        if (val::is_undefined(f)) {
            flags = val::as_value(val::str_empty(realm));
        } else {
            Result<uint64_t> fs = interp::to_string(realm, f);
            if (!fs.ok()) return undef(realm, fs.status);
            flags = fs.value;
        }
    }
    if (thrown(realm)) return undef(realm, STATUS_OK);
    return make_regexp(realm, pattern, flags);
}

namespace {

[[gnu::noinline]] Result<Value> to_string_native(Realm* realm, Value this_v) {
    if (!val::is_object(this_v)) return type_error(realm, MSG_NOT_OBJECT, 29);
    Result<uint64_t> ks = ascii_key(realm, "source", 6);
    if (!ks.ok()) return undef(realm, ks.status);
    Result<uint64_t> src = interp::get_prop(realm, this_v, ks.value);
    if (!src.ok() || thrown(realm)) return undef(realm, src.status);
    Result<uint64_t> kf = ascii_key(realm, "flags", 5);
    if (!kf.ok()) return undef(realm, kf.status);
    Result<uint64_t> fl = interp::get_prop(realm, this_v, kf.value);
    if (!fl.ok() || thrown(realm)) return undef(realm, fl.status);
    Result<uint64_t> ss = interp::to_string(realm, src.value);
    if (!ss.ok() || thrown(realm)) return undef(realm, ss.status);
    Result<uint64_t> fs = interp::to_string(realm, fl.value);
    if (!fs.ok() || thrown(realm)) return undef(realm, fs.status);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    uint32_t st = val::str_push(out.value, '/');
    if (st == STATUS_OK) st = val::str_append(out.value, ss.value);
    if (st == STATUS_OK) st = val::str_push(out.value, '/');
    if (st == STATUS_OK) st = val::str_append(out.value, fs.value);
    if (st != STATUS_OK) return undef(realm, st);
    return {STATUS_OK, val::as_value(out.value)};
}

[[gnu::noinline]] Result<Value> getter(Realm* realm, uint64_t id, Value this_v) {
    if (JsRegExp* re = this_regexp(realm, this_v)) {
        if (id == 3405) {
            if (re->re_source == nullptr || re->re_source->len == 0) {
                Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("(?:)"), 4);
                return {s.status, val::as_value(s.value)};
            }
            return escape_source(realm, val::as_value(re->re_source));
        }
        if (id == 3406) return flags_text(realm, re->re_bits);
        static constexpr uint64_t BITS[] = {FLAG_G, FLAG_I, FLAG_M, FLAG_S, FLAG_U, FLAG_Y, FLAG_D, FLAG_V};
        if (id >= 3407 && id <= 3414) return {STATUS_OK, val::realm_bool(realm, (re->re_bits & BITS[id - 3407]) != 0)};
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    JsObj* proto = val::realm_proto(realm, PROTO_REGEXP);
    if (proto != nullptr && val::as_obj(this_v) == proto) {
        if (id == 3405) {
            Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("(?:)"), 4);
            return {s.status, val::as_value(s.value)};
        }
        if (id == 3406) return {STATUS_OK, val::as_value(val::str_empty(realm))};
        return {STATUS_OK, val::realm_undefined(realm)};
    }
    return type_error(realm, MSG_NOT_REGEXP, 40);
}

}  // namespace

namespace {

// exec_match's answer from the memo for a test without g or y, without the capture holder: 1 or
// 0 in *found, false when the memo does not know it.
bool test_known(Realm* realm, const JsRegExp* re, const JsStr* s, bool* found) {
    if ((re->re_bits & (FLAG_G | FLAG_Y)) != 0 || interp::stapel_knapp(*realm->ctx)) return false;
    const uint64_t slots = (re->re_groups + 1) * 2;
    if (slots > CAPTURE_LOCAL) return false;
    if (anchored_miss(re, s, 0)) {
        *found = false;
        return true;
    }
    const ScanResult* e = whole_entry(re, s, slots);
    if (e == nullptr) return false;
    *found = e->found != 0;
    return true;
}

[[gnu::noinline]] Result<Value> test_native(Realm* realm, Value this_v, Args* args) {
    if (!is_regexp(this_v)) return type_error(realm, MSG_NOT_REGEXP, 40);
    const Value sv = interp::args_at(realm, args, 0);
    bool found = false;
    if (val::is_string(sv) && test_known(realm, regexp_rec(this_v), val::as_str(sv), &found))
        return {STATUS_OK, val::realm_bool(realm, found)};
    Result<uint8_t> t = regexp_test(realm, this_v, interp::args_at(realm, args, 0));
    if (!t.ok() || thrown(realm)) return undef(realm, t.status);
    return {STATUS_OK, val::realm_bool(realm, t.value != 0)};
}

// String.prototype.split without a limit: the pieces the memo holds without the steps, else the steps.
[[gnu::noinline]] Result<Value> split_native(Realm* realm, Value this_v, Args* args) {
    if (gc::vec_len(args) == 1 || (gc::vec_len(args) >= 2 && val::is_undefined(gc::vec_get(args, 1)))) {
        Result<Value> known = split_quick(realm, this_v, gc::vec_get(args, 0));
        if (!known.ok() || known.value != 0) return known;
    }
    return string_side(realm, 3435, this_v, args);
}

}  // namespace

Result<Value> replace_native(Realm* realm, Value this_v, Args* args) {
    if (gc::vec_len(args) >= 2)
        if (Value known = replace_quick(realm, this_v, gc::vec_get(args, 0), gc::vec_get(args, 1)))
            return {STATUS_OK, known};
    return string_side(realm, 3432, this_v, args);
}

// Each case a call that answers for it, so that the hot ones pass through without a frame here.
Result<Value> regexp_dispatch(Realm* realm, uint64_t id, Value this_v, Args* args, Value new_target) {
    // regexp_exec answers undefined itself once script it ran threw, and refuses a this that is
    // no RegExp as the native must.
    if (id == 3401) return regexp_exec(realm, this_v, interp::args_at(realm, args, 0));
    if (id == 3432) return replace_native(realm, this_v, args);
    if (id == 3435) return split_native(realm, this_v, args);
    if (id == 3400) return regexp_ctor(realm, args, new_target);
    if (id == 3441) return {STATUS_OK, this_v};
    if (id >= 3430 && id <= 3435) return string_side(realm, id, this_v, args);
    if (id == 3440) return string_iter_next(realm, this_v);
    if (id >= 3420 && id <= 3424) return symbol_side(realm, id, this_v, args);
    if (id == 3402) return test_native(realm, this_v, args);
    if (id == 3403) return to_string_native(realm, this_v);
    return getter(realm, id, this_v);
}

}  // namespace regexp
