// Style sheet objects for scripts: the records behind the CSSOM's CSSStyleSheet, the rule
// operations (cssRules, insertRule, deleteRule) and the rule texts (selectorText, the body,
// cssText). A sheet's rules are parsed from its text on first demand and cached.
//
// The operations take scratch records from the caller (a token record and code-point buffers);
// their contents are overwritten by every call. The rule text passed to insertRule must not be
// the scratch buffer.
#pragma once
#include <cstdint>

#include "css/cv.h"
#include "css/tok.h"
#include "foundation/result.h"

struct Chain;
struct Node;

struct Sheet {
    Chain* quelle;  // source text; null for a sheet without text
    Cv* regeln;     // rule list (kind 48), parsed on first demand; null until then
    Node* owner;    // the style or link element; null for a constructed sheet
    Chain* href;    // a link element's href
    uint8_t konstruiert;
    uint8_t aus;
    uint8_t fremd;
    void* js;  // the wrapper object for scripts
};

namespace cssomjs {

constexpr uint64_t INSERT_SYNTAX_ERROR = 4294967295u;  // not exactly one valid rule
constexpr uint64_t INSERT_INDEX_ERROR = 4294967294u;   // index above the rule count

Result<Sheet*> sheet_neu(Chain* text, Node* owner, Chain* href, uint8_t konstruiert, uint8_t fremd);
inline Chain* sheet_quelle(const Sheet* s) { return s->quelle; }
inline Node* sheet_owner(const Sheet* s) { return s->owner; }
inline Chain* sheet_href_kette(const Sheet* s) { return s->href; }
inline void* sheet_js(const Sheet* s) { return s->js; }
inline uint8_t sheet_konstruiert(const Sheet* s) { return s->konstruiert; }
inline uint8_t sheet_aus(const Sheet* s) { return s->aus; }
inline uint8_t sheet_fremd(const Sheet* s) { return s->fremd; }
inline void sheet_setz_aus(Sheet* s, uint8_t flag) { s->aus = flag; }
void sheet_setz_js(Sheet* s, void* object);
uint64_t sheet_href_len(const Sheet* s);
void sheet_text_setzen(Sheet* s, Chain* text);
void cp_von_chain(const Chain* c, CpBuf& b);
void chain_anhaengen(const Chain* c, CpBuf& b);
int is_stylesheet_link(const Node* n);

// Rules: only at-rules (44) and qualified rules (45) count; error values are passed over.
Result<Cv*> sheet_regeln(Sheet* s, CssTokens& t, CpBuf& scratch);
Result<uint64_t> sheet_regel_zahl(Sheet* s, CssTokens& t, CpBuf& scratch);
Result<Cv*> sheet_regel(Sheet* s, CssTokens& t, CpBuf& scratch, uint64_t index);
Result<uint64_t> sheet_einfuegen(Sheet* s, CssTokens& t, CpBuf& scratch, const CpBuf& text, uint64_t index);
Result<uint8_t> cv_einfuegen_an(Cv* list, Cv* item, uint64_t position);
Result<uint8_t> sheet_loeschen(Sheet* s, CssTokens& t, CpBuf& scratch, uint64_t index);

// Texts. Identifiers and strings are escaped (CSSOM "serialize an identifier" and "serialize a
// string") so that a written rule parses back to the same rule.
void regel_wahlspruch(const Cv* rule, CpBuf& out);
void regel_rumpf(const Cv* rule, CpBuf& out);
void regel_text(const Cv* rule, CpBuf& out, CpBuf& scratch);
void teil_schreiben(const Cv* c, CpBuf& out);
void kinder_schreiben(const Cv* c, CpBuf& out);
void ident_schreiben(const Chain* name, CpBuf& out);
void string_schreiben(const Chain* text, CpBuf& out);

// The page's side of sheets edited from script (cssomjs_om.cpp). An entry of the map of edited
// sheets is the rule list that applies for its owner: the edited rules, or an empty list while the
// sheet is disabled; the list's value holds the source text it was made for, so that an owner
// whose text changed since is styled from its new text.
[[nodiscard]] uint32_t om_eintragen(Sheet* s, CssTokens& t, CpBuf& scratch);
// The rule list that applies for a style element whose text is now `text`; null when the element
// has no entry or its entry was made for another text.
Cv* om_fuer(const Node* owner, const CpBuf& text);

}  // namespace cssomjs
