// Reftests of the CSS working group's suites: each test page and the pages it links with
// <link rel="match"> or rel="mismatch" are rendered at 800 x 600 and their pixels compared.
//
//   reftest_runner [--deviations=FILE[,FILE...]]... [--write-deviations=FILE] [--root=DIR]
//                  [--jobs=N] [--timeout=SEC] [--dump=DIR] [--list-skips] [--fail-unchecked] PATH...
//   reftest_runner --picture=OUT.ppm [--size=WxH] PAGE
//
// The second form renders one page as the runner does (Ahem, linked sheets, images) into a PPM
// image, for tools/chromium_picture.py.
//
// PATH is a test file or a folder searched for tests. A test passes when it matches at least one
// of its match references (exactly, or within its <meta name="fuzzy"> allowance) and differs
// from every mismatch reference. Tests that need what a batch render cannot have are skipped:
// a script element, the flags dom, interact, paged, animated, http or speech, a GIF image
// anywhere in the test, its references or their linked sheets (GIF is not decoded), or a
// reference that is a picture file rather than a page. Every other image runs: PNG, BMP, ICO,
// JPEG, WebP and SVG files, data: URLs, inline svg; a missing or undecodable file shows broken,
// as in the browser.
//
// The page loads as the browser loads a local page: its linked sheets through the sheet loader
// (tamrel_app::hole_stile), the images the laid-out page lists through the image loader
// (tamrel_app::hole_bilder), then a relayout and the paint. The one harness step: Ahem is added
// to the page's font set under the family "ahem" (the browser loads no web fonts).
//
// Work runs in forked worker processes that inherit the font set loaded once by the parent;
// the parent hands out one test at a time and kills a worker that runs past the time limit (the
// test fails as timed out) or replaces one that died (the test fails as crashed).
//
// Deviations files list the tests expected to fail, one per line: the path below --root
// (default tests/data/csswg), two spaces, the reason, which begins with its kind ("deliberate:",
// "not built:", "suite:", "fault:" or "unchecked:"). Several files may be given (--deviations=
// repeated or a comma list); a test may be listed in one of them only. An unlisted failure and
// a listed test that passes or is skipped both fail the run; the summary counts the entries by
// kind and names the unchecked ones (with --fail-unchecked, an unchecked entry fails the run
// too). --write-deviations=FILE writes FILE anew with the current failures that no other
// deviations file lists, keeping the listed reasons and marking new ones "unchecked:" with a
// guess. --dump=DIR writes, for each failing test, its picture, its reference's and their
// difference (differing pixels red); the failure message gives the count of differing pixels
// and the box around them.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "css/cascade_values.h"
#include "encoding/transcode.h"
#include "foundation/mem.h"
#include "paint/painter.h"
#include "html/node.h"
#include "loading/images.h"
#include "image/png.h"
#include "page/hit.h"
#include "page/page.h"
#include "page/page_update.h"
#include "foundation/gc.h"
#include "net/url.h"
#include "loading/page_fonts.h"
#include "loading/stile.h"
#include "loading/bilder.h"
#include "loading/ua_data.h"
#include "text/metrics.h"

namespace {

int W = 800;  // the reftest size; --picture may set another
int H = 600;

// ---- Files and paths

bool read_file(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

std::string dir_of(const std::string& p) {
    size_t k = p.rfind('/');
    return k == std::string::npos ? std::string(".") : p.substr(0, k);
}

// a/b/../c -> a/c; ./ dropped.
std::string normal(const std::string& p) {
    std::vector<std::string> parts;
    size_t i = 0;
    bool abs = !p.empty() && p[0] == '/';
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string s = p.substr(i, j - i);
        if (s == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!abs) parts.push_back(s);
        } else if (!s.empty() && s != ".") {
            parts.push_back(s);
        }
        i = j + 1;
    }
    std::string out = abs ? "/" : "";
    for (size_t k = 0; k < parts.size(); k++) out += (k ? "/" : "") + parts[k];
    return out;
}

// A link's address as a file path beside the page; query and fragment dropped. Empty for
// addresses that are not local.
std::string resolve(const std::string& page, std::string href) {
    size_t q = href.find_first_of("?#");
    if (q != std::string::npos) href.resize(q);
    if (href.empty() || href.find("://") != std::string::npos || href.rfind("data:", 0) == 0) return "";
    if (href[0] == '/') return "";  // server-root addresses: no server here
    return normal(dir_of(page) + "/" + href);
}

bool is_page_name(const std::string& n) {
    auto ends = [&](const char* e) {
        size_t k = std::strlen(e);
        return n.size() > k && lower(n.substr(n.size() - k)) == e;
    };
    return ends(".htm") || ends(".html") || ends(".xht") || ends(".xhtml");
}

void walk(const std::string& path, std::vector<std::string>& out) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) {
        out.push_back(normal(path));
        return;
    }
    if (!S_ISDIR(st.st_mode)) return;
    DIR* d = opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string p = path + "/" + n;
        struct stat s2;
        if (stat(p.c_str(), &s2) != 0) continue;
        if (S_ISDIR(s2.st_mode)) walk(p, out);
        else if (is_page_name(n)) out.push_back(normal(p));
    }
}

// ---- Tags

struct Tag {
    std::string name;
    std::map<std::string, std::string> attrs;  // names lowered; the first of a name wins
};

// The start tags of a page (comments skipped), attribute values in any quoting.
std::vector<Tag> scan_tags(const std::string& s) {
    std::vector<Tag> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        size_t lt = s.find('<', i);
        if (lt == std::string::npos) break;
        if (s.compare(lt, 4, "<!--") == 0) {
            size_t e = s.find("-->", lt + 4);
            i = e == std::string::npos ? n : e + 3;
            continue;
        }
        i = lt + 1;
        size_t k = i;
        while (k < n && (std::isalnum(uint8_t(s[k])) || s[k] == '-')) k++;
        if (k == i || !std::isalpha(uint8_t(s[i]))) continue;
        Tag t;
        t.name = lower(s.substr(i, k - i));
        while (k < n && s[k] != '>') {
            while (k < n && (std::isspace(uint8_t(s[k])) || s[k] == '/')) k++;
            if (k >= n || s[k] == '>') break;
            size_t a = k;
            while (k < n && !std::isspace(uint8_t(s[k])) && s[k] != '=' && s[k] != '>' && s[k] != '/') k++;
            if (k == a) {
                k++;
                continue;
            }
            std::string an = lower(s.substr(a, k - a)), av;
            while (k < n && std::isspace(uint8_t(s[k]))) k++;
            if (k < n && s[k] == '=') {
                k++;
                while (k < n && std::isspace(uint8_t(s[k]))) k++;
                if (k < n && (s[k] == '"' || s[k] == '\'')) {
                    char q = s[k++];
                    size_t e = s.find(q, k);
                    if (e == std::string::npos) e = n;
                    av = s.substr(k, e - k);
                    k = e + 1;
                } else {
                    size_t v = k;
                    while (k < n && !std::isspace(uint8_t(s[k])) && s[k] != '>') k++;
                    av = s.substr(v, k - v);
                }
            }
            t.attrs.emplace(an, av);
        }
        i = k;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    for (char c : s + " ") {
        if (std::isspace(uint8_t(c)) || c == ',') {
            if (!w.empty()) out.push_back(lower(w));
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

bool has_word(const std::string& list, const char* w) {
    for (const std::string& x : words(list))
        if (x == w) return true;
    return false;
}

std::string attr(const Tag& t, const char* name) {
    auto it = t.attrs.find(name);
    return it == t.attrs.end() ? "" : it->second;
}

// ---- Fuzzy allowances

struct Range {
    long lo = 0, hi = 0;
};
struct Fuzzy {
    std::string ref;  // resolved reference path; empty: every reference
    Range diff, pixels;
};

bool parse_range(std::string s, const char* name, Range& r) {
    size_t eq = s.find('=');
    if (eq != std::string::npos) {
        std::string n = lower(s.substr(0, eq));
        while (!n.empty() && std::isspace(uint8_t(n.back()))) n.pop_back();
        while (!n.empty() && std::isspace(uint8_t(n[0]))) n.erase(0, 1);
        if (n != lower(name)) return false;
        s = s.substr(eq + 1);
    }
    char* end = nullptr;
    long a = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) return false;
    while (*end == ' ') end++;
    if (*end == '-') {
        const char* b = end + 1;
        long c = std::strtol(b, &end, 10);
        if (end == b) return false;
        r = {a, c};
    } else {
        r = {a, a};
    }
    return true;
}

// [url:]range;range with ranges [name=][lo-]hi.
bool parse_fuzzy(const std::string& page, std::string content, Fuzzy& f) {
    size_t semi = content.find(';');
    if (semi == std::string::npos) return false;
    size_t colon = content.rfind(':', semi);
    if (colon != std::string::npos) {
        std::string url = content.substr(0, colon);
        while (!url.empty() && std::isspace(uint8_t(url.back()))) url.pop_back();
        f.ref = resolve(page, url);
        content = content.substr(colon + 1);
        semi = content.find(';');
    }
    return parse_range(content.substr(0, semi), "maxDifference", f.diff) &&
           parse_range(content.substr(semi + 1), "totalPixels", f.pixels);
}

// ---- Tests

struct Ref {
    std::string path;
    bool match;
};
struct Test {
    std::string path, key, folder;
    std::vector<Ref> refs;
    std::vector<Fuzzy> fuzzy;
    std::string skip;  // reason, or empty
};

const char* const SKIP_FLAGS[] = {"dom", "interact", "paged", "animated", "http", "speech"};

// The addresses of a sheet text's url() values outside @import, @font-face sources and cursor.
std::vector<std::string> css_image_urls(const std::string& text) {
    std::vector<std::string> out;
    std::string s = lower(text);
    for (size_t i = s.find("url("); i != std::string::npos; i = s.find("url(", i + 4)) {
        size_t b = i;
        while (b > 0 && s[b - 1] != ';' && s[b - 1] != '{' && s[b - 1] != '}' && s[b - 1] != '"' && s[b - 1] != '\'')
            b--;
        std::string before = s.substr(b, i - b);
        if (before.find("@import") != std::string::npos || before.find("src") != std::string::npos ||
            before.find("cursor") != std::string::npos || before.find("behavior") != std::string::npos)
            continue;
        size_t a = i + 4, e = text.find(')', a);
        if (e == std::string::npos) e = text.size();
        std::string u = text.substr(a, e - a);
        while (!u.empty() && (u.front() == ' ' || u.front() == '"' || u.front() == '\'')) u.erase(0, 1);
        while (!u.empty() && (u.back() == ' ' || u.back() == '"' || u.back() == '\'')) u.pop_back();
        out.push_back(u);
    }
    return out;
}

bool image_ext(const std::string& p) {
    std::string l = lower(p);
    for (const char* e : {".png", ".gif", ".jpg", ".jpeg", ".svg", ".bmp", ".ico", ".webp"})
        if (l.size() >= std::strlen(e) && l.compare(l.size() - std::strlen(e), std::strlen(e), e) == 0) return true;
    return false;
}

// The sheets a page links, as paths.
std::vector<std::string> linked_sheets(const std::string& page, const std::vector<Tag>& tags) {
    std::vector<std::string> out;
    for (const Tag& t : tags) {
        if (t.name != "link") continue;
        std::string rel = attr(t, "rel");
        if (!has_word(rel, "stylesheet") || has_word(rel, "alternate")) continue;
        std::string p = resolve(page, attr(t, "href"));
        if (!p.empty()) out.push_back(p);
    }
    return out;
}

// Why the image at an address (relative to the file `base`) keeps a test from running here, or
// empty. Every format the store decodes runs; so does an image that is missing or undecodable on
// purpose (the page shows it broken, as a browser does). GIF is not decoded.
std::string image_skip(const std::string& base, const std::string& href) {
    std::string bytes;
    std::string h = href;
    while (!h.empty() && uint8_t(h.front()) <= 0x20) h.erase(0, 1);
    if (lower(h).rfind("data:", 0) == 0) {
        Buf out{};
        if (images::data_url_bytes(reinterpret_cast<const uint8_t*>(h.data()), h.size(), out))
            bytes.assign(reinterpret_cast<const char*>(out.ptr), out.len);
        mem::buf_free(out);
    } else {
        std::string p = resolve(base, h);
        if (!p.empty()) (void)read_file(p, bytes);
    }
    if (bytes.size() >= 6 && bytes.compare(0, 4, "GIF8") == 0) return "GIF is not decoded";
    return "";
}

std::string first_word(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\n\r\f");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_first_of(" \t\n\r\f,", a) - a);
}

// Why a page (test or reference) cannot be rendered here, or empty.
std::string page_skip(const std::string& path, const std::string& text, const std::vector<Tag>& tags) {
    for (const Tag& t : tags)
        if (t.name == "script") return "script";
    for (const Tag& t : tags) {
        if (t.name != "meta" || lower(attr(t, "name")) != "flags") continue;
        for (const char* f : SKIP_FLAGS)
            if (has_word(attr(t, "content"), f)) return std::string("flag ") + f;
    }
    std::string why;
    for (const Tag& t : tags) {
        if (t.name == "img" || t.name == "image" || (t.name == "input" && lower(attr(t, "type")) == "image"))
            why = image_skip(path, attr(t, "src"));
        else if (t.name == "object" && image_ext(attr(t, "data")))
            why = image_skip(path, attr(t, "data"));
        else if (t.name == "embed" && image_ext(attr(t, "src")))
            why = image_skip(path, attr(t, "src"));
        else if (t.name == "video" && !attr(t, "poster").empty())
            why = image_skip(path, attr(t, "poster"));
        else if (t.name == "source" && (!attr(t, "srcset").empty() || !attr(t, "src").empty()))
            why = image_skip(path, first_word(attr(t, attr(t, "srcset").empty() ? "src" : "srcset")));
        else if (t.name.find(':') == std::string::npos && (t.name == "feimage" || t.name == "use"))
            why = image_skip(path, attr(t, "href").empty() ? attr(t, "xlink:href") : attr(t, "href"));
        if (!why.empty()) return why;
    }
    for (const std::string& u : css_image_urls(text))
        if (!(why = image_skip(path, u)).empty()) return why;
    // A linked sheet's addresses are its own, resolved against the sheet.
    for (const std::string& sp : linked_sheets(path, tags)) {
        std::string css;
        if (!read_file(sp, css)) continue;
        for (const std::string& u : css_image_urls(css))
            if (!(why = image_skip(sp, u)).empty()) return why;
    }
    return "";
}

std::string key_of(const std::string& path, const std::string& root) {
    if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/')
        return path.substr(root.size() + 1);
    return path;
}

// The test's record; false when the page links no reference.
bool load_test(const std::string& path, const std::string& root, Test& t) {
    std::string text;
    if (!read_file(path, text)) return false;
    std::string l = lower(text);
    if (l.find("match") == std::string::npos) return false;
    std::vector<Tag> tags = scan_tags(text);
    t = Test{};
    t.path = path;
    t.key = key_of(path, root);
    size_t slash = t.key.rfind('/');
    t.folder = slash == std::string::npos ? "." : t.key.substr(0, slash);
    for (const Tag& tag : tags) {
        if (tag.name == "link") {
            std::string rel = attr(tag, "rel");
            bool m = has_word(rel, "match"), mm = has_word(rel, "mismatch");
            if (!m && !mm) continue;
            std::string p = resolve(path, attr(tag, "href"));
            t.refs.push_back({p, m});
        } else if (tag.name == "meta" && lower(attr(tag, "name")) == "fuzzy") {
            Fuzzy f;
            if (parse_fuzzy(path, attr(tag, "content"), f)) t.fuzzy.push_back(f);
        }
    }
    if (t.refs.empty()) return false;
    t.skip = page_skip(path, text, tags);
    // A reference that is a picture file, not a page, is shown by an image document: none here.
    for (const Ref& r : t.refs)
        if (t.skip.empty() && image_ext(r.path)) t.skip = "the reference is a picture file";
    for (const Ref& r : t.refs) {
        if (!t.skip.empty()) break;
        std::string rt;
        if (r.path.empty() || !read_file(r.path, rt)) continue;  // reported as a failure when run
        t.skip = page_skip(r.path, rt, scan_tags(rt));
    }
    return true;
}

// ---- Rendering

struct Pixels {
    std::vector<uint8_t> px;  // premultiplied RGBA, W x H
};

struct Renderer {
    ParseRun run;
    std::string ua;
    FontSet* fonts = nullptr;
};

Renderer g_r;
std::vector<uint8_t> g_ahem;
ImageStore g_images;

bool renderer_init(const std::string& ahem_path) {
    if (gc::heap_init(nullptr) != 0 || node::types_init() != 0) return false;
    Buf b;
    mem::buf_init(b);
    tamrel_app::ua_sheet(b);
    g_r.ua.assign(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    g_r.fonts = tamrel_app::page_fonts();
    std::string a;
    if (!g_r.fonts || !read_file(ahem_path, a)) return false;
    g_ahem.assign(a.begin(), a.end());
    uint32_t fam = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    if (!metrics::fontset_add(*g_r.fonts, g_ahem.data(), g_ahem.size(), fam, metrics::GENERIC_NONE, 400, 0))
        return false;
    page::page_scheibe_budget(0);  // no slicing: nothing waits for input here
    images::img_haken_einsetzen();
    images::img_store_new(g_images);
    hit::url_aufloesen = url::url_aufloesen_hit;
    driver::run_new(g_r.run);
    return driver::run_init(g_r.run);
}

bool render(const std::string& path, Pixels& out, std::string& err) {
    std::string html;
    if (!read_file(path, html)) {
        err = "cannot read " + path;
        return false;
    }
    // Page loading hands the parser UTF-8, with a byte order mark, a meta charset or a legacy
    // encoding already dealt with: so does the harness.
    Buf body{};
    mem::buf_append(body, reinterpret_cast<const uint8_t*>(html.data()), html.size());
    (void)transcode::transcode_k(body, nullptr);
    html.assign(reinterpret_cast<const char*>(body.ptr), body.len);
    mem::buf_free(body);
    char abs[PATH_MAX];
    std::string base = realpath(path.c_str(), abs) ? std::string("file://") + abs : std::string();
    const uint8_t* base_p = reinterpret_cast<const uint8_t*>(base.data());
    Buf css{};
    tamrel_app::hole_stile(nullptr, base_p, base.size(), reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                           css);
    const uint8_t* sheets[1] = {nullptr};
    uint64_t lens[1] = {0};
    const uint64_t sheets_n = tamrel_app::stile_uebergabe(css, sheets, lens);
    // As the page loader does before a first render: viewport units are read against this size.
    cascade::set_viewport(W, H);
    page::Built built{};
    images::img_store_seite(g_images, base_p, base.size());
    const bool ok = page::page_build(g_r.run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                     reinterpret_cast<const uint8_t*>(g_r.ua.data()), g_r.ua.size(), sheets, lens,
                                     sheets_n, W, H, g_r.fonts, &g_images, built);
    // As the page loader does: the listed images, then a relayout with them.
    for (int round = 0; ok && round < 2 && images::pending_count(g_images) > 0; round++) {
        if (tamrel_app::hole_bilder(nullptr, base_p, base.size(), g_images) == 0) break;
        page::page_fluss_zwang(true);
        page::Built again{};
        if (page::page_relayout(g_r.run, g_r.fonts, &g_images, W, H, again)) built = again;
    }
    mem::buf_free(css);
    // One painter for every page of the process: painting clears its canvas first.
    static Painter p;
    static bool ready = false;
    if (!ready) {
        painter::painter_new(&p);
        if (!painter::painter_init(p, W, H)) {
            err = "no memory for the image";
            return false;
        }
        ready = true;
    }
    (void)page::page_paint(built.root, g_r.fonts, p, 0xFFFFFFFFu, W, H);
    const Canvas& c = painter::painter_canvas(p);
    out.px.assign(c.pixels, c.pixels + c.byte_size);
    return true;
}

struct Diff {
    long max = 0;     // largest channel difference
    long pixels = 0;  // pixels that differ at all
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the box around them, inclusive
};

Diff compare(const Pixels& a, const Pixels& b) {
    Diff d;
    size_t n = std::min(a.px.size(), b.px.size());
    for (size_t i = 0; i + 3 < n; i += 4) {
        long m = 0;
        for (int c = 0; c < 4; c++) m = std::max(m, long(std::abs(int(a.px[i + c]) - int(b.px[i + c]))));
        if (m) {
            int x = int(i / 4 % size_t(W)), y = int(i / 4 / size_t(W));
            if (d.pixels == 0) {
                d.x0 = d.x1 = x;
                d.y0 = d.y1 = y;
            }
            d.x0 = std::min(d.x0, x);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
            d.pixels++;
            d.max = std::max(d.max, m);
        }
    }
    return d;
}

// "N pixels differ (max M) in the box X,Y WxH".
std::string describe(const Diff& d) {
    return std::to_string(d.pixels) + " pixels differ (max " + std::to_string(d.max) + ") in the box " +
           std::to_string(d.x0) + "," + std::to_string(d.y0) + " " + std::to_string(d.x1 - d.x0 + 1) + "x" +
           std::to_string(d.y1 - d.y0 + 1);
}

// The test's picture faded to a fifth, with every differing pixel in full red.
Pixels difference(const Pixels& a, const Pixels& b) {
    Pixels out;
    out.px.resize(a.px.size());
    size_t n = std::min(a.px.size(), b.px.size());
    for (size_t i = 0; i + 3 < a.px.size(); i += 4) {
        bool differs = i + 3 >= n || std::memcmp(&a.px[i], &b.px[i], 4) != 0;
        for (int c = 0; c < 3; c++) out.px[i + c] = uint8_t(differs ? (c == 0 ? 255 : 0) : 204 + a.px[i + c] / 5);
        out.px[i + 3] = 255;
    }
    return out;
}

// Within the allowance: identical pixels pass when either range admits 0; otherwise both the
// largest difference and the count must lie in their ranges.
bool within(const Diff& d, const Fuzzy* f) {
    if (!f) return d.pixels == 0;
    if (d.pixels == 0) return f->diff.lo == 0 || f->pixels.lo == 0;
    return d.max >= f->diff.lo && d.max <= f->diff.hi && d.pixels >= f->pixels.lo && d.pixels <= f->pixels.hi;
}

void dump(const std::string& dir, const std::string& key, const char* what, const Pixels& img) {
    std::string name = key;
    for (char& c : name)
        if (c == '/') c = '_';
    std::string p = dir + "/" + name + "." + what + ".ppm";
    (void)png::write_ppm(p.c_str(), img.px.data(), W, H, int64_t(W) * 4);
}

// ---- Worker

struct Options {
    std::vector<std::string> deviations;  // --deviations= repeated or a comma list
    std::string write_deviations, root = "tests/data/csswg", dump;
    int jobs = 0;
    int timeout = 30;
    std::vector<std::string> paths;
};

std::vector<Test> g_tests;
std::map<std::string, int> g_ref_uses;
Options g_opt;

// Runs one test; the answer is "P" or "F message".
std::string run_test(const Test& t, std::map<std::string, Pixels>& cache) {
    Pixels test;
    std::string err;
    if (!render(t.path, test, err)) return "F " + err;
    bool any_match = false, matched = false;
    std::string why;
    for (const Ref& r : t.refs) {
        if (r.path.empty()) return "F reference address is not a local file";
        const Pixels* ref = nullptr;
        Pixels own;
        auto it = cache.find(r.path);
        if (it != cache.end()) {
            ref = &it->second;
        } else {
            if (!render(r.path, own, err)) return "F " + err;
            if (g_ref_uses[r.path] > 1) {
                if (cache.size() >= 48) cache.clear();
                ref = &(cache[r.path] = std::move(own));
            } else {
                ref = &own;
            }
        }
        Diff d = compare(test, *ref);
        const Fuzzy* f = nullptr;
        for (const Fuzzy& z : t.fuzzy)
            if (z.ref.empty() || z.ref == r.path) f = &z;
        bool same = within(d, f);
        std::string rk = key_of(r.path, g_opt.root);
        if (r.match) {
            any_match = true;
            if (same) matched = true;
            else if (why.empty())
                why = describe(d) + " from " + rk;
        } else if (same) {
            return "F renders like its mismatch reference " + rk;
        }
        if (!g_opt.dump.empty() && r.match && !same) {
            dump(g_opt.dump, t.key, "test", test);
            dump(g_opt.dump, t.key, "ref", *ref);
            dump(g_opt.dump, t.key, "diff", difference(test, *ref));
        }
    }
    if (any_match && !matched) return "F " + why;
    return "P";
}

bool write_all(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t w = write(fd, s.data() + off, s.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        off += size_t(w);
    }
    return true;
}

[[noreturn]] void worker(int in, int out) {
    std::map<std::string, Pixels> cache;
    for (;;) {
        uint32_t idx = 0;
        ssize_t r = read(in, &idx, sizeof idx);
        if (r != sizeof idx || idx >= g_tests.size()) _exit(0);
        auto t0 = std::chrono::steady_clock::now();
        std::string res = run_test(g_tests[idx], cache);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        for (char& c : res)
            if (c == '\n') c = ' ';
        char head[64];
        std::snprintf(head, sizeof head, "%u %.3f ", idx, ms);
        if (!write_all(out, head + res + "\n")) _exit(1);
    }
}

// ---- Supervisor

struct Outcome {
    bool done = false, pass = false;
    double ms = 0;
    std::string msg;
};

struct Worker {
    pid_t pid = -1;
    int to = -1, from = -1;
    long task = -1;
    std::chrono::steady_clock::time_point start;
    std::string buf;
};

bool spawn(Worker& w) {
    int a[2], b[2];
    if (pipe(a) != 0) return false;
    if (pipe(b) != 0) {
        close(a[0]);
        close(a[1]);
        return false;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only its own pipe ends: a worker holding another's would keep that one from seeing
        // the end of its task pipe.
        for (int fd = 3; fd < 1024; fd++)
            if (fd != a[0] && fd != b[1]) close(fd);
        worker(a[0], b[1]);
    }
    close(a[0]);
    close(b[1]);
    w = Worker{};
    w.pid = pid;
    w.to = a[1];
    w.from = b[0];
    return true;
}

void retire(Worker& w, bool kill_it) {
    if (w.pid <= 0) return;
    close(w.to);
    close(w.from);
    if (kill_it) kill(w.pid, SIGKILL);
    int st = 0;
    waitpid(w.pid, &st, 0);
    w.pid = -1;
}

void run_all(const std::vector<size_t>& todo, std::vector<Outcome>& res) {
    int jobs = g_opt.jobs > 0 ? g_opt.jobs : int(sysconf(_SC_NPROCESSORS_ONLN));
    jobs = std::max(1, std::min<int>(jobs, int(todo.size())));
    std::vector<Worker> ws(static_cast<size_t>(jobs));
    size_t next = 0, left = todo.size();
    auto give = [&](Worker& w) {
        if (next >= todo.size()) return;
        if (w.pid <= 0 && !spawn(w)) return;
        uint32_t idx = uint32_t(todo[next]);
        if (!write_all(w.to, std::string(reinterpret_cast<const char*>(&idx), sizeof idx))) return;
        w.task = long(idx);
        w.start = std::chrono::steady_clock::now();
        next++;
    };
    for (Worker& w : ws) give(w);
    while (left > 0) {
        std::vector<pollfd> fds;
        std::vector<Worker*> who;
        for (Worker& w : ws)
            if (w.pid > 0 && w.task >= 0) {
                fds.push_back({w.from, POLLIN, 0});
                who.push_back(&w);
            }
        if (fds.empty()) break;  // no worker could be started
        int n = poll(fds.data(), fds.size(), 200);
        auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < fds.size(); i++) {
            Worker& w = *who[i];
            if (n > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                ssize_t r = read(w.from, buf, sizeof buf);
                if (r > 0) {
                    w.buf.append(buf, size_t(r));
                    size_t nl;
                    while ((nl = w.buf.find('\n')) != std::string::npos) {
                        std::string line = w.buf.substr(0, nl);
                        w.buf.erase(0, nl + 1);
                        char* end = nullptr;
                        unsigned long idx = std::strtoul(line.c_str(), &end, 10);
                        double ms = std::strtod(end, &end);
                        std::string rest = end + 1;
                        if (idx < res.size()) {
                            Outcome& out = res[idx];
                            out.done = true;
                            out.ms = ms;
                            out.pass = rest == "P";
                            out.msg = rest.size() > 2 ? rest.substr(2) : "";
                        }
                        w.task = -1;
                        left--;
                        give(w);
                    }
                    continue;
                }
                // The worker died on its test.
                Outcome& out = res[size_t(w.task)];
                int st = 0;
                close(w.to);
                close(w.from);
                waitpid(w.pid, &st, 0);
                w.pid = -1;
                out.done = true;
                out.ms = std::chrono::duration<double, std::milli>(now - w.start).count();
                out.msg = WIFSIGNALED(st) ? "crashed (signal " + std::to_string(WTERMSIG(st)) + ")"
                                          : "worker ended (status " + std::to_string(WEXITSTATUS(st)) + ")";
                w.task = -1;
                left--;
                give(w);
                continue;
            }
            if (std::chrono::duration<double>(now - w.start).count() > g_opt.timeout) {
                Outcome& out = res[size_t(w.task)];
                retire(w, true);
                out.done = true;
                out.ms = g_opt.timeout * 1000.0;
                out.msg = "timed out after " + std::to_string(g_opt.timeout) + " s";
                w.task = -1;
                left--;
                give(w);
            }
        }
    }
    for (Worker& w : ws) retire(w, false);
}

// ---- Deviations

// Adds a deviations file's entries to out, noting the file of each in from; false when the file
// cannot be read or lists a test another file (or the same one) lists already.
bool read_deviations(const std::string& path, std::map<std::string, std::string>& out,
                     std::map<std::string, std::string>& from) {
    std::ifstream f(path);
    if (!f) {
        std::fprintf(stderr, "reftest_runner: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    bool ok = true;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t sep = line.find("  ");
        std::string k = line.substr(0, sep), r = sep == std::string::npos ? "" : line.substr(sep);
        while (!r.empty() && r[0] == ' ') r.erase(0, 1);
        if (out.count(k)) {
            std::fprintf(stderr, "reftest_runner: %s is listed in %s and again in %s\n", k.c_str(),
                         from[k].c_str(), path.c_str());
            ok = false;
        }
        out[k] = r;
        from[k] = path;
    }
    return ok;
}

bool has(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// The kinds of entry, by the word that begins the reason: a deliberate difference of the browser,
// a feature not built yet (the entry leaves when it lands), a defect of the suite's own files, a
// fault of ours not yet mended, and a guess nobody has checked. A reason that starts with none
// of them counts as unchecked.
const char* const KINDS[] = {"deliberate", "not built", "suite", "fault", "unchecked"};
constexpr size_t KIND_COUNT = sizeof KINDS / sizeof KINDS[0];
constexpr size_t UNCHECKED = KIND_COUNT - 1;

size_t kind_of(const std::string& reason) {
    for (size_t k = 0; k < KIND_COUNT; k++) {
        size_t n = std::strlen(KINDS[k]);
        if (reason.size() > n + 1 && reason.compare(0, n, KINDS[k]) == 0 && reason[n] == ':' && reason[n + 1] == ' ')
            return k;
    }
    return UNCHECKED;
}

// A length in ex or ch: a number directly followed by the unit and then no letter.
bool font_relative_x(const std::string& s) {
    for (size_t i = 1; i + 2 <= s.size(); i++) {
        if (!std::isdigit(uint8_t(s[i - 1]))) continue;
        bool unit = s.compare(i, 2, "ex") == 0 || s.compare(i, 2, "ch") == 0;
        if (unit && (i + 2 == s.size() || !std::isalpha(uint8_t(s[i + 2])))) return true;
    }
    return false;
}

// A first guess at why a test fails, from what the test and its references use. It lands in the
// list marked "unchecked:" until someone has compared the pictures (--dump) and given the kind.
std::string guess(const Test& t) {
    std::string s, r;
    if (!read_file(t.path, s)) return "fault: unclassified";
    for (const Ref& ref : t.refs) {
        std::string x;
        if (read_file(ref.path, x)) r += x;
    }
    s = lower(s);
    r = lower(r);
    std::string k = lower(t.key), all = s + r;
    auto any = [&](const std::string& text, std::initializer_list<const char*> ws) {
        for (const char* w : ws)
            if (has(text, w)) return true;
        return false;
    };
    // A feature that the test and its references both use draws alike on both pages; only one
    // the test alone uses points at the difference.
    auto test_only = [&](std::initializer_list<const char*> ws) {
        for (const char* w : ws)
            if (has(s, w) && !has(r, w)) return true;
        return false;
    };
    std::string name = k.substr(k.rfind('/') + 1);
    // Tables fail mostly through what the browser leaves out on purpose.
    auto table = [&]() -> std::string {
        if (any(s, {"table-column", "<col"}))
            return "column and column-group boxes are not placed or painted";
        if (any(s, {"border-collapse: collapse", "border-collapse:collapse"}))
            return "collapsing borders are not resolved (border-collapse only drops the spacing)";
        if (any(all, {"<table"}))
            return "the user-agent sheet gives a table element a 1px gray border and no border-spacing, cellpadding "
                   "or cellspacing";
        return "fault: table layout";
    };
    // The test's own name says most about what it tests.
    if (any(name, {"first-letter", "first-line"})) return "no ::first-letter or ::first-line";
    if (any(name, {"counter"})) return "no counters";
    if (any(name, {"list-style", "list-marker"}) || has(k, "/lists/")) return "no list markers";
    if (any(name, {"at-charset", "charset"})) return "sheets are read as UTF-8 (no @charset)";
    if (has(k, "css-grid") || has(name, "grid")) return "fault: grid layout";
    if (has(k, "table")) return table();
    if (has(name, "clip")) return "fault: clip";
    if (has(name, "bidi") || has(name, "direction")) return "no right-to-left direction or bidi reordering";
    if (has(name, "run-in")) return "no display: run-in";
    if (has(name, "text-indent")) return "no text-indent";
    if (has(name, "quotes")) return "the quotes property is not read (open-quote is a curly double quote)";
    if (font_relative_x(s)) return "ex and ch are half an em (no x-height or zero advance)";
    if (any(all, {"@font-face"})) return "no web fonts beyond the harness's Ahem";
    if (test_only({"@import"})) return "@import loads nothing (the rule is dropped)";
    if (any(all, {"<iframe", "<object", "<embed"})) return "no nested documents";
    if (any(all, {"unicode-bidi", "direction: rtl", "direction:rtl", "dir=\"rtl\"", "dir=rtl"}))
        return "no right-to-left direction or bidi reordering";
    if (any(all, {"writing-mode"})) return "no writing-mode (horizontal only)";
    // A reference drawn with a table or a grid waits for those layouts as much as the test.
    if (any(all, {"display: grid", "display:grid", "inline-grid", "grid-template"})) return "fault: grid layout";
    if (any(all, {"display: table", "display:table", "<table", "display: inline-table", "display:inline-table"}))
        return table();
    if (any(s, {"clip-path", "clip:", "clip :", "mask"})) return "fault: clip";
    if (test_only({"first-letter", "first-line"})) return "no ::first-letter or ::first-line";
    if (test_only({"list-style", "list-item", "<li>", "<li ", "::marker"})) return "no list markers";
    if (test_only({"counter-", "counter("})) return "no counters";
    if (test_only({"text-align: justify", "text-align:justify"})) return "no justification";
    if (any(s, {"hyphens", "&shy;", "&#xad;", "word-break", "overflow-wrap", "word-wrap", "line-break"}))
        return "line breaks only at ASCII white space";
    // Then the feature the name points at.
    static const std::pair<const char*, const char*> BY_NAME[] = {
        {"block-in-inline", "fault: block inside inline"},
        {"margin-collapse", "fault: margin collapsing"},
        {"display-contents", "no display: contents"},
        {"attr-", "attr() only in content"},
        {"vh-", "fault: viewport units"},
        {"vw-", "fault: viewport units"},
        {"calc", "fault: calc()"},
        {"flex", "fault: flex layout"},
        {"abspos", "fault: positioning"},
        {"absolute", "fault: positioning"},
        {"position", "fault: positioning"},
        {"fixed", "fault: positioning"},
        {"relative", "fault: positioning"},
        {"float", "fault: floats"},
        {"clear", "fault: clearance"},
        {"line-height", "fault: line height"},
        {"vertical-align", "fault: vertical-align"},
        {"font-family", "fault: font-family values"},
        {"font", "fault: fonts"},
        {"border", "fault: borders"},
        {"background", "fault: backgrounds"},
        {"spacing", "fault: text"},
        {"white-space", "fault: text"},
        {"text-", "fault: text"},
        {"overflow", "fault: overflow"},
        {"z-index", "fault: stacking order"},
        {"stack", "fault: stacking order"},
        {"outline", "fault: outline"},
        {"color", "fault: colours"},
    };
    for (const auto& [w, reason] : BY_NAME)
        if (has(name, w)) return reason;
    if (any(s, {"font-variant", "small-caps"})) return "fault: small-caps";
    if (any(s, {"first-letter"})) return "fault: ::first-letter";
    if (any(s, {"first-line"})) return "fault: ::first-line";
    if (any(s, {"vertical-align"})) return "fault: vertical-align";
    if (any(s, {"dotted", "dashed", "double", "groove", "ridge", "inset", "outset"})) return "fault: border styles";
    if (any(s, {"outline"})) return "fault: outline";
    if (any(s, {"float"})) return "fault: floats";
    if (any(s, {"position: absolute", "position:absolute", "position: fixed", "position:fixed",
                "position: relative", "position:relative"}))
        return "fault: positioning";
    if (any(s, {"flex"})) return "fault: flex layout";
    if (any(s, {"line-height"})) return "fault: line height";
    if (any(s, {"letter-spacing", "word-spacing", "white-space", "text-indent", "text-align", "text-transform",
                "text-decoration"}))
        return "fault: text";
    if (any(s, {"font"})) return "fault: fonts";
    if (any(s, {"background"})) return "fault: backgrounds";
    if (any(s, {"overflow"})) return "fault: overflow";
    if (any(s, {"margin", "padding", "width", "height"})) return "fault: box sizes";
    return "fault: unclassified";
}

// Writes the file's entries anew: the failures that no other deviations file lists, with their
// reasons kept, and the file's entries for tests this run did not reach.
void write_deviations(const std::string& path, const std::map<std::string, std::string>& old,
                      const std::map<std::string, std::string>& from, const std::vector<size_t>& failed_now,
                      const std::set<std::string>& ran) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : old)
        if (!ran.count(k) && from.at(k) == path) out[k] = v;
    for (size_t i : failed_now) {
        const Test& t = g_tests[i];
        auto it = old.find(t.key);
        if (it != old.end() && from.at(t.key) != path) continue;
        std::string r = it != old.end() ? it->second : "";
        if (r.empty()) r = "unchecked: " + guess(t);
        else if (kind_of(r) == UNCHECKED && r.rfind("unchecked: ", 0) != 0) r = "unchecked: " + r;
        out[t.key] = r;
    }
    // The file's own opening comment stays; a new file gets this one.
    std::string head, line;
    {
        std::ifstream in(path);
        while (std::getline(in, line) && (line.empty() || line[0] == '#')) head += line + "\n";
    }
    if (head.empty())
        head = "# Reftests of tests/data/csswg that fail, with the reason. One per line: the test's path below\n"
               "# tests/data/csswg, two spaces, the reason, which begins with its kind:\n"
               "#   deliberate: the browser differs on purpose (the reason says how it behaves instead);\n"
               "#   not built: a feature that is not built yet (the entry leaves when it lands);\n"
               "#   suite: a defect of the suite's own files (a reference that needs another font, a missing file);\n"
               "#   fault: a fault of ours, not yet mended;\n"
               "#   unchecked: a guess of the runner's that nobody has checked against the pictures yet.\n"
               "# Where two causes meet, the reason names both. A listed test that passes fails the run.\n";
    std::ofstream f(path);
    f << head;
    for (const auto& [k, v] : out) f << k << "  " << v << "\n";
}

bool arg_value(const char* a, const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0) return false;
    out = a + n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string v, picture;
    bool list_skips = false, fail_unchecked = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (arg_value(a, "--deviations=", v)) {
            for (size_t i = 0; i <= v.size();) {
                size_t j = std::min(v.find(',', i), v.size());
                if (j > i) g_opt.deviations.push_back(v.substr(i, j - i));
                i = j + 1;
            }
            continue;
        }
        if (arg_value(a, "--write-deviations=", g_opt.write_deviations) || arg_value(a, "--dump=", g_opt.dump))
            continue;
        if (arg_value(a, "--root=", v)) g_opt.root = normal(v);
        else if (arg_value(a, "--jobs=", v)) g_opt.jobs = std::atoi(v.c_str());
        else if (arg_value(a, "--timeout=", v)) g_opt.timeout = std::max(1, std::atoi(v.c_str()));
        else if (std::strcmp(a, "--list-skips") == 0) list_skips = true;
        else if (std::strcmp(a, "--fail-unchecked") == 0) fail_unchecked = true;
        else if (arg_value(a, "--picture=", picture)) continue;
        else if (arg_value(a, "--size=", v)) {
            if (std::sscanf(v.c_str(), "%dx%d", &W, &H) != 2 || W < 1 || H < 1 || W > 8192 || H > 8192) {
                std::fprintf(stderr, "reftest_runner: --size= wants WxH, at most 8192 a side\n");
                return 2;
            }
        }
        else if (a[0] == '-' && a[1] == '-') {
            std::fprintf(stderr, "reftest_runner: unknown option %s\n", a);
            return 2;
        } else g_opt.paths.push_back(a);
    }
    if (g_opt.paths.empty()) {
        std::fprintf(stderr,
                     "usage: reftest_runner [--deviations=FILE[,FILE...]]... [--write-deviations=FILE] [--root=DIR]\n"
                     "                      [--jobs=N] [--timeout=SEC] [--dump=DIR] [--list-skips] [--fail-unchecked]\n"
                     "                      PATH...\n"
                     "       reftest_runner --picture=OUT.ppm [--size=WxH] PAGE\n");
        return 2;
    }
    if (!picture.empty()) {
        std::string ahem = g_opt.root + "/fonts/ahem/ahem.ttf";
        Pixels img;
        std::string err;
        if (!renderer_init(ahem) || !render(g_opt.paths[0], img, err)) {
            std::fprintf(stderr, "reftest_runner: cannot render %s %s\n", g_opt.paths[0].c_str(), err.c_str());
            return 3;
        }
        if (!png::write_ppm(picture.c_str(), img.px.data(), W, H, int64_t(W) * 4)) {
            std::fprintf(stderr, "reftest_runner: cannot write %s\n", picture.c_str());
            return 3;
        }
        return 0;
    }
    auto t_start = std::chrono::steady_clock::now();
    std::map<std::string, std::string> devs, dev_from;
    for (const std::string& d : g_opt.deviations)
        if (!read_deviations(d, devs, dev_from)) return 2;

    std::vector<std::string> files;
    for (const std::string& p : g_opt.paths) walk(p, files);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::map<std::string, int> skips;
    std::vector<size_t> todo;
    for (const std::string& f : files) {
        Test t;
        if (!load_test(f, g_opt.root, t)) continue;
        if (!t.skip.empty()) {
            skips[t.skip]++;
            if (list_skips) std::printf("skip %s: %s\n", t.key.c_str(), t.skip.c_str());
        } else {
            todo.push_back(g_tests.size());
            for (const Ref& r : t.refs) g_ref_uses[r.path]++;
        }
        g_tests.push_back(std::move(t));
    }

    std::string ahem = g_opt.root + "/fonts/ahem/ahem.ttf";
    if (!renderer_init(ahem)) {
        std::fprintf(stderr, "reftest_runner: cannot set up rendering (fonts, or Ahem at %s)\n", ahem.c_str());
        return 2;
    }
    std::vector<Outcome> res(g_tests.size());
    run_all(todo, res);

    // Results.
    struct Count {
        int pass = 0, fail = 0, skip = 0;
    };
    std::map<std::string, Count> folders, suites;
    int passed = 0, failed = 0, skipped = 0, listed = 0, unexpected = 0, stale = 0;
    std::vector<size_t> failed_now;
    std::set<std::string> ran;
    for (size_t i = 0; i < g_tests.size(); i++) {
        const Test& t = g_tests[i];
        ran.insert(t.key);
        Count& c = folders[t.folder];
        Count& su = suites[t.folder.substr(0, t.folder.find('/'))];
        if (!t.skip.empty()) {
            skipped++;
            c.skip++;
            su.skip++;
            if (devs.count(t.key)) {
                std::printf("STALE %s: listed, but skipped (%s)\n", t.key.c_str(), t.skip.c_str());
                stale++;
            }
            continue;
        }
        const Outcome& r = res[i];
        auto dv = devs.find(t.key);
        if (r.done && r.pass) {
            passed++;
            c.pass++;
            su.pass++;
            if (dv != devs.end()) {
                std::printf("STALE %s: passes, but is listed (%s)\n", t.key.c_str(), dv->second.c_str());
                stale++;
            }
            continue;
        }
        failed++;
        c.fail++;
        su.fail++;
        failed_now.push_back(i);
        std::string msg = r.done ? r.msg : "not run";
        if (dv != devs.end()) {
            listed++;
            std::printf("known %s: %s [%s]\n", t.key.c_str(), msg.c_str(), dv->second.c_str());
        } else {
            unexpected++;
            std::printf("FAIL %s: %s\n", t.key.c_str(), msg.c_str());
        }
    }

    std::printf("skipped, by reason:\n");
    for (const auto& [k, n] : skips) std::printf("  %-16s %d\n", k.c_str(), n);
    auto table = [](const char* title, const std::map<std::string, Count>& m) {
        std::printf("%s (passed / run, skipped):\n", title);
        for (const auto& [k, c] : m) {
            int run = c.pass + c.fail;
            std::printf("  %-36s %5d / %5d  %5.1f%%  %5d skipped\n", k.c_str(), c.pass, run,
                        run ? 100.0 * c.pass / run : 0.0, c.skip);
        }
    };
    table("by folder", folders);
    table("by suite", suites);
    std::vector<size_t> by_time;
    double total_ms = 0;
    for (size_t i : todo) {
        by_time.push_back(i);
        total_ms += res[i].ms;
    }
    std::sort(by_time.begin(), by_time.end(), [&](size_t a, size_t b) { return res[a].ms > res[b].ms; });
    std::printf("time per test: %.1f ms on average over %zu tests; slowest:\n",
                todo.empty() ? 0.0 : total_ms / double(todo.size()), todo.size());
    for (size_t k = 0; k < by_time.size() && k < 8; k++)
        std::printf("  %8.1f ms  %s\n", res[by_time[k]].ms, g_tests[by_time[k]].key.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_start).count();
    std::printf("run time %.1f s\n", wall);
    if (!g_opt.write_deviations.empty()) {
        write_deviations(g_opt.write_deviations, devs, dev_from, failed_now, ran);
        std::printf("wrote %s (%zu failures)\n", g_opt.write_deviations.c_str(), failed_now.size());
    }
    // The listed entries this run reached, by kind; the unchecked ones by name.
    size_t kinds[KIND_COUNT] = {};
    for (const auto& [k, v] : devs) {
        if (!ran.count(k)) continue;
        size_t kind = kind_of(v);
        kinds[kind]++;
        if (kind == UNCHECKED) std::printf("UNCHECKED %s: %s\n", k.c_str(), v.c_str());
    }
    size_t unchecked = kinds[UNCHECKED];
    std::string by_kind;
    for (size_t k = 0; k < KIND_COUNT; k++) by_kind += (k ? ", " : "") + std::to_string(kinds[k]) + " " + KINDS[k];
    if (!g_opt.deviations.empty()) std::printf("deviations by kind: %s\n", by_kind.c_str());
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    if (!g_opt.deviations.empty())
        std::printf("(entries: %s; %d failures listed as deviations, %d unexpected, %d stale entries)\n",
                    by_kind.c_str(), listed, unexpected, stale);
    if (!g_opt.write_deviations.empty()) return 0;
    return unexpected || stale || (fail_unchecked && unchecked) ? 1 : 0;
}
