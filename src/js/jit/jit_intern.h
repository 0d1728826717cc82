// The JIT's code generators and the driver's emit helpers, shared by jit_uebersetzen.cpp (the
// driver, cold instructions, jumps and returns) and jit_gen.cpp (numbers, type tests, property
// and name caches).
//
// Register plan of every block: RBX the register file (bytecode register i at RBX + 8i -
// REGS_VERSATZ), R12 the frame, R13 the realm, R14 the true value, R15 the false value; [RSP] and
// [RSP + 8] a spill area, [RSP + FERN_PLATZ] the bits of a double on its way to a later consumer;
// RAX, RCX, RDX, RSI, RDI, R8-R11, XMM0 and XMM1 are scratch within one instruction.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "js/jit/jit.h"
#include "js/jit/x86.h"

namespace jit {

// ---- Emit helpers
constexpr int32_t FERN_PLATZ = 16;
inline uint64_t pos(const JitUnit& u) { return x86::puf_len(u.code); }
// Whether the processor has BMI1 (ANDN, TZCNT), asked once per process: sequences that use it are
// shorter, and the fixed offsets of such sequences follow it.
inline bool bmi1() {
    static const bool ja = __builtin_cpu_supports("bmi");
    return ja;
}
// RBX points this far into the register file, so that registers 0-31 take a one-byte
// displacement. Only generated code sees that pointer: what it hands on is reg_mem's address.
constexpr int32_t REGS_VERSATZ = 128;
inline x86::Mem reg_mem(uint32_t i) { return x86::mem_disp(x86::RBX, int32_t(8 * i) - REGS_VERSATZ); }
inline x86::Mem feld(uint32_t basis, uint32_t entry) { return x86::mem_disp(basis, int32_t(ko(entry))); }
// A string record's 32-bit length and, in the word's upper half, its off (not 0 only for a
// string that starts past its block's first unit); val.h fixes both. The word read whole equals
// the length just for strings with off 0.
constexpr int32_t S_LEN = 16, S_OFF = 20;
// ZF clear for a string in register s with an off.
inline void text_versetzt(x86::Puf& p, uint32_t s) { x86::alu_m_imm(p, x86::ALU_CMP, x86::W32, x86::mem_disp(s, S_OFF), 0); }
uint64_t jcc_feld(JitUnit& u, uint32_t cc);
void flicken_hier(JitUnit& u, uint64_t field);
// For an index i in register idx that the string in register s holds below its whole length
// word: when the string has an off, i is tested against its length (nein(CC_AE) when past it)
// and moved on by the off, so that the unit reads at the block's slot idx; t is spent then.
template <class F>
void text_index(JitUnit& u, uint32_t s, uint32_t idx, uint32_t t, F nein) {
    text_versetzt(u.code, s);
    const uint64_t flach = jcc_feld(u, x86::CC_E);
    x86::rm(u.code, 0x8B, x86::W32, t, x86::mem_disp(s, S_LEN));
    x86::rr(u.code, 0x39, x86::W64, t, idx);  // CMP idx, t
    nein(x86::CC_AE);
    x86::rm(u.code, 0x8B, x86::W32, t, x86::mem_disp(s, S_OFF));
    x86::alu_rr(u.code, x86::ALU_ADD, x86::W64, idx, t);
    flicken_hier(u, flach);
}
void lade(JitUnit& u, uint32_t r, uint32_t bcreg);
void speichere(JitUnit& u, uint32_t bcreg, uint32_t r);
void lade_feld(JitUnit& u, uint32_t r, uint32_t basis, int32_t disp);
// 1 + the register RAX must hold at a code offset: where its load was left out, or where a jump
// lies whose landing kept RAX because that jump brought it; 0 none.
uint32_t rax_marke(const JitUnit& u, uint64_t off);
// Forgets what RAX holds (a landing the emit helpers do not see).
void rax_vergessen(JitUnit& u);
// Whether code emitted here is reached: the straight line falls through to it or a jump lands here.
bool erreichbar(const JitUnit& u);
// Whether RAX holds register r here, so that a load of it emits nothing.
bool rax_hat(const JitUnit& u, uint32_t r);
// Jumps with a 32-bit field filled later: the field's position.
uint64_t jcc_feld(JitUnit& u, uint32_t cc);
uint64_t jmp_feld(JitUnit& u);
void flicken(JitUnit& u, uint64_t field, uint64_t target);
void flicken_hier(JitUnit& u, uint64_t field);
uint64_t kopf_sprung(JitUnit& u);
void kopf_flicken(JitUnit& u, uint64_t target);  // ~0: here (flicken_hier)
void tafel_flicken(JitUnit& u, uint64_t target);  // ~0: here (flicken_hier)
// Whether the instruction behind `at` is a cached named access on object register o (d the
// destination of the access at `at`, 256 for a write).
bool zugriff_folgt(const JitUnit& u, uint64_t at, uint32_t o, uint32_t d);
void kette_flicken(JitUnit& u, uint64_t target);  // ~0: here (flicken_hier)
// A call of the unit's ToBoolean routine (emitted once, after the stubs) for the word in RAX,
// neither true nor false: ZF clear when it is true.
void wahr_ruf(JitUnit& u);
// A call through a helper-table entry: rel32 when the unit's code reaches the helper.
void ruf_eintrag(JitUnit& u, uint32_t entry);
// The word at a fixed address as an operand: RIP-relative when the unit's code reaches it (a byte
// shorter, no SIB byte), absolute when it lies below 2^31, else through register t, loaded here
// with the address.
x86::Mem fest_mem(JitUnit& u, uint64_t adresse, uint32_t t);
// Whether a fixed address is an operand without a register (absolute or RIP-relative), and that
// operand.
inline bool fest_direkt(const JitUnit& u, uint64_t adresse) {
    return x86::abs_moeglich(adresse) || x86::nah_moeglich(u.code, adresse);
}
inline x86::Mem fest_direkt_mem(const JitUnit& u, uint64_t adresse) {
    return x86::nah_moeglich(u.code, adresse) ? x86::mem_nah(u.code, adresse) : x86::mem_abs(int32_t(adresse));
}

// Whether the word in r is a record (neither a small integer nor null) of the given tag: each
// test is followed by raus(cc), cc the condition under which the word is not one.
template <class F> void satz_pruefen(JitUnit& u, uint32_t r, uint64_t tag, F raus) {
    x86::x_test_r_imm(u.code, x86::W8, r, 1);
    raus(x86::CC_NE);
    x86::x_test_rr(u.code, x86::W64, r, r);
    raus(x86::CC_E);
    x86::alu_m_imm(u.code, x86::ALU_CMP, x86::W64, x86::mem_disp(r, 0), int64_t(tag));
    raus(x86::CC_NE);
}

// A 64-bit word from the unit's constant words, which lie behind its code: the memory operand
// of the one instruction emit(const x86::Mem&) appends, which must end with that operand's
// displacement (no immediate behind it). The operand is RIP-relative within the unit, so it
// reaches wherever the unit runs; the same word is shared by the unit's instructions.
x86::Mem konst_mem(JitUnit& u, uint64_t wert);
void konst_feld(JitUnit& u);
template <class F> void konst_op(JitUnit& u, uint64_t wert, F emit) {
    emit(konst_mem(u, wert));
    konst_feld(u);
}

// A number record for the double in XMM0 allocated inline: on success RAX holds it and the
// answered jump is taken; otherwise (0 answered when nothing was emitted) the code falls through
// with XMM0 kept, for the boxing call. Uses RAX, RCX, RDX, RSI and RDI. With `zurueck` the
// success path returns from the routine the code lies in instead (1 answered when emitted).
uint64_t zahl_satz_inline(JitUnit& u, bool zurueck = false);
// Whether XMM0 is integral, as the flags of UCOMISD XMM0 against its truncation in XMM1 (ZF set,
// PF clear: integral); true when r holds the truncated integer too (r spent then).
bool ganz_test(JitUnit& u, uint32_t r = x86::RAX);
// A call of one of the unit's shared routines, its field noted in liste for the routine's address.
void routine_rufen(JitUnit& u, CpBuf& liste);
// The object new makes for a constructor (jit_neu.cpp): the site tests the callee's flags and
// calls the unit's shared maker (neu_routine), RAX the callee and RSI its entry of the site, both
// kept; on success RDI holds the object and a jump added to fertig is taken, else the code jumps
// to a field in fehl with nothing changed, or in bereit with R8 the prototype found (no free
// cell) or 0. False when nothing was emitted. *ohne_flags is the offset behind the test of the
// flags, where code that proved them (the callee a site entry's memo) may enter; 0 with nothing
// emitted. Uses RCX, RDX, RDI, R8-R11 and XMM0.
bool neu_objekt_inline(JitUnit& u, CpBuf& fehl, CpBuf& bereit, CpBuf& fertig, uint64_t* ohne_flags);
// The shared maker those sites call (u.neu_rufe), emitted once after the stubs.
void neu_routine(JitUnit& u);
// The collector's inline take of one cell (jit_neu.cpp): class record in k (or at the address
// direkt, which the code reaches without a register, as klasse_laden answers it), its free bits
// in f, the cell into z, t a scratch register; zelle the class's cell size when known, else 0.
// With bsf_da the index of f's lowest bit is in z already (klasse_laden's bsf_in).
// With vorholen (zelle known) the lines of the cell two places on are fetched for writing (for
// cells smaller than a line, the line two lines on): cells go out lowest first, mostly in a row,
// so the takes that follow find their lines in the cache, where the first store into a fresh line
// and the reads behind it waited on the line.
void zelle_nehmen(JitUnit& u, uint32_t k, uint32_t f, uint32_t z, uint32_t t, uint64_t zelle = 0, uint64_t direkt = 0,
                  bool bsf_da = false, bool vorholen = false);
// The index of f's lowest set bit into z, answered the condition that holds when f was zero. With
// BMI1 a TZCNT (CF for zero): a BSF leaves z as it was for zero, so it waits on z's last writer,
// which on some cores costs that writer's whole latency on every allocation.
uint32_t niedrigstes_bit(x86::Puf& p, uint32_t z, uint32_t f);
// An allocation class as it is now: its record's address and cell size once it is made (a made
// class keeps both for the process: the classes sit in the heap's state, which is never moved),
// else zeros. From a word of gc::heap.fixed, or from one of gc::heap.sized (index + 1).
struct Zellklasse {
    uint64_t adr;
    uint64_t zelle;
};
Zellklasse zellklasse_fest(uint64_t slot);
Zellklasse zellklasse_sortiert(uint64_t slot);
// The class record of the heap.fixed word at slot into k and its free bits into f: by address
// when the class is made already, else read through the slot; a class not made or a taken word
// without a free cell jumps to a field noted in fehl. The class's cell size answered, 0 unknown.
// With direkt, a made class whose record the code reaches without a register leaves k alone and
// its address in *direkt (else 0) for zelle_nehmen.
// With bsf_in a register, the free bits are tested by the scan into it (niedrigstes_bit), which
// leaves the index of their lowest bit there for zelle_nehmen's bsf_da; a refusal may leave it changed.
uint64_t klasse_laden(JitUnit& u, uint64_t slot, uint32_t k, uint32_t f, CpBuf& fehl, uint64_t* direkt = nullptr,
                      uint32_t bsf_in = 0xFF);
// newobj of the one-step form (a template of constant keys in constant imm, the values in
// registers b .. b + c - 1) allocated and filled inline into register a, every refusal a guard.
// False when nothing was emitted.
bool newobj_vorlage_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);
// newobj of no values (its properties put after it), sized for imm keys, allocated inline into
// register a, every refusal a guard. False when nothing was emitted.
bool newobj_leer_inline(JitUnit& u, uint32_t a, uint32_t imm);
// newarr of c leading elements in registers b .. b + c - 1, room for bc_array_room(c, imm) of
// them, allocated and filled inline into register a when that room fits the vector's own record
// (or is one element or none), else by a helper, every refusal a guard. False when nothing was emitted.
bool newarr_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);
// apush of register b, no spread, onto the array newarr made in register a, inline while its
// storage has room, every refusal a guard. False when nothing was emitted.
bool apush_inline(JitUnit& u, uint32_t a, uint32_t b);
// new of no arguments whose callee (register b) is the realm's own Array constructor, tested at
// run time: the empty array array_new makes, allocated inline into register a, then a jump noted
// in *fertig. Any other callee, a collection phase or no free cell jumps to a field in anders with
// nothing changed (RAX the callee). False when nothing was emitted.
bool neu_array_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, CpBuf& anders, uint64_t* fertig);
// func of a closure that make_function makes lazily (no generator, async function or class
// constructor; mode c plain or with its name inferred from b), allocated and filled inline into
// register a, every refusal a guard. False when nothing was emitted.
bool func_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);

// ---- Small integers known at translation time
// Register r holds a small integer of magnitude at most 2^32 (ist_klein), one in int32 range
// (ist_i32), one in 0 .. 2^16 - 1 (ist_kurz), or one of magnitude at most 2^25 (ist_halb: the
// product of two stays in range), whenever the instruction being translated starts: its generator
// may leave out the tag tests, the double paths and the range checks these make unnecessary.
// ist_begrenzt: a number of magnitude at most 2^50, a small integer or not (-0 or a double of
// a product): a sum or step of it that is a small integer needs no range test.
constexpr uint32_t KLEIN_WORTE = 40;
inline bool klein_teil(const JitUnit& u, uint32_t r, uint32_t teil) {
    return r < 256 && ((u.klein[teil + r / 32] >> (r % 32)) & 1) != 0;
}
inline bool ist_klein(const JitUnit& u, uint32_t r) { return klein_teil(u, r, 0); }
inline bool ist_i32(const JitUnit& u, uint32_t r) { return klein_teil(u, r, 8); }
inline bool ist_kurz(const JitUnit& u, uint32_t r) { return klein_teil(u, r, 16); }
inline bool ist_halb(const JitUnit& u, uint32_t r) { return klein_teil(u, r, 24); }
inline bool ist_begrenzt(const JitUnit& u, uint32_t r) { return klein_teil(u, r, 32); }
inline bool objekt_bekannt(const JitUnit& u, uint32_t r) { return r < 256 && ((u.objekt_fakt[r / 32] >> (r % 32)) & 1) != 0; }
inline bool klasse_bekannt(const JitUnit& u, uint32_t r) {
    if (r < 256 && ((u.klasse_fakt[r / 32] >> (r % 32)) & 1) != 0) return true;
    return u.klasse_fest != 0 && u.klasse_fest == r + 1 && u.akt > u.klasse_at;
}
// In a stub's proof word (1 + the register proved an object): the class test of klasse_pruefen too.
constexpr uint32_t STUB_KLASSE = uint32_t(1) << 16;
inline bool smi_bekannt(const JitUnit& u, uint32_t r) {
    return r < 256 && (ist_klein(u, r) || ((u.smi_fakt[r / 32] >> (r % 32)) & 1) != 0);
}
inline bool bereich_bekannt(const JitUnit& u, uint32_t r) {
    return r < 256 && ((u.bereich_fakt[r / 32] >> (r % 32)) & 1) != 0;
}
// In a stub's small-integer word (1 + the register): the range of bereich_fakt tested too.
constexpr uint32_t STUB_BEREICH = uint32_t(1) << 16;
inline bool feld_bekannt(const JitUnit& u, uint32_t r) {
    return r < 256 && ((u.feld_fakt[r / 32] >> (r % 32)) & 1) != 0;
}
inline bool ta_bekannt(const JitUnit& u, uint32_t r) {
    return r < 256 && ((u.ta_fakt[r / 32] >> (r % 32)) & 1) != 0;
}
inline bool ta_gewinkt(const JitUnit& u, uint32_t r) {
    return r < 256 && ((u.ta_wink[r / 32] >> (r % 32)) & 1) != 0;
}
inline bool zahl_bekannt(const JitUnit& u, uint32_t r) {
    return r < 256 && ((u.zahl_fakt[r / 32] >> (r % 32)) & 1) != 0;
}
inline bool konst_wort(const JitUnit& u, uint32_t r, uint64_t* w) {
    for (uint32_t i = 0; i < u.kw_n; i++)
        if (u.kw_reg[i] == r) {
            *w = u.kw_wort[i];
            return true;
        }
    return false;
}
// Fills u.klein_plan (nothing on failure, which leaves every instruction knowing nothing).
void klein_planen(JitUnit& u);
// Fills u.gabel_tot (nothing on failure: every boolean is stored).
void gabel_planen(JitUnit& u);
// Whether the sum, difference or product at instruction index i of the range is a small integer
// on every path, its operands known: its result never is a double to hand on.
bool ergebnis_klein(const JitUnit& u, uint64_t i);
// Whether that result is a small integer on every path but a rare one: ergebnis_klein's, or a
// product of int32 factors within range whose only double is a zero product's -0. No double of
// it is handed on unboxed, so its double path may lie in a cold block.
bool doppelt_selten(const JitUnit& u, uint64_t i);

// ---- Guards and exits
void wache(JitUnit& u, uint32_t cc);
void wache_jmp(JitUnit& u);
// Words per slow-path stub in u.stubs.
constexpr uint32_t STUB_WORTE = 8;
void langsam(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next);
// Second chances a slow-path stub tries before the cold instruction.
constexpr uint32_t ZWEIT_GETP = 1;
constexpr uint32_t ZWEIT_STNAME = 2;
constexpr uint32_t ZWEIT_THIS = 3;
constexpr uint32_t ZWEIT_SETI = 4;
constexpr uint32_t ZWEIT_SETP = 5;
constexpr uint32_t ZWEIT_ADD = 6;
constexpr uint32_t ZWEIT_BIT = 7;
constexpr uint32_t ZWEIT_GETI = 8;
constexpr uint32_t ZWEIT_VERGLEICH = 9;
constexpr uint32_t ZWEIT_REST = 10;
void langsam_zweit(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next, uint32_t art);
void sprung_bc(JitUnit& u, uint32_t cc, uint64_t ziel, bool unbedingt);
void ausgang(JitUnit& u, uint64_t position);
void zum_status(JitUnit& u, uint32_t cc);
void zum_status_jmp(JitUnit& u);
void ruf_kalt(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next);
// Where position at lies in a loop whose leading reads are held (JitUnit::still_von): the count of
// the loop's failure and the exit to next, true; else nothing, false.
bool still_raus(JitUnit& u, uint64_t at, uint64_t next);
// Where the read at `at` proves a table for later accesses (JitUnit::strecke_at): the count of its
// failure and the exit to next, true; else nothing, false.
bool strecke_raus(JitUnit& u, uint64_t at, uint64_t next);
// Whether the read at `at` proves a table for later accesses.
bool strecke_hier(const JitUnit& u, uint64_t at);
// What a read on register b proves for later accesses, tested: an object of a class the caches take
// with a table, of at least `groesse` slots (0: what every table holds); each way it fails is a
// jump whose field is appended to nein. RAX the object, RCX its table; RDX is spent.
void strecke_beweisen(JitUnit& u, uint32_t b, uint32_t groesse, CpBuf& nein);
// The platz (from 1) the table of the access at `at` was proved to hold (0 none).
uint32_t beleg_von(const JitUnit& u, uint64_t at);
// The table size (a platz from 1) the read at `at` proves for a later read (0 none but what
// every table holds).
uint32_t beleg_bedarf(const JitUnit& u, uint64_t at);
// The fixed platz (from 1) of a cached read at `at` whose fast path is an own hit there, which
// proves its receiver's table for the code behind (0 none).
uint32_t beleg_kandidat(const JitUnit& u, uint64_t at);
// The fixed platz (from 1) of a cached store at `at` whose fast path is an own hit there (0 none).
uint32_t setp_kandidat(const JitUnit& u, uint64_t at);
// A second chance's helper, then (when it refuses) the cold instruction, in one shared routine
// per helper: property read (helper-table entry 50), store that adds (55), name store (51).
constexpr uint32_t HK_GETP = 0;
constexpr uint32_t HK_SETP = 1;
constexpr uint32_t HK_STNAME = 2;
constexpr uint32_t HK_ARTEN = 3;
// What a second chance answers when it ended in hk_ruf: nothing of the cold instruction follows.
constexpr uint64_t ZWEIT_FERTIG = ~uint64_t(0);
// The call of that routine for the instruction (w, imm) before next; back here when the
// instruction ran without a jump.
void hk_ruf(JitUnit& u, uint32_t art, uint32_t w, uint32_t imm, uint64_t next);
// A handler-shaped helper (realm, frame, word, imm, next) through a table entry, then the
// executor's position check.
void ruf_helfer(JitUnit& u, uint32_t entry, uint32_t w, uint32_t imm, uint64_t next);
uint32_t ic_von(const bc::BcState* bc, uint64_t position);
// Whether the instruction at position keeps a name site's cache holding a slot of the site's own
// environment (a name site the executor turned into that slot's form).
bool eigener_name(const bc::BcState* bc, uint64_t position);

// A compare whose boolean the next instruction, a conditional jump (JF or JT), tests: the
// compare's fast path takes the jump itself and stores its boolean too, so the jump's own code
// (reached by the compare's slow path and by other jumps) stays as it is.
struct Gabel {
    bool bei_wahr;  // the jump is taken on true (JT)
    bool kante;     // a back-edge: the taken way passes the back-edge check
    uint64_t ziel;  // the jump's target
    uint64_t weiter;  // the position after the jump
    bool tot;         // the boolean is dead on both ways: the fast path need not store it
};
// The jump on the flags: taken when condition cc (true when the compare is true) says so.
void gabel_springen(JitUnit& u, const Gabel& g, uint32_t cc);
// The jump for a known boolean.
void gabel_wert(JitUnit& u, const Gabel& g, bool wert);

// ---- Generators
void g_add_sub(JitUnit& u, uint32_t sub, uint32_t a, uint32_t b, uint32_t c);
void g_mul(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_div(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_vergleich(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c, const Gabel* g = nullptr);
void g_incdec(JitUnit& u, uint32_t inc, uint32_t a, uint32_t b, uint32_t c);
// The second chance of a compare (condition cc on the order): two strings by their units.
uint64_t zweit_vergleich(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c);
// instanceof through helper-table entry 39; its refusals are guards.
void g_instanz(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_in(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_itnext(JitUnit& u, uint32_t a, uint32_t b, uint64_t ende);
void g_bit(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c);
void g_lose(JitUnit& u, uint32_t gleich, uint32_t a, uint32_t b, uint32_t c, const Gabel* g = nullptr);
void g_streng(JitUnit& u, uint32_t gleich, uint32_t a, uint32_t b, uint32_t c, const Gabel* g = nullptr);
void g_toprim(JitUnit& u, uint32_t a, uint32_t b);
void g_nicht(JitUnit& u, uint32_t a, uint32_t b);
void g_minus(JitUnit& u, uint32_t a, uint32_t b);
void g_plus(JitUnit& u, uint32_t a, uint32_t b);
void g_bitnot(JitUnit& u, uint32_t a, uint32_t b);
void g_typeof(JitUnit& u, uint32_t a, uint32_t b);
bool g_typeof_vergleich(JitUnit& u, uint64_t at, uint32_t a, uint32_t b);
bool g_ldk_typeof_vergleich(JitUnit& u, uint64_t at, uint32_t c, uint32_t ki);
void g_resv(JitUnit& u, uint32_t a, uint32_t b);
void g_ldk(JitUnit& u, uint32_t a, uint32_t i);
void g_getp(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot);
// The cold blocks g_getp left since the kind list's length was kalt_vor for receivers its fast
// path does not take (built-in functions, strings) go back here, behind the jump past the next
// access's tests that the fast path added: nothing they read is proved for that access.
void getp_kalt_hinter(JitUnit& u, uint64_t kalt_vor);
// The guards an allocation left since the guard list's length was wachen_vor go first to a cold
// block that refills the taken words of the classes whose records are at a and b (b 0 for one
// class) and runs the instruction again from anfang, where nothing is taken yet; the stub when
// that takes nothing. Nothing when a is 0.
void zellen_kalt(JitUnit& u, uint64_t wachen_vor, uint64_t anfang, uint64_t a, uint64_t b);
uint64_t zweit_getp(JitUnit& u, uint32_t w, uint32_t a, uint32_t b, uint32_t key);
void g_getp_length(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot);
// Reads of a callee body a call site runs itself: RAX in, RAX out, guards otherwise, no writes.
// What is known of the object in RAX: nothing, an object (its tag), or one an earlier read of
// the same body took (its class and a table).
constexpr uint32_t EB_BEKANNT_NICHTS = 0;
constexpr uint32_t EB_BEKANNT_OBJEKT = 1;
constexpr uint32_t EB_BEKANNT_GELESEN = 2;
void einbett_eigen(JitUnit& u, uint32_t key, uint32_t platz, uint32_t bekannt = EB_BEKANNT_NICHTS);
// objekt: RAX is known to hold an object, which then needs only its class tested.
void einbett_laenge(JitUnit& u, bool objekt = false);
void einbett_element(JitUnit& u, uint32_t idxreg, bool objekt = false);
void einbett_konst(JitUnit& u, uint32_t i);
void einbett_setzen(JitUnit& u, uint32_t key, uint32_t platz, uint32_t r, bool gelesen, bool gleich);
void einbett_global(JitUnit& u, uint32_t slot);
void g_setp(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot);
void g_geti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
// Only with the fast barrier (helper-table entry 42).
void g_seti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
uint64_t zweit_seti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
uint64_t zweit_add(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
// A sum with a string constant the instruction before loaded, on either side: a join through the
// unit's join routine, the number paths left out; what the routine refuses (an object, a result
// too long for it) is a guard. False when nothing was emitted.
bool g_add_text(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
// A bitwise operator (op its immediate) on number records: both converted to int32; what is no
// number is a guard (left in u.wachen, 0 answered).
uint64_t zweit_bit(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c);
uint64_t zweit_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
uint64_t zweit_geti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
uint64_t zweit_setp(JitUnit& u, uint32_t w, uint32_t a, uint32_t b, uint32_t key);
// At a store site whose add form was filled when the code was made: the inline add ahead of the
// store's fast path, for a receiver whose table cannot hold the key yet. The answered jump ends
// the add (the receiver in RAX proved an object the caches take); every refusal falls through
// to the store's code. 0 when nothing was emitted.
uint64_t setp_anfuegen_zuerst(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot);
void g_ldname(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key);
void g_ldname_ohne_ic(JitUnit& u, uint32_t a, uint32_t key);
// The cold blocks the generators left (u.kalt_liste), after the body; their guards go to the
// slow-path stubs of their instructions.
void kalt_bloecke(JitUnit& u);
// In u.weg_stubs: the mark of a cold block's record offset.
constexpr uint32_t WEG_KALT = 0x80000000u;
// A walk over the pairs of u.weg_stubs of one kind (art WEG_KALT: cold blocks' records; 0:
// stubs), asking their keys in rising order: each kind's pairs are made in rising order, so that
// the walk passes each pair once (weg_steigend checks it).
struct WegLauf {
    uint64_t e;
    uint32_t art;
};
// The second word of the next pair whose key is `schluessel`, else 0 (a word is a register + 1).
uint32_t weg_naechst(const JitUnit& u, WegLauf& l, uint32_t schluessel);
// Whether each kind's keys in u.weg_stubs rise (or repeat).
bool weg_steigend(const JitUnit& u);
// Whether the records in kalt_liste from offset von on are all double paths of sums,
// differences or products (which store their result themselves) that go back to zurueck, and
// with `neu` other than 0 they then go back to neu instead.
bool kalt_zahl_zurueck(JitUnit& u, uint64_t von, uint64_t zurueck, uint64_t neu);
// Whether the code from `von` to the guard whose jump field is at feld leaves RAX as it was.
bool rax_bleibt(const JitUnit& u, uint64_t von, uint64_t feld);
// Whether the records from offset von on are all double paths of sums, differences or products
// each entry of which leaves the code from `code` on with RAX as it was (rax_bleibt); then the
// pairs (WEG_KALT | offset, t1) of those records go to u.weg_stubs: their entries write RAX to
// register t1 - 1 first.
bool kalt_zahl_leser(JitUnit& u, uint64_t von, uint64_t code, uint32_t t1);
// The unit's shared name-read routine that g_ldname's sites call (emitted once, after the stubs).
void name_routine(JitUnit& u);
// The unit's shared cell refill of global reads (their cold blocks call it), emitted once.
void zell_routine(JitUnit& u);
// The unit's shared property routines that g_getp's and g_getp_length's sites call (emitted
// once, after the stubs).
void proto_routine(JitUnit& u);
void ta_routine(JitUnit& u);
// The unit's shared routine that zweit_getp's stubs call: the memo hit, then the own probe.
void merk_routine(JitUnit& u);
void verketten_routine(JitUnit& u);
// The calls of the string-join routine into an earlier unit's, when there is one.
bool verketten_bib(JitUnit& u);
void zeichen_routine(JitUnit& u);
void sonde_routine(JitUnit& u);
// The probe for a key's absence that proto_fest's and proto_merk's sites call past the map's
// keys_seen test.
void fehlt_routine(JitUnit& u);
void schluessel_routine(JitUnit& u);
// The add that zweit_setp's stubs call.
void anfuegen_routine(JitUnit& u);
// The unit's shared number routines that boxing and arithmetic sites call (emitted once each,
// after the other routines).
void zahl_routinen(JitUnit& u);
// The native routine's push of n values in place (R11 this, R10 the argument words; n 1, or
// with `mehrere` any at [RSP]): RAX the new length; its refusals are guards (u.wachen), R10,
// R11 and [RSP] kept.
void push_anhaengen(JitUnit& u, bool mehrere);
// Its pop of a stored last element in place (R11 this): RAX the element; refusals as above.
void pop_abnehmen(JitUnit& u);
// Points the guards added to u.wachen since its length was `wachen` here, and drops them.
void wachen_hier(JitUnit& u, uint64_t wachen);
void g_stname(JitUnit& u, uint32_t b, uint32_t slot, uint32_t key);
uint64_t zweit_stname(JitUnit& u, uint32_t w, uint32_t key);
void g_ldslot(JitUnit& u, uint32_t a, uint32_t s, uint32_t key);
void g_stslot(JitUnit& u, uint32_t s, uint32_t b, uint32_t key);
// With `objekt` a this that is no object is a guard (the stub leaves the code behind then).
void g_ldthis(JitUnit& u, uint32_t a, bool objekt = false, bool klasse = false);
// The class test of an object in RAX that the property caches take (ordinary or a function, or a
// RegExp, without OBJ_NO_IC): each way it fails is a jump whose field is appended to `nein`, or
// a guard when nein is null. RDX is spent.
void klasse_pruefen(JitUnit& u, CpBuf* nein);
void feld_pruefen(JitUnit& u, CpBuf& nein);
void ta_pruefen(JitUnit& u, uint64_t kind, CpBuf& nein);
// The XMM0 entry of a consumer (XMM_EINGANG) whose operand register d its predecessor left in XMM0,
// or (XMM_FERN_EIN) whose operand register d a distant producer left in the frame word, loaded into
// XMM0 before the entry; anfang is the code offset of the instruction's ordinary code; the first n
// jump fields of u.xmm_spruenge come here. The other operand register `fern` (256: none) may hold
// the zero word of a distant producer. The jump fields to the instruction's end, behind its last
// entry, go to `enden` (the first entry adds the jump past them all). A compare consumer with g
// takes the jump behind it on its own flags.
void g_xmm_eingang(JitUnit& u, uint32_t w, uint32_t imm, uint32_t d, uint64_t anfang, uint64_t n, uint32_t fern,
                   CpBuf& enden, const Gabel* g = nullptr);
// With `modus` (a fast path that also tested the frame's this for an object) a this the frame gave
// goes to the cold instruction.
uint64_t zweit_this(JitUnit& u, uint32_t a, bool modus = false);
// Whether an instruction of this opcode carries a jump target in its immediate (whether or not it
// jumps there).
bool traegt_ziel(uint32_t op);

}  // namespace jit
