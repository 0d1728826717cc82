// Element and document properties (module domjs): the property handler behind the node, element
// and document natives of 40100-40299 that the DOM dispatcher leaves to its property family, and
// its branches: document properties, geometry, tree navigation and content, content setters and
// reflected attributes, form controls, constraint validation, dialog and details, media elements,
// images and script elements.
//
// Files: el_prop.cpp (the handler: receiver, identity, the routing to the branches and the binding
// of the families), el_doc.cpp, el_geo.cpp, el_tree.cpp, el_set.cpp, el_form.cpp, el_valid.cpp,
// el_dialog.cpp, el_media.cpp, el_img.cpp (one branch each).
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

inline Result<uint64_t> el_undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Fills the DOM dispatcher's property and media family slots, once per process; the events
// module's channel, bound after it, passes on to it what it does not answer.
void elements_bind();

// The lenient switch ("--lenient="), on at start-up: the shell turns it off when the switch's value
// begins with "0".
void c074_lenient(uint8_t on);
// The lenient setter fallback: when this is an object (no DOM object) whose prototype chain holds,
// within 64 objects, the accessor whose setter is the native being called, the first argument
// becomes this's own data property under the accessor's name; 1 when it did.
Result<uint8_t> inherited_set(Realm* realm, uint64_t this_v, Args* args);

// The property family: every id of 40100-40299 the DOM dispatcher does not answer itself.
Result<uint64_t> el_prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// The branches. Each takes the node behind this (null when the branch resolves the receiver
// itself or needs none), the this value and the arguments, and answers undefined for an id of its
// range it does not serve.
Result<uint64_t> doc_prop_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> geo_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> tree_prop_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> content_set_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> form_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> valid_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> dialog_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
Result<uint64_t> img_script_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args);
// The media family (40320-40339): resolves its receiver itself.
Result<uint64_t> med_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

}  // namespace domjs
