#include "foundation/gc.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "platform/sys.h"

namespace jit {

namespace {

uint32_t g_schwelle = SCHWELLE_SCHLEIFE;
uint32_t g_schwelle_fn = SCHWELLE_RUMPF;
JitHelperTable g_tab = {};
bool g_fern = false;

inline uint64_t wort64(const CpBuf& b, uint64_t i) { return uint64_t(mem::cp_at(b, i)) | uint64_t(mem::cp_at(b, i + 1)) << 32; }

inline void setze64(CpBuf& b, uint64_t i, uint64_t v) {
    mem::cp_set(b, i, uint32_t(v));
    mem::cp_set(b, i + 1, uint32_t(v >> 32));
}

inline uint64_t heim(uint32_t key, uint64_t maske) { return (uint64_t(key) * HASH_MUL) & maske; }

// The slot holding key, or -1; claims an empty slot only when `anlegen`.
int64_t suchen(JitState* st, uint32_t key, bool anlegen) {
    uint32_t s = key + 1;
    uint64_t h = heim(key, st->maske);
    for (uint64_t i = 0; i <= st->maske; i++) {
        uint64_t w = h * 4;
        uint32_t have = mem::cp_at(st->tab, w);
        if (have == s) return int64_t(h);
        if (have == 0) {
            if (!anlegen || w + 3 >= st->tab.len) return -1;
            mem::cp_set(st->tab, w, s);
            st->belegt++;
            return int64_t(h);
        }
        h = (h + 1) & st->maske;
    }
    return -1;
}

// Counts one more question for a key below its threshold: true when it has now reached it.
bool zaehlen(JitState* st, int64_t slot, uint32_t schwelle) {
    uint64_t w = uint64_t(slot) * 4 + 1;
    uint32_t c = mem::cp_at(st->tab, w) + 1;
    if (c < schwelle) {
        mem::cp_set(st->tab, w, c);
        return false;
    }
    return true;
}

// Calls f on every call-site entry (JIT_STELLE_WORTE words) of the state's entry blocks.
template <typename F>
void stellen_besuchen(const JitState* st, F f) {
    constexpr uint64_t W = interp::JIT_STELLE_WORTE;
    for (uint64_t i = 0; i + 3 < st->stellen.len; i += 4) {
        auto* e = reinterpret_cast<uint64_t*>(wort64(st->stellen, i));
        const uint64_t n = wort64(st->stellen, i + 2) / (8 * W);
        for (uint64_t j = 0; j < n; j++) f(e + W * j);
    }
}

// After every collection: no memo of a call-site entry names a callee any more (its object may
// be gone and its address taken by another). So also when an object's version starts over.
void memos_leeren(void* ctx) {
    const JitState* st = static_cast<const JitState*>(ctx);
    stellen_besuchen(st, [](uint64_t* e) { e[interp::JIT_STELLE_MEMO] = interp::JIT_MEMO_LEER; });
    // A prototype memo entry's stamp is its second word; the epoch is never 0.
    for (uint64_t i = 0; i + 3 < st->merke.len; i += 4) {
        auto* e = reinterpret_cast<uint64_t*>(wort64(st->merke, i));
        const uint64_t n = wort64(st->merke, i + 2) / 32;
        for (uint64_t j = 0; j < n; j++) e[4 * j + 1] = 0;
    }
    // A typed-array length proof's stamp is the epoch alone: an address the collection freed
    // may come back as another prototype.
    JitState* ta = const_cast<JitState*>(st);
    for (uint64_t n = 0; n < TA_PLAETZE; n++) ta->ta_beweis[n] = 0;
}

// Appends an address and a length as four 32-bit words (read back by wort64).
uint32_t paar_merken(CpBuf& liste, uint64_t adresse, uint64_t laenge) {
    const uint64_t n = liste.len;
    mem::cp_reserve(liste, n + 4);
    if (liste.cap < n + 4) return STATUS_NO_MEMORY;
    mem::cp_push(liste, uint32_t(adresse));
    mem::cp_push(liste, uint32_t(adresse >> 32));
    mem::cp_push(liste, uint32_t(laenge));
    mem::cp_push(liste, uint32_t(laenge >> 32));
    return STATUS_OK;
}

// GEBIET bytes of address space (no access) within reach of the binary's own words, at a random
// page offset from them, so the layout stays unpredictable; 0 when the kernel puts them elsewhere.
uint64_t gebiet_reservieren() {
    if (g_fern) return 0;
    const uint64_t anker = reinterpret_cast<uint64_t>(&g_tab) & ~(STATE_SEITE - 1);
    uint64_t zufall = 0;
    if (sys::getrandom(&zufall, sizeof zufall) != int64_t(sizeof zufall)) zufall = (sys::now_us() ^ anker) * HASH_MUL;
    constexpr uint64_t ABSTAND = uint64_t(64) << 20;  // kept from the binary, then up to FENSTER more
    constexpr uint64_t FENSTER = uint64_t(1) << 30;
    const uint64_t versatz = ABSTAND + zufall % (FENSTER / STATE_SEITE) * STATE_SEITE;
    // Below the binary where there is room: above it its heap grows.
    const uint64_t wunsch = anker > versatz + GEBIET + (uint64_t(1) << 32) ? anker - versatz - GEBIET : anker + versatz;
    const int64_t r = sys::mmap(reinterpret_cast<void*>(wunsch), GEBIET, sys::PROT_NONE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(r) || r == 0) return 0;
    const uint64_t a = uint64_t(r);
    const uint64_t weite = a > anker ? a + GEBIET - anker : anker - a;
    if (weite > (uint64_t(3) << 29)) {
        (void)sys::munmap(reinterpret_cast<void*>(a), GEBIET);
        return 0;
    }
    return a;
}

bool im_gebiet(const JitState* st, uint64_t a) {
    const uint64_t g = reinterpret_cast<uint64_t>(st);
    return st->gebiet != 0 && a >= g && a - g < st->gebiet;
}

// The state's own pages: the whole reservation, or its one page.
void state_seiten_frei(JitState* st) {
    const uint64_t n = st->gebiet != 0 ? st->gebiet : STATE_SEITE;
    (void)sys::munmap(st, n);
}

// Code words past a loop's first back edge that schleife_ende searches for a later one.
constexpr uint64_t SCHLEIFE_SUCHE_MAX = uint64_t(1) << 15;

// The end of a loop's unit: just past the last jump back to head in its body (a continue makes
// the first back edge an early one, and a unit ended there would leave its code at every turn
// through the rest of the loop, which the executor would then run), else just past the edge
// that asked. Without a body record around the loop nothing is searched: only the body's own
// code may be read as instructions.
uint64_t schleife_ende(const bc::BcState* bc, uint64_t head, uint64_t sprung) {
    const uint64_t ende = sprung + 2;
    if (bc == nullptr) return ende;
    const CpBuf& b = bc->bodies;
    uint64_t z = 0;
    for (uint64_t r = b.len - b.len % bc::BODY_WORDS; r >= bc::BODY_WORDS;) {
        r -= bc::BODY_WORDS;
        const uint64_t e = b.ptr[r + bc::BODY_ENTRY], bis = b.ptr[r + bc::BODY_END];
        if (e == 0 || e == bc::ENTRY_REFUSED || e > head || bis < ende || bis > bc->code.len) continue;
        if (((e ^ head) & 1) != 0) return ende;
        z = bis;
        break;
    }
    if (z == 0) return ende;
    if (z - ende > SCHLEIFE_SUCHE_MAX) z = ende + SCHLEIFE_SUCHE_MAX;
    uint64_t letzt = ende;
    for (uint64_t at = ende; at + 1 < z; at += 2) {
        const uint32_t op = bc->code.ptr[at] & 255;
        if ((op == bc::OP_JMP || op == bc::OP_JT) && bc->code.ptr[at + 1] == head) letzt = at + 2;
    }
    return letzt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helper table

void jit_konfig(uint32_t i, uint64_t v) {
    if (i < K_ANZAHL) g_tab.eintrag[i] = v;
}
uint64_t k(uint32_t i) { return i < K_ANZAHL ? g_tab.eintrag[i] : 0; }
uint32_t ko(uint32_t i) { return uint32_t(k(i) & 0x7FFFFFFF); }
bool jit_konfig_ok() { return k(K_KALT) && k(K_WAHR) && k(K_KANTE) && k(K_PROP_SETZEN) && k(K_ZAHL_BOX); }

// ---------------------------------------------------------------------------------------------
// State

JitState* jit_neu() {
    uint64_t g = gebiet_reservieren();
    if (g != 0 && sys::failed(sys::mprotect(reinterpret_cast<void*>(g), STATE_SEITE, sys::PROT_READ | sys::PROT_WRITE))) {
        (void)sys::munmap(reinterpret_cast<void*>(g), GEBIET);
        g = 0;
    }
    int64_t r = int64_t(g);
    if (g == 0) {
        r = sys::mmap(nullptr, STATE_SEITE, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
        if (sys::failed(r) || r == 0) return nullptr;
    }
    auto* st = reinterpret_cast<JitState*>(r);
    *st = JitState{};
    if (g != 0) {
        st->gebiet = GEBIET;
        st->bereich = g + STATE_SEITE + DATEN_BEREICH;
        st->bereich_versucht = 1;
    }
    mem::cp_init(st->tab);
    mem::cp_init(st->bloecke);
    st->maske = TAB_ANFANG - 1;
    mem::cp_reserve(st->tab, TAB_ANFANG * 4);
    if (st->tab.cap < TAB_ANFANG * 4) {
        state_seiten_frei(st);
        return nullptr;
    }
    mem::mem_zero(st->tab.ptr, TAB_ANFANG * 4 * 4);
    st->tab.len = TAB_ANFANG * 4;
    mem::cp_init(st->stellen);
    mem::cp_init(st->merke);
    mem::cp_init(st->felder);
    st->memo_wache = gc::on_collect(&memos_leeren, st) == STATUS_OK ? 1 : 0;
    if (st->memo_wache && gc::on_forget(&memos_leeren, st) != STATUS_OK) {
        gc::on_collect_remove(&memos_leeren, st);
        st->memo_wache = 0;
    }
    return st;
}

uint32_t stellen_merken(JitState* st, uint64_t adresse, uint64_t bytes) {
    if (paar_merken(st->stellen, adresse, bytes) != STATUS_OK) return STATUS_NO_MEMORY;
    constexpr uint64_t W = interp::JIT_STELLE_WORTE;
    auto* e = reinterpret_cast<uint64_t*>(adresse);
    for (uint64_t j = 0; j < bytes / (8 * W); j++) e[W * j + interp::JIT_STELLE_MEMO] = interp::JIT_MEMO_LEER;
    return STATUS_OK;
}

uint32_t merke_merken(JitState* st, uint64_t adresse, uint64_t bytes) {
    if (!st->memo_wache) return STATUS_NO_MEMORY;
    return paar_merken(st->merke, adresse, bytes);
}

void jit_frei(JitState* st) {
    if (st == nullptr) return;
    if (st->memo_wache) {
        gc::on_collect_remove(&memos_leeren, st);
        gc::on_forget_remove(&memos_leeren, st);
    }
    mem::cp_free(st->stellen);
    mem::cp_free(st->merke);
    mem::cp_free(st->felder);
    for (uint64_t i = 0; i + 3 < st->bloecke.len; i += 4) {
        uint64_t a = wort64(st->bloecke, i);
        uint64_t n = wort64(st->bloecke, i + 2);
        const bool im_bereich = st->bereich != 0 && a >= st->bereich && a - st->bereich < BEREICH;
        if (a != 0 && n != 0 && !im_bereich && !im_gebiet(st, a)) (void)sys::munmap(reinterpret_cast<void*>(a), n);
    }
    if (st->bereich != 0 && st->gebiet == 0) (void)sys::munmap(reinterpret_cast<void*>(st->bereich), BEREICH);
    mem::cp_free(st->tab);
    mem::cp_free(st->bloecke);
    if (st->code_vorrat.ptr != nullptr) mem::heap_free(st->code_vorrat.ptr, st->code_vorrat.cap);
    for (ListeVorrat& v : st->listen_vorrat) {
        CpBuf l{v.ptr, 0, v.cap};
        mem::cp_free(l);
    }
    state_seiten_frei(st);
}

uint64_t daten_holen(JitState* st, uint64_t bytes) {
    if (st == nullptr || bytes == 0 || bytes > DATEN_BEREICH) return 0;
    const uint64_t g = mem::page_round(bytes);
    if (st->gebiet != 0 && g <= DATEN_BEREICH - st->daten_benutzt) {
        const uint64_t a = reinterpret_cast<uint64_t>(st) + STATE_SEITE + st->daten_benutzt;
        if (vorab_schreibbar(a, g, DATEN_BEREICH - st->daten_benutzt, &st->daten_offen)) {
            st->daten_benutzt += g;
            st->daten_offen -= g;
            return a;
        }
    }
    const int64_t r = sys::mmap(nullptr, g, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    return sys::failed(r) ? 0 : uint64_t(r);
}

// Pages of the reservation go back to no access and stay claimed; others are unmapped.
void daten_zurueck(JitState* st, uint64_t adresse, uint64_t bytes) {
    const uint64_t g = mem::page_round(bytes);
    if (im_gebiet(st, adresse)) (void)sys::mprotect(reinterpret_cast<void*>(adresse), g, sys::PROT_NONE);
    else (void)sys::munmap(reinterpret_cast<void*>(adresse), g);
}

bool vorab_schreibbar(uint64_t adresse, uint64_t bytes, uint64_t rest, uint64_t* offen) {
    constexpr uint64_t FENSTER = uint64_t(256) << 10;
    if (bytes <= *offen) return true;
    uint64_t n = bytes < FENSTER ? FENSTER : bytes;
    if (n > rest) n = rest;
    // One protection change for the next few units; when that fails, just this one's.
    if (sys::failed(sys::mprotect(reinterpret_cast<void*>(adresse), n, sys::PROT_READ | sys::PROT_WRITE))) {
        n = bytes;
        if (sys::failed(sys::mprotect(reinterpret_cast<void*>(adresse), n, sys::PROT_READ | sys::PROT_WRITE))) return false;
    }
    *offen = n;
    return true;
}

void bereich_holen(JitState* st) {
    if (st->bereich_versucht != 0) return;
    st->bereich_versucht = 1;
    const int64_t b = sys::mmap(nullptr, BEREICH, sys::PROT_NONE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (!sys::failed(b) && b != 0) st->bereich = uint64_t(b);
}

void jit_test_fern(bool an) { g_fern = an; }

uint64_t jit_daten(JitState* st, uint64_t bytes) {
    if (st == nullptr || bytes == 0 || bytes > DATEN_KAPPE) return 0;
    const uint64_t g = mem::page_round(bytes);
    if (st->n_daten + g > DATEN_KAPPE) return 0;
    const uint64_t r = daten_holen(st, g);
    if (r == 0) return 0;
    // Its one use is a call site's overflow of slots.
    if (block_merken(st, r, g) != STATUS_OK) {
        daten_zurueck(st, r, g);
        return 0;
    }
    if (stellen_merken(st, r, g) != STATUS_OK) {
        st->bloecke.len -= 4;
        daten_zurueck(st, r, g);
        return 0;
    }
    st->n_daten += g;
    return r;
}

uint32_t block_merken(JitState* st, uint64_t adresse, uint64_t laenge) { return paar_merken(st->bloecke, adresse, laenge); }

// ---------------------------------------------------------------------------------------------
// Code table

uint32_t tab_wachsen(JitState* st) {
    uint64_t n = st->maske + 1;
    uint64_t worte = 0;
    if (n > (uint64_t(1) << 40) || __builtin_mul_overflow(n, uint64_t(8), &worte)) return STATUS_NO_MEMORY;
    CpBuf neu;
    mem::cp_init(neu);
    mem::cp_reserve(neu, worte);
    if (neu.cap < worte) {
        mem::cp_free(neu);
        return STATUS_NO_MEMORY;
    }
    mem::mem_zero(neu.ptr, worte * 4);
    neu.len = worte;
    uint64_t maske = 2 * n - 1;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t s = mem::cp_at(st->tab, i * 4);
        if (s == 0) continue;
        uint64_t h = heim(s - 1, maske);
        // Half the new slots at most are taken, so an empty one is always found.
        while (neu.ptr[h * 4] != 0) h = (h + 1) & maske;
        for (uint64_t j = 0; j < 4; j++) neu.ptr[h * 4 + j] = mem::cp_at(st->tab, i * 4 + j);
    }
    mem::cp_free(st->tab);
    st->tab = neu;
    st->maske = maske;
    return STATUS_OK;
}

int64_t tab_platz(JitState* st, uint32_t key) {
    // Kept at most half full so probes stay short; when it cannot double, known keys are still
    // found but no new one is taken.
    bool anlegen = true;
    if ((st->belegt + 1) * 2 > st->maske + 1 && tab_wachsen(st) != STATUS_OK) anlegen = false;
    return suchen(st, key, anlegen);
}

uint64_t tab_code(const JitState* st, int64_t slot) {
    if (slot < 0) return CODE_NEU;
    return wort64(st->tab, uint64_t(slot) * 4 + 2);
}

// ---------------------------------------------------------------------------------------------
// Triggers

uint64_t jit_kante(JitState* st, bc::BcState* bc, uint64_t head, uint64_t sprung, uint64_t konstanten, uint32_t mal,
                   uint8_t this_art) {
    const uint64_t code = jit_kante_art(st, bc, head, sprung, konstanten, mal, this_art);
    return code == CODE_ABGELEHNT ? 0 : code;
}

uint64_t jit_kante_art(JitState* st, bc::BcState* bc, uint64_t head, uint64_t sprung, uint64_t konstanten, uint32_t mal,
                       uint8_t this_art) {
    // Heads from POS_MAX on would run into the body keys (bit 31) and the wrap of key + 1.
    if (head >= POS_MAX) return 0;
    int64_t slot = tab_platz(st, uint32_t(head));
    if (slot < 0) return 0;
    uint64_t code = tab_code(st, slot);
    if (code >= 2) {
        st->n_eintritte++;
        return code;
    }
    if (code == CODE_ABGELEHNT) return CODE_ABGELEHNT;
    uint64_t schwelle = uint64_t(g_schwelle) * (mal != 0 ? mal : 1);
    if (const uint64_t lang = sprung + 2 > head ? sprung + 2 - head : 0; lang > SCHLEIFE_LANG)
        schwelle = schwelle * lang / SCHLEIFE_LANG;
    if (!zaehlen(st, slot, schwelle < 0xFFFFFFFFu ? uint32_t(schwelle) : 0xFFFFFFFFu)) return 0;
    code = 0;
    if (st->n_oktette < KAPPE) {
        const uint64_t ende = schleife_ende(bc, head, sprung);
        code = uebersetzen(st, bc, head, ende, konstanten, MODUS_SCHLEIFE, this_art);
        // The later part may hold what the JIT refuses: the loop up to this edge still pays.
        if (code == 0 && ende != sprung + 2 && st->n_oktette < KAPPE)
            code = uebersetzen(st, bc, head, sprung + 2, konstanten, MODUS_SCHLEIFE, this_art);
    }
    uint64_t w = uint64_t(slot) * 4 + 2;
    if (code != 0) {
        st->n_schleifen++;
        st->n_eintritte++;
        setze64(st->tab, w, code);
        return code;
    }
    st->n_abgelehnt++;
    setze64(st->tab, w, CODE_ABGELEHNT);
    return CODE_ABGELEHNT;
}

uint64_t jit_rumpf(JitState* st, bc::BcState* bc, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t this_art) {
    if (start >= POS_MAX) return 0;
    // Positions of one body share one parity, so starts of different bodies differ in bits 1 up.
    const uint32_t m = uint32_t(start >> 1) & (RUMPF_MERK - 1);
    if (st->rumpf_start[m] == start + 1) return st->rumpf_code[m];
    int64_t slot = tab_platz(st, uint32_t(start) | RUMPF_BIT);
    if (slot < 0) return 0;
    uint64_t code = tab_code(st, slot);
    if (code >= 2) {
        st->rumpf_start[m] = start + 1;
        st->rumpf_code[m] = code;
        return code;
    }
    if (code == CODE_ABGELEHNT) return 0;
    if (!zaehlen(st, slot, g_schwelle_fn)) return 0;
    code = st->n_oktette < KAPPE ? uebersetzen(st, bc, start, end, konstanten, MODUS_RUMPF, this_art) : 0;
    uint64_t w = uint64_t(slot) * 4 + 2;
    if (code != 0) {
        st->n_rumpfe++;
        setze64(st->tab, w, code);
        return code;
    }
    st->n_abgelehnt++;
    setze64(st->tab, w, CODE_ABGELEHNT);
    return 0;
}

uint32_t* feld_platz(JitState* st, uint64_t kopf, bool anlegen) {
    if (st == nullptr) return nullptr;
    for (uint64_t i = 0; i + FELD_WORTE <= st->felder.len; i += FELD_WORTE)
        if (st->felder.ptr[i] == kopf) return st->felder.ptr + i;
    const uint64_t n = st->felder.len;
    if (!anlegen || n >= uint64_t(FELD_PLAETZE) * FELD_WORTE) return nullptr;
    mem::cp_reserve(st->felder, n + FELD_WORTE);
    if (st->felder.cap < n + FELD_WORTE) return nullptr;
    for (uint32_t j = 0; j < FELD_WORTE; j++) mem::cp_push(st->felder, 0);
    st->felder.ptr[n] = uint32_t(kopf);
    return st->felder.ptr + n;
}

namespace {

// The unit under key k (of code position start) is asked for again from a count of 0: its old
// code, 0 when it has none.
uint64_t neu_fragen(JitState* st, uint32_t k, uint64_t start) {
    const int64_t slot = suchen(st, k, false);
    if (slot < 0 || start >= POS_MAX) return 0;
    const uint64_t alt = tab_code(st, slot);
    if (alt < 2) return 0;
    setze64(st->tab, uint64_t(slot) * 4 + 2, CODE_NEU);
    mem::cp_set(st->tab, uint64_t(slot) * 4 + 1, 0);
    return alt;
}

}  // namespace

void jit_feld_fehl(JitState* st, uint64_t kopf) {
    uint32_t* e = feld_platz(st, kopf, false);
    if (e == nullptr || e[1] >= FELD_FEHL_MAX) return;
    if (++e[1] < FELD_FEHL_MAX) return;
    for (uint32_t f = 2; f < FELD_WORTE; f++) e[f] = 0;
    // The loop's unit is asked for again from a count of 0; its old code stays mapped for the
    // frames still in it. A body's unit keeps its test, which leaves to the executor at the head,
    // where the loop's new unit takes over.
    neu_fragen(st, uint32_t(kopf), kopf);
}

namespace {

// A body's unit is asked for again from a count of 0: the entry cache forgets it and every call
// site's entry that names its code is emptied, so that the calls come to the executor, which makes
// the new one. Frames in the old code finish there (it stays mapped until jit_frei).
void rumpf_neu(JitState* st, uint32_t start) {
    const uint64_t alt = neu_fragen(st, start | RUMPF_BIT, start);
    if (alt == 0) return;
    const uint32_t m = (start >> 1) & (RUMPF_MERK - 1);
    if (st->rumpf_start[m] == uint64_t(start) + 1) st->rumpf_start[m] = st->rumpf_code[m] = 0;
    stellen_besuchen(st, [alt](uint64_t* e) {
        if (e[1] != alt + interp::JIT_SCHNELL_EINTRITT) return;
        e[0] = 0;
        e[1] = 0;
        e[interp::JIT_STELLE_MEMO] = interp::JIT_MEMO_LEER;
    });
}

}  // namespace

void jit_strecke_fehl(JitState* st, uint64_t schluessel, uint64_t kopf) {
    uint32_t* e = feld_platz(st, schluessel, true);
    if (e == nullptr) return;
    // A unit failing it after another one reached the count (a loop's unit and its body's
    // hold the same read) is made again as well, not left to leave its code at every call.
    if (e[1] < FELD_FEHL_MAX && ++e[1] < FELD_FEHL_MAX) return;
    if ((kopf & RUMPF_BIT) != 0) {
        rumpf_neu(st, uint32_t(kopf) & ~RUMPF_BIT);
        return;
    }
    neu_fragen(st, uint32_t(kopf), kopf);
}

void jit_schwelle(uint32_t v) { g_schwelle = v; }
void jit_schwelle_fn(uint32_t v) { g_schwelle_fn = v; }

uint64_t jit_n_schleifen(const JitState* st) { return st->n_schleifen; }
uint64_t jit_n_abgelehnt(const JitState* st) { return st->n_abgelehnt; }
uint64_t jit_n_oktette(const JitState* st) { return st->n_oktette; }
uint64_t jit_n_eintritte(const JitState* st) { return st->n_eintritte; }
uint64_t jit_n_rumpfe(const JitState* st) { return st->n_rumpfe; }
uint64_t jit_n_rufe_direkt(const JitState*) { return 0; }

// ---------------------------------------------------------------------------------------------
// Translation units

namespace {

// Every list of a unit, in the order of the state's LISTEN_VORRAT places.
void unit_listen(JitUnit& u, CpBuf** aus) {
    CpBuf* listen[LISTEN_VORRAT] = {&u.befehl_off, &u.bc_spruenge, &u.wachen, &u.stubs, &u.stub_fix, &u.ausgaenge, &u.status_ausgaenge, &u.kalt_liste, &u.xmm_art, &u.xmm_spruenge, &u.fern, &u.bib_neu, &u.wahr_rufe, &u.ruf_rufe, &u.nativ_rufe, &u.kalt_rufe, &u.name_rufe, &u.zell_rufe, &u.proto_rufe, &u.eigen_rufe, &u.proto_merk_rufe, &u.ta_rufe, &u.merk_rufe, &u.zahl_rufe, &u.klein_plan, &u.gabel_tot, &u.speicher_weg, &u.weg_stubs, &u.rax_felder, &u.rax_marken, &u.rax_durch, &u.verketten_rufe, &u.zeichen_rufe, &u.sonde_rufe, &u.schluessel_rufe, &u.fehlt_rufe, &u.anfuegen_rufe, &u.hk_rufe, &u.neu_rufe, &u.weiter_rufe, &u.konst_worte, &u.konst_felder, &u.sprung_felder};
    for (uint32_t i = 0; i < LISTEN_VORRAT; i++) aus[i] = listen[i];
}

}  // namespace

void unit_neu(JitUnit& u) {
    u = JitUnit{};
    x86::puf_new(u.code);
    CpBuf* listen[LISTEN_VORRAT];
    unit_listen(u, listen);
    for (CpBuf* l : listen) mem::cp_init(*l);
}

void unit_vorrat_nehmen(JitUnit& u, JitState* st) {
    if (st == nullptr) return;
    CpBuf* listen[LISTEN_VORRAT];
    unit_listen(u, listen);
    for (uint32_t i = 0; i < LISTEN_VORRAT; i++) {
        if (st->listen_vorrat[i].ptr == nullptr || listen[i]->ptr != nullptr) continue;
        *listen[i] = CpBuf{st->listen_vorrat[i].ptr, 0, st->listen_vorrat[i].cap};
        st->listen_vorrat[i] = ListeVorrat{nullptr, 0};
    }
    if (st->code_vorrat.ptr == nullptr || u.code.b.ptr != nullptr) return;
    u.code.b = st->code_vorrat;
    u.code.b.len = 0;
    st->code_vorrat = Buf{nullptr, 0, 0};
}

void unit_frei(JitUnit& u) {
    // The buffer goes back to the state unless one is kept already or it grew past VORRAT_MAX;
    // so do the lists, up to LISTE_VORRAT_MAX words each.
    if (u.st != nullptr && u.st->code_vorrat.ptr == nullptr && u.code.b.ptr != nullptr && u.code.b.cap <= VORRAT_MAX) {
        u.st->code_vorrat = u.code.b;
        u.st->code_vorrat.len = 0;
        u.code.b = Buf{nullptr, 0, 0};
    }
    x86::puf_free(u.code);
    CpBuf* listen[LISTEN_VORRAT];
    unit_listen(u, listen);
    for (uint32_t i = 0; i < LISTEN_VORRAT; i++) {
        CpBuf& l = *listen[i];
        if (u.st != nullptr && u.st->listen_vorrat[i].ptr == nullptr && l.ptr != nullptr && l.cap <= LISTE_VORRAT_MAX) {
            u.st->listen_vorrat[i] = ListeVorrat{l.ptr, l.cap};
            mem::cp_init(l);
        }
        mem::cp_free(l);
    }
}

// Words are shared by a search of the first KONST_SUCHE; past them a unit (the rare one with so
// many constants) just adds its words, so the search stays bounded.
constexpr uint64_t KONST_SUCHE = 64;

x86::Mem konst_mem(JitUnit& u, uint64_t wert) {
    const uint64_t n = u.konst_worte.len / 2;
    uint64_t i = 0;
    const uint64_t suche = n < KONST_SUCHE ? n : KONST_SUCHE;
    while (i < suche && (u.konst_worte.ptr[2 * i] != uint32_t(wert) || u.konst_worte.ptr[2 * i + 1] != uint32_t(wert >> 32))) i++;
    if (i == suche) {
        i = n;
        liste_an(u, u.konst_worte, uint32_t(wert));
        liste_an(u, u.konst_worte, uint32_t(wert >> 32));
    }
    u.konst_index = uint32_t(i);
    // The displacement is filled in at konst_ablegen; until then it is relative to the code's start.
    return x86::Mem{x86::RIP_BASIS, 0, 0, 1, 0};
}

void konst_feld(JitUnit& u) {
    const uint64_t ende = x86::puf_len(u.code);
    // An instruction that ends with its RIP-relative displacement holds -ende there (its target
    // was offset 0); any other shape would be patched wrongly, and refuses the unit.
    uint32_t d = 0;
    if (ende >= 4) __builtin_memcpy(&d, u.code.b.ptr + ende - 4, 4);
    if (ende < 4 || d != x86::u32_von_i64(-int64_t(ende))) {
        u.fehler = 1;
        return;
    }
    liste_an(u, u.konst_felder, uint32_t(ende - 4));
    liste_an(u, u.konst_felder, u.konst_index);
}

// A unit is never longer than its buffer's bound, so every field reaches the words behind it.
static_assert(x86::PUF_GRENZE < (uint64_t(1) << 31), "the words lie within a disp32 of every field");

void konst_ablegen(JitUnit& u) {
    if (u.konst_felder.len == 0) return;
    x86::Puf& p = u.code;
    while (x86::puf_len(p) % 8 != 0) x86::puf_b(p, 0xCC);
    const uint64_t anfang = x86::puf_len(p);
    for (uint64_t i = 0; i + 1 < u.konst_worte.len; i += 2)
        x86::puf_wort(p, uint64_t(u.konst_worte.ptr[i]) | uint64_t(u.konst_worte.ptr[i + 1]) << 32, 8);
    for (uint64_t i = 0; i + 1 < u.konst_felder.len; i += 2) {
        const uint64_t feld = u.konst_felder.ptr[i], ziel = anfang + 8 * uint64_t(u.konst_felder.ptr[i + 1]);
        x86::puf_setd(p, feld, x86::u32_von_i64(int64_t(ziel) - int64_t(feld + 4)));
    }
    u.konst_felder.len = 0;
    u.konst_worte.len = 0;
}

bool bib_nutzen(JitUnit& u, const uint32_t* felder, uint64_t n, uint64_t schritt, uint32_t index, uint32_t versatz) {
    if (u.st == nullptr || index >= BIB_ANZAHL || u.st->bib[index] == 0 || versatz >= 0x10000) return false;
    for (uint64_t i = 0; i < n; i++) {
        liste_an(u, u.fern, felder[i * schritt]);
        liste_an(u, u.fern, index | versatz << 16);
    }
    return true;
}

void bib_merken(JitUnit& u, uint32_t index, uint64_t off) {
    liste_an(u, u.bib_neu, index);
    liste_an(u, u.bib_neu, uint32_t(off));
}

void liste_an_lang(JitUnit& u, CpBuf& liste, uint32_t v) {
    if (u.fehler) return;
    uint64_t n = liste.len;
    if (u.listen_grenze != 0 && n >= u.listen_grenze) {
        u.fehler = 1;
        return;
    }
    mem::cp_push(liste, v);
    if (liste.len == n) u.fehler = 1;
}

uint32_t unit_status(const JitUnit& u) { return u.fehler || x86::puf_status(u.code) != 0 ? STATUS_NO_MEMORY : STATUS_OK; }

}  // namespace jit
