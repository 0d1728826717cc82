// The JIT's inline name stores and environment slots: writes of a name through the cache, the
// direct slot reads and writes, and the this value.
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

// Stores RSI into the Prop in RDI: inline when the fast barrier is there, else the executor's.
void prop_setzen(JitUnit& u) {
    uint64_t ende = 0;
    if (k(K_GC_STATUS) != 0) {
        uint64_t langsam = schranke_schnell(u, RDI, P_VALUE, RSI);
        ende = jmp_feld(u);
        flicken_hier(u, langsam);
    }
    ruf_eintrag(u, K_PROP_SETZEN);
    if (ende != 0) flicken_hier(u, ende);
}

// RAX = the frame's environment; guards unless it is non-null with slot s (below 4) in use,
// holding key, and with flags AND maske equal to soll.
void slot_pruefen(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    wache(u, CC_E);
    if (!inline_schluessel_reicht(key)) {
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(s));
        wache(u, CC_BE);
    }
    schluessel_cmp(u, m(RAX, E_KEY0 + int32_t(8 * s)), key);
    wache(u, CC_NE);
    mov_rm(u, RCX, m(RAX, E_FLAGS0 + int32_t(8 * s)));
    x86::alu_r_imm(u.code, ALU_AND, W32, RCX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, int64_t(soll));
    wache(u, CC_NE);
}

constexpr uint32_t B_MUT = uint32_t(val::BIND_MUTABLE);

// dst = word `wort` of slot 4 + i of the environment in RAX; guards when the environment has
// no such slot. Uses RDI.
void mehr_fest(JitUnit& u, uint32_t i, uint32_t wort, uint32_t dst) {
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
    wache(u, CC_BE);
    mov_rm(u, RDI, m(RAX, E_MORE));
    mov_rm(u, dst, m(RDI, int32_t(8 * (val::ENV_MORE_WORDS * i + wort))));
}

// dst = the address of the value word of slot 4 + i of the environment in RAX; guards as
// mehr_fest does. Uses RDI.
void mehr_platz(JitUnit& u, uint32_t i, uint32_t dst) {
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
    wache(u, CC_BE);
    mov_rm(u, RDI, m(RAX, E_MORE));
    x86::x_lea(u.code, W64, dst, m(RDI, int32_t(8 * (val::ENV_MORE_WORDS * i + ME_VAL))));
}

// slot_pruefen for a slot s from 4, held in the environment's slots record: its key proves the slot
// number as an inline key does. RAX = the environment on fall-through.
void weit_pruefen(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    wache(u, CC_E);
    mehr_fest(u, s - 4, ME_KEY, RCX);
    if (key <= 0x7FFFFFFFu) {
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(key));
    } else {
        x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
        cmp_rr(u, RCX, RDX);
    }
    wache(u, CC_NE);
    mehr_fest(u, s - 4, ME_FLAGS, RCX);
    x86::alu_r_imm(u.code, ALU_AND, W32, RCX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, int64_t(soll));
    wache(u, CC_NE);
}

// Stores register wert into the word at basis + disp through the collector's barrier: inline
// while no collection phase is active (with the fast barrier there), else through the call path
// that `ruf` emits. R8 and R9 are spent.
template <class F>
void wort_setzen(JitUnit& u, uint32_t basis, int32_t disp, uint32_t wert, F ruf) {
    uint64_t ende = 0;
    if (k(K_GC_STATUS) != 0) {
        uint64_t langsam = schranke_schnell(u, basis, disp, wert);
        ende = jmp_feld(u);
        flicken_hier(u, langsam);
    }
    ruf();
    if (ende != 0) flicken_hier(u, ende);
}

// RAX = the environment `EDI` (1 or more) levels above RAX, as the executor's skip finds it
// (with `beobachten` every level passed becomes watched, for a way memo filled after the walk):
// every environment passed is of an even kind (no binding object's) and, by its key bits, has no
// binding of the key. A
// key bit set by another key is passed, as the executor passes it, when the site's memo (cache
// slot `slot`, 0 none) holds that environment at its present slot count, for the first four such
// environments; else it fails. A failure is a guard, or with `fehl`
// a jump added there. RSI, R8, R9, R10 and R11 are spent; RDI ends at 0.
void tiefe_gehen(JitUnit& u, uint32_t key, CpBuf* fehl, uint32_t slot, bool beobachten = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) {
        if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(interp::NAME_DEPTH_LIMIT));
    nein(CC_A);
    if (u.geteilt) {
        // The key bit as env_key_bit makes it, bit (key x 0x9E3779B97F4A7C15) >> 58; RCX kept.
        mov_rr(u, R11, RCX);
        mov_rm(u, R8, m(RSP, G_KEY));
        konst_op(u, 0x9E3779B97F4A7C15ull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R8, x); });  // IMUL R8, [x]
        x86::shift_r_imm(p, EXT_SHR, W64, R8, 58);
        x86::x_mov_rr(p, W32, RCX, R8);
        x86::x_mov_r_imm(p, W32, R8, 1);
        x86::x_shl_cl(p, W64, R8);
        mov_rr(u, RCX, R11);
    } else {
        x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    }
    if (slot != 0 && k(K_BC_SKIP) != 0) x86::alu_rr(p, ALU_XOR, W32, R9, R9);
    const uint64_t schleife = pos(u);
    // An environment of an odd kind (a binding object's) is not passed, as the executor's way
    // out does not pass it, whether its object is set yet or not.
    static_assert((val::ENV_OBJECT & 1) == 1 && (val::ENV_GLOBAL & 1) == 1 && (val::ENV_FUNCTION & 1) == 0 &&
                      (val::ENV_DECLARATIVE & 1) == 0,
                  "the kinds with binding objects are the odd ones");
    x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);
    nein(CC_NE);
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const bool merken = slot != 0 && k(K_BC_SKIP) != 0;
    uint64_t bit_gesetzt = 0;
    if (merken) bit_gesetzt = jcc_feld(u, CC_NE);
    else nein(CC_NE);
    const uint64_t weiter = pos(u);
    if (beobachten) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
    mov_rm(u, RAX, m(RAX, E_PARENT_W));
    test_rr(u, RAX);
    nein(CC_E);
    x86::alu_r_imm(p, ALU_SUB, W32, RDI, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    if (!merken) return;
    uint64_t ende = jmp_feld(u);
    // The key bit is set: the memo entry of the site's R9-th such environment (four per site,
    // direct-mapped by the executor's slot number, slot - 1) must hold this one at its slot count.
    flicken_hier(u, bit_gesetzt);
    x86::alu_r_imm(p, ALU_CMP, W32, R9, int64_t(bc::SKIP_MEMO_SITE));
    nein(CC_AE);
    const uint64_t erster = (uint64_t(slot - 1) * bc::SKIP_MEMO_SITE) % bc::SKIP_MEMO_SIZE;
    mov_rm(u, R10, bc_zustand());
    x86::x_mov_rr(p, W32, R11, R9);
    x86::shift_r_imm(p, EXT_SHL, W64, R11, 4);
    x86::alu_rr(p, ALU_ADD, W64, R10, R11);
    if (u.geteilt) {
        // The site's first entry: ((slot - 1) * 4) modulo the memo's size.
        mov_rm(u, R11, m(RSP, G_SLOT));
        x86::alu_r_imm(p, ALU_SUB, W64, R11, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, R11, 2);
        x86::alu_r_imm(p, ALU_AND, W32, R11, int64_t(bc::SKIP_MEMO_SIZE - 1));
        x86::shift_r_imm(p, EXT_SHL, W64, R11, 4);
        x86::alu_rr(p, ALU_ADD, W64, R10, R11);
        x86::alu_r_imm(p, ALU_ADD, W64, R10, int64_t(ko(K_BC_SKIP)));
    } else x86::x_lea(p, W64, R10, m(R10, int32_t(ko(K_BC_SKIP) + erster * sizeof(bc::BcSkipMemo))));
    cmp_mr(u, m(R10, SM_ENV), RAX);
    nein(CC_NE);
    if (u.geteilt) {
        mov_rm(u, R11, m(RSP, G_SLOT));
        x86::rm(p, 0x39, W32, R11, m(R10, SM_SLOT));  // CMP [slot], R11D
    } else {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R10, SM_SLOT), int64_t(slot));
    }
    nein(CC_NE);
    // The slot count: inline slots and those from 4.
    mov_rm(u, R11, m(RAX, E_INLINE_N));
    mov32_rm(u, RSI, m(RAX, E_MORE_N));
    x86::alu_rr(p, ALU_ADD, W64, R11, RSI);
    mov32_rm(u, RSI, m(R10, SM_COUNT));
    cmp_rr(u, R11, RSI);
    nein(CC_NE);
    x86::alu_r_imm(p, ALU_ADD, W32, R9, 1);
    flicken(u, jmp_feld(u), weiter);
    flicken_hier(u, ende);
}

}  // namespace

void global_tief(JitUnit& u, uint32_t slot, uint32_t key, CpBuf& fehl, bool schreiben, uint32_t wert) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 1);
    nein(CC_A);  // neither form 1 nor form 2
    x86::shift_r_imm(p, EXT_SHR, W32, RDI, 8);
    nein(CC_E);
    tiefe_gehen(u, key, &fehl, slot);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t form2 = jcc_feld(u, CC_NE);
    // Form 1: the global object as cached, at its shape version; its Prop a data property.
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    nein(CC_E);
    x86::rm(p, 0x3B, W64, RSI, m(RDX, ic_off(slot, 0)));
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    nein(CC_E);
    mov_rm(u, RDI, m(RSI, P_ATTRS));
    if (schreiben) {
        x86::alu_r_imm(p, ALU_AND, W32, RDI, int64_t(val::ATTR_WRITABLE | val::ATTR_ACCESSOR));
        x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(val::ATTR_WRITABLE));
        nein(CC_NE);
        lade(u, RDX, wert);
        wort_setzen(u, RSI, P_VALUE, RDX, [&] {
            mov_rr(u, RDI, RSI);
            mov_rr(u, RSI, RDX);
            ruf_eintrag(u, K_PROP_SETZEN);
        });
    } else {
        x86::x_test_r_imm(p, W32, RDI, int64_t(val::ATTR_ACCESSOR));
        nein(CC_NE);
        mov_rm(u, RSI, m(RSI, P_VALUE));
    }
    uint64_t ende = jmp_feld(u);
    // Form 2: a slot among the global environment's first four, initialised (for a store also
    // mutable) and not mapped.
    flicken_hier(u, form2);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
    nein(CC_AE);
    x86::rm(p, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
    nein(CC_AE);
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    const uint32_t soll = schreiben ? B_INIT | B_MUT : B_INIT;
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(soll | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(soll));
    nein(CC_NE);
    if (schreiben) {
        lade(u, RDX, wert);
        x86::x_lea(p, W64, RSI, mi(RAX, RCX, E_VAL0));
        wort_setzen(u, RSI, 0, RDX, [&] {
            mov_rr(u, RDI, RAX);
            mov_rr(u, RSI, RCX);
            ruf_eintrag(u, K_ENV_SETZEN);
        });
    } else {
        mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    }
    flicken_hier(u, ende);
}

void name_art3(JitUnit& u, uint32_t slot, uint32_t key, uint32_t maske, uint32_t soll, uint64_t* andere,
               uint64_t* weit, bool beobachten) {
    Puf& p = u.code;
    test_rr(u, RAX);
    wache(u, CC_E);
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::x_mov_rr(p, W32, RDI, RCX);
    x86::alu_r_imm(p, ALU_AND, W32, RCX, 0xFF);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 3);
    if (andere != nullptr) *andere = jcc_feld(u, CC_NE);
    else wache(u, CC_NE);
    // A binding further out (word 7 bits 8-15: the depth).
    x86::shift_r_imm(p, EXT_SHR, W32, RDI, 8);
    uint64_t hier = jcc_feld(u, CC_E);
    tiefe_gehen(u, key, nullptr, slot, beobachten);
    flicken_hier(u, hier);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    x86::alu_r_imm(u.code, ALU_SUB, W64, RCX, 1);
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
    if (weit != nullptr) *weit = jcc_feld(u, CC_AE);
    else wache(u, CC_AE);
    if (!inline_schluessel_reicht(key)) {
        x86::rm(u.code, 0x3B, W64, RCX, m(RAX, E_INLINE_N));  // CMP RCX, inline_n
        wache(u, CC_AE);
    }
    schluessel_laden(u, RDX, key);
    x86::rm(u.code, 0x3B, W64, RDX, mi(RAX, RCX, E_KEY0));
    wache(u, CC_NE);
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    x86::alu_r_imm(u.code, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RSI, int64_t(soll));
    wache(u, CC_NE);
}

void mehr_index_platz(JitUnit& u, uint32_t wort, CpBuf& fehl) {
    mov32_rm(u, RSI, m(RAX, E_MORE_N));
    cmp_rr(u, RCX, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_AE)));
    x86::x_lea(u.code, W64, RSI, mem_index(RCX, RCX, 2, 0));
    mov_rm(u, RDI, m(RAX, E_MORE));
    x86::x_lea(u.code, W64, RSI, mi(RDI, RSI, int32_t(8 * wort)));
}

void name_art3_weit(JitUnit& u, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& fehl) {
    x86::alu_r_imm(u.code, ALU_SUB, W64, RCX, 4);
    mehr_index(u, ME_KEY, RDX, fehl);
    schluessel_laden(u, R8, key);
    cmp_rr(u, RDX, R8);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mehr_index(u, ME_FLAGS, RDX, fehl);
    x86::alu_r_imm(u.code, ALU_AND, W32, RDX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, int64_t(soll));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
}

// Register b into slot s of the site's own environment, the slot mutable, initialised and not
// mapped to an arguments object; anything else jumps to a field added to fehl.
static void name_direkt_setzen(JitUnit& u, uint32_t b, uint32_t s, uint32_t key, CpBuf& fehl) {
    const NameOrt o = name_direkt_ort(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, fehl);
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, m(o.basis, o.wert));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

// Register b into slot s of the environment the site's way memo holds, when the memo was proved
// from the site's present environment under the present stamp; the slot's flags are tested each
// time (dead zone, const, mapped parameter). Misses jump to fields added to fehl.
static void name_memo_setzen(JitUnit& u, uint32_t b, uint32_t s, uint64_t memo, CpBuf& fehl) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    name_memo_halter(u, memo, fehl);
    uint32_t basis = RAX;
    int32_t flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s >= 4) {
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        flags = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_VAL));
    }
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MUT | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT | B_MUT));
    nein(CC_NE);
    lade(u, RDX, b);
    x86::x_lea(p, W64, RSI, m(basis, wert));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

// A local binding whose slot the cache showed when the code was made (kind 3) is written there
// first: in the site's own environment directly, further out through the site's way memo, which
// the walk below fills. The rest of the site as before.
void g_stname(JitUnit& u, uint32_t b, uint32_t slot, uint32_t key) {
    const uint32_t w7 = ic_jetzt(u, slot, 7), w6 = ic_jetzt(u, slot, 6);
    uint64_t ende_direkt = 0, memo = 0;
    const bool art3 = k(K_ENV_SETZEN) != 0 && (w7 & 0xFF) == 3 && w6 != 0 && w6 - 1 < 0x10000;
    if (art3 && (w7 >> 8) == 0) {
        CpBuf fehl;
        mem::cp_init(fehl);
        name_direkt_setzen(u, b, w6 - 1, key, fehl);
        ende_direkt = jmp_feld(u);
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
    } else if (art3 && (w7 >> 8) <= interp::NAME_DEPTH_LIMIT && u.namen_block != 0 &&
               u.namen_benutzt < u.namen_zahl) {
        memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
        *reinterpret_cast<uint64_t*>(memo) = 1;  // no environment: the memo is empty
        CpBuf fehl;
        mem::cp_init(fehl);
        name_memo_setzen(u, b, w6 - 1, memo, fehl);
        ende_direkt = jmp_feld(u);
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
    }
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    uint64_t oertlich = jcc_feld(u, CC_NE);
    // Only kind 1 has an epoch path for stores: the binding's mutability is not part of the epoch.
    uint64_t ende0 = 0;
    // A global object's property written through the memo's cell, as a read takes it.
    const uint64_t zelle = k(K_EPOCHE) != 0 && memo == 0 && !art3 && (w7 & 0xFF) == 1 && u.namen_block != 0 &&
                                   u.namen_benutzt < u.namen_zahl
                               ? u.namen_block + NAMEN_BYTES * u.namen_benutzt++
                               : 0;
    if (zelle != 0) *reinterpret_cast<uint32_t*>(zelle + NM_ZSTEMPEL) = 0;  // no stamp: the cell is empty
    if (k(K_EPOCHE) != 0) {
        uint64_t voll2 = 0, voll1 = 0, fuellen = 0, lesen = 0;
        if (zelle != 0) {
            x86::x_mov_r_imm(u.code, W64, RDI, int64_t(zelle));
            mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
            x86::rm(u.code, 0x39, W32, R8, m(RDI, NM_ZSTEMPEL));  // CMP [stamp], R8D
            fuellen = jcc_feld(u, CC_NE);
            lesen = pos(u);
            mov_rm(u, RSI, m(RDI, NM_ZELLE));
        } else {
            voll1 = name_epoche(u, slot, &voll2);
        }
        mov_rm(u, RDI, m(RSI, P_ATTRS));
        x86::x_test_r_imm(u.code, W32, RDI, int64_t(val::ATTR_WRITABLE));
        uint64_t voll3 = jcc_feld(u, CC_E);
        mov_rr(u, RDI, RSI);
        lade(u, RSI, b);
        prop_setzen(u);
        ende0 = jmp_feld(u);
        if (zelle != 0) {
            // The cell refilled from the slot's epoch path (R8D the stamp, RDI the memo).
            flicken_hier(u, fuellen);
            ic_basis(u);
            epoche_prop(u, slot, true, &voll1, &voll2);
            flicken(u, jmp_feld(u), lesen);
        }
        flicken_hier(u, voll1);
        flicken_hier(u, voll2);
        flicken_hier(u, voll3);
    }
    // Kind 1 in full, or kind 2: a mutable initialised binding among the global environment's
    // first four slots, as the executor's global store serves it.
    const uint64_t art1 = global_wache(u, slot, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, true, nullptr);
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, mi(RAX, RCX, E_VAL0));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        mov_rr(u, RSI, RCX);
        ruf_eintrag(u, K_ENV_SETZEN);
    });
    uint64_t ende_art2 = jmp_feld(u);
    global_art1(u, slot, art1, val::ATTR_WRITABLE | val::ATTR_ACCESSOR, val::ATTR_WRITABLE);
    mov_rr(u, RDI, RSI);
    lade(u, RSI, b);
    prop_setzen(u);
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, oertlich);
    uint64_t andere = 0, weit = 0;
    name_art3(u, slot, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, &andere, &weit, memo != 0);
    // An inline slot (RCX) of the environment in RAX.
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, mi(RAX, RCX, E_VAL0));
    const uint64_t setzen = pos(u);
    if (memo != 0) name_memo_fuellen(u, memo, w6 - 1);
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        mov_rr(u, RSI, RCX);
        ruf_eintrag(u, K_ENV_SETZEN);
    });
    uint64_t ende2 = jmp_feld(u);
    // A local binding from slot 4: proved by its key, its value word found in the slots record.
    flicken_hier(u, weit);
    CpBuf fehl;
    mem::cp_init(fehl);
    name_art3_weit(u, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, fehl);
    mehr_index_platz(u, ME_VAL, fehl);
    x86::alu_r_imm(u.code, ALU_ADD, W64, RCX, 4);
    lade(u, RDX, b);
    flicken(u, jmp_feld(u), setzen);
    // A global binding reached through environments further out.
    flicken_hier(u, andere);
    global_tief(u, slot, key, fehl, true, b);
    uint64_t ende3 = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, fehl.ptr[i]);
    mem::cp_free(fehl);
    flicken_hier(u, ende);
    if (ende0 != 0) flicken_hier(u, ende0);
    flicken_hier(u, ende_art2);
    flicken_hier(u, ende2);
    flicken_hier(u, ende3);
    if (ende_direkt != 0) flicken_hier(u, ende_direkt);
}

// The value goes through RAX, so that the next instruction's read of register a is left out.
void g_ldslot(JitUnit& u, uint32_t a, uint32_t s, uint32_t key) {
    if (s >= 4) {
        weit_pruefen(u, s, key, B_INIT | B_MAPPED, B_INIT);
        mehr_fest(u, s - 4, ME_VAL, RAX);
        speichere(u, a, RAX);
        return;
    }
    slot_pruefen(u, s, key, B_INIT | B_MAPPED, B_INIT);
    mov_rm(u, RAX, m(RAX, E_VAL0 + int32_t(8 * s)));
    speichere(u, a, RAX);
}

void g_stslot(JitUnit& u, uint32_t s, uint32_t b, uint32_t key) {
    if (s >= 4) {
        weit_pruefen(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT);
        mehr_platz(u, s - 4, RSI);
    } else {
        slot_pruefen(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT);
        x86::x_lea(u.code, W64, RSI, m(RAX, E_VAL0 + int32_t(8 * s)));
    }
    lade(u, RDX, b);
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

constexpr int32_t E_PARENT = int32_t(offsetof(val::Env, parent));
constexpr int32_t E_HAS_THIS = int32_t(offsetof(val::Env, has_this));
constexpr int32_t E_THIS = int32_t(offsetof(val::Env, this_val));
// Environments the inline this walk passes before it leaves the case to the executor.
constexpr int64_t THIS_TIEFE = 64;

void g_ldthis(JitUnit& u, uint32_t a, bool objekt, bool klasse) {
    if (u.this_bewiesen != 0) {
        // The entries proved the flags and an object for this; the class is this load's to prove.
        mov_rm(u, RAX, feld(R12, K_F_THIS));
        if (objekt && klasse) klasse_pruefen(u, nullptr);
        speichere(u, a, RAX);
        return;
    }
    if (u.this_art != 0) {
        // The flags' low byte as the frames that asked for the code have it (this given, their
        // strictness): equal means this given and not looked up; any other byte goes the
        // stub's way, which tests the flags in full.
        x86::alu_m_imm(u.code, ALU_CMP, W8, feld(R12, K_F_FLAGS), int64_t(u.this_art));
        wache(u, CC_NE);
    } else {
        mov_rm(u, RAX, feld(R12, K_F_FLAGS));
        x86::alu_r_imm(u.code, ALU_AND, W32, RAX, 5);
        x86::alu_r_imm(u.code, ALU_CMP, W32, RAX, 1);
        wache(u, CC_NE);
    }
    mov_rm(u, RAX, feld(R12, K_F_THIS));
    // Proved here for the accesses behind (the stub proves the executor's answer again).
    if (objekt) rax_ist_objekt(u, 256);
    if (objekt && klasse) klasse_pruefen(u, nullptr);
    speichere(u, a, RAX);
}

// The second chance of ldthis, emitted in its slow-path stub: the nearest environment's this
// binding, or the global object when none has one (the executor's this_of). The field returned
// is the jump taken when the walk passes THIS_TIEFE environments.
uint64_t zweit_this(JitUnit& u, uint32_t a, bool modus) {
    Puf& p = u.code;
    // Entered for a this the frame gave that is no object: the executor answers.
    if (modus) {
        mov_rm(u, RAX, feld(R12, K_F_FLAGS));
        x86::alu_r_imm(p, ALU_AND, W32, RAX, 5);
        x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
        wache(u, CC_E);
    }
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::x_mov_r_imm(p, W32, RCX, THIS_TIEFE);
    const uint64_t schleife = pos(u);
    test_rr(u, RAX);
    uint64_t keine = jcc_feld(u, CC_E);
    mov_rm(u, RDX, m(RAX, E_HAS_THIS));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, 1);
    uint64_t gefunden = jcc_feld(u, CC_E);
    mov_rm(u, RAX, m(RAX, E_PARENT));
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    uint64_t zu_tief = jmp_feld(u);
    flicken_hier(u, keine);
    mov_rm(u, RAX, feld(R13, K_R_GLOBAL));
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, gefunden);
    mov_rm(u, RAX, m(RAX, E_THIS));
    flicken_hier(u, ende);
    speichere(u, a, RAX);
    return zu_tief;
}

}  // namespace jit
