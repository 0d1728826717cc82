// What the parts of the translation driver (jit_uebersetzen*.cpp) share: the call frame's layout
// and the call sites' slots, the records of the per-body plans, and the functions one part
// defines for the others.
#pragma once
#include <cstddef>
#include <cstdint>

#include "js/bytecode/bc.h"
#include "js/bytecode/interp_bc.h"
#include "js/interp/builtin_ids.h"
#include "js/jit/jit_intern.h"
#include "js/value/val.h"

namespace jit {

using namespace x86;

// A stub word 5 with this bit marks a second chance of kind word 4; call-site slots, the other
// users of words 4 and 5, are user-space addresses below 2^47.
constexpr uint32_t ZWEIT_MARKE = 0x80000000u;

// The cold calls of a unit share one tail per helper: a site loads its word, imm, next (and the
// call-site slot) and calls the tail, which calls the helper, checks its status and the position
// and returns to the site; the status and position exits leave through the unit's epilogue.
constexpr uint32_t KALT_HANDLER = 0;
constexpr uint32_t KALT_RUF = 1;
constexpr uint32_t KALT_NEU = 2;
constexpr uint32_t KALT_FWDAPPLY = 3;
constexpr uint32_t KALT_ARTEN = 4;
constexpr uint32_t KALT_EINTRAG[KALT_ARTEN] = {K_KALT, K_RUF, K_NEU, K_FWDAPPLY};
static_assert(BIB_KALT + KALT_ARTEN <= BIB_ZAHL, "every cold-call tail has its shared entry");

// The budget step of generated code: the context's countdown (the context at ctx) decremented,
// ZF set when the step is due, for the executor's budget_take behind jh_ruf_budget. Every budget
// step of generated code is this one.
inline void budget_schritt(JitUnit& u, uint32_t ctx) { x86::alu_m_imm(u.code, ALU_SUB, W64, feld(ctx, K_C_COUNTDOWN), 1); }

// ---- Calls

// The callee frame on the machine stack: room for a whole BcFrame (the executor's handlers, run
// cold for the callee, read all of it once a helper has made the words the call leaves out), then
// its registers, then room for a copy of
// the site entry, the callee and this while the callee's environment is made: that may run
// script (a class's field initialisers), which may refill the site and move its entries.
constexpr uint32_t RUF_REGS = interp::JIT_RUF_REGS;
constexpr int32_t RAHMEN_KOPF = int32_t(interp::JIT_RUF_KOPF);
constexpr int32_t RAHMEN_KOPIE = RAHMEN_KOPF + int32_t(8 * RUF_REGS);
constexpr int32_t RAHMEN = RAHMEN_KOPIE + 48;
static_assert(RAHMEN % 16 == 0, "the callee frame keeps the stack aligned for calls");
constexpr int32_t F_IN_ARGS = int32_t(offsetof(interp::BcFrame, in_args));
constexpr int32_t F_IN_ARGC = int32_t(offsetof(interp::BcFrame, in_argc));
constexpr int32_t F_CALLEE = int32_t(offsetof(interp::BcFrame, callee));
constexpr int32_t F_ARGS_OBJ = int32_t(offsetof(interp::BcFrame, args_obj));
constexpr int32_t C_NATIVE = int32_t(offsetof(interp::InterpCtx, current_native));
// The object record is not standard-layout; its fields lie where the collector puts them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int32_t O_NATIVE_R = int32_t(offsetof(val::JsObjFull, native_id));
constexpr int32_t O_NODE = int32_t(offsetof(val::JsObjFull, node));
constexpr int32_t O_CLOSURE = int32_t(offsetof(val::JsObjFull, slot_a));
#pragma GCC diagnostic pop
constexpr int32_t O_CLS_R = int32_t(offsetof(val::JsObj, cls));
constexpr int32_t O_FLAGS_R = int32_t(offsetof(val::JsObj, flags));
constexpr int32_t O_ENV_THIS = int32_t(offsetof(val::Env, this_val));
// One callee: node, code, the frame's call flags, and the mode word (byte 0 the strict byte,
// byte 1 the JIT_STELLE bits, byte 2 the parameter count, byte 3 see jit_stelle_fuellen, byte 4
// the count of registers the call sets to undefined, byte 5 1 + the body's register count), then
// the memo of the last callee object and its collection stamp, and at a new site the prototype's
// memo (JIT_STELLE_NEU).
constexpr uint32_t EINTRAG_BYTES = 8 * interp::JIT_STELLE_WORTE;
constexpr int32_t E_MEMO = int32_t(8 * interp::JIT_STELLE_MEMO);
constexpr int32_t E_STEMPEL = int32_t(8 * interp::JIT_STELLE_STEMPEL);
// A forwarding site's entry keeps the built-in apply met with its memo in the word a new site's
// entry keeps its prototype memo in.
constexpr int32_t E_APPLY = int32_t(8 * interp::JIT_STELLE_NEU);
constexpr uint32_t STELLE_WEGE = interp::JIT_STELLE_WEGE;
constexpr uint32_t STELLE_BYTES = EINTRAG_BYTES * STELLE_WEGE;
// Entries whose memo a site tests inline before its search by node: the most recent callees (a
// refill puts its callee first), the others found by the routine's search at a few bytes per site.
constexpr uint32_t MEMO_WEGE = STELLE_WEGE < 4 ? STELLE_WEGE : 4;

inline Mem st_mem(uint32_t entry) { return x86::mem_disp(RSP, int32_t(ko(entry))); }
inline Mem st_reg(uint32_t i) { return x86::mem_disp(RSP, RAHMEN_KOPF + int32_t(8 * i)); }


constexpr uint32_t RUF_CALL = 0;
constexpr uint32_t RUF_CALLT = 1;
constexpr uint32_t RUF_NEU = 2;
constexpr uint32_t RUF_FWD = 3;  // fwdapply: the built-in apply called with the run's own arguments
constexpr uint32_t RUF_CALLFN = 4;  // callt of the built-in call: its this (B) called with this B + 2 and B + 3 ..
using builtin::NATIVE_FUNCTION_APPLY;
using builtin::NATIVE_FUNCTION_CALL;
// The key of a call routine: the kind, the argument count and the count of arguments copied.
constexpr uint32_t ruf_schluessel(uint32_t art, uint32_t argc, uint32_t n) { return art | argc << 3 | n << 12; }
// call, callt and fwdapply sites whose callee word is an entry's memo call their routine this
// many bytes past its start (the routine's first instruction, a jump, leads to the entry search),
// with RSI the entry; the flag marks such a call in the unit's list of routine calls.
constexpr bool ruf_memo(uint32_t art) { return art == RUF_CALL || art == RUF_CALLT || art == RUF_FWD; }
// A call or callt site of no arguments leaves R10, the first argument's register, unset.
constexpr bool ruf_ohne_args(uint32_t art, uint32_t argc) { return (art == RUF_CALL || art == RUF_CALLT) && argc == 0; }
constexpr uint32_t TREFFER_BIT = uint32_t(1) << 24;
// A callt site whose this register the property read before it proved an object (the read of
// the callee from it took its fast path) calls the callt routine here, behind its memo entry's
// test of this (of a fixed length, checked where it is emitted), at the step of the stack.
// The test is shorter by eight bytes with BMI1 (bmi1, the same for every unit of the process).
inline uint32_t objekt_versatz() { return bmi1() ? 77 : 85; }
constexpr uint32_t treffer_versatz(uint32_t) { return 10; }
constexpr uint32_t OBJEKT_BIT = uint32_t(1) << 25;
// A memo kind's routine holds at this offset a jump to where it finishes a callee that did not
// leave through its own return: a site that called the callee itself goes there with the
// routine's frame laid out as the routine lays it, the site's way back in its return address.
constexpr uint32_t anders_versatz() { return 5; }
constexpr uint32_t ANDERS_BIT = uint32_t(1) << 26;
static_assert(ruf_schluessel(7, 511, 64) < TREFFER_BIT, "the flags lie above every key");
// Slots start at multiples of their size in a page-aligned block: an entry masked down is its slot.
static_assert((STELLE_BYTES & (STELLE_BYTES - 1)) == 0 && 4096 % STELLE_BYTES == 0, "slots are aligned to their size");

constexpr uint32_t NICHT_DA = 0xFFFFFFFF;
// Sites with at most this many arguments try the routine (which reads them in place).
constexpr uint32_t NATIV_ARGS_MAX = 8;


// Depth and native stack as the executor's calls check them: RBP the context, `reg` the raised
// depth (with ebenen 0, the check for one level, the limit: the depth is left to raise), R8 and
// R9 clobbered; `fehl(cc)` emits the jump taken when a check fails. `rahmen` is what the callee's
// frame will take below RSP.
template <class Fehl>
void tiefe_und_stapel(JitUnit& u, uint32_t reg, uint32_t ebenen, int32_t rahmen, Fehl&& fehl) {
    Puf& p = u.code;
    if (ebenen == 0) {
        // One level: the depth below the limit.
        x86::rm(p, 0x8B, W32, reg, feld(RBP, K_C_TIEFE_MAX));
        x86::rm(p, 0x39, W32, reg, feld(RBP, K_C_TIEFE));  // CMP [depth], reg
        fehl(uint32_t(CC_AE));
    } else {
        x86::rm(p, 0x8B, W32, reg, feld(RBP, K_C_TIEFE));
        x86::alu_r_imm(p, ALU_ADD, W32, reg, int64_t(ebenen));
        x86::rm(p, 0x3B, W32, reg, feld(RBP, K_C_TIEFE_MAX));
        fehl(uint32_t(CC_A));
    }
    if (k(K_C_STAPEL_RAND) != 0) {
        // RSP - rahmen at or below the edge (all ones, which every address is below, while it
        // is unknown).
        if (rahmen == 0) {
            x86::rm(p, 0x3B, W64, RSP, feld(RBP, K_C_STAPEL_RAND));
        } else {
            x86::x_lea(p, W64, R9, x86::mem_disp(RSP, -rahmen));
            x86::rm(p, 0x3B, W64, R9, feld(RBP, K_C_STAPEL_RAND));
        }
        fehl(uint32_t(CC_BE));
        return;
    }
    if (k(K_C_STAPEL_KANTE) != 0) {
        // RSP - rahmen at or below the edge, as its complement at or above the edge's: a
        // complement of 0 (no edge known yet) fails every check.
        x86::x_mov_r_imm(p, W64, R9, int64_t(rahmen) - 1);
        x86::alu_rr(p, ALU_SUB, W64, R9, RSP);
        x86::rm(p, 0x3B, W64, R9, feld(RBP, K_C_STAPEL_KANTE));
        fehl(uint32_t(CC_AE));
        return;
    }
    x86::rm(p, 0x8B, W64, R8, feld(RBP, K_C_STAPEL_GROESSE));
    x86::x_test_rr(p, W64, R8, R8);
    fehl(uint32_t(CC_E));
    x86::rm(p, 0x8B, W64, R9, feld(RBP, K_C_STAPEL_TOP));
    x86::alu_rr(p, ALU_SUB, W64, R9, R8);
    // RSP - rahmen <= the reserve's edge, as RSP <= the edge + rahmen.
    x86::alu_r_imm(p, ALU_ADD, W64, R9, int64_t(k(K_STAPEL_RESERVE)) + rahmen);
    x86::rr(p, 0x39, W64, R9, RSP);  // CMP RSP, R9
    fehl(uint32_t(CC_BE));
}

// The shared part of the call sites of one kind, argument count and count of arguments copied:
// one routine per unit (emitted after the stubs), which each such site calls with RAX the callee,
// RSI its chosen entry, RDI this, R10 the address of the first argument's register and R11 (apply
// and call) the built-in. It answers ZF clear and the call's value in RDX, or ZF set, with nothing
// done, for the site's slow path; a status leaves through the unit's status exit. Its own frame
// keeps RAX and RDI over the budget step, R11, and R10 and the entry over the helpers.
constexpr int32_t R_ARGS = 16, R_NATIV = 24, R_EINTRAG = 32, R_EIGEN = 40;
static_assert((8 + R_EIGEN) % 16 == 0, "the routine's frame keeps the stack aligned for calls");

constexpr uint32_t EB_MAX = 4;
constexpr uint32_t EB_EIGEN = 0;
constexpr uint32_t EB_LAENGE = 1;
constexpr uint32_t EB_ELEMENT = 2;
constexpr uint32_t EB_PLATZ_MAX = 4096;
// What the body returns.
constexpr uint32_t EB_WERT = 0;   // chain 0's value
constexpr uint32_t EB_VERGL = 1;  // chain 0 compared with chain 1 (cc)
constexpr uint32_t EB_KONST = 2;  // the constant konst
constexpr uint32_t EB_UNDEF = 3;  // undefined
constexpr uint32_t EB_SETZEN = 4; // the store, then undefined
constexpr uint32_t EB_PROG = 5;   // a short run of reads, compares and forward jumps (einbett_prog_plan)
constexpr uint32_t EB_PLAETZE = 5;  // R8-R11 and RDI
constexpr uint32_t EB_PROG_MAX = 24;
// An operand of the store: a chain's value, a global's, the bit operator's, or a caller's
// register (this or an argument).
constexpr uint32_t EB_OP_KETTE = 1u << 8;
constexpr uint32_t EB_OP_GLOBAL = 2u << 8;
constexpr uint32_t EB_OP_BIT = 3u << 8;
constexpr uint32_t EB_OP_REG = 4u << 8;
struct EbKette {
    uint32_t wurzel;  // the caller's register the chain starts from
    uint32_t n;
    uint32_t art[EB_MAX];
    uint32_t wert[EB_MAX];   // EB_EIGEN: the key; EB_ELEMENT: the caller's register of the index
    uint32_t platz[EB_MAX];  // EB_EIGEN: 1 + the table slot
};
struct Einbettung {
    uint32_t node;
    uint32_t form;
    uint32_t cc;     // EB_VERGL: the condition of chain 0 against chain 1
    uint32_t konst;  // EB_KONST: the constant's index
    uint32_t nk;     // chains
    EbKette kette[2];
    uint32_t ng;          // globals
    uint32_t gslot[2];    // their cache slots (ic_von)
    uint32_t bit;         // the bit operator (the bin immediate) and its operands
    uint32_t bit_op[2];
    uint32_t wert;        // EB_SETZEN: the operand stored
    uint32_t s_wurzel;    // the caller's register of the object stored into
    uint32_t s_key;
    uint32_t s_platz;     // 1 + the table slot
    // EB_PROG: the body's words from `von` to `bis` run in order; each register it writes lives
    // in one place (EB_PLAETZE), ort = 1 + that place, 0 for this or an argument (quelle = 1 +
    // the caller's register).
    uint32_t von, bis;
    uint8_t ort[256];
    uint16_t quelle[256];
    uint8_t tot[EB_PROG_MAX];    // words no way reaches
    uint8_t kopie[EB_PROG_MAX];  // 1 + the register a read before (on every way here) took the value into
    uint8_t smi[256];            // registers only small integers are written to
};

// A call site whose one callee's body may run in place: the callee's memo and body end, the
// call's argument count and the caller's register of its first argument.
struct EbStelle {
    const bc::BcCallMemo* m;
    uint32_t node, b, c, first, end;
    bool callt;
};

constexpr int32_t EB_FEHL = int32_t(8 * interp::JIT_STELLE_EINBETT_FEHL);

// The registers an instruction reads and writes, and where it goes on. `alle`: it may read any
// register (a cold instruction, a call, an exit).
struct Nutzung {
    bool alle;
    uint32_t liest[3];
    uint32_t n_liest;
    uint32_t schreibt[2];
    uint32_t n_schreibt;
    bool weiter;   // falls through to the next instruction
    bool springt;  // may jump to ziel
    uint64_t ziel;
    uint32_t reihe_von, reihe_bis;  // a call's callee, this and arguments: registers [von, bis)
};

constexpr uint32_t SCHLEIFEN_MAX = 32;
//
// The constants loaded into registers just ahead of a loop's head (the compiler's pool for the
// loop) that the loop reads in arithmetic and never writes are tested there in the same way: a
// small integer for its word, a number record for its tag; inside the loop the tag is known.
constexpr uint32_t SCHLEIFEN_KONST = 8;
struct Schleife {
    uint64_t kopf, ende;  // the head and the last jump back
    uint32_t basis[8];    // the registers tested (a bit per register)
    bool aktiv;           // the test was emitted
    uint64_t kopf_code;   // the code offset of the head's instruction, behind the test
    uint64_t spr_von, spr_bis;  // the jumps the loop's instructions left in u.bc_spruenge
    uint32_t k_reg[SCHLEIFEN_KONST];   // the constant registers tested
    uint64_t k_wort[SCHLEIFEN_KONST];  // a small integer's word, 0 for a number record
    uint32_t k_n;
    // Registers the loop reads in arithmetic and never writes that the head tests for a tag (see
    // invariante_belegen): a number record, or a small integer where v_smi is set.
    uint32_t v_reg[SCHLEIFEN_KONST];
    bool v_smi[SCHLEIFEN_KONST];
    uint32_t v_n;
    uint32_t smi[8], zahl[8];  // the facts the tests prove (a bit per register)
    uint32_t klasse[8];        // the bases whose class the test proves too
    uint32_t feld[8];          // the bases the test proves arrays with storage of references
    uint32_t ta_reg[FELD_TA];  // the bases it proves typed arrays of the kind ta_art names
    uint8_t ta_art[FELD_TA];
    uint32_t ta_n;
    uint32_t wink_reg[FELD_TA];  // the bases written inside that held typed arrays (see ta_wink)
    uint8_t wink_art[FELD_TA];
    uint32_t wink_n;
    uint32_t vorn;             // the leading reads held across the turns (still_planen)
    uint32_t wort_reg;         // 1 + the register of the held length kept in the frame word, 0 none
    uint64_t wort_at;          // that length's read
};
struct Schleifen {
    Schleife s[SCHLEIFEN_MAX];
    uint32_t n;
};

inline void basis_setzen(uint32_t* f, uint32_t r, bool an) {
    if (r >= 256) return;
    if (an) f[r / 32] |= 1u << (r % 32);
    else f[r / 32] &= ~(1u << (r % 32));
}
inline bool basis_hat(const uint32_t* f, uint32_t r) { return r < 256 && ((f[r / 32] >> (r % 32)) & 1u) != 0; }

constexpr uint32_t WEG_MAX = 16;
struct Weglassen {
    uint32_t n;
    uint64_t at[WEG_MAX];
    bool wort;  // a loop of the unit keeps its length in the frame word
};

constexpr uint32_t FEST_MAX = 8;
struct Feste {
    uint32_t n;
    uint32_t reg[FEST_MAX];
    uint64_t at[FEST_MAX];
};

// Word 7 of the slot's first three entries (interp::JIT_STELLE_NATIV): the built-in memo.
constexpr int32_t N_MEMO = int32_t(8 * interp::JIT_STELLE_NATIV);
constexpr int32_t N_STEMPEL = N_MEMO + int32_t(EINTRAG_BYTES);
constexpr int32_t N_EINGANG = N_MEMO + int32_t(2 * EINTRAG_BYTES);

// The built-in the slot's memo names while the code is made (0 when none or the memo is stale).
inline uint64_t nativ_memo_jetzt(uint64_t slot) {
    const uint64_t* w = reinterpret_cast<const uint64_t*>(slot);
    const uint64_t zaehler = k(K_GC_ZAEHLER);
    if (zaehler == 0 || w[N_MEMO / 8] == 0 || w[N_STEMPEL / 8] != *reinterpret_cast<const uint64_t*>(zaehler) + 1) return 0;
    return reinterpret_cast<const val::JsObjFull*>(w[N_MEMO / 8])->native_id;
}

// jk: to ziel when register r holds the small integer k (a finally block's route).
inline void g_jk(JitUnit& u, uint32_t r, uint32_t k, uint64_t ziel) {
    lade(u, RAX, r);
    x86::alu_r_imm(u.code, ALU_CMP, W64, RAX, int64_t(val::smi_new(int64_t(k))));
    sprung_bc(u, CC_E, ziel, false);
}

inline uint64_t einbett_memo(const JitUnit& u, uint64_t slot) {
    if (u.einbett_memo_block == 0 || slot < u.stellen_block) return 0;
    return u.einbett_memo_block + 8 * interp::JIT_STELLE_WORTE * ((slot - u.stellen_block) / STELLE_BYTES) +
           8 * interp::JIT_STELLE_MEMO;
}

// The number (jit_nativ_name_nr) of the name the callt at `at` reads its callee from its this
// (register b) under, when it is one of those names; 0 otherwise.
inline uint32_t liest_nativ_nr(const JitUnit& u, uint64_t at, uint32_t b) {
    for (uint64_t n = 0, q = at; n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1];
        if ((w & 255) == bc::OP_GETP && ((w >> 8) & 255) == b + 1)
            return ((w >> 16) & 255) == b ? interp::jit_nativ_name_nr(imm) : 0;
    }
    return 0;
}

// True when that name is one of a built-in the built-in routine answers.
inline bool liest_nativ(const JitUnit& u, uint64_t at, uint32_t b) {
    const uint32_t nr = liest_nativ_nr(u, at, b);
    return nr != 0 && nr <= interp::JIT_NATIV_SELBST;
}

// The key the callt at `at` reads its callee under: the nearest read into register b + 1 among
// the 32 instructions before it, when it is a GETP of its this (register b); 0 otherwise.
// Only a choice of code: the code tests the callee itself.
inline uint64_t callee_schluessel(const JitUnit& u, uint64_t at, uint32_t b) {
    for (uint64_t n = 0, q = at; n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q];
        if ((w & 255) == bc::OP_GETP && ((w >> 8) & 255) == b + 1) return ((w >> 16) & 255) == b ? u.bc_worte[q + 1] : 0;
    }
    return 0;
}

// The name the callt at `at` reads its callee under, as jit_nativ_name_nr numbers it (0: none).
inline uint32_t nativ_name_nr(const JitUnit& u, uint64_t at, uint32_t b) {
    return interp::jit_nativ_name_nr(callee_schluessel(u, at, b));
}

// True when the new at `at` has its callee (register b) read under the name "Array": the nearest
// name read into it among the 32 instructions before. Only a choice of code, as above.
inline bool liest_array(const JitUnit& u, uint64_t at, uint32_t b) {
    const uint64_t key = interp::jit_array_schluessel();
    for (uint64_t n = 0, q = at; key != 0 && n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q];
        if ((w & 255) == bc::OP_LDNAME && ((w >> 8) & 255) == b) return u.bc_worte[q + 1] == key;
    }
    return false;
}

// True when the callee is read as the key "call" of its this, as x.call(...) compiles.
inline bool liest_call(const JitUnit& u, uint64_t at, uint32_t b) {
    return k(K_KEY_CALL) != 0 && callee_schluessel(u, at, b) == k(K_KEY_CALL);
}

// After the fast path of a property access on object register o (getp with the destination d,
// or setp with d = 256): when the next instruction is a cached property access on the same
// register, the fast path goes straight past that one's object test, which the register's
// object passed here and cannot fail now (a fast path changes no object's class or flags). The
// slow-path stub, registered after this, resumes at the full test.
inline void kopf_weiter(JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    if (!zugriff_folgt(u, at, o, d)) return;
    lade(u, RAX, o);
    u.kopf_feld = kopf_sprung(u);
    u.kopf_at = at;
    u.kopf_reg = o;
}

// The register an object access at `at` tests for an object on every way through its code, when
// it leaves it as it was, and an access behind it on the straight line tests it again: 256 none.
// An element read proves its base only for an element store behind it (objekt_spaeter with
// `nur_schreiben`), unless its element goes to a number operator (zahl_gelesen): the base of a
// read alone is often a string, which would leave the code behind on every turn.
inline uint32_t objekt_probe(const JitUnit& u, uint64_t at, uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255;
    if (op == bc::OP_GETP) return imm != k(K_LENGTH) && ic_von(u.bc, at) != 0 && a != b ? b : 256;
    if (op == bc::OP_GETI) return a != b ? b : 256;
    if (op == bc::OP_SETP) return ic_von(u.bc, at) != 0 ? a : 256;
    if (op == bc::OP_SETI) return k(K_GC_STATUS) != 0 ? a : 256;
    return 256;
}

// The jumps back of the loops whose heads have the test: past it, to the head's instruction.
inline void kopf_spruenge(JitUnit& u, const Schleifen& l) {
    for (uint32_t j = 0; j < l.n; j++) {
        const Schleife& s = l.s[j];
        if (!s.aktiv) continue;
        for (uint64_t e = s.spr_von; e + 1 < s.spr_bis && e + 1 < u.bc_spruenge.len; e += 2)
            if (u.bc_spruenge.ptr[e + 1] == s.kopf) flicken(u, u.bc_spruenge.ptr[e], s.kopf_code);
    }
}


// jit_uebersetzen.cpp
void ruf_schwanz(JitUnit& u, uint32_t art, uint32_t w, uint32_t imm, uint64_t next, uint64_t slot);

// jit_uebersetzen_emit.cpp
void kante_pruefen(JitUnit& u, uint64_t ziel);
void g_wahrheit(JitUnit& u, bool bei_wahr, uint32_t r, uint64_t ziel, bool kante);
void g_jnul(JitUnit& u, bool bei_nicht, uint32_t r, uint64_t ziel);
void spruenge_kuerzen(JitUnit& u);
uint64_t leser_summe(const JitUnit& u);
bool speicher_kuerzen(JitUnit& u, uint32_t t1);

// jit_uebersetzen_natives.cpp
void nativ_stelle(JitUnit& u, uint32_t a, uint32_t this_reg, uint32_t first, uint32_t argc, uint64_t slot);
void nativ_memo_stelle(JitUnit& u, uint32_t a, uint32_t this_reg, uint32_t first, uint32_t argc, uint64_t slot,
                       uint32_t name_nr, uint64_t* ende);
void nativ_routine(JitUnit& u);

// jit_uebersetzen_call_routines.cpp
void stelle_suchen(JitUnit& u, CpBuf* fehl);
void caches_vergleichen(JitUnit& u);
void rahmen_worte(JitUnit& u);
void hk_routinen(JitUnit& u);
void ruf_routinen(JitUnit& u);
uint64_t memo_weitere_wege(JitUnit& u, uint64_t weiter, uint64_t ziel, CpBuf* zu_ziel = nullptr);

// jit_uebersetzen_inline.cpp
bool einbett_plan(const JitUnit& u, uint64_t at, Einbettung& e);
bool einbett_liest(const JitUnit& u, uint64_t at, uint32_t r);
uint64_t einbetten_ruf(JitUnit& u, const Einbettung& e, uint32_t a, uint32_t callee, uint64_t slot, CpBuf& anders,
                       CpBuf& aus);

// jit_uebersetzen_calls.cpp
void weiter_routine(JitUnit& u);
void g_ruf(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, uint32_t w, uint32_t imm, uint64_t next,
           uint64_t slot, bool mit_call);

// jit_uebersetzen_plans.cpp
Nutzung nutzung(uint32_t w, uint32_t imm);
void eingang_fuellen(JitUnit& u);
bool ohne_handler(const JitUnit& u);
void ziele_markieren(const JitUnit& u, CpBuf& ziele);
void weg_planen(JitUnit& u, const CpBuf& ziele, const CpBuf& verboten);
const Gabel* gabel_von(const JitUnit& u, uint64_t at, uint32_t a, Gabel& g);
void stub_zurueck(JitUnit& u, const uint32_t* s);
bool objekt_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r, bool nur_schreiben = false);
bool zahl_gelesen(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t d);
uint32_t zugriff_basis(const JitUnit& u, uint64_t at);
bool klasse_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r);
uint32_t smi_probe(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t w);
void fakten_weiter(JitUnit& u, uint32_t w, uint32_t imm, uint32_t objekt, uint32_t smi, bool klasse, bool bereich);
void kopf_zuege(JitUnit& u, uint64_t von, uint64_t bis);
void ruf_kopf_weiter(JitUnit& u, uint64_t at, uint32_t o, uint32_t d);

// jit_uebersetzen_loops.cpp
void schleifen_planen(const JitUnit& u, const CpBuf& ziele, Schleifen& l);
void still_planen(JitUnit& u, CpBuf& ziele, Schleife& s, Weglassen& weg);
void strecken_planen(JitUnit& u, const CpBuf& ziele);
void basen_pruefen(JitUnit& u, const Schleife& s, uint64_t at);
uint32_t this_planen(const JitUnit& u, const CpBuf& ziele, uint64_t* this_at);
void feste_planen(const JitUnit& u, const CpBuf& ziele, uint32_t this_fest, Feste& f);
bool this_klasse_planen(const JitUnit& u, const CpBuf& ziele, uint32_t r);

}  // namespace jit
