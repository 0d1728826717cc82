// Canvas elements: getContext with its canvas slots, the width and height of elements that have a
// size, toDataURL, and the lookups from a context object to its slot.
#include "bindings/canvas/cvreg.h"
#include "bindings/canvas/media.h"
#include "foundation/names.h"
#include "image/png.h"

namespace mediajs {

namespace {

// 0 means that the type has not been registered yet; leinwand_type fills it in on first use.
uint32_t g_leinwand_type = 0;

uint32_t name_id(const Medienwirt& m, const char* s, uint64_t n) {
    // Without a name table the answer is 0, which is_html and the attribute lookups treat as no
    // name.
    if (!m.host || !m.host->name_table) return 0;
    return names::names_of_bytes(*m.host->name_table, reinterpret_cast<const uint8_t*>(s), n);
}

bool is_html(const Node* n, uint32_t id) {
    const Elem* e = node::node_as_elem(n);
    // The test for id 0 keeps a failed name lookup from matching an element. The namespace is
    // compared too, so an element of the same name outside HTML does not count.
    return e && id != 0 && e->ns == node::NS_HTML && e->name == id;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Makes the slot's surface at the size and its drawing state on it; false when either fails (the
// surface is then released).
bool slot_bauen(Medienwirt& m, uint64_t slot, const Elem* e, uint64_t w, uint64_t h) {
    // The slot's former surface and state have to be released before this call, as canvas_attr
    // does; no such call is made here. The belegt entry is left to the caller as well, which sets
    // or clears it by the result.
    Canvas& c = m.canvas[slot];
    canvas::canvas_new(c);
    // A new surface comes zeroed: fully transparent.
    if (!canvas::canvas_init(c, int64_t(w), int64_t(h))) return false;
    cvreg::cvreg_register(e, &c);
    ctx::ctx_neu(m.ctx[slot]);
    if (!ctx::ctx_init(m.ctx[slot], c)) {
        canvas::canvas_free(c);
        return false;
    }
    if (m.fonts) ctx::ctx_setze_schrift(m.ctx[slot], m.fonts);
    return true;
}

Leinwand* lw_at(const Medienwirt& m, uint64_t i) { return gc::vec_get_ref<Leinwand>(m.leinwaende, i); }

// Finds the record of an element by a linear search. With in_use false it also returns a record
// whose surface was lost, so getContext can hand out the same object again; callers that need
// pixels pass true.
Leinwand* lw_of_elem(const Medienwirt& m, const Elem* e, bool in_use) {
    const uint64_t n = m.leinwaende ? gc::vec_len(m.leinwaende) : 0;
    for (uint64_t i = 0; i < n; i++) {
        Leinwand* lw = lw_at(m, i);
        if (lw && lw->element == e && (!in_use || (lw->slot >= 0 && m.belegt[lw->slot]))) return lw;
    }
    return nullptr;
}

// The plain product relies on the sides coming from leinwand_masse, which gives the defaults or
// values below SIDE_LIMIT.
bool pixels_ok(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w * h <= PIXELS_MAX; }

// The pixels of the surfaces in use, leaving out one slot (-1: none).
uint64_t pixels_in_use(const Medienwirt& m, int64_t except) {
    // canvas_attr leaves out the slot it is resizing, because that surface is freed before its
    // successor is made. getcontext adds a surface and so counts the ones already there in full.
    uint64_t n = 0;
    for (uint64_t i = 0; i < SLOTS; i++)
        if (m.belegt[i] && int64_t(i) != except) n += uint64_t(m.canvas[i].width) * uint64_t(m.canvas[i].height);
    return n;
}

void base64_append(Buf& out, const uint8_t* p, uint64_t n) {
    static const char T[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint64_t i = 0; i < n; i += 3) {
        // Bytes missing from the last group count as 0 and show as '=' in the output. The single
        // byte 0x4D gives the indices 19 and 16, written as "TQ==".
        const uint32_t b0 = p[i], b1 = i + 1 < n ? p[i + 1] : 0, b2 = i + 2 < n ? p[i + 2] : 0;
        const uint32_t w = b0 << 16 | b1 << 8 | b2;
        mem::buf_push(out, uint8_t(T[w >> 18 & 63]));
        mem::buf_push(out, uint8_t(T[w >> 12 & 63]));
        mem::buf_push(out, i + 1 < n ? uint8_t(T[w >> 6 & 63]) : uint8_t('='));
        mem::buf_push(out, i + 2 < n ? uint8_t(T[w & 63]) : uint8_t('='));
    }
}

Result<uint64_t> ascii_string(Realm* realm, const uint8_t* p, uint64_t n) {
    return domjs::ascii_js(realm, reinterpret_cast<const char*>(p), n);
}

}  // namespace

uint32_t leinwand_type() {
    // The two reference bits have the collector trace the first two reference positions of a
    // Leinwand, so its layout and this mask must change together. A result of 0 means that
    // registration failed, which getcontext reports as lack of memory.
    if (g_leinwand_type == 0)
        g_leinwand_type =
            gc::type_new({"Leinwand", sizeof(Leinwand), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_leinwand_type;
}

Leinwand* leinwand_of(uint64_t v, const Medienwirt& m) {
    JsObj* o = val::as_obj(v);
    if (!o || !val::obj_is_full(o) || !m.leinwaende) return nullptr;
    // The node field holds the record's index, set by getcontext. Other objects may hold a number
    // there too, so the index is checked against the list and the record must point back at this
    // very object.
    const uint64_t i = val::full(o)->node;
    if (i >= gc::vec_len(m.leinwaende)) return nullptr;
    Leinwand* lw = lw_at(m, i);
    return lw && lw->object == o ? lw : nullptr;
}

Ctx2D* ctx_of_val(uint64_t v, Medienwirt& m) {
    Leinwand* lw = leinwand_of(v, m);
    // A context whose surface could not be made again after a resize still has its record but no
    // slot in use. It yields null here, and ctx_fn then throws a TypeError.
    if (!lw || lw->slot < 0 || uint64_t(lw->slot) >= SLOTS || !m.belegt[lw->slot]) return nullptr;
    return &m.ctx[lw->slot];
}

int64_t slot_of_ctx(const Medienwirt& m, const Ctx2D* c) {
    // Contexts live in the fixed array m.ctx, so the position of the pointer is the slot:
    // &m.ctx[2] gives 2, and a pointer outside the array gives -1.
    if (c < &m.ctx[0] || c >= &m.ctx[SLOTS]) return -1;
    return int64_t(c - &m.ctx[0]);
}

bool ist_canvas(const Medienwirt& m, const Node* n) { return is_html(n, name_id(m, "canvas", 6)); }

bool hat_masse(const Medienwirt& m, const Node* n) {
    static const char* const SIZED[] = {"canvas", "img", "video", "embed", "object"};
    for (const char* s : SIZED)
        if (is_html(n, name_id(m, s, __builtin_strlen(s)))) return true;
    // An input element has a size only as an image button, so its type attribute decides. The cast
    // below is allowed because is_html has already established that the node is an element.
    if (!is_html(n, name_id(m, "input", 5))) return false;
    const uint32_t type = name_id(m, "type", 4);
    const Attr* a = type ? node::attr_find(static_cast<const Elem*>(n), type, node::NS_NONE) : nullptr;
    return a && node::chain_equal_ascii_small(a->value, reinterpret_cast<const uint8_t*>("image"), 5);
}

double kette_zahl(Medienwirt& m, const Chain* value) {
    // The text is unpacked into the shared scratch buffer, which destroys what was in it. Callers
    // must be done with earlier scratch text before they ask for a size.
    Buf& b = m.scratch;
    b.len = 0;
    const uint64_t n = node::chain_len(value);
    for (uint64_t i = 0; i < n; i++) push_utf8(b, node::chain_at(value, i));
    uint64_t i = 0;
    while (i < b.len && (b.ptr[i] == ' ' || b.ptr[i] == '\t' || b.ptr[i] == '\n' || b.ptr[i] == '\f' || b.ptr[i] == '\r'))
        i++;
    double sign = 1;
    if (i < b.len && (b.ptr[i] == '+' || b.ptr[i] == '-')) sign = b.ptr[i++] == '-' ? -1 : 1;
    double v = 0;
    // Tells a real 0 from text without digits such as "+" or ".". Reading stops at the first
    // character that does not fit, so " 300px" gives 300 and "abc" gives 0.
    bool digits = false;
    for (; i < b.len && b.ptr[i] >= '0' && b.ptr[i] <= '9'; i++, digits = true) v = v * 10 + (b.ptr[i] - '0');
    if (i < b.len && b.ptr[i] == '.') {
        // The scale shrinks tenfold with each digit: "2.75" is 2 + 7 * 0.1 + 5 * 0.01.
        double scale = 0.1;
        for (i++; i < b.len && b.ptr[i] >= '0' && b.ptr[i] <= '9'; i++, digits = true, scale /= 10)
            v += (b.ptr[i] - '0') * scale;
    }
    return digits ? sign * v : 0;
}

void leinwand_masse(Medienwirt& m, const Elem* e, uint64_t* width, uint64_t* height) {
    *width = CANVAS_DEFAULT_W;
    *height = CANVAS_DEFAULT_H;
    if (!m.host || !m.host->name_table) return;
    const uint32_t ids[2] = {name_id(m, "width", 5), name_id(m, "height", 6)};
    uint64_t* out[2] = {width, height};
    // The sides are settled separately, so one that is missing, negative or too large keeps its
    // default while the other still takes effect.
    for (int k = 0; k < 2; k++) {
        if (ids[k] == 0) continue;
        const Attr* a = node::attr_find(e, ids[k], node::NS_NONE);
        const double v = a ? kette_zahl(m, a->value) : 0;
        if (v > 0 && v < SIDE_LIMIT) *out[k] = uint64_t(v);
    }
}

uint64_t zahl_schreiben(uint8_t out[24], uint64_t v) {
    uint8_t t[24];
    uint64_t n = 0;
    // The digits come out lowest first and are turned round below. The loop body runs once even
    // for 0, which gives "0". The largest uint64_t has 20 digits, so 24 bytes suffice; no
    // terminator is written, and the length is the result.
    do {
        t[n++] = uint8_t('0' + v % 10);
        v /= 10;
    } while (v && n < 24);
    for (uint64_t i = 0; i < n; i++) out[i] = t[n - 1 - i];
    return n;
}

Result<uint64_t> getcontext(Medienwirt& m, Realm* realm, uint64_t this_v, Args* args) {
    const uint64_t null = val::realm_null(realm);
    Elem* e = domjs::elem_of(this_v);
    if (!e || !ist_canvas(m, e)) return {STATUS_OK, null};
    Result<uint8_t> t = text_in_scratch(m, realm, arg(realm, args, 0));
    if (!t.ok() || !t.value) return {t.status, val::realm_undefined(realm)};
    // The comparison has to happen before leinwand_masse runs, since that reuses the scratch
    // buffer.
    if (!(m.scratch.len == 2 && m.scratch.ptr[0] == '2' && m.scratch.ptr[1] == 'd')) return {STATUS_OK, null};
    // Repeated calls answer with the same object, even when its surface has been lost in the
    // meantime.
    if (Leinwand* lw = lw_of_elem(m, e, false)) return {STATUS_OK, val::as_value(lw->object)};
    // A document hands out at most SLOTS surfaces; a canvas past them draws nothing and says so
    // by answering null, as for a context type it does not know.
    if (m.belegt_zahl >= SLOTS) return {STATUS_OK, null};
    uint64_t w, h;
    leinwand_masse(m, e, &w, &h);
    // The single canvas and the sum over the slots in use are both held to their limits before
    // memory is requested.
    if (!pixels_ok(w, h) || pixels_in_use(m, -1) + w * h > PIXELS_TOTAL_MAX) return {STATUS_OK, null};
    uint64_t slot = SLOTS;
    for (uint64_t i = 0; i < SLOTS; i++)
        if (!m.belegt[i]) {
            slot = i;
            break;
        }
    if (slot == SLOTS || !slot_bauen(m, slot, e, w, h)) return {STATUS_OK, null};
    // The slot counts as taken only after slot_bauen has succeeded, so a failed attempt leaves it
    // free for another canvas.
    m.belegt[slot] = 1;
    m.belegt_zahl++;
    m.canvases++;
    Result<JsObj*> o = val::obj_new_proto(realm, proto_at(m, MP_CONTEXT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t type = leinwand_type();
    if (type == 0) return {STATUS_NO_MEMORY, 0};
    Result<Leinwand*> r = gc::make<Leinwand>(type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    gc::set_fresh(r.value, &r.value->object, o.value);
    gc::set_fresh(r.value, &r.value->element, e);
    r.value->slot = int64_t(slot);
    // The index is that of the entry the push below will make, so nothing may be added to the list
    // in between. leinwand_of finds the record through it.
    val::full(o.value)->node = gc::vec_len(m.leinwaende);
    if (gc::vec_push_ref(m.leinwaende, r.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    if (const uint32_t st = put_obj(realm, o.value, "canvas", 6, this_v)) return {st, 0};
    // Now that the canvas has a surface, its box has to be built again.
    umbau_markieren(m, e);
    return {STATUS_OK, val::as_value(o.value)};
}

// Serves toDataURL and the getters and setters of width and height, told apart by id. A setter
// writes the attribute first and then derives the new surface from the attributes, so both agree.
Result<uint64_t> canvas_attr(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Elem* e = domjs::elem_of(this_v);
    if (id == NID_TO_DATA_URL) {
        if (!e || !ist_canvas(m, e)) return undef(realm);
        Leinwand* lw = lw_of_elem(m, e, true);
        // The origin check stands before the encoding, as data_url itself does not look at the
        // taint.
        if (lw && !origin_clean(m, lw->slot))
            return dom_err(realm, "SecurityError", "The canvas has been tainted by cross-origin data.");
        if (lw) return data_url(m, realm, m.canvas[lw->slot]);
        // Without a context the canvas is transparent at its size.
        uint64_t w, h;
        leinwand_masse(m, e, &w, &h);
        Canvas blank;
        canvas::canvas_new(blank);
        if (!pixels_ok(w, h) || !canvas::canvas_init(blank, int64_t(w), int64_t(h))) return data_url(m, realm, blank);
        Result<uint64_t> r = data_url(m, realm, blank);
        canvas::canvas_free(blank);
        return r;
    }
    if (!e || !hat_masse(m, e)) return undef(realm);
    const bool width = id == NID_CANVAS_WIDTH_GET || id == NID_CANVAS_WIDTH_SET;
    if (id == NID_CANVAS_WIDTH_GET || id == NID_CANVAS_HEIGHT_GET) {
        uint64_t w, h;
        leinwand_masse(m, e, &w, &h);
        return num(realm, double(width ? w : h));
    }
    // Converting the value can run script and throw, so it happens before the attribute is
    // touched.
    Result<double> v = zahl(realm, args, 0);
    if (!v.ok() || interp::abrupt(realm)) return {v.status, val::realm_undefined(realm)};
    if (!endlich(v.value) || v.value < 0 || v.value > SIDE_LIMIT) return undef(realm);
    const uint32_t name = width ? name_id(m, "width", 5) : name_id(m, "height", 6);
    if (name == 0) return undef(realm);
    uint8_t digits[24];
    // The attribute receives the whole part: 100.9 is written as "100".
    const uint64_t n = zahl_schreiben(digits, uint64_t(v.value));
    Result<Chain*> c = node::chain_new();
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
    for (uint64_t i = 0; i < n; i++)
        if (node::chain_push(c.value, digits[i]).status != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    // An existing attribute takes the new value; an absent one is added.
    if (Attr* a = node::attr_find(e, name, node::NS_NONE)) gc::set(a, &a->value, c.value);
    else if (node::attr_append(e, name, node::NS_NONE, 0, c.value).status != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    if (m.host)
        if (const uint32_t st = domjs::live_attr_changed(*m.host, realm, e, name)) return {st, 0};
    umbau_markieren(m, e);
    Leinwand* lw = lw_of_elem(m, e, true);
    if (!lw) return undef(realm);
    uint64_t w, h;
    // Both sides are read back from the attributes. Setting the width to 100 on a canvas with
    // height 50 asks for 100 x 50.
    leinwand_masse(m, e, &w, &h);
    // A size past the bounds keeps the surface as it is.
    if (!pixels_ok(w, h) || pixels_in_use(m, lw->slot) + w * h > PIXELS_TOTAL_MAX) return undef(realm);
    // Setting a side, even to its own value, gives a fresh transparent surface and drawing state.
    const uint64_t slot = uint64_t(lw->slot);
    // The drawing state goes before the surface it was set up on, and both go before slot_bauen
    // writes over them.
    ctx::ctx_frei(m.ctx[slot]);
    canvas::canvas_free(m.canvas[slot]);
    // If the new surface cannot be made, the slot is marked free and methods called on the old
    // context object throw.
    if (!slot_bauen(m, slot, e, w, h)) m.belegt[slot] = 0;
    leinwand_markieren(m, lw);
    return undef(realm);
}

Result<uint64_t> data_url(Medienwirt& m, Realm* realm, const Canvas& c) {
    static const char HEAD[] = "data:image/png;base64,";
    // The PNG is encoded into a buffer of its own, because the finished URL is put together in
    // scratch. It is freed on success and failure alike.
    Buf png{nullptr, 0, 0};
    const bool ok = png::write_png(c, png) != 0 && png.len > 0;
    Buf& out = m.scratch;
    out.len = 0;
    if (ok) {
        // 22 is the length of HEAD without its terminating zero.
        mem::buf_append(out, HEAD, 22);
        base64_append(out, png.ptr, png.len);
    }
    mem::buf_free(png);
    // A canvas with no pixels (or no memory to encode them) answers the empty data URL.
    if (!ok || out.len < 22) return ascii_string(realm, reinterpret_cast<const uint8_t*>("data:,"), 6);
    return ascii_string(realm, out.ptr, out.len);
}

}  // namespace mediajs
