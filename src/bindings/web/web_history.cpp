// The page's own history (history.pushState and the rest): a list of entries, each a state value
// and an address, and the current index, all in the document's WebState. A push or replace with
// an address changes what location reports without loading anything; a move inside the list
// announces itself with a popstate event from a task. The shell's navigation history is separate.
#include "bindings/events/events.h"
#include "bindings/web/web.h"
#include "net/url.h"

namespace webjs {

namespace {

// Keeps the session history that scripts see. hist_fn serves the calls and getters: a push or
// replace resolves its address with hist_resolve, updates the document address and stores a new
// entry, while a move changes the index and address at once and queues a timer whose callback is
// NID_HIST_POP. hist_pop then dispatches popstate with the state of the current entry.
// install_history must run first, as it creates the starting entry and sets the index to 0.
uint32_t g_hist_entry_type = 0;

// Entries a page keeps at most; a push past them drops the oldest, as browsers keep a bounded
// session history.
constexpr uint64_t HISTORY_MAX = 1000;

// The type is registered on first use, and 0 means not registered yet, so a failed attempt is
// repeated at the next call. The trace map marks reference slots 0 and 1; a further reference
// field in HistEntry would need its own bit for the collector to follow it.
uint32_t hist_entry_type() {
    if (g_hist_entry_type == 0)
        g_hist_entry_type =
            gc::type_new({"HistEntry", sizeof(HistEntry), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_hist_entry_type;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Any failure, in the type or the allocation, comes back as STATUS_NO_MEMORY, so callers need only
// test the status before using the pointer.
Result<HistEntry*> entry_new(uint64_t state, uint64_t url) {
    const uint32_t t = hist_entry_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<HistEntry*> e = gc::make<HistEntry>(t);
    if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set_fresh(e.value, &e.value->state, state);
    gc::set_fresh(e.value, &e.value->url, url);
    return e;
}

// Scheme and host are compared without regard to case, the port as a number; path and query play
// no part.
bool same_origin(const Url& a, const Url& b) {
    return url::ci_equal(a.scheme, a.scheme_len, b.scheme, b.scheme_len) &&
           url::ci_equal(a.host, a.host_len, b.host, b.host_len) && a.port == b.port;
}

void push_hex(Buf& b, uint8_t byte) {
    static const char HEX[] = "0123456789ABCDEF";
    mem::buf_push(b, '%');
    mem::buf_push(b, uint8_t(HEX[byte >> 4]));
    mem::buf_push(b, uint8_t(HEX[byte & 15]));
}

// The string's units as URL text: ASCII as it stands, anything else as percent-encoded UTF-8 (a
// lone surrogate as U+FFFD), so that /über stays /%C3%BCber.
void url_bytes(uint64_t s, Buf& b) {
    b.len = 0;
    const uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = val::str_at(s, i);
        if (c < 0x80) {
            mem::buf_push(b, uint8_t(c));
            continue;
        }
        // A high surrogate joins only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The extra i++ skips the low half, which would otherwise
        // be encoded a second time.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            const uint32_t d = val::str_at(s, i + 1);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i++;
            }
        }
        // Joined pairs are at least 0x10000 by now, so only unpaired halves fall in this range.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        // This buffer borrows four bytes of stack, enough for the longest UTF-8 sequence, and so
        // must not be passed to buf_free.
        Buf one;
        uint8_t room[4];
        one.ptr = room;
        one.len = 0;
        one.cap = 4;
        mem::buf_push_utf8(one, c);
        for (uint64_t k = 0; k < one.len; k++) push_hex(b, room[k]);
    }
}

// The entry's address as a script string: its units are bytes.
Result<uint64_t> bytes_to_js(Realm* realm, const Buf& b) {
    Result<val::JsStr*> s = val::str_from_ascii(realm, b.ptr, b.len);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

// The length is reset before the copy, so p must not point into the document address itself. The
// callers pass a local buffer or w.bytes.
void set_location(WebState& w, const uint8_t* p, uint64_t n) {
    Buf& loc = w.host->doc_address;
    loc.len = 0;
    mem::buf_append(loc, p, n);
}

}  // namespace

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// No list or an index outside it gives null, which callers read as no current entry.
HistEntry* hist_entry(const WebState& w, int64_t i) {
    if (!w.history || i < 0 || uint64_t(i) >= gc::vec_len(w.history)) return nullptr;
    return gc::vec_get_ref<HistEntry>(w.history, uint64_t(i));
}

// A value of 1 means that out holds a complete address, 0 that it holds none. An OK status with 0
// can also come with a pending script exception, so the caller has to test interp::abrupt as well
// as the status.
Result<uint8_t> hist_resolve(WebState& w, Realm* realm, uint64_t arg_v, Buf& out) {
    out.len = 0;
    if (val::is_nullish(arg_v)) return {STATUS_OK, 0};
    Result<uint64_t> s = interp::to_string(realm, arg_v);
    if (!s.ok()) return {s.status, 0};
    if (interp::abrupt(realm) || !val::is_string(s.value)) return {STATUS_OK, 0};
    Buf& text = w.bytes;
    url_bytes(s.value, text);
    // The fragment is kept aside: the address record holds none, but location reports it.
    uint64_t cut = text.len;
    for (uint64_t i = 0; i < text.len; i++)
        if (text.ptr[i] == '#') {
            cut = i;
            break;
        }
    const Buf& doc = w.host->doc_address;
    Url base, to;
    url::url_new(base);
    url::url_new(to);
    const int have_base = doc.len > 0 && url::url_parse(doc.ptr, doc.len, base);
    if (!url::url_parse_rel(have_base ? &base : nullptr, text.ptr, cut, to)) return {STATUS_OK, 0};
    // Without a document address that parses there is no origin to compare with, so even a
    // complete URL is refused.
    if (!have_base || !same_origin(base, to)) {
        Result<uint64_t> e = type_err(realm, "pushState across origins is not allowed ", 40);
        return {e.status, 0};
    }
    url::url_write(to, out);
    if (cut < text.len) mem::buf_append(out, text.ptr + cut, text.len - cut);
    return {STATUS_OK, 1};
}

// Serves every history member by its id. The entry count is taken once at the top and used for the
// replace check, the range check of a move and the length getter.
Result<uint64_t> hist_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)this_v;
    const int64_t count = int64_t(gc::vec_len(w.history));
    switch (id) {
        case NID_HIST_PUSH:
        case NID_HIST_REPLACE: {
            const uint64_t state = arg(realm, args, 0);
            Buf to;
            mem::buf_init(to);
            Result<uint8_t> r = hist_resolve(w, realm, arg(realm, args, 2), to);
            if (!r.ok() || interp::abrupt(realm)) {
                mem::buf_free(to);
                return {r.status, val::realm_undefined(realm)};
            }
            uint64_t url = val::realm_null(realm);
            if (r.value) {
                Result<uint64_t> u = bytes_to_js(realm, to);
                if (!u.ok()) {
                    mem::buf_free(to);
                    return u;
                }
                url = u.value;
                set_location(w, to.ptr, to.len);
            } else if (const HistEntry* cur = hist_entry(w, w.history_index)) {
                url = cur->url;
            }
            mem::buf_free(to);
            Result<HistEntry*> e = entry_new(state, url);
            if (!e.ok()) return {e.status, 0};
            // A replace overwrites the current slot and leaves the length and the entries ahead
            // alone. If the index names no entry, it goes on as a push.
            if (id == NID_HIST_REPLACE && count > 0 && w.history_index >= 0 && w.history_index < count) {
                gc::vec_set(w.history, uint64_t(w.history_index), reinterpret_cast<uint64_t>(e.value));
                return undef(realm);
            }
            // A push discards everything ahead of the current entry: with 5 entries and index 2,
            // three stay and the new one becomes index 3.
            gc::vec_truncate(w.history, uint64_t(w.history_index + 1));
            if (gc::vec_len(w.history) >= HISTORY_MAX) (void)gc::vec_shift(w.history);
            if (gc::vec_push_ref(w.history, e.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            // The index is computed from the length, not incremented, because dropping the oldest
            // entry shifts the others down by one. At the limit of 1000 it stays at 999.
            w.history_index = int64_t(gc::vec_len(w.history)) - 1;
            return undef(realm);
        }
        case NID_HIST_BACK:
        case NID_HIST_FORWARD:
        case NID_HIST_GO: {
            int64_t step = id == NID_HIST_BACK ? -1 : 1;
            if (id == NID_HIST_GO) {
                Result<uint64_t> n = interp::to_number(realm, arg(realm, args, 0));
                if (!n.ok() || interp::abrupt(realm)) return {n.status, val::realm_undefined(realm)};
                double d = 0;
                __builtin_memcpy(&d, &n.value, 8);
                // NaN becomes 0 and fractions are cut toward zero, so 1.9 moves by 1. Converting a
                // double outside the int64_t range is undefined, so huge values become INT64_MIN,
                // a marker the next test rejects. The limit of 9.2e18 also lies far enough below
                // the int64_t maximum that adding the index cannot overflow.
                step = d != d ? 0 : (d >= 9.2e18 || d <= -9.2e18) ? INT64_MIN : int64_t(d);
            }
            if (step == 0 || step == INT64_MIN) return undef(realm);
            const int64_t target = w.history_index + step;
            // A move past either end is ignored as a whole, not shortened to the nearest entry.
            if (target < 0 || target >= count) return undef(realm);
            // The index moves before the event is queued, so history.state already reports the
            // target entry when this call returns.
            w.history_index = target;
            const HistEntry* e = hist_entry(w, target);
            if (e && val::is_string(e->url)) {
                Buf& b = w.bytes;
                b.len = 0;
                const uint64_t n = val::str_len(e->url);
                for (uint64_t i = 0; i < n; i++) {
                    const uint32_t c = val::str_at(e->url, i);
                    if (c < 0x80) mem::buf_push(b, uint8_t(c));
                }
                set_location(w, b.ptr, b.len);
            }
            domjs::DomHost& h = *w.host;
            Result<uint64_t> fn = interp::make_native(realm, NID_HIST_POP, 0, reinterpret_cast<const uint8_t*>(""), 0);
            if (!fn.ok()) return fn;
            Result<gc::GcVec*> targs = gc::vec_new(gc::VEC_REFS);
            if (!targs.ok() || !targs.value) return {STATUS_NO_MEMORY, 0};
            if (gc::vec_push(targs.value, val::realm_undefined(realm)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            Result<domjs::Timer*> t = domjs::timer_new();
            if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, 0};
            gc::set(t.value, &t.value->callback, fn.value);
            gc::set(t.value, &t.value->args, targs.value);
            t.value->id = h.next_timer_id++;
            // A due time equal to the current clock makes the timer ready at once, yet the event
            // still waits for the timers to be run and does not fire inside the script's call.
            t.value->due = h.clock_ms;
            if (gc::vec_push_ref(h.timers, t.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            return undef(realm);
        }
        case NID_HIST_LENGTH: return val::realm_num(realm, double(count));
        case NID_HIST_STATE: {
            const HistEntry* e = hist_entry(w, w.history_index);
            return {STATUS_OK, e ? e->state : val::realm_null(realm)};
        }
        case NID_HIST_SCROLL: return domjs::ascii_js(realm, "auto", 4);
        default: return undef(realm);
    }
}

// Reads the entry when the timer runs, not when the move was asked for, so the event carries the
// state of whatever entry is current by then, or null if there is none.
Result<uint64_t> hist_pop(WebState& w, Realm* realm) {
    const HistEntry* e = hist_entry(w, w.history_index);
    const domjs::Step s = domjs::host_dispatch_window(*w.host, realm, "popstate", 8, "state", 5,
                                                      e ? e->state : val::realm_null(realm));
    if (s.status != STATUS_OK) return {s.status, 0};
    return undef(realm);
}

// Needs w.protos and w.history to exist already. It puts the methods and getters on the prototype,
// creates the one history object and publishes it on the global. The first failing step returns
// its status and leaves the earlier steps in place.
uint32_t install_history(WebState& w, Realm* realm) {
    JsObj* p = gc::vec_get_ref<JsObj>(w.protos, WP_HISTORY);
    // Each length is written by hand and must match its name, such as 9 for pushState; a new
    // method needs its row here and a case in hist_fn.
    static const struct {
        const char* name;
        uint64_t n;
        uint64_t id;
        uint64_t arity;
    } M[] = {{"pushState", 9, NID_HIST_PUSH, 3}, {"replaceState", 12, NID_HIST_REPLACE, 3}, {"back", 4, NID_HIST_BACK, 0},
             {"forward", 7, NID_HIST_FORWARD, 0}, {"go", 2, NID_HIST_GO, 1}};
    uint32_t st = STATUS_OK;
    for (const auto& m : M)
        if ((st = nat(realm, p, m.name, m.n, m.id, m.arity))) return st;
    if ((st = domjs::acc(realm, p, "length", 6, NID_HIST_LENGTH, 0, 0)) ||
        (st = domjs::acc(realm, p, "state", 5, NID_HIST_STATE, 0, 0)) ||
        (st = domjs::acc(realm, p, "scrollRestoration", 17, NID_HIST_SCROLL, NID_HIST_SCROLL_SET, 0)) ||
        (st = domjs::tostringtag_dom(realm, p, "History", 7)))
        return st;
    Result<JsObj*> h = val::obj_new_proto(realm, p);
    if (!h.ok() || !h.value) return STATUS_NO_MEMORY;
    w.history_obj = h.value;
    if ((st = put_obj(realm, realm->global, "history", 7, val::as_value(h.value)))) return st;
    // The starting entry has a null state and no address; it makes history.length 1 from the
    // beginning and gives index 0 something to name.
    Result<HistEntry*> first = entry_new(val::realm_null(realm), val::realm_null(realm));
    if (!first.ok()) return first.status;
    if (gc::vec_push_ref(w.history, first.value) != STATUS_OK) return STATUS_NO_MEMORY;
    w.history_index = 0;
    return STATUS_OK;
}

}  // namespace webjs
