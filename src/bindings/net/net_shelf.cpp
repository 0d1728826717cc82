// Web Storage beyond the document: the file form of local storage (records of "R", three decimal
// lengths, a line feed, then origin, key and value bytes and a line feed), its save and load, and
// the shelf that keeps every origin's local items for the run (and in the profile's file) and each
// tab's session items across its navigations.
//
// Every length read from a file is checked against the bytes that remain before anything is read:
// a file whose numbers overflow or whose record runs past its end is refused whole.
#include <cstring>

#include "bindings/net/net.h"
#include "platform/sys.h"
#include "profile/storage.h"

namespace netjs {

namespace {

// Moves items between byte images and the garbage-collected stores. Every image is written by
// rec_put and read by rec_next, and image_ok walks a whole file image before items are taken from
// it. A new store draws its items from the shelf through shelf_fill; netz_storage_flush later
// rebuilds the image of each changed store and hands the local one to shelf_save. A flush files
// changes under the origin of n.doc_url, so it must run while that still names the document that
// made them. The guard frees the temporary buffers on each early return.
struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

// The digits come out lowest first and are pushed in reverse: 407 fills d with 7, 0, 4 and writes
// "407". The do-while writes 0 as "0", which scan_dec needs, since it refuses a number without
// digits. A 64-bit value has at most 20 digits.
void put_dec(Buf& b, uint64_t v) {
    char d[24];
    uint64_t k = 0;
    do {
        d[k++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && k < sizeof d);
    while (k > 0) mem::buf_push(b, uint8_t(d[--k]));
}

// "null" is what store_origin writes for a URL without a host. Keeping its items would let
// unrelated documents share them.
bool origin_kept(const uint8_t* o, uint64_t on) {
    return on > 0 && !(on == 4 && std::memcmp(o, "null", 4) == 0);
}

// Kind 0 is the local image, any other kind the current tab's session image. The result is null
// without a shelf or with a tab number out of range, and callers must check for it.
Buf* shelf_image(StorageShelf* sh, uint64_t kind) {
    if (!sh) return nullptr;
    if (kind == 0) return &sh->local;
    return sh->tab < SHELF_TABS ? &sh->session[sh->tab] : nullptr;
}

// Appends one store's items to an image as records of its origin.
void store_records(Store* s, const uint8_t* o, uint64_t on, Buf& out, Buf& k, Buf& v) {
    const uint64_t len = gc::vec_len(s->keys);
    // Slots below base are dead and a key of 0 is a hole; skipping both leaves the items in
    // insertion order.
    for (uint64_t i = s->base; i < len; i++) {
        const uint64_t key = gc::vec_get(s->keys, i);
        if (key == 0) continue;
        // js_utf8 appends, so the lengths go back to 0 for each item while the allocations are
        // reused.
        k.len = v.len = 0;
        js_utf8(key, k);
        js_utf8(gc::vec_get(s->values, i), v);
        rec_put(out, o, on, k.ptr, k.len, v.ptr, v.len);
    }
}

// The local store of an origin in the list, made when missing (loading).
Result<Store*> local_store_for(Netz& n, Realm* realm, uint64_t origin) {
    const uint64_t count = gc::vec_len(n.stores);
    Store* found = nullptr;
    for (uint64_t i = 0; i < count; i++) {
        Store* s = gc::vec_get_ref<Store>(n.stores, i);
        if (s && s->kind == 0 && val::str_equal(s->origin, origin)) found = s;
    }
    if (found) return {STATUS_OK, found};
    // A store of another origin than the document's: made as store_find makes one, then renamed.
    StorageShelf* keep = n.shelf;
    // Without a shelf, shelf_fill returns at once; otherwise the document's own items would land
    // in a store meant for another origin.
    n.shelf = nullptr;
    Result<gc::GcVec*> list = gc::vec_new(gc::VEC_REFS);
    if (!list.ok() || !list.value) {
        n.shelf = keep;
        return {STATUS_NO_MEMORY, nullptr};
    }
    // An empty list makes store_find miss and build a new store even if the document's own already
    // exists. Both fields are put back before the result is looked at.
    gc::GcVec* saved = n.stores;
    n.stores = list.value;
    Result<Store*> r = store_find(n, realm, 0);
    n.stores = saved;
    n.shelf = keep;
    if (!r.ok() || !r.value) return r;
    gc::set(r.value, &r.value->origin, origin);
    if (gc::vec_push_ref(n.stores, r.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return r;
}

}  // namespace

// Overflow or a lack of digits clears *ok and nothing here sets it, so several calls can share one
// flag that is tested once at the end.
uint64_t scan_dec(const uint8_t* p, uint64_t n, uint64_t* pos, uint8_t* ok) {
    uint64_t i = *pos;
    while (i < n && p[i] == ' ') i++;
    uint64_t v = 0, digits = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        const uint64_t d = uint64_t(p[i] - '0');
        // Tested before multiplying: for d = 5 the bound is 1844674407370955161, and that v still
        // gives 2^64 - 1; for d = 6 the bound is one lower, so the same v is refused.
        if (v > (~uint64_t(0) - d) / 10) *ok = 0;
        else v = v * 10 + d;
        digits++;
        i++;
    }
    if (digits == 0) *ok = 0;
    *pos = i;
    return v;
}

// "R 3 1 2\nabckvv\n" yields origin "abc", key "k" and value "vv". The pointers in r lead into the
// image itself and hold only while that buffer is unchanged. *pos stays put on REC_BAD.
RecStep rec_next(const uint8_t* p, uint64_t n, uint64_t* pos, StoreRec& r) {
    uint64_t i = *pos;
    while (i < n && p[i] != 'R') i++;
    if (i + 1 >= n) {
        *pos = n;
        return REC_END;
    }
    i++;
    uint8_t ok = 1;
    const uint64_t on = scan_dec(p, n, &i, &ok);
    const uint64_t kn = scan_dec(p, n, &i, &ok);
    const uint64_t vn = scan_dec(p, n, &i, &ok);
    if (!ok || i >= n || p[i] != '\n') return REC_BAD;
    i++;
    // The three runs must lie inside what remains, each checked on its own so nothing wraps.
    uint64_t left = n - i;
    if (on > left) return REC_BAD;
    left -= on;
    if (kn > left) return REC_BAD;
    left -= kn;
    if (vn > left) return REC_BAD;
    r.origin = p + i;
    r.on = on;
    r.key = p + i + on;
    r.kn = kn;
    r.value = p + i + on + kn;
    r.vn = vn;
    i += on + kn + vn;
    if (i < n) i++;  // the line feed after the value
    *pos = i;
    return REC_OK;
}

// An empty image is valid. Each good record moves pos by at least one byte, so n + 1 steps are
// enough to reach the end.
uint8_t image_ok(const uint8_t* p, uint64_t n) {
    uint64_t pos = 0;
    StoreRec r{};
    for (uint64_t steps = 0; steps <= n; steps++) {
        const RecStep st = rec_next(p, n, &pos, r);
        if (st == REC_END) return 1;
        if (st == REC_BAD) return 0;
    }
    return 0;
}

// The order of the three lengths must match the scans in rec_next. As the lengths delimit the
// bytes, keys and values may hold line feeds or an 'R'.
void rec_put(Buf& b, const uint8_t* o, uint64_t on, const uint8_t* k, uint64_t kn, const uint8_t* v, uint64_t vn) {
    mem::buf_append(b, reinterpret_cast<const uint8_t*>("R "), 2);
    put_dec(b, on);
    mem::buf_push(b, ' ');
    put_dec(b, kn);
    mem::buf_push(b, ' ');
    put_dec(b, vn);
    mem::buf_push(b, '\n');
    mem::buf_append(b, o, on);
    mem::buf_append(b, k, kn);
    mem::buf_append(b, v, vn);
    mem::buf_push(b, '\n');
}

uint8_t netz_storage_save(Netz& n, const char* path) {
    BufGuard img, o, k, v;
    const uint64_t count = gc::vec_len(n.stores);
    for (uint64_t i = 0; i < count; i++) {
        Store* s = gc::vec_get_ref<Store>(n.stores, i);
        if (!s || s->kind != 0) continue;
        o.b.len = 0;
        js_utf8(s->origin, o.b);
        store_records(s, o.b.ptr, o.b.len, img.b, k.b, v.b);
    }
    return storage::write_file_atomic(path, img.b.ptr, img.b.len);
}

// The status reports engine failures alone; the value is 0 for a damaged file and 1 otherwise,
// also when the file could not be read.
Result<uint8_t> netz_storage_load(Netz& n, Realm* realm, const char* path) {
    if (!n.stores) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 0};
        n.stores = v.value;
    }
    BufGuard img;
    if (!storage::read_file(path, img.b)) return {STATUS_OK, 1};
    if (!image_ok(img.b.ptr, img.b.len)) return {STATUS_OK, 0};
    uint64_t pos = 0;
    StoreRec r{};
    while (rec_next(img.b.ptr, img.b.len, &pos, r) == REC_OK) {
        Result<uint64_t> o = utf8_js(realm, r.origin, r.on, n.scratch_cp);
        if (!o.ok()) return {o.status, 0};
        Result<uint64_t> k = utf8_js(realm, r.key, r.kn, n.scratch_cp);
        if (!k.ok()) return {k.status, 0};
        Result<uint64_t> v = utf8_js(realm, r.value, r.vn, n.scratch_cp);
        if (!v.ok()) return {v.status, 0};
        Result<Store*> s = local_store_for(n, realm, o.value);
        if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
        const uint32_t st = store_load_item(realm, s.value, k.value, v.value);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, 1};
}

// ---------------------------------------------------------------------------------------------
// The shelf

void shelf_new(StorageShelf& s) {
    // Nothing is freed here, so a shelf that already owns buffers has to go through shelf_free.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    mem::buf_init(s.local);
    for (Buf& b : s.session) mem::buf_init(b);
}

void shelf_free(StorageShelf& s) {
    mem::buf_free(s.local);
    for (Buf& b : s.session) mem::buf_free(b);
    shelf_new(s);
}

// Returns 0 for an unusable path and for a damaged file. In the second case s.path stays set, so a
// later save writes a new file there.
uint8_t shelf_open(StorageShelf& s, const char* path) {
    s.path[0] = 0;
    s.local.len = 0;
    const uint64_t pn = path ? std::strlen(path) : 0;
    // The 8 bytes are ".defekt" and its terminating zero, so the name built in aside fits a buffer
    // of the same capacity.
    if (pn == 0 || pn + 8 > SHELF_PATH_CAP) return 0;
    std::memcpy(s.path, path, pn + 1);
    if (!storage::read_file(path, s.local)) {
        s.local.len = 0;
        return 1;
    }
    if (image_ok(s.local.ptr, s.local.len)) return 1;
    s.local.len = 0;
    char aside[SHELF_PATH_CAP];
    std::memcpy(aside, path, pn);
    std::memcpy(aside + pn, ".defekt", 8);
    (void)sys::rename(path, aside);
    static constexpr char msg[] = "tamrel: the file of local storage is damaged; it was moved aside and nothing was loaded\n";
    (void)sys::write(2, msg, sizeof msg - 1);
    return 0;
}

// A failed write leaves unsaved set, so the next call tries again. Without a path the flag is
// dropped and the items live in memory alone.
uint8_t shelf_save(StorageShelf& s) {
    if (!s.unsaved) return 1;
    if (s.path[0] == 0) {
        s.unsaved = 0;
        return 1;
    }
    if (!storage::write_file_atomic(s.path, s.local.ptr, s.local.len)) return 0;
    s.unsaved = 0;
    return 1;
}

// Tabs above the closed one move down by one number. The shift copies the Buf fields, so the last
// slot is then initialised, not freed: its old allocation now belongs to the slot before it.
void shelf_tab_closed(StorageShelf& s, uint64_t tab) {
    if (tab >= SHELF_TABS) return;
    mem::buf_free(s.session[tab]);
    for (uint64_t i = tab; i + 1 < SHELF_TABS; i++) s.session[i] = s.session[i + 1];
    mem::buf_init(s.session[SHELF_TABS - 1]);
}

void netz_set_shelf(Netz& n, StorageShelf* s) { n.shelf = s; }

uint32_t shelf_fill(Netz& n, Realm* realm, Store* s) {
    Buf* img = shelf_image(n.shelf, s->kind);
    if (!img || img->len == 0) return STATUS_OK;
    BufGuard o;
    store_origin(n.doc_url, o.b);
    if (!origin_kept(o.b.ptr, o.b.len)) return STATUS_OK;
    uint64_t pos = 0;
    StoreRec r{};
    while (rec_next(img->ptr, img->len, &pos, r) == REC_OK) {
        if (r.on != o.b.len || std::memcmp(r.origin, o.b.ptr, r.on) != 0) continue;
        Result<uint64_t> k = utf8_js(realm, r.key, r.kn, n.scratch_cp);
        if (!k.ok()) return k.status;
        Result<uint64_t> v = utf8_js(realm, r.value, r.vn, n.scratch_cp);
        if (!v.ok()) return v.status;
        const uint32_t st = store_load_item(realm, s, k.value, v.value);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

void netz_storage_flush(Netz& n) {
    if (!n.stores_unsaved) return;
    // Cleared ahead of the early returns: without a shelf, or for a "null" origin, the changes
    // stay in the stores and are not tried again.
    n.stores_unsaved = 0;
    StorageShelf* sh = n.shelf;
    if (!sh) return;
    BufGuard o, next, k, v;
    store_origin(n.doc_url, o.b);
    if (!origin_kept(o.b.ptr, o.b.len)) return;
    const uint64_t count = gc::vec_len(n.stores);
    for (uint64_t i = 0; i < count; i++) {
        Store* s = gc::vec_get_ref<Store>(n.stores, i);
        if (!s || !s->unsaved) continue;
        s->unsaved = 0;
        Buf* img = shelf_image(sh, s->kind);
        if (!img) continue;
        // The other origins' records as they were, then this origin's items as they are now.
        next.b.len = 0;
        uint64_t pos = 0;
        StoreRec r{};
        while (rec_next(img->ptr, img->len, &pos, r) == REC_OK)
            if (r.on != o.b.len || std::memcmp(r.origin, o.b.ptr, r.on) != 0)
                rec_put(next.b, r.origin, r.on, r.key, r.kn, r.value, r.vn);
        store_records(s, o.b.ptr, o.b.len, next.b, k.b, v.b);
        // The swap hands the old image's allocation to next, where it serves the following store
        // and is freed by the guard at the end.
        Buf t = *img;
        *img = next.b;
        next.b = t;
        if (s->kind == 0) sh->unsaved = 1;
    }
    (void)shelf_save(*sh);
}

}  // namespace netjs
