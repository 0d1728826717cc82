// Text measurement against HarfBuzz: the font set's advances, kerning and emoji ligatures
// compared with hb-shape's shaping of sample text in the installed fonts (expected values in
// tests/data/fonts/hb_*.txt, written by tools/shape_font_samples.py). Deliberate differences are
// listed with their reasons in metrics_oracle_deviations.txt; any other difference fails.
// Prints "N passed, N failed".
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "text/emoji_data.h"
#include "text/metrics.h"

using namespace metrics;

namespace {

// Each helper loads one installed font into its own set, reads the expected rows from a text file
// and compares them with what the measuring functions return. The results flow into one Tally,
// which sorts them into passed, listed deviation or failed, and a shared row counter tells whether
// anything was compared at all. Sizes equal the font's units per em, so answers come out in plain
// font units and can be compared exactly. The data paths are relative, so the working directory
// has to be the one that contains tests/.
const char* DATA = "tests/data/fonts/";

// Keeps the font's bytes beside the set. Members are destroyed in reverse order, so the set goes
// before the bytes it was loaded from.
struct OracleSet {
    std::string bytes;
    std::unique_ptr<FontSet> set{new FontSet};
    bool ok = false;
    explicit OracleSet(const char* path) {
        fontset_new(*set);
        // The && stops at a file that cannot be read, so the loader does not run and ok stays
        // false; callers then return without counting a row.
        ok = read_file(path, bytes) &&
             fontset_load(*set, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Reads face 0 without a check, so it may be called only when ok is true.
    uint32_t upem() const { return set->faces[0].font.upem; }
};

// Expected lines: tab-separated fields, '#' comments.
std::vector<std::vector<std::string>> rows_of(const std::string& name) {
    // A file that cannot be opened gives no rows. A line that ends in a tab gives no empty last
    // field, so a row can be shorter than its neighbours.
    std::vector<std::vector<std::string>> rows;
    std::ifstream f(std::string(DATA) + name);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

struct Tally {
    std::set<std::string> deviations;  // "<file stem> <key>"
    // Listed deviations that really differed in this run; the test prints the others at the end.
    std::set<std::string> used;
    int passed = 0, failed = 0, deviated = 0;
    std::vector<std::string> failures;

    Tally() {
        std::ifstream f("tests/text/metrics_oracle_deviations.txt");
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ss(line);
            std::string stem, key;
            ss >> stem >> key;
            // Only the first two words of a line are used, which leaves the rest free for the
            // reason. A key therefore must not contain a blank.
            deviations.insert(stem + " " + key);
        }
    }
    // A listed deviation excuses a difference but does not demand one: when the values agree, the
    // row counts as passed and the entry stays out of used.
    void check(const std::string& stem, const std::string& key, bool ok, const std::string& detail) {
        std::string id = stem + " " + key;
        if (ok) {
            passed++;
        } else if (deviations.count(id)) {
            deviated++;
            used.insert(id);
        } else {
            failed++;
            // Only the first 400 messages are kept, while failed goes on counting, so the totals
            // stay right.
            if (failures.size() < 400) failures.push_back(id + "  " + detail);
        }
    }
};

// Advances of single code points, and their glyphs, at a size of one em in font units.
void advances(Tally& t, const char* font, const char* file, const char* stem, int* rows_seen) {
    OracleSet s(font);
    if (!s.ok) return;
    FontReq r;
    req_new(r);
    const Font& f = s.set->faces[0].font;
    for (auto& row : rows_of(file)) {
        // Row fields are the code point in hex, the glyph index in decimal and the advance. A
        // malformed number throws and ends the test.
        uint32_t cp = std::stoul(row[0], nullptr, 16), glyph = std::stoul(row[1]);
        double adv = std::stod(row[2]);
        // With the size equal to units per em the scale is 1: 1000 units at 2048 per em give 1000
        // * 2048 / 2048 = 1000.
        double got = fm_advance(s.set.get(), r, cp, s.upem());
        uint32_t g = ttf::font_glyph_for(f, cp);
        // HarfBuzz hides default-ignorable characters behind a zero-width space glyph; measuring
        // gives them no width, so only the width is compared.
        bool ok = fm_ignorable(cp) ? got == adv : g == glyph && got == adv;
        t.check(stem, row[0], ok,
                "glyph " + std::to_string(g) + " advance " + std::to_string(got) + ", expected " + row[1] + " " + row[2]);
        ++*rows_seen;
    }
}

void kerning(Tally& t, const char* font, const char* file, const char* stem, int* rows_seen) {
    OracleSet s(font);
    if (!s.ok) return;
    FontReq r;
    req_new(r);
    for (auto& row : rows_of(file)) {
        uint32_t l = std::stoul(row[0], nullptr, 16), rt = std::stoul(row[1], nullptr, 16);
        double got = fm_kern(s.set.get(), r, l, rt, s.upem());
        // The key joins both code points with a comma, not a blank, so that it stays one word in
        // the deviations list.
        t.check(stem, row[0] + "," + row[1], got == std::stod(row[2]),
                "kerning " + std::to_string(got) + ", expected " + row[2]);
        ++*rows_seen;
    }
}

// An emoji sequence as layout measures it in the colour font: ligatures where the font joins a
// sequence, single glyphs elsewhere; glyphs without advance are not compared.
void emoji(Tally& t, int* rows_seen) {
    OracleSet s("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    if (!s.ok) return;
    FontReq r;
    req_new(r);
    const FontSet* set = s.set.get();
    const Font& f = set->faces[0].font;
    double em = s.upem();
    for (auto& row : rows_of("hb_noto_emoji_sequences.txt")) {
        std::vector<uint32_t> cps;
        std::istringstream ss(row[0]);
        std::string c;
        while (ss >> c) cps.push_back(std::stoul(c, nullptr, 16));
        std::string got;
        for (uint64_t i = 0; i < cps.size();) {
            uint32_t w = fm_pick(set, r, cps[i]), g = 0;
            // k is the number of code points the ligature takes, or 0 for none. The last code
            // point has no partner, so it is not asked about.
            uint64_t k = i + 1 < cps.size() ? fm_emoji_lig(set, w, cps.data() + i, cps.size() - i, &g) : 0;
            double adv;
            if (k >= 2) {
                adv = fm_emoji_lig_adv(*set, w, g, em);
            } else {
                // No ligature starts here, so this code point is measured alone and k becomes 1,
                // which also keeps the loop moving forward.
                g = ttf::font_glyph_for(f, cps[i]);
                adv = fm_ignorable(cps[i]) ? 0 : fm_face_cp_adv(*set, w, cps[i], em);
                k = 1;
            }
            // Builds text such as "12:1200 34:1200", glyph and advance, in the form of the
            // expected field.
            if (adv != 0) got += (got.empty() ? "" : " ") + std::to_string(g) + ":" + std::to_string(int64_t(adv));
            i += k;
        }
        // A row without a second field expects nothing that has a width.
        std::string want = row.size() > 1 ? row[1] : "";
        std::string key = row[0];
        // Turns "1F468 200D" into "1F468_200D", so that the key is one word for the deviations
        // list.
        for (char& ch : key) ch = ch == ' ' ? '_' : ch;
        t.check("hb_noto_emoji_sequences", key, got == want, "got " + got + ", expected " + want);
        ++*rows_seen;
    }
}

}  // namespace

TEST(MetricsOracle, AgainstHbShape) {
    Tally t;
    int rows = 0;
    advances(t, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "hb_dejavu_sans_advances.txt",
             "hb_dejavu_sans_advances", &rows);
    advances(t, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "hb_noto_cjk_advances.txt",
             "hb_noto_cjk_advances", &rows);
    kerning(t, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "hb_dejavu_sans_kerning.txt",
            "hb_dejavu_sans_kerning", &rows);
    kerning(t, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "hb_dejavu_serif_kerning.txt",
            "hb_dejavu_serif_kerning", &rows);
    kerning(t, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "hb_liberation_sans_kerning.txt",
            "hb_liberation_sans_kerning", &rows);
    emoji(t, &rows);
    // One compared row is enough to run the checks; fonts that are not installed simply add none.
    if (rows == 0) GTEST_SKIP() << "the Debian font packages are not installed";
    for (auto& f : t.failures) std::printf("FAIL %s\n", f.c_str());
    std::printf("%d passed, %d failed (%d listed deviations)\n", t.passed, t.failed, t.deviated);
    // Entries that never showed up as a difference are printed but do not fail the test.
    for (auto& d : t.deviations)
        if (!t.used.count(d)) std::printf("listed deviation no longer differs: %s\n", d.c_str());
    EXPECT_EQ(t.failed, 0);
}
