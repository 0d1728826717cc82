// XML names and namespace marks: the name checks of the DOM factories and attribute methods and
// the namespace table between URIs and the marks element and attribute records carry.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace domjs {

uint8_t xml_name_start(uint32_t c);
uint8_t xml_name_char(uint32_t c);
// Not empty, a name-start code point first and name code points after it (colons allowed).
uint8_t ist_xml_name(const CpBuf& b);
// The mark of a namespace URI (1 HTML, 2 SVG, 3 MathML, 4 XLink, 5 XML, 6 XMLNS), 0 for any other
// text, the empty one included.
uint32_t ns_marke(const CpBuf& b);

// Qualified names (Namespaces in XML): the index of the first colon, or the length without one.
uint64_t qname_teilen(const CpBuf& b);
// [from, to) is not empty, holds no colon, and is a Name.
uint8_t ist_ncname(const CpBuf& b, uint64_t from, uint64_t to);
// An NCName, or two NCNames joined by one colon.
uint8_t ist_qname(const CpBuf& b);

}  // namespace domjs

#include "foundation/result.h"
#include "js/value/val.h"

namespace domjs {

// The namespace URI of a mark as a new string; null for 0 and for marks outside the table.
Result<uint64_t> ns_text(val::Realm* realm, uint32_t mark);
// Throws a DOMException with that name, message and legacy code (a plain Error carrying name and
// code in a realm without the DOM). Status 0 with the throw pending, or the allocation's status.
Result<uint64_t> dom_ex(val::Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t mn, double code);
// The two exceptions of the name checks.
Result<uint64_t> ex_invalid_char(val::Realm* realm);
Result<uint64_t> ex_namespace(val::Realm* realm);

// Validate and extract: the qualified name in b (a QName, else InvalidCharacterError), its prefix
// ending at *colon (b.len when there is none), and a prefix with an empty namespace refused
// (NamespaceError). Answers 1 when the name may be used, 0 with the throw pending.
Result<uint8_t> qname_pruefen(val::Realm* realm, const CpBuf& b, uint8_t ns_empty, uint64_t* colon);
// The same with the namespace rules of the element factories (createElementNS, createDocument):
// besides a prefix needing a namespace, "xml" only with the XML namespace (mark 5) and "xmlns",
// as prefix or whole name, with the XMLNS namespace (mark 6) and it alone.
Result<uint8_t> qname_ns_pruefen(val::Realm* realm, const CpBuf& b, uint32_t mark, uint8_t ns_empty, uint64_t* colon);

}  // namespace domjs
