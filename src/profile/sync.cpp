#include "profile/sync.h"

#include "platform/sys.h"

namespace recsync {
namespace {

// About what a full store needs: 4,096 records of five nodes and 4,096 tombstones of three; its
// decoded URLs, titles, ids and keys.
constexpr uint64_t RESERVE_NODES_MAX = 1 << 16;
constexpr uint64_t RESERVE_BLOB_MAX = store::RECORD_MAX * (store::URL_SLOT + store::TITLE_SLOT + 64);

void key(json::JsonWriter& w, const char* k) { json::jw_key_c(w, k); }

// An integer as it is, a number with fraction or exponent cut toward zero, anything else 0.
uint64_t time_of(const json::JsonDoc& d, uint32_t node) {
    if (json::json_kind(d, node) != json::JSON_NUMBER) return 0;
    return uint64_t(json::json_int(d, node));
}

}  // namespace

void hex_schreiben(json::JsonWriter& w, const uint8_t* bytes, uint64_t n) {
    static const char digits[] = "0123456789abcdef";
    char text[64];
    if (n > 32) n = 32;
    for (uint64_t i = 0; i < n; i++) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    json::jw_string(w, reinterpret_cast<const uint8_t*>(text), 2 * n);
}

int hexziffer(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint64_t read_hex(const uint8_t* text, uint64_t len, uint8_t* out, uint64_t out_size) {
    uint64_t n = 0;
    for (uint64_t i = 0; i + 1 < len && n < out_size; i += 2) {
        int hi = hexziffer(text[i]), lo = hexziffer(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[n++] = uint8_t(hi << 4 | lo);
    }
    return n;
}

void record_to_json(const RecordStore& s, Buf& out) {
    out.len = 0;
    // Room for the usual case up front: escapes are rare, so one growth at most.
    uint64_t guess = 64 + s.tomb_count * 48;
    for (uint64_t i = 0; i < s.count; i++) guess += 80 + s.url_lens[i] + s.title_lens[i];
    mem::buf_reserve(out, guess);
    json::JsonWriter w;
    json::jw_new(w, &out, 0);
    json::jw_begin_object(w);
    key(w, "eintraege");
    json::jw_begin_array(w);
    for (uint64_t i = 0; i < s.count; i++) {
        json::jw_begin_object(w);
        key(w, "id");
        hex_schreiben(w, store::record_id(s, i), store::ID_LEN);
        key(w, "url");
        json::jw_string(w, store::record_url(s, i), s.url_lens[i]);
        key(w, "titel");
        json::jw_string(w, store::record_title(s, i), s.title_lens[i]);
        key(w, "zeit");
        json::jw_int(w, int64_t(s.times[i]));
        json::jw_end(w);
    }
    json::jw_end(w);
    key(w, "grabsteine");
    json::jw_begin_array(w);
    for (uint64_t i = 0; i < s.tomb_count; i++) {
        json::jw_begin_object(w);
        key(w, "id");
        hex_schreiben(w, store::record_tomb_id(s, i), store::ID_LEN);
        key(w, "zeit");
        json::jw_int(w, int64_t(s.tomb_times[i]));
        json::jw_end(w);
    }
    json::jw_end(w);
    json::jw_end(w);
    json::jw_free(w);
}

uint8_t json_to_record(RecordStore& s, const uint8_t* text, uint64_t len) {
    store::record_clear(s);
    json::JsonDoc d;
    json::json_new(d);
    // Every node takes at least two bytes of text and strings never decode longer than they are
    // written; pages of the room that stay untouched cost nothing. The room stops at what a full
    // store can need, so a huge hostile text grows the arrays as it goes instead.
    uint64_t nodes = len / 2 + 16, blob = len;
    if (nodes > RESERVE_NODES_MAX) nodes = RESERVE_NODES_MAX;
    if (blob > RESERVE_BLOB_MAX) blob = RESERVE_BLOB_MAX;
    if (json::json_reserve(d, nodes, blob) && len >= 64 * 1024 &&
        (reinterpret_cast<uintptr_t>(d.blob.ptr) & (mem::PAGE - 1)) == 0)
        // The decoded strings fill nearly all of the blob: fault its pages in with one call.
        (void)sys::madvise(d.blob.ptr, d.blob.cap & ~(mem::PAGE - 1), sys::MADV_POPULATE_WRITE);
    if (json::json_parse(d, text, len).value != 1) {
        json::json_free(d);
        return 0;
    }
    uint32_t root = json::json_root(d);
    uint32_t list = json::json_get_c(d, root, "eintraege");
    if (json::json_kind(d, list) == json::JSON_ARRAY) {
        for (uint32_t e = json::json_child(d, list); e != json::JSON_NONE; e = json::json_next(d, e)) {
            uint32_t url = json::json_get_c(d, e, "url");
            uint32_t zeit = json::json_get_c(d, e, "zeit");
            if (url == json::JSON_NONE || zeit == json::JSON_NONE) continue;
            uint32_t titel = json::json_get_c(d, e, "titel");
            json::JsonSpan u = json::json_string(d, url);
            json::JsonSpan t = json::json_string(d, titel);
            (void)store::record_set(s, u.ptr, u.len, t.ptr, t.len, time_of(d, zeit));  // refusals follow the store's rules
        }
    }
    list = json::json_get_c(d, root, "grabsteine");
    if (json::json_kind(d, list) == json::JSON_ARRAY) {
        for (uint32_t e = json::json_child(d, list); e != json::JSON_NONE; e = json::json_next(d, e)) {
            uint32_t id = json::json_get_c(d, e, "id");
            uint32_t zeit = json::json_get_c(d, e, "zeit");
            if (id == json::JSON_NONE || zeit == json::JSON_NONE) continue;
            json::JsonSpan hex = json::json_string(d, id);
            uint8_t bytes[store::ID_LEN];
            if (read_hex(hex.ptr, hex.len, bytes, store::ID_LEN) != store::ID_LEN) continue;
            store::tomb_set(s, bytes, time_of(d, zeit));
        }
    }
    json::json_free(d);
    s.dirty = 0;
    return 1;
}

}  // namespace recsync
