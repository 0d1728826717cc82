// Keeping the shown page current without building it again: relayout for a new viewport, restyle
// of what scripts, hover and focus marked, the damaged rectangle of a repaint in place, and the
// update that picks the least work a change allows.
//
//   page_relayout.cpp  relayout of the kept page, media notes and the running sums of step times
//   page_restyle.cpp   change classes, the restyle walk, the update list, re-binding boxes to Styles
//   page_damage.cpp    the damage rectangle
//   page_subtree.cpp   the relayout of one block when the changes stay inside it
//   page_update.cpp    the update itself, its switches and statistics
#pragma once
#include <cstdint>

#include "page/page.h"

namespace page {

// ---- Node marks of the page driver's restyle (Node.marks)

constexpr uint32_t MARK_RESTYLE = 0x01;    // restyle this element
constexpr uint32_t MARK_LIVE = 0x02;       // the same for the live document
constexpr uint32_t MARK_CHANGED = 0x04;    // its child list or text changed
constexpr uint32_t MARK_BELOW = 0x08;      // some descendant carries a mark
constexpr uint32_t MARK_LIVE_BELOW = 0x10;
constexpr uint32_t MARK_LISTED = 0x20;     // on the update list
constexpr uint32_t MARK_WORK = MARK_RESTYLE | MARK_CHANGED | MARK_BELOW;

// Marks an element for restyle: 0x03 on it, 0x18 up its ancestors until one already has both.
void mark_restyle(Node* n);
// Marks a node whose child list or text changed: 0x04 on it (and on the element of a changed
// text), 0x18 up its ancestors likewise.
void mark_changed(Node* n);

// ---- Relayout for a new viewport

extern uint32_t relayout_grund;  // 1 no kept page, 2 no document or styles, 3 media changed, 4 no boxes, 5 laid out
extern uint32_t fluss_zwang;     // 1: lay out even at the same size; cleared by the next relayout
extern uint64_t kept_med_bits, kept_med_n;
// Reuse of parsed sheets by a build of the same source (page_quelle_gleich): how many leading
// kept sheets came from sheet texts, whether the first is the user-agent sheet, and whether a
// style element changed since the kept sheets were collected (then they are not reused whole).
extern uint64_t text_sheets_n, text_sheets_ua;
extern uint32_t sheets_stale;
extern double medien_w, medien_h;

// Lays the kept page out for a new viewport without restyling; false (outputs untouched) when
// the styles could depend on the change or nothing is kept: the caller then builds in full.
bool page_relayout(ParseRun& run, FontSet* fonts, ImageStore* images, double width, double height, Built& out);
uint32_t page_relayout_grund();
void page_fluss_zwang(bool on);
void page_medien_fenster(double w, double h);
double med_w(double x);
double med_h(double x);

// Media notes of a build: started before its sheets are collected, noted when the page is kept.
void med_notes_start();
void med_notes_keep();
void med_notes_stop();

// Running sums of the step times.
uint64_t page_summe(uint32_t i);
uint64_t page_summe_n_build();
uint64_t page_summe_n_relay();
void page_summe_null();
void summe_ziehen(bool relayout);

// ---- Damage

extern double dmg_x0, dmg_y0, dmg_x1, dmg_y1;
extern uint32_t dmg_spoiled;
extern uint32_t dmg_valid;

void dmg_reset();
void dmg_add(double x0, double y0, double x1, double y1);
// Everything the box paints: border box, shadows, outline, filter spread, its text runs.
void dmg_add_box(const Box* box);
// The painted extent of the part of the tree below elements on the update list.
void dmg_walk(const Box* box, const Box* owner, bool inside);
// Widens the rectangle over every backdrop-filtered box whose backdrop it touches: such a box
// repaints its whole area from what lies behind it.
void dmg_backdrops(const Box* root);
bool page_damage_on();
double page_damage(uint32_t i);  // 0 x0, 1 y0, 2 x1, else y1
double fabs_p(double x);
double fmin_p(double a, double b);
double fmax_p(double a, double b);

// ---- Restyle after changes

// Change classes.
constexpr uint32_t CHANGE_PAINT = 0;    // lays out as before
constexpr uint32_t CHANGE_LAYOUT = 1;   // the tree must be laid out again
constexpr uint32_t CHANGE_REBUILD = 2;  // the box tree must be built again

extern uint32_t upd_rebuild, upd_relayout, upd_sheets;
extern uint64_t upd_restyled, upd_visited;
// Rule flags of the kept page's rules: which selector features make a change reach beyond the
// marked elements. 1 until a build has computed them (restyling more is always correct).
extern uint32_t sib_combinators, pos_pseudos, has_pseudo;

uint32_t style_change_kind(const Style* old_s, const Style* new_s);
uint32_t pseudo_change_kind(const Style* old_s, const Style* new_s);
bool style_paint_equal(const Style* a, const Style* b);
void upd_note(const Style* old_s, const Style* new_s);

void upd_walk(StyleEnv& env, Node* node, Style* parent_style);
void upd_restyle(StyleEnv& env, Node* node, Style* parent_style);
void upd_sheet_check(StyleEnv& env, Node* node);

void upd_list_add(Node* elem);
void upd_list_clear();

void upd_refresh_styles(gc::GcMap* styles, Box* box, Style* parent_style);
// The relayout of one block (page_subtree.cpp). Before the boxes take their new Styles: the one
// block whose layout alone the changes reach, or null when the whole tree is to be laid out.
Box* upd_layout_block(gc::GcMap* styles, Box* root);
// After they took them: lays that block out again and places it where it stood; false when its
// outer height, margins or baselines came out otherwise (the caller then lays out the whole tree,
// which resets what this left).
bool upd_relayout_block(Box* block, Box* root);
void upd_refresh_runs(Box* box);
void upd_clear_intrinsic(Box* box);

// ---- Page update

constexpr uint32_t UPD_NOTHING = 0;
constexpr uint32_t UPD_REPAINTED = 1;  // repainted in place: one damage rectangle
constexpr uint32_t UPD_LAID_OUT = 2;   // relaid out or rebuilt boxes
constexpr uint32_t UPD_FULL = 3;       // no incremental update possible: the caller builds in full
constexpr uint32_t UPD_STATS = 11;  // 10: updates that laid out one block alone

extern uint32_t inc;   // incremental updates allowed (--inc=)
extern uint32_t anim;  // animations and transitions run (--anim=)
extern uint64_t om_hits;

[[nodiscard]] uint32_t page_update(ParseRun& run, FontSet* fonts, ImageStore* store, uint64_t now, double* out_height,
                                   Box** out_root, double width, double height, gc::GcVec** out_order);
bool page_marks_pending();
bool page_anim_running();
extern uint32_t inc;   // --inc=: incremental updates of the kept page
extern uint32_t anim;  // --anim=: animations and transitions on the kept page
void page_inc_switch(uint32_t on);
void page_anim_switch(uint32_t on);
bool page_inc_on();
uint64_t page_upd_stat(uint32_t i);
uint64_t page_om_hits();
uint32_t page_upd_sheet();

}  // namespace page
