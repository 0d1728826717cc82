// The style of elements from script (module domjs): the table of CSS property names that have
// accessors on CSSStyleDeclaration (css_names.cpp), the inline declarations read and written as
// the text of the style attribute (css_decl.cpp), the handler of the declaration object's members
// (css_style.cpp) and the change marks every scripted change ends in (css_marks.cpp).
//
// The style attribute is the only store of inline declarations: every read scans its text with
// the CSS tokenizer, every write builds a whole new text and stores it back. Declarations the
// write does not touch keep their text as written.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

// Fills the DOM dispatcher's style family slot and the style slots of the DOM floor (the
// per-property accessors and the change marks), once per process.
void cssom_bind();

// ---- Property names (css_names.cpp)

constexpr uint64_t CSS_NAME_COUNT = 104;
constexpr uint64_t CSS_NAMES_BYTES = 1083;
constexpr uint64_t NID_CSS_PROP_GET = 40506;
constexpr uint64_t NID_CSS_PROP_SET = 40507;

void css_names(uint8_t out[CSS_NAMES_BYTES]);
uint64_t css_off(uint64_t i);  // i below CSS_NAME_COUNT
uint64_t css_len(uint64_t i);
// The dashed CSS name of entry i into the buffer (emptied first); cssFloat gives float.
void css_dashed(uint64_t i, CpBuf& out);
// The accessors of all entries on the prototype: camelCase names, and the dashed ones where they
// differ.
[[nodiscard]] uint32_t css_props_install(DomHost& h, Realm* realm, JsObj* proto);

// ---- Inline declarations (css_decl.cpp)

// One declaration of a style text, as the scan finds it: offsets into the text.
struct DeclSpan {
    uint64_t start, end;        // the declaration, whitespace trimmed
    uint64_t name_start, name_end;
    uint64_t value_start;       // after the colon, whitespace skipped
    uint64_t value_end;         // before the priority, whitespace trimmed
    uint8_t named;              // an identifier and a colon begin it
    uint8_t match;              // its name is the one asked for
    uint8_t important;          // it ends in !important
    uint8_t open;               // the text ends inside it (a string, url(), comment or block left open)
};

// The largest style text the operations take: a longer one reads as empty, and a write leaves it
// as it is.
constexpr uint64_t STYLE_TEXT_MAX = uint64_t(1) << 24;

uint32_t style_attr_id(DomHost& h);
void attr_to_cp(const Elem* e, uint32_t name, CpBuf& out);
[[nodiscard]] uint32_t set_attr_cp(Elem* e, uint32_t name, const CpBuf& text);
uint8_t is_sp(uint32_t c);
// The name comparison of declarations: custom property names (two hyphens first) exactly, every
// other name with A-Z folded.
uint8_t decl_name_eq(const CpBuf& a, const CpBuf& b);

// The value of the last declaration with the name, its priority (1 important) and whether one
// was found; the status is that of the scan's memory.
struct DeclGot {
    uint32_t status;
    uint8_t found;
    uint8_t important;
};
DeclGot decl_get(CssTokens& t, const CpBuf& text, const CpBuf& name, CpBuf& out);
// out = the text with that declaration set to value (with " !important" when important), in the
// place of the first one of that name, later ones of the name dropped; an empty value removes
// them all. Other declarations keep their text; they are joined by "; ".
[[nodiscard]] uint32_t decl_set(CssTokens& t, const CpBuf& text, const CpBuf& name, const CpBuf& value,
                                uint8_t important, CpBuf& out);
// The names of the declarations as length and item() list them: each name once, in the order of
// its last declaration. count is their number; with an index below it, out holds that name (folded
// as the methods fold names), else out is empty.
struct DeclNames {
    uint32_t status;
    uint64_t count;
};
DeclNames decl_names(CssTokens& t, const CpBuf& text, uint64_t index, CpBuf& out);
// Whether a name can stand as a declaration's name: one identifier token and nothing else.
Result<uint8_t> decl_name_ok(CssTokens& t, const CpBuf& name);
// Whether the value may be written for the property: one run of component values without a
// top-level semicolon or priority, every string, url(), comment and block closed, and for a
// property the cascade knows, a value of its grammar. An empty value is always ok (removal).
Result<uint8_t> setzer_wert_ok(DomHost& h, const CpBuf& name, const CpBuf& value);
// The canonical text of a clip-path or clip value into out; changed 0 for every other property
// and for a value the shape reader does not take.
Result<uint8_t> normalform(DomHost& h, const CpBuf& name, const CpBuf& value, CpBuf& out);

// ---- The declaration object (css_style.cpp)

// The members of CSSStyleDeclaration: 40500-40599.
Result<uint64_t> style_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// ---- Change marks (css_marks.cpp)

// The dirty bits of the page driver in page mode (and whenever no live page is attached): the
// marks of the node and its ancestors, and what the page's selectors make them reach.
void page_mark_style(DomHost& h, Node* e);
void page_mark_text(DomHost& h, Node* n);
void page_mark_children(DomHost& h, Node* n);
void css_mark_style(DomHost& h, Node* e);
void css_mark_text(DomHost& h, Node* n);
void css_mark_children(DomHost& h, Node* n);

}  // namespace domjs
