// Custom properties and var() (CSS Custom Properties for Cascading Variables Level 1).
//
// Substitution resolves every custom property it meets once per call tree and keeps the result,
// so a value that references another twice (or a chain of such values) costs linear work instead
// of doubling per level. Properties in a reference cycle are invalid at computed-value time, as
// the standard says, and a var() of one of them takes its fallback. Nesting of references and
// var()-holding functions stays limited to 24 levels, and a substituted value may not grow past
// VAR_MAX_ITEMS component values; one element's substitutions share a budget so that no page can
// make styling take unbounded time.
#include "css/cascade.h"
#include "css/cascade_cv.h"
#include "html/node.h"

namespace cascade {

uint32_t var_nohash = 0;

namespace {

uint32_t g_varmap_type = 0;

constexpr uint64_t FP_BASIS = 0xCBF29CE484222325ull;
constexpr uint64_t FP_NONE = ~0ull;

// Memo states of a custom property met during substitution.
constexpr uint64_t ST_UNSEEN = 0;
constexpr uint64_t ST_BUSY = 1;
constexpr uint64_t ST_DONE = 2;
constexpr uint64_t ST_INVALID = 3;
constexpr uint64_t ST_MASK = 0xF;
constexpr uint64_t ST_CYCLE = 0x10;  // met again while being resolved
constexpr uint32_t ST_HEIGHT_SHIFT = 8;

constexpr uint32_t RESOLVE_STACK = VAR_MAX_DEPTH + 2;

// Outcome of a substitution step.
enum Res : uint32_t {
    RES_OK = 0,
    RES_OOM = 1,   // heap exhausted: passed up as status 1
    RES_SOFT = 2,  // depth or budget: fails here, may succeed elsewhere
    RES_HARD = 3,  // the value itself is invalid (missing name, bad var(), too long, cycle)
};

struct Resolver {
    const VarMap* map;     // the map in force
    gc::GcMap* bases;      // VarMap address -> map of (name index + 1) -> memo slot
    gc::GcVec* states;     // per slot: state | cycle flag | (height + 1) << 8
    gc::GcVec* values;     // per slot: resolved list (kind 48)
    uint64_t slots;
    uint64_t budget;       // appends left for this resolver
    uint64_t stack[RESOLVE_STACK];
    uint32_t sp;
};

inline uint64_t vec_words_get(const gc::GcVec* v, uint64_t i) { return gc::vec_get(v, i); }

bool chain_is_ascii_small(const Chain* c, const char* w, uint64_t n) {
    return node::chain_len(c) == n && node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(w), n);
}

int64_t find_in(const VarMap* m, const Chain* name, uint64_t fp) {
    uint64_t n = gc::vec_len(m->names);
    if (var_nohash) {
        for (uint64_t i = 0; i < n; i++)
            if (node::chain_equal(gc::vec_get_ref<Chain>(m->names, i), name)) return int64_t(i);
        return -1;
    }
    uint64_t start = 0;
    if (m->by_fp) {
        if (!gc::map_get(m->by_fp, fp, &start)) return -1;
    } else {
        start = fp_find(m->fps, fp, 0);
    }
    for (uint64_t i = start; i != FP_NONE && i < n; i = fp_find(m->fps, fp, i + 1))
        if (node::chain_equal(gc::vec_get_ref<Chain>(m->names, i), name)) return int64_t(i);
    return -1;
}

// Appends a name, its value and fingerprint; keeps the fingerprint table of a large map.
[[nodiscard]] uint32_t map_append(VarMap* m, Chain* name, Cv* value, uint64_t fp) {
    if (gc::vec_push_ref(m->names, name) || gc::vec_push_ref(m->values, value) || gc::vec_push(m->fps, fp))
        return STATUS_NO_MEMORY;
    uint64_t n = gc::vec_len(m->fps);
    if (m->by_fp) {
        uint64_t first = 0;
        if (!gc::map_get(m->by_fp, fp, &first)) return gc::map_put(m->by_fp, fp, n - 1);
        return STATUS_OK;
    }
    if (n <= VARMAP_HASH_AT) return STATUS_OK;
    Result<gc::GcMap*> t = gc::map_new(0);
    if (t.status) return t.status;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t f = gc::vec_get(m->fps, i), first = 0;
        if (!gc::map_get(t.value, f, &first) && gc::map_put(t.value, f, i)) return STATUS_NO_MEMORY;
    }
    gc::set(m, &m->by_fp, t.value);
    return STATUS_OK;
}

uint32_t res_status(Res r) { return r == RES_OOM ? STATUS_NO_MEMORY : STATUS_OK; }

void r_init(Resolver& R, const VarMap* map) {
    R.map = map;
    R.slots = 0;
    R.budget = VAR_ELEMENT_BUDGET;
    R.sp = 0;
    R.bases = nullptr;
    R.states = nullptr;
    R.values = nullptr;
}

// The memo tables, made when the first custom property is met (most values reference none).
[[nodiscard]] Res r_tables(Resolver& R) {
    if (R.bases) return RES_OK;
    Result<gc::GcMap*> b = gc::map_new(gc::MAP_VAL_REF);
    if (b.status) return RES_OOM;
    R.bases = b.value;
    Result<gc::GcVec*> s = gc::vec_new(gc::VEC_WORDS);
    if (s.status) return RES_OOM;
    R.states = s.value;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return RES_OOM;
    R.values = v.value;
    return RES_OK;
}

// The memo slot of a name as the map in force sees it, or -1 when no map holds it.
[[nodiscard]] Res r_slot(Resolver& R, const Chain* name, int64_t& slot, Cv*& raw) {
    slot = -1;
    raw = nullptr;
    uint64_t fp = chain_fp(name);
    for (const VarMap* m = R.map; m; m = m->parent) {
        // Every map searched is charged: a deep tree of maps cannot make lookups unbounded.
        if (R.budget == 0) return RES_SOFT;
        R.budget--;
        int64_t i = find_in(m, name, fp);
        if (i < 0) continue;
        if (r_tables(R) != RES_OK) return RES_OOM;
        // Slots are made per name met, not per name of the map: a map of thousands of names
        // shared by every element must not cost each element's substitution its whole size.
        uint64_t inner = 0;
        if (!gc::map_get(R.bases, reinterpret_cast<uint64_t>(m), &inner)) {
            Result<gc::GcMap*> im = gc::map_new(0);
            if (im.status) return RES_OOM;
            inner = reinterpret_cast<uint64_t>(im.value);
            if (gc::map_put(R.bases, reinterpret_cast<uint64_t>(m), inner)) return RES_OOM;
        }
        gc::GcMap* names = reinterpret_cast<gc::GcMap*>(inner);
        uint64_t at = 0;
        if (!gc::map_get(names, uint64_t(i) + 1, &at)) {
            at = R.slots;
            if (gc::vec_push(R.states, ST_UNSEEN) || gc::vec_push(R.values, 0)) return RES_OOM;
            if (gc::map_put(names, uint64_t(i) + 1, at)) return RES_OOM;
            R.slots = at + 1;
        }
        slot = int64_t(at);
        raw = gc::vec_get_ref<Cv>(m->values, uint64_t(i));
        return RES_OK;
    }
    return RES_OK;
}

// A custom property whose value is the lone keyword initial holds the guaranteed-invalid value:
// a var() of it takes its fallback, as for a property that is not declared.
bool is_guaranteed_invalid(const Cv* raw) {
    const Cv* only = raw;
    if (raw && raw->kind == cv::LIST) {
        const uint64_t n = cv::cv_kids_count(raw);
        const uint64_t at = m_skip_ws(raw, 0, n);
        if (at >= n || m_skip_ws(raw, at + 1, n) < n) return false;
        only = cv::cv_kid(raw, at);
    }
    return only && only->kind == tok::IDENT && chain_is_ascii_small(only->value, "initial", 7);
}

[[nodiscard]] Res r_append(Resolver& R, Cv* out, Cv* item, uint64_t& size) {
    if (R.budget == 0) return RES_SOFT;
    if (++size > VAR_MAX_ITEMS) return RES_HARD;
    R.budget--;
    return cv::kids_append(out, item) ? RES_OOM : RES_OK;
}

Res r_items(Resolver& R, Cv* out, const Cv* list, uint64_t from, uint64_t to, uint32_t depth, int64_t& maxd,
            uint64_t& size);

// Resolves the custom property of a memo slot whose var() sits at depth `depth`.
Res r_resolve(Resolver& R, uint64_t slot, Cv* raw, uint32_t depth, Cv*& value, int64_t& height) {
    uint64_t st = vec_words_get(R.states, slot);
    switch (st & ST_MASK) {
        case ST_DONE:
            value = gc::vec_get_ref<Cv>(R.values, slot);
            height = int64_t(st >> ST_HEIGHT_SHIFT) - 1;
            return RES_OK;
        case ST_INVALID: return RES_HARD;
        case ST_BUSY: {
            // A cycle: every property from the busy one up to the innermost is in it.
            uint32_t k = R.sp;
            while (k > 0 && R.stack[k - 1] != slot) k--;
            for (uint32_t j = (k > 0 ? k - 1 : 0); j < R.sp; j++)
                gc::vec_set(R.states, R.stack[j], vec_words_get(R.states, R.stack[j]) | ST_CYCLE);
            return RES_HARD;
        }
        default: break;
    }
    if (R.sp >= RESOLVE_STACK) return RES_SOFT;
    Result<Cv*> l = cv::list_new();
    if (l.status) return RES_OOM;
    Cv* out = l.value;
    gc::vec_set(R.states, slot, ST_BUSY);
    R.stack[R.sp++] = slot;
    int64_t maxd = -1;
    uint64_t size = 0;
    Res r = r_items(R, out, raw, 0, cv::wertliste_count(raw), depth + 1, maxd, size);
    R.sp--;
    uint64_t now = vec_words_get(R.states, slot);
    if (r == RES_OOM) return r;
    if ((now & ST_CYCLE) || r == RES_HARD) {
        gc::vec_set(R.states, slot, ST_INVALID);
        return RES_HARD;
    }
    if (r == RES_SOFT) {
        gc::vec_set(R.states, slot, ST_UNSEEN);
        return r;
    }
    height = maxd < 0 ? -1 : maxd - int64_t(depth + 1);
    gc::vec_set(R.values, slot, reinterpret_cast<uint64_t>(out));
    gc::vec_set(R.states, slot, ST_DONE | uint64_t(height + 1) << ST_HEIGHT_SHIFT);
    value = out;
    return RES_OK;
}

Res r_var(Resolver& R, Cv* out, const Cv* fn, uint32_t depth, int64_t& maxd, uint64_t& size) {
    if (depth >= VAR_MAX_DEPTH) return RES_SOFT;
    if (int64_t(depth) > maxd) maxd = depth;
    uint64_t n = cv::cv_kids_count(fn);
    uint64_t at = m_skip_ws(fn, 0, n);
    const Cv* name = cv::cv_kid(fn, at);
    if (!name || name->kind != tok::IDENT || !is_custom_name(name->value)) return RES_HARD;
    uint64_t comma = at + 1;
    while (comma < n && cvk::kind(cv::cv_kid(fn, comma)) != tok::COMMA) comma++;
    int64_t slot = -1;
    Cv* raw = nullptr;
    Res r = r_slot(R, name->value, slot, raw);
    if (r != RES_OK) return r;
    if (slot >= 0 && raw && !is_guaranteed_invalid(raw)) {
        Cv* value = nullptr;
        int64_t h = -1;
        r = r_resolve(R, uint64_t(slot), raw, depth, value, h);
        if (r == RES_OK) {
            int64_t deepest = int64_t(depth) + 1 + h;
            if (deepest >= int64_t(VAR_MAX_DEPTH)) return RES_SOFT;
            if (deepest > maxd) maxd = deepest;
            uint64_t k = cv::cv_kids_count(value);
            for (uint64_t i = 0; i < k; i++) {
                Res a = r_append(R, out, cv::cv_kid(value, i), size);
                if (a != RES_OK) return a;
            }
            return RES_OK;
        }
        if (r != RES_HARD) return r;
        // An invalid custom property is as good as none: the fallback applies.
    }
    if (comma >= n) return RES_HARD;
    return r_items(R, out, fn, comma + 1, n, depth + 1, maxd, size);
}

Res r_items(Resolver& R, Cv* out, const Cv* list, uint64_t from, uint64_t to, uint32_t depth, int64_t& maxd,
            uint64_t& size) {
    for (uint64_t i = from; i < to; i++) {
        Cv* item = cv::cv_kid(list, i);
        if (!item) continue;
        Res r;
        if (is_var_function(item)) {
            r = r_var(R, out, item, depth, maxd, size);
        } else if (has_var(item)) {
            if (depth >= VAR_MAX_DEPTH) return RES_SOFT;
            Result<Cv*> c = cv::cv_new(item->kind);
            if (c.status) return RES_OOM;
            Cv* copy = c.value;
            gc::set(copy, &copy->value, item->value);
            gc::set(copy, &copy->unit, item->unit);
            copy->flags = item->flags;
            copy->code = item->code;
            copy->code_end = item->code_end;
            r = r_items(R, copy, item, 0, cv::cv_kids_count(item), depth + 1, maxd, size);
            if (r == RES_OK) r = r_append(R, out, copy, size);
        } else {
            r = r_append(R, out, item, size);
        }
        if (r != RES_OK) return r;
    }
    return RES_OK;
}

// The items of a value: a list's kids, or the value itself.
Res r_value(Resolver& R, Cv* out, const Cv* value, uint32_t depth, uint64_t& size) {
    int64_t maxd = -1;
    if (value && value->kind != cv::LIST) {
        Res r;
        if (is_var_function(value)) return r_var(R, out, value, depth, maxd, size);
        if (!has_var(value)) return r_append(R, out, const_cast<Cv*>(value), size);
        Result<Cv*> l = cv::list_new();
        if (l.status) return RES_OOM;
        r = r_append(R, l.value, const_cast<Cv*>(value), size);
        if (r != RES_OK) return r;
        return r_items(R, out, l.value, 0, 1, depth, maxd, size);
    }
    return r_items(R, out, value, 0, cv::cv_kids_count(value), depth, maxd, size);
}

}  // namespace

uint32_t varmap_type() {
    if (!g_varmap_type)
        g_varmap_type = gc::type_new({"VarMap", sizeof(VarMap), gc::TRACE_MAP,
                                      gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) | gc::ref_bit(4) |
                                          gc::ref_bit(5) | gc::ref_bit(6) | gc::ref_bit(7) | gc::ref_bit(8), nullptr});
    return g_varmap_type;
}

bool is_custom_name(const Chain* name) {
    return node::chain_len(name) >= 3 && node::chain_at(name, 0) == '-' && node::chain_at(name, 1) == '-';
}

bool is_var_function(const Cv* v) {
    return v && v->kind == cv::FUNCTION && chain_is_ascii_small(v->value, "var", 3);
}

bool has_var(const Cv* v) {
    if (!v) return false;
    if (is_var_function(v)) return true;
    uint64_t n = cv::cv_kids_count(v);
    for (uint64_t i = 0; i < n; i++)
        if (has_var(cv::cv_kid(v, i))) return true;
    return false;
}

uint64_t chain_fp(const Chain* name) {
    uint64_t n = node::chain_len(name);
    uint64_t h = FP_BASIS ^ n;
    ChainCursor cur;
    node::lauf_start(cur, name);
    for (uint64_t i = 0; i < n; i++) {
        h ^= node::lauf_zeichen(cur);
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
    }
    return h;
}

void cascade_var_hash(bool on) { var_nohash = on ? 0 : 1; }
bool cascade_var_hash_an() { return var_nohash == 0; }

uint64_t fp_find(const gc::GcVec* fps, uint64_t fp, uint64_t start) {
    uint64_t n = gc::vec_len(fps);
    for (uint64_t i = start; i < n; i++)
        if (gc::vec_get(fps, i) == fp) return i;
    return FP_NONE;
}

Result<VarMap*> varmap_new(VarMap* parent) {
    uint32_t t = varmap_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<VarMap*> r = gc::make<VarMap>(t);
    if (r.status) return {r.status, nullptr};
    VarMap* m = r.value;
    gc::set(m, &m->parent, parent);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return {v.status, nullptr};
    gc::set(m, &m->names, v.value);
    v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return {v.status, nullptr};
    gc::set(m, &m->values, v.value);
    v = gc::vec_new(gc::VEC_WORDS);
    if (v.status) return {v.status, nullptr};
    gc::set(m, &m->fps, v.value);
    return {STATUS_OK, m};
}

uint32_t var_offer(VarMap* map, gc::GcVec* keys, Decl* d, CascadeKey key) {
    if (!map || !d) return STATUS_OK;
    uint64_t fp = chain_fp(d->name);
    int64_t i = find_in(map, d->name, fp);
    uint64_t k0 = uint64_t(key.rank) << 32 | key.spec;
    uint64_t k1 = key.order;
    if (i >= 0) {
        uint64_t s0 = gc::vec_get(keys, 2 * uint64_t(i));
        uint64_t s1 = gc::vec_get(keys, 2 * uint64_t(i) + 1);
        if (s0 > k0 || (s0 == k0 && s1 > k1)) return STATUS_OK;
        gc::vec_set(map->values, uint64_t(i), reinterpret_cast<uint64_t>(d->value));
        gc::vec_set(keys, 2 * uint64_t(i), k0);
        gc::vec_set(keys, 2 * uint64_t(i) + 1, k1);
        return STATUS_OK;
    }
    if (gc::vec_push(keys, k0) || gc::vec_push(keys, k1)) return STATUS_NO_MEMORY;
    return map_append(map, d->name, d->value, fp);
}

Cv* vars_lookup(const VarMap* map, const Chain* name) {
    uint64_t fp = chain_fp(name);
    for (const VarMap* m = map; m; m = m->parent) {
        int64_t i = find_in(m, name, fp);
        if (i >= 0) return gc::vec_get_ref<Cv>(m->values, uint64_t(i));
    }
    return nullptr;
}

uint32_t vars_put(VarMap* map, Chain* name, Cv* value) {
    if (!map) return STATUS_OK;
    gc::set(map, &map->subst, static_cast<gc::GcMap*>(nullptr));  // what was substituted may change
    uint64_t fp = chain_fp(name);
    int64_t i = find_in(map, name, fp);
    if (i >= 0) {
        gc::vec_set(map->values, uint64_t(i), reinterpret_cast<uint64_t>(value));
        return STATUS_OK;
    }
    return map_append(map, name, value, fp);
}

uint64_t vars_count(const VarMap* map) { return map ? gc::vec_len(map->names) : 0; }

uint32_t subst_into(Cv* out, const Cv* value, const VarMap* map, uint32_t depth, bool& ok) {
    Resolver R;
    r_init(R, map);
    uint64_t size = 0;
    Res r = r_value(R, out, value, depth, size);
    if (r != RES_OK) ok = false;
    return res_status(r);
}

Result<Cv*> substitute_vars(const Cv* value, const VarMap* map, bool& ok) {
    ok = true;
    Result<Cv*> l = cv::list_new();
    if (l.status) return l;
    uint32_t st = subst_into(l.value, value, map, 0, ok);
    return {st, st ? nullptr : l.value};
}

uint32_t substitute_pending(const VarMap* map, DeclVec* pending, gc::GcVec* keys, Winners& w) {
    uint64_t n = decls_count(pending);
    if (n == 0) return STATUS_OK;
    VarMap* cache_owner = const_cast<VarMap*>(map);
    if (cache_owner && !cache_owner->subst) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (m.status) return m.status;
        gc::set(cache_owner, &cache_owner->subst, m.value);
    }
    Resolver R;
    r_init(R, map);
    Res r;
    for (uint64_t i = 0; i < n; i++) {
        Decl* d = decls_at(pending, i);
        if (!d) continue;
        uint64_t cached = 0;
        DeclVec* out = nullptr;
        if (cache_owner && gc::map_get(cache_owner->subst, reinterpret_cast<uint64_t>(d), &cached)) {
            out = reinterpret_cast<DeclVec*>(cached);
        } else {
            Result<Cv*> l = cv::list_new();
            if (l.status) return l.status;
            uint64_t size = 0;
            r = r_value(R, l.value, d->value, 0, size);
            if (r == RES_OOM) return STATUS_NO_MEMORY;
            if (r == RES_SOFT) continue;  // out of this element's budget: dropped here, not remembered
            Result<DeclVec*> v = decls_new();
            if (v.status) return v.status;
            out = v.value;
            // Invalid at computed-value time: the declaration is dropped (an empty result).
            if (r == RES_OK) {
                uint32_t st = append_declaration(d->name, l.value, d->important != 0, out);
                if (st) return st;
            }
            if (cache_owner && gc::map_count(cache_owner->subst) < VARMAP_SUBST_MAX &&
                gc::map_put(cache_owner->subst, reinterpret_cast<uint64_t>(d), reinterpret_cast<uint64_t>(out)))
                return STATUS_NO_MEMORY;
        }
        uint64_t k0 = gc::vec_get(keys, 3 * i);
        uint32_t order = uint32_t(gc::vec_get(keys, 3 * i + 1));
        uint32_t pos = uint32_t(gc::vec_get(keys, 3 * i + 2));
        for (uint64_t j = 0; j < decls_count(out); j++) {
            Decl* e = decls_at(out, j);
            if (e && e->id < WIN_PROPS) winner_offer_at(w, e->id, e, uint32_t(k0 >> 32), uint32_t(k0), order, pos);
        }
    }
    return STATUS_OK;
}

}  // namespace cascade
