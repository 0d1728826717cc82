// The translation driver: one pass over a range of bytecode, each instruction either an inline
// fast path guarded by a slow-path stub, a cold call of the executor's handler, or a refusal of
// the whole range. Control may leave at any instruction boundary with the position in RAX (a
// stub, a cold call, an exit): there every register the executor may still read is in its frame
// word. Between those points a value may stay in RAX for the next instruction, a double go on
// unboxed in XMM0, and a store no one reads be left out; the plans that decide it are made per
// body, and a reader they missed, found while translating, makes the range translate again with
// the store kept.
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"
#include "platform/sys.h"

namespace jit {

using namespace x86;

namespace {

constexpr uint64_t BEFEHLE_MAX = 4000;
constexpr uint64_t CODE_JE_BEFEHL = 192;  // code bytes reserved per instruction
// A stub word 5 with this bit marks a second chance of kind word 4; call-site slots, the other
// users of words 4 and 5, are user-space addresses below 2^47.
constexpr uint32_t ZWEIT_MARKE = 0x80000000u;


Ablehnung g_ablehnung = {0, 0, 0};
uint64_t g_test_code_grenze = 0;
uint64_t g_test_listen_grenze = 0;
uint64_t g_befehle = 0;
uint64_t g_mikros = 0;

void ablehnen(uint32_t grund, uint32_t op) {
    g_ablehnung.grund = grund;
    g_ablehnung.opcode = op;
    g_ablehnung.anzahl++;
}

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
void ruf_schwanz(JitUnit& u, uint32_t art, uint32_t w, uint32_t imm, uint64_t next, uint64_t slot) {
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    if (art != KALT_HANDLER) x86::x_mov_r_imm(p, W64, R9, int64_t(slot));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.kalt_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.kalt_rufe, art);
}

// The helper table lives with the executor's coupling; the JIT reads its own copy, taken before
// every translation (the coupling sets entry 42 only after its checks).
static_assert(interp::JIT_TABLE_WORDS == K_ANZAHL, "the coupling's table holds every entry");
void tafel_holen() {
    for (uint32_t i = 0; i < K_ANZAHL; i++) jit_konfig(i, interp::g_jit_tafel[i]);
}

// The budget step of generated code: the context's countdown (the context at ctx) decremented,
// ZF set when the step is due, for the executor's budget_take behind jh_ruf_budget. Every budget
// step of generated code is this one.
void budget_schritt(JitUnit& u, uint32_t ctx) { x86::alu_m_imm(u.code, ALU_SUB, W64, feld(ctx, K_C_COUNTDOWN), 1); }

// The back-edge check and the backward jump to ziel behind it: the budget step, and the
// executor's where it is due.
void kante_pruefen(JitUnit& u, uint64_t ziel) {
    Puf& p = u.code;
    budget_schritt(u, RBP);
    sprung_bc(u, CC_NE, ziel, false);
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    ruf_eintrag(u, k(K_RUF_BUDGET) != 0 ? K_RUF_BUDGET : K_KANTE);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    sprung_bc(u, 0, ziel, true);
}

// A taken jump to k: direct when inside the range (resolved after the last instruction), an exit
// stub returning k otherwise.
void g_wahrheit(JitUnit& u, bool bei_wahr, uint32_t r, uint64_t ziel, bool kante) {
    Puf& p = u.code;
    CpBuf genommen, weiter;
    mem::cp_init(genommen);
    mem::cp_init(weiter);
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    auto ja = [&](uint32_t cc) {
        if (kante) nach(genommen, cc);
        else sprung_bc(u, cc, ziel, cc == 0xFF);
    };
    lade(u, RAX, r);
    x86::rr(p, 0x39, W64, R15, RAX);  // CMP RAX, R15
    if (bei_wahr) nach(weiter, CC_E);
    else ja(CC_E);
    x86::rr(p, 0x39, W64, R14, RAX);
    if (bei_wahr) ja(CC_E);
    else nach(weiter, CC_E);
    // Any other value through the unit's ToBoolean routine.
    wahr_ruf(u);
    ja(bei_wahr ? CC_NE : CC_E);
    if (kante) {
        nach(weiter, 0xFF);
        for (uint64_t i = 0; i < genommen.len; i++) flicken_hier(u, genommen.ptr[i]);
        kante_pruefen(u, ziel);
    }
    for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
    mem::cp_free(genommen);
    mem::cp_free(weiter);
}

// jnul: to ziel when register r holds undefined or null (bei_nicht false), or when it holds
// neither (bei_nicht true). The zero word reads as undefined, a small integer as neither.
void g_jnul(JitUnit& u, bool bei_nicht, uint32_t r, uint64_t ziel) {
    Puf& p = u.code;
    lade(u, RAX, r);
    x86::x_test_r_imm(p, W8, RAX, 1);
    if (bei_nicht) {
        sprung_bc(u, CC_NE, ziel, false);
        x86::x_test_rr(p, W64, RAX, RAX);
        const uint64_t weiter = jcc_feld(u, CC_E);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_NULL));
        sprung_bc(u, CC_A, ziel, false);
        flicken_hier(u, weiter);
    } else {
        const uint64_t weiter = jcc_feld(u, CC_NE);
        x86::x_test_rr(p, W64, RAX, RAX);
        sprung_bc(u, CC_E, ziel, false);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_NULL));
        sprung_bc(u, CC_BE, ziel, false);
        flicken_hier(u, weiter);
    }
}

// jk: to ziel when register r holds the small integer k (a finally block's route).
void g_jk(JitUnit& u, uint32_t r, uint32_t k, uint64_t ziel) {
    lade(u, RAX, r);
    x86::alu_r_imm(u.code, ALU_CMP, W64, RAX, int64_t(val::smi_new(int64_t(k))));
    sprung_bc(u, CC_E, ziel, false);
}

// The unit's ToBoolean routine that JF, JT and NOT call with a word other than true and false in
// RAX: ZF clear when it is true. A small integer is false only as 0. A record by its tag word in
// memory, whose one compare with the number tag parts the kinds: number records first (the
// doubles of numeric code), then undefined and null (false) with the boolean records, then
// objects (true, no object is falsy here) and strings (true when not empty); the rest (BigInts,
// symbols, the zero word) through the executor's ToBoolean.
void wahr_routine(JitUnit& u) {
    Puf& p = u.code;
    for (uint64_t i = 0; i < u.wahr_rufe.len; i++) flicken_hier(u, u.wahr_rufe.ptr[i]);
    x86::x_test_r_imm(p, W8, RAX, 1);
    const uint64_t satz = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(val::smi_new(0)));  // ZF set exactly for 0
    x86::x_ret(p);
    flicken_hier(u, satz);
    static_assert(val::TAG_UNDEFINED == 0 && val::TAG_NULL == 1 && val::TAG_BOOL == 2 && val::TAG_NUMBER == 3 &&
                      val::TAG_STRING == 4 && val::TAG_OBJECT == 6,
                  "undefined, null and booleans lie below numbers, strings and objects above");
    x86::x_test_rr(p, W64, RAX, RAX);
    const uint64_t null_wort = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_NUMBER));
    const uint64_t zahl = jcc_feld(u, CC_E);
    const uint64_t oben = jcc_feld(u, CC_A);
    // Undefined and null: the test of the tag's bits above bit 0 sets ZF, their answer; a boolean
    // record goes on to the number's test.
    x86::x_test_m_imm(p, W64, x86::mem_disp(RAX, 0), -2);
    const uint64_t leer = jcc_feld(u, CC_E);
    flicken_hier(u, zahl);
    // A number record is true unless ±0 or NaN: against +0 both equal and unordered set ZF. A
    // boolean record's second word (1 or 0) reads as the least denormal or +0, which gives its
    // truth as well.
    static_assert(offsetof(val::JsNum, num) == 8 && offsetof(val::JsBool, truth) == 8, "one second word");
    x86::sse_rr(p, 0, 0, 0x57, 1, 1);                                   // XORPS XMM1, XMM1
    x86::rm_0f(p, 0x66, 0, 0x2E, 1, x86::mem_disp(RAX, 8));            // UCOMISD XMM1, [RAX + 8]
    x86::x_ret(p);
    flicken_hier(u, oben);
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_OBJECT));
    const uint64_t objekt = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_STRING));
    const uint64_t sonst = jcc_feld(u, CC_NE);
    // A string is true when not empty: its record holds its length.
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, int32_t(offsetof(val::JsStr, len))), 0);
    x86::x_ret(p);
    flicken_hier(u, objekt);
    x86::x_test_rr(p, W64, RSP, RSP);  // RSP is never 0: ZF clear
    flicken_hier(u, leer);
    x86::x_ret(p);
    flicken_hier(u, sonst);
    flicken_hier(u, null_wort);
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, RAX, RSI);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);  // the return address unaligned the stack
    ruf_eintrag(u, K_WAHR);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::x_test_rr(p, W32, RAX, RAX);
    x86::x_ret(p);
}

// The unit's own frame below its return address: RBX and R12 saved, then the spill area at
// [RSP] and [RSP + 8] and the double word at [RSP + FERN_PLATZ].
constexpr int32_t RAHMEN_EIGEN = 24;
static_assert(FERN_PLATZ + 8 <= RAHMEN_EIGEN, "the double word lies in the unit's frame");
static_assert((8 + 16 + RAHMEN_EIGEN) % 16 == 0, "the unit's frame keeps the stack aligned for calls");

// The way out of a unit. A return leaves with CF set and ZF clear (SUB of the negated size borrows, as RSP
// lies far below 2^64 - 24), every other exit with CF clear (the ADD does not carry): a caller in
// machine code tells the two apart without testing the result word.
void epilog(JitUnit& u, bool rueckgabe = false) {
    if (rueckgabe) x86::alu_r_imm(u.code, ALU_SUB, W64, RSP, -RAHMEN_EIGEN);
    else x86::alu_r_imm(u.code, ALU_ADD, W64, RSP, RAHMEN_EIGEN);
    for (uint32_t r : {R12, RBX}) x86::x_pop_r(u.code, r);
    x86::x_ret(u.code);
}

// Returns of a body. Both leave with CF set, the call's value in RDX (undefined for a halt) and
// no result word. A return leaves ZF clear: every caller takes it as W_RUECKGABE. A halt leaves
// ZF set and register A in RAX: a caller in machine code takes it as W_ENDE, and the executor
// entry's tail stores A as the frame's result (as the executor's halt keeps it), as it stores a
// return's value; a call from machine code needs no frame word.
void g_rueckgabe(JitUnit& u, uint32_t op, uint32_t a, uint32_t b) {
    Puf& p = u.code;
    if (op == bc::OP_HALT) {
        lade(u, RAX, a);
        x86::rm(p, 0x8B, W64, RDX, feld(R13, K_R_UNDEF));
        x86::x_lea(p, W64, RSP, x86::mem_disp(RSP, RAHMEN_EIGEN));
        x86::alu_rr(p, ALU_XOR, W32, RCX, RCX);
        const uint8_t stc = 0xF9;  // CF set, ZF kept
        x86::puf_bytes(p, &stc, 1);
        for (uint32_t r : {R12, RBX}) x86::x_pop_r(p, r);
        x86::x_ret(p);
        return;
    }
    if (op == bc::OP_RET) lade(u, RDX, b);
    else x86::rm(p, 0x8B, W64, RDX, feld(R13, K_R_UNDEF));
    // The epilogue itself, not a jump to the shared one: a return is the way out of most calls.
    epilog(u, true);
}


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
constexpr int32_t O_NATIVE_R = int32_t(offsetof(val::JsObjFull, native_id));
constexpr int32_t O_NODE = int32_t(offsetof(val::JsObjFull, node));
constexpr int32_t O_CLOSURE = int32_t(offsetof(val::JsObjFull, slot_a));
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

// RSI = the entry of the site's slot at RSI whose node is the callee's (RAX); no entry (or a
// callee without a node, which an empty entry would match) is a guard, or a jump to a field
// added to *fehl. RCX is scratch.
void stelle_suchen(JitUnit& u, CpBuf* fehl) {
    Puf& p = u.code;
    auto raus = [&](uint32_t cc) {
        const uint64_t f = cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc);
        liste_an(u, fehl != nullptr ? *fehl : u.wachen, uint32_t(f));
    };
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, O_NODE));
    x86::x_test_rr(p, W64, RCX, RCX);
    raus(CC_E);
    CpBuf treffer;
    mem::cp_init(treffer);
    for (uint32_t i = 0; i < STELLE_WEGE; i++) {
        if (i != 0) x86::x_lea(p, W64, RSI, x86::mem_disp(RSI, int32_t(EINTRAG_BYTES)));
        x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(RSI, 0));
        liste_an(u, treffer, uint32_t(jcc_feld(u, CC_E)));
    }
    raus(0xFF);
    for (uint64_t i = 0; i < treffer.len; i++) flicken_hier(u, treffer.ptr[i]);
    mem::cp_free(treffer);
}

void stelle_waehlen(JitUnit& u, uint64_t slot) {
    x86::x_mov_r_imm(u.code, W64, RSI, int64_t(slot));
    stelle_suchen(u, nullptr);
}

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
uint32_t objekt_versatz() { return bmi1() ? 77 : 85; }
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

bool liest_nativ(const JitUnit& u, uint64_t at, uint32_t b);
uint32_t liest_nativ_nr(const JitUnit& u, uint64_t at, uint32_t b);
bool liest_call(const JitUnit& u, uint64_t at, uint32_t b);
bool liest_array(const JitUnit& u, uint64_t at, uint32_t b);
uint32_t nativ_name_nr(const JitUnit& u, uint64_t at, uint32_t b);
void kopf_zuege(JitUnit& u, uint64_t von, uint64_t bis);

// The cold call with slot refill: the executor performs the call (or construction) and fills the
// slot when the callee qualifies.
// With `wieder` (a call site whose stub can go back to its start) the slot goes with bit 0 set:
// the tail then answers ZF clear when jh_ruf filled the slot for the callee and called nothing.
void ruf_kalt_stelle(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next, uint64_t slot, bool wieder = false) {
    const uint32_t op = w & 255;
    ruf_schwanz(u, op == bc::OP_NEW ? KALT_NEU : op == bc::OP_FWDAPPLY ? KALT_FWDAPPLY : KALT_RUF, w, imm, next,
                wieder && slot != 0 ? slot | 1 : slot);
}

// ---- Built-ins answered in machine code
//
// A call whose callee is a built-in goes to one routine per unit (emitted after the stubs):
// charCodeAt and charAt on a string, String.fromCharCode of one small integer and the Math
// functions abs, floor, ceil, round, trunc, sqrt, min and max on numbers, Array.prototype.push
// and pop on a plain dense array and String.prototype.indexOf of a string in a string (through
// a helper), the built-in known by
// its family number, so a replaced one (a script function, or another built-in) never matches.
// Any other case is the site's guard, and the executor's call takes it, raising the depth and
// stack errors too. The simplest of them a site that reads or remembers the built-in answers
// itself first (nativ_vor_ort), going to the routine for the rest.

constexpr uint32_t NICHT_DA = 0xFFFFFFFF;
// Sites with at most this many arguments try the routine (which reads them in place).
constexpr uint32_t NATIV_ARGS_MAX = 8;
using builtin::NATIVE_ARRAY_POP;
using builtin::NATIVE_ARRAY_PUSH;
using builtin::NATIVE_CHAR_AT;
using builtin::NATIVE_CHAR_CODE_AT;
using builtin::NATIVE_FROM_CHAR_CODE;
using builtin::NATIVE_MATH_FIRST;
using builtin::NATIVE_STRING_INDEX_OF;
using builtin::NATIVE_RE_EXEC;
using builtin::NATIVE_RE_STRING_REPLACE;
constexpr int32_t STR_UNITS = int32_t(offsetof(val::JsStr, units));
constexpr int32_t STR_LEN = int32_t(offsetof(val::JsStr, len));
constexpr int32_t UNITS_KOPF = int32_t(sizeof(val::Units));
constexpr int32_t NUM_BITS = int32_t(offsetof(val::JsNum, num));

// Word 7 of the slot's first three entries (interp::JIT_STELLE_NATIV): the built-in memo.
constexpr int32_t N_MEMO = int32_t(8 * interp::JIT_STELLE_NATIV);
constexpr int32_t N_STEMPEL = N_MEMO + int32_t(EINTRAG_BYTES);
constexpr int32_t N_EINGANG = N_MEMO + int32_t(2 * EINTRAG_BYTES);

// The routine's arguments for the built-in in RAX: RSI = the first argument's register, RDI =
// this, ECX = the argument count.
void nativ_argumente(JitUnit& u, uint32_t this_reg, uint32_t first, uint32_t argc) {
    Puf& p = u.code;
    x86::x_lea(p, W64, RSI, reg_mem(first));
    if (this_reg != NICHT_DA) lade(u, RDI, this_reg);
    else x86::rm(p, 0x8B, W64, RDI, feld(R13, K_R_UNDEF));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(argc));
}

// The routine's answer RAX into register a when EDX is 1; EDX 0 is the site's guard.
void nativ_antwort(JitUnit& u, uint32_t a) {
    x86::x_test_rr(u.code, W32, RDX, RDX);
    wache(u, CC_E);
    speichere(u, a, RAX);
}

// RAX the callee, RCX its class (not a function): the routine's arguments and R11 the site's
// slot, where the routine leaves its memo, then the routine; its answer as nativ_antwort takes it.
void nativ_stelle(JitUnit& u, uint32_t a, uint32_t this_reg, uint32_t first, uint32_t argc, uint64_t slot) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_NATIVE));
    wache(u, CC_NE);
    nativ_argumente(u, this_reg, first, argc);
    x86::x_mov_r_imm(p, W64, R11, int64_t(slot));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.nativ_rufe, uint32_t(pos(u) - 4));
    nativ_antwort(u, a);
}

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

// RAX the callee, RSI the site's slot: a callee word equal to the slot's built-in memo, met
// under the current collection count, calls the routine's entry for it straight away (the
// answer as nativ_stelle's, then a jump to a field left in *ende); otherwise the code falls
// through with RAX and RSI kept.
// The built-in the slot's memo names while the code is made (0 when none or the memo is stale).
uint64_t nativ_memo_jetzt(uint64_t slot) {
    const uint64_t* w = reinterpret_cast<const uint64_t*>(slot);
    const uint64_t zaehler = k(K_GC_ZAEHLER);
    if (zaehler == 0 || w[N_MEMO / 8] == 0 || w[N_STEMPEL / 8] != *reinterpret_cast<const uint64_t*>(zaehler) + 1) return 0;
    return reinterpret_cast<const val::JsObjFull*>(w[N_MEMO / 8])->native_id;
}

void nativ_zahl(JitUnit& u, uint32_t wort, uint32_t xmm, CpBuf& nein);
constexpr uint32_t NATIV_SKALA = 11;
// Math.pow's number past NATIVE_MATH_FIRST, and the largest magnitude of an integral exponent
// interp::js_pow raises by squaring (the rest is its own).
constexpr uint64_t POW_NR = 6;
constexpr int64_t POW_QUADRAT_MAX = 1024;

// The built-in a site answers itself: the one its memo names while the code is made, else the
// one its callee is read under (name_nr as jit_nativ_name_nr numbers the names), when the site's
// arguments fit; 0 for none.
uint64_t nativ_vor_ort(uint32_t name_nr, uint64_t jetzt, uint32_t this_reg, uint32_t argc) {
    auto geht = [&](uint64_t id) {
        if (id == NATIVE_CHAR_CODE_AT || id == NATIVE_CHAR_AT) return argc == 1 && this_reg != NICHT_DA;
        if (id == NATIVE_FROM_CHAR_CODE) return argc == 1;
        // pop, with the routine's case there (push is not: what its room refuses, the routine
        // would test again before its helper grows the storage)
        if (id == NATIVE_ARRAY_POP) return argc == 0 && this_reg != NICHT_DA && k(K_FELD) != 0 && k(K_GC_STATUS) != 0;
        // abs, floor, ceil, round, trunc and sqrt of one argument; pow (with its record made in
        // line), min and max of two
        if (id >= NATIVE_MATH_FIRST && id <= NATIVE_MATH_FIRST + 5) return argc == 1;
        if (id == NATIVE_MATH_FIRST + POW_NR) return argc == 2 && k(K_ZAHL_KLASSE) != 0 && k(K_GC_STATUS) != 0;
        return (id == NATIVE_MATH_FIRST + 7 || id == NATIVE_MATH_FIRST + 8) && argc == 2;
    };
    static constexpr uint64_t NACH_NAME[interp::JIT_NATIV_SELBST + 1] = {0,
                                               NATIVE_CHAR_CODE_AT,
                                               NATIVE_CHAR_AT,
                                               NATIVE_FROM_CHAR_CODE,
                                               NATIVE_MATH_FIRST + 1,
                                               NATIVE_MATH_FIRST + 2,
                                               NATIVE_MATH_FIRST + 3,
                                               NATIVE_MATH_FIRST + 4,
                                               NATIVE_MATH_FIRST,
                                               NATIVE_MATH_FIRST + 5,
                                               NATIVE_MATH_FIRST + 7,
                                               NATIVE_MATH_FIRST + 8,
                                               0,
                                               NATIVE_ARRAY_POP,
                                               NATIVE_MATH_FIRST + POW_NR};
    if (jetzt != 0 && geht(jetzt)) return jetzt;
    const uint64_t n = name_nr <= interp::JIT_NATIV_SELBST ? NACH_NAME[name_nr] : 0;
    return n != 0 && geht(n) ? n : 0;
}

// charCodeAt(i) and charAt(i) on a flat string with i (in R9) a small integer inside it, and
// String.fromCharCode(n) of a small integer (R9) whose unit has its shared one-unit string (the
// built-in makes it the first time): the answer in RCX, else a jump added to ruf. RAX and RSI
// are kept.
void nativ_text_hier(JitUnit& u, uint64_t id, uint32_t this_reg, uint32_t first, CpBuf& ruf) {
    Puf& p = u.code;
    auto zum_ruf = [&](uint32_t cc) { liste_an(u, ruf, uint32_t(jcc_feld(u, cc))); };
    if (!smi_bekannt(u, first)) {
        x86::x_test_r_imm(p, W8, R9, 1);
        zum_ruf(CC_E);
    }
    x86::shift_r_imm(p, EXT_SAR, W64, R9, 1);
    if (id != NATIVE_FROM_CHAR_CODE) {
        lade(u, RDI, this_reg);
        satz_pruefen(u, RDI, val::TAG_STRING, zum_ruf);
        x86::rm(p, 0x3B, W64, R9, x86::mem_disp(RDI, STR_LEN));
        zum_ruf(CC_AE);
        x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RDI, STR_UNITS));
        x86::x_test_rr(p, W64, R11, R11);
        zum_ruf(CC_E);
        if (id == NATIVE_CHAR_CODE_AT) {
            x86::x_movzx_r_m16(p, RCX, x86::mem_index(R11, R9, 2, UNITS_KOPF));
            x86::x_lea(p, W64, RCX, x86::mem_index(RCX, RCX, 1, 1));  // the tag: 2n + 1
            return;
        }
        x86::x_movzx_r_m16(p, R9, x86::mem_index(R11, R9, 2, UNITS_KOPF));
    } else {
        x86::alu_r_imm(p, ALU_AND, W32, R9, 0xFFFF);  // ToUint16
    }
    // The realm's shared one-unit string of unit R9.
    x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(val::STR_UNIT_CACHE));
    zum_ruf(CC_AE);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R13, int32_t(offsetof(val::Realm, small_strs))));
    x86::x_test_rr(p, W64, R11, R11);
    zum_ruf(CC_E);
    x86::rm(p, 0x8B, W32, RDX, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, len))));
    x86::rr(p, 0x39, W64, R9, RDX);  // CMP RDX, R9
    zum_ruf(CC_BE);
    x86::rm(p, 0x8B, W32, RDX, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, head))));
    x86::alu_rr(p, ALU_ADD, W64, RDX, R9);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, data))));
    x86::rm(p, 0x8B, W64, RCX, x86::mem_index(R11, RDX, 8, 0));
    x86::x_test_rr(p, W64, RCX, RCX);
    zum_ruf(CC_E);
}

// pop on a plain dense array (this_reg) in place, as the routine's case makes it: the answer in
// RCX and the jump answered taken; what it refuses jumps to a field added to ruf with RAX the
// callee (the register before first) and RSI the site's slot again.
uint64_t nativ_pop_hier(JitUnit& u, uint32_t this_reg, uint32_t first, uint64_t slot, CpBuf& ruf) {
    Puf& p = u.code;
    lade(u, R11, this_reg);
    const uint64_t wachen = u.wachen.len;
    pop_abnehmen(u);
    x86::rr(p, 0x89, W64, RAX, RCX);
    const uint64_t fertig = jmp_feld(u);
    wachen_hier(u, wachen);
    x86::rm(p, 0x8B, W64, RAX, reg_mem(first - 1));
    x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
    liste_an(u, ruf, uint32_t(jmp_feld(u)));
    return fertig;
}

// Math's function number m (0 abs, 1 floor, 2 ceil, 3 round, 4 trunc, 5 sqrt, 7 min, 8 max) of
// the argument word in R9 (min and max: and the next register's): the answer in RCX when it is a
// small integer, one of the words or (sqrt) a new number record, else a jump added to ruf
// (abs of a double, -0, NaN, anything not a number: the routine's) with RAX the callee and RSI
// the site's slot as they came. RDX, RDI, R11, XMM0 and XMM1 are used, and sqrt's new record
// leaves RAX and RSI changed.
void nativ_zahl_hier(JitUnit& u, uint64_t m, uint32_t first, uint64_t slot, CpBuf& ruf) {
    Puf& p = u.code;
    auto zum_ruf = [&](uint32_t cc) { liste_an(u, ruf, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    // RCX tagged as a small integer; out of range to the routine (IMUL by 2^11 overflows exactly
    // outside [-2^52, 2^52)).
    auto als_smi = [&]() {
        x86::rr(p, 0x69, W64, RDX, RCX);  // IMUL RDX, RCX, imm32
        x86::puf_d(p, uint32_t(1) << NATIV_SKALA);
        zum_ruf(CC_O);
        x86::x_lea(p, W64, RCX, x86::mem_index(RCX, RCX, 1, 1));
    };
    // XMM0 in a new record made in line, in RCX; when that cannot be, the routine's with RAX and
    // RSI again.
    auto satz_oder_ruf = [&]() {
        const uint64_t neu = zahl_satz_inline(u);
        if (neu == 0) {
            zum_ruf(0xFF);
            return;
        }
        x86::rm(p, 0x8B, W64, RAX, reg_mem(first - 1));
        x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
        zum_ruf(0xFF);
        flicken_hier(u, neu);
        x86::rr(p, 0x89, W64, RAX, RCX);
    };
    if (m == 5) {
        // sqrt of x > 0 (infinity included): a small integer when the root is one, else a new
        // record, made in line; when that cannot be, the routine's with RAX and RSI again.
        nativ_zahl(u, R9, 0, ruf);
        x86::x_movq_r_x(p, RDX, 0);
        x86::x_test_rr(p, W64, RDX, RDX);
        zum_ruf(CC_LE);
        x86::x_arith_sd(p, 0x51, 0, 0);
        const bool getrunkt = ganz_test(u, RCX);
        const uint64_t b1 = jcc_feld(u, CC_NE);
        const uint64_t b2 = jcc_feld(u, CC_P);
        if (!getrunkt) x86::x_cvttsd2si(p, RCX, 0);
        als_smi();
        const uint64_t fertig = jmp_feld(u);
        flicken_hier(u, b1);
        flicken_hier(u, b2);
        satz_oder_ruf();
        flicken_hier(u, fertig);
        return;
    }
    if (m == POW_NR) {
        // pow of two numbers with an integral exponent n, |n| <= 1024: interp::js_pow's squaring,
        // step for step (at most eleven), so every tier rounds alike; the answer boxed as the
        // built-in's (a small integer, else a record made in line). Anything else the routine's.
        lade(u, R11, first + 1);
        nativ_zahl(u, R9, 0, ruf);
        nativ_zahl(u, R11, 1, ruf);
        x86::x_cvttsd2si(p, RDX, 1);
        x86::x_cvtsi2sd_frei(p, 2, RDX);
        x86::x_ucomisd(p, 1, 2);
        zum_ruf(CC_NE);
        zum_ruf(CC_P);
        // RDI |n| (out of range as CVTTSD2SI's 2^63 stays negative, above the bound unsigned).
        x86::rr(p, 0x89, W64, RDX, RDI);
        x86::x_test_rr(p, W64, RDI, RDI);
        const uint64_t nicht_neg = jcc_feld(u, CC_NS);
        x86::x_neg_r(p, W64, RDI);
        flicken_hier(u, nicht_neg);
        x86::alu_r_imm(p, ALU_CMP, W64, RDI, POW_QUADRAT_MAX);
        zum_ruf(CC_A);
        // XMM2 the product, XMM0 the base squared each step.
        x86::x_mov_r_imm(p, W64, R11, int64_t(0x3FF0000000000000ull));  // 1.0
        x86::x_movq_x_r(p, 2, R11);
        const uint64_t schritt = pos(u);
        x86::x_test_rr(p, W64, RDI, RDI);
        const uint64_t fertig_quadrat = jcc_feld(u, CC_E);
        x86::x_test_r_imm(p, W8, RDI, 1);
        const uint64_t gerade = jcc_feld(u, CC_E);
        x86::x_arith_sd(p, SD_MUL, 2, 0);
        flicken_hier(u, gerade);
        x86::x_arith_sd(p, SD_MUL, 0, 0);
        x86::shift_r_imm(p, EXT_SHR, W64, RDI, 1);
        flicken(u, jmp_feld(u), schritt);
        flicken_hier(u, fertig_quadrat);
        // A negative n: 1 / the product.
        x86::x_movq_x_r(p, 0, R11);
        x86::x_test_rr(p, W64, RDX, RDX);
        const uint64_t kehrwert = jcc_feld(u, CC_S);
        x86::x_movaps_rr(p, 0, 2);
        const uint64_t hat = jmp_feld(u);
        flicken_hier(u, kehrwert);
        x86::x_arith_sd(p, SD_DIV, 0, 2);
        flicken_hier(u, hat);
        // A small integer when integral, in range and not -0; NaN the routine's.
        const bool getrunkt = ganz_test(u, RCX);
        zum_ruf(CC_P);
        const uint64_t bruch = jcc_feld(u, CC_NE);
        if (!getrunkt) x86::x_cvttsd2si(p, RCX, 0);
        x86::x_test_rr(p, W64, RCX, RCX);
        const uint64_t nicht_null = jcc_feld(u, CC_NE);
        x86::x_movq_r_x(p, RDX, 0);
        x86::x_test_rr(p, W64, RDX, RDX);
        const uint64_t minus_null = jcc_feld(u, CC_S);
        flicken_hier(u, nicht_null);
        x86::rr(p, 0x69, W64, RDX, RCX);  // IMUL RDX, RCX, imm32
        x86::puf_d(p, uint32_t(1) << NATIV_SKALA);
        const uint64_t gross = jcc_feld(u, CC_O);
        x86::x_lea(p, W64, RCX, x86::mem_index(RCX, RCX, 1, 1));
        const uint64_t fertig = jmp_feld(u);
        for (uint64_t f : {bruch, minus_null, gross}) flicken_hier(u, f);
        satz_oder_ruf();
        flicken_hier(u, fertig);
        return;
    }
    if (m >= 7) {
        // min and max: two small integers compare as their words; other numbers as doubles,
        // equal ones (+0 against -0) the routine's.
        lade(u, R11, first + 1);
        uint64_t doppelt1 = 0, doppelt2 = 0;
        if (!smi_bekannt(u, first)) {
            x86::x_test_r_imm(p, W8, R9, 1);
            doppelt1 = jcc_feld(u, CC_E);
        }
        if (!smi_bekannt(u, first + 1)) {
            x86::x_test_r_imm(p, W8, R11, 1);
            doppelt2 = jcc_feld(u, CC_E);
        }
        x86::rr(p, 0x89, W64, R9, RCX);
        x86::rr(p, 0x39, W64, R11, R9);  // CMP R9, R11
        x86::x_cmov_rr(p, m == 7 ? CC_G : CC_L, W64, RCX, R11);
        if (doppelt1 == 0 && doppelt2 == 0) return;
        const uint64_t fertig = jmp_feld(u);
        if (doppelt1 != 0) flicken_hier(u, doppelt1);
        if (doppelt2 != 0) flicken_hier(u, doppelt2);
        nativ_zahl(u, R9, 0, ruf);
        nativ_zahl(u, R11, 1, ruf);
        x86::rr(p, 0x89, W64, R9, RCX);
        x86::x_ucomisd(p, 0, 1);
        zum_ruf(CC_E);
        x86::x_cmov_rr(p, m == 7 ? CC_A : CC_B, W64, RCX, R11);
        flicken_hier(u, fertig);
        return;
    }
    uint64_t doppelt = 0;
    if (!smi_bekannt(u, first)) {
        x86::x_test_r_imm(p, W8, R9, 1);
        doppelt = jcc_feld(u, CC_E);
    }
    x86::rr(p, 0x89, W64, R9, RCX);
    if (m == 0) {
        // abs of a small integer: one again while in range.
        x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
        x86::x_test_rr(p, W64, RCX, RCX);
        const uint64_t positiv = jcc_feld(u, CC_NS);
        x86::x_neg_r(p, W64, RCX);
        flicken_hier(u, positiv);
        als_smi();
    }
    // floor, ceil, round and trunc of a small integer: the integer itself.
    if (doppelt == 0) return;
    const uint64_t fertig = jmp_feld(u);
    flicken_hier(u, doppelt);
    if (m == 0) {
        zum_ruf(0xFF);
        flicken_hier(u, fertig);
        return;
    }
    // A double of magnitude below 2^52 (else, and for NaN, the routine), RDX its bits.
    x86::x_test_rr(p, W64, R9, R9);
    zum_ruf(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(R9, 0), int64_t(val::TAG_NUMBER));
    zum_ruf(CC_NE);
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(R9, NUM_BITS));
    x86::x_movq_x_r(p, 0, RDX);
    x86::rr(p, 0x89, W64, RDX, R11);
    x86::alu_rr(p, ALU_ADD, W64, R11, R11);
    konst_op(u, uint64_t(0x4330000000000000ull) << 1, [&](const x86::Mem& x) { x86::rm(p, 0x3B, W64, R11, x); });  // CMP R11, [x]
    zum_ruf(CC_AE);
    x86::x_cvttsd2si(p, RCX, 0);
    x86::x_cvtsi2sd_frei(p, 1, RCX);
    if (m == 1 || m == 3) {
        // floor (and round's first step): one less when x < trunc(x)
        x86::x_ucomisd(p, 0, 1);
        const uint64_t gut = jcc_feld(u, CC_AE);
        x86::alu_r_imm(p, ALU_SUB, W64, RCX, 1);
        if (m == 3) x86::x_cvtsi2sd_frei(p, 1, RCX);
        flicken_hier(u, gut);
    } else if (m == 2) {
        // ceil: one more when trunc(x) < x
        x86::x_ucomisd(p, 1, 0);
        const uint64_t gut = jcc_feld(u, CC_AE);
        x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
        flicken_hier(u, gut);
    }
    if (m == 3) {
        // round: one more when x - floor(x) (exact below 2^52) is at least 0.5
        x86::x_arith_sd(p, SD_SUB, 0, 1);
        konst_op(u, 0x3FE0000000000000ull, [&](const x86::Mem& x) { x86::rm_0f(p, 0x66, 0, 0x2E, 0, x); });  // UCOMISD XMM0, [x] (0.5)
        const uint64_t gut = jcc_feld(u, CC_B);
        x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
        flicken_hier(u, gut);
    }
    // A zero from a negative x (or -0) is -0: the routine's.
    x86::x_test_rr(p, W64, RCX, RCX);
    const uint64_t nicht_null = jcc_feld(u, CC_NE);
    x86::x_test_rr(p, W64, RDX, RDX);
    zum_ruf(CC_S);
    flicken_hier(u, nicht_null);
    als_smi();
    flicken_hier(u, fertig);
}

void nativ_memo_stelle(JitUnit& u, uint32_t a, uint32_t this_reg, uint32_t first, uint32_t argc, uint64_t slot,
                       uint32_t name_nr, uint64_t* ende) {
    Puf& p = u.code;
    x86::rm(p, 0x3B, W64, RAX, x86::mem_disp(RSI, N_MEMO));
    const uint64_t weiter = jcc_feld(u, CC_NE);
    x86::rm(p, 0x8B, W64, RCX, fest_mem(u, k(K_GC_ZAEHLER), RCX));
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(RSI, N_STEMPEL));
    const uint64_t alt = jcc_feld(u, CC_NE);
    // The built-in the site reads the callee under, or that its memo names while the code is
    // made, answered here for the simplest arguments (its id tested first); anything else
    // (another built-in in the memo since) takes the routine's entry below, RAX and RSI kept.
    CpBuf ruf;
    mem::cp_init(ruf);
    const uint64_t hier = nativ_vor_ort(name_nr, argc <= 2 ? nativ_memo_jetzt(slot) : 0, this_reg, argc);
    uint64_t hier_fertig = 0;
    if (hier != 0) {
        auto zum_ruf = [&](uint32_t cc) { liste_an(u, ruf, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, O_NATIVE_R), int64_t(hier));
        zum_ruf(CC_NE);
        tiefe_und_stapel(u, R8, 0, 0, zum_ruf);
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RBP, C_NATIVE));
        if (hier == NATIVE_ARRAY_POP) {
            hier_fertig = nativ_pop_hier(u, this_reg, first, slot, ruf);
        } else {
            lade(u, R9, first);
            if (hier >= NATIVE_MATH_FIRST) nativ_zahl_hier(u, hier - NATIVE_MATH_FIRST, first, slot, ruf);
            else nativ_text_hier(u, hier, this_reg, first, ruf);
            hier_fertig = jmp_feld(u);
        }
    }
    for (uint64_t i = 0; i < ruf.len; i++) flicken_hier(u, ruf.ptr[i]);
    mem::cp_free(ruf);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RSI, N_EINGANG));
    nativ_argumente(u, this_reg, first, argc);
    x86::x_call_r(p, R11);
    x86::x_test_rr(u.code, W32, RDX, RDX);
    wache(u, CC_E);
    if (hier != 0) {
        x86::rr(p, 0x89, W64, RAX, RCX);
        flicken_hier(u, hier_fertig);
        speichere(u, a, RCX);
    } else {
        speichere(u, a, RAX);
    }
    *ende = jmp_feld(u);
    flicken_hier(u, weiter);
    flicken_hier(u, alt);
}

// The number word in `wort` as a double in xmm; anything else jumps to a field added to nein.
void nativ_zahl(JitUnit& u, uint32_t wort, uint32_t xmm, CpBuf& nein) {
    Puf& p = u.code;
    x86::x_test_r_imm(p, W8, wort, 1);
    uint64_t satz = jcc_feld(u, CC_E);
    x86::rr(p, 0x89, W64, wort, RDX);
    x86::shift_r_imm(p, EXT_SAR, W64, RDX, 1);
    x86::x_cvtsi2sd_frei(p, xmm, RDX);
    uint64_t da = jmp_feld(u);
    flicken_hier(u, satz);
    x86::x_test_rr(p, W64, wort, wort);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(wort, 0));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NUMBER));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(wort, NUM_BITS));
    x86::x_movq_x_r(p, xmm, RDX);
    flicken_hier(u, da);
    // NaN: the built-in's own path.
    x86::x_ucomisd(p, xmm, xmm);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_P)));
}

// RAX tagged as a small integer; out of range jumps to a field added to nein.
// IMUL by 2^11 overflows exactly when RAX is outside [-2^52, 2^52).
static_assert(val::SMI_MIN == -(int64_t(1) << (63 - NATIV_SKALA)), "the range test's scale fits the small integers");
void nativ_smi(JitUnit& u, CpBuf& nein) {
    Puf& p = u.code;
    x86::rr(p, 0x69, W64, RDX, RAX);  // IMUL RDX, RAX, imm32
    x86::puf_d(p, uint32_t(1) << NATIV_SKALA);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_O)));
    x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
}

// The routine: RAX callee (a built-in), RSI the argument words, RDI this, ECX their count, R11
// the site's slot. It answers RAX the value and EDX 1, or EDX 0 when the executor is to make the
// call. Called with RSP 16-byte aligned less the return address; R12 (frame) and R13 (realm) are
// the unit's own. Each built-in it knows leaves its own entry in the slot's memo as its case
// begins: that entry, called with the same words less R11, takes the level and stack checks and
// goes to the case straight away.
constexpr uint32_t NE_TEXT = 0, NE_FCC = 1, NE_PUSH = 2, NE_POP = 3, NE_ALLGEMEIN = 4, NE_ABS = 5, NE_SQRT = 6,
                   NE_MINMAX = 7, NE_RUNDEN = 8, NE_SUCHE = 9, NE_RE = 10, NE_EXEC = 11, NE_ERSETZEN = 12,
                   NE_ZAHL = 13;
void nativ_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.nativ_rufe.len; i++) flicken(u, u.nativ_rufe.ptr[i], anfang);
    CpBuf nein, ja, allgemein, allgemein_fall;
    mem::cp_init(nein);
    mem::cp_init(ja);
    mem::cp_init(allgemein);
    mem::cp_init(allgemein_fall);
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    // A built-in without a case of its own goes to the executor's general call of built-ins
    // (jh_nativ) where the table has it, else to the site's guard.
    const bool mit_allgemein = k(K_NATIV_RUF) != 0;
    CpBuf& sonst = mit_allgemein ? allgemein : nein;
    // A case whose argument count it does not take, right behind its memo (RAX, RSI, RDI and ECX
    // as the routine took them): the general call, the memo left as it is.
    CpBuf& sonst_fall = mit_allgemein ? allgemein_fall : nein;
    // The memo of case `art`, R10 the callee: its entry (the address field, filled when the
    // entries are emitted), the callee and its stamp; RDX is free here. The case goes on behind.
    uint64_t eingang_feld[NE_ZAHL] = {}, fall[NE_ZAHL] = {};
    auto merken = [&](uint32_t art) {
        const uint8_t lea_rdx_rip[3] = {0x48, 0x8D, 0x15};
        x86::puf_bytes(p, lea_rdx_rip, 3);
        x86::puf_d(p, 0);
        eingang_feld[art] = pos(u) - 4;
        x86::rm(p, 0x89, W64, RDX, x86::mem_disp(R11, N_EINGANG));
        x86::rm(p, 0x89, W64, R10, x86::mem_disp(R11, N_MEMO));
        x86::rm(p, 0x8B, W64, RDX, fest_mem(u, k(K_GC_ZAEHLER), RDX));
        x86::alu_r_imm(p, ALU_ADD, W64, RDX, 1);
        x86::rm(p, 0x89, W64, RDX, x86::mem_disp(R11, N_STEMPEL));
        fall[art] = pos(u);
    };
    // A helper called with the stack aligned: its answer RAX, 0 sending the call to the executor.
    auto helfer = [&](uint32_t eintrag) {
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, eintrag);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_test_rr(p, W64, RAX, RAX);
        nach(nein, CC_E);
        nach(ja, 0xFF);
    };
    x86::rr(p, 0x89, W64, RAX, R10);
    // At the depth limit or with the stack short the built-in's call throws: the executor's.
    tiefe_und_stapel(u, R8, 0, 0, [&](uint32_t cc) { nach(nein, cc); });
    // The built-in running now, as the executor records it (also on the way to its own call).
    x86::rm(p, 0x89, W64, R10, x86::mem_disp(RBP, C_NATIVE));
    x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R10, O_NATIVE_R));
    // Without arguments only pop: the others read their first.
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t ohne_args = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_CHAR_CODE_AT));
    uint64_t zu_cca = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_CHAR_AT));
    uint64_t zu_ca = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_FROM_CHAR_CODE));
    uint64_t zu_fcc = jcc_feld(u, CC_E);
    // push and pop only with their helper there.
    const bool feld = k(K_FELD) != 0;
    uint64_t zu_push = 0, zu_pop = 0, zu_suche = 0;
    if (feld) {
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_ARRAY_PUSH));
        zu_push = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_ARRAY_POP));
        zu_pop = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_STRING_INDEX_OF));
        zu_suche = jcc_feld(u, CC_E);
    }
    // exec and replace: their routines straight, past jh_nativ's dispatch; exec from here.
    const bool mit_re = k(K_RE_RUF) != 0;
    const bool mit_exec = k(K_RE_EXEC) != 0 && k(K_NATIV_FEHL) != 0;
    uint64_t zu_re[2] = {0, 0};
    if (mit_re || mit_exec) {
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_RE_EXEC));
        zu_re[0] = jcc_feld(u, CC_E);
    }
    if (mit_re) {
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_RE_STRING_REPLACE));
        zu_re[1] = jcc_feld(u, CC_E);
    }
    x86::alu_r_imm(p, ALU_SUB, W64, R8, int64_t(NATIVE_MATH_FIRST));
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 8);
    nach(sonst, CC_A);
    x86::rm(p, 0x8B, W64, R9, x86::mem_disp(RSI, 0));
    nativ_zahl(u, R9, 0, nein);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 7);
    uint64_t zu_minmax = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 5);
    uint64_t zu_sqrt = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 0);
    uint64_t zu_abs = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 4);
    nach(sonst, CC_A);  // pow
    merken(NE_RUNDEN);
    // floor, ceil, trunc, round: a small integer, and a double of magnitude 2^52 and more (or an
    // infinity), is integral already and answers itself.
    x86::x_test_r_imm(p, W8, R9, 1);
    uint64_t selbst1 = jcc_feld(u, CC_NE);
    x86::x_movq_r_x(p, R11, 0);
    x86::alu_rr(p, ALU_ADD, W64, R11, R11);
    konst_op(u, uint64_t(0x4330000000000000ull) << 1, [&](const x86::Mem& x) { x86::rm(p, 0x3B, W64, R11, x); });  // CMP R11, [x]
    uint64_t selbst2 = jcc_feld(u, CC_AE);
    x86::x_cvttsd2si(p, RAX, 0);
    x86::x_cvtsi2sd_frei(p, 1, RAX);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 3);
    uint64_t zu_round = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 4);
    uint64_t gestutzt = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 1);
    uint64_t zu_ceil = jcc_feld(u, CC_NE);
    x86::x_ucomisd(p, 0, 1);  // floor: one less when x < trunc(x)
    uint64_t g1 = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_SUB, W64, RAX, 1);
    uint64_t g2 = jmp_feld(u);
    flicken_hier(u, zu_ceil);
    x86::x_ucomisd(p, 1, 0);  // ceil: one more when trunc(x) < x
    uint64_t g3 = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_ADD, W64, RAX, 1);
    for (uint64_t f : {gestutzt, g1, g2, g3}) flicken_hier(u, f);
    // A zero from a negative x (or -0) is -0: the built-in's own path.
    x86::x_test_rr(p, W64, RAX, RAX);
    uint64_t nicht_null = jcc_feld(u, CC_NE);
    x86::x_movq_r_x(p, RDX, 0);
    x86::x_test_rr(p, W64, RDX, RDX);
    nach(nein, CC_S);
    flicken_hier(u, nicht_null);
    nativ_smi(u, nein);
    nach(ja, 0xFF);
    // round: floor(x), one more when x - floor(x) (exact below 2^52) is at least 0.5; a zero from
    // a negative x (or -0) is -0, the built-in's own path.
    flicken_hier(u, zu_round);
    x86::x_ucomisd(p, 0, 1);
    uint64_t r1 = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_SUB, W64, RAX, 1);
    x86::x_cvtsi2sd_frei(p, 1, RAX);
    flicken_hier(u, r1);
    x86::x_movq_r_x(p, R9, 0);
    x86::x_arith_sd(p, SD_SUB, 0, 1);
    konst_op(u, 0x3FE0000000000000ull, [&](const x86::Mem& x) { x86::rm_0f(p, 0x66, 0, 0x2E, 0, x); });  // UCOMISD XMM0, [x] (0.5)
    uint64_t r2 = jcc_feld(u, CC_B);
    x86::alu_r_imm(p, ALU_ADD, W64, RAX, 1);
    flicken_hier(u, r2);
    x86::x_test_rr(p, W64, RAX, RAX);
    uint64_t r3 = jcc_feld(u, CC_NE);
    x86::x_test_rr(p, W64, R9, R9);
    nach(nein, CC_S);
    flicken_hier(u, r3);
    nativ_smi(u, nein);
    nach(ja, 0xFF);
    flicken_hier(u, selbst1);
    flicken_hier(u, selbst2);
    const uint64_t selbst = pos(u);
    x86::rr(p, 0x89, W64, R9, RAX);
    nach(ja, 0xFF);
    // abs: a small integer stays one while in range; a double loses its sign.
    flicken_hier(u, zu_abs);
    merken(NE_ABS);
    x86::x_test_r_imm(p, W8, R9, 1);
    uint64_t abs_d = jcc_feld(u, CC_E);
    x86::rr(p, 0x89, W64, R9, RAX);
    x86::shift_r_imm(p, EXT_SAR, W64, RAX, 1);
    x86::x_test_rr(p, W64, RAX, RAX);
    uint64_t positiv = jcc_feld(u, CC_NS);
    x86::x_neg_r(p, W64, RAX);
    flicken_hier(u, positiv);
    nativ_smi(u, nein);
    nach(ja, 0xFF);
    flicken_hier(u, abs_d);
    x86::x_movq_r_x(p, RAX, 0);
    x86::alu_rr(p, ALU_ADD, W64, RAX, RAX);
    x86::shift_r_imm(p, EXT_SHR, W64, RAX, 1);
    x86::x_movq_x_r(p, 0, RAX);
    uint64_t zu_box1 = jmp_feld(u);
    // sqrt of x > 0 (infinity included): correctly rounded by IEEE 754.
    flicken_hier(u, zu_sqrt);
    merken(NE_SQRT);
    x86::x_movq_r_x(p, RAX, 0);
    x86::x_test_rr(p, W64, RAX, RAX);
    nach(nein, CC_LE);
    x86::x_arith_sd(p, 0x51, 0, 0);
    uint64_t zu_box2 = jmp_feld(u);
    // min and max of two numbers answer one of the words; equal zeros (+0 against -0) go to the
    // built-in's own path.
    flicken_hier(u, zu_minmax);
    merken(NE_MINMAX);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 2);
    nach(sonst_fall, CC_NE);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RSI, 8));
    nativ_zahl(u, R11, 1, nein);
    x86::alu_r_imm(p, ALU_CMP, W64, R8, 8);
    uint64_t zu_max = jcc_feld(u, CC_E);
    x86::x_ucomisd(p, 0, 1);
    uint64_t gleich1 = jcc_feld(u, CC_E);
    flicken(u, jcc_feld(u, CC_B), selbst);
    uint64_t y1 = jmp_feld(u);
    flicken_hier(u, zu_max);
    x86::x_ucomisd(p, 0, 1);
    uint64_t gleich2 = jcc_feld(u, CC_E);
    flicken(u, jcc_feld(u, CC_A), selbst);
    flicken_hier(u, y1);
    x86::rr(p, 0x89, W64, R11, RAX);
    nach(ja, 0xFF);
    flicken_hier(u, gleich1);
    flicken_hier(u, gleich2);
    x86::x_movq_r_x(p, RDX, 0);
    x86::alu_rr(p, ALU_ADD, W64, RDX, RDX);
    nach(nein, CC_E);
    flicken(u, jmp_feld(u), selbst);
    // A double in XMM0: a small integer when integral, in range and not -0, else a new record.
    flicken_hier(u, zu_box1);
    flicken_hier(u, zu_box2);
    x86::x_cvttsd2si(p, RAX, 0);
    x86::x_cvtsi2sd_frei(p, 1, RAX);
    x86::x_ucomisd(p, 0, 1);
    uint64_t b1 = jcc_feld(u, CC_NE);
    uint64_t b2 = jcc_feld(u, CC_P);
    x86::x_test_rr(p, W64, RAX, RAX);
    uint64_t nicht_null2 = jcc_feld(u, CC_NE);
    x86::x_movq_r_x(p, RDX, 0);
    x86::x_test_rr(p, W64, RDX, RDX);
    uint64_t b3 = jcc_feld(u, CC_NE);
    flicken_hier(u, nicht_null2);
    x86::rr(p, 0x69, W64, RDX, RAX);  // IMUL RDX, RAX, imm32
    x86::puf_d(p, uint32_t(1) << NATIV_SKALA);
    uint64_t b4 = jcc_feld(u, CC_O);
    x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));
    nach(ja, 0xFF);
    for (uint64_t f : {b1, b2, b3, b4}) flicken_hier(u, f);
    const uint64_t neu = zahl_satz_inline(u);
    if (neu != 0) liste_an(u, ja, uint32_t(neu));
    x86::x_movq_r_x(p, RSI, 0);
    x86::rr(p, 0x89, W64, R13, RDI);
    helfer(K_ZAHL_BOX);
    // push and pop on a plain dense array: in place where the storage has room (push) or the
    // last element is stored (pop), else the helper answers one value's push and pop (0 when
    // it declines, having done nothing); pop takes no argument and ignores any given.
    if (feld) {
        flicken_hier(u, zu_push);
        merken(NE_PUSH);
        // The appends into room in place (with the collector's fast barrier state at hand), the
        // count kept on the stack meanwhile; what they refuse goes to the helper (one value) or
        // to the general call (several), with the words as the routine took them.
        uint64_t zum_helfer = 0;
        if (k(K_GC_STATUS) != 0) {
            x86::rr(p, 0x89, W64, RSI, R10);
            x86::rr(p, 0x89, W64, RDI, R11);
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, 1);
            const uint64_t mehrere = jcc_feld(u, CC_NE);
            uint64_t wachen = u.wachen.len;
            push_anhaengen(u, false);
            nach(ja, 0xFF);
            wachen_hier(u, wachen);
            x86::rr(p, 0x89, W64, R10, RSI);
            x86::rr(p, 0x89, W64, R11, RDI);
            zum_helfer = jmp_feld(u);
            flicken_hier(u, mehrere);
            x86::x_mov_rr(p, W32, RCX, RCX);
            x86::x_push_r(p, RCX);
            wachen = u.wachen.len;
            push_anhaengen(u, true);
            x86::x_pop_r(p, RCX);
            nach(ja, 0xFF);
            wachen_hier(u, wachen);
            x86::x_pop_r(p, RCX);
            x86::rr(p, 0x89, W64, R10, RSI);
            x86::rr(p, 0x89, W64, R11, RDI);
            x86::rm(p, 0x8B, W64, RAX, x86::mem_disp(RBP, C_NATIVE));
            nach(sonst_fall, 0xFF);
        } else {
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, 1);
            nach(sonst_fall, CC_NE);
        }
        if (zum_helfer != 0) flicken_hier(u, zum_helfer);
        x86::alu_rr(p, ALU_XOR, W32, RCX, RCX);
        uint64_t zu_feld = jmp_feld(u);
        flicken_hier(u, ohne_args);
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_ARRAY_POP));
        nach(sonst, CC_NE);
        flicken_hier(u, zu_pop);
        merken(NE_POP);
        if (k(K_GC_STATUS) != 0) {
            x86::rr(p, 0x89, W64, RDI, R11);
            const uint64_t wachen = u.wachen.len;
            pop_abnehmen(u);
            nach(ja, 0xFF);
            wachen_hier(u, wachen);
            x86::rr(p, 0x89, W64, R11, RDI);
        }
        x86::x_mov_r_imm(p, W32, RCX, 1);
        flicken_hier(u, zu_feld);
        x86::rr(p, 0x89, W64, RSI, RDX);
        x86::rr(p, 0x89, W64, RDI, RSI);
        x86::rr(p, 0x89, W64, R13, RDI);
        helfer(K_FELD);
        // indexOf of a string in a string through the same helper (its op 2 + the argument
        // count); what it declines goes to the general call, the memo kept, with the call's
        // words kept on the stack meanwhile (four words and the helper's pad: aligned).
        flicken_hier(u, zu_suche);
        merken(NE_SUCHE);
        for (uint32_t r : {RAX, RSI, RDI, RCX}) x86::x_push_r(p, r);
        x86::alu_r_imm(p, ALU_ADD, W32, RCX, 2);
        x86::rr(p, 0x89, W64, RSI, RDX);
        x86::rr(p, 0x89, W64, RDI, RSI);
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, K_FELD);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_test_rr(p, W64, RAX, RAX);
        uint64_t abgelehnt_suche = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 32);
        nach(ja, 0xFF);
        flicken_hier(u, abgelehnt_suche);
        for (uint32_t r : {RCX, RDI, RSI, RAX}) x86::x_pop_r(p, r);
        nach(sonst_fall, 0xFF);
    } else {
        flicken_hier(u, ohne_args);
        nach(sonst, 0xFF);
    }
    // Any other built-in: RAX the callee, RSI the argument words, RDI this, ECX their count, as
    // jh_nativ takes them; its answer is the routine's.
    if (mit_allgemein) {
        for (uint64_t i = 0; i < allgemein.len; i++) flicken_hier(u, allgemein.ptr[i]);
        // Function.prototype.call is the executor's: its call fills the site's slot with its target.
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, O_NATIVE_R), int64_t(NATIVE_FUNCTION_CALL));
        nach(nein, CC_E);
        merken(NE_ALLGEMEIN);
        x86::rr(p, 0x89, W64, RSI, R8);
        x86::rr(p, 0x89, W64, RCX, R9);
        x86::rr(p, 0x89, W64, RDI, RCX);
        x86::rr(p, 0x89, W64, RAX, RDX);
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::rr(p, 0x89, W64, R12, RSI);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, K_NATIV_RUF);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_ret(p);
    }
    // exec of its first argument: regexp_exec one level deeper, as the executor counts a
    // built-in's call. Its Result is the answer unless the call failed or script it ran threw or
    // stopped, which jh_nativ_fehl answers.
    if (mit_exec) {
        flicken_hier(u, zu_re[0]);
        zu_re[0] = 0;
        merken(NE_EXEC);
        x86::alu_m_imm(p, ALU_ADD, W32, jit::feld(RBP, K_C_TIEFE), 1);
        x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RSI, 0));
        x86::rr(p, 0x89, W64, RDI, RSI);
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, K_RE_EXEC);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::alu_m_imm(p, ALU_SUB, W32, jit::feld(RBP, K_C_TIEFE), 1);
        x86::x_test_rr(p, W32, RAX, RAX);
        const uint64_t fehl = jcc_feld(u, CC_NE);
        static_assert(interp::ST_NORMAL == 0, "the normal state is 0");
        x86::alu_m_imm(p, ALU_CMP, W32, x86::mem_disp(RBP, int32_t(offsetof(interp::InterpCtx, state))), 0);
        const uint64_t anders = jcc_feld(u, CC_NE);
        x86::rr(p, 0x89, W64, RDX, RAX);
        x86::x_mov_r_imm(p, W32, RDX, int64_t(interp::JIT_NATIV_FERTIG));
        x86::x_ret(p);
        flicken_hier(u, fehl);
        flicken_hier(u, anders);
        x86::rr(p, 0x89, W64, RAX, RSI);
        x86::rr(p, 0x89, W64, R12, RDI);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, K_NATIV_FEHL);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_ret(p);
    }
    // replace of a string by a pattern and a template whose result the memo holds: replace_quick's
    // answer, with RSI, RDI and RCX kept on the stack over it (three words: aligned); anything
    // else to the case below, behind its memo (the site keeps this one), R8 the id again.
    uint64_t ersetzen_sonst[2] = {0, 0};
    if (mit_re && k(K_RE_ERSETZEN) != 0) {
        flicken_hier(u, zu_re[1]);
        merken(NE_ERSETZEN);
        x86::alu_r_imm(p, ALU_CMP, W32, RCX, 2);
        ersetzen_sonst[0] = jcc_feld(u, CC_B);
        for (uint32_t r : {RSI, RDI, RCX}) x86::x_push_r(p, r);
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSI, 8));
        x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RSI, 0));
        x86::rr(p, 0x89, W64, RDI, RSI);
        x86::rr(p, 0x89, W64, R13, RDI);
        ruf_eintrag(u, K_RE_ERSETZEN);
        for (uint32_t r : {RCX, RDI, RSI}) x86::x_pop_r(p, r);
        x86::x_test_rr(p, W64, RAX, RAX);
        const uint64_t unbekannt = jcc_feld(u, CC_E);
        x86::x_mov_r_imm(p, W32, RDX, int64_t(interp::JIT_NATIV_FERTIG));
        x86::x_ret(p);
        flicken_hier(u, unbekannt);
        flicken_hier(u, ersetzen_sonst[0]);
        x86::x_mov_r_imm(p, W32, R8, int64_t(NATIVE_RE_STRING_REPLACE));
        ersetzen_sonst[1] = jmp_feld(u);
        zu_re[1] = 0;
    }
    // replace, and exec while its own case is not there (R8 the id, at least one argument):
    // jh_re_ruf's answer is the routine's.
    if (mit_re) {
        if (zu_re[0] != 0) flicken_hier(u, zu_re[0]);
        if (zu_re[1] != 0) flicken_hier(u, zu_re[1]);
        merken(NE_RE);
        if (ersetzen_sonst[1] != 0) flicken(u, ersetzen_sonst[1], fall[NE_RE]);
        x86::rr(p, 0x89, W64, R8, R9);
        x86::rr(p, 0x89, W64, RCX, R8);
        x86::rr(p, 0x89, W64, RSI, RCX);
        x86::rr(p, 0x89, W64, RDI, RDX);
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::rr(p, 0x89, W64, R12, RSI);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        ruf_eintrag(u, K_RE_RUF);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_ret(p);
    }
    // String.fromCharCode(n) of one small integer: its unit n modulo 2^16 (ToUint16).
    flicken_hier(u, zu_fcc);
    merken(NE_FCC);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 1);
    nach(sonst_fall, CC_NE);
    x86::rm(p, 0x8B, W64, R9, x86::mem_disp(RSI, 0));
    x86::x_test_r_imm(p, W8, R9, 1);
    nach(nein, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, R9, 1);
    x86::rr(p, 0x89, W32, R9, RAX);
    x86::alu_r_imm(p, ALU_AND, W32, RAX, 0xFFFF);
    uint64_t zu_einheit = jmp_feld(u);
    // charAt(i) and charCodeAt(i) of a string with i a small integer inside it.
    flicken_hier(u, zu_ca);
    flicken_hier(u, zu_cca);
    merken(NE_TEXT);
    x86::x_test_r_imm(p, W8, RDI, 1);
    nach(nein, CC_NE);
    x86::x_test_rr(p, W64, RDI, RDI);
    nach(nein, CC_E);
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RDI, 0));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_STRING));
    nach(nein, CC_NE);
    x86::rm(p, 0x8B, W64, R9, x86::mem_disp(RSI, 0));
    x86::x_test_r_imm(p, W8, R9, 1);
    nach(nein, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, R9, 1);
    x86::rm(p, 0x3B, W64, R9, x86::mem_disp(RDI, STR_LEN));
    nach(nein, CC_AE);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RDI, STR_UNITS));
    x86::x_test_rr(p, W64, R11, R11);
    nach(nein, CC_E);
    x86::x_movzx_r_m16(p, RAX, x86::mem_index(R11, R9, 2, UNITS_KOPF));
    x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_CHAR_AT));
    uint64_t als_text = jcc_feld(u, CC_E);
    x86::alu_rr(p, ALU_ADD, W64, RAX, RAX);
    x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
    nach(ja, 0xFF);
    // The one-unit string of unit RAX: the realm's shared one below 256 once made (the built-in
    // makes it the first time).
    flicken_hier(u, als_text);
    flicken_hier(u, zu_einheit);
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(val::STR_UNIT_CACHE));
    nach(nein, CC_AE);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R13, int32_t(offsetof(val::Realm, small_strs))));
    x86::x_test_rr(p, W64, R11, R11);
    nach(nein, CC_E);
    x86::rm(p, 0x8B, W32, RDX, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, len))));
    x86::rr(p, 0x39, W64, RAX, RDX);  // CMP RDX, RAX
    nach(nein, CC_BE);
    x86::rm(p, 0x8B, W32, RDX, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, head))));
    x86::alu_rr(p, ALU_ADD, W64, RDX, RAX);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R11, int32_t(offsetof(gc::GcVec, data))));
    x86::rm(p, 0x8B, W64, RAX, x86::mem_index(R11, RDX, 8, 0));
    x86::x_test_rr(p, W64, RAX, RAX);
    nach(nein, CC_E);
    for (uint64_t i = 0; i < ja.len; i++) flicken_hier(u, ja.ptr[i]);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
    const uint64_t abgelehnt = pos(u);
    x86::alu_rr(p, ALU_XOR, W32, RDX, RDX);
    x86::x_ret(p);
    nein.len = 0;
    // The memo's entries, behind everything that falls through: the routine's start as far as its
    // case, which the memo proves.
    for (uint32_t art = 0; art < NE_ZAHL; art++) {
        if (eingang_feld[art] == 0) continue;
        flicken(u, eingang_feld[art], pos(u));
        tiefe_und_stapel(u, R8, 0, 0, [&](uint32_t cc) { nach(nein, cc); });
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RBP, C_NATIVE));
        // The general call, exec's and replace's do not read the id.
        if (art != NE_ALLGEMEIN && art != NE_EXEC && art != NE_ERSETZEN)
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(RAX, O_NATIVE_R));
        if (art >= NE_ABS && art <= NE_RUNDEN) {
            x86::alu_r_imm(p, ALU_SUB, W64, R8, int64_t(NATIVE_MATH_FIRST));
            x86::rm(p, 0x8B, W64, R9, x86::mem_disp(RSI, 0));
            nativ_zahl(u, R9, 0, nein);
        }
        flicken(u, jmp_feld(u), fall[art]);
    }
    for (uint64_t i = 0; i < nein.len; i++) flicken(u, nein.ptr[i], abgelehnt);
    for (uint64_t i = 0; i < allgemein_fall.len; i++) flicken(u, allgemein_fall.ptr[i], fall[NE_ALLGEMEIN]);
    mem::cp_free(nein);
    mem::cp_free(ja);
    mem::cp_free(allgemein);
    mem::cp_free(allgemein_fall);
}

// After an inline call: the callee frame goes and the call's levels are given back (R8, R9 used).
void rahmen_weg(JitUnit& u, uint32_t ebenen) {
    x86::Puf& p = u.code;
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, RAHMEN);
    x86::alu_m_imm(p, ALU_SUB, W32, feld(RBP, K_C_TIEFE), int64_t(ebenen));
}

// A base class's constructor whose field plan is made (the class record in its slot_b, the plan
// in the record's slot_a): its fresh instance in RDI, an ordinary extensible unwatched object with
// an empty table of the plan's size (4 or 8 slots), takes the plan's table word for word, as
// obj_take_template copies it, outside any collection phase. RAX the callee is kept; RCX, RDX, R8,
// R9 and XMM0 are used. It answers a jump field taken with the fields given; falling through,
// with nothing changed, leaves them to jh_ruf_env.
uint64_t felder_kopieren(JitUnit& u) {
    x86::Puf& p = u.code;
    constexpr int32_t O_PROPS_R = int32_t(offsetof(val::JsObj, props));
    constexpr int32_t O_FLAGS_R = int32_t(offsetof(val::JsObj, flags));
    constexpr int32_t O_SLOT_B = int32_t(offsetof(val::JsObj, slot_b));
    constexpr int32_t O_VER = int32_t(offsetof(val::JsObj, ver));
    constexpr int32_t O_OWN = int32_t(offsetof(val::JsObj, own_seen));
    constexpr int32_t M_COUNT = int32_t(offsetof(val::PropTable, count));
    constexpr int32_t M_USED = int32_t(offsetof(val::PropTable, used));
    constexpr int32_t M_CAP = int32_t(offsetof(val::PropTable, cap));
    static_assert(sizeof(val::JsObj::flags) == 4 && sizeof(val::PropTable::count) == 4 && sizeof(val::PropTable::cap) == 4 &&
                      sizeof(val::JsObj::ver) == 4 && sizeof(val::JsObj::own_seen) == 4 && sizeof(val::PropTable::keys_seen) == 4,
                  "32-bit words");
    static_assert(sizeof(val::PropTable::order) == val::PROP_ORDER_INLINE, "the two sizes keep their order in the header");
    CpBuf nein_liste;
    mem::cp_init(nein_liste);
    auto nein = [&](uint32_t cc) { liste_an(u, nein_liste, uint32_t(jcc_feld(u, cc))); };
    // The word in r an object's record, else a jump taken.
    auto objekt = [&](uint32_t r) {
        x86::x_test_r_imm(p, W8, r, 1);
        nein(CC_NE);
        x86::x_test_rr(p, W64, r, r);
        nein(CC_E);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(r, 0), int64_t(val::TAG_OBJECT));
        nein(CC_NE);
    };
    x86::alu_m_imm(p, ALU_CMP, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap.marking), R8), 0);
    nein(CC_NE);
    // The entry's fields bit (byte 25's 0x10; not an entry that makes an environment, whose maker
    // gives the fields), the callee a base class's constructor made whole (a lazy one keeps its
    // realm in place of its table).
    static_assert(interp::JIT_STELLE_FELDER == 0x1000, "byte 25's 0x10");
    x86::x_test_m_imm(p, W8, x86::mem_disp(RSI, 25), 0x10);
    nein(CC_E);
    x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(RAX, O_FLAGS_R));
    x86::alu_r_imm(p, ALU_AND, W32, RCX, int64_t(val::FN_LAZY | val::FN_CLASS_CTOR | val::FN_DERIVED));
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::FN_CLASS_CTOR));
    nein(CC_NE);
    x86::rm(p, 0x8B, W64, R8, x86::mem_disp(RAX, O_SLOT_B));
    objekt(R8);
    x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R8, O_CLOSURE));
    objekt(R8);
    x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R8, O_PROPS_R));
    x86::x_test_rr(p, W64, R8, R8);
    nein(CC_E);
    // The instance: ordinary, extensible, unwatched, its table empty and of the plan's size.
    x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RDI, O_CLS_R), int64_t(val::CLS_ORDINARY));
    nein(CC_NE);
    x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(RDI, O_FLAGS_R));
    x86::alu_r_imm(p, ALU_AND, W32, RCX, int64_t(val::OBJ_EXTENSIBLE | val::OBJ_WATCHED));
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::OBJ_EXTENSIBLE));
    nein(CC_NE);
    x86::rm(p, 0x8B, W64, R9, x86::mem_disp(RDI, O_PROPS_R));
    x86::x_test_rr(p, W64, R9, R9);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, x86::mem_disp(R9, M_USED), 1);
    nein(CC_NE);
    x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(R9, M_CAP));
    x86::rm(p, 0x3B, W32, RCX, x86::mem_disp(R8, M_CAP));
    nein(CC_NE);
    auto kopie = [&](uint64_t cap) {
        for (int32_t d = 0; d < int32_t(cap * val::PROP_SLOT_WORDS * 8); d += 16) {
            x86::x_movups_x_m(p, 0, x86::mem_disp(R8, d));
            x86::x_movups_m_x(p, x86::mem_disp(R9, d), 0);
        }
    };
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::PROP_ORDER_INLINE));
    const uint64_t acht = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::PROP_MAP_FIRST));
    nein(CC_NE);
    kopie(val::PROP_MAP_FIRST);
    const uint64_t kopiert = jmp_feld(u);
    flicken_hier(u, acht);
    kopie(val::PROP_ORDER_INLINE);
    flicken_hier(u, kopiert);
    // The values came over with the copy: counted as plain barrier stores; the version moves by
    // the keys added.
    x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(R8, M_COUNT));
    x86::rm(p, 0x01, W64, RCX, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap.barrier_count), RDX));
    x86::rm(p, 0x01, W32, RCX, x86::mem_disp(RDI, O_VER));
    // The keys came over too: the instance's own key bits take the template's.
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, O_SLOT_B));
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RCX, O_CLOSURE));
    x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(RCX, O_OWN));
    x86::rm(p, 0x09, W32, RCX, x86::mem_disp(RDI, O_OWN));
    const uint64_t fertig = jmp_feld(u);
    for (uint64_t i = 0; i < nein_liste.len; i++) flicken_hier(u, nein_liste.ptr[i]);
    mem::cp_free(nein_liste);
    return fertig;
}

// The shared part of the call sites of one kind, argument count and count of arguments copied:
// one routine per unit (emitted after the stubs), which each such site calls with RAX the callee,
// RSI its chosen entry, RDI this, R10 the address of the first argument's register and R11 (apply
// and call) the built-in. It answers ZF clear and the call's value in RDX, or ZF set, with nothing
// done, for the site's slow path; a status leaves through the unit's status exit. Its own frame
// keeps RAX and RDI over the budget step, R11, and R10 and the entry over the helpers.
constexpr int32_t R_ARGS = 16, R_NATIV = 24, R_EINTRAG = 32, R_EIGEN = 40;
static_assert((8 + R_EIGEN) % 16 == 0, "the routine's frame keeps the stack aligned for calls");

// The executor's caches must be current for this BcState, the one the code belongs to: its
// word is compared with the collector's counter (ZF set when current), read beside it when the two
// are near enough. RCX is left the collection count; R8 is used.
void caches_vergleichen(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t bc_zahl = u.bc == nullptr ? 0 : reinterpret_cast<uint64_t>(u.bc) + ko(K_BC_GC_ZAHL);
    if (fest_direkt(u, bc_zahl) && fest_direkt(u, k(K_GC_ZAEHLER))) {
        x86::rm(p, 0x8B, W64, RCX, fest_direkt_mem(u, bc_zahl));
        x86::rm(p, 0x3B, W64, RCX, fest_direkt_mem(u, k(K_GC_ZAEHLER)));
        return;
    }
    x86::x_mov_r_imm(p, W64, R8, int64_t(k(K_GC_ZAEHLER)));
    const int64_t abstand = u.bc == nullptr ? int64_t(1) << 40 : int64_t(bc_zahl - k(K_GC_ZAEHLER));
    if (abstand >= -(int64_t(1) << 31) && abstand < (int64_t(1) << 31)) {
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R8, int32_t(abstand)));
    } else {
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RBP, int32_t(offsetof(interp::InterpCtx, bc))));
        x86::rm(p, 0x8B, W64, RCX, feld(RCX, K_BC_GC_ZAHL));
    }
    x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R8, 0));
}

// The callee frame's environment (R11), this (RDI), call flags and strict byte (the site entry's
// words 2 and 3, RSI the entry): in one go when the strict byte and the padding behind it end
// where the position begins.
void rahmen_worte(JitUnit& u) {
    Puf& p = u.code;
    x86::rm(p, 0x89, W64, R11, st_mem(K_F_ENV));
    x86::rm(p, 0x89, W64, RDI, st_mem(K_F_THIS));
    if (ko(K_F_STRICT) == ko(K_F_FLAGS) + 8 && ko(K_F_POS) == ko(K_F_FLAGS) + 16) {
        x86::x_movups_x_m(p, 0, x86::mem_disp(RSI, 16));
        x86::x_movups_m_x(p, st_mem(K_F_FLAGS), 0);
    } else {
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSI, 16));
        x86::rm(p, 0x89, W64, RCX, st_mem(K_F_FLAGS));
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSI, 24));
        x86::rm(p, 0x89, W64, RCX, st_mem(K_F_STRICT));  // the strict byte and its seven of padding
    }
}

void ruf_routine(JitUnit& u, uint32_t schluessel) {
    Puf& p = u.code;
    const uint32_t art = schluessel & 7, argc = (schluessel >> 3) & 511, n = schluessel >> 12;
    const bool neu = art == RUF_NEU, fwd = art == RUF_FWD, callfn = art == RUF_CALLFN;
    const uint32_t ebenen = fwd || callfn ? 2 : 1;  // call levels the call takes
    // A call or callt of no arguments comes without R10 (ruf_ohne_args): the ways that hand the
    // argument address on give the callee's register area, where no word is read.
    const bool ohne_args = ruf_ohne_args(art, argc);
    auto args_adresse = [&]() {
        if (ohne_args) x86::x_lea(p, W64, R10, x86::mem_disp(RSP, RAHMEN_KOPF));
    };
    // The routine's own frame and the callee's are made in one step: until the callee frame is
    // built its words are the routine's scratch, and the routine's own lie RAHMEN above RSP.
    CpBuf fehl, fehl_vor, status, status_vor;
    mem::cp_init(fehl);
    mem::cp_init(fehl_vor);
    mem::cp_init(status);
    mem::cp_init(status_vor);
    CpBuf* fehl_ziel = &fehl;
    auto raus = [&](uint32_t cc) { liste_an(u, *fehl_ziel, uint32_t(jcc_feld(u, cc))); };
    // The memo entry (RSI the entry whose memo the callee is) at treffer_versatz; the search
    // (RSI the slot) jumps there from the start and comes back behind the stack step. The callt
    // routine's object entry (OBJEKT_VERSATZ) goes past the test of this: the memo entry's test
    // comes before the stack step and falls into the object entry there (the search gives its
    // step back before it goes to the memo entry).
    const bool memo = ruf_memo(art), objekt = art == RUF_CALLT;
    const uint64_t anfang = pos(u);
    const uint64_t zur_suche = memo ? jmp_feld(u) : 0;
    const uint64_t zum_anders = memo ? jmp_feld(u) : 0;
    if (memo && (zum_anders + 4 != anfang + treffer_versatz(art) || zum_anders - 1 != anfang + anders_versatz())) u.fehler = 1;
    uint64_t nach_suche = pos(u);
    // RSI the site's slot: its entry for the callee; RDI this (as the site read it, none for
    // call) made what the callee takes.
    auto this_machen = [&]() {
        // this into RDI: an object is kept whatever the callee, anything else as the mode
        // word's bit 0x100 says (TEST dword [RSI + 24], 0x100: the callee takes this unchanged).
        const uint8_t unveraendert[] = {0xF7, 0x46, 24, 0x00, 0x01, 0x00, 0x00};
        if (art == RUF_CALLT || fwd || callfn) {
            uint64_t andere1 = 0, andere2 = 0;
            if (bmi1()) {
                // TZCNT RCX, RDI: CF for the zero word, ZF for bit 0 set (a small integer).
                x86::x_tzcnt_rr(p, W64, RCX, RDI);
                andere1 = jcc_feld(u, CC_BE);
            } else {
                x86::x_test_r_imm(p, W8, RDI, 1);
                andere1 = jcc_feld(u, CC_NE);
                x86::x_test_rr(p, W64, RDI, RDI);
                andere2 = jcc_feld(u, CC_E);
            }
            x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RDI, 0), int64_t(val::TAG_OBJECT));
            uint64_t obj = jcc_feld(u, CC_E);
            flicken_hier(u, andere1);
            if (andere2 != 0) flicken_hier(u, andere2);
            x86::puf_bytes(p, unveraendert, sizeof unveraendert);
            uint64_t behalten = jcc_feld(u, CC_NE);
            // Boxing a primitive is the executor's; the zero word, undefined and null become the
            // global object.
            x86::x_test_r_imm(p, W8, RDI, 1);
            raus(CC_NE);
            x86::x_test_rr(p, W64, RDI, RDI);
            uint64_t glob1 = jcc_feld(u, CC_E);
            x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RDI, 0), int64_t(val::TAG_NULL));
            raus(CC_A);
            flicken_hier(u, glob1);
            x86::rm(p, 0x8B, W64, RDI, feld(R13, K_R_GLOBAL));
            flicken_hier(u, obj);
            flicken_hier(u, behalten);
        } else {
            // undefined, or the global object (CMOVE: the realm's word is always there to read).
            x86::rm(p, 0x8B, W64, RDI, feld(R13, K_R_UNDEF));
            x86::puf_bytes(p, unveraendert, sizeof unveraendert);
            x86::rm_0f(p, 0, 1, 0x40 + CC_E, RDI, feld(R13, K_R_GLOBAL));
        }
    };
    if (objekt) {
        // The memo entry's test of this, before the stack step (its exits have nothing to give
        // back), falls into the object entry.
        fehl_ziel = &fehl_vor;
        this_machen();
        fehl_ziel = &fehl;
        if (pos(u) != anfang + objekt_versatz()) u.fehler = 1;
    }
    // For apply and call R11 is the built-in up to the commit (kept beside the frame only where
    // a helper runs first).
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, R_EIGEN + RAHMEN);
    if (!objekt) nach_suche = pos(u);
    if (!neu && !memo) stelle_suchen(u, &fehl);
    if (!neu && !objekt) this_machen();
    if (k(K_RUF_ENV) == 0) {
        // Without the environment's maker a body that needs one, or a class's fields, is the
        // executor's to call.
        static_assert(interp::JIT_STELLE_ENV == 0x400 && interp::JIT_STELLE_FELDER == 0x1000, "the test names the bits");
        const uint8_t t[] = {0xF7, 0x46, 24, 0x00, 0x14, 0x00, 0x00};  // TEST dword [RSI + 24], 0x1400
        x86::puf_bytes(p, t, sizeof t);
        raus(CC_NE);
    }
    auto caches_pruefen = [&]() {
        caches_vergleichen(u);
        raus(CC_NE);
    };
    if (memo && u.st != nullptr && u.st->memo_wache) {
        // Every collection empties the memos (memos_leeren), and an entry takes one only while
        // the caches are current: a memo the site matched was met since the last collection, so
        // its stamp is the count and the caches are current still (as is a forwarding entry's
        // built-in apply, which is only ever set beside a memo of this count).
    } else if (memo) {
        // The memo holds while its stamp is the collection count. It is given that only while
        // the caches are current (the search below, jit_stelle_fuellen; else a stamp no count
        // reaches), and their word follows the count at every collection: the stamp proves them
        // current too. An empty entry's zero stamp does no harm: its memo matches no callee.
        x86::rm(p, 0x8B, W64, RCX, fest_mem(u, k(K_GC_ZAEHLER), RCX));
        x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(RSI, E_STEMPEL));
        raus(CC_NE);
    } else if (!neu) {
        // A construction's site calls with the caches proved current: by its memo, or tested there.
        caches_pruefen();
    }
    // Depth and native stack, as the executor's direct call checks them. One level is checked
    // as the depth below the limit and raised by an ADD at the commit; two as before, ECX the
    // raised depth for the commit.
    const bool eine_ebene = ebenen == 1;
    tiefe_und_stapel(u, RCX, eine_ebene ? 0 : ebenen, 0, raus);
    // Budget: the step in place; the one that is due is out of line, behind the routine's answer.
    budget_schritt(u, RBP);
    const uint64_t faellig = jcc_feld(u, CC_E);
    const uint64_t commit = pos(u);
    // The slow budget path, emitted where nothing falls into it; it ends at the commit (for two
    // levels with ECX the raised depth).
    auto budget_langsam = [&]() {
        flicken_hier(u, faellig);
        // Only the helpers need the entry and the argument address kept: the common path keeps
        // them in RSI and R10.
        x86::rm(p, 0x89, W64, RSI, x86::mem_disp(RSP, RAHMEN + R_EINTRAG));
        x86::rm(p, 0x89, W64, R10, x86::mem_disp(RSP, RAHMEN + R_ARGS));
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RSP, RAHMEN));
        x86::rm(p, 0x89, W64, RDI, x86::mem_disp(RSP, RAHMEN + 8));
        if (fwd || callfn) x86::rm(p, 0x89, W64, R11, x86::mem_disp(RSP, RAHMEN + R_NATIV));
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::rr(p, 0x89, W64, R12, RSI);
        ruf_eintrag(u, K_RUF_BUDGET);
        x86::x_test_rr(p, W32, RAX, RAX);
        liste_an(u, status_vor, uint32_t(jcc_feld(u, CC_NE)));
        x86::rm(p, 0x8B, W64, RAX, x86::mem_disp(RSP, RAHMEN));
        x86::rm(p, 0x8B, W64, RDI, x86::mem_disp(RSP, RAHMEN + 8));
        // The budget step may have run script that refilled the site: choose the entry again,
        // from the slot the entry chosen at the site lies in.
        x86::rm(p, 0x8B, W64, R10, x86::mem_disp(RSP, RAHMEN + R_ARGS));
        x86::rm(p, 0x8B, W64, RSI, x86::mem_disp(RSP, RAHMEN + R_EINTRAG));
        x86::alu_r_imm(p, ALU_AND, W64, RSI, -int64_t(STELLE_BYTES));
        stelle_suchen(u, &fehl);
        if (fwd || callfn) x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RSP, RAHMEN + R_NATIV));
        if (!eine_ebene) {
            x86::rm(p, 0x8B, W32, RCX, feld(RBP, K_C_TIEFE));
            x86::alu_r_imm(p, ALU_ADD, W32, RCX, int64_t(ebenen));
        }
        flicken(u, jmp_feld(u), commit);
    };
    // Commit: one more level (two for apply and its target) and one more call.
    if (eine_ebene) x86::alu_m_imm(p, ALU_ADD, W32, feld(RBP, K_C_TIEFE), 1);
    else x86::rm(p, 0x89, W32, RCX, feld(RBP, K_C_TIEFE));
    if (fwd || callfn) x86::rm(p, 0x89, W64, R11, x86::mem_disp(RBP, C_NATIVE));
    x86::alu_m_imm(p, ALU_ADD, W64, feld(RBP, K_C_RUFE), 1);
    // The callee frame, at RSP.
    // A construction reads the copy's mode word after the call: only a derived class's
    // constructor, whose entry is copied, has its bit.
    if (neu) x86::x_mov_m_imm(p, W64, x86::mem_disp(RSP, RAHMEN_KOPIE + 24), 0);
    // A forwarding body reads the call's argument words, which stay in this frame's registers
    // until the call returns (fwd_woerter); any other body has none, its word made null by
    // jit_rahmen_fertig from the mode bits the frame takes from the entry.
    // The callee frame's words (rahmen_worte), R11 its environment and RDI its this. The words only the
    // executor reads stay unwritten, as do the global environment, the try count, the BcState and
    // the context (generated code reads the realm's and the context's, RBP): the mode bit the
    // entry's word 2 carries marks the frame for the helpers, which make them
    // (interp::jit_rahmen_fertig).
    // The constant pool and undefined stay unwritten too: generated code reads both from the
    // realm, and jit_rahmen_fertig makes them for the helpers.
    // Up to four arguments, or none, at a call or callt site: an entry whose byte 27 is n + 1
    // (the body takes the n arguments, wants no other register set, and is entered at its fast
    // entry without an environment made for it, jit_stelle_fuellen) takes its own straight way,
    // with no test of the mode bits, to a call of its own; any other entry the tests below.
    const bool schlicht = memo && !fwd && n <= 4;
    uint64_t schlicht_anders = 0;
    if (schlicht) {
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 27), int64_t(n + 1));
        const uint64_t allgemein = jcc_feld(u, CC_NE);
        x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RAX, O_CLOSURE));
        rahmen_worte(u);
        // The arguments word by word: the caller has just stored them one word at a time, and a
        // 16-byte load over two such stores waits for both to leave the store buffer. No word
        // past the n is read or written.
        for (uint32_t i = 0; i < n; i++) {
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R10, int32_t(8 * i)));
            x86::rm(p, 0x89, W64, R8, st_reg(i));
        }
        const uint8_t ruf[] = {0xFF, 0x56, 0x08};  // CALL qword [RSI + 8]: the entry's code
        x86::puf_bytes(p, ruf, sizeof ruf);
        // As behind the call below: a return through the callee's own epilogue (CF set) answers
        // at once; anything else goes on there.
        schlicht_anders = jcc_feld(u, CC_AE);
        x86::alu_m_imm(p, ALU_SUB, W32, feld(RBP, K_C_TIEFE), int64_t(ebenen));
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, RAHMEN + R_EIGEN);
        x86::x_ret(p);
        flicken_hier(u, allgemein);
    }
    // R11 = the callee's environment: its closure's, or for a body that needs its own the one
    // jh_ruf_env makes from this and the arguments. Such a body and a forwarding one take the
    // variant out of line (one test of both mode bits); the first comes back here with R11 made,
    // the second goes its own way to the call (fwd_weg).
    static_assert(interp::JIT_STELLE_ENV == 0x400 && interp::JIT_STELLE_FWD == 0x200 && interp::JIT_STELLE_FELDER == 0x1000,
                  "the tests name the mode bits");
    {
        const uint8_t t[] = {0xF7, 0x46, 24, 0x00, uint8_t(k(K_RUF_ENV) != 0 ? 0x16 : 0x02), 0x00, 0x00};  // TEST dword [RSI + 24], imm
        x86::puf_bytes(p, t, sizeof t);
    }
    const uint64_t zur_variante = jcc_feld(u, CC_NE);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RAX, O_CLOSURE));
    const uint64_t nach_variante = pos(u);
    uint64_t env_fehl = 0;
    // A forwarding body (its parameter count 0, its environment its closure's) takes its own way
    // out of line (fwd_weg), which goes on to the call itself.
    uint64_t zum_fwd = 0, ruf_punkt = 0;
    auto variante = [&]() {
        flicken_hier(u, zur_variante);
        {
            const uint8_t t[] = {0xF7, 0x46, 24, 0x00, 0x02, 0x00, 0x00};  // TEST dword [RSI + 24], 0x200
            static_assert(interp::JIT_STELLE_FWD == 0x200, "the test above names the forwarding bit");
            x86::puf_bytes(p, t, sizeof t);
        }
        zum_fwd = jcc_feld(u, CC_NE);
        uint64_t env_da = 0;
        if (k(K_RUF_ENV) != 0) {
            // A body in an environment of its own, or a class's constructor adding its fields:
            // both through jh_ruf_env, the entry's words copied beside the frame first (the
            // helper may run script that refills the site).
            const uint8_t t[] = {0xF7, 0x46, 24, 0x00, 0x14, 0x00, 0x00};  // TEST dword [RSI + 24], 0x1400
            x86::puf_bytes(p, t, sizeof t);
            uint64_t ohne_env = jcc_feld(u, CC_E);
            uint64_t felder_da = 0;
            if (neu) felder_da = felder_kopieren(u);
            for (int32_t j = 0; j < 4; j++) {
                x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSI, 8 * j));
                x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSP, RAHMEN_KOPIE + 8 * j));
            }
            x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RSP, RAHMEN_KOPIE + 32));
            x86::rm(p, 0x89, W64, RDI, x86::mem_disp(RSP, RAHMEN_KOPIE + 40));
            x86::rr(p, 0x89, W64, RDI, RCX);
            x86::rr(p, 0x89, W64, RAX, RDX);
            if (fwd) {
                x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R12, F_IN_ARGS));
                x86::rm(p, 0x8B, W64, R9, x86::mem_disp(R12, F_IN_ARGC));
            } else {
                args_adresse();
                x86::rm(p, 0x89, W64, R10, x86::mem_disp(RSP, RAHMEN + R_ARGS));
                x86::rr(p, 0x89, W64, R10, R8);
                x86::x_mov_r_imm(p, W64, R9, int64_t(uint64_t(argc) | (neu ? uint64_t(1) << 32 : 0)));
                if (neu) {
                    // The fields bit (byte 25's 0x10) as the count word's bit 33.
                    x86::x_movzx_r_m8(p, R11, x86::mem_disp(RSI, 25));
                    x86::alu_r_imm(p, ALU_AND, W32, R11, 0x10);
                    x86::shift_r_imm(p, EXT_SHL, W64, R11, 29);
                    x86::alu_rr(p, ALU_OR, W64, R9, R11);
                }
            }
            x86::rr(p, 0x89, W64, R13, RDI);
            x86::rr(p, 0x89, W64, R12, RSI);
            ruf_eintrag(u, K_RUF_ENV);
            x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(interp::BC_ENV_FEHLER));
            env_fehl = jcc_feld(u, CC_BE);
            x86::rr(p, 0x89, W64, RAX, R11);
            if (!fwd) x86::rm(p, 0x8B, W64, R10, x86::mem_disp(RSP, RAHMEN + R_ARGS));
            x86::rm(p, 0x8B, W64, RAX, x86::mem_disp(RSP, RAHMEN_KOPIE + 32));
            // The function's environment stays beside the frame: the frame's own may be a block's
            // when the body returns.
            x86::rm(p, 0x89, W64, R11, x86::mem_disp(RSP, RAHMEN_KOPIE + 32));
            x86::rm(p, 0x8B, W64, RDI, x86::mem_disp(RSP, RAHMEN_KOPIE + 40));
            x86::x_lea(p, W64, RSI, x86::mem_disp(RSP, RAHMEN_KOPIE));
            env_da = jmp_feld(u);
            flicken_hier(u, ohne_env);
            if (felder_da != 0) flicken_hier(u, felder_da);
        }
        x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RAX, O_CLOSURE));
        if (env_da != 0) flicken_hier(u, env_da);
        flicken(u, jmp_feld(u), nach_variante);
    };
    // The words a forwarding body reads beside its frame: the call's arguments (or the run's own
    // for fwdapply), their count, the callee and no arguments object yet.
    auto fwd_woerter = [&]() {
        if (fwd) {
            // The run's own arguments go on to a forwarding target.
            x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R12, F_IN_ARGS));
            x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSP, F_IN_ARGS));
            x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R12, F_IN_ARGC));
            x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSP, F_IN_ARGC));
        } else {
            args_adresse();
            x86::rm(p, 0x89, W64, R10, x86::mem_disp(RSP, F_IN_ARGS));
            x86::x_mov_m_imm(p, W64, x86::mem_disp(RSP, F_IN_ARGC), int64_t(argc));
        }
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RSP, F_CALLEE));
        x86::x_mov_m_imm(p, W64, x86::mem_disp(RSP, F_ARGS_OBJ), 0);
    };
    rahmen_worte(u);
    // XMM1 = undefined twice, for the ways that set registers undefined.
    auto undef_paar = [&]() {
        x86::x_movsd_x_m(p, 1, feld(R13, K_R_UNDEF));
        x86::x_punpcklqdq(p, 1, 1);
    };
    // Registers 0-7 undefined, then the arguments, min(C, parameter count) of them (the count
    // is the mode word's third byte), then registers 8 up to the count the entry gives. With
    // up to four arguments a callee taking them all (the common case) gets each register once
    // and no test per argument; the arguments are below register 8 there, so the order of the
    // stores does not matter.
    const bool direkt = n != 0 && n <= 4;
    CpBuf vorbei, fwd_fertig;
    mem::cp_init(vorbei);
    mem::cp_init(fwd_fertig);
    // Registers 8 up to the count in pairs from XMM1; an odd count also writes the register at
    // the count, which the callee does not use and the frame's 64 hold.
    static_assert(RUF_REGS % 2 == 0, "pairs stay inside the register area");
    auto register_8_an = [&]() {
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 28), 8);
        uint64_t wenig = jcc_feld(u, CC_BE);
        x86::x_mov_r_imm(p, W32, RCX, 8);
        const uint64_t schleife = pos(u);
        x86::x_movups_m_x(p, x86::mem_index(RSP, RCX, 8, RAHMEN_KOPF), 1);
        x86::alu_r_imm(p, ALU_ADD, W32, RCX, 2);
        x86::rm(p, 0x3A, W8, RCX, x86::mem_disp(RSI, 28));  // CMP CL, byte 28
        flicken(u, jcc_feld(u, CC_B), schleife);
        flicken_hier(u, wenig);
    };
    // Registers i .. 7 undefined: one word to an even register, then pairs from XMM1.
    auto undef_ab = [&](uint32_t i) {
        if ((i & 1) != 0) x86::x_movsd_m_x(p, st_reg(i++), 1);
        for (; i < 8; i += 2) x86::x_movups_m_x(p, st_reg(i), 1);
    };
    // The copy of min(C, parameter count) arguments with a test each, for i = 0 .. n - 1.
    auto mit_tests = [&]() {
        for (uint32_t i = 0; i < n; i++) {
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(i));
            liste_an(u, vorbei, uint32_t(jcc_feld(u, CC_BE)));
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R10, int32_t(8 * i)));
            x86::rm(p, 0x89, W64, R8, st_reg(i));
        }
        for (uint64_t i = 0; i < vorbei.len; i++) flicken_hier(u, vorbei.ptr[i]);
        vorbei.len = 0;
    };
    // With the direct copy, a callee taking fewer parameters is out of line (weniger_pfad).
    // A callee that reads no register before writing it past the arguments copied (the count
    // of registers it wants undefined is at most n) needs none set.
    // The entry's byte 27 is n + 1 when the callee takes those n arguments and wants no register
    // set past them (jit_stelle_fuellen): then the copy is all, and any other entry takes the
    // tests out of line (direkt_pfad).
    uint64_t weniger = 0, alle_da = 0, gefuellt = 0, zum_direkt = 0;
    auto direkt_kopie = [&]() {
        for (uint32_t i = 0; i < n; i++) {
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R10, int32_t(8 * i)));
            x86::rm(p, 0x89, W64, R8, st_reg(i));
        }
    };
    // Behind the straight way's test byte 27 is known not to be n + 1 (a variant's entry never
    // has it): the tests of direkt_pfad in place, and a call of no arguments sets the registers
    // its entry asks for without testing their count for 0 first.
    uint64_t zu_da = 0;
    if (direkt && schlicht) {
        x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RSI, 26));
        x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(n));
        weniger = jcc_feld(u, CC_B);
        direkt_kopie();
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 28), int64_t(n));
        zu_da = jcc_feld(u, CC_BE);
        undef_paar();
        undef_ab(n);
        alle_da = pos(u);
        register_8_an();
    } else if (direkt) {
        static_assert(RUF_REGS + 1 < 256, "the argument count and one fit byte 27");
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 27), int64_t(n + 1));
        zum_direkt = jcc_feld(u, CC_NE);
        direkt_kopie();
    } else {
        if (n == 0 && !fwd && !schlicht) {
            x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 28), 0);
            gefuellt = jcc_feld(u, CC_E);
        }
        uint64_t ohne_fuellen = 0;
        if (fwd) {
            // A target of k <= 4 parameters that wants no other register set (byte 27 is k + 1,
            // jit_stelle_fuellen), given at least k arguments: the k words and nothing else.
            x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RSI, 27));
            x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
            const uint64_t allgemein = jcc_feld(u, CC_B);
            x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R12, F_IN_ARGC));
            const uint64_t zu_wenig = jcc_feld(u, CC_A);
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R12, F_IN_ARGS));
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, 2);
            const uint64_t unter_zwei = jcc_feld(u, CC_B);
            const uint64_t zwei = jcc_feld(u, CC_E);
            x86::x_movups_x_m(p, 0, x86::mem_disp(R8, 0));
            x86::x_movups_m_x(p, st_reg(0), 0);
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, 3);
            const uint64_t vier = jcc_feld(u, CC_NE);
            x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R8, 16));
            x86::rm(p, 0x89, W64, R11, st_reg(2));
            liste_an(u, fwd_fertig, uint32_t(jmp_feld(u)));
            flicken_hier(u, vier);
            x86::x_movups_x_m(p, 0, x86::mem_disp(R8, 16));
            x86::x_movups_m_x(p, st_reg(2), 0);
            liste_an(u, fwd_fertig, uint32_t(jmp_feld(u)));
            flicken_hier(u, zwei);
            x86::x_movups_x_m(p, 0, x86::mem_disp(R8, 0));
            x86::x_movups_m_x(p, st_reg(0), 0);
            liste_an(u, fwd_fertig, uint32_t(jmp_feld(u)));
            flicken_hier(u, unter_zwei);
            x86::x_test_rr(p, W32, RCX, RCX);
            liste_an(u, fwd_fertig, uint32_t(jcc_feld(u, CC_E)));
            x86::rm(p, 0x8B, W64, R11, x86::mem_disp(R8, 0));
            x86::rm(p, 0x89, W64, R11, st_reg(0));
            liste_an(u, fwd_fertig, uint32_t(jmp_feld(u)));
            flicken_hier(u, allgemein);
            flicken_hier(u, zu_wenig);
            // The arguments copied, min(the run's argument count, parameter count), cover every
            // register the entry asks for: none is set first.
            x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RSI, 28));
            x86::rm(p, 0x3A, W8, RCX, x86::mem_disp(RSI, 26));  // CMP CL, byte 26
            const uint64_t mehr = jcc_feld(u, CC_A);
            x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R12, F_IN_ARGC));
            ohne_fuellen = jcc_feld(u, CC_BE);
            flicken_hier(u, mehr);
        }
        undef_paar();
        undef_ab(0);
        register_8_an();
        if (ohne_fuellen != 0) flicken_hier(u, ohne_fuellen);
        if (fwd || n != 0) x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RSI, 26));
        if (fwd) {
            // min(the run's argument count, parameter count, 32) words from the run's arguments.
            x86::rm(p, 0x8B, W64, R9, x86::mem_disp(R12, F_IN_ARGC));
            x86::rr(p, 0x39, W64, RCX, R9);  // CMP R9, RCX
            x86::x_cmov_rr(p, CC_B, W64, RCX, R9);
            x86::alu_r_imm(p, ALU_CMP, W64, RCX, RUF_REGS);
            liste_an(u, vorbei, uint32_t(jcc_feld(u, CC_A)));  // not reached: parameters fit the registers
            // Two words at a time while two are left, then the odd one: no word past the
            // count is read or written.
            x86::rm(p, 0x8B, W64, R8, x86::mem_disp(R12, F_IN_ARGS));
            x86::alu_rr(p, ALU_XOR, W32, R10, R10);
            x86::x_lea(p, W64, R9, x86::mem_disp(RCX, -1));
            const uint64_t zur_pruefung = jmp_feld(u);
            const uint64_t paar = pos(u);
            x86::x_movups_x_m(p, 0, x86::mem_index(R8, R10, 8, 0));
            x86::x_movups_m_x(p, x86::mem_index(RSP, R10, 8, RAHMEN_KOPF), 0);
            x86::alu_r_imm(p, ALU_ADD, W64, R10, 2);
            flicken_hier(u, zur_pruefung);
            x86::rr(p, 0x39, W64, R9, R10);  // CMP R10, R9: signed, R9 is -1 for no word
            flicken(u, jcc_feld(u, CC_L), paar);
            x86::rr(p, 0x39, W64, RCX, R10);  // CMP R10, RCX
            liste_an(u, vorbei, uint32_t(jcc_feld(u, CC_AE)));
            x86::rm(p, 0x8B, W64, R11, x86::mem_index(R8, R10, 8, 0));
            x86::rm(p, 0x89, W64, R11, x86::mem_index(RSP, R10, 8, RAHMEN_KOPF));
        }
        mit_tests();
    }
    if (gefuellt != 0) flicken_hier(u, gefuellt);
    if (zu_da != 0) flicken_hier(u, zu_da);
    for (uint64_t i = 0; i < fwd_fertig.len; i++) flicken_hier(u, fwd_fertig.ptr[i]);
    mem::cp_free(fwd_fertig);
    const uint64_t argumente_da = pos(u);
    auto direkt_pfad = [&]() {
        if (!direkt || schlicht) return;
        flicken_hier(u, zum_direkt);
        x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RSI, 26));
        x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(n));
        weniger = jcc_feld(u, CC_B);
        direkt_kopie();
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 28), int64_t(n));
        flicken(u, jcc_feld(u, CC_BE), argumente_da);
        undef_paar();
        undef_ab(n);
        alle_da = pos(u);
        register_8_an();
        flicken(u, jmp_feld(u), argumente_da);
    };
    auto weniger_pfad = [&]() {
        if (!direkt) return;
        flicken_hier(u, weniger);
        undef_paar();
        undef_ab(0);
        mit_tests();
        flicken(u, jmp_feld(u), alle_da);
    };
    // The forwarding body's way: its words, the frame, and the registers it asks for set to
    // undefined (it takes no parameters, so no argument is copied), then the call.
    auto fwd_weg = [&]() {
        flicken_hier(u, zum_fwd);
        x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RAX, O_CLOSURE));
        fwd_woerter();
        rahmen_worte(u);
        // A body whose facts are known sets its own registers (byte 28 is 0).
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 28), 0);
        flicken(u, jcc_feld(u, CC_E), ruf_punkt);
        undef_paar();
        undef_ab(0);
        register_8_an();
        flicken(u, jmp_feld(u), ruf_punkt);
    };
    // The callee's second entry, which finds its frame at RSP and its registers behind it: R13
    // to R15 stay as they are.
    ruf_punkt = pos(u);
    {
        const uint8_t ruf[] = {0xFF, 0x56, 0x08};  // CALL qword [RSI + 8]: the entry's code
        x86::puf_bytes(p, ruf, sizeof ruf);
    }
    // A callee that returned through its own return comes back with CF set (epilog) and the
    // call's value in RDX only (its frame's result word stays unwritten); the result word is
    // W_RUECKGABE then.
    static_assert((W_RUECKGABE & 3) == 1, "the return's result word");
    uint64_t mit_rdx = 0;
    if (!neu) {
        // Here the routine's own frame goes with the callee's in one step, and the routine
        // answers at once: the ADD leaves ZF clear, as RSP is never 0.
        uint64_t anders = jcc_feld(u, CC_AE);
        x86::alu_m_imm(p, ALU_SUB, W32, feld(RBP, K_C_TIEFE), int64_t(ebenen));
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, RAHMEN + R_EIGEN);
        x86::x_ret(p);
        flicken_hier(u, anders);
        if (schlicht_anders != 0) flicken_hier(u, schlicht_anders);
        if (zum_anders != 0) flicken_hier(u, zum_anders);
        x86::rr(p, 0x89, W64, RAX, RCX);
    } else {
        // CF set: a return (ZF clear) or a halt (ZF set) with no result word, out of line.
        mit_rdx = jcc_feld(u, CC_B);
        x86::rr(p, 0x89, W64, RAX, RCX);
    }
    // A callee that left at a position is finished by the executor; one that ended (halt) left
    // its value in the frame.
    x86::shift_r_imm(p, EXT_SHR, W64, RAX, 62);
    uint64_t fertig = jcc_feld(u, CC_NE);
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, RSP, RSI);
    x86::rr(p, 0x89, W64, RCX, RDX);
    ruf_eintrag(u, K_RUMPF_WEITER);
    x86::rr(p, 0x89, W64, RAX, RCX);
    flicken_hier(u, fertig);
    x86::rm(p, 0x8B, W64, RDX, st_mem(K_F_ERGEBNIS));
    // The object a construction answers unless the body returned one: the fresh object, or for
    // a derived class the this of its environment, which super may have replaced.
    auto neu_objekt = [&]() {
        x86::rm(p, 0x8B, W64, R10, st_mem(K_F_THIS));
        const uint8_t t[] = {0xF7, 0x84, 0x24, 0, 0, 0, 0, 0x00, 0x08, 0x00, 0x00};  // TEST dword [RSP + d32], 0x800
        static_assert(interp::JIT_STELLE_ABGELEITET == 0x800, "the test above names the derived bit");
        x86::puf_bytes(p, t, 3);
        const int32_t d = RAHMEN_KOPIE + 24;
        const uint8_t dd[4] = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
        x86::puf_bytes(p, dd, 4);
        x86::puf_bytes(p, t + 7, 4);
        uint64_t basis = jcc_feld(u, CC_E);
        x86::rm(p, 0x8B, W64, R10, x86::mem_disp(RSP, RAHMEN_KOPIE + 32));
        x86::rm(p, 0x8B, W64, R10, x86::mem_disp(R10, O_ENV_THIS));
        flicken_hier(u, basis);
    };
    if (neu) neu_objekt();
    rahmen_weg(u, ebenen);
    x86::x_test_rr(p, W64, RCX, RCX);
    uint64_t ausnahme = jcc_feld(u, CC_S);
    x86::x_test_r_imm(p, W8, RCX, 2);
    uint64_t ohne_wert = jcc_feld(u, CC_NE);
    const uint64_t mit_wert = pos(u);  // RDX the returned value, R10 a construction's object
    uint64_t kein_objekt[3] = {0, 0, 0};
    if (neu) {
        // A construction answers what the body returned only when that is an object.
        x86::x_test_r_imm(p, W8, RDX, 1);
        kein_objekt[0] = jcc_feld(u, CC_NE);
        x86::x_test_rr(p, W64, RDX, RDX);
        kein_objekt[1] = jcc_feld(u, CC_E);
        x86::rm(p, 0x8B, W64, R8, x86::mem_disp(RDX, 0));
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(val::TAG_OBJECT));
        kein_objekt[2] = jcc_feld(u, CC_NE);
    }
    uint64_t ende1 = jmp_feld(u);
    flicken_hier(u, ohne_wert);
    for (uint64_t f : kein_objekt)
        if (f != 0) flicken_hier(u, f);
    if (neu) x86::rr(p, 0x89, W64, R10, RDX);
    else x86::rm(p, 0x8B, W64, RDX, feld(R13, K_R_UNDEF));
    uint64_t ende2 = jmp_feld(u);
    if (mit_rdx != 0) {
        // A construction's body that returned (its value in RDX, tested as any) or ended (the
        // object made).
        flicken_hier(u, mit_rdx);
        const uint64_t halt = jcc_feld(u, CC_E);
        neu_objekt();
        rahmen_weg(u, ebenen);
        flicken(u, jmp_feld(u), mit_wert);
        // A body that ended answers the object made at once (the commonest construction's end),
        // as the way without a value below does; the ADD leaves ZF clear.
        flicken_hier(u, halt);
        neu_objekt();
        rahmen_weg(u, ebenen);
        x86::rr(p, 0x89, W64, R10, RDX);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN);
        x86::x_ret(p);
    }
    flicken_hier(u, ausnahme);
    if (k(K_RUF_STOPP) != 0) {
        // A callee that stopped may have returned through the executor's completion.
        x86::x_movzx_r8(p, W32, RAX, RCX);
        x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
        uint64_t fehler = jcc_feld(u, CC_NE);
        if (neu) x86::rm(p, 0x89, W64, R10, x86::mem_disp(RSP, 8));
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::rr(p, 0x89, W64, R12, RSI);
        ruf_eintrag(u, K_RUF_STOPP);
        x86::x_mov_r_imm(p, W32, RCX, 1);
        x86::x_test_rr(p, W32, RAX, RAX);
        uint64_t wurf = jcc_feld(u, CC_E);
        x86::rm(p, 0x8B, W64, RDX, feld(R12, K_F_ERGEBNIS));
        if (neu) x86::rm(p, 0x8B, W64, R10, x86::mem_disp(RSP, 8));
        flicken(u, jmp_feld(u), mit_wert);
        flicken_hier(u, fehler);
        flicken_hier(u, wurf);
    }
    x86::rm(p, 0x8B, W64, RDX, feld(R13, K_R_UNDEF));
    x86::rm(p, 0x89, W64, RDX, feld(R12, K_F_ERGEBNIS));
    x86::x_movzx_r8(p, W32, RAX, RCX);
    liste_an(u, status, uint32_t(jmp_feld(u)));
    flicken_hier(u, ende1);
    flicken_hier(u, ende2);
    // RSP is never 0: the ADD leaves ZF clear, the call's answer.
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN);
    x86::x_ret(p);
    budget_langsam();
    variante();
    fwd_weg();
    direkt_pfad();
    weniger_pfad();
    mem::cp_free(vorbei);
    if (env_fehl != 0) {
        // Making the environment threw (status 1) or failed (2): the call's level and frame go,
        // and the caller leaves with that status.
        flicken_hier(u, env_fehl);
        rahmen_weg(u, ebenen);
        x86::rm(p, 0x8B, W64, RDX, feld(R13, K_R_UNDEF));
        x86::rm(p, 0x89, W64, RDX, feld(R12, K_F_ERGEBNIS));
        liste_an(u, status, uint32_t(jmp_feld(u)));
    }
    if (memo) {
        // The search: the entry for the callee's node takes the callee as its memo.
        flicken_hier(u, zur_suche);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, R_EIGEN + RAHMEN);
        // A slot with an overflow (made by the slow path, interp::jit_ueber_gruppe) takes no
        // more entries: the callees its entries miss fill the group of their node there, so the
        // group is searched first and the slot's entries after it (R8 keeps the slot). A node
        // lies in one of the two. The site only ever gives the routine its slot.
        CpBuf ueber;  // the jumps to the entry found
        mem::cp_init(ueber);
        uint64_t nur_stelle = 0;
        CpBuf gruppe_fehl;
        mem::cp_init(gruppe_fehl);
        if (!fwd) {
            static_assert(interp::JIT_UEBER_GRUPPEN == 32 && STELLE_BYTES == 512, "five bits of group, nine of slot");
            x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RSI, int32_t(8 * interp::JIT_STELLE_UEBER)));
            x86::x_test_rr(p, W64, RDX, RDX);
            nur_stelle = jcc_feld(u, CC_E);
            x86::rr(p, 0x89, W64, RSI, R8);
            x86::rr(p, 0x89, W64, RDX, RSI);
            x86::rm(p, 0x8B, W32, RCX, x86::mem_disp(RAX, O_NODE));
            x86::x_mov_r_imm(p, W32, RDX, int64_t(interp::JIT_UEBER_MISCH));
            x86::x_imul_rr(p, W32, RCX, RDX);
            x86::shift_r_imm(p, EXT_SHR, W32, RCX, 27);
            x86::shift_r_imm(p, EXT_SHL, W32, RCX, 9);
            x86::alu_rr(p, ALU_ADD, W64, RSI, RCX);
            stelle_suchen(u, &gruppe_fehl);
            liste_an(u, ueber, uint32_t(jmp_feld(u)));
            for (uint64_t i = 0; i < gruppe_fehl.len; i++) flicken_hier(u, gruppe_fehl.ptr[i]);
            x86::rr(p, 0x89, W64, R8, RSI);
            stelle_suchen(u, &fehl);
            liste_an(u, ueber, uint32_t(jmp_feld(u)));
            flicken_hier(u, nur_stelle);
        }
        mem::cp_free(gruppe_fehl);
        stelle_suchen(u, &fehl);
        const uint64_t gefunden = pos(u);
        for (uint64_t i = 0; i < ueber.len; i++) flicken(u, ueber.ptr[i], gefunden);
        caches_pruefen();
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RSI, E_MEMO));
        x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSI, E_STEMPEL));
        // A forwarding site came here through its full test of the built-in apply (R11).
        if (fwd) x86::rm(p, 0x89, W64, R11, x86::mem_disp(RSI, E_APPLY));
        if (objekt) x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN + RAHMEN);
        flicken(u, jmp_feld(u), nach_suche);
        mem::cp_free(ueber);
    }
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN + RAHMEN);
    for (uint64_t i = 0; i < fehl_vor.len; i++) flicken_hier(u, fehl_vor.ptr[i]);
    x86::x_cmp_rr(p, W32, RAX, RAX);
    x86::x_ret(p);
    // A status drops the site's return address too.
    for (uint64_t i = 0; i < status.len; i++) flicken_hier(u, status.ptr[i]);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN + 8);
    zum_status_jmp(u);
    if (status_vor.len != 0) {
        for (uint64_t i = 0; i < status_vor.len; i++) flicken_hier(u, status_vor.ptr[i]);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, R_EIGEN + RAHMEN + 8);
        zum_status_jmp(u);
    }
    mem::cp_free(fehl);
    mem::cp_free(fehl_vor);
    mem::cp_free(status);
    mem::cp_free(status_vor);
}

// The helper-then-cold routines of the unit's second chances, an earlier unit's where the state
// holds it: EDX the instruction word, ECX its immediate, R8D the next position, as the cold-call
// tail takes them. The helper's arguments come from them (the position is next - 2, registers a
// and b from the word); when the helper refuses, the cold-call tail runs the instruction, as if
// the site had called it.
void hk_routinen(JitUnit& u) {
    Puf& p = u.code;
    static constexpr uint32_t EINTRAG[HK_ARTEN] = {K_EIGENSCHAFT, K_ANFUEGEN, K_NAME_SCHREIBEN};
    uint64_t anfang[HK_ARTEN] = {};
    for (uint64_t i = 0; i + 1 < u.hk_rufe.len; i += 2) {
        const uint32_t art = u.hk_rufe.ptr[i + 1];
        if (art >= HK_ARTEN) {
            u.fehler = 1;
            continue;
        }
        if (anfang[art] == 0 && bib_nutzen(u, u.hk_rufe.ptr + i, 1, 2, BIB_HELFER_KALT + art)) continue;
        if (anfang[art] == 0) {
            anfang[art] = pos(u) + 1;
            bib_merken(u, BIB_HELFER_KALT + art, pos(u));
            for (uint32_t r : {RDX, RCX, R8}) x86::x_push_r(p, r);  // also aligns the stack for the call
            x86::x_mov_rr(p, W32, R10, RDX);
            x86::shift_r_imm(p, EXT_SHR, W32, R10, 8);
            x86::alu_r_imm(p, ALU_AND, W32, R10, 255);  // a
            x86::x_mov_rr(p, W32, R11, RDX);
            x86::shift_r_imm(p, EXT_SHR, W32, R11, 16);
            x86::alu_r_imm(p, ALU_AND, W32, R11, 255);  // b
            x86::x_mov_rr(p, W32, RDX, R8);
            x86::alu_r_imm(p, ALU_SUB, W32, RDX, 2);  // the position
            if (art == HK_STNAME) {
                x86::rm(p, 0x8B, W64, R8, x86::mem_index(RBX, R11, 8, -REGS_VERSATZ));
            } else {
                x86::x_mov_rr(p, W32, R8, RCX);  // the key
                if (art == HK_GETP) {
                    x86::rm(p, 0x8B, W64, RCX, x86::mem_index(RBX, R11, 8, -REGS_VERSATZ));
                    x86::x_lea(p, W64, R9, x86::mem_index(RBX, R10, 8, -REGS_VERSATZ));
                } else {
                    x86::rm(p, 0x8B, W64, RCX, x86::mem_index(RBX, R10, 8, -REGS_VERSATZ));
                    x86::rm(p, 0x8B, W64, R9, x86::mem_index(RBX, R11, 8, -REGS_VERSATZ));
                }
            }
            x86::rr(p, 0x89, W64, R13, RDI);
            x86::rr(p, 0x89, W64, R12, RSI);
            ruf_eintrag(u, EINTRAG[art]);
            for (uint32_t r : {R8, RCX, RDX}) x86::x_pop_r(p, r);
            x86::x_test_rr(p, W32, RAX, RAX);
            const uint64_t kalt = jcc_feld(u, CC_E);
            x86::x_ret(p);
            flicken_hier(u, kalt);
            const uint8_t sprung[5] = {0xE9, 0, 0, 0, 0};
            x86::puf_bytes(p, sprung, 5);
            liste_an(u, u.kalt_rufe, uint32_t(pos(u) - 4));
            liste_an(u, u.kalt_rufe, KALT_HANDLER);
        }
        flicken(u, u.hk_rufe.ptr[i], anfang[art] - 1);
    }
}

// The call routines of the unit's sites, one per key: an earlier unit's when the state holds it,
// else emitted here (and shared while the state has a place for its key).
void ruf_routinen(JitUnit& u) {
    CpBuf da;  // pairs (key, code offset) of the routines emitted here
    mem::cp_init(da);
    for (uint64_t i = 0; i + 1 < u.ruf_rufe.len; i += 2) {
        const uint32_t s = u.ruf_rufe.ptr[i + 1] & ~(TREFFER_BIT | OBJEKT_BIT | ANDERS_BIT);
        const uint32_t versatz = (u.ruf_rufe.ptr[i + 1] & ANDERS_BIT) != 0    ? anders_versatz()
                                 : (u.ruf_rufe.ptr[i + 1] & OBJEKT_BIT) != 0  ? objekt_versatz()
                                 : (u.ruf_rufe.ptr[i + 1] & TREFFER_BIT) != 0 ? treffer_versatz(s & 7)
                                                                               : 0;
        uint32_t platz = BIB_RUF_PLAETZE;
        if (u.st != nullptr) {
            for (uint32_t j = 0; j < BIB_RUF_PLAETZE && platz == BIB_RUF_PLAETZE; j++)
                if (u.st->bib_ruf_key[j] == s + 1) platz = j;
            if (platz != BIB_RUF_PLAETZE && bib_nutzen(u, u.ruf_rufe.ptr + i, 1, 2, BIB_RUF + platz, versatz)) continue;
        }
        uint64_t ziel = UINT64_MAX;
        for (uint64_t j = 0; j + 1 < da.len && ziel == UINT64_MAX; j += 2)
            if (da.ptr[j] == s) ziel = da.ptr[j + 1];
        if (ziel == UINT64_MAX) {
            ziel = pos(u);
            liste_an(u, da, s);
            liste_an(u, da, uint32_t(ziel));
            ruf_routine(u, s);
            if (u.st != nullptr && platz == BIB_RUF_PLAETZE) {
                for (uint32_t j = 0; j < BIB_RUF_PLAETZE && platz == BIB_RUF_PLAETZE; j++)
                    if (u.st->bib_ruf_key[j] == 0) platz = j;
                if (platz != BIB_RUF_PLAETZE) u.st->bib_ruf_key[platz] = s + 1;
            }
            if (platz != BIB_RUF_PLAETZE) bib_merken(u, BIB_RUF + platz, ziel);
        }
        flicken(u, u.ruf_rufe.ptr[i], ziel + versatz);
    }
    mem::cp_free(da);
}

// The memo words of a site's further entries after the first one missed (weiter, its jump field,
// 0 when the code falls through to them): RAX the callee, RSI the slot; a match steps RSI to its
// entry and goes to ziel, or with zu_ziel given to a jump field added there. Answers the jump
// field taken when none holds the callee.
uint64_t memo_weitere_wege(JitUnit& u, uint64_t weiter, uint64_t ziel, CpBuf* zu_ziel = nullptr) {
    for (uint32_t i = 1; i < MEMO_WEGE; i++) {
        if (weiter != 0) flicken_hier(u, weiter);
        x86::rm(u.code, 0x3B, W64, RAX, x86::mem_disp(RSI, int32_t(EINTRAG_BYTES * i) + E_MEMO));
        weiter = jcc_feld(u, CC_NE);
        x86::alu_r_imm(u.code, ALU_ADD, W64, RSI, int64_t(EINTRAG_BYTES * i));
        if (zu_ziel != nullptr) liste_an(u, *zu_ziel, uint32_t(jmp_feld(u)));
        else flicken(u, jmp_feld(u), ziel);
    }
    return weiter;
}

// ---- Callees run at the call site
//
// A call or callt whose executor calls met one script function (the site's immediate, see
// bc::CALL_SEEN_MANY) whose fast entry's body is short and plain: it returns a chain of reads
// from its this or an argument (own data properties at the table slot the body's read caches, an
// array's length, an array's element at an argument), a compare of two such chains' small
// integers, or a constant (undefined when it returns nothing); or it stores a small integer into
// an own data property of its this or an argument: a chain's value, a global object's data
// property, or AND, OR or XOR of two of these (the globals read as the body's own caches answer,
// for a callee whose environment is the global one). The site tests that the callee
// has that body (its node), runs it on the call's own this and arguments and stores the value;
// any other callee, and every guard of the body, takes the ordinary call, which then makes the
// whole call (nothing has been written before it). Such a body has no loop, call or allocation,
// so it takes no budget step; the depth, stack and call count go as a call's.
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

bool einbett_stelle(const JitUnit& u, uint64_t at, EbStelle& s) {
    if (u.bc == nullptr || at + 1 >= u.bc_worte_len || k(K_LENGTH) == 0) return false;
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
    if ((op != bc::OP_CALL && op != bc::OP_CALLT) || imm == 0 || imm == bc::CALL_SEEN_MANY) return false;
    s.node = (imm & bc::CALL_SEEN_NODE) - 1;
    s.callt = op == bc::OP_CALLT;
    s.b = (w >> 16) & 255;
    s.c = w >> 24;
    s.first = s.callt ? s.b + 2 : s.b + 1;
    if (s.callt && (liest_call(u, at, s.b) || liest_nativ(u, at, s.b))) return false;
    s.m = bc::call_memo_find(u.bc->call_memo, s.node);
    if (s.m == nullptr || (s.m->nparams & (bc::MEMO_FWD | bc::MEMO_ENV)) || s.m->nparams > 255) return false;
    s.end = bc::bc_ende_of(*u.bc, s.m->body);
    return s.m->fast != 0 && s.end > s.m->fast && s.end <= u.bc_worte_len;
}

bool einbett_gerade(const JitUnit& u, uint64_t at, Einbettung& e) {
    EbStelle s;
    if (!einbett_stelle(u, at, s)) return false;
    const bc::BcCallMemo* m = s.m;
    const uint32_t node = s.node, b = s.b, c = s.c, first = s.first, end = s.end;
    const bool callt = s.callt;
    // What each register of the body holds: QUELLE + the caller's register, KETTE + a chain whose
    // last value it is, VERGL the compare, KONST + a constant's index, UNDEF, GLOBAL + a global's
    // value, BIT the bit operator's, or 0 nothing known.
    constexpr uint32_t QUELLE = 1, KETTE = 1u << 9, VERGL = 1u << 10, UNDEF = 1u << 11, KONST = 1u << 20;
    constexpr uint32_t GLOBAL = 1u << 12, BIT = 1u << 13;
    auto wurzel = [&](uint32_t h) { return h != 0 && h < KETTE; };
    // The operand a register holds for the store, 0 when none.
    auto operand = [&](uint32_t h) -> uint32_t {
        if (h == KETTE || h == KETTE + 1) return EB_OP_KETTE + (h - KETTE);
        if (h == GLOBAL || h == GLOBAL + 1) return EB_OP_GLOBAL + (h - GLOBAL);
        if (wurzel(h)) return EB_OP_REG + (h - QUELLE);
        return h == BIT ? EB_OP_BIT : 0;
    };
    bool gesetzt = false;
    uint32_t haelt[256] = {};
    for (uint32_t i = 0; i < m->nparams && i < c && first + i < 256; i++) haelt[i] = QUELLE + first + i;
    bool zu[2] = {false, false};  // a chain the compare, the bit operator or the store took
    e = Einbettung{};
    e.node = node;
    auto fertig = [&]() {
        for (uint32_t j = 0; j < e.nk; j++)
            if (e.kette[j].n == 0) return false;
        return true;
    };
    for (uint64_t q = m->fast; q + 1 < end; q += 2) {
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        const uint32_t von = haelt[rb];
        if (bo == bc::OP_RET || bo == bc::OP_HALT) {
            const uint32_t h = haelt[bo == bc::OP_RET ? rb : ra];
            if (gesetzt) {
                // Every read the body makes is one the store takes: none may be left out.
                const uint32_t ops[2] = {e.wert == EB_OP_BIT ? e.bit_op[0] : e.wert, e.wert == EB_OP_BIT ? e.bit_op[1] : 0};
                uint32_t ketten = 0, globale = 0;
                for (uint32_t o : ops) {
                    if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) ketten |= 1u << (o & 0xFF);
                    if ((o & ~uint32_t(0xFF)) == EB_OP_GLOBAL) globale |= 1u << (o & 0xFF);
                }
                return h == UNDEF && fertig() && (e.bit == 0 || e.wert == EB_OP_BIT) && ketten == (1u << e.nk) - 1 &&
                       globale == (1u << e.ng) - 1;
            }
            if (e.ng != 0 || e.bit != 0) return false;
            if (h == UNDEF) e.form = EB_UNDEF;
            else if (h >= KONST) e.form = EB_KONST, e.konst = h - KONST;
            else if (h == VERGL) e.form = EB_VERGL;
            else if (h == KETTE && e.nk == 1) e.form = EB_WERT;
            else return false;
            return (e.form == EB_VERGL || e.form == EB_WERT) == (e.nk != 0) && fertig();
        }
        // Nothing but the return follows the store.
        if (gesetzt) return false;
        // A chain's value is read from the register that holds it last.
        uint32_t neu = 0;
        switch (bo) {
        case bc::OP_LDTHIS: if (!callt) return false; neu = QUELLE + b; break;
        case bc::OP_LDUNDEF: neu = UNDEF; break;
        case bc::OP_LDK: neu = key < 0x10000 ? KONST + key : 0; break;
        case bc::OP_GETP:
        case bc::OP_GETI: {
            uint32_t j = 0;
            if (wurzel(von) && bo == bc::OP_GETP) {
                if (e.nk == 2) return false;
                j = e.nk++;
                e.kette[j].wurzel = von - QUELLE;
            } else if ((von == KETTE || von == KETTE + 1) && !zu[von - KETTE]) {
                j = von - KETTE;
            } else {
                return false;
            }
            EbKette& kt = e.kette[j];
            if (kt.n == EB_MAX) return false;
            if (bo == bc::OP_GETI) {
                if (kt.n == 0 || !wurzel(haelt[rc])) return false;
                kt.art[kt.n] = EB_ELEMENT;
                kt.wert[kt.n++] = haelt[rc] - QUELLE;
            } else if (key == uint32_t(k(K_LENGTH))) {
                kt.art[kt.n++] = EB_LAENGE;
            } else {
                const uint32_t slot = ic_von(u.bc, q);
                const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
                if (platz == 0 || platz > EB_PLATZ_MAX) return false;
                kt.art[kt.n] = EB_EIGEN;
                kt.wert[kt.n] = key;
                kt.platz[kt.n++] = platz;
            }
            // The chain's earlier values are gone: only its last is known.
            for (uint32_t r = 0; r < 256; r++)
                if (haelt[r] == KETTE + j) haelt[r] = 0;
            neu = KETTE + j;
            break;
        }
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE: {
            const uint32_t hc = haelt[rc];
            if (e.nk != 2 || von != KETTE + 0 || hc != KETTE + 1 || zu[0] || zu[1]) return false;
            zu[0] = zu[1] = true;
            e.cc = bo == bc::OP_LT ? CC_L : bo == bc::OP_LE ? CC_LE : bo == bc::OP_GT ? CC_G : CC_GE;
            neu = VERGL;
            break;
        }
        case bc::OP_LDNAME: {
            // A global object's data property as the site's cache holds it.
            const uint32_t slot = ic_von(u.bc, q);
            if (e.ng == 2 || slot == 0 || (bc::ic_read(*u.bc, slot - 1, 7) & 0xFF) != 1) return false;
            e.gslot[e.ng] = slot;
            neu = GLOBAL + e.ng++;
            break;
        }
        case bc::OP_BIN: {
            const uint32_t l = operand(von), r = operand(haelt[rc]);
            if ((key != 29 && key != 30 && key != 31) || l == 0 || r == 0 || l == EB_OP_BIT || r == EB_OP_BIT ||
                e.bit != 0)
                return false;
            e.bit = key;
            e.bit_op[0] = l;
            e.bit_op[1] = r;
            for (uint32_t o : {l, r})
                if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) zu[o & 0xFF] = true;
            neu = BIT;
            break;
        }
        case bc::OP_SETP: {
            const uint32_t slot = ic_von(u.bc, q);
            const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
            const uint32_t h = haelt[ra], v = operand(haelt[rb]);
            if (gesetzt || !wurzel(h) || v == 0 || platz == 0 || platz > EB_PLATZ_MAX || key == uint32_t(k(K_LENGTH)))
                return false;
            if ((v & ~uint32_t(0xFF)) == EB_OP_KETTE) zu[v & 0xFF] = true;
            gesetzt = true;
            e.form = EB_SETZEN;
            e.wert = v;
            e.s_wurzel = h - QUELLE;
            e.s_key = key;
            e.s_platz = platz;
            continue;
        }
        default: return false;
        }
        haelt[ra] = neu;
    }
    return false;
}

// A body of at most EB_PROG_MAX words of reads (own data properties, array lengths, globals),
// constants, compares, equalities and bit operators of small integers, and jumps forward on the
// booleans the compares gave, ending in returns. Each register it writes gets one place for the
// whole run, so that the ways meeting at a jump's target find every value where they left it;
// a register is read only where every way there has written it.
bool einbett_prog_plan(const JitUnit& u, uint64_t at, Einbettung& e) {
    EbStelle s;
    if (!einbett_stelle(u, at, s) || s.end - s.m->fast > 2 * EB_PROG_MAX) return false;
    const bc::BcCallMemo* m = s.m;
    const uint32_t node = s.node, b = s.b, c = s.c, first = s.first, end = s.end;
    const bool callt = s.callt;
    e = Einbettung{};
    e.node = node;
    e.form = EB_PROG;
    e.von = m->fast;
    e.bis = end;
    for (uint32_t i = 0; i < m->nparams && i < c && first + i < 256; i++) e.quelle[i] = uint16_t(first + i + 1);
    // The registers written on every way to each word (4 x 64 bits), all set until a way comes.
    uint64_t da[EB_PROG_MAX + 1][4];
    for (auto& d : da)
        for (uint64_t& x : d) x = ~uint64_t(0);
    uint64_t jetzt[4] = {0, 0, 0, 0};
    bool bool_reg[256] = {}, anders_reg[256] = {}, gelesen[256] = {}, nicht_smi[256] = {};
    // The registers the body reads where a way comes (the word after a return or a jump only as
    // a jump's target): one never read takes no place.
    bool ziel[EB_PROG_MAX] = {};
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bo = u.bc_worte[q] & 255, t = u.bc_worte[q + 1];
        if ((bo == bc::OP_JT || bo == bc::OP_JF || bo == bc::OP_JMP) && t > q && t < end && (t - e.von) % 2 == 0)
            ziel[(t - e.von) / 2] = true;
    }
    bool kommt = true;
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bw = u.bc_worte[q], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        kommt = kommt || ziel[(q - e.von) / 2];
        if (!kommt) continue;
        if (bo == bc::OP_RET || bo == bc::OP_HALT || bo == bc::OP_JMP) kommt = false;
        if (bo == bc::OP_HALT) gelesen[ra] = true;
        else gelesen[rb] = true;
        if (bo == bc::OP_LT || bo == bc::OP_LE || bo == bc::OP_GT || bo == bc::OP_GE || bo == bc::OP_BIN) gelesen[rc] = true;
    }
    // Reads of one key from one register before any jump, while neither register is written again.
    uint32_t cse_basis[8], cse_key[8], cse_ziel[8], cse_n = 0;
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    uint32_t plaetze = 0;
    bool weiter = true, sprung = false;
    auto hat = [](const uint64_t* d, uint32_t r) { return (d[r >> 6] >> (r & 63) & 1) != 0; };
    auto lesbar = [&](uint32_t r) { return e.quelle[r] != 0 || (e.ort[r] != 0 && hat(jetzt, r)); };
    auto schreibt = [&](uint32_t r, bool boolesch) {
        if (e.quelle[r] != 0) return false;
        for (uint32_t j = 0; j < cse_n; j++)
            if (cse_basis[j] == r || cse_ziel[j] == r) cse_basis[j] = cse_ziel[j] = 256;
        jetzt[r >> 6] |= uint64_t(1) << (r & 63);
        (boolesch ? bool_reg : anders_reg)[r] = true;
        if (!gelesen[r]) return true;
        if (e.ort[r] == 0) {
            if (plaetze == EB_PLAETZE) return false;
            e.ort[r] = uint8_t(++plaetze);
        }
        return true;
    };
    auto nach = [&](uint32_t ziel) {  // a way on to word ziel
        if (ziel <= e.von || ziel >= end || (ziel - e.von) % 2 != 0) return false;
        uint64_t* d = da[(ziel - e.von) / 2];
        for (uint32_t i = 0; i < 4; i++) d[i] &= jetzt[i];
        return true;
    };
    bool ende = false;
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t i = uint32_t((q - e.von) / 2);
        // The ways that come here: the word before when it goes on, and the jumps to it.
        if (weiter) {
            for (uint32_t j = 0; j < 4; j++) da[i][j] &= jetzt[j];
        } else if (da[i][0] == ~uint64_t(0) && da[i][1] == ~uint64_t(0) && da[i][2] == ~uint64_t(0) &&
                   da[i][3] == ~uint64_t(0)) {
            e.tot[i] = 1;  // no way comes here
            continue;
        }
        for (uint32_t j = 0; j < 4; j++) jetzt[j] = da[i][j];
        weiter = true;
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        switch (bo) {
        case bc::OP_LDTHIS:
            // this is the caller's register; it is set before any jump.
            if (!callt || sprung || e.ort[ra] != 0) return false;
            e.quelle[ra] = uint16_t(b + 1);
            break;
        case bc::OP_LDUNDEF:
        case bc::OP_LDK:
            if (bo == bc::OP_LDUNDEF || kv == nullptr || key >= gc::vec_len(kv) || (gc::vec_get(kv, key) & 1) == 0)
                nicht_smi[ra] = true;
            if (!schreibt(ra, false)) return false;
            break;
        case bc::OP_GETP: {
            if (!lesbar(rb)) return false;
            if (key != uint32_t(k(K_LENGTH))) {
                const uint32_t slot = ic_von(u.bc, q);
                const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
                if (platz == 0 || platz > EB_PLATZ_MAX) return false;
            }
            uint32_t von_cse = 256;
            for (uint32_t j = 0; j < cse_n; j++)
                if (cse_basis[j] == rb && cse_key[j] == key && cse_ziel[j] != ra && e.ort[cse_ziel[j]] != 0)
                    von_cse = cse_ziel[j];
            nicht_smi[ra] = true;
            if (!schreibt(ra, false)) return false;
            if (von_cse != 256) e.kopie[i] = uint8_t(von_cse + 1);
            else if (!sprung && cse_n < 8 && ra != rb) {
                cse_basis[cse_n] = rb;
                cse_key[cse_n] = key;
                cse_ziel[cse_n++] = ra;
            }
            break;
        }
        case bc::OP_LDNAME: {
            const uint32_t slot = ic_von(u.bc, q);
            nicht_smi[ra] = true;
            if (slot == 0 || (bc::ic_read(*u.bc, slot - 1, 7) & 0xFF) != 1 || !schreibt(ra, false)) return false;
            e.ng = 1;
            break;
        }
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
            nicht_smi[ra] = true;
            if (!lesbar(rb) || !lesbar(rc) || !schreibt(ra, true)) return false;
            break;
        case bc::OP_BIN:
            if (!lesbar(rb) || !lesbar(rc)) return false;
            if (key >= 15 && key <= 18) {
                nicht_smi[ra] = true;
                if (!schreibt(ra, true)) return false;
            } else if (key >= 29 && key <= 31) {
                if (!schreibt(ra, false)) return false;
            } else {
                return false;
            }
            break;
        case bc::OP_JT:
        case bc::OP_JF:
            if (!lesbar(rb) || e.quelle[rb] != 0 || key <= q || !nach(key)) return false;
            sprung = true;
            break;
        case bc::OP_JMP:
            if (key <= q || !nach(key)) return false;
            sprung = true;
            weiter = false;
            break;
        case bc::OP_RET:
            if (!lesbar(rb)) return false;
            weiter = false;
            ende = true;
            break;
        case bc::OP_HALT:
            if (!lesbar(ra)) return false;
            weiter = false;
            ende = true;
            break;
        default: return false;
        }
    }
    if (!ende || weiter) return false;
    // A jump tests a register only the compares write (true or false, nothing else).
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bo = u.bc_worte[q] & 255, rb = (u.bc_worte[q] >> 16) & 255;
        if ((bo == bc::OP_JT || bo == bc::OP_JF) && (!bool_reg[rb] || anders_reg[rb])) return false;
    }
    for (uint32_t r = 0; r < 256; r++) e.smi[r] = e.ort[r] != 0 && !nicht_smi[r] ? 1 : 0;
    return true;
}

bool einbett_plan(const JitUnit& u, uint64_t at, Einbettung& e) {
    return einbett_gerade(u, at, e) || einbett_prog_plan(u, at, e);
}

// Whether the call at `at` runs its callee's body itself and that body reads the caller's
// register r (the this or an argument it takes).
bool einbett_liest(const JitUnit& u, uint64_t at, uint32_t r) {
    Einbettung e;
    if (!einbett_plan(u, at, e)) return false;
    if (e.form == EB_PROG) {
        for (uint32_t i = 0; i < 256; i++)
            if (e.quelle[i] == r + 1) return true;
        return false;
    }
    for (uint32_t j = 0; j < e.nk; j++)
        if (e.kette[j].wurzel == r) return true;
    return e.form == EB_SETZEN && e.s_wurzel == r;
}

// The run of an EB_PROG body (einbett_prog_plan), its value left in RAX. Its places are R8-R11
// and RDI, which no read, compare or guard here uses. Along each way the run knows which
// register RAX holds, which registers hold small integers or objects a read took, and which hold
// small-integer constants not yet in their places (written there only where a jump or a
// target would need them); a target forgets all but RAX, when every way there agrees on it.
void einbett_prog(JitUnit& u, const Einbettung& e) {
    Puf& p = u.code;
    static constexpr uint32_t PLATZ_REG[EB_PLAETZE] = {R8, R9, R10, R11, RDI};
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    const uint32_t worte = uint32_t((e.bis - e.von) / 2);
    // 1 + the highest register a word names: the loops over registers stop there.
    uint32_t rmax = 0;
    for (uint32_t i = 0; i < worte; i++) {
        const uint32_t bw = u.bc_worte[e.von + 2 * i];
        for (uint32_t r : {(bw >> 8) & 255, (bw >> 16) & 255, bw >> 24}) rmax = r + 1 > rmax ? r + 1 : rmax;
    }
    // 1 + the last word that reads each register (the jumps go forward only).
    uint8_t letzte[256] = {};
    for (uint32_t i = 0; i < worte; i++) {
        if (e.tot[i] != 0) continue;
        const uint32_t bw = u.bc_worte[e.von + 2 * i], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        switch (bo) {
        case bc::OP_LDTHIS:
        case bc::OP_LDUNDEF:
        case bc::OP_LDK:
        case bc::OP_LDNAME:
        case bc::OP_JMP: break;
        case bc::OP_GETP:
            letzte[e.kopie[i] != 0 ? e.kopie[i] - 1u : rb] = uint8_t(i + 1);
            break;
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
        case bc::OP_BIN:
            letzte[rb] = letzte[rc] = uint8_t(i + 1);
            break;
        case bc::OP_HALT: letzte[ra] = uint8_t(i + 1); break;
        default: letzte[rb] = uint8_t(i + 1); break;  // JT, JF, RET
        }
    }
    bool smi[256] = {}, objekt[256] = {}, offen_k[256] = {}, konst[256] = {};
    uint64_t kwort[256];
    uint32_t rax_r = 0;  // 1 + the register RAX holds
    auto vergessen = [&] {
        for (uint32_t r = 0; r < rmax; r++) smi[r] = objekt[r] = offen_k[r] = konst[r] = false;
    };
    auto holen = [&](uint32_t reg, uint32_t r) {
        if (reg == RAX && rax_r == r + 1) return;
        if (e.quelle[r] != 0) lade(u, reg, e.quelle[r] - 1u);
        else if (offen_k[r]) x86::x_mov_r_imm(p, W64, reg, int64_t(kwort[r]));
        else x86::x_mov_rr(p, W64, reg, PLATZ_REG[e.ort[r] - 1]);
        if (reg == RAX) rax_r = r + 1;
    };
    // Register r written from RAX; `ist_smi`: a small integer.
    auto schreiben = [&](uint32_t r, bool ist_smi) {
        if (e.ort[r] != 0) x86::x_mov_rr(p, W64, PLATZ_REG[e.ort[r] - 1], RAX);  // else never read
        smi[r] = ist_smi;
        objekt[r] = offen_k[r] = konst[r] = false;
        rax_r = r + 1;
    };
    auto ist_smi = [&](uint32_t r) {
        return e.smi[r] != 0 || smi[r] || (e.quelle[r] != 0 && smi_bekannt(u, e.quelle[r] - 1u));
    };
    // The constants a later word than i reads, into their places.
    auto ablegen = [&](uint32_t i) {
        for (uint32_t r = 0; r < rmax; r++)
            if (offen_k[r]) {
                if (letzte[r] > i + 1) x86::x_mov_r_imm(p, W64, PLATZ_REG[e.ort[r] - 1], int64_t(kwort[r]));
                offen_k[r] = false;
            }
    };
    // Both operands small integers, RAX the left, RCX the right unless it is a constant: the
    // answer is whether it is, the constant's word in *imm.
    auto zwei = [&](uint32_t l, uint32_t r, int64_t* imm) {
        const bool direkt = konst[r] && int64_t(kwort[r]) == int64_t(int32_t(kwort[r]));
        if (direkt) {
            *imm = int64_t(kwort[r]);
        } else {
            holen(RCX, r);
            if (!ist_smi(r)) {
                x86::x_test_r_imm(p, W8, RCX, 1);
                wache(u, CC_E);
                smi[r] = true;
            }
        }
        holen(RAX, l);
        if (!ist_smi(l)) {
            x86::x_test_r_imm(p, W8, RAX, 1);
            wache(u, CC_E);
            smi[l] = true;
        }
        return direkt;
    };
    CpBuf offen, fertig;  // pairs (target word, field) of the jumps forward; the returns' fields
    mem::cp_init(offen);
    mem::cp_init(fertig);
    // Per target word: what RAX holds on every way there so far (~0 no way yet, 0 unknown).
    uint32_t ziel_rax[EB_PROG_MAX];
    for (uint32_t& z : ziel_rax) z = ~uint32_t(0);
    auto springt = [&](uint32_t ziel) {
        if (ziel < e.von || ziel >= e.bis) return;
        uint32_t& z = ziel_rax[(ziel - e.von) / 2];
        z = z == ~uint32_t(0) || z == rax_r ? rax_r : 0;
    };
    // The compare whose flags still stand (1 + its register), and their condition for true.
    uint32_t flaggen_r = 0, flaggen_cc = 0;
    bool faellt = true;  // the word before goes on to this one
    for (uint64_t q = e.von; q + 1 < e.bis; q += 2) {
        const uint32_t i = uint32_t((q - e.von) / 2);
        bool ziel = false;
        for (uint64_t j = 0; j + 1 < offen.len; j += 2)
            if (offen.ptr[j] == uint32_t(q)) ziel = true;
        if (ziel) {
            if (faellt) ablegen(i - 1);
            springt(uint32_t(q));
            if (!faellt) ziel_rax[i] = ziel_rax[i] == ~uint32_t(0) ? 0 : ziel_rax[i];
            for (uint64_t j = 0; j + 1 < offen.len; j += 2)
                if (offen.ptr[j] == uint32_t(q)) {
                    flicken_hier(u, offen.ptr[j + 1]);
                    offen.ptr[j] = 0;
                }
            rax_vergessen(u);
            vergessen();
            rax_r = ziel_rax[i];
            flaggen_r = 0;
        }
        if (e.tot[i] != 0) continue;
        faellt = true;
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        const uint32_t flaggen = flaggen_r;
        flaggen_r = 0;
        switch (bo) {
        case bc::OP_LDTHIS: break;  // the caller's register
        case bc::OP_LDUNDEF:
            if (e.ort[ra] == 0) break;
            x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
            schreiben(ra, false);
            break;
        case bc::OP_LDK:
            if (e.ort[ra] == 0) break;
            if (kv != nullptr && key < gc::vec_len(kv) && (gc::vec_get(kv, key) & 1) != 0) {
                // A small integer: its word, put in its place only where that is read.
                if (rax_r == ra + 1) rax_r = 0;
                kwort[ra] = gc::vec_get(kv, key);
                smi[ra] = konst[ra] = offen_k[ra] = true;
                objekt[ra] = false;
                break;
            }
            einbett_konst(u, key);
            schreiben(ra, false);
            break;
        case bc::OP_GETP: {
            if (e.kopie[i] != 0) {
                // The same read as one before on every way here, nothing written since.
                const uint32_t von = e.kopie[i] - 1u;
                const bool s = smi[von], o = objekt[von];
                holen(RAX, von);
                schreiben(ra, s);
                objekt[ra] = o;
                break;
            }
            uint32_t bekannt = EB_BEKANNT_NICHTS;
            if (objekt[rb]) bekannt = EB_BEKANNT_GELESEN;
            else if (e.quelle[rb] != 0 && objekt_bekannt(u, e.quelle[rb] - 1u)) bekannt = EB_BEKANNT_OBJEKT;
            holen(RAX, rb);
            if (key == uint32_t(k(K_LENGTH))) {
                einbett_laenge(u, bekannt != EB_BEKANNT_NICHTS);
            } else {
                einbett_eigen(u, key, bc::ic_read(*u.bc, ic_von(u.bc, q) - 1, 6), bekannt);
                objekt[rb] = true;
            }
            schreiben(ra, false);
            break;
        }
        case bc::OP_LDNAME:
            einbett_global(u, ic_von(u.bc, q));
            schreiben(ra, false);
            break;
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
        case bc::OP_BIN: {
            int64_t imm = 0;
            const bool direkt = zwei(rb, rc, &imm);
            if (bo == bc::OP_BIN && key >= 29) {
                // Bits 1 .. 32 of the words are the int32 operands' bits (see einbetten_ruf).
                const uint32_t alu = key == 29 ? ALU_AND : key == 30 ? ALU_OR : ALU_XOR;
                if (direkt) x86::alu_r_imm(p, alu, W64, RAX, imm);
                else x86::alu_rr(p, alu, W64, RAX, RCX);
                x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
                x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
                if (key == 31) x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
                schreiben(ra, true);
            } else {
                // Small integers are equal, loosely or strictly, when their words are.
                const uint32_t cc = bo == bc::OP_LT ? CC_L : bo == bc::OP_LE ? CC_LE : bo == bc::OP_GT ? CC_G
                                  : bo == bc::OP_GE ? CC_GE : key == 15 || key == 17 ? CC_E : CC_NE;
                if (direkt) x86::x_cmp_r_imm(p, W64, RAX, imm);
                else x86::x_cmp_rr(p, W64, RAX, RCX);
                x86::x_mov_rr(p, W64, RAX, R15);
                x86::x_cmov_rr(p, cc, W64, RAX, R14);
                schreiben(ra, false);  // neither moves change the flags
                flaggen_r = ra + 1;
                flaggen_cc = cc;
            }
            break;
        }
        case bc::OP_JT:
        case bc::OP_JF: {
            ablegen(i);
            uint32_t cc = bo == bc::OP_JT ? CC_E : CC_NE;
            if (flaggen == rb + 1) {
                // The compare just before set the flags this boolean came from.
                cc = bo == bc::OP_JT ? flaggen_cc : flaggen_cc ^ 1;
            } else {
                holen(RAX, rb);
                x86::x_cmp_rr(p, W64, RAX, R14);
            }
            springt(key);
            liste_an(u, offen, key);
            liste_an(u, offen, uint32_t(jcc_feld(u, cc)));
            break;
        }
        case bc::OP_JMP:
            ablegen(i);
            springt(key);
            liste_an(u, offen, key);
            liste_an(u, offen, uint32_t(jmp_feld(u)));
            rax_vergessen(u);
            faellt = false;
            break;
        default: {  // the returns (einbett_prog_plan takes no other word)
            holen(RAX, bo == bc::OP_RET ? rb : ra);
            // The last word any way reaches falls through to the end.
            bool letzter = true;
            for (uint32_t j = i + 1; j < worte; j++) letzter = letzter && e.tot[j] != 0;
            if (!letzter) liste_an(u, fertig, uint32_t(jmp_feld(u)));
            rax_vergessen(u);
            faellt = false;
            break;
        }
        }
    }
    for (uint64_t i = 0; i < fertig.len; i++) flicken_hier(u, fertig.ptr[i]);
    mem::cp_free(offen);
    mem::cp_free(fertig);
    rax_vergessen(u);
}

// One chain of reads (einbett_plan) from its root, the value left in RAX.
void kette_lesen(JitUnit& u, const EbKette& kt) {
    lade(u, RAX, kt.wurzel);
    // A root the facts prove an object needs only its class tested.
    const bool objekt = objekt_bekannt(u, kt.wurzel);
    for (uint32_t i = 0; i < kt.n; i++) {
        const bool o = i == 0 && objekt;
        if (kt.art[i] == EB_EIGEN) einbett_eigen(u, kt.wert[i], kt.platz[i], o ? EB_BEKANNT_OBJEKT : EB_BEKANNT_NICHTS);
        else if (kt.art[i] == EB_LAENGE) einbett_laenge(u, o);
        else einbett_element(u, kt.wert[i], o);
    }
}

// The site's run of the callee's body (einbett_plan), the callee in register `callee`, the
// site's slot at `slot`: a callee of another body, and every guard, jumps to a field added to
// `anders`, and a site that missed too often to one added to `aus`; the value stored in register
// a, the answered field jumps past the call.
constexpr int32_t EB_FEHL = int32_t(8 * interp::JIT_STELLE_EINBETT_FEHL);
const Gabel* gabel_von(const JitUnit& u, uint64_t at, uint32_t a, Gabel& g);
uint64_t einbett_memo(const JitUnit& u, uint64_t slot) {
    if (u.einbett_memo_block == 0 || slot < u.stellen_block) return 0;
    return u.einbett_memo_block + 8 * interp::JIT_STELLE_WORTE * ((slot - u.stellen_block) / STELLE_BYTES) +
           8 * interp::JIT_STELLE_MEMO;
}

uint64_t einbetten_ruf(JitUnit& u, const Einbettung& e, uint32_t a, uint32_t callee, uint64_t slot, CpBuf& anders,
                       CpBuf& aus) {
    Puf& p = u.code;
    auto weg = [&](uint32_t cc) { liste_an(u, anders, uint32_t(jcc_feld(u, cc))); };
    // The callee first: a read just before (the method of x.m()) may have left it in RAX.
    lade(u, RAX, callee);
    // The callee the site proved last: a function of the body, neither arrow nor constructor,
    // that no collection has run since (which empties the memo), so the same object still. Its
    // tests, and the misses' count (a miss empties the memo), run out of line.
    const uint64_t memo = einbett_memo(u, slot);
    uint64_t voll = 0;
    if (memo != 0) {
        x86::rm(p, 0x3B, W64, RAX, fest_mem(u, memo, RSI));
        voll = jcc_feld(u, CC_NE);
    }
    const uint64_t bekannt = pos(u);
    auto callee_pruefen = [&]() {
        x86::alu_m_imm(p, ALU_CMP, W64, fest_mem(u, slot + EB_FEHL, RSI), int64_t(interp::JIT_EINBETT_FEHL_MAX));
        liste_an(u, aus, uint32_t(jcc_feld(u, CC_AE)));
        if (!objekt_bekannt(u, callee)) satz_pruefen(u, RAX, val::TAG_OBJECT, weg);
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RAX, O_CLS_R), int64_t(val::CLS_FUNCTION));
        weg(CC_NE);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, O_NODE), int64_t(e.node));
        weg(CC_NE);
        // An arrow's this is its environment's, and a class's constructor throws when called.
        x86::x_test_m_imm(p, W32, x86::mem_disp(RAX, O_FLAGS_R), int64_t(val::FN_ARROW | val::FN_CLASS_CTOR));
        weg(CC_NE);
    };
    if (memo == 0) callee_pruefen();
    // The body's global reads answer as its caches do from the global environment: the realm's,
    // as a frame that generated code built has not written its own yet.
    if (e.ng != 0) {
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, O_CLOSURE));
        x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R13, int32_t(offsetof(val::Realm, global_env))));
        weg(CC_NE);
    }
    // The reads' guards, and the depth's, go to the ordinary call too: a site whose receivers
    // keep missing the reads still calls directly.
    const uint64_t wachen_vor = u.wachen.len;
    tiefe_und_stapel(u, RCX, 0, 0, [&](uint32_t cc) { weg(cc); });
    if (e.form == EB_WERT) {
        kette_lesen(u, e.kette[0]);
    } else if (e.form == EB_VERGL) {
        // Small integers compare as their words do.
        kette_lesen(u, e.kette[0]);
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_E);
        x86::x_mov_rr(p, W64, R8, RAX);
        kette_lesen(u, e.kette[1]);
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_E);
        x86::x_cmp_rr(p, W64, R8, RAX);
        x86::x_mov_rr(p, W64, RAX, R15);
        x86::x_cmov_rr(p, e.cc, W64, RAX, R14);
    } else if (e.form == EB_PROG) {
        einbett_prog(u, e);
    } else if (e.form == EB_SETZEN) {
        // A small integer needs no barrier.
        auto lesen = [&](uint32_t o) {
            if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) kette_lesen(u, e.kette[o & 0xFF]);
            else if ((o & ~uint32_t(0xFF)) == EB_OP_REG) lade(u, RAX, o & 0xFF);
            else einbett_global(u, e.gslot[o & 0xFF]);
            x86::x_test_r_imm(p, W8, RAX, 1);
            wache(u, CC_E);
        };
        if (e.wert == EB_OP_BIT) {
            lesen(e.bit_op[0]);
            x86::x_mov_rr(p, W64, R8, RAX);
            lesen(e.bit_op[1]);
            // Bits 1 .. 32 of the words are the int32 operands' bits: the operator on the words,
            // bit 32 copied upwards, is the result's word (XOR's less its tag bit).
            x86::alu_rr(p, e.bit == 29 ? ALU_AND : e.bit == 30 ? ALU_OR : ALU_XOR, W64, RAX, R8);
            x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
            if (e.bit == 31) x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
        } else {
            lesen(e.wert);
        }
        x86::x_mov_rr(p, W64, R9, RAX);
        lade(u, RAX, e.s_wurzel);
        // A chain from the same object whose first read is of its own property has tested it.
        bool gelesen = false, gleich = false;
        for (uint32_t j = 0; j < e.nk; j++) {
            const EbKette& kt = e.kette[j];
            if (kt.wurzel != e.s_wurzel || kt.n == 0 || kt.art[0] != EB_EIGEN) continue;
            gelesen = true;
            gleich = gleich || (kt.wert[0] == e.s_key && kt.platz[0] == e.s_platz);
        }
        einbett_setzen(u, e.s_key, e.s_platz, R9, gelesen, gleich);
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    } else if (e.form == EB_KONST) {
        einbett_konst(u, e.konst);
    } else {
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    }
    for (uint64_t i = wachen_vor; i < u.wachen.len; i++) liste_an(u, anders, u.wachen.ptr[i]);
    u.wachen.len = wachen_vor;
    x86::alu_m_imm(p, ALU_ADD, W64, feld(RBP, K_C_RUFE), 1);
    speichere(u, a, RAX);
    // A JT or JF on the value next, not a back-edge: true and false take its ways here, as its
    // own code would; any other value goes on to that code, RAX still holding the register.
    Gabel g;
    if (gabel_von(u, u.akt, a, g) != nullptr && !g.kante) {
        x86::rr(p, 0x39, W64, R15, RAX);  // CMP RAX, R15
        u.rax_pos = pos(u);
        sprung_bc(u, CC_E, g.bei_wahr ? g.weiter : g.ziel, false);
        x86::rr(p, 0x39, W64, R14, RAX);
        u.rax_pos = pos(u);
        sprung_bc(u, CC_E, g.bei_wahr ? g.ziel : g.weiter, false);
    }
    const uint64_t ende = jmp_feld(u);
    if (memo != 0) {
        flicken_hier(u, voll);
        callee_pruefen();
        x86::rm(p, 0x89, W64, RAX, fest_mem(u, memo, RSI));
        flicken(u, jmp_feld(u), bekannt);
    }
    return ende;
}

// call (this undefined), callt (this in B), new (this the object made for the callee) or fwdapply
// (x.apply(t, arguments) with the built-in apply: x in B, t in B + 2, the arguments the run's own
// argument words; the built-in's level is counted as the executor counts it): a direct call of
// the callee's machine code when the call site's slot names it, the executor otherwise.
// Every guard comes before the budget step, so a call sent to the slow path is counted once, by
// the executor. new makes its object first; a guard after that leaves it to the collector, and
// the executor's new makes its own.
//
// f.call(t, ...) at a callt site whose callee was read as the key "call" (mit_call): when the
// callee is the built-in call, the site's own code calls f (RUF_CALLFN) with this t and the
// arguments after it, counting the built-in's level as fwdapply does; the executor fills the
// site's slot with f after such a call (a built-in callee is never in a slot itself).
// A new site whose constructor's body only forwards to a method of its this (jh_weiter_neu's
// record, two slots past the site's own): with RSI the constructor's entry, RAX the constructor
// and RDI the fresh object, the method is called here with the object and the site's
// arguments, skipping the body, while the record's proof stands (the epoch, the collection
// count, the prototype, the method in its value word and the built-in apply in its). A record of
// another constructor, or out of date, asks the helper (until it has refused often) and takes the
// constructor's call this time; a method the slot misses is the site's slow path, nothing having
// run. The answered field jumps with RDX the object to where the site stores its result.
// The proof of a forwarder's record, shared by the unit's new sites (u.weiter_rufe): RSI the
// constructor's entry, RAX the constructor, RDI the fresh object and R8 the record, all kept.
// ZF set with RCX the method when the proof stands; else EDX 1 for a constructor whose body
// forwards nothing (its call is taken), 2 for a record to ask the helper about.
void weiter_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.weiter_rufe.len; i++) flicken(u, u.weiter_rufe.ptr[i], anfang);
    bib_merken(u, BIB_WEITER, anfang);
    auto w = [](uint32_t i) { return int32_t(8 * i); };
    CpBuf neu_pruefen;
    mem::cp_init(neu_pruefen);
    auto nochmal = [&](uint32_t cc) { liste_an(u, neu_pruefen, uint32_t(jcc_feld(u, cc))); };
    // Only a forwarding body (the entry's mode bit) can be one that forwards and nothing else.
    static_assert(interp::JIT_STELLE_FWD == 0x200, "byte 25's 0x02");
    x86::x_test_m_imm(p, W8, x86::mem_disp(RSI, 25), 0x02);
    const uint64_t kein_fwd = jcc_feld(u, CC_E);
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSI, 0));
    x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R8, w(interp::JIT_WN_KNOTEN)));
    nochmal(CC_NE);
    // A constructor whose body is no forwarder's: at once to its call.
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R8, w(interp::JIT_WN_WERT)));
    x86::x_test_rr(p, W64, RCX, RCX);
    const uint64_t kein = jcc_feld(u, CC_E);
    x86::rm(p, 0x8B, W64, RDX, fest_mem(u, k(K_EPOCHE), RDX));
    x86::rm(p, 0x3B, W64, RDX, x86::mem_disp(R8, w(interp::JIT_WN_EPOCHE)));
    nochmal(CC_NE);
    x86::rm(p, 0x8B, W64, RDX, fest_mem(u, k(K_GC_ZAEHLER), RDX));
    x86::rm(p, 0x3B, W64, RDX, x86::mem_disp(R8, w(interp::JIT_WN_GC)));
    nochmal(CC_NE);
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RDI, int32_t(offsetof(val::JsObj, proto))));
    x86::rm(p, 0x3B, W64, RDX, x86::mem_disp(R8, w(interp::JIT_WN_PROTO)));
    nochmal(CC_NE);
    x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RCX, 0));
    x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R8, w(interp::JIT_WN_ZIEL)));
    nochmal(CC_NE);
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(R8, w(interp::JIT_WN_APPLY_WERT)));
    x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RDX, 0));
    x86::rm(p, 0x3B, W64, RDX, x86::mem_disp(R8, w(interp::JIT_WN_APPLY)));
    nochmal(CC_NE);
    x86::x_ret(p);
    flicken_hier(u, kein_fwd);
    flicken_hier(u, kein);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    const uint64_t zurueck = jmp_feld(u);
    for (uint64_t i = 0; i < neu_pruefen.len; i++) flicken_hier(u, neu_pruefen.ptr[i]);
    mem::cp_free(neu_pruefen);
    x86::x_mov_r_imm(p, W32, RDX, 2);
    flicken_hier(u, zurueck);
    x86::x_test_rr(p, W32, RDX, RDX);
    x86::x_ret(p);
}

// The call of a memo entry whose byte 27 is n + 1 made at a call or callt site itself, as the
// routine's straight way makes it, without the call of the routine and the answer it gives: RAX
// the callee, RSI the entry, this in this_reg (NICHT_DA: in RDI already). Any other entry, a
// check that fails and a budget step that is due go to the routine as before (R10 set there),
// which repeats what the site did not keep. The callee frame lies where the routine lays it, so
// that a callee leaving otherwise than through its return is finished by the routine (at
// anders_versatz) with the site's way back as its return address. The code after the out-of-line
// part is entered at the answer's first offset; the second is where the routine's call comes
// back (with the routine's answer in ZF), which a caller's own call of the routine may share.
// `ergebnis` stores the call's value (RDX) on both ways; the code falls through behind it.
constexpr int32_t DIREKT_RAHMEN = RAHMEN + R_EIGEN + 8;  // the routine's frame with the site's return address
bool direkt_geht(uint32_t art, uint32_t n, uint32_t first) {
    return (art == RUF_CALL || art == RUF_CALLT) && n <= 4 && k(K_RUF_ENV) != 0 && (n == 0 || first + n <= 256);
}
template <class Ergebnis>
std::pair<uint64_t, uint64_t> direkt_ruf(JitUnit& u, uint32_t art, uint32_t argc, uint32_t n, uint32_t first,
                                         uint32_t this_reg, uint32_t bit, Ergebnis&& ergebnis) {
    constexpr int32_t D = DIREKT_RAHMEN;
    Puf& p = u.code;
    const bool callt = art == RUF_CALLT;
    const uint32_t schluessel = ruf_schluessel(art, argc, n);
    // Out of line, before the entry, and jumped over.
    const uint64_t hin = jmp_feld(u);
    // The routine's way: its call as the site made it before (RDI is this).
    const uint64_t zum_ruf = pos(u);
    if (!ruf_ohne_args(art, argc)) x86::x_lea(p, W64, R10, reg_mem(first));
    x86::puf_wort(p, 0xE8, 5);
    liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.ruf_rufe, schluessel | bit);
    const uint64_t zurueck = pos(u);
    wache(u, CC_E);
    ergebnis(u);
    const uint64_t ruf_fertig = jmp_feld(u);
    // The depth or the stack did not allow the call: the frame goes, the routine decides.
    const uint64_t zum_rahmen_weg = pos(u);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, D);
    flicken(u, jmp_feld(u), zum_ruf);
    // The budget step that is due: given back, taken again by the routine's slow one.
    const uint64_t zum_budget = pos(u);
    x86::alu_m_imm(p, ALU_ADD, W64, feld(RBP, K_C_COUNTDOWN), 1);
    flicken(u, jmp_feld(u), zum_rahmen_weg);
    // A callee that left otherwise: the routine finishes it and returns to zurueck.
    const uint64_t zum_anders = pos(u);
    {
        const uint8_t lea_r8[3] = {0x4C, 0x8D, 0x05};  // LEA R8, [RIP + d32]
        x86::puf_bytes(p, lea_r8, 3);
        x86::puf_wort(p, 0, 4);
        x86::puf_setd(p, pos(u) - 4, uint32_t(int64_t(zurueck) - int64_t(pos(u))));
    }
    x86::rm(p, 0x89, W64, R8, x86::mem_disp(RSP, D - 8));
    x86::puf_wort(p, 0xE9, 5);
    liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.ruf_rufe, schluessel | ANDERS_BIT);
    flicken_hier(u, hin);
    const uint64_t eintritt = pos(u);
    auto zu = [&](uint32_t cc, uint64_t ziel) { flicken(u, jcc_feld(u, cc), ziel); };
    if (callt && this_reg != NICHT_DA) lade(u, RDI, this_reg);
    if (callt && bit != OBJEKT_BIT) {
        // this an object (any other the routine makes what the callee takes).
        if (bmi1()) {
            x86::x_tzcnt_rr(p, W64, RCX, RDI);
            zu(CC_BE, zum_ruf);
        } else {
            x86::x_test_r_imm(p, W8, RDI, 1);
            zu(CC_NE, zum_ruf);
            x86::x_test_rr(p, W64, RDI, RDI);
            zu(CC_E, zum_ruf);
        }
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RDI, 0), int64_t(val::TAG_OBJECT));
        zu(CC_NE, zum_ruf);
    }
    x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RSI, 27), int64_t(n + 1));
    zu(CC_NE, zum_ruf);
    if (u.st == nullptr || !u.st->memo_wache) {
        x86::rm(p, 0x8B, W64, RCX, fest_mem(u, k(K_GC_ZAEHLER), RCX));
        x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(RSI, E_STEMPEL));
        zu(CC_NE, zum_ruf);
    }
    if (!callt) {
        // undefined, or the global object, as the mode word's bit 0x100 says.
        x86::rm(p, 0x8B, W64, RDI, feld(R13, K_R_UNDEF));
        const uint8_t unveraendert[] = {0xF7, 0x46, 24, 0x00, 0x01, 0x00, 0x00};  // TEST dword [RSI + 24], 0x100
        x86::puf_bytes(p, unveraendert, sizeof unveraendert);
        x86::rm_0f(p, 0, 1, 0x40 + CC_E, RDI, feld(R13, K_R_GLOBAL));
    }
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, D);
    tiefe_und_stapel(u, RCX, 0, 0, [&](uint32_t cc) { zu(cc, zum_rahmen_weg); });
    budget_schritt(u, RBP);
    zu(CC_E, zum_budget);
    x86::alu_m_imm(p, ALU_ADD, W32, feld(RBP, K_C_TIEFE), 1);
    x86::alu_m_imm(p, ALU_ADD, W64, feld(RBP, K_C_RUFE), 1);
    x86::rm(p, 0x8B, W64, R11, x86::mem_disp(RAX, O_CLOSURE));
    rahmen_worte(u);
    // The arguments straight from the site's registers.
    for (uint32_t i = 0; i < n; i++) {
        x86::rm(p, 0x8B, W64, R8, reg_mem(first + i));
        x86::rm(p, 0x89, W64, R8, st_reg(i));
    }
    const uint8_t ruf[] = {0xFF, 0x56, 0x08};  // CALL qword [RSI + 8]: the entry's code
    x86::puf_bytes(p, ruf, sizeof ruf);
    zu(CC_AE, zum_anders);
    x86::alu_m_imm(p, ALU_SUB, W32, feld(RBP, K_C_TIEFE), 1);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, D);
    ergebnis(u);
    flicken_hier(u, ruf_fertig);
    return {eintritt, zurueck};
}

uint64_t weiter_neu(JitUnit& u, uint32_t b, uint32_t c, uint32_t n, uint64_t slot) {
    Puf& p = u.code;
    const uint64_t rec = slot + 2 * STELLE_BYTES, ziel_slot = slot + STELLE_BYTES;
    auto w = [](uint32_t i) { return int32_t(8 * i); };
    rax_vergessen(u);
    x86::x_mov_r_imm(p, W64, R8, int64_t(rec));
    routine_rufen(u, u.weiter_rufe);
    const uint64_t anders = jcc_feld(u, CC_NE);
    // The method's call as a callt's (this the object), the object kept beside the frame, where
    // the collector's scan of the machine stack finds it.
    x86::rm(p, 0x89, W64, RDI, x86::mem_disp(RSP, 8));
    x86::rr(p, 0x89, W64, RCX, RAX);
    x86::x_mov_r_imm(p, W64, RSI, int64_t(ziel_slot));
    x86::x_lea(p, W64, R10, reg_mem(b + 1 < 256 ? b + 1 : 255));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    CpBuf treffer;
    mem::cp_init(treffer);
    for (uint32_t i = 0; i < MEMO_WEGE; i++) {
        x86::rm(p, 0x3B, W64, RAX, x86::mem_disp(RSI, int32_t(EINTRAG_BYTES * i) + E_MEMO));
        // The first entry's hit jumps straight there; the others step RSI to their entry first.
        if (i == 0) {
            liste_an(u, treffer, uint32_t(jcc_feld(u, CC_E)));
            continue;
        }
        const uint64_t weiter = jcc_feld(u, CC_NE);
        x86::alu_r_imm(p, ALU_ADD, W64, RSI, int64_t(EINTRAG_BYTES * i));
        liste_an(u, treffer, uint32_t(jmp_feld(u)));
        flicken_hier(u, weiter);
    }
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.ruf_rufe, ruf_schluessel(RUF_CALLT, c, n));
    const uint64_t gerufen = jmp_feld(u);
    // The fresh object is this: the routine's entry past its test of this, or the call made
    // here. ZF: the slot held no entry for the method and nothing was called.
    uint64_t fertig = 0;
    if (direkt_geht(RUF_CALLT, n, b + 1)) {
        const auto [eintritt, zurueck] = direkt_ruf(u, RUF_CALLT, c, n, b + 1, NICHT_DA, OBJEKT_BIT, [](JitUnit& v) {
            x86::rm(v.code, 0x8B, W64, RDX, x86::mem_disp(RSP, 8));
        });
        for (uint64_t i = 0; i < treffer.len; i++) flicken(u, treffer.ptr[i], eintritt);
        fertig = jmp_feld(u);
        flicken(u, gerufen, zurueck);
    } else {
        for (uint64_t i = 0; i < treffer.len; i++) flicken_hier(u, treffer.ptr[i]);
        x86::puf_bytes(p, ruf, 5);
        liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
        liste_an(u, u.ruf_rufe, ruf_schluessel(RUF_CALLT, c, n) | OBJEKT_BIT);
        flicken_hier(u, gerufen);
        wache(u, CC_E);
        x86::rm(p, 0x8B, W64, RDX, x86::mem_disp(RSP, 8));
        fertig = jmp_feld(u);
    }
    mem::cp_free(treffer);
    // The helper, with the entry kept in the record and the object beside the frame; the
    // constructor is called this time.
    flicken_hier(u, anders);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, 1);
    const uint64_t kein = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(R8, w(interp::JIT_WN_FEHL)), int64_t(interp::JIT_WN_FEHL_MAX));
    const uint64_t genug = jcc_feld(u, CC_AE);
    x86::rm(p, 0x89, W64, RSI, x86::mem_disp(R8, w(interp::JIT_WN_EINTRAG)));
    x86::rm(p, 0x89, W64, RDI, x86::mem_disp(RSP, 8));
    x86::rr(p, 0x89, W64, RAX, RCX);
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    x86::rr(p, 0x89, W64, R8, RDX);
    x86::rm(p, 0x8B, W64, R8, x86::mem_disp(RSP, 8));
    x86::x_mov_r_imm(p, W32, R9, int64_t(c));
    ruf_eintrag(u, K_WEITER_NEU);
    x86::x_mov_r_imm(p, W64, R8, int64_t(rec));
    x86::rm(p, 0x8B, W64, RSI, x86::mem_disp(R8, w(interp::JIT_WN_EINTRAG)));
    x86::rm(p, 0x8B, W64, RDI, x86::mem_disp(RSP, 8));
    x86::rm(p, 0x8B, W64, RAX, reg_mem(b));
    flicken_hier(u, genug);
    flicken_hier(u, kein);
    rax_vergessen(u);
    return fertig;
}

void g_ruf(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, uint32_t w, uint32_t imm, uint64_t next,
           uint64_t slot, bool mit_call) {
    Puf& p = u.code;
    const bool callt = art == RUF_CALLT, neu = art == RUF_NEU, fwd = art == RUF_FWD, callfn = art == RUF_CALLFN;
    // At a new site mit_call says that the two slots behind its own are the forwarder's.
    const bool weiter = neu && mit_call;
    const uint32_t callee = callt ? b + 1 : b, first = callt ? b + 2 : callfn ? b + 3 : b + 1;
    const uint32_t argc = callfn ? c - 1 : c;  // the callee's arguments
    const uint32_t this_reg = callt ? b : callfn || fwd ? b + 2 : 0;
    // The built-in apply (the method word in B + 1): tested in full where the callee is no
    // entry's memo; an entry met by its memo compares the word with the apply it keeps
    // (E_APPLY), made under its stamp.
    auto apply_pruefen = [&]() {
        lade(u, RAX, b + 1);
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_NE);
        x86::x_test_rr(p, W64, RAX, RAX);
        wache(u, CC_E);
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, 0));
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_OBJECT));
        wache(u, CC_NE);
        x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RAX, O_CLS_R));
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_NATIVE));
        wache(u, CC_NE);
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, O_NATIVE_R));
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(NATIVE_FUNCTION_APPLY));
        wache(u, CC_NE);
    };
    if (fwd) {
        // The run's arguments as they came: no arguments object yet.
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R12, F_IN_ARGS));
        x86::x_test_rr(p, W64, RCX, RCX);
        wache(u, CC_E);
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(R12, F_ARGS_OBJ));
        x86::x_test_rr(p, W64, RCX, RCX);
        wache(u, CC_NE);
    }
    uint32_t n = fwd ? 0 : argc < RUF_REGS ? argc : RUF_REGS;
    if (first + n > 256) n = first < 256 ? 256 - first : 0;
    // A result no one reads (gabel_planen): its register takes the true value instead, one store
    // as well, so that it holds no record the callee answered.
    const uint64_t akt_i = (u.akt - u.start) / 2;
    const bool ergebnis_tot = akt_i < u.gabel_tot.len && u.gabel_tot.ptr[akt_i] != 0;
    // The value is handed on in RAX as well, so that the instruction behind reads it without a
    // load of the word just stored.
    auto ergebnis = [&]() {
        if (ergebnis_tot) {
            speichere(u, a, R14);
            return;
        }
        x86::x_mov_rr(p, W64, RAX, RDX);
        speichere(u, a, RAX);
    };
    // A callee whose body the site runs itself first; any other callee goes on below.
    Einbettung eb;
    uint64_t eb_ende = 0;
    if ((art == RUF_CALL || art == RUF_CALLT) && einbett_plan(u, u.akt, eb)) {
        CpBuf anders, aus;
        mem::cp_init(anders);
        mem::cp_init(aus);
        eb_ende = einbetten_ruf(u, eb, a, callee, slot, anders, aus);
        // A miss is counted, then takes the ordinary call; the site's memo is emptied, so that
        // its next call counts against the limit again.
        for (uint64_t i = 0; i < anders.len; i++) flicken_hier(u, anders.ptr[i]);
        x86::alu_m_imm(p, ALU_ADD, W64, fest_mem(u, slot + EB_FEHL, RSI), 1);
        if (const uint64_t memo = einbett_memo(u, slot); memo != 0) {
            x86::x_mov_r_imm(p, W64, RCX, int64_t(interp::JIT_MEMO_LEER));
            x86::rm(p, 0x89, W64, RCX, fest_mem(u, memo, RSI));
        }
        for (uint64_t i = 0; i < aus.len; i++) flicken_hier(u, aus.ptr[i]);
        mem::cp_free(anders);
        mem::cp_free(aus);
        rax_vergessen(u);
    }
    // A miss whose callee the slow path put in the slot comes back here (its stub).
    const uint64_t wieder = art == RUF_CALL || art == RUF_CALLT ? pos(u) + 1 : 0;
    lade(u, RAX, callee);
    // A callee word that is an entry's memo needs no test: the routine's memo entry takes it
    // with RSI that entry. Any other goes through the tests and the routine's search.
    const bool memo = ruf_memo(art);
    uint64_t memo_ende = 0, objekt_ende = 0;
    // A built-in the slot remembers goes to its own entry of the built-in routine: tested before
    // the script callees' memos where the callee was read under a built-in's name, else after.
    // A site reading its callee as "call" with more than two arguments is f.call(t, ...), never a
    // routine's built-in.
    const bool nativ = !neu && !fwd && !callfn && c <= NATIV_ARGS_MAX && (c <= 2 || !mit_call) &&
                       !interp::zeit_stat_ist() && !bc::c060_zeit_ist();
    // Also first where the slot's memo names a built-in while the code is made.
    const bool nativ_vorn = nativ && memo && ((callt && liest_nativ_nr(u, u.akt, b) != 0) || nativ_memo_jetzt(slot) != 0);
    const uint32_t name_nr = nativ_vorn && callt ? nativ_name_nr(u, u.akt, b) : 0;
    const uint32_t nativ_this = callt ? b : NICHT_DA;
    uint64_t nativ_memo_ende[2] = {0, 0};
    // RAX the callee, RSI the slot: the memo of every entry in turn; the answered field is the
    // jump taken when none holds the callee.
    // The call of the entry found (RAX the callee, RSI the entry), its value stored.
    auto treffer_ruf = [&](uint32_t bit) {
        if (callt || fwd) lade(u, RDI, this_reg);
        if (fwd) {
            lade(u, R11, b + 1);
            x86::rm(p, 0x3B, W64, R11, x86::mem_disp(RSI, E_APPLY));
            wache(u, CC_NE);
        }
        if (!ruf_ohne_args(art, argc)) x86::x_lea(p, W64, R10, reg_mem(first < 256 ? first : 255));
        const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
        x86::puf_bytes(p, ruf, 5);
        liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
        liste_an(u, u.ruf_rufe, ruf_schluessel(art, argc, n) | bit);
        wache(u, CC_E);
        ergebnis();
    };
    auto memo_wege = [&](uint32_t bit, uint64_t* ende) {
        x86::rm(p, 0x3B, W64, RAX, x86::mem_disp(RSI, E_MEMO));
        uint64_t weiter = jcc_feld(u, CC_NE);
        const uint64_t treffer = pos(u);
        treffer_ruf(bit);
        *ende = jmp_feld(u);
        return memo_weitere_wege(u, weiter, treffer);
    };
    // The hot way's call made at the site itself, when its kind and arguments allow it.
    const bool direkt = direkt_geht(art, n, first);
    // The site's hot way (the one the read of the callee from this comes to, else the first):
    // its call lies at the end of the site's code, where it falls into what follows, and each
    // memo that holds the callee jumps there (fields in spaet_felder, the bit spaet_bit).
    CpBuf spaet_felder;
    mem::cp_init(spaet_felder);
    uint32_t spaet_bit = 0;
    auto memo_wege_spaet = [&](uint32_t bit) {
        x86::rm(p, 0x3B, W64, RAX, x86::mem_disp(RSI, E_MEMO));
        liste_an(u, spaet_felder, uint32_t(jcc_feld(u, CC_E)));
        spaet_bit = bit;
        return memo_weitere_wege(u, 0, 0, &spaet_felder);
    };
    if (memo) {
        x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
        if (nativ_vorn) nativ_memo_stelle(u, a, nativ_this, first, c, slot, name_nr, &nativ_memo_ende[0]);
        // A this the facts prove an object skips the routine's test of it, as the read's fast
        // path below does.
        const bool mit_kopf = callt && u.kopf_feld != 0 && u.kopf_reg == 256 + this_reg &&
                              (u.kopf_bis != 0 ? u.kopf_bis : u.kopf_at + 2) == u.akt;
        const uint32_t bit0 = callt && objekt_bekannt(u, this_reg) ? OBJEKT_BIT : TREFFER_BIT;
        const uint64_t weiter = mit_kopf ? memo_wege(bit0, &memo_ende) : memo_wege_spaet(bit0);
        // The fast path of the read of the callee from this comes here (ruf_kopf_weiter).
        uint64_t weiter_objekt = 0;
        if (mit_kopf) {
            const uint64_t zuege = u.kopf_at + 2;
            kopf_flicken(u, ~uint64_t(0));
            kopf_zuege(u, zuege, u.akt);
            lade(u, RAX, callee);
            x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
            if (nativ_vorn) nativ_memo_stelle(u, a, nativ_this, first, c, slot, name_nr, &nativ_memo_ende[1]);
            weiter_objekt = memo_wege_spaet(OBJEKT_BIT);
        }
        flicken_hier(u, weiter);
        if (weiter_objekt != 0) flicken_hier(u, weiter_objekt);
        if (fwd) {
            apply_pruefen();
            lade(u, RAX, callee);
        }
    }
    if (nativ && memo && !nativ_vorn) nativ_memo_stelle(u, a, nativ_this, first, c, slot, 0, &nativ_memo_ende[0]);
    // new: a callee word that is an entry's memo, its stamp the collection count (so that the
    // memo still names that function, jit_stelle_fuellen), needs neither the tests nor the
    // search by node; RSI is then that entry.
    // The memo proves the flags the inline allocation tests (a function's kind never changes,
    // and an entry's callee was made whole by its call): a hit enters behind them (the jump
    // fields in neu_gefunden).
    CpBuf neu_gefunden;
    mem::cp_init(neu_gefunden);
    uint64_t weiter_fertig = 0;
    if (neu) {
        x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
        x86::rm(p, 0x3B, W64, RAX, x86::mem_disp(RSI, E_MEMO));
        uint64_t weiter = 0, alt = 0;
        if (u.st == nullptr || !u.st->memo_wache) {
            weiter = jcc_feld(u, CC_NE);
            const uint64_t stempel = pos(u);
            x86::rm(p, 0x8B, W64, RCX, fest_mem(u, k(K_GC_ZAEHLER), RCX));
            x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(RSI, E_STEMPEL));
            alt = jcc_feld(u, CC_NE);
            liste_an(u, neu_gefunden, uint32_t(jmp_feld(u)));
            weiter = memo_weitere_wege(u, weiter, stempel);
        } else {
            // Where every collection empties the memos, a memo that matches was met since the
            // last one: its stamp is the count, and needs no test.
            liste_an(u, neu_gefunden, uint32_t(jcc_feld(u, CC_E)));
            weiter = memo_weitere_wege(u, 0, 0, &neu_gefunden);
        }
        flicken_hier(u, weiter);
        if (alt != 0) flicken_hier(u, alt);
    }
    // A callee that an access before proved an object (x.apply read from x) needs no test.
    if (!objekt_bekannt(u, callee)) satz_pruefen(u, RAX, val::TAG_OBJECT, [&](uint32_t cc) { wache(u, cc); });
    x86::x_movzx_r_m8(p, RCX, x86::mem_disp(RAX, O_CLS_R));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_FUNCTION));
    mit_call = mit_call && callt && c >= 1 && first + 1 < 256;
    const uint64_t zum_nativ = nativ || mit_call ? jcc_feld(u, CC_NE) : 0;
    if (!nativ && !mit_call) wache(u, CC_NE);
    if (neu) {
        stelle_waehlen(u, slot);
        // The routine leaves the executor's caches to the site: stale ones are the slow path's.
        // The entry found then takes the callee as its memo (as the call routine's search does),
        // so that a collection costs one search a site.
        caches_vergleichen(u);
        wache(u, CC_NE);
        x86::rm(p, 0x89, W64, RAX, x86::mem_disp(RSI, E_MEMO));
        x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSI, E_STEMPEL));
    }
    if (neu) {
        // this: the new object, kept in RDI and from the budget step on in the spill area and
        // the callee frame, both on the machine stack the collector scans. The inline object
        // leaves RSI the entry; only the helper's call needs it kept.
        CpBuf zum_helfer, bereit, gemacht;
        mem::cp_init(zum_helfer);
        mem::cp_init(bereit);
        mem::cp_init(gemacht);
        const uint64_t vor_objekt = pos(u);
        uint64_t ohne_flags = 0;
        // Nothing emitted: the helper's alone.
        (void)neu_objekt_inline(u, zum_helfer, bereit, gemacht, &ohne_flags);
        for (uint64_t i = 0; i < neu_gefunden.len; i++) flicken(u, neu_gefunden.ptr[i], ohne_flags != 0 ? ohne_flags : vor_objekt);
        // The helper's fifth argument (R8): the prototype when the maker found it (only the
        // cells were missing), else 0.
        for (uint64_t i = 0; i < zum_helfer.len; i++) flicken_hier(u, zum_helfer.ptr[i]);
        mem::cp_free(zum_helfer);
        x86::alu_rr(p, ALU_XOR, W32, R8, R8);
        for (uint64_t i = 0; i < bereit.len; i++) flicken_hier(u, bereit.ptr[i]);
        mem::cp_free(bereit);
        x86::rm(p, 0x89, W64, RSI, x86::mem_disp(RSP, 8));
        x86::rr(p, 0x89, W64, R13, RDI);
        x86::rr(p, 0x89, W64, RSI, RCX);
        x86::rr(p, 0x89, W64, R12, RSI);
        x86::rr(p, 0x89, W64, RAX, RDX);
        ruf_eintrag(u, K_NEU_OBJEKT);
        x86::x_test_rr(p, W64, RAX, RAX);
        wache(u, CC_E);
        x86::rr(p, 0x89, W64, RAX, RDI);
        // The helper may have collected: the caches are tested again.
        caches_vergleichen(u);
        wache(u, CC_NE);
        x86::rm(p, 0x8B, W64, RSI, x86::mem_disp(RSP, 8));
        lade(u, RAX, callee);
        // The object made inline: RSI is still the entry, RAX still the callee.
        for (uint64_t i = 0; i < gemacht.len; i++) flicken_hier(u, gemacht.ptr[i]);
        mem::cp_free(gemacht);
        if (weiter) weiter_fertig = weiter_neu(u, b, c, n, slot);
    } else {
        // The slot's entry for the callee and this are the shared routine's to choose and make.
        if (!memo) x86::x_mov_r_imm(p, W64, RSI, int64_t(slot));
        if (callt || fwd || callfn) lade(u, RDI, this_reg);
    }
    // The rest is the shared routine's: R10 the first argument's register, R11 the built-in of
    // apply and call.
    if (!fwd && !ruf_ohne_args(art, argc)) x86::x_lea(p, W64, R10, reg_mem(first < 256 ? first : 255));
    if (fwd || callfn) lade(u, R11, b + 1);
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.ruf_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.ruf_rufe, ruf_schluessel(art, argc, n));
    // A callee the slot's entries miss was searched for in the slot's overflow by the routine.
    wache(u, CC_E);
    if (weiter_fertig != 0) flicken_hier(u, weiter_fertig);
    ergebnis();
    const uint64_t ende0 = nativ || mit_call ? jmp_feld(u) : 0;
    uint64_t ende3 = 0, ende4 = 0;
    if (nativ || mit_call) flicken_hier(u, zum_nativ);
    if (mit_call) {
        // RAX the callee, RCX its class: the built-in call, and its this called by the code of
        // RUF_CALLFN, whose stub (taking this call's guards so far) resumes at the jump after it.
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_NATIVE));
        wache(u, CC_NE);
        x86::rm(p, 0x8B, W64, R8, x86::mem_disp(RAX, O_NATIVE_R));
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(NATIVE_FUNCTION_CALL));
        uint64_t anderer = 0;
        if (nativ) anderer = jcc_feld(u, CC_NE);
        else wache(u, CC_NE);
        g_ruf(u, RUF_CALLFN, a, b, c, w, imm, next, slot, false);
        ende4 = jmp_feld(u);
        if (anderer != 0) flicken_hier(u, anderer);
    }
    if (nativ) {
        nativ_stelle(u, a, callt ? b : NICHT_DA, first, c, slot);
        ende3 = jmp_feld(u);
    }
    uint64_t vorbei = 0;
    if (spaet_felder.len != 0) {
        // The hot way's call, last: the general way (falling through when no built-in follows
        // it) jumps past it.
        if (!nativ && !mit_call) vorbei = jmp_feld(u);
        rax_vergessen(u);
        if (direkt) {
            const uint64_t eintritt =
                direkt_ruf(u, art, argc, n, first, callt ? this_reg : NICHT_DA, spaet_bit, [&](JitUnit&) { ergebnis(); }).first;
            for (uint64_t i = 0; i < spaet_felder.len; i++) flicken(u, spaet_felder.ptr[i], eintritt);
        } else {
            for (uint64_t i = 0; i < spaet_felder.len; i++) flicken_hier(u, spaet_felder.ptr[i]);
            treffer_ruf(spaet_bit);
        }
    }
    mem::cp_free(spaet_felder);
    mem::cp_free(neu_gefunden);
    if (vorbei != 0) flicken_hier(u, vorbei);
    if (ende0 != 0) flicken_hier(u, ende0);
    for (uint64_t f : nativ_memo_ende)
        if (f != 0) flicken_hier(u, f);
    if (memo_ende != 0) flicken_hier(u, memo_ende);
    if (objekt_ende != 0) flicken_hier(u, objekt_ende);
    if (ende3 != 0) flicken_hier(u, ende3);
    if (ende4 != 0) flicken_hier(u, ende4);
    if (eb_ende != 0) flicken_hier(u, eb_ende);
    // The slow path: registered with the slot so its stub refills it.
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), uint32_t(slot), uint32_t(slot >> 32), 0u, uint32_t(wieder)})
        liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

// ---- Doubles handed on unboxed
//
// A double result that the next instruction alone reads need not be boxed: the producer jumps to
// the consumer's entry with the value in XMM0, and the register keeps its old word. This holds in
// a body or a loop outside every try block (no handler can read the register after an exception),
// when the register is dead behind the consumer: no path from there reads it before writing it,
// where every instruction the search does not know, and every exit, reads every register.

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

Nutzung nutzung(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    Nutzung n{false, {0, 0, 0}, 0, {0, 0}, 0, true, false, 0, 0, 0};
    auto r = [&](uint32_t x) { n.liest[n.n_liest++] = x; };
    auto s = [&](uint32_t x) { n.schreibt[n.n_schreibt++] = x; };
    switch (op) {
    case bc::OP_MOV: r(b); s(a); break;
    case bc::OP_LDK:
    case bc::OP_LDUNDEF:
    case bc::OP_LDNAME:
    case bc::OP_LDSLOT:
    case bc::OP_LDTHIS: s(a); break;
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL:
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
    case bc::OP_GETI: r(b); r(c); s(a); break;
    case bc::OP_BIN:
        if ((imm >= 15 && imm <= 18) || imm == 22 || (imm >= 26 && imm <= 31) || imm == 55) {
            r(b);
            r(c);
            s(a);
        } else {
            n.alle = true;
        }
        break;
    case bc::OP_GETP:
    case bc::OP_TOPRIM: r(b); s(a); break;
    case bc::OP_UN:
        if (imm == bc::UN_NOT || imm == bc::UN_MINUS || imm == bc::UN_PLUS || imm == bc::UN_BITNOT ||
            imm == bc::UN_TYPEOF) {
            r(b);
            s(a);
        } else {
            n.alle = true;
        }
        break;
    case bc::OP_INCR:
    case bc::OP_DECR: r(b); s(a); s(b); break;
    case bc::OP_SETI: r(a); r(b); r(c); break;
    case bc::OP_SETP: r(a); r(b); break;
    case bc::OP_STNAME:
    case bc::OP_STSLOT: r(b); break;
    case bc::OP_CALL:
    case bc::OP_CALLT:
        // The callee sees its arguments and nothing else of the caller's register file; the
        // result lands in a once the call has read them.
        n.reihe_von = b;
        n.reihe_bis = b + c + (op == bc::OP_CALLT ? 2 : 1);
        s(a);
        break;
    case bc::OP_JMP: n.weiter = false; n.springt = true; n.ziel = imm; break;
    case bc::OP_JF:
    case bc::OP_JT:
    case bc::OP_JNUL: r(b); n.springt = true; n.ziel = imm; break;
    case bc::OP_RET: r(b); n.weiter = false; break;
    case bc::OP_HALT: r(a); n.weiter = false; break;
    case bc::OP_RETU: n.weiter = false; break;
    default: n.alle = true; break;
    }
    return n;
}

// The search state of reg_lebt over the range [von, bis): a bit per instruction (clear between
// searches) and the queue of the instructions a search marked.
struct Lebendsuche {
    uint64_t von, bis;
    CpBuf besucht;
    CpBuf schlange;
    uint64_t q_max;  // queue entries; a search whose queue is full answers live
};

// Whether register d is live in front of the instruction at `at`: some path through [von, bis)
// from there reads it, or reaches an instruction that may read any register or a position outside
// the range (an exit: the executor goes on there), before an instruction writes it. A breadth-first
// search that visits each instruction once; it answers live when it would visit more than *budget
// instructions, and takes what it visited from *budget, so that the searches of one unit stay
// within a bound of its length whatever the size of the body around it.
bool reg_lebt(const JitUnit& u, Lebendsuche& s, uint64_t at, uint32_t d, uint64_t* budget) {
    auto innen = [&](uint64_t p) { return p >= s.von && p < s.bis && ((p - s.von) & 1) == 0; };
    if (!innen(at)) return true;
    uint32_t* besucht = s.besucht.ptr;
    CpBuf& schlange = s.schlange;
    schlange.len = 0;
    auto merken = [&](uint64_t p) {
        const uint64_t i = (p - s.von) / 2;
        if ((besucht[i / 32] >> (i % 32)) & 1u) return true;
        if (schlange.len >= s.q_max) return false;
        besucht[i / 32] |= 1u << (i % 32);
        schlange.ptr[schlange.len++] = uint32_t(i);
        return true;
    };
    bool lebt = !merken(at);
    for (uint64_t q = 0; q < schlange.len && !lebt; q++) {
        if (*budget == 0) {
            lebt = true;
            break;
        }
        --*budget;
        const uint64_t p = s.von + 2 * uint64_t(schlange.ptr[q]);
        const Nutzung z = nutzung(u.bc_worte[p], u.bc_worte[p + 1]);
        if (z.alle) {
            lebt = true;
            break;
        }
        for (uint32_t k = 0; k < z.n_liest && !lebt; k++) lebt = z.liest[k] == d;
        if (d >= z.reihe_von && d < z.reihe_bis) lebt = true;
        if (lebt) break;
        bool geschrieben = false;
        for (uint32_t k = 0; k < z.n_schreibt; k++) geschrieben = geschrieben || z.schreibt[k] == d;
        if (geschrieben) continue;
        if (z.weiter) lebt = !innen(p + 2) || !merken(p + 2);
        if (!lebt && z.springt) lebt = !innen(z.ziel) || !merken(z.ziel);
    }
    for (uint64_t q = 0; q < schlange.len; q++) {
        const uint32_t i = schlange.ptr[q];
        besucht[i / 32] &= ~(1u << (i % 32));
    }
    schlange.len = 0;
    return lebt;
}

// Producers: sums, differences, products and quotients; consumers: those and the comparisons.
bool ist_rechnung(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL || (op == bc::OP_BIN && imm == 55);
}
// Element reads hand on the doubles of float typed arrays.
bool ist_erzeuger(uint32_t w, uint32_t imm) { return ist_rechnung(w, imm) || (w & 255) == bc::OP_GETI; }
bool ist_verbraucher(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return ist_rechnung(w, imm) || op == bc::OP_LT || op == bc::OP_LE || op == bc::OP_GT || op == bc::OP_GE ||
           op == bc::OP_SETI;
}

// Code words before a loop that ohne_handler reads (from its body's entry, or from the start of
// the code when the body is unknown); a loop further on plans no hand-overs.
constexpr uint64_t HANDLER_SUCHE_MAX = uint64_t(1) << 22;

// The body around the unit as the executor records it (entry, end), false when it knows none.
// Bodies' code ranges never overlap, so at most one record holds the unit; the search runs from
// the newest record, as a loop that turns hot mostly lies in code compiled lately (a page that
// evaluates text again and again has thousands of older bodies).
bool rumpf_um(const JitUnit& u, uint64_t* von, uint64_t* bis) {
    if (u.bc == nullptr) return false;
    const CpBuf& b = u.bc->bodies;
    for (uint64_t r = b.len - b.len % bc::BODY_WORDS; r >= bc::BODY_WORDS;) {
        r -= bc::BODY_WORDS;
        const uint64_t e = b.ptr[r + bc::BODY_ENTRY], z = b.ptr[r + bc::BODY_END];
        if (e == 0 || e == bc::ENTRY_REFUSED || e > u.start || z < u.end || z > u.bc_worte_len) continue;
        *von = e;
        *bis = z;
        return true;
    }
    return false;
}

// The registers a body's fast or forwarding entry sets to undefined itself, past its parameters:
// the var locals it may read before writing them (its facts' count), a constant range the call
// sites leave out (jit_stelle_fuellen gives the site the parameter count only). A unit that is no
// such entry, or whose facts are unknown, sets none: its sites set them all.
void eingang_register(const JitUnit& u, uint32_t* von, uint32_t* bis) {
    *von = *bis = 0;
    if (u.bc == nullptr || u.modus != MODUS_RUMPF || u.start == 0) return;
    const CpBuf& b = u.bc->bodies;
    for (uint64_t r = b.len - b.len % bc::BODY_WORDS; r >= bc::BODY_WORDS;) {
        r -= bc::BODY_WORDS;
        const bool schnell = b.ptr[r + bc::BODY_FAST] == u.start, fwd = b.ptr[r + bc::BODY_FWD] == u.start;
        if ((!schnell && !fwd) || b.ptr[r + bc::BODY_END] != u.end) continue;
        const uint64_t facts = b.ptr[r + bc::BODY_FACTS], nregs = b.ptr[r + bc::BODY_REGS];
        if (!(facts & bc::FACTS_KNOWN) || nregs > RUF_REGS) return;
        const uint64_t fill = (facts & bc::FACTS_FILL_MASK) < nregs ? (facts & bc::FACTS_FILL_MASK) : nregs;
        const uint64_t n = schnell ? b.ptr[r + bc::BODY_FASTN] : 0;
        if (n < fill) {
            *von = uint32_t(n);
            *bis = uint32_t(fill);
        }
        return;
    }
}

// At the fast entry (RBX the registers, R12 the frame): the registers eingang_register names.
void eingang_fuellen(JitUnit& u) {
    uint32_t von = 0, bis = 0;
    eingang_register(u, &von, &bis);
    if (von == bis) return;
    x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    for (uint32_t i = von; i < bis; i++) x86::x_mov_m_r(u.code, W64, reg_mem(i), RAX);
}

// True when no try handler of the frame can be active while the loop runs: no try inside the
// range, and none before it (in its own body, whose instructions share its parity) whose handler
// lies behind the loop's start. A handler could otherwise read a register whose value went on
// unboxed. Bodies lie back to back, so a try of another body never reaches into this one, and
// the search starts at the body's entry when the executor knows it.
bool ohne_handler(const JitUnit& u) {
    if (u.end > u.bc_worte_len) return false;
    uint64_t von = u.start & 1, e = 0, z = 0;
    if (rumpf_um(u, &e, &z) && ((e ^ u.start) & 1) == 0) von = e;
    if (u.start - von > HANDLER_SUCHE_MAX) return false;
    for (uint64_t at = von; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (op != bc::OP_TRY && op != bc::OP_ENDTRY) continue;
        if (at >= u.start || u.bc_worte[at + 1] > u.start) return false;
    }
    return true;
}

// The range whose liveness a loop's plan reads: the whole body around it when the executor
// knows its bounds and it is not too long, so that what the code behind the loop reads first
// decides what is live at the loop's exits; else the loop alone, whose exits leave every register
// live.
constexpr uint64_t LEBEND_RUMPF_MAX = uint64_t(1) << 15;  // code words
constexpr uint64_t LEBEND_BUDGET_JE = 8;     // visits per instruction of the unit
constexpr uint64_t LEBEND_BUDGET_FEST = 256;
void lebend_bereich(const JitUnit& u, uint64_t* von, uint64_t* bis) {
    *von = u.start;
    *bis = u.end;
    uint64_t e = 0, z = 0;
    if (u.modus == MODUS_RUMPF || !rumpf_um(u, &e, &z)) return;
    if (((e ^ u.start) & 1) != 0 || z - e > LEBEND_RUMPF_MAX) return;
    *von = e;
    *bis = z;
}

// Sets up a search over the unit's live range with room for what `budget` visits can queue;
// false when the room cannot be had, and the caller plans nothing. The caller frees both buffers.
bool lebend_auf(const JitUnit& u, Lebendsuche& s, uint64_t budget) {
    lebend_bereich(u, &s.von, &s.bis);
    mem::cp_init(s.besucht);
    mem::cp_init(s.schlange);
    const uint64_t m = (s.bis - s.von) / 2;
    // Each visit queues at most two more instructions, and each instruction is queued once.
    const uint64_t q_max = m < 2 * budget + 2 ? m : 2 * budget + 2;
    mem::cp_reserve(s.besucht, m / 32 + 1);
    mem::cp_reserve(s.schlange, q_max);
    if (s.besucht.cap < m / 32 + 1 || s.schlange.cap < q_max) return false;
    for (uint64_t i = 0; i < m / 32 + 1; i++) s.besucht.ptr[i] = 0;
    s.besucht.len = m / 32 + 1;
    s.q_max = q_max;
    return true;
}

}  // namespace

bool traegt_ziel(uint32_t op) {
    return op == bc::OP_JMP || op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JNUL || op == bc::OP_JK ||
           op == bc::OP_TRY || op == bc::OP_ENDTRY || op == bc::OP_ITNEXT || op == bc::OP_YIELD;
}

namespace {

// Instructions a distant hand-over may span, the consumer included.
constexpr uint64_t FERN_MAX = 6;

// Marks in `ziele` (a bit per instruction of the range) every instruction some jump of the range
// may land on. Every opcode that can carry a target in its immediate counts, whether or not it
// jumps there.
void ziele_markieren(const JitUnit& u, CpBuf& ziele) {
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        const bool ziel = traegt_ziel(op);
        const uint64_t k = u.bc_worte[at + 1];
        if (!ziel || k < u.start || k >= u.end || ((k - u.start) & 1) != 0) continue;
        const uint64_t i = (k - u.start) / 2;
        ziele.ptr[i / 32] |= 1u << (i % 32);
    }
}

// Distant hand-overs, after the adjacent ones: a producer whose double result register d is read
// by a consumer up to FERN_MAX instructions on and dead behind it, when everything between is an
// instruction that neither touches d nor leaves the straight line (no jump, nothing that may read
// any register, no jump landing in between) and is no part of another distant hand-over; adjacent
// ones between the two pass in XMM0, never the frame word. Between the two only the register's
// zero word is visible: the slow paths in between run instructions that do not read d, an
// exception leaves a frame no handler sees, and nothing else reads the register file. At most one
// distant value is on its way at a time (one frame word): of the pairs that overlap, those whose
// consumer comes first are taken, which takes the most of them.
void fern_planen(JitUnit& u, Lebendsuche& s, uint64_t* budget) {
    const uint64_t n = (u.end - u.start) / 2;
    CpBuf ziele, von;
    mem::cp_init(ziele);
    mem::cp_init(von);
    mem::cp_reserve(ziele, n / 32 + 1);
    mem::cp_reserve(von, n);
    if (ziele.cap < n / 32 + 1 || von.cap < n) {
        mem::cp_free(ziele);
        mem::cp_free(von);
        return;
    }
    for (uint64_t i = 0; i < n / 32 + 1; i++) ziele.ptr[i] = 0;
    ziele.len = n / 32 + 1;
    // Per consumer: 1 + the latest producer that may hand it a value, 0 none.
    for (uint64_t i = 0; i < n; i++) von.ptr[i] = 0;
    von.len = n;
    ziele_markieren(u, ziele);
    auto ist_ziel = [&](uint64_t i) { return ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0; };
    for (uint64_t i = 0; i + 2 < n; i++) {
        const uint64_t at = u.start + 2 * i;
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        if ((u.xmm_art.ptr[i] & XMM_WEITER) != 0 || !ist_erzeuger(w, imm) || doppelt_selten(u, i)) continue;
        const uint32_t d = (w >> 8) & 255;
        for (uint64_t j = i + 1; j < n && j <= i + FERN_MAX; j++) {
            // No jump lands between the two.
            if (ist_ziel(j)) break;
            const uint64_t aj = u.start + 2 * j;
            const uint32_t w2 = u.bc_worte[aj], imm2 = u.bc_worte[aj + 1];
            // The consumer may take its other operand from its predecessor and hand its own result
            // on to the next instruction; none of them boxes as well.
            const uint32_t art_j = u.xmm_art.ptr[j];
            if ((art_j & ~(XMM_WEITER | XMM_EINGANG)) != 0) break;
            const uint32_t a2 = (w2 >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
            if (j > i + 1 && ist_verbraucher(w2, imm2) && (w2 & 255) != bc::OP_SETI && (b2 == d || c2 == d)) {
                bool tot = a2 == d;
                if (!tot) tot = j + 1 < n && !reg_lebt(u, s, aj + 2, d, budget);
                if (tot) von.ptr[j] = uint32_t(i + 1);
                break;
            }
            // An instruction between the two that hands its double on does so to the next one.
            if ((art_j & XMM_WEITER) != 0 && (j + 1 >= n || (u.xmm_art.ptr[j + 1] & XMM_EINGANG) == 0)) break;
            const Nutzung z = nutzung(w2, imm2);
            if (z.alle || z.springt || !z.weiter || z.reihe_bis != 0) break;
            bool beruehrt = false;
            for (uint32_t k = 0; k < z.n_liest; k++) beruehrt = beruehrt || z.liest[k] == d;
            for (uint32_t k = 0; k < z.n_schreibt; k++) beruehrt = beruehrt || z.schreibt[k] == d;
            if (beruehrt) break;
        }
    }
    // By consumer, each producer at or behind the consumer taken before.
    uint64_t frei_ab = 0;
    for (uint64_t j = 0; j < n; j++) {
        if (von.ptr[j] == 0 || von.ptr[j] - 1 < frei_ab) continue;
        const uint64_t i = von.ptr[j] - 1;
        const uint32_t d = (u.bc_worte[u.start + 2 * i] >> 8) & 255;
        u.xmm_art.ptr[i] |= XMM_FERN_AUS;
        u.xmm_art.ptr[j] |= XMM_FERN_EIN | (d << 8);
        frei_ab = j;
    }
    mem::cp_free(ziele);
    mem::cp_free(von);
}

}  // namespace

// Fills u.xmm_art for a body or a loop that no handler can see: XMM_WEITER on a producer whose
// result register the next instruction, a consumer, reads and leaves dead; XMM_EINGANG on that
// consumer.
void xmm_planen(JitUnit& u) {
    const uint64_t n = (u.end - u.start) / 2;
    for (uint64_t i = 0; i < n; i++) liste_an(u, u.xmm_art, 0);
    if (k(K_ZAHL_BOX) == 0 || unit_status(u) != STATUS_OK) return;
    if (!u.handler_frei) return;
    // Most ranges have no producer followed closely by a consumer: no searches for them.
    bool paar = false;
    for (uint64_t at = u.start; at + 3 < u.end && !paar; at += 2) {
        if (!ist_erzeuger(u.bc_worte[at], u.bc_worte[at + 1])) continue;
        for (uint64_t j = at + 2; j + 1 < u.end && j <= at + 2 * FERN_MAX && !paar; j += 2)
            paar = ist_verbraucher(u.bc_worte[j], u.bc_worte[j + 1]);
    }
    if (!paar) return;
    Lebendsuche s{};
    // Visits for all the unit's searches: a small multiple of its length.
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget)) {
        for (uint64_t i = 0; i + 1 < n; i++) {
            const uint64_t at = u.start + 2 * i;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
            const uint32_t w2 = u.bc_worte[at + 2], imm2 = u.bc_worte[at + 3];
            if (!ist_erzeuger(w, imm) || !ist_verbraucher(w2, imm2) || doppelt_selten(u, i)) continue;
            const uint32_t d = (w >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24, a2 = (w2 >> 8) & 255;
            const bool setzen = (w2 & 255) == bc::OP_SETI;
            // An element store takes the double as its value only (its A operand is the array).
            if (setzen ? (c2 != d || a2 == d || b2 == d) : (b2 != d && c2 != d)) continue;
            // Dead behind the consumer: not live in front of what follows it, or written by it.
            // A live one an arithmetic producer boxes as well (a variable the next compare or
            // operation reads).
            bool tot = !setzen && a2 == d;
            if (!tot) tot = i + 2 < n && !reg_lebt(u, s, at + 4, d, &budget);
            const bool auch = !tot && !setzen && ist_rechnung(w, imm);
            if (!tot && !auch) continue;
            u.xmm_art.ptr[i] |= XMM_WEITER | (auch ? XMM_AUCH : 0);
            u.xmm_art.ptr[i + 1] |= XMM_EINGANG;
        }
        fern_planen(u, s, &budget);
    }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// Instructions a loop-carried value's moves may lie behind its arithmetic; the jumps back and
// the candidates whose turn is searched for readers, so that planning stays linear in the range.
constexpr uint64_t TRAEGER_SUCHE = 8;
constexpr uint32_t TRAEGER_SCHLEIFEN = 32;
constexpr uint32_t TRAEGER_KANDIDATEN = 32;

// A loop-carried double: a register that a move (or the arithmetic itself) gives the double of
// an arithmetic instruction, and that arithmetic of the next turn reads before it (the innermost
// jump back behind the move lands at or before the reader). The producer leaves its double in
// XMM15 besides boxing it; a reader takes XMM15 only when the register holds a number record of
// the same bits, so the frame keeps every word as before, and whatever ran in between (a call
// that spent XMM15, a slow path, another write of the register) costs the reader its test alone.
void traeger_planen(JitUnit& u) {
    u.traeger = 0;
    u.traeger_aus = u.traeger_ab = 0;
    if (k(K_ZAHL_BOX) == 0 || unit_status(u) != STATUS_OK || u.end > u.bc_worte_len) return;
    const uint64_t n = (u.end - u.start) / 2;
    auto wort = [&](uint64_t i) { return u.bc_worte[u.start + 2 * i]; };
    auto imm = [&](uint64_t i) { return u.bc_worte[u.start + 2 * i + 1]; };
    // The turns: a jump back at q to t.
    uint64_t von[TRAEGER_SCHLEIFEN], bis[TRAEGER_SCHLEIFEN];
    uint32_t schleifen = 0;
    for (uint64_t q = 0; q < n && schleifen < TRAEGER_SCHLEIFEN; q++) {
        if (!traegt_ziel(wort(q) & 255)) continue;
        const uint64_t z = imm(q);
        if (z < u.start || z >= u.end || ((z - u.start) & 1) != 0 || (z - u.start) / 2 > q) continue;
        von[schleifen] = (z - u.start) / 2;
        bis[schleifen++] = q;
    }
    uint64_t beste = n;
    uint32_t kandidaten = 0;
    for (uint64_t mi = 0; mi < n && schleifen != 0 && kandidaten < TRAEGER_KANDIDATEN; mi++) {
        const uint32_t w = wort(mi);
        const uint32_t r = (w >> 8) & 255;
        uint64_t p = mi;
        if ((w & 255) == bc::OP_MOV) {
            // Back through the moves to the nearest write of their source, on a straight line.
            uint32_t s = (w >> 16) & 255;
            bool gefunden = false;
            for (uint64_t j = mi; j > 0 && mi - j < TRAEGER_SUCHE;) {
                j--;
                const Nutzung z = nutzung(wort(j), imm(j));
                if (z.alle || z.springt || !z.weiter) break;
                bool schreibt = false;
                for (uint32_t k2 = 0; k2 < z.n_schreibt; k2++) schreibt = schreibt || z.schreibt[k2] == s;
                if (!schreibt) continue;
                if ((wort(j) & 255) == bc::OP_MOV) {
                    s = (wort(j) >> 16) & 255;
                    continue;
                }
                gefunden = ist_rechnung(wort(j), imm(j)) && ((wort(j) >> 8) & 255) == s;
                p = j;
                break;
            }
            if (!gefunden) continue;
        } else if (!ist_rechnung(w, imm(mi))) {
            continue;
        }
        // The innermost turn holding both the producer and the move.
        uint64_t ab = n, spanne = n;
        for (uint32_t l = 0; l < schleifen; l++) {
            if (von[l] <= p && bis[l] > mi && bis[l] - von[l] < spanne) {
                ab = von[l];
                spanne = bis[l] - von[l];
            }
        }
        // Of several, the innermost loop's (the first of those of one loop).
        if (ab == n || spanne >= beste) continue;
        kandidaten++;
        // A reader of what the turn before left in r: before anything of this turn writes r.
        bool leser = false;
        for (uint64_t i = ab; i < p && !leser; i++) {
            const uint32_t w2 = wort(i);
            if (ist_verbraucher(w2, imm(i)) && (w2 & 255) != bc::OP_SETI)
                leser = ((w2 >> 16) & 255) == r || (w2 >> 24) == r;
            const Nutzung z = nutzung(w2, imm(i));
            bool schreibt = z.alle;
            for (uint32_t k2 = 0; k2 < z.n_schreibt; k2++) schreibt = schreibt || z.schreibt[k2] == r;
            if (schreibt) break;
        }
        if (!leser) continue;
        u.traeger = r + 1;
        u.traeger_aus = p + 1;
        u.traeger_ab = ab;
        beste = spanne;
    }
}

namespace {
const Gabel* gabel_von(const JitUnit& u, uint64_t at, uint32_t a, Gabel& g);
}  // namespace

// An increment or decrement with a result register besides its variable.
static bool zaehler_ergebnis(uint32_t w) {
    const uint32_t op = w & 255;
    return (op == bc::OP_INCR || op == bc::OP_DECR) && ((w >> 8) & 255) != ((w >> 16) & 255);
}

// A compare whose generator takes the jump behind it itself: the ordering ones and the
// equalities (bin 15 to 18).
static bool gabel_art(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return op == bc::OP_LT || op == bc::OP_LE || op == bc::OP_GT || op == bc::OP_GE ||
           (op == bc::OP_BIN && imm >= 15 && imm <= 18);
}

// A call whose result register no one reads before writing it.
static bool ruf_ergebnis(uint32_t w) {
    const uint32_t op = w & 255;
    return op == bc::OP_CALL || op == bc::OP_CALLT;
}

// A plan's list of n cleared words; false when there is no memory for it.
static bool plan_leer(CpBuf& l, uint64_t n) {
    mem::cp_reserve(l, n);
    if (l.cap < n) return false;
    for (uint64_t i = 0; i < n; i++) l.ptr[i] = 0;
    l.len = n;
    return true;
}

// Compares whose boolean only the jump behind them reads, increments and decrements whose
// result no one reads, and calls whose result no one reads (a statement's call: the register
// would keep what it answered, often a record the caller has just dropped, through the
// collections of every call the frame makes until that register is written again). A body or loop
// a try handler may see plans nothing, as for the unboxed hand-overs: the handler could
// read the register.
void gabel_planen(JitUnit& u) {
    const uint64_t n = (u.end - u.start) / 2;
    if (!u.handler_frei) return;
    // Most ranges hold few such pairs, many none: no search is set up for those.
    bool paar = false;
    for (uint64_t i = 0; i + 1 < n && !paar; i++) {
        const uint64_t at = u.start + 2 * i;
        const uint32_t a = (u.bc_worte[at] >> 8) & 255;
        Gabel g;
        paar = (gabel_art(u.bc_worte[at], u.bc_worte[at + 1]) && gabel_von(u, at, a, g) != nullptr) ||
               zaehler_ergebnis(u.bc_worte[at]) || ruf_ergebnis(u.bc_worte[at]);
    }
    if (!paar) return;
    if (!plan_leer(u.gabel_tot, n)) return;
    Lebendsuche s{};
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget)) {
        for (uint64_t i = 0; i + 1 < n; i++) {
            const uint64_t at = u.start + 2 * i;
            const uint32_t a = (u.bc_worte[at] >> 8) & 255;
            if (zaehler_ergebnis(u.bc_worte[at]) || ruf_ergebnis(u.bc_worte[at])) {
                if (!reg_lebt(u, s, at + 2, a, &budget)) u.gabel_tot.ptr[i] = 1;
                continue;
            }
            if (!gabel_art(u.bc_worte[at], u.bc_worte[at + 1])) continue;
            Gabel g;
            if (gabel_von(u, at, a, g) == nullptr) continue;
            if (!reg_lebt(u, s, g.ziel, a, &budget) && !reg_lebt(u, s, g.weiter, a, &budget)) u.gabel_tot.ptr[i] = 1;
        }
    }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// Result stores the next instruction makes unneeded: it takes the register from RAX, and no path
// from behind it reads the register before writing it. The reader is a move, a body's return, or
// a sum, difference, shift or bitwise operator; its guards must leave with RAX unchanged, and
// their stubs and cold blocks write it to the word before anything reads the frame. A producer's
// double path in a cold block stores its result itself and comes back to the reader. A reader
// that reloads the word, leaves for code that may read the frame any other way, or tests after it
// changed RAX fails the translation, which is then made again with that store kept. A stale word
// is harmless to the collector, which scans the frame conservatively. A body or loop a try handler
// may see plans nothing.
static void weg_planen(JitUnit& u, const CpBuf& ziele, const CpBuf& verboten) {
    const uint64_t n = (u.end - u.start) / 2;
    if (!u.handler_frei) return;
    if (u.klein_plan.len < n * KLEIN_WORTE || ziele.len < n / 32 + 1) return;
    auto klein = [&](uint64_t i, uint32_t r) {
        return r < 256 && ((u.klein_plan.ptr[i * KLEIN_WORTE + r / 32] >> (r % 32)) & 1u) != 0;
    };
    auto begrenzt = [&](uint64_t i, uint32_t r) {
        return r < 256 && ((u.klein_plan.ptr[i * KLEIN_WORTE + 32 + r / 32] >> (r % 32)) & 1u) != 0;
    };
    // Register r was last written, within the two instructions before index i, by a sum,
    // difference or product whose result is a small integer on every path but a rare one.
    auto selten = [&](uint64_t i, uint32_t r) {
        for (uint64_t k = 1; k <= 2 && k <= i; k++) {
            const uint32_t w = u.bc_worte[u.start + 2 * (i - k)], op = w & 255;
            if (bc::bc_a(w) != r) continue;
            return (op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL) && doppelt_selten(u, i - k);
        }
        return false;
    };
    auto art = [&](uint64_t i) { return i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0u; };
    // 1 + the register whose store at index i its reader at i + 1 makes unneeded, 0 none.
    auto kandidat = [&](uint64_t i) -> uint32_t {
        if (i + 2 >= n || art(i) != 0 || art(i + 1) != 0 || ((ziele.ptr[(i + 1) / 32] >> ((i + 1) % 32)) & 1u) != 0)
            return 0;
        const uint64_t at = u.start + 2 * i;
        const Nutzung z = nutzung(u.bc_worte[at], u.bc_worte[at + 1]);
        if (z.alle || z.springt || !z.weiter || z.n_schreibt != 1 || z.reihe_bis > z.reihe_von) return 0;
        const uint32_t t = z.schreibt[0];
        if (u.traeger == t + 1) return 0;
        const uint32_t w = u.bc_worte[at + 2], imm = u.bc_worte[at + 3], op = w & 255;
        const uint32_t b = (w >> 16) & 255, c = w >> 24;
        if (i < verboten.len && verboten.ptr[i] != 0) return 0;
        // A move and a body's return take the word from RAX and have no other path.
        if (op == bc::OP_MOV || (op == bc::OP_RET && u.modus == MODUS_RUMPF)) return b == t ? t + 1 : 0;
        if (!(op == bc::OP_ADD || op == bc::OP_SUB || (op == bc::OP_BIN && imm >= 26 && imm <= 31))) return 0;
        if (b != t && c != t) return 0;
        // Those that mostly fail are left out from the start: a shift whose count is the result
        // and an operator on a constant just loaded (RAX takes the other operand before the
        // tests), and a sum or difference that may leave the small integers or whose double path
        // is inline (it reloads the operands). Operands of magnitude at most 2^50 that sums,
        // differences or products made, whose doubles are rare (or beside a small integer), keep
        // it in a cold block, entered with RAX the left operand (a sum takes the one RAX holds
        // first).
        if (op == bc::OP_BIN && ((imm <= 28 && b != t) || (u.bc_worte[at] & 255) == bc::OP_LDK)) return 0;
        if (op != bc::OP_BIN && (!klein(i + 1, b) || !klein(i + 1, c)) &&
            !(begrenzt(i + 1, b) && begrenzt(i + 1, c) &&
              (klein(i + 1, b) || klein(i + 1, c) || (selten(i + 1, b) && selten(i + 1, c))) &&
              (op == bc::OP_ADD || b == t)))
            return 0;
        return t + 1;
    };
    bool einer = false;
    for (uint64_t i = 0; i < n && !einer; i++) einer = kandidat(i) != 0;
    if (!einer) return;
    if (!plan_leer(u.speicher_weg, n)) return;
    Lebendsuche s{};
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget))
        for (uint64_t i = 0; i < n; i++) {
            const uint32_t t = kandidat(i);
            if (t != 0 && !reg_lebt(u, s, u.start + 2 * i + 4, t - 1, &budget)) u.speicher_weg.ptr[i] = t;
        }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// ---- Small integers known at translation time
//
// A forward pass over the range: before each instruction, the registers that hold a small
// integer of magnitude at most 2^32 on every path to it, of those the ones in int32 range, and
// the ones in 0 .. 2^16 - 1. Small-integer constants make them, moves copy them, and so does a
// bitwise operator with one operand known: the other one then cannot be a BigInt without the
// operator throwing, so its result is a Number (ToInt32 or ToUint32); AND with an operand in
// 0 .. 2^16 - 1 lies in 0 .. that operand. Sums and differences of two registers in 0 .. 2^16 - 1
// are in int32 range, their products below 2^32 and never -0; those of two int32 registers are of
// magnitude at most 2^32. Every other write forgets its register (an unboxed
// hand-over too: its register keeps an old word); an instruction the pass does not model and a
// call forget them all. The range is entered at its start only; the targets of opcodes other than
// the plain jumps (a taken one leaves the range through the position check) know nothing.
namespace {

constexpr int64_t KLEIN_MAX = int64_t(1) << 32;
constexpr int64_t KURZ_MAX = int64_t(1) << 16;
// Passes until the states settle; a range that needs more plans nothing.
constexpr uint32_t KLEIN_RUNDEN = 64;

constexpr int64_t HALB_MAX = int64_t(1) << 25;

// Each fact implies the wider ones: 0 .. 2^16 - 1 and magnitude at most 2^25 lie in int32 range,
// which lies within magnitude 2^32, and that within a number's 2^50.
void klein_setzen(uint32_t* s, uint32_t r, bool klein, bool i32, bool kurz = false, bool halb = false,
                  bool begrenzt = false) {
    const uint32_t bit = 1u << (r % 32);
    s[32 + r / 32] = begrenzt || klein ? (s[32 + r / 32] | bit) : (s[32 + r / 32] & ~bit);
    s[r / 32] = klein ? (s[r / 32] | bit) : (s[r / 32] & ~bit);
    s[8 + r / 32] = i32 ? (s[8 + r / 32] | bit) : (s[8 + r / 32] & ~bit);
    s[16 + r / 32] = kurz ? (s[16 + r / 32] | bit) : (s[16 + r / 32] & ~bit);
    s[24 + r / 32] = halb || kurz ? (s[24 + r / 32] | bit) : (s[24 + r / 32] & ~bit);
}

bool klein_bit(const uint32_t* s, uint32_t r, uint32_t teil) { return ((s[teil + r / 32] >> (r % 32)) & 1) != 0; }

// The registers the range writes once, by a load of a small-integer constant (einmal 1, its value
// in wert): where one is known a small integer, every path to there passed that load. vorher: 1 +
// the register the instruction before loaded a small-integer constant into, on the straight line
// to the one being stepped (0 none), its value in vorher_wert.
struct Einmal {
    uint8_t einmal[256];
    int64_t wert[256];
    uint32_t vorher;
    int64_t vorher_wert;
};

// s: the state in front of the instruction w, imm; afterwards the state behind it.
void klein_schritt(const JitUnit& u, uint32_t w, uint32_t imm, uint32_t* s, const Einmal* e = nullptr) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    switch (op) {
    case bc::OP_LDK: {
        const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
        const int64_t n = val::smi_int(v);
        const bool klein = (v & 1) != 0 && n >= -KLEIN_MAX && n <= KLEIN_MAX;
        klein_setzen(s, a, klein, klein && n >= INT32_MIN && n <= INT32_MAX, klein && n >= 0 && n < KURZ_MAX,
                     klein && n >= -HALB_MAX && n <= HALB_MAX);
        return;
    }
    case bc::OP_MOV:
        klein_setzen(s, a, klein_bit(s, b, 0), klein_bit(s, b, 8), klein_bit(s, b, 16), klein_bit(s, b, 24),
                     klein_bit(s, b, 32));
        return;
    case bc::OP_BIN:
        if (imm >= 26 && imm <= 31 && (klein_bit(s, b, 0) || klein_bit(s, c, 0))) {
            // A shift right by a constant count from 7 on (signed from 6 on) leaves magnitude at
            // most 2^25.
            int64_t zahl = 0;
            if (e != nullptr && e->vorher == c + 1) zahl = e->vorher_wert & 31;
            else if (e != nullptr && c < 256 && e->einmal[c] == 1 && klein_bit(s, c, 0)) zahl = e->wert[c] & 31;
            klein_setzen(s, a, true, imm != 28 || zahl >= 1, imm == 29 && (klein_bit(s, b, 16) || klein_bit(s, c, 16)),
                         (imm == 27 && zahl >= 6) || (imm == 28 && zahl >= 7));
            return;
        }
        break;
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL: {
        const bool kurz = klein_bit(s, b, 16) && klein_bit(s, c, 16);
        // Two int32 operands: a sum or difference of magnitude at most 2^32.
        const bool i32 = op != bc::OP_MUL && klein_bit(s, b, 8) && klein_bit(s, c, 8);
        // A product of int32 values one of which lies in 0 .. 2^16 - 1 (below 2^47), or of two of
        // magnitude at most 2^25: a number of magnitude at most 2^50 (-0 too).
        const bool begrenzt = op == bc::OP_MUL && ((klein_bit(s, b, 8) && klein_bit(s, c, 8) &&
                                                    (klein_bit(s, b, 16) || klein_bit(s, c, 16))) ||
                                                   (klein_bit(s, b, 24) && klein_bit(s, c, 24)));
        klein_setzen(s, a, kurz || i32, kurz && op != bc::OP_MUL, false, false, begrenzt);
        return;
    }
    case bc::OP_CALL:
    case bc::OP_CALLT:
        for (uint32_t i = 0; i < KLEIN_WORTE; i++) s[i] = 0;
        return;
    default: break;
    }
    const Nutzung n = nutzung(w, imm);
    if (n.alle) {
        for (uint32_t i = 0; i < KLEIN_WORTE; i++) s[i] = 0;
        return;
    }
    for (uint32_t i = 0; i < n.n_schreibt; i++) klein_setzen(s, n.schreibt[i], false, false);
}

}  // namespace

void klein_planen(JitUnit& u) {
    constexpr uint32_t GELANDET = 4;
    const uint64_t n = (u.end - u.start) / 2;
    // Facts are born only at loads of small-integer constants: a range without one knows nothing
    // anywhere, as an empty plan says.
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    bool quelle = false;
    for (uint64_t i = 0; i < n && !quelle; i++) {
        const uint32_t w = u.bc_worte[u.start + 2 * i], imm = u.bc_worte[u.start + 2 * i + 1];
        if ((w & 255) != bc::OP_LDK) continue;
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
        const int64_t z = val::smi_int(v);
        quelle = (v & 1) != 0 && z >= -KLEIN_MAX && z <= KLEIN_MAX;
    }
    if (!quelle) return;
    CpBuf& plan = u.klein_plan;
    CpBuf erreicht;
    mem::cp_init(erreicht);
    mem::cp_reserve(plan, n * KLEIN_WORTE);
    mem::cp_reserve(erreicht, n);
    if (plan.cap < n * KLEIN_WORTE || erreicht.cap < n) {
        mem::cp_free(erreicht);
        return;
    }
    for (uint64_t i = 0; i < n * KLEIN_WORTE; i++) plan.ptr[i] = 0;
    for (uint64_t i = 0; i < n; i++) erreicht.ptr[i] = 0;
    plan.len = n * KLEIN_WORTE;
    erreicht.len = n;
    // Bit 0: reached; bit 1: its state changed since it was last stepped. A step depends on its
    // state alone, so one without bit 1 would hand on what its successors already hold.
    if (n != 0) erreicht.ptr[0] = 3;
    // Bit 2: a jump lands there, so what the one before loaded may not reach it.
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t op = u.bc_worte[u.start + 2 * i] & 255, ziel = u.bc_worte[u.start + 2 * i + 1];
        if (traegt_ziel(op) && ziel >= u.start && ziel < u.end && ((ziel - u.start) & 1) == 0)
            erreicht.ptr[(ziel - u.start) / 2] |= GELANDET;
    }
    Einmal e;
    e.vorher = 0;
    e.vorher_wert = 0;
    for (uint32_t r = 0; r < 256; r++) {
        e.einmal[r] = 0;
        e.wert[r] = 0;
    }
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t w = u.bc_worte[u.start + 2 * i], imm = u.bc_worte[u.start + 2 * i + 1];
        const Nutzung z = nutzung(w, imm);
        if (z.alle) {
            for (uint32_t r = 0; r < 256; r++) e.einmal[r] = 2;
            break;
        }
        for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) e.einmal[r] = 2;
        for (uint32_t k = 0; k < z.n_schreibt; k++) {
            const uint32_t r = z.schreibt[k];
            if (r >= 256) continue;
            const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
            const bool konst = (w & 255) == bc::OP_LDK && r == ((w >> 8) & 255) && (v & 1) != 0;
            e.einmal[r] = konst && e.einmal[r] == 0 ? 1 : 2;
            if (konst) e.wert[r] = val::smi_int(v);
        }
    }
    const uint32_t nichts[KLEIN_WORTE] = {};
    bool stabil = false;
    for (uint32_t runde = 0; runde < KLEIN_RUNDEN && !stabil; runde++) {
        stabil = true;
        for (uint64_t i = 0; i < n; i++) {
            if ((erreicht.ptr[i] & 2) == 0) continue;
            erreicht.ptr[i] &= ~2u;
            const uint64_t at = u.start + 2 * i;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
            uint32_t s[KLEIN_WORTE];
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) s[k] = plan.ptr[i * KLEIN_WORTE + k];
            e.vorher = 0;
            if (i > 0 && (erreicht.ptr[i] & GELANDET) == 0 && (u.bc_worte[at - 2] & 255) == bc::OP_LDK) {
                const uint32_t ki = u.bc_worte[at - 1];
                const uint64_t v = kv != nullptr && ki < gc::vec_len(kv) ? gc::vec_get(kv, ki) : 0;
                if ((v & 1) != 0) {
                    e.vorher = ((u.bc_worte[at - 2] >> 8) & 255) + 1;
                    e.vorher_wert = val::smi_int(v);
                }
            }
            klein_schritt(u, w, imm, s, &e);
            auto fliessen = [&](uint64_t j, const uint32_t* t) {
                uint32_t* d = plan.ptr + j * KLEIN_WORTE;
                if ((erreicht.ptr[j] & 1) == 0) {
                    for (uint32_t k = 0; k < KLEIN_WORTE; k++) d[k] = t[k];
                    erreicht.ptr[j] |= 3;
                    stabil = false;
                    return;
                }
                uint32_t weg = 0;
                for (uint32_t k = 0; k < KLEIN_WORTE; k++) {
                    weg |= d[k] & ~t[k];
                    d[k] &= t[k];
                }
                if (weg != 0) {
                    erreicht.ptr[j] |= 2;
                    stabil = false;
                }
            };
            const Nutzung nz = nutzung(w, imm);
            if (nz.weiter && i + 1 < n) fliessen(i + 1, s);
            if (traegt_ziel(op) && imm >= u.start && imm < u.end && ((imm - u.start) & 1) == 0) {
                const bool eben = op == bc::OP_JMP || op == bc::OP_JF || op == bc::OP_JT;
                fliessen((imm - u.start) / 2, eben ? s : nichts);
            }
        }
    }
    if (!stabil) plan.len = 0;
    mem::cp_free(erreicht);
}

bool ergebnis_klein(const JitUnit& u, uint64_t i) {
    if (u.klein_plan.len < (i + 1) * KLEIN_WORTE || u.start + 2 * i + 1 >= u.end) return false;
    const uint32_t w = u.bc_worte[u.start + 2 * i], op = w & 255, b = (w >> 16) & 255, c = w >> 24;
    const uint32_t* s = u.klein_plan.ptr + i * KLEIN_WORTE;
    if (op == bc::OP_ADD || op == bc::OP_SUB) return klein_bit(s, b, 0) && klein_bit(s, c, 0);
    return op == bc::OP_MUL && klein_bit(s, b, 16) && klein_bit(s, c, 16);
}

bool doppelt_selten(const JitUnit& u, uint64_t i) {
    if (ergebnis_klein(u, i)) return true;
    if (u.klein_plan.len < (i + 1) * KLEIN_WORTE || u.start + 2 * i + 1 >= u.end) return false;
    const uint32_t w = u.bc_worte[u.start + 2 * i], op = w & 255, b = (w >> 16) & 255, c = w >> 24;
    if (op != bc::OP_MUL) return false;
    const uint32_t* s = u.klein_plan.ptr + i * KLEIN_WORTE;
    // The bounds g_mul's product without a range test takes: only a zero product may be -0.
    return (klein_bit(s, b, 8) && klein_bit(s, c, 8) && (klein_bit(s, b, 16) || klein_bit(s, c, 16))) ||
           (klein_bit(s, b, 24) && klein_bit(s, c, 24));
}

namespace {

// The number (jit_nativ_name_nr) of the name the callt at `at` reads its callee from its this
// (register b) under, when it is one of those names; 0 otherwise.
uint32_t liest_nativ_nr(const JitUnit& u, uint64_t at, uint32_t b) {
    for (uint64_t n = 0, q = at; n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1];
        if ((w & 255) == bc::OP_GETP && ((w >> 8) & 255) == b + 1)
            return ((w >> 16) & 255) == b ? interp::jit_nativ_name_nr(imm) : 0;
    }
    return 0;
}

// True when that name is one of a built-in the built-in routine answers.
bool liest_nativ(const JitUnit& u, uint64_t at, uint32_t b) {
    const uint32_t nr = liest_nativ_nr(u, at, b);
    return nr != 0 && nr <= interp::JIT_NATIV_SELBST;
}

// The key the callt at `at` reads its callee under: the nearest read into register b + 1 among
// the 32 instructions before it, when it is a GETP of its this (register b); 0 otherwise.
// Only a choice of code: the code tests the callee itself.
uint64_t callee_schluessel(const JitUnit& u, uint64_t at, uint32_t b) {
    for (uint64_t n = 0, q = at; n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q];
        if ((w & 255) == bc::OP_GETP && ((w >> 8) & 255) == b + 1) return ((w >> 16) & 255) == b ? u.bc_worte[q + 1] : 0;
    }
    return 0;
}

// The name the callt at `at` reads its callee under, as jit_nativ_name_nr numbers it (0: none).
uint32_t nativ_name_nr(const JitUnit& u, uint64_t at, uint32_t b) {
    return interp::jit_nativ_name_nr(callee_schluessel(u, at, b));
}

// True when the new at `at` has its callee (register b) read under the name "Array": the nearest
// name read into it among the 32 instructions before. Only a choice of code, as above.
bool liest_array(const JitUnit& u, uint64_t at, uint32_t b) {
    const uint64_t key = interp::jit_array_schluessel();
    for (uint64_t n = 0, q = at; key != 0 && n < 32 && q >= u.start + 2; n++) {
        q -= 2;
        const uint32_t w = u.bc_worte[q];
        if ((w & 255) == bc::OP_LDNAME && ((w >> 8) & 255) == b) return u.bc_worte[q + 1] == key;
    }
    return false;
}

// True when the callee is read as the key "call" of its this, as x.call(...) compiles.
bool liest_call(const JitUnit& u, uint64_t at, uint32_t b) {
    return k(K_KEY_CALL) != 0 && callee_schluessel(u, at, b) == k(K_KEY_CALL);
}

// The jump a compare at `at` writing register a hands its boolean to: the next instruction when
// it is a JF or JT inside the range testing register a; null otherwise.
const Gabel* gabel_von(const JitUnit& u, uint64_t at, uint32_t a, Gabel& g) {
    const uint64_t j = at + 2;
    if (j + 2 > u.end || j + 1 >= u.bc_worte_len) return nullptr;
    const uint32_t w = u.bc_worte[j], op = w & 255;
    if ((op != bc::OP_JF && op != bc::OP_JT) || ((w >> 16) & 255) != a) return nullptr;
    g.bei_wahr = op == bc::OP_JT;
    g.ziel = u.bc_worte[j + 1];
    g.weiter = j + 2;
    // As the jump's own code: only a JT back is a back-edge.
    g.kante = op == bc::OP_JT && g.ziel <= j;
    const uint64_t i = (at - u.start) / 2;
    g.tot = i < u.gabel_tot.len && u.gabel_tot.ptr[i] != 0;
    return &g;
}

// After the fast path of a property access on object register o (getp with the destination d,
// or setp with d = 256): when the next instruction is a cached property access on the same
// register, the fast path goes straight past that one's object test, which the register's
// object passed here and cannot fail now (a fast path changes no object's class or flags). The
// slow-path stub, registered after this, resumes at the full test.
void kopf_weiter(JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    if (!zugriff_folgt(u, at, o, d)) return;
    lade(u, RAX, o);
    u.kopf_feld = kopf_sprung(u);
    u.kopf_at = at;
    u.kopf_reg = o;
}

// The way from a slow-path stub back behind its fast path. Where the fast path proved a register
// an object or a small integer, the stub proves it again: what is not leaves the generated code
// at the next position, as the code behind counts on it.
void stub_zurueck(JitUnit& u, const uint32_t* s) {
    Puf& p = u.code;
    const uint32_t rax = rax_marke(u, s[3]);
    if (s[6] == 0 && s[7] == 0) {
        if (rax != 0) lade(u, RAX, rax - 1);
        flicken(u, jmp_feld(u), s[3]);
        return;
    }
    uint64_t raus[5] = {};
    CpBuf klasse_raus;
    mem::cp_init(klasse_raus);
    if (s[7] != 0) {
        lade(u, RAX, (s[7] & ~STUB_BEREICH) - 1);
        x86::x_test_r_imm(p, W8, RAX, 1);
        raus[0] = jcc_feld(u, CC_E);
        if ((s[7] & STUB_BEREICH) != 0) {
            // 0 .. 2^31 - 1: the word's upper half clear.
            x86::x_mov_rr(p, W32, RCX, RAX);
            x86::x_cmp_rr(p, W64, RCX, RAX);
            raus[4] = jcc_feld(u, CC_NE);
        }
    }
    if (s[6] != 0) {
        lade(u, RAX, (s[6] & ~STUB_KLASSE) - 1);
        uint32_t n = 1;
        satz_pruefen(u, RAX, val::TAG_OBJECT, [&](uint32_t cc) { raus[n++] = jcc_feld(u, cc); });
        if ((s[6] & STUB_KLASSE) != 0) klasse_pruefen(u, &klasse_raus);
    }
    if (rax != 0) lade(u, RAX, rax - 1);
    flicken(u, jmp_feld(u), s[3]);
    for (uint64_t f : raus)
        if (f != 0) flicken_hier(u, f);
    for (uint64_t i = 0; i < klasse_raus.len; i++) flicken_hier(u, klasse_raus.ptr[i]);
    mem::cp_free(klasse_raus);
    ausgang(u, s[2]);
}

// The register an object access at `at` tests for an object on every way through its code, when
// it leaves it as it was, and an access behind it on the straight line tests it again: 256 none.
// An element read proves its base only for an element store behind it (objekt_spaeter with
// `nur_schreiben`), unless its element goes to a number operator (zahl_gelesen): the base of a
// read alone is often a string, which would leave the code behind on every turn.
uint32_t objekt_probe(const JitUnit& u, uint64_t at, uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255;
    if (op == bc::OP_GETP) return imm != k(K_LENGTH) && ic_von(u.bc, at) != 0 && a != b ? b : 256;
    if (op == bc::OP_GETI) return a != b ? b : 256;
    if (op == bc::OP_SETP) return ic_von(u.bc, at) != 0 ? a : 256;
    if (op == bc::OP_SETI) return k(K_GC_STATUS) != 0 ? a : 256;
    return 256;
}

// Whether an access behind `at` on its straight line (no jump landing in between, nothing writing
// register r) tests r for an object; with `nur_schreiben` an element store with base r, the other
// accesses passed over.
bool objekt_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r, bool nur_schreiben = false) {
    constexpr uint64_t WEIT = 64;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t basis = op == bc::OP_GETP || op == bc::OP_GETI ? (w >> 16) & 255 : (w >> 8) & 255;
        if ((op == bc::OP_GETP || op == bc::OP_SETP || op == bc::OP_GETI || op == bc::OP_SETI) && basis == r &&
            (op != bc::OP_GETP || imm != k(K_LENGTH)) && (!nur_schreiben || op == bc::OP_SETI))
            return true;
        // The inline call of fwdapply tests its callee (register b) for an object.
        if (op == bc::OP_FWDAPPLY && ((w >> 16) & 255) == r && !nur_schreiben) return true;
        // A method call whose callee's body the site runs itself, reading its this (the method
        // read's base): that body's reads test the object again.
        if (op == bc::OP_CALLT && ((w >> 16) & 255) == r && !nur_schreiben && einbett_liest(u, q, r)) return true;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return false;
    }
    return false;
}

// Whether the element read at `at` (into register d) reads from an array of numbers: on its
// straight line (no jump landing in between, d not written first) the first instruction that
// reads d is arithmetic, a bitwise or remainder operator, a subtraction, product, quotient,
// increment or decrement, or an addition whose other operand such an operator made behind `at`.
// A string's element meets a comparison, an equality or a concatenation instead, so a read whose
// base is a string rarely passes.
bool zahl_gelesen(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t d) {
    constexpr uint64_t WEIT = 32;
    uint32_t rechnet[8] = {};  // registers a number operator behind `at` wrote last
    auto bit = [&](uint32_t r) { return r < 256 && ((rechnet[r / 32] >> (r % 32)) & 1u) != 0; };
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t b = (w >> 16) & 255, c = w >> 24;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || (z.reihe_bis != 0 && d >= z.reihe_von && d < z.reihe_bis)) return false;
        bool liest = false;
        for (uint32_t k = 0; k < z.n_liest; k++) liest = liest || z.liest[k] == d;
        const bool zahl_op = op == bc::OP_SUB || op == bc::OP_MUL || op == bc::OP_INCR || op == bc::OP_DECR ||
                             (op == bc::OP_BIN && (imm == 22 || imm == 55 || (imm >= 26 && imm <= 31)));
        if (liest) return zahl_op || (op == bc::OP_ADD && (b == d ? bit(c) : bit(b)));
        if (!z.weiter) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++) {
            const uint32_t r = z.schreibt[k];
            if (r == d) return false;
            if (r < 256) {
                if (zahl_op) rechnet[r / 32] |= 1u << (r % 32);
                else rechnet[r / 32] &= ~(1u << (r % 32));
            }
        }
    }
    return false;
}

// The register of the cached property access at `at` that tests it for an object and its class
// (getp other than length into another register, setp), 256 none.
uint32_t zugriff_basis(const JitUnit& u, uint64_t at) {
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
    if (op == bc::OP_GETP && imm != k(K_LENGTH) && ic_von(u.bc, at) != 0 && ((w >> 8) & 255) != ((w >> 16) & 255))
        return (w >> 16) & 255;
    if (op == bc::OP_SETP && ic_von(u.bc, at) != 0) return (w >> 8) & 255;
    return 256;
}

// Whether the cached property access at `at` on object register r (objekt_probe's, whose fast
// path tests r's class as well) should prove that class for a cached access behind it on its
// straight line (no jump landing in between, nothing writing r). Only when the slot of one of the
// two found an own entry by the time the code is made: such a site's receiver is an object the
// caches take, while a register of another class would leave the code at every run.
bool klasse_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r) {
    constexpr uint64_t WEIT = 64;
    if (u.bc == nullptr || u.klasse_fest == r + 1 || klasse_bekannt(u, r)) return false;
    const uint32_t op0 = u.bc_worte[at] & 255;
    if (op0 != bc::OP_GETP && op0 != bc::OP_SETP) return false;
    const uint32_t slot0 = ic_von(u.bc, at);
    const bool eigen0 = slot0 != 0 && bc::ic_read(*u.bc, slot0 - 1, 6) != 0;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t basis = op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255;
        const uint32_t slot = op == bc::OP_GETP || op == bc::OP_SETP ? ic_von(u.bc, q) : 0;
        if (slot != 0 && basis == r && (op != bc::OP_GETP || imm != k(K_LENGTH)))
            return eigen0 || bc::ic_read(*u.bc, slot - 1, 6) != 0;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return false;
    }
    return false;
}

// The element index register an indexed access at `at` tests for a small integer on every way
// through its code, when it leaves it as it was, or the register an increment or decrement writes
// it into (its fast path tests the variable and its sum is one), when an instruction behind it on
// the straight line tests it again: 256 none.
uint32_t smi_probe(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t w) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    uint32_t r = 256;
    // An element access whose key was once something else proves nothing: its stub would find
    // the proof false and leave the code for the executor at every such key.
    const bool anders = (u.bc_worte[at + 1] & bc::KEY_SEEN_OTHER) != 0;
    if (op == bc::OP_GETI && a != c) r = anders ? 256 : c;
    else if (op == bc::OP_SETI && k(K_GC_STATUS) != 0) r = anders ? 256 : b;
    else if (op == bc::OP_INCR || op == bc::OP_DECR) r = b;
    if (r == 256) return 256;
    // A prefix increment's result register holds the same sum.
    const uint32_t r2 = (op == bc::OP_INCR || op == bc::OP_DECR) && c == 1 && a != b ? a : 256;
    auto ist = [&](uint32_t x) { return x == r || x == r2; };
    constexpr uint64_t WEIT = 64;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return 256;
        const uint32_t w2 = u.bc_worte[q], imm2 = u.bc_worte[q + 1], op2 = w2 & 255;
        const uint32_t b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
        if ((op2 == bc::OP_GETI && ist(c2)) || (op2 == bc::OP_SETI && ist(b2)) ||
            ((op2 == bc::OP_MOV || op2 == bc::OP_INCR || op2 == bc::OP_DECR) && ist(b2)))
            return r;
        // A counter's compare, as in while (--n >= 0).
        const bool ordnung = op2 == bc::OP_LT || op2 == bc::OP_LE || op2 == bc::OP_GT || op2 == bc::OP_GE;
        if (ordnung && (op == bc::OP_INCR || op == bc::OP_DECR) && (ist(b2) || ist(c2))) return r;
        const Nutzung z = nutzung(w2, imm2);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return 256;
        if (r2 < 256 && z.reihe_bis != 0 && r2 >= z.reihe_von && r2 < z.reihe_bis) return 256;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (ist(z.schreibt[k])) return 256;
    }
    return 256;
}

// What is known of the registers behind the instruction w, imm (proved: 1 + the register its
// fast path and stub proved an object or a small integer, 0 none; with `klasse` that object's
// class too; with `bereich` the small integer's range of bereich_fakt). A copy takes its source's
// facts; a postfix increment of a small integer leaves its old value, one too, in a, and a prefix
// one whose sum was proved leaves that in a.
void fakten_weiter(JitUnit& u, uint32_t w, uint32_t imm, uint32_t objekt, uint32_t smi, bool klasse, bool bereich) {
    const Nutzung z = nutzung(w, imm);
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    auto bit = [](const uint32_t* f, uint32_t r) { return r < 256 && ((f[r / 32] >> (r % 32)) & 1u) != 0; };
    auto setzen = [](uint32_t* f, uint32_t r, bool an) {
        if (r >= 256) return;
        if (an) f[r / 32] |= 1u << (r % 32);
        else f[r / 32] &= ~(1u << (r % 32));
    };
    const bool kopie_objekt = op == bc::OP_MOV && bit(u.objekt_fakt, b);
    const bool kopie_klasse = op == bc::OP_MOV && klasse_bekannt(u, b);
    // ToPrimitive of a number leaves it as it was.
    const bool kopie_smi = ((op == bc::OP_MOV || op == bc::OP_TOPRIM) && smi_bekannt(u, b)) ||
                           ((op == bc::OP_INCR || op == bc::OP_DECR) && c == 0 && a != b && smi_bekannt(u, b));
    const bool kopie_zahl = (op == bc::OP_MOV || op == bc::OP_TOPRIM) && bit(u.zahl_fakt, b);
    const bool kopie_bereich = (op == bc::OP_MOV || op == bc::OP_TOPRIM ||
                                ((op == bc::OP_INCR || op == bc::OP_DECR) && c == 0 && a != b)) &&
                               bit(u.bereich_fakt, b);
    // A sum or difference of two integers of magnitude at most 2^32, or a product of two in
    // 0 .. 2^16 - 1, has no other path than the small integer's, with no guard: whatever its
    // magnitude, the result is one.
    const bool rechnung_smi = ((op == bc::OP_ADD || op == bc::OP_SUB) && ist_klein(u, b) && ist_klein(u, c)) ||
                              (op == bc::OP_MUL && ist_kurz(u, b) && ist_kurz(u, c));
    // A constant load of a number record (a constant's tag never changes).
    bool zahl_k = false;
    if (op == bc::OP_LDK) {
        const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 1;
        zahl_k = (v & 1) == 0 && v != 0 && val::val_tag(v) == val::TAG_NUMBER;
    }
    if (z.alle || !z.weiter) {
        for (uint32_t i = 0; i < 8; i++)
            u.objekt_fakt[i] = u.klasse_fakt[i] = u.smi_fakt[i] = u.zahl_fakt[i] = u.bereich_fakt[i] = u.feld_fakt[i] =
                u.ta_fakt[i] = 0;
        return;
    }
    for (uint32_t k = 0; k < z.n_schreibt; k++) {
        setzen(u.objekt_fakt, z.schreibt[k], false);
        setzen(u.klasse_fakt, z.schreibt[k], false);
        setzen(u.smi_fakt, z.schreibt[k], false);
        setzen(u.zahl_fakt, z.schreibt[k], false);
        setzen(u.bereich_fakt, z.schreibt[k], false);
        setzen(u.feld_fakt, z.schreibt[k], false);
        setzen(u.ta_fakt, z.schreibt[k], false);
    }
    for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) {
        setzen(u.objekt_fakt, r, false);
        setzen(u.klasse_fakt, r, false);
        setzen(u.smi_fakt, r, false);
        setzen(u.zahl_fakt, r, false);
        setzen(u.bereich_fakt, r, false);
        setzen(u.feld_fakt, r, false);
        setzen(u.ta_fakt, r, false);
    }
    if (kopie_zahl || zahl_k) setzen(u.zahl_fakt, a, true);
    if (kopie_objekt) setzen(u.objekt_fakt, a, true);
    if (kopie_klasse) setzen(u.klasse_fakt, a, true);
    if (kopie_smi || rechnung_smi) setzen(u.smi_fakt, a, true);
    if (kopie_bereich) setzen(u.bereich_fakt, a, true);
    if (smi != 0 && bereich) setzen(u.bereich_fakt, smi - 1, true);
    if (objekt != 0) setzen(u.objekt_fakt, objekt - 1, true);
    if (objekt != 0 && klasse) setzen(u.klasse_fakt, objekt - 1, true);
    if (smi != 0) setzen(u.smi_fakt, smi - 1, true);
    // A proved prefix increment's result is its sum.
    if (smi != 0 && (op == bc::OP_INCR || op == bc::OP_DECR) && c == 1 && smi - 1 == b) setzen(u.smi_fakt, a, true);
}

// After the fast path of getp d = o.key: when the next instruction is callt with this o and the
// callee d, the fast path goes to that site's memo test for an object this (kopf_reg 256 + o).
// Up to KOPF_ZUGE moves of arguments (mov and ldundef into registers past d) may lie between:
// the site's code for that path makes them itself (kopf_zuege).
constexpr uint32_t KOPF_ZUGE = 4;
bool kopf_zug(const JitUnit& u, uint64_t n, uint32_t o) {
    const uint32_t w = u.bc_worte[n], op = w & 255, a = (w >> 8) & 255;
    const uint64_t i = (n - u.start) / 2;
    return (op == bc::OP_MOV || op == bc::OP_LDUNDEF) && a > o + 1 && (i >= u.xmm_art.len || u.xmm_art.ptr[i] == 0);
}
void kopf_zuege(JitUnit& u, uint64_t von, uint64_t bis) {
    rax_vergessen(u);
    for (uint64_t n = von; n < bis; n += 2) {
        const uint32_t w = u.bc_worte[n];
        if ((w & 255) == bc::OP_MOV) x86::rm(u.code, 0x8B, W64, RAX, reg_mem((w >> 16) & 255));
        else x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        x86::rm(u.code, 0x89, W64, RAX, reg_mem((w >> 8) & 255));
    }
    rax_vergessen(u);
}
void ruf_kopf_weiter(JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    uint64_t n = at + 2;
    if (d != o + 1 || u.stellen_block == 0) return;
    for (uint32_t z = 0; z < KOPF_ZUGE && n + 1 < u.end && n + 1 < u.bc_worte_len && kopf_zug(u, n, o); z++) n += 2;
    if (n + 1 >= u.end || n + 1 >= u.bc_worte_len) return;
    const uint64_t i = (n - u.start) / 2;
    if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return;
    const uint32_t w = u.bc_worte[n];
    if ((w & 255) != bc::OP_CALLT || ((w >> 16) & 255) != o) return;
    // A callee the call runs itself is tested before the call's memos: the read goes on there.
    Einbettung eb;
    if (einbett_plan(u, n, eb)) return;
    u.kopf_feld = kopf_sprung(u);
    u.kopf_at = at;
    u.kopf_reg = 256 + o;
    u.kopf_bis = n != at + 2 ? n : 0;
}

// ---- Store bases tested once at a loop's entry
//
// A loop (the span from a plain jump's target back in the range to the last such jump there) that
// no jump from outside enters but at its head, none of whose instructions may write every register
// or writes register r, where every turn that goes on stores an element or a property of r, or
// reads an element of r for a number operator (zahl_gelesen), before any branch inside the loop:
// r is tested for an object on every way into the head but the jumps
// back, and the code leaves to the executor at the head when it is none (where its stores would
// take their slow paths, or leave, on that turn anyway). Inside the loop r is then known an
// object, at its jump landings too, so that its element and property accesses leave out the
// object test.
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

void basis_setzen(uint32_t* f, uint32_t r, bool an) {
    if (r >= 256) return;
    if (an) f[r / 32] |= 1u << (r % 32);
    else f[r / 32] &= ~(1u << (r % 32));
}
bool basis_hat(const uint32_t* f, uint32_t r) { return r < 256 && ((f[r / 32] >> (r % 32)) & 1u) != 0; }

// Whether v is the start of a live record. A register the frame has not written yet may hold any
// stale word: only such a word is read as a record.
bool satz_anfang(uint64_t v) {
    return (v & 1) == 0 && v != 0 && gc::record_start(reinterpret_cast<const void*>(v)) == reinterpret_cast<void*>(v);
}

// The compiler's pool of constants for a loop: the six instructions ahead of its head, slot i
// loading register R + i or, once the loaded ones end, a move of that register onto itself or a
// jump to the head. Nothing else before a head reads as a pool, so that a register that a branch
// ahead of the loop may have left otherwise is never taken for a constant. Kept: a small integer
// or number record constant that an arithmetic or compare instruction of the loop reads.
constexpr uint32_t POOL_PLAETZE = bc::CC_KPOOL_SLOTS;
constexpr uint32_t BIN_REST = 22, BIN_DIV = 55;  // the operators befehl gives g_rest and g_div
// The operators whose code reads the facts of their operands: bit operations and equalities only
// a small integer's word.
bool rechnet_mit(uint32_t w, uint32_t imm, bool smi) {
    const uint32_t op = w & 255;
    return op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL || op == bc::OP_LT || op == bc::OP_LE ||
           op == bc::OP_GT || op == bc::OP_GE || (op == bc::OP_BIN && (imm == BIN_REST || imm == BIN_DIV)) ||
           (op == bc::OP_BIN && ((imm >= 26 && imm <= 31) || (imm >= 15 && imm <= 18)) && smi);
}
void konstanten_vor(const JitUnit& u, Schleife& s) {
    s.k_n = 0;
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    if (kv == nullptr || s.kopf > u.bc_worte_len || s.kopf < 2 * POOL_PLAETZE) return;
    const uint64_t anfang = s.kopf - 2 * POOL_PLAETZE;
    const uint32_t basis = (u.bc_worte[anfang] >> 8) & 255;
    bool geladen = true;  // the slots so far all load
    for (uint32_t i = 0; i < POOL_PLAETZE; i++) {
        const uint32_t w = u.bc_worte[anfang + 2 * i], imm = u.bc_worte[anfang + 2 * i + 1];
        const uint32_t op = w & 255, a = (w >> 8) & 255;
        const bool frei = (op == bc::OP_MOV && a == basis + i && ((w >> 16) & 255) == a) ||
                          (op == bc::OP_JMP && imm == s.kopf && i != 0);
        if (frei) geladen = false;
        else if (op != bc::OP_LDK || a != basis + i || !geladen) return;
    }
    for (uint32_t i = 0; i < POOL_PLAETZE && s.k_n < SCHLEIFEN_KONST; i++) {
        const uint32_t w = u.bc_worte[anfang + 2 * i], imm = u.bc_worte[anfang + 2 * i + 1], a = (w >> 8) & 255;
        if ((w & 255) != bc::OP_LDK) break;
        if (imm >= gc::vec_len(kv)) continue;
        const uint64_t v = gc::vec_get(kv, imm);
        const bool smi = (v & 1) != 0;
        if (!smi && (v == 0 || val::val_tag(v) != val::TAG_NUMBER)) continue;
        bool gelesen = false;
        for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len && !gelesen; at += 2) {
            const uint32_t w2 = u.bc_worte[at];
            gelesen = rechnet_mit(w2, u.bc_worte[at + 1], smi) && (((w2 >> 16) & 255) == a || (w2 >> 24) == a);
        }
        if (!gelesen) continue;
        s.k_reg[s.k_n] = a;
        s.k_wort[s.k_n] = smi ? v : 0;
        s.k_n++;
    }
}

bool feld_planen(const JitUnit& u, Schleife& s);
void feld_belegen(const JitUnit& u, Schleife& s, const uint32_t* alle);
bool rechnet_in(const JitUnit& u, const Schleife& s);
void invariante_belegen(const JitUnit& u, Schleife& s, const uint32_t* geschrieben);
void schleifen_planen(const JitUnit& u, const CpBuf& ziele, Schleifen& l) {
    l.n = 0;
    auto gerade = [&](uint64_t k) { return k >= u.start && k < u.end && ((k - u.start) & 1) == 0; };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        const uint64_t k = u.bc_worte[at + 1];
        if ((op != bc::OP_JMP && op != bc::OP_JF && op != bc::OP_JT) || !gerade(k) || k > at) continue;
        uint32_t j = 0;
        while (j < l.n && l.s[j].kopf != k) j++;
        if (j == l.n) {
            if (l.n == SCHLEIFEN_MAX) continue;
            l.s[l.n] = Schleife{};
            l.s[l.n++].kopf = k;
        }
        l.s[j].ende = at;
    }
    for (uint32_t j = 0; j < l.n; j++) {
        Schleife& s = l.s[j];
        // The stores on the straight line from the head, up to the first landing or branch inside.
        bool basen = false;
        for (uint64_t at = s.kopf; at <= s.ende; at += 2) {
            const uint64_t i = (at - u.start) / 2;
            if (at != s.kopf && ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) break;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255, a = (w >> 8) & 255;
            if ((op == bc::OP_SETI && k(K_GC_STATUS) != 0) || (op == bc::OP_SETP && ic_von(u.bc, at) != 0)) {
                basis_setzen(s.basis, a, true);
                basen = true;
            }
            // An element read whose element goes to a number operator: its base is an array.
            if (op == bc::OP_GETI && a != ((w >> 16) & 255) && zahl_gelesen(u, ziele, at, a)) {
                basis_setzen(s.basis, (w >> 16) & 255, true);
                basen = true;
            }
            // A cached access whose slot found an own entry: its base is an object the caches take
            // (see this_klasse_planen), its class proved at the head too.
            const uint32_t zb = zugriff_basis(u, at);
            if (zb < 256 && u.bc != nullptr && bc::ic_read(*u.bc, ic_von(u.bc, at) - 1, 6) != 0) {
                basis_setzen(s.basis, zb, true);
                basis_setzen(s.klasse, zb, true);
                basen = true;
            }
            const Nutzung z = nutzung(w, imm);
            if (!z.weiter || (z.springt && z.ziel >= s.kopf && z.ziel <= s.ende)) break;
        }
        konstanten_vor(u, s);
        const bool elemente = feld_planen(u, s);
        s.v_n = 0;
        if (!basen && s.k_n == 0 && !elemente && !rechnet_in(u, s)) continue;
        uint32_t geschrieben[8] = {}, alle[8];
        for (uint32_t f = 0; f < 8; f++) alle[f] = s.feld[f];
        bool gut = true;
        for (uint64_t at = u.start; at + 1 < u.end && gut; at += 2) {
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
            if (at < s.kopf || at > s.ende) {
                // No way in but at the head: no jump from outside lands behind it.
                gut = !(traegt_ziel(op) && imm > s.kopf && imm <= s.ende);
                continue;
            }
            const Nutzung z = nutzung(w, imm);
            if (z.alle) gut = false;
            for (uint32_t k = 0; k < z.n_schreibt; k++) basis_setzen(geschrieben, z.schreibt[k], true);
            for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) basis_setzen(geschrieben, r, true);
        }
        for (uint32_t f = 0; f < 8; f++) {
            s.basis[f] = gut ? s.basis[f] & ~geschrieben[f] : 0;
            s.klasse[f] &= s.basis[f];
            s.feld[f] = gut ? s.feld[f] & ~geschrieben[f] : 0;
        }
        // The bases found arrays or typed arrays are tested for objects as well.
        feld_belegen(u, s, alle);
        for (uint32_t f = 0; f < 8; f++) s.basis[f] |= s.feld[f];
        for (uint32_t e = 0; e < s.ta_n; e++) basis_setzen(s.basis, s.ta_reg[e], true);
        uint32_t n = 0;
        for (uint32_t e = 0; e < s.k_n && gut; e++) {
            const uint32_t r = s.k_reg[e];
            if (((geschrieben[r / 32] >> (r % 32)) & 1u) != 0) continue;
            s.k_reg[n] = r;
            s.k_wort[n] = s.k_wort[e];
            n++;
            basis_setzen(s.k_wort[e] != 0 ? s.smi : s.zahl, r, true);
        }
        s.k_n = n;
        if (gut) invariante_belegen(u, s, geschrieben);
    }
}

// Whether some instruction of the loop is an operator that reads its operands' facts.
bool rechnet_in(const JitUnit& u, const Schleife& s) {
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2)
        if (rechnet_mit(u.bc_worte[at], u.bc_worte[at + 1], true)) return true;
    return false;
}

// The registers the loop reads in arithmetic and never writes, besides its pool's constants (a
// parameter or a variable set before the loop): in a loop's unit those the asking frame holds
// number records or small integers now, recorded for the head; in a body's unit those recorded.
// The head tests their tags as it tests the pool's, a failure counted as a base's is (so that a
// register whose type changes from one entry to the next drops the test at FELD_FEHL_MAX), and
// inside the loop their tags are known.
void invariante_belegen(const JitUnit& u, Schleife& s, const uint32_t* geschrieben) {
    uint32_t zahl[8] = {}, smi[8] = {};
    const auto bit = basis_hat;
    bool welche = false;
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        const Nutzung z = nutzung(w, imm);
        for (const bool klein : {false, true}) {
            if (!rechnet_mit(w, imm, klein)) continue;
            for (uint32_t k = 0; k < z.n_liest; k++) {
                const uint32_t r = z.liest[k];
                if (r >= 256 || bit(geschrieben, r) || (r != ((w >> 16) & 255) && r != (w >> 24))) continue;
                basis_setzen(klein ? smi : zahl, r, true);
                welche = true;
            }
        }
    }
    for (uint32_t e = 0; e < s.k_n; e++) {
        basis_setzen(zahl, s.k_reg[e], false);
        basis_setzen(smi, s.k_reg[e], false);
    }
    // A small integer the unit knows at the head already gains nothing from a test there.
    const uint64_t ki = (s.kopf - u.start) / 2;
    if (u.klein_plan.len >= (ki + 1) * KLEIN_WORTE)
        for (uint32_t f = 0; f < 8; f++) {
            smi[f] &= ~u.klein_plan.ptr[ki * KLEIN_WORTE + f];
            zahl[f] &= ~u.klein_plan.ptr[ki * KLEIN_WORTE + f];
        }
    if (!welche) return;
    const uint64_t* regs = u.modus == MODUS_SCHLEIFE && u.st != nullptr ? u.st->kante_regs : nullptr;
    uint32_t* e = feld_platz(u.st, s.kopf, regs != nullptr);
    if (e == nullptr || e[1] >= FELD_FEHL_MAX) return;
    uint32_t* z_wort = e + FELD_INV;
    uint32_t* s_wort = e + FELD_INV + 8;
    if (regs != nullptr) {
        for (uint32_t r = 0; r < 256; r++) {
            if (!bit(zahl, r) && !bit(smi, r)) continue;
            const uint64_t v = regs[r];
            const bool ist_smi = bit(smi, r) && (v & 1) != 0;
            const bool ist_zahl = !ist_smi && bit(zahl, r) && satz_anfang(v) && val::val_tag(v) == val::TAG_NUMBER;
            basis_setzen(smi, r, ist_smi);
            basis_setzen(zahl, r, ist_zahl);
        }
        for (uint32_t f = 0; f < 8; f++) {
            z_wort[f] = zahl[f];
            s_wort[f] = smi[f];
        }
    } else {
        for (uint32_t f = 0; f < 8; f++) {
            zahl[f] &= z_wort[f];
            smi[f] &= s_wort[f];
        }
    }
    for (uint32_t r = 0; r < 256 && s.v_n < SCHLEIFEN_KONST; r++) {
        if (!bit(zahl, r) && !bit(smi, r)) continue;
        s.v_reg[s.v_n] = r;
        s.v_smi[s.v_n++] = bit(smi, r);
        basis_setzen(bit(smi, r) ? s.smi : s.zahl, r, true);
    }
}

// The bases of the loop's element accesses anywhere in it (s.feld), which its head may prove
// arrays when the loop writes none of them (feld_belegen): whether there are any.
bool feld_planen(const JitUnit& u, Schleife& s) {
    bool welche = false;
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255;
        const uint32_t r = op == bc::OP_GETI && a != b ? b : op == bc::OP_SETI && k(K_GC_STATUS) != 0 ? a : 256;
        if (r == 256) continue;
        basis_setzen(s.feld, r, true);
        welche = true;
    }
    return welche;
}

// Whether v is an array whose dense storage holds references.
bool ist_feld(uint64_t v) {
    if (!satz_anfang(v) || val::val_tag(v) != val::TAG_OBJECT) return false;
    const val::JsObj* o = reinterpret_cast<const val::JsObj*>(v);
    return o->cls == val::CLS_ARRAY && o->elems != nullptr && o->elems->kind == gc::VEC_REFS;
}

// The kind of a typed array v whose kind the element accesses reach at once (Uint8Clamped's
// stores take the shared routine), KIND_COUNT for any other word, read as ist_feld reads it.
uint64_t ta_art_von(uint64_t v) {
    if (!satz_anfang(v) || val::val_tag(v) != val::TAG_OBJECT) return typed::KIND_COUNT;
    auto* o = reinterpret_cast<val::JsObj*>(v);
    if (o->cls != val::CLS_TYPED_ARRAY) return typed::KIND_COUNT;
    const uint64_t kind = val::full(o)->native_id;
    return kind < typed::KIND_COUNT && kind != typed::K_UINT8_CLAMPED ? kind : typed::KIND_COUNT;
}

// ---- Reads held across a loop's turns
//
// A loop that stores nothing and calls nothing reads the same property values on every turn from
// bases it does not write. Its leading reads, on the straight line from the head, each on a base
// that only held reads before it write, into a register that only reads of the same word write,
// run where the code enters the loop; its jumps back go past them. A later read of one of those
// words in the loop is left out: its register holds the value already. Script code run by a slow
// path (a getter, a valueOf) could change what they read, so in such a loop every slow path that
// may run it leaves the generated code behind it (still_raus).
constexpr uint32_t WEG_MAX = 16;
struct Weglassen {
    uint32_t n;
    uint64_t at[WEG_MAX];
    bool wort;  // a loop of the unit keeps its length in the frame word
};

// The instructions such a loop may hold: their code calls nothing that runs script code but
// through a slow path.
bool still_befehl(const JitUnit& u, uint64_t at) {
    const uint32_t imm = u.bc_worte[at + 1];
    switch (u.bc_worte[at] & 255) {
    case bc::OP_MOV:
    case bc::OP_LDK:
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL:
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
    case bc::OP_JF:
    case bc::OP_JT:
    case bc::OP_JMP:
    case bc::OP_INCR:
    case bc::OP_DECR:
    case bc::OP_GETI:
        return true;
    case bc::OP_GETP:
        return imm == k(K_LENGTH) || ic_von(u.bc, at) != 0 || k(K_EIGENSCHAFT) != 0;
    case bc::OP_BIN:
        return imm == BIN_REST || imm == BIN_DIV || (imm >= 26 && imm <= 31) || (imm >= 15 && imm <= 18);
    default:
        return false;
    }
}

void still_planen(JitUnit& u, CpBuf& ziele, Schleife& s, Weglassen& weg) {
    constexpr uint32_t VORN_MAX = 8;
    s.vorn = 0;
    s.wort_reg = 0;
    if (u.bc == nullptr || s.ende + 1 >= u.bc_worte_len || s.kopf < u.start || u.still_n == STILL_MAX) return;
    // Not once the slow paths that ran script code (see still_raus) failed the head
    // FELD_FEHL_MAX times.
    const uint32_t* e = feld_platz(u.st, s.kopf, false);
    if (e != nullptr && e[1] >= FELD_FEHL_MAX) return;
    // The frame word is free unless the unit hands a double on through it or another loop (an
    // inner or outer one) keeps its length there.
    bool wort_frei = !weg.wort;
    for (uint64_t i = 0; i < u.xmm_art.len; i++) wort_frei = wort_frei && (u.xmm_art.ptr[i] & (XMM_FERN_AUS | XMM_FERN_EIN)) == 0;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255, imm = u.bc_worte[at + 1];
        if (at >= s.kopf && at <= s.ende) {
            if (!still_befehl(u, at)) return;
        } else if (traegt_ziel(op) && imm > s.kopf && imm <= s.ende) {
            return;
        }
    }
    auto gleich = [&](uint64_t x, uint64_t y) {
        return u.bc_worte[x] == u.bc_worte[y] && u.bc_worte[x + 1] == u.bc_worte[y + 1];
    };
    auto art = [&](uint64_t at) {
        const uint64_t i = (at - u.start) / 2;
        return i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
    };
    // Every write of r in the loop a read of the same word as one of the held ones from `von` to
    // before `bis` (but the one kept in the frame word, whose register others write too).
    auto nur_von = [&](uint32_t r, uint32_t von, uint32_t bis) {
        for (uint64_t at = s.kopf; at <= s.ende; at += 2) {
            const Nutzung z = nutzung(u.bc_worte[at], u.bc_worte[at + 1]);
            bool schreibt = z.alle || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis);
            for (uint32_t q = 0; q < z.n_schreibt; q++) schreibt = schreibt || z.schreibt[q] == r;
            if (!schreibt) continue;
            bool gut = false;
            for (uint32_t j = von; j < bis && !gut; j++)
                gut = gleich(at, s.kopf + 2 * j) && s.wort_at != s.kopf + 2 * j;
            if (!gut) return false;
        }
        return true;
    };
    uint32_t vorn = 0;
    s.wort_at = ~uint64_t(0);
    for (uint64_t at = s.kopf; at < s.ende && vorn < VORN_MAX; at += 2) {
        const uint32_t w = u.bc_worte[at], a = (w >> 8) & 255, b = (w >> 16) & 255;
        const uint64_t i = (at - u.start) / 2;
        if ((w & 255) != bc::OP_GETP || a == b || art(at) != 0) break;
        if (at != s.kopf && ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) break;
        if (!nur_von(b, 0, vorn)) break;
        if (!nur_von(a, vorn, vorn + 1)) {
            // A length whose register the loop writes besides (a compare's result): kept in the
            // frame word, put back where the jumps back land.
            if (s.wort_reg != 0 || !wort_frei || u.bc_worte[at + 1] != k(K_LENGTH)) break;
            s.wort_reg = a + 1;
            s.wort_at = at;
        }
        vorn++;
    }
    // The code behind the held reads is where the jumps back land, with no hand-over into it.
    while (vorn != 0 && (art(s.kopf + 2 * vorn) & (XMM_EINGANG | XMM_FERN_EIN)) != 0) vorn--;
    if (s.wort_at >= s.kopf + 2 * vorn) {
        s.wort_reg = 0;
        s.wort_at = ~uint64_t(0);
    }
    const uint32_t weg_vor = weg.n;
    for (uint64_t at = s.kopf + 2 * vorn; at <= s.ende && weg.n < WEG_MAX; at += 2) {
        bool gleich_vorn = false;
        for (uint32_t j = 0; j < vorn && !gleich_vorn; j++)
            gleich_vorn = gleich(at, s.kopf + 2 * j) && s.wort_at != s.kopf + 2 * j;
        if (gleich_vorn && art(at) == 0) weg.at[weg.n++] = at;
    }
    // Nor without a place to count them.
    if (vorn == 0 || feld_platz(u.st, s.kopf, true) == nullptr) {
        weg.n = weg_vor;
        s.wort_reg = 0;
        return;
    }
    s.vorn = vorn;
    weg.wort = weg.wort || s.wort_reg != 0;
    const uint64_t i = (s.kopf + 2 * vorn - u.start) / 2;
    ziele.ptr[i / 32] |= 1u << (i % 32);
    u.still_von[u.still_n] = s.kopf;
    u.still_bis[u.still_n++] = s.ende;
}

// ---- Tables proved along a straight line
//
// An own hit at a fixed platz proves, for the code behind it, that its receiver is an object of a
// class the caches take with a table of at least that many slots. An object keeps all three for
// good: its class is set once (the flag that turns the caches away only ever cleared), and a
// table is only ever replaced by one as large or larger, whatever script code runs. So while
// the register is not written, a later read or store on it leaves out its object and class
// tests, the table's null test and its size test for a platz within; a landing keeps what every
// forward jump to it and the way falling through carry, and ends it when any other jump may
// reach it. The read's other ways (a hit elsewhere, a prototype's, the cold instruction) prove
// the same again before they go on, or leave the generated code there (strecke_raus), counted
// as the read's failure: at FELD_FEHL_MAX its unit is made again, where it proves nothing. A
// body's unit too: its call sites forget its code, so that the calls come to the executor, which
// makes the new one (a site whose receivers differ leaves the old code a few times, not at
// every call).
constexpr uint32_t FAKT_MAX = 16;
constexpr uint32_t GROESSE_MIN = 16;

// The instructions facts pass: those of ordinary code whose only way on is the next instruction
// or a jump's landing.
bool strecke_befehl(const JitUnit& u, uint64_t at) {
    switch (u.bc_worte[at] & 255) {
    case bc::OP_LDUNDEF:
    case bc::OP_SETP:
    case bc::OP_CALL:
    case bc::OP_CALLT:
    case bc::OP_NEW:
    case bc::OP_LDTHIS:
    case bc::OP_LDNAME:
    case bc::OP_STNAME:
    case bc::OP_LDSLOT:
    case bc::OP_STSLOT:
    case bc::OP_SETI:
    case bc::OP_UN:
    case bc::OP_TOPRIM:
    case bc::OP_JNUL:
    case bc::OP_NEWOBJ:
    case bc::OP_NEWARR:
    case bc::OP_APUSH:
    case bc::OP_FUNC:
    case bc::OP_GETP:
        return true;
    default:
        return still_befehl(u, at);
    }
}

// A fact of the planning: register reg holds the object whose own hit at platz (from 1) at
// position `at` proved it.
struct Fakt {
    uint32_t reg, platz;
    uint64_t at;
};
struct Fakten {
    uint32_t n;
    Fakt f[FAKT_MAX];
};
// What reaches a landing by its forward jumps: the facts every one of them carries.
constexpr uint32_t LANDUNG_MAX = 64;

void strecken_planen(JitUnit& u, const CpBuf& ziele) {
    u.strecke_n = 0;
    u.beleg_n = 0;
    if (u.bc == nullptr || u.st == nullptr) return;
    const uint64_t n_befehle = (u.end - u.start) / 2;
    // Per landing: the jumps that reach it, those of them the planning follows (forward jumps of
    // jf, jt, jmp and jnul), and those whose facts it took; a landing any other way reaches, or
    // one a jump reaches whose facts were not taken, knows nothing.
    CpBuf ein;
    mem::cp_init(ein);
    mem::cp_reserve(ein, 3 * n_befehle);
    if (ein.cap < 3 * n_befehle) {
        mem::cp_free(ein);
        return;
    }
    for (uint64_t i = 0; i < 3 * n_befehle; i++) mem::cp_push(ein, 0);
    auto gefolgt = [&](uint64_t at) {
        const uint32_t op = u.bc_worte[at] & 255;
        const uint64_t z = u.bc_worte[at + 1];
        return (op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP || op == bc::OP_JNUL) && z > at;
    };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint64_t z = u.bc_worte[at + 1];
        if (!traegt_ziel(u.bc_worte[at] & 255) || z < u.start || z >= u.end || ((z - u.start) & 1) != 0) continue;
        const uint64_t i = (z - u.start) / 2;
        ein.ptr[3 * i]++;
        if (gefolgt(at)) ein.ptr[3 * i + 1]++;
    }
    uint64_t land_at[LANDUNG_MAX];
    Fakten land[LANDUNG_MAX];
    uint32_t land_n = 0;
    Fakten cur;
    cur.n = 0;
    bool weiter = false;  // the instruction before falls through to this one
    auto im_still = [&](uint64_t at) {
        for (uint32_t j = 0; j < u.still_n; j++)
            if (at >= u.still_von[j] && at <= u.still_bis[j]) return true;
        return false;
    };
    auto schnitt = [](Fakten& x, const Fakten& y) {
        for (uint32_t j = 0; j < x.n;) {
            bool da = false;
            for (uint32_t q = 0; q < y.n && !da; q++) da = y.f[q].reg == x.f[j].reg && y.f[q].at == x.f[j].at;
            if (da) j++;
            else x.f[j] = x.f[--x.n];
        }
    };
    // A prover whose fact an access takes: it proves it again on its other ways (needing a table
    // of groesse slots, 0 any), which count their failures under its position.
    auto benutzt = [&](uint64_t p, uint32_t groesse) {
        uint32_t e = 0;
        while (e < u.beleg_n && !(u.beleg_at[e] == p && (u.beleg_art[e] & BELEG_BEDARF) != 0)) e++;
        if (e == u.beleg_n) {
            if (u.beleg_n == BELEG_MAX || u.strecke_n == STRECKE_MAX) return false;
            u.beleg_at[e] = p;
            u.beleg_art[e] = BELEG_BEDARF;
            u.beleg_n++;
            u.strecke_at[u.strecke_n++] = p;
        }
        if ((u.beleg_art[e] & ~BELEG_BEDARF) < groesse) u.beleg_art[e] = BELEG_BEDARF | groesse;
        return true;
    };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint64_t i = (at - u.start) / 2;
        if (i == 0) {
            cur.n = 0;
        } else if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) {
            uint32_t l = 0;
            while (l < land_n && land_at[l] != at) l++;
            if (ein.ptr[3 * i] != ein.ptr[3 * i + 1] || ein.ptr[3 * i + 2] != ein.ptr[3 * i] || l == land_n) {
                cur.n = 0;
            } else {
                if (weiter) schnitt(cur, land[l]);
                else cur = land[l];
                land_at[l] = land_at[--land_n];
                land[l] = land[land_n];
            }
        } else if (!weiter) {
            cur.n = 0;
        }
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], b = (w >> 16) & 255;
        const Nutzung z = nutzung(w, imm);
        weiter = !z.alle && z.weiter;
        if (im_still(at) || !strecke_befehl(u, at) || z.alle) {
            cur.n = 0;
            weiter = false;
            continue;
        }
        const uint32_t fest = beleg_kandidat(u, at);
        // A store at a fixed platz takes the proofs too (it proves none: its other ways would
        // have to prove them again).
        const uint32_t s_fest = setp_kandidat(u, at);
        const uint32_t nutzer = s_fest != 0 ? (w >> 8) & 255 : b, n_fest = s_fest != 0 ? s_fest : fest;
        if (n_fest != 0 && u.beleg_n + 1 < BELEG_MAX) {
            // The table's size is taken for a platz past GROESSE_MIN alone: smaller tables are
            // the likelier to differ among a site's receivers, whose reads would leave the code.
            const bool groesse = n_fest > GROESSE_MIN;
            uint32_t traeger = FAKT_MAX, irgendeiner = FAKT_MAX;
            for (uint32_t j = 0; j < cur.n; j++) {
                if (cur.f[j].reg != nutzer) continue;
                if (irgendeiner == FAKT_MAX) irgendeiner = j;
                if (groesse && cur.f[j].platz >= n_fest &&
                    (traeger == FAKT_MAX || cur.f[j].platz < cur.f[traeger].platz))
                    traeger = j;
            }
            const uint32_t q = traeger != FAKT_MAX ? traeger : irgendeiner;
            // The word of the access: the platz its table holds.
            if (q != FAKT_MAX && benutzt(cur.f[q].at, traeger != FAKT_MAX ? n_fest : 0)) {
                u.beleg_at[u.beleg_n] = at;
                u.beleg_art[u.beleg_n++] = traeger != FAKT_MAX ? n_fest : uint32_t(val::PROP_MAP_FIRST);
            }
        }
        for (uint32_t j = 0; j < cur.n;) {
            bool weg = z.reihe_bis != 0 && cur.f[j].reg >= z.reihe_von && cur.f[j].reg < z.reihe_bis;
            for (uint32_t q = 0; q < z.n_schreibt; q++) weg = weg || z.schreibt[q] == cur.f[j].reg;
            if (weg) cur.f[j] = cur.f[--cur.n];
            else j++;
        }
        // Not a prover whose proofs failed there before.
        const uint32_t* e = fest != 0 ? feld_platz(u.st, at | STRECKE_BIT, false) : nullptr;
        if (fest != 0 && cur.n < FAKT_MAX && (e == nullptr || e[1] < FELD_FEHL_MAX)) cur.f[cur.n++] = Fakt{b, fest, at};
        if (gefolgt(at) && imm < u.end && ((imm - u.start) & 1) == 0) {
            uint32_t l = 0;
            while (l < land_n && land_at[l] != imm) l++;
            if (l < land_n) {
                schnitt(land[l], cur);
                ein.ptr[3 * ((imm - u.start) / 2) + 2]++;
            } else if (land_n < LANDUNG_MAX) {
                land_at[land_n] = imm;
                land[land_n++] = cur;
                ein.ptr[3 * ((imm - u.start) / 2) + 2]++;
            }
        }
    }
    mem::cp_free(ein);
}

// Which of those bases the head tests (a failing test leaves to the executor there, so a base
// that is seldom an array must not be tested): in a loop's unit those the asking frame holds
// arrays now, and up to FELD_TA typed arrays of a kind, recorded for the head; in a body's unit
// those recorded. None once the head's tests failed FELD_FEHL_MAX times (jit_feld_fehl), nor
// without a place to count them. The other bases of `alle` (all the loop's element bases) that
// held typed arrays are recorded and taken as hints (wink_reg) whatever the count.
void feld_belegen(const JitUnit& u, Schleife& s, const uint32_t* alle) {
    s.ta_n = 0;
    s.wink_n = 0;
    bool leer = true;
    for (uint32_t f = 0; f < 8; f++) leer = leer && alle[f] == 0;
    if (leer) return;
    const uint64_t* regs = u.modus == MODUS_SCHLEIFE && u.st != nullptr ? u.st->kante_regs : nullptr;
    uint32_t* e = feld_platz(u.st, s.kopf, regs != nullptr);
    const bool beweise = e != nullptr && e[1] < FELD_FEHL_MAX;
    auto an = [&](uint32_t* reg, uint8_t* art, uint32_t& n, uint32_t r, uint64_t kind) {
        if (n == FELD_TA || kind >= typed::KIND_COUNT) return false;
        reg[n] = r;
        art[n++] = uint8_t(kind);
        return true;
    };
    const auto bit = basis_hat;
    if (e == nullptr) {
        for (uint32_t f = 0; f < 8; f++) s.feld[f] = 0;
        return;
    }
    if (regs != nullptr) {
        for (uint32_t r = 0; r < 256; r++) {
            if (!bit(alle, r)) continue;
            const bool basis = beweise && bit(s.feld, r);
            if (basis && ist_feld(regs[r])) continue;
            basis_setzen(s.feld, r, false);
            const uint64_t kind = ta_art_von(regs[r]);
            if (!(basis && an(s.ta_reg, s.ta_art, s.ta_n, r, kind))) an(s.wink_reg, s.wink_art, s.wink_n, r, kind);
        }
        for (uint32_t t = 0; t < FELD_TA; t++) {
            e[10 + t] = t < s.ta_n ? (s.ta_reg[t] + 1) | (uint32_t(s.ta_art[t]) << 16) : 0;
            e[10 + FELD_TA + t] = t < s.wink_n ? (s.wink_reg[t] + 1) | (uint32_t(s.wink_art[t]) << 16) : 0;
        }
    } else {
        for (uint32_t t = 0; t < FELD_TA; t++) {
            const uint32_t w = e[10 + t], r = (w & 0xFFFF) - 1;
            if (beweise && w != 0 && r < 256 && bit(s.feld, r)) an(s.ta_reg, s.ta_art, s.ta_n, r, w >> 16);
        }
        for (uint32_t t = 0; t < FELD_TA; t++) {
            const uint32_t w = e[10 + FELD_TA + t], r = (w & 0xFFFF) - 1;
            if (w != 0 && r < 256 && bit(alle, r) && !(beweise && bit(s.feld, r)))
                an(s.wink_reg, s.wink_art, s.wink_n, r, w >> 16);
        }
    }
    for (uint32_t f = 0; f < 8; f++) {
        if (!beweise) s.feld[f] = 0;
        else if (regs != nullptr) e[2 + f] = s.feld[f];
        else s.feld[f] &= e[2 + f];
    }
}

// The kind the head proves register r a typed array of, KIND_COUNT none.
uint64_t ta_unter(const Schleife& s, uint32_t r) {
    for (uint32_t e = 0; e < s.ta_n; e++)
        if (s.ta_reg[e] == r) return s.ta_art[e];
    return typed::KIND_COUNT;
}

// Register r holds a record with the tag `art`, else a jump into fehl.
void satz_pruefen(JitUnit& u, CpBuf& fehl, uint32_t r, uint64_t art) {
    Puf& p = u.code;
    lade(u, RAX, r);
    x86::x_test_r_imm(p, W8, RAX, 1);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::x_test_rr(p, W64, RAX, RAX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(art));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
}

// The test of a loop's store bases where the code falls into its head at `at`; none an object
// leaves to the executor there.
void basen_pruefen(JitUnit& u, const Schleife& s, uint64_t at) {
    Puf& p = u.code;
    // Every jump to the head lands here, whatever RAX holds.
    rax_vergessen(u);
    CpBuf fehl, kein_feld;
    mem::cp_init(fehl);
    mem::cp_init(kein_feld);
    for (uint32_t r = 0; r < 256; r++)
        if (((s.basis[r / 32] >> (r % 32)) & 1u) != 0) {
            const bool feld = ((s.feld[r / 32] >> (r % 32)) & 1u) != 0;
            const uint64_t ta = ta_unter(s, r);
            satz_pruefen(u, feld || ta < typed::KIND_COUNT ? kein_feld : fehl, r, val::TAG_OBJECT);
            if (((s.klasse[r / 32] >> (r % 32)) & 1u) != 0) klasse_pruefen(u, &fehl);
            if (feld) feld_pruefen(u, kein_feld);
            // A typed array's failures are counted as an array's are.
            if (ta < typed::KIND_COUNT) ta_pruefen(u, ta, kein_feld);
        }
    for (uint32_t e = 0; e < s.k_n; e++) {
        const uint32_t r = s.k_reg[e];
        const uint64_t wort = s.k_wort[e];
        if (wort != 0) {
            if (int64_t(wort) >= INT32_MIN && int64_t(wort) <= INT32_MAX) {
                x86::alu_m_imm(p, ALU_CMP, W64, reg_mem(r), int64_t(wort));
            } else {
                x86::x_mov_r_imm(p, W64, RCX, int64_t(wort));
                x86::alu_r_m(p, ALU_CMP, W64, RCX, reg_mem(r));
            }
            liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
            continue;
        }
        satz_pruefen(u, fehl, r, val::TAG_NUMBER);
    }
    for (uint32_t e = 0; e < s.v_n; e++) {
        const uint32_t r = s.v_reg[e];
        if (!s.v_smi[e]) {
            satz_pruefen(u, kein_feld, r, val::TAG_NUMBER);
            continue;
        }
        lade(u, RAX, r);
        x86::x_test_r_imm(p, W8, RAX, 1);
        liste_an(u, kein_feld, uint32_t(jcc_feld(u, CC_E)));
    }
    const uint64_t weiter = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    ausgang(u, at);
    // A base proved an array that is none now is counted before the same exit.
    if (kein_feld.len != 0) {
        for (uint64_t i = 0; i < kein_feld.len; i++) flicken_hier(u, kein_feld.ptr[i]);
        x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
        x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(at)));
        x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_feld_fehl)));
        x86::x_call_r(p, RAX);
        ausgang(u, at);
    }
    flicken_hier(u, weiter);
    mem::cp_free(fehl);
    mem::cp_free(kein_feld);
}

// The jumps back of the loops whose heads have the test: past it, to the head's instruction.
void kopf_spruenge(JitUnit& u, const Schleifen& l) {
    for (uint32_t j = 0; j < l.n; j++) {
        const Schleife& s = l.s[j];
        if (!s.aktiv) continue;
        for (uint64_t e = s.spr_von; e + 1 < s.spr_bis && e + 1 < u.bc_spruenge.len; e += 2)
            if (u.bc_spruenge.ptr[e + 1] == s.kopf) flicken(u, u.bc_spruenge.ptr[e], s.kopf_code);
    }
}

// ---- A body's this, tested once at its load
//
// A body that loads this into a register at its head (on the straight line from its start, which
// every way into the body passes) and writes that register nowhere else: the load tests its value
// for an object, leaving the generated code behind it when it is none (a strict function's
// primitive this), so that every property access on it behind the load leaves out the test, at
// jump landings too. Worth it when more than one access on it would test, or when there are two
// accesses and the load proves the class as well (this_klasse_planen): 1 + the register, 0 none.
bool this_klasse_planen(const JitUnit& u, const CpBuf& ziele, uint32_t r);
// The register an access at `at` on register q reads through a copy: the source of a move into
// q just before it on the straight line (no landing at `at`), which hands its facts on; else q.
uint32_t kopie_quelle(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t q) {
    if (at < u.start + 2) return q;
    const uint64_t i = (at - u.start) / 2;
    if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return q;
    const uint32_t w = u.bc_worte[at - 2];
    return (w & 255) == bc::OP_MOV && ((w >> 8) & 255) == q ? (w >> 16) & 255 : q;
}
uint32_t this_planen(const JitUnit& u, const CpBuf& ziele, uint64_t* this_at) {
    constexpr uint64_t KOPF_WEIT = 64;
    if (u.modus != MODUS_RUMPF) return 0;
    uint64_t lade_at = 0;
    bool gefunden = false;
    for (uint64_t at = u.start, n = 0; at + 1 < u.end && n < KOPF_WEIT; at += 2, n++) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        if ((w & 255) == bc::OP_LDTHIS) {
            lade_at = at;
            gefunden = true;
            break;
        }
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || z.springt) return 0;
    }
    if (!gefunden) return 0;
    const uint32_t r = (u.bc_worte[lade_at] >> 8) & 255;
    uint32_t tests = 0, zugriffe = 0;
    bool bewiesen = false;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
        // A construction uses the registers as a call of the same operands does: the callee and
        // its arguments, then its result into a.
        const Nutzung z = nutzung(op == bc::OP_NEW ? (w & ~255u) | bc::OP_CALL : w, imm);
        if (z.alle) return 0;
        if (at == lade_at) continue;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return 0;
        if (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis) return 0;
        if (at < lade_at) continue;
        const uint64_t i = (at - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) bewiesen = false;
        const uint32_t basis = kopie_quelle(u, ziele, at, op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255);
        const bool zugriff = (op == bc::OP_GETP && imm != k(K_LENGTH) && ic_von(u.bc, at) != 0) ||
                             (op == bc::OP_SETP && ic_von(u.bc, at) != 0);
        if (zugriff && basis == r && !bewiesen) {
            tests++;
            bewiesen = true;
        }
        if (zugriff && basis == r) zugriffe++;
        if (!z.weiter) bewiesen = false;
    }
    // Where the entries proved this an object its load tests nothing: one access that would test
    // it is worth it.
    const uint32_t lohnt = u.this_bewiesen != 0 ? 1 : 2;
    if (tests < lohnt && (zugriffe < 2 || !this_klasse_planen(u, ziele, r))) return 0;
    *this_at = lade_at;
    return r + 1;
}

// Object registers of a unit proved once for all of it, as this_planen does for this: a register
// whose cached property access at fest_at lies on the straight run from the unit's start (its one
// way in; nothing before the access jumps), and which nothing behind that access writes (a loop's
// turn that writes it ahead of the access passes the access again). That access proves its object
// and class (its stub again before going back, leaving the code when it cannot), so that every
// access on the register behind it leaves out both tests, at jump landings too. Worth it when more
// than one access on it would test (a landing between two), and when a slot of one found an own
// entry by the time the body is made (see this_klasse_planen).
constexpr uint32_t FEST_MAX = 8;
struct Feste {
    uint32_t n;
    uint32_t reg[FEST_MAX];
    uint64_t at[FEST_MAX];
};

void feste_planen(const JitUnit& u, const CpBuf& ziele, uint32_t this_fest, Feste& f) {
    constexpr uint64_t KOPF_WEIT = 64;
    f.n = 0;
    if (u.bc == nullptr) return;
    Feste kand;
    kand.n = 0;
    for (uint64_t at = u.start, n = 0; at + 1 < u.end && n < KOPF_WEIT && kand.n < FEST_MAX; at += 2, n++) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        const uint32_t r = zugriff_basis(u, at);
        bool neu = r < 256 && r + 1 != this_fest;
        for (uint32_t j = 0; j < kand.n && neu; j++) neu = kand.reg[j] != r;
        if (neu) {
            kand.reg[kand.n] = r;
            kand.at[kand.n++] = at;
        }
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || z.springt) break;
    }
    for (uint32_t j = 0; j < kand.n; j++) {
        const uint32_t r = kand.reg[j];
        uint32_t tests = 0;
        bool bewiesen = false, eigen = false, gut = true;
        for (uint64_t at = u.start; at + 1 < u.end && gut; at += 2) {
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
            const Nutzung z = nutzung(w, imm);
            // A handler in the range would be a way in that passes no access.
            if (z.alle || (w & 255) == bc::OP_TRY || (w & 255) == bc::OP_ENDTRY) return;
            if (at < kand.at[j]) continue;
            if (at > kand.at[j]) {
                for (uint32_t q = 0; q < z.n_schreibt; q++) gut = gut && z.schreibt[q] != r;
                if (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis) gut = false;
            }
            const uint64_t i = (at - u.start) / 2;
            if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) bewiesen = false;
            if (zugriff_basis(u, at) == r) {
                if (!bewiesen) tests++;
                bewiesen = true;
                const uint32_t slot = ic_von(u.bc, at);
                eigen = eigen || bc::ic_read(*u.bc, slot - 1, 6) != 0;
            }
            if (!z.weiter) bewiesen = false;
        }
        if (gut && eigen && tests >= 2) {
            f.reg[f.n] = r;
            f.at[f.n++] = kand.at[j];
        }
    }
}

// Whether read site `slot` found a script function on its receiver's chain, by its prototype memo
// (the receiver's prototype, the epoch, the holder's Prop): a method of the program's own, which
// arrays, collections and strings, whose prototype hits are filled too, do not reach. Read only
// while the memo holds (no collection since the slot was filled after the last flush, no
// watched change since), so the Prop it names is alive.
bool proto_methode(const bc::BcState& st, uint32_t slot) {
    if (st.ic_epoch != gc::heap.collections || bc::ic_read(st, slot, 7) == 0) return false;
    const uint64_t halter = bc::ic_read(st, slot, 0) | uint64_t(bc::ic_read(st, slot, 1)) << 32;
    if ((halter & 3) != 2 || halter == 2 || bc::ic_read(st, slot, 2) != uint32_t(val::glob_epoch())) return false;
    const uint64_t pw = bc::ic_read(st, slot, 4) | uint64_t(bc::ic_read(st, slot, 5)) << 32;
    if (pw == 0) return false;
    const uint64_t v = reinterpret_cast<const val::Prop*>(pw)->value;
    if ((v & 1) != 0 || v == 0 || val::val_tag(v) != val::TAG_OBJECT) return false;
    return val::as_obj(v)->cls == val::CLS_FUNCTION;
}

// Whether the load of this (register r, this_planen's) proves its class as well: when a cached
// access on it has found an own entry by the time the body is made (the executor fills that for
// the objects the caches take and built-in functions, where a prototype hit is filled for arrays
// and collections too), this is such an object; a this of another class would leave the code at
// every run.
bool this_klasse_planen(const JitUnit& u, const CpBuf& ziele, uint32_t r) {
    if (u.bc == nullptr) return false;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
        const uint32_t basis = kopie_quelle(u, ziele, at, op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255);
        if (!((op == bc::OP_GETP && imm != k(K_LENGTH)) || op == bc::OP_SETP) || basis != r) continue;
        const uint32_t slot = ic_von(u.bc, at);
        if (slot != 0 && bc::ic_read(*u.bc, slot - 1, 6) != 0) return true;
        if (slot != 0 && op == bc::OP_GETP && proto_methode(*u.bc, slot - 1)) return true;
    }
    return false;
}

bool befehl(JitUnit& u, uint64_t at) {
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    const uint64_t next = at + 2;
    const bool rumpf = u.modus == MODUS_RUMPF;
    u.akt = at;
    auto stub = [&] { langsam(u, w, imm, next); };
    // A yield stops the executor's own run of a generator body: no generated code holds one.
    if (op >= bc::OP_COUNT || op == bc::OP_YIELD) {
        ablehnen(GRUND_OPCODE, op);
        return false;
    }
    switch (op) {
    case bc::OP_TRY:
    case bc::OP_ENDTRY:
        // In a body, a throw that a try level catches leaves through the status exit, which
        // answers the handler's position (jh_fang): the executor runs the handler.
        if (rumpf && k(K_FANG) == 0) {
            ablehnen(GRUND_OPCODE, op);
            return false;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_JK:
        g_jk(u, b, c, imm);
        return true;
    case bc::OP_PUSHENV:
    case bc::OP_POPENV:
    case bc::OP_ITERENV:
        // Generated code reads the frame's environment at every access: the executor's own
        // instructions set it, in a body and a loop alike.
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_ITEMS:
        // A for-of may open an iterator that a direct jump out of its loop would leave without
        // closing it; a for-in's key list has nothing to close, so the executor's own start of
        // one serves in any unit.
        if (c == 0) {
            ablehnen(GRUND_OPCODE, op);
            return false;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_ITNEXT:
        if (k(K_ITNEXT) == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_itnext(u, a, b, imm);
        stub();
        return true;
    case bc::OP_HALT:
    case bc::OP_RET:
    case bc::OP_RETU:
        if (rumpf) g_rueckgabe(u, op, a, b);
        else ausgang(u, at);
        return true;
    case bc::OP_CALL:
    case bc::OP_CALLT:
        if (u.stellen_block == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_ruf(u, op == bc::OP_CALLT ? RUF_CALLT : RUF_CALL, a, b, c, w, imm, next,
              u.stellen_block + STELLE_BYTES * u.stellen_benutzt++, op == bc::OP_CALLT && liest_call(u, at, b));
        return true;
    case bc::OP_NEW: {
        // new Array(): the array made in line when the callee is the realm's own, every other
        // callee on to the construction below.
        CpBuf anders;
        mem::cp_init(anders);
        uint64_t array_fertig = 0;
        if (liest_array(u, at, b) && neu_array_inline(u, a, b, c, anders, &array_fertig)) {
            for (uint64_t i = 0; i < anders.len; i++) flicken_hier(u, anders.ptr[i]);
            rax_vergessen(u);
        }
        mem::cp_free(anders);
        if (k(K_NEU) == 0) {
            ruf_kalt(u, w, imm, next);
        } else if (u.stellen_block == 0 || k(K_NEU_OBJEKT) == 0) {
            ruf_kalt_stelle(u, w, imm, next, 0);
        } else {
            // With the forwarder's helper the site has two slots more (its method's and the record).
            const bool weiter = k(K_WEITER_NEU) != 0;
            g_ruf(u, RUF_NEU, a, b, c, w, imm, next, u.stellen_block + STELLE_BYTES * u.stellen_benutzt, weiter);
            u.stellen_benutzt += weiter ? 3 : 1;
        }
        if (array_fertig != 0) flicken_hier(u, array_fertig);
        return true;
    }
    case bc::OP_FWDAPPLY:
        if (k(K_FWDAPPLY) == 0) ruf_kalt(u, w, imm, next);
        else if (u.stellen_block == 0) ruf_kalt_stelle(u, w, imm, next, 0);
        else g_ruf(u, RUF_FWD, a, b, c, w, imm, next, u.stellen_block + STELLE_BYTES * u.stellen_benutzt++, false);
        return true;
    case bc::OP_LDTHIS:
        g_ldthis(u, a, u.objekt_beweis == a + 1, u.klasse_beweis);
        if (u.wachen.len != 0) langsam_zweit(u, w, imm, next, ZWEIT_THIS);
        return true;
    case bc::OP_JMP:
        if (imm <= at) kante_pruefen(u, imm);
        else sprung_bc(u, 0, imm, true);
        return true;
    case bc::OP_JF:
        g_wahrheit(u, false, b, imm, false);
        return true;
    case bc::OP_JT:
        g_wahrheit(u, true, b, imm, imm <= at);
        return true;
    case bc::OP_JNUL:
        g_jnul(u, c == bc::JNUL_NOT, b, imm);
        return true;
    case bc::OP_MOV:
        lade(u, RAX, b);
        speichere(u, a, RAX);
        return true;
    case bc::OP_LDUNDEF:
        // Through RCX while RAX holds another register, which the instruction behind often
        // reads (this, loaded just before a call's undefined this slot).
        if (u.rax_reg != 0 && u.rax_reg != a + 1 && rax_hat(u, u.rax_reg - 1)) {
            x86::rm(u.code, 0x8B, W64, RCX, feld(R13, K_R_UNDEF));
            speichere(u, a, RCX);
            u.rax_pos = pos(u);
            return true;
        }
        x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        speichere(u, a, RAX);
        return true;
    case bc::OP_LDK:
        if (!g_ldk_typeof_vergleich(u, at, a, imm)) g_ldk(u, a, imm);
        stub();
        return true;
    case bc::OP_ADD:
    case bc::OP_SUB:
        if (op == bc::OP_ADD && g_add_text(u, a, b, c)) {
            stub();
            return true;
        }
        g_add_sub(u, op == bc::OP_SUB, a, b, c);
        if (op == bc::OP_ADD && k(K_VERKETTEN) != 0) langsam_zweit(u, w, imm, next, ZWEIT_ADD);
        else stub();
        return true;
    case bc::OP_MUL:
        g_mul(u, a, b, c);
        stub();
        return true;
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE: {
        Gabel g;
        g_vergleich(u, op == bc::OP_LT ? CC_L : op == bc::OP_LE ? CC_LE : op == bc::OP_GT ? CC_G : CC_GE, a, b, c,
                    gabel_von(u, at, a, g));
        if (k(K_TEXT_VERGLEICH) != 0) langsam_zweit(u, w, imm, next, ZWEIT_VERGLEICH);
        else stub();
        return true;
    }
    case bc::OP_INCR:
    case bc::OP_DECR:
        g_incdec(u, op == bc::OP_INCR, a, b, c);
        stub();
        return true;
    case bc::OP_BIN:
        if (imm >= 26 && imm <= 31) {
            g_bit(u, imm, a, b, c);
            langsam_zweit(u, w, imm, next, ZWEIT_BIT);
            return true;
        } else if (imm == 55) g_div(u, a, b, c);
        else if (imm == 22) {
            g_rest(u, a, b, c);
            if (k(K_REST) != 0) {
                langsam_zweit(u, w, imm, next, ZWEIT_REST);
                return true;
            }
        } else if (imm == 17 || imm == 18) {
            Gabel g;
            g_streng(u, imm == 17, a, b, c, gabel_von(u, at, a, g));
        } else if (imm == 15 || imm == 16) {
            Gabel g;
            g_lose(u, imm == 15, a, b, c, gabel_von(u, at, a, g));
        } else if (imm == interp::OP_INSTANCEOF && k(K_INSTANZ) != 0) {
            g_instanz(u, a, b, c);
        } else if (imm == interp::OP_IN && k(K_IN) != 0) {
            g_in(u, a, b, c);
        } else {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        stub();
        return true;
    case bc::OP_GETP: {
        const uint32_t slot = ic_von(u.bc, at);
        const bool zweit = imm != k(K_LENGTH) && k(K_EIGENSCHAFT) != 0;
        if (imm == k(K_LENGTH)) g_getp_length(u, a, b, imm, slot);
        else if (slot != 0) {
            const uint64_t kalt_vor = u.kalt_liste.len;
            g_getp(u, a, b, imm, slot);
            kopf_weiter(u, at, b, a);
            if (u.kopf_feld == 0) ruf_kopf_weiter(u, at, b, a);
            if (u.kopf_feld != 0) getp_kalt_hinter(u, kalt_vor);
        } else if (zweit) wache_jmp(u);
        else {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        if (zweit) langsam_zweit(u, w, imm, next, ZWEIT_GETP);
        else stub();
        return true;
    }
    case bc::OP_NEWARR:
        // A literal of literals takes its constants itself, inline or in the executor's step.
        if (newarr_inline(u, a, b, c, imm)) {
            stub();
            return true;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_APUSH:
        if (c == 0 && apush_inline(u, a, b)) {
            stub();
            return true;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_HOLE:
        // The realm's gap value, which it keeps for its life.
        rax_vergessen(u);
        x86::rm(u.code, 0x8B, W64, RSI, x86::mem_disp(R13, int32_t(offsetof(val::Realm, gap))));
        speichere(u, a, RSI);
        return true;
    case bc::OP_FUNC:
        if (func_inline(u, a, b, c, imm)) {
            stub();
            return true;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_NEWRE:
        // A literal evaluated before is copied by the helper; its first evaluation is the executor's.
        if (k(K_REGEXP) != 0) {
            x86::rr(u.code, 0x89, W64, R13, RDI);
            x86::rr(u.code, 0x89, W64, R12, RSI);
            x86::x_mov_r_imm(u.code, W32, RDX, int64_t(imm));
            ruf_eintrag(u, K_REGEXP);
            x86::x_test_rr(u.code, W64, RAX, RAX);
            wache(u, CC_E);
            speichere(u, a, RAX);
            stub();
            return true;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_NEWOBJ:
        if (c != 0 ? newobj_vorlage_inline(u, a, b, c, imm) : newobj_leer_inline(u, a, imm)) {
            stub();
            return true;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_SETP: {
        const uint32_t slot = ic_von(u.bc, at);
        if (slot == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        const uint64_t angefuegt = setp_anfuegen_zuerst(u, a, b, imm, slot);
        g_setp(u, a, b, imm, slot);
        if (angefuegt != 0) flicken_hier(u, angefuegt);
        if (u.lauf_feld != 0 && u.lauf_at == at) {
            flicken_hier(u, u.lauf_feld);
            u.lauf_feld = 0;
        }
        kopf_weiter(u, at, a, 256);
        if (k(K_ANFUEGEN) != 0) langsam_zweit(u, w, imm, next, ZWEIT_SETP);
        else stub();
        return true;
    }
    case bc::OP_LDNAME: {
    als_ldname:
        const uint32_t slot = ic_von(u.bc, at);
        if (slot == 0 && k(K_NAME_LESEN) != 0) {
            g_ldname_ohne_ic(u, a, imm);
            stub();
            return true;
        }
        if (slot == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_ldname(u, a, slot, imm);
        stub();
        return true;
    }
    case bc::OP_STNAME: {
    als_stname:
        const uint32_t slot = ic_von(u.bc, at);
        const bool zweit = k(K_NAME_SCHREIBEN) != 0;
        if ((slot == 0 || k(K_ENV_SETZEN) == 0) && !zweit) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        if (slot != 0 && k(K_ENV_SETZEN) != 0) g_stname(u, b, slot, imm);
        else wache_jmp(u);
        if (zweit) langsam_zweit(u, w, imm, next, ZWEIT_STNAME);
        else stub();
        return true;
    }
    case bc::OP_GETI:
        g_geti(u, a, b, c);
        langsam_zweit(u, w, imm, next, ZWEIT_GETI);
        return true;
    case bc::OP_SETI:
        if (k(K_GC_STATUS) == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_seti(u, a, b, c);
        if (k(K_ELEMENT) != 0) langsam_zweit(u, w, imm, next, ZWEIT_SETI);
        else stub();
        return true;
    case bc::OP_UN:
        if (imm == bc::UN_NOT) g_nicht(u, a, b);
        else if (imm == bc::UN_MINUS) g_minus(u, a, b);
        else if (imm == bc::UN_PLUS) g_plus(u, a, b);
        else if (imm == bc::UN_BITNOT) g_bitnot(u, a, b);
        else if (imm == bc::UN_TYPEOF) {
            if (!g_typeof_vergleich(u, at, a, b)) g_typeof(u, a, b);
        } else {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        stub();
        return true;
    case bc::OP_TOPRIM:
        g_toprim(u, a, b);
        stub();
        return true;
    case bc::OP_LDSLOT:
        // A name site the executor turned into its slot's form keeps its cache, whose
        // translation serves every slot and depth.
        if (eigener_name(u.bc, at)) goto als_ldname;
        g_ldslot(u, a, b, imm);
        stub();
        return true;
    case bc::OP_STSLOT:
        if (eigener_name(u.bc, at)) goto als_stname;
        if (k(K_ENV_SETZEN) == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_stslot(u, a, b, imm);
        stub();
        return true;
    case bc::OP_RESV:
        g_resv(u, a, b);
        return true;
    default:
        ruf_kalt(u, w, imm, next);
        return true;
    }
}

// A jump that lands on an unconditional jump of the unit goes to that one's target itself (a few
// steps, so that a ring of jumps ends). Only the jumps jcc_feld and jmp_feld emitted are followed
// and changed: their fields hold their targets once the code is complete, while the placement
// still fills the others (calls and jumps into earlier units' routines).
void spruenge_kuerzen(JitUnit& u) {
    if (unit_status(u) != STATUS_OK) return;
    uint8_t* c = x86::puf_okt(u.code);
    const uint64_t n = x86::puf_len(u.code);
    const CpBuf& l = u.sprung_felder;
    auto ziel_von = [&](uint64_t f) { return uint64_t(int64_t(f + 4) + int32_t(mem::ld32(c + f, 0))); };
    // Whether a jmp_feld jump begins at t.
    auto ist_jmp = [&](uint64_t t) {
        if (t + 5 > n || c[t] != 0xE9) return false;
        uint64_t lo = 0, hi = l.len;
        while (lo < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if (l.ptr[mid] < t + 1) lo = mid + 1;
            else hi = mid;
        }
        return lo < l.len && l.ptr[lo] == t + 1;
    };
    for (uint64_t i = 0; i < l.len; i++) {
        const uint64_t f = l.ptr[i];
        if (f + 4 > n) continue;
        const uint64_t t = ziel_von(f);
        if (t >= n || c[t] != 0xE9) continue;  // the common case: no jump there
        uint64_t neu = t;
        for (uint32_t schritt = 0; schritt < 8 && ist_jmp(neu); schritt++) neu = ziel_von(neu + 1);
        if (neu != t && neu < n) mem::st32(c + f, 0, uint32_t(int64_t(neu) - int64_t(f + 4)));
    }
}

// The lengths of the lists that record every way a reader may leave its straight line for code
// that reads the frame: guards (a stub no guard reaches is never run), cold blocks, exits, jumps
// and calls of shared routines.
uint64_t leser_summe(const JitUnit& u) {
    uint64_t n = 0;
    for (const CpBuf* l : {&u.bc_spruenge, &u.ausgaenge, &u.status_ausgaenge, &u.kalt_liste, &u.xmm_spruenge, &u.fern,
                           &u.wahr_rufe, &u.ruf_rufe, &u.nativ_rufe, &u.kalt_rufe, &u.name_rufe, &u.zell_rufe,
                           &u.proto_rufe, &u.eigen_rufe, &u.proto_merk_rufe, &u.ta_rufe, &u.merk_rufe, &u.zahl_rufe,
                           &u.verketten_rufe, &u.zeichen_rufe, &u.sonde_rufe, &u.schluessel_rufe, &u.fehlt_rufe,
                           &u.anfuegen_rufe, &u.hk_rufe, &u.neu_rufe, &u.weiter_rufe})
        n += l->len;
    return n;
}
// Those and the lists of fields patched later: a result store left out must be the last thing its
// instruction emitted, other than its stubs and their guard fields.
uint64_t erzeuger_summe(const JitUnit& u) {
    return leser_summe(u) + u.konst_felder.len + u.sprung_felder.len + u.rax_felder.len + u.rax_marken.len;
}

}  // namespace

// Whether the code from von to the guard whose jump field is at feld leaves RAX as it was: every
// instruction on the way one of the few a reader emits before its tests that writes no RAX.
bool rax_bleibt(const JitUnit& u, uint64_t von, uint64_t feld) {
    const uint8_t* c = x86::puf_okt(u.code);
    uint64_t q = von;
    while (q < feld) {
        if (feld + 4 > pos(u)) return false;
        // The guard itself: jcc rel32 or jmp rel32.
        if (c[q] == 0x0F && (c[q + 1] & 0xF0) == 0x80) {
            if (q + 2 == feld) return true;
            q += 6;
            continue;
        }
        if (c[q] == 0xE9) {
            if (q + 1 == feld) return true;
            q += 5;
            continue;
        }
        if (c[q] == 0xA8) { q += 2; continue; }  // test al, imm8
        if (c[q] == 0xF6 && (c[q + 1] == 0xC1 || c[q + 1] == 0xC2)) { q += 3; continue; }  // test cl/dl, imm8
        if (c[q] == 0x84 && c[q + 1] == 0xC0) { q += 2; continue; }  // test al, al
        if (c[q] != 0x48) return false;
        const uint8_t o = c[q + 1], mrm = c[q + 2];
        // mov rcx/rdx, rax; and/or/xor rdx, rcx or rax; test rax, rax
        if ((o == 0x89 && (mrm == 0xC1 || mrm == 0xC2)) || ((o == 0x21 || o == 0x09 || o == 0x31) && (mrm == 0xCA || mrm == 0xC2)) ||
            (o == 0x85 && mrm == 0xC0)) {
            q += 3;
            continue;
        }
        // mov rcx/rdx, [rbx + disp8 / disp32]
        if (o == 0x8B && (mrm == 0x4B || mrm == 0x53)) { q += 4; continue; }
        if (o == 0x8B && (mrm == 0x8B || mrm == 0x93)) { q += 7; continue; }
        return false;
    }
    return false;
}

namespace {

// Takes back the store of register t1 - 1 from RAX that the instruction just translated emitted
// last, when nothing recorded since depends on its bytes: its slow-path stubs come back to where
// it ended (now the store's start), and the path ends that land there are moved with it.
bool speicher_kuerzen(JitUnit& u, uint32_t t1) {
    const uint64_t ende = pos(u), neu = u.speicher_anfang;
    if (u.speicher_reg != t1 || u.speicher_ende != ende || !rax_hat(u, t1 - 1) || u.rax_fremd == ende ||
        u.wachen.len != 0 || u.kalt_liste.len < u.speicher_kalt ||
        erzeuger_summe(u) - (u.kalt_liste.len - u.speicher_kalt) != u.speicher_summe || u.kopf_feld != 0 ||
        u.kette_feld != 0 || u.tafel_feld != 0 || u.lauf_feld != 0 || u.kette_fern != 0 ||
        (u.hier_pos == ende && u.hier_n >= 8))
        return false;
    // Double paths in cold blocks store the result themselves before they come back.
    if (!kalt_zahl_zurueck(u, u.speicher_kalt, ende, 0)) return false;
    const uint64_t m = u.rax_marken.len;
    if (m >= 2 && u.rax_marken.ptr[m - 2] >= neu) return false;
    for (uint64_t f = u.speicher_fix; f + 1 < u.stub_fix.len; f += 2)
        if (u.stub_fix.ptr[f] >= neu) return false;
    for (uint64_t s = u.speicher_stubs; s + STUB_WORTE <= u.stubs.len; s += STUB_WORTE)
        if (u.stubs.ptr[s + 3] != ende) return false;
    for (uint64_t s = u.speicher_stubs; s + STUB_WORTE <= u.stubs.len; s += STUB_WORTE) u.stubs.ptr[s + 3] = uint32_t(neu);
    kalt_zahl_zurueck(u, u.speicher_kalt, ende, neu);
    u.code.b.len = neu;
    if (u.hier_pos == ende) {
        for (uint32_t e = 0; e < u.hier_n; e++)
            x86::puf_setd(u.code, u.hier_felder[e], uint32_t(int64_t(neu) - int64_t(u.hier_felder[e] + 4)));
        u.hier_pos = neu;
    }
    u.rax_pos = neu;
    u.speicher_reg = 0;
    return true;
}

uint64_t translate(JitState* st, bc::BcState* bcs, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t modus,
                   uint8_t this_art, bool weg_erlaubt, CpBuf* verboten, bool* nochmal) {
    *nochmal = false;
    tafel_holen();
    if (!jit_konfig_ok()) {
        ablehnen(GRUND_KONFIG, 0);
        return 0;
    }
    if (bcs == nullptr || start >= end || end > bcs->code.len || ((start ^ end) & 1) != 0) {
        ablehnen(GRUND_BEREICH, 0);
        return 0;
    }
    const uint64_t n = (end - start) / 2;
    if (n > BEFEHLE_MAX) {
        ablehnen(GRUND_LAENGE, 0);
        return 0;
    }
    // The opcodes that befehl refuses, found before anything is set up or emitted: a generator's
    // body or one holding a for-of costs a scan, not a translation up to its yield or iterator.
    bool hat_try = false;
    for (uint64_t at = start; at < end; at += 2) {
        const uint32_t op = bcs->code.ptr[at] & 255;
        if ((op == bc::OP_TRY || op == bc::OP_ENDTRY) && (modus != MODUS_RUMPF || k(K_FANG) != 0)) {
            hat_try = true;
            continue;
        }
        if (op < bc::OP_COUNT && op != bc::OP_YIELD && (op != bc::OP_ITEMS || (bcs->code.ptr[at] >> 24) != 0)) {
            continue;
        }
        ablehnen(GRUND_OPCODE, op);
        return 0;
    }
    // Call sites: one read-write block of 32-byte slots for the range, released with the state.
    uint64_t rufe = 0, lesen = 0, elemente = 0, namen = 0;
    for (uint64_t at = start; at < end; at += 2) {
        const uint32_t op = bcs->code.ptr[at] & 255;
        if (op == bc::OP_CALL || op == bc::OP_CALLT || (op == bc::OP_NEW && k(K_NEU) != 0 && k(K_NEU_OBJEKT) != 0) ||
            (op == bc::OP_FWDAPPLY && k(K_FWDAPPLY) != 0))
            rufe++;
        // A new site's call slot for a forwarder's method and its record.
        if (op == bc::OP_NEW && k(K_NEU) != 0 && k(K_NEU_OBJEKT) != 0 && k(K_WEITER_NEU) != 0) rufe += 2;
        if (op == bc::OP_GETP) lesen++;
        if (op == bc::OP_GETI) elemente++;
        if (op == bc::OP_LDNAME || op == bc::OP_STNAME) namen++;
    }
    if (k(K_RUF) == 0 || k(K_RUMPF_WEITER) == 0 || k(K_RUF_BUDGET) == 0) rufe = 0;
    if (k(K_EPOCHE) == 0 || k(K_GC_ZAEHLER) == 0) lesen = 0;
    if (k(K_SCHLUESSEL) == 0 || k(K_EIGENSCHAFT) == 0 || k(K_R_INTERN) == 0) elemente = 0;
    // Inlined callees read globals only at call sites.
    const uint64_t einbett_namen = rufe != 0 && k(K_GC_ZAEHLER) != 0 ? EINBETT_NAMEN : 0;
    if (k(K_GC_ZAEHLER) == 0) namen = 0;
    constexpr uint64_t SCHLUESSEL_BYTES = 8 * interp::SCHLUESSEL_WORTE;
    const uint64_t vor_namen = rufe * STELLE_BYTES + lesen * (MERK_BYTES + WEG_BYTES) + elemente * SCHLUESSEL_BYTES;
    // The callees inlined bodies' sites proved, behind the name memos: only where every
    // collection empties them.
    constexpr uint64_t EINBETT_MEMO_BYTES = 8 * interp::JIT_STELLE_WORTE;
    const uint64_t vor_memos = vor_namen + (namen + einbett_namen) * NAMEN_BYTES;
    const uint64_t einbett_memos = rufe != 0 && st->memo_wache ? rufe : 0;
    uint64_t block = 0;
    if (rufe + lesen + elemente + namen + einbett_namen != 0) {
        const uint64_t groesse = mem::page_round(vor_memos + einbett_memos * EINBETT_MEMO_BYTES);
        const uint64_t r = daten_holen(st, groesse);
        if (r != 0) {
            if (block_merken(st, r, groesse) == STATUS_OK) block = r;
            else daten_zurueck(st, r, groesse);
        }
    }
    JitUnit u;
    unit_neu(u);
    unit_vorrat_nehmen(u, st);
    // Beside the binary the unit's block is the range's next pages, known now: near words are
    // then RIP-relative operands (the block is refused anywhere else).
    bereich_holen(st);
    if (st->gebiet != 0 && st->bereich != 0) u.code.ort = st->bereich + st->bereich_benutzt + code_farbe(st);
    // The call sites' slots lie at the block's start; unrecorded they would keep stale memos.
    u.stellen_block = rufe != 0 && block != 0 && stellen_merken(st, block, rufe * STELLE_BYTES) == STATUS_OK ? block : 0;
    u.merk_block = block != 0 && lesen != 0 && merke_merken(st, block + rufe * STELLE_BYTES, lesen * MERK_BYTES) == STATUS_OK
                       ? block + rufe * STELLE_BYTES
                       : 0;
    u.merk_zahl = lesen;
    u.weg_benutzt = 0;
    u.schluessel_block = block != 0 && elemente != 0 ? block + rufe * STELLE_BYTES + lesen * (MERK_BYTES + WEG_BYTES) : 0;
    u.schluessel_benutzt = 0;
    u.schluessel_zahl = elemente;
    u.namen_block = block != 0 && namen + einbett_namen != 0 ? block + vor_namen : 0;
    u.namen_benutzt = 0;
    u.namen_zahl = namen;
    u.einbett_namen_benutzt = 0;
    u.einbett_namen_zahl = u.namen_block != 0 ? einbett_namen : 0;
    u.einbett_memo_block = u.stellen_block != 0 && einbett_memos != 0 &&
                                   stellen_merken(st, block + vor_memos, einbett_memos * EINBETT_MEMO_BYTES) == STATUS_OK
                               ? block + vor_memos
                               : 0;
    if (g_test_code_grenze != 0) x86::puf_grenze(u.code, g_test_code_grenze);
    // About what a translation emits per instruction, stubs included: the code buffer grows once
    // instead of doubling its way up.
    x86::puf_reserve(u.code, CODE_JE_BEFEHL * n + 1024);
    u.listen_grenze = g_test_listen_grenze;
    u.start = start;
    u.end = end;
    u.konstanten = konstanten;
    u.bc = bcs;
    u.st = st;
    u.modus = modus;
    u.this_art = (this_art & 5) == 1 && this_art < 8 ? this_art : 0;
    u.this_bewiesen = 0;
    if (modus == MODUS_RUMPF && u.this_art == 1)
        for (uint64_t at = start; at < end && u.this_bewiesen == 0; at += 2)
            if ((bcs->code.ptr[at] & 255) == bc::OP_LDTHIS) u.this_bewiesen = 1;
    u.bc_worte = bcs->code.ptr;
    u.bc_worte_len = bcs->code.len;
    u.handler_frei = modus == MODUS_RUMPF ? !hat_try : ohne_handler(u);
    for (uint64_t i = 0; i <= n; i++) liste_an(u, u.befehl_off, 0);
    Puf& p = u.code;
    // Prologue. The executor's entry saves R13 to R15, loads the realm, the true and the false
    // value and calls the body's own prologue for a frame anywhere (the executor's prologue,
    // after the stubs); the three hold the same values in every unit, so a call between units
    // saves and restores only RBX and R12. The second entry is for calls from generated code,
    // whose callee frame lies just above the return address with its registers behind it: it
    // takes both from RSP. Two pushes and 24 bytes (the spill area and padding) after the return
    // address leave RSP 16-byte aligned.
    // The frame goes on the stack beside RBP, which holds the frame's InterpCtx in all generated
    // code (the executor's prologue loads it; every frame of a run shares it): a return leaves its
    // value in RDX only, for the executor's entry to store (the tail, after the stubs).
    for (uint32_t r : {R13, R14, R15, RBP, RSI}) x86::x_push_r(p, r);
    x86::rr(p, 0x89, W64, RDX, R13);
    x86::rm(p, 0x8B, W64, R14, feld(RSI, K_F_WAHR));
    x86::rm(p, 0x8B, W64, R15, feld(RSI, K_F_FALSCH));
    x86::x_call_rel32(p, 0);
    const uint64_t zum_ausfuehrer = pos(u) - 4;
    const uint64_t zum_schluss = jmp_feld(u);
    while (pos(u) < interp::JIT_SCHNELL_EINTRITT && unit_status(u) == STATUS_OK) x86::x_nop(p);
    if (pos(u) != interp::JIT_SCHNELL_EINTRITT) u.fehler = 1;
    for (uint32_t r : {RBX, R12}) x86::x_push_r(p, r);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, RAHMEN_EIGEN);
    constexpr int32_t ZUM_RAHMEN = RAHMEN_EIGEN + 16 + 8;  // own frame, the two pushes, the return address
    x86::x_lea(p, W64, R12, x86::mem_disp(RSP, ZUM_RAHMEN));
    x86::x_lea(p, W64, RBX, x86::mem_disp(RSP, ZUM_RAHMEN + RAHMEN_KOPF + REGS_VERSATZ));
    eingang_fuellen(u);
    const uint64_t rumpf_anfang = pos(u);
    rax_vergessen(u);
    klein_planen(u);
    xmm_planen(u);
    traeger_planen(u);
    gabel_planen(u);
    // Jump landings, where what the straight line proved ends.
    CpBuf ziele;
    mem::cp_init(ziele);
    mem::cp_reserve(ziele, n / 32 + 1);
    const bool mit_zielen = ziele.cap >= n / 32 + 1;
    if (mit_zielen) {
        for (uint64_t i = 0; i < n / 32 + 1; i++) mem::cp_push(ziele, 0);
        ziele_markieren(u, ziele);
        if (weg_erlaubt) weg_planen(u, ziele, *verboten);
    }
    bool leser = false;  // the instruction reads a register whose store was left out
    bool weg_fehl = false;  // some reader failed: the unit is translated again without its plan
    bool fern_offen = false;  // a distant producer's double waits in the frame word
    Schleifen schleifen;
    schleifen.n = 0;
    if (mit_zielen) schleifen_planen(u, ziele, schleifen);
    Weglassen weg;
    weg.n = 0;
    weg.wort = false;
    if (mit_zielen)
        for (uint32_t j = 0; j < schleifen.n; j++) still_planen(u, ziele, schleifen.s[j], weg);
    if (mit_zielen) strecken_planen(u, ziele);
    uint64_t this_at = 0;
    const uint32_t this_fest = mit_zielen ? this_planen(u, ziele, &this_at) : 0;
    if (this_fest != 0 && this_klasse_planen(u, ziele, this_fest - 1)) {
        u.klasse_fest = this_fest;
        u.klasse_at = this_at;
    }
    Feste feste;
    feste.n = 0;
    if (mit_zielen) feste_planen(u, ziele, this_fest, feste);
    bool ok = unit_status(u) == STATUS_OK;
    if (!ok) ablehnen(GRUND_SPEICHER, 0);
    for (uint64_t at = start; at < end && ok; at += 2) {
        const uint64_t i = (at - start) / 2;
        const uint32_t art_vorher = i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
        const uint64_t pruef_anfang = pos(u);
        bool geprueft = false;
        for (uint32_t j = 0; j < schleifen.n; j++) {
            Schleife& s = schleifen.s[j];
            // An unboxed hand-over into the head would pass by the test.
            if (s.kopf != at || art_vorher != 0 || fern_offen) continue;
            bool leer = s.k_n == 0 && s.vorn == 0 && s.v_n == 0;
            for (uint32_t f = 0; f < 8; f++) leer = leer && s.basis[f] == 0;
            if (leer) continue;
            // So would the jump of the instruction before past the head's object test.
            if (u.kopf_feld != 0) kopf_flicken(u, ~uint64_t(0));
            if (u.kette_feld != 0) kette_flicken(u, ~uint64_t(0));
            if (u.tafel_feld != 0) tafel_flicken(u, ~uint64_t(0));
            basen_pruefen(u, s, at);
            s.aktiv = true;
            s.spr_von = u.bc_spruenge.len;
            geprueft = true;
        }
        const uint64_t anfang = pos(u);
        // The jumps back go past the held reads.
        for (uint32_t j = 0; j < schleifen.n; j++) {
            const Schleife& s = schleifen.s[j];
            if (s.aktiv && s.kopf + 2 * s.vorn == at) schleifen.s[j].kopf_code = anfang;
            // The held length its register gets back on every turn.
            if (s.wort_reg != 0 && s.kopf + 2 * s.vorn == at) {
                x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RSP, FERN_PLATZ));
                x86::rm(p, 0x89, W64, RCX, reg_mem(s.wort_reg - 1));
            }
        }
        // Every jump to the head passes the test; the loop's own jumps back go past it (below).
        if (u.befehl_off.len > i) mem::cp_set(u.befehl_off, i, uint32_t((geprueft ? pruef_anfang : anfang) + 1));
        const uint32_t art = i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
        u.xmm_weiter = (art & XMM_WEITER) != 0;
        u.xmm_auch = (art & XMM_AUCH) != 0;
        u.xmm_fern = (art & XMM_FERN_AUS) != 0;
        const uint32_t d_ein = at >= 2 ? (u.bc_worte[at - 2] >> 8) & 255 : 0;
        const uint32_t d_fern = (art & XMM_FERN_EIN) != 0 ? (art >> 8) & 255 : 256;
        // The predecessor's hand-overs come first in the list, then the distant one; the
        // instruction may add its own.
        const uint64_t uebergaben = u.xmm_spruenge.len;
        // The producer's zero word sends the double path to the XMM0 entry with the frame word
        // (tested where that path starts; every way back into the ordinary code passes it again).
        u.fern_ein = d_fern < 256 ? d_fern + 1 : 0;
        u.traeger_setzen = u.traeger != 0 && i + 1 == u.traeger_aus;
        u.traeger_lesen = u.traeger != 0 && i >= u.traeger_ab && i + 1 < u.traeger_aus;
        const bool kennt = u.klein_plan.len >= (i + 1) * KLEIN_WORTE;
        for (uint32_t k = 0; k < KLEIN_WORTE; k++) u.klein[k] = kennt ? u.klein_plan.ptr[i * KLEIN_WORTE + k] : 0;
        const bool landung = !mit_zielen || i == 0 || ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0;
        if (landung)
            for (uint32_t f = 0; f < 8; f++)
                u.objekt_fakt[f] = u.klasse_fakt[f] = u.smi_fakt[f] = u.zahl_fakt[f] = u.bereich_fakt[f] = u.feld_fakt[f] =
                    u.ta_fakt[f] = 0;
        u.kw_n = 0;
        // What RAX held at the end of the instruction before reaches this one only on a straight
        // line: not at a jump landing or a loop head's test. An unboxed hand-over's way back into
        // the ordinary code brings it as a left-out load there wants it.
        if (landung || geprueft || u.kopf_feld != 0 || u.kette_feld != 0 || u.tafel_feld != 0) rax_vergessen(u);
        for (uint32_t f = 0; f < 8; f++) u.ta_wink[f] = 0;
        for (uint32_t j = 0; j < schleifen.n; j++) {
            const Schleife& s = schleifen.s[j];
            if (at < s.kopf || at > s.ende) continue;
            for (uint32_t e = 0; e < s.wink_n; e++) {
                basis_setzen(u.ta_wink, s.wink_reg[e], true);
                u.wink_art[s.wink_reg[e]] = s.wink_art[e];
            }
        }
        for (uint32_t j = 0; j < schleifen.n; j++)
            if (schleifen.s[j].aktiv && at >= schleifen.s[j].kopf && at <= schleifen.s[j].ende) {
                const Schleife& s = schleifen.s[j];
                for (uint32_t f = 0; f < 8; f++) {
                    u.objekt_fakt[f] |= s.basis[f];
                    u.klasse_fakt[f] |= s.klasse[f];
                    u.smi_fakt[f] |= s.smi[f];
                    u.zahl_fakt[f] |= s.zahl[f];
                    u.feld_fakt[f] |= s.feld[f];
                }
                for (uint32_t e = 0; e < s.ta_n; e++) {
                    basis_setzen(u.ta_fakt, s.ta_reg[e], true);
                    u.ta_art[s.ta_reg[e]] = s.ta_art[e];
                }
                for (uint32_t e = 0; e < s.k_n; e++) {
                    if (s.k_wort[e] == 0 || u.kw_n == KW_MAX) continue;
                    u.kw_reg[u.kw_n] = s.k_reg[e];
                    u.kw_wort[u.kw_n++] = s.k_wort[e];
                }
            }
        // A small-integer constant the instruction before loaded, reaching here on the straight line.
        if (!landung && !geprueft && at >= start + 2 && (u.bc_worte[at - 2] & 255) == bc::OP_LDK && u.kw_n < KW_MAX) {
            const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
            const uint32_t ki = u.bc_worte[at - 1];
            const uint64_t v = kv != nullptr && ki < gc::vec_len(kv) ? gc::vec_get(kv, ki) : 0;
            if ((v & 1) != 0) {
                u.kw_reg[u.kw_n] = (u.bc_worte[at - 2] >> 8) & 255;
                u.kw_wort[u.kw_n++] = v;
            }
        }
        u.kt_reg = 0;
        if (!landung && !geprueft && at >= start + 2 && (u.bc_worte[at - 2] & 255) == bc::OP_LDK) {
            const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
            const uint32_t ki = u.bc_worte[at - 1];
            const uint64_t v = kv != nullptr && ki < gc::vec_len(kv) ? gc::vec_get(kv, ki) : 0;
            if (v != 0 && (v & 1) == 0 && reinterpret_cast<const val::JsStr*>(v)->tag == val::TAG_STRING) {
                u.kt_reg = ((u.bc_worte[at - 2] >> 8) & 255) + 1;
                u.kt_wort = v;
            }
        }
        if (this_fest != 0 && at > this_at) u.objekt_fakt[(this_fest - 1) / 32] |= 1u << ((this_fest - 1) % 32);
        for (uint32_t j = 0; j < feste.n; j++)
            if (at > feste.at[j]) {
                u.objekt_fakt[feste.reg[j] / 32] |= 1u << (feste.reg[j] % 32);
                u.klasse_fakt[feste.reg[j] / 32] |= 1u << (feste.reg[j] % 32);
            }
        // An exit from the stub would show the interpreter a distant producer's zero word.
        const uint32_t probe = mit_zielen && art == 0 && !fern_offen
                                   ? objekt_probe(u, at, u.bc_worte[at], u.bc_worte[at + 1])
                                   : 256;
        const bool lesen_i = (u.bc_worte[at] & 255) == bc::OP_GETI &&
                             !zahl_gelesen(u, ziele, at, (u.bc_worte[at] >> 8) & 255);
        u.objekt_beweis =
            probe < 256 && !objekt_bekannt(u, probe) && objekt_spaeter(u, ziele, at, probe, lesen_i) ? probe + 1 : 0;
        if (this_fest != 0 && at == this_at) u.objekt_beweis = this_fest;
        // The entries proved this an object: a load of it proves its register without a test.
        if (u.this_bewiesen != 0 && (u.bc_worte[at] & 255) == bc::OP_LDTHIS && u.objekt_beweis == 0)
            u.objekt_beweis = ((u.bc_worte[at] >> 8) & 255) + 1;
        u.klasse_beweis = u.klasse_fest != 0 && at == u.klasse_at;
        if (probe < 256 && !u.klasse_beweis && klasse_spaeter(u, ziele, at, probe)) {
            u.objekt_beweis = probe + 1;
            u.klasse_beweis = true;
        }
        for (uint32_t j = 0; j < feste.n; j++) {
            if (at != feste.at[j]) continue;
            if (probe == feste.reg[j] && !u.klasse_beweis) {
                u.objekt_beweis = probe + 1;
                u.klasse_beweis = true;
            } else if (probe != feste.reg[j]) {
                // An unboxed hand-over into the access: the register is proved nowhere.
                feste.reg[j] = feste.reg[--feste.n];
                feste.at[j] = feste.at[feste.n];
                j--;
            }
        }
        // A producer handing its double on has passed its own tests before the hand-over.
        const bool uebergabe_nur = (art & ~(XMM_WEITER | XMM_AUCH)) == 0;
        const uint32_t smi = mit_zielen && uebergabe_nur && !fern_offen ? smi_probe(u, ziele, at, u.bc_worte[at]) : 256;
        // An increment proves again the register it writes.
        const uint32_t op_hier = u.bc_worte[at] & 255;
        const bool schreibt_smi = op_hier == bc::OP_INCR || op_hier == bc::OP_DECR;
        u.smi_beweis = smi < 256 && (!smi_bekannt(u, smi) || schreibt_smi) ? smi + 1 : 0;
        // An element access proves its index in range for a later reader (smi_probe's): its stub
        // tests the tag and the range.
        u.bereich_beweis = smi < 256 && !schreibt_smi && !bereich_bekannt(u, smi);
        if (u.bereich_beweis) u.smi_beweis = smi + 1;
        // The index range known seen as klein by the readers that take it: the range test of an
        // increment or decrement, the bound test of an element access.
        if (op_hier == bc::OP_GETI || op_hier == bc::OP_SETI || (schreibt_smi && art == 0))
            for (uint32_t f = 0; f < 8; f++) {
                u.klein[f] |= u.bereich_fakt[f];
                u.klein[8 + f] |= u.bereich_fakt[f];
                u.klein[32 + f] |= u.bereich_fakt[f];
            }
        // A held read's word again: its register holds the value (a proof planned there is made
        // by the access itself, which then stays).
        bool weglassen = false;
        for (uint32_t e = 0; e < weg.n && !weglassen; e++) weglassen = weg.at[e] == at;
        if ((this_fest != 0 && at == this_at) || (u.klasse_fest != 0 && at == u.klasse_at)) weglassen = false;
        for (uint32_t j = 0; j < feste.n; j++) weglassen = weglassen && at != feste.at[j];
        if (weglassen) {
            u.objekt_beweis = 0;
            u.klasse_beweis = false;
            u.smi_beweis = 0;
            u.bereich_beweis = false;
        } else {
            ok = befehl(u, at);
        }
        if (leser) {
            // Its guards leave with RAX still the register: their stubs write it first.
            bool wachen_ok = u.wachen.len == 0;
            for (uint64_t f = u.weg_fix0; f + 1 < u.stub_fix.len && wachen_ok; f += 2)
                wachen_ok = rax_bleibt(u, u.weg_start, u.stub_fix.ptr[f]);
            // Its double paths in cold blocks: every entry writes RAX to the word first.
            const uint64_t kalt_neu = u.kalt_liste.len >= u.weg_kalt0 ? u.kalt_liste.len - u.weg_kalt0 : ~uint64_t(0);
            bool ok_leser = u.weg_verletzt == 0 && wachen_ok && kalt_neu != ~uint64_t(0) &&
                            leser_summe(u) - kalt_neu == u.weg_summe;
            if (ok_leser && kalt_neu != 0) ok_leser = kalt_zahl_leser(u, u.weg_kalt0, u.weg_start, u.speicher_weg.ptr[i - 1]);
            if (!ok_leser) {
                weg_fehl = true;
                u.weg_verletzt = 0;
                if (verboten->len < n) {
                    mem::cp_reserve(*verboten, n);
                    if (verboten->cap < n) ok = false;
                    else while (verboten->len < n) mem::cp_push(*verboten, 0);
                }
                if (ok) verboten->ptr[i - 1] = 1;
            } else {
                for (uint64_t s = u.weg_stubs0; s + STUB_WORTE <= u.stubs.len; s += STUB_WORTE) {
                    liste_an(u, u.weg_stubs, uint32_t(s / STUB_WORTE));
                    liste_an(u, u.weg_stubs, u.speicher_weg.ptr[i - 1]);
                }
            }
            u.weg_reg = 0;
            leser = false;
        }
        for (uint32_t j = 0; j < schleifen.n && ok; j++) {
            const Schleife& s = schleifen.s[j];
            if (s.wort_reg == 0 || s.wort_at != at) continue;
            // The length into the frame word, a small integer (the frame word is no root; any
            // other leaves, counted as the head's failure); a jump past the next instruction's
            // test lands here instead.
            if (u.kopf_feld != 0) kopf_flicken(u, pos(u));
            if (u.kette_feld != 0) kette_flicken(u, pos(u));
            if (u.tafel_feld != 0) tafel_flicken(u, pos(u));
            x86::rm(p, 0x8B, W64, RCX, reg_mem(s.wort_reg - 1));
            x86::x_test_r_imm(p, W8, RCX, 1);
            const uint64_t klein = jcc_feld(u, CC_NE);
            if (!still_raus(u, at, at + 2)) ausgang(u, at + 2);
            flicken_hier(u, klein);
            x86::rm(p, 0x89, W64, RCX, x86::mem_disp(RSP, FERN_PLATZ));
        }
        for (uint32_t j = 0; j < schleifen.n; j++)
            if (schleifen.s[j].aktiv && schleifen.s[j].ende == at) schleifen.s[j].spr_bis = u.bc_spruenge.len;
        fakten_weiter(u, u.bc_worte[at], u.bc_worte[at + 1], u.objekt_beweis, u.smi_beweis, u.klasse_beweis,
                      u.bereich_beweis);
        u.objekt_beweis = 0;
        u.klasse_beweis = false;
        u.smi_beweis = 0;
        u.bereich_beweis = false;
        if ((art & XMM_FERN_AUS) != 0) fern_offen = true;
        if ((art & XMM_FERN_EIN) != 0) fern_offen = false;
        for (uint32_t k = 0; k < KLEIN_WORTE; k++) u.klein[k] = 0;
        if (u.fern_ein != 0) u.fehler = 1;
        // A run of adds ends at a store of its own; one left open fails the unit.
        if (u.lauf_feld != 0 && at >= u.lauf_at) u.fehler = 1;
        // Every store of a run behind its first takes its value itself.
        for (uint32_t k = 0; k < u.lauf_n; k++)
            if (u.lauf_stellen[k] <= at && ((u.lauf_gesehen >> k) & 1u) == 0) u.fehler = 1;
        if (u.lauf_n != 0 && at >= u.lauf_stellen[u.lauf_n - 1]) u.lauf_n = 0;
        // A jump past an object test that the next instruction did not take lands at its start.
        // (A method call's waits over the moves before it.)
        if (u.kopf_feld != 0 && u.kopf_at != at && !(u.kopf_bis != 0 && at < u.kopf_bis)) kopf_flicken(u, anfang);
        if (u.kette_feld != 0 && u.kette_at != at) kette_flicken(u, anfang);
        if (u.tafel_feld != 0 && u.tafel_at != at) tafel_flicken(u, anfang);
        if (ok && (art & (XMM_EINGANG | XMM_FERN_EIN)) != 0) {
            // The instruction's own paths that end here jump straight past its entries.
            uint64_t eigene[8];
            uint32_t n_eigene = 0;
            if (u.hier_pos == pos(u))
                for (uint32_t e = 0; e < u.hier_n; e++) eigene[n_eigene++] = u.hier_felder[e];
            CpBuf enden;
            mem::cp_init(enden);
            // A compare whose jump follows takes it on the entry's flags too.
            const uint32_t op_e = u.bc_worte[at] & 255;
            Gabel gabel;
            const Gabel* g_e = op_e == bc::OP_LT || op_e == bc::OP_LE || op_e == bc::OP_GT || op_e == bc::OP_GE
                                   ? gabel_von(u, at, (u.bc_worte[at] >> 8) & 255, gabel)
                                   : nullptr;
            if ((art & XMM_EINGANG) != 0) {
                u.xmm_gesichert = i > 0 && (u.xmm_art.ptr[i - 1] & XMM_AUCH) != 0;
                g_xmm_eingang(u, u.bc_worte[at], u.bc_worte[at + 1], d_ein, anfang, uebergaben, d_fern, enden, g_e);
                u.xmm_gesichert = 0;
            }
            if (d_fern < 256) g_xmm_eingang(u, u.bc_worte[at], u.bc_worte[at + 1], d_fern, anfang, 1, 256, enden, g_e);
            for (uint64_t e = 0; e < enden.len; e++) flicken_hier(u, enden.ptr[e]);
            for (uint32_t e = 0; e < n_eigene; e++) flicken_hier(u, eigene[e]);
            mem::cp_free(enden);
        }
        u.xmm_weiter = 0;
        u.xmm_auch = 0;
        u.xmm_fern = 0;
        if (ok && unit_status(u) != STATUS_OK) {
            ablehnen(GRUND_SPEICHER, 0);
            ok = false;
        }
        if (ok && i < u.speicher_weg.len && u.speicher_weg.ptr[i] != 0 && speicher_kuerzen(u, u.speicher_weg.ptr[i])) {
            leser = true;
            u.weg_reg = u.speicher_weg.ptr[i];
            u.weg_summe = leser_summe(u);
            u.weg_start = pos(u);
            u.weg_stubs0 = u.stubs.len;
            u.weg_fix0 = u.stub_fix.len;
            u.weg_kalt0 = u.kalt_liste.len;
        }
    }
    *nochmal = weg_fehl;
    if (weg_fehl) ok = false;
    for (uint32_t f = 0; f < 8; f++)
        u.objekt_fakt[f] = u.klasse_fakt[f] = u.smi_fakt[f] = u.zahl_fakt[f] = u.bereich_fakt[f] = u.feld_fakt[f] =
            u.ta_fakt[f] = u.ta_wink[f] = 0;
    u.klasse_fest = 0;
    u.kw_n = 0;
    u.kt_reg = 0;
    u.traeger_setzen = u.traeger_lesen = 0;
    mem::cp_free(ziele);
    // Every unboxed hand-over found its entry.
    if (ok && u.xmm_spruenge.len != 0) {
        ablehnen(GRUND_SPEICHER, 0);
        ok = false;
    }
    uint64_t code = 0;
    if (ok) {
        ausgang(u, end);
        // Bytecode jumps: inside the range to the instruction's code, else to the one exit stub
        // of their target (an open-addressing table of target + 1 and stub offset, at most half
        // full).
        CpBuf raus;
        mem::cp_init(raus);
        uint64_t plaetze = 16;
        while (plaetze < u.bc_spruenge.len + 2) plaetze *= 2;
        mem::cp_reserve(raus, 2 * plaetze);
        if (raus.cap < 2 * plaetze) u.fehler = 1;
        else for (uint64_t i = 0; i < 2 * plaetze; i++) mem::cp_push(raus, 0);
        for (uint64_t i = 0; i + 1 < u.bc_spruenge.len && u.fehler == 0; i += 2) {
            const uint64_t f = u.bc_spruenge.ptr[i], ziel = u.bc_spruenge.ptr[i + 1];
            uint32_t e = 0;
            if (ziel >= start && ziel < end && ((ziel - start) & 1) == 0) e = mem::cp_at(u.befehl_off, (ziel - start) / 2);
            if (e != 0) {
                flicken(u, f, e - 1);
                continue;
            }
            uint64_t h = (ziel * HASH_MUL) & (plaetze - 1);
            while (raus.ptr[2 * h] != 0 && raus.ptr[2 * h] != uint32_t(ziel + 1)) h = (h + 1) & (plaetze - 1);
            if (raus.ptr[2 * h] != 0) {
                flicken(u, f, raus.ptr[2 * h + 1]);
                continue;
            }
            raus.ptr[2 * h] = uint32_t(ziel + 1);
            raus.ptr[2 * h + 1] = uint32_t(pos(u));
            flicken_hier(u, f);
            ausgang(u, ziel);
        }
        mem::cp_free(raus);
        kopf_spruenge(u, schleifen);
        if (!weg_steigend(u)) u.fehler = 1;  // cannot happen: both kinds are made in order
        kalt_bloecke(u);
        // Slow-path stubs: the whole instruction cold, then back behind its fast path.
        CpBuf anfang;
        mem::cp_init(anfang);
        WegLauf weg = {0, 0};
        for (uint64_t i = 0; i + STUB_WORTE <= u.stubs.len; i += STUB_WORTE) {
            const uint32_t* s = u.stubs.ptr + i;
            liste_an(u, anfang, uint32_t(pos(u)));
            while (const uint32_t t1 = weg_naechst(u, weg, uint32_t(i / STUB_WORTE)))
                x86::rm(p, 0x89, W64, RAX, reg_mem(t1 - 1));
            uint64_t slot = uint64_t(s[4]) | uint64_t(s[5]) << 32;
            // A read that proves its table for later accesses answers in the cold
            // instruction alone, then proves the table again, or leaves the generated code.
            const uint32_t beleg_fest = strecke_hier(u, s[2] - 2) ? beleg_kandidat(u, s[2] - 2) : 0;
            if (beleg_fest != 0) {
                ruf_kalt(u, s[0], s[1], s[2]);
                CpBuf nein;
                mem::cp_init(nein);
                strecke_beweisen(u, (s[0] >> 16) & 255, beleg_bedarf(u, s[2] - 2), nein);
                stub_zurueck(u, s);
                for (uint64_t f = 0; f < nein.len; f++) flicken_hier(u, nein.ptr[f]);
                mem::cp_free(nein);
                if (!strecke_raus(u, s[2] - 2, s[2])) stub_zurueck(u, s);
                continue;
            }
            if (s[5] == ZWEIT_MARKE) {
                // The second chance first, back behind the fast path when it answers.
                const uint32_t w = s[0], a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
                u.akt = s[2] - 2;
                uint64_t fehl = 0;
                if (s[4] == ZWEIT_GETP) fehl = zweit_getp(u, w, a, b, s[1]);
                else if (s[4] == ZWEIT_STNAME) fehl = zweit_stname(u, w, s[1]);
                else if (s[4] == ZWEIT_SETI) fehl = zweit_seti(u, a, b, c);
                else if (s[4] == ZWEIT_SETP) fehl = zweit_setp(u, w, a, b, s[1]);
                else if (s[4] == ZWEIT_ADD) fehl = zweit_add(u, a, b, c);
                else if (s[4] == ZWEIT_BIT) fehl = zweit_bit(u, s[1], a, b, c);
                else if (s[4] == ZWEIT_GETI) fehl = zweit_geti(u, a, b, c);
                else if (s[4] == ZWEIT_REST) fehl = zweit_rest(u, a, b, c);
                else if (s[4] == ZWEIT_VERGLEICH) {
                    const uint32_t op = w & 255;
                    fehl = zweit_vergleich(u, op == bc::OP_LT ? CC_L : op == bc::OP_LE ? CC_LE : op == bc::OP_GT ? CC_G : CC_GE, a, b, c);
                }
                else fehl = zweit_this(u, a, (s[6] & ~STUB_KLASSE) == a + 1);
                stub_zurueck(u, s);
                if (fehl == ZWEIT_FERTIG && u.wachen.len == 0) continue;
                if (fehl != 0 && fehl != ZWEIT_FERTIG) flicken_hier(u, fehl);
                // Guards a second chance left go to the cold instruction too.
                for (uint64_t g = 0; g < u.wachen.len; g++) flicken_hier(u, u.wachen.ptr[g]);
                u.wachen.len = 0;
                slot = 0;
            }
            if (slot != 0) {
                // A call site's word 7 is its start + 1: the way back there when the slot was
                // filled for the callee (ZF clear), RAX as the start wants it.
                const uint32_t wieder = s[7];
                ruf_kalt_stelle(u, s[0], s[1], s[2], slot, wieder != 0);
                if (wieder != 0) {
                    const uint64_t gemacht = jcc_feld(u, CC_E);
                    const uint32_t rax = rax_marke(u, wieder - 1);
                    if (rax != 0) lade(u, RAX, rax - 1);
                    flicken(u, jmp_feld(u), wieder - 1);
                    flicken_hier(u, gemacht);
                }
                const uint32_t t[STUB_WORTE] = {s[0], s[1], s[2], s[3], s[4], s[5], 0u, 0u};
                stub_zurueck(u, t);
            } else {
                ruf_kalt(u, s[0], s[1], s[2]);
                if (!still_raus(u, s[2] - 2, s[2])) stub_zurueck(u, s);
            }
        }
        for (uint64_t i = 0; i + 1 < u.stub_fix.len; i += 2) flicken(u, u.stub_fix.ptr[i], mem::cp_at(anfang, u.stub_fix.ptr[i + 1]));
        mem::cp_free(anfang);
        if (u.ruf_rufe.len != 0) ruf_routinen(u);
        if (u.wahr_rufe.len != 0 && !bib_nutzen(u, u.wahr_rufe.ptr, u.wahr_rufe.len, 1, BIB_WAHR)) {
            bib_merken(u, BIB_WAHR, pos(u));
            wahr_routine(u);
        }
        if (u.nativ_rufe.len != 0 && !bib_nutzen(u, u.nativ_rufe.ptr, u.nativ_rufe.len, 1, BIB_NATIV)) {
            bib_merken(u, BIB_NATIV, pos(u));
            nativ_routine(u);
        }
        if (u.name_rufe.len != 0 && !bib_nutzen(u, u.name_rufe.ptr, u.name_rufe.len, 1, BIB_NAME)) name_routine(u);
        if (u.zell_rufe.len != 0) zell_routine(u);
        if (u.proto_rufe.len != 0 || u.eigen_rufe.len != 0 || u.proto_merk_rufe.len != 0) {
            // The entries come from one unit, so any index set means all are.
            const bool da = u.st != nullptr && u.st->bib[BIB_PROTO] != 0 && u.st->bib[BIB_EIGEN] != 0 &&
                            u.st->bib[BIB_PROTO_MERK] != 0;
            if (da) {
                (void)bib_nutzen(u, u.proto_rufe.ptr, u.proto_rufe.len, 1, BIB_PROTO);
                (void)bib_nutzen(u, u.eigen_rufe.ptr, u.eigen_rufe.len, 1, BIB_EIGEN);
                (void)bib_nutzen(u, u.proto_merk_rufe.ptr, u.proto_merk_rufe.len, 1, BIB_PROTO_MERK);
            } else {
                proto_routine(u);
            }
        }
        if (u.ta_rufe.len != 0 && !bib_nutzen(u, u.ta_rufe.ptr, u.ta_rufe.len, 1, BIB_TA)) ta_routine(u);
        if (u.merk_rufe.len != 0 && !bib_nutzen(u, u.merk_rufe.ptr, u.merk_rufe.len, 1, BIB_MERK)) merk_routine(u);
        if (u.verketten_rufe.len != 0 && !verketten_bib(u)) {
            bib_merken(u, BIB_VERKETTEN, pos(u));
            verketten_routine(u);
        }
        if (u.zeichen_rufe.len != 0 && !bib_nutzen(u, u.zeichen_rufe.ptr, u.zeichen_rufe.len, 1, BIB_ZEICHEN)) {
            bib_merken(u, BIB_ZEICHEN, pos(u));
            zeichen_routine(u);
        }
        if (u.schluessel_rufe.len != 0 && !bib_nutzen(u, u.schluessel_rufe.ptr, u.schluessel_rufe.len, 1, BIB_SCHLUESSEL)) {
            bib_merken(u, BIB_SCHLUESSEL, pos(u));
            schluessel_routine(u);
        }
        if (u.sonde_rufe.len != 0 && !bib_nutzen(u, u.sonde_rufe.ptr, u.sonde_rufe.len, 1, BIB_SONDE)) sonde_routine(u);
        if (u.fehlt_rufe.len != 0 && !bib_nutzen(u, u.fehlt_rufe.ptr, u.fehlt_rufe.len, 1, BIB_FEHLT)) fehlt_routine(u);
        if (u.anfuegen_rufe.len != 0 && !bib_nutzen(u, u.anfuegen_rufe.ptr, u.anfuegen_rufe.len, 1, BIB_ANFUEGEN))
            anfuegen_routine(u);
        if (u.hk_rufe.len != 0) hk_routinen(u);
        if (u.neu_rufe.len != 0 && !bib_nutzen(u, u.neu_rufe.ptr, u.neu_rufe.len, 1, BIB_NEU)) neu_routine(u);
        if (u.weiter_rufe.len != 0 && !bib_nutzen(u, u.weiter_rufe.ptr, u.weiter_rufe.len, 1, BIB_WEITER)) weiter_routine(u);
        if (u.zahl_rufe.len != 0) zahl_routinen(u);
        // The cold-call tails, one per helper used; their exits drop the tail's return address
        // first, then leave as the sites' own exits did.
        uint64_t schwanz[KALT_ARTEN] = {};
        uint64_t pop_status = 0, pop_ausgang = 0;
        for (uint64_t i = 0; i + 1 < u.kalt_rufe.len; i += 2) {
            const uint32_t art = u.kalt_rufe.ptr[i + 1];
            if (schwanz[art] == 0 && bib_nutzen(u, u.kalt_rufe.ptr + i, 1, 2, BIB_KALT + art)) continue;
            if (schwanz[art] == 0) {
                if (pop_status == 0) {
                    pop_status = pos(u);
                    x86::x_pop_r(p, RDX);
                    zum_status_jmp(u);
                    pop_ausgang = pos(u);
                    x86::x_pop_r(p, RDX);
                    liste_an(u, u.ausgaenge, uint32_t(jmp_feld(u)));
                }
                schwanz[art] = pos(u) + 1;
                bib_merken(u, BIB_KALT + art, pos(u));
                x86::x_push_r(p, R8);  // keeps next, and realigns the stack for the call
                x86::rr(p, 0x89, W64, R13, RDI);
                x86::rr(p, 0x89, W64, R12, RSI);
                ruf_eintrag(u, KALT_EINTRAG[art]);
                x86::x_pop_r(p, RCX);
                if (art == KALT_RUF) {
                    // The slot now names the callee: back to the site with ZF clear.
                    static_assert(interp::JIT_RUF_WIEDER == 3, "the test names the answer");
                    x86::alu_r_imm(p, ALU_CMP, W32, RAX, 3);
                    const uint64_t anders = jcc_feld(u, CC_NE);
                    x86::x_test_rr(p, W32, RAX, RAX);
                    x86::x_ret(p);
                    flicken_hier(u, anders);
                }
                x86::x_test_rr(p, W32, RAX, RAX);
                flicken(u, jcc_feld(u, CC_NE), pop_status);
                x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_POS));
                x86::x_cmp_rr(p, W64, RAX, RCX);
                flicken(u, jcc_feld(u, CC_NE), pop_ausgang);
                x86::x_ret(p);
            }
            flicken(u, u.kalt_rufe.ptr[i], schwanz[art] - 1);
        }
        // Status exit: RAX = 2^63 | EAX, then the epilogue. A throw (status 1) first asks whether
        // a try level of the frame catches it: then the exit answers the handler's position. Every
        // unit's exit does so (the shared routines leave through the exit of the unit that made
        // them), a loop's as the executor would catch there.
        const uint64_t s_pos = pos(u);
        uint64_t gefangen = 0;
        if (k(K_FANG) != 0) {
            x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
            const uint64_t anders = jcc_feld(u, CC_NE);
            x86::rr(p, 0x89, W64, R13, RDI);
            x86::rr(p, 0x89, W64, R12, RSI);
            x86::rr(p, 0x89, W32, RAX, RDX);
            ruf_eintrag(u, K_FANG);
            gefangen = jmp_feld(u);
            flicken_hier(u, anders);
        }
        x86::rr(p, 0x89, W32, RAX, RCX);
        x86::x_mov_r_imm(p, W32, RAX, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, RAX, 63);
        x86::alu_rr(p, ALU_OR, W64, RAX, RCX);
        const uint64_t x_pos = pos(u);
        if (gefangen != 0) flicken(u, gefangen, x_pos);
        epilog(u);
        // The executor's prologue: RDI the registers, RSI the frame.
        flicken_hier(u, zum_ausfuehrer);
        for (uint32_t r : {RBX, R12}) x86::x_push_r(p, r);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, RAHMEN_EIGEN);
        x86::x_lea(p, W64, RBX, x86::mem_disp(RDI, REGS_VERSATZ));
        x86::rr(p, 0x89, W64, RSI, R12);
        x86::rm(p, 0x8B, W64, RBP, feld(RSI, K_F_CTX));
        if (u.this_bewiesen != 0) {
            // The frame's flags as the calls give them and an object for this, or the executor
            // runs the body from its start (it boxes a primitive this when it reads it).
            CpBuf anders;
            mem::cp_init(anders);
            x86::alu_m_imm(p, ALU_CMP, W8, feld(RSI, K_F_FLAGS), int64_t(u.this_art));
            liste_an(u, anders, uint32_t(jcc_feld(u, CC_NE)));
            x86::rm(p, 0x8B, W64, RAX, feld(RSI, K_F_THIS));
            x86::x_test_r_imm(p, W8, RAX, 1);
            liste_an(u, anders, uint32_t(jcc_feld(u, CC_NE)));
            x86::x_test_rr(p, W64, RAX, RAX);
            liste_an(u, anders, uint32_t(jcc_feld(u, CC_E)));
            x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_OBJECT));
            flicken(u, jcc_feld(u, CC_E), rumpf_anfang);
            for (uint64_t i = 0; i < anders.len; i++) flicken_hier(u, anders.ptr[i]);
            mem::cp_free(anders);
            x86::x_mov_r_imm(p, W32, RAX, int64_t(start));
            epilog(u);
        } else {
            flicken(u, jmp_feld(u), rumpf_anfang);
        }
        // The executor entry's tail: a return (CF set, ZF clear) stores its value as the frame's
        // result and answers W_RUECKGABE, a halt (CF and ZF set) its register and W_ENDE.
        flicken_hier(u, zum_schluss);
        for (uint32_t r : {RSI, RBP}) x86::x_pop_r(p, r);
        const uint64_t kein_wert = jcc_feld(u, CC_AE);
        const uint64_t halt_wert = jcc_feld(u, CC_E);
        x86::x_mov_r_imm(p, W64, RAX, int64_t(W_RUECKGABE));
        x86::rm(p, 0x89, W64, RDX, feld(RSI, K_F_ERGEBNIS));
        const uint64_t fertig = jmp_feld(u);
        flicken_hier(u, halt_wert);
        x86::rm(p, 0x89, W64, RAX, feld(RSI, K_F_ERGEBNIS));
        x86::x_mov_r_imm(p, W64, RAX, int64_t(W_ENDE));
        flicken_hier(u, kein_wert);
        flicken_hier(u, fertig);
        for (uint32_t r : {R15, R14, R13}) x86::x_pop_r(p, r);
        x86::x_ret(p);
        konst_ablegen(u);
        // A decoder that reads a few bytes past the last instruction (valgrind's does) must not
        // meet the no-access page behind the block.
        if (mem::page_round(pos(u)) - pos(u) < 16)
            for (uint32_t i = 0; i < 16; i++) x86::puf_wort(p, 0xCC, 1);
        for (uint64_t i = 0; i < u.status_ausgaenge.len; i++) flicken(u, u.status_ausgaenge.ptr[i], s_pos);
        for (uint64_t i = 0; i < u.ausgaenge.len; i++) flicken(u, u.ausgaenge.ptr[i], x_pos);
        spruenge_kuerzen(u);
        // A number-routine call made after the routines were emitted would have no target.
        if (u.zahl_rufe.len != 0) u.fehler = 1;
        if (unit_status(u) != STATUS_OK) {
            ablehnen(GRUND_SPEICHER, 0);
        } else {
            if (ablage_aktiv()) ablage_karte(u, start, end);
            code = ausfuehrbar(st, u);
            if (code == 0) ablehnen(GRUND_SPEICHER, 0);
        }
    }
    unit_frei(u);
    return code;
}

}  // namespace

// ---- Emit helpers

namespace {

bool rax_haelt(const JitUnit& u) { return u.rax_reg != 0 && u.rax_pos == pos(u); }

// The second word of the pair whose first is `key` in a list of pairs sorted by their first
// words, 0 when there is none.
uint32_t paar_suchen(const CpBuf& l, uint64_t key) {
    uint64_t lo = 0, hi = l.len / 2;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (l.ptr[2 * mid] < key) lo = mid + 1;
        else hi = mid;
    }
    return lo < l.len / 2 && l.ptr[2 * lo] == key ? l.ptr[2 * lo + 1] : 0;
}

}  // namespace

uint32_t rax_marke(const JitUnit& u, uint64_t off) {
    const uint32_t marke = paar_suchen(u.rax_marken, off);
    if (marke != 0 || u.rax_durch.len == 0 || off + 5 > pos(u)) return marke;
    // A jump there whose landing kept RAX because that jump brought it.
    if (x86::puf_okt(u.code)[off] != 0xE9) return 0;
    for (uint64_t i = 0; i + 1 < u.rax_durch.len; i += 2)
        if (u.rax_durch.ptr[i] == off + 1) return u.rax_durch.ptr[i + 1];
    return 0;
}

void rax_vergessen(JitUnit& u) {
    u.rax_reg = 0;
    u.rax_fremd = pos(u);
}
bool rax_hat(const JitUnit& u, uint32_t r) { return rax_haelt(u) && u.rax_reg == r + 1; }
// Every landing here either keeps RAX or marks the offset (flicken).
bool erreichbar(const JitUnit& u) { return u.sprung_ende != pos(u) || u.rax_fremd == pos(u) || rax_haelt(u); }

// A load of RAX that finds it equal to the register already emits nothing; the offset is
// remembered so that every jump landing there is checked to bring the same (the slow-path stubs
// load it before their jump back).
// A load of another register from it is a move, which leaves RAX held.
void lade(JitUnit& u, uint32_t r, uint32_t bcreg) {
    if (rax_haelt(u) && u.rax_reg == bcreg + 1) {
        const uint64_t n = u.rax_marken.len;
        if (n < 2 || u.rax_marken.ptr[n - 2] != uint32_t(pos(u))) {
            liste_an(u, u.rax_marken, uint32_t(pos(u)));
            liste_an(u, u.rax_marken, bcreg + 1);
        }
        if (r != RAX) {
            x86::x_mov_rr(u.code, W64, r, RAX);
            u.rax_pos = pos(u);
        }
        return;
    }
    if (u.weg_reg == bcreg + 1) u.weg_verletzt = 1;
    x86::rm(u.code, 0x8B, W64, r, reg_mem(bcreg));
    if (r == RAX) {
        u.rax_reg = bcreg + 1;
        u.rax_pos = pos(u);
    }
}
void speichere(JitUnit& u, uint32_t bcreg, uint32_t r) {
    const uint64_t anfang = pos(u);
    x86::rm(u.code, 0x89, W64, r, reg_mem(bcreg));
    if (u.weg_reg == bcreg + 1) u.weg_reg = 0;  // the word is whole again
    if (r == RAX) {
        u.rax_reg = bcreg + 1;
        u.rax_pos = pos(u);
        const uint64_t i = (u.akt - u.start) / 2;
        if (u.akt >= u.start && i < u.speicher_weg.len && u.speicher_weg.ptr[i] == bcreg + 1) {
            u.speicher_anfang = anfang;
            u.speicher_ende = pos(u);
            u.speicher_reg = bcreg + 1;
            u.speicher_summe = erzeuger_summe(u);
            u.speicher_stubs = u.stubs.len;
            u.speicher_fix = u.stub_fix.len;
            u.speicher_kalt = u.kalt_liste.len;
        }
    }
}
void lade_feld(JitUnit& u, uint32_t r, uint32_t basis, int32_t disp) {
    x86::rm(u.code, 0x8B, W64, r, x86::mem_disp(basis, disp));
}

// A guard's jump, to its stub, is cold: it is left out of the jumps spruenge_kuerzen shortens.
static uint64_t jcc_ungelistet(JitUnit& u, uint32_t cc) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0x0F | uint64_t(0x80 + (cc & 15)) << 8, 6);
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
        u.rax_pos = pos(u);
    }
    return pos(u) - 4;
}

uint64_t jcc_feld(JitUnit& u, uint32_t cc) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0x0F | uint64_t(0x80 + (cc & 15)) << 8, 6);
    liste_an(u, u.sprung_felder, uint32_t(pos(u) - 4));
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
        u.rax_pos = pos(u);
    }
    return pos(u) - 4;
}

uint64_t jmp_feld(JitUnit& u) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0xE9, 5);
    liste_an(u, u.sprung_felder, uint32_t(pos(u) - 4));
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
    }
    u.sprung_ende = pos(u);
    return pos(u) - 4;
}

// A jump patched to a jump already emitted (a stub's way back to the jump behind its fast path)
// goes on to that one's landing: where the landing kept RAX because that jump brought it, this one
// must bring it too, else the unit fails.
static void rax_durch_pruefen(JitUnit& u, uint64_t field, uint64_t target) {
    if (target + 6 > pos(u) || u.rax_durch.len == 0) return;
    const uint8_t* c = x86::puf_okt(u.code);
    const uint64_t weiter = c[target] == 0xE9 ? target + 1 : c[target] == 0x0F && (c[target + 1] & 0xF0) == 0x80 ? target + 2 : 0;
    if (weiter == 0) return;
    const uint32_t bringt = paar_suchen(u.rax_felder, weiter);
    if (bringt == 0 || bringt == paar_suchen(u.rax_felder, field)) return;
    for (uint64_t i = 0; i + 1 < u.rax_durch.len; i += 2)
        if (u.rax_durch.ptr[i] == weiter) u.fehler = 1;
}

// A jump landing on the straight line's RAX offset without that register ends it; one landing
// where a load was left out without it fails the unit (never made executable).
void flicken(JitUnit& u, uint64_t field, uint64_t target) {
    x86::puf_setd(u.code, field, uint32_t(int64_t(target) - int64_t(field + 4)));
    if (target < pos(u)) rax_durch_pruefen(u, field, target);
    if (target == pos(u) && !rax_haelt(u)) {
        // Where nothing falls through, the first jump to land gives RAX (every later one must
        // bring the same or ends it); one without it leaves it forgotten here.
        const uint32_t traegt = paar_suchen(u.rax_felder, field);
        if (traegt != 0 && u.sprung_ende == pos(u) && u.rax_fremd != pos(u) && rax_marke(u, target) == 0) {
            u.rax_reg = traegt;
            u.rax_pos = pos(u);
            liste_an(u, u.rax_durch, uint32_t(field));
            liste_an(u, u.rax_durch, traegt);
            return;
        }
        u.rax_fremd = pos(u);
    }
    const bool hier = target == pos(u) && rax_haelt(u);
    const uint64_t n = u.rax_marken.len;
    if (!hier && (n == 0 || target > u.rax_marken.ptr[n - 2])) return;
    const uint32_t marke = rax_marke(u, target);
    if (!hier && marke == 0) return;
    const uint32_t traegt = paar_suchen(u.rax_felder, field);
    if (hier && traegt != u.rax_reg) {
        u.rax_reg = 0;
        u.rax_fremd = pos(u);
    } else if (hier) {
        liste_an(u, u.rax_durch, uint32_t(field));
        liste_an(u, u.rax_durch, traegt);
    }
    if (marke != 0 && traegt != marke) u.fehler = 1;
}
void flicken_hier(JitUnit& u, uint64_t field) {
    const uint64_t hier = pos(u);
    flicken(u, field, hier);
    if (u.hier_pos != hier) {
        u.hier_pos = hier;
        u.hier_n = 0;
    }
    if (u.hier_n < 8) u.hier_felder[u.hier_n++] = field;
}

// The jump past the next access's object test (kopf_feld). The path ends filled with this offset
// go to its target themselves, one jump fewer each; the jump stays for the straight line.
uint64_t kopf_sprung(JitUnit& u) {
    u.kopf_zuvor_n = 0;
    u.kopf_bis = 0;
    if (u.hier_pos == pos(u))
        for (uint32_t i = 0; i < u.hier_n; i++) u.kopf_zuvor[u.kopf_zuvor_n++] = u.hier_felder[i];
    return jmp_feld(u);
}
void kopf_flicken(JitUnit& u, uint64_t target) {
    const bool hier = target == ~uint64_t(0);
    if (hier) flicken_hier(u, u.kopf_feld);
    else flicken(u, u.kopf_feld, target);
    for (uint32_t i = 0; i < u.kopf_zuvor_n; i++) {
        if (hier) flicken_hier(u, u.kopf_zuvor[i]);
        else flicken(u, u.kopf_zuvor[i], target);
    }
    u.kopf_feld = 0;
    u.kopf_zuvor_n = 0;
}

// The jump of an inline add into the next one's (kette_feld) that the next instruction did not
// take: to its start, or here.
void kette_flicken(JitUnit& u, uint64_t target) {
    if (target == ~uint64_t(0)) flicken_hier(u, u.kette_feld);
    else flicken(u, u.kette_feld, target);
    u.kette_feld = 0;
}

void ruf_eintrag(JitUnit& u, uint32_t entry) {
    const uint64_t ziel = k(entry);
    if (u.code.ort != 0 && ziel != 0) {
        const int64_t d = int64_t(ziel - (u.code.ort + pos(u) + 5));
        if (d >= INT32_MIN && d <= INT32_MAX) {
            x86::x_call_rel32(u.code, int32_t(d));
            return;
        }
    }
    x86::x_mov_r_imm(u.code, W64, RAX, int64_t(ziel));
    x86::x_call_r(u.code, RAX);
}

void wahr_ruf(JitUnit& u) {
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(u.code, ruf, 5);
    liste_an(u, u.wahr_rufe, uint32_t(pos(u) - 4));
}

void wache(JitUnit& u, uint32_t cc) { liste_an(u, u.wachen, uint32_t(jcc_ungelistet(u, cc))); }
void wache_jmp(JitUnit& u) { liste_an(u, u.wachen, uint32_t(jmp_feld(u))); }

// The proof word of the instruction's slow-path stub: 1 + the register proved an object, with
// STUB_KLASSE when its class is proved too.
static uint32_t beweis_wort(const JitUnit& u) { return u.objekt_beweis | (u.klasse_beweis ? STUB_KLASSE : 0); }
// Its small-integer word: 1 + the register proved one, with STUB_BEREICH when its range is proved too.
static uint32_t smi_wort(const JitUnit& u) { return u.smi_beweis | (u.bereich_beweis ? STUB_BEREICH : 0); }

void langsam(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) {
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), 0u, 0u, beweis_wort(u), smi_wort(u)}) liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

void langsam_zweit(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next, uint32_t art) {
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), art, ZWEIT_MARKE, beweis_wort(u), smi_wort(u)}) liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

void sprung_bc(JitUnit& u, uint32_t cc, uint64_t ziel, bool unbedingt) {
    const uint64_t f = unbedingt ? jmp_feld(u) : jcc_feld(u, cc);
    liste_an(u, u.bc_spruenge, uint32_t(f));
    liste_an(u, u.bc_spruenge, uint32_t(ziel));
}

void gabel_springen(JitUnit& u, const Gabel& g, uint32_t cc) {
    const uint32_t nimm = g.bei_wahr ? cc : cc ^ 1;  // x86 conditions pair up by their low bit
    if (g.kante) {
        sprung_bc(u, nimm ^ 1, g.weiter, false);
        kante_pruefen(u, g.ziel);
    } else {
        sprung_bc(u, nimm, g.ziel, false);
        sprung_bc(u, 0, g.weiter, true);
    }
}

void gabel_wert(JitUnit& u, const Gabel& g, bool wert) {
    if (wert == g.bei_wahr) {
        if (g.kante) kante_pruefen(u, g.ziel);
        else sprung_bc(u, 0, g.ziel, true);
    } else {
        sprung_bc(u, 0, g.weiter, true);
    }
}

void ausgang(JitUnit& u, uint64_t position) {
    x86::x_mov_r_imm(u.code, W32, RAX, int64_t(uint32_t(position)));
    liste_an(u, u.ausgaenge, uint32_t(jmp_feld(u)));
}

void zum_status(JitUnit& u, uint32_t cc) { liste_an(u, u.status_ausgaenge, uint32_t(jcc_feld(u, cc))); }
void zum_status_jmp(JitUnit& u) { liste_an(u, u.status_ausgaenge, uint32_t(jmp_feld(u))); }

void ruf_kalt(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) { ruf_helfer(u, K_KALT, w, imm, next); }

bool strecke_hier(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.strecke_n; j++)
        if (u.strecke_at[j] == at) return true;
    return false;
}

uint32_t beleg_von(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.beleg_n; j++)
        if (u.beleg_at[j] == at && (u.beleg_art[j] & BELEG_BEDARF) == 0) return u.beleg_art[j];
    return 0;
}

uint32_t beleg_bedarf(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.beleg_n; j++)
        if (u.beleg_at[j] == at && (u.beleg_art[j] & BELEG_BEDARF) != 0) return u.beleg_art[j] & ~BELEG_BEDARF;
    return 0;
}

bool strecke_raus(JitUnit& u, uint64_t at, uint64_t next) {
    if (!strecke_hier(u, at)) return false;
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
    x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(at) | STRECKE_BIT));
    x86::x_mov_r_imm(p, W64, RDX, int64_t(u.modus == MODUS_SCHLEIFE ? u.start : u.start | RUMPF_BIT));
    x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_strecke_fehl)));
    x86::x_call_r(p, RAX);
    ausgang(u, next);
    return true;
}

bool still_raus(JitUnit& u, uint64_t at, uint64_t next) {
    uint32_t j = 0;
    while (j < u.still_n && !(at >= u.still_von[j] && at <= u.still_bis[j])) j++;
    if (j == u.still_n) return false;
    // Counted as the head's failed test: a loop whose turns keep running script code there is
    // made again without holding its reads.
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
    x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(u.still_von[j])));
    x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_feld_fehl)));
    x86::x_call_r(p, RAX);
    ausgang(u, next);
    return true;
}

void hk_ruf(JitUnit& u, uint32_t art, uint32_t w, uint32_t imm, uint64_t next) {
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.hk_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.hk_rufe, art);
}

void ruf_helfer(JitUnit& u, uint32_t entry, uint32_t w, uint32_t imm, uint64_t next) {
    Puf& p = u.code;
    if (entry == K_KALT) {
        ruf_schwanz(u, KALT_HANDLER, w, imm, next, 0);
        return;
    }
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    ruf_eintrag(u, entry);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_POS));
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(uint32_t(next)));
    liste_an(u, u.ausgaenge, uint32_t(jcc_feld(u, CC_NE)));
}

uint32_t ic_von(const bc::BcState* bcs, uint64_t position) {
    if (bcs == nullptr || position >= bcs->ic_index.len) return 0;
    return bcs->ic_index.ptr[position];
}

bool eigener_name(const bc::BcState* bcs, uint64_t position) {
    const uint32_t s1 = ic_von(bcs, position);
    return s1 != 0 && bc::ic_read(*bcs, s1 - 1, 7) == 3;
}

uint64_t uebersetzen(JitState* st, bc::BcState* bcs, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t modus,
                     uint8_t this_art) {
    const uint64_t t0 = sys::now_us();
    // Readers that failed leave their stores in the next try; a second failure leaves them all.
    bool nochmal = false;
    CpBuf verboten;
    mem::cp_init(verboten);
    uint64_t code = translate(st, bcs, start, end, konstanten, modus, this_art, true, &verboten, &nochmal);
    if (code == 0 && nochmal) code = translate(st, bcs, start, end, konstanten, modus, this_art, true, &verboten, &nochmal);
    if (code == 0 && nochmal) code = translate(st, bcs, start, end, konstanten, modus, this_art, false, &verboten, &nochmal);
    mem::cp_free(verboten);
    g_mikros += sys::now_us() - t0;
    if (end > start) g_befehle += (end - start) / 2;
    return code;
}

Ablehnung jit_ablehnung() { return g_ablehnung; }

void jit_test_wachstum(uint64_t code_grenze, uint64_t listen_grenze) {
    g_test_code_grenze = code_grenze;
    g_test_listen_grenze = listen_grenze;
}

uint64_t jit_n_befehle() { return g_befehle; }
uint64_t jit_n_mikros() { return g_mikros; }

// ---- The operations the executor's coupling calls

namespace {

void* op_neu() { return jit_neu(); }
void op_frei(void* s) { jit_frei(static_cast<JitState*>(s)); }
uint8_t op_ok() {
    tafel_holen();
    return jit_konfig_ok() ? 1 : 0;
}
uint64_t op_rumpf(void* s, bc::BcState* bcs, uint32_t start, uint32_t end, gc::GcVec* k, uint8_t this_art) {
    return jit_rumpf(static_cast<JitState*>(s), bcs, start, end, reinterpret_cast<uint64_t>(k), this_art);
}
uint64_t op_kante(void* s, bc::BcState* bcs, uint32_t head, uint32_t edge, gc::GcVec* k, uint32_t mal, uint8_t this_art,
                  const uint64_t* regs) {
    static_assert(CODE_ABGELEHNT == interp::JIT_KANTE_ABGELEHNT, "a refusal for good is one word on both sides");
    auto* st = static_cast<JitState*>(s);
    if (st != nullptr) st->kante_regs = regs;
    const uint64_t code = jit_kante_art(st, bcs, head, edge, reinterpret_cast<uint64_t>(k), mal, this_art);
    if (st != nullptr) st->kante_regs = nullptr;
    return code;
}

uint64_t op_daten(void* s, uint64_t bytes) { return jit_daten(static_cast<JitState*>(s), bytes); }
uint64_t op_zahl(const void* s, uint32_t k) {
    const auto* st = static_cast<const JitState*>(s);
    switch (k) {
        case 0: return jit_n_schleifen(st);
        case 1: return jit_n_abgelehnt(st);
        case 2: return jit_n_eintritte(st);
        case 4: return jit_n_rumpfe(st);
        default: return jit_n_oktette(st);
    }
}

void op_schwellen(uint32_t n) {
    jit_schwelle(n);
    jit_schwelle_fn(n);
}

const interp::JitOps OPS = {&op_neu, &op_frei, &op_ok, &op_rumpf, &op_kante, &op_daten, &op_zahl, &op_schwellen};

}  // namespace

void jit_installieren() { interp::jit_ops_setzen(&OPS); }

}  // namespace jit
