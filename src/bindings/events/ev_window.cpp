// The window's native members: the Location parts of the document address (read through the
// URL parser), "document" and the inner size, the console's lines and the performance clock
// with its marks and measures.
#include <unistd.h>

#include <cstring>

#include "bindings/events/events.h"
#include "bindings/events/kanal.h"
#include "net/url.h"
#include "page/live.h"

namespace domjs {

namespace {

constexpr uint64_t PERF_VALUES_MAX = 4000;  // four values an entry: 1,000 entries
constexpr uint64_t KIND_MARK = 0;
constexpr uint64_t KIND_MEASURE = 1;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

uint64_t find(const uint8_t* p, uint64_t from, uint64_t n, const char* set) {
    for (uint64_t i = from; i < n; i++)
        for (const char* s = set; *s; s++)
            if (p[i] == uint8_t(*s)) return i;
    return n;
}

bool is_scheme(const uint8_t* p, uint64_t n, const char* lit) {
    uint64_t k = 0;
    while (lit[k]) k++;
    if (n != k) return false;
    for (uint64_t i = 0; i < n; i++)
        if (url::ascii_lower(p[i]) != uint8_t(lit[i])) return false;
    return true;
}

// The Location part of an address the URL parser refuses (about:blank, data:, mailto:): the
// scheme and the path, no host, an opaque origin.
void opaque_part(const uint8_t* p, uint64_t n, uint32_t part, Buf& out) {
    const uint64_t c = url::scheme_len(p, n);
    const uint64_t q = find(p, c, n, "?#"), f = find(p, c, n, "#");
    switch (part) {
        case 1: mem::buf_append(out, p, c); break;
        case 5: mem::buf_append(out, p + c, q - c); break;
        case 6:
            if (f - q > 1) mem::buf_append(out, p + q, f - q);
            break;
        case 7:
            if (n - f > 1) mem::buf_append(out, p + f, n - f);
            break;
        case 2:
        case 3:
        case 4: break;
        default: mem::buf_append(out, "null", 4); break;
    }
}

Result<uint64_t> buf_js(Realm* realm, const Buf& b) { return ascii_js(realm, reinterpret_cast<const char*>(b.ptr), b.len); }

uint64_t held_part(Realm* realm) {
    const uint64_t f = interp::current_native(realm);
    JsObj* o = val::as_obj(f);
    return o ? val::full(o)->node : 0;
}

Result<uint64_t> location_part(DomHost& h, Realm* realm, uint32_t part) {
    Buf b;
    mem::buf_init(b);
    address_part(h.doc_address.ptr, h.doc_address.len, part, b);
    Result<uint64_t> s = buf_js(realm, b);
    mem::buf_free(b);
    return s;
}

Result<uint64_t> inner_size(DomHost& h, Realm* realm, bool width) {
    double v = width ? h.viewport_w : h.viewport_h;
    if (h.live_page) {
        // The live page's viewport comes first when one is attached.
        const LiveCtx* live = static_cast<const LiveCtx*>(h.live_page);
        const double lv = width ? live->vw : live->vh;
        if (lv > 0) v = lv;
    }
    if (!(v > 0)) return undef(realm);
    return val::realm_num(realm, v);
}

// ---- console ----

void write_all(const uint8_t* p, uint64_t n) {
    uint64_t done = 0;
    // Bounded: every round writes at least one byte or stops.
    while (done < n) {
        const ssize_t w = ::write(1, p + done, n - done);
        if (w <= 0) return;
        done += uint64_t(w);
    }
}

// ---- performance ----

Result<uint64_t> entry_obj(Realm* realm, uint64_t name, uint64_t kind, double start, double duration) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> s = val::realm_num(realm, start);
    if (!s.ok()) return s;
    Result<uint64_t> d = val::realm_num(realm, duration);
    if (!d.ok()) return d;
    Result<uint64_t> t = kind == KIND_MARK ? ascii_js(realm, "mark", 4) : ascii_js(realm, "measure", 7);
    if (!t.ok()) return t;
    uint32_t st = put_obj(realm, o.value, "name", 4, name);
    if (st == STATUS_OK) st = put_obj(realm, o.value, "startTime", 9, s.value);
    if (st == STATUS_OK) st = put_obj(realm, o.value, "duration", 8, d.value);
    if (st == STATUS_OK) st = put_obj(realm, o.value, "entryType", 9, t.value);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// A stored time (whole microseconds) in milliseconds.
double num_of(uint64_t v) {
    if (val::is_smi(v)) return val::smi_f64(v) / 1000.0;
    return 0;
}

uint32_t entry_add(DomHost& h, Realm* realm, uint64_t name, uint64_t kind, double start, double duration) {
    if (!h.perf_entries) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        h.perf_entries = v.value;
    }
    if (gc::vec_len(h.perf_entries) + 4 > PERF_VALUES_MAX) return STATUS_OK;
    // Kept as whole microseconds, the clock's step, so the numbers are small integers.
    const uint64_t words[4] = {name, val::smi_new(int64_t(start * 1000.0 + 0.5)), val::smi_new(int64_t(duration * 1000.0 + 0.5)),
                               val::smi_new(int64_t(kind))};
    (void)realm;
    return gc::vec_append(h.perf_entries, words, 4);
}

double mark_time(const DomHost& h, uint64_t name) {
    double t = 0;
    const uint64_t n = gc::vec_len(h.perf_entries);
    for (uint64_t i = 0; i + 3 < n; i += 4)
        if (gc::vec_get(h.perf_entries, i + 3) == val::smi_new(KIND_MARK) && val::str_equal(gc::vec_get(h.perf_entries, i), name))
            t = num_of(gc::vec_get(h.perf_entries, i + 1));
    return t;
}

// ToString of an argument; a throwing conversion gives the empty string, the exception pending.
Result<uint64_t> str_arg(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
    if (!s.ok()) return s;
    if (interp::abrupt(realm) || !val::is_string(s.value)) return {STATUS_OK, val::as_value(realm->empty_str)};
    return s;
}

// The names of the navigation timing attributes, which stand for the page's own times: a mark may
// not take one of them (a measure may).
bool timing_name(const CpBuf& n) {
    static const char* const NAMES[] = {"navigationStart", "unloadEventStart", "unloadEventEnd", "redirectStart",
                                        "redirectEnd", "fetchStart", "domainLookupStart", "domainLookupEnd",
                                        "connectStart", "connectEnd", "secureConnectionStart", "requestStart",
                                        "responseStart", "responseEnd", "domLoading", "domInteractive",
                                        "domContentLoadedEventStart", "domContentLoadedEventEnd", "domComplete",
                                        "loadEventStart", "loadEventEnd"};
    for (const char* t : NAMES)
        if (cp_eq_ascii(n, t, std::strlen(t))) return true;
    return false;
}

Result<uint64_t> perf_record(DomHost& h, Realm* realm, uint64_t id, Args* args) {
    Result<uint64_t> name = str_arg(realm, args, 0);
    if (!name.ok()) return name;
    if (id != NID_PERF_MEASURE && !interp::abrupt(realm)) {
        js_to_cp(name.value, h.scratch1);
        if (timing_name(h.scratch1)) return dom_throw(realm, 12, "the name of a navigation timing attribute", 41);
    }
    const double now = perf_jetzt_ms(h);
    double start = now, duration = 0;
    uint64_t kind = KIND_MARK;
    if (id == NID_PERF_MEASURE) {
        kind = KIND_MEASURE;
        start = 0;
        double end = now;
        const uint64_t a1 = arg(realm, args, 1), a2 = arg(realm, args, 2);
        if (!val::is_nullish(a1)) {
            Result<uint64_t> s = str_arg(realm, args, 1);
            if (!s.ok()) return s;
            start = mark_time(h, s.value);
        }
        if (!val::is_nullish(a2)) {
            Result<uint64_t> s = str_arg(realm, args, 2);
            if (!s.ok()) return s;
            end = mark_time(h, s.value);
        }
        duration = end > start ? end - start : 0;
    }
    const uint32_t st = entry_add(h, realm, name.value, kind, start, duration);
    if (st != STATUS_OK) return {st, 0};
    return entry_obj(realm, name.value, kind, start, duration);
}

Result<uint64_t> perf_list(DomHost& h, Realm* realm, uint64_t id, Args* args) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    int64_t want_kind = -1;
    uint64_t want_name = 0;
    if (id == NID_PERF_BY_TYPE) {
        Result<uint64_t> s = str_arg(realm, args, 0);
        if (!s.ok()) return s;
        js_to_cp(s.value, h.scratch1);
        if (cp_eq_ascii(h.scratch1, "mark", 4)) want_kind = KIND_MARK;
        else if (cp_eq_ascii(h.scratch1, "measure", 7)) want_kind = KIND_MEASURE;
        else return {STATUS_OK, val::as_value(a.value)};
    } else if (id == NID_PERF_BY_NAME) {
        Result<uint64_t> s = str_arg(realm, args, 0);
        if (!s.ok()) return s;
        want_name = s.value;
    }
    // The chosen entries in the order of their startTime, those with equal times in the order of
    // recording: a measure from an earlier mark can be recorded after a later mark.
    uint16_t pick[PERF_VALUES_MAX / 4];
    uint64_t picked = 0;
    const uint64_t n = gc::vec_len(h.perf_entries);
    for (uint64_t i = 0; i + 3 < n && picked < PERF_VALUES_MAX / 4; i += 4) {
        const uint64_t name = gc::vec_get(h.perf_entries, i);
        const uint64_t kind = uint64_t(val::smi_int(gc::vec_get(h.perf_entries, i + 3)));
        if (want_kind >= 0 && kind != uint64_t(want_kind)) continue;
        if (want_name && !val::str_equal(name, want_name)) continue;
        const double t = num_of(gc::vec_get(h.perf_entries, i + 1));
        uint64_t at = picked;
        while (at > 0 && num_of(gc::vec_get(h.perf_entries, uint64_t(pick[at - 1]) * 4 + 1)) > t) {
            pick[at] = pick[at - 1];
            at--;
        }
        pick[at] = uint16_t(i / 4);
        picked++;
    }
    uint64_t count = 0;
    for (uint64_t k = 0; k < picked; k++) {
        const uint64_t i = uint64_t(pick[k]) * 4;
        const uint64_t name = gc::vec_get(h.perf_entries, i);
        const uint64_t kind = uint64_t(val::smi_int(gc::vec_get(h.perf_entries, i + 3)));
        Result<uint64_t> e = entry_obj(realm, name, kind, num_of(gc::vec_get(h.perf_entries, i + 1)),
                                       num_of(gc::vec_get(h.perf_entries, i + 2)));
        if (!e.ok()) return e;
        if (val::elems_push(realm, a.value, e.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        count++;
    }
    Result<bool> sl = val::array_set_length(realm, a.value, count);
    if (!sl.ok()) return {sl.status, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

Result<uint64_t> perf_clear(DomHost& h, Realm* realm, uint64_t kind, Args* args) {
    uint64_t name = 0;
    if (!val::is_nullish(arg(realm, args, 0))) {
        Result<uint64_t> s = str_arg(realm, args, 0);
        if (!s.ok()) return s;
        name = s.value;
    }
    gc::GcVec* v = h.perf_entries;
    const uint64_t n = gc::vec_len(v);
    uint64_t kept = 0;
    for (uint64_t i = 0; i + 3 < n; i += 4) {
        const bool drop = gc::vec_get(v, i + 3) == val::smi_new(int64_t(kind)) &&
                          (name == 0 || val::str_equal(gc::vec_get(v, i), name));
        if (drop) continue;
        if (kept != i)
            for (uint64_t k = 0; k < 4; k++) gc::vec_set(v, kept + k, gc::vec_get(v, i + k));
        kept += 4;
    }
    gc::vec_truncate(v, kept);
    return undef(realm);
}

}  // namespace

void host_set_location(DomHost& h, const uint8_t* bytes, uint64_t n) {
    h.doc_address.len = 0;
    if (n) mem::buf_append(h.doc_address, bytes, n);
}

void address_part(const uint8_t* p, uint64_t n, uint32_t part, Buf& out) {
    out.len = 0;
    const uint64_t f = find(p, 0, n, "#");
    Url u;
    url::url_new(u);
    int ok = 0;
    bool file = false;
    // The address record wants an authority: a local file's empty one is parsed as localhost.
    static const char FILE3[] = "file:///";
    if (n > 8 && n < url::WORK_CAP) {
        file = true;
        for (uint64_t i = 0; i < 8 && file; i++) file = url::ascii_lower(p[i]) == uint8_t(FILE3[i]);
    }
    if (file) {
        uint8_t tmp[url::WORK_CAP + 16];
        static const char LH[] = "file://localhost";
        for (uint64_t i = 0; i < 16; i++) tmp[i] = uint8_t(LH[i]);
        for (uint64_t i = 7; i < n; i++) tmp[16 + i - 7] = p[i];
        ok = url::url_parse(tmp, n + 9, u);
    } else if (n) {
        ok = url::url_parse(p, n, u);
    }
    if (!ok) {
        if (part == 0) mem::buf_append(out, p, n);
        else opaque_part(p, n, part, out);
        return;
    }
    const uint64_t q = find(u.path, 0, u.path_len, "?");
    Buf port;
    mem::buf_init(port);
    if (u.port != url::url_default_port(u)) mem::buf_push_dec(port, u.port);
    const uint64_t host_n = file ? 0 : u.host_len;
    switch (part) {
        case 0:
            if (file) {
                mem::buf_append(out, "file://", 7);
                if (u.path_len == 0) mem::buf_push(out, '/');
                else mem::buf_append(out, u.path, u.path_len);
            } else {
                url::url_write(u, out);
            }
            if (f < n) mem::buf_append(out, p + f, n - f);
            break;
        case 1:
            mem::buf_append(out, u.scheme, u.scheme_len);
            mem::buf_push(out, ':');
            break;
        case 2:
            mem::buf_append(out, u.host, host_n);
            if (port.len) {
                mem::buf_push(out, ':');
                mem::buf_append(out, port.ptr, port.len);
            }
            break;
        case 3: mem::buf_append(out, u.host, host_n); break;
        case 4: mem::buf_append(out, port.ptr, port.len); break;
        case 5:
            if (q == 0) mem::buf_push(out, '/');
            else mem::buf_append(out, u.path, q);
            break;
        case 6:
            if (u.path_len - q > 1) mem::buf_append(out, u.path + q, u.path_len - q);
            break;
        case 7:
            if (n - f > 1) mem::buf_append(out, p + f, n - f);
            break;
        default: {
            const char* const SPECIAL[] = {"http", "https", "ws", "wss", "ftp"};
            bool special = false;
            for (const char* s : SPECIAL) special = special || is_scheme(u.scheme, u.scheme_len, s);
            if (!special || host_n == 0) {
                mem::buf_append(out, "null", 4);
                break;
            }
            mem::buf_append(out, u.scheme, u.scheme_len);
            mem::buf_append(out, "://", 3);
            mem::buf_append(out, u.host, host_n);
            if (port.len) {
                mem::buf_push(out, ':');
                mem::buf_append(out, port.ptr, port.len);
            }
            break;
        }
    }
    mem::buf_free(port);
}

uint32_t console_text(Realm* realm, Args* args, Buf& out) {
    out.len = 0;
    mem::buf_append(out, "LOG ", 4);
    CpBuf units;
    mem::cp_new(units);
    const uint64_t n = interp::args_count(args);
    for (uint64_t i = 0; i < n; i++) {
        if (i) mem::buf_push(out, ' ');
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
        if (!s.ok()) {
            mem::cp_free(units);
            return s.status;
        }
        // An argument whose conversion throws is left out; the exception goes no further.
        if (interp::abrupt(realm)) {
            realm->ctx->state = interp::ST_NORMAL;
            continue;
        }
        js_to_cp(s.value, units);
        for (uint64_t k = 0; k < units.len; k++) {
            uint32_t u = units.ptr[k];
            if (u >= 0xD800 && u < 0xDC00 && k + 1 < units.len && units.ptr[k + 1] >= 0xDC00 && units.ptr[k + 1] < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (units.ptr[k + 1] - 0xDC00);
                k++;
            }
            mem::buf_push_utf8(out, u);
        }
    }
    mem::cp_free(units);
    mem::buf_push(out, '\n');
    return STATUS_OK;
}

uint32_t console_line(Realm* realm, Args* args) {
    Buf b;
    mem::buf_init(b);
    const uint32_t st = console_text(realm, args, b);
    if (st == STATUS_OK) write_all(b.ptr, b.len);
    mem::buf_free(b);
    return st;
}

double perf_jetzt_ms(DomHost& h) {
    const uint64_t now = echte_uhr_us();
    if (h.perf_origin == 0) h.perf_origin = now;
    const uint64_t d = now > h.perf_origin ? now - h.perf_origin : 0;
    // Steps of 5 microseconds: fine enough that marks a few statements from each other differ, coarse
    // enough to keep the clock from timing the machine's caches.
    return double(d - d % 5) / 1000.0;
}

Result<uint64_t> window_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)this_v;
    switch (id) {
        case NID_LOCATION_PART: return location_part(h, realm, uint32_t(held_part(realm)));
        case 40770:
        case 40771:
        case 40772: return adresse_fn(h, realm, id, this_v, args);
        case NID_INNER_WIDTH: return inner_size(h, realm, true);
        case NID_INNER_HEIGHT: return inner_size(h, realm, false);
        case NID_CONSOLE_LOG: {
            const uint32_t st = console_line(realm, args);
            return {st, val::realm_undefined(realm)};
        }
        case NID_PERF_NOW: return val::realm_num(realm, perf_jetzt_ms(h));
        case NID_PERFORMANCE_MARK:
        case NID_PERF_MEASURE: return perf_record(h, realm, id, args);
        case NID_PERF_BY_TYPE:
        case NID_PERF_BY_NAME:
        case NID_PERF_ENTRIES: return perf_list(h, realm, id, args);
        case NID_PERF_CLEAR_MARKS: return perf_clear(h, realm, KIND_MARK, args);
        case NID_PERF_CLEAR_MEASURES: return perf_clear(h, realm, KIND_MEASURE, args);
        case NID_CUSTOM_EVENT_CTOR:
        case NID_CUSTOM_DETAIL:
        case NID_INIT_CUSTOM_EVENT: return custom_event_fn(h, realm, id, this_v, args, nt);
        case NID_EINGABE_MELDER: return kanal_fn(h, realm, id, this_v, args);
        default: return undef(realm);
    }
}

}  // namespace domjs
