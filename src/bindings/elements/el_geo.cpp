// Element geometry: the offset, client and scroll properties and getClientRects, read from the
// border box of the element's first layout box after the layout is brought up to date for the
// geometry mode. Nothing scrolls: the scroll offsets are 0 and their setters change nothing.
// Hit testing (elementFromPoint) and the input script's report channel live with the events
// module's channel, in front of this branch.
#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/elements.h"
#include "layout/box.h"
#include "page/live.h"

namespace domjs {

namespace {

constexpr uint64_t NID_OFFSET_HEIGHT = 40181;
constexpr uint64_t NID_OFFSET_TOP = 40182;
constexpr uint64_t NID_OFFSET_LEFT = 40183;
constexpr uint64_t NID_OFFSET_PARENT = 40184;
constexpr uint64_t NID_CLIENT_WIDTH = 40185;
constexpr uint64_t NID_CLIENT_HEIGHT = 40186;
constexpr uint64_t NID_CLIENT_TOP = 40187;
constexpr uint64_t NID_CLIENT_LEFT = 40188;
constexpr uint64_t NID_SCROLL_WIDTH = 40189;
constexpr uint64_t NID_SCROLL_HEIGHT = 40190;
constexpr uint64_t NID_SCROLL_TOP = 40191;
constexpr uint64_t NID_SCROLL_LEFT = 40192;
constexpr uint64_t NID_SCROLL_TOP_SET = 40193;
constexpr uint64_t NID_SCROLL_LEFT_SET = 40194;
constexpr uint64_t NID_GET_CLIENT_RECTS = 40195;
constexpr uint64_t NID_OFFSET_WIDTH = 40197;

// Steps up the parent links before a walk gives up.
constexpr uint64_t PARENT_STEPS = 100000;

bool geo_read(uint64_t id) { return (id >= NID_OFFSET_HEIGHT && id <= NID_GET_CLIENT_RECTS) || id == NID_OFFSET_WIDTH; }

Result<uint64_t> num(Realm* realm, double d) { return val::realm_num(realm, d); }

// The nearest ancestor element, by the parent links alone.
Result<uint64_t> offset_parent(DomHost& h, Realm* realm, Node* e) {
    Node* p = e->parent;
    for (uint64_t steps = 0; p && steps < PARENT_STEPS; steps++, p = p->parent)
        if (p->kind == node::KIND_ELEM) return wrap_node(h, realm, p);
    return {STATUS_OK, val::realm_null(realm)};
}

// The element is the root element of the page's document, whose client area is the viewport.
bool is_page_root(const DomHost& h, const Node* e) {
    if (!h.main_document || !h.live_page) return false;
    for (const Node* c = h.main_document->first_child; c; c = c->next_sibling)
        if (c->kind == node::KIND_ELEM) return c == e;
    return false;
}

// One plain rectangle object (not enumerable members), or none for a box of no extent.
Result<uint64_t> client_rects(Realm* realm, double x, double y, double w, double hh) {
    if (!(w > 0 || hh > 0)) {
        Result<JsObj*> a = val::array_new(realm);
        if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, val::as_value(a.value)};
    }
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const struct {
        const char* name;
        uint64_t n;
        double v;
    } fields[] = {{"x", 1, x},   {"y", 1, y},         {"width", 5, w},        {"height", 6, hh},
                  {"top", 3, y}, {"right", 5, x + w}, {"bottom", 6, y + hh}, {"left", 4, x}};
    for (const auto& f : fields)
        if (const uint32_t st = put_num(realm, o.value, f.name, f.n, f.v); st != STATUS_OK) return {st, 0};
    const uint64_t one = val::as_value(o.value);
    Result<JsObj*> a = val::array_new_from(realm, &one, 1, 1);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

}  // namespace

Result<uint64_t> geo_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    (void)args;
    if (!geo_read(id)) return el_undef(realm);
    live_ready(h);
    if (!n || n->kind != node::KIND_ELEM) return el_undef(realm);
    double x = 0, y = 0, w = 0, hh = 0;
    if (const Box* b = geo_box_of(h, n)) {
        x = b->x;
        y = b->y;
        w = b->w;
        hh = b->h;
    }
    switch (id) {
        case NID_CLIENT_WIDTH:
        case NID_CLIENT_HEIGHT:
            if (is_page_root(h, n)) {
                const LiveCtx* live = static_cast<const LiveCtx*>(h.live_page);
                return num(realm, id == NID_CLIENT_WIDTH ? live::live_vw(live) : live::live_vh(live));
            }
            return num(realm, id == NID_CLIENT_WIDTH ? w : hh);
        case NID_OFFSET_WIDTH:
        case NID_SCROLL_WIDTH: return num(realm, w);
        case NID_OFFSET_HEIGHT:
        case NID_SCROLL_HEIGHT: return num(realm, hh);
        case NID_OFFSET_TOP: return num(realm, y);
        case NID_OFFSET_LEFT: return num(realm, x);
        case NID_OFFSET_PARENT: return offset_parent(h, realm, n);
        case NID_CLIENT_TOP:
        case NID_CLIENT_LEFT:
        case NID_SCROLL_TOP:
        case NID_SCROLL_LEFT: return num(realm, 0);
        case NID_GET_CLIENT_RECTS: return client_rects(realm, x, y, w, hh);
        default: return el_undef(realm);  // the scroll setters: nothing scrolls
    }
}

}  // namespace domjs
