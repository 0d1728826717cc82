// Box-tree building: the styled document becomes the tree of Box records that layout, painting
// and hit testing work on. Decides which nodes get boxes, their kinds and flags, where anonymous
// blocks go, which boxes hold replaced content or form controls, the ::before and ::after boxes
// with their text, text-transform, and the anonymous table parts around misplaced table boxes.
// Computes no geometry.
//
// The style map (`gc::GcMap`, element address to Style) gives each element its computed Style;
// an element without an entry takes its parent's. Every allocating operation answers the status
// of the first failed allocation (1) and no tree; nothing is rolled back.
//
// The node tree's depth is not bounded: the tree is built with an explicit stack, never by
// recursion as deep as the document.
#pragma once
#include <cstdint>

#include "css/cascade_style.h"
#include "css/cv.h"
#include "foundation/names.h"
#include "html/node.h"
#include "layout/box.h"
#include "foundation/gc.h"

namespace build {

// Table roles of a box.
constexpr uint32_t ROLE_NONE = 0;
constexpr uint32_t ROLE_TABLE = 1;
constexpr uint32_t ROLE_ROW_GROUP = 2;
constexpr uint32_t ROLE_ROW = 3;
constexpr uint32_t ROLE_CELL = 4;
constexpr uint32_t ROLE_COLUMN_GROUP = 5;
constexpr uint32_t ROLE_COLUMN = 6;
constexpr uint32_t ROLE_CAPTION = 7;

// Display codes of Style.display that building reads.
constexpr uint32_t DISPLAY_INLINE = 0, DISPLAY_BLOCK = 1, DISPLAY_INLINE_BLOCK = 2, DISPLAY_NONE = 3,
                   DISPLAY_LIST_ITEM = 4, DISPLAY_FLEX = 5, DISPLAY_INLINE_FLEX = 6, DISPLAY_GRID = 7,
                   DISPLAY_TABLE = 8, DISPLAY_TABLE_ROW = 9, DISPLAY_TABLE_CELL = 10, DISPLAY_INLINE_TABLE = 11,
                   DISPLAY_TABLE_ROW_GROUP = 12, DISPLAY_TABLE_HEADER_GROUP = 13, DISPLAY_TABLE_FOOTER_GROUP = 14,
                   DISPLAY_TABLE_COLUMN = 15, DISPLAY_TABLE_COLUMN_GROUP = 16, DISPLAY_TABLE_CAPTION = 17,
                   DISPLAY_INLINE_GRID = 18;

constexpr uint32_t SPAN_ATTR_MAX = 65535;
// attr() names at or past this many bytes name nothing.
constexpr uint64_t ATTR_NAME_MAX = 64;
// Generated text is page input multiplied by page input (a content value repeating attr() over
// many elements): one pseudo-element's text is cut at CONTENT_TEXT_MAX code points, and one build
// makes at most CONTENT_BUDGET code points of generated text in all.
constexpr uint64_t CONTENT_TEXT_MAX = 1u << 20;
constexpr uint64_t CONTENT_BUDGET = 1u << 22;

// Replaced content and form controls.
constexpr double CHECKBOX_SIZE = 13;
constexpr double TEXT_CONTROL_CHARS = 20;
constexpr double BUTTON_CHARS = 6;
constexpr double CONTROL_HEIGHT_FACTOR = 1.15;
constexpr double PLACEHOLDER_OPACITY_MIN = 0.001;

// ---- Building (build.cpp) ----
struct Built {
    uint32_t status;
    Box* box;  // null: no tree / no box for the node
};
Built build_document(Document* doc, gc::GcMap* styles, Style* fallback, Names& names);
Built build_node_in(Node* n, gc::GcMap* styles, Style* parent_style, Names& names, bool force_bfc, bool in_fg);
Built build_node(Node* n, gc::GcMap* styles, Style* parent_style, Names& names, bool force_bfc);
Built build_subtree(Node* n, gc::GcMap* styles, Style* parent_style, Names& names);
[[nodiscard]] uint32_t build_children(Box* b, Elem* e, gc::GcMap* styles, Style* style, Names& names);
int32_t box_kind_in(const Style* s, bool blockified, bool in_fg);
inline int32_t box_kind_for(const Style* s, bool blockified) { return box_kind_in(s, blockified, false); }
bool bfc_for(const Style* s, int32_t kind, bool blockified, bool force, bool in_fg);
bool has_block_children(const Elem* e, gc::GcMap* styles, Style* style, bool is_fg);
[[nodiscard]] uint32_t fix_spaete_bloecke(Box* b, Style* style);
bool depends_on_height(const Box* b);
bool chain_all_space(const Chain* c);
bool is_br(const Node* n, const Names& names);
Style* style_of(gc::GcMap* styles, const Node* e, Style* fallback);
Chain* attr_chain(const Elem* e, uint32_t name, uint32_t ns);
bool name_is(const Names& names, uint32_t id, const char* lower);
bool is_abs_style(const Style* s);
bool is_float_style(const Style* s);

// ---- Replaced elements and form controls (build_replaced.cpp) ----
bool replaced_attach(Box* b, const Node* n, Names& names);
bool input_attach(Box* b, const Elem* e, Names& names);
void input_text_attach(Box* b, const Elem* e, Names& names, const Chain* type);
bool chain_num(const Chain* c, double& out);
bool viewbox_ratio(const Chain* c, double& out);

// ---- Generated content and text-transform (build_generated.cpp) ----
bool pseudo_blocky(const Style* ps, bool parent_fg);
// `budget`, when given, is the code points of generated text the build may still make; it is
// charged with what this call makes.
Result<Box*> pseudo_box(Style* ps, Elem* e, Names& names, bool parent_fg, uint64_t* budget = nullptr);
[[nodiscard]] uint32_t place_generated(Box* b, Box* pb, bool block_mode, Box*& anon, bool is_grid, Style* style);
Result<Chain*> content_text(Cv* content, const Elem* e, const Names& names, uint64_t* budget = nullptr);
Chain* first_ident_arg(const Cv* fn);
[[nodiscard]] uint32_t chain_append_chain(Chain* target, const Chain* source);
Result<Text*> text_transformed(const Chain* c, uint32_t mode);
uint32_t tt_upper(uint32_t c);
uint32_t tt_lower(uint32_t c);
bool tt_letter(uint32_t c);

// ---- Anonymous table boxes (build_table.cpp) ----
[[nodiscard]] uint32_t fix_table_boxes(Box* b);
[[nodiscard]] uint32_t wrap_runs(Box* b, uint32_t allowed, uint32_t display, int32_t kind);
Result<Box*> anon_table_box(const Style* parent_style, uint32_t display, int32_t kind);
uint32_t table_role(const Box* b);
bool table_blank(const Box* b);
inline uint32_t role_bit(uint32_t role) { return 1u << role; }

}  // namespace build

namespace box {

// Replaced content (build_replaced.cpp).
constexpr double DEFAULT_OBJECT_W = 300;
constexpr double DEFAULT_OBJECT_H = 150;
constexpr double CHAR_FALLBACK_EM = 0.6;
inline bool box_is_replaced(const Box* b) { return (b->flags & bf_replaced) != 0; }
double box_ratio(const Box* b);
inline bool box_has_ratio(const Box* b) { return box_ratio(b) > 0; }
void replaced_size(Box* b, bool w_given, bool h_given, double& out_w, double& out_h, double w, double h);

}  // namespace box
