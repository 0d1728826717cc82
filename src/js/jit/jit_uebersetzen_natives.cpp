// Calls of built-ins answered in machine code: the site's own answers and the unit's routine for
// the rest.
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
constexpr int32_t UNITS_KOPF = int32_t(sizeof(val::Units));
constexpr int32_t NUM_BITS = int32_t(offsetof(val::JsNum, num));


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

}  // namespace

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

namespace {


// RAX the callee, RSI the site's slot: a callee word equal to the slot's built-in memo, met
// under the current collection count, calls the routine's entry for it straight away (the
// answer as nativ_stelle's, then a jump to a field left in *ende); otherwise the code falls
// through with RAX and RSI kept.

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
        x86::rm(p, 0x3B, W64, R9, x86::mem_disp(RDI, S_LEN));
        zum_ruf(CC_AE);
        text_index(u, RDI, R9, RCX, zum_ruf);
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

}  // namespace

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

namespace {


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

}  // namespace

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
    x86::rm(p, 0x3B, W64, R9, x86::mem_disp(RDI, S_LEN));
    nach(nein, CC_AE);
    text_index(u, RDI, R9, RDX, [&](uint32_t cc) { nach(nein, cc); });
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

namespace {

}  // namespace

}  // namespace jit
