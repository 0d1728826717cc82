// document.cookie: the page's cookies from the HTTP client's jar, read and written under the
// jar's own rules for scripts (HttpOnly cookies neither shown nor made, Secure only on https, the
// suffix list, the size caps, SameSite=None only with Secure).
#include "bindings/net/net.h"
#include "http/http.h"
#include "http/httpstate.h"
#include "platform/sys.h"

namespace netjs {

namespace {

struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

uint8_t secure_page(const Url& u) {
    return url::ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5) ? 1 : 0;
}

}  // namespace

Result<uint64_t> cookie_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)this_v;
    HttpClient* c = n.client;
    const Url& u = n.doc_url;
    if (!c || !u.valid || u.host_len == 0) return empty_str(realm);
    CookieJar& jar = *http::client_jar(*c);
    const uint8_t secure = secure_page(u);
    // The cookie path is the address's path without its query.
    uint64_t pn = 0;
    while (pn < u.path_len && u.path[pn] != '?') pn++;
    if (id == NID_COOKIE_GET) {
        BufGuard out;
        (void)httpstate::jar_header_ex(jar, u.host, u.host_len, u.path, pn, secure, sys::now_real_s(), out.b,
                                       0, httpstate::SITE_SAME);
        if (out.b.len == 0) return empty_str(realm);
        return utf8_js(realm, out.b.ptr, out.b.len, n.scratch_cp);
    }
    Result<uint64_t> s = arg_s(realm, args, 0);
    if (!s.ok() || threw(realm)) return {s.status, val::realm_undefined(realm)};
    n.scratch.len = 0;
    js_utf8(s.value, n.scratch);
    (void)httpstate::jar_set_cookie_ex(jar, n.scratch.ptr, n.scratch.len, u.host, u.host_len, u.path, pn,
                                       sys::now_real_s(), 1, secure);
    n.scratch.len = 0;
    return {STATUS_OK, val::realm_undefined(realm)};
}

}  // namespace netjs
