// The address properties of link-bearing elements: href and its components (protocol, host, hostname,
// port, pathname, search, hash, origin), from the element's href attribute resolved against the
// document address. The resolution is the small one of this module: an absolute address stays
// as written, a relative one is joined to the document address with its dot segments removed;
// what is not ASCII is percent-encoded (UTF-8, or the document's encoding in the query).
#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "encoding/charset.h"
#include "foundation/tag.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ADDR_TEIL = 40770;
constexpr uint64_t NID_ADDR_HREF = 40771;
constexpr uint64_t NID_ADDR_HREF_SET = 40772;

bool one_of(uint8_t c, const char* set) {
    for (const char* s = set; *s; s++)
        if (c == uint8_t(*s)) return true;
    return false;
}

// The first index at or after from whose byte is in the set; n when none is.
uint64_t find_from(const uint8_t* p, uint64_t from, uint64_t n, const char* set) {
    for (uint64_t i = from; i < n; i++)
        if (one_of(p[i], set)) return i;
    return n;
}

uint8_t lower_b(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

bool gleich_ci(const uint8_t* p, uint64_t start, uint64_t end, const char* lit) {
    const uint64_t n = std::strlen(lit);
    if (end - start != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (lower_b(p[start + i]) != uint8_t(lit[i])) return false;
    return true;
}

void push_pct(Buf& b, uint8_t byte) {
    static const char HEX[] = "0123456789ABCDEF";
    mem::buf_push(b, '%');
    mem::buf_push(b, uint8_t(HEX[byte >> 4]));
    mem::buf_push(b, uint8_t(HEX[byte & 15]));
}

// Appends the path with its dot segments removed; out already holds the scheme and authority.
void punkte_weg(const uint8_t* p, uint64_t n, Buf& out) {
    uint64_t i = 0;
    if (n > 0 && p[0] == '/') {
        mem::buf_push(out, '/');
        i = 1;
    }
    const uint64_t root = out.len;  // just after the root slash (or where the path starts)
    while (i <= n) {
        const uint64_t end = find_from(p, i, n, "/");
        const bool slash = end < n;
        const uint64_t len = end - i;
        const bool dot = len == 1 && p[i] == '.';
        const bool dots = len == 2 && p[i] == '.' && p[i + 1] == '.';
        if (dots) {
            // Back to just after the slash before the output's last segment, never above the root.
            uint64_t cut = out.len;
            if (cut > root && out.ptr[cut - 1] == '/') cut--;
            while (cut > root && out.ptr[cut - 1] != '/') cut--;
            out.len = cut;
        } else if (!dot) {
            mem::buf_append(out, p + i, len);
            if (slash) mem::buf_push(out, '/');
        }
        if ((dot || dots) && slash && (out.len == 0 || out.ptr[out.len - 1] != '/')) mem::buf_push(out, '/');
        if (!slash) break;
        i = end + 1;
    }
}

// The element's href resolved against the document address; false without an href.
bool href_okt(DomHost& h, Node* n, Buf& out) {
    out.len = 0;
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
    // Absolute: a letter, then letters, digits, "+", "-" or ".", then ":".
    bool absolute = false;
    for (uint64_t i = 0; i < in_n; i++) {
        const uint8_t c = in[i];
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        if (letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) continue;
        absolute = c == ':' && i > 0;
        break;
    }
    if (absolute) {
        mem::buf_append(out, in, in_n);
        mem::buf_free(ser);
        return true;
    }
    const uint8_t* base = h.doc_address.ptr;
    const uint64_t bn = h.doc_address.len;
    const uint64_t colon = find_from(base, 0, bn, ":");
    const uint64_t b = colon < bn ? colon + 1 : bn;
    const uint64_t a = b + 1 < bn && base[b] == '/' && base[b + 1] == '/' ? find_from(base, b + 2, bn, "/?#") : b;
    if (in_n == 0) {
        mem::buf_append(out, base, find_from(base, 0, bn, "#"));
    } else if (in[0] == '#') {
        mem::buf_append(out, base, find_from(base, 0, bn, "#"));
        mem::buf_append(out, in, in_n);
    } else if (in[0] == '?') {
        mem::buf_append(out, base, find_from(base, 0, bn, "?#"));
        mem::buf_append(out, in, in_n);
    } else if (in_n >= 2 && in[0] == '/' && in[1] == '/') {
        mem::buf_append(out, base, b);
        mem::buf_append(out, in, in_n);
    } else {
        mem::buf_append(out, base, a);
        const uint64_t in_path = find_from(in, 0, in_n, "?#");
        Buf path;
        mem::buf_init(path);
        if (in[0] != '/') {
            // The base's directory: its path up to and including the last "/" before a query.
            const uint64_t bq = find_from(base, a, bn, "?#");
            uint64_t last = bq;
            for (uint64_t i = a; i < bq; i++)
                if (base[i] == '/') last = i;
            if (last == bq) mem::buf_push(path, '/');
            else mem::buf_append(path, base + a, last + 1 - a);
        }
        mem::buf_append(path, in, in_path);
        punkte_weg(path.ptr, path.len, out);
        mem::buf_free(path);
        mem::buf_append(out, in + in_path, in_n - in_path);
    }
    mem::buf_free(ser);
    return true;
}

// One component of an address (0 the whole, 1 protocol to 7 hash, any other the origin), split by
// bytes: no case folding, no decoding, no default ports.
void teil_aus_text(const uint8_t* p, uint64_t n, uint32_t teil, Buf& out) {
    out.len = 0;
    if (teil == 0) {
        mem::buf_append(out, p, n);
        return;
    }
    const uint64_t c = find_from(p, 0, n, ":");
    const uint64_t h = c + 3 <= n && p[c + 1] == '/' && p[c + 2] == '/' ? c + 3 : n;
    const uint64_t e = find_from(p, h, n, "/?#");
    uint64_t port = e;
    for (uint64_t i = h; i < e; i++)
        if (p[i] == ':') port = i;
    const uint64_t q = find_from(p, e, n, "?#");
    const uint64_t f = find_from(p, q, n, "#");
    switch (teil) {
        case 1: mem::buf_append(out, p, c < n ? c + 1 : n); break;
        case 2: mem::buf_append(out, p + h, e - h); break;
        case 3: mem::buf_append(out, p + h, port - h); break;
        case 4:
            if (port < e) mem::buf_append(out, p + port + 1, e - port - 1);
            break;
        case 5:
            if (q == e) mem::buf_push(out, '/');
            else mem::buf_append(out, p + e, q - e);
            break;
        case 6: mem::buf_append(out, p + q, f - q); break;
        case 7: mem::buf_append(out, p + f, n - f); break;
        default: {
            static const char* const WITH_ORIGIN[] = {"http", "https", "ws", "wss", "ftp"};
            bool known = false;
            for (const char* s : WITH_ORIGIN) known = known || gleich_ci(p, 0, c < n ? c : n, s);
            if (!known || c >= n || e <= h) {
                mem::buf_append(out, "null", 4);
                break;
            }
            mem::buf_append(out, p, c);
            mem::buf_append(out, "://", 3);
            mem::buf_append(out, p + h, e - h);
            break;
        }
    }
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
    if (href_okt(h, n, addr)) {
        if (id == NID_ADDR_TEIL) teil_aus_text(addr.ptr, addr.len, uint32_t(held_number(realm)), teil);
        else mem::buf_append(teil, addr.ptr, addr.len);
    }
    Result<uint64_t> r = ascii_js(realm, reinterpret_cast<const char*>(teil.ptr), teil.len);
    mem::buf_free(addr);
    mem::buf_free(teil);
    return r;
}

}  // namespace domjs
