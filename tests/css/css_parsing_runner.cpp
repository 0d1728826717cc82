// Runs the public CSS parsing tests (css-parsing-tests, the edition with unicode-range tokens) over
// the tokenizer, the component-value parser, the An+B parser, the colour parser and the decoding of
// a sheet's bytes: every kind of file the suite describes.
//
//   css_parsing_runner [--deviations FILE]... [-v] FILE.json...
//
// Prints "file: N passed, N failed" per file and a closing "N passed, N failed". Cases listed in a
// deviations file (lines "file.json <case index> <reason>", # comments; every line needs its reason)
// may fail; the exit status is non-zero when any other case fails, when a listed line has no reason,
// or when a file is unknown or unreadable. In the colour files a listed case that passes fails too.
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

#include "common/files.h"
#include "common/json_reader.h"
#include "common/utf8.h"
#include "css/anb.h"
#include "css/cascade_values.h"
#include "css/cv.h"
#include "css/sheet_bytes.h"
#include "css/tok.h"
#include "encoding/charset.h"
#include "html/node.h"

namespace {

// Canonical compact text of a value, so two trees compare as strings.
void canon_str(std::string& out, const std::u32string& s) {
    // Quotes and backslashes are escaped so that the closing quote is unambiguous: the text a"b
    // comes out as "a\"b". Without that, two different trees could flatten to the same string and
    // compare as equal.
    out += '"';
    for (char32_t c : s) {
        if (c == '"' || c == '\\') { out += '\\'; out += char(c); }
        else if (c < 0x20 || (c >= 0xD800 && c < 0xE000)) { char b[12]; snprintf(b, sizeof b, "\\u%04X", unsigned(c)); out += b; }
        else put_utf8(out, uint32_t(c));
    }
    out += '"';
}

// Walks the value recursively. Expected and actual results both pass through here, so the layout
// is free to change as long as different values keep different texts. Object members are written
// in stored order, so the same members in another order compare as different.
void canon(std::string& out, const Json& v) {
    switch (v.type) {
    case Json::NUL: out += "null"; break;
    case Json::BOOL: out += v.b ? "true" : "false"; break;
    case Json::NUM: {
        char b[40];
        // Seventeen significant digits tell any two doubles apart, while 1 and 1.0 both print as
        // 1. The test against zero folds negative zero into 0, which would otherwise print as -0
        // and fail to match.
        snprintf(b, sizeof b, "%.17g", v.n == 0 ? 0.0 : v.n);
        out += b;
        break;
    }
    case Json::STR: canon_str(out, v.s); break;
    case Json::ARR:
        out += '[';
        for (size_t k = 0; k < v.a.size(); k++) {
            if (k) out += ',';
            canon(out, v.a[k]);
        }
        out += ']';
        break;
    case Json::OBJ:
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

Json str_j(const std::u32string& s) { Json v; v.type = Json::STR; v.s = s; return v; }
// Widens byte by byte without decoding UTF-8, which suits the ASCII names passed here. The cast
// through uint8_t keeps a byte above 0x7F from turning into a huge code point where char is
// signed.
Json str_j(const char* s) { Json v; v.type = Json::STR; for (; *s; s++) v.s += char32_t(uint8_t(*s)); return v; }
Json num_j(double n) { Json v; v.type = Json::NUM; v.n = n; return v; }
Json arr_j() { Json v; v.type = Json::ARR; return v; }
Json null_j() { return Json{}; }
Json bool_j(bool b) { Json v; v.type = Json::BOOL; v.b = b; return v; }

// ---- Trees as the suite writes them ----

std::u32string chain_text(const Chain* c) {
    std::u32string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) s += char32_t(node::chain_at(c, i));
    return s;
}

// Narrowing to char loses nothing for the characters a CSS number can hold: digits, sign, point
// and exponent. The text +1.5e2 becomes 150.
double number_of(const std::u32string& s) {
    std::string a;
    for (char32_t c : s) a += char(c);
    return strtod(a.c_str(), nullptr);
}

// Declared ahead because kids_j and extra_j call it for each child while it calls them for nested
// values.
Json to_j(const Cv* c);

Json kids_j(const Cv* c) {
    Json a = arr_j();
    for (uint64_t i = 0; i < cv::cv_kids_count(c); i++) a.a.push_back(to_j(cv::cv_kid(c, i)));
    return a;
}

// Same walk as kids_j over the node's second list. For rules, to_j writes the kids as the prelude
// and this list as the contents of the block.
Json extra_j(const Cv* c) {
    Json a = arr_j();
    for (uint64_t i = 0; i < cv::cv_extra_count(c); i++) a.a.push_back(to_j(cv::cv_extra(c, i)));
    return a;
}

// The value is computed from the token's own text, so the text and the number in the result cannot
// disagree. A dimension with text 12 and unit px gives ["dimension","12",12,"integer","px"]; the
// other two kinds stop after the type word.
Json numeric_j(const char* name, const Cv* c) {
    Json a = arr_j();
    std::u32string repr = chain_text(c->value);
    a.a.push_back(str_j(name));
    a.a.push_back(str_j(repr));
    a.a.push_back(num_j(number_of(repr)));
    a.a.push_back(str_j((c->flags & tok::FLAG_INTEGER) ? "integer" : "number"));
    if (c->kind == tok::DIMENSION) a.a.push_back(str_j(chain_text(c->unit)));
    return a;
}

Json to_j(const Cv* c) {
    // Indexed by kind minus INCLUDE_MATCH in the default branch, so the order must follow the
    // token kinds from INCLUDE_MATCH to COMMA without a gap. A kind inserted among them needs its
    // entry here at the same place.
    static const char* const plain[] = {"~=", "|=", "^=", "$=", "*=", "||", " ", "<!--", "-->", ":", ";", ","};
    // Indexed by the error node's code. The last index is 10, the limit tested in the ERROR case,
    // and the two must change together.
    static const char* const errors[] = {"", "invalid", "empty", "extra-input", "bad-string", "eof-in-string",
                                         "bad-url", "eof-in-url", "}", "]", ")"};
    // A missing node becomes a visible marker, so the case fails with readable output instead of a
    // crash.
    if (!c) return str_j("<null>");
    Json a = arr_j();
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
    // Delimiters are bare strings, not tagged arrays, as are the fixed tokens handled in the
    // default branch.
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
        Json k = kids_j(c);
        a.a.push_back(str_j(c->kind == cv::BLOCK_BRACE ? "{}" : c->kind == cv::BLOCK_BRACKET ? "[]" : "()"));
        // The children follow the tag directly instead of sitting in an array of their own: {a}
        // gives ["{}",["ident","a"]].
        for (Json& x : k.a) a.a.push_back(std::move(x));
        return a;
    }
    case cv::FUNCTION: {
        Json k = kids_j(c);
        a.a.push_back(str_j("function"));
        a.a.push_back(str_j(chain_text(c->value)));
        // Flattened like a block, but after the name: f(1) gives
        // ["function","f",["number","1",1,"integer"]].
        for (Json& x : k.a) a.a.push_back(std::move(x));
        return a;
    }
    case cv::AT_RULE:
        a.a.push_back(str_j("at-rule"));
        a.a.push_back(str_j(chain_text(c->value)));
        a.a.push_back(kids_j(c));
        // The flag separates a rule that has no block from one whose block is empty: @a; ends in
        // null, @a{} ends in []. Counting the extra list alone could not tell them apart.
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
    // A list has no tag of its own, so a whole parse result is simply an array of its items.
    case cv::LIST: return kids_j(c);
    default:
        if (c->kind >= tok::INCLUDE_MATCH && c->kind <= tok::COMMA) return str_j(plain[c->kind - tok::INCLUDE_MATCH]);
        return str_j("<unexpected kind>");
    }
}

// ---- Files ----

enum class Mode {
    ComponentValueList,
    OneComponentValue,
    DeclarationList,
    OneDeclaration,
    OneRule,
    RuleList,
    Stylesheet,
    StylesheetBytes,
    AnB,
    // Also the answer for the colour files, which main handles before it looks at this value.
    Unknown
};

Mode mode_of(const std::string& base) {
    if (base == "component_value_list.json") return Mode::ComponentValueList;
    if (base == "one_component_value.json") return Mode::OneComponentValue;
    if (base == "declaration_list.json") return Mode::DeclarationList;
    if (base == "one_declaration.json") return Mode::OneDeclaration;
    if (base == "one_rule.json") return Mode::OneRule;
    if (base == "rule_list.json") return Mode::RuleList;
    if (base == "stylesheet.json") return Mode::Stylesheet;
    if (base == "stylesheet_bytes.json") return Mode::StylesheetBytes;
    if (base == "An+B.json") return Mode::AnB;
    return Mode::Unknown;
}

// A null pointer or a value that is not a string gives an empty vector, so an encoding left out of
// a test case reaches the decoder with length zero.
std::vector<uint8_t> bytes_of(const Json* v) {
    std::vector<uint8_t> out;
    if (v && v->type == Json::STR)
        for (char32_t c : v->s) out.push_back(uint8_t(c));  // U+0000 to U+00FF stand for bytes
    return out;
}

// Decodes the sheet's bytes, parses it and answers [rules, encoding name].
std::string sheet_bytes_actual(const Json& input, CssTokens& t) {
    std::vector<uint8_t> css = bytes_of(input.get("css_bytes"));
    std::vector<uint8_t> protocol = bytes_of(input.get("protocol_encoding"));
    std::vector<uint8_t> environment = bytes_of(input.get("environment_encoding"));
    CpBuf cps{nullptr, 0, 0};
    uint32_t enc = sheet_bytes::decode(css.data(), css.size(), protocol.data(), protocol.size(), environment.data(),
                                       environment.size(), cps);
    tok::tokenize_ptr(t, cps.ptr, cps.len);
    // Released before parsing starts, so this relies on the tokens in t no longer reading from the
    // buffer once tokenizing is done.
    mem::cp_free(cps);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_stylesheet(p);
    // Returned as an ordinary result text, which matches no expected value, so the case counts as
    // failed and the run goes on.
    if (r.status) return "<out of memory>";
    std::string name;
    for (uint64_t k = 0; k < charset::encoding_name_len(enc); k++) {
        uint32_t c = charset::encoding_name_at(enc, k);
        // Lowercases ASCII letters only, so UTF-8 is compared as utf-8; digits and hyphens pass
        // through unchanged.
        name += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    Json a = arr_j();
    a.a.push_back(to_j(r.value));
    a.a.push_back(str_j(name.c_str()));
    std::string out;
    canon(out, a);
    return out;
}

std::string actual(Mode m, const std::u32string& input, CssTokens& t) {
    std::vector<uint32_t> cps(input.begin(), input.end());
    tok::tokenize_ptr(t, cps.data(), cps.size());
    std::string out;
    if (m == Mode::AnB) {
        Anb r;
        // An+B works on the tokens directly and needs no CvParser. The input 2n+1 gives [2,1], and
        // text that does not parse gives null.
        if (anb::anb_parse(t, r)) {
            Json a = arr_j();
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
    // Starts with a failing status, so a mode without a case in the switch ends in the error
    // return below and never reaches to_j.
    Result<Cv*> r{1, nullptr};
    switch (m) {
    case Mode::ComponentValueList: r = cv::parse_component_value_list(p); break;
    case Mode::OneComponentValue: r = cv::parse_one_component_value(p); break;
    case Mode::DeclarationList: r = cv::parse_declaration_list(p); break;
    case Mode::OneDeclaration: r = cv::parse_one_declaration(p); break;
    case Mode::OneRule: r = cv::parse_one_rule(p); break;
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
        // The list, the half-built state and the parser carry over from one step to the next. The
        // bound allows two steps more than there are code points, five for an input of three, so a
        // step that makes no progress cannot hang the run; an unfinished list then shows up as a
        // difference.
        for (uint64_t k = 0; k <= cps.size() + 1 && !st.finished && st.status == 0; k++)
            st = cv::parse_stylesheet_step(p, list, half, 0);
        std::string sliced;
        canon(sliced, to_j(list));
        // This text starts like no canonical value, so returning it always fails the case and
        // shows the sliced result.
        if (sliced != out) return "sliced parse differs: " + sliced;
    }
    return out;
}

// ---- Colour files (color3*.json) ----
// Each input is one component value read by the colour parser; the answer is null, the string
// "currentColor" or four numbers: red, green, blue (0..1, or 0..255 in the keywords file) and
// alpha (0..1). Channels compare as bytes within one step.

bool color_case_ok(const std::string& base, const std::u32string& input, const Json& want, CssTokens& t) {
    std::vector<uint32_t> cps(input.begin(), input.end());
    tok::tokenize_ptr(t, cps.data(), cps.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    if (r.status) return false;
    // Surrounding white space is ignored, but two values, or none, leave this null, so both colour
    // calls below must accept a null pointer.
    const Cv* one = cascade::non_ws_count(r.value) == 1 ? cascade::non_ws_at(r.value, 0) : nullptr;
    bool current = cascade::is_current_color(one);
    uint32_t argb = 0;
    // currentColor has no fixed channels, so it is kept out of the parser. The contents of argb
    // count only when got is true.
    bool got = !current && cascade::parse_color_value(one, &argb);
    if (want.type == Json::NUL) return !got && !current;
    // Any expected string is taken to mean currentColor; its text is not compared.
    if (want.type == Json::STR) return current;
    if (want.type != Json::ARR || want.a.size() != 4 || !got) return false;
    double scale = base == "color3_keywords.json" ? 255 : 1;
    // With argb 0x80FF0000, shifting by 16 gives red 255 and shifting by 24 gives alpha 128.
    const int shift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    for (int ch = 0; ch < 4; ch++) {
        // Only the colour channels are rescaled, since alpha runs from 0 to 1 in the keywords file
        // too.
        double x = want.a[ch].n / (ch < 3 ? scale : 1);
        x = x < 0 ? 0 : x > 1 ? 1 : x;
        // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 128, so 127, 128 and 129
        // are accepted.
        int expect = int(x * 255 + 0.5), have = int(argb >> shift[ch] & 0xFF);
        if (expect - have > 1 || have - expect > 1) return false;
    }
    return true;
}

// Runs one colour file; answers the number of failures that are not listed, and of listed cases
// that pass (a deviation that no longer holds must leave the list).
long run_colors(const std::string& base, const Json& doc, const std::set<std::pair<std::string, long>>& allowed,
                bool verbose, CssTokens& t, long& pass, long& fail) {
    long unlisted = 0;
    // The document is a flat array of input and expected value in turn, so entries 6 and 7 form
    // case 3. A last entry without a partner is not run.
    for (size_t k = 0; k + 1 < doc.a.size(); k += 2) {
        long idx = long(k / 2);
        bool ok = color_case_ok(base, doc.a[k].s, doc.a[k + 1], t);
        bool listed = allowed.count({base, idx}) != 0;
        ok ? pass++ : fail++;
        // The outcome is as foreseen when an unlisted case passes or a listed one fails. The other
        // two combinations are the ones counted in the return value.
        if (ok == !listed && !verbose) continue;
        if (ok != !listed) unlisted++;
        std::string in, want;
        canon_str(in, doc.a[k].s);
        canon(want, doc.a[k + 1]);
        printf("%s case %ld%s: %s\n  want %s\n", base.c_str(), idx,
               ok ? " passes but is listed" : listed ? " (listed)" : "", in.c_str(), want.c_str());
    }
    return unlisted;
}

}  // namespace

int main(int argc, char** argv) {
    // Keyed by base name and case index, so the directory a test file is given in does not matter.
    // Several deviations files add up in this one set.
    std::set<std::pair<std::string, long>> allowed;
    bool verbose = false, bad_list = false;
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
                std::string file, reason;
                long idx;
                if (!(ls >> file >> idx)) continue;
                // Skipping white space first means that trailing blanks do not count as a reason.
                // The line "one_rule.json 4 known gap" yields that file, index 4 and the reason
                // "known gap".
                std::getline(ls >> std::ws, reason);
                if (reason.empty()) {
                    printf("deviation without a reason: %s\n", line.c_str());
                    // The entry is still added and the tests still run, but the exit status will
                    // be 1 whatever the results are.
                    bad_list = true;
                }
                allowed.insert({file, idx});
            }
            continue;
        }
        files.push_back(a);
    }
    // One token store serves every case of every file, so each case has to tokenize its own input
    // before parsing. It is freed once, after the last file.
    CssTokens t = tok::tokens_new();
    long total_pass = 0, total_fail = 0, unlisted = 0;
    for (const std::string& path : files) {
        std::string bytes;
        (void)read_file(path, bytes);  // an unreadable file reads as empty and is reported below
        std::u32string text = decode_utf8(bytes);
        JsonReader rd{text};
        Json doc = rd.value();
        std::string base = base_name(path);
        Mode m = mode_of(base);
        // Has to come before the check for an unknown mode, because mode_of has no entry for the
        // colour files and they would be rejected there.
        if (base.rfind("color", 0) == 0 && !rd.bad && doc.type == Json::ARR) {
            long pass = 0, fail = 0;
            unlisted += run_colors(base, doc, allowed, verbose, t, pass, fail);
            printf("%s: %ld passed, %ld failed\n", base.c_str(), pass, fail);
            total_pass += pass;
            total_fail += fail;
            continue;
        }
        if (rd.bad || doc.type != Json::ARR || m == Mode::Unknown) {
            printf("%s: cannot read or unknown file\n", base.c_str());
            // Counts as one unlisted failure, so the exit status reports it although the passed
            // and failed totals stay unchanged. The remaining files still run.
            unlisted++;
            continue;
        }
        long pass = 0, fail = 0;
        for (size_t k = 0; k + 1 < doc.a.size(); k += 2) {
            long idx = long(k / 2);
            std::string want;
            canon(want, doc.a[k + 1]);
            // A byte case passes its whole JSON object, which holds the sheet and the encodings;
            // the other modes take the input string alone.
            std::string got = m == Mode::StylesheetBytes ? sheet_bytes_actual(doc.a[k], t) : actual(m, doc.a[k].s, t);
            if (got == want) {
                pass++;
                continue;
            }
            fail++;
            // The list is consulted only after a mismatch, so here, unlike in run_colors, a listed
            // case that passes is an ordinary pass.
            bool listed = allowed.count({base, idx}) != 0;
            if (!listed) unlisted++;
            if (!listed || verbose) {
                std::string in;
                if (doc.a[k].type == Json::STR) canon_str(in, doc.a[k].s);
                else canon(in, doc.a[k]);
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
    // Listed failures appear in the failed total but not here: three failures, all listed with
    // reasons, still exit with 0.
    return unlisted || bad_list ? 1 : 0;
}
