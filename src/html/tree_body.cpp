// The in body insertion mode: its start tags and end tags.
#include "foundation/tag.h"
#include "html/tree.h"
#include "html/tree_token.h"
#include "html/tokenizer.h"

namespace tree {

using namespace tag;

namespace {

constexpr ModeResult DONE{STATUS_OK, OUT_DONE};

// Returns from the enclosing function on a failed status, so it fits only in functions that return
// ModeResult. The Flag's value is discarded; code that needs it, such as the adoption_agency
// calls, checks the Flag by hand.
#define TRY_FLAG(expr)                                          \
    do {                                                        \
        Flag f_ = (expr);                                       \
        if (f_.status != STATUS_OK) return {f_.status, OUT_FAILED}; \
    } while (0)

#define TRY_ELEM(var, expr)                                           \
    Result<Elem*> var = (expr);                                       \
    if (var.status != STATUS_OK) return {var.status, OUT_FAILED}

// Button scope keeps a p outside an open button from being closed by a block inside it.
void close_p_button(TreeBuilder& t) {
    if (in_scope(t, P, SCOPE_BUTTON)) p_close(t);
}

ModeResult insert_plain(TreeBuilder& t) {
    TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
    return DONE;
}

ModeResult raw(TreeBuilder& t, uint32_t state) {
    TRY_FLAG(raw_text_elem(t, state));
    return DONE;
}

// The li and dd/dt walks down the stack.
void list_item_walk(TreeBuilder& t, uint32_t a, uint32_t b) {
    // Walks from the innermost element outwards. With ul, li, b open, a new li skips b, finds the
    // li and pops through it. With ul, li, ul open, the inner ul is special and ends the walk, so
    // the outer li stays open. The elements address, div and p are special too but don't stop the
    // search, so a li left open around a p is still found.
    for (uint64_t i = t.open_count; i-- > 0;) {
        const Elem* e = node::node_as_elem(t.open_elements[i]);
        if (!e) continue;
        if (e->ns == node::NS_HTML && (e->name == a || e->name == b)) {
            uint32_t name = e->name;
            implicit_close(t, name);
            if (!node::elem_is(current(t), name)) parse_error(t);
            stack_pop_to_name(t, name);
            return;
        }
        if (is_special(e->name, e->ns) &&
            !(e->ns == node::NS_HTML && (e->name == ADDRESS || e->name == DIV || e->name == P)))
            return;
    }
}

ModeResult formatting_insert(TreeBuilder& t) {
    // Formatting elements that were closed early are reopened first, so the new element ends up
    // inside them and behind them in the active list.
    TRY_FLAG(active_restore(t));
    TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
    if (e.value) active_push(t, e.value);
    return DONE;
}

ModeResult foreign_root(TreeBuilder& t, uint32_t ns, uint32_t kind) {
    TRY_FLAG(active_restore(t));
    TRY_ELEM(e, elem_insert_named(t, ns, t.token_name, kind));
    if (!e.value) return {STATUS_OK, OUT_FAILED};
    // A self-closing math or svg root must come off at once, or the following tokens would be
    // treated as its foreign content. The comparison avoids popping some other element if the new
    // one is not on top.
    if (tok_self_closing(t) && current(t) == e.value) (void)stack_pop(t);
    return DONE;
}

}  // namespace

ModeResult m_in_body(TreeBuilder& t) {
    switch (t.stream->kind) {
        case tokens::KIND_COMMENT: {
            Flag f = comment_or_pi_insert(t, nullptr);
            return {f.status, OUT_DONE};
        }
        case tokens::KIND_DOCTYPE:
            parse_error(t);
            return DONE;
        case tokens::KIND_START_TAG:
            return in_body_start(t);
        default:
            return in_body_end(t);
    }
}

ModeResult in_body_start(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (is_block_group(n)) {
        close_p_button(t);
        return insert_plain(t);
    }
    if (is_heading(n)) {
        close_p_button(t);
        // Only the current node is checked: an h2 straight inside h1 closes the h1 and becomes its
        // sibling, but with h1, b open the h1 stays and the h2 nests in it.
        const Elem* c = node::node_as_elem(current(t));
        if (c && c->ns == node::NS_HTML && is_heading(c->name)) {
            parse_error(t);
            (void)stack_pop(t);
        }
        return insert_plain(t);
    }
    switch (n) {
        case HTML:
            parse_error(t);
            if (!template_on_stack(t) && t.open_count > 0) {
                TRY_FLAG(attribute_amend(t, node::node_as_elem(t.open_elements[0])));
            }
            return DONE;
        case BASE: case BASEFONT: case BGSOUND: case LINK: case META: case NOFRAMES: case SCRIPT: case STYLE:
        case TEMPLATE: case TITLE:
            return m_in_head(t);
        case BODY: {
            parse_error(t);
            Node* second = stack_at(t, 1);
            if (t.open_count >= 2 && node::elem_is(second, BODY) && !template_on_stack(t)) {
                t.frameset_ok = 0;
                TRY_FLAG(attribute_amend(t, node::node_as_elem(second)));
            }
            return DONE;
        }
        case FRAMESET: {
            parse_error(t);
            Node* second = stack_at(t, 1);
            // A frameset may replace the body only while frameset_ok holds, that is, before
            // content that clears it, such as a table, a br or non-whitespace text.
            if (t.open_count < 2 || !node::elem_is(second, BODY) || !t.frameset_ok) return DONE;
            // The body leaves the tree before the stack is cut down to html; with html, body, p
            // open the result is html, frameset.
            node::kind_remove(second);
            while (t.open_count > 1) (void)stack_pop(t);
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            t.mode = M_IN_FRAMESET;
            return DONE;
        }
        case PRE:
        case LISTING: {
            close_p_button(t);
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            // tree_token drops one line feed if it is the first unit of the next character token,
            // so a newline straight after the tag isn't part of the text.
            t.skip_lf = 1;
            t.frameset_ok = 0;
            return DONE;
        }
        case FORM: {
            if (t.form_element) {
                parse_error(t);
                return DONE;
            }
            close_p_button(t);
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            if (e.value) t.form_element = e.value;
            return DONE;
        }
        case LI:
            t.frameset_ok = 0;
            list_item_walk(t, LI, LI);
            close_p_button(t);
            return insert_plain(t);
        case DD:
        case DT:
            t.frameset_ok = 0;
            list_item_walk(t, DD, DT);
            close_p_button(t);
            return insert_plain(t);
        case PLAINTEXT: {
            close_p_button(t);
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            // The builder asks for a tokenizer state by leaving the state and the position to
            // resume from here. The tag buffer is emptied because plaintext has no end tag to look
            // for.
            t.switching = tokenizer::PLAINTEXT;
            t.sw_pos = t.stream->pos;
            mem::cp_clear(t.sw_tag);
            return DONE;
        }
        case BUTTON: {
            if (in_scope(t, BUTTON, SCOPE_DEFAULT)) {
                parse_error(t);
                implicit_close(t, 0);
                stack_pop_to_name(t, BUTTON);
            }
            TRY_FLAG(active_restore(t));
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            t.frameset_ok = 0;
            return DONE;
        }
        case A: {
            int64_t i = active_last_with_names(t, A);
            if (i >= 0) {
                // The element is saved, not just the index, because adoption_agency may change the
                // list and make i stale.
                Node* old = t.active_formatting[i];
                parse_error(t);
                Flag f = adoption_agency(t, A);
                if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
                if (!f.value) {
                    // end_general looks only at token_name, not at the kind, so it can act as the
                    // end tag for this start tag.
                    ModeResult r = end_general(t);
                    if (r.status != STATUS_OK) return r;
                }
                // The agency may leave the old element on the formatting list or the stack, for
                // instance when it isn't in scope; without these removals the new a could nest
                // inside it.
                active_remove(t, old);
                stack_remove(t, old);
            }
            return formatting_insert(t);
        }
        case NOBR: {
            // The restore runs before the scope test so that a reopened nobr is seen, and again
            // after the agency, which may have closed elements that should surround the new one.
            TRY_FLAG(active_restore(t));
            if (in_scope(t, NOBR, SCOPE_DEFAULT)) {
                parse_error(t);
                Flag f = adoption_agency(t, NOBR);
                if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
                if (!f.value) {
                    ModeResult r = end_general(t);
                    if (r.status != STATUS_OK) return r;
                }
                TRY_FLAG(active_restore(t));
            }
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            if (e.value) active_push(t, e.value);
            return DONE;
        }
        case APPLET: case MARQUEE: case OBJECT: {
            TRY_FLAG(active_restore(t));
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            // The marker shuts formatting from outside off from the content; the matching end tag
            // clears the list back to it with active_to_mark_clear.
            active_push_mark(t);
            t.frameset_ok = 0;
            return DONE;
        }
        case TABLE: {
            // In quirks mode a table stays inside an open p; in the other modes it closes the p.
            if (node::doc_mode(t.document) != node::MODE_QUIRKS) close_p_button(t);
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            t.frameset_ok = 0;
            t.mode = M_IN_TABLE;
            return DONE;
        }
        case AREA: case BR: case EMBED: case IMG: case KEYGEN: case WBR:
            TRY_FLAG(active_restore(t));
            TRY_FLAG(empty_elem(t));
            t.frameset_ok = 0;
            return DONE;
        case INPUT: {
            // This covers a fragment parsed inside a select, where the select is the context and
            // not an open element, so it can't be popped like the one below.
            if (context_is(t, SELECT)) {
                parse_error(t);
                return DONE;
            }
            if (in_scope(t, SELECT, SCOPE_DEFAULT)) {
                parse_error(t);
                stack_pop_to_name(t, SELECT);
            }
            TRY_FLAG(active_restore(t));
            TRY_FLAG(empty_elem(t));
            // A hidden input shows nothing, so it leaves a later frameset possible.
            if (!tok_type_is(t, "hidden", 6)) t.frameset_ok = 0;
            return DONE;
        }
        case PARAM: case SOURCE: case TRACK:
            TRY_FLAG(empty_elem(t));
            return DONE;
        case HR:
            close_p_button(t);
            if (in_scope(t, SELECT, SCOPE_DEFAULT)) {
                implicit_close(t, 0);
                if (in_scope(t, OPTION, SCOPE_DEFAULT) || in_scope(t, OPTGROUP, SCOPE_DEFAULT)) parse_error(t);
            }
            TRY_FLAG(empty_elem(t));
            t.frameset_ok = 0;
            return DONE;
        case IMAGE:
            parse_error(t);
            // tree_token interns the name once before the loop, so the changed name survives the
            // reprocess and the next pass takes the IMG case.
            t.token_name = IMG;
            return {STATUS_OK, OUT_REPROCESS};
        case TEXTAREA: {
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            if (!e.value) return DONE;
            t.skip_lf = 1;
            t.frameset_ok = 0;
            // Saved so that leaving M_TEXT can go back to the mode the textarea was found in;
            // eof_mode restores it from here too.
            t.original_mode = t.mode;
            t.mode = M_TEXT;
            t.switching = tokenizer::RCDATA;
            t.sw_pos = t.stream->pos;
            mem::cp_clear(t.sw_tag);
            // RCDATA ends only at a matching end tag, so the buffer must hold the name textarea;
            // clearing it first removes an older name.
            names::names_after_cpbuf(*t.names, TEXTAREA, t.sw_tag);
            return DONE;
        }
        case XMP:
            close_p_button(t);
            TRY_FLAG(active_restore(t));
            t.frameset_ok = 0;
            return raw(t, tokenizer::RAWTEXT);
        case IFRAME:
            t.frameset_ok = 0;
            return raw(t, tokenizer::RAWTEXT);
        case NOEMBED:
            return raw(t, tokenizer::RAWTEXT);
        case NOSCRIPT:
            if (t.scripting) return raw(t, tokenizer::RAWTEXT);
            break;
        case SELECT: {
            if (context_is(t, SELECT)) {
                parse_error(t);
                return DONE;
            }
            if (in_scope(t, SELECT, SCOPE_DEFAULT)) {
                parse_error(t);
                // A select start tag within an open select works as its end tag: it closes the
                // select and no new one is opened.
                stack_pop_to_name(t, SELECT);
                return DONE;
            }
            TRY_FLAG(active_restore(t));
            TRY_ELEM(e, elem_insert_for_token(t, node::NS_HTML));
            t.frameset_ok = 0;
            return DONE;
        }
        case OPTION:
            if (in_scope(t, SELECT, SCOPE_DEFAULT)) {
                // Optgroup is spared so that the new option stays in its group; the OPTGROUP case
                // passes 0 because a new group must not nest in the old one.
                implicit_close(t, OPTGROUP);
                if (in_scope(t, OPTION, SCOPE_DEFAULT)) parse_error(t);
            } else if (node::elem_is(current(t), OPTION)) {
                (void)stack_pop(t);
            }
            TRY_FLAG(active_restore(t));
            return insert_plain(t);
        case OPTGROUP:
            if (in_scope(t, SELECT, SCOPE_DEFAULT)) {
                implicit_close(t, 0);
                if (in_scope(t, OPTION, SCOPE_DEFAULT) || in_scope(t, OPTGROUP, SCOPE_DEFAULT)) parse_error(t);
            } else if (node::elem_is(current(t), OPTION)) {
                (void)stack_pop(t);
            }
            TRY_FLAG(active_restore(t));
            return insert_plain(t);
        case RB:
        case RTC:
            if (in_scope(t, RUBY, SCOPE_DEFAULT)) implicit_close(t, 0);
            return insert_plain(t);
        case RP:
        case RT:
            if (in_scope(t, RUBY, SCOPE_DEFAULT)) implicit_close(t, RTC);
            return insert_plain(t);
        case MATH:
            return foreign_root(t, node::NS_MATHML, ADJUST_MATHML);
        case SVG:
            return foreign_root(t, node::NS_SVG, ADJUST_SVG);
        case CAPTION: case COL: case COLGROUP: case FRAME: case HEAD: case TBODY: case TD: case TFOOT: case TH:
        case THEAD: case TR:
            parse_error(t);
            return DONE;
        default:
            if (is_formatting(n)) return formatting_insert(t);
            break;
    }
    TRY_FLAG(active_restore(t));
    return insert_plain(t);
}

ModeResult end_general(TreeBuilder& t) {
    uint32_t n = t.token_name;
    // With div, cite, span open, an end tag for cite skips span and pops both; an end tag for abbr
    // stops at div, which is special, and is ignored, so a stray tag can't close a block around
    // it. If no entry matches or stops the walk, the tag is dropped without an error.
    for (uint64_t i = t.open_count; i-- > 0;) {
        Node* node_i = t.open_elements[i];
        const Elem* e = node::node_as_elem(node_i);
        if (!e) continue;
        if (e->ns == node::NS_HTML && e->name == n) {
            implicit_close(t, n);
            if (current(t) != node_i) parse_error(t);
            stack_pop_to(t, node_i);
            return DONE;
        }
        if (is_special(e->name, e->ns)) {
            parse_error(t);
            return DONE;
        }
    }
    return DONE;
}

ModeResult in_body_end(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (end_block_group(n)) {
        if (!in_scope(t, n, SCOPE_DEFAULT)) {
            parse_error(t);
            return DONE;
        }
        implicit_close(t, 0);
        if (!node::elem_is(current(t), n)) parse_error(t);
        stack_pop_to_name(t, n);
        return DONE;
    }
    if (is_heading(n)) {
        // One open heading of whatever level will do: the end tag of h2 closes an open h1, with an
        // error. The loop below pops up to and including the innermost heading, which this scope
        // test has shown to exist.
        if (!in_scope(t, H1, SCOPE_DEFAULT) && !in_scope(t, H2, SCOPE_DEFAULT) && !in_scope(t, H3, SCOPE_DEFAULT) &&
            !in_scope(t, H4, SCOPE_DEFAULT) && !in_scope(t, H5, SCOPE_DEFAULT) && !in_scope(t, H6, SCOPE_DEFAULT)) {
            parse_error(t);
            return DONE;
        }
        implicit_close(t, 0);
        if (!node::elem_is(current(t), n)) parse_error(t);
        while (t.open_count > 0) {
            const Elem* e = node::node_as_elem(stack_pop(t));
            if (e && e->ns == node::NS_HTML && is_heading(e->name)) break;
        }
        return DONE;
    }
    if (is_formatting(n)) {
        Flag f = adoption_agency(t, n);
        if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
        if (!f.value) return end_general(t);
        return DONE;
    }
    switch (n) {
        case BODY:
        case HTML:
            if (!in_scope(t, BODY, SCOPE_DEFAULT)) {
                parse_error(t);
                return DONE;
            }
            t.mode = M_AFTER_BODY;
            // The body is not popped, so later content can still be added to it. The html end tag
            // is reprocessed so that m_after_body sees it too and, outside a fragment, moves on to
            // M_AFTER_AFTER_BODY.
            return {STATUS_OK, n == HTML ? OUT_REPROCESS : OUT_DONE};
        case FORM: {
            Elem* node_f = t.form_element;
            t.form_element = nullptr;
            if (!node_f || !node_in_scope(t, node_f, SCOPE_DEFAULT)) {
                parse_error(t);
                return DONE;
            }
            implicit_close(t, 0);
            if (current(t) != node_f) parse_error(t);
            // Only the form leaves the stack: with form, div open, the div stays open and takes
            // what follows.
            stack_remove(t, node_f);
            return DONE;
        }
        case P:
            if (!in_scope(t, P, SCOPE_BUTTON)) {
                parse_error(t);
                TRY_ELEM(e, elem_insert_name(t, P));
            }
            p_close(t);
            return DONE;
        case LI:
            if (!in_scope(t, LI, SCOPE_LIST_ITEM)) {
                parse_error(t);
                return DONE;
            }
            implicit_close(t, LI);
            if (!node::elem_is(current(t), LI)) parse_error(t);
            stack_pop_to_name(t, LI);
            return DONE;
        case DD:
        case DT:
            if (!in_scope(t, n, SCOPE_DEFAULT)) {
                parse_error(t);
                return DONE;
            }
            implicit_close(t, n);
            if (!node::elem_is(current(t), n)) parse_error(t);
            stack_pop_to_name(t, n);
            return DONE;
        case APPLET: case MARQUEE: case OBJECT:
            if (!in_scope(t, n, SCOPE_DEFAULT)) {
                parse_error(t);
                return DONE;
            }
            implicit_close(t, 0);
            if (!node::elem_is(current(t), n)) parse_error(t);
            stack_pop_to_name(t, n);
            // Drops formatting left over from inside the element, up to the marker its start tag
            // pushed.
            active_to_mark_clear(t);
            return DONE;
        case BR:
            parse_error(t);
            TRY_FLAG(active_restore(t));
            TRY_FLAG(empty_elem(t));
            t.frameset_ok = 0;
            return DONE;
        case TEMPLATE:
            return m_in_head(t);
        default:
            return end_general(t);
    }
}

}  // namespace tree
