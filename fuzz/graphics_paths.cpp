// SVG path data, points lists and transform lists through the path record, the flattener, the
// stroker and the rasteriser. Input: a style byte, a dash byte, then path data, a NUL byte and a
// transform list. Checks that every finished cell is a coverage between 0 and 1 and that the
// path records stay consistent.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/path.h"
#include "graphics/stroke.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

static void check_pfad(const Pfad& p) {
    uint64_t need = 0;
    for (uint64_t i = 0; i < path::pfad_verben(p); i++) {
        uint8_t v = path::pfad_verb(p, i);
        check(v <= VERB_CLOSE);
        need += v == VERB_CLOSE ? 0 : v == VERB_QUAD ? 2 : v == VERB_CUBIC ? 3 : 1;
    }
    check(need == path::pfad_punkte(p) && p.points.len % 16 == 0);
    check(path::pfad_ok(p) == 1);
}

static void check_cells(const Raster& r) {
    for (int64_t y = 0; y < raster::raster_height(r); y++)
        for (int64_t x = 0; x < raster::raster_width(r); x++) {
            double c = raster::raster_cov(r, x, y);
            check(c >= 0 && c <= 1);
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    static Pfad p, flat, outline;
    static Strich style, work;
    static bool init = false;
    static std::vector<double> cells(size_t(raster::raster_bytes_needed(64, 64) / 8));
    static Raster r;
    if (!init) {
        path::pfad_neu(p);
        path::pfad_neu(flat);
        path::pfad_neu(outline);
        stroke::strich_neu(style);
        stroke::strich_neu(work);
        raster::raster_new(r);
        raster::raster_attach(r, cells.data(), cells.size() * 8);
        init = true;
    }
    uint8_t s0 = data[0], s1 = data[1];
    const uint8_t* text = data + 2;
    size_t n = size - 2, split = 0;
    while (split < n && text[split] != 0) split++;
    const uint8_t* list = split < n ? text + split + 1 : text + n;
    size_t list_len = split < n ? n - split - 1 : 0;

    path::pfad_leere(p);
    if (s0 & 0x80) (void)path::zerteile_punkte(p, text, split, s0 & 0x40);
    else (void)path::zerteile_d(p, text, split);
    check_pfad(p);
    Matrix m;
    matrix::zerteile_transform(m, list, list_len);

    // Fill: a window around the path's bounds, at most 64 x 64 cells.
    double x0, y0, x1, y1;
    if (path::pfad_grenzen(p, m, x0, y0, x1, y1)) {
        int64_t w = 64, h = 64;
        if (x1 - x0 < 64 && x1 >= x0) w = int64_t(x1 - x0) + 2;
        if (y1 - y0 < 64 && y1 >= y0) h = int64_t(y1 - y0) + 2;
        double ox = x0 == x0 && x0 > -1e15 && x0 < 1e15 ? x0 : 0, oy = y0 == y0 && y0 > -1e15 && y0 < 1e15 ? y0 : 0;
        if (raster::raster_begin(r, w, h, ox, oy)) {
            path::pfad_an_raster(p, r, m);
            if (s0 & 1) raster::raster_finish_evenodd(r);
            else raster::raster_finish(r);
            check_cells(r);
        }
    }

    // Stroke with a style chosen by the first two bytes, then fill the outline.
    style.width = double((s0 >> 1) & 7) * 0.75;
    style.cap = (s0 >> 4) & 3;
    style.join = (s1 >> 6) & 3;
    style.miter_limit = 1 + (s1 & 7);
    style.dash_count = (s1 >> 3) & 7;
    for (uint64_t i = 0; i < style.dash_count; i++) stroke::strich_setze_striche(style, i, double(i * 3 % 7) * 0.5);
    style.dash_offset = double(s1) - 100;
    double scale = matrix::mat_laengenmass(m);
    path::pfad_glaette(flat, p, scale);
    check_pfad(flat);
    for (uint64_t i = 0; i < path::pfad_verben(flat); i++) check(path::pfad_verb(flat, i) == VERB_MOVE ||
                                                                 path::pfad_verb(flat, i) == VERB_LINE ||
                                                                 path::pfad_verb(flat, i) == VERB_CLOSE);
    if (path::pfad_verben(flat) > 100000) return 0;  // a huge drawing scale: valid, only slow
    stroke::strich_umriss_skala(outline, flat, style, work, scale);
    check_pfad(outline);
    if (raster::raster_begin(r, 64, 64, -8, -8)) {
        path::pfad_an_raster(outline, r, m);
        raster::raster_finish(r);
        check_cells(r);
    }
    return 0;
}
