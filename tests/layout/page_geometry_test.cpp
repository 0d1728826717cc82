// Layout against a reference browser: every page of tests/layout/pages/ is laid out with the Ahem
// font under the family "ahem" in an 800 x 600 viewport, and the border box of each of its
// elements is compared with what headless Chromium gave for the same page (tools/chromium_geometry.py,
// stored beside the page as <page>.chromium.json) within 1/64 px. Known differences are listed,
// each with its reason, in page_geometry_deviations.txt; a difference not listed there fails, and
// so does a listed one that no longer occurs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "css/cascade_values.h"
#include "inline_fixture.h"
#include "loading/ua_data.h"

namespace {

const char* const PAGE_DIR = "tests/layout/pages";
const char* const DEVIATIONS = "tests/layout/page_geometry_deviations.txt";

struct Rect {
    std::string tag, id;
    double v[4];
};

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The tool's output: one JSON object a page, {"page": path, "boxes": [[tag, id, x, y, w, h], ...]};
// tags and ids of the pages hold no escapes.
std::vector<Rect> read_ref(const std::string& path) {
    std::string s = slurp(path);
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
            while (i < s.size() && (s[i] == ',' || s[i] == ' ')) i++;
            size_t used = 0;
            v = std::stod(s.substr(i), &used);
            i += used;
        }
        i = s.find(']', i) + 1;
        out.push_back(r);
    }
    return out;
}

// Our border box of an element: a box's own, an inline box's fragments joined, zeros for an
// element without a box (as getBoundingClientRect gives for display: none).
void border_box(Box* b, double* v) {
    v[0] = v[1] = v[2] = v[3] = 0;
    if (b == nullptr) return;
    if (b->kind != box::KIND_INLINE) {
        v[0] = b->x, v[1] = b->y, v[2] = b->w, v[3] = b->h;
        return;
    }
    uint64_t n = gc::vec_len(b->frags);
    if (n == 0) return;
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (uint64_t i = 0; i < n; i++) {
        Frag* f = itest::frag(b->frags, i);
        x0 = std::fmin(x0, f->x), y0 = std::fmin(y0, f->y);
        x1 = std::fmax(x1, f->x + f->w), y1 = std::fmax(y1, f->y + f->h);
    }
    v[0] = x0, v[1] = y0, v[2] = x1 - x0, v[3] = y1 - y0;
}

// Deviation lines: page element-key field(x y w h) reason... ; the key is the element's id, else
// its tag, with "#n" added for the n-th element of a page with the same key (n from 2).
std::map<std::string, std::string> read_deviations() {
    std::map<std::string, std::string> d;  // key -> reason
    std::ifstream f(DEVIATIONS);
    EXPECT_TRUE(f.good()) << DEVIATIONS;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string page, id, field, reason;
        ls >> page >> id >> field;
        std::getline(ls, reason);
        std::string key = page + " " + id + " " + field;
        EXPECT_TRUE(field == "x" || field == "y" || field == "w" || field == "h") << line;
        EXPECT_FALSE(reason.find_first_not_of(' ') == std::string::npos) << "no reason given: " << line;
        EXPECT_FALSE(d.count(key)) << "listed twice: " << line;
        d[key] = reason;
    }
    return d;
}

// The browser's own user-agent sheet, so the pages are styled as the browser styles them, followed
// by the standard's table rules the sheet leaves out on purpose: without them every cell of a table
// page would sit a pixel or two off for a reason that is no fault of table layout (the sheet gives
// every table a 1px outset border, where the standard and Chromium draw one only for the border
// attribute, and has no border spacing or border-box sizing for tables).
std::string browser_ua() {
    Buf b{nullptr, 0, 0};
    tamrel_app::ua_sheet(b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s + " table { border: none; border-spacing: 2px; box-sizing: border-box }";
}

std::vector<std::string> page_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(PAGE_DIR)) {
        std::string f = e.path().filename().string();
        if (e.path().extension() == ".html" && f[0] != '.') names.push_back(f.substr(0, f.size() - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Count {
    int passed = 0, failed = 0, listed = 0;
};

TEST(PageGeometry, EveryPageMatchesChromiumButForListedDeviations) {
    std::map<std::string, std::string> dev = read_deviations();
    std::vector<std::string> names = page_names();
    ASSERT_GE(names.size(), 20u);
    std::set<std::string> seen;
    const char* fields[4] = {"x", "y", "w", "h"};
    Count all;
    const std::string ua = browser_ua();
    for (const std::string& name : names) {
        std::string base = std::string(PAGE_DIR) + "/" + name;
        std::vector<Rect> ref = read_ref(base + ".chromium.json");
        ASSERT_FALSE(ref.empty()) << name << ": no .chromium.json";
        std::string html = slurp(base + ".html");
        // The page helper styles with the sheet it is given, so the page's own <style> goes there.
        size_t a = html.find("<style>"), b = html.find("</style>");
        std::string css = a != std::string::npos && b > a ? html.substr(a + 7, b - a - 7) : "";
        cascade::set_viewport(800, 600);  // what the viewport units read, as the page driver sets it
        lpage::Page page(html, css, true, 800, &ua);
        Box* root = page.build();
        box::box_stamp_font(root, itest::ahem());
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u) << name;
        Count c;
        // TAMREL_GEOMETRY_TREE=<page> prints the page's box tree, to find where a difference starts.
        if (const char* want = std::getenv("TAMREL_GEOMETRY_TREE"); want && name == want)
            std::printf("%s\n", lpage::dump(page.names(), root).c_str());
        std::map<std::string, int> uses;
        size_t k = 0;
        for (Elem* e = api::dom_first_elem(page.doc); e; e = api::dom_next_elem(e, page.doc), k++) {
            ASSERT_LT(k, ref.size()) << name << ": more elements than Chromium saw";
            const Rect& r = ref[k];
            ASSERT_EQ(lpage::tag_of(page.names(), e), r.tag) << name << " element " << k;
            std::string id = r.id.empty() ? r.tag : r.id;
            if (int n = ++uses[id]; n > 1) id += "#" + std::to_string(n);
            double v[4];
            border_box(lpage::box_of(root, e), v);
            for (int j = 0; j < 4; j++) {
                std::string key = name + " " + id + " " + fields[j];
                bool same = std::fabs(v[j] - r.v[j]) <= 1.0 / 64 + 1e-9;
                if (dev.count(key)) {
                    c.listed++;
                    seen.insert(key);
                    if (same) ADD_FAILURE() << "listed deviation no longer occurs: " << key;
                } else if (same) {
                    c.passed++;
                } else {
                    c.failed++;
                    ADD_FAILURE() << key << ": ours " << v[j] << ", Chromium " << r.v[j];
                }
            }
        }
        EXPECT_EQ(k, ref.size()) << name << ": fewer elements than Chromium saw";
        std::printf("  %-22s %3d passed, %d failed, %d listed deviations\n", name.c_str(), c.passed, c.failed,
                    c.listed);
        all.passed += c.passed, all.failed += c.failed, all.listed += c.listed;
    }
    for (const auto& [key, reason] : dev) EXPECT_TRUE(seen.count(key)) << "listed for no element: " << key;
    std::printf("%d passed, %d failed (%d listed deviations)\n", all.passed, all.failed, all.listed);
}

}  // namespace
