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
#include "js/jit/jit_uebersetzen_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"
#include "platform/sys.h"

namespace jit {

using namespace x86;

namespace {


constexpr uint64_t BEFEHLE_MAX = 4000;
constexpr uint64_t CODE_JE_BEFEHL = 192;  // code bytes reserved per instruction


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

}  // namespace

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

namespace {


// The helper table lives with the executor's coupling; the JIT reads its own copy, taken before
// every translation (the coupling sets entry 42 only after its checks).
static_assert(interp::JIT_TABLE_WORDS == K_ANZAHL, "the coupling's table holds every entry");
void tafel_holen() {
    for (uint32_t i = 0; i < K_ANZAHL; i++) jit_konfig(i, interp::g_jit_tafel[i]);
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
    x86::alu_m_imm(p, ALU_CMP, W32, x86::mem_disp(RAX, S_LEN), 0);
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


// The cold call with slot refill: the executor performs the call (or construction) and fills the
// slot when the callee qualifies.
// With `wieder` (a call site whose stub can go back to its start) the slot goes with bit 0 set:
// the tail then answers ZF clear when jh_ruf filled the slot for the callee and called nothing.
void ruf_kalt_stelle(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next, uint64_t slot, bool wieder = false) {
    const uint32_t op = w & 255;
    ruf_schwanz(u, op == bc::OP_NEW ? KALT_NEU : op == bc::OP_FWDAPPLY ? KALT_FWDAPPLY : KALT_RUF, w, imm, next,
                wieder && slot != 0 ? slot | 1 : slot);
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
