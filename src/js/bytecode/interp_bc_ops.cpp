// The opcode handlers of names, environment slots, constants, arithmetic and comparison, jumps,
// property access, halting, exceptions and escapes, and the cold-path dispatcher.
//
// Shared order of a handler that calls an operation which can run script: a status is answered
// at once; otherwise the result goes to the destination; then a pending completion (a throw, or a
// return or jump out of an escaped statement) stops the frame with result undefined.
#include <cmath>

#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/bytecode/interp_bc.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

namespace {

constexpr const char MSG_UNKNOWN[] = "unknown bytecode instruction";  // 28 bytes

inline uint32_t insn_of(const BcFrame& f) { return uint32_t(f.pc - 2); }

// A taken jump: closes the iterators it leaves, then goes to target.
inline BcRes take(Realm* realm, BcFrame& f, uint64_t target) {
    if (f.iter_depth != 0) {
        BcRes r = bc_iter_jump(realm, f, target);
        if (r.status != STATUS_OK || r.stop) return r;
    }
    f.pc = target;
    return BC_GO;
}

BcRes compare(Realm* realm, BcFrame& f, uint32_t a, uint64_t x, uint64_t y, uint8_t left_first, int32_t want) {
    Result<int32_t> r = compare_values(realm, x, y, left_first);
    if (!r.ok()) return {r.status, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    f.registers[a] = r.value == want ? f.true_value : f.false_value;
    return BC_GO;
}

BcRes throw_error_stop(Realm* realm, BcFrame& f, uint32_t kind, uint64_t msg_str) {
    Result<uint64_t> e = make_error_str(realm, kind, msg_str);
    if (!e.ok()) return {e.status, 0};
    throw_value(realm, e.value);
    return stop(f);
}

// Both operands numbers (small or boxed): the operators below need no conversion and run no script.
inline bool both_numbers(uint64_t x, uint64_t y) { return val::is_number(x) && val::is_number(y); }

BcRes store_num(Realm* realm, BcFrame& f, uint32_t a, double d) {
    Result<val::Value> v = val::realm_num(realm, d);
    if (!v.ok()) return {v.status, 0};
    f.registers[a] = v.value;
    return BC_GO;
}

// x % y for integral operands below 2^63 in magnitude (every double from 2^53 up is one, so a
// product kept below 2^63 lands here): their integers' remainder, which is fmod's exact answer
// at a fraction of its steps. The sign is the dividend's, also for a zero (-4 % 2 is -0).
inline double number_mod(double x, double y) {
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    if (__builtin_fabs(x) < LIMIT && __builtin_fabs(y) < LIMIT) {
        const int64_t n = int64_t(x), m = int64_t(y);
        if (double(n) == x && double(m) == y && m != 0) {
            const int64_t r = n % m;
            if (r != 0) return double(r);
            return __builtin_signbit(x) ? -0.0 : 0.0;
        }
    }
    return std::fmod(x, y);
}

// The arithmetic operators of `bin` on two numbers; false for any other operator.
bool number_op(uint32_t op, double x, double y, double* out) {
    switch (op) {
    case OP_ADD: *out = x + y; return true;
    case OP_SUB: *out = x - y; return true;
    case OP_MUL: *out = x * y; return true;
    case OP_DIV: *out = x / y; return true;
    case OP_MOD: *out = number_mod(x, y); return true;
    default: return false;
    }
}

const BcHandler TABLE[bc::OP_COUNT] = {
    bck_halt,    bck_ldname,  bck_stname, bck_ldk,    bck_mov,    bck_add,    bck_lt,     bck_jf,
    bck_jmp,     bck_toprim,  bck_getp,   bck_call,   bck_callt,  bck_sub,    bck_mul,    bck_le,
    bck_gt,      bck_ge,      bck_bin,    bck_setp,   bck_geti,   bck_seti,   bck_jt,     bck_ret,
    bck_retu,    bck_escx,    bck_escs,   bck_ldundef, bck_un,    bck_new,    bck_ldthis, bck_typeofn,
    bck_getpr,   bck_ldslot,  bck_stslot, bck_setpr,  bck_resv,   bck_func,   bck_incr,   bck_decr,
    bck_newobj,  bck_defp,    bck_defpr,  bck_initb,  bck_hole,   bck_tdz,    bck_try,    bck_endtry,
    bck_throw,   bck_jnul,    bck_jk,     bck_newarr, bck_apush,  bck_pushenv, bck_popenv, bck_iterenv,
    bck_items,   bck_itnext,  bck_bind,   bck_fwdapply, bck_newre,   bck_yield,
};

}  // namespace

BcRes bc_kalt(Realm* realm, BcFrame& f, uint32_t word, uint32_t imm) {
    const uint32_t op = word & 0xFF, a = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF, c = word >> 24;
    if (op > bc::OP_LAST) return bck_unbekannt(realm, f, a, b, c, imm);
    return TABLE[op](realm, f, a, b, c, imm);
}

BcRes bck_unbekannt(Realm* realm, BcFrame& f, uint32_t, uint32_t, uint32_t, uint32_t) {
    Result<uint64_t> e = make_error(realm, ERR_TYPE, MSG_UNKNOWN, 28);
    if (!e.ok()) return {e.status, 0};
    throw_value(realm, e.value);
    return stop(f);
}

// The loop itself stops a generator body's own run at a yield; a yield reached anywhere else is
// an instruction that run cannot carry out.
BcRes bck_yield(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    return bck_unbekannt(realm, f, a, b, c, imm);
}

// ---- Names and environment slots

BcRes bck_ldname(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    BcState& st = *f.bc;
    const uint32_t insn = insn_of(f), slot = bc::bc_ic_of(st, insn);
    val::Env* env = f.env;
    if (slot != bc::NO_IC) {
        if (env == f.global_env) {
            if (bc_global_load(realm, st, slot, &f.registers[a])) return BC_GO;
        } else if (bc_name_load(realm, st, slot, env, imm, &f.registers[a])) {
            return BC_GO;
        }
    }
    BcRes r = store(f, bc_ldname_ic(realm, st, insn, env, imm), a);
    if (r.status != STATUS_OK || r.stop) return r;
    if (env != f.global_env && env != nullptr) bc_name_ic_oertlich(realm, st, insn, env, imm, 0);
    return BC_GO;
}

BcRes bck_stname(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t c, uint32_t imm) {
    BcState& st = *f.bc;
    const uint32_t insn = insn_of(f), slot = bc::bc_ic_of(st, insn);
    val::Env* env = f.env;
    const uint64_t v = f.registers[b];
    if (slot != bc::NO_IC) {
        if (env == f.global_env) {
            if (bc_global_store(realm, st, slot, v)) return BC_GO;
        } else if (bc_name_store(realm, st, slot, env, imm, v)) {
            return BC_GO;
        }
    }
    Result<uint8_t> r = assign_name(realm, env, imm, v, bc::bc_st_flag(c) ? 0 : f.strict);
    BcRes x = after(f, r.status);
    if (x.status != STATUS_OK || x.stop) return x;
    if (env == f.global_env) bc_name_ic_fuellen(realm, st, insn, env, imm, 1);
    else if (env != nullptr) bc_name_ic_oertlich(realm, st, insn, env, imm, 1);
    return BC_GO;
}

BcRes bck_ldslot(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    val::Env* e = f.env;
    if (val::env_holds(e, b, imm) &&
        (val::env_slot_flags(e, b) & (val::BIND_INITIALISED | BIND_MAPPED)) == val::BIND_INITIALISED) {
        f.registers[a] = val::env_get_slot(e, b);
        return BC_GO;
    }
    return store(f, lookup_value(realm, e, imm), a);
}

BcRes bck_stslot(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    val::Env* e = f.env;
    constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
    if (val::env_holds(e, a, imm) && (val::env_slot_flags(e, a) & (need | BIND_MAPPED)) == need) {
        val::env_set_slot(e, a, f.registers[b]);
        return BC_GO;
    }
    return after(f, assign_name(realm, e, imm, f.registers[b], f.strict).status);
}

BcRes bck_typeofn(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    int64_t slot = -1;
    JsObj* holder = nullptr;
    Result<val::Env*> where = resolve_name(realm, f.env, imm, &slot, &holder);
    if (!where.ok()) return {where.status, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    if (where.value == nullptr) {
        Result<val::JsStr*> s = val::str_new(realm);
        if (!s.ok()) return {s.status, 0};
        for (const char* p = "undefined"; *p; p++)
            if (val::str_push(s.value, uint8_t(*p)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        f.registers[a] = val::as_value(s.value);
        return BC_GO;
    }
    Result<uint64_t> v = lookup_value(realm, f.env, imm);
    if (!v.ok()) return {v.status, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    return store(f, js_typeof(realm, v.value), a);
}

BcRes bck_initb(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t c, uint32_t imm) {
    val::Env* e = f.env;
    const int64_t s = val::env_lookup(e, imm);
    if (s >= 0) {
        val::env_set_flags(e, uint64_t(s), c == 1 ? val::BIND_INITIALISED : val::BIND_INITIALISED | val::BIND_MUTABLE);
        val::env_set_slot(e, uint64_t(s), f.registers[b]);
        return BC_GO;
    }
    return after(f, assign_name(realm, e, imm, f.registers[b], 0).status);
}

BcRes bck_hole(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    f.registers[a] = val::realm_gap(realm);
    return BC_GO;
}

BcRes bck_tdz(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    if (!val::is_gap(f.registers[a])) return BC_GO;
    Result<uint64_t> text = tdz_error_text(realm, val::key_name_str(realm, imm));
    if (!text.ok()) return {text.status, 0};
    return throw_error_stop(realm, f, ERR_REFERENCE, text.value);
}

// ---- Constants and moves

BcRes bck_ldk(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    // An index outside the pool (never emitted) reads undefined rather than past the vector.
    gc::GcVec* k = realm->consts;
    f.registers[a] = imm < gc::vec_len(k) ? gc::vec_get(k, imm) : f.undefined_value;
    return BC_GO;
}

BcRes bck_mov(Realm*, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t) {
    f.registers[a] = f.registers[b];
    return BC_GO;
}

BcRes bck_ldundef(Realm*, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    f.registers[a] = f.undefined_value;
    return BC_GO;
}

BcRes bck_ldthis(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    f.registers[a] = (f.mode & (BCM_FIXED | BCM_LEXICAL)) == BCM_FIXED ? f.this_value : this_of(realm, f.env);
    return BC_GO;
}

BcRes bck_resv(Realm*, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t) {
    const uint64_t v = f.registers[b];
    if (v != 0 && !val::is_undefined(v) && !val::is_gap(v)) f.registers[a] = v;
    return BC_GO;
}

// ---- Arithmetic and comparison

BcRes bck_add(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        const int64_t s = val::smi_int(x) + val::smi_int(y);
        if (val::smi_passt_int(s)) {
            f.registers[a] = val::smi_new(s);
            return BC_GO;
        }
    }
    if (both_numbers(x, y)) return store_num(realm, f, a, val::num_value(x) + val::num_value(y));
    return store(f, add_values(realm, x, y), a);
}

BcRes bck_sub(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        const int64_t s = val::smi_int(x) - val::smi_int(y);
        if (val::smi_passt_int(s)) {
            f.registers[a] = val::smi_new(s);
            return BC_GO;
        }
    }
    if (both_numbers(x, y)) return store_num(realm, f, a, val::num_value(x) - val::num_value(y));
    return store(f, binary_op(realm, OP_SUB, x, y), a);
}

BcRes bck_mul(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    const uint64_t q = smi_mul_schnell(x, y);
    if (q != 0) {
        f.registers[a] = q;
        return BC_GO;
    }
    if (both_numbers(x, y)) return store_num(realm, f, a, val::num_value(x) * val::num_value(y));
    return store(f, binary_op(realm, OP_MUL, x, y), a);
}

BcRes bck_bin(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    const uint64_t q = smi_bit_schnell(imm, x, y);
    if (q != 0) {
        f.registers[a] = q;
        return BC_GO;
    }
    if (imm == OP_MOD && val::is_smi(x & y) && y != 1) {
        const int64_t n = val::smi_int(x), m = val::smi_int(y), q = n % m;
        if (q != 0 || n >= 0) {  // a zero remainder of a negative dividend is -0
            f.registers[a] = val::smi_new(q);
            return BC_GO;
        }
    }
    double d = 0;
    if (both_numbers(x, y) && number_op(imm, val::num_value(x), val::num_value(y), &d)) return store_num(realm, f, a, d);
    return store(f, binary_op(realm, imm, x, y), a);
}

BcRes bck_lt(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        f.registers[a] = int64_t(x) < int64_t(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    if (both_numbers(x, y)) {
        f.registers[a] = val::num_value(x) < val::num_value(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    return compare(realm, f, a, x, y, 1, 1);
}

BcRes bck_le(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        f.registers[a] = int64_t(x) <= int64_t(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    if (both_numbers(x, y)) {
        f.registers[a] = val::num_value(x) <= val::num_value(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    return compare(realm, f, a, y, x, 0, 0);
}

BcRes bck_gt(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        f.registers[a] = int64_t(x) > int64_t(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    if (both_numbers(x, y)) {
        f.registers[a] = val::num_value(x) > val::num_value(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    return compare(realm, f, a, y, x, 0, 1);
}

BcRes bck_ge(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t x = f.registers[b], y = f.registers[c];
    if (val::is_smi(x & y)) {
        f.registers[a] = int64_t(x) >= int64_t(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    if (both_numbers(x, y)) {
        f.registers[a] = val::num_value(x) >= val::num_value(y) ? f.true_value : f.false_value;
        return BC_GO;
    }
    return compare(realm, f, a, x, y, 1, 0);
}

BcRes bck_un(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    return store(f, bc_unary(realm, imm, f.registers[b]), a);
}

BcRes bck_toprim(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t) {
    return store(f, to_primitive(realm, f.registers[b], HINT_STRING), a);
}

BcRes bck_incr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t v = f.registers[b];
    if (val::is_smi(v) && val::smi_int(v) < val::SMI_MAX) {
        const uint64_t n = val::smi_new(val::smi_int(v) + 1);
        f.registers[b] = n;
        f.registers[a] = c == 1 ? n : v;
        return BC_GO;
    }
    return store(f, bc_incdec(realm, &f.registers[b], 1, c == 1), a);
}

BcRes bck_decr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    const uint64_t v = f.registers[b];
    if (val::is_smi(v) && val::smi_int(v) > val::SMI_MIN) {
        const uint64_t n = val::smi_new(val::smi_int(v) - 1);
        f.registers[b] = n;
        f.registers[a] = c == 1 ? n : v;
        return BC_GO;
    }
    return store(f, bc_incdec(realm, &f.registers[b], 0, c == 1), a);
}

// ---- Jumps

int bc_budget_step(Realm* realm, BcFrame& f) {
    if (frame_step(realm, f)) [[likely]] return 1;
    f.result = f.undefined_value;
    return 0;
}

BcRes bck_jf(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t, uint32_t imm) {
    const uint64_t v = f.registers[b];
    bool jump;
    if (v == f.false_value) jump = true;
    else if (v == f.true_value) jump = false;
    else if (val::is_smi(v)) jump = v == 1;
    else jump = !to_boolean(realm, v);
    return jump ? take(realm, f, imm) : BC_GO;
}

BcRes bck_jt(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t, uint32_t imm) {
    const uint64_t v = f.registers[b];
    bool jump;
    if (v == f.true_value) jump = true;
    else if (v == f.false_value) jump = false;
    else if (val::is_smi(v)) jump = v != 1;
    else jump = to_boolean(realm, v);
    if (!jump) return BC_GO;
    if (imm <= f.pc && !bc_budget_step(realm, f)) return BC_STOP;
    return take(realm, f, imm);
}

BcRes bck_jmp(Realm* realm, BcFrame& f, uint32_t, uint32_t, uint32_t, uint32_t imm) {
    if (imm > f.pc) return take(realm, f, imm);
    if (!bc_budget_step(realm, f)) return BC_STOP;
    const uint32_t edge = insn_of(f);
    BcRes r = take(realm, f, imm);
    if (r.status != STATUS_OK || r.stop) return r;
    if (jit_an()) return bc_jit_kante(realm, f, imm, edge);
    return BC_GO;
}

BcRes bck_jnul(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t c, uint32_t imm) {
    const uint64_t v = f.registers[b];
    const bool nullish = !val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL;
    if (nullish != (c == bc::JNUL_NOT)) return take(realm, f, imm);
    return BC_GO;
}

BcRes bck_jk(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t c, uint32_t imm) {
    if (f.registers[b] == ((uint64_t(c) << 1) | 1)) return take(realm, f, imm);
    return BC_GO;
}

// ---- Property access

namespace {

// s.key of a string s and a key other than length and an index is the property of
// String.prototype or its chain (ECMA-262 §10.4.3): whose table alone holds such keys, so the
// site's slot words prove it as for an object. 1 done (*res the answer), 0 not this case.
int string_method_get(Realm* realm, BcFrame& f, BcState& st, uint32_t, uint32_t slot, uint32_t a, uint64_t s,
                      uint64_t key, BcRes* res) {
    JsObj* sp = val::realm_proto(realm, val::PROTO_STRING);
    if (sp == nullptr || (sp->flags & val::OBJ_NO_IC) || slot == bc::NO_IC) return 0;
    Result<val::Key> len = val::key_for_name(realm, lex::ID_LENGTH);
    if (!len.ok() || key == len.value || val::index_of_key(realm, key) >= 0) return 0;
    const uint32_t w6 = bc::ic_read(st, slot, 6);
    Prop* p = w6 != 0 ? val::obj_prop_at_slot(sp, w6 - 1, key) : nullptr;
    if (p != nullptr && val::prop_is_accessor(p)) p = nullptr;
    if (p == nullptr) {
        const uint32_t code = bc::ic_read(st, slot, 7);
        if (code != 0) p = bc_proto_treffer(sp, code, key);
    }
    if (p != nullptr) {
        f.registers[a] = p->value;
        *res = BC_GO;
        return 1;
    }
    Result<uint64_t> v = bc_member_get(realm, s, key);
    if (v.ok() && !abrupt(realm)) {
        // Where the read found a data property: String.prototype's own slot, else the depth and
        // slot on its chain, as the fill of an object's site records them.
        int64_t at = val::obj_slot_of_key(sp, key);
        if (at >= 0) {
            const Prop* q = val::obj_prop_at_slot(sp, uint64_t(at), key);
            if (q != nullptr && !val::prop_is_accessor(q) && at < 0x7FFFFFF0) bc::ic_write(st, slot, 6, uint32_t(at) + 1);
        } else {
            JsObj* cur = sp;
            for (uint32_t depth = 1; depth <= 4; depth++) {
                cur = cur->proto;
                if (!val::obj_ic_tauglich(cur)) break;
                at = val::obj_slot_of_key(cur, key);
                if (at < 0) continue;
                const Prop* q = val::obj_prop_at_slot(cur, uint64_t(at), key);
                if (q != nullptr && !val::prop_is_accessor(q) && at < 0x7FFFFF0)
                    bc::ic_write(st, slot, 7, (uint32_t(at + 1) << 4) | depth);
                break;
            }
        }
    }
    *res = store(f, v, a);
    return 1;
}

}  // namespace

BcRes bck_getp(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    BcState& st = *f.bc;
    const uint32_t insn = insn_of(f), slot = bc::bc_ic_of(st, insn);
    const uint64_t o = f.registers[b];
    // A string's length and an array's are no table entries: answered before any probe.
    if (imm == gc::vec_get(realm->name_keys, lex::ID_LENGTH) - 1) {
        if (val::is_string(o)) {
            f.registers[a] = val::smi_new(int64_t(val::str_len(o)));
            return BC_GO;
        }
        const JsObj* arr = val::as_obj(o);
        if (arr != nullptr && arr->cls == val::CLS_ARRAY) {
            f.registers[a] = val::smi_new(int64_t(val::array_length(arr)));
            return BC_GO;
        }
    }
    if (val::is_string(o)) {
        BcRes res{};
        if (string_method_get(realm, f, st, insn, slot, a, o, imm, &res)) return res;
    }
    // "length" of a string or an array answered above; an array's other names are map entries.
    if (slot != bc::NO_IC && bc_name_map_complete(val::as_obj(o))) {
        Prop* p = bc_own_probe(st, slot, o, imm, 0);
        if (p == nullptr) {
            const uint32_t code = bc::ic_read(st, slot, 7);
            if (code != 0) p = bc_proto_treffer_weit(val::as_obj(o), code, imm, st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS + 7);
        }
        if (p != nullptr) {
            f.registers[a] = p->value;
            return BC_GO;
        }
    }
    return store(f, bc_getp_ic(realm, st, insn, o, imm), a);
}

BcRes bck_setp(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    BcState& st = *f.bc;
    const uint32_t insn = insn_of(f), slot = bc::bc_ic_of(st, insn);
    const uint64_t o = f.registers[a];
    bool adds = false;
    if (slot != bc::NO_IC) {
        // The add form first: the dispatch loop tried the own form already, and the add probe
        // proves the key absent by itself.
        Result<uint8_t> added = bc_add_probe(realm, st, slot, o, imm, f.registers[b]);
        if (!added.ok()) return {added.status, 0};
        if (added.value) return BC_GO;
        Prop* p = bc_own_probe(st, slot, o, imm, 1);
        if (p != nullptr) {
            val::prop_set_value(p, f.registers[b]);
            return BC_GO;
        }
        const JsObj* obj = val::as_obj(o);
        adds = val::obj_ic_tauglich(obj) && val::obj_ohne_key(obj, imm);
    }
    Result<uint8_t> r = set_prop(realm, o, imm, f.registers[b], f.strict);
    BcRes x = after(f, r.status);
    if (x.status != STATUS_OK || x.stop) return x;
    // A store that added the key fills the add form alone: the own form of its landing slot
    // would only make every later add probe it first and miss.
    if (adds) bc_add_ic_fuellen(realm, st, insn, o, imm);
    else bc_platz_ic_fuellen(st, insn, o, imm, 1);
    return BC_GO;
}

// A geti or seti (f's position already the next) that met a key other than a small integer
// keeps it in its immediate (see bc::KEY_SEEN_OTHER); getpr and setpr share the handlers and
// keep their own immediates.
static void key_note(BcFrame& f, uint32_t op, uint64_t key) {
    if (val::is_smi(key) || f.pc < 2 || f.pc > f.bc->code.len || bc::bc_op(f.bc->code.ptr[f.pc - 2]) != op) return;
    f.bc->code.ptr[f.pc - 1] |= bc::KEY_SEEN_OTHER;
}

BcRes bck_geti(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    key_note(f, bc::OP_GETI, f.registers[c]);
    const uint64_t v = f.registers[b];
    // A nullish base's message names it: the read's node is the instruction's.
    const uint32_t member = !val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL ? bc::bc_node_at(*f.bc, f.pc - 2) : 0;
    return store(f, bc_index_get(realm, v, f.registers[c], member), a);
}
BcRes bck_getpr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    return bck_geti(realm, f, a, b, c, imm);
}

BcRes bck_seti(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    key_note(f, bc::OP_SETI, f.registers[b]);
    return after(f, bc_index_set(realm, f.registers[a], f.registers[b], f.registers[c], f.strict).status);
}
BcRes bck_setpr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    return bck_seti(realm, f, a, b, c, imm);
}

// ---- Halting and returning

BcRes bck_halt(Realm*, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    f.result = f.registers[a];
    return BC_STOP;
}

BcRes bck_ret(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t, uint32_t) {
    f.ctx->state = ST_RETURN;
    gc::set(realm, &realm->completion, f.registers[b]);
    f.result = f.registers[b];
    return BC_STOP;
}

BcRes bck_retu(Realm* realm, BcFrame& f, uint32_t, uint32_t, uint32_t, uint32_t) {
    f.ctx->state = ST_RETURN;
    gc::set(realm, &realm->completion, f.undefined_value);
    f.result = f.undefined_value;
    return BC_STOP;
}

// ---- Exceptions

BcRes bck_try(Realm*, BcFrame& f, uint32_t, uint32_t, uint32_t, uint32_t) {
    if (f.try_depth < BC_TRY_LEVELS) {
        f.try_insn[f.try_depth] = insn_of(f);
        f.try_env[f.try_depth] = f.env;
        f.try_depth++;
    }
    return BC_GO;
}

BcRes bck_endtry(Realm*, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    if (a < f.try_depth) f.try_depth = a;
    return BC_GO;
}

BcRes bck_throw(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t, uint32_t) {
    throw_value(realm, f.registers[b]);
    return stop(f);
}

uint8_t bc_fang(Realm* realm, BcFrame& f) {
    InterpCtx& c = *f.ctx;
    if (c.state != ST_THROW || f.try_depth == 0 || c.stop) return 0;
    const uint64_t d = --f.try_depth;
    const uint32_t* code = f.bc->code.ptr;
    const uint32_t at = f.try_insn[d];
    f.registers[bc::bc_a(code[at])] = realm->completion;
    c.state = ST_NORMAL;
    c.label = 0;
    f.pc = code[at + 1];
    f.env = f.try_env[d];
    return 1;
}

void bc_throw_place(Realm* realm, const bc::BcState& st, uint64_t insn) {
    const AstStore& ast = *realm->ast;
    const uint32_t node = bc::bc_node_at(st, insn);
    if (node == 0 || node >= ast::ast_count(ast)) return;
    throw_place(realm, ast::ast_line(ast, node));
}

// ---- Escapes to the tree evaluator

// A throw from the tree evaluator has its line already: the evaluator keeps it.
BcRes bck_escx(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    if (bc::c056_mess_ist()) bc::c056_zaehl_esc(0, ast::ast_kind(*realm->ast, imm));
    Result<uint64_t> r = eval_node(realm, imm, f.env);
    if (f.ctx->state == ST_THROW) throw_place(realm, 0);
    return store(f, r, a);
}

BcRes bck_escs(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t c, uint32_t imm) {
    if (bc::c056_mess_ist()) bc::c056_zaehl_esc(1, ast::ast_kind(*realm->ast, imm));
    Result<uint64_t> r = eval_node(realm, imm, f.env);
    if (!r.ok()) return {r.status, 0};
    if (f.ctx->state == ST_THROW) throw_place(realm, 0);
    if (f.ctx->state != ST_NORMAL) return stop(f);
    if (c == 1 && r.value != 0 && !val::is_undefined(r.value) && !val::is_gap(r.value)) f.registers[a] = r.value;
    return BC_GO;
}

// ---- Regular expression literals

// The constant holds the literal's node until its first evaluation, then the RegExp that
// evaluation made, which no script sees: each later evaluation is a new object on its compiled
// pattern, without making the texts, calling the constructor or looking up the compile memo again.
namespace {

// bck_newre before its constant holds the RegExp (out of line: the copy then saves no registers).
[[gnu::noinline]] BcRes newre_first(Realm* realm, BcFrame& f, uint32_t a, uint64_t held, uint32_t imm) {
    if (!val::is_smi(held)) return bck_unbekannt(realm, f, a, 0, 0, imm);
    // The tree evaluator's path: its errors (a pattern that does not compile, no RegExp engine).
    Result<uint64_t> made = eval_node(realm, uint32_t(val::smi_int(held)), f.env);
    if (!made.ok() || f.ctx->state != ST_NORMAL) return store(f, made, a);
    const val::JsRegExp* t = val::as_regexp(made.value);
    if (t == nullptr) return store(f, made, a);
    gc::vec_set(f.constants, imm, made.value);
    return store(f, regexp::literal_copy(realm, t), a);
}

}  // namespace

BcRes bck_newre(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t imm) {
    const uint64_t held = gc::vec_get(f.constants, imm);
    // The class word answers for the RegExp the constant holds once made (see is_regexp).
    if (regexp::is_regexp(held)) return store(f, regexp::literal_copy(realm, regexp::regexp_rec(held)), a);
    return newre_first(realm, f, a, held, imm);
}

}  // namespace interp
