/*
 * Turns a web-platform-tests tree into pages to load, answers requests for their files, and judges
 * what came back. pages_of_file gives each page an id such as /x.any.html?1-10, and respond builds
 * that page from /x.any.js when no real file has the name. evaluate takes what a browser run left
 * behind and has read_results pull the result block out of the page's text. diff and update then
 * compare a run with the expectations, which are looked up by strings made by key_of, so ids and
 * subtest names must be spelled the same way throughout. Nothing is kept between calls except
 * constant tables and regular expressions.
 */
#include "wpt/wpt.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace wpt {
namespace {

std::string trim(const std::string& s) {
    // Both searches fail together on an empty or all-blank string, so testing a alone is enough
    // before the subtraction.
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The result has at least one element: an empty string gives one empty piece, and n separators
// give n + 1 pieces. Callers rely on this when they take back() or f[0] without a check. A leading
// slash in a path therefore gives an empty first segment.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t i = 0;
    while (true) {
        size_t j = s.find(sep, i);
        out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) return out;
        i = j + 1;
    }
}

// Enough for text and for attribute values in double quotes, which is how wrap_script_test uses
// it; a single quote passes through unchanged.
std::string html_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool read_whole(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

bool is_file(const std::string& p) {
    // stat follows symbolic links, so a link to a regular file counts; a folder does not.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- UTF-8 (with lone surrogates in their three-byte form) and UTF-16 code units

void push_utf8(std::string& out, uint32_t c) {
    // There is no test for surrogates: they fall into the three-byte form, so U+D800 becomes ED A0
    // 80. The result lines and quoted names depend on this to carry a lone surrogate through a
    // std::string.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point at s[i] (advancing i); a malformed byte reads as U+FFFD.
uint32_t next_cp(const std::string& s, size_t& i) {
    // The caller must make sure i < s.size(). At least one byte is always consumed, so loops over
    // a string end even on malformed input.
    uint8_t b = uint8_t(s[i++]);
    if (b < 0x80) return b;
    // The number of continuation bytes, taken from the lead byte. A stray continuation byte (0x80
    // to 0xBF) gives -1 and reads as U+FFFD by itself.
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || i + size_t(more) > s.size()) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F for one continuation byte, 0x0F for
    // two, 0x07 for three.
    uint32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; k++) {
        uint8_t n = uint8_t(s[i]);
        // i stays on the offending byte, so it is read again as the start of the next character:
        // E2 41 42 gives U+FFFD, then 'A', then 'B'.
        if ((n & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (n & 0x3F);
        i++;
    }
    return c;
}

std::vector<uint16_t> to_units(const std::string& utf8) {
    std::vector<uint16_t> u;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = next_cp(utf8, i);
        // Above the basic plane a code point becomes a surrogate pair. U+1F600 minus 0x10000 is
        // 0xF600; its high ten bits, 0x3D, give D83D and its low ten bits, 0x200, give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            u.push_back(uint16_t(0xD800 + (c >> 10)));
            u.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        } else {
            u.push_back(uint16_t(c));
        }
    }
    return u;
}

std::string from_units(const std::vector<uint16_t>& u) {
    std::string out;
    for (size_t i = 0; i < u.size(); i++) {
        uint32_t c = u[i];
        // A high surrogate directly followed by a low one is joined, and the low one is consumed
        // with it; an unpaired surrogate goes to push_utf8 as it is. D83D DE00 comes back as
        // U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        push_utf8(out, c);
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly n hex digits at position at and fails if the string ends sooner. On failure out
// may hold a partial value, so callers use it only after true.
bool hex_run(const std::string& s, size_t at, size_t n, uint32_t& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; k++) {
        int v = hex_value(s[at + k]);
        if (v < 0) return false;
        out = out << 4 | uint32_t(v);
    }
    return true;
}

const char HEX[] = "0123456789ABCDEF";

// ---- Test files

// Folders whose files are the suite's helpers, never tests.
bool helper_folder(const std::string& seg) {
    // Compares one whole path segment, so a folder named resources-extra is not a helper. The
    // empty segment before a leading slash is not one either, hence the test before seg[0].
    return seg == "resources" || seg == "support" || seg == "tools" || seg == "reference" || seg == "common" ||
           (!seg.empty() && seg[0] == '.');
}

// Why a page cannot run on this runner's plain server (by its name or what it loads); empty: it can.
std::string skip_reason(const std::string& name, const std::string& text) {
    // The first match decides the reason. Name checks come before the searches of the text, so a
    // page with several obstacles reports the one in its name.
    if (contains(name, ".https.")) return "needs HTTPS (.https.)";
    if (contains(name, ".h2.")) return "needs HTTP/2 (.h2.)";
    if (contains(name, ".sub.")) return "needs the server's substitution (.sub.)";
    if (contains(name, "-manual.")) return "a manual test (-manual)";
    if (contains(name, ".www.")) return "needs the www. host (.www.)";
    if (contains(name, ".serviceworker.") || contains(name, ".sharedworker.") || contains(name, ".worker."))
        return "runs in a worker";
    // The lookahead demands a quote, backtick, '?' or '#' right after the extension, so a script
    // name counts where it ends a quoted address or is followed by a query or fragment, not in
    // plain prose.
    static const std::regex py(R"([A-Za-z0-9_./-]+\.py(?=[?"'#`]))");
    static const std::regex sub(R"([A-Za-z0-9_./-]+\.sub\.[a-z]+(?=[?"'#`]))");
    static const std::regex pipe(R"([?&]pipe=)");
    std::smatch m;
    if (std::regex_search(text, m, py)) return "needs a Python handler (" + m.str() + ")";
    if (std::regex_search(text, m, sub)) return "loads a file the server substitutes (" + m.str() + ")";
    if (std::regex_search(text, pipe)) return "needs the server's pipe= options";
    return "";
}

// The "content" of every <meta name=NAME content=...> of an HTML text.
std::vector<std::string> meta_contents(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    static const std::regex tag(R"(<meta\b[^>]*>)", std::regex::icase);
    // Built on each call because it depends on name, which goes into the pattern unescaped: pass
    // plain words such as "variant", without regex characters.
    const std::regex named("\\bname\\s*=\\s*[\"']?" + name + "[\"'\\s/>]", std::regex::icase);
    static const std::regex content(R"re(\bcontent\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re", std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        std::string t = it->str();
        std::smatch c;
        if (!std::regex_search(t, named) || !std::regex_search(t, c, content)) continue;
        // One of three groups matched: a double-quoted, single-quoted or bare value. Testing
        // matched instead of emptiness keeps content="" as a real, empty value.
        out.push_back(c[1].matched ? c[1].str() : c[2].matched ? c[2].str() : c[3].str());
    }
    return out;
}

void add_pages(std::vector<Page>& out, const std::string& base, const std::string& file,
               const std::vector<std::string>& variants, Kind kind, const std::string& skip, bool long_timeout) {
    // Without variants a single empty suffix stands in, so the loop still makes one page whose id
    // is base itself.
    std::vector<std::string> vs = variants.empty() ? std::vector<std::string>{""} : variants;
    for (const std::string& v : vs) {
        Page p;
        p.id = base + v;
        p.file = file;
        // A non-empty skip reason overrides the kind passed in, so callers can hand over the
        // result of skip_reason directly.
        p.kind = skip.empty() ? kind : Kind::Skip;
        p.skip = skip;
        p.long_timeout = long_timeout;
        out.push_back(p);
    }
}

}  // namespace

Meta parse_meta(const std::string& js) {
    Meta m;
    std::istringstream in(js);
    std::string line;
    // Blank lines and ordinary // comments between META lines are passed over; the first line of
    // anything else ends the search. A repeated title or timeout takes the last value, while
    // script, variant and global add up.
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty()) continue;
        if (t.rfind("//", 0) != 0) break;  // META lines head the file, among its first comments
        t = trim(t.substr(2));
        if (t.rfind("META:", 0) != 0) continue;
        t = trim(t.substr(5));
        // The split is at the first '=', so script=/a.js?x=1 keeps "/a.js?x=1" as its value.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        if (key == "title") m.title = value;
        else if (key == "timeout") m.long_timeout = value == "long";
        else if (key == "script") m.scripts.push_back(value);
        else if (key == "variant") m.variants.push_back(value);
        else if (key == "global")
            for (const std::string& g : split(value, ','))
                if (!trim(g).empty()) m.globals.push_back(trim(g));
    }
    return m;
}

std::string wrap_script_test(const std::string& script_url, const Meta& m) {
    std::string h = "<!doctype html>\n<meta charset=utf-8>\n";
    if (!m.title.empty()) h += "<title>" + html_escape(m.title) + "</title>\n";
    if (m.long_timeout) h += "<meta name=\"timeout\" content=\"long\">\n";
    // The scope's description the suite's scripts ask for (self.GLOBAL.isWindow() and the like).
    h += "<script>\nself.GLOBAL = {\n"
         "  isWindow: function() { return true; },\n"
         "  isWorker: function() { return false; },\n"
         "  isShadowRealm: function() { return false; },\n"
         "};\n</script>\n";
    // Plain script elements run in document order. GLOBAL above is therefore set before the
    // harness loads, and META's scripts have run by the time the test, placed last, needs them.
    h += "<script src=\"/resources/testharness.js\"></script>\n";
    h += "<script src=\"/resources/testharnessreport.js\"></script>\n";
    for (const std::string& s : m.scripts) h += "<script src=\"" + html_escape(s) + "\"></script>\n";
    h += "<div id=log></div>\n";
    h += "<script src=\"" + html_escape(script_url) + "\"></script>\n";
    return h;
}

// Tries the script forms first, then the markup files, and returns an empty list for whatever is
// not a test. Pages that cannot run are still listed, as Kind::Skip with a reason, which lets diff
// tell a skipped page from one that has left the tree.
std::vector<Page> pages_of_file(const std::string& path, const std::string& text) {
    std::vector<Page> out;
    std::vector<std::string> segs = split(path, '/');
    // The bound leaves out the last segment, the file's own name; one helper folder at any depth
    // rules the file out.
    for (size_t i = 0; i + 1 < segs.size(); i++)
        if (helper_folder(segs[i])) return out;
    const std::string& name = segs.back();
    if (name.empty() || name[0] == '.') return out;

    if (ends_with(name, ".any.js")) {
        Meta m = parse_meta(text);
        // Dropping the three characters of ".js" turns /x.any.js into /x.any. respond undoes the
        // same step when the page is asked for, so the two must change together.
        std::string base = path.substr(0, path.size() - 3);  // /x.any
        std::string skip = skip_reason(name, text);
        std::vector<std::string> globals = m.globals.empty() ? std::vector<std::string>{"window", "dedicatedworker"}
                                                             : m.globals;
        // A set, so that overlapping names such as "window,default" give each page once; it also
        // makes the order of the pages independent of the order in META.
        std::set<std::string> scopes;
        for (const std::string& g : globals) {
            if (g == "default") scopes.insert({"window", "dedicatedworker"});
            else if (g == "worker") scopes.insert({"dedicatedworker", "sharedworker", "serviceworker"});
            else scopes.insert(g);
        }
        // The window page is the one that may run. The loop below adds the other scopes as skipped
        // pages.
        if (scopes.count("window")) add_pages(out, base + ".html", path, m.variants, Kind::Harness, skip, m.long_timeout);
        for (const std::string& s : scopes) {
            // The window page has been added already, and jsshell gets no page at all.
            if (s == "window" || s == "jsshell") continue;
            // The address uses short names for two scopes: dedicatedworker gives
            // /x.any.worker.html and dedicatedworker-module gives /x.any.worker-module.html. Other
            // scopes keep their name, as in /x.any.sharedworker.html.
            std::string page = s == "dedicatedworker" ? "worker" : s == "dedicatedworker-module" ? "worker-module" : s;
            std::string why = s.rfind("shadowrealm", 0) == 0 ? "runs in a ShadowRealm" : "runs in a worker";
            add_pages(out, base + "." + page + ".html", path, m.variants, Kind::Skip, why, m.long_timeout);
        }
        return out;
    }
    if (ends_with(name, ".window.js")) {
        Meta m = parse_meta(text);
        add_pages(out, path.substr(0, path.size() - 3) + ".html", path, m.variants, Kind::Harness,
                  skip_reason(name, text), m.long_timeout);
        return out;
    }
    if (ends_with(name, ".worker.js")) {
        Meta m = parse_meta(text);
        add_pages(out, path.substr(0, path.size() - 3) + ".html", path, m.variants, Kind::Skip, "runs in a worker",
                  m.long_timeout);
        return out;
    }
    static const char* const html_like[] = {".html", ".htm", ".xhtml", ".xht", ".svg"};
    if (!std::any_of(std::begin(html_like), std::end(html_like), [&](const char* e) { return ends_with(name, e); }))
        return out;
    if (contains(name, "-ref.") || contains(name, "-notref.")) return out;
    static const std::regex reftest(R"(<link\b[^>]*\brel\s*=\s*["']?(mis)?match\b)", std::regex::icase);
    std::vector<std::string> variants = meta_contents(text, "variant");
    std::vector<std::string> timeouts = meta_contents(text, "timeout");
    bool long_timeout = std::find(timeouts.begin(), timeouts.end(), "long") != timeouts.end();
    // Tested before the harness, so a page with a match link is skipped as a reftest even if it
    // also loads testharness.js.
    if (std::regex_search(text, reftest)) {
        add_pages(out, path, path, variants, Kind::Skip, "a reftest (rel=match or rel=mismatch)", long_timeout);
        return out;
    }
    // A crash test is known by its name or by a crashtests folder anywhere above it; end() - 1
    // keeps the file's own name out of the folder search.
    bool crash = contains(name, "-crash.") || std::find(segs.begin(), segs.end() - 1, "crashtests") != segs.end() - 1;
    bool manual = contains(name, "-manual.");
    bool harness = contains(text, "/resources/testharness.js");
    // Markup that is none of the three is taken for a support file and gives no page.
    if (!crash && !manual && !harness) return out;
    // A crash test that loads the harness is judged by its subtests, since Kind::Crash would make
    // evaluate ignore them. A manual test gets this far without a harness, but skip_reason always
    // has a reason for its name, so it ends up as Kind::Skip.
    add_pages(out, path, path, variants, crash && !harness ? Kind::Crash : Kind::Harness, skip_reason(name, text),
              long_timeout);
    return out;
}

// ---- The server's answers

std::vector<std::pair<std::string, std::string>> parse_headers(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& raw : split(text, '\n')) {
        std::string line = trim(raw);
        size_t c = line.find(':');
        // Only the first colon separates, so a value may contain more of them. Blank lines, #
        // comments and lines with an empty name are dropped.
        if (line.empty() || line[0] == '#' || c == std::string::npos || c == 0) continue;
        out.emplace_back(trim(line.substr(0, c)), trim(line.substr(c + 1)));
    }
    return out;
}

std::string media_type(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html"},        {".htm", "text/html"},          {".xhtml", "application/xhtml+xml"},
        {".xht", "application/xhtml+xml"}, {".xml", "application/xml"}, {".svg", "image/svg+xml"},
        {".js", "text/javascript"},    {".mjs", "text/javascript"},    {".css", "text/css"},
        {".json", "application/json"}, {".txt", "text/plain"},          {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},        {".gif", "image/gif"},
        {".webp", "image/webp"},       {".bmp", "image/bmp"},          {".ico", "image/x-icon"},
        {".wasm", "application/wasm"}, {".woff", "font/woff"},         {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},          {".otf", "font/otf"},           {".pdf", "application/pdf"},
        {".mp4", "video/mp4"},         {".webm", "video/webm"},        {".ogv", "video/ogg"},
        {".ogg", "audio/ogg"},         {".oga", "audio/ogg"},          {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},        {".vtt", "text/vtt"},           {".zip", "application/zip"},
    };
    // The comparison is on a lowercase copy, so A.PNG is image/png. Each extension carries its
    // dot, so .xhtml cannot match .html and the order of the table does not matter.
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [ext, type] : types)
        if (ends_with(lower, ext)) return type;
    return "application/octet-stream";
}

// Decodes and normalizes the path, then tries in turn the runner's report script, a real file, and
// a page generated around a script. The query plays no part in the answer, so all variants of a
// page get the same body.
Response respond(const std::string& root, const std::string& report_js, const std::string& target) {
    Response r;
    auto fail = [&](int status, const char* text) {
        r.status = status;
        r.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        r.body = text;
        return r;
    };
    std::string raw = target.substr(0, target.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < raw.size(); i++) {
        uint32_t v;
        // Decoding happens before the path is split, so an escaped dot or slash is treated like a
        // plain one below: "/%2E%2E/a" is refused just as "/../a" is. A '%' without two hex digits
        // after it stays as it is.
        if (raw[i] == '%' && hex_run(raw, i + 1, 2, v)) {
            path += char(v);
            i += 2;
        } else {
            path += raw[i];
        }
    }
    // The path is later passed to stat as a C string, which would end at an embedded NUL and so
    // name a different file.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return fail(400, "bad path\n");
    std::string norm;
    for (const std::string& seg : split(path.substr(1), '/')) {
        // Any ".." is refused, even one that would stay inside the tree; nothing is resolved
        // upward.
        if (seg == "..") return fail(404, "not found\n");
        // Empty and "." segments vanish, so "//a/./b/" becomes "/a/b". The comparisons below can
        // then count on a single spelling.
        if (seg.empty() || seg == ".") continue;
        norm += "/" + seg;
    }
    if (norm.empty()) norm = "/";
    // Answered before the tree is looked at, so the runner's script takes the place of a file the
    // tree may have at this address.
    if (norm == "/resources/testharnessreport.js") {
        r.headers = {{"Content-Type", "text/javascript; charset=utf-8"}};
        r.body = report_js;
        return r;
    }
    if (ends_with(norm, ".py")) return fail(501, "Python handlers are not served here\n");
    // The headers of the folder's __dir__.headers, then those of the file's own NAME.headers (for a
    // page made of a script, the script's); a Content-Type among them replaces the media type.
    auto with_headers = [&](const std::string& file, std::string type) {
        // Both header files are optional. The folder's headers are read first, so when both set a
        // Content-Type the loop below ends with the file's own; other headers are sent from both,
        // repeats included.
        std::vector<std::pair<std::string, std::string>> extra;
        std::string text;
        if (read_whole(file.substr(0, file.rfind('/') + 1) + "__dir__.headers", text))
            for (auto& h : parse_headers(text)) extra.push_back(h);
        if (read_whole(file + ".headers", text))
            for (auto& h : parse_headers(text)) extra.push_back(h);
        for (auto it = extra.begin(); it != extra.end();) {
            if (strcasecmp(it->first.c_str(), "Content-Type") == 0) {
                type = it->second;
                // erase returns the element after the removed one, which is why the iterator
                // advances only in the other branch.
                it = extra.erase(it);
            } else {
                ++it;
            }
        }
        // The type leaves the list and goes in front, so there is exactly one Content-Type and it
        // comes first.
        r.headers.emplace_back("Content-Type", type);
        r.headers.insert(r.headers.end(), extra.begin(), extra.end());
        return r;
    };
    std::string file = root + norm;
    // A real file wins over a generated page of the same address. Folders are not regular files,
    // so they end in the 404 below, with no index page.
    if (is_file(file)) {
        if (!read_whole(file, r.body)) return fail(403, "cannot be read\n");
        return with_headers(file, media_type(norm));
    }
    // NAME.any.html and NAME.window.html: the page around NAME.any.js or NAME.window.js.
    if (ends_with(norm, ".any.html") || ends_with(norm, ".window.html")) {
        // Cutting ".html" and adding ".js" leads from /x.any.html back to /x.any.js. Worker
        // addresses such as /x.any.worker.html do not end this way and get a 404; pages_of_file
        // marks them as skipped.
        std::string script = norm.substr(0, norm.size() - 5) + ".js";
        std::string js;
        if (read_whole(root + script, js)) {
            r.body = wrap_script_test(script, parse_meta(js));
            return with_headers(root + script, "text/html; charset=utf-8");
        }
    }
    return fail(404, "not found\n");
}

// ---- Result lines

std::string field_encode(const std::string& utf8) {
    if (utf8.empty()) return "-";
    // A lone "-" must be escaped because the bare one already means the empty string.
    if (utf8 == "-") return "%2D";
    std::string out;
    // Works on UTF-16 units, as the page's script sees its strings: "a b" becomes a%20b, U+20AC
    // becomes %u20AC, and U+1F600 becomes %uD83D%uDE00.
    for (uint16_t c : to_units(utf8)) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += char(c);
        } else if (c < 0x100) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += "%u";
            for (int s = 12; s >= 0; s -= 4) out += HEX[(c >> s) & 15];
        }
    }
    return out;
}

bool field_decode(const std::string& field, std::string& utf8) {
    // The output is cleared first and filled only at the end, so a refused field leaves it empty.
    utf8.clear();
    if (field == "-") return true;
    if (field.empty()) return false;
    // Units are collected before conversion so that a pair written as two %u escapes is joined
    // into one character.
    std::vector<uint16_t> u;
    for (size_t i = 0; i < field.size();) {
        char c = field[i];
        uint32_t v;
        if (c == '%') {
            // 'u' is not a hex digit, so %uXXXX and %XX cannot be confused, and a broken %u escape
            // fails the second test too.
            if (i + 1 < field.size() && field[i + 1] == 'u' && hex_run(field, i + 2, 4, v)) {
                u.push_back(uint16_t(v));
                i += 6;
            } else if (hex_run(field, i + 1, 2, v)) {
                u.push_back(uint16_t(v));
                i += 3;
            } else {
                return false;
            }
        } else if (uint8_t(c) > 0x20 && uint8_t(c) < 0x7F) {
            u.push_back(uint16_t(c));
            i++;
        } else {
            return false;
        }
    }
    utf8 = from_units(u);
    return true;
}

// cur is the block being read; last is the latest block that reached its end line, with complete
// telling whether it held together. A block without an end line never gets into last, so a page
// cut off in its first block gives complete == false and an empty damaged.
Results read_results(const std::string& text) {
    Results last, cur;
    bool in_block = false;
    for (const std::string& raw : split(text, '\n')) {
        std::string line = trim(raw);
        // Other text of the page may stand between the records and is ignored.
        if (line.rfind("wptr-", 0) != 0) continue;
        std::vector<std::string> f = split(line, ' ');
        if (f[0] == "wptr-begin" && f.size() == 1) {
            // A new begin line throws away whatever an unfinished block had gathered.
            cur = Results();
            in_block = true;
            continue;
        }
        if (!in_block) continue;
        if (f[0] == "wptr-test") {
            Subtest s;
            if (f.size() != 4 || !field_decode(f[1], s.status) || !field_decode(f[2], s.name) ||
                !field_decode(f[3], s.message)) {
                // The first problem is the one kept, here and at the end line, since a refused
                // line also makes the count wrong later.
                if (cur.damaged.empty()) cur.damaged = "a malformed line: " + line.substr(0, 200);
                continue;
            }
            cur.subtests.push_back(s);
        } else if (f[0] == "wptr-end") {
            in_block = false;
            char* end = nullptr;
            unsigned long n = f.size() == 4 ? std::strtoul(f[3].c_str(), &end, 10) : 0;
            // end stays null unless there are four fields, and *end is non-zero when something
            // follows the digits; either way the line is malformed.
            if (f.size() != 4 || !field_decode(f[1], cur.harness_status) ||
                !field_decode(f[2], cur.harness_message) || !end || *end) {
                if (cur.damaged.empty()) cur.damaged = "a malformed end line: " + line.substr(0, 200);
            } else if (n != cur.subtests.size() && cur.damaged.empty()) {
                cur.damaged = std::to_string(cur.subtests.size()) + " subtest lines for a count of " + f[3];
            }
            cur.complete = cur.damaged.empty();
            last = cur;
        }
    }
    return last;
}

// ---- Outcomes

Outcome evaluate(const Page& p, const Run& r) {
    Outcome o;
    std::string tail = r.stderr_tail.empty() ? "" : " (" + r.stderr_tail + ")";
    // The time limit is tested first, so a run that has both timed out and ended by a signal is
    // reported as a timeout.
    if (r.timed_out) {
        o.page_failure = "timed out after " + std::to_string(r.limit_s) + " s";
    } else if (r.signal) {
        const char* name = strsignal(r.signal);
        o.page_failure = "crashed: signal " + std::to_string(r.signal) + (name ? std::string(" (") + name + ")" : "");
    } else if (r.exit_status != 0) {
        o.page_failure = "the browser ended with status " + std::to_string(r.exit_status) + tail;
    }
    if (!o.page_failure.empty()) return o;
    // A crash test passes by getting here, since a timeout, signal or non-zero status has already
    // returned. Its text is not read.
    if (p.kind == Kind::Crash) {
        o.page_passed = true;
        return o;
    }
    Results res = read_results(r.text);
    if (!res.complete) {
        o.page_failure = res.damaged.empty() ? "no result: the harness did not complete"
                                             : "the result block is damaged: " + res.damaged;
        return o;
    }
    // From here complete stays true even if the harness status is not OK, so an outcome can carry
    // both a page failure and known subtests. diff and update handle that case by looking at both.
    o.complete = true;
    o.subtests = res.subtests;
    if (res.harness_status != "OK")
        o.page_failure = "harness status " + res.harness_status +
                         (res.harness_message.empty() ? "" : ": " + res.harness_message);
    return o;
}

// ---- Expectations

size_t kind_of(const std::string& reason) {
    for (size_t k = 0; k < KIND_COUNT; k++) {
        size_t n = std::strlen(KINDS[k]);
        // The kind must be followed by a colon, a space and at least the room they take: "fault:
        // x" gives 2, while "fault:" alone gives KIND_COUNT.
        if (reason.size() > n + 1 && reason.compare(0, n, KINDS[k]) == 0 && reason[n] == ':' && reason[n + 1] == ' ')
            return k;
    }
    return KIND_COUNT;
}

std::string quote_name(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        size_t at = i;
        uint32_t c = next_cp(utf8, i);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000)) {
            out += "\\u";
            for (int s = 12; s >= 0; s -= 4) out += HEX[(c >> s) & 15];
        } else {
            // The original bytes are copied, not the decoded value, so a malformed byte stays
            // itself and does not turn into U+FFFD.
            out.append(utf8, at, i - at);
        }
    }
    return out + "\"";
}

std::string key_of(const std::string& id) { return id; }
// The space and opening quote after the id are what keys_of_page looks for, and diff finds the
// name by the same layout.
std::string key_of(const std::string& id, const std::string& name) { return id + " " + quote_name(name); }

namespace {

// The quoted name at s[i] (at its opening quote); i ends after the closing one.
bool unquote_name(const std::string& s, size_t& i, std::string& out) {
    out.clear();
    if (i >= s.size() || s[i] != '"') return false;
    std::vector<uint16_t> pending;  // \u units, joined into pairs where they pair
    auto flush = [&] {
        out += from_units(pending);
        pending.clear();
    };
    for (i++; i < s.size(); i++) {
        char c = s[i];
        if (c == '"') {
            flush();
            i++;
            return true;
        }
        if (c != '\\') {
            // Waiting units must go out before anything else is appended, or the characters would
            // change order.
            flush();
            out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        char e = s[i];
        uint32_t v;
        if (e == 'u' && hex_run(s, i + 1, 4, v)) {
            pending.push_back(uint16_t(v));
            i += 4;
            continue;
        }
        flush();
        if (e == 'n') out += '\n';
        else if (e == 'r') out += '\r';
        else if (e == 't') out += '\t';
        else if (e == '"' || e == '\\') out += e;
        else return false;
    }
    return false;
}

}  // namespace

// A bad line adds an error and is left out, and reading goes on, so one pass reports the first
// problem of every bad line.
Expectations parse_expectations(const std::string& text, std::vector<std::string>& errors) {
    Expectations e;
    bool in_head = true;
    std::vector<std::string> lines = split(text, '\n');
    // The newline at the end of the file leaves an empty last piece. Kept, it would add a blank
    // line to the head of a file that has only comments, on every rewrite.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string& line = lines[n];
        std::string where = std::to_string(n + 1) + ": ";
        if (trim(line).empty() || line[0] == '#') {
            // Only comments and blank lines before the first entry are kept; later ones are not
            // stored, so format_expectations does not write them back.
            if (in_head) e.head += line + "\n";
            continue;
        }
        in_head = false;
        size_t sp = line.find(' ');
        std::string id = line.substr(0, sp), key = key_of(id);
        if (id.empty() || id[0] != '/' || sp == std::string::npos) {
            errors.push_back(where + "an entry is a page's address (/dir/name.html), a name if a subtest, two "
                                     "spaces and the reason");
            continue;
        }
        // For /a.html "x"  fault: y, sp is 7, the quote is at 8 and unquote_name leaves i at 11,
        // where the two spaces must start. For /a.html  fault: y there is no quote at 8, so i goes
        // back to 7 for the same test.
        size_t i = sp + 1;
        if (i < line.size() && line[i] == '"') {
            std::string name;
            if (!unquote_name(line, i, name)) {
                errors.push_back(where + "the subtest's name is not a whole quoted string");
                continue;
            }
            key = key_of(id, name);
        } else {
            i = sp;
        }
        if (line.compare(i, 2, "  ") != 0) {
            errors.push_back(where + "two spaces go between the key and the reason");
            continue;
        }
        std::string reason = trim(line.substr(i));
        // Every stored reason therefore has a valid kind, which diff needs when it uses the kind
        // as an index.
        if (kind_of(reason) == KIND_COUNT) {
            errors.push_back(where + "the reason must begin with deliberate:, not built:, fault: or suite:");
            continue;
        }
        if (e.reason.count(key)) {
            errors.push_back(where + key + " is listed twice");
            continue;
        }
        e.reason[key] = reason;
    }
    return e;
}

std::string format_expectations(const Expectations& e) {
    std::string out = e.head;
    // The map is ordered by key, so the file comes out sorted whatever order it was read in.
    for (const auto& [k, r] : e.reason) out += k + "  " + r + "\n";
    return out;
}

namespace {

// The keys of e that belong to the page id: its own and its subtests'.
std::vector<std::string> keys_of_page(const Expectations& e, const std::string& id) {
    std::vector<std::string> out;
    // Keys that begin with id lie next to each other in the map, but some belong to other pages:
    // /x.html is also the start of /x.html?1. A key is taken only if it ends there or goes on with
    // a space and a quote.
    for (auto it = e.reason.lower_bound(id); it != e.reason.end() && it->first.compare(0, id.size(), id) == 0; ++it)
        if (it->first.size() == id.size() || it->first.compare(id.size(), 2, " \"") == 0) out.push_back(it->first);
    return out;
}

std::string one_line(const std::string& s) {
    std::string out;
    for (char c : s) {
        char d = (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        if (d == ' ' && !out.empty() && out.back() == ' ') continue;
        out += d;
    }
    out = trim(out);
    if (out.size() > 160) {
        // 157 bytes and the three dots make at most 160.
        size_t cut = 157;
        while (cut > 0 && (uint8_t(out[cut]) & 0xC0) == 0x80) cut--;  // not inside a UTF-8 sequence
        out = out.substr(0, cut) + "...";
    }
    return out;
}

// The entries in scope whose page is not in the run.
std::vector<std::string> gone(const Expectations& e, const std::vector<PageResult>& run,
                              const std::vector<std::string>& scope) {
    std::set<std::string> ids, folders(scope.begin(), scope.end());
    for (const PageResult& r : run) ids.insert(r.id);
    std::vector<std::string> out;
    for (const auto& [k, reason] : e.reason) {
        std::string id = k.substr(0, k.find(' '));
        // The query is cut off before the folder is taken, since a variant may itself contain a
        // slash: /dom/x.html?a/b lies in /dom/.
        std::string path = id.substr(0, id.find_first_of("?#"));
        // The folder must be in scope exactly; /dom/ does not cover /dom/nodes/. With an empty
        // scope no entry counts as gone. Ids are compared with their variant, so an entry for a
        // dropped variant is gone too.
        if (!ids.count(id) && folders.count(path.substr(0, path.rfind('/') + 1))) out.push_back(k);
    }
    return out;
}

}  // namespace

Diff diff(const Expectations& e, const std::vector<PageResult>& run, const std::vector<std::string>& scope) {
    Diff d;
    // Counts as well as looks up, so it is to be called once for each failure and not for things
    // that pass.
    auto listed = [&](const std::string& key) {
        auto it = e.reason.find(key);
        if (it == e.reason.end()) return false;
        d.listed++;
        // kind_of must not give KIND_COUNT here, as it would index past the array. Reasons from
        // parse_expectations and update always begin with a kind.
        d.by_kind[kind_of(it->second)]++;
        return true;
    };
    for (const PageResult& r : run) {
        std::vector<std::string> keys = keys_of_page(e, r.id);
        if (r.skipped) {
            for (const std::string& k : keys) d.stale.emplace_back(k, "listed, but the page is skipped");
            continue;
        }
        const std::string own = key_of(r.id);
        // The page's own entry covers only a failure of the page as a whole; failing subtests need
        // entries of their own.
        if (!r.page_failure.empty()) {
            if (!listed(own)) d.unexpected.emplace_back(own, r.page_failure);
        } else if (e.reason.count(own)) {
            d.stale.emplace_back(own, r.complete ? "the harness completes now: its subtests are what counts"
                                                 : "passes, but is listed");
        }
        // Without a whole result block the subtests are unknown, so their entries are neither
        // confirmed nor called stale.
        if (!r.complete) continue;
        for (const auto& [name, what] : r.failing) {
            std::string k = key_of(r.id, name);
            if (!listed(k)) d.unexpected.emplace_back(k, what);
        }
        for (const std::string& k : keys) {
            if (k == own) continue;
            // Skips the id and the space, which puts i on the opening quote.
            size_t i = r.id.size() + 1;
            std::string name;
            (void)unquote_name(k, i, name);  // keys are made by key_of, so the name reads back
            // A name in both sets counts as failing, so its entry is not stale.
            if (r.passing.count(name) && !r.failing.count(name)) d.stale.emplace_back(k, "passes, but is listed");
            else if (!r.failing.count(name)) d.stale.emplace_back(k, "the page has no such subtest");
        }
    }
    for (const std::string& k : gone(e, run, scope)) d.stale.emplace_back(k, "the tree has no such page");
    return d;
}

// Follows the same rules as diff: run on the result with the same run and scope, diff finds
// nothing unexpected and nothing stale.
Expectations update(const Expectations& e, const std::vector<PageResult>& run, const std::vector<std::string>& scope) {
    Expectations out = e;
    for (const std::string& k : gone(e, run, scope)) out.reason.erase(k);
    auto keep_or_new = [&](const std::string& key, const std::string& what) {
        // Looks in e, not in out, because the loop below has already erased the key from out when
        // this is called.
        auto it = e.reason.find(key);
        // one_line is needed because an entry takes exactly one line of the file; a newline in a
        // failure message would break it. The "fault: " in front lets parse_expectations accept
        // the entry.
        out.reason[key] = it != e.reason.end() ? it->second : "fault: unexamined (" + one_line(what) + ")";
    };
    for (const PageResult& r : run) {
        const std::string own = key_of(r.id);
        // Erases what this run has judged, then puts back what still fails. Subtest entries of a
        // page that neither completed nor was skipped stay, as nothing new is known about them. If
        // a page listed as crashing now completes with one failing subtest, its own entry leaves
        // and the subtest's comes in.
        for (const std::string& k : keys_of_page(e, r.id))
            if (r.skipped || k == own || r.complete) out.reason.erase(k);
        if (r.skipped) continue;
        if (!r.page_failure.empty()) keep_or_new(own, r.page_failure);
        if (r.complete)
            for (const auto& [name, what] : r.failing) keep_or_new(key_of(r.id, name), what);
    }
    return out;
}

}  // namespace wpt
