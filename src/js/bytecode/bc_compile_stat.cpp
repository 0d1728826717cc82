// Bytecode statistics ("--jsmess=") and execution-time statistics ("--jszeit="): process-wide
// counters of the one script thread; every counting call first tests its switch.
#include "js/bytecode/bc_cc.h"

namespace bc {

namespace {

// One instance with static storage, so counters and switches start at zero. Nothing here is locked
// or atomic.
struct BcStats {
    uint32_t mess;
    uint32_t zeit;
    uint64_t escx;
    uint64_t escs;
    uint64_t knoten[GRUND_LIMIT];
    uint64_t fnfail;
    uint64_t ic_hit;
    uint64_t ic_miss;
    uint64_t ic_flush;
    // Indexed by reason 0, 1 or 2; larger reasons share the last entry.
    uint64_t ic_grund[3];
    uint64_t lok;
    // Sum of the depths of local lookups; divided by lok it gives the average depth.
    uint64_t tief;
    uint64_t lok_frisch;
    uint64_t glob;
    uint64_t grund[GRUND_LIMIT];
    uint64_t zeit_grund[GRUND_LIMIT];
    uint64_t zeit_grund2[GRUND_LIMIT];
    uint64_t zeit_zu;
    uint64_t zeit_ohne;
    uint64_t zeit_prog;
    uint64_t ruf_zu;
    uint64_t ruf_ohne;
    uint64_t zeit_gesamt;
    // Time already charged to calls made by the one now running; it is subtracted to get that
    // call's own time.
    uint64_t kind_mark;
};

BcStats g_stats;

}  // namespace

void c056_mess_an(uint32_t v) { g_stats.mess = v; }
uint32_t c056_mess_ist() { return g_stats.mess; }
void c060_zeit_an(uint32_t v) { g_stats.zeit = v; }
uint32_t c060_zeit_ist() { return g_stats.zeit; }

// A kind outside the table still counts in the totals, so the entries of knoten can add up to less
// than escx plus escs.
void c056_zaehl_esc(uint32_t statement, uint32_t kind) {
    if (!g_stats.mess) return;
    if (statement) g_stats.escs++;
    else g_stats.escx++;
    if (kind < GRUND_LIMIT) g_stats.knoten[kind]++;
}

void c056_zaehl_fnfail() {
    if (g_stats.mess) g_stats.fnfail++;
}

void c064_zaehl_grund(uint32_t reason) {
    if (g_stats.mess && reason < GRUND_LIMIT) g_stats.grund[reason]++;
}

// Needs both switches, unlike c060_kind_ab, which tests only zeit.
void c064_zeit_grund_ab(uint32_t reason, uint64_t us) {
    if (g_stats.mess && g_stats.zeit && reason < GRUND_LIMIT) g_stats.zeit_grund[reason] += us;
}

void c064_zeit_grund2_ab(uint32_t reason, uint64_t us) {
    if (g_stats.mess && g_stats.zeit && reason < GRUND_LIMIT) g_stats.zeit_grund2[reason] += us;
}

void c056_zaehl_ic(uint32_t hit) {
    if (!g_stats.mess) return;
    if (hit) g_stats.ic_hit++;
    else g_stats.ic_miss++;
}

void c056_zaehl_ic_grund(uint32_t reason) {
    if (g_stats.mess) g_stats.ic_grund[reason < 2 ? reason : 2]++;
}

void c056_zaehl_icflush() {
    if (g_stats.mess) g_stats.ic_flush++;
}

// Depth and freshness are kept for local lookups only. Local lookups at depths 0, 1 and 2 give lok
// 3 and tief 3.
void c060_zaehl_wo(uint32_t local, uint32_t depth, uint32_t fresh) {
    if (!g_stats.mess) return;
    if (!local) {
        g_stats.glob++;
        return;
    }
    g_stats.lok++;
    g_stats.tief += depth;
    if (fresh) g_stats.lok_frisch++;
}

// Called before a timed call: it hands out the caller's running sum and clears it for the callee.
// The value must come back as saved in c060_kind_ab, or the caller loses the time of its earlier
// calls.
uint64_t c060_kind_aus() {
    uint64_t m = g_stats.kind_mark;
    g_stats.kind_mark = 0;
    return m;
}

// Books a call's own time without that of its callees. If a call runs from 0 to 100 and a callee
// from 30 to 50, the callee books 20 and leaves 20 in kind_mark; the outer call then books 80, and
// the total is 100.
void c060_kind_ab(uint64_t start, uint64_t saved, uint64_t end, uint32_t bytecode, uint32_t program) {
    if (!g_stats.zeit) return;
    uint64_t elapsed = end > start ? end - start : 0;
    // Clamped to 0, because an unsigned difference would wrap to a huge number.
    uint64_t self = elapsed > g_stats.kind_mark ? elapsed - g_stats.kind_mark : 0;
    if (program) {
        g_stats.zeit_prog += self;
    } else if (bytecode) {
        g_stats.zeit_zu += self;
        g_stats.ruf_zu++;
    } else {
        g_stats.zeit_ohne += self;
        g_stats.ruf_ohne++;
    }
    g_stats.zeit_gesamt += self;
    // The caller is charged the full elapsed time, not just self, since everything below this call
    // is foreign time to it.
    g_stats.kind_mark = saved + elapsed;
}

uint64_t c060_kind_stand() { return g_stats.kind_mark; }

uint64_t c056_escx() { return g_stats.escx; }
uint64_t c056_escs() { return g_stats.escs; }
uint64_t c056_fnfail() { return g_stats.fnfail; }
uint64_t c056_ic_hit() { return g_stats.ic_hit; }
uint64_t c056_ic_miss() { return g_stats.ic_miss; }
uint64_t c056_ic_flush() { return g_stats.ic_flush; }
uint64_t c056_ic_keinplatz() { return g_stats.ic_grund[0]; }
uint64_t c056_ic_oertlich() { return g_stats.ic_grund[1]; }
uint64_t c056_ic_gestalt() { return g_stats.ic_grund[2]; }
// Readers give 0 for an index that the counting side would have ignored.
uint64_t c056_knoten(uint32_t kind) { return kind < GRUND_LIMIT ? g_stats.knoten[kind] : 0; }
uint64_t c064_grund(uint32_t reason) { return reason < GRUND_LIMIT ? g_stats.grund[reason] : 0; }
uint64_t c064_zeit_grund(uint32_t reason) { return reason < GRUND_LIMIT ? g_stats.zeit_grund[reason] : 0; }
uint64_t c064_zeit_grund2(uint32_t reason) { return reason < GRUND_LIMIT ? g_stats.zeit_grund2[reason] : 0; }
uint64_t c060_lok() { return g_stats.lok; }
uint64_t c060_glob() { return g_stats.glob; }
uint64_t c060_tief() { return g_stats.tief; }
uint64_t c060_lok_frisch() { return g_stats.lok_frisch; }
uint64_t c060_zeit_zu() { return g_stats.zeit_zu; }
uint64_t c060_zeit_ohne() { return g_stats.zeit_ohne; }
uint64_t c060_zeit_prog() { return g_stats.zeit_prog; }
uint64_t c060_ruf_zu() { return g_stats.ruf_zu; }
uint64_t c060_ruf_ohne() { return g_stats.ruf_ohne; }
uint64_t c060_zeit_gesamt() { return g_stats.zeit_gesamt; }

}  // namespace bc
