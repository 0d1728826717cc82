// Inline formatting: the font metrics of a style, inline items and line boxes.
//
// Text is measured word by word with one measuring step shared by the item builder and the
// intrinsic widths (`box::measure_cp`), so a word is as wide in a line as it was when its
// container was sized. Emoji sequences that a colour font draws as one ligature are charged that
// one glyph's advance through the `Eseq` stepper.
//
// Lines break only at ASCII white space, around atomic inlines and at forced breaks: no bidi
// reordering, no hyphenation, no breaks inside words, and justify places like left.
#pragma once
#include <cstdint>

#include "layout/box.h"
#include "layout/flow_float.h"
#include "text/metrics.h"

// The state of the emoji-sequence stepper, one per measured text, owned by the caller.
struct Eseq {
    uint64_t len;       // code points in the open sequence; 0 none open
    uint32_t cps[12];   // the open sequence
    double charged;     // px already charged for it
    uint32_t face;      // index in the FontSet of the colour face drawing it
    uint32_t ri_open;   // 1 while it is one regional indicator waiting for its partner
};

namespace box {

constexpr uint64_t ESEQ_MAX = 12;

// The font request of a style (a null style asks for the defaults).
FontReq& font_req(FontReq& out, const Style* st);
double font_ascent_fm(const FontSet* fs, const Style* st, double size);
double font_descent_fm(const FontSet* fs, const Style* st, double size);
double font_xheight_fm(const FontSet* fs, const Style* st, double size);
// Advance of cp with letter-spacing (scaled from the style's font size to size); none for
// characters without an advance of their own.
double font_advance_fm(const FontSet* fs, const Style* st, uint32_t cp, double size);
double font_kern_fm(const FontSet* fs, const Style* st, uint32_t a, uint32_t b, double size);
double font_vs16_fm(const FontSet* fs, const Style* st, uint32_t cp, double size);
double used_line_height_fm(const Style* st, const FontSet* fs);

// Without a font set: the font service's own proportions.
double font_ascent(double size);
double font_descent(double size);
double font_xheight(double size);
double font_advance(double size);
double used_line_height(const Style* st);

Eseq& eseq_new(Eseq& e);
void eseq_reset(Eseq& e);
// The width to charge for cp given its plain width adv; prev is the word's previous code point
// (0 at its start). May be negative: a ligature takes back what its parts were charged.
double eseq_step(Eseq& e, const FontSet* fs, const Style* st, uint32_t prev, uint32_t cp, double size, double adv);

inline bool is_space_cp(uint32_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x0C; }
// The measuring step of one non-white-space code point inside a word: advance, kerning with
// prev, the VS16 widening, then the stepper. req is font_req of st. face carries the face word
// of prev from the step before to this one (metrics::fm_advance_kern); metrics::FACE_UNKNOWN at the
// start of a word.
double measure_cp(Eseq& e, const FontSet* fs, const Style* st, const FontReq& req, uint32_t prev, uint32_t cp,
                  double size, uint32_t& face);

}  // namespace box

namespace flow {

// Item kinds.
constexpr uint32_t ik_word = 0;
constexpr uint32_t ik_space = 1;
constexpr uint32_t ik_atomic = 2;
constexpr uint32_t ik_open = 3;
constexpr uint32_t ik_close = 4;
constexpr uint32_t ik_break = 5;

// White-space modes of Style.white_space.
constexpr uint32_t WS_NORMAL = 0, WS_PRE = 1, WS_NOWRAP = 2, WS_PRE_WRAP = 3, WS_PRE_LINE = 4;
// Vertical-align codes.
constexpr uint32_t VA_BASELINE = 0, VA_TOP = 1, VA_BOTTOM = 2, VA_MIDDLE = 3, VA_TEXT_TOP = 4, VA_TEXT_BOTTOM = 5;
// Text-align codes.
constexpr uint32_t TA_LEFT = 0, TA_RIGHT = 1, TA_CENTER = 2, TA_JUSTIFY = 3;

constexpr double FIT_TOLERANCE = 0.0001;
constexpr uint32_t MAX_REFITS = 2;

// The items of one inline formatting context: Item values side by side in page memory, made and
// dropped by each layout of its container (on the collected heap they were most of what a layout
// pass left behind). The boxes and Styles they name belong to the tree being laid out, which keeps
// them alive.
struct ItemList {
    Buf buf;
};
inline void items_init(ItemList& l) { l.buf = Buf{nullptr, 0, 0}; }
inline void items_free(ItemList& l) { mem::buf_free(l.buf); }
inline uint64_t items_len(const ItemList& l) { return l.buf.len / sizeof(Item); }
// Null out of range. An address stays good until the next push.
inline Item* item_at(const ItemList& l, uint64_t i) {
    return i < items_len(l) ? reinterpret_cast<Item*>(l.buf.ptr) + i : nullptr;
}
[[nodiscard]] uint32_t items_push(ItemList& l, const Item& it);  // 1 when no memory is left

// Flattens the inline subtree of box into items. Inline boxes are walked on an explicit stack, and
// each one's fragments of an earlier layout are dropped here.
[[nodiscard]] uint32_t build_items(Box* box, ItemList& items, bool& last_space, bool& has_content, bool height_flag,
                                   double avail, double cb_height);
[[nodiscard]] uint32_t text_items(Box* text_box, ItemList& items, bool& last_space, bool& has_content);
[[nodiscard]] uint32_t layout_atomic(Box* box, bool height_flag, double avail, double cb_height);

// Line boxes.
bool line_has_content(const ItemList& items, uint64_t first, uint64_t end);
// `stack`: the inline boxes open at the line's start, outermost first (page memory; they belong
// to the tree).
void line_extent(Box* box, const ItemList& items, uint64_t first, uint64_t end, const box::BoxStack& stack,
                 double& above, double& below);
[[nodiscard]] uint32_t place_line(Box* box, const ItemList& items, uint64_t first, uint64_t end, box::BoxStack& stack,
                                  double& line_height, double& baseline, double y, double left, double band);
[[nodiscard]] uint32_t open_fragment(Box* box, double x, double baseline);
void close_fragment(Box* box, double x);
void item_style_metrics(const Style* style, const FontSet* fs, double& above, double& below);
double atomic_baseline(const Box* box);
double atomic_outer_height(const Box* box);

}  // namespace flow
