// Table and template insertion modes.
#include <initializer_list>

#include "foundation/tag.h"
#include "html/tree.h"

namespace tree {

using namespace tag;

namespace {

// Handles one token at a time for the table modes, reading its name and kind from the shared
// TreeBuilder. A handler either finishes the token, passes it to a more general handler, or
// adjusts the stack and mode and asks for the token to be processed again. Missing structure is
// built that way: a td directly in a table makes m_in_table add a tbody, m_in_table_body add a tr,
// and m_in_row insert the cell. Closing works outward in the same manner, one level for each pass.
constexpr ModeResult DONE{STATUS_OK, OUT_DONE};
// Change the mode or the stack before returning this; otherwise the same token would reach the
// same branch again without end.
constexpr ModeResult AGAIN{STATUS_OK, OUT_REPROCESS};

bool start(const TreeBuilder& t) { return t.stream->kind == tokens::KIND_START_TAG; }
bool end(const TreeBuilder& t) { return t.stream->kind == tokens::KIND_END_TAG; }

// Success is judged by the status alone, so OUT_DONE does not prove that an element was created.
ModeResult insert_plain(TreeBuilder& t) {
    Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
    return {e.status, e.status == STATUS_OK ? OUT_DONE : OUT_FAILED};
}

ModeResult comment_here(TreeBuilder& t) {
    Flag f = comment_or_pi_insert(t, nullptr);
    return {f.status, OUT_DONE};
}

bool any_of(uint32_t n, std::initializer_list<uint32_t> l) {
    for (uint32_t x : l)
        if (x == n) return true;
    return false;
}

}  // namespace

// Treats a misplaced token as body content while foster parenting is on, which puts what it
// inserts before the table instead of inside it. The flag is lowered on failure as well, or later
// tokens would be misplaced.
ModeResult table_else(TreeBuilder& t) {
    parse_error(t);
    t.foster_parenting = 1;
    ModeResult r = m_in_body(t);
    t.foster_parenting = 0;
    return r;
}

// Also serves as the fallback for m_in_table_body and m_in_row, so a change here affects tokens
// inside sections and rows.
ModeResult m_in_table(TreeBuilder& t) {
    uint32_t n = t.token_name;
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_here(t);
    if (kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (start(t)) {
        switch (n) {
            case CAPTION: {
                stack_to_table_context(t);
                // The mark separates formatting elements opened inside the caption from those
                // outside; caption_close clears back to it.
                active_push_mark(t);
                ModeResult r = insert_plain(t);
                if (r.status == STATUS_OK) t.mode = M_IN_CAPTION;
                return r;
            }
            case COLGROUP: {
                stack_to_table_context(t);
                ModeResult r = insert_plain(t);
                if (r.status == STATUS_OK) t.mode = M_IN_COLGROUP;
                return r;
            }
            case COL: {
                stack_to_table_context(t);
                // A col needs a colgroup around it, so one is inserted and the col is then handled
                // by m_in_colgroup.
                Result<Elem*> e = elem_insert_name(t, COLGROUP);
                if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
                t.mode = M_IN_COLGROUP;
                return AGAIN;
            }
            case TBODY: case TFOOT: case THEAD: {
                stack_to_table_context(t);
                ModeResult r = insert_plain(t);
                if (r.status == STATUS_OK) t.mode = M_IN_TABLE_BODY;
                return r;
            }
            case TD: case TH: case TR: {
                stack_to_table_context(t);
                // Rows and cells need a section around them. A tr is inserted on the next pass, a
                // td or th only after a row has been added too.
                Result<Elem*> e = elem_insert_name(t, TBODY);
                if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
                t.mode = M_IN_TABLE_BODY;
                return AGAIN;
            }
            case TABLE:
                parse_error(t);
                // A table start tag closes the open table, so the new one becomes its sibling. In
                // a fragment with no table on the stack there is nothing to close and the tag is
                // dropped.
                if (!in_scope(t, TABLE, SCOPE_TABLE)) return DONE;
                stack_pop_to_name(t, TABLE);
                insert_mode_reset(t);
                return AGAIN;
            case STYLE: case SCRIPT: case TEMPLATE:
                return m_in_head(t);
            case INPUT:
                // A hidden input shows nothing and may stay in the table; other inputs are moved
                // out through table_else. The 6 is the length of the word.
                if (tok_type_is(t, "hidden", 6)) {
                    parse_error(t);
                    Flag f = empty_elem(t);
                    return {f.status, f.status == STATUS_OK ? OUT_DONE : OUT_FAILED};
                }
                return table_else(t);
            case FORM: {
                parse_error(t);
                // A form already in force wins and the new tag is ignored.
                if (t.form_element) return DONE;
                Result<Elem*> e = elem_insert_for_token(t, node::NS_HTML);
                if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
                if (e.value) {
                    t.form_element = e.value;
                    // The form leaves the stack at once so that rows do not nest inside it, while
                    // form_element still remembers it. The comparison prevents popping some other
                    // node.
                    if (current(t) == e.value) (void)stack_pop(t);
                }
                return DONE;
            }
            default:
                return table_else(t);
        }
    }
    if (end(t)) {
        if (n == TABLE) {
            if (!in_scope(t, TABLE, SCOPE_TABLE)) {
                parse_error(t);
                return DONE;
            }
            stack_pop_to_name(t, TABLE);
            // The mode depends on what surrounds the closed table: a table nested in a td returns
            // to M_IN_CELL, one directly in body to M_IN_BODY.
            insert_mode_reset(t);
            return DONE;
        }
        if (any_of(n, {BODY, CAPTION, COL, COLGROUP, HTML, TBODY, TD, TFOOT, TH, THEAD, TR})) {
            parse_error(t);
            return DONE;
        }
        if (n == TEMPLATE) return m_in_head(t);
    }
    return table_else(t);
}

// Returns false, with stack and mode unchanged, when no caption is in table scope. Callers
// reprocess their token only on true, since only then has the mode moved to M_IN_TABLE.
bool caption_close(TreeBuilder& t) {
    if (!in_scope(t, CAPTION, SCOPE_TABLE)) {
        parse_error(t);
        return false;
    }
    // Elements with optional end tags are closed first, so the check below reports only content
    // that was really left open.
    implicit_close(t, 0);
    if (!node::elem_is(current(t), CAPTION)) parse_error(t);
    stack_pop_to_name(t, CAPTION);
    active_to_mark_clear(t);
    t.mode = M_IN_TABLE;
    return true;
}

ModeResult m_in_caption(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (end(t) && n == CAPTION) {
        (void)caption_close(t);
        return DONE;
    }
    if ((start(t) && any_of(n, {CAPTION, COL, COLGROUP, TBODY, TD, TFOOT, TH, THEAD, TR})) || (end(t) && n == TABLE)) {
        parse_error(t);
        // Such a tag ends the caption and is then handled as table content: a tr closes the
        // caption, and m_in_table gives it a tbody.
        return caption_close(t) ? AGAIN : DONE;
    }
    if (end(t) && any_of(n, {BODY, COL, COLGROUP, HTML, TBODY, TD, TFOOT, TH, THEAD, TR})) {
        parse_error(t);
        return DONE;
    }
    return m_in_body(t);
}

ModeResult m_in_colgroup(TreeBuilder& t) {
    uint32_t n = t.token_name;
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT) return comment_here(t);
    if (kind == tokens::KIND_DOCTYPE) {
        parse_error(t);
        return DONE;
    }
    if (start(t) && n == HTML) return m_in_body(t);
    if (start(t) && n == COL) {
        Flag f = empty_elem(t);
        return {f.status, f.status == STATUS_OK ? OUT_DONE : OUT_FAILED};
    }
    if ((start(t) || end(t)) && n == TEMPLATE) return m_in_head(t);
    if (end(t) && n == COLGROUP) {
        if (!node::elem_is(current(t), COLGROUP)) {
            parse_error(t);
            return DONE;
        }
        (void)stack_pop(t);
        t.mode = M_IN_TABLE;
        return DONE;
    }
    if (end(t) && n == COL) {
        parse_error(t);
        return DONE;
    }
    // Other tokens end the colgroup and go to m_in_table. The top may be something else, as when
    // m_in_template chose M_IN_COLGROUP for a col; there is then no colgroup to close and the
    // token is dropped.
    if (!node::elem_is(current(t), COLGROUP)) {
        parse_error(t);
        return DONE;
    }
    (void)stack_pop(t);
    t.mode = M_IN_TABLE;
    return AGAIN;
}

ModeResult m_in_table_body(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (start(t) && n == TR) {
        stack_to_body_context(t);
        ModeResult r = insert_plain(t);
        if (r.status == STATUS_OK) t.mode = M_IN_ROW;
        return r;
    }
    if (start(t) && (n == TH || n == TD)) {
        parse_error(t);
        stack_to_body_context(t);
        // The cell lacks a row, so one is inserted and the cell is taken up again by m_in_row.
        Result<Elem*> e = elem_insert_name(t, TR);
        if (e.status != STATUS_OK) return {e.status, OUT_FAILED};
        t.mode = M_IN_ROW;
        return AGAIN;
    }
    if ((start(t) && any_of(n, {CAPTION, COL, COLGROUP, TBODY, TFOOT, THEAD})) || (end(t) && n == TABLE)) {
        // Without an open section there is nothing to close. This happens inside a template, whose
        // element ends table scope before an outer section is reached.
        if (!in_scope(t, TBODY, SCOPE_TABLE) && !in_scope(t, THEAD, SCOPE_TABLE) && !in_scope(t, TFOOT, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        // The section must be on top before the pop, or the pop would take a row or other content
        // instead.
        stack_to_body_context(t);
        (void)stack_pop(t);
        t.mode = M_IN_TABLE;
        return AGAIN;
    }
    if (end(t) && (n == TBODY || n == TFOOT || n == THEAD)) {
        // The tag has to name an open section: with only a tbody open, an end tag for thead is
        // dropped.
        if (!in_scope(t, n, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        stack_to_body_context(t);
        (void)stack_pop(t);
        t.mode = M_IN_TABLE;
        return DONE;
    }
    if (end(t) && any_of(n, {BODY, CAPTION, COL, COLGROUP, HTML, TD, TH, TR})) {
        parse_error(t);
        return DONE;
    }
    return m_in_table(t);
}

ModeResult m_in_row(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (start(t) && (n == TH || n == TD)) {
        stack_to_line_context(t);
        ModeResult r = insert_plain(t);
        if (r.status != STATUS_OK) return r;
        t.mode = M_IN_CELL;
        // The mark goes in after the cell exists, so a failed insertion leaves none behind.
        // Closing the cell clears the formatting list back to it.
        active_push_mark(t);
        return DONE;
    }
    if ((start(t) && any_of(n, {CAPTION, COL, COLGROUP, TBODY, TFOOT, THEAD, TR})) || (end(t) && n == TABLE)) {
        if (!in_scope(t, TR, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        // Closes the row and passes the tag outward. A tr then opens a new row in m_in_table_body;
        // an end tag for table closes the section there and the table in m_in_table.
        stack_to_line_context(t);
        (void)stack_pop(t);
        t.mode = M_IN_TABLE_BODY;
        return AGAIN;
    }
    if (end(t) && n == TR) {
        if (!in_scope(t, TR, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        stack_to_line_context(t);
        (void)stack_pop(t);
        t.mode = M_IN_TABLE_BODY;
        return DONE;
    }
    if (end(t) && (n == TBODY || n == TFOOT || n == THEAD)) {
        if (!in_scope(t, n, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        // The section is open but no row is, so the tag is dropped without an error being counted.
        if (!in_scope(t, TR, SCOPE_TABLE)) return DONE;
        stack_to_line_context(t);
        (void)stack_pop(t);
        t.mode = M_IN_TABLE_BODY;
        return AGAIN;
    }
    if (end(t) && any_of(n, {BODY, CAPTION, COL, COLGROUP, HTML, TD, TH})) {
        parse_error(t);
        return DONE;
    }
    return m_in_table(t);
}

ModeResult m_in_cell(TreeBuilder& t) {
    uint32_t n = t.token_name;
    if (end(t) && (n == TD || n == TH)) {
        // The names must agree: an end tag for th is dropped when only a td is open.
        if (!in_scope(t, n, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        implicit_close(t, 0);
        if (!node::elem_is(current(t), n)) parse_error(t);
        // Popping comes before clearing the formatting list, and both before the mode change, so
        // m_in_row starts with the cell fully gone.
        stack_pop_to_name(t, n);
        active_to_mark_clear(t);
        t.mode = M_IN_ROW;
        return DONE;
    }
    if (end(t) && any_of(n, {BODY, CAPTION, COL, COLGROUP, HTML})) {
        parse_error(t);
        return DONE;
    }
    if (end(t) && any_of(n, {TABLE, TBODY, TFOOT, THEAD, TR})) {
        // Checked before the cell is touched, so an end tag for a section that is not open cannot
        // close the cell.
        if (!in_scope(t, n, SCOPE_TABLE)) {
            parse_error(t);
            return DONE;
        }
        cell_close(t);
        return AGAIN;
    }
    if (start(t) && any_of(n, {CAPTION, COL, COLGROUP, TBODY, TD, TFOOT, TH, THEAD, TR})) {
        if (!cell_in_table_scope(t)) {
            parse_error(t);
            return DONE;
        }
        // The open cell is closed first, then the tag is processed again; a td following a td thus
        // becomes its sibling.
        cell_close(t);
        return AGAIN;
    }
    return m_in_body(t);
}

ModeResult m_in_template(TreeBuilder& t) {
    uint32_t n = t.token_name;
    uint32_t kind = t.stream->kind;
    if (kind == tokens::KIND_COMMENT || kind == tokens::KIND_DOCTYPE) return m_in_body(t);
    if (start(t)) {
        // These tags fit any kind of template content, so they do not settle which mode the
        // template uses.
        if (any_of(n, {BASE, BASEFONT, BGSOUND, LINK, META, NOFRAMES, SCRIPT, STYLE, TEMPLATE, TITLE}))
            return m_in_head(t);
        uint32_t m = M_IN_BODY;
        if (any_of(n, {CAPTION, COLGROUP, TBODY, TFOOT, THEAD})) m = M_IN_TABLE;
        else if (n == COL) m = M_IN_COLGROUP;
        else if (n == TR) m = M_IN_TABLE_BODY;
        else if (n == TD || n == TH) m = M_IN_ROW;
        // The first telling start tag fixes the mode. Popping before pushing replaces the
        // template's entry instead of adding one, so the list does not grow. A tr gives
        // M_IN_TABLE_BODY, and insert_mode_reset finds that again when it reaches the template.
        template_mode_pop(t);
        template_mode_push(t, m);
        t.mode = m;
        return AGAIN;
    }
    if (end(t) && n == TEMPLATE) return m_in_head(t);
    parse_error(t);
    return DONE;
}

}  // namespace tree
