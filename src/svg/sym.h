// The interface's icon set: thirteen icons on a 24-unit grid, built once from SVG path data.
// Filled parts are taken as written, line parts are stroked into outlines when the set is
// built, so every icon is one path to fill with the nonzero rule at any size.
#pragma once
#include <cstdint>

#include "graphics/matrix.h"
#include "graphics/path.h"
#include "graphics/raster.h"

namespace sym {

constexpr uint64_t ICONS = 13;
constexpr uint64_t BLOCK = 4096;   // the icon paths' memory
constexpr double WORK = 8.0;       // lines are stroked at this multiple of the grid

// Icon numbers.
constexpr uint64_t PFEIL = 0;        // arrow right: forward; mirrored: back
constexpr uint64_t STERN = 1;        // star outline
constexpr uint64_t STERN_VOLL = 2;   // filled star
constexpr uint64_t LADEN = 3;        // download
constexpr uint64_t INFO = 4;         // information sign
constexpr uint64_t NEU_LADEN = 5;    // reload
constexpr uint64_t LUPE = 6;         // magnifier
constexpr uint64_t SCHLOSS = 7;      // padlock
constexpr uint64_t WARNUNG = 8;      // warning triangle
constexpr uint64_t PLUS = 9;         // new tab
constexpr uint64_t KREUZ = 10;       // close tab
constexpr uint64_t PUNKTE = 11;      // main menu
constexpr uint64_t QUADRAT = 12;     // rounded square

[[nodiscard]] bool sym_init();
bool sym_bereit();
// The icon's path; i below ICONS and the set ready.
const Pfad& sym_pfad(uint64_t i);
void sym_an_raster(uint64_t i, Raster& r, const Matrix& m);
bool sym_grenzen(uint64_t i, const Matrix& m, double& x0, double& y0, double& x1, double& y1);
// Adds one part to icon i: filled for a width of 0 or less, else stroked with round joins and
// the cap (0 butt, 1 round). False when the path data do not parse.
bool teil(uint64_t icon, const char* data, double breite, int32_t cap);

}  // namespace sym
