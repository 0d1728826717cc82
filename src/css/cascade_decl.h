// Declarations of the cascade: the `Decl` record and the declaration vector, the declaration
// builder that files each declaration under a property id, defers it or splits a shorthand, the
// splitter of declaration blocks, and the validity checks that scripts (and the block splitter)
// ask before a value is kept.
//
// Bad CSS is never a failure: unknown names, refused shorthand values and declarations without a
// colon are dropped silently. Only exhaustion of the collected heap is reported (status 1).
#pragma once
#include <cstdint>

#include "css/cascade_props.h"
#include "css/cascade_values.h"
#include "css/cv.h"
#include "css/tok.h"
#include "foundation/result.h"
#include "foundation/gc.h"

struct Chain;

// One declaration as the author wrote it, filed under a property id. Shares its value with the
// tree it came from; never changed once a vector holds it.
struct Decl {
    Cv* value;         // a list (kind 48) of the value's items, or after compaction the one item
    Chain* name;       // kept only for custom (198) and deferred (197) declarations
    uint32_t id;       // 0..127, prop_deferred or prop_custom; never prop_unknown
    uint32_t important;  // 1 !important; DECL_HINT among an element's inline declarations
};

namespace cascade {
// An inline declaration that is a presentational hint: author level, below every author rule.
constexpr uint32_t DECL_HINT = 2;
}  // namespace cascade

// A growable vector of Decl references in the order the builder appended them.
using DeclVec = gc::GcVec;

namespace cascade {

// --- Declarations and value lists --------------------------------------------------------------

uint32_t decl_type();
Result<Decl*> decl_new(uint32_t id, Cv* value, bool important);
Result<Decl*> decl_new_custom(Chain* name, Cv* value, bool important);
Result<DeclVec*> decls_new();
[[nodiscard]] uint32_t decls_append(DeclVec* decls, Decl* d);
inline uint64_t decls_count(const DeclVec* decls) { return gc::vec_len(decls); }
inline Decl* decls_at(const DeclVec* decls, uint64_t i) { return gc::vec_get_ref<Decl>(decls, i); }

Result<Cv*> single_value(Cv* item);
inline bool ist_wertliste(const Cv* v) { return v != nullptr && v->kind == cv::LIST; }
// Which of n given values applies to side (or corner) i by the one-to-four value rule.
uint64_t box_index(uint64_t n, uint64_t i);
Cv* wert_kompakt(Cv* v);

// The switch word rohwerte (--rohwerte=1): values are stored without compaction.
void rohwerte_setzen(uint8_t on);
uint8_t rohwerte_an();

// --- Declaration builder and shorthands --------------------------------------------------------

// The two shapes every expansion appends: a new one-item list around an item of the value, or a
// value list made for the declaration. Status 0 or the first allocation failure.
[[nodiscard]] uint32_t decl_push_item(uint32_t id, Cv* item, bool important, DeclVec* decls);
[[nodiscard]] uint32_t decl_push_value(uint32_t id, Cv* list, bool important, DeclVec* decls);

// The builder's own copies of the custom-property tests (a name of at least three units whose
// first two are "-"; a value holding a var() function at any depth, extra blocks not searched),
// kept under their own names so that they never clash with the custom-property module's.
bool decl_custom_name(const Chain* name);
bool decl_has_var(const Cv* value);

// Files one declaration (name, value, !important) into the vector. Status 0 when it was filed,
// split, dropped as unknown or refused; otherwise the first allocation failure.
[[nodiscard]] uint32_t append_declaration(Chain* name, Cv* value, bool important, DeclVec* decls);

// Whether an item of a background (border false) or border value (true) can belong to one of its
// longhands. A string, a word with characters no keyword or colour name has, a CSS-wide keyword
// among other items, a hash that is not a colour or a stray delimiter cannot; nor, in a border,
// a negative length, a percentage, a url or a comma. A value holding such an item is invalid as a
// whole and declares nothing, so an earlier valid declaration keeps its place. Other words,
// numbers and functions are left to the longhands' own readers.
bool shorthand_item_plausible(const Cv* item, bool border);

// The expansions that answer {status, accepted}; a refused value appends nothing.
Result<bool> radius_shorthand(Cv* value, bool important, DeclVec* decls);
Cv* radius_pick(const Cv* value, uint64_t k, bool after_slash);
Result<bool> grid_place_shorthand(Cv* value, bool important, bool is_column, bool is_row, DeclVec* decls);
// grid-template (is_grid false) and grid: the explicit rows, columns and areas, and with grid
// also the implicit track sizes and the auto-placement flow; what the value leaves out is reset.
Result<bool> grid_template_shorthand(Cv* value, bool important, bool is_grid, DeclVec* decls);
// The value a placement longhand receives when its shorthand leaves it out.
Result<Cv*> missing_part(const Cv* reference);
Result<bool> font_shorthand(Cv* value, bool important, DeclVec* decls);
Result<bool> outline_shorthand(Cv* value, bool important, DeclVec* decls);
Result<bool> background_shorthand(Cv* value, bool important, DeclVec* decls);
Result<bool> flex_shorthand(Cv* value, bool important, DeclVec* decls);
Result<bool> flex_flow_shorthand(Cv* value, bool important, DeclVec* decls);

bool font_system_keyword(const Cv* v);
bool font_variant_or_width_word(const Cv* v);
bool font_size_token(const Cv* v);
bool is_angle_token(const Cv* v);

// --- Declaration blocks ------------------------------------------------------------------------

bool is_bang_delim(const Cv* v);
bool is_important_word(const Cv* v);
// The declarations of a block's raw contents (a Cv whose kids are the items, or null).
Result<DeclVec*> parse_block_declarations(Cv* block);

// --- Value validity ----------------------------------------------------------------------------

// Whether a value is acceptable for a property before anything is stored ({status, valid}).
Result<bool> wert_gueltig(uint32_t id, const Cv* value);
Result<bool> wert_gueltig_text(CssTokens& tokens, const Chain* name, const uint32_t* text, uint64_t len);

// The check the block splitter makes before it files a longhand: wert_gueltig, plus the colour
// properties and the size keywords that the computed style reads.
Result<bool> decl_gueltig(uint32_t id, const Cv* value);

// The item rule of font-size, the paddings and the border widths, which the block splitter also
// applies to each item of the padding and border-width shorthands.
bool has_item_rule(uint32_t id);
bool item_ok(uint32_t id, const Cv* item);

// Strict grid grammar.
Result<bool> grid_linie_streng(const Cv* value);
Result<bool> wert_gueltig_grid_linien(const Cv* value, uint64_t most_parts);
Result<bool> wert_gueltig_grid_kurz(const Cv* value, bool auto_flow_allowed);
Result<bool> wert_gueltig_grid_zeilen(const Cv* value, uint64_t start, uint64_t end);
Result<bool> spurgroesse_streng(const Cv* item);
Result<bool> spurenliste_streng(const Cv* value, const TrackList* list);
uint64_t fn_teile(const Cv* fn, uint64_t arg);

}  // namespace cascade
