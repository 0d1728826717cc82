// The JIT's inline property stores and adds: a write through the cache, an add that extends an
// object's property map (one at a time, by a fixed path, or a whole run of them) and the add
// routine.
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

constexpr int32_t G_WEGE = 48;
constexpr int32_t M_USED = int32_t(offsetof(val::PropTable, used));
constexpr int32_t M_ORDER = int32_t(offsetof(val::PropTable, order));
constexpr int32_t C_SET_HOOK = int32_t(offsetof(interp::InterpCtx, storage_set_hook));
static_assert(sizeof(val::PropTable::used) == 4 && sizeof(val::PropTable::count) == 4 &&
                  sizeof(val::PropTable::keys_seen) == 4,
              "the add reads and bumps 32-bit table words");
static_assert(val::PROP_ORDER_INLINE == 8 && val::PROP_ORDER_BYTES == 256, "order lists the add writes");
constexpr uint64_t ADD_FLAGS = val::OBJ_EXTENSIBLE | val::OBJ_NO_IC | val::OBJ_WATCHED;
static_assert(ADD_FLAGS < (uint64_t(1) << 31), "the flag test is a 32-bit AND");

// A word of the collector's status for the adds: at its absolute address when both words used
// there have one, else through R9, which `laden` loads with the status and which then stays so
// through the add (its other uses of R9 load it again before they are done).
Mem status_wort(JitUnit& u, int32_t disp, bool laden) {
    const uint64_t heap = k(K_GC_STATUS);
    if (fest_direkt(u, heap + H_MARKING) && fest_direkt(u, heap + H_ZAHL)) return fest_direkt_mem(u, heap + uint64_t(disp));
    if (laden) x86::x_mov_r_imm(u.code, W64, R9, int64_t(heap));
    return m(R9, disp);
}

// The receiver's tests of an inline add: RAX the receiver, a plain extensible object with the
// stores' own hook, RDX the cache words, R9 the collector's status word where status_wort needs
// it, no collection phase.
// With `zuerst` (the add ahead of the store's own fast path) also R11 its table, whose keys_seen
// bit of the key (or every bit of `bits`, the keys of a run) must be clear: a table that may hold
// the key already refuses before anything else.
// The add of the store just before on the same register (kette_feld) comes in behind the
// receiver's tests, which it passed and left as they were (an add changes no flags, class or
// hook and allocates nothing), with RAX the receiver, R11 its table, the key's bit tested there,
// and R9 as status_wort needs it; past the cache words' load when that add left them in RDX
// (kette_art 1 or 2), and not here at all with `tief` (the first form takes it, see anfuegen_weg).
void anfuegen_vorab(JitUnit& u, uint32_t a, uint32_t key, bool zuerst, CpBuf& fehl, bool tief = false, uint32_t bits = 0) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    if (!u.geteilt) lade(u, RAX, a);
    if (!zuerst || !objekt_bekannt(u, a)) rax_objekt(u, nein);
    if (zuerst) {
        mov_rm(u, R11, m(RAX, O_PROPS));
        test_rr(u, R11);
        nein(CC_E);
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(bits != 0 ? bits : val::prop_key_bit(key)));
        nein(CC_NE);
    }
    mov32_rm(u, RCX, m(RAX, O_FLAGS));
    x86::alu_r_imm(p, ALU_AND, W32, RCX, int64_t(ADD_FLAGS));
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::OBJ_EXTENSIBLE));
    nein(CC_NE);
    static_assert(val::CLS_ORDINARY == 0 && val::CLS_FUNCTION == 2, "class test below");
    x86::x_test_m_imm(p, W8, m(RAX, O_CLS), -3);  // a class other than 0 and 2
    nein(CC_NE);
    // The hook of the frame's context (RBP in generated code), compared in place when its
    // record's address sign-extends from 32 bits, else with the address in R9 (a lea from RIP
    // when the record lies within the code's reach).
    const uint64_t haken = reinterpret_cast<uint64_t>(&interp::storage_set_stub_rec);
    if (int64_t(haken) == int64_t(int32_t(haken))) {
        x86::alu_m_imm(p, ALU_CMP, W64, m(RBP, C_SET_HOOK), int64_t(haken));
    } else {
        x86::x_mov_r_imm(p, W64, R9, int64_t(haken));
        cmp_mr(u, m(RBP, C_SET_HOOK), R9);
    }
    nein(CC_NE);
    x86::alu_m_imm(p, ALU_CMP, W64, status_wort(u, H_MARKING, true), 0);
    nein(CC_NE);
    const bool kette = zuerst && u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt;
    if (kette && u.kette_art == 0) {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    }
    ic_basis(u);
    if (kette && u.kette_art != 0 && !tief) {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    }
}

// The add of a store site's add form in machine code, as bc_add_probe proves and makes it: a
// plain extensible receiver with a table, its prototype and the chain's versions as the slot
// holds them, the landing slot empty with room to spare and every slot from the key's home to it
// taken by other keys; the table's order list in bytes (at most 256 slots); no collection phase
// (the value's store is the barrier's plain path). Any other case jumps to a field in fehl with
// nothing changed.
//
// With `zuerst` (the add ahead of the store's own fast path) a receiver whose table may hold the
// key already (its keys_seen bit set) refuses before anything else.
void anfuegen_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot, CpBuf& fehl, bool zuerst = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    anfuegen_vorab(u, a, key, zuerst, fehl);
    // A form whose prototype and chain versions hold: the site's own, or one of its further
    // slots' (their numbers known now; the forms are read when the code runs). The shared
    // routine walks them as its frame names them: R11 the slot's words, RSI the next further
    // slot's, R9D how many are left.
    uint32_t wege[bc::ADD_WAYS] = {slot}, n_wege = 1;
    const uint32_t mehr = u.geteilt || u.bc == nullptr ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
    for (uint32_t i = 0; mehr != bc::NO_IC && i + 1 < bc::ADD_WAYS; i++) wege[n_wege++] = mehr + i + 1;
    uint64_t kopf_wege = 0;
    CpBuf naechster;
    mem::cp_init(naechster);
    if (u.geteilt) {
        mov_rr(u, R11, RDX);
        x86::alu_rr(p, ALU_XOR, W32, R9, R9);
        mov32_rm(u, RSI, m(RSP, G_WEGE));
        x86::x_test_rr(p, W32, RSI, RSI);
        const uint64_t keine = jcc_feld(u, CC_E);
        x86::rm(p, 0x2B, W64, RDX, m(RSP, G_IC));  // SUB RDX, [RSP + G_IC]: the cache words
        x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, RSI, 5);
        x86::alu_rr(p, ALU_ADD, W64, RSI, RDX);
        x86::x_mov_r_imm(p, W32, R9, int64_t(bc::ADD_WAYS - 1));
        flicken_hier(u, keine);
        kopf_wege = pos(u);
    }
    const uint32_t basis = u.geteilt ? R11 : RDX;
    CpBuf bewiesen;
    mem::cp_init(bewiesen);
    for (uint32_t w = 0; w < n_wege; w++) {
        const uint32_t sl = wege[w];
        CpBuf weiter;
        mem::cp_init(weiter);
        CpBuf& zuletzt = u.geteilt ? naechster : fehl;
        auto sonst = [&](uint32_t cc) { liste_an(u, w + 1 == n_wege ? zuletzt : weiter, uint32_t(jcc_feld(u, cc))); };
        mov32_rm(u, R8, m(basis, ic_off(sl, 4)));
        x86::alu_r_imm(p, ALU_CMP, W32, R8, 256);
        sonst(CC_B);
        // The prototype and the chain's versions up to the slot's depth.
        mov_rm(u, RCX, m(RAX, O_PROTO));
        x86::rm(p, 0x3B, W64, RCX, m(basis, ic_off(sl, 0)));
        sonst(CC_NE);
        x86::rr(p, 0x89, W32, R8, RDI);
        x86::alu_r_imm(p, ALU_AND, W32, RDI, 7);
        x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(interp::IC_ADD_DEPTH));
        sonst(CC_A);
        for (uint32_t i = 0; i < interp::IC_ADD_DEPTH; i++) {
            x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(i));
            liste_an(u, bewiesen, uint32_t(jcc_feld(u, CC_BE)));
            test_rr(u, RCX);
            sonst(CC_E);
            mov32_rm(u, R10, m(RCX, O_VER));
            x86::rm(p, 0x3B, W32, R10, m(basis, ic_off(sl, interp::IC_ADD_VER_WORD[i])));
            sonst(CC_NE);
            mov_rm(u, RCX, m(RCX, O_PROTO));
        }
        liste_an(u, bewiesen, uint32_t(jmp_feld(u)));
        for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
        mem::cp_free(weiter);
    }
    if (u.geteilt) {
        // The next further slot, while one is left.
        for (uint64_t i = 0; i < naechster.len; i++) flicken_hier(u, naechster.ptr[i]);
        x86::alu_r_imm(p, ALU_SUB, W32, R9, 1);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_B)));
        mov_rr(u, R11, RSI);
        x86::alu_r_imm(p, ALU_ADD, W64, RSI, 32);
        flicken(u, jmp_feld(u), kopf_wege);
    }
    mem::cp_free(naechster);
    for (uint64_t i = 0; i < bewiesen.len; i++) flicken_hier(u, bewiesen.ptr[i]);
    mem::cp_free(bewiesen);
    // R11 = the table, R10 = its cap. The landing slot is found here, not taken from the slot:
    // receivers of one site whose tables differ in size (presized from different hints) add
    // inline all the same.
    mov_rm(u, R11, m(RAX, O_PROPS));
    test_rr(u, R11);
    nein(CC_E);
    mov32_rm(u, R10, m(R11, M_CAP));
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_ORDER_BYTES));
    nein(CC_A);
    test_rr(u, R10);
    nein(CC_E);
    // (used + 1) * 4 <= cap * 3, or <= cap * 4 in a table that may fill (prop_map_room): no growth,
    // so an empty slot is left on the probe's way.
    static_assert(val::prop_map_room(val::PROP_FULL_CAP) == val::PROP_FULL_CAP &&
                      val::prop_map_room(2 * val::PROP_FULL_CAP) == 2 * val::PROP_FULL_CAP / 4 * 3,
                  "the room the add tests");
    mov32_rm(u, RCX, m(R11, M_USED));
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    x86::shift_r_imm(p, EXT_SHL, W64, RCX, 2);
    x86::x_lea(p, W64, R9, mem_index(R10, R10, 2, 0));
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_FULL_CAP));
    const uint64_t gross = jcc_feld(u, CC_A);
    x86::alu_rr(p, ALU_ADD, W64, R9, R10);
    flicken_hier(u, gross);
    cmp_rr(u, RCX, R9);
    nein(CC_A);
    // The put's probe: from the key's home past every taken slot (another key, or a deleted one,
    // which a put never fills) to the first empty one, where the key lands; the key itself on
    // the way refuses. At most cap slots are looked at.
    if (u.geteilt) {
        mov_rm(u, R8, m(RSP, G_KEY));
        mov_rm(u, RCX, m(RSP, G_MIX));
    } else {
        x86::x_mov_r_imm(p, W64, R8, int64_t(key));
        x86::x_mov_r_imm(p, W64, RCX, int64_t(val::prop_map_home(key, 0)));  // the whole hash
    }
    x86::rr(p, 0x89, W64, R10, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
    x86::alu_rr(p, ALU_AND, W64, RCX, R9);
    x86::rr(p, 0x89, W64, R10, RSI);
    const uint64_t kopf = pos(u);
    x86::rr(p, 0x89, W64, RCX, RDX);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    mov_rm(u, RDX, mem_index(R11, RDX, 1, 0));
    test_rr(u, RDX);
    const uint64_t gelandet = jcc_feld(u, CC_E);
    cmp_rr(u, RDX, R8);
    nein(CC_E);
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    x86::alu_rr(p, ALU_AND, W64, RCX, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
    flicken(u, jcc_feld(u, CC_NE), kopf);
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, gelandet);
    // RSI = the landing slot, RDI = its offset.
    x86::rr(p, 0x89, W64, RCX, RSI);
    x86::rr(p, 0x89, W64, RCX, RDI);
    x86::shift_r_imm(p, EXT_SHL, W64, RDI, 5);
    static_assert(val::PROP_SLOT_WORDS * 8 == 32, "slot s at s << 5");
    // The add, as obj_add_proved makes it (no watched receiver, no collection phase).
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), 1);
    x86::x_lea(p, W64, RDI, mem_index(R11, RDI, 1, 0));
    mov_mr(u, m(RDI, 0), R8);
    if (u.geteilt) mov32_rm(u, RCX, m(RSP, G_BIT));
    else x86::x_mov_r_imm(p, W32, RCX, int64_t(val::prop_key_bit(key)));
    x86::rm(p, 0x09, W32, RCX, m(R11, M_SEEN));  // OR [table + keys_seen], ECX
    if (u.geteilt) mov32_rm(u, RCX, m(RSP, G_EIGEN));
    else x86::x_mov_r_imm(p, W32, RCX, int64_t(val::prop_own_bit(key)));
    x86::rm(p, 0x09, W32, RCX, m(RAX, O_OWN));  // OR [object + own_seen], ECX
    if (u.geteilt) {
        mov_rm(u, RDX, m(RSP, G_AUS));
        mov_rm(u, RDX, m(RDX, 0));
    } else {
        lade(u, RDX, b);
    }
    mov_mr(u, m(RDI, 8), RDX);
    x86::alu_m_imm(p, ALU_ADD, W64, fest_mem(u, k(K_GC_STATUS) + H_ZAHL, R9), 1);
    x86::x_mov_m_imm(p, W64, m(RDI, 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), 1);
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), 1);
    // The order list: in the header up to 8 slots, else in bytes behind the slots.
    x86::x_lea(p, W64, RCX, m(R11, M_ORDER));
    x86::rr(p, 0x89, W64, R10, RDX);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    x86::alu_rr(p, ALU_ADD, W64, RDX, R11);
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_ORDER_INLINE));
    x86::x_cmov_rr(p, CC_A, W64, RCX, RDX);
    x86::x_movzx_r_m8(p, RDX, m(RCX, 0));
    x86::rm(p, 0x88, W8, RSI, mem_index(RCX, RDX, 1, 1));
    x86::alu_m_imm(p, ALU_ADD, W8, m(RCX, 0), 1);
}

// anfuegen_inline ahead of the store's fast path for a site whose form's word 4 was w4 when the
// code was made (a table of at most PROP_FULL_CAP slots, a chain of at most IC_ADD_DEPTH): with
// the key's absence proved first (its keys_seen bit clear), the form unchanged, the table of
// that size with room for one more key, every slot from the key's home to the form's landing
// slot taken and that one empty, the add needs no probe, and its stores have fixed places.
// mov qword [basis + disp], key: the immediate form when the key sign-extends from 32 bits,
// else through R8.
void wort_key(JitUnit& u, uint32_t basis, int32_t disp, uint64_t key) {
    if (int64_t(key) == int64_t(int32_t(key))) {
        x86::x_mov_m_imm(u.code, W64, m(basis, disp), int64_t(key));
        return;
    }
    x86::x_mov_r_imm(u.code, W64, R8, int64_t(key));
    mov_mr(u, m(basis, disp), R8);
}

bool anfuegen_fest_tauglich(uint32_t w4) {
    const uint64_t cap = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1;
    return w4 >= (uint32_t(1) << interp::IC_ADD_SLOT_SHIFT) && (w4 & 7) <= interp::IC_ADD_DEPTH && cap >= val::PROP_MAP_FIRST && cap <= val::PROP_FULL_CAP &&
           s != 0 && s < cap;
}

// One form of anfuegen_fest after anfuegen_vorab: slot's, whose word 4 was w4 when the code was
// made. A refusal jumps to a field in fehl with RAX, R11, RDX and R9 as they came. RDX stays the
// cache words; a form of depth 1 or more leaves RCX the receiver's prototype and R10D its
// version, loaded ahead of the form's own words together with the table's size test (with depth
// 2 or more also RSI and EDI the next prototype's), and with `kette` the add of the store before
// (kette_art 2 or 3, the same size) comes in behind the loads it left.
void anfuegen_weg(JitUnit& u, uint32_t b, uint32_t key, uint32_t slot, uint32_t w4, CpBuf& fehl, bool kette = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const uint64_t cap = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1, tiefe = w4 & 7;
    const int32_t at = int32_t(32 * s);
    auto groesse = [&] {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_CAP), int64_t(cap));
        nein(CC_NE);
    };
    auto kette_hier = [&] {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    };
    if (tiefe != 0) {
        mov_rm(u, RCX, m(RAX, O_PROTO));
        test_rr(u, RCX);
        nein(CC_E);
        mov32_rm(u, R10, m(RCX, O_VER));
        groesse();
        if (kette && (u.kette_art != 3 || tiefe < 2)) kette_hier();
        // A form this deep needs the next prototype (the form's word then ensures it).
        if (tiefe >= 2) {
            mov_rm(u, RSI, m(RCX, O_PROTO));
            test_rr(u, RSI);
            nein(CC_E);
            mov32_rm(u, RDI, m(RSI, O_VER));
            if (kette && u.kette_feld != 0) kette_hier();
        }
    }
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 4)), int64_t(w4));
    nein(CC_NE);
    // The prototype and the chain's versions up to the form's depth; past the first prototype
    // the walk goes on in RSI and EDI, so that RCX and R10D stay the first one's.
    if (tiefe == 0) mov_rm(u, RCX, m(RAX, O_PROTO));
    x86::rm(p, 0x3B, W64, RCX, m(RDX, ic_off(slot, 0)));
    nein(CC_NE);
    for (uint32_t i = 0; i < tiefe; i++) {
        const uint32_t pr = i == 0 ? RCX : RSI, vr = i == 0 ? R10 : RDI;
        if (i >= 2) {
            mov_rm(u, RSI, m(RSI, O_PROTO));
            test_rr(u, RSI);
            nein(CC_E);
            mov32_rm(u, vr, m(pr, O_VER));
        }
        x86::rm(p, 0x3B, W32, vr, m(RDX, ic_off(slot, interp::IC_ADD_VER_WORD[i])));
        nein(CC_NE);
    }
    // The table: that size, room, the way from the key's home to the landing slot.
    if (tiefe == 0) groesse();
    static_assert(val::prop_map_room(val::PROP_FULL_CAP) == val::PROP_FULL_CAP, "small tables may fill");
    x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), int64_t(cap - 1));
    nein(CC_A);
    uint64_t weg = 0;
    // Slot 0 is the header, its key word the deleted mark in every table: taken.
    static_assert(offsetof(val::PropTable, mark) == 0, "the header's mark is slot 0's key word");
    for (uint64_t i = val::prop_map_home(key, cap); i != s && weg < cap; i = (i + 1) & (cap - 1), weg++) {
        if (i == 0) continue;
        x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * i)), 0);
        nein(CC_E);
    }
    if (weg == cap) liste_an(u, fehl, uint32_t(jmp_feld(u)));
    x86::alu_m_imm(p, ALU_CMP, W64, m(R11, at), 0);
    nein(CC_NE);
    // The add, as obj_add_proved makes it; the order list in the header.
    static_assert(val::PROP_FULL_CAP <= val::PROP_ORDER_INLINE, "small tables list their order in the header");
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), 1);
    wort_key(u, R11, at, key);
    x86::alu_m_imm(p, ALU_OR, W32, m(R11, M_SEEN), int64_t(val::prop_key_bit(key)));
    x86::alu_m_imm(p, ALU_OR, W32, m(RAX, O_OWN), int64_t(val::prop_own_bit(key)));
    lade(u, R8, b);
    mov_mr(u, m(R11, at + 8), R8);
    x86::alu_m_imm(p, ALU_ADD, W64, status_wort(u, H_ZAHL, false), 1);
    x86::x_mov_m_imm(p, W64, m(R11, at + 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), 1);
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), 1);
    x86::x_movzx_r_m8(p, R8, m(R11, M_ORDER));
    x86::x_mov_m_imm(p, W8, mem_index(R11, R8, 1, M_ORDER + 1), int64_t(s));
    x86::alu_m_imm(p, ALU_ADD, W8, m(R11, M_ORDER), 1);
}

// The add through the forms of slots[0..n) (word 4 of each as w4s held it when the code was
// made), tried in that order: each form proves the add by itself. Falls through when one made
// it; a refusal of all jumps to a field in fehl with nothing changed.
// With `tief` the add of the store before comes in inside the first form (anfuegen_weg).
void anfuegen_fest(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, const uint32_t* slots, const uint32_t* w4s,
                   uint32_t n, CpBuf& fehl, bool tief = false) {
    anfuegen_vorab(u, a, key, true, fehl, tief);
    CpBuf fertig;
    mem::cp_init(fertig);
    for (uint32_t i = 0; i < n; i++) {
        if (i + 1 == n) {
            anfuegen_weg(u, b, key, slots[i], w4s[i], fehl, tief && i == 0);
            break;
        }
        CpBuf weiter;
        mem::cp_init(weiter);
        anfuegen_weg(u, b, key, slots[i], w4s[i], weiter, tief && i == 0);
        liste_an(u, fertig, uint32_t(jmp_feld(u)));
        for (uint64_t j = 0; j < weiter.len; j++) flicken_hier(u, weiter.ptr[j]);
        mem::cp_free(weiter);
    }
    for (uint64_t j = 0; j < fertig.len; j++) flicken_hier(u, fertig.ptr[j]);
    mem::cp_free(fertig);
}

}  // namespace

// The second chance of a property store that adds its key: helper-table entry 55 adds it
// through the site's add form, after the shared inline add; its refusal and the cold
// instruction are the shared routine's (ZWEIT_FERTIG).
uint64_t zweit_setp(JitUnit& u, uint32_t w, uint32_t a, uint32_t b, uint32_t key) {
    const uint32_t slot = u.bc != nullptr ? ic_von(u.bc, u.akt) : 0;
    uint64_t treffer = 0;
    CpBuf fehl;
    mem::cp_init(fehl);
    if (slot != 0 && k(K_GC_STATUS) != 0 && g_add_inline != 0) {
        // The add through the unit's shared routine: RAX the receiver, R8 the value's address,
        // R9D the key, R10D the offset of the slot's words, R11 the key's home-slot mix, EDX its
        // key bit, ECX the first further slot (0 none); EDX 1 when added.
        const uint32_t mehr = u.bc == nullptr ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
        lade(u, RAX, a);
        x86::x_lea(u.code, W64, R8, reg_mem(b));
        x86::x_mov_r_imm(u.code, W32, R9, int64_t(key));
        x86::x_mov_r_imm(u.code, W32, R10, int64_t(ic_off(slot, 0)));
        x86::x_mov_r_imm(u.code, W64, R11, int64_t(heim_mix(key)));
        // The key's bit and its own bit (for the frame's G_BIT and G_EIGEN) in one word.
        x86::x_mov_r_imm(u.code, W64, RDX, int64_t(uint64_t(val::prop_key_bit(key)) | uint64_t(val::prop_own_bit(key)) << 32));
        x86::x_mov_r_imm(u.code, W32, RCX, int64_t(mehr == bc::NO_IC ? 0 : mehr + 1));
        routine_rufen(u, u.anfuegen_rufe);
        x86::x_test_rr(u.code, W32, RDX, RDX);
        treffer = jcc_feld(u, CC_NE);
    }
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    hk_ruf(u, HK_SETP, w, key, u.akt + 2);
    if (treffer != 0) flicken_hier(u, treffer);
    return ZWEIT_FERTIG;
}

// Whether the add of the store at u.akt may jump into the add of the next instruction: a store
// on the same register with a cache, both on the straight line of ordinary code.
static bool kette_moeglich(const JitUnit& u, uint32_t a) {
    const uint64_t n = u.akt + 2;
    if (u.geteilt || u.bc == nullptr || n + 1 >= u.end || n + 1 >= u.bc_worte_len) return false;
    const uint64_t i = (u.akt - u.start) / 2;
    for (uint64_t j : {i, i + 1})
        if (j < u.xmm_art.len && u.xmm_art.ptr[j] != 0) return false;
    const uint32_t w = u.bc_worte[n];
    return (w & 255) == bc::OP_SETP && ((w >> 8) & 255) == a && ic_von(u.bc, n) != 0;
}

// The spill word that carries an add's receiver to a later store on it (JitUnit::kette_fern).
constexpr int32_t KETTE_WORT = 8;
// The longest stretch between the two stores, in instructions.
constexpr uint64_t KETTE_FERN_MAX = 8;

// Whether the add of the store at u.akt may hand its proofs to a later store on register a: the
// position of that store (with a cache), or 0. Between the two only moves and constant loads into
// other registers and forward jumps that stay within the stretch (their tests of a value's truth
// call nothing that runs script or allocates); no jump from elsewhere lands in it or on the later
// store, and no double is handed over unboxed. Nothing there touches an object or starts a
// collection, so what the add proved of its receiver holds at the later store as it was.
static uint64_t kette_fern_ziel(const JitUnit& u, uint32_t a) {
    if (u.geteilt || u.bc == nullptr || u.st == nullptr) return 0;
    const uint64_t von = u.akt + 2;
    uint64_t bis = 0;
    for (uint64_t at = von; at + 1 < u.end && at + 1 < u.bc_worte_len && at < von + 2 * KETTE_FERN_MAX; at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, r = (w >> 8) & 255;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (op == bc::OP_SETP) {
            const uint32_t sl = ic_von(u.bc, at);
            if (r == a && at > von && sl != 0 && ic_jetzt(u, sl, 4) >= 256) bis = at;
            break;
        }
        if ((op == bc::OP_MOV || op == bc::OP_LDK || op == bc::OP_LDUNDEF) && r != a) continue;
        if ((op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP) && ziel > at) continue;
        return 0;
    }
    if (bis == 0) return 0;
    for (uint64_t at = u.akt; at <= bis; at += 2) {
        const uint64_t i = (at - u.start) / 2;
        if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return 0;
    }
    for (uint64_t at = u.start; at + 1 < u.end && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (!traegt_ziel(op)) continue;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (at >= von && at < bis) {
            if (ziel <= at || ziel > bis) return 0;
        } else if (ziel >= von && ziel <= bis) {
            return 0;
        }
    }
    return bis;
}

// One store of a run of adds (anfuegen_lauf): its position, its cache slot, that slot's word 4
// when the code was made, its key, its value's register and its landing slot.
struct LaufAdd {
    uint64_t at;
    uint32_t slot;
    uint32_t w4;
    uint32_t key;
    uint32_t b;
    uint64_t s;
};
static_assert(LAUF_MAX + 1 == val::PROP_FULL_CAP, "a run fills a table of PROP_FULL_CAP slots but one");
// The longest run, in instructions.
constexpr uint64_t LAUF_SCHRITTE = 32;

// Whether the stretch from the first of the n stores in l to the last is entered only at the
// first and its jumps stay inside it, passing none of the stores by.
static bool lauf_dicht(const JitUnit& u, const LaufAdd* l, uint32_t n) {
    const uint64_t von = l[0].at, bis = l[n - 1].at;
    for (uint64_t at = u.start; at + 1 < u.end && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (!traegt_ziel(op)) continue;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (at >= von && at < bis) {
            if (ziel <= at || ziel > bis) return false;
            for (uint32_t k = 0; k < n; k++)
                if (l[k].at > at && l[k].at < ziel) return false;
        } else if (ziel > von && ziel <= bis) {
            return false;
        }
    }
    return true;
}

// The run of adds that starts with the store at u.akt: it and the later stores on register a,
// with nothing between them but moves and constant loads into other registers and forward jumps
// that stay in the run (whose tests of a value's truth run no script and allocate nothing), each
// store with an add form of one table size and a chain of at most two prototypes, their keys and
// landing slots distinct, none landing where an earlier one's probe must find a key; no jump
// from elsewhere lands behind the first store, no double is handed over unboxed. Nothing touches
// an object or allocates between two of them, so the tests of the first one and the forms'
// proofs, taken on the table as it was before it, prove them all. Answers how many are in l (1:
// no run), and in `direkt` how many of them follow each other from the first.
static uint32_t lauf_finden(const JitUnit& u, uint32_t a, LaufAdd* l, uint32_t& direkt) {
    direkt = 1;
    if (u.geteilt || u.bc == nullptr) return 1;
    uint32_t n = 0;
    uint64_t cap = 0;
    for (uint64_t at = u.akt; n < LAUF_MAX && at + 1 < u.end && at + 1 < u.bc_worte_len && at < u.akt + 2 * LAUF_SCHRITTE;
         at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, r = (w >> 8) & 255;
        const uint64_t i = (at - u.start) / 2;
        if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) break;
        if ((op == bc::OP_MOV || op == bc::OP_LDK || op == bc::OP_LDUNDEF) && r != a) continue;
        if ((op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP) && u.bc_worte[at + 1] > at) continue;
        if (op != bc::OP_SETP || r != a) break;
        const uint32_t slot = ic_von(u.bc, at), w4 = ic_jetzt(u, slot, 4), key = u.bc_worte[at + 1];
        if (slot == 0 || !anfuegen_fest_tauglich(w4) || (w4 & 7) > 2) break;
        const uint64_t c = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1;
        if (n != 0 && c != cap) break;
        bool passt = n + 1 < c;
        for (uint32_t j = 0; j < n && passt; j++) passt = l[j].key != key && l[j].s != s;
        // The probe's way reaches the landing slot (its slots are tested before the first add,
        // those an earlier one fills known taken).
        uint64_t weg = 0;
        for (uint64_t h = val::prop_map_home(key, c); h != s && weg < c; h = (h + 1) & (c - 1)) weg++;
        if (!passt || weg == c) break;
        // Nor may a later landing slot lie on an earlier probe's way.
        for (uint32_t j = 0; j < n && passt; j++) {
            weg = 0;
            for (uint64_t h = val::prop_map_home(l[j].key, c); h != l[j].s && weg < c; h = (h + 1) & (c - 1), weg++)
                passt = passt && h != s;
        }
        if (!passt) break;
        cap = c;
        l[n++] = LaufAdd{at, slot, w4, key, (w >> 16) & 255, s};
    }
    while (n >= 2 && !lauf_dicht(u, l, n)) n--;
    if (n < 2) return 1;
    while (direkt < n && l[direkt].at == u.akt + 2 * direkt) direkt++;
    // The later stores count on the spill word (kette_fern_ziel's condition).
    if (direkt < n && u.st == nullptr) n = direkt;
    return n < 2 ? 1 : n;
}

// The adds of a run (lauf_finden) as one: the receiver's tests once, every form's words, the
// table's room for all of them and every landing slot tested before the first store, then the
// keys, with the version, the tables' counters and bits and the order list written once. The
// values of the first `direkt` stores are stored here, the later ones' keys hold undefined until
// their stores, which the spill word sends past their adds. A refusal jumps to a field in fehl
// with nothing changed; the fast path ends in the jump answered.
static uint64_t anfuegen_lauf(JitUnit& u, uint32_t a, const LaufAdd* l, uint32_t n, uint32_t direkt, CpBuf& fehl) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    uint32_t bits = 0, eigen = 0, tiefe = 0;
    for (uint32_t k = 0; k < n; k++) {
        bits |= val::prop_key_bit(l[k].key);
        eigen |= val::prop_own_bit(l[k].key);
        tiefe = tiefe > (l[k].w4 & 7) ? tiefe : (l[k].w4 & 7);
    }
    // The add of the store before comes in behind the receiver's tests with the first key's bit
    // tested: the other keys' bits are tested behind it.
    const bool kette = u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt;
    anfuegen_vorab(u, a, l[0].key, true, fehl, false, kette ? 0 : bits);
    if (kette) {
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(bits));
        nein(CC_NE);
    }
    const uint64_t cap = uint64_t(1) << ((l[0].w4 >> 3) & 31);
    x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_CAP), int64_t(cap));
    nein(CC_NE);
    // The prototype in RCX, its version in R10D, the next one and its version in RSI and EDI.
    mov_rm(u, RCX, m(RAX, O_PROTO));
    if (tiefe >= 1) {
        test_rr(u, RCX);
        nein(CC_E);
        mov32_rm(u, R10, m(RCX, O_VER));
    }
    if (tiefe >= 2) {
        mov_rm(u, RSI, m(RCX, O_PROTO));
        test_rr(u, RSI);
        nein(CC_E);
        mov32_rm(u, RDI, m(RSI, O_VER));
    }
    for (uint32_t k = 0; k < n; k++) {
        x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(l[k].slot, 4)), int64_t(l[k].w4));
        nein(CC_NE);
        x86::rm(p, 0x3B, W64, RCX, m(RDX, ic_off(l[k].slot, 0)));
        nein(CC_NE);
        for (uint32_t i = 0; i < (l[k].w4 & 7); i++) {
            x86::rm(p, 0x3B, W32, i == 0 ? R10 : RDI, m(RDX, ic_off(l[k].slot, interp::IC_ADD_VER_WORD[i])));
            nein(CC_NE);
        }
    }
    // The probes' ways: what an earlier add of the run fills is known taken. Slot 0, the
    // header, is always taken.
    auto gefuellt = [&](uint32_t k, uint64_t h) {
        bool ja = h == 0;
        for (uint32_t j = 0; j < k; j++) ja = ja || l[j].s == h;
        return ja;
    };
    bool bekannt = true;
    for (uint32_t k = 0; k < n; k++)
        for (uint64_t h = val::prop_map_home(l[k].key, cap); h != l[k].s; h = (h + 1) & (cap - 1))
            bekannt = bekannt && gefuellt(k, h);
    if (bekannt) {
        // Ways the run's own adds fill: an empty table (no slot but the header ever taken, so
        // every other key word 0) needs no slot's test.
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), 1);
        nein(CC_NE);
    } else {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), int64_t(cap - n));
        nein(CC_A);
        for (uint32_t k = 0; k < n; k++) {
            for (uint64_t h = val::prop_map_home(l[k].key, cap); h != l[k].s; h = (h + 1) & (cap - 1)) {
                if (gefuellt(k, h)) continue;
                x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * h)), 0);
                nein(CC_E);
            }
        }
        for (uint32_t k = 0; k < n; k++) {
            x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * l[k].s)), 0);
            nein(CC_NE);
        }
    }
    // The adds, as obj_add_proved makes each; the order list in the header.
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), int64_t(n));
    if (direkt < n) x86::rm(p, 0x8B, W64, RCX, feld(R13, K_R_UNDEF));
    for (uint32_t k = 0; k < n; k++) {
        const int32_t at = int32_t(32 * l[k].s);
        wort_key(u, R11, at, l[k].key);
        if (k < direkt) {
            lade(u, R8, l[k].b);
            mov_mr(u, m(R11, at + 8), R8);
        } else {
            mov_mr(u, m(R11, at + 8), RCX);
        }
        x86::x_mov_m_imm(p, W64, m(R11, at + 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    }
    x86::alu_m_imm(p, ALU_OR, W32, m(R11, M_SEEN), int64_t(bits));
    x86::alu_m_imm(p, ALU_OR, W32, m(RAX, O_OWN), int64_t(eigen));
    x86::alu_m_imm(p, ALU_ADD, W64, status_wort(u, H_ZAHL, false), int64_t(n));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), int64_t(n));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), int64_t(n));
    x86::x_movzx_r_m8(p, R8, m(R11, M_ORDER));
    for (uint32_t k = 0; k < n; k++) x86::x_mov_m_imm(p, W8, mem_index(R11, R8, 1, M_ORDER + 1 + int32_t(k)), int64_t(l[k].s));
    x86::alu_m_imm(p, ALU_ADD, W8, m(R11, M_ORDER), int64_t(n));
    if (direkt < n) mov_mr(u, m(RSP, KETTE_WORT), RAX);
    return jmp_feld(u);
}

// A later store of a run whose first store added its key (lauf_plaetze): with the spill word
// its receiver, just the value into the landing slot, and on to the store's end (lauf_feld).
static void lauf_wert(JitUnit& u, uint32_t a, uint32_t b) {
    uint32_t k = 0;
    while (k < u.lauf_n && u.lauf_stellen[k] != u.akt) k++;
    if (k == u.lauf_n) return;
    u.lauf_gesehen |= 1u << k;
    if (u.lauf_plaetze[k] == 0) return;
    lade(u, RAX, a);
    x86::rm(u.code, 0x3B, W64, RAX, m(RSP, KETTE_WORT));
    const uint64_t anders = jcc_feld(u, CC_NE);
    mov_rm(u, R11, m(RAX, O_PROPS));
    lade(u, R8, b);
    mov_mr(u, m(R11, int32_t(32 * u.lauf_plaetze[k]) + 8), R8);
    u.lauf_feld = jmp_feld(u);
    u.lauf_at = u.akt;
    flicken_hier(u, anders);
}

uint64_t setp_anfuegen_zuerst(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    const bool fern_hier = u.kette_fern != 0 && u.kette_fern == u.akt && u.kette_reg == a;
    u.kette_fern = 0;
    if (slot == 0 || k(K_GC_STATUS) == 0 || g_add_inline == 0 || ic_jetzt(u, slot, 4) < 256) return 0;
    // The access before proved register a on its fast path: it comes in here, ahead of the tests.
    if (u.kopf_feld != 0 && u.kopf_reg == a && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
    // A later store of a run: its value alone when the run's first store added its key. No
    // store of a run hands its proofs on through the spill word, which the run's first sets.
    const bool im_lauf = u.lauf_n != 0 && u.akt > u.lauf_stellen[0] && u.akt <= u.lauf_stellen[u.lauf_n - 1];
    if (im_lauf) lauf_wert(u, a, b);
    LaufAdd lauf[LAUF_MAX];
    uint32_t direkt = 1;
    const uint32_t n_lauf = im_lauf || u.lauf_feld != 0 ? 1 : lauf_finden(u, a, lauf, direkt);
    const uint64_t fern = im_lauf || n_lauf > direkt ? 0 : kette_fern_ziel(u, a);
    // Every way into the store passes the add or its refusal, which set the spill word: the own
    // hit of the access before comes in ahead of the add, not into the store's own path.
    if ((fern != 0 || n_lauf > direkt) && u.tafel_feld != 0 && u.tafel_reg == a && u.tafel_at + 2 == u.akt)
        tafel_flicken(u, ~uint64_t(0));
    if (fern_hier) {
        // The add of the store before proved this receiver when the spill word holds it: the
        // chained way past the receiver's tests, with what that add left reloaded. (Nothing in
        // the stretch between allocates, so no collection phase began there.)
        Puf& p = u.code;
        lade(u, RAX, a);
        x86::rm(p, 0x3B, W64, RAX, m(RSP, KETTE_WORT));
        const uint64_t anders = jcc_feld(u, CC_NE);
        mov_rm(u, R11, m(RAX, O_PROPS));
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(val::prop_key_bit(key)));
        const uint64_t gesehen = jcc_feld(u, CC_NE);
        (void)status_wort(u, H_MARKING, true);  // R9 as the add behind takes it
        if (u.kette_art != 0) ic_basis(u);
        if (u.kette_art >= 2) {
            mov_rm(u, RCX, m(RAX, O_PROTO));
            mov32_rm(u, R10, m(RCX, O_VER));
            // The next prototype is loaded again with its tests, behind the landing.
            u.kette_art = 2;
        }
        u.kette_feld = jmp_feld(u);
        u.kette_at = u.akt - 2;
        flicken_hier(u, anders);
        flicken_hier(u, gesehen);
    }
    // A run of adds from this one: taken as one ahead of the single adds, which its refusal goes
    // on to with the spill word cleared.
    if (n_lauf > 1) {
        CpBuf nein;
        mem::cp_init(nein);
        u.lauf_feld = anfuegen_lauf(u, a, lauf, n_lauf, direkt, nein);
        u.lauf_at = lauf[direkt - 1].at;
        for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
        mem::cp_free(nein);
        if (n_lauf > direkt) x86::x_mov_m_imm(u.code, W64, m(RSP, KETTE_WORT), 0);
        u.lauf_n = n_lauf;
        u.lauf_gesehen = 1;
        for (uint32_t k = 0; k < n_lauf; k++) {
            u.lauf_stellen[k] = lauf[k].at;
            u.lauf_plaetze[k] = k < direkt ? 0 : uint32_t(lauf[k].s);
        }
    }
    CpBuf fehl;
    mem::cp_init(fehl);
    const uint32_t w4 = ic_jetzt(u, slot, 4);
    // The further slots made now, if not yet: the store's second chance tests their forms too,
    // those filled after the code was made among them.
    if (!u.geteilt) (void)bc::ic_add_ways(*u.bc, slot - 1);
    if (anfuegen_fest_tauglich(w4)) {
        // The site's own form, then those of its further slots that hold one.
        uint32_t slots[bc::ADD_WAYS] = {slot}, w4s[bc::ADD_WAYS] = {w4}, n = 1;
        const uint32_t mehr = u.geteilt ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
        for (uint32_t i = 0; mehr != bc::NO_IC && i + 1 < bc::ADD_WAYS; i++) {
            const uint32_t w = ic_jetzt(u, mehr + i + 1, 4);
            if (anfuegen_fest_tauglich(w)) {
                slots[n] = mehr + i + 1;
                w4s[n++] = w;
            }
        }
        // The add of the store before left the first form's prototype facts for a table of
        // this size: it comes in behind their tests.
        const bool tief = u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt && u.kette_art >= 2 &&
                          (w4 & 7) != 0 && (uint32_t(1) << ((w4 >> 3) & 31)) == u.kette_cap;
        anfuegen_fest(u, a, b, key, slots, w4s, n, fehl, tief);
        u.kette_art = n == 1 && (w4 & 7) != 0 ? ((w4 & 7) == 2 ? 3 : 2) : 1;
        u.kette_cap = uint32_t(1) << ((w4 >> 3) & 31);
    } else {
        anfuegen_inline(u, a, b, key, slot, fehl, true);
        u.kette_art = 0;
    }
    // A chained way the add did not take in goes the store's own way.
    if (u.kette_feld != 0 && u.kette_at + 2 == u.akt) {
        liste_an(u, fehl, uint32_t(u.kette_feld));
        u.kette_feld = 0;
    }
    if (fern != 0) {
        mov_mr(u, m(RSP, KETTE_WORT), RAX);
        u.kette_fern = fern;
        u.kette_reg = a;
    } else if (kette_moeglich(u, a)) {
        // The next store on the same object, when the table cannot hold its key yet: straight
        // past its receiver's tests into its add.
        x86::x_test_m_bits(u.code, m(R11, M_SEEN), uint32_t(val::prop_key_bit(u.bc_worte[u.akt + 3])));
        const uint64_t gesehen = jcc_feld(u, CC_NE);
        u.kette_feld = jmp_feld(u);
        u.kette_at = u.akt;
        u.kette_reg = a;
        flicken_hier(u, gesehen);
    }
    const uint64_t fertig = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    if (fern != 0) x86::x_mov_m_imm(u.code, W64, m(RSP, KETTE_WORT), 0);
    return fertig;
}

// The second chance of a name store, emitted in its slow-path stub: helper-table entry 51
// stores through the site's cache slot or the short walk and refills the slot; its refusal and
// the cold instruction are the shared routine's (ZWEIT_FERTIG).
uint64_t zweit_stname(JitUnit& u, uint32_t w, uint32_t key) {
    hk_ruf(u, HK_STNAME, w, key, u.akt + 2);
    return ZWEIT_FERTIG;
}

// setp_pruefen on the hot line: a property made by assignment (writable, enumerable and
// configurable, the low byte 7) passes in one compare; any other byte takes the full test in a
// cold block, which comes back here.
constexpr uint64_t ATTR_GEWOEHNLICH = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
static void setp_pruefen_heiss(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(basis, disp + P_ATTRS), int64_t(ATTR_GEWOEHNLICH));
    const uint32_t anders = uint32_t(jcc_feld(u, CC_NE));
    const uint32_t werte[KALT_WERTE] = {b, basis, 0, uint32_t(disp), 0};
    kalt_merken(u, KALT_SETP_ATTR, &anders, 1, werte);
    lade(u, RSI, b);
}

// The store of RSI into the Prop at basis + disp on the hot line: a small integer is no reference,
// so it needs no barrier (0 answered); else the fast barrier's call-path field.
static uint64_t setp_schreiben(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    if (smi_bekannt(u, b)) {
        mov_mr(u, m(basis, disp + P_VALUE), RSI);
        return 0;
    }
    return schranke_schnell(u, basis, disp + P_VALUE, RSI);
}

void g_setp(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    const uint32_t beleg = setp_kandidat(u, u.akt) == ic_jetzt(u, slot, 6) ? beleg_von(u, u.akt) : 0;
    if (beleg != 0) {
        // A read on the straight line proved the receiver's class and table.
        if (u.kopf_feld != 0 && u.kopf_reg == a && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
        lade(u, RAX, a);
    } else {
        objekt_kopf(u, a, true);
    }
    CpBuf enden;
    mem::cp_init(enden);
    // With the plain barrier inline the own hit at the fixed platz is the hot line: its misses
    // (the slot's platz at run time) and its barrier's call path are cold blocks.
    if (k(K_GC_STATUS) != 0) {
        uint32_t kalt[2] = {0, 0}, n = 0;
        uint32_t ruf = 0, disp = 0;
        auto fest = [&](uint32_t basis, int32_t d) {
            setp_pruefen_heiss(u, b, basis, d);
            ruf = uint32_t(setp_schreiben(u, b, basis, d));
            disp = uint32_t(d);
            // The store leaves RAX (the object) and RCX (its table) as they were.
            tafel_weiter(u, a, 256, ic_jetzt(u, slot, 6), true);
        };
        if (platz_fest_kalt(u, a, key, slot, fest, kalt, n, beleg)) {
            const uint32_t werte[KALT_WERTE] = {b, key, slot, disp, 0};
            kalt_merken(u, KALT_SETP_RUF, &ruf, ruf != 0 ? 1 : 0, werte);
            kalt_merken(u, KALT_SETP_SONDE, kalt, n, werte);
            mem::cp_free(enden);
            return;
        }
        // The slot's platz at run time (else the key's probe) is the hot line, the barrier's call
        // path cold.
        platz_lauf_sonde(u, key, slot, nullptr);
        setp_pruefen_heiss(u, b, RCX, 0);
        const uint32_t werte[KALT_WERTE] = {b, key, slot, 0, 0};
        const uint32_t ruf_lauf = uint32_t(setp_schreiben(u, b, RCX, 0));
        kalt_merken(u, KALT_SETP_RUF, &ruf_lauf, ruf_lauf != 0 ? 1 : 0, werte);
        mem::cp_free(enden);
        return;
    }
    // Without it every store is the executor's call.
    auto schreiben = [&](uint32_t basis, int32_t disp) {
        setp_pruefen(u, b, basis, disp);
        setp_ruf(u, basis, disp);
    };
    platz_rest(u, key, slot, nullptr, &schreiben, &enden);
    schreiben(RCX, 0);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
}

// The shared add of zweit_setp's stubs: anfuegen_inline for the site handed over (see zweit_setp,
// R10 the offset of its slot's words); EDX 1 with the key added and the value stored, or EDX 0
// with nothing changed.
void anfuegen_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.anfuegen_rufe.len; i++) flicken(u, u.anfuegen_rufe.ptr[i], anfang);
    bib_merken(u, BIB_ANFUEGEN, anfang);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    mov_mr(u, m(RSP, G_KEY), R9);
    mov_mr(u, m(RSP, G_IC), R10);
    mov_mr(u, m(RSP, G_MIX), R11);
    mov_mr(u, m(RSP, G_AUS), R8);
    mov_mr(u, m(RSP, G_BIT), RDX);
    mov_mr(u, m(RSP, G_WEGE), RCX);
    CpBuf fehl;
    mem::cp_init(fehl);
    u.geteilt = 1;
    anfuegen_inline(u, 0, 0, 0, 1, fehl);
    u.geteilt = 0;
    routine_zurueck(u, RDX, true);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    routine_zurueck(u, RDX, false);
}

}  // namespace jit
