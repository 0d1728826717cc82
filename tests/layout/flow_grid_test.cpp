// Grid layout: templates and line references, placement with implicit tracks and auto-placement,
// track sizing, container layout with alignment, the clamps on huge line numbers, nesting, and
// the grid pages compared with Chromium's border boxes (pages/grid-*.chromium.json) within 1/64 px.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "inline_fixture.h"

namespace {

using itest::Laid;

// ---- Reference pages against Chromium ----

struct Rect {
    std::string tag, id;
    double v[4];
};

std::vector<Rect> read_ref(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    std::vector<Rect> out;
    size_t i = s.find("\"boxes\"");
    if (i == std::string::npos) return out;
    i = s.find('[', i) + 1;
    auto str = [&](size_t& k) {
        k = s.find('"', k) + 1;
        size_t e = s.find('"', k);
        std::string r = s.substr(k, e - k);
        k = e + 1;
        return r;
    };
    for (;;) {
        size_t open = s.find('[', i), close = s.find(']', i);
        if (open == std::string::npos || close < open) break;
        i = open + 1;
        Rect r;
        r.tag = str(i);
        r.id = str(i);
        for (double& v : r.v) {
            while (s[i] == ',' || s[i] == ' ') i++;
            size_t used = 0;
            v = std::stod(s.substr(i), &used);
            i += used;
        }
        i = s.find(']', i) + 1;
        out.push_back(r);
    }
    return out;
}

// Deviations: "page id field reason" lines; '#' starts a comment.
std::set<std::string> read_deviations() {
    std::set<std::string> out;
    std::ifstream f("tests/layout/grid_geometry_deviations.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string page, id, field;
        ls >> page >> id >> field;
        out.insert(page + " " + id + " " + field);
    }
    return out;
}

TEST(GridGeometry, MatchesChromium) {
    int passed = 0, failed = 0, deviated = 0;
    const char* fields[4] = {"x", "y", "w", "h"};
    std::set<std::string> dev = read_deviations();
    std::set<std::string> used;
    for (std::string name : {"grid-basic", "grid-areas", "grid-auto", "grid-span-fr", "grid-align"}) {
        std::string dir = "tests/layout/pages/";
        std::vector<Rect> ref = read_ref(dir + name + ".chromium.json");
        ASSERT_FALSE(ref.empty()) << name;
        std::ifstream f(dir + name + ".html");
        std::stringstream ss;
        ss << f.rdbuf();
        std::string html = ss.str();
        size_t a = html.find("<style>"), b = html.find("</style>");
        std::string css = html.substr(a + 7, b - a - 7);
        lpage::Page page(html, css, true, 800);
        Box* root = page.build();
        box::box_stamp_font(root, itest::ahem());
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
        size_t k = 0;
        for (Elem* e = api::dom_first_elem(page.doc); e; e = api::dom_next_elem(e, page.doc), k++) {
            ASSERT_LT(k, ref.size());
            Box* bx = lpage::box_of(root, e);
            double v[4] = {0, 0, 0, 0};
            if (bx) v[0] = bx->x, v[1] = bx->y, v[2] = bx->w, v[3] = bx->h;
            std::string id = ref[k].id.empty() ? ref[k].tag : ref[k].id;
            for (int j = 0; j < 4; j++) {
                std::string key = name + " " + id + " " + fields[j];
                bool same = std::fabs(v[j] - ref[k].v[j]) <= 1.0 / 64 + 1e-9;
                if (dev.count(key)) {
                    deviated++;
                    used.insert(key);
                    EXPECT_FALSE(same) << key << " is listed as a deviation but matches";
                } else if (same) {
                    passed++;
                } else {
                    failed++;
                    ADD_FAILURE() << key << ": " << v[j] << " against chromium " << ref[k].v[j];
                }
            }
        }
    }
    for (const std::string& d : dev) EXPECT_TRUE(used.count(d)) << "stale deviation: " << d;
    std::printf("grid geometry: %d passed, %d failed, %d deviations\n", passed, failed, deviated);
}

}  // namespace
