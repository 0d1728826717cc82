// Form controls (el_form.cpp): the element-kind tests the form, validation, dialog and script
// element branches share, the input type, the control value, and the attribute changes of the
// control properties. A control keeps no state of its own: every property reads and writes the
// element's content attributes (a textarea's value is its text).
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

// Bounds of the walks up the parent links and over a subtree.
constexpr uint64_t PARENT_STEPS = 100000;
constexpr uint64_t SUBTREE_STEPS = 2000000;
// Above this a length limit is out of the range of its reflected long and sets no limit.
constexpr int64_t LIMIT_MAX = 2147483647;

// The name's id in the host's name table, interning it; 0 without a table or when it cannot grow.
uint32_t tag_id(DomHost& h, const char* name, uint64_t n);
// An HTML element with that local name; false for a null node.
uint8_t ist_tag(DomHost& h, const Node* n, const char* name, uint64_t len);
uint8_t ist_script(DomHost& h, const Node* n);
// input, textarea, select or button.
uint8_t ist_steuerelement(DomHost& h, const Node* n);
// Some ancestor is an HTML datalist.
uint8_t in_datalist(DomHost& h, const Node* n);
// Some ancestor is an HTML fieldset with the attribute "disabled".
uint8_t erbt_disabled(DomHost& h, const Node* n);
// The element has the attribute (no namespace).
uint8_t hat_attr(DomHost& h, const Elem* e, const char* name, uint64_t n);
// The attribute's text into b (emptied first); 0 when the attribute is absent.
uint8_t attr_text(DomHost& h, const Elem* e, const char* name, uint64_t n, CpBuf& b);
// The input type: the "type" attribute with A-Z lowered, "text" when absent or empty.
void input_typ(DomHost& h, const Elem* e, CpBuf& b);
// b holds exactly these bytes as units.
uint8_t cp_ist(const CpBuf& b, const char* bytes, uint64_t n);
// hidden, reset or button.
uint8_t typ_ausgenommen(const CpBuf& b);
// The control value into b (emptied first): a textarea's text, else the "value" attribute's text.
[[nodiscard]] Flag steuer_wert(DomHost& h, Node* n, CpBuf& b);
// The digits-only text of the attribute as a number: -1 when absent, not all digits, empty or
// above LIMIT_MAX.
int64_t attr_zahl_von(DomHost& h, const Elem* e, const char* name, uint64_t n);
// The per-object store of a control property reached on an element that is no control.
Result<uint64_t> eigen_wert(DomHost& h, Realm* realm, uint64_t this_v, uint64_t id, Args* args);

// Attribute changes as the attribute methods make them: the mutation record, the follow-up slot
// (handlers, custom elements) and the style mark. The text is taken from the string value s
// after the old value is read, so s may come from any conversion.
[[nodiscard]] uint32_t attr_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t s);
[[nodiscard]] uint32_t attr_leer_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name);
[[nodiscard]] uint32_t attr_entfernen(DomHost& h, Realm* realm, Elem* e, uint32_t name);

// Radio button groups: the inputs of type radio in one tree with the same form owner (the
// nearest form ancestor) and the same non-empty name. The walk over the tree is bounded.
struct RadioStand {
    uint8_t required;  // some member, e included, has "required"
    uint8_t checked;   // some member, e included, has "checked"
};
uint8_t ist_radio(DomHost& h, const Node* n);
RadioStand radio_stand(DomHost& h, Elem* e);
// Removes "checked" from the other members of e's group (e was just checked).
[[nodiscard]] uint32_t radio_andere_aus(DomHost& h, Realm* realm, Elem* e);

// ---- Validation (el_valid.cpp) ----
// The controls and fieldset, output, object and form.
uint8_t has_validity_idl(DomHost& h, const Node* n);
// A candidate for constraint validation: a control not barred by "disabled" (its own or a
// fieldset's), a datalist ancestor, "readonly" or its type.
uint8_t will_validate(DomHost& h, Node* n);
[[nodiscard]] Flag fehlt_wert(DomHost& h, Node* n);
Result<int64_t> wert_laenge(DomHost& h, Node* n);
// The "maxlength" (max 1) or "minlength" (max 0) limit, or -1 for none.
int64_t attr_zahl(DomHost& h, const Elem* e, uint8_t max);
[[nodiscard]] Flag ist_gueltig(DomHost& h, Node* n);

}  // namespace domjs
