// Runs html5lib conformance files: tokenizer .test files through the token sink's JSON mode,
// tree-construction .dat files through their own handler (html5lib_tree.cpp).
//
//   html5lib_runner [-v] [--deviations=FILE] PATH...    (PATH: a file or a folder of them)
//
// Prints "file: N passed, N failed" per file and "N passed, N failed" at the end; exits 1 when a
// case fails that the deviations file does not list (one case id per line, then its reason) or
// when a listed case passes.
//
// Compared: the tokens (adjacent characters joined, attributes as an unordered set) and the parse
// errors in order, each as code, line and column. Not compared: the errors of
// xmlViolation.test, which lists none (its cases test the sink's XML coercion of the output).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/files.h"
#include "common/json_reader.h"
#include "common/utf8.h"
#include "html/tokenizer.h"
#include "html/tokens.h"
#include "html5lib_tree.h"

namespace {

// Joins surrogate pairs, so that a pair written as two escapes and the code point it stands for
// compare equal on both sides.
std::u32string join_pairs(const std::u32string& s) {
    std::u32string out;
    for (size_t k = 0; k < s.size(); k++) {
        char32_t c = s[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
            out += char32_t(0x10000 + ((c - 0xD800) << 10) + (s[k + 1] - 0xDC00));
            k++;
        } else {
            out += c;
        }
    }
    return out;
}

// The suite's second round of unescaping: each \uHHHH becomes that code point.
std::u32string unescape(const std::u32string& s) {
    std::u32string out;
    auto hexv = [](char32_t c) -> int {
        if (c >= '0' && c <= '9') return int(c - '0');
        if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
        return -1;
    };
    for (size_t k = 0; k < s.size(); k++) {
        if (s[k] == '\\' && k + 5 < s.size() + 0 && s[k + 1] == 'u') {
            int v = 0;
            bool ok = true;
            for (int d = 0; d < 4; d++) {
                int h = hexv(s[k + 2 + d]);
                if (h < 0) ok = false;
                v = v * 16 + h;
            }
            if (ok) {
                out += char32_t(v);
                k += 5;
                continue;
            }
        }
        out += s[k];
    }
    return out;
}

void unescape_all(Json& v) {
    if (v.type == Json::STR) v.s = unescape(v.s);
    for (auto& x : v.a) unescape_all(x);
    for (auto& [k, x] : v.o) {
        k = unescape(k);
        unescape_all(x);
    }
}

void normalize(Json& v) {
    if (v.type == Json::STR) v.s = join_pairs(v.s);
    for (auto& x : v.a) normalize(x);
    for (auto& [k, x] : v.o) {
        k = join_pairs(k);
        normalize(x);
    }
    if (v.type == Json::OBJ)
        std::sort(v.o.begin(), v.o.end(), [](auto& p, auto& q) { return p.first < q.first; });
}

bool equal(const Json& x, const Json& y) {
    if (x.type != y.type) return false;
    switch (x.type) {
        case Json::NUL: return true;
        case Json::BOOL: return x.b == y.b;
        case Json::NUM: return x.n == y.n;
        case Json::STR: return x.s == y.s;
        case Json::ARR:
            if (x.a.size() != y.a.size()) return false;
            for (size_t k = 0; k < x.a.size(); k++)
                if (!equal(x.a[k], y.a[k])) return false;
            return true;
        case Json::OBJ:
            if (x.o.size() != y.o.size()) return false;
            for (size_t k = 0; k < x.o.size(); k++)
                if (x.o[k].first != y.o[k].first || !equal(x.o[k].second, y.o[k].second)) return false;
            return true;
    }
    return false;
}

// Adjacent character tokens become one.
std::vector<Json> coalesce(const std::vector<Json>& tokens) {
    std::vector<Json> out;
    for (const Json& t : tokens) {
        bool is_chars = t.type == Json::ARR && t.a.size() == 2 && t.a[0].type == Json::STR && t.a[0].s == U"Character";
        if (is_chars && !out.empty()) {
            Json& last = out.back();
            if (last.type == Json::ARR && last.a.size() == 2 && last.a[0].s == U"Character") {
                last.a[1].s += t.a[1].s;
                continue;
            }
        }
        out.push_back(t);
    }
    return out;
}

std::string utf8(const std::u32string& s) {
    std::string o;
    for (char32_t c : s) {
        if (c < 0x20 || c == 0x7F) {
            char b[12];
            std::snprintf(b, sizeof b, "\\u%04x", unsigned(c));
            o += b;
        } else {
            put_utf8(o, uint32_t(c));
        }
    }
    return o;
}

std::string show(const Json& v) {
    switch (v.type) {
        case Json::NUL: return "null";
        case Json::BOOL: return v.b ? "true" : "false";
        case Json::NUM: {
            std::ostringstream os;
            os << v.n;
            return os.str();
        }
        case Json::STR: return "\"" + utf8(v.s) + "\"";
        case Json::ARR: {
            std::string o = "[";
            for (size_t k = 0; k < v.a.size(); k++) o += (k ? "," : "") + show(v.a[k]);
            return o + "]";
        }
        case Json::OBJ: {
            std::string o = "{";
            for (size_t k = 0; k < v.o.size(); k++) o += (k ? "," : "") + ("\"" + utf8(v.o[k].first) + "\":") + show(v.o[k].second);
            return o + "}";
        }
    }
    return "";
}

struct StateName {
    const char* name;
    const char* id;
    uint32_t state;
};
const StateName STATES[] = {
    {"Data state", "Data", tokenizer::DATA},
    {"PLAINTEXT state", "PLAINTEXT", tokenizer::PLAINTEXT},
    {"RCDATA state", "RCDATA", tokenizer::RCDATA},
    {"RAWTEXT state", "RAWTEXT", tokenizer::RAWTEXT},
    {"Script data state", "ScriptData", tokenizer::SCRIPT_DATA},
    {"CDATA section state", "CDATA", tokenizer::CDATA_SECTION},
};

// One error as a comparable triple.
using Err = std::tuple<std::u32string, int, int>;

std::vector<Err> errors_of(const Json* list) {
    std::vector<Err> out;
    if (list == nullptr) return out;
    for (const Json& e : list->a) {
        const Json* code = e.get("code");
        const Json* line = e.get("line");
        const Json* col = e.get("col");
        out.emplace_back(code ? code->s : U"", line ? int(line->n) : 0, col ? int(col->n) : 0);
    }
    return out;
}

struct FileCounts {
    uint64_t passed = 0, failed = 0;
};

// Runs one case in one start state; answers whether tokens and errors matched.
bool run_case(TokenSink& sink, const Json& test, uint32_t state, bool xml, std::string& why) {
    const Json* input = test.get("input");
    const Json* output = test.get("output");
    const Json* dbl = test.get("doubleEscaped");
    bool double_escaped = dbl != nullptr && dbl->b;
    if (input == nullptr || output == nullptr) {
        why = "case without input or output";
        return false;
    }
    // The file's own escapes pair up into astral code points; the second round of a doubly
    // escaped case yields lone surrogates that must stay apart.
    std::u32string in = double_escaped ? unescape(input->s) : join_pairs(input->s);
    // The input stream's preprocessing: CR LF and CR become LF.
    std::vector<uint32_t> cps;
    for (size_t k = 0; k < in.size(); k++) {
        if (in[k] == '\r') {
            cps.push_back('\n');
            if (k + 1 < in.size() && in[k + 1] == '\n') k++;
        } else {
            cps.push_back(uint32_t(in[k]));
        }
    }
    CpBuf doc{cps.data(), cps.size(), 0};
    CpBuf view = tokenizer::input_view(doc, 0);

    CpBuf last{nullptr, 0, 0};
    std::vector<uint32_t> last_cps;
    if (const Json* lst = test.get("lastStartTag"); lst != nullptr && lst->type == Json::STR) {
        for (char32_t c : lst->s) last_cps.push_back(uint32_t(c));
        last = CpBuf{last_cps.data(), last_cps.size(), 0};
    }
    tokens::sink_set_last_start_tag_cp(sink, last);
    tokens::sink_set_xml_mode(sink, xml ? 1 : 0);
    tokens::sink_out_clear(sink);
    tokens::sink_begin(sink);
    if (tokenizer::tokenize(view, state, sink)) tokens::sink_end(sink);
    else tokens::sink_abort(sink);
    std::string text(reinterpret_cast<const char*>(tokens::sink_out_ptr(sink)), tokens::sink_out_len(sink));
    tokens::sink_out_clear(sink);

    size_t tab = text.find('\t');
    if (tab == std::string::npos) {
        why = "no tab in the sink's line: " + text;
        return false;
    }
    std::string tok_text = text.substr(0, tab);
    std::string err_text = text.substr(tab + 1);
    // Pairs stay apart here as in the file; normalize() joins them on both sides.
    std::u32string tok_cps = decode_utf8(tok_text);
    std::u32string err_cps = decode_utf8(err_text);
    JsonReader rt{tok_cps, false};
    Json got = rt.value();
    JsonReader re{err_cps, false};
    Json got_errors = re.value();
    if (rt.bad || re.bad) {
        why = "unreadable sink output: " + text;
        return false;
    }
    Json want = *output;
    if (double_escaped) unescape_all(want);
    normalize(want);
    normalize(got);
    std::vector<Json> want_tokens = coalesce(want.a);
    std::vector<Json> got_tokens = coalesce(got.a);
    bool tokens_ok = want_tokens.size() == got_tokens.size();
    for (size_t k = 0; tokens_ok && k < want_tokens.size(); k++) tokens_ok = equal(want_tokens[k], got_tokens[k]);

    std::vector<Err> want_err = errors_of(test.get("errors"));
    std::vector<Err> got_err = errors_of(&got_errors);
    // xmlViolation.test lists no errors: its cases are about the coerced output only.
    bool errors_ok = xml || want_err == got_err;
    if (tokens_ok && errors_ok) return true;
    Json wa, ga;
    wa.type = ga.type = Json::ARR;
    wa.a = want_tokens;
    ga.a = got_tokens;
    why = "input " + show(*input) + "\n    want " + show(wa) + "\n    got  " + show(ga);
    auto errs = [](const std::vector<Err>& v) {
        std::string o;
        for (auto& [c, l, k] : v) o += " " + utf8(c) + "@" + std::to_string(l) + ":" + std::to_string(k);
        return o;
    };
    if (!errors_ok) why += "\n    want errors" + errs(want_err) + "\n    got errors " + errs(got_err);
    return false;
}

void run_test_file(const std::string& path, TokenSink& sink, SuiteRun& run) {
    std::string text;
    if (!read_file(path, text)) {
        std::printf("%s: unreadable\n", path.c_str());
        run.failed++;
        return;
    }
    std::u32string cps = decode_utf8(text);
    JsonReader r{cps, false};
    Json root = r.value();
    const Json* tests = root.get("tests");
    bool xml = false;
    if (tests == nullptr) {
        tests = root.get("xmlViolationTests");
        xml = tests != nullptr;
    }
    if (r.bad || tests == nullptr) {
        std::printf("%s: not a tokenizer test file\n", path.c_str());
        run.failed++;
        return;
    }
    FileCounts fc;
    std::string base = base_name(path);
    int shown = 0;
    for (size_t k = 0; k < tests->a.size(); k++) {
        const Json& test = tests->a[k];
        std::vector<const StateName*> states;
        if (const Json* is = test.get("initialStates"); is != nullptr) {
            for (const Json& s : is->a)
                for (const StateName& sn : STATES)
                    if (s.s == std::u32string(sn.name, sn.name + std::strlen(sn.name))) states.push_back(&sn);
        } else {
            states.push_back(&STATES[0]);
        }
        for (const StateName* sn : states) {
            std::string id = base + "#" + std::to_string(k) + "@" + sn->id;
            std::string why;
            if (run_case(sink, test, sn->state, xml, why)) {
                fc.passed++;
                run.passed++;
                continue;
            }
            fc.failed++;
            if (run.deviations.count(id) != 0) {
                run.deviating++;
                run.seen_deviations.insert(id);
                continue;
            }
            run.failed++;
            if (run.verbose || shown < 5) {
                const Json* d = test.get("description");
                std::fprintf(stderr, "FAIL %s %s\n    %s\n", id.c_str(), d ? show(*d).c_str() : "", why.c_str());
                shown++;
            }
        }
    }
    std::printf("%s: %llu passed, %llu failed\n", base.c_str(), (unsigned long long)fc.passed,
                (unsigned long long)fc.failed);
}

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        files.push_back(path);  // reported as unreadable later
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    std::vector<std::string> found;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (ends_with(name, ".test") || ends_with(name, ".dat")) found.push_back(path + "/" + name);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

void load_deviations(const std::string& path, SuiteRun& run) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        run.deviations.insert(line.substr(0, sp));
    }
}

}  // namespace

int main(int argc, char** argv) {
    SuiteRun run;
    std::string deviations;  // each suite names its own list
    std::vector<std::string> files;
    for (int k = 1; k < argc; k++) {
        std::string a = argv[k];
        if (a == "-v") run.verbose = true;
        else if (a.rfind("--deviations=", 0) == 0) deviations = a.substr(13);
        else collect(a, files);
    }
    if (!deviations.empty()) load_deviations(deviations, run);

    TokenSink sink;
    tokens::sink_new(sink);
    tokens::sink_init(sink);
    for (const std::string& f : files) {
        if (ends_with(f, ".dat")) (void)run_dat_file(f, run);
        else run_test_file(f, sink, run);
    }
    tokens::sink_free(sink);

    // A listed case that passes (or no longer exists) is a stale entry: the list must say exactly
    // which cases fail.
    uint64_t stale = 0;
    for (const std::string& id : run.deviations) {
        if (run.seen_deviations.count(id) != 0) continue;
        std::printf("listed deviation passes or did not run: %s\n", id.c_str());
        stale++;
    }
    std::printf("%llu passed, %llu failed\n", (unsigned long long)run.passed,
                (unsigned long long)(run.failed + run.deviating));
    if (run.deviating != 0) std::printf("(%llu of the failures are listed deviations)\n", (unsigned long long)run.deviating);
    return run.failed == 0 && stale == 0 ? 0 : 1;
}
