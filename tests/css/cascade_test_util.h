// Helpers of the cascade tests: CSS text to component values, and declarations back to text.
#pragma once
#include <string>
#include <vector>

#include "css/cascade_decl.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

namespace ctest {

inline std::vector<uint32_t> units(const std::string& s) {
    std::vector<uint32_t> u;
    for (unsigned char c : s) u.push_back(c);
    return u;
}

inline Chain* chain(const std::string& s) {
    std::vector<uint32_t> u = units(s);
    Result<Chain*> r = node::chain_out_units(u.data(), u.size());
    return r.value;
}

// The text as a list of component values (the shape of a block's contents and of a value).
inline Cv* parse(const std::string& text) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u = units(text);
    tok::tokenize_ptr(t, u.data(), u.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    return r.value;
}

inline std::string text(const Chain* c) {
    std::string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) {
        uint32_t u = node::chain_at(c, i);
        s += u < 0x80 ? char(u) : '?';
    }
    return s;
}

inline std::string item(const Cv* v);

inline std::string items(const Cv* v) {
    std::string s;
    for (uint64_t i = 0; i < cv::cv_kids_count(v); i++) s += item(cv::cv_kid(v, i));
    return s;
}

inline std::string item(const Cv* v) {
    if (!v) return "<null>";
    switch (v->kind) {
        case tok::WHITESPACE: return " ";
        case tok::PERCENTAGE: return text(v->value) + "%";
        case tok::DIMENSION: return text(v->value) + text(v->unit);
        case tok::HASH: return "#" + text(v->value);
        case tok::STRING: return "'" + text(v->value) + "'";
        case tok::URL: return "url(" + text(v->value) + ")";
        case tok::COMMA: return ",";
        case tok::COLON: return ":";
        case tok::SEMICOLON: return ";";
        case cv::FUNCTION: return text(v->value) + "(" + items(v) + ")";
        case cv::BLOCK_PAREN: return "(" + items(v) + ")";
        case cv::BLOCK_BRACKET: return "[" + items(v) + "]";
        case cv::BLOCK_BRACE: return "{" + items(v) + "}";
        case cv::LIST: return "<" + items(v) + ">";
        default: return text(v->value);
    }
}

// "id=value" with a list shown in <>, "!" for important; declarations joined by "; ".
inline std::string decl(const Decl* d) {
    std::string s = std::to_string(d->id);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "(" + std::string.
    if (d->name) {
        s += '(';
        s += text(d->name);
        s += ')';
    }
    s += '=';
    s += item(d->value);
    if (d->important) s += "!";
    return s;
}

inline std::string decls(const DeclVec* v) {
    std::string s;
    for (uint64_t i = 0; i < cascade::decls_count(v); i++) {
        if (i) s += "; ";
        s += decl(cascade::decls_at(v, i));
    }
    return s;
}

// The declarations of a block text.
inline std::string block(const std::string& text) {
    Result<DeclVec*> r = cascade::parse_block_declarations(parse(text));
    if (r.status) return "<status " + std::to_string(r.status) + ">";
    return decls(r.value);
}

// One declaration straight through the builder (no validity check before filing).
inline std::string build(const std::string& name, const std::string& value, bool important = false) {
    Cv* parsed = parse(value);  // sets the heap up before the list is made
    Result<DeclVec*> v = cascade::decls_new();
    if (v.status) return "<status " + std::to_string(v.status) + ">";
    uint32_t st = cascade::append_declaration(chain(name), parsed, important, v.value);
    if (st) return "<status " + std::to_string(st) + ">";
    return decls(v.value);
}

}  // namespace ctest
