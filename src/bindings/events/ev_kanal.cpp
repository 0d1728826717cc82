// elementFromPoint, the location "href" setter and the input script's reporter: the natives through
// which page scripts reach the shell. A page is hostile: its navigations are resolved and
// judged here (HTML's navigate resolves against the document's URL; what a page may open is the
// browser's rule), and the words the shell trusts for focus and caret are written only by the
// reporter that the built-in input script alone holds.
#include "bindings/events/kanal.h"

#include <cmath>
#include <cstring>

#include "bindings/events/events.h"
#include "bindings/events/rahmen.h"
#include "net/url.h"

namespace domjs {

EingabeSkript eingabe_skript = {nullptr, 0};

namespace {

uint64_t g_refused = 0;
FamilyFn g_prop_next = nullptr;

struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// ToNumber of an argument; NaN when the conversion throws (the exception stays pending).
double num_arg(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> r = interp::to_number(realm, arg(realm, args, i));
    if (!r.ok() || interp::abrupt(realm)) return NAN;
    double d;
    std::memcpy(&d, &r.value, sizeof d);
    return d;
}

}  // namespace

void units_usv(const CpBuf& c, Buf& b, uint64_t cap) {
    for (uint64_t i = 0; i < c.len && b.len <= cap; i++) {
        uint32_t u = c.ptr[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < c.len && c.ptr[i + 1] >= 0xDC00 && c.ptr[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (c.ptr[i + 1] - 0xDC00);
            i++;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        mem::buf_push_utf8(b, u);
    }
}

namespace {

bool scheme_is(const uint8_t* p, uint64_t c, const char* lit) {
    const uint64_t n = std::strlen(lit);
    if (c != n + 1) return false;  // c counts the ":"
    for (uint64_t i = 0; i < n; i++)
        if (url::ascii_lower(p[i]) != uint8_t(lit[i])) return false;
    return true;
}

// An absolute address without a usable base: the text, cleaned as the URL parser cleans it
// (outer C0 controls and blanks, tabs and line breaks anywhere), when it has a scheme.
bool absolute_only(const uint8_t* p, uint64_t n, Buf& out) {
    out.len = 0;
    uint64_t s = 0, e = n;
    while (s < e && p[s] <= 0x20) s++;
    while (e > s && p[e - 1] <= 0x20) e--;
    for (uint64_t i = s; i < e; i++)
        if (p[i] != '\t' && p[i] != '\n' && p[i] != '\r') mem::buf_push(out, p[i]);
    return url::scheme_len(out.ptr, out.len) > 0;
}

Result<uint64_t> href_set(DomHost& h, Realm* realm, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return {s.status, val::realm_undefined(realm)};
    if (interp::abrupt(realm) || !val::is_string(s.value)) return undef(realm);
    // Every code unit takes at least one byte: a longer string is refused before it is copied.
    if (val::str_len(s.value) > NAV_CAP) {
        g_refused++;
        return undef(realm);
    }
    js_to_cp(s.value, h.scratch2);
    BufGuard text, to;
    units_usv(h.scratch2, text.b, NAV_CAP);
    const uint32_t v = nav_ziel(h.doc_address.ptr, h.doc_address.len, text.b.ptr, text.b.len, to.b);
    if (v != NAV_GUT || !nav_ablegen(to.b.ptr, to.b.len)) g_refused++;
    return undef(realm);
}

Result<uint64_t> element_from_point(DomHost& h, Realm* realm, Args* args) {
    const double x = num_arg(realm, args, 0);
    const double y = num_arg(realm, args, 1);
    // The report and caret channel below -999,999 belongs to the input script's reporter; from
    // page script it writes nothing.
    if (x < -999999) return {STATUS_OK, val::realm_null(realm)};
    Node* n = pick_at(h, x, y);
    // Only an element of this page's document is answered, never a node the shell's picture
    // still holds of another page.
    if (!node::node_is_elem(n) || !im_dokument(h, n)) return {STATUS_OK, val::realm_null(realm)};
    return wrap_node(h, realm, n);
}

Result<uint64_t> prop_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // Called on a value that is no DOM object, these two are the element properties' to refuse.
    if ((id == NID_ELEMENT_FROM_POINT || id == NID_LOCATION_HREF_SET) && as_dom(this_v))
        return kanal_fn(h, realm, id, this_v, args);
    if (g_prop_next) return g_prop_next(h, realm, id, this_v, args, nt);
    return undef(realm);
}

}  // namespace

uint32_t nav_pruefen(const uint8_t* from, uint64_t from_n, const uint8_t* to, uint64_t to_n) {
    if (!to || to_n == 0 || to_n > NAV_CAP) return NAV_LEER;
    const uint64_t c = url::scheme_len(to, to_n);
    if (c == 0) return NAV_UNLESBAR;
    if (scheme_is(to, c, "http") || scheme_is(to, c, "https")) return NAV_GUT;
    if (scheme_is(to, c, "javascript")) return NAV_SKRIPT;
    if (scheme_is(to, c, "tamrel")) return NAV_INTERN;
    if (scheme_is(to, c, "file")) {
        const uint64_t fc = url::scheme_len(from, from_n);
        return fc && scheme_is(from, fc, "file") ? NAV_GUT : NAV_DATEI;
    }
    return NAV_SCHEMA;
}

uint32_t nav_ziel(const uint8_t* base, uint64_t base_n, const uint8_t* text, uint64_t n, Buf& out) {
    out.len = 0;
    if (!text || n == 0 || n > NAV_CAP) return NAV_LEER;
    if (!(base_n && url::url_aufloesen_hit(base, base_n, text, n, out)) && !absolute_only(text, n, out))
        return NAV_UNLESBAR;
    return nav_pruefen(base, base_n, out.ptr, out.len);
}

uint64_t nav_abgelehnt() { return g_refused; }

Result<uint64_t> kanal_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)this_v;
    switch (id) {
        case NID_ELEMENT_FROM_POINT: return element_from_point(h, realm, args);
        case NID_LOCATION_HREF_SET: return href_set(h, realm, args);
        case NID_EINGABE_MELDER: {
            const double x = num_arg(realm, args, 0);
            const double y = num_arg(realm, args, 1);
            (void)report_punkt(x, y);
            return undef(realm);
        }
        default: return undef(realm);
    }
}

uint32_t kanal_install(DomHost& h, Realm* realm) {
    (void)h;
    (void)realm;
    nav_verwerfen();
    return STATUS_OK;
}

void kanal_bind() {
    const FamilyFn before = family_get(FAM_PROP);
    if (before == &prop_family) return;
    g_prop_next = before;
    family_set(FAM_PROP, &prop_family);
}

Result<uint64_t> eingabe_melder(Realm* realm) {
    static const char NAME[] = "melde";
    return interp::make_native(realm, NID_EINGABE_MELDER, 2, reinterpret_cast<const uint8_t*>(NAME), sizeof NAME - 1);
}

uint32_t eingabe_skript_laufen(DomHost& h, Realm* realm) {
    const EingabeSkript& s = eingabe_skript;
    if (!s.text || s.n == 0 || !realm) return STATUS_OK;
    Result<uint64_t> fn = body_compile(realm, "melde", 5, s.text, s.n);
    if (!fn.ok()) return fn.status;
    if (!val::is_callable(fn.value)) {
        h.listener_errors++;
        return STATUS_OK;
    }
    Result<uint64_t> m = eingabe_melder(realm);
    if (!m.ok()) return m.status;
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return STATUS_NO_MEMORY;
    if (gc::vec_push(a.value, m.value) != STATUS_OK) return STATUS_NO_MEMORY;
    Result<uint64_t> r = interp::call_function(realm, fn.value, val::realm_undefined(realm), a.value);
    if (!r.ok()) return r.status;
    if (interp::abrupt(realm)) swallow(h, realm);
    return STATUS_OK;
}

}  // namespace domjs
