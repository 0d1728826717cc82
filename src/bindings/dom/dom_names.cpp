#include "bindings/dom/dom_names.h"

#include "bindings/dom/dom.h"

namespace domjs {

// XML 1.0 (fifth edition) NameStartChar and NameChar. Units of a script string are UTF-16 code
// units: a surrogate stands for a code point of the supplementary planes, which are all allowed.
uint8_t xml_name_start(uint32_t c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

uint8_t xml_name_char(uint32_t c) {
    return xml_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

uint8_t ist_xml_name(const CpBuf& b) {
    if (b.len == 0 || !xml_name_start(b.ptr[0])) return 0;
    for (uint64_t i = 1; i < b.len; i++)
        if (!xml_name_char(b.ptr[i])) return 0;
    return 1;
}

uint32_t ns_marke(const CpBuf& b) {
    static const struct {
        const char* uri;
        uint64_t len;
        uint32_t mark;
    } NS[] = {
        {"http://www.w3.org/1999/xhtml", 28, 1},
        {"http://www.w3.org/2000/svg", 26, 2},
        {"http://www.w3.org/1998/Math/MathML", 34, 3},
        {"http://www.w3.org/1999/xlink", 28, 4},
        {"http://www.w3.org/XML/1998/namespace", 36, 5},
        {"http://www.w3.org/2000/xmlns/", 29, 6},
    };
    for (const auto& n : NS)
        if (cp_eq_ascii(b, n.uri, n.len)) return n.mark;
    return 0;
}

}  // namespace domjs
