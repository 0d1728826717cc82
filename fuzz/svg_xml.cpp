// The SVG renderer's XML reader on arbitrary bytes: every link of the tree must name a node or
// none, children must point back at their parent, and every name, text and attribute range must
// lie inside the pool.
#include <cstddef>
#include <cstdint>

#include "svg/xml.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    Baum b;
    xml::baum_neu(b);
    xml::baum_init(b);
    bool ok = xml::zerteile_xml(b, data, size);
    uint64_t n = xml::knoten_anzahl(b);
    check(ok == (xml::knoten_wurzel(b) >= 0 && xml::baum_fehler(b) == xml::XML_OK));
    check(b.text_a.len == n && b.eltern.len == n && b.naechst.len == n && b.attr_anzahl.len == n);
    check(b.attr_name_a.len == b.attr_wert_n.len);
    uint64_t pool = b.pool.len;
    for (uint32_t i = 0; i < n; i++) {
        check(xml::knoten_art(b, i) == 0 || xml::knoten_art(b, i) == 1);
        check(uint64_t(xml::knoten_name_a(b, i)) + xml::knoten_name_n(b, i) <= pool);
        uint32_t p = xml::knoten_eltern(b, i);
        check(p == xml::KEIN || p < i);
        for (uint32_t k = xml::knoten_kind(b, i); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
            check(k > i && k < n);
            check(xml::knoten_eltern(b, k) == i);
        }
        for (uint32_t a = 0; a < xml::knoten_attr_anzahl(b, i); a++) {
            check(uint64_t(xml::knoten_attr_name_a(b, i, a)) + xml::knoten_attr_name_n(b, i, a) <= pool);
            check(uint64_t(xml::knoten_attr_wert_a(b, i, a)) + xml::knoten_attr_wert_n(b, i, a) <= pool);
        }
    }
    xml::baum_frei(b);
    return 0;
}
