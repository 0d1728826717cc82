// The JIT's inline name reads: global and environment lookups by the name cache, its memos of
// cells and ways, and the name and cell routines.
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

constexpr int32_t R_WATCHED_DECLS = int32_t(offsetof(val::Realm, watched_decls));
constexpr int32_t G_POS = 16;

// RSI = the Prop of a kind-1 global slot (realm stamp, global object and its shape checked);
// RDX stays the inline-cache word array.
void name_art1(JitUnit& u, uint32_t slot) {
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    mov_rm(u, RSI, feld(R13, K_R_STEMPEL));
    x86::rr(u.code, 0x39, W32, RCX, RSI);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, 1);
    wache(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    wache(u, CC_E);
    x86::rm(u.code, 0x3B, W64, RSI, m(RDX, ic_off(slot, 0)));
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 2)));
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rr(u.code, 0x39, W32, RDI, RCX);
    wache(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    wache(u, CC_E);
}

}  // namespace

// The epoch path: a slot stamped at the current global inline-cache epoch still answers as it did
// then, since every change that could alter the answer moves the epoch. RDX = the inline-cache
// words, R8D = epoch x 2 + 1 (the kind-1 stamp). The stamp not matching jumps to the field
// returned; a kind-1 stamp over another global object jumps to *fremd; on fall-through RSI is the
// kind-1 slot's Prop.
uint64_t name_epoche(JitUnit& u, uint32_t slot, uint64_t* fremd) {
    ic_basis(u);
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    x86::rm(u.code, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
    uint64_t anders = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    *fremd = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    return anders;
}

// Stamps slot n with the current epoch after a full hit (kind 1 odd, kind 2 even); RDX is still
// the inline-cache words.
void epoche_auffrischen(JitUnit& u, uint32_t slot, bool ungerade) {
    if (k(K_EPOCHE) == 0) return;
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + (ungerade ? val::GLOB_EPOCH_ODD : val::GLOB_EPOCH_EVEN), R8));
    x86::rm(u.code, 0x89, W32, R8, m(RDX, ic_off(slot, 3)));
}

// The global environment's part of a name site (RAX the global environment): RDX = the site's
// cache words, a guard unless the realm's stamp is the cached one. Kind 2 (a binding among the
// first four slots; with `schreiben` also below the environment's inline count) goes on here with
// RCX its slot and its flags AND maske equal to soll, else a guard; a slot from 4 on jumps to
// *weit when given, else guards. The field returned jumps to kind 1 (global_art1).
uint64_t global_wache(JitUnit& u, uint32_t slot, uint32_t maske, uint32_t soll, bool schreiben, uint64_t* weit) {
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    mov_rm(u, RSI, feld(R13, K_R_STEMPEL));
    x86::rr(u.code, 0x39, W32, RCX, RSI);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, 2);
    const uint64_t art1 = jcc_feld(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
    if (weit != nullptr) *weit = jcc_feld(u, CC_AE);
    else wache(u, CC_AE);
    if (schreiben) {
        x86::rm(u.code, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
        wache(u, CC_AE);
    }
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    x86::alu_r_imm(u.code, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RSI, int64_t(soll));
    wache(u, CC_NE);
    return art1;
}

// Kind 1 of a global name site, reached by the field global_wache answered: RSI = the cached
// Prop of the global object, its attributes AND maske equal to soll, else a guard.
void global_art1(JitUnit& u, uint32_t slot, uint64_t art1, uint64_t maske, uint64_t soll) {
    flicken_hier(u, art1);
    name_art1(u, slot);
    mov_rm(u, RDI, m(RSI, P_ATTRS));
    x86::alu_r_imm(u.code, ALU_AND, W32, RDI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDI, int64_t(soll));
    wache(u, CC_NE);
}

// Register a = the name key read by helper-table entry 48: through the site's cache slot as the
// executor serves it, else the short walk of the executor's lookup; a guard when it needs the
// full one. In the shared routine the position, key and destination come from its frame.
void name_lesen(JitUnit& u, uint32_t a, uint32_t key) {
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    if (u.geteilt) {
        mov_rm(u, RDX, m(RSP, G_POS));
        mov_rm(u, RCX, m(RSP, G_KEY));
        mov_rm(u, R8, m(RSP, G_AUS));
    } else {
        x86::x_mov_r_imm(u.code, W32, RDX, int64_t(uint32_t(u.akt)));
        x86::x_mov_r_imm(u.code, W64, RCX, int64_t(key));
        x86::x_lea(u.code, W64, R8, reg_mem(a));
    }
    ruf_eintrag(u, K_NAME_LESEN);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    wache(u, CC_E);
}

// A name site's value (register r) into register a, or in the shared routine to the destination
// its site handed over (RDI is spent).
static void name_wert(JitUnit& u, uint32_t a, uint32_t r) {
    if (!u.geteilt) {
        speichere(u, a, r);
        return;
    }
    mov_rm(u, RDI, m(RSP, G_AUS));
    mov_mr(u, m(RDI, 0), r);
}

// The whole name read of a site with cache slot `slot` into register a (in the shared routine, to
// the destination its site handed over): the epoch paths, the global environment's kinds, local
// bindings near and far, global bindings further out, and the executor's short walk last.
static void name_voll(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    uint64_t oertlich = jcc_feld(u, CC_NE);
    uint64_t ende0 = 0, ende00 = 0, voll1 = 0, voll2 = 0, voll3 = 0;
    if (k(K_EPOCHE) != 0) {
        uint64_t art2 = name_epoche(u, slot, &voll1);
        mov_rm(u, RSI, m(RSI, P_VALUE));
        name_wert(u, a, RSI);
        ende0 = jmp_feld(u);
        flicken_hier(u, art2);
        x86::alu_r_imm(u.code, ALU_XOR, W32, R8, 1);
        x86::rm(u.code, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));
        voll2 = jcc_feld(u, CC_NE);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
        voll3 = jcc_feld(u, CC_AE);
        mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
        name_wert(u, a, RSI);
        ende00 = jmp_feld(u);
        flicken_hier(u, voll1);
        flicken_hier(u, voll2);
        flicken_hier(u, voll3);
    }
    // The global environment: kind 1 (a data property of the global object) or kind 2 (a binding
    // among the first four slots of the global environment).
    uint64_t art2_weit = 0;
    const uint64_t art1 = global_wache(u, slot, B_INIT | B_MAPPED, B_INIT, false, k(K_NAME_LESEN) != 0 ? &art2_weit : nullptr);
    mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    name_wert(u, a, RSI);
    epoche_auffrischen(u, slot, false);
    uint64_t ende1 = jmp_feld(u);
    global_art1(u, slot, art1, val::ATTR_ACCESSOR, 0);
    mov_rm(u, RSI, m(RSI, P_VALUE));
    name_wert(u, a, RSI);
    epoche_auffrischen(u, slot, true);
    uint64_t ende2 = jmp_feld(u);
    flicken_hier(u, oertlich);
    uint64_t andere = 0, weit = 0;
    const bool zweit = k(K_NAME_LESEN) != 0;
    name_art3(u, slot, key, B_INIT | B_MAPPED, B_INIT, zweit ? &andere : nullptr, zweit ? &weit : nullptr);
    mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    name_wert(u, a, RSI);
    if (andere != 0) {
        uint64_t ende3 = jmp_feld(u);
        // A local binding from slot 4, proved by the key its slot holds.
        flicken_hier(u, weit);
        CpBuf fehl;
        mem::cp_init(fehl);
        name_art3_weit(u, key, B_INIT | B_MAPPED, B_INIT, fehl);
        mehr_index(u, ME_VAL, RDX, fehl);
        name_wert(u, a, RDX);
        uint64_t ende4 = jmp_feld(u);
        // A global binding reached through environments further out.
        flicken_hier(u, andere);
        global_tief(u, slot, key, fehl);
        name_wert(u, a, RSI);
        uint64_t ende5 = jmp_feld(u);
        // Forms the inline paths do not take: global bindings from slot 4 and names the
        // executor's cache does not serve.
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
        if (art2_weit != 0) flicken_hier(u, art2_weit);
        name_lesen(u, a, key);
        flicken_hier(u, ende3);
        flicken_hier(u, ende4);
        flicken_hier(u, ende5);
    }
    if (ende0 != 0) flicken_hier(u, ende0);
    if (ende00 != 0) flicken_hier(u, ende00);
    flicken_hier(u, ende1);
    flicken_hier(u, ende2);
}

void g_ldname_ohne_ic(JitUnit& u, uint32_t a, uint32_t key) { name_lesen(u, a, key); }

// Sites of a unit given global_innen_lesen's walk: the rest share the routine, which keeps a
// body of many global reads small.
constexpr uint32_t GLOBAL_INNEN_MAX = 24;

// 1 when a memo of the site (cache slot from 1) shows its way out once met an environment whose
// key bits did not clear the key: the inline walk by key bits alone would then keep missing.
static bool bit_gekreuzt(const JitUnit& u, uint32_t slot) {
    if (u.bc == nullptr || slot == 0) return false;
    const bc::BcState& st = *u.bc;
    const uint64_t s0 = slot - 1;
    for (uint64_t big = 0; big < bc::SKIP_MEMO_SITE; big++)
        if (st.skip_memo[(s0 * bc::SKIP_MEMO_SITE + big) % bc::SKIP_MEMO_SIZE].slot == slot) return true;
    return st.pass_memo[s0 % bc::PASS_MEMO_SIZE].slot == slot;
}

// Out from RAX through `tiefe` environments, each passed when it is of an even kind (no binding
// object's) and has no bit of key (R8 the bit); a level that may hold the key jumps to a
// field added to kalt.
// With `beobachten` every level passed becomes watched, so that a binding declared in one since
// moves the realm's watched_decls (what a way memo's stamp holds).
static void umgebungen_hinaus(JitUnit& u, uint32_t key, uint32_t tiefe, CpBuf& kalt, bool beobachten = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    if (tiefe != 0) x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    for (uint32_t i = 0; i < tiefe; i++) {
        x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);  // a binding object's kind
        nein(CC_NE);
        x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
        nein(CC_NE);
        if (beobachten) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
        mov_rm(u, RAX, m(RAX, E_PARENT_W));
        test_rr(u, RAX);
        nein(CC_E);
    }
}

// The epoch path of a kind-1 site's global part, RDX the inline-cache words: a slot stamped at the
// present epoch over the realm's global object still holds the data Prop the full proof would
// find, and register a = its value, the field returned jumping past the full proof. Other slots
// jump to *voll1 and *voll2, where the full proof follows with RDX kept.
// Whether the code reaches a global read's memo words without a register; the miss's target
// then loads RDI with the memo (zelle_fehlt_rdi), which the read left out.
static bool zelle_direkt(const JitUnit& u, uint64_t memo) {
    return fest_direkt(u, memo + NM_ZSTEMPEL) && fest_direkt(u, memo + NM_ZELLE);
}
static void zelle_fehlt_rdi(JitUnit& u, uint64_t memo) {
    if (zelle_direkt(u, memo)) x86::x_mov_r_imm(u.code, W64, RDI, int64_t(memo));
}
// A name read's value into register a through RAX, which then holds register a: the next
// instruction's read of it is left out. Only at the end of a read's form, where RAX is spent.
static void name_wert_rax(JitUnit& u, uint32_t a, const Mem& x) {
    mov_rm(u, RAX, x);
    speichere(u, a, RAX);
}

// The cell words of a global read's memo (RDI = memo unless zelle_direkt), R8D = the present odd
// epoch stamp: the value through the memo's Prop when its stamp is that one. The field answered
// jumps on a miss, RDI and R8D kept. The memo's Prop is one a cache slot held stamped at the same
// epoch, and no change the epoch does not follow can make it another binding's or a removed one's.
static uint64_t zelle_lesen(JitUnit& u, uint32_t a, uint64_t memo, uint64_t* lesen = nullptr) {
    Puf& p = u.code;
    const bool direkt = zelle_direkt(u, memo);
    if (!direkt) x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    auto wort = [&](int32_t off) { return direkt ? fest_direkt_mem(u, memo + uint64_t(off)) : m(RDI, off); };
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    x86::rm(p, 0x39, W32, R8, wort(NM_ZSTEMPEL));  // CMP [stamp], R8D
    const uint64_t fehl = jcc_feld(u, CC_NE);
    if (lesen != nullptr) *lesen = pos(u);
    mov_rm(u, RSI, wort(NM_ZELLE));
    name_wert_rax(u, a, m(RSI, P_VALUE));
    return fehl;
}

void epoche_prop(JitUnit& u, uint32_t slot, bool merken, uint64_t* voll1, uint64_t* voll2) {
    Puf& p = u.code;
    x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
    *voll1 = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    *voll2 = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    if (merken) {
        x86::rm(p, 0x89, W32, R8, m(RDI, NM_ZSTEMPEL));
        mov_mr(u, m(RDI, NM_ZELLE), RSI);
    }
}

static uint64_t global_epoche_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint64_t* voll1, uint64_t* voll2,
                                    uint64_t memo = 0) {
    if (memo != 0) {
        // The memo's cell first; a miss refills it from the slot's epoch path.
        uint64_t lesen = 0;
        const uint64_t fuellen = zelle_lesen(u, a, memo, &lesen);
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, fuellen);
        zelle_fehlt_rdi(u, memo);
        epoche_prop(u, slot, true, voll1, voll2);
        flicken(u, jmp_feld(u), lesen);
        return ende;
    }
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    epoche_prop(u, slot, false, voll1, voll2);
    name_wert_rax(u, a, m(RSI, P_VALUE));
    return jmp_feld(u);
}

void global_innen_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t w7, uint32_t tiefe,
                               uint64_t memo, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    test_rr(u, RAX);
    nein(CC_E);
    ic_basis(u);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 7)), int64_t(w7));
    nein(CC_NE);
    umgebungen_hinaus(u, key, tiefe, kalt);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    uint64_t voll1 = 0, voll2 = 0;
    const uint64_t ende = global_epoche_lesen(u, a, slot, &voll1, &voll2, memo);
    flicken_hier(u, voll1);
    flicken_hier(u, voll2);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    x86::x_test_m_bits(p, m(RSI, P_ATTRS), uint32_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    mov_rm(u, RAX, m(RSI, P_VALUE));
    // Proved in full: the next runs take the epoch path until the epoch moves.
    epoche_auffrischen(u, slot, true);
    speichere(u, a, RAX);
    flicken_hier(u, ende);
}

static NameOrt slot_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt);

NameOrt name_direkt_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt) {
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    return slot_ort(u, s, key, maske, soll, kalt);
}

// name_direkt_ort's test of slot s for the environment already in RAX.
static NameOrt slot_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    uint32_t basis = RAX;
    int32_t schl = E_KEY0 + int32_t(8 * s), flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s < 4) {
        if (!inline_schluessel_reicht(key)) {
            x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(s));
            nein(CC_BE);
        }
    } else {
        const uint32_t i = s - 4;
        x86::alu_m_imm(p, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
        nein(CC_BE);
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        schl = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_KEY));
        flags = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_VAL));
    }
    schluessel_cmp(u, m(basis, schl), key);
    nein(CC_NE);
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(soll));
    nein(CC_NE);
    return NameOrt{basis, wert};
}

// Register a = the binding in slot s of the site's own environment, initialised and not mapped to
// an arguments object. Anything else jumps to a field added to kalt.
static void name_direkt(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, CpBuf& kalt) {
    const NameOrt o = name_direkt_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, kalt);
    name_wert_rax(u, a, m(o.basis, o.wert));
}

void global_lex_innen_lesen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint32_t tiefe, CpBuf& kalt) {
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    test_rr(u, RAX);
    nein(CC_E);
    umgebungen_hinaus(u, key, tiefe, kalt);
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    const NameOrt o = slot_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, kalt);
    name_wert_rax(u, a, m(o.basis, o.wert));
}

void name_stempel(JitUnit& u, uint32_t r, uint32_t t) {
    mov_rm(u, r, m(R13, R_WATCHED_DECLS));
    x86::x_add_r_m(u.code, W64, r, fest_mem(u, k(K_GC_ZAEHLER), t));
}

void name_memo_halter(JitUnit& u, uint64_t memo, CpBuf& fehl) {
    const bool direkt = fest_direkt(u, memo + NM_VON) && fest_direkt(u, memo + NM_HALTER);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, RDX, int64_t(memo));
    auto wort = [&](int32_t off) { return direkt ? fest_direkt_mem(u, memo + uint64_t(off)) : m(RDX, off); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    cmp_mr(u, wort(NM_VON), RAX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    name_stempel(u, RSI, RDI);
    cmp_mr(u, wort(NM_STEMPEL), RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, wort(NM_HALTER));
}

void name_memo_lesen(JitUnit& u, uint32_t a, uint32_t s, uint64_t memo, CpBuf& voll) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, voll, uint32_t(jcc_feld(u, cc))); };
    name_memo_halter(u, memo, voll);
    uint32_t basis = RAX;
    int32_t flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s >= 4) {
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        flags = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_VAL));
    }
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT));
    nein(CC_NE);
    name_wert_rax(u, a, m(basis, wert));
}

// One level of an environment walk: RAX (optionally marked watched) steps to its parent, R9
// counts the levels left; a missing parent or the last level spent jumps to a field added to kalt.
static void stufe_weiter(JitUnit& u, uint64_t schleife, CpBuf& kalt, bool bewachen) {
    Puf& p = u.code;
    if (bewachen) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
    mov_rm(u, RAX, m(RAX, E_PARENT_W));
    test_rr(u, RAX);
    liste_an(u, kalt, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_r_imm(p, ALU_SUB, W32, R9, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    liste_an(u, kalt, uint32_t(jmp_feld(u)));
}

// The environment in RAX passed when no slot of it holds key: its inline keys and up to
// ENV_SCAN_MAX further slots compared, then a jump to weiter. A slot holding the key, or more
// further slots than that, jumps to a field added to kalt. RCX, RDX and RDI are spent.
static void env_ohne_schluessel(JitUnit& u, uint32_t key, uint64_t weiter, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    x86::x_mov_r_imm(p, W64, RDX, int64_t(key));
    CpBuf innen_ende;
    mem::cp_init(innen_ende);
    for (uint32_t i = 0; i < val::ENV_INLINE; i++) {
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(i));
        liste_an(u, innen_ende, uint32_t(jcc_feld(u, CC_BE)));
        x86::rm(p, 0x3B, W64, RDX, m(RAX, E_KEY0 + int32_t(8 * i)));
        nein(CC_E);
    }
    for (uint64_t i = 0; i < innen_ende.len; i++) flicken_hier(u, innen_ende.ptr[i]);
    mem::cp_free(innen_ende);
    mov32_rm(u, RCX, m(RAX, E_MORE_N));
    test_rr(u, RCX);
    flicken(u, jcc_feld(u, CC_E), weiter);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::ENV_SCAN_MAX));
    nein(CC_A);
    mov_rm(u, RDI, m(RAX, E_MORE));
    test_rr(u, RDI);
    nein(CC_E);
    const uint64_t suche = pos(u);
    x86::rm(p, 0x3B, W64, RDX, m(RDI, int32_t(8 * ME_KEY)));
    nein(CC_E);
    x86::alu_r_imm(p, ALU_ADD, W64, RDI, int64_t(8 * val::ENV_MORE_WORDS));
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    flicken(u, jcc_feld(u, CC_NE), suche);
    flicken(u, jmp_feld(u), weiter);
}

void global_weg_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t lex_slot, uint64_t memo,
                             CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    // Environments of a binding object's kind miss; the global one ends the walk.
    auto ohne_with = [&] {
        x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);
        nein(CC_NE);
    };
    // RDX = the memo; whether its word at `wort` is RAX under the present stamp (two jumps on a miss).
    struct Fehl { uint64_t wort, stempel; };
    auto memo_haelt = [&](int32_t wort) {
        x86::x_mov_r_imm(p, W64, RDX, int64_t(memo));
        cmp_mr(u, m(RDX, wort), RAX);
        const uint64_t f1 = jcc_feld(u, CC_NE);
        name_stempel(u, RSI, RDI);
        cmp_mr(u, m(RDX, NM_STEMPEL), RSI);
        return Fehl{f1, jcc_feld(u, CC_NE)};
    };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    // The start: the site's environment proved under the way's stamp needs no walk.
    const Fehl gehen = memo_haelt(NM_START);
    mov_rm(u, RAX, m(RDX, NM_HALTER));
    const uint64_t ziel0 = jmp_feld(u);
    flicken_hier(u, gehen.wort);
    flicken_hier(u, gehen.stempel);
    rax_vergessen(u);
    x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    x86::x_mov_r_imm(p, W32, R9, int64_t(interp::NAME_DEPTH_LIMIT + 1));
    const uint64_t schleife = pos(u);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    const uint64_t ziel1 = jcc_feld(u, CC_E);
    ohne_with();
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const uint64_t gekreuzt = jcc_feld(u, CC_NE);
    // Passed by key bits and made watched: a binding declared in it since moves the stamp, so
    // that the start the memo takes below stays proved.
    stufe_weiter(u, schleife, kalt, true);
    // The first environment whose key bits do not pass: the memo keyed to it.
    flicken_hier(u, gekreuzt);
    const Fehl fuellen = memo_haelt(NM_VON);
    // Every environment from the start is proved now and watched: the start is the memo's.
    mov_rm(u, RSI, feld(R12, K_F_ENV));
    mov_mr(u, m(RDX, NM_START), RSI);
    mov_rm(u, RAX, m(RDX, NM_HALTER));
    const uint64_t ziel2 = jmp_feld(u);
    // The refill from that environment (R10 keeps it).
    flicken_hier(u, fuellen.wort);
    flicken_hier(u, fuellen.stempel);
    mov_rr(u, R10, RAX);
    const uint64_t zum_pruefen = jmp_feld(u);
    const uint64_t schleife2 = pos(u);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    const uint64_t am_ziel = jcc_feld(u, CC_E);
    ohne_with();
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));
    const uint64_t bit_gesetzt = jcc_feld(u, CC_NE);
    const uint64_t weiter = pos(u);
    stufe_weiter(u, schleife2, kalt, true);
    // The key's bit is set: the environment is passed when the site's skip memo holds it at its
    // present slot count, or when no slot holds the key.
    flicken_hier(u, bit_gesetzt);
    flicken_hier(u, zum_pruefen);
    if (k(K_BC_SKIP) != 0) {
        mov_rm(u, R11, m(RAX, E_INLINE_N));
        mov32_rm(u, RSI, m(RAX, E_MORE_N));
        x86::alu_rr(p, ALU_ADD, W64, R11, RSI);
        for (uint64_t big = 0; big < bc::SKIP_MEMO_SITE; big++) {
            const uint64_t eintrag = (uint64_t(slot - 1) * bc::SKIP_MEMO_SITE + big) % bc::SKIP_MEMO_SIZE;
            mov_rm(u, RDI, bc_zustand());
            x86::x_lea(p, W64, RDI, m(RDI, int32_t(ko(K_BC_SKIP) + eintrag * sizeof(bc::BcSkipMemo))));
            cmp_mr(u, m(RDI, SM_ENV), RAX);
            const uint64_t n1 = jcc_feld(u, CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W32, m(RDI, SM_SLOT), int64_t(slot));
            const uint64_t n2 = jcc_feld(u, CC_NE);
            mov32_rm(u, RSI, m(RDI, SM_COUNT));
            cmp_rr(u, R11, RSI);
            flicken(u, jcc_feld(u, CC_E), weiter);
            flicken_hier(u, n1);
            flicken_hier(u, n2);
        }
    }
    env_ohne_schluessel(u, key, weiter, kalt);
    // The global environment reached: the memo takes the way, and the start with it (the levels
    // before R10 were passed by key bits and made watched on the way here).
    flicken_hier(u, am_ziel);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    mov_mr(u, m(RDI, NM_VON), R10);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_START), R9);
    const uint64_t nach = jmp_feld(u);
    // The global environment reached by key bits alone, every level passed made watched: the
    // memo takes the start under the present stamp, its way (proved under an older one) dropped.
    flicken_hier(u, ziel1);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    x86::x_mov_m_imm(p, W64, m(RDI, NM_VON), 1);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_START), R9);
    // RAX = the global environment.
    flicken_hier(u, nach);
    flicken_hier(u, ziel0);
    flicken_hier(u, ziel2);
    if (lex_slot != NAME_KEIN_SLOT) {
        const NameOrt o = slot_ort(u, lex_slot, key, B_INIT | B_MAPPED, B_INIT, kalt);
        name_wert_rax(u, a, m(o.basis, o.wert));
        return;
    }
    ic_basis(u);
    uint64_t voll1 = 0, voll2 = 0;
    const uint64_t ende = global_epoche_lesen(u, a, slot, &voll1, &voll2, memo);
    flicken_hier(u, voll1);
    flicken_hier(u, voll2);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, 0xFF);
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, 1);
    nein(CC_NE);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    nein(CC_E);
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    nein(CC_E);
    x86::x_test_m_bits(p, m(RSI, P_ATTRS), uint32_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    mov_rm(u, RAX, m(RSI, P_VALUE));
    // Proved in full: the next runs take the epoch path until the epoch moves.
    epoche_auffrischen(u, slot, true);
    speichere(u, a, RAX);
    flicken_hier(u, ende);
}

void name_weg_fuellen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint64_t memo, uint32_t stufen,
                             CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    x86::x_mov_r_imm(p, W32, R9, int64_t(stufen));
    const uint64_t schleife = pos(u);
    x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);  // a binding object's kind
    nein(CC_NE);
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const uint64_t bit_gesetzt = jcc_feld(u, CC_NE);
    const uint64_t weiter = pos(u);
    stufe_weiter(u, schleife, kalt, true);
    // The key's bit is set: slot s holding it is the binding.
    flicken_hier(u, bit_gesetzt);
    CpBuf anders;
    mem::cp_init(anders);
    const NameOrt o = slot_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, anders);
    mov_rm(u, RSI, m(o.basis, o.wert));
    speichere(u, a, RSI);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_VON), R9);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    const uint64_t fertig = jmp_feld(u);
    // Otherwise the environment is passed when no slot holds the key.
    for (uint64_t i = 0; i < anders.len; i++) flicken_hier(u, anders.ptr[i]);
    mem::cp_free(anders);
    env_ohne_schluessel(u, key, weiter, kalt);
    flicken_hier(u, fertig);
}

// A name read keeps inline only the hit its cache slot showed when the code was made: a global
// object's property (kind 1) stamped at the current epoch, a top-level lexical binding (kind 2)
// at its fixed slot of the global environment, either read from up to NAME_TIEFE_INLINE levels in
// (global_innen_lesen, global_lex_innen_lesen), or a binding of an environment at most
// NAME_TIEFE_INLINE levels out (kind 3) at the slot the cache showed: in the site's own
// environment directly, else through the site's way memo, which a walk from the present
// environment refills (name_weg_fuellen) whatever depth the cache shows now; without a memo the
// depth unrolled, every level passed as tiefe_gehen passes it but without the skip memo. Every
// other case calls the unit's shared routine with the site in R8-R11; its refusal is the site's
// guard.
// The top-level form of a global read (kind 1, or kind 2 at lex_slot when that is not
// NAME_KEIN_SLOT), RAX the site's environment, which is the global one: register a = the value;
// anything else jumps to a field added to `kalt`.
// With a memo, kind 1 reads the memo's cell, a miss jumping to a field added to `zelle` (R8D the
// present odd stamp there, RDI the memo unless zelle_direkt: the cold block loads it then).
static void name_oben(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t art, uint32_t lex_slot, CpBuf& kalt,
                      uint64_t memo, CpBuf& zelle, uint64_t* lesen) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    if (lex_slot == NAME_KEIN_SLOT && art == 1 && memo != 0) {
        liste_an(u, zelle, uint32_t(zelle_lesen(u, a, memo, lesen)));
        return;
    }
    if (lex_slot != NAME_KEIN_SLOT) {
        const NameOrt o = slot_ort(u, lex_slot, key, B_INIT | B_MAPPED, B_INIT, kalt);
        mov_rm(u, RAX, m(o.basis, o.wert));
    } else if (art == 1) {
        ic_basis(u);
        mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
        x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
        nein(CC_NE);
        mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
        cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
        nein(CC_NE);
        mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
        mov_rm(u, RAX, m(RSI, P_VALUE));
    } else {
        ic_basis(u);
        mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_EVEN, R8));
        x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));
        nein(CC_NE);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
        nein(CC_AE);
        mov_rm(u, RAX, mi(RAX, RCX, E_VAL0));
    }
    // RAX holds register a for the next instruction.
    speichere(u, a, RAX);
}

void name_ruf(JitUnit& u, uint32_t a, uint32_t key, uint32_t slot) {
    Puf& p = u.code;
    x86::x_lea(p, W64, R8, reg_mem(a));
    x86::x_mov_r_imm(p, W32, R9, int64_t(key));
    x86::x_mov_r_imm(p, W32, R10, int64_t(slot));
    x86::x_mov_r_imm(p, W32, R11, int64_t(uint32_t(u.akt)));
    routine_rufen(u, u.name_rufe);
    x86::x_test_rr(p, W32, RAX, RAX);
    wache(u, CC_E);
}

void g_ldname(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key) {
    if (k(K_NAME_LESEN) == 0 || k(K_EPOCHE) == 0) {
        name_voll(u, a, slot, key);
        return;
    }
    Puf& p = u.code;
    const uint32_t w7 = ic_jetzt(u, slot, 7), art = w7 & 0xFF;
    CpBuf kalt;
    mem::cp_init(kalt);
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    uint64_t ende = 0;
    const uint32_t tiefe = w7 >> 8;
    const bool oertlich = art == 3 && tiefe <= NAME_TIEFE_INLINE && tiefe <= interp::NAME_DEPTH_LIMIT;
    // A top-level lexical binding (kind 2) is read at the global environment's slot the cache showed:
    // bindings never leave an environment, so the slot holding the key initialised is the binding
    // whatever the cache holds since.
    const uint32_t lex_slot = art == 2 ? ic_jetzt(u, slot, 4) : NAME_KEIN_SLOT;
    const bool lex = art == 2 && lex_slot < 0x10000;
    const bool global_innen = (art == 1 || lex) && tiefe != 0 && tiefe <= NAME_TIEFE_INLINE &&
                              tiefe <= interp::NAME_DEPTH_LIMIT && u.global_innen < GLOBAL_INNEN_MAX &&
                              !bit_gekreuzt(u, slot);
    // A global read whose way out key bits do not pass (or deeper than the inline walk) goes
    // through the site's way memo.
    const bool global_weg = (art == 1 || lex) && tiefe != 0 && !global_innen && tiefe <= interp::NAME_DEPTH_LIMIT &&
                            u.global_innen < GLOBAL_INNEN_MAX && u.namen_block != 0 &&
                            u.namen_benutzt < u.namen_zahl;
    if (global_innen || global_weg) u.global_innen++;
    const uint64_t global_memo = global_weg ? u.namen_block + NAMEN_BYTES * u.namen_benutzt++ : 0;
    if (global_memo != 0) {
        // No environment: the memo is empty.
        *reinterpret_cast<uint64_t*>(global_memo) = 1;
        *reinterpret_cast<uint64_t*>(global_memo + NM_START) = 1;
    }
    // A global object's property read through the memo's cell (the way memo's entry when there is
    // one): its Prop copied from the cache slot under the slot's epoch stamp.
    uint64_t zell_memo = 0;
    if (art == 1 && !lex) {
        if (global_memo != 0) zell_memo = global_memo;
        else if (u.namen_block != 0 && u.namen_benutzt < u.namen_zahl)
            zell_memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
    }
    if (zell_memo != 0) *reinterpret_cast<uint32_t*>(zell_memo + NM_ZSTEMPEL) = 0;  // no stamp: the cell is empty
    CpBuf zelle;
    mem::cp_init(zelle);
    uint64_t zelle_lesen_bei = 0;
    // The binding's slot when the code is made (from 0; NAME_KEIN_SLOT when none was cached).
    const uint32_t w6 = ic_jetzt(u, slot, 6);
    const uint32_t fest_slot = oertlich && w6 != 0 ? w6 - 1 : NAME_KEIN_SLOT;
    uint64_t ende_memo = 0, memo = 0, ende_treffer = 0, ende_weg = 0;
    const bool fest = oertlich && fest_slot != NAME_KEIN_SLOT && fest_slot < 0x10000;
    bool weg_kalt = false;
    if (fest && tiefe == 0 && u.namen_block != 0 && u.namen_benutzt < u.namen_zahl) {
        // The site's own environment: its slot holding the key initialised is the binding, the
        // hit falling through to the end. The same code run where a call made an environment of
        // its own finds the binding further out, through the way memo, in a cold block.
        CpBuf fern;
        mem::cp_init(fern);
        name_direkt(u, a, fest_slot, key, fern);
        const uint64_t nr = u.namen_benutzt++;
        *reinterpret_cast<uint64_t*>(u.namen_block + NAMEN_BYTES * nr) = 1;  // no environment: the memo is empty
        const uint32_t werte[KALT_WERTE] = {a, key, slot, fest_slot, uint32_t(nr)};
        kalt_merken(u, KALT_NAME_WEG, fern.ptr, fern.len, werte);
        mem::cp_free(fern);
        weg_kalt = true;
    } else if (fest && tiefe == 0) {
        // The site's own environment: its slot holding the key initialised is the binding.
        name_direkt(u, a, fest_slot, key, kalt);
        ende_memo = jmp_feld(u);
    } else if (fest && u.namen_block != 0 && u.namen_benutzt < u.namen_zahl) {
        memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
    }
    if (memo != 0) {
        // The memo is keyed to the site's present environment, the refill walks from there: a
        // call that made an environment of its own and one that did not both keep hitting.
        *reinterpret_cast<uint64_t*>(memo) = 1;  // no environment: the memo is empty
        CpBuf voll;
        mem::cp_init(voll);
        name_memo_lesen(u, a, fest_slot, memo, voll);
        ende_treffer = jmp_feld(u);
        for (uint64_t i = 0; i < voll.len; i++) flicken_hier(u, voll.ptr[i]);
        mem::cp_free(voll);
        const uint32_t stufen = tiefe + 1 > NAME_WEG_STUFEN ? tiefe + 1 : NAME_WEG_STUFEN;
        // The last form: it falls through.
        name_weg_fuellen(u, a, fest_slot, key, memo, stufen, kalt);
    }
    if (art == 1 || art == 2 || (oertlich && memo == 0 && !weg_kalt)) {
        mov_rm(u, RAX, feld(R12, K_F_ENV));
        x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    }
    if (art == 1 || art == 2) {
        // A site filled from inside a function may run at the global environment itself (a
        // function without an environment of its own), which the top-level form serves.
        uint64_t innen = 0;
        if (global_innen || global_weg) innen = jcc_feld(u, CC_NE);
        else nein(CC_NE);
        name_oben(u, a, slot, key, art, lex ? lex_slot : NAME_KEIN_SLOT, kalt, zell_memo, zelle, &zelle_lesen_bei);
        if ((global_innen || global_weg) && !u.geteilt) {
            // The same read from inside a function with an environment of its own, out of line:
            // a site runs one of the two forms nearly always.
            const uint64_t memo = global_weg ? global_memo : zell_memo;
            const uint32_t m_nr = memo != 0 ? uint32_t((memo - u.namen_block) / NAMEN_BYTES) + 1 : 0;
            const uint32_t iwerte[KALT_WERTE] = {a, key, slot, w7, lex ? lex_slot : NAME_KEIN_SLOT,
                                                 m_nr | (global_weg ? 0x80000000u : 0)};
            const uint32_t feld = uint32_t(innen);
            kalt_merken(u, KALT_NAME_INNEN, &feld, 1, iwerte);
        } else if (global_innen || global_weg) {
            // The same read from inside a function with an environment of its own, the last form.
            ende = jmp_feld(u);
            flicken_hier(u, innen);
            if (global_weg) global_weg_lesen(u, a, slot, key, lex ? lex_slot : NAME_KEIN_SLOT, global_memo, kalt);
            else if (lex) global_lex_innen_lesen(u, a, lex_slot, key, tiefe, kalt);
            else global_innen_lesen(u, a, slot, key, w7, tiefe, zell_memo, kalt);
        }
    } else if (oertlich && memo == 0 && !weg_kalt) {
        nein(CC_E);
        test_rr(u, RAX);
        nein(CC_E);
        ic_basis(u);
        x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 7)), int64_t(w7));
        nein(CC_NE);
        umgebungen_hinaus(u, key, tiefe, kalt);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
        x86::alu_r_imm(p, ALU_SUB, W64, RCX, 1);
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
        if (ic_jetzt(u, slot, 6) > 4) {
            // The binding's slot lay past the inline ones when the code was made.
            nein(CC_B);
            name_art3_weit(u, key, B_INIT | B_MAPPED, B_INIT, kalt);
            mehr_index(u, ME_VAL, RDX, kalt);
            mov_rr(u, RAX, RDX);
            speichere(u, a, RAX);
        } else {
            nein(CC_AE);
            if (!inline_schluessel_reicht(key)) {
                x86::rm(p, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
                nein(CC_AE);
            }
            schluessel_cmp(u, mi(RAX, RCX, E_KEY0), key);
            nein(CC_NE);
            mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
            x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MAPPED));
            x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT));
            nein(CC_NE);
            name_wert_rax(u, a, mi(RAX, RCX, E_VAL0));
        }
    }
    if (ende != 0) flicken_hier(u, ende);
    if (ende_memo != 0) flicken_hier(u, ende_memo);
    if (ende_treffer != 0) flicken_hier(u, ende_treffer);
    if (ende_weg != 0) flicken_hier(u, ende_weg);
    const bool form = art == 1 || art == 2 || oertlich;
    if (!form) {
        // Nothing the code can read itself: the routine is the access.
        for (uint64_t i = 0; i < kalt.len; i++) flicken_hier(u, kalt.ptr[i]);
        kalt.len = 0;
        name_ruf(u, a, key, slot);
    }
    if (zelle.len != 0) {
        // One cold block: the cell's refill first (the fields of zelle), the routine behind it
        // (the rest).
        const uint32_t n_zelle = uint32_t(zelle.len);
        for (uint64_t i = 0; i < kalt.len; i++) liste_an(u, zelle, kalt.ptr[i]);
        const uint32_t ohne_rdi = zell_memo != 0 && zelle_direkt(u, zell_memo) ? uint32_t(zell_memo - u.namen_block) + 1 : 0;
        const uint32_t zwerte[KALT_WERTE] = {a, key, slot, n_zelle, uint32_t(zelle_lesen_bei), ohne_rdi};
        kalt_merken(u, KALT_NAME_ZELLE, zelle.ptr, zelle.len, zwerte);
    } else if (kalt.len != 0) {
        const uint32_t werte[KALT_WERTE] = {a, key, slot, 0, 0};
        kalt_merken(u, KALT_NAME_RUF, kalt.ptr, kalt.len, werte);
    }
    mem::cp_free(kalt);
    mem::cp_free(zelle);
}

static_assert((bc::SKIP_MEMO_SIZE & (bc::SKIP_MEMO_SIZE - 1)) == 0, "the routine masks the memo index");

// The cell refill of global reads: called with RDI the site's memo, R8D the present odd epoch
// stamp and R10D the offset of the site's cache slot in the cache words; the memo takes the slot's
// Prop and the stamp when the slot's epoch path holds (the flags equal), else nothing changes
// (the flags not equal). RDX and RSI are spent.
void zell_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.zell_rufe.len; i++) flicken(u, u.zell_rufe.ptr[i], anfang);
    ic_basis(u);
    x86::alu_rr(p, ALU_ADD, W64, RDX, R10);
    uint64_t nein1 = 0, nein2 = 0;
    epoche_prop(u, 1, true, &nein1, &nein2);
    flicken_hier(u, nein1);
    flicken_hier(u, nein2);
    x86::x_ret(p);
}

// The shared name-read routine of a unit: called by a site with R8 its destination's address, R9D
// the key, R10D the cache slot and R11D the position; answers EAX 1 with the value stored, or 0
// for the site's slow path. The site's words are kept in its frame (G_*) with the slot's offset
// in the cache words; a walk outward works out the key's environment bit and the memo entry.
void name_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.name_rufe.len; i++) flicken(u, u.name_rufe.ptr[i], anfang);
    bib_merken(u, BIB_NAME, anfang);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    mov_mr(u, m(RSP, G_KEY), R9);
    mov_mr(u, m(RSP, G_SLOT), R10);
    mov_mr(u, m(RSP, G_POS), R11);
    mov_mr(u, m(RSP, G_AUS), R8);
    x86::x_lea(p, W64, RAX, m(R10, -1));
    x86::shift_r_imm(p, EXT_SHL, W64, RAX, 5);
    mov_mr(u, m(RSP, G_IC), RAX);
    const uint64_t wachen = u.wachen.len;
    u.geteilt = 1;
    name_voll(u, 0, 1, 0);
    u.geteilt = 0;
    routine_zurueck(u, RAX, true);
    wachen_hier(u, wachen);
    routine_zurueck(u, RAX, false);
}

}  // namespace jit
