// The layout records: the box tree (`Box`), line boxes and inline fragments (`Frag`), placed text
// (`TextRun`), inline formatting entries (`Item`), boxed numbers (`GSize`) and the margin pair of
// margin collapsing, with their constructors and the small operations on them.
//
// All five records live on the collected heap: made by their constructor, never freed one by one,
// every reference store through `gc::set`. Constructors answer status 0 and the record, or 1 and
// null when the heap is full.
//
// While layout runs a box's x and y are relative to its parent's content box; once the layout
// driver has returned they are page coordinates in CSS pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "css/cascade_style.h"
#include "foundation/result.h"
#include "html/node.h"
#include "foundation/gc.h"
#include "text/metrics.h"

// Owned by the image store (decoded images); the box tree only points at them, as at its FontSet.
struct Image;

struct MarginPair {
    double positive;  // largest positive margin of the set
    double negative;  // most negative margin of the set
};

// One layout of a box's content: the constraints it ran under and what it gave the box itself.
struct SizeMemo {
    double content_w, cb_w, cb_h, given_h;
    uint32_t mode;     // box::MEMO_* bits; 0: holds nothing
    uint32_t through;  // 1 when the box's margins collapsed through it
    double content_height;
    double w, h;
    double baseline, first_baseline;
    MarginPair top_pair, through_pair, bottom_pair;
};

// The layouts of an item's content kept for the rest of one layout pass, so that a container
// that measures its items and then lays them out, nested in others that do the same, lays each
// box out a bounded number of times whatever the depth.
struct LayoutMemo {
    SizeMemo now;       // the layout the subtree holds at present
    SizeMemo measured;  // an earlier one under other constraints: its content height only
};

// The parts of a box that few boxes need: static and relative position, grid tracks, clip
// rectangles, replaced content and form controls, transform, line-clamp. A box without them
// holds null and reads the defaults (`box::RARE_NONE`): nothing moved, no clip, no transform.
struct BoxRare {
    double static_x, static_y;        // static position of an absolutely positioned box
    double rel_x, rel_y;              // offset of position: relative
    gc::GcVec* grid_cols_used;        // GSize: used column track sizes
    gc::GcVec* grid_rows_used;        // GSize: used row track sizes
    Text* control_text;               // the value or placeholder a form control shows
    Image* image;                     // not owned: replaced content or background image
    Image* mask_image;                // not owned
    double clip[4];                   // x0 y0 x1 y1 the box inherits
    double child_clip[4];             // handed to the children
    uint32_t control_is_placeholder;  // 1 when control_text is the placeholder
    uint32_t placeholder_color;       // ARGB; 0 means the default grey
    double natural_w, natural_h;      // natural size of replaced content
    double ratio;                     // natural aspect ratio width / height; 0 none
    double matrix[6];                 // accumulated transform a b c d e f in page coordinates
    uint32_t clamp_runs;              // with line-clamp: runs that painting shows; 0 all
    double clamp_ellipsis_x;          // with line-clamp: ellipsis position from the content-box left
};

// Two boxes per element on a page of text (element and text box): every word here counts. A text
// box is the first part alone (`box::TEXT_BOX_BYTES`): what runs, painting, hit testing and the
// stamps read of it. The fields after `intrinsic_valid` describe boxes that lay out content of
// their own and are never read or written on a text box.
struct Box {
    Style* style;
    Node* node;         // null for anonymous boxes
    gc::GcVec* kids;    // Box references in tree order
    gc::GcVec* lines;   // Frag: line boxes of a block container with inline content
    gc::GcVec* frags;   // Frag: pieces of an inline box, one per line it spans
    gc::GcVec* runs;    // TextRun of the box's inline content
    BoxRare* rare;      // null until one of its values differs from the default
    FontSet* fontset;   // not owned
    double x, y;        // border-box left and top
    double w, h;        // border-box width and height
    double opacity;     // effective opacity
    uint32_t has_transform;
    int32_t kind;       // box::KIND_*
    uint32_t flags;     // box::bf_*
    uint32_t intrinsic_valid;         // 1 when min_content and max_content hold
    // Not in a text box.
    double margin[4];   // used, top right bottom left
    double border[4];
    double padding[4];
    double baseline;    // from the border-box top to the last line's baseline; 0 none
    double first_baseline;  // from the border-box top to the first line's baseline; 0 none
    double min_content, max_content;  // cached intrinsic widths
    MarginPair margin_top_pair;       // collapsed margin at the top edge as the parent sees it
    MarginPair margin_through_pair;   // own top margin joined with those of the first children
    MarginPair margin_bottom_pair;    // collapsed margin at the bottom edge as the parent sees it
    LayoutMemo* memo;                 // null until the box is laid out as a flex, grid or table item
    uint32_t span;                    // colspan << 16 | rowspan; 0 reads as 1 and 1
};

struct Frag {
    Box* box;  // null for the float context's rectangles
    double x, y, w, h;
};

struct TextRun {
    Box* text;     // the text box whose code points the run shows
    Style* style;
    double x;      // left edge
    double y;      // baseline of the run's line
    double w;
    uint32_t start;  // first code point in the text
    uint32_t count;  // code points shown
};

struct Item {
    Style* style;
    Box* box;  // null for items that stand for nothing
    double width;
    uint32_t count;
    uint32_t kind;
    uint32_t first;
};

struct GSize {
    double value;
};

namespace box {

// Box kinds. Code 6 is not used.
constexpr int32_t KIND_BLOCK = 0;
constexpr int32_t KIND_INLINE = 1;
constexpr int32_t KIND_TEXT = 2;
constexpr int32_t KIND_ATOMIC = 3;
constexpr int32_t KIND_ANON = 4;
constexpr int32_t KIND_FLEX = 5;
constexpr int32_t KIND_GRID = 7;
constexpr int32_t KIND_TABLE = 8;

// Kinds 0, 4, 5, 7 and 8 are block-level; 1, 2 and 3 inline-level.
inline bool kind_block_level(int32_t k) { return k == KIND_BLOCK || k == KIND_ANON || k == KIND_FLEX || k == KIND_GRID || k == KIND_TABLE; }
inline bool kind_inline_level(int32_t k) { return k == KIND_INLINE || k == KIND_TEXT || k == KIND_ATOMIC; }

// Flag bits of Box.flags.
constexpr uint32_t bf_abs = 0x1;
constexpr uint32_t bf_float = 0x2;
constexpr uint32_t bf_bfc = 0x4;
constexpr uint32_t bf_replaced = 0x8;
constexpr uint32_t bf_block_kids = 0x10;
constexpr uint32_t bf_through = 0x20;
constexpr uint32_t bf_placed = 0x40;
constexpr uint32_t bf_item = 0x100;
constexpr uint32_t bf_static_abs = 0x200;
constexpr uint32_t bf_flex = 0x400;
constexpr uint32_t bf_height_dep = 0x800;
constexpr uint32_t bf_br = 0x1000;
constexpr uint32_t bf_viewbox_only = 0x2000;
constexpr uint32_t bf_grid = 0x4000;
constexpr uint32_t bf_grid_item = 0x8000;
constexpr uint32_t bf_table = 0x10000;
constexpr uint32_t bf_char_sized = 0x20000;
constexpr uint32_t bf_control = 0x40000;
constexpr uint32_t bf_bg_image = 0x80000;
constexpr uint32_t bf_measuring = 0x100000;
constexpr uint32_t bf_before = 0x200000;
constexpr uint32_t bf_after = 0x400000;

// The layout results; every other bit describes the tree and survives a relayout.
constexpr uint32_t BF_LAYOUT_RESULTS = bf_through | bf_placed | bf_static_abs;

// SizeMemo.mode bits: the entry holds a layout; its containing block's height was definite; the
// height was given; the box measured with percentage widths as auto.
constexpr uint32_t MEMO_HELD = 1, MEMO_CB_DEFINITE = 2, MEMO_SETTLED = 4, MEMO_MEASURING = 8;

constexpr uint32_t DEFAULT_PLACEHOLDER_COLOR = 0xFF757575;
constexpr double CLIP_OPEN = 1e9;  // the unclipped rectangle is -CLIP_OPEN..CLIP_OPEN
constexpr uint32_t SPAN_MAX = 65535;

// The bytes of a text box: the fields up to `margin`.
inline constexpr uint64_t TEXT_BOX_BYTES = offsetof(Box, margin);
inline bool is_text(const Box* b) { return b->kind == KIND_TEXT; }
// The edges (margin, border, padding) of a text box: none. The readers below serve any box.
inline constexpr double NO_EDGE[4] = {0, 0, 0, 0};
inline const double* margin_of(const Box* b) { return is_text(b) ? NO_EDGE : b->margin; }
inline const double* border_of(const Box* b) { return is_text(b) ? NO_EDGE : b->border; }
inline const double* padding_of(const Box* b) { return is_text(b) ? NO_EDGE : b->padding; }

// Record types on the collected heap (registered on first use; 0 when the registry is full).
uint32_t box_type();
uint32_t text_box_type();
uint32_t frag_type();
uint32_t textrun_type();
uint32_t item_type();
uint32_t gsize_type();
uint32_t layoutmemo_type();
uint32_t boxrare_type();

// Constructors.
Result<Box*> box_new(int32_t kind, Style* style, Node* node);
Result<Frag*> frag_new(Box* box);
Result<TextRun*> textrun_new(Box* text, Style* style);
Result<Item*> item_new(uint32_t kind, Style* style, Box* box);
Result<GSize*> gsize_new(double value);
Result<LayoutMemo*> layoutmemo_new();

// The rare part of a box: what a box without one reads, and the record itself, made on first
// use (null when the heap is full; the write is then lost and the box keeps the default).
inline constexpr BoxRare RARE_NONE = {0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      {-CLIP_OPEN, -CLIP_OPEN, CLIP_OPEN, CLIP_OPEN},
                                      {-CLIP_OPEN, -CLIP_OPEN, CLIP_OPEN, CLIP_OPEN}, 0, 0, 0, 0, 0,
                                      {1, 0, 0, 1, 0, 0}, 0, 0};
inline const BoxRare& rare(const Box* b) { return b->rare ? *b->rare : RARE_NONE; }
BoxRare* rare_make(Box* b);
// Setters that make the record only for a value other than the default.
void set_static(Box* b, double x, double y);
void set_rel(Box* b, double x, double y);
void set_clips(Box* b, const double* clip, const double* child_clip);  // four numbers each
void set_matrix(Box* b, const double* m);                               // six numbers

// Tree access.
[[nodiscard]] uint32_t box_add(Box* box, Box* kid);  // 1 when the child vector cannot grow
uint64_t box_kids(const Box* box);
Box* box_kid(const Box* box, uint64_t i);  // null out of range
uint32_t box_colspan(const Box* box);
uint32_t box_rowspan(const Box* box);
void box_set_span(Box* box, uint32_t colspan, uint32_t rowspan);

// Margin arithmetic.
inline MarginPair margin_empty() { return {0, 0}; }
inline MarginPair margin_add(MarginPair p, double m) {
    if (m >= 0) {
        if (m > p.positive) p.positive = m;
    } else if (m < p.negative) {
        p.negative = m;
    }
    return p;
}
inline MarginPair margin_join(MarginPair a, MarginPair b) {
    return {b.positive > a.positive ? b.positive : a.positive, b.negative < a.negative ? b.negative : a.negative};
}
inline double margin_value(MarginPair p) { return p.positive + p.negative; }

// Numbers. With a NaN operand both answer b.
inline double fmax2(double a, double b) { return a > b ? a : b; }
inline double fmin2(double a, double b) { return b > a ? a : b; }
double round_px(double v);  // floor(v + 0.5)
double floor_px(double v);  // floor built on math::trunc

// Clears the layout results of the subtree under `box` (iterative: any depth).
void reset_box_geometry(Box* box);
// Forgets the kept layouts of one box (its geometry moved or left the constraints they record).
inline void memo_drop(Box* b) {
    if (!is_text(b) && b->memo != nullptr) b->memo->now.mode = b->memo->measured.mode = 0;
}

// Tree stamps (box_stamp.cpp), each over the whole subtree under `box`, iteratively. Font set and
// opacity may run before layout; transform and clip read page coordinates and run after it.
void box_stamp_font(Box* box, FontSet* fontset);
void box_stamp_alpha(Box* box, double parent_opacity);
void box_stamp_transform(Box* box, const double* parent_matrix);  // six numbers a b c d e f
void box_stamp_clip(Box* box, double x0, double y0, double x1, double y1);
// The clip stamp of a subtree under its parent's `child_clip` (four numbers), as the whole-tree
// stamp gives it: the box's own overflow clips its descendants (a page root's does not).
void box_stamp_clip_in(Box* box, const double* parent_child_clip);
double tmap_x(const Box* box, double x, double y);
double tmap_y(const Box* box, double x, double y);
bool tunmap(const Box* box, double x, double y, double& ux, double& uy);  // false for a singular matrix
inline double mrd(const double* m, uint32_t i) { return i < 6 ? m[i] : 0; }

// A stack of record addresses for the iterative walks of layout, in page memory (the records
// on it stay reachable through the tree the walk runs over). Push answers 1 when no memory is left.
struct BoxStack {
    Buf buf;
};
void stack_init(BoxStack& s);
void stack_free(BoxStack& s);
[[nodiscard]] uint32_t stack_push(BoxStack& s, const void* p);
inline uint64_t stack_len(const BoxStack& s) { return s.buf.len / 8; }
void* stack_pop(BoxStack& s);  // null when empty
void* stack_top(const BoxStack& s);

}  // namespace box
