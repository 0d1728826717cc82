// The installation of the canvas Web APIs into a document's fresh realm: the media host's lists and
// prototypes, CanvasRenderingContext2D, CanvasGradient, ImageData and the canvas element's members.
#include "bindings/canvas/media.h"

namespace mediajs {

namespace {

// Fills the host's garbage-collected lists, then builds the prototypes from constant tables and
// publishes the interface functions on the global object. Names pass through len because the
// registration calls take a pointer and a byte count. The ids in the tables are what media_native
// later receives, so a table row and the dispatcher's ranges have to agree. Helpers return a
// status in which zero is success, and the first failure ends the installation, leaving what was
// already installed in place.
uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

[[nodiscard]] uint32_t new_vec(gc::GcVec** out) {
    // The caller's pointer is written on success alone, so a failed allocation leaves it
    // unchanged.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    *out = v.value;
    return STATUS_OK;
}

// One row for a function property: the name script sees, the native id that the call arrives with,
// and the arity handed to nat.
struct Method {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

// One row for a property with a getter and a setter, which reach the dispatcher as two separate
// native ids.
struct Accessor {
    const char* name;
    uint64_t get;
    uint64_t set;
};

[[nodiscard]] uint32_t methods(Realm* realm, JsObj* o, const Method* m, uint64_t n) {
    // Stops at the first nonzero status, so rows before the failing one stay on the object.
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = nat(realm, o, m[i].name, len(m[i].name), m[i].id, m[i].arity)) return st;
    return STATUS_OK;
}

[[nodiscard]] uint32_t accessors(Realm* realm, JsObj* o, const Accessor* a, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = acc(realm, o, a[i].name, len(a[i].name), a[i].get, a[i].set)) return st;
    return STATUS_OK;
}

// An interface function on the global: not a constructor, its prototype property the given object
// (none for a null one), its string tag on the prototype.
[[nodiscard]] uint32_t iface(Realm* realm, const char* name, uint64_t id, JsObj* proto, bool ctor = false) {
    const uint64_t n = len(name);
    Result<uint64_t> f = interp::make_native(realm, id, ctor ? 2 : 0, reinterpret_cast<const uint8_t*>(name), n);
    if (!f.ok()) return f.status;
    // Without this flag the function is not marked as a constructor; install_media asks for it for
    // ImageData alone.
    if (ctor) val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    uint32_t st = STATUS_OK;
    if (proto) {
        st = put_obj(realm, val::as_obj(f.value), "prototype", 9, val::as_value(proto));
        if (st == STATUS_OK) st = domjs::tostringtag_dom(realm, proto, name, n);
    }
    // The global property comes last, so script cannot find the interface under its name before
    // the prototype and string tag are in place, nor after either of them failed.
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, n, f.value);
    return st;
}

// The ids must lie in the ranges that media_native sends to ctx_fn. A row with an id such as 43110
// would land in stil_fn and act as the textAlign getter.
const Method CTX_METHODS[] = {
    {"fillRect", 43060, 4},         {"clearRect", 43061, 4},         {"strokeRect", 43062, 4},
    {"beginPath", 43063, 0},        {"moveTo", 43064, 2},            {"lineTo", 43065, 2},
    {"closePath", 43066, 0},        {"fill", 43067, 0},              {"stroke", 43068, 0},
    {"arc", 43069, 5},              {"arcTo", 43070, 5},             {"rect", 43071, 4},
    {"bezierCurveTo", 43072, 6},    {"quadraticCurveTo", 43073, 4},  {"ellipse", 43074, 7},
    {"clip", 43075, 0},             {"save", 43080, 0},              {"restore", 43081, 0},
    {"translate", 43082, 2},        {"scale", 43083, 2},             {"rotate", 43084, 1},
    {"transform", 43085, 6},        {"setTransform", 43086, 6},      {"resetTransform", 43087, 0},
    {"fillText", 43140, 3},         {"strokeText", 43141, 3},        {"measureText", 43142, 1},
    {"drawImage", 43143, 3},        {"getImageData", 43144, 4},      {"putImageData", 43145, 3},
    {"createImageData", 43146, 2},  {"createLinearGradient", 43147, 4}, {"createRadialGradient", 43148, 6},
    {"createPattern", 43150, 2},    {"isPointInPath", 43151, 2},     {"setLineDash", 43122, 1},
    {"getLineDash", 43123, 0},
};

// In these rows the setter's id is the getter's plus one, with even getters: lineWidth reads
// through 43104 and writes through 43105. stil_fn switches on the same numbers.
const Accessor CTX_ACCESSORS[] = {
    {"fillStyle", 43100, 43101},  {"strokeStyle", 43102, 43103}, {"lineWidth", 43104, 43105},
    {"globalAlpha", 43106, 43107}, {"font", 43108, 43109},       {"textAlign", 43110, 43111},
    {"textBaseline", 43112, 43113}, {"lineCap", 43114, 43115},   {"lineJoin", 43116, 43117},
    {"miterLimit", 43118, 43119}, {"globalCompositeOperation", 43120, 43121},
    {"lineDashOffset", 43124, 43125},
};

// The lengths of this table and the next are written as 2 where install_media uses them, so a new
// row needs that count changed too.
const Method CANVAS_METHODS[] = {{"getContext", NID_GET_CONTEXT, 1}, {"toDataURL", NID_TO_DATA_URL, 0}};
const Accessor CANVAS_ACCESSORS[] = {{"width", NID_CANVAS_WIDTH_GET, NID_CANVAS_WIDTH_SET},
                                     {"height", NID_CANVAS_HEIGHT_GET, NID_CANVAS_HEIGHT_SET}};

}  // namespace

uint32_t install_media(Medienwirt& m, domjs::DomHost& host, void* netz, Realm* realm) {
    (void)netz;
    // This test comes before any change to the host, because iface needs the global object to
    // publish its functions.
    if (!realm || !realm->global) return STATUS_NO_MEMORY;
    m.host = &host;
    uint32_t st;
    // The chain stops at the first list that cannot be made and returns its status. protos has to
    // exist before the loop below pushes into it.
    if ((st = new_vec(&m.protos)) || (st = new_vec(&m.bilder)) || (st = new_vec(&m.leinwaende)) ||
        (st = new_vec(&m.verlaeufe)) || (st = new_vec(&m.anschluesse)) || (st = new_vec(&m.laeufer)))
        return st;
    // Prototypes are pushed in index order, so the MP_ constants double as positions in the list
    // and proto_at(m, MP_CONTEXT) finds the right one. Their own prototype is the realm's
    // Object.prototype.
    for (uint64_t i = 0; i < MP_COUNT; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if (gc::vec_push_ref(m.protos, p.value) != STATUS_OK) return STATUS_NO_MEMORY;
    }
    JsObj* cx = proto_at(m, MP_CONTEXT);
    // The count comes from sizeof, so rows added to these tables are picked up without further
    // edits.
    if ((st = methods(realm, cx, CTX_METHODS, sizeof CTX_METHODS / sizeof CTX_METHODS[0])) ||
        (st = accessors(realm, cx, CTX_ACCESSORS, sizeof CTX_ACCESSORS / sizeof CTX_ACCESSORS[0])) ||
        (st = iface(realm, "CanvasRenderingContext2D", NID_GET_CONTEXT, cx)))
        return st;
    JsObj* gr = proto_at(m, MP_GRADIENT);
    if ((st = nat(realm, gr, "addColorStop", 12, NID_ADD_COLOR_STOP, 2)) ||
        (st = iface(realm, "CanvasGradient", NID_ADD_COLOR_STOP, gr)))
        return st;
    if ((st = iface(realm, "ImageData", NID_IMAGE_DATA, proto_at(m, MP_IMAGE_DATA), true))) return st;
    // The canvas element's members go on HTMLElement.prototype, where the receiver checks decide
    // which elements they serve; the prelude moves them to HTMLCanvasElement.prototype, whose
    // interface object the DOM bindings made.
    JsObj* hp = domjs::host_proto(host, 11);
    // When the host has no such prototype, the canvas members are left out and the installation
    // still succeeds.
    if (hp && ((st = methods(realm, hp, CANVAS_METHODS, 2)) || (st = accessors(realm, hp, CANVAS_ACCESSORS, 2))))
        return st;
    return STATUS_OK;
}

}  // namespace mediajs
