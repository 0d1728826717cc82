// Inline formatting against a reference browser: the border box of every element of the inline
// pages in tests/layout/pages/, compared with what headless Chromium gave for the same pages
// (tools/chromium_geometry.py, stored beside each page as <page>.chromium.json) within 1/64 px. The known
// differences are listed, each with its reason, in inline_geometry_deviations.txt; a difference
// not listed there fails, and so does a listed one that no longer occurs.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "inline_fixture.h"

namespace {

struct Rect {
    std::string tag, id;
    double v[4];
};

struct RefPage {
    std::string path;
    std::vector<Rect> boxes;
};

// The tool's output: one JSON object a page, {"page": path, "boxes": [[tag, id, x, y, w, h], ...]}.
std::string json_string(const std::string& s, size_t& i) {
    std::string out;
    i = s.find('"', i) + 1;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') i++;
        out += s[i++];
    }
    i++;
    return out;
}

double json_number(const std::string& s, size_t& i) {
    while (i < s.size() && (s[i] == ',' || s[i] == ' ')) i++;
    size_t used = 0;
    double v = std::stod(s.substr(i), &used);
    i += used;
    return v;
}

const char* const PAGES[] = {"inline-text", "line-height", "text-align", "white-space", "inline-block"};

std::vector<RefPage> read_refs() {
    std::vector<RefPage> pages;
    for (const char* name : PAGES) {
        std::ifstream f(std::string("tests/layout/pages/") + name + ".chromium.json");
        std::string line;
        std::getline(f, line);
        EXPECT_FALSE(line.empty()) << name;
        RefPage p;
        p.path = std::string("tests/layout/pages/") + name + ".html";
        size_t i = line.find("\"boxes\"");
        i = line.find('[', i + 7) + 1;
        for (;;) {
            size_t open = line.find('[', i), close = line.find(']', i);
            if (open == std::string::npos || close < open) break;
            i = open + 1;
            Rect r;
            r.tag = json_string(line, i);
            r.id = json_string(line, i);
            for (double& v : r.v) v = json_number(line, i);
            i = line.find(']', i) + 1;
            p.boxes.push_back(r);
        }
        pages.push_back(p);
    }
    return pages;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Our border box of an element: a block's own, an inline box's fragments joined, nothing (zeros)
// for an element without a box.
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

// Deviation lines: page-name element-id field(x y w h) reason...
std::set<std::string> read_deviations() {
    std::set<std::string> out;
    std::ifstream f("tests/layout/inline_geometry_deviations.txt");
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

TEST(InlineGeometry, MatchesChromiumButForListedDeviations) {
    std::vector<RefPage> refs = read_refs();
    ASSERT_EQ(refs.size(), 5u);
    std::set<std::string> deviations = read_deviations();
    std::set<std::string> seen;
    const char* fields[4] = {"x", "y", "w", "h"};
    int passed = 0, failed = 0;
    for (const RefPage& ref : refs) {
        std::string html = slurp(ref.path);
        ASSERT_FALSE(html.empty()) << ref.path;
        std::string name = ref.path.substr(ref.path.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        // The page helper styles with the sheet it is given, so the page's own <style> goes there.
        size_t a = html.find("<style>"), b = html.find("</style>");
        std::string css = a != std::string::npos && b > a ? html.substr(a + 7, b - a - 7) : "";
        lpage::Page page(html, css, true, 800);
        Box* root = page.build();
        box::box_stamp_font(root, itest::ahem());
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
        size_t k = 0;
        for (Elem* e = api::dom_first_elem(page.doc); e; e = api::dom_next_elem(e, page.doc), k++) {
            ASSERT_LT(k, ref.boxes.size()) << name;
            const Rect& r = ref.boxes[k];
            ASSERT_EQ(lpage::tag_of(page.names(), e), r.tag) << name;
            double v[4];
            border_box(lpage::box_of(root, e), v);
            for (int j = 0; j < 4; j++) {
                std::string key = name + " " + (r.id.empty() ? r.tag : r.id) + " " + fields[j];
                bool same = std::fabs(v[j] - r.v[j]) <= 1.0 / 64 + 1e-9;
                if (same) {
                    passed++;
                } else if (deviations.count(key)) {
                    seen.insert(key);
                } else {
                    failed++;
                    ADD_FAILURE() << key << ": ours " << v[j] << ", Chromium " << r.v[j];
                }
            }
        }
    }
    for (const std::string& d : deviations) EXPECT_TRUE(seen.count(d)) << "listed deviation gone: " << d;
    std::printf("%d passed, %d failed, %zu listed deviations\n", passed, failed, seen.size());
}

}  // namespace
