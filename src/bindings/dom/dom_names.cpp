/*
 * Checks XML names and qualified names, translates namespace URIs to small marks and back, and
 * throws the DOM exceptions for names that fail. The character tests serve ist_xml_name and
 * ist_ncname, and ist_qname applies the latter to the parts around the first colon.
 * qname_ns_pruefen starts with qname_pruefen and adds the rules for "xml" and "xmlns". Both return
 * 1 for a good name and 0 for a refused one, so callers must look at the value as well as the
 * status.
 */
#include "bindings/dom/dom_names.h"

#include "bindings/dom/dom.h"

namespace domjs {

// XML 1.0 (fifth edition) NameStartChar and NameChar. Units of a script string are UTF-16 code
// units: a surrogate stands for a code point of the supplementary planes, which are all allowed.
uint8_t xml_name_start(uint32_t c) {
    // The colon is accepted because an XML Name may hold one; ist_ncname rules it out on its own.
    // The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs.
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

uint8_t xml_name_char(uint32_t c) {
    // Digits, '-' and '.' are allowed only after the first unit: "a1" is a name, "1a" is not.
    return xml_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

uint8_t ist_xml_name(const CpBuf& b) {
    if (b.len == 0 || !xml_name_start(b.ptr[0])) return 0;
    for (uint64_t i = 1; i < b.len; i++)
        if (!xml_name_char(b.ptr[i])) return 0;
    return 1;
}

// The marks are also the indexes into NS_URIS, so both tables must change together. 0 means an
// unlisted URI as well as an empty one; where that matters, ns_empty is passed separately.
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

uint64_t qname_teilen(const CpBuf& b) {
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] == ':') return i;
    return b.len;
}

uint8_t ist_ncname(const CpBuf& b, uint64_t from, uint64_t to) {
    // The bounds are tested before the first read. An empty part fails, so ist_qname refuses ":a"
    // and "a:".
    if (to > b.len || from >= to || b.ptr[from] == ':' || !xml_name_start(b.ptr[from])) return 0;
    for (uint64_t i = from + 1; i < to; i++)
        if (b.ptr[i] == ':' || !xml_name_char(b.ptr[i])) return 0;
    return 1;
}

uint8_t ist_qname(const CpBuf& b) {
    const uint64_t c = qname_teilen(b);
    if (c == b.len) return ist_ncname(b, 0, b.len);
    // A second colon lands in the local part and fails there, as in "a:b:c".
    return ist_ncname(b, 0, c) && ist_ncname(b, c + 1, b.len);
}

namespace {

const char* const NS_URIS[7] = {
    nullptr,
    "http://www.w3.org/1999/xhtml",
    "http://www.w3.org/2000/svg",
    "http://www.w3.org/1998/Math/MathML",
    "http://www.w3.org/1999/xlink",
    "http://www.w3.org/XML/1998/namespace",
    "http://www.w3.org/2000/xmlns/",
};

uint64_t cstr_len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

}  // namespace

Result<uint64_t> ns_text(val::Realm* realm, uint32_t mark) {
    // Keeps the null entry at index 0 and anything past the table from being read.
    if (mark == 0 || mark > 6) return {STATUS_OK, val::realm_null(realm)};
    return ascii_js(realm, NS_URIS[mark], cstr_len(NS_URIS[mark]));
}

// Throws in one of two forms: where de_proto answers, the error comes from dom_exc_named;
// otherwise a TypeError is given the DOM name and code as properties. nn and mn are the lengths of
// name and msg and must match them.
Result<uint64_t> dom_ex(val::Realm* realm, const char* name, uint64_t nn, const char* msg, uint64_t mn, double code) {
    if (de_proto(realm)) {
        Result<uint64_t> e = dom_exc_named(realm, name, nn, msg, mn);
        if (!e.ok()) return e;
        // A negative code leaves the code property unset in this branch.
        if (JsObj* o = val::as_obj(e.value); o && code >= 0) {
            const uint32_t st = put_num(realm, o, "code", 4, code);
            if (st != STATUS_OK) return {st, 0};
        }
        return {STATUS_OK, interp::throw_value(realm, e.value)};
    }
    Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, msg, mn);
    if (!e.ok()) return e;
    JsObj* o = val::as_obj(e.value);
    Result<uint64_t> s = ascii_js(realm, name, nn);
    if (!s.ok()) return s;
    uint32_t st = put_obj(realm, o, "name", 4, s.value);
    if (st == STATUS_OK) st = put_num(realm, o, "code", 4, code);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, interp::throw_value(realm, e.value)};
}

Result<uint64_t> ex_invalid_char(val::Realm* realm) {
    return dom_ex(realm, "InvalidCharacterError", 21, "the name is not a valid name", 28, 5);
}

Result<uint64_t> ex_namespace(val::Realm* realm) {
    return dom_ex(realm, "NamespaceError", 14, "namespace and prefix do not match", 33, 14);
}

Result<uint8_t> qname_pruefen(val::Realm* realm, const CpBuf& b, uint8_t ns_empty, uint64_t* colon) {
    *colon = qname_teilen(b);
    // The form of the name is judged before the namespace, so "a:" without a namespace gives
    // InvalidCharacterError. colon is already written by then, and equals b.len when there is
    // none.
    if (!ist_qname(b)) {
        Result<uint64_t> e = ex_invalid_char(realm);
        return {e.status, 0};
    }
    if (*colon != b.len && ns_empty) {
        Result<uint64_t> e = ex_namespace(realm);
        return {e.status, 0};
    }
    return {STATUS_OK, 1};
}

Result<uint8_t> qname_ns_pruefen(val::Realm* realm, const CpBuf& b, uint32_t mark, uint8_t ns_empty, uint64_t* colon) {
    Result<uint8_t> ok = qname_pruefen(realm, b, ns_empty, colon);
    if (!ok.ok() || !ok.value) return ok;
    auto part_is = [&](uint64_t from, uint64_t to, const char* text) {
        const uint64_t n = cstr_len(text);
        if (to - from != n) return false;
        for (uint64_t i = 0; i < n; i++)
            if (b.ptr[from + i] != uint32_t(uint8_t(text[i]))) return false;
        return true;
    };
    const bool prefixed = *colon < b.len;
    const bool xml_bad = prefixed && part_is(0, *colon, "xml") && mark != node::NS_XML;
    const bool xmlns = prefixed ? part_is(0, *colon, "xmlns") : part_is(0, b.len, "xmlns");
    // "xml:lang" needs the XML mark. For xmlns the comparison works both ways: "xmlns:a" without
    // the XMLNS mark is refused, and so is "a:b" with it.
    if (xml_bad || xmlns != (mark == node::NS_XMLNS)) {
        Result<uint64_t> e = ex_namespace(realm);
        return {e.status, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace domjs
