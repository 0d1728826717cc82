// The URL interface: an address parsed once, alone or against a base, into plain data properties
// of the object (href, protocol, username, password, hostname, port, host, pathname, search, hash,
// origin, searchParams); toString and toJSON answer href.
#include "bindings/net/net_form.h"

namespace netjs {

namespace {

constexpr char NOT_URL[] = "dies ist keine Adresse";
constexpr char INVALID[] = "Invalid URL";


// Defines one property: writable and configurable, not enumerable.
uint32_t put(Realm* realm, JsObj* o, const char* name, uint64_t value) {
    uint64_t n = 0;
    while (name[n] != 0) n++;
    Result<uint64_t> k = key_a(realm, name, n);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, o, k.value, value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

// The fragment of the input: from its first "#" to the end, tabs and line breaks taken out and
// trailing blanks cut as the parser cuts them from the whole input; empty without a "#".
void fragment_of(const Buf& in, Buf& out) {
    out.len = 0;
    uint64_t e = in.len;
    while (e > 0 && in.ptr[e - 1] <= 0x20) e--;
    uint64_t f = 0;
    while (f < e && in.ptr[f] != '#') f++;
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (uint64_t i = f; i < e; i++) {
        const uint8_t c = in.ptr[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        // The fragment percent-encode set: C0 controls, blank, '"', '<', '>', '`' and beyond ASCII.
        if (c < 0x20 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c >= 0x7F) {
            mem::buf_push(out, '%');
            mem::buf_push(out, uint8_t(HEX[c >> 4]));
            mem::buf_push(out, uint8_t(HEX[c & 15]));
        } else {
            mem::buf_push(out, c);
        }
    }
}

// The origin as scripts see it: scheme "://" host and a port other than the default for the
// special schemes that have one; "null" for every other address.
void origin_text(const Url& u, Buf& b) {
    const uint16_t def = url::scheme_default_port(u.scheme, u.scheme_len);
    if (def == 0) {
        mem::buf_append(b, "null", 4);
        return;
    }
    mem::buf_append(b, u.scheme, u.scheme_len);
    mem::buf_append(b, "://", 3);
    mem::buf_append(b, u.host, u.host_len);
    if (u.port != def) {
        mem::buf_push(b, ':');
        mem::buf_push_dec(b, u.port);
    }
}

struct Records {
    Url base, res;
};

Result<uint64_t> construct(Netz& n, Realm* realm, Args* args) {
    Result<uint64_t> input = arg_s(realm, args, 0);
    if (!input.ok() || threw(realm)) return {input.status, val::realm_undefined(realm)};
    Buf in, tmp, frag;
    mem::buf_init(in);
    mem::buf_init(tmp);
    mem::buf_init(frag);
    usv_utf8(input.value, in);
    // The records are large: they live in page memory, not on the stack.
    Records* p = static_cast<Records*>(mem::heap_alloc(sizeof(Records)));
    if (!p) {
        mem::buf_free(in);
        return {STATUS_NO_MEMORY, 0};
    }
    url::url_new(p->base);
    url::url_new(p->res);
    bool base_ok = false;
    bool base_given = false;
    const uint64_t b = arg(realm, args, 1);
    if (!val::is_undefined(b)) {
        base_given = true;
        Result<uint64_t> bs = interp::to_string(realm, b);
        if (!bs.ok() || threw(realm)) {
            mem::buf_free(in);
            mem::heap_free(p, sizeof(Records));
            return {bs.status, val::realm_undefined(realm)};
        }
        usv_utf8(bs.value, tmp);
        base_ok = url::url_parse_rel(nullptr, tmp.ptr, tmp.len, p->base) == 1;
    }
    // A base that does not parse makes the construction fail, except one with a scheme of its own
    // that this parser does not read (about:blank, data:): an absolute input still succeeds then.
    if (base_given && !base_ok && url::scheme_len(tmp.ptr, tmp.len) > 0) base_given = false;
    const bool ok = (!base_given || base_ok) &&
                    url::url_parse_rel(base_ok ? &p->base : nullptr, in.ptr, in.len, p->res) == 1;
    fragment_of(in, frag);
    mem::buf_free(in);
    if (!ok) {
        mem::buf_free(tmp);
        mem::buf_free(frag);
        mem::heap_free(p, sizeof(Records));
        return type_err(realm, INVALID, sizeof INVALID - 1);
    }
    Result<NetObj*> made = net_obj(n, realm, P_URL, KIND_URL);
    uint32_t st = made.status;
    const Url& u = p->res;
    uint64_t q = 0;
    while (q < u.path_len && u.path[q] != '?') q++;
    // Each text into tmp, then into a string and onto the object.
    auto text = [&](const char* name, auto&& fill) {
        if (st != STATUS_OK) return;
        tmp.len = 0;
        fill(tmp);
        Result<uint64_t> s = utf8_js(realm, tmp.ptr, tmp.len, n.scratch_cp);
        st = s.status;
        if (st == STATUS_OK) st = put(realm, made.value, name, s.value);
    };
    uint8_t port[8];
    uint64_t port_n = 0;
    if (u.port != url::scheme_default_port(u.scheme, u.scheme_len)) {
        uint32_t v = u.port, div = 10000;
        bool lead = true;
        for (; div > 0; div /= 10) {
            const uint32_t d = v / div % 10;
            if (lead && d == 0 && div > 1) continue;
            lead = false;
            port[port_n++] = uint8_t('0' + d);
        }
    }
    text("href", [&](Buf& t) {
        url::url_write_full(u, t);
        mem::buf_append(t, frag.ptr, frag.len);
    });
    text("protocol", [&](Buf& t) {
        mem::buf_append(t, u.scheme, u.scheme_len);
        mem::buf_push(t, ':');
    });
    text("username", [&](Buf& t) { mem::buf_append(t, u.user, u.user_len); });
    text("password", [&](Buf& t) { mem::buf_append(t, u.pass, u.pass_len); });
    text("hostname", [&](Buf& t) { mem::buf_append(t, u.host, u.host_len); });
    text("port", [&](Buf& t) { mem::buf_append(t, port, port_n); });
    text("host", [&](Buf& t) {
        mem::buf_append(t, u.host, u.host_len);
        if (port_n > 0) {
            mem::buf_push(t, ':');
            mem::buf_append(t, port, port_n);
        }
    });
    text("pathname", [&](Buf& t) {
        if (q == 0) mem::buf_push(t, '/');
        else mem::buf_append(t, u.path, q);
    });
    text("search", [&](Buf& t) {
        // A "?" with nothing after it shows as nothing.
        if (u.path_len > q + 1) mem::buf_append(t, u.path + q, u.path_len - q);
    });
    text("hash", [&](Buf& t) {
        if (frag.len > 1) mem::buf_append(t, frag.ptr, frag.len);
    });
    text("origin", [&](Buf& t) { origin_text(u, t); });
    if (st == STATUS_OK) {
        Result<NetObj*> sp = pairs_new(n, realm, KIND_URL_SEARCH_PARAMS);
        st = sp.status;
        if (st == STATUS_OK && u.path_len > q + 1) st = usp_parse_bytes(n, realm, sp.value, u.path + q + 1, u.path_len - q - 1);
        if (st == STATUS_OK) st = put(realm, made.value, "searchParams", val::as_value(sp.value));
    }
    mem::buf_free(tmp);
    mem::buf_free(frag);
    mem::heap_free(p, sizeof(Records));
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(made.value)};
}

}  // namespace

Result<uint64_t> url_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id != NID_URL_TO_STRING && id != NID_URL_TO_JSON) return construct(n, realm, args);
    if (!as_net(this_v, KIND_URL)) return type_err(realm, NOT_URL, sizeof NOT_URL - 1);
    Result<uint64_t> k = key_a(realm, "href", 4);
    if (!k.ok()) return k;
    Result<uint64_t> v = interp::get_prop(realm, this_v, k.value);
    if (!v.ok() || threw(realm)) return {v.status, val::realm_undefined(realm)};
    return v;
}

}  // namespace netjs
