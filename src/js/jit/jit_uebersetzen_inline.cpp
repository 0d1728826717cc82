// Callees run at the call site: the plan of a short plain body and its run on the call's own this
// and arguments.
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

// ---- Callees run at the call site
//
// A call or callt whose executor calls met one script function (the site's immediate, see
// bc::CALL_SEEN_MANY) whose fast entry's body is short and plain: it returns a chain of reads
// from its this or an argument (own data properties at the table slot the body's read caches, an
// array's length, an array's element at an argument), a compare of two such chains' small
// integers, or a constant (undefined when it returns nothing); or it stores a small integer into
// an own data property of its this or an argument: a chain's value, a global object's data
// property, or AND, OR or XOR of two of these (the globals read as the body's own caches answer,
// for a callee whose environment is the global one). The site tests that the callee
// has that body (its node), runs it on the call's own this and arguments and stores the value;
// any other callee, and every guard of the body, takes the ordinary call, which then makes the
// whole call (nothing has been written before it). Such a body has no loop, call or allocation,
// so it takes no budget step; the depth, stack and call count go as a call's.

bool einbett_stelle(const JitUnit& u, uint64_t at, EbStelle& s) {
    if (u.bc == nullptr || at + 1 >= u.bc_worte_len || k(K_LENGTH) == 0) return false;
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1], op = w & 255;
    if ((op != bc::OP_CALL && op != bc::OP_CALLT) || imm == 0 || imm == bc::CALL_SEEN_MANY) return false;
    s.node = (imm & bc::CALL_SEEN_NODE) - 1;
    s.callt = op == bc::OP_CALLT;
    s.b = (w >> 16) & 255;
    s.c = w >> 24;
    s.first = s.callt ? s.b + 2 : s.b + 1;
    if (s.callt && (liest_call(u, at, s.b) || liest_nativ(u, at, s.b))) return false;
    s.m = bc::call_memo_find(u.bc->call_memo, s.node);
    if (s.m == nullptr || (s.m->nparams & (bc::MEMO_FWD | bc::MEMO_ENV)) || s.m->nparams > 255) return false;
    s.end = bc::bc_ende_of(*u.bc, s.m->body);
    return s.m->fast != 0 && s.end > s.m->fast && s.end <= u.bc_worte_len;
}

bool einbett_gerade(const JitUnit& u, uint64_t at, Einbettung& e) {
    EbStelle s;
    if (!einbett_stelle(u, at, s)) return false;
    const bc::BcCallMemo* m = s.m;
    const uint32_t node = s.node, b = s.b, c = s.c, first = s.first, end = s.end;
    const bool callt = s.callt;
    // What each register of the body holds: QUELLE + the caller's register, KETTE + a chain whose
    // last value it is, VERGL the compare, KONST + a constant's index, UNDEF, GLOBAL + a global's
    // value, BIT the bit operator's, or 0 nothing known.
    constexpr uint32_t QUELLE = 1, KETTE = 1u << 9, VERGL = 1u << 10, UNDEF = 1u << 11, KONST = 1u << 20;
    constexpr uint32_t GLOBAL = 1u << 12, BIT = 1u << 13;
    auto wurzel = [&](uint32_t h) { return h != 0 && h < KETTE; };
    // The operand a register holds for the store, 0 when none.
    auto operand = [&](uint32_t h) -> uint32_t {
        if (h == KETTE || h == KETTE + 1) return EB_OP_KETTE + (h - KETTE);
        if (h == GLOBAL || h == GLOBAL + 1) return EB_OP_GLOBAL + (h - GLOBAL);
        if (wurzel(h)) return EB_OP_REG + (h - QUELLE);
        return h == BIT ? EB_OP_BIT : 0;
    };
    bool gesetzt = false;
    uint32_t haelt[256] = {};
    for (uint32_t i = 0; i < m->nparams && i < c && first + i < 256; i++) haelt[i] = QUELLE + first + i;
    bool zu[2] = {false, false};  // a chain the compare, the bit operator or the store took
    e = Einbettung{};
    e.node = node;
    auto fertig = [&]() {
        for (uint32_t j = 0; j < e.nk; j++)
            if (e.kette[j].n == 0) return false;
        return true;
    };
    for (uint64_t q = m->fast; q + 1 < end; q += 2) {
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        const uint32_t von = haelt[rb];
        if (bo == bc::OP_RET || bo == bc::OP_HALT) {
            const uint32_t h = haelt[bo == bc::OP_RET ? rb : ra];
            if (gesetzt) {
                // Every read the body makes is one the store takes: none may be left out.
                const uint32_t ops[2] = {e.wert == EB_OP_BIT ? e.bit_op[0] : e.wert, e.wert == EB_OP_BIT ? e.bit_op[1] : 0};
                uint32_t ketten = 0, globale = 0;
                for (uint32_t o : ops) {
                    if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) ketten |= 1u << (o & 0xFF);
                    if ((o & ~uint32_t(0xFF)) == EB_OP_GLOBAL) globale |= 1u << (o & 0xFF);
                }
                return h == UNDEF && fertig() && (e.bit == 0 || e.wert == EB_OP_BIT) && ketten == (1u << e.nk) - 1 &&
                       globale == (1u << e.ng) - 1;
            }
            if (e.ng != 0 || e.bit != 0) return false;
            if (h == UNDEF) e.form = EB_UNDEF;
            else if (h >= KONST) e.form = EB_KONST, e.konst = h - KONST;
            else if (h == VERGL) e.form = EB_VERGL;
            else if (h == KETTE && e.nk == 1) e.form = EB_WERT;
            else return false;
            return (e.form == EB_VERGL || e.form == EB_WERT) == (e.nk != 0) && fertig();
        }
        // Nothing but the return follows the store.
        if (gesetzt) return false;
        // A chain's value is read from the register that holds it last.
        uint32_t neu = 0;
        switch (bo) {
        case bc::OP_LDTHIS: if (!callt) return false; neu = QUELLE + b; break;
        case bc::OP_LDUNDEF: neu = UNDEF; break;
        case bc::OP_LDK: neu = key < 0x10000 ? KONST + key : 0; break;
        case bc::OP_GETP:
        case bc::OP_GETI: {
            uint32_t j = 0;
            if (wurzel(von) && bo == bc::OP_GETP) {
                if (e.nk == 2) return false;
                j = e.nk++;
                e.kette[j].wurzel = von - QUELLE;
            } else if ((von == KETTE || von == KETTE + 1) && !zu[von - KETTE]) {
                j = von - KETTE;
            } else {
                return false;
            }
            EbKette& kt = e.kette[j];
            if (kt.n == EB_MAX) return false;
            if (bo == bc::OP_GETI) {
                if (kt.n == 0 || !wurzel(haelt[rc])) return false;
                kt.art[kt.n] = EB_ELEMENT;
                kt.wert[kt.n++] = haelt[rc] - QUELLE;
            } else if (key == uint32_t(k(K_LENGTH))) {
                kt.art[kt.n++] = EB_LAENGE;
            } else {
                const uint32_t slot = ic_von(u.bc, q);
                const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
                if (platz == 0 || platz > EB_PLATZ_MAX) return false;
                kt.art[kt.n] = EB_EIGEN;
                kt.wert[kt.n] = key;
                kt.platz[kt.n++] = platz;
            }
            // The chain's earlier values are gone: only its last is known.
            for (uint32_t r = 0; r < 256; r++)
                if (haelt[r] == KETTE + j) haelt[r] = 0;
            neu = KETTE + j;
            break;
        }
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE: {
            const uint32_t hc = haelt[rc];
            if (e.nk != 2 || von != KETTE + 0 || hc != KETTE + 1 || zu[0] || zu[1]) return false;
            zu[0] = zu[1] = true;
            e.cc = bo == bc::OP_LT ? CC_L : bo == bc::OP_LE ? CC_LE : bo == bc::OP_GT ? CC_G : CC_GE;
            neu = VERGL;
            break;
        }
        case bc::OP_LDNAME: {
            // A global object's data property as the site's cache holds it.
            const uint32_t slot = ic_von(u.bc, q);
            if (e.ng == 2 || slot == 0 || (bc::ic_read(*u.bc, slot - 1, 7) & 0xFF) != 1) return false;
            e.gslot[e.ng] = slot;
            neu = GLOBAL + e.ng++;
            break;
        }
        case bc::OP_BIN: {
            const uint32_t l = operand(von), r = operand(haelt[rc]);
            if ((key != 29 && key != 30 && key != 31) || l == 0 || r == 0 || l == EB_OP_BIT || r == EB_OP_BIT ||
                e.bit != 0)
                return false;
            e.bit = key;
            e.bit_op[0] = l;
            e.bit_op[1] = r;
            for (uint32_t o : {l, r})
                if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) zu[o & 0xFF] = true;
            neu = BIT;
            break;
        }
        case bc::OP_SETP: {
            const uint32_t slot = ic_von(u.bc, q);
            const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
            const uint32_t h = haelt[ra], v = operand(haelt[rb]);
            if (gesetzt || !wurzel(h) || v == 0 || platz == 0 || platz > EB_PLATZ_MAX || key == uint32_t(k(K_LENGTH)))
                return false;
            if ((v & ~uint32_t(0xFF)) == EB_OP_KETTE) zu[v & 0xFF] = true;
            gesetzt = true;
            e.form = EB_SETZEN;
            e.wert = v;
            e.s_wurzel = h - QUELLE;
            e.s_key = key;
            e.s_platz = platz;
            continue;
        }
        default: return false;
        }
        haelt[ra] = neu;
    }
    return false;
}

// A body of at most EB_PROG_MAX words of reads (own data properties, array lengths, globals),
// constants, compares, equalities and bit operators of small integers, and jumps forward on the
// booleans the compares gave, ending in returns. Each register it writes gets one place for the
// whole run, so that the ways meeting at a jump's target find every value where they left it;
// a register is read only where every way there has written it.
bool einbett_prog_plan(const JitUnit& u, uint64_t at, Einbettung& e) {
    EbStelle s;
    if (!einbett_stelle(u, at, s) || s.end - s.m->fast > 2 * EB_PROG_MAX) return false;
    const bc::BcCallMemo* m = s.m;
    const uint32_t node = s.node, b = s.b, c = s.c, first = s.first, end = s.end;
    const bool callt = s.callt;
    e = Einbettung{};
    e.node = node;
    e.form = EB_PROG;
    e.von = m->fast;
    e.bis = end;
    for (uint32_t i = 0; i < m->nparams && i < c && first + i < 256; i++) e.quelle[i] = uint16_t(first + i + 1);
    // The registers written on every way to each word (4 x 64 bits), all set until a way comes.
    uint64_t da[EB_PROG_MAX + 1][4];
    for (auto& d : da)
        for (uint64_t& x : d) x = ~uint64_t(0);
    uint64_t jetzt[4] = {0, 0, 0, 0};
    bool bool_reg[256] = {}, anders_reg[256] = {}, gelesen[256] = {}, nicht_smi[256] = {};
    // The registers the body reads where a way comes (the word after a return or a jump only as
    // a jump's target): one never read takes no place.
    bool ziel[EB_PROG_MAX] = {};
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bo = u.bc_worte[q] & 255, t = u.bc_worte[q + 1];
        if ((bo == bc::OP_JT || bo == bc::OP_JF || bo == bc::OP_JMP) && t > q && t < end && (t - e.von) % 2 == 0)
            ziel[(t - e.von) / 2] = true;
    }
    bool kommt = true;
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bw = u.bc_worte[q], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        kommt = kommt || ziel[(q - e.von) / 2];
        if (!kommt) continue;
        if (bo == bc::OP_RET || bo == bc::OP_HALT || bo == bc::OP_JMP) kommt = false;
        if (bo == bc::OP_HALT) gelesen[ra] = true;
        else gelesen[rb] = true;
        if (bo == bc::OP_LT || bo == bc::OP_LE || bo == bc::OP_GT || bo == bc::OP_GE || bo == bc::OP_BIN) gelesen[rc] = true;
    }
    // Reads of one key from one register before any jump, while neither register is written again.
    uint32_t cse_basis[8], cse_key[8], cse_ziel[8], cse_n = 0;
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    uint32_t plaetze = 0;
    bool weiter = true, sprung = false;
    auto hat = [](const uint64_t* d, uint32_t r) { return (d[r >> 6] >> (r & 63) & 1) != 0; };
    auto lesbar = [&](uint32_t r) { return e.quelle[r] != 0 || (e.ort[r] != 0 && hat(jetzt, r)); };
    auto schreibt = [&](uint32_t r, bool boolesch) {
        if (e.quelle[r] != 0) return false;
        for (uint32_t j = 0; j < cse_n; j++)
            if (cse_basis[j] == r || cse_ziel[j] == r) cse_basis[j] = cse_ziel[j] = 256;
        jetzt[r >> 6] |= uint64_t(1) << (r & 63);
        (boolesch ? bool_reg : anders_reg)[r] = true;
        if (!gelesen[r]) return true;
        if (e.ort[r] == 0) {
            if (plaetze == EB_PLAETZE) return false;
            e.ort[r] = uint8_t(++plaetze);
        }
        return true;
    };
    auto nach = [&](uint32_t ziel) {  // a way on to word ziel
        if (ziel <= e.von || ziel >= end || (ziel - e.von) % 2 != 0) return false;
        uint64_t* d = da[(ziel - e.von) / 2];
        for (uint32_t i = 0; i < 4; i++) d[i] &= jetzt[i];
        return true;
    };
    bool ende = false;
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t i = uint32_t((q - e.von) / 2);
        // The ways that come here: the word before when it goes on, and the jumps to it.
        if (weiter) {
            for (uint32_t j = 0; j < 4; j++) da[i][j] &= jetzt[j];
        } else if (da[i][0] == ~uint64_t(0) && da[i][1] == ~uint64_t(0) && da[i][2] == ~uint64_t(0) &&
                   da[i][3] == ~uint64_t(0)) {
            e.tot[i] = 1;  // no way comes here
            continue;
        }
        for (uint32_t j = 0; j < 4; j++) jetzt[j] = da[i][j];
        weiter = true;
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        switch (bo) {
        case bc::OP_LDTHIS:
            // this is the caller's register; it is set before any jump.
            if (!callt || sprung || e.ort[ra] != 0) return false;
            e.quelle[ra] = uint16_t(b + 1);
            break;
        case bc::OP_LDUNDEF:
        case bc::OP_LDK:
            if (bo == bc::OP_LDUNDEF || kv == nullptr || key >= gc::vec_len(kv) || (gc::vec_get(kv, key) & 1) == 0)
                nicht_smi[ra] = true;
            if (!schreibt(ra, false)) return false;
            break;
        case bc::OP_GETP: {
            if (!lesbar(rb)) return false;
            if (key != uint32_t(k(K_LENGTH))) {
                const uint32_t slot = ic_von(u.bc, q);
                const uint32_t platz = slot != 0 ? bc::ic_read(*u.bc, slot - 1, 6) : 0;
                if (platz == 0 || platz > EB_PLATZ_MAX) return false;
            }
            uint32_t von_cse = 256;
            for (uint32_t j = 0; j < cse_n; j++)
                if (cse_basis[j] == rb && cse_key[j] == key && cse_ziel[j] != ra && e.ort[cse_ziel[j]] != 0)
                    von_cse = cse_ziel[j];
            nicht_smi[ra] = true;
            if (!schreibt(ra, false)) return false;
            if (von_cse != 256) e.kopie[i] = uint8_t(von_cse + 1);
            else if (!sprung && cse_n < 8 && ra != rb) {
                cse_basis[cse_n] = rb;
                cse_key[cse_n] = key;
                cse_ziel[cse_n++] = ra;
            }
            break;
        }
        case bc::OP_LDNAME: {
            const uint32_t slot = ic_von(u.bc, q);
            nicht_smi[ra] = true;
            if (slot == 0 || (bc::ic_read(*u.bc, slot - 1, 7) & 0xFF) != 1 || !schreibt(ra, false)) return false;
            e.ng = 1;
            break;
        }
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
            nicht_smi[ra] = true;
            if (!lesbar(rb) || !lesbar(rc) || !schreibt(ra, true)) return false;
            break;
        case bc::OP_BIN:
            if (!lesbar(rb) || !lesbar(rc)) return false;
            if (key >= 15 && key <= 18) {
                nicht_smi[ra] = true;
                if (!schreibt(ra, true)) return false;
            } else if (key >= 29 && key <= 31) {
                if (!schreibt(ra, false)) return false;
            } else {
                return false;
            }
            break;
        case bc::OP_JT:
        case bc::OP_JF:
            if (!lesbar(rb) || e.quelle[rb] != 0 || key <= q || !nach(key)) return false;
            sprung = true;
            break;
        case bc::OP_JMP:
            if (key <= q || !nach(key)) return false;
            sprung = true;
            weiter = false;
            break;
        case bc::OP_RET:
            if (!lesbar(rb)) return false;
            weiter = false;
            ende = true;
            break;
        case bc::OP_HALT:
            if (!lesbar(ra)) return false;
            weiter = false;
            ende = true;
            break;
        default: return false;
        }
    }
    if (!ende || weiter) return false;
    // A jump tests a register only the compares write (true or false, nothing else).
    for (uint64_t q = e.von; q + 1 < end; q += 2) {
        const uint32_t bo = u.bc_worte[q] & 255, rb = (u.bc_worte[q] >> 16) & 255;
        if ((bo == bc::OP_JT || bo == bc::OP_JF) && (!bool_reg[rb] || anders_reg[rb])) return false;
    }
    for (uint32_t r = 0; r < 256; r++) e.smi[r] = e.ort[r] != 0 && !nicht_smi[r] ? 1 : 0;
    return true;
}

}  // namespace

bool einbett_plan(const JitUnit& u, uint64_t at, Einbettung& e) {
    return einbett_gerade(u, at, e) || einbett_prog_plan(u, at, e);
}

namespace {

}  // namespace

// Whether the call at `at` runs its callee's body itself and that body reads the caller's
// register r (the this or an argument it takes).
bool einbett_liest(const JitUnit& u, uint64_t at, uint32_t r) {
    Einbettung e;
    if (!einbett_plan(u, at, e)) return false;
    if (e.form == EB_PROG) {
        for (uint32_t i = 0; i < 256; i++)
            if (e.quelle[i] == r + 1) return true;
        return false;
    }
    for (uint32_t j = 0; j < e.nk; j++)
        if (e.kette[j].wurzel == r) return true;
    return e.form == EB_SETZEN && e.s_wurzel == r;
}

namespace {


// The run of an EB_PROG body (einbett_prog_plan), its value left in RAX. Its places are R8-R11
// and RDI, which no read, compare or guard here uses. Along each way the run knows which
// register RAX holds, which registers hold small integers or objects a read took, and which hold
// small-integer constants not yet in their places (written there only where a jump or a
// target would need them); a target forgets all but RAX, when every way there agrees on it.
void einbett_prog(JitUnit& u, const Einbettung& e) {
    Puf& p = u.code;
    static constexpr uint32_t PLATZ_REG[EB_PLAETZE] = {R8, R9, R10, R11, RDI};
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    const uint32_t worte = uint32_t((e.bis - e.von) / 2);
    // 1 + the highest register a word names: the loops over registers stop there.
    uint32_t rmax = 0;
    for (uint32_t i = 0; i < worte; i++) {
        const uint32_t bw = u.bc_worte[e.von + 2 * i];
        for (uint32_t r : {(bw >> 8) & 255, (bw >> 16) & 255, bw >> 24}) rmax = r + 1 > rmax ? r + 1 : rmax;
    }
    // 1 + the last word that reads each register (the jumps go forward only).
    uint8_t letzte[256] = {};
    for (uint32_t i = 0; i < worte; i++) {
        if (e.tot[i] != 0) continue;
        const uint32_t bw = u.bc_worte[e.von + 2 * i], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        switch (bo) {
        case bc::OP_LDTHIS:
        case bc::OP_LDUNDEF:
        case bc::OP_LDK:
        case bc::OP_LDNAME:
        case bc::OP_JMP: break;
        case bc::OP_GETP:
            letzte[e.kopie[i] != 0 ? e.kopie[i] - 1u : rb] = uint8_t(i + 1);
            break;
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
        case bc::OP_BIN:
            letzte[rb] = letzte[rc] = uint8_t(i + 1);
            break;
        case bc::OP_HALT: letzte[ra] = uint8_t(i + 1); break;
        default: letzte[rb] = uint8_t(i + 1); break;  // JT, JF, RET
        }
    }
    bool smi[256] = {}, objekt[256] = {}, offen_k[256] = {}, konst[256] = {};
    uint64_t kwort[256];
    uint32_t rax_r = 0;  // 1 + the register RAX holds
    auto vergessen = [&] {
        for (uint32_t r = 0; r < rmax; r++) smi[r] = objekt[r] = offen_k[r] = konst[r] = false;
    };
    auto holen = [&](uint32_t reg, uint32_t r) {
        if (reg == RAX && rax_r == r + 1) return;
        if (e.quelle[r] != 0) lade(u, reg, e.quelle[r] - 1u);
        else if (offen_k[r]) x86::x_mov_r_imm(p, W64, reg, int64_t(kwort[r]));
        else x86::x_mov_rr(p, W64, reg, PLATZ_REG[e.ort[r] - 1]);
        if (reg == RAX) rax_r = r + 1;
    };
    // Register r written from RAX; `ist_smi`: a small integer.
    auto schreiben = [&](uint32_t r, bool ist_smi) {
        if (e.ort[r] != 0) x86::x_mov_rr(p, W64, PLATZ_REG[e.ort[r] - 1], RAX);  // else never read
        smi[r] = ist_smi;
        objekt[r] = offen_k[r] = konst[r] = false;
        rax_r = r + 1;
    };
    auto ist_smi = [&](uint32_t r) {
        return e.smi[r] != 0 || smi[r] || (e.quelle[r] != 0 && smi_bekannt(u, e.quelle[r] - 1u));
    };
    // The constants a later word than i reads, into their places.
    auto ablegen = [&](uint32_t i) {
        for (uint32_t r = 0; r < rmax; r++)
            if (offen_k[r]) {
                if (letzte[r] > i + 1) x86::x_mov_r_imm(p, W64, PLATZ_REG[e.ort[r] - 1], int64_t(kwort[r]));
                offen_k[r] = false;
            }
    };
    // Both operands small integers, RAX the left, RCX the right unless it is a constant: the
    // answer is whether it is, the constant's word in *imm.
    auto zwei = [&](uint32_t l, uint32_t r, int64_t* imm) {
        const bool direkt = konst[r] && int64_t(kwort[r]) == int64_t(int32_t(kwort[r]));
        if (direkt) {
            *imm = int64_t(kwort[r]);
        } else {
            holen(RCX, r);
            if (!ist_smi(r)) {
                x86::x_test_r_imm(p, W8, RCX, 1);
                wache(u, CC_E);
                smi[r] = true;
            }
        }
        holen(RAX, l);
        if (!ist_smi(l)) {
            x86::x_test_r_imm(p, W8, RAX, 1);
            wache(u, CC_E);
            smi[l] = true;
        }
        return direkt;
    };
    CpBuf offen, fertig;  // pairs (target word, field) of the jumps forward; the returns' fields
    mem::cp_init(offen);
    mem::cp_init(fertig);
    // Per target word: what RAX holds on every way there so far (~0 no way yet, 0 unknown).
    uint32_t ziel_rax[EB_PROG_MAX];
    for (uint32_t& z : ziel_rax) z = ~uint32_t(0);
    auto springt = [&](uint32_t ziel) {
        if (ziel < e.von || ziel >= e.bis) return;
        uint32_t& z = ziel_rax[(ziel - e.von) / 2];
        z = z == ~uint32_t(0) || z == rax_r ? rax_r : 0;
    };
    // The compare whose flags still stand (1 + its register), and their condition for true.
    uint32_t flaggen_r = 0, flaggen_cc = 0;
    bool faellt = true;  // the word before goes on to this one
    for (uint64_t q = e.von; q + 1 < e.bis; q += 2) {
        const uint32_t i = uint32_t((q - e.von) / 2);
        bool ziel = false;
        for (uint64_t j = 0; j + 1 < offen.len; j += 2)
            if (offen.ptr[j] == uint32_t(q)) ziel = true;
        if (ziel) {
            if (faellt) ablegen(i - 1);
            springt(uint32_t(q));
            if (!faellt) ziel_rax[i] = ziel_rax[i] == ~uint32_t(0) ? 0 : ziel_rax[i];
            for (uint64_t j = 0; j + 1 < offen.len; j += 2)
                if (offen.ptr[j] == uint32_t(q)) {
                    flicken_hier(u, offen.ptr[j + 1]);
                    offen.ptr[j] = 0;
                }
            rax_vergessen(u);
            vergessen();
            rax_r = ziel_rax[i];
            flaggen_r = 0;
        }
        if (e.tot[i] != 0) continue;
        faellt = true;
        const uint32_t bw = u.bc_worte[q], key = u.bc_worte[q + 1], bo = bw & 255;
        const uint32_t ra = (bw >> 8) & 255, rb = (bw >> 16) & 255, rc = bw >> 24;
        const uint32_t flaggen = flaggen_r;
        flaggen_r = 0;
        switch (bo) {
        case bc::OP_LDTHIS: break;  // the caller's register
        case bc::OP_LDUNDEF:
            if (e.ort[ra] == 0) break;
            x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
            schreiben(ra, false);
            break;
        case bc::OP_LDK:
            if (e.ort[ra] == 0) break;
            if (kv != nullptr && key < gc::vec_len(kv) && (gc::vec_get(kv, key) & 1) != 0) {
                // A small integer: its word, put in its place only where that is read.
                if (rax_r == ra + 1) rax_r = 0;
                kwort[ra] = gc::vec_get(kv, key);
                smi[ra] = konst[ra] = offen_k[ra] = true;
                objekt[ra] = false;
                break;
            }
            einbett_konst(u, key);
            schreiben(ra, false);
            break;
        case bc::OP_GETP: {
            if (e.kopie[i] != 0) {
                // The same read as one before on every way here, nothing written since.
                const uint32_t von = e.kopie[i] - 1u;
                const bool s = smi[von], o = objekt[von];
                holen(RAX, von);
                schreiben(ra, s);
                objekt[ra] = o;
                break;
            }
            uint32_t bekannt = EB_BEKANNT_NICHTS;
            if (objekt[rb]) bekannt = EB_BEKANNT_GELESEN;
            else if (e.quelle[rb] != 0 && objekt_bekannt(u, e.quelle[rb] - 1u)) bekannt = EB_BEKANNT_OBJEKT;
            holen(RAX, rb);
            if (key == uint32_t(k(K_LENGTH))) {
                einbett_laenge(u, bekannt != EB_BEKANNT_NICHTS);
            } else {
                einbett_eigen(u, key, bc::ic_read(*u.bc, ic_von(u.bc, q) - 1, 6), bekannt);
                objekt[rb] = true;
            }
            schreiben(ra, false);
            break;
        }
        case bc::OP_LDNAME:
            einbett_global(u, ic_von(u.bc, q));
            schreiben(ra, false);
            break;
        case bc::OP_LT:
        case bc::OP_LE:
        case bc::OP_GT:
        case bc::OP_GE:
        case bc::OP_BIN: {
            int64_t imm = 0;
            const bool direkt = zwei(rb, rc, &imm);
            if (bo == bc::OP_BIN && key >= 29) {
                // Bits 1 .. 32 of the words are the int32 operands' bits (see einbetten_ruf).
                const uint32_t alu = key == 29 ? ALU_AND : key == 30 ? ALU_OR : ALU_XOR;
                if (direkt) x86::alu_r_imm(p, alu, W64, RAX, imm);
                else x86::alu_rr(p, alu, W64, RAX, RCX);
                x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
                x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
                if (key == 31) x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
                schreiben(ra, true);
            } else {
                // Small integers are equal, loosely or strictly, when their words are.
                const uint32_t cc = bo == bc::OP_LT ? CC_L : bo == bc::OP_LE ? CC_LE : bo == bc::OP_GT ? CC_G
                                  : bo == bc::OP_GE ? CC_GE : key == 15 || key == 17 ? CC_E : CC_NE;
                if (direkt) x86::x_cmp_r_imm(p, W64, RAX, imm);
                else x86::x_cmp_rr(p, W64, RAX, RCX);
                x86::x_mov_rr(p, W64, RAX, R15);
                x86::x_cmov_rr(p, cc, W64, RAX, R14);
                schreiben(ra, false);  // neither moves change the flags
                flaggen_r = ra + 1;
                flaggen_cc = cc;
            }
            break;
        }
        case bc::OP_JT:
        case bc::OP_JF: {
            ablegen(i);
            uint32_t cc = bo == bc::OP_JT ? CC_E : CC_NE;
            if (flaggen == rb + 1) {
                // The compare just before set the flags this boolean came from.
                cc = bo == bc::OP_JT ? flaggen_cc : flaggen_cc ^ 1;
            } else {
                holen(RAX, rb);
                x86::x_cmp_rr(p, W64, RAX, R14);
            }
            springt(key);
            liste_an(u, offen, key);
            liste_an(u, offen, uint32_t(jcc_feld(u, cc)));
            break;
        }
        case bc::OP_JMP:
            ablegen(i);
            springt(key);
            liste_an(u, offen, key);
            liste_an(u, offen, uint32_t(jmp_feld(u)));
            rax_vergessen(u);
            faellt = false;
            break;
        default: {  // the returns (einbett_prog_plan takes no other word)
            holen(RAX, bo == bc::OP_RET ? rb : ra);
            // The last word any way reaches falls through to the end.
            bool letzter = true;
            for (uint32_t j = i + 1; j < worte; j++) letzter = letzter && e.tot[j] != 0;
            if (!letzter) liste_an(u, fertig, uint32_t(jmp_feld(u)));
            rax_vergessen(u);
            faellt = false;
            break;
        }
        }
    }
    for (uint64_t i = 0; i < fertig.len; i++) flicken_hier(u, fertig.ptr[i]);
    mem::cp_free(offen);
    mem::cp_free(fertig);
    rax_vergessen(u);
}

// One chain of reads (einbett_plan) from its root, the value left in RAX.
void kette_lesen(JitUnit& u, const EbKette& kt) {
    lade(u, RAX, kt.wurzel);
    // A root the facts prove an object needs only its class tested.
    const bool objekt = objekt_bekannt(u, kt.wurzel);
    for (uint32_t i = 0; i < kt.n; i++) {
        const bool o = i == 0 && objekt;
        if (kt.art[i] == EB_EIGEN) einbett_eigen(u, kt.wert[i], kt.platz[i], o ? EB_BEKANNT_OBJEKT : EB_BEKANNT_NICHTS);
        else if (kt.art[i] == EB_LAENGE) einbett_laenge(u, o);
        else einbett_element(u, kt.wert[i], o);
    }
}

// The site's run of the callee's body (einbett_plan), the callee in register `callee`, the
// site's slot at `slot`: a callee of another body, and every guard, jumps to a field added to
// `anders`, and a site that missed too often to one added to `aus`; the value stored in register
// a, the answered field jumps past the call.

}  // namespace

uint64_t einbetten_ruf(JitUnit& u, const Einbettung& e, uint32_t a, uint32_t callee, uint64_t slot, CpBuf& anders,
                       CpBuf& aus) {
    Puf& p = u.code;
    auto weg = [&](uint32_t cc) { liste_an(u, anders, uint32_t(jcc_feld(u, cc))); };
    // The callee first: a read just before (the method of x.m()) may have left it in RAX.
    lade(u, RAX, callee);
    // The callee the site proved last: a function of the body, neither arrow nor constructor,
    // that no collection has run since (which empties the memo), so the same object still. Its
    // tests, and the misses' count (a miss empties the memo), run out of line.
    const uint64_t memo = einbett_memo(u, slot);
    uint64_t voll = 0;
    if (memo != 0) {
        x86::rm(p, 0x3B, W64, RAX, fest_mem(u, memo, RSI));
        voll = jcc_feld(u, CC_NE);
    }
    const uint64_t bekannt = pos(u);
    auto callee_pruefen = [&]() {
        x86::alu_m_imm(p, ALU_CMP, W64, fest_mem(u, slot + EB_FEHL, RSI), int64_t(interp::JIT_EINBETT_FEHL_MAX));
        liste_an(u, aus, uint32_t(jcc_feld(u, CC_AE)));
        if (!objekt_bekannt(u, callee)) satz_pruefen(u, RAX, val::TAG_OBJECT, weg);
        x86::alu_m_imm(p, ALU_CMP, W8, x86::mem_disp(RAX, O_CLS_R), int64_t(val::CLS_FUNCTION));
        weg(CC_NE);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, O_NODE), int64_t(e.node));
        weg(CC_NE);
        // An arrow's this is its environment's, and a class's constructor throws when called.
        x86::x_test_m_imm(p, W32, x86::mem_disp(RAX, O_FLAGS_R), int64_t(val::FN_ARROW | val::FN_CLASS_CTOR));
        weg(CC_NE);
    };
    if (memo == 0) callee_pruefen();
    // The body's global reads answer as its caches do from the global environment: the realm's,
    // as a frame that generated code built has not written its own yet.
    if (e.ng != 0) {
        x86::rm(p, 0x8B, W64, RCX, x86::mem_disp(RAX, O_CLOSURE));
        x86::rm(p, 0x3B, W64, RCX, x86::mem_disp(R13, int32_t(offsetof(val::Realm, global_env))));
        weg(CC_NE);
    }
    // The reads' guards, and the depth's, go to the ordinary call too: a site whose receivers
    // keep missing the reads still calls directly.
    const uint64_t wachen_vor = u.wachen.len;
    tiefe_und_stapel(u, RCX, 0, 0, [&](uint32_t cc) { weg(cc); });
    if (e.form == EB_WERT) {
        kette_lesen(u, e.kette[0]);
    } else if (e.form == EB_VERGL) {
        // Small integers compare as their words do.
        kette_lesen(u, e.kette[0]);
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_E);
        x86::x_mov_rr(p, W64, R8, RAX);
        kette_lesen(u, e.kette[1]);
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_E);
        x86::x_cmp_rr(p, W64, R8, RAX);
        x86::x_mov_rr(p, W64, RAX, R15);
        x86::x_cmov_rr(p, e.cc, W64, RAX, R14);
    } else if (e.form == EB_PROG) {
        einbett_prog(u, e);
    } else if (e.form == EB_SETZEN) {
        // A small integer needs no barrier.
        auto lesen = [&](uint32_t o) {
            if ((o & ~uint32_t(0xFF)) == EB_OP_KETTE) kette_lesen(u, e.kette[o & 0xFF]);
            else if ((o & ~uint32_t(0xFF)) == EB_OP_REG) lade(u, RAX, o & 0xFF);
            else einbett_global(u, e.gslot[o & 0xFF]);
            x86::x_test_r_imm(p, W8, RAX, 1);
            wache(u, CC_E);
        };
        if (e.wert == EB_OP_BIT) {
            lesen(e.bit_op[0]);
            x86::x_mov_rr(p, W64, R8, RAX);
            lesen(e.bit_op[1]);
            // Bits 1 .. 32 of the words are the int32 operands' bits: the operator on the words,
            // bit 32 copied upwards, is the result's word (XOR's less its tag bit).
            x86::alu_rr(p, e.bit == 29 ? ALU_AND : e.bit == 30 ? ALU_OR : ALU_XOR, W64, RAX, R8);
            x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
            if (e.bit == 31) x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
        } else {
            lesen(e.wert);
        }
        x86::x_mov_rr(p, W64, R9, RAX);
        lade(u, RAX, e.s_wurzel);
        // A chain from the same object whose first read is of its own property has tested it.
        bool gelesen = false, gleich = false;
        for (uint32_t j = 0; j < e.nk; j++) {
            const EbKette& kt = e.kette[j];
            if (kt.wurzel != e.s_wurzel || kt.n == 0 || kt.art[0] != EB_EIGEN) continue;
            gelesen = true;
            gleich = gleich || (kt.wert[0] == e.s_key && kt.platz[0] == e.s_platz);
        }
        einbett_setzen(u, e.s_key, e.s_platz, R9, gelesen, gleich);
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    } else if (e.form == EB_KONST) {
        einbett_konst(u, e.konst);
    } else {
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    }
    for (uint64_t i = wachen_vor; i < u.wachen.len; i++) liste_an(u, anders, u.wachen.ptr[i]);
    u.wachen.len = wachen_vor;
    x86::alu_m_imm(p, ALU_ADD, W64, feld(RBP, K_C_RUFE), 1);
    speichere(u, a, RAX);
    // A JT or JF on the value next, not a back-edge: true and false take its ways here, as its
    // own code would; any other value goes on to that code, RAX still holding the register.
    Gabel g;
    if (gabel_von(u, u.akt, a, g) != nullptr && !g.kante) {
        x86::rr(p, 0x39, W64, R15, RAX);  // CMP RAX, R15
        u.rax_pos = pos(u);
        sprung_bc(u, CC_E, g.bei_wahr ? g.weiter : g.ziel, false);
        x86::rr(p, 0x39, W64, R14, RAX);
        u.rax_pos = pos(u);
        sprung_bc(u, CC_E, g.bei_wahr ? g.ziel : g.weiter, false);
    }
    const uint64_t ende = jmp_feld(u);
    if (memo != 0) {
        flicken_hier(u, voll);
        callee_pruefen();
        x86::rm(p, 0x89, W64, RAX, fest_mem(u, memo, RSI));
        flicken(u, jmp_feld(u), bekannt);
    }
    return ende;
}

namespace {

}  // namespace

}  // namespace jit
