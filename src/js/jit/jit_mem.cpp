#include "js/jit/jit.h"
#include "platform/sys.h"

namespace jit {

namespace {

const char* g_ablage_praefix = nullptr;
uint64_t g_ablage_zahl = 0;

constexpr uint64_t PRAEFIX_MAX = 560;
constexpr uint8_t INT3 = 0xCC;

// prefix (at most PRAEFIX_MAX bytes) + counter + ending, zero-terminated.
void datei_name(char* out, uint64_t cap, const char* endung) {
    uint64_t n = 0;
    for (const char* s = g_ablage_praefix; *s && n < PRAEFIX_MAX; s++) out[n++] = *s;
    char dec[24];
    int d = 0;
    uint64_t v = g_ablage_zahl;
    do {
        dec[d++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (d) out[n++] = dec[--d];
    for (const char* s = endung; *s && n + 1 < cap; s++) out[n++] = *s;
    out[n] = 0;
}

constexpr uint64_t NAME_CAP = PRAEFIX_MAX + 24 + 8;

// File errors are ignored: the dump is a diagnosis aid and must not change what runs.
void schreiben(const char* endung, const void* p, uint64_t n) {
    char name[NAME_CAP];
    datei_name(name, NAME_CAP, endung);
    int64_t fd = sys::open(name, sys::O_WRONLY | sys::O_CREAT | sys::O_TRUNC | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return;
    (void)mem::write_all(int32_t(fd), p, n);
    (void)sys::close(int32_t(fd));
}

void push_hex16(Buf& b, uint64_t v) {
    for (int i = 15; i >= 0; i--) mem::buf_push(b, uint8_t("0123456789abcdef"[(v >> (4 * i)) & 15]));
}

void push_text(Buf& b, const char* s) {
    for (; *s; s++) mem::buf_push(b, uint8_t(*s));
}

// One line per shared routine placed, so a profile's addresses can be named.
void ablage_bib(uint64_t index, uint64_t adresse) {
    Buf line;
    mem::buf_init(line);
    push_text(line, "JIT-BIB ");
    mem::buf_push_dec(line, index);
    push_text(line, " 0x");
    push_hex16(line, adresse);
    mem::buf_push(line, '\n');
    (void)mem::write_all(2, line.ptr, line.len);
    mem::buf_free(line);
}

}  // namespace

uint64_t ausfuehrbar(JitState* st, JitUnit& u) {
    konst_ablegen(u);
    if (unit_status(u) != STATUS_OK) return 0;
    uint64_t n = x86::puf_len(u.code);
    if (n == 0 || n > KAPPE) return 0;
    // Room in the block list first, so a block once mapped can always be recorded.
    uint64_t liste = st->bloecke.len;
    mem::cp_reserve(st->bloecke, liste + 4);
    if (st->bloecke.cap < liste + 4) return 0;
    // The next pages of the reserved range, else pages of their own (which calls of shared
    // routines may not reach).
    bereich_holen(st);
    const uint64_t farbe = st->bereich != 0 ? code_farbe(st) : 0;
    uint64_t size = mem::page_round(n + farbe);
    const bool im_bereich = st->bereich != 0 && size <= BEREICH - st->bereich_benutzt;
    // Code encoded for its address (RIP-relative operands) runs there or nowhere.
    if (u.code.ort != 0 && (!im_bereich || st->bereich + st->bereich_benutzt + farbe != u.code.ort)) return 0;
    const uint64_t vor = im_bereich ? farbe : 0;
    if (!im_bereich) size = mem::page_round(n);
    int64_t r = 0;
    if (im_bereich) {
        r = int64_t(st->bereich + st->bereich_benutzt);
        if (!vorab_schreibbar(uint64_t(r), size, BEREICH - st->bereich_benutzt, &st->bereich_offen)) return 0;
    } else {
        r = sys::mmap(nullptr, size, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
        if (sys::failed(r) || r == 0) return 0;
    }
    auto* block = reinterpret_cast<uint8_t*>(r);
    for (uint64_t j = 0; j < vor; j++) block[j] = INT3;
    r += int64_t(vor);
    auto* dst = reinterpret_cast<uint8_t*>(r);
    // A block given up: back to no access in the range (its pages stay claimed), unmapped outside.
    auto aufgeben = [&] {
        if (im_bereich) {
            (void)sys::mprotect(block, size, sys::PROT_NONE);
            st->bereich_benutzt += size;
            st->bereich_offen -= size;
        } else {
            (void)sys::munmap(block, size);
        }
    };
    const uint8_t* src = x86::puf_okt(u.code);
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) mem::st64(dst, i / 8, mem::ld64(src + i, 0));
    for (; i < n; i++) dst[i] = src[i];
    // Calls of shared routines in earlier units; one out of rel32 reach refuses the unit.
    for (i = 0; i + 1 < u.fern.len; i += 2) {
        // The index in the low half of the second word, the offset into the routine in the high.
        const uint64_t f = u.fern.ptr[i], index = u.fern.ptr[i + 1] & 0xFFFF, versatz = u.fern.ptr[i + 1] >> 16;
        const uint64_t ziel = index < BIB_ANZAHL && st->bib[index] != 0 ? st->bib[index] + versatz : 0;
        const int64_t d = int64_t(ziel) - int64_t(uint64_t(r) + f + 4);
        if (ziel == 0 || f + 4 > n || d < INT32_MIN || d > INT32_MAX) {
            aufgeben();
            return 0;
        }
        for (uint32_t b = 0; b < 4; b++) dst[f + b] = uint8_t(uint64_t(d) >> (8 * b));
    }
    if (ablage_aktiv()) ablage(uint64_t(r), n);
    for (i = n; i < size - vor; i++) dst[i] = INT3;
    if (sys::failed(sys::mprotect(block, size, sys::PROT_READ | sys::PROT_EXEC))) {
        aufgeben();
        return 0;
    }
    if (im_bereich) {
        st->bereich_benutzt += size;
        st->bereich_offen -= size;
    }
    (void)block_merken(st, reinterpret_cast<uint64_t>(block), size);  // cannot fail: the room was made above
    st->n_oktette += size;
    for (i = 0; i + 1 < u.bib_neu.len; i += 2)
        if (u.bib_neu.ptr[i] < BIB_ANZAHL) {
            st->bib[u.bib_neu.ptr[i]] = uint64_t(r) + u.bib_neu.ptr[i + 1];
            if (ablage_aktiv()) ablage_bib(u.bib_neu.ptr[i], st->bib[u.bib_neu.ptr[i]]);
        }
    return uint64_t(r);
}

void jit_ablage_setzen(const char* praefix) { g_ablage_praefix = praefix; }

bool ablage_aktiv() { return g_ablage_praefix != nullptr; }

void ablage(uint64_t adresse, uint64_t n) {
    if (!ablage_aktiv()) return;
    schreiben(".bin", reinterpret_cast<const void*>(adresse), n);
    Buf line;
    mem::buf_init(line);
    push_text(line, "JIT-ABLAGE ");
    mem::buf_push_dec(line, g_ablage_zahl);
    push_text(line, " 0x");
    push_hex16(line, adresse);
    mem::buf_push(line, ' ');
    mem::buf_push_dec(line, n);
    mem::buf_push(line, '\n');
    (void)mem::write_all(2, line.ptr, line.len);
    mem::buf_free(line);
    g_ablage_zahl++;
}

void ablage_karte(const JitUnit& u, uint64_t start, uint64_t end) {
    if (!ablage_aktiv()) return;
    Buf text;
    mem::buf_init(text);
    for (uint64_t p = start; p < end; p += 2) {
        uint64_t i = (p - start) / 2;
        uint32_t op = p < u.bc_worte_len ? (u.bc_worte[p] & 255) : 0;
        uint32_t e = mem::cp_at(u.befehl_off, i);
        mem::buf_push_dec(text, p);
        mem::buf_push(text, ' ');
        mem::buf_push_dec(text, op);
        mem::buf_push(text, ' ');
        if (e == 0) mem::buf_push(text, '-');
        else mem::buf_push_dec(text, e - 1);
        mem::buf_push(text, '\n');
        if (p > UINT64_MAX - 2) break;
    }
    schreiben(".map", text.ptr, text.len);
    mem::buf_free(text);
}

}  // namespace jit
