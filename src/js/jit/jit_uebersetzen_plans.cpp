// The per-body plans: doubles handed on unboxed and the liveness search behind it, the registers
// kept across instructions, small integers known at translation time, and the facts an
// instruction hands to the next.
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

// ---- Doubles handed on unboxed
//
// A double result that the next instruction alone reads need not be boxed: the producer jumps to
// the consumer's entry with the value in XMM0, and the register keeps its old word. This holds in
// a body or a loop outside every try block (no handler can read the register after an exception),
// when the register is dead behind the consumer: no path from there reads it before writing it,
// where every instruction the search does not know, and every exit, reads every register.

}  // namespace

Nutzung nutzung(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    Nutzung n{false, {0, 0, 0}, 0, {0, 0}, 0, true, false, 0, 0, 0};
    auto r = [&](uint32_t x) { n.liest[n.n_liest++] = x; };
    auto s = [&](uint32_t x) { n.schreibt[n.n_schreibt++] = x; };
    switch (op) {
    case bc::OP_MOV: r(b); s(a); break;
    case bc::OP_LDK:
    case bc::OP_LDUNDEF:
    case bc::OP_LDNAME:
    case bc::OP_LDSLOT:
    case bc::OP_LDTHIS: s(a); break;
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL:
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
    case bc::OP_GETI: r(b); r(c); s(a); break;
    case bc::OP_BIN:
        if ((imm >= 15 && imm <= 18) || imm == 22 || (imm >= 26 && imm <= 31) || imm == 55) {
            r(b);
            r(c);
            s(a);
        } else {
            n.alle = true;
        }
        break;
    case bc::OP_GETP:
    case bc::OP_TOPRIM: r(b); s(a); break;
    case bc::OP_UN:
        if (imm == bc::UN_NOT || imm == bc::UN_MINUS || imm == bc::UN_PLUS || imm == bc::UN_BITNOT ||
            imm == bc::UN_TYPEOF) {
            r(b);
            s(a);
        } else {
            n.alle = true;
        }
        break;
    case bc::OP_INCR:
    case bc::OP_DECR: r(b); s(a); s(b); break;
    case bc::OP_SETI: r(a); r(b); r(c); break;
    case bc::OP_SETP: r(a); r(b); break;
    case bc::OP_STNAME:
    case bc::OP_STSLOT: r(b); break;
    case bc::OP_CALL:
    case bc::OP_CALLT:
        // The callee sees its arguments and nothing else of the caller's register file; the
        // result lands in a once the call has read them.
        n.reihe_von = b;
        n.reihe_bis = b + c + (op == bc::OP_CALLT ? 2 : 1);
        s(a);
        break;
    case bc::OP_JMP: n.weiter = false; n.springt = true; n.ziel = imm; break;
    case bc::OP_JF:
    case bc::OP_JT:
    case bc::OP_JNUL: r(b); n.springt = true; n.ziel = imm; break;
    case bc::OP_RET: r(b); n.weiter = false; break;
    case bc::OP_HALT: r(a); n.weiter = false; break;
    case bc::OP_RETU: n.weiter = false; break;
    default: n.alle = true; break;
    }
    return n;
}

namespace {


// The search state of reg_lebt over the range [von, bis): a bit per instruction (clear between
// searches) and the queue of the instructions a search marked.
struct Lebendsuche {
    uint64_t von, bis;
    CpBuf besucht;
    CpBuf schlange;
    uint64_t q_max;  // queue entries; a search whose queue is full answers live
};

// Whether register d is live in front of the instruction at `at`: some path through [von, bis)
// from there reads it, or reaches an instruction that may read any register or a position outside
// the range (an exit: the executor goes on there), before an instruction writes it. A breadth-first
// search that visits each instruction once; it answers live when it would visit more than *budget
// instructions, and takes what it visited from *budget, so that the searches of one unit stay
// within a bound of its length whatever the size of the body around it.
bool reg_lebt(const JitUnit& u, Lebendsuche& s, uint64_t at, uint32_t d, uint64_t* budget) {
    auto innen = [&](uint64_t p) { return p >= s.von && p < s.bis && ((p - s.von) & 1) == 0; };
    if (!innen(at)) return true;
    uint32_t* besucht = s.besucht.ptr;
    CpBuf& schlange = s.schlange;
    schlange.len = 0;
    auto merken = [&](uint64_t p) {
        const uint64_t i = (p - s.von) / 2;
        if ((besucht[i / 32] >> (i % 32)) & 1u) return true;
        if (schlange.len >= s.q_max) return false;
        besucht[i / 32] |= 1u << (i % 32);
        schlange.ptr[schlange.len++] = uint32_t(i);
        return true;
    };
    bool lebt = !merken(at);
    for (uint64_t q = 0; q < schlange.len && !lebt; q++) {
        if (*budget == 0) {
            lebt = true;
            break;
        }
        --*budget;
        const uint64_t p = s.von + 2 * uint64_t(schlange.ptr[q]);
        const Nutzung z = nutzung(u.bc_worte[p], u.bc_worte[p + 1]);
        if (z.alle) {
            lebt = true;
            break;
        }
        for (uint32_t k = 0; k < z.n_liest && !lebt; k++) lebt = z.liest[k] == d;
        if (d >= z.reihe_von && d < z.reihe_bis) lebt = true;
        if (lebt) break;
        bool geschrieben = false;
        for (uint32_t k = 0; k < z.n_schreibt; k++) geschrieben = geschrieben || z.schreibt[k] == d;
        if (geschrieben) continue;
        if (z.weiter) lebt = !innen(p + 2) || !merken(p + 2);
        if (!lebt && z.springt) lebt = !innen(z.ziel) || !merken(z.ziel);
    }
    for (uint64_t q = 0; q < schlange.len; q++) {
        const uint32_t i = schlange.ptr[q];
        besucht[i / 32] &= ~(1u << (i % 32));
    }
    schlange.len = 0;
    return lebt;
}

// Producers: sums, differences, products and quotients; consumers: those and the comparisons.
bool ist_rechnung(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL || (op == bc::OP_BIN && imm == 55);
}
// Element reads hand on the doubles of float typed arrays.
bool ist_erzeuger(uint32_t w, uint32_t imm) { return ist_rechnung(w, imm) || (w & 255) == bc::OP_GETI; }
bool ist_verbraucher(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return ist_rechnung(w, imm) || op == bc::OP_LT || op == bc::OP_LE || op == bc::OP_GT || op == bc::OP_GE ||
           op == bc::OP_SETI;
}

// Code words before a loop that ohne_handler reads (from its body's entry, or from the start of
// the code when the body is unknown); a loop further on plans no hand-overs.
constexpr uint64_t HANDLER_SUCHE_MAX = uint64_t(1) << 22;

// The body around the unit as the executor records it (entry, end), false when it knows none.
// Bodies' code ranges never overlap, so at most one record holds the unit; the search runs from
// the newest record, as a loop that turns hot mostly lies in code compiled lately (a page that
// evaluates text again and again has thousands of older bodies).
bool rumpf_um(const JitUnit& u, uint64_t* von, uint64_t* bis) {
    if (u.bc == nullptr) return false;
    const CpBuf& b = u.bc->bodies;
    for (uint64_t r = b.len - b.len % bc::BODY_WORDS; r >= bc::BODY_WORDS;) {
        r -= bc::BODY_WORDS;
        const uint64_t e = b.ptr[r + bc::BODY_ENTRY], z = b.ptr[r + bc::BODY_END];
        if (e == 0 || e == bc::ENTRY_REFUSED || e > u.start || z < u.end || z > u.bc_worte_len) continue;
        *von = e;
        *bis = z;
        return true;
    }
    return false;
}

// The registers a body's fast or forwarding entry sets to undefined itself, past its parameters:
// the var locals it may read before writing them (its facts' count), a constant range the call
// sites leave out (jit_stelle_fuellen gives the site the parameter count only). A unit that is no
// such entry, or whose facts are unknown, sets none: its sites set them all.
void eingang_register(const JitUnit& u, uint32_t* von, uint32_t* bis) {
    *von = *bis = 0;
    if (u.bc == nullptr || u.modus != MODUS_RUMPF || u.start == 0) return;
    const CpBuf& b = u.bc->bodies;
    for (uint64_t r = b.len - b.len % bc::BODY_WORDS; r >= bc::BODY_WORDS;) {
        r -= bc::BODY_WORDS;
        const bool schnell = b.ptr[r + bc::BODY_FAST] == u.start, fwd = b.ptr[r + bc::BODY_FWD] == u.start;
        if ((!schnell && !fwd) || b.ptr[r + bc::BODY_END] != u.end) continue;
        const uint64_t facts = b.ptr[r + bc::BODY_FACTS], nregs = b.ptr[r + bc::BODY_REGS];
        if (!(facts & bc::FACTS_KNOWN) || nregs > RUF_REGS) return;
        const uint64_t fill = (facts & bc::FACTS_FILL_MASK) < nregs ? (facts & bc::FACTS_FILL_MASK) : nregs;
        const uint64_t n = schnell ? b.ptr[r + bc::BODY_FASTN] : 0;
        if (n < fill) {
            *von = uint32_t(n);
            *bis = uint32_t(fill);
        }
        return;
    }
}

}  // namespace

// At the fast entry (RBX the registers, R12 the frame): the registers eingang_register names.
void eingang_fuellen(JitUnit& u) {
    uint32_t von = 0, bis = 0;
    eingang_register(u, &von, &bis);
    if (von == bis) return;
    x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    for (uint32_t i = von; i < bis; i++) x86::x_mov_m_r(u.code, W64, reg_mem(i), RAX);
}

namespace {

}  // namespace

// True when no try handler of the frame can be active while the loop runs: no try inside the
// range, and none before it (in its own body, whose instructions share its parity) whose handler
// lies behind the loop's start. A handler could otherwise read a register whose value went on
// unboxed. Bodies lie back to back, so a try of another body never reaches into this one, and
// the search starts at the body's entry when the executor knows it.
bool ohne_handler(const JitUnit& u) {
    if (u.end > u.bc_worte_len) return false;
    uint64_t von = u.start & 1, e = 0, z = 0;
    if (rumpf_um(u, &e, &z) && ((e ^ u.start) & 1) == 0) von = e;
    if (u.start - von > HANDLER_SUCHE_MAX) return false;
    for (uint64_t at = von; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (op != bc::OP_TRY && op != bc::OP_ENDTRY) continue;
        if (at >= u.start || u.bc_worte[at + 1] > u.start) return false;
    }
    return true;
}

namespace {


// The range whose liveness a loop's plan reads: the whole body around it when the executor
// knows its bounds and it is not too long, so that what the code behind the loop reads first
// decides what is live at the loop's exits; else the loop alone, whose exits leave every register
// live.
constexpr uint64_t LEBEND_RUMPF_MAX = uint64_t(1) << 15;  // code words
constexpr uint64_t LEBEND_BUDGET_JE = 8;     // visits per instruction of the unit
constexpr uint64_t LEBEND_BUDGET_FEST = 256;
void lebend_bereich(const JitUnit& u, uint64_t* von, uint64_t* bis) {
    *von = u.start;
    *bis = u.end;
    uint64_t e = 0, z = 0;
    if (u.modus == MODUS_RUMPF || !rumpf_um(u, &e, &z)) return;
    if (((e ^ u.start) & 1) != 0 || z - e > LEBEND_RUMPF_MAX) return;
    *von = e;
    *bis = z;
}

// Sets up a search over the unit's live range with room for what `budget` visits can queue;
// false when the room cannot be had, and the caller plans nothing. The caller frees both buffers.
bool lebend_auf(const JitUnit& u, Lebendsuche& s, uint64_t budget) {
    lebend_bereich(u, &s.von, &s.bis);
    mem::cp_init(s.besucht);
    mem::cp_init(s.schlange);
    const uint64_t m = (s.bis - s.von) / 2;
    // Each visit queues at most two more instructions, and each instruction is queued once.
    const uint64_t q_max = m < 2 * budget + 2 ? m : 2 * budget + 2;
    mem::cp_reserve(s.besucht, m / 32 + 1);
    mem::cp_reserve(s.schlange, q_max);
    if (s.besucht.cap < m / 32 + 1 || s.schlange.cap < q_max) return false;
    for (uint64_t i = 0; i < m / 32 + 1; i++) s.besucht.ptr[i] = 0;
    s.besucht.len = m / 32 + 1;
    s.q_max = q_max;
    return true;
}

}  // namespace


bool traegt_ziel(uint32_t op) {
    return op == bc::OP_JMP || op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JNUL || op == bc::OP_JK ||
           op == bc::OP_TRY || op == bc::OP_ENDTRY || op == bc::OP_ITNEXT || op == bc::OP_YIELD;
}

namespace {


// Instructions a distant hand-over may span, the consumer included.
constexpr uint64_t FERN_MAX = 6;

}  // namespace

// Marks in `ziele` (a bit per instruction of the range) every instruction some jump of the range
// may land on. Every opcode that can carry a target in its immediate counts, whether or not it
// jumps there.
void ziele_markieren(const JitUnit& u, CpBuf& ziele) {
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        const bool ziel = traegt_ziel(op);
        const uint64_t k = u.bc_worte[at + 1];
        if (!ziel || k < u.start || k >= u.end || ((k - u.start) & 1) != 0) continue;
        const uint64_t i = (k - u.start) / 2;
        ziele.ptr[i / 32] |= 1u << (i % 32);
    }
}

namespace {


// Distant hand-overs, after the adjacent ones: a producer whose double result register d is read
// by a consumer up to FERN_MAX instructions on and dead behind it, when everything between is an
// instruction that neither touches d nor leaves the straight line (no jump, nothing that may read
// any register, no jump landing in between) and is no part of another distant hand-over; adjacent
// ones between the two pass in XMM0, never the frame word. Between the two only the register's
// zero word is visible: the slow paths in between run instructions that do not read d, an
// exception leaves a frame no handler sees, and nothing else reads the register file. At most one
// distant value is on its way at a time (one frame word): of the pairs that overlap, those whose
// consumer comes first are taken, which takes the most of them.
void fern_planen(JitUnit& u, Lebendsuche& s, uint64_t* budget) {
    const uint64_t n = (u.end - u.start) / 2;
    CpBuf ziele, von;
    mem::cp_init(ziele);
    mem::cp_init(von);
    mem::cp_reserve(ziele, n / 32 + 1);
    mem::cp_reserve(von, n);
    if (ziele.cap < n / 32 + 1 || von.cap < n) {
        mem::cp_free(ziele);
        mem::cp_free(von);
        return;
    }
    for (uint64_t i = 0; i < n / 32 + 1; i++) ziele.ptr[i] = 0;
    ziele.len = n / 32 + 1;
    // Per consumer: 1 + the latest producer that may hand it a value, 0 none.
    for (uint64_t i = 0; i < n; i++) von.ptr[i] = 0;
    von.len = n;
    ziele_markieren(u, ziele);
    auto ist_ziel = [&](uint64_t i) { return ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0; };
    for (uint64_t i = 0; i + 2 < n; i++) {
        const uint64_t at = u.start + 2 * i;
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        if ((u.xmm_art.ptr[i] & XMM_WEITER) != 0 || !ist_erzeuger(w, imm) || doppelt_selten(u, i)) continue;
        const uint32_t d = (w >> 8) & 255;
        for (uint64_t j = i + 1; j < n && j <= i + FERN_MAX; j++) {
            // No jump lands between the two.
            if (ist_ziel(j)) break;
            const uint64_t aj = u.start + 2 * j;
            const uint32_t w2 = u.bc_worte[aj], imm2 = u.bc_worte[aj + 1];
            // The consumer may take its other operand from its predecessor and hand its own result
            // on to the next instruction; none of them boxes as well.
            const uint32_t art_j = u.xmm_art.ptr[j];
            if ((art_j & ~(XMM_WEITER | XMM_EINGANG)) != 0) break;
            const uint32_t a2 = (w2 >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
            if (j > i + 1 && ist_verbraucher(w2, imm2) && (w2 & 255) != bc::OP_SETI && (b2 == d || c2 == d)) {
                bool tot = a2 == d;
                if (!tot) tot = j + 1 < n && !reg_lebt(u, s, aj + 2, d, budget);
                if (tot) von.ptr[j] = uint32_t(i + 1);
                break;
            }
            // An instruction between the two that hands its double on does so to the next one.
            if ((art_j & XMM_WEITER) != 0 && (j + 1 >= n || (u.xmm_art.ptr[j + 1] & XMM_EINGANG) == 0)) break;
            const Nutzung z = nutzung(w2, imm2);
            if (z.alle || z.springt || !z.weiter || z.reihe_bis != 0) break;
            bool beruehrt = false;
            for (uint32_t k = 0; k < z.n_liest; k++) beruehrt = beruehrt || z.liest[k] == d;
            for (uint32_t k = 0; k < z.n_schreibt; k++) beruehrt = beruehrt || z.schreibt[k] == d;
            if (beruehrt) break;
        }
    }
    // By consumer, each producer at or behind the consumer taken before.
    uint64_t frei_ab = 0;
    for (uint64_t j = 0; j < n; j++) {
        if (von.ptr[j] == 0 || von.ptr[j] - 1 < frei_ab) continue;
        const uint64_t i = von.ptr[j] - 1;
        const uint32_t d = (u.bc_worte[u.start + 2 * i] >> 8) & 255;
        u.xmm_art.ptr[i] |= XMM_FERN_AUS;
        u.xmm_art.ptr[j] |= XMM_FERN_EIN | (d << 8);
        frei_ab = j;
    }
    mem::cp_free(ziele);
    mem::cp_free(von);
}

}  // namespace


// Fills u.xmm_art for a body or a loop that no handler can see: XMM_WEITER on a producer whose
// result register the next instruction, a consumer, reads and leaves dead; XMM_EINGANG on that
// consumer.
void xmm_planen(JitUnit& u) {
    const uint64_t n = (u.end - u.start) / 2;
    for (uint64_t i = 0; i < n; i++) liste_an(u, u.xmm_art, 0);
    if (k(K_ZAHL_BOX) == 0 || unit_status(u) != STATUS_OK) return;
    if (!u.handler_frei) return;
    // Most ranges have no producer followed closely by a consumer: no searches for them.
    bool paar = false;
    for (uint64_t at = u.start; at + 3 < u.end && !paar; at += 2) {
        if (!ist_erzeuger(u.bc_worte[at], u.bc_worte[at + 1])) continue;
        for (uint64_t j = at + 2; j + 1 < u.end && j <= at + 2 * FERN_MAX && !paar; j += 2)
            paar = ist_verbraucher(u.bc_worte[j], u.bc_worte[j + 1]);
    }
    if (!paar) return;
    Lebendsuche s{};
    // Visits for all the unit's searches: a small multiple of its length.
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget)) {
        for (uint64_t i = 0; i + 1 < n; i++) {
            const uint64_t at = u.start + 2 * i;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
            const uint32_t w2 = u.bc_worte[at + 2], imm2 = u.bc_worte[at + 3];
            if (!ist_erzeuger(w, imm) || !ist_verbraucher(w2, imm2) || doppelt_selten(u, i)) continue;
            const uint32_t d = (w >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24, a2 = (w2 >> 8) & 255;
            const bool setzen = (w2 & 255) == bc::OP_SETI;
            // An element store takes the double as its value only (its A operand is the array).
            if (setzen ? (c2 != d || a2 == d || b2 == d) : (b2 != d && c2 != d)) continue;
            // Dead behind the consumer: not live in front of what follows it, or written by it.
            // A live one an arithmetic producer boxes as well (a variable the next compare or
            // operation reads).
            bool tot = !setzen && a2 == d;
            if (!tot) tot = i + 2 < n && !reg_lebt(u, s, at + 4, d, &budget);
            const bool auch = !tot && !setzen && ist_rechnung(w, imm);
            if (!tot && !auch) continue;
            u.xmm_art.ptr[i] |= XMM_WEITER | (auch ? XMM_AUCH : 0);
            u.xmm_art.ptr[i + 1] |= XMM_EINGANG;
        }
        fern_planen(u, s, &budget);
    }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// Instructions a loop-carried value's moves may lie behind its arithmetic; the jumps back and
// the candidates whose turn is searched for readers, so that planning stays linear in the range.
constexpr uint64_t TRAEGER_SUCHE = 8;
constexpr uint32_t TRAEGER_SCHLEIFEN = 32;
constexpr uint32_t TRAEGER_KANDIDATEN = 32;

// A loop-carried double: a register that a move (or the arithmetic itself) gives the double of
// an arithmetic instruction, and that arithmetic of the next turn reads before it (the innermost
// jump back behind the move lands at or before the reader). The producer leaves its double in
// XMM15 besides boxing it; a reader takes XMM15 only when the register holds a number record of
// the same bits, so the frame keeps every word as before, and whatever ran in between (a call
// that spent XMM15, a slow path, another write of the register) costs the reader its test alone.
void traeger_planen(JitUnit& u) {
    u.traeger = 0;
    u.traeger_aus = u.traeger_ab = 0;
    if (k(K_ZAHL_BOX) == 0 || unit_status(u) != STATUS_OK || u.end > u.bc_worte_len) return;
    const uint64_t n = (u.end - u.start) / 2;
    auto wort = [&](uint64_t i) { return u.bc_worte[u.start + 2 * i]; };
    auto imm = [&](uint64_t i) { return u.bc_worte[u.start + 2 * i + 1]; };
    // The turns: a jump back at q to t.
    uint64_t von[TRAEGER_SCHLEIFEN], bis[TRAEGER_SCHLEIFEN];
    uint32_t schleifen = 0;
    for (uint64_t q = 0; q < n && schleifen < TRAEGER_SCHLEIFEN; q++) {
        if (!traegt_ziel(wort(q) & 255)) continue;
        const uint64_t z = imm(q);
        if (z < u.start || z >= u.end || ((z - u.start) & 1) != 0 || (z - u.start) / 2 > q) continue;
        von[schleifen] = (z - u.start) / 2;
        bis[schleifen++] = q;
    }
    uint64_t beste = n;
    uint32_t kandidaten = 0;
    for (uint64_t mi = 0; mi < n && schleifen != 0 && kandidaten < TRAEGER_KANDIDATEN; mi++) {
        const uint32_t w = wort(mi);
        const uint32_t r = (w >> 8) & 255;
        uint64_t p = mi;
        if ((w & 255) == bc::OP_MOV) {
            // Back through the moves to the nearest write of their source, on a straight line.
            uint32_t s = (w >> 16) & 255;
            bool gefunden = false;
            for (uint64_t j = mi; j > 0 && mi - j < TRAEGER_SUCHE;) {
                j--;
                const Nutzung z = nutzung(wort(j), imm(j));
                if (z.alle || z.springt || !z.weiter) break;
                bool schreibt = false;
                for (uint32_t k2 = 0; k2 < z.n_schreibt; k2++) schreibt = schreibt || z.schreibt[k2] == s;
                if (!schreibt) continue;
                if ((wort(j) & 255) == bc::OP_MOV) {
                    s = (wort(j) >> 16) & 255;
                    continue;
                }
                gefunden = ist_rechnung(wort(j), imm(j)) && ((wort(j) >> 8) & 255) == s;
                p = j;
                break;
            }
            if (!gefunden) continue;
        } else if (!ist_rechnung(w, imm(mi))) {
            continue;
        }
        // The innermost turn holding both the producer and the move.
        uint64_t ab = n, spanne = n;
        for (uint32_t l = 0; l < schleifen; l++) {
            if (von[l] <= p && bis[l] > mi && bis[l] - von[l] < spanne) {
                ab = von[l];
                spanne = bis[l] - von[l];
            }
        }
        // Of several, the innermost loop's (the first of those of one loop).
        if (ab == n || spanne >= beste) continue;
        kandidaten++;
        // A reader of what the turn before left in r: before anything of this turn writes r.
        bool leser = false;
        for (uint64_t i = ab; i < p && !leser; i++) {
            const uint32_t w2 = wort(i);
            if (ist_verbraucher(w2, imm(i)) && (w2 & 255) != bc::OP_SETI)
                leser = ((w2 >> 16) & 255) == r || (w2 >> 24) == r;
            const Nutzung z = nutzung(w2, imm(i));
            bool schreibt = z.alle;
            for (uint32_t k2 = 0; k2 < z.n_schreibt; k2++) schreibt = schreibt || z.schreibt[k2] == r;
            if (schreibt) break;
        }
        if (!leser) continue;
        u.traeger = r + 1;
        u.traeger_aus = p + 1;
        u.traeger_ab = ab;
        beste = spanne;
    }
}


// An increment or decrement with a result register besides its variable.
static bool zaehler_ergebnis(uint32_t w) {
    const uint32_t op = w & 255;
    return (op == bc::OP_INCR || op == bc::OP_DECR) && ((w >> 8) & 255) != ((w >> 16) & 255);
}

// A compare whose generator takes the jump behind it itself: the ordering ones and the
// equalities (bin 15 to 18).
static bool gabel_art(uint32_t w, uint32_t imm) {
    const uint32_t op = w & 255;
    return op == bc::OP_LT || op == bc::OP_LE || op == bc::OP_GT || op == bc::OP_GE ||
           (op == bc::OP_BIN && imm >= 15 && imm <= 18);
}

// A call whose result register no one reads before writing it.
static bool ruf_ergebnis(uint32_t w) {
    const uint32_t op = w & 255;
    return op == bc::OP_CALL || op == bc::OP_CALLT;
}

// A plan's list of n cleared words; false when there is no memory for it.
static bool plan_leer(CpBuf& l, uint64_t n) {
    mem::cp_reserve(l, n);
    if (l.cap < n) return false;
    for (uint64_t i = 0; i < n; i++) l.ptr[i] = 0;
    l.len = n;
    return true;
}

// Compares whose boolean only the jump behind them reads, increments and decrements whose
// result no one reads, and calls whose result no one reads (a statement's call: the register
// would keep what it answered, often a record the caller has just dropped, through the
// collections of every call the frame makes until that register is written again). A body or loop
// a try handler may see plans nothing, as for the unboxed hand-overs: the handler could
// read the register.
void gabel_planen(JitUnit& u) {
    const uint64_t n = (u.end - u.start) / 2;
    if (!u.handler_frei) return;
    // Most ranges hold few such pairs, many none: no search is set up for those.
    bool paar = false;
    for (uint64_t i = 0; i + 1 < n && !paar; i++) {
        const uint64_t at = u.start + 2 * i;
        const uint32_t a = (u.bc_worte[at] >> 8) & 255;
        Gabel g;
        paar = (gabel_art(u.bc_worte[at], u.bc_worte[at + 1]) && gabel_von(u, at, a, g) != nullptr) ||
               zaehler_ergebnis(u.bc_worte[at]) || ruf_ergebnis(u.bc_worte[at]);
    }
    if (!paar) return;
    if (!plan_leer(u.gabel_tot, n)) return;
    Lebendsuche s{};
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget)) {
        for (uint64_t i = 0; i + 1 < n; i++) {
            const uint64_t at = u.start + 2 * i;
            const uint32_t a = (u.bc_worte[at] >> 8) & 255;
            if (zaehler_ergebnis(u.bc_worte[at]) || ruf_ergebnis(u.bc_worte[at])) {
                if (!reg_lebt(u, s, at + 2, a, &budget)) u.gabel_tot.ptr[i] = 1;
                continue;
            }
            if (!gabel_art(u.bc_worte[at], u.bc_worte[at + 1])) continue;
            Gabel g;
            if (gabel_von(u, at, a, g) == nullptr) continue;
            if (!reg_lebt(u, s, g.ziel, a, &budget) && !reg_lebt(u, s, g.weiter, a, &budget)) u.gabel_tot.ptr[i] = 1;
        }
    }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// Result stores the next instruction makes unneeded: it takes the register from RAX, and no path
// from behind it reads the register before writing it. The reader is a move, a body's return, or
// a sum, difference, shift or bitwise operator; its guards must leave with RAX unchanged, and
// their stubs and cold blocks write it to the word before anything reads the frame. A producer's
// double path in a cold block stores its result itself and comes back to the reader. A reader
// that reloads the word, leaves for code that may read the frame any other way, or tests after it
// changed RAX fails the translation, which is then made again with that store kept. A stale word
// is harmless to the collector, which scans the frame conservatively. A body or loop a try handler
// may see plans nothing.
void weg_planen(JitUnit& u, const CpBuf& ziele, const CpBuf& verboten) {
    const uint64_t n = (u.end - u.start) / 2;
    if (!u.handler_frei) return;
    if (u.klein_plan.len < n * KLEIN_WORTE || ziele.len < n / 32 + 1) return;
    auto klein = [&](uint64_t i, uint32_t r) {
        return r < 256 && ((u.klein_plan.ptr[i * KLEIN_WORTE + r / 32] >> (r % 32)) & 1u) != 0;
    };
    auto begrenzt = [&](uint64_t i, uint32_t r) {
        return r < 256 && ((u.klein_plan.ptr[i * KLEIN_WORTE + 32 + r / 32] >> (r % 32)) & 1u) != 0;
    };
    // Register r was last written, within the two instructions before index i, by a sum,
    // difference or product whose result is a small integer on every path but a rare one.
    auto selten = [&](uint64_t i, uint32_t r) {
        for (uint64_t k = 1; k <= 2 && k <= i; k++) {
            const uint32_t w = u.bc_worte[u.start + 2 * (i - k)], op = w & 255;
            if (bc::bc_a(w) != r) continue;
            return (op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL) && doppelt_selten(u, i - k);
        }
        return false;
    };
    auto art = [&](uint64_t i) { return i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0u; };
    // 1 + the register whose store at index i its reader at i + 1 makes unneeded, 0 none.
    auto kandidat = [&](uint64_t i) -> uint32_t {
        if (i + 2 >= n || art(i) != 0 || art(i + 1) != 0 || ((ziele.ptr[(i + 1) / 32] >> ((i + 1) % 32)) & 1u) != 0)
            return 0;
        const uint64_t at = u.start + 2 * i;
        const Nutzung z = nutzung(u.bc_worte[at], u.bc_worte[at + 1]);
        if (z.alle || z.springt || !z.weiter || z.n_schreibt != 1 || z.reihe_bis > z.reihe_von) return 0;
        const uint32_t t = z.schreibt[0];
        if (u.traeger == t + 1) return 0;
        const uint32_t w = u.bc_worte[at + 2], imm = u.bc_worte[at + 3], op = w & 255;
        const uint32_t b = (w >> 16) & 255, c = w >> 24;
        if (i < verboten.len && verboten.ptr[i] != 0) return 0;
        // A move and a body's return take the word from RAX and have no other path.
        if (op == bc::OP_MOV || (op == bc::OP_RET && u.modus == MODUS_RUMPF)) return b == t ? t + 1 : 0;
        if (!(op == bc::OP_ADD || op == bc::OP_SUB || (op == bc::OP_BIN && imm >= 26 && imm <= 31))) return 0;
        if (b != t && c != t) return 0;
        // Those that mostly fail are left out from the start: a shift whose count is the result
        // and an operator on a constant just loaded (RAX takes the other operand before the
        // tests), and a sum or difference that may leave the small integers or whose double path
        // is inline (it reloads the operands). Operands of magnitude at most 2^50 that sums,
        // differences or products made, whose doubles are rare (or beside a small integer), keep
        // it in a cold block, entered with RAX the left operand (a sum takes the one RAX holds
        // first).
        if (op == bc::OP_BIN && ((imm <= 28 && b != t) || (u.bc_worte[at] & 255) == bc::OP_LDK)) return 0;
        if (op != bc::OP_BIN && (!klein(i + 1, b) || !klein(i + 1, c)) &&
            !(begrenzt(i + 1, b) && begrenzt(i + 1, c) &&
              (klein(i + 1, b) || klein(i + 1, c) || (selten(i + 1, b) && selten(i + 1, c))) &&
              (op == bc::OP_ADD || b == t)))
            return 0;
        return t + 1;
    };
    bool einer = false;
    for (uint64_t i = 0; i < n && !einer; i++) einer = kandidat(i) != 0;
    if (!einer) return;
    if (!plan_leer(u.speicher_weg, n)) return;
    Lebendsuche s{};
    uint64_t budget = LEBEND_BUDGET_JE * n + LEBEND_BUDGET_FEST;
    if (lebend_auf(u, s, budget))
        for (uint64_t i = 0; i < n; i++) {
            const uint32_t t = kandidat(i);
            if (t != 0 && !reg_lebt(u, s, u.start + 2 * i + 4, t - 1, &budget)) u.speicher_weg.ptr[i] = t;
        }
    mem::cp_free(s.besucht);
    mem::cp_free(s.schlange);
}

// ---- Small integers known at translation time
//
// A forward pass over the range: before each instruction, the registers that hold a small
// integer of magnitude at most 2^32 on every path to it, of those the ones in int32 range, and
// the ones in 0 .. 2^16 - 1. Small-integer constants make them, moves copy them, and so does a
// bitwise operator with one operand known: the other one then cannot be a BigInt without the
// operator throwing, so its result is a Number (ToInt32 or ToUint32); AND with an operand in
// 0 .. 2^16 - 1 lies in 0 .. that operand. Sums and differences of two registers in 0 .. 2^16 - 1
// are in int32 range, their products below 2^32 and never -0; those of two int32 registers are of
// magnitude at most 2^32. Every other write forgets its register (an unboxed
// hand-over too: its register keeps an old word); an instruction the pass does not model and a
// call forget them all. The range is entered at its start only; the targets of opcodes other than
// the plain jumps (a taken one leaves the range through the position check) know nothing.

namespace {


constexpr int64_t KLEIN_MAX = int64_t(1) << 32;
constexpr int64_t KURZ_MAX = int64_t(1) << 16;
// Passes until the states settle; a range that needs more plans nothing.
constexpr uint32_t KLEIN_RUNDEN = 64;

constexpr int64_t HALB_MAX = int64_t(1) << 25;

// Each fact implies the wider ones: 0 .. 2^16 - 1 and magnitude at most 2^25 lie in int32 range,
// which lies within magnitude 2^32, and that within a number's 2^50.
void klein_setzen(uint32_t* s, uint32_t r, bool klein, bool i32, bool kurz = false, bool halb = false,
                  bool begrenzt = false) {
    const uint32_t bit = 1u << (r % 32);
    s[32 + r / 32] = begrenzt || klein ? (s[32 + r / 32] | bit) : (s[32 + r / 32] & ~bit);
    s[r / 32] = klein ? (s[r / 32] | bit) : (s[r / 32] & ~bit);
    s[8 + r / 32] = i32 ? (s[8 + r / 32] | bit) : (s[8 + r / 32] & ~bit);
    s[16 + r / 32] = kurz ? (s[16 + r / 32] | bit) : (s[16 + r / 32] & ~bit);
    s[24 + r / 32] = halb || kurz ? (s[24 + r / 32] | bit) : (s[24 + r / 32] & ~bit);
}

bool klein_bit(const uint32_t* s, uint32_t r, uint32_t teil) { return ((s[teil + r / 32] >> (r % 32)) & 1) != 0; }

// The registers the range writes once, by a load of a small-integer constant (einmal 1, its value
// in wert): where one is known a small integer, every path to there passed that load. vorher: 1 +
// the register the instruction before loaded a small-integer constant into, on the straight line
// to the one being stepped (0 none), its value in vorher_wert.
struct Einmal {
    uint8_t einmal[256];
    int64_t wert[256];
    uint32_t vorher;
    int64_t vorher_wert;
};

// s: the state in front of the instruction w, imm; afterwards the state behind it.
void klein_schritt(const JitUnit& u, uint32_t w, uint32_t imm, uint32_t* s, const Einmal* e = nullptr) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    switch (op) {
    case bc::OP_LDK: {
        const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
        const int64_t n = val::smi_int(v);
        const bool klein = (v & 1) != 0 && n >= -KLEIN_MAX && n <= KLEIN_MAX;
        klein_setzen(s, a, klein, klein && n >= INT32_MIN && n <= INT32_MAX, klein && n >= 0 && n < KURZ_MAX,
                     klein && n >= -HALB_MAX && n <= HALB_MAX);
        return;
    }
    case bc::OP_MOV:
        klein_setzen(s, a, klein_bit(s, b, 0), klein_bit(s, b, 8), klein_bit(s, b, 16), klein_bit(s, b, 24),
                     klein_bit(s, b, 32));
        return;
    case bc::OP_BIN:
        if (imm >= 26 && imm <= 31 && (klein_bit(s, b, 0) || klein_bit(s, c, 0))) {
            // A shift right by a constant count from 7 on (signed from 6 on) leaves magnitude at
            // most 2^25.
            int64_t zahl = 0;
            if (e != nullptr && e->vorher == c + 1) zahl = e->vorher_wert & 31;
            else if (e != nullptr && c < 256 && e->einmal[c] == 1 && klein_bit(s, c, 0)) zahl = e->wert[c] & 31;
            klein_setzen(s, a, true, imm != 28 || zahl >= 1, imm == 29 && (klein_bit(s, b, 16) || klein_bit(s, c, 16)),
                         (imm == 27 && zahl >= 6) || (imm == 28 && zahl >= 7));
            return;
        }
        break;
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL: {
        const bool kurz = klein_bit(s, b, 16) && klein_bit(s, c, 16);
        // Two int32 operands: a sum or difference of magnitude at most 2^32.
        const bool i32 = op != bc::OP_MUL && klein_bit(s, b, 8) && klein_bit(s, c, 8);
        // A product of int32 values one of which lies in 0 .. 2^16 - 1 (below 2^47), or of two of
        // magnitude at most 2^25: a number of magnitude at most 2^50 (-0 too).
        const bool begrenzt = op == bc::OP_MUL && ((klein_bit(s, b, 8) && klein_bit(s, c, 8) &&
                                                    (klein_bit(s, b, 16) || klein_bit(s, c, 16))) ||
                                                   (klein_bit(s, b, 24) && klein_bit(s, c, 24)));
        klein_setzen(s, a, kurz || i32, kurz && op != bc::OP_MUL, false, false, begrenzt);
        return;
    }
    case bc::OP_CALL:
    case bc::OP_CALLT:
        for (uint32_t i = 0; i < KLEIN_WORTE; i++) s[i] = 0;
        return;
    default: break;
    }
    const Nutzung n = nutzung(w, imm);
    if (n.alle) {
        for (uint32_t i = 0; i < KLEIN_WORTE; i++) s[i] = 0;
        return;
    }
    for (uint32_t i = 0; i < n.n_schreibt; i++) klein_setzen(s, n.schreibt[i], false, false);
}

}  // namespace


void klein_planen(JitUnit& u) {
    constexpr uint32_t GELANDET = 4;
    const uint64_t n = (u.end - u.start) / 2;
    // Facts are born only at loads of small-integer constants: a range without one knows nothing
    // anywhere, as an empty plan says.
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    bool quelle = false;
    for (uint64_t i = 0; i < n && !quelle; i++) {
        const uint32_t w = u.bc_worte[u.start + 2 * i], imm = u.bc_worte[u.start + 2 * i + 1];
        if ((w & 255) != bc::OP_LDK) continue;
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
        const int64_t z = val::smi_int(v);
        quelle = (v & 1) != 0 && z >= -KLEIN_MAX && z <= KLEIN_MAX;
    }
    if (!quelle) return;
    CpBuf& plan = u.klein_plan;
    CpBuf erreicht;
    mem::cp_init(erreicht);
    mem::cp_reserve(plan, n * KLEIN_WORTE);
    mem::cp_reserve(erreicht, n);
    if (plan.cap < n * KLEIN_WORTE || erreicht.cap < n) {
        mem::cp_free(erreicht);
        return;
    }
    for (uint64_t i = 0; i < n * KLEIN_WORTE; i++) plan.ptr[i] = 0;
    for (uint64_t i = 0; i < n; i++) erreicht.ptr[i] = 0;
    plan.len = n * KLEIN_WORTE;
    erreicht.len = n;
    // Bit 0: reached; bit 1: its state changed since it was last stepped. A step depends on its
    // state alone, so one without bit 1 would hand on what its successors already hold.
    if (n != 0) erreicht.ptr[0] = 3;
    // Bit 2: a jump lands there, so what the one before loaded may not reach it.
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t op = u.bc_worte[u.start + 2 * i] & 255, ziel = u.bc_worte[u.start + 2 * i + 1];
        if (traegt_ziel(op) && ziel >= u.start && ziel < u.end && ((ziel - u.start) & 1) == 0)
            erreicht.ptr[(ziel - u.start) / 2] |= GELANDET;
    }
    Einmal e;
    e.vorher = 0;
    e.vorher_wert = 0;
    for (uint32_t r = 0; r < 256; r++) {
        e.einmal[r] = 0;
        e.wert[r] = 0;
    }
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t w = u.bc_worte[u.start + 2 * i], imm = u.bc_worte[u.start + 2 * i + 1];
        const Nutzung z = nutzung(w, imm);
        if (z.alle) {
            for (uint32_t r = 0; r < 256; r++) e.einmal[r] = 2;
            break;
        }
        for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) e.einmal[r] = 2;
        for (uint32_t k = 0; k < z.n_schreibt; k++) {
            const uint32_t r = z.schreibt[k];
            if (r >= 256) continue;
            const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 0;
            const bool konst = (w & 255) == bc::OP_LDK && r == ((w >> 8) & 255) && (v & 1) != 0;
            e.einmal[r] = konst && e.einmal[r] == 0 ? 1 : 2;
            if (konst) e.wert[r] = val::smi_int(v);
        }
    }
    const uint32_t nichts[KLEIN_WORTE] = {};
    bool stabil = false;
    for (uint32_t runde = 0; runde < KLEIN_RUNDEN && !stabil; runde++) {
        stabil = true;
        for (uint64_t i = 0; i < n; i++) {
            if ((erreicht.ptr[i] & 2) == 0) continue;
            erreicht.ptr[i] &= ~2u;
            const uint64_t at = u.start + 2 * i;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
            uint32_t s[KLEIN_WORTE];
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) s[k] = plan.ptr[i * KLEIN_WORTE + k];
            e.vorher = 0;
            if (i > 0 && (erreicht.ptr[i] & GELANDET) == 0 && (u.bc_worte[at - 2] & 255) == bc::OP_LDK) {
                const uint32_t ki = u.bc_worte[at - 1];
                const uint64_t v = kv != nullptr && ki < gc::vec_len(kv) ? gc::vec_get(kv, ki) : 0;
                if ((v & 1) != 0) {
                    e.vorher = ((u.bc_worte[at - 2] >> 8) & 255) + 1;
                    e.vorher_wert = val::smi_int(v);
                }
            }
            klein_schritt(u, w, imm, s, &e);
            auto fliessen = [&](uint64_t j, const uint32_t* t) {
                uint32_t* d = plan.ptr + j * KLEIN_WORTE;
                if ((erreicht.ptr[j] & 1) == 0) {
                    for (uint32_t k = 0; k < KLEIN_WORTE; k++) d[k] = t[k];
                    erreicht.ptr[j] |= 3;
                    stabil = false;
                    return;
                }
                uint32_t weg = 0;
                for (uint32_t k = 0; k < KLEIN_WORTE; k++) {
                    weg |= d[k] & ~t[k];
                    d[k] &= t[k];
                }
                if (weg != 0) {
                    erreicht.ptr[j] |= 2;
                    stabil = false;
                }
            };
            const Nutzung nz = nutzung(w, imm);
            if (nz.weiter && i + 1 < n) fliessen(i + 1, s);
            if (traegt_ziel(op) && imm >= u.start && imm < u.end && ((imm - u.start) & 1) == 0) {
                const bool eben = op == bc::OP_JMP || op == bc::OP_JF || op == bc::OP_JT;
                fliessen((imm - u.start) / 2, eben ? s : nichts);
            }
        }
    }
    if (!stabil) plan.len = 0;
    mem::cp_free(erreicht);
}

bool ergebnis_klein(const JitUnit& u, uint64_t i) {
    if (u.klein_plan.len < (i + 1) * KLEIN_WORTE || u.start + 2 * i + 1 >= u.end) return false;
    const uint32_t w = u.bc_worte[u.start + 2 * i], op = w & 255, b = (w >> 16) & 255, c = w >> 24;
    const uint32_t* s = u.klein_plan.ptr + i * KLEIN_WORTE;
    if (op == bc::OP_ADD || op == bc::OP_SUB) return klein_bit(s, b, 0) && klein_bit(s, c, 0);
    return op == bc::OP_MUL && klein_bit(s, b, 16) && klein_bit(s, c, 16);
}

bool doppelt_selten(const JitUnit& u, uint64_t i) {
    if (ergebnis_klein(u, i)) return true;
    if (u.klein_plan.len < (i + 1) * KLEIN_WORTE || u.start + 2 * i + 1 >= u.end) return false;
    const uint32_t w = u.bc_worte[u.start + 2 * i], op = w & 255, b = (w >> 16) & 255, c = w >> 24;
    if (op != bc::OP_MUL) return false;
    const uint32_t* s = u.klein_plan.ptr + i * KLEIN_WORTE;
    // The bounds g_mul's product without a range test takes: only a zero product may be -0.
    return (klein_bit(s, b, 8) && klein_bit(s, c, 8) && (klein_bit(s, b, 16) || klein_bit(s, c, 16))) ||
           (klein_bit(s, b, 24) && klein_bit(s, c, 24));
}

namespace {

}  // namespace

// The jump a compare at `at` writing register a hands its boolean to: the next instruction when
// it is a JF or JT inside the range testing register a; null otherwise.
const Gabel* gabel_von(const JitUnit& u, uint64_t at, uint32_t a, Gabel& g) {
    const uint64_t j = at + 2;
    if (j + 2 > u.end || j + 1 >= u.bc_worte_len) return nullptr;
    const uint32_t w = u.bc_worte[j], op = w & 255;
    if ((op != bc::OP_JF && op != bc::OP_JT) || ((w >> 16) & 255) != a) return nullptr;
    g.bei_wahr = op == bc::OP_JT;
    g.ziel = u.bc_worte[j + 1];
    g.weiter = j + 2;
    // As the jump's own code: only a JT back is a back-edge.
    g.kante = op == bc::OP_JT && g.ziel <= j;
    const uint64_t i = (at - u.start) / 2;
    g.tot = i < u.gabel_tot.len && u.gabel_tot.ptr[i] != 0;
    return &g;
}

namespace {

}  // namespace

// The way from a slow-path stub back behind its fast path. Where the fast path proved a register
// an object or a small integer, the stub proves it again: what is not leaves the generated code
// at the next position, as the code behind counts on it.
void stub_zurueck(JitUnit& u, const uint32_t* s) {
    Puf& p = u.code;
    const uint32_t rax = rax_marke(u, s[3]);
    if (s[6] == 0 && s[7] == 0) {
        if (rax != 0) lade(u, RAX, rax - 1);
        flicken(u, jmp_feld(u), s[3]);
        return;
    }
    uint64_t raus[5] = {};
    CpBuf klasse_raus;
    mem::cp_init(klasse_raus);
    if (s[7] != 0) {
        lade(u, RAX, (s[7] & ~STUB_BEREICH) - 1);
        x86::x_test_r_imm(p, W8, RAX, 1);
        raus[0] = jcc_feld(u, CC_E);
        if ((s[7] & STUB_BEREICH) != 0) {
            // 0 .. 2^31 - 1: the word's upper half clear.
            x86::x_mov_rr(p, W32, RCX, RAX);
            x86::x_cmp_rr(p, W64, RCX, RAX);
            raus[4] = jcc_feld(u, CC_NE);
        }
    }
    if (s[6] != 0) {
        lade(u, RAX, (s[6] & ~STUB_KLASSE) - 1);
        uint32_t n = 1;
        satz_pruefen(u, RAX, val::TAG_OBJECT, [&](uint32_t cc) { raus[n++] = jcc_feld(u, cc); });
        if ((s[6] & STUB_KLASSE) != 0) klasse_pruefen(u, &klasse_raus);
    }
    if (rax != 0) lade(u, RAX, rax - 1);
    flicken(u, jmp_feld(u), s[3]);
    for (uint64_t f : raus)
        if (f != 0) flicken_hier(u, f);
    for (uint64_t i = 0; i < klasse_raus.len; i++) flicken_hier(u, klasse_raus.ptr[i]);
    mem::cp_free(klasse_raus);
    ausgang(u, s[2]);
}

namespace {

}  // namespace

// Whether an access behind `at` on its straight line (no jump landing in between, nothing writing
// register r) tests r for an object; with `nur_schreiben` an element store with base r, the other
// accesses passed over.
bool objekt_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r, bool nur_schreiben) {
    constexpr uint64_t WEIT = 64;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t basis = op == bc::OP_GETP || op == bc::OP_GETI ? (w >> 16) & 255 : (w >> 8) & 255;
        if ((op == bc::OP_GETP || op == bc::OP_SETP || op == bc::OP_GETI || op == bc::OP_SETI) && basis == r &&
            (op != bc::OP_GETP || imm != k(K_LENGTH)) && (!nur_schreiben || op == bc::OP_SETI))
            return true;
        // The inline call of fwdapply tests its callee (register b) for an object.
        if (op == bc::OP_FWDAPPLY && ((w >> 16) & 255) == r && !nur_schreiben) return true;
        // A method call whose callee's body the site runs itself, reading its this (the method
        // read's base): that body's reads test the object again.
        if (op == bc::OP_CALLT && ((w >> 16) & 255) == r && !nur_schreiben && einbett_liest(u, q, r)) return true;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return false;
    }
    return false;
}

namespace {

}  // namespace

// Whether the element read at `at` (into register d) reads from an array of numbers: on its
// straight line (no jump landing in between, d not written first) the first instruction that
// reads d is arithmetic, a bitwise or remainder operator, a subtraction, product, quotient,
// increment or decrement, or an addition whose other operand such an operator made behind `at`.
// A string's element meets a comparison, an equality or a concatenation instead, so a read whose
// base is a string rarely passes.
bool zahl_gelesen(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t d) {
    constexpr uint64_t WEIT = 32;
    uint32_t rechnet[8] = {};  // registers a number operator behind `at` wrote last
    auto bit = [&](uint32_t r) { return r < 256 && ((rechnet[r / 32] >> (r % 32)) & 1u) != 0; };
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t b = (w >> 16) & 255, c = w >> 24;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || (z.reihe_bis != 0 && d >= z.reihe_von && d < z.reihe_bis)) return false;
        bool liest = false;
        for (uint32_t k = 0; k < z.n_liest; k++) liest = liest || z.liest[k] == d;
        const bool zahl_op = op == bc::OP_SUB || op == bc::OP_MUL || op == bc::OP_INCR || op == bc::OP_DECR ||
                             (op == bc::OP_BIN && (imm == 22 || imm == 55 || (imm >= 26 && imm <= 31)));
        if (liest) return zahl_op || (op == bc::OP_ADD && (b == d ? bit(c) : bit(b)));
        if (!z.weiter) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++) {
            const uint32_t r = z.schreibt[k];
            if (r == d) return false;
            if (r < 256) {
                if (zahl_op) rechnet[r / 32] |= 1u << (r % 32);
                else rechnet[r / 32] &= ~(1u << (r % 32));
            }
        }
    }
    return false;
}

namespace {

}  // namespace

// The register of the cached property access at `at` that tests it for an object and its class
// (getp other than length into another register, setp), 256 none.
uint32_t zugriff_basis(const JitUnit& u, uint64_t at) {
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
    if (op == bc::OP_GETP && imm != k(K_LENGTH) && ic_von(u.bc, at) != 0 && ((w >> 8) & 255) != ((w >> 16) & 255))
        return (w >> 16) & 255;
    if (op == bc::OP_SETP && ic_von(u.bc, at) != 0) return (w >> 8) & 255;
    return 256;
}

namespace {

}  // namespace

// Whether the cached property access at `at` on object register r (objekt_probe's, whose fast
// path tests r's class as well) should prove that class for a cached access behind it on its
// straight line (no jump landing in between, nothing writing r). Only when the slot of one of the
// two found an own entry by the time the code is made: such a site's receiver is an object the
// caches take, while a register of another class would leave the code at every run.
bool klasse_spaeter(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t r) {
    constexpr uint64_t WEIT = 64;
    if (u.bc == nullptr || u.klasse_fest == r + 1 || klasse_bekannt(u, r)) return false;
    const uint32_t op0 = u.bc_worte[at] & 255;
    if (op0 != bc::OP_GETP && op0 != bc::OP_SETP) return false;
    const uint32_t slot0 = ic_von(u.bc, at);
    const bool eigen0 = slot0 != 0 && bc::ic_read(*u.bc, slot0 - 1, 6) != 0;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return false;
        const uint32_t w = u.bc_worte[q], imm = u.bc_worte[q + 1], op = w & 255;
        const uint32_t basis = op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255;
        const uint32_t slot = op == bc::OP_GETP || op == bc::OP_SETP ? ic_von(u.bc, q) : 0;
        if (slot != 0 && basis == r && (op != bc::OP_GETP || imm != k(K_LENGTH)))
            return eigen0 || bc::ic_read(*u.bc, slot - 1, 6) != 0;
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return false;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return false;
    }
    return false;
}

namespace {

}  // namespace

// The element index register an indexed access at `at` tests for a small integer on every way
// through its code, when it leaves it as it was, or the register an increment or decrement writes
// it into (its fast path tests the variable and its sum is one), when an instruction behind it on
// the straight line tests it again: 256 none.
uint32_t smi_probe(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t w) {
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    uint32_t r = 256;
    // An element access whose key was once something else proves nothing: its stub would find
    // the proof false and leave the code for the executor at every such key.
    const bool anders = (u.bc_worte[at + 1] & bc::KEY_SEEN_OTHER) != 0;
    if (op == bc::OP_GETI && a != c) r = anders ? 256 : c;
    else if (op == bc::OP_SETI && k(K_GC_STATUS) != 0) r = anders ? 256 : b;
    else if (op == bc::OP_INCR || op == bc::OP_DECR) r = b;
    if (r == 256) return 256;
    // A prefix increment's result register holds the same sum.
    const uint32_t r2 = (op == bc::OP_INCR || op == bc::OP_DECR) && c == 1 && a != b ? a : 256;
    auto ist = [&](uint32_t x) { return x == r || x == r2; };
    constexpr uint64_t WEIT = 64;
    for (uint64_t q = at + 2, n = 0; q + 1 < u.end && n < WEIT; q += 2, n++) {
        const uint64_t i = (q - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return 256;
        const uint32_t w2 = u.bc_worte[q], imm2 = u.bc_worte[q + 1], op2 = w2 & 255;
        const uint32_t b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
        if ((op2 == bc::OP_GETI && ist(c2)) || (op2 == bc::OP_SETI && ist(b2)) ||
            ((op2 == bc::OP_MOV || op2 == bc::OP_INCR || op2 == bc::OP_DECR) && ist(b2)))
            return r;
        // A counter's compare, as in while (--n >= 0).
        const bool ordnung = op2 == bc::OP_LT || op2 == bc::OP_LE || op2 == bc::OP_GT || op2 == bc::OP_GE;
        if (ordnung && (op == bc::OP_INCR || op == bc::OP_DECR) && (ist(b2) || ist(c2))) return r;
        const Nutzung z = nutzung(w2, imm2);
        if (z.alle || !z.weiter || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis)) return 256;
        if (r2 < 256 && z.reihe_bis != 0 && r2 >= z.reihe_von && r2 < z.reihe_bis) return 256;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (ist(z.schreibt[k])) return 256;
    }
    return 256;
}

namespace {

}  // namespace

// What is known of the registers behind the instruction w, imm (proved: 1 + the register its
// fast path and stub proved an object or a small integer, 0 none; with `klasse` that object's
// class too; with `bereich` the small integer's range of bereich_fakt). A copy takes its source's
// facts; a postfix increment of a small integer leaves its old value, one too, in a, and a prefix
// one whose sum was proved leaves that in a.
void fakten_weiter(JitUnit& u, uint32_t w, uint32_t imm, uint32_t objekt, uint32_t smi, bool klasse, bool bereich) {
    const Nutzung z = nutzung(w, imm);
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    auto bit = [](const uint32_t* f, uint32_t r) { return r < 256 && ((f[r / 32] >> (r % 32)) & 1u) != 0; };
    auto setzen = [](uint32_t* f, uint32_t r, bool an) {
        if (r >= 256) return;
        if (an) f[r / 32] |= 1u << (r % 32);
        else f[r / 32] &= ~(1u << (r % 32));
    };
    const bool kopie_objekt = op == bc::OP_MOV && bit(u.objekt_fakt, b);
    const bool kopie_klasse = op == bc::OP_MOV && klasse_bekannt(u, b);
    // ToPrimitive of a number leaves it as it was.
    const bool kopie_smi = ((op == bc::OP_MOV || op == bc::OP_TOPRIM) && smi_bekannt(u, b)) ||
                           ((op == bc::OP_INCR || op == bc::OP_DECR) && c == 0 && a != b && smi_bekannt(u, b));
    const bool kopie_zahl = (op == bc::OP_MOV || op == bc::OP_TOPRIM) && bit(u.zahl_fakt, b);
    const bool kopie_bereich = (op == bc::OP_MOV || op == bc::OP_TOPRIM ||
                                ((op == bc::OP_INCR || op == bc::OP_DECR) && c == 0 && a != b)) &&
                               bit(u.bereich_fakt, b);
    // A sum or difference of two integers of magnitude at most 2^32, or a product of two in
    // 0 .. 2^16 - 1, has no other path than the small integer's, with no guard: whatever its
    // magnitude, the result is one.
    const bool rechnung_smi = ((op == bc::OP_ADD || op == bc::OP_SUB) && ist_klein(u, b) && ist_klein(u, c)) ||
                              (op == bc::OP_MUL && ist_kurz(u, b) && ist_kurz(u, c));
    // A constant load of a number record (a constant's tag never changes).
    bool zahl_k = false;
    if (op == bc::OP_LDK) {
        const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
        const uint64_t v = kv != nullptr && imm < gc::vec_len(kv) ? gc::vec_get(kv, imm) : 1;
        zahl_k = (v & 1) == 0 && v != 0 && val::val_tag(v) == val::TAG_NUMBER;
    }
    if (z.alle || !z.weiter) {
        for (uint32_t i = 0; i < 8; i++)
            u.objekt_fakt[i] = u.klasse_fakt[i] = u.smi_fakt[i] = u.zahl_fakt[i] = u.bereich_fakt[i] = u.feld_fakt[i] =
                u.ta_fakt[i] = 0;
        return;
    }
    for (uint32_t k = 0; k < z.n_schreibt; k++) {
        setzen(u.objekt_fakt, z.schreibt[k], false);
        setzen(u.klasse_fakt, z.schreibt[k], false);
        setzen(u.smi_fakt, z.schreibt[k], false);
        setzen(u.zahl_fakt, z.schreibt[k], false);
        setzen(u.bereich_fakt, z.schreibt[k], false);
        setzen(u.feld_fakt, z.schreibt[k], false);
        setzen(u.ta_fakt, z.schreibt[k], false);
    }
    for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) {
        setzen(u.objekt_fakt, r, false);
        setzen(u.klasse_fakt, r, false);
        setzen(u.smi_fakt, r, false);
        setzen(u.zahl_fakt, r, false);
        setzen(u.bereich_fakt, r, false);
        setzen(u.feld_fakt, r, false);
        setzen(u.ta_fakt, r, false);
    }
    if (kopie_zahl || zahl_k) setzen(u.zahl_fakt, a, true);
    if (kopie_objekt) setzen(u.objekt_fakt, a, true);
    if (kopie_klasse) setzen(u.klasse_fakt, a, true);
    if (kopie_smi || rechnung_smi) setzen(u.smi_fakt, a, true);
    if (kopie_bereich) setzen(u.bereich_fakt, a, true);
    if (smi != 0 && bereich) setzen(u.bereich_fakt, smi - 1, true);
    if (objekt != 0) setzen(u.objekt_fakt, objekt - 1, true);
    if (objekt != 0 && klasse) setzen(u.klasse_fakt, objekt - 1, true);
    if (smi != 0) setzen(u.smi_fakt, smi - 1, true);
    // A proved prefix increment's result is its sum.
    if (smi != 0 && (op == bc::OP_INCR || op == bc::OP_DECR) && c == 1 && smi - 1 == b) setzen(u.smi_fakt, a, true);
}

namespace {


// After the fast path of getp d = o.key: when the next instruction is callt with this o and the
// callee d, the fast path goes to that site's memo test for an object this (kopf_reg 256 + o).
// Up to KOPF_ZUGE moves of arguments (mov and ldundef into registers past d) may lie between:
// the site's code for that path makes them itself (kopf_zuege).
constexpr uint32_t KOPF_ZUGE = 4;
bool kopf_zug(const JitUnit& u, uint64_t n, uint32_t o) {
    const uint32_t w = u.bc_worte[n], op = w & 255, a = (w >> 8) & 255;
    const uint64_t i = (n - u.start) / 2;
    return (op == bc::OP_MOV || op == bc::OP_LDUNDEF) && a > o + 1 && (i >= u.xmm_art.len || u.xmm_art.ptr[i] == 0);
}

}  // namespace

void kopf_zuege(JitUnit& u, uint64_t von, uint64_t bis) {
    rax_vergessen(u);
    for (uint64_t n = von; n < bis; n += 2) {
        const uint32_t w = u.bc_worte[n];
        if ((w & 255) == bc::OP_MOV) x86::rm(u.code, 0x8B, W64, RAX, reg_mem((w >> 16) & 255));
        else x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        x86::rm(u.code, 0x89, W64, RAX, reg_mem((w >> 8) & 255));
    }
    rax_vergessen(u);
}
void ruf_kopf_weiter(JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    uint64_t n = at + 2;
    if (d != o + 1 || u.stellen_block == 0) return;
    for (uint32_t z = 0; z < KOPF_ZUGE && n + 1 < u.end && n + 1 < u.bc_worte_len && kopf_zug(u, n, o); z++) n += 2;
    if (n + 1 >= u.end || n + 1 >= u.bc_worte_len) return;
    const uint64_t i = (n - u.start) / 2;
    if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return;
    const uint32_t w = u.bc_worte[n];
    if ((w & 255) != bc::OP_CALLT || ((w >> 16) & 255) != o) return;
    // A callee the call runs itself is tested before the call's memos: the read goes on there.
    Einbettung eb;
    if (einbett_plan(u, n, eb)) return;
    u.kopf_feld = kopf_sprung(u);
    u.kopf_at = at;
    u.kopf_reg = 256 + o;
    u.kopf_bis = n != at + 2 ? n : 0;
}

namespace {

}  // namespace

}  // namespace jit
