// The CSS properties scripts reach as properties of a declaration object: 104 camelCase names in
// one string, each also under its dashed name where that differs (backgroundColor and
// background-color; cssFloat and float).
#include "bindings/cssom/cssom.h"

namespace domjs {

namespace {

// The position of a name here is its property index: the accessors are installed with it, and
// style_fn turns it back into a dashed name through css_dashed. Fewer names than CSS_NAME_COUNT
// would leave null entries, which cstr_len cannot read at compile time, so the build stops.
constexpr const char* NAMES[CSS_NAME_COUNT] = {
    "color", "backgroundColor", "background", "width", "height", "minWidth", "maxWidth", "minHeight",
    "maxHeight", "margin", "marginTop", "marginRight", "marginBottom", "marginLeft", "padding", "paddingTop",
    "paddingRight", "paddingBottom", "paddingLeft", "border", "borderWidth", "borderStyle", "borderColor",
    "display", "position", "top", "right", "bottom", "left", "cssFloat", "clear", "overflow", "textAlign",
    "verticalAlign", "whiteSpace", "fontSize", "lineHeight", "zIndex", "opacity", "flexDirection", "flexWrap",
    "flexGrow", "flexShrink", "flexBasis", "justifyContent", "alignItems", "alignSelf", "boxSizing", "order",
    "visibility", "gridTemplateColumns", "gridTemplateRows", "gridTemplateAreas", "gridAutoColumns",
    "gridAutoRows", "gridAutoFlow", "gridColumn", "gridRow", "gridColumnStart", "gridColumnEnd", "gridRowStart",
    "gridRowEnd", "gridArea", "grid", "gap", "rowGap", "columnGap", "gridGap", "justifySelf", "placeItems",
    "placeContent", "placeSelf", "alignContent", "clipPath", "clipRule", "clip", "transitionProperty",
    "transitionDuration", "transitionDelay", "transitionTimingFunction", "transition", "animationName",
    "animationDuration", "animationTimingFunction", "animationDelay", "animationIterationCount",
    "animationDirection", "animationFillMode", "animationPlayState", "animation", "transform", "transformOrigin",
    "willChange", "filter", "backdropFilter", "perspective", "translate", "rotate", "scale", "pointerEvents",
    "boxShadow", "borderRadius", "backgroundImage", "cursor",
};

constexpr uint64_t cstr_len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// The names lie end to end in text with no terminator, so a name is readable only through its off
// and len pair.
struct Table {
    uint8_t text[CSS_NAMES_BYTES];
    uint16_t off[CSS_NAME_COUNT];
    uint8_t len[CSS_NAME_COUNT];
};

// Offsets are running sums of the lengths: color gets offset 0 and length 5, backgroundColor 5 and
// 15, background starts at 20.
constexpr Table make_table() {
    Table t{};
    uint64_t at = 0;
    for (uint64_t i = 0; i < CSS_NAME_COUNT; i++) {
        const uint64_t n = cstr_len(NAMES[i]);
        t.off[i] = uint16_t(at);
        t.len[i] = uint8_t(n);
        // The bound on at keeps the write inside text even when the list outgrows it; the
        // assertion on total_len then rejects the build.
        for (uint64_t k = 0; k < n && at < CSS_NAMES_BYTES; k++) t.text[at++] = uint8_t(NAMES[i][k]);
    }
    return t;
}

constexpr uint64_t total_len() {
    uint64_t n = 0;
    for (const char* s : NAMES) n += cstr_len(s);
    return n;
}
// A name added, dropped or respelled must come with a matching CSS_NAMES_BYTES.
static_assert(total_len() == CSS_NAMES_BYTES, "the name string holds 1,083 bytes");

constexpr Table TABLE = make_table();

bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void css_names(uint8_t out[CSS_NAMES_BYTES]) { mem::mem_copy(out, TABLE.text, CSS_NAMES_BYTES); }
// An index past the table gives offset 0 and length 0, an empty range.
uint64_t css_off(uint64_t i) { return i < CSS_NAME_COUNT ? TABLE.off[i] : 0; }
uint64_t css_len(uint64_t i) { return i < CSS_NAME_COUNT ? TABLE.len[i] : 0; }

// Replaces what out held; an index past the table leaves it empty.
void css_dashed(uint64_t i, CpBuf& out) {
    mem::cp_clear(out);
    if (i >= CSS_NAME_COUNT) return;
    const uint8_t* s = TABLE.text + TABLE.off[i];
    const uint64_t n = TABLE.len[i];
    uint64_t k = 0;
    // The css prefix is dropped and its capital lowered without a dash: cssFloat becomes float,
    // not css-float.
    if (n >= 4 && s[0] == 'c' && s[1] == 's' && s[2] == 's' && is_upper(s[3])) {
        mem::cp_push(out, uint32_t(s[3]) + 32);
        k = 4;
    }
    for (; k < n; k++) {
        if (is_upper(s[k])) {
            mem::cp_push(out, '-');
            mem::cp_push(out, uint32_t(s[k]) + 32);
        } else {
            mem::cp_push(out, s[k]);
        }
    }
}

// Both spellings carry the same index, so they reach the same declaration. The first failing acc
// ends the loop, and accessors installed before it stay.
uint32_t css_props_install(DomHost& h, Realm* realm, JsObj* proto) {
    if (!proto) return STATUS_OK;
    char dashed[64];
    for (uint64_t i = 0; i < CSS_NAME_COUNT; i++) {
        const char* camel = reinterpret_cast<const char*>(TABLE.text + TABLE.off[i]);
        const uint64_t n = TABLE.len[i];
        if (uint32_t st = acc(realm, proto, camel, n, NID_CSS_PROP_GET, NID_CSS_PROP_SET, i)) return st;
        css_dashed(i, h.scratch2);
        // Equal length means the name has no capital, as in color, and a second accessor would
        // only repeat the first.
        if (h.scratch2.len == n || h.scratch2.len > sizeof dashed) continue;
        // Narrowing to char loses nothing, since the names are plain ASCII.
        for (uint64_t k = 0; k < h.scratch2.len; k++) dashed[k] = char(h.scratch2.ptr[k]);
        if (uint32_t st = acc(realm, proto, dashed, h.scratch2.len, NID_CSS_PROP_GET, NID_CSS_PROP_SET, i))
            return st;
    }
    return STATUS_OK;
}

}  // namespace domjs
