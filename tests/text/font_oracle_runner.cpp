// Compares the font readers with the expected values that tools/font_oracle.py took from
// fontTools' parse of the installed fonts and from hb-shape (tests/data/fonts/*.txt): character
// mapping, advances and bearings, kerning, ligatures, the colour bitmap strike and its glyphs,
// the control bounding boxes of outlines, hb-shape's kerning of letter pairs and its glyphs of
// emoji sequences. Deliberate differences are listed, with reasons, in
// font_oracle_deviations.txt beside this file.
//
// Usage: font_oracle_runner <deviations file> <expected file>...
// Prints per-kind totals and "N passed, N failed"; exits 1 on any unlisted failure.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/font_test_util.h"
#include "text/otl.h"
#include "text/ttf.h"

namespace {

// The CRC-32 that zlib computes, one bit at a time with the reflected polynomial. No bytes give 0,
// since the start value is inverted at the end.
uint32_t crc32_of(const uint8_t* p, uint64_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < n; i++) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in without a branch.
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct Totals {
    std::map<std::string, std::pair<int, int>> by_kind;  // passed, failed
    int passed = 0, failed = 0, deviations = 0;
};

// Cuts only the last extension: "a.b.txt" gives "a.b". The result must equal the first word of a
// line in the deviations file for that line to apply.
std::string stem_of(const std::string& path) {
    std::string b = base_name(path);
    size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s deviations.txt expected.txt...\n", argv[0]);
        // 2 tells wrong usage apart from 1, which means that checks failed.
        return 2;
    }
    // "<file stem> <kind> <key>  reason..." per line; # starts a comment.
    std::set<std::string> deviations;
    {
        // If this file does not open, the set stays empty and every mismatch counts as a failure.
        std::ifstream dv(argv[1]);
        std::string line;
        while (std::getline(dv, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string stem, kind, key;
            // Only three words are read, and the reason after them is ignored. Keys therefore must
            // not contain blanks, which is why the checks below join their parts with commas.
            ls >> stem >> kind >> key;
            deviations.insert(stem + " " + kind + " " + key);
        }
    }
    Totals t;
    std::vector<uint8_t> scratch(ttf::SCRATCH_FULL);
    for (int a = 2; a < argc; a++) {
        std::ifstream in(argv[a]);
        if (!in) {
            std::printf("%s: cannot be read\n", argv[a]);
            t.failed++;
            continue;
        }
        std::string stem = stem_of(argv[a]);
        // data lives as long as f, so the bytes given to font_init stay valid for every check of
        // this expected file.
        std::string line, font_path, data;
        Font f;
        ttf::font_new(f);
        bool skip = false;
        int fails_here = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string kind;
            ls >> kind;
            // This line has to come before the checks, which all read f.
            if (kind == "font") {
                ls >> font_path;
                if (!read_file(font_path, data)) {
                    std::printf("%s: %s is not installed, skipped\n", stem.c_str(), font_path.c_str());
                    // A font that is absent leaves the totals alone, so the run can still succeed
                    // on a machine without it. One that is present but does not load is a failure.
                    skip = true;
                    break;
                }
                if (!ttf::font_init(f, reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
                    std::printf("%s: %s does not load\n", stem.c_str(), font_path.c_str());
                    t.failed++;
                    skip = true;
                    break;
                }
                continue;
            }
            // Each kind turns its line into three texts, and one comparison after the chain judges
            // them all. key must be spelled as in the deviations file.
            std::string key, want, got;
            if (kind == "glyphs" || kind == "upem") {
                uint32_t v;
                ls >> v;
                key = kind;
                want = std::to_string(v);
                got = std::to_string(kind == "glyphs" ? ttf::font_num_glyphs(f) : ttf::font_upem(f));
            } else if (kind == "c") {
                std::string cp_hex;
                uint32_t g;
                ls >> cp_hex >> g;
                key = cp_hex;
                want = std::to_string(g);
                // Code points are hexadecimal in the expected files and glyph numbers decimal: "c
                // 41 36" looks up 0x41 and wants glyph 36.
                got = std::to_string(ttf::font_glyph_for(f, uint32_t(std::stoul(cp_hex, nullptr, 16))));
            } else if (kind == "a") {
                uint32_t g, adv;
                int32_t lsb;
                ls >> g >> adv >> lsb;
                key = std::to_string(g);
                want = std::to_string(adv) + "/" + std::to_string(lsb);
                got = std::to_string(ttf::font_advance(f, g)) + "/" + std::to_string(ttf::font_lsb(f, g));
            } else if (kind == "k") {
                uint32_t l, r;
                int32_t v;
                ls >> l >> r >> v;
                key = std::to_string(l) + "," + std::to_string(r);
                want = std::to_string(v);
                got = std::to_string(ttf::font_kern(f, l, r));
            } else if (kind == "l") {
                // The run of glyphs ends at "=", then come the ligature glyph and the number of
                // glyphs it replaces. "l liga 73 76 = 500 2" gives the key "liga,73,76" and wants
                // "500/2".
                std::string tag, tok;
                ls >> tag;
                std::vector<uint32_t> run;
                while (ls >> tok && tok != "=") run.push_back(uint32_t(std::stoul(tok)));
                uint32_t lg, n;
                ls >> lg >> n;
                key = tag;
                for (uint32_t g : run) key += "," + std::to_string(g);
                want = std::to_string(lg) + "/" + std::to_string(n);
                uint32_t glig = 0;
                uint64_t comps = 0;
                uint32_t tg = otl::tag4(uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3]));
                // Both outputs are cleared on failure, so no ligature always reads "0/0", whatever
                // the call left in them.
                if (!otl::otl_ligature(f.data, f.len, f.gsub_off, tg, run.data(), run.size(), &glig, &comps)) glig = 0, comps = 0;
                got = std::to_string(glig) + "/" + std::to_string(comps);
            } else if (kind == "h") {
                // hb-shape's kerning of a character pair
                std::string a, b;
                int32_t v;
                ls >> a >> b >> v;
                key = a + "," + b;
                want = std::to_string(v);
                // Unlike "k", which has glyph numbers, this line has characters, so a wrong
                // character mapping can fail it too.
                uint32_t ga = ttf::font_glyph_for(f, uint32_t(std::stoul(a, nullptr, 16)));
                uint32_t gb = ttf::font_glyph_for(f, uint32_t(std::stoul(b, nullptr, 16)));
                got = std::to_string(ttf::font_kern(f, ga, gb));
            } else if (kind == "e") {
                // hb-shape's one glyph for a whole emoji sequence, through the ccmp ligatures
                std::string tok;
                std::vector<uint32_t> run;
                key.clear();
                while (ls >> tok && tok != "=") {
                    run.push_back(ttf::font_glyph_for(f, uint32_t(std::stoul(tok, nullptr, 16))));
                    key += (key.empty() ? "" : ",") + tok;
                }
                uint32_t g;
                ls >> g;
                want = std::to_string(g);
                uint32_t glig = 0;
                uint64_t comps = 0;
                // A ligature counts only if it takes in the whole sequence. One that joins 3
                // glyphs of 5 gives 0, the same as no ligature.
                if (!otl::otl_ligature(f.data, f.len, f.gsub_off, otl::tag4('c', 'c', 'm', 'p'), run.data(), run.size(),
                                       &glig, &comps) ||
                    comps != run.size())
                    glig = 0;
                got = std::to_string(glig);
            } else if (kind == "s") {
                uint32_t ppem;
                ls >> ppem;
                key = "strike";
                want = std::to_string(ppem);
                got = std::to_string(ttf::font_cb_ppem(f));
            } else if (kind == "b") {
                uint32_t g;
                ls >> g;
                key = std::to_string(g);
                std::string rest;
                std::getline(ls, rest);
                // getline leaves the blank that followed the glyph number; it must go because the
                // texts are compared exactly.
                want = rest.substr(rest.find_first_not_of(' '));
                uint64_t off, len;
                int32_t w, h, bx, by;
                if (!ttf::font_cbdt_glyph(f, g, &off, &len, &w, &h, &bx, &by)) {
                    got = "none";
                } else {
                    char buf[96];
                    // The bitmap itself is compared by its length and CRC. The format has to match
                    // the expected file to the character, including the leading zeros of the eight
                    // hex digits.
                    std::snprintf(buf, sizeof buf, "%d %d %d %d %llu %08x", w, h, bx, by, (unsigned long long)len,
                                  crc32_of(f.data + off, len));
                    got = buf;
                }
            } else if (kind == "o") {
                uint32_t g;
                ls >> g;
                key = std::to_string(g);
                std::string rest;
                std::getline(ls, rest);
                want = rest.substr(rest.find_first_not_of(' '));
                fonttest::Collector c;
                bool ok = fonttest::collect(f, g, c, scratch);
                if (!ok) {
                    got = "failed";
                } else if (c.segs.empty()) {
                    got = "empty";
                } else if (want == "empty") {
                    // Any text other than "empty" makes the comparison fail here, and it keeps the
                    // branch below from parsing "empty" as four numbers.
                    got = "drawn";
                } else {
                    double x0, y0, x1, y1, e[4];
                    c.bbox(&x0, &y0, &x1, &y1);
                    std::istringstream ws(want);
                    ws >> e[0] >> e[1] >> e[2] >> e[3];
                    // The collector's y axis runs opposite to the expected one, so the limits
                    // change sign and also places: y0 = -700 and y1 = 10 become -10 and 700.
                    double gotv[4] = {x0, -y1, x1, -y0};
                    bool same = true;
                    for (int i = 0; i < 4; i++) same = same && std::fabs(gotv[i] - e[i]) <= 0.001;
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f %.4f", gotv[0], gotv[1], gotv[2], gotv[3]);
                    // Within the tolerance got takes the expected text itself, so "12" and
                    // "12.0000" do not differ.
                    got = same ? want : buf;
                }
            } else {
                // Lines of an unknown kind are counted nowhere.
                continue;
            }
            bool pass = got == want;
            // The entry is created even when the result is a deviation, so such a group still
            // shows in the summary with zeros.
            auto& k = t.by_kind[stem + " " + kind];
            if (pass) {
                k.first++;
                t.passed++;
            } else if (deviations.count(stem + " " + kind + " " + key)) {
                t.deviations++;
            } else {
                k.second++;
                t.failed++;
                // Prints the first 20 failures of each expected file; later ones are still
                // counted.
                if (++fails_here <= 20)
                    std::printf("FAIL %s %s %s: expected %s, got %s\n", stem.c_str(), kind.c_str(), key.c_str(),
                                want.c_str(), got.c_str());
            }
        }
        (void)skip;
    }
    for (auto& [k, v] : t.by_kind) std::printf("  %-24s %d passed, %d failed\n", k.c_str(), v.first, v.second);
    std::printf("%d passed, %d failed (%d listed deviations)\n", t.passed, t.failed, t.deviations);
    // Listed deviations do not affect the exit code.
    return t.failed ? 1 : 0;
}
