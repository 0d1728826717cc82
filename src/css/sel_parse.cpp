// Selector records and parsing from component values.
#include "css/cv.h"
#include "css/anb.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace sel {

namespace {

// Turns the component values of a selector into heap records. A Sel is one comma-separated
// alternative; it points to its rightmost Cpd, which links leftwards to further compounds, and a
// Cpd holds a chain of Sim tests. The parse functions share a SelParser cursor and call down from
// list to complex selector to compound to simple selector, with nested cursors for brackets and
// functional pseudo-classes. Two kinds of failure travel apart: the result's status reports
// allocation trouble, while a cleared ok marks a malformed selector with STATUS_OK and a null
// value, so callers test both. Specificity gathers in the cursor's counts and is packed once a
// selector is finished.
uint32_t t_sel = 0;
uint32_t t_cpd = 0;
uint32_t t_sim = 0;

// Types are registered with the heap on first use, once the heap exists.
bool types_ready() {
    // t_sim is assigned last, so a nonzero value means that all three ids are set.
    if (t_sim != 0) return true;
    if (!gc::heap_ready()) return false;
    // The bits mark the reference slots to trace. They agree in number with the references stored
    // below: compound and next in Sel, left and first in Cpd, text, list and next in Sim. A new
    // reference field needs its bit here too.
    uint32_t a = gc::type_new({"Sel", sizeof(Sel), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    uint32_t b = gc::type_new({"Cpd", sizeof(Cpd), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    uint32_t c = gc::type_new(
        {"Sim", sizeof(Sim), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2), nullptr});
    // The ids are published together. A partial failure leaves t_sim at zero, and the next call
    // tries the registration again.
    if (a == 0 || b == 0 || c == 0) return false;
    t_sel = a;
    t_cpd = b;
    t_sim = c;
    return true;
}

constexpr uint32_t CV_BRACKET_BLOCK = cv::BLOCK_BRACKET;
constexpr uint32_t CV_FUNCTION = cv::FUNCTION;

uint64_t clen(Chain* c) { return node::chain_len(c); }

// Exact-length ASCII case-insensitive comparison of a Chain with a lower-case literal.
bool chain_is(Chain* c, const char* lit) {
    uint64_t n = __builtin_strlen(lit);
    // The length test comes first because the second test compares a prefix: without it "is" would
    // also accept "isolate".
    return clen(c) == n && node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(lit), n);
}

bool chain_starts(Chain* c, const char* lit) {
    uint64_t n = __builtin_strlen(lit);
    return node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(lit), n);
}

// Folds the specificity of a nested argument into the selector being counted. For p:is(.x, #y) the
// p has given c = 1 and the argument (1,0,0) is added, which makes (1,0,1).
void add_counts(SelParser& p, uint32_t packed) {
    p.count_a += spec_a(packed);
    p.count_b += spec_b(packed);
    p.count_c += spec_c(packed);
}

// The greatest packed specificity of a list (the "most specific argument").
uint32_t most_specific(const Sel* s) {
    // Starts at zero, so an empty list adds nothing. The plain integer comparison depends on the
    // packing to rank a above b and b above c.
    uint32_t m = 0;
    for (; s; s = s->next)
        if (s->specificity > m) m = s->specificity;
    return m;
}

// Makes a cursor over the children of a block or function. It shares the name table and the
// scratch buffer with the outer cursor, but its ok flag, counts and pseudo are its own, so the
// caller has to carry errors and specificity outwards itself.
SelParser nested(const SelParser& p, Cv* items, uint32_t has_depth) {
    SelParser q{};
    q.items = items;
    q.pos = 0;
    q.end = cv::cv_kids_count(items);
    q.names = p.names;
    q.scratch = p.scratch;
    q.ok = 1;
    q.has_depth = has_depth;
    return q;
}

}  // namespace

// ---- Records ----

Result<Sim*> sim_new(uint32_t kind) {
    // A heap that is not ready yet is reported in the same way as exhausted memory.
    if (!types_ready()) return {STATUS_NO_MEMORY, nullptr};
    Result<Sim*> r = gc::make<Sim>(t_sim);
    if (r.status != STATUS_OK) return {r.status, nullptr};
    r.value->kind = kind;
    return r;
}

Result<Cpd*> cpd_new() {
    if (!types_ready()) return {STATUS_NO_MEMORY, nullptr};
    Result<Cpd*> r = gc::make<Cpd>(t_cpd);
    if (r.status != STATUS_OK) return {r.status, nullptr};
    return r;
}

// The specificity and the pseudo-element belong to the whole selector, not to a compound, so the
// caller passes them in once the complex selector has been read.
Result<Sel*> sel_new(Cpd* compound, uint32_t specificity, uint32_t pseudo) {
    if (!types_ready()) return {STATUS_NO_MEMORY, nullptr};
    Result<Sel*> r = gc::make<Sel>(t_sel);
    if (r.status != STATUS_OK) return {r.status, nullptr};
    gc::set(r.value, &r.value->compound, compound);
    r.value->specificity = specificity;
    r.value->pseudo = pseudo;
    return r;
}

// ---- Cursor ----

uint32_t sp_kind(const SelParser& p) {
    Cv* n = sp_node(p);
    // Zero stands for "no item", which lets callers ask for the kind at the end of the input.
    return n ? n->kind : 0;
}

Cv* sp_node(const SelParser& p) {
    if (p.pos >= p.end) return nullptr;
    return cv::cv_kid(p.items, p.pos);
}

// The result matters to parse_complex: whitespace between two compounds may itself be the
// descendant combinator.
bool sp_skip_ws(SelParser& p) {
    bool any = false;
    while (!sp_end(p) && sp_kind(p) == tok::WHITESPACE) {
        sp_step(p);
        any = true;
    }
    return any;
}

// Accepts null and answers false, so the result of sp_node can be passed in directly even at the
// end of the items.
bool is_delim_char(const Cv* cv, uint32_t cp) {
    if (!cv || cv->kind != tok::DELIM) return false;
    return clen(cv->value) == 1 && node::chain_at(cv->value, 0) == cp;
}

// Interns the text through the shared scratch buffer, whose former contents are lost. With lower
// set, the code points are folded in the buffer and the chain itself keeps its spelling.
uint32_t atom_of_chain(SelParser& p, const Chain* c, bool lower) {
    CpBuf& s = *p.scratch;
    mem::cp_clear(s);
    node::chain_after_cpbuf(const_cast<Chain*>(c), s);
    if (lower)
        for (uint64_t i = 0; i < s.len; i++) s.ptr[i] = raw_lower(s.ptr[i]);
    return names::names_of_cp(*p.names, s);
}

// ---- Pseudo-element names ----

bool ist_platzhalter_name(const Chain* cc) {
    Chain* c = const_cast<Chain*>(cc);
    return chain_is(c, "placeholder") || chain_is(c, "-webkit-input-placeholder") ||
           chain_is(c, "-ms-input-placeholder") || chain_is(c, "-moz-placeholder");
}

// Sorts a pseudo-element name; PE_NONE means the name is not accepted. With legacy set, as for the
// single-colon form, just before, after, first-line and first-letter are recognised.
uint32_t pe_of_name(const Chain* cc, bool legacy) {
    Chain* c = const_cast<Chain*>(cc);
    if (chain_is(c, "before")) return PE_BEFORE;
    if (chain_is(c, "after")) return PE_AFTER;
    if (chain_is(c, "first-line") || chain_is(c, "first-letter")) return PE_OTHER;
    if (legacy) return PE_NONE;
    static const char* const other[] = {"backdrop", "marker", "selection", "file-selector-button", "cue",
                                        "target-text"};
    for (const char* name : other)
        if (chain_is(c, name)) return PE_OTHER;
    // An unlisted name with this prefix is still valid, so ::-webkit-foo does not spoil the list
    // it stands in. It must come after the legacy exit, or :-webkit-foo would be accepted as well.
    if (chain_starts(c, "-webkit-")) return PE_OTHER;
    return PE_NONE;
}

// ---- Parsing ----

Result<Sel*> sel_parse(Cv* cv, Names& names, CpBuf& scratch) {
    SelParser p{};
    p.items = cv;
    p.pos = 0;
    p.end = cv::cv_kids_count(cv);
    p.names = &names;
    p.scratch = &scratch;
    p.ok = 1;
    Result<Sel*> r = parse_selector_list(p);
    if (r.status != STATUS_OK) return {r.status, nullptr};
    // A malformed selector is not an error of the call: the status stays STATUS_OK and the null
    // value tells the caller that there is no selector.
    if (!p.ok) return {STATUS_OK, nullptr};
    return r;
}

namespace {

// Appends a parsed selector to the list head..tail and reads past what follows it: true at the
// end of the list; otherwise a comma was passed, or p.ok is cleared for anything else.
bool list_append(SelParser& p, Sel*& head, Sel*& tail, Sel* s) {
    if (tail)
        gc::set(tail, &tail->next, s);
    else
        head = s;
    tail = s;
    if (sp_end(p)) return true;
    // After a comma the caller's loop goes round again and requires another selector. In "a," that
    // next round finds no simple selector and the list becomes invalid.
    if (sp_kind(p) == tok::COMMA)
        sp_step(p);
    else
        p.ok = 0;
    return false;
}

}  // namespace

// Reads the whole of the cursor's items as a comma-separated list, for the top level as well as
// for :is, :where and :not. One malformed selector invalidates the entire list, and so does an
// empty one.
Result<Sel*> parse_selector_list(SelParser& p) {
    Sel* head = nullptr;
    Sel* tail = nullptr;
    while (p.ok) {
        // The functions below add to these counts without resetting them, so they start from zero
        // for every selector of the list.
        p.count_a = p.count_b = p.count_c = 0;
        Result<Cpd*> c = parse_complex(p);
        if (c.status != STATUS_OK) return {c.status, nullptr};
        if (!p.ok || !c.value) break;
        Result<Sel*> s = sel_new(c.value, spec_pack(p.count_a, p.count_b, p.count_c), p.pseudo);
        if (s.status != STATUS_OK) return s;
        // The value has just been copied into the record. Without this reset, b in "a::before, b"
        // would inherit the pseudo-element.
        p.pseudo = 0;
        if (list_append(p, head, tail, s.value)) return {STATUS_OK, head};
    }
    // Reached on a malformed or missing selector; a complete list has already returned from inside
    // the loop.
    p.ok = 0;
    return {STATUS_OK, nullptr};
}

// Returns the rightmost compound; left leads back to the first. A compound's combinator states its
// relation to the one on its left. For "a > b c" the result is c with COMB_DESCENDANT, then b with
// COMB_CHILD, then a with COMB_NONE.
Result<Cpd*> parse_complex(SelParser& p) {
    sp_skip_ws(p);
    Cpd* prev = nullptr;
    uint32_t comb = COMB_NONE;
    // Bounded by the items: every round consumes at least one component value or clears ok.
    while (p.ok) {
        Result<Cpd*> c = parse_compound(p);
        if (c.status != STATUS_OK) return c;
        if (!p.ok) return {STATUS_OK, nullptr};
        if (prev) gc::set(c.value, &c.value->left, prev);
        c.value->combinator = comb;
        prev = c.value;
        // Whether whitespace was passed is remembered but not yet judged: it may be trailing,
        // surround a symbol such as ">", or be the combinator itself. The symbols are tested
        // first, so "a > b" is read as a child relation.
        bool ws = sp_skip_ws(p);
        if (sp_end(p) || sp_kind(p) == tok::COMMA) return {STATUS_OK, prev};
        Cv* n = sp_node(p);
        if (is_delim_char(n, '>'))
            comb = COMB_CHILD;
        else if (is_delim_char(n, '+'))
            comb = COMB_NEXT;
        else if (is_delim_char(n, '~'))
            comb = COMB_SUBSEQUENT;
        else if (ws)
            comb = COMB_DESCENDANT;
        else {
            // Two items met with neither whitespace nor a combinator between them, and the second
            // could not continue the compound.
            p.ok = 0;
            break;
        }
        // For a descendant the cursor already stands on the next compound. A symbol still has to
        // be consumed with the space after it; if nothing follows, as in "a >", the next
        // parse_compound clears ok.
        if (comb != COMB_DESCENDANT) {
            sp_step(p);
            sp_skip_ws(p);
        }
    }
    return {STATUS_OK, nullptr};
}

// Collects simple selectors in source order until an item that cannot start one. That item is left
// unread for parse_complex, which decides whether it is a combinator, a comma or an error.
Result<Cpd*> parse_compound(SelParser& p) {
    Result<Cpd*> cr = cpd_new();
    if (cr.status != STATUS_OK) return cr;
    Cpd* cpd = cr.value;
    Sim* last = nullptr;
    while (p.ok && !sp_end(p)) {
        Cv* n = sp_node(p);
        uint32_t k = n ? n->kind : 0;
        Sim* s = nullptr;
        if (k == tok::IDENT) {
            Result<Sim*> r = sim_new(SIM_TYPE);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            s = r.value;
            gc::set(s, &s->text, n->value);
            // Both spellings are interned: DIV yields an atom for "div" and another for "DIV". The
            // two calls reuse the same scratch buffer one after the other.
            s->atom_lower = atom_of_chain(p, n->value, true);
            s->atom = atom_of_chain(p, n->value, false);
            p.count_c++;
            sp_step(p);
        } else if (is_delim_char(n, '*')) {
            // The universal selector adds nothing to the specificity, unlike the branches around
            // it.
            Result<Sim*> r = sim_new(SIM_UNIVERSAL);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            s = r.value;
            sp_step(p);
        } else if (is_delim_char(n, '.')) {
            sp_step(p);
            Cv* name = sp_node(p);
            // Whitespace is not skipped here, so ". a" is invalid: the item after the dot must be
            // the name itself.
            if (!name || name->kind != tok::IDENT) {
                p.ok = 0;
                break;
            }
            Result<Sim*> r = sim_new(SIM_CLASS);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            s = r.value;
            gc::set(s, &s->text, name->value);
            s->atom = atom_of_chain(p, name->value, false);
            p.count_b++;
            sp_step(p);
        } else if (k == tok::HASH) {
            // CSS tokenizes #123 as a hash too, but without the id flag, since 123 is no
            // identifier. Such a hash is not an id selector.
            if ((n->flags & tok::FLAG_ID) == 0) {
                p.ok = 0;
                break;
            }
            Result<Sim*> r = sim_new(SIM_ID);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            s = r.value;
            gc::set(s, &s->text, n->value);
            s->atom = atom_of_chain(p, n->value, false);
            p.count_a++;
            sp_step(p);
        } else if (k == CV_BRACKET_BLOCK) {
            Result<Sim*> r = parse_attribute(p, n);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            // The bracket block is one component value of this cursor. parse_attribute walks its
            // children with a nested cursor, so the outer position moves on here.
            sp_step(p);
            if (!p.ok) break;
            s = r.value;
            p.count_b++;
        } else if (k == tok::COLON) {
            // parse_pseudo advances the cursor and adds to the counts itself, since what a pseudo
            // adds depends on its kind.
            Result<Sim*> r = parse_pseudo(p);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            if (!p.ok) break;
            s = r.value;
        } else {
            break;
        }
        if (last)
            gc::set(last, &last->next, s);
        else
            gc::set(cpd, &cpd->first, s);
        last = s;
    }
    // A compound needs at least one simple selector. This rejects empty input, doubled commas and
    // a combinator with nothing after it.
    if (!last) p.ok = 0;
    if (!p.ok) return {STATUS_OK, nullptr};
    return {STATUS_OK, cpd};
}

// Reads the inside of a bracket block: a name, then optionally an operator, a value and a case
// flag, with whitespace allowed between them. Syntax errors are written to outer.ok, because the
// nested cursor is discarded on return.
Result<Sim*> parse_attribute(SelParser& outer, Cv* block) {
    SelParser p = nested(outer, block, outer.has_depth);
    sp_skip_ws(p);
    Cv* name = sp_node(p);
    if (!name || name->kind != tok::IDENT) {
        outer.ok = 0;
        return {STATUS_OK, nullptr};
    }
    Result<Sim*> r = sim_new(SIM_ATTR);
    if (r.status != STATUS_OK) return r;
    Sim* s = r.value;
    s->atom_lower = atom_of_chain(p, name->value, true);
    sp_step(p);
    sp_skip_ws(p);
    // A name alone, as in [href], tests for presence and leaves text unset.
    if (sp_end(p)) {
        s->op = OP_PRESENT;
        return {STATUS_OK, s};
    }
    Cv* o = sp_node(p);
    switch (o->kind) {
        case tok::INCLUDE_MATCH: s->op = OP_WORD; break;
        case tok::DASH_MATCH: s->op = OP_DASH; break;
        case tok::PREFIX_MATCH: s->op = OP_PREFIX; break;
        case tok::SUFFIX_MATCH: s->op = OP_SUFFIX; break;
        case tok::SUBSTRING_MATCH: s->op = OP_CONTAINS; break;
        default:
            // The two-character operators arrive as single tokens, but a bare "=" is an ordinary
            // delimiter and has to be told apart by its character.
            if (!is_delim_char(o, '=')) {
                outer.ok = 0;
                return {STATUS_OK, nullptr};
            }
            s->op = OP_EQUAL;
    }
    sp_step(p);
    sp_skip_ws(p);
    Cv* v = sp_node(p);
    // The value must be an identifier or a quoted string. [tabindex=1] is therefore invalid, while
    // [tabindex="1"] is accepted.
    if (!v || (v->kind != tok::IDENT && v->kind != tok::STRING)) {
        outer.ok = 0;
        return {STATUS_OK, nullptr};
    }
    gc::set(s, &s->text, v->value);
    sp_step(p);
    sp_skip_ws(p);
    if (!sp_end(p)) {
        Cv* f = sp_node(p);
        // Anything other than a one-character identifier becomes 0 and fails the next test.
        // [type="a" i] passes with u equal to 'i'; a longer word is rejected.
        uint32_t u = f->kind == tok::IDENT && clen(f->value) == 1 ? node::chain_at(f->value, 0) : 0;
        if (u != 'i' && u != 'I') {
            outer.ok = 0;
            return {STATUS_OK, nullptr};
        }
        s->flags |= FLAG_FOLD;
        sp_step(p);
        sp_skip_ws(p);
        // Nothing but whitespace may follow the flag.
        if (!sp_end(p)) {
            outer.ok = 0;
            return {STATUS_OK, nullptr};
        }
    }
    return {STATUS_OK, s};
}

namespace {

struct PseudoClass {
    const char* name;
    uint32_t kind;
};

// Compared in this order.
constexpr PseudoClass PSEUDO_CLASSES[] = {
    {"enabled", SIM_ENABLED},       {"disabled", SIM_DISABLED}, {"placeholder-shown", SIM_PLACEHOLDER_SHOWN},
    {"link", SIM_LINK},             {"visited", SIM_VISITED},   {"checked", SIM_CHECKED},
    {"hover", SIM_HOVER},           {"first-child", SIM_FIRST_CHILD}, {"last-child", SIM_LAST_CHILD},
    {"only-child", SIM_ONLY_CHILD}, {"focus", SIM_FOCUS},       {"root", SIM_ROOT},
};

// The other pseudo-classes of Selectors Level 4, CSS Scoping and HTML: valid, never matching.
constexpr const char* NEVER_CLASSES[] = {
    "active", "any-link", "autofill", "blank", "buffering", "current", "default", "defined", "empty",
    "first", "first-of-type", "focus-visible", "focus-within", "fullscreen", "future", "host",
    "in-range", "indeterminate", "invalid", "last-of-type", "left", "local-link", "modal", "muted",
    "only-of-type", "open", "optional", "out-of-range", "past", "paused", "picture-in-picture",
    "playing", "popover-open", "read-only", "read-write", "required", "right", "scope", "seeking",
    "stalled", "target", "target-within", "user-invalid", "user-valid", "valid", "volume-locked"};
constexpr const char* NEVER_FUNCTIONS[] = {"current", "dir", "host", "host-context", "lang", "nth-col",
                                           "nth-last-col", "nth-of-type", "nth-last-of-type", "state"};

// Builds the record for a pseudo-class that is known but not evaluated. It still counts in b like
// other pseudo-classes, and it keeps the surrounding list valid where an unknown name would
// invalidate it.
Result<Sim*> never(SelParser& p) {
    Result<Sim*> r = sim_new(SIM_NEVER);
    if (r.status == STATUS_OK) p.count_b++;
    return r;
}

// The pseudo-element is noted on the cursor, from where parse_selector_list copies it into the
// Sel. The compound gets a universal test in its place, so that a bare "::before" still has a
// simple selector and is not taken for an empty compound.
Result<Sim*> pseudo_element(SelParser& p, uint32_t kind) {
    Result<Sim*> r = sim_new(SIM_UNIVERSAL);
    if (r.status != STATUS_OK) return r;
    p.pseudo = kind;
    p.count_c++;
    return r;
}

// Returns STATUS_OK on purpose: the cleared flag carries the syntax error, and callers look at it
// after the status.
Result<Sim*> invalid(SelParser& p) {
    p.ok = 0;
    return {STATUS_OK, nullptr};
}

}  // namespace

// Expects the cursor on a colon and, on success, leaves it after the whole pseudo. A second colon
// asks for a pseudo-element, an identifier for a legacy pseudo-element or a plain pseudo-class,
// and a function for one with arguments.
Result<Sim*> parse_pseudo(SelParser& p) {
    sp_step(p);  // the colon
    if (sp_end(p)) return invalid(p);
    Cv* n = sp_node(p);
    if (n->kind == tok::COLON) {
        sp_step(p);
        Cv* name = sp_node(p);
        if (!name || name->kind != tok::IDENT) return invalid(p);
        // The placeholder spellings are tested first, because pe_of_name would take
        // -webkit-input-placeholder for just another -webkit- name and return PE_OTHER.
        uint32_t kind = ist_platzhalter_name(name->value) ? PE_PLACEHOLDER : pe_of_name(name->value, false);
        if (kind == PE_NONE) return invalid(p);
        sp_step(p);
        return pseudo_element(p, kind);
    }
    if (n->kind == tok::IDENT) {
        sp_step(p);
        if (ist_platzhalter_name(n->value)) return pseudo_element(p, PE_PLACEHOLDER);
        uint32_t pe = pe_of_name(n->value, true);
        if (pe != PE_NONE) return pseudo_element(p, pe);
        for (const PseudoClass& pc : PSEUDO_CLASSES) {
            if (!chain_is(n->value, pc.name)) continue;
            Result<Sim*> r = sim_new(pc.kind);
            if (r.status == STATUS_OK) p.count_b++;
            return r;
        }
        for (const char* name : NEVER_CLASSES)
            if (chain_is(n->value, name)) return never(p);
        return invalid(p);
    }
    if (n->kind != CV_FUNCTION) return invalid(p);
    sp_step(p);
    Chain* fname = n->value;
    for (const char* name : NEVER_FUNCTIONS) {
        if (!chain_is(fname, name)) continue;
        // The arguments of these functions are not parsed, but there must be some: :lang() and
        // :lang( ) are invalid, :lang(en) is valid. The loop stops at the first child that is not
        // whitespace.
        bool empty = true;
        for (uint64_t i = 0; i < cv::cv_kids_count(n) && empty; i++) {
            const Cv* k = cv::cv_kid(n, i);
            empty = k && k->kind == tok::WHITESPACE;
        }
        return empty ? invalid(p) : never(p);
    }
    if (chain_is(fname, "nth-child") || chain_is(fname, "nth-last-child")) {
        Result<Sim*> r = sim_new(chain_is(fname, "nth-child") ? SIM_NTH_CHILD : SIM_NTH_LAST_CHILD);
        if (r.status != STATUS_OK) return r;
        if (!parse_nth(p, n, r.value)) return invalid(p);
        p.count_b++;
        return r;
    }
    uint32_t kind = 0;
    if (chain_is(fname, "not"))
        kind = SIM_NOT;
    else if (chain_is(fname, "is"))
        kind = SIM_IS;
    else if (chain_is(fname, "where"))
        kind = SIM_WHERE;
    else if (chain_is(fname, "has"))
        kind = SIM_HAS;
    else
        return invalid(p);
    // The depth is handed on through every nested cursor, so an indirect case such as
    // :has(:not(:has(a))) is refused too, not just :has directly inside :has.
    if (kind == SIM_HAS && p.has_depth > 0) return invalid(p);
    Result<Sim*> r = sim_new(kind);
    if (r.status != STATUS_OK) return r;
    SelParser q = nested(p, n, kind == SIM_HAS ? p.has_depth + 1 : p.has_depth);
    Result<Sel*> list = kind == SIM_HAS ? parse_relative_list(q) : parse_selector_list(q);
    if (list.status != STATUS_OK) return {list.status, nullptr};
    // The nested cursor's error is turned into one of the outer selector here; otherwise it would
    // be lost with q.
    if (!q.ok || !list.value) return invalid(p);
    gc::set(r.value, &r.value->list, list.value);
    // :where contributes no specificity. The others contribute that of their most specific
    // argument: :not(.a, #b) adds (1,0,0), whichever argument decides the match.
    if (kind != SIM_WHERE) add_counts(p, most_specific(list.value));
    return r;
}

// The counterpart of parse_selector_list for :has, whose selectors may begin with a combinator.
// parse_complex would reject a leading ">", so it is consumed here and stored afterwards.
Result<Sel*> parse_relative_list(SelParser& p) {
    Sel* head = nullptr;
    Sel* tail = nullptr;
    while (p.ok) {
        p.count_a = p.count_b = p.count_c = 0;
        sp_skip_ws(p);
        Cv* n = sp_node(p);
        uint32_t lead = COMB_DESCENDANT;
        if (is_delim_char(n, '>'))
            lead = COMB_CHILD;
        else if (is_delim_char(n, '+'))
            lead = COMB_NEXT;
        else if (is_delim_char(n, '~'))
            lead = COMB_SUBSEQUENT;
        if (lead != COMB_DESCENDANT) {
            sp_step(p);
            sp_skip_ws(p);
        }
        Result<Cpd*> c = parse_complex(p);
        if (c.status != STATUS_OK) return {c.status, nullptr};
        if (!p.ok || !c.value) break;
        // A pseudo-element inside :has is not recorded on the selector, though it has been counted
        // in the specificity.
        Result<Sel*> s = sel_new(c.value, spec_pack(p.count_a, p.count_b, p.count_c), PE_NONE);
        if (s.status != STATUS_OK) return s;
        // parse_complex leaves the leftmost compound with COMB_NONE; that slot takes the leading
        // combinator. In :has(> a b) the compound a gets COMB_CHILD, and b keeps COMB_DESCENDANT.
        // Without a symbol the lead is a descendant.
        Cpd* leftmost = c.value;
        while (leftmost->left) leftmost = leftmost->left;
        leftmost->combinator = lead;
        p.pseudo = 0;
        if (list_append(p, head, tail, s.value)) return {STATUS_OK, head};
    }
    p.ok = 0;
    return {STATUS_OK, nullptr};
}

// Writes the arguments of a function back as text, so that parse_nth can tokenize them afresh for
// the An+B parser.
void cv_write_tokens(Cv* cv, CpBuf& out) {
    uint64_t n = cv::cv_kids_count(cv);
    for (uint64_t i = 0; i < n; i++) {
        Cv* k = cv::cv_kid(cv, i);
        switch (k ? k->kind : 0) {
            case tok::WHITESPACE: mem::cp_push(out, ' '); break;
            case tok::IDENT:
            case tok::NUMBER:
            case tok::DELIM: node::chain_after_cpbuf(k->value, out); break;
            // In 2n the number and the unit are stored apart; they are written without a space
            // between them to form one token again.
            case tok::DIMENSION:
                node::chain_after_cpbuf(k->value, out);
                node::chain_after_cpbuf(k->unit, out);
                break;
            case tok::PERCENTAGE:
                node::chain_after_cpbuf(k->value, out);
                mem::cp_push(out, '%');
                break;
            // Strings, blocks, functions and other kinds leave a "!" in the text, which has no
            // place in An+B notation, instead of vanishing and making the rest look complete.
            default: mem::cp_push(out, '!'); break;
        }
    }
}

// Fills a and b of s from the function's arguments: 2n+1 gives a = 2 and b = 1. On false, s is
// left unchanged and the caller marks the selector invalid.
bool parse_nth(SelParser& p, Cv* fn, Sim* s) {
    CpBuf& buf = *p.scratch;
    // The scratch buffer holds the text that is tokenized below, so no name may be interned
    // through it until the parse is done.
    mem::cp_clear(buf);
    cv_write_tokens(fn, buf);
    CssTokens t = tok::tokens_new();
    tok::tokens_init(t);
    tok::tokenize_ptr(t, buf.ptr, buf.len);
    Anb r;
    anb::anb_new(r);
    int ok = anb::anb_parse(t, r);
    // Released before the result is examined, so both outcomes free the tokens; a and b are read
    // from r, not from the tokens.
    tok::tokens_free(t);
    if (!ok) return false;
    s->a = r.a;
    s->b = r.b;
    return true;
}

}  // namespace sel
