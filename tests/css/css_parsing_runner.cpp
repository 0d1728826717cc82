// Runs the public CSS parsing tests (css-parsing-tests, the edition with unicode-range tokens) over
// the tokenizer, the component-value parser and the An+B parser.
//
//   css_parsing_runner [--deviations FILE] [-v] FILE.json...
//
// Prints "file: N passed, N failed" per file and a closing "N passed, N failed". Cases listed in the
// deviations file (lines "file.json <case index> <reason>", # comments) may fail; the exit status is
// non-zero when any other case fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "css/anb.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

namespace {

// ---- A small JSON reader (RFC 8259) ----

struct J {
    enum T { Null, Bool, Num, Str, Arr, Obj } t = Null;
    bool b = false;
    double n = 0;
    std::u32string s;
    std::vector<J> a;
    std::vector<std::pair<std::u32string, J>> o;
};

struct Reader {
    const std::u32string& in;
    size_t i = 0;
    bool bad = false;

    void ws() {
        while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\n' || in[i] == '\r')) i++;
    }
    uint32_t hex4() {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) {
            if (i >= in.size()) { bad = true; return 0; }
            uint32_t c = in[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') v |= (c | 0x20) - 'a' + 10;
            else bad = true;
        }
        return v;
    }
    std::u32string str() {
        std::u32string out;
        i++;  // opening quote
        while (i < in.size() && in[i] != '"') {
            uint32_t c = in[i++];
            if (c != '\\') { out += char32_t(c); continue; }
            if (i >= in.size()) { bad = true; break; }
            uint32_t e = in[i++];
            switch (e) {
            case 'n': out += U'\n'; break;
            case 't': out += U'\t'; break;
            case 'r': out += U'\r'; break;
            case 'b': out += U'\b'; break;
            case 'f': out += U'\f'; break;
            case 'u': {
                uint32_t v = hex4();
                if (v >= 0xD800 && v < 0xDC00 && i + 1 < in.size() && in[i] == '\\' && in[i + 1] == 'u') {
                    size_t save = i;
                    i += 2;
                    uint32_t lo = hex4();
                    if (lo >= 0xDC00 && lo < 0xE000) v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                    else i = save;
                }
                out += char32_t(v);
                break;
            }
            default: out += char32_t(e);
            }
        }
        i++;
        return out;
    }
    J value() {
        J v;
        ws();
        if (i >= in.size()) { bad = true; return v; }
        uint32_t c = in[i];
        if (c == '[') {
            v.t = J::Arr;
            i++;
            ws();
            if (i < in.size() && in[i] == ']') { i++; return v; }
            while (!bad) {
                v.a.push_back(value());
                ws();
                if (i < in.size() && in[i] == ',') { i++; continue; }
                if (i < in.size() && in[i] == ']') { i++; break; }
                bad = true;
            }
        } else if (c == '{') {
            v.t = J::Obj;
            i++;
            ws();
            if (i < in.size() && in[i] == '}') { i++; return v; }
            while (!bad) {
                ws();
                std::u32string k = str();
                ws();
                if (i >= in.size() || in[i] != ':') { bad = true; break; }
                i++;
                v.o.emplace_back(k, value());
                ws();
                if (i < in.size() && in[i] == ',') { i++; continue; }
                if (i < in.size() && in[i] == '}') { i++; break; }
                bad = true;
            }
        } else if (c == '"') {
            v.t = J::Str;
            v.s = str();
        } else if (c == 't' || c == 'f' || c == 'n') {
            const char* w = c == 't' ? "true" : c == 'f' ? "false" : "null";
            for (size_t k = 0; w[k]; k++, i++)
                if (i >= in.size() || in[i] != uint32_t(w[k])) bad = true;
            v.t = c == 'n' ? J::Null : J::Bool;
            v.b = c == 't';
        } else {
            std::string num;
            while (i < in.size() && (strchr("+-.eE", int(in[i])) || (in[i] >= '0' && in[i] <= '9'))) num += char(in[i++]);
            if (num.empty()) bad = true;
            v.t = J::Num;
            v.n = strtod(num.c_str(), nullptr);
        }
        return v;
    }
};

std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        uint32_t c;
        int n;
        if (b < 0x80) { c = b; n = 1; }
        else if (b < 0xE0) { c = b & 0x1F; n = 2; }
        else if (b < 0xF0) { c = b & 0x0F; n = 3; }
        else { c = b & 0x07; n = 4; }
        for (int k = 1; k < n && i + k < s.size(); k++) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
        out += char32_t(c);
        i += n;
    }
    return out;
}

void put_utf8(std::string& s, uint32_t c) {
    if (c < 0x80) s += char(c);
    else if (c < 0x800) { s += char(0xC0 | (c >> 6)); s += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { s += char(0xE0 | (c >> 12)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    else { s += char(0xF0 | (c >> 18)); s += char(0x80 | ((c >> 12) & 0x3F)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
}

// Canonical compact text of a value, so two trees compare as strings.
void canon_str(std::string& out, const std::u32string& s) {
    out += '"';
    for (char32_t c : s) {
        if (c == '"' || c == '\\') { out += '\\'; out += char(c); }
        else if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) { char b[12]; snprintf(b, sizeof b, "\\u%04X", unsigned(c)); out += b; }
        else put_utf8(out, uint32_t(c));
    }
    out += '"';
}

void canon(std::string& out, const J& v) {
    switch (v.t) {
    case J::Null: out += "null"; break;
    case J::Bool: out += v.b ? "true" : "false"; break;
    case J::Num: {
        char b[40];
        snprintf(b, sizeof b, "%.17g", v.n == 0 ? 0.0 : v.n);
        out += b;
        break;
    }
    case J::Str: canon_str(out, v.s); break;
    case J::Arr:
        out += '[';
        for (size_t k = 0; k < v.a.size(); k++) {
            if (k) out += ',';
            canon(out, v.a[k]);
        }
        out += ']';
        break;
    case J::Obj:
        out += '{';
        for (size_t k = 0; k < v.o.size(); k++) {
            if (k) out += ',';
            canon_str(out, v.o[k].first);
            out += ':';
            canon(out, v.o[k].second);
        }
        out += '}';
        break;
    }
}

J str_j(const std::u32string& s) { J v; v.t = J::Str; v.s = s; return v; }
J str_j(const char* s) { J v; v.t = J::Str; for (; *s; s++) v.s += char32_t(uint8_t(*s)); return v; }
J num_j(double n) { J v; v.t = J::Num; v.n = n; return v; }
J arr_j() { J v; v.t = J::Arr; return v; }
J null_j() { return J{}; }
J bool_j(bool b) { J v; v.t = J::Bool; v.b = b; return v; }

// ---- Trees as the suite writes them ----

std::u32string chain_text(const Chain* c) {
    std::u32string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) s += char32_t(node::chain_at(c, i));
    return s;
}

double number_of(const std::u32string& s) {
    std::string a;
    for (char32_t c : s) a += char(c);
    return strtod(a.c_str(), nullptr);
}

J to_j(const Cv* c);

J kids_j(const Cv* c) {
    J a = arr_j();
    for (uint64_t i = 0; i < cv::cv_kids_count(c); i++) a.a.push_back(to_j(cv::cv_kid(c, i)));
    return a;
}

J extra_j(const Cv* c) {
    J a = arr_j();
    for (uint64_t i = 0; i < cv::cv_extra_count(c); i++) a.a.push_back(to_j(cv::cv_extra(c, i)));
    return a;
}

J numeric_j(const char* name, const Cv* c) {
    J a = arr_j();
    std::u32string repr = chain_text(c->value);
    a.a.push_back(str_j(name));
    a.a.push_back(str_j(repr));
    a.a.push_back(num_j(number_of(repr)));
    a.a.push_back(str_j((c->flags & tok::FLAG_INTEGER) ? "integer" : "number"));
    if (c->kind == tok::DIMENSION) a.a.push_back(str_j(chain_text(c->unit)));
    return a;
}

J to_j(const Cv* c) {
    static const char* const plain[] = {"~=", "|=", "^=", "$=", "*=", "||", " ", "<!--", "-->", ":", ";", ","};
    static const char* const errors[] = {"", "invalid", "empty", "extra-input", "bad-string", "eof-in-string",
                                         "bad-url", "eof-in-url", "}", "]", ")"};
    if (!c) return str_j("<null>");
    J a = arr_j();
    switch (c->kind) {
    case tok::IDENT: case tok::AT_KEYWORD: case tok::STRING: case tok::URL: {
        const char* n = c->kind == tok::IDENT ? "ident" : c->kind == tok::AT_KEYWORD ? "at-keyword"
                      : c->kind == tok::STRING ? "string" : "url";
        a.a.push_back(str_j(n));
        a.a.push_back(str_j(chain_text(c->value)));
        return a;
    }
    case tok::HASH:
        a.a.push_back(str_j("hash"));
        a.a.push_back(str_j(chain_text(c->value)));
        a.a.push_back(str_j((c->flags & tok::FLAG_ID) ? "id" : "unrestricted"));
        return a;
    case tok::DELIM: return str_j(chain_text(c->value));
    case tok::NUMBER: return numeric_j("number", c);
    case tok::PERCENTAGE: return numeric_j("percentage", c);
    case tok::DIMENSION: return numeric_j("dimension", c);
    case tok::UNICODE_RANGE:
        a.a.push_back(str_j("unicode-range"));
        a.a.push_back(num_j(c->code));
        a.a.push_back(num_j(c->code_end));
        return a;
    case cv::BLOCK_BRACE: case cv::BLOCK_BRACKET: case cv::BLOCK_PAREN: {
        J k = kids_j(c);
        a.a.push_back(str_j(c->kind == cv::BLOCK_BRACE ? "{}" : c->kind == cv::BLOCK_BRACKET ? "[]" : "()"));
        for (J& x : k.a) a.a.push_back(std::move(x));
        return a;
    }
    case cv::FUNCTION: {
        J k = kids_j(c);
        a.a.push_back(str_j("function"));
        a.a.push_back(str_j(chain_text(c->value)));
        for (J& x : k.a) a.a.push_back(std::move(x));
        return a;
    }
    case cv::AT_RULE:
        a.a.push_back(str_j("at-rule"));
        a.a.push_back(str_j(chain_text(c->value)));
        a.a.push_back(kids_j(c));
        a.a.push_back((c->flags & cv::FLAG_BLOCK) ? extra_j(c) : null_j());
        return a;
    case cv::QUALIFIED_RULE:
        a.a.push_back(str_j("qualified rule"));
        a.a.push_back(kids_j(c));
        a.a.push_back(extra_j(c));
        return a;
    case cv::DECLARATION:
        a.a.push_back(str_j("declaration"));
        a.a.push_back(str_j(chain_text(c->value)));
        a.a.push_back(kids_j(c));
        a.a.push_back(bool_j(c->flags & cv::FLAG_IMPORTANT));
        return a;
    case cv::ERROR:
        a.a.push_back(str_j("error"));
        a.a.push_back(str_j(c->code <= 10 ? errors[c->code] : "?"));
        return a;
    case cv::LIST: return kids_j(c);
    default:
        if (c->kind >= tok::INCLUDE_MATCH && c->kind <= tok::COMMA) return str_j(plain[c->kind - tok::INCLUDE_MATCH]);
        return str_j("<unexpected kind>");
    }
}

// ---- Files ----

enum class Mode { ComponentValueList, OneComponentValue, OneDeclaration, RuleList, Stylesheet, AnB, Unknown };

Mode mode_of(const std::string& base) {
    if (base == "component_value_list.json") return Mode::ComponentValueList;
    if (base == "one_component_value.json") return Mode::OneComponentValue;
    if (base == "one_declaration.json") return Mode::OneDeclaration;
    if (base == "rule_list.json") return Mode::RuleList;
    if (base == "stylesheet.json") return Mode::Stylesheet;
    if (base == "An+B.json") return Mode::AnB;
    return Mode::Unknown;
}

std::string actual(Mode m, const std::u32string& input, CssTokens& t) {
    std::vector<uint32_t> cps(input.begin(), input.end());
    tok::tokenize_ptr(t, cps.data(), cps.size());
    std::string out;
    if (m == Mode::AnB) {
        Anb r;
        if (anb::anb_parse(t, r)) {
            J a = arr_j();
            a.a.push_back(num_j(double(r.a)));
            a.a.push_back(num_j(double(r.b)));
            canon(out, a);
        } else {
            out = "null";
        }
        return out;
    }
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r{1, nullptr};
    switch (m) {
    case Mode::ComponentValueList: r = cv::parse_component_value_list(p); break;
    case Mode::OneComponentValue: r = cv::parse_one_component_value(p); break;
    case Mode::OneDeclaration: r = cv::parse_one_declaration(p); break;
    case Mode::RuleList: r = cv::parse_rule_list(p); break;
    case Mode::Stylesheet: r = cv::parse_stylesheet(p); break;
    default: break;
    }
    if (r.status) return "<out of memory>";
    canon(out, to_j(r.value));
    if (m == Mode::Stylesheet) {
        // The time-sliced parse, stopping as often as it can, must build the same list.
        cv::parser_new(p, t);
        Cv* list = cv::cv_new(cv::LIST).value;
        CvHalf half{nullptr, nullptr};
        CvStep st{0, 0};
        for (uint64_t k = 0; k <= cps.size() + 1 && !st.finished && st.status == 0; k++)
            st = cv::parse_stylesheet_step(p, list, half, 0);
        std::string sliced;
        canon(sliced, to_j(list));
        if (sliced != out) return "sliced parse differs: " + sliced;
    }
    return out;
}

std::string base_name(const std::string& path) {
    size_t k = path.find_last_of('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::set<std::pair<std::string, long>> allowed;
    bool verbose = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-v") { verbose = true; continue; }
        if (a == "--deviations" && i + 1 < argc) {
            std::ifstream f(argv[++i]);
            std::string line;
            while (std::getline(f, line)) {
                if (line.empty() || line[0] == '#') continue;
                std::istringstream ls(line);
                std::string file;
                long idx;
                if (ls >> file >> idx) allowed.insert({file, idx});
            }
            continue;
        }
        files.push_back(a);
    }
    CssTokens t = tok::tokens_new();
    long total_pass = 0, total_fail = 0, unlisted = 0;
    for (const std::string& path : files) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        std::u32string text = decode_utf8(ss.str());
        Reader rd{text};
        J doc = rd.value();
        std::string base = base_name(path);
        Mode m = mode_of(base);
        if (m == Mode::Unknown && (base.rfind("color", 0) == 0 || base == "stylesheet_bytes.json")) {
            // Colours belong to the colour parser, byte streams to the sheet's decoding.
            printf("%s: skipped (not read by this runner)\n", base.c_str());
            continue;
        }
        if (rd.bad || doc.t != J::Arr || m == Mode::Unknown) {
            printf("%s: cannot read or unknown file\n", base.c_str());
            unlisted++;
            continue;
        }
        long pass = 0, fail = 0;
        for (size_t k = 0; k + 1 < doc.a.size(); k += 2) {
            long idx = long(k / 2);
            std::string want;
            canon(want, doc.a[k + 1]);
            std::string got = actual(m, doc.a[k].s, t);
            if (got == want) {
                pass++;
                continue;
            }
            fail++;
            bool listed = allowed.count({base, idx}) != 0;
            if (!listed) unlisted++;
            if (!listed || verbose) {
                std::string in;
                canon_str(in, doc.a[k].s);
                printf("%s case %ld%s: %s\n  want %s\n  got  %s\n", base.c_str(), idx, listed ? " (listed)" : "",
                       in.c_str(), want.c_str(), got.c_str());
            }
        }
        printf("%s: %ld passed, %ld failed\n", base.c_str(), pass, fail);
        total_pass += pass;
        total_fail += fail;
    }
    tok::tokens_free(t);
    printf("%ld passed, %ld failed\n", total_pass, total_fail);
    return unlisted ? 1 : 0;
}
