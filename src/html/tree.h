// The HTML tree builder: the HTML Standard's tree construction over the binary token buffer,
// with foreign content, fragment parsing and the document mode from the DOCTYPE.
//
// The module is split by what the files hold: tree_state.cpp (the record, stacks, scopes,
// mode reset), tree_insert.cpp (appropriate place, element creation, active formatting
// elements, adoption agency, character rules), tree_doctype.cpp (document mode),
// tree_body.cpp (in body), tree_table.cpp (tables and templates), tree_after.cpp (after body
// and frameset), tree_head.cpp (modes before the body, text mode) and tree_dispatch.cpp
// (token dispatch, foreign content, end of input).
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/result.h"
#include "html/foreign.h"
#include "html/node.h"
#include "html/token_stream.h"
#include "html/tokens.h"

// A tag or attribute name of up to eight ASCII bytes interned lately, by its bytes packed into a
// word (see tree::tok::intern_chain).
struct NameHint {
    uint64_t key;
    uint32_t id;
};
constexpr uint64_t NAME_HINTS = 256;

struct TreeBuilder {
    Names* names;
    TokenStream* stream;
    Document* document;
    Elem* head_element;
    Elem* form_element;
    Node* open_elements[512];
    uint64_t open_count;
    Node* active_formatting[128];  // null entries are markers
    uint64_t active_count;
    uint32_t mode;
    uint32_t original_mode;
    uint8_t frameset_ok;
    uint8_t foster_parenting;
    Chain* pending_table_chars;
    uint8_t pending_table_space;
    const CpBuf* input;
    uint32_t switching;
    uint64_t sw_pos;
    CpBuf sw_tag;
    CpBuf name_scratch;
    uint8_t skip_lf;
    uint32_t template_modes[64];
    uint64_t template_mode_count;
    ForeignAdjust adjust;
    Elem* context;
    uint8_t fragment;
    uint8_t scripting;
    uint32_t token_name;
    uint64_t error_count;
    uint32_t broken;
    NameHint name_hints[NAME_HINTS];  // only hints: a hit is checked against the names table
};

// Status and outcome of one insertion-mode rule.
struct [[nodiscard]] ModeResult {
    uint32_t status;
    uint32_t outcome;
};

namespace tree {

constexpr uint64_t OPEN_MAX = 512;
constexpr uint64_t ACTIVE_MAX = 128;
constexpr uint64_t TEMPLATE_MODES_MAX = 64;
// Dispatches of one token before the build gives up on it.
constexpr uint32_t REPROCESS_MAX = 64;

constexpr uint32_t OUT_DONE = 0;
constexpr uint32_t OUT_REPROCESS = 1;
constexpr uint32_t OUT_FAILED = 99;

// Insertion modes (16 and 17 name no mode).
enum Mode : uint32_t {
    M_INITIAL = 1,
    M_BEFORE_HTML = 2,
    M_BEFORE_HEAD = 3,
    M_IN_HEAD = 4,
    M_IN_HEAD_NOSCRIPT = 5,
    M_AFTER_HEAD = 6,
    M_IN_BODY = 7,
    M_TEXT = 8,
    M_IN_TABLE = 9,
    M_IN_TABLE_TEXT = 10,
    M_IN_CAPTION = 11,
    M_IN_COLGROUP = 12,
    M_IN_TABLE_BODY = 13,
    M_IN_ROW = 14,
    M_IN_CELL = 15,
    M_AFTER_BODY = 18,
    M_IN_FRAMESET = 19,
    M_AFTER_FRAMESET = 20,
    M_AFTER_AFTER_BODY = 21,
    M_AFTER_AFTER_FRAMESET = 22,
    M_IN_TEMPLATE = 23,
};

enum ScopeKind : uint32_t { SCOPE_DEFAULT = 0, SCOPE_LIST_ITEM = 1, SCOPE_BUTTON = 2, SCOPE_TABLE = 3 };

// Broken codes.
constexpr uint32_t BROKEN_OPEN_FULL = 1;
constexpr uint32_t BROKEN_ACTIVE_FULL = 2;
constexpr uint32_t BROKEN_FAILED = 3;
constexpr uint32_t BROKEN_REPROCESS = 4;
constexpr uint32_t BROKEN_TEMPLATE_FULL = 5;
// The full-stack and full-list codes mark a page that reached one of the builder's limits: the
// tree built so far stays the document. The other codes are failures of the build.
inline bool broken_is_limit(uint32_t code) {
    return code == BROKEN_OPEN_FULL || code == BROKEN_ACTIVE_FULL || code == BROKEN_TEMPLATE_FULL;
}
// Notes a limit without hiding an earlier failure or limit.
inline void note_limit(TreeBuilder& t, uint32_t code) {
    if (t.broken == 0) t.broken = code;
}

// Attribute adjustment kinds.
constexpr uint32_t ADJUST_NONE = 0;
constexpr uint32_t ADJUST_SVG = 1;
constexpr uint32_t ADJUST_MATHML = 2;

// ---- state, stacks and scopes (tree_state.cpp) ----
TreeBuilder& tree_new(TreeBuilder& t);
void tree_buffer_init(TreeBuilder& t);
[[nodiscard]] bool tree_init(TreeBuilder& t, Names& names, TokenStream& stream);
[[nodiscard]] bool tree_fragment_init(TreeBuilder& t, Names& names, TokenStream& stream, uint32_t context_name,
                                      uint32_t context_ns);
Node* tree_root(const TreeBuilder& t);
void tree_release(TreeBuilder& t);
void tree_free(TreeBuilder& t);

inline Document* tree_document(const TreeBuilder& t) { return t.document; }
inline uint64_t tree_error(const TreeBuilder& t) { return t.error_count; }
inline uint32_t tree_broken(const TreeBuilder& t) { return t.broken; }
inline void tree_scripting_set(TreeBuilder& t, uint8_t f) { t.scripting = f; }
inline uint8_t tree_scripting(const TreeBuilder& t) { return t.scripting; }
inline void tree_input_set(TreeBuilder& t, const CpBuf& in) { t.input = &in; }
inline uint32_t tree_mode(const TreeBuilder& t) { return t.mode; }
inline uint64_t tree_open_number(const TreeBuilder& t) { return t.open_count; }
inline uint32_t tree_switching(const TreeBuilder& t) { return t.switching; }
inline uint64_t tree_sw_pos(const TreeBuilder& t) { return t.sw_pos; }
inline CpBuf& tree_sw_tag(TreeBuilder& t) { return t.sw_tag; }
inline void tree_sw_delete(TreeBuilder& t) { t.switching = 0; }
inline void parse_error(TreeBuilder& t) { t.error_count++; }

void stack_push(TreeBuilder& t, Node* n);
Node* stack_pop(TreeBuilder& t);
inline Node* current(const TreeBuilder& t) { return t.open_count ? t.open_elements[t.open_count - 1] : nullptr; }
inline Node* stack_at(const TreeBuilder& t, uint64_t i) { return i < t.open_count ? t.open_elements[i] : nullptr; }
int64_t stack_index(const TreeBuilder& t, const Node* n);
inline bool stack_contains(const TreeBuilder& t, const Node* n) { return stack_index(t, n) != -1; }
void stack_remove(TreeBuilder& t, const Node* n);
void stack_insert_under(TreeBuilder& t, const Node* ref, Node* n);
void stack_insert_over(TreeBuilder& t, const Node* ref, Node* n);
void stack_replace(TreeBuilder& t, const Node* old_node, Node* new_node);
void stack_pop_to(TreeBuilder& t, const Node* n);
void stack_pop_to_name(TreeBuilder& t, uint32_t name);

void template_mode_push(TreeBuilder& t, uint32_t mode);
void template_mode_pop(TreeBuilder& t);
uint32_t template_mode_top(const TreeBuilder& t);
bool template_on_stack(const TreeBuilder& t);

bool scope_base_list(uint32_t name, uint32_t ns);
bool scope_end(uint32_t name, uint32_t ns, uint32_t kind);
bool in_scope(const TreeBuilder& t, uint32_t name, uint32_t kind);
bool node_in_scope(const TreeBuilder& t, const Node* n, uint32_t kind);
bool cell_in_table_scope(const TreeBuilder& t);
bool is_special(uint32_t name, uint32_t ns);
bool is_formatting(uint32_t name);
bool is_heading(uint32_t name);
bool is_block_group(uint32_t name);
bool end_block_group(uint32_t name);
inline bool is_whitespace(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

void insert_mode_reset(TreeBuilder& t);
Flag raw_text_elem(TreeBuilder& t, uint32_t tokenizer_state);

// ---- insertion (tree_insert.cpp) ----
void matching_site(const TreeBuilder& t, Node* override_target, Node*& parent, Node*& ref);
void site_through_template(Node*& parent, Node*& ref);
void node_insert(TreeBuilder& t, Node* n);
Flag attribute_take(TreeBuilder& t, Elem* e, uint32_t kind);
Result<Elem*> elem_named_for_token(TreeBuilder& t, uint32_t ns, uint32_t name, uint32_t kind);
Result<Elem*> elem_for_token(TreeBuilder& t, uint32_t ns);
Result<Elem*> elem_clone(const Elem* e);
Result<Elem*> elem_insert_for_token(TreeBuilder& t, uint32_t ns);
Result<Elem*> elem_insert_named(TreeBuilder& t, uint32_t ns, uint32_t name, uint32_t kind);
Result<Elem*> elem_insert_name(TreeBuilder& t, uint32_t name);
Flag empty_elem(TreeBuilder& t);
Flag attribute_amend(TreeBuilder& t, Elem* e);
Flag char_insert(TreeBuilder& t, uint32_t c);
// Inserts a run of code points at one appropriate place (what char_insert does for each).
Flag chars_insert(TreeBuilder& t, const uint32_t* p, uint64_t n);
Flag comment_insert(TreeBuilder& t, Node* parent);
Flag pi_insert(TreeBuilder& t, Node* parent);
Flag comment_or_pi_insert(TreeBuilder& t, Node* parent);

void active_push_mark(TreeBuilder& t);
bool attribute_equal(const Elem* a, const Elem* b);
void active_push(TreeBuilder& t, Node* n);
void active_remove_at(TreeBuilder& t, uint64_t i);
int64_t active_index(const TreeBuilder& t, const Node* n);
void active_remove(TreeBuilder& t, const Node* n);
void active_to_mark_clear(TreeBuilder& t);
int64_t active_last_with_names(const TreeBuilder& t, uint32_t name);
void active_insert_at(TreeBuilder& t, uint64_t i, Node* n);
Flag active_restore(TreeBuilder& t);
Flag adoption_agency(TreeBuilder& t, uint32_t subject);

void implicit_close(TreeBuilder& t, uint32_t except);
void implicit_close_thorough(TreeBuilder& t);
void p_close(TreeBuilder& t);
void cell_close(TreeBuilder& t);
void stack_to_table_context(TreeBuilder& t);
void stack_to_body_context(TreeBuilder& t);
void stack_to_line_context(TreeBuilder& t);

bool tok_is_start(const TreeBuilder& t);
bool tok_is_end(const TreeBuilder& t);
bool tok_self_closing(const TreeBuilder& t);
bool has_type_attr(TreeBuilder& t);
bool tok_type_is(TreeBuilder& t, const char* bytes, uint64_t n);
Result<Chain*> chain_out_stream(const TreeBuilder& t, uint64_t offset);

ModeResult char_html(TreeBuilder& t, uint32_t c);
ModeResult char_in_body(TreeBuilder& t, uint32_t c);
Flag tt_flush(TreeBuilder& t);

// ---- document mode (tree_doctype.cpp) ----
uint32_t doctype_mode(const TreeBuilder& t, const Chain* name, const Chain* public_id, const Chain* system_id,
                      uint8_t force_quirks, uint8_t has_public_id, uint8_t has_system_id);
bool list_hit(const Buf& list, const Chain* c, uint8_t exact);

// ---- insertion modes ----
ModeResult m_in_body(TreeBuilder& t);
ModeResult in_body_start(TreeBuilder& t);
ModeResult in_body_end(TreeBuilder& t);
ModeResult end_general(TreeBuilder& t);

ModeResult m_in_table(TreeBuilder& t);
ModeResult m_in_caption(TreeBuilder& t);
ModeResult m_in_colgroup(TreeBuilder& t);
ModeResult m_in_table_body(TreeBuilder& t);
ModeResult m_in_row(TreeBuilder& t);
ModeResult m_in_cell(TreeBuilder& t);
ModeResult m_in_template(TreeBuilder& t);
bool caption_close(TreeBuilder& t);
ModeResult table_else(TreeBuilder& t);

ModeResult m_after_body(TreeBuilder& t);
ModeResult m_in_frameset(TreeBuilder& t);
ModeResult m_after_frameset(TreeBuilder& t);
ModeResult m_after_after_body(TreeBuilder& t);
ModeResult m_after_after_frameset(TreeBuilder& t);

ModeResult m_initial(TreeBuilder& t);
ModeResult m_before_html(TreeBuilder& t);
ModeResult m_before_head(TreeBuilder& t);
ModeResult m_in_head(TreeBuilder& t);
ModeResult m_in_head_noscript(TreeBuilder& t);
ModeResult m_after_head(TreeBuilder& t);
ModeResult m_text(TreeBuilder& t);

// ---- dispatch and foreign content (tree_dispatch.cpp) ----
[[nodiscard]] bool tree_token(TreeBuilder& t);
[[nodiscard]] bool tree_eof(TreeBuilder& t);
void tname_read(TreeBuilder& t);
[[nodiscard]] bool process_char(TreeBuilder& t, uint32_t c);
[[nodiscard]] bool process_mark(TreeBuilder& t);
ModeResult char_mode(TreeBuilder& t, uint32_t c);
ModeResult mark_mode(TreeBuilder& t);
ModeResult mark_html(TreeBuilder& t);
ModeResult eof_mode(TreeBuilder& t);
bool in_html_content(const TreeBuilder& t, uint32_t kind);
Elem* adjusted_current(const TreeBuilder& t);
bool context_is(const TreeBuilder& t, uint32_t name);
bool mathml_text_point(const Node* e);
bool html_point(const TreeBuilder& t, const Node* e);
bool value_equal_name(const TreeBuilder& t, const Chain* c, uint32_t name);
ModeResult char_foreign(TreeBuilder& t, uint32_t c);
ModeResult mark_foreign(TreeBuilder& t);
void foreign_unwind(TreeBuilder& t);
uint32_t foreign_low_name(const TreeBuilder& t, const Node* n);
bool breakout_name(const TreeBuilder& t, uint32_t name);
bool font_breaks_out(TreeBuilder& t);
bool cdata_restart(TreeBuilder& t);

}  // namespace tree
