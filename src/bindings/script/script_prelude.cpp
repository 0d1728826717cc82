// Running the prelude at document set-up, over a syntax tree made once per process.
//
// Every document starts with an empty syntax-tree store (the machine renews its front end), so the
// prelude's tree would be parsed anew each time. Parsing it once and copying the columns back is
// the same tree at the same node indices: the copy is taken right after the parse, before the
// evaluator writes its hint and plan words into the nodes, and it is put back only into a store
// in the very state the parse started from (node 0 alone, empty pools) while the names table still
// holds the ids the tree names. Anything else parses the text again.
#include "bindings/script/script_prelude.h"

#include "bindings/script/script.h"

namespace script {

namespace {

// Ids at the end of the names table whose texts are compared before the kept tree is used: the
// table only grows between renewals, and a renewal starts it from the keywords again.
constexpr uint64_t NAMES_CHECKED = 8;

struct KeptTree {
    CpBuf cols[7];  // kind, a, b, c, x, g, line: nodes entries each
    CpBuf ext;
    CpBuf lists;
    CpBuf strs;
    Buf nums;
    CpBuf names_tail;  // per checked id: its length, then its units
    uint64_t nodes;
    uint64_t names_n;
    uint32_t root;
    uint8_t made;
    uint8_t valid;
};

KeptTree g_kept;
uint8_t g_reused = 0;

CpBuf* node_col(AstStore& s, int i) {
    CpBuf* cols[7] = {&s.kind, &s.a, &s.b, &s.c, &s.x, &s.g, &s.line};
    return cols[i];
}

// The store as ast_init leaves it: node 0 and nothing else.
bool fresh(const AstStore& s) {
    return s.kind.len == 1 && s.ext.len == 0 && s.list_pool.len == 0 && s.pending.len == 0 && s.num_pool.len == 0 &&
           s.str_pool.len == 0 && s.plans.len == 0 && !s.full;
}

bool copy_units(CpBuf& dst, const uint32_t* src, uint64_t n) {
    dst.len = 0;
    if (n == 0) return true;
    if (dst.cap < n) mem::cp_grow_small_pages(dst, n);
    if (dst.cap < n) return false;
    mem::mem_copy(dst.ptr, src, n * 4);
    dst.len = n;
    return true;
}

bool copy_bytes(Buf& dst, const uint8_t* src, uint64_t n) {
    dst.len = 0;
    if (n == 0) return true;
    mem::buf_reserve(dst, n);
    if (dst.cap < n) return false;
    mem::mem_copy(dst.ptr, src, n);
    dst.len = n;
    return true;
}

void names_tail(const JsNames& t, uint64_t n, CpBuf& out) {
    out.len = 0;
    for (uint64_t id = n > NAMES_CHECKED ? n - NAMES_CHECKED : 0; id < n; id++) {
        const uint32_t start = t.starts.ptr[id], len = t.lengths.ptr[id];
        mem::cp_push(out, len);
        for (uint32_t i = 0; i < len; i++) mem::cp_push(out, t.units.ptr[start + i]);
    }
}

bool names_match(const JsNames& t) {
    if (lex::names_count(t) < g_kept.names_n) return false;
    CpBuf now;
    mem::cp_new(now);
    names_tail(t, g_kept.names_n, now);
    const bool same = mem::cp_eq_cp(now, g_kept.names_tail) != 0;
    mem::cp_free(now);
    return same;
}

void keep(AstStore& s, uint32_t root, const JsNames& names) {
    KeptTree& k = g_kept;
    if (!k.made) {
        for (CpBuf& c : k.cols) mem::cp_new(c);
        mem::cp_new(k.ext);
        mem::cp_new(k.lists);
        mem::cp_new(k.strs);
        mem::buf_init(k.nums);
        mem::cp_new(k.names_tail);
        k.made = 1;
    }
    k.valid = 0;
    const uint64_t n = s.kind.len;
    bool ok = true;
    // Every column holds kind.len written entries, whatever its own length says.
    for (int i = 0; i < 7 && ok; i++) ok = copy_units(k.cols[i], node_col(s, i)->ptr, n);
    ok = ok && copy_units(k.ext, s.ext.ptr, s.ext.len) && copy_units(k.lists, s.list_pool.ptr, s.list_pool.len) &&
         copy_units(k.strs, s.str_pool.ptr, s.str_pool.len) && copy_bytes(k.nums, s.num_pool.ptr, s.num_pool.len);
    if (!ok) return;
    k.nodes = n;
    k.root = root;
    k.names_n = lex::names_count(names);
    names_tail(names, k.names_n, k.names_tail);
    k.valid = 1;
}

// Puts the kept tree into a fresh store; false when a column cannot grow (the store is then
// inconsistent and the caller starts it over).
bool restore(AstStore& s) {
    const KeptTree& k = g_kept;
    for (int i = 0; i < 7; i++)
        if (!copy_units(*node_col(s, i), k.cols[i].ptr, k.nodes)) return false;
    if (!copy_units(s.ext, k.ext.ptr, k.ext.len) || !copy_units(s.list_pool, k.lists.ptr, k.lists.len) ||
        !copy_units(s.str_pool, k.strs.ptr, k.strs.len) || !copy_bytes(s.num_pool, k.nums.ptr, k.nums.len))
        return false;
    // The next node takes the slow path, which measures the columns and clears what lies above them.
    s.room = 0;
    if (s.written < k.nodes) s.written = k.nodes;
    return true;
}

}  // namespace

uint32_t prelude_run(ScriptMachine& m) {
    if (!m.realm) return LAUF_NO_REALM;
    AstStore& s = m.ast;
    const bool was_fresh = fresh(s);
    uint32_t root = 0;
    g_reused = 0;
    if (was_fresh && g_kept.valid && names_match(m.js_names)) {
        if (restore(s)) {
            root = g_kept.root;
            g_reused = 1;
        } else {
            ast::ast_init(s);
        }
    }
    if (root == 0) {
        const uint64_t t0 = now_us();
        lex::lex_set_utf8(m.lexer, PRELUDE, PRELUDE_LEN);
        interp::parse_tick_arm(m.realm);
        root = parse::parse_program(m.parser, 0);
        interp::parse_tick_disarm();
        m.stats[STAT_PARSE_US] += now_us() - t0;
        const uint32_t err = parse::parse_error_code(m.parser);
        if (err) {
            parse_report(m, m.log, err, parse::parse_error_line(m.parser), PRELUDE_LEN);
            return LAUF_PARSE;
        }
        if (was_fresh && !s.full) keep(s, root, m.js_names);
    }
    return run_prog(m, root, m.log, 0);
}

uint8_t prelude_reused() { return g_reused; }

void prelude_forget() { g_kept.valid = 0; }

}  // namespace script
