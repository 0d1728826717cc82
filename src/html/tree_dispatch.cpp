// Token dispatch: the tree construction dispatcher, the rules for foreign content, the
// reprocessing loops and the end-of-input rules.
#include "foundation/tag.h"
#include "html/cloner.h"
#include "html/tokenizer.h"
#include "html/tree.h"
#include "html/tree_token.h"

namespace tree {

using namespace tag;

namespace {

constexpr ModeResult DONE{STATUS_OK, OUT_DONE};
constexpr ModeResult AGAIN{STATUS_OK, OUT_REPROCESS};

// Which of the bulk character paths a run of characters may take.
enum CharPath { PATH_ONE_BY_ONE, PATH_IN_BODY, PATH_TEXT, PATH_FOREIGN };

// Foster parenting is tested first, then foreign content, since both override what the insertion
// mode says.
CharPath char_path(const TreeBuilder& t) {
    if (t.foster_parenting) return PATH_ONE_BY_ONE;
    if (!in_html_content(t, tokens::KIND_CHARACTERS)) return PATH_FOREIGN;
    switch (t.mode) {
        case M_IN_BODY:
        case M_IN_CAPTION:
        case M_IN_CELL:
        case M_IN_TEMPLATE:
            return PATH_IN_BODY;
        case M_TEXT:
            return PATH_TEXT;
        default:
            return PATH_ONE_BY_ONE;
    }
}

// A run of characters that the rules of the path treat alike, inserted at once. Answers the
// number of units consumed (0 when the first one must go through process_char), or -1 after
// a failure (broken set).
int64_t char_run(TreeBuilder& t, const uint32_t* p, uint64_t n) {
    // The caller must pass n of at least 1, because p[0] is read at once. For the units a, b, 0, c
    // in body the calls answer 2, then 0 so that process_char deals with the null, then 1.
    CharPath path = char_path(t);
    if (path == PATH_ONE_BY_ONE || p[0] == 0) return 0;
    uint64_t k = 0;
    bool non_ws = false;
    if (path == PATH_TEXT) {
        k = n;
    } else {
        while (k < n && p[k] != 0) {
            if (!is_whitespace(p[k])) non_ws = true;
            k++;
        }
    }
    if (path == PATH_IN_BODY) {
        // Formatting must be reopened before the text goes in, or the run would end up outside it.
        Flag r = active_restore(t);
        if (r.status != STATUS_OK) {
            t.broken = BROKEN_FAILED;
            return -1;
        }
    }
    Flag f = chars_insert(t, p, k);
    if (f.status != STATUS_OK || (!f.value && path != PATH_FOREIGN)) {
        t.broken = BROKEN_FAILED;
        return -1;
    }
    if (!f.value) {  // foreign content: a character without a place is an error of the build
        t.broken = BROKEN_FAILED;
        return -1;
    }
    if (non_ws) t.frameset_ok = 0;
    return int64_t(k);
}

}  // namespace

// An id of 0 stands for failure, which tree_token turns into BROKEN_FAILED.
void tname_read(TreeBuilder& t) { t.token_name = tok::intern_chain(t, token_stream::stream_name(*t.stream)); }

bool tree_token(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    if (s.kind == tokens::KIND_CHARACTERS) {
        uint64_t n;
        const uint32_t* p = tok::chain_units(s, token_stream::stream_data(s), n);
        uint64_t i = 0;
        // The flag covers just the next token: a character token uses it up whether or not it
        // starts with a line feed, and other tokens clear it below.
        if (t.skip_lf) {
            t.skip_lf = 0;
            if (n > 0 && p[0] == 0x0A) i = 1;
        }
        while (i < n) {
            int64_t k = char_run(t, p + i, n - i);
            if (k < 0) return false;
            if (k > 0) {
                i += uint64_t(k);
                continue;
            }
            if (!process_char(t, p[i])) return false;
            i++;
        }
        return true;
    }
    t.skip_lf = 0;
    t.token_name = 0;
    if (s.kind == tokens::KIND_START_TAG || s.kind == tokens::KIND_END_TAG) {
        tname_read(t);
        if (t.token_name == 0) {
            t.broken = BROKEN_FAILED;
            return false;
        }
    }
    return process_mark(t);
}

namespace {
// Runs one token or character until a step answers OUT_DONE. A step that asks for another pass
// should have changed the mode, the stack or the token name; if the steps keep asking, cap ends
// the loop with BROKEN_REPROCESS instead of letting it hang. A failed status or OUT_FAILED sets
// BROKEN_FAILED at once. The value c matters only to char_mode; the two adapters below ignore it.
bool loop(TreeBuilder& t, ModeResult (*step)(TreeBuilder&, uint32_t), uint32_t c, uint64_t cap) {
    for (uint64_t pass = 0; pass < cap; pass++) {
        ModeResult r = step(t, c);
        if (r.status != STATUS_OK || r.outcome == OUT_FAILED) {
            t.broken = BROKEN_FAILED;
            return false;
        }
        if (r.outcome == OUT_DONE) return true;
    }
    t.broken = BROKEN_REPROCESS;
    return false;
}
ModeResult mark_step(TreeBuilder& t, uint32_t) { return mark_mode(t); }
ModeResult eof_step(TreeBuilder& t, uint32_t) { return eof_mode(t); }
}  // namespace

bool process_char(TreeBuilder& t, uint32_t c) { return loop(t, char_mode, c, REPROCESS_MAX); }

bool process_mark(TreeBuilder& t) { return loop(t, mark_step, 0, REPROCESS_MAX); }

// The end of the input pops one template (or colgroup) per round in its worst case, so its
// cap grows with the stack: nested templates that the HTML Standard parses never hit it.
bool tree_eof(TreeBuilder& t) {
    if (!loop(t, eof_step, 0, REPROCESS_MAX + t.open_count + t.template_mode_count)) return false;
    Flag f = cloner::selectedcontent_refresh(*t.names, tree_root(t));
    (void)f;  // the refresh does not decide whether the parse succeeded
    return true;
}

ModeResult char_mode(TreeBuilder& t, uint32_t c) {
    if (in_html_content(t, tokens::KIND_CHARACTERS)) return char_html(t, c);
    return char_foreign(t, c);
}

// The choice is made afresh on every pass, because an earlier pass may have popped the foreign
// element that was current.
ModeResult mark_mode(TreeBuilder& t) {
    if (in_html_content(t, t.stream->kind)) return mark_html(t);
    return mark_foreign(t);
}

ModeResult mark_html(TreeBuilder& t) {
    switch (t.mode) {
        case M_INITIAL: return m_initial(t);
        case M_BEFORE_HTML: return m_before_html(t);
        case M_BEFORE_HEAD: return m_before_head(t);
        case M_IN_HEAD: return m_in_head(t);
        case M_IN_HEAD_NOSCRIPT: return m_in_head_noscript(t);
        case M_AFTER_HEAD: return m_after_head(t);
        case M_IN_BODY: return m_in_body(t);
        case M_TEXT: return m_text(t);
        case M_IN_TABLE: return m_in_table(t);
        case M_IN_TABLE_TEXT: {
            // Buffered table text has to go in before the token that ended it. AGAIN relies on
            // tt_flush leaving this mode; otherwise the loop would run into its cap.
            Flag f = tt_flush(t);
            if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
            return AGAIN;
        }
        case M_IN_CAPTION: return m_in_caption(t);
        case M_IN_COLGROUP: return m_in_colgroup(t);
        case M_IN_TABLE_BODY: return m_in_table_body(t);
        case M_IN_ROW: return m_in_row(t);
        case M_IN_CELL: return m_in_cell(t);
        case M_IN_TEMPLATE: return m_in_template(t);
        case M_AFTER_BODY: return m_after_body(t);
        case M_IN_FRAMESET: return m_in_frameset(t);
        case M_AFTER_FRAMESET: return m_after_frameset(t);
        case M_AFTER_AFTER_BODY: return m_after_after_body(t);
        default: return m_after_after_frameset(t);
    }
}

// Fills in what the input left out, one mode per pass. A document with no tokens goes from
// M_INITIAL through M_BEFORE_HTML, M_BEFORE_HEAD, M_IN_HEAD and M_AFTER_HEAD to M_IN_BODY, six
// passes that leave html, head and body in the tree.
ModeResult eof_mode(TreeBuilder& t) {
    switch (t.mode) {
        case M_INITIAL:
            parse_error(t);
            node::doc_mode_set(t.document, node::MODE_QUIRKS);
            t.mode = M_BEFORE_HTML;
            return AGAIN;
        case M_BEFORE_HTML: {
            Result<Elem*> e = node::elem_new(HTML, node::NS_HTML);
            if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
            node::append_child(t.document, e.value);
            stack_push(t, e.value);
            t.mode = M_BEFORE_HEAD;
            return AGAIN;
        }
        case M_BEFORE_HEAD: {
            Result<Elem*> e = elem_insert_name(t, HEAD);
            if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
            t.head_element = e.value;
            t.mode = M_IN_HEAD;
            return AGAIN;
        }
        case M_IN_HEAD:
            (void)stack_pop(t);
            t.mode = M_AFTER_HEAD;
            return AGAIN;
        case M_IN_HEAD_NOSCRIPT:
            parse_error(t);
            (void)stack_pop(t);
            t.mode = M_IN_HEAD;
            return AGAIN;
        case M_AFTER_HEAD: {
            Result<Elem*> e = elem_insert_name(t, BODY);
            if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
            t.mode = M_IN_BODY;
            return AGAIN;
        }
        case M_TEXT:
            parse_error(t);
            (void)stack_pop(t);
            t.mode = t.original_mode;
            return AGAIN;
        case M_IN_TABLE_TEXT: {
            Flag f = tt_flush(t);
            if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
            return AGAIN;
        }
        case M_IN_BODY:
        case M_IN_TABLE:
        case M_IN_CAPTION:
        case M_IN_TABLE_BODY:
        case M_IN_ROW:
        case M_IN_CELL:
            // While template modes are stacked, the end of input must still close those templates,
            // so the work passes to M_IN_TEMPLATE.
            if (t.template_mode_count > 0) {
                t.mode = M_IN_TEMPLATE;
                return AGAIN;
            }
            return DONE;
        case M_IN_COLGROUP:
            if (t.template_mode_count > 0) {
                t.mode = M_IN_TEMPLATE;
                return AGAIN;
            }
            if (node::elem_is(current(t), COLGROUP)) {
                (void)stack_pop(t);
                t.mode = M_IN_TABLE;
                return AGAIN;
            }
            return DONE;
        case M_IN_TEMPLATE:
            // Without this test a fragment whose context is a template would loop: it has a
            // template mode but no template element to pop.
            if (!template_on_stack(t)) return DONE;
            parse_error(t);
            stack_pop_to_name(t, TEMPLATE);
            active_to_mark_clear(t);
            template_mode_pop(t);
            insert_mode_reset(t);
            return AGAIN;
        default:
            return DONE;
    }
}

Elem* adjusted_current(const TreeBuilder& t) {
    // In a fragment parse the lone root html stands in for the context element, so content in an
    // svg context is treated as foreign although svg is not on the stack.
    if (t.fragment && t.open_count == 1) return t.context;
    return node::node_as_elem(current(t));
}

bool context_is(const TreeBuilder& t, uint32_t name) { return t.fragment && node::elem_is(t.context, name); }

bool mathml_text_point(const Node* n) {
    const Elem* e = node::node_as_elem(n);
    return e && e->ns == node::NS_MATHML &&
           (e->name == MI || e->name == MO || e->name == MN || e->name == MS || e->name == MTEXT);
}

bool value_equal_name(const TreeBuilder& t, const Chain* c, uint32_t name) {
    // Valid ids run from 1 to count; 0 marks a name that was not interned, which must not match.
    if (name == 0 || name > t.names->count || !c) return false;
    const uint8_t* p = names::names_ptr(*t.names, name);
    uint64_t n = names::names_length(*t.names, name);
    return node::chain_equal_ascii_small(c, p, n);
}

// Finds the points inside foreign content where HTML rules take over. An annotation-xml element
// counts only if its encoding attribute equals one of the two types held in adjust.
bool html_point(const TreeBuilder& t, const Node* n) {
    const Elem* e = node::node_as_elem(n);
    if (!e) return false;
    if (e->ns == node::NS_SVG) return e->name == FOREIGN_OBJECT || e->name == DESC || e->name == TITLE;
    if (e->ns == node::NS_MATHML && e->name == ANNOTATION_XML) {
        const Chain* v = node::attr_value(e, t.adjust.encoding, 0);
        if (t.adjust.encoding == 0 || !v) return false;
        return value_equal_name(t, v, t.adjust.text_html) || value_equal_name(t, v, t.adjust.xhtml_xml);
    }
    return false;
}

// Tells whether a token follows the insertion mode or the foreign rules; for a start tag,
// token_name must already be set. At an integration point characters and start tags count as HTML,
// but comments, doctypes and end tags do not: inside an SVG desc, a b start tag goes to mark_html
// while the end tag of desc goes to mark_foreign, which can close it.
bool in_html_content(const TreeBuilder& t, uint32_t kind) {
    if (t.open_count == 0) return true;
    const Elem* a = adjusted_current(t);
    if (!a || a->ns == node::NS_HTML) return true;
    if (kind == tokens::KIND_CHARACTERS) return mathml_text_point(a) || html_point(t, a);
    if (kind == tokens::KIND_START_TAG) {
        if (mathml_text_point(a) && t.token_name != t.adjust.mglyph && t.token_name != t.adjust.malignmark) return true;
        if (a->ns == node::NS_MATHML && a->name == ANNOTATION_XML && t.token_name == SVG) return true;
        if (html_point(t, a)) return true;
    }
    return false;
}

ModeResult char_foreign(TreeBuilder& t, uint32_t c) {
    if (c == 0) {
        parse_error(t);
        Flag f = char_insert(t, 0xFFFD);
        return {f.status, OUT_DONE};
    }
    Flag f = char_insert(t, c);
    if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
    if (!f.value) return {STATUS_OK, OUT_FAILED};
    if (!is_whitespace(c)) t.frameset_ok = 0;
    return DONE;
}

// Pops foreign elements until HTML content is possible: with body, svg, g open, both g and svg go;
// with svg, foreignObject open, only what is above foreignObject goes.
void foreign_unwind(TreeBuilder& t) {
    while (t.open_count > 0) {
        Node* c = current(t);
        const Elem* e = node::node_as_elem(c);
        if (!e || e->ns == node::NS_HTML || mathml_text_point(c) || html_point(t, c)) return;
        (void)stack_pop(t);
    }
}

uint32_t foreign_low_name(const TreeBuilder& t, const Node* n) {
    const Elem* e = node::node_as_elem(n);
    if (!e) return 0;
    // SVG elements are stored with their mixed case, such as foreignObject, while the token name
    // is lower case, so the comparison needs the lower form.
    if (e->ns == node::NS_SVG) return foreign::svg_tag_low(t.adjust, e->name);
    return e->name;
}

bool breakout_name(const TreeBuilder& t, uint32_t n) {
    switch (n) {
        case B: case BIG: case BLOCKQUOTE: case BODY: case BR: case CENTER: case CODE: case DD: case DIV: case DL:
        case DT: case EM: case EMBED: case H1: case H2: case H3: case H4: case H5: case H6: case HEAD: case HR:
        case I: case IMG: case LI: case LISTING: case MENU: case META: case NOBR: case OL: case P: case PRE:
        case RUBY: case S: case SMALL: case STRONG: case STRIKE: case TABLE: case TT: case U: case UL:
            return true;
        default:
            break;
    }
    const ForeignAdjust& a = t.adjust;
    return n != 0 && (n == a.span || n == a.sub || n == a.sup || n == a.var);
}

bool font_breaks_out(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint64_t off = token_stream::stream_attr_first(s);
    for (uint32_t k = 0; k < s.nattr; k++) {
        uint32_t id = tok::intern_chain(t, off);
        if (id != 0 && (id == t.adjust.color || id == t.adjust.face || id == t.adjust.size)) return true;
        // A name and its value lie one after the other, so two chain_end steps lead to the next
        // attribute.
        off = token_stream::chain_end(s, token_stream::chain_end(s, off));
    }
    return false;
}

// The tokenizer delivers a CDATA section as a comment whose data starts with [CDATA[. In foreign
// content this finds where the section's text begins and asks the tokenizer to read it again from
// there. On false nothing has been changed, and mark_foreign inserts an ordinary comment.
bool cdata_restart(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint64_t n;
    const uint32_t* p = tok::chain_units(s, token_stream::stream_data(s), n);
    static constexpr uint32_t OPEN[7] = {'[', 'C', 'D', 'A', 'T', 'A', '['};
    if (n < 7) return false;
    for (int i = 0; i < 7; i++)
        if (p[i] != OPEN[i]) return false;
    uint64_t pos = s.pos;
    // The value c counts the units around the data: two that open the declaration, plus the
    // closing bracket unless the input ended first. For a section holding just x at offset 0, the
    // data is 10 units and pos is 13, so c is 3 and at is 13 + 9 - 10 - 3 = 9, the index of x.
    uint64_t c = (t.input && pos > 0 && mem::cp_at(*t.input, pos - 1) == '>') ? 3 : 2;
    if (pos + 9 < n + c) return false;
    uint64_t at = pos + 9 - n - c;
    // Only the markup-declaration form may restart: a comment that merely starts with
    // "[CDATA[" stays a comment.
    if (!t.input || !tokenizer::cdata_restart_ok(*t.input, at)) return false;
    t.switching = tokenizer::CDATA_SECTION;
    t.sw_pos = at;
    mem::cp_clear(t.sw_tag);
    return true;
}

ModeResult mark_foreign(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    if (s.kind == tokens::KIND_COMMENT) {
        if (cdata_restart(t)) return DONE;
        Flag f = comment_or_pi_insert(t, nullptr);
        if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
        return {STATUS_OK, f.value ? OUT_DONE : OUT_FAILED};
    }
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_END_TAG) {
        if (n == BR || n == P) {
            parse_error(t);
            foreign_unwind(t);
            // mark_html is called directly rather than asking for a new pass: in a fragment with
            // an svg context and only the root open, foreign_unwind can't change the adjusted
            // node, and a new pass would come back here until the cap.
            return mark_html(t);
        }
        Node* c = current(t);
        if (n == SCRIPT && node::elem_name(c) == SCRIPT && node::elem_ns(c) == node::NS_SVG) {
            (void)stack_pop(t);
            return DONE;
        }
        if (t.open_count == 0) return DONE;
        uint64_t i = t.open_count - 1;
        if (foreign_low_name(t, c) != n) parse_error(t);
        // With html, body, svg, g open, the end tag of svg starts at g with an error, matches at
        // index 2 and pops down to html, body. Reaching an HTML element hands the tag to the
        // insertion mode; index 0 is the root and is not popped.
        for (;;) {
            if (i == 0) return DONE;
            if (foreign_low_name(t, t.open_elements[i]) == n) {
                while (t.open_count > i) (void)stack_pop(t);
                return DONE;
            }
            i--;
            if (node::elem_ns(t.open_elements[i]) == node::NS_HTML) return mark_html(t);
        }
    }
    if (breakout_name(t, n) || (n == FONT && font_breaks_out(t))) {
        parse_error(t);
        foreign_unwind(t);
        return mark_html(t);
    }
    // The new element takes the namespace of the adjusted node, so the first child in a fragment
    // with an svg context is SVG, though its parent on the stack is html.
    const Elem* a = adjusted_current(t);
    uint32_t ns = a ? a->ns : node::NS_HTML;
    uint32_t kind = ADJUST_NONE;
    uint32_t name = n;
    if (ns == node::NS_SVG) {
        name = foreign::svg_tag_fix(t.adjust, n);
        kind = ADJUST_SVG;
    } else if (ns == node::NS_MATHML) {
        kind = ADJUST_MATHML;
    }
    Result<Elem*> e = elem_insert_named(t, ns, name, kind);
    if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
    if (!e.value) return {STATUS_OK, OUT_FAILED};
    // Without this pop a self-closing foreign element would stay open and take the following
    // content as its children.
    if (tok_self_closing(t) && current(t) == e.value) (void)stack_pop(t);
    return DONE;
}

}  // namespace tree
