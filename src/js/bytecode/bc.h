// The bytecode tier's function table and instruction format.
//
// One `BcState` per script machine holds the instruction store of every compiled body and
// program, the per-body tables indexed by AST node (entry, register count, refusal reasons, fast
// entry), the inline-cache slots the executor fills and a few counters. Its tables are page
// memory owned by the record; the constants it refers to live in the realm's constant vector.
//
// Instruction: two u32 words. Word 0 = op | a << 8 | b << 16 | c << 24 (8 bits each), word 1 the
// immediate. An instruction is addressed by the index of its word 0 in `code`; the next one
// follows at index + 2. Index 0 holds a `halt` with all fields 0, so no body starts there.
//
// Every per-index table grows on a write (zeros appended until it covers the index); every read
// past its end answers 0. A table that cannot grow (page memory exhausted) keeps its length and
// the setter answers status 1.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"

struct AstStore;
namespace val {
struct Realm;
}

namespace bc {

// Opcodes (see the table in bc.cpp's opcode queries for effect classes).
enum BcOp : uint32_t {
    OP_HALT = 0,
    OP_LDNAME = 1,
    OP_STNAME = 2,
    OP_LDK = 3,
    OP_MOV = 4,
    OP_ADD = 5,
    OP_LT = 6,
    OP_JF = 7,
    OP_JMP = 8,
    OP_TOPRIM = 9,
    OP_GETP = 10,
    OP_CALL = 11,
    OP_CALLT = 12,
    OP_SUB = 13,
    OP_MUL = 14,
    OP_LE = 15,
    OP_GT = 16,
    OP_GE = 17,
    OP_BIN = 18,
    OP_SETP = 19,
    OP_GETI = 20,
    OP_SETI = 21,
    OP_JT = 22,
    OP_RET = 23,
    OP_RETU = 24,
    OP_ESCX = 25,
    OP_ESCS = 26,
    OP_LDUNDEF = 27,
    OP_UN = 28,
    OP_NEW = 29,
    OP_LDTHIS = 30,
    OP_TYPEOFN = 31,
    OP_GETPR = 32,
    OP_LDSLOT = 33,
    OP_STSLOT = 34,
    OP_SETPR = 35,
    OP_RESV = 36,
    OP_FUNC = 37,
    OP_INCR = 38,
    OP_DECR = 39,
    OP_NEWOBJ = 40,
    OP_DEFP = 41,
    OP_DEFPR = 42,
    OP_INITB = 43,
    OP_HOLE = 44,
    OP_TDZ = 45,
    OP_TRY = 46,
    OP_ENDTRY = 47,
    OP_THROW = 48,
    // jnul b imm: to imm when register b holds undefined or null (c = 0), or when it holds
    // neither (c = JNUL_NOT); a forward jump, never a loop's back edge.
    OP_JNUL = 49,
    OP_JK = 50,
    OP_NEWARR = 51,
    OP_APUSH = 52,
    OP_PUSHENV = 53,
    OP_POPENV = 54,
    OP_ITERENV = 55,
    OP_ITEMS = 56,
    OP_ITNEXT = 57,
    OP_BIND = 58,
    OP_FWDAPPLY = 59,
    OP_NEWRE = 60,
    // yield a: a generator body stops with register a as the yielded value; its resumption puts
    // the value sent in into register a and goes on at imm (next), or just past the instruction,
    // where the compiler routes a return through the enclosing finally blocks (return). A throw
    // is raised at the instruction.
    OP_YIELD = 61,
};
constexpr uint32_t OP_COUNT = 62;    // opcodes 0 .. 61
constexpr uint32_t OP_LAST = 61;

// The immediate of add, sub and mul: which operands hold a number that an arithmetic instruction
// just made for this one alone (its register a temporary no one reads again), so that a number
// result may go into that box in place of a new one.
constexpr uint32_t ARITH_FRESH_B = 1;
constexpr uint32_t ARITH_FRESH_C = 2;

// The immediate of call and callt: 0 until the executor calls there, then in its low 28 bits
// 1 + the AST node of the one script function the site has called, and above them the count of
// later calls that met it again, up to CALL_SEEN_SETTLED (from then on the site is no longer
// watched); CALL_SEEN_MANY once it met another callee. A hint for the JIT, which proves at run
// time what it uses.
constexpr uint32_t CALL_SEEN_NODE = 0x0FFFFFFFu;
constexpr uint32_t CALL_SEEN_ONE = 0x10000000u;
constexpr uint32_t CALL_SEEN_SETTLED = 0xF0000000u;
constexpr uint32_t CALL_SEEN_MANY = 0xFFFFFFFFu;

// The immediate of geti and seti (otherwise unread): set by the executor once the instruction ran
// with a key other than a small integer. A hint for the JIT, whose element paths then prove
// nothing of the key register for the code behind them.
constexpr uint32_t KEY_SEEN_OTHER = 1;
// Bits 4-7 of that immediate: 1 + the element kind of the typed arrays the executor's own element
// path met there, TA_SEEN_MIXED once of two kinds. A hint too: the JIT tests that kind first.
constexpr uint32_t TA_SEEN_SHIFT = 4;
constexpr uint32_t TA_SEEN_MIXED = 15;
inline uint32_t ta_seen(uint32_t imm) { return (imm >> TA_SEEN_SHIFT) & 15; }
// Writes only when the note changes, so that a site that keeps meeting one kind stores nothing.
inline void ta_seen_note(uint32_t& imm, uint64_t kind) {
    const uint32_t had = ta_seen(imm);
    if (had == kind + 1 || had == TA_SEEN_MIXED) return;
    const uint32_t now = had == 0 ? uint32_t(kind + 1) : TA_SEEN_MIXED;
    imm = (imm & ~(15u << TA_SEEN_SHIFT)) | (now << TA_SEEN_SHIFT);
}

// `jnul` operand c: jump when the value is neither undefined nor null.
constexpr uint32_t JNUL_NOT = 1;

// `newarr` immediate: the c elements are the constants from (imm & ~NEWARR_CONSTS) on, an array
// literal of literals alone; no register is read for them (the JIT loads them into registers
// b .. b + c - 1 first, which the compiler keeps for it). Otherwise the immediate is the literal's
// element count, always below this bit.
constexpr uint32_t NEWARR_CONSTS = 0x80000000u;

// `jf` / `jt` operand a: the register tested is a temporary no instruction reads after the jump,
// so a compare just before it that takes the jump itself need not write its boolean.
constexpr uint32_t JUMP_TEST_DEAD = 1;

// Unary operator codes of `un`.
constexpr uint32_t UN_MINUS = 1;
constexpr uint32_t UN_PLUS = 2;
constexpr uint32_t UN_NOT = 3;
constexpr uint32_t UN_BITNOT = 4;
constexpr uint32_t UN_TYPEOF = 5;
constexpr uint32_t UN_VOID = 6;

// `func` modes (operand c).
constexpr uint32_t FUNC_PLAIN = 0;
constexpr uint32_t FUNC_NAMED_EXPR = 1;
constexpr uint32_t FUNC_INFER_NAME = 2;

// `pushenv` kinds (operand c).
constexpr uint32_t ENV_BLOCK = 0;
constexpr uint32_t ENV_LOOP_HEAD = 1;
constexpr uint32_t ENV_CATCH = 2;
constexpr uint32_t ENV_SWITCH = 3;
constexpr uint32_t ENV_FOREACH = 4;

// `bind` flags (operand c).
constexpr uint32_t BIND_KIND_MASK = 3;  // 0 var, 1 let, 2 const
constexpr uint32_t BIND_NAME_FN = 4;
constexpr uint32_t BIND_ASSIGN = 8;

// Entry-table words.
constexpr uint32_t ENTRY_NONE = 0;             // not compiled yet
constexpr uint32_t ENTRY_REFUSED = 0xFFFFFFFFu;  // runs in the tree evaluator for good

constexpr uint32_t REG_LIMIT = 119;   // a body needing register 119 or higher is refused
constexpr uint32_t REG_FILE = 128;    // registers of every run
constexpr uint32_t IC_WORDS = 8;      // words per inline-cache slot
constexpr uint32_t NO_IC = 0xFFFFFFFFu;
constexpr uint32_t HOT_CAP = 0xFFFF0000u;  // hot counters stop here

// A name site's cache slot + 1 kept in its own instruction word where it fits (ldname: b | c << 8;
// stname: a | (c >> 1) << 8, bit 0 of c being its flag), so the executor finds the slot without
// the by-instruction table; 0 when it did not fit, and the table alone holds it.
constexpr uint32_t NAME_SLOT_LD_MAX = 0xFFFF;
constexpr uint32_t NAME_SLOT_ST_MAX = 0x7FFF;
inline uint32_t bc_ld_slot1(uint32_t w) { return w >> 16; }
inline uint32_t bc_st_slot1(uint32_t w) { return ((w >> 8) & 0xFF) | (w >> 25) << 8; }
inline uint32_t bc_st_flag(uint32_t c) { return c & 1; }

// One instruction as the compiler writes it.
struct BcInsn {
    uint32_t word;  // op | a << 8 | b << 16 | c << 24
    uint32_t imm;
};

inline uint32_t bc_insn_word(uint32_t op, uint32_t a, uint32_t b, uint32_t c) {
    return (op & 0xFF) | (a & 0xFF) << 8 | (b & 0xFF) << 16 | (c & 0xFF) << 24;
}

struct JitState;  // the JIT compiler's own record

// What a call needs of a callee with a fast entry, by the function's AST node: one cache line
// for the three per-body tables and the node's body. A body's fast entry never changes once set,
// so an entry stays true for good.
constexpr uint32_t MEMO_FWD = 0x80000000u;  // nparams bit: the entry is a forwarding one
constexpr uint32_t MEMO_ENV = 0x40000000u;  // nparams bit: the body runs in an environment of its own
struct BcCallMemo {
    uint32_t node;     // 0 = empty
    uint32_t fast;     // the fast entry
    uint32_t nparams;  // | MEMO_FWD for a forwarding entry, MEMO_ENV for an environment one
    uint32_t nregs;
    uint32_t body;  // the body's node, whose records (prototype slot, instance keys) a construction reads
    // From the fast entry's facts (see FACTS_*), for an inline call: how many registers from the
    // first may need undefined, the FACTS_LEAF and FACTS_HEAD_* bits (shifted down by 8), and the
    // registers of the head's this and completion.
    uint8_t fill;
    uint8_t flags;
    uint8_t this_reg;
    uint8_t undef_reg;
    // Worked out once for the inline call: the bytes of its registers in whole groups of four
    // (the loop's frame layout), and where it starts, past the head the call does itself.
    uint32_t reg_bytes;
    uint32_t inline_start;
};
constexpr uint8_t MEMO_LEAF = 0x1;
constexpr uint8_t MEMO_HEAD_UNDEF = 0x4;
constexpr uint8_t MEMO_HEAD_THIS = 0x8;
// Two ways per set, the set chosen by the node: two hot callees whose nodes fall in one set (a
// direct-mapped table lost both on every call) keep their entries.
constexpr uint32_t CALL_MEMO_SIZE = 512;  // entries
constexpr uint32_t JIT_PRE_SIZE = 32;     // keys of BcState::jit_pre
constexpr uint32_t JIT_BUNDLE = 8;        // questions of a key per offer to the JIT there
constexpr uint32_t CALL_MEMO_SETS = CALL_MEMO_SIZE / 2;
// node's entry (node not 0), else null.
inline BcCallMemo* call_memo_find(BcCallMemo* memo, uint32_t node) {
    BcCallMemo* s = memo + uint64_t(node % CALL_MEMO_SETS) * 2;
    if (s[0].node == node) return s;
    if (s[1].node == node) return s + 1;
    return nullptr;
}
// node's entry, else the empty one (node 0, which no function has).
inline constexpr BcCallMemo CALL_MEMO_EMPTY{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const BcCallMemo& call_memo_of(BcCallMemo* memo, uint32_t node) {
    const BcCallMemo* m = call_memo_find(memo, node);
    return m != nullptr ? *m : CALL_MEMO_EMPTY;
}
// Keeps m (m.node not 0): in place of the node's entry, else in the set's first way, whose
// entry moves to the second (the older one leaves).
inline void call_memo_put(BcCallMemo* memo, const BcCallMemo& m) {
    BcCallMemo* s = memo + uint64_t(m.node % CALL_MEMO_SETS) * 2;
    if (s[0].node == m.node) {
        s[0] = m;
        return;
    }
    if (s[1].node != m.node) s[1] = s[0];
    s[0] = m;
}

// A name site's proof that an environment on its way whose key bits did not clear the site's key
// lacked it: the environment and its slot count then. Bindings are never taken out of an
// environment, so the same count proves the key still absent without the lookup.
// Raw addresses: emptied with the inline caches after every collection.
struct BcSkipMemo {
    uint64_t env;
    uint32_t slot;  // the site's cache slot + 1
    uint32_t count;
};
constexpr uint32_t SKIP_MEMO_SITE = 4;     // entries of one site, for the first four such environments on its way
constexpr uint32_t SKIP_MEMO_SIZE = 1024;  // entries, direct-mapped by cache slot

// A name site's proof of its whole way from the first environment on it whose key bits do not
// clear the key (`from`, that many environments above the site's own) to the one holding the
// binding (`to`): none in between binds the key, and each of them is marked watched, so that a
// binding declared in one since moves the realm's watched_decls off `decls`. Parents never change,
// so `from` fixes the rest of the way. Raw addresses, valid only for the collection count they
// were proved under (the table is too large to empty after every collection).
struct BcPassMemo {
    uint64_t from;
    uint64_t to;
    uint32_t slot;   // the site's cache slot + 1
    uint32_t at;     // how many environments above the site's own `from` lay | the site's depth << 16
    uint64_t decls;  // watched_decls when proved
    uint64_t epoch;  // the memory manager's collection count when proved
};
constexpr uint32_t PASS_MEMO_SIZE = 1024;  // entries, direct-mapped by cache slot

// A prototype hit of name read sites by the receiver's prototype and the key, for a site whose
// own memo holds another prototype (a method that subclasses inherit, read from receivers of
// each): the holder's Prop, found `depth` objects up from a receiver of `proto`, with every
// object from proto to the holder watched, so that while the epoch stands none of them has
// changed its keys, attributes or prototype. Raw addresses, valid only for the collection count
// they were found under.
struct BcProtoMemo {
    uint64_t proto;
    uint64_t key;
    uint64_t prop;
    uint64_t epoch;  // glob_epoch when found
    uint64_t gcs;    // the memory manager's collection count when found
};
constexpr uint32_t PROTO_MEMO_SIZE = 256;  // entries, direct-mapped by prototype and key
inline uint32_t proto_memo_index(uint64_t proto, uint64_t key) {
    uint64_t h = (proto >> 4) * 0x9E3779B97F4A7C15ull + key;
    return uint32_t((h ^ (h >> 29)) & (PROTO_MEMO_SIZE - 1));
}

// The words a func instruction's lazy function object takes from its node (fn_vorlage's), kept
// for the next object the node makes: direct-mapped by node, node 0 = empty. A node's words
// never change, so an entry stays true until another node takes its place.
struct BcFnMemo {
    uint32_t node;
    uint32_t infer;  // the name id the site gives an anonymous function + 1, 0 for none
    uint32_t flags;
    uint32_t length;
    uint32_t name_plus1;
};
constexpr uint32_t FN_MEMO_SIZE = 64;

// The words of a body's record. A realm that evaluates new code again and again (eval, new
// Function) keeps adding AST nodes, so per-body facts live in records of the bodies seen rather
// than in tables as long as the node count.
enum BodyWord : uint32_t {
    BODY_ENTRY = 0,      // first instruction; 0 none yet; ENTRY_REFUSED
    BODY_REGS = 1,       // registers the body uses (at most 119)
    BODY_REASONS = 2,    // bits 0-7 the first refusal reason, 8-15 the second
    BODY_FAST = 3,       // entry with arguments in registers, no environment
    BODY_FASTN = 4,      // the parameter count of that entry
    BODY_END = 5,        // index just past the body's last instruction
    BODY_FWD = 6,        // environment-free entry of a body that passes its arguments on
                         // (fwdapply); the caller supplies the argument list
    BODY_INST_KEYS = 7,  // the most own keys an object made by new of the body had when the
                         // body returned (at most val::OBJ_PRESIZE_MAX)
    BODY_ENV_PLAN = 8,   // the call environment's slots laid out once: 0 not yet, ENV_PLAN_NONE,
                         // else ENV_PLAN_AT + the plan's offset in env_plans
    BODY_PROTO_SLOT = 9, // table slot + 1 where the last function of the body that new took held
                         // "prototype" (0 none): a hint, proved by the key at that slot
    BODY_FACTS = 10,     // what a call of the fast entry may leave out (FACTS_*); 0 nothing
    BODY_WORDS = 11,
};

// Facts of a body's fast entry. Registers past the parameters and the var-declared locals are
// temporaries, let bindings with their own hole or undefined, and this and the completion, each
// written before any read: the count in FACTS_FILL_MASK says how many registers from the first
// need undefined at entry (the parameters, and the var locals up to the last that the body may
// read before writing it). A body
// without call, new or fwdapply instructions runs a bounded number of steps of its own (its
// backward jumps each take a budget step, and everything else it may run enters the general
// call, which takes one), so an inline call of it needs no budget step on entry.
// A fast entry's head may be the load of this into a register and the clearing of the completion
// register (HEAD_THIS), or that clearing alone (HEAD_UNDEF): an inline call of a function, whose
// this is fixed, sets those registers itself and starts past the head.
constexpr uint32_t FACTS_FILL_MASK = 0xFF;
constexpr uint32_t FACTS_LEAF = 0x100;
constexpr uint32_t FACTS_KNOWN = 0x200;
constexpr uint32_t FACTS_HEAD_UNDEF = 0x400;
constexpr uint32_t FACTS_HEAD_THIS = 0x800;
constexpr uint32_t FACTS_THIS_SHIFT = 16;
constexpr uint32_t FACTS_UNDEF_SHIFT = 24;

// The memo entry of a body's entry with nregs registers and its facts word (0 for an entry that
// has none: every register filled, the step taken, the head run).
constexpr BcCallMemo call_memo_make(uint32_t node, uint32_t entry, uint32_t nparams, uint32_t nregs, uint32_t body,
                                 uint32_t facts) {
    const uint32_t regs = nregs < REG_FILE ? nregs : REG_FILE;
    uint32_t fill = regs;
    if (facts & FACTS_KNOWN) {
        const uint32_t known = facts & FACTS_FILL_MASK;
        if (known < fill) fill = known;
    } else {
        facts = 0;
    }
    const uint8_t flags = uint8_t((facts >> 8) & 0xD);
    const uint32_t head = (flags & MEMO_HEAD_THIS) ? 4 : (flags & MEMO_HEAD_UNDEF) ? 2 : 0;
    return BcCallMemo{node, entry, nparams, nregs, body, uint8_t(fill), flags,
                      uint8_t(facts >> FACTS_THIS_SHIFT), uint8_t(facts >> FACTS_UNDEF_SHIFT),
                      (regs + 3) / 4 * 32, entry + head};
}

// A proof, per typed-array kind, that a view's "length" read reaches the built-in getter: the
// collection count + 1 when made (0 none), the kind's prototype and its version, that one's
// prototype (the holder) and its version, the holder's Prop and the accessor word it held.
constexpr uint32_t TA_PROOF_KINDS = 9;
constexpr uint32_t TA_PROOF_WORDS = 8;

struct BcState {
    CpBuf code;             // every instruction word of every body, back to back
    CpBuf body_ix;          // by AST node: 1 + the number of the body's record; 0 = none yet
    CpBuf bodies;           // BODY_WORDS words per body the tier has seen (see BodyWord)
    CpBuf hot;              // hot counters
    CpBuf ic_words;         // IC_WORDS words per slot; all zero = empty
    CpBuf ic_index;         // by instruction index: slot + 1; 0 = no cache
    CpBuf jump_memo;        // by AST node: 0 unknown, 1 no break/continue, 2 some
    uint64_t depth_cut;     // 1 when the jump analysis hit its depth limit
    uint64_t fast_count;
    uint64_t ic_slot_count;
    uint64_t ic_epoch;      // the heap's collection count at the last flush check
    uint64_t compiled_count;
    uint64_t failed_count;
    uint64_t escape_count;
    uint64_t promoted_count;
    uint64_t global_count;
    uint8_t enabled;
    JitState* jit;          // null until the JIT coupling makes it
    // The executor's loops running now, innermost first (each loop's own record on its frame),
    // and the function that clears their dead frame words before a collection, once registered.
    void* loops;
    void (*loops_clear)(void* st);
    // The backward jump of the loop last found that the JIT will not take (refused for good, or
    // a generator body's loop holding a yield): it steps in the executor, offering nothing.
    uint64_t kept_edge;
    // Backward jumps and body entries of code that eval runs, counted here by key (a loop head,
    // or a body start with bit 31 set; the key above bit 32, the count below) and offered to the
    // JIT once per JIT_BUNDLE (see interp::jit_buendel).
    uint64_t jit_pre[JIT_PRE_SIZE];
    BcCallMemo call_memo[CALL_MEMO_SIZE];
    BcSkipMemo skip_memo[SKIP_MEMO_SIZE];
    BcPassMemo pass_memo[PASS_MEMO_SIZE];
    CpBuf env_plans;        // environment plans (see bc_env_plan_of), back to back
    CpBuf add_ways;         // by slot: 1 + the first of its add site's further slots (ic_add_ways); 0 none
    // By instruction index / 2: the syntax-tree node the instruction was compiled from (0 none),
    // read only when an error is made, for its line and the callee's text.
    CpBuf pos_node;
    BcProtoMemo proto_memo[PROTO_MEMO_SIZE];
    uint64_t ta_proof[TA_PROOF_KINDS * TA_PROOF_WORDS];
    BcFnMemo fn_memo[FN_MEMO_SIZE];
};

// ---- Set-up and release
BcState& bc_new(BcState& st);
// Appends the two zero words of the halt at index 0, registers the cache flush that runs after
// every collection and enables the table; status 1 when that cannot be had. The record must not
// move until bc_free.
[[nodiscard]] uint32_t bc_init(BcState& st);
void bc_free(BcState& st);

// ---- Instruction words
inline uint32_t* bc_base(const BcState& st) { return st.code.ptr; }
inline uint64_t bc_count(const BcState& st) { return st.code.len; }
inline uint32_t bc_word(const uint32_t* words, uint64_t i) { return words[i]; }
inline uint32_t bc_imm(const uint32_t* words, uint64_t i) { return words[i + 1]; }
inline uint32_t bc_op(uint32_t w) { return w & 0xFF; }
inline uint32_t bc_a(uint32_t w) { return (w >> 8) & 0xFF; }
inline uint32_t bc_b(uint32_t w) { return (w >> 16) & 0xFF; }
inline uint32_t bc_c(uint32_t w) { return w >> 24; }

// ---- Per-body records (body = AST node index)
inline uint32_t bc_body_word(const BcState& st, uint32_t body, uint32_t w) {
    const uint32_t ix = mem::cp_at(st.body_ix, body);
    return ix == 0 ? 0 : st.bodies.ptr[uint64_t(ix - 1) * BODY_WORDS + w];
}
inline uint32_t bc_entry_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_ENTRY); }
inline uint32_t bc_nregs_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_REGS); }
[[nodiscard]] uint32_t bc_set_entry(BcState& st, uint32_t body, uint32_t entry, uint32_t regs);
[[nodiscard]] uint32_t bc_mark_bad(BcState& st, uint32_t body);
inline uint32_t bc_grund_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_REASONS) & 0xFF; }
inline uint32_t bc_grund2_of(const BcState& st, uint32_t body) {
    return (bc_body_word(st, body, BODY_REASONS) >> 8) & 0xFF;
}
[[nodiscard]] uint32_t bc_set_grund(BcState& st, uint32_t body, uint32_t reason);
[[nodiscard]] uint32_t bc_set_grund2(BcState& st, uint32_t body, uint32_t reason);
inline uint32_t bc_fast_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_FAST); }
inline uint32_t bc_fastn_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_FASTN); }
inline uint32_t bc_ende_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_END); }
inline uint32_t bc_fwd_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_FWD); }
inline uint32_t bc_facts_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_FACTS); }
[[nodiscard]] uint32_t bc_set_facts(BcState& st, uint32_t body, uint32_t facts);
[[nodiscard]] uint32_t bc_set_fwd(BcState& st, uint32_t body, uint32_t entry);
inline uint32_t bc_inst_keys_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_INST_KEYS); }
// Records that an object made by new of the body ended its construction with n own keys.
void bc_note_inst_keys(BcState& st, uint32_t body, uint64_t n);
inline uint32_t bc_proto_slot_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_PROTO_SLOT); }
// Keeps the hint of where functions of the body hold "prototype"; a failed growth only loses it.
void bc_note_proto_slot(BcState& st, uint32_t body, uint32_t slot_plus1);

// A call environment that fits in the inline slots, laid out once per body: the slot count (with
// ENV_PLAN_FUNCTIONS), the
// key bits (two words), then per slot its key (two words), flags and source (the parameter whose
// argument it takes, or ENV_SRC_UNDEFINED).
constexpr uint32_t ENV_PLAN_NONE = 1;
constexpr uint32_t ENV_PLAN_AT = 2;
constexpr uint32_t ENV_PLAN_HEAD = 3, ENV_PLAN_SLOT = 4;
constexpr uint32_t ENV_SRC_UNDEFINED = 0xFFFFFFFFu;
constexpr uint32_t ENV_PLAN_FUNCTIONS = 0x100;  // in the count word: the hoisting plan's function
                                                // objects are made after the slots
inline uint32_t bc_env_plan_of(const BcState& st, uint32_t body) { return bc_body_word(st, body, BODY_ENV_PLAN); }
inline const uint32_t* bc_env_plan_words(const BcState& st, uint32_t at) { return st.env_plans.ptr + (at - ENV_PLAN_AT); }
// Keeps the n words of a plan for body (n 0: the body has none); a failure only loses the plan.
void bc_set_env_plan(BcState& st, uint32_t body, const uint32_t* words, uint32_t n);
[[nodiscard]] uint32_t bc_set_fast(BcState& st, uint32_t body, uint32_t entry, uint32_t nparams);
[[nodiscard]] uint32_t bc_set_ende(BcState& st, uint32_t body, uint32_t end);
inline uint64_t bc_stats_fast(const BcState& st) { return st.fast_count; }
[[nodiscard]] uint32_t bc_hot_bump(BcState& st, uint32_t index, uint32_t amount);
inline uint32_t bc_hot_of(const BcState& st, uint32_t index) { return mem::cp_at(st.hot, index); }
// The jump-analysis memo of the compiler.
inline uint32_t bc_jump_memo_of(const BcState& st, uint32_t node) { return mem::cp_at(st.jump_memo, node); }
[[nodiscard]] uint32_t bc_set_jump_memo(BcState& st, uint32_t node, uint32_t v);

// ---- Source positions
// Keeps the node an instruction was compiled from; a table that cannot grow only loses it.
void bc_note_node(BcState& st, uint32_t insn, uint32_t node);
inline uint32_t bc_node_at(const BcState& st, uint64_t insn) { return mem::cp_at(st.pos_node, insn >> 1); }

// ---- Counters
inline uint64_t bc_stats_compiled(const BcState& st) { return st.compiled_count; }
inline uint64_t bc_stats_failed(const BcState& st) { return st.failed_count; }
inline uint64_t bc_stats_escapes(const BcState& st) { return st.escape_count; }
inline uint64_t bc_stats_promoted(const BcState& st) { return st.promoted_count; }
inline uint64_t bc_stats_global(const BcState& st) { return st.global_count; }

// ---- Inline caches
// A new empty slot's number; status 1 when the words cannot be had.
Result<uint32_t> ic_new_slot(BcState& st);
[[nodiscard]] uint32_t bc_set_ic(BcState& st, uint32_t insn, uint32_t slot);
inline uint32_t bc_ic_of(const BcState& st, uint32_t insn) {
    uint32_t s = mem::cp_at(st.ic_index, insn);
    return s == 0 ? NO_IC : s - 1;
}
inline uint64_t ic_count(const BcState& st) { return st.ic_slot_count; }
inline uint32_t* ic_base(const BcState& st) { return st.ic_words.ptr; }
inline uint32_t* icof_base(const BcState& st) { return st.ic_index.ptr; }
inline uint64_t icof_len(const BcState& st) { return st.ic_index.len; }
inline uint32_t ic_read(const BcState& st, uint32_t slot, uint32_t k) {
    return mem::cp_at(st.ic_words, uint64_t(slot) * IC_WORDS + k);
}
inline void ic_write(BcState& st, uint32_t slot, uint32_t k, uint32_t v) {
    uint64_t i = uint64_t(slot) * IC_WORDS + k;
    if (i < st.ic_words.len) st.ic_words.ptr[i] = v;
}
// An add site seen with receivers of several prototypes keeps ADD_WAYS add forms: its own slot's
// and those of ADD_WAYS - 1 consecutive slots of its own, made on the first call for that slot
// (the first of them; NO_IC when the words cannot be had). They stay the site's for good; a flush
// empties their words as any slot's.
constexpr uint32_t ADD_WAYS = 4;
uint32_t ic_add_ways(BcState& st, uint32_t slot);
// The first further slot of slot's add site, NO_IC when it has none.
inline uint32_t ic_add_ways_of(const BcState& st, uint32_t slot) {
    const uint32_t w = mem::cp_at(st.add_ways, slot);
    return w == 0 ? NO_IC : w - 1;
}
// Empties every slot when the collection count moved since the last check.
void ic_maybe_flush(BcState& st, uint64_t collections);
// Empties every slot at once (the heap's post-collection callback does this).
void ic_flush_all(BcState& st);

// ---- Constants: the realm's constant vector
Result<uint32_t> bc_const_add(val::Realm* realm, uint64_t value);
uint64_t bc_const_count(const val::Realm* realm);

// ---- Opcode queries
uint32_t bc_effekt(uint32_t op);
uint32_t bc_schreibt_a(uint32_t op);
inline uint32_t bc_op_frei(uint32_t op) { (void)op; return 0; }
uint32_t bc_tafel_vollstaendig();

// ---- The compile driver (defined with the compiler): the body's entry, or ENTRY_REFUSED.
Result<uint32_t> bc_compile_body(val::Realm* realm, BcState& st, AstStore& ast, uint32_t body, uint32_t start,
                                 uint32_t count, uint8_t strict, uint8_t program, uint32_t fn_node);

}  // namespace bc
