// What the plan files share: the layout and steps of a plan, its builder, the arithmetic and the
// name reads all plans run, and the loop programs' instruction codes and value names that body
// plans use as well (interp_plan.cpp holds arithmetic and body plans, interp_plan_loop.cpp loop
// plans and the register form).
#pragma once

#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"

namespace interp {

// Plan layout in AstStore.plans (32-bit words): the root node, the plan's length in words, the
// nodes below the root, the line of the last of them in evaluation order, the failed runs since
// the last good one, the realm whose keys the steps hold (two words; 0 none yet), the offset of
// the plan's register form (0 none); then the steps, and after them the register form.
constexpr uint32_t PH_ROOT = 0;
constexpr uint32_t PH_LEN = 1;
constexpr uint32_t PH_NODES = 2;
constexpr uint32_t PH_LINE = 3;
constexpr uint32_t PH_FAILS = 4;
constexpr uint32_t PH_REALM = 5;
constexpr uint32_t PH_FAST = 7;
constexpr uint32_t PLAN_HEAD = 8;

// Steps: a name (its JsNames id, its Identifier node, its key in the plan's realm as two words),
// a literal (low and high word of the double), an operator (PS_OP + the operator code) on the
// two values on top, or a store of the value on top (its words as a name's, then the nodes and
// the last line of the part it ends, and that part's number from 1: a var statement's plan
// stores once per declarator).
constexpr uint32_t PS_LOAD = 1;
constexpr uint32_t PS_CONST = 2;
constexpr uint32_t PS_STORE = 3;
constexpr uint32_t PS_ELEM = 4;  // an element of the plain array a name holds, at the index on top
// A static property of the object a name or this holds, through its Member node's hint: the
// name's id (THIS_ID for this), its node and key (two words), the Member node, the property
// name's id and key (two words).
constexpr uint32_t PS_PROP = 5;
constexpr uint32_t THIS_ID = 0xFFFFFFFFu;
// A call of the function a name holds on the values on top (a loop program's only): the Call
// node, its callee's Identifier node, the argument count. The last line after it is the one the
// callee's body leaves (PLAN_LINE_CALL).
constexpr uint32_t PS_CALL = 6;
constexpr uint32_t PLAN_LINE_CALL = 0xFFFFFFFFu;
constexpr uint32_t PLAN_CALL_ARGS_MAX = 8;
constexpr uint32_t PS_OP = 256;

constexpr uint32_t PLAN_LEAVES_MAX = 32;  // names and literals of one plan
// Every part has a leaf: at most 9 words per leaf, 1 per operator and 8 per store; unary
// operators are bounded apart (4 words each, and one more value on the stack at a time).
constexpr uint32_t PLAN_UNARY_MAX = 32;
constexpr uint32_t PLAN_STEPS_MAX = PLAN_HEAD + 18 * PLAN_LEAVES_MAX + 4 * PLAN_UNARY_MAX;
// The register form: a head, a word per name, two per literal, four per operator.
constexpr uint32_t FAST_HEAD = 8;
constexpr uint32_t FAST_LEAVES_MIN = 4;
// Instructions of the register form: an operator per leaf and unary operator at most, and a
// store per part (every part has a leaf).
constexpr uint32_t FAST_OPS_MAX = 2 * PLAN_LEAVES_MAX + PLAN_UNARY_MAX;
constexpr uint32_t PLAN_WORDS_MAX = PLAN_STEPS_MAX + FAST_HEAD + 3 * PLAN_LEAVES_MAX + 4 * FAST_OPS_MAX;
constexpr uint32_t PLAN_STACK_MAX = PLAN_LEAVES_MAX + 1;
constexpr uint32_t PLAN_DEPTH_MAX = PLAN_LEAVES_MAX + PLAN_UNARY_MAX + 1;
constexpr uint64_t PLAN_STORE_MAX = uint64_t(1) << 22;  // words of all plans of one store
constexpr uint32_t PLAN_FAILS_MAX = 32;                 // failed runs in a row before the node gives up

inline bool plan_arith(uint32_t op) {
    return op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD || op == OP_AND ||
           op == OP_OR || op == OP_XOR || op == OP_SHL || op == OP_SAR || op == OP_SHR;
}

inline bool plan_compare(uint32_t op) {
    return op == OP_LT || op == OP_GT || op == OP_LE || op == OP_GE || op == OP_SEQ || op == OP_SNE || op == OP_EQ ||
           op == OP_NE;
}

struct PlanBuild {
    uint32_t w[PLAN_WORDS_MAX];
    uint32_t n;
    uint32_t leaves;
    uint32_t unary;
    uint32_t depth;
    uint32_t nodes;
    uint32_t line;
    uint32_t calls;  // calls the steps may still make (a loop program's call statement)
};

// Appends the steps of node's subtree; false when some node cannot be planned or the plan grows
// past its bounds.
bool plan_add(const AstStore& ast, uint32_t node, PlanBuild& b);

// The register form of a plan (its steps in b), written after them: its offset in the plan, or 0
// when a step reads anything but names and literals.
uint32_t plan_fast_make(PlanBuild& b);
inline uint32_t plan_fast_len(const uint32_t* f) { return FAST_HEAD + f[0] + 2 * f[1] + 4 * f[2]; }
// Runs the register form of plan p: 1 with the value in *out (and a store plan's last stored word
// in *stored), 0 where a name does not serve, with the parts stored so far in *done.
int plan_fast_run(Realm* realm, val::Env* env, const uint32_t* p, const uint32_t* hints, double* out, uint64_t* stored,
                  uint32_t* done);

// ToInt32 of a double, the in-range integers at once.
inline int32_t plan_int32(double x) {
    if (x >= -2147483648.0 && x <= 2147483647.0) return int32_t(x);
    return f64_to_int32(x);
}

// x % y of two numbers, inline in the loop program's step loop.
[[gnu::always_inline]] inline double plan_mod(double x, double y) {
    // Integers below 2^53 divide exactly as integers; the remainder keeps the dividend's sign,
    // also when it is zero (-4 % 2 is -0).
    if (x >= -9007199254740991.0 && x <= 9007199254740991.0 && y >= -9007199254740991.0 &&
        y <= 9007199254740991.0 && y != 0.0) {
        const int64_t a = int64_t(x), d = int64_t(y);
        if (double(a) == x && double(d) == y) {
            const int64_t r = a % d;
            if (r == 0) return __builtin_signbit(x) ? -0.0 : 0.0;
            return double(r);
        }
    }
    double z = math::fmod(x, y);
    if (z == 0.0 && __builtin_signbit(x)) z = -0.0;
    return z;
}

inline double plan_apply(uint32_t op, double x, double y) {
    switch (op) {
        case OP_ADD: return x + y;
        case OP_SUB: return x - y;
        case OP_MUL: return x * y;
        case OP_DIV: return x / y;
        case OP_MOD: return plan_mod(x, y);
        case OP_AND: return double(plan_int32(x) & plan_int32(y));
        case OP_OR: return double(plan_int32(x) | plan_int32(y));
        case OP_XOR: return double(plan_int32(x) ^ plan_int32(y));
        case OP_SHL: return double(int32_t(uint32_t(plan_int32(x)) << (uint32_t(plan_int32(y)) & 31)));
        case OP_SAR: return double(plan_int32(x) >> (uint32_t(plan_int32(y)) & 31));
        case OP_SHR: return double(uint32_t(plan_int32(x)) >> (uint32_t(plan_int32(y)) & 31));
        case OP_LT: return x < y ? 1.0 : 0.0;
        case OP_GT: return x > y ? 1.0 : 0.0;
        case OP_LE: return x <= y ? 1.0 : 0.0;
        case OP_GE: return x >= y ? 1.0 : 0.0;
        case OP_SEQ:
        case OP_EQ: return x == y ? 1.0 : 0.0;
        default: return x != y ? 1.0 : 0.0;
    }
}

// The environment that holds key at slot s for a name read from env: env itself, or one further
// out as leaf_env finds it; null where the full lookup must decide.
inline val::Env* plan_env(val::Env* env, uint64_t s, uint64_t key) {
    if (val::env_holds(env, s, key)) return env;
    if ((env->key_bits & val::env_key_bit(key)) != 0 || env->kind == val::ENV_OBJECT || env->kind == val::ENV_GLOBAL)
        return nullptr;
    return env->parent != nullptr ? leaf_env(env->parent, s, key) : nullptr;
}

// Environments a name's walk out to the global one passes at most (plan_global_env).
constexpr uint32_t GLOBAL_WALK_MAX = 16;
bool plan_global_get(Realm* realm, val::Env* env, uint64_t key, uint64_t* v);

// The value of the name of step q: its binding through the step's slot hint, else the global
// object's property; false (nothing read) for an uninitialised or mapped binding or a global
// the plan cannot read.
inline bool plan_name_get(Realm* realm, val::Env* env, const uint32_t* q, const uint32_t* hints, uint64_t* v) {
    const uint64_t key = uint64_t(q[3]) | (uint64_t(q[4]) << 32);
    const uint64_t hint = hints[q[2]];
    const int64_t slot = int64_t(hint - 1);
    val::Env* e = hint != 0 ? plan_env(env, hint - 1, key) : nullptr;
    if (e == nullptr) return plan_global_get(realm, env, key, v);
    if ((slot_flags_of(e, slot) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return false;
    *v = slot_value_of(e, slot);
    return true;
}

bool plan_global_set(Realm* realm, val::Env* env, uint64_t key, uint64_t v);

// Set on a loop plan's register word when the loop stores into the register.
constexpr uint32_t LR_STORED = 0x80000000u;

// Instructions, four words each: code, d, a, b.
enum LoopCode : uint32_t {
    // V[d] = V[a] op V[b]
    LX_ADD, LX_SUB, LX_MUL, LX_DIV, LX_MOD, LX_AND, LX_OR, LX_XOR, LX_SHL, LX_SAR, LX_SHR,
    // to d unless V[a] cmp V[b] (an if's test)
    LX_JF_LT, LX_JF_GT, LX_JF_LE, LX_JF_GE, LX_JF_EQ, LX_JF_NE,
    // leave the loop unless V[a] cmp V[b] (the loop's test)
    LX_EXIT_LT, LX_EXIT_GT, LX_EXIT_LE, LX_EXIT_GE, LX_EXIT_EQ, LX_EXIT_NE,
    LX_JF_TRUTH,    // to d unless V[a] is true
    LX_EXIT_TRUTH,  // leave unless V[a] is true
    LX_MOV,         // V[d] = V[a]
    LX_INC,         // V[d] = V[d] + 1
    LX_DEC,         // V[d] = V[d] - 1
    LX_STMT,        // d nodes counted, line a; the statement's value V[b] (none: LV_NONE)
    LX_JMP,         // to d
    LX_BUDGET,      // the budget step between body and update
    LX_LOOP,        // d nodes counted (the update's and the test's); back to the test
    // Statement d of the list pool, of a block whose a statements after it are its last: run
    // the full way, the registers written back before and read again after
    LX_GENERAL,
    // The head of a statement that calls a function (eight words): d the statement as its
    // LX_GENERAL would name it, a the statements after it, b 1 when d is a list-pool index (0: the
    // statement node itself, the loop's whole body); then the offset of the code after the
    // statement and the calls in a row that went the full way. From LOOP_CALL_FAILS_MAX of those
    // on, the statement runs the full way at once.
    LX_CALL_STMT,
    // V[d] = the answer of the function the Identifier node a names, called on b values: its body
    // plan run on them, else the whole statement the full way (its head's LX_GENERAL). Then the
    // head's offset, the function node and plan word last checked (loop_body_call's memo) and a
    // word unused, then the b values' indices, four words a block.
    LX_CALL,
    // LX_STMT after a call that is the statement's last node: the line is the one the callee's body left
    LX_STMT_CALL,
};
constexpr uint32_t LOOP_CALL_FAILS_MAX = 16;
// Words of an LX_CALL instruction of n values.
inline uint32_t loop_call_len(uint32_t n) { return 8 + 4 * ((n + 3) / 4); }
constexpr uint32_t LOOP_ARITH[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SAR, OP_SHR};
constexpr uint32_t LOOP_CMP[] = {OP_LT, OP_GT, OP_LE, OP_GE, OP_SEQ, OP_SNE};

inline uint32_t loop_index(const uint32_t* table, uint32_t n, uint32_t op) {
    for (uint32_t i = 0; i < n; i++)
        if (table[i] == op) return i;
    return n;
}

// Value names of the register form (see plan_fast_make).
constexpr uint32_t FV_CONST = PLAN_LEAVES_MAX;
constexpr uint32_t FV_TEMP = 2 * PLAN_LEAVES_MAX;
constexpr uint32_t FV_COUNT = FV_TEMP + PLAN_STACK_MAX;
constexpr uint32_t FV_NONE = 0xFFFFFFFFu;

void plan_build_init(PlanBuild& b, uint32_t line);
// A double as the value word the full path stores for it.
Result<uint64_t> loop_word(Realm* realm, double d);
// A loop program's call: the function the Identifier node callee names as seen from env, called
// on the n doubles at args through its body plan, as the full path would call it (the answer in
// *out, the line the body leaves in *line): BODY_PLAN_RAN, BODY_PLAN_FAILED out of memory, or
// BODY_PLAN_NO with nothing done where the full path must make the call. The nregs register
// words at regs name the bindings the plan must not touch, whose values the loop holds; memo
// (two words) keeps the function node and plan word last found to serve.
uint8_t loop_body_call(Realm* realm, val::Env* env, uint32_t callee, const double* args, uint32_t n,
                       const uint32_t* regs, uint32_t nregs, uint32_t* memo, double* out, uint32_t* line);

}  // namespace interp
