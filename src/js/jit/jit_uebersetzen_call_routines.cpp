// The routines a unit's call sites share: the search of a site's slot, the callee frame made and
// taken down, and one routine per kind and argument count of call.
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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

}  // namespace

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

namespace {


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

}  // namespace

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

namespace {

}  // namespace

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

namespace {

}  // namespace

// The memo words of a site's further entries after the first one missed (weiter, its jump field,
// 0 when the code falls through to them): RAX the callee, RSI the slot; a match steps RSI to its
// entry and goes to ziel, or with zu_ziel given to a jump field added there. Answers the jump
// field taken when none holds the callee.
uint64_t memo_weitere_wege(JitUnit& u, uint64_t weiter, uint64_t ziel, CpBuf* zu_ziel) {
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

namespace {

}  // namespace

}  // namespace jit
