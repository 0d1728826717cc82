// Foreign element and attribute name adjustments as name ids of one `Names` table.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"

// Holds the adjustment lists as parallel arrays of name ids, each group with its own count, plus
// the ids of some single names the rules compare against. The same index in two arrays of a group
// belongs to one entry. Call adjust_new, then adjust_init with the Names table whose ids will be
// looked up; after that the structure is only read. The arrays have fixed sizes with some room to
// spare, and adjust_init does not check them against the list lengths.
struct ForeignAdjust {
    // 37 of the 48 places are used; the pair count in foreign_data.h must not grow past the array.
    uint32_t svg_tags_lower[48];
    uint32_t svg_tags_mixed[48];
    uint64_t svg_tag_count;
    uint32_t svg_attrs_lower[72];
    uint32_t svg_attrs_mixed[72];
    uint64_t svg_attr_count;
    uint32_t math_attrs_lower[8];
    uint32_t math_attrs_mixed[8];
    uint64_t math_attr_count;
    uint32_t foreign_attr_names[16];
    // 0 means the attribute has no prefix.
    uint32_t foreign_attr_prefixes[16];
    uint32_t foreign_attr_locals[16];
    uint32_t foreign_attr_ns[16];
    uint64_t foreign_attr_count;
    uint32_t encoding, color, face, size, sub, sup, var, span, text_html, xhtml_xml, mglyph, malignmark;
    // Set last, after all lists are filled.
    uint8_t ready;
};

namespace foreign {

void adjust_new(ForeignAdjust& a);
// Returns false when a list could not be turned into ids; the lookups should be used only after
// true.
[[nodiscard]] bool adjust_init(ForeignAdjust& a, Names& names);
inline uint8_t adjust_ready(const ForeignAdjust& a) { return a.ready; }
uint32_t word_id(Names& names, const Buf& b, uint64_t index);
[[nodiscard]] bool pairs_read(Names& names, const Buf& b, uint32_t* lower, uint32_t* mixed, uint64_t count);
uint32_t digits_read(const Names& names, uint32_t id);
uint32_t svg_tag_fix(const ForeignAdjust& a, uint32_t id);
uint32_t svg_attr_fix(const ForeignAdjust& a, uint32_t id);
uint32_t math_attr_fix(const ForeignAdjust& a, uint32_t id);
uint32_t svg_tag_low(const ForeignAdjust& a, uint32_t id);
int64_t foreign_attr_find(const ForeignAdjust& a, uint32_t id);
// This and the next two index directly without a check, so a -1 from foreign_attr_find has to be
// sorted out first.
inline uint32_t foreign_attr_prefix(const ForeignAdjust& a, int64_t i) { return a.foreign_attr_prefixes[i]; }
inline uint32_t foreign_attr_local(const ForeignAdjust& a, int64_t i) { return a.foreign_attr_locals[i]; }
inline uint32_t foreign_attr_ns(const ForeignAdjust& a, int64_t i) { return a.foreign_attr_ns[i]; }
inline uint32_t a_encoding(const ForeignAdjust& a) { return a.encoding; }
inline uint32_t a_color(const ForeignAdjust& a) { return a.color; }
inline uint32_t a_face(const ForeignAdjust& a) { return a.face; }
inline uint32_t a_size(const ForeignAdjust& a) { return a.size; }
inline uint32_t a_sub(const ForeignAdjust& a) { return a.sub; }
inline uint32_t a_sup(const ForeignAdjust& a) { return a.sup; }
inline uint32_t a_var(const ForeignAdjust& a) { return a.var; }
inline uint32_t a_span(const ForeignAdjust& a) { return a.span; }
inline uint32_t a_text_html(const ForeignAdjust& a) { return a.text_html; }
inline uint32_t a_xhtml_xml(const ForeignAdjust& a) { return a.xhtml_xml; }
inline uint32_t a_mglyph(const ForeignAdjust& a) { return a.mglyph; }
inline uint32_t a_malignmark(const ForeignAdjust& a) { return a.malignmark; }

}  // namespace foreign
