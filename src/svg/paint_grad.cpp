/*
 * Reads gradient elements into a Farbverlauf, works out their colour at a point and pours raster
 * coverage onto the target canvas. verlauf_neu must run before verlauf_lesen, which leaves values
 * alone that the document does not give. For each covered pixel giesse maps the centre through the
 * inverse matrix, derives a position t along the gradient and asks verlauf_farbe for the colour.
 * fenster supplies the clipped pixel window that such a pour works in.
 */
#include "svg/color.h"
#include "svg/paint.h"

namespace paint {

// The geometry defaults are fractions of the bounding box: a linear gradient runs from the left
// edge to the right, a radial one is centred with radius 0.5.
Farbverlauf& verlauf_neu(Farbverlauf& f) {
    f.gefunden = 0;
    f.radial = 0;
    f.x1 = 0.0;
    f.y1 = 0.0;
    f.x2 = 1.0;
    f.y2 = 0.0;
    f.cx = f.cy = f.r = 0.5;
    f.fx = f.fy = 0.5;
    f.objekt_einheiten = 1;
    matrix::mat_eins(f.transform);
    f.spread = 0;
    for (uint64_t i = 0; i < STOPPS_MAX; i++) {
        f.stopp_ort[i] = 0.0;
        f.stopp_farbe[i] = 0;
    }
    f.stopp_anzahl = 0;
    return f;
}

// Appends at stopp_anzahl, so the caller resets the count when stops are to be replaced. Stops
// beyond STOPPS_MAX are ignored.
void stopps_lesen(Farbverlauf& f, const Baum& b, uint32_t node, const Zustand& z) {
    const uint8_t* pool = xml::baum_pool(b);
    for (uint32_t k = xml::knoten_kind(b, node); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
        if (f.stopp_anzahl >= STOPPS_MAX) break;
        if (xml::knoten_art(b, k) != int32_t(xml::ELEMENT) || name_streu(b, k) != N_STOP) continue;
        uint64_t a, n;
        double ort = 0.0;
        if (hole_wert(b, k, "offset", 6, a, n)) {
            bool ok = false;
            ort = laenge_von(pool, a, n, ok, 1.0, z.schrift_groesse);
            if (!ok) ort = 0.0;
        }
        // The negated test also turns NaN into 0.
        if (!(ort > 0.0)) ort = 0.0;
        if (ort > 1.0) ort = 1.0;
        // Positions never decrease, which the search in verlauf_farbe relies on. Offsets 0.6 and
        // then 0.3 are stored as 0.6 and 0.6, giving a hard edge.
        if (f.stopp_anzahl > 0 && ort < f.stopp_ort[f.stopp_anzahl - 1]) ort = f.stopp_ort[f.stopp_anzahl - 1];
        uint32_t farbe = 0xFF000000u;
        if (hole_wert(b, k, "stop-color", 10, a, n)) {
            uint32_t c;
            uint64_t ra, rn;
            // Any result other than a colour value or currentColor leaves the stop opaque black.
            int32_t art = color::lies_farbe(pool, a, n, c, ra, rn);
            if (art == color::FARBE_WERT)
                farbe = c;
            else if (art == color::FARBE_AKTUELL)
                farbe = z.aktuelle_farbe;
        }
        double deck = 1.0;
        if (hole_wert(b, k, "stop-opacity", 12, a, n)) {
            uint64_t pos = a;
            bool ok = false;
            double v = color::lies_zahl_oder_prozent(pool, a + n, pos, ok, 1.0);
            if (ok) deck = !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v;
        }
        // stop-opacity scales the alpha the colour already has: 0.5 on 255 gives 127.5, rounded to
        // 128.
        double al = deck * double(farbe >> 24);
        uint32_t alpha = !(al > 0.0) ? 0 : al + 0.5 >= 255.0 ? 255 : uint32_t(al + 0.5);
        f.stopp_ort[f.stopp_anzahl] = ort;
        f.stopp_farbe[f.stopp_anzahl] = alpha << 24 | (farbe & 0x00FFFFFFu);
        f.stopp_anzahl++;
    }
}

// Reads the referenced gradient first and then lays this element's attributes over it. A node that
// is missing or no gradient leaves f untouched. The depth limit also ends reference circles such
// as A to B to A.
void verlauf_lesen(Farbverlauf& f, const Baum& b, int64_t node, const Zustand& z, uint32_t tiefe, const Maler* m) {
    if (node < 0 || tiefe >= VERLAUF_TIEFE) return;
    auto n = uint32_t(node);
    uint32_t name = name_streu(b, n);
    if (name != N_LINEAR && name != N_RADIAL) return;
    f.gefunden = 1;
    f.radial = name == N_RADIAL;
    const uint8_t* pool = xml::baum_pool(b);
    uint64_t a, len;
    if (xml::attr_wert(b, n, "href", 4, a, len) && len >= 2 && pool[a] == '#') {
        int64_t ziel = finde_id_m(m, b, pool, a + 1, len - 1);
        if (ziel >= 0 && ziel != node) verlauf_lesen(f, b, ziel, z, tiefe + 1, m);
    }
    // The recursion stored the referenced gradient's kind, so this element's own kind is set
    // again.
    f.radial = name == N_RADIAL;
    if (xml::attr_wert(b, n, "gradientUnits", 13, a, len) && wort_ist(pool, a, len, "userSpaceOnUse", 14))
        f.objekt_einheiten = 0;
    if (xml::attr_wert(b, n, "gradientTransform", 17, a, len))
        matrix::zerteile_transform(f.transform, pool + a, len);
    // The two values starting with r are told apart by length: "reflect" has 7 letters, "repeat"
    // has 6.
    if (xml::attr_wert(b, n, "spreadMethod", 12, a, len) && len >= 3 && pool[a] == 'r')
        f.spread = len == 7 ? 1 : 2;
    // Percentages resolve against 1 in bounding-box units and against the viewport in user space:
    // x2="50%" gives 0.5 in the first case, 100 in a viewport 200 wide.
    double bx = 1.0, by = 1.0, br = 1.0;
    if (!f.objekt_einheiten) {
        bx = z.ansicht_b;
        by = z.ansicht_h;
        br = diagonale(bx, by);
    }
    struct Feld {
        const char* name;
        uint64_t n;
        double* ziel;
        int achse;  // 0 x, 1 y, 2 diagonal
    };
    const Feld felder[] = {{"x1", 2, &f.x1, 0}, {"y1", 2, &f.y1, 1}, {"x2", 2, &f.x2, 0}, {"y2", 2, &f.y2, 1},
                           {"cx", 2, &f.cx, 0}, {"cy", 2, &f.cy, 1}, {"r", 1, &f.r, 2},   {"fx", 2, &f.fx, 0},
                           {"fy", 2, &f.fy, 1}};
    bool fx = false, fy = false;
    for (const Feld& fe : felder) {
        if (!xml::attr_wert(b, n, fe.name, fe.n, a, len)) continue;
        bool ok = false;
        double base = fe.achse == 0 ? bx : fe.achse == 1 ? by : br;
        double v = laenge_von(pool, a, len, ok, base, z.schrift_groesse);
        *fe.ziel = ok ? v : 0.0;
        if (fe.ziel == &f.fx) fx = true;
        if (fe.ziel == &f.fy) fy = true;
    }
    // With neither fx nor fy on this element, the focus sits on the centre.
    if (!fx && !fy) {
        f.fx = f.cx;
        f.fy = f.cy;
    }
    for (uint32_t k = xml::knoten_kind(b, n); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
        if (xml::knoten_art(b, k) == int32_t(xml::ELEMENT) && name_streu(b, k) == N_STOP) {
            // Own stops replace inherited ones entirely; without a stop child the inherited list
            // stays.
            f.stopp_anzahl = 0;
            stopps_lesen(f, b, n, z);
            break;
        }
    }
}

uint32_t kanal(uint32_t a, uint32_t b, uint32_t shift, double f) {
    double ca = double((a >> shift) & 255), cb = double((b >> shift) & 255);
    double c = ca + f * (cb - ca);
    if (!(c > 0.0)) return 0;
    if (c >= 255.0) return 255;
    return uint32_t(c + 0.5);
}

// Alpha is interpolated like the colour channels, without premultiplying.
uint32_t mische(uint32_t a, uint32_t b, double f) {
    return kanal(a, b, 24, f) << 24 | kanal(a, b, 16, f) << 16 | kanal(a, b, 8, f) << 8 | kanal(a, b, 0, f);
}

uint32_t verlauf_farbe(double t, const Farbverlauf& f) {
    uint64_t n = f.stopp_anzahl;
    if (n == 0) return 0;
    // Doubles beyond 9e15 have no fractional part, so they are already their own floor.
    auto boden = [](double v) { return v > 9e15 || v < -9e15 ? v : matrix::m_floor(v); };
    if (f.spread == 2) {
        // Repeat keeps the fraction: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        t = t - boden(t);
    } else if (f.spread == 1) {
        // Reflect folds with period 2: 1.25 comes back as 0.75, 2.25 as 0.25.
        double m = t - 2.0 * boden(t / 2.0);
        t = m > 1.0 ? 2.0 - m : m;
    } else {
        if (!(t > 0.0)) t = 0.0;
        if (t > 1.0) t = 1.0;
    }
    if (n == 1 || !(t > f.stopp_ort[0])) return f.stopp_farbe[0];
    if (t >= f.stopp_ort[n - 1]) return f.stopp_farbe[n - 1];
    // Here t lies strictly between the first and last stop. The loop ends at the first stop not
    // below t: with stops at 0, 0.4 and 1, t = 0.7 gives i = 2 and k = 0.5.
    uint64_t i = 1;
    while (i < n - 1 && f.stopp_ort[i] < t) i++;
    double o = f.stopp_ort[i - 1], p = f.stopp_ort[i];
    double k = o < p ? (t - o) / (p - o) : 0.0;
    return mische(f.stopp_farbe[i - 1], f.stopp_farbe[i], k);
}

// Finds the factor s by which the ray from the focus through the point must be stretched to meet
// the circle, and returns 1/s. With focus and centre at 0, radius 10 and point (5, 0), s is 2 and
// t is 0.5.
double radial_t(double gx, double gy, const Farbverlauf& f) {
    double r = f.r;
    if (!(r > 0.0)) return 1.0;
    double fx = f.fx, fy = f.fy;
    double vx = fx - f.cx, vy = fy - f.cy;
    // The hardware square root is correctly rounded, so every build answers the same bits.
    double dist = __builtin_sqrt(vx * vx + vy * vy);
    // Pulling the focus just inside the circle keeps the constant term of the quadratic negative,
    // so the ray has one crossing ahead of it. dist cannot be 0 in this branch, as r is positive.
    if (dist > 0.999 * r) {
        double k = 0.999 * r / dist;
        vx *= k;
        vy *= k;
        fx = f.cx + vx;
        fy = f.cy + vy;
    }
    double dx = gx - fx, dy = gy - fy;
    double u = dx * dx + dy * dy;
    // At the focus itself there is no ray direction, and u would be a zero divisor below.
    if (!(u > 0.0)) return 0.0;
    double A = 2.0 * (dx * vx + dy * vy);
    double B = A * A - 4.0 * u * (vx * vx + vy * vy - r * r);
    if (B < 0.0) return 1.0;
    double s = (-A + __builtin_sqrt(B)) / (2.0 * u);
    if (!(s > 0.0)) return 1.0;
    return 1.0 / s;
}

uint32_t mit_deckung(double deckung, uint32_t farbe) {
    if (deckung >= 1.0) return farbe;
    double a = deckung * double(farbe >> 24);
    uint32_t al = !(a > 0.0) ? 0 : a + 0.5 >= 255.0 ? 255 : uint32_t(a + 0.5);
    return al << 24 | (farbe & 0x00FFFFFFu);
}

namespace {

// Copies the bit pattern with memcpy, since reading a double through an integer pointer would
// break the aliasing rules.
inline uint64_t bits(double v) {
    uint64_t u;
    __builtin_memcpy(&u, &v, 8);
    return u;
}

}  // namespace

// Raster row r and cell i belong to pixel (x0 + i, y0 + r), so the coverage must have been made
// for this same window. With a gradient, farbe contributes only its alpha, as overall opacity.
void giesse(Maler& m, int64_t x0, int64_t y0, int64_t w, int64_t h, uint32_t farbe, const Farbverlauf& f,
            bool verlauf, const Matrix& inv) {
    Canvas& c = *m.ziel;
    if (!verlauf && (farbe >> 24) == 0) return;
    double deck = double(farbe >> 24) / 255.0;
    double K = (f.x2 - f.x1) * (f.x2 - f.x1) + (f.y2 - f.y1) * (f.y2 - f.y1);
    double dx = f.x2 - f.x1, dy = f.y2 - f.y1;
    // Whole pixels inside a plain clip take the integer source-over straight on the pixel word;
    // the rest goes through the checked blend.
    int64_t ix0, iy0, ix1, iy1;
    canvas::clip_inner(c, ix0, iy0, ix1, iy1);
    bool einfach = canvas::clip_simple(c);
    uint64_t direkt = 0;
    for (int64_t r = 0; r < h; r++) {
        if (r % ATEM_ZEILEN == ATEM_ZEILEN - 1) atem_vielleicht(m);
        const double* row = raster::raster_cov_row(m.raster, r);
        int64_t y = y0 + r;
        double py = double(y) + 0.5;
        bool zeile_innen = einfach && y >= iy0 && y < iy1;
        for (int64_t i = 0; i < w; i++) {
            // Finished coverage is never negative, so four cells without a set bit are empty.
            while (i + 4 <= w && (bits(row[i]) | bits(row[i + 1]) | bits(row[i + 2]) | bits(row[i + 3])) == 0) i += 4;
            // The skip loop can run to exactly w, so this must precede the read of row[i].
            if (i >= w) break;
            double cov = row[i];
            if (!(cov > 0.0)) continue;
            if (cov > 1.0) cov = 1.0;
            int64_t x = x0 + i;
            uint32_t col = farbe;
            if (verlauf) {
                double px = double(x) + 0.5;
                double gx = inv.a * px + inv.c * py + inv.e;
                double gy = inv.b * px + inv.d * py + inv.f;
                // For a linear gradient t is the projection onto the gradient vector, divided by
                // its squared length K: from (0, 0) to (10, 0), gx = 2.5 gives 25/100 = 0.25. The
                // test on K avoids dividing by zero when both ends coincide.
                double t;
                if (f.radial)
                    t = radial_t(gx, gy, f);
                else
                    t = K > 0.0 ? ((gx - f.x1) * dx + (gy - f.y1) * dy) / K : 0.0;
                col = mit_deckung(deck, verlauf_farbe(t, f));
            }
            uint32_t a = col >> 24;
            if (a == 0) continue;
            if (zeile_innen && x >= ix0 && x < ix1) {
                // Merges coverage and alpha into one weight. At 0 the pixel is left alone; at 255
                // it is overwritten without being read.
                uint32_t k = canvas::to255(cov * double(a) / 255.0);
                if (k == 0) continue;
                uint8_t* p = c.pixels + (y * c.width + x) * 4;
                canvas::store_px(p, k == 255 ? canvas::opaque_word(col) : canvas::over_t(canvas::load_px(p), col, k));
                direkt++;
            } else {
                // Alpha is already part of the coverage argument, so the colour goes in opaque;
                // otherwise it would count twice.
                canvas::canvas_blend(c, x, y, col | 0xFF000000u, cov * double(a) / 255.0);
            }
        }
    }
    // Reports the directly written pixels in one call after the loops; those sent through
    // canvas_blend are not in direkt.
    canvas::px_add_blend(direkt);
}

// Widens the box by a pixel on each side, cuts it to the clip and rounds outward: 10.4 to 20.2 on
// an unclipped canvas 100 wide gives x = 9 and w = 13. The outputs are written only when the
// result is true.
bool fenster(const Maler& m, int64_t& x, int64_t& y, int64_t& w, int64_t& h, double x0, double y0, double x1,
             double y1) {
    const Canvas& c = *m.ziel;
    x0 -= 1.0;
    y0 -= 1.0;
    x1 += 1.0;
    y1 += 1.0;
    double cx0 = canvas::clip_x0(c), cy0 = canvas::clip_y0(c), cx1 = canvas::clip_x1(c), cy1 = canvas::clip_y1(c);
    if (cx0 > x0) x0 = cx0;
    if (cy0 > y0) y0 = cy0;
    if (cx1 < x1) x1 = cx1;
    if (cy1 < y1) y1 = cy1;
    // NaN becomes 0, and huge values pass through for klemmi to limit. A box whose bounds are all
    // NaN therefore collapses to nothing and returns false.
    auto unten = [](double v) { return v != v ? 0.0 : (v > 9e15 || v < -9e15) ? v : matrix::m_floor(v); };
    auto oben = [](double v) { return v != v ? 0.0 : (v > 9e15 || v < -9e15) ? v : matrix::m_ceil(v); };
    int64_t l = klemmi(0, c.width, unten(x0));
    int64_t t = klemmi(0, c.height, unten(y0));
    int64_t r = klemmi(0, c.width, oben(x1));
    int64_t bo = klemmi(0, c.height, oben(y1));
    if (l >= r || t >= bo) return false;
    x = l;
    y = t;
    w = r - l;
    h = bo - t;
    return true;
}

}  // namespace paint
