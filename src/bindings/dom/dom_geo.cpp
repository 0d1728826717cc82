// Geometry reads of page scripts: getBoundingClientRect over the layout that the geometry mode
// keeps up to date (the shell's page, else the host's live copy).
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_kanal.h"
#include "layout/box.h"
#include "page/live.h"
#include "page/page.h"

namespace domjs {

Box* geo_box_of(DomHost& h, Node* n) {
    if (geo_page_mode()) return page::page_dokument() == h.main_document ? live::box_find(n, page::page_wurzel()) : nullptr;
    return live::live_box_of(static_cast<LiveCtx*>(h.live_page), n);
}

Result<uint64_t> bounding_rect(DomHost& h, Realm* realm, Node* n) {
    live_ready(h);
    double x = 0, y = 0, w = 0, hh = 0;
    if (const Box* b = geo_box_of(h, n)) {
        x = b->x;
        y = b->y;
        w = b->w;
        hh = b->h;
    }
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const struct {
        const char* name;
        uint64_t n;
        double v;
    } fields[] = {{"x", 1, x},          {"y", 1, y},           {"width", 5, w},        {"height", 6, hh},
                  {"top", 3, y},        {"right", 5, x + w},   {"bottom", 6, y + hh},  {"left", 4, x}};
    for (const auto& f : fields)
        if (const uint32_t st = put_num(realm, o.value, f.name, f.n, f.v); st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

}  // namespace domjs
