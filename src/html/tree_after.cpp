// After-body and frameset insertion modes.
#include "foundation/tag.h"
#include "html/tree.h"

namespace tree {

using namespace tag;

namespace {

// OUT_DONE ends the dispatch loop for this token; OUT_REPROCESS runs the same token through it
// once more, so the handlers here change t.mode before returning AGAIN.
constexpr ModeResult DONE{STATUS_OK, OUT_DONE};
constexpr ModeResult AGAIN{STATUS_OK, OUT_REPROCESS};

// The outcome stays OUT_DONE even when the insert fails, because the loop tests the status before
// the outcome.
ModeResult comment_into(TreeBuilder& t, Node* parent) {
    Flag f = comment_or_pi_insert(t, parent);
    return {f.status, OUT_DONE};
}

// The kind test matters because a start tag and an end tag of one name share the same token_name.
bool start_is(const TreeBuilder& t, uint32_t n) { return t.stream->kind == tokens::KIND_START_TAG && t.token_name == n; }
bool end_is(const TreeBuilder& t, uint32_t n) { return t.stream->kind == tokens::KIND_END_TAG && t.token_name == n; }

}  // namespace

ModeResult m_after_body(TreeBuilder& t) {
    uint32_t kind = t.stream->kind;
    // A comment after the body belongs to the html element at the bottom of the stack, not to
    // body, which in_body_end leaves open.
    if (kind == tokens::KIND_COMMENT) return comment_into(t, t.open_count ? t.open_elements[0] : nullptr);
    if (kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (start_is(t, HTML)) return m_in_body(t);
    if (end_is(t, HTML)) {
        if (t.fragment) {
            parse_error(t);
            return DONE;
        }
        t.mode = M_AFTER_AFTER_BODY;
        return DONE;
    }
    // Content after the body end tag goes back into the body. Since body was not popped, the
    // reprocessed token is handled with it still open.
    parse_error(t);
    t.mode = M_IN_BODY;
    return AGAIN;
}

ModeResult m_in_frameset(TreeBuilder& t) {
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_into(t, nullptr);
    if (kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (start_is(t, HTML)) return m_in_body(t);
    if (start_is(t, FRAMESET)) {
        Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
        return {e.status, e.status == STATUS_OK ? OUT_DONE : OUT_FAILED};
    }
    if (start_is(t, FRAME)) {
        Flag f = empty_elem(t);
        return {f.status, f.status == STATUS_OK ? OUT_DONE : OUT_FAILED};
    }
    if (start_is(t, NOFRAMES)) return m_in_head(t);
    if (end_is(t, FRAMESET)) {
        // With only the root html left, as in a fragment parse, there is no frameset to close, and
        // popping here would empty the stack.
        if (node::elem_is(current(t), HTML) && t.open_count == 1) {
            parse_error(t);
            return DONE;
        }
        (void)stack_pop(t);
        if (!node::elem_is(current(t), FRAMESET)) t.mode = M_AFTER_FRAMESET;
        return DONE;
    }
    parse_error(t);
    return DONE;
}

ModeResult m_after_frameset(TreeBuilder& t) {
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_into(t, nullptr);
    if (kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (start_is(t, HTML)) return m_in_body(t);
    if (end_is(t, HTML)) {
        t.mode = M_AFTER_AFTER_FRAMESET;
        return DONE;
    }
    if (start_is(t, NOFRAMES)) return m_in_head(t);
    parse_error(t);
    return DONE;
}

ModeResult m_after_after_body(TreeBuilder& t) {
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_into(t, t.document);
    // m_in_body reports and drops the doctype, and merges the attributes of a repeated html start
    // tag into the root unless a template is open.
    if (kind == tokens::KIND_DOCTYPE || start_is(t, HTML)) return m_in_body(t);
    parse_error(t);
    t.mode = M_IN_BODY;
    return AGAIN;
}

ModeResult m_after_after_frameset(TreeBuilder& t) {
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_into(t, t.document);
    if (kind == tokens::KIND_DOCTYPE || start_is(t, HTML)) return m_in_body(t);
    if (start_is(t, NOFRAMES)) return m_in_head(t);
    // Unlike m_after_after_body, this mode drops stray tokens, since a frameset document has no
    // body to return to.
    parse_error(t);
    return DONE;
}

}  // namespace tree
