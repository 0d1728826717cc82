// The address properties of link-bearing elements: href and its components (protocol, host, hostname,
// port, pathname, search, hash, origin), from the element's href attribute resolved against the
// document address. Both the resolution and the components come from the URL parser, the one the
// loader uses, so that what a script reads is the address a click would load; what is not ASCII
// is percent-encoded first (UTF-8, or the document's encoding in the query).
#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "encoding/charset.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "net/url.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ADDR_TEIL = 40770;
constexpr uint64_t NID_ADDR_HREF = 40771;
constexpr uint64_t NID_ADDR_HREF_SET = 40772;

void push_pct(Buf& b, uint8_t byte) {
    static const char HEX[] = "0123456789ABCDEF";
    mem::buf_push(b, '%');
    mem::buf_push(b, uint8_t(HEX[byte >> 4]));
    mem::buf_push(b, uint8_t(HEX[byte & 15]));
}

// The element's href resolved against the document address; false without an href.
bool href_okt(DomHost& h, Node* n, Buf& out, bool* parsed) {
    out.len = 0;
    *parsed = false;
    if (!n || n->kind != node::KIND_ELEM) return false;
    const Chain* v = node::attr_value(static_cast<Elem*>(n), tag::HREF, 0);
    if (!v) return false;
    CpBuf& cps = h.scratch1;
    mem::cp_clear(cps);
    node::chain_after_cpbuf(v, cps);
    Buf ser;
    mem::buf_init(ser);
    const uint32_t enc = h.doc_encoding ? h.doc_encoding : 1;
    uint32_t state = 0;
    for (uint64_t k = 0; k < cps.len; k++) {
        const uint32_t c = cps.ptr[k];
        if (c == '?' && state == 0) state = 1;
        else if (c == '#' && state < 2) state = 2;
        if (c < 0x80) {
            mem::buf_push(ser, uint8_t(c));
            continue;
        }
        uint8_t bytes[8];
        uint64_t nb = 0;
        if (state == 1 && enc != 1) {
            nb = charset::encoding_encode_char(enc, c, bytes);
            if (nb == 0) {
                // What the encoding lacks goes as a character reference: %26%23, the number, %3B.
                mem::buf_append(ser, "%26%23", 6);
                mem::buf_push_dec(ser, c);
                mem::buf_append(ser, "%3B", 3);
                continue;
            }
        } else {
            Buf u;
            mem::buf_init(u);
            mem::buf_push_utf8(u, c);
            for (uint64_t j = 0; j < u.len && j < 8; j++) bytes[nb++] = u.ptr[j];
            mem::buf_free(u);
        }
        for (uint64_t j = 0; j < nb; j++) push_pct(ser, bytes[j]);
    }
    uint64_t s = 0, e = ser.len;
    while (s < e && ser.ptr[s] <= 0x20) s++;
    while (e > s && ser.ptr[e - 1] <= 0x20) e--;
    const uint8_t* in = ser.ptr + s;
    const uint64_t in_n = e - s;
    // The address the browser would load: the URL parser's resolution against the document
    // address. What it cannot read stays as written, and its components then read empty.
    bool ok = url::url_aufloesen_hit(h.doc_address.ptr, h.doc_address.len, in, in_n, out);
    if (!ok) {
        // A document address the parser cannot take as a base (about:blank) still lets an
        // absolute address through; the parser reads that one when its components are asked.
        out.len = 0;
        ok = url::scheme_len(in, in_n) > 0;
        for (uint64_t i = 0; i < in_n; i++)
            if (!ok || (in[i] != '\t' && in[i] != '\n' && in[i] != '\r')) mem::buf_push(out, in[i]);
    }
    mem::buf_free(ser);
    *parsed = ok;
    return true;
}

uint64_t held_number(Realm* realm) {
    JsObj* o = val::as_obj(interp::current_native(realm));
    return o ? val::full(o)->node : 0;
}

}  // namespace

Result<uint64_t> adresse_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Node* n = node_of(this_v);
    if (id == NID_ADDR_HREF_SET) {
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
        if (!s.ok()) return s;
        if (!n || n->kind != node::KIND_ELEM) return {STATUS_OK, val::realm_undefined(realm)};
        Elem* e = static_cast<Elem*>(n);
        Result<uint64_t> old = attr_old_value(h, realm, e, tag::HREF);
        if (!old.ok()) return old;
        CpBuf& b = h.scratch1;
        mem::cp_clear(b);
        js_to_cp(s.value, b);
        const Flag f = api::dom_attr_set_text(e, tag::HREF, 0, 0, b);
        if (f.status != STATUS_OK) return {f.status, 0};
        mark_style(n);
        // As setAttribute does: live lists of the attributes and mutation observers hear of it.
        uint32_t st = live_attr_changed(h, realm, e, tag::HREF);
        h.change_count++;
        if (st == STATUS_OK) st = log_attr(h, realm, e, tag::HREF, old.value);
        return {st, val::realm_undefined(realm)};
    }
    Buf addr, teil;
    mem::buf_init(addr);
    mem::buf_init(teil);
    bool parsed = false;
    if (href_okt(h, n, addr, &parsed)) {
        const uint32_t which = id == NID_ADDR_TEIL ? uint32_t(held_number(realm)) : 0;
        if (parsed) address_part(addr.ptr, addr.len, which, teil);
        else if (which == 0) mem::buf_append(teil, addr.ptr, addr.len);
        else if (which == 1) mem::buf_push(teil, ':');
    }
    Result<uint64_t> r = ascii_js(realm, reinterpret_cast<const char*>(teil.ptr), teil.len);
    mem::buf_free(addr);
    mem::buf_free(teil);
    return r;
}

}  // namespace domjs
