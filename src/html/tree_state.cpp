// Tree builder state: set-up, the stack of open elements, template modes, scopes, element
// categories and the reset of the insertion mode.
#include "foundation/tag.h"
#include "html/tree.h"
#include "foundation/gc.h"

namespace tree {

using namespace tag;

// Holds the state a parse runs on and the operations that keep it consistent. tree_new zeroes the
// whole record, so it comes before tree_buffer_init; tree_init or tree_fragment_init then starts a
// run, tree_release drops the nodes and tree_free gives up the buffers. Open elements sit in a
// fixed array with the outermost in slot 0, and searches run from the last used slot down to it.
// The scope tests read that stack to decide whether a tag may act, and insert_mode_reset derives
// the mode from it after elements have been popped.
TreeBuilder& tree_new(TreeBuilder& t) {
    __builtin_memset(&t, 0, sizeof t);
    t.mode = M_INITIAL;
    t.original_mode = M_INITIAL;
    t.frameset_ok = 1;
    t.pending_table_space = 1;
    foreign::adjust_new(t.adjust);
    return t;
}

void tree_buffer_init(TreeBuilder& t) {
    mem::cp_init(t.sw_tag);
    mem::cp_init(t.name_scratch);
}

bool tree_init(TreeBuilder& t, Names& names, TokenStream& stream) {
    // The foreign-name ids belong to the table they were filled from: a run pointed at another
    // table fills them again.
    if (t.names && t.names != &names) foreign::adjust_new(t.adjust);
    if (!foreign::adjust_init(t.adjust, names)) return false;
    t.context = nullptr;
    t.fragment = 0;
    t.template_mode_count = 0;
    // Both buffers are emptied here, not created, so tree_buffer_init has to come before the first
    // run.
    mem::cp_clear(t.sw_tag);
    mem::cp_clear(t.name_scratch);
    t.skip_lf = 0;
    t.names = &names;
    t.stream = &stream;
    // The record often lives outside the native stack (a parse run in static or page memory):
    // the collector scans it as a root range so the tree under construction stays alive.
    if (gc::heap_ready() || node::types_init() == STATUS_OK) {
        // Removing the range first means a record used for a second run is not registered twice.
        // The range covers exactly this one record, with both node arrays inside it.
        gc::range_remove(&t);
        if (gc::range_add(&t, &t + 1) != STATUS_OK) return false;
    }
    Result<Document*> d = node::document_new();
    if (d.status != STATUS_OK) return false;
    t.document = d.value;
    t.head_element = nullptr;
    t.form_element = nullptr;
    t.open_count = 0;
    t.active_count = 0;
    // The whole arrays are cleared, not just the counts: the collector scans every slot, so a
    // pointer left above the count could keep an old tree alive.
    __builtin_memset(t.open_elements, 0, sizeof t.open_elements);
    __builtin_memset(t.active_formatting, 0, sizeof t.active_formatting);
    t.mode = M_INITIAL;
    t.original_mode = M_INITIAL;
    t.frameset_ok = 1;
    t.foster_parenting = 0;
    t.pending_table_chars = nullptr;
    t.pending_table_space = 1;
    t.switching = 0;
    t.sw_pos = 0;
    t.token_name = 0;
    t.error_count = 0;
    t.broken = 0;
    return true;
}

// Prepares parsing of markup as if it stood inside a given element. An html element becomes slot 0
// of the stack, while the context element is only remembered in the record and never joins the
// stack or the document.
bool tree_fragment_init(TreeBuilder& t, Names& names, TokenStream& stream, uint32_t context_name,
                        uint32_t context_ns) {
    // This has to run first, since it clears the fragment flag, the context and the template modes
    // that are set below.
    if (!tree_init(t, names, stream)) return false;
    Result<Elem*> c = node::elem_new(context_name, context_ns);
    if (c.status != STATUS_OK) return false;
    Result<Elem*> h = node::elem_new(HTML, node::NS_HTML);
    if (h.status != STATUS_OK) return false;
    node::append_child(t.document, h.value);
    stack_push(t, h.value);
    t.fragment = 1;
    t.context = c.value;
    // The push must precede the reset: with a template as context, insert_mode_reset takes its
    // answer from template_mode_top, which would otherwise give M_IN_BODY.
    if (node::elem_is(c.value, TEMPLATE)) template_mode_push(t, M_IN_TEMPLATE);
    insert_mode_reset(t);
    return true;
}

// For a fragment the result is the html element in slot 0, whose children are the parsed nodes.
// Call it before tree_release, which empties the stack and nulls the document, so that this would
// return null.
Node* tree_root(const TreeBuilder& t) {
    if (t.fragment && t.open_count > 0) return t.open_elements[0];
    return t.document;
}

// Lets go of the nodes so the record no longer keeps the tree alive. The text buffers and the root
// range stay, ready for another tree_init.
void tree_release(TreeBuilder& t) {
    t.document = nullptr;
    t.head_element = nullptr;
    t.form_element = nullptr;
    t.pending_table_chars = nullptr;
    t.context = nullptr;
    __builtin_memset(t.open_elements, 0, sizeof t.open_elements);
    __builtin_memset(t.active_formatting, 0, sizeof t.active_formatting);
    t.open_count = 0;
    t.active_count = 0;
}

// Ends the use of the record. The root range has to go before the record's memory is reused, or
// the collector would go on scanning it.
void tree_free(TreeBuilder& t) {
    mem::cp_free(t.sw_tag);
    mem::cp_free(t.name_scratch);
    if (gc::heap_ready()) gc::range_remove(&t);
}

// ---- stack of open elements ----

void stack_push(TreeBuilder& t, Node* n) {
    // A full stack drops the node and records the limit. Nothing is returned, so a caller cannot
    // assume that the node is now on top.
    if (t.open_count >= OPEN_MAX) {
        note_limit(t, BROKEN_OPEN_FULL);
        return;
    }
    t.open_elements[t.open_count++] = n;
}

// Returns null on an empty stack. The freed slot is nulled because the collector scans the array
// beyond open_count too.
Node* stack_pop(TreeBuilder& t) {
    if (t.open_count == 0) return nullptr;
    Node* n = t.open_elements[--t.open_count];
    t.open_elements[t.open_count] = nullptr;
    return n;
}

int64_t stack_index(const TreeBuilder& t, const Node* n) {
    // The test happens before the decrement, which keeps the unsigned index from wrapping: a count
    // of 3 visits 2, 1, 0 and a count of 0 visits nothing.
    for (uint64_t i = t.open_count; i-- > 0;)
        if (t.open_elements[i] == n) return int64_t(i);
    return -1;
}

void stack_remove(TreeBuilder& t, const Node* n) {
    int64_t i = stack_index(t, n);
    if (i < 0) return;
    // Closes the gap by moving later entries down. Removing slot 2 of 4 copies slot 3 into it,
    // then clears slot 3 and leaves a count of 3. For the top entry the loop does nothing.
    for (uint64_t k = uint64_t(i); k + 1 < t.open_count; k++) t.open_elements[k] = t.open_elements[k + 1];
    t.open_elements[--t.open_count] = nullptr;
}

namespace {
void stack_insert_at(TreeBuilder& t, uint64_t at, Node* n) {
    if (t.open_count >= OPEN_MAX) {
        note_limit(t, BROKEN_OPEN_FULL);
        return;
    }
    // Copies from the top down so that no entry is overwritten before it has moved. The position
    // may equal open_count, which appends, but must not exceed it.
    for (uint64_t k = t.open_count; k > at; k--) t.open_elements[k] = t.open_elements[k - 1];
    t.open_elements[at] = n;
    t.open_count++;
}
}  // namespace

// Places the node on the root side of ref: with html, body, p and ref body, the stack becomes
// html, n, body, p. If ref is not open, the node goes on top.
void stack_insert_under(TreeBuilder& t, const Node* ref, Node* n) {
    int64_t i = stack_index(t, ref);
    if (i < 0) stack_push(t, n);
    else stack_insert_at(t, uint64_t(i), n);
}

// Places the node just inside ref: html, body, p with ref body becomes html, body, n, p.
void stack_insert_over(TreeBuilder& t, const Node* ref, Node* n) {
    int64_t i = stack_index(t, ref);
    if (i < 0) stack_push(t, n);
    else stack_insert_at(t, uint64_t(i) + 1, n);
}

void stack_replace(TreeBuilder& t, const Node* old_node, Node* new_node) {
    int64_t i = stack_index(t, old_node);
    if (i >= 0) t.open_elements[i] = new_node;
}

// Pops up to and including the node. If it is not on the stack, everything is popped, so callers
// need to know that it is open.
void stack_pop_to(TreeBuilder& t, const Node* n) {
    while (t.open_count > 0)
        if (stack_pop(t) == n) return;
}

// Pops up to and including the innermost element of that name. Unlike stack_pop_to, it searches
// first and leaves the stack untouched when there is no match.
void stack_pop_to_name(TreeBuilder& t, uint32_t name) {
    bool found = false;
    for (uint64_t i = t.open_count; i-- > 0;)
        if (node::elem_is(t.open_elements[i], name)) {
            found = true;
            break;
        }
    if (!found) return;
    while (t.open_count > 0)
        if (node::elem_is(stack_pop(t), name)) return;
}

// ---- template insertion modes ----

void template_mode_push(TreeBuilder& t, uint32_t mode) {
    if (t.template_mode_count >= TEMPLATE_MODES_MAX) {
        note_limit(t, BROKEN_TEMPLATE_FULL);
        return;
    }
    t.template_modes[t.template_mode_count++] = mode;
}

void template_mode_pop(TreeBuilder& t) {
    if (t.template_mode_count > 0) t.template_mode_count--;
}

// Without an active template the answer is M_IN_BODY, so callers need no check for an empty list.
uint32_t template_mode_top(const TreeBuilder& t) {
    return t.template_mode_count ? t.template_modes[t.template_mode_count - 1] : M_IN_BODY;
}

bool template_on_stack(const TreeBuilder& t) {
    for (uint64_t i = t.open_count; i-- > 0;)
        if (node::elem_is(t.open_elements[i], TEMPLATE)) return true;
    return false;
}

// ---- scopes and categories ----

bool scope_base_list(uint32_t name, uint32_t ns) {
    if (ns == node::NS_HTML)
        return name == APPLET || name == CAPTION || name == HTML || name == TABLE || name == TD || name == TH ||
               name == MARQUEE || name == OBJECT || name == TEMPLATE || name == SELECT;
    if (ns == node::NS_MATHML)
        return name == MI || name == MO || name == MN || name == MS || name == MTEXT || name == ANNOTATION_XML;
    if (ns == node::NS_SVG) return name == FOREIGN_OBJECT || name == DESC || name == TITLE;
    return false;
}

// Table scope has its own short list, so a cell or caption does not end it. The other kinds extend
// the base list: an open OL ends list item scope but not button scope.
bool scope_end(uint32_t name, uint32_t ns, uint32_t kind) {
    if (kind == SCOPE_TABLE) return ns == node::NS_HTML && (name == HTML || name == TABLE || name == TEMPLATE);
    if (scope_base_list(name, ns)) return true;
    if (ns != node::NS_HTML) return false;
    if (kind == SCOPE_LIST_ITEM) return name == OL || name == UL;
    if (kind == SCOPE_BUTTON) return name == BUTTON;
    return false;
}

// Looks outward from the innermost element. The match is tested before the boundary, so TABLE can
// be found in table scope although it also ends it. With table, tbody, tr, td open, TR is in table
// scope, but under the other kinds td stops the search first.
bool in_scope(const TreeBuilder& t, uint32_t name, uint32_t kind) {
    for (uint64_t i = t.open_count; i-- > 0;) {
        const Elem* e = node::node_as_elem(t.open_elements[i]);
        if (!e) continue;
        if (e->ns == node::NS_HTML && e->name == name) return true;
        if (scope_end(e->name, e->ns, kind)) return false;
    }
    return false;
}

// Compares the node itself, not its name, so a second open element with the same name does not
// count as a match.
bool node_in_scope(const TreeBuilder& t, const Node* n, uint32_t kind) {
    for (uint64_t i = t.open_count; i-- > 0;) {
        const Elem* e = node::node_as_elem(t.open_elements[i]);
        if (!e) continue;
        if (e == n) return true;
        if (scope_end(e->name, e->ns, kind)) return false;
    }
    return false;
}

bool cell_in_table_scope(const TreeBuilder& t) { return in_scope(t, TD, SCOPE_TABLE) || in_scope(t, TH, SCOPE_TABLE); }

bool is_special(uint32_t name, uint32_t ns) {
    if (ns == node::NS_HTML) {
        switch (name) {
            case ADDRESS: case APPLET: case AREA: case ARTICLE: case ASIDE: case BASE: case BASEFONT:
            case BGSOUND: case BLOCKQUOTE: case BODY: case BR: case BUTTON: case CAPTION: case CENTER:
            case COL: case COLGROUP: case DD: case DETAILS: case DIR: case DIV: case DL: case DT:
            case EMBED: case FIELDSET: case FIGCAPTION: case FIGURE: case FOOTER: case FORM: case FRAME:
            case FRAMESET: case H1: case H2: case H3: case H4: case H5: case H6: case HEAD: case HEADER:
            case HGROUP: case HR: case HTML: case IFRAME: case IMG: case INPUT: case KEYGEN: case LI:
            case LINK: case LISTING: case MAIN: case MARQUEE: case MENU: case META: case NAV: case NOEMBED:
            case NOFRAMES: case NOSCRIPT: case OBJECT: case OL: case P: case PARAM: case PLAINTEXT:
            case PRE: case SCRIPT: case SEARCH: case SECTION: case SELECT: case SOURCE: case STYLE:
            case SUMMARY: case TABLE: case TBODY: case TD: case TEMPLATE: case TEXTAREA: case TFOOT:
            case TH: case THEAD: case TITLE: case TR: case TRACK: case UL: case WBR: case XMP:
                return true;
            default:
                return false;
        }
    }
    // These MathML and SVG names are the same as in scope_base_list; a change to one list usually
    // concerns the other.
    if (ns == node::NS_MATHML)
        return name == MI || name == MO || name == MN || name == MS || name == MTEXT || name == ANNOTATION_XML;
    if (ns == node::NS_SVG) return name == FOREIGN_OBJECT || name == DESC || name == TITLE;
    return false;
}

// Depends on the numeric order of the tag ids: the formatting elements must lie together from A to
// U with no other tag between them. is_heading needs the same of H1 to H6.
bool is_formatting(uint32_t name) { return name >= A && name <= U; }

bool is_heading(uint32_t name) { return name >= H1 && name <= H6; }

bool is_block_group(uint32_t name) {
    switch (name) {
        case ADDRESS: case ARTICLE: case ASIDE: case BLOCKQUOTE: case CENTER: case DETAILS: case DIALOG:
        case DIR: case DIV: case DL: case FIELDSET: case FIGCAPTION: case FIGURE: case FOOTER: case HEADER:
        case HGROUP: case MAIN: case MENU: case NAV: case OL: case P: case SEARCH: case SECTION: case SUMMARY:
        case UL:
            return true;
        default:
            return false;
    }
}

bool end_block_group(uint32_t name) {
    // P belongs to the block group but is refused here, so its end tag needs handling of its own.
    if (name == P) return false;
    return is_block_group(name) || name == BUTTON || name == LISTING || name == PRE || name == SELECT;
}

// ---- mode changes ----

void insert_mode_reset(TreeBuilder& t) {
    if (t.open_count == 0) {
        t.mode = M_IN_BODY;
        return;
    }
    // The innermost element that settles a mode wins: with html, body, table, tbody, tr open, tr
    // gives M_IN_ROW. Elements that settle nothing, such as div, are passed over.
    for (uint64_t i = t.open_count; i-- > 0;) {
        bool last = i == 0;
        const Elem* e = node::node_as_elem(t.open_elements[i]);
        // Slot 0 of a fragment is the html element made during set-up, so the context answers in
        // its place: a tr context gives M_IN_ROW.
        if (last && t.fragment) e = t.context;
        if (!e || e->ns != node::NS_HTML) {
            if (last) {
                t.mode = M_IN_BODY;
                return;
            }
            continue;
        }
        // Zero means undecided, which works only while no mode assigned below has the value 0.
        uint32_t m = 0;
        switch (e->name) {
            // A cell in the last position can only be a fragment's context, with no open cell to
            // close, so it ends in M_IN_BODY.
            case TD: case TH: m = last ? 0u : uint32_t(M_IN_CELL); break;
            case TR: m = M_IN_ROW; break;
            case TBODY: case THEAD: case TFOOT: m = M_IN_TABLE_BODY; break;
            case CAPTION: m = M_IN_CAPTION; break;
            case COLGROUP: m = M_IN_COLGROUP; break;
            case TABLE: m = M_IN_TABLE; break;
            case TEMPLATE: m = template_mode_top(t); break;
            case HEAD: m = last ? 0u : uint32_t(M_IN_HEAD); break;
            case BODY: m = M_IN_BODY; break;
            case FRAMESET: m = M_IN_FRAMESET; break;
            case HTML: m = t.head_element ? uint32_t(M_AFTER_HEAD) : uint32_t(M_BEFORE_HEAD); break;
            default: break;
        }
        if (m) {
            t.mode = m;
            return;
        }
        if (last) {
            t.mode = M_IN_BODY;
            return;
        }
    }
}

// Inserts the element and asks for a tokenizer switch. The flag is 1 only if the switch was set
// up; a failed or empty insertion leaves mode and switch fields alone.
Flag raw_text_elem(TreeBuilder& t, uint32_t tokenizer_state) {
    Result<Elem*> r = elem_insert_for_token(t, node::NS_HTML);
    if (r.status != STATUS_OK) return {r.status, 0};
    if (!r.value) return {STATUS_OK, 0};
    // The current mode is saved before M_TEXT replaces it, so that it can be restored when the
    // text ends.
    t.original_mode = t.mode;
    t.mode = M_TEXT;
    t.switching = tokenizer_state;
    t.sw_pos = t.stream->pos;
    mem::cp_clear(t.sw_tag);
    names::names_after_cpbuf(*t.names, t.token_name, t.sw_tag);
    return {STATUS_OK, 1};
}

}  // namespace tree
