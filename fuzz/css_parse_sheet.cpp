// Parses arbitrary text as a style sheet, whole and in time slices, checks the tree's shape and
// that both parses agree, and writes every rule back to text as the style sheet objects do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "css/cssomjs.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A structural fingerprint of a tree; checks the documented shape on the way. The parser keeps
// trees at most a few hundred levels deep, so recursion is bounded.
static uint64_t shape(const Cv* c, uint32_t depth) {
    check(c != nullptr && depth < 1000);
    check((c->kind >= 1 && c->kind <= 33) || (c->kind >= 40 && c->kind <= 48));
    if (c->kind >= 40) check(c->flags == 0 || c->flags == cv::FLAG_IMPORTANT || c->flags == cv::FLAG_BLOCK);
    if (c->kind == cv::ERROR) check(c->code >= 1 && c->code <= 10);
    uint64_t h = c->kind * 1000003ull + c->flags * 31 + c->code + c->code_end * 7 + node::chain_len(c->value) * 131 +
                 node::chain_len(c->unit) * 17;
    for (uint64_t i = 0; i < node::chain_len(c->value); i++) h = h * 33 + node::chain_at(c->value, i);
    for (uint64_t i = 0; i < cv::cv_kids_count(c); i++) h = h * 1099511628211ull + shape(cv::cv_kid(c, i), depth + 1);
    h = h * 7 + 3;
    for (uint64_t i = 0; i < cv::cv_extra_count(c); i++) h = h * 1099511628211ull + shape(cv::cv_extra(c, i), depth + 1);
    return h;
}

// The same fingerprint over what a written text keeps: whitespace and error values are passed
// over, and so is a ";" that ends a rule's block (the writer adds one).
static uint64_t kept(const Cv* c, uint32_t depth);

static uint64_t kept_list(const gc::GcVec* v, uint32_t depth, bool block) {
    uint64_t n = gc::vec_len(v);
    uint64_t last = n;
    for (uint64_t i = n; i-- > 0;) {
        uint32_t k = gc::vec_get_ref<Cv>(v, i)->kind;
        if (k == tok::WHITESPACE || k == cv::ERROR) continue;
        if (block && k == tok::SEMICOLON) last = i;
        break;
    }
    uint64_t h = 5381;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* x = gc::vec_get_ref<Cv>(v, i);
        if (i == last || x->kind == tok::WHITESPACE || x->kind == cv::ERROR) continue;
        h = h * 1099511628211ull + kept(x, depth + 1);
    }
    return h;
}

static uint64_t kept(const Cv* c, uint32_t depth) {
    uint64_t h = c->kind * 1000003ull + (c->flags & ~uint32_t(cv::FLAG_BLOCK)) * 31 + c->code + c->code_end * 7;
    for (uint64_t i = 0; i < node::chain_len(c->value); i++) h = h * 33 + node::chain_at(c->value, i);
    for (uint64_t i = 0; i < node::chain_len(c->unit); i++) h = h * 37 + node::chain_at(c->unit, i);
    h = h * 1099511628211ull + kept_list(c->kids, depth, false);
    bool rule = c->kind == cv::QUALIFIED_RULE || c->kind == cv::AT_RULE;
    return h * 7 + kept_list(c->extra, depth, rule);
}

static bool has_error(const Cv* c, uint32_t depth) {
    if (c->kind == cv::ERROR) return true;
    for (uint64_t i = 0; i < cv::cv_kids_count(c); i++)
        if (has_error(cv::cv_kid(c, i), depth + 1)) return true;
    for (uint64_t i = 0; i < cv::cv_extra_count(c); i++)
        if (has_error(cv::cv_extra(c, i), depth + 1)) return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CssTokens t = tok::tokens_new();
    static CpBuf out{};
    static CpBuf scratch{};
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < size; i++) cps.push_back(data[i] < 0xF0 ? data[i] : 0x100 + data[i]);
    tok::tokenize_ptr(t, cps.data(), cps.size());
    uint64_t openers = 0;
    for (uint64_t i = 0; i < tok::tok_count(t); i++) {
        uint32_t k = tok::tok_kind(t, i);
        openers += k == tok::LBRACE || k == tok::LBRACKET || k == tok::LPAREN || k == tok::FUNCTION;
    }

    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> whole = cv::parse_stylesheet(p);
    check(whole.status == 0 && p.depth == 0 && p.pos == p.end);
    uint64_t h = shape(whole.value, 0);

    cv::parser_new(p, t);
    Cv* list = cv::cv_new(cv::LIST).value;
    CvHalf half{nullptr, nullptr};
    for (uint64_t steps = 0;; steps++) {
        CvStep st = cv::parse_stylesheet_step(p, list, half, 0);
        check(st.status == 0 && steps <= tok::tok_count(t) + 1);
        if (st.finished) break;
    }
    // Blocks of at-rules nest one level deeper in a sliced parse; below that both agree.
    if (openers < cv::MAX_DEPTH - 1) check(shape(list, 0) == h);

    // A rule's text, parsed again and written again, reads the same: the writer escapes and
    // separates what would otherwise read back differently.
    static CssTokens t2 = tok::tokens_new();
    for (uint64_t i = 0; i < cv::cv_kids_count(whole.value); i++) {
        const Cv* rule = cv::cv_kid(whole.value, i);
        cssomjs::regel_wahlspruch(rule, out);
        cssomjs::regel_rumpf(rule, out);
        cssomjs::regel_text(rule, out, scratch);
        if (rule->kind != cv::QUALIFIED_RULE && rule->kind != cv::AT_RULE) continue;
        // Error values are written as nothing, and what they leave behind may have no faithful
        // text (a url( function whose string was bad, an at-keyword opening a qualified rule).
        if (has_error(rule, 0)) continue;
        tok::tokenize(t2, out);
        CvParser q;
        cv::parser_new(q, t2);
        Result<Cv*> r2 = cv::parse_one_rule(q);
        check(r2.status == 0 && r2.value && r2.value->kind == rule->kind);
        check(kept(r2.value, 0) == kept(rule, 0));
    }

    cv::parser_new(p, t);
    check(cv::parse_one_declaration(p).status == 0);
    cv::parser_new(p, t);
    check(cv::parse_block_contents(p).status == 0);
    return 0;
}
