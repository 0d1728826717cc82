// Insertion modes before the body (initial to after head) and the text mode.
#include "foundation/tag.h"
#include "html/tree.h"
#include "html/tree_token.h"
#include "html/tokenizer.h"

namespace tree {

using namespace tag;

namespace {

// DONE says the token is used up. AGAIN says it must be handled once more, so the handlers here
// set t.mode before returning it; with the mode unchanged the same token would come back to the
// same rule. OUT_FAILED together with STATUS_OK marks a step that gave no element although no
// error status was raised.
constexpr ModeResult DONE{STATUS_OK, OUT_DONE};
constexpr ModeResult AGAIN{STATUS_OK, OUT_REPROCESS};

// The outcome is OUT_DONE even when the status is an error, so a caller must look at the status
// first. The flag's value is dropped.
ModeResult from(Flag f) { return {f.status, OUT_DONE}; }

ModeResult raw(TreeBuilder& t, uint32_t state) {
    Flag f = raw_text_elem(t, state);
    if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
    return DONE;
}

// Sets up three things that template_end takes down again: the open element, a mark in the active
// formatting list and an entry on the template mode stack. A change to one side needs the same
// change on the other.
ModeResult template_start(TreeBuilder& t) {
    Result<Elem*> r = elem_insert_for_token(t, node::NS_HTML);
    if (r.status != STATUS_OK) return {r.status, OUT_FAILED};
    if (!r.value) return {STATUS_OK, OUT_FAILED};
    Result<Fragment*> f = node::elem_content(r.value);
    if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
    active_push_mark(t);
    t.frameset_ok = 0;
    t.mode = M_IN_TEMPLATE;
    template_mode_push(t, M_IN_TEMPLATE);
    return DONE;
}

ModeResult template_end(TreeBuilder& t) {
    // Without an open template the steps below would clear a mark and pop a template mode that
    // belong to something else, so the tag is only counted as an error.
    if (!template_on_stack(t)) {
        parse_error(t);
        return DONE;
    }
    implicit_close_thorough(t);
    if (!node::elem_is(current(t), TEMPLATE)) parse_error(t);
    stack_pop_to_name(t, TEMPLATE);
    active_to_mark_clear(t);
    template_mode_pop(t);
    // Comes last because the mode is worked out anew from the state left by the pops above.
    insert_mode_reset(t);
    return DONE;
}

}  // namespace

// A comment leaves the mode as it is, so a DOCTYPE may still follow it. Any other token that is
// not a DOCTYPE puts the document in quirks mode and is then handled again as M_BEFORE_HTML.
// Characters take the matching path in char_html.
ModeResult m_initial(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    if (s.kind == tokens::KIND_COMMENT) return from(comment_or_pi_insert(t, t.document));
    if (s.kind == tokens::KIND_DOCTYPE) {
        Result<Chain*> name = chain_out_stream(t, token_stream::stream_name(s));
        if (name.status != STATUS_OK) return {name.status, OUT_FAILED};
        Result<Chain*> pub = chain_out_stream(t, token_stream::stream_doctype_pubid(s));
        if (pub.status != STATUS_OK) return {pub.status, OUT_FAILED};
        Result<Chain*> sys = chain_out_stream(t, token_stream::stream_doctype_sysid(s));
        if (sys.status != STATUS_OK) return {sys.status, OUT_FAILED};
        // Presence is passed on apart from the text, since doctype_mode decides between limited
        // and full quirks by whether a system identifier was given, not by what it holds.
        uint8_t hp = (s.flags & tokens::FLAG_HAS_PUBLIC_ID) ? 1 : 0;
        uint8_t hs = (s.flags & tokens::FLAG_HAS_SYSTEM_ID) ? 1 : 0;
        uint8_t fq = (s.flags & tokens::FLAG_FORCE_QUIRKS) ? 1 : 0;
        Result<Doctype*> d = node::doctype_new(name.value, pub.value, sys.value, hp, hs);
        if (d.status != STATUS_OK) return {d.status, OUT_FAILED};
        node::append_child(t.document, d.value);
        node::doc_mode_set(t.document, doctype_mode(t, name.value, pub.value, sys.value, fq, hp, hs));
        t.mode = M_BEFORE_HTML;
        return DONE;
    }
    parse_error(t);
    node::doc_mode_set(t.document, node::MODE_QUIRKS);
    t.mode = M_BEFORE_HTML;
    return AGAIN;
}

// The root is appended to the document directly and then pushed. node_insert can't be used here,
// as it starts from the current open element and this handler opens the first one.
ModeResult m_before_html(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    if (s.kind == tokens::KIND_COMMENT) return from(comment_or_pi_insert(t, t.document));
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_START_TAG && n == HTML) {
        Result<Elem*> e = elem_named_for_token(t, node::NS_HTML, HTML, ADJUST_NONE);
        if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
        if (!e.value) return {STATUS_OK, OUT_FAILED};
        node::append_child(t.document, e.value);
        stack_push(t, e.value);
        t.mode = M_BEFORE_HEAD;
        return DONE;
    }
    // These four end tags fall through and create an implied root, while other end tags are
    // dropped. So </p> leaves nothing behind, but </br> opens html and is handled again.
    if (s.kind == tokens::KIND_END_TAG && n != HEAD && n != BODY && n != HTML && n != BR) {
        parse_error(t);
        return DONE;
    }
    // The implied root takes no attributes, because the token at hand belongs to some other
    // element.
    Result<Elem*> e = node::elem_new(HTML, node::NS_HTML);
    if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
    node::append_child(t.document, e.value);
    stack_push(t, e.value);
    t.mode = M_BEFORE_HEAD;
    return AGAIN;
}

ModeResult m_before_head(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    // From here on a null parent sends comments to the current insertion place; the two earlier
    // modes pass the document itself.
    if (s.kind == tokens::KIND_COMMENT) return from(comment_or_pi_insert(t, nullptr));
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_START_TAG && n == HTML) return m_in_body(t);
    if (s.kind == tokens::KIND_START_TAG && n == HEAD) {
        Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
        if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
        if (!e.value) return {STATUS_OK, OUT_FAILED};
        // The head is remembered beyond its time on the stack, because m_after_head pushes it back
        // for late head content.
        t.head_element = e.value;
        t.mode = M_IN_HEAD;
        return DONE;
    }
    if (s.kind == tokens::KIND_END_TAG && n != HEAD && n != BODY && n != HTML && n != BR) {
        parse_error(t);
        return DONE;
    }
    Result<Elem*> e = elem_insert_name(t, HEAD);
    if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
    t.head_element = e.value;
    t.mode = M_IN_HEAD;
    return AGAIN;
}

// Leaving the head happens in two ways: </head> pops it and is used up, while a token that doesn't
// belong here pops it too but returns AGAIN, so m_after_head sees the same token.
ModeResult m_in_head(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    if (s.kind == tokens::KIND_COMMENT) return from(comment_or_pi_insert(t, nullptr));
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_START_TAG) {
        switch (n) {
            case HTML:
                return m_in_body(t);
            case BASE: case BASEFONT: case BGSOUND: case LINK: case META: {
                Flag f = empty_elem(t);
                if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
                return DONE;
            }
            case TITLE:
                return raw(t, tokenizer::RCDATA);
            case NOFRAMES: case STYLE:
                return raw(t, tokenizer::RAWTEXT);
            case NOSCRIPT:
                // With scripting on, the content is read as raw text. With it off, the content is
                // parsed as markup under M_IN_HEAD_NOSCRIPT, so the element stays open.
                if (t.scripting) return raw(t, tokenizer::RAWTEXT);
                {
                    Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
                    if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
                    t.mode = M_IN_HEAD_NOSCRIPT;
                    return DONE;
                }
            case SCRIPT:
                return raw(t, tokenizer::SCRIPT_DATA);
            case TEMPLATE:
                return template_start(t);
            case HEAD:
                parse_error(t);
                return DONE;
            default:
                break;
        }
    } else if (s.kind == tokens::KIND_END_TAG) {
        if (n == HEAD) {
            (void)stack_pop(t);
            t.mode = M_AFTER_HEAD;
            return DONE;
        }
        if (n == TEMPLATE) return template_end(t);
        // The three end tags let through here close the head and are handled again after it.
        if (n != BODY && n != HTML && n != BR) {
            parse_error(t);
            return DONE;
        }
    }
    (void)stack_pop(t);
    t.mode = M_AFTER_HEAD;
    return AGAIN;
}

// Tags allowed in both places are handed to m_in_head while t.mode stays put, so the elements land
// inside the open noscript.
ModeResult m_in_head_noscript(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_COMMENT) return m_in_head(t);
    if (s.kind == tokens::KIND_START_TAG) {
        if (n == HTML) return m_in_body(t);
        if (n == BASEFONT || n == BGSOUND || n == LINK || n == META || n == NOFRAMES || n == STYLE) return m_in_head(t);
        if (n == HEAD || n == NOSCRIPT) {
            parse_error(t);
            return DONE;
        }
    } else if (s.kind == tokens::KIND_END_TAG) {
        if (n == NOSCRIPT) {
            (void)stack_pop(t);
            t.mode = M_IN_HEAD;
            return DONE;
        }
        if (n != BR) {
            parse_error(t);
            return DONE;
        }
    }
    // Reached by content that can't stay in noscript. A <p> pops noscript here, pops head in
    // m_in_head, gets a body from m_after_head and is then handled in M_IN_BODY, with AGAIN
    // returned three times on the way.
    parse_error(t);
    (void)stack_pop(t);
    t.mode = M_IN_HEAD;
    return AGAIN;
}

ModeResult m_after_head(TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    uint32_t n = t.token_name;
    if (s.kind == tokens::KIND_COMMENT) return from(comment_or_pi_insert(t, nullptr));
    if (s.kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (s.kind == tokens::KIND_START_TAG) {
        switch (n) {
            case HTML:
                return m_in_body(t);
            case BODY:
            case FRAMESET: {
                Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
                if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
                // An explicit body tag rules out a later frameset. The implied body at the end of
                // this function leaves frameset_ok as it was.
                if (n == BODY) t.frameset_ok = 0;
                t.mode = n == BODY ? M_IN_BODY : M_IN_FRAMESET;
                return DONE;
            }
            case BASE: case BASEFONT: case BGSOUND: case LINK: case META: case NOFRAMES: case SCRIPT: case STYLE:
            case TEMPLATE: case TITLE: {
                parse_error(t);
                // The head was already popped, so it goes back on the stack to make m_in_head
                // insert into it. Afterwards it is removed by identity rather than popped, because
                // the new element, a title for instance, may still be open above it.
                Elem* head = t.head_element;
                stack_push(t, head);
                ModeResult r = m_in_head(t);
                if (r.status != STATUS_OK) return r;
                stack_remove(t, head);
                return r;
            }
            case HEAD:
                parse_error(t);
                return DONE;
            default:
                break;
        }
    } else if (s.kind == tokens::KIND_END_TAG) {
        if (n != BODY && n != HTML && n != BR) {
            parse_error(t);
            return DONE;
        }
    }
    Result<Elem*> e = elem_insert_name(t, BODY);
    if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
    t.mode = M_IN_BODY;
    return AGAIN;
}

// Whatever the token is, it ends the text element; the characters themselves arrive through
// char_html. original_mode must have been saved when M_TEXT was entered, and table_rule uses the
// same field for its own detour.
ModeResult m_text(TreeBuilder& t) {
    (void)stack_pop(t);
    t.mode = t.original_mode;
    return DONE;
}

}  // namespace tree
