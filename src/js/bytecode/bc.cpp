// The bytecode function table: set-up, the growable per-index tables, inline-cache storage,
// the constant vector and the opcode queries.
#include "js/bytecode/bc.h"

#include "js/bytecode/bc_cc.h"

#include "foundation/gc.h"
#include "js/value/val.h"
#include "platform/sys.h"

namespace bc {

namespace {

// Appends zeros until the table is longer than i; false when page memory ran out. The tables
// never shrink and nothing writes past their length, and the heap hands out and grows blocks
// zero past what is in use: the new entries are zero already.
//
// The tables grow for as long as the script world lives (a page that evaluates text again and
// again adds AST nodes, bodies, code and caches without end), so they stay on small pages: a
// huge page costs this system about three times as much per byte to hand out. Their pages are
// mapped a 64 KiB stride at a time, each stride in one call when the table first reaches into
// it, not one fault per page.
constexpr uint64_t MAP_STRIDE = uint64_t(64) << 10;

bool cover(CpBuf& t, uint64_t i) {
    if (i >= t.cap) {
        mem::cp_grow_small_pages(t, i + 1);
        if (i >= t.cap || t.ptr == nullptr) return false;
    }
    if (t.len > i) return true;
    const uint64_t from = t.len * 4, to = (i + 1) * 4;
    if (from == 0 || (from - 1) / MAP_STRIDE != (to - 1) / MAP_STRIDE) {
        const uint64_t lo = mem::page_round(from), cap = (t.cap * 4) & ~(mem::PAGE - 1);
        uint64_t hi = ((to - 1) / MAP_STRIDE + 1) * MAP_STRIDE;
        if (hi > cap) hi = cap;
        if (hi > lo) (void)sys::madvise(reinterpret_cast<uint8_t*>(t.ptr) + lo, hi - lo, sys::MADV_POPULATE_WRITE);
    }
    t.len = i + 1;
    return true;
}

// The record of a body, made zero on first use; null when page memory ran out.
uint32_t* body_rec(BcState& st, uint32_t body) {
    if (!cover(st.body_ix, body)) return nullptr;
    uint32_t ix = st.body_ix.ptr[body];
    if (ix == 0) {
        const uint64_t n = st.bodies.len / BODY_WORDS;
        if (n >= 0xFFFFFFFEull || !cover(st.bodies, (n + 1) * BODY_WORDS - 1)) return nullptr;
        ix = uint32_t(n + 1);
        st.body_ix.ptr[body] = ix;
    }
    return st.bodies.ptr + uint64_t(ix - 1) * BODY_WORDS;
}

CpBuf BcState::*const TABLES[] = {&BcState::code,     &BcState::body_ix,  &BcState::bodies,   &BcState::hot,
                                  &BcState::ic_words, &BcState::ic_index, &BcState::jump_memo, &BcState::env_plans,
                                  &BcState::add_ways, &BcState::pos_node};

// The caches keep raw object and property addresses: no slot may outlive a collection, which
// could free a cached object and let a new one at the same address match, nor an object's
// version starting over (gc::forget).
void flush_after_collect(void* ctx) {
    BcState& st = *static_cast<BcState*>(ctx);
    if (c056_mess_ist()) c056_zaehl_icflush();
    ic_flush_all(st);
    st.ic_epoch = gc::heap.collections;
}

}  // namespace

BcState& bc_new(BcState& st) {
    for (CpBuf BcState::*t : TABLES) (st.*t) = CpBuf{nullptr, 0, 0};
    st.depth_cut = 0;
    st.fast_count = 0;
    st.ic_slot_count = 0;
    st.ic_epoch = 0;
    st.compiled_count = 0;
    st.failed_count = 0;
    st.escape_count = 0;
    st.promoted_count = 0;
    st.global_count = 0;
    st.enabled = 0;
    st.jit = nullptr;
    st.loops = nullptr;
    st.loops_clear = nullptr;
    st.kept_edge = 0;
    for (uint64_t& w : st.jit_pre) w = 0;
    for (BcCallMemo& m : st.call_memo) m = CALL_MEMO_EMPTY;
    for (BcSkipMemo& m : st.skip_memo) m = BcSkipMemo{0, 0, 0};
    for (BcPassMemo& m : st.pass_memo) m = BcPassMemo{0, 0, 0, 0, 0, ~uint64_t(0)};
    for (BcProtoMemo& m : st.proto_memo) m = BcProtoMemo{0, 0, 0, 0, ~uint64_t(0)};
    for (uint64_t& w : st.ta_proof) w = 0;
    for (BcFnMemo& m : st.fn_memo) m = BcFnMemo{0, 0, 0, 0, 0};
    return st;
}

uint32_t bc_init(BcState& st) {
    if (!cover(st.code, 1)) return STATUS_NO_MEMORY;
    st.code.len = 2;
    st.code.ptr[0] = 0;
    st.code.ptr[1] = 0;
    if (gc::on_collect(&flush_after_collect, &st) != STATUS_OK) return STATUS_NO_MEMORY;
    if (gc::on_forget(&flush_after_collect, &st) != STATUS_OK) {
        gc::on_collect_remove(&flush_after_collect, &st);
        return STATUS_NO_MEMORY;
    }
    st.ic_epoch = gc::heap.collections;
    st.enabled = 1;
    return STATUS_OK;
}

void bc_free(BcState& st) {
    if (st.enabled) {
        gc::on_collect_remove(&flush_after_collect, &st);
        gc::on_forget_remove(&flush_after_collect, &st);
    }
    if (st.loops_clear) gc::before_mark_remove(st.loops_clear, &st);
    st.loops_clear = nullptr;
    for (CpBuf BcState::*t : TABLES) mem::cp_free(st.*t);
    st.enabled = 0;
}

uint32_t bc_set_entry(BcState& st, uint32_t body, uint32_t entry, uint32_t regs) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_ENTRY] = entry;
    r[BODY_REGS] = regs;
    return STATUS_OK;
}

uint32_t bc_mark_bad(BcState& st, uint32_t body) {
    uint32_t s = bc_set_entry(st, body, ENTRY_REFUSED, 0);
    st.failed_count++;
    return s;
}

uint32_t bc_set_grund(BcState& st, uint32_t body, uint32_t reason) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_REASONS] = (r[BODY_REASONS] & 0xFF00) | (reason & 0xFF);
    return STATUS_OK;
}

uint32_t bc_set_grund2(BcState& st, uint32_t body, uint32_t reason) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_REASONS] = (r[BODY_REASONS] & 0xFF) | ((reason & 0xFF) << 8);
    return STATUS_OK;
}

uint32_t bc_set_fast(BcState& st, uint32_t body, uint32_t entry, uint32_t nparams) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_FAST] = entry;
    r[BODY_FASTN] = nparams;
    st.fast_count++;
    return STATUS_OK;
}

uint32_t bc_set_facts(BcState& st, uint32_t body, uint32_t facts) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_FACTS] = facts;
    return STATUS_OK;
}

uint32_t bc_set_fwd(BcState& st, uint32_t body, uint32_t entry) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_FWD] = entry;
    st.fast_count++;
    return STATUS_OK;
}

void bc_set_env_plan(BcState& st, uint32_t body, const uint32_t* words, uint32_t n) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return;
    const uint64_t at = st.env_plans.len;
    if (n == 0 || at + n + ENV_PLAN_AT > 0xFFFFFFFFull || !cover(st.env_plans, at + n - 1)) {
        r[BODY_ENV_PLAN] = ENV_PLAN_NONE;
        return;
    }
    for (uint32_t i = 0; i < n; i++) st.env_plans.ptr[at + i] = words[i];
    r[BODY_ENV_PLAN] = uint32_t(at) + ENV_PLAN_AT;
}

void bc_note_inst_keys(BcState& st, uint32_t body, uint64_t n) {
    if (n > val::OBJ_PRESIZE_MAX) n = val::OBJ_PRESIZE_MAX;
    if (n <= bc_inst_keys_of(st, body)) return;
    if (uint32_t* r = body_rec(st, body)) r[BODY_INST_KEYS] = uint32_t(n);  // a failed growth only loses the hint
}

void bc_note_proto_slot(BcState& st, uint32_t body, uint32_t slot_plus1) {
    if (uint32_t* r = body_rec(st, body)) r[BODY_PROTO_SLOT] = slot_plus1;
}

uint32_t bc_set_ende(BcState& st, uint32_t body, uint32_t end) {
    uint32_t* r = body_rec(st, body);
    if (r == nullptr) return STATUS_NO_MEMORY;
    r[BODY_END] = end;
    return STATUS_OK;
}

uint32_t bc_hot_bump(BcState& st, uint32_t index, uint32_t amount) {
    if (!cover(st.hot, index)) return STATUS_NO_MEMORY;
    uint32_t v = st.hot.ptr[index];
    if (v < HOT_CAP) st.hot.ptr[index] = v + amount;
    return STATUS_OK;
}

uint32_t bc_set_jump_memo(BcState& st, uint32_t node, uint32_t v) {
    if (!cover(st.jump_memo, node)) return STATUS_NO_MEMORY;
    st.jump_memo.ptr[node] = v;
    return STATUS_OK;
}

void bc_note_node(BcState& st, uint32_t insn, uint32_t node) {
    const uint64_t i = insn >> 1;
    if (i < st.pos_node.len) {
        st.pos_node.ptr[i] = node;
        return;
    }
    // An instruction without a node leaves the table as it is: reads past its end answer 0.
    if (node != 0 && cover(st.pos_node, i)) st.pos_node.ptr[i] = node;
}

Result<uint32_t> ic_new_slot(BcState& st) {
    uint64_t n = st.ic_slot_count;
    if (n >= 0x1FFFFFFFull || !cover(st.ic_words, (n + 1) * IC_WORDS - 1)) return {STATUS_NO_MEMORY, NO_IC};
    st.ic_slot_count = n + 1;
    return {STATUS_OK, uint32_t(n)};
}

uint32_t ic_add_ways(BcState& st, uint32_t slot) {
    const uint32_t had = ic_add_ways_of(st, slot);
    if (had != NO_IC || slot >= st.ic_slot_count) return had;
    if (st.ic_slot_count + ADD_WAYS >= 0x1FFFFFFFull || !cover(st.add_ways, slot)) return NO_IC;
    const uint64_t first = st.ic_slot_count;
    if (!cover(st.ic_words, (first + ADD_WAYS - 1) * IC_WORDS - 1)) return NO_IC;
    st.ic_slot_count = first + ADD_WAYS - 1;
    st.add_ways.ptr[slot] = uint32_t(first + 1);
    return uint32_t(first);
}

uint32_t bc_set_ic(BcState& st, uint32_t insn, uint32_t slot) {
    if (!cover(st.ic_index, insn)) return STATUS_NO_MEMORY;
    st.ic_index.ptr[insn] = slot + 1;
    return STATUS_OK;
}

void ic_flush_all(BcState& st) {
    if (st.ic_words.len) mem::mem_zero(st.ic_words.ptr, st.ic_words.len * 4);
    mem::mem_zero(st.skip_memo, sizeof(st.skip_memo));
}

void ic_maybe_flush(BcState& st, uint64_t collections) {
    if (st.ic_epoch == collections) return;
    st.ic_epoch = collections;
    if (c056_mess_ist()) c056_zaehl_icflush();
    ic_flush_all(st);
}

Result<uint32_t> bc_const_add(val::Realm* realm, uint64_t value) {
    if (realm->consts == nullptr) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || v.value == nullptr) return {STATUS_NO_MEMORY, 0};
        gc::set(realm, &realm->consts, v.value);
    }
    uint64_t n = gc::vec_len(realm->consts);
    if (n >= 0xFFFFFFFFull) return {STATUS_NO_MEMORY, 0};
    if (gc::vec_push(realm->consts, value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, uint32_t(n)};
}

uint64_t bc_const_count(const val::Realm* realm) { return gc::vec_len(realm->consts); }

uint32_t bc_effekt(uint32_t op) {
    switch (op) {
    case OP_HALT: case OP_LDK: case OP_MOV: case OP_JF: case OP_JMP: case OP_JT: case OP_RET:
    case OP_RETU: case OP_LDUNDEF: case OP_LDTHIS: case OP_RESV: case OP_HOLE: case OP_TRY:
    case OP_ENDTRY: case OP_JNUL: case OP_JK: case OP_POPENV: case OP_ITERENV: case OP_ITNEXT:
        return 0;
    case OP_GETI: case OP_SETI: case OP_DEFPR: case OP_APUSH: case OP_PUSHENV: case OP_ITEMS:
    case OP_BIND:
        return 2;
    case OP_ESCX: case OP_ESCS:
        return 3;
    default:
        return op > OP_LAST ? 3 : 1;
    }
}

uint32_t bc_schreibt_a(uint32_t op) {
    switch (op) {
    case OP_HALT: case OP_STNAME: case OP_JF: case OP_JMP: case OP_SETP: case OP_SETI: case OP_JT:
    case OP_RET: case OP_RETU: case OP_ESCS: case OP_STSLOT: case OP_SETPR: case OP_DEFP:
    case OP_DEFPR: case OP_INITB: case OP_TDZ: case OP_TRY: case OP_ENDTRY: case OP_THROW:
    case OP_JNUL: case OP_JK: case OP_APUSH: case OP_PUSHENV: case OP_POPENV: case OP_ITERENV:
    case OP_BIND:
        return 0;
    default:
        return 1;
    }
}

uint32_t bc_tafel_vollstaendig() {
    for (uint32_t op = 0; op <= OP_LAST; op++) {
        if (op == OP_ESCX || op == OP_ESCS) continue;
        if (bc_effekt(op) >= 3) return 0;
    }
    return 1;
}

}  // namespace bc
