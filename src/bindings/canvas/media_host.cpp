// The media host's life cycle, the helpers every media native shares, and the dispatcher of the
// native ids 43000 to 43999.
#include <cstring>

#include "bindings/canvas/cvreg.h"
#include "bindings/canvas/media.h"
#include "bindings/web/web.h"

namespace mediajs {

namespace {

// Two process-wide pointers, an image source function and a font set, stand apart from the
// per-host state in Medienwirt, which pairs a canvas with a context in numbered slots. media_new
// must run first on a host, since media_free and media_set_fonts read the belegt flags it zeroes.
// A script call enters at media_native, which finds the host through media_of and picks a handler
// by id range. Arguments are converted by zahl and text_in_scratch; either can leave a script
// exception pending under an OK status, so callers test for both.
BildQuelleFn g_quelle = nullptr;
FontSet* g_schrift = nullptr;

}  // namespace

void bild_quelle_setzen(BildQuelleFn fn) { g_quelle = fn; }
BildQuelleFn bild_quelle() { return g_quelle; }
// Sets the process-wide pointer and leaves the fonts member of an existing Medienwirt as it was;
// media_set_fonts is what changes that.
void leinwand_schrift_setzen(FontSet* fonts) { g_schrift = fonts; }
FontSet* leinwand_schrift() { return g_schrift; }

Medienwirt* media_new(Medienwirt& m) {
    // The wipe has to come before the loop and the init calls, or it would erase what they set up.
    // It also clears the belegt flags, the counters and the list pointers that proto_at and
    // verlauf_of test for null.
    std::memset(static_cast<void*>(&m), 0, sizeof(Medienwirt));
    for (uint64_t i = 0; i < SLOTS; i++) {
        canvas::canvas_new(m.canvas[i]);
        ctx::ctx_neu(m.ctx[i]);
    }
    url::url_new(m.document);
    mem::buf_init(m.scratch);
    return &m;
}

uint32_t media_init(Medienwirt& m) {
    (void)m;
    cvreg::cvreg_reset();
    return 1;
}

void media_free(Medienwirt& m) {
    for (uint64_t i = 0; i < SLOTS; i++) {
        // A slot not marked in belegt is passed over, and the mark is cleared after freeing, so a
        // second call finds no slot left to free.
        if (!m.belegt[i]) continue;
        ctx::ctx_frei(m.ctx[i]);
        canvas::canvas_free(m.canvas[i]);
        m.belegt[i] = 0;
    }
    m.belegt_zahl = 0;
    mem::buf_free(m.scratch);
    // Initialising the buffer again after the free leaves it empty and ready for use rather than
    // pointing at released memory.
    mem::buf_init(m.scratch);
}

void media_set_client(Medienwirt& m, HttpClient* client) { m.client = client; }

void media_set_document(Medienwirt& m, const Url& u) { m.document = u; }

bool media_set_document_bytes(Medienwirt& m, const uint8_t* text, uint64_t n) {
    // The null first argument means that no base URL is given, so the text has to stand as a URL
    // by itself.
    return url::url_parse_rel(nullptr, text, n, m.document) != 0;
}

bool media_doc_von_host(domjs::DomHost& h, const uint8_t* text, uint64_t n) {
    Medienwirt* m = static_cast<Medienwirt*>(domjs::host_media(h));
    if (!m || n == 0) return false;
    return media_set_document_bytes(*m, text, n);
}

void media_set_fonts(Medienwirt& m, FontSet* fonts) {
    // The set is kept in the host and also passed to the contexts in use, which would otherwise go
    // on with the one they had.
    m.fonts = fonts;
    for (uint64_t i = 0; i < SLOTS; i++)
        if (m.belegt[i]) ctx::ctx_setze_schrift(m.ctx[i], fonts);
}

uint64_t media_images(const Medienwirt& m) { return m.images; }
uint64_t media_canvases(const Medienwirt& m) { return m.canvases; }
uint64_t media_drawn(const Medienwirt& m) { return m.drawn; }

Medienwirt* media_of(Realm* realm) {
    // Null comes back for a null realm, a realm without a DOM host and a host without media state,
    // so callers need one test.
    domjs::DomHost* h = realm ? domjs::host_of(realm) : nullptr;
    return h ? static_cast<Medienwirt*>(domjs::host_media(*h)) : nullptr;
}

Result<double> zahl(Realm* realm, Args* args, uint64_t i) {
    const uint64_t v = arg(realm, args, i);
    // Small integers and other numbers return here without running script; other values go through
    // to_number, which can call a script's valueOf and throw.
    if (val::is_smi(v)) return {STATUS_OK, val::smi_f64(v)};
    if (val::is_number(v)) return {STATUS_OK, val::num_value(v)};
    Result<uint64_t> r = interp::to_number(realm, v);
    double d;
    // to_number returns the double as its 64-bit pattern, so the bits are copied; a cast would
    // turn the integer itself into a double.
    std::memcpy(&d, &r.value, 8);
    if (!r.ok() || interp::abrupt(realm)) d = 0;
    return {r.status, d};
}

// NaN fails x == x, and the bounds reject both infinities, along with finite values beyond 1e300
// in size.
bool endlich(double x) { return x == x && x >= -1e300 && x <= 1e300; }

Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t n) { return domjs::type_err(realm, text, n); }

Result<uint64_t> dom_err(Realm* realm, const char* name, const char* msg) {
    return domjs::dom_throw_named(realm, name, std::strlen(name), msg, std::strlen(msg));
}

// Sets the caller's flag and returns false, so that a failing function can do both in one return
// statement.
bool fehl(uint8_t* flag) {
    *flag = 1;
    return false;
}

void push_utf8(Buf& b, uint32_t cp) {
    // Lead bytes carry the top bits and the others six bits each: 0x20AC takes the three-byte
    // branch and gives E2 82 AC.
    uint8_t t[4];
    uint64_t n;
    if (cp < 0x80) {
        t[0] = uint8_t(cp);
        n = 1;
    } else if (cp < 0x800) {
        t[0] = uint8_t(0xC0 | cp >> 6);
        t[1] = uint8_t(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        t[0] = uint8_t(0xE0 | cp >> 12);
        t[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        t[2] = uint8_t(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        t[0] = uint8_t(0xF0 | cp >> 18);
        t[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
        t[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        t[3] = uint8_t(0x80 | (cp & 0x3F));
        n = 4;
    }
    for (uint64_t k = 0; k < n; k++) mem::buf_push(b, t[k]);
}

void js_to_buf(uint64_t v, Buf& b) {
    // The buffer is emptied before the type test, so a value that is not a string leaves it empty
    // instead of holding older text.
    b.len = 0;
    if (!val::is_string(v)) return;
    const uint64_t n = val::str_len(v);
    for (uint64_t i = 0; i < n; i++) push_utf8(b, val::str_at(v, i));
}

Result<uint8_t> text_in_scratch(Medienwirt& m, Realm* realm, uint64_t v) {
    // The conversion may run script that uses the scratch buffer itself, so it has to finish
    // before js_to_buf fills the buffer. A result of 1 means the text is there; 0 means an error
    // status or a pending exception.
    Result<uint64_t> s = interp::to_string(realm, v);
    if (!s.ok()) return {s.status, 0};
    if (interp::abrupt(realm)) return {STATUS_OK, 0};
    js_to_buf(s.value, m.scratch);
    return {STATUS_OK, 1};
}

bool passt(const Buf& b, const char* word) {
    const uint64_t n = std::strlen(word);
    if (b.len != n) return false;
    // Only the buffer's side is lowered, so word must be given in lower case: "PX" in the buffer
    // matches "px", but a word "PX" would match nothing.
    for (uint64_t i = 0; i < n; i++)
        if (url::ascii_lower(b.ptr[i]) != uint8_t(word[i])) return false;
    return true;
}

uint32_t nat(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    return domjs::nat(realm, target, name, n, id, arity);
}

uint32_t acc(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t get_id, uint64_t set_id) {
    return domjs::acc(realm, target, name, n, get_id, set_id, 0);
}

uint32_t put_obj(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t value) {
    return domjs::put_obj(realm, target, name, n, value);
}

uint32_t put_num(Realm* realm, JsObj* target, const char* name, uint64_t n, double d) {
    return domjs::put_num(realm, target, name, n, d);
}

JsObj* proto_at(const Medienwirt& m, uint64_t i) {
    // Null stands for a list that install_media has not made yet as well as for an index past its
    // end.
    return m.protos && i < gc::vec_len(m.protos) ? gc::vec_get_ref<JsObj>(m.protos, i) : nullptr;
}

Result<uint64_t> num(Realm* realm, double d) { return val::realm_num(realm, d); }

Result<uint64_t> media_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id < NID_MEDIA_FIRST || id >= NID_MEDIA_END) return webjs::web_native(realm, id, this_v, args, new_target);
    Medienwirt* mp = media_of(realm);
    if (!mp) return type_err(realm, "in diesem Realm gibt es keine Medienwirte", 41);
    Medienwirt& m = *mp;
    if (id == NID_GET_CONTEXT) return getcontext(m, realm, this_v, args);
    if (id >= NID_CANVAS_WIDTH_GET && id <= NID_TO_DATA_URL) return canvas_attr(m, realm, id, this_v, args);
    // setLineDash and getLineDash have ids 43122 and 43123, in the middle of the property ids, yet
    // they are methods. They are therefore named here one by one and left out of the ranges for
    // stil_fn below.
    if ((id >= NID_FILL_RECT && id <= 43099) || id == NID_SET_LINE_DASH || id == NID_GET_LINE_DASH ||
        (id >= 43127 && id <= NID_CREATE_RADIAL) || id == NID_CREATE_PATTERN || id == NID_IS_POINT_IN_PATH)
        return ctx_fn(m, realm, id, this_v, args);
    if ((id >= NID_FILL_STYLE_GET && id <= 43121) || (id >= 43124 && id <= 43126))
        return stil_fn(m, realm, id, this_v, args);
    if (id == NID_ADD_COLOR_STOP) return grad_fn(m, realm, id, this_v, args);
    if (id == NID_ILLEGAL) return type_err(realm, "Illegal constructor", 19);
    if (id == NID_IMAGE_DATA) return bilddaten_ctor(m, realm, args, new_target);
    // The other media interfaces have no handler here.
    return {STATUS_OK, val::realm_undefined(realm)};
}

}  // namespace mediajs
