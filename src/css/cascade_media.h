// Media queries of the cascade: a small evaluator (media types all, screen and print; width and
// height with the range syntax, orientation, prefers-reduced-motion, prefers-color-scheme; and,
// or, not, only), the recorder that notes each evaluated query of a kept page so that a relayout
// can tell without restyling whether any answer changed, and the cascade's statistics counters.
//
// A query that cannot be read is false; nothing is ever reported as an error. Evaluation walks
// the component values by index and allocates nothing.
#pragma once
#include <cstdint>

#include "css/cv.h"
#include "foundation/gc.h"

struct MediaState {
    double width;   // viewport width in CSS px
    double height;
    double font_size;  // em and rem in queries; always 16
    int32_t dark;
    int32_t media_type;  // cascade::media_screen or cascade::media_print
    int32_t reduced_motion;
};

namespace cascade {

constexpr int32_t media_screen = 1;
constexpr int32_t media_print = 2;
constexpr double media_font_size = 16.0;
constexpr uint64_t med_max_noted = 64;  // one bit per noted query

// Comparison operator codes of the range syntax.
constexpr uint32_t cmp_none = 0;
constexpr uint32_t cmp_lt = 1;
constexpr uint32_t cmp_le = 2;
constexpr uint32_t cmp_gt = 3;
constexpr uint32_t cmp_ge = 4;
constexpr uint32_t cmp_eq = 5;

MediaState media_new(double width, double height);
void media_set_dark(MediaState& s, bool on);
void media_set_print(MediaState& s, bool on);
void media_set_reduced(MediaState& s, bool on);

bool media_matches(const Cv* list, const MediaState& s);

// Steps (a list, a position they advance, the end index, the state).
bool m_query(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s);
bool m_cond(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s);
bool m_in_parens(const Cv* list, uint64_t& pos, uint64_t end, const MediaState& s);
bool m_feature(const Cv* block, const MediaState& s);
bool m_type_matches(const Cv* ident, const MediaState& s);
bool m_length(const Cv* item, const MediaState& s, double* px);
// The operator at pos (after whitespace); pos moves past it when there is one.
uint32_t m_cmp_at(const Cv* list, uint64_t& pos, uint64_t end);
bool m_hold(uint32_t code, double a, double b);
uint32_t m_axis(const Cv* ident);  // width 1, height 2, else 0
double m_axis_value(uint32_t axis, const MediaState& s);
bool m_is_word(const Cv* item, const char* word);

// The recorder of one page build.
void med_notieren(const Cv* query, bool result);
bool med_gleich(const gc::GcVec* noted, uint64_t bits, uint64_t count, const MediaState& s);
void med_rec_an(gc::GcVec* fresh);
void med_rec_aus();
uint64_t med_bits();
uint64_t med_anzahl();

// Statistics counters: process-wide, only ever incremented.
extern uint64_t verworfen_sel;      // qualified rules dropped for an invalid selector list
extern uint64_t verworfen_atfremd;  // at-rules with a block other than @media, @supports, @layer
extern uint64_t verworfen_media;    // @media blocks whose query list was false
extern uint64_t regeln_ok;          // qualified rules accepted
extern uint64_t w_leer;             // declarations offered with no non-whitespace item
extern uint64_t w_ein;              // with one
extern uint64_t w_mehr;             // with two or more
extern uint64_t d_custom;           // custom properties filed
extern uint64_t d_pending;          // declarations deferred for var()
extern uint64_t d_direct;           // longhands filed
extern uint64_t d_cvsum;            // kids of the values of those three kinds
extern uint64_t d_cvroh;            // kids of the custom and deferred values (kept raw)

}  // namespace cascade
