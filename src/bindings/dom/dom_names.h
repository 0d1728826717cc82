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

}  // namespace domjs
