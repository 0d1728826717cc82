// The call sites: call, callt, new and fwdapply, a direct call of the callee's machine code or
// the executor, and new sites whose constructor only forwards to a method.
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/jit/jit_uebersetzen_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"
#include "platform/sys.h"

namespace jit {

using namespace x86;

namespace {


void stelle_waehlen(JitUnit& u, uint64_t slot) {
    x86::x_mov_r_imm(u.code, W64, RSI, int64_t(slot));
    stelle_suchen(u, nullptr);
}

}  // namespace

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

namespace {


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

}  // namespace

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

namespace {

}  // namespace

}  // namespace jit
