// Tree-construction (.dat) cases of the html5lib suite: each case is parsed through the parse
// run (document or fragment, scripting on or off as the case says) and its tree dump compared
// with the expected one. Error counts are not compared.
#include "html5lib_tree.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/driver.h"
#include "html/writer.h"

namespace {

// One test case as read from the file. An empty fragment means a whole-document parse, and
// expected keeps the newline after its last tree line so that it can be compared byte for byte
// with the dump.
struct Case {
    std::string data;
    std::string fragment;  // empty: document
    int script = -1;       // -1 both, 0 off, 1 on
    std::string expected;
    int line = 0;
};

// Splits the file into lines, then walks them with one index. A file that cannot be opened yields
// no lines and so no cases, which run_dat_file reports as skipped.
std::vector<Case> read_cases(const std::string& path) {
    std::vector<Case> out;
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(f, l)) lines.push_back(l);
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i] != "#data") {
            i++;
            continue;
        }
        Case c;
        c.line = int(i + 1);
        i++;
        std::string data;
        bool first = true;
        // Input lines are joined by newlines with none after the last, so the lines "a" and "b"
        // become "a\nb". A test that needs a trailing newline has an extra blank line before
        // #errors.
        while (i < lines.size() && lines[i] != "#errors") {
            if (!first) data += "\n";
            data += lines[i];
            first = false;
            i++;
        }
        c.data = data;
        std::string section;
        for (; i < lines.size(); i++) {
            const std::string& s = lines[i];
            if (s == "#data") break;
            // Only these exact headings switch the section. Any other line that starts with #
            // stays content, and lines under the error headings are dropped because no branch
            // below takes them.
            if (!s.empty() && s[0] == '#' && (s == "#errors" || s == "#new-errors" || s == "#document-fragment" ||
                                              s == "#script-on" || s == "#script-off" || s == "#document")) {
                section = s;
                if (s == "#script-on") c.script = 1;
                if (s == "#script-off") c.script = 0;
                continue;
            }
            if (section == "#document-fragment") c.fragment = s;
            else if (section == "#document") c.expected += s + "\n";
        }
        // The blank line that separates cases is not part of the tree.
        while (c.expected.size() >= 2 && c.expected.compare(c.expected.size() - 2, 2, "\n\n") == 0)
            c.expected.pop_back();
        out.push_back(c);
    }
    return out;
}

std::string dump(ParseRun& run, bool fragment) {
    Buf b;
    mem::buf_init(b);
    if (fragment) writer::subtree_write(driver::run_names(run), driver::run_root(run), b);
    else writer::tree_write(driver::run_names(run), driver::run_document(run), b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

// Context, scripting flag and text must all be set before the build, and the tree must be dumped
// before it is released. The context is reset to length zero at the end because the same run
// serves the next case.
bool run_one(ParseRun& run, const Case& c, int scripting, std::string& got) {
    driver::run_context_out_bytes(run, reinterpret_cast<const uint8_t*>(c.fragment.data()), c.fragment.size());
    driver::run_scripting_set(run, uint8_t(scripting));
    driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    uint32_t r = driver::run_document_build(run);
    got = dump(run, !c.fragment.empty());
    driver::run_context_out_bytes(run, nullptr, 0);
    driver::run_tree_release(run);
    // A build that reports anything but BUILD_OK fails the case even when the tree matches.
    return r == driver::BUILD_OK && got == c.expected;
}

std::string base_name(const std::string& path) {
    size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

}  // namespace

bool run_dat_file(const std::string& path, SuiteRun& suite) {
    std::vector<Case> cases = read_cases(path);
    if (cases.empty()) {
        std::printf("%s: skipped (no cases)\n", path.c_str());
        return false;
    }
    // One run serves every case of every file, so each case has to leave it released.
    static ParseRun* run = nullptr;
    if (!run) {
        run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) {
            std::printf("%s: the parse run cannot be set up\n", path.c_str());
            return false;
        }
    }
    std::string base = base_name(path);
    uint64_t passed = 0, failed = 0;
    int shown = 0;
    for (size_t k = 0; k < cases.size(); k++) {
        const Case& c = cases[k];
        // Ids count cases from one within the file, as in "name.dat#3", and must match the
        // deviation list exactly. Inserting a case shifts the ids of those after it.
        std::string id = base + "#" + std::to_string(k + 1);
        std::string got;
        bool ok = true;
        // A case without a scripting line holds in both modes.
        if (c.script != 0 && !run_one(*run, c, 1, got)) ok = false;
        // Skipped once the scripting pass has failed, so got still holds the tree that was wrong.
        if (ok && c.script != 1 && !run_one(*run, c, 0, got)) ok = false;
        if (ok) {
            passed++;
            suite.passed++;
            continue;
        }
        // The per-file count includes listed deviations, while suite.failed further down does not.
        failed++;
        if (suite.deviations.count(id) != 0) {
            suite.deviating++;
            suite.seen_deviations.insert(id);
            continue;
        }
        suite.failed++;
        // Without verbose, only the first three unlisted failures of each file are printed in
        // full.
        if (suite.verbose || shown < 3) {
            std::fprintf(stderr, "FAIL %s (line %d)\n#data\n%s\n#expected\n%s#got\n%s\n", id.c_str(), c.line,
                         c.data.c_str(), c.expected.c_str(), got.c_str());
            shown++;
        }
    }
    std::printf("%s: %llu passed, %llu failed\n", base.c_str(), (unsigned long long)passed,
                (unsigned long long)failed);
    return true;
}
