// Renders shapes, arcs, SVG path data, transform lists and strokes with the 2D core and with
// cairo (a reference only; it is never linked into tamrel) into 8-bit masks and compares them.
// The cairo side is drawn from its own calls wherever it has them (rectangles, arcs, transforms,
// a small interpreter of SVG path data below), so both the geometry and the coverage are checked.
// Ends with "N passed, N failed"; fails when any case differs beyond the tolerance, except the
// deliberate deviations named (one case name a line, # comments) in the file given with
// --deviations.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/path.h"
#include "graphics/stroke.h"

namespace {

// Rasters and cairo surfaces share this window, and masks are W * H bytes without padding, so two
// masks can be compared index by index.
constexpr int W = 96, H = 96;

// Coverage may differ by the reference's own sampling and curve tolerance: per pixel at most
// MAX_DIFF of 255, on average at most MEAN_DIFF.
constexpr int MAX_DIFF = 40;
// Over 9216 pixels one pixel off by 40 adds about 0.004 to the mean, so the mean reacts to small
// errors spread along many edges that the per-pixel limit lets through.
constexpr double MEAN_DIFF = 1.0;

using Mask = std::vector<uint8_t>;

// Scales coverage to a byte with rounding, so 0.5 becomes 128. The raster must already be
// finished, since this reads final coverage.
Mask from_raster(Raster& r) {
    Mask m(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) m[y * W + x] = uint8_t(std::lround(raster::raster_cov(r, x, y) * 255));
    return m;
}

// The raster steps depend on their order: attach memory, begin the window, add the path under the
// matrix, finish with a fill rule, then read. The cells live only in this call, so the result is
// copied out before returning.
Mask ours_fill(const Pfad& p, const Matrix& m, bool evenodd) {
    std::vector<double> cells(raster::raster_bytes_needed(W, H) / 8);
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells.data(), cells.size() * 8);
    // A refused window gives an empty mask, which then shows up as a difference in the comparison
    // instead of ending the program.
    if (!raster::raster_begin(r, W, H, 0, 0)) return Mask(W * H);
    path::pfad_an_raster(p, r, m);
    // The fill rule is applied when finishing; the path is added in the same way for both.
    if (evenodd) raster::raster_finish_evenodd(r);
    else raster::raster_finish(r);
    return from_raster(r);
}

// The defaults are those of SVG: width 1, butt caps, miter joins and a miter limit of 4. An empty
// dash list means a solid line.
struct StrokeStyle {
    double width = 1;
    int32_t cap = CAP_BUTT, join = JOIN_MITER;
    double miter = 4;
    std::vector<double> dashes;
    double offset = 0;
};

// As the SVG renderer strokes: flatten with the drawing scale, outline in user units, fill the
// outline under the matrix with the nonzero rule.
Mask ours_stroke(const Pfad& p, const Matrix& m, const StrokeStyle& st) {
    Pfad flat, outline;
    path::pfad_neu(flat);
    path::pfad_neu(outline);
    // The outliner takes two stroke objects, the style itself and a second one to work with. Both
    // are freed below, as are the two paths.
    Strich style, work;
    stroke::strich_neu(style);
    stroke::strich_neu(work);
    style.width = st.width;
    style.cap = st.cap;
    style.join = st.join;
    style.miter_limit = st.miter;
    // The lengths are stored one by one and the count is set afterwards, so it covers entries that
    // have been filled in.
    for (size_t i = 0; i < st.dashes.size(); i++) stroke::strich_setze_striche(style, i, st.dashes[i]);
    style.dash_count = st.dashes.size();
    style.dash_offset = st.offset;
    double scale = matrix::mat_laengenmass(m);
    // Flattening needs a positive scale, so a matrix with length measure 0, or one that is not a
    // number, uses 1 here. The outliner is given the measured value as it is.
    path::pfad_glaette(flat, p, scale > 0 ? scale : 1);
    stroke::strich_umriss_skala(outline, flat, style, work, scale);
    // The outline overlaps itself at joins and tight curves; the even-odd rule would punch holes
    // there. Applying the matrix at this point also distorts the pen along with the shape, as
    // cairo does when it strokes under a transform.
    Mask out = ours_fill(outline, m, false);
    stroke::strich_frei(style);
    stroke::strich_frei(work);
    path::pfad_frei(flat);
    path::pfad_frei(outline);
    return out;
}

// A new A8 surface starts at zero and cairo's default source is opaque black, so whatever draw
// paints leaves its coverage in the alpha bytes.
Mask cairo_mask(const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_surface_flush(s);
    Mask m(W * H);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Copies W bytes a row and steps by cairo's stride, which drops any padding from the mask.
    for (int y = 0; y < H; y++) std::memcpy(&m[y * W], data + y * stride, W);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return m;
}

// SVG endpoint arc through cairo's own arcs (the conversion of the SVG implementation notes,
// computed with the platform's maths).
void ref_arc(cairo_t* cr, double x1, double y1, double rx, double ry, double phi_deg, bool large,
             bool sweep, double x2, double y2) {
    // SVG leaves out an arc whose ends coincide. Past this point the half chord is not zero, which
    // the divisions below need.
    if (x1 == x2 && y1 == y2) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius turns the arc into a straight line in SVG, and it would also divide by zero
    // further down.
    if (rx == 0 || ry == 0) {
        cairo_line_to(cr, x2, y2);
        return;
    }
    double phi = phi_deg * M_PI / 180, c = std::cos(phi), s = std::sin(phi);
    double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin. The
    // start is (xp, yp) and the end is (-xp, -yp).
    double xp = c * dx + s * dy, yp = -s * dx + c * dy;
    double lam = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    // A value above 1 means that the radii cannot span the chord, so both grow by the same factor
    // until the chord is a diameter. From (90, 10) to (10, 90) with radius 5, lam is 64 + 64 =
    // 128, and 5 * sqrt(128) is about 56.6, half the distance between the points.
    if (lam > 1) {
        rx *= std::sqrt(lam);
        ry *= std::sqrt(lam);
    }
    double num = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
    double den = rx * rx * yp * yp + ry * ry * xp * xp;
    // After growing, num should be 0 but rounding can leave it slightly negative, and its square
    // root would then not be a number.
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two centres fit the same chord and radii. Equal flags select the one on the other side.
    if (large == sweep) k = -k;
    double cxp = k * rx * yp / ry, cyp = -k * ry * xp / rx;
    double cx = c * cxp - s * cyp + (x1 + x2) / 2, cy = s * cxp + c * cyp + (y1 + y2) / 2;
    // Dividing by the radii measures the angles on a unit circle, which is what the scaled cairo
    // arc below expects.
    double t1 = std::atan2((yp - cyp) / ry, (xp - cxp) / rx);
    double t2 = std::atan2((-yp - cyp) / ry, (-xp - cxp) / rx);
    double dt = t2 - t1;
    // The plain difference may run the wrong way round. From 170 to -170 degrees with a positive
    // sweep it is -340, and adding 360 gives the intended 20.
    if (sweep && dt < 0) dt += 2 * M_PI;
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    // cairo transforms points as they are added to the path. Restoring afterwards keeps the
    // ellipse in place while the unit-circle scale cannot distort a later stroke.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, phi);
    cairo_scale(cr, rx, ry);
    // Both calls first draw a line from the current point to the start of the arc. The two points
    // coincide here, so the path gains no visible edge.
    if (sweep) cairo_arc(cr, 0, 0, 1, t1, t1 + dt);
    else cairo_arc_negative(cr, 0, 0, 1, t1, t1 + dt);
    cairo_restore(cr);
}

// A small SVG path-data interpreter driving cairo: whitespace and comma separated numbers, flags
// as single digits, all commands, implicit repetition.
void ref_svg(cairo_t* cr, const char* d) {
    const char* p = d;
    char cmd = 0;
    // In pairs: the current point, the start of the subpath, the last cubic control point and the
    // last quadratic control point.
    double cx = 0, cy = 0, sx = 0, sy = 0, lcx = 0, lcy = 0, lqx = 0, lqy = 0;
    char prev = 0;
    auto skip = [&] { while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t') p++; };
    // strtod stops where the number ends, so "-20" directly after another number needs no
    // separator. The interpreter is meant for well-formed data such as the strings in this
    // program.
    auto num = [&] {
        skip();
        char* end;
        double v = std::strtod(p, &end);
        p = end;
        return v;
    };
    // Takes exactly one character, so a flag may be followed by the next value without a
    // separator.
    auto flag = [&] {
        skip();
        return *p++ == '1';
    };
    for (;;) {
        skip();
        if (!*p) return;
        // Without a new letter the last command repeats with fresh numbers: "l30 0 0 30 -30 0"
        // draws three lines.
        if (std::isalpha(uint8_t(*p))) cmd = *p++;
        bool rel = std::islower(uint8_t(cmd));
        // The base is the current point for a lower-case command and zero for an upper-case one,
        // so each coordinate below can add it without a further test.
        double bx = rel ? cx : 0, by = rel ? cy : 0;
        char k = char(std::tolower(uint8_t(cmd)));
        double nqx = 0, nqy = 0;
        switch (k) {
        // Further pairs after a move are lines in SVG, so the remembered command becomes l or L.
        case 'm': cx = sx = num() + bx; cy = sy = num() + by; cairo_move_to(cr, cx, cy); cmd = rel ? 'l' : 'L'; break;
        case 'l': cx = num() + bx; cy = num() + by; cairo_line_to(cr, cx, cy); break;
        case 'h': cx = num() + bx; cairo_line_to(cr, cx, cy); break;
        case 'v': cy = num() + by; cairo_line_to(cr, cx, cy); break;
        case 'c': case 's': {
            double x1, y1;
            if (k == 'c') { x1 = num() + bx; y1 = num() + by; }
            else if (prev == 'c' || prev == 's') { x1 = 2 * cx - lcx; y1 = 2 * cy - lcy; }
            else { x1 = cx; y1 = cy; }
            // Stored in absolute coordinates, so that a following S can mirror it. After "C 20 10,
            // 40 10, 50 80" the mirrored control point is 2 * 50 - 40 = 60 and 2 * 80 - 10 = 150.
            lcx = num() + bx; lcy = num() + by;
            double x = num() + bx, y = num() + by;
            cairo_curve_to(cr, x1, y1, lcx, lcy, x, y);
            cx = x; cy = y;
            break;
        }
        // For "Q30,0 50,50 T90,50" the T has no control point of its own and mirrors (30, 0) about
        // (50, 50), which gives (70, 100). Without a preceding Q or T the current point is used
        // instead.
        case 'q': case 't': {
            if (k == 'q') { nqx = num() + bx; nqy = num() + by; }
            else if (prev == 'q' || prev == 't') { nqx = 2 * cx - lqx; nqy = 2 * cy - lqy; }
            else { nqx = cx; nqy = cy; }
            double x = num() + bx, y = num() + by;
            // cairo has cubic curves only. The same curve results when each cubic control point
            // lies two thirds of the way from an end to the quadratic one: from (10, 50) towards
            // (30, 0) that is about (23.3, 16.7).
            cairo_curve_to(cr, cx + 2.0 / 3 * (nqx - cx), cy + 2.0 / 3 * (nqy - cy), x + 2.0 / 3 * (nqx - x),
                           y + 2.0 / 3 * (nqy - y), x, y);
            // Saved for T as well as Q, so a chain of T commands keeps mirroring the previous
            // control point.
            lqx = nqx; lqy = nqy; cx = x; cy = y;
            break;
        }
        case 'a': {
            // Declarators are evaluated from left to right, which keeps the numbers in reading
            // order; num() calls as arguments of one function call could run in any order. Radii
            // and rotation take no base, even for a lower-case command.
            double rx = num(), ry = num(), rot = num();
            bool large = flag(), sw = flag();
            double x = num() + bx, y = num() + by;
            ref_arc(cr, cx, cy, rx, ry, rot, large, sw, x, y);
            cx = x; cy = y;
            break;
        }
        // Closing returns the current point to the start of the subpath. In "m5 5 ... z m40 40"
        // the second square therefore begins at (45, 45).
        case 'z': cairo_close_path(cr); cx = sx; cy = sy; break;
        // A letter without a case ends the reading and leaves the path as built so far.
        default: return;
        }
        // Kept in lower case, so the mirroring tests accept absolute and relative commands alike.
        prev = k;
    }
}

int passed = 0, failed = 0, deviating = 0;
std::set<std::string> deviations;

// Judges one case by its worst pixel and its mean, and adds it to one of the three totals.
void compare(const std::string& name, const Mask& ours, const Mask& ref) {
    int maxd = 0;
    size_t at = 0;
    double sum = 0, ink = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        int d = std::abs(int(ours[i]) - int(ref[i]));
        // Has to come before maxd is updated, or d would never be larger and the position would
        // stay at 0.
        if (d > maxd) at = i;
        maxd = std::max(maxd, d);
        sum += d;
        // A blank reference fails the case, so two empty masks cannot count as agreement.
        ink += ref[i];
    }
    double mean = sum / double(ours.size());
    bool ok = maxd <= MAX_DIFF && mean <= MEAN_DIFF && ink > 0;
    bool listed = deviations.count(name) != 0;
    if (ok) passed++;
    else if (listed) deviating++;
    else failed++;
    std::printf("%-44s %s  max %3d  mean %.3f\n", name.c_str(), ok ? "ok  " : listed ? "DEV " : "FAIL", maxd,
                mean);
    if (ok && listed) std::printf("  (listed as a deviation but agrees now)\n");
    if (!ok) {
        // Undoes y * W + x: index 970 is column 10 of row 10.
        int x = int(at % W), y = int(at / W);
        std::printf("  worst at (%d, %d):\n", x, y);
        // Prints up to five rows of seven pixels around the worst one as ours/reference, cut at
        // the mask's edges.
        for (int yy = std::max(0, y - 2); yy <= std::min(H - 1, y + 2); yy++) {
            std::printf("   ");
            for (int xx = std::max(0, x - 3); xx <= std::min(W - 1, x + 3); xx++)
                std::printf(" %3d/%3d", ours[yy * W + xx], ref[yy * W + xx]);
            std::printf("\n");
        }
    }
}

Matrix ident() { return Matrix{1, 0, 0, 1, 0, 0}; }

void check_shapes() {
    struct Case {
        const char* name;
        std::function<void(Pfad&)> ours;
        std::function<void(cairo_t*)> ref;
    } cases[] = {
        {"rectangle, fractional edges", [](Pfad& p) { path::pfad_rechteck(p, 10.3, 12.7, 50.5, 33.25); },
         [](cairo_t* cr) { cairo_rectangle(cr, 10.3, 12.7, 50.5, 33.25); }},
        {"circle r 30", [](Pfad& p) { path::pfad_kreis(p, 48, 48, 30); },
         [](cairo_t* cr) { cairo_arc(cr, 48, 48, 30, 0, 2 * M_PI); }},
        {"circle r 3.5", [](Pfad& p) { path::pfad_kreis(p, 20.5, 30.25, 3.5); },
         [](cairo_t* cr) { cairo_arc(cr, 20.5, 30.25, 3.5, 0, 2 * M_PI); }},
        {"ellipse 40 x 15", [](Pfad& p) { path::pfad_ellipse(p, 48, 40, 40, 15); },
         [](cairo_t* cr) {
             // cairo has no ellipse call, so a unit circle is drawn under a scale of the two
             // radii. The fill comes after the restore and is not affected by it.
             cairo_save(cr);
             cairo_translate(cr, 48, 40);
             cairo_scale(cr, 40, 15);
             cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
             cairo_restore(cr);
         }},
        {"rounded rectangle", [](Pfad& p) { path::pfad_rund_rechteck(p, 8, 8, 80, 60, 20, 12); },
         [](cairo_t* cr) {
             double x = 8, y = 8, w = 80, h = 60, rx = 20, ry = 12;
             cairo_save(cr);
             cairo_new_sub_path(cr);
             // Draws a quarter of an ellipse around one corner centre. The straight sides need no
             // calls, because cairo_arc joins the current point to the start of its arc.
             auto corner = [&](double cx, double cy, double a) {
                 cairo_save(cr);
                 cairo_translate(cr, cx, cy);
                 cairo_scale(cr, rx, ry);
                 cairo_arc(cr, 0, 0, 1, a, a + M_PI / 2);
                 cairo_restore(cr);
             };
             // Runs clockwise on a surface whose y axis points down: top right from -90 degrees,
             // then bottom right, bottom left and top left. The first centre is (8 + 80 - 20, 8 +
             // 12) = (68, 20).
             corner(x + w - rx, y + ry, -M_PI / 2);
             corner(x + w - rx, y + h - ry, 0);
             corner(x + rx, y + h - ry, M_PI / 2);
             corner(x + rx, y + ry, M_PI);
             cairo_close_path(cr);
             cairo_restore(cr);
         }},
        {"arc, centre form, 250 degrees", [](Pfad& p) {
             path::pfad_zug(p, 48, 48);
             // The line ends where the arc starts, at about (78.3, 65.5), so the sector closes
             // without a gap. m_cos and m_sin take degrees.
             path::pfad_linie(p, 48 + 35 * matrix::m_cos(30), 48 + 35 * matrix::m_sin(30));
             // The last two values are start and sweep, while cairo wants start and end, hence 30
             // + 250 = 280 in the reference.
             path::pfad_bogen_mitte(p, 48, 48, 35, 35, 0, 30, 250);
             path::pfad_zu(p);
         },
         [](cairo_t* cr) {
             cairo_move_to(cr, 48, 48);
             cairo_arc(cr, 48, 48, 35, 30 * M_PI / 180, 280 * M_PI / 180);
             cairo_close_path(cr);
         }},
        {"arc, negative sweep, rotated ellipse", [](Pfad& p) {
             path::pfad_zug(p, 48, 48);
             // The arc begins at angle 0 of an ellipse turned by 30 degrees, so its first point is
             // 40 units along the turned axis, at about (82.6, 68).
             path::pfad_linie(p, 48 + 40 * matrix::m_cos(30), 48 + 40 * matrix::m_sin(30));
             path::pfad_bogen_mitte(p, 48, 48, 40, 20, 30, 0, -200);
             path::pfad_zu(p);
         },
         [](cairo_t* cr) {
             cairo_move_to(cr, 48, 48);
             cairo_save(cr);
             cairo_translate(cr, 48, 48);
             cairo_rotate(cr, M_PI / 6);
             cairo_scale(cr, 40, 20);
             cairo_arc_negative(cr, 0, 0, 1, 0, -200 * M_PI / 180);
             cairo_restore(cr);
             cairo_close_path(cr);
         }},
    };
    for (auto& c : cases) {
        Pfad p;
        path::pfad_neu(p);
        c.ours(p);
        Mask a = ours_fill(p, ident(), false);
        Mask b = cairo_mask([&](cairo_t* cr) {
            c.ref(cr);
            cairo_fill(cr);
        });
        compare(std::string("shape: ") + c.name, a, b);
        path::pfad_frei(p);
    }
}

// The text itself becomes part of the case name, so editing a path also changes the name a
// deviations file must use.
const char* const SVG_PATHS[] = {
    "M10 10 L80 15 L60 85 Z",
    "M10,50 Q30,0 50,50 T90,50 L90 90 L10 90 z",
    "M10 80 C 20 10, 40 10, 50 80 S 80 150, 90 20 V 90 H 10 Z",
    "M20 48 A28 28 0 1 1 76 48 A28 28 0 1 1 20 48 Z",
    "M10 70 a30 20 30 0 1 60 -20 l10 30 z",
    "M10 10 h70 v70 h-70 z M30 30 v30 h30 v-30 z",  // a hole under even-odd, wound the other way
    "m5 5 l30 0 0 30 -30 0 z m40 40 l40 0 0 40 -40 0 z",
    "M48 10 L85 80 L10 35 L86 35 L11 80 Z",  // the star: its centre differs between the rules
    "M10 90 A40 60 -20 0 0 90 10 A5 5 0 0 1 10 90",  // a tiny radius grows to fit
};

void check_svg_paths() {
    for (const char* d : SVG_PATHS) {
        // Each path is filled under both rules, and both masks must match the reference drawn with
        // the same rule.
        for (int eo = 0; eo < 2; eo++) {
            Pfad p;
            path::pfad_neu(p);
            int64_t ok = path::zerteile_d(p, reinterpret_cast<const uint8_t*>(d), std::strlen(d));
            Mask a = ours_fill(p, ident(), eo);
            Mask b = cairo_mask([&](cairo_t* cr) {
                ref_svg(cr, d);
                cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            });
            // Unreadable data counts as a failure of its own. The comparison still runs, so such a
            // path can add two to the total.
            if (!ok) {
                failed++;
                std::printf("path data not read: %s\n", d);
            }
            compare(std::string(eo ? "svg even-odd: " : "svg nonzero: ") + d, a, b);
            path::pfad_frei(p);
        }
    }
}

// Runs each transform list through our parser and repeats it as cairo calls in the same order. In
// both, the last entry acts on a point first: under "translate(20,10) scale(1.5)" the point (20,
// 20) becomes (30, 30) and then (50, 40).
void check_transforms() {
    struct Case {
        const char* list;
        std::function<void(cairo_t*)> ref;
    } cases[] = {
        {"translate(20,10) scale(1.5)", [](cairo_t* cr) { cairo_translate(cr, 20, 10); cairo_scale(cr, 1.5, 1.5); }},
        {"rotate(30 48 48)", [](cairo_t* cr) {
             // A rotation about a point is written out: move the centre to the origin, rotate, and
             // move back.
             cairo_translate(cr, 48, 48);
             cairo_rotate(cr, M_PI / 6);
             cairo_translate(cr, -48, -48);
         }},
        {"skewX(20) translate(-10)", [](cairo_t* cr) {
             cairo_matrix_t m;
             // cairo takes the values as xx, yx, xy, yy, x0, y0, the order of SVG's matrix(). For
             // skewX the tangent goes third, so x gains tan(20) * y; for skewY it goes second.
             cairo_matrix_init(&m, 1, 0, std::tan(20 * M_PI / 180), 1, 0, 0);
             cairo_transform(cr, &m);
             cairo_translate(cr, -10, 0);
         }},
        {"skewY(-15),scale(0.8 1.2)", [](cairo_t* cr) {
             cairo_matrix_t m;
             cairo_matrix_init(&m, 1, std::tan(-15 * M_PI / 180), 0, 1, 0, 0);
             cairo_transform(cr, &m);
             cairo_scale(cr, 0.8, 1.2);
         }},
        {"matrix(0.9 0.3 -0.2 1.1 12 -4) rotate(-10)", [](cairo_t* cr) {
             cairo_matrix_t m;
             cairo_matrix_init(&m, 0.9, 0.3, -0.2, 1.1, 12, -4);
             cairo_transform(cr, &m);
             cairo_rotate(cr, -10 * M_PI / 180);
         }},
    };
    const char* shape = "M20 20 L70 25 Q80 60 50 70 C30 80 20 60 25 50 Z";
    for (auto& c : cases) {
        Matrix m;
        matrix::zerteile_transform(m, reinterpret_cast<const uint8_t*>(c.list), std::strlen(c.list));
        Pfad p;
        path::pfad_neu(p);
        (void)path::zerteile_d(p, reinterpret_cast<const uint8_t*>(shape), std::strlen(shape));
        Mask a = ours_fill(p, m, false);
        Mask b = cairo_mask([&](cairo_t* cr) {
            c.ref(cr);
            ref_svg(cr, shape);
            // The path is already in device space, so resetting the matrix does not move the fill.
            cairo_identity_matrix(cr);
            cairo_fill(cr);
        });
        compare(std::string("transform: ") + c.list, a, b);
        // A stroke under the same list: the width scales with the matrix on both sides.
        StrokeStyle st;
        st.width = 3;
        st.join = JOIN_ROUND;
        Mask sa = ours_stroke(p, m, st);
        // Here the matrix stays in force until the stroke, because cairo shapes the pen by the
        // matrix current at that moment. Resetting it would give an unscaled line of width 3.
        Mask sb = cairo_mask([&](cairo_t* cr) {
            c.ref(cr);
            ref_svg(cr, shape);
            cairo_set_line_width(cr, 3);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        });
        compare(std::string("transformed stroke: ") + c.list, sa, sb);
        path::pfad_frei(p);
    }
}

void check_strokes() {
    // The two sharp angles straddle the miter rule, which compares 1 / sin(half angle) with the
    // limit. The peak at (48, 10) gives 79.6 / 38, about 2.1, which is over the limit of 2 and is
    // cut to a bevel; the one at (48, 40) gives about 1.45, well under 10, and keeps its point.
    struct Case {
        const char* name;
        const char* d;
        // Values are width, cap, join, miter limit, dashes and offset. An odd dash list repeats
        // with the roles swapped: 8, 3, 2 runs as 8 on, 3 off, 2 on, 8 off, 3 on, 2 off. The
        // offset of 4 starts inside the first dash, leaving 4 units of it.
        StrokeStyle st;
    } cases[] = {
        {"butt caps, miter joins", "M10 80 L30 20 L50 70 L70 15 L88 60", {4, CAP_BUTT, JOIN_MITER, 4, {}, 0}},
        {"square caps, bevel joins", "M10 80 L30 20 L50 70 L70 15 L88 60", {5, CAP_SQUARE, JOIN_BEVEL, 4, {}, 0}},
        {"round caps, round joins", "M10 80 L30 20 L50 70 L70 15 L88 60", {6, CAP_ROUND, JOIN_ROUND, 4, {}, 0}},
        {"sharp angle, miter limit cut", "M10 80 L48 10 L86 80", {6, CAP_BUTT, JOIN_MITER, 2, {}, 0}},
        {"sharp angle, miter kept", "M10 80 L48 40 L86 80", {4, CAP_BUTT, JOIN_MITER, 10, {}, 0}},
        {"closed square", "M20 20 H76 V76 H20 Z", {6, CAP_BUTT, JOIN_MITER, 4, {}, 0}},
        {"circle outline", "M78 48 A30 30 0 1 1 18 48 A30 30 0 1 1 78 48 Z", {2.5, CAP_BUTT, JOIN_MITER, 4, {}, 0}},
        {"curves, thin", "M10 50 C30 -10 60 110 88 50 Q70 90 40 80", {1, CAP_BUTT, JOIN_MITER, 4, {}, 0}},
        {"dashes 10 5", "M10 20 L88 20 L88 80 L10 80", {4, CAP_BUTT, JOIN_MITER, 4, {10, 5}, 0}},
        {"dashes odd list, offset", "M10 20 L88 20 L88 80 L10 80", {3, CAP_BUTT, JOIN_BEVEL, 4, {8, 3, 2}, 4}},
        {"dashes with round caps", "M10 50 C30 -10 60 110 88 50", {4, CAP_ROUND, JOIN_ROUND, 4, {6, 8}, 0}},
        {"dashes on a closed path", "M20 20 H76 V76 H20 Z", {4, CAP_SQUARE, JOIN_MITER, 4, {12, 6}, 3}},
    };
    // Indexed by the cap and join values of a StrokeStyle, so the entries must stay in the order
    // butt, round, square and miter, round, bevel.
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    for (auto& c : cases) {
        Pfad p;
        path::pfad_neu(p);
        (void)path::zerteile_d(p, reinterpret_cast<const uint8_t*>(c.d), std::strlen(c.d));
        Mask a = ours_stroke(p, ident(), c.st);
        Mask b = cairo_mask([&](cairo_t* cr) {
            ref_svg(cr, c.d);
            cairo_set_line_width(cr, c.st.width);
            cairo_set_line_cap(cr, caps[c.st.cap]);
            cairo_set_line_join(cr, joins[c.st.join]);
            cairo_set_miter_limit(cr, c.st.miter);
            // Skipped for an empty list, which leaves the new context on its solid line.
            if (!c.st.dashes.empty()) cairo_set_dash(cr, c.st.dashes.data(), int(c.st.dashes.size()), c.st.offset);
            cairo_stroke(cr);
        });
        compare(std::string("stroke: ") + c.name, a, b);
        path::pfad_frei(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The option is honoured only in the form of exactly two arguments. Otherwise no deviation is
    // known and each mismatch fails the run.
    if (argc == 3 && std::string(argv[1]) == "--deviations") {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') deviations.insert(line);
    }
    check_shapes();
    check_svg_paths();
    check_transforms();
    check_strokes();
    // Releases cairo's caches for leak checkers. By now each context and surface has been
    // destroyed inside cairo_mask, which the call requires.
    cairo_debug_reset_static_data();
    std::printf("%d passed, %d failed (%d listed deviations)\n", passed, failed, deviating);
    // Path data that could not be read is included in failed and so makes the exit code 1; listed
    // deviations leave it at 0.
    return failed == 0 ? 0 : 1;
}
