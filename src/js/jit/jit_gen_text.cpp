// The JIT's inline string work: the string-join routine behind an addition of strings, and the
// routines that read an element by a string key or a string's character by an index.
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

constexpr int32_t U_CAP = int32_t(offsetof(val::Units, cap));
constexpr uint32_t VERKETTEN_INLINE_MAX = 32, VERKETTEN_EINZELN = 3;
// Joins of up to this many units may go into a fresh block (both parts of at most 32, as
// str_concat's fresh case takes them).
constexpr uint64_t FRISCH_MAX = 64;
// A fresh block's room for a join of n units, as str_concat gives it.
constexpr uint64_t frisch_raum(uint64_t n) { return n < 8 ? 8 : n + n / 2; }
// The made class of the fresh block for a join of n units, when its cells hold that room and it is
// not the string records' own (the routine takes a cell of each); else zeros.
static Zellklasse frisch_klasse(uint64_t n) {
    const Zellklasse z = zellklasse_sortiert(val::units_class_slot(frisch_raum(n)));
    const Zellklasse s = zellklasse_fest(val::str_class_slot());
    if (z.adr == 0 || z.adr == s.adr || z.zelle < sizeof(val::Units) + frisch_raum(n) * sizeof(val::Unit)) return {0, 0};
    return z;
}
// An addition whose right side is a string constant of 1 to VERKETTEN_INLINE_MAX units calls the
// routine past c's tests (R9 its length), this many bytes in: the tests are of one length in every
// unit of the process, shorter by seven bytes with BMI1. Its call field carries VERKETTEN_BEKANNT.
constexpr uint32_t VERKETTEN_BEKANNT = uint32_t(1) << 31;
static_assert(x86::PUF_GRENZE < VERKETTEN_BEKANNT, "the flag lies above every field");
static uint32_t verketten_versatz() { return bmi1() ? 39 : 46; }

bool verketten_bib(JitUnit& u) {
    if (u.st == nullptr || u.st->bib[BIB_VERKETTEN] == 0) return false;
    for (uint64_t i = 0; i < u.verketten_rufe.len; i++) {
        const uint32_t f = u.verketten_rufe.ptr[i];
        const uint32_t feld = f & ~VERKETTEN_BEKANNT;
        (void)bib_nutzen(u, &feld, 1, 1, BIB_VERKETTEN, (f & VERKETTEN_BEKANNT) != 0 ? verketten_versatz() : 0);
    }
    return true;
}

void verketten_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    const uint64_t klasse = val::str_class_slot(), heap = k(K_GC_STATUS);
    CpBuf fehl, frisch_rufe;
    mem::cp_init(fehl);
    mem::cp_init(frisch_rufe);
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    constexpr int32_t F_FREI = int32_t(offsetof(gc::AllocFast, free_bits));
    constexpr int32_t EINHEITEN = int32_t(sizeof(val::Units));
    auto text_pruefen = [&](uint32_t r) {
        if (bmi1()) {
            // TZCNT RAX, r: CF for the null word, ZF for a small integer (bit 0 set).
            x86::x_tzcnt_rr(p, W64, RAX, r);
            nein(CC_BE);
        } else {
            x86::x_test_r_imm(p, W8, r, 1);
            nein(CC_NE);
            test_rr(u, r);
            nein(CC_E);
        }
        x86::alu_m_imm(p, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_STRING));
        nein(CC_NE);
    };
    // R9 = c's length (1 to 32; the whole word, so that a c with an off goes to the helper); then
    // the entry of a known c.
    text_pruefen(RDX);
    mov_rm(u, R9, m(RDX, S_LEN));
    x86::x_lea(p, W64, RAX, m(R9, -1));
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(VERKETTEN_INLINE_MAX - 1));
    nein(CC_A);
    const uint64_t bekannt = pos(u);
    if (bekannt - anfang != verketten_versatz()) u.fehler = 1;
    for (uint64_t i = 0; i < u.verketten_rufe.len; i++) {
        const uint32_t f = u.verketten_rufe.ptr[i];
        flicken(u, f & ~VERKETTEN_BEKANNT, (f & VERKETTEN_BEKANNT) != 0 ? bekannt : anfang);
    }
    text_pruefen(RSI);
    x86::alu_m_imm(p, ALU_CMP, W64, fest_mem(u, heap + uint64_t(H_MARKING), RAX), 0);
    nein(CC_NE);
    // R10 = b's length (not 0), R8 = b's block, which b ends with room for R11 = the joined
    // length; c's block is there. A string that is not empty has a block, b's and c's alike. An
    // empty b answers c itself. R10 is the whole word: for a b with an off (2^32 or more) it
    // matches no block's length and no fresh block's size, so such a b goes to the helper.
    mov_rm(u, R10, m(RSI, S_LEN));
    test_rr(u, R10);
    const uint64_t b_leer = jcc_feld(u, CC_E);
    mov_rm(u, R8, m(RSI, S_UNITS));
    // A short join whose b does not end its block, or ends it without room, goes into a fresh
    // block out of line (as str_concat's fresh case); a longer one to the helper. The classes by
    // the joined length, as runs of lengths that share one (a run of no class goes to the helper).
    struct FrischStufe {
        uint64_t bis;
        Zellklasse z;
    };
    FrischStufe stufen[FRISCH_MAX + 1];
    uint32_t nstufen = 0;
    bool frisch_da = false;
    for (uint64_t n = 1; n <= FRISCH_MAX; n++) {
        const Zellklasse z = frisch_klasse(n);
        frisch_da |= z.adr != 0;
        if (nstufen != 0 && stufen[nstufen - 1].z.adr == z.adr) stufen[nstufen - 1].bis = n;
        else stufen[nstufen++] = {n, z};
    }
    auto frisch = [&](uint32_t cc) {
        if (frisch_da) liste_an(u, frisch_rufe, uint32_t(jcc_feld(u, cc)));
        else nein(cc);
    };
    x86::x_lea(p, W64, R11, mem_index(R10, R9, 1, 0));
    x86::rm(p, 0x3B, W64, R10, m(R8, U_LEN));  // CMP R10, [R8 + len]
    frisch(CC_NE);
    x86::rm(p, 0x3B, W64, R11, m(R8, U_CAP));  // CMP R11, [R8 + cap]
    frisch(CC_A);
    // A class whose taken word is used up (RAX the class) takes the next one through the cells'
    // helper, and the join starts again; when it cannot, the join goes to its own helper.
    CpBuf leer;
    mem::cp_init(leer);
    // A free cell of the string class (RAX the class): past this nothing can fail.
    const Zellklasse strk = zellklasse_fest(klasse);
    auto string_zelle_frei = [&] {
        if (strk.adr != 0) {
            x86::x_mov_r_imm(p, W64, RAX, int64_t(strk.adr));
        } else {
            mov_rm(u, RAX, fest_mem(u, klasse, RAX));
            test_rr(u, RAX);
            nein(CC_E);
        }
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
        if (k(K_ZELLEN) != 0) liste_an(u, leer, uint32_t(jcc_feld(u, CC_E)));
        else nein(CC_E);
    };
    string_zelle_frei();
    // c's units onto the block behind b's: up to 3 one by one, more as 8-byte words out of line.
    const uint64_t kopie_pos = pos(u);
    mov_rm(u, RDX, m(RDX, S_UNITS));
    CpBuf kopiert;
    mem::cp_init(kopiert);
    uint64_t lang = 0;
    for (uint32_t i = 0; i < VERKETTEN_EINZELN; i++) {
        if (i != 0) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(i));
            liste_an(u, kopiert, uint32_t(jcc_feld(u, CC_BE)));
        }
        if (i == 1) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(VERKETTEN_EINZELN));
            lang = jcc_feld(u, CC_A);
        }
        x86::x_movzx_r_m16(p, RSI, m(RDX, EINHEITEN + 2 * int32_t(i)));
        x86::x_mov_m_r(p, W16, mem_index(R8, R10, 2, EINHEITEN + 2 * int32_t(i)), RSI);
    }
    for (uint64_t i = 0; i < kopiert.len; i++) flicken_hier(u, kopiert.ptr[i]);
    kopiert.len = 0;
    const uint64_t kopiert_pos = pos(u);
    mov_mr(u, m(R8, U_LEN), R11);
    // RDI = the record.
    mov_rm(u, RSI, m(RAX, F_FREI));
    zelle_nehmen(u, RAX, RSI, RDI, R9, strk.zelle);
    x86::x_mov_m_imm(p, W64, m(RDI, O_TAG), int64_t(val::TAG_STRING));
    mov_mr(u, m(RDI, S_UNITS), R8);
    mov_mr(u, m(RDI, S_LEN), R11);  // the whole word: off 0
    x86::x_mov_m_imm(p, W64, m(RDI, S_HASH), 0);
    // The unit reference's store counts as the plain barrier counts it.
    x86::alu_m_imm(p, ALU_ADD, W64, fest_mem(u, heap + uint64_t(H_ZAHL), RAX), 1);
    mov_mr(u, m(RCX, 0), RDI);
    x86::x_mov_r_imm(p, W32, RAX, 1);
    x86::x_ret(p);
    // 4 or more units (R9): 8-byte words from both ends that meet or overlap in the middle, so
    // that none passes either part's end (R11 is the joined length).
    flicken_hier(u, lang);
    // Each step's words (unit offsets from either end) cover parts up to its bound.
    static constexpr struct { int32_t worte[2]; uint32_t bis; } STUFEN[] = {{{0, -1}, 8}, {{4, -1}, 16}, {{8, 12}, 32}};
    static_assert(VERKETTEN_INLINE_MAX == 32, "the last step covers the longest part");
    for (const auto& st : STUFEN) {
        for (int32_t w : st.worte) {
            if (w < 0) continue;
            const int32_t b = 2 * w;
            mov_rm(u, RSI, m(RDX, EINHEITEN + b));
            mov_mr(u, mem_index(R8, R10, 2, EINHEITEN + b), RSI);
            mov_rm(u, RDI, mem_index(RDX, R9, 2, EINHEITEN - 8 - b));
            mov_mr(u, mem_index(R8, R11, 2, EINHEITEN - 8 - b), RDI);
        }
        if (st.bis < VERKETTEN_INLINE_MAX) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(st.bis));
            flicken(u, jcc_feld(u, CC_BE), kopiert_pos);
        }
    }
    flicken(u, jmp_feld(u), kopiert_pos);
    mem::cp_free(kopiert);
    // b empty: the join is c (c has units here).
    flicken_hier(u, b_leer);
    mov_mr(u, m(RCX, 0), RDX);
    x86::x_mov_r_imm(p, W32, RAX, 1);
    x86::x_ret(p);
    if (frisch_rufe.len != 0) {
        // The fresh block: RSI its class by the joined length (R11), whose cells hold the room
        // str_concat gives. Every test comes before RSI and RDI change, so that a class whose
        // taken word is used up goes on to the helper with the arguments as they came.
        for (uint64_t i = 0; i < frisch_rufe.len; i++) flicken_hier(u, frisch_rufe.ptr[i]);
        string_zelle_frei();
        // Found by halving the runs (lengths past the last one go to the helper), the class in RAX.
        CpBuf gemein;
        mem::cp_init(gemein);
        stufen[nstufen++] = {~uint64_t(0), {0, 0}};
        auto suche = [&](auto& selbst, uint32_t lo, uint32_t hi) -> void {
            if (lo == hi) {
                if (stufen[lo].z.adr == 0) {
                    liste_an(u, fehl, uint32_t(jmp_feld(u)));
                    return;
                }
                x86::x_mov_r_imm(p, W64, RAX, int64_t(stufen[lo].z.adr));
                if (k(K_ZELLEN) != 0) {
                    // A used-up class takes its next word when b does not end its block, as the
                    // helper would make the same block; b ending it goes to the helper, which
                    // grows b's block instead.
                    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
                    const uint64_t da = jcc_feld(u, CC_NE);
                    x86::rm(p, 0x3B, W64, R10, m(R8, U_LEN));  // CMP R10, [R8 + len]
                    nein(CC_E);
                    liste_an(u, leer, uint32_t(jmp_feld(u)));
                    flicken_hier(u, da);
                } else {
                    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
                    nein(CC_E);
                }
                liste_an(u, gemein, uint32_t(jmp_feld(u)));
                return;
            }
            const uint32_t mitte = (lo + hi) / 2;
            x86::alu_r_imm(p, ALU_CMP, W64, R11, int64_t(stufen[mitte].bis));
            const uint64_t oben = jcc_feld(u, CC_A);
            selbst(selbst, lo, mitte);
            flicken_hier(u, oben);
            selbst(selbst, mitte + 1, hi);
        };
        suche(suche, 0, nstufen - 1);
        for (uint64_t i = 0; i < gemein.len; i++) flicken_hier(u, gemein.ptr[i]);
        mem::cp_free(gemein);
        // RDI = the block, from the class's taken word (not empty); its room is the whole cell.
        mov_rr(u, RSI, RAX);
        mov_rm(u, RDI, m(RSI, F_FREI));
        if (bmi1()) {
            x86::x_blsr_rr(p, W64, RAX, RDI);
        } else {
            x86::x_lea(p, W64, RAX, m(RDI, -1));
            x86::alu_rr(p, ALU_AND, W64, RAX, RDI);
        }
        mov_mr(u, m(RSI, F_FREI), RAX);
        (void)niedrigstes_bit(p, RDI, RDI);  // the taken word is not empty
        mov_rm(u, RAX, m(RSI, int32_t(offsetof(gc::AllocFast, cell))));
        x86::x_imul_rr(p, W64, RDI, RAX);
        x86::x_add_r_m(p, W64, RDI, m(RSI, int32_t(offsetof(gc::AllocFast, word_base))));
        x86::alu_r_imm(p, ALU_SUB, W64, RAX, EINHEITEN);
        x86::shift_r_imm(p, EXT_SHR, W64, RAX, 1);
        mov_mr(u, m(RDI, U_CAP), RAX);
        // b's units (R10 of them, not 0) as 8-byte words, the last one whole: a block's slots
        // are a whole number of words, and the fresh one has room past the join's end for it
        // (c then goes in at R10 over what it wrote past b).
        x86::x_lea(p, W64, RSI, m(R10, 3));
        x86::shift_r_imm(p, EXT_SHR, W64, RSI, 2);
        const uint64_t schleife = pos(u);
        mov_rm(u, RAX, mem_index(R8, RSI, 8, EINHEITEN - 8));
        mov_mr(u, mem_index(RDI, RSI, 8, EINHEITEN - 8), RAX);
        x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
        flicken(u, jcc_feld(u, CC_NE), schleife);
        // Then c's units and the record as for a block with room, on the fresh block.
        mov_rr(u, R8, RDI);
        if (strk.adr != 0) x86::x_mov_r_imm(p, W64, RAX, int64_t(strk.adr));
        else mov_rm(u, RAX, fest_mem(u, klasse, RAX));
        flicken(u, jmp_feld(u), kopie_pos);
    }
    if (leer.len != 0) {
        // The arguments kept across the call, RSP aligned for it (the routine is called).
        for (uint64_t i = 0; i < leer.len; i++) flicken_hier(u, leer.ptr[i]);
        for (uint32_t r : {RDI, RSI, RDX, RCX}) x86::x_push_r(p, r);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        mov_rr(u, RDI, RAX);
        x86::alu_rr(p, ALU_XOR, W32, RSI, RSI);
        x86::x_mov_r_imm(p, W64, RAX, int64_t(k(K_ZELLEN)));
        x86::x_call_r(p, RAX);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        for (uint32_t r : {RCX, RDX, RSI, RDI}) x86::x_pop_r(p, r);
        x86::x_test_rr(p, W32, RAX, RAX);
        nein(CC_E);
        flicken(u, jmp_feld(u), anfang);
    }
    mem::cp_free(leer);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    mem::cp_free(frisch_rufe);
    x86::x_mov_r_imm(p, W64, RAX, int64_t(k(K_VERKETTEN)));
    x86::x_jmp_r(p, RAX);
}

bool g_add_text(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    if (u.kt_reg != b + 1 && u.kt_reg != c + 1) return false;
    if (val::str_class_slot() == 0 || k(K_GC_STATUS) == 0 || k(K_VERKETTEN) == 0) return false;
    // No double comes in unboxed or goes on unboxed from here.
    if (!zahl_kalt_geht(u)) return false;
    const auto* kt = u.kt_reg == c + 1 ? reinterpret_cast<const val::JsStr*>(u.kt_wort) : nullptr;
    const bool bekannt = kt != nullptr && kt->len - 1 < VERKETTEN_INLINE_MAX && kt->off == 0;
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    x86::x_lea(u.code, W64, RCX, reg_mem(a));
    if (bekannt) x86::x_mov_r_imm(u.code, W32, R9, int64_t(kt->len));
    const uint64_t vorher = u.verketten_rufe.len;
    routine_rufen(u, u.verketten_rufe);
    if (bekannt && u.verketten_rufe.len > vorher) u.verketten_rufe.ptr[vorher] |= VERKETTEN_BEKANNT;
    x86::x_test_rr(u.code, W32, RAX, RAX);
    wache(u, CC_E);
    return true;
}

uint64_t zweit_add(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    x86::x_lea(u.code, W64, RCX, reg_mem(a));
    // Through the unit's join routine, which calls the helper for what it does not join itself.
    if (val::str_class_slot() != 0 && k(K_GC_STATUS) != 0) routine_rufen(u, u.verketten_rufe);
    else ruf_eintrag(u, K_VERKETTEN);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    return jcc_feld(u, CC_E);
}

// The second chance of an element read, emitted in its slow-path stub as a call of the unit's
// shared routine: s[i] of a string and a small integer inside it is the code unit as the realm's
// shared one-unit string, as the executor answers it. A unit past the shared ones, a shared
// string not made yet and every other case take the cold instruction (an index past the end
// reads through String.prototype).
constexpr int32_t R_SMALL_STRS = int32_t(offsetof(val::Realm, small_strs));
constexpr int32_t R_INDEX_KEYS = int32_t(offsetof(val::Realm, index_keys));
static_assert(sizeof(val::Unit) == 2 && sizeof(val::Units) == 16, "units are 16-bit words behind a 16-byte header");
static_assert(val::STR_UNIT_CACHE <= 0x7FFFFFFF, "the unit bound is an immediate");
// o[k] of a string k first, through the unit's shared key routine: RAX the object, RCX the key,
// R9 the site's key memo, R10 the destination's address; EDX 1 with the value stored, or 0 for
// the cold instruction. Small integers take the string routine below.
static void schluessel_lesen(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, CpBuf& enden) {
    Puf& p = u.code;
    auto* memo = reinterpret_cast<uint64_t*>(u.schluessel_block + 8 * interp::SCHLUESSEL_WORTE * u.schluessel_benutzt++);
    memo[0] = u.akt;
    lade(u, RCX, c);
    x86::x_test_r_imm(p, W8, RCX, 1);
    const uint64_t klein = jcc_feld(u, CC_NE);
    lade(u, RAX, b);
    x86::x_mov_r_imm(p, W64, R9, int64_t(reinterpret_cast<uint64_t>(memo)));
    x86::x_lea(p, W64, R10, reg_mem(a));
    routine_rufen(u, u.schluessel_rufe);
    x86::x_test_rr(p, W32, RDX, RDX);
    wache(u, CC_E);
    liste_an(u, enden, uint32_t(jmp_feld(u)));
    flicken_hier(u, klein);
}

// The end of a second-chance routine: EDX 1 and return; its refusals land after it and return
// with EDX 0. The refusal list is freed.
static void zweit_ende(JitUnit& u, CpBuf& nein) {
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
    mem::cp_free(nein);
    x86::x_xor_rr(p, W32, RDX, RDX);
    x86::x_ret(p);
}

void routine_zurueck(JitUnit& u, uint32_t r, bool treffer);
void schluessel_bit(JitUnit& u);

// The frame of a second-chance routine's own-key probe (the caller's return address aligns it):
// G_BIT and G_MIX of the key in R9, as schluessel_bit and prop_map_home make them. RCX, RDX, R10
// and R11 are spent.
static void schluessel_rahmen(JitUnit& u) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    schluessel_bit(u);
    mov_rr(u, R11, R9);
    mov_rr(u, R10, R9);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 33);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    konst_op(u, 0xC4CEB9FE1A85EC53ull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R11, x); });  // IMUL R11, [x]
    mov_rr(u, R10, R11);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 29);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    konst_op(u, 0xAAAAAAAAAAAAAAABull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R11, x); });
    mov_rr(u, R10, R11);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 32);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    mov_mr(u, m(RSP, G_MIX), R11);
}

// The key routine: the memo (interp::jh_schluessel fills it) names the key of an interned record,
// proved by reading the record back from the realm's intern table; k is that record or a string
// of its text, in the entry its length and end units pick. The read itself is
// helper-table entry 50's, as a property read's second chance. A record the memo lacks goes
// through entry 64, which finds its key without making one and fills the memo. Symbols and other
// keys are refused.
void schluessel_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.schluessel_rufe.len; i++) flicken(u, u.schluessel_rufe.ptr[i], anfang);
    CpBuf nein, fehl;
    mem::cp_init(nein);
    mem::cp_init(fehl);
    test_rr(u, RCX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(p, ALU_CMP, W64, m(RCX, O_TAG), int64_t(val::TAG_STRING));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    // R8 the key of an entry whose record is rec when the intern table's record of its id is rec,
    // else to fehl (RDX, RDI and R11 spent).
    auto im_realm = [&](uint32_t rec) {
        mov_rm(u, RDX, m(R13, int32_t(ko(K_R_INTERN))));
        test_rr(u, RDX);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
        mov_rr(u, RDI, R8);
        x86::shift_r_imm(p, EXT_SHR, W64, RDI, 1);
        x86::alu_r_imm(p, ALU_SUB, W64, RDI, 1);
        mov32_rm(u, R11, m(RDX, V_LEN));
        cmp_rr(u, RDI, R11);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_AE)));
        mov32_rm(u, R11, m(RDX, V_HEAD));
        x86::rr(p, 0x01, W64, R11, RDI);  // ADD RDI, R11
        mov_rm(u, RDX, m(RDX, V_DATA));
        cmp_mr(u, mi(RDX, RDI, 0), rec);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    };
    // The entry by k's length and first and last units, as interp::schluessel_fach picks it.
    constexpr int32_t EINHEITEN = int32_t(sizeof(val::Units));
    // The whole word: a k with an off is past the bound and goes to the helper.
    mov_rm(u, RDX, m(RCX, S_LEN));
    x86::x_xor_rr(p, W32, R11, R11);
    test_rr(u, RDX);
    const uint64_t leer = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(interp::SCHLUESSEL_TEXT_MAX));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_A)));
    mov_rm(u, RDI, m(RCX, S_UNITS));
    test_rr(u, RDI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::x_movzx_r_m16(p, R11, m(RDI, EINHEITEN));
    x86::x_movzx_r_m16(p, R8, mem_index(RDI, RDX, 2, EINHEITEN - 2));
    mov_rr(u, RSI, R11);
    x86::shift_r_imm(p, EXT_SHL, W32, R11, 5);
    x86::alu_rr(p, ALU_SUB, W32, R11, RSI);                    // u0 * 31
    x86::x_lea(p, W32, RSI, mem_index(R8, R8, 2, 0));          // ul * 3
    x86::x_lea(p, W32, RSI, mem_index(RSI, R8, 4, 0));         // ul * 7
    x86::alu_rr(p, ALU_ADD, W32, R11, RSI);
    x86::alu_rr(p, ALU_ADD, W32, R11, RDX);
    mov_rr(u, RSI, R11);
    x86::shift_r_imm(p, EXT_SHR, W32, RSI, 4);
    x86::alu_rr(p, ALU_XOR, W32, R11, RSI);
    x86::alu_r_imm(p, ALU_AND, W32, R11, int64_t(interp::SCHLUESSEL_FAECHER - 1));
    x86::alu_rr(p, ALU_ADD, W32, R11, R11);
    flicken_hier(u, leer);
    mov_rm(u, RSI, mem_index(R9, R11, 8, 8 * int32_t(interp::SCHLUESSEL_FACH0)));
    test_rr(u, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, R8, mem_index(R9, R11, 8, 8 * int32_t(interp::SCHLUESSEL_FACH0 + 1)));
    cmp_rr(u, RSI, RCX);
    const uint64_t selbst = jcc_feld(u, CC_E);
    // A key made afresh (a name a lexer built, a concatenation) with the text of the entry's
    // record, which is read only once the intern table proves it alive: the units compared from
    // the end in 8-byte words, the first word last, none past either string's length; fewer than
    // four one by one. RCX, RAX, R9 and R10 stay as they came.
    im_realm(RSI);
    // The whole words (k's off is 0 here): a record with an off differs and goes to the helper.
    mov_rm(u, RDX, m(RCX, S_LEN));
    x86::rm(p, 0x3B, W64, RDX, m(RSI, S_LEN));  // CMP RDX, [RSI + len]
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    CpBuf gleich;
    mem::cp_init(gleich);
    test_rr(u, RDX);
    liste_an(u, gleich, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, RDI, m(RCX, S_UNITS));
    mov_rm(u, RSI, m(RSI, S_UNITS));
    test_rr(u, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, 4);
    const uint64_t kurz = jcc_feld(u, CC_B);
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 4);
    const uint64_t worte = pos(u);
    mov_rm(u, R11, mem_index(RDI, RDX, 2, EINHEITEN));
    x86::rm(p, 0x3B, W64, R11, mem_index(RSI, RDX, 2, EINHEITEN));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 4);
    flicken(u, jcc_feld(u, CC_A), worte);
    mov_rm(u, R11, m(RDI, EINHEITEN));
    x86::rm(p, 0x3B, W64, R11, m(RSI, EINHEITEN));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    liste_an(u, gleich, uint32_t(jmp_feld(u)));
    flicken_hier(u, kurz);
    const uint64_t einzeln = pos(u);
    x86::x_movzx_r_m16(p, R11, mem_index(RDI, RDX, 2, EINHEITEN - 2));
    x86::rm(p, 0x3B, W16, R11, mem_index(RSI, RDX, 2, EINHEITEN - 2));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 1);
    flicken(u, jcc_feld(u, CC_NE), einzeln);
    liste_an(u, gleich, uint32_t(jmp_feld(u)));
    // k is the entry's record itself.
    flicken_hier(u, selbst);
    im_realm(RCX);
    for (uint64_t i = 0; i < gleich.len; i++) flicken_hier(u, gleich.ptr[i]);
    mem::cp_free(gleich);
    // An own data property of a plain object or a function (FLAG_KEIN_IC clear) is read here,
    // through the key's probe; the frame keeps the memo and the destination's address.
    {
        CpBuf nicht;
        mem::cp_init(nicht);
        auto weiter = [&](uint32_t cc) { liste_an(u, nicht, uint32_t(jcc_feld(u, cc))); };
        rax_objekt(u, weiter);
        klasse_eigen_testen(u);
        weiter(CC_NE);
        mov_rr(u, RDI, R10);
        mov_rr(u, RSI, R9);
        mov_rr(u, R9, R8);
        schluessel_rahmen(u);
        mov_mr(u, m(RSP, G_KEY), RSI);
        mov_mr(u, m(RSP, G_SLOT), RDI);
        mov_rr(u, RSI, R9);
        CpBuf eigen_fehl;
        mem::cp_init(eigen_fehl);
        u.geteilt = 1;
        schluessel_finden(u, RAX, RSI, 0, eigen_fehl);
        u.geteilt = 0;
        x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
        liste_an(u, eigen_fehl, uint32_t(jcc_feld(u, CC_NE)));
        mov_rm(u, RCX, m(RCX, P_VALUE));
        mov_rm(u, R10, m(RSP, G_SLOT));
        mov_mr(u, m(R10, 0), RCX);
        routine_zurueck(u, RDX, true);
        // Not an own data property: the helper's read, the site's words as they came.
        for (uint64_t i = 0; i < eigen_fehl.len; i++) flicken_hier(u, eigen_fehl.ptr[i]);
        mem::cp_free(eigen_fehl);
        mov_rr(u, R8, RSI);
        mov_rm(u, R9, m(RSP, G_KEY));
        mov_rm(u, R10, m(RSP, G_SLOT));
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, G_RAHMEN);
        for (uint64_t i = 0; i < nicht.len; i++) flicken_hier(u, nicht.ptr[i]);
        mem::cp_free(nicht);
    }
    // The read into the destination; the push realigns the stack the call unaligned.
    x86::x_push_r(p, R10);
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    mov32_rm(u, RDX, m(R9, 0));
    mov_rr(u, RCX, RAX);
    mov_rr(u, R9, R10);
    ruf_eintrag(u, K_EIGENSCHAFT);
    x86::x_pop_r(p, R10);
    x86::rr(p, 0x89, W32, RAX, RDX);  // MOV EDX, EAX
    x86::x_ret(p);
    // Not in the memo: the helper, which reads it into the memo's value word.
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    x86::x_push_r(p, R9);
    x86::x_push_r(p, R10);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
    mov_rr(u, R8, RCX);
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    mov32_rm(u, RDX, m(R9, 0));
    mov_rr(u, RCX, RAX);
    ruf_eintrag(u, K_SCHLUESSEL);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::x_pop_r(p, R10);
    x86::x_pop_r(p, R9);
    x86::x_test_rr(p, W32, RAX, RAX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, RCX, m(R9, int32_t(8 * interp::SCHLUESSEL_WERT)));
    mov_mr(u, m(R10, 0), RCX);
    zweit_ende(u, nein);
}

uint64_t zweit_geti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    CpBuf enden;
    mem::cp_init(enden);
    if (u.schluessel_block != 0 && u.schluessel_benutzt < u.schluessel_zahl) schluessel_lesen(u, a, b, c, enden);
    zwei_laden(u, b, c);
    routine_rufen(u, u.zeichen_rufe);
    uint64_t fertig = 0;
    if (k(K_ELEMENT_LESEN) != 0) {
        x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 2);
        fertig = jcc_feld(u, CC_NE);
        mov_rr(u, RDI, R13);
        lade(u, RSI, b);
        lade(u, RDX, c);
        x86::x_mov_r_imm(u.code, W64, RCX, int64_t(reinterpret_cast<uint64_t>(u.st->anhang_beweis)));
        ruf_eintrag(u, K_ELEMENT_LESEN);
        x86::x_test_rr(u.code, W32, RAX, RAX);
        wache(u, CC_E);
        x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        x86::x_mov_r_imm(u.code, W32, RDX, 1);
        flicken_hier(u, fertig);
    }
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 1);
    wache(u, CC_NE);
    speichere(u, a, RAX);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
    return 0;
}

// The unit's shared routine of zweit_geti: RAX = the value read from, RCX = the index; EDX 1 and
// RAX the one-unit string (or undefined for an array read past its length or at a hole), EDX 2
// when the array's append proof is to be renewed first, or EDX 0. RCX, RSI and R8 are spent.
void zeichen_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.zeichen_rufe.len; i++) flicken(u, u.zeichen_rufe.ptr[i], anfang);
    CpBuf fehl;
    mem::cp_init(fehl);
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    x86::x_test_r_imm(p, W8, RCX, 1);
    nein(CC_E);
    x86::x_test_r_imm(p, W8, RAX, 1);
    nein(CC_NE);
    test_rr(u, RAX);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
    const uint64_t kein_text = jcc_feld(u, CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    // Unsigned: a negative index is past the end too.
    x86::rm(p, 0x3B, W64, RCX, m(RAX, S_LEN));  // CMP RCX, [RAX + len]
    const uint64_t text_dahinter = jcc_feld(u, CC_AE);
    // A string with an off tests its length here (past it, the cold instruction).
    text_index(u, RAX, RCX, RDX, nein);
    mov_rm(u, RDX, m(RAX, S_UNITS));
    test_rr(u, RDX);
    nein(CC_E);
    x86::x_movzx_r_m16(p, RDX, mem_index(RDX, RCX, 2, int32_t(sizeof(val::Units))));
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(val::STR_UNIT_CACHE));
    nein(CC_AE);
    mov_rm(u, RSI, m(R13, R_SMALL_STRS));
    test_rr(u, RSI);
    nein(CC_E);
    x86::rm(p, 0x3B, W32, RDX, m(RSI, V_LEN));  // CMP EDX, [RSI + len]
    nein(CC_AE);
    mov32_rm(u, R8, m(RSI, V_HEAD));
    x86::rr(p, 0x01, W64, R8, RDX);  // ADD RDX, R8
    mov_rm(u, RSI, m(RSI, V_DATA));
    mov_rm(u, RAX, mi(RSI, RDX, 0));
    test_rr(u, RAX);
    nein(CC_E);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    // An array read past its length or at a hole answers undefined when nothing else can hold the
    // index: the array has no own named keys (integrity levels and large indices live there),
    // the index is below 2^31, and the chain is the two objects of the append proof at their
    // versions (their maps hold no index key), each holding fewer elements than the index.
    flicken_hier(u, kein_text);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
    nein(CC_NE);
    x86::alu_m_imm(p, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    const uint64_t kein_array = jcc_feld(u, CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, 0x7FFFFFFF);
    nein(CC_A);  // unsigned: a negative index too
    mov_rm(u, RDX, m(RAX, O_PROPS));
    test_rr(u, RDX);
    const uint64_t ohne_map = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, M_COUNT), 0);
    nein(CC_NE);
    flicken_hier(u, ohne_map);
    x86::rm(p, 0x3B, W64, RCX, m(RAX, O_LENGTH));
    const uint64_t dahinter = jcc_feld(u, CC_AE);
    // Inside the length: a hole (no storage there, or the gap value).
    mov_rm(u, RDX, m(RAX, O_ELEMS));
    test_rr(u, RDX);
    const uint64_t ohne_speicher = jcc_feld(u, CC_E);
    mov32_rm(u, RSI, m(RDX, V_LEN));
    cmp_rr(u, RCX, RSI);
    const uint64_t ausserhalb = jcc_feld(u, CC_AE);
    mov32_rm(u, RSI, m(RDX, V_HEAD));
    x86::alu_rr(p, ALU_ADD, W64, RSI, RCX);
    mov_rm(u, RDX, m(RDX, V_DATA));
    mov_rm(u, RDX, mi(RDX, RSI, 0));
    x86::x_test_r_imm(p, W8, RDX, 1);
    nein(CC_NE);
    test_rr(u, RDX);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RDX, O_TAG), int64_t(val::TAG_GAP));
    nein(CC_NE);
    flicken_hier(u, dahinter);
    flicken_hier(u, ohne_speicher);
    flicken_hier(u, ausserhalb);
    // A proof of another chain, or none under this collection count, answers EDX 2: the caller
    // has helper-table entry 66 renew it.
    CpBuf alt;
    mem::cp_init(alt);
    auto veraltet = [&](uint32_t cc) { liste_an(u, alt, uint32_t(jcc_feld(u, cc))); };
    static_assert(ANHANG_BEWEIS_WORTE == 6, "the proof's words read below");
    const FestBasis beweis = fest_basis(u, reinterpret_cast<uint64_t>(u.st->anhang_beweis), 8 * ANHANG_BEWEIS_WORTE, R8);
    mov_rm(u, RSI, fest_mem(u, k(K_GC_ZAEHLER), RSI));
    x86::alu_r_imm(p, ALU_ADD, W64, RSI, 1);
    cmp_mr(u, fest_wort(u, beweis, 0), RSI);
    veraltet(CC_NE);
    mov_rm(u, RDX, m(RAX, O_PROTO));
    for (int32_t stufe = 0; stufe < 2; stufe++) {
        cmp_mr(u, fest_wort(u, beweis, 8 + 16 * stufe), RDX);
        veraltet(CC_NE);
        mov32_rm(u, RSI, m(RDX, O_VER));
        cmp_mr(u, fest_wort(u, beweis, 16 + 16 * stufe), RSI);
        veraltet(CC_NE);
        mov_rm(u, RSI, m(RDX, O_ELEMS));
        test_rr(u, RSI);
        const uint64_t leer = jcc_feld(u, CC_E);
        x86::rm(p, 0x3B, W32, RCX, m(RSI, V_LEN));
        nein(CC_B);
        flicken_hier(u, leer);
        mov_rm(u, RDX, m(RDX, O_PROTO));
    }
    test_rr(u, RDX);
    nein(CC_NE);
    x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < alt.len; i++) flicken_hier(u, alt.ptr[i]);
    mem::cp_free(alt);
    x86::x_mov_r_imm(p, W32, RDX, 2);
    x86::x_ret(p);
    // R9 = the key of the index in RCX (below 2^20), as the realm's index-key cache holds it; an
    // index past the cache or a key not made yet refuses. RSI and R8 are spent.
    auto index_schluessel = [&]() {
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::INDEX_KEY_CACHE));
        nein(CC_AE);  // unsigned: a negative index too
        mov_rm(u, RSI, m(R13, R_INDEX_KEYS));
        test_rr(u, RSI);
        nein(CC_E);
        x86::rm(p, 0x3B, W32, RCX, m(RSI, V_LEN));  // CMP ECX, [RSI + len]
        nein(CC_AE);
        mov32_rm(u, R8, m(RSI, V_HEAD));
        x86::rr(p, 0x01, W64, RCX, R8);  // ADD R8, RCX
        mov_rm(u, RSI, m(RSI, V_DATA));
        mov_rm(u, R9, mi(RSI, R8, 0));
        x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
        nein(CC_B);  // 0: the index's key is not made
    };
    // A string read past its end reads the index's key on String.prototype and Object.prototype,
    // and answers undefined when neither holds it and the chain is those two: String.prototype
    // (whose own string is empty, so no index is its own), then an ordinary object whose
    // prototype is null; both with maps that show every property.
    flicken_hier(u, text_dahinter);
    index_schluessel();
    {
        CpBuf rf;
        mem::cp_init(rf);
        auto rnein = [&](uint32_t cc) { liste_an(u, rf, uint32_t(jcc_feld(u, cc))); };
        schluessel_rahmen(u);
        mov_rr(u, RCX, R9);
        mov_rm(u, R10, m(R13, R_PROTOS));
        test_rr(u, R10);
        rnein(CC_E);
        mov32_rm(u, RDX, m(R10, V_LEN));
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::PROTO_STRING));
        rnein(CC_BE);
        mov32_rm(u, RDX, m(R10, V_HEAD));
        mov_rm(u, R10, m(R10, V_DATA));
        mov_rm(u, R10, mi(R10, RDX, int32_t(8 * val::PROTO_STRING)));
        for (uint32_t stufe = 0; stufe < 2; stufe++) {
            test_rr(u, R10);
            rnein(CC_E);
            x86::x_test_r_imm(p, W8, R10, 1);
            rnein(CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W64, m(R10, O_TAG), int64_t(val::TAG_OBJECT));
            rnein(CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W8, m(R10, O_CLS), int64_t(stufe == 0 ? val::CLS_STRING : val::CLS_ORDINARY));
            rnein(CC_NE);
            x86::x_test_m_bits(p, m(R10, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            rnein(CC_NE);
            u.geteilt = 1;
            schluessel_fehlt(u, R10, RCX, 0, &rf);
            u.geteilt = 0;
            mov_rm(u, R10, m(R10, O_PROTO));
        }
        test_rr(u, R10);
        rnein(CC_NE);
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        routine_zurueck(u, RDX, true);
        for (uint64_t i = 0; i < rf.len; i++) flicken_hier(u, rf.ptr[i]);
        mem::cp_free(rf);
        routine_zurueck(u, RDX, false);
    }
    // An ordinary object or a function (FLAG_KEIN_IC clear, so its map shows every own property):
    // an own data property under the index's key. A missing entry (the chain may hold it) and an
    // accessor refuse.
    flicken_hier(u, kein_array);
    klasse_eigen_testen(u);
    nein(CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    index_schluessel();
    schluessel_rahmen(u);
    mov_rr(u, RSI, R9);
    CpBuf eigen_fehl;
    mem::cp_init(eigen_fehl);
    u.geteilt = 1;
    schluessel_finden(u, RAX, RSI, 0, eigen_fehl);
    u.geteilt = 0;
    x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    liste_an(u, eigen_fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, m(RCX, P_VALUE));
    routine_zurueck(u, RDX, true);
    for (uint64_t i = 0; i < eigen_fehl.len; i++) flicken_hier(u, eigen_fehl.ptr[i]);
    mem::cp_free(eigen_fehl);
    routine_zurueck(u, RDX, false);
    zweit_ende(u, fehl);
}

// The second chance of an indexed store, emitted in its slow-path stub: helper-table entry 52
// stores into a hole or past the end of an array (and into an element during a collection
// phase) where no keyed path is needed, and renews the append proof that the store's inline
// append reads. The field returned is the jump taken on its refusal.
uint64_t zweit_seti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, a);
    lade(u, RDX, b);
    lade(u, RCX, c);
    x86::x_mov_r_imm(u.code, W64, R8, int64_t(reinterpret_cast<uint64_t>(u.st->anhang_beweis)));
    ruf_eintrag(u, K_ELEMENT);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    return jcc_feld(u, CC_E);
}

}  // namespace jit
