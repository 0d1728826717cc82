// The translation driver: one pass over a range of bytecode, each instruction either an inline
// fast path guarded by a slow-path stub, a cold call of the executor's handler, or a refusal of
// the whole range. Bytecode registers live in memory only, so control may leave at any
// instruction boundary with the position in RAX.
#include "js/bc.h"
#include "js/interp_bc.h"
#include "js/jit_intern.h"
#include "platform/sys.h"

namespace jit {

using namespace x86;

namespace {

// Counted in instructions of two words each, so a range may span at most 8000 bytecode words.
// translate refuses a longer one before it sets up a unit.
constexpr uint64_t BEFEHLE_MAX = 4000;
// Words per record in u.stubs. langsam writes exactly this many, and both its index calculation
// and the loop in translate that emits the stubs step by it, so the three must change together.
constexpr uint32_t STUB_WORTE = 6;

// Reason and opcode describe the latest refusal, and anzahl counts them all. A translation that
// succeeds resets nothing, so the old reason stays readable after it.
Ablehnung g_ablehnung = {0, 0, 0};
// 0 keeps the buffer's own bound; any other value is applied to the code buffer of each new unit.
uint64_t g_test_code_grenze = 0;
uint64_t g_test_listen_grenze = 0;
uint64_t g_befehle = 0;
uint64_t g_mikros = 0;

void ablehnen(uint32_t grund, uint32_t op) {
    g_ablehnung.grund = grund;
    g_ablehnung.opcode = op;
    g_ablehnung.anzahl++;
}

// The helper table lives with the executor's coupling; the JIT reads its own copy, taken before
// every translation (the coupling sets entry 42 only after its checks).
void tafel_holen() {
    for (uint32_t i = 0; i < K_ANZAHL; i++) jit_konfig(i, interp::g_jit_tafel[i]);
}

// The back-edge check: the executor's budget step and pause check at a backward jump, with the
// common case (armed budget, steps left, no stop, clock interval not reached) inline.
void kante_pruefen(JitUnit& u) {
    // RAX holds the context, RCX the steps left and RDX the clock count plus one. Both counts are
    // stored only after the inline checks have passed, so the slow call finds the fields in memory
    // unchanged and no step is counted twice by this code.
    Puf& p = u.code;
    x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_CTX));
    x86::x_movzx_r_m8(p, RCX, feld(RAX, K_C_BUDGET_AN));
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t nicht_an = jcc_feld(u, CC_E);
    x86::x_movzx_r_m8(p, RCX, feld(RAX, K_C_STOPP));
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t l1 = jcc_feld(u, CC_NE);
    x86::rm(p, 0x8B, W64, RCX, feld(RAX, K_C_SCHRITTE));
    x86::x_test_rr(p, W64, RCX, RCX);
    uint64_t l2 = jcc_feld(u, CC_E);
    x86::rm(p, 0x8B, W32, RDX, feld(RAX, K_C_SEIT_UHR));
    x86::alu_r_imm(p, ALU_ADD, W32, RDX, 1);
    x86::rm(p, 0x8B, W64, RSI, feld(RAX, K_C_PAUSE));
    x86::x_test_rr(p, W64, RSI, RSI);
    uint64_t mit_pause = jcc_feld(u, CC_NE);
    // The comparison is unsigned and follows the increment: with an interval of 100, a stored 99
    // becomes 100 and takes the slow call, while 98 becomes 99 and stays inline.
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(k(K_UHR_TAKT)));
    uint64_t l3 = jcc_feld(u, CC_AE);
    uint64_t zu_schnell = jmp_feld(u);
    flicken_hier(u, mit_pause);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(k(K_UHR_TAKT_PAUSE)));
    uint64_t l4 = jcc_feld(u, CC_AE);
    flicken_hier(u, zu_schnell);
    x86::alu_r_imm(p, ALU_SUB, W64, RCX, 1);
    x86::rm(p, 0x89, W64, RCX, feld(RAX, K_C_SCHRITTE));
    x86::rm(p, 0x89, W32, RDX, feld(RAX, K_C_SEIT_UHR));
    uint64_t fertig1 = jmp_feld(u);
    flicken_hier(u, nicht_an);
    // A forced stop without an armed budget still takes the executor's budget step.
    x86::x_movzx_r_m8(p, RCX, feld(RAX, K_C_STOPP));
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t l5 = jcc_feld(u, CC_NE);
    x86::rm(p, 0x8B, W64, RCX, feld(RAX, K_C_PAUSE));
    x86::x_test_rr(p, W64, RCX, RCX);
    uint64_t fertig2 = jcc_feld(u, CC_E);
    // An unarmed budget with a nonzero K_C_PAUSE falls through to here, and the five collected
    // jumps are patched to the same spot, so the call is emitted only once.
    uint64_t langsam_pos = pos(u);
    for (uint64_t f : {l1, l2, l3, l4, l5}) flicken(u, f, langsam_pos);
    // With opcode 0x89 the first register is the source and the second the destination: R13 goes
    // to RDI, R12 to RSI.
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    // A zero K_RUF_BUDGET entry selects K_KANTE instead. The choice is made while translating and
    // is fixed in the emitted code. Either way a nonzero EAX leaves through the status exit.
    ruf_eintrag(u, k(K_RUF_BUDGET) != 0 ? K_RUF_BUDGET : K_KANTE);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    flicken_hier(u, fertig1);
    flicken_hier(u, fertig2);
}

// A taken jump to k: direct when inside the range (resolved after the last instruction), an exit
// stub returning k otherwise.
void g_wahrheit(JitUnit& u, bool bei_wahr, uint32_t r, uint64_t ziel, bool kante) {
    // Branches on the truth of bytecode register r: to ziel when it equals bei_wahr, otherwise on
    // to the next instruction. The false and true words in R15 and R14 are compared first, then
    // odd words are decided inline, and the rest ask the K_WAHR helper. With kante set, taken
    // jumps are first gathered in genommen so that one back-edge check serves them all and runs
    // only when the jump is taken.
    Puf& p = u.code;
    CpBuf genommen, weiter;
    mem::cp_init(genommen);
    mem::cp_init(weiter);
    // 0xFF stands for an unconditional jump. It lies outside the condition codes 0 to 15, whereas
    // 0 would collide with CC_O.
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    auto ja = [&](uint32_t cc) {
        if (kante) nach(genommen, cc);
        else sprung_bc(u, cc, ziel, cc == 0xFF);
    };
    lade(u, RAX, r);
    x86::rr(p, 0x39, W64, R15, RAX);  // CMP RAX, R15
    if (bei_wahr) nach(weiter, CC_E);
    else ja(CC_E);
    x86::rr(p, 0x39, W64, R14, RAX);
    if (bei_wahr) ja(CC_E);
    else nach(weiter, CC_E);
    // A clear low bit sends the word to the helper. Among odd words only 1 counts as false: 1
    // takes the false branch here, 3 the true one.
    x86::x_test_r_imm(p, W8, RAX, 1);
    uint64_t ruf = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, 1);
    if (bei_wahr) {
        nach(weiter, CC_E);
        ja(0xFF);
    } else {
        ja(CC_E);
        nach(weiter, 0xFF);
    }
    flicken_hier(u, ruf);
    // The word must move to RSI before the call, because ruf_eintrag loads the helper's address
    // into RAX. The returned EAX is read purely as a truth value, with no status test.
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, RAX, RSI);
    ruf_eintrag(u, K_WAHR);
    x86::x_test_rr(p, W32, RAX, RAX);
    ja(bei_wahr ? CC_NE : CC_E);
    if (kante) {
        // The untaken path has to jump over the back-edge check that follows, or it would fall
        // into it and then into the jump to ziel.
        nach(weiter, 0xFF);
        for (uint64_t i = 0; i < genommen.len; i++) flicken_hier(u, genommen.ptr[i]);
        kante_pruefen(u);
        sprung_bc(u, 0, ziel, true);
    }
    for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
    mem::cp_free(genommen);
    mem::cp_free(weiter);
}

// Returns of a body: the result into the frame, then the epilogue with the result word. halt
// keeps register A as the result, as the executor's halt does.
void g_rueckgabe(JitUnit& u, uint32_t op, uint32_t a, uint32_t b) {
    // The result must reach the frame first, since RAX is then overwritten with the word that
    // tells the caller how the body ended. The jump goes straight to the epilogue, past the status
    // exit.
    Puf& p = u.code;
    if (op == bc::OP_RET) lade(u, RAX, b);
    else if (op == bc::OP_HALT) lade(u, RAX, a);
    else x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_UNDEF));
    x86::rm(p, 0x89, W64, RAX, feld(R12, K_F_ERGEBNIS));
    x86::x_mov_r_imm(p, W64, RAX, int64_t(op == bc::OP_HALT ? W_ENDE : W_RUECKGABE));
    liste_an(u, u.ausgaenge, uint32_t(jmp_feld(u)));
}

// Emits the code for the instruction at word position at, and returns false only after recording a
// refusal. The g_ emitters followed by stub() write the fast path; langsam then ties the guards
// gathered in u.wachen to a cold call of the same instruction. Calling stub() later than that
// would bind the guards to the wrong instruction and resume position.
bool befehl(JitUnit& u, uint64_t at) {
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
    // The first word packs four bytes from the low end: 0x04030201 gives op 1, a 2, b 3 and c 4.
    // The second word is the whole immediate.
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    const uint64_t next = at + 2;
    const bool rumpf = u.modus == MODUS_RUMPF;
    auto stub = [&] { langsam(u, w, imm, next); };
    if (op >= bc::OP_COUNT) {
        ablehnen(GRUND_OPCODE, op);
        return false;
    }
    switch (op) {
    case bc::OP_TRY:
    case bc::OP_ENDTRY:
    case bc::OP_JK:
    case bc::OP_PUSHENV:
    case bc::OP_POPENV:
    case bc::OP_ITERENV:
        // A body is refused outright on these opcodes, while the other modes run them cold through
        // the executor's handler.
        if (rumpf) {
            ablehnen(GRUND_OPCODE, op);
            return false;
        }
        ruf_kalt(u, w, imm, next);
        return true;
    case bc::OP_ITEMS:
        // Direct jumps inside the range could leave an open iterator without closing it.
        ablehnen(GRUND_OPCODE, op);
        return false;
    case bc::OP_HALT:
    case bc::OP_RET:
    case bc::OP_RETU:
        if (rumpf) g_rueckgabe(u, op, a, b);
        else ausgang(u, at);
        return true;
    case bc::OP_LDTHIS:
        g_ldthis(u, a);
        stub();
        return true;
    case bc::OP_JMP:
        // A target at or before the instruction is a back edge, so a jump to itself is checked as
        // well. The check can come before the jump because this jump is always taken.
        if (imm <= at) kante_pruefen(u);
        sprung_bc(u, 0, imm, true);
        return true;
    case bc::OP_JF:
        g_wahrheit(u, false, b, imm, false);
        return true;
    case bc::OP_JT:
        g_wahrheit(u, true, b, imm, imm <= at);
        return true;
    case bc::OP_MOV:
        lade(u, RAX, b);
        speichere(u, a, RAX);
        return true;
    case bc::OP_LDUNDEF:
        x86::rm(u.code, 0x8B, W64, RAX, feld(R12, K_F_UNDEF));
        speichere(u, a, RAX);
        return true;
    case bc::OP_LDK:
        g_ldk(u, a, imm);
        stub();
        return true;
    case bc::OP_ADD:
    case bc::OP_SUB:
        g_add_sub(u, op == bc::OP_SUB, a, b, c);
        stub();
        return true;
    case bc::OP_MUL:
        g_mul(u, a, b, c);
        stub();
        return true;
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
        g_vergleich(u, op == bc::OP_LT ? CC_L : op == bc::OP_LE ? CC_LE : op == bc::OP_GT ? CC_G : CC_GE, a, b, c);
        stub();
        return true;
    case bc::OP_INCR:
    case bc::OP_DECR:
        g_incdec(u, op == bc::OP_INCR, a, b, c);
        stub();
        return true;
    case bc::OP_BIN:
        // For this opcode imm selects the operator. Values not listed here have no inline form and
        // go cold, without a stub.
        if (imm >= 26 && imm <= 31) g_bit(u, imm, a, b, c);
        else if (imm == 55) g_div(u, a, b, c);
        else if (imm == 22) g_rest(u, a, b, c);
        else if (imm == 17 || imm == 18) g_streng(u, imm == 17, a, b, c);
        else {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        stub();
        return true;
    case bc::OP_GETP: {
        const uint32_t slot = ic_von(u.bc, at);
        // The length case is tested first because it is taken even with slot 0; the general
        // property path needs a real slot.
        if (imm == k(K_LENGTH)) g_getp_length(u, a, b, imm, slot);
        else if (slot != 0) g_getp(u, a, b, imm, slot);
        else {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        stub();
        return true;
    }
    case bc::OP_SETP: {
        const uint32_t slot = ic_von(u.bc, at);
        if (slot == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_setp(u, a, b, imm, slot);
        stub();
        return true;
    }
    case bc::OP_LDNAME: {
        const uint32_t slot = ic_von(u.bc, at);
        if (slot == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_ldname(u, a, slot, imm);
        stub();
        return true;
    }
    case bc::OP_STNAME: {
        const uint32_t slot = ic_von(u.bc, at);
        // A zero K_ENV_SETZEN entry rules out the inline store, so the instruction goes cold even
        // when it has a slot.
        if (slot == 0 || k(K_ENV_SETZEN) == 0) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_stname(u, b, slot, imm);
        stub();
        return true;
    }
    case bc::OP_GETI:
        g_geti(u, a, b, c);
        stub();
        return true;
    case bc::OP_TOPRIM:
        g_toprim(u, a, b);
        stub();
        return true;
    case bc::OP_LDSLOT:
        // Only b from 0 to 3 has an inline form; larger values go cold.
        if (b >= 4) {
            ruf_kalt(u, w, imm, next);
            return true;
        }
        g_ldslot(u, a, b, imm);
        stub();
        return true;
    case bc::OP_STSLOT:
        if (a >= 4 || k(K_ENV_SETZEN) == 0) {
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

// Returns the address of the finished code, or 0 with the reason left in g_ablehnung. The order is
// fixed: prologue, instructions, exit at end, exit stubs for outside jumps, slow-path stubs,
// status exit, epilogue, and then the jumps to the last two. Forward targets are unknown while
// emitting, so jumps are gathered in lists and patched afterwards.
uint64_t translate(JitState* st, bc::BcState* bcs, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t modus) {
    tafel_holen();
    if (!jit_konfig_ok()) {
        ablehnen(GRUND_KONFIG, 0);
        return 0;
    }
    // start and end must have the same parity so that steps of two land exactly on end. With start
    // 3 and end 8 the loop would visit 7 and read word 8 as its immediate, outside the range.
    if (bcs == nullptr || start >= end || end > bcs->code.len || ((start ^ end) & 1) != 0) {
        ablehnen(GRUND_BEREICH, 0);
        return 0;
    }
    const uint64_t n = (end - start) / 2;
    if (n > BEFEHLE_MAX) {
        ablehnen(GRUND_LAENGE, 0);
        return 0;
    }
    JitUnit u;
    unit_neu(u);
    if (g_test_code_grenze != 0) x86::puf_grenze(u.code, g_test_code_grenze);
    u.listen_grenze = g_test_listen_grenze;
    u.start = start;
    u.end = end;
    u.konstanten = konstanten;
    u.bc = bcs;
    u.modus = modus;
    u.bc_worte = bcs->code.ptr;
    u.bc_worte_len = bcs->code.len;
    // One zero per instruction is laid down in advance; zero means that no code position is
    // recorded yet.
    for (uint64_t i = 0; i <= n; i++) liste_an(u, u.befehl_off, 0);
    Puf& p = u.code;
    // Prologue: five pushes after the return address leave RSP 16-byte aligned.
    for (uint32_t r : {RBX, R12, R13, R14, R15}) x86::x_push_r(p, r);
    // Return address and five pushes make 48 bytes, so another 16 keep the alignment that calls
    // need. The epilogue must add back the same 16 and pop in reverse order.
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, 16);
    // The three arguments move to registers that calls preserve, since each helper call may
    // destroy RDI, RSI and RDX. R12 is the frame from here on, and R14 and R15 hold its true and
    // false words for comparisons.
    x86::rr(p, 0x89, W64, RDI, RBX);
    x86::rr(p, 0x89, W64, RSI, R12);
    x86::rr(p, 0x89, W64, RDX, R13);
    x86::rm(p, 0x8B, W64, R14, feld(R12, K_F_WAHR));
    x86::rm(p, 0x8B, W64, R15, feld(R12, K_F_FALSCH));
    bool ok = true;
    for (uint64_t at = start; at < end && ok; at += 2) {
        // The position is stored plus one, so that code at offset 0 would still differ from an
        // empty entry. The length test covers a list that could not grow to full size.
        if (u.befehl_off.len > (at - start) / 2) mem::cp_set(u.befehl_off, (at - start) / 2, uint32_t(pos(u) + 1));
        ok = befehl(u, at);
        if (ok && unit_status(u) != STATUS_OK) {
            ablehnen(GRUND_SPEICHER, 0);
            ok = false;
        }
    }
    uint64_t code = 0;
    if (ok) {
        // Code that runs past the last instruction leaves with position end. This must stand
        // directly behind the last instruction, or control would fall into the stubs.
        ausgang(u, end);
        // Bytecode jumps: inside the range to the instruction's code, else an exit stub.
        for (uint64_t i = 0; i + 1 < u.bc_spruenge.len; i += 2) {
            const uint64_t f = u.bc_spruenge.ptr[i], ziel = u.bc_spruenge.ptr[i + 1];
            uint32_t e = 0;
            // A target between two instructions is treated like one outside the range: e stays 0
            // and the jump gets its own exit stub carrying ziel.
            if (ziel >= start && ziel < end && ((ziel - start) & 1) == 0) e = mem::cp_at(u.befehl_off, (ziel - start) / 2);
            if (e != 0) {
                flicken(u, f, e - 1);
            } else {
                flicken_hier(u, f);
                ausgang(u, ziel);
            }
        }
        // Slow-path stubs: the whole instruction cold, then back behind its fast path.
        CpBuf anfang;
        mem::cp_init(anfang);
        for (uint64_t i = 0; i + STUB_WORTE <= u.stubs.len; i += STUB_WORTE) {
            // s points into u.stubs, which must not grow during this loop. The cold call appends
            // to the exit lists only, which is why those are patched after all stubs are written.
            const uint32_t* s = u.stubs.ptr + i;
            liste_an(u, anfang, uint32_t(pos(u)));
            ruf_kalt(u, s[0], s[1], s[2]);
            // s[3] is the code position right behind the fast path, so a cold call that neither
            // fails nor changes the position resumes there.
            flicken(u, jmp_feld(u), s[3]);
        }
        // stub_fix holds pairs of a jump field and a stub index; anfang turns the index into the
        // code position where that stub begins.
        for (uint64_t i = 0; i + 1 < u.stub_fix.len; i += 2) flicken(u, u.stub_fix.ptr[i], mem::cp_at(anfang, u.stub_fix.ptr[i + 1]));
        mem::cp_free(anfang);
        // Status exit: RAX = 2^63 | EAX, then the epilogue.
        const uint64_t s_pos = pos(u);
        // The 32-bit move clears the upper half of RCX, so the OR adds only the status. A status
        // of 5 yields 0x8000000000000005, and bit 63 sets it apart from the 32-bit positions that
        // ausgang loads.
        x86::rr(p, 0x89, W32, RAX, RCX);
        x86::x_mov_r_imm(p, W32, RAX, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, RAX, 63);
        x86::alu_rr(p, ALU_OR, W64, RAX, RCX);
        // The status exit falls through to here, while other exits jump here with their result
        // already in RAX. Nothing below may change RAX.
        const uint64_t x_pos = pos(u);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 16);
        for (uint32_t r : {R15, R14, R13, R12, RBX}) x86::x_pop_r(p, r);
        x86::x_ret(p);
        for (uint64_t i = 0; i < u.status_ausgaenge.len; i++) flicken(u, u.status_ausgaenge.ptr[i], s_pos);
        for (uint64_t i = 0; i < u.ausgaenge.len; i++) flicken(u, u.ausgaenge.ptr[i], x_pos);
        // Checked again because the exits and stubs also append code and list entries after the
        // last check in the loop.
        if (unit_status(u) != STATUS_OK) {
            ablehnen(GRUND_SPEICHER, 0);
        } else {
            if (ablage_aktiv()) ablage_karte(u, start, end);
            code = ausfuehrbar(st, u);
            if (code == 0) ablehnen(GRUND_SPEICHER, 0);
        }
    }
    // Reached after success and refusal alike; the early returns above happen before the unit
    // exists.
    unit_frei(u);
    return code;
}

}  // namespace

// ---- Emit helpers

void lade(JitUnit& u, uint32_t r, uint32_t bcreg) { x86::rm(u.code, 0x8B, W64, r, reg_mem(bcreg)); }
void speichere(JitUnit& u, uint32_t bcreg, uint32_t r) { x86::rm(u.code, 0x89, W64, r, reg_mem(bcreg)); }
void lade_feld(JitUnit& u, uint32_t r, uint32_t basis, int32_t disp) {
    x86::rm(u.code, 0x8B, W64, r, x86::mem_disp(basis, disp));
}

// Returns the offset of the four displacement bytes, not of the instruction. Emitted at 100, the
// jump ends at 106 and the result is 102. The long form is always used because the distance is not
// known yet.
uint64_t jcc_feld(JitUnit& u, uint32_t cc) {
    const uint8_t b[6] = {0x0F, uint8_t(0x80 + (cc & 15)), 0, 0, 0, 0};
    x86::puf_bytes(u.code, b, 6);
    return pos(u) - 4;
}

uint64_t jmp_feld(JitUnit& u) {
    const uint8_t b[5] = {0xE9, 0, 0, 0, 0};
    x86::puf_bytes(u.code, b, 5);
    return pos(u) - 4;
}

// The displacement counts from the end of the instruction, which is field + 4 since the field
// comes last in both jump forms. Field 102 with target 206 gives 100, and with target 50 gives
// -56.
void flicken(JitUnit& u, uint64_t field, uint64_t target) {
    x86::puf_setd(u.code, field, uint32_t(int64_t(target) - int64_t(field + 4)));
}
void flicken_hier(JitUnit& u, uint64_t field) { flicken(u, field, pos(u)); }

// Overwrites RAX with the entry's address, so arguments must already be in their registers and
// none may rely on RAX. The address is read while translating and becomes part of the code.
void ruf_eintrag(JitUnit& u, uint32_t entry) {
    x86::x_mov_r_imm(u.code, W64, RAX, int64_t(k(entry)));
    x86::x_call_r(u.code, RAX);
}

// Adds a jump to the current instruction's slow path, taken when cc holds. It stays open in
// u.wachen until langsam assigns it a stub.
void wache(JitUnit& u, uint32_t cc) { liste_an(u, u.wachen, uint32_t(jcc_feld(u, cc))); }
void wache_jmp(JitUnit& u) { liste_an(u, u.wachen, uint32_t(jmp_feld(u))); }

void langsam(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) {
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), 0u, 0u}) liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

// Records the jump field and the bytecode target as a pair for translate to resolve. cc is ignored
// when unbedingt is set.
void sprung_bc(JitUnit& u, uint32_t cc, uint64_t ziel, bool unbedingt) {
    const uint64_t f = unbedingt ? jmp_feld(u) : jcc_feld(u, cc);
    liste_an(u, u.bc_spruenge, uint32_t(f));
    liste_an(u, u.bc_spruenge, uint32_t(ziel));
}

void ausgang(JitUnit& u, uint64_t position) {
    // The 32-bit move clears the upper half of RAX, so the whole register holds just the position.
    x86::x_mov_r_imm(u.code, W32, RAX, int64_t(uint32_t(position)));
    liste_an(u, u.ausgaenge, uint32_t(jmp_feld(u)));
}

void zum_status(JitUnit& u, uint32_t cc) { liste_an(u, u.status_ausgaenge, uint32_t(jcc_feld(u, cc))); }
void zum_status_jmp(JitUnit& u) { liste_an(u, u.status_ausgaenge, uint32_t(jmp_feld(u))); }

// Runs one instruction through the K_KALT helper, passing the frame, both instruction words and
// the following position. It serves opcodes without a fast path as well as the slow-path stubs.
void ruf_kalt(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) {
    Puf& p = u.code;
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    ruf_eintrag(u, K_KALT);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    // The position in the frame decides how to go on. With next 12, a 12 there continues in the
    // code that follows, while a 40 leaves through the epilogue with 40 in RAX.
    x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_POS));
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(uint32_t(next)));
    liste_an(u, u.ausgaenge, uint32_t(jcc_feld(u, CC_NE)));
}

// 0 means no slot, also for a missing state or a position past the index, and callers then choose
// a path that needs none.
uint32_t ic_von(const bc::BcState* bcs, uint64_t position) {
    if (bcs == nullptr || position >= bcs->ic_index.len) return 0;
    return bcs->ic_index.ptr[position];
}

// Time and instruction counts include refused ranges. The end > start test keeps a reversed range
// from wrapping the unsigned difference and spoiling the total.
uint64_t uebersetzen(JitState* st, bc::BcState* bcs, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t modus) {
    const uint64_t t0 = sys::now_us();
    const uint64_t code = translate(st, bcs, start, end, konstanten, modus);
    g_mikros += sys::now_us() - t0;
    if (end > start) g_befehle += (end - start) / 2;
    return code;
}

Ablehnung jit_ablehnung() { return g_ablehnung; }

// The limits stay in force for later translations until they are set again.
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
    // The copy is refreshed first, so the answer reflects the executor's current table and not the
    // one from the last translation.
    tafel_holen();
    return jit_konfig_ok() ? 1 : 0;
}
uint64_t op_rumpf(void* s, bc::BcState* bcs, uint32_t start, uint32_t end, gc::GcVec* k) {
    return jit_rumpf(static_cast<JitState*>(s), bcs, start, end, reinterpret_cast<uint64_t>(k));
}
uint64_t op_kante(void* s, bc::BcState* bcs, uint32_t head, uint32_t edge, gc::GcVec* k) {
    return jit_kante(static_cast<JitState*>(s), bcs, head, edge, reinterpret_cast<uint64_t>(k));
}

// The entries are matched by position, so their order must follow the members of interp::JitOps.
// The table has static lifetime, so the pointer handed over in jit_installieren stays valid while
// the program runs.
const interp::JitOps OPS = {&op_neu, &op_frei, &op_ok, &op_rumpf, &op_kante};

}  // namespace

void jit_installieren() { interp::jit_ops_setzen(&OPS); }

}  // namespace jit
