// The plans for loops and straight runs: store bases tested once at a loop's entry, reads held
// across a loop's turns, tables proved along a straight line, and a body's this tested once.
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

// ---- Store bases tested once at a loop's entry
//
// A loop (the span from a plain jump's target back in the range to the last such jump there) that
// no jump from outside enters but at its head, none of whose instructions may write every register
// or writes register r, where every turn that goes on stores an element or a property of r, or
// reads an element of r for a number operator (zahl_gelesen), before any branch inside the loop:
// r is tested for an object on every way into the head but the jumps
// back, and the code leaves to the executor at the head when it is none (where its stores would
// take their slow paths, or leave, on that turn anyway). Inside the loop r is then known an
// object, at its jump landings too, so that its element and property accesses leave out the
// object test.


// Whether v is the start of a live record. A register the frame has not written yet may hold any
// stale word: only such a word is read as a record.
bool satz_anfang(uint64_t v) {
    return (v & 1) == 0 && v != 0 && gc::record_start(reinterpret_cast<const void*>(v)) == reinterpret_cast<void*>(v);
}

// The compiler's pool of constants for a loop: the six instructions ahead of its head, slot i
// loading register R + i or, once the loaded ones end, a move of that register onto itself or a
// jump to the head. Nothing else before a head reads as a pool, so that a register that a branch
// ahead of the loop may have left otherwise is never taken for a constant. Kept: a small integer
// or number record constant that an arithmetic or compare instruction of the loop reads.
constexpr uint32_t POOL_PLAETZE = bc::CC_KPOOL_SLOTS;
constexpr uint32_t BIN_REST = 22, BIN_DIV = 55;  // the operators befehl gives g_rest and g_div
// The operators whose code reads the facts of their operands: bit operations and equalities only
// a small integer's word.
bool rechnet_mit(uint32_t w, uint32_t imm, bool smi) {
    const uint32_t op = w & 255;
    return op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL || op == bc::OP_LT || op == bc::OP_LE ||
           op == bc::OP_GT || op == bc::OP_GE || (op == bc::OP_BIN && (imm == BIN_REST || imm == BIN_DIV)) ||
           (op == bc::OP_BIN && ((imm >= 26 && imm <= 31) || (imm >= 15 && imm <= 18)) && smi);
}
void konstanten_vor(const JitUnit& u, Schleife& s) {
    s.k_n = 0;
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    if (kv == nullptr || s.kopf > u.bc_worte_len || s.kopf < 2 * POOL_PLAETZE) return;
    const uint64_t anfang = s.kopf - 2 * POOL_PLAETZE;
    const uint32_t basis = (u.bc_worte[anfang] >> 8) & 255;
    bool geladen = true;  // the slots so far all load
    for (uint32_t i = 0; i < POOL_PLAETZE; i++) {
        const uint32_t w = u.bc_worte[anfang + 2 * i], imm = u.bc_worte[anfang + 2 * i + 1];
        const uint32_t op = w & 255, a = (w >> 8) & 255;
        const bool frei = (op == bc::OP_MOV && a == basis + i && ((w >> 16) & 255) == a) ||
                          (op == bc::OP_JMP && imm == s.kopf && i != 0);
        if (frei) geladen = false;
        else if (op != bc::OP_LDK || a != basis + i || !geladen) return;
    }
    for (uint32_t i = 0; i < POOL_PLAETZE && s.k_n < SCHLEIFEN_KONST; i++) {
        const uint32_t w = u.bc_worte[anfang + 2 * i], imm = u.bc_worte[anfang + 2 * i + 1], a = (w >> 8) & 255;
        if ((w & 255) != bc::OP_LDK) break;
        if (imm >= gc::vec_len(kv)) continue;
        const uint64_t v = gc::vec_get(kv, imm);
        const bool smi = (v & 1) != 0;
        if (!smi && (v == 0 || val::val_tag(v) != val::TAG_NUMBER)) continue;
        bool gelesen = false;
        for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len && !gelesen; at += 2) {
            const uint32_t w2 = u.bc_worte[at];
            gelesen = rechnet_mit(w2, u.bc_worte[at + 1], smi) && (((w2 >> 16) & 255) == a || (w2 >> 24) == a);
        }
        if (!gelesen) continue;
        s.k_reg[s.k_n] = a;
        s.k_wort[s.k_n] = smi ? v : 0;
        s.k_n++;
    }
}

bool feld_planen(const JitUnit& u, Schleife& s);
void feld_belegen(const JitUnit& u, Schleife& s, const uint32_t* alle);
bool rechnet_in(const JitUnit& u, const Schleife& s);
void invariante_belegen(const JitUnit& u, Schleife& s, const uint32_t* geschrieben);

}  // namespace

void schleifen_planen(const JitUnit& u, const CpBuf& ziele, Schleifen& l) {
    l.n = 0;
    auto gerade = [&](uint64_t k) { return k >= u.start && k < u.end && ((k - u.start) & 1) == 0; };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        const uint64_t k = u.bc_worte[at + 1];
        if ((op != bc::OP_JMP && op != bc::OP_JF && op != bc::OP_JT) || !gerade(k) || k > at) continue;
        uint32_t j = 0;
        while (j < l.n && l.s[j].kopf != k) j++;
        if (j == l.n) {
            if (l.n == SCHLEIFEN_MAX) continue;
            l.s[l.n] = Schleife{};
            l.s[l.n++].kopf = k;
        }
        l.s[j].ende = at;
    }
    for (uint32_t j = 0; j < l.n; j++) {
        Schleife& s = l.s[j];
        // The stores on the straight line from the head, up to the first landing or branch inside.
        bool basen = false;
        for (uint64_t at = s.kopf; at <= s.ende; at += 2) {
            const uint64_t i = (at - u.start) / 2;
            if (at != s.kopf && ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) break;
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255, a = (w >> 8) & 255;
            if ((op == bc::OP_SETI && k(K_GC_STATUS) != 0) || (op == bc::OP_SETP && ic_von(u.bc, at) != 0)) {
                basis_setzen(s.basis, a, true);
                basen = true;
            }
            // An element read whose element goes to a number operator: its base is an array.
            if (op == bc::OP_GETI && a != ((w >> 16) & 255) && zahl_gelesen(u, ziele, at, a)) {
                basis_setzen(s.basis, (w >> 16) & 255, true);
                basen = true;
            }
            // A cached access whose slot found an own entry: its base is an object the caches take
            // (see this_klasse_planen), its class proved at the head too.
            const uint32_t zb = zugriff_basis(u, at);
            if (zb < 256 && u.bc != nullptr && bc::ic_read(*u.bc, ic_von(u.bc, at) - 1, 6) != 0) {
                basis_setzen(s.basis, zb, true);
                basis_setzen(s.klasse, zb, true);
                basen = true;
            }
            const Nutzung z = nutzung(w, imm);
            if (!z.weiter || (z.springt && z.ziel >= s.kopf && z.ziel <= s.ende)) break;
        }
        konstanten_vor(u, s);
        const bool elemente = feld_planen(u, s);
        s.v_n = 0;
        if (!basen && s.k_n == 0 && !elemente && !rechnet_in(u, s)) continue;
        uint32_t geschrieben[8] = {}, alle[8];
        for (uint32_t f = 0; f < 8; f++) alle[f] = s.feld[f];
        bool gut = true;
        for (uint64_t at = u.start; at + 1 < u.end && gut; at += 2) {
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
            if (at < s.kopf || at > s.ende) {
                // No way in but at the head: no jump from outside lands behind it.
                gut = !(traegt_ziel(op) && imm > s.kopf && imm <= s.ende);
                continue;
            }
            const Nutzung z = nutzung(w, imm);
            if (z.alle) gut = false;
            for (uint32_t k = 0; k < z.n_schreibt; k++) basis_setzen(geschrieben, z.schreibt[k], true);
            for (uint32_t r = z.reihe_von; r < z.reihe_bis && r < 256; r++) basis_setzen(geschrieben, r, true);
        }
        for (uint32_t f = 0; f < 8; f++) {
            s.basis[f] = gut ? s.basis[f] & ~geschrieben[f] : 0;
            s.klasse[f] &= s.basis[f];
            s.feld[f] = gut ? s.feld[f] & ~geschrieben[f] : 0;
        }
        // The bases found arrays or typed arrays are tested for objects as well.
        feld_belegen(u, s, alle);
        for (uint32_t f = 0; f < 8; f++) s.basis[f] |= s.feld[f];
        for (uint32_t e = 0; e < s.ta_n; e++) basis_setzen(s.basis, s.ta_reg[e], true);
        uint32_t n = 0;
        for (uint32_t e = 0; e < s.k_n && gut; e++) {
            const uint32_t r = s.k_reg[e];
            if (((geschrieben[r / 32] >> (r % 32)) & 1u) != 0) continue;
            s.k_reg[n] = r;
            s.k_wort[n] = s.k_wort[e];
            n++;
            basis_setzen(s.k_wort[e] != 0 ? s.smi : s.zahl, r, true);
        }
        s.k_n = n;
        if (gut) invariante_belegen(u, s, geschrieben);
    }
}

namespace {


// Whether some instruction of the loop is an operator that reads its operands' facts.
bool rechnet_in(const JitUnit& u, const Schleife& s) {
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2)
        if (rechnet_mit(u.bc_worte[at], u.bc_worte[at + 1], true)) return true;
    return false;
}

// The registers the loop reads in arithmetic and never writes, besides its pool's constants (a
// parameter or a variable set before the loop): in a loop's unit those the asking frame holds
// number records or small integers now, recorded for the head; in a body's unit those recorded.
// The head tests their tags as it tests the pool's, a failure counted as a base's is (so that a
// register whose type changes from one entry to the next drops the test at FELD_FEHL_MAX), and
// inside the loop their tags are known.
void invariante_belegen(const JitUnit& u, Schleife& s, const uint32_t* geschrieben) {
    uint32_t zahl[8] = {}, smi[8] = {};
    const auto bit = basis_hat;
    bool welche = false;
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        const Nutzung z = nutzung(w, imm);
        for (const bool klein : {false, true}) {
            if (!rechnet_mit(w, imm, klein)) continue;
            for (uint32_t k = 0; k < z.n_liest; k++) {
                const uint32_t r = z.liest[k];
                if (r >= 256 || bit(geschrieben, r) || (r != ((w >> 16) & 255) && r != (w >> 24))) continue;
                basis_setzen(klein ? smi : zahl, r, true);
                welche = true;
            }
        }
    }
    for (uint32_t e = 0; e < s.k_n; e++) {
        basis_setzen(zahl, s.k_reg[e], false);
        basis_setzen(smi, s.k_reg[e], false);
    }
    // A small integer the unit knows at the head already gains nothing from a test there.
    const uint64_t ki = (s.kopf - u.start) / 2;
    if (u.klein_plan.len >= (ki + 1) * KLEIN_WORTE)
        for (uint32_t f = 0; f < 8; f++) {
            smi[f] &= ~u.klein_plan.ptr[ki * KLEIN_WORTE + f];
            zahl[f] &= ~u.klein_plan.ptr[ki * KLEIN_WORTE + f];
        }
    if (!welche) return;
    const uint64_t* regs = u.modus == MODUS_SCHLEIFE && u.st != nullptr ? u.st->kante_regs : nullptr;
    uint32_t* e = feld_platz(u.st, s.kopf, regs != nullptr);
    if (e == nullptr || e[1] >= FELD_FEHL_MAX) return;
    uint32_t* z_wort = e + FELD_INV;
    uint32_t* s_wort = e + FELD_INV + 8;
    if (regs != nullptr) {
        for (uint32_t r = 0; r < 256; r++) {
            if (!bit(zahl, r) && !bit(smi, r)) continue;
            const uint64_t v = regs[r];
            const bool ist_smi = bit(smi, r) && (v & 1) != 0;
            const bool ist_zahl = !ist_smi && bit(zahl, r) && satz_anfang(v) && val::val_tag(v) == val::TAG_NUMBER;
            basis_setzen(smi, r, ist_smi);
            basis_setzen(zahl, r, ist_zahl);
        }
        for (uint32_t f = 0; f < 8; f++) {
            z_wort[f] = zahl[f];
            s_wort[f] = smi[f];
        }
    } else {
        for (uint32_t f = 0; f < 8; f++) {
            zahl[f] &= z_wort[f];
            smi[f] &= s_wort[f];
        }
    }
    for (uint32_t r = 0; r < 256 && s.v_n < SCHLEIFEN_KONST; r++) {
        if (!bit(zahl, r) && !bit(smi, r)) continue;
        s.v_reg[s.v_n] = r;
        s.v_smi[s.v_n++] = bit(smi, r);
        basis_setzen(bit(smi, r) ? s.smi : s.zahl, r, true);
    }
}

// The bases of the loop's element accesses anywhere in it (s.feld), which its head may prove
// arrays when the loop writes none of them (feld_belegen): whether there are any.
bool feld_planen(const JitUnit& u, Schleife& s) {
    bool welche = false;
    for (uint64_t at = s.kopf; at <= s.ende && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255;
        const uint32_t r = op == bc::OP_GETI && a != b ? b : op == bc::OP_SETI && k(K_GC_STATUS) != 0 ? a : 256;
        if (r == 256) continue;
        basis_setzen(s.feld, r, true);
        welche = true;
    }
    return welche;
}

// Whether v is an array whose dense storage holds references.
bool ist_feld(uint64_t v) {
    if (!satz_anfang(v) || val::val_tag(v) != val::TAG_OBJECT) return false;
    const val::JsObj* o = reinterpret_cast<const val::JsObj*>(v);
    return o->cls == val::CLS_ARRAY && o->elems != nullptr && o->elems->kind == gc::VEC_REFS;
}

// The kind of a typed array v whose kind the element accesses reach at once (Uint8Clamped's
// stores take the shared routine), KIND_COUNT for any other word, read as ist_feld reads it.
uint64_t ta_art_von(uint64_t v) {
    if (!satz_anfang(v) || val::val_tag(v) != val::TAG_OBJECT) return typed::KIND_COUNT;
    auto* o = reinterpret_cast<val::JsObj*>(v);
    if (o->cls != val::CLS_TYPED_ARRAY) return typed::KIND_COUNT;
    const uint64_t kind = val::full(o)->native_id;
    return kind < typed::KIND_COUNT && kind != typed::K_UINT8_CLAMPED ? kind : typed::KIND_COUNT;
}

// ---- Reads held across a loop's turns
//
// A loop that stores nothing and calls nothing reads the same property values on every turn from
// bases it does not write. Its leading reads, on the straight line from the head, each on a base
// that only held reads before it write, into a register that only reads of the same word write,
// run where the code enters the loop; its jumps back go past them. A later read of one of those
// words in the loop is left out: its register holds the value already. Script code run by a slow
// path (a getter, a valueOf) could change what they read, so in such a loop every slow path that
// may run it leaves the generated code behind it (still_raus).

// The instructions such a loop may hold: their code calls nothing that runs script code but
// through a slow path.
bool still_befehl(const JitUnit& u, uint64_t at) {
    const uint32_t imm = u.bc_worte[at + 1];
    switch (u.bc_worte[at] & 255) {
    case bc::OP_MOV:
    case bc::OP_LDK:
    case bc::OP_ADD:
    case bc::OP_SUB:
    case bc::OP_MUL:
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
    case bc::OP_JF:
    case bc::OP_JT:
    case bc::OP_JMP:
    case bc::OP_INCR:
    case bc::OP_DECR:
    case bc::OP_GETI:
        return true;
    case bc::OP_GETP:
        return imm == k(K_LENGTH) || ic_von(u.bc, at) != 0 || k(K_EIGENSCHAFT) != 0;
    case bc::OP_BIN:
        return imm == BIN_REST || imm == BIN_DIV || (imm >= 26 && imm <= 31) || (imm >= 15 && imm <= 18);
    default:
        return false;
    }
}

}  // namespace

void still_planen(JitUnit& u, CpBuf& ziele, Schleife& s, Weglassen& weg) {
    constexpr uint32_t VORN_MAX = 8;
    s.vorn = 0;
    s.wort_reg = 0;
    if (u.bc == nullptr || s.ende + 1 >= u.bc_worte_len || s.kopf < u.start || u.still_n == STILL_MAX) return;
    // Not once the slow paths that ran script code (see still_raus) failed the head
    // FELD_FEHL_MAX times.
    const uint32_t* e = feld_platz(u.st, s.kopf, false);
    if (e != nullptr && e[1] >= FELD_FEHL_MAX) return;
    // The frame word is free unless the unit hands a double on through it or another loop (an
    // inner or outer one) keeps its length there.
    bool wort_frei = !weg.wort;
    for (uint64_t i = 0; i < u.xmm_art.len; i++) wort_frei = wort_frei && (u.xmm_art.ptr[i] & (XMM_FERN_AUS | XMM_FERN_EIN)) == 0;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255, imm = u.bc_worte[at + 1];
        if (at >= s.kopf && at <= s.ende) {
            if (!still_befehl(u, at)) return;
        } else if (traegt_ziel(op) && imm > s.kopf && imm <= s.ende) {
            return;
        }
    }
    auto gleich = [&](uint64_t x, uint64_t y) {
        return u.bc_worte[x] == u.bc_worte[y] && u.bc_worte[x + 1] == u.bc_worte[y + 1];
    };
    auto art = [&](uint64_t at) {
        const uint64_t i = (at - u.start) / 2;
        return i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
    };
    // Every write of r in the loop a read of the same word as one of the held ones from `von` to
    // before `bis` (but the one kept in the frame word, whose register others write too).
    auto nur_von = [&](uint32_t r, uint32_t von, uint32_t bis) {
        for (uint64_t at = s.kopf; at <= s.ende; at += 2) {
            const Nutzung z = nutzung(u.bc_worte[at], u.bc_worte[at + 1]);
            bool schreibt = z.alle || (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis);
            for (uint32_t q = 0; q < z.n_schreibt; q++) schreibt = schreibt || z.schreibt[q] == r;
            if (!schreibt) continue;
            bool gut = false;
            for (uint32_t j = von; j < bis && !gut; j++)
                gut = gleich(at, s.kopf + 2 * j) && s.wort_at != s.kopf + 2 * j;
            if (!gut) return false;
        }
        return true;
    };
    uint32_t vorn = 0;
    s.wort_at = ~uint64_t(0);
    for (uint64_t at = s.kopf; at < s.ende && vorn < VORN_MAX; at += 2) {
        const uint32_t w = u.bc_worte[at], a = (w >> 8) & 255, b = (w >> 16) & 255;
        const uint64_t i = (at - u.start) / 2;
        if ((w & 255) != bc::OP_GETP || a == b || art(at) != 0) break;
        if (at != s.kopf && ((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) break;
        if (!nur_von(b, 0, vorn)) break;
        if (!nur_von(a, vorn, vorn + 1)) {
            // A length whose register the loop writes besides (a compare's result): kept in the
            // frame word, put back where the jumps back land.
            if (s.wort_reg != 0 || !wort_frei || u.bc_worte[at + 1] != k(K_LENGTH)) break;
            s.wort_reg = a + 1;
            s.wort_at = at;
        }
        vorn++;
    }
    // The code behind the held reads is where the jumps back land, with no hand-over into it.
    while (vorn != 0 && (art(s.kopf + 2 * vorn) & (XMM_EINGANG | XMM_FERN_EIN)) != 0) vorn--;
    if (s.wort_at >= s.kopf + 2 * vorn) {
        s.wort_reg = 0;
        s.wort_at = ~uint64_t(0);
    }
    const uint32_t weg_vor = weg.n;
    for (uint64_t at = s.kopf + 2 * vorn; at <= s.ende && weg.n < WEG_MAX; at += 2) {
        bool gleich_vorn = false;
        for (uint32_t j = 0; j < vorn && !gleich_vorn; j++)
            gleich_vorn = gleich(at, s.kopf + 2 * j) && s.wort_at != s.kopf + 2 * j;
        if (gleich_vorn && art(at) == 0) weg.at[weg.n++] = at;
    }
    // Nor without a place to count them.
    if (vorn == 0 || feld_platz(u.st, s.kopf, true) == nullptr) {
        weg.n = weg_vor;
        s.wort_reg = 0;
        return;
    }
    s.vorn = vorn;
    weg.wort = weg.wort || s.wort_reg != 0;
    const uint64_t i = (s.kopf + 2 * vorn - u.start) / 2;
    ziele.ptr[i / 32] |= 1u << (i % 32);
    u.still_von[u.still_n] = s.kopf;
    u.still_bis[u.still_n++] = s.ende;
}

namespace {


// ---- Tables proved along a straight line
//
// An own hit at a fixed platz proves, for the code behind it, that its receiver is an object of a
// class the caches take with a table of at least that many slots. An object keeps all three for
// good: its class is set once (the flag that turns the caches away only ever cleared), and a
// table is only ever replaced by one as large or larger, whatever script code runs. So while
// the register is not written, a later read or store on it leaves out its object and class
// tests, the table's null test and its size test for a platz within; a landing keeps what every
// forward jump to it and the way falling through carry, and ends it when any other jump may
// reach it. The read's other ways (a hit elsewhere, a prototype's, the cold instruction) prove
// the same again before they go on, or leave the generated code there (strecke_raus), counted
// as the read's failure: at FELD_FEHL_MAX its unit is made again, where it proves nothing. A
// body's unit too: its call sites forget its code, so that the calls come to the executor, which
// makes the new one (a site whose receivers differ leaves the old code a few times, not at
// every call).
constexpr uint32_t FAKT_MAX = 16;
constexpr uint32_t GROESSE_MIN = 16;

// The instructions facts pass: those of ordinary code whose only way on is the next instruction
// or a jump's landing.
bool strecke_befehl(const JitUnit& u, uint64_t at) {
    switch (u.bc_worte[at] & 255) {
    case bc::OP_LDUNDEF:
    case bc::OP_SETP:
    case bc::OP_CALL:
    case bc::OP_CALLT:
    case bc::OP_NEW:
    case bc::OP_LDTHIS:
    case bc::OP_LDNAME:
    case bc::OP_STNAME:
    case bc::OP_LDSLOT:
    case bc::OP_STSLOT:
    case bc::OP_SETI:
    case bc::OP_UN:
    case bc::OP_TOPRIM:
    case bc::OP_JNUL:
    case bc::OP_NEWOBJ:
    case bc::OP_NEWARR:
    case bc::OP_APUSH:
    case bc::OP_FUNC:
    case bc::OP_GETP:
        return true;
    default:
        return still_befehl(u, at);
    }
}

// A fact of the planning: register reg holds the object whose own hit at platz (from 1) at
// position `at` proved it.
struct Fakt {
    uint32_t reg, platz;
    uint64_t at;
};
struct Fakten {
    uint32_t n;
    Fakt f[FAKT_MAX];
};
// What reaches a landing by its forward jumps: the facts every one of them carries.
constexpr uint32_t LANDUNG_MAX = 64;

}  // namespace

void strecken_planen(JitUnit& u, const CpBuf& ziele) {
    u.strecke_n = 0;
    u.beleg_n = 0;
    if (u.bc == nullptr || u.st == nullptr) return;
    const uint64_t n_befehle = (u.end - u.start) / 2;
    // Per landing: the jumps that reach it, those of them the planning follows (forward jumps of
    // jf, jt, jmp and jnul), and those whose facts it took; a landing any other way reaches, or
    // one a jump reaches whose facts were not taken, knows nothing.
    CpBuf ein;
    mem::cp_init(ein);
    mem::cp_reserve(ein, 3 * n_befehle);
    if (ein.cap < 3 * n_befehle) {
        mem::cp_free(ein);
        return;
    }
    for (uint64_t i = 0; i < 3 * n_befehle; i++) mem::cp_push(ein, 0);
    auto gefolgt = [&](uint64_t at) {
        const uint32_t op = u.bc_worte[at] & 255;
        const uint64_t z = u.bc_worte[at + 1];
        return (op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP || op == bc::OP_JNUL) && z > at;
    };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint64_t z = u.bc_worte[at + 1];
        if (!traegt_ziel(u.bc_worte[at] & 255) || z < u.start || z >= u.end || ((z - u.start) & 1) != 0) continue;
        const uint64_t i = (z - u.start) / 2;
        ein.ptr[3 * i]++;
        if (gefolgt(at)) ein.ptr[3 * i + 1]++;
    }
    uint64_t land_at[LANDUNG_MAX];
    Fakten land[LANDUNG_MAX];
    uint32_t land_n = 0;
    Fakten cur;
    cur.n = 0;
    bool weiter = false;  // the instruction before falls through to this one
    auto im_still = [&](uint64_t at) {
        for (uint32_t j = 0; j < u.still_n; j++)
            if (at >= u.still_von[j] && at <= u.still_bis[j]) return true;
        return false;
    };
    auto schnitt = [](Fakten& x, const Fakten& y) {
        for (uint32_t j = 0; j < x.n;) {
            bool da = false;
            for (uint32_t q = 0; q < y.n && !da; q++) da = y.f[q].reg == x.f[j].reg && y.f[q].at == x.f[j].at;
            if (da) j++;
            else x.f[j] = x.f[--x.n];
        }
    };
    // A prover whose fact an access takes: it proves it again on its other ways (needing a table
    // of groesse slots, 0 any), which count their failures under its position.
    auto benutzt = [&](uint64_t p, uint32_t groesse) {
        uint32_t e = 0;
        while (e < u.beleg_n && !(u.beleg_at[e] == p && (u.beleg_art[e] & BELEG_BEDARF) != 0)) e++;
        if (e == u.beleg_n) {
            if (u.beleg_n == BELEG_MAX || u.strecke_n == STRECKE_MAX) return false;
            u.beleg_at[e] = p;
            u.beleg_art[e] = BELEG_BEDARF;
            u.beleg_n++;
            u.strecke_at[u.strecke_n++] = p;
        }
        if ((u.beleg_art[e] & ~BELEG_BEDARF) < groesse) u.beleg_art[e] = BELEG_BEDARF | groesse;
        return true;
    };
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint64_t i = (at - u.start) / 2;
        if (i == 0) {
            cur.n = 0;
        } else if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) {
            uint32_t l = 0;
            while (l < land_n && land_at[l] != at) l++;
            if (ein.ptr[3 * i] != ein.ptr[3 * i + 1] || ein.ptr[3 * i + 2] != ein.ptr[3 * i] || l == land_n) {
                cur.n = 0;
            } else {
                if (weiter) schnitt(cur, land[l]);
                else cur = land[l];
                land_at[l] = land_at[--land_n];
                land[l] = land[land_n];
            }
        } else if (!weiter) {
            cur.n = 0;
        }
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], b = (w >> 16) & 255;
        const Nutzung z = nutzung(w, imm);
        weiter = !z.alle && z.weiter;
        if (im_still(at) || !strecke_befehl(u, at) || z.alle) {
            cur.n = 0;
            weiter = false;
            continue;
        }
        const uint32_t fest = beleg_kandidat(u, at);
        // A store at a fixed platz takes the proofs too (it proves none: its other ways would
        // have to prove them again).
        const uint32_t s_fest = setp_kandidat(u, at);
        const uint32_t nutzer = s_fest != 0 ? (w >> 8) & 255 : b, n_fest = s_fest != 0 ? s_fest : fest;
        if (n_fest != 0 && u.beleg_n + 1 < BELEG_MAX) {
            // The table's size is taken for a platz past GROESSE_MIN alone: smaller tables are
            // the likelier to differ among a site's receivers, whose reads would leave the code.
            const bool groesse = n_fest > GROESSE_MIN;
            uint32_t traeger = FAKT_MAX, irgendeiner = FAKT_MAX;
            for (uint32_t j = 0; j < cur.n; j++) {
                if (cur.f[j].reg != nutzer) continue;
                if (irgendeiner == FAKT_MAX) irgendeiner = j;
                if (groesse && cur.f[j].platz >= n_fest &&
                    (traeger == FAKT_MAX || cur.f[j].platz < cur.f[traeger].platz))
                    traeger = j;
            }
            const uint32_t q = traeger != FAKT_MAX ? traeger : irgendeiner;
            // The word of the access: the platz its table holds.
            if (q != FAKT_MAX && benutzt(cur.f[q].at, traeger != FAKT_MAX ? n_fest : 0)) {
                u.beleg_at[u.beleg_n] = at;
                u.beleg_art[u.beleg_n++] = traeger != FAKT_MAX ? n_fest : uint32_t(val::PROP_MAP_FIRST);
            }
        }
        for (uint32_t j = 0; j < cur.n;) {
            bool weg = z.reihe_bis != 0 && cur.f[j].reg >= z.reihe_von && cur.f[j].reg < z.reihe_bis;
            for (uint32_t q = 0; q < z.n_schreibt; q++) weg = weg || z.schreibt[q] == cur.f[j].reg;
            if (weg) cur.f[j] = cur.f[--cur.n];
            else j++;
        }
        // Not a prover whose proofs failed there before.
        const uint32_t* e = fest != 0 ? feld_platz(u.st, at | STRECKE_BIT, false) : nullptr;
        if (fest != 0 && cur.n < FAKT_MAX && (e == nullptr || e[1] < FELD_FEHL_MAX)) cur.f[cur.n++] = Fakt{b, fest, at};
        if (gefolgt(at) && imm < u.end && ((imm - u.start) & 1) == 0) {
            uint32_t l = 0;
            while (l < land_n && land_at[l] != imm) l++;
            if (l < land_n) {
                schnitt(land[l], cur);
                ein.ptr[3 * ((imm - u.start) / 2) + 2]++;
            } else if (land_n < LANDUNG_MAX) {
                land_at[land_n] = imm;
                land[land_n++] = cur;
                ein.ptr[3 * ((imm - u.start) / 2) + 2]++;
            }
        }
    }
    mem::cp_free(ein);
}

namespace {


// Which of those bases the head tests (a failing test leaves to the executor there, so a base
// that is seldom an array must not be tested): in a loop's unit those the asking frame holds
// arrays now, and up to FELD_TA typed arrays of a kind, recorded for the head; in a body's unit
// those recorded. None once the head's tests failed FELD_FEHL_MAX times (jit_feld_fehl), nor
// without a place to count them. The other bases of `alle` (all the loop's element bases) that
// held typed arrays are recorded and taken as hints (wink_reg) whatever the count.
void feld_belegen(const JitUnit& u, Schleife& s, const uint32_t* alle) {
    s.ta_n = 0;
    s.wink_n = 0;
    bool leer = true;
    for (uint32_t f = 0; f < 8; f++) leer = leer && alle[f] == 0;
    if (leer) return;
    const uint64_t* regs = u.modus == MODUS_SCHLEIFE && u.st != nullptr ? u.st->kante_regs : nullptr;
    uint32_t* e = feld_platz(u.st, s.kopf, regs != nullptr);
    const bool beweise = e != nullptr && e[1] < FELD_FEHL_MAX;
    auto an = [&](uint32_t* reg, uint8_t* art, uint32_t& n, uint32_t r, uint64_t kind) {
        if (n == FELD_TA || kind >= typed::KIND_COUNT) return false;
        reg[n] = r;
        art[n++] = uint8_t(kind);
        return true;
    };
    const auto bit = basis_hat;
    if (e == nullptr) {
        for (uint32_t f = 0; f < 8; f++) s.feld[f] = 0;
        return;
    }
    if (regs != nullptr) {
        for (uint32_t r = 0; r < 256; r++) {
            if (!bit(alle, r)) continue;
            const bool basis = beweise && bit(s.feld, r);
            if (basis && ist_feld(regs[r])) continue;
            basis_setzen(s.feld, r, false);
            const uint64_t kind = ta_art_von(regs[r]);
            if (!(basis && an(s.ta_reg, s.ta_art, s.ta_n, r, kind))) an(s.wink_reg, s.wink_art, s.wink_n, r, kind);
        }
        for (uint32_t t = 0; t < FELD_TA; t++) {
            e[10 + t] = t < s.ta_n ? (s.ta_reg[t] + 1) | (uint32_t(s.ta_art[t]) << 16) : 0;
            e[10 + FELD_TA + t] = t < s.wink_n ? (s.wink_reg[t] + 1) | (uint32_t(s.wink_art[t]) << 16) : 0;
        }
    } else {
        for (uint32_t t = 0; t < FELD_TA; t++) {
            const uint32_t w = e[10 + t], r = (w & 0xFFFF) - 1;
            if (beweise && w != 0 && r < 256 && bit(s.feld, r)) an(s.ta_reg, s.ta_art, s.ta_n, r, w >> 16);
        }
        for (uint32_t t = 0; t < FELD_TA; t++) {
            const uint32_t w = e[10 + FELD_TA + t], r = (w & 0xFFFF) - 1;
            if (w != 0 && r < 256 && bit(alle, r) && !(beweise && bit(s.feld, r)))
                an(s.wink_reg, s.wink_art, s.wink_n, r, w >> 16);
        }
    }
    for (uint32_t f = 0; f < 8; f++) {
        if (!beweise) s.feld[f] = 0;
        else if (regs != nullptr) e[2 + f] = s.feld[f];
        else s.feld[f] &= e[2 + f];
    }
}

// The kind the head proves register r a typed array of, KIND_COUNT none.
uint64_t ta_unter(const Schleife& s, uint32_t r) {
    for (uint32_t e = 0; e < s.ta_n; e++)
        if (s.ta_reg[e] == r) return s.ta_art[e];
    return typed::KIND_COUNT;
}

// Register r holds a record with the tag `art`, else a jump into fehl.
void satz_pruefen(JitUnit& u, CpBuf& fehl, uint32_t r, uint64_t art) {
    Puf& p = u.code;
    lade(u, RAX, r);
    x86::x_test_r_imm(p, W8, RAX, 1);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::x_test_rr(p, W64, RAX, RAX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(art));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
}

}  // namespace

// The test of a loop's store bases where the code falls into its head at `at`; none an object
// leaves to the executor there.
void basen_pruefen(JitUnit& u, const Schleife& s, uint64_t at) {
    Puf& p = u.code;
    // Every jump to the head lands here, whatever RAX holds.
    rax_vergessen(u);
    CpBuf fehl, kein_feld;
    mem::cp_init(fehl);
    mem::cp_init(kein_feld);
    for (uint32_t r = 0; r < 256; r++)
        if (((s.basis[r / 32] >> (r % 32)) & 1u) != 0) {
            const bool feld = ((s.feld[r / 32] >> (r % 32)) & 1u) != 0;
            const uint64_t ta = ta_unter(s, r);
            satz_pruefen(u, feld || ta < typed::KIND_COUNT ? kein_feld : fehl, r, val::TAG_OBJECT);
            if (((s.klasse[r / 32] >> (r % 32)) & 1u) != 0) klasse_pruefen(u, &fehl);
            if (feld) feld_pruefen(u, kein_feld);
            // A typed array's failures are counted as an array's are.
            if (ta < typed::KIND_COUNT) ta_pruefen(u, ta, kein_feld);
        }
    for (uint32_t e = 0; e < s.k_n; e++) {
        const uint32_t r = s.k_reg[e];
        const uint64_t wort = s.k_wort[e];
        if (wort != 0) {
            if (int64_t(wort) >= INT32_MIN && int64_t(wort) <= INT32_MAX) {
                x86::alu_m_imm(p, ALU_CMP, W64, reg_mem(r), int64_t(wort));
            } else {
                x86::x_mov_r_imm(p, W64, RCX, int64_t(wort));
                x86::alu_r_m(p, ALU_CMP, W64, RCX, reg_mem(r));
            }
            liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
            continue;
        }
        satz_pruefen(u, fehl, r, val::TAG_NUMBER);
    }
    for (uint32_t e = 0; e < s.v_n; e++) {
        const uint32_t r = s.v_reg[e];
        if (!s.v_smi[e]) {
            satz_pruefen(u, kein_feld, r, val::TAG_NUMBER);
            continue;
        }
        lade(u, RAX, r);
        x86::x_test_r_imm(p, W8, RAX, 1);
        liste_an(u, kein_feld, uint32_t(jcc_feld(u, CC_E)));
    }
    const uint64_t weiter = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    ausgang(u, at);
    // A base proved an array that is none now is counted before the same exit.
    if (kein_feld.len != 0) {
        for (uint64_t i = 0; i < kein_feld.len; i++) flicken_hier(u, kein_feld.ptr[i]);
        x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
        x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(at)));
        x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_feld_fehl)));
        x86::x_call_r(p, RAX);
        ausgang(u, at);
    }
    flicken_hier(u, weiter);
    mem::cp_free(fehl);
    mem::cp_free(kein_feld);
}

namespace {


// ---- A body's this, tested once at its load
//
// A body that loads this into a register at its head (on the straight line from its start, which
// every way into the body passes) and writes that register nowhere else: the load tests its value
// for an object, leaving the generated code behind it when it is none (a strict function's
// primitive this), so that every property access on it behind the load leaves out the test, at
// jump landings too. Worth it when more than one access on it would test, or when there are two
// accesses and the load proves the class as well (this_klasse_planen): 1 + the register, 0 none.
// The register an access at `at` on register q reads through a copy: the source of a move into
// q just before it on the straight line (no landing at `at`), which hands its facts on; else q.
uint32_t kopie_quelle(const JitUnit& u, const CpBuf& ziele, uint64_t at, uint32_t q) {
    if (at < u.start + 2) return q;
    const uint64_t i = (at - u.start) / 2;
    if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) return q;
    const uint32_t w = u.bc_worte[at - 2];
    return (w & 255) == bc::OP_MOV && ((w >> 8) & 255) == q ? (w >> 16) & 255 : q;
}

}  // namespace

uint32_t this_planen(const JitUnit& u, const CpBuf& ziele, uint64_t* this_at) {
    constexpr uint64_t KOPF_WEIT = 64;
    if (u.modus != MODUS_RUMPF) return 0;
    uint64_t lade_at = 0;
    bool gefunden = false;
    for (uint64_t at = u.start, n = 0; at + 1 < u.end && n < KOPF_WEIT; at += 2, n++) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        if ((w & 255) == bc::OP_LDTHIS) {
            lade_at = at;
            gefunden = true;
            break;
        }
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || z.springt) return 0;
    }
    if (!gefunden) return 0;
    const uint32_t r = (u.bc_worte[lade_at] >> 8) & 255;
    uint32_t tests = 0, zugriffe = 0;
    bool bewiesen = false;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
        // A construction uses the registers as a call of the same operands does: the callee and
        // its arguments, then its result into a.
        const Nutzung z = nutzung(op == bc::OP_NEW ? (w & ~255u) | bc::OP_CALL : w, imm);
        if (z.alle) return 0;
        if (at == lade_at) continue;
        for (uint32_t k = 0; k < z.n_schreibt; k++)
            if (z.schreibt[k] == r) return 0;
        if (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis) return 0;
        if (at < lade_at) continue;
        const uint64_t i = (at - u.start) / 2;
        if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) bewiesen = false;
        const uint32_t basis = kopie_quelle(u, ziele, at, op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255);
        const bool zugriff = (op == bc::OP_GETP && imm != k(K_LENGTH) && ic_von(u.bc, at) != 0) ||
                             (op == bc::OP_SETP && ic_von(u.bc, at) != 0);
        if (zugriff && basis == r && !bewiesen) {
            tests++;
            bewiesen = true;
        }
        if (zugriff && basis == r) zugriffe++;
        if (!z.weiter) bewiesen = false;
    }
    // Where the entries proved this an object its load tests nothing: one access that would test
    // it is worth it.
    const uint32_t lohnt = u.this_bewiesen != 0 ? 1 : 2;
    if (tests < lohnt && (zugriffe < 2 || !this_klasse_planen(u, ziele, r))) return 0;
    *this_at = lade_at;
    return r + 1;
}

namespace {


// Object registers of a unit proved once for all of it, as this_planen does for this: a register
// whose cached property access at fest_at lies on the straight run from the unit's start (its one
// way in; nothing before the access jumps), and which nothing behind that access writes (a loop's
// turn that writes it ahead of the access passes the access again). That access proves its object
// and class (its stub again before going back, leaving the code when it cannot), so that every
// access on the register behind it leaves out both tests, at jump landings too. Worth it when more
// than one access on it would test (a landing between two), and when a slot of one found an own
// entry by the time the body is made (see this_klasse_planen).

}  // namespace

void feste_planen(const JitUnit& u, const CpBuf& ziele, uint32_t this_fest, Feste& f) {
    constexpr uint64_t KOPF_WEIT = 64;
    f.n = 0;
    if (u.bc == nullptr) return;
    Feste kand;
    kand.n = 0;
    for (uint64_t at = u.start, n = 0; at + 1 < u.end && n < KOPF_WEIT && kand.n < FEST_MAX; at += 2, n++) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
        const uint32_t r = zugriff_basis(u, at);
        bool neu = r < 256 && r + 1 != this_fest;
        for (uint32_t j = 0; j < kand.n && neu; j++) neu = kand.reg[j] != r;
        if (neu) {
            kand.reg[kand.n] = r;
            kand.at[kand.n++] = at;
        }
        const Nutzung z = nutzung(w, imm);
        if (z.alle || !z.weiter || z.springt) break;
    }
    for (uint32_t j = 0; j < kand.n; j++) {
        const uint32_t r = kand.reg[j];
        uint32_t tests = 0;
        bool bewiesen = false, eigen = false, gut = true;
        for (uint64_t at = u.start; at + 1 < u.end && gut; at += 2) {
            const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
            const Nutzung z = nutzung(w, imm);
            // A handler in the range would be a way in that passes no access.
            if (z.alle || (w & 255) == bc::OP_TRY || (w & 255) == bc::OP_ENDTRY) return;
            if (at < kand.at[j]) continue;
            if (at > kand.at[j]) {
                for (uint32_t q = 0; q < z.n_schreibt; q++) gut = gut && z.schreibt[q] != r;
                if (z.reihe_bis != 0 && r >= z.reihe_von && r < z.reihe_bis) gut = false;
            }
            const uint64_t i = (at - u.start) / 2;
            if (((ziele.ptr[i / 32] >> (i % 32)) & 1u) != 0) bewiesen = false;
            if (zugriff_basis(u, at) == r) {
                if (!bewiesen) tests++;
                bewiesen = true;
                const uint32_t slot = ic_von(u.bc, at);
                eigen = eigen || bc::ic_read(*u.bc, slot - 1, 6) != 0;
            }
            if (!z.weiter) bewiesen = false;
        }
        if (gut && eigen && tests >= 2) {
            f.reg[f.n] = r;
            f.at[f.n++] = kand.at[j];
        }
    }
}

namespace {


// Whether read site `slot` found a script function on its receiver's chain, by its prototype memo
// (the receiver's prototype, the epoch, the holder's Prop): a method of the program's own, which
// arrays, collections and strings, whose prototype hits are filled too, do not reach. Read only
// while the memo holds (no collection since the slot was filled after the last flush, no
// watched change since), so the Prop it names is alive.
bool proto_methode(const bc::BcState& st, uint32_t slot) {
    if (st.ic_epoch != gc::heap.collections || bc::ic_read(st, slot, 7) == 0) return false;
    const uint64_t halter = bc::ic_read(st, slot, 0) | uint64_t(bc::ic_read(st, slot, 1)) << 32;
    if ((halter & 3) != 2 || halter == 2 || bc::ic_read(st, slot, 2) != uint32_t(val::glob_epoch())) return false;
    const uint64_t pw = bc::ic_read(st, slot, 4) | uint64_t(bc::ic_read(st, slot, 5)) << 32;
    if (pw == 0) return false;
    const uint64_t v = reinterpret_cast<const val::Prop*>(pw)->value;
    if ((v & 1) != 0 || v == 0 || val::val_tag(v) != val::TAG_OBJECT) return false;
    return val::as_obj(v)->cls == val::CLS_FUNCTION;
}

}  // namespace

// Whether the load of this (register r, this_planen's) proves its class as well: when a cached
// access on it has found an own entry by the time the body is made (the executor fills that for
// the objects the caches take and built-in functions, where a prototype hit is filled for arrays
// and collections too), this is such an object; a this of another class would leave the code at
// every run.
bool this_klasse_planen(const JitUnit& u, const CpBuf& ziele, uint32_t r) {
    if (u.bc == nullptr) return false;
    for (uint64_t at = u.start; at + 1 < u.end; at += 2) {
        const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
        const uint32_t basis = kopie_quelle(u, ziele, at, op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255);
        if (!((op == bc::OP_GETP && imm != k(K_LENGTH)) || op == bc::OP_SETP) || basis != r) continue;
        const uint32_t slot = ic_von(u.bc, at);
        if (slot != 0 && bc::ic_read(*u.bc, slot - 1, 6) != 0) return true;
        if (slot != 0 && op == bc::OP_GETP && proto_methode(*u.bc, slot - 1)) return true;
    }
    return false;
}

namespace {

}  // namespace

}  // namespace jit
