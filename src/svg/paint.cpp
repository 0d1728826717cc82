/*
 * Keeps the renderer record through its life and holds the helpers the painting code leans on.
 * maler_neu has to come first, because maler_init allocates a buffer only where the pointer is
 * null; maler_frei gives the buffers back. During a rendering, arbeit and schritt share the
 * abgebrochen flag: once either sets it, both refuse further work. schicht_auf and schicht_ab swap
 * the target like a stack, while ids_bauen prepares the sorted index that finde_id_m searches.
 */
#include "svg/paint.h"

#include <algorithm>

#include "platform/sys.h"

namespace paint {

namespace {

void (*atem_hook)() = nullptr;
// Counts hook calls, not elapsed intervals, so it stands still while no hook is set.
uint64_t atem_zahl = 0;

}  // namespace

void atem_setzen(void (*hook)()) { atem_hook = hook; }
uint64_t atem_n() { return atem_zahl; }

namespace {

// The time is stored before the hook test, so the interval restarts even without a hook. It is
// also stored before the call, so the hook's own running time counts toward the next interval.
void atmen(Maler& m, uint64_t jetzt) {
    m.atem_us = jetzt;
    if (atem_hook == nullptr) return;
    atem_zahl++;
    atem_hook();
}

}  // namespace

void atem_vielleicht(Maler& m) {
    uint64_t jetzt = sys::now_us();
    if (jetzt - m.atem_us >= ATEM_US) atmen(m, jetzt);
}

// The count is tested before it is raised: draw 100000 is still accepted, the next one sets
// abgebrochen. From then on the first line answers without reading the clock.
bool arbeit(Maler& m) {
    if (m.abgebrochen) return false;
    if (m.zeichnungen >= ZEICHNUNGEN_MAX) {
        m.abgebrochen = 1;
        return false;
    }
    m.zeichnungen++;
    uint64_t jetzt = sys::now_us();
    if (m.frist_us != 0 && jetzt - m.beginn_us > m.frist_us) {
        m.abgebrochen = 1;
        return false;
    }
    // Either trigger is enough: cheap draws breathe at 32, 64, 96 and so on, slow ones as soon as
    // 10000 microseconds have passed.
    if (m.zeichnungen % ATEM_ALLE == 0 || jetzt - m.atem_us >= ATEM_US) atmen(m, jetzt);
    return true;
}

// Leaves zeichnungen alone, so one element may call this repeatedly without using up the draw
// budget.
bool schritt(Maler& m, const Pfad& p) {
    if (m.abgebrochen) return false;
    uint64_t jetzt = sys::now_us();
    // points.len is in bytes, 16 to a point: 8000000 bytes are exactly 500000 points and pass,
    // 8000016 cut the rendering short.
    if ((m.frist_us != 0 && jetzt - m.beginn_us > m.frist_us) || p.points.len / 16 > PUNKTE_MAX) {
        m.abgebrochen = 1;
        return false;
    }
    if (jetzt - m.atem_us >= ATEM_US) atmen(m, jetzt);
    return true;
}

// Overwrites the pointers without freeing them, so a record that already owns buffers must go
// through maler_frei first.
Maler& maler_neu(Maler& m) {
    m.ziel = nullptr;
    raster::raster_new(m.raster);
    m.raster.ok = 1;
    m.zellen = nullptr;
    m.zellen_bytes = 0;
    path::pfad_neu(m.form);
    path::pfad_neu(m.glatt);
    path::pfad_neu(m.umriss);
    stroke::strich_neu(m.strich);
    stroke::strich_neu(m.strich_arbeit);
    m.scratch = nullptr;
    m.schrift = nullptr;
    for (uint32_t& u : m.use_stapel) u = 0;
    m.use_tiefe = 0;
    for (uint64_t i = 0; i < SCHICHTEN; i++) {
        canvas::canvas_new(m.schichten[i]);
        m.schicht_belegt[i] = 0;
        m.schicht_ziel[i] = nullptr;
    }
    m.schicht_tiefe = 0;
    m.zeichnungen = 0;
    m.abgebrochen = 0;
    m.beginn_us = 0;
    m.frist_us = FRIST_US;
    m.atem_us = 0;
    m.ids = nullptr;
    m.ids_n = 0;
    m.ids_cap = 0;
    path::pfad_neu(m.skaliert);
    return m;
}

// Can be called again on the same record: existing buffers are kept, but the cell buffer is not
// grown, so a canvas needing more than zellen_bytes gets false. After a failure the record still
// owns whatever was allocated, and maler_frei returns it.
bool maler_init(Maler& m, Canvas& c) {
    m.ziel = &c;
    // A canvas that is not ok yields 0 here, which ends in false at the bottom although the other
    // buffers are still prepared.
    uint64_t need = c.ok ? raster::raster_bytes_needed(c.width, c.height) : 0;
    if (need != 0 && m.zellen == nullptr) {
        m.zellen = static_cast<double*>(mem::heap_alloc(need));
        if (m.zellen != nullptr) m.zellen_bytes = need;
    }
    if (m.scratch == nullptr) m.scratch = static_cast<uint8_t*>(mem::heap_alloc(SCRATCH));
    path::pfad_leere(m.form);
    path::pfad_leere(m.glatt);
    path::pfad_leere(m.umriss);
    // Whole pages from the start: the buffers would otherwise be remapped at every doubling
    // while the first shapes grow them.
    path::pfad_leere(m.skaliert);
    for (Pfad* p : {&m.form, &m.glatt, &m.umriss, &m.skaliert}) {
        mem::buf_reserve(p->verbs, mem::PAGE);
        mem::buf_reserve(p->points, 4 * mem::PAGE);
    }
    for (Strich* s : {&m.strich, &m.strich_arbeit}) {
        mem::buf_reserve(s->points, mem::PAGE);
        mem::buf_reserve(s->side_a, mem::PAGE);
        mem::buf_reserve(s->side_b, mem::PAGE);
    }
    if (need == 0 || m.zellen == nullptr || m.zellen_bytes < need || m.scratch == nullptr) return false;
    raster::raster_attach(m.raster, m.zellen, m.zellen_bytes);
    return true;
}

void maler_frei(Maler& m) {
    for (uint64_t i = 0; i < SCHICHTEN; i++) {
        // schicht_belegt decides, not the depth, because a closed layer keeps its canvas for
        // reuse.
        if (m.schicht_belegt[i]) canvas::canvas_free(m.schichten[i]);
        m.schicht_belegt[i] = 0;
    }
    m.schicht_tiefe = 0;
    // heap_free is given the size, so zellen_bytes must hold the allocated size until this call;
    // it is zeroed only afterwards.
    if (m.zellen != nullptr) mem::heap_free(m.zellen, m.zellen_bytes);
    m.zellen = nullptr;
    m.zellen_bytes = 0;
    raster::raster_new(m.raster);
    if (m.scratch != nullptr) mem::heap_free(m.scratch, SCRATCH);
    m.scratch = nullptr;
    if (m.ids != nullptr) mem::heap_free(m.ids, m.ids_cap * 8);
    m.ids = nullptr;
    m.ids_n = m.ids_cap = 0;
    path::pfad_frei(m.form);
    path::pfad_frei(m.glatt);
    path::pfad_frei(m.umriss);
    path::pfad_frei(m.skaliert);
    stroke::strich_frei(m.strich);
    stroke::strich_frei(m.strich_arbeit);
}

// Starts from SVG's initial values, such as opaque black fill, no stroke and miter limit 4. The
// view size is kept as the base for percentages.
Zustand& zustand_neu(Zustand& z, double breite, double hoehe) {
    matrix::mat_eins(z.transform);
    z.fill_art = 1;
    z.fill_farbe = 0xFF000000u;
    z.fill_ref_a = z.fill_ref_n = 0;
    z.stroke_art = 0;
    z.stroke_farbe = 0xFF000000u;
    z.stroke_ref_a = z.stroke_ref_n = 0;
    z.stroke_breite = 1.0;
    z.cap = 0;
    z.join = 0;
    z.miter = 4.0;
    for (double& d : z.striche) d = 0.0;
    z.strich_anzahl = 0;
    z.strich_versatz = 0.0;
    z.fill_deckung = 1.0;
    z.stroke_deckung = 1.0;
    z.deckung = 1.0;
    z.fill_regel = 0;
    z.aktuelle_farbe = 0xFF000000u;
    z.schrift_groesse = 16.0;
    z.anker = 0;
    z.ansicht_b = breite;
    z.ansicht_h = hoehe;
    return z;
}

// On false the target and the depth are unchanged, so schicht_ab must be called only after true;
// otherwise it would close an enclosing layer.
bool schicht_auf(Maler& m) {
    if (m.schicht_tiefe >= SCHICHTEN || m.ziel == nullptr) return false;
    uint64_t d = m.schicht_tiefe;
    int64_t w = m.ziel->width, h = m.ziel->height;
    Canvas& s = m.schichten[d];
    if (!m.schicht_belegt[d]) {
        if (!canvas::canvas_init(s, w, h)) {
            canvas::canvas_new(s);
            return false;
        }
        m.schicht_belegt[d] = 1;
    } else {
        // A canvas kept from an earlier group is wiped, or that group's pixels would be composited
        // again.
        canvas::canvas_clear(s, 0);
    }
    // schicht_ab uses the same x and y in layer and target, so a kept canvas of another size is
    // refused.
    if (s.width != w || s.height != h) return false;
    m.schicht_ziel[d] = m.ziel;
    m.ziel = &s;
    m.schicht_tiefe = d + 1;
    return true;
}

// The target is restored before the opacity is looked at, so a group with opacity 0 or NaN is
// dropped but still closed properly.
void schicht_ab(Maler& m, double deckung) {
    if (m.schicht_tiefe == 0) return;
    uint64_t d = --m.schicht_tiefe;
    Canvas& s = m.schichten[d];
    m.ziel = m.schicht_ziel[d];
    Canvas& t = *m.ziel;
    // Only the target's clip area is scanned, rounded outward: a clip from 2.3 to 7.5 visits
    // columns 2 to 7.
    int64_t x0 = klemmi(0, s.width, canvas::floor_i64(canvas::clip_x0(t)));
    int64_t y0 = klemmi(0, s.height, canvas::floor_i64(canvas::clip_y0(t)));
    int64_t x1 = klemmi(0, s.width, canvas::ceil_i64(canvas::clip_x1(t)));
    int64_t y1 = klemmi(0, s.height, canvas::ceil_i64(canvas::clip_y1(t)));
    if (!(deckung > 0.0)) return;
    for (int64_t y = y0; y < y1; y++) {
        const uint8_t* row = canvas::canvas_row(s, y);
        for (int64_t x = x0; x < x1; x++) {
            const uint8_t* p = row + x * 4;
            uint32_t a = p[3];
            if (a == 0) continue;
            uint32_t col;
            if (a == 255) {
                col = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            } else {
                // Layer bytes are premultiplied, so alpha is divided out before blending. A red
                // byte of 50 at alpha 200 becomes 63.75, stored as 64; the alpha then returns as
                // coverage, 200/255 times deckung.
                double k = double(a) / 255.0;
                col = 0xFF000000u | klemme255(p[0] / k) << 16 | klemme255(p[1] / k) << 8 | klemme255(p[2] / k);
            }
            canvas::canvas_blend(t, x, y, col, double(a) / 255.0 * deckung);
        }
    }
}

// Must match fnv in the header, since results are compared with the N_ constants. With length 0
// nothing is read, which lets name_streu pass a null pointer.
uint32_t streu(const uint8_t* bytes, uint64_t start, uint64_t len) {
    uint32_t h = 0x811C9DC5u;
    for (uint64_t i = 0; i < len; i++) {
        h ^= bytes[start + i];
        h *= 0x01000193u;
    }
    return h;
}

uint32_t name_streu(const Baum& b, uint32_t node) {
    if (xml::knoten_art(b, node) != int32_t(xml::ELEMENT)) return streu(nullptr, 0, 0);
    return streu(xml::baum_pool(b), xml::knoten_name_a(b, node), xml::knoten_name_n(b, node));
}

// Range tests come before the cast, because converting an out-of-range double to uint32_t is
// undefined. NaN fails the first test and gives 0; 63.75 gives 64.
uint32_t klemme255(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v + 0.5);
}

// Entries are node numbers of this document, so the index must be rebuilt before another one is
// searched. The buffer is reused, and doubles from 512 entries when full.
void ids_bauen(Maler& m, const Baum& b) {
    m.ids_n = 0;
    if (m.ids == nullptr) {
        m.ids = static_cast<uint64_t*>(mem::heap_alloc(512 * 8));
        m.ids_cap = m.ids ? 512 : 0;
        if (m.ids == nullptr) return;
    }
    uint64_t n = xml::knoten_anzahl(b);
    const uint8_t* pool = xml::baum_pool(b);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t a, len;
        if (xml::knoten_art(b, uint32_t(i)) != int32_t(xml::ELEMENT)) continue;
        if (!xml::attr_wert(b, uint32_t(i), "id", 2, a, len) || len == 0) continue;
        if (m.ids_n == m.ids_cap) {
            uint64_t cap = m.ids_cap * 2;
            auto* neu = static_cast<uint64_t*>(mem::heap_alloc(cap * 8));
            if (neu == nullptr) {
                // Without the index every lookup scans the tree.
                if (m.ids != nullptr) mem::heap_free(m.ids, m.ids_cap * 8);
                m.ids = nullptr;
                m.ids_n = m.ids_cap = 0;
                return;
            }
            if (m.ids_n) mem::mem_copy(neu, m.ids, m.ids_n * 8);
            if (m.ids != nullptr) mem::heap_free(m.ids, m.ids_cap * 8);
            m.ids = neu;
            m.ids_cap = cap;
        }
        // Hash above, node below: id "svg" on node 5 becomes 0xE7478EA100000005. Sorting thus puts
        // duplicate ids in node order, and the lookup finds the same first element as finde_id.
        m.ids[m.ids_n++] = uint64_t(streu(pool, a, len)) << 32 | i;
    }
    std::sort(m.ids, m.ids + m.ids_n);
}

namespace {

// Equal hashes do not prove equal ids, so the bytes decide.
bool id_gleich(const Baum& b, uint32_t node, const uint8_t* bytes, uint64_t start, uint64_t len) {
    uint64_t a, n;
    if (!xml::attr_wert(b, node, "id", 2, a, n) || n != len) return false;
    return mem::mem_eq(xml::baum_pool(b) + a, bytes + start, len) == 1;
}

}  // namespace

int64_t finde_id(const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len) {
    if (len == 0) return -1;
    uint64_t n = xml::knoten_anzahl(b);
    for (uint64_t i = 0; i < n; i++)
        if (xml::knoten_art(b, uint32_t(i)) == int32_t(xml::ELEMENT) && id_gleich(b, uint32_t(i), bytes, start, len))
            return int64_t(i);
    return -1;
}

int64_t finde_id_m(const Maler* m, const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len) {
    // A null index means a full scan. An index that exists but has no entries is a valid answer
    // and leads to -1.
    if (m == nullptr || m->ids == nullptr) return finde_id(b, bytes, start, len);
    if (len == 0) return -1;
    // With the low half zero the key sorts at or before every entry of that hash, node 0 included,
    // so lower_bound lands on the first; the loop then steps over colliding ids.
    uint64_t key = uint64_t(streu(bytes, start, len)) << 32;
    uint64_t* p = std::lower_bound(m->ids, m->ids + m->ids_n, key);
    for (; p < m->ids + m->ids_n && (*p >> 32) == (key >> 32); p++) {
        auto node = uint32_t(*p & 0xFFFFFFFFu);
        if (id_gleich(b, node, bytes, start, len)) return node;
    }
    return -1;
}

}  // namespace paint
