#include "svg/sym.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/canvas.h"

namespace {

// Icon i filled at 24 pixels under the matrix, as coverage rows.
std::vector<double> fuelle(uint64_t i, const Matrix& m) {
    std::vector<double> cells(raster::raster_bytes_needed(24, 24) / 8);
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells.data(), cells.size() * 8);
    EXPECT_TRUE(raster::raster_begin(r, 24, 24, 0, 0));
    sym::sym_an_raster(i, r, m);
    raster::raster_finish(r);
    std::vector<double> out(24 * 24);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) out[y * 24 + x] = raster::raster_cov(r, x, y);
    return out;
}

TEST(Sym, BuildsOnce) {
    Matrix e;
    matrix::mat_eins(e);
    double x0, y0, x1, y1;
    EXPECT_FALSE(sym::sym_grenzen(2, e, x0, y0, x1, y1));
    ASSERT_TRUE(sym::sym_init());
    EXPECT_TRUE(sym::sym_bereit());
    uint64_t verbs = path::pfad_verben(sym::sym_pfad(0));
    EXPECT_GT(verbs, 0u);
    ASSERT_TRUE(sym::sym_init());
    EXPECT_EQ(path::pfad_verben(sym::sym_pfad(0)), verbs);
    for (uint64_t i = 0; i < sym::ICONS; i++) EXPECT_GT(path::pfad_verben(sym::sym_pfad(i)), 0u) << i;
    EXPECT_FALSE(sym::sym_grenzen(13, e, x0, y0, x1, y1));
    ASSERT_TRUE(sym::sym_grenzen(2, e, x0, y0, x1, y1));
    EXPECT_NEAR(x0, 3.536, 1e-9);
    EXPECT_NEAR(x1, 20.464, 1e-9);
    EXPECT_NEAR(y0, 3.1, 1e-9);
    EXPECT_NEAR(y1, 19.2, 1e-9);
    EXPECT_FALSE(sym::teil(0, "M 1 x", 0, 0));
    EXPECT_FALSE(sym::teil(0, "M1 1L2 2", 1, 0));  // parts are added only while the set is built
}

TEST(Sym, CrossAndInformationSign) {
    ASSERT_TRUE(sym::sym_init());
    Matrix e;
    matrix::mat_eins(e);
    std::vector<double> x = fuelle(sym::KREUZ, e);
    EXPECT_GT(x[12 * 24 + 12], 0.99);  // the bars cross in the middle
    EXPECT_GT(x[7 * 24 + 7], 0.99);
    EXPECT_LT(x[8 * 24 + 12], 0.01);  // between the bars
    EXPECT_GT(x[5 * 24 + 5], 0.3);    // a round end reaches past the end point
    EXPECT_LT(x[4 * 24 + 4], 0.05);
    std::vector<double> info = fuelle(sym::INFO, e);
    EXPECT_GT(info[7 * 24 + 12], 0.9);   // the dot around (12, 7)
    EXPECT_LT(info[9 * 24 + 12], 0.2);   // gap between dot and stem
    EXPECT_GT(info[14 * 24 + 12], 0.9);  // the stem
    EXPECT_GT(info[12 * 24 + 3], 0.5);   // the ring
    EXPECT_LT(info[12 * 24 + 7], 0.01);  // inside the ring
}

TEST(Sym, MirroredArrowIsTheBackArrow) {
    ASSERT_TRUE(sym::sym_init());
    Matrix e, spiegel;
    matrix::mat_eins(e);
    matrix::mat_von_sechs(spiegel, -1, 0, 0, 1, 24, 0);
    std::vector<double> vor = fuelle(sym::PFEIL, e), zurueck = fuelle(sym::PFEIL, spiegel);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) EXPECT_NEAR(zurueck[y * 24 + x], vor[y * 24 + 23 - x], 1e-6);
}

}  // namespace
