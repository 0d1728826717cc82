/*
 * Builds the icon paths once and hands them out for drawing and measuring. sym_init allocates the
 * block, then sends each row of TEILE through teil, which parses the path data and appends it to
 * its icon, either as it stands or as a stroked outline. The scratch in bank exists only during
 * that build. sym_an_raster and sym_grenzen refuse to work until the ready flag is set at its end.
 */
#include "svg/sym.h"

#include "foundation/mem.h"
#include "graphics/stroke.h"

namespace sym {

namespace {

// The set: icon paths in one block of system memory, kept for the life of the process.
Pfad* icons = nullptr;
// Set as the last step of sym_init and never cleared.
uint32_t bereit = 0;

// Scratch of one build.
struct Werkbank {
    // gelesen is in grid units; the other three are at WORK times the grid.
    Pfad gelesen, skaliert, glatt, umriss;
    Strich stil, arbeit;
};
// Points to a local of sym_init during the build and is null otherwise, so teil returns false at
// other times.
Werkbank* bank = nullptr;

// One part of an icon. Rows with the same icon number add up to one path: icon 8 is made of an
// outline, a line and a filled dot.
struct Teil {
    uint8_t icon;
    double breite;  // 0: filled
    int32_t cap;
    const char* d;
};

constexpr Teil TEILE[] = {
    {0, 2.5, 1, "M4.9 12L18.0 12"},
    {0, 2.5, 1, "M11.9 5.9L18.0 12L11.9 18.1"},
    {1, 2.1, 1, "M12 3.1L14.263 8.885L20.464 9.25L15.662 13.19L17.231 19.2L12 15.85L6.769 19.2L8.338 13.19L3.536 9.25L9.737 8.885Z"},
    {2, 0, 0, "M12 3.1L14.263 8.885L20.464 9.25L15.662 13.19L17.231 19.2L12 15.85L6.769 19.2L8.338 13.19L3.536 9.25L9.737 8.885Z"},
    {3, 2.3, 1, "M12 3.4L12 14.6"},
    {3, 2.3, 1, "M6.6 9.4L12 15L17.4 9.4"},
    {3, 2.3, 1, "M4.4 20.2L19.6 20.2"},
    {4, 2.1, 0, "M20.9 12C20.9 16.915 16.915 20.9 12 20.9C7.085 20.9 3.1 16.915 3.1 12C3.1 7.085 7.085 3.1 12 3.1C16.915 3.1 20.9 7.085 20.9 12Z"},
    {4, 0, 0, "M13.3 7C13.3 7.718 12.718 8.3 12 8.3C11.282 8.3 10.7 7.718 10.7 7C10.7 6.282 11.282 5.7 12 5.7C12.718 5.7 13.3 6.282 13.3 7Z"},
    {4, 2.1, 1, "M12 10.7L12 17.4"},
    {5, 2.3, 0, "M20.4 12A8.4 8.4 0 1 1 17.399 5.565"},
    {5, 0, 0, "M20.923 8.522L19.521 3.037L15.278 8.093Z"},
    {6, 2.2, 0, "M16.7 10.2C16.7 13.79 13.79 16.7 10.2 16.7C6.61 16.7 3.7 13.79 3.7 10.2C3.7 6.61 6.61 3.7 10.2 3.7C13.79 3.7 16.7 6.61 16.7 10.2Z"},
    {6, 2.6, 1, "M15.0 15.0L20.2 20.2"},
    {7, 2.1, 0, "M7.9 10.6A4.1 4.1 0 0 1 16.1 10.6"},
    {7, 0, 0, "M7.2 10.6L16.8 10.6C17.63 10.6 18.3 11.27 18.3 12.1L18.3 19.3C18.3 20.13 17.63 20.8 16.8 20.8L7.2 20.8C6.37 20.8 5.7 20.13 5.7 19.3L5.7 12.1C5.7 11.27 6.37 10.6 7.2 10.6Z"},
    {8, 2.3, 1, "M12 3.2L21.8 20.4L2.2 20.4Z"},
    {8, 2.2, 1, "M12 9.4L12 14.8"},
    {8, 0, 0, "M13.15 17.5C13.15 18.135 12.635 18.65 12 18.65C11.365 18.65 10.85 18.135 10.85 17.5C10.85 16.865 11.365 16.35 12 16.35C12.635 16.35 13.15 16.865 13.15 17.5Z"},
    {9, 2.3, 1, "M12 5.0L12 19.0"},
    {9, 2.3, 1, "M5.0 12L19.0 12"},
    {10, 2.3, 1, "M6.1 6.1L17.9 17.9"},
    {10, 2.3, 1, "M17.9 6.1L6.1 17.9"},
    {11, 0, 0, "M13.85 4.3C13.85 5.322 13.022 6.15 12 6.15C10.978 6.15 10.15 5.322 10.15 4.3C10.15 3.278 10.978 2.45 12 2.45C13.022 2.45 13.85 3.278 13.85 4.3Z"},
    {11, 0, 0, "M13.85 12C13.85 13.022 13.022 13.85 12 13.85C10.978 13.85 10.15 13.022 10.15 12C10.15 10.978 10.978 10.15 12 10.15C13.022 10.15 13.85 10.978 13.85 12Z"},
    {11, 0, 0, "M13.85 19.7C13.85 20.722 13.022 21.55 12 21.55C10.978 21.55 10.15 20.722 10.15 19.7C10.15 18.678 10.978 17.85 12 17.85C13.022 17.85 13.85 18.678 13.85 19.7Z"},
    {12, 2.0, 0, "M8 4L16 4A4 4 0 0 1 20 8L20 16A4 4 0 0 1 16 20L8 20A4 4 0 0 1 4 16L4 8A4 4 0 0 1 8 4Z"},
};
// A row added to or taken from the table has to be counted here too, or the build stops.
static_assert(sizeof(TEILE) / sizeof(TEILE[0]) == 27);
// sym_init allocates BLOCK bytes whatever the number of icons, so the records must fit into them.
static_assert(sizeof(Pfad) * ICONS <= BLOCK);

}  // namespace

bool teil(uint64_t icon, const char* data, double breite, int32_t cap) {
    if (icons == nullptr || bank == nullptr || icon >= ICONS) return false;
    Werkbank& w = *bank;
    uint64_t n = 0;
    while (data[n] != 0) n++;
    path::pfad_leere(w.gelesen);
    if (!path::zerteile_d(w.gelesen, reinterpret_cast<const uint8_t*>(data), n)) return false;
    Matrix m;
    // The negated test sends NaN to the filled branch as well.
    if (!(breite > 0.0)) {
        path::pfad_anhaenge(icons[icon], w.gelesen, matrix::mat_eins(m));
        return true;
    }
    // Path and width are enlarged by the same factor and the outline is shrunk back: a width of
    // 2.5 is stroked at 20 units and ends as 2.5 on the grid.
    path::pfad_leere(w.skaliert);
    path::pfad_anhaenge(w.skaliert, w.gelesen, matrix::mat_von_sechs(m, WORK, 0, 0, WORK, 0, 0));
    path::pfad_glaette(w.glatt, w.skaliert, 1.0);
    // stil is reused from part to part, so the fields a stroke depends on are set anew each time.
    w.stil.width = breite * WORK;
    w.stil.cap = cap;
    w.stil.join = JOIN_ROUND;
    w.stil.miter_limit = 4.0;
    w.stil.dash_count = 0;
    stroke::strich_umriss(w.umriss, w.glatt, w.stil, w.arbeit);
    path::pfad_anhaenge(icons[icon], w.umriss, matrix::mat_von_sechs(m, 1.0 / WORK, 0, 0, 1.0 / WORK, 0, 0));
    return true;
}

// Later calls return at once. After a failed allocation nothing is marked ready, so a later call
// tries again.
bool sym_init() {
    if (bereit) return true;
    if (icons == nullptr) {
        icons = static_cast<Pfad*>(mem::heap_alloc(BLOCK));
        if (icons == nullptr) return false;
    }
    // teil appends to these records, so each must be a valid empty path before the first row runs.
    for (uint64_t i = 0; i < ICONS; i++) path::pfad_neu(icons[i]);
    Werkbank w;
    path::pfad_neu(w.gelesen);
    path::pfad_neu(w.skaliert);
    path::pfad_neu(w.glatt);
    path::pfad_neu(w.umriss);
    stroke::strich_neu(w.stil);
    stroke::strich_neu(w.arbeit);
    bank = &w;
    for (const Teil& t : TEILE) (void)teil(t.icon, t.d, t.breite, t.cap);  // a part that fails is left out
    // The scratch is a local about to be freed, so the pointer must not outlive it.
    bank = nullptr;
    path::pfad_frei(w.gelesen);
    path::pfad_frei(w.skaliert);
    path::pfad_frei(w.glatt);
    path::pfad_frei(w.umriss);
    stroke::strich_frei(w.stil);
    stroke::strich_frei(w.arbeit);
    bereit = 1;
    return true;
}

bool sym_bereit() { return bereit != 0; }

// An index out of range gives icon 0. Readiness is not checked here, so sym_init must have
// succeeded before.
const Pfad& sym_pfad(uint64_t i) { return icons[i < ICONS ? i : 0]; }

void sym_an_raster(uint64_t i, Raster& r, const Matrix& m) {
    if (!bereit || i >= ICONS) return;
    path::pfad_an_raster(icons[i], r, m);
}

// False for a set not ready or an index out of range, with the four outputs left as they were.
bool sym_grenzen(uint64_t i, const Matrix& m, double& x0, double& y0, double& x1, double& y1) {
    if (!bereit || i >= ICONS) return false;
    return path::pfad_grenzen(icons[i], m, x0, y0, x1, y1);
}

}  // namespace sym
