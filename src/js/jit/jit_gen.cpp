// The JIT's shared probes: fixed-address operands, the object and class tests, the property-map
// probes and prototype memos every property family uses, the number-boxing helpers, the shared
// routines' returns and the cold blocks of all the fast paths.
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/bytecode/interp_bc.h"
#include "js/interp/interp.h"
#include "js/jit/jit_gen_intern.h"
#include "js/jit/jit_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace jit {

using namespace x86;

namespace {

// JsObjFull is not standard-layout to the compiler, but its layout is fixed and the executor's
// layout self-test checks these displacements.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int32_t O_SLOT_C = int32_t(offsetof(val::JsObjFull, slot_c));
#pragma GCC diagnostic pop
constexpr int32_t E_OBJECT = int32_t(offsetof(val::Env, object));
constexpr int32_t E_NAME_MAP = int32_t(offsetof(val::Env, name_map));

}  // namespace

x86::Mem fest_mem(JitUnit& u, uint64_t adresse, uint32_t t) {
    if (fest_direkt(u, adresse)) return fest_direkt_mem(u, adresse);
    x86::x_mov_r_imm(u.code, W64, t, int64_t(adresse));
    return mem_disp(t, 0);
}

void ic_basis(JitUnit& u) {
    // A unit's own code runs with the context's BcState its own (its sites are that state's
    // slots): the word is read in place where the code reaches it.
    const uint64_t wort = u.bc == nullptr || u.geteilt ? 0 : reinterpret_cast<uint64_t>(u.bc) + ko(K_BC_IC);
    if (wort != 0 && fest_direkt(u, wort)) {
        mov_rm(u, RDX, fest_direkt_mem(u, wort));
        return;
    }
    mov_rm(u, RDX, bc_zustand());
    mov_rm(u, RDX, feld(RDX, K_BC_IC));
    if (u.geteilt) x86::x_add_r_m(u.code, W64, RDX, m(RSP, G_IC));
}

namespace {

// The number record r points at into x: XMM15 when the record holds its bits (the carried double
// of the turn before), else the record's bits. RDX is spent.
void traeger_satz(JitUnit& u, uint32_t r, uint32_t x) {
    Puf& p = u.code;
    x86::x_movq_r_x(p, RDX, XMM_TRAEGER);
    x86::rm(p, 0x3B, W64, RDX, m(r, N_BITS));  // CMP RDX, [r + 8]
    const uint64_t gleich = jcc_feld(u, CC_E);
    x86::x_movsd_x_m(p, x, m(r, N_BITS));
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, gleich);
    x86::sse_rr(p, 0x66, 0, 0x28, x, XMM_TRAEGER);  // MOVAPD x, XMM15
    flicken_hier(u, ende);
}

// A distant producer's double stays in XMM14 too. The consumer takes it from there while its bits
// are still the frame word's (a call on a path between them may have spent the register): the
// load from the frame word then only settles the branch and stays off the double's chain.
constexpr uint32_t XMM_FERN = 14;

}  // namespace

void fern_nach_xmm(JitUnit& u, uint32_t x) {
    Puf& p = u.code;
    x86::x_movq_r_x(p, RDX, XMM_FERN);
    x86::rm(p, 0x3B, W64, RDX, m(RSP, FERN_PLATZ));  // CMP RDX, [RSP + FERN_PLATZ]
    const uint64_t anders = jcc_feld(u, CC_NE);
    x86::x_movaps_rr(p, x, XMM_FERN);
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, anders);
    x86::x_movsd_x_m(p, x, m(RSP, FERN_PLATZ));
    flicken_hier(u, ende);
}

void zahl_nach_xmm(JitUnit& u, uint32_t r, uint32_t x, bool rdx_frei, bool getragen) {
    if (bmi1() && rdx_frei && r != RDX) {
        // TZCNT RDX, r: CF for the zero word, ZF for a set low bit, both clear for a reference.
        x86::x_tzcnt_rr(u.code, W64, RDX, r);
        const uint64_t rec = jcc_feld(u, CC_A);
        wache(u, CC_B);
        x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
        x86::x_cvtsi2sd_frei(u.code, x, r);
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, rec);
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_NUMBER));
        wache(u, CC_NE);
        if (getragen) traeger_satz(u, r, x);
        else x86::x_movsd_x_m(u.code, x, m(r, N_BITS));
        flicken_hier(u, ende);
        return;
    }
    x86::x_test_r_imm(u.code, W8, r, 1);
    uint64_t rec = jcc_feld(u, CC_E);
    x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
    x86::x_cvtsi2sd_frei(u.code, x, r);
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, rec);
    satz_nach_xmm(u, r, RDX, r, x);
    flicken_hier(u, ende);
}

void wert_nach_xmm(JitUnit& u, uint32_t r, uint32_t v, uint32_t x) {
    const bool getragen = u.traeger_lesen && u.traeger == v + 1 && r != RDX;
    if (zahl_bekannt(u, v)) {
        if (getragen) traeger_satz(u, r, x);
        else x86::x_movsd_x_m(u.code, x, m(r, N_BITS));
    } else if (smi_bekannt(u, v)) {
        x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
        x86::x_cvtsi2sd_frei(u.code, x, r);
    } else {
        zahl_nach_xmm(u, r, x, true, getragen && bmi1());
    }
}

void zahl_ruf(JitUnit& u, uint32_t art) {
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(u.code, ruf, 5);
    liste_an(u, u.zahl_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.zahl_rufe, art);
}

void zahl_zurueck(JitUnit& u, uint32_t d, bool status) {
    // A double with a fraction (the common case in a loop over doubles) is boxed in line; an
    // integral one, and a class with no free cell, take the shared routine.
    uint64_t ganz = 0, fertig = 0;
    if (k(K_ZAHL_KLASSE) != 0 && k(K_GC_STATUS) != 0) {
        rax_vergessen(u);
        (void)ganz_test(u);  // the boxing routine truncates again
        const uint64_t bruch = jcc_feld(u, CC_P);
        ganz = jcc_feld(u, CC_E);
        flicken_hier(u, bruch);
        fertig = zahl_satz_inline(u);
        flicken_hier(u, ganz);
    }
    zahl_ruf(u, ZAHL_BOX);
    test_rr(u, RAX);
    if (status) {
        uint64_t da = jcc_feld(u, CC_NE);
        x86::x_mov_r_imm(u.code, W32, RAX, 2);
        zum_status_jmp(u);
        flicken_hier(u, da);
    } else {
        wache(u, CC_E);
    }
    if (fertig != 0) flicken_hier(u, fertig);
    speichere(u, d, RAX);
}

void zahl_zurueck_in(JitUnit& u, uint32_t d, uint32_t f, bool status) {
    Puf& p = u.code;
    lade(u, RDX, f);
    x86::x_test_r_imm(p, W8, RDX, 1);
    const uint64_t klein = jcc_feld(u, CC_NE);
    test_rr(u, RDX);
    const uint64_t leer = jcc_feld(u, CC_E);
    // An integral result is the boxing routine's: a small integer, or -0 and big ones.
    (void)ganz_test(u);
    const uint64_t rein1 = jcc_feld(u, CC_NE);
    const uint64_t rein2 = jcc_feld(u, CC_P);
    const uint64_t ganz = jmp_feld(u);
    flicken_hier(u, rein1);
    flicken_hier(u, rein2);
    x86::x_movsd_m_x(p, m(RDX, N_BITS), 0);
    speichere(u, d, RDX);
    const uint64_t fertig = jmp_feld(u);
    for (uint64_t f2 : {klein, leer, ganz}) flicken_hier(u, f2);
    zahl_zurueck(u, d, status);
    flicken_hier(u, fertig);
}

void zahl_abgeben(JitUnit& u, uint32_t d, bool status) {
    if (u.xmm_weiter) {
        if (u.xmm_auch) zahl_zurueck(u, d, status);
        liste_an(u, u.xmm_spruenge, uint32_t(jmp_feld(u)));
    } else if (u.xmm_fern) {
        // The bits wait in the frame; the zero word (no value) tells the consumer to take them.
        x86::x_movsd_m_x(u.code, m(RSP, FERN_PLATZ), 0);
        x86::x_movaps_rr(u.code, XMM_FERN, 0);
        x86::x_mov_m_imm(u.code, W64, reg_mem(d), 0);
    } else {
        zahl_zurueck(u, d, status);
    }
}

void fern_abholen(JitUnit& u) {
    if (u.fern_ein == 0) return;
    x86::alu_m_imm(u.code, ALU_CMP, W64, reg_mem(u.fern_ein - 1), 0);
    const uint64_t da = jcc_feld(u, CC_NE);
    fern_nach_xmm(u, 0);
    liste_an(u, u.xmm_spruenge, uint32_t(jmp_feld(u)));
    flicken_hier(u, da);
    u.fern_ein = 0;
}

void zahl_rechnen(JitUnit& u, uint32_t sse_op, uint32_t d, uint32_t l, uint32_t r, bool geladen) {
    fern_abholen(u);
    if (!geladen) {
        lade(u, RAX, l);
        lade(u, RCX, r);
    }
    const uint32_t frisch = frisch_von(u, sse_op, l, r, 256);
    if (!u.xmm_weiter && !u.xmm_fern && frisch < 256) {
        wert_nach_xmm(u, RAX, l, 0);
        wert_nach_xmm(u, RCX, r, 1);
        x86::x_arith_sd(u.code, sse_op, 0, 1);
        traeger_merken(u);
        zahl_zurueck_in(u, d, frisch, false);
        return;
    }
    if (!u.xmm_weiter && !u.xmm_fern && !nur_doppelt(u, l, r)) {
        // A sum whose left side is a string (text building) goes to the guard at once, where the
        // routine's refusal would take it: the string join is the instruction's second chance.
        if (sse_op == SD_ADD) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            const uint64_t klein = jcc_feld(u, CC_NE);
            test_rr(u, RAX);
            const uint64_t null = jcc_feld(u, CC_E);
            x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
            wache(u, CC_E);
            flicken_hier(u, klein);
            flicken_hier(u, null);
        }
        // Converting, computing and boxing all happen in the shared routine; 0 is its refusal.
        zahl_ruf(u, sse_op == SD_ADD ? ZAHL_ADD : sse_op == SD_SUB ? ZAHL_SUB : sse_op == SD_MUL ? ZAHL_MUL : ZAHL_DIV);
        test_rr(u, RAX);
        wache(u, CC_E);
        speichere(u, d, RAX);
        return;
    }
    wert_nach_xmm(u, RAX, l, 0);
    wert_nach_xmm(u, RCX, r, 1);
    x86::x_arith_sd(u.code, sse_op, 0, 1);
    traeger_merken(u);
    zahl_abgeben(u, d, false);
}

void tafel_flicken(JitUnit& u, uint64_t target) {
    if (target == ~uint64_t(0)) flicken_hier(u, u.tafel_feld);
    else flicken(u, u.tafel_feld, target);
    u.tafel_feld = 0;
}

void klasse_pruefen(JitUnit& u, CpBuf* nein) {
    auto fehl = [&](uint32_t cc) {
        if (nein != nullptr) liste_an(u, *nein, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    // An ordinary object or a function without FLAG_KEIN_IC: one test of the word holding both.
    klasse_eigen_testen(u);
    const uint64_t klar = jcc_feld(u, CC_E);
    // Else a RegExp, whose flags lack it too.
    x86::x_test_m_bits(u.code, m(RAX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
    fehl(CC_NE);
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_REGEXP));
    fehl(CC_NE);
    flicken_hier(u, klar);
}

// RAX an object: an array whose dense storage holds references, else a jump into nein (RCX spent).
void feld_pruefen(JitUnit& u, CpBuf& nein) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RCX, m(RAX, O_ELEMS));
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, int32_t(offsetof(gc::GcVec, kind))), int64_t(gc::VEC_REFS));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
}

// RAX an object: a typed array of the kind whose buffer has an ordinary store, else a jump into
// nein (RCX spent). A store is made with its buffer and only dropped by a detach, so the
// accesses behind test for none alone.
void ta_pruefen(JitUnit& u, uint64_t kind, CpBuf& nein) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_TYPED_ARRAY));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_NATIVE), int64_t(kind));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RCX, m(RAX, O_SLOT_C));
    mov_rm(u, RCX, m(RCX, O_ELEMS));
    test_rr(u, RCX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, int32_t(offsetof(gc::GcVec, kind))), int64_t(typed::EXTERN_TAG));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
}

// Whether the instruction behind the one at `at` (a property access on object register o, with
// the destination d, 256 for a write) is a cached named access on the same register, which a
// fast path here may enter past the tests the register's object passed.
bool zugriff_folgt(const JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    const uint64_t n = at + 2;
    if (d == o || u.bc == nullptr || n + 1 >= u.end || n + 1 >= u.bc_worte_len) return false;
    const uint64_t i = (n - u.start) / 2;
    if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return false;
    const uint32_t w = u.bc_worte[n], imm = u.bc_worte[n + 1], op = w & 255;
    const uint32_t o2 = op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255;
    if ((op != bc::OP_GETP && op != bc::OP_SETP) || o2 != o || ic_von(u.bc, n) == 0) return false;
    return op != bc::OP_GETP || imm != k(K_LENGTH);
}

void platz_lauf(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer, CpBuf* fehl) {
    auto sonst = [&](uint32_t cc) {
        if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    ic_basis(u);
    mov32_rm(u, RDX, m(RDX, ic_off(slot, 6)));
    x86::x_test_rr(u.code, W32, RDX, RDX);
    if (leer != nullptr) *leer = jcc_feld(u, CC_E);
    else sonst(CC_E);
    x86::alu_r_imm(u.code, ALU_SUB, W64, RDX, 1);
    mov_rm(u, RCX, m(RAX, O_PROPS));
    test_rr(u, RCX);
    wache(u, CC_E);
    x86::rm(u.code, 0x3B, W32, RDX, m(RCX, M_CAP));  // CMP EDX, [RCX + cap]
    sonst(CC_AE);
    x86::shift_r_imm(u.code, EXT_SHL, W64, RDX, 5);
    x86::x_lea(u.code, W64, RCX, mem_index(RCX, RDX, 1, M_SLOTS));
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
    cmp_mr(u, m(RCX, 0), RDX);
    sonst(CC_NE);
    x86::x_lea(u.code, W64, RCX, m(RCX, 8));
}

uint64_t schranke_schnell(JitUnit& u, const Mem& ziel, uint32_t wert) {
    const uint64_t heap = k(K_GC_STATUS);
    const bool direkt = fest_direkt(u, heap + H_MARKING) && fest_direkt(u, heap + H_ZAHL);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, R8, int64_t(heap));
    x86::alu_m_imm(u.code, ALU_CMP, W64, direkt ? fest_direkt_mem(u, heap + H_MARKING) : m(R8, H_MARKING), 0);
    uint64_t langsam = jcc_feld(u, CC_NE);
    mov_mr(u, ziel, wert);
    x86::alu_m_imm(u.code, ALU_ADD, W64, direkt ? fest_direkt_mem(u, heap + H_ZAHL) : m(R8, H_ZAHL), 1);
    return langsam;
}
uint64_t schranke_schnell(JitUnit& u, uint32_t basis, int32_t disp, uint32_t wert) {
    return schranke_schnell(u, m(basis, disp), wert);
}

namespace {

// Guards that the object in register obj has no own entry for key (held in register kreg) in its
// property map: no map, an empty one, or a probe from the key's home slot (prop_map_home's mix,
// computed here) that meets an empty slot before the key or passes every slot (a full small
// table); a slot holding the key bails out (with
// `fehl` non-null: jumps to a field added there).
// RDX, RDI, R8, R9 and R11 are spent.
// The probe's start: R8 = obj's map, RDI = its slot count, R9 = the mask, R11 = the key's home
// slot (prop_map_home's mix, computed here); no map, a map whose keys_seen lacks the key's bit
// (the key was never put there: one test where the probe would walk a cluster) or an empty one
// jumps to the fields in `ohne`. Answers where the probe loop begins.
constexpr uint64_t SONDE_OHNE = 3;

// With `klein` non-null, klein(R9) emits the code for the table's slot count in R9 before the
// probe's set-up.
template <class F = void (*)()>
static uint64_t sonde_anfang(JitUnit& u, uint32_t obj, uint32_t key, uint64_t ohne[SONDE_OHNE], F* klein = nullptr) {
    Puf& p = u.code;
    mov_rm(u, R8, m(obj, O_PROPS));
    test_rr(u, R8);
    ohne[0] = jcc_feld(u, CC_E);
    if (u.geteilt) {
        mov32_rm(u, R11, m(RSP, G_BIT));
        x86::rm(p, 0x85, W32, R11, m(R8, M_SEEN));  // TEST [keys_seen], R11D
    } else {
        x86::x_test_m_bits(p, m(R8, M_SEEN), uint32_t(val::prop_key_bit(key)));
    }
    ohne[1] = jcc_feld(u, CC_E);
    mov32_rm(u, R9, m(R8, M_CAP));
    if (klein != nullptr) (*klein)();
    test_rr(u, R9);
    ohne[2] = jcc_feld(u, CC_E);
    mov_rr(u, RDI, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
    if (u.geteilt) mov_rm(u, R11, m(RSP, G_MIX));
    else x86::x_mov_r_imm(p, W64, R11, int64_t(heim_mix(key)));
    x86::alu_rr(p, ALU_AND, W64, R11, R9);
    return pos(u);
}

// kreg KEIN_REG: the key is compared as an immediate (through RSI when it does not fit one);
// outside the shared routines only.
constexpr uint32_t KEIN_REG = 0xFFFFFFFFu;

}  // namespace

void schluessel_fehlt(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf* fehl,
                             bool bit_gesetzt) {
    Puf& p = u.code;
    uint64_t ohne[SONDE_OHNE];
    uint64_t fehlt[2] = {0, 0}, gross = 0;
    // The object's own key bits first: a clear bit settles it without the table.
    if (bit_gesetzt) {
    } else if (u.geteilt) {
        mov32_rm(u, R11, m(RSP, G_EIGEN));
        x86::rm(p, 0x85, W32, R11, m(obj, O_OWN));  // TEST [own_seen], R11D
    } else {
        x86::x_test_m_bits(p, m(obj, O_OWN), uint32_t(val::prop_own_bit(key)));
    }
    const uint64_t nie_eigen = bit_gesetzt ? 0 : jcc_feld(u, CC_E);
    auto klein = [&]() {
        // The key as the compares' immediate when it sign-extends from 32 bits.
        uint32_t kr = kreg;
        if (kr == KEIN_REG && key > 0x7FFFFFFF) {
            x86::x_mov_r_imm(p, W64, RDX, int64_t(key));
            kr = RDX;
        }
        for (uint32_t j = 0; j < 2; j++) {
            x86::alu_r_imm(p, ALU_CMP, W32, R9, int64_t(SONDE_KLEIN[j]));
            const uint64_t anders = jcc_feld(u, CC_NE);
            for (uint32_t i = 1; i < SONDE_KLEIN[j]; i++) {
                const Mem slot_key = m(R8, M_SLOTS + int32_t(32 * i));
                if (kr == KEIN_REG) x86::alu_m_imm(p, ALU_CMP, W64, slot_key, int64_t(key));
                else cmp_mr(u, slot_key, kr);
                if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, CC_E)));
                else wache(u, CC_E);
            }
            fehlt[j] = jmp_feld(u);
            flicken_hier(u, anders);
            // Past the first compare's flags: a larger table takes the probe.
            if (j == 0) gross = jcc_feld(u, CC_A);
        }
        flicken_hier(u, gross);
    };
    const uint64_t probe = sonde_anfang(u, obj, key, ohne, &klein);
    mov_rr(u, RDX, R11);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    mov_rm(u, RDX, mem_index(R8, RDX, 1, M_SLOTS));
    if (kreg != KEIN_REG) {
        cmp_rr(u, RDX, kreg);
    } else if (key <= 0x7FFFFFFF) {
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(key));
    } else {
        x86::x_mov_r_imm(p, W64, RSI, int64_t(key));
        cmp_rr(u, RDX, RSI);
    }
    if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, CC_E)));
    else wache(u, CC_E);
    test_rr(u, RDX);
    uint64_t n3 = jcc_feld(u, CC_E);
    sonde_weiter(u, probe);
    // Every slot passed without the key (a small table may be full): it is absent.
    for (uint64_t f : {ohne[0], ohne[1], ohne[2], n3, fehlt[0], fehlt[1]}) flicken_hier(u, f);
    if (!bit_gesetzt) flicken_hier(u, nie_eigen);
}

namespace {

// schluessel_fehlt with the key in RSI, its probe past the keys_seen test in the shared routine
// (fehlt_routine): R8 the map, RSI the key, R11 the key's home-slot mix; EDX 1 when the key is
// absent, else 0. RDX, RDI, R8, R9 and R11 are spent; RSI stays.
static void schluessel_fehlt_ruf(JitUnit& u, uint32_t obj, uint32_t key, CpBuf& fehl) {
    Puf& p = u.code;
    x86::x_test_m_bits(p, m(obj, O_OWN), uint32_t(val::prop_own_bit(key)));
    const uint64_t nie_eigen = jcc_feld(u, CC_E);
    mov_rm(u, R8, m(obj, O_PROPS));
    test_rr(u, R8);
    const uint64_t ohne_karte = jcc_feld(u, CC_E);
    x86::x_test_m_bits(p, m(R8, M_SEEN), uint32_t(val::prop_key_bit(key)));
    const uint64_t nie = jcc_feld(u, CC_E);
    x86::x_mov_r_imm(p, W64, R11, int64_t(heim_mix(key)));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.fehlt_rufe, uint32_t(pos(u) - 4));
    x86::x_test_rr(p, W32, RDX, RDX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    flicken_hier(u, ohne_karte);
    flicken_hier(u, nie);
    flicken_hier(u, nie_eigen);
}

}  // namespace

void schluessel_finden(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf& fehl) {
    Puf& p = u.code;
    uint64_t ohne[SONDE_OHNE];
    const uint64_t probe = sonde_anfang(u, obj, key, ohne);
    for (uint64_t f : ohne) liste_an(u, fehl, uint32_t(f));
    mov_rr(u, RDX, R11);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    x86::x_lea(p, W64, RCX, mem_index(R8, RDX, 1, M_SLOTS));
    mov_rm(u, RDX, m(RCX, 0));
    cmp_rr(u, RDX, kreg);
    uint64_t da = jcc_feld(u, CC_E);
    test_rr(u, RDX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    sonde_weiter(u, probe);
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, da);
    x86::x_lea(p, W64, RCX, m(RCX, 8));
}

void platz_lauf_sonde(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer) {
    CpBuf fehl;
    mem::cp_init(fehl);
    platz_lauf(u, key, slot, leer, &fehl);
    const uint64_t da = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    fehl.len = 0;
    x86::x_mov_r_imm(u.code, W64, RSI, int64_t(key));
    schluessel_finden(u, RAX, RSI, key, fehl);
    const uint64_t gefunden = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    wache_jmp(u);
    flicken_hier(u, da);
    flicken_hier(u, gefunden);
}

namespace {

constexpr int32_t MK_EMPF = 24;
constexpr int32_t MK_VER = 32 + 24;
constexpr int32_t MK_E = 32;

}  // namespace

void merk_fuellen(JitUnit& u, uint64_t merk, uint32_t b) {
    if (u.geteilt) mov_rm(u, RDI, m(RSP, G_MERK));
    else x86::x_mov_r_imm(u.code, W64, RDI, int64_t(merk));
    for (int32_t i = int32_t(MERK_WEGE) - 2; i >= 0; i--) {
        for (int32_t w = 0; w < 3; w++) {
            mov_rm(u, R9, m(RDI, MK_E * i + 8 * w));
            mov_mr(u, m(RDI, MK_E * (i + 1) + 8 * w), R9);
        }
    }
    if (u.geteilt) mov_rm(u, R11, m(RSP, G_EMPF));
    else lade(u, R11, b);
    mov_mr(u, m(RDI, MK_EMPF), R11);
    mov32_rm(u, R9, m(R11, O_VER));
    mov_mr(u, m(RDI, MK_VER), R9);
    mov_rm(u, R11, m(R11, O_PROTO));
    mov_mr(u, m(RDI, MK_PROTO), R11);
    merk_epoche(u, R9);
    mov_mr(u, m(RDI, MK_STEMPEL), R9);
    mov_mr(u, m(RDI, MK_PROP), RCX);
}

void proto_fest(JitUnit& u, uint32_t d, uint32_t key, uint32_t w7, CpBuf& fehl, uint64_t merk, uint32_t b) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const uint32_t tiefe = w7 & 15, eintrag = (w7 >> 4) - 1;
    const int32_t disp = int32_t(32 * eintrag);
    mov_rr(u, R10, RAX);
    x86::x_mov_r_imm(p, W64, RSI, int64_t(key));
    for (uint32_t i = 0; i < tiefe; i++) {
        schluessel_fehlt_ruf(u, R10, key, fehl);
        mov_rm(u, R10, m(R10, O_PROTO));
        test_rr(u, R10);
        nein(CC_E);
        if (key != uint32_t(k(K_LENGTH))) {
            prototyp_klasse_weit(u, R10);
            nein(CC_A);
        } else {
            x86::x_test_m_imm(p, W8, m(R10, O_CLS), ~int64_t(val::CLS_FUNCTION));
            nein(CC_NE);
        }
        x86::x_test_m_bits(p, m(R10, O_FLAGS), uint32_t(FLAG_KEIN_IC));
        nein(CC_NE);
        if (merk != 0) x86::alu_m_imm(p, ALU_OR, W32, m(R10, O_FLAGS), int64_t(val::OBJ_WATCHED));
    }
    mov_rm(u, R8, m(R10, O_PROPS));
    test_rr(u, R8);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(R8, M_CAP), int64_t(eintrag));
    nein(CC_BE);
    cmp_mr(u, m(R8, M_SLOTS + disp), RSI);
    nein(CC_NE);
    x86::x_test_m_imm(p, W8, m(R8, M_SLOTS + disp + 8 + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    if (merk != 0) {
        x86::x_lea(p, W64, RCX, m(R8, M_SLOTS + disp + 8));
        merk_fuellen(u, merk, b);
    }
    mov_rm(u, RAX, m(R8, M_SLOTS + disp + 8 + P_VALUE));
    speichere(u, d, RAX);
}

Mem merk_wort(const JitUnit& u, uint64_t merk, int32_t off) {
    return merk_direkt(u, merk) ? fest_direkt_mem(u, merk + uint64_t(off)) : m(R8, off);
}

void merk_eintrag(JitUnit& u, uint32_t d, uint64_t merk, int32_t i, CpBuf& fehl) {
    cmp_mr(u, merk_wort(u, merk, MK_E * i + MK_STEMPEL), RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, merk_wort(u, merk, MK_E * i + MK_PROP));
    mov_rm(u, RAX, m(RAX, P_VALUE));
    speichere(u, d, RAX);
}

namespace {

// The receiver in RAX at its version R10D, whose own key bits leave the key open: a probe of its
// table proves the lack, then a hit of the first entry makes the receiver at that version the
// entry's; another prototype goes on at `andere`, the entries' ways, with RCX its prototype and
// RSI the epoch. Misses jump to fields added to `fehl`; a hit ends with register d = the value.
void merk_sonde(JitUnit& u, uint32_t d, uint32_t key, uint64_t merk, uint64_t andere, CpBuf& fehl) {
    const bool direkt = merk_direkt(u, merk);
    schluessel_fehlt(u, RAX, KEIN_REG, key, &fehl, true);
    mov_rm(u, RCX, m(RAX, O_PROTO));
    if (!direkt) x86::x_mov_r_imm(u.code, W64, R8, int64_t(merk));
    merk_epoche(u, RSI);
    cmp_mr(u, merk_wort(u, merk, MK_PROTO), RCX);
    flicken(u, jcc_feld(u, CC_NE), andere);
    mov_mr(u, merk_wort(u, merk, MK_EMPF), RAX);
    mov_mr(u, merk_wort(u, merk, MK_VER), R10);
    merk_eintrag(u, d, merk, 0, fehl);
}

// The cold part of proto_merk: the entries past the first, and a receiver whose own key bits
// leave the key open (one of many keys), which would need a probe of its table: the first entry's
// receiver at its version (R10D, which the probe leaves) lacks the key still. Each hit ends in
// heim(); the misses jump to fields added to `fehl`.
template <class F>
void merk_kalt(JitUnit& u, uint32_t d, uint32_t key, uint64_t merk, const uint32_t (&kalt)[2], CpBuf& fehl, F heim) {
    Puf& p = u.code;
    const bool direkt = merk_direkt(u, merk);
    flicken_hier(u, kalt[1]);
    rax_vergessen(u);
    const uint64_t andere = pos(u);
    for (int32_t i = 1; i < int32_t(MERK_WEGE); i++) {
        cmp_mr(u, merk_wort(u, merk, MK_E * i + MK_PROTO), RCX);
        const uint64_t weiter = jcc_feld(u, CC_NE);
        merk_eintrag(u, d, merk, i, fehl);
        heim();
        flicken_hier(u, weiter);
    }
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, kalt[0]);
    rax_vergessen(u);
    if (!direkt) x86::x_mov_r_imm(p, W64, R8, int64_t(merk));
    mov32_rm(u, R10, m(RAX, O_VER));
    cmp_mr(u, merk_wort(u, merk, MK_EMPF), RAX);
    const uint64_t fremd = jcc_feld(u, CC_NE);
    x86::rm(p, 0x3B, W32, R10, merk_wort(u, merk, MK_VER));  // CMP R10D, [version]
    const uint64_t veraltet = jcc_feld(u, CC_NE);
    merk_epoche(u, RSI);
    cmp_mr(u, merk_wort(u, merk, MK_STEMPEL), RSI);
    const uint64_t alt = jcc_feld(u, CC_NE);
    mov_rm(u, RAX, merk_wort(u, merk, MK_PROP));
    mov_rm(u, RAX, m(RAX, P_VALUE));
    speichere(u, d, RAX);
    heim();
    for (uint64_t f : {fremd, veraltet, alt}) flicken_hier(u, f);
    merk_sonde(u, d, key, merk, andere, fehl);
    heim();
}

}  // namespace

void jit_proto_inline(uint32_t v) { g_proto_inline = v; }
void jit_add_inline(uint32_t v) { g_add_inline = v; }

// A shared routine's return with R 1 (a hit) or 0 (the site's guard or slow path), its frame
// dropped.
void routine_zurueck(JitUnit& u, uint32_t r, bool treffer) {
    Puf& p = u.code;
    if (treffer) x86::x_mov_r_imm(p, W32, r, 1);
    else x86::alu_rr(p, ALU_XOR, W32, r, r);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, G_RAHMEN);
    x86::x_ret(p);
}

// The guards a routine added since the mark wachen jump here.
void wachen_hier(JitUnit& u, uint64_t wachen) {
    for (uint64_t i = wachen; i < u.wachen.len; i++) flicken_hier(u, u.wachen.ptr[i]);
    u.wachen.len = wachen;
}

// The property key bit of R9D as prop_key_bit makes it, bit ((key >> 1) * PROP_KEY_MIX) >> 27
// in 32 bits, into the frame's G_BIT, and its own bit as prop_own_bit makes it into G_EIGEN (RCX
// and RDX used).
void schluessel_bit(JitUnit& u) {
    Puf& p = u.code;
    x86::x_mov_rr(p, W32, RCX, R9);
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 1);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(val::PROP_KEY_MIX));
    x86::x_imul_rr(p, W32, RCX, RDX);
    // The product waits in G_BIT while the own bit, from its bits 22-26 (a 32-bit shift takes
    // the count's low five bits), goes into G_EIGEN.
    x86::rm(p, 0x89, W32, RCX, m(RSP, G_BIT));
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 22);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_shl_cl(p, W32, RDX);
    x86::rm(p, 0x89, W32, RDX, m(RSP, G_EIGEN));
    mov32_rm(u, RCX, m(RSP, G_BIT));
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 27);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_shl_cl(p, W32, RDX);
    x86::rm(p, 0x89, W32, RDX, m(RSP, G_BIT));
}

uint32_t weg_naechst(const JitUnit& u, WegLauf& l, uint32_t schluessel) {
    for (; l.e + 1 < u.weg_stubs.len; l.e += 2) {
        const uint32_t k = u.weg_stubs.ptr[l.e];
        if ((k & WEG_KALT) != l.art || k < schluessel) continue;
        if (k > schluessel) return 0;
        l.e += 2;
        return u.weg_stubs.ptr[l.e - 1];
    }
    return 0;
}

bool weg_steigend(const JitUnit& u) {
    uint32_t zuletzt[2] = {0, WEG_KALT};
    for (uint64_t e = 0; e + 1 < u.weg_stubs.len; e += 2) {
        const uint32_t k = u.weg_stubs.ptr[e];
        uint32_t& z = zuletzt[(k & WEG_KALT) != 0 ? 1 : 0];
        if (k < z) return false;
        z = k;
    }
    return true;
}

void kalt_bloecke(JitUnit& u) {
    const uint64_t akt = u.akt;
    WegLauf weg = {0, WEG_KALT};
    for (uint64_t i = 0; i + 2 <= u.kalt_liste.len;) {
        const uint32_t* r = u.kalt_liste.ptr + i;
        const uint32_t art = r[0], n = r[1];
        if (i + 5 + n + KALT_WERTE > u.kalt_liste.len) break;
        // A block entered with RAX a register whose store was left out: every entry writes it
        // to the register's word first, then goes on to where it landed.
        while (const uint32_t t1 = weg_naechst(u, weg, WEG_KALT | uint32_t(i))) {
            for (uint32_t f = 0; f < n; f++) {
                if (r[2 + f] == 0) continue;
                rax_vergessen(u);
                flicken_hier(u, r[2 + f]);
                x86::rm(u.code, 0x89, W64, RAX, reg_mem(t1 - 1));
                u.kalt_liste.ptr[i + 2 + f] = uint32_t(jmp_feld(u));
            }
        }
        i += 5 + n + KALT_WERTE;
        if (n == 0) continue;
        const uint32_t* w = r + 5 + n;
        // A global read's block has two entries: its first w[3] fields the cell's refill, the
        // rest the routine.
        const uint32_t n_erst = art == KALT_NAME_ZELLE && w[3] < n     ? w[3]
                                : art == KALT_ZAHL                      ? (w[4] != 0 ? 1 : 0)
                                : art == KALT_GETP_PROTO || art == KALT_MERK_WEGE ? 0
                                                                        : n;
        rax_vergessen(u);
        for (uint32_t f = 0; f < n; f++)
            if (r[2 + f] == KALT_MARKE) u.fehler = 1;  // cannot happen: the class block came first
        if (u.fehler != 0) break;
        for (uint32_t f = 0; f < n_erst; f++) flicken_hier(u, r[2 + f]);
        rax_vergessen(u);
        const uint32_t zurueck = r[2 + n], stub = r[3 + n];
        u.akt = r[4 + n];
        // Back behind the instruction's code, RAX as a left-out load there wants it.
        auto heim = [&] {
            const uint32_t rax = rax_marke(u, zurueck);
            if (rax != 0) lade(u, RAX, rax - 1);
            flicken(u, jmp_feld(u), zurueck);
            rax_vergessen(u);
        };
        // A read that proves its receiver for later accesses: a way on but its hit proves the table
        // again (a table, of the size a later access takes) or leaves the code; the ways of a
        // receiver the class test turns away leave it.
        auto heim_lesen = [&] {
            if (beleg_kandidat(u, u.akt) == 0 || !strecke_raus(u, u.akt, u.akt + 2)) heim();
        };
        auto tafel_beweisen = [&](uint32_t b) {
            if (beleg_kandidat(u, u.akt) == 0 || !strecke_hier(u, u.akt)) {
                heim();
                return;
            }
            const uint32_t groesse = beleg_bedarf(u, u.akt);
            lade(u, RAX, b);
            mov_rm(u, RCX, m(RAX, O_PROPS));
            test_rr(u, RCX);
            const uint64_t ohne = jcc_feld(u, CC_E);
            uint64_t klein = 0;
            if (groesse != 0 && groesse - 1 >= val::PROP_MAP_FIRST) {
                x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(groesse - 1));
                klein = jcc_feld(u, CC_BE);
            }
            heim();
            flicken_hier(u, ohne);
            if (klein != 0) flicken_hier(u, klein);
            if (!strecke_raus(u, u.akt, u.akt + 2)) heim();
        };
        if (art == KALT_GETP_SONDE || art == KALT_GETP_LEER || art == KALT_GETP_PROTO) {
            if (art == KALT_GETP_PROTO) {
                const uint64_t merk = u.merk_block + MERK_BYTES * (w[4] - 1);
                CpBuf fehl;
                mem::cp_init(fehl);
                const uint32_t wege[2] = {r[2], r[3]};
                merk_kalt(u, w[0], w[2], merk, wege, fehl, heim);
                for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
                fehl.len = 0;
                for (uint32_t f = 2; f < n; f++) flicken_hier(u, r[2 + f]);
                rax_vergessen(u);
                proto_fest(u, w[0], w[2], w[5], fehl, merk, w[1]);
                heim();
                for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
                mem::cp_free(fehl);
                rax_vergessen(u);
            }
            if (art != KALT_GETP_LEER) {
                uint64_t leer = 0;
                platz_lauf_sonde(u, w[2], w[3], &leer);
                getp_wert(u, w[0], RCX, 0);
                tafel_beweisen(w[1]);
                flicken_hier(u, leer);
            }
            const uint64_t merk = w[4] != 0 ? u.merk_block + MERK_BYTES * (w[4] - 1) : 0;
            getp_leer(u, w[0], w[1], w[2], w[3], merk);
            tafel_beweisen(w[1]);
        } else if (art == KALT_OHNE_SCHLUESSEL) {
            schluessel_fehlt(u, RAX, KEIN_REG, w[0], nullptr, true);
            heim();
        } else if (art == KALT_MERK_WEGE) {
            CpBuf fehl;
            mem::cp_init(fehl);
            const uint32_t wege[2] = {r[2], r[3]};
            merk_kalt(u, w[0], w[2], u.merk_block + MERK_BYTES * (w[4] - 1), wege, fehl, heim);
            for (uint64_t f = 0; f < fehl.len; f++) flicken(u, fehl.ptr[f], w[5]);
            mem::cp_free(fehl);
        } else if (art == KALT_SETP_RUF) {
            setp_ruf(u, RCX, int32_t(w[3]));
            heim();
        } else if (art == KALT_SETP_ATTR) {
            setp_attr(u, w[1], int32_t(w[3]));
            heim();
        } else if (art == KALT_SETP_SONDE) {
            platz_lauf_sonde(u, w[1], w[2], nullptr);
            setp_pruefen(u, w[0], RCX, 0);
            const uint64_t ruf = schranke_schnell(u, RCX, P_VALUE, RSI);
            heim();
            flicken_hier(u, ruf);
            setp_ruf(u, RCX, 0);
            heim();
        } else if (art == KALT_GETI_TA) {
            const uint8_t weiter = u.xmm_weiter, fern = u.xmm_fern;
            u.xmm_weiter = false;
            u.xmm_fern = w[1] != 0;
            geti_ta(u, w[0]);
            u.xmm_weiter = weiter;
            u.xmm_fern = fern;
            heim();
        } else if (art == KALT_SETI_TA) {
            if (w[2] != 0) speicher_ruf(u, w[0], ZAHL_ANHAENGEN);
            else seti_ta(u, w[0]);
            heim();
        } else if (art == KALT_NAME_WEG) {
            // The local read's way memo, its refill, and the routine last.
            const uint64_t memo = u.namen_block + NAMEN_BYTES * w[4];
            CpBuf voll, fehl;
            mem::cp_init(voll);
            mem::cp_init(fehl);
            name_memo_lesen(u, w[0], w[3], memo, voll);
            heim();
            for (uint64_t i = 0; i < voll.len; i++) flicken_hier(u, voll.ptr[i]);
            name_weg_fuellen(u, w[0], w[3], w[1], memo, NAME_WEG_STUFEN, fehl);
            heim();
            for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
            mem::cp_free(voll);
            mem::cp_free(fehl);
        } else if (art == KALT_NAME_ZELLE) {
            // RDI the memo and R8D the present odd stamp, as the site's cell test left them (or
            // RDI loaded here): the refilled cell is read where the site reads it.
            if (w[5] != 0) x86::x_mov_r_imm(u.code, W64, RDI, int64_t(u.namen_block + w[5] - 1));
            x86::x_mov_r_imm(u.code, W32, R10, int64_t(ic_off(w[2], 0)));
            routine_rufen(u, u.zell_rufe);
            flicken(u, jcc_feld(u, CC_E), w[4]);
            for (uint32_t f = n_erst; f < n; f++) flicken_hier(u, r[2 + f]);
            rax_vergessen(u);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
        } else if (art == KALT_ZAHL) {
            if (w[4] != 0) {
                // A zero product: 0 times a negative number is -0 (the factors' words carry their
                // signs); else back to the tagging with RAX still 0.
                lade(u, RDX, w[2]);
                x86::alu_r_m(u.code, ALU_OR, W64, RDX, reg_mem(w[3]));
                flicken(u, jcc_feld(u, CC_NS), w[4]);
            }
            // Nothing known of the operands here: the path tests what it converts. Nothing goes on
            // unboxed from it.
            uint32_t klein[KLEIN_WORTE], smi[8], zahl[8];
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) {
                klein[k] = u.klein[k];
                u.klein[k] = 0;
            }
            for (uint32_t k = 0; k < 8; k++) {
                smi[k] = u.smi_fakt[k];
                zahl[k] = u.zahl_fakt[k];
                u.smi_fakt[k] = u.zahl_fakt[k] = 0;
            }
            const uint8_t weiter = u.xmm_weiter, fern = u.xmm_fern;
            const uint32_t fern_ein = u.fern_ein;
            u.xmm_weiter = u.xmm_fern = false;
            u.fern_ein = 0;
            for (uint32_t f = n_erst; f + 1 < n; f++)
                if (r[2 + f] != 0) flicken_hier(u, r[2 + f]);
            rax_vergessen(u);
            lade(u, RAX, w[2]);
            lade(u, RCX, w[3]);
            if (r[1 + n] != 0) flicken_hier(u, r[1 + n]);
            zahl_rechnen(u, w[0] == ZAHL_ADD ? SD_ADD : w[0] == ZAHL_SUB ? SD_SUB : SD_MUL, w[1], w[2], w[3], true);
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) u.klein[k] = klein[k];
            for (uint32_t k = 0; k < 8; k++) {
                u.smi_fakt[k] = smi[k];
                u.zahl_fakt[k] = zahl[k];
            }
            u.xmm_weiter = weiter;
            u.xmm_fern = fern;
            u.fern_ein = fern_ein;
            heim();
        } else if (art == KALT_GETP_TEXT) {
            // RAX a reference to a record that is no object: a string reads the method from the
            // realm's String.prototype, as the executor's string method read does.
            Puf& p = u.code;
            x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
            wache(u, CC_NE);
            mov_rm(u, RCX, m(R13, R_PROTOS));
            test_rr(u, RCX);
            wache(u, CC_E);
            x86::alu_m_imm(p, ALU_CMP, W32, m(RCX, V_LEN), int64_t(val::PROTO_STRING));
            wache(u, CC_BE);
            mov32_rm(u, RDX, m(RCX, V_HEAD));
            mov_rm(u, RCX, m(RCX, V_DATA));
            mov_rm(u, RCX, mem_index(RCX, RDX, 8, int32_t(8 * val::PROTO_STRING)));
            test_rr(u, RCX);
            wache(u, CC_E);
            x86::x_test_m_bits(p, m(RCX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            wache(u, CC_NE);
            eigen_am_platz(u, RCX, w);
            heim_lesen();
        } else if (art == KALT_GETP_NATIV) {
            // RAX an object without FLAG_KEIN_IC (a lazy built-in has it: its props word is no
            // table then), of a class the caches leave out: a built-in function's own entry at
            // the platz, as the executor's own probe reads it.
            Puf& p = u.code;
            x86::alu_m_imm(p, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_NATIVE));
            wache(u, CC_NE);
            eigen_am_platz(u, RAX, w);
            heim_lesen();
        } else if (art == KALT_KLASSE) {
            x86::x_test_m_bits(u.code, m(RAX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            wache(u, CC_NE);
            x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_REGEXP));
            if (w[0] == 0) {
                wache(u, CC_NE);
            } else {
                const uint32_t feld = uint32_t(jcc_feld(u, CC_NE));
                // The mark is the first behind this record: its instruction's records come next.
                bool gesetzt = false;
                for (uint64_t j = i; j + 2 <= u.kalt_liste.len && !gesetzt;) {
                    uint32_t* s = u.kalt_liste.ptr + j;
                    if (j + 5 + s[1] + KALT_WERTE > u.kalt_liste.len) break;
                    for (uint32_t f = 0; f < s[1] && !gesetzt; f++)
                        if (s[2 + f] == KALT_MARKE) {
                            s[2 + f] = feld;
                            gesetzt = true;
                        }
                    j += 5 + s[1] + KALT_WERTE;
                }
                if (!gesetzt) u.fehler = 1;
            }
            heim();
        } else if (art == KALT_NAME_INNEN) {
            // RAX the site's environment, which is not the global one.
            const uint32_t m_nr = w[5] & 0x7FFFFFFFu;
            const uint64_t memo = m_nr != 0 ? u.namen_block + NAMEN_BYTES * (m_nr - 1) : 0;
            CpBuf fehl;
            mem::cp_init(fehl);
            if ((w[5] & 0x80000000u) != 0) global_weg_lesen(u, w[0], w[2], w[1], w[4], memo, fehl);
            else if (w[4] != NAME_KEIN_SLOT) global_lex_innen_lesen(u, w[0], w[4], w[1], w[3] >> 8, fehl);
            else global_innen_lesen(u, w[0], w[2], w[1], w[3], w[3] >> 8, memo, fehl);
            heim();
            for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
            rax_vergessen(u);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
            mem::cp_free(fehl);
        } else if (art == KALT_ZELLEN) {
            x86::x_mov_r_imm(u.code, W64, RDI, int64_t(uint64_t(w[0]) | uint64_t(w[1]) << 32));
            x86::x_mov_r_imm(u.code, W64, RSI, int64_t(uint64_t(w[2]) | uint64_t(w[3]) << 32));
            ruf_eintrag(u, K_ZELLEN);
            x86::x_test_rr(u.code, W32, RAX, RAX);
            wache(u, CC_E);
            heim();
        } else if (art == KALT_TA_LAENGE) {
            // RAX the typed array, as the site's tests left it.
            routine_rufen(u, u.ta_rufe);
            x86::x_test_rr(u.code, W32, RDX, RDX);
            wache(u, CC_E);
            laenge_speichern(u, w[0]);
            heim();
        } else {
            name_ruf(u, w[0], w[1], w[2]);
            heim();
        }
        for (uint64_t g = 0; g < u.wachen.len; g++) {
            liste_an(u, u.stub_fix, u.wachen.ptr[g]);
            liste_an(u, u.stub_fix, stub);
        }
        u.wachen.len = 0;
    }
    u.akt = akt;
}

}  // namespace jit
