// The live document: the script world's own context for computed style and geometry of its
// document, kept current incrementally after scripted changes. Scripts' changes are marks on the
// nodes; a refresh restyles only marked subtrees and then rebuilds the boxes, lays out the whole
// tree, or lays out only the one fixed-size box (a wall) that encloses the single change.
//
//   live.cpp         the context record, its set-up, lookups and checks (verify, dump)
//   live_style.cpp   sheets, marks and the styling walks
//   live_layout.cpp  load, full refresh, update and the scoped layout
//
// The record is plain memory that the shell maps; what it refers to on the collected heap is
// kept alive by registering its reference fields as roots (`live_roots_add`).
#pragma once
#include <cstdint>

#include "css/cascade.h"
#include "css/cascade_style.h"
#include "css/sel.h"
#include "css/tok.h"
#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/node.h"
#include "layout/box.h"
#include "foundation/gc.h"

struct FontSet;
struct WebAnim;  // an element.animate() animation, made by the script bindings

// Node mark bits of the live document (Node.marks).
namespace live {
constexpr uint32_t M_STYLE = 0x01;         // restyle this element (the marked walk: its subtree)
constexpr uint32_t M_LAYOUT = 0x02;        // lay this node out again
constexpr uint32_t M_CHANGED = 0x04;       // text or child list changed: boxes are rebuilt
constexpr uint32_t M_STYLE_BELOW = 0x08;   // a descendant carries a restyle mark
constexpr uint32_t M_LAYOUT_BELOW = 0x10;  // a descendant carries a layout or change mark
constexpr uint32_t M_ALL = 0x1F;
}  // namespace live

struct LiveCtx {
    // References to the collected heap (the root registration lists exactly these and the two
    // further ones below).
    Document* document;
    gc::GcMap* styles;  // Elem -> Style
    Style* root_style;
    Rule* rules;
    Box* root_box;
    void* engine;        // CSS animations and transitions: none until that engine exists
    void* keys;          // keyframes at-rules: likewise
    gc::GcVec* wanims;   // WebAnim, in registration order; made on first use
    double tl_ms;
    CssTokens tokens;
    SelCtx selctx;
    Winners winners;
    CpBuf text;
    CpBuf text2;
    Names* names;
    uint32_t order;
    uint32_t style_atom;
    double vw, vh;
    FontSet* fonts;
    uint8_t ua_done;
    uint8_t scoped;
    uint8_t has_sibling;
    uint8_t has_positional;
    uint8_t has_relational;  // some rule uses :has(): a change can restyle its ancestors
    uint8_t boxes_stale;     // a restyle changed what boxes an element makes
    uint64_t styled, visited, boxed, laid, total_boxes, scope_hits, generation;
    gc::GcMap* seen_sheets;  // style Elem -> 1
    uint64_t host_gen;
    gc::GcVec* fresh;  // style elements added since the list was last taken
    uint64_t style_us, layout_us;
};

namespace live {

// ---- Context (live.cpp)

// Bytes the shell maps for the record: its size in whole pages (the winners table alone is 43 KiB).
uint64_t live_bytes();
LiveCtx* live_new(LiveCtx* c, Names* names);
bool live_init(LiveCtx* c);
void live_free(LiveCtx* c);
void live_adopt(LiveCtx* c, Document* doc, Box* root, gc::GcMap* styles, double w, double h);
// Registers (or removes) the record's reference fields as collector roots.
[[nodiscard]] bool live_roots_add(LiveCtx* c);
void live_roots_remove(LiveCtx* c);

Document* live_document(const LiveCtx* c);
Box* live_root_box(const LiveCtx* c);
gc::GcMap* live_styles(const LiveCtx* c);
Style* live_root_style(const LiveCtx* c);
Names* live_names(const LiveCtx* c);
const SelCtx* live_ctx(const LiveCtx* c);
SelCtx* live_ctx_mut(LiveCtx* c);
Winners* live_winner_mut(LiveCtx* c);
void* live_anim(const LiveCtx* c);
void* live_keys(const LiveCtx* c);
gc::GcVec* live_wanims(const LiveCtx* c);
double live_vw(const LiveCtx* c);
double live_vh(const LiveCtx* c);
void live_set_viewport(LiveCtx* c, double w, double h);
void live_set_font(LiveCtx* c, FontSet* f);
void live_set_scoped(LiveCtx* c, uint8_t on);
double live_tl_ms(const LiveCtx* c);
void live_set_tl_ms(LiveCtx* c, double ms);
uint64_t live_styled(const LiveCtx* c);
uint64_t live_visited(const LiveCtx* c);
uint64_t live_boxed(const LiveCtx* c);
uint64_t live_laid(const LiveCtx* c);
uint64_t live_total_boxes(const LiveCtx* c);
uint64_t live_scope_hit(const LiveCtx* c);
uint64_t live_generation(const LiveCtx* c);
bool live_has_sibling(const LiveCtx* c);
bool live_has_positional(const LiveCtx* c);
uint64_t live_style_us(const LiveCtx* c);
uint64_t live_layout_us(const LiveCtx* c);
uint64_t live_anim_running(const LiveCtx* c);  // 0 until the animation engine exists

Box* box_find(Node* n, Box* b);
Box* live_box_of(const LiveCtx* c, Node* n);
Style* live_style_of(const LiveCtx* c, const Elem* e);
Style* live_parent_style(const LiveCtx* c, const Node* n);
Rule* chain_last(Rule* r);
gc::GcVec* live_frisch_nehmen(LiveCtx* c);
bool live_frisch_streichen(LiveCtx* c, const Elem* e);

uint64_t micros();
uint32_t byte_at(const uint8_t* p, uint64_t n, uint64_t i);
uint64_t f64_bits(double v);

// ---- Sheets, marks, styling (live_style.cpp)

void bytes_to_cp(LiveCtx* c, const uint8_t* p, uint64_t n);
[[nodiscard]] uint32_t add_parsed(LiveCtx* c, uint32_t origin);
// Collects an already parsed rule list as a sheet of the origin.
[[nodiscard]] uint32_t add_rules(LiveCtx* c, Cv* sheet, uint32_t origin);
[[nodiscard]] uint32_t live_add_sheet(LiveCtx* c, uint32_t origin, const uint8_t* p, uint64_t n);
[[nodiscard]] uint32_t live_add_ua(LiveCtx* c, const uint8_t* p, uint64_t n);
[[nodiscard]] uint32_t add_document_sheets(LiveCtx* c);
bool live_neue_blaetter(LiveCtx* c);
void live_scan_rules(LiveCtx* c);

void live_mark_style(LiveCtx* c, Elem* e);
void live_mark_text(LiveCtx* c, Node* n);
void live_mark_children(LiveCtx* c, Elem* e);
void live_mark_all(LiveCtx* c);
void clear_marks(LiveCtx* c);

Result<DeclVec*> inline_declarations(LiveCtx* c, const Elem* e);
bool style_one(LiveCtx* c, Elem* e, const Style* parent);
bool style_subtree(LiveCtx* c, Node* n, const Style* parent);
bool style_walk(LiveCtx* c, Node* n, const Style* parent);
Style* parent_style_of(const LiveCtx* c, const Node* n);

// ---- Layout (live_layout.cpp)

bool live_load(LiveCtx* c, Document* doc);
bool live_full(LiveCtx* c);
bool live_auffrischen(LiveCtx* c, uint64_t host_gen);
bool live_update(LiveCtx* c);
bool layout_full(LiveCtx* c);
bool layout_scope(LiveCtx* c, Box* wall, Box* parent);
bool is_wall(const Box* b);
bool find_scope(const LiveCtx* c, Node* n, Node** out);
Box* scope_box(const LiveCtx* c, Node* n, Box** out_parent);
Box* box_search(Box* b, Box* parent, const Node* n, Box** out_parent);
Box* box_for(const LiveCtx* c, const Node* n, Box** out_parent);
bool rebuild_boxes(LiveCtx* c);
uint64_t count_boxes(const Box* b);
void refresh_styles(LiveCtx* c, Box* b, Style* parent);
void clear_intrinsic(Box* b);

// ---- Animations and checks (live.cpp)

[[nodiscard]] uint32_t live_wanim_add(LiveCtx* c, WebAnim* w);
[[nodiscard]] uint32_t live_wanim_style(LiveCtx* c, const Elem* e, Style* s);
Result<DeclVec*> live_decls_from_text(LiveCtx* c, const uint32_t* cps, uint64_t n);
bool live_frame(LiveCtx* c, uint64_t time, bool force);
uint64_t live_verify(LiveCtx* c);
void geom_collect(const Box* b, Buf& buf);
void push_f(Buf& buf, double v);
void live_dump(const LiveCtx* c, Buf& buf);
void dump_box(const Box* b, Buf& buf, uint32_t depth);
void dump_num(Buf& buf, double v);

}  // namespace live
